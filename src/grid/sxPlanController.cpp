/*
 * Keeps one flag and fires OnShowPlanChanged only when a set changes it.
 */
#include "grid/sxPlanController.h"

void TsxPlanController::SetShowPlan(bool AValue)
{
  if (AValue == FShowPlan)
    return;
  FShowPlan = AValue;
  ShowPlanChanged();
}

void TsxPlanController::ShowPlanChanged()
{
  if (FOnShowPlanChanged)
    FOnShowPlanChanged(this);
}
