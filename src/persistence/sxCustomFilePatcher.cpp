/*
 * Keeps a process-wide registry of patcher classes, one list per kind, and finds the class that
 * handles a version. Registration appends, and lookups scan in registration order, both under one
 * mutex; a lookup copies the first matching class and calls its Create only after the lock is
 * released. Clear drops every list, so lookups fail until classes are registered again.
 */
#include "persistence/sxCustomFilePatcher.h"

#include <array>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t cKindCount = 3;

// One list per kind, made on the first registration of that kind.
struct TsxPatcherLists
{
  std::mutex Lock;
  std::array<std::optional<std::vector<TsxFilePatcherClass>>, cKindCount> Lists;
};

TsxPatcherLists& lists()
{
  static TsxPatcherLists instance;
  return instance;
}

bool findPatcher(TsxFilePatcherKind AKind, std::uint32_t AVersion, std::unique_ptr<TsxCustomFilePatcher>& APatcher,
                 std::uint32_t* AToVersion = nullptr)
{
  APatcher.reset();
  TsxFilePatcherClass found;
  {
    TsxPatcherLists& all = lists();
    std::lock_guard guard(all.Lock);
    const auto& list = all.Lists[static_cast<std::size_t>(AKind)];
    if (!list)
      return false;
    for (const TsxFilePatcherClass& patcherClass : *list)
      if (patcherClass.FromVersion() <= AVersion && AVersion < patcherClass.ToVersion()) {
        found = patcherClass;
        break;
      }
  }
  // Create runs outside the lock, so a patcher's constructor can itself call the factory.
  if (!found.Create)
    return false;
  APatcher = found.Create();
  // Set whenever a class matched, even when Create gave a null patcher and the answer is false.
  if (AToVersion)
    *AToVersion = found.ToVersion();
  return APatcher != nullptr;
}

} // namespace

int TsxFilePatcherFactory::RegisterPatcher(const TsxFilePatcherClass& AClass)
{
  // A class missing any of its four functions is refused with -1, as is a kind outside the three.
  if (!AClass.Create || !AClass.FromVersion || !AClass.ToVersion || !AClass.PatcherKind)
    return -1;
  const auto kind = static_cast<std::size_t>(AClass.PatcherKind());
  if (kind >= cKindCount)
    return -1;
  TsxPatcherLists& all = lists();
  std::lock_guard guard(all.Lock);
  auto& list = all.Lists[kind];
  if (!list)
    list.emplace();
  list->push_back(AClass);
  // Duplicates are kept as further entries; the earlier one wins every lookup.
  return static_cast<int>(list->size()) - 1;
}

bool TsxFilePatcherFactory::GetConfigPatcherFor(std::uint32_t AVersion, std::unique_ptr<TsxCustomFilePatcher>& APatcher,
                                                std::uint32_t* AToVersion)
{
  return findPatcher(TsxFilePatcherKind::fpkConfig, AVersion, APatcher, AToVersion);
}

bool TsxFilePatcherFactory::GetDataPatcherFor(std::uint32_t AVersion, std::unique_ptr<TsxCustomFilePatcher>& APatcher,
                                              std::uint32_t* AToVersion)
{
  return findPatcher(TsxFilePatcherKind::fpkData, AVersion, APatcher, AToVersion);
}

bool TsxFilePatcherFactory::GetScenarioPatcherFor(std::uint32_t AScenario,
                                                  std::unique_ptr<TsxCustomFilePatcher>& APatcher)
{
  return findPatcher(TsxFilePatcherKind::fpkScenario, AScenario, APatcher);
}

void TsxFilePatcherFactory::Clear()
{
  TsxPatcherLists& all = lists();
  std::lock_guard guard(all.Lock);
  for (auto& list : all.Lists)
    list.reset();
}
