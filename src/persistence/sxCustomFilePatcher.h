#pragma once
// File patchers: one migration step each, bringing loaded data of an older format
// version to a newer one. The factory keeps the registered patcher classes in one list
// per kind and finds the patcher whose range [FromVersion, ToVersion) holds a version.

#include <cstdint>
#include <memory>

class TsxMoneyPages;
class IsxAppManagerFacade;

enum class TsxFilePatcherKind : std::uint8_t
{
  fpkConfig,
  fpkData,
  fpkScenario
};

class TsxCustomFilePatcher
{
public:
  virtual ~TsxCustomFilePatcher() = default;
  // Applies the step; result the format version reached.
  virtual std::uint32_t Patch(TsxMoneyPages* APages, IsxAppManagerFacade* AFacade) = 0;
};

// A patcher class: how to make one and its class-level answers. A descendant T gives
// static FromVersion(), ToVersion() and PatcherKind(); sxFilePatcherClass<T>() makes its
// class reference.
struct TsxFilePatcherClass
{
  std::unique_ptr<TsxCustomFilePatcher> (*Create)() = nullptr;
  std::uint32_t (*FromVersion)() = nullptr;
  std::uint32_t (*ToVersion)() = nullptr;
  TsxFilePatcherKind (*PatcherKind)() = nullptr;
};

template <typename T>
TsxFilePatcherClass sxFilePatcherClass()
{
  return {[]() -> std::unique_ptr<TsxCustomFilePatcher> { return std::make_unique<T>(); }, &T::FromVersion,
          &T::ToVersion, &T::PatcherKind};
}

class TsxFilePatcherFactory
{
public:
  // Appends the class to the list of its kind; result its index there, or -1 for a kind
  // outside the three.
  static int RegisterPatcher(const TsxFilePatcherClass& AClass);

  // A new patcher of the first registered class whose range holds the version (the
  // caller owns it); false and an empty pointer when none applies. AToVersion, when given,
  // receives the version the patcher's class leads to.
  static bool GetConfigPatcherFor(std::uint32_t AVersion, std::unique_ptr<TsxCustomFilePatcher>& APatcher,
                                  std::uint32_t* AToVersion = nullptr);
  static bool GetDataPatcherFor(std::uint32_t AVersion, std::unique_ptr<TsxCustomFilePatcher>& APatcher,
                                std::uint32_t* AToVersion = nullptr);
  static bool GetScenarioPatcherFor(std::uint32_t AScenario, std::unique_ptr<TsxCustomFilePatcher>& APatcher);

  // Forgets every registered class (module finalisation, tests).
  static void Clear();
};
