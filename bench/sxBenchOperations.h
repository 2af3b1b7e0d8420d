#pragma once
// Ten years of a user's operations (more for a file too large for ten, see YearsFor) written
// into a data file through a bare operations list and history: incomes and expenses in a few
// categories from two accounts, about one plan per eleven facts, the shown year in the
// operations list and the years before it in the history.

#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

namespace sxBench {

// The two accounts the operations are booked on: the cash account in the main currency (the
// default item of the current accounts; "Наличные" also titles the group of cash accounts,
// which holds no amounts of its own) and the salary card. Each is given an ID if it has none.
inline std::vector<QUuid> TwoAccounts(TsxPortfolioControl* APortfolio)
{
  TsxCustomRow* currents = APortfolio->AccountCurrents();
  TsxCustomRow* card = nullptr;
  const std::function<void(TsxCustomRow*)> find = [&](TsxCustomRow* ARow) {
    if (card || !ARow)
      return;
    if (ARow->UserDefinedTitle() == QStringLiteral("Зарплатная карта"))
      card = ARow;
    else if (auto* tree = dynamic_cast<TsxTreeRow*>(ARow))
      for (int i = 0; i < tree->ChildRowsCount(); ++i)
        find(tree->ChildRow(i));
  };
  find(currents);
  std::vector<QUuid> result;
  for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(APortfolio->AccountCurrents()->DefaultItem()), card}) {
    if (!row)
      throw std::runtime_error("no account to book the operations on");
    if (row->ID().isNull())
      row->SetID(QUuid::createUuid());
    result.push_back(row->ID());
  }
  return result;
}

inline int YearOf(TDateTime ADate)
{
  int year = 0, month = 0, day = 0;
  TsxDateRoutines::TryDecodeDate(ADate, year, month, day);
  return year;
}

// The rows the operations go to: incomes and expenses categories (at least one and five) and
// two accounts.
struct TsxOperationTargets
{
  std::vector<QUuid> Incomes;
  std::vector<QUuid> Expenses;
  std::vector<QUuid> Accounts;
};

// Writes the operations into AFile, whose configuration is already there: the shown year's into
// the operations list, the earlier years' into the history.
inline void WriteInfos(const QString& AFile, int AShownYear, const std::vector<TsxMoneyOperationInfo>& AInfos)
{
  TsxPeriodController controller;
  controller.SetCurrentPeriodValue(AShownYear);
  auto operations = TsxCustomGrid::CreateOwned<TsxMoneyOperations>();
  auto history = TsxCustomGrid::CreateOwned<TsxHistoryOperations>();
  operations->SetPeriodController(&controller);
  operations->ClearGrid();
  history->SetYear(AShownYear);
  history->ClearGrid();
  const std::vector<TsxCustomMoneyOperations*> grids{operations.get(), history.get()};
  for (TsxCustomMoneyOperations* grid : grids) {
    grid->BeginUpdate();
    grid->BeginLoading();
  }
  for (const TsxMoneyOperationInfo& info : AInfos) {
    TsxMoneyOperationInfo copy = info;
    if (YearOf(info.OperationDate) == AShownYear)
      operations->AddOperation(copy);
    else
      history->AddOperation(copy);
  }
  for (TsxCustomMoneyOperations* grid : grids) {
    grid->EndLoading();
    grid->EndUpdate();
  }
  for (TsxMoneyOperationRow* row : history->PeriodGroupRows())
    if (auto* group = dynamic_cast<TsxHistoryGroup*>(row))
      group->SetDataChanged(true);
  operations->SaveData(AFile);
  history->SaveData(AFile);
  TsxFiles::FlushBuffers();
}

// The most operations a month the generated files hold: below the 1,200 a month a user may
// enter (TsxCustomMoneyOperations::MaxOperationsPerPeriod), so that a file made here still
// takes new operations in every month.
constexpr int MaxOperationsPerMonth = 1150;

// The years AN operations are spread over: AYears, or as many more as keep every month at
// most MaxOperationsPerMonth (150,000 operations: eleven years).
inline int YearsFor(int AN, int AYears)
{
  int years = AYears;
  while (static_cast<long long>(AN) > static_cast<long long>(years) * 12 * MaxOperationsPerMonth)
    ++years;
  return years;
}

// AN operations over the years ending with AShownYear (AYears, more when YearsFor asks for
// more); the same seed gives the same operations. Files that fit into AYears keep their
// random months; a file spread over more years takes its months in turn, so that no month
// holds more than its share.
inline std::vector<TsxMoneyOperationInfo> MakeOperations(int AShownYear, int AYears, int AN, unsigned ASeed,
                                                         const TsxOperationTargets& ATargets)
{
  const int years = YearsFor(AN, AYears);
  const bool monthsInTurn = years != AYears;
  std::mt19937 random(ASeed);
  auto pick = [&](int AMax) { return std::uniform_int_distribution<int>(0, AMax)(random); };
  std::vector<TsxMoneyOperationInfo> infos;
  infos.reserve(static_cast<std::size_t>(AN));
  for (int r = 0; r < AN; ++r) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    const bool income = r % 5 == 0;
    info.OperationType = income ? TsxMoneyOperationType::mtpIncomes : TsxMoneyOperationType::mtpExpenses;
    info.CategoryID = income ? ATargets.Incomes[0] : ATargets.Expenses[static_cast<std::size_t>(pick(4))];
    info.AccountID = ATargets.Accounts[static_cast<std::size_t>(r % 2)];
    const int yearIndex = static_cast<int>(static_cast<long long>(r) * years / AN);
    int monthInTurn = 0;
    if (monthsInTurn) {
      // the operations of a year are consecutive: the first of them and how many there are
      const auto firstOf = [&](int AYear) {
        return static_cast<int>((static_cast<long long>(AYear) * AN + years - 1) / years);
      };
      const int first = firstOf(yearIndex);
      const int inYear = firstOf(yearIndex + 1) - first;
      monthInTurn = 1 + static_cast<int>(static_cast<long long>(r - first) * 12 / inYear);
    }
    // One expression as it always was, so that a file of random months comes out the same.
    TsxDateRoutines::TryEncodeDate(AShownYear - years + 1 + yearIndex, monthsInTurn ? monthInTurn : 1 + pick(11),
                                   1 + pick(27), info.OperationDate);
    info.IsPlan = r % 12 == 11;
    info.Sum = info.AccSum = info.CurrencySum = pick(10000000) / 100.0;
    infos.push_back(std::move(info));
  }
  return infos;
}

// Writes MakeOperations' operations into AFile, whose configuration is already there.
inline void WriteOperations(const QString& AFile, int AShownYear, int AYears, int AN, unsigned ASeed,
                            const TsxOperationTargets& ATargets)
{
  WriteInfos(AFile, AShownYear, MakeOperations(AShownYear, AYears, AN, ASeed, ATargets));
}

} // namespace sxBench
