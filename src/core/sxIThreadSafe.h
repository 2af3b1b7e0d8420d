#pragma once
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
