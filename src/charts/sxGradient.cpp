/*
 * Keeps an ordered list of colour stops and paints them as horizontal or vertical bands into a
 * cached image, which the widget draws on paint. Any change to a stop or to the list reaches
 * OnColorsChanged through ColorsChanged. TsxGradient wires that callback to its Changed, which
 * marks the cache stale and schedules a repaint. Paint rebuilds the cache when it is stale or
 * resized: the cache is filled with FColor, then the painter chosen by FKind draws bands between
 * neighbouring stops. The painter points at the widget's image and colour list.
 */
#include "charts/sxGradient.h"

#include <QLinearGradient>
#include <QPainter>

// --- TsxGradientColor ---

void TsxGradientColor::Changed()
{
  // Only an item that belongs to a TsxGradientColors notifies.
  if (auto* colors = dynamic_cast<TsxGradientColors*>(Collection()))
    colors->ColorsChanged();
}

void TsxGradientColor::SetColor(TColor AValue)
{
  if (AValue == FColor)
    return;
  FColor = AValue;
  Changed();
}

void TsxGradientColor::SetSize(int AValue)
{
  if (AValue == FSize)
    return;
  FSize = AValue;
  Changed();
}

void TsxGradientColor::Assign(const TsxGradientColor& ASource)
{
  // Assign goes through the setters, so each differing field sends its own notice, up to two.
  SetColor(ASource.Color());
  SetSize(ASource.Size());
}

// --- TsxGradientColors ---

TsxGradientColors::TsxGradientColors() : TsxInterfacedCollection(&sxMakeCollectionItem<TsxGradientColor>) {}

TsxGradientColors::~TsxGradientColors()
{
  // Cleared first, so nothing calls back into the owner from here on.
  OnColorsChanged = nullptr;
}

TsxGradientColor* TsxGradientColors::Add()
{
  auto* item = static_cast<TsxGradientColor*>(TsxInterfacedCollection::Add());
  ColorsChanged();
  return item;
}

void TsxGradientColors::Delete(int AIndex)
{
  TsxInterfacedCollection::Delete(AIndex);
  ColorsChanged();
}

void TsxGradientColors::Clear()
{
  TsxInterfacedCollection::Clear();
  ColorsChanged();
}

void TsxGradientColors::ColorsChanged()
{
  if (OnColorsChanged)
    OnColorsChanged(this);
}

// --- painters ---

std::unique_ptr<TsxCustomGradientPainter>
TsxCustomGradientPainter::CreatePainter(TsxGradientKind AKind, QImage* ABitmap, const TsxGradientColors* AColors)
{
  switch (AKind) {
  case TsxGradientKind::gkHorizontal: return std::make_unique<TsxHorizontalGradient>(ABitmap, AColors);
  case TsxGradientKind::gkVertical: return std::make_unique<TsxVerticalGradient>(ABitmap, AColors);
  }
  // An unknown kind gives no painter, and RebuildCache then only fills the cache with FColor.
  return nullptr;
}

void TsxCustomGradientPainter::PaintBands(bool AHorizontal)
{
  // At least two stops are needed. Otherwise the cache keeps its fill colour.
  if (!FBitmap || FBitmap->isNull() || !FColors || FColors->Count() < 2)
    return;
  const int extent = AHorizontal ? FBitmap->width() : FBitmap->height();
  QPainter painter(FBitmap);
  int start = 0;
  const int bands = FColors->Count() - 1;
  for (int i = 1; i <= bands; ++i) {
    const TsxGradientColor* from = FColors->GetColorItem(i - 1);
    const TsxGradientColor* to = FColors->GetColorItem(i);
    // Each band takes its starting stop's Size as a percent of the extent, and the last band takes
    // the rest. For example, with an extent of 200 and three stops, the first of Size 30 gives
    // bands 0 to 60 and 60 to 200.
    const int end = i == bands ? extent : start + extent * from->Size() / 100;
    // A band of no width, such as one from a Size of 0, is skipped.
    if (end > start) {
      const QRect band =
        AHorizontal ? QRect(start, 0, end - start, FBitmap->height()) : QRect(0, start, FBitmap->width(), end - start);
      TsxGradient::GradientFillRect(painter, from->Color(), to->Color(), band, AHorizontal);
    }
    start = end;
  }
}

// --- TsxGradient ---

TsxGradient::TsxGradient(QWidget* AParent) : TsxCustomGradient(AParent), FColors(std::make_unique<TsxGradientColors>())
{
  FColors->OnColorsChanged = [this](TsxGradientColors*) { Changed(); };
  FPainter = TsxCustomGradientPainter::CreatePainter(FKind, &FImgCache, FColors.get());
}

TsxGradient::~TsxGradient()
{
  // The painter holds pointers into FImgCache and FColors, so it goes first.
  FPainter.reset();
  FColors->OnColorsChanged = nullptr;
}

void TsxGradient::GradientFillRect(QPainter& ACanvas, TColor AStartColor, TColor AEndColor, const QRect& ARect,
                                   bool AHorizontal)
{
  if (ARect.isEmpty())
    return;
  // Between the centres of the first and the last pixel, so both ends show their colour.
  const QPointF from(ARect.left() + 0.5, ARect.top() + 0.5);
  const QPointF to = AHorizontal ? QPointF(ARect.left() + ARect.width() - 0.5, ARect.top() + 0.5)
                                 : QPointF(ARect.left() + 0.5, ARect.top() + ARect.height() - 0.5);
  QLinearGradient gradient(from, to);
  gradient.setColorAt(0, sxColor::ToQColor(AStartColor));
  gradient.setColorAt(1, sxColor::ToQColor(AEndColor));
  ACanvas.fillRect(ARect, gradient);
}

void TsxGradient::SetKind(TsxGradientKind AValue)
{
  if (AValue == FKind)
    return;
  Changed();
  FKind = AValue;
  // The new painter draws the bands of the new kind into the same image and list.
  FPainter = TsxCustomGradientPainter::CreatePainter(FKind, &FImgCache, FColors.get());
}

void TsxGradient::SetColor(TColor AValue)
{
  if (AValue == FColor)
    return;
  FColor = AValue;
  Changed();
}

void TsxGradient::Changed()
{
  FIsChanged = true;
  update();
}

void TsxGradient::resizeEvent(QResizeEvent* AEvent)
{
  TsxCustomGradient::resizeEvent(AEvent);
  Changed();
}

void TsxGradient::RebuildCache()
{
  const QSize client = contentsRect().size();
  // The image is reallocated only when the client size changes.
  if (FImgCache.size() != client)
    FImgCache = QImage(client, QImage::Format_RGB32);
  // An empty client area gives a null image, and there is nothing to paint.
  if (FImgCache.isNull())
    return;
  FImgCache.fill(sxColor::ToQColor(FColor));
  if (FPainter)
    FPainter->Paint();
}

void TsxGradient::Paint()
{
  if (FColors->Count() > 0) {
    if (FIsChanged || FImgCache.size() != contentsRect().size())
      RebuildCache();
    if (QPainter* canvas = Canvas())
      canvas->drawImage(contentsRect().topLeft(), FImgCache);
  } else {
    // With no stops, the base class paints instead.
    TsxCustomGradient::Paint();
  }
  // The flag is cleared in both branches, so only a later change forces a rebuild.
  FIsChanged = false;
}
