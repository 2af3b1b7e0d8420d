#include "ui/sxExportFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTreeView>

namespace {

// The kind of an entry in the dialog's list, in Russian whatever the system's file types say.
class TsxRussianFileTypes : public QFileIconProvider
{
public:
  QString type(const QFileInfo& AInfo) const override { return TsxExportFileDialog::FileTypeText(AInfo); }
};

} // namespace

QString TsxExportFileDialog::FileTypeText(const QFileInfo& AInfo)
{
  if (AInfo.isDir())
    return QStringLiteral("Папка");
  const QString suffix = AInfo.suffix();
  return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix.toUpper();
}

QString TsxExportFileDialog::QtNameFilter(const QString& AFilter)
{
  const qsizetype bar = AFilter.indexOf(QLatin1Char('|'));
  if (bar < 0)
    return AFilter;
  return AFilter.left(bar) + QStringLiteral(" (") + AFilter.mid(bar + 1) + QLatin1Char(')');
}

QString TsxExportFileDialog::DefaultSuffix(const QString& ADefaultExt)
{
  QString suffix = ADefaultExt;
  while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.')))
    suffix.remove(0, 1);
  return suffix;
}

std::unique_ptr<QFileDialog> TsxExportFileDialog::MakeDialog(const QString& AFileName) const
{
  auto dialog = std::make_unique<QFileDialog>(FParent.data(), cExportDialogTitle);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // A new file in a folder that exists; replacing a file is asked about first.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog->setNameFilter(QtNameFilter(cExportDialogFilter));
  dialog->setDefaultSuffix(DefaultSuffix(cExportDialogDefaultExt));
  const QFileInfo start(AFileName);
  if (start.isAbsolute())
    dialog->setDirectory(start.absolutePath());
  else
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  dialog->selectFile(start.fileName());
  // Qt's own dialog: its list shows the kinds of files in Russian, and its size, kind and date
  // columns as wide as their widest text and title, the name taking the rest.
  auto* types = new TsxRussianFileTypes;
  dialog->setIconProvider(types);
  auto* keeper = new QObject(dialog.get());
  QObject::connect(keeper, &QObject::destroyed, [types] { delete types; });
  if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  return dialog;
}

bool TsxExportFileDialog::Execute(QString& AFileName)
{
  const std::unique_ptr<QFileDialog> dialog = MakeDialog(AFileName);
  if (dialog->exec() != QDialog::Accepted)
    return false;
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty())
    return false;
  AFileName = chosen.first();
  return true;
}
