/*
 * Implements the column sets declared in sxVisualGridColumns.h. Named properties live in a hash
 * from appointment code to the member that holds the column; every bind and unbind goes through
 * SetProperty, so a property's OnBound hook runs on each change. The grid drives the set through
 * ColAppointmentChanged, ColRemoving and Reset. The temporal set maps between column indexes and
 * periods through the owner grid's period controller. The money set adds the two total columns,
 * and TsxMoneyCategoryValues reads one row's nodes in them.
 */
#include "grid/sxVisualGridColumns.h"

#include "core/sxAppointments.h"
#include "core/sxConstAppointments.h"
#include "core/sxStringRoutines.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxPeriodController.h"

// --- TsxVisualGridColumns ------------------------------------------------------------------

TsxVisualGridColumns::TsxVisualGridColumns(TsxCustomGrid* AOwnerGrid) : FOwnerGrid(AOwnerGrid) {}

TsxVisualGridColumns::~TsxVisualGridColumns() = default;

// QHash::insert replaces an earlier registration under the same name, so only the last field bound
// to a code follows it.
void TsxVisualGridColumns::BindColumnProperty(const QByteArray& AName, TsxVisualCol** AField,
                                              std::function<void(TsxVisualCol*)> AOnBound)
{
  if (AName.isEmpty() || !AField)
    return;
  FProperties.insert(AName, TsxColumnProperty{AField, std::move(AOnBound)});
}

// The field is written before OnBound runs, so the hook already sees the new value.
void TsxVisualGridColumns::SetProperty(const TsxColumnProperty& AProperty, TsxVisualCol* AValue)
{
  *AProperty.Field = AValue;
  if (AProperty.OnBound)
    AProperty.OnBound(AValue);
}

void TsxVisualGridColumns::ColAppointmentChanged(TsxCustomCol* ACol, const QByteArray& AOldAppointment,
                                                 const QByteArray& ANewAppointment)
{
  // A column that is not a TsxVisualCol gives null here, so a property named like its new code is
  // cleared rather than bound.
  auto* col = dynamic_cast<TsxVisualCol*>(ACol);
  // The old name lets go only of this column: another column may carry that code by now.
  if (!AOldAppointment.isEmpty())
    if (auto it = FProperties.constFind(AOldAppointment); it != FProperties.constEnd() && *it->Field == col)
      SetProperty(*it, nullptr);
  // Unbinding comes before binding, so when both codes are the same the property ends up holding
  // this column.
  if (!ANewAppointment.isEmpty())
    if (auto it = FProperties.constFind(ANewAppointment); it != FProperties.constEnd())
      SetProperty(*it, col);
}

void TsxVisualGridColumns::ColRemoving(TsxCustomCol* ACol)
{
  if (!ACol)
    return;
  // One column may be held by several properties; each of them is cleared.
  for (const TsxColumnProperty& property : std::as_const(FProperties))
    if (*property.Field && static_cast<TsxCustomCol*>(*property.Field) == ACol)
      SetProperty(property, nullptr);
}

TsxCustomCol* TsxVisualGridColumns::GetColumn(int AIndex) const
{
  return FOwnerGrid ? FOwnerGrid->GetCol(AIndex) : nullptr;
}

void TsxVisualGridColumns::Reset()
{
  for (const TsxColumnProperty& property : std::as_const(FProperties))
    if (*property.Field)
      SetProperty(property, nullptr);
  // Without an owner grid only the properties are cleared.
  if (!FOwnerGrid)
    return;
  // After this, each column gets visual index -1, so the next layout places every column again.
  FOwnerGrid->SetColOrderChanged();
  for (int c = FOwnerGrid->ColCount() - 1; c >= 0; --c)
    if (TsxCustomCol* col = FOwnerGrid->GetCol(c))
      col->SetVisualIndex(-1);
}

void TsxVisualGridColumns::SetupColumns()
{
  UpdateColAppointments();
  HideInternalColumns();
  if (FOwnerGrid)
    FOwnerGrid->SetColOrderChanged();
  UpdateColTitles();
}

TsxVisualCol* TsxVisualGridColumns::ColumnProperty(const QByteArray& AName) const
{
  auto it = FProperties.constFind(AName);
  return it != FProperties.constEnd() ? *it->Field : nullptr;
}

// --- TsxTemporalGridColumns ----------------------------------------------------------------

TsxTemporalGridColumns::TsxTemporalGridColumns(TsxCustomGrid* AOwnerGrid)
  : TsxVisualGridColumns(AOwnerGrid),
    FPeriodical(dynamic_cast<IsxPeriodical*>(AOwnerGrid))
{}

TsxPeriodController* TsxTemporalGridColumns::PeriodController() const
{
  return FPeriodical ? FPeriodical->PeriodController() : nullptr;
}

int TsxTemporalGridColumns::PeriodIndex(TDateTime ADate) const
{
  const TsxPeriodController* controller = PeriodController();
  return controller ? controller->PeriodIndex(ADate) : -1;
}

// Period i owns columns 2i-1 and 2i, so with 12 periods column 24 is the last one accepted. Parity
// does not decide the period: IsPlanCol reads the column's code. A plan-coded column 3 gives
// (3+1)/2 = 2; a column 3 with any other code gives 3/2 = 1.
int TsxTemporalGridColumns::PeriodIndex(int AColIndex) const
{
  const TsxPeriodController* controller = PeriodController();
  if (AColIndex <= 0 || !controller || AColIndex > 2 * controller->PeriodValuesCount())
    return -1;
  return IsPlanCol(AColIndex) ? (AColIndex + 1) / 2 : AColIndex / 2;
}

bool TsxTemporalGridColumns::IsPlanCol(int AColIndex) const
{
  const TsxCustomCol* col = GetColumn(AColIndex);
  if (!col)
    return false;
  const TsxPeriodController* controller = PeriodController();
  // Without a controller the prefix stays the bare plan code.
  QByteArray prefix = sxAppointments::appMC_PLAN.Name;
  if (controller)
    prefix = TsxAppointmentsList::Concat(
      controller->AllYearsMode() ? sxAppointments::appMC_Year.Name : sxAppointments::appMC_Month.Name, prefix);
  return sxStringRoutines::StartsTextAnsi(prefix, col->Appointment());
}

// --- TsxMoneyGridColumns -------------------------------------------------------------------

TsxMoneyGridColumns::TsxMoneyGridColumns(TsxCustomGrid* AOwnerGrid) : TsxTemporalGridColumns(AOwnerGrid) {}

void TsxMoneyGridColumns::Reset()
{
  // The totals are plain members outside the property hash, so the base Reset does not clear them.
  TsxTemporalGridColumns::Reset();
  FTotalPlan = nullptr;
  FTotalFact = nullptr;
}

// --- TsxMoneyCategoryValues ----------------------------------------------------------------

TsxMoneyCategoryValues::TsxMoneyCategoryValues(int ARowIndex, IsxVisualGrid* AGrid)
  : FRowIndex(ARowIndex),
    FGrid(AGrid),
    FMoneyGridColumns(AGrid ? dynamic_cast<IsxMoneyGridColumns*>(AGrid->GetColumns()) : nullptr)
{}

TsxCustomNode* TsxMoneyCategoryValues::NodeIn(const TsxCustomCol* ACol) const
{
  // The row is looked up by its index on every call, not kept.
  return FGrid ? FGrid->NodeIn(FGrid->RowByIndex(FRowIndex), ACol) : nullptr;
}

TsxCustomNode* TsxMoneyCategoryValues::TotalPlan() const
{
  return FMoneyGridColumns ? NodeIn(FMoneyGridColumns->TotalPlan()) : nullptr;
}

TsxCustomNode* TsxMoneyCategoryValues::TotalFact() const
{
  return FMoneyGridColumns ? NodeIn(FMoneyGridColumns->TotalFact()) : nullptr;
}
