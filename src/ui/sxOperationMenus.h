#pragma once
// The context menu the money control, the portfolio and the operations grid share, the group
// menus it takes its items from (a new income or expense, deposits, funds, loans, ...), and
// the new portfolio operation they start.

#include "core/sxCommonTypes.h"

#include <QObject>
#include <QString>

class QMenu;
class TfrmMain;
class TsxCustomRow;
class TsxMainActions;

class TsxOperationMenus : public QObject
{
  Q_OBJECT

public:
  TsxOperationMenus(TfrmMain& AForm, TsxMainActions& AActions);
  ~TsxOperationMenus() override;

  // The group menu named AName ("pmNew", "pmDeposits", "pmMutualFunds", "pmCredits", ...);
  // null when there is none.
  QMenu* GroupMenu(const QString& AName) const;
  // The shared context menu; null until it is built.
  QMenu* OperationsMenu() const { return FOperationsMenu; }

  // A new operation of AType on a row of AGroup (a group row of the portfolio).
  void NewPortfolioOperation(TsxCustomRow* AGroup, TsxMoneyOperationType AType);
  // The carousel's " Внести платеж ": a repayment of the chosen loan.
  void CreditRepayment();

private:
  TfrmMain& FForm;
  TsxMainActions& FActions;
  QMenu* FOperationsMenu = nullptr;
};
