#pragma once
// The save dialog of the data export: Qt's file dialog (the platform's own where there is
// one), titled and filtered for a CSV file, asking before it replaces a file.

#include "app/sxDataExportService.h"

#include <QPointer>
#include <QString>
#include <memory>

class QFileDialog;
class QFileInfo;
class QWidget;

class TsxExportFileDialog : public IsxExportFileDialog
{
public:
  explicit TsxExportFileDialog(QWidget* AParent) : FParent(AParent) {}

  bool Execute(QString& AFileName) override;
  // The dialog Execute shows, starting from AFileName (a bare name starts in the documents
  // folder).
  std::unique_ptr<QFileDialog> MakeDialog(const QString& AFileName) const;

  // "Title|*.ext" as Qt writes a name filter: "Title (*.ext)".
  static QString QtNameFilter(const QString& AFilter);
  // "*.csv" as the suffix a name without one gets: "csv".
  static QString DefaultSuffix(const QString& ADefaultExt);
  // The kind of an entry the dialog lists: "Папка", or "Файл" and the name's suffix.
  static QString FileTypeText(const QFileInfo& AInfo);

private:
  QPointer<QWidget> FParent;
};
