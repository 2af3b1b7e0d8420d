#pragma once
// The node renderer: converts sizes between the grid's model units (pixels at zoom 1.0) and
// drawn units, and draws one visual node in six steps (rectangles, area, buttons, content,
// border or simple border). A grid owns exactly one renderer; the steps are abstract here.

#include "core/sxExceptions.h"
#include "grid/sxGridTypes.h"
#include "grid/sxNodeContainers.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QObject;
class QPainter;
class TsxCustomNode;

// A step or conversion called on a renderer that does not provide it.
SX_DECLARE_EXCEPTION(EAbstractError, EsxException)

// The border a node paints.
enum class TsxNodeBorderPaintKind : std::uint8_t
{
  bpkNoBorder,      // none
  bpkSimpleRect,    // DoRenderSimpleBorder
  bpkInheritedStyle // DoRenderBorder: the widths of the node's row and column borders
};

// Carries one node through the drawing steps. Zero-filled at the start of each drawing and
// filled by the steps in turn. Rectangles are right/bottom-exclusive.
struct TsxNodeRenderContentInternalInfo
{
  int dX = 0; // shift from the node's stored position to the paint position
  int dY = 0;
  QRect TextArea;  // where the text is drawn
  QRect PaintRect; // what the node paints; the node keeps it as its painted rectangle
  QPoint TextPos;  // position of the text inside TextArea
  TsxVisualNodeDrawStyle DrawStyle;
  TsxNodeValueType AValueType = TsxNodeValueType::ndvUnknown; // the spanning node's type
  int PaintedTextWidth = 0;                                   // extent of the text actually drawn
  int PaintedTextHeight = 0;
  int PaintedFontSize = 0; // the size of the font the text was drawn in, and the line it stands on
  int TextBaseline = 0;
  QString AText;     // the node's text
  QString ShownText; // what was drawn of it: the text, drawn smaller, cut or as "###"; empty when nothing
  // The text at its own font size, however it was fitted into the cell, and the width the
  // node's painted rectangle needs to show it so (0 for a node that spans other columns): what
  // the autosize of a column fits to. The buttons shown only under the mouse are left out.
  int WholeTextWidth = 0;
  int FittingWidth = 0;
  int HoverButtonsWidth = 0; // what those buttons took from TextArea
  int HoverButtonsRoom = 0;  // what they take when they show, shown now or not
};
using PsxNodeRenderContentInternalInfo = TsxNodeRenderContentInternalInfo*;

// Size conversions between model units and drawn units.
class IsxRenderer
{
public:
  virtual ~IsxRenderer() = default;
  virtual int GetRenderSize(int ASize) = 0;
  virtual int GetRealSize(int ASize) = 0;
  virtual double GetRenderSize(double ASize) = 0;
  virtual double GetRealSize(double ASize) = 0;
  virtual QRect GetRenderSize(const QRect& ARect) = 0;
  virtual QRect GetRealSize(const QRect& ARect) = 0;
};

class TsxCustomNodeRenderer : public IsxRenderer
{
public:
  explicit TsxCustomNodeRenderer(QObject* AOwner) : FOwner(AOwner) {}
  ~TsxCustomNodeRenderer() override = default;
  TsxCustomNodeRenderer(const TsxCustomNodeRenderer&) = delete;
  TsxCustomNodeRenderer& operator=(const TsxCustomNodeRenderer&) = delete;

  // The grid that created the renderer (not owned).
  QObject* Owner() const { return FOwner; }

  int GetRenderSize(int ASize) override;
  int GetRealSize(int ASize) override;
  double GetRenderSize(double ASize) override;
  double GetRealSize(double ASize) override;
  QRect GetRenderSize(const QRect& ARect) override;
  QRect GetRealSize(const QRect& ARect) override;
  // The drawing steps; Sender is the visual node being drawn.
  virtual void DoCalcRects(TsxCustomNode* Sender, int X, int Y, QPainter* ACanvas,
                           PsxNodeRenderContentInternalInfo ADrawInfo);
  virtual void DoRenderArea(TsxCustomNode* Sender, int X, int Y, QPainter* ACanvas,
                            PsxNodeRenderContentInternalInfo ADrawInfo);
  virtual void DoRenderButtons(TsxCustomNode* Sender, QPainter* ACanvas, PsxNodeRenderContentInternalInfo ADrawInfo);
  virtual void DoRenderContent(TsxCustomNode* Sender, QPainter* ACanvas, PsxNodeRenderContentInternalInfo ADrawInfo);
  virtual void DoRenderBorder(TsxCustomNode* Sender, QPainter* ACanvas, PsxNodeRenderContentInternalInfo ADrawInfo);
  virtual void DoRenderSimpleBorder(TsxCustomNode* Sender, QPainter* ACanvas,
                                    PsxNodeRenderContentInternalInfo ADrawInfo);

private:
  QObject* FOwner = nullptr;
};

// A renderer class reference: makes a renderer of the class for a grid.
using TsxNodeRendererClass = TsxCustomNodeRenderer* (*)(QObject* AOwner);
template <typename T>
TsxCustomNodeRenderer* sxNewNodeRenderer(QObject* AOwner)
{
  return new T(AOwner);
}
