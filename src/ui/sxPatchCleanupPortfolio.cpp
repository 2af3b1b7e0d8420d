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

// A fund row that is left for the user: shown, neither hidden nor removed. Judged by the row
// alone: the simple accounting hides the whole group, and a fund under a group hidden that way
// is still the user's (were it judged with the group, a new file, which starts in the simple
// accounting, would hide its funds' group for good, also in the advanced accounting).
bool FundLeft(TsxTreeRow* ARow)
{
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow);
  if (!row)
    return ARow && ARow->Available();
  return row->Visible() && !HiddenByConfig(row) && !row->UserbyRemoved() && !row->OfficiallyRemoved() &&
         row->Appointment() != "Dummy" && !row->Appointment().endsWith(":Dummy");
}

bool AnyFundLeft(TsxConfigurableMoneyCategoryRow* AGroup)
{
  for (int i = AGroup->ChildRowsCount() - 1; i >= 0; --i)
    if (FundLeft(AGroup->ChildRow(i)))
      return true;
  return false;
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
      if (!AnyFundLeft(group))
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
