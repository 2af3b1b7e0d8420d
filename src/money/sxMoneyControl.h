#pragma once
// The money control: the main table of incomes and expenses by period. Beside its grid it
// wires the saldo (incomes less expenses, column by column) and the all-years totals
// through the formula graph, fills the record of a new operation from the cell the user
// chose, says which cells take the focus and where a dragged cell may go, keeps the rules
// of a row that moves under another parent, and keeps an entity for every category in its
// entity repository.

#include "money/sxMoneyControlGrid.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

class IsxEntityRepository;
class TsxCustomEntityFactory;

class TsxMoneyControl : public TsxMoneyControlGrid
{
public:
  explicit TsxMoneyControl(QWidget* AParent = nullptr);
  ~TsxMoneyControl() override;
  // Makes the entity repository over the control's entity factory.
  void init() override;
  // Empties the repository before the grid goes.
  void teardown() override;
  const char* className() const override { return "TsxMoneyControl"; }

  std::shared_ptr<IsxEntityRepository> EntityRepository() const;

  // --- categories ---
  // vaSubstract under expenses, vaAdd under incomes, vaNone elsewhere.
  int GetCategoryAggregationKind(TsxCustomRow* ACategory) override;
  // What the cell tells of a new operation: the category (for a tag row its last-used or
  // parent category, with the tag appended to the tag list), the kind by the top-level group,
  // the plan flag by the column, then the date the owner answers for the filled record.
  void GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo) override;

  // --- the saldo ---
  // Every node of incomes adds into the saldo node of its column and every node of expenses
  // subtracts from it; the saldo keeps no other summands.
  void LinkSaldo(bool AImmediateRecalc);

  // --- periods: the temporal active period is the year ---
  int TemporalActivePeriod() const override { return Year(); }
  void SetTemporalActivePeriod(int AValue) override { SetYear(AValue); }
  void PeriodChanged(QObject* Sender) override;
  // Lays the columns out for the new number of periods and links the saldo again.
  void PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta) override;

  // --- configuration ---
  // Links the totals columns and the saldo, hides the incoming totals and updates the
  // column titles before the base step.
  void DoConfigLoaded(QObject* ASender, const QString& AFileName) override;
  void SetDefaultStruct() override;

  // --- focus and dragging ---
  bool CanFocusNode(TsxCustomNode* ANode) override;
  bool CanDropNodeAt(int ACol, int ARow) override;
  // The money control's own part of the drop rule for the dragged node ADragged.
  bool DropAllowed(TsxCustomNode* ADragged, int ACol, int ARow);

  // --- entities ---
  // A category row or group that finished loading gets its entity and keeps an instance.
  void RowLoaded(TsxCustomRow* ARow) override;

  // --- the invariant ---
  // Every numeric cell of a category row that has something linked to it equals the sum of
  // what is linked (added or subtracted); the saldo is incomes less expenses in every
  // column; every category row outside the movement whose totals are linked has its year
  // totals equal to the sums of its periods and its all-years totals equal to its year and
  // incoming totals; no cell of a tag row adds into its group. The first fault found is
  // written to AFault when given. Reads figures only.
  bool valid(QString* AFault = nullptr);

  // --- the totals the data file keeps ---
  // A category's fact and plan totals of a year.
  struct TsxYearFigures
  {
    double Fact = 0;
    double Plan = 0;
    bool operator==(const TsxYearFigures&) const = default;
  };
  // Totals by category row ID and year.
  using TsxStoredTotals = std::map<std::pair<QUuid, int>, TsxYearFigures>;
  // Every total the last data read carried in from the file, as the file keeps it.
  const TsxStoredTotals& StoredTotals() const { return FStoredTotals; }
  void SetStoredTotals(TsxStoredTotals AValue) { FStoredTotals = std::move(AValue); }
  // The totals of years not shown that the file keeps otherwise than their operations make
  // them: the operations' totals, written in their place with the next save of the data.
  const TsxStoredTotals& ReplacedTotals() const { return FReplacedTotals; }
  void SetReplacedTotals(TsxStoredTotals AValue) { FReplacedTotals = std::move(AValue); }

  // The row lies under (or is) one of the investment groups of incomes and expenses.
  bool UnderInvestmentGroup(const TsxCustomRow* ARow) const;
  // The row is a tag row of a tag-listing category.
  static bool IsTagRow(const TsxCustomRow* ARow);
  static bool IsInvestTagRow(const TsxCustomRow* ARow);

  // Figures, periods, zoom or display settings changed: the widths that follow the figures
  // are worked out again at the next paint.
  void DoNodeValueChanged(int ACol, int ARow) override;
  void ZoomChanged(QObject* ASender) override;
  // The period's column is brought to where the next paint puts it: at the width its figures
  // need, which may carry the table past its window where the table's own widths fit it.
  void SetActivePeriodIndex(int AValue) override;

protected:
  // A period or totals column whose width the user never set (his drag, "Автоширина") shows
  // as wide as its widest figure needs, never narrower than the table's own width for it: a
  // figure is never drawn as "###" or cut where the user chose nothing. Worked out once per
  // change, on the screen only: the width the file keeps stays the table's own.
  void BeforeLayout() override;
  void AfterFullRecalc() override;
  void AfterFullRepaint() override;
  // The entity factory of the control's repository.
  virtual std::unique_ptr<TsxCustomEntityFactory> NewEntityFactory();
  // A read-only category with an editable default item takes its new operation there.
  void DoNodeDblClick(int ACol, int ARow) override;
  void RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  // A category row that goes (outside a clearing) takes its entity with it.
  void RowRemoving(int AIndex) override;

private:
  void ClearEntities();
  void FitFiguresColumns();

  std::unique_ptr<TsxCustomEntityFactory> FEntityFactory;
  std::shared_ptr<IsxEntityRepository> FEntityRepository;
  // the totals the last data read found in the file
  TsxStoredTotals FStoredTotals;
  TsxStoredTotals FReplacedTotals;
  bool FFiguresWidthsStale = true;
};
