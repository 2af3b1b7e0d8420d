// The message boxes: texts, captions and flags as the user sees them, the conversion-rate
// loop, the load-failure report and the start-year rule.

#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "support/sxTestSupport.h"
#include "ui/sxWndDialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <deque>

using namespace sxWndDialogs;

namespace {

// Answers the conversion-rate input box from a script, in order, and records each prompt and the
// text the box opened with; once the script is used up, every further call answers Cancel.
class TsxScriptedInput : public IsxInputQueryRunner
{
public:
  // Each entry is a typed text; an empty optional is Cancel.
  // An entry equal to cKeep takes the box's text as it stands.
  std::deque<std::optional<QString>> Script;
  QStringList Prompts;
  // The box's text when it opened, each time.
  QStringList Shown;
  static inline const QString cKeep = QStringLiteral("<keep>");

  // Shown is appended before AValue can change, so it holds the suggestion the caller put in the
  // box, not the scripted answer.
  bool Query(const QString& ACaption, const QString& APrompt, QString& AValue) override
  {
    EXPECT_EQ(ACaption, QStringLiteral("Курс конвертации"));
    Prompts << APrompt;
    Shown << AValue;
    if (Script.empty())
      return false;
    // The front entry is copied out before pop_front destroys it.
    auto next = Script.front();
    Script.pop_front();
    if (!next)
      return false;
    if (*next != cKeep)
      AValue = *next;
    return true;
  }
};

// One expected message box: the call that raises it, and the text, caption and flags the recorder
// must capture, compared exactly.
struct BoxCase
{
  const char* Name;
  std::function<void()> Call;
  QString Text;
  QString Caption;
  unsigned Flags;
};

} // namespace

// Each call must raise exactly one box, and its text must match verbatim, spaces and line breaks
// included.
TEST(sxWndDialogs, EveryBoxHasItsTextCaptionAndFlags)
{
  const std::vector<BoxCase> cases = {
    {"save changes", [] { ConfirmSaveChanges(); }, "Сохранить изменения?", "Подтверждение", 35},
    {"delete", [] { ConfirmDelete("Еда"); }, "Удалить \"Еда\"?", "Подтверждение", 289},
    {"start year impossible", [] { NotifyStartYearImpossible(2020, 2019); },
     "Смена начала учета на 2020 невозможна, т.к. введены более ранние операции (см. 2019).", "Настройки", 48},
    {"main currency changed", [] { NotifyMainCurrencyChanged("USD"); }, "Теперь основная валюта учета -  USD",
     "Основная валюта изменена", 64},
    {"main currency changed, rates from the program's table",
     [] { NotifyMainCurrencyChanged("EUR", {"UAH", "AZN"}); },
     "Теперь основная валюта учета -  EUR\r\n\r\nКурсов валют UAH, AZN к прежней основной валюте в файле не было: их "
     "курсы к EUR взяты из таблицы курсов программы. Проверьте их.",
     "Основная валюта изменена", 64},
    {"wait for update", [] { ConfirmWaitForUpdate(); },
     "Программа скачивает обновление!\r\nДождаться завершения обновления?", "Подтверждение", 4},
    {"restart", [] { ConfirmRestartAfterUpdate(); },
     "Программа обновлена.\r\nПерезапустить сейчас чтобы обновления вступили в силу?", "Обновление", 68},
    {"currency change", [] { ConfirmMainCurrencyChange("RUB", "USD"); },
     "Уверены что хотите сменить основную валюту с RUB на USD?", "Смена основной валюты учета", 305},
    {"remove tag, one year", [] { ConfirmRemoveTagFromOperations("Отпуск", 2024); },
     "Удалить метку \"Отпуск\" из операций  за 2024?", "Подтверждение", 1},
    {"remove tag, all years", [] { ConfirmRemoveTagFromOperations("Отпуск", -1); },
     "Удалить метку \"Отпуск\" из операций  По всем годам?", "Подтверждение", 1},
    {"delete tag operations, one year", [] { ConfirmDeleteTagOperations("Отпуск", 2024); },
     "Удалить операции за 2024 в которых присутствует метка\"Отпуск\"?", "Подтверждение", 1},
    {"delete tag operations, all years", [] { ConfirmDeleteTagOperations("Отпуск", -1); },
     "Удалить операции По всем годам в которых присутствует метка\"Отпуск\"?", "Подтверждение", 1},
    {"start year change", [] { ConfirmStartYearChange(2020, 2018); }, "Сменить год начала учета с 2020 на 2018?",
     "Подтверждение", 257},
    {"accounting mode", [] { NotifyAccountingModeChanged("Простой"); },
     "Режим учета переключен на Простой.\r\nОбратно переключиться так же просто.", "Сложность учета", 64},
    {"backup before action", [] { AskBackupBeforeAction("Очистка"); },
     "Предварительно создать резервную копию текущих данных?", "Очистка", 35},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each case, so boxes from earlier cases do not count towards the single
    // box expected.
    auto boxes = sxTest::InstallRecordingMessageBox();
    c.Call();
    ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
    EXPECT_EQ(boxes->Boxes[0].Text, c.Text) << c.Name;
    EXPECT_EQ(boxes->Boxes[0].Caption, c.Caption) << c.Name;
    EXPECT_EQ(boxes->Boxes[0].Flags, c.Flags) << c.Name;
  }
}

TEST(sxWndDialogs, AnswersMapToTheNamedButton)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  // Answers are used one per box in call order: IDOK and IDCANCEL go to the two deletions, IDYES
  // and IDNO to AskYesNo, and the last IDOK to ConfirmWaitForUpdate, leaving the list empty for
  // the final two calls.
  boxes->Answers = {IDOK, IDCANCEL, IDYES, IDNO, IDOK};
  EXPECT_TRUE(ConfirmDeleteOperation());
  EXPECT_FALSE(ConfirmDeleteOperation());
  EXPECT_TRUE(AskYesNo("?"));
  EXPECT_FALSE(AskYesNo("?"));
  // Yes/No boxes never answer OK as yes.
  EXPECT_FALSE(ConfirmWaitForUpdate());
  // Left unanswered, the default button speaks: No for AskYesNo, Cancel for deletions.
  EXPECT_FALSE(AskYesNo("?"));
  EXPECT_FALSE(ConfirmDelete("x"));
}

TEST(sxWndDialogs, ConversionRateAsksUntilAPositiveRate)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  auto input = std::make_shared<TsxScriptedInput>();
  SetInputRunner(input);
  input->Script = {QStringLiteral("abc"), QStringLiteral("1"), QStringLiteral("0,5")};
  // The warning after "abc" takes IDOK; the same-rate question after "1" takes IDCANCEL, which
  // refuses the rate of one, so the box opens a third time and "0,5" with its decimal comma gives
  // 0.5.
  boxes->Answers = {IDOK, IDCANCEL};
  // It starts at -1, so a rate the call never wrote would show.
  double rate = -1;
  EXPECT_TRUE(AskConversionRate("RUB", "USD", 0, rate));
  EXPECT_DOUBLE_EQ(rate, 0.5);
  ASSERT_EQ(boxes->Boxes.size(), 2u);
  EXPECT_EQ(boxes->Boxes[0].Text, "Курс конвертации должен быть положительным числом. Повторите ввод.");
  EXPECT_EQ(boxes->Boxes[0].Flags, 48u);
  EXPECT_EQ(boxes->Boxes[1].Text, "Уверены что валюты имеют одинаковый курс и конвертация не нужна?");
  EXPECT_EQ(boxes->Boxes[1].Flags, 1u);
  EXPECT_EQ(input->Prompts.value(0), "Задайте курс (коэффициент) конвертации RUB -> USD:");
  // Nothing known to suggest: the box opens empty, and again with what was typed when that was
  // refused.
  EXPECT_EQ(input->Shown, QStringList({QString(), QStringLiteral("abc"), QStringLiteral("1")}));
  // Drops the scripted runner; with none set, InputRunner() opens the real modal box, as the last
  // test here relies on.
  SetInputRunner(nullptr);
}

// The rate the file holds (USD = 80 in roubles) is named and stands in the box: OK takes it.
TEST(sxWndDialogs, ConversionRateSuggestsTheRateTheFileHolds)
{
  struct Case
  {
    const char* Name;
    QString From, To;
    double Held;
    QString Hint;
    QString Box;
  };
  // Held is the rate From to To; the hint in these cases names one USD in the other currency, so
  // 1/80 for RUB to USD and 80 for USD to RUB both read 1 USD = 80 RUB, and 0.003/80 = 3.75E-05
  // for VND reads 1 USD = 26 666,66667 VND.
  const Case cases[] = {
    {"roubles into dollars", "RUB", "USD", 1.0 / 80, "(по курсу в файле 1 USD = 80 RUB)", "0,0125"},
    {"dollars into roubles", "USD", "RUB", 80, "(по курсу в файле 1 USD = 80 RUB)", "80"},
    // A rate the box cannot show whole, one it shows with a group separator and one it shows
    // with an exponent: taken as it stands, each converts at the held rate itself.
    {"an uneven rate", "RUB", "USD", 1.0 / 75.3, "(по курсу в файле 1 USD = 75,3 RUB)", "0,01328021248"},
    {"a grouped rate", "USD", "IDR", 12345.678, "(по курсу в файле 1 USD = 12\u00A0345,678 IDR)", "12\u00A0345,678"},
    {"a tiny rate", "VND", "USD", 0.003 / 80, "(по курсу в файле 1 USD = 26\u00A0666,66667 VND)", "3,75E-05"},
  };
  for (const Case& c : cases) {
    auto boxes = sxTest::InstallRecordingMessageBox();
    auto input = std::make_shared<TsxScriptedInput>();
    // cKeep returns the suggested text untouched, so the rate comes from parsing the box's own
    // text back.
    input->Script = {TsxScriptedInput::cKeep};
    SetInputRunner(input);
    double rate = -1;
    EXPECT_TRUE(AskConversionRate(c.From, c.To, c.Held, rate)) << c.Name;
    // An exact comparison rather than a near one: the text the box showed must parse back to Held
    // itself, e.g. "0,01328021248" back to 1/75.3.
    EXPECT_EQ(rate, c.Held) << c.Name;
    EXPECT_TRUE(input->Prompts.value(0).endsWith(c.Hint)) << c.Name << ": " << input->Prompts.value(0).toStdString();
    EXPECT_EQ(input->Shown.value(0), c.Box) << c.Name;
    // A held rate taken as it stands raises no warning, and no same-rate question either, since
    // none of these rates is one.
    EXPECT_TRUE(boxes->Boxes.empty()) << c.Name;
  }
  SetInputRunner(nullptr);
}

TEST(sxWndDialogs, ConversionRateEdges)
{
  struct Case
  {
    const char* Name;
    std::deque<std::optional<QString>> Script;
    std::vector<int> Answers;
    bool Result;
    double Rate;
    size_t Boxes;
  };
  // Traced: Cancel leaves the rate at 0 with no box; each refused entry (zero, negative,
  // overflowing, infinite, NaN, minus zero) adds one warning; "2.5" shows a decimal point is taken
  // as well as a comma; a rate of one adds its question and IDOK accepts it.
  const std::vector<Case> cases = {
    {"cancel at once", {std::nullopt}, {}, false, 0, 0},
    {"zero then cancel", {QStringLiteral("0"), std::nullopt}, {}, false, 0, 1},
    {"negative then rate", {QStringLiteral("-2"), QStringLiteral("2.5")}, {}, true, 2.5, 1},
    {"one accepted", {QStringLiteral("1")}, {IDOK}, true, 1, 1},
    {"not finite then rate",
     {QStringLiteral("1e400"), QStringLiteral("inf"), QStringLiteral("NaN"), QStringLiteral("-0"), QStringLiteral("3")},
     {},
     true,
     3,
     4},
  };
  for (const auto& c : cases) {
    auto boxes = sxTest::InstallRecordingMessageBox();
    boxes->Answers = c.Answers;
    auto input = std::make_shared<TsxScriptedInput>();
    input->Script = c.Script;
    SetInputRunner(input);
    double rate = -1;
    // A held rate of 0 means nothing to suggest, as in the first conversion-rate test.
    EXPECT_EQ(AskConversionRate("RUB", "USD", 0, rate), c.Result) << c.Name;
    EXPECT_DOUBLE_EQ(rate, c.Rate) << c.Name;
    EXPECT_EQ(boxes->Boxes.size(), c.Boxes) << c.Name;
  }
  SetInputRunner(nullptr);
}

// Unlike ConfirmStartYearChange, the first year here is the new start and the second the current
// one, as the question text "с 2018 на 2020" shows.
TEST(sxWndDialogs, StartYearRule)
{
  TDateTime in2019 = 0, in2020 = 0;
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2019, 12, 31, in2019));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2020, 1, 1, in2020));
  {
    auto boxes = sxTest::InstallRecordingMessageBox();
    // The earliest operation, 31 Dec 2019, lies before the new start year 2020, so the change is
    // refused with its notice and 2, without the question being asked.
    EXPECT_EQ(StartYearChangeRequest(2020, 2018, in2019), 2);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].Text,
              "Смена начала учета на 2020 невозможна, т.к. введены более ранние операции (см. 2019).");
  }
  // An earliest date of 0 counts as no operations at all, and 1 Jan 2020 is not earlier than 2020,
  // so both reach the question and return the answer given.
  for (double earliest : {0.0, in2020}) {
    auto boxes = sxTest::InstallRecordingMessageBox();
    boxes->Answers = {IDOK};
    EXPECT_EQ(StartYearChangeRequest(2020, 2018, earliest), IDOK);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].Text, "Сменить год начала учета с 2018 на 2020?");
  }
}

// ReportLoadFailure always throws; the message must be exactly LoadFailureText of the same detail,
// which with the default part opens with the configuration heading.
TEST(sxWndDialogs, LoadFailureIsRaisedWithTheWholeText)
{
  try {
    ReportLoadFailure(QStringLiteral("Ошибка XML"));
    FAIL() << "no error raised";
  } catch (const EsxException& e) {
    EXPECT_EQ(e.Message(), LoadFailureText(QStringLiteral("Ошибка XML")));
    EXPECT_TRUE(e.Message().startsWith("Не удалось применить конфигурацию.\r\n\r\nОшибка XML\r\n\r\n"
                                       "Работа программы с данным файлом невозможна.\r\n"));
  }
  // A file that could not be read at all says so, and so does a data error (of the year shown
  // or of a past year): neither is a matter of the settings.
  const struct
  {
    TsxLoadFailurePart Part;
    const char* Heading;
  } headings[] = {{TsxLoadFailurePart::lfpFile, "Не удалось прочитать файл данных."},
                  {TsxLoadFailurePart::lfpData, "Не удалось прочитать данные."}};
  for (const auto& c : headings)
    try {
      // The same detail under each part must open with that part's heading instead of the
      // configuration one, followed by the detail and the closing line.
      ReportLoadFailure(QStringLiteral("Файл данных пуст"), c.Part);
      FAIL() << "no error raised";
    } catch (const EsxException& e) {
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.Heading) +
                                         QStringLiteral("\r\n\r\nФайл данных пуст\r\n\r\n"
                                                        "Работа программы с данным файлом невозможна.\r\n")))
        << e.Message().toStdString();
    }
}

// Traced: portfolio and money-control rows with links ask twice, the second box warning about
// linked operations, and a cancel at either box refuses; tags ask once however many links; no row
// or another grid asks nothing and refuses.
TEST(sxWndDialogs, DeletingAnEntityAsksByItsGrid)
{
  const QString linked = QStringLiteral("Внимание! Есть связанные операции!");
  struct TsxCase
  {
    const char* Name;
    TsxDeleteEntityGrid Grid;
    bool RowFound;
    int Links;
    std::vector<int> Answers;
    bool Confirmed;
    // Its size is also the number of boxes expected, checked before indexing it per box.
    std::vector<bool> LinkedQuestion; // per box shown: is it the linked-operations question?
  };
  const TsxCase cases[] = {
    {"portfolio row without links", TsxDeleteEntityGrid::degPortfolio, true, 0, {IDOK}, true, {false}},
    {"portfolio row with links, both yes", TsxDeleteEntityGrid::degPortfolio, true, 2, {IDOK, IDOK}, true, {false, true}},
    {"portfolio row with links, cancel at the second", TsxDeleteEntityGrid::degPortfolio, true, 2, {IDOK, IDCANCEL},
     false, {false, true}},
    {"portfolio row with links, cancel at the first", TsxDeleteEntityGrid::degPortfolio, true, 2, {IDCANCEL}, false,
     {false}},
    {"money-control row with links", TsxDeleteEntityGrid::degMoneyControl, true, 1, {IDOK, IDOK}, true, {false, true}},
    {"tag with links asks once", TsxDeleteEntityGrid::degTags, true, 5, {IDOK}, true, {false}},
    {"backup, cancelled", TsxDeleteEntityGrid::degBackups, true, 0, {IDCANCEL}, false, {false}},
    {"no row", TsxDeleteEntityGrid::degPortfolio, false, 0, {}, false, {}},
    {"another grid", TsxDeleteEntityGrid::degOther, true, 0, {}, false, {}},
  };
  for (const TsxCase& c : cases) {
    auto boxes = sxTest::InstallRecordingMessageBox();
    boxes->Answers = c.Answers;
    EXPECT_EQ(ConfirmDeleteEntity(c.Grid, c.RowFound, QStringLiteral("Дача"), c.Links), c.Confirmed) << c.Name;
    ASSERT_EQ(boxes->Boxes.size(), c.LinkedQuestion.size()) << c.Name;
    for (std::size_t i = 0; i < boxes->Boxes.size(); ++i) {
      EXPECT_EQ(boxes->Boxes[i].Caption, "Подтверждение") << c.Name;
      if (c.LinkedQuestion[i]) {
        EXPECT_TRUE(boxes->Boxes[i].Text.startsWith(linked)) << c.Name;
      } else {
        EXPECT_EQ(boxes->Boxes[i].Text, "Удалить \"Дача\"?") << c.Name;
      }
    }
  }
}

// The input boxes the program asks with are wide enough for their whole title beside the
// buttons of the window's frame, and for their prompt: a short prompt once left the box so
// narrow that the window manager cut its title ("Добав… метку").
TEST(WndDialogs, InputBoxesShowTheirWholeTitleAndPrompt)
{
  struct TsxCase
  {
    QString Caption;
    QString Prompt;
  };
  const TsxCase cases[] = {
    {QStringLiteral("Добавить метку"), QStringLiteral("Метка:")},
    {QStringLiteral("Курс конвертации"), QStringLiteral("Задайте курс (коэффициент) конвертации USD -> RUB:")},
    {QStringLiteral("Резервная копия"), QStringLiteral("Комментарий к резервной копии:")},
  };
  // A title bar's text is mostly bold; its icon and its close, minimise and maximise buttons
  // take at least this much beside it.
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  // Each width is measured with the same font metrics the boxes themselves would use, plus this
  // fixed room for the frame's buttons.
  constexpr int cButtonsRoom = 100;
  SetInputRunner(nullptr);
  for (const TsxCase& c : cases) {
    int width = 0;
    int promptRoom = 0;
    // Query runs its box modally, so this zero-delay timer fires inside that modal loop, after the
    // box is shown and laid out, and measures it there.
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr) << c.Caption.toStdString();
      width = box->width();
      for (const QLabel* label : box->findChildren<QLabel*>())
        if (label->text() == c.Prompt)
          promptRoom = label->contentsRect().width();
      // Rejecting closes the box so Query returns, and returns false, which the check below
      // expects.
      static_cast<QDialog*>(box)->reject();
    });
    QString value;
    EXPECT_FALSE(InputRunner().Query(c.Caption, c.Prompt, value)) << c.Caption.toStdString();
    // The whole box, not only its prompt, must fit the bold caption plus the frame's buttons.
    EXPECT_GE(width, QFontMetrics(titleFont).horizontalAdvance(c.Caption) + cButtonsRoom) << c.Caption.toStdString();
    EXPECT_GE(promptRoom, QFontMetrics(QApplication::font()).horizontalAdvance(c.Prompt)) << c.Caption.toStdString();
  }
}
