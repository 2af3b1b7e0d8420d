/*
 * Every size conversion and drawing step of the base node renderer ends in AbstractCall, which
 * reports an EAbstractError through the notificator. A renderer class must therefore override each
 * conversion and step the grid will call on it.
 */
#include "grid/sxCustomNodeRenderer.h"

#include "core/sxNotificatorClass.h"

namespace {

// Being [[noreturn]] lets the non-void overrides below end without a return statement, so the
// notificator's Error call must not come back here.
[[noreturn]] void AbstractCall()
{
  sxNotificator::Error<EAbstractError>(QStringLiteral("Abstract Error"));
}

} // namespace

// The int, double and QRect overloads exist only to be overridden; none converts anything in the
// base.
int TsxCustomNodeRenderer::GetRenderSize(int)
{
  AbstractCall();
}
int TsxCustomNodeRenderer::GetRealSize(int)
{
  AbstractCall();
}
double TsxCustomNodeRenderer::GetRenderSize(double)
{
  AbstractCall();
}
double TsxCustomNodeRenderer::GetRealSize(double)
{
  AbstractCall();
}
QRect TsxCustomNodeRenderer::GetRenderSize(const QRect&)
{
  AbstractCall();
}
QRect TsxCustomNodeRenderer::GetRealSize(const QRect&)
{
  AbstractCall();
}

// The drawing steps leave their parameters unnamed because the base reads none of them.
void TsxCustomNodeRenderer::DoCalcRects(TsxCustomNode*, int, int, QPainter*, PsxNodeRenderContentInternalInfo)
{
  AbstractCall();
}

void TsxCustomNodeRenderer::DoRenderArea(TsxCustomNode*, int, int, QPainter*, PsxNodeRenderContentInternalInfo)
{
  AbstractCall();
}

void TsxCustomNodeRenderer::DoRenderButtons(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo)
{
  AbstractCall();
}

void TsxCustomNodeRenderer::DoRenderContent(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo)
{
  AbstractCall();
}

void TsxCustomNodeRenderer::DoRenderBorder(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo)
{
  AbstractCall();
}

void TsxCustomNodeRenderer::DoRenderSimpleBorder(TsxCustomNode*, QPainter*, PsxNodeRenderContentInternalInfo)
{
  AbstractCall();
}
