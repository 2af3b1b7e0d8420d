#pragma once
// The mutation of an input whose file is in the compressed form: libFuzzer's own mutations
// made on the unpacked XML, packed again, so that the changed file passes inflate's checksum
// and reaches the streamed decoder and the parser behind it (a byte changed in the packed
// bytes mostly ends at the checksum). Now and then, and for a file that does not unpack, the
// packed bytes themselves are mutated, so that damaged compressed data is still tried.

#include "sxLoadPath.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace sxCompressedMutation {

// libFuzzer's mutation of a buffer (LLVMFuzzerMutate), as the target hands it over.
using TsxMutate = std::function<std::size_t(std::uint8_t* AData, std::size_t ASize, std::size_t AMaxSize)>;

// Where an input keeps its file, and how an input is made again around new file bytes.
struct TsxLayout
{
  std::function<sxLoadPath::TsxEntry(const std::uint8_t* AData, std::size_t ASize, std::size_t& AFileOffset,
                                     std::size_t& AFileSize)>
    Read;
  std::function<QByteArray(const std::uint8_t* AData, std::size_t ASize, const QByteArray& AFile)> Rebuild;
};

// In one case of this many, a compressed file has its packed bytes mutated.
constexpr unsigned PackedMutationShare = 8;

// Mutates the input AData (ASize bytes, room for AMaxSize) in place and answers its new size.
std::size_t Mutate(std::uint8_t* AData, std::size_t ASize, std::size_t AMaxSize, unsigned ASeed,
                   const TsxLayout& ALayout, const TsxMutate& AMutate);

} // namespace sxCompressedMutation
