#pragma once
// The grids whose rows stand for the entities of the app tests: a portfolio grid with its
// four groups (holdings are added by each test) and a tags grid with one tag group, both
// following one period controller, with the entity configurations installed as at start-up.

#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyEntity.h"
#include "money/sxMoneyRowClasses.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControlGrid.h"
#include "money/sxTagsControl.h"
#include "pages/sxEventRelays.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace sxTest {

// The portfolio grid layer alone: the control's hooks do nothing.
class TsxEntityTestPortfolio : public TsxPortfolioControlGrid
{
public:
  using TsxPortfolioControlGrid::TsxPortfolioControlGrid;
  void init() override
  {
    TsxPortfolioControlGrid::init();
    SetRowClass(&sxNewRow<TsxPortfolioCategoryRow>);
  }
  int GetCategoryAggregationKind(TsxCustomRow*) override { return 0; }
  void LinkPeriodRests(int) override {}
  void SetCurrentInstrumentRateInRows(TsxCustomMoneyInstrumentList*) override {}

  TsxPortfolioCategoryRow* AddHolding(const QString& ATitle, TsxCustomRow* AParent)
  {
    const TsxAppointment appointment{"Holding", ATitle};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(GetRow(AddNewRow(&appointment, AParent)));
    if (row)
      row->SetID(QUuid::createUuid());
    return row;
  }
};

class TsxEntityGridsTest : public testing::Test
{
protected:
  void SetUp() override
  {
    FPortfolio = TsxCustomGrid::Create<TsxEntityTestPortfolio>(FParent.get());
    FPortfolio->SetPeriodController(&FController);
    FPortfolio->ClearGrid();
    FTags = TsxCustomGrid::Create<TsxTagsControl>(FParent.get());
    FTags->SetPeriodController(&FController);
    FTags->ClearGrid();
    FTagGroup = FTags->CreateTagGroup(QStringLiteral("Люди"), QString(), TsxTagSemanticGroup::tgIdentity);
  }
  void TearDown() override
  {
    FPortfolioEntities.reset();
    FPortfolioEntityFactory.reset();
    FTags->teardown();
    FPortfolio->teardown();
    FParent.reset();
    sxEventRelays::Reset(); // the grids are gone: so are their subscriptions
  }

  // The entity of a portfolio row, made by the portfolio's entity factory.
  std::shared_ptr<IsxEntity> PortfolioEntity(TsxCustomRow* ARow)
  {
    if (!FPortfolioEntities) {
      FPortfolioEntityFactory = std::make_unique<TsxMoneyEntityFactory>(FPortfolio);
      FPortfolioEntities = TsxEntityRepository::Create(FPortfolioEntityFactory.get());
    }
    return FPortfolioEntities->Add(ARow->ID());
  }
  std::shared_ptr<IsxEntity> TagEntity(TsxCustomRow* ARow) { return FTags->EntityRepository()->Add(ARow->ID()); }

  static QUuid CurrencyID(const char* ACode) { return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID(); }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController; // 2024, twelve months
  TsxEntityTestPortfolio* FPortfolio = nullptr;
  TsxTagsControl* FTags = nullptr;
  TsxTagGroup* FTagGroup = nullptr;
  std::unique_ptr<TsxMoneyEntityFactory> FPortfolioEntityFactory; // outlives the repository
  std::shared_ptr<TsxEntityRepository> FPortfolioEntities;
};

} // namespace sxTest
