#pragma once
// The seeded sequences' reading of the money pages against the model's figures: the main table
// of the year shown, the portfolio, the tags and the operations list's months, as the user sees
// them. Each figure that differs is told to the check; a row that is missing is said in the out.

#include "sxMoneyModel.h"

#include <QUuid>
#include <functional>
#include <ostream>
#include <string>

class TsxMoneyControl;
class TsxMoneyOperations;
class TsxPortfolioControl;
class TsxTagsControl;

namespace sxFigureComparisons {

// Told each figure shown with the one the model expects.
using TsxCheck = std::function<void(const std::string& AWhat, double AShown, double AExpected)>;
// The name a failure prints for a row's identity.
using TsxName = std::function<std::string(const QUuid& AID)>;

// A check that writes a line to AOut for each figure off the model's by more than rounding.
TsxCheck LineForEachDifference(std::ostream& AOut);

// The main table of AYear: each month's fact and plan, the year's and all years' of every
// category of the model (a group's "Прочее" too), of the saldo and of every movement row; every
// other row under "Доходы" and "Расходы" holds nothing (a tag row is another breakdown of its
// group, the model knows none).
void MainTable(const TsxCheck& ACheck, std::ostream& AOut, const TsxName& AName, TsxMoneyControl* AControl,
               const sxModel::TsxModelFigures& AModel, int AYear);

// Each holding of the model: in and out, fact and plan, from AModel; its balance from
// ABalances (the model folded in the holdings' own amounts where they keep another currency).
void Portfolio(const TsxCheck& ACheck, std::ostream& AOut, const TsxName& AName, TsxPortfolioControl* APortfolio,
               const sxModel::TsxModelFigures& AModel, const sxModel::TsxModelFigures& ABalances);

// Each tag of the model: the year's and all years' count and sum, and "Нет операций с меткой"
// shown exactly while no operation carries it.
void Tags(const TsxCheck& ACheck, std::ostream& AOut, const TsxName& AName, TsxTagsControl* ATags,
          const sxModel::TsxModelFigures& AModel);

// The operations list: each month row's fact and plan.
void OperationMonths(const TsxCheck& ACheck, TsxMoneyOperations* AList, const sxModel::TsxModelFigures& AModel);

} // namespace sxFigureComparisons
