/*
 * Works out how large a tag's word is drawn, from its use count or its absolute money value set
 * against its list's totals, and caches that rank until it is reset. Each total setter goes
 * through NotifyChanged, which recomputes the rank, hands the handler the previous totals and only
 * then records the current ones.
 */
#include "charts/sxTagRankInfo.h"

#include "charts/sxCloudTagList.h"
#include "core/sxFloatRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>

double TsxTagRankInfo::CalcRank(TsxTagRankCalcMode AMode, std::uint32_t ACount, double AAbsValue,
                                std::uint32_t ATotalCount, double ATotalAbs)
{
  if (AMode == TsxTagRankCalcMode::rcmByUseCount) {
    if (ACount <= 2)
      return 1;
    if (ATotalCount < 3 || ACount >= ATotalCount)
      return 2;
    // Example: 4 uses out of 24 in all gives 10*4/20 + 1 = 3; the closer a tag's count comes to
    // the whole total, the higher its rank.
    return 10.0 * ACount / (static_cast<double>(ATotalCount) - ACount) + 1;
  }
  // By value the thresholds are an absolute value of 2 and a total of 100; NaN gets the lowest
  // rank.
  if (std::isnan(AAbsValue) || AAbsValue <= 2)
    return 1;
  if (ATotalAbs < 100 || AAbsValue >= ATotalAbs)
    return 3;
  return 10.0 * AAbsValue / (ATotalAbs - AAbsValue) + 1;
}

int TsxTagRankInfo::FontSizeOfRank(double ARank, int AStaticFontSize)
{
  if (AStaticFontSize != 0)
    return AStaticFontSize;
  // The size grows with the rank and stops at the maximum: a higher rank never draws a
  // smaller word than a lower one.
  if (std::isnan(ARank) || ARank + 9 >= MaxFontSize)
    return MaxFontSize;
  // Rank 1 gives size 10 and rank 3 gives size 12; fractional ranks are rounded under the current
  // rounding mode, which is to nearest by default.
  return static_cast<int>(std::nearbyint(ARank + 9));
}

TsxTagRankInfo::TsxTagRankInfo(TsxObject* AOwner, const QString&)
  : FOwner(AOwner),
    FValues(std::make_unique<TsxRealValuesCollection>())
{
  if (TsxCloudTagList* list = OwnerList())
    FRankCalcMode = list->RankCalcMode();
}

TsxTagRankInfo::~TsxTagRankInfo() = default;

TsxCloudTagList* TsxTagRankInfo::OwnerList() const
{
  return dynamic_cast<TsxCloudTagList*>(FOwner);
}

void TsxTagRankInfo::Assign(const TsxTagRankInfo& ASource)
{
  if (&ASource == this)
    return;
  SetTotalUseCount(ASource.TotalUseCount());
  SetTotalValue(ASource.TotalValue());
  SetTotalAbsValue(ASource.TotalAbsValue());
  ASource.Values()->AssignTo(*FValues);
}

void TsxTagRankInfo::RecalcRank()
{
  TsxCloudTagList* list = OwnerList();
  // Inside an update bracket the stored rank is left as it was, so after a reset Rank() keeps
  // returning -1 until the bracket ends.
  if (!list || list->IsUpdated())
    return;
  FRankCalcMode = list->RankCalcMode();
  FRank = CalcRank(FRankCalcMode, FTotalUseCount, FTotalAbsValue, list->TotalTagUseCount(), list->TotalAbsValue());
}

double TsxTagRankInfo::Rank()
{
  // -1 means unknown: it is the starting value and what ResetRank stores.
  if (FRank == -1)
    RecalcRank();
  return FRank;
}

void TsxTagRankInfo::SetOwner(TsxObject* AValue)
{
  FOwner = AValue;
  if (FOwner) {
    ResetRank();
    NotifyChanged();
  }
}

void TsxTagRankInfo::SetTotalUseCount(std::uint32_t AValue)
{
  // Unlike the value setters, an unchanged count still notifies.
  FTotalUseCount = AValue;
  NotifyChanged();
}

void TsxTagRankInfo::SetTotalValue(double AValue)
{
  if (sxFloatRoutines::SameFloat(AValue, FTotalValue))
    return;
  FTotalValue = AValue;
  NotifyChanged();
}

void TsxTagRankInfo::SetTotalAbsValue(double AValue)
{
  if (sxFloatRoutines::SameFloat(AValue, FTotalAbsValue))
    return;
  // Negative input is stored as 0, so -5 becomes 0.
  FTotalAbsValue = std::max(0.0, AValue);
  NotifyChanged();
}

void TsxTagRankInfo::NotifyChanged()
{
  if (!FOwner)
    return;
  // Recomputing first lets the handler read the new rank.
  RecalcRank();
  // the handler reads the totals as they were; they become the old ones after it
  const TsxTagRankOldValues old = FOldValues;
  if (OnTagRankInfoChanged)
    OnTagRankInfoChanged(this, old);
  FOldValues = TsxTagRankOldValues{FTotalUseCount, FTotalValue, FTotalAbsValue};
}
