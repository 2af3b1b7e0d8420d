#pragma once
// One set of grids bound by the real binder (the money control, the operations list, the
// history, the portfolio and the tags control, with a few categories, holdings and two tags)
// and the fixture that builds it, for the tests of what the binder and its routines do.

#include "pages/sxBinderMoneyCoOps.h"

#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"

#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>


namespace sxBindingTest {

using Col = TsxMoneyOperationsColumn;
using MOT = TsxMoneyOperationType;
using CMT = TsxCommissCalcType;
using PCols = TsxPortfolioControlGridColumns;

inline TDateTime Date(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result);
  return result;
}

inline QUuid Fixed(int AIndex)
{
  return QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(AIndex, 12, 10, QLatin1Char('0')));
}

// The rows the tests use, by fixed IDs: the same in every set of grids.
enum TsxTestRow
{
  trFood = 1,
  trJob,
  trCash,
  trBank,
  trLoan,
  trDeposit,
  trRealty,
  trShares,
  trMovementCash,
  trMovementInvestments
};

// One set of bound grids: the money control, the operations list, the portfolio and the
// tags control, bound by the real binder, with a few categories, holdings and two tags.
class TsxBoundGrids
{
public:
  TsxBoundGrids(QWidget* AParent, TsxPeriodController* APeriod, TsxPlanController* APlans)
  {
    Control = Make<TsxMoneyControl>(AParent, APeriod);
    Control->SetPlanController(APlans);
    Operations = Make<TsxMoneyOperations>(AParent, APeriod);
    Operations->SetPlanController(APlans);
    Portfolio = Make<TsxPortfolioControl>(AParent, APeriod);
    Tags = Make<TsxTagsControl>(AParent, APeriod);
    History = Make<TsxHistoryOperations>(AParent, APeriod);
    EXPECT_TRUE(TsxBindManager::BindTo(Control, Operations));
    EXPECT_TRUE(TsxBindManager::BindMore(History, Operations));
    EXPECT_TRUE(TsxBindManager::BindMore(Portfolio, Operations));
    EXPECT_TRUE(TsxBindManager::BindMore(Tags, Operations));
    LoadConfig(Control);
    LoadConfig(Portfolio);

    Control->Expenses()->Kind(0)->SetID(Fixed(trFood));
    Control->Incomes()->JobIncomes()->SetID(Fixed(trJob));
    Control->Movement()->Accounts()->Cash()->SetID(Fixed(trMovementCash));
    Control->Movement()->Investments()->SetID(Fixed(trMovementInvestments));
    AddHolding(Portfolio->AccountCurrents()->Cash(), trCash);
    AddHolding(Portfolio->AccountCurrents()->BankAccount(), trBank);
    AddHolding(Portfolio->Credits()->Consumer(), trLoan);
    AddHolding(Portfolio->Investments()->Deposits(), trDeposit);
    AddHolding(Portfolio->Investments()->Realty(), trRealty);
    AddHolding(Portfolio->Investments()->Securities(), trShares);
    TagIDs.push_back(Tags->AddTag(QStringLiteral("отпуск"), QString(), QUuid())->ID());
    TagIDs.push_back(Tags->AddTag(QStringLiteral("дача"), QString(), QUuid())->ID());
  }
  ~TsxBoundGrids()
  {
    TsxBindManager::UnBindFrom(Control, nullptr);
    for (const QPointer<TsxCustomGrid>& grid : FGrids)
      if (grid) {
        grid->teardown();
        delete grid.data();
      }
  }
  TsxBoundGrids(const TsxBoundGrids&) = delete;
  TsxBoundGrids& operator=(const TsxBoundGrids&) = delete;

  TsxBinderMoneyCoOps* Binder() const
  {
    return dynamic_cast<TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(Operations));
  }
  TsxCustomRow* Row(TsxTestRow AID) const
  {
    TsxCustomRow* row = (AID <= trJob || AID >= trMovementCash) ? Control->RowByID(Fixed(AID)) : Portfolio->RowByID(Fixed(AID));
    EXPECT_NE(row, nullptr) << AID;
    return row;
  }
  double Money(TsxCustomRow* ARow, bool AIsPlan, TDateTime ADate) const
  {
    return ARow->GetNode(Control->Columns()->PeriodCol(AIsPlan, ADate))->Value();
  }
  double Folio(TsxCustomRow* ARow, TsxVisualCol* (PCols::*AColumn)() const) const
  {
    return ARow->GetNode((Portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  }
  TsxMoneyOperationRow* Operation(const QUuid& AID) const
  {
    return Operations->GetOperationRows(Operations->OperationByID(AID));
  }
  // The grid that holds the operation: the list, else the history; null when neither does.
  TsxCustomMoneyOperations* Holder(const QUuid& AID) const
  {
    if (Operations->OperationByID(AID) >= 0)
      return Operations;
    return History->OperationByID(AID) >= 0 ? History : nullptr;
  }
  // The grid an operation of that date belongs in: the list holds the year shown.
  TsxCustomMoneyOperations* GridFor(TDateTime ADate) const
  {
    int year = 0, month = 0, day = 0;
    TsxDateRoutines::TryDecodeDate(ADate, year, month, day);
    return year == Operations->Year() ? static_cast<TsxCustomMoneyOperations*>(Operations) : History;
  }
  TsxMoneyOperationInfo Read(const QUuid& AID) const
  {
    TsxMoneyOperationInfo info;
    if (TsxCustomMoneyOperations* grid = Holder(AID))
      grid->GetOperations(grid->OperationByID(AID), info);
    return info;
  }
  TsxMoneyOperationRow* Add(const TsxMoneyOperationInfo& AInfo) { return GridFor(AInfo.OperationDate)->AddOperation(AInfo); }
  // An edit in place; an operation moved into another grid, or to another day of the history
  // (which keeps its dates), goes and comes again.
  void Edit(const TsxMoneyOperationInfo& AInfo)
  {
    TsxCustomMoneyOperations* grid = Holder(AInfo.OperationID);
    ASSERT_NE(grid, nullptr);
    const TsxMoneyOperationInfo old = Read(AInfo.OperationID);
    if (grid == GridFor(AInfo.OperationDate) &&
        (grid == Operations || static_cast<int>(old.OperationDate) == static_cast<int>(AInfo.OperationDate))) {
      grid->SetOperations(grid->OperationByID(AInfo.OperationID), AInfo);
      return;
    }
    grid->DeleteRow(grid->OperationByID(AInfo.OperationID));
    Add(AInfo);
  }
  void Delete(const QUuid& AID)
  {
    if (TsxCustomMoneyOperations* grid = Holder(AID))
      grid->DeleteRow(grid->OperationByID(AID));
  }
  int OperationCount() const { return Operations->OperationCount() + History->OperationCount(); }

  // Every operation of the list again, as a data file's load adds them.
  void Reload(const std::vector<TsxMoneyOperationInfo>& AInfos)
  {
    // The operations go (the list's own rows stay: making them anew costs more than the rest).
    for (TsxCustomMoneyOperations* grid : {static_cast<TsxCustomMoneyOperations*>(Operations),
                                           static_cast<TsxCustomMoneyOperations*>(History)})
      for (int r = grid->RowCount() - 1; r >= 0; --r)
        if (TsxMoneyOperationRow* row = grid->GetOperationRows(r); row && !row->OperationID().isNull())
          grid->DeleteRow(r);
    // The few operations of other years are bound one by one; the list's load then
    // recalculates every grid once.
    for (const TsxMoneyOperationInfo& info : AInfos)
      if (GridFor(info.OperationDate) == History)
        History->AddOperation(info);
    TsxGridLoadGuard load(*Operations, TsxGridLoadGuard::glpData, Operations, QString());
    for (const TsxMoneyOperationInfo& info : AInfos)
      if (GridFor(info.OperationDate) == Operations)
        Operations->AddOperation(info);
    load.Commit();
  }

  TsxMoneyControl* Control = nullptr;
  TsxMoneyOperations* Operations = nullptr;
  TsxPortfolioControl* Portfolio = nullptr;
  TsxTagsControl* Tags = nullptr;
  TsxHistoryOperations* History = nullptr;
  std::vector<QUuid> TagIDs;

private:
  template <typename T>
  T* Make(QWidget* AParent, TsxPeriodController* APeriod)
  {
    auto* grid = TsxCustomGrid::Create<T>(AParent);
    FGrids.emplace_back(grid);
    grid->SetPeriodController(APeriod);
    grid->ClearGrid();
    return grid;
  }
  static void LoadConfig(TsxTreeGrid* AGrid)
  {
    AGrid->DoBeforeLoadConfig(AGrid, QString());
    AGrid->DoConfigLoaded(AGrid, QString());
  }
  void AddHolding(TsxCustomRow* AKind, TsxTestRow AID)
  {
    const TsxAppointment appointment{"H" + QByteArray::number(AID), QStringLiteral("Счёт %1").arg(AID)};
    TsxCustomRow* row = Portfolio->GetRow(Portfolio->AddNewRow(&appointment, AKind));
    ASSERT_NE(row, nullptr);
    row->SetID(Fixed(AID));
  }

  std::vector<QPointer<TsxCustomGrid>> FGrids;
};

class OperationBindingTest : public testing::Test
{
protected:
  void SetUp() override
  {
    FPeriod.SetPeriodWidth(Date(2025, 1, 1), Date(2025, 12, 31));
    Grids = std::make_unique<TsxBoundGrids>(FParent.get(), &FPeriod, &FPlans);
  }
  void TearDown() override
  {
    Grids.reset();
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
  }
  TsxMoneyOperationInfo Expense(double ASum, TDateTime ADate, TsxTestRow AAccount = trCash) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = Fixed(trFood);
    info.AccountID = Fixed(AAccount);
    info.OperationType = MOT::mtpExpenses;
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    return info;
  }
  TsxMoneyOperationRow* Add(const TsxMoneyOperationInfo& AInfo) { return Grids->Operations->AddOperation(AInfo); }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<TsxBoundGrids> Grids;
};

// Every node of every row of A equals the node of the same row in B (rows matched by class,
// code and ID; a row only one side has is zero throughout). The first difference is reported.
inline ::testing::AssertionResult SameValues(TsxCustomGrid* A, TsxCustomGrid* B)
{
  // Codes of tag rows hold the tag's GUID, which differs between the sets of grids.
  auto code = [](const QByteArray& AAppointment) {
    QString result = QString::fromLatin1(AAppointment);
    static const QRegularExpression guid(QStringLiteral("\\{[0-9A-Fa-f-]{36}\\}"));
    return result.replace(guid, QStringLiteral("{}")).toLatin1();
  };
  auto key = [&code](TsxCustomRow* ARow) {
    // Not by ID: built-in rows and tags get new IDs in every grid.
    QByteArray result = QByteArray(typeid(*ARow).name()) + "|" + code(ARow->Appointment()) + "|" + ARow->Title().toUtf8();
    if (auto* tree = dynamic_cast<TsxTreeRow*>(ARow))
      if (TsxTreeRow* parent = tree->ParentRow())
        result += "|" + code(parent->Appointment()) + "|" + parent->Title().toUtf8();
    return result;
  };
  std::map<QByteArray, TsxCustomRow*> rowsOfB;
  for (int r = 0; r < B->RowCount(); ++r)
    if (TsxCustomRow* row = B->GetRow(r); row && !row->IsHeader())
      rowsOfB.emplace(key(row), row);
  auto same = [](double X, double Y) {
    if (std::isnan(X) || std::isnan(Y))
      return std::isnan(X) && std::isnan(Y);
    return std::fabs(X - Y) <= 1e-6 * std::max(1.0, std::max(std::fabs(X), std::fabs(Y)));
  };
  auto compare = [&](TsxCustomRow* ARow, TsxCustomRow* AOther, const char* ASide) -> ::testing::AssertionResult {
    for (int c = 1; c < A->ColCount(); ++c) {
      TsxCustomNode* node = ARow->GetNode(c);
      if (!node)
        continue;
      const double value = node->Value();
      TsxCustomNode* other = AOther ? AOther->GetNode(c) : nullptr;
      const double expected = other ? other->Value() : 0;
      if (!same(value, expected))
        return ::testing::AssertionFailure()
               << A->className() << " row " << ARow->Appointment().constData() << " \"" << ARow->Title().toStdString()
               << "\" column " << A->GetCol(c)->Appointment().constData() << ": " << ASide << " " << value
               << ", rebuilt " << expected << " (row found: " << (AOther != nullptr) << ")";
    }
    return ::testing::AssertionSuccess();
  };
  for (int r = 0; r < A->RowCount(); ++r) {
    TsxCustomRow* row = A->GetRow(r);
    if (!row || row->IsHeader())
      continue;
    auto found = rowsOfB.find(key(row));
    TsxCustomRow* other = found == rowsOfB.end() ? nullptr : found->second;
    if (found != rowsOfB.end())
      rowsOfB.erase(found);
    if (::testing::AssertionResult result = compare(row, other, "bound"); !result)
      return result;
  }
  for (const auto& [name, row] : rowsOfB)
    for (int c = 1; c < B->ColCount(); ++c)
      if (TsxCustomNode* node = row->GetNode(c); node && !same(node->Value(), 0))
        return ::testing::AssertionFailure()
               << B->className() << " rebuilt row " << name.constData() << " column " << c << ": " << node->Value()
               << " where the bound grids have no such row";
  return ::testing::AssertionSuccess();
}

} // namespace sxBindingTest
