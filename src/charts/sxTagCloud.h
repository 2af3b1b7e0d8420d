#pragma once
// A cloud of tags: clickable words laid out left to right in lines, each sized by its
// tag's rank unless a fixed size is set, with its own vertical scroll bar when the words
// do not fit. A tag moves between clouds by moving into another cloud's list.

#include "charts/sxCloudTagList.h"
#include "charts/sxITagCloud.h"
#include "charts/sxTagSorterA.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxWinControlSizeGrip.h"
#include "grid/sxWinScrollingControl.h"
#include "money/sxIEntity.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class IsxEntityRepository;
class TsxEntityDeletedMessage;

class TsxTagCloud;
// A word of the cloud was clicked: the cloud and the tag's index.
using TsxTagCloudNotifyEvent = std::function<void(TsxTagCloud* ACloud, int AIndex)>;

// Asked before a tag is removed; clear ACanDelete to keep it.
using TsxOnDeleteTagFromCloudEvent = std::function<void(int AIndex, bool& ACanDelete)>;

class TsxTagCloud : public TsxWinScrollingControl,
                    public IsxEntityInstanceOwner,
                    public IsxThreadUpdLock,
                    public IsxTagCloud
{
public:
  // Words are this far apart in a line.
  static constexpr int WordSpacing = 16;

  explicit TsxTagCloud(QWidget* AParent = nullptr);
  ~TsxTagCloud() override;

  const char* className() const override { return "TsxTagCloud"; }

  // Adds the tag when the cloud has none of that name (ID) and counts one more use of
  // it; its index, or -1 when it cannot be added. A tag new to the cloud starts with two
  // uses (one for joining, one for the append).
  int Append(const QString& ATagName, const QByteArray& ATagGroupName);
  int Append(const QUuid& ATagID, IsxEntityRepository* ATagRepository, const QByteArray& ATagGroupName);
  // OnDelete may keep the tag; whether it was deleted.
  bool Remove(int AIndex);
  bool Remove(const QString& ATagName);

  // IsxThreadUpdLock: the list's brackets; the end of the outermost realigns.
  std::recursive_mutex& GetUpdateLockObject() override { return FTagList->GetUpdateLockObject(); }
  void BeginUpdate() override { FTagList->BeginUpdate(); }
  void EndUpdate() override;
  void AfterEndUpdate() override { RealignTags(); }
  bool IsUpdated() const override { return FTagList->IsUpdated(); }
  int UpdateCount() const override { return FTagList->UpdateCount(); }

  // Nested brackets that hold the layout back; the outermost end lays out again.
  void DisableAlign() { ++FAlignDisabled; }
  void EnableAlign();
  bool AlignDisabled() const { return FAlignDisabled > 0; }

  // IsxEntityInstanceOwner: posts the deleted-entity message to the cloud itself.
  void EntityDeleted(const QUuid& AID) override;

  // Lays the words out and invalidates, unless in an update bracket or with the layout
  // held back.
  void RealignTags();
  // Places the words line by line and sets the scroll bar.
  void LayoutTags();

  TsxCloudTagList* TagList() const { return FTagList; }
  // Only the reference changes; the cloud's own list stays its own.
  void SetTagList(TsxCloudTagList* AValue) { FTagList = AValue; }
  TsxTagSorterA* AlphabetSorter() const { return FAlphabetSorter.get(); }

  std::uint32_t TotalTagUseCount() const { return FTagList->TotalTagUseCount(); }
  double TotalTagValue() const { return FTagList->TotalValue(); }

  QByteArray CloudName() const { return objectName().toLatin1(); }
  void SetCloudName(const QByteArray& AValue) { setObjectName(QString::fromLatin1(AValue)); }
  const QString& TextOnEmptyCloud() const { return FTextOnEmptyCloud; }
  void SetTextOnEmptyCloud(const QString& AValue);
  bool DeleteOnClick() const { return FDeleteOnClick; }
  void SetDeleteOnClick(bool AValue) { FDeleteOnClick = AValue; }
  int StaticFontSize() const { return FStaticFontSize; }
  // The height that shows one line of its words whole, its frame included: the least a field of
  // tags may be given, since a word cut at its bottom reads as another.
  int OneLineHeight() const;
  void SetStaticFontSize(int AValue);
  int DetailValuesCount() const { return FDetailValuesCount; }
  // Every tag's detail lists get the new length.
  void SetDetailValuesCount(int AValue);
  bool ShowHidden() const { return FShowHidden; }
  void SetShowHidden(bool AValue);
  // The width the last layout used.
  int AlignedWidth() const { return FAlignedWidth; }
  // The cloud's own number (the view keeps a cloud type here).
  int Tag() const { return FTag; }
  void SetTag(int AValue) { FTag = AValue; }

  TsxTagNotifyEvent OnTagClick;
  TsxTagCloudNotifyEvent OnTagCloudClick;
  TsxOnDeleteTagFromCloudEvent OnDelete;
  TsxOnTagRankInfoChangedEvent OnTagRankChanged;
  // Handed to every tag that joins the cloud.
  TsxTagNotifyEvent OnTagMouseEnter;
  TsxTagNotifyEvent OnTagMouseLeave;

  // The height a layout gives the cloud (0: the widget's own hint).
  void SetHeightHint(int AValue);
  QSize sizeHint() const override;

  void Paint() override;

protected:
  bool event(QEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  // Handlers of the list.
  void TagAdded(TsxObject* ATagList, int AIndex);
  void TagClicked(TsxObject* ASender);
  void TagRankChanged(TsxObject* ATag, const TsxTagRankOldValues& AOldValues);
  // A posted deletion: the tag with that ID is removed (OnDelete is asked).
  void EntityDeletedMessage(const TsxEntityDeletedMessage& AMessage);
  bool TakesPart(TsxCloudBasedTag* ATag);

  // The tags
  std::unique_ptr<TsxCloudTagList> FOwnTagList;
  TsxCloudTagList* FTagList; // the own list unless replaced
  std::unique_ptr<TsxTagSorterA> FAlphabetSorter;
  // Settings
  QString FTextOnEmptyCloud;
  bool FDeleteOnClick = false;
  int FStaticFontSize = 0;
  int FDetailValuesCount = 12;
  bool FShowHidden = false;
  int FTag = 0;
  int FHeightHint = 0;
  // Layout
  int FAlignedWidth = 0;
  bool FIsAligning = false;
  int FAlignDisabled = 0;
};
