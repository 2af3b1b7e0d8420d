/*
 * Keeps a tag's plan and fact value lists in step: they are created, resized and copied together,
 * and can be flattened into one list where plan and fact values alternate.
 */
#include "charts/sxTagDetailValues.h"

#include "core/sxNotificatorClass.h"

TsxTagDetailValues::TsxTagDetailValues()
  : FFactValues(std::make_unique<TsxRealValuesCollection>()),
    FPlanValues(std::make_unique<TsxRealValuesCollection>())
{}

TsxTagDetailValues::~TsxTagDetailValues() = default;

void TsxTagDetailValues::SetValuesCount(int ACount)
{
  FFactValues->SetValuesCount(ACount);
  FPlanValues->SetValuesCount(ACount);
}

void TsxTagDetailValues::AssignTo(TsxTagDetailValues& ADest) const
{
  if (&ADest == this)
    return;
  FFactValues->AssignTo(*ADest.FFactValues);
  FPlanValues->AssignTo(*ADest.FPlanValues);
}

void TsxTagDetailValues::AssignTo(TsxRealValuesCollection& ADest) const
{
  // A count mismatch is reported through the notificator; the copy then uses the plan list's
  // count.
  if (FPlanValues->Count() != FFactValues->Count())
    sxNotificator::Error(QStringLiteral("Illegal plan-fac values count mismatch."));
  TsxItemsLockGuard planGuard(*FPlanValues);
  TsxItemsLockGuard factGuard(*FFactValues);
  const int count = FPlanValues->Count();
  // The destination gets twice the count: with 3 periods, plan values land at 0, 2, 4 and fact
  // values at 1, 3, 5.
  ADest.SetValuesCount(2 * count);
  for (int i = 0; i < count; ++i) {
    ADest.GetValues(2 * i)->SetValue(FPlanValues->GetValues(i)->Value());
    ADest.GetValues(2 * i + 1)->SetValue(FFactValues->GetValues(i)->Value());
  }
}
