#pragma once
// The interfaces of the action framework. Every context menu is built from actions: an
// action has an ID, a title, an enabled rule and a body; repositories make actions, group
// them into lists and hand out the list that fits a subject; a menu builder turns a list
// into a menu.
//
// Contexts and subjects are passed as plain pointers: the caller keeps them alive for the
// call, and either may be null. Actions and lists are shared (a repository and the lists
// it hands out hold the same actions), so they travel as std::shared_ptr.
//
// A subject (IsxActionSubject) and its entity are declared with the entities, below this
// library, since the rows and tags that are subjects live there.

#include "money/sxIEntity.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>

class QObject;
class IsxAction;
class IsxActionContext;
class IsxActionList;
class IsxActionMenu;
class IsxActionMenuBuilder;
class IsxActionRepository;

// The body of an action.
using TsxActionMethodType =
  std::function<void(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj)>;
// One step of the middleware chain: answers a new body that wraps the given one.
using TsxActionMethodHandleMethod = std::function<TsxActionMethodType(const TsxActionMethodType& AMethod)>;
// The body of a middleware: it decides whether ANext runs.
using TsxActionMethodAdapterType = std::function<void(IsxActionContext* AContext, IsxAction* AAction,
                                                      const TsxActionMethodType& ANext, IsxActionSubject* ASubj)>;

using TsxActionGetTitleEvent =
  std::function<void(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj, QString& ATitle)>;
using TsxActionGetEnabledEvent =
  std::function<void(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj, bool& AEnabled)>;
// Commands that repositories hand out to the services through their events.
using TsxAppCommandMethod = std::function<void(IsxActionContext* AContext, IsxActionSubject* ASubj)>;
using TsxAppCommandResultMethod = std::function<void(IsxActionContext* AContext, IsxActionSubject* ASubj, bool& ARes)>;

class IsxAction
{
public:
  virtual ~IsxAction() = default;
  virtual QUuid ID() const = 0;
  virtual QString GetTitle(IsxActionContext* AContext, IsxActionSubject* ASubj) = 0;
  virtual bool GetEnabled(IsxActionContext* AContext, IsxActionSubject* ASubj) = 0;
  // Runs the action when it is enabled; false means nothing ran.
  virtual bool Perform(IsxActionContext* AContext, IsxActionSubject* ASubj) = 0;
};

// Marks an action that destroys data; menus show it in a warning colour.
class IsxDangerousAction
{
public:
  virtual ~IsxDangerousAction() = default;
};

class IsxActionList
{
public:
  virtual ~IsxActionList() = default;
  // Adds the action unless one with its ID is listed; answers the index of the listed one.
  virtual int AddAction(std::shared_ptr<IsxAction> AAction) = 0;
  virtual bool DelAction(const std::shared_ptr<IsxAction>& AAction) = 0;
  virtual std::shared_ptr<IsxAction> GetAction(const QUuid& AID) const = 0;
  virtual bool PerformAction(IsxActionContext* AContext, const QUuid& AID, IsxActionSubject* ASubj) = 0;
  // Fills AStrings with the IDs as braced GUID text, the action added last first; answers the count.
  virtual int GetActions(QStringList& AStrings) const = 0;
  virtual void Clear() = 0;
};

// A menu shown for a context and a subject. The context holds its menu while it is shown.
class IsxActionMenu
{
public:
  virtual ~IsxActionMenu() = default;
  virtual IsxActionSubject* Subject() const = 0;
  // Keeps the menu at the node (ACol, ARow) of AGrid; a control that is no grid unbinds it.
  virtual void BindToNode(QObject* AGrid, int ACol, int ARow) = 0;
  virtual void AddMenuItem(const std::shared_ptr<IsxAction>& AAction) = 0;
  // Marks the item the user chose.
  virtual void SetMenuItemSelected() = 0;
  virtual QRect BoundsRect() const = 0;
  virtual void SetBoundsRect(const QRect& ARect) = 0;
  virtual void ShowAt(int X, int Y) = 0;
};

class IsxActionContext
{
public:
  virtual ~IsxActionContext() = default;
  // The control the menu was asked for (a grid or the main window); may be null.
  virtual QObject* Sender() const = 0;
  virtual void SetMenu(std::shared_ptr<IsxActionMenu> AMenu) = 0;
  virtual std::shared_ptr<IsxActionMenu> GetMenu() const = 0;
};

class IsxActionMiddleware
{
public:
  virtual ~IsxActionMiddleware() = default;
  virtual void HandleAction(IsxActionContext* AContext, IsxAction* AAction, const TsxActionMethodType& ANext,
                            IsxActionSubject* ASubj) = 0;
};

class IsxActionRepository
{
public:
  virtual ~IsxActionRepository() = default;
  // The list for the subject; empty when the subject gets no menu.
  virtual std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext* AContext, IsxActionSubject* ASubj) = 0;
  // Creates the repository's actions and lists; called once, after the middleware is in place.
  virtual void SetupActionList() = 0;
};

class IsxActionRepositoryFactory
{
public:
  virtual ~IsxActionRepositoryFactory() = default;
  virtual IsxActionRepository* GetActionRepositoryFor(IsxActionContext* AContext, IsxActionSubject* ASubj) = 0;
};

class IsxActionMenuBuilder
{
public:
  virtual ~IsxActionMenuBuilder() = default;
  // The menu of the repository's list for the subject; empty when there is none.
  virtual std::shared_ptr<IsxActionMenu> BuildMenu(IsxActionContext* AContext, IsxActionSubject* ASubj,
                                                   IsxActionRepository* ARepository) = 0;
};

class IsxActionMenuBuilderFactory
{
public:
  virtual ~IsxActionMenuBuilderFactory() = default;
  virtual IsxActionMenuBuilder* GetMenuBuilderFor(IsxActionContext* AContext, IsxActionSubject* ASubj) = 0;
};
