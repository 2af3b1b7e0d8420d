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

// The part of the scroll area that a paint drew: visual indexes of its first and last rows
// and columns, -1 when it drew none.
struct TsxPaintedRange
{
  int FirstRow = -1;
  int LastRow = -1;
  int FirstCol = -1;
  int LastCol = -1;
  bool HasRows() const { return FirstRow >= 0; }
  bool HasRow(int AVisualIndex) const { return AVisualIndex >= FirstRow && AVisualIndex <= LastRow; }
  bool HasCol(int AVisualIndex) const { return AVisualIndex >= FirstCol && AVisualIndex <= LastCol; }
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
  virtual void RefreshView();
  // Renders one column's (one row's) nodes into the cache; the layers that paint by columns
  // (by rows) fill them in.
  virtual void PaintCol(int /*AIndex*/) {}
  virtual void PaintRow(int /*AIndex*/) {}

  // A node's picture is out of date: the paint that follows draws it again.
  void NodeNeedsRepaint(TsxCustomNode* ANode) override;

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

  // --- painted range ---
  const TsxPaintedRange& PaintedRange() const { return FPaintedRange; }
  int FirstPaintedRow() const { return FPaintedRange.FirstRow; }
  int LastPaintedRow() const { return FPaintedRange.LastRow; }
  int FirstPaintedCol() const { return FPaintedRange.FirstCol; }
  int LastPaintedCol() const { return FPaintedRange.LastCol; }

protected:
  // Sizes the cache to the control plus a margin and fills it with the grid's colour.
  void PrepareCache();
  // Drops the cache picture (after a failure): a small empty image.
  void ResetCache();
  void ResetItemLists() override;
  // The paint event: renders first when a repaint is pending, then copies.
  void Paint() override;
  // A new size shows parts the cache does not hold yet.
  void resizeEvent(QResizeEvent* AEvent) override;
  // Draws what belongs on the screen only (the focus rectangle) over the copied cache.
  virtual void PaintScreenOverlay(QPainter& /*APainter*/) {}
  // The painting passes record what they drew.
  void SetPaintedRows(int AFirst, int ALast)
  {
    FPaintedRange.FirstRow = AFirst;
    FPaintedRange.LastRow = ALast;
  }
  void SetPaintedCols(int AFirst, int ALast)
  {
    FPaintedRange.FirstCol = AFirst;
    FPaintedRange.LastCol = ALast;
  }

  // Tries the painting lock for one scope: painting gives up when another paint holds it.
  class TsxPaintingTryLock
  {
  public:
    explicit TsxPaintingTryLock(TsxPaintableGrid& AGrid) : FMutex(AGrid.FPainting), FOwns(FMutex.try_lock()) {}
    ~TsxPaintingTryLock()
    {
      if (FOwns)
        FMutex.unlock();
    }
    TsxPaintingTryLock(const TsxPaintingTryLock&) = delete;
    TsxPaintingTryLock& operator=(const TsxPaintingTryLock&) = delete;
    bool Owns() const { return FOwns; }

  private:
    std::recursive_mutex& FMutex;
    bool FOwns;
  };

private:
  // Runs once, from teardown() or from the destructor, whichever comes first.
  void TearDownPaintLayer();

  // The painting lock
  std::recursive_mutex FPainting;
  // What the last paint drew
  TsxPaintedRange FPaintedRange;
  // The cache
  QImage FCacheImage;
  bool FNoCacheImage = true;
  TsxGridPaintMode FPaintMode = TsxGridPaintMode::gpmCacheRenderedCols;
  // Display settings (not owned)
  TsxDisplaySettingsController* FDisplaySettings = nullptr;
  TsxGridNotifyEvent FOnDisplaySettingsChanged;
  bool FPaintLayerTornDown = false;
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
