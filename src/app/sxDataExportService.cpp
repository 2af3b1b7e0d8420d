/*
 * Writes the visible fact operations of the operations grid into a semicolon-separated CSV file in
 * the CP1251 code page, and answers the picker lists of accounts, categories, currencies and tags
 * by building the matching exporter over the grid the money pages hold. An export runs from
 * DefaultFileName through the file dialog to ExportToFile, and then to the success event.
 * ExportToFile collects lines with OperationLines under the grid's items lock, sorts them, puts
 * three heading lines in front, converts the text and writes it through QSaveFile. Each picker
 * method answers false when the pages hold no grid of the kind it needs.
 */
#include "app/sxDataExportService.h"

#include "app/sxAppManager.h"
#include "app/sxOperationsService.h"
#include "app/sxPickerItemExporters.h"
#include "core/sxDateRoutines.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxTreeRow.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTags.h"
#include "money/sxTagsControl.h"
#include "money/sxIEntity.h"
#include "pages/sxCategoryRoutines.h"
#include "platform/sxErrorTexts.h"

#include <QCollator>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

using Col = TsxMoneyOperationsColumn;

const QString cCrLf = QStringLiteral("\r\n");
// Every line of the file has nine fields: date, type, category, comment, account, sum, currency,
// sum in the currency and tags; the heading lines are padded to the same count.
constexpr int cFieldCount = 9;
// The sum and the sum in the currency: the numbers of an operation line (0-based).
constexpr int cSumField = 5;
constexpr int cCurrencySumField = 7;
// How long an existing file may stay locked before the write goes ahead; the wait's answer is not
// checked.
constexpr int cUnlockWaitMs = 5000;

// An iconv conversion descriptor, closed however the conversion ends.
class TsxIconv
{
public:
  TsxIconv(const char* ATo, const char* AFrom) : FHandle(iconv_open(ATo, AFrom)) {}
  ~TsxIconv()
  {
    if (Valid())
      iconv_close(FHandle);
  }
  TsxIconv(const TsxIconv&) = delete;
  TsxIconv& operator=(const TsxIconv&) = delete;
  // iconv_open answers (iconv_t)-1 when it cannot open the conversion; only a descriptor that
  // opened is closed.
  bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
  iconv_t Handle() const { return FHandle; }

private:
  iconv_t FHandle;
};

// (Read without making a cell a past year's row has not made: it holds nothing.)
QString nodeText(TsxCustomMoneyOperations& AGrid, TsxCustomRow* ARow, Col AColumn)
{
  TsxCustomNode* node = AGrid.MadeOperationNode(ARow, AColumn);
  return node ? node->Text() : QString();
}

double nodeValue(TsxCustomMoneyOperations& AGrid, TsxCustomRow* ARow, Col AColumn)
{
  TsxCustomNode* node = AGrid.MadeOperationNode(ARow, AColumn);
  // A missing cell counts as 0, which NumberText writes as "0".
  return node ? node->Value() : 0;
}

QString columnTitle(Col AColumn)
{
  return TsxMoneyOperationsGridColumns::ColumnTitle(static_cast<int>(AColumn));
}

} // namespace

// --- the CSV form ------------------------------------------------------------------------

bool TsxDataExportService::StartsLikeAFormula(const QString& AField)
{
  if (AField.isEmpty())
    return false;
  // Only the first character counts: "a=b" stays plain, while "-5" given as a text field is
  // neutralised.
  const QChar first = AField.front();
  return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
         first == QLatin1Char('@') || first == QLatin1Char('\t');
}

QString TsxDataExportService::QuoteField(const QString& AField, TsxCsvField AKind)
{
  // A spreadsheet takes a text that starts like a formula for one ("=2*3", a phone number
  // "+7..."): an apostrophe in front and the quotes make it plain text.
  const bool neutralised = AKind == TsxCsvField::cfText && StartsLikeAFormula(AField);
  // A double quote, a semicolon or any character up to and including the space (tabs, line breaks)
  // forces quoting, and inner quotes are doubled. A text field "=2*3" comes out as the quoted
  // "'=2*3", while a number field "-5" has none of these characters and is written bare.
  const bool quoted = neutralised || std::any_of(AField.begin(), AField.end(), [](QChar AChar) {
                        return AChar == QLatin1Char('"') || AChar == QLatin1Char(';') || AChar.unicode() <= 0x20;
                      });
  if (!quoted)
    return AField;
  QString result = AField;
  result.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  if (neutralised)
    result.prepend(QLatin1Char('\''));
  return QLatin1Char('"') + result + QLatin1Char('"');
}

QString TsxDataExportService::JoinFields(const QStringList& AFields, const QList<int>& ANumberFields)
{
  QStringList quoted;
  quoted.reserve(AFields.size());
  // ANumberFields holds 0-based positions; every other field is treated as text and may be
  // neutralised.
  for (qsizetype i = 0; i < AFields.size(); ++i)
    quoted.append(QuoteField(AFields[i], ANumberFields.contains(static_cast<int>(i)) ? TsxCsvField::cfNumber
                                                                                   : TsxCsvField::cfText));
  return quoted.join(QLatin1Char(';'));
}

QString TsxDataExportService::NumberText(double AValue)
{
  // Zero, and negative zero, which compares equal to it, come out as a bare "0" without going
  // through the locale.
  if (AValue == 0)
    return QStringLiteral("0");
  QLocale locale;
  // Without the group separator, 1234.5 comes out as "1234.5" or "1234,5" depending on the
  // locale's decimal point, never split by a thousands mark.
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  // Some locales write a typographic minus (U+2212), which the 8-bit code page lacks and a
  // spreadsheet would not read as a sign.
  QString text = locale.toString(AValue, 'g', 15);
  if (AValue < 0) {
    text.replace(locale.negativeSign(), QStringLiteral("-"));
    text.replace(QChar(0x2212), QLatin1Char('-'));
  }
  return text;
}

QByteArray TsxDataExportService::ToCodePage(const QString& AText)
{
  QByteArray source = AText.toUtf8();
  QByteArray result(source.size() + 1, '\0'); // never longer than its UTF-8 form
  const TsxIconv conversion("CP1251", "UTF-8");
  if (!conversion.Valid())
    sxNotificator::Error(QStringLiteral("Кодировка CP1251 недоступна"));
  char* in = source.data();
  std::size_t inLeft = static_cast<std::size_t>(source.size());
  char* out = result.data();
  std::size_t outLeft = static_cast<std::size_t>(result.size());
  // iconv answers -1 when it stops early; any other answer means the rest of the input was
  // converted.
  while (inLeft > 0) {
    if (iconv(conversion.Handle(), &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
      break;
    // EILSEQ is a character the code page cannot take or a bad byte, and EINVAL is a sequence cut
    // off at the end of the input; any other errno is reported through the notificator before the
    // same replacement.
    if (errno != EILSEQ && errno != EINVAL)
      sxNotificator::Error(QStringLiteral("Ошибка перекодировки текста в CP1251"));
    // A character the code page lacks: "?" in its place, then on past its UTF-8 bytes.
    *out++ = '?';
    --outLeft;
    std::size_t length = 1;
    // The UTF-8 lead byte gives the length to skip: an emoji, with a lead byte of 0xF0 or above,
    // skips 4 bytes for its one "?", and a byte below 0xC0 skips only itself.
    const auto lead = static_cast<unsigned char>(*in);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    // A sequence cut short at the end of the input is skipped only as far as the input goes.
    length = std::min(length, inLeft);
    in += length;
    inLeft -= length;
  }
  // Each skipped character uses at least one input byte and writes one "?", so the output stays
  // inside the buffer; the unused tail is cut off here.
  result.truncate(static_cast<int>(out - result.data()));
  return result;
}

// --- the export --------------------------------------------------------------------------

QString TsxDataExportService::DefaultFileName() const
{
  auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  TsxMoneyControl* control = grids ? grids->MoneyControlGrid() : nullptr;
  // In all-years mode the name is fixed; otherwise it carries the control's year, or -1 when the
  // pages hold no money control.
  if (control && control->AllYearsMode())
    return QStringLiteral("Tallyra-Все года");
  return QStringLiteral("Tallyra-%1").arg(control ? control->Year() : -1);
}

bool TsxDataExportService::ExportData()
{
  QString fileName = DefaultFileName();
  // A missing dialog, or one that answers false, ends the export before anything is written.
  if (!FExportFileDialog || !FExportFileDialog->Execute(fileName))
    return false;
  // An export of zero lines counts as a failure here: the file has been written with its headings,
  // but false comes back and the success event is not raised.
  if (ExportToFile(fileName) <= 0)
    return false;
  if (FOnExportSuccess)
    FOnExportSuccess(this, fileName);
  return true;
}

QStringList TsxDataExportService::OperationLines(TsxCustomMoneyOperations& AOperations,
                                                 TsxPortfolioControl* APortfolio) const
{
  QStringList lines;
  const TsxCurrencyList* currencies = APortfolio ? APortfolio->Currencies() : nullptr;
  // The items lock is held for the whole walk over the rows.
  const TsxItemsLockGuard<TsxCustomGrid> lock(AOperations);
  // Rows are walked from the last to the first; the sort in ExportToFile sets the final order, and
  // lines that compare equal keep this reversed order.
  for (int r = AOperations.RowCount() - 1; r >= 0; --r) {
    TsxMoneyOperationRow* row = AOperations.GetOperationRows(r);
    // Period rows (every operation sits under one) are no operations, even when empty.
    if (!row || !row->ParentRow() || row->IsPlan() || row->HasChildRows() || row->IsHeader() || !row->Visible())
      continue;
    // GetOperations fills the date, type, portfolio account and currency of row r; the other
    // fields are read from the row's cells.
    TsxMoneyOperationInfo info;
    AOperations.GetOperations(r, info);

    QString type;
    switch (info.OperationType) {
    case TsxMoneyOperationType::mtpIncomes:
      type = QStringLiteral("Доходы");
      break;
    case TsxMoneyOperationType::mtpExpenses:
      type = QStringLiteral("Расходы");
      break;
    // A portfolio operation whose account lies under the current accounts is written as a
    // transfer. Any other takes the title of its account's topmost group, and the type stays empty
    // when the account is not found as a tree row.
    case TsxMoneyOperationType::mtpPortfolioIncPos:
    case TsxMoneyOperationType::mtpPortfolioDecPos:
      if (auto* holding = APortfolio ? dynamic_cast<TsxTreeRow*>(APortfolio->RowByID(info.PortfolioCategoryID)) : nullptr) {
        TsxTreeRow* currents = APortfolio->AccountCurrents();
        if (currents && holding->BelongsToRow(currents))
          type = QStringLiteral("Перевод");
        else if (TsxTreeRow* top = holding->TopmostParentRow())
          type = top->Title();
      }
      break;
    // Other operation types get an empty type field.
    default:
      break;
    }

    QString currency;
    // An operation without a currency is in the main currency; a currency the list does not know
    // leaves the field empty and is logged.
    if (info.CurrencyID.isNull())
      currency = currencies ? currencies->MainCurrencyAbbr() : QString();
    else if (const TsxCurrency* known = currencies ? currencies->GetCurrencyByID(info.CurrencyID) : nullptr)
      currency = QString::fromLatin1(known->Code());
    else
      LogEvent(QStringLiteral("Export warning: unregistered currency in operation."));

    // Positions 5 and 7 are the two sums, written through NumberText and never neutralised, so a
    // negative sum stays a number for a spreadsheet.
    lines.append(JoinFields({TsxDateRoutines::DateToStrAnsi(info.OperationDate), type,
                             nodeText(AOperations, row, Col::CategoryCodes), nodeText(AOperations, row, Col::Comments),
                             nodeText(AOperations, row, Col::AccountNames),
                             NumberText(nodeValue(AOperations, row, Col::FactSumms)), currency,
                             NumberText(nodeValue(AOperations, row, Col::CurrencySums)),
                             nodeText(AOperations, row, Col::Tags)},
                            {cSumField, cCurrencySumField}));
  }
  return lines;
}

int TsxDataExportService::ExportToFile(const QString& AFileName)
{
  LogEvent(QStringLiteral("Export CSV"));
  auto* grids = dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
  TsxCustomMoneyOperations* operations = grids ? grids->OperationsGrid() : nullptr;
  QStringList lines;
  if (operations)
    lines = OperationLines(*operations, grids->PortfolioControlGrid());
  // The count is taken before the heading lines are added, so it counts operations only.
  const int count = static_cast<int>(lines.size());

  // The leading date orders the lines by time; equal dates by the rest of the line.
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // stable_sort keeps lines the collator finds equal, such as lines that differ only in letter
  // case, in the order OperationLines made them.
  std::stable_sort(lines.begin(), lines.end(),
                   [&collator](const QString& A, const QString& B) { return collator.compare(A, B) < 0; });

  QStringList header{columnTitle(Col::Dates),        QStringLiteral("Тип"),
                     columnTitle(Col::CategoryCodes), columnTitle(Col::Comments),
                     columnTitle(Col::AccountNames),  columnTitle(Col::FactSumms),
                     QStringLiteral("Валюта"),        QStringLiteral("Сумма в валюте"),
                     columnTitle(Col::Tags)};
  QStringList identification{QStringLiteral("Tallyra ") + AppManager().CurrentVersionText(),
                             TsxDateRoutines::DateTimeToStrAnsi(TsxDateRoutines::Now())};
  // The identification line (program version and export time) is padded with empty fields to nine,
  // like every other line.
  while (identification.size() < cFieldCount)
    identification.append(QString());
  // Each prepend goes in front of the one before, so the file starts with the identification line,
  // then a line of nine empty fields, then the column headings, then the operations.
  lines.prepend(JoinFields(header));
  // Eight semicolons separate nine empty fields.
  lines.prepend(QString(cFieldCount - 1, QLatin1Char(';')));
  lines.prepend(JoinFields(identification));
  QString text;
  for (const QString& line : lines)
    text += line + cCrLf;
  const QByteArray bytes = ToCodePage(text);

  // An existing file is made writable and given up to five seconds to be unlocked before the
  // write.
  if (sxFileSystemRoutines::FileExists(AFileName)) {
    sxFileSystemRoutines::SetFileReadonly(AFileName, false);
    sxFileSystemRoutines::WaitForFileUnlocked(AFileName, cUnlockWaitMs);
  }
  QSaveFile file(AFileName);
  // errno is cleared so that the code read after a failure belongs to this write; QSaveFile writes
  // to a temporary file and replaces the target only on commit, so a failed open, short write or
  // failed commit leaves an existing file as it was.
  errno = 0;
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    const int code = errno;
    sxNotificator::Error(
      QStringLiteral("Не удалось записать файл %1: %2").arg(AFileName, sxErrorTexts::FileErrorText(file, code)));
  }

  LogEvent(QStringLiteral("Export finished (%1 rows)").arg(count));
  return count;
}

// --- the picker lists ----------------------------------------------------------------------

IsxMoneyPagesGrids* TsxDataExportService::Grids() const
{
  // Null when the pages are unset or do not offer the grids.
  return dynamic_cast<IsxMoneyPagesGrids*>(MoneyPages());
}

namespace {

// Runs AAction on an exporter over the grid the pages hold; false without that grid.
template <typename TExporter, typename TGrid, typename TAction>
bool withExporter(TGrid* AGrid, TAction&& AAction)
{
  if (!AGrid)
    return false;
  // A fresh exporter is built over the grid for each call and lives only as long as the action.
  TExporter exporter(AGrid);
  return AAction(exporter);
}

// The three helpers below pick the money control, portfolio or tags grid from the pages, and pass
// null when the pages offer none.
template <typename TAction>
bool withMoneyControl(IsxMoneyPagesGrids* AGrids, TAction&& AAction)
{
  return withExporter<TsxMoneyControlCategoryExporter>(AGrids ? AGrids->MoneyControlGrid() : nullptr, AAction);
}

template <typename TAction>
bool withPortfolio(IsxMoneyPagesGrids* AGrids, TAction&& AAction)
{
  return withExporter<TsxPortfolioControlCategoryExporter>(AGrids ? AGrids->PortfolioControlGrid() : nullptr, AAction);
}

template <typename TAction>
bool withTags(IsxMoneyPagesGrids* AGrids, TAction&& AAction)
{
  return withExporter<TsxTagsControlCategoryExporter>(AGrids ? AGrids->TagsControlGrid() : nullptr, AAction);
}

} // namespace

bool TsxDataExportService::AppendAccountToList(QStringList* AList, TsxTreeRow* AGroup, TsxTreeRow* AAccount)
{
  return withPortfolio(Grids(), [&](auto& E) { return E.DoAppendAccountToList(AList, AGroup, AAccount); });
}

bool TsxDataExportService::AppendBudgetaryAccountToList(QStringList* AList, bool AInc)
{
  return withPortfolio(Grids(), [&](auto& E) { return E.DoAppendBudgetaryAccountsToList(AList, AInc); });
}

bool TsxDataExportService::AppendCapitalizationAccountToList(QStringList* AList)
{
  return withPortfolio(Grids(), [&](auto& E) { return E.DoAppendCapitalizationAccountsToList(AList); });
}

bool TsxDataExportService::AppendCategoryToList(QStringList* AList, TsxTreeRow* ACategory, int ALevel)
{
  return withMoneyControl(Grids(), [&](auto& E) { return E.DoAppendCategoryToList(AList, ACategory, ALevel); });
}

bool TsxDataExportService::AppendCreditAccountsToList(QStringList* AList, TsxMoneyOperationType AOperationType,
                                                      const QUuid& ARequiredEvenIfHiddenID)
{
  return withPortfolio(
    Grids(), [&](auto& E) { return E.DoAppendCreditAccountsToList(AList, AOperationType, ARequiredEvenIfHiddenID); });
}

bool TsxDataExportService::GetAccountsList(QStringList* AList, const QByteArray& AParentAppointment,
                                           const QUuid& ARequiredEvenIfHiddenID, bool AddSelf)
{
  return withPortfolio(
    Grids(), [&](auto& E) { return E.GetRowList(AList, AParentAppointment, ARequiredEvenIfHiddenID, AddSelf); });
}

bool TsxDataExportService::GetCategoryList(QStringList* AList, const QByteArray& AParentAppointment,
                                           const QUuid& ARequiredEvenIfHiddenID, bool AddSelf)
{
  return withMoneyControl(
    Grids(), [&](auto& E) { return E.GetRowList(AList, AParentAppointment, ARequiredEvenIfHiddenID, AddSelf); });
}

bool TsxDataExportService::GetCurrencyList(QStringList* AList, bool AIncludeUnusedCurrencies)
{
  // With unused currencies the full currency list is asked for; otherwise only the used ones, as
  // the exporter decides.
  return AIncludeUnusedCurrencies ? GetFullCurrencyList(AList) : GetUsedCurrencyList(AList);
}

bool TsxDataExportService::GetFullCurrencyList(QStringList* AList)
{
  return withPortfolio(Grids(), [&](auto& E) { return E.GetCurrenciesFullList(AList); });
}

bool TsxDataExportService::GetUsedCurrencyList(QStringList* AList)
{
  return withPortfolio(Grids(), [&](auto& E) { return E.GetCurrenciesList(AList); });
}

bool TsxDataExportService::GetOfficialCategoriesList(QStringList* AList, const QByteArray& AParentAppointment,
                                                     bool ARecursive, bool AddSelf)
{
  return withMoneyControl(
    Grids(), [&](auto& E) { return E.GetOfficialCategoriesList(AList, AParentAppointment, ARecursive, AddSelf); });
}

bool TsxDataExportService::GetOfficialCategoriesList(QStringList* AList, const QUuid& AID, bool ARecursive,
                                                     bool AddSelf)
{
  return withMoneyControl(Grids(),
                          [&](auto& E) { return E.GetOfficialCategoriesList(AList, AID, ARecursive, AddSelf); });
}

bool TsxDataExportService::GetRowIDsList(TsxCustomGrid* AGrid, QStringList* AList, bool AddSelf,
                                         const QByteArray& AParentAppointment)
{
  return withExporter<TsxSimpleCategoryExporter>(
    AGrid, [&](TsxSimpleCategoryExporter& E) { return E.GetRowIDs(AList, AParentAppointment, AddSelf); });
}

bool TsxDataExportService::GetTagGroupList(QStringList* AList)
{
  return withTags(Grids(), [&](auto& E) { return E.GetTagGroupList(AList); });
}

bool TsxDataExportService::GetTagGroupTypeList(QStringList* AList)
{
  return withTags(Grids(), [&](auto& E) { return E.GetTagGroupTypeList(AList); });
}

bool TsxDataExportService::GetTagList(TsxCustomTagList& ATagList, const QString& ARequiredIDs)
{
  TsxTagsControl* tags = Grids() ? Grids()->TagsControlGrid() : nullptr;
  if (!tags)
    return false;
  TsxCategoryRoutines::AppendAllTagsTo(tags, ATagList);
  // Empty parts are dropped, so "A;;B" asks for two tags and an empty text asks for none.
  const QStringList required = ARequiredIDs.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // Tags are deleted walking backwards, so the indices not yet visited stay valid.
  for (int i = ATagList.Count() - 1; i >= 0; --i) {
    const TsxCustomTag* tag = ATagList.GetTagByIndex(i);
    auto* entity = tag ? dynamic_cast<IsxConfigurableEntityInstance*>(tags->RowByID(tag->TagID())) : nullptr;
    // A tag stays only when its row in the tags control is a configurable entity with user
    // settings and a parent entity, and it is either shown or its ID is among the required ones,
    // compared case-insensitively.
    const bool keep =
      entity && entity->GetUserConfigProperties() && entity->HasParentEntity() &&
      (entity->IsShown() || required.contains(sxPickerItems::IDText(tag->TagID()), Qt::CaseInsensitive));
    if (!keep)
      ATagList.Delete(i);
  }
  return true;
}

bool TsxDataExportService::GetCategoryList(QStringList* AList, TsxCategoryListKind AKind,
                                           const QUuid& ARequiredEvenIfHiddenID, bool AddSelf)
{
  // The category lists take no excluded row, hence the null; the accounts list below passes its
  // own.
  return withMoneyControl(
    Grids(), [&](auto& E) { return E.GetCategoriesList(AList, AKind, nullptr, ARequiredEvenIfHiddenID, AddSelf); });
}

bool TsxDataExportService::GetAccountsList(QStringList* AList, TsxCategoryListKind AKind, TsxTreeRow* AExcludeAccount,
                                           const QUuid& ARequiredEvenIfHiddenID, bool AddSelf)
{
  return withPortfolio(Grids(), [&](auto& E) {
    return E.GetCategoriesList(AList, AKind, AExcludeAccount, ARequiredEvenIfHiddenID, AddSelf);
  });
}
