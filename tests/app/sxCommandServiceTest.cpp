// The command service and its menus: which repository and builder a subject gets, the backup
// and period-column menus, the plain action menu (order, colours, closing after an action),
// and the long press on a summed cell of the money control, which lists exactly the
// operations behind the cell and edits or deletes them so that every total follows.

#include "app/sxActionCommands.h"
#include "app/sxActionContext.h"
#include "app/sxActionList.h"
#include "app/sxActionsMenu.h"
#include "app/sxCommandService.h"
#include "app/sxBackupsControl.h"
#include "app/sxBackupsList.h"
#include "app/sxOperationsPopupList.h"
#include "app/sxOperationsService.h"

#include "core/sxExceptions.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxVisualNode.h"
#include "money/sxAccountingGroups.h"
#include "money/sxPortfolioControl.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"

#include "sxAppTestFakes.h"
#include "sxServiceGrids.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

using namespace sxAppTest;

namespace {

// --- subjects ---------------------------------------------------------------------------

class TsxPlainSubject : public IsxActionSubject
{
public:
  // The simplest subject, which has no entity; every other fake subject here derives from it.
  std::shared_ptr<IsxEntity> GetEntity() override { return nullptr; }
};

// A configurable category with no entity, whose repository depends only on the owner kind given
// with it.
class TsxCategorySubject : public TsxPlainSubject, public IsxConfigurableEntityInstance
{
public:
  bool IsConfigurated() const override { return false; }
  void InitConfigurator() override {}
  void SaveConfigurator() override {}
  void InitGroupConfigurator() override {}
  void SaveGroupConfigurator() override {}
  bool IsRemovable() const override { return true; }
  bool IsShown() const override { return true; }
  bool IsAvailable() const override { return true; }
  bool HasParentEntity() const override { return false; }
  bool HasChildEntities() const override { return false; }
  bool OfficiallyAdded() const override { return true; }
  bool UserbyAdded() const override { return false; }
  IsxEntityProperties* GetUserConfigProperties() override { return nullptr; }
};

// Counts as an account only because it implements IsxAccount.
class TsxAccountSubject : public TsxPlainSubject, public IsxAccount
{};

// A row subject with no parent row, handed out by the fake node.
class TsxSubjectRow : public IsxActionRow, public TsxPlainSubject
{
public:
  IsxActionRow* GetParentRow() const override { return nullptr; }
};

class TsxFakeNode : public IsxActionNode
{
public:
  // Row is const but hands out a non-const pointer, which is why FRow is mutable.
  IsxActionRow* Row() const override { return &FRow; }
  mutable TsxSubjectRow FRow;
};

// A period column titled with a month that belongs to no grid, so column actions find nothing to
// resize.
class TsxFakeCol : public IsxActionCol
{
public:
  QString Title() const override { return QStringLiteral("Январь"); }
  QObject* GetOwnerGrid() const override { return nullptr; }
};

// The titles of a list, top to bottom.
QStringList Titles(const std::shared_ptr<IsxActionList>& AList, IsxActionSubject* ASubj)
{
  // Like the menu titles helper of the category tests, but titles are asked with no context; each
  // id must resolve to an action.
  QStringList ids;
  AList->GetActions(ids);
  QStringList titles;
  for (const QString& id : ids)
    titles.append(AList->GetAction(QUuid::fromString(id))->GetTitle(nullptr, ASubj));
  return titles;
}

} // namespace

// --- which repository, which builder ------------------------------------------------------

TEST(CommandRules, EachSubjectGetsTheRepositoryAndBuilderOfWhatItIs)
{
  using K = TsxActionRepositoryKind;
  using O = TsxEntityOwnerKind;
  TsxPlainSubject plain;
  TsxCategorySubject category;
  TsxAccountSubject account;
  TsxBackupSubject backup(QStringLiteral("2024-08-14 10-00-00"));
  TsxFakeNode fakeNode;
  // Wraps the fake node as a cell subject, and the next lines wrap the fake column as a column
  // subject.
  TsxActionSubjectNode node(&fakeNode);
  TsxFakeCol fakeCol;
  TsxActionSubjectColumn column(&fakeCol);
  struct TsxCase
  {
    const char* Name;
    IsxActionSubject* Subject;
    O Owner;
    bool FromPopupList;
    K Repository;
    bool OperationsListBuilder;
  };
  // A category goes by its owner: money control, portfolio and other owners all go to the money
  // control's repository, tags to tags. Inside a pop-up list every subject goes to the pop-up list
  // repository. Only a cell outside a pop-up list uses the operations list builder, and a plain or
  // null subject gets none.
  const TsxCase cases[] = {
    {"category of the money control", &category, O::eokMoneyControl, false, K::arkMoneyControl, false},
    {"portfolio category shown in the money control", &category, O::eokPortfolio, false, K::arkMoneyControl, false},
    {"category of the tags control", &category, O::eokTags, false, K::arkTags, false},
    {"category of no pages' repository", &category, O::eokOther, false, K::arkMoneyControl, false},
    {"account", &account, O::eokPortfolio, false, K::arkPortfolio, false},
    {"backup", &backup, O::eokOther, false, K::arkBackups, false},
    {"cell", &node, O::eokOther, false, K::arkOperationsPopupList, true},
    {"cell inside a pop-up list", &node, O::eokOther, true, K::arkOperationsPopupList, false},
    {"anything inside a pop-up list", &plain, O::eokOther, true, K::arkOperationsPopupList, false},
    {"period column", &column, O::eokOther, false, K::arkPeriodColumns, false},
    {"plain subject", &plain, O::eokOther, false, K::arkNone, false},
    {"no subject", nullptr, O::eokOther, false, K::arkNone, false},
  };
  for (const TsxCase& c : cases) {
    EXPECT_EQ(sxCommandRules::RepositoryFor(c.Subject, c.Owner, c.FromPopupList), c.Repository) << c.Name;
    EXPECT_EQ(sxCommandRules::UsesOperationsListBuilder(c.Subject, c.FromPopupList), c.OperationsListBuilder) << c.Name;
  }
}

// --- the small repositories ---------------------------------------------------------------

TEST(BackupActions, TheMenuListsDeleteAboveRestoreAndEachNamesItsBackup)
{
  // Backups need no owner, so the actions are made with a null one.
  auto actions = TsxCustomActions::Make<TsxBackupActions>(nullptr);
  actions->SetupActionList();
  QStringList restored;
  QStringList removed;
  actions->SetOnRestoreBackup([&](QObject*, const QString& AName) { restored.append(AName); });
  actions->SetOnRemoveBackup([&](QObject*, const QString& AName) { removed.append(AName); });
  TsxBackupSubject backup(QStringLiteral("2024-08-14 10-00-00"));
  TsxActionContext context(nullptr);
  const std::shared_ptr<IsxActionList> list = actions->GetActionsFor(&context, &backup);
  ASSERT_TRUE(list);
  // Delete is listed above restore, and each action passes the backup's name to its callback.
  EXPECT_EQ(Titles(list, &backup), (QStringList{QStringLiteral("Удалить"), QStringLiteral("Восстановить")}));
  EXPECT_TRUE(list->PerformAction(&context, cmdRestoreBackup, &backup));
  EXPECT_EQ(restored, QStringList{backup.BackupName()});
  EXPECT_TRUE(removed.isEmpty());
  EXPECT_TRUE(list->PerformAction(&context, cmdDelete, &backup));
  EXPECT_EQ(removed, QStringList{backup.BackupName()});

  TsxPlainSubject plain;
  // The repository gives no menu to a non-backup subject.
  EXPECT_FALSE(actions->GetActionsFor(&context, &plain)) << "only backups get the menu";
  // The list's actions still refuse a non-backup by throwing EsxException.
  EXPECT_THROW(list->PerformAction(&context, cmdRestoreBackup, &plain), EsxException);
  EXPECT_THROW(list->PerformAction(&context, cmdDelete, &plain), EsxException);
  // The counts stay at one each, so neither callback ran before the throws.
  EXPECT_EQ(restored.size(), 1);
  EXPECT_EQ(removed.size(), 1);
}

TEST(PeriodColumnsActions, TheMenuListsSameWidthAutosizeAllAndAutosizeAndIgnoresOtherGrids)
{
  auto actions = TsxCustomActions::Make<TsxPeriodColumnsPopupListActions>(nullptr);
  actions->SetupActionList();
  TsxFakeCol fakeCol;
  TsxActionSubjectColumn column(&fakeCol);
  TsxActionContext context(nullptr);
  const std::shared_ptr<IsxActionList> list = actions->GetActionsFor(&context, &column);
  ASSERT_TRUE(list);
  // Three column items in this order: same width for all, autosize all, autosize.
  EXPECT_EQ(Titles(list, &column), (QStringList{QStringLiteral("Такая же ширина для всех"),
                                                 QStringLiteral("Автоширина для всех"), QStringLiteral("Автоширина")}));
  // A column of no grid, and a grid without the money control's columns: nothing happens.
  EXPECT_NO_THROW(list->PerformAction(&context, cmdSameWidthForAll, &column));
  QWidget plainWidget;
  // A widget with no money control columns is left alone at any width.
  EXPECT_NO_THROW(TsxPeriodColumnsPopupListActions::SetPeriodColumnsWidth(&plainWidget, 50));
}

TEST(OperationsPopupListActions, OnlyCellsGetEditAndDeleteAndAnythingElseIsAnError)
{
  auto actions = TsxCustomActions::Make<TsxOperationsPopupListActions>(nullptr);
  actions->SetupActionList();
  int edits = 0;
  int deletes = 0;
  actions->SetOnEditOp([&](IsxActionContext*, IsxActionSubject*, bool&) { ++edits; });
  actions->SetOnDeleteOp([&](IsxActionContext*, IsxActionSubject*, bool&) { ++deletes; });
  TsxFakeNode fakeNode;
  TsxActionSubjectNode node(&fakeNode);
  TsxPlainSubject plain;
  TsxActionContext context(nullptr);
  const std::shared_ptr<IsxActionList> list = actions->GetActionsFor(&context, &node);
  ASSERT_TRUE(list);
  // Cells get delete and change; "Изменить" is the cmdProperties action, which calls OnEditOp.
  EXPECT_EQ(Titles(list, &node), (QStringList{QStringLiteral("Удалить"), QStringLiteral("Изменить")}));
  EXPECT_FALSE(actions->GetActionsFor(&context, &plain));
  list->PerformAction(&context, cmdProperties, &node);
  list->PerformAction(&context, cmdDelete, &node);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(deletes, 1);
  // A non-cell throws, and neither callback runs, so the total stays at the two calls made on the
  // cell.
  EXPECT_THROW(list->PerformAction(&context, cmdProperties, &plain), EsxException);
  EXPECT_THROW(list->PerformAction(&context, cmdDelete, &plain), EsxException);
  EXPECT_EQ(edits + deletes, 2);
}

// --- the plain action menu ----------------------------------------------------------------

namespace {

// A repository with one list for every subject: Properties added first, then Delete. Ran records
// which of them ran.
class TsxMenuTestActions : public TsxCustomActions
{
public:
  using TsxCustomActions::TsxCustomActions;
  // CreateNewAction passes a null third argument here, and each action body only records its name
  // in Ran.
  void SetupActionList() override
  {
    Properties = CreateNewAction(cmdProperties, QStringLiteral("Свойства..."), nullptr,
                                 [this](IsxActionContext*, IsxAction*, IsxActionSubject*) { Ran.append("properties"); });
    Delete = CreateNewAction(cmdDelete, QStringLiteral("Удалить"), nullptr,
                             [this](IsxActionContext*, IsxAction*, IsxActionSubject*) { Ran.append("delete"); });
    List = std::make_shared<TsxActionList>();
    List->AddAction(Properties);
    List->AddAction(Delete);
  }
  // Returns the one list whatever the context or subject.
  std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext*, IsxActionSubject*) override { return List; }
  std::shared_ptr<TsxAction> Properties;
  std::shared_ptr<TsxAction> Delete;
  std::shared_ptr<TsxActionList> List;
  QStringList Ran;
};

} // namespace

// Items show in reverse order of adding, so Delete, added last, comes first and is painted in the
// warning colour.
TEST(ActionsMenu, ItemsComeLastAddedFirstWithTheDangerousOneInTheWarningColour)
{
  auto actions = TsxCustomActions::Make<TsxMenuTestActions>(nullptr);
  actions->SetupActionList();
  TsxCustomMenuBuilder builder;
  TsxActionContext context(nullptr);
  TsxPlainSubject subject;
  const std::shared_ptr<IsxActionMenu> built = builder.BuildMenu(&context, &subject, actions.get());
  auto* menu = dynamic_cast<TsxActionsMenu*>(built.get());
  ASSERT_TRUE(menu);
  // The context is given the menu before it is shown, as the command service does.
  context.SetMenu(built);
  menu->ShowAt(10, 10);
  const std::vector<TsxActionsMenuItem*> items = menu->Items();
  ASSERT_EQ(items.size(), 2U);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Удалить"));
  EXPECT_EQ(items[1]->text(), QStringLiteral("Свойства..."));
  EXPECT_EQ(items[0]->palette().color(QPalette::WindowText), QColor(0xDE, 0x12, 0x17));
  EXPECT_NE(items[1]->palette().color(QPalette::WindowText), QColor(0xDE, 0x12, 0x17));
  // Showing the menu a second time through the interface keeps its window visible.
  built->ShowAt(0, 0);
  EXPECT_TRUE(menu->Window()->isVisible());
}

// A menu asked to open at the screen's bottom right corner opens inside the screen.
TEST(ActionsMenu, StaysOnTheScreen)
{
  auto actions = TsxCustomActions::Make<TsxMenuTestActions>(nullptr);
  actions->SetupActionList();
  TsxCustomMenuBuilder builder;
  TsxActionContext context(nullptr);
  TsxPlainSubject subject;
  const std::shared_ptr<IsxActionMenu> built = builder.BuildMenu(&context, &subject, actions.get());
  auto* menu = dynamic_cast<TsxActionsMenu*>(built.get());
  ASSERT_TRUE(menu);
  context.SetMenu(built);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Asked to open 5 pixels inside the bottom right corner, the window has to move so all of it
  // fits within availableGeometry.
  menu->ShowAt(screen.right() - 5, screen.bottom() - 5);
  ASSERT_TRUE(menu->Window()->isVisible());
  EXPECT_TRUE(screen.contains(menu->Window()->geometry()))
    << menu->Window()->geometry().x() << "," << menu->Window()->geometry().y() << " on " << screen.width() << "x"
    << screen.height();
}

TEST(ActionsMenu, ChoosingAnItemRunsItsActionAndTheMenuGoesForGood)
{
  auto actions = TsxCustomActions::Make<TsxMenuTestActions>(nullptr);
  actions->SetupActionList();
  TsxCustomMenuBuilder builder;
  TsxActionContext context(nullptr);
  TsxPlainSubject subject;
  std::weak_ptr<IsxActionMenu> watched;
  {
    // The only shared_ptr the test holds ends with this block; the menu stays alive only because
    // showing it keeps it alive.
    const std::shared_ptr<IsxActionMenu> built = builder.BuildMenu(&context, &subject, actions.get());
    watched = built;
    context.SetMenu(built);
    built->ShowAt(10, 10);
  }
  ASSERT_FALSE(watched.expired()) << "a shown menu keeps itself";
  auto* menu = dynamic_cast<TsxActionsMenu*>(watched.lock().get());
  // Items are reversed, so index 1 is Properties; Execute returns true when the action ran.
  EXPECT_TRUE(menu->Items()[1]->ActionObject()->Execute());
  EXPECT_EQ(actions->Ran, QStringList{QStringLiteral("properties")});
  // After the action the context has let the menu go, and no owner is left.
  EXPECT_FALSE(context.GetMenu()) << "the context let the menu go";
  EXPECT_TRUE(watched.expired()) << "the menu is gone";
}

TEST(ActionsMenu, ADisabledItemRunsNothingButStillClosesTheMenu)
{
  auto actions = TsxCustomActions::Make<TsxMenuTestActions>(nullptr);
  // Set before SetupActionList, so every action built from here on answers disabled.
  actions->SetOnGetActionIsEnabled([](IsxActionContext*, IsxAction*, IsxActionSubject*, bool& AEnabled) { AEnabled = false; });
  actions->SetupActionList();
  TsxCustomMenuBuilder builder;
  TsxActionContext context(nullptr);
  TsxPlainSubject subject;
  std::weak_ptr<IsxActionMenu> watched;
  {
    const std::shared_ptr<IsxActionMenu> built = builder.BuildMenu(&context, &subject, actions.get());
    watched = built;
    context.SetMenu(built);
    built->ShowAt(10, 10);
  }
  auto* menu = dynamic_cast<TsxActionsMenu*>(watched.lock().get());
  EXPECT_FALSE(menu->Items()[0]->isEnabled());
  // Execute on a disabled item returns false and runs nothing, yet the menu is still freed.
  EXPECT_FALSE(menu->Items()[0]->ActionObject()->Execute());
  EXPECT_TRUE(actions->Ran.isEmpty());
  EXPECT_TRUE(watched.expired());
}

// A disabled item looks disabled, the dangerous one too (not in the warning colour), and a
// click on it, which the disabled item itself does not take, runs nothing but closes the menu.
TEST(ActionsMenu, ADisabledItemLooksDisabledAndAClickOnItClosesTheMenu)
{
  auto actions = TsxCustomActions::Make<TsxMenuTestActions>(nullptr);
  bool enabled = false;
  // The flag is captured by reference, so the same repository answers enabled on the first pass
  // and disabled on the second.
  actions->SetOnGetActionIsEnabled(
    [&enabled](IsxActionContext*, IsxAction*, IsxActionSubject*, bool& AEnabled) { AEnabled = enabled; });
  actions->SetupActionList();
  TsxCustomMenuBuilder builder;
  TsxActionContext context(nullptr);
  TsxPlainSubject subject;
  const QColor warning(0xDE, 0x12, 0x17);
  for (const bool itemEnabled : {true, false}) {
    SCOPED_TRACE(itemEnabled ? "enabled" : "disabled");
    enabled = itemEnabled;
    actions->Ran.clear();
    std::weak_ptr<IsxActionMenu> watched;
    {
      const std::shared_ptr<IsxActionMenu> built = builder.BuildMenu(&context, &subject, actions.get());
      watched = built;
      context.SetMenu(built);
      built->ShowAt(10, 10);
    }
    auto* menu = dynamic_cast<TsxActionsMenu*>(watched.lock().get());
    ASSERT_TRUE(menu);
    TsxActionsMenuItem* dangerous = menu->Items()[0];
    TsxActionsMenuItem* plain = menu->Items()[1];
    ASSERT_EQ(dangerous->text(), QStringLiteral("Удалить"));
    EXPECT_EQ(dangerous->isEnabled(), itemEnabled);
    // What the item is painted with: its palette in the group of its state.
    const QColor painted =
      dangerous->palette().color(dangerous->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    if (itemEnabled)
      EXPECT_EQ(painted, warning);
    else
      EXPECT_EQ(painted, plain->palette().color(QPalette::Disabled, QPalette::WindowText)) << "painted as disabled";

    const QPointF at = QRectF(dangerous->rect()).center();
    // The press and the release go straight to the item's widget; a disabled item does not take
    // them, yet the menu must still close.
    QMouseEvent press(QEvent::MouseButtonPress, at, dangerous->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(dangerous, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, dangerous->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(dangerous, &release);
    EXPECT_EQ(actions->Ran, itemEnabled ? QStringList{QStringLiteral("delete")} : QStringList());
    EXPECT_TRUE(watched.expired()) << "the menu stayed open";
    // Flushes the windows left for deferred deletion before the next pass builds a new menu.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The page's zoom reaches a menu that is open, through the controller's "ZoomChanged", and
// stops reaching it once it follows no controller or is gone.
TEST(ActionsMenu, AZoomChangeReachesAnOpenMenuUntilItLeavesTheController)
{
  auto actions = TsxCustomActions::Make<TsxMenuTestActions>(nullptr);
  actions->SetupActionList();
  TsxCustomMenuBuilder builder;
  TsxActionContext context(nullptr);
  TsxPlainSubject subject;
  TsxZoomController zoom;
  std::weak_ptr<IsxActionMenu> watched;
  {
    const std::shared_ptr<IsxActionMenu> built = builder.BuildMenu(&context, &subject, actions.get());
    watched = built;
    context.SetMenu(built);
    // The menu follows this zoom controller until SetZoomController is called again.
    dynamic_cast<TsxActionsMenu&>(*built).SetZoomController(&zoom);
    built->ShowAt(10, 10);
  }
  auto* menu = dynamic_cast<TsxActionsMenu*>(watched.lock().get());
  ASSERT_TRUE(menu);
  // Sizes at the controller's starting zoom, against which the doubled zoom is compared.
  const int fontAtOne = menu->Window()->font().pointSize();
  const int widthAtOne = menu->Window()->width();

  // At zoom 2 the window and the items double their point size, and the window is laid out wider.
  zoom.SetZoom(2.0);
  EXPECT_EQ(menu->Window()->font().pointSize(), 2 * fontAtOne);
  EXPECT_GT(menu->Window()->width(), widthAtOne) << "the items are laid out again at the new size";
  EXPECT_EQ(menu->Items()[0]->font().pointSize(), 2 * fontAtOne);

  // Once detached the menu keeps its doubled size, whatever the controller says.
  menu->SetZoomController(nullptr);
  zoom.SetZoom(1.0);
  EXPECT_EQ(menu->Window()->font().pointSize(), 2 * fontAtOne) << "a menu without a controller keeps its size";

  // Attaching again applies the controller's current zoom of 1.0 at once, back to fontAtOne.
  menu->SetZoomController(&zoom);
  EXPECT_EQ(menu->Window()->font().pointSize(), fontAtOne);
  // Release frees the menu; a later zoom change must not reach it through the controller.
  menu->Release();
  ASSERT_TRUE(watched.expired());
  EXPECT_NO_THROW(zoom.SetZoom(3.0)) << "a menu that is gone is not called";
}

// --- the long press on a summed cell --------------------------------------------------------

namespace {

// Builds the service grids and an app manager with the money operations and command services.
// Tests press and click through Commands and read back what ShownMenu holds.
class CommandServiceTest : public testing::Test
{
protected:
  void SetUp() override
  {
    FPeriod.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
    Grids = std::make_unique<TsxServiceGrids>(FParent.get(), &FPeriod, &FPlans);
    FManager.SetMoneyPages(Grids.get());
    // The money pages are given to the manager first, and the operations service is created before
    // the command service.
    FManager.CreateService(TsxAppServiceKind::askMoneyOps);
    FManager.CreateService(TsxAppServiceKind::askCommands);
    Commands = FManager.Supports<TsxCommandService>();
  }
  void TearDown() override
  {
    // Services are freed before the pages they use are detached, then the grids, the static
    // registries and the parent widget go.
    FManager.FreeServices();
    FManager.SetMoneyPages(nullptr);
    Grids.reset();
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
  }
  // Every sum field gets ASum, so a cell of the category in the month of ADate adds exactly ASum.
  static TsxMoneyOperationInfo Expense(const QUuid& ACategory, TDateTime ADate, double ASum)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = ACategory;
    info.AccountID = cCash;
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    return info;
  }
  // A failing ASSERT only returns from this helper, but the test is still marked failed.
  void Add(const TsxMoneyOperationInfo& AInfo) { ASSERT_NE(Grids->Operations->AddOperation(AInfo), nullptr); }
  // Loads every operation into a fresh set of grids and compares totals, so each incremental
  // change must equal a full reload.
  testing::AssertionResult TotalsMatchARebuild()
  {
    TsxServiceGrids rebuilt(FParent.get(), &FPeriod, &FPlans);
    rebuilt.Reload(Grids->All());
    return SameTotals(Grids->Control, rebuilt.Control);
  }
  // Long-presses the fact cell of the category in the month of ADate; the list it opened.
  TsxFlatOperationsList* LongPress(const QUuid& ACategory, TDateTime ADate)
  {
    TsxMoneyControl* control = Grids->Control;
    // false selects the fact column, not the plan column, of the month holding ADate.
    const int col = control->Columns()->PeriodCol(false, ADate);
    const int row = control->RowIndexOf(control->RowByID(ACategory));
    Commands->NodeLongPressure(control, col, row);
    // Null when no menu opened or the menu shown is not an operations pop-up list.
    auto* list = dynamic_cast<TsxOperationsPopupList*>(Commands->ShownMenu().get());
    return list ? list->OperationsGrid() : nullptr;
  }
  static std::set<QUuid> Listed(TsxFlatOperationsList* AList)
  {
    std::set<QUuid> ids;
    for (int r = 0; r < AList->RowCount(); ++r)
      if (TsxMoneyOperationRow* row = AList->GetOperationRows(r); row && !row->OperationID().isNull())
        ids.insert(row->OperationID());
    return ids;
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<TsxServiceGrids> Grids;
  TsxTestAppManager FManager;
  TsxCommandService* Commands = nullptr;
};

} // namespace

// The first header row whose node in the column carries the menu button, or -1.
static int HeaderRowWithTheMenuButton(TsxMoneyControl& AControl, int ACol)
{
  for (int r = 0; r < AControl.RowCount(); ++r)
    if (TsxCustomNode* node = AControl.GetGridNode(ACol, r);
        node && node->Row()->IsHeader() && node->HasButton(TsxVisualNodeButton::nbnMenu))
      return r;
  return -1;
}

// The food group's August cell sums food's own August operation and bread's under it, and no other
// month or category.
TEST_F(CommandServiceTest, ALongPressOnASummedCellListsExactlyTheOperationsBehindIt)
{
  ASSERT_TRUE(Commands);
  const TsxMoneyOperationInfo a = Expense(cFood, Date(2024, 8, 3), 10);
  const TsxMoneyOperationInfo b = Expense(cBread, Date(2024, 8, 20), 7);
  const TsxMoneyOperationInfo otherMonth = Expense(cFood, Date(2024, 9, 1), 5);
  const TsxMoneyOperationInfo otherCategory = Expense(cJob, Date(2024, 8, 5), 3);
  for (const auto& info : {a, b, otherMonth, otherCategory})
    Add(info);
  // a (food, 10) and b (bread, 7) fall in August, otherMonth is in September and otherCategory is
  // cJob, so only a and b are listed.
  TsxFlatOperationsList* list = LongPress(cFood, Date(2024, 8, 1));
  ASSERT_TRUE(list) << "no pop-up list";
  EXPECT_EQ(Listed(list), (std::set<QUuid>{a.OperationID, b.OperationID}));

  TsxFlatOperationsList* bread = LongPress(cBread, Date(2024, 8, 1));
  ASSERT_TRUE(bread);
  // Bread's own cell lists only b.
  EXPECT_EQ(Listed(bread), (std::set<QUuid>{b.OperationID}));
}

// "Расходы" of December summed an expense and a loan repayment's interest, but the list
// showed the repayment with its whole sum, so its rows did not add up to the figure, and in
// the order the operations were linked. Each row shows the part that counts in the figure,
// says which part it is when it is not the operation's own sum, and the rows go by date.
TEST_F(CommandServiceTest, ALongPressListsThePartOfEachOperationThatCountsInTheFigureByDate)
{
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  // A user-defined consumer loan is added to the portfolio, and fixed ids are given to it and to
  // the money control's consumer loan movement row.
  TsxCustomRow* consumer = portfolio->Credits()->Consumer();
  TsxAppointment kind;
  kind.Name = consumer->Appointment() + ":UserDefined:Car";
  TsxCustomRow* loan = portfolio->GetRow(portfolio->AddNewRow(&kind, consumer));
  ASSERT_NE(loan, nullptr);
  loan->SetID(Fixed(20));
  TsxCustomRow* movement = Grids->Control->Movement()->Loans()->Consumer();
  movement->SetID(Fixed(21));

  const TsxMoneyOperationInfo late = Expense(cFood, Date(2024, 12, 20), 300);
  TsxMoneyOperationInfo repayment;
  repayment.OperationID = QUuid::createUuid();
  repayment.OperationType = TsxMoneyOperationType::mtpPortfolioDecPos;
  repayment.CategoryID = movement->ID();
  repayment.AccountID = cCash;
  repayment.PortfolioCategoryID = loan->ID();
  repayment.OperationDate = Date(2024, 12, 10);
  // The repayment moves 25000 on the loan, of which ChargeCurrencySum 3000 is the part that counts
  // in expenses.
  repayment.Sum = repayment.AccSum = repayment.TransferSum = repayment.CurrencySum = -25000;
  repayment.CurrencyRate = repayment.AccRate = repayment.TransferRate = 1;
  repayment.ChargeCurrencySum = 3000;
  const TsxMoneyOperationInfo early = Expense(cBread, Date(2024, 12, 3), 2000);
  for (const auto& info : {late, repayment, early})
    Add(info);

  TsxMoneyControl* control = Grids->Control;
  const int col = control->Columns()->PeriodCol(false, Date(2024, 12, 1));
  const int row = control->RowIndexOf(control->Expenses());
  // The December expenses figure is 2000 + 3000 + 300 = 5300: the interest counts, but not the
  // 25000.
  ASSERT_DOUBLE_EQ(control->GetGridNode(col, row)->Value(), 5300) << "the figure pressed";
  Commands->NodeLongPressure(control, col, row);
  auto* menu = dynamic_cast<TsxOperationsPopupList*>(Commands->ShownMenu().get());
  ASSERT_TRUE(menu);
  TsxFlatOperationsList* list = menu->OperationsGrid();
  TsxMoneyOperationsGridColumns* columns = list->Columns();
  struct TsxListed
  {
    QUuid ID;
    double Sum;
    QString Part;
    bool operator==(const TsxListed&) const = default;
  };
  std::vector<TsxListed> listed;
  for (int r = 0; r < list->RowCount(); ++r)
    if (TsxMoneyOperationRow* operation = list->GetOperationRows(r); operation && !operation->OperationID().isNull())
      listed.push_back({operation->OperationID(), operation->GetNode(columns->FactSumms()->GetIndex())->Value(),
                        operation->GetNode(columns->Comments()->GetIndex())->Text()});
  // The figure sums three categories: each row names its own, and the part that counts.
  const QString bread = control->RowByID(cBread)->Title();
  const QString food = control->RowByID(cFood)->Title();
  ASSERT_EQ(listed.size(), 3u);
  // " · Проценты" is 11 characters, so a longer text also names the category in front of the part.
  const QString interest = listed[1].Part;
  EXPECT_TRUE(interest.endsWith(QStringLiteral(" · Проценты")) && interest.size() > 11) << interest.toStdString();
  // Rows go by date: bread on the 3rd at 2000, the repayment on the 10th at its 3000 interest,
  // food on the 20th at 300.
  const std::vector<TsxListed> expected = {{early.OperationID, 2000, bread},
                                           {repayment.OperationID, 3000, interest},
                                           {late.OperationID, 300, food}};
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(columns->Comments()->Visible()) << "the part is said";

  // A figure of one category without such parts or comments lists no column for them.
  TsxFlatOperationsList* plain = LongPress(cBread, Date(2024, 12, 1));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->Columns()->Comments()->Visible());
}

// Three rows of one day looked alike: each says its comment, and its category where the figure
// sums more than one.
TEST_F(CommandServiceTest, TheRowsOfALongPressListSayTheirCategoryAndComment)
{
  ASSERT_TRUE(Commands);
  // On one day, milk has a comment and loaf none, the basket's comment is padded with spaces, and
  // the next day's bun comment spans lines.
  TsxMoneyOperationInfo milk = Expense(cBread, Date(2024, 12, 14), 300);
  milk.Comment = QStringLiteral("молоко");
  TsxMoneyOperationInfo loaf = Expense(cBread, Date(2024, 12, 14), 200);
  TsxMoneyOperationInfo basket = Expense(cFood, Date(2024, 12, 14), 1600);
  basket.Comment = QStringLiteral("  корзина  ");
  // A comment typed on several lines reads as one line in the row.
  TsxMoneyOperationInfo bun = Expense(cBread, Date(2024, 12, 15), 50);
  bun.Comment = QStringLiteral("булка\nс маком\r\n");
  for (const auto& info : {milk, loaf, basket, bun})
    Add(info);
  const QString bread = Grids->Control->RowByID(cBread)->Title();
  const QString food = Grids->Control->RowByID(cFood)->Title();
  struct TsxCase
  {
    const char* Name;
    QUuid Pressed;
    std::map<QUuid, QString> Notes;
  };
  // The bread cell shows comments alone: trimmed, line breaks as single spaces, and empty for
  // loaf. The food cell puts each row's category title before " · " and the comment, and shows the
  // title alone for loaf.
  const TsxCase cases[] = {
    {"one category: the comments alone",
     cBread,
     {{milk.OperationID, "молоко"}, {loaf.OperationID, ""}, {bun.OperationID, "булка с маком"}}},
    {"two categories: each row's category, then its comment",
     cFood,
     {{milk.OperationID, bread + " · молоко"},
      {loaf.OperationID, bread},
      {basket.OperationID, food + " · корзина"},
      {bun.OperationID, bread + " · булка с маком"}}},
  };
  for (const TsxCase& c : cases) {
    TsxFlatOperationsList* list = LongPress(c.Pressed, Date(2024, 12, 1));
    ASSERT_TRUE(list) << c.Name;
    const int comments = list->Columns()->Comments()->GetIndex();
    std::map<QUuid, QString> notes;
    for (int r = 0; r < list->RowCount(); ++r)
      if (TsxMoneyOperationRow* operation = list->GetOperationRows(r); operation && !operation->OperationID().isNull())
        notes[operation->OperationID()] = operation->GetNode(comments)->Text();
    EXPECT_EQ(notes, c.Notes) << c.Name;
    // The comments column shows in both cases, since each cell has comments to show.
    EXPECT_TRUE(list->Columns()->Comments()->Visible()) << c.Name;
  }
}

TEST_F(CommandServiceTest, ALongPressOnACellThatSumsNothingShowsNothing)
{
  ASSERT_TRUE(Commands);
  TsxMoneyControl* control = Grids->Control;
  const int row = control->RowIndexOf(control->RowByID(cFood));
  // Column 0 holds titles and sums nothing, so a long press there opens no menu.
  Commands->NodeLongPressure(control, 0, row); // the title column
  EXPECT_FALSE(Commands->ShownMenu());
}

TEST_F(CommandServiceTest, DeletingAndEditingFromTheListChangeTheCellItsGroupAndEveryTotal)
{
  ASSERT_TRUE(Commands);
  const TsxMoneyOperationInfo a = Expense(cBread, Date(2024, 8, 3), 10);
  const TsxMoneyOperationInfo b = Expense(cBread, Date(2024, 8, 20), 7);
  Add(a);
  Add(b);
  TsxCustomNode* breadCell = Grids->Cell(cBread, false, Date(2024, 8, 1));
  TsxCustomNode* foodCell = Grids->Cell(cFood, false, Date(2024, 8, 1));
  ASSERT_DOUBLE_EQ(breadCell->Value(), 17);

  TsxFlatOperationsList* list = LongPress(cBread, Date(2024, 8, 1));
  ASSERT_TRUE(list);
  const int rowOfA = list->OperationByID(a.OperationID);
  ASSERT_GE(rowOfA, 0);
  // Only the left button deletes; a right-button delete leaves the bread cell at 10 + 7 = 17.
  list->DeleteOperationAt(rowOfA, Qt::RightButton);
  EXPECT_DOUBLE_EQ(breadCell->Value(), 17) << "a right click deletes nothing";
  list->DeleteOperationAt(rowOfA, Qt::LeftButton);
  // After a is deleted, bread and its food group both drop to 7.
  EXPECT_DOUBLE_EQ(breadCell->Value(), 7);
  EXPECT_DOUBLE_EQ(foodCell->Value(), 7);
  EXPECT_TRUE(TotalsMatchARebuild());

  // The list is asked for again by a new long press rather than reused after the delete.
  list = LongPress(cBread, Date(2024, 8, 1));
  ASSERT_TRUE(list);
  // Opening a row focuses its operation in the operations grid; the edit below then goes through
  // that grid's OnEditRequest.
  list->OpenOperationAt(list->OperationByID(b.OperationID));
  TsxMoneyOperations* operations = Grids->Operations;
  ASSERT_EQ(operations->FocusedRow(), operations->GetOperationRows(operations->OperationByID(b.OperationID)))
    << "editing shows the operation in the operations list";
  // The user changes the sum there and confirms.
  operations->SetOnEditRequest([](QObject*, TsxMoneyOperationInfo& AInfo) { AInfo.Result = true; });
  // The callback confirms without changing the sum, so the 12.0 given to EditOperationRequest
  // becomes b's sum and both cells show 12.
  ASSERT_TRUE(operations->EditOperationRequest(b.OperationID, 12.0));
  EXPECT_DOUBLE_EQ(breadCell->Value(), 12);
  EXPECT_DOUBLE_EQ(foodCell->Value(), 12);
  EXPECT_TRUE(TotalsMatchARebuild());
}

// The list is a window the operations can be read in: as wide as the cell's column and as
// high as its rows, not the single pixel of a grid that was never laid out.
TEST_F(CommandServiceTest, TheListOfALongPressIsSizedToItsOperations)
{
  ASSERT_TRUE(Commands);
  Add(Expense(cBread, Date(2024, 8, 3), 10));
  Add(Expense(cBread, Date(2024, 8, 20), 7));
  // The food cell covers the two bread operations, so the list has a title row and two operation
  // rows.
  TsxFlatOperationsList* list = LongPress(cFood, Date(2024, 8, 1));
  ASSERT_TRUE(list);
  auto* menu = dynamic_cast<TsxOperationsPopupList*>(Commands->ShownMenu().get());
  ASSERT_TRUE(menu && menu->Window());
  const int sourceWidth =
    Grids->Control->GetCol(Grids->Control->Columns()->PeriodCol(false, Date(2024, 8, 1)))->Width();
  const QSize size = menu->Window()->size();
  // The window takes the content's own size, and the grid inside fills it.
  EXPECT_EQ(size, menu->ContentSize());
  EXPECT_GT(size.width(), sourceWidth) << "the date and the sum side by side";
  // A title row and two operations, each at least 17 pixels high (neighbours share a line).
  EXPECT_GE(size.height(), 3 * 16 + 1);
  EXPECT_EQ(list->size(), size);
  menu->Release();
}

// 121 operations behind one cell made a list 2 075 pixels high that ran off the screen from its
// top: the list keeps to the screen under the cell, with a scroll bar, and the wheel brings its
// last row into view.
TEST_F(CommandServiceTest, ALongListOfALongPressKeepsToTheScreenAndTheWheelReachesItsLastRow)
{
  ASSERT_TRUE(Commands);
  // Days cycle through 1 to 28 of August and the sums run from 1 to 121, so all 121 fall in the
  // one August cell.
  for (int i = 0; i < 121; ++i)
    Add(Expense(cBread, Date(2024, 8, 1 + i % 28), 1 + i));
  TsxFlatOperationsList* list = LongPress(cFood, Date(2024, 8, 1));
  ASSERT_TRUE(list);
  auto* menu = dynamic_cast<TsxOperationsPopupList*>(Commands->ShownMenu().get());
  ASSERT_TRUE(menu && menu->Window());
  QWidget* window = menu->Window();
  const QRect screen = window->screen()->availableGeometry();
  // The content must be taller than the screen, or the checks below would not test clipping.
  ASSERT_GT(menu->ContentSize().height(), screen.height()) << "the list must be longer than the screen";
  EXPECT_TRUE(screen.contains(window->geometry())) << "window " << window->geometry().y() << "+"
                                                   << window->geometry().height() << " on " << screen.height();
  EXPECT_EQ(list->height(), window->height());
  QScrollBar* bar = menu->VertScrollBar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isHidden()) << "no scroll bar";
  // The scroll bar sits just right of the list, starting at the column after its last one.
  EXPECT_EQ(bar->geometry().left(), list->geometry().right() + 1);
  // The last row in display order, rolled into view by the wheel.
  TsxCustomRow* last = nullptr;
  for (int r = 0; r < list->RowCount(); ++r)
    if (TsxCustomRow* row = list->GetRow(r); row && (!last || row->VisualIndex() > last->VisualIndex()))
      last = row;
  ASSERT_TRUE(last);
  TsxCustomNode* lastNode = list->NodeIn(last, list->Columns()->FactSumms());
  // Shown when the node's display rect lies wholly inside the list's height.
  const auto shown = [&] {
    const QRect rect = list->NodeRectToDisplayRect(lastNode);
    return rect.top() >= 0 && rect.bottom() < list->height();
  };
  EXPECT_FALSE(shown());
  for (int turn = 0; turn < 400 && !shown(); ++turn) {
    const QPointF at(list->width() / 2, list->height() / 2);
    // Each event is one notch of the wheel downwards, a delta of -120; 400 turns bound the loop.
    QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list, &wheel);
  }
  EXPECT_TRUE(shown()) << "the wheel did not reach the last row";
  menu->Release();
}

// The list's own menu ("Удалить", "Изменить" on a row) works on the row's operation, and the
// list stays open under it until it is chosen.
TEST_F(CommandServiceTest, TheListsOwnMenuDeletesAndChangesTheRowsOperation)
{
  ASSERT_TRUE(Commands);
  const TsxMoneyOperationInfo a = Expense(cBread, Date(2024, 8, 3), 10);
  const TsxMoneyOperationInfo b = Expense(cBread, Date(2024, 8, 20), 7);
  Add(a);
  Add(b);
  TsxCustomNode* foodCell = Grids->Cell(cFood, false, Date(2024, 8, 1));
  TsxMoneyOperations* operations = Grids->Operations;
  QStringList edited;
  operations->SetOnEditRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) {
    edited << AInfo.OperationID.toString();
    // The edit callback sets every sum field of the edited operation to 12 and confirms.
    AInfo.Sum = AInfo.AccSum = AInfo.CurrencySum = AInfo.TransferSum = 12;
    AInfo.Result = true;
  });
  const struct
  {
    const char* Item;
    QUuid Operation;
    double Food;
  } steps[] = {{"Удалить", a.OperationID, 7}, {"Изменить", b.OperationID, 12}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Item);
    TsxFlatOperationsList* list = LongPress(cBread, Date(2024, 8, 1));
    ASSERT_TRUE(list);
    auto* listMenu = dynamic_cast<TsxOperationsPopupList*>(Commands->ShownMenu().get());
    const int row = list->OperationByID(step.Operation);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(Commands->NodeContextMenu(list, list->Columns()->FactSumms()->GetIndex(), row));
    auto* menu = dynamic_cast<TsxActionsMenu*>(Commands->ShownMenu().get());
    ASSERT_TRUE(menu);
    // The row's menu is a new actions menu, and the pop-up list stays open under it.
    ASSERT_NE(menu, listMenu);
    EXPECT_TRUE(listMenu->Window() && listMenu->Window()->isVisible()) << "the list stays under its menu";
    TsxActionsMenuItem* item = nullptr;
    for (TsxActionsMenuItem* candidate : menu->Items())
      if (candidate->text() == QString::fromUtf8(step.Item))
        item = candidate;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->ActionObject()->Execute());
    EXPECT_DOUBLE_EQ(foodCell->Value(), step.Food);
    EXPECT_TRUE(TotalsMatchARebuild());
    // Flushes deferred deletions so the next step's long press starts with no stale windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Only b went through the edit dialog; the delete step asked no dialog.
  EXPECT_EQ(edited, QStringList{b.OperationID.toString()});
}

// A double click on a row changes its operation through a dialog, whose event loop may free the
// closed list while the list's grid is still in its double-click handler: the grid and the menu
// are kept until the handler returned, and freed afterwards.
TEST_F(CommandServiceTest, AListClosedWhileItsRowsDialogRunsIsFreedOnlyAfterTheDoubleClick)
{
  ASSERT_TRUE(Commands);
  const TsxMoneyOperationInfo a = Expense(cBread, Date(2024, 8, 3), 10);
  Add(a);
  TsxCustomNode* breadCell = Grids->Cell(cBread, false, Date(2024, 8, 1));
  TsxFlatOperationsList* list = LongPress(cBread, Date(2024, 8, 1));
  ASSERT_TRUE(list);
  std::weak_ptr<IsxActionMenu> watched = Commands->ShownMenu();
  // QPointers go null when their widget is deleted, which is how the test sees when the window and
  // the grid are freed.
  QPointer<QWidget> window = dynamic_cast<TsxActionsMenu&>(*watched.lock()).Window();
  QPointer<TsxFlatOperationsList> grid = list;
  ASSERT_TRUE(window);
  int dialogs = 0;
  Grids->Operations->SetOnEditRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) {
    ++dialogs;
    // A modal dialog blocks the list's window, which closes, and the dialog's own event loop
    // runs what was left to be freed.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AInfo.Sum = AInfo.AccSum = AInfo.CurrencySum = AInfo.TransferSum = 4;
    AInfo.Result = true;
  });
  const int row = list->OperationByID(a.OperationID);
  // The press, release and double click hit the centre of a's fact-sum cell.
  const QPoint at =
    list->NodeRectToDisplayRect(list->GetGridNode(list->Columns()->FactSumms()->GetIndex(), row)).center();
  const auto mouse = [&](QEvent::Type AType, Qt::MouseButtons AButtons) {
    QMouseEvent event(AType, QPointF(at), QPointF(list->mapToGlobal(at)), Qt::LeftButton, AButtons, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &event);
  };
  mouse(QEvent::MouseButtonPress, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, Qt::NoButton);
  mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
  ASSERT_EQ(dialogs, 1);
  // The grid must survive while its double-click handler is still running.
  EXPECT_TRUE(grid) << "freed while its double click ran";
  EXPECT_TRUE(window && !window->isVisible());
  // After the last release and a flush, the window, the grid and the menu are all gone.
  mouse(QEvent::MouseButtonRelease, Qt::NoButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window) << "the closed list is freed once the double click is over";
  EXPECT_FALSE(grid);
  EXPECT_TRUE(watched.expired());
  // The edited sum of 4 reached the bread cell, and the totals match a reload.
  EXPECT_DOUBLE_EQ(breadCell->Value(), 4);
  EXPECT_TRUE(TotalsMatchARebuild());
}

namespace {

// A data-file service that records the backups it was asked to restore or remove.
class TsxRecordingDataFileService : public TsxCustomAppService, public IsxDataFileService
{
public:
  // Keeps a reference to the test's list and appends one text per restore or remove, with the
  // backup name after "restore " or "remove ".
  explicit TsxRecordingDataFileService(TsxAppManagerEx& AManager, QStringList& ACalls)
    : TsxCustomAppService(AManager), FCalls(ACalls)
  {}
  void SetBackupService(IsxBackupService*) override {}
  bool IsNewFile() const override { return false; }
  void ConvertDataFilesToLatestFormat() override {}
  void FlushDataCache() override {}
  // Every other member is a fixed answer: no backup service, not a new file, format versions 0 and
  // a backup before an action always succeeding.
  bool BackupBeforeAction(const QString&, const QString&) override { return true; }
  std::uint32_t GetLoadedFormatVersion() const override { return 0; }
  std::uint32_t GetCurrentFormatVersion() override { return 0; }
  bool DoRestoreBackup(QObject*, const QString& AName) override
  {
    FCalls.append(QStringLiteral("restore ") + AName);
    return true;
  }
  bool DoRemoveBackup(QObject*, const QString& AName) override
  {
    FCalls.append(QStringLiteral("remove ") + AName);
    return true;
  }

private:
  QStringList& FCalls;
};

} // namespace

TEST_F(CommandServiceTest, TheBackupMenuRestoresAndRemovesThroughTheDataFileService)
{
  QStringList calls;
  // The factory must be set before CreateService so the manager builds the recording service for
  // askDataFile.
  FManager.SetServiceFactory(TsxAppServiceKind::askDataFile, [&calls](TsxAppManagerEx& AManager) {
    return std::make_unique<TsxRecordingDataFileService>(AManager, calls);
  });
  FManager.CreateService(TsxAppServiceKind::askDataFile);
  TsxBackupSubject backup(QStringLiteral("2024-08-14 10-00-00 При закрытии"));
  TsxActionContext context(nullptr);
  // A backup subject's repository is the command service's own backup actions.
  ASSERT_EQ(Commands->GetActionRepositoryFor(&context, &backup), Commands->BackupActions());
  const std::shared_ptr<IsxActionList> list = Commands->BackupActions()->GetActionsFor(&context, &backup);
  ASSERT_TRUE(list);
  list->PerformAction(&context, cmdRestoreBackup, &backup);
  list->PerformAction(&context, cmdDelete, &backup);
  // Each call holds the whole backup name, spaces and the Cyrillic tail included, in the order
  // performed.
  EXPECT_EQ(calls, (QStringList{QStringLiteral("restore 2024-08-14 10-00-00 При закрытии"),
                                QStringLiteral("remove 2024-08-14 10-00-00 При закрытии")}));
}

// The backups page's list: a right click on a backup offers "Восстановить" and "Удалить" for
// that backup's folder; its age group offers nothing.
TEST_F(CommandServiceTest, ARightClickOnABackupOfTheBackupsPageOffersItsRestore)
{
  QStringList calls;
  FManager.SetServiceFactory(TsxAppServiceKind::askDataFile, [&calls](TsxAppManagerEx& AManager) {
    return std::make_unique<TsxRecordingDataFileService>(AManager, calls);
  });
  FManager.CreateService(TsxAppServiceKind::askDataFile);
  QWidget parent;
  TsxBackupsControlList list(&parent);
  list.SetDefaultConfig();
  TsxBackupsControl* grid = list.Grid();
  const TDateTime today = grid->PeriodController()->PeriodMinDate(1);
  const QString folder = QStringLiteral("2024-06-20 12.00.00 - При закрытии");
  list.AddBackupRow(list.PeriodIndex(today + 0.5), folder, today + 0.5, QStringLiteral("12КБ"));
  int row = -1;
  for (int r = 0; r < list.RowCount(); ++r)
    if (QString shown; list.ShownBackupAt(r, shown) && shown == folder)
      row = r;
  ASSERT_GE(row, 0);

  // Column 0 of a backup row carries the menu button, so the right click opens a menu.
  ASSERT_TRUE(Commands->NodeContextMenu(grid, 0, row));
  auto* menu = dynamic_cast<TsxActionsMenu*>(Commands->ShownMenu().get());
  ASSERT_TRUE(menu);
  QStringList texts;
  for (const auto& item : menu->Items())
    texts << item->text();
  ASSERT_TRUE(texts.contains(QStringLiteral("Восстановить"))) << texts.join(", ").toStdString();
  for (const auto& item : menu->Items())
    if (item->text() == QStringLiteral("Восстановить")) {
      item->ActionObject()->Execute();
      break;
    }
  // Only the restore went through, for the folder of the row clicked.
  EXPECT_EQ(calls, QStringList{QStringLiteral("restore ") + folder});

  const TsxCustomRow* group = grid->GetFiles(row)->ParentRow();
  ASSERT_NE(group, nullptr);
  // The backup's age group row opens no menu, and NodeContextMenu says so by returning false.
  EXPECT_FALSE(Commands->NodeContextMenu(grid, 0, grid->RowIndexOf(group)));
}

// The backups page's row menu opened at the right end of the backup's title cell, and the
// menu of a row of the long-press list at times far from it. A context menu opens at the
// pointer, and stays there when the grid tells that its nodes may have moved.
TEST_F(CommandServiceTest, AContextMenuOpensAtThePointer)
{
  QWidget parent;
  parent.resize(700, 500);
  TsxBackupsControlList backups(&parent);
  backups.SetDefaultConfig();
  TsxBackupsControl* backupsGrid = backups.Grid();
  backupsGrid->setGeometry(0, 0, 700, 500);
  const TDateTime today = backupsGrid->PeriodController()->PeriodMinDate(1);
  const QString folder = QStringLiteral("2024-06-20 12.00.00 - При закрытии");
  backups.AddBackupRow(backups.PeriodIndex(today + 0.5), folder, today + 0.5, QStringLiteral("12КБ"));
  int backupRow = -1;
  for (int r = 0; r < backups.RowCount(); ++r)
    if (QString shown; backups.ShownBackupAt(r, shown) && shown == folder)
      backupRow = r;
  ASSERT_GE(backupRow, 0);
  // Both grids are shown and painted first, so node rects are real display rects.
  parent.show();
  backupsGrid->FullRepaint();
  backupsGrid->DoPaint();

  const TsxMoneyOperationInfo bread = Expense(cBread, Date(2024, 8, 3), 10);
  Add(bread);
  FParent->resize(1000, 700);
  Grids->Control->setGeometry(0, 0, 1000, 700);
  FParent->show();
  TsxFlatOperationsList* list = LongPress(cBread, Date(2024, 8, 1));
  ASSERT_TRUE(list);
  list->FullRepaint();
  list->DoPaint();

  struct TsxCase
  {
    const char* Name;
    TsxVisualGrid* Grid;
    int Col;
    int Row;
    // 20 pixels in on the backup title and 4 on the list row put the pointer near the cell's left
    // edge.
    int FromLeft; // where in the cell the pointer is, from its left edge
  };
  const TsxCase cases[] = {
    {"the left part of a backup's title", backupsGrid, 0, backupRow, 20},
    {"a row of the long-press list", list, list->Columns()->FactSumms()->GetIndex(),
     list->OperationByID(bread.OperationID), 4},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_GE(c.Row, 0);
    const QRect cell = c.Grid->NodeRectToDisplayRect(c.Grid->GetGridNode(c.Col, c.Row));
    ASSERT_FALSE(cell.isEmpty());
    const QPoint pointer = c.Grid->mapToGlobal(QPoint(cell.left() + c.FromLeft, cell.center().y()));
    // The case stops unless the cursor can really be moved there.
    QCursor::setPos(pointer);
    ASSERT_EQ(QCursor::pos(), pointer);
    ASSERT_TRUE(Commands->NodeContextMenu(c.Grid, c.Col, c.Row));
    auto* menu = dynamic_cast<TsxActionsMenu*>(Commands->ShownMenu().get());
    ASSERT_TRUE(menu && menu->Window());
    EXPECT_EQ(menu->Window()->pos(), pointer);
    // The grid's notices that its nodes may have moved.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(menu->Window()->pos(), pointer) << "moved away after showing";
  }
}

TEST_F(CommandServiceTest, ARightClickOnACategoryRowWithItsMenuButtonShowsItsMenuAndAnActionClosesIt)
{
  TsxMoneyControl* control = Grids->Control;
  const int row = control->RowIndexOf(control->RowByID(cBread));
  int col = -1;
  for (int c = 0; c < control->ColCount() && col < 0; ++c)
    if (TsxCustomNode* node = control->GetGridNode(c, row); node && node->HasButton(TsxVisualNodeButton::nbnMenu))
      col = c;
  // Bread may show no menu button in this layout, and then the test is skipped rather than failed.
  if (col < 0)
    GTEST_SKIP() << "the bread row shows no menu button here";
  ASSERT_TRUE(Commands->NodeContextMenu(control, col, row));
  auto* menu = dynamic_cast<TsxActionsMenu*>(Commands->ShownMenu().get());
  ASSERT_TRUE(menu);
  ASSERT_FALSE(menu->Items().empty());
  // Items show in reverse order, so the last item shown is the properties one.
  EXPECT_EQ(menu->Items().back()->text(), QStringLiteral("Свойства..."));
}

TEST_F(CommandServiceTest, TheMutualFundsAndSecuritiesRowsOfThePortfolioAskTheMainWindowForItsMenus)
{
  // Mutual funds and securities post a message to the main window instead of opening a menu of the
  // command service.
  sxAppTest::TsxFakeMainWindow window;
  FManager.SetMainForm(&window);
  TsxPortfolioControl* portfolio = Grids->Portfolio;
  const struct
  {
    const char* Name;
    TsxCustomRow* Row;
    quint32 Message;
  } cases[] = {{"mutual funds", portfolio->Investments()->MutualFunds(), sxCommandMessages::WM_SX_MUTUAL_FUNDS_MENU},
               {"securities", portfolio->Investments()->Securities(), sxCommandMessages::WM_SX_SECURITIES_MENU}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Row, nullptr);
    const int row = portfolio->RowIndexOf(c.Row);
    int col = -1;
    for (int i = 0; i < portfolio->ColCount() && col < 0; ++i)
      if (TsxCustomNode* node = portfolio->GetGridNode(i, row); node && node->HasButton(TsxVisualNodeButton::nbnMenu))
        col = i;
    ASSERT_GE(col, 0) << "the row shows no menu button";
    window.Receiver.Messages.clear();
    // NodeContextMenu still returns true, though no menu of the service is shown.
    EXPECT_TRUE(Commands->NodeContextMenu(portfolio, col, row));
    EXPECT_FALSE(Commands->ShownMenu()) << "the main window shows its own menu of the group";
    // The messages are posted, so they arrive only once events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Receiver.Messages, std::vector<quint32>{c.Message});
  }
  // Another portfolio group gets its actions menu as before.
  TsxCustomRow* deposits = portfolio->Investments()->Deposits();
  const int row = portfolio->RowIndexOf(deposits);
  // The first node of the deposits row with a menu button is tried, and no message may be posted
  // for it.
  for (int i = 0; i < portfolio->ColCount(); ++i)
    if (TsxCustomNode* node = portfolio->GetGridNode(i, row); node && node->HasButton(TsxVisualNodeButton::nbnMenu)) {
      window.Receiver.Messages.clear();
      EXPECT_TRUE(Commands->NodeContextMenu(portfolio, i, row));
      QCoreApplication::processEvents();
      EXPECT_TRUE(window.Receiver.Messages.empty());
      break;
    }
  // The main window is a local of this test, so the manager must forget it before the test
  // returns.
  FManager.SetMainForm(nullptr);
}

// The menu's window is the tool window the manager makes for pop-up menus.
TEST_F(CommandServiceTest, AMenuIsShownInThePopUpToolWindowOfTheManager)
{
  std::vector<TsxToolFormType> asked;
  QPointer<QWidget> made;
  // The manager asks for a popup tool form once, and the menu's window is the widget handed back.
  FManager.SetOnToolFormNeeded([&](TsxToolFormType AFormType, QObject*& AForm) {
    asked.push_back(AFormType);
    made = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    AForm = made;
  });
  TsxMoneyControl* control = Grids->Control;
  const int col = control->Columns()->PeriodCol(false, Date(2024, 8, 1));
  const int headerRow = HeaderRowWithTheMenuButton(*control, col);
  ASSERT_GE(headerRow, 0) << "no header node with the menu button";
  ASSERT_TRUE(Commands->NodeContextMenu(control, col, headerRow));
  auto* menu = dynamic_cast<TsxActionsMenu*>(Commands->ShownMenu().get());
  ASSERT_TRUE(menu);
  EXPECT_EQ(asked, std::vector<TsxToolFormType>{TsxToolFormType::fmtpPopup});
  ASSERT_TRUE(made);
  EXPECT_EQ(menu->Window(), made.data());
  menu->Release();
  // The callback captures locals of this test, so it is removed before they go.
  FManager.SetOnToolFormNeeded(nullptr);
}

TEST_F(CommandServiceTest, ARightClickOnANodeWithoutTheMenuButtonShowsNothing)
{
  TsxMoneyControl* control = Grids->Control;
  const int row = control->RowIndexOf(control->RowByID(cBread));
  const int col = control->Columns()->PeriodCol(false, Date(2024, 8, 1));
  // Bread's fact cell has no menu button, so a right click shows nothing.
  ASSERT_FALSE(control->GetGridNode(col, row)->HasButton(TsxVisualNodeButton::nbnMenu));
  EXPECT_FALSE(Commands->NodeContextMenu(control, col, row));
  EXPECT_FALSE(Commands->ShownMenu());
}

TEST_F(CommandServiceTest, APeriodColumnHeaderGetsTheColumnMenuAndSameWidthForAllSizesEveryPeriodColumn)
{
  TsxMoneyControl* control = Grids->Control;
  const int col = control->Columns()->PeriodCol(false, Date(2024, 8, 1));
  const int headerRow = HeaderRowWithTheMenuButton(*control, col);
  ASSERT_GE(headerRow, 0) << "no header node with the menu button";
  ASSERT_TRUE(Commands->NodeContextMenu(control, col, headerRow));
  auto* menu = dynamic_cast<TsxActionsMenu*>(Commands->ShownMenu().get());
  ASSERT_TRUE(menu);
  QStringList titles;
  for (TsxActionsMenuItem* item : menu->Items())
    titles.append(item->text());
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Такая же ширина для всех"), QStringLiteral("Автоширина для всех"),
                                 QStringLiteral("Автоширина")}));
  // Only one column is set to 123; same width for all must give every existing period column, fact
  // and plan, the same 123.
  control->GetCol(col)->SetWidth(123);
  menu->Items()[0]->ActionObject()->Execute();
  for (int month = 1; month <= 12; ++month)
    for (const bool plan : {false, true}) {
      const int index = control->Columns()->PeriodCol(plan, Date(2024, month, 1));
      // A month with no column of that kind gives a negative index and is skipped.
      if (index >= 0) {
        EXPECT_EQ(control->GetCol(index)->Width(), 123) << month << (plan ? " plan" : " fact");
      }
    }
  // Running the action closes the menu.
  EXPECT_FALSE(Commands->ShownMenu()) << "the menu went after the action";
}

// "Автоширина" and "Автоширина для всех" left every month at the width it had: the month's
// column, then every period column, fits the texts it shows.
TEST_F(CommandServiceTest, AutosizeAndAutosizeForAllFitThePeriodColumnsToTheirTexts)
{
  TsxMoneyControl* control = Grids->Control;
  FParent->resize(1600, 900);
  control->setGeometry(0, 0, 1600, 900);
  // A large shown grid, so painted text widths and autosize results are real.
  FParent->show();
  const int col = control->Columns()->PeriodCol(false, Date(2024, 8, 1));
  const int headerRow = HeaderRowWithTheMenuButton(*control, col);
  ASSERT_GE(headerRow, 0);
  std::vector<int> periods;
  for (int month = 1; month <= 12; ++month)
    for (const bool plan : {false, true})
      if (const int index = control->Columns()->PeriodCol(plan, Date(2024, month, 1));
          index >= 0 && control->GetCol(index)->Visible())
        periods.push_back(index);
  // Every visible period column starts at 123, so a width still at 123 means autosize did not
  // touch it.
  for (const int index : periods)
    control->GetCol(index)->SetWidth(123);
  control->FullRepaint();
  control->DoPaint();
  // The widest text a column shows, its header's among them.
  const auto fits = [control, headerRow](int AIndex) {
    auto* header = dynamic_cast<TsxVisualNode*>(control->GetGridNode(AIndex, headerRow));
    const int width = control->GetCol(AIndex)->Width();
    return header && header->PaintedTextWidth() > 0 && width != 123 &&
           width >= header->PaintedTextWidth() + 2 * control->NodeInnerOffsetX();
  };
  const auto choose = [&](int AItem) {
    ASSERT_TRUE(Commands->NodeContextMenu(control, col, headerRow));
    auto* menu = dynamic_cast<TsxActionsMenu*>(Commands->ShownMenu().get());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->Items().size(), 3u);
    // Items in menu order: 0 same width for all, 1 autosize all, 2 autosize.
    menu->Items()[static_cast<std::size_t>(AItem)]->ActionObject()->Execute();
  };
  choose(2); // "Автоширина"
  EXPECT_TRUE(fits(col)) << "width " << control->GetCol(col)->Width();
  const int other = control->Columns()->PeriodCol(false, Date(2024, 3, 1));
  EXPECT_EQ(control->GetCol(other)->Width(), 123) << "only the column asked for";
  // Painted again so the other columns' text widths are measured before autosize all.
  control->FullRepaint();
  control->DoPaint();
  choose(1); // "Автоширина для всех"
  for (const int index : periods)
    EXPECT_TRUE(fits(index)) << "column " << index << ": width " << control->GetCol(index)->Width();
}

TEST(ActionsMenu, TheFontNeverGoesBelowSixAtTheSmallestZoom)
{
  auto actions = TsxCustomActions::Make<TsxMenuTestActions>(nullptr);
  actions->SetupActionList();
  TsxCustomMenuBuilder builder;
  TsxActionContext context(nullptr);
  TsxPlainSubject subject;
  const std::shared_ptr<IsxActionMenu> built = builder.BuildMenu(&context, &subject, actions.get());
  auto* menu = dynamic_cast<TsxActionsMenu*>(built.get());
  ASSERT_TRUE(menu);
  TsxZoomController zoom;
  // At zoom 0.1 the point size is held at 6.
  zoom.SetZoom(0.1);
  menu->SetZoomController(&zoom);
  EXPECT_EQ(menu->Window()->font().pointSize(), 6);
  zoom.SetZoom(2.0);
  // ZoomChanged is called directly, and a zoom of 2 lifts the size above 6.
  menu->ZoomChanged(&zoom);
  EXPECT_GT(menu->Window()->font().pointSize(), 6);
  menu->Release();
}
