// A data file damaged between two runs, in the real program: a file that has backups, then its
// bytes overwritten. The start shows one message and opens the backups page, the only one to
// choose; restoring the backup made before the damage brings the data back (the main table's
// figures equal those the independent model folds from the restored file), and the damaged file
// is kept aside for the user. Then a restore over an expense not yet saved keeps it in the copy
// made first, which brings it back, and that copy is deleted from its menu.

#include "sxWalkSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sstream>
#include <zlib.h>

namespace {

using namespace sxWalk;

const QString cDataFileName = QStringLiteral("iCurrentUserData.idt");

QByteArray ReadAll(const QString& APath)
{
  QFile file(APath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A run of bytes in the middle of the compressed stream overwritten: the header still reads,
// what it holds does not.
QByteArray Damaged(QByteArray ABytes)
{
  const qsizetype from = 18 + (ABytes.size() - 18) / 3;
  for (qsizetype i = from; i < std::min(ABytes.size(), from + 256); ++i)
    ABytes[i] = static_cast<char>(0x5A ^ i);
  return ABytes;
}

TEST(DamagedFile, OneMessageTheBackupsPageARestoreAndTheDamagedFileKeptAside)
{
  TsxScreen screen(QStringLiteral("damaged"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server (Xvfb)";
  ASSERT_FALSE(sxTabsHarness::Tool(QStringLiteral("xdotool")).isEmpty());
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("300")},
                                   screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  const QString dataFile = QDir(screen.DataFolder()).filePath(cDataFileName);
  const int year = QDate::currentDate().year();

  // A first run over the good file: it leaves its backups (of the file as it opened it).
  const QByteArray opened = ReadAll(dataFile);
  QByteArray good;
  {
    TsxProgram program(screen);
    const TsxReply state = program.WaitStarted();
    ASSERT_EQ(state.value("starting"), "0") << Describe(state);
    ASSERT_TRUE(state.value("modal").isEmpty()) << Describe(state);
    ASSERT_TRUE(CloseWindow(screen, program));
    ASSERT_TRUE(program.WaitExit(30000)) << "the first run did not end: " << Describe(program.Ask("state"));
    good = ReadAll(dataFile);
    ASSERT_FALSE(good.isEmpty());
    ASSERT_GT(StoredOperationCount(dataFile), 0u);
  }
  const QString backupRoot = QDir(screen.DataFolder()).filePath(QStringLiteral("Backup"));
  const QStringList goodCopies = FilesHolding(backupRoot, good) + FilesHolding(backupRoot, opened);
  ASSERT_FALSE(goodCopies.isEmpty()) << "no backup holds the good file";
  const QString goodFolder = QFileInfo(goodCopies.first()).dir().dirName();
  const QStringList backedUp = OperationLines(goodCopies.first());

  // The bytes damaged between the runs.
  const QByteArray damaged = Damaged(good);
  {
    QFile file(dataFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
  }

  TsxProgram program(screen);
  // Exactly one message, about the file.
  const TsxReply message = WaitMessage(program, 60000);
  ASSERT_FALSE(message.isEmpty()) << "no message on a damaged file: " << Describe(program.Ask("state"));
  ASSERT_TRUE(PressButton(screen, message));
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  const TsxReply second = WaitMessage(program, 3000);
  EXPECT_TRUE(second.isEmpty()) << "a second message after \"" << message.value("modal.text").toStdString()
                                << "\": " << Describe(second);
  if (!second.isEmpty())
    PressButton(screen, second);
  // The backups page opens.
  const TsxReply onBackups = program.WaitFor(
    QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("page")) == "backups"; }, 5000);
  ASSERT_EQ(onBackups.value("page"), "backups") << Describe(onBackups);
  PlaceWindow(screen, onBackups);
  // No other page can be chosen until a restore loads a file.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")}));
  QThread::msleep(500);
  EXPECT_EQ(program.Ask(QStringLiteral("state")).value("page"), "backups") << "another page shown over a failed file";

  // The damaged file is kept aside, under a name that says so.
  const QStringList keptAside = FilesHolding(screen.Home(), damaged)
                                  .filter(QRegularExpression(QStringLiteral("/Backup/[^/]+/iCurrentUserData\\.Corrupt\\.[^/]+\\.idt$")));
  EXPECT_FALSE(keptAside.isEmpty()) << "the damaged file is not kept aside: "
                                    << FilesHolding(screen.Home(), damaged).join(QStringLiteral(", ")).toStdString();

  // A restore of the backup made before the damage, from its row's menu.
  int row = -1;
  const TsxReply rows = program.WaitFor(QStringLiteral("rows backups"), [&](const TsxReply& R) {
    for (auto it = R.begin(); it != R.end(); ++it)
      if (it.key().startsWith(QStringLiteral("row.")) && it.value() == goodFolder)
        return true;
    return false;
  });
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if (it.key().startsWith(QStringLiteral("row.")) && it.value() == goodFolder)
      row = it.key().mid(4).toInt();
  ASSERT_GE(row, 0) << "no row of the backup " << goodFolder.toStdString() << ": " << Describe(rows);
  ASSERT_TRUE(RightClickRow(program, screen, QStringLiteral("backups"), row));
  ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Восстановить")));
  // The question naming the backup, answered "OK" (the damaged file is not backed up first,
  // so nothing else is asked); then the report of the restore.
  const TsxReply question = WaitMessage(program);
  ASSERT_TRUE(question.value("modal.text").contains(QStringLiteral("Заменить имеющиеся данные резервной копией")))
    << Describe(question);
  EXPECT_TRUE(question.value("modal.text").contains(goodFolder)) << Describe(question);
  ASSERT_TRUE(PressButton(screen, question, QStringLiteral("OK")));
  const TsxReply report = WaitMessage(program);
  EXPECT_TRUE(report.value("modal.text").contains(QStringLiteral("Резервная копия успешно восстановлена")))
    << Describe(report);
  ASSERT_TRUE(PressButton(screen, report));
  EXPECT_TRUE(WaitMessage(program, 2000).isEmpty()) << "one more message after the restore";
  EXPECT_EQ(OperationLines(dataFile), backedUp) << "the data file does not hold the backup's operations";
  QStringList differences;
  program.WaitFor(QStringLiteral("state"), [&](const TsxReply&) {
    differences = FiguresDifferFromTheFile(program, dataFile, year);
    return differences.isEmpty();
  });
  EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 12).join(QStringLiteral("; ")).toStdString();

  // The pages are given back. An expense of 777 not saved, then a restore of the same backup
  // with a copy of the current data first ("Да"): that copy holds the expense, and restoring
  // it brings the expense back.
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
  const size_t restoredCount = StoredOperationCount(dataFile);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("F8")}));
  const TsxReply expense = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QLatin1String("Расходы");
  });
  ASSERT_EQ(expense.value("modal"), QStringLiteral("Расходы")) << Describe(expense);
  ASSERT_TRUE(
    screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("777")}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("777.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "777.00") << Describe(typed);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  program.WaitFor(QStringLiteral("state"),
                  [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_EQ(StoredOperationCount(dataFile), restoredCount) << "the expense was saved before the restore was asked for";

  const auto restoreRow = [&](const QString& AFolder, const QStringList& AAnswers) {
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("backups")));
    int at = -1;
    program.WaitFor(QStringLiteral("rows backups"), [&](const TsxReply&) {
      at = RowTitled(program, QStringLiteral("backups"), AFolder);
      return at >= 0;
    });
    ASSERT_GE(at, 0) << "no row of the backup " << AFolder.toStdString();
    ASSERT_TRUE(RightClickRow(program, screen, QStringLiteral("backups"), at));
    ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Восстановить")));
    const QStringList texts = AnswerMessages(program, screen, AAnswers);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().contains(QStringLiteral("Предварительно создать резервную копию текущих данных?")))
      << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(texts.last().contains(QStringLiteral("Резервная копия успешно восстановлена")))
      << texts.join(QStringLiteral(" | ")).toStdString();
  };
  restoreRow(goodFolder, {QStringLiteral("Да"), QStringLiteral("OK")});
  const QStringList before =
    QDir(backupRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("Перед восстановлением"));
  ASSERT_EQ(before.size(), 1) << before.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(StoredOperationCount(QDir(backupRoot).filePath(before.first() + QLatin1Char('/') + cDataFileName)),
            restoredCount + 1)
    << "the copy made before the restore left out the expense not saved";
  EXPECT_EQ(StoredOperationCount(dataFile), restoredCount);
  restoreRow(before.first(), {QStringLiteral("Нет"), QStringLiteral("OK")});
  EXPECT_EQ(StoredOperationCount(dataFile), restoredCount + 1) << "the expense is not back";
  EXPECT_EQ(program.WaitFor(QStringLiteral("state"), [&](const TsxReply& R) { return R.value("page") == "backups"; })
              .value("page"),
            "backups");

  // A backup deleted from its row's menu: asked, then gone from the disk and from the list.
  const int doomed = RowTitled(program, QStringLiteral("backups"), before.first());
  ASSERT_GE(doomed, 0);
  ASSERT_TRUE(RightClickRow(program, screen, QStringLiteral("backups"), doomed));
  ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Удалить")));
  const TsxReply sure = WaitMessage(program);
  ASSERT_EQ(sure.value("modal.text"), QStringLiteral("Удалить \"%1\"?").arg(before.first())) << Describe(sure);
  ASSERT_TRUE(PressButton(screen, sure, QStringLiteral("OK")));
  program.WaitFor(QStringLiteral("rows backups"),
                  [&](const TsxReply&) { return RowTitled(program, QStringLiteral("backups"), before.first()) < 0; });
  EXPECT_FALSE(QDir(backupRoot).exists(before.first())) << "the backup is still on the disk";
  EXPECT_LT(RowTitled(program, QStringLiteral("backups"), before.first()), 0) << "the backup is still listed";

  ASSERT_TRUE(CloseWindow(screen, program));
  for (int i = 0; i < 2 && program.Running(); ++i)
    if (const TsxReply question = WaitMessage(program, 3000); !question.isEmpty()) {
      std::fprintf(stderr, "on closing: %s\n", Describe(question).c_str());
      PressButton(screen, question, question.contains(QStringLiteral("button.Да")) ? QStringLiteral("Да") : QString());
    }
  EXPECT_TRUE(program.WaitExit(30000)) << "the program did not end";
  // The restored data stay, with the expense brought back.
  EXPECT_EQ(StoredOperationCount(dataFile), StoredOperationCount(goodCopies.first()) + 1);
}

// The data file in its compressed form: the zlib stream's first four bytes, "velmora" in
// UTF-16LE, then the stream.
QByteArray Compressed(const QByteArray& APlain)
{
  uLongf size = compressBound(static_cast<uLong>(APlain.size()));
  QByteArray stream(static_cast<qsizetype>(size), '\0');
  if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(APlain.constData()),
                static_cast<uLong>(APlain.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  stream.resize(static_cast<qsizetype>(size));
  QByteArray result = stream.left(4);
  for (const char letter : QByteArrayLiteral("velmora"))
    if (letter)
      result.append(letter).append('\0');
  return result + stream;
}

// How the operation of a past year is damaged: its amount made unreadable ("12abc"), or its
// amount written twice in it (the same value: no reader may take either).
enum class TsxPastYearDamage
{
  UnreadableAmount,
  AmountWrittenTwice
};

// The bytes of the data file AFile with one operation of a year before ACurrent damaged as
// ADamage tells: the file reads, its past year does not load. AYear is that year (0, and no
// bytes, when the file holds no operation of a past year): the first one the file stores, or
// with AOldest the earliest one, which the program reads last.
QByteArray WithAnUnreadablePastYear(const QString& AFile, int ACurrent, int& AYear,
                                    TsxPastYearDamage ADamage = TsxPastYearDamage::UnreadableAmount,
                                    bool AOldest = false)
{
  AYear = 0;
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return {};
  int oldest = ACurrent;
  for (const pugi::xpath_node& period : document.select_nodes("//OperationsDetails/TemporalData/Period"))
    if (period.node().child("Category").child("Operation"))
      oldest = std::min(oldest, period.node().attribute("Year").as_int());
  for (const pugi::xpath_node& period : document.select_nodes("//OperationsDetails/TemporalData/Period")) {
    const int year = period.node().attribute("Year").as_int();
    if (year >= ACurrent || AYear || (AOldest && year != oldest))
      continue;
    if (pugi::xml_node operation = period.node().child("Category").child("Operation")) {
      if (ADamage == TsxPastYearDamage::UnreadableAmount)
        operation.attribute("Fact").set_value("12abc");
      else
        operation.append_attribute("Fact").set_value(operation.attribute("Fact").value());
      AYear = year;
    }
  }
  if (!AYear)
    return {};
  std::ostringstream plain;
  document.save(plain, "", pugi::format_raw);
  return Compressed(QByteArray::fromStdString(plain.str()));
}

// A file whose one operation of a past year cannot be read: the program opens on the main table,
// reads the past years after its first paint and meets the damage then. It takes the path of a
// damaged year shown: one message naming the year, the file set aside, the backups page in front
// and the other pages locked, so nothing can be typed that could not be saved; the close asks
// nothing and the file stays byte for byte as it was.
void CheckAPastYearThatCannotBeRead(const QString& AScreen, TsxPastYearDamage ADamage, const QString& ASays)
{
  TsxScreen screen(AScreen);
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server (Xvfb)";
  ASSERT_FALSE(sxTabsHarness::Tool(QStringLiteral("xdotool")).isEmpty());
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("20")},
                                   screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  const QString dataFile = QDir(screen.DataFolder()).filePath(cDataFileName);
  const int current = QDate::currentDate().year();

  int damagedYear = 0;
  const QByteArray damaged = WithAnUnreadablePastYear(dataFile, current, damagedYear, ADamage);
  ASSERT_GT(damagedYear, 0) << "the file holds no operation of a past year";
  ASSERT_FALSE(damaged.isEmpty());
  {
    QFile file(dataFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
  }

  TsxProgram program(screen);
  const TsxReply message = WaitMessage(program, 60000);
  ASSERT_FALSE(message.isEmpty()) << "no message on a damaged past year: " << Describe(program.Ask("state"));
  const QString text = message.value("modal.text");
  EXPECT_TRUE(text.contains(QStringLiteral("Файл данных повреждён"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::number(damagedYear))) << text.toStdString();
  EXPECT_TRUE(text.contains(ASays)) << text.toStdString();
  ASSERT_TRUE(PressButton(screen, message));
  const TsxReply second = WaitMessage(program, 3000);
  EXPECT_TRUE(second.isEmpty()) << "a second message: " << Describe(second);
  if (!second.isEmpty())
    PressButton(screen, second);
  const TsxReply onBackups = program.WaitFor(
    QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("page")) == "backups"; }, 5000);
  ASSERT_EQ(onBackups.value("page"), "backups") << Describe(onBackups);
  PlaceWindow(screen, onBackups);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")}));
  QThread::msleep(500);
  EXPECT_EQ(program.Ask(QStringLiteral("state")).value("page"), "backups") << "another page shown over a failed file";

  ASSERT_TRUE(CloseWindow(screen, program));
  const TsxReply question = WaitMessage(program, 3000);
  EXPECT_TRUE(question.isEmpty()) << "the close asked: " << Describe(question);
  if (!question.isEmpty())
    PressButton(screen, question);
  EXPECT_TRUE(program.WaitExit(30000)) << "the program did not end";
  EXPECT_EQ(ReadAll(dataFile), damaged) << "the damaged file was written";
  EXPECT_FALSE(FilesHolding(screen.Home(), damaged)
                 .filter(QRegularExpression(QStringLiteral("/Backup/[^/]+/iCurrentUserData\\.Corrupt\\.[^/]+\\.idt$")))
                 .isEmpty())
    << "the damaged file is not kept aside";
  // The damaged bytes are kept aside only: no ordinary copy of them is listed as a backup.
  const QStringList ordinary =
    FilesHolding(screen.Home(), damaged)
      .filter(QRegularExpression(QStringLiteral("/Backup/[^/]+/iCurrentUserData\\.idt$")));
  EXPECT_TRUE(ordinary.isEmpty()) << ordinary.join(QLatin1Char(',')).toStdString();
}

TEST(DamagedFile, APastYearThatCannotBeReadLocksThePagesBehindTheBackupsPage)
{
  CheckAPastYearThatCannotBeRead(QStringLiteral("damaged-past"), TsxPastYearDamage::UnreadableAmount,
                                 QStringLiteral("\"Fact\""));
}

// An amount written twice in an operation of a past year is the same damage, met at the same
// moment: the one reader there refuses it, naming the attribute.
TEST(DamagedFile, APastYearWithAnAmountWrittenTwiceLocksThePagesBehindTheBackupsPage)
{
  CheckAPastYearThatCannotBeRead(QStringLiteral("damaged-past-twice"), TsxPastYearDamage::AmountWrittenTwice,
                                 QStringLiteral("атрибут \"Fact\" записан дважды в элементе \"Operation\""));
}

// An expense typed while the past years are still being read, after the first paint, and then
// one of them found damaged: the typed expense cannot be written without wiping the year that
// was not read. The close does not end the program without a word: it says the save is
// impossible and that the file stayed as it was, Cancel keeps the window, OK closes; the
// damaged file stays byte for byte as it was.
TEST(DamagedFile, WorkTypedBeforeAPastYearIsFoundDamagedIsNotDroppedWithoutAWord)
{
  TsxScreen screen(QStringLiteral("damaged-past-typed"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server (Xvfb)";
  ASSERT_FALSE(sxTabsHarness::Tool(QStringLiteral("xdotool")).isEmpty());
  // The earliest year is read last, a step a year: over this many operations the steps take a
  // good part of a second, more than the walk takes to press its first key once the start ends
  // (and a month still takes one more operation).
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER),
                                   {screen.DataFolder(), QStringLiteral("100000")}, screen.Environment(), 300000,
                                   &made),
            0)
    << made.toStdString();
  const QString dataFile = QDir(screen.DataFolder()).filePath(cDataFileName);
  const int current = QDate::currentDate().year();
  int damagedYear = 0;
  const QByteArray damaged =
    WithAnUnreadablePastYear(dataFile, current, damagedYear, TsxPastYearDamage::AmountWrittenTwice, true);
  ASSERT_GT(damagedYear, 0) << "the file holds no operation of a past year";
  {
    QFile file(dataFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
  }

  // F8 opens the expense dialog, and the past years wait while it is open. A machine busy
  // elsewhere may let the program read them all before the key comes: the damage is shown
  // then, F8 does nothing, and the program is started again (nothing was typed, so the close
  // asks nothing).
  std::unique_ptr<TsxProgram> program;
  TsxReply dialog;
  int starts = 0;
  for (; starts < 3 && dialog.value("modal") != QStringLiteral("Расходы"); ++starts) {
    if (program) {
      if (const TsxReply shown = WaitMessage(*program, 5000); !shown.isEmpty())
        PressButtonUntilGone(*program, screen, shown);
      ASSERT_TRUE(CloseWindow(screen, *program));
      ASSERT_TRUE(program->WaitExit(30000))
        << "the close of an untouched file asked: " << Describe(program->Ask("state"));
      ASSERT_EQ(ReadAll(dataFile), damaged) << "the damaged file was written";
    }
    program = std::make_unique<TsxProgram>(screen);
    const TsxReply started = program->WaitStarted();
    ASSERT_EQ(started.value("starting"), "0") << Describe(started);
    ASSERT_TRUE(screen.XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), started.value("window")}));
    ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("F8")}));
    dialog = program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      return R.value(QStringLiteral("modal")) == QLatin1String("Расходы") ||
             !R.value(QStringLiteral("modal.text")).isEmpty();
    });
  }
  ASSERT_EQ(dialog.value("modal"), QStringLiteral("Расходы"))
    << "three starts read the past years before the first key: " << Describe(dialog);
  std::printf("the expense dialog opened on start %d\n", starts);
  ASSERT_TRUE(
    screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("150")}));
  const TsxReply typed = program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("150.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "150.00") << Describe(typed);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));

  // The damage is met once the dialog is gone: one message naming the year, then the backups page.
  const TsxReply message = WaitMessage(*program, 120000);
  ASSERT_FALSE(message.isEmpty()) << "no message on the damaged past year: " << Describe(program->Ask("state"));
  EXPECT_TRUE(message.value("modal.text").contains(QString::number(damagedYear)))
    << message.value("modal.text").toStdString();
  ASSERT_TRUE(PressButtonUntilGone(*program, screen, message));
  const TsxReply onBackups = program->WaitFor(
    QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("page")) == "backups"; }, 10000);
  ASSERT_EQ(onBackups.value("page"), "backups") << Describe(onBackups);

  // The close asks; Cancel keeps the window.
  const auto closeAndRead = [&] {
    EXPECT_TRUE(CloseWindow(screen, *program));
    return WaitMessage(*program, 15000);
  };
  const TsxReply question = closeAndRead();
  ASSERT_FALSE(question.isEmpty()) << "the close dropped the typed expense without a word";
  const QString says = question.value("modal.text");
  EXPECT_TRUE(says.contains(QStringLiteral("Сохранение данных невозможно"))) << says.toStdString();
  EXPECT_TRUE(says.contains(QStringLiteral("Файл данных остался прежним"))) << says.toStdString();
  EXPECT_TRUE(says.contains(QStringLiteral("Продолжить без сохранения изменений?"))) << says.toStdString();
  ASSERT_TRUE(PressButtonUntilGone(*program, screen, question, QStringLiteral("Отмена")));
  const TsxReply stayed = program->Ask(QStringLiteral("state"));
  EXPECT_EQ(stayed.value("page"), "backups") << "Cancel did not keep the window: " << Describe(stayed);

  // Asked again; OK closes, and nothing was written over the damaged file.
  const TsxReply again = closeAndRead();
  ASSERT_FALSE(again.isEmpty()) << "the second close asked nothing";
  EXPECT_EQ(again.value("modal.text"), says);
  ASSERT_TRUE(PressButtonUntilGone(*program, screen, again, QStringLiteral("OK")));
  EXPECT_TRUE(program->WaitExit(30000)) << "the program did not end: " << Describe(program->Ask("state"));
  EXPECT_EQ(ReadAll(dataFile), damaged) << "the damaged file was written";
}

// A data file of AOperations operations and a first run over it, which leaves a backup of the
// file (as it opened it); that backup is then damaged in a past year's amount: it reads, it does
// not load. AGood is the data file after the first run, ADamagedFolder the damaged backup's folder.
void MakeADamagedBackup(const TsxScreen& AScreen, const QString& AOperations, QByteArray& AGood,
                        QString& ADamagedFolder)
{
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {AScreen.DataFolder(), AOperations},
                                   AScreen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  const QString dataFile = QDir(AScreen.DataFolder()).filePath(cDataFileName);
  const QByteArray opened = ReadAll(dataFile);
  {
    TsxProgram program(AScreen);
    const TsxReply state = program.WaitStarted();
    ASSERT_EQ(state.value("starting"), "0") << Describe(state);
    ASSERT_TRUE(CloseWindow(AScreen, program));
    ASSERT_TRUE(program.WaitExit(30000)) << "the first run did not end: " << Describe(program.Ask("state"));
  }
  AGood = ReadAll(dataFile);
  const QString backupRoot = QDir(AScreen.DataFolder()).filePath(QStringLiteral("Backup"));
  const QStringList copies = FilesHolding(backupRoot, AGood) + FilesHolding(backupRoot, opened);
  ASSERT_FALSE(copies.isEmpty()) << "no backup holds the data file";
  int damagedYear = 0;
  const QByteArray damaged = WithAnUnreadablePastYear(copies.first(), QDate::currentDate().year(), damagedYear);
  ASSERT_GT(damagedYear, 0) << "the file holds no operation of a past year";
  {
    QFile file(copies.first());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(damaged), damaged.size());
  }
  ADamagedFolder = QFileInfo(copies.first()).dir().dirName();
  // A backup folder is named by the second: the next run's copy at its opening must not land
  // in the damaged copy's folder (and write the good file over it).
  QThread::msleep(1100);
}

// The backups page in front, and the restore of the backup of AFolder chosen from its row's menu.
void ChooseRestore(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AFolder)
{
  ASSERT_TRUE(AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+b")}));
  ASSERT_EQ(AProgram
              .WaitFor(QStringLiteral("state"),
                       [](const TsxReply& R) { return R.value(QStringLiteral("page")) == "backups"; })
              .value("page"),
            "backups");
  int row = -1;
  AProgram.WaitFor(QStringLiteral("rows backups"), [&](const TsxReply&) {
    row = RowTitled(AProgram, QStringLiteral("backups"), AFolder);
    return row >= 0;
  });
  ASSERT_GE(row, 0) << "no row of the backup " << AFolder.toStdString();
  ASSERT_TRUE(RightClickRow(AProgram, AScreen, QStringLiteral("backups"), row));
  ASSERT_TRUE(ChooseMenuItem(AProgram, AScreen, QStringLiteral("Восстановить")));
}

// A backup that reads but does not load (an amount of a past year damaged in it), restored over
// good data and an expense of 150 not yet saved, with no copy made first ("Нет"): the restore is
// reported as failed and the data as kept, the data file keeps its bytes, the backups page stays
// in front, and the program goes on over the data it had: the main table can be chosen and paints
// the unsaved expense, and the close asks about it and saves it with "Да".
TEST(DamagedFile, ABackupThatDoesNotLoadGivesWayToTheDataThatWereThere)
{
  TsxScreen screen(QStringLiteral("damaged-backup"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server (Xvfb)";
  ASSERT_FALSE(sxTabsHarness::Tool(QStringLiteral("xdotool")).isEmpty());
  QByteArray good;
  QString damagedFolder;
  MakeADamagedBackup(screen, QStringLiteral("20"), good, damagedFolder);
  if (HasFatalFailure())
    return;
  const QString dataFile = QDir(screen.DataFolder()).filePath(cDataFileName);
  const int year = QDate::currentDate().year();

  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  PlaceWindow(screen, started);
  // An expense of 150, not saved.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("F8")}));
  const TsxReply expense = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QLatin1String("Расходы");
  });
  ASSERT_EQ(expense.value("modal"), QStringLiteral("Расходы")) << Describe(expense);
  ASSERT_TRUE(
    screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("150")}));
  const TsxReply typed = program.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("150.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "150.00") << Describe(typed);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  program.WaitFor(QStringLiteral("state"),
                  [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  ASSERT_EQ(ReadAll(dataFile), good) << "the expense was saved before the restore was asked for";
  ChooseRestore(program, screen, damagedFolder);
  if (HasFatalFailure())
    return;
  // The report comes once the copy has been tried and the data put back: on a busy machine
  // after more than one wait for a message.
  const QStringList answers = {QStringLiteral("Нет"), QStringLiteral("OK")};
  const QString failed = QStringLiteral("Не удалось восстановить резервную копию");
  QStringList texts = AnswerMessages(program, screen, answers);
  for (int i = 0; i < 10 && (texts.isEmpty() || !texts.last().contains(failed)); ++i)
    texts += AnswerMessages(program, screen, answers);
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_TRUE(texts.last().contains(failed))
    << texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(texts.last().contains(QStringLiteral("Данные остались прежними.")))
    << texts.join(QStringLiteral(" | ")).toStdString();
  // It says why, and what the user can do.
  EXPECT_TRUE(texts.last().contains(QStringLiteral("Копия повреждена: программа не может её загрузить. Выберите другую "
                                                    "резервную копию.")))
    << texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(ReadAll(dataFile), good) << "the data file does not hold the data that were there";
  EXPECT_EQ(program.Ask(QStringLiteral("state")).value("page"), "backups") << "the restore left the backups page";
  // The pages are free and show the data that were there, with the expense not saved: the
  // figures painted are the file's and the expense's.
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money"))) << "the main table cannot be chosen";
  QStringList differences;
  program.WaitFor(QStringLiteral("state"), [&](const TsxReply&) {
    differences = FiguresDifferFromTheFile(program, dataFile, year);
    return !differences.isEmpty();
  });
  const auto exceedsBy150 = [](const QString& ALine) {
    const QRegularExpressionMatch shown =
      QRegularExpression(QStringLiteral("shows (\\S+), the model (\\S+)$")).match(ALine);
    return shown.hasMatch() && std::abs(shown.captured(1).toDouble() - shown.captured(2).toDouble() - 150) < 0.005;
  };
  EXPECT_TRUE(std::any_of(differences.cbegin(), differences.cend(), exceedsBy150))
    << "the expense not saved is not shown: " << differences.mid(0, 12).join(QStringLiteral("; ")).toStdString();
  EXPECT_TRUE(FilesHolding(screen.Home(), good)
                .filter(QRegularExpression(QStringLiteral("\\.Corrupt\\.")))
                .isEmpty())
    << "the user's good file was set aside as damaged";

  ASSERT_TRUE(CloseWindow(screen, program));
  const TsxReply save = WaitMessage(program, 5000);
  EXPECT_TRUE(save.value("modal.text").contains(QStringLiteral("Сохранить изменения?"))) << Describe(save);
  ASSERT_TRUE(PressButton(screen, save, QStringLiteral("Да")));
  EXPECT_TRUE(program.WaitExit(30000)) << "the program did not end";
  // The file holds the operations there were and the expense.
  const QString goodFile = QDir(screen.Home()).filePath(QStringLiteral("good.idt"));
  {
    QFile file(goodFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(good), good.size());
  }
  QStringList added = OperationLines(dataFile);
  for (const QString& line : OperationLines(goodFile))
    added.removeOne(line);
  ASSERT_EQ(added.size(), 1) << added.join(QStringLiteral("; ")).toStdString();
  EXPECT_TRUE(added.first().endsWith(QStringLiteral(" 150.00"))) << added.first().toStdString();
}


// The program's file replaced while it runs (an upgrade): the trial of a backup cannot start,
// so nothing proves the copy loads. The restore of a good backup over an expense of 150 not yet
// saved is refused with a message that says the data stayed; the data file keeps its bytes,
// nothing of the trial is left, the main table paints the unsaved expense, and the close asks
// about it.
TEST(DamagedFile, ARestoreWhoseTrialCannotRunKeepsTheDataAndTheUnsavedWork)
{
  TsxScreen screen(QStringLiteral("trial-cannot-run"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server (Xvfb)";
  ASSERT_FALSE(sxTabsHarness::Tool(QStringLiteral("xdotool")).isEmpty());
  QByteArray made;
  ASSERT_EQ(sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("20")},
                                   screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  const QString dataFile = QDir(screen.DataFolder()).filePath(cDataFileName);
  const QByteArray opened = ReadAll(dataFile);
  {
    TsxProgram first(screen);
    ASSERT_EQ(first.WaitStarted().value("starting"), "0");
    ASSERT_TRUE(CloseWindow(screen, first));
    ASSERT_TRUE(first.WaitExit(30000)) << "the first run did not end";
  }
  const QByteArray good = ReadAll(dataFile);
  const QString backupRoot = QDir(screen.DataFolder()).filePath(QStringLiteral("Backup"));
  const QStringList copies = FilesHolding(backupRoot, good) + FilesHolding(backupRoot, opened);
  ASSERT_FALSE(copies.isEmpty()) << "no backup holds the data file";
  const QString goodFolder = QFileInfo(copies.first()).dir().dirName();
  QThread::msleep(1100); // the next run's backup folder is named by another second

  // The program runs from a file that an upgrade then takes away.
  const QString program = QDir(screen.Home()).filePath(QStringLiteral("bin/tallyra"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TALLYRA_PROGRAM_PATH), program));
  TsxProgram running(screen, program);
  const TsxReply started = running.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  ASSERT_TRUE(QFile::remove(program));
  PlaceWindow(screen, started);
  const int year = QDate::currentDate().year();
  // An expense of 150, not saved.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("F8")}));
  const TsxReply expense = running.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QLatin1String("Расходы");
  });
  ASSERT_EQ(expense.value("modal"), QStringLiteral("Расходы")) << Describe(expense);
  ASSERT_TRUE(
    screen.XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("150")}));
  const TsxReply typed = running.WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.value")) == QLatin1String("150.00");
  });
  ASSERT_EQ(typed.value("dialog.value"), "150.00") << Describe(typed);
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));
  running.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); });
  const QByteArray before = ReadAll(dataFile);

  ChooseRestore(running, screen, goodFolder);
  if (HasFatalFailure())
    return;
  const QStringList answers = {QStringLiteral("Нет"), QStringLiteral("OK")};
  const QString failed = QStringLiteral("Не удалось восстановить резервную копию");
  QStringList texts = AnswerMessages(running, screen, answers);
  for (int i = 0; i < 10 && (texts.isEmpty() || !texts.last().contains(failed)); ++i)
    texts += AnswerMessages(running, screen, answers);
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_TRUE(texts.last().contains(failed)) << texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(texts.last().contains(QStringLiteral("Данные остались прежними.")))
    << texts.join(QStringLiteral(" | ")).toStdString();
  // It says why, and what the user can do.
  EXPECT_TRUE(texts.last().contains(QStringLiteral("Не удалось запустить проверку копии")))
    << texts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(ReadAll(dataFile), before) << "the data file changed";
  const QStringList leftBeside = QDir(screen.DataFolder())
                                   .entryList({QStringLiteral(".~tlra*"), QStringLiteral("*.~tlra*")},
                                              QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_TRUE(leftBeside.isEmpty()) << leftBeside.join(QLatin1Char(',')).toStdString();

  // The pages show the data that were there, with the expense not saved.
  ASSERT_TRUE(BringPage(running, screen, QStringLiteral("money"))) << "the main table cannot be chosen";
  QStringList differences;
  running.WaitFor(QStringLiteral("state"), [&](const TsxReply&) {
    differences = FiguresDifferFromTheFile(running, dataFile, year);
    return !differences.isEmpty();
  });
  const auto exceedsBy150 = [](const QString& ALine) {
    const QRegularExpressionMatch shown =
      QRegularExpression(QStringLiteral("shows (\\S+), the model (\\S+)$")).match(ALine);
    return shown.hasMatch() && std::abs(shown.captured(1).toDouble() - shown.captured(2).toDouble() - 150) < 0.005;
  };
  EXPECT_TRUE(std::any_of(differences.cbegin(), differences.cend(), exceedsBy150))
    << "the expense not saved is not shown: " << differences.mid(0, 12).join(QStringLiteral("; ")).toStdString();

  ASSERT_TRUE(CloseWindow(screen, running));
  const TsxReply save = WaitMessage(running, 5000);
  EXPECT_TRUE(save.value("modal.text").contains(QStringLiteral("Сохранить изменения?"))) << Describe(save);
  ASSERT_TRUE(PressButton(screen, save, QStringLiteral("Нет")));
  EXPECT_TRUE(running.WaitExit(30000)) << "the program did not end";
}

// The program killed at a random moment of the restore of a backup that does not load, as many
// times as TALLYRA_E2E_RESTORE_KILLS says (a run by hand: each kill takes a program start): the
// data file is the good one after every kill, and nothing is left beside it.
TEST(DamagedFile, KilledDuringTheRestoreOfABackupThatDoesNotLoadTheDataFileStaysGood)
{
  const int kills = qEnvironmentVariableIntValue("TALLYRA_E2E_RESTORE_KILLS");
  if (kills <= 0)
    GTEST_SKIP() << "run by hand with TALLYRA_E2E_RESTORE_KILLS=<count>";
  TsxScreen screen(QStringLiteral("damaged-kills"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server (Xvfb)";
  QByteArray good;
  QString damagedFolder;
  MakeADamagedBackup(screen, QStringLiteral("2000"), good, damagedFolder);
  if (HasFatalFailure())
    return;
  const QString dataFile = QDir(screen.DataFolder()).filePath(cDataFileName);
  std::mt19937 random(20241214);
  int killedBeforeTheReport = 0;
  int refusedBefore = 0;
  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    {
      TsxProgram program(screen);
      const TsxReply started = program.WaitStarted();
      ASSERT_EQ(started.value("starting"), "0") << Describe(started);
      PlaceWindow(screen, started);
      ChooseRestore(program, screen, damagedFolder);
      if (HasFatalFailure())
        return;
      const TsxReply copy = WaitMessage(program);
      ASSERT_TRUE(PressButton(screen, copy, round % 2 == 0 ? QStringLiteral("Нет") : QStringLiteral("Да")));
      const TsxReply replace = WaitMessage(program);
      ASSERT_TRUE(PressButton(screen, replace, QStringLiteral("OK")));
      QThread::msleep(std::uniform_int_distribution<unsigned>(0, 800)(random));
    } // killed here
    // The log tells whether the copy's refusal came before the kill.
    const int refused = QString::fromUtf8(ReadAll(QDir(screen.DataFolder()).filePath(QStringLiteral("AppLog.txt"))))
                          .count(QStringLiteral("RESTORE refused"));
    if (refused == refusedBefore)
      ++killedBeforeTheReport;
    refusedBefore = refused;
    ASSERT_EQ(ReadAll(dataFile), good) << "the data file is not the good one after a kill";
    QStringList beside = QDir(screen.DataFolder()).entryList(QDir::Files | QDir::Hidden);
    beside.removeAll(cDataFileName);
    beside.removeAll(QStringLiteral("AppLog.txt"));
    // The program's hold on the data folder.
    beside.removeAll(QStringLiteral(".Tallyra.lock"));
    ASSERT_EQ(beside.join(QStringLiteral(", ")).toStdString(), "");
  }
  std::fprintf(stderr, "%d kills, %d before the report of the failure\n", kills, killedBeforeTheReport);
}
} // namespace
