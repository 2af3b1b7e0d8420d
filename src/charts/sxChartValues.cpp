#include "charts/sxChartValues.h"

#include <algorithm>

namespace {

std::unique_ptr<TsxRealValue> MakeRealValue(TsxRealValuesCollection* ACollection, double AValue)
{
  return std::make_unique<TsxRealValue>(ACollection, AValue);
}

} // namespace

TsxRealValue::TsxRealValue(TsxRealValuesCollection* ACollection, double AValue)
  : FValue(AValue), FCollection(ACollection), FOldValue(AValue)
{
}

void TsxRealValue::SetValue(double AValue)
{
  if (AValue == FValue)
    return;
  FOldValue = FValue;
  SetStoredValue(AValue);
  Changed();
}

void TsxRealValue::Changed()
{
  if (FCollection)
    FCollection->ValueChanged(FIndex, FOldValue);
}

TsxRealValuesCollection::TsxRealValuesCollection() : FItemsClass(&MakeRealValue)
{
  SetOwnsObjects(true);
}

int TsxRealValuesCollection::AddNew(double AValue)
{
  std::unique_ptr<TsxRealValue> item = FItemsClass(this, AValue);
  TsxItemsLockGuard guard(*this);
  return Add(item.release());
}

void TsxRealValuesCollection::DoAfterAddItem(int AIndex)
{
  TsxTreadSafeUpdItemsContainer::DoAfterAddItem(AIndex);
  GetValues(AIndex)->SetIndex(AIndex);
  ClearRollUpCache();
}

void TsxRealValuesCollection::DoBeforeDeleteItem(int AIndex)
{
  TsxTreadSafeUpdItemsContainer::DoBeforeDeleteItem(AIndex);
  ClearRollUpCache();
}

void TsxRealValuesCollection::SetValuesCount(int ACount)
{
  while (Count() < ACount)
    AddNew(0);
  while (ACount >= 0 && ACount < Count())
    Delete(Count() - 1);
}

int TsxRealValuesCollection::IndexOfValue(double AValue) const
{
  for (int i = Count() - 1; i >= 0; --i)
    if (GetValues(i)->Value() == AValue)
      return i;
  return -1;
}

double TsxRealValuesCollection::MaxValue(bool AWithRollUp)
{
  if (Count() == 0)
    return 0;
  double result = GetValues(0)->Value();
  for (int i = 1; i < Count(); ++i)
    result = std::max(result, AWithRollUp ? GetRollUpValues(i) : GetValues(i)->Value());
  return result;
}

double TsxRealValuesCollection::MinValue(bool) const
{
  if (Count() == 0)
    return 0;
  double result = GetValues(0)->Value();
  for (int i = 1; i < Count(); ++i)
    result = std::min(result, GetValues(i)->Value());
  return result;
}

double TsxRealValuesCollection::Sum()
{
  TsxItemsLockGuard guard(*this);
  double result = 0;
  for (int i = Count() - 1; i >= 0; --i)
    result += GetValues(i)->Value();
  return result;
}

double TsxRealValuesCollection::GetRollUpValues(int AIndex)
{
  TsxItemsLockGuard guard(*this);
  if (AIndex < 0 || AIndex >= Count())
    return 0;
  if (static_cast<int>(FRollupValues.size()) != Count()) {
    FRollupValues.resize(static_cast<size_t>(Count()));
    double running = 0;
    for (int i = 0; i < Count(); ++i) {
      running += GetValues(i)->Value();
      FRollupValues[static_cast<size_t>(i)] = running;
    }
  }
  return FRollupValues[static_cast<size_t>(AIndex)];
}

void TsxRealValuesCollection::AssignTo(TsxRealValuesCollection& ADest) const
{
  if (&ADest == this)
    return;
  TsxUpdateGuard update(ADest);
  TsxItemsLockGuard guard(ADest);
  ADest.Clear();
  ADest.ClearRollUpCache();
  ADest.FItemsClass = FItemsClass;
  for (int i = 0; i < Count(); ++i)
    ADest.AddNew(GetValues(i)->Value());
}

void TsxRealValuesCollection::ValueChanged(int AItemIndex, double AOldValue)
{
  ClearRollUpCache();
  if (OnValueChanged)
    OnValueChanged(this, AItemIndex, AOldValue);
  DoChanged();
}

void TsxRealValuesCollection::ClearRollUpCache()
{
  TsxItemsLockGuard guard(*this);
  FRollupValues.clear();
}
