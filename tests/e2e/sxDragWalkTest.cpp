// Dragging with the real pointer under openbox, over a file of 3000 operations: on the main
// table, the operations, the portfolio, the tags page and a category's tab, a press on a cell of
// each kind (a column header, a group's title and figure, a category's title and figures) moved
// onto a cell of each other kind and let go. The program lives through every one: a drop that
// the grid accepts asks its question or opens its dialog (answered with Escape, so nothing
// changes), any other ends without one; afterwards the main table still shows what it showed
// before.

#include "sxWalkSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

using namespace sxWalk;

// A cell of a grid as the painted reply names it ("row.col") and where its middle shows.
struct TsxCell
{
  QString Kind;
  QString Key;
  QPoint Center;
};

// Cells of every kind the grid shows now: a column header over a figure, a row with rows under
// it (a group) at its title and at a figure, and a row without any at its title, at a figure,
// at a figure further right and at the last column shown.
std::vector<TsxCell> CellKinds(const TsxReply& APainted)
{
  std::vector<int> rows;
  std::vector<int> cols;
  std::set<QString> parents;
  for (auto it = APainted.begin(); it != APainted.end(); ++it) {
    if (it.key().startsWith(QStringLiteral("rowrect.")))
      rows.push_back(it.key().mid(8).toInt());
    else if (it.key().startsWith(QStringLiteral("col.")))
      cols.push_back(it.key().mid(4).toInt());
    else if (it.key().startsWith(QStringLiteral("parent.")) && !it.value().isEmpty())
      parents.insert(it.value());
  }
  const auto rowRect = [&](int ARow) { return RectOf(APainted.value(QStringLiteral("rowrect.%1").arg(ARow))); };
  const auto colRect = [&](int ACol) { return RectOf(APainted.value(QStringLiteral("colrect.%1").arg(ACol))); };
  const auto shown = [&](int ARow, int ACol) { return APainted.contains(QStringLiteral("cell.%1.%2").arg(ARow).arg(ACol)); };
  std::sort(rows.begin(), rows.end(), [&](int A, int B) { return rowRect(A).top() < rowRect(B).top(); });
  std::sort(cols.begin(), cols.end(), [&](int A, int B) { return colRect(A).left() < colRect(B).left(); });
  std::vector<TsxCell> cells;
  if (rows.size() < 2 || cols.size() < 3)
    return cells;
  // The first group, and the first row without rows under it that shows three figures (any
  // row that does where none without rows does), below the headers (a header row stands where
  // the columns' rectangles do).
  const auto figuresOf = [&](int ARow) {
    std::vector<int> figures;
    for (size_t c = 1; c < cols.size(); ++c)
      if (shown(ARow, cols[c]))
        figures.push_back(cols[c]);
    return figures;
  };
  int group = -1, leaf = -1, any = -1;
  for (int row : rows) {
    if (rowRect(row).top() <= colRect(cols.back()).top())
      continue;
    const bool hasRows = parents.count(APainted.value(QStringLiteral("row.%1").arg(row))) > 0;
    if (hasRows && group < 0)
      group = row;
    if (figuresOf(row).size() >= 3) {
      if (!hasRows && leaf < 0)
        leaf = row;
      if (any < 0 && row != group)
        any = row;
    }
  }
  if (leaf < 0)
    leaf = any;
  if (leaf < 0)
    return cells;
  // The figures' columns that row shows, left to right.
  const std::vector<int> figures = figuresOf(leaf);
  const int figure = figures.front();
  const int further = figures[figures.size() / 2];
  const int last = figures.back();
  const auto add = [&](const QString& AKind, const QString& AKey, QPoint ACenter) {
    cells.push_back({AKind, AKey, ACenter});
  };
  const auto at = [&](int ARow, int ACol) { return QPoint(colRect(ACol).center().x(), rowRect(ARow).center().y()); };
  // The column headers stand above the first row the grid scrolls (the column's rectangle is
  // its node's in the first row shown, a header).
  if (colRect(figure).bottom() < rowRect(rows.front()).top())
    add(QStringLiteral("a column header"), QStringLiteral("header.%1").arg(figure), colRect(figure).center());
  if (group >= 0) {
    add(QStringLiteral("a group's title"), QStringLiteral("%1.%2").arg(group).arg(cols.front()), at(group, cols.front()));
    if (shown(group, figure))
      add(QStringLiteral("a group's figure"), QStringLiteral("%1.%2").arg(group).arg(figure), at(group, figure));
  }
  add(QStringLiteral("a title"), QStringLiteral("%1.%2").arg(leaf).arg(cols.front()), at(leaf, cols.front()));
  add(QStringLiteral("a figure"), QStringLiteral("%1.%2").arg(leaf).arg(figure), at(leaf, figure));
  add(QStringLiteral("a figure further right"), QStringLiteral("%1.%2").arg(leaf).arg(further), at(leaf, further));
  add(QStringLiteral("the last column"), QStringLiteral("%1.%2").arg(leaf).arg(last), at(leaf, last));
  return cells;
}

class TsxDragger
{
public:
  TsxDragger(TsxProgram& AProgram, const TsxScreen& AScreen) : FProgram(AProgram), FScreen(AScreen) {}

  // Drags from one cell onto another with the left button and lets go; answers a question or
  // dialog the drop brings with Escape. False when the program stops answering.
  bool Drag(const QString& AGrid, const TsxCell& AFrom, const TsxCell& ATo, const std::vector<TsxCell>& AMarks)
  {
    const auto at = [](QPoint P) { return QStringList{QString::number(P.x()), QString::number(P.y())}; };
    const QPoint middle = (AFrom.Center + ATo.Center) / 2 + QPoint(0, 3);
    FScreen.XDo(QStringList{QStringLiteral("mousemove")} + at(AFrom.Center));
    FScreen.XDo({QStringLiteral("mousedown"), QStringLiteral("1")});
    FScreen.XDo(QStringList{QStringLiteral("mousemove")} + at(AFrom.Center + QPoint(8, 4)));
    FScreen.XDo(QStringList{QStringLiteral("mousemove")} + at(middle));
    FScreen.XDo(QStringList{QStringLiteral("mousemove")} + at(ATo.Center));
    FScreen.XDo({QStringLiteral("mouseup"), QStringLiteral("1")});
    // The pointer then rests on a cell the drag did not touch: once the program has seen it
    // there, every event before has been handled.
    const TsxCell* mark = nullptr;
    for (const TsxCell& cell : AMarks)
      if (!cell.Kind.contains(QStringLiteral("header")) && cell.Key != AFrom.Key && cell.Key != ATo.Key &&
          cell.Key != FLastMark) {
        mark = &cell;
        break;
      }
    if (!mark)
      return false;
    FLastMark = mark->Key;
    const QString there = QStringLiteral("%1,%2").arg(mark->Center.x()).arg(mark->Center.y());
    FScreen.XDo(QStringList{QStringLiteral("mousemove")} + at(mark->Center));
    const TsxReply pointer = FProgram.WaitFor(QStringLiteral("pointer ") + AGrid, [&](const TsxReply& R) {
      // A window the drop opened takes the pointer's events from then on.
      return R.value(QStringLiteral("mouse")) == there || !R.value(QStringLiteral("modal")).isEmpty() ||
             R.value(QStringLiteral("popup")) == "1";
    }, 30000);
    FLastReply = pointer;
    if (pointer.value(QStringLiteral("mouse")) != there && pointer.value(QStringLiteral("modal")).isEmpty() &&
        pointer.value(QStringLiteral("popup")) != "1")
      return false;
    if (pointer.value(QStringLiteral("popup")) == "1") {
      // A press on a header's menu button opened the column's menu: closed unused.
      ++FMenus;
      FScreen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
      return FProgram.WaitFor(QStringLiteral("pointer ") + AGrid,
                              [](const TsxReply& R) { return R.value(QStringLiteral("popup")) == "0"; }, 30000)
               .value(QStringLiteral("popup")) == "0";
    }
    if (!pointer.value(QStringLiteral("modal")).isEmpty()) {
      // The drop asked its question or opened its dialog: answered with Escape.
      ++FAnswered[AGrid];
      FScreen.XDo({QStringLiteral("key"), QStringLiteral("Escape")});
      return FProgram.WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); },
                              30000)
               .value(QStringLiteral("modal"))
               .isEmpty();
    }
    EXPECT_EQ(pointer.value("dragging"), "0") << Describe(pointer);
    return true;
  }

  // For every pair of kinds, a drag from the first onto the second.
  void EveryPair(const QString& AGrid)
  {
    const TsxReply painted = FProgram.WaitFor(QStringLiteral("painted ") + AGrid, [](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("stale")) == "0" &&
             R.value(QStringLiteral("cells")).toInt() > 0;
    }, 60000);
    const std::vector<TsxCell> cells = CellKinds(painted);
    ASSERT_GE(cells.size(), 4u) << "too few kinds of cells on " << AGrid.toStdString() << ": " << Describe(painted);
    for (const TsxCell& from : cells)
      for (const TsxCell& to : cells) {
        if (from.Key == to.Key)
          continue;
        SCOPED_TRACE((AGrid + QStringLiteral(": from ") + from.Kind + QStringLiteral(" (") + from.Key +
                      QStringLiteral(") onto ") + to.Kind + QStringLiteral(" (") + to.Key + QStringLiteral(")"))
                       .toStdString());
        ASSERT_TRUE(Drag(AGrid, from, to, cells)) << "the program does not answer after the drag: " << Describe(FLastReply);
        ASSERT_TRUE(FProgram.Running()) << "the program died";
        ++FDrags;
      }
  }

  int Drags() const { return FDrags; }
  int Answered(const QString& AGrid) const { return FAnswered.value(AGrid); }
  int Menus() const { return FMenus; }

private:
  TsxProgram& FProgram;
  const TsxScreen& FScreen;
  QString FLastMark;
  int FDrags = 0;
  int FMenus = 0;
  TsxReply FLastReply;
  QMap<QString, int> FAnswered;
};

} // namespace

TEST(DragWalk, EveryGridTakesADragFromEachKindOfCellOntoEachOther)
{
  TsxScreen screen(QStringLiteral("drags"));
  ASSERT_TRUE(ReadyScreen(screen, {QStringLiteral("3000"), QStringLiteral("--portfolio")}));
  TsxProgram program(screen);
  TsxReply started;
  ASSERT_TRUE(StartedWhole(program, started));
  PlaceWindow(screen, started);
  TsxDragger dragger(program, screen);

  // What the main table shows before: every drop below is answered with Escape, so it shows
  // the same after.
  const QString file = screen.DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const int year = QDate::currentDate().year();
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
  const QStringList before = FiguresDifferFromTheFile(program, file, year);
  // The table opens on this month; scrolled back to January, a drag onto a title can move it no
  // further left, and the cells keep the places the walk read.
  ASSERT_EQ(CellInView(program, screen, QStringLiteral("cell fact:%1 #expenses").arg(QDate(year, 1, 1).toString(Qt::ISODate)))
              .value(QStringLiteral("visible")),
            "1");
  {
    SCOPED_TRACE("the main table");
    dragger.EveryPair(QStringLiteral("money"));
    // A figure dropped on another month of its row asks before it copies the operations.
    EXPECT_GT(dragger.Answered(QStringLiteral("money")), 0);
  }
  for (const char* page : {"operations", "portfolio"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(BringPage(program, screen, QString::fromLatin1(page)));
    dragger.EveryPair(QString::fromLatin1(page));
  }
  {
    SCOPED_TRACE("the tags page");
    ASSERT_TRUE(ChooseFromMainMenu(program, screen, {QStringLiteral("Закладки"), QStringLiteral("Метки")}));
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("tags")));
    dragger.EveryPair(QStringLiteral("tags"));
  }
  {
    SCOPED_TRACE("a category's tab");
    ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
    const TsxReply painted = program.WaitFor(QStringLiteral("painted money"), [](const TsxReply& R) {
      return R.value(QStringLiteral("stale")) == "0" && R.value(QStringLiteral("cells")).toInt() > 0;
    });
    // The category row shown below a group, with no rows under it, that shows the most
    // figures: its title's menu opens it on a tab.
    QSet<QString> parents;
    for (auto it = painted.begin(); it != painted.end(); ++it)
      if (it.key().startsWith(QStringLiteral("parent.")))
        parents.insert(it.value());
    QString row;
    int most = 0;
    for (auto it = painted.begin(); it != painted.end(); ++it)
      if (it.key().startsWith(QStringLiteral("parent.")) && !it.value().isEmpty() &&
          !parents.contains(painted.value(QStringLiteral("row.") + it.key().mid(7)))) {
        int figures = 0;
        for (auto cell = painted.begin(); cell != painted.end(); ++cell)
          if (cell.key().startsWith(QStringLiteral("cell.") + it.key().mid(7) + QLatin1Char('.')) && !cell.value().isEmpty())
            ++figures;
        if (figures > most) {
          most = figures;
          row = it.key().mid(7);
        }
      }
    ASSERT_FALSE(row.isEmpty()) << Describe(painted);
    const QRect title = RectOf(painted.value(QStringLiteral("rowrect.") + row));
    ASSERT_TRUE(screen.ClickAt(title.center(), 3));
    ASSERT_TRUE(ChooseMenuItem(program, screen, QStringLiteral("Показать на отдельной закладке")));
    const TsxReply tab = program.WaitFor(QStringLiteral("painted tab"), [](const TsxReply& R) {
      return R.value(QStringLiteral("shown")) == "1" && R.value(QStringLiteral("stale")) == "0" &&
             R.value(QStringLiteral("cells")).toInt() > 0;
    }, 60000);
    ASSERT_EQ(tab.value("shown"), "1") << Describe(tab);
    dragger.EveryPair(QStringLiteral("tab"));
  }
  EXPECT_GT(dragger.Drags(), 100);
  std::fprintf(stderr, "%d drags; drops answered: main table %d, portfolio %d; column menus closed %d\n",
               dragger.Drags(), dragger.Answered(QStringLiteral("money")), dragger.Answered(QStringLiteral("portfolio")),
               dragger.Menus());

  // Every drop was answered with Escape: the main table shows what it showed before.
  ASSERT_TRUE(BringPage(program, screen, QStringLiteral("money")));
  EXPECT_EQ(FiguresDifferFromTheFile(program, file, year), before);
  if (::testing::Test::HasFailure())
    screen.Screenshot(screen.Home() + QStringLiteral("/failed-drags.png"));
  ASSERT_TRUE(CloseWindow(screen, program));
  AnswerMessages(program, screen, {QStringLiteral("Нет"), QStringLiteral("OK")});
  program.WaitExit(60000);
}
