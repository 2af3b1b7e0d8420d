/*
 * Builds the fixed row tree of the money control. Each group's InitDefaults first runs its base
 * class's step, then creates its children, either with AddRow (a given row class, init then
 * endCreating) or with AddGridRow (the grid appends a row of its own row class), and then sets
 * operations type, quantitative accounting, colour and borders. The appointments below give each
 * built-in row its code and title. The investment groups under incomes and expenses get their
 * parent's colour and type through SetFinancialDefaults once their children exist. The
 * InitConfigurableProperties overrides decide what the user may change of each group.
 */
#include "money/sxMoneyControlGroups.h"

#include "core/sxAppointments.h"
#include "core/sxConstAppointments.h"
#include "grid/sxIVisualGrid.h"

namespace {

using CFP = TsxCategoryRowConfigProperty;
using DVO = TsxDecimalValueDisplayOption;
using MOT = TsxMoneyOperationType;
using NCT = TsxNodeValueCalcType;
using REQ = TsxRequiredAttribute;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;

// Incomes
const TsxAppointment appJob{"Job", QStringLiteral("Работа")};
const TsxAppointment appJobOnSide{"JobOnSide", QStringLiteral("Подработка")};
const TsxAppointment appIncomeInvestments{"Investments", QStringLiteral("Инвестиционный доход")};
const TsxAppointment appIncomeAccounts{"Accounts", QStringLiteral("За остаток на текущих счетах")};
const TsxAppointment appOtherIncomes{"OtherIncomes", QStringLiteral("Прочие доходы")};
// Side incomes
const TsxAppointment appFreeLance{"FreeLance", QStringLiteral("Фриланс, самозанятость")};
const TsxAppointment appCargo{"Cargo", QStringLiteral("Транспортные услуги")};
const TsxAppointment appLease{"Lease", QStringLiteral("Сдача в аренду")};
// This code "Farmland" is also used by an expense kind; the two rows sit under different parents.
const TsxAppointment appSideFarmland{"Farmland", QStringLiteral("Приусадебное хозяйство")};
// Expenses, the kinds in order of creation
const TsxAppointment appExpenseKinds[TsxMoneyGroupExpenses::KindCount] = {
  {"Food", QStringLiteral("Питание")},
  {"Flat", QStringLiteral("Коммунальные")},
  {"Transfer", QStringLiteral("Проезд")},
  {"Communications", QStringLiteral("Связь")},
  {"Medicine", QStringLiteral("Медицина и гигиена")},
  {"Baby", QStringLiteral("Ребенок")},
  {"Interests", QStringLiteral("Интересы")},
  {"Pets", QStringLiteral("Домашние питомцы")},
  {"Education", QStringLiteral("Образование")},
  {"Fun", QStringLiteral("Развлечения")},
  {"Vehicles", QStringLiteral("Транспорт")},
  {"Cosmetics", QStringLiteral("Косметика")},
  {"Clothes", QStringLiteral("Одежда и аксессуары")},
  {"Jewelry", QStringLiteral("Драгоценности")},
  {"Security", QStringLiteral("Безопасность")},
  {"Household", QStringLiteral("Обустройство быта")},
  {"Equipment", QStringLiteral("Оборудование, спецтехника")},
  {"Building", QStringLiteral("Стройка, ремонт")},
  {"Farmland", QStringLiteral("Приусадебное хозяйство")},
  {"Computer", QStringLiteral("Компьютер, оргтехника")},
  {"Office", QStringLiteral("Офисное")},
  {"Payments", QStringLiteral("Платежи")},
  {"Services", QStringLiteral("Услуги")},
  {"Support", QStringLiteral("Поддержка")},
};
// The code "Investments" is shared with the income and movement investment rows, which likewise
// differ only by their parents.
const TsxAppointment appExpenseInvestments{"Investments", QStringLiteral("Финансовые издержки")};
const TsxAppointment appExpenseAccounts{"Accounts", QStringLiteral("Содержание текущих счетов")};
const TsxAppointment appExpenseCredits{"Credits", QStringLiteral("Обслуживание кредитов")};
const TsxAppointment appOtherExpenses{"OtherExpenses", QStringLiteral("Прочие расходы")};
// Movement
const TsxAppointment appMoveInvestments{"Investments", QStringLiteral("Инвестиции")};
const TsxAppointment appMoveOtherActives{"OtherActives", QStringLiteral("Прочие активы")};
const TsxAppointment appMoveAccountCurrent{"AccountCurrent", QStringLiteral("Текущие счета")};
const TsxAppointment appMoveCredits{"Credits", QStringLiteral("Кредиты")};

// Colours ($BBGGRR)
constexpr TColor IncomesColor = 0x9CFFFF;
// IncomesColor and ExpensesColor are also passed to SetFinancialDefaults, so each investment
// subgroup shows the colour of the group it sits in.
constexpr TColor ExpensesColor = 0xFFFFCE;
constexpr TColor MovementColor = 0x00CFFF;
constexpr TColor MovementAccountsColor = 0x4EF0F8;
constexpr TColor MovementLoansColor = 0xBCBCBC;
constexpr TColor SaldoColor = 0xD9FFFF;

// A child of the class T under AParent, in both construction steps.
template <typename T>
T* AddRow(TsxCustomRow* AParent, const TsxAppointment* AAppointment)
{
  // init binds the row to the parent's grid, its appointment and its parent; endCreating runs only
  // after that, so the row is complete when returned. A null appointment is passed through, as the
  // saldo's hidden rows use it.
  T* row = new T();
  row->init(AParent->OwnerGrid(), AAppointment, AParent);
  row->endCreating();
  return row;
}

// A child of the grid's row class under AParent; null when that class makes no
// configurable money row.
TsxConfigurableMoneyCategoryRow* AddGridRow(TsxCustomRow* AParent, const TsxAppointment& AAppointment)
{
  // The grid, not this code, picks the row class: AppendRow gives an index and RowByIndex the row,
  // and a row of any other class makes the cast yield null. SetQuantitativeAccounting and
  // RemoveProperties accept that null.
  IsxVisualGrid* grid = AParent->OwnerGrid();
  if (!grid)
    return nullptr;
  return dynamic_cast<TsxConfigurableMoneyCategoryRow*>(grid->RowByIndex(grid->AppendRow(&AAppointment, AParent)));
}

void SetQuantitativeAccounting(TsxConfigurableMoneyCategoryRow* ARow, REQ AValue)
{
  // Null rows and rows without a user configuration are skipped without error.
  if (ARow)
    if (TsxCategoryRowConfig* config = ARow->UserConfig())
      config->SetQuantitativeAccounting(AValue);
}

void RemoveProperties(TsxConfigurableMoneyCategoryRow* ARow, TsxCategoryRowConfigProperties ARemoved)
{
  if (ARow)
    ARow->SetConfigurableProperties(ARow->ConfigurableProperties() - ARemoved);
}

// The investment group under incomes or expenses: it takes its parent's colour and
// operations type and refuses quantitative accounting; it keeps the title its parent gave
// it, and neither it nor its children may be renamed or counted in units.
void SetFinancialDefaults(TsxMoneyControlFinancialGroup* AGroup, TColor AColor, MOT AOperationsType)
{
  // This must run after the group's children are added, as the incomes and expenses InitDefaults
  // do; children added later keep their own defaults.
  if (!AGroup)
    return;
  AGroup->SetColor(AColor);
  AGroup->BorderWidths().Top = 1;
  AGroup->SetOperationsType(AOperationsType);
  SetQuantitativeAccounting(AGroup, REQ::reqForbidden);
  RemoveProperties(AGroup, {CFP::cfpTitle, CFP::cfpQuantitativeAccounting});
  // Only children that are configurable money rows are changed, such as the Accounts and Credits
  // rows that AddGridRow put there.
  for (int i = AGroup->ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(AGroup->ChildRow(i))) {
      SetQuantitativeAccounting(child, REQ::reqForbidden);
      RemoveProperties(child, {CFP::cfpTitle, CFP::cfpQuantitativeAccounting});
    }
}

} // namespace

// --- TsxMoneyCategoryListGroup -------------------------------------------------------------

void TsxMoneyCategoryListGroup::SetListedCategories(TsxListedCategories AValue)
{
  // Setting the value it already holds does nothing: no event and no new layout.
  if (AValue == FListedCategories)
    return;
  FListedCategories = AValue;
  // The handler runs before the relayout and already sees the new value stored.
  if (FOnListedCategoriesChanged)
    FOnListedCategoriesChanged(this);
  // The children show or hide with the new value: lay them out anew.
  SetCollapsed(true);
  SetCollapsed(false);
}

std::shared_ptr<IsxEntity> TsxMoneyCategoryListGroup::GetEntity()
{
  // Without an entity instance the result is null.
  return EntityInstance() ? EntityInstance()->Entity() : nullptr;
}

void TsxMoneyCategoryListGroup::InitDefaults()
{
  TsxMoneyGroup::InitDefaults();
  // Every call resets the list to categories and drops any handler set before, after the base
  // defaults are in place.
  FListedCategories = TsxListedCategories::lcatCategory;
  FOnListedCategoriesChanged = nullptr;
}

// --- TsxMoneyCategoryGroup -----------------------------------------------------------------

void TsxMoneyCategoryGroup::InitDefaults()
{
  TsxMoneyCategoryListGroup::InitDefaults();
  BorderWidths().Top = 1;
  // The catch-all row comes from the grid's row class. When that class is not a configurable money
  // row, the group has no Unknown row and the rest of its setup is skipped.
  FUnknown = AddGridRow(this, sxAppointments::appMark_Unknown);
  if (!FUnknown)
    return;
  // Hidden until the user shows it, but a row of the tree all the same.
  if (TsxCategoryRowConfig* config = FUnknown->UserConfig())
    config->SetHidden(true);
  FUnknown->SetVisible(true);
  FUnknown->SetOfficiallyAdded(true);
  // UnknownInternalIndex is the largest int, so this row comes after every other row sorted by
  // internal index.
  FUnknown->SetInternalIndex(UnknownInternalIndex);
}

void TsxMoneyCategoryGroup::InitConfigurableProperties()
{
  TsxMoneyCategoryListGroup::InitConfigurableProperties();
  // Title and hidden are added to whatever the base allows, so built-in categories can be renamed
  // and hidden.
  SetConfigurableProperties(ConfigurableProperties() + TsxCategoryRowConfigProperties{CFP::cfpTitle, CFP::cfpHidden});
}

// --- TsxMoneyGroupOnTheSide ----------------------------------------------------------------

void TsxMoneyGroupOnTheSide::InitDefaults()
{
  TsxMoneyCategoryGroup::InitDefaults();
  // These four are created after the base made Unknown, yet Unknown still sorts last through its
  // internal index.
  FFreelance = AddGridRow(this, appFreeLance);
  FCargo = AddGridRow(this, appCargo);
  FLease = AddGridRow(this, appLease);
  FFarmland = AddGridRow(this, appSideFarmland);
  SetOperationsType(MOT::mtpIncomes);
  // Side incomes allow quantitative accounting, while the incomes group above them forbids it.
  SetQuantitativeAccounting(this, REQ::reqAvailable);
  BorderWidths().Top = 1;
}

// --- TsxMoneyGroupIncomes ------------------------------------------------------------------

void TsxMoneyGroupIncomes::InitDefaults()
{
  TsxMoneyCategoryListGroup::InitDefaults();
  // The children are created in this order: job, side incomes, investments with their Accounts
  // row, other incomes.
  FJobIncomes = AddRow<TsxMoneyCategoryGroup>(this, &appJob);
  FOnTheSide = AddRow<TsxMoneyGroupOnTheSide>(this, &appJobOnSide);
  FInvestment = AddRow<TsxMoneyControlFinancialGroup>(this, &appIncomeInvestments);
  // Accounts goes under the investment group, not under incomes, and before SetFinancialDefaults,
  // so it too gets quantitative accounting forbidden and loses its title and counting properties.
  FAccounts = AddGridRow(FInvestment, appIncomeAccounts);
  FOtherIncomes = AddRow<TsxMoneyCategoryGroup>(this, &appOtherIncomes);
  SetOperationsType(MOT::mtpIncomes);
  SetQuantitativeAccounting(this, REQ::reqForbidden);
  SetColor(IncomesColor);
  // Runs last, so the investment group and its Accounts child take the incomes colour and type
  // after all rows exist.
  SetFinancialDefaults(FInvestment, IncomesColor, MOT::mtpIncomes);
}

void TsxMoneyGroupIncomes::InitConfigurableProperties()
{
  TsxMoneyCategoryListGroup::InitConfigurableProperties();
  // After the base step, the set is emptied: nothing of the incomes group itself is configurable.
  SetConfigurableProperties(TsxCategoryRowConfigProperties());
}

// --- TsxMoneyGroupExpenses -----------------------------------------------------------------

TsxMoneyCategoryGroup* TsxMoneyGroupExpenses::Kind(int AIndex) const
{
  // Indexes out of range give null rather than reading past FKinds; for example, Kind(24) with
  // KindCount 24 is null, and Kind(23) is the last kind.
  return AIndex >= 0 && AIndex < KindCount ? FKinds[AIndex] : nullptr;
}

void TsxMoneyGroupExpenses::InitDefaults()
{
  TsxMoneyCategoryListGroup::InitDefaults();
  // Kind i takes appExpenseKinds[i], so Kind(i) follows the table's order; both hold KindCount
  // entries.
  for (int i = 0; i < KindCount; ++i)
    FKinds[i] = AddRow<TsxMoneyCategoryGroup>(this, &appExpenseKinds[i]);
  FInvestment = AddRow<TsxMoneyControlFinancialGroup>(this, &appExpenseInvestments);
  FAccounts = AddGridRow(FInvestment, appExpenseAccounts);
  // Both Accounts and Credits go under the investment group, before SetFinancialDefaults restricts
  // them.
  FLoans = AddGridRow(FInvestment, appExpenseCredits);
  FOthers = AddRow<TsxMoneyCategoryGroup>(this, &appOtherExpenses);
  SetOperationsType(MOT::mtpExpenses);
  // Expenses allow quantitative accounting; SetFinancialDefaults then forbids it for the
  // investment group and its rows.
  SetQuantitativeAccounting(this, REQ::reqAvailable);
  SetColor(ExpensesColor);
  SetFinancialDefaults(FInvestment, ExpensesColor, MOT::mtpExpenses);
}

void TsxMoneyGroupExpenses::InitConfigurableProperties()
{
  TsxMoneyCategoryListGroup::InitConfigurableProperties();
  SetConfigurableProperties(TsxCategoryRowConfigProperties());
}

// --- TsxMoneyGroupPortfolioGroups ----------------------------------------------------------

void TsxMoneyGroupPortfolioGroups::InitDefaults()
{
  TsxMoneyOfficialGroup::InitDefaults();
  FInvestments = AddRow<TsxMoneyGroupInvestments>(this, &appMoveInvestments);
  FAssets = AddRow<TsxMoneyGroupAssets>(this, &appMoveOtherActives);
  FAccounts = AddRow<TsxMoneyGroupAccounts>(this, &appMoveAccountCurrent);
  FLoans = AddRow<TsxMoneyGroupLoans>(this, &appMoveCredits);
  // AddRow never returns null, so these subgroups are coloured and bordered directly, with no null
  // checks.
  FAccounts->SetColor(MovementAccountsColor);
  FLoans->SetColor(MovementLoansColor);
  for (TsxMoneyGroup* group : std::initializer_list<TsxMoneyGroup*>{FInvestments, FAssets, FAccounts, FLoans})
    group->BorderWidths().Top = 1;
  SetOperationsType(MOT::mtpPortfolioUnknown);
  SetColor(MovementColor);
}

void TsxMoneyGroupPortfolioGroups::InitConfigurableProperties()
{
  TsxMoneyOfficialGroup::InitConfigurableProperties();
  SetConfigurableProperties(TsxCategoryRowConfigProperties());
}

// --- TsxMoneyGroupSaldo --------------------------------------------------------------------

void TsxMoneyGroupSaldo::InitDefaults()
{
  // The positive sign is included before the base step runs, so the base starts from options that
  // already hold it.
  TsxDecimalValueDisplayOptions options = NodesValueDisplayOptions();
  options.Include(DVO::ndoShowPositiveSign);
  SetNodesValueDisplayOptions(options);
  TsxMoneyGroup::InitDefaults();
  // ndcNoSubValues holds only while the two hidden rows are made; it is then replaced with
  // ndcNone.
  SetNodesCalcType(NCT::ndcNoSubValues);
  TsxCustomRow* parent = this;
  // The two hidden text rows are chained: the first under the saldo, the second under the first.
  for (int i = 0; i < 2; ++i) {
    auto* row = AddRow<TsxVisualRow>(parent, nullptr);
    row->SetVisible(false);
    row->SetNodesValueType(TsxNodeValueType::ndvText);
    row->SetNodesCalcType(NCT::ndcNoSubValues);
    parent = row;
  }
  SetNodesCalcType(NCT::ndcNone);
  BorderWidths().Bottom = 2;
  SetColor(SaldoColor);
}

std::shared_ptr<IsxEntity> TsxMoneyGroupSaldo::GetEntity()
{
  return EntityInstance() ? EntityInstance()->Entity() : nullptr;
}

void TsxMoneyGroupSaldo::InitConfigurableProperties()
{
  TsxMoneyGroup::InitConfigurableProperties();
  SetConfigurableProperties(TsxCategoryRowConfigProperties());
  // Only the first node gets the menu button, switched on; without a node 0 there is no button.
  if (TsxCustomNode* node = GetNode(0)) {
    TsxVisualNodeButtons buttons = node->Buttons();
    buttons.Include(VB::nbnMenu);
    node->SetButtons(buttons);
    node->SetButtonStates(VB::nbnMenu, VBS::nbsOn);
  }
}
