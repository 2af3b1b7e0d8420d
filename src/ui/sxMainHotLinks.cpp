/*
 * Builds the main window's top strip of hot links and its left column of tool buttons, and routes
 * their clicks. The constructor lifts the pages out of the central widget and rebuilds it: the
 * carousel on top, the tool buttons and the pages beneath. Carousel items come from the
 * Definitions table, and each click dispatches by its TsxHotLinkClick kind to TsxMainActions, the
 * operation menus or a named action. The menu, cheque and transfer links float over the carousel,
 * and ArrangeHotLinks places them again on each resize or change of the centre group. Page changes
 * pick the centre group, and the diagrams menu and the analytics page keep each other's selection
 * in step.
 */
#include "ui/sxMainHotLinks.h"

#include "app/sxAccountingService.h"
#include "app/sxCustomAppService.h"
#include "app/sxDisplaySettingsService.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxTabListMenuService.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxHyperlink.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxMoneyPages.h"
#include "ui/frmMain.h"
#include "ui/sxCarouselGroups.h"
#include "ui/sxMainActions.h"
#include "ui/sxMenuCarousel.h"
#include "ui/sxOperationMenus.h"
#include "ui/sxYearSelection.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <functional>

namespace {

using namespace sxCarouselGroups;

// The carousel's look.
constexpr int cCarouselHeight = 48;
constexpr TColor cCarouselColor = 15131620;
constexpr TColor cCarouselEdgeColor = 15526635;
constexpr TColor cCarouselCenterColor = 15461355;
constexpr TColor cCarouselReflectColor = 16053492;
constexpr int cCarouselFontSize = 21;
// The cheque and transfer links: smaller grey text.
constexpr TColor cSideLinkFontColor = 5723991;
// This is a pixel size. The side links take the carousel's font face but set their own fixed pixel
// size, apart from the point size given to the carousel.
constexpr int cSideLinkFontPixels = 19;
constexpr TColor cChequeUnderline = 16119285;
constexpr TColor cTransferUnderline = 53247;
// The tool buttons.
constexpr int cToolButtonSize = 25;

// The \r\n puts the key on its own line of the hint.
const QString cIncomeHint = QStringLiteral("Добавить операцию: Доходы \r\n(F7)");
const QString cExpenseHint = QStringLiteral("Добавить операцию: Расходы \r\n(F8)");

// The page's facts for the choice of the carousel group.
TsxFilterRowKind FilterRowOf(TsxMoneyPages& APages)
{
  // Only a filtered operation list has a filter row; any other active grid gives frkNone.
  auto* filtered = dynamic_cast<TsxFilteredMoneyOperations*>(APages.ActivePageGrid());
  if (!filtered)
    return TsxFilterRowKind::frkNone;
  TsxPortfolioControl* portfolio = APages.Portfolio();
  // A null filter ID or a missing portfolio gives no row. An ID that is set but not found in the
  // portfolio also ends at frkNotPortfolio.
  TsxCustomRow* row = portfolio && !filtered->FilterID().isNull() ? portfolio->RowByID(filtered->FilterID()) : nullptr;
  if (!row)
    return TsxFilterRowKind::frkNotPortfolio;
  // Current accounts are tested before credits and deposits, so the first group a row falls under
  // decides its kind.
  if (TsxPortfolioControlGrid::IsRowUnder(row, portfolio->AccountCurrents()))
    return TsxFilterRowKind::frkCurrentAccount;
  if (TsxPortfolioControlGrid::IsRowUnder(row, portfolio->Credits()))
    return TsxFilterRowKind::frkCredit;
  const TsxCustomRow* deposits = portfolio->Investments() ? portfolio->Investments()->Deposits() : nullptr;
  // The deposits group row is tested before the rows under it, so it gets frkDepositsGroup
  // whatever IsRowUnder answers for the row itself.
  if (deposits && row == deposits)
    return TsxFilterRowKind::frkDepositsGroup;
  if (TsxPortfolioControlGrid::IsRowUnder(row, deposits))
    return TsxFilterRowKind::frkDeposit;
  return TsxFilterRowKind::frkOtherPortfolio;
}

} // namespace

const std::vector<TsxHotLinkDef>& TsxMainHotLinks::Definitions()
{
  using C = TsxHotLinkClick;
  // Items reach the carousel in this order. Each item belongs to the group in its second field, so
  // the same caption appears under several groups (Operations and MC, DEPOSIT and DEPOSIT_LIST).
  // Target is a popup menu name for hlcGroupMenu and an action name for hlcAction. The list is a
  // function-local static that lives until the program ends, so click handlers can keep references
  // into it.
  static const std::vector<TsxHotLinkDef> list = {
    {QStringLiteral(" + Доходы "), QStringLiteral("Operations"), 10289151, cIncomeHint, C::hlcNewIncome, {}},
    {QStringLiteral(" - Расходы "), QStringLiteral("Operations"), 16777166, cExpenseHint, C::hlcNewExpense, {}},
    {QStringLiteral(" Депозиты "), QStringLiteral("Portfolio"), 36095, {}, C::hlcGroupMenu, QStringLiteral("pmDeposits")},
    {QStringLiteral(" ПИФы "), QStringLiteral("Portfolio"), 36095, {}, C::hlcGroupMenu, QStringLiteral("pmMutualFunds")},
    {QStringLiteral(" Кредиты "), QStringLiteral("Portfolio"), 10855845, {}, C::hlcGroupMenu, QStringLiteral("pmCredits")},
    {QStringLiteral(" Диаграмма "), QStringLiteral("Analytics"), clWhite, {}, C::hlcDiagrams, {}},
    {QStringLiteral(" + Доходы "), QStringLiteral("MC"), 10289151, cIncomeHint, C::hlcNewIncome, {}},
    {QStringLiteral(" - Расходы "), QStringLiteral("MC"), 16777166, cExpenseHint, C::hlcNewExpense, {}},
    {QStringLiteral(" Добавить метку "), QStringLiteral("TAG"), 16747146, {}, C::hlcAddTag, {}},
    {QStringLiteral(" Создать группу "), QStringLiteral("TAG"), 11136430, {}, C::hlcAddTagGroup, {}},
    {QStringLiteral(" Внести платеж "), QStringLiteral("CREDIT"), 10855845, {}, C::hlcCreditRepayment, {}},
    {QStringLiteral(" Создать резервную копию "), QStringLiteral("BACKUPS"), clWhite, QStringLiteral("Ctrl+Shift+B"),
     C::hlcAction, QStringLiteral("acBackupData")},
    {QStringLiteral(" Пополнение "), QStringLiteral("DEPOSIT"), 36095, {}, C::hlcAction,
     QStringLiteral("acDeposit_Increase")},
    {QStringLiteral(" + Проценты "), QStringLiteral("DEPOSIT"), 10289151, {}, C::hlcAction,
     QStringLiteral("acDeposit_AddInterest")},
    {QStringLiteral(" Новый депозит "), QStringLiteral("DEPOSIT_LIST"), clWhite, {}, C::hlcAction,
     QStringLiteral("acDeposit_CreateNew")},
    {QStringLiteral(" Пополнение "), QStringLiteral("DEPOSIT_LIST"), 36095, {}, C::hlcAction,
     QStringLiteral("acDeposit_Increase")},
    {QStringLiteral(" + Проценты "), QStringLiteral("DEPOSIT_LIST"), 10289151, {}, C::hlcAction,
     QStringLiteral("acDeposit_AddInterest")},
  };
  return list;
}

TsxMainHotLinks::TsxMainHotLinks(TfrmMain& AForm) : QObject(&AForm), FForm(AForm), FPages(AForm.Pages())
{
  // The diagrams menu must exist before CreateCarousel, which hands it to the hlcDiagrams item.
  CreateDiagramsMenu();

  // The pages go into the client area, under the carousel and right of the tool buttons.
  QWidget* pages = FForm.takeCentralWidget();
  // The new client widget is parented to the form; setCentralWidget below makes it the central
  // widget in place of the pages taken out.
  auto* client = new QWidget(&FForm);
  client->setObjectName(QStringLiteral("pnlClient"));
  auto* rows = new QVBoxLayout(client);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // The carousel and the tool panel are created here rather than earlier because both need the
  // client widget as their parent.
  CreateCarousel(client);
  rows->addWidget(FCarousel);
  auto* columns = new QHBoxLayout;
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  CreateToolButtons(client);
  columns->addWidget(FpnlToolButtons);
  // When there was no central widget, the lower row holds only the tool buttons.
  if (pages) {
    // Stretch 1 gives the pages all the spare width, since the tool column has a fixed width.
    columns->addWidget(pages, 1);
    pages->show();
  }
  // Stretch 1 gives the lower row all the height below the fixed-height carousel.
  rows->addLayout(columns, 1);
  FForm.setCentralWidget(client);

  if (FPages) {
    // Both callbacks capture this, which is why the destructor clears them.
    FPages->SetOnMoneyPageChanged([this](QObject*, TsxMoneyPage) { MoneyPageChanged(); });
    FPages->SetOnAnalyticsDiagramSelected([this](QObject*) { AnalyticsDiagramSelected(); });
  }
  // The compact view's own handler (if any) keeps running; the tool buttons follow it.
  if (auto* mainForm = FForm.App() ? FForm.App()->Supports<TsxAppMainFormService>() : nullptr) {
    // The earlier handler is copied into the new lambda and called first, so whatever was
    // installed before keeps working; the tool column is then shown or hidden.
    TsxAppMainFormService::TsxNotifyEvent previous = mainForm->OnCompactViewChanged();
    mainForm->SetOnCompactViewChanged([this, previous](IsxAppMainFormService* ASender) {
      if (previous)
        previous(ASender);
      CompactViewChanged();
    });
  }
}

TsxMainHotLinks::~TsxMainHotLinks()
{
  // The pages and the carousel may outlive this object while the window goes.
  if (FPages) {
    FPages->SetOnMoneyPageChanged({});
    FPages->SetOnAnalyticsDiagramSelected({});
  }
  // The carousel's centre-group handler captures this as well.
  if (FCarousel)
    FCarousel->SetOnCenterGroupNameChanged({});
}

TsxMenuCarousel* TsxMainHotLinks::Carousel() const
{
  return FCarousel;
}

void TsxMainHotLinks::CreateCarousel(QWidget* AParent)
{
  // The links, the items and the event filter all hang on FCarousel, so it must exist before the
  // side links are made and before ArrangeHotLinks can do anything.
  FCarousel = new TsxMenuCarousel(AParent);
  FCarousel->setObjectName(QStringLiteral("MenuCarousel"));
  FCarousel->setFixedHeight(cCarouselHeight);
  FCarousel->SetColor(cCarouselColor);
  FCarousel->SetEdgeColor(cCarouselEdgeColor);
  FCarousel->SetCenterColor(cCarouselCenterColor);
  FCarousel->SetReflectColor(cCarouselReflectColor);
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(cCarouselFontSize);
  FCarousel->setFont(font);

  for (const TsxHotLinkDef& def : Definitions()) {
    TsxMenuCarouselItem* item = FCarousel->MenuItems()->AddItem();
    item->SetCaption(def.Caption);
    item->SetGroupName(def.Group);
    item->SetColor(def.Color);
    item->SetHint(def.Hint);
    // All hlcDiagrams items share the one diagrams menu. Group menus are looked up now and again
    // on each click, since the operation menus may not exist yet.
    if (def.Click == TsxHotLinkClick::hlcDiagrams)
      item->SetPopupMenu(FpmDiagrams);
    ResolveGroupMenu(def, item);
    // def refers into the static list, so the reference stays valid in the handler.
    item->SetOnClick([this, &def, item](QObject*) { LinkClicked(def, item); });
  }

  FlnkMenu = new TsxHyperlinkMenu(FCarousel);
  FlnkMenu->setObjectName(QStringLiteral("lnkMenu"));
  FlnkMenu->setText(QStringLiteral(" Меню "));
  FlnkMenu->SetTransparent(true);
  FlnkMenu->SetPopupMenu(FForm.Actions() ? FForm.Actions()->MainMenu() : nullptr);
  // The main menu may be built after the link.
  FlnkMenu->SetOnClick([this](QObject*) {
    // The popup is filled in only while it is still missing; later clicks leave it alone.
    if (!FlnkMenu->PopupMenu() && FForm.Actions())
      FlnkMenu->SetPopupMenu(FForm.Actions()->MainMenu());
  });

  // Both side links start hidden, and ArrangeHotLinks decides whether they show and where.
  FlnkCheque = CreateSideLink(QStringLiteral("lnkCheque"), QStringLiteral(" - чек "),
                              QStringLiteral("Добавить операцию: Расходы одним чеком\r\n(Shift+F8)"), cChequeUnderline,
                              QStringLiteral("acAddExpensesCheque"));
  FlnkTransfer = CreateSideLink(QStringLiteral("lnkTransfer"), QStringLiteral(" перевод "),
                                QStringLiteral("Добавить операцию: перевод между счетами"), cTransferUnderline,
                                QStringLiteral("acAccounts_Transfer"));

  // MC is set before the change handler is installed, so this first centring does not run
  // ArrangeHotLinks.
  FCarousel->SetCenterGroupName(QStringLiteral("MC"));
  FCarousel->SetOnCenterGroupNameChanged([this](QObject*) { ArrangeHotLinks(); });
  // Through eventFilter, each resize of the carousel places the links again.
  FCarousel->installEventFilter(this);
}

bool TsxMainHotLinks::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  if (AWatched == FCarousel && AEvent->type() == QEvent::Resize)
    ArrangeHotLinks();
  // The event is never consumed, so the carousel still handles its own resize.
  return QObject::eventFilter(AWatched, AEvent);
}

TsxHyperlink* TsxMainHotLinks::CreateSideLink(const QString& AName, const QString& ACaption, const QString& AHint,
                                              TColor AUnderline, const QString& AAction)
{
  // Parented to the carousel, the link floats over it and is deleted with it.
  auto* link = new TsxHyperlink(FCarousel);
  link->setObjectName(AName);
  link->setText(ACaption);
  link->setToolTip(AHint);
  link->SetTransparent(true);
  QFont font = FCarousel->font();
  font.setPixelSize(cSideLinkFontPixels);
  link->setFont(font);
  // The text colour goes through the palette's WindowText role. The two side links differ only in
  // text, hint, action and underline colour.
  QPalette colours = link->palette();
  colours.setColor(QPalette::WindowText, sxColor::ToQColor(cSideLinkFontColor));
  link->setPalette(colours);
  QPen underline = link->LinkUnderline();
  underline.setColor(sxColor::ToQColor(AUnderline));
  link->SetLinkUnderline(underline);
  // adjustSize fixes the width now, because ArrangeHotLinks reads the cheque's width as one of its
  // facts.
  link->adjustSize();
  link->hide();
  // The action name is captured by value and looked up on every click, so a missing action just
  // does nothing.
  link->SetOnClick([this, AAction](QObject*) { TriggerAction(AAction); });
  return link;
}

void TsxMainHotLinks::CreateToolButtons(QWidget* AParent)
{
  FpnlToolButtons = new QWidget(AParent);
  FpnlToolButtons->setObjectName(QStringLiteral("pnlToolButtons"));
  // The fixed width equals the button size, so the column is exactly one button wide.
  FpnlToolButtons->setFixedWidth(cToolButtonSize);
  auto* column = new QVBoxLayout(FpnlToolButtons);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const auto add = [this, column](const char* AName, const QString& AText, const QString& AHint,
                                  std::function<void()> AClick) {
    auto* button = new QToolButton(FpnlToolButtons);
    button->setObjectName(QString::fromLatin1(AName));
    button->setText(AText);
    button->setToolTip(AHint);
    button->setAutoRaise(true);
    // With no focus, a click on a button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(cToolButtonSize, cToolButtonSize);
    // With this as the context object, the connection goes when this object is destroyed.
    connect(button, &QToolButton::clicked, this, std::move(AClick));
    column->addWidget(button);
  };
  add("btnExpandToLevel1", QStringLiteral("1"), QStringLiteral("1 уровень \r\n(Ctrl+1)"),
      [this] { TriggerAction(QStringLiteral("acExpantToLevel1")); });
  add("btnExpandToLevel2", QStringLiteral("2"), QStringLiteral("2 уровень \r\n(Ctrl+2)"),
      [this] { TriggerAction(QStringLiteral("acExpantToLevel2")); });
  add("btnExpandToLevel3", QStringLiteral("3"), QStringLiteral("3 уровень \r\n(Ctrl+3)"),
      [this] { TriggerAction(QStringLiteral("acExpantToLevel3")); });
  add("btnShowHidePlan", QStringLiteral("П"), QStringLiteral("Показать/скрыть план \r\n(Ctrl+Shift+P)"),
      [this] { TriggerAction(QStringLiteral("acSwitchShowPlan")); });
  // The stretch pushes the two zoom buttons to the bottom of the column.
  column->addStretch(1);
  // The display service is looked up on each click; without an app or the service a zoom click
  // does nothing.
  const auto zoom = [this](bool AIn) {
    if (auto* display = FForm.App() ? FForm.App()->Supports<TsxDisplaySettingsService>() : nullptr)
      AIn ? display->ZoomIn() : display->ZoomOut();
  };
  add("btnZoomIn", QStringLiteral("+"), QStringLiteral("Увеличить масштаб \r\n(Ctrl+Колесо мыши)"),
      [zoom] { zoom(true); });
  add("btnZoomOut", QStringLiteral("−"), QStringLiteral("Уменьшить масштаб \r\n(Ctrl+Колесо мыши)"),
      [zoom] { zoom(false); });
}

void TsxMainHotLinks::CreateDiagramsMenu()
{
  // The menu is owned by the form, not by this object.
  FpmDiagrams = new QMenu(&FForm);
  FpmDiagrams->setObjectName(QStringLiteral("pmDiagrams"));
  // The exclusive group keeps at most one diagram item checked, so checking one clears the
  // previous mark.
  auto* marks = new QActionGroup(FpmDiagrams);
  marks->setExclusive(true);
  const auto add = [this, marks](const QString& AName, const QString& ACaption, bool AShown) {
    QAction* item = FpmDiagrams->addAction(ACaption);
    item->setObjectName(AName);
    item->setCheckable(true);
    item->setActionGroup(marks);
    item->setVisible(AShown);
    item->setEnabled(AShown);
    connect(item, &QAction::triggered, this, [this, item] { SelectDiagram(item); });
    return item;
  };
  add(QStringLiteral("miDiagram_INCOMES"), QStringLiteral("График Доходов"), true);
  add(QStringLiteral("miDiagram_EXPENSES"), QStringLiteral("График Расходов"), true);
  add(QStringLiteral("miDiagram_PIE"), QStringLiteral("Круговая диаграмма Расходов"), true);
  add(QStringLiteral("miDiagram_BALANCE"), QStringLiteral("Динамика остатков"), true);
  // Not offered yet.
  add(QStringLiteral("miPortfolioShares"), QStringLiteral("Доли портфеля"), false);
  add(QStringLiteral("miIncomesRating"), QStringLiteral("Рейтинг доходов"), false);
  add(QStringLiteral("miExpensesRating"), QStringLiteral("Рейтинг расходов"), false);
  FpmDiagrams->addSeparator();
  // The custom diagram starts checked until AnalyticsDiagramSelected or SelectDiagram moves the
  // mark.
  add(cCustomDiagramItem, QStringLiteral("Произвольная диаграмма"), true)->setChecked(true);
}

void TsxMainHotLinks::ResolveGroupMenu(const TsxHotLinkDef& ADef, TsxMenuCarouselItem* AItem)
{
  // Only group-menu links without a popup yet are resolved. Once a menu is found it is kept, so
  // the lookup repeats on each click until it succeeds.
  if (ADef.Click != TsxHotLinkClick::hlcGroupMenu || AItem->PopupMenu() || !FForm.OperationMenus())
    return;
  if (QMenu* menu = FForm.OperationMenus()->GroupMenu(ADef.Target))
    AItem->SetPopupMenu(menu);
}

void TsxMainHotLinks::DisableUnusableGroupMenu(const TsxHotLinkDef& ADef, TsxMenuCarouselItem* AItem)
{
  QMenu* menu = AItem->PopupMenu();
  const auto* accounting = FForm.App() ? FForm.App()->Supports<TsxAccountingService>() : nullptr;
  // Nothing changes when there is no menu or accounting service, or when GroupMenuUsable accepts
  // the target in the current mode; the mode is passed as true only for macmAdvanced.
  if (!menu || !accounting ||
      sxCarouselGroups::GroupMenuUsable(ADef.Target,
                                        accounting->GetAccountingMode() == TsxMoneyAccountingMode::macmAdvanced))
    return;
  // The menu is shared with the row menus: its items come back as they were once it closes.
  QList<QPointer<QAction>> disabled;
  // Only items enabled now are disabled and remembered, so items already disabled stay that way
  // after the menu closes.
  for (QAction* action : menu->actions())
    if (action->isEnabled() && !action->isSeparator()) {
      action->setEnabled(false);
      disabled.append(action);
    }
  // QPointer skips actions deleted in the meantime. SingleShotConnection drops the connection
  // after the first hide, so each opening adds exactly one restore.
  QObject::connect(
    menu, &QMenu::aboutToHide, menu,
    [disabled] {
      for (const QPointer<QAction>& action : disabled)
        if (action)
          action->setEnabled(true);
    },
    Qt::SingleShotConnection);
}

void TsxMainHotLinks::LinkClicked(const TsxHotLinkDef& ADef, TsxMenuCarouselItem* AItem)
{
  // Actions may be null; the kinds that call it directly then do nothing, and TriggerAction checks
  // for it on its own.
  TsxMainActions* actions = FForm.Actions();
  switch (ADef.Click) {
  case TsxHotLinkClick::hlcNewIncome:
    if (actions)
      actions->NewIncome();
    break;
  case TsxHotLinkClick::hlcNewExpense:
    if (actions)
      actions->NewExpense();
    break;
  case TsxHotLinkClick::hlcGroupMenu:
    // The link opens the menu right after this handler.
    ResolveGroupMenu(ADef, AItem);
    DisableUnusableGroupMenu(ADef, AItem);
    break;
  // The diagrams item needs nothing here, because its popup menu was attached when the item was
  // created.
  case TsxHotLinkClick::hlcDiagrams:
    break;
  case TsxHotLinkClick::hlcAddTag:
    if (actions)
      actions->AddTag();
    break;
  case TsxHotLinkClick::hlcAddTagGroup:
    if (actions)
      actions->AddTagGroup();
    break;
  case TsxHotLinkClick::hlcCreditRepayment:
    if (FForm.OperationMenus())
      FForm.OperationMenus()->CreditRepayment();
    break;
  case TsxHotLinkClick::hlcAction:
    TriggerAction(ADef.Target);
    break;
  }
}

void TsxMainHotLinks::TriggerAction(const QString& AName) const
{
  if (QAction* action = FForm.Actions() ? FForm.Actions()->Action(AName) : nullptr)
    action->trigger();
}

void TsxMainHotLinks::ArrangeHotLinks()
{
  // Resize events and centre-group changes can both call this, so it returns while there is no
  // carousel.
  if (!FCarousel)
    return;
  const int width = FCarousel->width();
  const int height = FCarousel->height();
  // The year link is pinned to the right edge and the menu link to the left, each centred
  // vertically. For example, a 48-pixel carousel and a 20-pixel link give y = (48 - 20) / 2 = 14.
  if (TsxYearLink* year = FForm.YearLink()) {
    year->adjustSize();
    year->move(width - year->width(), (height - year->height()) / 2);
    year->raise();
  }
  FlnkMenu->adjustSize();
  FlnkMenu->move(0, (height - FlnkMenu->height()) / 2);

  // Where the cheque and transfer links go is decided by sxCarouselGroups::ArrangeHotLinks from
  // these facts; this method only applies the result.
  TsxHotLinksFacts facts;
  facts.CenterGroup = FCarousel->CenterGroupName();
  facts.WindowWidth = FForm.width();
  if (const auto* accounting = FForm.App() ? FForm.App()->Supports<TsxAccountingService>() : nullptr)
    facts.AllYearsMode = accounting->GetAllYearsMode();
  // ShowsAllYears is read from the year combo's text, apart from the service's AllYearsMode.
  facts.ShowsAllYears = FForm.YearCombo() && FForm.YearCombo()->currentText() == sxYearSelection::cAllYears;
  facts.ChequeWidth = FlnkCheque->width();
  const TsxHotLinksPlaces places = sxCarouselGroups::ArrangeHotLinks(facts);
  // raise keeps both links above the carousel's other children.
  for (TsxHyperlink* link : {FlnkCheque, FlnkTransfer}) {
    link->setVisible(places.Visible);
    link->raise();
  }
  // Hidden links keep their old positions.
  if (!places.Visible)
    return;
  FlnkCheque->move(places.ChequeLeft, (height - FlnkCheque->height()) / 2);
  FlnkTransfer->move(places.TransferLeft, (height - FlnkTransfer->height()) / 2);
}

void TsxMainHotLinks::MoneyPageChanged()
{
  if (!FPages || !FCarousel)
    return;
  // On failure, the default menu item is set first and the exception is then re-raised through the
  // notificator with a message prefix.
  try {
    TsxPageFacts facts;
    facts.Page = FPages->ActiveMoneyPage();
    facts.InternalName = FPages->ActivePageName();
    facts.FilterRow = FilterRowOf(*FPages);
    // A page with no group leaves the centre group as it was.
    if (const std::optional<QString> group = GroupForPage(facts))
      FCarousel->SetCenterGroupName(*group);
  } catch (const std::exception& E) {
    SetActivePagesMenuItemAsDefault();
    sxNotificator::ReRaiseCurrent(QStringLiteral("Menu update on page change failed: ") + sxExceptionMessage(E));
  }
  // The default tab-list item follows the active page on the normal path too.
  SetActivePagesMenuItemAsDefault();
}

void TsxMainHotLinks::SetActivePagesMenuItemAsDefault()
{
  if (!FPages || !FForm.App())
    return;
  // The service is looked up and cast on every call; when it is some other type, nothing happens.
  if (auto* menu = dynamic_cast<TsxTabListMenuService*>(FForm.App()->Service(TsxAppServiceKind::askAppMenus)))
    menu->SetMenuItemByAppointmentAsDetault(FPages->ActivePageName());
}

void TsxMainHotLinks::CompactViewChanged()
{
  const auto* mainForm = FForm.App() ? FForm.App()->Supports<IsxAppMainFormService>() : nullptr;
  // The tool column is hidden only in the compact view; without an app or the service it stays
  // shown.
  FpnlToolButtons->setVisible(!mainForm || !mainForm->GetCompactView());
}

void TsxMainHotLinks::SelectDiagram(QAction* AItem)
{
  if (!AItem)
    return;
  // The mark is set even when no code follows, so the menu still shows the choice.
  AItem->setChecked(true);
  const QByteArray code = DiagramCodeOf(AItem->objectName());
  // An empty code, or no analytics page, leaves the analytics untouched.
  if (!code.isEmpty() && FPages && FPages->Analytics())
    FPages->Analytics()->SelectDiagram(code);
}

void TsxMainHotLinks::AnalyticsDiagramSelected()
{
  if (!FPages || !FPages->Analytics())
    return;
  // Every named item is a candidate, hidden ones included; the separator has no name and is
  // skipped.
  QStringList names;
  for (QAction* item : FpmDiagrams->actions())
    if (!item->objectName().isEmpty())
      names.append(item->objectName());
  const QString name = DiagramItemOf(FPages->Analytics()->SelectedDiagram(), names);
  // The matching item is checked and the exclusive group clears the previous mark; a name that
  // matches nothing changes no mark.
  for (QAction* item : FpmDiagrams->actions())
    if (item->objectName() == name)
      item->setChecked(true);
}
