#pragma once
// The main window's commands: the actions with their captions and shortcuts, and the commands
// that the hot links, the menus and the keys share (a new income or expense, a tag, an income
// to an account). Every action is a child of the main window named as in the list below, so a
// menu, a hot link or a key finds it by name.

#include <QObject>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class TfrmMain;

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
  explicit TsxMainActions(TfrmMain& AForm);
  ~TsxMainActions() override;

  // The list the actions are made from, in its order.
  static const std::vector<TsxMainActionDef>& Definitions();
  // The action named AName ("acSave", "acBackups", ...); null when there is none.
  QAction* Action(const QString& AName) const;

  // The commands without an action of their own.
  void NewIncome();
  void NewExpense();
  // "Доход" of the current accounts' menu.
  void AccountIncome();
  void AddTag();
  void AddTagGroup();

  // The main menu ("Меню"); null until it is built.
  QMenu* MainMenu() const { return FMainMenu; }

private:
  TfrmMain& FForm;
  QMenu* FMainMenu = nullptr;
};
