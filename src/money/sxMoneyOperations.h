#pragma once
// The operations list the user sees. Beside the operations grid it shows plans next to
// facts: every fact hangs under the earliest plan of its date that covers it (a plan of its
// category or of the category's parent), or else under the "Вне плана" row of its period.
// With plans hidden, cheques take their place: the items of a cheque hang under its head
// row. Rows travel to and from the filtered copies of the list that category and account
// tabs show.

#include "core/sxCustomSorter.h"
#include "grid/sxIPlannable.h"
#include "money/sxCustomMoneyOperations.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <utility>
#include <vector>

class TsxPlanController;

// Orders operation rows by period, then date, internal index, kind, title, creation time
// and GUID; the empty sub-row of a plan or cheque (day 99) goes last.
class TsxMoneyOperationsSorterByDate : public TsxCustomSorter
{
public:
  int Compare(const TsxObject* AObj1, const TsxObject* AObj2) const override;
};

class TsxMoneyOperations : public TsxCustomMoneyOperations, public IsxPlannable
{
public:
  explicit TsxMoneyOperations(QWidget* AParent = nullptr);
  ~TsxMoneyOperations() override;
  void init() override;
  void teardown() override;
  const char* className() const override { return "TsxMoneyOperations"; }

  // --- plans ---
  bool ShowPlan() const { return FShowPlan; }
  virtual void SetShowPlan(bool AValue);
  // Rebuilds the visibility of plans and cheque heads and the nesting of every period.
  void ApplyShowPlan();
  void PlanDisplayChanged(QObject* ASender) override;
  void SetPlanController(TsxPlanController* AValue) override;
  TsxPlanController* GetPlanController() const override { return FPlanController; }
  TsxPlanController* PlanController() const { return FPlanController; }

  // --- cheques ---
  // The items of the cheque on the cheque's day, in reverse grid order.
  void GetChequeRows(const TsxMoneyOperationInfo& AChequeInfo, TsxChequeRows& ARows);
  // Writes the items: given rows are overwritten or added (internal index = position + 1),
  // items no longer given are deleted. Every other field of an item is the cheque's.
  void SetChequeRows(const TsxMoneyOperationInfo& AChequeInfo, const TsxChequeRows& ARows);

  // --- look-up ---
  // The row the record names: by operation GUID, else by external ID under the period of
  // the record's date; null when none.
  TsxMoneyOperationRow* FindOperationByInfo(const TsxMoneyOperationInfo& AInfo);
  // The "Вне плана" row of the period; null when the period has none.
  TsxMoneyOperationRow* OutOfPlanRow(int APeriodIndex) const;

  int GetCategoryAggregationKind(TsxCustomRow* ACategory) override;
  void SetDefaultStruct() override;
  int AddEmptySubRow(int AParentRowIndex) override;
  void DoAfterEdit(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo) override;

  static bool IsOutOfPlanRow(const TsxCustomRow* ARow);

protected:
  void AfterEndLoading() override;
  // A plan or cheque head that becomes something else stops holding rows before the new
  // values are written.
  void WriteOperationToRow(int AIndex, TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AInfo) override;
  void GetPeriodDefaultParentRow(int APeriodIndex) override;
  bool DoDeleteRow(int AIndex) override;
  void ClearGridStep() override;
  TsxFilteredValuePtr CreateFilteredValue(int ARow, TsxDataChangeAction AAction) override;
  void FilterValueDeleted(const TsxPersistent* AValue) override;
  void FilterValueAccepted(const TsxPersistent* AValue) override;
  // A plan that moves, changes its category or stops or starts being a plan changes the
  // plans a period offers its facts.
  void RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  void ContainerIDChanged(TsxCustomNodeContainer* AContainer, const QUuid& AOldID) override;
  void PlanFlagChanged(TsxMoneyOperationRow* ARow) override;

  // The steps of ApplyShowPlan.
  void ApplyPlanVisibility();
  void ApplyChequeVisibility();
  void UpdateExpandButtons();

  // --- nesting ---
  TsxTreeRow* ParentForRow(TsxMoneyOperationRow* ARow);
  TsxTreeRow* FindPlanForFact(const QUuid& ACategoryID, const QUuid& AParentCategoryID, TDateTime ADate,
                              const QUuid& AOperationID);
  // The same choice made by reading every child of the period, without the look-up of its
  // plans: what the look-up must always agree with.
  TsxTreeRow* FindPlanForFactByScan(const QUuid& ACategoryID, const QUuid& AParentCategoryID, TDateTime ADate,
                                    const QUuid& AOperationID);
  void NestRow(TsxMoneyOperationRow* ARow);
  // Where nesting puts the row when that is not where it is (null otherwise); the "Вне плана"
  // row it goes to is shown when it holds rows.
  TsxTreeRow* NestTarget(TsxMoneyOperationRow* ARow);
  void NestPeriod(TsxTreeRow* APeriodRow);

  // --- cheque attachment (plans hidden) ---
  void AttachToCheque(TsxMoneyOperationRow* ARow, TsxTreeRow* APeriodRow, const QUuid& AChequeID);
  void GatherChequeRows(TsxMoneyOperationRow* AHead, const QUuid& AChequeID, TsxTreeRow* APeriodRow);
  void ReattachChequeRows(TsxTreeRow* APeriodRow);

private:
  TsxTreeRow* PeriodRowOfDate(TDateTime ADate) const;
  TsxTreeRow* PeriodRow(int APeriodIndex) const;
  // The plans of a period that nesting may choose, the last child first, and their positions
  // in that order by category and date, so that a fact looks only at the plans of its
  // categories, from its own date on.
  struct TsxPlanKey
  {
    QUuid Category;
    TDateTime Date = 0;
    int Position = 0;
  };
  struct TsxPeriodPlans
  {
    std::vector<TsxMoneyOperationRow*> Plans;
    std::vector<TsxPlanKey> ByCategory; // sorted by category, date and position
    void Swap(TsxPeriodPlans& AOther)
    {
      Plans.swap(AOther.Plans);
      ByCategory.swap(AOther.ByCategory);
    }
  };
  void CollectPlans(TsxTreeRow* APeriodRow, TsxPeriodPlans& APlans) const;
  // The plans of a period by category, for a fact nested alone (an edit), so that it reads
  // the few plans of its categories instead of every row of the period. Which rows are the
  // period's plans and their categories is kept; everything else (the date, whether shown
  // or enabled) is read from the plan row at each look-up.
  struct TsxIndexedPlan
  {
    QUuid Category;
    TsxMoneyOperationRow* Plan = nullptr;
    // Where the plan was last seen among the period's children: facts that leave the period
    // move it down, a sorting of the children anywhere.
    int At = 0;
  };
  struct TsxPeriodPlanIndex
  {
    TsxTreeRow* Period = nullptr;
    std::uint64_t Stamp = 0; // FPlanIndexStamp when made
    std::vector<TsxIndexedPlan> Plans; // sorted by category
  };
  // The look-up of the period, made again when the stamp has moved on since.
  TsxPeriodPlanIndex& PlanIndex(int APeriodIndex, TsxTreeRow* APeriodRow);
  // The plan's place among the children of the period it is indexed under; -1 when it is
  // none of them.
  static int ChildIndexOf(TsxTreeRow* APeriodRow, TsxIndexedPlan& APlan);
  // Every period's look-up is made again on its next use: a plan came, went or changed.
  void DropPlanIndex() { ++FPlanIndexStamp; }
  TsxMoneyOperationRow* SearchByExternalID(TsxTreeRow* AParent, const QString& AExternalID) const;
  void CollectChequeRows(TsxTreeRow* AParent, const QUuid& AChequeID, TDateTime ADay,
                         std::vector<TsxMoneyOperationRow*>& ARows) const;
  void MakePlanRow(int AIndex, TsxMoneyOperationRow* ARow);
  // Undoes MakePlanRow and MakeChequeHead: the empty sub-row goes, the rows under it go back
  // to its period (to be nested or gathered again) and its cells store their own values.
  void UnmakeGroupRow(TsxMoneyOperationRow* ARow);
  void MakeChequeHead(int AIndex, TsxMoneyOperationRow* ARow);

  // Plan display
  TsxPlanController* FPlanController = nullptr;
  bool FShowPlan = false;
  // The "Вне плана" row of each period, by period index (not owned: grid rows)
  std::vector<TsxMoneyOperationRow*> FOutOfPlanRows;
  // While a period is nested: its plans, gathered once, so that each fact looks through the
  // few plans rather than through every row of the period
  TsxTreeRow* FPlansPeriod = nullptr;
  TsxPeriodPlans FPlans;
  // The look-up of each period's plans, by period index, and the stamp a look-up must carry
  // to be current
  std::vector<TsxPeriodPlanIndex> FPlanIndex;
  std::uint64_t FPlanIndexStamp = 1;
};

// The copy of the list that a category, holding, account or tag tab shows: it takes every
// operation its filter sends.
class TsxFilteredMoneyOperations : public TsxMoneyOperations
{
public:
  explicit TsxFilteredMoneyOperations(const QUuid& AFilterID, QWidget* AParent = nullptr);
  // Constructs, initialises and finishes a filtered list for the filter's category,
  // holding, account or tag.
  static TsxFilteredMoneyOperations* Create(const QUuid& AFilterID, QWidget* AParent = nullptr);
  const char* className() const override { return "TsxFilteredMoneyOperations"; }

  QUuid FilterID() const { return FFilterID; }
  bool CanAddOperation(const TsxMoneyOperationInfo& AOperationInfo) override;
  bool PeriodRowHasRoom(TsxCustomRow* ARow) override;
  void SetDefaultStruct() override;

private:
  QUuid FFilterID;
};
