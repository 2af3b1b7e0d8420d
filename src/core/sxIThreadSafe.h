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

// Holds the data lock of an IsxThreadSafe object for one scope.
template <typename T>
class TsxDataLockGuard
{
public:
  explicit TsxDataLockGuard(T& AObject) : FObject(AObject) { FObject.LockData(); }
  ~TsxDataLockGuard() { FObject.UnLockData(); }
  TsxDataLockGuard(const TsxDataLockGuard&) = delete;
  TsxDataLockGuard& operator=(const TsxDataLockGuard&) = delete;

private:
  T& FObject;
};

// One BeginUpdate/EndUpdate bracket for one scope. EndUpdate may run hooks that fail;
// a destructor never throws, so such a failure is only logged here: close the bracket
// explicitly with Close() where the hook's failure must reach the caller.
template <typename T>
class TsxUpdateGuard
{
public:
  explicit TsxUpdateGuard(T& AObject) : FObject(&AObject) { FObject->BeginUpdate(); }
  ~TsxUpdateGuard()
  {
    try {
      Close();
    } catch (const std::exception& E) {
      sxNotificator::LogException(E, QStringLiteral("EndUpdate: "));
    } catch (...) {
    }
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
