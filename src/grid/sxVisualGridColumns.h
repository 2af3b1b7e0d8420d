#pragma once
// Column sets: the small object a grid keeps beside its list of columns. It knows the layout
// of the grid's columns, exposes the important ones as named properties and, for a grid of
// periods, answers which column holds the plan or the fact value of a period.
//
// A named property follows whichever column carries the appointment code of its name: the
// grid reports every change of a column's code (ColAppointmentChanged) and the set binds or
// unbinds the property. A concrete set registers its properties with BindColumnProperty.
//
// Period columns of a temporal grid: column 0 holds the titles; period i (from 1) has its
// plan value in column 2i-1 and its fact value in column 2i; the concrete grids append their
// totals after the last fact column.

#include "core/sxCommonTypes.h"

#include <QByteArray>
#include <QHash>
#include <functional>
#include <memory>

class IsxPeriodical;
class IsxVisualGrid;
class TsxCustomCol;
class TsxCustomGrid;
class TsxCustomNode;
class TsxPeriodController;
class TsxVisualCol;

class IsxVisualGridColumns
{
public:
  virtual ~IsxVisualGridColumns() = default;
  // A column's appointment code changed from AOldAppointment to ANewAppointment.
  virtual void ColAppointmentChanged(TsxCustomCol* ACol, const QByteArray& AOldAppointment,
                                     const QByteArray& ANewAppointment) = 0;
  // The owner grid's column at AIndex; null when there is none.
  virtual TsxCustomCol* GetColumn(int AIndex) const = 0;
  virtual void Reset() = 0;
  virtual void UpdateColAppointments() = 0;
  virtual void UpdateColTitles() = 0;
  virtual void SetupColumns() = 0;
  virtual void SetDefaultConfig() = 0;
  virtual void HideInternalColumns() = 0;
  virtual void ShowInternalDataInDebug() = 0;
};

class IsxTemporalGridColumns : public virtual IsxVisualGridColumns
{
public:
  // Dates are TDateTime (double) and indexes int: each operation comes in both forms.
  // -1 without a period controller or for a date outside its range.
  virtual int PeriodIndex(TDateTime ADate) const = 0;
  // -1 for column 0, a column past the last fact column, or a grid without a controller.
  virtual int PeriodIndex(int AColIndex) const = 0;
  virtual int PeriodFactCol(TDateTime ADate) const = 0;
  virtual int PeriodPlanCol(TDateTime ADate) const = 0;
  virtual int PeriodFactCol(int APeriodIndex) const = 0;
  virtual int PeriodPlanCol(int APeriodIndex) const = 0;
  virtual int PeriodCol(bool AIsPlan, TDateTime ADate) const = 0;
  virtual int PeriodCol(int APeriodIndex, bool AIsPlan) const = 0;
  virtual bool IsPlanCol(int AColIndex) const = 0;
};

class IsxMoneyGridColumns : public virtual IsxTemporalGridColumns
{
public:
  virtual TsxVisualCol* TotalFact() const = 0;
  virtual TsxVisualCol* TotalPlan() const = 0;
};

class IsxMoneyCategoryValues
{
public:
  virtual ~IsxMoneyCategoryValues() = default;
  // The row's node in the plan-total and fact-total columns; null when the grid has no such
  // column (or no column set).
  virtual TsxCustomNode* TotalPlan() const = 0;
  virtual TsxCustomNode* TotalFact() const = 0;
};

class TsxVisualGridColumns : public virtual IsxVisualGridColumns
{
public:
  explicit TsxVisualGridColumns(TsxCustomGrid* AOwnerGrid);
  ~TsxVisualGridColumns() override;
  TsxVisualGridColumns(const TsxVisualGridColumns&) = delete;
  TsxVisualGridColumns& operator=(const TsxVisualGridColumns&) = delete;

  TsxCustomGrid* OwnerGrid() const { return FOwnerGrid; }

  // The property named exactly like the old code lets go of the column (when it holds that
  // column), the property named like the new code takes it.
  void ColAppointmentChanged(TsxCustomCol* ACol, const QByteArray& AOldAppointment,
                             const QByteArray& ANewAppointment) override;
  // The column is leaving the grid: no property keeps it.
  void ColRemoving(TsxCustomCol* ACol);
  TsxCustomCol* GetColumn(int AIndex) const override;
  // The grid lays its columns out again from scratch (every visual index -1), and every
  // property is empty until the columns are bound again.
  void Reset() override;
  // Appointments, internal columns hidden, column order marked changed, titles.
  void SetupColumns() override;

  // The column bound to a property; null when the name is no property or nothing is bound.
  TsxVisualCol* ColumnProperty(const QByteArray& AName) const;

protected:
  // Registers a property: AField follows the column carrying the code AName. A concrete set
  // calls it from its constructor for each of its named columns; AOnBound, when given, runs
  // after each change of the field (a property that sets another one as well).
  void BindColumnProperty(const QByteArray& AName, TsxVisualCol** AField,
                          std::function<void(TsxVisualCol*)> AOnBound = {});

private:
  struct TsxColumnProperty
  {
    TsxVisualCol** Field = nullptr;
    std::function<void(TsxVisualCol*)> OnBound;
  };
  void SetProperty(const TsxColumnProperty& AProperty, TsxVisualCol* AValue);

  TsxCustomGrid* FOwnerGrid; // not owned
  // Property name (compared exactly) -> the member that holds its column
  QHash<QByteArray, TsxColumnProperty> FProperties;
};

class TsxTemporalGridColumns : public TsxVisualGridColumns, public virtual IsxTemporalGridColumns
{
public:
  explicit TsxTemporalGridColumns(TsxCustomGrid* AOwnerGrid);

  // Period i: plan column 2i-1, fact column 2i. No range check (an index of -1 gives -3
  // and -2, which name no column).
  int PeriodPlanCol(int APeriodIndex) const override { return 2 * APeriodIndex - 1; }
  int PeriodFactCol(int APeriodIndex) const override { return 2 * APeriodIndex; }
  int PeriodIndex(TDateTime ADate) const override;
  int PeriodIndex(int AColIndex) const override;
  int PeriodFactCol(TDateTime ADate) const override { return PeriodFactCol(PeriodIndex(ADate)); }
  int PeriodPlanCol(TDateTime ADate) const override { return PeriodPlanCol(PeriodIndex(ADate)); }
  int PeriodCol(bool AIsPlan, TDateTime ADate) const override
  {
    return AIsPlan ? PeriodPlanCol(ADate) : PeriodFactCol(ADate);
  }
  int PeriodCol(int APeriodIndex, bool AIsPlan) const override
  {
    return AIsPlan ? PeriodPlanCol(APeriodIndex) : PeriodFactCol(APeriodIndex);
  }
  // The column's code starts (ignoring case) with "Year:PLAN" in the all-years mode,
  // "Month:PLAN" otherwise, "PLAN" without a controller.
  bool IsPlanCol(int AColIndex) const override;

  // The owner grid seen as a period-bound grid; null when it is none.
  IsxPeriodical* Periodical() const { return FPeriodical; }
  TsxPeriodController* PeriodController() const;

private:
  IsxPeriodical* FPeriodical = nullptr;
};

class TsxMoneyGridColumns : public TsxTemporalGridColumns, public virtual IsxMoneyGridColumns
{
public:
  explicit TsxMoneyGridColumns(TsxCustomGrid* AOwnerGrid);

  TsxVisualCol* TotalPlan() const override { return FTotalPlan; }
  TsxVisualCol* TotalFact() const override { return FTotalFact; }
  // Both totals are empty until the concrete set binds them again.
  void Reset() override;

protected:
  // For the concrete sets whose own properties also set the totals.
  void SetTotalPlan(TsxVisualCol* AValue) { FTotalPlan = AValue; }
  void SetTotalFact(TsxVisualCol* AValue) { FTotalFact = AValue; }

private:
  TsxVisualCol* FTotalPlan = nullptr;
  TsxVisualCol* FTotalFact = nullptr;
};

// The total nodes of one row. Rows hand out a fresh one through their Values property.
class TsxMoneyCategoryValues : public IsxMoneyCategoryValues
{
public:
  // Takes the grid's money column set; none when the grid has no such set.
  TsxMoneyCategoryValues(int ARowIndex, IsxVisualGrid* AGrid);

  TsxCustomNode* TotalPlan() const override;
  TsxCustomNode* TotalFact() const override;

  int RowIndex() const { return FRowIndex; }
  IsxMoneyGridColumns* MoneyGridColumns() const { return FMoneyGridColumns; }

protected:
  // The row's node in ACol; null without a column or a row there.
  TsxCustomNode* NodeIn(const TsxCustomCol* ACol) const;

private:
  int FRowIndex;
  IsxVisualGrid* FGrid;
  IsxMoneyGridColumns* FMoneyGridColumns;
};
