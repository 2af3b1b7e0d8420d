#pragma once
// A money-control grid for the tests of its pieces: the column set of the money control,
// its category rows and sorter, two header rows and 2n+7 columns, plans shown on demand.
// The tree of groups is added by each test.

#include "core/sxCustomEventSubscriber.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxTemporalGrid.h"
#include "sxTestPeriodRelay.h"

#include <QWidget>
#include <memory>

namespace sxTest {

class TsxTestMoneyControlGrid : public TsxTemporalGrid, public IsxMoneyControlGrid
{
public:
  using TsxTemporalGrid::TsxTemporalGrid;

  void init() override
  {
    TsxTemporalGrid::init();
    FColumns = std::make_unique<TsxMoneyControlGridColumns>(this);
    SetRowClass(&sxNewRow<TsxMoneyControlCategoryRow>);
    SetCategorySorterClass(&sxNewSorter<TsxMoneyControlCategorySorter>);
  }
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }
  TsxMoneyControlGridColumns* Columns() const { return FColumns.get(); }

  bool ShowPlan() const override { return FShowPlan; }
  void SetShowPlan(bool AValue) { FShowPlan = AValue; }

  int GetCategoryAggregationKind(TsxCustomRow*) override { return 0; }
  int ActivePeriodIndex() const override { return 1; }
  void SetActivePeriodIndex(int) override {}

  // Title column, the plan and fact column of every period, the six totals; two fixed
  // header rows of text.
  void SetDefaultStruct() override
  {
    TsxTemporalGrid::SetDefaultStruct();
    FColumns->Reset();
    const int count = 2 * FColumns->PeriodCount() + 7;
    for (int c = 0; c < count; ++c)
      AddNewCol(nullptr);
    GetCol(0)->SetAsHeader();
    while (RowCount() < 2)
      AddNewRow(nullptr, nullptr);
    for (int r = 0; r < 2; ++r) {
      GetRow(r)->SetAsHeader();
      GetRow(r)->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
      GetRow(r)->SetNodesValueType(TsxNodeValueType::ndvText);
    }
    FColumns->SetupColumns();
  }

  // A top-level row of the class T.
  template <typename T>
  T* AddTop(const QByteArray& ACode, const QString& ATitle)
  {
    const TsxAppointment appointment{ACode, ATitle};
    return dynamic_cast<T*>(GetRow(AddNewCustomRow(&sxNewRow<T>, &appointment, nullptr)));
  }
  // A category of the grid's row class under AParent.
  TsxMoneyControlCategoryRow* AddCategory(const QByteArray& ACode, const QString& ATitle, TsxCustomRow* AParent)
  {
    const TsxAppointment appointment{ACode, ATitle};
    auto* row = dynamic_cast<TsxMoneyControlCategoryRow*>(GetRow(AddNewRow(&appointment, AParent)));
    if (row)
      row->SetID(QUuid::createUuid());
    return row;
  }

private:
  std::unique_ptr<TsxMoneyControlGridColumns> FColumns;
  bool FShowPlan = false;
};

// Registers the period relay, makes the grid and frees both.
class MoneyControlGridFixture
{
public:
  MoneyControlGridFixture()
  {
    TsxGridUtilClassesManager::RegisterUtilClass("TsxPeriodController", FRelayClass,
                                                 TsxUtilClassType::uctEventSubscriber);
    FGrid = TsxCustomGrid::Create<TsxTestMoneyControlGrid>(FParent.get());
  }
  ~MoneyControlGridFixture()
  {
    FGrid->teardown();
    FParent.reset();
    TsxTestPeriodRelay::Dispose();
    TsxGridUtilClassesManager::UnRegisterUtilClass(FRelayClass, TsxUtilClassType::uctEventSubscriber);
  }
  MoneyControlGridFixture(const MoneyControlGridFixture&) = delete;
  MoneyControlGridFixture& operator=(const MoneyControlGridFixture&) = delete;

  TsxTestMoneyControlGrid* Grid() const { return FGrid; }
  TsxTestMoneyControlGrid* operator->() const { return FGrid; }

private:
  TsxTestPeriodRelayClass FRelayClass;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxTestMoneyControlGrid* FGrid = nullptr;
};

} // namespace sxTest
