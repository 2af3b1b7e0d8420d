/*
 * Keeps the context menu's decisions as pure functions. A static table of thirteen group menus and
 * their items feeds lookups by menu or item name and the mapping from a holding kind to its menu.
 * Rules turn a description of the focused cell into the items shown, enabled and chosen as
 * default. ContextMenuState calls MenuOfHolding, PortfolioMenuDefault and GroupMenu, so the item
 * order in GroupMenus and the indexes PortfolioMenuDefault returns must change together.
 * CopyMenuState works the same way for the copy submenu, from a list of periods counted from 1,
 * and all state lives in the returned structs and the one static table.
 */
#include "ui/sxOperationMenuRules.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <map>

namespace sxOperationMenuRules {

namespace {

using H = TsxHoldingKind;
using T = TsxMoneyOperationType;
using C = TsxPortfolioColumnKind;

// Plain items carry no group or type, so PortfolioItem never returns them and RunItem dispatches
// them by name alone.
TsxGroupMenuItem Plain(const char* AName, const QString& ACaption)
{
  return {AName, ACaption, H::hkNone, T::mtpUnknown, false};
}
// Op items name a portfolio group and an operation type, and RunItem starts that operation on the
// group's row itself.
TsxGroupMenuItem Op(const char* AName, const QString& ACaption, H AGroup, T AType)
{
  return {AName, ACaption, AGroup, AType, false};
}
// Act items differ from Op only in IsAction: RunItem triggers the main window's action of the same
// name instead of starting the operation directly.
TsxGroupMenuItem Act(const char* AName, const QString& ACaption, H AGroup, T AType)
{
  return {AName, ACaption, AGroup, AType, true};
}

// A linear membership test; every list passed in has at most five entries.
bool In(C AColumn, std::initializer_list<C> AList)
{
  return std::find(AList.begin(), AList.end(), AColumn) != AList.end();
}

bool BringIn(C A)
{
  return In(A, {C::pckBringIn, C::pckBringInAmount});
}
bool BringOut(C A)
{
  return In(A, {C::pckBringOut, C::pckBringOutAmount});
}
// TakeOut covers the bring-out columns and also the current sum, current amount and stated profit,
// so a click on any of these picks the withdrawing item; BringOut alone covers just the two
// bring-out columns.
bool TakeOut(C A)
{
  return In(A, {C::pckBringOut, C::pckBringOutAmount, C::pckCurrentSum, C::pckCurrentAmount, C::pckStatedProfit});
}

// The index is AMonth - 1, so 1 gives the first name and 12 the last; anything outside 1..12, 0
// included, gives an empty string.
QString GenitiveMonth(int AMonth)
{
  static const char* const names[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                      "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
  return AMonth >= 1 && AMonth <= 12 ? QString::fromUtf8(names[AMonth - 1]) : QString();
}

} // namespace

// ReplaceImportedHeading compares imported item texts against this exact text to find the copied
// heading, so the drawn heading and that lookup both depend on it.
QString HeadingCaption()
{
  return QStringLiteral("Добавить операцию:");
}

// Built on the first call and kept for the program's life, so the pointers GroupMenu and
// PortfolioItem return stay valid. The item order inside each menu is what PortfolioMenuDefault's
// indexes refer to: in pmDeposits, 0 is the increase, 1 the interest and 2 the cashing.
const std::vector<TsxGroupMenuDef>& GroupMenus()
{
  static const std::vector<TsxGroupMenuDef> menus = {
    {"pmNew",
     {Plain("miAddOpIncomes", QStringLiteral("Доходы")), Plain("miAddOpExpenses", QStringLiteral("Расходы")),
      Plain("acAddExpensesCheque", QStringLiteral("Расходы: Чек"))}},
    {"pmDeposits",
     {Act("acDeposit_Increase", QStringLiteral("Пополнение"), H::hkDeposits, T::mtpPortfolioIncPos),
      Act("acDeposit_AddInterest", QStringLiteral("Начисление %"), H::hkDeposits, T::mtpIncomes),
      Act("acDeposit_Cashing", QStringLiteral("Снятие денег"), H::hkDeposits, T::mtpPortfolioDecPos)}},
    {"pmMutualFunds",
     {Act("acMutualFund_Buy", QStringLiteral("Покупка паев"), H::hkMutualFunds, T::mtpPortfolioIncPos),
      Act("acMutualFund_Sell", QStringLiteral("Погашение паев"), H::hkMutualFunds, T::mtpPortfolioDecPos)}},
    {"pmCurrentAccounts",
     {Plain("miAccountIncome", QStringLiteral("Доход")), Plain("acAccounts_Transfer", QStringLiteral("Перевод")),
      Plain("acAccounts_AddInterest", QStringLiteral("Начисление % за остаток")),
      Plain("acAccounts_Charge", QStringLiteral("Списание издержек"))}},
    {"pmCredits",
     {Op("miCreditsIncPos", QStringLiteral("Получение кредита"), H::hkCredits, T::mtpPortfolioIncPos),
      Op("miCeditsDecPos", QStringLiteral("Погашение суммы кредита"), H::hkCredits, T::mtpPortfolioDecPos),
      Op("N1", QStringLiteral("Оплата % и комиссии"), H::hkCredits, T::mtpExpenses)}},
    {"pmRealty",
     {Op("miRealtyBuy", QStringLiteral("Покупка недвижимости"), H::hkRealty, T::mtpPortfolioIncPos),
      Op("miRealtySell", QStringLiteral("Продажа недвижимости"), H::hkRealty, T::mtpPortfolioDecPos),
      Op("miRealtyInterest", QStringLiteral("Доход"), H::hkRealty, T::mtpIncomes),
      Op("miRealtyFee", QStringLiteral("Списание издержек"), H::hkRealty, T::mtpExpenses)}},
    {"pmPreciousMetals",
     {Op("miMetalsBuy", QStringLiteral("Покупка металла"), H::hkPreciousMetals, T::mtpPortfolioIncPos),
      Op("miMetalsSell", QStringLiteral("Продажа металла"), H::hkPreciousMetals, T::mtpPortfolioDecPos)}},
    {"pmSecurities",
     {Op("miSecuritiesBuy", QStringLiteral("Покупка ЦБ"), H::hkSecurities, T::mtpPortfolioIncPos),
      Op("miSecuritiesSell", QStringLiteral("Продажа ЦБ"), H::hkSecurities, T::mtpPortfolioDecPos),
      Op("miSecuritiesInterest", QStringLiteral("Начисление дивидендов, премии"), H::hkSecurities, T::mtpIncomes),
      Op("miSecuritiesFee", QStringLiteral("Списание комиссии, издержек"), H::hkSecurities, T::mtpExpenses)}},
    {"pmWelfare",
     {Op("miWelfareInc", QStringLiteral("Зачисление средств"), H::hkWelfare, T::mtpPortfolioIncPos),
      Op("miWelfareDec", QStringLiteral("Вывод средств"), H::hkWelfare, T::mtpPortfolioDecPos)}},
    {"pmVehicle",
     {Op("miBuyVehicle", QStringLiteral("Покупка"), H::hkVehicles, T::mtpPortfolioIncPos),
      Op("miSellVehicle", QStringLiteral("Продажа "), H::hkVehicles, T::mtpPortfolioDecPos)}},
    {"pmEquipment",
     {Op("miBuyEquipment", QStringLiteral("Покупка"), H::hkEquipment, T::mtpPortfolioIncPos),
      Op("miSellEquipment", QStringLiteral("Продажа"), H::hkEquipment, T::mtpPortfolioDecPos)}},
    {"pmMiscProperty",
     {Op("miBuyMiscProperty", QStringLiteral("Покупка"), H::hkMisc, T::mtpPortfolioIncPos),
      Op("miSellMiscProperty", QStringLiteral("Продажа"), H::hkMisc, T::mtpPortfolioDecPos)}},
    // Two submenus, built apart: "Покупка" and "Продажа", each of realty, vehicles, equipment.
    {"pmAssets", {}},
  };
  return menus;
}

// A linear search by exact, case-sensitive name; pmAssets is found but has no items.
const TsxGroupMenuDef* GroupMenu(const QString& AName)
{
  for (const TsxGroupMenuDef& menu : GroupMenus())
    if (AName == QLatin1String(menu.Name))
      return &menu;
  return nullptr;
}

// Searches the menus in table order and returns the first item that has a group, so the Plain
// items of pmNew and pmCurrentAccounts are never matched, even by their exact name.
const TsxGroupMenuItem* PortfolioItem(const QString& AName)
{
  for (const TsxGroupMenuDef& menu : GroupMenus())
    for (const TsxGroupMenuItem& item : menu.Items)
      if (item.Group != H::hkNone && AName == QLatin1String(item.Name))
        return &item;
  return nullptr;
}

// Each non-none kind has exactly one menu; hkNone, and any value outside the listed cases, gives
// an empty string, which ContextMenuState treats as no group menu.
QString MenuOfHolding(TsxHoldingKind AKind)
{
  switch (AKind) {
  case H::hkDeposits: return QStringLiteral("pmDeposits");
  case H::hkMutualFunds: return QStringLiteral("pmMutualFunds");
  case H::hkSecurities: return QStringLiteral("pmSecurities");
  case H::hkPreciousMetals: return QStringLiteral("pmPreciousMetals");
  case H::hkRealty: return QStringLiteral("pmRealty");
  case H::hkWelfare: return QStringLiteral("pmWelfare");
  case H::hkVehicles: return QStringLiteral("pmVehicle");
  case H::hkEquipment: return QStringLiteral("pmEquipment");
  case H::hkMisc: return QStringLiteral("pmMiscProperty");
  case H::hkCurrentAccounts: return QStringLiteral("pmCurrentAccounts");
  case H::hkCredits: return QStringLiteral("pmCredits");
  case H::hkNone: break;
  }
  return {};
}

// Matching ignores case, so "Flat" and "flat" give the same result; equipment yields two groups,
// equipment first, and the caller adds their holdings in that order.
std::vector<TsxHoldingKind> LinkedAssetHoldings(const QByteArray& AExpenseKind)
{
  const QByteArray kind = AExpenseKind.toLower();
  if (kind == "flat")
    return {H::hkRealty};
  if (kind == "vehicles")
    return {H::hkVehicles};
  if (kind == "equipment")
    return {H::hkEquipment, H::hkMisc};
  if (kind == "computer" || kind == "services")
    return {H::hkMisc};
  return {};
}

// Case-insensitive like LinkedAssetHoldings; BuildLinkedAssetMenu returns false as soon as this is
// false, before asking LinkedAssetHoldings.
bool OffersLinkedAssets(const QByteArray& AExpenseKind)
{
  const QByteArray kind = AExpenseKind.toLower();
  return kind == "flat" || kind == "vehicles" || kind == "equipment" || kind == "computer";
}

// Both position types, increase and decrease, share mtpPortfolioUnknown as their link type; any
// other type, such as mtpIncomes, is its own link type.
TsxMoneyOperationType LinkTypeOf(TsxMoneyOperationType AType)
{
  return AType == T::mtpPortfolioIncPos || AType == T::mtpPortfolioDecPos ? T::mtpPortfolioUnknown : AType;
}

// KnownMenu starts true and is cleared only for a menu name not listed here, such as pmNew or
// pmAssets. Item indexes the menu's Items without counting the heading.
TsxMenuDefault PortfolioMenuDefault(const QString& AMenu, TsxPortfolioColumnKind AColumn)
{
  TsxMenuDefault result;
  result.KnownMenu = true;
  if (AMenu == QLatin1String("pmDeposits")) {
    // Example: pckAccumulatedInterest is neither a bring-in nor a take-out column, so Item is 1,
    // the interest accrual; a pckOther column falls through to -1.
    result.Item = BringIn(AColumn) ? 0 : AColumn == C::pckAccumulatedInterest ? 1 : TakeOut(AColumn) ? 2 : -1;
  } else if (AMenu == QLatin1String("pmMutualFunds") || AMenu == QLatin1String("pmPreciousMetals")) {
    // These two menus have only two items: buying for bring-in columns and selling for take-out
    // columns.
    result.Item = BringIn(AColumn) ? 0 : TakeOut(AColumn) ? 1 : -1;
  } else if (AMenu == QLatin1String("pmSecurities") || AMenu == QLatin1String("pmRealty")) {
    // The tests run in this order, so a bring-in column always wins; pckCurrentSum counts as
    // take-out and gives 1, the sale.
    result.Item = BringIn(AColumn)                        ? 0
                  : TakeOut(AColumn)                      ? 1
                  : AColumn == C::pckAccumulatedInterest ? 2
                  : AColumn == C::pckAccumulatedFee      ? 3
                                                          : -1;
  } else if (AMenu == QLatin1String("pmCurrentAccounts")) {
    // "Доход" comes first and is never the default.
    result.Item = BringIn(AColumn) || BringOut(AColumn)   ? 1
                  : AColumn == C::pckAccumulatedInterest ? 2
                  : AColumn == C::pckAccumulatedFee      ? 3
                                                          : -1;
  } else if (AMenu == QLatin1String("pmWelfare") || AMenu == QLatin1String("pmVehicle") ||
             AMenu == QLatin1String("pmEquipment") || AMenu == QLatin1String("pmMiscProperty") ||
             AMenu == QLatin1String("pmCredits")) {
    // Only the first two items are ever chosen here; in pmCredits the third item, the interest and
    // fee payment, is never the default.
    result.Item = BringIn(AColumn) ? 0 : BringOut(AColumn) ? 1 : -1;
  } else {
    result.KnownMenu = false;
  }
  return result;
}

// The rules run in one pass and later flags read earlier ones: the copy-to and delete flags depend
// on TitleFocus, and AddOpDefaultVisible reads the GroupMenu chosen in the page branches.
TsxContextMenuState ContextMenuState(const TsxContextMenuInput& AInput)
{
  using P = TsxMenuPage;
  TsxContextMenuState s;
  const bool control = AInput.Page == P::mpMoneyControl;
  const bool operations = AInput.Page == P::mpOperations;
  // 2: editing an operation needs one with its IDs in the operations list.
  s.EditEnabled = operations && AInput.HasFocusedRow && AInput.OperationHasIDs;
  // AddCopy and CopyPlanToFact start from EditEnabled; the operations branch below hides
  // CopyPlanToFact again for a fact.
  s.AddCopyVisible = s.EditEnabled;
  s.CopyPlanToFactVisible = s.EditEnabled;
  // 4: the category title of a row with an ID.
  s.TitleFocus = (control || AInput.Page == P::mpPortfolio) && AInput.HasFocusedNode && AInput.TitleColumn &&
                 AInput.RowHasID;
  // Copying to periods is offered only on the money control, and not on a category title with an
  // ID.
  s.CopyToVisible = control && !s.TitleFocus;
  // On the operations page Delete is always shown. On the money control and the portfolio it hides
  // on a category title, and TitleFocus is false on any other page.
  s.DeleteVisible = operations || !s.TitleFocus;
  // 6
  s.EditVisible = s.EditEnabled;
  // 7
  if (operations) {
    s.GroupMenu = QStringLiteral("pmNew");
    s.CopyDefaults = false;
    // A focused plan gets the plan caption and an enabled copy-to-fact item; otherwise the fact
    // caption is used and copy-to-fact is hidden.
    if (AInput.HasFocusedRow && AInput.PlanOperation) {
      s.EditCaption = QStringLiteral("Скорректировать план");
      s.CopyPlanToFactEnabled = true;
    } else {
      s.EditCaption = QStringLiteral("Изменить операцию");
      s.CopyPlanToFactVisible = false;
    }
  } else if (control && AInput.HasFocusedRow) {
    s.CopyDefaults = true;
    // A movement row, or an incomes or expenses row with a holding, asks for that holding's menu;
    // MenuOfHolding returns empty for hkNone, and pmNew is then used. Example: a plain incomes row
    // focused off the title column gets pmNew with "Доходы" as its default.
    const QString byRow = AInput.Top == TsxTopGroup::tgMovement || AInput.Holding != H::hkNone
                            ? MenuOfHolding(AInput.Holding)
                            : QString();
    if (!byRow.isEmpty()) {
      s.GroupMenu = byRow;
    } else {
      s.GroupMenu = QStringLiteral("pmNew");
      if (!AInput.TitleColumn && AInput.Top == TsxTopGroup::tgIncomes)
        s.DefaultItem = QStringLiteral("Доходы");
      else if (!AInput.TitleColumn && AInput.Top == TsxTopGroup::tgExpenses)
        s.DefaultItem = QStringLiteral("Расходы");
    }
  } else if (AInput.Page == P::mpPortfolio && AInput.HasFocusedRow) {
    s.CopyDefaults = true;
    // The portfolio page always takes the holding's menu; a row under no known group gives an
    // empty name, and so no group menu.
    s.GroupMenu = MenuOfHolding(AInput.Holding);
    // 9
    if (!s.GroupMenu.isEmpty()) {
      const TsxMenuDefault def = PortfolioMenuDefault(s.GroupMenu, AInput.Column);
      const TsxGroupMenuDef* menu = GroupMenu(s.GroupMenu);
      // The bounds check also rejects -1, so a column without a default leaves DefaultItem empty.
      // Example: pmSecurities with pckAccumulatedFee gives index 3, whose caption is "Списание
      // комиссии, издержек".
      if (menu && def.Item >= 0 && def.Item < static_cast<int>(menu->Items.size()))
        s.DefaultItem = menu->Items[def.Item].Caption;
    }
  }
  // 11
  s.AddOpDefaultVisible = s.GroupMenu.isEmpty();
  // 12
  if (operations)
    s.DeleteEnabled = AInput.HasFocusedNode && !AInput.RowReadOnly && !AInput.RowIsHeader;
  else
    s.DeleteEnabled = AInput.HasFocusedNode && !AInput.NodeReadOnly && !AInput.RowIsHeader && !AInput.ColumnIsHeader;
  return s;
}

// Example: twelve periods, own period 3, not all years. Items are built for periods 3 to 12, with
// 3 disabled and 4 the default, and a plan column re-enables 3 as the copy into fact. With
// AllYears and today in period 7, 7 becomes the default instead.
TsxCopyMenuState CopyMenuState(const TsxCopyMenuInput& AInput)
{
  TsxCopyMenuState s;
  s.Caption = AInput.PlanColumn ? QStringLiteral("Копировать планы в...") : QStringLiteral("Копировать операции в...");
  // Periods are counted from 1.
  const int count = static_cast<int>(AInput.Periods.size());
  const int own = AInput.ColumnPeriod;
  // An own index of -1, or one past the list, leaves the menu disabled with no period items.
  const bool ownValid = own >= 1 && own <= count;
  s.Enabled = ownValid && AInput.EditableOrMainGroup;
  if (s.Enabled) {
    // own + 1 exceeds count when own is the last period, and then no item is the default.
    int defaultIndex = own + 1;
    if (AInput.AllYears && AInput.TodayPeriod > own)
      defaultIndex = AInput.TodayPeriod;
    // The loop starts at the own period, so earlier periods are never offered.
    for (int i = own; i <= count; ++i) {
      const TsxPeriodItem& period = AInput.Periods[static_cast<std::size_t>(i - 1)];
      TsxCopyMenuItem item;
      item.Caption = period.Name;
      item.Tag = period.Value;
      item.Enabled = i != own;
      item.Default = i == defaultIndex;
      if (i == own && AInput.PlanColumn) {
        item.Enabled = true;
        item.IntoFact = true;
        item.Caption += QStringLiteral(" (в факт)");
      }
      s.Periods.push_back(item);
    }
  }
  // Without a valid own period ownValue is 0, so the till-end tag is 0, which CopyTo ignores.
  const int ownValue = ownValid ? AInput.Periods[static_cast<std::size_t>(own - 1)].Value : 0;
  s.TillEndOfYearVisible = !AInput.AllYears;
  s.TillEndOfYearTag = -ownValue;
  // This needs at least one period after the own one; with own equal to count there is nothing
  // left to copy into.
  s.TillEndOfYearEnabled = own >= 1 && own < count;
  s.TillCurrentMonthVisible = !AInput.AllYears && AInput.SelectedYearIsCurrent;
  // Example: an own period whose value is 3 gives the tag -3 for the end of the year and -104 for
  // the current month.
  s.TillCurrentMonthTag = -ownValue - 101;
  // Enabled only when today's period lies after the own one; a TodayPeriod of -1 disables it.
  s.TillCurrentMonthEnabled = own >= 1 && own < AInput.TodayPeriod;
  // An out-of-range month leaves the caption as "До " alone.
  s.TillCurrentMonthCaption = QStringLiteral("До ") + GenitiveMonth(AInput.CurrentMonth).toLower();
  return s;
}

// Example: unit price 0, sum 1050 and quantity 4 give trunc(262.5) = 262; a negative unit price is
// passed over like 0.
double RateAfterPurchase(double AUnitPrice, double ASum, double AQuantity)
{
  if (AUnitPrice > 0)
    return AUnitPrice;
  if (AQuantity <= 0)
    return 0;
  return std::trunc(ASum / AQuantity);
}

// Case-insensitive. Every other code, RUB included, maps to "Россия", so the result is always one
// of the four titles the funds menu has submenus for.
QString CountryOfCurrency(const QByteArray& ACurrency)
{
  const QByteArray code = ACurrency.toUpper();
  if (code == "UAH")
    return QStringLiteral("Украина");
  if (code == "BYN")
    return QStringLiteral("Беларусь");
  if (code == "KZT")
    return QStringLiteral("Казахстан");
  return QStringLiteral("Россия");
}

// The map key joins currency and owner code, so one owner with funds in two currencies gives two
// entries, and emplace keeps the first fund seen for a key. stable_sort then orders by title with
// a case-sensitive Russian collator, leaving equal titles in the map's byte order of keys.
std::vector<TsxFundCompany> FundCompanies(const std::vector<TsxFundInfo>& AFunds,
                                          const std::function<bool(const QByteArray& AOwnerCode)>& AShown)
{
  // One entry per currency and owner ("RUB-owner"), sorted and without duplicates.
  std::map<QByteArray, const TsxFundInfo*> byName;
  for (const TsxFundInfo& fund : AFunds) {
    // An empty AShown filters nothing; a fund without an owner title is always dropped.
    if (fund.OwnerTitle.isEmpty() || (AShown && AShown(fund.OwnerCode)))
      continue;
    byName.emplace(fund.Currency + '-' + fund.OwnerCode, &fund);
  }
  std::vector<TsxFundCompany> result;
  for (const auto& [name, fund] : byName)
    result.push_back({fund->OwnerTitle, fund->OwnerCode, CountryOfCurrency(fund->Currency)});
  QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  std::stable_sort(result.begin(), result.end(),
                   [&](const TsxFundCompany& A, const TsxFundCompany& B) { return collator.compare(A.Title, B.Title) < 0; });
  return result;
}

} // namespace sxOperationMenuRules
