#include "ui/sxOperationMenus.h"

#include "ui/frmMain.h"
#include "ui/sxMainActions.h"

#include <QMenu>

TsxOperationMenus::TsxOperationMenus(TfrmMain& AForm, TsxMainActions& AActions)
  : QObject(&AForm), FForm(AForm), FActions(AActions)
{
}

TsxOperationMenus::~TsxOperationMenus() = default;

QMenu* TsxOperationMenus::GroupMenu(const QString& AName) const
{
  return FForm.findChild<QMenu*>(AName);
}

void TsxOperationMenus::NewPortfolioOperation(TsxCustomRow*, TsxMoneyOperationType) {}

void TsxOperationMenus::CreditRepayment() {}
