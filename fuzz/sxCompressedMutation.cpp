/*
 * Sends libFuzzer's mutation of a compressed input's file through the unpacked XML: the layout
 * finds the file, the text is inflated, mutated in a larger buffer, packed again and wrapped back
 * into an input by the layout's Rebuild. Every other case, and every step that fails, falls back
 * to a plain mutation of the input's own bytes.
 */
#include "sxCompressedMutation.h"

#include "persistence/sxCompressedForm.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace sxCompressedMutation {

namespace {

// The room an unpacked file is given to grow in by one mutation.
constexpr std::size_t cGrowth = 4096;

} // namespace

std::size_t Mutate(std::uint8_t* AData, std::size_t ASize, std::size_t AMaxSize, unsigned ASeed,
                   const TsxLayout& ALayout, const TsxMutate& AMutate)
{
  std::size_t offset = 0, size = 0;
  // Plain entries, empty files and seeds divisible by PackedMutationShare (0, 8, 16, …) keep the
  // raw bytes mutated.
  if (ALayout.Read(AData, ASize, offset, size) != sxLoadPath::TsxEntry::Compressed || size == 0 ||
      ASeed % PackedMutationShare == 0)
    return AMutate(AData, ASize, AMaxSize);
  QByteArray plain;
  try {
    plain = sxCompressedForm::Decode(
      QByteArray(reinterpret_cast<const char*>(AData + offset), static_cast<qsizetype>(size)),
      sxLoadPath::FuzzInflateCap);
  } catch (const std::exception&) {
    return AMutate(AData, ASize, AMaxSize);
  }
  if (plain.isEmpty())
    return AMutate(AData, ASize, AMaxSize);
  // A 10,000-byte text gets 14,096 bytes of room, but never more than the inflate cap, so the
  // mutated text still unpacks under the load's cap.
  const std::size_t room =
    std::min(static_cast<std::size_t>(plain.size()) + cGrowth, static_cast<std::size_t>(sxLoadPath::FuzzInflateCap));
  std::vector<std::uint8_t> text(room);
  std::memcpy(text.data(), plain.constData(), static_cast<std::size_t>(plain.size()));
  const std::size_t mutated = AMutate(text.data(), static_cast<std::size_t>(plain.size()), room);
  const QByteArray packed =
    sxCompressedForm::Encode(QByteArray(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(mutated)));
  const QByteArray input = ALayout.Rebuild(AData, ASize, packed);
  // Packing can grow the input past libFuzzer's limit; AData is untouched up to here, so the
  // fallback still mutates the original input.
  if (static_cast<std::size_t>(input.size()) > AMaxSize)
    return AMutate(AData, ASize, AMaxSize);
  std::memcpy(AData, input.constData(), static_cast<std::size_t>(input.size()));
  return static_cast<std::size_t>(input.size());
}

} // namespace sxCompressedMutation
