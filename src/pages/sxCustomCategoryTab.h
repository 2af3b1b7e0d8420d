#pragma once
// The tab that shows one category row of a category grid (a category of the money control,
// a portfolio holding or group, a tag): its title, colour, appointment and ID are the row's;
// its operations list receives, through a filter from the main operations grid, exactly the
// operations that belong to the row (the caller lists the row's sub-categories in the filter
// conditions); it follows the row's entity, so that a new title or colour of the category
// shows in the header and a deleted category closes the tab.

#include "grid/sxCustomFilter.h"
#include "pages/sxCustomToggledTab.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class IsxMoneyCategoryValues;
class TsxCustomCategoryTab;
class TsxEntityInstance;
class TsxMoneyCategoryRow;

using TsxCategoryTabNotifyEvent = std::function<void(TsxCustomCategoryTab* ASender)>;

// What a tab without a row shows as its own: the header's colour, the appointment the pages
// find it by, the title and the ID its filter and its saved entry use.
struct TsxCategoryTabIdentity
{
  TColor Color = 0;
  QByteArray Appointment;
  QString Title;
  QUuid ID;
};
// A category tab class: makes and constructs a tab (owner, source operations grid, row).
using TsxCustomCategoryTabClass =
  std::function<TsxCustomCategoryTab*(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                      TsxMoneyCategoryRow* ACategory)>;

class TsxCustomCategoryTab : public TsxVirtualCategoryTab
{
public:
  TsxCustomCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TsxMoneyCategoryRow* ACategory);
  // A tab of no row (an account that has none, such as the budgetary one): it keeps the
  // identity given and never follows an entity.
  TsxCustomCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, const TsxCategoryTabIdentity& AIdentity);
  // Lets go of the entity watch first; nothing escapes.
  ~TsxCustomCategoryTab() override;

  template <typename T>
  static TsxCustomCategoryTabClass CategoryClassOf()
  {
    return [](QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
              TsxMoneyCategoryRow* ACategory) -> TsxCustomCategoryTab* {
      auto* tab = new T(AOwner, ASrcOperations, ACategory);
      tab->AfterConstruction();
      return tab;
    };
  }

  const char* className() const override { return "TsxCustomCategoryTab"; }

  // The own grid, then the watch on the row's entity (when the row stands for one).
  void AfterConstruction() override;

  // The row while it is there; null without one, once its entity was deleted, and once its
  // grid no longer lists it (a grid cleared for a new file frees its rows without a word).
  TsxMoneyCategoryRow* Category() const;
  // The tab was made without a row and shows the identity it was given.
  bool RowLess() const { return FCategory == nullptr; }
  IsxMoneyCategoryValues* CategoryValues() const { return Category() ? FCategoryValues : nullptr; }
  const std::shared_ptr<TsxEntityInstance>& EntityInstance() const { return FEntityInstance; }
  // The filter that feeds the own grid; null before SetupFilter.
  TsxCustomFilter* Filter() const { return FFilter.get(); }

  // The row's values while it is there, else those the tab was last given.
  QString GetTitle() const override;
  QByteArray GetAppointment() const override;
  TColor GetBgColor() const override;
  QUuid GetID() const override;
  // The active switch's view, or without switches the own operations grid.
  QWidget* GetTabActiveControl() override;

  // --- the category tab's own virtual operations ---
  // The row's entity changed (ASender did it): a new title goes into the header and raises
  // OnTitleChanged; a new colour recolours the header.
  virtual void CategoryChanged(const void* ASender);
  // The tab's grid has been bound; empty here.
  virtual void Binded() {}
  // Lets the own grid join the binder of the master operations grid.
  virtual void BindToMasterOps(TsxMoneyOperations* AMasterOps);

  // The source grid makes a filter of the class with the conditions, writing into the own
  // grid; the tab keeps it.
  void SetupFilter(TsxCustomFilterClass ATabOpsFilterClass, const QString& AFilterConditions);

  void ViewToggled(QObject* /*ASender*/, const QByteArray& /*AView*/, const QByteArray& /*APriorView*/) override {}
  // The tab shown takes the rest of its list at once: a refresh of its filter still under way
  // (the start's, behind the past years loading) finishes before the tab paints.
  void TabActivated() override;

  TsxCategoryTabNotifyEvent OnShowAtControlBoard;
  TsxCategoryTabNotifyEvent OnTitleChanged;

private:
  // The entity was deleted: the owner, when it keeps entities, is told the row's ID.
  void CategoryRemoved(const void* ASender);
  void ReleaseEntityInstance();
  // What the row showed when the tab last looked.
  void TakeRowValues();

  TsxMoneyCategoryRow* FCategory;
  std::shared_ptr<TsxEntityInstance> FEntityInstance;
  std::unique_ptr<TsxCustomFilter> FFilter;
  IsxMoneyCategoryValues* FCategoryValues = nullptr;
  // The row's values as last seen, answered once the row is gone
  QString FRowTitle;
  QByteArray FRowAppointment;
  TColor FRowColor = 0;
  QUuid FRowID;
};
