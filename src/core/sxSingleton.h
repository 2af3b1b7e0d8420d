#pragma once
// Base of the process-wide singletons. The instance comes into being on first use and
// is freed by Dispose (module finalisation, or a test that wants a fresh one).

#include <memory>
#include <mutex>

template <typename T>
class TsxSingleton
{
public:
  virtual ~TsxSingleton() = default;

  static T& Instance()
  {
    std::lock_guard guard(slotLock());
    auto& s = slot();
    if (!s)
      s = T::CreateSingleton();
    return *s;
  }

  static void Dispose()
  {
    std::unique_ptr<T> old;
    {
      std::lock_guard guard(slotLock());
      old = std::move(slot());
    }
  }

  static bool Exists()
  {
    std::lock_guard guard(slotLock());
    return slot() != nullptr;
  }

  // The virtual constructor; descendants may hide it to build a derived instance.
  static std::unique_ptr<T> CreateSingleton() { return std::unique_ptr<T>(new T()); }

protected:
  TsxSingleton() = default;

private:
  static std::unique_ptr<T>& slot()
  {
    static std::unique_ptr<T> instance;
    return instance;
  }
  static std::mutex& slotLock()
  {
    static std::mutex lock;
    return lock;
  }
};
