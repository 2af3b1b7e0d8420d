#pragma once
// Ownership of objects destroyed in two steps. A class whose destruction runs overridable
// hooks does so in teardown(), which must run before delete while the object is still
// whole; an owning pointer of TsxOwned<T> runs both, so the first step cannot be forgotten.
// teardown() is expected to be idempotent (a second call does nothing): a destructor may
// call it again as a fallback.

#include <memory>

namespace sxOwnedDetail {
// Logs a failure of teardown() (called inside the catch block); destruction goes on.
void LogTeardownFailure() noexcept;
} // namespace sxOwnedDetail

struct sxTeardownDeleter
{
  template <typename T>
  void operator()(T* AObject) const noexcept
  {
    if (!AObject)
      return;
    try {
      AObject->teardown();
    } catch (...) {
      sxOwnedDetail::LogTeardownFailure();
    }
    delete AObject;
  }
};

template <typename T>
using TsxOwned = std::unique_ptr<T, sxTeardownDeleter>;

// Takes ownership of an object made by its factory (constructed and initialised).
template <typename T>
TsxOwned<T> sxOwn(T* AObject) noexcept
{
  return TsxOwned<T>(AObject);
}
