// libFuzzer target over the whole load of a data file into the program's money pages. The
// first byte chooses the entry (even: the compressed form, odd: plain XML, so that mutations
// of the XML itself are not all spent on inflate's checksum); the rest are the file's bytes
// (sxLoadPath::TsxInput; the steps after a load have a target of their own, steps_fuzzer).
// The pages are made once; each input clears them and loads its file through the data-file
// service: header, configuration, migrations, data and binding, the past years after the
// first paint. A file that loaded is saved again, and an operation the save drops or holds
// with another date, plan flag or amount, or a row's title it holds otherwise, is a finding
// (sxLoadPath::SilentChange); so is a saved file that does not load again. Clean failures (EsxFileCorrupt,
// EsxVersionMismatch) are expected; any other exception is a finding and aborts, as do
// crashes, sanitizer reports, time-outs and allocations over libFuzzer's limit.

#include "sxFuzzProcess.h"
#include "sxLoadPath.h"

#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "persistence/sxCompressedForm.h"

#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace {

// Made once, after the application; left to the end of the process, which outlives the
// application's own teardown order.
sxLoadPath::TsxLoadPath* gPath = nullptr;
unsigned gRuns = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv)
{
  const QString folder = sxFuzzProcess::Start(*AArgc, *AArgv);
  gPath = new sxLoadPath::TsxLoadPath(folder);
  if (const QStringList missing = sxLoadPath::GridsThePagesLack(gPath->Pages()); !missing.isEmpty()) {
    std::fprintf(stderr, "load_path_fuzzer: registered loaders whose grid the money pages do not hold: %s\n",
                 qPrintable(missing.join(QStringLiteral(", "))));
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
  if (ASize < 1)
    return 0;
  const sxLoadPath::TsxInput input = sxLoadPath::ReadInput(AData, ASize);
  const QByteArray bytes(reinterpret_cast<const char*>(AData + input.FileOffset),
                         static_cast<qsizetype>(input.FileSize));
  try {
    const sxLoadPath::TsxOutcome outcome = gPath->Load(bytes, input.Entry);
    if (input.FollowUp == sxLoadPath::TsxFollowUp::None && outcome.Failure.isEmpty() && outcome.DataLoaded) {
      const QByteArray loaded = input.Entry == sxLoadPath::TsxEntry::Compressed ? sxCompressedForm::Decode(bytes, sxLoadPath::FuzzInflateCap)
                                                                                    : bytes;
      const QByteArray saved = gPath->Save();
      if (const QString change = sxLoadPath::SilentChange(loaded, saved); !change.isEmpty()) {
        std::fprintf(stderr, "load_path_fuzzer: a value changed silently: %s\n", qPrintable(change));
        std::abort();
      }
      // What the program wrote, it opens again.
      if (!saved.isEmpty()) {
        const sxLoadPath::TsxOutcome again = gPath->Load(saved, sxLoadPath::TsxEntry::PlainXML);
        if (!again.Failure.isEmpty() || !again.DataLoaded) {
          std::fprintf(stderr, "load_path_fuzzer: the file saved after the load does not load again: %s\n",
                       qPrintable(again.Failure));
          std::abort();
        }
      }
    }
    gPath->FollowUp(input.FollowUp, input.Choice);
  } catch (const EsxException& E) {
    std::fprintf(stderr, "load_path_fuzzer: %s escaped the load: %s\n", E.className(), qPrintable(E.Message()));
    std::abort();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "load_path_fuzzer: %s escaped the load: %s\n", typeid(E).name(), E.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "load_path_fuzzer: an unknown exception escaped the load\n");
    std::abort();
  }
  // Every load writes its lines to the log; a long run would fill the disk.
  if (++gRuns % 1000 == 0)
    QFile::remove(TsxErrorLogger::LogFileName());
  return 0;
}
