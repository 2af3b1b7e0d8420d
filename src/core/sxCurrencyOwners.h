#pragma once
// Which party quotes rates in a currency: the owner of the rate lists while that currency is
// the main one.

#include <QByteArray>

namespace sxConstants {

// The party that quotes rates in the currency ACode ("RUS" for "RUB", "USA" for "USD"). Empty
// for a currency no party quotes in.
QByteArray QuotingOwnerOf(const QByteArray& ACode);

} // namespace sxConstants
