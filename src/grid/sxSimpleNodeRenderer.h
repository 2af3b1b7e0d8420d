#pragma once
// The renderer of every grid from the zoomable grid on: lays out a node's rectangles, fills
// its area (a gradient for top-level group rows), draws its buttons, its text and its
// border, and converts sizes through a zoom controller.

#include "grid/sxCustomNodeRenderer.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStaticText>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TsxZoomController;
class TsxZoomableGrid;

// How a text is fitted into its cell. A number is never cut, since a number that loses its
// leading digits to the clip reads as another number ("00 000 079 499" for 1 000 000 079 499);
// a word cut by the clip reads as another word, so a cut text shows the mark of its cut.
namespace sxCellTextFit {

// The smallest font size a number is still drawn at where a grid lets its figures shrink.
constexpr int SmallestReadableSize = 5;
// What a cell shows when its number does not fit, as spreadsheets do.
QString NoRoomText();

struct TsxFit
{
  QString Text;
  int Size = 0;
};
// The number AText at the largest size from ASize down to ASmallest whose width (AWidthAt) is
// within AAvailable pixels; "###" at ASize when none is. With ASmallest at ASize a figure keeps
// its row's font and line: it never reads smaller, higher or cut where its column is too narrow.
TsxFit FitNumber(const QString& AText, int ASize, int ASmallest, int AAvailable,
                 const std::function<int(int ASize, const QString& AText)>& AWidthAt);

// The mark a text cut at its cell's edge ends in.
QString CutMark();
// What a cell AAvailable pixels wide shows of the text AText, whose widths AWidthOf measures:
// the whole text when it fits, else its longest beginning that fits with the mark after it
// (blanks before the mark dropped), so that a cut text reads as cut rather than as another
// word; the mark alone when not even one character fits with it.
QString FitText(const QString& AText, int AAvailable, const std::function<int(const QString& AText)>& AWidthOf);

// Whether AText holds a line break ("\n", "\r\n" or "\r"): a comment typed on two lines.
bool HasLineBreak(const QString& AText);
// What a cell AAvailable pixels wide with room for ALines lines (at least one) shows of the text
// AText of several lines: its lines from the first, each fitted as FitText does; when some do
// not find room, the last line shown ends in the mark, so that the cell reads as holding more.
QStringList FitLines(const QString& AText, int AAvailable, int ALines,
                     const std::function<int(const QString& AText)>& AWidthOf);

} // namespace sxCellTextFit

class TsxSimpleNodeRenderer : public TsxCustomNodeRenderer
{
public:
  using TsxCustomNodeRenderer::TsxCustomNodeRenderer;

  void SetZoomController(TsxZoomController* AValue) { FZoomController = AValue; }

  int GetRenderSize(int ASize) override;
  int GetRealSize(int ASize) override;
  double GetRenderSize(double ASize) override;
  double GetRealSize(double ASize) override;
  QRect GetRenderSize(const QRect& ARect) override;
  QRect GetRealSize(const QRect& ARect) override;
  void DoCalcRects(TsxCustomNode* Sender, int X, int Y, QPainter* ACanvas,
                   PsxNodeRenderContentInternalInfo ADrawInfo) override;
  void DoRenderArea(TsxCustomNode* Sender, int X, int Y, QPainter* ACanvas,
                    PsxNodeRenderContentInternalInfo ADrawInfo) override;
  void DoRenderButtons(TsxCustomNode* Sender, QPainter* ACanvas, PsxNodeRenderContentInternalInfo ADrawInfo) override;
  void DoRenderContent(TsxCustomNode* Sender, QPainter* ACanvas, PsxNodeRenderContentInternalInfo ADrawInfo) override;
  void DoRenderBorder(TsxCustomNode* Sender, QPainter* ACanvas, PsxNodeRenderContentInternalInfo ADrawInfo) override;
  void DoRenderSimpleBorder(TsxCustomNode* Sender, QPainter* ACanvas,
                            PsxNodeRenderContentInternalInfo ADrawInfo) override;

  // The rendered width of AText in the font DoRenderContent draws a node of the style AStyle
  // in (its size at zoom 1, zoomed here), without laying the text out for drawing.
  int TextWidth(const TsxVisualNodeDrawStyle& AStyle, const QString& AText);
  // Whether a figure too wide for its cell shows "###" in its row's font (a grid whose widths
  // follow its figures) rather than whole in a smaller one, down to the smallest readable size.
  void SetFiguresKeepRowFont(bool AValue) { FFiguresKeepRowFont = AValue; }

private:
  bool FFiguresKeepRowFont = false;
  // A text laid out once in one font: shaping is most of the cost of drawing a cell, and a
  // repaint draws the same texts again.
  struct TsxTextRun
  {
    QStaticText Text;
    int Width = 0;
  };
  struct TsxFontEntry
  {
    QString Name;
    int Size = 0;
    TsxFontStyle Style;
    QFont Font;
    QFontMetrics Metrics;
    qreal Ascent = 0; // unrounded, to put a laid-out text's baseline where drawText puts it
    mutable QHash<QString, TsxTextRun> Runs;
  };
  const TsxFontEntry& FontFor(const QString& AName, int ASize, TsxFontStyle AStyle);
  // The laid-out text and its advance width in the entry's font.
  static const TsxTextRun& TextRun(const TsxFontEntry& AEntry, const QString& AText);
  // Draws a text with its baseline at ABaseline.y(), starting at ABaseline.x().
  static void DrawTextRun(QPainter* ACanvas, const TsxFontEntry& AEntry, QPoint ABaseline, const QString& AText);
  TsxZoomableGrid* Grid() const;

  std::vector<std::unique_ptr<TsxFontEntry>> FFonts;
  TsxZoomController* FZoomController = nullptr;
};

// The background of a node: light grey when disabled, else its column's or row's colour.
TColor sxNodeColor(TsxCustomNode* ANode);
