#pragma once
// Two layers between the tab base and the category tabs.
//
// TsxCustomToggledTab gives a tab its header: an 88-pixel band with the tab's title in large
// type and, at its right, the row of view switches, selectable by mouse or by Alt+1 and
// Alt+2 (claimed before any menu mnemonic while the focus is inside the tab).
//
// TsxVirtualCategoryTab gives a tab an identity (a GUID) and an operations list of its own:
// a filtered copy of the main operations grid (the source grid), filtered by that ID and
// sharing the source grid's period, plan and zoom controllers, its column widths and its
// popup menu. While the tab is inactive its list stays inside an update and does no work.

#include "pages/sxCustomTab.h"
#include "pages/sxToggleView.h"

#include <QByteArray>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>

class TsxFilteredMoneyOperations;
class TsxMoneyOperations;

class TsxCustomToggledTab : public TsxCustomTab
{
public:
  // The header's height in pixels.
  static constexpr int HeaderHeight = 88;

  TsxCustomToggledTab(QWidget* AOwner, const QString& ATitle, const QByteArray& AAppointment, TColor ABgColor);
  ~TsxCustomToggledTab() override;

  const char* className() const override { return "TsxCustomToggledTab"; }

  Tsx3dStylePanel* Header() const { return FHeader; }
  QLabel* HeaderLabel() const { return FHeaderLabel; }
  TsxToggleView* Toggles() const { return FToggles; }

  // --- the toggled tab's own virtual operations ---
  // The switches' OnViewToggled: the active view's name and the one before.
  virtual void ViewToggled(QObject* ASender, const QByteArray& AView, const QByteArray& APriorView) = 0;
  // Puts the switch row into the header, styles it, then adds the switches.
  virtual void SetupToggles();
  virtual void AddToggles() {}

  void CreateControls() override;
  void BuildControls() override;
  // With switches and none active, the first becomes active; then the inherited step.
  void AfterSetup() override;
  void TabActivated() override;
  // The active switch's view; the tab itself without switches, without an active one, or
  // while it goes.
  QWidget* GetTabActiveControl() override;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void ActivateFirstToggle();
  // The switch an Alt+digit key names inside this tab; null for any other key or place.
  TsxToggleViewItem* ToggleOfKey(QObject* AWatched, QEvent* AEvent) const;
  void PlaceToggles();

  QPointer<Tsx3dStylePanel> FHeader;
  QPointer<QLabel> FHeaderLabel;
  QPointer<TsxToggleView> FToggles;
  bool FDestroying = false;
};

class TsxVirtualCategoryTab;
// A virtual category tab class: makes and constructs a tab (owner, source operations grid,
// background colour, appointment, title, ID).
using TsxVirtualCategoryTabClass =
  std::function<TsxVirtualCategoryTab*(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TColor ABgColor,
                                       const QByteArray& AAppointment, const QString& ATitle, const QUuid& AID)>;

class TsxVirtualCategoryTab : public TsxCustomToggledTab, public IsxVirtualCategoryTab
{
public:
  // An empty appointment becomes the ID's "{...}" text. Finish with AfterConstruction (the
  // class reference does both).
  TsxVirtualCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TColor ABgColor,
                        const QByteArray& AAppointment, const QString& ATitle, const QUuid& AID);
  // Takes the own grid down (out of its controllers, out of the tab); a failure is logged.
  ~TsxVirtualCategoryTab() override;

  template <typename T>
  static TsxVirtualCategoryTabClass ClassOf()
  {
    return [](QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TColor ABgColor, const QByteArray& AAppointment,
              const QString& ATitle, const QUuid& AID) -> TsxVirtualCategoryTab* {
      auto* tab = new T(AOwner, ASrcOperations, ABgColor, AAppointment, ATitle, AID);
      tab->AfterConstruction();
      return tab;
    };
  }

  const char* className() const override { return "TsxVirtualCategoryTab"; }

  // The second step of making the tab: creates its own grid, filtered by the tab's ID.
  virtual void AfterConstruction();

  QUuid ID() const { return GetID(); }
  virtual QUuid GetID() const { return FID; }
  QUuid CategoryID() const override { return GetID(); }

  // The tab's own operations list; the source grid it copies (null once forgotten).
  TsxFilteredMoneyOperations* Operations() const { return FOperations; }
  TsxMoneyOperations* SrcOperations() const { return FSrcOperations; }

  // The own grid finished a loading bracket; empty here.
  virtual void OperationsLoaded(QObject* /*ASender*/) {}

  // The grid takes the source grid's controllers, column widths and menu, goes into the tab
  // and enters an update that the tab's activation ends.
  void InitControls() override;
  void DoBeginUpdate() override;
  void DoEndUpdate() override;

private:
  void RemoveOperations();

  QPointer<TsxFilteredMoneyOperations> FOperations;
  QPointer<TsxMoneyOperations> FSrcOperations;
  QUuid FID;
};
