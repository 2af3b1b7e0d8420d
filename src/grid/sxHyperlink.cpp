/*
 * Draws a QLabel itself as a link. The paint event fills the background unless the link is
 * transparent, draws the resolved text at the padded and vertically centred origin, and draws an
 * underline when it is always shown or the link is hovered. MeasureLinkText supplies the size
 * hints, and the menu variant widens it for its arrow. A left release inside the link runs Click,
 * which may pop up the menu. While hovered, the menu variant fills itself with the underline
 * colour and turns opaque; on leave it restores the saved colour and turns transparent.
 */
#include "grid/sxHyperlink.h"

#include "platform/sxColor.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace {

// Orange: red 255, green 140, blue 0.
constexpr TColor cLinkUnderlineColor = 0x008CFF;

int PenWidth(const QPen& APen)
{
  // A zero-width (cosmetic) pen still reserves one pixel of height in the measure.
  return std::max(1, APen.width());
}

// Each channel multiplied and rounded.
QColor Scaled(const QColor& AColor, double AFactor)
{
  auto scale = [AFactor](int AChannel) {
    // Clamping keeps factors above 1 inside a channel's range; for example, 200 at 0.95 gives 190.
    return std::clamp(static_cast<int>(std::lround(AChannel * AFactor)), 0, 255);
  };
  return QColor(scale(AColor.red()), scale(AColor.green()), scale(AColor.blue()));
}

} // namespace

// ---- TsxHyperlink

TsxHyperlink::TsxHyperlink(QWidget* AParent) : QLabel(AParent)
{
  FLinkUnderline = QPen(sxColor::ToQColor(cLinkUnderlineColor), 1, Qt::DotLine);
  // The fill colour starts as the palette's window colour and is painted only once Transparent is
  // turned off.
  FColor = palette().color(QPalette::Window);
  setAutoFillBackground(false);
  setCursor(Qt::PointingHandCursor);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QString TsxHyperlink::ResolveDisplayText()
{
  QString result = text();
  if (FOnGetDisplayText) {
    FOnGetDisplayText(this, result);
    // The handler's result is written back, so later text() calls and measures see it too.
    if (result != text())
      setText(result);
  }
  if (result != FOldDisplayText)
    update();
  FOldDisplayText = result;
  return result;
}

void TsxHyperlink::Click()
{
  if (FOnClick)
    FOnClick(this);
  if (!FDropdownMenuOnClick)
    return;
  // A custom show handler takes the place of the attached menu.
  if (FOnCustomShowMenu)
    FOnCustomShowMenu(this);
  else if (FPopupMenu) {
    FMenuShown = true;
    FPopupMenu->popup(mapToGlobal(QPoint(0, height())));
  }
}

void TsxHyperlink::SetAlwaysShowUnderline(bool AValue)
{
  if (AValue == FAlwaysShowUnderline)
    return;
  FAlwaysShowUnderline = AValue;
  update();
}

void TsxHyperlink::SetLinkUnderline(const QPen& AValue)
{
  FLinkUnderline = AValue;
  update();
}

void TsxHyperlink::SetPadding(const QMargins& AValue)
{
  if (AValue == FPadding)
    return;
  FPadding = AValue;
  // Padding and menu changes go through Changed because they can change the measured size; colour
  // and underline changes only repaint.
  Changed();
}

void TsxHyperlink::SetColor(const QColor& AValue)
{
  if (AValue == FColor)
    return;
  FColor = AValue;
  update();
}

void TsxHyperlink::SetTransparent(bool AValue)
{
  if (AValue == FTransparent)
    return;
  FTransparent = AValue;
  update();
}

void TsxHyperlink::SetPopupMenu(QMenu* AValue)
{
  if (AValue == FPopupMenu)
    return;
  FPopupMenu = AValue;
  Changed();
}

QSize TsxHyperlink::sizeHint() const
{
  return MeasureLinkText();
}

QSize TsxHyperlink::MeasureLinkText() const
{
  QString shown = text();
  if (FOnGetDisplayText)
    FOnGetDisplayText(const_cast<TsxHyperlink*>(this), shown);
  const QSize textSize = fontMetrics().size(Qt::TextSingleLine, shown);
  // For example, 60×16 text with padding 4 on every side and a 1-pixel underline measures 68×25.
  return QSize(textSize.width() + FPadding.left() + FPadding.right(),
               textSize.height() + PenWidth(FLinkUnderline) + FPadding.top() + FPadding.bottom());
}

QPoint TsxHyperlink::TextOrigin() const
{
  // Half of the height beyond the measure goes above the text; a link shorter than its measure
  // gets no shift. For example, height 31 and measure 25 give spare 6, so the text starts 3 below
  // the top padding.
  const int spare = std::max(0, height() - MeasureLinkText().height());
  return QPoint(FPadding.left(), FPadding.top() + spare / 2);
}

void TsxHyperlink::DrawLinkText(QPainter& ACanvas)
{
  if (!FTransparent)
    ACanvas.fillRect(rect(), FColor);
  const QString shown = ResolveDisplayText();
  const QPoint origin = TextOrigin();
  const QFontMetrics metrics = fontMetrics();
  ACanvas.setFont(font());
  ACanvas.setPen(palette().color(foregroundRole()));
  ACanvas.drawText(QRect(origin, QPoint(width() - 1, height() - 1)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   shown);
  if (FAlwaysShowUnderline || FHovered) {
    // The height of a fixed sample string, not of the shown text, places the underline at the same
    // height whatever the text.
    const int textHeight = metrics.size(Qt::TextSingleLine, QStringLiteral("jIЙу")).height();
    // With no spare height the line falls at the measured height less the pen width, for example
    // 25 − 1 = 24.
    const int y = origin.y() + textHeight + FPadding.bottom();
    ACanvas.setPen(FLinkUnderline);
    ACanvas.drawLine(origin.x(), y, width(), y);
  }
}

void TsxHyperlink::MouseHover(bool AHovered)
{
  FHovered = AHovered;
  update();
}

void TsxHyperlink::Changed()
{
  updateGeometry();
  adjustSize();
  update();
}

void TsxHyperlink::paintEvent(QPaintEvent*)
{
  // A link without a parent widget paints nothing.
  if (!parentWidget())
    return;
  QPainter canvas(this);
  DrawLinkText(canvas);
}

void TsxHyperlink::mouseReleaseEvent(QMouseEvent* AEvent)
{
  // Only a left release that is still inside the link counts as a click; any other release goes to
  // QLabel.
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint())) {
    AEvent->accept();
    Click();
    return;
  }
  QLabel::mouseReleaseEvent(AEvent);
}

void TsxHyperlink::enterEvent(QEnterEvent* AEvent)
{
  QLabel::enterEvent(AEvent);
  MouseHover(true);
}

void TsxHyperlink::leaveEvent(QEvent* AEvent)
{
  QLabel::leaveEvent(AEvent);
  MouseHover(false);
}

// ---- TsxHyperlinkMenu

TsxHyperlinkMenu::TsxHyperlinkMenu(QWidget* AParent) : TsxHyperlink(AParent) {}

void TsxHyperlinkMenu::Click()
{
  // Setting the flag on every click makes the base Click always show the custom menu or the
  // attached one.
  SetDropdownMenuOnClick(true);
  TsxHyperlink::Click();
}

bool TsxHyperlinkMenu::ShowDropdownIcon() const
{
  return PopupMenu() || FShowDropDownIcon;
}

bool TsxHyperlinkMenu::CheckDropdownIcon() const
{
  const bool result = ShowDropdownIcon();
  if (result != FLastShowDropdownIcon) {
    FLastShowDropdownIcon = result;
    // Whether the arrow shows changes the width, so a change asks for a new layout; the const_cast
    // is needed because the measure is const.
    const_cast<TsxHyperlinkMenu*>(this)->updateGeometry();
  }
  return result;
}

void TsxHyperlinkMenu::SetShowDropdownIcon(bool AValue)
{
  if (AValue == FShowDropDownIcon)
    return;
  FShowDropDownIcon = AValue;
  Changed();
}

void TsxHyperlinkMenu::SetMinArrowSize(int AValue)
{
  if (AValue == FMinArrowSize)
    return;
  FMinArrowSize = AValue;
  Changed();
}

int TsxHyperlinkMenu::ArrowSize() const
{
  const double points = std::max(0.0, font().pointSizeF());
  // For example, a 10-point font gives 2.5, which nearbyint rounds to 2 in the default rounding
  // mode. A font sized in pixels reports −1 points, which is clamped to 0, so MinArrowSize
  // applies.
  return std::max(FMinArrowSize, static_cast<int>(std::nearbyint(points / 4)));
}

void TsxHyperlinkMenu::SetAlwaysTransparent(bool AValue)
{
  if (AValue == FAlwaysTransparent)
    return;
  FAlwaysTransparent = AValue;
  Changed();
  // Changed only schedules a paint; repaint draws at once.
  repaint();
}

QSize TsxHyperlinkMenu::MeasureLinkText() const
{
  QSize result = TsxHyperlink::MeasureLinkText();
  if (CheckDropdownIcon())
    result.rwidth() += 3 * ArrowSize();
  return result;
}

void TsxHyperlinkMenu::DrawLinkText(QPainter& ACanvas)
{
  TsxHyperlink::DrawLinkText(ACanvas);
  if (CheckDropdownIcon()) {
    const int size = ArrowSize();
    const int x = width() - 3 * size;
    // Centres the arrow between the text origin and the bottom; for example, height 25, origin 4
    // and size 3 give (25 + 4 − 3 − 1) / 2 = 12.
    const int y = (height() + TextOrigin().y() - size - 1) / 2;
    ACanvas.setBrush(LinkUnderline().color());
    ACanvas.setPen(QPen(palette().color(foregroundRole()), 1));
    ACanvas.drawPolygon(QPolygon({QPoint(x, y), QPoint(x + 2 * size, y), QPoint(x + size, y + size)}));
  }
  if (!Transparent()) {
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.setPen(QPen(Scaled(Color(), 0.95), 1));
    // The frame is drawn whenever the link is opaque, as it is while hovered, in a shade of the
    // fill 5% darker.
    ACanvas.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TsxHyperlinkMenu::MouseHover(bool AHovered)
{
  TsxHyperlink::MouseHover(AHovered);
  // FFillSelfRect follows the hover state, so a repeated enter or leave changes nothing more.
  if (AHovered == FFillSelfRect)
    return;
  FFillSelfRect = AHovered;
  if (!FAlwaysTransparent) {
    if (AHovered) {
      // The colour is saved before the hover fill replaces it, so that leaving can restore it.
      FSelfColor = Color();
      SetColor(LinkUnderline().color());
    } else
      SetColor(FSelfColor);
    SetTransparent(!AHovered);
  }
  Changed();
  repaint();
}
