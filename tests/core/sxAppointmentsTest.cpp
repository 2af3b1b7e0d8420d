/*
 * Tests the helpers for colon-separated appointment codes and the appointment list built on them.
 * Part and LastPart cut a code into its colon-separated pieces, and Concat joins pieces back
 * together. The list either ignores a repeated code or throws on it, depending on the flag passed
 * to its constructor. Codes are matched without regard to case both when adding and when looking
 * up. The remaining tests pin the fixed appointment table, a few constant identities, and the
 * split of a code into a base plus an optional trailing number.
 */
#include "core/sxConstAppointments.h"
#include "core/sxConstants.h"
#include "core/sxNotificatorClass.h"

#include <gtest/gtest.h>

using L = TsxAppointmentsList;

TEST(Appointments, PartAndLastPart)
{
  struct Case
  {
    QByteArray code;
    int position;
    QByteArray expected;
  };
  // Positions are 1-based. A negative position or one past the end yields the last piece, so 7 on
  // "a:b:c" gives "c". Position 0 yields an empty result, and a code without colons is its own
  // single piece.
  const Case cases[] = {
    {"a:b:c", 1, "a"}, {"a:b:c", 2, "b"}, {"a:b:c", 3, "c"}, {"a:b:c", -1, "c"},
    {"a:b:c", 7, "c"}, {"a:b:c", 0, ""},  {"abc", 1, "abc"}, {"", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(L::Part(c.code, c.position), c.expected) << c.code.constData() << " @" << c.position;

  // A trailing colon leaves an empty last piece, so "ab:" gives "" rather than "ab".
  const std::pair<QByteArray, QByteArray> last[] = {{"a:b:c", "c"}, {"abc", "abc"}, {"ab:", ""}, {"", ""}};
  for (const auto& [code, expected] : last)
    EXPECT_EQ(L::LastPart(code), expected) << code.constData();
}

TEST(Appointments, Concat)
{
  EXPECT_EQ(L::Concat("a", "b"), QByteArray("a:b"));
  // Empty pieces are kept, so the result has two adjacent colons.
  EXPECT_EQ(L::Concat("a", "", "c"), QByteArray("a::c"));
  // Plain + adds no separator, so the colons in the result must come from the constants
  // themselves.
  EXPECT_EQ(sxAppointments::GridHeader + sxAppointments::GridHeaderRow + "0", QByteArray("GridHeader:Row:0"));
}

TEST(Appointments, DuplicateCodeIsIgnoredOrRefused)
{
  // With false, a second code that differs only in case is dropped silently, and the first title
  // stays.
  L plain(false);
  plain.Add("food", QStringLiteral("Еда"));
  plain.Add("Food", QStringLiteral("Питание"));
  EXPECT_EQ(plain.Count(), 1);
  EXPECT_EQ(plain.GetItemByIndex(0).Title, QStringLiteral("Еда"));

  // With true, the same repeat throws EsxDuplicateName. The message quotes the rejected spelling
  // of the code, and the list keeps its single entry.
  L unique(true);
  unique.Add("food", QStringLiteral("Еда"));
  try {
    unique.Add("Food", QStringLiteral("Питание"));
    FAIL() << "a repeated code must raise";
  } catch (const EsxDuplicateName& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Неуникальный код описания: \"Food\"!"));
  }
  EXPECT_EQ(unique.Count(), 1);
}

TEST(Appointments, Lookups)
{
  L list;
  list.Add(sxAppointments::appExp_Food);
  list.Add(sxAppointments::appInc_Accounts);
  list.Add(sxAppointments::appExp_Accounts); // same code: the first title stays

  // The lookup ignores case and finds index 1. appExp_Accounts was never stored because its code
  // repeats appInc_Accounts. A miss gives -1.
  EXPECT_EQ(list.IndexOfName("ACCOUNTS"), 1);
  EXPECT_EQ(list.IndexOfName("nothing"), -1);
  const TsxAppointment found = list.GetItem("accounts");
  EXPECT_EQ(found.Name, QByteArray("accounts"));
  EXPECT_EQ(found.Title, QStringLiteral("За остаток на текущих счетах"));
  EXPECT_TRUE(list.GetItem("absent").IsEmpty());
  // GetName returns the code exactly as it was stored, with its original capitals.
  EXPECT_EQ(list.GetName(0), QByteArray("Food"));
}

TEST(Appointments, TheFixedTable)
{
  const auto& all = sxAppointments::All();
  // The table holds 240 entries, so adding or removing one breaks this count.
  EXPECT_EQ(all.size(), 240u);
  // same code, different titles in different groups
  EXPECT_EQ(sxAppointments::appInc_Accounts.Name, sxAppointments::appFlow_Accounts.Name);
  EXPECT_NE(sxAppointments::appInc_Accounts.Title, sxAppointments::appFlow_Accounts.Title);
  EXPECT_EQ(sxAppointments::appPf_BringIn.Title, QStringLiteral("Пополнение / покупка#13сумма"));
  EXPECT_EQ(sxAppointments::appPf_BringInPlan.Title, sxAppointments::appPf_BringIn.Title);
  // Some entries use their own code text as the title.
  EXPECT_EQ(sxAppointments::appPfIO_Incoming_RestsSum.Title, QStringLiteral("Incoming_RestsSum"));
  EXPECT_TRUE(sxAppointments::appMark_Empty.IsEmpty());
}

TEST(Constants, FixedIdentities)
{
  // The stored text is the braced, upper-case form of the UUID.
  EXPECT_EQ(sxConstants::BudgetAccountID.toString(QUuid::WithBraces).toUpper(), sxConstants::BudgetAccountIDText);
  EXPECT_FALSE(sxConstants::CapitalizationAccountID.isNull());
  EXPECT_FALSE(sxConstants::AnyCurrencyID.isNull());
  EXPECT_TRUE(sxConstants::CurrencyOperationAttributes.Contains(TsxOperationAttribute::atrCurrency));
  // The online set converts to a bit mask with only bit 4 set, which equals 16.
  EXPECT_EQ(sxConstants::OnlineOperationAttributes.ToBits(), 1u << 4);
}

TEST(Appointments, NumberedCodes)
{
  // The number is appended after one more colon as a decimal, whatever the code already contains.
  EXPECT_EQ(sxNumberedCode("Cash:RUB", 2), QByteArray("Cash:RUB:2"));
  EXPECT_EQ(sxNumberedCode("a:b:GOLD", 10), QByteArray("a:b:GOLD:10"));

  struct Case
  {
    const char* Code;
    const char* Base;   // the split's base
    const char* Number; // the split's number; empty for a plain code
    const char* AskedBase;
    TsxCodeForm Form; // of Code to AskedBase
  };
  // Only a last piece made entirely of digits counts as a number. It may have any length or
  // leading zeros, but no sign, letters or empty text. Otherwise the whole code is the base and
  // the number is empty. The form is Base when the code equals the asked base ignoring case. It is
  // Numbered when the split base equals the asked base ignoring case and a number exists. In every
  // other case, including an empty asked base and a mere prefix match such as GOLDEN or GOL, the
  // form is Other.
  const Case cases[] = {
    {"GOLD", "GOLD", "", "gold", TsxCodeForm::Base},
    {"GOLD:2", "GOLD", "2", "GOLD", TsxCodeForm::Numbered},
    {"gold:10", "gold", "10", "GOLD", TsxCodeForm::Numbered},
    {"a:b:GOLD:2", "a:b:GOLD", "2", "a:b:GOLD", TsxCodeForm::Numbered},
    {"a:b:GOLD:2", "a:b:GOLD", "2", "a:b", TsxCodeForm::Other},
    {"a:b:GOLD", "a:b:GOLD", "", "a:b", TsxCodeForm::Other}, // a child code is not a number
    {"a:b:3:4", "a:b:3", "4", "a:b", TsxCodeForm::Other},
    {"GOLD:0", "GOLD", "0", "GOLD", TsxCodeForm::Numbered}, // hand-written: the same instrument
    {"GOLD:007", "GOLD", "007", "GOLD", TsxCodeForm::Numbered},
    {"GOLD:x", "GOLD:x", "", "GOLD", TsxCodeForm::Other},
    {"GOLD:2x", "GOLD:2x", "", "GOLD", TsxCodeForm::Other},
    {"GOLD:-2", "GOLD:-2", "", "GOLD", TsxCodeForm::Other},
    {"GOLD:", "GOLD:", "", "GOLD", TsxCodeForm::Other},
    {"GOLD:99999999999999999999999", "GOLD", "99999999999999999999999", "GOLD", TsxCodeForm::Numbered},
    {":2", ":2", "", "", TsxCodeForm::Other}, // the empty code has no numbered forms
    {"GOLDEN:2", "GOLDEN", "2", "GOLD", TsxCodeForm::Other},
    {"GOL:2", "GOL", "2", "GOLD", TsxCodeForm::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    const TsxNumberedCode split = sxSplitNumberedCode(c.Code);
    EXPECT_EQ(split.Base, QByteArray(c.Base));
    EXPECT_EQ(split.Number, QByteArray(c.Number));
    // IsNumbered is true exactly when the number text is non-empty.
    EXPECT_EQ(split.IsNumbered(), *c.Number != 0);
    EXPECT_EQ(sxCodeFormOf(c.Code, c.AskedBase), c.Form) << "asked of " << c.AskedBase;
  }
}
