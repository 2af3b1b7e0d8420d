/*
 * Keeps an axis's labelled points and passes their edits upward. Each point setter stores only a
 * different value and calls Changed, which reaches the owning TsxChartAxisPoints. The list fires
 * its OnChanged unless it is inside an update, and the axis wires that handler to its own Changed,
 * so an edit goes from point to list to axis to the axis's OnChanged. The axis's update locker
 * calls AfterEndUpdate when its outermost bracket closes, which fires Changed once.
 */
#include "charts/sxChartAxis.h"

#include "platform/sxColor.h"

#include <algorithm>

// --- TsxChartAxisPoint ---

void TsxChartAxisPoint::Changed()
{
  // A point whose collection is not a TsxChartAxisPoints, or that has no collection, reports to
  // nobody.
  if (auto* points = dynamic_cast<TsxChartAxisPoints*>(Collection()))
    points->Changed();
}

void TsxChartAxisPoint::SetText(const QString& AValue)
{
  if (AValue == FText)
    return;
  FText = AValue;
  Changed();
}

void TsxChartAxisPoint::SetValue(double AValue)
{
  if (AValue == FValue)
    return;
  FValue = AValue;
  Changed();
}

void TsxChartAxisPoint::SetEnabled(bool AValue)
{
  if (AValue == FEnabled)
    return;
  FEnabled = AValue;
  Changed();
}

void TsxChartAxisPoint::SetFixedSize(int AValue)
{
  if (AValue == FFixedSize)
    return;
  FFixedSize = AValue;
  Changed();
}

void TsxChartAxisPoint::SetPosition(int AValue)
{
  if (AValue == Index())
    return;
  SetIndex(AValue);
  Changed();
}

void TsxChartAxisPoint::AssignTo(TsxChartAxisPoint& ADest) const
{
  if (&ADest == this)
    return;
  ADest.SetText(FText);
  ADest.SetPosition(Position());
  ADest.SetValue(FValue);
  ADest.SetEnabled(FEnabled);
  ADest.SetFixedSize(FFixedSize);
}

// --- TsxChartAxisPoints ---

TsxChartAxisPoints::TsxChartAxisPoints(TsxCustomChart* AChart)
  : TsxThreadSafeCollection(&sxMakeCollectionItem<TsxChartAxisPoint>),
    FChart(AChart)
{}

TsxChartAxisPoints::~TsxChartAxisPoints()
{
  // Cleared first, so any Changed reached during the rest of destruction calls no handler.
  OnChanged = nullptr;
}

int TsxChartAxisPoints::Add(const QString& AText, double AValue)
{
  auto* point = static_cast<TsxChartAxisPoint*>(TsxThreadSafeCollection::Add());
  // The list reports before the text and value are set, and each setter reports again when its
  // value differs from the default empty text or 0. So Add("Jan", 5) fires three times and Add("",
  // 0) fires once.
  Changed();
  point->SetText(AText);
  point->SetValue(AValue);
  return point->Index();
}

void TsxChartAxisPoints::Delete(int AIndex)
{
  TsxThreadSafeCollection::Delete(AIndex);
  Changed();
}

void TsxChartAxisPoints::Clear()
{
  // Clearing an empty list stays silent.
  const bool hadPoints = Count() > 0;
  TsxThreadSafeCollection::Clear();
  if (hadPoints)
    Changed();
}

int TsxChartAxisPoints::EnabledCount()
{
  TsxItemsLockGuard guard(*this);
  int result = 0;
  for (int i = 0; i < Count(); ++i)
    if (GetPoints(i)->Enabled())
      ++result;
  return result;
}

int TsxChartAxisPoints::IndexOf(const QString& AText) const
{
  for (int i = Count() - 1; i >= 0; --i)
    if (QString::compare(GetPoints(i)->Text(), AText, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int TsxChartAxisPoints::IndexOfPoint(int APoint) const
{
  for (int i = Count() - 1; i >= 0; --i) {
    const TsxChartAxisPoint* point = GetPoints(i);
    // Both ends count. A point at coordinate 10 with fixed size 20 covers pixels 10 to 30, so
    // pixel 30 also matches a next point that starts there, and the backward scan returns that
    // later point.
    if (point->Enabled() && point->Coordinate() <= APoint && APoint <= point->Coordinate() + point->Size())
      return i;
  }
  return -1;
}

int TsxChartAxisPoints::IndexOfValue(double AValue) const
{
  for (int i = Count() - 1; i >= 0; --i)
    if (GetPoints(i)->Value() == AValue)
      return i;
  return -1;
}

double TsxChartAxisPoints::MaxValue() const
{
  // Disabled points count too.
  if (Count() == 0)
    return 0;
  double result = GetPoints(0)->Value();
  for (int i = 1; i < Count(); ++i)
    result = std::max(result, GetPoints(i)->Value());
  return result;
}

double TsxChartAxisPoints::MinValue() const
{
  if (Count() == 0)
    return 0;
  double result = GetPoints(0)->Value();
  for (int i = 1; i < Count(); ++i)
    result = std::min(result, GetPoints(i)->Value());
  return result;
}

void TsxChartAxisPoints::Changed()
{
  if (!IsUpdated() && OnChanged)
    OnChanged(this);
}

void TsxChartAxisPoints::AssignTo(TsxChartAxisPoints& ADest) const
{
  if (&ADest == this)
    return;
  // Inside the bracket, IsUpdated silences the points' own Changed calls, and the base Clear and
  // Add skip this class's reports. The single Changed after EndUpdate then reports the whole copy.
  ADest.BeginUpdate();
  ADest.TsxThreadSafeCollection::Clear();
  for (int i = 0; i < Count(); ++i)
    GetPoints(i)->AssignTo(*static_cast<TsxChartAxisPoint*>(ADest.TsxThreadSafeCollection::Add()));
  ADest.EndUpdate();
  ADest.Changed();
}

// --- TsxChartAxis ---

TsxChartAxis::TsxChartAxis(TsxCustomChart* AOwner)
  : FUpdLocker(std::make_unique<TsxUpdLocker>()),
    FPoints(std::make_unique<TsxChartAxisPoints>(AOwner))
{
  // The points' handler captures this; the destructor clears it before FPoints is destroyed.
  FPoints->OnChanged = [this](TsxObject*) { Changed(); };
  FUpdLocker->OnAfterEndUpdate = [this] { AfterEndUpdate(); };
  FAxisLine = QPen(sxColor::ToQColor(clBlack), 1, Qt::SolidLine);
  FChartLines = QPen(sxColor::ToQColor(clSilver), 1, Qt::DashLine);
}

TsxChartAxis::~TsxChartAxis()
{
  OnChanged = nullptr;
  FPoints->OnChanged = nullptr;
}

void TsxChartAxis::SetTextVisible(bool AValue)
{
  if (AValue == FTextVisible)
    return;
  FTextVisible = AValue;
  Changed();
}

void TsxChartAxis::Changed()
{
  if (!IsUpdated() && OnChanged)
    OnChanged(this);
}

void TsxChartAxis::AssignTo(TsxChartAxis& ADest) const
{
  if (&ADest == this)
    return;
  // The extents and pens are plain copies that notify nobody, and TextVisible is not copied. Only
  // the points copy, through the destination list's Changed, reaches the destination axis's
  // OnChanged.
  ADest.FMaxValue = FMaxValue;
  ADest.FMinValue = FMinValue;
  ADest.FDistance = FDistance;
  ADest.FCrossPointValue = FCrossPointValue;
  ADest.FChartLines = FChartLines;
  ADest.FAxisLine = FAxisLine;
  FPoints->AssignTo(*ADest.FPoints);
}
