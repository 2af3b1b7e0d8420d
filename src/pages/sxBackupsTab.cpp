/*
 * The backups page makes its list through one process-wide factory that SetBackupsListClass
 * replaces for tabs made later. CreateControls configures the list, hooks its reload event to
 * ReloadBackups and fills the tab with the list control. SetBackupsController then points the list
 * at the controller's root folder and reloads it. ReloadBackups keeps the rows whose folder is
 * still listed and deletes the rest. It then adds a row for each remaining line that reads as a
 * date, falls in a past age group and has the data file.
 */
#include "pages/sxBackupsTab.h"

#include "core/sxDateRoutines.h"
#include "core/sxFileSystemRoutines.h"
#include "platform/sxColor.h"

#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QVBoxLayout>

namespace {

TsxBackupsListClass& backupsListClass()
{
  // A function-local static: made on first use and shared by every tab in the process.
  static TsxBackupsListClass listClass;
  return listClass;
}

} // namespace

TsxBackupsTab::TsxBackupsTab(QWidget* AOwner, const QString& /*ATitle*/, const QByteArray& /*AAppointment*/,
                             TColor ABgColor)
  : TsxCustomTab(AOwner, QStringLiteral("Резервные копии"), QByteArrayLiteral("Backups"), ABgColor)
{
  // An empty factory leaves FBackupList null; every method below checks it, and the tab then works
  // without a list.
  if (const TsxBackupsListClass& listClass = backupsListClass())
    FBackupList = listClass(this);
  if (FBackupList && FBackupList->Control())
    FBackupList->Control()->show();
}

TsxBackupsTab::~TsxBackupsTab()
{
  // The list (and its folder watch) goes before the tab's children do.
  FBackupList.reset();
}

void TsxBackupsTab::SetBackupsListClass(const TsxBackupsListClass& AValue)
{
  backupsListClass() = AValue;
}

QWidget* TsxBackupsTab::GetTabActiveControl()
{
  return FBackupList && FBackupList->Control() ? FBackupList->Control() : this;
}

void TsxBackupsTab::SetBackupsController(IsxBackupsController* AValue)
{
  FBackupsController = AValue;
  if (!FBackupsController || !FBackupList)
    return;
  FBackupList->SetBackupFolder(FBackupsController->GetBackupRootFolder());
  FBackupList->ReloadBackupsList();
}

void TsxBackupsTab::CreateControls()
{
  TsxCustomTab::CreateControls();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, sxColor::ToQColor(0xFFFFFF));
  setPalette(pal);
  setAutoFillBackground(true);
  // The page's title, kept for the page container's header and hidden on the page itself.
  auto* title = new QLabel(Title(), this);
  QFont font = title->font();
  font.setPointSize(36);
  title->setFont(font);
  title->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  title->hide();
  if (!FBackupList)
    return;
  FBackupList->SetDefaultConfig();
  FBackupList->SetOnReloadBackupsList([this](QObject* ASender) { ReloadBackups(ASender); });
  if (QWidget* list = FBackupList->Control()) {
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(list);
  }
}

void TsxBackupsTab::ReloadBackups(QObject* /*ASender*/)
{
  if (!FBackupsController || !FBackupList)
    return;
  QStringList lines;
  FBackupsController->ListRestorableBackups(lines);
  // The folder is what follows the first "=", so "name=b1" gives "b1"; a line without "=" gives
  // the whole line, since indexOf returns -1 and mid(0) follows.
  const auto folderOf = [](const QString& ALine) { return ALine.mid(ALine.indexOf(QLatin1Char('=')) + 1); };

  // Rows still listed stay as they are and their lines are done with; the others go.
  for (int row = FBackupList->RowCount() - 1; row >= 0; --row) {
    QString folder;
    if (!FBackupList->ShownBackupAt(row, folder))
      continue;
    int found = -1;
    for (int i = 0; i < lines.size() && found < 0; ++i)
      if (folderOf(lines[i]).compare(folder, Qt::CaseInsensitive) == 0)
        found = i;
    if (found < 0)
      FBackupList->DeleteRow(row);
    else
      lines.removeAt(found);
  }

  QString dataFileName;
  // Without this handler the name stays empty, and the add loop below lists no backup.
  if (FOnGetDataFileName)
    FOnGetDataFileName(this, dataFileName);
  const QString root = FBackupsController->GetBackupRootFolder();
  for (const QString& line : lines) {
    const int separator = line.indexOf(QLatin1Char('='));
    if (separator < 0)
      continue;
    const QString name = line.left(separator);
    const QString folder = line.mid(separator + 1);
    TDateTime moment = 0;
    // The German form is tried first, then any form the routines accept; a name that neither reads
    // is skipped.
    if (!TsxDateRoutines::TryStrToDateTimeGerman(name, moment) && !TsxDateRoutines::TryStrToDateTimeAny(name, moment))
      continue;
    // A backup from the future belongs to no age group; one without the data file cannot be
    // restored: neither is listed.
    const int period = FBackupList->PeriodIndex(moment);
    if (period <= 0)
      continue;
    const QString file = sxFileSystemRoutines::ConcatPath(root, folder, dataFileName);
    if (dataFileName.isEmpty() || !sxFileSystemRoutines::FileExists(file))
      continue;
    FBackupList->AddBackupRow(period, folder, moment, sxFileSystemRoutines::FileSizeName(file));
  }
}
