/*
 * Keeps the tags of one cloud together with running totals of their use counts, values and
 * absolute values. Adding a name that is already present raises that tag's use count instead of
 * adding an item. Notify adds or subtracts the share of each tag that arrives or leaves, and
 * ItemChanged applies a tag's difference from its old values. ItemChanged does nothing inside an
 * update bracket, and DoEndUpdate recounts everything through UpdateAll. Any real change of the
 * totals resets every tag's rank, and outside a bracket it fires OnTotalsChanged.
 */
#include "charts/sxCloudTagList.h"

#include "charts/sxTagLabel.h"
#include "core/sxFloatRoutines.h"

#include <algorithm>

TsxCloudTagList::TsxCloudTagList(TsxWinScrollingControl* ATagCloud)
  : TsxCustomTagList(&TsxCloudBasedTag::Make),
    FTagCloud(ATagCloud)
{}

TsxCloudTagList::~TsxCloudTagList()
{
  // the tags go with the base; nobody is told any more
  OnTagRankInfoChanged = nullptr;
  OnTotalsChanged = nullptr;
  OnTagClick = nullptr;
  AfterAddTag = nullptr;
  BeforeDeleteTag = nullptr;
  OnEditTag = nullptr;
  OnTagDetailValueChanged = nullptr;
}

int TsxCloudTagList::Add(const QString& ATagName, const QByteArray& ATagGroupName)
{
  // The name is found through the base's lookup. A known tag only gains one use and no item is
  // created, so the group name passed in is ignored for it.
  if (const int index = TsxCustomTagList::IndexOf(ATagName); index >= 0) {
    TsxCloudBasedTag* tag = GetCloudTag(index);
    tag->SetTotalUseCount(tag->TotalUseCount() + 1);
    return tag->Index();
  }
  const int index = TsxCustomTagList::Add(ATagName);
  // Only a non-negative index from the base receives the group name.
  if (index >= 0)
    GetCloudTag(index)->SetGroupName(ATagGroupName);
  return index;
}

int TsxCloudTagList::Add(const QUuid& ATagID, IsxEntityRepository* ATagSource, const QByteArray& ATagGroupName)
{
  const int index = TsxCustomTagList::Add(ATagID, ATagSource);
  if (index >= 0)
    GetCloudTag(index)->SetGroupName(ATagGroupName);
  return index;
}

int TsxCloudTagList::IndexOf(const TsxCloudBasedTag* ATag) const
{
  // This is an identity test: a null tag, or a tag from another collection, yields -1 even when a
  // tag of the same name lives here.
  return ATag && ATag->Collection() == this ? ATag->Index() : -1;
}

TsxTagLabel* TsxCloudTagList::GetTagLabel(const QString& AName) const
{
  const int index = TsxCustomTagList::IndexOf(AName);
  return index < 0 ? nullptr : GetTagLabelByIndex(index);
}

void TsxCloudTagList::Refresh()
{
  for (int i = Count() - 1; i >= 0; --i)
    GetCloudTag(i)->ResetRank();
}

void TsxCloudTagList::TagClicked(TsxObject* ASender)
{
  if (OnTagClick)
    OnTagClick(ASender);
}

void TsxCloudTagList::SetRankCalcMode(TsxTagRankCalcMode AValue)
{
  // An unchanged mode keeps the ranks. A new mode resets them but does not fire OnTotalsChanged.
  if (AValue == FRankCalcMode)
    return;
  FRankCalcMode = AValue;
  Refresh();
}

void TsxCloudTagList::SetStaticFontSize(int AValue)
{
  // There is no equality check, so even setting the same size resets the ranks and may fire
  // OnTotalsChanged.
  FStaticFontSize = AValue;
  TotalsChanged();
}

void TsxCloudTagList::TotalsChanged()
{
  Refresh();
  if (!IsUpdated() && OnTotalsChanged)
    OnTotalsChanged(this);
}

void TsxCloudTagList::SetTotals(std::int64_t AUseCount, double AValue, double AAbsValue)
{
  // The use count is clamped into the unsigned range, so taking a tag's 5 uses from a total of 3
  // gives -2, which is stored as 0. The absolute total is floored at 0, while the value total may
  // go negative.
  const auto count = static_cast<std::uint32_t>(std::clamp<std::int64_t>(AUseCount, 0, UINT32_MAX));
  const double absValue = std::max(0.0, AAbsValue);
  // The clamped values are compared with a floating tolerance, so a difference too small to count
  // still stores the new values but triggers no reset.
  const bool changed = count != FTotalTagUseCount || !sxFloatRoutines::SameFloat(AValue, FTotalValue) ||
                       !sxFloatRoutines::SameFloat(absValue, FTotalAbsValue);
  FTotalTagUseCount = count;
  FTotalValue = AValue;
  FTotalAbsValue = absValue;
  // ranks by value are measured against the absolute total: its change resets them too
  if (changed)
    TotalsChanged();
}

void TsxCloudTagList::ItemChanged(TsxCloudBasedTag* ATag)
{
  if (!ATag || IsUpdated())
    return;
  const TsxTagRankOldValues old = ATag->OldValues();
  // While UpdateAll refreshes ranks, the totals already hold fresh sums, so differences reported
  // here must not be added twice. The event still fires. Example: with a total of 10 uses and a
  // tag going from 3 to 5, the new total is 10 + 5 - 3 = 12.
  if (!FRecounting)
    SetTotals(static_cast<std::int64_t>(FTotalTagUseCount) + ATag->TotalUseCount() - old.Count,
              FTotalValue + ATag->TotalValue() - old.Value, FTotalAbsValue + ATag->TotalAbsValue() - old.Abs);
  if (OnTagRankInfoChanged)
    OnTagRankInfoChanged(ATag, old);
}

void TsxCloudTagList::UpdateAll()
{
  if (IsUpdated())
    return;
  std::int64_t count = 0;
  double value = 0;
  double absValue = 0;
  for (int i = 0; i < Count(); ++i) {
    const TsxCloudBasedTag* tag = GetCloudTag(i);
    count += tag->TotalUseCount();
    value += tag->TotalValue();
    absValue += tag->TotalAbsValue();
  }
  FTotalTagUseCount = static_cast<std::uint32_t>(std::clamp<std::int64_t>(count, 0, UINT32_MAX));
  FTotalValue = value;
  FTotalAbsValue = absValue;
  // The flag is cleared again on any exception before rethrowing, so later ItemChanged calls go
  // back to updating the totals.
  FRecounting = true;
  try {
    for (int i = Count() - 1; i >= 0; --i)
      if (TsxTagRankInfo* rank = GetCloudTag(i)->TagRankInfo())
        rank->Refresh();
  } catch (...) {
    FRecounting = false;
    throw;
  }
  FRecounting = false;
  TotalsChanged();
}

void TsxCloudTagList::DoEndUpdate()
{
  // UpdateAll returns at once while IsUpdated holds, so the base closes its bracket first.
  TsxCustomTagList::DoEndUpdate();
  UpdateAll();
}

void TsxCloudTagList::Notify(TsxCollectionItem* AItem, TsxCollectionNotification AAction)
{
  auto* tag = dynamic_cast<TsxCloudBasedTag*>(AItem);
  if (!tag)
    return;
  // Any action other than cnAdded is treated as a removal.
  if (AAction == TsxCollectionNotification::cnAdded) {
    // The handler captures this list and is dropped again on removal, so a tag that has left never
    // calls back into it.
    tag->OnDetailValueChanged = [this](int ATagIndex, int ADetailIndex, double AOldValue) {
      if (!IsUpdated() && OnTagDetailValueChanged)
        OnTagDetailValueChanged(ATagIndex, ADetailIndex, AOldValue);
    };
    SetTotals(static_cast<std::int64_t>(FTotalTagUseCount) + tag->TotalUseCount(), FTotalValue + tag->TotalValue(),
              FTotalAbsValue + tag->TotalAbsValue());
    if (AfterAddTag)
      AfterAddTag(this, tag->Index());
  } else {
    // BeforeDeleteTag fires while the tag still holds its index and before the totals lose its
    // share.
    if (BeforeDeleteTag)
      BeforeDeleteTag(this, tag->Index());
    tag->OnDetailValueChanged = nullptr;
    // a tag that leaves takes its share of the totals with it
    SetTotals(static_cast<std::int64_t>(FTotalTagUseCount) - tag->TotalUseCount(), FTotalValue - tag->TotalValue(),
              FTotalAbsValue - tag->TotalAbsValue());
  }
}
