#pragma once
// Keeps the portfolio's rates current. The updater owns copies of the four global instrument
// lists (currencies, mutual funds, precious metals, securities), hands them to the portfolio,
// and owns the four quote feeds bound to them. On start it probes the update server once;
// when it answers, the currency feed runs first and, however it ends, the funds, metals and
// securities feeds after it; then OnOnline is raised. Each feed re-checks on its own timer.
//
// Every rate a feed writes into a list comes back through the list's instrument-updated
// event; the updater writes it into the matching portfolio rows on the GUI thread, inside
// the grid's update and under its items lock (a worker only queues the change).
//
// Delete the updater (teardown) before the portfolio control: it hands the control empty
// lists as it goes. Destruction never waits more than two seconds and never kills a thread.

#include "pages/sxMoneyPages.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TsxCurrencyList;
class TsxCustomMoneyInstrumentList;
class TsxCustomRow;
class TsxInstrumentRatesUpdater;
class TsxInternationalInstrumentList;
class TsxOnlineCheckerThread;
class TsxPortfolioControl;

class TsxPortfolioUpdater : public QObject, public IsxPortfolioDataUpdater
{
public:
  using TsxOnlineEvent = std::function<void(QObject* ASender)>;

  // The control (not owned) gets the updater's lists at once. A non-empty main currency
  // code that the currency list knows becomes its main currency.
  TsxPortfolioUpdater(TsxPortfolioControl* APortfolioControl, const QByteArray& AMainCurrency,
                      QObject* AOwner = nullptr);
  ~TsxPortfolioUpdater() override;
  // Lets go of the control, the feeds and the probe; idempotent (the destructor calls it).
  void teardown();

  TsxPortfolioControl* PortfolioControl() const { return FPortfolioControl.data(); }
  TsxInstrumentRatesUpdater* CurrencyRatesUpdater() const { return FCurrencyRatesUpdater.get(); }
  TsxInstrumentRatesUpdater* MutualFundQuotesUpdater() const { return FMutualFundQuotesUpdater.get(); }
  TsxInstrumentRatesUpdater* MetallRatesUpdater() const { return FMetalRatesUpdater.get(); }
  TsxInstrumentRatesUpdater* SecuritiesQuotesUpdater() const { return FSecuritiesQuotesUpdater.get(); }
  TsxCurrencyList* CurrencyList() const { return FCurrencyList.get(); }
  TsxCustomMoneyInstrumentList* MutualFundsList() const { return FMutualFundsList.get(); }
  TsxInternationalInstrumentList* MetalsList() const { return FMetalsList.get(); }
  TsxCustomMoneyInstrumentList* SecuritiesList() const { return FSecuritiesList.get(); }

  // The main currency of the currency list (its rate is written besides the fixed codes).
  void SetMainCurrency(const QByteArray& ACode);

  bool Online() const { return FOnline.load(); }
  bool Stopped() const { return FStopped.load(); }
  // True while the probe of the last start runs.
  bool Probing() const;

  // Clears the stop mark and starts the probe.
  void StartUpdate() override;
  // Marks the updater stopped and stops the running feeds: no downloaded rate reaches a row
  // from then on. A list read or changed on the GUI thread (the data file taken up again, a
  // change of the main currency) still prices the rows, as in a fresh start.
  void Stop() override;

  // Raised on the GUI thread once the currency feed has been started.
  void SetOnOnline(const TsxOnlineEvent& AHandler) override { FOnOnline = AHandler; }

  // The fixed currency codes whose rates reach the rows (besides the main currency).
  static bool IsFixedCurrencyCode(const QByteArray& ACode);
  // Renamed exchange tickers: for the owner and code, the former and the current code when
  // either names a renamed ticker (AIsCurrent: the code given is the current one).
  static bool RenamedTicker(const QByteArray& AOwnerCode, const QByteArray& ACode, QByteArray& AFormer,
                            QByteArray& ACurrent, bool& AIsCurrent);

private:
  enum class TsxListKind
  {
    lkCurrencies,
    lkMutualFunds,
    lkMetals,
    lkSecurities,
  };
  struct TsxQueuedChange
  {
    TsxListKind Kind;
    QUuid ID;
    QByteArray Owner;
  };
  // What the lists' handlers and the currency worker share with the updater: the updater
  // while it lives, and the changes queued for the GUI thread. The lock is never held while
  // waiting for another thread.
  struct TsxShared
  {
    std::mutex Lock;
    TsxPortfolioUpdater* Updater = nullptr;
    std::vector<TsxQueuedChange> Queue;
    bool Posted = false;
    // The other three feeds wait for the currency feed's session to end. A lock of its own,
    // held while they start (never while a rate is handed over): the updater stays meanwhile.
    std::mutex ChainLock;
    bool ChainArmed = false;
  };

  // probe handlers (GUI thread)
  void HandleOffline();
  void HandleOnline();
  void HandleCheckerEnded();
  void StopChecker();
  // Starts the funds, metals and securities feeds once after the currency feed ended.
  static void CurrencyFeedEnded(const std::shared_ptr<TsxShared>& AShared);
  void StartOtherFeeds();

  // rates: queued by workers, written on the GUI thread
  static void HandOver(const std::shared_ptr<TsxShared>& AShared, TsxListKind AKind, const QUuid& AID,
                       const QByteArray& AOwner);
  void ApplyQueued();
  void Apply(TsxListKind AKind, const QUuid& AID, const QByteArray& AOwner);

  // grid writers (GUI thread, grid inside an update and locked)
  void WriteCurrency(const QUuid& AID, const QByteArray& AOwnerCode);
  void WriteMutualFund(const QByteArray& AOwnerCode, const QString& AOwnerTitle, double ARate, const QString& ATitle,
                       const QByteArray& ACurrency, const QByteArray& ACode);
  void WriteMetal(const QByteArray& AOwnerCode, double ARate, const QString& ATitle, const QByteArray& ACode);
  void WriteSecurity(const QByteArray& AOwnerCode, const QString& AOwnerTitle, double ARate, const QString& ATitle,
                     const QByteArray& ACode);
  void SetRate(TsxCustomRow* ARow, double AValue);

  // the portfolio (not owned)
  QPointer<TsxPortfolioControl> FPortfolioControl;
  // own copies of the global lists
  std::unique_ptr<TsxCurrencyList> FCurrencyList;
  std::unique_ptr<TsxCustomMoneyInstrumentList> FMutualFundsList;
  std::unique_ptr<TsxInternationalInstrumentList> FMetalsList;
  std::unique_ptr<TsxCustomMoneyInstrumentList> FSecuritiesList;
  // the feeds
  std::unique_ptr<TsxInstrumentRatesUpdater> FCurrencyRatesUpdater;
  std::unique_ptr<TsxInstrumentRatesUpdater> FMutualFundQuotesUpdater;
  std::unique_ptr<TsxInstrumentRatesUpdater> FMetalRatesUpdater;
  std::unique_ptr<TsxInstrumentRatesUpdater> FSecuritiesQuotesUpdater;
  // state and event
  TsxOnlineEvent FOnOnline;
  std::atomic<bool> FOnline{false};
  std::atomic<bool> FStopped{false};
  std::shared_ptr<TsxShared> FShared = std::make_shared<TsxShared>();
  // the probe of the last start; it keeps itself alive while it runs
  std::shared_ptr<TsxOnlineCheckerThread> FOnlineChecker;
  bool FTornDown = false;
};
