// The analytics tag panel against a fake view: clouds by name, selecting a tag onto the
// chart and the grid and taking it back, the last-used tags, the hints and the links.

#include "charts/sxAnalyticsTagPanel.h"
#include "charts/sxCustom2DChart.h"
#include "core/sxExceptions.h"
#include "grid/sxHyperlink.h"
#include "support/sxTestSupport.h"

#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The view as the panel sees it: a 2D chart, the grid rows of the selected tags, and the
// update sections that reach the panel's clouds.
class TsxFakeAnalyticsView : public IsxAnalyticsTagPanelHost
{
public:
  struct Row
  {
    QString Name;
    std::vector<double> Plan;
    std::vector<double> Fact;
  };

  TsxFakeAnalyticsView()
  {
    // Parent is sized so the chart inside it has real geometry; Qt deletes Chart along with
    // Parent, so the raw pointer is never deleted separately.
    Parent.resize(800, 600);
    Chart = new TsxCustom2DChart(&Parent);
    Chart->resize(400, 300);
    // a plan and a fact point for the opening value and each of three periods
    for (int i = 0; i <= 3; ++i) {
      // The same label and position are added twice per pass, so i from 0 to 3 gives eight points:
      // P0 twice through P3 twice.
      Chart->AxisX()->Points()->Add(QStringLiteral("P%1").arg(i), i);
      Chart->AxisX()->Points()->Add(QStringLiteral("P%1").arg(i), i);
    }
  }

  TsxCustomChart* TagPanelChart() override { return Chart; }
  bool TagPanelDetailMode() override { return DetailMode; }
  // Every call is counted, even with no panel attached, so a test can check that an operation
  // opened a view update; the call is then forwarded to the panel's clouds when a panel is set.
  void BeginViewUpdate() override
  {
    ++ViewUpdates;
    if (Panel)
      Panel->BeginCloudsUpdate();
  }
  void EndViewUpdate() override
  {
    if (Panel)
      Panel->EndCloudsUpdate();
  }
  // Three periods here match the fixture's four detail values: the periods plus the opening value.
  int TagPanelPeriodCount() override { return 3; }
  // No display settings, so values are formatted with a null controller, as the hint test expects.
  const TsxDisplaySettingsController* TagPanelDisplaySettings() override { return nullptr; }
  // The entity is ignored; rows are kept in call order, and a repeated name adds a second row.
  void AddTagRow(const QString& ATagName, const std::shared_ptr<IsxEntity>&, const std::vector<double>& APlan,
                 const std::vector<double>& AFact) override
  {
    Rows.push_back({ATagName, APlan, AFact});
  }
  // An unknown name is ignored, and a negative index is clamped to 0. at() throws
  // std::out_of_range past the row's values, so a stray index fails the test rather than writing
  // out of bounds.
  void SetTagRowValues(const QString& ATagName, int ADetailIndex, double APlan, double AFact) override
  {
    if (Row* row = Find(ATagName)) {
      const auto index = static_cast<size_t>(std::max(0, ADetailIndex));
      row->Plan.at(index) = APlan;
      row->Fact.at(index) = AFact;
    }
  }
  void DeleteTagRow(const QString& ATagName) override
  {
    // Removes every row with that name, duplicates included.
    std::erase_if(Rows, [&](const Row& ARow) { return ARow.Name == ATagName; });
  }

  // The returned pointer points into Rows and is invalidated by any later push_back or erase.
  Row* Find(const QString& AName)
  {
    auto it = std::find_if(Rows.begin(), Rows.end(), [&](const Row& ARow) { return ARow.Name == AName; });
    return it == Rows.end() ? nullptr : &*it;
  }

  QWidget Parent;
  TsxCustom2DChart* Chart;
  bool DetailMode = true;
  int ViewUpdates = 0;
  std::vector<Row> Rows;
  // Back-pointer set in SetUp and cleared in TearDown before the panel is destroyed, so the update
  // hooks above find null rather than a destroyed panel.
  TsxAnalyticsTagPanel* Panel = nullptr;
};

class AnalyticsTagPanel : public testing::Test
{
protected:
  void SetUp() override
  {
    // The view is passed in as the host first; only then is the back-pointer set, so view updates
    // reach the panel's clouds.
    Panel = std::make_unique<TsxAnalyticsTagPanel>(&View);
    View.Panel = Panel.get();
    Panel->SetDetailValuesCount(4); // three periods and the opening value
  }
  void TearDown() override
  {
    View.Panel = nullptr;
    Panel.reset();
  }

  // A tag in the source cloud of AType with fact values AFacts (plan = fact * 10).
  TsxCloudBasedTag* AddTag(TsxAnalyticsTagCloud AType, const QString& AName, std::vector<double> AFacts = {},
                           const QByteArray& AGroup = {})
  {
    TsxTagCloud* cloud = Panel->GetTagCloud(AType);
    // An empty AGroup falls back to the cloud's own code. A nonempty group overrides it, as the
    // graph-type test does with a group that has no graph type.
    const QByteArray group = AGroup.isEmpty() ? sxAnalyticsClouds::Code(AType) : AGroup;
    // Append returns the new tag's index in the cloud, which is then used to fetch the tag.
    TsxCloudBasedTag* tag = cloud->TagList()->GetCloudTag(cloud->Append(AName, group));
    // With AFacts {5, 1, 2, 3}, facts become 5, 1, 2, 3 and plans 50, 10, 20, 30. With no AFacts,
    // the tag's values are left untouched.
    for (size_t i = 0; i < AFacts.size(); ++i) {
      tag->DetailValues()->FactValues()->GetValues(static_cast<int>(i))->SetValue(AFacts[i]);
      tag->DetailValues()->PlanValues()->GetValues(static_cast<int>(i))->SetValue(AFacts[i] * 10);
    }
    return tag;
  }

  TsxFakeAnalyticsView View;
  std::unique_ptr<TsxAnalyticsTagPanel> Panel;
};

// Copies a collection in index order so it can be compared with a std::vector.
std::vector<double> Values(TsxRealValuesCollection* AValues)
{
  std::vector<double> v;
  for (int i = 0; i < AValues->Count(); ++i)
    v.push_back(AValues->GetValues(i)->Value());
  return v;
}

} // namespace

TEST_F(AnalyticsTagPanel, CloudsAreFoundByCodeIgnoringCaseAndShowTheirEmptyTexts)
{
  // Name lookup ignores case: "selected", "rests" and "Quotes" all resolve.
  EXPECT_EQ(Panel->GetTagCloudByName("selected"), Panel->SelectedTags());
  EXPECT_EQ(Panel->GetTagCloudByName("rests"), Panel->GetTagCloud(TsxAnalyticsTagCloud::ataRests));
  EXPECT_EQ(Panel->GetTagCloudByName("Quotes"), Panel->GetTagCloud(TsxAnalyticsTagCloud::ataQuotes));
  // "USER" finds nothing by name, although the user-defined cloud exists by type just below.
  for (const char* name : {"USER", "UNKNOWN", ""})
    EXPECT_EQ(Panel->GetTagCloudByName(name), nullptr) << name;
  EXPECT_EQ(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataUnknown), nullptr);
  ASSERT_NE(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataUserDefined), nullptr);

  EXPECT_EQ(Panel->SelectedTags()->TextOnEmptyCloud(), QStringLiteral("Выберите метки из доступных"));
  EXPECT_EQ(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataQuotes)->TextOnEmptyCloud(),
            QStringLiteral("Функция находится в разработке."));
  for (auto type : {TsxAnalyticsTagCloud::ataSaldo, TsxAnalyticsTagCloud::ataRests, TsxAnalyticsTagCloud::ataCurrency,
                    TsxAnalyticsTagCloud::ataUserDefined}) {
    EXPECT_EQ(Panel->GetTagCloud(type)->TextOnEmptyCloud(), QStringLiteral("Все метки уже выбраны"));
    EXPECT_EQ(Panel->GetTagCloud(type)->objectName(), QStringLiteral("FTagCloud_") + sxAnalyticsClouds::Code(type));
  }
  EXPECT_EQ(Panel->CloudLink(TsxAnalyticsTagCloud::ataRests)->text(), QStringLiteral("Динамика остатков: "));
  EXPECT_TRUE(Panel->CloudLink(TsxAnalyticsTagCloud::ataSaldo)->isVisibleTo(Panel.get()));
  // The saldo link is visible, but the user-defined cloud has none shown.
  EXPECT_FALSE(Panel->CloudLink(TsxAnalyticsTagCloud::ataUserDefined)->isVisibleTo(Panel.get()));
  EXPECT_TRUE(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataUserDefined)->IsUpdated());
  // The panel starts hidden and is shown only here to check that it paints.
  EXPECT_TRUE(Panel->isHidden());

  // the panel with its clouds paints offscreen
  Panel->show();
  Panel->resize(300, 900);
  const QImage image = Panel->grab().toImage();
  EXPECT_FALSE(image.isNull());
}

TEST_F(AnalyticsTagPanel, ASelectedTagGetsAChartRowAndAGridRowAndGoesBackWhenClicked)
{
  TsxChartColorsManager* colors = View.Chart->DataRows()->RowColors();
  // The colour is taken before any tag is added, and the row below is expected to end up with
  // exactly this colour.
  colors->AcquireColor(0x9CFFFF); // the view reserves it for the income row
  AddTag(TsxAnalyticsTagCloud::ataSaldo, QStringLiteral("Прочее"));
  AddTag(TsxAnalyticsTagCloud::ataSaldo, QStringLiteral("доходы"), {5, 1, 2, 3});
  TsxTagCloud* saldo = Panel->GetTagCloud(TsxAnalyticsTagCloud::ataSaldo);

  // Index 1 is the second tag appended ("доходы"), so one tag stays behind in saldo.
  saldo->TagList()->GetCloudTag(1)->TagLabelClick();
  ASSERT_EQ(saldo->TagList()->Count(), 1);
  ASSERT_EQ(Panel->SelectedTags()->TagList()->Count(), 1);
  ASSERT_EQ(View.Chart->DataRows()->Count(), 1);
  TsxChartDataRow* row = View.Chart->DataRows()->GetDataRows(0);
  EXPECT_EQ(row->RowName(), QStringLiteral("доходы"));
  EXPECT_EQ(row->GraphType(), TsxGraphType::gphBarGraph);
  EXPECT_EQ(row->RowColor(), 0x9CFFFFu);
  // The fact and plan rows follow AddTag's rule, plan being fact times ten.
  EXPECT_EQ(Values(row->FactValues()), (std::vector<double>{5, 1, 2, 3}));
  EXPECT_EQ(Values(row->PlanValues()), (std::vector<double>{50, 10, 20, 30}));
  ASSERT_EQ(View.Rows.size(), 1u);
  EXPECT_EQ(View.Rows[0].Fact, (std::vector<double>{5, 1, 2, 3}));
  // The kind name is passed in upper case here and still resolves.
  EXPECT_EQ(Panel->GetSelectedTagNames("SELECTED"), QStringLiteral("доходы"));

  // A highlight on row 0 is set so the test can check that removing the row resets it to -1.
  View.Chart->SetHighlightDataRowIndex(0);
  Panel->SelectedTags()->TagList()->GetCloudTag(0)->TagLabelClick();
  EXPECT_EQ(Panel->SelectedTags()->TagList()->Count(), 0);
  // Clicking the tag in the selected cloud moves it back, so saldo holds both tags again.
  EXPECT_EQ(saldo->TagList()->Count(), 2);
  EXPECT_EQ(View.Chart->DataRows()->Count(), 0);
  EXPECT_TRUE(View.Rows.empty());
  EXPECT_EQ(View.Chart->HighlightDataRowIndex(), -1);
}

// A tag whose group has no graph type must not leave an orphan chart row behind on every
// try before the failure is told.
TEST_F(AnalyticsTagPanel, ATagWithoutAGraphTypeAddsNothing)
{
  TsxTagCloud* rests = Panel->GetTagCloud(TsxAnalyticsTagCloud::ataRests);
  AddTag(TsxAnalyticsTagCloud::ataRests, QStringLiteral("чужая"), {1, 2}, "NOSUCH");
  // The same failing select is tried twice to show that each failure leaves no chart row, no grid
  // row and no moved tag behind.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      Panel->SelectTag(rests, 0);
      // Reached only if SelectTag returns without throwing.
      FAIL() << "no failure";
    } catch (const EsxException& E) {
      EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Analytics clouds error: "))) << E.Message().toStdString();
    }
    EXPECT_EQ(View.Chart->DataRows()->Count(), 0);
    EXPECT_TRUE(View.Rows.empty());
    EXPECT_EQ(rests->TagList()->Count(), 1);
    EXPECT_EQ(Panel->SelectedTags()->TagList()->Count(), 0);
  }
}

TEST_F(AnalyticsTagPanel, OutsideDetailModeATagOnlyMoves)
{
  // With detail mode off, selecting a tag only moves it between clouds.
  View.DetailMode = false;
  AddTag(TsxAnalyticsTagCloud::ataRests, QStringLiteral("Счёт"), {1});
  Panel->SelectTag(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataRests), 0);
  EXPECT_EQ(Panel->SelectedTags()->TagList()->Count(), 1);
  EXPECT_EQ(View.Chart->DataRows()->Count(), 0);
  EXPECT_TRUE(View.Rows.empty());
}

TEST_F(AnalyticsTagPanel, ADetailValueOfASelectedTagReachesItsChartRowAndGridRow)
{
  TsxCloudBasedTag* tag = AddTag(TsxAnalyticsTagCloud::ataSaldo, QStringLiteral("Зарплата"), {0, 1, 2, 3});
  Panel->SelectTag(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataSaldo), 0);
  // The tag object itself has moved into the selected cloud's list, so edits to it below are edits
  // to the selected tag.
  ASSERT_EQ(tag->CloudList(), Panel->SelectedTags()->TagList());

  // Fact index 2 and plan index 0 are changed after selection; both the chart row and the grid row
  // must follow.
  tag->DetailValues()->FactValues()->GetValues(2)->SetValue(7);
  tag->DetailValues()->PlanValues()->GetValues(0)->SetValue(4);
  TsxChartDataRow* row = View.Chart->DataRows()->GetDataRows(0);
  EXPECT_EQ(row->FactValues()->GetValues(2)->Value(), 7);
  EXPECT_EQ(row->PlanValues()->GetValues(0)->Value(), 4);
  ASSERT_EQ(View.Rows.size(), 1u);
  EXPECT_EQ(View.Rows[0].Fact[2], 7);
  EXPECT_EQ(View.Rows[0].Plan[0], 4);
}

TEST_F(AnalyticsTagPanel, LastUsedTagsAreStoredPerKindAndRestored)
{
  Panel->SetLastUsedTags("SALDO", QStringLiteral("а;б"));
  // A trailing separator is added on store, and the kind is looked up ignoring case.
  EXPECT_EQ(Panel->GetLastUsedTags("saldo"), QStringLiteral("а;б;"));
  Panel->SetLastUsedTags("SALDO", QStringLiteral("а;zz;"));
  EXPECT_EQ(Panel->GetLastUsedTags("SALDO"), QStringLiteral("а;zz;"));
  // The USER and SELECTED kinds keep nothing.
  Panel->SetLastUsedTags("USER", QStringLiteral("x"));
  EXPECT_EQ(Panel->GetLastUsedTags("USER"), QString());
  EXPECT_EQ(Panel->GetLastUsedTags("SELECTED"), QString());

  // The stored entry is lower-case "а" while this tag is "А". Restore still selects it, skips "zz"
  // (no such tag) and leaves "б", which was not in the list.
  AddTag(TsxAnalyticsTagCloud::ataSaldo, QStringLiteral("А"), {1});
  AddTag(TsxAnalyticsTagCloud::ataSaldo, QStringLiteral("б"), {1});
  // nothing is saved before the first restore
  Panel->SaveLastUsedTags();
  EXPECT_EQ(Panel->GetLastUsedTags("SALDO"), QStringLiteral("а;zz;"));

  // Snapshot the counter so the test can show that the restore ran inside a view update.
  const int updates = View.ViewUpdates;
  Panel->RestoreLastUsedTags();
  EXPECT_GT(View.ViewUpdates, updates);
  ASSERT_EQ(Panel->SelectedTags()->TagList()->Count(), 1);
  EXPECT_EQ(Panel->SelectedTags()->TagList()->GetCloudTag(0)->TagName(), QStringLiteral("А"));
  EXPECT_EQ(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataSaldo)->TagList()->Count(), 1);

  Panel->SaveLastUsedTags();
  // After a restore, saving writes the tag's actual name with a trailing separator; no rests tag
  // is selected, so RESTS stays empty.
  EXPECT_EQ(Panel->GetLastUsedTags("SALDO"), QStringLiteral("А;"));
  EXPECT_EQ(Panel->GetLastUsedTags("RESTS"), QString());
}

TEST_F(AnalyticsTagPanel, HintsShowTheNameAndPerKindTotals)
{
  TsxCloudBasedTag* quote = AddTag(TsxAnalyticsTagCloud::ataQuotes, QStringLiteral("USD"), {1, 2});
  // A quote hint is just the name.
  EXPECT_EQ(Panel->TagHintText(TsxAnalyticsTagCloud::ataQuotes, quote), QStringLiteral("USD"));
  TsxCloudBasedTag* rest = AddTag(TsxAnalyticsTagCloud::ataRests, QStringLiteral("Касса"), {100, 10, -5, 0});
  // With values {100, 10, -5, 0}, the start is the first value (100) and the end is the start plus
  // the periods: 100 + 10 - 5 + 0 = 105. Lines are joined by CRLF with a blank line after the
  // name.
  const QStringList lines = Panel->TagHintText(TsxAnalyticsTagCloud::ataRests, rest).split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Касса"), QString(), QStringLiteral("На начало: 100"),
                                QStringLiteral("На конец: 105")}));
  TsxCloudBasedTag* saldo = AddTag(TsxAnalyticsTagCloud::ataSaldo, QStringLiteral("Еда"));
  // A saldo hint uses the tag's total rather than its detail values, formatted through the null
  // display settings.
  saldo->SetTotalValue(-250);
  EXPECT_EQ(Panel->TagHintText(TsxAnalyticsTagCloud::ataSaldo, saldo),
            QStringLiteral("Еда\r\n\r\nВсего: ") + TsxDisplaySettingsController::FormatValue(nullptr, -250));

  Panel->PrepareTagHint(TsxAnalyticsTagCloud::ataQuotes, quote);
  EXPECT_EQ(Panel->HintInfo().Text, QStringLiteral("USD"));
  // Preparing a hint starts only the show timer; ShowTagHint stops it, and HideTagHint leaves the
  // other timer stopped.
  EXPECT_TRUE(Panel->HintShowTimer()->isActive());
  EXPECT_FALSE(Panel->HintTimer()->isActive());
  Panel->ShowTagHint();
  EXPECT_FALSE(Panel->HintShowTimer()->isActive());
  Panel->HideTagHint();
  EXPECT_FALSE(Panel->HintTimer()->isActive());
}

TEST_F(AnalyticsTagPanel, TheLinksClearTheDiagramOrTellTheFeatureIsNotThereYet)
{
  // Message boxes are recorded instead of shown, so the text can be checked.
  auto boxes = sxTest::InstallRecordingMessageBox();
  AddTag(TsxAnalyticsTagCloud::ataSaldo, QStringLiteral("а"), {1});
  AddTag(TsxAnalyticsTagCloud::ataRests, QStringLiteral("б"), {1});
  Panel->SelectTag(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataSaldo), 0);
  Panel->SelectTag(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataRests), 0);
  ASSERT_EQ(View.Chart->DataRows()->Count(), 2);

  // The save link only reports that the feature is in development and keeps the selection.
  Panel->SaveSelectedTagsAsLink()->Click();
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(boxes->Boxes[0].Text, QStringLiteral("Функция находится в разработке."));
  EXPECT_EQ(Panel->SelectedTags()->TagList()->Count(), 2);

  // The clear link sends each selected tag back to its own source cloud and removes every chart
  // row and grid row.
  Panel->ClearSelectedTagsLink()->Click();
  EXPECT_EQ(Panel->SelectedTags()->TagList()->Count(), 0);
  EXPECT_EQ(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataSaldo)->TagList()->Count(), 1);
  EXPECT_EQ(Panel->GetTagCloud(TsxAnalyticsTagCloud::ataRests)->TagList()->Count(), 1);
  EXPECT_EQ(View.Chart->DataRows()->Count(), 0);
  EXPECT_TRUE(View.Rows.empty());
}
