#include "pages/sxDepositListTab.h"

#include "charts/sxCustom2DPeriodicChart.h"
#include "charts/sxCustomDiagram.h"
#include "charts/sxDataDiagram.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "pages/sxMoneyLink.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"

#include <QAction>
#include <QMenu>

namespace {

using GB = TsxPortfolioCategoriesGroupBy;
using MOT = TsxMoneyOperationType;

IsxFormula* FormulaOf(TsxCustomNode* ANode)
{
  TsxTreeNode* node = ANode ? ANode->AsTreeNode() : nullptr;
  return node ? node->Formula() : nullptr;
}

double ValueOf(TsxCustomNode* ANode)
{
  return ANode ? ANode->Value() : 0;
}

void AddSubRowConditions(TsxCustomRow* ARow, QString& AConditions)
{
  auto* tree = dynamic_cast<TsxTreeRow*>(ARow);
  for (int i = 0; tree && i < tree->ChildRowsCount(); ++i) {
    if (!tree->ChildRow(i)->ID().isNull())
      AConditions += QStringLiteral("\r\n") + sxGUIDRoutines::GUIDToText(tree->ChildRow(i)->ID());
    AddSubRowConditions(tree->ChildRow(i), AConditions);
  }
}

} // namespace

TsxDepositListTab::~TsxDepositListTab()
{
  FGoing = true;
  if (TsxMoneyLink* label = FIncomeTotalLabel) {
    label->OnGetPlanValue = nullptr;
    label->SetCategory(nullptr);
  }
  if (TsxMoneyLink* link = BalanceLabel())
    link->OnGetPlanValue = nullptr;
  if (TsxInvestReviewGrid* grid = AccGrid())
    grid->SetOnGetCategoryInfoByNode(nullptr);
}

// --- opening -----------------------------------------------------------------------------------

int TsxDepositListTab::OpenTab(TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory)
{
  if (!APages || !ACategory)
    return -1;
  return APages->AddCategoryTab(TabClass(), FilterClass(), ACategory, FilterConditions(ACategory));
}

TsxCustomCategoryTabClass TsxDepositListTab::TabClass()
{
  return TsxCustomCategoryTab::CategoryClassOf<TsxDepositListTab>();
}

TsxCustomFilterClass TsxDepositListTab::FilterClass()
{
  return sxFilterClassOf<TsxMoneyOperationsFilterByPFCategory>();
}

QString TsxDepositListTab::FilterConditions(TsxMoneyCategoryRow* ACategory)
{
  if (!ACategory)
    return {};
  QString conditions = sxGUIDRoutines::GUIDToText(ACategory->ID());
  AddSubRowConditions(ACategory, conditions);
  return conditions;
}

// --- values --------------------------------------------------------------------------------------

bool TsxDepositListTab::PlanValuesReadable() const
{
  TsxVisualGrid* grid = DiagramGrid();
  return !FGoing && grid && !grid->IsReloaded() && !IsLoadingOrDestroying();
}

double TsxDepositListTab::PlanBalance(double AValue) const
{
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(Category());
  if (!row || !PlanValuesReadable())
    return 0;
  return AValue - ValueOf(row->IncomingBringInPlan()) + ValueOf(row->IncomingBringOutPlan()) -
         ValueOf(row->IncomingCapitalizedPlan()) + ValueOf(row->IncomingRests());
}

void TsxDepositListTab::NewOperationAnswer(QObject* ASender, TsxCustomNode* ANode, TsxMoneyOperationInfo* AInfo)
{
  if (!AInfo)
    return;
  const auto* cellRow = ANode ? dynamic_cast<const TsxMoneyCategoryRow*>(ANode->Row()) : nullptr;
  AInfo->PortfolioCategoryID = cellRow ? cellRow->ID() : QUuid();
  AInfo->CurrencyID = cellRow ? cellRow->CurrencyID() : QUuid();
  TsxInvestReviewGrid* review = AccGrid();
  const bool interest =
    review && ASender == review && ANode &&
    (ANode->Col() == review->InterestPlan() || ANode->Col() == review->InterestFact() ||
     ANode->Col() == review->InterestPlanSum() || ANode->Col() == review->InterestFactSum());
  AInfo->OperationType = interest ? MOT::mtpIncomes : MOT::mtpPortfolioIncPos;
  TsxMoneyCategoryRow* row = Category();
  if (AInfo->PortfolioCategoryID.isNull() && row)
    AInfo->PortfolioCategoryID = row->ID();
  AInfo->AccountID = QUuid();
  AInfo->CategoryID = QUuid();
  auto* parent = row ? dynamic_cast<TsxCategoryRow*>(row->GetParentRow()) : nullptr;
  if (parent)
    if (TsxCategoryRow* linked =
          parent->GetLinkedCategoryByOpType(interest ? MOT::mtpIncomes : MOT::mtpPortfolioUnknown))
      AInfo->CategoryID = linked->ID();
}

// --- the steps of the tab's life ---------------------------------------------------------------

void TsxDepositListTab::CreateControls()
{
  TsxAccountListTab::CreateControls();
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(Category());
  TsxFilteredMoneyOperations* ops = Operations();
  TsxMoneyLink* balance = BalanceLabel();
  // The group's interest total beside its balance.
  if (balance && Header()) {
    auto* label = new TsxMoneyLink(Header());
    label->setFont(balance->font());
    label->SetLinkUnderline(QPen(Qt::NoPen));
    label->SetAlwaysShowUnderline(false);
    label->SetTransparent(true);
    label->SetCategory(row);
    if (ops) {
      label->SetPlanController(ops->PlanController());
      label->SetDisplaySettings(ops->DisplaySettings());
    }
    label->SetLabelPrefix(QStringLiteral("Проценты: "));
    label->SetMoneyDisplayOptions(
      TsxDecimalValueDisplayOptions{TsxDecimalValueDisplayOption::ndoHideZero, TsxDecimalValueDisplayOption::ndoShowPositiveSign});
    label->OnGetPlanValue = [this](QObject*, double& AValue) {
      auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(Category());
      AValue = holding && PlanValuesReadable() ? ValueOf(holding->InterestSumPlan()) : 0;
    };
    label->show();
    FIncomeTotalLabel = label;
    balance->OnGetPlanValue = [this](QObject*, double& AValue) { AValue = PlanBalance(AValue); };
  }
  if (QLabel* header = HeaderLabel(); header && row)
    header->setText(row->Title() + QLatin1Char(' ') + (row->Yield() ? row->Yield()->Text() : QString()));
  // The yield board, kept hidden, and the review.
  auto* board = new TsxInvestReviewBoard(this, QStringLiteral("Остаток"), "DEPOSIT_REVIEW:BALANCE", 0xFFFFFF);
  board->hide();
  SetReviewBoard(board);
  auto* grid = TsxCustomGrid::Create<TsxInvestReviewGrid>(this);
  grid->hide();
  if (ops)
    grid->SetDisplaySettings(ops->DisplaySettings());
  if (row)
    grid->SetCurrencies(row->CurrencyList());
  SetAccGrid(grid);
}

void TsxDepositListTab::AfterSetup()
{
  TsxAccountListTab::AfterSetup();
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(Category());
  if (TsxMoneyLink* label = FIncomeTotalLabel; label && row) {
    label->ClearChildLinks();
    if (IsxFormula* fact = FormulaOf(row->InterestSum()))
      label->RegisterChildFormula(fact, TsxValueAggregation::vaAdd);
    if (IsxFormula* plan = FormulaOf(row->InterestSumPlan()))
      label->RegisterChildFormula(plan, TsxValueAggregation::vaNone);
    label->Recalc();
    label->Refresh();
  }
  RebuildReview();
}

void TsxDepositListTab::SetupReview()
{
  TsxAccountListTab::SetupReview();
  if (TsxInvestReviewBoard* board = ReviewBoard())
    if (TsxDiagram* diagram = board->Diagram()) {
      diagram->SetChartType(TsxChartType::chtPieChart);
      if (TsxCustomChart* chart = diagram->Chart()) {
        QFont font = chart->font();
        font.setPointSize(9);
        chart->setFont(font);
      }
    }
  if (TsxInvestReviewGrid* grid = AccGrid())
    grid->SetOnGetCategoryInfoByNode(
      [this](QObject* ASender, TsxCustomNode* ANode, TsxMoneyOperationInfo* AInfo) { NewOperationAnswer(ASender, ANode, AInfo); });
}

void TsxDepositListTab::CreateBalanceMenu()
{
  TsxAccountListTab::CreateBalanceMenu();
  QMenu* menu = BalancePopupMenu();
  if (!menu)
    return;
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
  pmiGroupByOwner = new QAction(QStringLiteral("Группировать по банку"), menu);
  pmiGroupByOwner->setCheckable(true);
  QObject::connect(pmiGroupByOwner, &QAction::triggered, this, [this] { SetGroupBy(GB::pcgbOwner); RebuildReview(); });
  pmiGroupByCurrency = new QAction(QStringLiteral("Группировать по валюте"), menu);
  pmiGroupByCurrency->setCheckable(true);
  QObject::connect(pmiGroupByCurrency, &QAction::triggered, this, [this] { SetGroupBy(GB::pcgbCurrency); RebuildReview(); });
  menu->insertAction(first, pmiGroupByOwner);
  menu->insertAction(first, pmiGroupByCurrency);
  menu->insertSeparator(first);
}

void TsxDepositListTab::RebuildReview()
{
  if (pmiGroupByOwner)
    pmiGroupByOwner->setChecked(GroupBy() == GB::pcgbOwner);
  if (pmiGroupByCurrency)
    pmiGroupByCurrency->setChecked(GroupBy() == GB::pcgbCurrency);
  TsxAccountListTab::RebuildReview();
}

void TsxDepositListTab::SetupDiagram()
{
  TsxDataDiagram* dataDiagram = DataDiagram();
  TsxDiagram* diagram = Diagram();
  TsxFilteredMoneyOperations* ops = Operations();
  if (!dataDiagram || !diagram || !ops)
    return;
  diagram->SetChartType(TsxChartType::cht2DPeriodicChart);
  if (auto* chart = dynamic_cast<TsxCustom2DPeriodicChart*>(diagram->Chart()))
    chart->SetPeriodController(ops->PeriodController());
  auto* grid = TsxCustomGrid::Create<TsxMoneyAnalyticsGrid>(dataDiagram);
  SetDiagramGrid(grid);
  grid->SetOnGetCategoryInfoByNode(
    [this](QObject* ASender, TsxCustomNode* ANode, TsxMoneyOperationInfo* AInfo) { NewOperationAnswer(ASender, ANode, AInfo); });
  grid->SetPeriodController(ops->PeriodController());
  grid->ClearGrid();
}

void TsxDepositListTab::OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues)
{
  TsxAccountListTab::OperationEdited(ASender, AOperationIndex, AOldValues);
  RequestRebuild();
}

void TsxDepositListTab::DisplaySettingsChanged()
{
  TsxAccountListTab::DisplaySettingsChanged();
  if (TsxMoneyLink* label = FIncomeTotalLabel)
    if (TsxFilteredMoneyOperations* ops = Operations())
      label->SetDisplaySettings(ops->DisplaySettings());
}

void TsxDepositListTab::ArrangeControls()
{
  TsxAccountListTab::ArrangeControls();
  TsxMoneyLink* balance = BalanceLabel();
  TsxMoneyLink* label = FIncomeTotalLabel;
  if (!balance || !label)
    return;
  label->adjustSize();
  const int width = balance->width();
  int left = balance->x() + width + 100;
  if (width <= 550)
    left = balance->x() + (width >= 300 ? 600 : width < 200 ? 250 : 400);
  label->move(left, balance->y());
  label->raise();
}
