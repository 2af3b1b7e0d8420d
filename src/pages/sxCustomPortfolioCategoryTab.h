#pragma once
// The base of every tab opened on a row of the portfolio (an account, a holding, a deposit,
// a loan, a group of them): a smart tab that shows money either in the row's own currency
// or converted into the main currency. The choice is offered in the popup menu of the
// balance link, beside an item that shows the row on the portfolio page; it reaches the
// link, the operation columns and the chart.

#include "pages/sxSmartTabs.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <cstdint>

class QAction;
class QMenu;
class TsxMoneyPages;
class TsxPortfolioControlGrid;
class TsxPortfolioControlGridColumns;

// The currency in which a portfolio tab shows money.
enum class TsxAccountingCurrency : std::uint8_t
{
  acrAccountCurrency,
  acrMainCurrency
};

class TsxCustomPortfolioCategoryTab : public TsxScrollableSmartTab
{
public:
  TsxCustomPortfolioCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TsxMoneyCategoryRow* ACategory);
  TsxCustomPortfolioCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                const TsxCategoryTabIdentity& AIdentity);
  ~TsxCustomPortfolioCategoryTab() override;
  const char* className() const override { return "TsxCustomPortfolioCategoryTab"; }

  // What the pages get to open a portfolio tab: the filter by holding and its conditions, the
  // row's ID and the IDs of every row below it.
  static TsxCustomFilterClass FilterClass();
  static QString FilterConditions(TsxMoneyCategoryRow* ACategory);

  // --- the accounting currency ---
  TsxAccountingCurrency AccCurrency() const { return FAccCurrency; }
  // A different value is stored and applied (AccountingCurrencyChanged); the same does nothing.
  void SetAccCurrency(TsxAccountingCurrency AValue);

  // --- the balance link's menu ---
  QMenu* BalancePopupMenu() const { return pmBalancePopupMenu; }
  QAction* ShowAtPortfolioItem() const { return pmiShowAtPortfolio; }
  QAction* SwitchToAccountCurrencyItem() const { return pmiSwitchToAccountCurrency; }
  QAction* SwitchToMainCurrencyItem() const { return pmiSwitchToMainCurrency; }

  // --- the row's currency ---
  // The row's currency; the null GUID when it names none.
  QUuid RowCurrencyID() const;
  // The main currency of the row's portfolio (else of the global list); null without one.
  QUuid MainCurrencyID() const;
  // The row names a currency other than the main one.
  bool RowInForeignCurrency() const;
  // A value in the row's currency as the tab shows it: converted by the row's rate in the
  // main currency (unless the row is in the main currency or its rate is 0), else unchanged.
  double ShownValue(double AValue) const;
  // The row's node in a column of the portfolio; null when the row is no portfolio row.
  TsxCustomNode* PortfolioNode(TsxVisualCol* (TsxPortfolioControlGridColumns::*AColumn)() const) const;

  // --- the portfolio tab's own virtual operations, after those of the smart tab ---
  // Applies the accounting currency to the link, the columns and the chart.
  virtual void AccountingCurrencyChanged();
  // The balance the header shows of the row's value: ShownValue here.
  virtual double ShownBalance(double AValue) const { return ShownValue(AValue); }
  // Fills the balance link's menu.
  virtual void CreateBalanceMenu();

  // --- overrides ---
  void CreateControls() override;
  void BuildControls() override;
  void AfterSetup() override;
  void DoAfterEndUpdate() override;
  void OperationsLoaded(QObject* ASender) override;
  // The amounts of the tab's list in the accounting currency (see the unit's comment).
  void SetupOperationColumns() override;
  // The balance link's caption.
  QString GetBalanceText() const override;

protected:
  // Opens the tab of ATabClass on the row through the pages (or finds it open); -1 without either.
  static int OpenTabAs(TsxCustomCategoryTabClass ATabClass, TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory);
  // The ticks of the menu, the link's currency and value, then the operation columns.
  void RefreshBalanceMenu();
  // The tab shows its row's money converted into the main currency (ShownValue changes values).
  bool ShowsConverted() const;
  // The figures of the tab's data grid show in the header's currency: converted, each cell
  // shows ShownValue of its value (the cells keep the row's currency: the formulas and the
  // chart count in it); else each shows its own value again. Cells made since (new columns,
  // new rows) show their own until this is called again: the rebuild of the diagram calls it.
  void ShowGridInShownCurrency(TsxVisualGrid* AGrid);

private:
  TsxAccountingCurrency FAccCurrency = TsxAccountingCurrency::acrMainCurrency;
  // Whether the row was in a currency other than the main one when the tab chose FAccCurrency
  bool FRowWasForeign = false;
  // The balance link's popup menu (owned by the tab) and its items
  QPointer<QMenu> pmBalancePopupMenu;
  QPointer<QAction> pmiShowAtPortfolio;
  QPointer<QAction> pmiSwitchToAccountCurrency;
  QPointer<QAction> pmiSwitchToMainCurrency;
  // The header texts of the amount columns before the tab added a currency, by column code
  QHash<QByteArray, QString> FColumnTitles;
};
