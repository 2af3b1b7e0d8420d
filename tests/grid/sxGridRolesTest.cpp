// The grid's roles as rows, columns and nodes see them: a grid without the upper layers
// gives the neutral answers (nothing placed, painted, scrolled or zoomed), and each layer
// answers for what it owns.

#include "grid/sxTreeGrid.h"
#include "grid/sxVisualGrid.h"

#include "core/sxDisplaySettingsController.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(GridRoles, AGridWithoutTheUpperLayersGivesTheNeutralAnswers)
{
  std::unique_ptr<TsxTreeGrid> grid(TsxCustomGrid::Create<TsxTreeGrid>());
  grid->resize(300, 200);
  grid->SetColCount(2);
  grid->SetRowCount(2);
  IsxGridGeometry& geometry = *grid;
  IsxGridStructure& structure = *grid;
  IsxGridChangeReports& reports = *grid;
  EXPECT_EQ(geometry.GetClientRectNonFixed(), geometry.GetClientRect());
  EXPECT_EQ(geometry.GetClientRectFixedOffsets(), QRect());
  EXPECT_EQ(geometry.GetNodeOuterRect(1, 1), QRect());
  EXPECT_EQ(geometry.GetNodeInnerRect(1, 1), QRect());
  EXPECT_EQ(geometry.NodeInnerOffsetX(), 0);
  EXPECT_EQ(geometry.NodeGoodLookInnerOffsetX(), 0);
  EXPECT_EQ(geometry.GetRenderSize(17), 17);
  EXPECT_EQ(geometry.GetRealSize(17), 17);
  EXPECT_FALSE(geometry.CanPaint());
  EXPECT_EQ(geometry.DisplaySettings(), nullptr);
  EXPECT_EQ(structure.GetVisualNode(0, 0), nullptr);
  EXPECT_EQ(structure.GetRowEnumerator(), nullptr);
  EXPECT_EQ(structure.GetColEnumerator(), nullptr);
  EXPECT_EQ(structure.GetColumns(), nullptr);
  EXPECT_EQ(structure.GetDragStatus(), TsxDragStatus::dgsNone);
  reports.NodeStateChanged(1, 1); // nothing to repaint or tell
  EXPECT_EQ(reports.SpanInfoCount(), 0);
  grid->teardown();
}

TEST(GridRoles, EachLayerAnswersForWhatItOwns)
{
  QWidget parent;
  parent.resize(400, 300);
  TsxVisualGrid* grid = TsxCustomGrid::Create<TsxVisualGrid>(&parent);
  grid->resize(300, 200);
  grid->SetColCount(2);
  grid->SetRowCount(2);
  for (int r = 0; r < 2; ++r)
    grid->GetRow(r)->SetHeight(20);
  for (int c = 0; c < 2; ++c)
    grid->GetCol(c)->SetWidth(50);
  parent.show();
  grid->FullRepaint();
  grid->DoPaint();
  TsxDisplaySettingsController settings;
  grid->SetDisplaySettings(&settings);
  IsxVisualGrid& visual = *grid;
  EXPECT_EQ(visual.DisplaySettings(), &settings); // the paintable layer
  EXPECT_TRUE(visual.CanPaint());
  EXPECT_EQ(visual.NodeInnerOffsetX(), 2);       // the zoomable layer
  EXPECT_NE(visual.GetRowEnumerator(), nullptr); // the navigated layer
  EXPECT_EQ(visual.GetVisualNode(1, 1), grid->GetGridNode(1, 1));
  EXPECT_EQ(visual.GetNodeOuterRect(1, 1), QRect(49, 19, 50, 20)); // the visual grid's layout
  grid->teardown();
  delete grid;
}

} // namespace
