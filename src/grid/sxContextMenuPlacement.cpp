/*
 * Maps a Qt context-menu reason to a menu source, then picks the menu's screen point. Mouse
 * requests open at the pointer. Keyboard requests open just below the item's left edge. Requests
 * from an unknown source open at the pointer only while it is over the control or no item is laid
 * out.
 */
#include "grid/sxContextMenuPlacement.h"

namespace sxContextMenuPlacement {

TsxContextMenuSource SourceOf(QContextMenuEvent::Reason AReason)
{
  switch (AReason) {
  case QContextMenuEvent::Mouse: return TsxContextMenuSource::Mouse;
  case QContextMenuEvent::Keyboard: return TsxContextMenuSource::Keyboard;
  case QContextMenuEvent::Other: break;
  }
  return TsxContextMenuSource::Unknown;
}

QPoint ContextMenuPoint(TsxContextMenuSource ASource, const QRect& AItem, bool APointerOnControl,
                        const QPoint& APointer)
{
  // QRect::bottom() is the last row inside the item, so +1 is the first row below it: an item at
  // (10,20) sized 30×16 has bottom 35 and gives (10,36).
  const QPoint under(AItem.left(), AItem.bottom() + 1);
  switch (ASource) {
  case TsxContextMenuSource::Keyboard: return AItem.isEmpty() ? APointer : under;
  case TsxContextMenuSource::Mouse: return APointer;
  case TsxContextMenuSource::Unknown: break;
  }
  return APointerOnControl || AItem.isEmpty() ? APointer : under;
}

} // namespace sxContextMenuPlacement
