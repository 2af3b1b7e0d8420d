#pragma once
// Locks that other code takes on a list without knowing its class, and the small guards
// that make every lock and update bracket exception-safe.

#include "core/sxNotificatorClass.h"

#include <exception>
#include <mutex>

// Objects whose items and data are guarded by locks that callers may take for a walk.
class IsxThreadSafe
{
public:
  virtual ~IsxThreadSafe() = default;
  virtual void LockItems() = 0;
  virtual void UnLockItems() = 0;
  virtual void LockData() = 0;
  virtual void UnLockData() = 0;
};

// Nesting update brackets behind their own lock. AfterEndUpdate is the hook that runs
// when the outermost bracket closes.
class IsxThreadUpdLock
{
public:
  virtual ~IsxThreadUpdLock() = default;
  virtual std::recursive_mutex& GetUpdateLockObject() = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void AfterEndUpdate() = 0;
  virtual bool IsUpdated() const = 0;
  virtual int UpdateCount() const = 0;
};

// Objects that only offer a lock around their item list.
class IsxThreadItemsLock
{
public:
  virtual ~IsxThreadItemsLock() = default;
  virtual void LockItems() = 0;
  virtual void UnLockItems() = 0;
};

// Holds the items lock of anything with LockItems/UnLockItems for one scope.
template <typename T>
class TsxItemsLockGuard
{
public:
  explicit TsxItemsLockGuard(T& AObject) : FObject(AObject) { FObject.LockItems(); }
  ~TsxItemsLockGuard() { FObject.UnLockItems(); }
  TsxItemsLockGuard(const TsxItemsLockGuard&) = delete;
  TsxItemsLockGuard& operator=(const TsxItemsLockGuard&) = delete;

private:
  T& FObject;
};

// Holds the data lock of an IsxThreadSafe object for one scope; given no object (a row in no
// grid), it holds nothing.
template <typename T>
class TsxDataLockGuard
{
public:
  explicit TsxDataLockGuard(T& AObject) : TsxDataLockGuard(&AObject) {}
  explicit TsxDataLockGuard(T* AObject) : FObject(AObject)
  {
    if (FObject)
      FObject->LockData();
  }
  ~TsxDataLockGuard()
  {
    if (FObject)
      FObject->UnLockData();
  }
  TsxDataLockGuard(const TsxDataLockGuard&) = delete;
  TsxDataLockGuard& operator=(const TsxDataLockGuard&) = delete;

private:
  T* FObject;
};

// The one destructor policy of the bracket guards: the closing step runs, and a failure in
// it is logged with APrefix and goes no further. A destructor may run while another failure
// unwinds the stack; letting a second one out would end the process, and the failure that
// started the unwinding is the one the caller must see.
template <typename F>
void sxCloseBracketQuietly(F&& AClose, const char* APrefix) noexcept
{
  try {
    AClose();
  } catch (...) {
    sxNotificator::LogCurrentException(QString::fromLatin1(APrefix));
  }
}

// One BeginUpdate/EndUpdate bracket for one scope. EndUpdate may run hooks that fail;
// a destructor never throws, so such a failure is only logged here: close the bracket
// explicitly with Close() where the hook's failure must reach the caller.
template <typename T>
class TsxUpdateGuard
{
public:
  explicit TsxUpdateGuard(T& AObject) : FObject(&AObject) { FObject->BeginUpdate(); }
  ~TsxUpdateGuard() noexcept
  {
    sxCloseBracketQuietly([this] { Close(); }, "EndUpdate: ");
  }
  void Close()
  {
    if (T* o = FObject) {
      FObject = nullptr;
      o->EndUpdate();
    }
  }
  TsxUpdateGuard(const TsxUpdateGuard&) = delete;
  TsxUpdateGuard& operator=(const TsxUpdateGuard&) = delete;

private:
  T* FObject;
};
