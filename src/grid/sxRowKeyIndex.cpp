// The key of an appointment code for the row indexes.

#include "grid/sxRowKeyIndex.h"

#include "core/sxAppointments.h"

#include <array>

namespace {

// For every byte, the first byte the code comparison takes for the same letter.
const std::array<char, 256>& CodeFolding()
{
  static const std::array<char, 256> table = [] {
    std::array<char, 256> result{};
    for (int c = 0; c < 256; ++c) {
      const QByteArray own(1, static_cast<char>(c));
      result[static_cast<std::size_t>(c)] = static_cast<char>(c);
      for (int d = 0; d < c; ++d)
        if (sxSameCode(own, QByteArray(1, static_cast<char>(d)))) {
          result[static_cast<std::size_t>(c)] = static_cast<char>(d);
          break;
        }
    }
    return result;
  }();
  return table;
}

} // namespace

QByteArray sxCodeKey(const QByteArray& ACode)
{
  const std::array<char, 256>& folding = CodeFolding();
  QByteArray result(ACode.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < ACode.size(); ++i)
    result[i] = folding[static_cast<unsigned char>(ACode[i])];
  return result;
}
