/*
 * Hosts a set of pages above a bottom panel that holds a tab strip and a horizontal scroll bar; a
 * vertical bar sits to the right of the pages. FPages holds each page's container, active control,
 * title and internal name, in step with the strip's tabs. The disabled, hidden and non-removable
 * states are kept as lists of internal names rather than indices. TabChanging, run from the
 * strip's changing callback, shows the new container, hides the others, opens an update bracket on
 * the old page and takes the bars from it. TabClicked hands the bars to the active page and closes
 * its bracket. An application-wide event filter catches Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+W inside
 * the container, and a posted message closes the tab of a removed category entity.
 */
#include "pages/sxCustomPages.h"

#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxVisualGrid.h"
#include "platform/sxMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <exception>

namespace {

// The message of the exception being handled (call inside a catch block).
QString CurrentExceptionMessage()
{
  try {
    // This rethrows the exception being handled, and outside a catch block it would call
    // std::terminate. Anything that is not a std::exception yields an empty message.
    throw;
  } catch (const std::exception& E) {
    return sxExceptionMessage(E);
  } catch (...) {
    return QString();
  }
}

// Blanks and control characters off both ends.
QString TrimBlanks(const QString& AText)
{
  qsizetype first = 0;
  qsizetype last = AText.size();
  // Every character up to 0x20 counts as a blank, so "  Cash\n" becomes "Cash", and an all-blank
  // text becomes empty.
  while (first < last && AText.at(first).unicode() <= 0x20)
    ++first;
  while (last > first && AText.at(last - 1).unicode() <= 0x20)
    --last;
  return AText.mid(first, last - first);
}

bool CanTakeFocus(const QWidget* AControl)
{
  return AControl && AControl->isVisible() && AControl->isEnabled() && AControl->focusPolicy() != Qt::NoFocus;
}

// Sets the grid's focused node again, when its items can be had at once.
void RefocusGridNode(TsxVisualGrid* AGrid)
{
  // When another holder has the items, the refocus is skipped rather than waited for.
  if (!AGrid->TryLockItems())
    return;
  // The guard gives the items back even when setting the node throws.
  struct TsxUnlock
  {
    TsxVisualGrid* Grid;
    ~TsxUnlock() { Grid->UnLockItems(); }
  } unlock{AGrid};
  if (AGrid->FocusedNode()) {
    const QPoint node = AGrid->GetFocusedNode();
    // The focused position is set again with the same two coordinates.
    AGrid->SetFocusedNode(node.x(), node.y());
  }
}

void SetWindowColor(QWidget* AWidget, TColor AColor)
{
  QPalette pal = AWidget->palette();
  pal.setColor(QPalette::Window, sxColor::ToQColor(AColor));
  AWidget->setPalette(pal);
}

// The width of the horizontal bar in the bottom panel.
constexpr int HorzScrollerWidth = 200;

// What a key means to the container.
enum class TsxTabKey
{
  tkNone,
  tkNext,
  tkPrior,
  tkClose
};

TsxTabKey TabKeyOf(const QKeyEvent* AEvent)
{
  // Keypad is masked off so that keys from the keypad match the same combinations.
  const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
  const int key = AEvent->key();
  // Ctrl+Shift+Tab arrives as Key_Backtab, so both that and Ctrl+Tab with Shift give tkPrior. Any
  // Alt or Meta rules the key out.
  if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier) &&
      !(mods & (Qt::AltModifier | Qt::MetaModifier)))
    return key == Qt::Key_Tab && !(mods & Qt::ShiftModifier) ? TsxTabKey::tkNext : TsxTabKey::tkPrior;
  // The letter W typed with exactly Ctrl held.
  if (key == Qt::Key_W && mods == Qt::ControlModifier)
    return TsxTabKey::tkClose;
  return TsxTabKey::tkNone;
}

// Runs a step started by the user (a menu item, a key, a posted message): a failure was
// logged where it happened and is shown here, so it never crosses the event loop.
template <typename F>
void RunUserStep(F&& AStep)
{
  // Only std::exception is caught and shown; any other exception passes on.
  try {
    AStep();
  } catch (const std::exception& E) {
    sxMessageBox::Show(sxExceptionMessage(E), QStringLiteral("Tallyra"), sxMB::OK | sxMB::ICONERROR);
  }
}

} // namespace

TsxCustomPages::TsxCustomPages(QWidget* AParent) : TsxWinGraphicControl(AParent)
{
  SetWindowColor(this, 0xA4A0A0);
  resize(300, 200);

  FBottomPanel = new QWidget(this);
  FBottomPanel->setAutoFillBackground(true);
  QFont panelFont = FBottomPanel->font();
  panelFont.setPointSize(10);
  FBottomPanel->setFont(panelFont);
  FTabsPanel = new QWidget(FBottomPanel);

  FPageTabs = new TsxSoftTabSet(FTabsPanel);
  FPageTabs->SetMargins(8, 8);
  FPageTabs->SetSelectedColor(clWhite);
  FPageTabs->SetUnselectedColor(clSilver);
  // Width 500 is only a start, since Realign gives the strip the tabs panel's size.
  FPageTabs->resize(500, FPageTabs->PreferredHeight());
  // These callbacks capture this, which is why the destructor clears them.
  FPageTabs->SetOnChanging([this](QObject*, int ANewTab, bool& AAllowChange) { TabChanging(ANewTab, AAllowChange); });
  FPageTabs->SetOnClick([this](QObject*) { TabClicked(); });
  FPageTabs->SetOnMouseDown([this](QObject*, Qt::MouseButton AButton, int ATab) { TabMouseDown(AButton, ATab); });
  // The strip asks the name lists, through GetTabVisible and GetTabEnabled, whether each tab is
  // shown and enabled.
  FPageTabs->SetTabVisibleQuery([this](int ATab) { return GetTabVisible(ATab); });
  FPageTabs->SetTabEnabledQuery([this](int ATab) { return GetTabEnabled(ATab); });
  FBottomPanel->resize(width(), FPageTabs->PreferredHeight());

  auto* menu = new QMenu;
  // The configure item and the separator are created hidden and disabled, so the menu shows only
  // the two close items.
  QAction* configure = menu->addAction(QStringLiteral("Настроить... (в разработке)"));
  configure->setData(tmtConfigure);
  configure->setEnabled(false);
  configure->setVisible(false);
  menu->addSeparator()->setVisible(false);
  FCloseTabMenuItem = menu->addAction(QStringLiteral("Закрыть\tCtrl+W"));
  FCloseTabMenuItem->setData(tmtClose);
  FCloseTabsRightMenuItem = menu->addAction(QStringLiteral("Закрыть все закладки справа"));
  FCloseTabsRightMenuItem->setData(tmtCloseRight);
  // The enabled states are refreshed from FPopupTab, which TabMouseDown set, each time the menu
  // opens.
  QObject::connect(menu, &QMenu::aboutToShow, this, [this] { UpdateTabMenu(); });
  // Menu steps go through RunUserStep, so a failure appears in a message box instead of leaving
  // the slot.
  QObject::connect(FCloseTabMenuItem, &QAction::triggered, this, [this] { RunUserStep([this] { CloseTabClick(); }); });
  QObject::connect(FCloseTabsRightMenuItem, &QAction::triggered, this,
                   [this] { RunUserStep([this] { CloseTabsRightClick(); }); });
  FPageTabs->SetPopupMenu(menu);

  FVertScroller = new QScrollBar(Qt::Vertical, this);
  FHorzScroller = new QScrollBar(Qt::Horizontal, FBottomPanel);
  // Both bars start hidden and never take focus. The filter lets a bar that shows or hides trigger
  // Realign.
  for (QScrollBar* bar : {FVertScroller.data(), FHorzScroller.data()}) {
    bar->setPageStep(100);
    bar->setSingleStep(20);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setAttribute(Qt::WA_OpaquePaintEvent);
    bar->hide();
    // A bar that comes or goes changes the room of the pages.
    bar->installEventFilter(this);
  }
  SetTabsBgColor(0xA4A0A0);

  // Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+W must reach the container before the focused page
  // (a grid takes every key) or Qt's focus chain sees them.
  qApp->installEventFilter(this);
  Realign();
}

TsxCustomPages::~TsxCustomPages()
{
  // FDestroying goes first so that eventFilter, Realign and TabChanging return early during
  // teardown.
  FDestroying = true;
  SetLoadingOrDestroying(true);
  qApp->removeEventFilter(this);
  // The strip's callbacks are cleared because each captures this.
  if (FPageTabs) {
    FPageTabs->SetOnChanging(nullptr);
    FPageTabs->SetOnClick(nullptr);
    FPageTabs->SetOnMouseDown(nullptr);
    FPageTabs->SetTabVisibleQuery(nullptr);
    FPageTabs->SetTabEnabledQuery(nullptr);
  }
  for (QScrollBar* bar : {FVertScroller.data(), FHorzScroller.data()})
    if (bar)
      bar->removeEventFilter(this);
  // Errors while clearing the lists are logged and not let out of the destructor.
  try {
    FDisabledTabs.Clear();
    FHiddenTabs.Clear();
    FNonRemovableTabs.Clear();
  } catch (const std::exception& E) {
    sxNotificator::LogException(E, QStringLiteral("Tabs error: "));
  }
  // The page containers are children and go with the control.
}

// --- pages ------------------------------------------------------------------------------------

int TsxCustomPages::AddPage(const QString& APageTitle, const QByteArray& APageInternalName, QWidget* APageActiveControl,
                            QWidget* APageContainer)
{
  int index = -1;
  bool added = false;
  {
    // The items lock covers only the add, so FOnPageAdded runs after it is released.
    TsxItemsLockGuard<TsxCustomPages> lock(*this);
    try {
      const int countBefore = PageCount();
      index = DoAddPage(APageTitle, APageInternalName, APageActiveControl, APageContainer);
      // Re-adding an existing name leaves the count unchanged, so FOnPageAdded does not fire and
      // the existing index is returned.
      added = PageCount() > countBefore;
    } catch (...) {
      // Any exception is raised again with the add-tab message in front of its text.
      sxNotificator::ReRaiseCurrent(QStringLiteral("Ошибка при добавлении закладки: ") + CurrentExceptionMessage());
    }
  }
  if (added && FOnPageAdded)
    FOnPageAdded(this, APageContainer, index);
  return index;
}

int TsxCustomPages::DoAddPage(const QString& APageTitle, const QByteArray& APageInternalName,
                              QWidget* APageActiveControl, QWidget* APageContainer)
{
  const int existing = IndexOf(APageInternalName);
  if (existing >= 0) {
    // An existing page that is hidden but enabled is shown again; a disabled one stays as it is.
    if (!GetTabVisible(existing) && GetTabEnabled(existing))
      SetTabVisible(existing, true);
    return existing;
  }
  TsxVisualPageInfo info;
  info.PageContainer = APageContainer;
  info.PageActiveControl = APageActiveControl;
  info.PageTitle = APageTitle;
  info.InternalName = APageInternalName;
  FPages.push_back(info);
  const int index = PageCount() - 1;
  // The lists are keyed by name and may still hold an entry left by an earlier page of the same
  // name, so the new page starts enabled and visible.
  SetNameListed(FDisabledTabs, index, false);
  SetNameListed(FHiddenTabs, index, false);
  // The title is trimmed and then padded with two spaces on each side.
  FPageTabs->AddTab(QStringLiteral("  ") + TrimBlanks(APageTitle) + QStringLiteral("  "));
  // active is true only when the strip already reports this index as the active one.
  const bool active = index == ActivePage();
  if (APageContainer) {
    if (APageContainer->parentWidget() != this)
      APageContainer->setParent(this);
    APageContainer->setGeometry(PageArea());
    APageContainer->setVisible(active);
  }
  // Every page out of sight stays inside an update bracket until it is shown.
  if (!active)
    if (IsxThreadUpdLock* upd = PageUpdLock(index))
      upd->BeginUpdate();
  return index;
}

bool TsxCustomPages::CanCloseTab(int AIndex) const
{
  // The active tab cannot be closed while tab changes are locked, and out-of-range, disabled or
  // non-removable tabs never can.
  return AIndex >= 0 && AIndex < PageCount() && GetTabEnabled(AIndex) && GetTabRemovable(AIndex) &&
         !(TabChangeLocked() && AIndex == ActivePage());
}

void TsxCustomPages::RemoveTab(int ATabIndex)
{
  TsxItemsLockGuard<TsxCustomPages> lock(*this);
  if (!CanCloseTab(ATabIndex))
    return;
  try {
    // FOnPageDelete sees the container while it still exists and still sits at ATabIndex.
    if (FOnPageDelete)
      FOnPageDelete(this, FPages[ATabIndex].PageContainer, ATabIndex);
    sxNotificator::LogEvent(QStringLiteral("RemTab"));
    DoRemovePage(ATabIndex);
  } catch (...) {
    sxNotificator::ReRaiseCurrent(QStringLiteral("Ошибка при удалении закладки: ") + CurrentExceptionMessage());
  }
}

void TsxCustomPages::DoRemovePage(int AIndex)
{
  if (AIndex < 0 || AIndex >= PageCount())
    return;
  if (AIndex == ActivePage()) {
    // The nearest enabled tab to the right takes over, or to the left from the last tab
    // (and when nothing to the right may be shown).
    int next = -1;
    // Example with tabs 0 to 4 and 2 active: 3 and 4 are tried first, then 1 and 0, and the first
    // enabled one wins.
    for (int i = AIndex + 1; i < PageCount() && next < 0; ++i)
      if (GetTabEnabled(i))
        next = i;
    for (int i = AIndex - 1; i >= 0 && next < 0; --i)
      if (GetTabEnabled(i))
        next = i;
    if (next >= 0)
      SetActivePage(next);
    // Nobody took over: the bars must not stay with a control that is about to go.
    if (AIndex == ActivePage()) {
      TakeScrollBarsFrom(AIndex);
      FVertScroller->hide();
      FHorzScroller->hide();
    }
  }
  // The container is freed while its FPages entry is still valid; after the erase, the later pages
  // shift down by one.
  FreePage(AIndex);
  FPageTabs->DeleteTab(AIndex);
  FPages.erase(FPages.begin() + AIndex);
}

void TsxCustomPages::FreePage(int AIndex)
{
  QWidget* container = FPages[AIndex].PageContainer;
  if (!container)
    return;
  // The container is hidden and detached before it is deleted, so the deletion does not run as
  // this control's child.
  container->hide();
  container->setParent(nullptr);
  delete container;
}

int TsxCustomPages::IndexOf(const QByteArray& APageName)
{
  TsxItemsLockGuard<TsxCustomPages> lock(*this);
  // The search runs from the end, so the last page with a matching name (by sxSameCode) wins.
  for (int i = PageCount() - 1; i >= 0; --i)
    if (sxSameCode(FPages[i].InternalName, APageName))
      return i;
  return -1;
}

int TsxCustomPages::IndexOfCategoryTabByID(const QUuid& ACategoryID)
{
  TsxItemsLockGuard<TsxCustomPages> lock(*this);
  for (int i = PageCount() - 1; i >= 0; --i)
    if (auto* tab = dynamic_cast<IsxVirtualCategoryTab*>(FPages[i].PageContainer.data()))
      if (tab->CategoryID() == ACategoryID)
        return i;
  return -1;
}

TsxVisualPageInfo TsxCustomPages::GetTabInfo(int AIndex) const
{
  // An out-of-range index yields a default TsxVisualPageInfo.
  return AIndex >= 0 && AIndex < PageCount() ? FPages[AIndex] : TsxVisualPageInfo();
}

// --- tab states -------------------------------------------------------------------------------

bool TsxCustomPages::NameListHolds(const TsxCodeStringList& AList, int AIndex) const
{
  return AList.IndexOf(FPages[AIndex].InternalName) >= 0;
}

void TsxCustomPages::SetNameListed(TsxCodeStringList& AList, int AIndex, bool AListed)
{
  const QByteArray& name = FPages[AIndex].InternalName;
  int at = AList.IndexOf(name);
  if (AListed) {
    // A name is added only once, but removal deletes every copy of it.
    if (at < 0)
      AList.Add(QString::fromUtf8(name));
    return;
  }
  for (; at >= 0; at = AList.IndexOf(name))
    AList.Delete(at);
}

bool TsxCustomPages::GetTabEnabled(int AIndex) const
{
  if (AIndex < 0 || AIndex >= PageCount())
    return false;
  try {
    // Any exception from the list is raised again through sxNotificator.
    return !NameListHolds(FDisabledTabs, AIndex);
  } catch (...) {
    sxNotificator::ReRaiseCurrent();
  }
}

bool TsxCustomPages::GetTabVisible(int AIndex) const
{
  if (AIndex < 0 || AIndex >= PageCount())
    return false;
  try {
    return !NameListHolds(FHiddenTabs, AIndex);
  } catch (...) {
    sxNotificator::ReRaiseCurrent(QStringLiteral("GetTabVisible error:") + CurrentExceptionMessage());
  }
}

bool TsxCustomPages::GetTabRemovable(int AIndex) const
{
  if (AIndex < 0 || AIndex >= PageCount())
    return false;
  try {
    return !NameListHolds(FNonRemovableTabs, AIndex);
  } catch (...) {
    sxNotificator::ReRaiseCurrent(QStringLiteral("GetTabRemovable error:") + CurrentExceptionMessage());
  }
}

void TsxCustomPages::SetTabEnabled(int AIndex, bool AValue)
{
  if (AIndex < 0 || AIndex >= PageCount())
    return;
  SetNameListed(FDisabledTabs, AIndex, !AValue);
  FPageTabs->update();
  // Disabling the active page moves forward to the next enabled one.
  if (!AValue && AIndex == ActivePage())
    NextPage(true);
}

void TsxCustomPages::SetTabVisible(int AIndex, bool AValue)
{
  if (AIndex < 0 || AIndex >= PageCount())
    return;
  SetNameListed(FHiddenTabs, AIndex, !AValue);
  FPageTabs->update();
  if (!AValue && AIndex == ActivePage())
    NextPage(true);
}

void TsxCustomPages::SetTabRemovable(int AIndex, bool AValue)
{
  if (AIndex < 0 || AIndex >= PageCount())
    return;
  SetNameListed(FNonRemovableTabs, AIndex, !AValue);
  // Making the active page non-removable also moves on to the next enabled page.
  if (!AValue && AIndex == ActivePage())
    NextPage(true);
}

// --- the active page --------------------------------------------------------------------------

int TsxCustomPages::ActivePage() const
{
  // Without a strip there is no active page and the answer is -1.
  return FPageTabs ? FPageTabs->TabIndex() : -1;
}

void TsxCustomPages::SetActivePage(int AValue)
{
  if (PageCount() == 0)
    return;
  // An out-of-range value falls back to the first page; for example, 7 with 3 pages becomes 0.
  if (AValue < 0 || AValue >= PageCount())
    AValue = 0;
  if (AValue == ActivePage())
    return;
  FPageTabs->SetTabIndex(AValue);
}

QByteArray TsxCustomPages::ActivePageName() const
{
  const int active = ActivePage();
  return active >= 0 && active < PageCount() ? FPages[active].InternalName : QByteArray();
}

void TsxCustomPages::SetActivePageName(const QByteArray& AValue)
{
  // An empty name leaves the active page unchanged.
  if (AValue.isEmpty())
    return;
  const int index = IndexOf(AValue);
  if (index >= 0)
    SetActivePage(index);
}

QWidget* TsxCustomPages::PageActiveControl(int AIndex) const
{
  return AIndex >= 0 && AIndex < PageCount() ? FPages[AIndex].PageActiveControl.data() : nullptr;
}

IsxThreadUpdLock* TsxCustomPages::PageUpdLock(int AIndex) const
{
  // Null when the page's control does not implement IsxThreadUpdLock.
  return dynamic_cast<IsxThreadUpdLock*>(PageActiveControl(AIndex));
}

TsxWinGraphicControl* TsxCustomPages::ActivePageControl() const
{
  return dynamic_cast<TsxWinGraphicControl*>(PageActiveControl(ActivePage()));
}

TsxVisualGrid* TsxCustomPages::ActivePageGrid() const
{
  QWidget* control = PageActiveControl(ActivePage());
  if (!control)
    return nullptr;
  if (auto* grid = dynamic_cast<TsxVisualGrid*>(control))
    return grid;
  // A control that is not a grid itself may host one, which HostedDataGrid finds.
  return HostedDataGrid(control);
}

void TsxCustomPages::NextPage(bool AForward)
{
  const int count = PageCount();
  if (count == 0)
    return;
  const int start = ActivePage();
  int i = start;
  for (int step = 0; step < count; ++step) {
    // With no active page the first step jumps to the first or last page. Otherwise the index
    // wraps: backward from 0 with 4 pages gives (0 - 1 + 4) % 4 = 3.
    if (start < 0 && step == 0)
      i = AForward ? 0 : count - 1;
    else
      i = AForward ? (i + 1) % count : (i - 1 + count) % count;
    // Returning to the start means no other enabled page exists; with start -1 this never matches,
    // and the loop stops after count steps.
    if (i == start)
      return;
    if (GetTabEnabled(i)) {
      SetActivePage(i);
      return;
    }
  }
}

void TsxCustomPages::TabChanging(int ANewTab, bool& AAllowChange)
{
  // A veto from the caller is kept, and the change is refused while locked or when the target is
  // disabled.
  AAllowChange = AAllowChange && !TabChangeLocked() && GetTabEnabled(ANewTab);
  if (!AAllowChange)
    return;
  // During teardown or loading, or for the same tab, only the permission is decided.
  if (FDestroying || IsLoadingOrDestroying() || ANewTab == ActivePage())
    return;
  const int old = ActivePage();
  // The page being left enters an update bracket before it is hidden.
  if (IsxThreadUpdLock* upd = PageUpdLock(old))
    upd->BeginUpdate();
  QWidget* container = FPages[ANewTab].PageContainer;
  if (container) {
    if (container->parentWidget() != this)
      container->setParent(this);
    container->setGeometry(PageArea());
    container->show();
    container->raise();
  }
  // Every container other than the new one is hidden.
  for (const TsxVisualPageInfo& page : FPages)
    if (page.PageContainer && page.PageContainer != container)
      page.PageContainer->hide();
  TakeScrollBarsFrom(old);
  // A page without a container leaves the focus on the control itself.
  if (!container)
    setFocus();
}

void TsxCustomPages::TabClicked()
{
  if (FDestroying || IsLoadingOrDestroying() || TabChangeLocked())
    return;
  try {
    const int active = ActivePage();
    {
      // The page must not realign while it changes bars; the bars then take their place.
      ++FAlignSuspended;
      struct TsxResume
      {
        int& Counter;
        ~TsxResume() { --Counter; }
      } resume{FAlignSuspended};
      HandScrollBarsTo(active);
    }
    // A single realign follows, once the bars have settled.
    Realign();
    // This closes the bracket opened when the page was added or left.
    if (IsxThreadUpdLock* upd = PageUpdLock(active))
      upd->EndUpdate();
  } catch (...) {
    sxNotificator::ReRaiseCurrent();
  }
}

void TsxCustomPages::TakeScrollBarsFrom(int AIndex)
{
  if (AIndex < 0 || AIndex >= PageCount())
    return;
  QWidget* container = FPages[AIndex].PageContainer;
  auto* tab = dynamic_cast<TsxCustomTab*>(container);
  // A category tab's bars belong to its tab's active control, and the tab is marked inactive; any
  // other page's bars belong to its active control.
  if (tab && dynamic_cast<IsxVirtualCategoryTab*>(container))
    if (auto* scrollable = dynamic_cast<IsxScrollable*>(tab->TabActiveControl())) {
      scrollable->SetHorzScroller(nullptr);
      scrollable->SetVertScroller(nullptr);
      tab->SetIsTabActive(false);
      return;
    }
  if (auto* scrollable = dynamic_cast<IsxScrollable*>(PageActiveControl(AIndex))) {
    scrollable->SetHorzScroller(nullptr);
    scrollable->SetVertScroller(nullptr);
  }
}

void TsxCustomPages::HandScrollBarsTo(int AIndex)
{
  if (AIndex < 0 || AIndex >= PageCount())
    return;
  QWidget* container = FPages[AIndex].PageContainer;
  auto* tab = dynamic_cast<TsxCustomTab*>(container);
  if (tab && dynamic_cast<IsxVirtualCategoryTab*>(container))
    if (auto* scrollable = dynamic_cast<IsxScrollable*>(tab->TabActiveControl())) {
      scrollable->SetHorzScroller(FHorzScroller);
      scrollable->SetVertScroller(FVertScroller);
      // UpdateScrollers(true) sets the bars up for the new owner right away.
      scrollable->UpdateScrollers(true);
      tab->SetIsTabActive(true);
      return;
    }
  if (TsxVisualGrid* grid = ActivePageGrid()) {
    {
      // The guard's Close ends the grid's update before the positions are recomputed below.
      TsxUpdateGuard<TsxVisualGrid> update(*grid);
      grid->SetHorzScroller(FHorzScroller);
      grid->SetVertScroller(FVertScroller);
      grid->UpdateScrollers(true);
      if (CanTakeFocus(grid))
        grid->setFocus();
      RefocusGridNode(grid);
      update.Close();
    }
    // Positions are recomputed outside the bracket, and the focused node is set again afterwards.
    grid->UpdateColAndRowPositions();
    RefocusGridNode(grid);
    grid->update();
    // The bracket the page entered when it was left (a grid never counts below 0).
    if (grid->IsUpdated())
      grid->EndUpdate();
    return;
  }
  // A control that cannot scroll hides both bars; a page without any control also hides them.
  if (QWidget* control = PageActiveControl(AIndex)) {
    if (auto* scrollable = dynamic_cast<IsxScrollable*>(control)) {
      scrollable->SetHorzScroller(FHorzScroller);
      scrollable->SetVertScroller(FVertScroller);
      scrollable->UpdateScrollers(true);
    } else {
      FHorzScroller->hide();
      FVertScroller->hide();
    }
    if (CanTakeFocus(control))
      control->setFocus();
    control->update();
    return;
  }
  FHorzScroller->hide();
  FVertScroller->hide();
}

// --- tab-change lock, update bracket, items lock ------------------------------------------------

void TsxCustomPages::LockTabChange()
{
  std::lock_guard guard(FUpdateLock);
  ++FTabChangeLockCounter;
}

void TsxCustomPages::UnLockTabChange()
{
  std::lock_guard guard(FUpdateLock);
  // The lock counter never drops below zero.
  if (FTabChangeLockCounter.load() > 0)
    --FTabChangeLockCounter;
}

void TsxCustomPages::BeginUpdate()
{
  std::lock_guard guard(FUpdateLock);
  ++FUpdateCount;
  // Only the active page is bracketed, because inactive pages already sit in their own bracket.
  if (IsxThreadUpdLock* upd = PageUpdLock(ActivePage()))
    upd->BeginUpdate();
}

void TsxCustomPages::EndUpdate()
{
  std::lock_guard guard(FUpdateLock);
  // An unmatched end must not close the bracket of an inactive page.
  if (FUpdateCount.load() > 0) {
    --FUpdateCount;
    if (IsxThreadUpdLock* upd = PageUpdLock(ActivePage()))
      upd->EndUpdate();
  }
  // AfterEndUpdate runs whenever the count is at zero or below after the call, including after an
  // unmatched end.
  if (FUpdateCount.load() <= 0)
    AfterEndUpdate();
}

void TsxCustomPages::LockItems()
{
  FItemsLock.lock();
  // The count rises only after the mutex is held, and UnLockItems unlocks only while the count is
  // above zero.
  ++FItemsLockCount;
}

void TsxCustomPages::UnLockItems()
{
  // Only a lock that was taken is given back.
  if (FItemsLockCount.load() <= 0)
    return;
  --FItemsLockCount;
  FItemsLock.unlock();
}

void TsxCustomPages::BeginLoading()
{
  std::lock_guard guard(FUpdateLock);
  // Every page control that implements IsxLoadLocked is told, from the last page to the first.
  for (int i = PageCount() - 1; i >= 0; --i)
    if (auto* loading = dynamic_cast<IsxLoadLocked*>(PageActiveControl(i)))
      loading->BeginLoading();
}

void TsxCustomPages::EndLoading()
{
  std::lock_guard guard(FUpdateLock);
  for (int i = PageCount() - 1; i >= 0; --i)
    if (auto* loading = dynamic_cast<IsxLoadLocked*>(PageActiveControl(i)))
      loading->EndLoading();
}

// --- loading and saving -------------------------------------------------------------------------

void TsxCustomPages::LoadConfig()
{
  // Each of these four methods runs its before-hook, then the overload with the composed path,
  // then its after-hook.
  BeforeLoadConfig();
  LoadConfig(ConfigFilePathName());
  ConfigLoaded();
}

void TsxCustomPages::SaveConfig()
{
  BeforeSaveConfig();
  SaveConfig(ConfigFilePathName());
  ConfigSaved();
}

void TsxCustomPages::LoadData()
{
  BeforeLoadData();
  LoadData(DataFilePathName());
  DataLoaded();
}

void TsxCustomPages::SaveData()
{
  BeforeSaveData();
  SaveData(DataFilePathName());
  DataSaved();
}

void TsxCustomPages::LoadConfig(const QString& AFileName)
{
  // Only grids that are the page's active control itself receive the file name; a grid hosted
  // inside another control is not reached.
  for (int i = PageCount() - 1; i >= 0; --i)
    if (auto* grid = dynamic_cast<TsxVisualGrid*>(PageActiveControl(i)))
      grid->LoadConfig(AFileName);
}

void TsxCustomPages::SaveConfig(const QString& AFileName)
{
  for (int i = PageCount() - 1; i >= 0; --i)
    if (auto* grid = dynamic_cast<TsxVisualGrid*>(PageActiveControl(i)))
      grid->SaveConfig(AFileName);
}

void TsxCustomPages::LoadData(const QString& AFileName)
{
  for (int i = PageCount() - 1; i >= 0; --i)
    if (auto* grid = dynamic_cast<TsxVisualGrid*>(PageActiveControl(i)))
      grid->LoadData(AFileName);
}

void TsxCustomPages::SaveData(const QString& AFileName)
{
  for (int i = PageCount() - 1; i >= 0; --i)
    if (auto* grid = dynamic_cast<TsxVisualGrid*>(PageActiveControl(i)))
      grid->SaveData(AFileName);
}

// --- files and appearance -----------------------------------------------------------------------

void TsxCustomPages::SetFileFolder(const QString& AValue)
{
  FFileFolder = AValue;
  // A separator is added unless the folder is empty or already ends with one; for example,
  // "C:/data" becomes "C:/data/".
  if (!FFileFolder.isEmpty() && !FFileFolder.endsWith(QLatin1Char('/')) && !FFileFolder.endsWith(QLatin1Char('\\')))
    FFileFolder += QLatin1Char('/');
}

namespace {

QString FileNamePart(const QString& APath)
{
  // lastIndexOf gives -1 without a separator, so cut + 1 = 0 keeps the whole name; "a/b\\c.ini"
  // gives "c.ini".
  const qsizetype cut = std::max(APath.lastIndexOf(QLatin1Char('/')), APath.lastIndexOf(QLatin1Char('\\')));
  return APath.mid(cut + 1);
}

} // namespace

void TsxCustomPages::SetConfigFileName(const QString& AValue)
{
  FConfigFileName = FileNamePart(AValue);
}

void TsxCustomPages::SetDataFileName(const QString& AValue)
{
  FDataFileName = FileNamePart(AValue);
}

QString TsxCustomPages::ConfigFilePathName() const
{
  // Plain concatenation depends on the trailing separator that SetFileFolder adds, whereas the
  // data path goes through ConcatPath.
  return FFileFolder + FConfigFileName;
}

QString TsxCustomPages::DataFilePathName() const
{
  return sxFileSystemRoutines::ConcatPath(FFileFolder, FDataFileName);
}

void TsxCustomPages::SetTabsBgColor(TColor AValue)
{
  FTabsBgColor = AValue;
  // Both pointers are checked because the constructor calls this after creating them.
  if (FBottomPanel)
    SetWindowColor(FBottomPanel, AValue);
  if (FPageTabs)
    FPageTabs->SetBackgroundColor(AValue);
}

QMenu* TsxCustomPages::TabMenu() const
{
  return FPageTabs ? FPageTabs->PopupMenu() : nullptr;
}

// --- mouse, menu and keys -----------------------------------------------------------------------

void TsxCustomPages::TabMouseDown(Qt::MouseButton AButton, int ATab)
{
  // Any button records the tab for the menu. A middle click also closes a removable tab, subject
  // to RemoveTab's checks.
  FPopupTab = ATab;
  if (AButton == Qt::MiddleButton && ATab >= 0 && GetTabRemovable(ATab))
    RemoveTab(ATab);
}

void TsxCustomPages::UpdateTabMenu()
{
  FCloseTabMenuItem->setEnabled(CanCloseTab(FPopupTab));
  FCloseTabsRightMenuItem->setEnabled(FPopupTab >= 0 && FPopupTab < PageCount());
}

void TsxCustomPages::CloseTabClick()
{
  RemoveTab(FPopupTab);
}

void TsxCustomPages::CloseTabsRightClick()
{
  const int tab = FPopupTab;
  if (tab < 0 || tab >= PageCount())
    return;
  const int active = ActivePage();
  // When the active tab lies to the right and is removable, the clicked tab is activated first. If
  // that tab is disabled or hidden, the step goes back to the previous enabled one.
  if (tab < active && GetTabRemovable(active)) {
    SetActivePage(tab);
    if (!GetTabEnabled(tab) || !GetTabVisible(tab))
      NextPage(false);
  }
  LockTabChange();
  struct TsxUnlock
  {
    TsxCustomPages* Pages;
    // The guard unlocks tab changes and forgets the menu's tab even if a removal throws.
    ~TsxUnlock()
    {
      Pages->UnLockTabChange();
      Pages->FPopupTab = -1;
    }
  } unlock{this};
  // Removing from the right end keeps the indices of the remaining tabs valid.
  for (int i = PageCount() - 1; i > tab; --i)
    RemoveTab(i);
}

bool TsxCustomPages::HandleTabKeys(QKeyEvent* AEvent)
{
  switch (TabKeyOf(AEvent)) {
  // A recognized key is consumed even when its step fails; RunUserStep shows the failure.
  case TsxTabKey::tkNext: RunUserStep([this] { NextPage(true); }); return true;
  case TsxTabKey::tkPrior: RunUserStep([this] { NextPage(false); }); return true;
  case TsxTabKey::tkClose: RunUserStep([this] { RemoveTab(ActivePage()); }); return true;
  case TsxTabKey::tkNone: break;
  }
  return false;
}

bool TsxCustomPages::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  if (FDestroying)
    return false;
  const QEvent::Type type = AEvent->type();
  if ((AWatched == FVertScroller || AWatched == FHorzScroller) &&
      (type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
    // The bar's event still passes on after the layout has been redone.
    Realign();
    return false;
  }
  if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !AWatched->isWidgetType())
    return false;
  auto* widget = static_cast<QWidget*>(AWatched);
  // Only keys aimed at this control or one of its descendants are handled.
  if (widget != this && !isAncestorOf(widget))
    return false;
  auto* key = static_cast<QKeyEvent*>(AEvent);
  if (type == QEvent::ShortcutOverride) {
    // Our keys are no shortcut of anybody else while the focus is inside the container.
    if (TabKeyOf(key) == TsxTabKey::tkNone)
      return false;
    // Accepting the override makes Qt deliver the key as a KeyPress instead of firing another
    // shortcut.
    key->accept();
    return true;
  }
  return HandleTabKeys(key);
}

void TsxCustomPages::keyPressEvent(QKeyEvent* AEvent)
{
  // A key with a modifier that nobody took goes to the active page control, unless it came
  // from there already.
  const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
  QWidget* control = PageActiveControl(ActivePage());
  const QWidget* focus = QApplication::focusWidget();
  const bool fromControl = control && focus && (focus == control || control->isAncestorOf(focus));
  // FForwardingKey stops a key that the page control sends back here from being forwarded again.
  if (!FForwardingKey && mods != Qt::NoModifier && control && control != this && !fromControl) {
    FForwardingKey = true;
    struct TsxReset
    {
      bool& Flag;
      ~TsxReset() { Flag = false; }
    } reset{FForwardingKey};
    // A copy is sent so the original event stays untouched, and its accepted state is carried
    // back.
    QKeyEvent copy(AEvent->type(), AEvent->key(), AEvent->modifiers(), AEvent->text(), AEvent->isAutoRepeat(),
                   AEvent->count());
    QCoreApplication::sendEvent(control, &copy);
    AEvent->setAccepted(copy.isAccepted());
    return;
  }
  TsxWinGraphicControl::keyPressEvent(AEvent);
}

// --- the close-tab message ----------------------------------------------------------------------

void TsxCustomPages::EntityInstanceRemoved(const QUuid& AEntityID)
{
  // Posting defers the close until the current entity notification has returned; a control without
  // a parent posts nothing.
  if (parentWidget())
    QCoreApplication::postEvent(this, new TsxCloseCategoryTabMessage(AEntityID));
}

void TsxCustomPages::ClosePageOfMessage(const TsxCloseCategoryTabMessage& AMessage)
{
  TsxItemsLockGuard<TsxCustomPages> lock(*this);
  // A null ID closes nothing.
  if (AMessage.EntityID().isNull())
    return;
  const int index = IndexOfCategoryTabByID(AMessage.EntityID());
  if (index >= 0)
    RemoveTab(index);
}

bool TsxCustomPages::event(QEvent* AEvent)
{
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent);
      message && message->Msg() == sxPagesMessages::WM_SX_CLOSE_CATEGORY_TAB) {
    if (auto* close = dynamic_cast<const TsxCloseCategoryTabMessage*>(message))
      RunUserStep([&] { ClosePageOfMessage(*close); });
    // The close message is consumed even when its cast fails.
    return true;
  }
  return TsxWinGraphicControl::event(AEvent);
}

void TsxCustomPages::SetFocus()
{
  // The container takes focus first, so it has focus even when the page control cannot take it.
  setFocus();
  QWidget* control = PageActiveControl(ActivePage());
  if (control && control != this && CanTakeFocus(control))
    control->setFocus();
}

// --- layout -------------------------------------------------------------------------------------

QRect TsxCustomPages::PageArea() const
{
  const int bottom = FBottomPanel ? FBottomPanel->height() : 0;
  int right = width();
  if (FVertScroller && !FVertScroller->isHidden())
    right -= FVertScroller->sizeHint().width();
  // Example: at 300x200 with a 24-pixel panel and a 16-pixel visible vertical bar, the area is
  // 284x176.
  return QRect(0, 0, std::max(0, right), std::max(0, height() - bottom));
}

void TsxCustomPages::Realign()
{
  if (FAlignSuspended > 0 || FDestroying || !FBottomPanel || !FPageTabs)
    return;
  const int panelHeight = FPageTabs->PreferredHeight();
  // The panel sits at the bottom, and the horizontal bar takes the panel's right 200 pixels inset
  // by one pixel top and bottom, or no room while hidden.
  FBottomPanel->setGeometry(0, std::max(0, height() - panelHeight), width(), panelHeight);
  const int horzWidth = FHorzScroller && !FHorzScroller->isHidden() ? HorzScrollerWidth : 0;
  if (FHorzScroller)
    FHorzScroller->setGeometry(width() - horzWidth, 1, horzWidth, std::max(0, panelHeight - 2));
  FTabsPanel->setGeometry(0, 0, std::max(0, width() - horzWidth), panelHeight);
  FPageTabs->setGeometry(FTabsPanel->rect());
  const QRect area = PageArea();
  if (FVertScroller && !FVertScroller->isHidden())
    FVertScroller->setGeometry(area.right() + 1, 0, width() - area.width(), area.height());
  // Only containers parented here follow the area.
  for (const TsxVisualPageInfo& page : FPages)
    if (page.PageContainer && page.PageContainer->parentWidget() == this)
      page.PageContainer->setGeometry(area);
}

void TsxCustomPages::resizeEvent(QResizeEvent* AEvent)
{
  TsxWinGraphicControl::resizeEvent(AEvent);
  Realign();
}
