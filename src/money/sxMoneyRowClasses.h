#pragma once
// The row classes that the grid loaders find by the class names stored in the data file:
// the rows of the tags grid and of the money control. The program start registers them
// after the grid library's start and unregisters them at the end.

#include "grid/sxNodeContainers.h"
#include "money/sxMoneyRowKind.h"
#include "platform/sxClassRegistry.h"

// A row class as the class registry knows it: its exact name, how to make a row of it, and
// the kind its rows answer.
class TsxRowClassObject : public TsxPersistentClass
{
public:
  TsxRowClassObject(const char* AClassName, TsxRowClass ARowClass, TsxMoneyRowKind AKind)
    : FClassName(AClassName),
      FRowClass(ARowClass),
      FKind(AKind)
  {}
  const char* className() const override { return FClassName; }
  TsxRowClass RowClass() const { return FRowClass; }
  TsxMoneyRowKind Kind() const { return FKind; }

private:
  const char* FClassName;
  TsxRowClass FRowClass;
  TsxMoneyRowKind FKind;
};

namespace sxMoneyRowClasses {
// Registers TsxTagsControlCategoryRow, TsxTagGroup, TsxMoneyControlCategoryRow,
// TsxMoneyControlTagRow and TsxMoneyControlInvestTagRow.
void Register();
void UnRegister();
// The row class registered under the name (ignoring case); null when none is.
TsxRowClass Find(const QString& AClassName);
// The kind of the rows of the class registered under the name; mrkNone when none is.
TsxMoneyRowKind KindOf(const QString& AClassName);
} // namespace sxMoneyRowClasses
