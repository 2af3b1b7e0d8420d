// Number, GUID and text routines that run once per operation or per cell.

#include "core/sxFloatRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxStringBuilder.h"
#include "core/sxStringRoutines.h"

#include <QLocale>
#include <benchmark/benchmark.h>

namespace {

void initialiseRussian()
{
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  sxFloatRoutines::InitialiseFormatSettings();
}

// Each pass formats a different value, stepping by 0.37 from a seven-digit start, so the digits
// being grouped and rounded keep changing.
void BM_FormatMoneyAuto(benchmark::State& state)
{
  // Each benchmark that depends on the Russian locale sets it itself, because a benchmark filter
  // can run it alone.
  initialiseRussian();
  double v = 1234567.891;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sxFloatRoutines::FormatMoneyAuto(v));
    v += 0.37;
  }
}
BENCHMARK(BM_FormatMoneyAuto);

void BM_FloatToTextDot(benchmark::State& state)
{
  // The value is not put through initialiseRussian, so this timing depends only on the dot form
  // and not on locale settings.
  double v = 0.1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sxFloatRoutines::FloatToTextDot(v));
    v += 1.37;
  }
}
BENCHMARK(BM_FloatToTextDot);

void BM_TextToFloatDot(benchmark::State& state)
{
  const QString text = QStringLiteral("-1234567.25");
  for (auto _ : state)
    benchmark::DoNotOptimize(sxFloatRoutines::TextToFloatDot(text));
}
BENCHMARK(BM_TextToFloatDot);

void BM_TryTextToFloatAnyLocaleGrouping(benchmark::State& state)
{
  initialiseRussian();
  const QString text = QStringLiteral("1 234 567,25"); // read only by the last try
  for (auto _ : state) {
    // The value is reset on every pass, so no pass starts from the previous parse.
    double value = 0;
    benchmark::DoNotOptimize(sxFloatRoutines::TryTextToFloatAny(text, value));
  }
}
BENCHMARK(BM_TryTextToFloatAnyLocaleGrouping);

void BM_GUIDToText(benchmark::State& state)
{
  const QUuid guid = QUuid::createUuid();
  for (auto _ : state)
    benchmark::DoNotOptimize(sxGUIDRoutines::GUIDToText(guid));
}
BENCHMARK(BM_GUIDToText);

void BM_TextToGUID(benchmark::State& state)
{
  // The parsed text is produced by GUIDToText, so the reader is timed on exactly the form the
  // writer emits.
  const QString text = sxGUIDRoutines::GUIDToText(QUuid::createUuid());
  for (auto _ : state)
    benchmark::DoNotOptimize(sxGUIDRoutines::TextToGUID(text));
}
BENCHMARK(BM_TextToGUID);

void BM_ConcatAppointmentCode(benchmark::State& state)
{
  // The three parts are built once outside the loop, so only Concat's joining is timed.
  const QByteArray a = "PORTFOLIO", b = ":", c = "ACCOUNTS";
  for (auto _ : state)
    benchmark::DoNotOptimize(TsxRawByteStringBuilder::Concat({a, b, c}));
}
BENCHMARK(BM_ConcatAppointmentCode);

void BM_CompareTextIgnoreCase(benchmark::State& state)
{
  initialiseRussian();
  // The strings differ in case at several letters and in length, so the comparison must fold case
  // past the shared words before it finds the difference.
  const QString a = QStringLiteral("Продукты питания"), b = QStringLiteral("продукты Питания и напитки");
  for (auto _ : state)
    benchmark::DoNotOptimize(sxStringRoutines::CompareTextIgnoreCase(a, b));
}
BENCHMARK(BM_CompareTextIgnoreCase);

} // namespace

BENCHMARK_MAIN();
