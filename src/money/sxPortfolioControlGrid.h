#pragma once
// The grid layer of the portfolio: a category-edit grid owning money data whose rows are the
// four groups of holdings (investments, other assets, current accounts, loans), their kinds
// and the user's holdings, whose columns are the portfolio column set (76 fixed columns and a
// plan and a fact column per period), and which follows a period controller.
//
// It builds the default structure, keeps its own currency list in step with the global one,
// gives every holding its initial rate and orders rows with the portfolio category sorter.
// The formulas of the holdings, the instrument rates and the entities belong to the control
// built on it (TsxPortfolioControl).

#include "core/sxCustomSorter.h"
#include "grid/sxIPeriodical.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxOwnedMoneyDataEditGrid.h"
#include "money/sxPortfolioControlGridColumns.h"

#include <QPointer>
#include <functional>
#include <memory>

class TsxCurrencyList;
class TsxCustomMoneyInstrumentList;
class TsxPeriodController;
class TsxPortfolioGroupAccounts;
class TsxPortfolioGroupAssets;
class TsxPortfolioGroupInvestments;
class TsxPortfolioGroupLoans;

using TsxOnLinkPeriodRestCalcSumsEvent = std::function<void(QObject* Sender, int ARowIndex)>;

class TsxPortfolioControlGrid : public TsxOwnedMoneyDataEditGrid, public IsxPeriodical, public IsxGridCurrencyList
{
public:
  explicit TsxPortfolioControlGrid(QWidget* AParent = nullptr);
  ~TsxPortfolioControlGrid() override;
  // Makes the column set (before any structure is built).
  void init() override;
  // Leaves the period controller before the rows go.
  void teardown() override;
  const char* className() const override { return "TsxPortfolioControlGrid"; }

  // --- columns ---
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }
  TsxPortfolioControlGridColumns* PortfolioColumns() const { return FColumns.get(); }

  // --- the four groups (null before the default structure is built) ---
  TsxPortfolioGroupInvestments* Investments() const { return FInvestments; }
  TsxPortfolioGroupLoans* Credits() const { return FCredits; }
  TsxPortfolioGroupAccounts* AccountCurrents() const { return FAccountCurrents; }
  TsxPortfolioGroupAssets* Actives() const { return FActives; }

  // --- period controller, year, currencies ---
  // Subscribes to the new controller's "PeriodChanged" and "PeriodWidthChanged" after leaving
  // the old one; the columns are not rebuilt here.
  void SetPeriodController(TsxPeriodController* AValue) override;
  TsxPeriodController* PeriodController() const override { return FPeriodController.data(); }
  int Year() const { return FYear; }
  void SetYear(int AValue);
  // Not owned. A new list takes a copy of every global currency it lacks; the currencies it
  // has take the global ID and the rate quoted by "RUS". Then its rates go into the rows.
  void SetCurrencies(TsxCurrencyList* AValue);
  TsxCurrencyList* Currencies() const { return FCurrencies; }
  // The rows read their currencies from the grid's list, from the global one until the grid
  // has its own.
  const TsxCurrencyList* GridCurrencyList() const override;

  void SetOnLinkPeriodRestCalcSums(const TsxOnLinkPeriodRestCalcSumsEvent& AValue)
  {
    FOnLinkPeriodRestCalcSums = AValue;
  }

  // --- IsxPeriodical ---
  // Empty here.
  void PeriodChanged(QObject* Sender) override;
  // The period columns follow the number of periods; group rows get the period-rest handler
  // and every other row its period rests linked again.
  void PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta) override;

  // --- structure ---
  void SetDefaultStruct() override;
  void SetDefaultConfig() override;
  void DoConfigLoaded(QObject* ASender, const QString& AFileName) override;

  // Links the period nodes of the row into a chain of rests.
  virtual void LinkPeriodRests(int ARowIndex) = 0;
  // Writes the list's rates into the rows that hold its instruments.
  virtual void SetCurrentInstrumentRateInRows(TsxCustomMoneyInstrumentList* AList) = 0;

  // Whether ARow is AAncestor or lies under it.
  static bool IsRowUnder(const TsxCustomRow* ARow, const TsxCustomRow* AAncestor);

protected:
  // Fires OnLinkPeriodRestCalcSums for the row when assigned.
  void DoLinkPeriodRestCalcSums(int ARowIndex);
  // Gives every holding without a price its initial rate, then lets every row finish loading.
  void InitRates();
  // A holding whose price the user enters (realty, vehicles, equipment).
  bool IsPricedByUser(const TsxCustomRow* ARow) const;
  // Group rows (level 1) and kinds (level 2) of the portfolio.
  static bool IsGroupOrKind(const TsxCustomRow* ARow);
  // The node of the row in the fixed column; null when either is missing.
  TsxCustomNode* NodeOf(const TsxCustomRow* ARow, TsxVisualCol* ACol) const;
  // Sets the column count to the fixed columns and two per period.
  void SetPeriodColCount();

private:
  void BuildGroups();
  void SetGroupsLevelsCalcTypes();
  void SetReadOnlyCells();
  void ShowTextInParentRows();
  void SetRateValueTypes();

  // The controller's year
  int FYear = 0;
  QPointer<TsxPeriodController> FPeriodController; // not owned
  // The four group rows (owned by the row list)
  TsxPortfolioGroupInvestments* FInvestments = nullptr;
  TsxPortfolioGroupLoans* FCredits = nullptr;
  TsxPortfolioGroupAccounts* FAccountCurrents = nullptr;
  TsxPortfolioGroupAssets* FActives = nullptr;
  // Not owned: given by the quote updater
  TsxCurrencyList* FCurrencies = nullptr;
  // Owned column set
  std::unique_ptr<TsxPortfolioControlGridColumns> FColumns;
  TsxOnLinkPeriodRestCalcSumsEvent FOnLinkPeriodRestCalcSums;
};

// Orders the portfolio's rows: by internal index; then holdings titled "<bank> - <rest>"
// after those without " - " and grouped by the bank; then the main currency first; then by
// title and ID.
class TsxPortfolioControlCategorySorter : public TsxCustomSorter
{
public:
  int Compare(const TsxObject* AObj1, const TsxObject* AObj2) const override;
};
