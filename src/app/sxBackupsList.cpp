/*
 * Adapts the backups grid to the list interface that the backups tab uses. Each call forwards to
 * the owned grid. AddBackupRow builds one backup row: it fills the title, size, moment and folder,
 * gives the row a menu button, and then lets Loaded place it under its age group.
 */
#include "app/sxBackupsList.h"

#include "app/sxBackupsControl.h"
#include "grid/sxCustomNode.h"

TsxBackupsControlList::TsxBackupsControlList(QWidget* AParent)
  : FGrid(TsxCustomGrid::Create<TsxBackupsControl>(AParent))
{}

TsxBackupsControlList::~TsxBackupsControlList()
{
  // teardown runs first, so the folder watch stops and the period controller goes before the grid
  // itself is freed.
  FGrid->teardown();
  delete FGrid;
}

TsxBackupsListClass TsxBackupsControlList::ListClass()
{
  return [](QWidget* AParent) -> std::unique_ptr<IsxBackupsList> {
    return std::make_unique<TsxBackupsControlList>(AParent);
  };
}

QWidget* TsxBackupsControlList::Control() const
{
  return FGrid;
}

void TsxBackupsControlList::SetBackupFolder(const QString& AFolder)
{
  FGrid->SetBackupFolder(AFolder);
}

void TsxBackupsControlList::ReloadBackupsList()
{
  FGrid->ReloadBackupsList();
}

void TsxBackupsControlList::SetOnReloadBackupsList(const TsxReloadEvent& AValue)
{
  FGrid->SetOnReloadBackupsList(AValue);
}

void TsxBackupsControlList::SetDefaultConfig()
{
  FGrid->SetDefaultConfig();
}

int TsxBackupsControlList::RowCount() const
{
  return FGrid->RowCount();
}

bool TsxBackupsControlList::ShownBackupAt(int ARow, QString& AFolder) const
{
  // GetFiles yields null for group rows and other rows, so only visible, non-header backup rows
  // report a folder.
  TsxBackupFileInfoRow* row = FGrid->GetFiles(ARow);
  if (!row || !row->Visible() || row->IsHeader())
    return false;
  AFolder = row->Folder();
  return true;
}

void TsxBackupsControlList::DeleteRow(int ARow)
{
  FGrid->DeleteRow(ARow);
}

int TsxBackupsControlList::PeriodIndex(TDateTime AMoment) const
{
  return FGrid->PeriodController()->PeriodIndex(AMoment);
}

void TsxBackupsControlList::AddBackupRow(int APeriodIndex, const QString& AFolder, TDateTime AMoment,
                                         const QString& ASizeText)
{
  // A period outside 1..7 gives no group row, and the row is then added without a parent.
  auto* group = dynamic_cast<TsxTreeRow*>(FGrid->GroupRow(APeriodIndex));
  TsxBackupFileInfoRow* row = FGrid->GetFiles(FGrid->AddNewRow(nullptr, group));
  if (!row)
    return;
  row->SetTitle(AFolder);
  if (TsxCustomNode* size = row->GetNode(FGrid->Columns()->Comments()->Index()))
    size->SetText(ASizeText);
  row->SetFileDate(AMoment);
  row->SetFolder(AFolder);
  // The first node gets the menu button, which starts in its off state.
  if (TsxCustomNode* first = row->GetNode(0)) {
    TsxVisualNodeButtons buttons = first->Buttons();
    buttons.Include(TsxVisualNodeButton::nbnMenu);
    first->SetButtons(buttons);
    first->SetButtonStates(TsxVisualNodeButton::nbnMenu, TsxVisualNodeButtonState::nbsOff);
  }
  row->Loaded();
}
