// The analytics loader: the view's sizes stored as fractions of the screen, the layout of
// the view and its clouds back in a fresh view, a diagram that fails only logged, and files
// that cannot be read leaving the view as it was.

#include "charts/sxDataDiagram.h"
#include "charts/sxMoneyAnalytics.h"
#include "charts/sxTagCloud.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "grid/sxPeriodController.h"
#include "grid/sxZoomController.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "pages/sxEventRelays.h"
#include "persistence/sxMoneyAnalyticsLoader.h"
#include "support/sxTestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class MoneyAnalyticsLoader : public testing::Test
{
protected:
  void SetUp() override
  {
    FFile = sxTest::HomeFolder() + QStringLiteral("/data.xml");
    FController.SetCurrentPeriodValue(2023);
    FView = MakeView();
  }
  void TearDown() override
  {
    for (TsxMoneyAnalytics* view : FViews) {
      view->teardown();
      delete view;
    }
    TsxFiles::Clear();
    FParent.reset();
    sxEventRelays::Reset(); // the views are gone: so are their subscriptions
  }

  // A view as a page that is not shown holds it: inside its first update section.
  TsxMoneyAnalytics* MakeView()
  {
    TsxMoneyAnalytics* view = TsxMoneyAnalytics::Create(FParent.get());
    view->setGeometry(0, 0, 1600, 900);
    view->BeginUpdate();
    view->SetPeriodController(&FController);
    view->EndUpdate();
    FViews.push_back(view);
    return view;
  }
  static std::unique_ptr<TsxMoneyAnalyticsLoader> LoaderOf(TsxMoneyAnalytics* AView, QSize AScreen)
  {
    return std::make_unique<TsxMoneyAnalyticsLoader>(AView->DataGrid(), [AScreen] { return AScreen; });
  }
  static TsxCustomCol* YearTotals(TsxMoneyAnalytics* AView) { return AView->DataGrid()->Columns()->YearTotals(); }

  pugi::xml_document ReadBack()
  {
    TsxFiles::FlushBuffers();
    pugi::xml_document document;
    const QByteArray bytes = sxTest::ReadFile(FFile);
    EXPECT_TRUE(document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    return document;
  }
  void WriteConfig(const QByteArray& AConfigBody, const QByteArray& AAttributes = QByteArray())
  {
    TsxFiles::Clear();
    sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyAnalyticsGrid\" "
                             "ParserVersion=\"ay 1.0.0.1\" " +
                               AAttributes + "><Categories/><DataCols/>" + AConfigBody +
                               "</GridConfig></MoneyControlConfig></TallyraFile>");
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController;
  std::vector<TsxMoneyAnalytics*> FViews;
  TsxMoneyAnalytics* FView = nullptr;
  QString FFile;
};

} // namespace

TEST_F(MoneyAnalyticsLoader, SizesAreFractionsOfTheScreenTheyWereSavedOn)
{
  FView->TagCloudsContainer()->setFixedWidth(480);
  FView->DataDiagram()->SetContainerSize(540);
  LoaderOf(FView, QSize(1920, 1080))->SaveGridConfig(FFile);
  {
    const pugi::xml_document saved = ReadBack();
    const pugi::xml_node clouds =
      saved.document_element().child("MoneyControlConfig").child("GridConfig").child("AnalyticsClouds");
    EXPECT_STREQ(clouds.attribute("Width").value(), "0.25");
    EXPECT_STREQ(clouds.attribute("Height").value(), "0.5");
  }

  TsxMoneyAnalytics* fresh = MakeView();
  LoaderOf(fresh, QSize(1600, 900))->LoadGridConfig(FFile);
  EXPECT_EQ(fresh->TagCloudsContainer()->width(), 400);
  EXPECT_EQ(fresh->DataDiagram()->ContainerSize(), 450);
}

TEST_F(MoneyAnalyticsLoader, TheDiagramsHeightIsStoredAtZoomOne)
{
  TsxZoomController zoom;
  zoom.SetZoom(2);
  FView->SetZoomController(&zoom);
  FView->DataDiagram()->SetContainerSize(540);
  LoaderOf(FView, QSize(1920, 1080))->SaveGridConfig(FFile);
  FView->SetZoomController(nullptr);
  const pugi::xml_document saved = ReadBack();
  EXPECT_STREQ(saved.document_element()
                 .child("MoneyControlConfig")
                 .child("GridConfig")
                 .child("AnalyticsClouds")
                 .attribute("Height")
                 .value(),
               "0.25");
}

TEST_F(MoneyAnalyticsLoader, TheViewsLayoutComesBackInAFreshView)
{
  FView->TagCloudsContainer()->setFixedWidth(360);
  FView->DataDiagram()->SetContainerSize(300);
  FView->SelectDiagram("EXPENSES");
  const std::vector<std::pair<QByteArray, int>> heights{{"SELECTED", 220}, {"SALDO", 130}, {"QUOTES", 90}};
  for (const auto& [code, height] : heights)
    FView->GetTagCloudByName(code)->resize(200, height);
  FView->GetTagCloudByName("RESTS")->Append(QStringLiteral("Отпуск"), "RESTS");
  YearTotals(FView)->SetWidth(123);
  const QSize screen(1600, 900);
  LoaderOf(FView, screen)->SaveGridConfig(FFile);
  {
    const pugi::xml_document saved = ReadBack();
    const pugi::xml_node config = saved.document_element().child("MoneyControlConfig").child("GridConfig");
    EXPECT_STREQ(config.attribute("Diagram").value(), "EXPENSES");
    EXPECT_FALSE(config.child("Categories").first_child()); // rows are copies, never stored
    QStringList codes;
    for (pugi::xml_node cloud : config.child("AnalyticsClouds").children("TagCloud"))
      codes << QString::fromUtf8(cloud.attribute("Code").value());
    EXPECT_EQ(codes, QStringList({"SELECTED", "SALDO", "RESTS", "CURRENCY", "QUOTES"}));
    EXPECT_STREQ(config.child("AnalyticsClouds")
                   .find_child_by_attribute("TagCloud", "Code", "RESTS")
                   .attribute("LastUsedTags")
                   .value(),
                 "Отпуск");
  }

  TsxMoneyAnalytics* fresh = MakeView();
  LoaderOf(fresh, screen)->LoadGridConfig(FFile);
  EXPECT_EQ(fresh->TagCloudsContainer()->width(), 360);
  EXPECT_EQ(fresh->DataDiagram()->ContainerSize(), 300);
  EXPECT_EQ(fresh->SelectedDiagram(), "EXPENSES");
  for (const auto& [code, height] : heights)
    EXPECT_EQ(fresh->GetTagCloudByName(code)->height(), height) << code.constData();
  EXPECT_EQ(YearTotals(fresh)->Width(), 123);
}

TEST_F(MoneyAnalyticsLoader, ADiagramThatFailsIsOnlyLoggedAndTheRestStaysLoaded)
{
  FView->OnDiagramSelected = [](QObject*) { throw EsxException(QStringLiteral("диаграмма недоступна")); };
  WriteConfig("<AnalyticsClouds Width=\"0.25\"><TagCloud Code=\"SALDO\" Height=\"140\"/></AnalyticsClouds>",
              "Diagram=\"BALANCE\"");
  EXPECT_NO_THROW(LoaderOf(FView, QSize(1600, 900))->LoadGridConfig(FFile));
  const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
  EXPECT_TRUE(log.contains(QStringLiteral("Set active diagram error: диаграмма недоступна"))) << log.toStdString();
  EXPECT_EQ(FView->TagCloudsContainer()->width(), 400);
  EXPECT_EQ(FView->GetTagCloudByName("SALDO")->height(), 140);
  FView->OnDiagramSelected = nullptr;
}

TEST_F(MoneyAnalyticsLoader, AFileThatCannotBeReadLeavesTheViewAsItWas)
{
  FView->SelectDiagram("INCOMES"); // the columns are laid out for a diagram
  FView->TagCloudsContainer()->setFixedWidth(350);
  YearTotals(FView)->SetWidth(111);
  const struct
  {
    const char* name;
    QByteArray body;
  } cases[] = {
    {"a panel width that is no number", "<AnalyticsClouds Width=\"широкая\"/>"},
    {"a diagram height beyond any screen", "<AnalyticsClouds Width=\"0.25\" Height=\"1e300\"/>"},
    {"a cloud height that is no number",
     "<AnalyticsClouds><TagCloud Code=\"SALDO\" Height=\"1O0\"/></AnalyticsClouds>"},
    {"a negative cloud height", "<AnalyticsClouds><TagCloud Code=\"SALDO\" Height=\"-5\"/></AnalyticsClouds>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(c.body);
    try {
      LoaderOf(FView, QSize(1600, 900))->LoadGridConfig(FFile);
      ADD_FAILURE() << "the load should fail";
    } catch (const EsxFileCorrupt& E) {
      EXPECT_TRUE(E.Message().contains(QStringLiteral("MoneyControlConfig"))) << E.Message().toStdString();
    }
    EXPECT_EQ(FView->TagCloudsContainer()->width(), 350);
    EXPECT_EQ(YearTotals(FView)->Width(), 111);
    EXPECT_EQ(FView->SelectedDiagram(), "INCOMES");
    EXPECT_EQ(FView->DataGrid()->LoadingCount(), 0);
  }
}

// What the reading tolerates loads: a cloud height above any screen is read as the largest
// one, and a cloud without its "Code" is never read at all.
TEST_F(MoneyAnalyticsLoader, ACloudHeightBeyondAnyScreenOrOfACloudNeverReadLoads)
{
  WriteConfig("<AnalyticsClouds><TagCloud Code=\"SALDO\" Height=\"3000000000\"/>"
              "<TagCloud Height=\"высокое\"/></AnalyticsClouds>");
  EXPECT_NO_THROW(LoaderOf(FView, QSize(1600, 900))->LoadGridConfig(FFile));
  EXPECT_LE(FView->GetTagCloudByName("SALDO")->height(), 100000);
}

TEST_F(MoneyAnalyticsLoader, WithoutItsConfigurationTheViewTakesItsDefault)
{
  ASSERT_EQ(FView->SelectedDiagram(), "PIE");
  sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig/></TallyraFile>");
  LoaderOf(FView, QSize(1600, 900))->LoadGridConfig(FFile);
  EXPECT_EQ(FView->SelectedDiagram(), "INCOMES");
}

// The diagram's height is kept at zoom 1: zooms in and out, also one that shows the least size
// instead on the way, and a zoom that is not the one the file was opened at, leave what the
// file keeps as it was, to the last digit; the user's drag at a zoom is stored at zoom 1.
TEST_F(MoneyAnalyticsLoader, ZoomsLeaveTheStoredHeightAndADragAtAZoomIsStoredAtZoomOne)
{
  TsxZoomController zoom;
  FView->SetZoomController(&zoom);
  TsxDataDiagram* diagram = FView->DataDiagram();
  const auto zoomTo = [&](double AZoom) {
    zoom.SetZoom(AZoom);
    diagram->GridZoomed(diagram->DataGrid());
  };
  const auto storedHeight = [&] {
    return std::string(ReadBack()
                         .document_element()
                         .child("MoneyControlConfig")
                         .child("GridConfig")
                         .child("AnalyticsClouds")
                         .attribute("Height")
                         .value());
  };
  const QSize screen(1280, 1024);
  const std::vector<std::vector<double>> journeys{{0.64, 1}, {1.5, 0.5, 1}, {0.5, 1.5}};
  for (const std::string height : {"0.125", "0.1526", "0.3"})
    for (const std::vector<double>& zooms : journeys) {
      SCOPED_TRACE(height + " over " + std::to_string(zooms.size()) + " zooms from " + std::to_string(zooms[0]));
      zoomTo(1);
      WriteConfig(QByteArray("<AnalyticsClouds Height=\"") + height.c_str() + "\"/>");
      const std::unique_ptr<TsxMoneyAnalyticsLoader> loader = LoaderOf(FView, screen);
      loader->LoadGridConfig(FFile);
      for (const double z : zooms)
        zoomTo(z);
      loader->SaveGridConfig(FFile);
      EXPECT_EQ(storedHeight(), height);
    }

  // Dragged at zoom 2 to 512 pixels: a quarter of the screen at zoom 1.
  const std::unique_ptr<TsxMoneyAnalyticsLoader> loader = LoaderOf(FView, screen);
  loader->LoadGridConfig(FFile);
  zoomTo(2);
  diagram->SetContainerSize(512);
  loader->SaveGridConfig(FFile);
  EXPECT_EQ(storedHeight(), "0.25");
  FView->SetZoomController(nullptr);
}

// A file opened at a zoom shows the chart's stored height at that zoom, as a start shows it
// (the layout read at zoom 1, the zoom applied after it), at the least zoom, at the greatest
// and around the least height; either way the height goes back to the file as it was read.
// A height that is no height (0 or below) is not taken, and the diagram keeps the one it had.
TEST_F(MoneyAnalyticsLoader, AFileOpenedAtAZoomShowsTheStoredHeightAtThatZoomAsAStartDoes)
{
  TsxZoomController zoom;
  FView->SetZoomController(&zoom);
  TsxDataDiagram* diagram = FView->DataDiagram();
  const auto zoomTo = [&](double AZoom) {
    zoom.SetZoom(AZoom);
    diagram->GridZoomed(diagram->DataGrid());
  };
  const auto storedHeight = [&] {
    return std::string(ReadBack()
                         .document_element()
                         .child("MoneyControlConfig")
                         .child("GridConfig")
                         .child("AnalyticsClouds")
                         .attribute("Height")
                         .value());
  };
  const QSize screen(1280, 768);
  struct TsxCase
  {
    const char* Height;
    double Fraction; // 0: not taken
  };
  // 100 pixels of 768 are the least height; 0.2284 is a fraction the screen does not divide.
  const TsxCase cases[] = {{"0.13020833333333334", 0.13020833333333334}, {"0.12890625", 0.12890625},
                           {"0.13151041666666666", 0.13151041666666666}, {"0.2284", 0.2284}, {"1", 1},
                           {"2.5", 2.5}, {"0", 0}, {"-0.3", 0}};
  for (const TsxCase& c : cases)
    for (const double at : {0.5, 0.64, 1.71, 5.0}) {
      SCOPED_TRACE(std::string(c.Height) + " at " + std::to_string(at));
      const std::unique_ptr<TsxMoneyAnalyticsLoader> loader = LoaderOf(FView, screen);
      // A height the diagram had before, which a height not taken leaves.
      zoomTo(1);
      diagram->SetContainerSize(300);
      WriteConfig(QByteArray("<AnalyticsClouds Height=\"") + c.Height + "\"/>");
      // As a start: read at zoom 1, then zoomed.
      loader->LoadGridConfig(FFile);
      zoomTo(at);
      const int shown = diagram->ContainerSize();
      loader->SaveGridConfig(FFile);
      const std::string atStart = storedHeight();
      // As a file opened later: read at the zoom.
      zoomTo(1);
      diagram->SetContainerSize(300);
      zoomTo(at);
      WriteConfig(QByteArray("<AnalyticsClouds Height=\"") + c.Height + "\"/>");
      loader->LoadGridConfig(FFile);
      EXPECT_EQ(diagram->ContainerSize(), shown);
      const double least = at <= 1 ? 100 : zoom.ZoomEasyValue(100);
      const double expected = (c.Fraction > 0 ? c.Fraction * screen.height() : 300) * at;
      EXPECT_EQ(shown, std::max<int>(static_cast<int>(std::lround(expected)), static_cast<int>(least)));
      loader->SaveGridConfig(FFile);
      EXPECT_EQ(storedHeight(), atStart);
      if (c.Fraction > 0) {
        EXPECT_EQ(atStart, c.Height);
      }
    }
  FView->SetZoomController(nullptr);
}
