#pragma once
// The main window's commands: the actions with their captions and shortcuts, and the commands
// that the hot links, the menus and the keys share (a new income or expense, a tag, an income
// to an account). Every action is a child of the main window named as in the list below, so a
// menu, a hot link or a key finds it by name.

#include "core/sxCommonTypes.h"
#include "ui/sxMainKeys.h"
#include "ui/sxNewOperationRules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class TfrmMain;
class TsxCustomNode;
class TsxVisualNode;

// One action of the main window's action list.
struct TsxMainActionDef
{
  const char* Name;
  const char* Category;
  QString Caption;
  // Empty: no shortcut.
  QString Shortcut;
};

class TsxMainActions : public QObject
{
  Q_OBJECT

public:
  // The input query of a backup's comment; false when cancelled.
  using TsxInputQuery = std::function<bool(const QString& ACaption, const QString& APrompt, QString& AValue)>;

  explicit TsxMainActions(TfrmMain& AForm);
  ~TsxMainActions() override;

  // The list the actions are made from, in its order.
  static const std::vector<TsxMainActionDef>& Definitions();
  // The action named AName ("acSave", "acBackups", ...); null when there is none.
  QAction* Action(const QString& AName) const;

  // The commands without an action of their own.
  void NewIncome();
  void NewExpense();
  // The category, account and currency a new income (mtpIncomes) or expense (mtpExpenses)
  // starts with for the page shown. AMayAddAtFocusedCell: an editable focused cell of the
  // money control takes the operation itself (AddAtFocusedCell, with that cell in AFocused);
  // without it the focused row is the category.
  sxNewOperationRules::TsxNewOperationChoice ChooseNewOperation(TsxMoneyOperationType AType, bool AMayAddAtFocusedCell,
                                                                 TsxCustomNode** AFocused = nullptr) const;
  // "Доход" of the current accounts' menu.
  void AccountIncome();
  void AddTag();
  void AddTagGroup();

  // The main menu ("Меню"); null until it is built.
  QMenu* MainMenu() const { return FMainMenu; }
  // Builds the main menu once, with the tab-list menu as its "Закладки".
  void BuildMainMenu(QMenu* ATabListMenu);

  // The window's key preview: runs the window's command of the key, or the action whose
  // shortcut it is; true when the key was the window's (it goes no further).
  bool PreviewKey(QKeyEvent* AEvent);
  // Runs one command of the key table.
  void RunKeyCommand(sxMainKeys::TsxMainKeyCommand ACommand);
  // The year keys, which the window carries out: false drops the year list down, true switches
  // between all years and the current year.
  void SetOnYearKey(std::function<void(bool ASwitchAllYears)> AValue) { FOnYearKey = std::move(AValue); }
  // Replaces the input dialog of a backup's comment (tests script it).
  void SetInputQuery(TsxInputQuery AValue) { FInputQuery = std::move(AValue); }

  // The enabled states and check marks of the actions, as the window is now.
  void UpdateActions();

  // Drag and drop on the money control (the cell's operations copied) and on the portfolio
  // (an operation between two holdings).
  void MoneyControlDragDrop(TsxVisualNode* ASrcNode, TsxVisualNode* ADstNode);
  void PortfolioDragDrop(TsxVisualNode* ASrcNode, TsxVisualNode* ADstNode);

private:
  void Connect(const char* AName, std::function<void()> AHandler);
  void WireActions();
  // Runs a user's command: a failure goes to the error window and nowhere else.
  void RunUserStep(const std::function<void()>& AStep);
  // Sends the key to the active page's grid; nothing without one.
  void SendKeyToActiveGrid(int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier);
  QAction* ShortcutActionOf(const QKeyEvent* AEvent) const;
  void NewIncomeOrExpense(TsxMoneyOperationType AType);
  void ShowPageTab(int APage);
  void AccountsTransfer();
  void AccountOperation(bool ACharge);
  void CopyThisPlanToFact();
  // "Изменить операцию": the focused operation's dialog, whichever of its row's cells is
  // focused; elsewhere Enter goes to the active grid.
  void EditFocusedOperation();
  void NewDeposit();
  void BackupData();
  void ExportCSV();
  void SwitchShowPlan();
  // Performs the add command of the tags' actions on ASubject.
  void AddToTags(bool AGroup);

  TfrmMain& FForm;
  QMenu* FMainMenu = nullptr;
  std::function<void(bool)> FOnYearKey;
  TsxInputQuery FInputQuery;
  // A key the window sends on to a grid is not previewed again.
  bool FSendingKey = false;
};
