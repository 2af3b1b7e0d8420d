// Two-step destruction of the grid layers that follow controllers: whether a grid is torn
// down and deleted by its owner or deleted by its Qt parent, the paintable layer stops
// following its display settings and the zoomable layer its zoom controller before the
// lower layers go, and a second teardown changes nothing.

#include "grid/sxGridUtilClasses.h"
#include "grid/sxVisualGrid.h"
#include "grid/sxZoomController.h"

#include "core/sxDisplaySettingsController.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString ZoomChanged = QStringLiteral("ZoomChanged");
const QString DisplaySettingsChanged = QStringLiteral("DisplaySettingsChanged");

class TsxTestRelay : public TsxCustomEventSubscriber
{};

TsxCustomEventSubscriber* TestRelay()
{
  static TsxTestRelay relay;
  return &relay;
}

class TsxTestRelayClass : public TsxEventSubscriberClassObject
{
public:
  const char* className() const override { return "TsxTeardownTestRelay"; }
  TsxEventSubscriberClass SubscriberClass() const override { return &TestRelay; }
};

using TsxGridFactory = TsxPaintableGrid* (*)(QWidget*);

struct TeardownCase
{
  const char* Name;
  TsxGridFactory Make;
  bool Zooms; // the grid has the zoomable layer
};

void PrintTo(const TeardownCase& ACase, std::ostream* AOut)
{
  *AOut << ACase.Name;
}

template <typename T>
TsxPaintableGrid* MakeGrid(QWidget* AParent)
{
  return TsxCustomGrid::Create<T>(AParent);
}

const TeardownCase Cases[] = {
  {"Paintable", &MakeGrid<TsxPaintableGrid>, false},
  {"Zoomable", &MakeGrid<TsxZoomableGrid>, true},
  {"Visual", &MakeGrid<TsxVisualGrid>, true},
};

class GridTeardownTest : public testing::TestWithParam<TeardownCase>
{
protected:
  void SetUp() override
  {
    TsxGridUtilClassesManager::Initialise();
    TsxGridUtilClassesManager::RegisterUtilClass("TsxZoomController", FRelayClass,
                                                 TsxUtilClassType::uctEventSubscriber);
    TsxGridUtilClassesManager::RegisterUtilClass("TsxDisplaySettingsController", FRelayClass,
                                                 TsxUtilClassType::uctEventSubscriber);
    FParent = std::make_unique<QWidget>();
    FGrid = GetParam().Make(FParent.get());
  }
  void TearDown() override
  {
    FParent.reset();
    TestRelay()->RemoveAllSubscriptions();
    sxClassRegistry::UnRegisterClass(FRelayClass);
    TsxGridUtilClassesManager::Initialise();
  }

  // Hands the grid both controllers; the relay then holds the grid's subscriptions.
  void Follow()
  {
    FGrid->SetDisplaySettings(&FSettings);
    if (auto* zoomable = dynamic_cast<TsxZoomableGrid*>(FGrid))
      zoomable->SetZoomController(&FZoom);
    ASSERT_TRUE(Following(DisplaySettingsChanged));
    ASSERT_EQ(Following(ZoomChanged), GetParam().Zooms);
  }
  bool Following(const QString& AEvent) const
  {
    const QObject* publisher = AEvent == ZoomChanged ? static_cast<const QObject*>(&FZoom) : &FSettings;
    return TestRelay()->HasSubscription(FGrid, publisher, AEvent);
  }

  TsxTestRelayClass FRelayClass;
  TsxDisplaySettingsController FSettings;
  TsxZoomController FZoom;
  std::unique_ptr<QWidget> FParent;
  TsxPaintableGrid* FGrid = nullptr;
};

// The relay forgets a subscriber when QObject reports it destroyed, which is after every
// layer of the grid is gone. Observed at that moment (this handler is connected before the
// relay's own), the controllers must no longer reach the grid.
TEST_P(GridTeardownTest, DeletedByItsParentTheLayersStopFollowingTheirControllers)
{
  bool settingsAtDestroyed = true;
  bool zoomAtDestroyed = true;
  QObject::connect(FGrid, &QObject::destroyed, [&] {
    settingsAtDestroyed = Following(DisplaySettingsChanged);
    zoomAtDestroyed = Following(ZoomChanged);
  });
  Follow();
  FParent.reset();
  EXPECT_FALSE(settingsAtDestroyed);
  EXPECT_FALSE(zoomAtDestroyed);
}

TEST_P(GridTeardownTest, TornDownThenDeletedTheLayersStopOnceAndTheGridGoesCleanly)
{
  Follow();
  FGrid->teardown();
  EXPECT_FALSE(Following(DisplaySettingsChanged));
  EXPECT_FALSE(Following(ZoomChanged));
  EXPECT_EQ(FGrid->DisplaySettings(), nullptr);
  if (auto* zoomable = dynamic_cast<TsxZoomableGrid*>(FGrid)) {
    EXPECT_EQ(zoomable->ZoomController(), nullptr);
  }
  // A second teardown and the deletion find nothing left to undo.
  FGrid->teardown();
  delete FGrid;
  FGrid = nullptr;
  EXPECT_TRUE(TestRelay()->Subscriptions().empty());
}

INSTANTIATE_TEST_SUITE_P(Layers, GridTeardownTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TeardownCase>& AInfo) { return AInfo.param.Name; });

} // namespace
