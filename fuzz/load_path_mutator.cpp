// The load target's mutation (fuzz/load_path_fuzzer.cpp): an input of the compressed entry has
// its file mutated unpacked and packed again (sxCompressedMutation), its follow-up and step tag
// made again around the new bytes.

#include "sxCompressedMutation.h"
#include "sxLoadPath.h"

#include <cstddef>
#include <cstdint>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* AData, std::size_t ASize, std::size_t AMaxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* AData, std::size_t ASize, std::size_t AMaxSize,
                                               unsigned int ASeed)
{
  sxCompressedMutation::TsxLayout layout;
  layout.Read = [](const std::uint8_t* AInput, std::size_t AInputSize, std::size_t& AOffset, std::size_t& ASize) {
    if (AInputSize < 1)
      return sxLoadPath::TsxEntry::PlainXML;
    const sxLoadPath::TsxInput input = sxLoadPath::ReadInput(AInput, AInputSize);
    AOffset = input.FileOffset;
    ASize = input.FileSize;
    return input.Entry;
  };
  layout.Rebuild = [](const std::uint8_t* AInput, std::size_t AInputSize, const QByteArray& AFile) {
    const sxLoadPath::TsxInput input = sxLoadPath::ReadInput(AInput, AInputSize);
    return sxLoadPath::MakeInput(input.Entry, AFile, input.FollowUp, input.Choice);
  };
  return sxCompressedMutation::Mutate(AData, ASize, AMaxSize, ASeed, layout, LLVMFuzzerMutate);
}
