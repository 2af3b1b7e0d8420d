// libFuzzer target over the program's steps after a data file has loaded: the change of the
// main currency (its amounts converted at a rate and back, every account checked to hold what
// came in less what went out, or its operations relabelled) and the new file made over the
// loaded configuration. Every input takes its step: the first byte chooses
// the entry and the step, the second the rate and the new main currency, the rest are the
// file's bytes (sxLoadPath::TsxStepInput). The file loads as in the load target (fuzz/
// load_path_fuzzer.cpp), and the step runs only over a file that loaded whole.
// Clean failures are expected (a load that fails, a change the program refuses or puts back);
// any other exception is a finding and aborts, as do crashes, sanitizer reports, time-outs and
// allocations over libFuzzer's limit.

#include "sxCompressedMutation.h"
#include "sxFuzzProcess.h"
#include "sxLoadPath.h"

#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"

#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace {

sxLoadPath::TsxLoadPath* gPath = nullptr;
unsigned gRuns = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv)
{
  gPath = new sxLoadPath::TsxLoadPath(sxFuzzProcess::Start(*AArgc, *AArgv));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
  if (ASize < sxLoadPath::StepInputHeadLength)
    return 0;
  const sxLoadPath::TsxStepInput input = sxLoadPath::ReadStepInput(AData, ASize);
  const QByteArray bytes(reinterpret_cast<const char*>(AData + input.FileOffset),
                         static_cast<qsizetype>(input.FileSize));
  try {
    gPath->Load(bytes, input.Entry);
    if (input.Step == sxLoadPath::TsxFollowUp::ConvertMainCurrency) {
      // There and back: every account's rest is what came in less what went out, and the
      // way back leaves each holding what it held.
      if (const QString wrong = gPath->ConvertThereAndBack(input.Choice); !wrong.isEmpty()) {
        std::fprintf(stderr, "steps_fuzzer: an account does not add up %s\n", qPrintable(wrong));
        std::abort();
      }
    } else
      gPath->FollowUp(input.Step, input.Choice);
  } catch (const EsxException& E) {
    std::fprintf(stderr, "steps_fuzzer: %s escaped the step: %s\n", E.className(), qPrintable(E.Message()));
    std::abort();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "steps_fuzzer: %s escaped the step: %s\n", typeid(E).name(), E.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "steps_fuzzer: an unknown exception escaped the step\n");
    std::abort();
  }
  // Every load writes its lines to the log; a long run would fill the disk.
  if (++gRuns % 1000 == 0)
    QFile::remove(TsxErrorLogger::LogFileName());
  return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* AData, std::size_t ASize, std::size_t AMaxSize);

// A file in the compressed form is mutated unpacked and packed again (sxCompressedMutation),
// the two bytes before it kept.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* AData, std::size_t ASize, std::size_t AMaxSize,
                                               unsigned int ASeed)
{
  sxCompressedMutation::TsxLayout layout;
  layout.Read = [](const std::uint8_t* AInput, std::size_t AInputSize, std::size_t& AOffset, std::size_t& ASize) {
    if (AInputSize < sxLoadPath::StepInputHeadLength)
      return sxLoadPath::TsxEntry::PlainXML;
    const sxLoadPath::TsxStepInput input = sxLoadPath::ReadStepInput(AInput, AInputSize);
    AOffset = input.FileOffset;
    ASize = input.FileSize;
    return input.Entry;
  };
  layout.Rebuild = [](const std::uint8_t* AInput, std::size_t, const QByteArray& AFile) {
    return QByteArray(reinterpret_cast<const char*>(AInput), static_cast<qsizetype>(sxLoadPath::StepInputHeadLength)) +
           AFile;
  };
  return sxCompressedMutation::Mutate(AData, ASize, AMaxSize, ASeed, layout, LLVMFuzzerMutate);
}
