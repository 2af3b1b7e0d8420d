#include "money/sxMoneyRowClasses.h"

#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxTagsControl.h"

#include <array>

namespace {

const std::array<TsxRowClassObject, 5>& Classes()
{
  static const std::array<TsxRowClassObject, 5> classes{{
    {"TsxTagsControlCategoryRow", &sxNewRow<TsxTagsControlCategoryRow>},
    {"TsxTagGroup", &sxNewRow<TsxTagGroup>},
    {"TsxMoneyControlCategoryRow", &sxNewRow<TsxMoneyControlCategoryRow>},
    {"TsxMoneyControlTagRow", &sxNewRow<TsxMoneyControlTagRow>},
    {"TsxMoneyControlInvestTagRow", &sxNewRow<TsxMoneyControlInvestTagRow>},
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
  const auto* rowClass = dynamic_cast<const TsxRowClassObject*>(sxClassRegistry::FindClass(AClassName));
  return rowClass ? rowClass->RowClass() : nullptr;
}
