/*
 * Defines the chart's data rows and the collection that owns them. MakeChartDataRow builds each
 * row and runs init, which takes a free colour from the collection's colour manager, sets the bar
 * graph type and routes value edits to the collection. SetRowColor and the destructor keep the
 * manager's held list in step with the row's colour. Property writes go through Changed to the
 * collection's Update and OnChanged; plan and fact value edits go through OnValuesChanged to
 * OnRowValuesChanged with the row's index; colour writes go to OnGraphicsChanged.
 */
#include "charts/sxChartDataRows.h"

#include <algorithm>

namespace {

std::unique_ptr<TsxCollectionItem> MakeChartDataRow(TsxInterfacedCollection* ACollection)
{
  auto row = std::make_unique<TsxChartDataRow>(ACollection);
  // Runs after construction finishes, so the virtual init dispatches to the row's final type.
  row->init();
  return row;
}

} // namespace

// --- TsxCustomDataRow ---

TsxCustomDataRow::TsxCustomDataRow(TsxInterfacedCollection* ACollection)
  : TsxCollectionItem(ACollection),
    FPlanValues(std::make_unique<TsxFormulaValuesCollection>()),
    FFactValues(std::make_unique<TsxFormulaValuesCollection>())
{
  FPlanValues->OnValueChanged = [this](TsxRealValuesCollection*, int, double) { ValuesChanged(); };
  FFactValues->OnValueChanged = [this](TsxRealValuesCollection*, int, double) { ValuesChanged(); };
}

TsxCustomDataRow::~TsxCustomDataRow() = default;

void TsxCustomDataRow::ValuesChanged()
{
  if (OnValuesChanged)
    OnValuesChanged(this);
}

void TsxCustomDataRow::Changed(bool AAllItems)
{
  // Rows of any other collection report to nobody.
  if (auto* rows = dynamic_cast<TsxChartDataRows*>(Collection()))
    rows->Update(AAllItems ? nullptr : this);
}

void TsxCustomDataRow::SetRowName(const QString& AValue)
{
  if (AValue == FRowName)
    return;
  FRowName = AValue;
  Changed(false);
}

void TsxCustomDataRow::SetRowAppointment(const QByteArray& AValue)
{
  if (AValue == FRowAppointment)
    return;
  FRowAppointment = AValue;
  Changed(false);
}

void TsxCustomDataRow::SetEnabled(bool AValue)
{
  if (AValue == FEnabled)
    return;
  FEnabled = AValue;
  Changed(false);
}

void TsxCustomDataRow::SetUseRollupValues(bool AValue)
{
  if (AValue == FUseRollupValues)
    return;
  FUseRollupValues = AValue;
  Changed(false);
}

void TsxCustomDataRow::SetDrawAsPlan(bool AValue)
{
  if (AValue == FDrawAsPlan)
    return;
  FDrawAsPlan = AValue;
  Changed(false);
}

void TsxCustomDataRow::AssignTo(TsxCustomDataRow& ADest) const
{
  if (&ADest == this)
    return;
  ADest.SetRowColor(RowColor());
  ADest.SetRowName(RowName());
  ADest.SetEnabled(Enabled());
  ADest.SetRowAppointment(RowAppointment());
  ADest.SetUseRollupValues(UseRollupValues());
  FPlanValues->AssignTo(*ADest.FPlanValues);
  FFactValues->AssignTo(*ADest.FFactValues);
}

// --- TsxChartDataRow ---

TsxChartDataRow::TsxChartDataRow(TsxInterfacedCollection* ACollection)
  : TsxCustomDataRow(ACollection),
    FRows(dynamic_cast<TsxChartDataRows*>(ACollection))
{
  // The stored colour starts as the fallback. When the manager is full, init gets that same colour
  // back, and SetRowColor's equality check leaves the row without a held colour.
  SetStoredRowColor(TsxChartColorsManager::FallbackColor);
}

void TsxChartDataRow::init()
{
  // Joining the collection: take the first free colour. The manager holds it already, so
  // the colour write below stores it as it is.
  if (FRows && !FColorAcquired) {
    bool held = false;
    const TColor color = FRows->RowColors()->AcquireColor(&held);
    if (held)
      FAcquiredColor = color;
    // Example with an empty manager: AcquireColor holds aliceblue and FAcquiredColor records it.
    // SetRowColor sees the match, stores the colour without a second acquire and marks it held.
    SetRowColor(color);
    FColorAcquired = held;
  }
  // FGraphType starts as gphUnknown, so this call always gets past the equality check.
  SetGraphType(TsxGraphType::gphBarGraph);
  if (FRows)
    OnValuesChanged = [rows = FRows](TsxObject* ASender) { rows->RowValuesChanged(ASender); };
}

TsxChartDataRow::~TsxChartDataRow()
{
  ReleaseHeldColor();
}

void TsxChartDataRow::ReleaseHeldColor()
{
  // Releases the stored colour, which the manager holds for this row only while FColorAcquired is
  // set.
  if (FColorAcquired && FRows)
    FRows->RowColors()->ReleaseColor(RowColor());
  FColorAcquired = false;
}

void TsxChartDataRow::SetRowColor(TColor AValue)
{
  if (AValue == RowColor())
    return;
  // Freeing first puts the old colour back in the pool, so if AValue is held elsewhere, the first
  // free table colour may be that old colour again.
  ReleaseHeldColor();
  TColor color = AValue;
  bool held = false;
  // The colour init took is already held; acquiring it again would find it locked and hand out
  // another.
  if (FAcquiredColor && *FAcquiredColor == AValue)
    held = true;
  else if (FRows)
    color = FRows->RowColors()->AcquireColor(AValue, &held);
  SetStoredRowColor(color);
  FAcquiredColor.reset();
  // A fallback colour given when every table colour is taken belongs to nobody: the row
  // must not free it later, or the row that holds that table colour would lose it.
  FColorAcquired = held;
  if (OnGraphicsChanged)
    OnGraphicsChanged(this);
}

bool TsxChartDataRow::HighLighted() const
{
  // The Index() check stops a row outside any list (index -1) from matching the "none" value -1.
  return FRows && Index() >= 0 && FRows->HighlightDataRowIndex() == Index();
}

bool TsxChartDataRow::Shaded() const
{
  // Example: with row 2 highlighted, rows 0, 1 and 3 are shaded and row 2 is not; with -1, no row
  // is shaded.
  return FRows && FRows->HighlightDataRowIndex() >= 0 && FRows->HighlightDataRowIndex() != Index();
}

void TsxChartDataRow::SetGraphType(TsxGraphType AValue)
{
  if (AValue == FGraphType)
    return;
  FGraphType = AValue;
  FGraph.reset();
  FGraph = TsxCustomGraph::CreateGraph(AValue, this);
  // Compares the effective type, so a disabled row switched to area keeps its rollup flag.
  if (GraphType() == TsxGraphType::gphAreaGraph)
    SetUseRollupValues(true);
  // Reports the whole list; the rollup write above may already have reported this row.
  Changed(true);
}

// --- TsxChartDataRows ---

TsxChartDataRows::TsxChartDataRows()
  : TsxThreadSafeCollection(&MakeChartDataRow),
    FRowColors(std::make_unique<TsxChartColorsManager>())
{}

TsxChartDataRows::~TsxChartDataRows()
{
  // The rows free their colours in the manager, so they go while it still exists.
  OnChanged = nullptr;
  OnRowValuesChanged = nullptr;
  OnRowGraphicsChanged = nullptr;
  TsxThreadSafeCollection::Clear();
}

TsxChartDataRow* TsxChartDataRows::Add()
{
  auto* row = static_cast<TsxChartDataRow*>(TsxThreadSafeCollection::Add());
  Changed();
  return row;
}

void TsxChartDataRows::Delete(int AIndex)
{
  TsxThreadSafeCollection::Delete(AIndex);
  Changed();
}

void TsxChartDataRows::Clear()
{
  // The bracket around clearing ends with Changed.
  TsxThreadSafeCollection::Clear();
}

void TsxChartDataRows::Update(TsxCollectionItem*)
{
  Changed();
}

void TsxChartDataRows::Changed()
{
  if (!IsUpdated() && OnChanged)
    OnChanged(this);
}

void TsxChartDataRows::RowValuesChanged(TsxObject* ASender)
{
  auto* row = dynamic_cast<TsxChartDataRow*>(ASender);
  // A sender that is not a chart row is dropped.
  if (row && OnRowValuesChanged)
    OnRowValuesChanged(this, row->Index());
}

double TsxChartDataRows::GetDataRowValues(int ADataRowIndex, int AValueIndex, bool APlan) const
{
  // The row index must be valid, because the row pointer is used without a check.
  TsxChartDataRow* row = GetDataRows(ADataRowIndex);
  TsxRealValuesCollection* values = row->GetValues(APlan);
  if (row->UseRollupValues())
    return values->GetRollUpValues(AValueIndex);
  return values->GetValues(AValueIndex)->Value();
}

int TsxChartDataRows::CountOf(TsxGraphType AGraphType)
{
  // CountOf and TotalValue hold the items lock over their loops; the other scans here do not.
  TsxItemsLockGuard guard(*this);
  int result = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetDataRows(i)->GraphType() == AGraphType)
      ++result;
  return result;
}

int TsxChartDataRows::IndexOf(const QString& ARowName) const
{
  for (int i = Count() - 1; i >= 0; --i)
    if (QString::compare(GetDataRows(i)->RowName(), ARowName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int TsxChartDataRows::IndexOfAppmt(const QByteArray& ARowAppointment) const
{
  for (int i = Count() - 1; i >= 0; --i)
    if (GetDataRows(i)->RowAppointment().compare(ARowAppointment, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

double TsxChartDataRows::MaxValue(bool APlan)
{
  // Both loops take the value count from row 0.
  if (Count() == 0 || GetDataRows(0)->GetValues(APlan)->Count() == 0)
    return 0;
  double result = 0;
  for (int i = Count() - 1; i >= 0; --i) {
    TsxChartDataRow* row = GetDataRows(i);
    const TsxGraphType type = row->GraphType();
    if (type != TsxGraphType::gphUnknown && type != TsxGraphType::gphAreaGraph)
      result = std::max(result, row->GetValues(APlan)->MaxValue(false));
  }
  // Areas stack: their height at an index is the sum over the area rows.
  for (int v = GetDataRows(0)->GetValues(APlan)->Count() - 1; v >= 0; --v) {
    // Example: if two area graphs give 1 and 4 at index 0 and 3 and 2 at index 1, both stacks are
    // 5, and a bar row peaking at 7 makes the result 7. Disabled rows report gphUnknown and join
    // neither loop.
    double stacked = 0;
    for (int i = 0; i < Count(); ++i) {
      TsxChartDataRow* row = GetDataRows(i);
      if (row->GraphType() == TsxGraphType::gphAreaGraph && row->Graph())
        stacked += row->Graph()->GetPointValue(v, APlan);
    }
    result = std::max(result, stacked);
  }
  return result;
}

double TsxChartDataRows::MinValue(bool APlan) const
{
  if (Count() == 0 || GetDataRows(0)->GetValues(APlan)->Count() == 0)
    return 0;
  // The seed is row 0's first value; the loop then lowers it to the minimum of each enabled row.
  double result = GetDataRows(0)->GetValues(APlan)->GetValues(0)->Value();
  for (int i = 0; i < Count(); ++i) {
    TsxChartDataRow* row = GetDataRows(i);
    if (row->Enabled())
      result = std::min(result, row->GetValues(APlan)->MinValue(false));
  }
  return result;
}

double TsxChartDataRows::TotalValue(TsxGraphType AGraphType, bool APlan)
{
  TsxItemsLockGuard guard(*this);
  double result = 0;
  for (int i = 0; i < Count(); ++i) {
    TsxChartDataRow* row = GetDataRows(i);
    // A disabled row reports gphUnknown, so it never counts toward a concrete type.
    const bool counts = AGraphType == TsxGraphType::gphUnknown ? row->Enabled() : row->GraphType() == AGraphType;
    if (counts)
      result += row->GetValues(APlan)->Sum();
  }
  return result;
}

bool TsxChartDataRows::ValueExists(bool APlan, double AValue) const
{
  for (int i = Count() - 1; i >= 0; --i)
    if (GetDataRows(i)->GetValues(APlan)->IndexOfValue(AValue) >= 0)
      return true;
  return false;
}

void TsxChartDataRows::SetRowValuesCount(int ACount)
{
  for (int i = 0; i < Count(); ++i) {
    TsxChartDataRow* row = GetDataRows(i);
    for (bool plan : {true, false}) {
      TsxRealValuesCollection* values = row->GetValues(plan);
      // Lists already at the count are left untouched.
      if (values->Count() != ACount)
        values->SetValuesCount(ACount);
    }
  }
}

void TsxChartDataRows::AssignTo(TsxChartDataRows& ADest) const
{
  if (&ADest == this)
    return;
  // Rows are appended, so the destination keeps its existing rows. Each new row first takes a free
  // colour in the destination's manager, and the copied colour then replaces it through
  // SetRowColor.
  for (int i = 0; i < Count(); ++i)
    GetDataRows(i)->AssignTo(*ADest.Add());
}
