#pragma once
// How the operations service inserts, edits and deletes an operation through a grid: each
// call asks the grid's owner (the request handlers) and answers its verdict.

#include "core/sxCommonTypes.h"

#include <QUuid>

class IsxOperationsEditorFacade
{
public:
  virtual ~IsxOperationsEditorFacade() = default;
  // Asks for the operation to be inserted (the handler may change the record); nothing is
  // added here.
  virtual void InsertOperation(TsxMoneyOperationInfo& AOperationInfo, bool& AResult) = 0;
  // Asks for the operation to be edited and writes the answer back on a yes.
  virtual void EditOperation(const QUuid& AOperationID, bool& AResult) = 0;
  // Asks for the operation to be deleted and deletes it on a yes.
  virtual void DeleteOperation(const QUuid& AOperationID, bool& AResult) = 0;
};
