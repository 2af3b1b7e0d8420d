#pragma once
// The category grid that asks its owner to insert, edit and delete money operations: a
// double-click on an editable value cell asks for a new operation prefilled from the cell,
// removing a category row is announced, and a changed value that feeds other rows asks for
// those rows' operations to be written again. After every clearing the grid builds its
// default structure again, so a cleared category grid keeps its fixed groups and columns.

#include "money/sxConfigurableCategoryGrid.h"

#include <QString>
#include <QUuid>
#include <functional>

using TsxOnNewOpRequestEvent = std::function<void(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)>;
using TsxOnEditOpRequestEvent = std::function<void(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo)>;
using TsxOnDeleteOpRequestEvent = std::function<void(QObject* ASender, TsxMoneyOperationInfo* AOperationInfo)>;
using TsxOnDeleteByCategoryRequestEvent = std::function<void(
  QObject* ASender, const QUuid& AID, const QString& ACategoryTitle, int ActivePeriod, bool& ACanDelete)>;
using TsxOnGetDateForCategoryEvent = std::function<TDateTime(QObject* Sender, TsxMoneyOperationInfo* AOpInfo)>;
using TsxOnDeleteRowEvent = std::function<void(QObject* Sender, int ARow)>;
using TsxOnRenewLinkedOperationNeededEvent = std::function<void(QObject* Sender, TsxCustomRow* AOperation)>;

// The operation requests of a grid, which the binder and the money pages install and chain.
class IsxOperationsEditorEvents
{
public:
  virtual ~IsxOperationsEditorEvents() = default;
  virtual const TsxOnNewOpRequestEvent& OnInsertRequest() const = 0;
  virtual const TsxOnEditOpRequestEvent& OnEditRequest() const = 0;
  virtual const TsxOnDeleteOpRequestEvent& OnDeleteRequest() const = 0;
  virtual const TsxOnDeleteByCategoryRequestEvent& OnDeleteByCategoryRequest() const = 0;
  virtual void SetOnInsertRequest(const TsxOnNewOpRequestEvent& AValue) = 0;
  virtual void SetOnEditRequest(const TsxOnEditOpRequestEvent& AValue) = 0;
  virtual void SetOnDeleteRequest(const TsxOnDeleteOpRequestEvent& AValue) = 0;
  virtual void SetOnDeleteByCategoryRequest(const TsxOnDeleteByCategoryRequestEvent& AValue) = 0;
};

class TsxCategoryEditVisualGrid : public TsxConfigurableCategoryGrid, public virtual IsxOperationsEditorEvents
{
public:
  explicit TsxCategoryEditVisualGrid(QWidget* AParent = nullptr);
  ~TsxCategoryEditVisualGrid() override;
  const char* className() const override { return "TsxCategoryEditVisualGrid"; }

  // --- new operations ---
  // OnGetDateForNewOperation's answer, else today.
  TDateTime DateForNewOperation(QObject* Sender, TsxMoneyOperationInfo* AOpInfo);
  // Fills what the node tells of a new operation: here the row's currency and the date;
  // nothing for null.
  virtual void GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo);
  // A record filled from the node at (ACol, ARow), handed to OnInsertRequest.
  void AddNewOperationByCategoryNode(int ACol, int ARow);
  // Asks for the operations of every other row summed into ANode to be written again.
  void RenewLinkedOperations(TsxCustomRow* ARow, TsxCustomNode* ANode);

  // --- IsxOperationsEditorEvents ---
  const TsxOnNewOpRequestEvent& OnInsertRequest() const override { return FOnInsertRequest; }
  const TsxOnEditOpRequestEvent& OnEditRequest() const override { return FOnEditRequest; }
  const TsxOnDeleteOpRequestEvent& OnDeleteRequest() const override { return FOnDeleteRequest; }
  const TsxOnDeleteByCategoryRequestEvent& OnDeleteByCategoryRequest() const override
  {
    return FOnDeleteByCategoryRequest;
  }
  void SetOnInsertRequest(const TsxOnNewOpRequestEvent& AValue) override { FOnInsertRequest = AValue; }
  void SetOnEditRequest(const TsxOnEditOpRequestEvent& AValue) override { FOnEditRequest = AValue; }
  void SetOnDeleteRequest(const TsxOnDeleteOpRequestEvent& AValue) override { FOnDeleteRequest = AValue; }
  void SetOnDeleteByCategoryRequest(const TsxOnDeleteByCategoryRequestEvent& AValue) override
  {
    FOnDeleteByCategoryRequest = AValue;
  }

  void SetOnGetDateForNewOperation(const TsxOnGetDateForCategoryEvent& AValue) { FOnGetDateForNewOperation = AValue; }
  void SetOnDeleteCategory(const TsxOnDeleteRowEvent& AValue) { FOnDeleteCategory = AValue; }
  void SetOnRenewLinkedOperationNeeded(const TsxOnRenewLinkedOperationNeededEvent& AValue)
  {
    FOnRenewLinkedOperationNeeded = AValue;
  }

protected:
  // Runs after the default structure was built again; empty here.
  virtual void AfterSetDefaultStruct() {}
  // The default structure comes back after the clearing (not while the grid goes).
  void ClearGridStep() override;
  // An editable cell asks for a new operation; any other cell falls back to the category card.
  void DoNodeDblClick(int ACol, int ARow) override;
  // A category row that goes outside a reload is announced.
  void RowRemoving(int AIndex) override;

private:
  TsxOnNewOpRequestEvent FOnInsertRequest;
  TsxOnEditOpRequestEvent FOnEditRequest;
  TsxOnDeleteOpRequestEvent FOnDeleteRequest;
  TsxOnDeleteByCategoryRequestEvent FOnDeleteByCategoryRequest;
  TsxOnGetDateForCategoryEvent FOnGetDateForNewOperation;
  TsxOnDeleteRowEvent FOnDeleteCategory;
  TsxOnRenewLinkedOperationNeededEvent FOnRenewLinkedOperationNeeded;
};
