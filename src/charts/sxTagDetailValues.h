#pragma once
// The per-period values of a tag: a plan list and a fact list of equal length, index 0 the
// opening value and index i the value of period i.

#include "charts/sxChartValues.h"

#include <memory>

class TsxTagDetailValues : public TsxObject
{
public:
  TsxTagDetailValues();
  ~TsxTagDetailValues() override;
  TsxTagDetailValues(const TsxTagDetailValues&) = delete;
  TsxTagDetailValues& operator=(const TsxTagDetailValues&) = delete;

  TsxRealValuesCollection* FactValues() const { return FFactValues.get(); }
  TsxRealValuesCollection* PlanValues() const { return FPlanValues.get(); }
  TsxRealValuesCollection* GetValues(bool APlan) const { return APlan ? PlanValues() : FactValues(); }
  // Both lists get ACount values.
  void SetValuesCount(int ACount);
  int ValuesCount() const { return FFactValues->Count(); }

  // Both lists copied.
  void AssignTo(TsxTagDetailValues& ADest) const;
  // Interleaved into one list, plan i at 2i and fact i at 2i + 1, under both lists' item
  // locks; lists of unequal length raise.
  void AssignTo(TsxRealValuesCollection& ADest) const;

private:
  std::unique_ptr<TsxRealValuesCollection> FFactValues;
  std::unique_ptr<TsxRealValuesCollection> FPlanValues;
};
