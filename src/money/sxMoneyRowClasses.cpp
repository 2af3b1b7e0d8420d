/*
 * Holds a fixed table of five row classes, each with its stored class name, a factory that makes a
 * row of it, and the kind its rows answer. Register and UnRegister pass every entry to the class
 * registry; Find and KindOf look a name up there and read the entry back.
 */
#include "money/sxMoneyRowClasses.h"

#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxTagsControl.h"

#include <array>

namespace {

const std::array<TsxRowClassObject, 5>& Classes()
{
  // A function-local static built once on first use, so registration and unregistration hand the
  // registry the same objects.
  static const std::array<TsxRowClassObject, 5> classes{{
    {"TsxTagsControlCategoryRow", &sxNewRow<TsxTagsControlCategoryRow>, TsxMoneyRowKind::mrkTag},
    {"TsxTagGroup", &sxNewRow<TsxTagGroup>, TsxMoneyRowKind::mrkTagGroup},
    {"TsxMoneyControlCategoryRow", &sxNewRow<TsxMoneyControlCategoryRow>, TsxMoneyRowKind::mrkCategory},
    {"TsxMoneyControlTagRow", &sxNewRow<TsxMoneyControlTagRow>, TsxMoneyRowKind::mrkCategoryTag},
    {"TsxMoneyControlInvestTagRow", &sxNewRow<TsxMoneyControlInvestTagRow>, TsxMoneyRowKind::mrkInvestTag},
  }};
  return classes;
}

} // namespace

void sxMoneyRowClasses::Register()
{
  for (const TsxRowClassObject& rowClass : Classes())
    sxClassRegistry::RegisterClass(rowClass);
}

void sxMoneyRowClasses::UnRegister()
{
  for (const TsxRowClassObject& rowClass : Classes())
    sxClassRegistry::UnRegisterClass(rowClass);
}

TsxRowClass sxMoneyRowClasses::Find(const QString& AClassName)
{
  // A name registered by another class type fails this cast and gives null.
  const auto* rowClass = dynamic_cast<const TsxRowClassObject*>(sxClassRegistry::FindClass(AClassName));
  return rowClass ? rowClass->RowClass() : nullptr;
}

TsxMoneyRowKind sxMoneyRowClasses::KindOf(const QString& AClassName)
{
  const auto* rowClass = dynamic_cast<const TsxRowClassObject*>(sxClassRegistry::FindClass(AClassName));
  return rowClass ? rowClass->Kind() : TsxMoneyRowKind::mrkNone;
}
