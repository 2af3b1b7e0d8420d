#pragma once
// The weight of a tag in a cloud: how often it was used and how much money it carried,
// measured against the totals of the tag list it belongs to. The rank is worked out
// lazily: a change of the list's totals resets it, the next read computes it again.

#include "charts/sxChartValues.h"
#include "core/sxCommonTypes.h"
#include "money/sxTagTypes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TsxCloudTagList;

// A weight changed: the tag (or the weight itself) and its totals at the last notice.
using TsxOnTagRankInfoChangedEvent = std::function<void(TsxObject* ATag, const TsxTagRankOldValues& AOldValues)>;

class TsxTagRankInfo : public TsxObject
{
public:
  // The rank a tag of use count ACount and absolute value AAbsValue has in a list whose
  // totals are ATotalCount and ATotalAbs.
  static double CalcRank(TsxTagRankCalcMode AMode, std::uint32_t ACount, double AAbsValue, std::uint32_t ATotalCount,
                         double ATotalAbs);
  // The font size of a word of that rank (AStaticFontSize 0: sized by the rank).
  static int FontSizeOfRank(double ARank, int AStaticFontSize);
  // The largest size a word grows to by its rank.
  static constexpr int MaxFontSize = 40;

  // No rank yet; the calc mode is the owner's when the owner is a cloud tag list.
  TsxTagRankInfo(TsxObject* AOwner, const QString& ATagName);
  ~TsxTagRankInfo() override;
  TsxTagRankInfo(const TsxTagRankInfo&) = delete;
  TsxTagRankInfo& operator=(const TsxTagRankInfo&) = delete;

  // Takes the totals (through the setters) and a copy of the values.
  void Assign(const TsxTagRankInfo& ASource);

  // Computes the rank against the owner list's totals; nothing without a cloud tag list
  // or while that list is inside an update bracket.
  void RecalcRank();
  // Forgets the rank without telling anyone.
  void ResetRank() { FRank = -1; }
  // Tells the change handler as if the totals had changed.
  void Refresh() { NotifyChanged(); }

  TsxObject* Owner() const { return FOwner; }
  // A new owner resets the rank and tells the change handler.
  void SetOwner(TsxObject* AValue);
  std::uint32_t TotalUseCount() const { return FTotalUseCount; }
  void SetTotalUseCount(std::uint32_t AValue);
  double TotalValue() const { return FTotalValue; }
  // A value equal within the float tolerance changes nothing.
  void SetTotalValue(double AValue);
  double TotalAbsValue() const { return FTotalAbsValue; }
  // A negative value becomes 0; equal within the tolerance changes nothing.
  void SetTotalAbsValue(double AValue);
  // Computed first when not known (-1); stays -1 while the list is in an update bracket.
  double Rank();
  // The rank as stored: -1 while not computed.
  double StoredRank() const { return FRank; }
  TsxTagRankCalcMode RankCalcMode() const { return FRankCalcMode; }
  TsxRealValuesCollection* Values() const { return FValues.get(); }
  // The totals as they were at the last notice.
  const TsxTagRankOldValues& OldValues() const { return FOldValues; }

  TsxOnTagRankInfoChangedEvent OnTagRankInfoChanged;

private:
  // With an owner: the rank is computed, the handler told, the old totals taken.
  void NotifyChanged();
  TsxCloudTagList* OwnerList() const;

  // The owner and the rank against it
  TsxObject* FOwner; // borrowed
  double FRank = -1;
  TsxTagRankCalcMode FRankCalcMode = TsxTagRankCalcMode::rcmByUseCount;
  // The totals
  std::uint32_t FTotalUseCount = 0;
  double FTotalValue = 0;
  double FTotalAbsValue = 0;
  TsxTagRankOldValues FOldValues;
  std::unique_ptr<TsxRealValuesCollection> FValues;
};
