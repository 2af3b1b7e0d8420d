// The date box of the operation dialogs: digits typed fill the day, the month and the year in
// turn, the separators skipped over; a date typed into the dialog's box is the operation's date.

#include "ui/sxDateEdit.h"

#include "ui/frmMoneyOperation.h"
#include "ui/sxMoneyEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

QString Line(const QStringList& AFields)
{
  QString s;
  for (const QString& f : AFields)
    s += f + QStringLiteral("\t\b");
  return s;
}

} // namespace

TEST(DateEdit, TypingRulesAsAFunction)
{
  struct Case
  {
    const char* Name;
    QString Typed;
    QDate Expected;
  };
  // The box shows 14.12.2026 and its day is selected.
  const Case cases[] = {
    {"a whole date", QStringLiteral("13.12.2025"), QDate(2025, 12, 13)},
    {"day and month: the year stays", QStringLiteral("13.12"), QDate(2026, 12, 13)},
    {"digits only", QStringLiteral("13122025"), QDate(2025, 12, 13)},
    {"a year of two digits is of this century", QStringLiteral("131225"), QDate(2025, 12, 13)},
    {"single digits closed by separators", QStringLiteral("1.3.2025"), QDate(2025, 3, 1)},
    {"a 4th of the month needs no second digit", QStringLiteral("4.5"), QDate(2026, 5, 4)},
    {"the same without separators", QStringLiteral("45"), QDate(2026, 5, 4)},
    {"a month of one digit", QStringLiteral("13.1"), QDate(2026, 1, 13)},
    {"the 31st waits for a month that has it", QStringLiteral("31.11"), QDate(2026, 11, 30)},
    {"the 31st of a month that has it", QStringLiteral("31.1"), QDate(2026, 1, 31)},
    {"no 39th day: the 9 changes nothing", QStringLiteral("39"), QDate(2026, 12, 3)},
    {"no 13th month: the 3 changes nothing", QStringLiteral("13.13"), QDate(2026, 1, 13)},
    {"a separator on an untouched part moves on", QStringLiteral(".6"), QDate(2026, 6, 14)},
    {"more digits after the year start another year", QStringLiteral("13.12.2025010226"), QDate(2026, 12, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxDateTyping state = sxDateEditRoutines::Start(QDate(2026, 12, 14), {}, 0);
    for (const QChar ch : c.Typed)
      EXPECT_TRUE(sxDateEditRoutines::TypeKey(state, ch)) << ch.toLatin1();
    sxDateEditRoutines::Finish(state);
    EXPECT_EQ(sxDateEditRoutines::DateOf(state), c.Expected);
  }
  TsxDateTyping state = sxDateEditRoutines::Start(QDate(2026, 12, 14), {}, 0);
  EXPECT_FALSE(sxDateEditRoutines::TypeKey(state, QLatin1Char('x')));
}

// "13.12" became "13.1.2026" and after that no digit did anything: the platform's box moved on
// once for the full day and again for the separator, into the year, and stuck there.
TEST(DateEdit, DigitsTypedIntoTheBoxSetItsDate)
{
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* before = new QLineEdit(&window);
  auto* box = new TsxDateEdit(&window);
  layout->addWidget(before);
  layout->addWidget(box);
  box->setDate(QDate(2026, 12, 14));
  window.show();
  QApplication::setActiveWindow(&window);
  before->setFocus();
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), box);

  QTest::keyClicks(box, QStringLiteral("13.12"));
  EXPECT_EQ(box->date(), QDate(2026, 12, 13));
  QTest::keyClicks(box, QStringLiteral(".2025"));
  EXPECT_EQ(box->date(), QDate(2025, 12, 13));
  // Back to the day with the keys, and a second date typed.
  QTest::keyClick(box, Qt::Key_Home);
  QTest::keyClicks(box, QStringLiteral("01.02.2026"));
  EXPECT_EQ(box->date(), QDate(2026, 2, 1));
  // A year of two digits closed by leaving the box.
  QTest::keyClick(box, Qt::Key_Home);
  QTest::keyClicks(box, QStringLiteral("5.3.25"));
  before->setFocus();
  EXPECT_EQ(box->date(), QDate(2025, 3, 5));
}

TEST(DateEdit, ADateTypedInTheExpenseDialogIsTheOperationsDate)
{
  QStringList categories{Line({QStringLiteral("Еда"), QStringLiteral("{B0000000-0000-0000-0000-000000000001}"),
                               QString(), QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"),
                               QStringLiteral("0")})};
  const QString rub = QStringLiteral("{A0000000-0000-0000-0000-00000000000A}");
  QStringList currencies{
    Line({QStringLiteral("Рубль"), rub, rub, QStringLiteral("RUB"), QStringLiteral("1"), QStringLiteral("-1")})};
  QStringList accounts;
  TsxOperationEditData data;
  data.CategoriesList = &categories;
  data.CurrenciesList = &currencies;
  data.AccountsList = &accounts;
  data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
  data.OperationEditData.CategoryID = QUuid::fromString(categories.first().section(QStringLiteral("\t\b"), 1, 1));
  data.OperationEditData.OperationDate = 46370; // 14.12.2026
  data.MinDate = 46357;                        // 01.12.2026
  data.MaxDate = 46387;                        // 31.12.2026
  TfrmMoneyOperation dialog;
  dialog.InitEdit(data, QString(), QString());
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  dialog.edtDate()->setFocus();
  QTest::keyClick(dialog.edtDate(), Qt::Key_Home);
  QTest::keyClicks(dialog.edtDate(), QStringLiteral("03.12"));
  EXPECT_EQ(dialog.edtDate()->date(), QDate(2026, 12, 3));
  dialog.edtValue()->SetValue(250);
  ASSERT_TRUE(dialog.Accept());
  EXPECT_EQ(dialog.OperationInfo().OperationDate, 46359);
  dialog.hide();
}
