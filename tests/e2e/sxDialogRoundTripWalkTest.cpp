// Every operation of generated data files opened in its dialog in the real program ("Изменить
// операцию" in its row's menu in the operations list) and taken with OK untouched: the file saved afterwards holds
// each of them as it was, every attribute alike (the amounts kept in an account's or a
// holding's currency among them).

#include "sxWalkSupport.h"

#include <QElapsedTimer>
#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace sxWalk;
using sxTabsHarness::RunTool;

using TsxStored = QMap<QString, QMap<QString, QString>>; // operation ID → its attributes

// Reads every Operation element of the saved file into a map from its OperationID to all its
// attributes. A file that does not parse gives an empty map. If two operations share an ID, the
// later one replaces the earlier.
TsxStored StoredRecords(const QString& AFile)
{
  TsxStored result;
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return result;
  for (const pugi::xpath_node& operation : document.select_nodes("//Operation")) {
    QMap<QString, QString> attributes;
    for (const pugi::xml_attribute attribute : operation.node().attributes())
      attributes.insert(QString::fromUtf8(attribute.name()), QString::fromUtf8(attribute.value()));
    result.insert(attributes.value(QStringLiteral("OperationID")), attributes);
  }
  return result;
}

bool ShowOperations(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  // Each pass presses ctrl+Tab and waits up to 1.5 s for the operations page, for at most 12
  // pages. The check at the top of each pass returns at once when the page is already shown.
  for (int i = 0; i < 12; ++i) {
    if (AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == QLatin1String("operations"))
      return true;
    AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    AProgram.WaitFor(QStringLiteral("state"),
                     [](const TsxReply& R) { return R.value(QStringLiteral("page")) == QLatin1String("operations"); },
                     1500);
  }
  return AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == QLatin1String("operations");
}

// Opens every operation the list shows in its dialog and presses its "Ok"; the IDs opened.
QSet<QString> OpenAndTakeEach(TsxProgram& AProgram, const TsxScreen& AScreen)
{
  // Holds the IDs already taken, so each reading of the screen skips them and a row whose menu
  // failed is not tried again.
  QSet<QString> opened;
  // Only scrolls count toward the 30 screenfuls, because the counter is stepped back after each
  // opened operation. The 200-operation cap below also bounds the walk.
  for (int screenful = 0; screenful < 30; ++screenful) {
    const TsxReply painted = AProgram.WaitFor(QStringLiteral("painted operations"), [](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("cells")).toInt() > 0;
    });
    bool any = false;
    for (auto it = painted.begin(); it != painted.end(); ++it) {
      if (!it.key().startsWith(QStringLiteral("operation.")) || opened.contains(it.value()))
        continue;
      // Keys read "operation.N"; mid(10) drops the ten-character prefix, so "operation.7" gives
      // row 7.
      const int row = it.key().mid(10).toInt();
      const QRect cell =
        RectOf(AProgram.Ask(QStringLiteral("at operations %1 0").arg(row)).value(QStringLiteral("rect")));
      // A row with no rect is not on screen; it stays unmarked so a later screenful can take it.
      if (cell.isEmpty())
        continue;
      // Marked before the menu is tried, so a failing row cannot keep the walk on one screen.
      opened.insert(it.value());
      any = true;
      if (!RightClickRow(AProgram, AScreen, QStringLiteral("operations"), row) ||
          !ChooseMenuItem(AProgram, AScreen, QStringLiteral("Изменить операцию"))) {
        AScreen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
        continue;
      }
      const TsxReply dialog = AProgram.WaitFor(
        QStringLiteral("state"), [](const TsxReply& R) { return !R.value(QStringLiteral("modal")).isEmpty(); }, 5000);
      if (dialog.value(QStringLiteral("modal")).isEmpty()) {
        ADD_FAILURE() << "\"Изменить операцию\" opened no dialog for " << it.value().toStdString();
        continue;
      }
      // The Ok button is found by asking the program, and it is clicked only when its rect came
      // back.
      const QRect ok = RectOf(AProgram.Ask(QStringLiteral("button Ok")).value(QStringLiteral("rect.0")));
      EXPECT_FALSE(ok.isEmpty()) << "no Ok in " << Describe(dialog);
      if (!ok.isEmpty())
        AScreen.ClickAt(ok.center());
      const TsxReply closed = AProgram.WaitFor(
        QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); }, 5000);
      // Escape is pressed twice so the walk can go on with the next operation even though this
      // dialog stayed.
      if (!closed.value(QStringLiteral("modal")).isEmpty()) {
        ADD_FAILURE() << "the dialog stayed open: " << Describe(closed);
        AScreen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
        AScreen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
      }
      // The list may have moved under the dialog: the screen is read again.
      break;
    }
    if (!any) {
      // The next screenful, by the wheel; none new on it either: done.
      const QRect area = RectOf(painted.value(QStringLiteral("rect")));
      // Button 5 is the X wheel turning down; it is clicked twice per scroll. The point (640, 500)
      // is used when the list reported no rect.
      AScreen.ClickAt(area.isEmpty() ? QPoint(640, 500) : area.center(), 5);
      AScreen.ClickAt(area.isEmpty() ? QPoint(640, 500) : area.center(), 5);
      QThread::msleep(200);
      const TsxReply next = AProgram.Ask(QStringLiteral("painted operations"));
      bool fresh = false;
      for (auto it = next.begin(); it != next.end() && !fresh; ++it)
        fresh = it.key().startsWith(QStringLiteral("operation.")) && !opened.contains(it.value());
      // Stops when the scroll brought no ID that has not been opened.
      if (!fresh)
        break;
    } else
      --screenful;
    if (opened.size() > 200)
      break;
  }
  return opened;
}

// Makes a data file with the maker's arguments and starts the program over it. It saves once to
// get a baseline of what the program itself writes. It then takes every operation through its
// dialog, saves again, and compares each opened operation attribute by attribute.
void RoundTrip(const QString& AName, const QStringList& AMakerArgs)
{
  SCOPED_TRACE(AName.toStdString());
  TsxScreen screen(AName);
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), QStringList{screen.DataFolder()} + AMakerArgs,
                    screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  const QString data = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  PlaceWindow(screen, started);
  // What the program itself writes of the file, before any dialog.
  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  // The first save is given a fixed 1.5 s, as there is no earlier time stamp to wait against.
  QThread::msleep(1500);
  const TsxStored before = StoredRecords(data);
  ASSERT_FALSE(before.isEmpty()) << "the file holds no operations";
  const QDateTime savedBefore = QFileInfo(data).lastModified();

  ASSERT_TRUE(ShowOperations(program, screen)) << Describe(program.Ask(QStringLiteral("state")));
  const QSet<QString> opened = OpenAndTakeEach(program, screen);
  ASSERT_GE(opened.size(), 3) << "too few operations opened";

  ASSERT_TRUE(screen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  QElapsedTimer clock;
  clock.start();
  // Waits up to 10 s for the file's time stamp to change, then 500 ms more so the write can finish
  // before parsing.
  while (QFileInfo(data).lastModified() == savedBefore && clock.elapsed() < 10000)
    QThread::msleep(200);
  QThread::msleep(500);
  const TsxStored after = StoredRecords(data);
  int compared = 0;
  for (const QString& id : opened) {
    // Before is keyed by the file's OperationID, so the ID read from the list is upper-cased to
    // match it. IDs not found in the file are skipped and not counted.
    const QString key = id.toUpper();
    if (!before.contains(key))
      continue;
    ++compared;
    EXPECT_TRUE(after.contains(key)) << "the operation " << key.toStdString() << " is gone";
    if (!after.contains(key))
      continue;
    const QMap<QString, QString>& was = before.value(key);
    const QMap<QString, QString>& now = after.value(key);
    QStringList changed;
    // Catches values that changed or vanished, since a missing attribute reads as empty. The loop
    // below catches attributes that appear only after the dialog.
    for (auto it = was.begin(); it != was.end(); ++it)
      if (now.value(it.key()) != it.value())
        changed << QStringLiteral("%1: %2 -> %3").arg(it.key(), it.value(), now.value(it.key()));
    for (auto it = now.begin(); it != now.end(); ++it)
      if (!was.contains(it.key()))
        changed << QStringLiteral("%1: (none) -> %2").arg(it.key(), it.value());
    EXPECT_TRUE(changed.isEmpty()) << key.toStdString() << " written back otherwise: "
                                   << changed.join(QStringLiteral("; ")).toStdString();
  }
  // Fails when fewer than three opened IDs matched the file, which would mean the walk compared
  // almost nothing.
  EXPECT_GE(compared, 3) << "the operations opened are not in the file";
  EXPECT_TRUE(program.Running());
}

} // namespace

TEST(DialogRoundTrip, EveryOperationOpenedAndTakenWithOKIsSavedAsItWas)
{
  // Two generated files: "12" and a flag follow the data folder in the maker's arguments, one with
  // dollars and one with loans and funds.
  RoundTrip(QStringLiteral("roundtrip-dollars"), {QStringLiteral("12"), QStringLiteral("--dollars")});
  RoundTrip(QStringLiteral("roundtrip-loans"), {QStringLiteral("12"), QStringLiteral("--loans-funds")});
}
