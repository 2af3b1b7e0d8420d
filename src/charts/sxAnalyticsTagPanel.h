#pragma once
// The tag panel beside the analytics diagram: one cloud per kind of analytics tag, each
// under a caption link, and the cloud of the tags the user put on the diagram. A click on
// a word of a source cloud moves the tag into the selected cloud and adds a chart row and
// a grid row with the tag's per-period values; a click in the selected cloud takes both
// rows away and moves the tag back. The panel remembers per kind the tags last put on
// the diagram, and shows a delayed hint for the word under the mouse.
//
// The panel reaches the diagram, its chart and the analytics grid only through the host
// interface below, which the analytics view implements.

#include "charts/sxCustomChart.h"
#include "charts/sxCustomGraph.h"
#include "charts/sxTagCloud.h"
#include "money/sxIEntity.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QTimer;
class TsxDisplaySettingsController;
class TsxCustomGraphChart;
class TsxHyperlink;
struct TsxMoneyOperationInfo;

// The kinds of analytics tags. Keep the order: the view stores cloud settings by it.
enum class TsxAnalyticsTagCloud : std::uint8_t
{
  ataUnknown,
  ataSaldo,
  ataRests,
  ataCurrency,
  ataQuotes,
  ataUserDefined
};

namespace sxAnalyticsClouds {

constexpr TsxAnalyticsTagCloud FirstCloudType = TsxAnalyticsTagCloud::ataSaldo;
constexpr TsxAnalyticsTagCloud LastCloudType = TsxAnalyticsTagCloud::ataQuotes;
constexpr int TagCloudCount = 6;
// The code of the cloud of selected tags.
inline const QByteArray SelectedCloudCode = "SELECTED";

QByteArray Code(TsxAnalyticsTagCloud AType);
QString Title(TsxAnalyticsTagCloud AType);
// The graph a selected tag of that kind gets on the chart.
TsxGraphType GraphType(TsxAnalyticsTagCloud AType);
// The kind among FirstCloudType..LastCloudType whose code is AGroupName ignoring case;
// ataUnknown for any other.
TsxAnalyticsTagCloud CloudTypeOfGroup(const QByteArray& AGroupName);

} // namespace sxAnalyticsClouds

// What the panel needs of the analytics view: its diagram's chart, the grid rows of the
// selected tags, update sections and display settings.
class IsxAnalyticsTagPanelHost
{
public:
  virtual ~IsxAnalyticsTagPanelHost() = default;
  // The diagram's chart; null while there is none.
  virtual TsxCustomChart* TagPanelChart() = 0;
  // The diagram shows its rows in detail.
  virtual bool TagPanelDetailMode() = 0;
  // An update section of the whole view.
  virtual void BeginViewUpdate() = 0;
  virtual void EndViewUpdate() = 0;
  // The number of periods of the view's grid.
  virtual int TagPanelPeriodCount() = 0;
  // How money is shown; may be null.
  virtual const TsxDisplaySettingsController* TagPanelDisplaySettings() = 0;
  // Adds a top-level grid row for the tag (its appointment code is the name), bound to the
  // entity when there is one, and fills it inside the grid's update section: index 0 of
  // the lists goes to the incoming totals, index i to period i.
  virtual void AddTagRow(const QString& ATagName, const std::shared_ptr<IsxEntity>& AEntity,
                         const std::vector<double>& APlanValues, const std::vector<double>& AFactValues) = 0;
  // One value pair of the tag's grid row (index 0 or below: the incoming totals); nothing
  // when the grid has no row for the tag.
  virtual void SetTagRowValues(const QString& ATagName, int ADetailIndex, double APlan, double AFact) = 0;
  // The tag's grid row goes, when there is one.
  virtual void DeleteTagRow(const QString& ATagName) = 0;
};

class TsxAnalyticsTagPanel : public QWidget
{
public:
  // The hint of the word under the mouse.
  struct TsxTagHintInfo
  {
    QRect Rect;
    QString Text;
  };

  // The panel is built hidden, with every cloud and link; AHost must outlive it.
  TsxAnalyticsTagPanel(IsxAnalyticsTagPanelHost* AHost, QWidget* AParent = nullptr);
  ~TsxAnalyticsTagPanel() override;

  // The cloud of a kind; null for ataUnknown.
  TsxTagCloud* GetTagCloud(TsxAnalyticsTagCloud ACloud) const;
  // "SELECTED" gives the selected cloud; a code of FirstCloudType..LastCloudType (any case)
  // that kind's cloud; any other name null.
  TsxTagCloud* GetTagCloudByName(const QByteArray& ACloudName) const;
  TsxTagCloud* SelectedTags() const { return FSelectedTags; }
  // The kind of a cloud among FirstCloudType..LastCloudType; ataUnknown for any other.
  TsxAnalyticsTagCloud CloudTypeOf(const TsxTagCloud* ACloud) const;

  // The named cloud's tag names; empty when no cloud has that name.
  QString GetSelectedTagNames(const QByteArray& ACloudName) const;
  // Inside an update section of the view: each ";"-separated name that a tag of the named
  // cloud has is selected; other names are skipped.
  void SetSelectedTagNames(const QByteArray& ACloudName, const QString& AValue);
  // The names last put on the diagram from a kind's cloud, each followed by ";"; empty for
  // a name that finds no cloud of FirstCloudType..LastCloudType.
  QString GetLastUsedTags(const QByteArray& ACloudName) const;
  void SetLastUsedTags(const QByteArray& ACloudName, const QString& AValue);
  // Remembers the selected tags per kind; nothing until RestoreLastUsedTags ran once.
  void SaveLastUsedTags();
  // Selects again, kind by kind, the tags remembered.
  void RestoreLastUsedTags();

  // Every tag goes: the selected cloud's, then each source cloud's.
  void ClearTags();
  // Every selected tag goes back, the chart's rows stay.
  void ClearChart() { DeselectAllTags(false); }
  // The clouds and links keep the visibility they were built with.
  void SetCloudVisible(TsxAnalyticsTagCloud, bool) {}
  void SetCloudVisible(TsxTagCloud* ACloud, bool AVisible);
  // Nothing fills the source clouds from operations.
  void UpdateTags(TsxAnalyticsTagCloud, const TsxMoneyOperationInfo&, const TsxMoneyOperationInfo&, int, int) {}
  void UpdateVirtualTags(TsxAnalyticsTagCloud, const TsxMoneyOperationInfo&, const TsxMoneyOperationInfo&, int, int) {}

  // Moves the tag at ATagIndex of the source cloud onto the diagram. A tag whose kind has
  // no graph adds nothing and raises "Analytics clouds error: ...".
  void SelectTag(TsxTagCloud* ACloud, int ATagIndex);
  // Takes the tag at ATagIndex of the selected cloud off the diagram and back to its cloud.
  void DeselectTag(TsxTagCloud* ACloud, int ATagIndex);
  // Every selected tag off the diagram (last to first); with AClearDataRows the chart's rows
  // go too; then the Y axis's points.
  void DeselectAllTags(bool AClearDataRows);
  // A detail value of a selected tag changed: its chart row and grid row follow.
  void SelectedTagDetailValueChanged(int ATagIndex, int ADetailIndex, double AOldValue);

  // The view's update section reaches the clouds: the selected cloud and the source clouds
  // of FirstCloudType..LastCloudType hold their layout and enter an update section.
  void BeginCloudsUpdate();
  void EndCloudsUpdate();
  // Every cloud's tags carry ACount detail values (period count + 1).
  void SetDetailValuesCount(int ACount);

  // Hints
  void PrepareTagHint(TsxAnalyticsTagCloud AType, TsxCloudBasedTag* ATag);
  void ShowTagHint();
  void HideTagHint();
  QString TagHintText(TsxAnalyticsTagCloud AType, TsxCloudBasedTag* ATag) const;
  const TsxTagHintInfo& HintInfo() const { return FHintInfo; }
  QTimer* HintShowTimer() const { return FHintShowTimer; }
  QTimer* HintTimer() const { return FHintTimer; }

  TsxHyperlink* ClearSelectedTagsLink() const { return FlnkClearSelectedTags; }
  TsxHyperlink* SaveSelectedTagsAsLink() const { return FlnkSaveSelectedTagsAs; }
  TsxHyperlink* CloudLink(TsxAnalyticsTagCloud ACloud) const;

private:
  void CreateClouds();
  TsxTagCloud* CreateCloud(const QString& AName, int AHeight);
  // The chart of the diagram when it draws graphs.
  TsxCustomGraphChart* GraphChart() const;
  QString FormatValue(double AValue) const;
  void SourceTagMouseEnter(TsxObject* ATagList, int AIndex);
  void SelectedTagMouseEnter(TsxObject* ATagList, int AIndex);
  void TagMouseLeave(bool ASelected);

  IsxAnalyticsTagPanelHost* FHost; // borrowed
  // The selected cloud and its captions
  QLabel* FSelectedTagsLabel = nullptr;
  TsxHyperlink* FlnkClearSelectedTags = nullptr;
  TsxHyperlink* FlnkSaveSelectedTagsAs = nullptr;
  TsxTagCloud* FSelectedTags = nullptr;
  QLabel* FAvailableTagsLabel = nullptr;
  // Per kind a caption link and a cloud (none for ataUnknown)
  std::array<TsxHyperlink*, sxAnalyticsClouds::TagCloudCount> FTagCloudLinks{};
  std::array<TsxTagCloud*, sxAnalyticsClouds::TagCloudCount> FTagClouds{};
  std::array<QString, sxAnalyticsClouds::TagCloudCount> FLastUsedTags;
  bool FLastUsedOnceApplyed = false;
  // The hint of the word under the mouse
  TsxTagHintInfo FHintInfo;
  QLabel* FTagHint = nullptr;
  QTimer* FHintTimer = nullptr;
  QTimer* FHintShowTimer = nullptr;
};
