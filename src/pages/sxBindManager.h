#pragma once
// The bind manager: the process-wide registry of binders. The money pages bind the money
// control to the operations grid (BindTo), then let the later grids join that binder
// (BindMore): the portfolio, the analytics view, the history grid, the tags control and each
// category tab's operations grid. The manager owns its binders; a binder refers to its
// grids without owning them and forgets each one that goes.

#include "core/sxSingleton.h"

#include <QObject>
#include <memory>
#include <vector>

// A binder ties a parent grid to a child grid, and lets more grids join.
class TsxCustomBinder
{
public:
  virtual ~TsxCustomBinder() = default;
  virtual QObject* Parent() const = 0;
  virtual QObject* Child() const = 0;
  virtual void BindMore(QObject* AParent) = 0;
};

class TsxCustomBindManager
{
public:
  virtual ~TsxCustomBindManager() = default;

  // The binders, in the order they were made.
  const std::vector<std::unique_ptr<TsxCustomBinder>>& Bindings() const { return FBindings; }

protected:
  // Makes a binder for the pair; null when this manager binds no such pair.
  virtual std::unique_ptr<TsxCustomBinder> CreateBinder(QObject* AParent, QObject* AChild) = 0;

  bool DoBindTo(QObject* AParent, QObject* AChild);
  bool DoBindMore(QObject* AParent, QObject* AChild);
  bool DoUnBindFrom(QObject* AParent, QObject* AChild);

private:
  std::vector<std::unique_ptr<TsxCustomBinder>> FBindings;
};

// The manager of the money grids; callers always name it.
class TsxBindManager : public TsxCustomBindManager, public TsxSingleton<TsxBindManager>
{
public:
  // A binder of the money control (parent) and the operations grid (child); false when
  // either is missing or of another class.
  static bool BindTo(QObject* AParent, QObject* AChild);
  // Lets AParent join the last binder whose child is AChild; false when there is none.
  static bool BindMore(QObject* AParent, QObject* AChild);
  // Frees the last binder matching the parent and the child (each when given).
  static bool UnBindFrom(QObject* AParent, QObject* AChild);
  // The last binder whose child is AChild; null when none.
  static TsxCustomBinder* BinderOf(QObject* AChild);
  // Frees every binder (the money pages' teardown, module end, test fixtures).
  static void Reset() { Dispose(); }

protected:
  std::unique_ptr<TsxCustomBinder> CreateBinder(QObject* AParent, QObject* AChild) override;

private:
  friend class TsxSingleton<TsxBindManager>;
  TsxBindManager() = default;
};
