#pragma once
// Small helpers: rectangle moves and the value order of string lists.

#include <QRect>

class TStringList;

class sxRoutines
{
public:
  // Moves all four edges by (ADx, ADy).
  static void OffsetRectBy(QRect& ARect, int ADx, int ADy) { ARect.translate(ADx, ADy); }
  // Moves the top-left corner to (AX, AY), keeping width and height.
  static void MoveRectTo(QRect& ARect, int AX, int AY) { ARect.moveTo(AX, AY); }
  // The order of TStringList::CustomSort that sorts a list by the value parts of its lines.
  static int CompareStringListValues(const TStringList& AList, int AIndex1, int AIndex2);
};
