/*
 * Fills a freshly created file's pages with their default contents: the new-file scenario runs the
 * tag-group, account, category and start-year patchers in turn and reports its own target version.
 * Catalogue entries become rows through AddOfficialCategories, which picks the entries under a
 * parent row's code and passes each to AddOfficialCategory; that call reuses an existing row or
 * adds one, and marks the row as officially added. Each init patcher works under an update guard
 * on the pages and logs a failure instead of raising it, so a later patcher still runs after an
 * earlier one fails. Display tables then hide, show or collapse rows by their codes.
 */
#include "persistence/sxPatchNewFile.h"

#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControlGrid.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioControlGrid.h"
#include "money/sxTagsControl.h"
#include "persistence/sxDataPatchers.h"
#include "persistence/sxMoneyCategoryAppmts.h"

#include <algorithm>

namespace {

// A tag group the new file gets: its semantic type, the name it is created under, the appointment
// it bears afterwards, and whether it is marked as officially added.
struct TsxDefaultTagGroup
{
  TsxTagSemanticGroup Type;
  const char* Name;
  TsxAppointment Appointment;
  // Only the first table entry sets this to true.
  bool OfficiallyAdded;
};

// Worked through in this order; an entry whose appointment already sits on a top-level group
// reuses that group instead of adding another.
const TsxDefaultTagGroup DefaultTagGroups[] = {
  {TsxTagSemanticGroup::tgUnknown, "Прочее", {"UNKNOWN", QStringLiteral("Прочие метки")}, true},
  {TsxTagSemanticGroup::tgEvent, "Мероприятие", {"EVENT", QStringLiteral("Мероприятия")}, false},
  {TsxTagSemanticGroup::tgIdentity, "Персона", {"PERSON", QStringLiteral("Персоны")}, false},
  {TsxTagSemanticGroup::tgContractor, "Контрагент", {"CONTRACTOR", QStringLiteral("Контрагенты")}, false},
  {TsxTagSemanticGroup::tgMap, "Место", {"LOCATION", QStringLiteral("Места")}, false},
  {TsxTagSemanticGroup::tgGoal, "Цель", {"TARGET", QStringLiteral("Цели")}, false},
};

// How a catalogue row is shown in a new file.
enum class TsxDisplay : std::uint8_t
{
  Hide,
  Show,
  Collapse
};

// One step of a display table: the row with this code is hidden, shown or collapsed.
struct TsxDisplayStep
{
  TsxDisplay Display;
  const char* Code;
};

// A code that has no row in the grid is skipped, so a table may name rows the catalogue never
// added.
const TsxDisplayStep PortfolioDisplay[] = {
  {TsxDisplay::Hide, "Portfolio:Investments:Securities"},
  {TsxDisplay::Hide, "Portfolio:Investments:PreciousMetals:Platinum"},
  {TsxDisplay::Hide, "Portfolio:Investments:PreciousMetals:Palladium"},
  {TsxDisplay::Hide, "Portfolio:OtherActives:Equipment"},
  {TsxDisplay::Hide, "Portfolio:OtherActives:Vehicles:Boat"},
  {TsxDisplay::Hide, "Portfolio:AccountCurrent:EMoney:PayPal"},
  {TsxDisplay::Hide, "Portfolio:AccountCurrent:Subscriber"},
  {TsxDisplay::Collapse, "Portfolio:Investments:MutualFunds"},
  {TsxDisplay::Collapse, "Portfolio:OtherActives:Welfare"},
  {TsxDisplay::Collapse, "Portfolio:AccountCurrent:BankAccounts"},
  {TsxDisplay::Collapse, "Portfolio:Credits"},
};

// A Show step sets hidden to false, so the Unknown row stays visible while its parent
// OtherExpenses is collapsed; collapsing never touches the hidden flag.
const TsxDisplayStep MoneyControlDisplay[] = {
  {TsxDisplay::Hide, "Overturns:EXPENSES:FOOD:Honey"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:FOOD:Nuts"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:FOOD:Mushrooms"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:FOOD:Macaroni"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:FOOD:Fastfood"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:FOOD:Cheese"},
  {TsxDisplay::Show, "Overturns:EXPENSES:OtherExpenses:Unknown"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:Farmland"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:Jewelry"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:OtherExpenses"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:Medicine"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:Pets"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:Security"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:Household"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:Education"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:Cosmetics"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:Equipment"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:Services"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:Computer"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:Office"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:Investments:Realty"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:Investments:PreciousMetals"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:Investments:Securities"},
  {TsxDisplay::Hide, "Overturns:EXPENSES:Investments:Deposits"},
  {TsxDisplay::Collapse, "Overturns:EXPENSES:Investments"},
  {TsxDisplay::Collapse, "Overturns:Accounts"},
  {TsxDisplay::Collapse, "Overturns:INCOMES:OtherIncomes"},
  {TsxDisplay::Hide, "Overturns:INCOMES:OtherIncomes:JunkSale"},
  {TsxDisplay::Hide, "Overturns:INCOMES:JobOnSide:Cargo"},
  {TsxDisplay::Hide, "Overturns:INCOMES:JobOnSide:Lease"},
  {TsxDisplay::Collapse, "Overturns:INCOMES:JobOnSide"},
  {TsxDisplay::Hide, "Overturns:INCOMES:Investments:Realty"},
  {TsxDisplay::Hide, "Overturns:INCOMES:Investments:PreciousMetals"},
  {TsxDisplay::Hide, "Overturns:INCOMES:Investments:Securities"},
};

// The expense groups that get their catalogue entries, in this order.
const char* const ExpenseGroups[] = {"Food",      "Flat",     "Transfer", "Communications", "Medicine", "Baby",
                                     "Interests", "Pets",     "Education", "Fun",           "Cosmetics", "Vehicles",
                                     "Clothes",   "Jewelry",  "Security", "Household",      "Equipment", "Building",
                                     "Farmland",  "Office",   "Computer", "Support",        "Payments", "Services"};

// A row's code with the last part cut off.
QByteArray ParentCode(const QByteArray& ACode)
{
  // For example "A:B:C" gives "A:B"; a code without a colon gives an empty code, which
  // AddOfficialCategory treats as having no provider row.
  const qsizetype colon = ACode.lastIndexOf(':');
  return colon < 0 ? QByteArray() : ACode.left(colon);
}

// Collapse acts only on tree rows. Hide and Show act only on configurable rows that have a user
// config, setting hidden to true for Hide and to false for Show.
void ApplyDisplay(TsxCustomGrid* AGrid, const TsxDisplayStep* ABegin, const TsxDisplayStep* AEnd)
{
  for (const TsxDisplayStep* step = ABegin; step != AEnd; ++step) {
    TsxCustomRow* row = AGrid->RowByAppointment(QByteArray(step->Code), nullptr);
    if (!row)
      continue;
    if (step->Display == TsxDisplay::Collapse) {
      if (auto* tree = dynamic_cast<TsxTreeRow*>(row))
        tree->SetCollapsed(true);
      continue;
    }
    if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row))
      if (TsxCategoryRowConfig* config = configurable->UserConfig())
        config->SetHidden(step->Display == TsxDisplay::Hide);
  }
}

// Null when the parent is null or the found row is not a money category row; the account setup
// then treats that row as absent.
TsxMoneyCategoryRow* MoneyRow(TsxCustomGrid* AGrid, const QByteArray& ACode, TsxCustomRow* AParent)
{
  return AParent ? dynamic_cast<TsxMoneyCategoryRow*>(AGrid->RowByAppointment(ACode, AParent)) : nullptr;
}

} // namespace

// --- catalogue rows ------------------------------------------------------------------------

TsxCustomRow* AddOfficialCategory(TsxCustomGrid* AGrid, TsxCustomRow* AParent, const TsxAppointment& AEntry,
                                  bool* ANew)
{
  // Reset first, so it reads false on every early return.
  if (ANew)
    *ANew = false;
  // An entry with an empty name or title is refused, not added.
  if (!AGrid || !AParent || AEntry.Name.isEmpty() || AEntry.Title.isEmpty())
    return nullptr;
  // A row already present under the parent is reused, so a second run adds no duplicate; it is
  // still marked as officially added below.
  TsxCustomRow* row = AGrid->RowByAppointment(AEntry.Name, AParent);
  if (!row) {
    row = AGrid->GetRow(AGrid->AddNewRow(&AEntry, AParent));
    if (!row)
      return nullptr;
    if (ANew)
      *ANew = true;
    // An instrument of a provider lands under the provider's row when the group has one.
    const QByteArray parentCode = ParentCode(AEntry.Name);
    // Entries match on a prefix, so an entry may lie two levels down: with parent "P" and entry
    // "P:Prov:X", parentCode is "P:Prov", and a tree row of that code found under P becomes the
    // new row's parent. The provider != tree check keeps a row from being made its own parent.
    if (!parentCode.isEmpty() && !sxSameCode(parentCode, AParent->Appointment()))
      if (auto* provider = dynamic_cast<TsxTreeRow*>(AGrid->RowByAppointment(parentCode, AParent)))
        if (auto* tree = dynamic_cast<TsxTreeRow*>(row); tree && provider != tree)
          tree->SetParentRow(provider);
  }
  if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row))
    configurable->SetOfficiallyAdded(true);
  return row;
}

// The result counts every catalogue entry under the parent, including rows that already existed
// and entries whose adding returned null; AAdded receives only the rows made by this call.
int AddOfficialCategories(TsxCustomGrid* AGrid, const TsxAppointmentsList& ACatalogue, TsxCustomRow* AParent,
                          std::vector<TsxCustomRow*>* AAdded)
{
  if (!AGrid || !AParent)
    return 0;
  // The trailing colon keeps a parent "...:Cash" from matching "...:CashBack..."; an entry equal
  // to or shorter than the prefix is skipped.
  const QByteArray prefix = AParent->Appointment() + ':';
  int found = 0;
  for (int i = 0; i < ACatalogue.Count(); ++i) {
    const TsxAppointment entry = ACatalogue.GetItemByIndex(i);
    if (entry.Name.size() <= prefix.size() || !sxSameCode(entry.Name.left(prefix.size()), prefix))
      continue;
    bool made = false;
    TsxCustomRow* row = AddOfficialCategory(AGrid, AParent, entry, &made);
    if (made && AAdded)
      AAdded->push_back(row);
    ++found;
  }
  return found;
}

// --- the new-file scenario -----------------------------------------------------------------

std::uint32_t TsxPatcher_NewFile::PatchTarget(const TsxPatchTarget& ATarget)
{
  // The versions returned by the four steps are ignored; the result is always this scenario's
  // ToVersion().
  TsxPatcher_InitTagGroups().PatchTarget(ATarget);
  TsxPatcher_InitDefaultAccounts().PatchTarget(ATarget);
  TsxPatcher_InitDefaultCategories().PatchTarget(ATarget);
  TsxPatchInitStartYear().PatchTarget(ATarget);
  return ToVersion();
}

std::uint32_t TsxPatcher_InitTagGroups::PatchTarget(const TsxPatchTarget& ATarget)
{
  // Without a tags page nothing is done, yet the version is still reported.
  TsxTagsControlGrid* tags = ATarget.Pages->TagsControl();
  if (!tags)
    return ToVersion();
  // The guard is held until return, so it spans the changes and the logging of a failure.
  const TsxPatchPagesUpdateGuard update(*ATarget.Pages);
  try {
    for (const TsxDefaultTagGroup& entry : DefaultTagGroups) {
      // A group made by an earlier run bears the appointment (its name became the title).
      auto* group = dynamic_cast<TsxTagGroup*>(tags->RowByAppointment(entry.Appointment.Name, nullptr));
      // A match nested under another row is not a top-level group, so a new group is made for that
      // entry.
      if (!group || group->HasParentRow())
        group = tags->AddTagGroup(QString::fromUtf8(entry.Name), QString(), entry.Type);
      if (!group)
        continue;
      // The appointment is set after creation, so a later run finds this group by it.
      group->SetAppointment(&entry.Appointment);
      if (entry.OfficiallyAdded)
        group->SetOfficiallyAdded(true);
    }
  } catch (...) {
    // The failure is logged, not raised; groups made before it stay.
    LogCurrentFailure("Initializing TAG GROUPS error: ");
  }
  return ToVersion();
}

std::uint32_t TsxPatcher_InitDefaultAccounts::PatchTarget(const TsxPatchTarget& ATarget)
{
  TsxPortfolioControlGrid* grid = ATarget.Pages->PortfolioControl();
  // If any of the four holding groups is missing, no accounts are set up at all.
  if (!grid || !grid->AccountCurrents() || !grid->Actives() || !grid->Investments() || !grid->Credits())
    return ToVersion();
  const TsxMoneyCategoryAppmts catalogue(true);
  const TsxPatchPagesUpdateGuard update(*ATarget.Pages);
  try {
    TsxPortfolioGroupAccounts* accounts = grid->AccountCurrents();
    TsxPortfolioGroupAssets* assets = grid->Actives();
    TsxPortfolioGroupInvestments* investments = grid->Investments();
    TsxPortfolioGroupLoans* loans = grid->Credits();
    // 1. the catalogue's rows under every kind of holding
    std::vector<TsxCustomRow*> added;
    // A null parent here makes AddOfficialCategories return 0, so a missing kind of holding is
    // skipped.
    for (TsxCustomRow* parent : std::initializer_list<TsxCustomRow*>{
           accounts->DebitCard(), accounts->BankAccount(), accounts->Cash(), accounts->EMoney(),
           accounts->Subscriber(), assets->Welfare(), assets->Vehicles(), assets->Equipment(), assets->Misc(),
           investments->Deposits(), investments->MutualFunds(), investments->Securities(),
           investments->PreciousMetals(), investments->Realty(), loans->Targeted(), loans->Consumer()})
      AddOfficialCategories(grid, catalogue, parent, &added);
    // A row made just now holds only what its creation gave it: it counts as without currency.
    const auto withoutCurrency = [&added](const TsxMoneyCategoryRow* ARow) {
      // A row from `added` counts as without currency even if its creation gave it one, so step 2
      // may set one. Step 3 looks only at null currencies, so such a row keeps its currency unless
      // step 2 matches it.
      return ARow &&
             (ARow->CurrencyID().isNull() || std::find(added.begin(), added.end(), ARow) != added.end());
    };
    // 2. cash accounts of a currency's code hold it, and so do the bank account and the
    // multi-currency deposit of that code
    const TsxCurrencyList& currencies = sxConstants::GlobalCurrencyList();
    std::vector<const TsxMoneyCategoryRow*> given;
    for (int i = 0; i < currencies.Count(); ++i) {
      const TsxCurrency* currency = currencies.GetCurrencies(i);
      if (!currency)
        continue;
      const QByteArray code = currency->Code();
      TsxMoneyCategoryRow* cash =
        MoneyRow(grid, TsxAppointmentsList::Concat(accounts->Cash()->Appointment(), code), accounts->Cash());
      // The currency's cash row decides for all three rows. For a code X these are "...:Cash:X",
      // "...:BankAccount:X" and "...:Deposits:Multy-X". If the cash row is missing, kept a
      // currency from before, or was already given one, the bank and deposit rows are skipped as
      // well.
      if (!withoutCurrency(cash) || std::find(given.begin(), given.end(), cash) != given.end())
        continue;
      for (TsxMoneyCategoryRow* row :
           {cash,
            MoneyRow(grid, TsxAppointmentsList::Concat(accounts->BankAccount()->Appointment(), code),
                     accounts->BankAccount()),
            MoneyRow(grid, TsxAppointmentsList::Concat(investments->Deposits()->Appointment(), "Multy-" + code),
                     investments->Deposits())})
        if (withoutCurrency(row) && std::find(given.begin(), given.end(), row) == given.end()) {
          // Recording the row in `given` stops a later currency from claiming it again.
          row->SetCurrencyID(currency->ID());
          given.push_back(row);
        }
    }
    // 3. every other row without a currency holds the main currency
    const TsxCurrency* main = currencies.MainCurrency();
    if (main)
      for (int r = grid->RowListCount() - 1; r >= 0; --r) {
        auto* row = dynamic_cast<TsxMoneyCategoryRow*>(grid->GetRow(r));
        if (row && !row->IsHeader() && row->CurrencyID().isNull())
          row->SetCurrencyID(main->ID());
      }
    // 4. the default account: cash in the main currency
    TsxCustomRow* defaultAccount =
      main ? grid->RowByAppointment(TsxAppointmentsList::Concat(accounts->Cash()->Appointment(), main->Code()),
                                    accounts->Cash())
           : nullptr;
    // Falls back to the cash row coded "RUR" when there is no main currency or no cash row in it.
    // If neither row exists, or the row found is not a visual row, no default account is set.
    if (!defaultAccount)
      defaultAccount =
        grid->RowByAppointment(TsxAppointmentsList::Concat(accounts->Cash()->Appointment(), "RUR"), accounts->Cash());
    if (auto* visual = dynamic_cast<TsxVisualRow*>(defaultAccount))
      accounts->SetDefaultItem(visual);
    // 5. display
    ApplyDisplay(grid, std::begin(PortfolioDisplay), std::end(PortfolioDisplay));
  } catch (...) {
    // Rows and currencies set before the failure stay as they are.
    LogCurrentFailure("Initializing PF ACCS error: ");
  }
  return ToVersion();
}

std::uint32_t TsxPatcher_InitDefaultCategories::PatchTarget(const TsxPatchTarget& ATarget)
{
  TsxMoneyControlGrid* grid = ATarget.Pages->MoneyControl();
  // Without the incomes or expenses group, nothing is added.
  if (!grid || !grid->Incomes() || !grid->Expenses())
    return ToVersion();
  const TsxMoneyCategoryAppmts catalogue(true);
  const TsxPatchPagesUpdateGuard update(*ATarget.Pages);
  try {
    TsxMoneyGroupIncomes* incomes = grid->Incomes();
    TsxMoneyGroupExpenses* expenses = grid->Expenses();
    // 1. incomes
    for (TsxCustomRow* parent : std::initializer_list<TsxCustomRow*>{incomes->JobIncomes(), incomes->Investment(),
                                                                     incomes->OnTheSide(), incomes->OtherIncomes()})
      AddOfficialCategories(grid, catalogue, parent);
    // 2. expenses, by kind
    TsxMoneyCategoryGroup* food = nullptr;
    // For each group code in ExpenseGroups order, only the first expense kind whose last code part
    // matches gets its catalogue entries. A code with no such kind is skipped.
    for (const char* code : ExpenseGroups)
      for (int k = 0; k < TsxMoneyGroupExpenses::KindCount; ++k)
        if (TsxMoneyCategoryGroup* kind = expenses->Kind(k);
            kind && sxSameCode(TsxAppointmentsList::LastPart(kind->Appointment()), code)) {
          AddOfficialCategories(grid, catalogue, kind);
          // The first kind matching "Food" is kept for the default entries in step 3.
          if (!food && sxSameCode(code, "Food"))
            food = kind;
          break;
        }
    // The Others group gets its entries after all the named kinds.
    AddOfficialCategories(grid, catalogue, expenses->Others());
    // 3. default entries
    const auto setDefaults = [grid](TsxCategoryRow* AGroup, TsxCategoryRow* AKind, const QByteArray& AChild) {
      // A missing kind, or one without child rows, leaves both the group's default and the kind's
      // default untouched.
      if (!AKind || !AKind->HasChildRows())
        return;
      AGroup->SetDefaultItem(AKind);
      // The child is looked up by its code under the kind; a missing child is passed on as null.
      AKind->SetDefaultItem(dynamic_cast<TsxVisualRow*>(
        grid->RowByAppointment(TsxAppointmentsList::Concat(AKind->Appointment(), AChild), AKind)));
    };
    setDefaults(incomes, incomes->JobIncomes(), "SALARY");
    // When no kind matched "Food", food is null and this call returns at once.
    setDefaults(expenses, food, "Vegetables");
    // 4. display
    ApplyDisplay(grid, std::begin(MoneyControlDisplay), std::end(MoneyControlDisplay));
  } catch (...) {
    // As with the accounts, whatever was added before the failure stays in the grid.
    LogCurrentFailure("Initializing MC CATS error: ");
  }
  return ToVersion();
}
