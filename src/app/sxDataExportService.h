#pragma once
// The data export service: writes the fact operations that the operations list currently
// shows to a CSV file the user chooses. The file is for spreadsheet programs of the user's
// system: the 8-bit Cyrillic code page, CR LF line ends, ";" between fields and numbers in
// the user's locale.

#include "app/sxCustomAppService.h"
#include "core/sxCommonTypes.h"

#include <QByteArray>
#include <QUuid>

#include <QString>
#include <QStringList>
#include <functional>

class IsxMoneyPagesGrids;
class TsxCustomGrid;
class TsxCustomMoneyOperations;
class TsxCustomTagList;
class TsxPortfolioControl;
class TsxTreeRow;
enum class TsxCategoryListKind;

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

// The item lists of the dialogs' pickers and combo boxes, each made by an exporter over the
// money pages' grid that holds the items: the money control for categories, the portfolio for
// accounts and currencies, the tags control for tags. False, nothing added, without that grid.
class IsxGridDataExportService
{
public:
  virtual ~IsxGridDataExportService() = default;

  virtual bool AppendAccountToList(QStringList* AList, TsxTreeRow* AGroup, TsxTreeRow* AAccount) = 0;
  virtual bool AppendBudgetaryAccountToList(QStringList* AList, bool AInc) = 0;
  virtual bool AppendCapitalizationAccountToList(QStringList* AList) = 0;
  virtual bool AppendCategoryToList(QStringList* AList, TsxTreeRow* ACategory, int ALevel) = 0;
  virtual bool AppendCreditAccountsToList(QStringList* AList, TsxMoneyOperationType AOperationType,
                                          const QUuid& ARequiredEvenIfHiddenID) = 0;
  virtual bool GetAccountsList(QStringList* AList, const QByteArray& AParentAppointment,
                               const QUuid& ARequiredEvenIfHiddenID, bool AddSelf) = 0;
  virtual bool GetCategoryList(QStringList* AList, const QByteArray& AParentAppointment,
                               const QUuid& ARequiredEvenIfHiddenID, bool AddSelf) = 0;
  // The full list when AIncludeUnusedCurrencies, else the used one.
  virtual bool GetCurrencyList(QStringList* AList, bool AIncludeUnusedCurrencies) = 0;
  virtual bool GetFullCurrencyList(QStringList* AList) = 0;
  virtual bool GetOfficialCategoriesList(QStringList* AList, const QByteArray& AParentAppointment, bool ARecursive,
                                         bool AddSelf) = 0;
  virtual bool GetOfficialCategoriesList(QStringList* AList, const QUuid& AID, bool ARecursive, bool AddSelf) = 0;
  // ID texts of the row with the code (when AddSelf) and of its visible descendants in AGrid.
  virtual bool GetRowIDsList(TsxCustomGrid* AGrid, QStringList* AList, bool AddSelf,
                             const QByteArray& AParentAppointment) = 0;
  virtual bool GetTagGroupList(QStringList* AList) = 0;
  virtual bool GetTagGroupTypeList(QStringList* AList) = 0;
  // Every tag of the tags control that has its configuration, lies under a group and is shown, or is
  // hidden but named in ARequiredIDs (";"-separated braced GUIDs).
  virtual bool GetTagList(TsxCustomTagList& ATagList, const QString& ARequiredIDs) = 0;
  virtual bool GetUsedCurrencyList(QStringList* AList) = 0;
};

class TsxDataExportService : public TsxCustomAppService, public IsxDataExportService, public IsxGridDataExportService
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

  // IsxGridDataExportService
  bool AppendAccountToList(QStringList* AList, TsxTreeRow* AGroup, TsxTreeRow* AAccount) override;
  bool AppendBudgetaryAccountToList(QStringList* AList, bool AInc) override;
  bool AppendCapitalizationAccountToList(QStringList* AList) override;
  bool AppendCategoryToList(QStringList* AList, TsxTreeRow* ACategory, int ALevel) override;
  bool AppendCreditAccountsToList(QStringList* AList, TsxMoneyOperationType AOperationType,
                                  const QUuid& ARequiredEvenIfHiddenID) override;
  bool GetAccountsList(QStringList* AList, const QByteArray& AParentAppointment, const QUuid& ARequiredEvenIfHiddenID,
                       bool AddSelf) override;
  bool GetCategoryList(QStringList* AList, const QByteArray& AParentAppointment, const QUuid& ARequiredEvenIfHiddenID,
                       bool AddSelf) override;
  bool GetCurrencyList(QStringList* AList, bool AIncludeUnusedCurrencies) override;
  bool GetFullCurrencyList(QStringList* AList) override;
  bool GetOfficialCategoriesList(QStringList* AList, const QByteArray& AParentAppointment, bool ARecursive,
                                 bool AddSelf) override;
  bool GetOfficialCategoriesList(QStringList* AList, const QUuid& AID, bool ARecursive, bool AddSelf) override;
  bool GetRowIDsList(TsxCustomGrid* AGrid, QStringList* AList, bool AddSelf,
                     const QByteArray& AParentAppointment) override;
  bool GetTagGroupList(QStringList* AList) override;
  bool GetTagGroupTypeList(QStringList* AList) override;
  bool GetTagList(TsxCustomTagList& ATagList, const QString& ARequiredIDs) override;
  bool GetUsedCurrencyList(QStringList* AList) override;

  // The lists by kind that the main window asks for: categories of the money control
  // (nothing excluded), accounts of the portfolio (without AExcludeAccount).
  bool GetCategoryList(QStringList* AList, TsxCategoryListKind AKind, const QUuid& ARequiredEvenIfHiddenID,
                       bool AddSelf);
  bool GetAccountsList(QStringList* AList, TsxCategoryListKind AKind, TsxTreeRow* AExcludeAccount,
                       const QUuid& ARequiredEvenIfHiddenID, bool AddSelf);

  IsxExportFileDialog* ExportFileDialog() const { return FExportFileDialog; }
  void SetExportFileDialog(IsxExportFileDialog* AValue) { FExportFileDialog = AValue; }
  void SetOnExportSuccess(TsxExportSuccessEvent AEvent) { FOnExportSuccess = std::move(AEvent); }

  // --- the CSV form ---
  // The field bare, or between double quotes with inner quotes doubled when it holds a
  // quote, a ";", a space or a control character. A text field that starts like a formula
  // ("=", "+", "-", "@" or a tab) is quoted with an apostrophe in front, so that a
  // spreadsheet reads it as text; a number's minus is a sign.
  enum class TsxCsvField
  {
    cfText,
    cfNumber
  };
  static bool StartsLikeAFormula(const QString& AField);
  static QString QuoteField(const QString& AField, TsxCsvField AKind = TsxCsvField::cfText);
  // The fields joined by ";"; the fields at the positions ANumberFields are numbers.
  static QString JoinFields(const QStringList& AFields, const QList<int>& ANumberFields = {});
  // The user's locale: its decimal separator, no grouping, the shortest general form, an
  // ASCII minus; "0".
  static QString NumberText(double AValue);
  // The text in the 8-bit Cyrillic code page; a character it lacks becomes "?".
  static QByteArray ToCodePage(const QString& AText);

protected:
  void Creating() override { FOnExportSuccess = nullptr; }

private:
  IsxMoneyPagesGrids* Grids() const;
  // The lines of the visible fact operations, unsorted.
  QStringList OperationLines(TsxCustomMoneyOperations& AOperations, TsxPortfolioControl* APortfolio) const;

  IsxExportFileDialog* FExportFileDialog = nullptr; // not owned
  TsxExportSuccessEvent FOnExportSuccess;
};
