/*
 * Keeps private copies of the four global instrument lists (currencies, mutual funds, precious
 * metals, securities), hands them to the portfolio control and binds one quote feed to each. A
 * start runs the online probe; when the probe reaches the server, the chain is armed and the
 * currency feed starts. When that feed's run ends, the other three feeds start. Each list change
 * is raised as an event and reaches HandOver: on the updater's own thread it is applied at once,
 * and from a worker it is queued and applied later through one posted ApplyQueued. Apply copies
 * the instrument under the list's lock and then writes rates, titles and codes into the matching
 * grid rows. Workers reach the updater only through the shared state, whose Updater pointer
 * teardown clears under both locks.
 */
#include "online/sxPortfolioUpdater.h"

#include "core/sxAppointments.h"
#include "core/sxFloatRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxCustomNode.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "online/sxInstrumentRatesUpdater.h"
#include "online/sxOnlineChecker.h"
#include "online/sxWebDownloader.h"

#include <QMetaObject>
#include <QThread>

namespace {

// How long the updater, as it goes, waits for a probe it has told to stop.
constexpr int cCheckerWaitMilliseconds = 2000;

// The only owner whose quotes WriteSecurity takes into rows; quotes from any other owner are
// dropped there.
const QByteArray cMICEX = QByteArrayLiteral("MICEX");

// Renamed exchange tickers: owner, current code, former code.
struct TsxRenamedTicker
{
  const char* Owner;
  const char* Current;
  const char* Former;
};
// Read only by RenamedTicker, which compares owners and codes with sxSameCode and uses the first
// matching entry.
constexpr TsxRenamedTicker cRenamedTickers[] = {
  {"MICEX", "NVTK", "NOTK"},  {"MICEX", "IRAO", "IUES"},          {"MICEX", "SBER", "SBER03"},
  {"MICEX", "SBERP", "SBERP03"}, {"MICEX", "TATN", "RU14TATN3006"}, {"MICEX", "MTSS", "MTSI"},
};

// The currency feed's worker: after its run, however it ended, it says so.
class TsxChainedQuoteThread : public TsxQuoteUpdateThread
{
public:
  const char* className() const override { return "TsxChainedQuoteThread"; }
  // The handler is set under the inherited event lock, so it cannot race with Execute taking it
  // out.
  void SetOnRunEnded(std::function<void()> AHandler)
  {
    std::lock_guard guard(FEventLock);
    FOnRunEnded = std::move(AHandler);
  }

protected:
  // The handler is moved out under the lock and called outside it, so a handler that starts other
  // feeds never runs while the event lock is held. Because it is moved out, one setting fires at
  // most once.
  void Execute() override
  {
    TsxQuoteUpdateThread::Execute();
    std::function<void()> handler;
    {
      std::lock_guard guard(FEventLock);
      handler = std::move(FOnRunEnded);
    }
    if (handler)
      handler();
  }

private:
  std::function<void()> FOnRunEnded;
};

// The currency feed: its worker tells the updater when its run is over, so the other feeds
// follow whether the currencies were updated, up to date, failed or stopped.
class TsxChainedRatesUpdater : public TsxInstrumentRatesUpdater
{
public:
  // The thread class given to the base is not how this feed gets its worker; StartThread below
  // creates a TsxChainedQuoteThread itself.
  TsxChainedRatesUpdater(const QString& ADataURI, TsxCustomMoneyInstrumentList* AList, std::function<void()> AOnRunEnded)
    : TsxInstrumentRatesUpdater(nullptr, ADataURI, &sxCreateRatesThread<TsxQuoteUpdateThread>, AList),
      FOnRunEnded(std::move(AOnRunEnded))
  {}
  // Tears down while this derived object is still whole, so the worker's quote handler, which
  // captures this, is dropped before the feed is destroyed.
  ~TsxChainedRatesUpdater() override { teardown(); }

protected:
  // Calls TsxCustomUpdater::StartThread directly and skips TsxInstrumentRatesUpdater's, so the
  // only worker that runs is this chained one with its run-end notice.
  void StartThread() override
  {
    TsxCustomUpdater::StartThread();
    auto thread = TsxCustomThreadedClass::Create<TsxChainedQuoteThread>();
    thread->SetName(objectName() + QStringLiteral("Thread"));
    thread->SetDataURI(DataURI());
    // Each quote is written into the currency list under the list's items lock, and that list then
    // raises the events that HandOver receives.
    thread->SetOnRateReceived([this](const QByteArray& AOwnerCode, const QString& AOwnerName, double AValue,
                                     const QString& AName, const QByteArray& ACurrency, const QByteArray& ACode) {
      WriteRate(AOwnerCode, AOwnerName, AValue, AName, ACurrency, ACode);
    });
    // The notice is copied, not moved, because Execute takes it out; each start therefore gives
    // the new worker its own copy.
    thread->SetOnRunEnded(FOnRunEnded);
    RunThread(thread);
  }

private:
  std::function<void()> FOnRunEnded;
};

// The feed has no Qt owner; the returned pointer owns it. It is initialised here but does not
// start until StartOtherFeeds runs.
std::unique_ptr<TsxInstrumentRatesUpdater> MakeFeed(const QString& AName, const char* AFile,
                                                    TsxCustomMoneyInstrumentList* AList)
{
  auto feed = std::make_unique<TsxInstrumentRatesUpdater>(
    nullptr, TsxWebDownloader::LatestFileAddress(QString::fromLatin1(AFile)),
    &sxCreateRatesThread<TsxQuoteUpdateThread>, AList);
  feed->setObjectName(AName);
  feed->init();
  return feed;
}

// The child of the kind whose code is the kind's code, ":" and ACode.
TsxConfigurableMoneyCategoryRow* ChildByCode(TsxCustomRow* AKind, const QByteArray& ACode)
{
  // Returns null for a row that is not a tree row or for an empty code. Children that are not
  // configurable rows are skipped. The search runs from the last child, so the last match wins.
  // Example: a kind coded "K" and ACode "MICEX:SBER" give "K:MICEX:SBER".
  auto* kind = dynamic_cast<TsxTreeRow*>(AKind);
  if (!kind || ACode.isEmpty())
    return nullptr;
  const QByteArray full = kind->Appointment() + ':' + ACode;
  for (int i = kind->ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(kind->ChildRow(i)))
      if (sxSameCode(child->Appointment(), full))
        return child;
  return nullptr;
}

// The children of the kind coded ":" ACode ":" and a number: a row the reading of a file gave
// a code of its own because another row held its code, and the same instrument all the same.
std::vector<TsxCustomRow*> NumberedChildrenByCode(TsxCustomRow* AKind, const QByteArray& ACode)
{
  // Every caller sets the same rate on these rows as on the row ChildByCode finds, so copies made
  // under a numbered code stay priced.
  std::vector<TsxCustomRow*> rows;
  auto* kind = dynamic_cast<TsxTreeRow*>(AKind);
  if (!kind || ACode.isEmpty())
    return rows;
  const QByteArray base = kind->Appointment() + ':' + ACode;
  for (int i = kind->ChildRowsCount() - 1; i >= 0; --i)
    if (TsxTreeRow* child = kind->ChildRow(i))
      if (sxCodeFormOf(child->Appointment(), base) == TsxCodeForm::Numbered)
        rows.push_back(child);
  return rows;
}

// A row that is not a tree row counts as level 0, so WriteCurrency's check for level 2 and above
// skips it.
int RowLevel(const TsxCustomRow* ARow)
{
  const auto* row = dynamic_cast<const TsxTreeRow*>(ARow);
  return row ? row->Level() : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// construction and destruction

TsxPortfolioUpdater::TsxPortfolioUpdater(TsxPortfolioControl* APortfolioControl, const QByteArray& AMainCurrency,
                                         QObject* AOwner)
  : QObject(AOwner), FPortfolioControl(APortfolioControl)
{
  // Handlers and the currency feed's notice hold the shared state, not the updater itself. They
  // learn that the updater is gone by finding this pointer null.
  FShared->Updater = this;
  // own copies of the global lists (items, default owner and quote version)
  FCurrencyList = TsxCurrencyList::CreateList();
  FCurrencyList->Assign(sxConstants::GlobalCurrencyList());
  FMutualFundsList = TsxCustomMoneyInstrumentList::CreateList();
  FMutualFundsList->Assign(sxConstants::GlobalMutualFundList());
  FSecuritiesList = TsxCustomMoneyInstrumentList::CreateList();
  FSecuritiesList->Assign(sxConstants::GlobalSecuritiesList());
  FMetalsList = TsxInternationalInstrumentList::CreateList();
  FMetalsList->Assign(sxConstants::GlobalMetalList());
  // Runs only after FCurrencyList exists, because it looks the code up there.
  SetMainCurrency(AMainCurrency);

  // The control gets the private copies, not the global lists. Teardown hands it nullptr before
  // resetting them.
  if (TsxPortfolioControl* control = PortfolioControl()) {
    control->SetCurrencies(FCurrencyList.get());
    control->SetMutualFundsList(FMutualFundsList.get());
    control->SetMetalsList(FMetalsList.get());
    control->SetSecuritiesList(FSecuritiesList.get());
  }

  // A weak reference, so the currency worker's notice does not keep the shared state alive. If the
  // shared state is gone, the notice does nothing.
  std::weak_ptr<TsxShared> shared = FShared;
  // Only the currency feed is chained; its run end is what starts the other three feeds.
  FCurrencyRatesUpdater = std::make_unique<TsxChainedRatesUpdater>(
    TsxWebDownloader::LatestFileAddress(QStringLiteral("crqt.qdt")), FCurrencyList.get(), [shared] {
      if (std::shared_ptr<TsxShared> alive = shared.lock())
        CurrencyFeedEnded(alive);
    });
  FCurrencyRatesUpdater->setObjectName(QStringLiteral("CurrencyRates"));
  FCurrencyRatesUpdater->init();
  // These three feeds are started only by StartOtherFeeds, never straight from HandleOnline.
  FMutualFundQuotesUpdater = MakeFeed(QStringLiteral("MutualFundsQuotes"), "muqt.qdt", FMutualFundsList.get());
  FMetalRatesUpdater = MakeFeed(QStringLiteral("MetallRates"), "pmqt.qdt", FMetalsList.get());
  FSecuritiesQuotesUpdater = MakeFeed(QStringLiteral("SecuritiesQuotes"), "scqt.qdt", FSecuritiesList.get());

  // Each list event captures the shared state and the kind, not this. An event raised after
  // teardown therefore stops in HandOver at the null Updater.
  const auto handler = [this](TsxListKind AKind) {
    return [shared = FShared, AKind](const QUuid& AID, const QByteArray& AOwner) {
      HandOver(shared, AKind, AID, AOwner);
    };
  };
  FCurrencyList->SetOnInstrumentUpdated(handler(TsxListKind::lkCurrencies));
  FMutualFundsList->SetOnInstrumentUpdated(handler(TsxListKind::lkMutualFunds));
  FMetalsList->SetOnInstrumentUpdated(handler(TsxListKind::lkMetals));
  FSecuritiesList->SetOnInstrumentUpdated(handler(TsxListKind::lkSecurities));
}

TsxPortfolioUpdater::~TsxPortfolioUpdater()
{
  teardown();
}

void TsxPortfolioUpdater::teardown()
{
  // Called from the destructor and possibly earlier; the flag makes every later call return at
  // once.
  if (FTornDown)
    return;
  FTornDown = true;
  // Set first, so an ApplyQueued already posted returns without touching rows.
  FStopped.store(true);
  {
    // Workers still holding a handler or the currency feed's notice find nobody from now on.
    std::lock_guard guard(FShared->Lock);
    // Lock is taken before ChainLock. CurrencyFeedEnded holds ChainLock while it starts feeds, so
    // teardown waits here for a running chain start before it clears Updater.
    std::lock_guard chain(FShared->ChainLock);
    FShared->Updater = nullptr;
    FShared->Queue.clear();
    FShared->ChainArmed = false;
  }
  // A failure here is logged and teardown goes on. StopChecker has its own try block, so the probe
  // is let go of even when a feed teardown throws.
  try {
    if (TsxPortfolioControl* control = PortfolioControl()) {
      control->SetCurrencies(nullptr);
      control->SetMutualFundsList(nullptr);
      control->SetMetalsList(nullptr);
      control->SetSecuritiesList(nullptr);
    }
    // Each feed stops its worker and lets go of it; a stopped worker ends on its own.
    for (auto* feed : {&FCurrencyRatesUpdater, &FMutualFundQuotesUpdater, &FSecuritiesQuotesUpdater,
                       &FMetalRatesUpdater})
      if (*feed) {
        (*feed)->teardown();
        feed->reset();
      }
    // The lists go only after every feed has been torn down and released, because each feed writes
    // into its list and does not own it.
    FCurrencyList.reset();
    FMutualFundsList.reset();
    FSecuritiesList.reset();
    FMetalsList.reset();
  } catch (const std::exception& e) {
    sxNotificator::LogEvent(QStringLiteral("Data updater close error: ") + sxExceptionMessage(e));
  }
  try {
    // Clears the probe's handlers, which capture this, before the updater goes.
    StopChecker();
  } catch (const std::exception& e) {
    sxNotificator::LogEvent(QStringLiteral("Data updater close error: ") + sxExceptionMessage(e));
  }
}

void TsxPortfolioUpdater::SetMainCurrency(const QByteArray& ACode)
{
  // An empty code, or a code that is not in the list, leaves the main currency unchanged.
  if (ACode.isEmpty() || !FCurrencyList)
    return;
  if (const TsxCurrency* currency = FCurrencyList->GetCurrency(ACode))
    FCurrencyList->SetMainCurrency(currency);
}

// ---------------------------------------------------------------------------------------
// the probe and the chain of feeds

bool TsxPortfolioUpdater::Probing() const
{
  // HandleCheckerEnded and StopChecker null FOnlineChecker, so this is false both before any start
  // and after the probe has ended.
  return FOnlineChecker && !FOnlineChecker->Finished();
}

void TsxPortfolioUpdater::StartUpdate()
{
  // Does nothing after teardown. Clearing FStopped lets HandleOnline arm the chain again for this
  // run.
  if (FTornDown)
    return;
  FStopped.store(false);
  try {
    // A probe still running from a start before is told to stop and let go of.
    StopChecker();
    auto checker = TsxCustomThreadedClass::Create<TsxOnlineCheckerThread>();
    // These handlers capture this. StopChecker and Stop clear them before the probe could outlive
    // the updater.
    checker->SetOnNoInternet([this](TsxThreadedClass*) { HandleOffline(); });
    checker->SetOnCheckForUpdateStarted([this](TsxThreadedClass*) { HandleOnline(); });
    checker->SetOnTerminate([this](TsxCustomThreadedClass*) { HandleCheckerEnded(); });
    // Stored before Start, so HandleCheckerEnded, which resets it, cannot run before the store and
    // leave a finished probe held.
    FOnlineChecker = checker;
    checker->Start();
  } catch (const std::exception& e) {
    sxNotificator::LogEvent(QStringLiteral("Data update start error: ") + sxExceptionMessage(e));
  }
}

void TsxPortfolioUpdater::Stop()
{
  // Unlike teardown, this keeps Updater, the lists and the feeds. It only drops queued changes,
  // disarms the chain and stops the workers, so StartUpdate can run again later.
  FStopped.store(true);
  {
    std::lock_guard guard(FShared->Lock);
    FShared->Queue.clear();
  }
  {
    std::lock_guard chain(FShared->ChainLock);
    FShared->ChainArmed = false;
  }
  for (TsxInstrumentRatesUpdater* feed : {FCurrencyRatesUpdater.get(), FMetalRatesUpdater.get(),
                                          FSecuritiesQuotesUpdater.get(), FMutualFundQuotesUpdater.get()})
    if (feed)
      feed->Stop();
  // The probe object stays in FOnlineChecker after this. The next StartUpdate or teardown lets go
  // of it through StopChecker.
  if (FOnlineChecker && !FOnlineChecker->Finished()) {
    FOnlineChecker->ClearHandlersForStop();
    FOnlineChecker->Terminate();
  }
}

void TsxPortfolioUpdater::HandleOffline()
{
  sxNotificator::LogEvent(QStringLiteral("Online %1").arg(QStringLiteral("OFF")));
}

void TsxPortfolioUpdater::HandleOnline()
{
  sxNotificator::LogEvent(QStringLiteral("Online %1").arg(QStringLiteral("ON")));
  // Recorded even when stopped; only the start of the feeds depends on FStopped.
  FOnline.store(true);
  if (FStopped.load())
    return;
  {
    std::lock_guard chain(FShared->ChainLock);
    // Armed before the currency feed starts; a run ending before arming would find the chain
    // disarmed and start nothing.
    FShared->ChainArmed = true;
  }
  if (FCurrencyRatesUpdater) {
    FCurrencyRatesUpdater->StartUpdate(false);
    // A start that ran no worker (it failed at once) leaves no run to wait for.
    if (!FCurrencyRatesUpdater->UpdateSessionActive())
      CurrencyFeedEnded(FShared);
  }
  // Raised only when the updater is not stopped, after the currency feed has been started.
  if (FOnOnline)
    FOnOnline(this);
}

void TsxPortfolioUpdater::HandleCheckerEnded()
{
  // Runs from the probe's terminate handler and drops only the updater's reference to it.
  FOnlineChecker.reset();
}

void TsxPortfolioUpdater::StopChecker()
{
  // Moved out first, so FOnlineChecker is already null even if a later step throws. The wait is
  // bounded by cCheckerWaitMilliseconds.
  std::shared_ptr<TsxOnlineCheckerThread> checker = std::move(FOnlineChecker);
  if (!checker)
    return;
  // Nothing of the updater is reached from the probe after this.
  checker->ClearAllHandlers();
  if (!checker->Finished()) {
    checker->Terminate();
    // The probe aborts its download once told to stop; a probe that still waits for this
    // thread cannot end now and is let go of (it owns itself and reaches nothing of ours).
    checker->WaitFor(cCheckerWaitMilliseconds);
  }
}

// Static, because it can be reached after the updater is gone. It is called from the currency
// worker at the end of its run, or directly by HandleOnline when no run started. Disarming makes
// one online event start the other feeds once: a second run end without a new HandleOnline finds
// ChainArmed false and returns.
void TsxPortfolioUpdater::CurrencyFeedEnded(const std::shared_ptr<TsxShared>& AShared)
{
  // Runs on the currency worker; the lock keeps the updater while the feeds start.
  std::lock_guard chain(AShared->ChainLock);
  if (!AShared->Updater || !AShared->ChainArmed)
    return;
  AShared->ChainArmed = false;
  AShared->Updater->StartOtherFeeds();
}

void TsxPortfolioUpdater::StartOtherFeeds()
{
  // A Stop between arming and this call leaves the three feeds unstarted.
  if (FStopped.load())
    return;
  for (TsxInstrumentRatesUpdater* feed :
       {FMutualFundQuotesUpdater.get(), FMetalRatesUpdater.get(), FSecuritiesQuotesUpdater.get()}) {
    // Each feed's start is guarded on its own, so one that throws does not keep the others from
    // starting.
    try {
      if (feed)
        feed->StartUpdate(false);
    } catch (const std::exception& e) {
      sxNotificator::LogException(e);
    }
  }
}

// ---------------------------------------------------------------------------------------
// rates into the rows

void TsxPortfolioUpdater::HandOver(const std::shared_ptr<TsxShared>& AShared, TsxListKind AKind, const QUuid& AID,
                                   const QByteArray& AOwner)
{
  // Reached from list events on any thread. Off the updater's thread the change is queued, and
  // only one ApplyQueued is posted until it runs. Example: three quotes from a worker give three
  // queued changes and one posted call, which applies them in order.
  TsxPortfolioUpdater* updater = nullptr;
  {
    std::lock_guard guard(AShared->Lock);
    updater = AShared->Updater;
    if (!updater)
      return;
    // Compares with the updater's Qt thread affinity, not with a fixed GUI thread.
    if (QThread::currentThread() != updater->thread()) {
      AShared->Queue.push_back({AKind, AID, AOwner});
      // One hand-over carries every change queued until it runs; it goes with the updater.
      if (!AShared->Posted) {
        AShared->Posted = true;
        // The updater is the context object, so Qt drops the queued call if the updater is
        // destroyed before it runs.
        QMetaObject::invokeMethod(
          updater, [updater] { updater->ApplyQueued(); }, Qt::QueuedConnection);
      }
      return;
    }
  }
  // The GUI thread: the updater cannot go while this runs.
  updater->Apply(AKind, AID, AOwner);
}

void TsxPortfolioUpdater::ApplyQueued()
{
  // The queue is swapped out and Posted is cleared under the lock, so a change arriving during
  // Apply posts a new call. Apply then runs outside the lock.
  std::vector<TsxQueuedChange> queued;
  {
    std::lock_guard guard(FShared->Lock);
    queued.swap(FShared->Queue);
    FShared->Posted = false;
  }
  // A downloaded rate that arrives after a stop reaches no row: the file is being taken up
  // again, and its own lists price the rows.
  if (FStopped.load())
    return;
  for (const TsxQueuedChange& change : queued)
    Apply(change.Kind, change.ID, change.Owner);
}

// Values are copied under the list's lock and the rows are written after it is released, so the
// list's lock and the control's items lock are never held together.
void TsxPortfolioUpdater::Apply(TsxListKind AKind, const QUuid& AID, const QByteArray& AOwner)
{
  TsxPortfolioControl* control = PortfolioControl();
  if (!control)
    return;
  if (AKind == TsxListKind::lkCurrencies) {
    WriteCurrency(AID, AOwner);
    return;
  }
  // Any kind other than mutual funds and metals reads the securities list; currencies have
  // returned above.
  TsxCustomMoneyInstrumentList* list = AKind == TsxListKind::lkMutualFunds ? FMutualFundsList.get()
                                       : AKind == TsxListKind::lkMetals    ? FMetalsList.get()
                                                                           : FSecuritiesList.get();
  if (!list)
    return;
  // the instrument's values, copied under the list's lock
  QByteArray owner;
  QString ownerTitle;
  QString title;
  QByteArray currency;
  QByteArray code;
  double rate = 0;
  {
    TsxItemsLockGuard lock(*list);
    const int index = list->IndexOfID(AID);
    const TsxCustomMoneyInstrument* instrument = index >= 0 ? list->GetInstruments(index) : nullptr;
    if (!instrument)
      return;
    title = instrument->Title();
    currency = instrument->Currency();
    code = instrument->Code();
    // International instruments keep one rate per owner, and an empty owner means the list's
    // default owner. Other instruments carry a single owner and rate.
    if (const auto* international = dynamic_cast<const TsxInternationalInstrument*>(instrument)) {
      owner = AOwner.isEmpty() ? list->DefaultOwner() : AOwner;
      rate = international->GetRateEx(owner);
    } else {
      owner = instrument->OwnerCode();
      ownerTitle = instrument->OwnerTitle();
      rate = instrument->Rate();
    }
  }
  switch (AKind) {
    case TsxListKind::lkMutualFunds:
      WriteMutualFund(owner, ownerTitle, rate, title, currency, code);
      break;
    case TsxListKind::lkMetals:
      WriteMetal(owner, rate, title, code);
      break;
    case TsxListKind::lkSecurities:
      WriteSecurity(owner, ownerTitle, rate, title, code);
      break;
    case TsxListKind::lkCurrencies:
      break;
  }
}

bool TsxPortfolioUpdater::IsFixedCurrencyCode(const QByteArray& ACode)
{
  // Compared with QByteArray equality, which is case-sensitive, unlike the sxSameCode checks
  // elsewhere: "usd" is not found here.
  static const QByteArray codes[] = {"RUR", "RUB", "USD", "EUR", "GBP", "JPY", "UAH", "KZT", "BYR", "BYN"};
  for (const QByteArray& code : codes)
    if (ACode == code)
      return true;
  return false;
}

bool TsxPortfolioUpdater::RenamedTicker(const QByteArray& AOwnerCode, const QByteArray& ACode, QByteArray& AFormer,
                                        QByteArray& ACurrent, bool& AIsCurrent)
{
  // On a match, the outputs are set from the first entry whose owner matches and which holds the
  // code in either column. On no match they are left untouched. Example: ("MICEX", "SBER03") gives
  // former "SBER03", current "SBER" and AIsCurrent false.
  for (const TsxRenamedTicker& ticker : cRenamedTickers) {
    if (!sxSameCode(AOwnerCode, ticker.Owner))
      continue;
    if (sxSameCode(ACode, ticker.Current) || sxSameCode(ACode, ticker.Former)) {
      AFormer = ticker.Former;
      ACurrent = ticker.Current;
      AIsCurrent = sxSameCode(ACode, ticker.Current);
      return true;
    }
  }
  return false;
}

void TsxPortfolioUpdater::SetRate(TsxCustomRow* ARow, double AValue)
{
  // Writes the value into the row's node in the rate column. It does nothing when the control, its
  // columns, the rate column or the node is missing.
  TsxPortfolioControl* control = PortfolioControl();
  TsxVisualCol* col = control && control->PortfolioColumns() ? control->PortfolioColumns()->Rate() : nullptr;
  if (TsxCustomNode* node = col ? control->NodeIn(ARow, col) : nullptr)
    node->SetValue(AValue);
}

void TsxPortfolioUpdater::WriteCurrency(const QUuid& AID, const QByteArray& AOwnerCode)
{
  TsxPortfolioControl* control = PortfolioControl();
  if (!control || !FCurrencyList)
    return;
  QByteArray code;
  QString title;
  QUuid id;
  {
    // The code, title and ID are copied under the list's lock; the rows below are matched by this
    // ID.
    TsxItemsLockGuard lock(*FCurrencyList);
    const TsxCurrency* currency = FCurrencyList->GetCurrencyByID(AID);
    if (!currency)
      return;
    code = currency->Code();
    title = currency->Title();
    id = currency->ID();
  }
  // Only the currencies the program follows, and the user's own: a feed may quote many more.
  if (!IsFixedCurrencyCode(code) && !sxSameCode(code, FCurrencyList->MainCurrencyAbbr().toLatin1()))
    return;
  double value = FCurrencyList->GetRateEx(AOwnerCode, code);
  // Two BYR cases: owner "BLR2016" is written as 1, and owner "BLR" is forced to 0.0001, which is
  // also stored back into the private list when it differs.
  if (code == "BYR" && sxSameCode(AOwnerCode, "BLR2016")) {
    value = 1;
  } else if (code == "BYR" && sxSameCode(AOwnerCode, "BLR") && !sxFloatRoutines::SameFloat(value, 0.0001)) {
    FCurrencyList->SetRate(AOwnerCode, code, 0.0001);
    value = 0.0001;
  }
  // No rate of this owner is known: the rows keep theirs rather than drop to nothing.
  if (value <= 0)
    return;

  // The control's update guard comes before its items lock, as in the other writers.
  TsxUpdateGuard update(*control);
  TsxItemsLockGuard lock(*control);
  if (AID.isNull())
    return;
  TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  // The global list is updated only for an owner and code it already holds; no currency is added
  // to it.
  if (global.IndexOf(AOwnerCode, code) >= 0)
    global.SetRate(AOwnerCode, code, value);
  const TsxCurrencyList* gridList = control->GridCurrencyList();
  // Rows are written only for quotes of the grid currency list's default owner; the global list
  // above is updated for every owner.
  if (!gridList || !sxSameCode(AOwnerCode, gridList->DefaultOwner()))
    return;
  TsxPortfolioGroupInvestments* investments = control->Investments();
  TsxPortfolioGroupAssets* assets = control->Actives();
  TsxPortfolioGroupAccounts* accounts = control->AccountCurrents();
  // Walks every row from the last. Only enabled leaf rows at level 2 or deeper whose currency is
  // this one are written.
  for (int r = control->RowCount() - 1; r >= 0; --r) {
    auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(control->GetRow(r));
    if (!row || row->HasChildRows() || !row->Enabled() || RowLevel(row) < 2 || row->CurrencyID() != id)
      continue;
    const TsxCustomRow* parent = row->GetParentRow();
    // Instruments and goods have prices of their own; money in the currency takes its rate.
    const bool moneyOfInvestments = (investments && TsxPortfolioControl::IsRowUnder(row, investments->Deposits())) ||
                                    !TsxPortfolioControl::IsRowUnder(parent, investments);
    const bool moneyOfAssets = (assets && TsxPortfolioControl::IsRowUnder(row, assets->Welfare())) ||
                               !TsxPortfolioControl::IsRowUnder(parent, assets);
    if (moneyOfInvestments && moneyOfAssets)
      SetRate(row, value);
    row->SetCurrencyCode(code);
    row->SetCurrencyName(title);
    // Cash and bank account rows take the currency title as description only while theirs is
    // empty, so user text is kept.
    if (accounts && (TsxPortfolioControl::IsRowUnder(row, accounts->Cash()) ||
                     TsxPortfolioControl::IsRowUnder(row, accounts->BankAccount())))
      if (TsxCategoryRowConfig* config = row->UserConfig(); config && config->Descr().isEmpty())
        config->SetDescr(title);
  }
}

void TsxPortfolioUpdater::WriteMutualFund(const QByteArray& AOwnerCode, const QString& AOwnerTitle, double ARate,
                                          const QString& ATitle, const QByteArray& ACurrency, const QByteArray& ACode)
{
  TsxPortfolioControl* control = PortfolioControl();
  // A quote without a code or title is ignored. Rows are coded with the owner and the fund's code,
  // so equal codes under different owners stay apart.
  if (!control || ACode.isEmpty() || ATitle.isEmpty() || !control->Investments())
    return;
  TsxUpdateGuard update(*control);
  TsxItemsLockGuard lock(*control);
  TsxConfigurableMoneyCategoryRow* group = control->Investments()->MutualFunds();
  if (!group)
    return;
  const QByteArray instrumentCode = AOwnerCode + ':' + ACode;
  TsxConfigurableMoneyCategoryRow* row = ChildByCode(group, instrumentCode);
  // A missing row is added only when the fund's owner is already in use or shown under the group.
  // It is added under a loading guard, hidden and marked official.
  if (!row && (control->IsAppointmentInUse(group, AOwnerCode) || control->IsAppointmentShown(group, AOwnerCode, true))) {
    // Another fund of a company the user holds: listed hidden, for the user to show.
    TsxLoadingGuard loading(*control);
    const TsxAppointment appointment{group->Appointment() + ':' + instrumentCode, ATitle};
    row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(control->GetRow(control->AddNewRow(&appointment, group)));
    if (row) {
      if (TsxCategoryRowConfig* config = row->UserConfig())
        config->SetHidden(true);
      row->SetOfficiallyAdded(true);
      // An empty currency or "Dummy" falls back to "RUB". A code not in the global list leaves the
      // row's currency unset.
      const QByteArray currencyCode =
        ACurrency.isEmpty() || sxSameCode(ACurrency, "Dummy") ? QByteArrayLiteral("RUB") : ACurrency;
      if (const TsxCurrency* currency = sxConstants::GlobalCurrencyList().GetCurrency(currencyCode))
        row->SetCurrencyID(currency->ID());
    }
  }
  const QByteArray defaultOwner = FMutualFundsList ? FMutualFundsList->DefaultOwner() : QByteArray();
  // The list's default owner is compared with the owner title, not the code, ignoring case. An
  // empty default lets every owner through.
  if (row && (defaultOwner.isEmpty() || QString::compare(QString::fromUtf8(defaultOwner), AOwnerTitle,
                                                         Qt::CaseInsensitive) == 0)) {
    SetRate(row, ARate);
    row->SetTitle(AOwnerTitle + QStringLiteral(" - ") + ATitle);
  }
  if (defaultOwner.isEmpty() || QString::compare(QString::fromUtf8(defaultOwner), AOwnerTitle, Qt::CaseInsensitive) == 0)
    for (TsxCustomRow* numbered : NumberedChildrenByCode(group, instrumentCode))
      SetRate(numbered, ARate);
  TsxCustomMoneyInstrumentList& global = sxConstants::GlobalMutualFundList();
  // A rate of 1 or below 0 is not stored into the global list, and neither is a fund the global
  // list does not hold.
  if (global.IndexOf(AOwnerCode, ACode) >= 0 && ARate != 1 && ARate > 0)
    global.SetRate(AOwnerCode, ACode, ARate);
}

void TsxPortfolioUpdater::WriteMetal(const QByteArray& AOwnerCode, double ARate, const QString& ATitle,
                                     const QByteArray& ACode)
{
  TsxPortfolioControl* control = PortfolioControl();
  // Only quotes of the metals list's default owner are taken. Metal rows are coded by the metal
  // code alone, with no owner part.
  if (!control || ACode.isEmpty() || ATitle.isEmpty() || !control->Investments() || !FMetalsList ||
      !sxSameCode(AOwnerCode, FMetalsList->DefaultOwner()))
    return;
  TsxUpdateGuard update(*control);
  TsxItemsLockGuard lock(*control);
  if (TsxConfigurableMoneyCategoryRow* row = ChildByCode(control->Investments()->PreciousMetals(), ACode)) {
    SetRate(row, ARate);
    row->SetTitle(ATitle);
  }
  for (TsxCustomRow* numbered : NumberedChildrenByCode(control->Investments()->PreciousMetals(), ACode))
    SetRate(numbered, ARate);
}

void TsxPortfolioUpdater::WriteSecurity(const QByteArray& AOwnerCode, const QString& AOwnerTitle, double ARate,
                                        const QString& ATitle, const QByteArray& ACode)
{
  TsxPortfolioControl* control = PortfolioControl();
  // Only MICEX quotes are taken; see cMICEX.
  if (!control || !sxSameCode(AOwnerCode, cMICEX) || !control->Investments())
    return;
  TsxUpdateGuard update(*control);
  TsxItemsLockGuard lock(*control);
  TsxConfigurableMoneyCategoryRow* group = control->Investments()->Securities();
  if (!group)
    return;
  QByteArray code = ACode;
  TsxConfigurableMoneyCategoryRow* row = ChildByCode(group, AOwnerCode + ':' + code);
  QByteArray former;
  QByteArray current;
  bool isCurrent = false;
  // A renamed ticker: a holding kept under the former code moves to the current one, and a
  // quote under the former code reaches the holding of the current one.
  if (RenamedTicker(AOwnerCode, code, former, current, isCurrent) && (!isCurrent || !row)) {
    // Example: a quote coded "IUES" with a row coded with MICEX and "IUES" renames that row to
    // "IRAO" and prices it. With no such row, the row for "IRAO" is used if there is one.
    if (TsxConfigurableMoneyCategoryRow* old = ChildByCode(group, AOwnerCode + ':' + former)) {
      old->SetAppointment(group->Appointment() + ':' + AOwnerCode + ':' + current);
      row = old;
    } else {
      row = ChildByCode(group, AOwnerCode + ':' + current);
    }
    // From here the quote counts under the current code, so the numbered rows and the description
    // below use it.
    code = current;
    // The row is looked up again after the possible rename. When several rows carry the current
    // code, the last one found is written.
    if (row)
      row = ChildByCode(group, AOwnerCode + ':' + current);
  }
  for (TsxCustomRow* numbered : NumberedChildrenByCode(group, AOwnerCode + ':' + code))
    SetRate(numbered, ARate);
  if (!row)
    return;
  SetRate(row, ARate);
  row->SetOfficiallyAdded(true);
  row->SetTitle(AOwnerTitle + QStringLiteral(" - ") + ATitle);
  // A description of up to 4 characters is replaced by the code, so a longer text the user wrote
  // stays.
  if (TsxCategoryRowConfig* config = row->UserConfig(); config && config->Descr().size() <= 4)
    config->SetDescr(QString::fromUtf8(code));
}
