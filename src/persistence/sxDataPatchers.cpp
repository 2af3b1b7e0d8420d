/*
 * Applies the data-format migration steps to loaded money pages and chains them. Most steps hand
 * RunOperationPasses a rule that edits one operation's info; the pass walks the money operations
 * and then the history operations, writes back only records that changed, and the step turns its
 * success into a version through Reached. RegisterDataPatchers enters the steps into the factory,
 * and RunDataPatches asks it repeatedly for the step whose range holds the current version.
 */
#include "persistence/sxDataPatchers.h"

#include "core/sxCommonTypes.h"
#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxFloatRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxCustomMoneyOperationsGrid.h"
#include "money/sxIEntity.h"
#include "money/sxMoneyControlGrid.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsTags.h"
#include "money/sxOperationLinks.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControlGrid.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxBinderMoneyCoOps.h"
#include "persistence/sxMoneyCategoryAppmts.h"
#include "persistence/sxPatchNewFile.h"
#include "platform/sxClock.h"

namespace {

using MOT = TsxMoneyOperationType;

bool Same(double A, double B)
{
  return sxFloatRoutines::SameFloat(A, B);
}

bool Zero(double A)
{
  return sxFloatRoutines::IsZeroFloat(A);
}

QUuid MainCurrencyID()
{
  return sxConstants::GlobalCurrencyList().MainCurrencyID();
}

// The holding row of the portfolio with the ID; null for none or another kind of row.
TsxPortfolioCategoryRow* Holding(TsxPortfolioControlGrid* APortfolio, const QUuid& AID)
{
  // A missing grid, a null ID or a row of another class all give null, which callers treat as no
  // holding.
  if (!APortfolio || AID.isNull())
    return nullptr;
  return dynamic_cast<TsxPortfolioCategoryRow*>(APortfolio->RowByID(AID));
}

bool Blank(const QString& AText)
{
  // Text made only of spaces and control characters, any code at or below the space, counts as
  // blank.
  for (const QChar c : AText)
    if (c > QLatin1Char(' '))
      return false;
  return true;
}

const IsxEntityRepository* TagRepository(const TsxPatchTarget& ATarget)
{
  auto* tags = dynamic_cast<TsxTagsControl*>(ATarget.Pages->TagsControl());
  return tags ? tags->EntityRepository().get() : nullptr;
}

} // namespace

// --- common ----------------------------------------------------------------------------------

int sxStartYearFor(double AMinOperationDate, int ACurrentYear)
{
  int year = 0;
  int month = 0;
  int day = 0;
  // A date that does not decode, a year before 1981 or a year after the current one falls back to
  // the year before: with 2024 current, 2015 gives 2015 and 1975 gives 2023.
  if (AMinOperationDate != 0 && TsxDateRoutines::TryDecodeDate(AMinOperationDate, year, month, day) && year >= 1981 &&
      year <= ACurrentYear)
    return year;
  return ACurrentYear - 1;
}

QByteArray ConvertTagNamesIntoTagIDs(const IsxEntityRepository* ATagRepository, const QString& ATagNames)
{
  QByteArray result;
  if (!ATagRepository)
    return result;
  // Pieces are not trimmed and are looked up by title exactly as they stand; unknown titles are
  // dropped, so "Food;Unknown" with only Food known gives Food's upper-case ID and one semicolon.
  for (const QString& piece : ATagNames.split(QLatin1Char(';'))) {
    if (Blank(piece))
      continue;
    if (const std::shared_ptr<IsxEntity> tag = ATagRepository->FindByTitle(piece))
      result += sxGUIDRoutines::GUIDToAnsiString(tag->GetID()).toUpper() + ';';
  }
  return result;
}

bool TsxDataPatcher::RunOperationPasses(const TsxPatchTarget& ATarget, const TsxOperationRule& ARule,
                                        bool AKeepTagNames, bool ARecalc, const TsxRowCheck& AMayChange)
{
  bool ok = true;
  // Looked up once for both passes, and only when rows are to take tag IDs from their stored
  // names.
  const IsxEntityRepository* tags = AKeepTagNames ? TagRepository(ATarget) : nullptr;
  const std::pair<TsxCustomMoneyOperationsGrid*, const char*> passes[] = {
    {ATarget.Pages->MoneyOperations(), "Patching OPS error: "},
    {ATarget.Pages->HistoryOperations(), "Patching HYSTOPS error: "}};
  // The binder of the pages' grids (none for bare grids).
  auto* binder = dynamic_cast<TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(ATarget.Pages->MoneyOperations()));
  for (const auto& [grid, prefix] : passes) {
    if (!grid)
      continue;
    try {
      // Every operation the pass writes back is bound anew: the rows they resolve to are
      // looked up once for the pass.
      const TsxBinderMoneyCoOps::TsxRebindPassGuard rebind(binder, dynamic_cast<TsxCustomMoneyOperations*>(grid));
      for (int i = 0; i < grid->RowListCount(); ++i) {
        TsxMoneyOperationRow* row = grid->GetOperationRows(i);
        if (!row || row->HasZeroID() || (AMayChange && !AMayChange(*grid, *row)))
          continue;
        TsxMoneyOperationInfo info;
        grid->GetOperations(i, info);
        if (info.OperationID.isNull() || info.OperationType == MOT::mtpUnknown)
          continue;
        // The snapshot before the rule runs: both the comparison that skips unchanged records and
        // SetOperations, which gets it as the old value, rely on it.
        const TsxMoneyOperationInfo read = info;
        if (!ARule(*row, info))
          continue;
        // Applied after the rule and only to a tag list still empty: stored tag names become IDs
        // in the record written back.
        if (AKeepTagNames && info.TagList.isEmpty()) {
          const QByteArray stored = GetOperationRowStoredTagIDs(row);
          if (!stored.isEmpty())
            info.TagList = ConvertTagNamesIntoTagIDs(tags, QString::fromUtf8(stored));
        }
        // An operation the rules leave as it was is not written (nor bound) again: a pass over
        // a big file then costs only what it changes.
        if (TsxOperationLinks::SameRecord(info, read))
          continue;
        grid->SetOperations(i, info, read);
      }
      // Recalculation runs once per grid, after all its rows; a throw during the pass skips it for
      // that grid.
      if (ARecalc)
        grid->FullRecalc();
    } catch (...) {
      // A failure ends only the current grid's pass: it is logged with that grid's prefix, the
      // result turns false and the next grid is still patched.
      LogCurrentFailure(prefix);
      ok = false;
    }
  }
  return ok;
}

// --- the steps -------------------------------------------------------------------------------

std::uint32_t TsxPatcher_InitTagIDs::PatchTarget(const TsxPatchTarget& ATarget)
{
  const TsxPatchPagesUpdateGuard update(*ATarget.Pages);
  const IsxEntityRepository* tags = TagRepository(ATarget);
  // AKeepTagNames is false here because the rule converts the stored names itself.
  return Reached(RunOperationPasses(
    ATarget,
    [tags](TsxMoneyOperationRow& ARow, TsxMoneyOperationInfo& AInfo) {
      // A record that already holds tag IDs is left alone, as is one whose stored names resolve to
      // none; false keeps it unwritten.
      if (!AInfo.TagList.isEmpty())
        return false;
      const QByteArray stored = GetOperationRowStoredTagIDs(&ARow);
      if (stored.isEmpty())
        return false;
      AInfo.TagList = ConvertTagNamesIntoTagIDs(tags, QString::fromUtf8(stored));
      return !AInfo.TagList.isEmpty();
    },
    false, false,
    // Only a row that keeps stored tag names can take tag IDs from them.
    [](const TsxCustomMoneyOperationsGrid&, const TsxMoneyOperationRow& ARow) {
      return !GetOperationRowStoredTagIDs(&ARow).isEmpty();
    }));
}

std::uint32_t TsxPatcher_InitAccRelatedValues::PatchTarget(const TsxPatchTarget& ATarget)
{
  const TsxPatchPagesUpdateGuard update(*ATarget.Pages);
  TsxPortfolioControlGrid* portfolio = ATarget.Pages->PortfolioControl();
  const QUuid main = MainCurrencyID();
  return Reached(RunOperationPasses(
    ATarget,
    [portfolio, main](TsxMoneyOperationRow&, TsxMoneyOperationInfo& AInfo) {
      const auto own = [&AInfo] {
        AInfo.AccSum = AInfo.CurrencySum;
        AInfo.AccRate = 1;
        return true;
      };
      // Capitalization, and incomes or expenses tied to no account, count in the operation's own
      // currency at rate 1.
      if (AInfo.AccountID == sxConstants::CapitalizationAccountID)
        return own();
      if ((AInfo.OperationType == MOT::mtpIncomes || AInfo.OperationType == MOT::mtpExpenses) &&
          AInfo.AccountID.isNull())
        return own();
      const TsxPortfolioCategoryRow* account = Holding(portfolio, AInfo.AccountID);
      if (!account)
        return false;
      const QUuid currency = account->CurrencyID();
      if (currency == AInfo.CurrencyID)
        return own();
      // An account in the main currency takes the main-currency amount Sum and the operation's
      // rate.
      if (currency == main) {
        AInfo.AccSum = AInfo.Sum;
        AInfo.AccRate = AInfo.CurrencyRate;
        return true;
      }
      if (Same(AInfo.CurrencySum, AInfo.AccSum)) {
        AInfo.AccRate = 1;
        return true;
      }
      // Otherwise the rate comes from both amounts, or the amount from a stored rate: CurrencySum
      // 100 and AccSum 90 give AccRate 0.9; AccSum 0 with AccRate 0.9 gives AccSum 90.
      if (!Zero(AInfo.AccSum) && !Zero(AInfo.CurrencySum)) {
        AInfo.AccRate = AInfo.AccSum / AInfo.CurrencySum;
        return true;
      }
      if (!Zero(AInfo.AccRate)) {
        AInfo.AccSum = AInfo.CurrencySum * AInfo.AccRate;
        return true;
      }
      return false;
    },
    true, true));
}

std::uint32_t TsxPatcher_InitTransferData::PatchTarget(const TsxPatchTarget& ATarget)
{
  const TsxPatchPagesUpdateGuard update(*ATarget.Pages);
  TsxPortfolioControlGrid* portfolio = ATarget.Pages->PortfolioControl();
  const QUuid main = MainCurrencyID();
  return Reached(RunOperationPasses(
    ATarget,
    [portfolio, main](TsxMoneyOperationRow&, TsxMoneyOperationInfo& AInfo) {
      // An operation without a holding has no transfer: its sum and rate are cleared; the filter
      // below skips such rows whose transfer columns are all zero.
      if (AInfo.PortfolioCategoryID.isNull()) {
        AInfo.TransferSum = 0;
        AInfo.TransferRate = 0;
        return true;
      }
      TsxPortfolioCategoryRow* holding = Holding(portfolio, AInfo.PortfolioCategoryID);
      if (!holding)
        return false;
      const QUuid currency = holding->CurrencyID();
      const TsxPortfolioCategoryRow* account = Holding(portfolio, AInfo.AccountID);
      // The first matching case wins: the holding's currency equal to the operation's, then to the
      // main one, then to the account's; a holding with child rows takes the own amount at rate 1.
      if (currency == AInfo.CurrencyID) {
        AInfo.TransferSum = AInfo.CurrencySum;
        AInfo.TransferRate = 1;
      } else if (currency == main) {
        AInfo.TransferSum = AInfo.Sum;
        AInfo.TransferRate = AInfo.CurrencyRate;
      } else if (account && account->CurrencyID() == currency) {
        AInfo.TransferSum = AInfo.AccSum;
        AInfo.TransferRate = AInfo.AccRate;
      } else if (holding->HasChildRows()) {
        AInfo.TransferSum = AInfo.CurrencySum;
        AInfo.TransferRate = 1;
      } else
        return false;
      return true;
    },
    true, true,
    // An operation without a holding changes only while it still holds an amount or a rate in
    // a holding's currency.
    [](const TsxCustomMoneyOperationsGrid& AGrid, const TsxMoneyOperationRow& ARow) {
      if (!ARow.PortfolioCategoryID().isNull())
        return true;
      for (const TsxMoneyOperationsColumn column : {TsxMoneyOperationsColumn::TransferFactSums,
                                                    TsxMoneyOperationsColumn::TransferPlanSums,
                                                    TsxMoneyOperationsColumn::TransferRates})
        if (TsxCustomNode* node = AGrid.MadeOperationNode(&ARow, column); node && node->Value() != 0)
          return true;
      return false;
    }));
}

std::uint32_t TsxPatcher_LinkTagsToGroups::PatchTarget(const TsxPatchTarget& ATarget)
{
  // Groups are set up first; that step's result is not looked at, and linking proceeds in any
  // case.
  TsxPatcher_InitTagGroups().PatchTarget(ATarget);
  TsxTagsControlGrid* tags = ATarget.Pages->TagsControl();
  if (!tags)
    return TargetVersion();
  const TsxPatchPagesUpdateGuard update(*ATarget.Pages);
  bool ok = true;
  try {
    // The rows move while they are walked: collect the top-level tags first.
    std::vector<TsxTagsControlCategoryRow*> tagRows;
    for (int r = 0; r < tags->RowListCount(); ++r) {
      auto* tag = dynamic_cast<TsxTagsControlCategoryRow*>(tags->GetRow(r));
      if (tag && !tag->HasZeroID() && !tag->IsHeader() && !tag->HasParentRow())
        tagRows.push_back(tag);
    }
    for (TsxTagsControlCategoryRow* tag : tagRows) {
      const QString title = tag->Title();
      TsxTagGroup* group = nullptr;
      // Titles of one or two characters match no prefix; the first group in TagGroups order whose
      // non-empty prefix begins the title, without regard to case, wins, otherwise MiscTags.
      if (title.size() > 2)
        for (const auto& [id, candidate] : tags->TagGroups())
          if (candidate && !candidate->Prefix().isEmpty() &&
              title.startsWith(candidate->Prefix(), Qt::CaseInsensitive)) {
            group = candidate;
            break;
          }
      if (!group)
        group = tags->MiscTags();
      // The group must also exist as a row of the grid; otherwise MiscTags is taken, and if that
      // is null the tag stays at top level.
      TsxTagGroup* parent = group ? dynamic_cast<TsxTagGroup*>(tags->RowByID(group->ID())) : nullptr;
      if (!parent)
        parent = tags->MiscTags();
      if (parent)
        tag->SetParentRow(parent);
    }
  } catch (...) {
    // A throw stops the linking of the remaining tags; tags already moved stay where they went.
    LogCurrentFailure("Patching TAGS error: ");
    ok = false;
  }
  return Reached(ok);
}

std::uint32_t TsxPatchRestoreCatNamesForMC::PatchTarget(const TsxPatchTarget& ATarget)
{
  TsxMoneyControlGrid* grid = ATarget.Pages->MoneyControl();
  if (!grid)
    return TargetVersion();
  const TsxMoneyCategoryAppmts catalogue(true);
  const TsxPatchPagesUpdateGuard update(*ATarget.Pages);
  for (int r = 0; r < grid->RowListCount(); ++r) {
    auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(grid->GetRow(r));
    // Only visible, non-header rows the user did not add, with a blank stored title, get a title
    // back from the catalogue.
    if (!row || row->IsHeader() || row->UserbyAdded() || !row->Visible() || !Blank(row->StoredTitle()))
      continue;
    const int index = catalogue.IndexOfName(row->Appointment());
    if (index < 0)
      continue;
    row->SetUserDefinedTitle(catalogue.GetItemByIndex(index).Title);
    row->SetTitle(row->UserDefinedTitle());
  }
  return TargetVersion();
}

std::uint32_t TsxPatchInitStartYear::PatchTarget(const TsxPatchTarget& ATarget)
{
  if (!ATarget.Accounting)
    return TargetVersion();
  ATarget.Accounting->SetStartYear(sxStartYearFor(ATarget.Accounting->MinOperationDate(), sxClock::Today().year()));
  return TargetVersion();
}

// --- registration and the chain --------------------------------------------------------------

namespace sxDataPatchers {

void RegisterDataPatchers()
{
  // Order matters: within each kind the earliest registered class whose range holds a version is
  // the one the factory gives.
  for (const TsxFilePatcherClass& patcherClass :
       {sxFilePatcherClass<TsxPatcher_InitTagIDs>(), sxFilePatcherClass<TsxPatcher_InitAccRelatedValues>(),
        sxFilePatcherClass<TsxPatcher_InitTransferData>(), sxFilePatcherClass<TsxPatcher_LinkTagsToGroups>(),
        sxFilePatcherClass<TsxPatchInitStartYear>(), sxFilePatcherClass<TsxPatcher_FixTransferData>(),
        sxFilePatcherClass<TsxPatchRestoreCatNamesForMC>()})
    TsxFilePatcherFactory::RegisterPatcher(patcherClass);
}

std::uint32_t RunDataPatches(TsxMoneyPages* APages, IsxAppManagerFacade* AFacade, std::uint32_t AVersion,
                             const std::function<void(std::uint32_t AReached)>& AOnStep)
{
  std::uint32_t version = AVersion;
  std::unique_ptr<TsxCustomFilePatcher> patcher;
  // Each lookup uses the version just reached, so steps chain: from 10, a step [10, 12) answering
  // 12 leads to the step holding 12.
  while (TsxFilePatcherFactory::GetDataPatcherFor(version, patcher)) {
    std::uint32_t reached = 0;
    try {
      reached = patcher->Patch(APages, AFacade);
    } catch (...) {
      // A throwing step is logged and ends the chain; the version stays at the last step that
      // succeeded.
      sxNotificator::LogCurrentException(QStringLiteral("Patching DATA error: "));
      break;
    }
    // A step that reaches no higher version would be found again for the same version; stopping
    // here keeps the loop finite.
    if (reached <= version)
      break;
    version = reached;
    if (AOnStep)
      AOnStep(version);
  }
  return version;
}

} // namespace sxDataPatchers
