/*
 * Shows an action menu as a frameless tool window holding one label per action, and runs the
 * chosen action. The builder creates the menu, sets the form callback and adds items, and the
 * first item creates the window. ShowAt lays the items out, places the window and makes the menu
 * own itself through FSelf until it closes; the context holds it too. Choosing an item performs
 * the action and then releases the menu. A menu bound to a grid node follows it through a
 * node-moved handler chained in a shared static map, and a zoom controller rescales its font and
 * margins.
 */
#include "app/sxActionsMenu.h"
#include "app/sxScreenPlacement.h"

#include "core/sxNotificatorClass.h"
#include "core/sxCustomEventSubscriber.h"
#include "grid/sxCustomNode.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIZoomControllerEventsPublisher.h"
#include "grid/sxVisualGrid.h"
#include "grid/sxZoomController.h"
#include "platform/sxMessageEvent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

QColor ColorOf(unsigned ABgr)
{
  // The lowest byte becomes red, the next green, the third blue: 0x0000FF gives pure red, 0xFF0000
  // pure blue; the top byte is ignored.
  return QColor(static_cast<int>(ABgr & 0xFF), static_cast<int>((ABgr >> 8) & 0xFF), static_cast<int>((ABgr >> 16) & 0xFF));
}

// The node-moved handler each grid has from the menus: the grid offers no way to read it back,
// and only menus set it, so the menus keep it here to chain and restore it.
std::map<const QObject*, TsxGridNotifyEvent>& NodeMovedHandlers()
{
  // A function-local static, created on first use and shared by every menu on every grid.
  static std::map<const QObject*, TsxGridNotifyEvent> handlers;
  return handlers;
}

TsxGridNotifyEvent NodeMovedHandler(const QObject* AGrid)
{
  const auto found = NodeMovedHandlers().find(AGrid);
  return found == NodeMovedHandlers().end() ? TsxGridNotifyEvent() : found->second;
}

void SetNodeMovedHandler(TsxVisualGrid* AGrid, const TsxGridNotifyEvent& AHandler)
{
  // An empty handler erases the grid's entry rather than storing an empty one, so NodeMovedHandler
  // answers empty for that grid again.
  if (AHandler)
    NodeMovedHandlers()[AGrid] = AHandler;
  else
    NodeMovedHandlers().erase(AGrid);
  AGrid->SetOnNodePositionChanged(AHandler);
}

} // namespace

// ---------------------------------------------------------------------------------------
// TsxActionObject

TsxActionObject::TsxActionObject(std::shared_ptr<IsxAction> AAction, TsxActionsMenu* AMenu)
  : FAction(std::move(AAction)), FMenu(AMenu)
{}

void TsxActionObject::Update()
{
  if (!FAction)
    return;
  // Title and enabled state are asked afresh with the menu's current context and subject, so they
  // reflect this moment rather than the time the menu was built.
  FCaption = FAction->GetTitle(FMenu->Context(), FMenu->Subject());
  FEnabled = FAction->GetEnabled(FMenu->Context(), FMenu->Subject());
}

bool TsxActionObject::Execute()
{
  Update();
  // The menu goes once the action ran, failed, or was refused; it may free itself then, so
  // everything needed afterwards is copied first.
  const bool enabled = FEnabled;
  // Requires the menu to be owned by a shared_ptr; this share outlives CloseAfterAction, which
  // drops the menu's own.
  const std::shared_ptr<TsxActionsMenu> menu = FMenu->shared_from_this();
  struct TsxAfterExecute
  {
    TsxActionsMenu& Menu;
    // Runs from a destructor, so the menu closes after Perform returns and also when Perform
    // throws.
    ~TsxAfterExecute() { Menu.CloseAfterAction(); }
  } afterExecute{*menu};
  // A disabled action is not performed but still closes the menu; the answer tells the caller
  // whether it ran.
  if (enabled && FAction)
    FAction->Perform(FMenu->Context(), FMenu->Subject());
  return enabled;
}

// ---------------------------------------------------------------------------------------
// TsxActionsMenuItem

TsxActionsMenuItem::TsxActionsMenuItem(QWidget* AParent, std::unique_ptr<TsxActionObject> AAction)
  : QLabel(AParent), FAction(std::move(AAction))
{
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setCursor(Qt::PointingHandCursor);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TsxActionsMenuItem::UpdateFromAction()
{
  FAction->Update();
  setText(FAction->Caption());
  setEnabled(FAction->Enabled());
}

void TsxActionsMenuItem::mousePressEvent(QMouseEvent* AEvent)
{
  // Only a left press is accepted, so the matching release is delivered to this item; other
  // presses pass on to the window.
  AEvent->setAccepted(AEvent->button() == Qt::LeftButton);
}

void TsxActionsMenuItem::mouseReleaseEvent(QMouseEvent* AEvent)
{
  // A release outside the item, after dragging off it, does not choose it.
  if (AEvent->button() != Qt::LeftButton || !rect().contains(AEvent->position().toPoint())) {
    QLabel::mouseReleaseEvent(AEvent);
    return;
  }
  // The item may go with its menu while the action runs.
  FAction->Execute();
}

// ---------------------------------------------------------------------------------------
// TsxActionsMenu

TsxActionsMenu::TsxActionsMenu(IsxActionContext* AContext, IsxActionSubject* ASubj) : FSubject(ASubj), FContext(AContext)
{}

TsxActionsMenu::~TsxActionsMenu()
{
  // Unsubscribes before the menu goes, so zoom events stop reaching it.
  if (FZoomController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FZoomController);
  // Puts back the handler the grid had before this menu bound to it.
  if (auto* grid = dynamic_cast<TsxVisualGrid*>(FGrid.data()))
    SetNodeMovedHandler(grid, FOldNodePositionChanged);
  DropWindow();
}

QWidget* TsxActionsMenu::EnsureWindow()
{
  if (FWindow)
    return FWindow;
  QObject* form = nullptr;
  // Without a callback, or when it supplies no widget, a parentless frameless tool window is made
  // instead.
  if (FToolFormNeeded)
    FToolFormNeeded(TsxToolFormType::fmtpPopup, form);
  auto* window = qobject_cast<QWidget*>(form);
  if (!window)
    window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  // Never shown (the window has no frame); it names the window to the window system.
  window->setWindowTitle(QStringLiteral("Меню"));
  // Closing alone never deletes the window: DropWindow hides and deletes or parks it.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->installEventFilter(this);
  // A font given in pixels has no point size (pointSize answers -1), so 9 points is taken as the
  // base.
  FInitialFontSize = window->font().pointSize() > 0 ? window->font().pointSize() : 9;
  // A window made after the controller was set starts at its zoom.
  if (FZoomController) {
    QFont font = window->font();
    font.setPointSize(ZoomedFontSize());
    window->setFont(font);
  }
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  FWindow = window;
  return window;
}

void TsxActionsMenu::DropWindow()
{
  if (!FWindow)
    return;
  QWidget* window = FWindow.data();
  FWindow.clear();
  window->removeEventFilter(this);
  window->hide();
  // While a HoldWindow token is out, the window is parked rather than deleted; LetWindowGo deletes
  // it later.
  if (FWindowHolds > 0)
    FHeldWindows.emplace_back(window);
  else
    window->deleteLater();
}

std::shared_ptr<void> TsxActionsMenu::HoldWindow()
{
  ++FWindowHolds;
  const std::shared_ptr<TsxActionsMenu> self = shared_from_this();
  // The token holds no pointer; its deleter lowers the hold count, and the captured share keeps
  // the menu alive as long as any token does.
  return std::shared_ptr<void>(nullptr, [self](void*) { self->LetWindowGo(); });
}

void TsxActionsMenu::LetWindowGo()
{
  if (--FWindowHolds > 0)
    return;
  // Only the release of the last token deletes parked windows; QPointer skips those already
  // destroyed elsewhere.
  for (const QPointer<QWidget>& window : std::exchange(FHeldWindows, {}))
    if (window)
      window->deleteLater();
}

bool TsxActionsMenu::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // Events of any other object pass through untouched; DropWindow removes the filter from a
  // dropped window.
  if (AWatched != FWindow.data())
    return QObject::eventFilter(AWatched, AEvent);
  if (AEvent->type() == QEvent::Close) {
    if (FCanDestroyWnd) {
      // Closed for good: the context lets the menu go, and so does the menu itself.
      const std::shared_ptr<TsxActionsMenu> keep = std::move(FSelf);
      DropWindow();
      if (FContext)
        FContext->SetMenu(nullptr);
      return true;
    }
    return false; // hidden: shown again on the next ShowAt
  }
  if (AEvent->type() == QEvent::MouseButtonRelease) {
    // A disabled item takes no mouse: its click comes to the window. Choosing it runs nothing
    // but closes the menu, as choosing any other item does.
    const auto* mouse = static_cast<QMouseEvent*>(AEvent);
    // childAt answers the topmost child under the point; only a menu item is handled here.
    auto* item = dynamic_cast<TsxActionsMenuItem*>(FWindow->childAt(mouse->position().toPoint()));
    if (mouse->button() == Qt::LeftButton && item && !item->isEnabled()) {
      const std::shared_ptr<TsxActionsMenu> keep = shared_from_this();
      // Execute finds the item disabled, performs nothing and closes the menu; keep holds the menu
      // across that close.
      item->ActionObject()->Execute();
      return true;
    }
  }
  if (AEvent->type() == QEvent::Show && FGrid) {
    // Lays out and moves to the node on every show, since the grid may have scrolled while the
    // window was hidden.
    UpdateLayout();
    const QRect rect = BoundNodeScreenRect();
    if (!rect.isEmpty())
      sxScreenPlacement::MoveOnScreen(*FWindow, PlaceAt(rect));
  }
  return false;
}

TsxCustomGrid* TsxActionsMenu::Grid() const
{
  return dynamic_cast<TsxCustomGrid*>(FGrid.data());
}

void TsxActionsMenu::BindToNode(QObject* AGrid, int ACol, int ARow)
{
  // Restores the previously bound grid first, so the menu's handler never stays on a grid it left.
  if (auto* old = dynamic_cast<TsxVisualGrid*>(FGrid.data()))
    SetNodeMovedHandler(old, FOldNodePositionChanged);
  FOldNodePositionChanged = nullptr;
  FGrid.clear();
  auto* grid = dynamic_cast<TsxVisualGrid*>(AGrid);
  if (!grid) {
    FCol = -1;
    FRow = -1;
    return;
  }
  FGrid = grid;
  // Saved so the destructor or a later bind can put it back; the new handler also calls it, so
  // handlers set earlier keep running.
  FOldNodePositionChanged = NodeMovedHandler(grid);
  // A weak pointer: a freed menu is skipped, and the grid's handler does not keep the menu alive.
  const std::weak_ptr<TsxActionsMenu> self = weak_from_this();
  SetNodeMovedHandler(grid, [self, previous = FOldNodePositionChanged](QObject* ASender) {
    if (const std::shared_ptr<TsxActionsMenu> menu = self.lock())
      menu->NodePositionChanged();
    if (previous)
      previous(ASender);
  });
  SetCell(ACol, ARow);
}

void TsxActionsMenu::SetCell(int ACol, int ARow)
{
  FCol = ACol;
  FRow = ARow;
}

QRect TsxActionsMenu::BoundNodeScreenRect() const
{
  auto* grid = dynamic_cast<TsxVisualGrid*>(FGrid.data());
  if (!grid)
    return QRect();
  TsxCustomNode* node = grid->GetGridNode(FCol, FRow);
  // An invisible or hidden node counts as gone and answers an empty rect.
  if (!node || !node->Visible() || node->Hidden())
    return QRect();
  // Where the node is painted now, after scrolling.
  const QRect rect = grid->NodeRectToDisplayRect(node);
  if (rect.isEmpty())
    return QRect();
  return QRect(grid->mapToGlobal(rect.topLeft()), rect.size());
}

void TsxActionsMenu::NodePositionChanged()
{
  if (!FWindow)
    return;
  const QRect rect = BoundNodeScreenRect();
  // An empty rect also covers an unbound menu and cell indices for which the grid answers no node.
  if (rect.isEmpty()) {
    // The node is gone: the menu goes with it.
    FCanDestroyWnd = true;
    Release();
    return;
  }
  sxScreenPlacement::MoveOnScreen(*FWindow, PlaceAt(rect));
  FWindow->update();
}

void TsxActionsMenu::AddMenuItem(const std::shared_ptr<IsxAction>& AAction)
{
  EnsureWindow();
  AddItemControl(AAction);
}

void TsxActionsMenu::AddItemControl(const std::shared_ptr<IsxAction>& AAction)
{
  // The window is the item's parent and owns it, so items are destroyed with the window.
  auto* item = new TsxActionsMenuItem(FWindow, std::make_unique<TsxActionObject>(AAction, this));
  item->setFont(FWindow->font());
  if (dynamic_cast<IsxDangerousAction*>(AAction.get())) {
    // The warning colour is for an item that can be chosen: a disabled one keeps the
    // disabled text colour, like every other disabled item.
    QPalette palette = item->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      palette.setColor(group, QPalette::WindowText, ColorOf(DangerousColor));
    item->setPalette(palette);
  }
  item->UpdateFromAction();
  item->raise();
}

std::vector<TsxActionsMenuItem*> TsxActionsMenu::Items() const
{
  std::vector<TsxActionsMenuItem*> items;
  if (!FWindow)
    return items;
  for (QObject* child : FWindow->children())
    if (auto* item = dynamic_cast<TsxActionsMenuItem*>(child))
      items.push_back(item);
  // Orders by vertical position, top to bottom as laid out; items with equal y keep their child
  // order.
  std::stable_sort(items.begin(), items.end(), [](const TsxActionsMenuItem* A, const TsxActionsMenuItem* B) {
    return A->y() < B->y();
  });
  return items;
}

void TsxActionsMenu::SetMenuItemSelected()
{
  // The window closes no more when the user turns away from it: the chosen item's work runs.
  if (FWindow)
    sxMessages::SendMessage(FWindow.data(), MenuItemSelectedMessage);
}

QRect TsxActionsMenu::BoundsRect() const
{
  return FWindow ? FWindow->geometry() : QRect();
}

void TsxActionsMenu::SetBoundsRect(const QRect& ARect)
{
  if (FWindow)
    FWindow->setGeometry(ARect);
}

void TsxActionsMenu::UpdateLayout()
{
  if (!FWindow)
    return;
  // Without a controller m4 is 2 and m8 is 8. An item text 100 px wide in a font 15 px high gives
  // width 124 and height 17; three such items stack at y 2, 19 and 36, and the window becomes 140
  // by 55.
  const int m4 = FZoomController ? FZoomController->ZoomEasyValue(2) : 2;
  const int m8 = FZoomController ? FZoomController->ZoomEasyValue(8) : 8;
  int top = m4;
  int widest = 0;
  std::vector<TsxActionsMenuItem*> items;
  // children() lists children in creation order, which is the order AddMenuItem was called.
  for (QObject* child : FWindow->children())
    if (auto* item = dynamic_cast<TsxActionsMenuItem*>(child))
      items.push_back(item);
  // Items were made top to bottom in the order they were added.
  for (TsxActionsMenuItem* item : items) {
    item->setFont(FWindow->font());
    item->setContentsMargins(2 * m8, 0, m8, m4);
    // Re-reads the title and enabled state, so each layout shows the current caption.
    item->UpdateFromAction();
    const QFontMetrics metrics(item->font());
    const int width = metrics.horizontalAdvance(item->text()) + 3 * m8;
    const int height = metrics.height() + m4;
    item->setGeometry(m8, top, width, height);
    top += height;
    widest = std::max(widest, width);
  }
  // Items are aligned to the top: each spans the window's width.
  for (TsxActionsMenuItem* item : items)
    item->setGeometry(m8, item->y(), widest, item->height());
  FWindow->resize(widest + 2 * m8, top + m4);
  FWindow->update();
}

void TsxActionsMenu::SetZoomController(TsxZoomController* AController)
{
  // Drops the old subscription first, so changing controllers never leaves two in place.
  if (FZoomController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FZoomController);
  FZoomController = AController;
  if (!FZoomController)
    return;
  // Applied at once, so the menu matches the controller's zoom before the first change event
  // arrives.
  ApplyZoom();
  // An open menu grows and shrinks with the grids of its page.
  TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AController,
                                      sxZoomEvents::ZoomChanged);
}

void TsxActionsMenu::ApplyZoom()
{
  if (!FZoomController)
    return;
  FZoom = FZoomController->Zoom();
  if (FWindow) {
    QFont font = FWindow->font();
    font.setPointSize(ZoomedFontSize());
    FWindow->setFont(font);
  }
  UpdateLayout();
}

int TsxActionsMenu::ZoomedFontSize() const
{
  // A zoom of 1.5 on 9 points gives 13.5, rounded to 14; a zoom of 0.5 gives 4.5, rounded to 5,
  // then raised to the floor of 6.
  return std::max(6, static_cast<int>(std::lround(FZoom * FInitialFontSize)));
}

void TsxActionsMenu::BeforeShow()
{
  UpdateLayout();
}

QPoint TsxActionsMenu::PlaceAt(const QRect& ARect)
{
  // A node at (100, 50) with the menu shown at (110, 55) keeps the offset (10, 5); after the node
  // moves to (100, 80) the menu goes to (110, 85).
  if (FShownOverNode)
    return ARect.topLeft() + *FShownOverNode;
  if (FShownAt)
    return *FShownAt;
  // QRect::right is the last pixel column, so right() + 1 lies just past the node: a node at x 100
  // with width 40 gives x 140.
  return QPoint(ARect.right() + 1, ARect.top());
}

QPoint TsxActionsMenu::ShowPlace(int X, int Y)
{
  const QPoint at(X, Y);
  const QRect node = BoundNodeScreenRect();
  FShownAt = at;
  // The offset is kept only when the point lies inside the bound node; an unbound menu has an
  // empty rect, so it never keeps one.
  FShownOverNode = node.contains(at) ? std::optional<QPoint>(at - node.topLeft()) : std::nullopt;
  return at;
}

void TsxActionsMenu::ShowAt(int X, int Y)
{
  QWidget* window = EnsureWindow();
  BeforeShow();
  // The menu owns a share of itself while shown, and Release or a final close drops it.
  // shared_from_this needs the menu to be held by a shared_ptr already, which the default
  // builder's make_shared provides.
  FSelf = shared_from_this();
  sxScreenPlacement::MoveOnScreen(*window, ShowPlace(X, Y));
  window->show();
  AfterShow();
}

void TsxActionsMenu::CloseAfterAction()
{
  // Marks the coming close as final rather than a hide.
  FCanDestroyWnd = true;
  Release();
}

void TsxActionsMenu::Release()
{
  const std::shared_ptr<TsxActionsMenu> keep = std::move(FSelf);
  DropWindow();
  // Clears the context's menu only while it is still this one, so a newer menu set on the context
  // is kept.
  if (FContext && FContext->GetMenu().get() == this)
    FContext->SetMenu(nullptr);
}

// ---------------------------------------------------------------------------------------
// TsxCustomMenuBuilder

TsxCustomMenuBuilder::TsxCustomMenuBuilder(TsxMenuFactory AMenuClass) : FMenuClass(std::move(AMenuClass))
{
  // With no factory given, menus are plain TsxActionsMenu objects made with make_shared, which
  // ShowAt's shared_from_this needs.
  if (!FMenuClass)
    FMenuClass = [](IsxActionContext* AContext, IsxActionSubject* ASubj) {
      return std::make_shared<TsxActionsMenu>(AContext, ASubj);
    };
}

std::shared_ptr<IsxActionMenu> TsxCustomMenuBuilder::CreateMenu(IsxActionContext* AContext, IsxActionSubject* ASubj,
                                                                const std::shared_ptr<IsxActionList>& AList)
{
  std::shared_ptr<TsxActionsMenu> menu = FMenuClass(AContext, ASubj);
  if (!menu)
    return nullptr;
  // Set before FillMenu: the first AddMenuItem creates the window, and EnsureWindow asks this
  // callback for the form.
  menu->SetOnCreateFormNeededMethod(OnCreateFormNeededMethod());
  FillMenu(*menu, ASubj, *AList);
  return menu;
}

void TsxCustomMenuBuilder::FillMenu(IsxActionMenu& AMenu, IsxActionSubject*, const IsxActionList& AList)
{
  QStringList ids;
  // IDs come newest first, so the action added to the list last is at the top of the menu.
  AList.GetActions(ids);
  for (const QString& id : ids)
    if (std::shared_ptr<IsxAction> action = AList.GetAction(QUuid::fromString(id)))
      AMenu.AddMenuItem(action);
}
