// Who owns what in the grid, and how failures travel: a row stays in the grid it joined, a
// grid held by an owning pointer is torn down before it is freed, and a failure that passes
// nested re-raise brackets is logged once.

#include "core/sxErrorLogger.h"
#include "core/sxNotificatorClass.h"
#include "core/sxOwned.h"
#include "grid/sxCustomGrid.h"
#include "support/sxTestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

int LogLinesWith(const QString& AText)
{
  return static_cast<int>(QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName())).count(AText));
}

// A row that can be asked to join another grid after it joined its own.
class TsxJoiningRow : public TsxCustomRow
{
public:
  void Join(IsxVisualGrid* AGrid) { SetOwnerGrid(AGrid); }
};

// A grid whose row removal fails on demand, and that notes its teardown.
class TsxRemovalGrid : public TsxCustomGrid
{
public:
  using TsxCustomGrid::TsxCustomGrid;
  const char* className() const override { return "TsxRemovalGrid"; }
  void RowRemoving(int AIndex) override
  {
    if (FailRemoval)
      throw EsxException(QStringLiteral("строка держится"));
    TsxCustomGrid::RowRemoving(AIndex);
  }
  void teardown() override
  {
    if (TornDown)
      *TornDown = true;
    TsxCustomGrid::teardown();
  }

  bool FailRemoval = false;
  bool* TornDown = nullptr;
};

TEST(GridOwnership, ARowStaysInTheGridItJoined)
{
  auto parent = std::make_unique<QWidget>();
  auto* first = TsxCustomGrid::Create<TsxCustomGrid>(parent.get());
  auto* second = TsxCustomGrid::Create<TsxCustomGrid>(parent.get());
  first->AddNewCol(nullptr);
  second->AddNewCol(nullptr);
  const int index = first->AddNewCustomRow(&sxNewRow<TsxJoiningRow>, nullptr, nullptr);
  auto* row = dynamic_cast<TsxJoiningRow*>(first->GetRow(index));
  ASSERT_NE(row, nullptr);
  const int firstRows = first->RowCount();
  const int secondRows = second->RowCount();

  row->Join(second);
  EXPECT_EQ(row->OwnerGrid(), static_cast<IsxVisualGrid*>(first));
  EXPECT_EQ(first->RowIndexOf(row), index);
  EXPECT_EQ(second->RowCount(), secondRows) << "the other grid never lists the row";
  EXPECT_EQ(row->NodesCount(), 1);
  EXPECT_EQ(LogLinesWith(QStringLiteral("\tSoftCheck\tTsxCustomNodeContainer::SetOwnerGrid")), 1);

  row->Join(first); // its own grid again: nothing happens, nothing is logged
  EXPECT_EQ(first->RowCount(), firstRows);
  EXPECT_EQ(LogLinesWith(QStringLiteral("\tSoftCheck\t")), 1);
  first->teardown();
  second->teardown();
}

TEST(GridOwnership, AnOwnedGridIsTornDownBeforeItIsFreed)
{
  auto parent = std::make_unique<QWidget>();
  bool tornDown = false;
  QObject* made = nullptr;
  {
    TsxOwned<TsxRemovalGrid> grid = TsxCustomGrid::CreateOwned<TsxRemovalGrid>(parent.get());
    grid->TornDown = &tornDown;
    grid->AddNewCol(nullptr);
    grid->AddNewRow(nullptr, nullptr);
    made = grid.get();
    EXPECT_TRUE(parent->children().contains(made));
  }
  EXPECT_TRUE(tornDown) << "the most derived teardown ran, which a destructor cannot reach";
  EXPECT_FALSE(parent->children().contains(made)) << "the grid left its parent when it was freed";
}

// SetRowCount removes rows through DoDeleteRow: both bracket their work, and the failure is
// logged by the outer one only, with its type and message intact.
TEST(GridOwnership, AFailurePassingNestedBracketsIsLoggedOnce)
{
  auto parent = std::make_unique<QWidget>();
  auto* grid = TsxCustomGrid::Create<TsxRemovalGrid>(parent.get());
  grid->AddNewCol(nullptr);
  grid->SetRowCount(3);
  grid->FailRemoval = true;

  try {
    grid->SetRowCount(1);
    ADD_FAILURE() << "the failure must reach the caller";
  } catch (const EsxException& E) {
    EXPECT_STREQ(E.className(), "EsxException");
    EXPECT_EQ(E.Message(), QStringLiteral("строка держится"));
  }
  EXPECT_EQ(LogLinesWith(QStringLiteral("строка держится")), 1);
  EXPECT_EQ(grid->RowCount(), 3) << "the grid stays as far as the removal got";

  // The inner bracket alone is the outermost one: still logged, once.
  EXPECT_THROW(grid->DeleteRow(0), EsxException);
  EXPECT_EQ(LogLinesWith(QStringLiteral("строка держится")), 2);
  EXPECT_EQ(TsxReRaiseBracket::Open(), 0);

  grid->FailRemoval = false;
  grid->teardown();
}

} // namespace
