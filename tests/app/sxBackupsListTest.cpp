// The backups list control as the backups page fills it: a backup row under its age group,
// with its folder, moment, file size and menu button, and gone again when deleted.

#include "app/sxBackupsList.h"

#include "app/sxBackupsControl.h"
#include "grid/sxCustomNode.h"
#include "grid/sxTreeRow.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

TEST(BackupsControlList, ABackupRowGoesUnderItsAgeGroupWithItsSizeAndMenu)
{
  QWidget parent;
  TsxBackupsControlList list(&parent);
  list.SetDefaultConfig();
  TsxBackupsControl* grid = list.Grid();
  const TDateTime today = grid->PeriodController()->PeriodMinDate(1);
  const int period = list.PeriodIndex(today + 0.5);
  ASSERT_EQ(period, 1);
  const int rowsBefore = list.RowCount();
  list.AddBackupRow(period, QStringLiteral("2024-06-20 12.00.00 - Копия"), today + 0.5, QStringLiteral("12КБ"));
  ASSERT_EQ(list.RowCount(), rowsBefore + 1);

  int found = -1;
  for (int r = 0; r < list.RowCount(); ++r)
    if (QString folder; list.ShownBackupAt(r, folder) && folder == QStringLiteral("2024-06-20 12.00.00 - Копия"))
      found = r;
  ASSERT_GE(found, 0);
  TsxBackupFileInfoRow* row = grid->GetFiles(found);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Title(), QStringLiteral("2024-06-20 12.00.00 - Копия"));
  EXPECT_EQ(row->FileDate(), today + 0.5);
  ASSERT_NE(row->ParentRow(), nullptr);
  EXPECT_EQ(row->ParentRow()->Title(), QStringLiteral("Сегодня"));
  EXPECT_EQ(row->GetNode(grid->Columns()->Comments()->Index())->Text(), QStringLiteral("12КБ"));
  EXPECT_TRUE(row->GetNode(0)->HasButton(TsxVisualNodeButton::nbnMenu));
  EXPECT_EQ(row->GetNode(0)->GetButtonStates(TsxVisualNodeButton::nbnMenu), TsxVisualNodeButtonState::nbsOff);
  // The header and the group rows are no backups.
  for (int r = 0; r < list.RowCount(); ++r)
    if (QString folder; r != found) {
      EXPECT_FALSE(list.ShownBackupAt(r, folder)) << r;
    }

  list.DeleteRow(found);
  EXPECT_EQ(list.RowCount(), rowsBefore);
}
