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

// The request events are the category grid's (shared with it, not declared twice); the
// publisher adds the after-edit event.
class IsxMoneyOperationsEventsPublisher : public virtual IsxOperationsEditorEvents
{
public:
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
