/*
 * Looks a currency code up, ignoring case, in a fixed table of code and owner pairs; a code
 * missing from the table gives an empty array.
 */
#include "core/sxCurrencyOwners.h"

namespace sxConstants {

QByteArray QuotingOwnerOf(const QByteArray& ACode)
{
  static const struct
  {
    const char* Currency;
    const char* Owner;
  } owners[] = {
    {"BYR", "BLR2016"}, {"BYN", "BLR"}, {"MDL", "MDA"}, {"KZT", "KAZ"}, {"USD", "USA"},
    {"EUR", "EUR"},     {"AZN", "AZE"}, {"UAH", "UKR"}, {"RUB", "RUS"},
  };
  for (const auto& entry : owners)
    if (qstricmp(ACode.constData(), entry.Currency) == 0)
      return QByteArray(entry.Owner);
  return QByteArray();
}

} // namespace sxConstants
