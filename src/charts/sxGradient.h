#pragma once
// Two-colour gradient fills for the graphs, and a control that paints a background of
// several colour bands, each a share in percent of the control's extent.

#include "core/sxInterfacedCollection.h"
#include "grid/sxWinGraphicControl.h"
#include "platform/sxColor.h"

#include <QImage>
#include <QRect>
#include <functional>
#include <memory>

class QPainter;
class TsxGradientColors;

// Stored by value: keep the order.
enum class TsxGradientKind : std::uint8_t
{
  gkHorizontal,
  gkVertical
};

class TsxGradientColor : public TsxCollectionItem
{
public:
  explicit TsxGradientColor(TsxInterfacedCollection* ACollection) : TsxCollectionItem(ACollection) {}

  // The writes store only a different value and tell the list.
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  // The band's share of the extent, in percent.
  int Size() const { return FSize; }
  void SetSize(int AValue);
  void Assign(const TsxGradientColor& ASource);

private:
  void Changed();

  TColor FColor = clBlack;
  int FSize = 0;
};

class TsxGradientColors : public TsxInterfacedCollection
{
public:
  TsxGradientColors();
  ~TsxGradientColors() override;

  // Adding, deleting and clearing tell OnColorsChanged.
  TsxGradientColor* Add();
  void Delete(int AIndex);
  void Clear();
  TsxGradientColor* GetColorItem(int AIndex) const { return static_cast<TsxGradientColor*>(GetItem(AIndex)); }

  void ColorsChanged();
  std::function<void(TsxGradientColors* Sender)> OnColorsChanged;
};

// Paints the bands of a colour list into an image.
class TsxCustomGradientPainter
{
public:
  TsxCustomGradientPainter(QImage* ABitmap, const TsxGradientColors* AColors) : FBitmap(ABitmap), FColors(AColors) {}
  virtual ~TsxCustomGradientPainter() = default;

  // Band i (1..n-1) runs from colour i-1 to colour i over Size(i-1) percent of the
  // extent; the last band runs to the end; nothing for fewer than two colours.
  virtual void Paint() = 0;

  // The painter of the kind; null for a kind outside the enumeration.
  static std::unique_ptr<TsxCustomGradientPainter> CreatePainter(TsxGradientKind AKind, QImage* ABitmap,
                                                                 const TsxGradientColors* AColors);

protected:
  // Paints the bands along one direction of the image.
  void PaintBands(bool AHorizontal);

  QImage* FBitmap;                  // borrowed
  const TsxGradientColors* FColors; // borrowed
};

class TsxHorizontalGradient : public TsxCustomGradientPainter
{
public:
  using TsxCustomGradientPainter::TsxCustomGradientPainter;
  void Paint() override { PaintBands(true); }
};

class TsxVerticalGradient : public TsxCustomGradientPainter
{
public:
  using TsxCustomGradientPainter::TsxCustomGradientPainter;
  void Paint() override { PaintBands(false); }
};

class TsxCustomGradient : public TsxWinGraphicControl
{
public:
  using TsxWinGraphicControl::TsxWinGraphicControl;
};

class TsxGradient : public TsxCustomGradient
{
public:
  explicit TsxGradient(QWidget* AParent = nullptr);
  ~TsxGradient() override;

  // Fills ARect from AStartColor to AEndColor: left to right when AHorizontal, else top
  // to bottom. The first pixel row or column has the start colour, the last the end colour.
  static void GradientFillRect(QPainter& ACanvas, TColor AStartColor, TColor AEndColor, const QRect& ARect,
                               bool AHorizontal);

  TsxGradientColors* Colors() const { return FColors.get(); }
  TsxGradientKind Kind() const { return FKind; }
  // A different kind replaces the painter.
  void SetKind(TsxGradientKind AValue);
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  const QImage& CacheImage() const { return FImgCache; }

  // With colours: rebuilds the cache when changed and copies it; without: the background.
  void Paint() override;

protected:
  // The cache takes the client size, is filled with Color, then the painter paints.
  virtual void RebuildCache();
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void Changed();

  QImage FImgCache;
  std::unique_ptr<TsxGradientColors> FColors;
  TsxGradientKind FKind = TsxGradientKind::gkHorizontal;
  TColor FColor = clWhite;
  bool FIsChanged = false;
  std::unique_ptr<TsxCustomGradientPainter> FPainter;
};
