#include "sxCurrencyModel.h"

#include <cmath>

namespace sxModel {

std::vector<TsxModelOperation> InOwnAmounts(std::vector<TsxModelOperation> AOperations)
{
  for (TsxModelOperation& op : AOperations)
    if (op.Converted) {
      op.Sum = op.OwnSum;
      op.Rate = 1;
    }
  return AOperations;
}

TsxModelYearTotals YearTotals(const TsxModelChart& AChart, const std::vector<TsxModelOperation>& AOperations)
{
  TsxModelYearTotals totals;
  for (const TsxModelOperation& op : AOperations) {
    if (op.IsChequeHead() || !AChart.Parents.count(op.Category))
      continue;
    // The category and every group above it; the top groups keep none of their own.
    for (QUuid row = op.Category; !row.isNull() && row != AChart.Incomes && row != AChart.Expenses;) {
      auto& total = totals[{row, op.Year}];
      (op.Plan ? total.second : total.first) += op.Sum;
      const auto parent = AChart.Parents.find(row);
      row = parent == AChart.Parents.end() ? QUuid() : parent->second;
    }
  }
  return totals;
}

TsxModelFigures FoldWithKeptYears(const TsxModelChart& AChart, const std::vector<TsxModelOperation>& AOperations,
                                  int AYear, const TsxModelYearTotals& ATotals)
{
  std::vector<TsxModelOperation> shown;
  for (const TsxModelOperation& op : AOperations)
    if (op.Year == AYear)
      shown.push_back(op);
  TsxModelFigures figures = Fold(AChart, shown, AYear);
  // The portfolio counts every year's operations.
  const TsxModelFigures all = Fold(AChart, AOperations, AYear);
  figures.Accounts = all.Accounts;
  figures.Tags = all.Tags;
  std::map<QUuid, std::pair<double, double>> carried;
  for (const auto& [key, total] : ATotals)
    if (key.second != AYear) {
      carried[key.first].first += total.first;
      carried[key.first].second += total.second;
    }
  const auto carry = [&](const QUuid& ARow, TsxModelRow& AFigures) {
    const auto found = carried.find(ARow);
    if (found == carried.end())
      return;
    AFigures.AllYearsFact += found->second.first;
    AFigures.AllYearsPlan += found->second.second;
  };
  for (auto& [row, figure] : figures.Categories)
    carry(row, figure);
  // A top group sums its children; the saldo is incomes less expenses.
  TsxModelRow incomes, expenses;
  for (const auto& [row, parent] : AChart.Parents) {
    const auto found = carried.find(row);
    if (found == carried.end())
      continue;
    if (parent == AChart.Incomes)
      incomes.AllYearsFact += found->second.first, incomes.AllYearsPlan += found->second.second;
    if (parent == AChart.Expenses)
      expenses.AllYearsFact += found->second.first, expenses.AllYearsPlan += found->second.second;
  }
  figures.Categories[AChart.Incomes].AllYearsFact += incomes.AllYearsFact;
  figures.Categories[AChart.Incomes].AllYearsPlan += incomes.AllYearsPlan;
  figures.Categories[AChart.Expenses].AllYearsFact += expenses.AllYearsFact;
  figures.Categories[AChart.Expenses].AllYearsPlan += expenses.AllYearsPlan;
  figures.Saldo.AllYearsFact += incomes.AllYearsFact - expenses.AllYearsFact;
  figures.Saldo.AllYearsPlan += incomes.AllYearsPlan - expenses.AllYearsPlan;
  return figures;
}

TsxModelYearsFigures FoldAllYears(const TsxModelChart& AChart, const std::vector<TsxModelOperation>& AOperations,
                                  int AFirst, int ALast)
{
  TsxModelYearsFigures figures;
  const auto empty = [&](TsxModelYearsRow& ARow) {
    for (int year = AFirst; year <= ALast; ++year)
      ARow.Years[year];
  };
  empty(figures.Categories[AChart.Incomes]);
  empty(figures.Categories[AChart.Expenses]);
  for (const auto& [category, parent] : AChart.Parents)
    empty(figures.Categories[category]);
  empty(figures.Saldo);
  const auto add = [&](TsxModelYearsRow& ARow, int AYear, bool APlan, double ASum) {
    (APlan ? ARow.AllYearsPlan : ARow.AllYearsFact) += ASum;
    if (AYear < AFirst || AYear > ALast)
      return;
    auto& year = ARow.Years[AYear];
    (APlan ? year.second : year.first) += ASum;
    (APlan ? ARow.RangePlan : ARow.RangeFact) += ASum;
  };
  for (const TsxModelOperation& op : AOperations) {
    if (op.IsChequeHead() || !AChart.Parents.count(op.Category))
      continue;
    bool income = false;
    for (QUuid row = op.Category; !row.isNull();) {
      add(figures.Categories[row], op.Year, op.Plan, op.Sum);
      income = income || row == AChart.Incomes;
      const auto parent = AChart.Parents.find(row);
      row = parent == AChart.Parents.end() ? QUuid() : parent->second;
    }
    // The saldo: incomes less expenses.
    add(figures.Saldo, op.Year, op.Plan, income ? op.Sum : -op.Sum);
  }
  return figures;
}

namespace {

double Rounded(double AValue, double AScale)
{
  return std::nearbyint(AValue * AScale) / AScale;
}

} // namespace

QByteArray CurrencyAfter(const QByteArray& ACode, const TsxModelChange& AChange)
{
  return AChange.Relabel && ACode == AChange.From ? AChange.To : ACode;
}

void ChangeOperations(std::vector<TsxModelCurrencyOperation>& AOperations, const TsxModelChange& AChange)
{
  for (TsxModelCurrencyOperation& o : AOperations) {
    // Under "Да" an account that was in the new main currency already paid in it all along: an
    // operation on it in the old main currency is no relabelled amount but a payment in that
    // currency, and keeps it (the branch of the account below counts what the account took).
    // Into a holding of the old main currency it is relabelled with the holding, whose own amount
    // it is; one the account took nothing of, with nothing of it to count, with the file.
    const bool paidInNewMain = AChange.Relabel && o.Code == AChange.From && o.AccountCode == AChange.To &&
                               o.HoldingCode != AChange.From && o.OnAccount != 0 && o.Op.Sum != 0;
    if (!paidInNewMain)
      o.Code = CurrencyAfter(o.Code, AChange);
    o.AccountCode = CurrencyAfter(o.AccountCode, AChange);
    o.HoldingCode = CurrencyAfter(o.HoldingCode, AChange);
    if (o.Code == AChange.To) {
      // In the new main currency (relabelled into it or there already): its own amount at 1.
      o.Rate = 1;
      o.Op.Sum = o.Own;
    } else if (o.Op.Sum == 0) {
      continue;
    } else if (o.AccountCode == AChange.To) {
      // Its account is in the new main currency (there already, or relabelled into it): it
      // counts its own amounts, so what the account took is the operation's main amount.
      o.Rate = o.AccountRate;
      o.Op.Sum = o.OnAccount;
    } else if (!AChange.Relabel && o.OnHolding != 0 && o.HoldingCode == AChange.To) {
      // Converted, a transfer into a holding in the new main currency counts what it took.
      o.Rate = o.HoldingRate;
      o.Op.Sum = o.OnHolding;
    } else if (AChange.Relabel) {
      // A third currency under "Да": its own amount, rate and main amount keep their numbers.
      continue;
    } else {
      o.Rate = Rounded(o.Rate * AChange.Rate, 1e10);
      o.Op.Sum = o.Unrounded ? o.Own * o.Rate : Rounded(o.Own * o.Rate, 100);
    }
  }
}

TsxModelRates RatesAfter(const TsxModelRates& ABefore, const TsxModelChange& AChange,
                         const std::function<double(const QByteArray&)>& ABuiltIn)
{
  const auto before = [&](const QByteArray& ACode) {
    if (ACode == AChange.From)
      return 1.0;
    const auto it = ABefore.find(ACode);
    return it == ABefore.end() ? 0.0 : it->second;
  };
  TsxModelRates after;
  for (const auto& [code, rate] : ABefore)
    after[code] = rate;
  after[AChange.From] = 1;
  for (auto& [code, rate] : after) {
    if (code == AChange.To)
      rate = 1;
    else if (AChange.Relabel) {
      // The old main currency is worth one over what the new one was worth in it; a third
      // currency keeps its number.
      const double was = code == AChange.From ? before(AChange.To) : before(code);
      rate = was > 0 ? (code == AChange.From ? 1 / was : was) : ABuiltIn(code);
    } else {
      const double was = before(code);
      rate = was > 0 ? was * AChange.Rate : ABuiltIn(code);
    }
  }
  after[AChange.To] = 1;
  return after;
}

double QuoteAfter(double AQuote, const TsxModelChange& AChange)
{
  return AChange.Relabel ? AQuote : AQuote * AChange.Rate;
}

} // namespace sxModel
