// What a daily user sees of an operation's comment and tags, in the real program under openbox
// on a screen of 1280 × 800 (and 1024 × 768): the comments of several lines a file holds (line
// ends of either kind, an empty first line, a first line wider than the column) show in the
// operations list as the lines their rows hold, the rest marked, never run together on one line;
// in the expense dialog the tag "Новый год" shows whole inside the tags' field, and the tag
// selector opens where "Ok" and "Отмена" stay in sight, so a click on "Ok" lands there.

#include "sxWalkSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using namespace sxWalk;
using sxTabsHarness::RunTool;

// The program over a small generated file, its window over the whole width of a screen of
// 1280 × 800 under openbox, the operations list in front.
struct TsxWalk
{
  // ASize: the screen's; AWindow: where the program's window is put on it.
  explicit TsxWalk(const QString& ASize = QStringLiteral("1280x800"), const QRect& AWindow = QRect(0, 0, 1280, 760))
    : Screen(QStringLiteral("comment-tags"), ASize),
      Window(AWindow)
  {}

  TsxScreen Screen;
  QRect Window;
  std::unique_ptr<TsxProgram> Program;
  // The title of the dialog opened last.
  QString Title;

  // AMade: the data file maker's arguments after the folder.
  bool Start(const QStringList& AMade = {QStringLiteral("60")})
  {
    if (Screen.Display().isEmpty()) {
      ADD_FAILURE() << "no X server";
      return false;
    }
    if (!Screen.StartWindowManager())
      return false;
    // The Russian layout, as a Russian user types: xdotool finds every letter typed on a key of
    // its own instead of binding a spare key to each in turn, which a busy program may read
    // after the binding has moved on to the next letter.
    if (RunTool(sxTabsHarness::Tool(QStringLiteral("setxkbmap")), {QStringLiteral("-layout"), QStringLiteral("ru")},
                Screen.Environment()) != 0) {
      ADD_FAILURE() << "setxkbmap could not set the Russian layout";
      return false;
    }
    QByteArray made;
    if (RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), QStringList{Screen.DataFolder()} + AMade, Screen.Environment(),
                120000, &made) != 0) {
      ADD_FAILURE() << made.toStdString();
      return false;
    }
    Program = std::make_unique<TsxProgram>(Screen);
    const TsxReply started = Program->WaitStarted();
    if (started.value("starting") != "0") {
      ADD_FAILURE() << Describe(started);
      return false;
    }
    const QString window = started.value(QStringLiteral("window"));
    Screen.XDo({QStringLiteral("windowmove"), window, QString::number(Window.x()), QString::number(Window.y())});
    Screen.XDo(
      {QStringLiteral("windowsize"), window, QString::number(Window.width()), QString::number(Window.height())});
    Screen.XDo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    // The program sees its window where the X server shows it, settled.
    Program->WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
      const QRect client = RectOf(R.value(QStringLiteral("client.rect")));
      return !client.isEmpty() && client == SettledClientArea(Screen, window);
    });
    if (!BringPage(*Program, Screen, QStringLiteral("operations"))) {
      ADD_FAILURE() << "the operations list does not come forward: " << Describe(Program->Ask(QStringLiteral("state")));
      return false;
    }
    return true;
  }

  // Opens the dialog of the operation shown in the row ARow ("Изменить операцию" of its menu).
  bool OpenDialog(const QString& ARow)
  {
    if (!RightClickRow(*Program, Screen, QStringLiteral("operations"), ARow.toInt()) ||
        !ChooseMenuItem(*Program, Screen, QStringLiteral("Изменить операцию")))
      return false;
    const TsxReply dialog = Program->WaitFor(
      QStringLiteral("state"), [](const TsxReply& R) { return R.contains(QStringLiteral("dialog.category")); });
    if (!dialog.contains(QStringLiteral("dialog.category"))) {
      ADD_FAILURE() << "no dialog of the operation: " << Describe(dialog);
      return false;
    }
    Title = dialog.value(QStringLiteral("modal"));
    return true;
  }

  // The dialog's button (or link) titled AText where it shows; empty when it does not.
  QRect Button(const QString& AText)
  {
    return RectOf(Program->Ask(QStringLiteral("button ") + AText).value(QStringLiteral("rect.0")));
  }

  bool DialogClosed()
  {
    return Program
      ->WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("modal")).isEmpty(); })
      .value(QStringLiteral("modal"))
      .isEmpty();
  }
};

// The row of the month shown with the key AKey (its title); empty when none shows.
QString RowWithKey(const TsxReply& APainted, const QString& AKey)
{
  for (auto it = APainted.begin(); it != APainted.end(); ++it)
    if (it.key().startsWith(QStringLiteral("row.")) && it.value() == AKey)
      return it.key().mid(4);
  return {};
}

// An operation on the screen (its row and ID) without a comment; with AExpense, an expense: its
// month's figure, which sums it, reads below zero.
std::pair<QString, QString> OperationOnScreen(const TsxReply& APainted, bool AExpense)
{
  const QString fact = PaintedColumnOf(APainted, QStringLiteral("FactSumms"));
  const QString comments = PaintedColumnOf(APainted, QStringLiteral("Comments"));
  for (auto it = APainted.begin(); it != APainted.end(); ++it) {
    if (!it.key().startsWith(QStringLiteral("operation.")))
      continue;
    const QString row = it.key().mid(10);
    if (!APainted.value(QStringLiteral("cell.%1.%2").arg(row, comments)).isEmpty())
      continue;
    const QString month = RowWithKey(APainted, APainted.value(QStringLiteral("parent.") + row));
    const QString monthFigure = APainted.value(QStringLiteral("cell.%1.%2").arg(month, fact));
    if (AExpense && !monthFigure.startsWith(QLatin1Char('-')) && !monthFigure.startsWith(QChar(0x2212)))
      continue;
    return {row, it.value()};
  }
  return {};
}

} // namespace

// The file holds six comments of today's expenses (the data file maker's --comments); a row of
// the list holds one line of its font, so each shows its first line that is not empty, marked
// when more follows, and cut with the mark where the column ends.
TEST(CommentAndTags, CommentsOfSeveralLinesShowTheLinesTheirRowsHoldTheRestMarked)
{
  TsxWalk w;
  ASSERT_TRUE(w.Start({QStringLiteral("60"), QStringLiteral("--comments")}));
  const struct
  {
    const char* Comment;
    const char* Drawn; // what the cell shows; empty: the comment whole on its one line
    bool Cut;          // the shown line is cut at the column's end, so only its start is known
  } cases[] = {
    {"Хлеб", "", false},
    {"Подарки\nдетям", "Подарки…", false},
    {"Раз\nдва\nтри\nчетыре\nпять", "Раз…", false},
    {"Обед\r\nс коллегами", "Обед…", false},
    {"\nПосле пустой строки", "После пустой строки", false},
    {"Очень длинная первая строка комментария, шире любой колонки списка операций на экране\nвторая", "Очень", true},
  };
  // The probe writes a cell's text on one line, its line ends as blanks.
  const auto oneLine = [](const char* AText) {
    return QString::fromUtf8(AText)
      .replace(QLatin1Char('\r'), QLatin1Char(' '))
      .replace(QLatin1Char('\n'), QLatin1Char(' '));
  };
  const auto rowOfComment = [&](const TsxReply& APainted, const QString& AColumn, const char* AComment) {
    for (auto it = APainted.begin(); it != APainted.end(); ++it)
      if (it.key().startsWith(QStringLiteral("cell.")) && it.key().endsWith(QLatin1Char('.') + AColumn) &&
          it.value() == oneLine(AComment))
        return it.key().mid(5).section(QLatin1Char('.'), 0, 0);
    return QString();
  };
  TsxReply painted;
  QString comments;
  QElapsedTimer clock;
  clock.start();
  // Today's expenses in view, each of its comments painted.
  const auto allShown = [&] {
    for (const auto& c : cases)
      if (rowOfComment(painted, comments, c.Comment).isEmpty())
        return false;
    return true;
  };
  do {
    painted = FreshOperationsList(*w.Program);
    comments = PaintedColumnOf(painted, QStringLiteral("Comments"));
  } while (!allShown() && clock.elapsed() < 10000);
  ASSERT_FALSE(comments.isEmpty()) << Describe(painted);
  ASSERT_TRUE(allShown()) << "today's commented expenses are not all in view: " << Describe(painted);
  for (const auto& c : cases) {
    SCOPED_TRACE(oneLine(c.Comment).toStdString());
    const QString row = rowOfComment(painted, comments, c.Comment);
    const QString key = QStringLiteral("%1.%2").arg(row, comments);
    const QString drawn = painted.value(QStringLiteral("drawn.") + key, painted.value(QStringLiteral("cell.") + key));
    const int rowHeight = RectOf(painted.value(QStringLiteral("rowrect.") + row)).height();
    if (!*c.Drawn)
      EXPECT_EQ(drawn.toStdString(), c.Comment) << "in a row " << rowHeight << " px high";
    else if (!c.Cut)
      EXPECT_EQ(drawn.toStdString(), c.Drawn) << "in a row " << rowHeight << " px high";
    else
      EXPECT_TRUE(drawn.startsWith(QString::fromUtf8(c.Drawn)) && drawn.endsWith(QStringLiteral("…")) &&
                  !drawn.contains(QStringLiteral("вторая")))
        << drawn.toStdString();
  }
  EXPECT_EQ(painted.value(QStringLiteral("stale")), "0") << Describe(painted);
}

namespace {

// In the expense dialog: "Новый год" added as a tag shows whole in the tags' field, with the
// comment opened above it too; the selector opened then leaves "Ok" and "Отмена" uncovered, and
// a click on "Ok" takes the tag to the operation.
void TheTagShowsWholeAndTheSelectorLeavesOk(TsxWalk& w)
{
  ASSERT_TRUE(w.Start());
  const TsxReply before = FreshOperationsList(*w.Program);
  const QString tagsColumn = PaintedColumnOf(before, QStringLiteral("Tags"));
  const auto [row, id] = OperationOnScreen(before, true);
  ASSERT_FALSE(id.isEmpty()) << "no expense on the screen: " << Describe(before);
  ASSERT_TRUE(w.OpenDialog(row));
  ASSERT_EQ(w.Title.toStdString(), "Расходы");

  // The tags' field by Alt+4; "Новый год" added through " Добавить метку ": the question for its
  // name at once, or the selector's "Создать новую метку" first when tags are offered.
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("key"), QStringLiteral("alt+4")}));
  const TsxReply field = w.Program->WaitFor(QStringLiteral("tags"),
                                            [](const TsxReply& R) { return R.value(QStringLiteral("clouds")) == "1"; });
  ASSERT_EQ(field.value("clouds"), "1") << "Alt+4 showed no tags' field: " << Describe(field);
  const QRect add = w.Button(QStringLiteral("Добавить метку"));
  ASSERT_FALSE(add.isEmpty()) << "no \"Добавить метку\"";
  ASSERT_TRUE(w.Screen.ClickAt(add.center()));
  TsxReply asked = w.Program->WaitFor(QStringLiteral("state"), [&](const TsxReply& R) {
    return R.value(QStringLiteral("modal")) == QStringLiteral("Добавить метку") ||
           !w.Program->Ask(QStringLiteral("tags")).value(QStringLiteral("selector")).isEmpty();
  });
  if (asked.value(QStringLiteral("modal")) != QStringLiteral("Добавить метку")) {
    const QRect create = w.Button(QStringLiteral("Создать новую метку"));
    ASSERT_FALSE(create.isEmpty()) << "neither the question nor the selector: " << Describe(asked);
    ASSERT_TRUE(w.Screen.ClickAt(create.center()));
    asked = w.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
      return R.value(QStringLiteral("modal")) == QStringLiteral("Добавить метку");
    });
  }
  ASSERT_EQ(asked.value("modal"), "Добавить метку") << Describe(asked);
  ASSERT_TRUE(w.Screen.XDo(
    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("Новый год")}));
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("key"), QStringLiteral("Return")}));

  // The word "Новый год" inside the field, whole: nothing of it cut at the field's bottom, and
  // as tall as its font's line; so also once the comment opens above it (Alt+2) and takes room.
  const auto wholeWord = [&w](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    const TsxReply tags = w.Program->WaitFor(
      QStringLiteral("tags"), [](const TsxReply& R) { return R.values().contains(QStringLiteral("Новый год")); });
    QString word;
    for (auto it = tags.begin(); it != tags.end() && word.isEmpty(); ++it)
      if (it.key().startsWith(QStringLiteral("word.0.")) && it.value() == QStringLiteral("Новый год"))
        word = it.key().mid(5);
    ASSERT_FALSE(word.isEmpty()) << "the tag does not show in the field: " << Describe(tags);
    const QRect cloud = RectOf(tags.value(QStringLiteral("cloud.0")));
    const QRect whole = RectOf(tags.value(QStringLiteral("wordrect.") + word));
    const QRect shown = RectOf(tags.value(QStringLiteral("wordshown.") + word));
    EXPECT_TRUE(cloud.contains(whole)) << "the word at " << whole.y() << ".." << whole.bottom() << " in a field at "
                                       << cloud.y() << ".." << cloud.bottom();
    EXPECT_EQ(shown, whole) << "of the word only " << shown.height() << " of " << whole.height() << " px show";
    EXPECT_GE(whole.height(), tags.value(QStringLiteral("wordline.") + word).toInt())
      << "the word is lower than its font's line";
  };
  wholeWord("the tag added");
  ASSERT_TRUE(w.Screen.XDo({QStringLiteral("key"), QStringLiteral("alt+2")}));
  const TsxReply comment = w.Program->WaitFor(QStringLiteral("state"), [](const TsxReply& R) {
    return R.value(QStringLiteral("dialog.comment")) == QLatin1String("1");
  });
  ASSERT_EQ(comment.value("dialog.comment"), "1") << Describe(comment);
  wholeWord("the comment opened above");

  // The selector from " Добавить метку " again: "Ok" and "Отмена" stay uncovered.
  const QRect addAgain = w.Button(QStringLiteral("Добавить метку"));
  ASSERT_FALSE(addAgain.isEmpty());
  ASSERT_TRUE(w.Screen.ClickAt(addAgain.center()));
  const TsxReply open = w.Program->WaitFor(
    QStringLiteral("tags"), [](const TsxReply& R) { return !R.value(QStringLiteral("selector")).isEmpty(); });
  const QRect selector = RectOf(open.value(QStringLiteral("selector")));
  ASSERT_FALSE(selector.isEmpty()) << "the selector did not open: " << Describe(open);
  const QRect ok = w.Button(QStringLiteral("Ok"));
  const QRect cancel = w.Button(QStringLiteral("Отмена"));
  ASSERT_FALSE(ok.isEmpty());
  ASSERT_FALSE(cancel.isEmpty());
  EXPECT_FALSE(selector.intersects(ok)) << "the selector " << Describe(open) << " covers Ok at " << ok.x() << ","
                                        << ok.y();
  EXPECT_FALSE(selector.intersects(cancel)) << "the selector covers Отмена";

  // A click on "Ok" lands: the dialog closes and the expense carries the tag.
  ASSERT_TRUE(w.Screen.ClickAt(ok.center()));
  ASSERT_TRUE(w.DialogClosed()) << "the click on Ok did not reach it";
  TsxReply after;
  QElapsedTimer clock;
  clock.start();
  do {
    after = FreshOperationsList(*w.Program);
  } while (!after.value(QStringLiteral("cell.%1.%2").arg(PaintedRowOfOperation(after, id), tagsColumn))
              .contains(QStringLiteral("Новый год")) &&
           clock.elapsed() < 10000);
  EXPECT_TRUE(after.value(QStringLiteral("cell.%1.%2").arg(PaintedRowOfOperation(after, id), tagsColumn))
                .contains(QStringLiteral("Новый год")))
    << Describe(after);
  EXPECT_TRUE(w.Program->Running());
}

} // namespace

TEST(CommentAndTags, TheTagShowsWholeInItsFieldAndItsSelectorLeavesOkToBeClicked)
{
  TsxWalk w;
  TheTagShowsWholeAndTheSelectorLeavesOk(w);
}

// A screen of 1024 × 768, the program's window low on it: the dialog opens near the screen's
// bottom edge, where the selector has no room under its link.
TEST(CommentAndTags, NearTheBottomOfASmallScreenTheSelectorLeavesOkToBeClicked)
{
  TsxWalk w(QStringLiteral("1024x768"), QRect(0, 420, 1024, 340));
  TheTagShowsWholeAndTheSelectorLeavesOk(w);
}
