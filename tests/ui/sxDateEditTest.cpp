// The date box of the operation dialogs: digits typed fill the day, the month and the year in
// turn, the separators skipped over; a date typed into the dialog's box is the operation's date.

#include "ui/sxDateEdit.h"

#include "core/sxExceptions.h"
#include "ui/frmExpensesOneCheck.h"
#include "ui/frmMoneyOperation.h"
#include "ui/sxChequeRows.h"
#include "ui/sxMoneyEdit.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using sxTest::Line;

// The lists of an expense dialog offering one category in roubles.
struct TsxExpenseLists
{
  TsxExpenseLists()
  {
    Data.CategoriesList = &Categories;
    Data.CurrenciesList = &Currencies;
    Data.AccountsList = &Accounts;
    Data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    Data.OperationEditData.CategoryID = QUuid::fromString(Categories.first().section(QStringLiteral("\t\b"), 1, 1));
  }
  QStringList Categories{
    Line({QStringLiteral("Еда"), QStringLiteral("{B0000000-0000-0000-0000-000000000001}"), QString(), QString(),
          QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("0")})};
  QStringList Currencies{Line({QStringLiteral("Рубль"), QStringLiteral("{A0000000-0000-0000-0000-00000000000A}"),
                               QStringLiteral("{A0000000-0000-0000-0000-00000000000A}"), QStringLiteral("RUB"),
                               QStringLiteral("1"), QStringLiteral("-1")})};
  QStringList Accounts;
  TsxOperationEditData Data;
};

// The message a refused OK shows; empty when OK was taken.
QString Refusal(TfrmOperation& ADialog)
{
  try {
    ADialog.Accept();
  } catch (const EsxException& E) {
    return E.Message();
  }
  return {};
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
  QStringList categories{
    Line({QStringLiteral("Еда"), QStringLiteral("{B0000000-0000-0000-0000-000000000001}"), QString(), QString(),
          QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("0")})};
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
  data.MinDate = 46357;                         // 01.12.2026
  data.MaxDate = 46387;                         // 31.12.2026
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

TEST(DateEdit, ADateOutsideTheRangeIsRefusedWithTheReason)
{
  const QDate first(2026, 1, 1), last(2026, 12, 31);
  struct Case
  {
    const char* Name;
    QDate Date;
    QDate Min;
    QDate Max;
    bool Refused;
  };
  const Case cases[] = {
    {"inside", QDate(2026, 12, 28), first, last, false},
    {"the first day", first, first, last, false},
    {"the last day", last, first, last, false},
    {"the year before", QDate(2025, 12, 28), first, last, true},
    {"the year after", QDate(2027, 1, 1), first, last, true},
    {"no range: any date", QDate(1999, 5, 5), QDate(), QDate(), false},
    {"no date", QDate(), first, last, true},
  };
  for (const Case& c : cases) {
    const QString text = sxDateEditRoutines::RangeRefusal(c.Date, c.Min, c.Max);
    EXPECT_EQ(!text.isEmpty(), c.Refused) << c.Name;
  }
  // The message names the date, the period open and the way out.
  const QString text = sxDateEditRoutines::RangeRefusal(QDate(2025, 12, 28), first, last);
  for (const QString& part : {QStringLiteral("28.12.2025"), QStringLiteral("2026 год"), QStringLiteral("01.01.2026"),
                              QStringLiteral("31.12.2026"), QStringLiteral("откройте 2025 год")})
    EXPECT_TRUE(text.contains(part)) << part.toStdString() << " not in " << text.toStdString();
}

// With 2026 shown, 28.12.2025 typed into the expense dialog became 01.01.2026 and was stored so;
// while the year was typed the box went on showing 2026.
TEST(DateEdit, ADateOfAnotherYearStaysTypedAndOKSaysWhyItIsRefused)
{
  TsxExpenseLists lists;
  lists.Data.OperationEditData.OperationDate = 46370; // 14.12.2026
  lists.Data.MinDate = 46023;                         // 01.01.2026
  lists.Data.MaxDate = 46387;                         // 31.12.2026
  TfrmMoneyOperation dialog;
  dialog.InitEdit(lists.Data, QString(), QString());
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  QDateEdit* box = dialog.edtDate();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Home);
  QTest::keyClicks(box, QStringLiteral("28.12.20"));
  EXPECT_TRUE(box->text().endsWith(QStringLiteral(".20"))) << box->text().toStdString();
  QTest::keyClicks(box, QStringLiteral("25"));
  EXPECT_EQ(box->date(), QDate(2025, 12, 28));
  EXPECT_EQ(box->text(), QLocale().toString(QDate(2025, 12, 28), box->displayFormat()));
  dialog.edtValue()->SetValue(250);

  const QString refusal = Refusal(dialog);
  EXPECT_TRUE(refusal.contains(QStringLiteral("28.12.2025"))) << refusal.toStdString();
  EXPECT_EQ(box->date(), QDate(2025, 12, 28)) << "the typed date stays until it is mended";

  // The year typed over: 2026 is taken.
  box->setFocus();
  box->setSelectedSection(QDateTimeEdit::YearSection);
  QTest::keyClicks(box, QStringLiteral("2026"));
  EXPECT_TRUE(Refusal(dialog).isEmpty());
  EXPECT_EQ(dialog.OperationInfo().OperationDate, 46384); // 28.12.2026
  dialog.hide();
}

TEST(DateEdit, TheChequeRefusesADateOfAnotherYearAndKeepsIt)
{
  TsxExpenseLists lists;
  lists.Data.OperationEditData.OperationDate = 46370; // 14.12.2026
  lists.Data.MinDate = 46023;                         // 01.01.2026
  lists.Data.MaxDate = 46387;                         // 31.12.2026
  TsxChequeRows rows;
  TfrmExpensesOneCheck dialog;
  dialog.InitCheque(lists.Data, rows, QString());
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  QDateEdit* box = dialog.frCheque()->edtDate();
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Home);
  QTest::keyClicks(box, QStringLiteral("28.12.2025"));
  EXPECT_EQ(box->date(), QDate(2025, 12, 28));
  EXPECT_TRUE(Refusal(dialog).contains(QStringLiteral("28.12.2025")));
  EXPECT_EQ(box->date(), QDate(2025, 12, 28));
  dialog.hide();
}

// An operation of another year opened from a tab was moved to the open period's first day when
// the dialog set its range; kept on its own day it is taken, moved to another day outside the
// period it is refused.
TEST(DateEdit, AnOperationKeptOnItsOwnDayOutsideThePeriodIsTaken)
{
  TsxExpenseLists lists;
  lists.Data.OperationEditData.OperationID = QUuid::createUuid();
  lists.Data.OperationEditData.OperationDate = 45999; // 08.12.2025
  lists.Data.OperationEditData.CurrencySum = 100;
  lists.Data.MinDate = 46023; // 01.01.2026
  lists.Data.MaxDate = 46387; // 31.12.2026
  TfrmMoneyOperation dialog;
  dialog.InitEdit(lists.Data, QString(), QString());
  EXPECT_EQ(dialog.edtDate()->date(), QDate(2025, 12, 8));
  EXPECT_TRUE(Refusal(dialog).isEmpty());
  EXPECT_EQ(dialog.OperationInfo().OperationDate, 45999);
  dialog.edtDate()->setDate(QDate(2025, 12, 9));
  EXPECT_FALSE(Refusal(dialog).isEmpty());
}
