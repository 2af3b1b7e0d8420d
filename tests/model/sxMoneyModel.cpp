#include "sxMoneyModel.h"

#include <cmath>

namespace sxModel {

TsxModelFeeSums FeeSums(const TsxModelFees& AFees)
{
  TsxModelFeeSums sums;
  if (AFees.Commissioned) {
    sums.AccCommission = AFees.Commission * AFees.AccRate;
    sums.TransferCommission = AFees.Commission * AFees.TransferRate;
  }
  sums.AccCharge = AFees.Charge * AFees.AccRate;
  return sums;
}

void TsxModelRow::Add(int AMonth, bool APlan, double ASum)
{
  (APlan ? Plan : Fact)[static_cast<std::size_t>(AMonth - 1)] += ASum;
  (APlan ? YearPlan : YearFact) += ASum;
  (APlan ? AllYearsPlan : AllYearsFact) += ASum;
}

void TsxModelRow::AddOtherYear(bool APlan, double ASum)
{
  (APlan ? AllYearsPlan : AllYearsFact) += ASum;
}

void TsxModelRow::AddRow(const TsxModelRow& AOther)
{
  for (std::size_t m = 0; m < 12; ++m) {
    Fact[m] += AOther.Fact[m];
    Plan[m] += AOther.Plan[m];
  }
  YearFact += AOther.YearFact;
  YearPlan += AOther.YearPlan;
  AllYearsFact += AOther.AllYearsFact;
  AllYearsPlan += AOther.AllYearsPlan;
}

void TsxModelRow::Subtract(const TsxModelRow& AOther)
{
  TsxModelRow negative;
  negative.AddRow(AOther);
  for (std::size_t m = 0; m < 12; ++m) {
    negative.Fact[m] = -negative.Fact[m];
    negative.Plan[m] = -negative.Plan[m];
  }
  negative.YearFact = -negative.YearFact;
  negative.YearPlan = -negative.YearPlan;
  negative.AllYearsFact = -negative.AllYearsFact;
  negative.AllYearsPlan = -negative.AllYearsPlan;
  AddRow(negative);
}

namespace {

// Money into and out of one account or holding by one operation: the amount, and whether it
// counts as brought in or taken out. An income brings money in and an expense takes it out; a
// transfer takes it out of the account and brings it into the holding; a withdrawal (its amount
// negative) is the transfer backwards: less brought into the account, less taken out of the holding.
void Move(TsxModelAccount& AAccount, bool AIn, double ASum, bool APlan, bool AInYear, bool ABeforeYear)
{
  if (AInYear)
    ((AIn ? (APlan ? AAccount.InPlan : AAccount.In) : (APlan ? AAccount.OutPlan : AAccount.Out))) += ASum;
  if (!APlan && (AInYear || ABeforeYear))
    AAccount.Balance += AIn ? ASum : -ASum;
}

} // namespace

std::vector<TsxModelOperation> Converted(std::vector<TsxModelOperation> AOperations, double ARate, bool AToOwnCurrency)
{
  for (TsxModelOperation& op : AOperations) {
    if (!op.Converted) {
      op.OwnSum = op.Sum;
      op.Rate = 1;
      op.Converted = true;
    }
    if (AToOwnCurrency) {
      op.Rate = 1;
      op.Sum = op.OwnSum;
    } else if (op.Sum != 0) {
      op.Rate = std::nearbyint(op.Rate * ARate * 1e10) / 1e10;
      const double product = op.OwnSum * op.Rate;
      op.Sum = std::nearbyint(product * 100) / 100;
      // An amount too small for kopecks keeps four decimals rather than turning into nothing.
      if (op.Sum == 0 && op.OwnSum != 0)
        op.Sum = std::nearbyint(product * 10000) / 10000;
      if (op.Sum == 0)
        op.Sum = product;
    }
  }
  return AOperations;
}

TsxModelFigures Fold(const TsxModelChart& AChart, const std::vector<TsxModelOperation>& AOperations, int AYear)
{
  TsxModelFigures figures;
  // Every row shows, zero or not.
  figures.Categories[AChart.Incomes];
  figures.Categories[AChart.Expenses];
  for (const auto& [category, parent] : AChart.Parents) {
    figures.Categories[category];
    figures.Others[parent];
  }
  for (const QUuid& account : AChart.Accounts)
    figures.Accounts[account];
  for (const QUuid& account : AChart.Investments)
    figures.Accounts[account];
  for (const QUuid& tag : AChart.Tags)
    figures.Tags[tag];
  if (!AChart.Movement.isNull())
    figures.Movement[AChart.Movement];
  for (const auto& [row, parent] : AChart.MovementParents)
    figures.Movement[row];
  // A row of the main table takes an operation of the year shown in its month; one of another
  // year in "По всем годам" only. The data file keeps no totals of other years here: the main
  // table works them out from their operations.
  const auto add = [&](TsxModelRow& ARow, const TsxModelOperation& AOp, double ASum) {
    if (AOp.Year == AYear)
      ARow.Add(AOp.Month, AOp.Plan, ASum);
    else
      ARow.AddOtherYear(AOp.Plan, ASum);
  };
  // A movement row up to "Движение по счетам", each taking the amount.
  const auto move = [&](const QUuid& ARow, const TsxModelOperation& AOp, double ASum) {
    for (QUuid row = ARow; !row.isNull();) {
      add(figures.Movement[row], AOp, ASum);
      const auto parent = AChart.MovementParents.find(row);
      row = parent == AChart.MovementParents.end() ? QUuid() : parent->second;
    }
  };
  std::set<QUuid> movementGroups;
  for (const auto& [row, parent] : AChart.MovementParents)
    movementGroups.insert(parent);

  for (const TsxModelOperation& op : AOperations) {
    const bool inYear = op.Year == AYear;
    const bool beforeYear = op.Year < AYear;
    const bool incomeOrExpense = op.Type == TsxModelType::Income || op.Type == TsxModelType::Expense;
    // A cheque's head only gathers its items, which count each for itself.
    const bool counts = !op.IsChequeHead();

    // The main table: the category and every group above it, up to "Доходы" or "Расходы".
    if (counts && AChart.Parents.count(op.Category)) {
      if (figures.Others.count(op.Category))
        add(figures.Others[op.Category], op, op.Sum);
      for (QUuid row = op.Category; !row.isNull();) {
        add(figures.Categories[row], op, op.Sum);
        const auto parent = AChart.Parents.find(row);
        row = parent == AChart.Parents.end() ? QUuid() : parent->second;
      }
    }

    // The movement rows.
    if (counts) {
      QUuid category;
      if (op.Category == AChart.Movement || AChart.MovementParents.count(op.Category)) {
        category = op.Category;
        if (movementGroups.count(category)) {
          // A group takes nothing itself: the kind of the holding does, if it lies in the group.
          const auto kind = AChart.MovementKinds.find(op.Holding);
          QUuid under = kind == AChart.MovementKinds.end() ? QUuid() : kind->second;
          while (!under.isNull() && under != category) {
            const auto parent = AChart.MovementParents.find(under);
            under = parent == AChart.MovementParents.end() ? QUuid() : parent->second;
          }
          category = under.isNull() ? QUuid() : kind->second;
        }
        if (!category.isNull())
          move(category, op, op.Sum);
      }
      if (const auto kind = AChart.MovementKinds.find(op.Account);
          kind != AChart.MovementKinds.end() && kind->second != category)
        move(kind->second, op, op.Type == TsxModelType::Income ? op.Sum : -op.Sum);
    }

    // The portfolio.
    if (counts) {
      const bool intoAccount = op.Type == TsxModelType::Income || op.Type == TsxModelType::Withdraw;
      if (auto account = figures.Accounts.find(op.Account); account != figures.Accounts.end())
        Move(account->second, intoAccount, op.Type == TsxModelType::Withdraw ? -op.Sum : op.Sum, op.Plan, inYear,
             beforeYear);
      if (!incomeOrExpense)
        if (auto holding = figures.Accounts.find(op.Holding); holding != figures.Accounts.end())
          Move(holding->second, op.Type == TsxModelType::Transfer, op.Type == TsxModelType::Withdraw ? -op.Sum : op.Sum,
               op.Plan, inYear, beforeYear);
    }

    // The tags. The incomes and expenses that carry a tag count in its year and add their
    // facts' amounts, each once; every operation that carries it (a transfer, a cheque's head)
    // counts in its all-years count.
    const bool adds = incomeOrExpense && counts;
    const bool listed = incomeOrExpense || AChart.Accounts.count(op.Holding) || AChart.Investments.count(op.Holding);
    for (const QUuid& id : std::set<QUuid>(op.Tags.begin(), op.Tags.end())) {
      auto tag = figures.Tags.find(id);
      if (tag == figures.Tags.end() || !listed)
        continue;
      const double sum = adds && !op.Plan ? op.Sum : 0;
      tag->second.AllYearsCount += 1;
      tag->second.AllYearsSum += sum;
      if (inYear) {
        tag->second.Count += adds ? 1 : 0;
        tag->second.Sum += sum;
      }
    }
  }

  // The saldo: incomes less expenses, cell by cell; the month rows of the operations list show it.
  figures.Saldo.AddRow(figures.Categories[AChart.Incomes]);
  figures.Saldo.Subtract(figures.Categories[AChart.Expenses]);
  figures.MonthFact = figures.Saldo.Fact;
  figures.MonthPlan = figures.Saldo.Plan;
  return figures;
}

} // namespace sxModel
