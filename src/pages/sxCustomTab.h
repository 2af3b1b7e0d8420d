#pragma once
// The base of every page that the page container shows beside its fixed pages (category,
// account, deposit, credit and tag tabs, settings, backups, review boards): a title, an
// appointment code that names the page, a background colour, an optional scroll controller,
// an update counter with hooks, a fixed order of construction steps (Setup) and the
// activation protocol that the container drives.
//
// Made in two steps: a tab class is a factory (TsxCustomTabClass) that constructs the tab;
// its owner adds it as a page and then calls Setup once, which runs the overridable steps.

#include "core/sxIThreadSafe.h"
#include "core/sxUpdLocker.h"
#include "grid/sxCustomControlScrollController.h"
#include "grid/sxIScrollable.h"
#include "grid/sxWinGraphicControl.h"
#include "platform/sxColor.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class TsxCustomTab;

// The container's record of one page.
struct TsxVisualPageInfo
{
  // The window control shown for the page (a tab, a grid or a fixed page); owned by the
  // container, freed when the page goes.
  QPointer<QWidget> PageContainer;
  // The control inside the page that takes the focus, the scroll bars and the load and save
  // calls (for a grid page the grid itself, for a tab page the tab's grid).
  QPointer<QWidget> PageActiveControl;
  // Not used by the container.
  QPointer<QObject> BoundTo;
  QString PageTitle;
  // The page key, compared without regard to case.
  QByteArray InternalName;

  QString InternalNameText() const { return QString::fromUtf8(InternalName); }
};

// A tab class: makes a tab of that class (owner, title, appointment, background colour).
using TsxCustomTabClass =
  std::function<TsxCustomTab*(QWidget* AOwner, const QString& ATitle, const QByteArray& AAppointment, TColor ABgColor)>;
// A scroll controller class: makes a controller for the control; an empty one makes none.
using TsxScrollControllerClass = std::function<std::unique_ptr<TsxCustomControlScrollController>(QWidget* AControl)>;

class TsxCustomTab : public TsxWinGraphicControl, public IsxThreadUpdLock, public IsxScrollable
{
public:
  TsxCustomTab(QWidget* AOwner, const QString& ATitle, const QByteArray& AAppointment, TColor ABgColor);
  ~TsxCustomTab() override;

  // The class reference of a tab class T.
  template <typename T>
  static TsxCustomTabClass ClassOf()
  {
    return [](QWidget* AOwner, const QString& ATitle, const QByteArray& AAppointment,
              TColor ABgColor) -> TsxCustomTab* { return new T(AOwner, ATitle, AAppointment, ABgColor); };
  }

  virtual const char* className() const { return "TsxCustomTab"; }

  // Runs the construction steps once the tab has been added as a page: BeforeSetup,
  // BuildControls, the scroll controller, AfterSetup; alignment stays off meanwhile and
  // comes back also when a step fails.
  void Setup();
  bool TabIsConfigured() const { return FTabIsConfigured; }

  QString Title() const { return GetTitle(); }
  QByteArray Appointment() const { return GetAppointment(); }
  TColor BgColor() const { return GetBgColor(); }
  QWidget* TabActiveControl() { return GetTabActiveControl(); }
  TsxCustomControlScrollController* ScrollController() const { return FScrollController.get(); }

  bool IsTabActive() const { return FIsTabActive; }
  // An activated tab leaves its update and redraws; a deactivated one enters an update.
  void SetIsTabActive(bool AValue);

  // Child alignment: while disabled nothing is laid out; the outermost enable realigns.
  void DisableAlign() { ++FAlignDisabled; }
  void EnableAlign();
  bool AlignDisabled() const { return FAlignDisabled > 0; }
  // Lays out the children now (unless alignment is disabled).
  void Realign();

  // --- IsxThreadUpdLock: the tab's update locker ---
  std::recursive_mutex& GetUpdateLockObject() override { return FUpdLocker->GetUpdateLockObject(); }
  void BeginUpdate() override { FUpdLocker->BeginUpdate(); }
  void EndUpdate() override { FUpdLocker->EndUpdate(); }
  void AfterEndUpdate() override { FUpdLocker->AfterEndUpdate(); }
  bool IsUpdated() const override { return FUpdLocker->IsUpdated(); }
  int UpdateCount() const override { return FUpdLocker->UpdateCount(); }

  // --- IsxScrollable: forwarded to the scroll controller; without one nothing scrolls ---
  void ScrollHorz(int AdX) override;
  void ScrollVert(int AdY) override;
  void VertPosChanged(QObject* ASender) override;
  void HorzPosChanged(QObject* ASender) override;
  QScrollBar* GetHorzScroller() const override;
  QScrollBar* GetVertScroller() const override;
  void SetHorzScroller(QScrollBar* AValue) override;
  void SetVertScroller(QScrollBar* AValue) override;
  int HorzPosition() const override;
  int VertPosition() const override;
  void UpdateScrollers(bool AForceUpdate = false) override;
  int VertScrollDelta() const override;
  int HorzScrollDelta() const override;
  int GetScrollControlFullHeight() const override;
  int GetScrollControlFullWidth() const override;

  // Shift+wheel moves a visible horizontal bar, Ctrl+wheel zooms, the plain wheel moves a
  // visible vertical bar; a wheel with no bar to move is left unhandled.
  void WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                 bool& AHandled) override;

  // --- the tab's own virtual operations ---
  virtual void ArrangeControls() {}
  // Hooked to the update locker: after the counter rose, before it drops, after the
  // outermost bracket closed.
  virtual void DoAfterEndUpdate();
  virtual void DoBeginUpdate() {}
  virtual void DoEndUpdate() {}
  // A zoom asked for by Ctrl+wheel (a notch of 120 gives 0.24).
  virtual void ZoomBy(double /*AFactor*/) {}
  virtual QString GetTitle() const { return FTitle; }
  virtual QByteArray GetAppointment() const { return FAppointment; }
  virtual TColor GetBgColor() const { return FColor; }
  virtual void TabActivated() { EndUpdate(); }
  virtual void TabDeactivated() { BeginUpdate(); }
  virtual TsxScrollControllerClass GetScrollControllerClass() const;
  virtual void BuildControls();
  virtual void BeforeSetup() {}
  // Every descendant calls the inherited step first: the base hides the tab, fills its
  // parent's client area and drops the frame.
  virtual void CreateControls();
  virtual void InitControls() {}
  virtual void AfterSetup() {}
  virtual QWidget* GetTabActiveControl() { return this; }

protected:
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  // Moves the bar by -AWheelDelta within 0..maximum when it is there and shows.
  static bool WheelBar(QScrollBar* ABar, int AWheelDelta);

  // What the tab is
  QString FTitle;
  QByteArray FAppointment;
  TColor FColor;
  bool FIsTabActive = false;
  // Scrolling and updates (the controller goes first when the tab is freed)
  std::unique_ptr<TsxUpdLocker> FUpdLocker;
  std::unique_ptr<TsxCustomControlScrollController> FScrollController;
  // Construction
  bool FTabIsConfigured = false;
  int FAlignDisabled = 0;
};

// A tab that shows one category (the virtual category tabs): the container finds it by the
// category's ID and lends the scroll bars to the tab's active control. Implemented by
// TsxCustomTab descendants only.
class IsxVirtualCategoryTab
{
public:
  virtual ~IsxVirtualCategoryTab() = default;
  virtual QUuid CategoryID() const = 0;
};
