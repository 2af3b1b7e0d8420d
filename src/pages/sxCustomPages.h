#pragma once
// The page control of the main window: shows one page at a time above a strip of tabs along
// its bottom edge. A page is any window control (a grid, a diagram, a tab) registered under
// a unique internal name. Per name the container keeps whether the tab is enabled, visible
// and removable; it lends its own pair of scroll bars to the active page, keeps every
// inactive page inside one update bracket so that it does not repaint, closes tabs on
// request (tab menu, middle button, Ctrl+W), moves between tabs with Ctrl+Tab and
// Ctrl+Shift+Tab, and walks its pages to load and save them.
//
// Main thread only. The items lock guards the page array; the update lock guards the update
// and tab-change counters.

#include "core/sxAppointments.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxWinGraphicControl.h"
#include "money/sxIEntity.h"
#include "pages/sxCustomTab.h"
#include "pages/sxSoftTabSet.h"
#include "platform/sxColor.h"
#include "platform/sxMessageEvent.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QAction;
class QMenu;
class QScrollBar;
class TsxVisualGrid;

using TsxVisualPagesInfo = std::vector<TsxVisualPageInfo>;
// A page was added or is about to be removed: its container and its tab index.
using TsxPageEvent = std::function<void(QObject* ASender, QWidget* APageContainer, int APageIndex)>;

namespace sxPagesMessages {
// Close the category tab of a removed entity; the message carries the entity's ID.
constexpr quint32 WM_SX_CLOSE_CATEGORY_TAB = 1578;
} // namespace sxPagesMessages

// The close-tab message: the entity's ID travels inside the event, which Qt frees with the
// event whether or not it is ever delivered.
class TsxCloseCategoryTabMessage : public TsxMessageEvent
{
public:
  explicit TsxCloseCategoryTabMessage(const QUuid& AEntityID)
    : TsxMessageEvent(sxPagesMessages::WM_SX_CLOSE_CATEGORY_TAB),
      FEntityID(AEntityID)
  {}
  const QUuid& EntityID() const { return FEntityID; }

private:
  QUuid FEntityID;
};

class TsxCustomPages : public TsxWinGraphicControl,
                       public IsxThreadItemsLock,
                       public IsxThreadUpdLock,
                       public IsxLoadable,
                       public IsxEntityInstanceOwner
{
public:
  // Tags of the tab menu's items.
  enum TsxTabMenuTag
  {
    tmtConfigure = 100,
    tmtClose = 200,
    tmtCloseRight = 300
  };

  explicit TsxCustomPages(QWidget* AParent = nullptr);
  ~TsxCustomPages() override;

  virtual const char* className() const { return "TsxCustomPages"; }

  // --- pages ---
  // Adds a page under its internal name and answers its tab index. A name that is there
  // already (in any letter case) changes nothing but showing that tab again when it is
  // hidden and enabled; no event fires then.
  int AddPage(const QString& APageTitle, const QByteArray& APageInternalName, QWidget* APageActiveControl,
              QWidget* APageContainer);
  // Closes the tab when it may be closed (see CanCloseTab); the page is freed.
  void RemoveTab(int ATabIndex);
  // The tab of the internal name, searched from the last page; -1 when absent.
  int IndexOf(const QByteArray& APageName);
  // The last page whose container is a category tab of the category; -1 when none.
  int IndexOfCategoryTabByID(const QUuid& ACategoryID);
  int PageCount() const { return static_cast<int>(FPages.size()); }
  // A copy of the page's record; the empty record outside the pages.
  TsxVisualPageInfo GetTabInfo(int AIndex) const;
  // May the tab be closed now: an existing, enabled, removable tab that is not the active
  // one while tab changes are locked.
  bool CanCloseTab(int AIndex) const;

  // --- tab states (kept by internal name; outside the pages the answer is false) ---
  bool GetTabEnabled(int AIndex) const;
  bool GetTabVisible(int AIndex) const;
  bool GetTabRemovable(int AIndex) const;
  // False puts the name on the list (once) and moves on from the tab when it is active.
  void SetTabEnabled(int AIndex, bool AValue);
  void SetTabVisible(int AIndex, bool AValue);
  void SetTabRemovable(int AIndex, bool AValue);

  // --- the active page ---
  int ActivePage() const;
  // An index outside the pages selects tab 0; the current index changes nothing.
  void SetActivePage(int AValue);
  QByteArray ActivePageName() const;
  // A name not found, or an empty one, changes nothing.
  void SetActivePageName(const QByteArray& AValue);
  // The active page's control when it is a custom-drawn control, else none.
  TsxWinGraphicControl* ActivePageControl() const;
  // The active control when it is a visual grid (or holds one beside a chart), else none.
  TsxVisualGrid* ActivePageGrid() const;
  // Activates the next enabled tab, wrapping around; with no active tab the first enabled
  // one in that direction.
  void NextPage(bool AForward);

  // --- tab-change lock: while held no tab is selected and the active tab stays ---
  void LockTabChange();
  void UnLockTabChange();
  bool TabChangeLocked() const { return FTabChangeLockCounter.load() > 0; }

  // --- IsxThreadUpdLock: the container's bracket, which holds the active page too ---
  std::recursive_mutex& GetUpdateLockObject() override { return FUpdateLock; }
  void BeginUpdate() override;
  void EndUpdate() override;
  void AfterEndUpdate() override {}
  bool IsUpdated() const override { return FUpdateCount.load() > 0; }
  int UpdateCount() const override { return FUpdateCount.load(); }

  // --- IsxThreadItemsLock: re-entrant and counted ---
  void LockItems() override;
  void UnLockItems() override;
  void UnlockItems() { UnLockItems(); }
  int ItemsLockCount() const { return FItemsLockCount.load(); }

  // Brackets of loading over every page's active control that takes them.
  void BeginLoading();
  void EndLoading();

  // --- loading and saving: the hooks around a walk over the pages ---
  virtual void LoadConfig();
  void SaveConfig();
  void LoadData();
  void SaveData();
  // --- IsxLoadable: the walks themselves, from the last page to the first ---
  void LoadConfig(const QString& AFileName) override;
  void SaveConfig(const QString& AFileName) override;
  void LoadData(const QString& AFileName) override;
  void SaveData(const QString& AFileName) override;

  // --- files ---
  QString FileFolder() const { return FFileFolder; }
  // A non-empty folder is kept with a trailing "/".
  void SetFileFolder(const QString& AValue);
  QString ConfigFileName() const { return FConfigFileName; }
  QString DataFileName() const { return FDataFileName; }
  // Only the file-name part is kept.
  void SetConfigFileName(const QString& AValue);
  void SetDataFileName(const QString& AValue);
  QString ConfigFilePathName() const;
  QString DataFilePathName() const;

  // --- appearance and parts ---
  TColor TabsBgColor() const { return FTabsBgColor; }
  void SetTabsBgColor(TColor AValue);
  TsxSoftTabSet* PageTabs() const { return FPageTabs; }
  QScrollBar* VertScroller() const { return FVertScroller; }
  QScrollBar* HorzScroller() const { return FHorzScroller; }
  QWidget* BottomPanel() const { return FBottomPanel; }
  QMenu* TabMenu() const;
  QAction* CloseTabMenuItem() const { return FCloseTabMenuItem; }
  QAction* CloseTabsRightMenuItem() const { return FCloseTabsRightMenuItem; }
  // The tab under the last mouse press on the strip, -1 for none.
  int PopupTab() const { return FPopupTab; }

  void SetOnPageAdded(const TsxPageEvent& AValue) { FOnPageAdded = AValue; }
  void SetOnPageDelete(const TsxPageEvent& AValue) { FOnPageDelete = AValue; }

  // A category entity was removed: its tab is closed once the message posted here arrives
  // (nothing is posted while the container has no parent).
  void EntityInstanceRemoved(const QUuid& AEntityID);
  // IsxEntityInstanceOwner: a category tab's entity was deleted; the same as above.
  void EntityDeleted(const QUuid& AID) override { EntityInstanceRemoved(AID); }

  // Focuses the container, then hands the focus on to the active page control.
  void SetFocus();

protected:
  // --- the container's own virtual operations ---
  virtual int DoAddPage(const QString& APageTitle, const QByteArray& APageInternalName, QWidget* APageActiveControl,
                        QWidget* APageContainer);
  virtual void DoRemovePage(int AIndex);
  // Takes the page's container down; descendants may keep a control they still need.
  virtual void FreePage(int AIndex);
  // The strip changed its tab: the scroll bars go to the new page, which leaves its update.
  virtual void TabClicked();
  virtual void BeforeLoadData() {}
  virtual void BeforeSaveData() {}
  virtual void BeforeLoadConfig() {}
  virtual void BeforeSaveConfig() {}
  virtual void DataLoaded() {}
  virtual void DataSaved() {}
  virtual void ConfigLoaded() {}
  virtual void ConfigSaved() {}
  // The grid a page control shows beside a chart; none in the base.
  virtual TsxVisualGrid* HostedDataGrid(QWidget* /*AControl*/) const { return nullptr; }

  bool event(QEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

  // The page array, for descendants.
  const TsxVisualPagesInfo& Pages() const { return FPages; }

private:
  // The strip asks before a change and reports it after.
  void TabChanging(int ANewTab, bool& AAllowChange);
  void TabMouseDown(Qt::MouseButton AButton, int ATab);
  // Tab menu
  void UpdateTabMenu();
  void CloseTabClick();
  void CloseTabsRightClick();
  // Keys meant for the container wherever the focus is inside it; true when consumed.
  bool HandleTabKeys(QKeyEvent* AEvent);
  // Scroll bars lent to a page and taken back.
  void TakeScrollBarsFrom(int AIndex);
  void HandScrollBarsTo(int AIndex);
  QWidget* PageActiveControl(int AIndex) const;
  IsxThreadUpdLock* PageUpdLock(int AIndex) const;
  void ClosePageOfMessage(const TsxCloseCategoryTabMessage& AMessage);
  // Lays out the pages, the bottom panel and the bars.
  void Realign();
  // Where the pages go: the client area less the bottom panel and a showing vertical bar.
  QRect PageArea() const;
  bool NameListHolds(const TsxCodeStringList& AList, int AIndex) const;
  void SetNameListed(TsxCodeStringList& AList, int AIndex, bool AListed);

  // Scroll bars lent to the active page
  QPointer<QScrollBar> FVertScroller;
  QPointer<QScrollBar> FHorzScroller;
  // The tab strip with its menu
  QPointer<TsxSoftTabSet> FPageTabs;
  // Files
  QString FConfigFileName;
  QString FFileFolder;
  TColor FTabsBgColor = 0xA4A0A0;
  // Tab states by internal name
  TsxCodeStringList FDisabledTabs;
  TsxCodeStringList FHiddenTabs;
  TsxCodeStringList FNonRemovableTabs;
  // Update bracket
  std::recursive_mutex FUpdateLock;
  std::atomic<int> FUpdateCount{0};
  // The page array's lock
  std::recursive_mutex FItemsLock;
  std::atomic<int> FItemsLockCount{0};
  QString FDataFileName;
  // Parts along the bottom edge
  QPointer<QWidget> FTabsPanel;
  QPointer<QWidget> FBottomPanel;
  QPointer<QAction> FCloseTabMenuItem;
  QPointer<QAction> FCloseTabsRightMenuItem;
  int FPopupTab = -1;
  std::atomic<int> FTabChangeLockCounter{0};
  TsxPageEvent FOnPageAdded;
  TsxPageEvent FOnPageDelete;
  TsxVisualPagesInfo FPages;
  // Layout and key routing
  int FAlignSuspended = 0;
  bool FForwardingKey = false;
  bool FDestroying = false;
};
