/*
 * Implements a tag that a cloud shows as a word label, weighed against its list by a rank-info
 * object and carrying plan and fact detail values made on first read. Make resets the defaults and
 * runs PrepareToJoin, so the label and rank info exist before the tag joins a list; SetCollection
 * runs the same preparation when the tag moves. A rank change comes back through the rank info's
 * callback into RankInfoChanged, which restyles and sizes the word and then tells the list and
 * OnTagRankChanged. Label events are passed on to the tag's handlers, and a click is passed on to
 * the list too.
 */
#include "charts/sxCloudBasedTag.h"

#include "charts/sxCloudTagList.h"
#include "charts/sxTagLabel.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxWinControlSizeGrip.h"
#include "grid/sxWinScrollingControl.h"
#include "money/sxIEntity.h"
#include "platform/sxColor.h"

#include <QWidget>
#include <climits>
#include <cmath>

namespace {

constexpr TColor cTagFontColor = 0xC4794D;

} // namespace

TsxCloudBasedTag::TsxCloudBasedTag(TsxInterfacedCollection* ACollection) : TsxEntityBasedTag(ACollection) {}

TsxCloudBasedTag::~TsxCloudBasedTag()
{
  DestroyTagLabel();
}

std::unique_ptr<TsxCollectionItem> TsxCloudBasedTag::Make(TsxInterfacedCollection* ACollection)
{
  auto tag = std::make_unique<TsxCloudBasedTag>(ACollection);
  tag->InitDefaults();
  tag->PrepareToJoin(ACollection);
  return tag;
}

// FTagLabel is cleared before the label is released, so any call back into the tag meanwhile finds
// no label. While InClick answers true, deletion is left to the event loop through deleteLater;
// otherwise the label is deleted at once.
void TsxCloudBasedTag::DestroyTagLabel()
{
  if (TsxTagLabel* label = FTagLabel) {
    FTagLabel = nullptr;
    label->ReleaseTag();
    label->hide();
    if (label->InClick())
      label->deleteLater();
    else
      delete label;
  }
}

void TsxCloudBasedTag::InitDefaults()
{
  TsxEntityBasedTag::InitDefaults();
  FTagID = QUuid();
  FTagName.clear();
  FDetailValues.reset();
  OnClick = nullptr;
  OnDetailValueChanged = nullptr;
  OnMouseEnter = nullptr;
  OnMouseLeave = nullptr;
  OnTagRankChanged = nullptr;
  FOldValues = TsxTagRankOldValues();
}

TsxCloudTagList* TsxCloudBasedTag::CloudList() const
{
  return dynamic_cast<TsxCloudTagList*>(Collection());
}

// The word and the weight are copied only when both tags have them. The destination's entity
// binding is remade only when this tag has an entity.
void TsxCloudBasedTag::AssignTo(TsxCustomTag& ADest) const
{
  auto* dest = dynamic_cast<TsxCloudBasedTag*>(&ADest);
  if (!dest)
    sxNotificator::Error(QStringLiteral("Cannot assign a TsxCloudBasedTag to a tag of another class."));
  if (dest == this)
    return;
  dest->SetTagName(TagName());
  dest->SetTagID(TagID());
  if (FTagLabel && dest->FTagLabel)
    FTagLabel->AssignTo(*dest->FTagLabel);
  if (FTagRankInfo && dest->FTagRankInfo)
    dest->FTagRankInfo->Assign(*FTagRankInfo);
  if (const std::shared_ptr<IsxEntity> entity = TagEntity())
    dest->CreateEntityInstance(entity);
  dest->SetGroupName(FGroupName);
}

// This runs while Collection() is still the old list, so comparing AValue with it tells a move
// from a first join. On a move, the existing word is hidden and taken off its old cloud. On a
// first join, the rank info is made with AValue cast to a cloud tag list, which is null for any
// other kind of list.
void TsxCloudBasedTag::PrepareToJoin(TsxInterfacedCollection* AValue)
{
  if (!AValue)
    return;
  if (!FTagLabel)
    CreateTagLabel();
  else if (AValue != Collection() && FTagLabel) {
    FTagLabel->hide();
    FTagLabel->setParent(nullptr);
  }
  if (FTagRankInfo) {
    if (AValue != Collection() || !FTagRankInfo->Owner())
      FTagRankInfo->SetOwner(AValue);
  } else {
    FTagRankInfo = std::make_unique<TsxTagRankInfo>(dynamic_cast<TsxCloudTagList*>(AValue), TagName());
    FTagRankInfo->OnTagRankInfoChanged = [this](TsxObject*, const TsxTagRankOldValues& AOld) { RankInfoChanged(AOld); };
  }
}

// PrepareToJoin has to come before the base class switches the list, because it compares AValue
// with the current one. UpdateLabel runs after the switch, so the word is sized against the new
// list.
void TsxCloudBasedTag::SetCollection(TsxInterfacedCollection* AValue)
{
  if (!AValue || AValue == Collection())
    return;
  PrepareToJoin(AValue);
  TsxEntityBasedTag::SetCollection(AValue);
  UpdateLabel();
}

QUuid TsxCloudBasedTag::TagID() const
{
  const std::shared_ptr<IsxEntity> entity = TagEntity();
  return entity ? entity->GetID() : FTagID;
}

QString TsxCloudBasedTag::TagName() const
{
  const std::shared_ptr<IsxEntity> entity = TagEntity();
  return entity ? entity->GetTitle() : FTagName;
}

void TsxCloudBasedTag::SetTagName(const QString& AValue)
{
  FTagName = AValue;
  if (FTagLabel)
    FTagLabel->setText(AValue);
}

// A label with no parent widget stays hidden even when the tag is not hidden.
void TsxCloudBasedTag::SetHidden(bool AValue)
{
  TsxEntityBasedTag::SetHidden(AValue);
  // a word without a cloud never shows: it would become a window of its own
  if (FTagLabel)
    FTagLabel->setVisible(!AValue && FTagLabel->parentWidget());
}

void TsxCloudBasedTag::EntityRemoved(const void*)
{
  if (TsxCloudTagList* list = CloudList())
    if (auto* owner = dynamic_cast<IsxEntityInstanceOwner*>(list->TagCloud()))
      owner->EntityDeleted(TagID());
}

void TsxCloudBasedTag::RecalcRank()
{
  if (FTagRankInfo)
    FTagRankInfo->RecalcRank();
  UpdateLabel();
}

void TsxCloudBasedTag::ResetRank()
{
  if (FTagRankInfo)
    FTagRankInfo->ResetRank();
}

// When the list has a fixed size other than 0, that size is used even while the rank is negative.
// The font is written only when the point size differs, so an unchanged size leaves the label's
// font untouched.
void TsxCloudBasedTag::UpdateFontSize()
{
  if (!FTagLabel || !FTagRankInfo)
    return;
  TsxCloudTagList* list = CloudList();
  const int staticSize = list ? list->StaticFontSize() : 0;
  const double rank = FTagRankInfo->Rank();
  if (staticSize == 0 && rank < 0)
    return; // not ranked yet (the list is inside an update bracket)
  const int size = TsxTagRankInfo::FontSizeOfRank(rank, staticSize);
  if (FTagLabel->font().pointSize() != size) {
    QFont f = FTagLabel->font();
    f.setPointSize(size);
    FTagLabel->setFont(f);
  }
}

void TsxCloudBasedTag::UpdateLabel()
{
  if (!FTagLabel)
    return;
  if (TsxCloudTagList* list = CloudList(); list && list->IsUpdated())
    return;
  UpdateFontSize();
  FTagLabel->update();
}

void TsxCloudBasedTag::CreateTagLabel()
{
  FTagLabel = new TsxTagLabel(this);
  FTagLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FTagLabel->SetFontColor(sxColor::ToQColor(cTagFontColor));
  FTagLabel->setText(TagName());
  FTagLabel->hide();
}

void TsxCloudBasedTag::TagLabelMouseEnter()
{
  if (OnMouseEnter)
    OnMouseEnter(Collection(), Index());
}

void TsxCloudBasedTag::TagLabelMouseLeave()
{
  if (OnMouseLeave)
    OnMouseLeave(Collection(), Index());
}

void TsxCloudBasedTag::TagLabelClick()
{
  if (OnClick)
    OnClick(this);
  // the list's click may delete this tag: nothing of it is touched afterwards
  if (TsxCloudTagList* list = CloudList())
    list->TagClicked(this);
}

// Both lists share one handler, and it drops the sending list, so OnDetailValueChanged cannot tell
// a plan change from a fact change.
TsxTagDetailValues* TsxCloudBasedTag::DetailValues()
{
  if (!FDetailValues) {
    FDetailValues = std::make_unique<TsxTagDetailValues>();
    auto changed = [this](TsxRealValuesCollection*, int AItemIndex, double AOldValue) {
      DetailValueChanged(AItemIndex, AOldValue);
    };
    FDetailValues->FactValues()->OnValueChanged = changed;
    FDetailValues->PlanValues()->OnValueChanged = changed;
  }
  return FDetailValues.get();
}

void TsxCloudBasedTag::DetailValueChanged(int ADetailIndex, double AOldValue)
{
  if (OnDetailValueChanged)
    OnDetailValueChanged(Index(), ADetailIndex, AOldValue);
}

std::uint32_t TsxCloudBasedTag::TotalUseCount() const
{
  return FTagRankInfo ? FTagRankInfo->TotalUseCount() : 0;
}

void TsxCloudBasedTag::SetTotalUseCount(std::uint32_t AValue)
{
  if (FTagRankInfo)
    FTagRankInfo->SetTotalUseCount(AValue);
}

double TsxCloudBasedTag::TotalValue() const
{
  return FTagRankInfo ? FTagRankInfo->TotalValue() : 0;
}

void TsxCloudBasedTag::SetTotalValue(double AValue)
{
  if (FTagRankInfo)
    FTagRankInfo->SetTotalValue(AValue);
}

double TsxCloudBasedTag::TotalAbsValue() const
{
  return FTagRankInfo ? FTagRankInfo->TotalAbsValue() : 0;
}

void TsxCloudBasedTag::SetTotalAbsValue(double AValue)
{
  if (FTagRankInfo)
    FTagRankInfo->SetTotalAbsValue(AValue);
}

// A tag with no rank info answers -1. Otherwise nearbyint rounds under the current rounding mode;
// with the default mode, 2.5 gives 2 and 3.5 gives 4.
int TsxCloudBasedTag::Rank()
{
  const double rank = FTagRankInfo ? FTagRankInfo->Rank() : -1;
  UpdateFontSize();
  if (rank >= static_cast<double>(INT_MAX))
    return INT_MAX;
  return static_cast<int>(std::nearbyint(rank));
}

// The font is written back only when one of underline, bold, italic or strike-out was set.
// FOldValues is stored before the list and the handler are told, so OldValues() already answers
// these totals when they run.
void TsxCloudBasedTag::RankInfoChanged(const TsxTagRankOldValues& AOldValues)
{
  if (FTagLabel) {
    FTagLabel->setAlignment(Qt::AlignCenter);
    FTagLabel->setText(TagName());
    QFont f = FTagLabel->font();
    if (f.underline() || f.bold() || f.italic() || f.strikeOut()) {
      f.setUnderline(false);
      f.setBold(false);
      f.setItalic(false);
      f.setStrikeOut(false);
      FTagLabel->setFont(f);
    }
  }
  UpdateLabel();
  FOldValues = AOldValues;
  if (TsxCloudTagList* list = CloudList())
    list->ItemChanged(this);
  if (OnTagRankChanged)
    OnTagRankChanged(FTagRankInfo.get(), AOldValues);
}
