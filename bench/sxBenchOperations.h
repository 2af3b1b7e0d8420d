#pragma once
// Ten years of a user's operations written into a data file through a bare operations list and
// history: incomes and expenses in a few categories from two accounts, about one plan per eleven
// facts, the shown year in the operations list and the years before it in the history.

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

// Writes AN operations over AYears years ending with AShownYear into AFile, whose configuration
// is already there; the same seed gives the same operations.
inline void WriteOperations(const QString& AFile, int AShownYear, int AYears, int AN, unsigned ASeed,
                            const TsxOperationTargets& ATargets)
{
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
    TsxDateRoutines::TryEncodeDate(AShownYear - AYears + 1 + static_cast<int>(static_cast<long long>(r) * AYears / AN),
                                   1 + pick(11), 1 + pick(27), info.OperationDate);
    info.IsPlan = r % 12 == 11;
    info.Sum = info.AccSum = info.CurrencySum = pick(10000000) / 100.0;
    infos.push_back(std::move(info));
  }
  WriteInfos(AFile, AShownYear, infos);
}

} // namespace sxBench
