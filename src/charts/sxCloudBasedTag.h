#pragma once
// A tag as a cloud shows it: a word, a weight measured against its list, per-period plan
// and fact values, and the name of the cloud it came from. Its ID and name are its
// entity's when it stands for one, else its own.

#include "charts/sxTagDetailValues.h"
#include "charts/sxTagLabel.h"
#include "charts/sxTagRankInfo.h"
#include "money/sxTags.h"

#include <QByteArray>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>

class TsxCloudTagList;

// A detail value of a tag changed: the tag's index, the value's index, the value before.
using TsxOnTagDetailValueChangedEvent = std::function<void(int ATagIndex, int ADetailIndex, double AOldValue)>;
// Something happened to the tag at AIndex of ATagList.
using TsxTagNotifyEvent = std::function<void(TsxObject* ATagList, int AIndex)>;
using TsxTagClickEvent = std::function<void(TsxObject* ASender)>;

class TsxCloudBasedTag : public TsxEntityBasedTag
{
public:
  explicit TsxCloudBasedTag(TsxInterfacedCollection* ACollection);
  ~TsxCloudBasedTag() override;

  // The list's item class: the tag gets its word and its weight before it joins.
  static std::unique_ptr<TsxCollectionItem> Make(TsxInterfacedCollection* ACollection);

  // Copies name, ID, word, weight, entity binding and group name; any other destination
  // than a cloud tag raises.
  void AssignTo(TsxCustomTag& ADest) const;
  // Moves the tag into another list: the word leaves its old cloud, the weight is measured
  // against the new list, and the new cloud adopts the word.
  void SetCollection(TsxInterfacedCollection* AValue) override;
  // No ID, no name, no detail values, no handlers, old totals 0.
  void InitDefaults() override;

  QUuid TagID() const override;
  void SetTagID(const QUuid& AValue) override { FTagID = AValue; }
  QString TagName() const override;
  // Stores the name and shows it on the word.
  void SetTagName(const QString& AValue) override;
  // The word shows exactly when the tag is not hidden.
  void SetHidden(bool AValue) override;
  // Tells the cloud that shows the tag, which drops it.
  void EntityRemoved(const void* ASender) override;

  void RecalcRank();
  void ResetRank();
  // Sizes the word by the rank, or by the list's fixed size.
  virtual void UpdateFontSize();
  // Unless the word is missing or the list is inside an update bracket: the font size
  // follows the rank and the word repaints.
  void UpdateLabel();

  // Handlers of the word.
  void TagLabelMouseEnter();
  void TagLabelMouseLeave();
  void TagLabelClick();

  TsxTagLabel* TagLabel() const { return FTagLabel; }
  TsxTagRankInfo* TagRankInfo() const { return FTagRankInfo.get(); }
  // Made on first read, with the value-changed events of both lists hooked.
  TsxTagDetailValues* DetailValues();
  bool HasDetailValues() const { return FDetailValues != nullptr; }
  const TsxTagRankOldValues& OldValues() const { return FOldValues; }
  // The list the tag belongs to when it is a cloud tag list.
  TsxCloudTagList* CloudList() const;

  std::uint32_t TotalUseCount() const;
  void SetTotalUseCount(std::uint32_t AValue);
  double TotalValue() const;
  void SetTotalValue(double AValue);
  double TotalAbsValue() const;
  void SetTotalAbsValue(double AValue);
  // The weight's rank rounded (halves to even, capped at the largest int); reading it
  // also sizes the word.
  int Rank();

  const QByteArray& GroupName() const { return FGroupName; }
  void SetGroupName(const QByteArray& AValue) { FGroupName = AValue; }

  TsxTagClickEvent OnClick;
  TsxOnTagDetailValueChangedEvent OnDetailValueChanged;
  TsxTagNotifyEvent OnMouseEnter;
  TsxTagNotifyEvent OnMouseLeave;
  TsxOnTagRankInfoChangedEvent OnTagRankChanged;

protected:
  // Makes the word when the tag first joins a list.
  virtual void CreateTagLabel();

private:
  // Steps of joining AValue before the tag moves there.
  void PrepareToJoin(TsxInterfacedCollection* AValue);
  // The weight changed: the word shows the name plainly, is sized, and the list counts
  // the change.
  void RankInfoChanged(const TsxTagRankOldValues& AOldValues);
  void DetailValueChanged(int ADetailIndex, double AOldValue);
  void DestroyTagLabel();

  // What the cloud shows
  QPointer<TsxTagLabel> FTagLabel; // owned (the cloud is only its parent)
  std::unique_ptr<TsxTagRankInfo> FTagRankInfo;
  std::unique_ptr<TsxTagDetailValues> FDetailValues;
  TsxTagRankOldValues FOldValues;
  QByteArray FGroupName;
  // A tag without entity
  QUuid FTagID;
  QString FTagName;
};
