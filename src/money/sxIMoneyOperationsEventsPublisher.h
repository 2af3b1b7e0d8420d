#pragma once
// The events of an operations grid that the event relays subscribe to, and the steps that
// fire them.

#include "money/sxCategoryEditVisualGrid.h"

#include <QObject>
#include <functional>

// Fired after an operation was written into the row at ARow; AOldInfo is the record as it
// was before (the empty record for a new operation).
using TsxOnAfterOperationEditedEvent =
  std::function<void(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo)>;

class IsxMoneyOperationsEventsPublisher
{
public:
  virtual ~IsxMoneyOperationsEventsPublisher() = default;
  virtual const TsxOnNewOpRequestEvent& OnInsertRequest() const = 0;
  virtual const TsxOnEditOpRequestEvent& OnEditRequest() const = 0;
  virtual const TsxOnDeleteOpRequestEvent& OnDeleteRequest() const = 0;
  virtual const TsxOnDeleteByCategoryRequestEvent& OnDeleteByCategoryRequest() const = 0;
  virtual void SetOnInsertRequest(const TsxOnNewOpRequestEvent& AValue) = 0;
  virtual void SetOnEditRequest(const TsxOnEditOpRequestEvent& AValue) = 0;
  virtual void SetOnDeleteRequest(const TsxOnDeleteOpRequestEvent& AValue) = 0;
  virtual void SetOnDeleteByCategoryRequest(const TsxOnDeleteByCategoryRequestEvent& AValue) = 0;
  virtual const TsxOnAfterOperationEditedEvent& OnAfterEdit() const = 0;
  virtual void SetOnAfterEdit(const TsxOnAfterOperationEditedEvent& AValue) = 0;
};

class IsxMoneyOperationsEvents
{
public:
  virtual ~IsxMoneyOperationsEvents() = default;
  virtual void DoAfterEdit(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo) = 0;
  // Presets Result to true, then asks the handler.
  virtual void DoInsertRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo) = 0;
  // Asks the handler; Result is left as it is.
  virtual void DoEditRequest(QObject* ASender, TsxMoneyOperationInfo& AOperationInfo) = 0;
};
