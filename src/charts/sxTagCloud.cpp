/*
 * Shows a list of tags as a cloud of word labels that wrap into lines and scroll vertically. The
 * cloud creates and owns its tag list and reacts to the list's callbacks. Added tags get their
 * labels moved into the cloud and a higher use count. Rank and totals changes lay the words out
 * again, and clicks are passed on and may delete the tag. Layout runs through RealignTags, which
 * is skipped while the list updates or aligning is disabled, and which guards against reentry. A
 * deleted entity arrives as a posted message and its tag is removed later, from the event loop.
 */
#include "charts/sxTagCloud.h"

#include "charts/sxTagLabel.h"
#include "core/sxExceptions.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxNotificatorClass.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "platform/sxColor.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <exception>
#include <vector>

namespace {

constexpr TColor cCloudFontColor = 0xC4794D;
constexpr TColor cEmptyTextColor = 0x99A9AC;
constexpr int cEmptyTextFontSize = 9;
constexpr int cEmptyTextIndent = 4;
// Room left under the last line when the words do not fit.
constexpr int cScrollReserve = 10;

} // namespace

TsxTagCloud::TsxTagCloud(QWidget* AParent)
  : TsxWinScrollingControl(AParent),
    FOwnTagList(std::make_unique<TsxCloudTagList>(this)),
    FTagList(FOwnTagList.get()),
    FAlphabetSorter(std::make_unique<TsxTagSorterA>())
{
  setFocusPolicy(Qt::NoFocus);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, sxColor::ToQColor(cCloudFontColor));
  setPalette(p);
  SetBorderStyle(TsxBorderStyle::bsSingle);

  // These callbacks capture the cloud, so the list must not outlive it; the destructor frees the
  // list first.
  FTagList->OnTagRankInfoChanged = [this](TsxObject* ATag, const TsxTagRankOldValues& AOld) {
    TagRankChanged(ATag, AOld);
  };
  FTagList->OnTotalsChanged = [this](TsxObject*) { RealignTags(); };
  FTagList->OnTagClick = [this](TsxObject* ASender) { TagClicked(ASender); };
  FTagList->AfterAddTag = [this](TsxObject* AList, int AIndex) { TagAdded(AList, AIndex); };
  FTagList->SetSorter(FAlphabetSorter.get());
}

TsxTagCloud::~TsxTagCloud()
{
  // Marking the cloud as destroying first makes any paint during teardown stop before the words.
  SetLoadingOrDestroying(true);
  // the words are children of the cloud: they go with their tags, before the widget
  FOwnTagList.reset();
}

int TsxTagCloud::Append(const QString& ATagName, const QByteArray& ATagGroupName)
{
  // An existing tag of that name is reused and still passes through TagAdded, which raises its use
  // count. A negative index from Add is returned unchanged.
  int index = FTagList->IndexOf(ATagName);
  if (index < 0)
    index = FTagList->Add(ATagName, ATagGroupName);
  if (index >= 0)
    TagAdded(FTagList, index);
  return index;
}

int TsxTagCloud::Append(const QUuid& ATagID, IsxEntityRepository* ATagRepository, const QByteArray& ATagGroupName)
{
  int index = FTagList->IndexOf(ATagID);
  if (index < 0)
    index = FTagList->Add(ATagID, ATagRepository, ATagGroupName);
  if (index >= 0)
    TagAdded(FTagList, index);
  return index;
}

bool TsxTagCloud::Remove(int AIndex)
{
  // OnDelete can veto by clearing canDelete. It is asked even for a negative index, which then
  // returns false.
  bool canDelete = true;
  if (OnDelete)
    OnDelete(AIndex, canDelete);
  if (!canDelete || AIndex < 0)
    return false;
  return FTagList->Delete(AIndex);
}

bool TsxTagCloud::Remove(const QString& ATagName)
{
  // An unknown name gives a negative index, so the call returns false after OnDelete was asked.
  return Remove(FTagList->IndexOf(ATagName));
}

void TsxTagCloud::EndUpdate()
{
  FTagList->EndUpdate();
  if (!IsUpdated())
    AfterEndUpdate();
}

void TsxTagCloud::EnableAlign()
{
  // Calls at zero are ignored. The words are laid out again only when the count drops back to
  // zero.
  if (FAlignDisabled <= 0)
    return;
  if (--FAlignDisabled == 0)
    RealignTags();
}

void TsxTagCloud::SetTextOnEmptyCloud(const QString& AValue)
{
  if (AValue == FTextOnEmptyCloud)
    return;
  FTextOnEmptyCloud = AValue;
  update();
}

void TsxTagCloud::SetStaticFontSize(int AValue)
{
  if (AValue == FStaticFontSize)
    return;
  FStaticFontSize = AValue;
  FTagList->SetStaticFontSize(AValue);
  update();
}

void TsxTagCloud::SetDetailValuesCount(int AValue)
{
  if (AValue == FDetailValuesCount)
    return;
  FDetailValuesCount = AValue;
  // Existing tags take the new count here; tags added later get it in TagAdded.
  for (int i = 0; i < FTagList->Count(); ++i)
    FTagList->GetCloudTag(i)->DetailValues()->SetValuesCount(AValue);
}

void TsxTagCloud::SetHeightHint(int AValue)
{
  if (AValue == FHeightHint)
    return;
  FHeightHint = AValue;
  // A positive hint fixes the height to it. Zero or less gives the height back to the layout's
  // preferred size.
  setSizePolicy(sizePolicy().horizontalPolicy(), AValue > 0 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  updateGeometry();
}

int TsxTagCloud::OneLineHeight() const
{
  QFont words = font();
  if (FStaticFontSize > 0)
    words.setPointSize(FStaticFontSize);
  int line = QFontMetrics(words).height();
  for (int i = 0; i < FTagList->Count(); ++i)
    if (const TsxTagLabel* label = FTagList->GetCloudTag(i)->TagLabel(); label && label->parentWidget() == this)
      line = std::max(line, label->sizeHint().height());
  // One line is the taller of the word font's line and every own label's hint, plus the frame
  // outside the contents rectangle.
  return line + height() - contentsRect().height();
}

QSize TsxTagCloud::sizeHint() const
{
  const QSize hint = TsxWinScrollingControl::sizeHint();
  return FHeightHint > 0 ? QSize(hint.width(), FHeightHint) : hint;
}

void TsxTagCloud::SetShowHidden(bool AValue)
{
  if (AValue == FShowHidden)
    return;
  FShowHidden = AValue;
  RealignTags();
}

void TsxTagCloud::TagAdded(TsxObject*, int AIndex)
{
  if (AIndex < 0 || AIndex >= FTagList->Count())
    return;
  TsxCloudBasedTag* tag = FTagList->GetCloudTag(AIndex);
  FAlignedWidth = 0;
  tag->DetailValues()->SetValuesCount(FDetailValuesCount);
  tag->OnMouseEnter = OnTagMouseEnter;
  tag->OnMouseLeave = OnTagMouseLeave;
  // the word joins the cloud before the new use count lays the cloud out
  if (TsxTagLabel* label = tag->TagLabel()) {
    if (label->parentWidget() != this)
      label->setParent(this);
    // A label stays hidden during an update, and for a hidden tag unless hidden tags are shown.
    // LayoutTags shows it when it places it.
    label->setVisible(!IsUpdated() && !(tag->Hidden() && !FShowHidden));
    label->lower();
  }
  tag->SetTotalUseCount(tag->TotalUseCount() + 1);
}

void TsxTagCloud::TagClicked(TsxObject* ASender)
{
  auto* tag = dynamic_cast<TsxCloudBasedTag*>(ASender);
  const int index = FTagList->IndexOf(tag);
  FAlignedWidth = 0;
  if (OnTagClick)
    OnTagClick(FTagList, index);
  if (OnTagCloudClick)
    OnTagCloudClick(this, index);
  // Deleting on click only happens when FDeleteOnClick is set and the sender really was a cloud
  // tag.
  if (!FDeleteOnClick || !tag)
    return;
  // the handlers may have moved or deleted the tag: delete it only where it still is
  for (int i = 0; i < FTagList->Count(); ++i)
    if (FTagList->GetCloudTag(i) == tag) {
      FTagList->Delete(i);
      return;
    }
}

void TsxTagCloud::TagRankChanged(TsxObject* ATag, const TsxTagRankOldValues& AOldValues)
{
  if (OnTagRankChanged)
    OnTagRankChanged(ATag, AOldValues);
  RealignTags();
}

void TsxTagCloud::RealignTags()
{
  if (!FTagList || FTagList->IsUpdated() || AlignDisabled())
    return;
  // A layout already running is not started again, but the cloud still repaints. The flag is
  // cleared before an exception is rethrown, so later layouts are not blocked.
  if (!FIsAligning) {
    FIsAligning = true;
    try {
      LayoutTags();
    } catch (...) {
      FIsAligning = false;
      throw;
    }
    FIsAligning = false;
  }
  update();
}

void TsxTagCloud::resizeEvent(QResizeEvent* AEvent)
{
  TsxWinScrollingControl::resizeEvent(AEvent);
  FAlignedWidth = 0;
  RealignTags();
}

bool TsxTagCloud::TakesPart(TsxCloudBasedTag* ATag)
{
  // Tags of rank zero or less never get a place. Hidden tags are left out unless FShowHidden is
  // set, and their labels are hidden here because the layout only shows labels.
  if (ATag->Rank() <= 0)
    return false;
  if (ATag->Hidden() && !FShowHidden) {
    if (TsxTagLabel* label = ATag->TagLabel())
      label->hide();
    return false;
  }
  return true;
}

void TsxTagCloud::LayoutTags()
{
  if (!FTagList || FTagList->IsUpdated())
    return;
  const QRect client = contentsRect();
  // twice at most: showing or hiding the scroll bar changes the width left for the words
  for (int pass = 0; pass < 2; ++pass) {
    const int width = client.width() - VertScrollWidth();
    FAlignedWidth = width;
    const int count = FTagList->Count();
    std::vector<bool> takesPart(static_cast<size_t>(count), false);
    // y starts above the contents by the scroll position, so the words move up as the cloud
    // scrolls.
    int y = client.top() - ScrollPos();
    int first = 0;
    int lineHeight = 0;
    int lineWidth = 0;
    auto placeLine = [&](int ALast) {
      int left = client.left();
      for (int j = first; j <= ALast; ++j) {
        if (!takesPart[static_cast<size_t>(j)])
          continue;
        TsxTagLabel* label = FTagList->GetCloudTag(j)->TagLabel();
        if (!label || label->parentWidget() != this)
          continue;
        // A word lower than its line is centred in it; in a 24-pixel line, a 16-pixel label moves
        // down 4.
        const int top = label->height() < lineHeight ? y + (lineHeight - label->height()) / 2 : y;
        label->move(left, top);
        label->show();
        left += label->width() + WordSpacing;
      }
    };
    // The loop runs one step past the last tag so that the final line is placed as well.
    for (int i = 0; i <= count; ++i) {
      TsxCloudBasedTag* tag = i < count ? FTagList->GetCloudTag(i) : nullptr;
      TsxTagLabel* label = tag ? tag->TagLabel() : nullptr;
      const bool takes = tag && TakesPart(tag) && label && label->parentWidget() == this;
      if (takes) {
        takesPart[static_cast<size_t>(i)] = true;
        // the word takes the cloud's look and its own size before it is fitted
        if (label->font().family() != font().family()) {
          QFont f = label->font();
          f.setFamily(font().family());
          label->setFont(f);
        }
        const QColor color = palette().color(QPalette::WindowText);
        if (label->FontColor() != color)
          label->SetFontColor(color);
        label->AdjustBounds();
      }
      // A line breaks before a word that would overflow, but never while the line is empty, so an
      // over-wide word gets a line of its own. Example: width 200 and spacing 5 with words of 90
      // and 80 gives 180, so a third word of 30 starts a new line.
      if (i == count || (takes && lineHeight > 0 && lineWidth + label->width() > width)) {
        placeLine(i - 1);
        first = i;
        y += lineHeight;
        lineHeight = 0;
        lineWidth = 0;
      }
      if (takes) {
        lineHeight = std::max(lineHeight, label->height());
        lineWidth += label->width() + WordSpacing;
      }
    }
    const bool wasShowing = VertScrollBarShowing();
    try {
      // The content height undoes the scroll offset. The scroll range leaves cScrollReserve pixels
      // below the last line.
      const int contentHeight = y + ScrollPos() - client.top();
      const bool show = contentHeight > height();
      SetVertScrollBarShowing(show);
      if (show)
        SetScrollRange(contentHeight - height() + cScrollReserve);
    } catch (const std::exception& E) {
      sxNotificator::LogException(E, QStringLiteral("ScrollRange error: "));
      return;
    }
    // An unchanged scroll bar means the width was right. Otherwise the words are laid out once
    // more with the width the bar now leaves.
    if (VertScrollBarShowing() == wasShowing)
      return;
  }
}

void TsxTagCloud::Paint()
{
  try {
    TsxWinScrollingControl::Paint();
    QPainter* canvas = Canvas();
    if (!canvas)
      return;
    if (BorderStyle() == TsxBorderStyle::bsSingle) {
      canvas->setPen(palette().color(QPalette::Mid));
      canvas->setBrush(Qt::NoBrush);
      canvas->drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // The border is drawn even during an update or teardown, but the text of an empty cloud is
    // not.
    if (FTagList->IsUpdated() || IsLoadingOrDestroying())
      return;
    if (FTagList->Count() == 0 && !FTextOnEmptyCloud.isEmpty()) {
      QFont f = font();
      f.setPointSize(cEmptyTextFontSize);
      canvas->setFont(f);
      canvas->setPen(sxColor::ToQColor(cEmptyTextColor));
      canvas->drawText(ClientRect().adjusted(cEmptyTextIndent, cEmptyTextIndent, 0, 0),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FTextOnEmptyCloud);
    }
  } catch (const std::exception& E) {
    sxNotificator::Error<EsxPaintError>(QString::fromLatin1(className()) + QStringLiteral(": ") +
                                        sxExceptionMessage(E));
  }
}

void TsxTagCloud::EntityDeleted(const QUuid& AID)
{
  // Removal is deferred to a posted message carrying the ID as text, so the tag goes later, from
  // the event loop.
  QCoreApplication::postEvent(this, new TsxEntityDeletedMessage(sxGUIDRoutines::GUIDToAnsiString(AID)));
}

bool TsxTagCloud::event(QEvent* AEvent)
{
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent);
      message && message->Msg() == sxMoneyMessages::WM_SXENTITYDELETED) {
    // The message is marked handled with result 0 and consumed even when it is not the expected
    // message type.
    const_cast<TsxMessageEvent*>(message)->SetResult(0);
    if (auto* deleted = dynamic_cast<const TsxEntityDeletedMessage*>(message))
      EntityDeletedMessage(*deleted);
    return true;
  }
  return TsxWinScrollingControl::event(AEvent);
}

void TsxTagCloud::EntityDeletedMessage(const TsxEntityDeletedMessage& AMessage)
{
  // The list stays locked for the whole lookup and removal.
  TsxItemsLockGuard guard(*FTagList);
  QUuid id;
  // Text that does not parse, or a null ID, removes nothing.
  if (!sxGUIDRoutines::TryAnsiTextToGUID(AMessage.GUIDText(), id) || id.isNull())
    return;
  // Going through Remove lets OnDelete still keep the tag.
  if (const int index = FTagList->IndexOf(id); index >= 0)
    Remove(index);
}
