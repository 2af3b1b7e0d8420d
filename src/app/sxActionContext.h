#pragma once
// The context of one menu request: the control the menu was asked for and the menu shown
// for it. The context holds its menu while the menu is shown, which is how the chosen item
// gets marked before an action runs.

#include "app/sxActionIntf.h"

#include <QObject>
#include <QPointer>

class IsxAppManagerFacade;

class TsxActionContext : public IsxActionContext
{
public:
  explicit TsxActionContext(QObject* ASender);

  // Null once the control is gone.
  QObject* Sender() const override { return FSender.data(); }
  void SetMenu(std::shared_ptr<IsxActionMenu> AMenu) override { FMenu = std::move(AMenu); }
  std::shared_ptr<IsxActionMenu> GetMenu() const override { return FMenu; }

private:
  QPointer<QObject> FSender;
  std::shared_ptr<IsxActionMenu> FMenu;
};

// A context that also carries the application manager's facade: menus asked for by a long
// press reach the manager's controllers through it.
class TsxAppActionContext : public TsxActionContext
{
public:
  TsxAppActionContext(QObject* ASender, IsxAppManagerFacade* AAppContext);

  IsxAppManagerFacade* AppContext() const { return FAppContext; }

  // The facade a context answers as: that of an application context, else null.
  static IsxAppManagerFacade* AsAppManagerFacade(IsxActionContext* AContext);

private:
  // the manager outlives every menu
  IsxAppManagerFacade* FAppContext;
};
