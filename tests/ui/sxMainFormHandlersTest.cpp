// The main window's answers: the edit dialog by accounting role and the composed questions
// before deleting and copying operations.

#include "ui/sxMainFormHandlers.h"

#include <gtest/gtest.h>

using namespace sxMainFormHandlers;
using R = TsxAccountingRole;
using D = TsxEntityDialogKind;

// Top entities open by their own kind: a tag stays a tag even at the top, while another top role
// gets the category dialog. Below the top, income and expense share one dialog, loans and accounts
// share another, and an unknown role gets edkNone.
TEST(sxMainFormHandlers, EntityDialogByRole)
{
  struct Case
  {
    const char* Name;
    bool Top;
    R Role;
    D Dialog;
  };
  const std::vector<Case> cases = {
    {"top entity", true, R::acroExpense, D::edkCategory},
    {"top tag is still a tag", true, R::acroTag, D::edkTag},
    {"income", false, R::acroIncome, D::edkOverturnCategory},
    {"expense", false, R::acroExpense, D::edkOverturnCategory},
    {"loan", false, R::acroLoan, D::edkPortfolioAccount},
    {"account", false, R::acroAccount, D::edkPortfolioAccount},
    {"unknown role: no dialog", false, R::acroUnknown, D::edkNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseEntityDialog(c.Top, c.Role), c.Dialog) << c.Name;
}

TEST(sxMainFormHandlers, DeleteByCategoryTexts)
{
  using S = TsxDeleteSource;
  using C = TsxPortfolioColumnKind;
  struct Case
  {
    const char* Name;
    S Source;
    C Column;
    QString Text;
  };
  // Only the portfolio source changes the text by column: bring-in names its operation kind before
  // "\r\n" and then the account. The money-control sources ignore the column; plans are asked "на"
  // the year and operations "за" it.
  const std::vector<Case> cases = {
    {"portfolio, bring-in", S::dsPortfolio, C::pckBringIn,
     "Удалить все операции пополнения/покупки\r\nпо счету \"Вклад\" за 2024?"},
    {"portfolio, other column", S::dsPortfolio, C::pckOther, "Удалить все операции по счету \"Вклад\" за 2024?"},
    {"money control plans", S::dsMoneyControlPlan, C::pckOther, "Удалить все планы по категории \"Вклад\" на 2024?"},
    {"money control", S::dsMoneyControl, C::pckOther, "Удалить все операции по категории \"Вклад\" за 2024?"},
  };
  // The same question with an empty year puts "По всем годам" where " за <year>" would stand; the
  // bring-out column gives "расхода/продажи" as its kind.
  for (const auto& c : cases)
    EXPECT_EQ(DeleteOperationsByCategoryText(c.Source, c.Column, "Вклад", "2024"), c.Text) << c.Name;
  // The portfolio in the all-years mode has no one year: "за -1" was asked.
  EXPECT_EQ(DeleteOperationsByCategoryText(S::dsPortfolio, C::pckBringOut, "Вклад", QString()),
            "Удалить все операции расхода/продажи\r\nпо счету \"Вклад\" По всем годам?");
}

TEST(sxMainFormHandlers, CopyQuestion)
{
  // The base question copies 3 operations of June, with June also the current month, towards July
  // named "Июль"; each case changes only the fields it tests.
  auto base = [] {
    TsxCopyQuestion q;
    q.Count = 3;
    q.SourcePeriodName = "Июнь";
    q.SourcePeriodValue = 6;
    q.CurrentMonth = 6;
    q.DestPeriodName = "Июль";
    q.SourcePath = "Расходы/Еда";
    return q;
  };
  struct Case
  {
    const char* Name;
    std::function<void(TsxCopyQuestion&)> Change;
    std::optional<QString> Text;
  };
  // Option holds the target: 7 is the month July. The cases pair 0 with every month to the year's
  // end and -101 with every month up to the current one, named by CurrentMonth as "до Июня".
  const std::vector<Case> cases = {
    {"to another month", [](TsxCopyQuestion& q) { q.Option = 7; },
     "Копировать все (3) операции за Июнь в Июль?\r\n\r\nРасходы/Еда"},
    {"facts to plans of the same month asks nothing",
     [](TsxCopyQuestion& q) {
       // Option equal to SourcePeriodValue, 6, with ToPlan copies facts into the plans of the very
       // month they came from, and the answer is no question at all, std::nullopt.
       q.Option = 6;
       q.ToPlan = true;
     },
     std::nullopt},
    {"plans to facts of another month, other row, with children",
     [](TsxCopyQuestion& q) {
       // A plan source turns "операции за" into "планы на", OtherRowTitle adds the target category
       // "в факт категории", and SourceHasChildren appends the nested-categories note after the
       // path.
       q.SourceIsPlan = true;
       q.Option = 7;
       q.OtherRowTitle = "Кафе";
       q.SourceHasChildren = true;
     },
     "Копировать все (3) планы на Июнь в факт категории \"Кафе\" за Июль?\r\n\r\nРасходы/Еда (и все вложенные категории)"},
    {"every month to the year's end", [](TsxCopyQuestion& q) { q.Option = 0; },
     "Копировать все (3) операции за Июнь в каждый месяц до конца года?\r\n\r\nРасходы/Еда"},
    {"every month up to the current one", [](TsxCopyQuestion& q) { q.Option = -101; },
     "Копировать все (3) операции за Июнь в каждый месяц до Июня?\r\n\r\nРасходы/Еда"},
  };
  for (const auto& c : cases) {
    TsxCopyQuestion q = base();
    c.Change(q);
    // A fresh base per case, so one case's change never leaks into the next.
    EXPECT_EQ(CopyOperationsQuestion(q), c.Text) << c.Name;
  }
}
