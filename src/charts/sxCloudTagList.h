#pragma once
// The tags of one cloud (or a free-standing pool of them) with their totals: the sums of
// the tags' use counts, values and absolute values, against which each tag's rank is
// measured. The totals follow every change of a tag by its difference; an update bracket
// suspends that, and its end counts everything afresh.

#include "charts/sxCloudBasedTag.h"
#include "charts/sxITagCloud.h"
#include "charts/sxTagRankInfo.h"
#include "money/sxTags.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>

class TsxTagLabel;
class TsxWinScrollingControl;

using TsxTagListNotifyEvent = std::function<void(TsxObject* ASender)>;

class TsxCloudTagList : public TsxCustomTagList, public IsxTagCloud
{
public:
  // ATagCloud: the cloud the list belongs to; null for a free-standing list.
  explicit TsxCloudTagList(TsxWinScrollingControl* ATagCloud = nullptr);
  ~TsxCloudTagList() override;

  // A tag of that name (ignoring case) is used once more; else a new tag of that name in
  // the group. The tag's index.
  int Add(const QString& ATagName, const QByteArray& ATagGroupName);
  // The tag of that entity, in the group; -1 when the source has no such entity.
  int Add(const QUuid& ATagID, IsxEntityRepository* ATagSource, const QByteArray& ATagGroupName);

  using TsxCustomTagList::IndexOf;
  // The tag's index by identity; -1 when it is not in this list.
  int IndexOf(const TsxCloudBasedTag* ATag) const;
  TsxCloudBasedTag* GetCloudTag(int AIndex) const { return static_cast<TsxCloudBasedTag*>(GetItem(AIndex)); }
  TsxTagLabel* GetTagLabelByIndex(int AIndex) const { return GetCloudTag(AIndex)->TagLabel(); }
  // The word of the tag with that name; null when none.
  TsxTagLabel* GetTagLabel(const QString& AName) const;

  // Every tag's rank forgotten (last to first).
  void Refresh();
  // A word was clicked: OnTagClick with the tag.
  void TagClicked(TsxObject* ASender);
  // A tag's weight changed (its totals before are its OldValues): the totals take the
  // difference, then OnTagRankInfoChanged. Nothing inside an update bracket.
  void ItemChanged(TsxCloudBasedTag* ATag);
  // The totals counted afresh, every weight refreshed, then the totals-changed step.
  // Nothing inside an update bracket.
  void UpdateAll();

  std::uint32_t TotalTagUseCount() const { return FTotalTagUseCount; }
  double TotalValue() const { return FTotalValue; }
  double TotalAbsValue() const { return FTotalAbsValue; }

  TsxTagRankCalcMode RankCalcMode() const { return FRankCalcMode; }
  // A different mode forgets every rank.
  void SetRankCalcMode(TsxTagRankCalcMode AValue);
  // 0: words are sized by their rank.
  int StaticFontSize() const { return FStaticFontSize; }
  void SetStaticFontSize(int AValue);

  TsxWinScrollingControl* TagCloud() const { return FTagCloud; }
  void SetSorter(TsxCustomSorter* AValue) { FSorter = AValue; }

  TsxOnTagRankInfoChangedEvent OnTagRankInfoChanged;
  TsxTagListNotifyEvent OnTotalsChanged;
  TsxTagClickEvent OnTagClick;
  TsxTagNotifyEvent AfterAddTag;
  TsxTagNotifyEvent BeforeDeleteTag;
  // Kept for the owner; the list never fires it.
  TsxTagNotifyEvent OnEditTag;
  // A detail value of a tag changed (not told inside an update bracket).
  TsxOnTagDetailValueChangedEvent OnTagDetailValueChanged;

protected:
  void Notify(TsxCollectionItem* AItem, TsxCollectionNotification AAction) override;
  void DoEndUpdate() override;

private:
  // Every rank forgotten; outside an update bracket OnTotalsChanged.
  void TotalsChanged();
  void SetTotals(std::int64_t AUseCount, double AValue, double AAbsValue);

  // The totals
  std::uint32_t FTotalTagUseCount = 0;
  double FTotalValue = 0;
  double FTotalAbsValue = 0;
  // How the words are sized
  TsxTagRankCalcMode FRankCalcMode = TsxTagRankCalcMode::rcmByUseCount;
  int FStaticFontSize = 0;
  // The totals are being counted afresh: a weight's notice changes no total
  bool FRecounting = false;
  TsxWinScrollingControl* FTagCloud; // borrowed: the cloud owns the list
};
