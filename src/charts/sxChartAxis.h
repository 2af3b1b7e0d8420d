#pragma once
// The axes of a graph chart. An axis keeps an ordered list of labelled points; a point
// carries a value, an enabled flag, a fixed pixel size and the pixel coordinate at which
// its slot began when it was last drawn. Graphs use the X points' values as running
// offsets while they draw.

#include "core/sxThreadSafeCollection.h"
#include "core/sxTreadSafeEvtItemsContainer.h"
#include "core/sxUpdLocker.h"

#include <QPen>
#include <QString>
#include <memory>

class TsxCustomChart;
class TsxChartAxisPoints;

class TsxChartAxisPoint : public TsxCollectionItem
{
public:
  explicit TsxChartAxisPoint(TsxInterfacedCollection* ACollection) : TsxCollectionItem(ACollection) {}

  // The writes store only a different value (text case-sensitively, value exactly) and
  // then tell the list.
  const QString& Text() const { return FText; }
  void SetText(const QString& AValue);
  double Value() const { return FValue; }
  void SetValue(double AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  // The slot's width in pixels; 0 or less leaves the width to the chart's scale.
  int FixedSize() const { return FFixedSize; }
  void SetFixedSize(int AValue);
  // The point's place in the list; a new position moves it there.
  int Position() const { return Index(); }
  void SetPosition(int AValue);
  int Coordinate() const { return FCoordinate; }
  void SetCoordinate(int AValue) { FCoordinate = AValue; }
  // FixedSize when above 0, else 1.
  int Size() const { return FFixedSize > 0 ? FFixedSize : 1; }

  // Copies text, position, value, enabled flag and fixed size; not the coordinate.
  void AssignTo(TsxChartAxisPoint& ADest) const;

private:
  void Changed();

  QString FText;
  double FValue = 0;
  bool FEnabled = true;
  int FFixedSize = 0;
  int FCoordinate = 0;
};

class TsxChartAxisPoints : public TsxThreadSafeCollection
{
public:
  explicit TsxChartAxisPoints(TsxCustomChart* AChart);
  ~TsxChartAxisPoints() override;

  // Appends a point, then sets its text and its value; its index.
  int Add(const QString& AText, double AValue);
  void Delete(int AIndex);
  void Clear();

  TsxChartAxisPoint* GetPoints(int AIndex) const { return static_cast<TsxChartAxisPoint*>(GetItem(AIndex)); }
  void SetPoints(int AIndex, const TsxChartAxisPoint& AValue) { AValue.AssignTo(*GetPoints(AIndex)); }
  TsxCustomChart* Chart() const { return FChart; }
  // The order Sort follows; borrowed, null for none.
  void SetSorter(TsxCustomSorter* AValue) { FSorter = AValue; }
  TsxCustomSorter* Sorter() const { return FSorter; }

  int EnabledCount();
  // From the last point; case-insensitive; -1 when none.
  int IndexOf(const QString& AText) const;
  // From the last point, the first enabled one whose slot Coordinate..Coordinate + Size
  // (both ends included) holds the pixel: where slots touch, the later point wins.
  int IndexOfPoint(int APoint) const;
  // From the last point, exact equality; -1 when none.
  int IndexOfValue(double AValue) const;
  // 0 for an empty list.
  double MaxValue() const;
  double MinValue() const;

  // Fires OnChanged unless inside an update.
  void Changed();

  // The destination's points become copies of these.
  void AssignTo(TsxChartAxisPoints& ADest) const;

  TsxNotifyEvent OnChanged;

private:
  TsxCustomChart* FChart; // borrowed: the owner
};

class TsxChartAxis : public TsxObject, public IsxThreadUpdLock
{
public:
  explicit TsxChartAxis(TsxCustomChart* AOwner);
  ~TsxChartAxis() override;
  TsxChartAxis(const TsxChartAxis&) = delete;
  TsxChartAxis& operator=(const TsxChartAxis&) = delete;

  TsxChartAxisPoints* Points() const { return FPoints.get(); }
  // Plain stores: the chart sets them while it draws.
  double MinValue() const { return FMinValue; }
  void SetMinValue(double AValue) { FMinValue = AValue; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double AValue) { FMaxValue = AValue; }
  double CrossPointValue() const { return FCrossPointValue; }
  void SetCrossPointValue(double AValue) { FCrossPointValue = AValue; }
  int Distance() const { return FDistance; }
  void SetDistance(int AValue) { FDistance = AValue; }
  const QPen& AxisLine() const { return FAxisLine; }
  void SetAxisLine(const QPen& AValue) { FAxisLine = AValue; }
  const QPen& ChartLines() const { return FChartLines; }
  void SetChartLines(const QPen& AValue) { FChartLines = AValue; }
  bool TextVisible() const { return FTextVisible; }
  // A different flag is stored and told.
  void SetTextVisible(bool AValue);

  // Fires OnChanged unless inside an update.
  void Changed();

  // IsxThreadUpdLock: the outermost EndUpdate always tells OnChanged.
  std::recursive_mutex& GetUpdateLockObject() override { return FUpdLocker->GetUpdateLockObject(); }
  void BeginUpdate() override { FUpdLocker->BeginUpdate(); }
  void EndUpdate() override { FUpdLocker->EndUpdate(); }
  void AfterEndUpdate() override { Changed(); }
  bool IsUpdated() const override { return FUpdLocker->IsUpdated(); }
  int UpdateCount() const override { return FUpdLocker->UpdateCount(); }

  // Copies the extents, the pens and the points.
  void AssignTo(TsxChartAxis& ADest) const;

  TsxNotifyEvent OnChanged;

private:
  std::unique_ptr<TsxUpdLocker> FUpdLocker;
  std::unique_ptr<TsxChartAxisPoints> FPoints;
  // extent and placement
  double FMinValue = 0;
  int FDistance = 0;
  double FCrossPointValue = 0;
  double FMaxValue = 10.0;
  // look
  QPen FAxisLine;
  QPen FChartLines;
  bool FTextVisible = true;
};
