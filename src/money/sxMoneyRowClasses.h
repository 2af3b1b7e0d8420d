#pragma once
// The row classes that the grid loaders find by the class names stored in the data file:
// the rows of the tags grid and of the money control. The program start registers them
// after the grid library's start and unregisters them at the end.

#include "grid/sxNodeContainers.h"
#include "platform/sxClassRegistry.h"

// A row class as the class registry knows it: its exact name and how to make a row of it.
class TsxRowClassObject : public TsxPersistentClass
{
public:
  TsxRowClassObject(const char* AClassName, TsxRowClass ARowClass) : FClassName(AClassName), FRowClass(ARowClass) {}
  const char* className() const override { return FClassName; }
  TsxRowClass RowClass() const { return FRowClass; }

private:
  const char* FClassName;
  TsxRowClass FRowClass;
};

namespace sxMoneyRowClasses {
// Registers TsxTagsControlCategoryRow, TsxTagGroup, TsxMoneyControlCategoryRow,
// TsxMoneyControlTagRow and TsxMoneyControlInvestTagRow.
void Register();
void UnRegister();
// The row class registered under the name (ignoring case); null when none is.
TsxRowClass Find(const QString& AClassName);
} // namespace sxMoneyRowClasses
