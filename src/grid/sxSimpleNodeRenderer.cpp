/*
 * Paints one grid node in stages that share one draw-info record. DoCalcRects places the paint and
 * text rectangles at the target point, and DoRenderArea fills the background. DoRenderButtons
 * draws the expand, check, menu and stop glyphs and narrows the text area around them;
 * DoRenderContent then reads that area and the hover-button widths to pick the style and font and
 * fit the text or number into what is left. The border routines draw lines inward from the paint
 * rectangle's edges. Fonts with their metrics, and prepared static texts, are kept in size-limited
 * caches, and the sxCellTextFit helpers shrink a number, or cut one line or several lines with a
 * mark, to a width.
 */
#include "grid/sxSimpleNodeRenderer.h"

#include "grid/sxGridDrawSamplesHolder.h"
#include "grid/sxVisualNode.h"
#include "grid/sxTreeRow.h"
#include "grid/sxZoomController.h"
#include "grid/sxZoomableGrid.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Each helper moves one edge and keeps the other three, going through sxGridRect's right and
// bottom so that the exclusive ends stay as they were.
void SetLeft(QRect& A, int L)
{
  A = sxGridRect::Make(L, A.top(), sxGridRect::Right(A), sxGridRect::Bottom(A));
}
void SetRight(QRect& A, int Rt)
{
  A = sxGridRect::Make(A.left(), A.top(), Rt, sxGridRect::Bottom(A));
}
void SetBottom(QRect& A, int B)
{
  A = sxGridRect::Make(A.left(), A.top(), sxGridRect::Right(A), B);
}

using S = TsxGridDrawSample;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;

S GlyphFor(VB AButton, VBS AState, bool AUnderMouse)
{
  // Away from the pointer the state reads as unknown: expand then shows a placeholder and sort,
  // menu and stop show gdsUnknown, while the check box shows checked unless its state is off.
  const VBS state = AUnderMouse ? AState : VBS::nbsUnknown;
  switch (AButton) {
  case VB::nbnCheck: return state == VBS::nbsOff ? S::gdsCheckUnchecked : S::gdsCheckChecked;
  case VB::nbnExpand:
    return state == VBS::nbsOn ? S::gdsCollapseBtn : state == VBS::nbsOff ? S::gdsExpandBtn : S::gdsPlaceholder;
  case VB::nbnSort: return state == VBS::nbsOn ? S::gdsSortAsc : state == VBS::nbsOff ? S::gdsSortDesc : S::gdsUnknown;
  case VB::nbnMenu: return state == VBS::nbsUnknown ? S::gdsUnknown : S::gdsMenu;
  case VB::nbnStop: return state == VBS::nbsUnknown ? S::gdsUnknown : S::gdsStop;
  default: return S::gdsUnknown;
  }
}

} // namespace

TColor sxNodeColor(TsxCustomNode* ANode)
{
  // A visual node carries its own color; any other node gets one of two fixed colors, chosen by
  // whether it is enabled.
  if (auto* node = dynamic_cast<TsxVisualNode*>(ANode))
    return node->Color();
  return ANode->Enabled() ? TColor(0xFFFFFF) : TColor(0xEFEFEF);
}

const TsxSimpleNodeRenderer::TsxFontEntry& TsxSimpleNodeRenderer::FontFor(const QString& AName, int ASize,
                                                                          TsxFontStyle AStyle)
{
  // A handful of fonts serve a whole grid: keep them with their metrics.
  for (const auto& entry : FFonts)
    if (entry->Size == ASize && entry->Style == AStyle && entry->Name == AName)
      return *entry;
  QFont font(AName);
  font.setPointSize(ASize);
  font.setBold(AStyle.Contains(TsxFontStyles::fsBold));
  font.setItalic(AStyle.Contains(TsxFontStyles::fsItalic));
  font.setUnderline(AStyle.Contains(TsxFontStyles::fsUnderline));
  font.setStrikeOut(AStyle.Contains(TsxFontStyles::fsStrikeOut));
  // At 32 entries the oldest is dropped. Entries are held by unique_ptr, so references to the
  // entries still listed stay valid while the vector shifts or grows.
  if (FFonts.size() >= 32)
    FFonts.erase(FFonts.begin());
  FFonts.push_back(std::make_unique<TsxFontEntry>(
    TsxFontEntry{AName, ASize, AStyle, font, QFontMetrics(font), QFontMetricsF(font).ascent(), {}}));
  return *FFonts.back();
}

const TsxSimpleNodeRenderer::TsxTextRun& TsxSimpleNodeRenderer::TextRun(const TsxFontEntry& AEntry,
                                                                        const QString& AText)
{
  // Enough for every text on a few screens of a wide grid; past it the runs start afresh.
  constexpr qsizetype MaxRunsPerFont = 8192;
  if (const auto it = AEntry.Runs.constFind(AText); it != AEntry.Runs.cend())
    return *it;
  // Past the limit the whole map is cleared, not trimmed.
  if (AEntry.Runs.size() >= MaxRunsPerFont)
    AEntry.Runs.clear();
  TsxTextRun run;
  run.Width = AEntry.Metrics.horizontalAdvance(AText);
  run.Text.setText(AText);
  run.Text.setTextFormat(Qt::PlainText);
  run.Text.setPerformanceHint(QStaticText::AggressiveCaching);
  // Prepared with an identity transform and the entry's font, so that drawing need not lay the
  // text out again.
  run.Text.prepare(QTransform(), AEntry.Font);
  return *AEntry.Runs.insert(AText, std::move(run));
}

void TsxSimpleNodeRenderer::DrawTextRun(QPainter* ACanvas, const TsxFontEntry& AEntry, QPoint ABaseline,
                                        const QString& AText)
{
  // drawStaticText places text by its top-left corner, so the ascent is taken off the baseline.
  ACanvas->drawStaticText(QPointF(ABaseline.x(), ABaseline.y() - AEntry.Ascent), TextRun(AEntry, AText).Text);
}

int TsxSimpleNodeRenderer::TextWidth(const TsxVisualNodeDrawStyle& AStyle, const QString& AText)
{
  // A cache image's painter draws in the application's font unless the style names another.
  const QString name = AStyle.FontName.isEmpty() ? QFont().family() : AStyle.FontName;
  // The same font cache and zoomed size as painting, at least size 1, so a measured width matches
  // a drawn one.
  return FontFor(name, std::max(1, GetRenderSize(AStyle.FontSize)), AStyle.FontStyle).Metrics.horizontalAdvance(AText);
}

TsxZoomableGrid* TsxSimpleNodeRenderer::Grid() const
{
  return dynamic_cast<TsxZoomableGrid*>(Owner());
}

int TsxSimpleNodeRenderer::GetRenderSize(int ASize)
{
  // Without a zoom controller every size passes through unchanged; the same holds for the
  // overloads below.
  return FZoomController ? FZoomController->ZoomValue(ASize) : ASize;
}

int TsxSimpleNodeRenderer::GetRealSize(int ASize)
{
  return FZoomController ? FZoomController->UnZoomValue(ASize) : ASize;
}

double TsxSimpleNodeRenderer::GetRenderSize(double ASize)
{
  return FZoomController ? FZoomController->ZoomValue(ASize) : ASize;
}

double TsxSimpleNodeRenderer::GetRealSize(double ASize)
{
  return FZoomController ? FZoomController->UnZoomValue(ASize) : ASize;
}

QRect TsxSimpleNodeRenderer::GetRenderSize(const QRect& ARect)
{
  if (!FZoomController)
    return ARect;
  // Only the width and height are zoomed; the top-left corner stays where it is.
  return QRect(ARect.topLeft(), QSize(GetRenderSize(ARect.width()), GetRenderSize(ARect.height())));
}

QRect TsxSimpleNodeRenderer::GetRealSize(const QRect& ARect)
{
  if (!FZoomController)
    return ARect;
  return QRect(ARect.topLeft(), QSize(GetRealSize(ARect.width()), GetRealSize(ARect.height())));
}

void TsxSimpleNodeRenderer::DoCalcRects(TsxCustomNode* Sender, int X, int Y, QPainter*,
                                        PsxNodeRenderContentInternalInfo ADrawInfo)
{
  TsxCustomNode* spanning = Sender->SpannedByNode();
  // The outer rectangle is shifted so that its top-left lands on (X, Y). dX and dY keep that
  // shift, and DoRenderButtons undoes it when it stores button rectangles.
  ADrawInfo->PaintRect = Sender->OuterRect();
  // The text area comes from the spanning node's inner rectangle, moved by the same shift.
  ADrawInfo->TextArea = spanning->InnerRect();
  ADrawInfo->dX = X - ADrawInfo->PaintRect.left();
  ADrawInfo->dY = Y - ADrawInfo->PaintRect.top();
  ADrawInfo->PaintRect.translate(ADrawInfo->dX, ADrawInfo->dY);
  ADrawInfo->TextArea.translate(ADrawInfo->dX, ADrawInfo->dY);
  // The text area is inset on both sides by the grid's inner offset, or by 2 without a zoomable
  // grid. Example: left 10 and right 90 become 12 and 88.
  const int offset = Grid() ? Grid()->NodeInnerOffsetX() : 2;
  ADrawInfo->TextArea =
    sxGridRect::Make(ADrawInfo->TextArea.left() + offset, ADrawInfo->TextArea.top(),
                     sxGridRect::Right(ADrawInfo->TextArea) - offset, sxGridRect::Bottom(ADrawInfo->TextArea));
  ADrawInfo->AValueType = spanning->ValueType();
  // A check cell carries no text; its box is drawn as a button.
  ADrawInfo->AText = spanning->ValueType() == TsxNodeValueType::ndvCheck ? QString() : spanning->Text();
}

void TsxSimpleNodeRenderer::DoRenderArea(TsxCustomNode* Sender, int, int, QPainter* ACanvas,
                                         PsxNodeRenderContentInternalInfo ADrawInfo)
{
  TsxCustomNode* spanning = Sender->SpannedByNode();
  TColor color = sxNodeColor(spanning);
  // Without an owning grid the node type is empty, so neither the drag test nor the style finds a
  // flag.
  const TsxNodeType type =
    Sender->OwnerGrid() ? Sender->OwnerGrid()->GetNodesType(Sender->ColIndex(), Sender->RowIndex()) : TsxNodeType();
  const bool indicator = Sender->State().Contains(TsxNodeInteractiveStates::nisFocusedNodeIndicator);
  const bool dragging = Sender->OwnerGrid() && Sender->OwnerGrid()->GetDragStatus() == TsxDragStatus::dgsDragging;
  // While dragging, cells that are neither fixed nor drop targets are scaled by 0.95, and the
  // focused-node indicator is darkened the same way.
  if (dragging && !type.Contains(TsxNodeTypes::ndtFixedPosition) && !type.Contains(TsxNodeTypes::ndtDragnDropTarget))
    color = ScaleColor(color, 0.95);
  else if (indicator)
    color = ScaleColor(color, 0.95);
  TsxCustomRow* row = Sender->Row();
  // Rows that have children but no parent get a vertical gradient from a lightened color at the
  // top to a darkened one at the bottom.
  if (row && row->HasChildRows() && !row->HasParentRow()) {
    QLinearGradient gradient(ADrawInfo->PaintRect.topLeft(), ADrawInfo->PaintRect.bottomLeft());
    gradient.setColorAt(0, sxColor::ToQColor(LightenColor(color, 30)));
    gradient.setColorAt(1, sxColor::ToQColor(ScaleColor(color, 0.9)));
    ACanvas->fillRect(ADrawInfo->PaintRect, gradient);
  } else {
    ACanvas->fillRect(ADrawInfo->PaintRect, sxColor::ToQColor(color));
  }
}

void TsxSimpleNodeRenderer::DoRenderButtons(TsxCustomNode* Sender, QPainter* ACanvas,
                                            PsxNodeRenderContentInternalInfo ADrawInfo)
{
  TsxZoomableGrid* grid = Grid();
  TsxCustomNode* spanning = Sender->SpannedByNode();
  const TsxVisualNodeButtons buttons = spanning->Buttons();
  // Without a zoomable grid or any buttons, the text area stays unchanged.
  if (!grid || buttons.IsEmpty())
    return;
  const int oX = grid->NodeInnerOffsetX();
  const int oY = grid->NodeInnerOffsetY();
  const bool underMouse = spanning->State().Contains(TsxNodeInteractiveStates::nisMouseOver);
  QRect& text = ADrawInfo->TextArea;
  // Draws a button's glyph at (X, Y) through a rectangle that starts with zero size. For a
  // non-spanned visual node it stores the rectangle with SetButtonRects after undoing the
  // DoCalcRects shift: the check box maps by whether its column and row are fixed-first, and the
  // other buttons map from the cache.
  auto paint = [&](VB AButton, int X, int Y) {
    const S glyph = GlyphFor(AButton, spanning->GetButtonStates(AButton), underMouse || AButton == VB::nbnCheck);
    QRect R(X, Y, 0, 0);
    grid->PaintSampleTo(ACanvas, glyph, R);
    if (!Sender->Spanned())
      if (auto* node = dynamic_cast<TsxVisualNode*>(Sender)) {
        const QRect back = R.translated(-ADrawInfo->dX, -ADrawInfo->dY);
        using FP = TsxNodeContainerFixedPos;
        node->SetButtonRects(AButton, AButton == VB::nbnCheck ? grid->NodeRectToDisplayRect(
                                                                  back, Sender->Col()->FixedPosition() == FP::nfpFirst,
                                                                  Sender->Row()->FixedPosition() == FP::nfpFirst)
                                                              : grid->CacheRectToDisplayRect(back));
      }
  };
  // Expand takes the left of the text area, as wide as the menu sample plus the offset. Away from
  // the pointer a placeholder is drawn there, and no button rectangle is stored either way.
  if (buttons.Contains(VB::nbnExpand)) {
    const int w = grid->GetSampleRect(S::gdsMenu).width();
    const int left = text.left();
    SetLeft(text, left + oX + w);
    const S glyph =
      underMouse ? GlyphFor(VB::nbnExpand, spanning->GetButtonStates(VB::nbnExpand), true) : S::gdsPlaceholder;
    QRect R(left, text.top() + oY, 0, 0);
    grid->PaintSampleTo(ACanvas, glyph, R);
  }
  // HoverButtonsRoom counts the menu and stop widths whether or not the pointer is over the node;
  // DoRenderContent adds it back for text so that a title keeps that room.
  for (VB b : {VB::nbnMenu, VB::nbnStop})
    if (buttons.Contains(b))
      ADrawInfo->HoverButtonsRoom += grid->GetSampleRect(b == VB::nbnMenu ? S::gdsMenu : S::gdsStop).width() + oX;
  // Under the pointer, each of these buttons takes its width plus the offset off the right of the
  // text area and is drawn there, centred vertically. Example: a right edge of 200, a menu 16 wide
  // and an offset of 2 give a new right edge of 182 and a menu drawn at 184.
  for (VB b : {VB::nbnMenu, VB::nbnStop})
    if (buttons.Contains(b) && underMouse) {
      const S sample = b == VB::nbnMenu ? S::gdsMenu : S::gdsStop;
      const QRect s = grid->GetSampleRect(sample);
      SetRight(text, sxGridRect::Right(text) - s.width() - oX);
      ADrawInfo->HoverButtonsWidth += s.width() + oX;
      paint(b, sxGridRect::Right(text) + oX, text.top() + (text.height() - s.height()) / 2);
    }
  // The check box sits at the text's left, after expand, and is centred in the paint rectangle's
  // height; a spanned node is narrowed but draws no box.
  if (buttons.Contains(VB::nbnCheck)) {
    const QRect s = grid->GetSampleRect(S::gdsCheckChecked);
    const int left = text.left();
    SetLeft(text, left + oX + s.width());
    if (!Sender->Spanned())
      paint(VB::nbnCheck, left, ADrawInfo->PaintRect.top() + (ADrawInfo->PaintRect.height() - s.height()) / 2);
  }
}

QString sxCellTextFit::NoRoomText()
{
  return QStringLiteral("###");
}

sxCellTextFit::TsxFit sxCellTextFit::FitNumber(const QString& AText, int ASize, int ASmallest, int AAvailable,
                                               const std::function<int(int ASize, const QString& AText)>& AWidthAt)
{
  // Each size from ASize down to ASmallest is tried, never above ASize, and the first that fits is
  // kept; when none fits the result is NoRoomText at the original size. Example: sizes 10 to 7
  // measuring 60, 55, 50 and 45 against 48 available give size 7.
  for (int size = ASize; size >= std::min(ASize, ASmallest); --size)
    if (AWidthAt(size, AText) <= AAvailable)
      return {AText, size};
  return {NoRoomText(), ASize};
}

QString sxCellTextFit::CutMark()
{
  return QString(QChar(0x2026));
}

QString sxCellTextFit::FitText(const QString& AText, int AAvailable,
                               const std::function<int(const QString& AText)>& AWidthOf)
{
  // Empty or already fitting text comes back as is, without the mark.
  if (AText.isEmpty() || AWidthOf(AText) <= AAvailable)
    return AText;
  // The beginning of n characters, with the mark after it; never half of a surrogate pair.
  const auto cut = [&AText](qsizetype ACount) {
    // A cut that would split a surrogate pair steps back one, and spaces left before the mark are
    // dropped.
    if (ACount > 0 && AText.at(ACount - 1).isHighSurrogate())
      --ACount;
    QString head = AText.left(ACount);
    while (!head.isEmpty() && head.back().isSpace())
      head.chop(1);
    return head + CutMark();
  };
  // The longest beginning that fits: a longer beginning is never narrower.
  qsizetype fits = 0;
  // fits is a count that fits (0 is the fallback, the mark alone) and tooWide a count that does
  // not, the whole text being known too wide. Example: 10 characters of which 4 fit try middles 5,
  // 2, 3 and 4 and return cut(4).
  qsizetype tooWide = AText.size();
  while (tooWide - fits > 1) {
    const qsizetype middle = fits + (tooWide - fits) / 2;
    if (AWidthOf(cut(middle)) <= AAvailable)
      fits = middle;
    else
      tooWide = middle;
  }
  return cut(fits);
}

bool sxCellTextFit::HasLineBreak(const QString& AText)
{
  return AText.contains(QLatin1Char('\n')) || AText.contains(QLatin1Char('\r'));
}

QStringList sxCellTextFit::FitLines(const QString& AText, int AAvailable, int ALines,
                                    const std::function<int(const QString& AText)>& AWidthOf)
{
  QString text = AText;
  // CRLF and a lone CR both become LF before the split.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  // Blank lines before the first word and after the last hold nothing to show: a comment begun
  // on an empty line shows its words, not the mark alone.
  while (lines.size() > 1 && lines.front().trimmed().isEmpty())
    lines.removeFirst();
  while (lines.size() > 1 && lines.back().trimmed().isEmpty())
    lines.removeLast();
  // At least one line is kept, even when ALines is 0 or negative.
  const qsizetype room = std::max(1, ALines);
  const bool cut = lines.size() > room;
  if (cut)
    lines.resize(room);
  for (QString& line : lines)
    line = FitText(line, AAvailable, AWidthOf);
  // When lines were dropped, the last line shown must end in the mark; a line FitText already cut
  // has one.
  if (cut) {
    QString& last = lines.back();
    if (!last.endsWith(CutMark())) {
      while (!last.isEmpty() && last.back().isSpace())
        last.chop(1);
      // The line with the mark is fitted again, so a line of full width gives up characters to
      // make room for it.
      last = FitText(last + CutMark(), AAvailable, AWidthOf);
    }
  }
  return lines;
}

void TsxSimpleNodeRenderer::DoRenderContent(TsxCustomNode* Sender, QPainter* ACanvas,
                                            PsxNodeRenderContentInternalInfo ADrawInfo)
{
  TsxCustomNode* spanning = Sender->SpannedByNode();
  TsxVisualNodeDrawStyle& style = ADrawInfo->DrawStyle;
  const TsxNodeType type =
    Sender->OwnerGrid() ? Sender->OwnerGrid()->GetNodesType(spanning->ColIndex(), spanning->RowIndex()) : TsxNodeType();
  // The row supplies the base style. From the column, only a nonzero font color and the two link
  // flags override it.
  if (TsxCustomRow* row = Sender->Row())
    row->GetNodeDrawStyle(type, spanning->State(), style);
  if (TsxCustomCol* col = Sender->Col()) {
    TsxVisualNodeDrawStyle colStyle;
    col->GetNodeDrawStyle(type, spanning->State(), colStyle);
    if (colStyle.FontColor != 0)
      style.FontColor = colStyle.FontColor;
    style.TextLinkUnderline = colStyle.TextLinkUnderline;
    style.TextLinkInvertOnHover = colStyle.TextLinkInvertOnHover;
  }
  // From here on FontSize holds the zoomed size.
  style.FontSize = GetRenderSize(style.FontSize);
  const bool spanned = Sender->Spanned();
  // Without a font name the painter's current family is used.
  const QString fontName = style.FontName.isEmpty() ? ACanvas->font().family() : style.FontName;
  const TsxFontEntry* fitted = &FontFor(fontName, std::max(1, style.FontSize), style.FontStyle);
  // A text of several lines (a comment typed on two) shows its lines one under another, as many
  // as the cell's height holds; its width is that of the widest of them as they show whole, the
  // mark of the rest included: a line the cell never shows asks for no room.
  const bool severalLines = ADrawInfo->AValueType == TsxNodeValueType::ndvText && !spanned && Sender->RowSpan() == 0 &&
                            sxCellTextFit::HasLineBreak(ADrawInfo->AText);
  QStringList lines;
  int whole = 0;
  if (severalLines) {
    const QFontMetrics& metrics = fitted->Metrics;
    const auto widthOf = [&metrics](const QString& AText) { return metrics.horizontalAdvance(AText); };
    // Example: a 40-pixel text area with 15-pixel lines gives room for 2 lines.
    const int room = ADrawInfo->TextArea.height() / std::max(1, metrics.height());
    // The first pass uses unlimited width, so lines are cut only by count and the mark; the second
    // pass fits them to the cell's width.
    for (const QString& line : sxCellTextFit::FitLines(ADrawInfo->AText, INT_MAX, room, widthOf))
      whole = std::max(whole, widthOf(line));
    lines = sxCellTextFit::FitLines(ADrawInfo->AText, ADrawInfo->TextArea.width(), room, widthOf);
  } else if (!spanned && !ADrawInfo->AText.isEmpty()) {
    // A single line's width comes from the run cache.
    whole = TextRun(*fitted, ADrawInfo->AText).Width;
  }
  // A number wider than its cell would lose its leading digits to the clip and read as another
  // number ("103 540" as "03 540"): a smaller size of the font is taken until it fits, and
  // "###" is shown when none does; in a grid whose widths follow its figures "###" shows at
  // once, in the row's font (a smaller font would stand apart from its row's other figures).
  QString shown = ADrawInfo->AText;
  if (ADrawInfo->AValueType != TsxNodeValueType::ndvText && !spanned && !shown.isEmpty()) {
    const int smallest = FFiguresKeepRowFont ? fitted->Size : sxCellTextFit::SmallestReadableSize;
    const sxCellTextFit::TsxFit fit = sxCellTextFit::FitNumber(
      shown, fitted->Size, smallest, ADrawInfo->TextArea.width(), [&](int ASize, const QString& AText) {
        return TextRun(FontFor(fontName, ASize, style.FontStyle), AText).Width;
      });
    shown = fit.Text;
    // Measuring and drawing from here use the font at the fitted size; "###" keeps the original
    // size.
    fitted = &FontFor(fontName, fit.Size, style.FontStyle);
  } else if (severalLines) {
    shown = lines.join(QLatin1Char('\n'));
  } else if (ADrawInfo->AValueType == TsxNodeValueType::ndvText && !spanned && Sender->RowSpan() == 0 &&
             whole > ADrawInfo->TextArea.width()) {
    // A text on one line wider than its cell ends in the mark of its cut where the cell ends.
    const QFontMetrics& metrics = fitted->Metrics;
    shown = sxCellTextFit::FitText(shown, ADrawInfo->TextArea.width(),
                                   [&metrics](const QString& AText) { return metrics.horizontalAdvance(AText); });
  }
  const QString& text = shown;
  const TsxFontEntry& entry = *fitted;
  const QFont& font = entry.Font;
  ACanvas->setFont(font);
  ACanvas->setPen(sxColor::ToQColor(style.FontColor));
  ACanvas->setBrush(Qt::NoBrush);
  const QFontMetrics& metrics = entry.Metrics;
  // Spanned nodes and empty text report no painted size.
  if (spanned || text.isEmpty()) {
    ADrawInfo->PaintedTextWidth = ADrawInfo->PaintedTextHeight = 0;
  } else if (severalLines) {
    ADrawInfo->PaintedTextWidth = 0;
    for (const QString& line : lines)
      ADrawInfo->PaintedTextWidth = std::max(ADrawInfo->PaintedTextWidth, TextRun(entry, line).Width);
    // The height is the line height times the number of lines shown.
    ADrawInfo->PaintedTextHeight = metrics.height() * static_cast<int>(lines.size());
  } else {
    ADrawInfo->PaintedTextWidth = TextRun(entry, text).Width;
    ADrawInfo->PaintedTextHeight = metrics.height();
  }
  QRect& area = ADrawInfo->TextArea;
  // Numbers are right-aligned, texts left-aligned.
  if (ADrawInfo->AValueType == TsxNodeValueType::ndvText)
    ADrawInfo->TextPos = area.topLeft();
  else
    ADrawInfo->TextPos = QPoint(sxGridRect::Right(area) - ADrawInfo->PaintedTextWidth, area.top());
  // A horizontally spanned text is moved by the gap between the paint rectangle's left and the
  // node's shifted left, and its area widens to the paint rectangle's left.
  if (ADrawInfo->AValueType == TsxNodeValueType::ndvText && Sender->SpannedHorz()) {
    ADrawInfo->TextPos.rx() += ADrawInfo->PaintRect.left() - Sender->OuterRect().left() - ADrawInfo->dX;
    SetLeft(area, ADrawInfo->PaintRect.left());
  }
  // Leaves the result fields below as they were.
  if (text.isEmpty() || spanned)
    return;
  ADrawInfo->ShownText = text;
  ADrawInfo->WholeTextWidth = whole;
  ADrawInfo->PaintedFontSize = entry.Size;
  ADrawInfo->TextBaseline = ADrawInfo->TextPos.y() + metrics.ascent();
  // A title keeps room for the buttons that show over it under the pointer ("Август" with its
  // menu button does not read "Ав…"); a figure gives way to them.
  if (Sender->ColSpan() == 0)
    ADrawInfo->FittingWidth = whole + ADrawInfo->PaintRect.width() - area.width() - ADrawInfo->HoverButtonsWidth +
                              (ADrawInfo->AValueType == TsxNodeValueType::ndvText ? ADrawInfo->HoverButtonsRoom : 0);
  ACanvas->save();
  // The clip keeps long text inside the area, away from neighbouring cells.
  ACanvas->setClipRect(area);
  if (ADrawInfo->AValueType == TsxNodeValueType::ndvText && Sender->RowSpan() != 0) {
    const int lineHeight = metrics.height();
    // A row-spanning text wraps by count of characters, as many as fit at the width of 'W', not by
    // words. Example: 100 available at 10 per 'W' gives 10 characters per line.
    const int charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('W')));
    const int avail = area.width() - (ADrawInfo->TextPos.x() - area.left());
    QStringList lines;
    if (metrics.horizontalAdvance(text) > avail && avail > 0) {
      const int perLine = std::max(1, avail / charWidth);
      for (int i = 0; i < text.size(); i += perLine)
        lines << text.mid(i, perLine);
    } else {
      lines << text;
    }
    int y = ADrawInfo->TextPos.y();
    for (const QString& line : lines) {
      ACanvas->drawText(QPoint(ADrawInfo->TextPos.x(), y + metrics.ascent()), line);
      y += lineHeight;
    }
    // The area's bottom becomes the end of the last line drawn.
    SetBottom(area, y);
  } else if (severalLines) {
    int y = ADrawInfo->TextPos.y() + metrics.ascent();
    for (const QString& line : lines) {
      // Each line is drawn through the static text cache, one line height below the one before.
      DrawTextRun(ACanvas, entry, QPoint(ADrawInfo->TextPos.x(), y), line);
      y += metrics.height();
    }
  } else {
    DrawTextRun(ACanvas, entry, QPoint(ADrawInfo->TextPos.x(), ADrawInfo->TextPos.y() + metrics.ascent()), text);
  }
  ACanvas->restore();
}

void TsxSimpleNodeRenderer::DoRenderBorder(TsxCustomNode* Sender, QPainter* ACanvas,
                                           PsxNodeRenderContentInternalInfo ADrawInfo)
{
  TsxCustomNode* spanning = Sender->SpannedByNode();
  // The top and bottom widths come from the spanning node's row and the left and right ones from
  // its column; the top and left lines are left out for a node spanned vertically or horizontally.
  const TsxBoundsSimpleClass rowB = spanning->Row() ? spanning->Row()->BorderWidthsValue() : TsxBoundsSimpleClass();
  const TsxBoundsSimpleClass colB = spanning->Col() ? spanning->Col()->BorderWidthsValue() : TsxBoundsSimpleClass();
  IsxGridGeometry* grid = Sender->OwnerGrid();
  // Without a grid a fixed color is used.
  const QColor color = sxColor::ToQColor(grid ? grid->GetBorderLinesColor() : TColor(0x503030));
  const QRect& P = ADrawInfo->PaintRect;
  // n lines inward from each edge; fillRect keeps the exclusive arithmetic.
  if (!Sender->SpannedVert())
    for (int i = 0; i < rowB.Top; ++i)
      ACanvas->fillRect(QRect(P.left(), P.top() + i, P.width(), 1), color);
  for (int i = 0; i < rowB.Bottom; ++i)
    ACanvas->fillRect(QRect(P.left(), sxGridRect::Bottom(P) - 1 - i, P.width(), 1), color);
  if (!Sender->SpannedHorz())
    for (int i = 0; i < colB.Left; ++i)
      ACanvas->fillRect(QRect(P.left() + i, P.top(), 1, P.height()), color);
  for (int i = 0; i < colB.Right; ++i)
    ACanvas->fillRect(QRect(sxGridRect::Right(P) - 1 - i, P.top(), 1, P.height()), color);
}

void TsxSimpleNodeRenderer::DoRenderSimpleBorder(TsxCustomNode*, QPainter* ACanvas,
                                                 PsxNodeRenderContentInternalInfo ADrawInfo)
{
  // A one-pixel outline in a fixed color, with no fill.
  const QRect& P = ADrawInfo->PaintRect;
  ACanvas->setBrush(Qt::NoBrush);
  ACanvas->setPen(QPen(sxColor::ToQColor(0x503030), 1));
  // The painter's rectangle is inclusive: right - 1, bottom - 1 of the exclusive one.
  ACanvas->drawRect(QRect(P.left(), P.top(), P.width() - 1, P.height() - 1));
}
