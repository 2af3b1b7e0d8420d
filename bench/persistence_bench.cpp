// The data file in its compressed form: saving and loading a document of about 30 MB
// (about 150,000 operations) through the special loader, next to plain zlib on
// the same bytes. The loader's own cost over zlib should stay small (a ratio under 1.3).

#include "persistence/sxSimpleXMLFileLoader.h"
#include "platform/sxLargeMemory.h"

#include <QBuffer>
#include <QString>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

namespace {

// A GUID text from a fixed pseudo-random sequence: real identifiers do not repeat, and
// they set how well a data file compresses (three to four times).
QByteArray guid(quint64& ASeed)
{
  QByteArray hex;
  for (int i = 0; i < 2; ++i) {
    ASeed = ASeed * 6364136223846793005ULL + 1442695040888963407ULL;
    hex += QByteArray::number(ASeed, 16).rightJustified(16, '0').toUpper();
  }
  return "{" + hex.mid(0, 8) + "-" + hex.mid(8, 4) + "-" + hex.mid(12, 4) + "-" + hex.mid(16, 4) + "-" +
         hex.mid(20, 12) + "}";
}

// About 30 MB of XML shaped like the operations section of a data file.
const QByteArray& sampleXML()
{
  static const QByteArray xml = [] {
    static const char* const comments[] = {"", "Пятёрочка", "бензин АИ-95", "кафе с друзьями", "коммуналка"};
    quint64 seed = 20240620;
    QByteArray result =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TallyraFile><TemporalData ParserVersion=\"1.0.0.1\">\n";
    result.reserve(31 * 1024 * 1024);
    for (int i = 0; result.size() < 30 * 1024 * 1024; ++i) {
      result += "\t<Operation ID=\"" + guid(seed) + "\" Date=\"2023-" +
                QByteArray::number(1 + i % 12).rightJustified(2, '0') + "-" +
                QByteArray::number(1 + i % 28).rightJustified(2, '0') + "\" Sum=\"" +
                QByteArray::number(static_cast<double>(seed % 1000000) / 100.0, 'f', 2) + "\" Category=\"" +
                guid(seed) + "\" Comment=\"" + comments[seed % 5] + "\"/>\n";
    }
    return result + "</TemporalData></TallyraFile>\n";
  }();
  return xml;
}

const QByteArray& zlibStream()
{
  static const QByteArray stream = [] {
    const QByteArray& xml = sampleXML();
    uLongf size = compressBound(static_cast<uLong>(xml.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(xml.constData()),
              static_cast<uLong>(xml.size()), Z_DEFAULT_COMPRESSION);
    out.resize(static_cast<qsizetype>(size));
    return out;
  }();
  return stream;
}

const QByteArray& encodedForm()
{
  static const QByteArray encoded = TsxSpecialXMLFileLoader::Instance().EncodeBytes(sampleXML());
  return encoded;
}

void report(benchmark::State& AState)
{
  AState.SetBytesProcessed(static_cast<int64_t>(AState.iterations()) * sampleXML().size());
}

// Plain zlib into a buffer allocated for the call, as any save must.
void BM_ZlibCompress(benchmark::State& state)
{
  const QByteArray& xml = sampleXML();
  for (auto _ : state) {
    uLongf size = compressBound(static_cast<uLong>(xml.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(xml.constData()),
              static_cast<uLong>(xml.size()), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(size);
  }
  report(state);
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

// Save: the special loader's encoding of the same XML bytes.
void BM_SpecialLoaderSave(benchmark::State& state)
{
  const QByteArray& xml = sampleXML();
  for (auto _ : state)
    benchmark::DoNotOptimize(TsxSpecialXMLFileLoader::Instance().EncodeBytes(xml).size());
  report(state);
}
BENCHMARK(BM_SpecialLoaderSave)->Unit(benchmark::kMillisecond);

// Plain zlib, told the exact size beforehand (the compressed form does not store it).
void BM_ZlibUncompress(benchmark::State& state)
{
  const QByteArray& stream = zlibStream();
  for (auto _ : state) {
    QByteArray out(sampleXML().size(), Qt::Uninitialized);
    uLongf size = static_cast<uLongf>(out.size());
    uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(stream.constData()),
               static_cast<uLong>(stream.size()));
    benchmark::DoNotOptimize(size);
  }
  report(state);
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

// Load: the special loader's decoding, without a size hint and checking the size limit.
void BM_SpecialLoaderLoad(benchmark::State& state)
{
  const QByteArray& encoded = encodedForm();
  const QString name = QStringLiteral("iCurrentUserData.idt");
  for (auto _ : state)
    benchmark::DoNotOptimize(TsxSpecialXMLFileLoader::Instance().DecodeBytes(encoded, name).size());
  report(state);
}
BENCHMARK(BM_SpecialLoaderLoad)->Unit(benchmark::kMillisecond);

// The whole round of a document: serialising or parsing the DOM as well.
void BM_SpecialLoaderSaveDocument(benchmark::State& state)
{
  pugi::xml_document document;
  TsxSimpleXMLFileLoader::ParseXML(document, sampleXML());
  for (auto _ : state) {
    QByteArray encoded;
    QBuffer dest(&encoded);
    dest.open(QIODevice::WriteOnly);
    TsxSpecialXMLFileLoader::Instance().SaveToStream(document, dest, QStringLiteral("iCurrentUserData.idt"));
    benchmark::DoNotOptimize(encoded.size());
  }
  report(state);
}
BENCHMARK(BM_SpecialLoaderSaveDocument)->Unit(benchmark::kMillisecond);

void BM_SpecialLoaderLoadDocument(benchmark::State& state)
{
  QByteArray encoded = encodedForm();
  QBuffer source(&encoded);
  source.open(QIODevice::ReadOnly);
  for (auto _ : state) {
    pugi::xml_document document;
    TsxSpecialXMLFileLoader::Instance().LoadFromStream(document, source, QStringLiteral("iCurrentUserData.idt"));
    benchmark::DoNotOptimize(document.first_child());
  }
  report(state);
}
BENCHMARK(BM_SpecialLoaderLoadDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  sxLargeMemory::UseLargePageHeap();
  // Large buffers always come fresh from the system, as on the one load and the one save
  // of a session; otherwise whichever side happens to reuse warm heap pages looks faster.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
