#pragma once
// The rows of a chart: each has a name, an appointment code that ties it to a category row
// of a grid, plan and fact values, a colour, flags and a graph. The row collection hands
// out the colours so that no two rows of one chart share one, and answers the extents and
// totals that the charts scale by.

#include "charts/sxChartColorsManager.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustomGraph.h"
#include "core/sxThreadSafeCollection.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TsxChartDataRows;

class TsxCustomDataRow : public TsxCollectionItem
{
public:
  explicit TsxCustomDataRow(TsxInterfacedCollection* ACollection);
  ~TsxCustomDataRow() override;

  TColor RowColor() const { return FRowColor; }
  TColor RowDrawColor() const { return FRowColor; }
  virtual void SetRowColor(TColor AValue) { FRowColor = AValue; }
  virtual bool Shaded() const { return false; }
  virtual bool HighLighted() const { return false; }

  // The writes below store only a different value (names case-sensitively) and then tell
  // the collection that this row changed.
  const QString& RowName() const { return FRowName; }
  void SetRowName(const QString& AValue);
  const QByteArray& RowAppointment() const { return FRowAppointment; }
  void SetRowAppointment(const QByteArray& AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool UseRollupValues() const { return FUseRollupValues; }
  void SetUseRollupValues(bool AValue);
  bool DrawAsPlan() const { return FDrawAsPlan; }
  void SetDrawAsPlan(bool AValue);

  TsxFormulaValuesCollection* PlanValues() const { return FPlanValues.get(); }
  TsxFormulaValuesCollection* FactValues() const { return FFactValues.get(); }
  TsxFormulaValuesCollection* GetValues(bool APlan) const { return APlan ? PlanValues() : FactValues(); }

  // Copies colour (through the setter), name, enabled flag, appointment, rollup flag and
  // both value lists; not DrawAsPlan nor the graph type.
  void AssignTo(TsxCustomDataRow& ADest) const;

  // Fired when a plan or fact value changed.
  TsxNotifyEvent OnValuesChanged;
  // Fired when the row's look (its colour) changed.
  TsxNotifyEvent OnGraphicsChanged;

protected:
  // Tells the row collection that this row (AAllItems false) or the whole list changed.
  void Changed(bool AAllItems);
  void SetStoredRowColor(TColor AValue) { FRowColor = AValue; }

private:
  void ValuesChanged();

  // the values, owned
  std::unique_ptr<TsxFormulaValuesCollection> FPlanValues;
  std::unique_ptr<TsxFormulaValuesCollection> FFactValues;
  // what the row is and how it shows
  QString FRowName;
  bool FEnabled = true;
  bool FUseRollupValues = false;
  bool FDrawAsPlan = false;
  QByteArray FRowAppointment;
  TColor FRowColor = 0;
};

class TsxChartDataRow : public TsxCustomDataRow
{
public:
  explicit TsxChartDataRow(TsxInterfacedCollection* ACollection);
  // Takes a colour from the collection, makes the bar graph and reports value changes to
  // the collection. Run by the collection right after construction.
  virtual void init();
  ~TsxChartDataRow() override;

  // The row holds its colour in the collection's colour manager.
  bool ColorAcquired() const { return FColorAcquired; }
  // An equal colour does nothing. Otherwise the held colour is freed and the new one taken;
  // a colour another row holds is replaced by the first free table colour.
  void SetRowColor(TColor AValue) override;
  // The row is highlighted in its collection.
  bool HighLighted() const override;
  // Another row is highlighted.
  bool Shaded() const override;

  // The stored type while the row is enabled, gphUnknown while it is disabled.
  TsxGraphType GraphType() const { return Enabled() ? FGraphType : TsxGraphType::gphUnknown; }
  // A different type replaces the graph; an area graph switches rollup values on. A type
  // without a graph is stored, leaves the row without a graph and raises.
  void SetGraphType(TsxGraphType AValue);
  TsxCustomGraph* Graph() const { return FGraph.get(); }

  TsxChartDataRows* Rows() const { return FRows; }

private:
  friend class TsxChartDataRows;
  void ReleaseHeldColor();

  TsxChartDataRows* FRows; // borrowed: the collection, when it is a row collection
  // colour bookkeeping: whether the manager holds RowColor for this row, and the colour
  // taken on joining (already held) until the first colour write
  bool FColorAcquired = false;
  std::optional<TColor> FAcquiredColor;
  // the graph
  TsxGraphType FGraphType = TsxGraphType::gphUnknown;
  std::unique_ptr<TsxCustomGraph> FGraph;
};

using TsxOnChartDataRowChangedEvent = std::function<void(TsxChartDataRows* Sender, int ARowIndex)>;

class TsxChartDataRows : public TsxThreadSafeCollection
{
public:
  TsxChartDataRows();
  ~TsxChartDataRows() override;

  // Adding, deleting and clearing tell OnChanged.
  TsxChartDataRow* Add();
  void Delete(int AIndex);
  void Clear();

  TsxChartDataRow* GetDataRows(int AIndex) const { return static_cast<TsxChartDataRow*>(GetItem(AIndex)); }
  // The row at the index takes the data of AValue.
  void SetDataRows(int AIndex, const TsxCustomDataRow& AValue) { AValue.AssignTo(*GetDataRows(AIndex)); }

  TsxChartColorsManager* RowColors() const { return FRowColors.get(); }
  // -1 while no row is highlighted.
  int HighlightDataRowIndex() const { return FHighlightDataRowIndex; }
  void SetHighlightDataRowIndex(int AValue) { FHighlightDataRowIndex = AValue; }

  // A row (AItem) or the whole list (null) changed.
  void Update(TsxCollectionItem* AItem);
  // Fires OnChanged unless inside an update.
  void Changed();
  // Handler of a row's OnValuesChanged: fires OnRowValuesChanged with the row's index.
  void RowValuesChanged(TsxObject* ASender);

  // The running sum for a row with rollup values, else the value itself.
  double GetDataRowValues(int ADataRowIndex, int AValueIndex, bool APlan) const;
  // Rows whose effective graph type is AGraphType (disabled rows count as gphUnknown).
  int CountOf(TsxGraphType AGraphType);
  // From the last row; case-insensitive; -1 when none.
  int IndexOf(const QString& ARowName) const;
  int IndexOfAppmt(const QByteArray& ARowAppointment) const;
  // The largest value of the enabled rows, stacked areas summed per value index; never
  // below 0.
  double MaxValue(bool APlan);
  double MinValue(bool APlan) const;
  // The sum of the rows of the type; for gphUnknown of every enabled row.
  double TotalValue(TsxGraphType AGraphType, bool APlan);
  // Some row holds exactly AValue in its plan or fact list, as APlan says.
  bool ValueExists(bool APlan, double AValue) const;
  // Every plan and fact list gets ACount values.
  void SetRowValuesCount(int ACount);

  // The destination gets one new row per row of this one, each taking the row's data.
  void AssignTo(TsxChartDataRows& ADest) const;

  TsxOnChartDataRowChangedEvent OnRowGraphicsChanged;
  TsxOnChartDataRowChangedEvent OnRowValuesChanged;
  TsxNotifyEvent OnChanged;

protected:
  // The outermost update bracket closed.
  void DoEndUpdate() override { Changed(); }

private:
  std::unique_ptr<TsxChartColorsManager> FRowColors;
  int FHighlightDataRowIndex = -1;
};
