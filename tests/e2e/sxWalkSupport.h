#pragma once
// What the walks through the real program (the damaged data file, the first hour) share on top
// of the tabs' harness: the data file read back (inflated and parsed) into the independent
// model's operations, the main table's figures through the probe against the model's, menu
// items and message boxes clicked as a user clicks them, and the window closed the way a window
// manager closes it.

#include "sxMoneyModel.h"
#include "sxTabsHarness.h"
#include "sxWindowClose.h"

#include <QDate>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>
#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace sxWalk {

using sxTabsHarness::Describe;
using sxTabsHarness::RectOf;
using sxTabsHarness::TsxProgram;
using sxTabsHarness::TsxReply;
using sxTabsHarness::TsxScreen;

// The data file's XML: 18 header bytes, then one zlib stream. False when it is not that.
inline bool ParseDataFile(const QString& APath, pugi::xml_document& ADocument)
{
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray encoded = file.readAll();
  if (encoded.size() <= 18)
    return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(encoded.constData() + 18));
  stream.avail_in = static_cast<uInt>(encoded.size() - 18);
  QByteArray plain;
  int code = Z_OK;
  std::vector<char> buffer(1 << 16);
  while (code == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    code = inflate(&stream, Z_NO_FLUSH);
    plain.append(buffer.data(), static_cast<qsizetype>(buffer.size() - stream.avail_out));
  }
  inflateEnd(&stream);
  if (code != Z_STREAM_END)
    return false;
  return static_cast<bool>(ADocument.load_buffer(plain.constData(), static_cast<size_t>(plain.size())));
}

// The incomes and expenses the file stores, as the model's records (what the main table sums;
// the movements between accounts and the heads of cheques are not the model's).
inline std::vector<sxModel::TsxModelOperation> StoredOperations(const pugi::xml_document& ADocument)
{
  std::vector<sxModel::TsxModelOperation> result;
  for (const pugi::xpath_node& period : ADocument.select_nodes("//OperationsDetails/TemporalData/Period")) {
    const int year = period.node().attribute("Year").as_int();
    for (const pugi::xml_node category : period.node().children("Category"))
      for (const pugi::xml_node operation : category.children("Operation")) {
        const int type = operation.attribute("OperationType").as_int();
        if (type != 1 && type != 2)
          continue;
        // The head of a cheque carries the cheque's total; its rows carry the purchases, and
        // the head adds nothing to its category.
        const QString cheque = QString::fromUtf8(operation.attribute("ChequeID").as_string());
        if (!cheque.isEmpty() && cheque == QString::fromUtf8(operation.attribute("OperationID").as_string()))
          continue;
        sxModel::TsxModelOperation op;
        op.ID = QUuid::createUuid();
        op.Category = QUuid(QString::fromUtf8(category.attribute("ID").as_string()));
        op.Type = type == 1 ? sxModel::TsxModelType::Income : sxModel::TsxModelType::Expense;
        op.Year = year;
        op.Month = operation.attribute("Month").as_int();
        op.Plan = operation.attribute("IsPlan").as_bool();
        op.Sum = operation.attribute("Fact").as_double();
        result.push_back(op);
      }
  }
  return result;
}

// A row of the main table as the probe names it (its ID in braces, or its title without one)
// and the model's key of it.
inline QUuid KeyOf(const QString& ARowName)
{
  const QUuid id(ARowName);
  return id.isNull() ? QUuid::createUuidV5(QUuid(), ARowName) : id;
}

// The main table's chart as the program shows it, for the categories the operations name: each
// category and each group above it, to its parent, up to "Доходы" or "Расходы" (the probe's
// "parent" of a row names it as the requests do); RowNames names the rows for the requests.
struct TsxShownChart
{
  sxModel::TsxModelChart Chart;
  std::map<QUuid, QString> RowNames;
  QStringList Missing;
};

inline TsxShownChart ShownChart(TsxProgram& AProgram, const std::vector<sxModel::TsxModelOperation>& AOperations)
{
  const QString incomes = QStringLiteral("Доходы"), expenses = QStringLiteral("Расходы");
  TsxShownChart shown;
  shown.Chart.Incomes = KeyOf(incomes);
  shown.Chart.Expenses = KeyOf(expenses);
  shown.RowNames[shown.Chart.Incomes] = QStringLiteral("#incomes");
  shown.RowNames[shown.Chart.Expenses] = QStringLiteral("#expenses");
  for (const sxModel::TsxModelOperation& op : AOperations) {
    QString name = op.Category.toString(QUuid::WithBraces).toUpper();
    for (int depth = 0; depth < 16 && !shown.RowNames.count(KeyOf(name)); ++depth) {
      const TsxReply cell = AProgram.Ask(QStringLiteral("cell year ") + name);
      const QString parent = cell.value(QStringLiteral("parent"));
      if (cell.value(QStringLiteral("found")) != QStringLiteral("1") || parent.isEmpty()) {
        shown.Missing << name + QStringLiteral(": ") + QString::fromStdString(Describe(cell));
        break;
      }
      shown.RowNames[KeyOf(name)] = name;
      shown.Chart.Parents[KeyOf(name)] = KeyOf(parent);
      name = parent;
    }
  }
  return shown;
}

// Where the main table's figures of the year AYear differ from the model's folded from the data
// file AFile, each difference as a line: the year and year plan of every category with
// operations and of each group above it, and the month facts of "Доходы" and "Расходы".
inline QStringList FiguresDifferFromTheFile(TsxProgram& AProgram, const QString& AFile, int AYear)
{
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return {QStringLiteral("the data file %1 cannot be read").arg(AFile)};
  const std::vector<sxModel::TsxModelOperation> operations = StoredOperations(document);
  const TsxShownChart shown = ShownChart(AProgram, operations);
  if (!shown.Missing.isEmpty())
    return QStringList{QStringLiteral("rows of the file's categories not in the main table:")} + shown.Missing;
  const sxModel::TsxModelFigures figures = sxModel::Fold(shown.Chart, operations, AYear);
  QStringList differences;
  const auto compare = [&](const QString& AColumn, const QString& ARow, double AExpected) {
    const TsxReply cell = AProgram.Ask(QStringLiteral("cell ") + AColumn + QLatin1Char(' ') + ARow);
    if (cell.value(QStringLiteral("found")) != QStringLiteral("1"))
      differences << QStringLiteral("%1 %2: no such cell (%3)")
                       .arg(AColumn, ARow, QString::fromStdString(Describe(cell)));
    else if (std::abs(cell.value(QStringLiteral("value")).toDouble() - AExpected) > 0.005)
      differences << QStringLiteral("%1 %2: shows %3, the model %4")
                       .arg(AColumn, ARow, cell.value(QStringLiteral("value")))
                       .arg(AExpected, 0, 'f', 2);
  };
  for (const auto& [key, name] : shown.RowNames) {
    const auto found = figures.Categories.find(key);
    const sxModel::TsxModelRow row = found != figures.Categories.end() ? found->second : sxModel::TsxModelRow{};
    compare(QStringLiteral("year"), name, row.YearFact);
    compare(QStringLiteral("yearplan"), name, row.YearPlan);
    if (name.startsWith(QLatin1Char('#')))
      for (int month = 1; month <= 12; ++month)
        compare(QStringLiteral("fact:") + QDate(AYear, month, 1).toString(Qt::ISODate), name, row.Fact[month - 1]);
  }
  return differences;
}

// The incomes and expenses two data files store, each as a sorted list of lines; equal when
// both hold the same operations.
inline QStringList OperationLines(const QString& AFile)
{
  pugi::xml_document document;
  QStringList lines;
  if (!ParseDataFile(AFile, document))
    return {QStringLiteral("unreadable")};
  for (const sxModel::TsxModelOperation& op : StoredOperations(document))
    lines << QStringLiteral("%1 %2-%3 %4 %5 %6")
               .arg(op.Category.toString())
               .arg(op.Year)
               .arg(op.Month)
               .arg(op.Type == sxModel::TsxModelType::Income ? 1 : 2)
               .arg(op.Plan ? 1 : 0)
               .arg(op.Sum, 0, 'f', 2);
  lines.sort();
  return lines;
}

// The operations of incomes and expenses the file stores (to tell that a comparison compared
// something).
inline size_t StoredOperationCount(const QString& AFile)
{
  pugi::xml_document document;
  return ParseDataFile(AFile, document) ? StoredOperations(document).size() : 0;
}

// Whether the file stores an operation of the sum ASum that carries the tag named ATag: the
// IDs of the nodes naming the tag, one of them in the operation's "TagList".
inline bool StoredOperationTagged(const QString& AFile, const QString& ATag, double ASum)
{
  pugi::xml_document document;
  if (!ParseDataFile(AFile, document))
    return false;
  const auto bare = [](QString AID) { return AID.remove(QLatin1Char('{')).remove(QLatin1Char('}')).toLower(); };
  QStringList ids;
  for (const pugi::xpath_node& node : document.select_nodes("//*[@*]")) {
    bool names = false;
    for (const pugi::xml_attribute attribute : node.node().attributes())
      names = names || QString::fromUtf8(attribute.value()).trimmed() == ATag;
    if (names)
      for (const pugi::xml_attribute attribute : node.node().attributes())
        if (const QUuid id = QUuid::fromString(QString::fromUtf8(attribute.value())); !id.isNull())
          ids << bare(id.toString());
  }
  for (const pugi::xpath_node& operation : document.select_nodes("//Operation[@TagList]")) {
    if (std::abs(operation.node().attribute("Fact").as_double() - ASum) >= 0.005)
      continue;
    const QString tags = bare(QString::fromUtf8(operation.node().attribute("TagList").as_string()));
    for (const QString& id : ids)
      if (tags.contains(id))
        return true;
  }
  return false;
}

// Clicks the item titled AItem of the context menu that shows; false when none shows it.
inline bool ChooseMenuItem(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AItem)
{
  const TsxReply menu =
    AProgram.WaitFor(QStringLiteral("menu"), [&](const TsxReply& R) { return R.values().contains(AItem); }, 5000);
  for (auto it = menu.begin(); it != menu.end(); ++it)
    if (it.key().startsWith(QStringLiteral("item.")) && it.value() == AItem) {
      const QRect rect = RectOf(menu.value(QStringLiteral("rect.") + it.key().mid(5)));
      return !rect.isEmpty() && AScreen.ClickAt(rect.center());
    }
  ADD_FAILURE() << "no item \"" << AItem.toStdString() << "\" in the menu: " << Describe(menu);
  return false;
}

// The message box that shows (modal.text), waited for up to ATimeoutMs; empty when none shows.
inline TsxReply WaitMessage(TsxProgram& AProgram, int ATimeoutMs = 15000)
{
  const TsxReply state = AProgram.WaitFor(
    QStringLiteral("state"), [](const TsxReply& R) { return !R.value(QStringLiteral("modal.text")).isEmpty(); },
    ATimeoutMs);
  return state.value(QStringLiteral("modal.text")).isEmpty() ? TsxReply{} : state;
}

// Presses the button titled AButton of the message box the reply shows (its only button when
// AButton is empty).
inline bool PressButton(const TsxScreen& AScreen, const TsxReply& AMessage, const QString& AButton = QString())
{
  for (auto it = AMessage.begin(); it != AMessage.end(); ++it)
    if (it.key().startsWith(QStringLiteral("button.")) && (AButton.isEmpty() || it.key().mid(7) == AButton))
      return AScreen.ClickAt(RectOf(it.value()).center());
  ADD_FAILURE() << "no button " << AButton.toStdString() << ": " << Describe(AMessage);
  return false;
}

// Presses the button of the message box the reply shows and waits for the box to go. A window
// manager may still move a box after the program has told where it stands (openbox centres it
// on a busy machine a moment later), so a box that stays is read again and pressed again.
inline bool PressButtonUntilGone(TsxProgram& AProgram, const TsxScreen& AScreen, TsxReply AMessage,
                                 const QString& AButton = QString())
{
  const QString text = AMessage.value(QStringLiteral("modal.text"));
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!PressButton(AScreen, AMessage, AButton))
      return false;
    const TsxReply after = AProgram.WaitFor(
      QStringLiteral("state"), [&](const TsxReply& R) { return R.value(QStringLiteral("modal.text")) != text; }, 3000);
    if (after.value(QStringLiteral("modal.text")) != text)
      return true;
    AMessage = after;
  }
  return false;
}

// The page the main window shows, reached with Ctrl+Tab as a user would: each press waits for
// the page it leaves to give way before the next (on a busy machine a switch takes a while, and
// a press on a press would pass the page by).
inline bool BringPage(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& APage)
{
  QString shown = AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page"));
  for (int i = 0; i < 20 && shown != APage; ++i) {
    AScreen.XDo({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    const QString left = shown;
    shown =
      AProgram
        .WaitFor(
          QStringLiteral("state"), [&left](const TsxReply& R) { return R.value(QStringLiteral("page")) != left; }, 5000)
        .value(QStringLiteral("page"));
  }
  return AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("page")) == APage;
}

// The client area of the window AWindow as the X server has it once it has settled: the same
// in three answers in a row, 100 ms apart (a window manager may size a window first and move it
// later); the last answer after ATimeoutMs.
inline QRect SettledClientArea(const TsxScreen& AScreen, const QString& AWindow, int ATimeoutMs = 10000)
{
  const auto area = [&] {
    int x = 0, y = 0, width = 0, height = 0;
    if (!sxWindowClose::ClientArea(AScreen.Display().toLatin1().constData(), AWindow.toULong(), x, y, width, height))
      return QRect();
    return QRect(x, y, width, height);
  };
  QElapsedTimer clock;
  clock.start();
  QRect last = area();
  int same = 1;
  while (same < 3 && clock.elapsed() < ATimeoutMs) {
    QThread::msleep(100);
    const QRect now = area();
    same = now == last ? same + 1 : 1;
    last = now;
  }
  return last;
}

// The main window placed at the screen's corner, large, and focused; it returns once the
// window stands settled where it was put.
inline void PlaceWindow(const TsxScreen& AScreen, const TsxReply& AState)
{
  const QString window = AState.value(QStringLiteral("window"));
  AScreen.XDo({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")});
  AScreen.XDo({QStringLiteral("windowsize"), window, QStringLiteral("1270"), QStringLiteral("1000")});
  SettledClientArea(AScreen, window);
  AScreen.XDo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

// The main window placed as PlaceWindow places it (or with its client area at AClient's corner
// and of its size), and seen by the program where the X server shows it; the program's last
// answer about its state. The window manager frames the window first: on a busy machine it may
// take the window in after the program has shown it, and its frame then moves the window after
// the program and the X server agreed on where it stood.
inline TsxReply PlaceWindowAndWait(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AWindow,
                                   bool AActivate, const QRect& AClient = QRect(0, 0, 1270, 1000))
{
  const QByteArray display = AScreen.Display().toLatin1();
  int left = 0, top = 0;
  QElapsedTimer framing;
  framing.start();
  bool framed = false;
  while (!(framed = sxWindowClose::Framed(display.constData(), AWindow.toULong(), left, top)) &&
         framing.elapsed() < 20000)
    QThread::msleep(50);
  // A window the window manager has not framed yet would pass for placed wherever it stands,
  // and its frame would move it after the walk read it.
  EXPECT_TRUE(framed) << "the window manager did not frame the window in 20 s";
  // Moved to the corner, a framed window's own area starts inside its frame; sized, it is as
  // wide as asked and as high as the screen leaves under the frame's title: the window
  // manager's answer to the move and the size, which the program and the X server then both
  // tell. A size the program or the window manager gives the window just after ours (a busy
  // machine delays either) undoes ours: the move and the size are asked again, as a user would.
  const auto placed = [&](const TsxReply& R) {
    const QRect client = RectOf(R.value(QStringLiteral("client.rect")));
    // The move may put the frame at the corner, or the window's own area there with its frame
    // above and left of the screen.
    const bool moved = !framed || client.topLeft() == AClient.topLeft() + QPoint(left, top) ||
                       client.topLeft() == AClient.topLeft();
    // As high as asked, or as the screen leaves under the frame's title.
    const bool sized = client.width() == AClient.width() && client.height() <= AClient.height() &&
                       client.height() >= std::min(AClient.height(), 950);
    return !client.isEmpty() && moved && sized && client == SettledClientArea(AScreen, AWindow);
  };
  TsxReply state;
  bool done = false;
  for (int attempt = 0; attempt < 3 && !done; ++attempt) {
    AScreen.XDo({QStringLiteral("windowmove"), AWindow, QString::number(AClient.x()), QString::number(AClient.y())});
    AScreen.XDo({QStringLiteral("windowsize"), AWindow, QString::number(AClient.width()),
                 QString::number(AClient.height())});
    if (AActivate)
      AScreen.XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), AWindow});
    state = AProgram.WaitFor(QStringLiteral("state"), placed, 10000);
    done = placed(state);
  }
  // Not placed after all: the walk would go on in a window of another size or place than it
  // asked for, and what it reads there would not be what it compares.
  EXPECT_TRUE(done) << "the window manager did not place the window: " << Describe(state);
  return state;
}

// One turn of the wheel over the middle of the area, scrolling towards ARect: across with Shift
// held when ARect lies beside the area (a month right of it, the table's columns as wide as their
// figures), else up or down.
inline bool WheelTowards(const TsxScreen& AScreen, const QRect& AArea, const QRect& ARect)
{
  const bool across = ARect.left() < AArea.left() || ARect.right() > AArea.right();
  const bool forward = across ? ARect.center().x() > AArea.center().x() : ARect.center().y() > AArea.center().y();
  QStringList args = {QStringLiteral("mousemove"), QString::number(AArea.center().x()),
                      QString::number(AArea.center().y())};
  if (across)
    args << QStringLiteral("keydown") << QStringLiteral("shift");
  args << QStringLiteral("click") << (forward ? QStringLiteral("5") : QStringLiteral("4"));
  if (across)
    args << QStringLiteral("keyup") << QStringLiteral("shift");
  return AScreen.XDo(args);
}

// A cell of the main table scrolled into view with the wheel, as a user would (Shift + wheel for
// a column beside the area); the last answer.
inline TsxReply CellInView(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& ARequest)
{
  TsxReply cell = AProgram.Ask(ARequest);
  // Turns that moved nothing in a row: the table is at its end (or the cell in no row shown).
  int still = 0;
  for (int i = 0; i < 40 && still < 3 && cell.value(QStringLiteral("found")) == "1" &&
                  cell.value(QStringLiteral("visible")) != "1";
       ++i) {
    const QRect area = RectOf(cell.value(QStringLiteral("area")));
    if (area.isEmpty())
      break;
    // The turn is waited for (the cell moved) before the next, so that a busy program does not
    // take several turns at once and carry the cell past the area.
    const QString before = cell.value(QStringLiteral("rect"));
    WheelTowards(AScreen, area, RectOf(before));
    cell = AProgram.WaitFor(
      ARequest, [&](const TsxReply& R) { return R.value(QStringLiteral("rect")) != before; }, 3000);
    still = cell.value(QStringLiteral("rect")) == before ? still + 1 : 0;
  }
  return cell;
}

// The row ATitle of the grid AGrid ("rows" of the probe); -1 when there is none.
inline int RowTitled(TsxProgram& AProgram, const QString& AGrid, const QString& ATitle)
{
  const TsxReply rows = AProgram.Ask(QStringLiteral("rows ") + AGrid);
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if (it.key().startsWith(QStringLiteral("row.")) && it.value() == ATitle)
      return it.key().mid(4).toInt();
  return -1;
}

// The row ATitle of the grid AGrid that is the parent of no other row (an account, not the
// group it shares its title with); -1 when there is none.
inline int LeafRowTitled(TsxProgram& AProgram, const QString& AGrid, const QString& ATitle)
{
  const TsxReply rows = AProgram.Ask(QStringLiteral("rows ") + AGrid);
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if (it.key().startsWith(QStringLiteral("row.")) && it.value() == ATitle) {
      const QString key = rows.value(QStringLiteral("id.") + it.key().mid(4));
      bool parent = false;
      for (auto p = rows.begin(); p != rows.end() && !parent; ++p)
        parent = p.key().startsWith(QStringLiteral("parent.")) && p.value() == key;
      if (!parent)
        return it.key().mid(4).toInt();
    }
  return -1;
}

// The row ARow of the portfolio scrolled into view with the wheel, as a user would; whether it
// shows whole (a row cut by the area's edge is no row to click or read).
inline bool PortfolioRowInView(TsxProgram& AProgram, const TsxScreen& AScreen, int ARow)
{
  const QString request = QStringLiteral("at portfolio %1 0").arg(ARow);
  const QString whole = QStringLiteral("rowrect.%1").arg(ARow);
  for (int i = 0; i < 40; ++i) {
    const TsxReply painted = AProgram.WaitFor(QStringLiteral("painted portfolio"),
                                              [](const TsxReply& R) { return R.value(QStringLiteral("stale")) == "0"; });
    if (painted.contains(whole))
      return true;
    const QRect area = RectOf(painted.value(QStringLiteral("rect")));
    const QString before = AProgram.Ask(request).value(QStringLiteral("rect"));
    const QRect rect = RectOf(before);
    const bool down = rect.isEmpty() ? i < 20 : rect.center().y() > area.center().y();
    AScreen.ClickAt(area.isEmpty() ? QPoint(640, 500) : area.center(), down ? 5 : 4);
    // The turn is waited for (the row moved) before the next; a row out of sight shows no move.
    AProgram.WaitFor(
      request, [&](const TsxReply& R) { return R.value(QStringLiteral("rect")) != before; }, rect.isEmpty() ? 300 : 3000);
  }
  return false;
}

// The portfolio's column whose code is ACode; -1 when none shows.
inline int PortfolioColumn(TsxProgram& AProgram, const QString& ACode)
{
  const TsxReply painted = AProgram.Ask(QStringLiteral("painted portfolio"));
  for (auto it = painted.begin(); it != painted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("col.")) && it.value() == ACode)
      return it.key().mid(4).toInt();
  return -1;
}

// Right-clicks the first cell of the row ARow of the grid AGrid (it must show on the screen).
inline bool RightClickRow(TsxProgram& AProgram, const TsxScreen& AScreen, const QString& AGrid, int ARow)
{
  const TsxReply at = AProgram.WaitFor(QStringLiteral("at %1 %2 0").arg(AGrid).arg(ARow), [](const TsxReply& R) {
    return !RectOf(R.value(QStringLiteral("rect"))).isEmpty();
  }, 5000);
  const QRect cell = RectOf(at.value(QStringLiteral("rect")));
  if (cell.isEmpty()) {
    ADD_FAILURE() << "the row " << ARow << " of " << AGrid.toStdString() << " is not on the screen: " << Describe(at);
    return false;
  }
  return AScreen.ClickAt(QPoint(cell.left() + std::min(40, cell.width() / 2), cell.center().y()), 3);
}

// Answers the messages that come one after another (each within ATimeoutMs of the last) with
// the first of AButtons each shows (its only button when it shows none of them); their texts.
inline QStringList AnswerMessages(TsxProgram& AProgram, const TsxScreen& AScreen, const QStringList& AButtons,
                                  int ATimeoutMs = 3000)
{
  QStringList texts;
  for (int i = 0; i < 6; ++i) {
    const TsxReply message = WaitMessage(AProgram, ATimeoutMs);
    if (message.isEmpty())
      break;
    texts << message.value(QStringLiteral("modal.text"));
    QString button;
    for (const QString& b : AButtons)
      if (button.isEmpty() && message.contains(QStringLiteral("button.") + b))
        button = b;
    // the box goes before the next question is asked
    if (!PressButtonUntilGone(AProgram, AScreen, message, button))
      break;
  }
  return texts;
}

// The texts of the modal window on top that are Qt's own English captions (its standard
// buttons and boxes untranslated); empty when every text is the program's Russian.
inline QStringList EnglishCaptions(TsxProgram& AProgram)
{
  static const QStringList english = {
    QStringLiteral("Cancel"), QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Close"),
    QStringLiteral("Apply"), QStringLiteral("Save"), QStringLiteral("Open"), QStringLiteral("Abort"),
    QStringLiteral("Retry"), QStringLiteral("Ignore"), QStringLiteral("Discard"), QStringLiteral("Help"),
    QStringLiteral("Reset"), QStringLiteral("Restore Defaults"), QStringLiteral("Yes to All"),
    QStringLiteral("No to All"), QStringLiteral("Save All"), QStringLiteral("Don't Save"),
    QStringLiteral("Close without Saving"), QStringLiteral("Show Details..."), QStringLiteral("Hide Details...")};
  const TsxReply texts = AProgram.Ask(QStringLiteral("texts"));
  QStringList found;
  for (int i = 0; i < texts.value(QStringLiteral("texts")).toInt(); ++i) {
    const QString text = texts.value(QStringLiteral("text.%1").arg(i)).remove(QLatin1Char('&')).trimmed();
    if (english.contains(text, Qt::CaseInsensitive))
      found << text;
  }
  return found;
}

// Asks the main window to close as a window manager does.
inline bool CloseWindow(const TsxScreen& AScreen, TsxProgram& AProgram)
{
  const unsigned long window = AProgram.Ask(QStringLiteral("state")).value(QStringLiteral("window")).toULong();
  return sxWindowClose::RequestClose(AScreen.Display().toLatin1().constData(), window);
}

// The files under AFolder (all depths) whose bytes are ABytes.
inline QStringList FilesHolding(const QString& AFolder, const QByteArray& ABytes)
{
  QStringList found;
  QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (QFileInfo(path).size() == ABytes.size() && file.open(QIODevice::ReadOnly) && file.readAll() == ABytes)
      found << path;
  }
  return found;
}

// --- the set-up the walks share ------------------------------------------------------------

#ifdef TALLYRA_DATA_FILE_MAKER
// The screen made ready for a walk over a generated data file: its X server up, the data file
// made in its data folder (AMakerArguments: the maker's arguments after the folder, the number of
// operations first), and openbox running unless AWindowManager is false.
[[nodiscard]] inline ::testing::AssertionResult ReadyScreen(TsxScreen& AScreen, const QStringList& AMakerArguments,
                                                            bool AWindowManager = true)
{
  if (AScreen.Display().isEmpty())
    return ::testing::AssertionFailure() << "no X server";
  QByteArray made;
  const QStringList arguments = QStringList{AScreen.DataFolder()} + AMakerArguments;
  if (const int code = sxTabsHarness::RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), arguments,
                                              AScreen.Environment(), 120000, &made);
      code != 0)
    return ::testing::AssertionFailure() << "the data file maker ended with " << code << ": " << made.toStdString();
  if (AWindowManager && !AScreen.StartWindowManager())
    return ::testing::AssertionFailure() << "the window manager did not start";
  return ::testing::AssertionSuccess();
}
#endif

// The program's first answer, once it has started whole (a failure names what it answered).
[[nodiscard]] inline ::testing::AssertionResult StartedWhole(TsxProgram& AProgram, TsxReply& AStarted)
{
  AStarted = AProgram.WaitStarted();
  if (AStarted.value(QStringLiteral("starting")) != QStringLiteral("0"))
    return ::testing::AssertionFailure() << "the program did not start: " << Describe(AStarted);
  return ::testing::AssertionSuccess();
}

// The program started whole, its window placed as PlaceWindow places it, the page APage in front.
[[nodiscard]] inline ::testing::AssertionResult StartedOnPage(TsxProgram& AProgram, const TsxScreen& AScreen,
                                                              const QString& APage)
{
  TsxReply started;
  if (::testing::AssertionResult whole = StartedWhole(AProgram, started); !whole)
    return whole;
  PlaceWindow(AScreen, started);
  if (!BringPage(AProgram, AScreen, APage))
    return ::testing::AssertionFailure() << "the page " << APage.toStdString() << " did not come to the front: "
                                         << Describe(AProgram.Ask(QStringLiteral("state")));
  return ::testing::AssertionSuccess();
}

// The items AItems chosen one after another from the main window's "Меню", each from the menu
// the one before opens. The link is clicked once: a click the settled window drops is a fault
// to see. Only a walk that opens the menu while the program may still lay out the file it opened
// passes AClicks above 1: the link is then clicked again, up to AClicks in all, while no menu
// shows.
[[nodiscard]] inline bool ChooseFromMainMenu(TsxProgram& AProgram, const TsxScreen& AScreen, const QStringList& AItems,
                                             int AClicks = 1)
{
  TsxReply menu;
  for (int attempt = 0; attempt < AClicks && !menu.values().contains(AItems.value(0)); ++attempt) {
    const TsxReply link = AProgram.Ask(QStringLiteral("label Меню"));
    if (link.value(QStringLiteral("labels")) != QStringLiteral("1") ||
        !AScreen.ClickAt(RectOf(link.value(QStringLiteral("rect.0"))).center())) {
      ADD_FAILURE() << "no link \"Меню\" to click: " << Describe(link);
      return false;
    }
    menu = AProgram.WaitFor(
      QStringLiteral("menu"), [&](const TsxReply& R) { return R.values().contains(AItems.value(0)); }, 5000);
  }
  for (const QString& item : AItems)
    if (!ChooseMenuItem(AProgram, AScreen, item))
      return false;
  return true;
}

// The operations list as painted once it shows cells painted after the last change.
inline TsxReply FreshOperationsList(TsxProgram& AProgram)
{
  return AProgram.WaitFor(QStringLiteral("painted operations"), [](const TsxReply& R) {
    return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("cells")).toInt() > 0 &&
           R.value(QStringLiteral("stale")) == "0";
  });
}

// The index (as text) of the column with the appointment ACode in a painted answer; empty
// without it.
inline QString PaintedColumnOf(const TsxReply& APainted, const QString& ACode)
{
  for (auto it = APainted.begin(); it != APainted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("col.")) && it.value() == ACode)
      return it.key().mid(4);
  return {};
}

// The row (its index as text) of a painted operations list that shows the operation with the ID;
// empty when none does.
inline QString PaintedRowOfOperation(const TsxReply& APainted, const QString& AID)
{
  for (auto it = APainted.begin(); it != APainted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("operation.")) && it.value() == AID)
      return it.key().mid(10);
  return {};
}

} // namespace sxWalk
