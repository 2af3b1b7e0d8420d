/*
 * Builds the program's message boxes, confirmations and text prompts. Each routine composes a
 * fixed text and caption and passes them, with a flag word, to the one local Box helper over
 * sxMessageBox::Show; it then returns the pressed button's code, either raw or compared with IDOK
 * or IDYES. Text input goes through a replaceable runner: InputRunner hands out whatever
 * SetInputRunner installed, or else a static runner that opens the Qt box from CreateInputBox over
 * the active window. The title-width helpers measure a caption in the title-bar font, so that
 * input boxes and other windows are widened to show it whole. A few routines chain steps:
 * AskConversionRate loops until it gets a usable rate or a cancel, StartYearChangeRequest checks
 * the earliest operation before asking, and ConfirmDeleteEntity asks a second question for rows
 * with linked operations.
 */
#include "ui/sxWndDialogs.h"

#include "app/sxRestoreRefusal.h"
#include "core/sxDateRoutines.h"
#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

// The address the load-failure report sends the user to.
const QString cSupportEmail = QStringLiteral("support@tallyra.ru");
// Captions shared by several boxes below; cAllYearsTitle also appears inside a tag question's text
// when the year is -1.
const QString cAllYearsTitle = QStringLiteral("По всем годам");
const QString cConfirmation = QStringLiteral("Подтверждение");
const QString cNotice = QStringLiteral("Уведомление");
const QString cNewFile = QStringLiteral("Новый файл");
const QString cExport = QStringLiteral("Экспорт данных");
const QString cRestore = QStringLiteral("Восстановление данных");
const QString cBadValue = QStringLiteral("Некорректное значение");
const QString cMainCurrencyChange = QStringLiteral("Смена основной валюты учета");
const QString cConversionRate = QStringLiteral("Курс конвертации");

// The room a window manager's title bar gives its icon, the minimise, maximise and close
// buttons and the paddings beside the title's text.
constexpr int cTitleBarButtonsAllowance = 150;

// The default runner: the input box from QueryText, parented to whichever window is active when
// the question is asked, which may be none.
class TsxQtInputQueryRunner : public IsxInputQueryRunner
{
public:
  bool Query(const QString& ACaption, const QString& APrompt, QString& AValue) override
  {
    return sxWndDialogs::QueryText(QApplication::activeWindow(), ACaption, APrompt, AValue);
  }
};

// The runner that SetInputRunner installed, held in one function-local static so it exists on
// first use; it stays empty until something is installed.
std::shared_ptr<IsxInputQueryRunner>& InstalledRunner()
{
  static std::shared_ptr<IsxInputQueryRunner> runner;
  return runner;
}

// Every box in this file reaches the screen through this one call; its result is the code of the
// button the user pressed.
int Box(const QString& AText, const QString& ACaption, unsigned AFlags)
{
  return sxMessageBox::Show(AText, ACaption, AFlags);
}

// Floating-point equality with the default tolerance for doubles.
bool SameValue(double A, double B)
{
  // The tolerance is 1e-12 times the smaller magnitude, floored at 1e-12 near zero. For example, 1
  // and 1.0000000000005 differ by 5e-13, so they count as the same value.
  const double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  return std::fabs(A - B) <= tolerance;
}

} // namespace

namespace sxWndDialogs {

// Returns the installed runner while the static pointer holds one; after SetInputRunner(nullptr)
// the pointer is empty and the Qt runner answers again. The reference points to the object that
// pointer holds, so it stands only until another runner is installed.
IsxInputQueryRunner& InputRunner()
{
  static TsxQtInputQueryRunner qtRunner;
  if (InstalledRunner())
    return *InstalledRunner();
  return qtRunner;
}

void SetInputRunner(std::shared_ptr<IsxInputQueryRunner> ARunner)
{
  // Replaces the previous runner and drops this holder's share of it.
  InstalledRunner() = std::move(ARunner);
}

int TitleBarWidth(const QString& ATitle)
{
  // Title bars draw their text in the theme's title font, mostly bold.
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  // For example, a title 250 pixels wide in that font asks for 400 pixels, with 150 added for the
  // frame's icon and buttons.
  return QFontMetrics(font).horizontalAdvance(ATitle) + cTitleBarButtonsAllowance;
}

int LeastWidthForTitle(const QWidget& AWindow)
{
  const int wanted = TitleBarWidth(AWindow.windowTitle());
  const QScreen* screen = AWindow.screen();
  // A window not yet on a screen gets the full wanted width. On a screen with 1280 available
  // pixels, a title asking for 1500 gets 1280.
  return screen ? std::min(wanted, screen->availableGeometry().width()) : wanted;
}

void FitWidthToTitle(QWidget& AWindow)
{
  const int least = LeastWidthForTitle(AWindow);
  // A window already wide enough is left as it is, least width included.
  if (AWindow.width() >= least)
    return;
  // Equal least and greatest widths mark a fixed-width window; raising only the least width would
  // pass the greatest, so the fixed width itself moves instead.
  if (AWindow.minimumWidth() == AWindow.maximumWidth()) {
    AWindow.setFixedWidth(least);
    return;
  }
  // Keeps a larger least width that is already set; the resize then brings the window to exactly
  // the width needed.
  AWindow.setMinimumWidth(std::max(AWindow.minimumWidth(), least));
  AWindow.resize(least, AWindow.height());
}

std::unique_ptr<QInputDialog> CreateInputBox(QWidget* AParent, const QString& ACaption, const QString& APrompt,
                                             const QString& AValue)
{
  auto box = std::make_unique<QInputDialog>(AParent);
  box->setInputMode(QInputDialog::TextInput);
  box->setWindowTitle(ACaption);
  box->setLabelText(APrompt);
  box->setTextValue(AValue);
  // Qt sizes the box by its prompt and edit line alone (its layout sets the box's least size):
  // a short prompt under a longer title left a box whose title the window manager cut. The
  // edit line takes the title's width.
  if (auto* edit = box->findChild<QLineEdit*>()) {
    // The layout's left and right margins are taken off, so that the edit line plus its margins
    // spans the title width. For example, a 400-pixel title with 9-pixel margins gives an edit
    // line of at least 382 pixels. With no layout, nothing is subtracted.
    const QMargins margins = box->layout() ? box->layout()->contentsMargins() : QMargins();
    // An edit line whose least width is already larger keeps it.
    edit->setMinimumWidth(std::max(edit->minimumWidth(), TitleBarWidth(ACaption) - margins.left() - margins.right()));
  }
  return box;
}

bool QueryText(QWidget* AParent, const QString& ACaption, const QString& APrompt, QString& AValue)
{
  // The box is destroyed when this function returns, whatever the answer.
  const std::unique_ptr<QInputDialog> box = CreateInputBox(AParent, ACaption, APrompt, AValue);
  // On cancel, AValue keeps what the caller passed in.
  if (box->exec() != QDialog::Accepted)
    return false;
  AValue = box->textValue();
  return true;
}

// The public entry to the shared Box helper, for callers that bring their own text and flags.
int ShowMessageBox(const QString& AText, const QString& ACaption, unsigned AFlags)
{
  return Box(AText, ACaption, AFlags);
}

void NotifyUpdateCheckStarted()
{
  Box(QStringLiteral("Проверка наличия обновления программы запущена."), cNotice, 64);
}

void NotifyAppUpToDate()
{
  Box(QStringLiteral("Установлена последняя версия программы. Обновление не требуется."), cNotice, 64);
}

void NotifyNewVersionDownloading(const QString& AVersion)
{
  QString text = QStringLiteral("Найдена новая версия программы");
  // An empty version leaves the sentence without a number.
  if (!AVersion.isEmpty())
    text += QStringLiteral(" ") + AVersion;
  Box(text + QStringLiteral(".\r\nИдет загрузка обновления, о его завершении программа сообщит."), cNotice, 64);
}

void NotifyUpdateNoInternet()
{
  Box(QStringLiteral("Не удалось проверить наличие обновления: нет подключения к интернету."), cNotice, 48);
}

void NotifyNoUpdateServer()
{
  Box(QStringLiteral("Не удалось проверить наличие обновления: в этой сборке программы не задан сервер "
                     "обновлений."),
      cNotice, 48);
}

void NotifyUpdateCheckFailed(const QString& ADetails)
{
  QString text = QStringLiteral("Не удалось проверить наличие обновления.");
  if (!ADetails.isEmpty())
    text += QStringLiteral("\r\n") + ADetails;
  Box(text, cNotice, 48);
}

void NotifyWindowSettingsNotSaved(const QString& ADetails)
{
  // Why (a file that cannot be written, a value the file would not open with) is in ADetails.
  Box(QStringLiteral("Изменения не сохранены, как вы и выбрали. Настройки окна (вид, вкладки, размеры) тоже не "
                     "удалось сохранить.\r\n\r\n") +
        ADetails,
      cNotice, 48);
}

void NotifyAppUpdated()
{
  Box(QStringLiteral("Программа обновлена. Необходимо перезапустить программу."), cNotice, 64);
}

bool ConfirmNewFile()
{
  // Only the IDOK code counts as consent; any other code returns false.
  return Box(QStringLiteral("Уверены что хотите сбросить все введенные данные и начать учет заново?"), cNewFile, 305) ==
         IDOK;
}

bool ConfirmDelete(const QString& ATitle)
{
  return Box(QStringLiteral("Удалить \"") + ATitle + QStringLiteral("\"?"), cConfirmation, 289) == IDOK;
}

void NotifyExportSuccess(const QString& AFileName)
{
  Box(QStringLiteral("Экспорт успешно выполнен.\r\n\r\nФайл: ") + QDir::toNativeSeparators(AFileName), cExport, 64);
}

void NotifyBackupMade(const QString& AFolder)
{
  QString text = QStringLiteral("Резервная копия создана.");
  // With no known folder, the text ends after its first sentence.
  if (!AFolder.isEmpty())
    text += QStringLiteral("\r\n\r\nПапка: ") + QDir::toNativeSeparators(AFolder);
  Box(text, QStringLiteral("Резервная копия"), 64);
}

bool ConfirmBackupRestore(const QString& AFileName)
{
  // The chosen file's name is quoted inside the question, ahead of the warning paragraphs.
  const QString text = QStringLiteral("Заменить имеющиеся данные резервной копией\r\n\"") + AFileName +
                       QStringLiteral("\"?\r\n\r\n") +
                       QStringLiteral("Будьте внимательны при выборе резервной копии для восстановления!\r\n") +
                       QStringLiteral("При замене более нового файла данных более старой резервной копией\r\n") +
                       QStringLiteral("все новые данные будут утеряны.\r\n\r\n") +
                       QStringLiteral("Если вы потеряли или \"испортили\" несколько операций, то лучше\r\n") +
                       QStringLiteral("просто ввести их заново, а не восстанавливать резервную копию.");
  return Box(text, cRestore, 305) == IDOK;
}

void NotifyNewDataFile()
{
  Box(QStringLiteral("Новый файл данных создан."), cNewFile, 64);
}

void NotifyExportImpossible()
{
  Box(QStringLiteral("Данные не загружены корректно, экспорт невозможен."), cExport, 48);
}

void NotifyStartYearImpossible(int AYear, int AEarliestYear)
{
  Box(QStringLiteral("Смена начала учета на %1 невозможна, т.к. введены более ранние операции (см. %2).")
        .arg(AYear)
        .arg(AEarliestYear),
      QStringLiteral("Настройки"), 48);
}

void NotifyBackupRestored(const QString& AFileName)
{
  Box(QStringLiteral("Резервная копия успешно восстановлена\r\n") + AFileName, cRestore, 64);
}

void NotifyBackupRestoreFailed(const QString& AFileName, const QString& AReason)
{
  // Every restore that fails leaves the data file as it was (a copy that did not load gives way
  // to it again).
  Box(sxRestoreRefusal::Message(AFileName, AReason), cRestore, 48);
}

int AskBackupBeforeAction(const QString& ACaption)
{
  // Returns the raw button code for the caller to branch on.
  return Box(QStringLiteral("Предварительно создать резервную копию текущих данных?"), ACaption, 35);
}

void NotifyMainCurrencyChanged(const QString& ACode, const QByteArrayList& ARatesNotFromTheFile,
                               const QByteArrayList& ARatesUnknown)
{
  QString text = QStringLiteral("Теперь основная валюта учета -  ") + ACode;
  // Each paragraph is added only when its list is non-empty; the codes are joined as Latin-1 text
  // with commas, so USD and EUR read "USD, EUR".
  if (!ARatesNotFromTheFile.isEmpty())
    text += QStringLiteral("\r\n\r\nКурсов валют %1 к прежней основной валюте в файле не было: их курсы к %2 взяты из "
                           "таблицы курсов программы. Проверьте их.")
              .arg(QString::fromLatin1(ARatesNotFromTheFile.join(", ")), ACode);
  if (!ARatesUnknown.isEmpty())
    text += QStringLiteral("\r\n\r\nКурсов валют %1 к %2 нет ни в файле, ни в таблице курсов программы: они оставлены "
                           "без курса. Укажите их.")
              .arg(QString::fromLatin1(ARatesUnknown.join(", ")), ACode);
  Box(text, QStringLiteral("Основная валюта изменена"), 64);
}

bool ConfirmWaitForUpdate()
{
  return Box(QStringLiteral("Программа скачивает обновление!\r\nДождаться завершения обновления?"), cConfirmation, 4) ==
         IDYES;
}

bool ConfirmDeleteLinkedOperations()
{
  const QString text =
    QStringLiteral("Внимание! Есть связанные операции!\r\nУдалить и все операции?\r\n\r\n"
                   "Если нужно только скрыть строку и сохранить связанные операции, нажмите \"Отмена\".\r\n"
                   "Чтобы скрыть строку выберите в контекстном меню \"Скрыть\".");
  return Box(text, cConfirmation, 289) == IDOK;
}

void NotifyAccountingModeChanged(const QString& AModeTitle)
{
  Box(QStringLiteral("Режим учета переключен на %1.\r\nОбратно переключиться так же просто.").arg(AModeTitle),
      QStringLiteral("Сложность учета"), 64);
}

// Returns the raw code rather than a bool, leaving the caller to tell the answers apart.
int ConfirmSaveChanges()
{
  return Box(QStringLiteral("Сохранить изменения?"), cConfirmation, 35);
}

bool ConfirmDropUnsavableChanges()
{
  // The refusal a save meets then, the file as it stays, and Cancel first: the work is lost on OK.
  return Box(QStringLiteral("Сохранение данных невозможно, т.к. загрузка не была выполнена корректно.\r\n\r\n"
                            "Файл данных остался прежним: внесённых изменений в нём нет, и без сохранения они будут "
                            "потеряны.\r\n\r\nПродолжить без сохранения изменений?"),
             cConfirmation, sxMB::OKCANCEL | sxMB::ICONWARNING | sxMB::DEFBUTTON2) == IDOK;
}

bool ConfirmRestartAfterUpdate()
{
  return Box(QStringLiteral("Программа обновлена.\r\nПерезапустить сейчас чтобы обновления вступили в силу?"),
             QStringLiteral("Обновление"), 68) == IDYES;
}

bool ConfirmDeleteOperation()
{
  return Box(QStringLiteral("Удалить выделенную операцию?"), cConfirmation, 289) == IDOK;
}

bool AskYesNo(const QString& AText)
{
  return Box(AText, cConfirmation, 292) == IDYES;
}

bool AskOkCancel(const QString& AText)
{
  return Box(AText, cConfirmation, 289) == IDOK;
}

int ConfirmMainCurrencyChange(const QString& AOld, const QString& ANew)
{
  return Box(QStringLiteral("Уверены что хотите сменить основную валюту с %1 на %2?").arg(AOld, ANew),
             cMainCurrencyChange, 305);
}

int AskCurrencyInOperations(const QString& AOld, const QString& ANew)
{
  const QString text =
    QStringLiteral("В существующих операциях заменить валюту %1 на %2 или оставить без изменений?\r\n\r\n"
                   "Да  - заменить на новую основную валюту, т.к. %1 была выбрана ошибочно\r\n"
                   "Нет - оставить операции в своей валюте и сконвертировать итоговые суммы к %2\r\n\r\n"
                   "Внимание! Если присутствуют операции в других валютах, необходимо будет проверить "
                   "корректность курсов валют в операциях вручную.")
      .arg(AOld, ANew);
  return Box(text, cMainCurrencyChange, 563);
}

void NotifyEmptyTitle()
{
  Box(QStringLiteral("Пустое название недопустимо!"), cBadValue, 48);
}

void NotifyLinkedCategoryRequired()
{
  Box(QStringLiteral("Должна быть задана связанная стандартная категория!"), cBadValue, 48);
}

bool ConfirmRemoveTagFromOperations(const QString& ATagTitle, int AYear)
{
  // A year of -1 puts the all-years caption into the question; any other year reads as " за
  // <year>".
  const QString text = QStringLiteral("Удалить метку \"%1\" из операций ").arg(ATagTitle) +
                       (AYear == -1 ? QStringLiteral(" ") + cAllYearsTitle : QStringLiteral(" за %1").arg(AYear)) +
                       QStringLiteral("?");
  return Box(text, cConfirmation, 1) == IDOK;
}

bool ConfirmDeleteTagOperations(const QString& ATagTitle, int AYear)
{
  // The same year rule as above, here placed at the head of the question.
  const QString text = (AYear == -1 ? QStringLiteral("Удалить операции ") + cAllYearsTitle
                                    : QStringLiteral("Удалить операции за %1").arg(AYear)) +
                       QStringLiteral(" в которых присутствует метка\"") + ATagTitle + QStringLiteral("\"?");
  return Box(text, cConfirmation, 1) == IDOK;
}

int ConfirmStartYearChange(int AOld, int ANew)
{
  return Box(QStringLiteral("Сменить год начала учета с %1 на %2?").arg(AOld).arg(ANew), cConfirmation, 257);
}

bool AskConversionRate(const QString& AFrom, const QString& ATo, double AHeld, double& ARate)
{
  // The prompt names the direction, AFrom to ATo. A known held rate adds a second line and becomes
  // the box's starting text.
  QString prompt = QStringLiteral("Задайте курс (коэффициент) конвертации %1 -> %2:").arg(AFrom, ATo);
  QString suggested;
  if (AHeld > 0) {
    const QLocale locale;
    // Ten significant digits in the user's locale, the same form the user would type back.
    suggested = locale.toString(AHeld, 'g', 10);
    // The rate as the file holds it reads the way round a user knows it: 1 USD = 80 RUB.
    const bool inverse = AHeld < 1;
    // A held rate below 1 is shown inverted: with AFrom RUB, ATo USD and AHeld 0.0125, the line
    // reads "1 USD = 80 RUB". A rate of 1 or more is shown as held.
    prompt += QStringLiteral("\r\n(по курсу в файле 1 %1 = %2 %3)")
                .arg(inverse ? ATo : AFrom, locale.toString(inverse ? 1 / AHeld : AHeld, 'g', 10), inverse ? AFrom : ATo);
  }
  // text carries over between passes, so a rejected entry comes back in the box for editing.
  QString text = suggested;
  for (;;) {
    // Reset on each pass so that a cancel at any point leaves ARate at 0.
    ARate = 0;
    if (!InputRunner().Query(cConversionRate, prompt, text))
      return false;
    double value = 0;
    // The suggestion taken as it stands is the held rate itself: its text is rounded to ten
    // digits and may carry a group separator or an exponent.
    if (!suggested.isEmpty() && text == suggested)
      value = AHeld;
    else if (!sxFloatRoutines::TryTextToFloatAny(text, value) || !(value > 0)) {
      // Text that does not parse, or a value that is zero, negative or NaN, gets this warning, and
      // the prompt is asked again.
      Box(QStringLiteral("Курс конвертации должен быть положительным числом. Повторите ввод."), cConversionRate, 48);
      continue;
    }
    // A rate equal to 1 within SameValue's tolerance means no conversion; unless the user confirms
    // that, the prompt comes back.
    if (SameValue(value, 1.0)) {
      if (Box(QStringLiteral("Уверены что валюты имеют одинаковый курс и конвертация не нужна?"), cConversionRate, 1) !=
          IDOK)
        continue;
    }
    ARate = value;
    return true;
  }
}

QString LoadFailureText(const QString& AErrMsg, TsxLoadFailurePart APart)
{
  QString heading;
  // Each enumerator has its own heading; an out-of-range value would leave the heading empty. The
  // text after the heading is the same for all parts.
  switch (APart) {
  case TsxLoadFailurePart::lfpFile: heading = QStringLiteral("Не удалось прочитать файл данных."); break;
  case TsxLoadFailurePart::lfpConfig: heading = QStringLiteral("Не удалось применить конфигурацию."); break;
  case TsxLoadFailurePart::lfpData: heading = QStringLiteral("Не удалось прочитать данные."); break;
  }
  // The parts are joined with CR LF pairs, with a blank line between the heading, the error
  // message and the closing advice.
  return heading + QStringLiteral("\r\n\r\n") + AErrMsg + QStringLiteral("\r\n\r\n") +
         QStringLiteral("Работа программы с данным файлом невозможна.") + QStringLiteral("\r\n") +
         QStringLiteral("Выберите резервную копию для восстановления файла данных") + QStringLiteral("\r\n") +
         QStringLiteral("или закройте программу.") + QStringLiteral("\r\n\r\n") +
         QStringLiteral("Если самостоятельно разрешить проблему не удается - обратитесь пожалуйста") +
         QStringLiteral("\r\n") + QStringLiteral("в службу поддержки программы: ") + cSupportEmail;
}

void ReportLoadFailure(const QString& AErrMsg, TsxLoadFailurePart APart)
{
  // Raises the text through the notificator's error path rather than a box of its own; the
  // declaration marks the call as never returning.
  sxNotificator::Error(LoadFailureText(AErrMsg, APart));
}

int StartYearChangeRequest(int AStartYear, int ACurrentStartYear, double AEarliestOperationDate)
{
  // A day count of 0 or less means there are no operations, so the user is asked straight away.
  if (AEarliestOperationDate > 0) {
    int year = 0, month = 0, day = 0;
    // A date that fails to decode is treated as if there were no operation. For example, moving
    // the start to 2020 with an operation in 2019 shows a warning naming 2020 and 2019 and returns
    // 2 without asking.
    if (TsxDateRoutines::TryDecodeDate(AEarliestOperationDate, year, month, day) && year < AStartYear) {
      NotifyStartYearImpossible(AStartYear, year);
      return 2;
    }
  }
  // Otherwise the result is ConfirmStartYearChange's raw button code, with the current year passed
  // first.
  return ConfirmStartYearChange(ACurrentStartYear, AStartYear);
}

bool ConfirmDeleteEntity(TsxDeleteEntityGrid AGrid, bool ARowFound, const QString& ATitle, int AInternalLinks)
{
  // A row that was not found asks nothing.
  if (!ARowFound)
    return false;
  switch (AGrid) {
  case TsxDeleteEntityGrid::degPortfolio:
  case TsxDeleteEntityGrid::degMoneyControl: {
    const bool confirmed = ConfirmDelete(ATitle);
    // Precedence groups the condition as (confirmed && links > 0). A No returns false at once, a
    // Yes with no links returns true, and a Yes with links returns the answer to the second
    // question.
    return confirmed && AInternalLinks > 0 ? ConfirmDeleteLinkedOperations() : confirmed;
  }
  case TsxDeleteEntityGrid::degTags:
  case TsxDeleteEntityGrid::degBackups:
    return ConfirmDelete(ATitle);
  // degOther asks nothing and falls through to false.
  case TsxDeleteEntityGrid::degOther:
    break;
  }
  return false;
}

} // namespace sxWndDialogs
