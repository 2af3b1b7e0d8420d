/*
 * Runs the side panel of the analytics view, which holds a cloud of tags chosen for the diagram
 * above one cloud per source kind (operations, rest dynamics, rests by currency, quote history,
 * user tags). Clicking a source tag moves it into the chosen cloud and, in detail mode, adds a
 * chart data row built from its plan and fact values. Clicking a chosen tag removes that row and
 * returns the tag to the cloud named by its group. The chosen names of each source kind are kept
 * as semicolon-ended texts and can be applied again later. Hovering a tag shows a delayed,
 * word-wrapped hint. The clouds and the host view are batched through two scope guards.
 */
#include "charts/sxAnalyticsTagPanel.h"

#include "charts/sxCustomGraphChart.h"
#include "charts/sxPieChart.h"
#include "charts/sxTagLabel.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "core/sxStringRoutines.h"
#include "grid/sxHyperlink.h"
#include "platform/sxColor.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

using TsxCloud = TsxAnalyticsTagCloud;

// The hint appears 700 ms after the pointer enters a tag and disappears 3000 ms after it leaves.
constexpr int cHintShowDelay = 700;
constexpr int cHintHideDelay = 3000;
// The hint text wraps at 500 pixels, and the hint box sits 24 pixels below the cursor.
constexpr int cHintMaxWidth = 500;
constexpr int cHintCursorOffset = 24;
// The underline colour of the cloud title links, turned into a QColor by sxColor::ToQColor.
constexpr TColor cCloudLinkUnderline = 0xFF0000;

struct TsxCloudTypeInfo
{
  const char* Code;
  const char* Title; // UTF-8
  TsxGraphType Graph;
};

// Indexed by the enum value through Slot, so the rows must follow the enum's order, starting with
// ataUnknown. The Code of each row names the cloud's widgets and is what CloudTypeOfGroup matches
// against tag group names.
constexpr TsxCloudTypeInfo cCloudTypes[sxAnalyticsClouds::TagCloudCount] = {
  {"UNKNOWN", "UNKNOWN", TsxGraphType::gphUnknown},
  {"SALDO", "Операции", TsxGraphType::gphBarGraph},
  {"RESTS", "Динамика остатков", TsxGraphType::gphAreaGraph},
  {"CURRENCY", "Остатки по валюте", TsxGraphType::gphAreaGraph},
  {"QUOTES", "История курсов/цен", TsxGraphType::gphLineGraph},
  {"USER", "Метки пользователя", TsxGraphType::gphBarGraph},
};

// The chart colours of a few well-known rows, reserved by the view for them.
struct TsxNamedRowColor
{
  const char* Name; // UTF-8
  TColor Color;
};

// SelectTag compares these names with IsSameText against the name of each newly added row and
// gives a matching row this colour.
constexpr TsxNamedRowColor cNamedRowColors[] = {
  {"Доходы", 0x9CFFFF},
  {"Расходы", 0xFFFFCE},
  {"Остатки: Инвестиции", 0x00CFFF},
  {"Остатки: Кредиты", 0xBCBCBC},
};

// Turns an enum value into an array index without any range check, so callers must pass a type the
// arrays hold.
size_t Slot(TsxCloud AType)
{
  return static_cast<size_t>(AType);
}

bool IsSourceType(TsxCloud AType)
{
  return AType >= sxAnalyticsClouds::FirstCloudType && AType <= sxAnalyticsClouds::LastCloudType;
}

// One update section and held layout of a cloud for one scope.
class TsxCloudMoveGuard
{
public:
  // A null cloud makes both ends do nothing. The constructor always holds alignment but opens an
  // update section only when AUpdate is set. The destructor closes these in the reverse order.
  TsxCloudMoveGuard(TsxTagCloud* ACloud, bool AUpdate) : FCloud(ACloud), FUpdate(AUpdate)
  {
    if (!FCloud)
      return;
    FCloud->DisableAlign();
    if (FUpdate)
      FCloud->BeginUpdate();
  }
  ~TsxCloudMoveGuard()
  {
    if (!FCloud)
      return;
    // Failures here are logged, not thrown, because this runs from a destructor and may run while
    // another exception is unwinding.
    try {
      if (FUpdate)
        FCloud->EndUpdate();
      FCloud->EnableAlign();
    } catch (const std::exception& E) {
      sxNotificator::LogException(E, QStringLiteral("Analytics clouds error: "));
    }
  }
  TsxCloudMoveGuard(const TsxCloudMoveGuard&) = delete;
  TsxCloudMoveGuard& operator=(const TsxCloudMoveGuard&) = delete;

private:
  TsxTagCloud* FCloud;
  bool FUpdate;
};

// One update section of the view for one scope.
class TsxViewUpdateGuard
{
public:
  // A null host makes the guard do nothing. Otherwise every BeginViewUpdate is matched by an
  // EndViewUpdate at scope exit, and a failure there is logged.
  explicit TsxViewUpdateGuard(IsxAnalyticsTagPanelHost* AHost) : FHost(AHost)
  {
    if (FHost)
      FHost->BeginViewUpdate();
  }
  ~TsxViewUpdateGuard()
  {
    try {
      if (FHost)
        FHost->EndViewUpdate();
    } catch (const std::exception& E) {
      sxNotificator::LogException(E, QStringLiteral("Analytics clouds error: "));
    }
  }
  TsxViewUpdateGuard(const TsxViewUpdateGuard&) = delete;
  TsxViewUpdateGuard& operator=(const TsxViewUpdateGuard&) = delete;

private:
  IsxAnalyticsTagPanelHost* FHost;
};

// Copies the numbers into a plain vector for the host's AddTagRow.
std::vector<double> ValuesOf(TsxRealValuesCollection* AValues)
{
  std::vector<double> values;
  values.reserve(static_cast<size_t>(AValues->Count()));
  for (int i = 0; i < AValues->Count(); ++i)
    values.push_back(AValues->GetValues(i)->Value());
  return values;
}

// The destination keeps its own kind of values and takes the numbers.
void CopyValues(TsxRealValuesCollection* ASource, TsxRealValuesCollection* ADest)
{
  // The destination is resized first so that GetValues(i) exists for every source index.
  ADest->SetValuesCount(ASource->Count());
  for (int i = 0; i < ASource->Count(); ++i)
    ADest->GetValues(i)->SetValue(ASource->GetValues(i)->Value());
}

// Raises the widget's point size by APoints; for example, 9 pt with APoints 4 becomes 13 pt.
void EnlargeFont(QWidget* AWidget, int APoints)
{
  QFont f = AWidget->font();
  f.setPointSizeF(f.pointSizeF() + APoints);
  AWidget->setFont(f);
}

} // namespace

// ---------------------------------------------------------------- sxAnalyticsClouds

QByteArray sxAnalyticsClouds::Code(TsxAnalyticsTagCloud AType)
{
  return QByteArray(cCloudTypes[Slot(AType)].Code);
}

QString sxAnalyticsClouds::Title(TsxAnalyticsTagCloud AType)
{
  return QString::fromUtf8(cCloudTypes[Slot(AType)].Title);
}

TsxGraphType sxAnalyticsClouds::GraphType(TsxAnalyticsTagCloud AType)
{
  return cCloudTypes[Slot(AType)].Graph;
}

// Scans the enum range FirstCloudType..LastCloudType and compares codes with CompareAnsiText. The
// first match wins, and a name that matches nothing gives ataUnknown.
TsxAnalyticsTagCloud sxAnalyticsClouds::CloudTypeOfGroup(const QByteArray& AGroupName)
{
  for (auto t = Slot(FirstCloudType); t <= Slot(LastCloudType); ++t)
    if (sxStringRoutines::CompareAnsiText(AGroupName, QByteArray(cCloudTypes[t].Code)) == 0)
      return static_cast<TsxCloud>(t);
  return TsxCloud::ataUnknown;
}

// ---------------------------------------------------------------- TsxAnalyticsTagPanel

TsxAnalyticsTagPanel::TsxAnalyticsTagPanel(IsxAnalyticsTagPanelHost* AHost, QWidget* AParent)
  : QWidget(AParent),
    FHost(AHost)
{
  // The panel is 300 pixels wide and stays hidden until the host shows it.
  setObjectName(QStringLiteral("FTagsContainer"));
  resize(300, height());
  setFixedWidth(300);
  hide();

  // There are two timers: one hides the hint after the pointer leaves, and one shows it after a
  // hover delay. The hint is a QLabel with the tool-tip window flag, so it floats above the panel.
  FHintTimer = new QTimer(this);
  FHintTimer->setInterval(cHintHideDelay);
  FHintTimer->callOnTimeout(this, [this] { HideTagHint(); });
  FHintShowTimer = new QTimer(this);
  FHintShowTimer->setInterval(cHintShowDelay);
  FHintShowTimer->callOnTimeout(this, [this] { ShowTagHint(); });
  FTagHint = new QLabel(this, Qt::ToolTip);
  FTagHint->setWordWrap(true);
  FTagHint->hide();

  // The clouds are built last, so the timers and the hint label already exist before any cloud
  // handler can call into them.
  CreateClouds();
}

TsxAnalyticsTagPanel::~TsxAnalyticsTagPanel()
{
  // the clouds go with the widget; their handlers must not reach back meanwhile
  for (TsxTagCloud* cloud : FTagClouds)
    if (cloud) {
      cloud->OnTagCloudClick = nullptr;
      cloud->OnTagMouseEnter = nullptr;
      cloud->OnTagMouseLeave = nullptr;
    }
  if (FSelectedTags) {
    FSelectedTags->OnTagCloudClick = nullptr;
    FSelectedTags->TagList()->OnTagDetailValueChanged = nullptr;
  }
}

// SetDeleteOnClick(false) keeps a clicked tag in place, because the panel's own click handlers
// move it between clouds. Tags are ranked by value, and the user can drag the height between 80
// and 500 pixels.
TsxTagCloud* TsxAnalyticsTagPanel::CreateCloud(const QString& AName, int AHeight)
{
  auto* cloud = new TsxTagCloud(this);
  cloud->setObjectName(AName);
  cloud->SetDeleteOnClick(false);
  cloud->setMinimumHeight(80);
  cloud->setMaximumHeight(500);
  cloud->resize(cloud->width(), AHeight);
  cloud->SetHeightHint(AHeight);
  cloud->SetSizeGripEnabled(true);
  cloud->TagList()->SetRankCalcMode(TsxTagRankCalcMode::rcmByValue);
  return cloud;
}

// Layout from top to bottom: the chosen-tags label, a row of two links, the chosen cloud, a gap,
// the available-tags label, then a title link and its cloud for each source kind, and finally a
// stretch.
void TsxAnalyticsTagPanel::CreateClouds()
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 5, 8);
  layout->setSpacing(0);

  FSelectedTagsLabel = new QLabel(QStringLiteral("На диаграмме:"), this);
  FSelectedTagsLabel->setObjectName(QStringLiteral("FSelectedTagsLabel"));
  EnlargeFont(FSelectedTagsLabel, 4);
  FSelectedTagsLabel->setContentsMargins(0, 0, 60, 4);
  FSelectedTagsLabel->hide();
  layout->addWidget(FSelectedTagsLabel);

  auto* links = new QHBoxLayout();
  FlnkClearSelectedTags = new TsxHyperlink(this);
  FlnkClearSelectedTags->setObjectName(QStringLiteral("ClearSelectedTags"));
  FlnkClearSelectedTags->setText(QStringLiteral("очистить"));
  FlnkClearSelectedTags->SetLinkUnderline(
    QPen(FlnkClearSelectedTags->palette().color(QPalette::WindowText), 1, Qt::DotLine));
  // Clearing empties the chosen cloud and also the chart's data rows, all within one view update.
  FlnkClearSelectedTags->SetOnClick([this](QObject*) {
    TsxViewUpdateGuard update(FHost);
    DeselectAllTags(true);
  });
  FlnkSaveSelectedTagsAs = new TsxHyperlink(this);
  FlnkSaveSelectedTagsAs->setObjectName(QStringLiteral("SaveSelectedTagsAs"));
  FlnkSaveSelectedTagsAs->setText(QStringLiteral("сохранить как..."));
  FlnkSaveSelectedTagsAs->SetLinkUnderline(
    QPen(FlnkSaveSelectedTagsAs->palette().color(QPalette::WindowText), 1, Qt::DotLine));
  // Saving a selection only reports that the feature is not yet available.
  FlnkSaveSelectedTagsAs->SetOnClick(
    [](QObject*) { sxNotificator::FeautureUnderConstruction(QStringLiteral("save selected tags")); });
  links->addWidget(FlnkClearSelectedTags);
  links->addWidget(FlnkSaveSelectedTagsAs);
  links->addStretch();
  links->setContentsMargins(0, 0, 0, 8);
  layout->addLayout(links);

  FSelectedTags = CreateCloud(QStringLiteral("FSelectedTags"), 150);
  FSelectedTags->SetTextOnEmptyCloud(QStringLiteral("Выберите метки из доступных"));
  FSelectedTags->OnTagCloudClick = [this](TsxTagCloud*, int AIndex) { DeselectTag(FSelectedTags, AIndex); };
  FSelectedTags->OnTagMouseEnter = [this](TsxObject* AList, int AIndex) { SelectedTagMouseEnter(AList, AIndex); };
  FSelectedTags->OnTagMouseLeave = [this](TsxObject*, int) { TagMouseLeave(true); };
  FSelectedTags->TagList()->OnTagDetailValueChanged = [this](int ATagIndex, int ADetailIndex, double AOldValue) {
    SelectedTagDetailValueChanged(ATagIndex, ADetailIndex, AOldValue);
  };
  layout->addWidget(FSelectedTags);
  layout->addSpacing(10);

  FAvailableTagsLabel = new QLabel(QStringLiteral("Все доступные метки:"), this);
  FAvailableTagsLabel->setObjectName(QStringLiteral("FAvailableTagsLabel"));
  FAvailableTagsLabel->hide();
  layout->addWidget(FAvailableTagsLabel);

  // One title link and one cloud per kind from ataSaldo to ataUserDefined, stored at the kind's
  // slot. Clicking a title hides its cloud, and the user kind's title starts hidden.
  for (auto t = Slot(TsxCloud::ataSaldo); t <= Slot(TsxCloud::ataUserDefined); ++t) {
    const auto type = static_cast<TsxCloud>(t);
    const QString code = QString::fromLatin1(sxAnalyticsClouds::Code(type));

    auto* link = new TsxHyperlink(this);
    link->setObjectName(QStringLiteral("FTagCloudCloudLink_") + code);
    link->SetTransparent(true);
    link->setText(sxAnalyticsClouds::Title(type) + QStringLiteral(": "));
    link->setToolTip(QStringLiteral("Скрыть"));
    EnlargeFont(link, 4);
    link->SetLinkUnderline(QPen(sxColor::ToQColor(cCloudLinkUnderline), 1, Qt::DotLine));
    link->setVisible(type != TsxCloud::ataUserDefined);
    link->SetOnClick([this, type](QObject*) { SetCloudVisible(type, false); });
    FTagCloudLinks[t] = link;
    layout->addWidget(link);

    TsxTagCloud* cloud = CreateCloud(QStringLiteral("FTagCloud_") + code, 100);
    // The slot number is stored as the cloud's Tag, which SetCloudVisible(TsxTagCloud*) reads back
    // as the kind.
    cloud->SetTag(static_cast<int>(t));
    cloud->SetTextOnEmptyCloud(type == TsxCloud::ataQuotes ? QStringLiteral("Функция находится в разработке.")
                                                           : QStringLiteral("Все метки уже выбраны"));
    // The lambda captures the cloud so that a click selects from the cloud it happened in.
    cloud->OnTagCloudClick = [this, cloud](TsxTagCloud*, int AIndex) { SelectTag(cloud, AIndex); };
    cloud->OnTagMouseEnter = [this](TsxObject* AList, int AIndex) { SourceTagMouseEnter(AList, AIndex); };
    cloud->OnTagMouseLeave = [this](TsxObject*, int) { TagMouseLeave(false); };
    FTagClouds[t] = cloud;
    layout->addWidget(cloud);
  }
  layout->addStretch();

  // Nothing fills the user's cloud: it stays in its update section for good.
  TsxTagCloud* user = FTagClouds[Slot(TsxCloud::ataUserDefined)];
  user->BeginUpdate();
  user->DisableAlign();
}

// Gives null for ataUnknown and otherwise the cloud at that kind's slot.
TsxTagCloud* TsxAnalyticsTagPanel::GetTagCloud(TsxAnalyticsTagCloud ACloud) const
{
  return ACloud == TsxCloud::ataUnknown ? nullptr : FTagClouds[Slot(ACloud)];
}

TsxHyperlink* TsxAnalyticsTagPanel::CloudLink(TsxAnalyticsTagCloud ACloud) const
{
  return ACloud == TsxCloud::ataUnknown ? nullptr : FTagCloudLinks[Slot(ACloud)];
}

// An empty name gives null, SelectedCloudCode gives the chosen cloud, and any other name goes
// through the group-code lookup.
TsxTagCloud* TsxAnalyticsTagPanel::GetTagCloudByName(const QByteArray& ACloudName) const
{
  if (ACloudName.isEmpty())
    return nullptr;
  if (sxStringRoutines::CompareAnsiText(ACloudName, sxAnalyticsClouds::SelectedCloudCode) == 0)
    return FSelectedTags;
  const TsxCloud type = sxAnalyticsClouds::CloudTypeOfGroup(ACloudName);
  return type == TsxCloud::ataUnknown ? nullptr : FTagClouds[Slot(type)];
}

// Finds a cloud's kind by comparing pointers over FirstCloudType..LastCloudType. Null, or a cloud
// not held in FTagClouds (such as the chosen cloud), gives ataUnknown.
TsxAnalyticsTagCloud TsxAnalyticsTagPanel::CloudTypeOf(const TsxTagCloud* ACloud) const
{
  for (auto t = Slot(sxAnalyticsClouds::FirstCloudType); t <= Slot(sxAnalyticsClouds::LastCloudType); ++t)
    if (ACloud && FTagClouds[t] == ACloud)
      return static_cast<TsxCloud>(t);
  return TsxCloud::ataUnknown;
}

void TsxAnalyticsTagPanel::SetCloudVisible(TsxTagCloud* ACloud, bool AVisible)
{
  if (ACloud)
    SetCloudVisible(static_cast<TsxCloud>(ACloud->Tag()), AVisible);
}

// Exports the whole tag list of the named cloud, or an empty text when no cloud has that name.
QString TsxAnalyticsTagPanel::GetSelectedTagNames(const QByteArray& ACloudName) const
{
  const TsxTagCloud* cloud = GetTagCloudByName(ACloudName);
  return cloud ? TsxTagFactory::ExportToString(*cloud->TagList()) : QString();
}

// Splits on ';' and skips empty parts, then moves every name the cloud holds into the chosen
// cloud. Unknown names are skipped. IndexOf is looked up again for each name because every move
// shifts the cloud's indexes; for example, "A;B;" moves A and then finds B at its new index.
void TsxAnalyticsTagPanel::SetSelectedTagNames(const QByteArray& ACloudName, const QString& AValue)
{
  TsxTagCloud* cloud = GetTagCloudByName(ACloudName);
  if (AValue.isEmpty() || !cloud)
    return;
  TsxViewUpdateGuard update(FHost);
  for (const QString& name : AValue.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (const int index = cloud->TagList()->IndexOf(name); index >= 0)
      SelectTag(cloud, index);
}

QString TsxAnalyticsTagPanel::GetLastUsedTags(const QByteArray& ACloudName) const
{
  const TsxCloud type = CloudTypeOf(GetTagCloudByName(ACloudName));
  return IsSourceType(type) ? FLastUsedTags[Slot(type)] : QString();
}

// A missing trailing ';' is added, so "A;B" is stored as "A;B;". Only names of source kinds are
// accepted.
void TsxAnalyticsTagPanel::SetLastUsedTags(const QByteArray& ACloudName, const QString& AValue)
{
  const TsxCloud type = CloudTypeOf(GetTagCloudByName(ACloudName));
  if (!IsSourceType(type))
    return;
  FLastUsedTags[Slot(type)] = AValue.endsWith(QLatin1Char(';')) ? AValue : AValue + QLatin1Char(';');
}

// Until RestoreLastUsedTags has run once, the stored texts are left as they were set. After that,
// each source kind's text is rebuilt from the chosen tags whose group maps to that kind, one
// "name;" per tag, while the chosen list is locked.
void TsxAnalyticsTagPanel::SaveLastUsedTags()
{
  if (!FLastUsedOnceApplyed)
    return;
  TsxCloudTagList* list = FSelectedTags->TagList();
  TsxItemsLockGuard guard(*list);
  for (auto t = Slot(sxAnalyticsClouds::FirstCloudType); t <= Slot(sxAnalyticsClouds::LastCloudType); ++t)
    FLastUsedTags[t].clear();
  for (int i = 0; i < list->Count(); ++i) {
    const TsxCloudBasedTag* tag = list->GetCloudTag(i);
    const TsxCloud type = CloudTypeOf(GetTagCloudByName(tag->GroupName()));
    if (IsSourceType(type))
      FLastUsedTags[Slot(type)] += tag->TagName() + QLatin1Char(';');
  }
}

// Sets the flag that allows SaveLastUsedTags, then applies every kind's stored names to that
// kind's own cloud inside one view update.
void TsxAnalyticsTagPanel::RestoreLastUsedTags()
{
  FLastUsedOnceApplyed = true;
  TsxViewUpdateGuard update(FHost);
  for (auto t = Slot(sxAnalyticsClouds::FirstCloudType); t <= Slot(sxAnalyticsClouds::LastCloudType); ++t) {
    // the selection changes nothing of the remembered texts, but read each before it runs
    const QString names = FLastUsedTags[t];
    SetSelectedTagNames(sxAnalyticsClouds::Code(static_cast<TsxCloud>(t)), names);
  }
}

void TsxAnalyticsTagPanel::ClearTags()
{
  FSelectedTags->TagList()->Clear();
  for (TsxTagCloud* cloud : FTagClouds)
    if (cloud)
      cloud->TagList()->Clear();
}

// Gives null when there is no host or when the host's chart is not a graph chart.
TsxCustomGraphChart* TsxAnalyticsTagPanel::GraphChart() const
{
  return FHost ? dynamic_cast<TsxCustomGraphChart*>(FHost->TagPanelChart()) : nullptr;
}

QString TsxAnalyticsTagPanel::FormatValue(double AValue) const
{
  return TsxDisplaySettingsController::FormatValue(FHost ? FHost->TagPanelDisplaySettings() : nullptr, AValue);
}

// Index checks make an invalid call do nothing. A chart row is added only when there is a graph
// chart and the host is in detail mode, and both axes stay in one update section while that row is
// built. The tag moves to the chosen cloud in every case.
void TsxAnalyticsTagPanel::SelectTag(TsxTagCloud* ACloud, int ATagIndex)
{
  if (!ACloud || ATagIndex < 0 || ATagIndex >= ACloud->TagList()->Count())
    return;
  TsxCloudBasedTag* tag = ACloud->TagList()->GetCloudTag(ATagIndex);
  const QString name = tag->TagName();
  TsxCustomGraphChart* chart = GraphChart();
  if (chart && FHost->TagPanelDetailMode()) {
    TsxUpdateGuard updateX(*chart->AxisX());
    TsxUpdateGuard updateY(*chart->AxisY());
    TsxChartDataRows* rows = chart->DataRows();
    TsxChartDataRow* row = rows->Add();
    row->SetRowName(name);
    CopyValues(tag->DetailValues()->FactValues(), row->FactValues());
    CopyValues(tag->DetailValues()->PlanValues(), row->PlanValues());
    try {
      // The graph type comes from the tag's group kind. A pyramid chart forces pyramid, and a pie
      // chart forces pie unless it is also a radar chart.
      TsxGraphType graph = sxAnalyticsClouds::GraphType(sxAnalyticsClouds::CloudTypeOfGroup(tag->GroupName()));
      if (dynamic_cast<TsxPyramidChart*>(chart))
        graph = TsxGraphType::gphPyramidGraph;
      else if (dynamic_cast<TsxPieChart*>(chart) && !dynamic_cast<TsxRadarChart*>(chart))
        graph = TsxGraphType::gphPieGraph;
      row->SetGraphType(graph);
    } catch (...) {
      // a tag without a graph adds nothing: its row goes again before the failure is told
      rows->Delete(row->Index());
      // The lambda re-throws the exception being handled only to read its message; a non-standard
      // exception gives an empty text after the prefix.
      sxNotificator::ReRaiseCurrent(QStringLiteral("Analytics clouds error: ") + [] {
        try {
          throw;
        } catch (const std::exception& E) {
          return sxExceptionMessage(E);
        } catch (...) {
          return QString();
        }
      }());
    }
    // the colours of the well-known rows were reserved for them by the view
    for (const TsxNamedRowColor& named : cNamedRowColors)
      if (sxStringRoutines::IsSameText(name, QString::fromUtf8(named.Name))) {
        rows->RowColors()->ReleaseColor(named.Color);
        row->SetRowColor(named.Color);
        break;
      }
    // The Y axis is widened for the new row's values, and the host gets the row with the plan
    // values first, then the fact values.
    chart->UpdateAxisYPoints(row->Index());
    FHost->AddTagRow(name, tag->TagEntity(), ValuesOf(tag->DetailValues()->PlanValues()),
                     ValuesOf(tag->DetailValues()->FactValues()));
  }
  // These guards only hold alignment (no update section) while SetCollection moves the tag from
  // its source list into the chosen list.
  TsxCloudMoveGuard source(ACloud, false);
  TsxCloudMoveGuard selected(FSelectedTags, false);
  tag->SetCollection(FSelectedTags->TagList());
}

// Unlike SelectTag, this does nothing at all without a graph chart. In detail mode the data row
// with the tag's name is removed, and so is the host's row. The tag goes back to the cloud of its
// group, or is deleted when that group has no cloud or names the cloud it is leaving.
void TsxAnalyticsTagPanel::DeselectTag(TsxTagCloud* ACloud, int ATagIndex)
{
  TsxCustomGraphChart* chart = GraphChart();
  if (!chart || !ACloud || ATagIndex < 0 || ATagIndex >= ACloud->TagList()->Count())
    return;
  TsxCloudBasedTag* tag = ACloud->TagList()->GetCloudTag(ATagIndex);
  const QString name = tag->TagName();
  if (FHost->TagPanelDetailMode()) {
    TsxChartDataRows* rows = chart->DataRows();
    if (const int index = rows->IndexOf(name); index >= 0) {
      rows->Delete(index);
      chart->UpdateAxisYPoints();
    }
    FHost->DeleteTagRow(name);
  }
  chart->SetHighlightDataRowIndex(-1);
  TsxTagCloud* target = GetTagCloudByName(tag->GroupName());
  TsxCloudMoveGuard selected(ACloud, true);
  if (!target || target == ACloud) {
    // a tag of a kind no source cloud shows has nowhere to return to: it leaves the diagram
    ACloud->TagList()->Delete(tag->Index());
    return;
  }
  TsxCloudMoveGuard back(target, true);
  tag->SetCollection(target->TagList());
}

// Runs from the last index to the first, because each deselect takes the tag out of the list and
// shifts the later indexes. The Y axis points are always cleared, and the data rows only when
// asked.
void TsxAnalyticsTagPanel::DeselectAllTags(bool AClearDataRows)
{
  for (int i = FSelectedTags->TagList()->Count() - 1; i >= 0; --i)
    DeselectTag(FSelectedTags, i);
  TsxCustomGraphChart* chart = GraphChart();
  if (!chart)
    return;
  if (AClearDataRows)
    chart->DataRows()->Clear();
  chart->AxisY()->Points()->Clear();
}

// Keeps the chart row of a chosen tag in step with one changed detail value. The Y-axis update
// section opens before the detail-mode check, so it also covers the early returns. The row is
// found by the tag's name, and nothing happens when no row has that name.
void TsxAnalyticsTagPanel::SelectedTagDetailValueChanged(int ATagIndex, int ADetailIndex, double AOldValue)
{
  TsxCustomChart* chart = FHost ? FHost->TagPanelChart() : nullptr;
  if (!chart || ATagIndex < 0 || ATagIndex >= FSelectedTags->TagList()->Count())
    return;
  auto* graphChart = dynamic_cast<TsxCustomGraphChart*>(chart);
  std::optional<TsxUpdateGuard<TsxChartAxis>> updateY;
  if (graphChart)
    updateY.emplace(*graphChart->AxisY());
  if (!FHost->TagPanelDetailMode())
    return;
  TsxCloudBasedTag* tag = FSelectedTags->TagList()->GetCloudTag(ATagIndex);
  TsxChartDataRows* rows = chart->DataRows();
  const int rowIndex = rows->IndexOf(tag->TagName());
  if (rowIndex < 0)
    return;
  TsxChartDataRow* row = rows->GetDataRows(rowIndex);
  TsxTagDetailValues* details = tag->DetailValues();
  if (ADetailIndex < 0 || ADetailIndex >= details->ValuesCount())
    return;
  // Plan first, then fact. A row that is too short is grown; for example, a detail index of 5 in a
  // row of 3 values makes it 6 values long.
  for (bool plan : {true, false}) {
    TsxRealValuesCollection* values = row->GetValues(plan);
    if (values->Count() <= ADetailIndex)
      values->SetValuesCount(ADetailIndex + 1);
    values->GetValues(ADetailIndex)->SetValue(details->GetValues(plan)->GetValues(ADetailIndex)->Value());
  }
  if (graphChart) {
    // The axis is given the old value and then the new fact and plan values at that position.
    graphChart->UpdateAxisYPoint(AOldValue, true);
    graphChart->UpdateAxisYPoint(rows->GetDataRowValues(rowIndex, ADetailIndex, false), true);
    graphChart->UpdateAxisYPoint(rows->GetDataRowValues(rowIndex, ADetailIndex, true), true);
  }
  FHost->SetTagRowValues(tag->TagName(), ADetailIndex, row->PlanValues()->GetValues(ADetailIndex)->Value(),
                         row->FactValues()->GetValues(ADetailIndex)->Value());
}

// Must be paired with EndCloudsUpdate. Each cloud holds alignment before its update section opens,
// and the chosen cloud comes first.
void TsxAnalyticsTagPanel::BeginCloudsUpdate()
{
  FSelectedTags->DisableAlign();
  FSelectedTags->BeginUpdate();
  for (auto t = Slot(sxAnalyticsClouds::FirstCloudType); t <= Slot(sxAnalyticsClouds::LastCloudType); ++t) {
    FTagClouds[t]->DisableAlign();
    FTagClouds[t]->BeginUpdate();
  }
}

// Undoes BeginCloudsUpdate in the reverse order: the source clouds from last to first, then the
// chosen cloud, each closing its update section before releasing alignment.
void TsxAnalyticsTagPanel::EndCloudsUpdate()
{
  for (auto t = Slot(sxAnalyticsClouds::LastCloudType); t >= Slot(sxAnalyticsClouds::FirstCloudType); --t) {
    FTagClouds[t]->EndUpdate();
    FTagClouds[t]->EnableAlign();
  }
  FSelectedTags->EndUpdate();
  FSelectedTags->EnableAlign();
}

// Sets the same count on the chosen cloud and on every source cloud.
void TsxAnalyticsTagPanel::SetDetailValuesCount(int ACount)
{
  FSelectedTags->SetDetailValuesCount(ACount);
  for (TsxTagCloud* cloud : FTagClouds)
    if (cloud)
      cloud->SetDetailValuesCount(ACount);
}

void TsxAnalyticsTagPanel::SourceTagMouseEnter(TsxObject* ATagList, int AIndex)
{
  auto* list = dynamic_cast<TsxCloudTagList*>(ATagList);
  if (!list || AIndex < 0 || AIndex >= list->Count())
    return;
  TsxCloudBasedTag* tag = list->GetCloudTag(AIndex);
  PrepareTagHint(sxAnalyticsClouds::CloudTypeOfGroup(tag->GroupName()), tag);
}

// The tag's index in the chosen cloud is used as the chart's highlighted data row index.
void TsxAnalyticsTagPanel::SelectedTagMouseEnter(TsxObject* ATagList, int AIndex)
{
  auto* list = dynamic_cast<TsxCloudTagList*>(ATagList);
  if (!list || AIndex < 0 || AIndex >= list->Count())
    return;
  if (TsxCustomChart* chart = FHost ? FHost->TagPanelChart() : nullptr)
    chart->SetHighlightDataRowIndex(AIndex);
  TsxCloudBasedTag* tag = list->GetCloudTag(AIndex);
  PrepareTagHint(sxAnalyticsClouds::CloudTypeOfGroup(tag->GroupName()), tag);
}

// Leaving a chosen tag clears the chart highlight. Any leave starts the hide countdown and cancels
// a hint that has not yet appeared.
void TsxAnalyticsTagPanel::TagMouseLeave(bool ASelected)
{
  if (ASelected)
    if (TsxCustomChart* chart = FHost ? FHost->TagPanelChart() : nullptr)
      chart->SetHighlightDataRowIndex(-1);
  FHintTimer->start();
  FHintShowTimer->stop();
}

// Hides any current hint, then sizes the new text for a 500-pixel wrap plus 8 by 4 pixels of
// padding. The hint appears when the show timer fires, unless the pointer leaves first.
void TsxAnalyticsTagPanel::PrepareTagHint(TsxAnalyticsTagCloud AType, TsxCloudBasedTag* ATag)
{
  HideTagHint();
  if (!FTagHint || !ATag)
    return;
  FHintInfo.Text = TagHintText(AType, ATag);
  FHintInfo.Rect = FTagHint->fontMetrics().boundingRect(QRect(0, 0, cHintMaxWidth, 0), Qt::TextWordWrap | Qt::AlignLeft,
                                                        FHintInfo.Text);
  FHintInfo.Rect.adjust(0, 0, 8, 4);
  FHintTimer->stop();
  FHintShowTimer->start();
}

// The precomputed box is moved to the cursor, 24 pixels below it, at the moment the hint is shown
// rather than when it was prepared.
void TsxAnalyticsTagPanel::ShowTagHint()
{
  FHintShowTimer->stop();
  if (!FTagHint || FHintInfo.Text.isEmpty())
    return;
  const QPoint cursor = QCursor::pos();
  const QRect rect = FHintInfo.Rect.translated(cursor.x(), cursor.y() + cHintCursorOffset);
  FTagHint->setText(FHintInfo.Text);
  FTagHint->setGeometry(rect);
  FTagHint->show();
}

void TsxAnalyticsTagPanel::HideTagHint()
{
  FHintTimer->stop();
  FHintShowTimer->stop();
  if (FTagHint)
    FTagHint->hide();
}

// Every hint starts with the tag name. Operations add the total after a blank line. Rests and
// currency kinds add the first and last roll-up fact values; for example, indexes 0 and 11 for a
// tag with 12 values. Other kinds show only the name.
QString TsxAnalyticsTagPanel::TagHintText(TsxAnalyticsTagCloud AType, TsxCloudBasedTag* ATag) const
{
  if (!ATag)
    return QString();
  QString text = ATag->TagName();
  const QString lineBreak = QStringLiteral("\r\n");
  switch (AType) {
  case TsxCloud::ataSaldo:
    text += lineBreak + lineBreak + QStringLiteral("Всего: ") + FormatValue(ATag->TotalValue());
    break;
  case TsxCloud::ataRests:
  case TsxCloud::ataCurrency: {
    TsxRealValuesCollection* facts = ATag->DetailValues()->FactValues();
    text += lineBreak + lineBreak + QStringLiteral("На начало: ") + FormatValue(facts->GetRollUpValues(0)) + lineBreak +
            QStringLiteral("На конец: ") + FormatValue(facts->GetRollUpValues(facts->Count() - 1));
    break;
  }
  default: break;
  }
  return text;
}
