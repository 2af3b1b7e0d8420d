#include "core/sxConstants.h"

namespace sxConstants {

// A fixed text of ours: changing it makes every encrypted file written before unreadable.
const QByteArray CryptSeedText = QByteArrayLiteral("Tallyra-Orvanel-2020-seed");

} // namespace sxConstants
