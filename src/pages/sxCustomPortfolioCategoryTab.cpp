/*
 * Shows a portfolio row's operations and balance either in the row's own currency or converted
 * into the main currency. CreateControls picks the starting currency and attaches a popup menu to
 * the balance link, and BuildControls fills that menu. Menu clicks, AfterSetup and
 * DoAfterEndUpdate all go through SetAccCurrency or AccountingCurrencyChanged to
 * RefreshBalanceMenu. That method re-checks the menu items, re-points the balance link and re-runs
 * SetupOperationColumns. Converted figures come from the row's rate node or from main-currency
 * source columns. The static helpers open the tab with a filter built from the row's ID and the
 * IDs of its sub-rows.
 */
#include "pages/sxCustomPortfolioCategoryTab.h"

#include "core/sxGUIDRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControlGrid.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"

#include <QAction>
#include <QMenu>
#include <QPen>

namespace {

using ACR = TsxAccountingCurrency;

// Null when there is no row, the row has no owner grid, or that grid's instance is not a portfolio
// grid.
TsxPortfolioControlGrid* PortfolioOf(TsxMoneyCategoryRow* ARow)
{
  IsxVisualGrid* grid = ARow ? ARow->OwnerGrid() : nullptr;
  return grid ? dynamic_cast<TsxPortfolioControlGrid*>(grid->GetInstance()) : nullptr;
}

// Empty for a null ID or for an ID that is not in the global currency list.
QString CurrencyCodeOf(const QUuid& AID)
{
  const TsxCurrency* currency = AID.isNull() ? nullptr : sxConstants::GlobalCurrencyList().GetCurrencyByID(AID);
  return currency ? QString::fromLatin1(currency->Code()) : QString();
}

} // namespace

TsxCustomPortfolioCategoryTab::TsxCustomPortfolioCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                                             TsxMoneyCategoryRow* ACategory)
  : TsxScrollableSmartTab(AOwner, ASrcOperations, ACategory)
{}

TsxCustomPortfolioCategoryTab::TsxCustomPortfolioCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                                             const TsxCategoryTabIdentity& AIdentity)
  : TsxScrollableSmartTab(AOwner, ASrcOperations, AIdentity)
{}

TsxCustomPortfolioCategoryTab::~TsxCustomPortfolioCategoryTab()
{
  // The link reads the tab's conversion while it lives: it must not once the tab goes.
  if (TsxMoneyLink* link = BalanceLabel()) {
    link->OnGetFactValue = nullptr;
    link->OnGetPlanValue = nullptr;
    link->SetPopupMenu(nullptr);
  }
}

// --- the row's currency ------------------------------------------------------------------------

QUuid TsxCustomPortfolioCategoryTab::RowCurrencyID() const
{
  TsxMoneyCategoryRow* row = Category();
  return row ? row->CurrencyID() : QUuid();
}

// Prefers the main currency of the portfolio grid's own list, and falls back to the global main
// currency when any link in that chain is missing.
QUuid TsxCustomPortfolioCategoryTab::MainCurrencyID() const
{
  if (TsxPortfolioControlGrid* portfolio = PortfolioOf(Category()))
    if (const TsxCurrencyList* list = portfolio->GridCurrencyList())
      if (const TsxCurrency* main = list->MainCurrency())
        return main->ID();
  return sxConstants::GlobalCurrencyList().MainCurrencyID();
}

// A row with no currency never counts as foreign. For example, a row in USD with RUB as the main
// currency is foreign.
bool TsxCustomPortfolioCategoryTab::RowInForeignCurrency() const
{
  const QUuid currency = RowCurrencyID();
  return !currency.isNull() && currency != MainCurrencyID();
}

// The member-function pointer picks the portfolio column. The answer is null when the row, the
// portfolio, its columns or the chosen column is absent.
TsxCustomNode* TsxCustomPortfolioCategoryTab::PortfolioNode(
  TsxVisualCol* (TsxPortfolioControlGridColumns::*AColumn)() const) const
{
  TsxMoneyCategoryRow* row = Category();
  TsxPortfolioControlGrid* portfolio = PortfolioOf(row);
  TsxPortfolioControlGridColumns* columns = portfolio ? portfolio->PortfolioColumns() : nullptr;
  TsxVisualCol* col = columns ? (columns->*AColumn)() : nullptr;
  return col ? portfolio->NodeIn(row, col) : nullptr;
}

// Multiplies by the row's rate only while converted figures are shown. A missing rate node or a
// zero rate leaves the value unchanged; for example, 100 at rate 92.5 gives 9250.
double TsxCustomPortfolioCategoryTab::ShownValue(double AValue) const
{
  if (!ShowsConverted())
    return AValue;
  TsxCustomNode* rate = PortfolioNode(&TsxPortfolioControlGridColumns::Rate);
  const double value = rate ? rate->Value() : 0;
  return value != 0 ? AValue * value : AValue;
}

bool TsxCustomPortfolioCategoryTab::ShowsConverted() const
{
  // Converting needs both the main-currency choice and a foreign row, because a row already in the
  // main currency has nothing to convert.
  return FAccCurrency == ACR::acrMainCurrency && RowInForeignCurrency();
}

void TsxCustomPortfolioCategoryTab::ShowGridInShownCurrency(TsxVisualGrid* AGrid)
{
  if (!AGrid)
    return;
  // When nothing is converted the handler stays empty, so the loop below removes handlers instead
  // of installing them.
  TsxOnGetNodeTextEvent handler;
  if (ShowsConverted()) {
    // The guarded pointer lets a handler that outlives the tab leave the text untouched instead of
    // reaching a freed tab.
    QPointer<TsxCustomPortfolioCategoryTab> self(this);
    handler = [self, AGrid](TsxCustomNode* ANode, QString& AText) {
      if (self)
        AText = TsxCustomNode::FormatNodeValue(self->ShownValue(ANode->Value()), ANode->ValueType(),
                                               ANode->ValueDisplayOptions(), AGrid->DisplaySettings());
    };
  }
  for (int r = 0; r < AGrid->RowCount(); ++r) {
    TsxCustomRow* row = AGrid->GetRow(r);
    for (int c = 0; row && c < row->NodesCount(); ++c) {
      TsxCustomNode* node = row->GetNode(c);
      // Text cells and header cells carry no amount, so they are skipped.
      if (!node || node->ValueType() == TsxNodeValueType::ndvText || node->IsHeaderNode())
        continue;
      // A cell that shows its own value keeps no handler (nor the record one takes).
      if (handler || node->HasTextHandler())
        node->SetOnGetText(handler);
      // Marks the node changed so it produces its text again under the new handler, or without
      // one.
      node->SetChanged();
    }
  }
}

// --- the accounting currency -------------------------------------------------------------------

void TsxCustomPortfolioCategoryTab::SetAccCurrency(TsxAccountingCurrency AValue)
{
  // An unchanged value returns early, so there is no menu refresh and no rebuild request.
  if (AValue == FAccCurrency)
    return;
  FAccCurrency = AValue;
  AccountingCurrencyChanged();
}

void TsxCustomPortfolioCategoryTab::AccountingCurrencyChanged()
{
  RefreshBalanceMenu();
  // Only marks and requests a rebuild when none is pending yet, so repeated changes cost one
  // rebuild.
  if (!DiagramRebuildNeeded()) {
    MarkDiagramRebuildNeeded();
    RequestRebuild();
  }
}

void TsxCustomPortfolioCategoryTab::RefreshBalanceMenu()
{
  if (pmiSwitchToAccountCurrency)
    pmiSwitchToAccountCurrency->setChecked(FAccCurrency == ACR::acrAccountCurrency);
  if (pmiSwitchToMainCurrency)
    pmiSwitchToMainCurrency->setChecked(FAccCurrency == ACR::acrMainCurrency);
  if (TsxMoneyLink* link = BalanceLabel()) {
    // The link shows the main currency when that is chosen or when the row has no currency;
    // otherwise it shows the row's own currency.
    link->SetCurrencyID(FAccCurrency == ACR::acrMainCurrency || RowCurrencyID().isNull() ? MainCurrencyID()
                                                                                          : RowCurrencyID());
    // Reinstalled on every refresh; the destructor clears it again.
    link->OnGetFactValue = [this](QObject*, double& AValue) { AValue = ShownBalance(AValue); };
    link->Refresh();
    link->update();
  }
  // The operation columns follow the same currency choice as the balance.
  SetupOperationColumns();
}

void TsxCustomPortfolioCategoryTab::CreateBalanceMenu()
{
  QMenu* menu = pmBalancePopupMenu;
  // Relies on CreateControls having created the menu; without it the balance menu stays empty.
  if (!menu)
    return;
  // Clearing first keeps a repeated build from duplicating the items.
  menu->clear();
  pmiSwitchToMainCurrency = menu->addAction(QStringLiteral("В основной валюте"));
  pmiSwitchToMainCurrency->setCheckable(true);
  QObject::connect(pmiSwitchToMainCurrency, &QAction::triggered, this,
                   [this] { SetAccCurrency(ACR::acrMainCurrency); });
  pmiSwitchToAccountCurrency = menu->addAction(QStringLiteral("В валюте счета"));
  pmiSwitchToAccountCurrency->setCheckable(true);
  QObject::connect(pmiSwitchToAccountCurrency, &QAction::triggered, this,
                   [this] { SetAccCurrency(ACR::acrAccountCurrency); });
  menu->addSeparator();
  pmiShowAtPortfolio = menu->addAction(QStringLiteral("Показать в портфеле"));
  QObject::connect(pmiShowAtPortfolio, &QAction::triggered, this, [this] {
    // Nothing happens when no handler has been assigned.
    if (OnShowAtControlBoard)
      OnShowAtControlBoard(this);
  });
  RefreshBalanceMenu();
}

// --- the steps of the tab's life ---------------------------------------------------------------

void TsxCustomPortfolioCategoryTab::CreateControls()
{
  // Remembered so DoAfterEndUpdate can notice the row switching between foreign and own. A foreign
  // row opens in its account currency, any other row in the main currency.
  FRowWasForeign = RowInForeignCurrency();
  FAccCurrency = FRowWasForeign ? ACR::acrAccountCurrency : ACR::acrMainCurrency;
  TsxScrollableSmartTab::CreateControls();
  // The tab is the menu's parent; the destructor detaches it from the link.
  pmBalancePopupMenu = new QMenu(this);
  if (TsxMoneyLink* link = BalanceLabel()) {
    link->SetPopupMenu(pmBalancePopupMenu);
    link->SetDropdownMenuOnClick(true);
    QPen underline(Qt::white);
    underline.setStyle(Qt::DotLine);
    link->SetLinkUnderline(underline);
  }
}

void TsxCustomPortfolioCategoryTab::BuildControls()
{
  TsxScrollableSmartTab::BuildControls();
  // The menu is filled only after the base has built its controls, and filling it ends in a first
  // refresh.
  CreateBalanceMenu();
}

void TsxCustomPortfolioCategoryTab::AfterSetup()
{
  TsxScrollableSmartTab::AfterSetup();
  // Applies the chosen currency once the whole setup is done.
  AccountingCurrencyChanged();
}

void TsxCustomPortfolioCategoryTab::DoAfterEndUpdate()
{
  TsxScrollableSmartTab::DoAfterEndUpdate();
  // A change of the main currency made the row foreign or its own: the tab shows it as it
  // shows it opened afresh, every figure in one currency.
  if (const bool foreign = RowInForeignCurrency(); foreign != FRowWasForeign) {
    FRowWasForeign = foreign;
    const ACR shown = foreign ? ACR::acrAccountCurrency : ACR::acrMainCurrency;
    // SetAccCurrency already refreshes the menu and the columns, so returning avoids doing it
    // twice.
    if (shown != FAccCurrency) {
      SetAccCurrency(shown);
      return;
    }
  }
  RefreshBalanceMenu();
}

void TsxCustomPortfolioCategoryTab::OperationsLoaded(QObject* ASender)
{
  TsxScrollableSmartTab::OperationsLoaded(ASender);
  SetupOperationColumns();
}

QString TsxCustomPortfolioCategoryTab::GetBalanceText() const
{
  TsxMoneyLink* link = BalanceLabel();
  return link ? link->text() : QString();
}

void TsxCustomPortfolioCategoryTab::SetupOperationColumns()
{
  TsxFilteredMoneyOperations* grid = Operations();
  TsxMoneyOperationsGridColumns* cols = grid ? grid->Columns() : nullptr;
  TsxMoneyCategoryRow* row = Category();
  // Needs the grid's columns and either a row or a tab that stands for no row.
  if (!cols || (!row && !RowLess()))
    return;
  // A tab of no row stands for one account: it has no sub-rows.
  const bool children = row && row->HasChildRows();
  TsxVisualCol* fact = cols->FactSumms();
  TsxVisualCol* plan = cols->PlanSumms();
  // Without sub-rows the total columns are hidden.
  if (!children) {
    if (fact)
      fact->SetVisible(false);
    if (plan)
      plan->SetVisible(false);
  }
  // While a total column is still showing, the current-sum columns are left as they are.
  if ((fact && fact->Visible()) || (plan && plan->Visible()))
    return;
  TsxVisualCol* curFact = cols->CurFactSumms();
  TsxVisualCol* curPlan = cols->CurPlanSumms();
  {
    // Brackets every change below so the grid updates once at the end.
    TsxUpdateGuard update(*grid);
    // While the grid is being cleaned, the header titles are left alone.
    const bool cleared = grid->RefreshGridState().Contains(TsxGridStates::gsCleaning);
    const bool main = FAccCurrency == ACR::acrMainCurrency;
    // With RUB as the main currency and the main currency chosen, the suffix is " RUB". In the
    // account currency it is the row's code, or empty for a row with sub-rows or with no currency.
    const QString suffix = main ? QLatin1Char(' ') + CurrencyCodeOf(MainCurrencyID())
                                : (children || RowCurrencyID().isNull()
                                     ? QString()
                                     : QLatin1Char(' ') + CurrencyCodeOf(RowCurrencyID()));
    const auto follow = [&](TsxVisualCol* ACol, TsxVisualCol* ASource) {
      if (!ACol)
        return;
      // Converting needs the main-currency choice and an existing source column.
      const bool converted = main && ASource;
      // Back in the account's currency each node lets go of the handler while the column still
      // has it: so the node sees its value change, and the month's total that counts it too.
      // (Dropped from the column first, the handler would leave the nodes unnoticed and the
      // month's total in the main currency.)
      if (!converted)
        for (int i = ACol->NodesCount() - 1; i >= 0; --i)
          if (TsxCustomNode* node = ACol->GetNode(i); node && node->FollowsColumnValueHandler())
            node->FollowColumnValueHandler(false);
      if (converted)
        ACol->SetOnGetNodeValue([grid, ASource](TsxCustomNode* ANode, double& AValue) {
          if (TsxCustomNode* source = ANode && ANode->Row() ? grid->NodeIn(ANode->Row(), ASource) : nullptr)
            AValue = source->Value();
        });
      else
        ACol->SetOnGetNodeValue(nullptr);
      // A column's handler passes over the rows that hold others (a month, a plan with its
      // facts, a cheque head): every figure of the list shows in the currency chosen, so they
      // follow it too, and drop it again with it. A sum (a month's total) needs none: its
      // summands convert.
      for (int i = ACol->NodesCount() - 1; i >= 0; --i) {
        TsxCustomNode* node = ACol->GetNode(i);
        if (!node || !node->NodeType().Contains(TsxNodeTypes::ndtGroupNode) ||
            node->NodeType().Contains(TsxNodeTypes::ndtHeader))
          continue;
        const TsxNodeValueCalcType calc = node->CalcType();
        if (calc == TsxNodeValueCalcType::ndcGroupSummary || calc == TsxNodeValueCalcType::ndcRowSummary ||
            calc == TsxNodeValueCalcType::ndcCustomSummary)
          continue;
        node->FollowColumnValueHandler(converted);
      }
      if (!cleared && grid->RowCount() > 0)
        if (TsxCustomNode* header = grid->NodeIn(grid->GetRow(0), ACol)) {
          // The first header text seen is kept per appointment, so each refresh adds the suffix to
          // the bare title instead of stacking suffixes.
          auto title = FColumnTitles.constFind(ACol->Appointment());
          if (title == FColumnTitles.constEnd())
            title = FColumnTitles.insert(ACol->Appointment(), header->Text());
          header->SetText(*title + suffix);
          // The currency lengthens the title ("Факт, сумма RUB"): the column widens to show it.
          grid->WidenToShowHeaders(ACol);
        }
    };
    // Each current-sum column is paired with its main-currency twin.
    follow(curFact, cols->CurFactSummsMainCur());
    follow(curPlan, cols->CurPlanSummsMainCur());
  }
  if (curFact)
    curFact->SetVisible(true);
  if (curPlan)
    curPlan->SetVisible(grid->ShowPlan());
}

// --- opening -------------------------------------------------------------------------------------

namespace {

// Depth first, each descendant's ID goes on a new line. A child with a null ID adds nothing
// itself, but its own children are still visited; a row that is not a tree row adds nothing.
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

TsxCustomFilterClass TsxCustomPortfolioCategoryTab::FilterClass()
{
  return sxFilterClassOf<TsxMoneyOperationsFilterByPFCategory>();
}

// A row with two children gives three IDs separated by CRLF, the row's own ID first; a null
// category gives an empty string.
QString TsxCustomPortfolioCategoryTab::FilterConditions(TsxMoneyCategoryRow* ACategory)
{
  if (!ACategory)
    return {};
  QString conditions = sxGUIDRoutines::GUIDToText(ACategory->ID());
  AddSubRowConditions(ACategory, conditions);
  return conditions;
}

int TsxCustomPortfolioCategoryTab::OpenTabAs(TsxCustomCategoryTabClass ATabClass, TsxMoneyPages* APages,
                                              TsxMoneyCategoryRow* ACategory)
{
  // Answers -1 without pages or a category; otherwise it answers whatever AddCategoryTab returns.
  if (!APages || !ACategory)
    return -1;
  return APages->AddCategoryTab(ATabClass, FilterClass(), ACategory, FilterConditions(ACategory));
}
