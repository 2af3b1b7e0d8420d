#include "ui/sxPatchCleanupPortfolio.h"

#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxPortfolioControl.h"

namespace sxPatchCleanupPortfolio {

namespace {

TsxConfigurableMoneyCategoryRow* FundsGroup(TsxPortfolioControl& APortfolio)
{
  return APortfolio.Investments() ? APortfolio.Investments()->MutualFunds() : nullptr;
}

bool HiddenByConfig(TsxConfigurableMoneyCategoryRow* ARow)
{
  return ARow->HasUserConfig() && ARow->UserConfig()->Hidden();
}

} // namespace

bool IsUnusedFund(TsxPortfolioControl& APortfolio, int ARowIndex)
{
  TsxConfigurableMoneyCategoryRow* group = FundsGroup(APortfolio);
  if (!group || ARowIndex < 0 || ARowIndex >= group->ChildRowsCount())
    return false;
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(group->ChildRow(ARowIndex));
  if (!row)
    return false;
  const QByteArray appointment = row->Appointment();
  const qsizetype colon = appointment.lastIndexOf(':');
  const QByteArray owner = colon < 0 ? appointment : appointment.left(colon);
  if (APortfolio.IsAppointmentInUse(group, owner) || !row->IsRemovable())
    return false;
  return !row->UserbyAdded() || (row->OfficiallyAdded() && HiddenByConfig(row));
}

void CleanupPortfolio(TsxPortfolioControl& APortfolio)
{
  TsxConfigurableMoneyCategoryRow* group = FundsGroup(APortfolio);
  if (!group)
    return;
  APortfolio.BeginUpdate();
  try {
    APortfolio.LockItems();
    try {
      for (int i = group->ChildRowsCount() - 1; i >= 0; --i)
        if (auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(group->ChildRow(i)))
          row->SetUserbyRemoved(IsUnusedFund(APortfolio, i));
      if (!group->HasAvailableChildren())
        group->UserConfig()->SetHidden(true);
    } catch (...) {
      APortfolio.UnLockItems();
      throw;
    }
    APortfolio.UnLockItems();
  } catch (...) {
    APortfolio.EndUpdate();
    throw;
  }
  APortfolio.EndUpdate();
}

} // namespace sxPatchCleanupPortfolio
