// A data file damaged between two runs, in the real program: a file that has backups, then its
// bytes overwritten. The start shows one message and opens the backups page; restoring the
// backup made before the damage brings the data back (the main table's figures equal those the
// independent model folds from the restored file), and the damaged file is kept aside for the
// user.

#include "sxWalkSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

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
  // The question naming the backup, answered "OK"; then the report of the restore.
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

  ASSERT_TRUE(CloseWindow(screen, program));
  for (int i = 0; i < 2 && program.Running(); ++i)
    if (const TsxReply question = WaitMessage(program, 3000); !question.isEmpty()) {
      std::fprintf(stderr, "on closing: %s\n", Describe(question).c_str());
      PressButton(screen, question, question.contains(QStringLiteral("button.Да")) ? QStringLiteral("Да") : QString());
    }
  EXPECT_TRUE(program.WaitExit(30000)) << "the program did not end";
  // The restored data stay.
  EXPECT_EQ(StoredOperationCount(dataFile), StoredOperationCount(goodCopies.first()));
}

} // namespace
