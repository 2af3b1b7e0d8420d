#pragma once
// The change of the main currency over the loaded money pages, by the rule of
// persistence/sxMainCurrencyRule.h.

#include "persistence/sxMainCurrencyRule.h"
#include "persistence/sxPatchPages.h"

#include <QByteArray>
#include <QUuid>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------
// The change of the main currency over the loaded money pages: the replacing patcher relabels
// what was kept in the old main currency as the new one (no amount changes); the converting
// patcher converts every amount kept in the main currency by a rate, the year totals stored in
// the data file for the years not loaded included. With either, an operation in the new main
// currency counts its own amount at the rate 1, and the kept year totals follow it. Both are
// scenario steps (convert 1 -> 2, replace 2 -> 3) that the main-currency service makes and runs
// itself.
//
// A change is all or nothing: whatever a failed change altered in the grids and in the cached
// data file is put back before the failure is reported, so a failure never leaves half-converted
// amounts behind to be saved.

class TsxBinderMoneyCoOps;
class TsxCustomMoneyOperations;
class TsxCustomNode;
class TsxCustomRow;
class TsxMoneyCategoryRow;
class TsxPortfolioCategoryRow;
class TsxPortfolioControl;

// What a change altered, to be put back in reverse order when the change fails.
class TsxMainCurrencyUndo
{
public:
  void Add(std::function<void()> AStep) { FSteps.push_back(std::move(AStep)); }
  // Puts everything back (newest first) and forgets it; a step that fails is skipped.
  void Rollback() noexcept;
  void Clear() { FSteps.clear(); }
  bool Empty() const { return FSteps.empty(); }

private:
  std::vector<std::function<void()>> FSteps;
};

class TsxMainCurrencyChangePatcher : public TsxPagesPatcher
{
public:
  TsxMainCurrencyChangePatcher(const QByteArray& AOldCurrencyCode, const QByteArray& ANewCurrencyCode,
                               const QUuid& AOldCurrencyID, const QUuid& ANewCurrencyID);

  static TsxFilePatcherKind PatcherKind() { return TsxFilePatcherKind::fpkScenario; }

  // 0 when the change failed (everything put back, the failure logged); else the grids are
  // finished off (a visible cash account in the main currency, fresh rates, no remembered
  // currency in the categories' last-used values, the grids marked changed) and the result
  // is the step's target version. A failure while finishing off is put back too and raised
  // as EsxDataModificationError "Currency patch error: <class> - <message> ".
  std::uint32_t PatchTarget(const TsxPatchTarget& ATarget) override;
  // Takes back the whole change after PatchTarget went through (the grids, the rows and the
  // cached data file as they were), when what it made could not be written.
  void TakeBack() noexcept { FUndo.Rollback(); }
  // The change will not be taken back step by step: what it would take is let go.
  void ForgetTakeBack() { FUndo.Clear(); }

  // The data file whose stored year totals follow the change; none when empty.
  void SetDataFileName(const QString& AValue) { FDataFileName = AValue; }

  QUuid OldCurrencyID() const { return FoldCR; }
  QUuid NewCurrencyID() const { return FnewCR; }
  QByteArray OldCurrencyCode() const { return FoldCRCode; }
  QByteArray NewCurrencyCode() const { return FnewCRCode; }

protected:
  // The change itself; false when it failed (then already put back and logged).
  virtual bool ApplyMainCurrencyChange(const TsxPatchTarget& ATarget) = 0;

  // The helpers of both patchers; each records how to put back what it changes.
  void SetOperation(TsxCustomMoneyOperationsGrid& AGrid, int AIndex, const TsxMoneyOperationInfo& AOld,
                    const TsxMoneyOperationInfo& ANew);
  void SetRowCurrency(TsxMoneyCategoryRow& ARow, const QUuid& ACurrencyID);
  // The stored title up to the first occurrence of the old code, trailing blanks and control
  // characters dropped, when the stored title ends with the old code (ignoring case).
  void StripOldCodeFromTitle(TsxPortfolioCategoryRow& ARow);
  void SetNodeValue(TsxCustomNode* ANode, double AValue);
  // The portfolio's cash account in the new main currency, added or shown again when there is
  // none in use (taken back with the change).
  void EnsureMainCurrencyCash(TsxPortfolioControl& APortfolio);
  // Runs AChange, putting everything back and logging "<prefix><class>\r\n<message>" when it
  // raises; false then.
  bool Guarded(const char* APrefix, const std::function<void()>& AChange);

  // Every stored operation of the grid through AChange (true when it changed the record, which
  // is then written back). With AFigures (the past years' operations), what each operation
  // counted in the money control's rows before and after is noted as after less before times
  // AScale (the rate every kept total is multiplied by), in FYearChanges and FIncomingChanges.
  void ChangeOperations(TsxCustomMoneyOperationsGrid* AGrid, TsxBinderMoneyCoOps* AFigures,
                        TsxMoneyControlGrid* AControl, double AScale,
                        const std::function<bool(TsxMoneyOperationInfo&)>& AChange);
  // The operations of both grids through AChange, the past years' figures noted (see above).
  void ChangeAllOperations(const TsxPatchTarget& ATarget, double AScale,
                           const std::function<bool(TsxMoneyOperationInfo&)>& AChange);
  // The year totals the data file keeps, each times AScale plus what its operations make beyond
  // that; the carried-in totals of the money control take what the past operations make beyond
  // the scale, for the years whose totals the file keeps.
  void FollowKeptTotals(TsxMoneyControlGrid* AControl, double AScale);

  QString FDataFileName;

  QUuid FoldCR;
  QUuid FnewCR;
  QByteArray FoldCRCode;
  QByteArray FnewCRCode;
  TsxMainCurrencyUndo FUndo;

private:
  // What a change adds to a total beyond its amount times the scale.
  struct TsxTotalsChange
  {
    double Fact = 0;
    double Plan = 0;
  };

  // The stored "TotalsOfYear" of the data file, followed in the cached document. Answers the
  // row and year of every total the file keeps.
  std::set<std::pair<QUuid, int>> FollowStoredYearTotals(double AScale);
  void AddToIncomingTotals(TsxMoneyControlGrid* AControl, const std::set<std::pair<QUuid, int>>& AKept);

  // By money-control row (and every row above it that keeps totals) and year
  std::map<std::pair<QUuid, int>, TsxTotalsChange> FYearChanges;
  // By row without children and year: the years its carried-in totals hold
  std::map<std::pair<TsxCustomRow*, int>, TsxTotalsChange> FIncomingChanges;
};

class TsxPatcher_ConvertMainCurrency : public TsxMainCurrencyChangePatcher
{
public:
  TsxPatcher_ConvertMainCurrency(const QByteArray& AOldCurrencyCode, double AConversionRate,
                                 const QUuid& ANewCurrencyID, const QUuid& AOldCurrencyID,
                                 const QByteArray& ANewCurrencyCode);
  // The factory's class reference wants a plain constructor; such a patcher converts by 1.
  TsxPatcher_ConvertMainCurrency() : TsxPatcher_ConvertMainCurrency({}, 1, {}, {}, {}) {}

  static std::uint32_t FromVersion() { return 1; }
  static std::uint32_t ToVersion() { return 2; }
  const char* className() const override { return "TsxPatcher_ConvertMainCurrency"; }
  double ConversionRate() const { return FConversionRate; }
  // Whether every figure the conversion would write stays a number a data file may hold
  // (finite, below sxXMLValues::MaxStoredMagnitude): the converted operations, the grids'
  // incoming values and year totals and the year totals stored in the data file, each times
  // the rate. A file saved with a larger one would be refused as damaged when opened again.
  // Only looks: changes nothing, in the grids or in the cached data file.
  bool ResultsStorable(const TsxPatchTarget& ATarget) const;

protected:
  std::uint32_t TargetVersion() const override { return ToVersion(); }
  bool ApplyMainCurrencyChange(const TsxPatchTarget& ATarget) override;

private:
  // The conversion of one operation by the rules, with the currencies of its account and holding.
  TsxMainCurrencyConversion RulesFor(const TsxMoneyOperationInfo& AInfo, TsxPortfolioControlGrid* APortfolio) const;
  void ScaleIncomingValues(const TsxPatchTarget& ATarget);
  void RelabelPortfolio(TsxPortfolioControlGrid* APortfolio);
  // A holding the conversion gives the new main currency: a shown metal not yet in it.
  bool TakesNewMain(const TsxCustomRow* ARow, TsxPortfolioControlGrid* APortfolio) const;

  double FConversionRate;
};

class TsxPatcher_ReplaceMainCurrency : public TsxMainCurrencyChangePatcher
{
public:
  TsxPatcher_ReplaceMainCurrency(const QByteArray& AOldCurrencyCode, const QUuid& ANewCurrencyID,
                                 const QUuid& AOldCurrencyID, const QByteArray& ANewCurrencyCode);

  static std::uint32_t FromVersion() { return 2; }
  static std::uint32_t ToVersion() { return 3; }
  const char* className() const override { return "TsxPatcher_ReplaceMainCurrency"; }

protected:
  std::uint32_t TargetVersion() const override { return ToVersion(); }
  bool ApplyMainCurrencyChange(const TsxPatchTarget& ATarget) override;

private:
  void RelabelPortfolio(TsxPortfolioControl* APortfolio);
  // Every operation in the old main currency is one in the new (but one on an account AKeptInNew
  // holds: the rows kept in the new currency before the change), and every row it counts on is
  // switched with it; answers, by row index, the currency each operation to be written takes
  // (null for one not written).
  std::vector<QUuid> RelabelRows(TsxCustomMoneyOperationsGrid* AGrid, TsxPortfolioControl* APortfolio,
                                 const std::set<const TsxCustomRow*>& AKeptInNew);
  // Writes the operations AWrites marks in the new currency; every other operation on a row
  // in the old or the new main currency is bound anew and noted in ARebound.
  void RelabelOperations(TsxCustomMoneyOperationsGrid* AGrid, const std::vector<QUuid>& AWrites,
                         TsxPortfolioControl* APortfolio, TsxBinderMoneyCoOps* ABinder,
                         std::vector<std::pair<TsxCustomMoneyOperations*, int>>& ARebound);
  // The row is kept in ACurrencyID from now on: its title loses the old code, an account its
  // description, and a holding that is not quoted takes that currency's rate.
  void SwitchRow(TsxPortfolioControl& APortfolio, TsxPortfolioCategoryRow& ARow, const QUuid& ACurrencyID);
};
