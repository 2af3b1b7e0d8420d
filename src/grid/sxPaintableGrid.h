#pragma once
// The grid layer that owns the paint cache: an off-screen image that painting renders into
// (in display coordinates) and that the screen copies from. It decides when the grid may
// paint or copy its cache, converts node rectangles between cache, display and screen
// coordinates, and follows a display-settings controller.
//
// Rendering happens on the GUI thread into QImages; the widget's paint event copies the
// cache and draws the focus rectangle over it. Rectangles are right/bottom-exclusive.

#include "grid/sxGridGeometry.h"
#include "grid/sxNavigatedGrid.h"
#include "platform/sxColor.h"

#include <QImage>
#include <functional>
#include <mutex>

class TsxDisplaySettingsController;

enum class TsxGridPaintMode : std::uint8_t
{
  gpmCacheRenderedCols,
  gpmVariableRowRenderStyle
};

class IsxDisplaySettingsConfigurable
{
public:
  virtual ~IsxDisplaySettingsConfigurable() = default;
  virtual void SetDisplaySettings(TsxDisplaySettingsController* AValue) = 0;
  virtual void DisplaySettingsChanged() = 0;
};

class TsxPaintableGrid : public TsxNavigatedGrid, public IsxDisplaySettingsConfigurable
{
public:
  explicit TsxPaintableGrid(QWidget* AParent = nullptr);
  ~TsxPaintableGrid() override;
  void teardown() override;
  const char* className() const override { return "TsxPaintableGrid"; }

  // --- painting ---
  QImage* GetCanvas() { return &FCacheImage; }
  const QImage& CacheImage() const { return FCacheImage; }
  bool NoCacheImage() const { return FNoCacheImage; }
  TsxGridPaintMode GetRenderMode() const { return FPaintMode; }
  void SetRenderMode(TsxGridPaintMode AValue) { FPaintMode = AValue; }
  bool CanPaint() override;
  bool CanRefreshView();
  // Shows the whole cache on the screen.
  void RefreshView() override;

  // --- coordinates ---
  QRect CacheRectToDisplayRect(const QRect& ACacheRect);
  QRect NodeRectToDisplayRect(const QRect& ARect, bool AHorzFixed, bool AVertFixed);
  QRect NodeRectToDisplayRect(TsxCustomNode* ANode);
  QRect NodeRectToScreenRect(TsxCustomNode* ANode);
  QRect NodeDisplayRect(TsxCustomNode* ANode) override { return NodeRectToDisplayRect(ANode); }

  // --- display settings ---
  TsxDisplaySettingsController* DisplaySettings() override { return FDisplaySettings; }
  void SetDisplaySettings(TsxDisplaySettingsController* AValue) override;
  void DisplaySettingsChanged() override;
  void SetOnDisplaySettingsChanged(const TsxGridNotifyEvent& AValue) { FOnDisplaySettingsChanged = AValue; }

  int FirstPaintedRow() const { return FFirstPaintedRowInScrollAreaIndex; }
  int LastPaintedRow() const { return FLastPaintedRowInScrollAreaIndex; }
  int FirstPaintedCol() const { return FFirstPaintedColInScrollAreaIndex; }
  int LastPaintedCol() const { return FLastPaintedColInScrollAreaIndex; }

protected:
  // Sizes the cache to the control plus a margin and fills it with the grid's colour.
  void PrepareCache();
  // Drops the cache picture (after a failure): a small empty image.
  void ResetCache();
  void ResetItemLists() override;
  // The paint event: renders first when a repaint is pending, then copies.
  void Paint() override;
  // Draws what belongs on the screen only (the focus rectangle) over the copied cache.
  virtual void PaintScreenOverlay(QPainter& /*APainter*/) {}

  // The painting lock: painting tries it and gives up when taken.
  std::recursive_mutex FPainting;
  // Painted range of the scroll area (visual indexes) and the last full paint's area.
  int FFirstPaintedRowInScrollAreaIndex = -1;
  int FLastPaintedColInScrollAreaIndex = -1;
  int FLastPaintedRowInScrollAreaIndex = -1;
  int FFirstPaintedColInScrollAreaIndex = -1;
  QRect FPaintedScrollArea = QRect(QPoint(-1, -1), QPoint(-2, -2));

private:
  // The cache
  QImage FCacheImage;
  bool FNoCacheImage = true;
  TsxGridPaintMode FPaintMode = TsxGridPaintMode::gpmCacheRenderedCols;
  // Display settings (not owned)
  TsxDisplaySettingsController* FDisplaySettings = nullptr;
  TsxGridNotifyEvent FOnDisplaySettingsChanged;
};

// Rows that render themselves: the row class is the variable-render row.
class TsxVariableRenderRowGrid : public TsxPaintableGrid
{
public:
  using TsxPaintableGrid::TsxPaintableGrid;
  void init() override;
  const char* className() const override { return "TsxVariableRenderRowGrid"; }
  TsxCustomNode* NodeAtPos(int X, int Y) override;
  void PaintRow(int AIndex) override;

protected:
  void PaintGridArea() override;
};
