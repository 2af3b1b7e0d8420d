#pragma once
// The context menus: a small borderless tool window listing the actions of one action list
// as hyperlink items, kept at the grid node it was opened for, sized by the zoom of its
// controller, and closed for good once an action ran. The builders make such a menu for a
// context, a subject and a list.
//
// A shown menu keeps itself alive (it holds a share of itself) until its window closes for
// good; the context holds it meanwhile, which is how the chosen item gets marked.

#include "app/sxActionMenuBuilder.h"
#include "app/sxToolFormType.h"
#include "charts/sxIZoomable.h"
#include "grid/sxZoomController.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class TsxCustomGrid;

// Creates a tool window of the kind asked for (the main window's factory).
using TsxToolFormNeededEvent = std::function<void(TsxToolFormType AFormType, QObject*& AForm)>;

// What is told how to create its tool window.
class IsxAppFormFactory
{
public:
  virtual ~IsxAppFormFactory() = default;
  virtual void SetOnCreateFormNeededMethod(TsxToolFormNeededEvent AMethod) = 0;
};


class TsxActionsMenu;

// One action of a menu as a clickable object: the title and the enabled state are asked of
// the action anew each time.
class TsxActionObject
{
public:
  TsxActionObject(std::shared_ptr<IsxAction> AAction, TsxActionsMenu* AMenu);

  // Caption and enabled state from the action.
  void Update();
  // Runs the action when it is enabled, then the menu's after-action step, also when the
  // action is disabled or fails (the failure goes on). Answers the enabled state.
  bool Execute();

  const QString& Caption() const { return FCaption; }
  bool Enabled() const { return FEnabled; }
  IsxAction* Action() const { return FAction.get(); }

private:
  std::shared_ptr<IsxAction> FAction;
  TsxActionsMenu* FMenu;
  QString FCaption;
  bool FEnabled = false;
};

// A hyperlink item of a menu window.
class TsxActionsMenuItem : public QLabel
{
public:
  TsxActionsMenuItem(QWidget* AParent, std::unique_ptr<TsxActionObject> AAction);
  TsxActionObject* ActionObject() const { return FAction.get(); }
  // Shows the action's caption and enabled state.
  void UpdateFromAction();

protected:
  // The press is taken, so that the release comes to the item.
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  std::unique_ptr<TsxActionObject> FAction;
};

class TsxActionsMenu : public QObject,
                       public IsxActionMenu,
                       public IsxZoomable,
                       public IsxAppFormFactory,
                       public std::enable_shared_from_this<TsxActionsMenu>
{
public:
  // The font colour of the items of dangerous actions ($BBGGRR 1712DE).
  static constexpr unsigned DangerousColor = 0x1712DE;
  // The private message that marks the chosen item.
  static constexpr int MenuItemSelectedMessage = 0x65A;

  TsxActionsMenu(IsxActionContext* AContext, IsxActionSubject* ASubj);
  ~TsxActionsMenu() override;

  // --- IsxActionMenu ---
  IsxActionSubject* Subject() const override { return FSubject; }
  void BindToNode(QObject* AGrid, int ACol, int ARow) override;
  void AddMenuItem(const std::shared_ptr<IsxAction>& AAction) override;
  void SetMenuItemSelected() override;
  QRect BoundsRect() const override;
  void SetBoundsRect(const QRect& ARect) override;
  void ShowAt(int X, int Y) override;

  void SetZoomController(TsxZoomController* AController) override;
  TsxZoomController* ZoomController() const override { return FZoomController.data(); }
  void ZoomChanged(QObject*) override { ApplyZoom(); }
  void SetOnCreateFormNeededMethod(TsxToolFormNeededEvent AMethod) override { FToolFormNeeded = std::move(AMethod); }

  IsxActionContext* Context() const { return FContext; }
  // Keeps objects the menu's context and subject rest on (wrappers, the context itself)
  // alive as long as the menu.
  void KeepAlive(std::shared_ptr<void> AObject) { FKeepAlive.push_back(std::move(AObject)); }

  QWidget* Window() const { return FWindow.data(); }
  int Col() const { return FCol; }
  int Row() const { return FRow; }
  // The items of the window, top to bottom.
  std::vector<TsxActionsMenuItem*> Items() const;
  // Closes the window for good (as after an action).
  void Release();

  // After an action ran: the window goes for good and the menu lets itself go.
  void CloseAfterAction();

  // Keeps the menu and its window while work started from the window runs (a dialog with an
  // event loop of its own may close the menu meanwhile): until the last hold is let go,
  // closing only hides the window, and the window is freed afterwards, when the event loop
  // is back in charge.
  std::shared_ptr<void> HoldWindow();

protected:
  virtual void UpdateLayout();
  virtual void ApplyZoom();
  virtual void SetCell(int ACol, int ARow);
  virtual void BeforeShow();
  virtual void AfterShow() {}
  // Where the window goes for a node rectangle (screen): where it was shown, moved with the
  // node when it was shown over the node (at the pointer); right of the node, at its top,
  // before it is shown.
  virtual QPoint PlaceAt(const QRect& ARect);
  // Where ShowAt (X, Y) puts the window first: its top left corner there.
  virtual QPoint ShowPlace(int X, int Y);
  virtual void AddItemControl(const std::shared_ptr<IsxAction>& AAction);

  QWidget* EnsureWindow();
  // The window's font size at the zoom taken last, never below 6.
  int ZoomedFontSize() const;
  // The bound node's rectangle on the screen; empty when it is gone or hidden.
  QRect BoundNodeScreenRect() const;
  TsxCustomGrid* Grid() const;
  bool FCanDestroyWnd = false;

  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void NodePositionChanged();
  void DropWindow();
  void LetWindowGo();

  IsxActionSubject* FSubject;
  IsxActionContext* FContext;
  QPointer<TsxZoomController> FZoomController;
  double FZoom = 1.0;
  QPointer<QWidget> FWindow;
  TsxToolFormNeededEvent FToolFormNeeded;
  int FInitialFontSize = 0;
  int FCol = -1;
  int FRow = -1;
  QPointer<QObject> FGrid;
  // Where the window was shown; and where that lies from the bound node's top left corner,
  // when it lies over the node (the window then follows the node as it scrolls).
  std::optional<QPoint> FShownAt;
  std::optional<QPoint> FShownOverNode;
  std::function<void(QObject*)> FOldNodePositionChanged;
  std::shared_ptr<TsxActionsMenu> FSelf;
  std::vector<std::shared_ptr<void>> FKeepAlive;
  // Windows closed while held, freed when the last hold goes.
  int FWindowHolds = 0;
  std::vector<QPointer<QWidget>> FHeldWindows;
};

// A builder of menus that live in a tool window: it is told how the window is created and
// hands that on to the menus it makes.
class TsxActionPopupMenuBuilder : public TsxActionMenuBuilder, public IsxAppFormFactory
{
public:
  void SetOnCreateFormNeededMethod(TsxToolFormNeededEvent AMethod) override { FOnCreateFormNeededMethod = std::move(AMethod); }

protected:
  const TsxToolFormNeededEvent& OnCreateFormNeededMethod() const { return FOnCreateFormNeededMethod; }

private:
  TsxToolFormNeededEvent FOnCreateFormNeededMethod;
};

// A builder that makes a menu of its class and fills it with the list's actions, the
// action added last on top.
class TsxCustomMenuBuilder : public TsxActionPopupMenuBuilder
{
public:
  using TsxMenuFactory = std::function<std::shared_ptr<TsxActionsMenu>(IsxActionContext*, IsxActionSubject*)>;

  // Without a factory the builder makes plain action menus.
  explicit TsxCustomMenuBuilder(TsxMenuFactory AMenuClass = nullptr);

protected:
  std::shared_ptr<IsxActionMenu> CreateMenu(IsxActionContext* AContext, IsxActionSubject* ASubj,
                                            const std::shared_ptr<IsxActionList>& AList) override;
  virtual void FillMenu(IsxActionMenu& AMenu, IsxActionSubject* ASubj, const IsxActionList& AList);

private:
  TsxMenuFactory FMenuClass;
};
