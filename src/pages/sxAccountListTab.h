#pragma once
// The tab of a portfolio row that groups several holdings: besides the holdings' operations
// ("операции") it shows the investment review grid with one row per holding ("портфель"),
// grouped by owner or by currency, and keeps the yield board (hidden). In set-up mode the
// grid shows the rows the user hid, so that they can be shown again; leaving it saves the
// choice and hides the groups left without a shown holding. A holding that joins or leaves the
// tab's row while the tab is open joins or leaves the review at once.

#include "grid/sxIPeriodical.h"
#include "money/sxMoneyTypes.h"
#include "pages/sxCustomPortfolioCategoryListTab.h"
#include "pages/sxInvestReviewGrid.h"
#include "pages/sxReviewBoards.h"

#include <QPointer>

class QAction;

class TsxAccountListTab : public TsxCustomPortfolioCategoryListTab, public IsxPeriodical
{
public:
  // The name of the review's view.
  static inline const QByteArray PortfolioView = QByteArrayLiteral("PORTFOLIO");

  TsxAccountListTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TsxMoneyCategoryRow* ACategory);
  ~TsxAccountListTab() override;
  const char* className() const override { return "TsxAccountListTab"; }

  TsxInvestReviewBoard* ReviewBoard() const { return FReviewBoard; }
  TsxInvestReviewGrid* AccGrid() const { return FAccGrid; }
  bool SetupMode() const { return FSetupMode; }
  void SetSetupMode(bool AValue);
  // The review's grouping; by owner while there is no review grid.
  TsxPortfolioCategoriesGroupBy GroupBy() const;
  void SetGroupBy(TsxPortfolioCategoriesGroupBy AValue);
  QAction* SwitchSetupModeItem() const { return pmiSwitchSetupMode; }

  // --- the list tab's own virtual operations ---
  // Adds the holding to the review; the new row's index (-1 without a grid or a row). A
  // holding that joins the tab's row while the tab is open comes through here.
  virtual int AddHoldingRow(TsxMoneyCategoryRow* AHolding);
  // Takes the holding's row out of the review, when it has one.
  virtual void RemoveHoldingRow(TsxMoneyCategoryRow* AHolding);
  // The set-up mode reaches the menu's tick and the review's group rows.
  virtual void ApplySetupMode();
  virtual void RebuildReview();
  // The board's and the grid's set-up.
  virtual void SetupReview();

  // --- overrides ---
  void CreateControls() override;
  void BuildControls() override;
  void AfterSetup() override;
  void BindToMasterOps(TsxMoneyOperations* AMasterOps) override;
  void ArrangeControls() override;
  void DoBeginUpdate() override;
  void DoEndUpdate() override;
  void DoAfterEndUpdate() override;
  void DisplaySettingsChanged() override;
  void AccountingCurrencyChanged() override;
  void CreateBalanceMenu() override;
  void AddToggles() override;
  void SetupDiagram() override {}
  void FillDiagram() override;
  TsxScrollControllerClass GetScrollControllerClass() const override;

  // --- IsxPeriodical: the tab hears "PeriodWidthChanged" of the review's period controller ---
  void PeriodChanged(QObject* /*Sender*/) override {}
  // The review lays its columns out afresh (it hears the change after the tab): its rows come
  // again once the change is over.
  void PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta) override;
  // The tab follows the review's controller; it is handed none of its own.
  void SetPeriodController(TsxPeriodController* /*AValue*/) override {}
  TsxPeriodController* PeriodController() const override;

protected:
  // Made by descendants (the deposit-list tab); owned by the tab.
  void SetReviewBoard(TsxInvestReviewBoard* AValue) { FReviewBoard = AValue; }
  void SetAccGrid(TsxInvestReviewGrid* AValue);
  // The holdings below the tab's row, each under its group row.
  void LoadReviewRows();

private:
  // The review's columns were laid out again (the periods changed): its rows come again.
  void ReloadReviewRows();
  // The controller the tab hears "PeriodWidthChanged" of; null when none.
  void ListenToPeriodWidth(TsxPeriodController* AController);
  // A row was inserted under the tab's row: the holdings the review lacks join it once the
  // insertion is over.
  void HoldingInserted();
  void JoinNewHoldings();

  QPointer<TsxInvestReviewBoard> FReviewBoard;
  QPointer<TsxInvestReviewGrid> FAccGrid;
  bool FSetupMode = true;
  QPointer<QAction> pmiSwitchSetupMode;
  bool FGoing = false;
  bool FJoinPending = false;
  bool FReloadPending = false;
  QPointer<TsxPeriodController> FPeriodWidthPublisher;
};
