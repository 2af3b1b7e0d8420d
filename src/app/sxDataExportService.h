#pragma once
// The data export service: writes the fact operations that the operations list currently
// shows to a CSV file the user chooses. The file is for spreadsheet programs of the user's
// system: the 8-bit Cyrillic code page, CR LF line ends, ";" between fields and numbers in
// the user's locale.

#include "app/sxCustomAppService.h"

#include <QString>
#include <QStringList>
#include <functional>

class TsxCustomMoneyOperations;
class TsxPortfolioControl;

// The save dialog of the export, opened modally by the main window (tests script it).
// Settings the dialog shows: cExportDialogDefaultExt, cExportDialogFilter, cExportDialogTitle,
// with an overwrite prompt, a path that must exist, and no entry in the recent files.
class IsxExportFileDialog
{
public:
  virtual ~IsxExportFileDialog() = default;
  // Starts from AFileName; false when the user cancels, else AFileName is the chosen name.
  virtual bool Execute(QString& AFileName) = 0;
};

inline const QString cExportDialogDefaultExt = QStringLiteral("*.csv");
inline const QString cExportDialogFilter = QStringLiteral("Экспорт в файл CSV|*.csv");
inline const QString cExportDialogTitle = QStringLiteral("Экспорт данных");

class IsxDataExportService
{
public:
  virtual ~IsxDataExportService() = default;
  // Asks for a file name and exports; true when a file with at least one operation was written.
  virtual bool ExportData() = 0;
};

class TsxDataExportService : public TsxCustomAppService, public IsxDataExportService
{
public:
  using TsxExportSuccessEvent = std::function<void(TsxDataExportService* ASender, const QString& AFileName)>;

  using TsxCustomAppService::TsxCustomAppService;

  // 1. the name "Tallyra-<year>" or "Tallyra-Все года"; 2. the dialog (cancelled: false);
  // 3. the export; with at least one operation OnExportSuccess and true. Failures to write
  // the file go on to the caller.
  bool ExportData() override;
  // Writes the file (replacing one that exists, read-only or not) and answers the number of
  // operations written.
  int ExportToFile(const QString& AFileName);
  // The name the dialog starts with.
  QString DefaultFileName() const;

  IsxExportFileDialog* ExportFileDialog() const { return FExportFileDialog; }
  void SetExportFileDialog(IsxExportFileDialog* AValue) { FExportFileDialog = AValue; }
  void SetOnExportSuccess(TsxExportSuccessEvent AEvent) { FOnExportSuccess = std::move(AEvent); }

  // --- the CSV form ---
  // The field bare, or between double quotes with inner quotes doubled when it holds a
  // quote, a ";", a space or a control character.
  static QString QuoteField(const QString& AField);
  static QString JoinFields(const QStringList& AFields);
  // The user's locale: its decimal separator, no grouping, the shortest general form; "0".
  static QString NumberText(double AValue);
  // The text in the 8-bit Cyrillic code page; a character it lacks becomes "?".
  static QByteArray ToCodePage(const QString& AText);

protected:
  void Creating() override { FOnExportSuccess = nullptr; }

private:
  // The lines of the visible fact operations, unsorted.
  QStringList OperationLines(TsxCustomMoneyOperations& AOperations, TsxPortfolioControl* APortfolio) const;

  IsxExportFileDialog* FExportFileDialog = nullptr; // not owned
  TsxExportSuccessEvent FOnExportSuccess;
};
