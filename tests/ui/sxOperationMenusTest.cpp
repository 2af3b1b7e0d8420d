// The operations' context menu and its group menus: which menu a focused cell asks for with its
// default and visible items, which operation every portfolio item starts, what the copy submenu
// offers and what a copy makes in the grids, and how the funds' companies are grouped.

#include "app/sxMoneyAppManager.h"
#include "core/sxDateRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "grid/sxVisualGridColumns.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxMoneyPages.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxAppointments.h"
#include "platform/sxMessageEvent.h"
#include "support/sxTestSupport.h"
#include "ui/frmMain.h"
#include "ui/sxMainActions.h"
#include "ui/sxOperationMenuRules.h"
#include "ui/sxOperationMenus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <gtest/gtest.h>

namespace R = sxOperationMenuRules;
using H = R::TsxHoldingKind;
using C = R::TsxPortfolioColumnKind;
using P = R::TsxMenuPage;
using G = R::TsxTopGroup;
using MOT = TsxMoneyOperationType;

// --- which menu, which default, which items ----------------------------------------------------

TEST(OperationMenuRules, TheFocusedCellChoosesTheMenuItsDefaultAndTheVisibleItems)
{
  // One table row pairs a focused cell's input with the menu state it must produce. Menu and
  // Default hold empty strings when no group menu or no default item is expected.
  struct TsxCase
  {
    const char* Name;
    R::TsxContextMenuInput In;
    const char* Menu;
    const char* Default;
    bool CopyTo;
    bool Delete;
    bool Edit;
    bool AddOpDefault;
  };
  // Builds the input for a focused cell whose row has an ID. Only the page, the top group, the
  // holding kind, the column kind and the title-column flag change from case to case.
  const auto in = [](P APage, G ATop, H AHolding, C AColumn, bool ATitle = false) {
    R::TsxContextMenuInput value;
    value.Page = APage;
    value.HasFocusedNode = value.HasFocusedRow = true;
    value.RowHasID = true;
    value.Top = ATop;
    value.Holding = AHolding;
    value.Column = AColumn;
    value.TitleColumn = ATitle;
    return value;
  };
  // A focused row of the operations list that carries operation IDs. It is the only case expected
  // to show the edit item and the add-copy item.
  R::TsxContextMenuInput operation = in(P::mpOperations, G::tgNone, H::hkNone, C::pckOther);
  operation.OperationHasIDs = true;
  // Only the page is set here, so no node or row has the focus. This is the one case expected to
  // show the add-operation default, and Delete stays visible.
  R::TsxContextMenuInput nothing;
  nothing.Page = P::mpPortfolio;
  // The table follows a pattern. A title column gives no default and hides copy and delete. An
  // expense or income figure on the money control opens the new-operation menu, defaulting to its
  // top group. A holding under the money control opens that holding's menu with no default. A
  // portfolio cell takes its default from the column kind, and the vehicles' balance column has
  // none.
  const TsxCase cases[] = {
    {"an expense cell", in(P::mpMoneyControl, G::tgExpenses, H::hkNone, C::pckOther), "pmNew", "Расходы", true, true,
     false, false},
    {"an income cell", in(P::mpMoneyControl, G::tgIncomes, H::hkNone, C::pckOther), "pmNew", "Доходы", true, true,
     false, false},
    {"an expense's title", in(P::mpMoneyControl, G::tgExpenses, H::hkNone, C::pckOther, true), "pmNew", "", false,
     false, false, false},
    {"the movement's deposits", in(P::mpMoneyControl, G::tgMovement, H::hkDeposits, C::pckOther), "pmDeposits", "",
     true, true, false, false},
    {"the incomes' funds", in(P::mpMoneyControl, G::tgIncomes, H::hkMutualFunds, C::pckOther), "pmMutualFunds", "",
     true, true, false, false},
    {"the movement's loans", in(P::mpMoneyControl, G::tgMovement, H::hkCredits, C::pckOther), "pmCredits", "", true,
     true, false, false},
    {"a deposit's interest", in(P::mpPortfolio, G::tgNone, H::hkDeposits, C::pckAccumulatedInterest), "pmDeposits",
     "Начисление %", false, true, false, false},
    {"a deposit's balance", in(P::mpPortfolio, G::tgNone, H::hkDeposits, C::pckCurrentSum), "pmDeposits",
     "Снятие денег", false, true, false, false},
    {"a deposit's title", in(P::mpPortfolio, G::tgNone, H::hkDeposits, C::pckOther, true), "pmDeposits", "", false,
     false, false, false},
    {"a fund's money in", in(P::mpPortfolio, G::tgNone, H::hkMutualFunds, C::pckBringIn), "pmMutualFunds",
     "Покупка паев", false, true, false, false},
    {"a security's fee", in(P::mpPortfolio, G::tgNone, H::hkSecurities, C::pckAccumulatedFee), "pmSecurities",
     "Списание комиссии, издержек", false, true, false, false},
    {"realty's income", in(P::mpPortfolio, G::tgNone, H::hkRealty, C::pckAccumulatedInterest), "pmRealty", "Доход",
     false, true, false, false},
    {"an account's money out", in(P::mpPortfolio, G::tgNone, H::hkCurrentAccounts, C::pckBringOut),
     "pmCurrentAccounts", "Перевод", false, true, false, false},
    {"a loan's money in", in(P::mpPortfolio, G::tgNone, H::hkCredits, C::pckBringInAmount), "pmCredits",
     "Получение кредита", false, true, false, false},
    {"a vehicle's balance", in(P::mpPortfolio, G::tgNone, H::hkVehicles, C::pckCurrentSum), "pmVehicle", "", false,
     true, false, false},
    {"an operation", operation, "pmNew", "", false, true, true, false},
    {"no focused row", nothing, "", "", false, true, false, true},
  };
  // SCOPED_TRACE tags each failure with the case name, so one loop covers the whole table.
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const R::TsxContextMenuState s = R::ContextMenuState(c.In);
    EXPECT_EQ(s.GroupMenu, QString::fromUtf8(c.Menu));
    EXPECT_EQ(s.DefaultItem, QString::fromUtf8(c.Default));
    EXPECT_EQ(s.CopyToVisible, c.CopyTo);
    EXPECT_EQ(s.DeleteVisible, c.Delete);
    EXPECT_EQ(s.EditVisible, c.Edit);
    // The add-copy item is checked against the same Edit column, because both items are expected
    // only on a focused operation row.
    EXPECT_EQ(s.AddCopyVisible, c.Edit);
    EXPECT_EQ(s.AddOpDefaultVisible, c.AddOpDefault);
  }
}

// The same input is checked twice, once as a plan and once as a fact. The edit caption and the
// plan-to-fact item must follow the PlanOperation flag.
TEST(OperationMenuRules, APlanOperationIsCorrectedAndMayTurnIntoAFact)
{
  R::TsxContextMenuInput in;
  in.Page = P::mpOperations;
  in.HasFocusedNode = in.HasFocusedRow = in.OperationHasIDs = true;
  in.PlanOperation = true;
  R::TsxContextMenuState s = R::ContextMenuState(in);
  EXPECT_EQ(s.EditCaption, "Скорректировать план");
  EXPECT_TRUE(s.CopyPlanToFactVisible);
  EXPECT_TRUE(s.CopyPlanToFactEnabled);
  EXPECT_FALSE(s.CopyDefaults) << "the operations list takes no default from the new-operation menu";
  // Only PlanOperation is cleared between the two calls, so any change in the state comes from
  // that flag alone.
  in.PlanOperation = false;
  s = R::ContextMenuState(in);
  EXPECT_EQ(s.EditCaption, "Изменить операцию");
  EXPECT_FALSE(s.CopyPlanToFactVisible);
}

// "Удалить" takes the operations of an editable figure: not of a header row or column, nor of a
// read-only cell; in the operations list, of any operation row that may be changed.
TEST(OperationMenuRules, DeleteIsEnabledOnlyOnAChangeableFigure)
{
  struct TsxCase
  {
    const char* Name;
    P Page;
    bool NodeReadOnly;
    bool RowReadOnly;
    bool RowHeader;
    bool ColumnHeader;
    bool Enabled;
  };
  // The last two cases show that on the operations page the node's read-only flag and the
  // column-header flag do not matter. "an operation" sets both and is still enabled, while only a
  // read-only row disables Delete there.
  const TsxCase cases[] = {
    {"a figure", P::mpMoneyControl, false, false, false, false, true},
    {"a read-only figure", P::mpMoneyControl, true, false, false, false, false},
    {"a group row", P::mpPortfolio, false, false, true, false, false},
    {"a fixed column", P::mpPortfolio, false, false, false, true, false},
    {"an operation", P::mpOperations, true, false, false, true, true},
    {"a read-only operation", P::mpOperations, false, true, false, false, false},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every other input field keeps its default, so the page and the four read-only and header
    // flags alone decide DeleteEnabled.
    R::TsxContextMenuInput in;
    in.Page = c.Page;
    in.HasFocusedNode = in.HasFocusedRow = true;
    in.NodeReadOnly = c.NodeReadOnly;
    in.RowReadOnly = c.RowReadOnly;
    in.RowIsHeader = c.RowHeader;
    in.ColumnIsHeader = c.ColumnHeader;
    EXPECT_EQ(R::ContextMenuState(in).DeleteEnabled, c.Enabled);
  }
}

// PortfolioMenuDefault maps a group menu and a column kind to the index of a default item. The
// new-operation menu is not among the menus it knows. For the welfare menu, money out gives item
// 1, while the current sum gives -1, meaning no default.
TEST(OperationMenuRules, AMenuWithoutPortfolioDefaultsIsReportedUnknown)
{
  EXPECT_FALSE(R::PortfolioMenuDefault(QStringLiteral("pmNew"), C::pckBringIn).KnownMenu);
  EXPECT_TRUE(R::PortfolioMenuDefault(QStringLiteral("pmWelfare"), C::pckBringIn).KnownMenu);
  EXPECT_EQ(R::PortfolioMenuDefault(QStringLiteral("pmWelfare"), C::pckBringOutAmount).Item, 1);
  EXPECT_EQ(R::PortfolioMenuDefault(QStringLiteral("pmWelfare"), C::pckCurrentSum).Item, -1);
}

// --- the copy submenu ---------------------------------------------------------------------------

namespace {

// The twelve month captions carry the tags 1 to 12, matching the copy input, which counts periods
// from 1.
std::vector<R::TsxPeriodItem> Months()
{
  static const char* const names[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                      "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  std::vector<R::TsxPeriodItem> result;
  for (int i = 0; i < 12; ++i)
    result.push_back({QString::fromUtf8(names[i]), i + 1});
  return result;
}

// Each item becomes one string: "-" is appended when it is disabled and "*" when it is the
// default. A whole submenu can then be compared as one list, e.g. "Октябрь-" for the column's own
// month of a fact.
QStringList Captions(const R::TsxCopyMenuState& AState)
{
  QStringList result;
  for (const R::TsxCopyMenuItem& item : AState.Periods)
    result << item.Caption + (item.Enabled ? "" : "-") + (item.Default ? "*" : "");
  return result;
}

} // namespace

// The month mode offers the column's month and every later month. For a fact, its own month is
// disabled and the next month is the default. For a plan, its own month becomes the "(в факт)"
// item. The two range items are tagged with negative numbers.
TEST(OperationMenuRules, TheCopySubmenuOffersTheLaterPeriodsAndThePlansOwnPeriodIntoFact)
{
  struct TsxCase
  {
    const char* Name;
    int Column;
    bool Plan;
    bool AllYears;
    int Today;
    QStringList Items; // "-": disabled, "*": default
    int TillEndTag;
    bool TillEndEnabled;
    int TillMonthTag;
    bool TillMonthEnabled;
  };
  // Tags traced from the table: the till-end-of-year tag is the column period negated, and the
  // till-current-month tag is -(101 + column period). So column 10 gives -10 and -111, and column
  // 1 gives -1 and -102. For a plan in December there is no later month, so both range items are
  // disabled.
  const TsxCase cases[] = {
    {"a fact in October", 10, false, false, 12, {"Октябрь-", "Ноябрь*", "Декабрь"}, -10, true, -111, true},
    {"a plan in October", 10, true, false, 12, {"Октябрь (в факт)", "Ноябрь*", "Декабрь"}, -10, true, -111, true},
    {"a plan in December", 12, true, false, 12, {"Декабрь (в факт)"}, -12, false, -113, false},
    {"a fact in January", 1, false, false, 6, {"Январь-", "Февраль*", "Март", "Апрель", "Май", "Июнь", "Июль",
                                                "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"},
     -1, true, -102, true},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    R::TsxCopyMenuInput in;
    in.Periods = Months();
    in.ColumnPeriod = c.Column;
    in.PlanColumn = c.Plan;
    in.AllYears = c.AllYears;
    in.TodayPeriod = c.Today;
    // These three flags make the submenu enabled and its month ranges applicable. CurrentMonth is
    // set to the same month as TodayPeriod.
    in.EditableOrMainGroup = true;
    in.SelectedYearIsCurrent = true;
    in.CurrentMonth = c.Today;
    const R::TsxCopyMenuState s = R::CopyMenuState(in);
    // The caption alone tells plans from facts, whichever period item is chosen.
    EXPECT_EQ(s.Caption, c.Plan ? "Копировать планы в..." : "Копировать операции в...");
    EXPECT_TRUE(s.Enabled);
    EXPECT_EQ(Captions(s), c.Items);
    EXPECT_EQ(s.TillEndOfYearTag, c.TillEndTag);
    EXPECT_EQ(s.TillEndOfYearEnabled, c.TillEndEnabled);
    EXPECT_EQ(s.TillCurrentMonthTag, c.TillMonthTag);
    EXPECT_EQ(s.TillCurrentMonthEnabled, c.TillMonthEnabled);
    // Only a plan's item for its own period copies into the fact. Every other item copies plan to
    // plan or fact to fact.
    for (const R::TsxCopyMenuItem& item : s.Periods)
      EXPECT_EQ(item.IntoFact, c.Plan && item.Tag == c.Column) << item.Caption.toStdString();
  }
}

// In all-years mode the period tags are years, but ColumnPeriod and TodayPeriod still count
// positions from 1. Position 2 is 2021, disabled as the column's own period, and position 7 is
// 2026, today's year, which becomes the default. No month-range items are shown.
TEST(OperationMenuRules, TheAllYearsModeOffersTodaysYearAndNoMonthlyCopies)
{
  R::TsxCopyMenuInput in;
  for (int year = 2020; year <= 2026; ++year)
    in.Periods.push_back({QString::number(year), year});
  in.ColumnPeriod = 2;
  in.AllYears = true;
  in.TodayPeriod = 7;
  in.EditableOrMainGroup = true;
  const R::TsxCopyMenuState s = R::CopyMenuState(in);
  EXPECT_EQ(Captions(s), QStringList({"2021-", "2022", "2023", "2024", "2025", "2026*"}));
  EXPECT_FALSE(s.TillEndOfYearVisible);
  EXPECT_FALSE(s.TillCurrentMonthVisible);
}

// A cell that takes no operations gives a disabled submenu with no period items. A column period
// of -1 (the titles) or of 0 also disables it, even when the group is editable.
TEST(OperationMenuRules, ACellThatTakesNoOperationsCopiesNothing)
{
  R::TsxCopyMenuInput in;
  in.Periods = Months();
  in.ColumnPeriod = 3;
  in.EditableOrMainGroup = false;
  const R::TsxCopyMenuState s = R::CopyMenuState(in);
  EXPECT_FALSE(s.Enabled);
  EXPECT_TRUE(s.Periods.empty());
  in.EditableOrMainGroup = true;
  in.ColumnPeriod = -1;
  EXPECT_FALSE(R::CopyMenuState(in).Enabled) << "the titles' column has no period";
  in.ColumnPeriod = 0;
  EXPECT_FALSE(R::CopyMenuState(in).Enabled) << "periods are counted from 1";
  // The till-current-month caption is built from CurrentMonth alone, so month 5 gives "До мая"
  // even while the submenu is disabled.
  in.CurrentMonth = 5;
  EXPECT_EQ(R::CopyMenuState(in).TillCurrentMonthCaption, "До мая");
}

// --- the rate a purchase leaves ----------------------------------------------------------------

TEST(OperationMenuRules, APurchaseSetsTheRateFromThePriceOrTheWholeSumPerUnit)
{
  // A nonzero price wins over the whole sum: price 1500.5 with sum 3000 and quantity 2 gives
  // 1500.5, not 1500.
  EXPECT_EQ(R::RateAfterPurchase(1500.5, 3000, 2), 1500.5);
  // Without a price the rate is the sum per unit cut to a whole number: 1000 / 3 = 333.33 gives
  // 333.
  EXPECT_EQ(R::RateAfterPurchase(0, 1000, 3), 333);
  EXPECT_EQ(R::RateAfterPurchase(0, 1000, 0), 0) << "no quantity, no rate (and no division by zero)";
}

// --- the funds' companies ------------------------------------------------------------------------

TEST(OperationMenuRules, FundCompaniesAreGroupedByTheirCurrencysCountryAndShownOnesLeftOut)
{
  // The list mixes the grouping cases. The RUB entry appears twice, the USD entry must be grouped
  // with RUB's country, one entry has an empty title, and one is reported as already shown.
  const std::vector<R::TsxFundInfo> funds = {
    {"RUB", "ALFA", QStringLiteral("Альфа-Капитал")}, {"RUB", "ALFA", QStringLiteral("Альфа-Капитал")},
    {"KZT", "HAL", QStringLiteral("Халык")},         {"UAH", "KINTO", QStringLiteral("Кинто")},
    {"BYN", "BEL", QStringLiteral("Белинвест")},     {"USD", "ATON", QStringLiteral("Атон")},
    {"RUB", "NONE", QString()},                       {"RUB", "SHOWN", QStringLiteral("Уже показана")},
  };
  // The predicate says which owner codes are already shown. Here only "SHOWN" is.
  const auto shown = [](const QByteArray& AOwner) { return AOwner == "SHOWN"; };
  const std::vector<R::TsxFundCompany> companies = R::FundCompanies(funds, shown);
  QStringList listed;
  // Each company is flattened to "title:country:owner code" so that grouping, order and filtering
  // are checked together.
  for (const R::TsxFundCompany& company : companies)
    listed << company.Title + ":" + company.Country + ":" + QString::fromLatin1(company.OwnerCode);
  // The duplicate is listed once, and the untitled and shown entries are left out. The companies
  // come ordered by title, with the USD company under Россия.
  EXPECT_EQ(listed, QStringList({"Альфа-Капитал:Россия:ALFA", "Атон:Россия:ATON", "Белинвест:Беларусь:BEL",
                                 "Кинто:Украина:KINTO", "Халык:Казахстан:HAL"}));
  // When every owner counts as shown, no company is left.
  EXPECT_TRUE(R::FundCompanies(funds, [](const QByteArray&) { return true; }).empty());
}

// --- in the main window ----------------------------------------------------------------------

namespace {

// Activates the tab whose money page matches by scanning every page index. It then pumps the event
// loop a few times so that queued events from the switch are handled before the test reads the
// grids.
void ShowPage(TfrmMain& AForm, TsxMoneyPage APage)
{
  for (int i = 0; i < AForm.Pages()->PageCount(); ++i)
    if (AForm.Pages()->GetMoneyPageByIndex(i) == APage)
      AForm.Pages()->SetActivePage(i);
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
}

// Collects the captions a user would see: hidden actions and separators are skipped.
QStringList VisibleItems(QMenu* AMenu)
{
  QStringList result;
  for (QAction* item : AMenu->actions())
    if (item->isVisible() && !item->isSeparator())
      result << item->text();
  return result;
}

// Finds which group menu defines an item by its object name and returns that menu's name. It
// returns an empty string when no group menu has the item.
QString GroupMenuOf(const QString& AItem)
{
  for (const R::TsxGroupMenuDef& menu : R::GroupMenus())
    for (const R::TsxGroupMenuItem& item : menu.Items)
      if (AItem == QLatin1String(item.Name))
        return QString::fromLatin1(menu.Name);
  return {};
}

} // namespace

// Each of the thirteen group menus must exist, be parented to the window, and start with a
// disabled "Добавить операцию:" heading. The deposits and assets menus must also show exactly
// their own items.
TEST(OperationMenus, TheThirteenGroupMenusAreTheWindowsAndOpenWithTheHeading)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  // These names are the keys GroupMenu takes. The same strings appear as Menu in the context-menu
  // rules table above.
  const char* names[] = {"pmNew",      "pmDeposits",  "pmMutualFunds",  "pmCurrentAccounts", "pmCredits",
                         "pmRealty",   "pmPreciousMetals", "pmSecurities", "pmWelfare",    "pmVehicle",
                         "pmEquipment", "pmMiscProperty", "pmAssets"};
  for (const char* name : names) {
    QMenu* menu = form.OperationMenus()->GroupMenu(QString::fromLatin1(name));
    ASSERT_NE(menu, nullptr) << name;
    EXPECT_EQ(menu->parent(), &form);
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().first()->text(), "Добавить операцию:") << name;
    EXPECT_FALSE(menu->actions().first()->isEnabled());
  }
  EXPECT_EQ(VisibleItems(form.OperationMenus()->GroupMenu("pmDeposits")),
            QStringList({"Добавить операцию:", "Пополнение", "Начисление %", "Снятие денег"}));
  EXPECT_EQ(VisibleItems(form.OperationMenus()->GroupMenu("pmAssets")),
            QStringList({"Добавить операцию:", "Покупка", "Продажа"}));
}

TEST(OperationMenus, ADepositGroupsInterestCellOpensTheDepositsItemsWithInterestAsDefault)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  ShowPage(form, TsxMoneyPage::mpgPortfolioControl);
  TsxPortfolioControl* portfolio = form.Pages()->Portfolio();
  TsxCustomRow* deposits = portfolio->Investments()->Deposits();
  // The focus goes to the deposits group row itself in the accumulated-interest column. The rules
  // table maps that column to "Начисление %" as the default.
  portfolio->SetFocusedNode(portfolio->PortfolioColumns()->AccumulatedInterest()->Index(), portfolio->RowIndexOf(deposits));
  ASSERT_EQ(portfolio->FocusedRow(), deposits);

  // The shared operations menu is rebuilt for the focused cell before it is read. The group's
  // items are merged into it under the heading.
  form.OperationMenus()->BuildOperationsMenu();
  QMenu* menu = form.OperationMenus()->OperationsMenu();
  const QStringList items = VisibleItems(menu);
  EXPECT_TRUE(items.contains("Добавить операцию:")) << items.join('|').toStdString();
  for (const char* item : {"Пополнение", "Начисление %", "Снятие денег", "Удалить"})
    EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << item;
  // A portfolio group cell hides both copy captions, the add-copy item and the add-operation item.
  for (const char* item : {"Копировать планы в...", "Копировать операции в...", "Добавить копию", "Добавить операцию..."})
    EXPECT_FALSE(items.contains(QString::fromUtf8(item))) << item;
  ASSERT_NE(menu->defaultAction(), nullptr);
  EXPECT_EQ(menu->defaultAction()->text(), "Начисление %");

  // Opened again on the balance, the default moves; the items are not doubled.
  portfolio->SetFocusedNode(portfolio->PortfolioColumns()->CurrentSum()->Index(), portfolio->RowIndexOf(deposits));
  // Rebuilding for the balance column must replace the merged deposit items rather than append
  // them again, so "Пополнение" still appears once. The default must move to the item for the new
  // column.
  form.OperationMenus()->BuildOperationsMenu();
  EXPECT_EQ(VisibleItems(menu).count("Пополнение"), 1);
  ASSERT_NE(menu->defaultAction(), nullptr);
  EXPECT_EQ(menu->defaultAction()->text(), "Снятие денег");
  // A No answer is queued for any message box shown while the window closes, so the test does not
  // block.
  boxes->Answers = {IDNO};
  form.close();
}

// Each of the three grids uses the one operations menu object as its right-click menu, so all
// three get the rebuilt state.
TEST(OperationMenus, TheGridsRightClickFallsBackToTheSharedMenu)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  QMenu* menu = form.OperationMenus()->OperationsMenu();
  EXPECT_EQ(form.Pages()->MoneyControl()->PopupMenu(), menu);
  EXPECT_EQ(form.Pages()->Portfolio()->PopupMenu(), menu);
  EXPECT_EQ(form.Pages()->Operations()->PopupMenu(), menu);
}

// Every portfolio item asks the operations grid for a new operation of its type on its group,
// with the group's category for the operation's kind; counted holdings start at one unit.
TEST(OperationMenus, EveryPortfolioItemStartsItsOperationOnItsGroup)
{
  // Item is the action's object name. Group is the holding kind whose group row must be asked for.
  // Type is the operation type the request must carry.
  struct TsxCase
  {
    const char* Item;
    H Group;
    MOT Type;
    double Units = 0; // a counted holding is bought and sold from one unit
  };
  // Realty, equipment, vehicles and misc property start at one unit; every other holding starts at
  // zero units. Income and expense items on holdings ask for mtpIncomes or mtpExpenses rather than
  // a position change.
  const TsxCase cases[] = {
    {"acDeposit_Increase", H::hkDeposits, MOT::mtpPortfolioIncPos},
    {"acDeposit_Cashing", H::hkDeposits, MOT::mtpPortfolioDecPos},
    {"acDeposit_AddInterest", H::hkDeposits, MOT::mtpIncomes},
    {"acMutualFund_Buy", H::hkMutualFunds, MOT::mtpPortfolioIncPos},
    {"acMutualFund_Sell", H::hkMutualFunds, MOT::mtpPortfolioDecPos},
    {"miMetalsBuy", H::hkPreciousMetals, MOT::mtpPortfolioIncPos},
    {"miMetalsSell", H::hkPreciousMetals, MOT::mtpPortfolioDecPos},
    {"miRealtyBuy", H::hkRealty, MOT::mtpPortfolioIncPos, 1},
    {"miRealtySell", H::hkRealty, MOT::mtpPortfolioDecPos, 1},
    {"miRealtyInterest", H::hkRealty, MOT::mtpIncomes},
    {"miRealtyFee", H::hkRealty, MOT::mtpExpenses},
    {"miSecuritiesBuy", H::hkSecurities, MOT::mtpPortfolioIncPos},
    {"miSecuritiesSell", H::hkSecurities, MOT::mtpPortfolioDecPos},
    {"miSecuritiesInterest", H::hkSecurities, MOT::mtpIncomes},
    {"miSecuritiesFee", H::hkSecurities, MOT::mtpExpenses},
    {"miBuyEquipment", H::hkEquipment, MOT::mtpPortfolioIncPos, 1},
    {"miSellEquipment", H::hkEquipment, MOT::mtpPortfolioDecPos, 1},
    {"miBuyVehicle", H::hkVehicles, MOT::mtpPortfolioIncPos, 1},
    {"miSellVehicle", H::hkVehicles, MOT::mtpPortfolioDecPos, 1},
    {"miBuyMiscProperty", H::hkMisc, MOT::mtpPortfolioIncPos, 1},
    {"miSellMiscProperty", H::hkMisc, MOT::mtpPortfolioDecPos, 1},
    {"miWelfareInc", H::hkWelfare, MOT::mtpPortfolioIncPos},
    {"miWelfareDec", H::hkWelfare, MOT::mtpPortfolioDecPos},
    {"miCreditsIncPos", H::hkCredits, MOT::mtpPortfolioIncPos},
    {"miCeditsDecPos", H::hkCredits, MOT::mtpPortfolioDecPos},
    {"N1", H::hkCredits, MOT::mtpExpenses},
  };
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  ShowPage(form, TsxMoneyPage::mpgMoneyControl);
  TsxMoneyOperationInfo asked;
  int requests = 0;
  // The handler records the request and counts it. Setting Result to false refuses it, so no
  // operation is added and each case starts from the same data.
  form.Pages()->SetOnNewOperationRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) {
    asked = AInfo;
    ++requests;
    AInfo.Result = false;
  });
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Item);
    const QString name = QString::fromLatin1(c.Item);
    // The group menu holding the item is looked up by name. The action is then found among its
    // children by object name, not by caption.
    QMenu* menu = form.OperationMenus()->GroupMenu(GroupMenuOf(name));
    ASSERT_NE(menu, nullptr);
    QAction* item = menu->findChild<QAction*>(name);
    ASSERT_NE(item, nullptr);
    const int before = requests;
    item->trigger();
    // Exactly one request per trigger: an item that asked twice, or not at all, fails here.
    ASSERT_EQ(requests, before + 1);
    TsxCustomRow* group = form.OperationMenus()->GroupRow(c.Group);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(asked.OperationType, c.Type);
    // The portfolio category is the group row's ID. The operation category is the group's category
    // linked to the type's link kind. It is a null UUID when the group is not a category row or
    // has no such link.
    EXPECT_EQ(asked.PortfolioCategoryID, group->ID());
    const auto* category = dynamic_cast<TsxCategoryRow*>(group);
    const TsxCategoryRow* linked = category ? category->GetLinkedCategoryByOpType(R::LinkTypeOf(c.Type)) : nullptr;
    EXPECT_EQ(asked.CategoryID, linked ? linked->ID() : QUuid());
    // The request carries no preset currency sum, and its units come from the case.
    EXPECT_EQ(asked.CurrencySum, 0);
    EXPECT_EQ(asked.UnitQuantity, c.Units);
  }
  // The deposits' and funds' actions of the window start the same operations.
  asked = {};
  // The window's own action, fired outside any menu, must produce the same request as the
  // deposits' menu item.
  form.Actions()->Action("acDeposit_AddInterest")->trigger();
  EXPECT_EQ(asked.OperationType, MOT::mtpIncomes);
  EXPECT_EQ(asked.PortfolioCategoryID, form.OperationMenus()->GroupRow(H::hkDeposits)->ID());
  // The carousel's payment is a repayment of the loans.
  asked = {};
  // CreditRepayment asks for a position decrease on the loans' group row.
  form.OperationMenus()->CreditRepayment();
  EXPECT_EQ(asked.OperationType, MOT::mtpPortfolioDecPos);
  EXPECT_EQ(asked.PortfolioCategoryID, form.OperationMenus()->GroupRow(H::hkCredits)->ID());
  boxes->Answers = {IDNO};
  form.close();
}

namespace {

// Walks down the first child of each level under the first expense kind to reach a leaf category.
// The leaf is given a fresh ID when it has none, so operations can reference it.
TsxCustomRow* ExpenseCategory(TsxMoneyPages* APages)
{
  TsxCustomRow* row = APages->MoneyControl()->Expenses()->Kind(0);
  for (auto* tree = dynamic_cast<TsxTreeRow*>(row); tree && tree->ChildRowsCount() > 0;
       tree = dynamic_cast<TsxTreeRow*>(row))
    row = tree->ChildRow(0);
  if (row->ID().isNull())
    row->SetID(QUuid::createUuid());
  return row;
}

// A plan or a fact of 100 in March of the year shown.
void AddMarchExpense(TsxMoneyPages* APages, TsxCustomRow* ACategory, bool APlan)
{
  // The cash account is the operation's account. It gets an ID when it has none, for the same
  // reason as the category.
  TsxCustomRow* cash = APages->Portfolio()->AccountCurrents()->Cash();
  if (cash->ID().isNull())
    cash->SetID(QUuid::createUuid());
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MOT::mtpExpenses;
  info.CategoryID = ACategory->ID();
  info.AccountID = cash->ID();
  info.IsPlan = APlan;
  // The date is the 10th of March in the year the period controller shows, so the figure lands in
  // period column 3.
  TsxDateRoutines::TryEncodeDate(APages->GetPeriodController()->Year(), 3, 10, info.OperationDate);
  // Sum, accounted sum and currency sum are all 100, so every grid that reads any of them shows
  // 100.
  info.Sum = info.AccSum = info.CurrencySum = 100;
  ASSERT_NE(APages->Operations()->AddOperation(info), nullptr);
}

// The plan or fact figures of the row by month (1..12).
std::vector<double> Figures(TsxMoneyControl* AControl, TsxCustomRow* ARow, bool APlan)
{
  std::vector<double> result;
  for (int month = 0; month < 12; ++month)
    result.push_back(ARow->GetNode(AControl->Columns()->PeriodCol(month + 1, APlan))->Value());
  return result;
}

// The operations of the list in the category: plan and fact sums by month (1..12).
std::vector<double> ListedSums(TsxMoneyOperations* AOperations, const QUuid& ACategory, bool APlan)
{
  std::vector<double> result(12, 0.0);
  for (int i = 0; i < AOperations->RowCount(); ++i) {
    TsxMoneyOperationInfo info;
    AOperations->GetOperations(i, info);
    // Rows without an operation ID are skipped, as are operations of other categories or of the
    // other plan/fact kind.
    if (info.OperationID.isNull() || info.CategoryID != ACategory || info.IsPlan != APlan)
      continue;
    // The month of the date, 1 to 12, is turned into a 0-based slot. Sums falling in the same
    // month add up.
    result[static_cast<std::size_t>(TsxDateRoutines::DateOf(info.OperationDate).month() - 1)] += info.Sum;
  }
  return result;
}

} // namespace

// A plan of 100 in March, copied through the submenu of its cell: each item makes its copies in
// the months it names, as plans or as facts, and the money control and the operations list
// agree on every month afterwards.
TEST(OperationMenus, EachCopyItemPutsTheCopiesInItsMonthsAndEveryGridCountsThem)
{
  // Plans and Facts are the expected monthly figures after the copy, January first. They already
  // include the March original.
  struct TsxCase
  {
    const char* Name;
    bool FromPlan;
    const char* Item;
    std::vector<double> Plans;
    std::vector<double> Facts;
  };
  // "a plan into its own fact" keeps the March plan and adds a March fact. "till the end of the
  // year" fills April through December. A fact copied to May leaves March and adds May.
  const TsxCase cases[] = {
    {"a plan to April", true, "Апрель", {0, 0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<double>(12, 0)},
    {"a plan into its own fact", true, "Март (в факт)", {0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"a plan till the end of the year", true, "До конца года", {0, 0, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
     std::vector<double>(12, 0)},
    {"a fact to May", false, "Май", std::vector<double>(12, 0), {0, 0, 100, 0, 100, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case builds a new window and new data, so copies from one case never reach the next.
    auto boxes = sxTest::InstallRecordingMessageBox();
    TfrmMain form;
    form.show();
    TsxMoneyPages* pages = form.Pages();
    TsxMoneyControl* control = pages->MoneyControl();
    TsxCustomRow* category = ExpenseCategory(pages);
    AddMarchExpense(pages, category, c.FromPlan);
    ShowPage(form, TsxMoneyPage::mpgMoneyControl);
    // The focus goes to the March column of the original's kind, plan or fact. The copy submenu is
    // built from that cell.
    control->SetFocusedNode(control->Columns()->PeriodCol(3, c.FromPlan), control->RowIndexOf(category));
    ASSERT_EQ(control->FocusedRow(), category);

    form.OperationMenus()->BuildOperationsMenu();
    QAction* item = nullptr;
    QStringList offered;
    // Every caption is gathered so that a missing item's failure shows what was offered. Only a
    // visible item with the exact caption is taken.
    for (QAction* action : form.OperationMenus()->CopyToMenu()->actions()) {
      offered << action->text();
      if (action->text() == QString::fromUtf8(c.Item) && action->isVisible())
        item = action;
    }
    ASSERT_NE(item, nullptr) << offered.join('|').toStdString();
    ASSERT_TRUE(item->isEnabled());
    TsxPortfolioControl* portfolio = pages->Portfolio();
    TsxCustomRow* cash = portfolio->AccountCurrents()->Cash();
    const int bringOut = portfolio->PortfolioColumns()->BringOut()->Index();
    // The cash account's money-out figure is read before the copy. The facts it must pay are then
    // checked as a difference.
    const double paidBefore = portfolio->GetGridNode(bringOut, portfolio->RowIndexOf(cash))->Value();
    // OK is queued as the answer for any message box the copy shows. Without it the copy could be
    // refused.
    boxes->Answers = {IDOK};
    item->trigger();

    // The cash account pays for the facts copied.
    double copiedFacts = -100 * (c.FromPlan ? 0 : 1);
    for (double fact : c.Facts)
      copiedFacts += fact;
    EXPECT_DOUBLE_EQ(portfolio->GetGridNode(bringOut, portfolio->RowIndexOf(cash))->Value(), paidBefore + copiedFacts);
    // The money control's figures and the operations list's sums must agree month by month, for
    // plans and facts alike.
    EXPECT_EQ(Figures(control, category, true), c.Plans);
    EXPECT_EQ(Figures(control, category, false), c.Facts);
    EXPECT_EQ(ListedSums(pages->Operations(), category->ID(), true), c.Plans);
    EXPECT_EQ(ListedSums(pages->Operations(), category->ID(), false), c.Facts);
    boxes->Answers = {IDNO};
    form.close();
  }
}

namespace {

// Lists each visible item with the visible captions of its submenu in brackets. A two-level menu
// thus compares as one list.
QStringList VisibleTitles(QMenu* AMenu)
{
  QStringList result;
  for (QAction* item : AMenu->actions())
    if (item->isVisible())
      result << item->text() + (item->menu() ? "[" + VisibleItems(item->menu()).join(',') + "]" : QString());
  return result;
}

} // namespace

// The funds' companies are offered by their currency's country until their funds are in the
// portfolio; a company's click puts its funds under the funds' group with their rate and
// currency.
TEST(OperationMenus, FundCompaniesAreOfferedByCountryUntilTheirFundsAreAdded)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  // The instrument list outlives the window because it is declared first. The portfolio only
  // receives its pointer below.
  std::unique_ptr<TsxCustomMoneyInstrumentList> funds = TsxCustomMoneyInstrumentList::CreateList();
  funds->AddInstrument("F1", QStringLiteral("Фонд один"), 100, {}, "HAL", "KZT", QStringLiteral("Халык"));
  funds->AddInstrument("F2", QStringLiteral("Фонд два"), 250.5, {}, "ALFA", "RUB", QStringLiteral("Альфа"));
  TfrmMain form;
  form.show();
  TsxPortfolioControl* portfolio = form.Pages()->Portfolio();
  // The funds' list is handed to the portfolio. The group menu is filled from it on
  // FillMutualFundsGroupMenu.
  portfolio->SetMutualFundsList(funds.get());
  TsxOperationMenus* menus = form.OperationMenus();
  // The first item of the funds' group menu carries the companies' submenu, with one entry per
  // country.
  QMenu* companies = menus->MutualFundsGroupMenu()->actions().first()->menu();
  ASSERT_NE(companies, nullptr);

  menus->FillMutualFundsGroupMenu();
  // Russia comes before Kazakhstan here. The KZT company is grouped under Kazakhstan and the RUB
  // company under Russia.
  EXPECT_EQ(VisibleTitles(companies), QStringList({"Россия[Альфа]", "Казахстан[Халык]"}));

  // The owner code is given in lower case, yet the KZT company's fund is added. Its row's
  // appointment carries the code in upper case.
  menus->AddMutualFundsFromMenu("hal");
  TsxCustomRow* group = menus->GroupRow(H::hkMutualFunds);
  // An added fund's appointment is the group's appointment, then the owner code, then the fund
  // code, joined by colons. Its title is the company and the fund joined by " - ".
  TsxCustomRow* added = portfolio->RowByAppointment(group->Appointment() + ":HAL:F1", group);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetParentRow(), group);
  EXPECT_EQ(added->Title(), "Халык - Фонд один");
  // The fund's rate is taken from the list's price, 100 for this fund.
  EXPECT_EQ(portfolio->GetGridNode(portfolio->PortfolioColumns()->Rate()->Index(), portfolio->RowIndexOf(added))->Value(),
            100);
  // The focus moves to the new fund's row.
  EXPECT_EQ(portfolio->FocusedRow(), added);
  // The group is not in its set-up mode: no row under it shows a check box.
  for (int r = 0; r < portfolio->RowCount(); ++r)
    if (TsxCustomRow* row = portfolio->GetRow(r); row && row->GetParentRow() == group && row->GetNode(0)) {
      EXPECT_FALSE(row->GetNode(0)->HasButton(TsxVisualNodeButton::nbnCheck)) << row->Title().toStdString();
    }
  // After the KZT fund is added, its company, and with it Kazakhstan, is no longer offered.
  menus->FillMutualFundsGroupMenu();
  EXPECT_EQ(VisibleTitles(companies), QStringList({"Россия[Альфа]"}));

  menus->AddMutualFundsFromMenu("ALFA");
  menus->FillMutualFundsGroupMenu();
  // Once every company's funds are in the portfolio, a single notice stands in for the countries.
  EXPECT_EQ(VisibleTitles(companies), QStringList({"Все доступные ПИФы добавлены"}));

  // Without a list the submenu shows a different notice, saying that no extra funds are loaded.
  portfolio->SetMutualFundsList(nullptr);
  menus->FillMutualFundsGroupMenu();
  EXPECT_EQ(VisibleTitles(companies), QStringList({"Дополнительные ПИФы не загружены."}));
  boxes->Answers = {IDNO};
  form.close();
}

// The command service asks the window for the menus of the funds and the securities with a
// message carrying the screen point.
TEST(OperationMenus, TheCommandServicesMessagesOpenTheFundsAndSecuritiesMenus)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  // Each message number is paired with the menu it must open. The event carries the screen point
  // 40, 50.
  for (const auto& [message, menu] : {std::pair<quint32, QMenu*>{1628, form.OperationMenus()->MutualFundsGroupMenu()},
                                      std::pair<quint32, QMenu*>{1629, form.OperationMenus()->SecuritiesGroupMenu()}}) {
    TsxMessageEvent event(message, 40, 50);
    QCoreApplication::sendEvent(&form, &event);
    EXPECT_TRUE(menu->isVisible()) << message;
    // The menu is hidden again so that the next message is checked from a closed menu.
    menu->hide();
  }
  boxes->Answers = {IDNO};
  form.close();
}

namespace {

// Descends along first children to a leaf row and gives it an ID when it has none. It works from
// any row, unlike ExpenseCategory.
TsxCustomRow* FirstLeaf(TsxCustomRow* ARow)
{
  TsxCustomRow* row = ARow;
  for (auto* tree = dynamic_cast<TsxTreeRow*>(row); tree && tree->ChildRowsCount() > 0;
       tree = dynamic_cast<TsxTreeRow*>(row))
    row = tree->ChildRow(0);
  if (row->ID().isNull())
    row->SetID(QUuid::createUuid());
  return row;
}

// Returns the first visible action with exactly this caption, or null. Hidden actions with the
// same caption are ignored.
QAction* VisibleItem(QMenu* AMenu, const QString& AText)
{
  for (QAction* item : AMenu->actions())
    if (item->isVisible() && item->text() == AText)
      return item;
  return nullptr;
}

} // namespace

// An expense on a flat offers the realty of the portfolio; its item asks for an expense of the
// focused category on that holding. An expense on food offers nothing.
TEST(OperationMenus, AnExpenseOnAFlatIsOfferedForEachRealtyHolding)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyPages* pages = form.Pages();
  TsxPortfolioControl* portfolio = pages->Portfolio();
  // A realty holding is added under the realty group. Its appointment extends the group's
  // appointment, and its title is what the submenu must list.
  TsxCustomRow* realty = form.OperationMenus()->GroupRow(H::hkRealty);
  const TsxAppointment flat{realty->Appointment() + ":MyFlat", QStringLiteral("Моя квартира")};
  TsxCustomRow* holding = portfolio->GetRow(portfolio->AddNewRow(&flat, realty));
  ASSERT_NE(holding, nullptr);
  // The new row is made visible and given an ID, because the request must carry that ID as the
  // portfolio category.
  holding->SetVisible(true);
  if (holding->ID().isNull())
    holding->SetID(QUuid::createUuid());
  TsxMoneyOperationInfo asked;
  // The handler only records the request and refuses it, so no operation is made.
  pages->SetOnNewOperationRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) {
    asked = AInfo;
    AInfo.Result = false;
  });

  ShowPage(form, TsxMoneyPage::mpgMoneyControl);
  TsxMoneyControl* control = pages->MoneyControl();
  // The leaf under the second expense kind is the category expected to offer the realty holdings.
  // The leaf under the first expense kind is expected to offer none.
  TsxCustomRow* onFlat = FirstLeaf(control->Expenses()->Kind(1));
  control->SetFocusedNode(control->Columns()->PeriodCol(3, false), control->RowIndexOf(onFlat));
  form.OperationMenus()->BuildOperationsMenu();
  QMenu* menu = form.OperationMenus()->OperationsMenu();
  // The linked-holdings item is a submenu whose entries are the holdings' titles.
  QAction* linked = VisibleItem(menu, QStringLiteral("Расходы на"));
  ASSERT_NE(linked, nullptr) << VisibleItems(menu).join('|').toStdString();
  ASSERT_NE(linked->menu(), nullptr);
  QAction* item = VisibleItem(linked->menu(), QStringLiteral("Моя квартира"));
  ASSERT_NE(item, nullptr) << VisibleItems(linked->menu()).join('|').toStdString();
  // The request must be an expense of the focused category charged to the chosen holding.
  item->trigger();
  EXPECT_EQ(asked.OperationType, MOT::mtpExpenses);
  EXPECT_EQ(asked.PortfolioCategoryID, holding->ID());
  EXPECT_EQ(asked.CategoryID, onFlat->ID());

  TsxCustomRow* onFood = FirstLeaf(control->Expenses()->Kind(0));
  control->SetFocusedNode(control->Columns()->PeriodCol(3, false), control->RowIndexOf(onFood));
  form.OperationMenus()->BuildOperationsMenu();
  EXPECT_EQ(VisibleItem(menu, QStringLiteral("Расходы на")), nullptr);
  boxes->Answers = {IDNO};
  form.close();
}

// A purchase of a counted holding starts at one unit; a confirmed purchase sets the holding's
// rate from its price, or from its sum per unit cut to a whole number when no price is given.
// A plan or a refused purchase leaves the rate alone.
TEST(OperationMenus, ARealtyPurchaseSetsTheHoldingsRate)
{
  struct TsxCase
  {
    const char* Name;
    bool Confirmed;
    bool Plan;
    double Price;
    double Sum;
    double Quantity;
    double Rate;
  };
  // A price wins over the sum. Without a price the rate is 1000 / 3 = 333.33, cut to 333. A plan
  // and a refused request both leave the new holding's rate at 0.
  const TsxCase cases[] = {
    {"a price", true, false, 1500.5, 3001, 2, 1500.5},
    {"no price", true, false, 0, 1000, 3, 333},
    {"a plan", true, true, 1500, 3000, 2, 0},
    {"refused", false, false, 1500, 3000, 2, 0},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto boxes = sxTest::InstallRecordingMessageBox();
    TfrmMain form;
    form.show();
    TsxMoneyPages* pages = form.Pages();
    TsxPortfolioControl* portfolio = pages->Portfolio();
    TsxCustomRow* realty = form.OperationMenus()->GroupRow(H::hkRealty);
    const TsxAppointment house{realty->Appointment() + ":House", QStringLiteral("Дом у реки")};
    TsxCustomRow* holding = portfolio->GetRow(portfolio->AddNewRow(&house, realty));
    ASSERT_NE(holding, nullptr);
    holding->SetVisible(true);
    if (holding->ID().isNull())
      holding->SetID(QUuid::createUuid());
    ShowPage(form, TsxMoneyPage::mpgPortfolioControl);
    // The focus sits on the new holding's money-in cell. The request below names only the realty
    // group, yet it must target the focused holding.
    portfolio->SetFocusedNode(portfolio->PortfolioColumns()->BringIn()->Index(), portfolio->RowIndexOf(holding));
    ASSERT_EQ(portfolio->FocusedRow(), holding);
    TsxMoneyOperationInfo asked;
    // The handler plays the user's dialog: it fills in plan, price, sum, quantity and the
    // confirmation the case gives.
    pages->SetOnNewOperationRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) {
      asked = AInfo;
      AInfo.IsPlan = c.Plan;
      AInfo.UnitPrice = c.Price;
      AInfo.Sum = AInfo.CurrencySum = c.Sum;
      AInfo.UnitQuantity = c.Quantity;
      AInfo.Result = c.Confirmed;
    });
    form.OperationMenus()->NewPortfolioOperation(realty, MOT::mtpPortfolioIncPos);
    EXPECT_EQ(asked.PortfolioCategoryID, holding->ID());
    // A counted holding's purchase is asked with one unit, whatever the case's handler fills in
    // afterwards.
    EXPECT_EQ(asked.UnitQuantity, 1);
    const int rateCol = portfolio->PortfolioColumns()->Rate()->Index();
    // The rate is read after the request returns, so it reflects only what the confirmed, non-plan
    // request set.
    EXPECT_EQ(portfolio->GetGridNode(rateCol, portfolio->RowIndexOf(holding))->Value(), c.Rate);
    boxes->Answers = {IDNO};
    form.close();
  }
}

// "Добавить копию" asks for a new operation like the focused one, dated now when now lies in
// the years shown.
TEST(OperationMenus, ACopyOfAnOperationIsANewOneDatedNow)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyPages* pages = form.Pages();
  TsxCustomRow* category = ExpenseCategory(pages);
  AddMarchExpense(pages, category, false);
  TsxMoneyOperations* operations = pages->Operations();
  int row = -1;
  TsxMoneyOperationInfo original;
  // The first row with a nonzero ID is the March operation. Its fields are kept so the copy can be
  // compared with them.
  for (int i = 0; i < operations->RowCount() && row < 0; ++i)
    if (!operations->GetRow(i)->HasZeroID()) {
      row = i;
      operations->GetOperations(i, original);
    }
  ASSERT_GE(row, 0);
  ShowPage(form, TsxMoneyPage::mpgMoneyOperations);
  // Column 1 of the operation's row is focused. The menu is built from that focus.
  operations->SetFocusedNode(1, row);
  ASSERT_NE(operations->FocusedRow(), nullptr);
  ASSERT_EQ(operations->RowIndexOf(operations->FocusedRow()), row);
  form.OperationMenus()->BuildOperationsMenu();
  QMenu* menu = form.OperationMenus()->OperationsMenu();
  QAction* copy = VisibleItem(menu, QStringLiteral("Добавить копию"));
  ASSERT_NE(copy, nullptr) << VisibleItems(menu).join('|').toStdString();
  EXPECT_TRUE(copy->isEnabled());
  ASSERT_NE(VisibleItem(menu, QStringLiteral("Изменить операцию")), nullptr);
  // On an operation row the edit item is the default, not the copy.
  EXPECT_EQ(menu->defaultAction()->text(), "Изменить операцию");

  TsxMoneyOperationInfo asked;
  pages->SetOnNewOperationRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) {
    asked = AInfo;
    AInfo.Result = false;
  });
  copy->trigger();
  // The copy is asked as a new operation: it has no operation ID, but it has the original's
  // category, sum and account.
  EXPECT_TRUE(asked.OperationID.isNull());
  EXPECT_EQ(asked.CategoryID, original.CategoryID);
  EXPECT_EQ(asked.Sum, original.Sum);
  EXPECT_EQ(asked.AccountID, original.AccountID);
  EXPECT_DOUBLE_EQ(asked.OperationDate, TsxDateRoutines::Now());
  boxes->Answers = {IDNO};
  form.close();
}

// "Изменить операцию" opens the focused operation whichever cell of its row has the focus:
// the date and the figures, and also the category, the account and the comment, which cannot
// be changed in place.
TEST(OperationMenus, ChangeTheOperationOpensTheFocusedOperationFromEveryColumnOfItsRow)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyPages* pages = form.Pages();
  AddMarchExpense(pages, ExpenseCategory(pages), false);
  TsxMoneyOperations* operations = pages->Operations();
  int row = -1;
  TsxMoneyOperationInfo original;
  for (int i = 0; i < operations->RowCount() && row < 0; ++i)
    if (!operations->GetRow(i)->HasZeroID()) {
      row = i;
      operations->GetOperations(i, original);
    }
  ASSERT_GE(row, 0);
  ShowPage(form, TsxMoneyPage::mpgMoneyOperations);
  QStringList asked;
  pages->SetOnEditOperationRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) {
    asked << AInfo.OperationID.toString();
    AInfo.Result = false;
  });
  // Only columns that are visible and not hidden are tried. A column where the focus does not land
  // is skipped and not counted.
  int columns = 0;
  for (int col = 0; col < operations->ColCount(); ++col) {
    TsxCustomCol* column = operations->GetCol(col);
    if (!column || !column->Visible() || column->IsHidden())
      continue;
    operations->SetFocusedNode(col, row);
    if (operations->FocusedNode() == nullptr || operations->FocusedNode()->ColIndex() != col)
      continue;
    ++columns;
    SCOPED_TRACE(column->Title().toStdString());
    asked.clear();
    form.OperationMenus()->BuildOperationsMenu();
    QAction* edit = VisibleItem(form.OperationMenus()->OperationsMenu(), QStringLiteral("Изменить операцию"));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled());
    edit->trigger();
    // Each column must open exactly one edit request, for the original operation's ID.
    EXPECT_EQ(asked, QStringList{original.OperationID.toString()});
  }
  // At least three columns must have been tried, so the loop cannot pass by skipping everything.
  EXPECT_GE(columns, 3);
  boxes->Answers = {IDNO};
  form.close();
}

// A group menu opened on its own draws its heading in the colour of the loans for the loans'
// menu, of the investments for any other, and offers no default item.
TEST(OperationMenus, AGroupMenuOpenedOnItsOwnTakesItsGroupsColourAndNoDefault)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxPortfolioControl* portfolio = form.Pages()->Portfolio();
  ASSERT_NE(portfolio->Credits(), nullptr);
  TsxOperationMenus* menus = form.OperationMenus();
  QMenu* credits = menus->GroupMenu(QStringLiteral("pmCredits"));
  // A default is set first, so the test can see that showing the menu clears it.
  credits->setDefaultAction(credits->actions().last());
  // Emitting aboutToShow runs what happens just before the menu shows, without opening it on
  // screen.
  emit credits->aboutToShow();
  // The heading colour is read back from the menus object and compared with the loans' tree row.
  EXPECT_EQ(menus->ContextMenuColor(), dynamic_cast<TsxTreeRow*>(static_cast<TsxCustomRow*>(portfolio->Credits()))->Color());
  EXPECT_EQ(credits->defaultAction(), nullptr);
  emit menus->GroupMenu(QStringLiteral("pmDeposits"))->aboutToShow();
  EXPECT_EQ(menus->ContextMenuColor(),
            dynamic_cast<TsxTreeRow*>(static_cast<TsxCustomRow*>(portfolio->Investments()))->Color());
  boxes->Answers = {IDNO};
  form.close();
}

// The exchanges' securities are offered by exchange and title until they are in the portfolio;
// a security's click puts that one security under the securities' group.
TEST(OperationMenus, SecuritiesAreOfferedByExchangeUntilAdded)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  std::unique_ptr<TsxCustomMoneyInstrumentList> securities = TsxCustomMoneyInstrumentList::CreateList();
  securities->AddInstrument("SBER", QStringLiteral("Сбербанк ао"), 300, {}, "MOEX", "RUB", QStringLiteral("Московская биржа"));
  securities->AddInstrument("GAZP", QStringLiteral("Газпром"), 160, {}, "MOEX", "RUB", QStringLiteral("Московская биржа"));
  securities->AddInstrument("AFLT", QStringLiteral("Аэрофлот"), 50, {}, "SPB", "RUB", QStringLiteral("Биржа СПб"));
  TfrmMain form;
  form.show();
  TsxPortfolioControl* portfolio = form.Pages()->Portfolio();
  portfolio->SetSecuritiesList(securities.get());
  TsxOperationMenus* menus = form.OperationMenus();
  // The first item of the securities' group menu carries the exchanges' submenu.
  QMenu* exchanges = menus->SecuritiesGroupMenu()->actions().first()->menu();
  ASSERT_NE(exchanges, nullptr);

  menus->FillSecuritiesGroupMenu();
  // Exchanges are listed by title, and each security shows its code and title separated by a tab,
  // ordered by code.
  EXPECT_EQ(VisibleTitles(exchanges),
            QStringList({"Биржа СПб[AFLT\tАэрофлот]", "Московская биржа[GAZP\tГазпром,SBER\tСбербанк ао]"}));

  // The argument is the exchange code and the security code joined by a colon. It becomes the tail
  // of the row's appointment.
  menus->AddSecurityFromMenu("MOEX:SBER");
  TsxCustomRow* group = menus->GroupRow(H::hkSecurities);
  TsxCustomRow* added = portfolio->RowByAppointment(group->Appointment() + ":MOEX:SBER", group);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->Title(), "Московская биржа - Сбербанк ао");
  // Adding one security leaves the other security of the same exchange out of the portfolio.
  EXPECT_EQ(portfolio->RowByAppointment(group->Appointment() + ":MOEX:GAZP", group), nullptr) << "one security only";
  menus->FillSecuritiesGroupMenu();
  EXPECT_EQ(VisibleTitles(exchanges), QStringList({"Биржа СПб[AFLT\tАэрофлот]", "Московская биржа[GAZP\tГазпром]"}));

  menus->AddSecurityFromMenu("SPB:AFLT");
  menus->FillSecuritiesGroupMenu();
  // An exchange whose securities are all added stays listed, with a notice as its only entry.
  EXPECT_EQ(VisibleTitles(exchanges),
            QStringList({"Биржа СПб[Все доступные ЦБ добавлены.]", "Московская биржа[GAZP\tГазпром]"}));
  // The list pointer is cleared before the window closes. The list itself is released only after
  // the window.
  portfolio->SetSecuritiesList(nullptr);
  boxes->Answers = {IDNO};
  form.close();
}
