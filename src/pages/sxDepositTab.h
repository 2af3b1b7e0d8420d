#pragma once
// The tab of one deposit: its balance through the year as an area chart and the interest it
// earned as bars, each with a plan and a fact series, beside the deposit grid; the header
// shows the deposit's title with its yield, the balance and, beside it, the interest total.

#include "money/sxMoneyOperations.h"
#include "pages/sxCustomPortfolioCategoryTab.h"

class TsxCustom2DPeriodicChart;
class TsxMoneyAnalyticsGrid;
class TsxMoneyPages;
class TsxDepositGrid;

namespace sxDepositTabLayout {

// The left edge of the interest label beside a balance label at ABalanceLeft, ABalanceWidth
// wide: a narrow balance leaves room for its growth, a wide one is followed at a distance.
int InterestLabelLeft(int ABalanceLeft, int ABalanceWidth);

} // namespace sxDepositTabLayout

class TsxDepositTab : public TsxCustomPortfolioCategoryTab
{
public:
  // The interest bars ($BBGGRR).
  static constexpr TColor InterestColor = 0x9CFFFF;

  using TsxCustomPortfolioCategoryTab::TsxCustomPortfolioCategoryTab;
  const char* className() const override { return "TsxDepositTab"; }

  // --- opening ---
  // The tab of a single deposit on the money pages (or the one open already): its list takes the
  // operations of the row and of every row under it, as account or as holding. The page's
  // index; -1 without a row.
  static int OpenTab(TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory);
  // The tab class OpenTab hands the pages, with the filter of every portfolio tab.
  static TsxCustomCategoryTabClass TabClass();

  // --- the chart, for any tab that shows a deposit's or a group's figures ---
  // The chart's two series anew: the balance (an area, named, coded and coloured as given)
  // and the interest bars.
  static void SetupSeries(TsxCustom2DPeriodicChart* AChart, const QString& ABalanceName,
                          const QByteArray& ABalanceAppointment, TColor ABalanceColor);
  // The chart's series from AGrid, whose row ATop ("Остаток") sums "Пополнение" and the
  // interest row AInterest: each series starts at the opening figure (the balance at
  // AOpeningPlan and AOpeningFact, the interest at zero), then one value per period.
  static void FillChart(TsxCustom2DPeriodicChart* AChart, TsxMoneyAnalyticsGrid* AGrid, TsxMoneyCategoryRow* ATop,
                        TsxMoneyCategoryRow* AInterest, double AOpeningPlan, double AOpeningFact);
  // The series of AGrid's row ARowIndex (the interest bars for an income row, else the
  // balance) is enabled or disabled.
  static void EnableSeriesOf(TsxCustom2DPeriodicChart* AChart, TsxVisualGrid* AGrid, int ARowIndex, bool AEnabled);

  TsxDepositGrid* DepositGrid() const;
  TsxCustom2DPeriodicChart* PeriodicChart() const;
  // The interest total in the header.
  TsxMoneyLink* IncomeTotalLabel() const { return FIncomeTotalLabel; }
  // The balance link's plan value: the row's figure less what the year's plans brought in
  // and out, plus the incoming balance.
  double PlanBalance(double AValue) const;

  // --- overrides ---
  void BeforeSetup() override;
  void CreateControls() override;
  void AfterSetup() override;
  void ArrangeControls() override;
  void DisplaySettingsChanged() override;
  void AccountingCurrencyChanged() override;
  void SetupDiagram() override;
  void FillDiagram() override;
  // Unticking a grid row disables its series (the interest bars for the interest row, else
  // the balance); ticking enables it again.
  void RowExcludedFromDiagram(QObject* ASender, int ARowIndex) override;
  void RowIncludedToDiagram(QObject* ASender, int ARowIndex) override;
  void OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues) override;
  // The chart's figures are copies: an operation that goes asks for them anew.
  void OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation) override;

private:
  // The new operation asked for from a cell of the grid is an operation of the deposit.
  void FillNewOperation(TsxMoneyOperationInfo& AInfo) const;
  void RefreshInterestLabel();
  // The value of one of the row's portfolio nodes; 0 without it.
  double RowValue(TsxVisualCol* (TsxPortfolioControlGridColumns::*AColumn)() const) const;

  QPointer<TsxMoneyLink> FIncomeTotalLabel;
};
