// The hot links in the real program: after the start the carousel across the top of the main
// window shows the main table's links in its middle on its light strip, and the year at its
// right. The screen is kept as hot-links.png in the build's end-to-end folder. Then, on the same
// file (the built-in categories, no operations yet): a transfer by " перевод " (a fact; 1000
// typed over the amount box's zero), an expense tagged through the links of its dialog, and the
// export of both to a CSV file through its save dialog, read back byte for byte.

#include <QColor>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include "sxWalkSupport.h"

namespace {

using namespace sxTabsHarness;
using sxWalk::PressButton;
using sxWalk::StoredOperationTagged;
using sxWalk::WaitMessage;

constexpr int cCarouselHeight = 48;

// The pixels of the area darker than text on the light strip.
int DarkPixels(const QImage& AImage, const QRect& AArea)
{
  int count = 0;
  const QRect area = AArea.intersected(AImage.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(AImage.pixel(x, y)) < 110)
        ++count;
  return count;
}

// Text in the 8-bit Cyrillic code page (ASCII, the Russian letters, Ё and ё) and back.
QByteArray Cp1251(const QString& AText)
{
  QByteArray bytes;
  for (const QChar c : AText) {
    const char16_t u = c.unicode();
    if (u < 0x80)
      bytes += static_cast<char>(u);
    else if (u >= 0x0410 && u <= 0x044F)
      bytes += static_cast<char>(0xC0 + (u - 0x0410));
    else if (u == 0x0401)
      bytes += static_cast<char>(0xA8);
    else if (u == 0x0451)
      bytes += static_cast<char>(0xB8);
    else
      bytes += '?';
  }
  return bytes;
}

QString FromCp1251(const QByteArray& ABytes)
{
  QString text;
  for (const char b : ABytes) {
    const auto u = static_cast<unsigned char>(b);
    if (u < 0x80)
      text += QChar(u);
    else if (u >= 0xC0)
      text += QChar(char16_t(0x0410 + (u - 0xC0)));
    else if (u == 0xA8)
      text += QChar(char16_t(0x0401));
    else if (u == 0xB8)
      text += QChar(char16_t(0x0451));
    else
      text += QLatin1Char('?');
  }
  return text;
}

// The rectangle of the visible button or link titled AText in the window on top; empty when
// none shows within ATimeoutMs.
QRect ButtonRect(TsxProgram& AProgram, const QString& AText, int ATimeoutMs = 5000)
{
  const TsxReply buttons = AProgram.WaitFor(
    QStringLiteral("button ") + AText, [](const TsxReply& R) { return R.value(QStringLiteral("buttons")).toInt() > 0; },
    ATimeoutMs);
  return RectOf(buttons.value(QStringLiteral("rect.0")));
}

TsxReply WaitModal(TsxProgram& AProgram, const QString& ATitle)
{
  return AProgram.WaitFor(QStringLiteral("state"),
                          [&](const TsxReply& R) { return R.value(QStringLiteral("modal")) == ATitle; });
}

// Clicks the dialog's amount box at its left edge, in front of what it shows, and types AKeys:
// the box then holds AExpected.
void TypeIntoTheAmountBox(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AKeys,
                          const QString& AExpected)
{
  const TsxReply state = AProgram.Ask(QStringLiteral("state"));
  const QRect box = RectOf(state.value(QStringLiteral("dialog.value.rect")));
  ASSERT_FALSE(box.isEmpty()) << Describe(state);
  ASSERT_TRUE(AScreen.ClickAt(QPoint(box.left() + 3, box.center().y())));
  QThread::msleep(200);
  ASSERT_TRUE(AScreen.XDo({QStringLiteral("key"), QStringLiteral("Home")}));
  ASSERT_TRUE(AScreen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), AKeys}));
  const TsxReply typed = AProgram.WaitFor(
    QStringLiteral("state"), [&](const TsxReply& R) { return R.value(QStringLiteral("dialog.value")) == AExpected; },
    5000);
  ASSERT_EQ(typed.value("dialog.value"), AExpected) << "typed " << AKeys.toStdString() << ": " << Describe(typed);
}

// Presses Ok (several clicks: the first may only close a list that is open); the dialog goes.
void PressOk(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  const QRect ok = ButtonRect(AProgram, QStringLiteral("Ok"));
  ASSERT_FALSE(ok.isEmpty()) << "the dialog shows no \"Ok\"";
  TsxReply closed;
  for (int click = 0; click < 3 && (click == 0 || !closed.value(QStringLiteral("modal")).isEmpty()); ++click) {
    ASSERT_TRUE(AScreen.ClickAt(ok.center()));
    closed = AProgram.WaitFor(
      QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); }, 3000);
  }
  ASSERT_TRUE(closed.value("modal").isEmpty()) << "Ok left the dialog open: " << Describe(closed);
}

// " перевод " on the carousel: the dialog opens for a fact (the plan box, greyed while the
// accounts' group is chosen, shows no tick once an account is); 1000 typed after a click into
// the amount box is 1000, and Enter saves it.
void TransferByTheLink(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  const TsxReply links = AProgram.WaitFor(
    QStringLiteral("label перевод"), [](const TsxReply& R) { return R.value(QStringLiteral("labels")).toInt() > 0; },
    5000);
  const QRect link = RectOf(links.value(QStringLiteral("rect.0")));
  ASSERT_FALSE(link.isEmpty()) << "no link \" перевод \" on the carousel";
  ASSERT_TRUE(AScreen.ClickAt(link.center()));
  TsxReply dialog = WaitModal(AProgram, QStringLiteral("Перевод на счет"));
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Перевод на счет")) << Describe(dialog);
  // A group takes only plans: an account below it is chosen as a user does, with the keys.
  for (int i = 0; i < 6 && dialog.value(QStringLiteral("dialog.plan.enabled")) == "0"; ++i) {
    ASSERT_TRUE(AScreen.XDo({QStringLiteral("key"), QStringLiteral("Down")}));
    QThread::msleep(200);
    dialog = AProgram.Ask(QStringLiteral("state"));
  }
  ASSERT_EQ(dialog.value("dialog.plan.enabled"), "1") << Describe(dialog);
  EXPECT_EQ(dialog.value("dialog.plan"), "0") << "the transfer opened as a plan: " << Describe(dialog);
  TypeIntoTheAmountBox(AProgram, AScreen, QStringLiteral("1000"), QStringLiteral("1000.00"));
  ASSERT_TRUE(AScreen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  const TsxReply closed = AProgram.WaitFor(
    QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_TRUE(closed.value("modal").isEmpty()) << Describe(closed);
}

// F8: the expense dialog shows its links; "Метки" clicked opens the tags, " Добавить метку "
// and "Создать новую метку" ask for a new tag's name, and the expense of 250 carries it.
void ExpenseTaggedByTheLinks(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& ATag)
{
  ASSERT_TRUE(AScreen.XDo({QStringLiteral("key"), QStringLiteral("F8")}));
  const TsxReply dialog = WaitModal(AProgram, QStringLiteral("Расходы"));
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Расходы")) << Describe(dialog);
  for (const QString& shown : {QStringLiteral("Счет"), QStringLiteral("Комментарий")})
    EXPECT_FALSE(ButtonRect(AProgram, shown).isEmpty()) << "the dialog shows no link " << shown.toStdString();
  const QRect tags = ButtonRect(AProgram, QStringLiteral("Метки"));
  ASSERT_FALSE(tags.isEmpty()) << "the dialog shows no link \"Метки\"";
  ASSERT_TRUE(AScreen.ClickAt(tags.center()));
  const QRect add = ButtonRect(AProgram, QStringLiteral("Добавить метку"));
  ASSERT_FALSE(add.isEmpty()) << "\"Метки\" opened no tags";
  ASSERT_TRUE(AScreen.ClickAt(add.center()));
  const QRect create = ButtonRect(AProgram, QStringLiteral("Создать новую метку"));
  ASSERT_FALSE(create.isEmpty()) << "the tags on offer show no \"Создать новую метку\"";
  ASSERT_TRUE(AScreen.ClickAt(create.center()));
  const TsxReply query = WaitModal(AProgram, QStringLiteral("Добавить метку"));
  ASSERT_EQ(query.value("modal"), QStringLiteral("Добавить метку")) << Describe(query);
  ASSERT_TRUE(AScreen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), ATag}));
  ASSERT_TRUE(AScreen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  ASSERT_EQ(WaitModal(AProgram, QStringLiteral("Расходы")).value("modal"), QStringLiteral("Расходы"));
  // The tag cloud may keep a list of tags open: a click on the dialog's caption area first.
  TypeIntoTheAmountBox(AProgram, AScreen, QStringLiteral("250"), QStringLiteral("250.00"));
  PressOk(AProgram, AScreen);
}

// Ctrl+Shift+E: the save dialog "Экспорт данных" takes the file's name, the export tells it
// is done and names the file; the CSV file's bytes.
QByteArray ExportedBytes(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AFile)
{
  EXPECT_TRUE(AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+shift+e")}));
  const TsxReply dialog = WaitModal(AProgram, QStringLiteral("Экспорт данных"));
  EXPECT_EQ(dialog.value("modal"), QStringLiteral("Экспорт данных")) << "no save dialog: " << Describe(dialog);
  if (dialog.value("modal") != QStringLiteral("Экспорт данных"))
    return {};
  QThread::msleep(300);
  AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+a")});
  AScreen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), AFile});
  AScreen.XDo({QStringLiteral("key"), QStringLiteral("Return")});
  const TsxReply told = WaitMessage(AProgram);
  // Done, and where the file went.
  EXPECT_TRUE(told.value("modal.text").startsWith(QStringLiteral("Экспорт успешно выполнен.")) &&
              told.value("modal.text").endsWith(QStringLiteral("Файл: ") + AFile))
    << Describe(told);
  if (!told.isEmpty())
    PressButton(AScreen, told);
  QFile file(AFile);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll();
}

} // namespace

TEST(HotLinks, TheCarouselPaintsTheMainTablesLinksAndTheYearAtTheTopAfterTheStart)
{
  TsxScreen screen(QStringLiteral("hotlinks"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  // A file with data: the program opens on the main table (a new file opens the settings).
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("0")},
                    screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  ASSERT_EQ(started.value("page"), "money") << Describe(started);
  const QString window = started.value(QStringLiteral("window"));
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")}));
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowsize"), window, QStringLiteral("1200"), QStringLiteral("800")}));
  QThread::msleep(800);

  const QImage shot = screen.Screenshot(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/hot-links.png"));
  ASSERT_FALSE(shot.isNull());
  // The strip: light grey at its left end.
  const QColor end = shot.pixelColor(2, cCarouselHeight / 2);
  EXPECT_GT(end.red(), 215) << end.name().toStdString();
  EXPECT_GT(end.green(), 215) << end.name().toStdString();
  EXPECT_GT(end.blue(), 215) << end.name().toStdString();
  EXPECT_GT(DarkPixels(shot, QRect(0, 2, 60, cCarouselHeight - 4)), 0) << "no menu link at the left";
  // " + Доходы " and " - Расходы " in the middle, the year at the right.
  EXPECT_GT(DarkPixels(shot, QRect(350, 2, 500, cCarouselHeight - 4)), 100) << "no links in the middle";
  EXPECT_GT(DarkPixels(shot, QRect(1200 - 160, 2, 158, cCarouselHeight - 4)), 30) << "no year at the right";

  // Nothing but the strip between the menu link and the links.
  EXPECT_EQ(DarkPixels(shot, QRect(150, 2, 150, cCarouselHeight - 4)), 0);

  // --- operations entered through the links' dialogs, then exported ---
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
  // " - чек " and " перевод " are the operations list's links.
  ASSERT_TRUE(sxWalk::BringPage(program, screen, QStringLiteral("operations")));
  TransferByTheLink(program, screen);
  if (HasFatalFailure())
    return;
  const QString tag = QStringLiteral("hotlinktag");
  ExpenseTaggedByTheLinks(program, screen, tag);
  if (HasFatalFailure())
    return;

  // The operations list paints both: the 1 000 moved (grouped as the locale groups), the tag
  // in the expense's row.
  const auto paintsAThousand = [](const TsxReply& R) {
    for (QString text : R.values())
      if (text.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F},]"))) == QLatin1String("1000"))
        return true;
    return false;
  };
  const TsxReply painted = program.WaitFor(QStringLiteral("painted operations"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("stale")) == "0" && R.values().contains(tag) && paintsAThousand(R);
  });
  EXPECT_TRUE(painted.values().contains(tag)) << "no tag painted: " << Describe(painted);
  EXPECT_TRUE(paintsAThousand(painted)) << "no 1 000 painted: " << Describe(painted);

  // The export: the identification line (the version, the time of the export), an empty line,
  // the header and one line per operation, sorted; CR LF, the 8-bit Cyrillic code page.
  const QString csv = screen.Home() + QStringLiteral("/hotlinks-export.csv");
  const QByteArray bytes = ExportedBytes(program, screen, csv);
  ASSERT_FALSE(bytes.isEmpty()) << "no file " << csv.toStdString();
  const qsizetype firstEnd = bytes.indexOf("\r\n");
  ASSERT_GT(firstEnd, 0);
  const QString first = QString::fromLatin1(bytes.left(firstEnd));
  const QRegularExpression identification(
    QStringLiteral("^\"Tallyra [^\";]+\";\"(\\d{4}-\\d\\d-\\d\\d) \\d\\d:\\d\\d:\\d\\d\";;;;;;;$"));
  const QRegularExpressionMatch matched = identification.match(first);
  ASSERT_TRUE(matched.hasMatch()) << first.toStdString();
  const QString today = matched.captured(1);
  const QString expected =
    QStringLiteral(";;;;;;;;\r\n"
                   "Дата;Тип;Категория;Комментарий;Счет;\"Факт, сумма\";Валюта;\"Сумма в валюте\";Метки\r\n"
                   "%1;Перевод;\"Текущие счета: Банковские счета: Текущий счет\";;Наличные;1000;RUB;1000;\r\n"
                   "%1;Расходы;\"Питание: Овощи, зелень\";;Наличные;250;RUB;250;%2\r\n")
      .arg(today, tag);
  EXPECT_EQ(bytes.mid(firstEnd + 2), Cp1251(expected)) << FromCp1251(bytes.mid(firstEnd + 2)).toStdString();

  // Saved: the transfer a fact of 1000, the expense of 250 with its tag.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  const QString data = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  QElapsedTimer clock;
  clock.start();
  while (!StoredOperationTagged(data, tag, 250) && clock.elapsed() < 10000)
    QThread::msleep(200);
  EXPECT_TRUE(StoredOperationTagged(data, tag, 250))
    << "the saved file holds no expense of 250 tagged " << tag.toStdString();
  pugi::xml_document document;
  ASSERT_TRUE(sxWalk::ParseDataFile(data, document));
  bool moved = false;
  for (const pugi::xpath_node& operation : document.select_nodes("//Operation"))
    moved = moved || std::abs(std::abs(operation.node().attribute("Fact").as_double()) - 1000) < 0.005;
  EXPECT_TRUE(moved) << "the transfer of 1000 is no fact in the saved file";
}

namespace {

// The saved file holds an operation of ASum (either sign) dated ADay of AMonth.
bool StoredOperationOn(const QString& AFile, double ASum, int ADay, int AMonth)
{
  pugi::xml_document document;
  if (!sxWalk::ParseDataFile(AFile, document))
    return false;
  for (const pugi::xpath_node& operation : document.select_nodes("//Operation"))
    if (std::abs(std::abs(operation.node().attribute("Fact").as_double()) - ASum) < 0.005 &&
        operation.node().attribute("Day").as_int() == ADay && operation.node().attribute("Month").as_int() == AMonth)
      return true;
  return false;
}

} // namespace

// Digits typed into the expense dialog's date box did nothing after the first try ("13.12"
// became "13.1.2026"): a date typed there, day and month in turn, is the operation's day.
TEST(HotLinks, ADateTypedIntoTheExpenseDialogsDateBoxIsTheOperationsDay)
{
  TsxScreen screen(QStringLiteral("datebox"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("0")},
                    screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), started.value(QStringLiteral("window"))}));
  ASSERT_TRUE(sxWalk::BringPage(program, screen, QStringLiteral("operations")));

  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("F8")}));
  const TsxReply dialog = WaitModal(program, QStringLiteral("Расходы"));
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Расходы")) << Describe(dialog);
  const QDate opened = QDate::fromString(dialog.value(QStringLiteral("dialog.date")), Qt::ISODate);
  ASSERT_TRUE(opened.isValid()) << Describe(dialog);
  // Another day of the month the dialog opened on, typed part by part in the order the box
  // shows them (its format follows the locale: "dd.MM.yyyy", "d MMM yyyy", ...).
  const QDate wanted(opened.year(), opened.month(), opened.day() == 3 ? 4 : 3);
  const QString format = dialog.value(QStringLiteral("dialog.date.format"));
  QStringList parts;
  QString seen;
  for (const QChar letter : format) {
    if (seen.contains(letter))
      continue;
    seen += letter;
    const QString part = letter == QLatin1Char('d')   ? wanted.toString(QStringLiteral("dd"))
                         : letter == QLatin1Char('M') ? wanted.toString(QStringLiteral("MM"))
                         : letter == QLatin1Char('y') ? wanted.toString(QStringLiteral("yyyy"))
                                                      : QString();
    if (!part.isEmpty())
      parts << part;
  }
  ASSERT_EQ(parts.size(), 3) << format.toStdString();
  const QRect box = RectOf(dialog.value(QStringLiteral("dialog.date.rect")));
  ASSERT_FALSE(box.isEmpty()) << Describe(dialog);
  ASSERT_TRUE(screen.ClickAt(QPoint(box.left() + 6, box.center().y())));
  QThread::msleep(200);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Home")}));
  ASSERT_TRUE(screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
                          parts.join(QLatin1Char('.'))}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.date")) == wanted.toString(Qt::ISODate);
  });
  ASSERT_EQ(typed.value("dialog.date"), wanted.toString(Qt::ISODate)) << Describe(typed);
  TypeIntoTheAmountBox(program, screen, QStringLiteral("250"), QStringLiteral("250.00"));
  PressOk(program, screen);
  if (HasFatalFailure())
    return;

  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  const QString data = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  QElapsedTimer clock;
  clock.start();
  while (!StoredOperationOn(data, 250, wanted.day(), wanted.month()) && clock.elapsed() < 10000)
    QThread::msleep(200);
  EXPECT_TRUE(StoredOperationOn(data, 250, wanted.day(), wanted.month()))
    << "the saved file holds no operation of 250 on " << wanted.toString(Qt::ISODate).toStdString();
}
