// The test probe's answers over a main window on a new file: what it finds, and what it
// refuses.

#include "support/sxTestSupport.h"
#include "ui/frmMain.h"
#include "ui/sxTestProbe.h"

#include "platform/sxClock.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

QString Today()
{
  return sxClock::Today().toString(Qt::ISODate);
}

} // namespace

TEST(sxTestProbe, AnswersOverANewFile)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();

  struct TsxCase
  {
    const char* Name;
    QString Request;
    QStringList Expected; // lines the reply holds
  };
  const QString vegetables = QStringLiteral("Овощи, зелень");
  const TsxCase cases[] = {
    {"state", "state", {"page=money", "requested=settings", "starting=0", "modal="}},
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
