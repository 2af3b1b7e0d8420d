#pragma once
// "Автоширина" of a column: the column takes the width of the widest text its nodes showed at
// the last paint, at the text's own font size (a number squeezed smaller or into "###" counts
// whole), over the fixed rows when asked and the rows in view, with the node's inner offset on
// both sides, and never less than the node needs to show that text whole inside its borders
// and padding; the first column counts each row's indent. A double click on a column's border
// and the period columns' menu size columns this way.

class TsxCustomCol;

namespace sxColumnAutosize {

// The rendered width that fits texts up to AWidestText rendered pixels wide: the text, the
// inner offset on both sides and ARenderedPadding, or AFittingWidth (the widest a node asked for
// to show its text whole) when that is more; a width past AGridWidth (when known) leaves 40
// pixels of the grid to the rest.
int FittedRenderWidth(int AWidestText, int AInnerOffsetX, int ARenderedPadding, int AFittingWidth, int AGridWidth);

// Sizes ACol to its texts (in the model's pixels, at least 16); a column that is not shown or
// has no grid stays as it is.
void Fit(TsxCustomCol* ACol, bool AWithFixed);

} // namespace sxColumnAutosize
