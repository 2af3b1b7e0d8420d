#pragma once
// The numbers a chart row carries: one list of plan values and one of fact values, an entry
// per value index. A value tells its list when it changes, with the value it had before; the
// list keeps the running sums (rollup values) that cumulative graphs draw.
//
// A formula value carries a formula of its own that can be linked into a grid's formula
// graph: the value then follows the grid total it sums, and its list hears of every change.

#include "core/sxIThreadSafe.h"
#include "core/sxTreadSafeEvtItemsContainer.h"
#include "grid/sxFormula.h"

#include <functional>
#include <memory>
#include <vector>

class QObject;
class TsxRealValuesCollection;

class TsxRealValue : public TsxObject
{
public:
  TsxRealValue(TsxRealValuesCollection* ACollection, double AValue);

  double Value() const { return GetValue(); }
  // Stores a different value (compared exactly), remembers the one before and tells the
  // list; an equal value does nothing.
  void SetValue(double AValue);
  // The value before the last change.
  double OldValue() const { return FOldValue; }
  int Index() const { return FIndex; }
  void SetIndex(int AValue) { FIndex = AValue; }
  TsxRealValuesCollection* Collection() const { return FCollection; }

  // The destination takes this value through its setter.
  void AssignTo(TsxRealValue& ADest) const { ADest.SetValue(Value()); }

protected:
  // Tells the list that the value changed.
  virtual void Changed();
  virtual double GetValue() const { return FValue; }
  // Stores the number without telling anyone. Not virtual: a formula value takes the new
  // number into its formula in Changed, and its own SetStoredValue is the formula's.
  void SetStoredValue(double AValue) { FValue = AValue; }
  // The number last stored, whatever GetValue answers.
  double OwnValue() const { return FValue; }

private:
  double FValue;
  TsxRealValuesCollection* FCollection; // borrowed: the owner
  int FIndex = -1;
  double FOldValue;
};

// The class reference of the items a list makes.
using TsxRealValueClass = std::unique_ptr<TsxRealValue> (*)(TsxRealValuesCollection* ACollection, double AValue);

using TsxOnValueCollectionValueChangedEvent =
  std::function<void(TsxRealValuesCollection* Sender, int AItemIndex, double AOldValue)>;

class TsxRealValuesCollection : public TsxTreadSafeUpdItemsContainer
{
public:
  TsxRealValuesCollection();

  // Makes an item of the items class with the value, appends it and answers its index.
  int AddNew(double AValue);
  TsxRealValue* GetValues(int AIndex) const { return static_cast<TsxRealValue*>(GetItem(AIndex)); }
  // Appends zeros up to ACount, or drops items from the end down to it; a negative count
  // changes nothing.
  void SetValuesCount(int ACount);
  // Searched from the last item; -1 when no item holds exactly AValue.
  int IndexOfValue(double AValue) const;
  // 0 for an empty list. With rollup: the largest running sum.
  double MaxValue(bool AWithRollUp);
  // 0 for an empty list, else the smallest value (running sums or not).
  double MinValue(bool AWithRollUp) const;
  double Sum();
  // The running sum up to and including the item; 0 outside the list.
  double GetRollUpValues(int AIndex);

  // The destination is emptied and takes the items class and one item per value, in order.
  void AssignTo(TsxRealValuesCollection& ADest) const;

  TsxRealValueClass ItemsClass() const { return FItemsClass; }

  // Fired by a value that changed, with its index and its value before.
  TsxOnValueCollectionValueChangedEvent OnValueChanged;

protected:
  void DoAfterAddItem(int AIndex) override;
  void DoBeforeDeleteItem(int AIndex) override;
  void SetItemsClass(TsxRealValueClass AValue) { FItemsClass = AValue; }

private:
  friend class TsxRealValue;
  // Called by an item whose value changed.
  void ValueChanged(int AItemIndex, double AOldValue);
  void ClearRollUpCache();

  TsxRealValueClass FItemsClass;
  // the running sums, worked out on demand; empty while not worked out
  std::vector<double> FRollupValues;
};

// A value backed by a formula of its own, made on first use with the value as its stored
// value. The value reads the formula's result; when the result moves (a summand in the grid
// changed, a summand came or went) the value takes it and tells its list, with the number it
// had before: at once when the new result is known, else once the event loop runs (the grid
// marks its totals stale in the middle of a change and sums them when they are next read).
// Linking goes through the IsxFormula side: RegisterChildFormula of a grid node's formula
// makes the value follow that node. A value that goes unlinks itself from both sides.
class TsxFormulaValue : public TsxRealValue, public IsxFormula, public IsxFormulaOwner
{
public:
  TsxFormulaValue(TsxRealValuesCollection* ACollection, double AValue);
  ~TsxFormulaValue() override;
  TsxFormulaValue(const TsxFormulaValue&) = delete;
  TsxFormulaValue& operator=(const TsxFormulaValue&) = delete;

  // The value's own formula, made on first use.
  TsxFormula* Formula() const;
  bool HasFormula() const { return FFormula != nullptr; }

  // --- IsxFormula: every operation goes to the value's own formula ---
  void RegisterAtFormula(IsxFormula* ASummaryFormula, TsxValueAggregation ACalcType) override;
  void UnRegisterFromFormula(IsxFormula* ASummaryFormula) override;
  void RegisterChildFormula(IsxFormula* AChildFormula, TsxValueAggregation ACalcType) override;
  void UnRegisterChildFormula(IsxFormula* AChildFormula) override;
  double Recalc() override;
  double Recalc(IsxFormulaOwner* ASender) override;
  void RequestRecalc() override;
  void RequestRecalcFormulas() override;
  double FormulaResult() override;
  bool NeedRecalc() const override;
  double StoredValue() const override;
  void SetStoredValue(double AValue) override;
  TsxFormula* FormulaObject() override { return Formula(); }
  // --- IsxFormulaOwner: the value owns its formula and is no grid node ---
  TsxCustomNode* FormulaNode() override { return nullptr; }
  void ClearChildLinks() override;
  void ClearParentLinks() override;

protected:
  // The formula takes the new number, the list is told, and the formula's parents go stale.
  void Changed() override;
  // The formula's result; the stored number while no formula was made (a new formula
  // answers just that).
  double GetValue() const override;

private:
  // The formula's result moved, its stored value changed or it went stale: the value takes
  // a result that differs from the number it holds (within the float tolerance). A stale
  // formula is read by a refresh posted to the event loop.
  void FormulaChanged();
  // Reads the formula (recalculating it when stale) and takes its result.
  void Refresh();
  void TakeResult(double AResult);
  void PostRefresh();
  // Takes this value out of the lists of neighbours that were linked to it rather than to
  // its formula (they were handed the value as their IsxFormula).
  void UnlinkFromNeighbours();

  mutable std::unique_ptr<TsxFormula> FFormula;
  // The receiver of the posted refresh, made on first use: its posted calls go with it.
  std::unique_ptr<QObject> FRefresher;
  bool FRefreshPosted = false;
  // A write or a refresh is on its way: the formula's events change nothing meanwhile.
  bool FWriting = false;
  bool FRefreshing = false;
  bool FDestroying = false;
};

// A list of formula values.
class TsxFormulaValuesCollection : public TsxRealValuesCollection
{
public:
  TsxFormulaValuesCollection();
  // The formula value at AIndex; null outside the list, or for an item that is a plain
  // value (a list that took a plain list's items in AssignTo).
  TsxFormulaValue* GetFormulas(int AIndex) const;
};
