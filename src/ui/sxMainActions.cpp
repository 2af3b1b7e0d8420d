/*
 * Turns the main window's command list into QActions and runs them: one action per definition is
 * made as a child of the form and found again by object name, so each name used in Connect, Action
 * and the menu must appear in Definitions. Each handler runs through RunUserStep, which shows a
 * std::exception in the error form instead of letting it escape into Qt's event loop. The window's
 * key preview passes keys to PreviewKey, which tries the key commands first and then the action
 * whose shortcut matches. UpdateActions refreshes enabled and checked states before a key fires an
 * action and before the menu opens. The new-operation handlers read the focused page, row and
 * column, let sxNewOperationRules choose, and pass a TsxNewOperationRequest to the operations
 * grid.
 */
#include "ui/sxMainActions.h"

#include "persistence/sxBackupServiceIntf.h"

#include "app/sxActionCommands.h"
#include "app/sxActionContext.h"
#include "app/sxActionIntf.h"
#include "app/sxCustomAppService.h"
#include "app/sxDataExportService.h"
#include "app/sxDataFileService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "grid/sxRowRoutines.h"
#include "grid/sxTreeRow.h"
#include "grid/sxVisualNode.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRow.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxMoneyPages.h"
#include "ui/frmErrMsg.h"
#include "ui/frmMain.h"
#include "ui/sxNewOperationRules.h"
#include "ui/sxOperationEditing.h"
#include "ui/sxOperationEditingHost.h"
#include "ui/sxWndDialogs.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

using sxMainKeys::TsxMainKeyCommand;
using MOT = TsxMoneyOperationType;

// Every part of the money file (configuration, data and header), written together by acSave.
const TsxMoneyFiles cAllParts{TsxMoneyFile::mofConfig, TsxMoneyFile::mofData, TsxMoneyFile::mofHeader};

// The hourglass over a command that may take a while, also when it fails.
class TsxWaitSection
{
public:
  // AActive false makes the section do nothing; SwitchShowPlan uses this to skip the cursor while
  // the form is starting.
  explicit TsxWaitSection(bool AActive = true) : FActive(AActive)
  {
    if (FActive)
      QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // Restores only a cursor this section set, so that each setOverrideCursor on Qt's cursor stack
  // is matched by exactly one restore.
  ~TsxWaitSection()
  {
    if (FActive)
      QApplication::restoreOverrideCursor();
  }
  // A copy would restore the override cursor a second time when it is destroyed, so copying is
  // disabled.
  TsxWaitSection(const TsxWaitSection&) = delete;
  TsxWaitSection& operator=(const TsxWaitSection&) = delete;

private:
  bool FActive;
};

// A missing portfolio, currency list or main currency each give a null QUuid, never a null
// dereference.
QUuid MainCurrencyOf(const TsxPortfolioControl* APortfolio)
{
  const TsxCurrencyList* list = APortfolio ? APortfolio->Currencies() : nullptr;
  const TsxCurrency* main = list ? list->MainCurrency() : nullptr;
  return main ? main->ID() : QUuid();
}

// A null row gives a null QUuid, so callers can pass an optional row such as DefaultItem()
// straight in.
QUuid IDOf(const TsxCustomRow* ARow)
{
  return ARow ? ARow->ID() : QUuid();
}

// Only a TsxMoneyCategoryRow carries a currency; any other kind of row, or null, gives a null
// QUuid.
QUuid CurrencyOf(const TsxCustomRow* ARow)
{
  const auto* row = dynamic_cast<const TsxMoneyCategoryRow*>(ARow);
  return row ? row->CurrencyID() : QUuid();
}

// An input control keeps its own keys without Ctrl or Alt (Insert and Delete in a text box,
// F4 that opens a drop-down list) before the window's actions.
bool FocusIsInputControl()
{
  // The focus is read from the whole application; qobject_cast also matches subclasses, so a
  // custom line edit or spin box counts as an input control too.
  const QWidget* focus = QApplication::focusWidget();
  return focus && (qobject_cast<const QComboBox*>(focus) || qobject_cast<const QLineEdit*>(focus) ||
                   qobject_cast<const QAbstractSpinBox*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
                   qobject_cast<const QPlainTextEdit*>(focus));
}

// The modifiers that take part in shortcut matching; masking with them drops Qt::KeypadModifier,
// so for example Insert on the numeric pad compares equal to the plain "Ins" shortcut.
constexpr Qt::KeyboardModifiers cModifierKeys =
  Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

// Built once on first call and shared for the program's life. The order of this list is both the
// order the actions are created in and the order ShortcutActionOf searches them in, so the first
// definition with a given shortcut wins. An empty shortcut means the action has no key of its own.
const std::vector<TsxMainActionDef>& TsxMainActions::Definitions()
{
  static const std::vector<TsxMainActionDef> list = {
    {"acEditOperation", "Editing", QStringLiteral("Изменить..."), {}},
    {"acSave", "Main", QStringLiteral("Сохранить изменения"), QStringLiteral("Ctrl+S")},
    {"acLoad", "Main", QStringLiteral("Открыть"), {}},
    {"acAbout", "Main", QStringLiteral("О программе"), QStringLiteral("F1")},
    {"acAddOperation", "Editing", QStringLiteral("Добавить операцию..."), QStringLiteral("Ins")},
    {"acDeleteOperation", "Editing", QStringLiteral("Удалить операцию"), QStringLiteral("Del")},
    {"acAddExpensesCheque", "Editing", QStringLiteral("Добавить расходы одним чеком..."), QStringLiteral("Alt+Ins")},
    {"acMutualFund_Buy", "Editing-MutualFunds", QStringLiteral("Покупка паев"), {}},
    {"acMutualFund_Sell", "Editing-MutualFunds", QStringLiteral("Погашение паев"), {}},
    {"acDeposit_Increase", "Editing-Deposit", QStringLiteral("Пополнение"), {}},
    {"acDeposit_AddInterest", "Editing-Deposit", QStringLiteral("Начисление %"), {}},
    {"acDeposit_Cashing", "Editing-Deposit", QStringLiteral("Снятие денег"), {}},
    {"acAccounts_Transfer", "Editing-CurrentAccounts", QStringLiteral("Перевод"), {}},
    {"acAccounts_AddInterest", "Editing-CurrentAccounts", QStringLiteral("Начисление % за остаток"), {}},
    {"acAccounts_Charge", "Editing-CurrentAccounts", QStringLiteral("Списание издержек"), {}},
    {"acExpantToLevel1", "", QStringLiteral("acExpantToLevel1"), QStringLiteral("Ctrl+1")},
    {"acExpantToLevel2", "", QStringLiteral("acExpantToLevel2"), QStringLiteral("Ctrl+2")},
    {"acExpantToLevel3", "", QStringLiteral("acExpantToLevel3"), QStringLiteral("Ctrl+3")},
    {"acSetupCategoryList", "Editing", QStringLiteral("Настроить список категорий"), QStringLiteral("F4")},
    {"acCopyThisPlanToFact", "Editing", QStringLiteral("План - в факт"), {}},
    {"acSetup", "Main", QStringLiteral("Настройки"), QStringLiteral("F9")},
    {"acSwitchFullscreen", "Main", QStringLiteral("На весь экран"), QStringLiteral("F11")},
    {"acSwitchCompactView", "Main", QStringLiteral("Компактный вид"), QStringLiteral("Shift+Ctrl+X")},
    {"acSwitchShowPlan", "Main", QStringLiteral("Показать план"), QStringLiteral("Shift+Ctrl+P")},
    {"acBackups", "Main", QStringLiteral("Резервные копии"), QStringLiteral("Ctrl+B")},
    {"acNewFile", "Main", QStringLiteral("Создать новый файл (обнулить все данные)"), {}},
    {"acExportCSV", "ExportImport", QStringLiteral("Экспорт данных в файл..."), QStringLiteral("Shift+Ctrl+E")},
    {"acBackupData", "Main", QStringLiteral("Создать резервную копию"), QStringLiteral("Shift+Ctrl+B")},
    {"acDeposit_CreateNew", "Editing-Deposit", QStringLiteral("acDeposit_CreateNew"), {}},
  };
  // A reference to the function-local static, valid for the rest of the program.
  return list;
}

// Parented to the form, so it is destroyed with it; the actions it creates are the form's
// children, not its own.
TsxMainActions::TsxMainActions(TfrmMain& AForm) : QObject(&AForm), FForm(AForm)
{
  for (const TsxMainActionDef& def : Definitions()) {
    // Owned by the form; Action finds it again only among the form's direct children, by the
    // object name set next.
    auto* action = new QAction(def.Caption, &FForm);
    action->setObjectName(QString::fromLatin1(def.Name));
    action->setProperty("category", QString::fromLatin1(def.Category));
    // The shortcut text is read as QKeySequence portable text, e.g. "Ins", "Del" or
    // "Shift+Ctrl+E".
    if (!def.Shortcut.isEmpty())
      action->setShortcut(QKeySequence(def.Shortcut));
    // The window's own key preview dispatches the keys (by the physical key, whatever the
    // layout); the shortcut is what the menus show.
    action->setShortcutContext(Qt::WidgetShortcut);
  }
  // Each of these names must be in Definitions, because the result of Action is used without a
  // check here.
  Action(QStringLiteral("acSave"))->setToolTip(QStringLiteral("Сохранить изменения"));
  Action(QStringLiteral("acCopyThisPlanToFact"))
    ->setToolTip(QStringLiteral("Создать зеркальный факт для выбранного плана"));
  // These three show a check mark; the mark is set from the services' state by UpdateActions, not
  // only by the action's own toggling.
  Action(QStringLiteral("acSwitchCompactView"))->setCheckable(true);
  Action(QStringLiteral("acSwitchShowPlan"))->setCheckable(true);
  Action(QStringLiteral("acSwitchFullscreen"))->setCheckable(true);
  // BackupData asks for its comment only through this query; a cancelled dialog (false) makes the
  // backup stop.
  FInputQuery = [this](const QString& ACaption, const QString& APrompt, QString& AValue) {
    return sxWndDialogs::QueryText(&FForm, ACaption, APrompt, AValue);
  };
  // Must come after the loop above, because Connect looks actions up by name and silently skips
  // any that do not exist yet.
  WireActions();
  // The drag-drop handlers capture the nodes by reference: the step runs synchronously inside the
  // callback, so the references cannot outlive their arguments.
  if (TsxMoneyPages* pages = FForm.Pages()) {
    pages->SetOnMoneyControlDragDropNode([this](QObject*, TsxVisualNode* ASrc, TsxVisualNode* ADst) {
      RunUserStep([&] { MoneyControlDragDrop(ASrc, ADst); });
    });
    pages->SetOnPortfolioControlDragDropNode([this](QObject*, TsxVisualNode* ASrc, TsxVisualNode* ADst) {
      RunUserStep([&] { PortfolioDragDrop(ASrc, ADst); });
    });
  }
}

TsxMainActions::~TsxMainActions() = default;

// Searches by object name on each call; an unknown name gives nullptr.
QAction* TsxMainActions::Action(const QString& AName) const
{
  return FForm.findChild<QAction*>(AName, Qt::FindDirectChildrenOnly);
}

// An unknown name is ignored. Because the connection has this object as its context, it is dropped
// when this object is destroyed, and every trigger goes through RunUserStep.
void TsxMainActions::Connect(const char* AName, std::function<void()> AHandler)
{
  QAction* action = Action(QString::fromLatin1(AName));
  if (!action)
    return;
  connect(action, &QAction::triggered, this, [this, handler = std::move(AHandler)] { RunUserStep(handler); });
}

// Only exceptions derived from std::exception are caught and shown; after the error form the call
// returns normally, so the event loop goes on. Any other exception is not caught here.
void TsxMainActions::RunUserStep(const std::function<void()>& AStep)
{
  try {
    AStep();
  } catch (const std::exception& E) {
    TfrmErrMsg::ShowError(E);
  }
}

// Any action without a Connect here, such as acSetupCategoryList, acAbout and the mutual-fund and
// deposit entries other than acDeposit_CreateNew, does nothing when triggered.
void TsxMainActions::WireActions()
{
  // The handlers below capture this app pointer as it is now, so they keep using the manager the
  // form holds at wiring time.
  TsxMoneyAppManager* app = FForm.App();
  Connect("acEditOperation", [this] { EditFocusedOperation(); });
  // Insert and Delete are sent to the active grid as key events, so the grid's own handling adds
  // or deletes; FSendingKey keeps PreviewKey from catching them again.
  Connect("acAddOperation", [this] { SendKeyToActiveGrid(Qt::Key_Insert); });
  Connect("acDeleteOperation", [this] { SendKeyToActiveGrid(Qt::Key_Delete); });
  // The file is written after the handler returns: the window answers meanwhile.
  Connect("acSave", [app] {
    // The hourglass covers only the start of the save, which returns before the file is written.
    TsxWaitSection wait;
    app->StartSave(cAllParts);
  });
  // No event loop runs inside a handler: the data load follows the configuration's directly.
  Connect("acLoad", [app] {
    // The configuration and header load first, then the data in a separate call, in this order.
    app->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
    app->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  });
  Connect("acAddExpensesCheque", [this] {
    // No new operation goes into data that did not load: it could never be saved.
    if (!FForm.Pages()->DataLoadOK())
      return;
    if (TsxMoneyPagesOperationHost* host = FForm.OperationHost())
      sxOperationEditing::AddExpensesCheque(*host, QUuid(), true);
  });
  // Wires acExpantToLevel1 to acExpantToLevel3. The temporary QByteArray from toLatin1 lives until
  // the end of the full expression, which covers the Connect call reading its name.
  for (int level = 1; level <= 3; ++level)
    Connect(QStringLiteral("acExpantToLevel%1").arg(level).toLatin1().constData(), [this, level] {
      // Only a tree grid expands; any other kind of active grid leaves the key without effect.
      if (TsxVisualGrid* grid = FForm.Pages()->ActivePageGrid())
        if (auto* tree = dynamic_cast<TsxTreeGrid*>(grid))
          tree->ExpandToLevel(level);
    });
  // acSetupCategoryList does nothing: the categories are set up from their own menus.
  Connect("acCopyThisPlanToFact", [this] { CopyThisPlanToFact(); });
  // The page enum passes through an int here and is cast back to TsxMoneyPage inside ShowPageTab.
  Connect("acSetup", [this] { ShowPageTab(static_cast<int>(TsxMoneyPage::mpgSettings)); });
  Connect("acBackups", [this] { ShowPageTab(static_cast<int>(TsxMoneyPage::mpgBackups)); });
  Connect("acSwitchFullscreen", [app] {
    // Supports gives null when the manager does not offer the service; the toggle reads the
    // current state and sets its opposite.
    if (auto* mainForm = app->Supports<IsxAppMainFormService>())
      mainForm->SetFullScreen(!mainForm->GetFullScreen());
  });
  Connect("acSwitchCompactView", [this, app] {
    if (auto* mainForm = app->Supports<IsxAppMainFormService>())
      mainForm->SetCompactView(!mainForm->GetCompactView());
    // Puts the check mark in line with the view just switched.
    UpdateActions();
  });
  Connect("acSwitchShowPlan", [this] { SwitchShowPlan(); });
  // Short-circuit order: CreateNewFile runs only after the user confirms.
  Connect("acNewFile", [this, app] {
    // A new file that could not be made says why, and what the data file holds.
    if (sxWndDialogs::ConfirmNewFile() && !app->CreateNewFile())
      FForm.ReportStartupProblems();
  });
  Connect("acExportCSV", [this] { ExportCSV(); });
  Connect("acBackupData", [this] { BackupData(); });
  // acDeposit_CreateNew adds a deposit through the portfolio's action framework, not through a
  // new-operation request.
  Connect("acDeposit_CreateNew", [this] { NewDeposit(); });
  Connect("acAccounts_Transfer", [this] { AccountsTransfer(); });
  // The same handler serves both entries: false adds interest to an account as an income, true
  // charges costs as an expense.
  Connect("acAccounts_AddInterest", [this] { AccountOperation(false); });
  Connect("acAccounts_Charge", [this] { AccountOperation(true); });
}

// Setup and backups are disabled while the tabs are locked. A service the manager does not offer
// leaves its action unchecked.
void TsxMainActions::UpdateActions()
{
  TsxMoneyAppManager* app = FForm.App();
  const bool unlocked = !app->TabsLocked();
  Action(QStringLiteral("acSetup"))->setEnabled(unlocked);
  Action(QStringLiteral("acBackups"))->setEnabled(unlocked);
  const auto* mainForm = app->Supports<IsxAppMainFormService>();
  Action(QStringLiteral("acSwitchCompactView"))->setChecked(mainForm && mainForm->GetCompactView());
  const auto* accounting = app->Supports<IsxAccountingService>();
  Action(QStringLiteral("acSwitchShowPlan"))->setChecked(accounting && accounting->GetShowPlan());
  Action(QStringLiteral("acSwitchFullscreen"))->setChecked(mainForm && mainForm->GetFullScreen());
}

// --- keys -----------------------------------------------------------------------------------

bool TsxMainActions::PreviewKey(QKeyEvent* AEvent)
{
  // A key sent by SendKeyToActiveGrid passes through unhandled, otherwise Insert sent for
  // acAddOperation would match that action's "Ins" shortcut and trigger it again.
  if (FSendingKey)
    return false;
  // The key commands come before the shortcut search, so a key that has a command never reaches an
  // action's shortcut.
  const TsxMainKeyCommand command = sxMainKeys::CommandOf(sxMainKeys::KeyPressOf(AEvent));
  if (command != TsxMainKeyCommand::mkcNone) {
    // Accepting and returning true consumes the key, so the focused control never sees it.
    AEvent->accept();
    RunKeyCommand(command);
    return true;
  }
  QAction* action = ShortcutActionOf(AEvent);
  if (!action)
    return false;
  // The key is consumed even when its action is disabled, so it does not fall through to the
  // focused control; UpdateActions first brings the enabled state up to date.
  AEvent->accept();
  UpdateActions();
  if (action->isEnabled())
    action->trigger();
  return true;
}

QAction* TsxMainActions::ShortcutActionOf(const QKeyEvent* AEvent) const
{
  // Returns the first defined action whose shortcut's first chord equals the pressed key and
  // modifiers, or nullptr.
  const sxMainKeys::TsxKeyPress press = sxMainKeys::KeyPressOf(AEvent);
  // A digit typed on the numeric pad carries Qt::KeypadModifier, which tells it apart from the
  // top-row digits that the Ctrl+digit shortcuts use.
  const bool keypad = press.Modifiers.testFlag(Qt::KeypadModifier);
  // A digit of the numeric pad is no digit key.
  if (keypad && press.Key >= Qt::Key_0 && press.Key <= Qt::Key_9)
    return nullptr;
  // A letter from LatinLetterOf replaces the reported key: 'S' gives Qt::Key_A + 18, which is
  // Qt::Key_S, so Ctrl with that key matches "Ctrl+S" whatever letter the layout types.
  int key = press.Key;
  if (const char letter = sxMainKeys::LatinLetterOf(press))
    key = Qt::Key_A + (letter - 'A');
  // Keypad and other modifiers are dropped, so only Ctrl, Shift, Alt and Meta take part in the
  // comparison.
  const Qt::KeyboardModifiers mods = press.Modifiers & cModifierKeys;
  // Shift alone does not count as a command modifier: plain F4, Ins or Del, with or without Shift,
  // stays with a focused input control, while Shift+Ctrl+E still reaches the actions.
  if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && FocusIsInputControl())
    return nullptr;
  // The key and its modifiers as one value, in the same form as a QKeySequence element, for the
  // comparison below.
  const QKeyCombination pressed(mods, static_cast<Qt::Key>(key));
  // Definitions without a shortcut are skipped; only the first chord of each sequence is compared.
  for (const TsxMainActionDef& def : Definitions()) {
    if (def.Shortcut.isEmpty())
      continue;
    QAction* action = Action(QString::fromLatin1(def.Name));
    if (action && !action->shortcut().isEmpty() && action->shortcut()[0] == pressed)
      return action;
  }
  return nullptr;
}

// Each trigger refreshes the action states first and fires only an enabled action, whose handler
// then runs through RunUserStep via Connect. Commands that call a method directly are wrapped in
// RunUserStep here.
void TsxMainActions::RunKeyCommand(TsxMainKeyCommand ACommand)
{
  const auto trigger = [this](const char* AName) {
    UpdateActions();
    QAction* action = Action(QString::fromLatin1(AName));
    if (action && action->isEnabled())
      action->trigger();
  };
  switch (ACommand) {
  case TsxMainKeyCommand::mkcNone: break;
  case TsxMainKeyCommand::mkcNewIncome: RunUserStep([this] { NewIncome(); }); break;
  case TsxMainKeyCommand::mkcAddExpensesCheque: trigger("acAddExpensesCheque"); break;
  case TsxMainKeyCommand::mkcNewExpense: RunUserStep([this] { NewExpense(); }); break;
  case TsxMainKeyCommand::mkcSwitchFullscreen: trigger("acSwitchFullscreen"); break;
  case TsxMainKeyCommand::mkcSetup: trigger("acSetup"); break;
  case TsxMainKeyCommand::mkcSwitchCompactView: trigger("acSwitchCompactView"); break;
  // Both year keys go to the optional FOnYearKey callback, with true for all years; without a
  // callback the key is still consumed by PreviewKey and does nothing.
  case TsxMainKeyCommand::mkcFocusYear:
  case TsxMainKeyCommand::mkcSwitchAllYears:
    if (FOnYearKey) {
      const bool all = ACommand == TsxMainKeyCommand::mkcSwitchAllYears;
      RunUserStep([this, all] { FOnYearKey(all); });
    }
    break;
  case TsxMainKeyCommand::mkcSwitchShowPlan: trigger("acSwitchShowPlan"); break;
  case TsxMainKeyCommand::mkcBackups: trigger("acBackups"); break;
  case TsxMainKeyCommand::mkcExportCSV: trigger("acExportCSV"); break;
  // Closes whichever page is active; RemoveTab decides what happens for a page that cannot be
  // closed.
  case TsxMainKeyCommand::mkcCloseTab:
    RunUserStep([this] {
      TsxMoneyPages* pages = FForm.Pages();
      pages->RemoveTab(pages->ActivePage());
    });
    break;
  case TsxMainKeyCommand::mkcNextPage:
  case TsxMainKeyCommand::mkcPriorPage: {
    // The same call serves both directions: true moves to the next page, false to the prior one.
    const bool forward = ACommand == TsxMainKeyCommand::mkcNextPage;
    RunUserStep([this, forward] { FForm.Pages()->NextPage(forward); });
    break;
  }
  }
}

// Without an active grid nothing is sent. sendEvent is synchronous, so the flag is set for exactly
// the grid's handling of the press and release, including any event filters.
void TsxMainActions::SendKeyToActiveGrid(int AKey, Qt::KeyboardModifiers AModifiers)
{
  TsxVisualGrid* grid = FForm.Pages()->ActivePageGrid();
  if (!grid)
    return;
  FSendingKey = true;
  // Clears FSendingKey when the function leaves, also when the grid's handling throws, so later
  // keys are not let through by mistake.
  struct TsxReset
  {
    bool& Flag;
    ~TsxReset() { Flag = false; }
  } reset{FSendingKey};
  // A press followed by its release, as a real keystroke would arrive.
  QKeyEvent press(QEvent::KeyPress, AKey, AModifiers);
  QCoreApplication::sendEvent(grid, &press);
  QKeyEvent release(QEvent::KeyRelease, AKey, AModifiers);
  QCoreApplication::sendEvent(grid, &release);
}

// --- the main menu ---------------------------------------------------------------------------

void TsxMainActions::BuildMainMenu(QMenu* ATabListMenu)
{
  // Builds the menu at most once; a second call keeps the first menu and ignores its argument.
  if (FMainMenu)
    return;
  FMainMenu = new QMenu(&FForm);
  FMainMenu->setObjectName(QStringLiteral("pmMainMenu"));
  FMainMenu->setTitle(QStringLiteral("Меню"));
  // A name that is not a defined action is skipped, leaving no entry.
  const auto addAction = [this](QMenu* AMenu, const char* AName) {
    if (QAction* action = Action(QString::fromLatin1(AName)))
      AMenu->addAction(action);
  };
  // A disabled placeholder owned by its menu. Its shortcut is only displayed: the item is not a
  // child of the form, so ShortcutActionOf never finds it.
  const auto addPending = [](QMenu* AMenu, const QString& ACaption, const QString& AShortcut = QString()) {
    QAction* item = AMenu->addAction(ACaption);
    item->setEnabled(false);
    if (!AShortcut.isEmpty()) {
      item->setShortcut(QKeySequence(AShortcut));
      item->setShortcutContext(Qt::WidgetShortcut);
    }
  };
  QMenu* files = FMainMenu->addMenu(QStringLiteral("Файлы"));
  addPending(files, QStringLiteral("Место хранения (в разработке)"));
  addAction(files, "acBackups");
  files->addSeparator();
  addPending(files, QStringLiteral("Импорт данных из файла... (в разработке)"));
  addAction(files, "acExportCSV");
  files->addSeparator();
  addPending(files, QStringLiteral("Открыть другой файл... (в разработке)"), QStringLiteral("Ctrl+O"));
  addPending(files, QStringLiteral("Сохранить копию как... (в разработке)"), QStringLiteral("Ctrl+Alt+S"));
  files->addSeparator();
  addAction(files, "acNewFile");
  FMainMenu->addSeparator();
  addAction(FMainMenu, "acSave");
  FMainMenu->addSeparator();
  addAction(FMainMenu, "acSwitchShowPlan");
  addAction(FMainMenu, "acSwitchCompactView");
  addAction(FMainMenu, "acSwitchFullscreen");
  FMainMenu->addSeparator();
  addAction(FMainMenu, "acSetup");
  addAction(FMainMenu, "acAbout");
  FMainMenu->addSeparator();
  // The tab-list menu service fills "Закладки" and keeps it in line with the pages.
  if (ATabListMenu) {
    ATabListMenu->setTitle(QStringLiteral("Закладки"));
    ATabListMenu->menuAction()->setObjectName(QStringLiteral("miTabList"));
    FMainMenu->addMenu(ATabListMenu);
  }
  // Refreshes the enabled and checked states each time the menu is about to open.
  connect(FMainMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

// --- new operations ---------------------------------------------------------------------------

void TsxMainActions::NewIncome()
{
  NewIncomeOrExpense(MOT::mtpIncomes);
}

void TsxMainActions::NewExpense()
{
  NewIncomeOrExpense(MOT::mtpExpenses);
}

// Gathers the facts the new-operation rules need (group, last used subcategory, focused cell,
// filtered account) and lets NewOperation choose. With no money control, or no income or expense
// group, it returns a default-built choice. AFocused receives the focused node, or nullptr,
// whenever it is given.
sxNewOperationRules::TsxNewOperationChoice TsxMainActions::ChooseNewOperation(TsxMoneyOperationType AType,
                                                                             bool AMayAddAtFocusedCell,
                                                                             TsxCustomNode** AFocused) const
{
  using namespace sxNewOperationRules;
  TsxMoneyPages* pages = FForm.Pages();
  TsxMoneyControl* control = pages->MoneyControl();
  if (!control)
    return {};
  const bool incomes = AType == MOT::mtpIncomes;
  // Incomes() and Expenses() give different row types; both are cast to their common base so one
  // pointer serves either branch.
  TsxConfigurableMoneyCategoryRow* group = incomes ? static_cast<TsxConfigurableMoneyCategoryRow*>(control->Incomes())
                                                   : static_cast<TsxConfigurableMoneyCategoryRow*>(control->Expenses());
  if (!group)
    return {};
  const TsxCustomRow* investment = incomes ? static_cast<const TsxCustomRow*>(control->Incomes()->Investment())
                                           : static_cast<const TsxCustomRow*>(control->Expenses()->Investment());
  // The lookup answers for a row ID: a null ID or a row the control does not know gives
  // std::nullopt. It captures locals by reference and is used only inside the NewOperation call
  // below.
  const TsxRowLookup rows = [&](const QUuid& AID) -> std::optional<TsxRowFacts> {
    TsxCustomRow* row = AID.isNull() ? nullptr : control->RowByID(AID);
    if (!row)
      return std::nullopt;
    TsxRowFacts facts;
    facts.ID = row->ID();
    facts.IsMoneyCategory = dynamic_cast<TsxMoneyCategoryRow*>(row) != nullptr;
    facts.HasChildRows = row->HasChildRows();
    if (const auto* category = dynamic_cast<TsxCategoryRow*>(row))
      facts.DefaultItemID = IDOf(category->DefaultItem());
    if (const auto* tree = dynamic_cast<TsxTreeRow*>(row); tree && tree->ChildRowsCount() > 0)
      facts.FirstChildID = IDOf(tree->ChildRow(0));
    // UnderGroup holds when the row's top-most ancestor is the group being added to, e.g. a
    // subcategory of the incomes group for an income.
    facts.UnderGroup = sxRowRoutines::TopMost(row) == group;
    facts.UnderGroupInvestment = sxRowRoutines::IsOrIsUnder(row, investment);
    return facts;
  };

  TsxNewOperationFacts facts;
  facts.OperationType = AType;
  facts.GroupID = group->ID();
  facts.LastUsedID = group->LastUsed().SubCategoryID;
  TsxCustomNode* focused = nullptr;
  // The focused cell counts only while the money control page is active; focused is assigned
  // inside the condition and keeps that node for AFocused.
  if (pages->ActiveMoneyPage() == TsxMoneyPage::mpgMoneyControl && (focused = control->FocusedNode()) &&
      focused->Row()) {
    TsxFocusedCell cell;
    cell.RowID = focused->Row()->ID();
    // Without the short cut the focused row itself is the category: a read-only cell says so.
    cell.RowReadOnly = focused->Row()->Readonly() || !AMayAddAtFocusedCell;
    cell.ColReadOnly = focused->Col() && focused->Col()->Readonly();
    cell.NodeReadOnly = focused->Readonly() || !AMayAddAtFocusedCell;
    facts.Focused = cell;
  }
  // Written even when no cell qualified, so the caller's pointer ends up nullptr in that case.
  if (AFocused)
    *AFocused = focused;
  // Filter facts exist only when the active grid is a filtered operations list.
  if (auto* filtered = dynamic_cast<TsxFilteredMoneyOperations*>(pages->ActivePageGrid())) {
    TsxFilterFacts filter;
    filter.FilterID = filtered->FilterID();
    if (TsxPortfolioControl* portfolio = pages->Portfolio())
      if (TsxCustomRow* holding = filter.FilterID.isNull() ? nullptr : portfolio->RowByID(filter.FilterID);
          holding && !holding->HasChildRows() && sxRowRoutines::IsOrIsUnder(holding, portfolio->AccountCurrents())) {
        filter.IsCurrentAccount = true;
        filter.AccountCurrencyID = CurrencyOf(holding);
      }
    facts.Filter = filter;
  }
  return NewOperation(facts, rows);
}

// Both the money control and the operations grid must exist, and the data must have loaded, before
// anything is added.
void TsxMainActions::NewIncomeOrExpense(TsxMoneyOperationType AType)
{
  TsxMoneyPages* pages = FForm.Pages();
  TsxMoneyOperations* operations = pages->Operations();
  // No new operation goes into data that did not load: it could never be saved.
  if (!pages->MoneyControl() || !operations || !pages->DataLoadOK())
    return;
  TsxCustomNode* focused = nullptr;
  const sxNewOperationRules::TsxNewOperationChoice choice = ChooseNewOperation(AType, true, &focused);
  // The rules may pick the focused category cell itself; then the money control adds there by
  // column and row index, and no request is made.
  if (choice.AddAtFocusedCell && focused) {
    pages->MoneyControl()->AddNewOperationByCategoryNode(focused->ColIndex(), focused->RowIndex());
    return;
  }
  TsxNewOperationRequest request;
  request.Sender = pages->ActivePageGrid();
  request.OperationType = AType;
  request.CurrencyID = choice.CurrencyID;
  request.AccountID = choice.AccountID;
  request.CategoryID = choice.CategoryID;
  operations->NewOperationRequest(request);
}

// Runs itself inside RunUserStep. The category is the incomes group's default category, or the
// group itself when none is found. The account is the focused row under current accounts, other
// than that group row itself; otherwise the cash group's default item. With neither, the request
// goes out with no sender, currency or account.
void TsxMainActions::AccountIncome()
{
  RunUserStep([this] {
    TsxMoneyPages* pages = FForm.Pages();
    TsxMoneyControl* control = pages->MoneyControl();
    TsxPortfolioControl* portfolio = pages->Portfolio();
    TsxMoneyOperations* operations = pages->Operations();
    if (!control || !portfolio || !operations || !control->Incomes())
      return;
    TsxCustomRow* incomes = control->Incomes();
    const sxNewOperationRules::TsxRowLookup rows =
      [&](const QUuid& AID) -> std::optional<sxNewOperationRules::TsxRowFacts> {
      const auto* row = dynamic_cast<TsxCategoryRow*>(AID.isNull() ? nullptr : control->RowByID(AID));
      if (!row)
        return std::nullopt;
      sxNewOperationRules::TsxRowFacts facts;
      facts.ID = row->ID();
      facts.DefaultItemID = IDOf(row->DefaultItem());
      return facts;
    };
    QUuid category = sxNewOperationRules::DefaultCategoryOf(incomes->ID(), rows);
    if (category.isNull())
      category = incomes->ID();
    TsxNewOperationRequest request;
    request.OperationType = MOT::mtpIncomes;
    request.CategoryID = category;
    TsxPortfolioGroupAccounts* accounts = portfolio->AccountCurrents();
    TsxCustomRow* focused = portfolio->FocusedRow();
    if (focused && accounts && sxRowRoutines::IsOrIsUnder(focused, accounts) && focused != accounts) {
      request.Sender = portfolio;
      request.CurrencyID = CurrencyOf(focused);
      request.AccountID = focused->ID();
    } else if (TsxCustomRow* item = accounts && accounts->Cash() ? accounts->Cash()->DefaultItem() : nullptr) {
      request.Sender = portfolio;
      request.CurrencyID = CurrencyOf(item);
      request.AccountID = item->ID();
    }
    operations->NewOperationRequest(request);
  });
}

// The transfer uses the focused row only when the portfolio page is active and the row is editable
// and under current accounts; otherwise it falls back to the bank-account row.
void TsxMainActions::AccountsTransfer()
{
  TsxMoneyPages* pages = FForm.Pages();
  TsxPortfolioControl* portfolio = pages->Portfolio();
  TsxMoneyControl* control = pages->MoneyControl();
  TsxMoneyOperations* operations = pages->Operations();
  if (!portfolio || !control || !operations || !portfolio->AccountCurrents())
    return;
  TsxCustomNode* node = portfolio->FocusedNode();
  TsxCustomRow* focused = node ? node->Row() : nullptr;
  const bool qualifies = pages->ActiveMoneyPage() == TsxMoneyPage::mpgPortfolioControl && focused &&
                         !focused->Readonly() && sxRowRoutines::IsOrIsUnder(focused, portfolio->AccountCurrents());
  // The column clicked tells the way: "Списание / продажа" takes the money out of the account.
  const TsxCustomCol* column = qualifies ? portfolio->FocusedCol() : nullptr;
  const IsxPortfolioControlGridColumns* cols = portfolio->PortfolioColumns();
  // A click in either bring-out column sets the direction; any other column, or no qualifying
  // focus, counts as bringing money in.
  const bool bringOut = column && cols && (column == cols->BringOut() || column == cols->BringOutAmount());
  TsxNewOperationRequest request;
  request.Sender = pages->ActivePageGrid();
  // The rules turn the two flags into the operation type, and the focused row or the bank account
  // into the holding.
  request.OperationType = sxNewOperationRules::TransferOperationType(qualifies, bringOut);
  request.PortfolioCategoryID = sxNewOperationRules::AccountOperationHolding(
    qualifies, IDOf(focused), IDOf(portfolio->AccountCurrents()->BankAccount()));
  TsxMoneyGroupPortfolioGroups* movement = control->Movement();
  // The category is the bank account under the movement group's accounts, or null when either is
  // missing.
  request.CategoryID = movement && movement->Accounts() ? IDOf(movement->Accounts()->BankAccount()) : QUuid();
  operations->NewOperationRequest(request);
}

// Unlike the transfer, the focused row qualifies only when its top-most row is the
// current-accounts group itself and the focused node is editable.
void TsxMainActions::AccountOperation(bool ACharge)
{
  TsxMoneyPages* pages = FForm.Pages();
  TsxPortfolioControl* portfolio = pages->Portfolio();
  TsxMoneyControl* control = pages->MoneyControl();
  TsxMoneyOperations* operations = pages->Operations();
  if (!portfolio || !control || !operations || !portfolio->AccountCurrents() || !control->Incomes() ||
      !control->Expenses())
    return;
  TsxCustomRow* focused = portfolio->FocusedRow();
  const bool qualifies = pages->ActiveMoneyPage() == TsxMoneyPage::mpgPortfolioControl && focused &&
                         portfolio->FocusedNodeIsEditable() && sxRowRoutines::TopMost(focused) == portfolio->AccountCurrents();
  TsxNewOperationRequest request;
  request.Sender = pages->ActivePageGrid();
  request.OperationType = ACharge ? MOT::mtpExpenses : MOT::mtpIncomes;
  // A charge books to the expenses group's accounts category and interest to the incomes group's,
  // both by ID.
  request.CategoryID = IDOf(ACharge ? control->Expenses()->Accounts() : control->Incomes()->Accounts());
  request.PortfolioCategoryID = sxNewOperationRules::AccountOperationHolding(
    qualifies, IDOf(focused), IDOf(portfolio->AccountCurrents()->BankAccount()));
  operations->NewOperationRequest(request);
}

void TsxMainActions::EditFocusedOperation()
{
  // Enter asks the focused cell, and a cell that cannot be changed (the category, the account)
  // does not open its operation: the row's operation is asked for here instead.
  auto* operations = dynamic_cast<TsxMoneyOperations*>(FForm.Pages()->ActivePageGrid());
  // Only an operations grid has an operation to edit; any other active grid falls back to sending
  // Return.
  TsxCustomRow* row = operations ? operations->FocusedRow() : nullptr;
  const int index = row ? operations->RowIndexOf(row) : -1;
  // A period group row has no single operation, so it falls through to Return as well.
  if (index >= 0 && !operations->IsPeriodGroupRow(dynamic_cast<TsxMoneyOperationRow*>(row))) {
    TsxMoneyOperationInfo info;
    operations->GetOperations(index, info);
    // A row without an operation or without a category, such as an empty line, is also left to the
    // grid's own Return.
    if (!info.OperationID.isNull() && !info.CategoryID.isNull()) {
      // The edit's result is not used by this handler.
      bool result = false;
      operations->EditOperation(info.OperationID, result);
      return;
    }
  }
  // Sent with FSendingKey set, so the preview does not catch this Return a second time.
  SendKeyToActiveGrid(Qt::Key_Return);
}

// Works only in the main operations grid or a filtered list, and only for a plan operation: the
// copy is the same operation with IsPlan cleared, made by the manager.
void TsxMainActions::CopyThisPlanToFact()
{
  TsxMoneyPages* pages = FForm.Pages();
  TsxVisualGrid* grid = pages->ActivePageGrid();
  auto* operations = dynamic_cast<TsxMoneyOperations*>(grid);
  if (!operations || (operations != pages->Operations() && !dynamic_cast<TsxFilteredMoneyOperations*>(grid)))
    return;
  TsxCustomRow* row = operations->FocusedRow();
  // A row with a negative index has no operation behind it.
  if (!row || row->GetIndex() < 0)
    return;
  TsxMoneyOperationInfo info;
  operations->GetOperations(row->GetIndex(), info);
  if (info.OperationID.isNull() || !info.IsPlan)
    return;
  info.IsPlan = false;
  FForm.App()->CopyOperation(info);
}

// Does nothing while tabs are locked or when there is no tabs service. ShowTab gives the page's
// index or a negative number, and the active page changes only when the pages are not in an
// update.
void TsxMainActions::ShowPageTab(int APage)
{
  TsxMoneyAppManager* app = FForm.App();
  if (app->TabsLocked())
    return;
  auto* tabs = app->Supports<IsxTabsService>();
  if (!tabs)
    return;
  const int index = tabs->ShowTab(static_cast<TsxMoneyPage>(APage));
  if (index >= 0 && !FForm.Pages()->IsUpdated())
    FForm.Pages()->SetActivePage(index);
}

// The hourglass is skipped while the form is starting. The inner block ends the wait section
// first, so the cursor is restored before the check mark is refreshed.
void TsxMainActions::SwitchShowPlan()
{
  auto* accounting = FForm.App()->Supports<IsxAccountingService>();
  if (!accounting)
    return;
  {
    TsxWaitSection wait(!FForm.Starting());
    accounting->SetShowPlan(!accounting->GetShowPlan());
  }
  UpdateActions();
}

// Data that did not load is not exported; the user is told so instead.
void TsxMainActions::ExportCSV()
{
  if (!FForm.Pages()->DataLoadOK()) {
    sxWndDialogs::NotifyExportImpossible();
    return;
  }
  if (auto* exporter = FForm.App()->Supports<IsxDataExportService>())
    exporter->ExportData();
}

// Three steps, each of which may stop the backup: the data file service may refuse with a reason,
// the user may cancel the comment, and then the copy is made and its folder reported. A missing
// backup service reports an empty folder.
void TsxMainActions::BackupData()
{
  // A copy of a file that did not load would be filed as a backup of the data: say why
  // there is none before asking for its comment.
  if (const TsxDataFileService* dataFile = FForm.App()->DataFileService())
    if (const QString refusal = dataFile->BackupRefusal(); !refusal.isEmpty()) {
      sxWndDialogs::ShowMessageBox(refusal, QStringLiteral("Резервная копия"), 48);
      return;
    }
  QString comment;
  if (!FInputQuery ||
      !FInputQuery(QStringLiteral("Резервная копия"), QStringLiteral("Комментарий к резервной копии:"), comment))
    return;
  // A failure is raised and reported on its way out; getting here means the copy is made.
  FForm.App()->BackupDataFile(comment);
  const auto* backups = FForm.App()->Supports<IsxBackupService>();
  sxWndDialogs::NotifyBackupMade(backups ? backups->GetBackupFolder() : QString());
}

// Adds a deposit through the action framework: the factory gives a repository for the portfolio
// context and the deposits group, the repository gives its action list, and the list performs
// cmdAdd on that group. Any missing link ends it without a message.
void TsxMainActions::NewDeposit()
{
  TsxPortfolioControl* portfolio = FForm.Pages()->Portfolio();
  auto* factory = FForm.App()->Supports<IsxActionRepositoryFactory>();
  if (!portfolio || !factory || !portfolio->Investments())
    return;
  auto* subject = dynamic_cast<IsxActionSubject*>(portfolio->Investments()->Deposits());
  if (!subject)
    return;
  TsxActionContext context(portfolio);
  IsxActionRepository* repository = factory->GetActionRepositoryFor(&context, subject);
  if (const std::shared_ptr<IsxActionList> list = repository ? repository->GetActionsFor(&context, subject) : nullptr)
    list->PerformAction(&context, cmdAdd, subject);
}

// Wrapped in RunUserStep, like the group variant below, so its failures are shown in the error
// form.
void TsxMainActions::AddTag()
{
  RunUserStep([this] { AddToTags(false); });
}

void TsxMainActions::AddTagGroup()
{
  RunUserStep([this] { AddToTags(true); });
}

// For a group the subject is the tag repository itself, which gets the new group. For a tag it is
// the tag group at the top of the focused row, or the miscellaneous tags when the focus is a
// header, is not inside a group, or is absent.
void TsxMainActions::AddToTags(bool AGroup)
{
  TsxTagsControl* tags = FForm.Pages()->Tags();
  auto* factory = FForm.App()->Supports<IsxActionRepositoryFactory>();
  if (!tags || !factory || !tags->EntityRepository())
    return;
  TsxActionContext context(tags);
  // The tags' actions are those of the tag repository.
  IsxActionSubject* repositorySubject = tags->EntityRepository().get();
  IsxActionRepository* repository = factory->GetActionRepositoryFor(&context, repositorySubject);
  IsxActionSubject* subject = repositorySubject;
  if (!AGroup) {
    TsxCustomRow* focused = tags->FocusedRow();
    // A header row has no group above it to add to, so it goes to the miscellaneous tags.
    TsxCustomRow* top = focused && !focused->IsHeader() ? sxRowRoutines::TopMost(focused) : nullptr;
    subject = dynamic_cast<IsxActionSubject*>(dynamic_cast<TsxTagGroup*>(top));
    if (!subject)
      subject = dynamic_cast<IsxActionSubject*>(tags->MiscTags());
  }
  if (!repository || !subject)
    return;
  if (const std::shared_ptr<IsxActionList> list = repository->GetActionsFor(&context, subject))
    list->PerformAction(&context, cmdAdd, subject);
}

// --- drag and drop ----------------------------------------------------------------------------

void TsxMainActions::MoneyControlDragDrop(TsxVisualNode* ASrcNode, TsxVisualNode* ADstNode)
{
  TsxMoneyControl* control = FForm.Pages()->MoneyControl();
  TsxPeriodController* periods = FForm.Pages()->GetPeriodController();
  if (!control || !control->Columns() || !periods || !ASrcNode || !ADstNode)
    return;
  const int col = ADstNode->ColIndex();
  // The column index is mapped to its period index, and the period controller turns that index
  // into the period's value.
  const int period = control->Columns()->PeriodIndex(col);
  FForm.App()->CopyNodeOperations(ASrcNode, ADstNode, control->Columns()->IsPlanCol(col), periods->PeriodValue(period));
}

// The dragged row becomes the account the money leaves and the drop row the holding it goes to.
// The rules choose the operation type and currency from both rows' currencies, the main currency
// and whether the destination is under credits.
void TsxMainActions::PortfolioDragDrop(TsxVisualNode* ASrcNode, TsxVisualNode* ADstNode)
{
  TsxMoneyPages* pages = FForm.Pages();
  TsxPortfolioControl* portfolio = pages->Portfolio();
  TsxMoneyOperations* operations = pages->Operations();
  TsxCustomRow* source = ASrcNode ? ASrcNode->Row() : nullptr;
  TsxCustomRow* destination = ADstNode ? ADstNode->Row() : nullptr;
  if (!portfolio || !operations || !source || !destination)
    return;
  sxNewOperationRules::TsxDragDropFacts facts;
  facts.SourceCurrencyID = CurrencyOf(source);
  facts.DestinationCurrencyID = CurrencyOf(destination);
  facts.MainCurrencyID = MainCurrencyOf(portfolio);
  facts.DestinationUnderCredits = sxRowRoutines::IsOrIsUnder(destination, portfolio->Credits());
  const sxNewOperationRules::TsxDragDropChoice choice = sxNewOperationRules::PortfolioDragDrop(facts);
  TsxNewOperationRequest request;
  request.Sender = portfolio;
  request.OperationType = choice.OperationType;
  request.CurrencyID = choice.CurrencyID;
  request.AccountID = source->ID();
  request.PortfolioCategoryID = destination->ID();
  // The category is the one the destination's parent links for an unknown portfolio operation; a
  // parent that is not a category row leaves it null.
  if (auto* parent = dynamic_cast<TsxCategoryRow*>(destination->GetParentRow()))
    request.CategoryID = IDOf(parent->GetLinkedCategoryByOpType(MOT::mtpPortfolioUnknown));
  operations->NewOperationRequest(request);
}
