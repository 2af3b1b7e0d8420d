// The test probe's answers over a main window on a new file: what it finds, and what it
// refuses.

#include "support/sxTestSupport.h"
#include "ui/frmMain.h"
#include "ui/sxTestProbe.h"

#include "grid/sxPaintedTexts.h"
#include "platform/sxClock.h"

#include <QCoreApplication>
#include <QDate>
#include <QWindow>
#include <gtest/gtest.h>

#include <optional>

namespace {

QString Today()
{
  return sxClock::Today().toString(Qt::ISODate);
}

} // namespace

// The start is not told over before the window stands on the screen: a walk that sizes the
// window earlier would have its size undone by the one the window was shown with.
TEST(sxTestProbe, TellsTheStartOverOnceTheWindowStandsOnTheScreen)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  ASSERT_FALSE(form.Starting());
  // The platform tells the window it is exposed at the next turn of the event loop.
  ASSERT_FALSE(form.windowHandle()->isExposed());
  EXPECT_TRUE(sxTestProbe::Answer(&form, QStringLiteral("state")).contains(QStringLiteral("\nstarting=1\n")));
  QCoreApplication::processEvents();
  ASSERT_TRUE(form.windowHandle()->isExposed());
  EXPECT_TRUE(sxTestProbe::Answer(&form, QStringLiteral("state")).contains(QStringLiteral("\nstarting=0\n")));
  form.close();
}

TEST(sxTestProbe, AnswersOverANewFile)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  QCoreApplication::processEvents();

  struct TsxCase
  {
    const char* Name;
    QString Request;
    QStringList Expected; // lines the reply holds
  };
  const QString vegetables = QStringLiteral("Овощи, зелень");
  const TsxCase cases[] = {
    {"state", "state", {"page=settings", "requested=settings", "starting=0", "modal="}},
    {"a leaf category's fact cell", "cell fact:" + Today() + " " + vegetables, {"found=1", "value=0.00"}},
    {"a plan cell", "cell plan:" + Today() + " " + vegetables, {"found=1", "value=0.00"}},
    {"the year total of the expenses", "cell year #expenses", {"found=1", "value=0.00", "parent="}},
    {"the saldo", "cell fact:" + Today() + " #saldo", {"found=1"}},
    {"a row that is not there", "cell year Нет такой строки", {"found=0"}},
    {"a column that is not there", "cell fact:not-a-date #expenses", {"found=0"}},
    {"an unknown request", "paint", {"error=unknown request: paint"}},
    {"a cell request without a row", "cell year", {"error=unknown request: cell year"}},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QStringList reply = sxTestProbe::Answer(&form, c.Request).split(QLatin1Char('\n'));
    for (const QString& line : c.Expected)
      EXPECT_TRUE(reply.contains(line)) << line.toStdString() << " not in: " << reply.join('|').toStdString();
  }

  // A category under a group names the group; the rows list holds it.
  const QString cell = sxTestProbe::Answer(&form, "cell fact:" + Today() + " " + vegetables);
  EXPECT_TRUE(cell.contains(QStringLiteral("\nparent=")));
  EXPECT_FALSE(cell.contains(QStringLiteral("\nparent=\n")));
  EXPECT_TRUE(sxTestProbe::Answer(&form, QStringLiteral("rows")).contains(QStringLiteral("=") + vegetables + "\n"));
  form.close();
}

// What the grids painted, as it stands on the screen: read only while the record is on; a
// fresh window shows every cell of the main table with its text, and a grid of a page that
// is not shown has no cells on the screen.
TEST(sxTestProbe, AnswersWhatTheGridsPainted)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  EXPECT_TRUE(sxTestProbe::Answer(nullptr, QStringLiteral("painted money")).startsWith(QStringLiteral("error=")))
    << "nothing is recorded while the probe is off";
  sxPaintedTexts::SetRecording(true);
  {
    TfrmMain form;
    form.resize(1000, 700);
    form.show();
    // A new file opens on the settings page: the main table is brought to the front.
    for (int i = 0; i < form.Pages()->PageCount(); ++i)
      if (form.Pages()->GetMoneyPageByIndex(i) == TsxMoneyPage::mpgMoneyControl)
        form.Pages()->SetActivePage(i);
    for (int i = 0; i < 10; ++i)
      QCoreApplication::processEvents();
    const QStringList money = sxTestProbe::Answer(&form, QStringLiteral("painted money")).split(QLatin1Char('\n'));
    EXPECT_TRUE(money.contains(QStringLiteral("shown=1"))) << money.join('|').toStdString();
    EXPECT_TRUE(money.contains(QStringLiteral("stale=0"))) << money.join('|').toStdString();
    EXPECT_FALSE(money.contains(QStringLiteral("cells=0"))) << money.join('|').toStdString();
    const QString cell = sxTestProbe::Answer(&form, "cell fact:" + Today() + " #expenses");
    if (cell.contains(QStringLiteral("\nvisible=1"))) {
      EXPECT_TRUE(cell.contains(QStringLiteral("\npainted=0\n"))) << cell.toStdString();
    }
    const QStringList operations =
      sxTestProbe::Answer(&form, QStringLiteral("painted operations")).split(QLatin1Char('\n'));
    EXPECT_TRUE(operations.contains(QStringLiteral("shown=0"))) << operations.join('|').toStdString();
    EXPECT_TRUE(operations.contains(QStringLiteral("cells=0"))) << operations.join('|').toStdString();
    EXPECT_TRUE(sxTestProbe::Answer(&form, QStringLiteral("painted nothing")).startsWith(QStringLiteral("error=")));

    // Each painted cell's row and column are named: the row by its key, title and parent, the
    // column by its code; "at" tells where a painted cell shows, and nothing for a cell off
    // the grid or of a grid not shown.
    QString painted;
    for (const QString& line : money)
      if (line.startsWith(QStringLiteral("cell.")) && line.section(QLatin1Char('='), 1).toDouble() == 0 &&
          !line.section(QLatin1Char('='), 1).isEmpty() && line.section(QLatin1Char('='), 1).at(0).isDigit()) {
        painted = line.section(QLatin1Char('='), 0, 0).mid(5);
        break;
      }
    ASSERT_FALSE(painted.isEmpty()) << money.join('|').toStdString();
    const QString row = painted.section(QLatin1Char('.'), 0, 0);
    const QString col = painted.section(QLatin1Char('.'), 1, 1);
    auto valueOf = [&money](const QString& AKey) {
      for (const QString& line : money)
        if (line.startsWith(AKey + QLatin1Char('=')))
          return std::optional<QString>(line.mid(AKey.size() + 1));
      return std::optional<QString>();
    };
    EXPECT_TRUE(valueOf(QStringLiteral("row.") + row).has_value());
    EXPECT_TRUE(valueOf(QStringLiteral("title.") + row).has_value());
    EXPECT_TRUE(valueOf(QStringLiteral("parent.") + row).has_value());
    EXPECT_TRUE(valueOf(QStringLiteral("col.") + col).value_or(QString()).contains(QStringLiteral("FACT")) ||
                valueOf(QStringLiteral("col.") + col).value_or(QString()).contains(QStringLiteral("Totals")))
      << "column " << col.toStdString() << ": " << money.join('|').toStdString();
    struct TsxAt
    {
      const char* Name;
      QString Request;
      bool Shows;
    };
    const TsxAt ats[] = {
      {"a painted cell", QStringLiteral("at money %1 %2").arg(row, col), true},
      {"a row off the grid", QStringLiteral("at money 100000 %1").arg(col), false},
      {"a grid not shown", QStringLiteral("at operations 1 1"), false},
    };
    for (const TsxAt& at : ats) {
      SCOPED_TRACE(at.Name);
      const QString reply = sxTestProbe::Answer(&form, at.Request);
      ASSERT_TRUE(reply.startsWith(QStringLiteral("rect="))) << reply.toStdString();
      const QStringList parts = reply.trimmed().mid(5).split(QLatin1Char(','));
      ASSERT_EQ(parts.size(), 4) << reply.toStdString();
      EXPECT_EQ(parts[2].toInt() > 0 && parts[3].toInt() > 0, at.Shows) << reply.toStdString();
    }
    EXPECT_TRUE(sxTestProbe::Answer(&form, QStringLiteral("at nothing 1 1")).startsWith(QStringLiteral("error=")));

    // The rows list names each row's parent by the key it lists for that row.
    const QStringList rows = sxTestProbe::Answer(&form, QStringLiteral("rows")).split(QLatin1Char('\n'));
    QStringList keys;
    for (const QString& line : rows)
      if (line.startsWith(QStringLiteral("id.")))
        keys << line.section(QLatin1Char('='), 1);
    int parented = 0;
    for (const QString& line : rows)
      if (line.startsWith(QStringLiteral("parent.")) && !line.section(QLatin1Char('='), 1).isEmpty()) {
        ++parented;
        EXPECT_TRUE(keys.contains(line.section(QLatin1Char('='), 1))) << line.toStdString();
      }
    EXPECT_GT(parented, 0);
    EXPECT_TRUE(sxTestProbe::Answer(&form, QStringLiteral("rows portfolio")).contains(QStringLiteral("\nid.")));
    EXPECT_TRUE(sxTestProbe::Answer(&form, QStringLiteral("rows nothing")).startsWith(QStringLiteral("error=")));
    form.close();
  }
  sxPaintedTexts::SetRecording(false);
}
