#pragma once
// The context menu the money control, the portfolio and the operations grid share, the group
// menus it takes its items from (a new income or expense, deposits, funds, loans, ...), and
// the new portfolio operation they start.
//
// The grids' right click first asks the command service: a node with a menu button (a
// category's title), a column header or a pop-up list gets the service's "Меню" window. Any
// other node falls through to the grid's own menu, which is the shared context menu here,
// rebuilt each time it opens.

#include "core/sxCommonTypes.h"
#include "ui/sxOperationMenuRules.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QUuid>

class QAction;
class QMenu;
class TfrmMain;
class TsxCustomRow;
class TsxMainActions;
class TsxMenuItem;

class TsxOperationMenus : public QObject
{
  Q_OBJECT

public:
  TsxOperationMenus(TfrmMain& AForm, TsxMainActions& AActions);
  ~TsxOperationMenus() override;

  // The group menu named AName ("pmNew", "pmDeposits", "pmMutualFunds", "pmCredits", ...);
  // null when there is none.
  QMenu* GroupMenu(const QString& AName) const;
  // The shared context menu.
  QMenu* OperationsMenu() const { return FOperationsMenu; }

  // A new operation of AType on a row of AGroup (a group row of the portfolio).
  void NewPortfolioOperation(TsxCustomRow* AGroup, TsxMoneyOperationType AType);
  // The carousel's " Внести платеж ": a repayment of the chosen loan.
  void CreditRepayment();

  // The portfolio's group row of a kind of holding; null before the portfolio is built.
  TsxCustomRow* GroupRow(sxOperationMenuRules::TsxHoldingKind AKind) const;
  // The colour the headings are drawn from.
  TColor ContextMenuColor() const { return FContextMenuColor; }
  // What the focused cell of the active page makes of the context menu.
  sxOperationMenuRules::TsxContextMenuInput ReadContextMenuInput() const;
  // Rebuilds the context menu for the focused cell of the active page (done on each opening).
  void BuildOperationsMenu();
  // The copy submenu of the context menu.
  QMenu* CopyToMenu() const { return FCopyToMenu; }

  // "Расходы на": rebuilt for the focused money-control row; answers whether it got items.
  bool BuildLinkedAssetMenu(TsxCustomRow* AFocusedRow);
  // An expense on the holding whose appointment the clicked item carries.
  void NewLinkedAssetExpense(const QByteArray& AAppointment);

  // "Добавить копию": a copy of the focused operation as a new one.
  void AddOperationCopy();

  // The menus that add the funds of a company and the securities of an exchange, filled on
  // opening.
  QMenu* MutualFundsGroupMenu() const { return FMutualFundsGroupMenu; }
  QMenu* SecuritiesGroupMenu() const { return FSecuritiesGroupMenu; }
  void FillMutualFundsGroupMenu();
  void FillSecuritiesGroupMenu();
  void AddMutualFundsFromMenu(const QByteArray& AOwnerCode);
  void AddSecurityFromMenu(const QByteArray& AAppointment);
  // The window's messages 1628 and 1629 (the command service's shortcut to the two menus
  // above, at the screen point wParam, lParam); false for any other message.
  bool MessageReceived(quint32 AMsg, qintptr AWParam, qintptr ALParam);

private:
  void BuildGroupMenus();
  void BuildOperationsMenuItems();
  void ConnectActions();
  QAction* AddItem(QMenu* AMenu, const sxOperationMenuRules::TsxGroupMenuItem& AItem);
  void RunItem(const sxOperationMenuRules::TsxGroupMenuItem& AItem);
  // A group menu opens on its own: the heading colour by the menu, no default item.
  void GroupMenuOpening(QMenu* AMenu);
  void ReplaceImportedHeading();
  void FillCopyToMenu(const sxOperationMenuRules::TsxContextMenuInput& AInput);
  void CopyTo(int ATag);
  void CopyPlanIntoFact();
  void AddInstrumentRows(bool AFunds, const QByteArray& AKey);
  void AddLinkedAssetItems(QMenu* AMenu, TsxCustomRow* AGroup);
  // The category, account and currency a new expense starts with (the new-expense rules of
  // the window's commands, without their short cut for an editable focused cell).
  void NewExpenseTarget(QUuid& ACategory, QUuid& AAccount, QUuid& ACurrency) const;

  TfrmMain& FForm;
  TsxMainActions& FActions;
  // the shared menu and its own items
  QMenu* FOperationsMenu = nullptr;
  QAction* FAddOpDefault = nullptr;
  QAction* FEditOpSep = nullptr;
  QAction* FEditOp = nullptr;
  QAction* FCopyThisPlanToFact = nullptr;
  QAction* FAddOperationCopy = nullptr;
  QAction* FCopyOperationsTo = nullptr;
  QMenu* FCopyToMenu = nullptr;
  QAction* FTillEndOfYearSep = nullptr;
  QAction* FTillEndOfYear = nullptr;
  QAction* FTillCurrentMonth = nullptr;
  QAction* FRecentOperations = nullptr;
  QAction* FDelOp = nullptr;
  // the funds' and securities' menus
  QMenu* FMutualFundsGroupMenu = nullptr;
  QMenu* FSecuritiesGroupMenu = nullptr;
  QMenu* FFundCompaniesMenu = nullptr;
  QMenu* FSecuritiesExchangesMenu = nullptr;
  TColor FContextMenuColor = sxOperationMenuRules::DefaultHeadingColor;
};
