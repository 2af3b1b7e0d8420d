#pragma once
// The numbers a chart row carries: one list of plan values and one of fact values, an entry
// per value index. A value tells its list when it changes, with the value it had before; the
// list keeps the running sums (rollup values) that cumulative graphs draw.

#include "core/sxIThreadSafe.h"
#include "core/sxTreadSafeEvtItemsContainer.h"

#include <functional>
#include <memory>
#include <vector>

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
  virtual void SetStoredValue(double AValue) { FValue = AValue; }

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
