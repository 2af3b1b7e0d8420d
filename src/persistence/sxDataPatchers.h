#pragma once
// The migrations of a loaded data file, one format version step each: the chain 0 (and every
// version below 2016316) -> 2016316 -> 2016318 -> 2016330 -> 2017341 -> 2018345 -> 2018353 ->
// 2020377. Each step changes only the loaded grids; the caller saves the file once the
// current version is reached.

#include "persistence/sxPatchPages.h"

class TsxDataPatcher : public TsxPagesPatcher
{
public:
  static TsxFilePatcherKind PatcherKind() { return TsxFilePatcherKind::fpkData; }
};

// The first year of accounting for a file whose earliest operation is dated AMinOperationDate
// (0: none): its year when that lies in 1981 .. the current year, else the year before the
// current one.
int sxStartYearFor(double AMinOperationDate, int ACurrentYear);

// The first year of accounting from the earliest operation.
class TsxPatchInitStartYear : public TsxDataPatcher
{
public:
  static std::uint32_t FromVersion() { return 2018353; }
  static std::uint32_t ToVersion() { return 2020377; }
  const char* className() const override { return "TsxPatchInitStartYear"; }
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;

protected:
  std::uint32_t TargetVersion() const override { return ToVersion(); }
};
