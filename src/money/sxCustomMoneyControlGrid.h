#pragma once
// The grid of the money control and the analytics grid: category rows against the periods
// of the shown year (or of all years), each period with a plan and a fact column, then the
// year, incoming and all-years totals with their plan twins. Two header rows stand on top:
// the period titles and the plan/fact captions, which show only while plans do. Totals are
// links of the formula graph, never sums kept by hand: a row's period cells add into its
// year totals, and the year and incoming totals into the all-years totals.

#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyOperations.h"
#include "grid/sxPlanController.h"
#include "money/sxTemporalGrid.h"

#include <QPointer>
#include <memory>

class TsxCustomMoneyControlGrid : public TsxTemporalGrid, public IsxMoneyControlGrid, public IsxPlannable
{
public:
  // The colour of the two header rows.
  static constexpr TColor HeaderColor = 0xD9FFFF;
  // A trimmed grid keeps this many columns before its periods are laid out again.
  static constexpr int TrimmedColCount = 8;

  explicit TsxCustomMoneyControlGrid(QWidget* AParent = nullptr);
  ~TsxCustomMoneyControlGrid() override;
  void init() override;
  void teardown() override;
  const char* className() const override { return "TsxCustomMoneyControlGrid"; }

  // --- columns ---
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }
  TsxMoneyControlGridColumns* Columns() const { return FColumns.get(); }
  // 2n + 7 columns: titles, the plan and fact of each of the n periods, the six totals.
  int LaidOutColCount() const;
  // Trims the grid to TrimmedColCount columns, lets every column go of its summation
  // targets, then sets the column count for the periods of the controller.
  virtual void CreateColumns();
  // Lays the columns out afresh for the controller's periods (after the period width
  // changed), keeping the user's column configuration and relinking every category row.
  virtual void RebuildColumns();
  // A money category row or group links each of its nodes into its parent's; any other row
  // lets go of its summaries. A category row at level 3 or deeper then links its period
  // cells into its own year totals and those into its all-years totals.
  void RelinkCategoryRow(TsxCustomRow* ARow);

  // --- plans ---
  bool ShowPlan() const override { return FShowPlan; }
  // Shows or hides header row 1, the plan column of every period (with its fact column) and
  // the year's plan total; a plan controller that differs takes the value.
  void SetShowPlan(bool AValue);
  TsxPlanController* PlanController() const { return FPlanController.data(); }
  // IsxPlannable
  void PlanDisplayChanged(QObject* ASender) override;
  void SetPlanController(TsxPlanController* AValue) override;
  TsxPlanController* GetPlanController() const override { return PlanController(); }

  // --- the active period ---
  // The period of the focused column when the focus lies in a period column, else the
  // period of today's fact column; -1 without either.
  int ActivePeriodIndex() const override;
  // Focuses the plan (plans shown) or fact column of the period in the focused row and
  // scrolls so that the period before it shows at the left edge (single-year mode) or the
  // period itself (all-years mode).
  void SetActivePeriodIndex(int AValue) override;

  // --- structure ---
  void SetDefaultStruct() override;
  void DoNodeValueChanged(int ACol, int ARow) override;

  // The row is a category row of this grid or a money group: it takes part in the sums.
  static bool IsSummedCategoryRow(const TsxCustomRow* ARow);

protected:
  // The header rows and the title column, as the structure step leaves them.
  void SetupHeaders();

private:
  void UnbindPlanController();
  // The visible plan and fact columns of a period, by the current plan display.
  void ApplyPlanDisplay();

  std::unique_ptr<TsxMoneyControlGridColumns> FColumns;
  // Plan display
  bool FShowPlan = false;
  QPointer<TsxPlanController> FPlanController; // not owned
};
