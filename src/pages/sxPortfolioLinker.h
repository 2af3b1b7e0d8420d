#pragma once
// The portfolio linker answers, for the views that draw operations over time, three
// questions against the portfolio's groups: is an operation a credit (loan) operation, is it
// a transfer between current accounts, and to which group does a row belong. It keeps only a
// reference to the portfolio, which the binder gives it when the first portfolio joins; the
// reference clears itself when that grid goes. Before a portfolio is given (or after it is
// gone) every answer is no and prkUnknown.

#include "core/sxCommonTypes.h"
#include "core/sxSingleton.h"

#include <QPointer>
#include <QUuid>
#include <cstdint>

class TsxPortfolioControl;
class TsxCustomRow;

enum class TsxPortfolioRowKind : std::uint8_t
{
  prkUnknown,
  prkInvestments,
  prkAssets,
  prkAccCurrents,
  prkLoans
};

class TsxPortfolioLinker : public TsxSingleton<TsxPortfolioLinker>
{
public:
  // The binder gives the first portfolio that joins it.
  static void SetPortfolio(TsxPortfolioControl* AValue);
  static TsxPortfolioControl* Portfolio();

  // The row of the operation's portfolio category, else that of its account, lies under the
  // loans; the operation type plays no part.
  static bool IsCreditOperation(const TsxMoneyOperationInfo& AOpInfo);
  // A portfolio inflow or outflow whose portfolio category lies under the current accounts;
  // the account plays no part.
  static bool IsTransferOperation(const TsxMoneyOperationInfo& AOpInfo);
  // The first of investments, assets, current accounts, loans that holds the row.
  static TsxPortfolioRowKind RowKind(const QUuid& ARowID);

  // Frees the instance (module end, test fixtures).
  static void Reset() { Dispose(); }

private:
  friend class TsxSingleton<TsxPortfolioLinker>;
  TsxPortfolioLinker() = default;

  // The portfolio's row with the ID lies under AGroup (or is it); an empty ID names no row.
  static bool LiesUnder(const QUuid& ARowID, TsxCustomRow* AGroup);

  QPointer<TsxPortfolioControl> FPortfolio;
};
