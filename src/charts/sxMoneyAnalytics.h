#pragma once
// The analytics page: a data diagram over an analytics grid, with a panel of tag clouds on
// its right. The user picks a diagram by its code; the view fills its grid with copies of
// the money-control and portfolio categories that diagram needs, chooses the chart type and
// builds one chart row per shown category from the grid's per-period plan and fact values.
// The chart's X slots follow the grid's columns.
//
// The pages keep the view inside an update section while it is not shown; work that needs
// a full recalculation of the grid is only marked inside a section and done once when the
// outermost section ends.

#include "charts/sxAnalyticsTagPanel.h"
#include "charts/sxDataDiagram.h"
#include "charts/sxIZoomable.h"
#include "charts/sxMoneyAnalyticsScrollController.h"
#include "core/sxIThreadSafe.h"
#include "core/sxUpdLocker.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxIPlannable.h"
#include "grid/sxIScrollable.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxWinGraphicControl.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class IsxEntityRepository;
class TsxCustomGridLoader;
class TsxMoneyAnalyticsGrid;
class TsxMoneyCategoryRow;

class TsxMoneyAnalytics : public TsxWinGraphicControl,
                          public IsxPlannable,
                          public IsxZoomable,
                          public IsxPeriodical,
                          public IsxLoadable,
                          public IsxScrollable,
                          public IsxThreadUpdLock,
                          public IsxAnalyticsTagPanelHost
{
public:
  // The tag panel is widened to this when it is narrower.
  static constexpr int TagPanelMinWidth = 300;

  // Both construction steps; the view comes back inside one update section.
  static TsxMoneyAnalytics* Create(QWidget* AParent);
  explicit TsxMoneyAnalytics(QWidget* AParent = nullptr);
  virtual void init();
  // Detaches the controllers and frees the parts; run before delete.
  virtual void teardown();
  ~TsxMoneyAnalytics() override;
  virtual const char* className() const { return "TsxMoneyAnalytics"; }

  // --- parts ---
  TsxDataDiagram* DataDiagram() const { return FDiagram; }
  TsxDiagram* Diagram() const { return FDiagram ? FDiagram->Diagram() : nullptr; }
  TsxMoneyAnalyticsGrid* DataGrid() const;
  TsxAnalyticsTagPanel* TagCloudsContainer() const { return FTagsContainer; }
  QWidget* CustomDiagramBuilder() const { return FTagsContainer; }
  QWidget* DiagramCloudsSplitter() const { return FContainersSplitter; }
  TsxWinGraphicControl* DataGridContainer() const { return FDataGridContainer; }
  TsxTagCloud* TagsSelected() const { return FTagsContainer ? FTagsContainer->SelectedTags() : nullptr; }
  int TagCloudsFullHeight() const { return FTagCloudsFullHeight; }
  int TagCloudCount() const { return sxAnalyticsClouds::TagCloudCount; }
  TsxUpdLocker* UpdLocker() const { return FUpdLocker.get(); }

  // --- diagram selection ---
  const QByteArray& SelectedDiagram() const { return FSelectedDiagram; }
  // Inside an update section builds the diagram of the code (case-sensitive; "CUSTOM"
  // becomes "PIE"; an unknown code gives an empty 2D chart), takes the zoom unless the grid
  // is loading, lays the summary columns out and fires OnDiagramSelected.
  void SelectDiagram(const QByteArray& ADiagramCode);
  void SetSelectedDiagram(const QByteArray& AValue) { SelectDiagram(AValue); }
  std::function<void(QObject* Sender)> OnDiagramSelected;

  // --- recalculation and clearing ---
  // Clears the pending mark and recalculates the whole grid.
  virtual void FullRecalc();
  // The grid must be recalculated in full when the outermost update section ends.
  bool FullRecalcNeeded() const { return FFullRecalcNeeded; }
  void SetFullRecalcNeeded(bool AValue) { FFullRecalcNeeded = AValue; }
  void Clear();
  void ClearGrid();
  void ClearChart();
  void ClearTags();

  // --- the X axis ---
  // Two points per period (plan, fact) after two leading ones, named by the periods.
  void SetupAxisXPoints();
  // The X slots take the rendered widths of the grid's columns (2D charts only).
  void AlignAxisToGrid();

  // --- controllers (not owned) ---
  TsxPeriodController* PeriodController() const override;
  void SetPeriodController(TsxPeriodController* AValue) override;
  TsxPlanController* GetPlanController() const override { return FPlanController; }
  void SetPlanController(TsxPlanController* AValue) override;
  TsxZoomController* ZoomController() const override;
  void SetZoomController(TsxZoomController* AValue) override;
  TsxDisplaySettingsController* DisplaySettings() const { return FDisplaySettings; }
  void SetDisplaySettings(TsxDisplaySettingsController* AValue);
  void SetTagRepository(IsxEntityRepository* AValue) { FTagRepository = AValue; }
  IsxEntityRepository* TagRepository() const { return FTagRepository; }

  // --- IsxPeriodical / IsxPlannable / IsxZoomable ---
  void PeriodChanged(QObject* /*Sender*/) override {}
  void PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta) override;
  void PlanDisplayChanged(QObject* ASender) override;
  void ZoomChanged(QObject* ASender) override;

  // --- IsxLoadable ---
  void LoadConfig(const QString& AFileName) override;
  void SaveConfig(const QString& AFileName) override;
  void LoadData(const QString& /*AFileName*/) override {}
  void SaveData(const QString& /*AFileName*/) override {}
  // Selects "INCOMES".
  void SetDefaultConfig();

  // --- tags (the panel's) ---
  TsxTagCloud* GetTagCloud(TsxAnalyticsTagCloud ACloud) const { return FTagsContainer->GetTagCloud(ACloud); }
  TsxTagCloud* GetTagCloudByName(const QByteArray& AName) const { return FTagsContainer->GetTagCloudByName(AName); }
  QString GetSelectedTagNames(const QByteArray& AName) const { return FTagsContainer->GetSelectedTagNames(AName); }
  void SetSelectedTagNames(const QByteArray& AName, const QString& AValue)
  {
    FTagsContainer->SetSelectedTagNames(AName, AValue);
  }
  QString GetLastUsedTags(const QByteArray& AName) const { return FTagsContainer->GetLastUsedTags(AName); }
  void SetLastUsedTags(const QByteArray& AName, const QString& AValue)
  {
    FTagsContainer->SetLastUsedTags(AName, AValue);
  }
  void SaveLastUsedTags() { FTagsContainer->SaveLastUsedTags(); }
  void RestoreLastUsedTags() { FTagsContainer->RestoreLastUsedTags(); }
  void SetCloudVisible(TsxAnalyticsTagCloud ACloud, bool AVisible)
  {
    FTagsContainer->SetCloudVisible(ACloud, AVisible);
  }
  void SetCloudVisible(TsxTagCloud* ACloud, bool AVisible) { FTagsContainer->SetCloudVisible(ACloud, AVisible); }
  static TsxAnalyticsTagCloud FirstCloudType() { return sxAnalyticsClouds::FirstCloudType; }
  static TsxAnalyticsTagCloud LastCloudType() { return sxAnalyticsClouds::LastCloudType; }

  // --- grid events ---
  // A left click on the check button of a row's title: its chart row is switched on or off
  // and the row leaves its parent's totals or comes back.
  void GridNodeButtonClick(QObject* ASender, int ACol, int ARow, TsxVisualNodeButton AButton,
                           Qt::MouseButton AMouseButton);
  // The chart row of a renamed category takes the new title.
  void CategoryTitleChanged(QObject* ASender, int ARowIndex);

  // Shift scrolls sideways, Ctrl zooms the grid, the plain wheel scrolls down and up.
  void WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                 bool& AHandled) override;

  // --- IsxThreadUpdLock ---
  std::recursive_mutex& GetUpdateLockObject() override { return FUpdLocker->GetUpdateLockObject(); }
  void BeginUpdate() override { FUpdLocker->BeginUpdate(); }
  void EndUpdate() override { FUpdLocker->EndUpdate(); }
  void AfterEndUpdate() override { FUpdLocker->AfterEndUpdate(); }
  bool IsUpdated() const override { return FUpdLocker->IsUpdated(); }
  int UpdateCount() const override { return FUpdLocker->UpdateCount(); }

  // --- IsxScrollable: the data diagram's scroll controller ---
  void ScrollHorz(int AdX) override { FDiagram->ScrollHorz(AdX); }
  void ScrollVert(int AdY) override { FDiagram->ScrollVert(AdY); }
  void VertPosChanged(QObject* ASender) override { FDiagram->VertPosChanged(ASender); }
  void HorzPosChanged(QObject* ASender) override { FDiagram->HorzPosChanged(ASender); }
  QScrollBar* GetHorzScroller() const override { return FDiagram->GetHorzScroller(); }
  QScrollBar* GetVertScroller() const override { return FDiagram->GetVertScroller(); }
  void SetHorzScroller(QScrollBar* AValue) override { FDiagram->SetHorzScroller(AValue); }
  void SetVertScroller(QScrollBar* AValue) override { FDiagram->SetVertScroller(AValue); }
  int HorzPosition() const override { return FDiagram->HorzPosition(); }
  int VertPosition() const override { return FDiagram->VertPosition(); }
  void UpdateScrollers(bool AForceUpdate = false) override { FDiagram->UpdateScrollers(AForceUpdate); }
  int VertScrollDelta() const override { return FDiagram->VertScrollDelta(); }
  int HorzScrollDelta() const override { return FDiagram->HorzScrollDelta(); }
  int GetScrollControlFullHeight() const override { return FDiagram->GetScrollControlFullHeight(); }
  int GetScrollControlFullWidth() const override { return FDiagram->GetScrollControlFullWidth(); }

  // --- IsxAnalyticsTagPanelHost ---
  TsxCustomChart* TagPanelChart() override;
  bool TagPanelDetailMode() override;
  void BeginViewUpdate() override { BeginUpdate(); }
  void EndViewUpdate() override { EndUpdate(); }
  int TagPanelPeriodCount() override;
  const TsxDisplaySettingsController* TagPanelDisplaySettings() override { return FDisplaySettings; }
  void AddTagRow(const QString& ATagName, const std::shared_ptr<IsxEntity>& AEntity,
                 const std::vector<double>& APlanValues, const std::vector<double>& AFactValues) override;
  void SetTagRowValues(const QString& ATagName, int ADetailIndex, double APlan, double AFact) override;
  void DeleteTagRow(const QString& ATagName) override;

protected:
  void resizeEvent(QResizeEvent* AEvent) override;
  // Adds the category with its sub-categories to the grid and one area row per visible
  // child to the chart, starting with the child's incoming totals; the index of the last
  // chart row added, -1 when none.
  int AddCategoryChartRows(const QByteArray& ACategoryCode);

private:
  void CreateDiagram();
  void SetDefaultChart();
  void BuildDiagram(QByteArray ACode);
  void UpdateSummaryColumns();
  // One chart row of the graph type for the grid row, with the values of every period.
  void AddChartRow(TsxMoneyCategoryRow* ARow, TsxGraphType AGraphType, bool ATakeGridColor);
  // One chart row per visible child of the grid row.
  void AddChildChartRows(TsxMoneyCategoryRow* ARow, TsxGraphType AGraphType);
  void RecalcAllYPoints();
  TsxCustomGraphChart* GraphChart() const;
  // Places the diagram's container and the tag panel.
  void RealignChildren();
  bool GridReloading() const;
  // Update hooks
  void UpdateBegins();
  void UpdateEnds();
  void UpdateEnded();

  // Parts (children, freed with the view)
  TsxAnalyticsTagPanel* FTagsContainer = nullptr;
  TsxWinGraphicControl* FDataGridContainer = nullptr;
  QWidget* FContainersSplitter = nullptr;
  TsxDataDiagram* FDiagram = nullptr;
  std::unique_ptr<TsxCustomGridLoader> FLoader;
  // State
  bool FAligningClouds = false;
  int FTagCloudsFullHeight = 0;
  bool FFullRecalcNeeded = false;
  double FZoom = 1.0;
  QByteArray FSelectedDiagram = "PIE";
  std::unique_ptr<TsxUpdLocker> FUpdLocker;
  std::recursive_mutex FRealignSection;
  bool FTornDown = false;
  // Controllers and the tag repository (not owned)
  QPointer<TsxPlanController> FPlanController;
  QPointer<TsxDisplaySettingsController> FDisplaySettings;
  IsxEntityRepository* FTagRepository = nullptr;
};
