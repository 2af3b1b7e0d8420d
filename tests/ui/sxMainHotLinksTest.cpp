// The main window's hot links: the carousel group that fits each page, where the cheque and
// transfer links go, what a link and a tool button start, and the diagram menu's check mark.

#include "app/sxAccountingService.h"
#include "app/sxCustomAppService.h"
#include "charts/sxMoneyAnalytics.h"
#include "grid/sxHyperlink.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxCustomCategoryTab.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxTabListMenuService.h"
#include "support/sxTestSupport.h"
#include "ui/frmMain.h"
#include "ui/sxCarouselGroups.h"
#include "ui/sxMainActions.h"
#include "ui/sxMainHotLinks.h"
#include "ui/sxMenuCarousel.h"
#include "ui/sxYearSelection.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace sxCarouselGroups;

// GroupForPage picks by page kind first; for an unknown page it goes by the tab's name ("tags:"
// prefix, "ImportFile") or by the filter row's kind. "-" means no group, and nullopt leaves the
// group already shown.
TEST(MainHotLinks, TheCarouselGroupFollowsThePageAndTheTabsRow)
{
  using P = TsxMoneyPage;
  using F = TsxFilterRowKind;
  struct Case
  {
    const char* Name;
    TsxPageFacts Facts;
    const char* Group; // nullptr: the group shown stays
  };
  const Case cases[] = {
    {"portfolio", {P::mpgPortfolioControl, "Portfolio", F::frkNone}, "Portfolio"},
    {"money control", {P::mpgMoneyControl, "MoneyControl", F::frkNone}, "MC"},
    {"operations", {P::mpgMoneyOperations, "Operations", F::frkNone}, "Operations"},
    {"a tag's operations", {P::mpgUnknown, "tags:{1}", F::frkNotPortfolio}, "Operations"},
    {"analytics", {P::mpgAnalytics, "Analytics", F::frkNone}, "Analytics"},
    {"tags", {P::mpgTags, "Tags", F::frkNone}, "TAG"},
    {"backups", {P::mpgBackups, "Backups", F::frkNone}, "Backups"},
    {"file import", {P::mpgUnknown, "ImportFile", F::frkNone}, "ImportFile"},
    {"a loan's tab", {P::mpgUnknown, "{2}", F::frkCredit}, "CREDIT"},
    {"the deposits' list", {P::mpgUnknown, "{3}", F::frkDepositsGroup}, "DEPOSIT_LIST"},
    {"a deposit's tab", {P::mpgUnknown, "{4}", F::frkDeposit}, "DEPOSIT"},
    {"a fund's tab", {P::mpgUnknown, "{5}", F::frkOtherPortfolio}, "Portfolio"},
    {"an account's tab", {P::mpgUnknown, "{6}", F::frkCurrentAccount}, "Operations"},
    {"a category's tab", {P::mpgUnknown, "{7}", F::frkNotPortfolio}, "Operations"},
    {"settings", {P::mpgSettings, "Settings", F::frkNone}, "-"},
    {"the review", {P::mpgReview, "Review", F::frkNone}, nullptr},
    {"an unknown tab", {P::mpgUnknown, "Other", F::frkNone}, nullptr},
  };
  // "(stays)" can never equal an expected name, so a nullopt where a group was expected fails the
  // comparison.
  for (const Case& c : cases) {
    const std::optional<QString> group = GroupForPage(c.Facts);
    if (!c.Group)
      EXPECT_FALSE(group.has_value()) << c.Name;
    else
      EXPECT_EQ(group.value_or(QStringLiteral("(stays)")), QString::fromLatin1(c.Group)) << c.Name;
  }
}

// The simple accounting mode hides the loans and the mutual funds: their carousel menus would
// open operation dialogs on a list with nothing to pick, so their items are not offered then.
TEST(MainHotLinks, AGroupMenuIsUsableOnlyWhenTheAccountingModeShowsItsRows)
{
  struct TsxCase
  {
    const char* Menu;
    bool Advanced;
    bool Usable;
  };
  // Only loans and mutual funds depend on the mode; deposits stay usable in both.
  const TsxCase cases[] = {
    {"pmCredits", true, true},      {"pmCredits", false, false}, {"pmMutualFunds", true, true},
    {"pmMutualFunds", false, false}, {"pmDeposits", false, true}, {"pmDeposits", true, true},
  };
  for (const TsxCase& c : cases)
    EXPECT_EQ(sxCarouselGroups::GroupMenuUsable(QString::fromLatin1(c.Menu), c.Advanced), c.Usable)
      << c.Menu << (c.Advanced ? " advanced" : " simple");
}

TEST(MainHotLinks, TheChequeAndTransferLinksShowBesideTheOperationsWhereThereIsRoom)
{
  struct Case
  {
    const char* Name;
    const char* Group;
    int Width;
    bool AllYearsMode;
    bool ShowsAllYears;
    bool Visible;
    int ChequeLeft;
  };
  // Worked places from the right edge: a year at 1280 gives 1280 - 255 = 1025, and at 850 gives
  // 595. All years, or a list showing all years, gives 1280 - 310 = 970, and at 900 gives 590,
  // while at 899 the links hide. The group name matches in any letter case; other groups hide
  // them.
  const Case cases[] = {
    {"a year", "Operations", 1280, false, false, true, 1025},
    {"any letter case", "operations", 1280, false, false, true, 1025},
    {"all years", "Operations", 1280, true, true, true, 970},
    {"the list shows all years", "Operations", 1280, false, true, true, 970},
    {"all years, narrow", "Operations", 899, true, true, false, 0},
    {"all years, just wide enough", "Operations", 900, true, true, true, 590},
    {"a year, narrow", "Operations", 850, false, false, true, 595},
    {"the money control", "MC", 1280, false, false, false, 0},
    {"no group", "-", 1280, false, false, false, 0},
  };
  for (const Case& c : cases) {
    TsxHotLinksFacts facts;
    facts.CenterGroup = QString::fromLatin1(c.Group);
    facts.WindowWidth = c.Width;
    facts.AllYearsMode = c.AllYearsMode;
    facts.ShowsAllYears = c.ShowsAllYears;
    // With this cheque width every visible case expects the transfer link 54 pixels right of the
    // cheque link.
    facts.ChequeWidth = 50;
    const TsxHotLinksPlaces places = ArrangeHotLinks(facts);
    EXPECT_EQ(places.Visible, c.Visible) << c.Name;
    if (c.Visible) {
      EXPECT_EQ(places.ChequeLeft, c.ChequeLeft) << c.Name;
      EXPECT_EQ(places.TransferLeft, c.ChequeLeft + 54) << c.Name;
    }
  }
}

namespace {

// The captions of the carousel's links that show.
QStringList ShownLinks(TsxMenuCarousel* ACarousel)
{
  // A link counts as shown by its menu widget's hidden flag, and the captions keep the carousel's
  // order.
  QStringList shown;
  for (int i = 0; i < ACarousel->MenuItems()->Count(); ++i)
    if (!ACarousel->MenuItems()->GetMenus(i)->isHidden())
      shown.append(ACarousel->MenuItems()->Items(i)->Caption());
  return shown;
}

// Returns -1 when the page is absent; some callers pass the index on without checking it.
int PageIndexOf(TsxMoneyPages* APages, TsxMoneyPage APage)
{
  for (int i = 0; i < APages->PageCount(); ++i)
    if (APages->GetMoneyPageByIndex(i) == APage)
      return i;
  return -1;
}

// Stands in for the window's actions of the given names and counts their runs, so that a
// click reaches no dialog.
class TsxActionCounter
{
public:
  // The real action keeps working but loses its name to a "_real" suffix, so a lookup by the name
  // finds only the new counting action, which the form owns.
  TsxActionCounter(TfrmMain& AForm, const QStringList& ANames)
  {
    for (const QString& name : ANames) {
      if (QAction* real = AForm.Actions()->Action(name))
        real->setObjectName(name + QStringLiteral("_real"));
      auto* action = new QAction(&AForm);
      action->setObjectName(name);
      // The lambda captures this, so the counter must outlive every trigger; operator[] starts a
      // name's count at 0 on its first run.
      QObject::connect(action, &QAction::triggered, [this, name] { ++Runs[name]; });
    }
  }
  // Names that never ran are absent, so comparing with a map of expected counts also proves no
  // extra action ran.
  std::map<QString, int> Runs;
};

} // namespace

// In the simple mode " Кредиты " still shows (the portfolio's links do not follow the mode), but
// its items are disabled while its menu is open from the link, and come back once it closes.
TEST(MainHotLinks, TheLoansLinkOffersNoLoanOperationInTheSimpleMode)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.resize(1280, 800);
  form.show();
  QCoreApplication::processEvents();
  TsxMenuCarousel* carousel = form.HotLinks()->Carousel();
  TsxMenuCarouselItem* credits = nullptr;
  // The caption includes its padding spaces, so the match is on " Кредиты " exactly; the last
  // match wins.
  for (int i = 0; i < carousel->MenuItems()->Count(); ++i)
    if (carousel->MenuItems()->Items(i)->Caption() == QStringLiteral(" Кредиты "))
      credits = carousel->MenuItems()->Items(i);
  ASSERT_NE(credits, nullptr);
  auto* accounting = form.App()->Supports<TsxAccountingService>();
  ASSERT_NE(accounting, nullptr);
  // nullopt when no popup exists or the item is missing, so a missing menu is told apart from a
  // disabled item.
  const auto receiveEnabled = [&] {
    QMenu* menu = credits->PopupMenu();
    if (!menu)
      return std::optional<bool>();
    for (QAction* action : menu->actions())
      if (action->text() == QStringLiteral("Получение кредита"))
        return std::optional<bool>(action->isEnabled());
    return std::optional<bool>();
  };
  // In each mode, opening the menu from the link leaves "Получение кредита" enabled only in the
  // advanced mode; once the menu is hidden and events run, the item is enabled again.
  for (const bool advanced : {false, true}) {
    accounting->SetAccountingMode(advanced ? TsxMoneyAccountingMode::macmAdvanced : TsxMoneyAccountingMode::macmSimple);
    credits->Menu()->Click();
    ASSERT_NE(credits->PopupMenu(), nullptr);
    EXPECT_EQ(receiveEnabled(), std::optional<bool>(advanced)) << (advanced ? "advanced" : "simple");
    credits->PopupMenu()->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(receiveEnabled(), std::optional<bool>(true)) << "closed";
  }
}

TEST(MainHotLinks, TheWindowShowsThePagesGroupAndALinkRunsItsAction)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.resize(1280, 800);
  form.show();
  QCoreApplication::processEvents();
  TsxMainHotLinks* links = form.HotLinks();
  ASSERT_NE(links, nullptr);
  TsxMenuCarousel* carousel = links->Carousel();
  TsxMoneyPages* pages = form.Pages();
  // The year link sits on the carousel, at its right.
  EXPECT_EQ(form.YearLink()->parentWidget(), carousel);
  // The year link is flush with the carousel's right edge, which is width - 1.
  EXPECT_EQ(form.YearLink()->geometry().right(), carousel->width() - 1);
  EXPECT_EQ(carousel->height(), 48);

  const QStringList income = {QStringLiteral(" + Доходы "), QStringLiteral(" - Расходы ")};
  struct Step
  {
    const char* Name;
    TsxMoneyPage Page;
    QStringList Links;
    bool ChequeShown;
  };
  // The last step returns to the money control, so the groups must switch back as well as forward.
  const Step steps[] = {
    {"money control", TsxMoneyPage::mpgMoneyControl, income, false},
    {"operations", TsxMoneyPage::mpgMoneyOperations, income, true},
    {"portfolio",
     TsxMoneyPage::mpgPortfolioControl,
     {QStringLiteral(" Депозиты "), QStringLiteral(" ПИФы "), QStringLiteral(" Кредиты ")},
     false},
    {"analytics", TsxMoneyPage::mpgAnalytics, {QStringLiteral(" Диаграмма ")}, false},
    {"back to the money control", TsxMoneyPage::mpgMoneyControl, income, false},
  };
  // The tab list's default action must be a TsxMenuItem whose Appointment equals the active page's
  // name, ignoring case.
  auto* tabList = dynamic_cast<TsxTabListMenuService*>(form.App()->Service(TsxAppServiceKind::askAppMenus));
  ASSERT_TRUE(tabList && tabList->TabListMenu());
  for (const Step& step : steps) {
    const int index = PageIndexOf(pages, step.Page);
    ASSERT_GE(index, 0) << step.Name;
    pages->SetActivePage(index);
    EXPECT_EQ(ShownLinks(carousel), step.Links) << step.Name;
    // The page's item is the tab list's default.
    auto* item = dynamic_cast<TsxMenuItem*>(tabList->TabListMenu()->defaultAction());
    ASSERT_NE(item, nullptr) << step.Name;
    EXPECT_EQ(item->Appointment().toLower(), pages->ActivePageName().toLower()) << step.Name;
    EXPECT_EQ(!links->ChequeLink()->isHidden(), step.ChequeShown) << step.Name;
    EXPECT_EQ(!links->TransferLink()->isHidden(), step.ChequeShown) << step.Name;
  }

  // The deposits' own tab offers a new deposit, a top-up and interest.
  TsxPortfolioControl* portfolio = pages->Portfolio();
  auto* deposits = dynamic_cast<TsxMoneyCategoryRow*>(portfolio->Investments()->Deposits());
  ASSERT_NE(deposits, nullptr);
  // The deposits row is given an ID if it has none, so the category tab is opened for a row with a
  // non-null ID.
  if (deposits->ID().isNull())
    deposits->SetID(QUuid::createUuid());
  const int tab = pages->AddCategoryTab(TsxCustomCategoryTab::CategoryClassOf<TsxCustomCategoryTab>(),
                                        sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), deposits);
  ASSERT_GE(tab, 0);
  pages->SetActivePage(tab);
  const QStringList depositLinks = {QStringLiteral(" Новый депозит "), QStringLiteral(" Пополнение "),
                                    QStringLiteral(" + Проценты ")};
  EXPECT_EQ(ShownLinks(carousel), depositLinks);

  // The counter takes over the three deposit actions, the cheque and the transfer. Each shown link
  // is clicked once, the cheque once and the transfer twice, so the expected counts prove one run
  // per click.
  TsxActionCounter counter(form, {QStringLiteral("acDeposit_CreateNew"), QStringLiteral("acDeposit_Increase"),
                                  QStringLiteral("acDeposit_AddInterest"), QStringLiteral("acAddExpensesCheque"),
                                  QStringLiteral("acAccounts_Transfer")});
  for (int i = 0; i < carousel->MenuItems()->Count(); ++i)
    if (!carousel->MenuItems()->GetMenus(i)->isHidden())
      carousel->MenuItems()->GetMenus(i)->Click();
  links->ChequeLink()->Click();
  links->TransferLink()->Click();
  links->TransferLink()->Click();
  const std::map<QString, int> expected = {
    {QStringLiteral("acDeposit_CreateNew"), 1}, {QStringLiteral("acDeposit_Increase"), 1},
    {QStringLiteral("acDeposit_AddInterest"), 1}, {QStringLiteral("acAddExpensesCheque"), 1},
    {QStringLiteral("acAccounts_Transfer"), 2}};
  EXPECT_EQ(counter.Runs, expected);
  form.close();
}

TEST(MainHotLinks, TheToolButtonsRunTheirActionsAndHideInTheCompactViewAndTheMenuLinkInFullScreen)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  QCoreApplication::processEvents();
  QWidget* panel = form.HotLinks()->ToolButtons();
  // The tool button panel is 25 pixels wide.
  EXPECT_EQ(panel->width(), 25);
  TsxActionCounter counter(form, {QStringLiteral("acExpantToLevel1"), QStringLiteral("acExpantToLevel2"),
                                  QStringLiteral("acExpantToLevel3"), QStringLiteral("acSwitchShowPlan")});
  // The buttons are clicked in the same order as the counter's action names, and each must run its
  // own action exactly once.
  for (const char* name : {"btnExpandToLevel1", "btnExpandToLevel2", "btnExpandToLevel3", "btnShowHidePlan"}) {
    auto* button = panel->findChild<QToolButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
  }
  const std::map<QString, int> expected = {{QStringLiteral("acExpantToLevel1"), 1},
                                           {QStringLiteral("acExpantToLevel2"), 1},
                                           {QStringLiteral("acExpantToLevel3"), 1},
                                           {QStringLiteral("acSwitchShowPlan"), 1}};
  EXPECT_EQ(counter.Runs, expected);

  auto* mainForm = form.App()->Supports<IsxAppMainFormService>();
  ASSERT_NE(mainForm, nullptr);
  EXPECT_FALSE(panel->isHidden());
  // Compact view hides the tool button panel, and leaving it shows the panel again.
  mainForm->SetCompactView(true);
  EXPECT_TRUE(panel->isHidden());
  mainForm->SetCompactView(false);
  EXPECT_FALSE(panel->isHidden());
  // Full screen keeps the menu link away, as the year link.
  mainForm->SetFullScreen(true);
  EXPECT_TRUE(form.HotLinks()->MenuLink()->isHidden());
  mainForm->SetFullScreen(false);
  // The menu link comes back only after events run once full screen is left.
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.HotLinks()->MenuLink()->isHidden());
  form.close();
}

TEST(MainHotLinks, TheDiagramMenuChecksTheDiagramShown)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  QCoreApplication::processEvents();
  QMenu* menu = form.HotLinks()->DiagramsMenu();
  TsxMoneyAnalytics* analytics = form.Pages()->Analytics();
  ASSERT_NE(analytics, nullptr);
  // The object names of all checked items; exactly one is expected each time.
  const auto checked = [menu] {
    QStringList names;
    for (QAction* item : menu->actions())
      if (item->isChecked())
        names.append(item->objectName());
    return names;
  };
  const auto item = [menu](const char* AName) {
    return menu->findChild<QAction*>(QString::fromLatin1(AName));
  };

  // Chosen in the menu: the view shows it and the mark moves.
  ASSERT_NE(item("miDiagram_EXPENSES"), nullptr);
  // Triggering an item selects the code after its "miDiagram_" prefix, here "EXPENSES", and moves
  // the check mark to it.
  item("miDiagram_EXPENSES")->trigger();
  EXPECT_EQ(analytics->SelectedDiagram(), "EXPENSES");
  EXPECT_EQ(checked(), QStringList{QStringLiteral("miDiagram_EXPENSES")});

  // Chosen elsewhere: the mark follows the view.
  analytics->SelectDiagram("BALANCE");
  EXPECT_EQ(checked(), QStringList{QStringLiteral("miDiagram_BALANCE")});
  // A diagram without an item of its own counts as the custom one.
  analytics->SelectDiagram("PORTFOLIO:PIE");
  // "PORTFOLIO:PIE" has no item of its own, so the mark goes to the custom item.
  EXPECT_EQ(checked(), QStringList{QStringLiteral("miDiagram_CUSTOM")});

  // The code is the part after "miDiagram_", upper-cased, so "pie" gives "PIE"; a name without
  // that prefix gives an empty code.
  EXPECT_EQ(DiagramCodeOf(QStringLiteral("miDiagram_pie")), "PIE");
  EXPECT_TRUE(DiagramCodeOf(QStringLiteral("miPortfolioShares")).isEmpty());
  form.close();
}

TEST(MainHotLinks, ThePageBroughtBackAtTheStartHasItsGroup)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    QCoreApplication::processEvents();
    form.Pages()->SetActivePage(PageIndexOf(form.Pages(), TsxMoneyPage::mpgMoneyOperations));
    ASSERT_EQ(form.HotLinks()->Carousel()->CenterGroupName(), QStringLiteral("Operations"));
    // No to the save question writes the configuration only, and that is what the second window
    // restores its page from.
    boxes->Answers = {IDNO};
    form.close();
  }
  TfrmMain again;
  again.show();
  QCoreApplication::processEvents();
  // The restored page must also bring its carousel group and the cheque link, not only the active
  // tab.
  ASSERT_EQ(again.Pages()->ActiveMoneyPage(), TsxMoneyPage::mpgMoneyOperations);
  EXPECT_EQ(again.HotLinks()->Carousel()->CenterGroupName(), QStringLiteral("Operations"));
  EXPECT_FALSE(again.HotLinks()->ChequeLink()->isHidden());
  again.close();
}

TEST(MainHotLinks, ANarrowWindowHidesTheChequeAndTransferLinksInTheAllYearsMode)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  form.resize(850, 700);
  QCoreApplication::processEvents();
  form.Pages()->SetActivePage(PageIndexOf(form.Pages(), TsxMoneyPage::mpgMoneyOperations));
  TsxMainHotLinks* links = form.HotLinks();
  ASSERT_FALSE(links->ChequeLink()->isHidden());
  // 850 - 255 is the year mode's place, the same one ArrangeHotLinks gives for an 850-wide window.
  EXPECT_EQ(links->ChequeLink()->x(), 850 - 255);

  // All years, from the keys.
  QTest::keyClick(&form, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
  // Ctrl+Shift+U selects the all-years entry, index 0 of the year combo; at 850 the window is
  // below the 900 the all-years mode needs, so both links hide.
  ASSERT_EQ(form.YearCombo()->currentIndex(), 0);
  EXPECT_TRUE(links->ChequeLink()->isHidden());
  EXPECT_TRUE(links->TransferLink()->isHidden());
  // Wide enough again: the links come back, further left for the longer caption.
  form.resize(1000, 700);
  QCoreApplication::processEvents();
  EXPECT_FALSE(links->ChequeLink()->isHidden());
  // At 1000 the all-years place is 1000 - 310 = 690, 55 pixels further left than the year mode's
  // 255.
  EXPECT_EQ(links->ChequeLink()->x(), 1000 - 310);
  // No to the save question on close writes the configuration only.
  boxes->Answers = {IDNO};
  form.close();
}
