#pragma once
// The sorter that both thread-safe containers use, and the quicksort they share.

#include "core/sxCommonTypes.h"

class TsxObject;

// Descendants compare two items and honour SortOrder themselves.
class TsxCustomSorter
{
public:
  TsxCustomSorter() = default;
  virtual ~TsxCustomSorter() = default;

  // Negative, 0 or positive.
  virtual int Compare(const TsxObject* AObj1, const TsxObject* AObj2) const = 0;

  TsxSortOrder SortOrder() const { return FSortOrder; }
  void SetSortOrder(TsxSortOrder AValue) { FSortOrder = AValue; }

private:
  TsxSortOrder FSortOrder = TsxSortOrder::sordAsc;
};

// Quicksort over ALeft..ARight through a compare of two indexes and an exchange of two
// entries. The pivot follows its item when exchanged. Not stable.
template <typename TCompare, typename TExchange>
void sxQuickSort(int ALeft, int ARight, const TCompare& ACompare, const TExchange& AExchange)
{
  int i = 0;
  do {
    i = ALeft;
    int j = ARight;
    int p = ALeft + (ARight - ALeft) / 2;
    do {
      while (i < ARight && ACompare(i, p) < 0)
        ++i;
      while (j >= 0 && ACompare(j, p) > 0)
        --j;
      if (i <= j) {
        AExchange(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (ALeft < j)
      sxQuickSort(ALeft, j, ACompare, AExchange);
    ALeft = i;
  } while (i < ARight);
}
