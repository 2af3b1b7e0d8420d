/*
 * Implements money instruments and their lists on top of the thread-safe collection. Each getter
 * and setter wraps its field in a scoped hold on the owning list's data lock, and list look-ups
 * and adds take the items lock first. Rate setters report through NotifyRateChanged, which queues
 * the event while the calling thread holds any of the list's locks. The per-thread depth kept by
 * EnterOwnLock and LeaveOwnLock hands the queue back at the outermost unlock, and Fire then runs
 * the handlers with the lock released. International instruments keep one rate text per owner
 * instead of FRate, and their lists match on the code alone.
 */
#include "core/sxMoneyInstruments.h"

#include "core/sxAppointments.h"
#include "core/sxFloatRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxNotificatorClass.h"

#include <QSet>

namespace {

// Holds one of a list's locks for a scope. The unlock may fire the rate events that
// waited for it; a destructor never throws, so a failing handler is logged there.
template <bool Data>
class TsxListHold
{
public:
  // The const_cast lets const look-ups such as IndexOf lock the list. A null list, meaning an item
  // outside any list, makes the hold do nothing.
  explicit TsxListHold(const TsxCustomMoneyInstrumentList* AList)
    : FList(const_cast<TsxCustomMoneyInstrumentList*>(AList))
  {
    if (FList) {
      if constexpr (Data)
        FList->LockData();
      else
        FList->LockItems();
    }
  }
  ~TsxListHold()
  {
    if (!FList)
      return;
    try {
      if constexpr (Data)
        FList->UnLockData();
      else
        FList->UnLockItems();
    } catch (const std::exception& E) {
      sxNotificator::LogException(E, QStringLiteral("InstrumentRateChanged: "));
    } catch (...) {
    }
  }
  // A copy would unlock twice for a single lock.
  TsxListHold(const TsxListHold&) = delete;
  TsxListHold& operator=(const TsxListHold&) = delete;

private:
  TsxCustomMoneyInstrumentList* FList;
};
using TsxItemsHold = TsxListHold<false>;
using TsxDataHold = TsxListHold<true>;

[[noreturn]] void UnknownInstrument()
{
  // Reached from FindInstrument when no instrument matches.
  throw EListError(QStringLiteral("unknown instrument index"));
}

// Raises EConvertError quoting the text when TryStringToGUID rejects it. AddCurrency calls it
// before anything is added, so a bad ID leaves the list unchanged.
QUuid StrictGUID(const QString& AText)
{
  QUuid id;
  if (!sxGUIDRoutines::TryStringToGUID(AText, id))
    throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(AText));
  return id;
}

} // namespace

// ---- TsxCustomMoneyInstrument ----

TsxCustomMoneyInstrumentList* TsxCustomMoneyInstrument::List() const
{
  // Every hold and notification below accepts a null result and treats the item as outside any
  // list.
  return static_cast<TsxCustomMoneyInstrumentList*>(Collection());
}

QByteArray TsxCustomMoneyInstrument::Code() const
{
  TsxDataHold hold(List());
  return FCode;
}

void TsxCustomMoneyInstrument::SetCode(const QByteArray& AValue)
{
  // Items before data, the order the header requires. IndexOf below takes both locks again as
  // nested holds on the same thread.
  TsxItemsHold items(List());
  TsxDataHold data(List());
  // An unchanged code returns before the search, so setting the item's own code again never
  // raises.
  if (AValue == FCode)
    return;
  if (TsxCustomMoneyInstrumentList* list = List()) {
    // Only another instrument counts: changing the case of the own code is allowed.
    const int found = list->IndexOf(FOwnerCode, AValue);
    // In an international list IndexOf ignores FOwnerCode, so there the code must be unique across
    // all owners.
    if (found >= 0 && found != Index())
      throw EsxException(
        QStringLiteral("Невозможно установить неуникальный код валюты \"%1\"!").arg(QString::fromLatin1(AValue)));
  }
  FCode = AValue;
}

QUuid TsxCustomMoneyInstrument::ID() const
{
  TsxDataHold hold(List());
  return FID;
}

void TsxCustomMoneyInstrument::SetID(const QUuid& AValue)
{
  TsxItemsHold items(List());
  TsxDataHold data(List());
  // Checked before the search, because IndexOfID would otherwise find this item itself and raise.
  if (AValue == FID)
    return;
  if (TsxCustomMoneyInstrumentList* list = List(); list && list->IndexOfID(AValue) >= 0)
    throw EsxException(QStringLiteral("Невозможно установить неуникальный идентификатор валюты \"%1\"!")
                         .arg(sxGUIDRoutines::GUIDToText(AValue)));
  FID = AValue;
}

QString TsxCustomMoneyInstrument::IDtext() const
{
  // ID() takes the data lock itself, so no hold is taken here.
  return sxGUIDRoutines::GUIDToText(ID());
}

QString TsxCustomMoneyInstrument::Title() const
{
  TsxDataHold hold(List());
  return FTitle;
}

void TsxCustomMoneyInstrument::SetTitle(const QString& AValue)
{
  TsxDataHold hold(List());
  FTitle = AValue;
}

QByteArray TsxCustomMoneyInstrument::Currency() const
{
  TsxDataHold hold(List());
  return FCurrency;
}

void TsxCustomMoneyInstrument::SetCurrency(const QByteArray& AValue)
{
  TsxDataHold hold(List());
  FCurrency = AValue;
}

QByteArray TsxCustomMoneyInstrument::OwnerCode() const
{
  TsxDataHold hold(List());
  return FOwnerCode;
}

QString TsxCustomMoneyInstrument::OwnerTitle() const
{
  TsxDataHold hold(List());
  return FOwnerTitle;
}

void TsxCustomMoneyInstrument::SetOwnerCode(const QByteArray& AValue)
{
  TsxDataHold hold(List());
  FOwnerCode = AValue;
}

void TsxCustomMoneyInstrument::SetOwnerTitle(const QString& AValue)
{
  TsxDataHold hold(List());
  FOwnerTitle = AValue;
}

QByteArray TsxCustomMoneyInstrument::Appointment() const
{
  TsxDataHold hold(List());
  return TsxAppointmentsList::Concat(FOwnerCode, FCode);
}

double TsxCustomMoneyInstrument::Rate() const
{
  TsxDataHold hold(List());
  return FRate;
}

void TsxCustomMoneyInstrument::SetRate(double AValue)
{
  TsxDataHold hold(List());
  // The comparison is exact: an equal value is neither stored nor announced.
  if (AValue == FRate)
    return;
  FRate = AValue;
  // The data hold is still alive here, so NotifyRateChanged queues the event. It fires at this
  // thread's outermost unlock, which is this hold's destructor unless the caller holds more.
  if (TsxCustomMoneyInstrumentList* list = List())
    list->NotifyRateChanged(*this, FOwnerCode);
}

// A single-owner instrument gives its one owner for any index.
TsxInstrumentOwner TsxCustomMoneyInstrument::GetOwnerInfo(int /*AIndex*/) const
{
  TsxDataHold hold(List());
  return {FOwnerCode, FOwnerTitle};
}

void TsxCustomMoneyInstrument::AssignFrom(const TsxCustomMoneyInstrument& ASource)
{
  if (&ASource == this)
    return;
  // The source's values first (under its list's lock), then ours.
  QByteArray code, ownerCode, currency;
  QString title, ownerTitle;
  QUuid id;
  double rate = 0;
  {
    TsxDataHold hold(ASource.List());
    code = ASource.FCode;
    ownerCode = ASource.FOwnerCode;
    currency = ASource.FCurrency;
    title = ASource.FTitle;
    ownerTitle = ASource.FOwnerTitle;
    id = ASource.FID;
    rate = ASource.FRate;
  }
  TsxDataHold hold(List());
  FCode = code;
  FOwnerCode = ownerCode;
  FCurrency = currency;
  FTitle = title;
  FOwnerTitle = ownerTitle;
  FID = id;
  FRate = rate;
}

// ---- TsxInternationalInstrument ----

int TsxInternationalInstrument::IndexOfOwner(const QByteArray& AOwnerCode) const
{
  // A linear search over FRates; callers hold the data lock. When SetRatesText left duplicate
  // owners, the first entry wins.
  for (int i = 0; i < static_cast<int>(FRates.size()); ++i)
    if (sxSameCode(FRates[static_cast<size_t>(i)].first, AOwnerCode))
      return i;
  return -1;
}

double TsxInternationalInstrument::Rate() const
{
  const TsxCustomMoneyInstrumentList* list = List();
  // Takes no lock itself, since DefaultOwner and GetRateEx each lock in turn. Outside a list the
  // result is 0 and FRate is never read.
  return list ? GetRateEx(list->DefaultOwner()) : 0;
}

int TsxInternationalInstrument::OwnersCount() const
{
  TsxDataHold hold(List());
  return static_cast<int>(FOwners.size());
}

TsxInstrumentOwner TsxInternationalInstrument::GetOwnerInfo(int AIndex) const
{
  TsxDataHold hold(List());
  // Out-of-range indexes go to sxListIndexError.
  if (AIndex < 0 || AIndex >= static_cast<int>(FOwners.size()))
    sxListIndexError(AIndex);
  const QByteArray& owner = FOwners[static_cast<size_t>(AIndex)];
  // International owners store no title, so the code text serves as the title.
  return {owner, QString::fromLatin1(owner)};
}

double TsxInternationalInstrument::GetRateEx(const QByteArray& AOwnerCode) const
{
  QString text;
  {
    // Only the text copy happens under the lock; parsing and logging run after it is released.
    TsxDataHold hold(List());
    const int i = IndexOfOwner(AOwnerCode);
    if (i < 0)
      return 0;
    text = FRates[static_cast<size_t>(i)].second;
  }
  double value = 0;
  // An empty text leaves value at 0. For example, a "USD" line without '=' in SetRatesText reads
  // as 0 with no log line.
  if (text.isEmpty() || sxFloatRoutines::TryTextToFloatDot(text, value))
    return value;
  // The lenient reader runs only after the dot form has failed.
  if (sxFloatRoutines::TryTextToFloatAny(text, value))
    return value;
  // A rate that cannot be read is missing, never 1: a made-up rate would value holdings wrongly.
  sxNotificator::LogEvent(QStringLiteral("Unreadable rate \"%1\" of %2 for %3 is taken as 0")
                            .arg(text, QString::fromLatin1(Code()), QString::fromLatin1(AOwnerCode)));
  return 0;
}

void TsxInternationalInstrument::SetRateEx(const QByteArray& AOwnerCode, double AValue)
{
  // Formatted before the lock is taken. Because texts are compared, setting 1.5 twice stores it
  // and announces it once.
  const QString text = sxFloatRoutines::FloatToTextDot(AValue);
  TsxDataHold hold(List());
  const int i = IndexOfOwner(AOwnerCode);
  if (i >= 0 && FRates[static_cast<size_t>(i)].second == text)
    return;
  if (i >= 0)
    FRates[static_cast<size_t>(i)].second = text;
  else
    FRates.emplace_back(AOwnerCode, text);
  // A new owner is appended once; an owner already listed keeps its place.
  if (std::none_of(FOwners.begin(), FOwners.end(), [&](const QByteArray& o) { return sxSameCode(o, AOwnerCode); }))
    FOwners.push_back(AOwnerCode);
  // As in SetRate, the event waits until this thread's outermost unlock.
  if (TsxCustomMoneyInstrumentList* list = List())
    list->NotifyRateChanged(*this, AOwnerCode);
}

QStringList TsxInternationalInstrument::RatesText() const
{
  TsxDataHold hold(List());
  QStringList lines;
  // For example, owners RUS and USD give "RUS=75.5" and "USD=1", in the order the owners first got
  // a rate.
  for (const auto& [owner, rate] : FRates)
    lines.append(QString::fromLatin1(owner) + QLatin1Char('=') + rate);
  return lines;
}

void TsxInternationalInstrument::SetRatesText(const QStringList& ALines)
{
  // Replaces everything without comparing or announcing, so no rate event is fired.
  TsxDataHold hold(List());
  FRates.clear();
  FOwners.clear();
  for (const QString& line : ALines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line without '=' makes the whole line the owner, with an empty rate text.
    const QByteArray owner = (eq < 0 ? line : line.left(eq)).toLatin1();
    // Lines such as "=75", and empty lines, are skipped. Duplicate owners are kept in both
    // vectors.
    if (owner.isEmpty())
      continue;
    FRates.emplace_back(owner, eq < 0 ? QString() : line.mid(eq + 1));
    FOwners.push_back(owner);
  }
}

void TsxInternationalInstrument::AssignFrom(const TsxCustomMoneyInstrument& ASource)
{
  if (&ASource == this)
    return;
  // Copies the common fields. The rates follow only when the source is international too;
  // otherwise this item keeps its own rates.
  TsxCustomMoneyInstrument::AssignFrom(ASource);
  if (const auto* source = dynamic_cast<const TsxInternationalInstrument*>(&ASource)) {
    std::vector<std::pair<QByteArray, QString>> rates;
    std::vector<QByteArray> owners;
    {
      // As in the base copy, the source's lock is released before this list's lock is taken.
      TsxDataHold hold(source->List());
      rates = source->FRates;
      owners = source->FOwners;
    }
    TsxDataHold hold(List());
    FRates = std::move(rates);
    FOwners = std::move(owners);
  }
}

// ---- TsxCustomMoneyInstrumentList ----

TsxCustomMoneyInstrumentList::TsxCustomMoneyInstrumentList(TsxCollectionItemClass AItemClass)
  : TsxThreadSafeCollection(AItemClass),
    FQuoteVersion(QByteArrayLiteral("0.0.0.0"))
{}

TsxCustomMoneyInstrumentList::~TsxCustomMoneyInstrumentList()
{
  // The items go first, while the members they may look at still exist.
  Clear();
}

std::unique_ptr<TsxCustomMoneyInstrumentList> TsxCustomMoneyInstrumentList::CreateList()
{
  // Only this factory clears the quote version set by the constructor; lists made by the other
  // CreateList functions keep it.
  auto list = std::make_unique<TsxCustomMoneyInstrumentList>(&sxMakeCollectionItem<TsxCustomMoneyInstrument>);
  list->FQuoteVersion.clear();
  return list;
}

void TsxCustomMoneyInstrumentList::EnterOwnLock()
{
  // FHeldGuard guards only the per-thread map and the handlers, never the items.
  std::lock_guard guard(FHeldGuard);
  // Items and data holds share one counter. A thread holding both has depth 2, and its events wait
  // for the second unlock.
  ++FHeld[std::this_thread::get_id()].Depth;
}

std::vector<TsxCustomMoneyInstrumentList::TsxRateEvent> TsxCustomMoneyInstrumentList::LeaveOwnLock()
{
  std::lock_guard guard(FHeldGuard);
  const auto it = FHeld.find(std::this_thread::get_id());
  // An unlock on a thread that has no entry has nothing to fire.
  if (it == FHeld.end())
    return {};
  if (--it->second.Depth > 0)
    return {};
  // Moving the queue out and erasing the entry at depth 0 gives the thread's next lock an empty
  // queue.
  std::vector<TsxRateEvent> events = std::move(it->second.Pending);
  FHeld.erase(it);
  return events;
}

void TsxCustomMoneyInstrumentList::LockItems()
{
  TsxThreadSafeCollection::LockItems();
  EnterOwnLock();
}

void TsxCustomMoneyInstrumentList::UnLockItems()
{
  // Events are taken before the base unlock and fired after it. They come back only at depth 0, so
  // the thread then holds none of the list's locks taken through these overrides.
  const std::vector<TsxRateEvent> events = LeaveOwnLock();
  TsxThreadSafeCollection::UnLockItems();
  Fire(events);
}

void TsxCustomMoneyInstrumentList::LockData()
{
  TsxThreadSafeCollection::LockData();
  EnterOwnLock();
}

void TsxCustomMoneyInstrumentList::UnLockData()
{
  // Same order as UnLockItems.
  const std::vector<TsxRateEvent> events = LeaveOwnLock();
  TsxThreadSafeCollection::UnLockData();
  Fire(events);
}

void TsxCustomMoneyInstrumentList::NotifyRateChanged(const TsxCustomMoneyInstrument& AItem,
                                                     const QByteArray& AOwnerCode)
{
  // Index and FID are read directly, because every caller holds the data lock.
  TsxRateEvent event{AItem.Index(), AItem.FID, AOwnerCode};
  {
    std::lock_guard guard(FHeldGuard);
    const auto it = FHeld.find(std::this_thread::get_id());
    // A thread that holds one of the list's locks queues the event; a thread holding none fires it
    // at once.
    if (it != FHeld.end() && it->second.Depth > 0) {
      it->second.Pending.push_back(std::move(event));
      return;
    }
  }
  Fire({event});
}

void TsxCustomMoneyInstrumentList::Fire(const std::vector<TsxRateEvent>& AEvents)
{
  // Events that arrive while the list is being destroyed are dropped.
  if (AEvents.empty() || IsDestroying())
    return;
  TsxOnItemChangedEvent onRateChanged;
  TsxOnItemByIDChangedEvent onInstrumentUpdated;
  {
    // The handlers are copied under the guard and called after it is released. A handler may
    // therefore call the setters or cause a rate event on this list without deadlocking on
    // FHeldGuard.
    std::lock_guard guard(FHeldGuard);
    onRateChanged = FOnRateChanged;
    onInstrumentUpdated = FOnInstrumentUpdated;
  }
  // For each event the index handler runs before the ID handler.
  for (const TsxRateEvent& e : AEvents) {
    if (onRateChanged)
      onRateChanged(e.Index);
    if (onInstrumentUpdated)
      onInstrumentUpdated(e.ID, e.Owner);
  }
}

void TsxCustomMoneyInstrumentList::SetOnRateChanged(const TsxOnItemChangedEvent& AValue)
{
  std::lock_guard guard(FHeldGuard);
  FOnRateChanged = AValue;
}

TsxOnItemByIDChangedEvent TsxCustomMoneyInstrumentList::OnInstrumentUpdated()
{
  std::lock_guard guard(FHeldGuard);
  return FOnInstrumentUpdated;
}

void TsxCustomMoneyInstrumentList::SetOnInstrumentUpdated(const TsxOnItemByIDChangedEvent& AValue)
{
  std::lock_guard guard(FHeldGuard);
  FOnInstrumentUpdated = AValue;
}

int TsxCustomMoneyInstrumentList::AddInstrument(const QByteArray& ACode, const QString& ATitle, double ARate,
                                                const QUuid& AID, const QByteArray& AOwnerCode,
                                                const QByteArray& ACurrency, const QString& AOwnerTitle)
{
  TsxItemsHold items(this);
  TsxDataHold data(this);
  int result = -1;
  // All three checks run, and each later failure overwrites the earlier code. An empty code whose
  // ID exists returns -4, not -3.
  if (ACode.isEmpty())
    result = -3;
  // Under the international override the owner is ignored, so a code that exists under any owner
  // returns -2.
  if (IndexOf(AOwnerCode, ACode) >= 0)
    result = -2;
  if (!AID.isNull() && IndexOfID(AID) >= 0)
    result = -4;
  if (result < -1)
    return result;

  // The item is added before the setters so that SetID and SetCode check uniqueness against the
  // list. The checks above keep them from raising.
  auto* item = static_cast<TsxCustomMoneyInstrument*>(Add());
  item->SetID(AID.isNull() ? QUuid::createUuid() : AID);
  // The owner is set before the code, so SetCode's search uses the right owner. International
  // instruments ignore both owner setters.
  item->SetOwnerCode(AOwnerCode);
  item->SetOwnerTitle(AOwnerTitle);
  item->SetCode(ACode);
  item->SetTitle(ATitle);
  item->SetCurrency(ACurrency);
  // The virtual SetRate finds the item again by owner and code. In international lists it stores
  // the rate under AOwnerCode through SetRateEx. Either way the event waits for the release of
  // these holds.
  SetRate(AOwnerCode, ACode, ARate);
  // In a currency list this makes the first added currency the main one.
  if (Count() == 1)
    DoFirstItemAdded(*item);
  return item->Index();
}

int TsxCustomMoneyInstrumentList::AddInstrument(const TsxCustomMoneyInstrument& AInstrument)
{
  QByteArray code, ownerCode, currency;
  QString title, ownerTitle;
  QUuid id;
  {
    // The fields are copied under the source list's data lock. Rate() is called after that lock is
    // released: it locks for itself, and for international instruments it reads the default
    // owner's rate of the source's list.
    TsxDataHold hold(AInstrument.List());
    code = AInstrument.FCode;
    ownerCode = AInstrument.FOwnerCode;
    currency = AInstrument.FCurrency;
    title = AInstrument.FTitle;
    ownerTitle = AInstrument.FOwnerTitle;
    id = AInstrument.FID;
  }
  return AddInstrument(code, title, AInstrument.Rate(), id, ownerCode, currency, ownerTitle);
}

int TsxCustomMoneyInstrumentList::IndexOf(const QByteArray& AOwnerCode, const QByteArray& ACode) const
{
  TsxItemsHold items(this);
  TsxDataHold data(this);
  // Scans from the end, so with duplicates the last matching index is returned.
  for (int i = Count() - 1; i >= 0; --i) {
    const auto* item = static_cast<const TsxCustomMoneyInstrument*>(GetItem(i));
    if (sxSameCode(item->FCode, ACode) && sxSameCode(item->FOwnerCode, AOwnerCode))
      return i;
  }
  return -1;
}

int TsxCustomMoneyInstrumentList::IndexOfID(const QUuid& AID) const
{
  TsxItemsHold items(this);
  TsxDataHold data(this);
  // The same backward scan; a null AID matches any item whose ID is null.
  for (int i = Count() - 1; i >= 0; --i)
    if (static_cast<const TsxCustomMoneyInstrument*>(GetItem(i))->FID == AID)
      return i;
  return -1;
}

TsxCustomMoneyInstrument& TsxCustomMoneyInstrumentList::FindInstrument(const QByteArray& AOwnerCode,
                                                                       const QByteArray& ACode) const
{
  TsxItemsHold items(this);
  const int i = IndexOf(AOwnerCode, ACode);
  // Raises EListError through UnknownInstrument.
  if (i < 0)
    UnknownInstrument();
  return *static_cast<TsxCustomMoneyInstrument*>(GetItem(i));
}

double TsxCustomMoneyInstrumentList::GetRateEx(const QByteArray& AOwnerCode, const QByteArray& ACode) const
{
  TsxItemsHold items(this);
  // Rate() is virtual, so international instruments answer with their default owner's rate here,
  // not AOwnerCode's. The international list overrides this method to pass the owner.
  return FindInstrument(AOwnerCode, ACode).Rate();
}

void TsxCustomMoneyInstrumentList::SetRate(const QByteArray& AOwnerCode, const QByteArray& ACode, double ARate)
{
  TsxItemsHold items(this);
  // Calls the item's SetRate; the change is announced when this items hold is released.
  FindInstrument(AOwnerCode, ACode).SetRate(ARate);
}

TsxCustomMoneyInstrument* TsxCustomMoneyInstrumentList::GetInstrument(const QByteArray& AOwnerCode,
                                                                      const QByteArray& ACode) const
{
  TsxItemsHold items(this);
  const int i = IndexOf(AOwnerCode, ACode);
  // The same look-up as FindInstrument, but it returns nullptr instead of raising.
  return i < 0 ? nullptr : static_cast<TsxCustomMoneyInstrument*>(GetItem(i));
}

TsxCustomMoneyInstrument* TsxCustomMoneyInstrumentList::GetInstruments(int AIndex) const
{
  // Takes no lock and passes the index to GetItem unchecked.
  return static_cast<TsxCustomMoneyInstrument*>(GetItem(AIndex));
}

void TsxCustomMoneyInstrumentList::SetInstruments(int AIndex, const TsxCustomMoneyInstrument& AInstrument)
{
  TsxItemsHold items(this);
  // AssignFrom copies values only, so the target keeps its index and fires no rate event.
  GetInstruments(AIndex)->AssignFrom(AInstrument);
}

void TsxCustomMoneyInstrumentList::SetInstrument(const QByteArray& AOwnerCode, const QByteArray& ACode,
                                                 const TsxCustomMoneyInstrument& AInstrument)
{
  TsxItemsHold items(this);
  FindInstrument(AOwnerCode, ACode).AssignFrom(AInstrument);
}

QString TsxCustomMoneyInstrumentList::GetOwnerTitle(const QByteArray& AOwnerCode)
{
  TsxItemsHold items(this);
  TsxDataHold data(this);
  for (int i = Count() - 1; i >= 0; --i) {
    const auto* item = static_cast<const TsxCustomMoneyInstrument*>(GetItem(i));
    // Instruments of that owner with no title are passed over, so the last titled one decides.
    if (sxSameCode(item->FOwnerCode, AOwnerCode) && !item->FOwnerTitle.isEmpty())
      return item->FOwnerTitle;
  }
  return {};
}

void TsxCustomMoneyInstrumentList::Assign(const TsxCustomMoneyInstrumentList& ASource)
{
  if (&ASource == this)
    return;
  // Lock order: the source's items, then this list's items and data, then the source's data only
  // for the two list values.
  TsxItemsHold sourceItems(&ASource);
  TsxItemsHold items(this);
  TsxDataHold data(this);
  {
    TsxDataHold sourceData(&ASource);
    FDefaultOwner = ASource.FDefaultOwner;
    FQuoteVersion = ASource.FQuoteVersion;
  }
  // Clear runs first, so the result holds exactly the source's instruments in the source's order.
  // Add plus AssignFrom fires no rate events and does not call DoFirstItemAdded.
  Clear();
  for (int i = 0; i < ASource.Count(); ++i)
    static_cast<TsxCustomMoneyInstrument*>(Add())->AssignFrom(*ASource.GetInstruments(i));
}

QByteArray TsxCustomMoneyInstrumentList::DefaultOwner() const
{
  TsxDataHold hold(this);
  return FDefaultOwner;
}

void TsxCustomMoneyInstrumentList::SetDefaultOwner(const QByteArray& AValue)
{
  TsxDataHold hold(this);
  FDefaultOwner = AValue;
}

QByteArray TsxCustomMoneyInstrumentList::QuoteVersion() const
{
  TsxDataHold hold(this);
  return FQuoteVersion;
}

void TsxCustomMoneyInstrumentList::SetQuoteVersion(const QByteArray& AValue)
{
  TsxDataHold hold(this);
  FQuoteVersion = AValue;
}

bool TsxCustomMoneyInstrumentList::valid() const
{
  TsxItemsHold items(this);
  TsxDataHold data(this);
  const bool international = dynamic_cast<const TsxInternationalInstrumentList*>(this) != nullptr;
  QSet<QUuid> ids;
  QSet<QByteArray> codes;
  for (int i = 0; i < Count(); ++i) {
    const auto* item = static_cast<const TsxCustomMoneyInstrument*>(GetItem(i));
    // For example, owner "rus" with code "usd" gives the key "RUS\nUSD", or "\nUSD" in an
    // international list. Two codes that differ only in case therefore count as duplicates.
    const QByteArray key = (international ? QByteArray() : item->FOwnerCode.toUpper()) + '\n' + item->FCode.toUpper();
    // Each item must sit at its own index and have a non-null ID not seen before, plus a non-empty
    // code whose key is new.
    if (item->Index() != i || item->FID.isNull() || ids.contains(item->FID) || item->FCode.isEmpty() ||
        codes.contains(key))
      return false;
    ids.insert(item->FID);
    codes.insert(key);
  }
  return true;
}

// ---- TsxInternationalInstrumentList ----

std::unique_ptr<TsxInternationalInstrumentList> TsxInternationalInstrumentList::CreateList()
{
  return std::make_unique<TsxInternationalInstrumentList>();
}

int TsxInternationalInstrumentList::AddInstrument(const QByteArray& ACode, const QString& ATitle, double ARate,
                                                  const QUuid& AID, const QByteArray& AOwnerCode,
                                                  const QString& AOwnerTitle)
{
  // Passes an empty currency to the virtual seven-argument overload.
  return AddInstrument(ACode, ATitle, ARate, AID, AOwnerCode, QByteArray(), AOwnerTitle);
}

int TsxInternationalInstrumentList::AddCurrency(const QByteArray& ACode, const QString& ATitle, const QString& AID,
                                                double ARate)
{
  // StrictGUID raises before the list is touched. The default owner gets the rate through SetRate,
  // since SetOwnerCode does nothing on international instruments.
  return AddInstrument(ACode, ATitle, ARate, StrictGUID(AID), DefaultOwner(), QString());
}

int TsxInternationalInstrumentList::IndexOf(const QByteArray& /*AOwnerCode*/, const QByteArray& ACode) const
{
  TsxItemsHold items(this);
  TsxDataHold data(this);
  // Only the code matters, so SetCode and AddInstrument treat a code as taken under every owner.
  for (int i = Count() - 1; i >= 0; --i)
    if (sxSameCode(static_cast<const TsxCustomMoneyInstrument*>(GetItem(i))->FCode, ACode))
      return i;
  return -1;
}

double TsxInternationalInstrumentList::GetRateEx(const QByteArray& AOwnerCode, const QByteArray& ACode) const
{
  TsxItemsHold items(this);
  // The owner selects only the rate text within the instrument found by code.
  return static_cast<TsxInternationalInstrument&>(FindInstrument(AOwnerCode, ACode)).GetRateEx(AOwnerCode);
}

void TsxInternationalInstrumentList::SetRate(const QByteArray& AOwnerCode, const QByteArray& ACode, double ARate)
{
  TsxItemsHold items(this);
  // Stores the rate under AOwnerCode, adding that owner when it had no rate. The event waits for
  // the release of the items hold.
  static_cast<TsxInternationalInstrument&>(FindInstrument(AOwnerCode, ACode)).SetRateEx(AOwnerCode, ARate);
}

// ---- TsxCurrencyList ----

std::unique_ptr<TsxCurrencyList> TsxCurrencyList::CreateList()
{
  return std::make_unique<TsxCurrencyList>();
}

int TsxCurrencyList::AddCurrency(const QByteArray& ACode, const QByteArray& AOwnerCode, const QString& ATitle,
                                 const QString& AID, double ARate)
{
  // Works like the inherited AddCurrency, but with AOwnerCode as the owner of the rate.
  return AddInstrument(ACode, ATitle, ARate, StrictGUID(AID), AOwnerCode, QString());
}

TsxCurrency* TsxCurrencyList::GetCurrency(const QByteArray& ACode) const
{
  TsxItemsHold items(this);
  // IndexOf ignores the owner code here, so an empty one is enough.
  const int i = IndexOf(QByteArray(), ACode);
  return i < 0 ? nullptr : GetCurrencies(i);
}

TsxCurrency* TsxCurrencyList::GetCurrencyByID(const QUuid& AID) const
{
  TsxItemsHold items(this);
  const int i = IndexOfID(AID);
  return i < 0 ? nullptr : GetCurrencies(i);
}

TsxCurrency* TsxCurrencyList::GetCurrencies(int AIndex) const
{
  // No lock and no range check, as in GetInstruments.
  return static_cast<TsxCurrency*>(GetItem(AIndex));
}

void TsxCurrencyList::SetCurrencies(int AIndex, const TsxCurrency& ACurrency)
{
  SetInstruments(AIndex, ACurrency);
}

void TsxCurrencyList::SetCurrency(const QByteArray& ACode, const TsxCurrency& ACurrency)
{
  SetInstrument(QByteArray(), ACode, ACurrency);
}

QUuid TsxCurrencyList::MainCurrencyID() const
{
  const TsxCurrency* main = MainCurrency();
  return main ? main->ID() : QUuid();
}

TsxCurrency* TsxCurrencyList::MainCurrency() const
{
  TsxItemsHold items(this);
  QByteArray code;
  {
    // The code is copied under the data lock, which is released before GetCurrency takes the locks
    // again.
    TsxDataHold data(this);
    code = FMainCurrencyCode;
  }
  // An empty main code, or one that no currency has, gives nullptr. The initial code matches
  // nothing until a currency with that code exists or the first add replaces it.
  return code.isEmpty() ? nullptr : GetCurrency(code);
}

void TsxCurrencyList::SetMainCurrency(const TsxCurrency* ACurrency)
{
  // Code() is read before this list's data hold, so the currency's list is locked on its own. A
  // null currency clears the main code.
  const QByteArray code = ACurrency ? ACurrency->Code() : QByteArray();
  TsxDataHold data(this);
  FMainCurrencyCode = code;
}

QString TsxCurrencyList::MainCurrencyAbbr() const
{
  TsxDataHold data(this);
  // Returns the stored code even when no currency has it.
  return QString::fromLatin1(FMainCurrencyCode);
}

void TsxCurrencyList::DoFirstItemAdded(TsxCustomMoneyInstrument& AItem)
{
  // The item is a TsxCurrency because this list's constructor makes only those items. Its code
  // replaces whatever main code was set before.
  SetMainCurrency(static_cast<TsxCurrency*>(&AItem));
}
