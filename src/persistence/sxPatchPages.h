#pragma once
// What the file patchers work on: the grids of the money pages and, for the start year,
// the accounting of the application. The money pages resolve into these narrow interfaces
// through a resolver their owner installs, so that the patchers stay testable on bare
// grids.

#include "persistence/sxCustomFilePatcher.h"

#include <QString>
#include <functional>

class TsxCustomMoneyOperationsGrid;
class TsxMoneyControlGrid;
class TsxPortfolioControlGrid;
class TsxTagsControlGrid;

class IsxPatchPages
{
public:
  virtual ~IsxPatchPages() = default;
  // An update section of the pages (no repaint and no recalculation inside).
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Null when the pages have no such grid.
  virtual TsxMoneyControlGrid* MoneyControl() const = 0;
  virtual TsxPortfolioControlGrid* PortfolioControl() const = 0;
  virtual TsxTagsControlGrid* TagsControl() const = 0;
  virtual TsxCustomMoneyOperationsGrid* MoneyOperations() const = 0;
  virtual TsxCustomMoneyOperationsGrid* HistoryOperations() const = 0;
};

// The accounting services a patcher may reach through the application's facade.
class IsxPatchAccounting
{
public:
  virtual ~IsxPatchAccounting() = default;
  // The date of the earliest operation; 0 when there is none.
  virtual double MinOperationDate() = 0;
  virtual void SetStartYear(int AYear) = 0;
};

struct TsxPatchTarget
{
  IsxPatchPages* Pages = nullptr;
  // Null when the facade does not offer both services.
  IsxPatchAccounting* Accounting = nullptr;
};

using TsxPatchTargetResolver = std::function<TsxPatchTarget(TsxMoneyPages* APages, IsxAppManagerFacade* AFacade)>;

// The resolver of every patcher built on TsxPagesPatcher; an empty one resolves to nothing.
void sxSetPatchTargetResolver(const TsxPatchTargetResolver& AResolver);
TsxPatchTarget sxResolvePatchTarget(TsxMoneyPages* APages, IsxAppManagerFacade* AFacade);

// A patcher that works on the resolved target. Without pages it changes nothing and still
// answers the version it stands for.
class TsxPagesPatcher : public TsxCustomFilePatcher
{
public:
  std::uint32_t Patch(TsxMoneyPages* APages, IsxAppManagerFacade* AFacade) final;
  virtual std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) = 0;
  // The exact class name, written to the log with a failure.
  virtual const char* className() const = 0;

protected:
  // The version answered when there is nothing to patch.
  virtual std::uint32_t TargetVersion() const = 0;
  // "<prefix><class name>\r\n<message>" as an event line, for the exception being handled.
  void LogCurrentFailure(const char* APrefix) const noexcept;
};

// The update section of the pages as a bracket.
class TsxPatchPagesUpdateGuard
{
public:
  explicit TsxPatchPagesUpdateGuard(IsxPatchPages& APages) : FPages(APages) { FPages.BeginUpdate(); }
  ~TsxPatchPagesUpdateGuard() { FPages.EndUpdate(); }
  TsxPatchPagesUpdateGuard(const TsxPatchPagesUpdateGuard&) = delete;
  TsxPatchPagesUpdateGuard& operator=(const TsxPatchPagesUpdateGuard&) = delete;

private:
  IsxPatchPages& FPages;
};
