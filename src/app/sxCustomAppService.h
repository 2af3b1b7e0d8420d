#pragma once
// The base of every application service, what the services see of the main window and of
// the money pages, and the smallest service: the main window's compact view and full screen.
//
// A service belongs to the application manager for its whole life: init() registers it in
// the manager's service list and runs its Creating hook; teardown() takes it out again.
// Services find each other only by asking the manager for an interface.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QObject;
class TsxAppManagerEx;

// The state of the main window.
enum class TsxWindowState : std::uint8_t
{
  wsNormal,
  wsMinimized,
  wsMaximized
};

// The main window as the services and the manager handle it. The ui's main window answers
// it; the application library itself holds no widgets.
class IsxAppMainWindow
{
public:
  virtual ~IsxAppMainWindow() = default;

  // The window's frame in screen pixels.
  virtual QRect Bounds() const = 0;
  virtual void SetBounds(const QRect& ABounds) = 0;
  virtual TsxWindowState WindowState() const = 0;
  virtual void SetWindowState(TsxWindowState AState) = 0;
  // Without a border and title (full screen), or sizeable.
  virtual bool Borderless() const = 0;
  virtual void SetBorderless(bool AValue) = 0;
  // The padding round the window's client area.
  virtual QMargins Paddings() const = 0;
  virtual void SetPaddings(const QMargins& AValue) = 0;
  // The size of the screen the window is on.
  virtual QSize ScreenSize() const = 0;
  // Paints the window at once.
  virtual void RepaintNow() = 0;
  // The object that takes the window's private messages.
  virtual QObject* MessageReceiver() = 0;
};

// The parts of the money pages that FullRecalc recalculates, in its order.
enum class TsxMoneyPagesPart : std::uint8_t
{
  mppOperations,
  mppHistoryOperations,
  mppMoneyControl,
  mppPortfolioControl,
  mppTagsControl,
  mppAnalyticsView
};

// What the application core needs of the money pages.
// Stand-in: to be replaced by the money pages themselves once they land; until then the
// ui (or a test) answers it.
class IsxAppMoneyPages
{
public:
  virtual ~IsxAppMoneyPages() = default;

  // An update section of the pages (no repaint and no recalculation inside).
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void RecalcPart(TsxMoneyPagesPart APart) = 0;

  // The data file, which also holds the settings: its folder (ending in "/") and its name.
  virtual QString ConfigFolder() const = 0;
  virtual QString ConfigFileName() const = 0;

  // Tabs: the active tab's internal name; activating by index or by internal name.
  virtual QString ActivePageName() const = 0;
  virtual void ActivatePageByIndex(int AIndex) = 0;
  virtual void ActivatePageByName(const QString& AName) = 0;
  // Under the pages' items lock: for every visible, removable user tab with a category grid
  // or the tags control, its index and what reopens it (the category's GUID text or "Tags").
  virtual std::vector<std::pair<int, QString>> UserTabs() const = 0;

  // The money control's zoom, and its grid width at zoom 1 after its columns and rows are
  // placed anew; the width it shows its columns in (its own less a vertical scroll bar).
  virtual double MoneyControlZoom() const = 0;
  virtual void SetMoneyControlZoom(double AValue) = 0;
  virtual int RecalcMoneyControlGridWidth() = 0;
  virtual int MoneyControlRoom() const = 0;
};

// The base of the application services.
class TsxCustomAppService
{
public:
  explicit TsxCustomAppService(TsxAppManagerEx& AAppManager);
  // Takes the service out of the list when teardown() did not (never throws).
  virtual ~TsxCustomAppService();
  TsxCustomAppService(const TsxCustomAppService&) = delete;
  TsxCustomAppService& operator=(const TsxCustomAppService&) = delete;

  // Registers the service with its manager, then runs Creating. Usable only afterwards.
  virtual void init();
  // Unregisters the service; call before deleting it. Idempotent.
  virtual void teardown();

  TsxAppManagerEx& AppManager() const { return FAppManager; }
  // Read from the manager at the moment of the call; either may be unset.
  IsxAppMainWindow* MainForm() const;
  IsxAppMoneyPages* MoneyPages() const;

  // One event line in the application log.
  void LogEvent(const QString& AText) const;

  // Recalculates the operations grid, the history, the money control, the portfolio, the
  // tags control and the analytics view, in that order, inside one update section of the
  // pages that ends also when a step fails (the failure goes on to the caller).
  void FullRecalc();

protected:
  // Creates and wires the service's own parts and clears its events; empty here.
  virtual void Creating() {}

private:
  TsxAppManagerEx& FAppManager;
  bool FRegistered = false;
};

// The main window's compact view and full screen, and the bounds and state to return to.
class IsxAppMainFormService
{
public:
  virtual ~IsxAppMainFormService() = default;

  virtual bool GetCompactView() const = 0;
  virtual void SetCompactView(bool AValue) = 0;
  virtual bool GetFullScreen() const = 0;
  virtual void SetFullScreen(bool AValue) = 0;
  virtual void SaveLastWindowBounds() = 0;
  virtual void SaveLastWindowState() = 0;
};

class TsxAppMainFormService : public TsxCustomAppService, public IsxAppMainFormService
{
public:
  using TsxNotifyEvent = std::function<void(IsxAppMainFormService* ASender)>;

  explicit TsxAppMainFormService(TsxAppManagerEx& AAppManager) : TsxCustomAppService(AAppManager) {}

  bool GetCompactView() const override { return FCompactView; }
  // Logs "CompactView ON/OFF" (the requested value), then, on a change, takes the padding
  // away (compact) or gives the window its bottom padding of 5 back, and fires the event.
  void SetCompactView(bool AValue) override;
  bool GetFullScreen() const override { return FFullScreen; }
  // Logs "FullScreen ON/OFF", then, on a change, makes the window fill the screen without
  // a border, or gives it back its border, last normal bounds and last state.
  void SetFullScreen(bool AValue) override;
  void SaveLastWindowBounds() override;
  void SaveLastWindowState() override;

  const QRect& LastWindowBounds() const { return FLastWindowBounds; }
  TsxWindowState LastWindowState() const { return FLastWindowState; }

  TsxNotifyEvent OnFullScreenChanged() const { return FOnFullScreenChanged; }
  void SetOnFullScreenChanged(TsxNotifyEvent AEvent) { FOnFullScreenChanged = std::move(AEvent); }
  TsxNotifyEvent OnCompactViewChanged() const { return FOnCompactViewChanged; }
  void SetOnCompactViewChanged(TsxNotifyEvent AEvent) { FOnCompactViewChanged = std::move(AEvent); }

protected:
  void Creating() override;

private:
  // the states and where to return to
  bool FCompactView = false;
  bool FFullScreen = false;
  TsxWindowState FLastWindowState = TsxWindowState::wsNormal;
  QRect FLastWindowBounds;
  // events
  TsxNotifyEvent FOnFullScreenChanged;
  TsxNotifyEvent FOnCompactViewChanged;
};
