/*
 * Answers group-membership questions by looking rows up in the portfolio the singleton points to.
 * Each query first fetches that portfolio through Portfolio() and answers no or prkUnknown when it
 * is null. Each lookup goes through LiesUnder, which finds the ID's tree row and asks it whether
 * it belongs to the group row.
 */
#include "pages/sxPortfolioLinker.h"

#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxPortfolioControl.h"

void TsxPortfolioLinker::SetPortfolio(TsxPortfolioControl* AValue)
{
  Instance().FPortfolio = AValue;
}

TsxPortfolioControl* TsxPortfolioLinker::Portfolio()
{
  // With no instance (none made yet, or Reset freed it) the answer is null and Instance() is not
  // called.
  return Exists() ? Instance().FPortfolio.data() : nullptr;
}

bool TsxPortfolioLinker::LiesUnder(const QUuid& ARowID, TsxCustomRow* AGroup)
{
  // Header rows and the placeholders under every kind carry the empty ID: an operation
  // without an account or holding must not count as one of theirs.
  TsxPortfolioControl* portfolio = Portfolio();
  if (!portfolio || !AGroup || ARowID.isNull())
    return false;
  // The row and the group must both be tree rows; an ID the portfolio does not know gives false.
  auto* row = dynamic_cast<TsxTreeRow*>(portfolio->RowByID(ARowID));
  auto* group = dynamic_cast<TsxTreeRow*>(AGroup);
  return row && group && row->BelongsToRow(group);
}

bool TsxPortfolioLinker::IsCreditOperation(const TsxMoneyOperationInfo& AOpInfo)
{
  TsxPortfolioControl* portfolio = Portfolio();
  if (!portfolio)
    return false;
  return LiesUnder(AOpInfo.PortfolioCategoryID, portfolio->Credits()) ||
         LiesUnder(AOpInfo.AccountID, portfolio->Credits());
}

bool TsxPortfolioLinker::IsTransferOperation(const TsxMoneyOperationInfo& AOpInfo)
{
  TsxPortfolioControl* portfolio = Portfolio();
  if (!portfolio)
    return false;
  return (AOpInfo.OperationType == TsxMoneyOperationType::mtpPortfolioIncPos ||
          AOpInfo.OperationType == TsxMoneyOperationType::mtpPortfolioDecPos) &&
         LiesUnder(AOpInfo.PortfolioCategoryID, portfolio->AccountCurrents());
}

TsxPortfolioRowKind TsxPortfolioLinker::RowKind(const QUuid& ARowID)
{
  TsxPortfolioControl* portfolio = Portfolio();
  if (!portfolio)
    return TsxPortfolioRowKind::prkUnknown;
  // The order decides for a row under more than one group: investments come before assets, assets
  // before current accounts, current accounts before loans.
  if (LiesUnder(ARowID, portfolio->Investments()))
    return TsxPortfolioRowKind::prkInvestments;
  if (LiesUnder(ARowID, portfolio->Actives()))
    return TsxPortfolioRowKind::prkAssets;
  if (LiesUnder(ARowID, portfolio->AccountCurrents()))
    return TsxPortfolioRowKind::prkAccCurrents;
  if (LiesUnder(ARowID, portfolio->Credits()))
    return TsxPortfolioRowKind::prkLoans;
  return TsxPortfolioRowKind::prkUnknown;
}
