#pragma once
// The operations grid with its period group rows: every operation hangs, at some depth,
// under the group row of its period (a month of the year shown, or a year in the all-years
// mode). The grid turns new, edited and deleted operations into requests to its owner and
// applies the answers, keeps at most 1200 operations per period (1200 per year of the range
// in the all-years mode), counts its operations, tells its subscribers after each edit and
// deletion, and asks its owner for the display texts of a row.

#include "money/sxCustomMoneyOperationsGrid.h"
#include "money/sxIMoneyOperationsEventsPublisher.h"
#include "money/sxMoneyOperationInfo.h"
#include "money/sxMoneyOperationsTags.h"

#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

class IsxEntityRepository;
class TsxVisualRow;

using TsxOnGetCategoryRowEvent = std::function<TsxCustomRow*(const QUuid& AID)>;
using TsxOnGetCategoryPlansForPeriodEvent = std::function<TsxCustomRow*(const QUuid& AID, TDateTime ADate)>;
using TsxOnGetOperationDisplayInfoEvent = std::function<void(
  QObject* ASender, const TsxMoneyOperationInfo* AOperationInfo, TsxMoneyOperationDisplayInfo* ADisplayInfo)>;

class TsxCustomMoneyOperations : public TsxCustomMoneyOperationsGrid,
                                 public IsxMoneyOperationsEventsPublisher,
                                 public IsxMoneyOperationsEvents
{
public:
  // Operations one period row holds at most (times the number of periods in the all-years
  // mode).
  static constexpr int MaxOperationsPerPeriod = 1200;

  explicit TsxCustomMoneyOperations(QWidget* AParent = nullptr);
  ~TsxCustomMoneyOperations() override;
  const char* className() const override { return "TsxCustomMoneyOperations"; }

  // --- requests ---
  // Asks the owner (Result preset to true) and adds the record when the answer is yes; an
  // owner without a handler lets every record be added unchanged.
  void NewOperationRequest(TsxMoneyOperationInfo& AOperationInfo);
  // A new operation of the request's kind and values on the date a new operation gets, asked
  // for as above: the record added, or the empty record when the owner refused it.
  TsxMoneyOperationInfo NewOperationRequest(const TsxNewOperationRequest& ARequest);
  // Asks the owner to edit the operation (with the new fact value as its Sum when not 0);
  // the record is written back on a yes. Without a handler the answer is no.
  bool EditOperationRequest(int ARow, double ANewFactValue);
  bool EditOperationRequest(const QUuid& AOperationID, double ANewFactValue);
  // The same with a new comment.
  bool EditOperationRequest(int ARow, const QString& ANewComment);
  bool EditOperationRequest(const QUuid& AOperationID, const QString& ANewComment);
  // Asks the owner (Result preset to true) and deletes the row on a yes.
  bool DeleteOperationRequest(int ARow);
  bool DeleteOperationRequest(const QUuid& AOperationID);

  // --- operations ---
  // Adds the operation under its period's group row and answers the new row; null when the
  // record is refused (no category, no account, another year, no period). A full period is
  // reported by an exception and nothing is added.
  TsxMoneyOperationRow* AddOperation(const TsxMoneyOperationInfo& AOperationInfo);
  virtual bool CanAddOperation(const TsxMoneyOperationInfo& AOperationInfo);
  // How many nodes, from the first column, the row of a new operation makes at once (the
  // others when first asked for); -1: all of them. Every row makes the cells an operation
  // stores; the interest part at the holding's rate only an operation that has one.
  virtual int NewOperationRowNodes(const TsxMoneyOperationInfo& AOperationInfo) const;
  // Whether another operation fits under the group row.
  virtual bool PeriodRowHasRoom(TsxCustomRow* ARow);
  // The number of operations a group row may hold: 1200, times the periods in the
  // all-years mode.
  int PeriodOperationsLimit() const;
  int OperationCount() const { return FOperationCount; }
  // Whether AddOperation is adding the row (its handlers run): a row so new is summed nowhere
  // yet but where those handlers put it.
  bool IsBeingAdded(const TsxCustomRow* ARow) const;
  // Under the parent (its children from the last, each searched through before the one
  // before it), or else under the period group rows from the last period: the row index of
  // the operation, -1 when absent.
  int GetOperationRow(const QUuid& AOperationID, TsxCustomRow* AParentRow = nullptr);
  int OperationByID(const QUuid& AOperationID, TsxCustomRow* AParentRow = nullptr) override;
  TsxVisualRow* CategoryRowByID(const QUuid& AID);
  TsxMoneyCategoryRow* PFCategoryRowByID(const QUuid& AID);

  // --- periods ---
  const std::vector<TsxMoneyOperationRow*>& PeriodGroupRows() const { return FPeriodGroupRows; }
  // 0-based period of the date; -1 for date 0 or without a period controller.
  virtual int PeriodGroupIndex(TDateTime ADate) const;
  // The row index of the date's group row; -1 when there is none.
  int PeriodGroupRow(TDateTime ADate) const;
  int ActivePeriodIndex() const override;
  void SetActivePeriodIndex(int AValue) override;
  int TemporalActivePeriod() const override { return ActivePeriodIndex(); }
  void SetTemporalActivePeriod(int AValue) override { SetActivePeriodIndex(AValue); }
  void PeriodChanged(QObject* Sender) override;
  void PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta) override;

  // --- display ---
  void GetOperationDisplayInfo(const TsxMoneyOperationInfo& AOperationInfo, TsxMoneyOperationDisplayInfo& ADisplayInfo);
  void RefreshRowDisplay(int AIndex);
  // The record of the row (GetOperations). An after-edit handler asking for the edited row
  // is handed the record its display was just made from, once, instead of a second reading
  // of the row (a load reads every operation's record for both).
  void ReadEditedOperation(int ARow, TsxMoneyOperationInfo& AInfo);
  // Data and row marked changed, then the after-edit step with the old record.
  void SetRowDataChanged(int AIndex, const TsxMoneyOperationInfo& AOldInfo);
  // Data and row marked changed, the display refreshed and the row sent to the filters.
  void SetRowDataChanged(int AIndex);
  // IsxMoneyOperationRowOwner: SetRowDataChanged, with the old record when there is one.
  void OperationRowChanged(TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo* AOldInfo) override;
  bool IsPeriodGroupRow(const TsxMoneyOperationRow* ARow) const override;

  // --- layout ---
  void SetDefaultStruct() override;

  // --- IsxMoneyOperationsEventsPublisher (the request events are the category grid's) ---
  const TsxOnNewOpRequestEvent& OnInsertRequest() const override
  {
    return TsxCategoryEditVisualGrid::OnInsertRequest();
  }
  const TsxOnEditOpRequestEvent& OnEditRequest() const override { return TsxCategoryEditVisualGrid::OnEditRequest(); }
  const TsxOnDeleteOpRequestEvent& OnDeleteRequest() const override
  {
    return TsxCategoryEditVisualGrid::OnDeleteRequest();
  }
  const TsxOnDeleteByCategoryRequestEvent& OnDeleteByCategoryRequest() const override
  {
    return TsxCategoryEditVisualGrid::OnDeleteByCategoryRequest();
  }
  void SetOnInsertRequest(const TsxOnNewOpRequestEvent& AValue) override
  {
    TsxCategoryEditVisualGrid::SetOnInsertRequest(AValue);
  }
  void SetOnEditRequest(const TsxOnEditOpRequestEvent& AValue) override
  {
    TsxCategoryEditVisualGrid::SetOnEditRequest(AValue);
  }
  void SetOnDeleteRequest(const TsxOnDeleteOpRequestEvent& AValue) override
  {
    TsxCategoryEditVisualGrid::SetOnDeleteRequest(AValue);
  }
  void SetOnDeleteByCategoryRequest(const TsxOnDeleteByCategoryRequestEvent& AValue) override
  {
    TsxCategoryEditVisualGrid::SetOnDeleteByCategoryRequest(AValue);
  }
  const TsxOnAfterOperationEditedEvent& OnAfterEdit() const override { return FOnAfterEdit; }
  void SetOnAfterEdit(const TsxOnAfterOperationEditedEvent& AValue) override { FOnAfterEdit = AValue; }

  // --- IsxMoneyOperationsEvents ---
  void DoAfterEdit(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo) override;
  void DoInsertRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo) override;
  void DoEditRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo) override;

  // --- the rest of the owner's events and the tag repository ---
  void SetOnAfterDelete(const TsxOnDeleteOpRequestEvent& AValue) { FOnAfterDelete = AValue; }
  const TsxOnDeleteOpRequestEvent& OnAfterDelete() const { return FOnAfterDelete; }
  void SetOnGetCategoryRow(const TsxOnGetCategoryRowEvent& AValue) { FOnGetCategoryRow = AValue; }
  void SetOnGetPFCategoryRow(const TsxOnGetCategoryRowEvent& AValue) { FOnGetPFCategoryRow = AValue; }
  // Held for the owner; the grid itself never fires it.
  void SetOnGetCategoryPlansForPeriod(const TsxOnGetCategoryPlansForPeriodEvent& AValue)
  {
    FOnGetCategoryPlansForPeriod = AValue;
  }
  const TsxOnGetCategoryPlansForPeriodEvent& OnGetCategoryPlansForPeriod() const
  {
    return FOnGetCategoryPlansForPeriod;
  }
  void SetOnGetOperationDisplayInfo(const TsxOnGetOperationDisplayInfoEvent& AValue)
  {
    FOnGetOperationDisplayInfo = AValue;
  }
  const TsxOnGetOperationDisplayInfoEvent& OnGetOperationDisplayInfo() const { return FOnGetOperationDisplayInfo; }
  std::shared_ptr<IsxEntityRepository> TagRepository() const { return FTagRepository; }
  void SetTagRepository(const std::shared_ptr<IsxEntityRepository>& AValue) { FTagRepository = AValue; }

protected:
  void WriteOperationToRow(int AIndex, TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AInfo) override;
  void AfterOperationWritten(int AIndex, TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AOldInfo) override;
  // One top-level group row per period of the controller, then their titles.
  virtual void CreatePeriodGroupRows();
  virtual void UpdatePeriodGroupTitles();
  // The row under which operations of period APeriodIndex (0-based) go by default; nothing
  // here.
  virtual void GetPeriodDefaultParentRow(int /*APeriodIndex*/) {}
  // Appends a group row made by a subclass to the list of period group rows.
  void AppendPeriodGroupRow(TsxMoneyOperationRow* ARow) { FPeriodGroupRows.push_back(ARow); }

  // An operation row that goes takes the count down and is announced with its record.
  bool DoDeleteRow(int AIndex) override;
  void DoClearGridData() override;
  void ClearGridStep() override;
  void RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  // The top-level rows of the layout are the period group rows: the grid never scans its
  // 150,000 operation rows to find the few that have no parent.
  void CollectScrollableRows(std::vector<TsxCustomRow*>& AList) override;

private:
  bool EditRequest(int ARow, const std::function<void(TsxMoneyOperationInfo&)>& AChange);
  int SearchOperationRow(TsxCustomRow* AParentRow, const QUuid& AOperationID) const;
  bool IsPeriodGroupRow(const TsxCustomRow* ARow) const;
  // Rows under the group row at all depths, counted up to ALimit.
  static int CountRowsBelow(TsxCustomRow* ARow, int ALimit);

  // The record of the row whose after-edit runs, kept from its display for the handlers
  // (see ReadEditedOperation); a write or the deletion of the row drops it.
  struct TsxEditedRecord
  {
    const TsxCustomRow* Row = nullptr;
    TsxMoneyOperationInfo Info;
    bool Kept = false;
  };
  class TsxEditedRecordScope;
  TsxEditedRecord* FEditedRecord = nullptr;
  void ForgetEditedRecord(const TsxCustomRow* ARow);

  // The group rows in period order (not owned: they are grid rows)
  std::vector<TsxMoneyOperationRow*> FPeriodGroupRows;
  int FOperationCount = 0;
  // The row AddOperation is answering for while its handlers run (a handler that deletes it
  // clears this)
  TsxCustomRow* FRowBeingAdded = nullptr;
  std::shared_ptr<IsxEntityRepository> FTagRepository;
  // Events
  TsxOnAfterOperationEditedEvent FOnAfterEdit;
  TsxOnDeleteOpRequestEvent FOnAfterDelete;
  TsxOnGetCategoryRowEvent FOnGetCategoryRow;
  TsxOnGetCategoryRowEvent FOnGetPFCategoryRow;
  TsxOnGetCategoryPlansForPeriodEvent FOnGetCategoryPlansForPeriod;
  TsxOnGetOperationDisplayInfoEvent FOnGetOperationDisplayInfo;
};
