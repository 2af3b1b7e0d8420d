#include "charts/sxChartValues.h"

#include "core/sxFloatRoutines.h"

#include <QObject>

#include <algorithm>

namespace {

std::unique_ptr<TsxRealValue> MakeRealValue(TsxRealValuesCollection* ACollection, double AValue)
{
  return std::make_unique<TsxRealValue>(ACollection, AValue);
}

std::unique_ptr<TsxRealValue> MakeFormulaValue(TsxRealValuesCollection* ACollection, double AValue)
{
  return std::make_unique<TsxFormulaValue>(ACollection, AValue);
}

// Sets a flag for a scope, however it is left.
struct TsxFlagGuard
{
  explicit TsxFlagGuard(bool& AFlag) : Flag(AFlag) { Flag = true; }
  ~TsxFlagGuard() { Flag = false; }
  TsxFlagGuard(const TsxFlagGuard&) = delete;
  TsxFlagGuard& operator=(const TsxFlagGuard&) = delete;
  bool& Flag;
};

} // namespace

TsxRealValue::TsxRealValue(TsxRealValuesCollection* ACollection, double AValue)
  : FValue(AValue),
    FCollection(ACollection),
    FOldValue(AValue)
{}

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
    // Built aside: reading a formula value may bring its news (and clear the cache) first.
    std::vector<double> sums(static_cast<size_t>(Count()));
    double running = 0;
    for (int i = 0; i < Count(); ++i) {
      running += GetValues(i)->Value();
      sums[static_cast<size_t>(i)] = running;
    }
    FRollupValues = std::move(sums);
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

// --- TsxFormulaValue -----------------------------------------------------------------------

TsxFormulaValue::TsxFormulaValue(TsxRealValuesCollection* ACollection, double AValue)
  : TsxRealValue(ACollection, AValue)
{}

TsxFormulaValue::~TsxFormulaValue()
{
  // The list that owns the value is going or dropping it: nothing may reach it any more.
  FDestroying = true;
  if (!FFormula)
    return;
  UnlinkFromNeighbours();
  // The formula unlinks itself from the rest and tells its summaries.
  FFormula.reset();
}

void TsxFormulaValue::UnlinkFromNeighbours()
{
  // A neighbour handed the value itself keeps the value in its list while the value's
  // formula keeps the neighbour: the formula alone would not find itself there.
  std::vector<IsxFormula*> parents;
  for (int i = 0; i < FFormula->ParentCount(); ++i)
    parents.push_back(FFormula->GetParent(i));
  for (IsxFormula* parent : parents)
    parent->UnRegisterChildFormula(this);
  std::vector<IsxFormula*> children;
  for (int i = 0; i < FFormula->ChildCount(); ++i)
    children.push_back(FFormula->GetChild(i));
  for (IsxFormula* child : children)
    child->UnRegisterFromFormula(this);
}

TsxFormula* TsxFormulaValue::Formula() const
{
  if (!FFormula) {
    auto formula = std::make_unique<TsxFormula>(const_cast<TsxFormulaValue*>(this));
    auto* self = const_cast<TsxFormulaValue*>(this);
    formula->SetStoredValue(OwnValue());
    // Fresh from the start, so that the first summand linked from either side marks it
    // stale and is heard.
    formula->Recalc();
    formula->SetOnFormulaResultChanged([self](IsxFormulaOwner*) { self->FormulaChanged(); });
    formula->SetOnStoredValueChanged([self](TsxFormula*) { self->FormulaChanged(); });
    formula->SetOnRequestRecalc([self](TsxFormula*) { self->FormulaChanged(); });
    FFormula = std::move(formula);
  }
  return FFormula.get();
}

double TsxFormulaValue::GetValue() const
{
  return FFormula ? FFormula->GetCalcFormulaResult() : OwnValue();
}

void TsxFormulaValue::Changed()
{
  {
    TsxFlagGuard writing(FWriting);
    if (FFormula)
      FFormula->SetStoredValue(OwnValue());
    TsxRealValue::Changed();
    if (FFormula)
      FFormula->RequestRecalc();
  }
  // The formula is stale now, whoever wrote (a refresh among them), and a formula with
  // summands answers their total rather than the number written: it is read again later
  // and the value goes back to the total.
  if (FFormula && FFormula->NeedRecalc() && !FDestroying)
    PostRefresh();
}

void TsxFormulaValue::FormulaChanged()
{
  if (FWriting || FRefreshing || FDestroying || !FFormula)
    return;
  // A stale formula is read later: it went stale in the middle of a change of the grid
  // (a row on its way to another parent, a node being cleared), and a total read now would
  // be taken, and kept, before the change is done.
  if (FFormula->NeedRecalc()) {
    PostRefresh();
    return;
  }
  TakeResult(FFormula->FormulaResultValue());
}

void TsxFormulaValue::Refresh()
{
  if (FWriting || FRefreshing || FDestroying || !FFormula)
    return;
  TakeResult(FFormula->GetCalcFormulaResult());
}

void TsxFormulaValue::TakeResult(double AResult)
{
  TsxFlagGuard refreshing(FRefreshing);
  // Compared with the number the list was last told of: the value reads the result itself,
  // so comparing with it would never see a change.
  if (!sxFloatRoutines::SameFloat(AResult, OwnValue()))
    SetValue(AResult);
}

void TsxFormulaValue::PostRefresh()
{
  if (FRefreshPosted)
    return;
  // A call posted to a receiver of the value's own goes with the value.
  if (!FRefresher)
    FRefresher = std::make_unique<QObject>();
  FRefreshPosted = true;
  QMetaObject::invokeMethod(
    FRefresher.get(),
    [this] {
      FRefreshPosted = false;
      Refresh();
    },
    Qt::QueuedConnection);
}

// Links and clears may change the result without telling anyone (a cleared formula answers
// 0 from then on): the value looks at the formula after each of them.

void TsxFormulaValue::RegisterAtFormula(IsxFormula* ASummaryFormula, TsxValueAggregation ACalcType)
{
  Formula()->RegisterAtFormula(ASummaryFormula, ACalcType);
  FormulaChanged();
}

void TsxFormulaValue::UnRegisterFromFormula(IsxFormula* ASummaryFormula)
{
  Formula()->UnRegisterFromFormula(ASummaryFormula);
  FormulaChanged();
}

void TsxFormulaValue::RegisterChildFormula(IsxFormula* AChildFormula, TsxValueAggregation ACalcType)
{
  Formula()->RegisterChildFormula(AChildFormula, ACalcType);
  FormulaChanged();
}

void TsxFormulaValue::UnRegisterChildFormula(IsxFormula* AChildFormula)
{
  Formula()->UnRegisterChildFormula(AChildFormula);
  FormulaChanged();
}

double TsxFormulaValue::Recalc()
{
  return Formula()->Recalc();
}

double TsxFormulaValue::Recalc(IsxFormulaOwner* ASender)
{
  return Formula()->Recalc(ASender);
}

void TsxFormulaValue::RequestRecalc()
{
  Formula()->RequestRecalc();
}

void TsxFormulaValue::RequestRecalcFormulas()
{
  Formula()->RequestRecalcFormulas();
}

double TsxFormulaValue::FormulaResult()
{
  return Formula()->FormulaResult();
}

bool TsxFormulaValue::NeedRecalc() const
{
  return Formula()->NeedRecalc();
}

double TsxFormulaValue::StoredValue() const
{
  return Formula()->StoredValue();
}

void TsxFormulaValue::SetStoredValue(double AValue)
{
  Formula()->SetStoredValue(AValue);
  FormulaChanged();
}

void TsxFormulaValue::ClearChildLinks()
{
  Formula()->ClearChildLinks();
  FormulaChanged();
}

void TsxFormulaValue::ClearParentLinks()
{
  Formula()->ClearParentLinks();
  FormulaChanged();
}

// --- TsxFormulaValuesCollection ------------------------------------------------------------

TsxFormulaValuesCollection::TsxFormulaValuesCollection()
{
  SetItemsClass(&MakeFormulaValue);
}

TsxFormulaValue* TsxFormulaValuesCollection::GetFormulas(int AIndex) const
{
  if (AIndex < 0 || AIndex >= Count())
    return nullptr;
  return dynamic_cast<TsxFormulaValue*>(GetValues(AIndex));
}
