#pragma once
// The operations service: the one place through which the rest of the program inserts,
// shows, deletes and copies money operations, counts them and finds the earliest one. The
// checks of an operation, the per-period limit and the events that keep the category grids
// in step belong to the operations grid itself; the service adds the copying of every
// operation of a money-control cell into other periods.

#include "app/sxCustomAppService.h"
#include "core/sxCommonTypes.h"

#include <QUuid>
#include <vector>

class TsxCustomMoneyOperations;
class TsxCustomGrid;
class TsxCustomNode;
class TsxCustomRow;
class TsxMoneyControl;
class TsxPortfolioControl;
class TsxTagsControl;

// The grids of the money pages that the operations and export services work on. The money
// pages answer it beside IsxAppMoneyPages; any grid may be missing while the pages are built.
class IsxMoneyPagesGrids
{
public:
  virtual ~IsxMoneyPagesGrids() = default;

  virtual TsxCustomMoneyOperations* OperationsGrid() const = 0;
  virtual TsxCustomMoneyOperations* HistoryOperationsGrid() const = 0;
  virtual TsxMoneyControl* MoneyControlGrid() const = 0;
  virtual TsxPortfolioControl* PortfolioControlGrid() const = 0;
  // The tags the picker lists offer; none until the pages have a tags control.
  virtual TsxTagsControl* TagsControlGrid() const { return nullptr; }
  // The analytics view's data grid; none until the pages show one.
  virtual TsxCustomGrid* AnalyticsDataGrid() const { return nullptr; }
};

// The money pages' tab that lists the operations.
inline constexpr const char* cOperationsPageName = "Operations";

class IsxOperationsService
{
public:
  virtual ~IsxOperationsService() = default;

  // The record goes to the operations grid's insert request; AResult is the record's Result.
  virtual void InsertOperation(TsxMoneyOperationInfo& AOperationInfo, bool& AResult) = 0;
  // Shows the operation: the operations page, its row expanded to the top and its fact-sum
  // cell focused. AResult is not written.
  virtual void EditOperation(const QUuid& AOperationID, bool& AResult) = 0;
  // The operations grid's delete request.
  virtual void DeleteOperation(const QUuid& AOperationID, bool& AResult) = 0;
  // The operations a money-control cell sums, its sub-rows' cells included (tag rows not).
  virtual int GetMCNodeOperationsCount(TsxCustomNode* ACategoryNode) = 0;
  // Copies every operation of the cell SrcNode (and of its sub-rows' cells) into the periods
  // APeriodCode selects:
  //   > 0             that period, into DstNode's category when DstNode lies in another row;
  //   -100 .. 0       every period from |code| + 1 to the last one, each in its own category;
  //   < -100          every period from |code + 100| to today's, each in its own category.
  // In the all-years mode the periods are years, so a code <= 0 whose first period is not a
  // year shown is refused.
  virtual void CopyNodeOperations(TsxCustomNode* SrcNode, TsxCustomNode* DstNode, bool AIsPlan, int APeriodCode) = 0;
  // Adds a copy of the record under a new GUID (the grid's checks and limit apply).
  virtual void CopyOperation(const TsxMoneyOperationInfo& AOperationInfo) = 0;
  // The operations of the operations grid and of the history grid; 0 without either.
  virtual int OperationCount() = 0;
  // The earliest date of a real operation of both grids; 0 when there is none.
  virtual TDateTime MinOperationDate() = 0;
  virtual void ResetStats() = 0;
};

class TsxOperationsService : public TsxCustomAppService, public IsxOperationsService
{
public:
  using TsxCustomAppService::TsxCustomAppService;

  void InsertOperation(TsxMoneyOperationInfo& AOperationInfo, bool& AResult) override;
  void EditOperation(const QUuid& AOperationID, bool& AResult) override;
  void DeleteOperation(const QUuid& AOperationID, bool& AResult) override;
  int GetMCNodeOperationsCount(TsxCustomNode* ACategoryNode) override;
  void CopyNodeOperations(TsxCustomNode* SrcNode, TsxCustomNode* DstNode, bool AIsPlan, int APeriodCode) override;
  void CopyOperation(const TsxMoneyOperationInfo& AOperationInfo) override;
  int OperationCount() override;
  TDateTime MinOperationDate() override;
  void ResetStats() override { FMinOperationDate = 0; }

  // The handlers for an operations editor: they call the operations above with the record
  // (or its ID) and drop the result; an edit also asks the operations grid to change the
  // operation shown (its dialog).
  void DoInsertOperation(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo);
  void DoEditOperation(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo);
  void DoDeleteOperation(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo);

  // The date of a copy in the target period: in the all-years mode APeriod is the year
  // (same month), else the month of AYear; the day is kept but clamped to the target month.
  // Raises when the target is no date.
  static TDateTime DateInPeriod(TDateTime ADate, int APeriod, bool AAllYearsMode, int AYear);

private:
  IsxMoneyPagesGrids* Grids() const;
  TsxCustomMoneyOperations* Operations() const;
  // The records of every operation of the cell, its own terms (adding, then subtracting,
  // each from the last) before those of its sub-rows' cells (from the last sub-row).
  // ATargetCategory is set on the cell's own operations only.
  void CollectCell(TsxCustomNode* ANode, const QUuid& ATargetCategory, std::vector<TsxMoneyOperationInfo>& ARecords);

  TDateTime FMinOperationDate = 0;
};
