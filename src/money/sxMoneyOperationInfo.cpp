/*
 * Makes, copies and clones the wrapper that carries one operation record together with its titles
 * and colour. Assign hands the work to the source's AssignTo, so all four fields are copied in one
 * place.
 */
#include "money/sxMoneyOperationInfo.h"

#include "core/sxNotificatorClass.h"

#include <typeinfo>

std::unique_ptr<TsxMoneyOperationInfoClass>
TsxMoneyOperationInfoClass::GetInfoObject(const TsxMoneyOperationInfo& AInfo, const QString& ACategoryTitle,
                                          const QString& AAccountTitle, TColor AColor)
{
  auto result = std::make_unique<TsxMoneyOperationInfoClass>();
  // Every field is a copy; the wrapper keeps no link to AInfo.
  result->Info = AInfo;
  result->FCategoryTitle = ACategoryTitle;
  result->FAccountTitle = AAccountTitle;
  result->FColor = AColor;
  return result;
}

void TsxMoneyOperationInfoClass::AssignTo(TsxPersistent& ADest) const
{
  auto* dest = dynamic_cast<TsxMoneyOperationInfoClass*>(&ADest);
  if (!dest)
    sxNotificator::Error(QStringLiteral("Cannot assign a TsxMoneyOperationInfoClass to a %1")
                           .arg(QString::fromLatin1(typeid(ADest).name())));
  // Assigning a wrapper to itself copies nothing.
  if (dest == this)
    return;
  dest->Info = Info;
  dest->FCategoryTitle = FCategoryTitle;
  dest->FAccountTitle = FAccountTitle;
  dest->FColor = FColor;
}

std::unique_ptr<TsxPersistent> TsxMoneyOperationInfoClass::NewInstance() const
{
  // A fresh wrapper holds the empty record, no titles and white; it is not a copy of this one.
  return std::make_unique<TsxMoneyOperationInfoClass>();
}

void TsxMoneyOperationInfoClass::Assign(const TsxPersistent& ASource)
{
  const auto* source = dynamic_cast<const TsxMoneyOperationInfoClass*>(&ASource);
  if (!source)
    sxNotificator::Error(QStringLiteral("Cannot assign a %1 to a TsxMoneyOperationInfoClass")
                           .arg(QString::fromLatin1(typeid(ASource).name())));
  source->AssignTo(*this);
}
