#pragma once
// Per axis: its containers, their list and fixed list, a container's length and start, and
// the grid's marks and sizes along it. What differs between the axes beyond these stays with
// the code that uses them.

#include "grid/sxCustomGrid.h"
#include "grid/sxGridAxis.h"
#include "grid/sxTreeRow.h"

template <TsxGridAxis A>
struct TsxGridAxisTraits;

template <>
struct TsxGridAxisTraits<TsxGridAxis::Cols>
{
  using Item = TsxCustomCol;
  using VisualItem = TsxVisualCol;
  using FixedList = TsxListOfCols;
  static constexpr TsxGridAxis Across = TsxGridAxis::Rows;
  // Where the containers fixed at the first position sit.
  static constexpr Qt::Edge FixedEdge = Qt::LeftEdge;

  static int Count(const TsxCustomGrid& AGrid) { return AGrid.ColCount(); }
  static Item* At(const TsxCustomGrid& AGrid, int AIndex) { return AGrid.GetCol(AIndex); }
  static FixedList* Fixed(const TsxCustomGrid& AGrid) { return AGrid.LeftFixedCols(); }
  static Item* FixedAt(const FixedList* AList, int AIndex) { return AList->GetCol(AIndex); }
  // Not shown at all: such a container takes no visual index.
  static bool LeftOut(const Item* AItem) { return !AItem->Visible(); }
  static int Length(const Item* AItem) { return AItem->Width(); }
  static void SetStart(Item* AItem, int AValue) { AItem->SetLeft(AValue); }
  static void SetGridLength(TsxCustomGrid& AGrid, int AValue) { AGrid.SetGridWidth(AValue); }
  static bool OrderChanged(const TsxCustomGrid& AGrid) { return AGrid.ColOrderChanged(); }
  static void SetOrderChanged(TsxCustomGrid& AGrid) { AGrid.SetColOrderChanged(); }
  static void SetOrderApplyed(TsxCustomGrid& AGrid) { AGrid.SetColOrderApplyed(); }
  static void UpdatePositions(TsxCustomGrid& AGrid) { AGrid.UpdateColPositions(); }
  static Item* AtPos(TsxCustomGrid& AGrid, int APos) { return AGrid.ColAtPos(APos); }
  static QRect OuterRect(TsxCustomGrid& AGrid, Item* AItem) { return AGrid.GetColOuterRect(AItem); }
  // The component of an offset or extent that lies along the axis.
  static int Along(QPoint APoint) { return APoint.x(); }
  static int Along(const QRect& ARect) { return ARect.width(); }
};

template <>
struct TsxGridAxisTraits<TsxGridAxis::Rows>
{
  using Item = TsxCustomRow;
  using VisualItem = TsxVisualRow;
  using FixedList = TsxListOfRows;
  static constexpr TsxGridAxis Across = TsxGridAxis::Cols;
  static constexpr Qt::Edge FixedEdge = Qt::TopEdge;

  static int Count(const TsxCustomGrid& AGrid) { return AGrid.RowCount(); }
  static Item* At(const TsxCustomGrid& AGrid, int AIndex) { return AGrid.GetRow(AIndex); }
  static FixedList* Fixed(const TsxCustomGrid& AGrid) { return AGrid.TopFixedRows(); }
  static Item* FixedAt(const FixedList* AList, int AIndex) { return AList->GetRow(AIndex); }
  // A row is left out with its whole branch.
  static bool LeftOut(const Item* AItem)
  {
    for (const TsxCustomRow* row = AItem; row; row = row->GetParentRow())
      if (!row->Visible())
        return true;
    return false;
  }
  static int Length(const Item* AItem) { return AItem->Height(); }
  static void SetStart(Item* AItem, int AValue) { AItem->SetTop(AValue); }
  static void SetGridLength(TsxCustomGrid& AGrid, int AValue) { AGrid.SetGridHeight(AValue); }
  static bool OrderChanged(const TsxCustomGrid& AGrid) { return AGrid.RowOrderChanged(); }
  static void SetOrderChanged(TsxCustomGrid& AGrid) { AGrid.SetRowOrderChanged(); }
  static void SetOrderApplyed(TsxCustomGrid& AGrid) { AGrid.SetRowOrderApplyed(); }
  static void UpdatePositions(TsxCustomGrid& AGrid) { AGrid.UpdateRowPositions(); }
  static Item* AtPos(TsxCustomGrid& AGrid, int APos) { return AGrid.RowAtPos(APos); }
  static QRect OuterRect(TsxCustomGrid& AGrid, Item* AItem) { return AGrid.GetRowOuterRect(AItem); }
  static int Along(QPoint APoint) { return APoint.y(); }
  static int Along(const QRect& ARect) { return ARect.height(); }
};
