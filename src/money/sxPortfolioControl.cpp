/*
 * A grid control for a money portfolio that keeps holding rows under accounting groups for
 * investments, actives, credits and current accounts. When a holding gets a parent, it wires the
 * holding's nodes into the parent's sums, into a fixed per-row formula network and into
 * group-specific restrictions. It pushes instrument and currency rates into the rate column. Rate
 * notices from other threads are queued in a shared hand-over object and applied later on the
 * control's thread, and teardown detaches the control from that object. It also answers operation
 * questions for a node (unit price, operation type, linked category), limits focus and drops to
 * current-account rows, keeps an entity repository in step with loaded and removed rows, and adds
 * a main-currency cash account after a configuration load; init must run before any of this, since
 * it creates the factory, repository and value handlers.
 */
#include "money/sxPortfolioControl.h"

#include "core/sxAppointments.h"
#include "core/sxConstAppointments.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxCustomNode.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxMoneyEntity.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioValueHandlers.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <utility>

namespace {

using Columns = TsxPortfolioControlGridColumns;
using ColGetter = TsxVisualCol* (Columns::*)() const;
using CFP = TsxCategoryRowConfigProperty;
using MOT = TsxMoneyOperationType;
using NVT = TsxNodeValueType;
using NDC = TsxNodeValueCalcType;
using VA = TsxValueAggregation;

// Registrations of one holding row: the target and its sources with their kind.
struct TsxLink
{
  // Getter of the column whose node, in the same row, feeds the target node.
  ColGetter Source;
  // How the source enters the target: vaAdd and vaSubstract give the sign, while Rate and the
  // incoming rests are registered with vaNone.
  VA Kind;
};
// One target column and every source registered into it, all within a single holding row.
struct TsxTargetLinks
{
  ColGetter Target;
  std::vector<TsxLink> Sources;
};

// Built once, as a function-local static, on the first call, and walked by RegisterFormulaNetwork
// for every holding. For example, per row CurrentAmount = Incoming_BringInAmount + BringInAmount +
// CapitalizedAmount + Incoming_CapitalizedAmount − Incoming_BringOutAmount − BringOutAmount. Yield
// and percentage targets depend on the sums above them.
const std::vector<TsxTargetLinks>& FormulaNetwork()
{
  static const std::vector<TsxTargetLinks> network = {
    {&Columns::CurrentAmount,
     {{&Columns::Incoming_BringInAmount, VA::vaAdd},
      {&Columns::BringInAmount, VA::vaAdd},
      {&Columns::CapitalizedAmount, VA::vaAdd},
      {&Columns::Incoming_CapitalizedAmount, VA::vaAdd},
      {&Columns::Incoming_BringOutAmount, VA::vaSubstract},
      {&Columns::BringOutAmount, VA::vaSubstract}}},
    {&Columns::CurrentAmountPlan,
     {{&Columns::Incoming_BringInAmountPlan, VA::vaAdd},
      {&Columns::BringInAmountPlan, VA::vaAdd},
      {&Columns::CapitalizedAmountPlan, VA::vaAdd},
      {&Columns::Incoming_CapitalizedAmountPlan, VA::vaAdd},
      {&Columns::Incoming_BringOutAmountPlan, VA::vaSubstract},
      {&Columns::BringOutAmountPlan, VA::vaSubstract}}},
    {&Columns::CurrentSum,
     {{&Columns::Incoming_BringIn, VA::vaAdd},
      {&Columns::AccumulatedFee, VA::vaAdd},
      {&Columns::AccumulatedInterest, VA::vaAdd},
      {&Columns::CurrentAmount, VA::vaAdd},
      {&Columns::Incoming_BringOut, VA::vaSubstract},
      {&Columns::Rate, VA::vaNone}}},
    {&Columns::CurrentSumPlan,
     {{&Columns::Incoming_BringInPlan, VA::vaAdd},
      {&Columns::AccumulatedFeePlan, VA::vaAdd},
      {&Columns::AccumulatedInterestPlan, VA::vaAdd},
      {&Columns::Incoming_BringOutPlan, VA::vaSubstract},
      {&Columns::Rate, VA::vaNone}}},
    {&Columns::Incoming_RestsSum, {{&Columns::Incoming_Rests, VA::vaNone}}},
    {&Columns::Incoming_RestsSumPlan, {{&Columns::Incoming_RestsPlan, VA::vaNone}}},
    {&Columns::CurrentYield,
     {{&Columns::CurrentAmount, VA::vaAdd},
      {&Columns::CurrentSum, VA::vaAdd},
      {&Columns::ClosedBringInAmount, VA::vaAdd}}},
    {&Columns::CurrentPercentage, {{&Columns::CurrentYield, VA::vaAdd}}},
    {&Columns::CurrentPercentageAnnual, {{&Columns::CurrentYield, VA::vaAdd}}},
    {&Columns::StatedProfit,
     {{&Columns::ClosedBringInAmount, VA::vaAdd},
      {&Columns::StatedResultSum, VA::vaAdd},
      {&Columns::Incoming_StatedResultSum, VA::vaAdd},
      {&Columns::CurrentAmount, VA::vaAdd},
      {&Columns::CurrentSum, VA::vaAdd}}},
    {&Columns::StatedPercentage, {{&Columns::StatedProfit, VA::vaAdd}}},
    {&Columns::StatedPercentageAnnual,
     {{&Columns::StatedProfit, VA::vaAdd}, {&Columns::ComputedStatedPercentageAnnual, VA::vaAdd}}},
    {&Columns::PotentialYield, {{&Columns::CurrentAmount, VA::vaAdd}, {&Columns::CurrentSum, VA::vaAdd}}},
    {&Columns::PotentialPercentage, {{&Columns::PotentialYield, VA::vaAdd}}},
    {&Columns::PotentialPercentageAnnual, {{&Columns::PotentialYield, VA::vaAdd}}},
  };
  // A reference to the static is returned, so the table is never copied and lives until program
  // exit.
  return network;
}

using sxPortfolioColumnSets::FeeCols;
using sxPortfolioColumnSets::InterestAndFeeCols;
using sxPortfolioColumnSets::InterestCols;
// The yield and percentage columns that DisableForGroup switches off for every current-account
// holding.
constexpr ColGetter YieldCols[] = {
  &Columns::CurrentYield,   &Columns::CurrentPercentage,   &Columns::CurrentPercentageAnnual,
  &Columns::StatedProfit,   &Columns::StatedPercentage,    &Columns::StatedPercentageAnnual,
  &Columns::PotentialYield, &Columns::PotentialPercentage, &Columns::PotentialPercentageAnnual};
// A node in any of these columns defaults to a decreasing-position operation in
// GetCategoryInfoByNode.
constexpr ColGetter BringOutCols[] = {&Columns::BringOut, &Columns::BringOutAmount, &Columns::BringOutPlan,
                                      &Columns::BringOutAmountPlan};
// The columns operations write into besides the opening and following ones.
constexpr ColGetter OperationCols[] = {&Columns::BringIn,
                                       &Columns::BringInAmount,
                                       &Columns::BringOut,
                                       &Columns::BringOutAmount,
                                       &Columns::AccumulatedInterest,
                                       &Columns::AccumulatedInterestSum,
                                       &Columns::AccumulatedFee,
                                       &Columns::AccumulatedFeeSum,
                                       &Columns::CapitalizedAmount,
                                       &Columns::BringInPlan,
                                       &Columns::BringInAmountPlan,
                                       &Columns::BringOutPlan,
                                       &Columns::BringOutAmountPlan,
                                       &Columns::AccumulatedInterestPlan,
                                       &Columns::AccumulatedInterestSumPlan,
                                       &Columns::AccumulatedFeePlan,
                                       &Columns::AccumulatedFeeSumPlan,
                                       &Columns::CapitalizedAmountPlan};

// True only when the last part of the row's appointment is the dummy mark's name; a null row is
// never a placeholder.
bool IsPlaceholder(const TsxCustomRow* ARow)
{
  return ARow && sxSameCode(TsxAppointmentsList::LastPart(ARow->Appointment()), sxAppointments::appMark_Dummy.Name);
}

// The size check comes first, so left() always cuts exactly as many bytes as the prefix holds
// before sxSameCode compares them.
bool StartsWithIgnoringCase(const QByteArray& AText, const QByteArray& APrefix)
{
  return AText.size() >= APrefix.size() && sxSameCode(AText.left(APrefix.size()), APrefix);
}

// Compares by column pointer against each getter's result on AColumns; a null ACol never matches.
template <std::size_t N>
bool InColumns(const Columns* AColumns, const TsxCustomCol* ACol, const ColGetter (&AGetters)[N])
{
  for (ColGetter getter : AGetters)
    if (ACol && (AColumns->*getter)() == ACol)
      return true;
  return false;
}

// Rows that are not configurable, or that have no user config, report reqUnknown, so the callers'
// reqRequired tests fail for them.
TsxRequiredAttribute QuantitativeAccountingOf(TsxCustomRow* ARow)
{
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow);
  TsxCategoryRowConfig* config = row ? row->UserConfig() : nullptr;
  return config ? config->QuantitativeAccounting() : TsxRequiredAttribute::reqUnknown;
}

} // namespace

// --- construction --------------------------------------------------------------------------

TsxPortfolioControl::TsxPortfolioControl(QWidget* AParent) : TsxPortfolioControlGrid(AParent)
{
  // The owner list stays sorted and silently drops duplicate entries added to it.
  FUnusedInstrumentOwners.SetSorted(true);
  FUnusedInstrumentOwners.SetDuplicates(TsxDuplicates::dupIgnore);
}

// The repository is cleared and released before the factory because it was created with the
// factory's raw pointer.
TsxPortfolioControl::~TsxPortfolioControl()
{
  if (FEntityRepository)
    FEntityRepository->Clear();
  FEntityRepository.reset();
  FEntityFactory.reset();
}

// Order matters: the base grid first, then the factory, then the repository built on that factory.
// The hand-over's Control is set so worker-thread rate notices can reach this control, and the
// value handlers are installed on the columns.
void TsxPortfolioControl::init()
{
  TsxPortfolioControlGrid::init();
  FEntityFactory = CreateEntityFactory();
  FEntityRepository = TsxEntityRepository::Create(FEntityFactory.get());
  FRateHandOver->Control = this;
  SetRowClass(&sxNewRow<TsxPortfolioCategoryRow>);
  SetCategorySorterClass(&sxNewSorter<TsxPortfolioControlCategorySorter>);
  sxPortfolioValueHandlers::Install(PortfolioColumns());
}

// Control and Queue are reset under the same lock HandOver takes, so a worker either queues before
// this point or finds no control afterwards. A hand-over that was already posted then finds an
// empty queue.
void TsxPortfolioControl::teardown()
{
  if (FEntityRepository)
    FEntityRepository->Clear();
  {
    // Handlers that workers still hold find no control from now on.
    std::lock_guard guard(FRateHandOver->Lock);
    FRateHandOver->Control = nullptr;
    FRateHandOver->Queue.clear();
  }
  TsxPortfolioControlGrid::teardown();
}

// Kept as a separate step so that init can build the repository on whatever factory this returns.
std::unique_ptr<TsxCustomEntityFactory> TsxPortfolioControl::CreateEntityFactory()
{
  return std::make_unique<TsxMoneyEntityFactory>(this);
}

// --- instrument lists ----------------------------------------------------------------------

void TsxPortfolioControl::ReplaceList(TsxCustomMoneyInstrumentList*& AField, TsxCustomMoneyInstrumentList* AValue)
{
  // The same list again keeps its handler and does not replay its rates.
  if (AValue == AField)
    return;
  // The old list stops calling its handler into the rows.
  if (AField)
    AField->SetOnInstrumentUpdated(nullptr);
  AField = AValue;
  // Replays the new list's instruments through that list's own current handler; a list with no
  // handler changes nothing.
  SetCurrentInstrumentRateInRows(AValue);
}

void TsxPortfolioControl::SetMutualFundsList(TsxCustomMoneyInstrumentList* AValue)
{
  ReplaceList(FMutualFundsList, AValue);
}

void TsxPortfolioControl::SetSecuritiesList(TsxCustomMoneyInstrumentList* AValue)
{
  ReplaceList(FSecuritiesList, AValue);
}

// The metals list lets go of the old list's handler as the others do: left in place, a list
// the portfolio no longer follows would go on writing its rates into the rows.
void TsxPortfolioControl::SetMetalsList(TsxCustomMoneyInstrumentList* AValue)
{
  ReplaceList(FMetalsList, AValue);
}

// Replays every instrument of AList through the list's OnInstrumentUpdated handler, so that
// handler, not this method, decides which rows change. Locks are taken in the order grid items,
// grid data, list items. International lists pass their default owner for every instrument, which
// is the only owner ApplyInstrumentRate accepts for them.
void TsxPortfolioControl::SetCurrentInstrumentRateInRows(TsxCustomMoneyInstrumentList* AList)
{
  if (!AList)
    return;
  TsxItemsLockGuard itemsLock(*this);
  TsxDataLockGuard dataLock(*this);
  const TsxOnItemByIDChangedEvent handler = AList->OnInstrumentUpdated();
  if (!handler)
    return;
  TsxItemsLockGuard listLock(*AList);
  const bool international = dynamic_cast<TsxInternationalInstrumentList*>(AList) != nullptr;
  const QByteArray defaultOwner = AList->DefaultOwner();
  // Runs from the last index down to 0; null entries are skipped.
  for (int i = AList->Count() - 1; i >= 0; --i)
    if (const TsxCustomMoneyInstrument* instrument = AList->GetInstruments(i))
      handler(instrument->ID(), international ? defaultOwner : instrument->OwnerCode());
}

// The lambda copies the shared_ptr to the hand-over and not this, so a handler held by a list
// after teardown sees Control null and does nothing.
TsxOnItemByIDChangedEvent TsxPortfolioControl::InstrumentUpdatedHandler(TsxCustomMoneyInstrumentList* AList)
{
  return [handOver = FRateHandOver, AList](const QUuid& AID, const QByteArray& AOwner) {
    HandOver(handOver, AList, AID, AOwner);
  };
}

// Routes a direct call through the same thread check as a list's handler.
void TsxPortfolioControl::QueueInstrumentRate(TsxCustomMoneyInstrumentList* AList, const QUuid& AID,
                                              const QByteArray& AOwnerCode)
{
  HandOver(FRateHandOver, AList, AID, AOwnerCode);
}

// The hand-over is read under its lock; a null Control drops the notice. On a foreign thread the
// triple is queued and at most one ApplyQueuedRates is posted until it runs. On the control's
// thread the rate is applied at once, after the lock is released, so the grid and list locks are
// never taken while the hand-over lock is held.
void TsxPortfolioControl::HandOver(const std::shared_ptr<TsxRateHandOver>& AHandOver,
                                   TsxCustomMoneyInstrumentList* AList, const QUuid& AID, const QByteArray& AOwnerCode)
{
  TsxPortfolioControl* control = nullptr;
  {
    std::lock_guard guard(AHandOver->Lock);
    control = AHandOver->Control;
    if (!control)
      return;
    // QObject::thread() is the thread the control lives in; any other calling thread counts as a
    // worker.
    if (QThread::currentThread() != control->thread()) {
      AHandOver->Queue.push_back({AList, AID, AOwnerCode});
      // One hand-over carries every pair queued until it runs; it is dropped with the grid.
      if (!AHandOver->Posted) {
        AHandOver->Posted = true;
        // With control as the context object and a queued connection, the lambda runs later in the
        // control's event loop.
        QMetaObject::invokeMethod(
          control, [control] { control->ApplyQueuedRates(); }, Qt::QueuedConnection);
      }
      return;
    }
  }
  // The GUI thread: the control cannot go while this runs.
  control->ApplyInstrumentRate(AList, AID, AOwnerCode);
}

// A snapshot under the lock; workers may add more right after it is taken.
int TsxPortfolioControl::PendingRateCount()
{
  std::lock_guard guard(FRateHandOver->Lock);
  return static_cast<int>(FRateHandOver->Queue.size());
}

// The queue is swapped out and Posted is cleared in one locked step, so any rate queued while this
// batch applies posts a fresh call instead of being lost. The whole batch runs under one update
// guard and one items lock.
void TsxPortfolioControl::ApplyQueuedRates()
{
  std::vector<TsxQueuedRate> queued;
  {
    std::lock_guard guard(FRateHandOver->Lock);
    queued.swap(FRateHandOver->Queue);
    FRateHandOver->Posted = false;
  }
  // An empty batch, or a grid being destroyed, returns without touching any row.
  if (queued.empty() || RefreshGridState().Contains(TsxGridStates::gsDestroying))
    return;
  TsxUpdateGuard update(*this);
  TsxItemsLockGuard lock(*this);
  for (const TsxQueuedRate& rate : queued)
    ApplyInstrumentRate(rate.List, rate.ID, rate.Owner);
}

// Only the grid's currency list and the three instrument lists are accepted; null never is.
bool TsxPortfolioControl::IsKnownList(const TsxCustomMoneyInstrumentList* AList) const
{
  return AList &&
         (AList == Currencies() || AList == FMutualFundsList || AList == FSecuritiesList || AList == FMetalsList);
}

// Maps each instrument list to its kind row under investments; the currency list, an unknown list
// or a missing investments group give null.
TsxCustomRow* TsxPortfolioControl::KindQuotedBy(const TsxCustomMoneyInstrumentList* AList) const
{
  if (!Investments())
    return nullptr;
  if (AList == FMutualFundsList)
    return Investments()->MutualFunds();
  if (AList == FSecuritiesList)
    return Investments()->Securities();
  if (AList == FMetalsList)
    return Investments()->PreciousMetals();
  return nullptr;
}

// Reads the instrument's code, owner and rate under the list lock, then releases it before any row
// is changed. Currency rates go to leaf rows held in that currency, and instrument rates go to the
// leaf rows under the list's kind whose appointment names that owner and code.
void TsxPortfolioControl::ApplyInstrumentRate(TsxCustomMoneyInstrumentList* AList, const QUuid& AID,
                                              const QByteArray& AOwnerCode)
{
  // Nothing is written when there is no rate column.
  if (!IsKnownList(AList) || !PortfolioColumns()->Rate())
    return;
  TsxUpdateGuard update(*this);
  TsxItemsLockGuard itemsLock(*this);
  TsxDataLockGuard dataLock(*this);
  double rate = 0;
  QByteArray code;
  QByteArray owner;
  {
    TsxItemsLockGuard listLock(*AList);
    // An ID that is not in the list gives index -1 and no change.
    const int index = AList->IndexOfID(AID);
    const TsxCustomMoneyInstrument* instrument = index >= 0 ? AList->GetInstruments(index) : nullptr;
    if (!instrument)
      return;
    code = instrument->Code();
    // For international instruments an empty owner means the default owner; the rate is then read
    // for that owner through GetRateEx.
    if (const auto* international = dynamic_cast<const TsxInternationalInstrument*>(instrument)) {
      owner = AOwnerCode.isEmpty() ? AList->DefaultOwner() : AOwnerCode;
      // Rows follow the rate of the list's own quoting party.
      if (!sxSameCode(owner, AList->DefaultOwner()))
        return;
      rate = international->GetRateEx(owner);
    } else {
      owner = instrument->OwnerCode();
      rate = instrument->Rate();
    }
  }
  // Looked up before the currency branch; for the currency list it is null and unused.
  TsxCustomRow* kind = KindQuotedBy(AList);
  // In the currency branch placeholders, parents, rows counted by quantity, rows priced by the
  // user and anything under Actives keep their own rate.
  if (AList == Currencies()) {
    // Holdings counted in money in that currency take its rate.
    for (int r = RowCount() - 1; r >= 0; --r) {
      auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(GetRow(r));
      if (!row || row->HasChildRows() || IsPlaceholder(row) || row->CurrencyID() != AID)
        continue;
      if (QuantitativeAccountingOf(row) == TsxRequiredAttribute::reqRequired || IsPricedByUser(row) ||
          IsRowUnder(row, Actives()))
        continue;
      if (TsxCustomNode* node = NodeOf(row, PortfolioColumns()->Rate()))
        node->SetValue(rate);
    }
    return;
  }
  if (!kind)
    return;
  // Holdings of the instrument are coded "<kind>:<owner>:<code>", maybe with more after it.
  const QByteArray prefix = kind->Appointment() + ':' + owner + ':' + code;
  for (int r = RowCount() - 1; r >= 0; --r) {
    TsxCustomRow* row = GetRow(r);
    // Only leaf rows strictly below the kind row are candidates.
    if (!row || row->HasChildRows() || !IsRowUnder(row, kind) || row == kind)
      continue;
    const QByteArray rowCode = row->Appointment();
    // Either the code equals the prefix, or the prefix is followed by a ':' separator.
    if (!StartsWithIgnoringCase(rowCode, prefix) || (rowCode.size() > prefix.size() && rowCode[prefix.size()] != ':'))
      continue;
    if (TsxCustomNode* node = NodeOf(row, PortfolioColumns()->Rate()))
      node->SetValue(rate);
  }
}

// --- holdings ------------------------------------------------------------------------------

QUuid TsxPortfolioControl::MainCurrencyID() const
{
  // A null UUID when the grid has no currency list or that list has no main currency.
  const TsxCurrencyList* list = GridCurrencyList();
  const TsxCurrency* main = list ? list->MainCurrency() : nullptr;
  return main ? main->ID() : QUuid();
}

// False when there is no investments group; otherwise true for any row under the mutual funds,
// securities or precious metals kind.
bool TsxPortfolioControl::IsAutoPricedCategory(const TsxCustomRow* ARow) const
{
  const TsxPortfolioGroupInvestments* investments = Investments();
  return investments && (IsRowUnder(ARow, investments->MutualFunds()) || IsRowUnder(ARow, investments->Securities()) ||
                         IsRowUnder(ARow, investments->PreciousMetals()));
}

// Placeholders carry the main currency like every new row; a kind is no holding either. Either
// taken for a holding, the cash-account rule would "show" it and add no account.
int TsxPortfolioControl::IndexOfCurrency(const QUuid& ACurrencyID, TsxCustomRow* ACategory) const
{
  // Top-level rows (with no parent), childless rows and a null currency give -1. The search runs
  // from the last child, so the highest matching index wins.
  auto* category = dynamic_cast<TsxTreeRow*>(ACategory);
  if (!category || !category->HasParentRow() || !category->HasChildRows() || ACurrencyID.isNull())
    return -1;
  for (int i = category->ChildRowsCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TsxMoneyCategoryRow*>(category->ChildRow(i));
    if (child && !child->HasChildRows() && !IsPlaceholder(child) && child->CurrencyID() == ACurrencyID)
      return i;
  }
  return -1;
}

// Searches recursively, and the index returned belongs to the deepest category that holds the
// match, not always to ACategory. Only visible holdings whose user config is not hidden count as
// in use.
int TsxPortfolioControl::IndexOfCurrencyInUse(const QUuid& ACurrencyID, TsxCustomRow* ACategory) const
{
  auto* category = dynamic_cast<TsxTreeRow*>(ACategory);
  if (!category || !category->HasParentRow() || !category->HasChildRows() || ACurrencyID.isNull())
    return -1;
  for (int i = category->ChildRowsCount() - 1; i >= 0; --i) {
    TsxTreeRow* child = category->ChildRow(i);
    if (!child || IsPlaceholder(child))
      continue;
    if (child->HasChildRows()) {
      if (const int inner = IndexOfCurrencyInUse(ACurrencyID, child); inner >= 0)
        return inner;
      continue;
    }
    auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(child);
    if (holding && holding->CurrencyID() == ACurrencyID && holding->Visible() &&
        !(holding->HasUserConfig() && holding->UserConfig()->Hidden()))
      return i;
  }
  return -1;
}

// Works in three steps: an account in use means nothing to do, a hidden account is shown again,
// and otherwise a new cash account is added. Both the cash row and the accounts group are searched
// at each step.
void TsxPortfolioControl::CheckForMainCurrencyDefaultAccount()
{
  TsxPortfolioGroupAccounts* accounts = AccountCurrents();
  TsxConfigurableMoneyCategoryRow* cash = accounts ? accounts->Cash() : nullptr;
  // Without a cash row or a main currency nothing is checked or added.
  const QUuid main = MainCurrencyID();
  if (!cash || main.isNull())
    return;
  // 1. one in use is enough
  if (IndexOfCurrencyInUse(main, cash) >= 0 || IndexOfCurrencyInUse(main, accounts) >= 0)
    return;
  // 2. a hidden one is shown again
  for (TsxTreeRow* parent : {static_cast<TsxTreeRow*>(cash), static_cast<TsxTreeRow*>(accounts)})
    if (const int index = IndexOfCurrency(main, parent); index >= 0) {
      // The method returns once a row is found, even when that row has no config to unhide.
      if (auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(parent->ChildRow(index)))
        if (TsxCategoryRowConfig* config = row->UserConfig())
          config->SetHidden(false);
      return;
    }
  // 3. else a new cash account
  const TsxCurrencyList* list = GridCurrencyList();
  const TsxCurrency* currency = list ? list->MainCurrency() : nullptr;
  // An appointment names one row: the account first coded after this currency may still be
  // there, relabelled into another one by an earlier change and holding its operations. Given
  // the same code, the file would keep two rows of it and a later open take one for the other.
  QByteArray code = cash->Appointment() + ':' + (currency ? currency->Code() : QByteArray());
  if (RowByAppointment(code)) {
    int n = 2;
    while (RowByAppointment(sxNumberedCode(code, n)))
      ++n;
    code = sxNumberedCode(code, n);
  }
  // The appointment pairs the free code with the fixed cash-account title.
  const TsxAppointment appointment{code, QStringLiteral("Наличные")};
  // AddNewRow returns an index; the row is used only if it is a portfolio holding.
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(GetRow(AddNewRow(&appointment, cash)));
  if (!row)
    return;
  // The new account is visible, in the main currency, marked as added by the user, not hidden, and
  // never counted by quantity.
  row->SetVisible(true);
  row->SetCurrencyID(main);
  row->SetUserbyAdded(true);
  if (TsxCategoryRowConfig* config = row->UserConfig()) {
    config->SetHidden(false);
    config->SetQuantitativeAccounting(TsxRequiredAttribute::reqForbidden);
  }
  // Marks the grid changed so the new account is saved.
  SetDataChanged();
}

// Entries are stored as "code=title" and looked up by their name part, so the same code registers
// and notifies only once.
void TsxPortfolioControl::RegisterNewPortfolioInstrumentOwner(const QByteArray& AOwnerCode, const QString& AOwnerTitle)
{
  if (FUnusedInstrumentOwners.IndexOfName(AOwnerCode) >= 0)
    return;
  FUnusedInstrumentOwners.Add(QString::fromLatin1(AOwnerCode) + QLatin1Char('=') + AOwnerTitle);
  if (FOnNewPortfolioInstrumentOwner)
    FOnNewPortfolioInstrumentOwner(AOwnerCode, AOwnerTitle);
}

// Titles are compared case-insensitively and must come with an equal currency; AExceptRow never
// matches. A tree-row parent limits the search to its direct children, while any other parent,
// null included, searches the whole grid; in both cases the highest index wins.
TsxCustomRow* TsxPortfolioControl::RowByTitleAndCurrency(const QString& ATitle, const QUuid& ACurrencyID,
                                                         TsxCustomRow* AParent, TsxCustomRow* AExceptRow)
{
  TsxItemsLockGuard lock(*this);
  const auto matches = [&](TsxCustomRow* ARow) {
    auto* row = dynamic_cast<TsxMoneyCategoryRow*>(ARow);
    return row && row != AExceptRow && row->CurrencyID() == ACurrencyID &&
           QString::compare(row->UserDefinedTitle(), ATitle, Qt::CaseInsensitive) == 0;
  };
  if (auto* parent = dynamic_cast<TsxTreeRow*>(AParent)) {
    for (int i = parent->ChildRowsCount() - 1; i >= 0; --i)
      if (matches(parent->ChildRow(i)))
        return parent->ChildRow(i);
    return nullptr;
  }
  for (int r = RowCount() - 1; r >= 0; --r)
    if (matches(GetRow(r)))
      return GetRow(r);
  return nullptr;
}

// A code that already starts with the row's own code plus ':' is used as given; otherwise it
// becomes own:code: and only deeper codes match. Example: row "P" with "X" looks for children
// starting "P:X:". A child counts as in use when it cannot be removed.
bool TsxPortfolioControl::IsAppointmentInUse(TsxCustomRow* ARow, const QByteArray& AAppointment)
{
  auto* row = dynamic_cast<TsxTreeRow*>(ARow);
  if (!row || !row->HasChildRows() || AAppointment.isEmpty())
    return false;
  const QByteArray own = row->Appointment();
  const QByteArray full =
    StartsWithIgnoringCase(AAppointment, own + ':') ? AAppointment : own + ':' + AAppointment + ':';
  TsxListOfRows* children = row->ChildRows();
  TsxItemsLockGuard lock(*children);
  for (int i = children->Count() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TsxPortfolioCategoryRow*>(children->GetRow(i));
    if (child && StartsWithIgnoringCase(child->Appointment(), full) && !child->IsRemovable())
      return true;
  }
  return false;
}

// Example: row "P" with "X" matches the child "P:X" exactly, or with AStartsWith any child
// starting "P:X:". A match counts only when that child is shown.
bool TsxPortfolioControl::IsAppointmentShown(TsxCustomRow* ARow, const QByteArray& AAppointment, bool AStartsWith)
{
  auto* row = dynamic_cast<TsxTreeRow*>(ARow);
  if (!row || !row->HasChildRows() || AAppointment.isEmpty())
    return false;
  const QByteArray own = row->Appointment();
  QByteArray full = StartsWithIgnoringCase(AAppointment, own + ':') ? AAppointment : own + ':' + AAppointment;
  if (AStartsWith)
    full += ':';
  TsxListOfRows* children = row->ChildRows();
  TsxItemsLockGuard lock(*children);
  for (int i = children->Count() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TsxPortfolioCategoryRow*>(children->GetRow(i));
    if (!child)
      continue;
    const QByteArray code = child->Appointment();
    const bool matches = AStartsWith ? StartsWithIgnoringCase(code, full) : sxSameCode(code, full);
    if (matches && child->IsShown())
      return true;
  }
  return false;
}

// --- category grid answers -----------------------------------------------------------------

int TsxPortfolioControl::GetCategoryAggregationKind(TsxCustomRow* ACategory)
{
  // Only direct children of the credits group aggregate with a minus sign; every other category
  // adds.
  const bool loan = ACategory && Credits() && ACategory->GetParentRow() == Credits();
  return static_cast<int>(loan ? VA::vaSubstract : VA::vaAdd);
}

// Starts from the base grid's answer, then sets the holding, the unit price and, through linked
// categories, the category. Auto-priced kinds always take the rate as unit price. Other holdings
// take it only when it is above 1, the row is counted by quantity, and the column is not an
// interest or fee column.
void TsxPortfolioControl::GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo)
{
  TsxPortfolioControlGrid::GetCategoryInfoByNode(ANode, AInfo);
  if (!ANode)
    return;
  TsxCustomRow* row = ANode->Row();
  if (!row)
    return;
  const Columns* columns = PortfolioColumns();
  const TsxCustomCol* col = ANode->Col();
  // 1. the holding
  AInfo.PortfolioCategoryID = row->ID();
  // 2. the unit price
  if (TsxCustomNode* rateNode = NodeOf(row, columns->Rate())) {
    const double rate = rateNode->Value();
    if (IsAutoPricedCategory(row))
      AInfo.UnitPrice = rate;
    else if (rate > 1 && dynamic_cast<TsxPortfolioCategoryRow*>(row) &&
             QuantitativeAccountingOf(row) == TsxRequiredAttribute::reqRequired &&
             !InColumns(columns, col, InterestAndFeeCols))
      AInfo.UnitPrice = rate;
  }
  // 3. the row whose linked categories decide
  auto* category = dynamic_cast<TsxCategoryRow*>(row);
  TsxCategoryRow* linked = nullptr;
  // The row's own linked categories win; otherwise its parent's are used, and with neither the
  // category stays as the base grid left it.
  if (category && category->LinkedCategoryCount() > 0)
    linked = category;
  else if (auto* parent = dynamic_cast<TsxCategoryRow*>(row->GetParentRow());
           parent && parent->LinkedCategoryCount() > 0)
    linked = parent;
  if (!linked)
    return;
  TsxCategoryRow* found = nullptr;
  // Interest defaults to a decreasing-position operation under credits and to incomes elsewhere,
  // but a type already set is kept.
  if (InColumns(columns, col, InterestCols)) {
    // 4. interest
    if (AInfo.OperationType == MOT::mtpUnknown)
      AInfo.OperationType = IsRowUnder(row, Credits()) ? MOT::mtpPortfolioDecPos : MOT::mtpIncomes;
    found = linked->GetLinkedCategoryByOpType(AInfo.OperationType);
  } else if (InColumns(columns, col, FeeCols)) {
    // 5. fees
    if (AInfo.OperationType == MOT::mtpUnknown)
      AInfo.OperationType = MOT::mtpExpenses;
    // The lookup uses the operation type that applies, whether it was preset or just defaulted.
    found = linked->GetLinkedCategoryByOpType(AInfo.OperationType);
  } else if (AInfo.OperationType == MOT::mtpUnknown) {
    // 6. money in or out
    AInfo.OperationType = InColumns(columns, col, BringOutCols) ? MOT::mtpPortfolioDecPos : MOT::mtpPortfolioIncPos;
    // Only an unknown type is replaced here, and the lookup itself uses mtpPortfolioUnknown. A
    // preset type outside interest and fee columns leaves found null.
    found = linked->GetLinkedCategoryByOpType(MOT::mtpPortfolioUnknown);
  }
  // 7.
  if (found)
    AInfo.CategoryID = found->ID();
}

// --- the stated figures --------------------------------------------------------------------

void TsxPortfolioControl::AfterFullRecalc()
{
  // The stated figures are published for the whole grid only after the base recalculation has
  // finished.
  TsxPortfolioControlGrid::AfterFullRecalc();
  sxPortfolioValueHandlers::PublishStatedFigures(this, PortfolioColumns());
}

// The limit is taken and cleared before publishing, so each limit serves a single end of update.
// Nothing is published while loading, destroying or cleared, and the base call always runs last.
void TsxPortfolioControl::AfterEndUpdate()
{
  std::optional<std::vector<const TsxCustomRow*>> only;
  only.swap(FStatedFiguresOnly);
  if (!IsLoadingOrDestroying() && !IsCleared()) {
    if (only) {
      for (const TsxCustomRow* row : *only)
        sxPortfolioValueHandlers::PublishStatedFigures(dynamic_cast<const TsxPortfolioGridCategoryRow*>(row),
                                                       PortfolioColumns());
    } else
      sxPortfolioValueHandlers::PublishStatedFigures(this, PortfolioColumns());
  }
  TsxPortfolioControlGrid::AfterEndUpdate();
}

// Takes effect only in the outermost update (count 1); a nested call is ignored, so the whole grid
// is published as usual. Each row and its ancestors in this grid are collected without duplicates.
// Example: holding A under group G gives [A, G].
void TsxPortfolioControl::LimitStatedFiguresTo(std::vector<const TsxCustomRow*> ARows)
{
  if (UpdateCount() != 1)
    return;
  std::vector<const TsxCustomRow*> rows;
  for (const TsxCustomRow* row : ARows)
    for (; row && row->OwnerGrid() == this; row = row->GetParentRow())
      if (std::find(rows.begin(), rows.end(), row) == rows.end())
        rows.push_back(row);
  FStatedFiguresOnly = std::move(rows);
}

// --- structure -----------------------------------------------------------------------------

void TsxPortfolioControl::SetDefaultStruct()
{
  // The repository is emptied before the base rebuilds the rows it tracks.
  if (FEntityRepository)
    FEntityRepository->Clear();
  TsxPortfolioControlGrid::SetDefaultStruct();
  // Invest results from the columns are passed on to FOnInvestResultComputed when it is set.
  PortfolioColumns()->SetOnInvestResultComputed([this](int ARowIndex, double AValue) {
    if (FOnInvestResultComputed)
      FOnInvestResultComputed(ARowIndex, AValue);
  });
  const std::initializer_list<TsxCustomAccountingGroup*> groups = {Investments(), Actives(), Credits(),
                                                                   AccountCurrents()};
  for (TsxCustomAccountingGroup* group : groups) {
    if (!group)
      continue;
    // Covers each group row and its direct children; a missing group is skipped.
    DoLinkPeriodRestCalcSums(RowIndexOf(group));
    for (int i = group->ChildRowsCount() - 1; i >= 0; --i)
      DoLinkPeriodRestCalcSums(RowIndexOf(group->ChildRow(i)));
  }
  for (TsxCustomAccountingGroup* group : groups) {
    if (!group)
      continue;
    for (int i = group->ChildRowsCount() - 1; i >= 0; --i) {
      auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(group->ChildRow(i));
      // Visible, officially added children get a configurable title.
      if (child && child->Visible() && child->OfficiallyAdded()) {
        TsxCategoryRowConfigProperties properties = child->ConfigurableProperties();
        properties.Include(CFP::cfpTitle);
        child->SetConfigurableProperties(properties);
      }
    }
  }
  // Installs the currency and rate text handlers on the current column objects.
  InstallTextHandlers();
}

// The currency column shows the row's currency abbreviation. The rate column appends it, after a
// space, to non-empty text, but only for holdings counted by quantity and not held in the main
// currency.
void TsxPortfolioControl::InstallTextHandlers()
{
  Columns* columns = PortfolioColumns();
  if (TsxVisualCol* currency = columns->Currency())
    currency->SetOnGetNodeText([](TsxCustomNode* ANode, QString& AText) {
      if (const auto* row = dynamic_cast<const TsxMoneyCategoryRow*>(ANode ? ANode->Row() : nullptr))
        AText = row->CurrencyAbbr();
    });
  if (TsxVisualCol* rate = columns->Rate())
    rate->SetOnGetNodeText([this](TsxCustomNode* ANode, QString& AText) {
      auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(ANode ? ANode->Row() : nullptr);
      if (!row || AText.isEmpty() || !Currencies() ||
          QuantitativeAccountingOf(row) != TsxRequiredAttribute::reqRequired || row->CurrencyID() == MainCurrencyID())
        return;
      AText += QLatin1Char(' ') + row->CurrencyAbbr();
    });
}

// Incoming rests feed the first plan and fact period columns, and each period k then feeds k+1 in
// both plan and fact. Example: with 3 periods the links are 2→3 and 1→2. A negative column index
// yields no node and no link.
void TsxPortfolioControl::LinkPeriodRests(int ARowIndex)
{
  TsxCustomRow* row = GetRow(ARowIndex);
  TsxPeriodController* controller = PeriodController();
  Columns* columns = PortfolioColumns();
  if (!row || !controller)
    return;
  const int periods = controller->PeriodValuesCount();
  const auto node = [&](int ACol) { return ACol >= 0 ? row->GetNode(ACol) : nullptr; };
  if (TsxCustomNode* rests = NodeOf(row, columns->Incoming_Rests())) {
    if (TsxCustomNode* plan = node(columns->PeriodPlanCol(1)))
      rests->RegisterAtSummaryNode(plan, VA::vaAdd, false);
    if (TsxCustomNode* fact = node(columns->PeriodFactCol(1)))
      rests->RegisterAtSummaryNode(fact, VA::vaAdd, false);
  }
  for (int k = periods - 1; k >= 1; --k)
    for (const bool plan : {true, false}) {
      TsxCustomNode* from = node(plan ? columns->PeriodPlanCol(k) : columns->PeriodFactCol(k));
      TsxCustomNode* to = node(plan ? columns->PeriodPlanCol(k + 1) : columns->PeriodFactCol(k + 1));
      if (from && to)
        from->RegisterAtSummaryNode(to, VA::vaAdd, false);
    }
}

// Order: column appointments are renewed, every list's rates are pushed into the rows, the
// main-currency account is ensured, and only then does the base finish the load.
void TsxPortfolioControl::DoConfigLoaded(QObject* ASender, const QString& AFileName)
{
  PortfolioColumns()->UpdateColAppointments();
  for (TsxCustomMoneyInstrumentList* list :
       {static_cast<TsxCustomMoneyInstrumentList*>(Currencies()), FMutualFundsList, FSecuritiesList, FMetalsList})
    if (list)
      SetCurrentInstrumentRateInRows(list);
  const bool hadChanges = DataChanged();
  CheckForMainCurrencyDefaultAccount();
  // True only when the grid was unchanged before and the account check is what marked it.
  const bool accountAdded = !hadChanges && DataChanged();
  TsxPortfolioControlGrid::DoConfigLoaded(ASender, AFileName);
  // The end of a configuration load forgets the change marks: a cash account added here must
  // still be saved.
  if (accountAdded)
    SetDataChanged();
}

// --- wiring --------------------------------------------------------------------------------

void TsxPortfolioControl::GiveMainCurrency(TsxCustomRow* ARow)
{
  // Only money rows without a currency are filled, and never while cleared; the global currency
  // list supplies the main currency.
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(ARow);
  if (!row || !row->CurrencyID().isNull() || IsCleared())
    return;
  if (const TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency())
    row->SetCurrencyID(main->ID());
}

void TsxPortfolioControl::AfterAddRow(int AIndex)
{
  TsxPortfolioControlGrid::AfterAddRow(AIndex);
  TsxCustomRow* row = GetRow(AIndex);
  auto* money = dynamic_cast<TsxMoneyCategoryRow*>(row);
  Columns* columns = PortfolioColumns();
  // Index 0 is skipped. The rest of the set-up applies only to money rows still without a
  // currency, and only when a rate column exists.
  if (AIndex > 0 && money && money->CurrencyID().isNull() && columns->Rate() && !IsCleared()) {
    TsxCustomNode* rate = NodeOf(row, columns->Rate());
    if (rate) {
      // The rate node becomes a quote and is registered with vaNone into the row's current sum.
      rate->SetValueType(NVT::ndvQuote);
      rate->RegisterAtSummaryNode(NodeOf(row, columns->CurrentSum()), VA::vaNone, false);
    }
    GiveMainCurrency(row);
    LinkPeriodRests(AIndex);
  }
  // Every configurable row, whether newly set up or not, reports later currency changes to
  // RowCurrencyChanged.
  if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row))
    configurable->SetOnCurrencyIDChanged(
      [this](TsxConfigurableMoneyCategoryRow* ASender, int) { RowCurrencyChanged(ASender); });
}

void TsxPortfolioControl::RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow,
                                           TsxCustomRow* AChildRow)
{
  TsxPortfolioControlGrid::RowParentChanged(AOldParentRow, AParentRow, AChildRow);
  // Detaching from a parent changes nothing here; only holdings that get a parent are wired.
  if (!AParentRow)
    return;
  if (auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(AChildRow))
    WireHolding(holding, AParentRow);
}

void TsxPortfolioControl::WireHolding(TsxPortfolioCategoryRow* ARow, TsxCustomRow* AParent)
{
  Columns* columns = PortfolioColumns();
  // A row made with its parent lost the currency its creation gave it.
  GiveMainCurrency(ARow);
  // 1. the holding's nodes sum into the parent's
  const bool immediate = !IsReloaded();
  for (int c = ColCount() - 1; c >= 0; --c) {
    TsxCustomCol* col = GetCol(c);
    TsxCustomNode* summary = AParent->GetNode(c);
    TsxCustomNode* node = ARow->GetNode(c);
    if (!col || !summary || !node)
      continue;
    const NVT type = col->NodesValueType();
    // Text and date columns, columns without automatic group sums, and summaries marked as having
    // no sub-values take no part.
    if (type == NVT::ndvText || type == NVT::ndvDate || !col->AutoCalcGroups() ||
        summary->CalcType() == NDC::ndcNoSubValues)
      continue;
    summary->SetCalcType(NDC::ndcGroupSummary);
    // Columns from FixedColCount onward are periodic and sum through the periodic group rests
    // handler; fixed columns follow their column's own value handler.
    if (c >= Columns::FixedColCount)
      summary->SetOnGetValue(columns->CalcPeriodicGroupRestsSum());
    else
      summary->FollowColumnValueHandler(false);
    node->RegisterAtSummaryNode(immediate);
  }
  // 2. its own formulas
  RegisterFormulaNetwork(ARow);
  // 3. what its group makes of it
  DisableForGroup(ARow, AParent);
  // 4. a deposit's income route decides where its interest and withdrawals go
  if (Investments() && AParent == Investments()->Deposits())
    ARow->SetOnForceIncomeToIncomesChanged([this](TsxPortfolioCategoryRow* ASender) {
      // A change made during reload leaves the linked operations as they are.
      if (IsReloaded())
        return;
      RenewLinkedOperations(ASender, NodeOf(ASender, PortfolioColumns()->AccumulatedInterest()));
      RenewLinkedOperations(ASender, NodeOf(ASender, PortfolioColumns()->BringOut()));
    });
  // 5. (and the welfare of 3) what the user may configure
  AdjustConfigurableProperties(ARow);
}

// Under welfare, and under investments other than deposits and realty, users may no longer
// configure the title or the currency.
void TsxPortfolioControl::AdjustConfigurableProperties(TsxPortfolioCategoryRow* ARow)
{
  TsxCustomRow* parent = ARow ? ARow->GetParentRow() : nullptr;
  if (!parent)
    return;
  const bool welfare = Actives() && IsRowUnder(parent, Actives()->Welfare());
  const bool instrument = Investments() && IsRowUnder(parent, Investments()) &&
                          !IsRowUnder(parent, Investments()->Deposits()) &&
                          !IsRowUnder(parent, Investments()->Realty());
  if (!welfare && !instrument)
    return;
  TsxCategoryRowConfigProperties properties = ARow->ConfigurableProperties();
  properties.Exclude(CFP::cfpTitle);
  properties.Exclude(CFP::cfpCurrency);
  ARow->SetConfigurableProperties(properties);
}

// A target or source column absent from the columns object is skipped, so a partial column set
// registers only the links it can.
void TsxPortfolioControl::RegisterFormulaNetwork(TsxCustomRow* ARow)
{
  Columns* columns = PortfolioColumns();
  for (const TsxTargetLinks& links : FormulaNetwork()) {
    TsxCustomNode* target = NodeOf(ARow, (columns->*links.Target)());
    if (!target)
      continue;
    for (const TsxLink& link : links.Sources)
      if (TsxCustomNode* source = NodeOf(ARow, (columns->*link.Source)()))
        source->RegisterAtSummaryNode(target, link.Kind, false);
  }
}

// Current accounts lose every yield column, and cash also loses interest and fees. Credits keep
// interest but make it read-only. Welfare disables interest and fees and marks those nodes as
// having no sub-values.
void TsxPortfolioControl::DisableForGroup(TsxPortfolioCategoryRow* ARow, TsxCustomRow* AParent)
{
  Columns* columns = PortfolioColumns();
  const auto each = [&](auto& AGetters, auto AChange) {
    for (ColGetter getter : AGetters)
      if (TsxCustomNode* node = NodeOf(ARow, (columns->*getter)()))
        AChange(node);
  };
  const auto disable = [](TsxCustomNode* ANode) { ANode->SetEnabled(false); };
  if (IsRowUnder(AParent, AccountCurrents())) {
    if (AParent == AccountCurrents()->Cash())
      each(InterestAndFeeCols, disable);
    each(YieldCols, disable);
  } else if (IsRowUnder(AParent, Credits())) {
    each(InterestCols, [](TsxCustomNode* ANode) { ANode->SetReadonly(true); });
  } else if (Actives() && IsRowUnder(AParent, Actives()->Welfare())) {
    each(InterestAndFeeCols, [](TsxCustomNode* ANode) {
      ANode->SetEnabled(false);
      ANode->SetCalcType(NDC::ndcNoSubValues);
    });
  }
}

// Copies the currency's code and title into the row. Its rate is also written unless the row is
// counted by quantity or lies under realty or actives. An ID missing from the grid's list changes
// nothing but the position mark.
void TsxPortfolioControl::RowCurrencyChanged(TsxConfigurableMoneyCategoryRow* ARow)
{
  const TsxCurrencyList* list = GridCurrencyList();
  const TsxCurrency* currency = list && ARow ? list->GetCurrencyByID(ARow->CurrencyID()) : nullptr;
  if (currency) {
    ARow->SetCurrencyCode(currency->Code());
    ARow->SetCurrencyName(currency->Title());
    if (QuantitativeAccountingOf(ARow) != TsxRequiredAttribute::reqRequired &&
        !(Investments() && IsRowUnder(ARow, Investments()->Realty())) && !IsRowUnder(ARow, Actives()))
      if (TsxCustomNode* rate = NodeOf(ARow, PortfolioColumns()->Rate()))
        rate->SetValue(currency->Rate());
  }
  if (ARow && !IsReloaded())
    ARow->SetPositionInvalidated();
}

// --- other hooks ---------------------------------------------------------------------------

void TsxPortfolioControl::RowLoaded(TsxCustomRow* ARow)
{
  TsxPortfolioControlGrid::RowLoaded(ARow);
  // Only holdings and money groups get an entity, and only when the row can also create instances
  // for it.
  if (!FEntityRepository || !(dynamic_cast<TsxPortfolioCategoryRow*>(ARow) || dynamic_cast<TsxMoneyGroup*>(ARow)))
    return;
  if (auto* factory = dynamic_cast<IsxEntityInstanceFactory*>(ARow))
    if (const std::shared_ptr<IsxEntity> entity = FEntityRepository->Add(ARow->ID()))
      FEntityRepository->CreateInstanceFor(entity, factory);
}

void TsxPortfolioControl::RowRemoving(int AIndex)
{
  TsxPortfolioControlGrid::RowRemoving(AIndex);
  // A grid being cleared leaves the repository alone, since BeforeClearGrid already emptied it.
  if (IsCleared() || !FEntityRepository)
    return;
  if (auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(GetRow(AIndex)))
    FEntityRepository->Del(row->ID(), this);
}

// Only leaf category rows are cleared. Column 0 is skipped, and fixed columns are cleared only
// when their appointment starts with Incoming_ or Following_. The operation columns and the
// internal link counter are cleared as well.
void TsxPortfolioControl::ClearRowValues(int AIndex)
{
  auto* row = dynamic_cast<TsxCategoryRow*>(GetRow(AIndex));
  if (!row || row->HasChildRows())
    return;
  const Columns* columns = PortfolioColumns();
  const auto clear = [&](TsxVisualCol* ACol) {
    if (TsxCustomNode* node = NodeOf(row, ACol))
      node->ClearNodesToSum();
  };
  for (int c = 1; c < Columns::FixedColCount && c < ColCount(); ++c) {
    const QByteArray code = GetCol(c)->Appointment();
    if (code.startsWith("Incoming_") || code.startsWith("Following_"))
      clear(dynamic_cast<TsxVisualCol*>(GetCol(c)));
  }
  for (ColGetter getter : OperationCols)
    clear((columns->*getter)());
  row->InternalLinksCounterClear();
}

void TsxPortfolioControl::BeforeClearGrid()
{
  // The repository is emptied before the base clears the rows its entities belong to.
  if (FEntityRepository)
    FEntityRepository->Clear();
  TsxPortfolioControlGrid::BeforeClearGrid();
}

bool TsxPortfolioControl::CanFocusNode(TsxCustomNode* ANode)
{
  if (!TsxPortfolioControlGrid::CanFocusNode(ANode))
    return false;
  TsxCustomRow* row = ANode->Row();
  // On top of the base rules, focus goes only to leaf rows under current accounts.
  return row && !row->HasChildRows() && IsRowUnder(row, AccountCurrents());
}

bool TsxPortfolioControl::CanDropNodeAt(int ACol, int ARow)
{
  // The node being dragged is checked against the target cell.
  return TsxPortfolioControlGrid::CanDropNodeAt(ACol, ARow) && AcceptsDrop(DragNode(), ACol, ARow);
}

bool TsxPortfolioControl::AcceptsDrop(TsxCustomNode* ADragged, int ACol, int ARow)
{
  TsxCustomRow* target = GetRow(ARow);
  TsxCustomCol* col = GetCol(ACol);
  TsxCustomRow* source = ADragged ? ADragged->Row() : nullptr;
  // A drop needs a target row, a column and a different source row, and one of the two rows must
  // lie under current accounts.
  if (!target || !col || !source || target == source)
    return false;
  if (!IsRowUnder(target, AccountCurrents()) && !IsRowUnder(source, AccountCurrents()))
    return false;
  if (target->Readonly())
    return false;
  const Columns* columns = PortfolioColumns();
  // The target row must be writable. Read-only columns refuse the drop, except CurrentAmount and
  // CurrentSum.
  if (col->Readonly() && col != columns->CurrentAmount() && col != columns->CurrentSum())
    return false;
  const auto* from = dynamic_cast<const TsxMoneyCategoryRow*>(source);
  const auto* to = dynamic_cast<const TsxMoneyCategoryRow*>(target);
  if (!from || !to)
    return false;
  const QUuid mainID = sxConstants::GlobalCurrencyList().MainCurrencyID();
  // Both rows must be money rows that share a currency, or one of them must be in the main
  // currency of the global list.
  return from->CurrencyID() == to->CurrencyID() || from->CurrencyID() == mainID || to->CurrencyID() == mainID;
}
