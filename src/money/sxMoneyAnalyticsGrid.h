#pragma once
// The data grid behind the analytics diagrams. It holds no data of its own: each row is a
// copy of a category row of another grid (the money control or the portfolio), whose plan
// and fact cells of every period are linked as summands into the copy's cells, so that the
// copy always shows the source's current values. Behind the columns of the money control
// it keeps four of its own: the average of the periods and the change from the first period
// to the last, each as a plan and a fact column.
//
// The grid does not know the other grids: it asks its owner (OnAddCategoryToAnalytics) for
// the source row of a category code. A row whose entity is deleted elsewhere is dropped
// through a message the grid posts to itself, so that the deletion never runs inside the
// repository's notification.

#include "money/sxCustomMoneyControlGrid.h"
#include "money/sxIEntity.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "platform/sxMessageEvent.h"

#include <QByteArray>
#include <QUuid>
#include <functional>

class TsxConfigurableMoneyCategoryRow;
class TsxMoneyCategoryRow;

// The owner's answer to a category code: the source row, or null when it has none.
using TsxMoneyAnalyticsGridOnAddCategory =
  std::function<void(const QByteArray& AAppmt, TsxMoneyCategoryRow*& ACategory)>;
using TsxMoneyAnalyticsGridNodeValueChangedEvent =
  std::function<void(int ACol, int ARow, int APeriodIndex, bool AIsPlan)>;
// The last word on the record of a new operation made from a cell.
using TsxOnGetCategoryInfoByNodeEvent =
  std::function<void(QObject* Sender, TsxCustomNode* ANode, TsxMoneyOperationInfo* AInfo)>;
using TsxRowEvent = std::function<void(QObject* Sender, int ARowIndex)>;

namespace sxMoneyMessages {
// An entity of a row was deleted; the message carries the GUID as braced 8-bit text.
constexpr quint32 WM_SXENTITYDELETED = 1578;
} // namespace sxMoneyMessages

// The deletion notice: the GUID text travels inside the event, which Qt frees with the
// event whether or not it is ever delivered.
class TsxEntityDeletedMessage : public TsxMessageEvent
{
public:
  explicit TsxEntityDeletedMessage(const QByteArray& AGUIDText)
    : TsxMessageEvent(sxMoneyMessages::WM_SXENTITYDELETED),
      FGUIDText(AGUIDText)
  {}
  const QByteArray& GUIDText() const { return FGUIDText; }

private:
  QByteArray FGUIDText;
};

// A copy of a category row of another grid. It follows the source's entity: a rename there
// renames the copy, a deletion removes it from the grid.
class TsxMoneyAnalyticsCategoryRow : public TsxMoneyControlCategoryRow
{
public:
  const char* className() const override { return "TsxMoneyAnalyticsCategoryRow"; }

  // Binds the row to the entity and makes the row follow its title and its deletion.
  std::shared_ptr<IsxEntityInstance> CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity) override;
  // Tells the grid which row's title changed (not while it reloads).
  void TitleChanged() override;

protected:
  // Analytics rows have no row menu.
  void InitConfigurableProperties() override;

private:
  void EntityTitleChanged(const void* ASender);
  void EntityInstanceRemoved(const void* ASender);
};

class TsxMoneyAnalyticsGrid : public TsxCustomMoneyControlGrid, public IsxEntityInstanceOwner
{
public:
  explicit TsxMoneyAnalyticsGrid(QWidget* AParent = nullptr);
  ~TsxMoneyAnalyticsGrid() override;
  void init() override;
  const char* className() const override { return "TsxMoneyAnalyticsGrid"; }

  // --- rows copied from other grids ---
  // One analytics row for the source row of the code, under AParentRow (null: top level).
  // The new row's index; -1 when the owner has no row for the code.
  int AddCategoryDataRow(const QByteArray& ACategoryAppointment, TsxMoneyCategoryRow* AParentRow);
  // The same at top level, then the direct children of the source row under the new row.
  int AddCategoryDataRowWithSubs(const QByteArray& ACategoryAppointment);
  // The direct children of the source row ACategory under the analytics row ATopParentRow
  // (null: at the top level, or where GetParentRowForSubcategory puts them).
  void AddCategoryDataRowSubs(TsxMoneyCategoryRow* ACategory, TsxMoneyCategoryRow* ATopParentRow);
  // Fires OnAnalyticsCategoryTitleChanged for the row.
  void SetRowTitleChanged(int ARowIndex);

  // --- the average and change columns (-1 / null until they exist) ---
  int AvgCol() const { return FAvgCol; }
  int DeltaCol() const { return FDeltaCol; }
  TsxVisualCol* AvgColPlan() const;
  TsxVisualCol* AvgColFact() const;
  TsxVisualCol* DeltaColPlan() const;
  TsxVisualCol* DeltaColFact() const;

  // Looks, summands and handlers of the four columns, and the totals beside them.
  virtual void SetupAverageColumns();
  // Where a sub-category's copy goes: here under the copy of the top row.
  virtual TsxMoneyCategoryRow* GetParentRowForSubcategory(TsxMoneyCategoryRow* ASubcategory,
                                                          TsxMoneyCategoryRow* ATopMostParent);
  // Links the source row's period cells into the copy's and binds the copy to the source's
  // entity. Nothing while the grid is cleared, loaded as a component or destroyed.
  virtual void LinkSourceRow(TsxConfigurableMoneyCategoryRow* ASource, TsxMoneyCategoryRow* ARow);
  // The plan display of the four columns and of the totals, after plans were shown or
  // hidden; nothing without rows. Runs by itself when an update bracket ends after the
  // grid's plan display changed.
  virtual void ShowPlanChanged();

  // --- overrides ---
  void SetDefaultConfig() override;
  void SetDefaultStruct() override;
  int GetCategoryAggregationKind(TsxCustomRow* ACategory) override;
  void GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo) override;
  void PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta) override;
  int ActivePeriodIndex() const override;
  void CreateColumns() override;
  void RebuildColumns() override;
  void RowRemoving(int AIndex) override;
  // Averages read inside the bracket were 0: they are computed afresh after it.
  void AfterEndUpdate() override;

  // --- IsxEntityInstanceOwner ---
  // Posts the deletion notice to the grid itself (only when the grid has a parent window).
  void EntityDeleted(const QUuid& AID) override;

  // --- switches and events ---
  bool ShowHiddenByUserRows() const { return FShowHiddenByUserRows; }
  void SetShowHiddenByUserRows(bool AValue) { FShowHiddenByUserRows = AValue; }
  const TsxMoneyAnalyticsGridOnAddCategory& OnAddCategoryToAnalytics() const { return FOnAddCategoryToAnalytics; }
  void SetOnAddCategoryToAnalytics(const TsxMoneyAnalyticsGridOnAddCategory& AValue)
  {
    FOnAddCategoryToAnalytics = AValue;
  }
  const TsxMoneyAnalyticsGridNodeValueChangedEvent& OnDiagramValueChanged() const { return FOnDiagramValueChanged; }
  void SetOnDiagramValueChanged(const TsxMoneyAnalyticsGridNodeValueChangedEvent& AValue)
  {
    FOnDiagramValueChanged = AValue;
  }
  void SetOnGetCategoryInfoByNode(const TsxOnGetCategoryInfoByNodeEvent& AValue) { FOnGetCategoryInfoByNode = AValue; }
  void SetOnAnalyticsCategoryTitleChanged(const TsxRowEvent& AValue) { FOnAnalyticsCategoryTitleChanged = AValue; }
  void SetOnRowRemoved(const TsxRowEvent& AValue) { FOnRowRemoved = AValue; }
  void SetOnRowAdded(const TsxRowEvent& AValue) { FOnRowAdded = AValue; }

protected:
  void AfterAddRow(int AIndex) override;
  void DoClearGridData() override;
  void AfterSetDefaultStruct() override;
  void AfterEndLoading() override;
  bool event(QEvent* AEvent) override;
  // The value handler of the average columns: the sum of the periods divided by their count.
  void GetAverageNodeValue(TsxCustomNode* ANode, double& AValue);

private:
  // The source row asked of the owner; null without an owner's answer.
  TsxMoneyCategoryRow* SourceRowOf(const QByteArray& ACategoryAppointment);
  int AddRowFromCategory(TsxConfigurableMoneyCategoryRow* ASource, TsxMoneyCategoryRow* AParentRow);
  void AddSubcategoryRows(TsxMoneyCategoryRow* ASource, TsxMoneyCategoryRow* ATarget);
  void WMEntityDeleted(const TsxEntityDeletedMessage& AMessage);
  TsxVisualCol* VisualCol(int AIndex) const;
  // The next read of every average cell computes it again.
  void MarkAveragesStale();
  // Restores the column configurations after the columns were laid out again.
  void RestoreColConfigs(TsxColConfig* ASaved);

  // Events
  TsxMoneyAnalyticsGridOnAddCategory FOnAddCategoryToAnalytics;
  TsxMoneyAnalyticsGridNodeValueChangedEvent FOnDiagramValueChanged;
  TsxOnGetCategoryInfoByNodeEvent FOnGetCategoryInfoByNode;
  TsxRowEvent FOnAnalyticsCategoryTitleChanged;
  TsxRowEvent FOnRowRemoved;
  TsxRowEvent FOnRowAdded;
  // The four added columns
  int FAvgCol = -1;
  int FDeltaCol = -1;
  // Switches
  bool FShowHiddenByUserRows = false;
  // The plan display the added columns were last laid out for (see AfterEndUpdate)
  bool FAppliedShowPlan = false;
};
