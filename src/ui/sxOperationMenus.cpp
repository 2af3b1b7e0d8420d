/*
 * Turns the rules of sxOperationMenuRules into Qt menus on the main form and runs what their items
 * start. The constructor builds one QMenu per group menu, parented to the form and found later by
 * object name, plus one context menu that the three money pages share. Each time that menu opens,
 * BuildOperationsMenu reads the focused cell into a rules input, applies the answer to the fixed
 * items, fills the copy and linked-asset submenus, and imports the chosen group menu through the
 * tab-list service. FContextMenuColor is set during those openings and read by every drawn heading
 * when it paints. Portfolio items end in NewPortfolioOperation, which picks a holding and a
 * category and sends a request to the operations grid; the funds and securities menus are popped
 * up by messages and refilled on each opening.
 */
#include "ui/sxOperationMenus.h"

#include "app/sxEntityProperties.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxTabListMenuService.h"
#include "app/sxCommandService.h"
#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "grid/sxRowRoutines.h"
#include "grid/sxTreeRow.h"
#include "grid/sxVisualGridColumns.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxAccountListTab.h"
#include "pages/sxInvestReviewGrid.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxColor.h"
#include "platform/sxMessageEvent.h"
#include "ui/frmMain.h"
#include "ui/sxMainActions.h"
#include "ui/sxOperationEditing.h"
#include "ui/sxOperationEditingHost.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyOperationRow.h"

#include <QAction>
#include <QCollator>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>
#include <map>

namespace R = sxOperationMenuRules;
using H = R::TsxHoldingKind;
using MOT = TsxMoneyOperationType;

namespace {

// The disabled first item of every group menu: the caption over a gradient from the menu's
// colour to the window's background.
class TsxMenuHeading : public QWidget
{
public:
  // AColor is called at paint time, so a heading shows whatever colour its owner holds then; an
  // empty function falls back to the default colour.
  TsxMenuHeading(const QString& ACaption, std::function<TColor()> AColor, QWidget* AParent)
    : QWidget(AParent), FCaption(ACaption), FColor(std::move(AColor))
  {
  }
  // The width leaves 28 pixels beyond the caption, 20 of them the left inset paintEvent draws the
  // text at; the height adds 4 to the font's line height.
  QSize sizeHint() const override
  {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(FCaption) + 28, metrics.height() + 4};
  }

protected:
  // Bold and italic are cleared so the caption keeps a regular weight whatever font the menu gives
  // the widget.
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, sxColor::ToQColor(FColor ? FColor() : R::DefaultHeadingColor));
    gradient.setColorAt(1, palette().color(QPalette::Window));
    painter.fillRect(rect(), gradient);
    QFont regular = font();
    regular.setBold(false);
    regular.setItalic(false);
    painter.setFont(regular);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(20, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, FCaption);
  }

private:
  QString FCaption;
  std::function<TColor()> FColor;
};

// Disabled so the heading cannot be chosen; its text is the heading caption, which
// ReplaceImportedHeading uses to recognise plain copies.
class TsxHeadingAction : public QWidgetAction
{
public:
  TsxHeadingAction(QObject* AParent, std::function<TColor()> AColor) : QWidgetAction(AParent), FColor(std::move(AColor))
  {
    setText(R::HeadingCaption());
    setEnabled(false);
  }

protected:
  // Each widget made for the action is a new heading that shares the same colour function.
  QWidget* createWidget(QWidget* AParent) override { return new TsxMenuHeading(text(), FColor, AParent); }

private:
  std::function<TColor()> FColor;
};

// A null row, or one that is not a tree row, gives the default heading colour.
TColor RowColor(const TsxCustomRow* ARow)
{
  const auto* tree = dynamic_cast<const TsxTreeRow*>(ARow);
  return tree ? tree->Color() : R::DefaultHeadingColor;
}

// The holding a money-control row stands for: the movement group's kinds, and the kinds of the
// investment groups of the incomes and the expenses, in the order they are tested.
H MoneyControlHolding(TsxMoneyControl& AControl, TsxCustomRow* ARow, R::TsxTopGroup ATop)
{
  TsxMoneyGroupIncomes* incomes = AControl.Incomes();
  TsxMoneyGroupExpenses* expenses = AControl.Expenses();
  TsxMoneyGroupPortfolioGroups* movement = AControl.Movement();
  // Slot 0 holds the movement group's investments, and slots 1 and 2 the incomes' and expenses'
  // investment groups; any of them may be null.
  const TsxAccountingGroupInvestments* invest[] = {
    movement ? movement->Investments() : nullptr, incomes ? incomes->Investment() : nullptr,
    expenses ? expenses->Investment() : nullptr};
  // Only slots 1 and 2 count here: an incomes or expenses row outside its investment group has no
  // holding, while a movement row goes on to every test.
  const bool underInvestment = sxRowRoutines::IsOrIsUnder(ARow, invest[1]) || sxRowRoutines::IsOrIsUnder(ARow, invest[2]);
  if (ATop != R::TsxTopGroup::tgMovement && !underInvestment)
    return H::hkNone;
  // Takes a member-function pointer of the investments group and tests the row against that
  // subgroup in each of the three groups, skipping null ones.
  const auto anyOf = [&](auto AKind) {
    for (const TsxAccountingGroupInvestments* group : invest)
      if (group && sxRowRoutines::IsOrIsUnder(ARow, (group->*AKind)()))
        return true;
    return false;
  };
  // The first match in this order wins. Asset kinds are looked for only under the movement group,
  // accounts under all three groups, and loans only under movement.
  if (anyOf(&TsxAccountingGroupInvestments::Deposits))
    return H::hkDeposits;
  if (anyOf(&TsxAccountingGroupInvestments::MutualFunds))
    return H::hkMutualFunds;
  if (anyOf(&TsxAccountingGroupInvestments::Securities))
    return H::hkSecurities;
  if (anyOf(&TsxAccountingGroupInvestments::PreciousMetals))
    return H::hkPreciousMetals;
  if (anyOf(&TsxAccountingGroupInvestments::Realty))
    return H::hkRealty;
  if (TsxMoneyGroupAssets* assets = movement ? movement->Assets() : nullptr) {
    if (sxRowRoutines::IsOrIsUnder(ARow, assets->Vehicles()))
      return H::hkVehicles;
    if (sxRowRoutines::IsOrIsUnder(ARow, assets->Welfare()))
      return H::hkWelfare;
    if (sxRowRoutines::IsOrIsUnder(ARow, assets->Equipment()))
      return H::hkEquipment;
    if (sxRowRoutines::IsOrIsUnder(ARow, assets->Misc()))
      return H::hkMisc;
  }
  if ((movement && sxRowRoutines::IsOrIsUnder(ARow, movement->Accounts())) || (incomes && sxRowRoutines::IsOrIsUnder(ARow, incomes->Accounts())) ||
      (expenses && sxRowRoutines::IsOrIsUnder(ARow, expenses->Accounts())))
    return H::hkCurrentAccounts;
  if (movement && sxRowRoutines::IsOrIsUnder(ARow, movement->Loans()))
    return H::hkCredits;
  return H::hkNone;
}

// Matches by pointer against the portfolio's column objects; a null table entry never matches, and
// anything else, including a null ACol, is pckOther.
R::TsxPortfolioColumnKind PortfolioColumnKind(TsxPortfolioControl& APortfolio, const TsxCustomCol* ACol)
{
  using C = R::TsxPortfolioColumnKind;
  const TsxPortfolioControlGridColumns* cols = APortfolio.PortfolioColumns();
  if (!cols || !ACol)
    return C::pckOther;
  const std::pair<TsxVisualCol*, C> table[] = {
    {cols->BringIn(), C::pckBringIn},
    {cols->BringInAmount(), C::pckBringInAmount},
    {cols->BringOut(), C::pckBringOut},
    {cols->BringOutAmount(), C::pckBringOutAmount},
    {cols->CurrentSum(), C::pckCurrentSum},
    {cols->CurrentAmount(), C::pckCurrentAmount},
    {cols->StatedProfit(), C::pckStatedProfit},
    {cols->AccumulatedInterest(), C::pckAccumulatedInterest},
    {cols->AccumulatedFee(), C::pckAccumulatedFee},
  };
  for (const auto& [col, kind] : table)
    if (col && col == ACol)
      return kind;
  return C::pckOther;
}

// Null for a row that is not a category row.
TsxCategoryRow* LinkedCategory(TsxCustomRow* ARow, MOT ALinkType)
{
  auto* row = dynamic_cast<TsxCategoryRow*>(ARow);
  return row ? row->GetLinkedCategoryByOpType(ALinkType) : nullptr;
}

bool HasLinks(TsxCustomRow* ARow)
{
  auto* row = dynamic_cast<TsxCategoryRow*>(ARow);
  return row && row->LinkedCategoryCount() > 0;
}

// Writes into the Rate column's cell for the row; does nothing without that column or when the row
// is not in the grid.
void SetRowRate(TsxPortfolioControl& APortfolio, TsxCustomRow* ARow, double ARate)
{
  const TsxPortfolioControlGridColumns* cols = APortfolio.PortfolioColumns();
  const int rowIndex = APortfolio.RowIndexOf(ARow);
  if (!cols || !cols->Rate() || rowIndex < 0)
    return;
  if (TsxCustomNode* node = APortfolio.GetGridNode(cols->Rate()->Index(), rowIndex))
    node->SetValue(ARate);
}

} // namespace

// The group menus are built before the context menu and the action connections, and the one
// FOperationsMenu is then handed to all three pages.
TsxOperationMenus::TsxOperationMenus(TfrmMain& AForm, TsxMainActions& AActions)
  : QObject(&AForm), FForm(AForm), FActions(AActions)
{
  BuildGroupMenus();
  BuildOperationsMenuItems();
  ConnectActions();
  if (TsxMoneyPages* pages = FForm.Pages()) {
    pages->SetMenuOperations(FOperationsMenu);
    pages->SetMenuPortfolio(FOperationsMenu);
    pages->SetMenuControl(FOperationsMenu);
  }
}

TsxOperationMenus::~TsxOperationMenus() = default;

// findChild searches the form's children recursively by object name and returns the first match,
// or null.
QMenu* TsxOperationMenus::GroupMenu(const QString& AName) const
{
  return FForm.findChild<QMenu*>(AName);
}

// --- building -------------------------------------------------------------------------------

QAction* TsxOperationMenus::AddItem(QMenu* AMenu, const R::TsxGroupMenuItem& AItem)
{
  QAction* item = AMenu->addAction(AItem.Caption);
  item->setObjectName(QString::fromLatin1(AItem.Name));
  // The definition is copied into the closure because callers may pass a local, as BuildGroupMenus
  // does for the renamed asset items.
  const R::TsxGroupMenuItem def = AItem;
  connect(item, &QAction::triggered, this, [this, def] { RunItem(def); });
  return item;
}

void TsxOperationMenus::RunItem(const R::TsxGroupMenuItem& AItem)
{
  const QString name = QString::fromLatin1(AItem.Name);
  // Act items, and any name starting with "ac" such as the cheque, transfer, interest and charge
  // items, go to the main window's action of that name; when no such action exists the click does
  // nothing.
  if (AItem.IsAction || name.startsWith(QLatin1String("ac"))) {
    // The action's own handler runs (the deposits' and funds' actions start the portfolio
    // operation, see ConnectActions).
    if (QAction* action = FActions.Action(name))
      action->trigger();
    return;
  }
  // Three plain names have their own handlers next, and an item with a group starts its operation
  // on that group's portfolio row; any other item does nothing.
  if (name == QLatin1String("miAddOpIncomes"))
    FActions.NewIncome();
  else if (name == QLatin1String("miAddOpExpenses"))
    FActions.NewExpense();
  else if (name == QLatin1String("miAccountIncome"))
    FActions.AccountIncome();
  else if (AItem.Group != H::hkNone)
    NewPortfolioOperation(GroupRow(AItem.Group), AItem.Type);
}

void TsxOperationMenus::BuildGroupMenus()
{
  // The colour function reads FContextMenuColor when a heading paints, not now, so
  // GroupMenuOpening and BuildOperationsMenu can set it just before display.
  const auto color = [this] { return FContextMenuColor; };
  for (const R::TsxGroupMenuDef& def : R::GroupMenus()) {
    // Parented to the form, so GroupMenu finds it by object name and it lives as long as the form.
    auto* menu = new QMenu(&FForm);
    menu->setObjectName(QString::fromLatin1(def.Name));
    // Every group menu, pmAssets included, starts with the drawn heading.
    menu->addAction(new TsxHeadingAction(menu, color));
    for (const R::TsxGroupMenuItem& item : def.Items)
      AddItem(menu, item);
    // Each time this menu opens on its own, the heading colour is refreshed and the linked-expense
    // entries are hidden.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { GroupMenuOpening(menu); });
  }
  // "Расходы на": filled for a row of the expenses on a flat, a vehicle, equipment or a
  // computer; hidden until then.
  if (QMenu* pmNew = GroupMenu(QStringLiteral("pmNew"))) {
    // The separator and the submenu action are named so that BuildOperationsMenu and
    // GroupMenuOpening can find them with findChild and toggle them together.
    QAction* sep = pmNew->addSeparator();
    sep->setObjectName(QStringLiteral("miAddOpExpensesLinkedSep"));
    sep->setVisible(false);
    auto* linked = new QMenu(QStringLiteral("Расходы на"), pmNew);
    linked->menuAction()->setObjectName(QStringLiteral("miAddOpExpensesLinked"));
    linked->menuAction()->setVisible(false);
    pmNew->addMenu(linked);
  }
  // "Покупка" and "Продажа" of realty, vehicles and equipment.
  if (QMenu* assets = GroupMenu(QStringLiteral("pmAssets"))) {
    // Items map to titles by position: entry i of each submenu gets titles[i] as its caption.
    const struct
    {
      const char* Caption;
      const char* Items[3];
    } subs[] = {{"Покупка", {"miRealtyBuy", "miBuyVehicle", "miBuyEquipment"}},
                {"Продажа", {"miRealtySell", "miSellVehicle", "miSellEquipment"}}};
    const char* titles[] = {"Недвижимость", "Транспортные средства", "Оборудование, спецтехника"};
    for (const auto& sub : subs) {
      QMenu* menu = assets->addMenu(QString::fromUtf8(sub.Caption));
      for (int i = 0; i < 3; ++i)
        if (const R::TsxGroupMenuItem* item = R::PortfolioItem(QString::fromLatin1(sub.Items[i]))) {
          R::TsxGroupMenuItem copy = *item;
          copy.Caption = QString::fromUtf8(titles[i]);
          AddItem(menu, copy);
        }
    }
  }
  // The portfolio's menus of the funds' companies and the exchanges' securities.
  FMutualFundsGroupMenu = new QMenu(&FForm);
  // The two instrument menus are refilled on each opening and popped up by MessageReceived.
  FMutualFundsGroupMenu->setObjectName(QStringLiteral("pmMutualFundsGroupMenu"));
  FFundCompaniesMenu = FMutualFundsGroupMenu->addMenu(QStringLiteral("Добавить ПИФы компании..."));
  connect(FMutualFundsGroupMenu, &QMenu::aboutToShow, this, [this] { FillMutualFundsGroupMenu(); });
  FSecuritiesGroupMenu = new QMenu(&FForm);
  FSecuritiesGroupMenu->setObjectName(QStringLiteral("pmSecuritiesGroupMenu"));
  FSecuritiesExchangesMenu = FSecuritiesGroupMenu->addMenu(QStringLiteral("Добавить ЦБ биржи"));
  connect(FSecuritiesGroupMenu, &QMenu::aboutToShow, this, [this] { FillSecuritiesGroupMenu(); });
}

void TsxOperationMenus::BuildOperationsMenuItems()
{
  FOperationsMenu = new QMenu(&FForm);
  FOperationsMenu->setObjectName(QStringLiteral("pmOperationsMenu"));
  // The action is looked up by name at click time, so an action missing then makes the click do
  // nothing.
  const auto trigger = [this](const char* AName) {
    return [this, AName] {
      if (QAction* action = FActions.Action(QString::fromLatin1(AName)))
        action->trigger();
    };
  };
  const auto add = [this](const QString& AName, const QString& ACaption) {
    QAction* item = FOperationsMenu->addAction(ACaption);
    item->setObjectName(AName);
    return item;
  };
  FAddOpDefault = add(QStringLiteral("miAddOpDefault"), QStringLiteral("Добавить операцию..."));
  connect(FAddOpDefault, &QAction::triggered, this, trigger("acAddOperation"));
  FEditOpSep = FOperationsMenu->addSeparator();
  FEditOpSep->setObjectName(QStringLiteral("miEditOpSep"));
  FEditOp = add(QStringLiteral("miEditOp"), QStringLiteral("Изменить операцию"));
  connect(FEditOp, &QAction::triggered, this, trigger("acEditOperation"));
  FCopyThisPlanToFact = add(QStringLiteral("miCopyThisPlanToFact"), QStringLiteral("План - в факт"));
  connect(FCopyThisPlanToFact, &QAction::triggered, this, trigger("acCopyThisPlanToFact"));
  FAddOperationCopy = add(QStringLiteral("miAddOperationCopy"), QStringLiteral("Добавить копию"));
  connect(FAddOperationCopy, &QAction::triggered, this, [this] { AddOperationCopy(); });
  FOperationsMenu->addSeparator();
  // FillCopyToMenu rewrites both this title and the action's text for plans or operations.
  FCopyToMenu = new QMenu(QStringLiteral("Копировать планы в..."), FOperationsMenu);
  FCopyOperationsTo = FOperationsMenu->addMenu(FCopyToMenu);
  FCopyOperationsTo->setObjectName(QStringLiteral("miCopyOperationsTo"));
  // This separator is the anchor the period items are inserted before, so they stay above the two
  // till items.
  FTillEndOfYearSep = FCopyToMenu->addSeparator();
  FTillEndOfYearSep->setObjectName(QStringLiteral("msepTillEndOfYear"));
  FTillEndOfYear = FCopyToMenu->addAction(QStringLiteral("До конца года"));
  FTillEndOfYear->setObjectName(QStringLiteral("miTillEndOfYear"));
  // The tag is read from the action's data at click time; FillCopyToMenu stores it on each
  // opening.
  connect(FTillEndOfYear, &QAction::triggered, this, [this] { CopyTo(FTillEndOfYear->data().toInt()); });
  FTillCurrentMonth = FCopyToMenu->addAction(QStringLiteral("До текущего месяца"));
  FTillCurrentMonth->setObjectName(QStringLiteral("miTillCurrentMonth"));
  connect(FTillCurrentMonth, &QAction::triggered, this, [this] { CopyTo(FTillCurrentMonth->data().toInt()); });
  FRecentOperations = add(QStringLiteral("miRecentOperations"), QStringLiteral("Недавние операции"));
  FRecentOperations->setVisible(false);
  FDelOp = add(QStringLiteral("miDelOp"), QStringLiteral("Удалить"));
  connect(FDelOp, &QAction::triggered, this, trigger("acDeleteOperation"));
  // All item state is rebuilt from the focused cell on every opening.
  connect(FOperationsMenu, &QMenu::aboutToShow, this, [this] { BuildOperationsMenu(); });
}

void TsxOperationMenus::ConnectActions()
{
  // For these five actions the group and type come from the rules table; a name missing from the
  // table or from the actions is skipped, so that action starts no portfolio operation.
  for (const char* name :
       {"acMutualFund_Buy", "acMutualFund_Sell", "acDeposit_Increase", "acDeposit_AddInterest", "acDeposit_Cashing"}) {
    const R::TsxGroupMenuItem* item = R::PortfolioItem(QString::fromLatin1(name));
    QAction* action = FActions.Action(QString::fromLatin1(name));
    if (!item || !action)
      continue;
    const H group = item->Group;
    const MOT type = item->Type;
    // GroupRow is called when the action fires, so the portfolio row current at that moment is
    // used.
    connect(action, &QAction::triggered, this, [this, group, type] { NewPortfolioOperation(GroupRow(group), type); });
  }
}

void TsxOperationMenus::GroupMenuOpening(QMenu* AMenu)
{
  if (!AMenu)
    return;
  // The heading takes the loans' colour for pmCredits and the investments' colour for every other
  // group menu; without a portfolio the colour stays as it was.
  const bool credits = AMenu->objectName() == QLatin1String("pmCredits");
  TsxPortfolioControl* portfolio = FForm.Pages() ? FForm.Pages()->Portfolio() : nullptr;
  if (portfolio)
    FContextMenuColor = RowColor(credits ? static_cast<TsxCustomRow*>(portfolio->Credits())
                                         : static_cast<TsxCustomRow*>(portfolio->Investments()));
  // Clears any default left by BuildOperationsMenu, which sets one on the source menu before
  // importing it.
  AMenu->setDefaultAction(nullptr);
  // Opened on its own (from the carousel) the menu has no focused expense to spend on an asset.
  for (const char* name : {"miAddOpExpensesLinked", "miAddOpExpensesLinkedSep"})
    if (QAction* item = AMenu->findChild<QAction*>(QString::fromLatin1(name)))
      item->setVisible(false);
}

// --- the context menu -----------------------------------------------------------------------

TsxCustomRow* TsxOperationMenus::GroupRow(H AKind) const
{
  TsxPortfolioControl* portfolio = FForm.Pages() ? FForm.Pages()->Portfolio() : nullptr;
  if (!portfolio)
    return nullptr;
  // Investment kinds need the investments group and asset kinds the actives group; a missing
  // parent gives null, as does hkNone.
  TsxPortfolioGroupInvestments* invest = portfolio->Investments();
  TsxPortfolioGroupAssets* assets = portfolio->Actives();
  switch (AKind) {
  case H::hkDeposits: return invest ? invest->Deposits() : nullptr;
  case H::hkMutualFunds: return invest ? invest->MutualFunds() : nullptr;
  case H::hkSecurities: return invest ? invest->Securities() : nullptr;
  case H::hkPreciousMetals: return invest ? invest->PreciousMetals() : nullptr;
  case H::hkRealty: return invest ? invest->Realty() : nullptr;
  case H::hkWelfare: return assets ? assets->Welfare() : nullptr;
  case H::hkVehicles: return assets ? assets->Vehicles() : nullptr;
  case H::hkEquipment: return assets ? assets->Equipment() : nullptr;
  case H::hkMisc: return assets ? assets->Misc() : nullptr;
  case H::hkCurrentAccounts: return portfolio->AccountCurrents();
  case H::hkCredits: return portfolio->Credits();
  case H::hkNone: break;
  }
  return nullptr;
}

R::TsxContextMenuInput TsxOperationMenus::ReadContextMenuInput() const
{
  // Unset fields keep their defaults: without pages, a focused node or a row, the rules see the
  // other page or nothing focused.
  R::TsxContextMenuInput in;
  TsxMoneyPages* pages = FForm.Pages();
  if (!pages)
    return in;
  TsxCustomGrid* grid = pages->ActivePageGrid();
  const TsxMoneyPage page = pages->ActiveMoneyPage();
  // The grid's type is tested before the page, so an operations grid counts as the operations page
  // whatever ActiveMoneyPage reports.
  if (dynamic_cast<TsxMoneyOperations*>(grid))
    in.Page = R::TsxMenuPage::mpOperations;
  else if (page == TsxMoneyPage::mpgMoneyControl)
    in.Page = R::TsxMenuPage::mpMoneyControl;
  else if (page == TsxMoneyPage::mpgPortfolioControl)
    in.Page = R::TsxMenuPage::mpPortfolio;
  // On the money control and the portfolio, focus is read from the page's own control rather than
  // from the active grid.
  if (in.Page == R::TsxMenuPage::mpMoneyControl)
    grid = pages->MoneyControl();
  else if (in.Page == R::TsxMenuPage::mpPortfolio)
    grid = pages->Portfolio();
  TsxCustomNode* node = grid ? grid->FocusedNode() : nullptr;
  TsxCustomRow* row = node ? node->Row() : nullptr;
  TsxCustomCol* col = node ? node->Col() : nullptr;
  in.HasFocusedNode = node != nullptr;
  in.HasFocusedRow = row != nullptr;
  if (!row)
    return in;
  // The category's title: the first column (the portfolio's fixed columns beside it are
  // headers too, but hold figures).
  in.TitleColumn = col && node->ColIndex() == 0;
  in.ColumnIsHeader = col && col->IsHeader();
  // A row whose ID is zero counts as having none, which keeps TitleFocus off for it.
  in.RowHasID = !row->HasZeroID();
  in.RowIsHeader = row->IsHeader();
  in.RowReadOnly = row->Readonly();
  in.NodeReadOnly = node->Readonly();
  if (auto* operations = dynamic_cast<TsxMoneyOperations*>(grid)) {
    TsxMoneyOperationInfo info;
    const int index = operations->RowIndexOf(row);
    // Period group rows and rows outside the grid leave both operation flags false.
    if (index >= 0 && !operations->IsPeriodGroupRow(dynamic_cast<TsxMoneyOperationRow*>(row))) {
      operations->GetOperations(index, info);
      in.OperationHasIDs = !info.CategoryID.isNull() && !info.OperationID.isNull();
      in.PlanOperation = info.IsPlan;
    }
  } else if (auto* control = dynamic_cast<TsxMoneyControl*>(grid)) {
    // Top is found by comparing the row's topmost ancestor with the three groups; any other top
    // gives tgNone.
    TsxCustomRow* top = sxRowRoutines::TopMost(row);
    in.Top = top == control->Incomes()    ? R::TsxTopGroup::tgIncomes
             : top == control->Expenses() ? R::TsxTopGroup::tgExpenses
             : top == control->Movement() ? R::TsxTopGroup::tgMovement
                                          : R::TsxTopGroup::tgNone;
    in.Holding = MoneyControlHolding(*control, row, in.Top);
  } else if (auto* portfolio = dynamic_cast<TsxPortfolioControl*>(grid)) {
    // The first group in this order that holds the row wins; a row under none of them keeps
    // hkNone.
    for (H kind : {H::hkDeposits, H::hkMutualFunds, H::hkSecurities, H::hkPreciousMetals, H::hkRealty, H::hkWelfare,
                   H::hkVehicles, H::hkEquipment, H::hkMisc, H::hkCurrentAccounts, H::hkCredits})
      if (sxRowRoutines::IsOrIsUnder(row, GroupRow(kind))) {
        in.Holding = kind;
        break;
      }
    in.Column = PortfolioColumnKind(*portfolio, col);
  }
  return in;
}

void TsxOperationMenus::BuildOperationsMenu()
{
  // The input and the rules' answer are computed once and drive every step below.
  const R::TsxContextMenuInput in = ReadContextMenuInput();
  const R::TsxContextMenuState state = R::ContextMenuState(in);
  TsxMoneyPages* pages = FForm.Pages();

  // Reset on each opening so that a colour from an earlier page or menu does not carry over.
  FContextMenuColor = R::DefaultHeadingColor;
  FEditOp->setEnabled(state.EditEnabled);
  FEditOp->setVisible(state.EditVisible);
  FEditOpSep->setVisible(state.EditVisible);
  // Only the operations page sets a caption; elsewhere the item is hidden and keeps its old text.
  if (!state.EditCaption.isEmpty())
    FEditOp->setText(state.EditCaption);
  FCopyThisPlanToFact->setVisible(state.CopyPlanToFactVisible);
  FCopyThisPlanToFact->setEnabled(state.CopyPlanToFactEnabled);
  FAddOperationCopy->setVisible(state.AddCopyVisible);
  // Enabled and visible together, so the copy is offered only when it can run.
  FAddOperationCopy->setEnabled(state.AddCopyVisible);
  FCopyOperationsTo->setVisible(state.CopyToVisible);
  // Period items are rebuilt only when the submenu will be visible.
  if (state.CopyToVisible)
    FillCopyToMenu(in);
  FDelOp->setVisible(state.DeleteVisible);
  FDelOp->setEnabled(state.DeleteEnabled);
  FAddOpDefault->setVisible(state.AddOpDefaultVisible);
  // Edit is the menu's default action only while it is shown.
  FOperationsMenu->setDefaultAction(state.EditVisible ? FEditOp : nullptr);

  // The heading's colour: the incomes' or the expenses' on the money control, the loans' or the
  // current accounts' for their menus.
  if (in.Page == R::TsxMenuPage::mpMoneyControl && pages && pages->MoneyControl()) {
    if (in.Top == R::TsxTopGroup::tgIncomes)
      FContextMenuColor = RowColor(pages->MoneyControl()->Incomes());
    else if (in.Top == R::TsxTopGroup::tgExpenses)
      FContextMenuColor = RowColor(pages->MoneyControl()->Expenses());
  }
  // These checks run after the money-control colours, so a credits or current-accounts menu
  // overrides the incomes or expenses colour.
  if (state.GroupMenu == QLatin1String("pmCredits"))
    FContextMenuColor = RowColor(GroupRow(H::hkCredits));
  else if (state.GroupMenu == QLatin1String("pmCurrentAccounts"))
    FContextMenuColor = RowColor(GroupRow(H::hkCurrentAccounts));

  // 3: "Расходы на" for an expense on a flat, a vehicle, equipment or a computer.
  bool linked = false;
  // Built only on the money control with a focused node; elsewhere linked stays false and both
  // entries hide.
  if (in.Page == R::TsxMenuPage::mpMoneyControl && in.HasFocusedNode && pages && pages->MoneyControl())
    linked = BuildLinkedAssetMenu(pages->MoneyControl()->FocusedRow());
  if (QMenu* pmNew = GroupMenu(QStringLiteral("pmNew"))) {
    if (QAction* item = pmNew->findChild<QAction*>(QStringLiteral("miAddOpExpensesLinked")))
      item->setVisible(linked);
    if (QAction* sep = pmNew->findChild<QAction*>(QStringLiteral("miAddOpExpensesLinkedSep")))
      sep->setVisible(linked);
  }

  // The default is set on the source menu before the import and found by caption, so DefaultItem
  // must equal an item's text exactly, as it does when ContextMenuState takes it from the rules
  // table.
  QMenu* source = state.GroupMenu.isEmpty() ? nullptr : GroupMenu(state.GroupMenu);
  if (source) {
    source->setDefaultAction(nullptr);
    if (!state.DefaultItem.isEmpty())
      for (QAction* item : source->actions())
        if (item->text() == state.DefaultItem) {
          source->setDefaultAction(item);
          break;
        }
  }
  // Without the service the group menu is not imported.
  IsxTabListMenuService* tabList = FForm.App() ? FForm.App()->Supports<IsxTabListMenuService>() : nullptr;
  if (tabList)
    tabList->ImportPopupMenuItems(FOperationsMenu, source, state.CopyDefaults);
  // Runs after the import so that the copied heading exists to be swapped.
  ReplaceImportedHeading();
}

void TsxOperationMenus::ReplaceImportedHeading()
{
  // The import copies the heading as plain text; the drawn heading takes its place.
  const QList<QAction*> items = FOperationsMenu->actions();
  // The loop runs over a copy of the action list, since each match inserts and removes actions.
  for (QAction* item : items)
    if (sxMenuItemTag(item) < 0 && !item->isEnabled() && item->text() == R::HeadingCaption() &&
        !dynamic_cast<TsxHeadingAction*>(item)) {
      // The replacement reads FContextMenuColor when it paints, so it shows the colour set earlier
      // in this opening.
      auto* heading = new TsxHeadingAction(FOperationsMenu, [this] { return FContextMenuColor; });
      heading->setData(-1);
      FOperationsMenu->insertAction(item, heading);
      FOperationsMenu->removeAction(item);
      // The old action is removed first and deleted later, so it outlives the event currently
      // being handled.
      item->deleteLater();
    }
}

void TsxOperationMenus::FillCopyToMenu(const R::TsxContextMenuInput& AIn)
{
  TsxMoneyPages* pages = FForm.Pages();
  TsxMoneyControl* control = pages ? pages->MoneyControl() : nullptr;
  TsxPeriodController* periods = control ? control->PeriodController() : nullptr;
  // The period items of the last opening go.
  for (QAction* item : FCopyToMenu->actions())
    if (item != FTillEndOfYearSep && item != FTillEndOfYear && item != FTillCurrentMonth) {
      FCopyToMenu->removeAction(item);
      item->deleteLater();
    }
  // Without a money control or a period controller, the submenu keeps only its fixed items with
  // their previous state.
  if (!control || !periods)
    return;
  R::TsxCopyMenuInput in;
  // Periods are read from index 1, to match the indexes CopyMenuState expects.
  for (int i = 1; i <= periods->PeriodValuesCount(); ++i)
    in.Periods.push_back({periods->PeriodName(i), periods->PeriodValue(i)});
  TsxCustomNode* node = control->FocusedNode();
  // With no focused column the index is 0.
  const int colIndex = node && node->Col() ? node->ColIndex() : 0;
  auto* columns = dynamic_cast<IsxTemporalGridColumns*>(control->GetColumns());
  // Without temporal columns the own period is -1, and the rules disable the submenu.
  in.ColumnPeriod = columns ? columns->PeriodIndex(colIndex) : -1;
  in.PlanColumn = columns && columns->IsPlanCol(colIndex);
  in.AllYears = periods->AllYearsMode();
  const TDateTime today = TsxDateRoutines::Today();
  in.TodayPeriod = periods->PeriodIndex(today);
  TsxCustomRow* row = node ? node->Row() : nullptr;
  // An editable node, or the incomes or expenses group row itself, allows the copy.
  in.EditableOrMainGroup = (node && node->IsEditable()) || (row && (row == control->Incomes() || row == control->Expenses()));
  const QDate date = TsxDateRoutines::DateOf(today);
  in.SelectedYearIsCurrent = periods->Year() == date.year();
  in.CurrentMonth = date.month();
  (void)AIn;

  const R::TsxCopyMenuState state = R::CopyMenuState(in);
  FCopyOperationsTo->setText(state.Caption);
  FCopyToMenu->setTitle(state.Caption);
  FCopyOperationsTo->setEnabled(state.Enabled);
  FCopyToMenu->setDefaultAction(nullptr);
  // Items go in before the separator one after another, so the own period comes first.
  for (const R::TsxCopyMenuItem& def : state.Periods) {
    auto* item = new QAction(def.Caption, FCopyToMenu);
    item->setData(def.Tag);
    item->setEnabled(def.Enabled);
    FCopyToMenu->insertAction(FTillEndOfYearSep, item);
    if (def.Default)
      FCopyToMenu->setDefaultAction(item);
    // The own period of a plan column copies plans into facts; every other item copies to its
    // period by tag.
    if (def.IntoFact)
      connect(item, &QAction::triggered, this, [this] { CopyPlanIntoFact(); });
    else
      connect(item, &QAction::triggered, this, [this, item] { CopyTo(item->data().toInt()); });
  }
  FTillEndOfYearSep->setVisible(state.TillEndOfYearVisible);
  FTillEndOfYear->setVisible(state.TillEndOfYearVisible);
  FTillEndOfYear->setEnabled(state.TillEndOfYearEnabled);
  // The tags are stored for the fixed items' click handlers to read.
  FTillEndOfYear->setData(state.TillEndOfYearTag);
  FTillCurrentMonth->setVisible(state.TillCurrentMonthVisible);
  FTillCurrentMonth->setEnabled(state.TillCurrentMonthEnabled);
  FTillCurrentMonth->setData(state.TillCurrentMonthTag);
  FTillCurrentMonth->setText(state.TillCurrentMonthCaption);
}

void TsxOperationMenus::CopyTo(int ATag)
{
  TsxMoneyControl* control = FForm.Pages() ? FForm.Pages()->MoneyControl() : nullptr;
  TsxCustomNode* node = control ? control->FocusedNode() : nullptr;
  // A tag of 0, a read-only node or a missing application makes the call do nothing.
  if (!node || node->Readonly() || ATag == 0 || !FForm.App())
    return;
  auto* columns = dynamic_cast<IsxTemporalGridColumns*>(control->GetColumns());
  // The plan flag is read from the column focused at click time.
  const bool plan = columns && columns->IsPlanCol(node->ColIndex());
  FForm.App()->CopyNodeOperations(node, nullptr, plan, ATag);
}

void TsxOperationMenus::CopyPlanIntoFact()
{
  TsxMoneyControl* control = FForm.Pages() ? FForm.Pages()->MoneyControl() : nullptr;
  TsxCustomNode* node = control ? control->FocusedNode() : nullptr;
  if (!node || node->Readonly() || !FForm.App())
    return;
  auto* columns = dynamic_cast<IsxTemporalGridColumns*>(control->GetColumns());
  // Only plan columns are copied into fact. The own period's value becomes the tag, and false is
  // passed as the plan flag where CopyTo passes the column's own.
  if (!columns || !columns->IsPlanCol(node->ColIndex()))
    return;
  TsxPeriodController* periods = control->PeriodController();
  const int period = columns->PeriodIndex(node->ColIndex());
  if (!periods || period < 0)
    return;
  FForm.App()->CopyNodeOperations(node, nullptr, false, periods->PeriodValue(period));
}

void TsxOperationMenus::AddOperationCopy()
{
  TsxMoneyPages* pages = FForm.Pages();
  if (!pages)
    return;
  // The active grid is used when it is an operations grid; otherwise the operations page's grid
  // is.
  auto* grid = dynamic_cast<TsxMoneyOperations*>(pages->ActivePageGrid());
  if (!grid)
    grid = pages->Operations();
  TsxCustomRow* row = grid ? grid->FocusedRow() : nullptr;
  const int index = row ? grid->RowIndexOf(row) : -1;
  if (index < 0)
    return;
  TsxMoneyOperationInfo info;
  grid->GetOperations(index, info);
  // A row without an operation ID copies nothing.
  if (info.OperationID.isNull())
    return;
  // The ID and result are cleared; the date moves to now only when now lies within the
  // controller's range, otherwise the original date stays.
  info.OperationID = QUuid();
  info.Result = false;
  if (TsxPeriodController* periods = grid->PeriodController()) {
    const TDateTime now = TsxDateRoutines::Now();
    if (now >= periods->MinDate() && now <= periods->MaxDate())
      info.OperationDate = now;
  }
  // Without a cheque the copy goes to the grid as a new-operation request.
  if (info.ChequeID.isNull()) {
    grid->NewOperationRequest(info);
    return;
  }
  // An operation of a cheque is copied with its whole cheque, as a new cheque.
  if (TsxMoneyPagesOperationHost* host = FForm.OperationHost())
    sxOperationEditing::AddExpensesCheque(*host, info.ChequeID, true);
}

bool TsxOperationMenus::BuildLinkedAssetMenu(TsxCustomRow* AFocusedRow)
{
  QMenu* pmNew = GroupMenu(QStringLiteral("pmNew"));
  QAction* item = pmNew ? pmNew->findChild<QAction*>(QStringLiteral("miAddOpExpensesLinked")) : nullptr;
  QMenu* menu = item ? item->menu() : nullptr;
  TsxMoneyControl* control = FForm.Pages() ? FForm.Pages()->MoneyControl() : nullptr;
  if (!menu || !control)
    return false;
  // Cleared on every call, so a false return always leaves the submenu empty.
  menu->clear();
  TsxMoneyGroupExpenses* expenses = control->Expenses();
  if (!expenses || !AFocusedRow)
    return false;
  // Finds the expense kind that holds the focused row, and uses only the first match.
  for (int i = 0; i < TsxMoneyGroupExpenses::KindCount; ++i) {
    TsxMoneyCategoryGroup* kind = expenses->Kind(i);
    if (!kind || !sxRowRoutines::IsOrIsUnder(AFocusedRow, kind))
      continue;
    // The code is the appointment's text after its last colon, or all of it when there is none:
    // "X:Flat" gives "Flat".
    const QByteArray code = kind->Appointment().mid(kind->Appointment().lastIndexOf(':') + 1);
    // A kind that offers nothing ends the search at once with false.
    if (!R::OffersLinkedAssets(code))
      return false;
    for (H holding : R::LinkedAssetHoldings(code))
      AddLinkedAssetItems(menu, GroupRow(holding));
    break;
  }
  // True only when at least one holding was added; a kind that offers assets but whose groups show
  // no holdings still gives false, and the entries stay hidden.
  return !menu->actions().isEmpty();
}

void TsxOperationMenus::AddLinkedAssetItems(QMenu* AMenu, TsxCustomRow* AGroup)
{
  auto* group = dynamic_cast<TsxTreeRow*>(AGroup);
  if (!group)
    return;
  // Only the group's direct children are listed; hidden rows and configurable rows not shown are
  // skipped.
  for (int i = 0; i < group->ChildRowsCount(); ++i) {
    TsxTreeRow* child = group->ChildRow(i);
    if (!child || !child->Visible())
      continue;
    if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(child); configurable && !configurable->IsShown())
      continue;
    auto* item = new TsxMenuItem(AMenu);
    item->setText(child->Title());
    item->SetAppointment(child->Appointment());
    const QByteArray appointment = child->Appointment();
    // The appointment is captured by value, and NewLinkedAssetExpense looks the portfolio row up
    // by it at click time.
    connect(item, &QAction::triggered, this, [this, appointment] { NewLinkedAssetExpense(appointment); });
    AMenu->addAction(item);
  }
}

void TsxOperationMenus::NewExpenseTarget(QUuid& ACategory, QUuid& AAccount, QUuid& ACurrency) const
{
  // As a new expense, except that an editable focused cell does not take the operation itself.
  const sxNewOperationRules::TsxNewOperationChoice choice =
    FActions.ChooseNewOperation(TsxMoneyOperationType::mtpExpenses, false);
  ACategory = choice.CategoryID;
  AAccount = choice.AccountID;
  ACurrency = choice.CurrencyID;
}

void TsxOperationMenus::NewLinkedAssetExpense(const QByteArray& AAppointment)
{
  TsxMoneyPages* pages = FForm.Pages();
  TsxPortfolioControl* portfolio = pages ? pages->Portfolio() : nullptr;
  TsxMoneyOperations* operations = pages ? pages->Operations() : nullptr;
  if (!portfolio || !operations)
    return;
  TsxNewOperationRequest request;
  request.Sender = pages->ActivePageGrid();
  request.OperationType = MOT::mtpExpenses;
  NewExpenseTarget(request.CategoryID, request.AccountID, request.CurrencyID);
  // A holding no longer found by its appointment leaves PortfolioCategoryID unset.
  if (TsxCustomRow* holding = portfolio->RowByAppointment(AAppointment))
    request.PortfolioCategoryID = holding->ID();
  operations->NewOperationRequest(request);
}

// --- the portfolio operations ----------------------------------------------------------------

namespace {

// Null-safe: the row must be visible, not hidden and, when configurable, shown.
bool ShownInPortfolio(const TsxTreeRow* ARow)
{
  const auto* configurable = dynamic_cast<const TsxConfigurableMoneyCategoryRow*>(ARow);
  return ARow && ARow->Visible() && !ARow->IsHidden() && (!configurable || configurable->IsShown());
}

// The first loan of a kind of loan the portfolio shows; null without one.
TsxCustomRow* FirstLoanShownOf(const TsxTreeRow& AKind)
{
  for (int i = 0; i < AKind.ChildRowsCount(); ++i)
    if (TsxTreeRow* loan = AKind.ChildRow(i); ShownInPortfolio(loan))
      return loan;
  return nullptr;
}

// The first loan the portfolio shows under the kinds of loan of the group; null without one.
TsxCustomRow* FirstLoanShown(const TsxPortfolioGroupLoans& ALoans)
{
  // Kinds are searched in order; the first shown loan of the first shown kind that has one wins.
  for (int k = 0; k < ALoans.ChildRowsCount(); ++k)
    if (const TsxTreeRow* kind = ALoans.ChildRow(k); ShownInPortfolio(kind))
      if (TsxCustomRow* loan = FirstLoanShownOf(*kind))
        return loan;
  return nullptr;
}

} // namespace

void TsxOperationMenus::NewPortfolioOperation(TsxCustomRow* AGroup, TsxMoneyOperationType AType)
{
  TsxMoneyPages* pages = FForm.Pages();
  TsxPortfolioControl* portfolio = pages ? pages->Portfolio() : nullptr;
  TsxMoneyOperations* operations = pages ? pages->Operations() : nullptr;
  if (!AGroup || !portfolio || !operations)
    return;
  // Both position types share one link type, so buying and selling in a group look up the same
  // linked category.
  const MOT linkType = R::LinkTypeOf(AType);
  double factValue = 0;
  TsxCustomRow* holding = nullptr;
  TsxCategoryRow* category = nullptr;

  TsxCustomRow* focused = portfolio->FocusedRow();
  // On the portfolio page with a row of this group focused, that row is the holding; its own links
  // give the category, or the group's links when it has none.
  if (pages->ActiveMoneyPage() == TsxMoneyPage::mpgPortfolioControl && focused && sxRowRoutines::IsOrIsUnder(focused, AGroup)) {
    holding = focused;
    category = HasLinks(focused) ? LinkedCategory(focused, linkType) : LinkedCategory(AGroup, linkType);
  } else {
    TsxCustomRow* row = nullptr;
    TsxCustomGrid* active = pages->ActivePageGrid();
    // Otherwise the holding comes from around the active grid: an account list tab's review grid
    // supplies its focused row and a filtered operations grid its filter ID, both mapped to
    // portfolio rows by ID.
    TsxAccountListTab* list = nullptr;
    for (QWidget* widget = active; widget && !list; widget = widget->parentWidget())
      list = dynamic_cast<TsxAccountListTab*>(widget);
    if (list) {
      TsxVisualGrid* review = list->AccGrid();
      if (review && review->FocusedRow())
        row = portfolio->RowByID(review->FocusedRow()->ID());
    } else if (auto* filtered = dynamic_cast<TsxFilteredMoneyOperations*>(active)) {
      row = portfolio->RowByID(filtered->FilterID());
    }
    TsxPortfolioGroupLoans* loans = portfolio->Credits();
    // A targeted loan supplies its monthly payment as the fact value.
    if (row && loans && sxRowRoutines::IsOrIsUnder(row, loans->Targeted()))
      if (auto* loan = dynamic_cast<TsxPortfolioCategoryRow*>(row))
        if (auto* props = dynamic_cast<IsxLoanProperties*>(loan->UserConfig()))
          factValue = props->MonthlyPaySum();
    // A row outside this group is ignored and the group itself becomes the holding.
    holding = row && sxRowRoutines::IsOrIsUnder(row, AGroup) ? row : AGroup;
    // On this path the category always comes from the group's links.
    category = LinkedCategory(AGroup, linkType);
  }
  // The loans' group and its kinds of loan take plans only: a loan received or repaid with no
  // loan at hand (nothing focused, or a group of loans) starts on the first loan shown of the
  // group, where the fact is recorded.
  if (TsxPortfolioGroupLoans* loans = portfolio->Credits(); loans && AGroup == loans) {
    // Example: when the holding is the loans group itself, the first shown loan under any shown
    // kind is used; when it is a kind, that kind's first shown loan is used, else the group's.
    // With no shown loan the holding stays as it was.
    TsxCustomRow* first = nullptr;
    if (holding == loans)
      first = FirstLoanShown(*loans);
    else if (auto* kind = dynamic_cast<TsxTreeRow*>(holding); kind && kind->ParentRow() == loans)
      first = FirstLoanShownOf(*kind) ? FirstLoanShownOf(*kind) : FirstLoanShown(*loans);
    if (first)
      holding = first;
  }

  TsxNewOperationRequest request;
  request.Sender = pages->ActivePageGrid();
  request.OperationType = AType;
  request.CategoryID = category ? category->ID() : QUuid();
  // holding is never null here: it is the focused row, a found row or AGroup, which was checked
  // above.
  request.PortfolioCategoryID = holding->ID();
  request.FactValue = factValue;

  const bool position = AType == MOT::mtpPortfolioIncPos || AType == MOT::mtpPortfolioDecPos;
  TsxPortfolioGroupAssets* actives = portfolio->Actives();
  TsxPortfolioGroupInvestments* invest = portfolio->Investments();
  auto* groupRow = dynamic_cast<TsxPortfolioCategoryRow*>(AGroup);
  const TsxCategoryRowConfig* config = groupRow ? groupRow->UserConfig() : nullptr;
  // Counted means the group's quantity accounting is not forbidden; a group that is not a
  // portfolio category row has no config and is not counted.
  const bool counted = config && config->QuantitativeAccounting() != TsxRequiredAttribute::reqForbidden;
  // The counted path takes position operations in groups under the actives or under realty.
  if (position && counted && groupRow && (sxRowRoutines::IsOrIsUnder(AGroup, actives) || (invest && sxRowRoutines::IsOrIsUnder(AGroup, invest->Realty())))) {
    // Counted holdings: one unit to start with, and the purchase sets the holding's rate.
    request.Quantity = 1;
    // Any fact value from a loan is dropped on this path.
    request.FactValue = 0;
    const TsxMoneyOperationInfo done = operations->NewOperationRequest(request);
    // The rate is set only after a completed fact with a price or a sum and a positive quantity,
    // and only on a leaf row. Example: unit price 0, sum 900 and quantity 4 give a rate of 225.
    if (done.Result && !done.IsPlan && (done.UnitPrice > 0 || done.Sum > 0) && done.UnitQuantity > 0) {
      TsxCustomRow* target = portfolio->RowByID(done.PortfolioCategoryID);
      if (target && !target->HasChildRows())
        SetRowRate(*portfolio, target, R::RateAfterPurchase(done.UnitPrice, done.Sum, done.UnitQuantity));
    }
    return;
  }
  // Every other operation is sent as is, and its result is not used.
  operations->NewOperationRequest(request);
}

void TsxOperationMenus::CreditRepayment()
{
  NewPortfolioOperation(GroupRow(H::hkCredits), MOT::mtpPortfolioDecPos);
}

// --- the funds' companies and the exchanges' securities ---------------------------------------

bool TsxOperationMenus::MessageReceived(quint32 AMsg, qintptr AWParam, qintptr ALParam)
{
  // The two message IDs pick a menu, and WParam and LParam become the popup's x and y; any other
  // message returns false.
  QMenu* menu = AMsg == sxCommandMessages::WM_SX_MUTUAL_FUNDS_MENU ? FMutualFundsGroupMenu
                : AMsg == sxCommandMessages::WM_SX_SECURITIES_MENU ? FSecuritiesGroupMenu
                                                                   : nullptr;
  if (!menu)
    return false;
  menu->popup(QPoint(static_cast<int>(AWParam), static_cast<int>(ALParam)));
  return true;
}

void TsxOperationMenus::FillMutualFundsGroupMenu()
{
  // The whole menu is rebuilt from scratch on every opening.
  FFundCompaniesMenu->clear();
  struct TsxCountry
  {
    const char* Name;
    const char* Title;
    QMenu* Menu = nullptr;
  };
  // These titles must equal the values CountryOfCurrency returns, since a company goes only into
  // the submenu whose title matches its country.
  TsxCountry countries[] = {{"miRUS", "Россия"}, {"miUKR", "Украина"}, {"miKAZ", "Казахстан"}, {"miBLR", "Беларусь"}};
  for (TsxCountry& country : countries) {
    country.Menu = FFundCompaniesMenu->addMenu(QString::fromUtf8(country.Title));
    country.Menu->menuAction()->setObjectName(QString::fromLatin1(country.Name));
  }
  QAction* allAdded = FFundCompaniesMenu->addAction(QStringLiteral("Все доступные ПИФы добавлены"));
  allAdded->setEnabled(false);
  TsxPortfolioControl* portfolio = FForm.Pages() ? FForm.Pages()->Portfolio() : nullptr;
  TsxCustomMoneyInstrumentList* list = portfolio ? portfolio->MutualFundsList() : nullptr;
  TsxCustomRow* group = GroupRow(H::hkMutualFunds);
  // With no list, or an empty one, the country submenus and the all-added item hide and one
  // disabled notice shows.
  if (!list || list->Count() == 0) {
    for (TsxCountry& country : countries)
      country.Menu->menuAction()->setVisible(false);
    allAdded->setVisible(false);
    auto* none = new TsxMenuItem(FFundCompaniesMenu);
    none->setText(QStringLiteral("Дополнительные ПИФы не загружены."));
    none->SetAppointment("Dummy");
    none->setEnabled(false);
    FFundCompaniesMenu->addAction(none);
    return;
  }
  std::vector<R::TsxFundInfo> funds;
  {
    // The list stays locked only while the fields are copied out; grouping and sorting run without
    // the lock.
    const TsxItemsLockGuard<TsxCustomMoneyInstrumentList> lock(*list);
    for (int i = 0; i < list->Count(); ++i)
      if (auto* fund = dynamic_cast<TsxCustomMoneyInstrument*>(list->GetItem(i)))
        funds.push_back({fund->Currency(), fund->OwnerCode(), fund->OwnerTitle()});
  }
  // With no mutual-funds group nothing counts as shown, so every company is offered.
  const auto shown = [&](const QByteArray& AOwner) {
    return group && portfolio->IsAppointmentShown(group, AOwner, true);
  };
  for (const R::TsxFundCompany& company : R::FundCompanies(funds, shown)) {
    for (TsxCountry& country : countries)
      if (company.Country == QString::fromUtf8(country.Title)) {
        auto* item = new TsxMenuItem(country.Menu);
        item->setText(company.Title);
        item->SetAppointment(company.OwnerCode);
        const QByteArray owner = company.OwnerCode;
        connect(item, &QAction::triggered, this, [this, owner] { AddMutualFundsFromMenu(owner); });
        country.Menu->addAction(item);
      }
  }
  // The all-added notice shows only when every country submenu is empty.
  bool any = false;
  for (TsxCountry& country : countries) {
    const bool has = !country.Menu->actions().isEmpty();
    country.Menu->menuAction()->setVisible(has);
    any = any || has;
  }
  allAdded->setVisible(!any);
}

void TsxOperationMenus::FillSecuritiesGroupMenu()
{
  FSecuritiesExchangesMenu->clear();
  TsxPortfolioControl* portfolio = FForm.Pages() ? FForm.Pages()->Portfolio() : nullptr;
  TsxCustomMoneyInstrumentList* list = portfolio ? portfolio->SecuritiesList() : nullptr;
  TsxCustomRow* group = GroupRow(H::hkSecurities);
  const auto dummy = [](QMenu* AMenu, const QString& ACaption) {
    auto* item = new TsxMenuItem(AMenu);
    item->setText(ACaption);
    item->SetAppointment("Dummy");
    item->setEnabled(false);
    AMenu->addAction(item);
  };
  // With no list, or an empty one, only the not-loaded notice is shown.
  if (!list || list->Count() == 0) {
    dummy(FSecuritiesExchangesMenu, QStringLiteral("Дополнительные ЦБ не загружены."));
    return;
  }
  struct TsxSecurity
  {
    QString Caption;
    QString Title;
    QByteArray Appointment;
  };
  // Keyed by owner code; each exchange keeps the last title seen, and its list leaves out
  // securities already shown.
  std::map<QByteArray, std::pair<QString, std::vector<TsxSecurity>>> owners;
  {
    const TsxItemsLockGuard<TsxCustomMoneyInstrumentList> lock(*list);
    for (int i = 0; i < list->Count(); ++i) {
      auto* security = dynamic_cast<TsxCustomMoneyInstrument*>(list->GetItem(i));
      if (!security || security->OwnerTitle().isEmpty())
        continue;
      auto& owner = owners[security->OwnerCode()];
      owner.first = security->OwnerTitle();
      const QByteArray appointment = security->OwnerCode() + ':' + security->Code();
      // An already-shown security is left out of the list, but its owner stays in the map, so an
      // exchange with everything added still gets a submenu holding the all-added notice.
      if (group && portfolio->IsAppointmentShown(group, appointment, false))
        continue;
      // The caption puts a tab between the code and the title.
      owner.second.push_back({QString::fromLatin1(security->Code()) + QLatin1Char('\t') + security->Title(),
                              security->Title(), appointment});
    }
  }
  // Empty only when no security had an owner title.
  if (owners.empty()) {
    dummy(FSecuritiesExchangesMenu, QStringLiteral("Все доступные ЦБ добавлены."));
    return;
  }
  // Exchanges, and the securities inside each, are ordered by title with a case-sensitive Russian
  // collator; stable_sort keeps equal titles in owner-code order.
  QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  std::vector<std::pair<QString, std::vector<TsxSecurity>>> sorted;
  for (auto& [code, owner] : owners)
    sorted.push_back(owner);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const auto& A, const auto& B) { return collator.compare(A.first, B.first) < 0; });
  for (auto& [title, securities] : sorted) {
    QMenu* sub = FSecuritiesExchangesMenu->addMenu(title);
    std::stable_sort(securities.begin(), securities.end(), [&](const TsxSecurity& A, const TsxSecurity& B) {
      return collator.compare(A.Title, B.Title) < 0;
    });
    if (securities.empty())
      dummy(sub, QStringLiteral("Все доступные ЦБ добавлены."));
    for (const TsxSecurity& security : securities) {
      auto* item = new TsxMenuItem(sub);
      item->setText(security.Caption);
      item->SetAppointment(security.Appointment);
      const QByteArray appointment = security.Appointment;
      connect(item, &QAction::triggered, this, [this, appointment] { AddSecurityFromMenu(appointment); });
      sub->addAction(item);
    }
  }
}

void TsxOperationMenus::AddMutualFundsFromMenu(const QByteArray& AOwnerCode)
{
  AddInstrumentRows(true, AOwnerCode);
}

void TsxOperationMenus::AddSecurityFromMenu(const QByteArray& AAppointment)
{
  AddInstrumentRows(false, AAppointment);
}

void TsxOperationMenus::AddInstrumentRows(bool AFunds, const QByteArray& AKey)
{
  TsxPortfolioControl* portfolio = FForm.Pages() ? FForm.Pages()->Portfolio() : nullptr;
  TsxCustomMoneyInstrumentList* list =
    portfolio ? (AFunds ? portfolio->MutualFundsList() : portfolio->SecuritiesList()) : nullptr;
  TsxCustomRow* group = GroupRow(AFunds ? H::hkMutualFunds : H::hkSecurities);
  // An empty key, or a missing list or group, adds nothing.
  if (!list || !group || AKey.isEmpty())
    return;
  TsxCustomRow* first = nullptr;
  {
    // All changes run under an update guard and locks on both the grid and the list, released at
    // the end of this block before the group is set up or sorted and the grid repainted.
    const TsxUpdateGuard<TsxPortfolioControl> update(*portfolio);
    const TsxItemsLockGuard<TsxPortfolioControl> gridLock(*portfolio);
    const TsxItemsLockGuard<TsxCustomMoneyInstrumentList> listLock(*list);
    for (int i = 0; i < list->Count(); ++i) {
      auto* item = dynamic_cast<TsxCustomMoneyInstrument*>(list->GetItem(i));
      if (!item)
        continue;
      // Funds match on owner code, so one click adds every fund of the company; securities match
      // on owner and code and stop at the first hit. The comparison ignores case.
      const QByteArray itemKey = AFunds ? item->OwnerCode() : item->OwnerCode() + ':' + item->Code();
      if (itemKey.compare(AKey, Qt::CaseInsensitive) != 0)
        continue;
      // A row already under the group with this appointment is reused; otherwise a new one is
      // added, titled with the owner and the title joined by a dash.
      const QByteArray appointment = group->Appointment() + ':' + item->Appointment();
      TsxCustomRow* row = portfolio->RowByAppointment(appointment, group);
      if (!row) {
        const TsxAppointment entry{appointment, item->OwnerTitle() + QStringLiteral(" - ") + item->Title()};
        row = portfolio->GetRow(portfolio->AddNewRow(&entry, group));
      }
      if (!row)
        continue;
      SetRowRate(*portfolio, row, item->Rate());
      // All four flags are set so that the row counts as added and not as removed.
      if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row)) {
        configurable->SetOfficiallyAdded(true);
        configurable->SetUserbyAdded(true);
        configurable->SetOfficiallyRemoved(false);
        configurable->SetUserbyRemoved(false);
      }
      row->SetVisible(true);
      if (auto* money = dynamic_cast<TsxMoneyCategoryRow*>(row))
        money->SetCurrencyCode(item->Currency());
      row->Loaded();
      if (!first)
        first = row;
      if (!AFunds)
        break;
    }
  }
  // A group in its set-up mode gives the new rows their check boxes too; any other group only
  // takes them into its order: a check box outside the set-up mode would mean nothing.
  auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(group);
  if (configurable && configurable->IsConfigurated())
    portfolio->InitCategoryConfigurator(configurable);
  else if (configurable && configurable->HasChildRows())
    configurable->ChildRows()->Sort();
  portfolio->update();
  // The first row added or reused takes the focus in column 0.
  if (first) {
    const int index = portfolio->RowIndexOf(first);
    if (index >= 0)
      portfolio->SetFocusedNode(0, index);
  }
}
