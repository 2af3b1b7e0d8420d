#pragma once
// The migrations of a loaded data file, one format version step each: the chain 0 (and every
// version below 2016316) -> 2016316 -> 2016318 -> 2016330 -> 2017341 -> 2018345 -> 2018353 ->
// 2020377. Each step changes only the loaded grids; the caller saves the file once the
// current version is reached.
//
// A step that fails answers the version it started from (its FromVersion), so that the chain
// stops there: the file keeps the last version that fully succeeded and the step runs again
// at the next start.

#include "persistence/sxPatchPages.h"

#include <QByteArray>
#include <QString>
#include <functional>

class IsxEntityRepository;
class TsxCustomMoneyOperationsGrid;
class TsxMoneyOperationRow;
struct TsxMoneyOperationInfo;

// The format version the data patches lead to.
constexpr std::uint32_t sxCurrentDataVersion = 2020377;

class TsxDataPatcher : public TsxPagesPatcher
{
public:
  static TsxFilePatcherKind PatcherKind() { return TsxFilePatcherKind::fpkData; }

protected:
  // The version a failed step answers: the one it started from.
  virtual std::uint32_t SourceVersion() const = 0;
  // TargetVersion(), or SourceVersion() when AOk is false.
  std::uint32_t Reached(bool AOk) const { return AOk ? TargetVersion() : SourceVersion(); }

  // A rule of an operation pass: true when it changed the record.
  using TsxOperationRule = std::function<bool(TsxMoneyOperationRow& ARow, TsxMoneyOperationInfo& AInfo)>;
  // Whether the rule may change the operation of a row, told from the row alone (so that the
  // record of a row it cannot change is not read).
  using TsxRowCheck = std::function<bool(const TsxCustomMoneyOperationsGrid& AGrid, const TsxMoneyOperationRow& ARow)>;
  // The rule over every operation of the operations grid, then of the history, each pass in
  // a failure scope of its own ("Patching OPS error: ", "Patching HYSTOPS error: "). With
  // AKeepTagNames a rewritten operation without tag IDs takes them from its stored tag
  // names; with ARecalc each grid is recalculated after its pass; with AMayChange the rows
  // it rejects are passed over. False when a pass failed.
  bool RunOperationPasses(const TsxPatchTarget& ATarget, const TsxOperationRule& ARule, bool AKeepTagNames,
                          bool ARecalc, const TsxRowCheck& AMayChange = {});
};

// The first year of accounting for a file whose earliest operation is dated AMinOperationDate
// (0: none): its year when that lies in 1981 .. the current year, else the year before the
// current one.
int sxStartYearFor(double AMinOperationDate, int ACurrentYear);

// Tag names stored in old operations, ";"-separated, become their tags' IDs, each followed by
// ";"; blank pieces and names that are no tag are dropped.
QByteArray ConvertTagNamesIntoTagIDs(const IsxEntityRepository* ATagRepository, const QString& ATagNames);

#define SX_DATA_PATCHER(Name, From, To)                                                                                \
  static std::uint32_t FromVersion() { return From; }                                                                  \
  static std::uint32_t ToVersion() { return To; }                                                                      \
  const char* className() const override { return #Name; }                                                             \
  std::uint32_t TargetVersion() const override { return To; }                                                          \
  std::uint32_t SourceVersion() const override { return From; }

// 2016318 -> 2016330: tag names stored in operations become tag IDs.
class TsxPatcher_InitTagIDs : public TsxDataPatcher
{
public:
  SX_DATA_PATCHER(TsxPatcher_InitTagIDs, 2016318, 2016330)
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;
};

// 0 -> 2016316: every operation's amount and rate in its account's currency.
class TsxPatcher_InitAccRelatedValues : public TsxDataPatcher
{
public:
  SX_DATA_PATCHER(TsxPatcher_InitAccRelatedValues, 0, 2016316)
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;
};

// 2016316 -> 2016318: every operation's amount and rate in its holding's currency.
class TsxPatcher_InitTransferData : public TsxDataPatcher
{
public:
  SX_DATA_PATCHER(TsxPatcher_InitTransferData, 2016316, 2016318)
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;
};

// 2017341 -> 2018345: the transfer data once more.
class TsxPatcher_FixTransferData : public TsxPatcher_InitTransferData
{
public:
  SX_DATA_PATCHER(TsxPatcher_FixTransferData, 2017341, 2018345)
};

// 2016330 -> 2017341: the default tag groups, and every top-level tag filed under one.
class TsxPatcher_LinkTagsToGroups : public TsxDataPatcher
{
public:
  SX_DATA_PATCHER(TsxPatcher_LinkTagsToGroups, 2016330, 2017341)
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;
};

// 2018345 -> 2018353: built-in money-control categories without a title get the catalogue's.
class TsxPatchRestoreCatNamesForMC : public TsxDataPatcher
{
public:
  SX_DATA_PATCHER(TsxPatchRestoreCatNamesForMC, 2018345, 2018353)
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;
};

// 2018353 -> 2020377: the first year of accounting from the earliest operation.
class TsxPatchInitStartYear : public TsxDataPatcher
{
public:
  SX_DATA_PATCHER(TsxPatchInitStartYear, 2018353, 2020377)
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;
};

#undef SX_DATA_PATCHER

namespace sxDataPatchers {

// Registers the data patchers with the factory, in their fixed order.
void RegisterDataPatchers();

// Runs the registered data patchers from AVersion on, while each one advances the version;
// a step that fails (an exception leaving it, or an answer not above the version it started
// from) stops the chain, the exception logged. AOnStep hears every step that succeeded with
// the version it reached. Result: the last version fully reached.
std::uint32_t RunDataPatches(TsxMoneyPages* APages, IsxAppManagerFacade* AFacade, std::uint32_t AVersion,
                             const std::function<void(std::uint32_t AReached)>& AOnStep = {});

} // namespace sxDataPatchers
