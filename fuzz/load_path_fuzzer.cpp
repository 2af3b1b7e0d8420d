// libFuzzer target over the whole load path of a data file. The first byte chooses the entry
// (even: the compressed form, odd: plain XML, so that mutations of the XML itself are not all
// spent on inflate's checksum); the rest are the file's bytes. Every grid with a registered
// loader loads from them into a fresh grid. Clean failures (EsxFileCorrupt and the missing
// configuration section) are expected; any other exception is a finding and aborts, as do
// crashes, sanitizer reports, time-outs and allocations over libFuzzer's limit.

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
QString gFolder;
unsigned gRuns = 0;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv)
{
  gFolder = sxFuzzProcess::Start(*AArgc, *AArgv);
  if (const QStringList missing = sxLoadPath::GridsWithoutFactory(); !missing.isEmpty()) {
    std::fprintf(stderr, "load_path_fuzzer: registered loaders whose grid the load path cannot make: %s\n"
                         "add them to the table in fuzz/sxLoadPath.cpp\n",
                 qPrintable(missing.join(QStringLiteral(", "))));
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
  if (ASize < 1)
    return 0;
  const auto entry = (AData[0] & 1) ? sxLoadPath::TsxEntry::PlainXML : sxLoadPath::TsxEntry::Compressed;
  const QByteArray bytes(reinterpret_cast<const char*>(AData + 1), static_cast<qsizetype>(ASize - 1));
  try {
    sxLoadPath::LoadEveryGrid(bytes, entry, gFolder);
  } catch (const EsxException& E) {
    std::fprintf(stderr, "load_path_fuzzer: %s escaped the load path: %s\n", E.className(), E.what());
    std::abort();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "load_path_fuzzer: %s escaped the load path: %s\n", typeid(E).name(), E.what());
    std::abort();
  } catch (...) {
    std::fprintf(stderr, "load_path_fuzzer: an unknown exception escaped the load path\n");
    std::abort();
  }
  // Every failed load writes its lines to the log; a long run would fill the disk.
  if (++gRuns % 1000 == 0)
    QFile::remove(TsxErrorLogger::LogFileName());
  return 0;
}
