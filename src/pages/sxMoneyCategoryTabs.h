#pragma once
// The concrete tabs the tabs service opens for rows of the money control and of the tags
// control. A money-category tab is a smart tab whose diagram shows the category's plan and
// fact per period as bars, over an analytics grid that copies the category and its direct
// sub-categories (their cells summed from the money control's). The tabs of the two top
// groups (expenses, incomes) show the share of each direct sub-category as a pie per period.
// A tag tab is a plain category tab with a blue header and the operations that carry the tag.

#include "grid/sxFormula.h"
#include "pages/sxSmartTabs.h"

#include <memory>

class TsxMoneyAnalyticsGrid;

class TsxTagTab : public TsxCustomCategoryTab
{
public:
  // A blue ($BBGGRR).
  static constexpr TColor TagTabColor = 0xC4794D;

  using TsxCustomCategoryTab::TsxCustomCategoryTab;
  const char* className() const override { return "TsxTagTab"; }

  TColor GetBgColor() const override { return TagTabColor; }
  // The header title in white.
  void CreateControls() override;
  // No switches.
  void ViewToggled(QObject* /*ASender*/, const QByteArray& /*AView*/, const QByteArray& /*APriorView*/) override {}
};

// The common base of the money-control category tabs.
class TsxCustomMoneyControlCategoryTab : public TsxScrollableSmartTab
{
public:
  using TsxScrollableSmartTab::TsxScrollableSmartTab;
  const char* className() const override { return "TsxCustomMoneyControlCategoryTab"; }
};

class TsxMoneyCategoryTab : public TsxCustomMoneyControlCategoryTab
{
public:
  TsxMoneyCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TsxMoneyCategoryRow* ACategory);
  // Lets go of the category's period cells.
  ~TsxMoneyCategoryTab() override;
  const char* className() const override { return "TsxMoneyCategoryTab"; }

  // The diagram's grid.
  TsxMoneyAnalyticsGrid* AnalyticsGrid() const;
  // The grid row of the category's copy; -1 before the first fill.
  int CategoryGridRow() const { return FCategoryGridRow; }

  // The data row takes the plan and fact values of every period from the grid row.
  virtual void FillDataRowValues(int AGridRow, int ADataRow);

  // The analytics grid is the diagram's grid.
  void BeforeSetup() override;
  void SetupDiagram() override;
  void FillDiagram() override;
  // After the grid's recalculation the chart takes the grid's values again.
  void RecalcDiagramGrid() override;
  void RowExcludedFromDiagram(QObject* ASender, int ARowIndex) override;
  void RowIncludedToDiagram(QObject* ASender, int ARowIndex) override;
  // The category's fact total and the main currency's abbreviation.
  QString GetBalanceText() const override;

protected:
  int PeriodCount() const;
  // The grid cleared and the category added with its direct sub-categories; the copy's row.
  int AddCategoryToGrid();
  // The copy's sub-categories get their check boxes, and the copy a hidden sub-row that
  // carries what the category holds itself (LinkOwnFigures).
  void FinishCategoryRow(int AGridRow);
  // The chart's values read again from the grid.
  virtual void RefillDiagramValues();
  // The copy sums the copies below it: its hidden sub-row AOwnRow takes, in every period, what
  // the category holds beside them (its own operations, and sub-categories the grid leaves
  // out): the category's figure less those of the sub-categories that have a copy. The copy
  // then reads what the category reads, and follows it.
  void LinkOwnFigures(TsxCustomRow* ACopy, TsxCustomRow* AOwnRow) const;

protected:
  // Watches every period cell of the category: not every change of them reaches the tab's
  // list as an edit (a plan that gathers unplanned operations under it reports none), and a
  // chart that missed one would stay wrong until reopened. A change marks a rebuild and posts
  // one request per burst.
  void WatchCategory();

private:
  void FiguresChanged();

  int FCategoryGridRow = -1;
  std::unique_ptr<TsxFormula> FFiguresWatch;
  TsxMoneyCategoryRow* FWatchedCategory = nullptr;
  bool FTabGoing = false;
};

class TsxTopLevelMoneyCategoryTab : public TsxMoneyCategoryTab
{
public:
  using TsxMoneyCategoryTab::TsxMoneyCategoryTab;
  const char* className() const override { return "TsxTopLevelMoneyCategoryTab"; }

  // A pie of the direct sub-categories.
  void SetupDiagram() override;
  void FillDiagram() override;
  void RowExcludedFromDiagram(QObject* ASender, int ARowIndex) override;
  void RowIncludedToDiagram(QObject* ASender, int ARowIndex) override;

protected:
  void RefillDiagramValues() override;

private:
  // Two points "0" at 0, then two per period at its index (its short caption, then its name).
  void LayOutAxisXPoints();
  void RefillDataRowOf(int AGridRow);
};

class TsxExpensesTab : public TsxTopLevelMoneyCategoryTab
{
public:
  using TsxTopLevelMoneyCategoryTab::TsxTopLevelMoneyCategoryTab;
  const char* className() const override { return "TsxExpensesTab"; }
};

class TsxIncomesTab : public TsxTopLevelMoneyCategoryTab
{
public:
  using TsxTopLevelMoneyCategoryTab::TsxTopLevelMoneyCategoryTab;
  const char* className() const override { return "TsxIncomesTab"; }
};
