// Date texts are written and read once per operation when the data file is saved and
// loaded: 150,000 of each must stay well under a second.

#include "core/sxDateRoutines.h"

#include <benchmark/benchmark.h>

namespace {

const TDateTime cSample = 44931 + (13 * 3600 + 4 * 60) / 86400.0; // 2023-01-05 13:04

void BM_DateTimeToStrAnsi(benchmark::State& state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(TsxDateRoutines::DateTimeToStrAnsi(cSample));
}
BENCHMARK(BM_DateTimeToStrAnsi);

void BM_DateToStrAnsi(benchmark::State& state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(TsxDateRoutines::DateToStrAnsi(cSample));
}
BENCHMARK(BM_DateToStrAnsi);

// The stored form: the first step of the chain fits.
void BM_TryStrToDateTimeAny_Ansi(benchmark::State& state)
{
  const QString text = QStringLiteral("2023-01-05 13:04:00");
  TDateTime value = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(TsxDateRoutines::TryStrToDateTimeAny(text, value));
}
BENCHMARK(BM_TryStrToDateTimeAny_Ansi);

// The last fixed form: four steps fail first.
void BM_TryStrToDateTimeAny_Underscored(benchmark::State& state)
{
  const QString text = QStringLiteral("2023_01_05 13_04_00");
  TDateTime value = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(TsxDateRoutines::TryStrToDateTimeAny(text, value));
}
BENCHMARK(BM_TryStrToDateTimeAny_Underscored);

void BM_FileTimeToLocalDateTime(benchmark::State& state)
{
  const TFileTime time = DateTimeToFileTime(cSample);
  for (auto _ : state)
    benchmark::DoNotOptimize(FileTimeToLocalDateTime(time));
}
BENCHMARK(BM_FileTimeToLocalDateTime);

} // namespace

BENCHMARK_MAIN();
