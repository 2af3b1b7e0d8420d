#pragma once
// Money instruments (currencies, mutual funds, securities, precious metals) and their
// thread-safe lists. An instrument has a GUID, a code, a title, a quoting owner and one
// rate, or one rate per owner for international instruments. An owner is the party that
// quotes a rate ("RUS": the price of one unit in roubles).
//
// Locks: membership and look-ups under the list's items lock, item values and rates under
// its data lock (items before data). Rate events are never fired while the writing
// thread holds one of the list's locks: they wait until that thread's outermost unlock,
// so a handler may take a grid's locks without deadlocking against the GUI thread, which
// takes the grid's locks first and the list's last.

#include "core/sxThreadSafeCollection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

class TsxCustomMoneyInstrumentList;

struct TsxInstrumentOwner
{
  QByteArray Code;
  QString Title;
};

class TsxCustomMoneyInstrument : public TsxCollectionItem
{
public:
  explicit TsxCustomMoneyInstrument(TsxInterfacedCollection* ACollection) : TsxCollectionItem(ACollection) {}

  TsxCustomMoneyInstrumentList* List() const;

  QByteArray Code() const;
  // Raises "Невозможно установить неуникальный код валюты ..." when another instrument of
  // the list has this owner code and code.
  void SetCode(const QByteArray& AValue);
  QUuid ID() const;
  // Raises "Невозможно установить неуникальный идентификатор валюты ..." when another
  // instrument of the list has this ID.
  void SetID(const QUuid& AValue);
  QString IDtext() const;
  QString Title() const;
  void SetTitle(const QString& AValue);
  QByteArray Currency() const;
  void SetCurrency(const QByteArray& AValue);
  QByteArray OwnerCode() const;
  QString OwnerTitle() const;
  // The owner code joined to the code with ":".
  QByteArray Appointment() const;

  virtual double Rate() const;
  // Stores a different rate (exact comparison) and announces it with the owner code.
  void SetRate(double AValue);
  virtual int OwnersCount() const { return 1; }
  virtual TsxInstrumentOwner GetOwnerInfo(int AIndex) const;
  virtual void SetOwnerCode(const QByteArray& AValue);
  virtual void SetOwnerTitle(const QString& AValue);

  // Copies every value of another instrument, without checks or events.
  virtual void AssignFrom(const TsxCustomMoneyInstrument& ASource);

protected:
  friend class TsxCustomMoneyInstrumentList;
  friend class TsxInternationalInstrumentList;
  // the item's values, guarded by the list's data lock
  QByteArray FCode;
  double FRate = 0;
  QString FTitle;
  QUuid FID;
  QByteArray FOwnerCode;
  QString FOwnerTitle;
  QByteArray FCurrency;
};

// An instrument quoted by several owners: one rate per owner, kept in the storage form.
class TsxInternationalInstrument : public TsxCustomMoneyInstrument
{
public:
  using TsxCustomMoneyInstrument::TsxCustomMoneyInstrument;

  // The rate for the list's default owner.
  double Rate() const override;
  int OwnersCount() const override;
  TsxInstrumentOwner GetOwnerInfo(int AIndex) const override;
  // An international instrument has no owner of its own: both do nothing.
  void SetOwnerCode(const QByteArray&) override {}
  void SetOwnerTitle(const QString&) override {}

  // The owner's rate; 0 when the owner has none. A stored text that is not in the storage
  // form is read leniently; when nothing reads it the rate is 0 (missing) and a log line
  // says so.
  double GetRateEx(const QByteArray& AOwnerCode) const;
  // Stores the rate when its storage text differs from the stored one, records the owner
  // and announces the change with the owner code.
  void SetRateEx(const QByteArray& AOwnerCode, double AValue);

  // The rates as "owner=rate" lines, and their replacement (the owners follow the lines).
  QStringList RatesText() const;
  void SetRatesText(const QStringList& ALines);

  void AssignFrom(const TsxCustomMoneyInstrument& ASource) override;

private:
  int IndexOfOwner(const QByteArray& AOwnerCode) const;

  // owner code -> rate text, in the order the owners first got a rate
  std::vector<std::pair<QByteArray, QString>> FRates;
  std::vector<QByteArray> FOwners;
};

class TsxCurrency : public TsxInternationalInstrument
{
public:
  using TsxInternationalInstrument::TsxInternationalInstrument;
};

using TsxOnItemChangedEvent = std::function<void(int AItemIndex)>;
using TsxOnItemByIDChangedEvent = std::function<void(const QUuid& AID, const QByteArray& AOwner)>;

class TsxCustomMoneyInstrumentList : public TsxThreadSafeCollection
{
public:
  explicit TsxCustomMoneyInstrumentList(TsxCollectionItemClass AItemClass);
  ~TsxCustomMoneyInstrumentList() override;
  // A list of single-owner instruments; its quote version starts empty.
  static std::unique_ptr<TsxCustomMoneyInstrumentList> CreateList();

  // Lock and unlock; the outermost unlock of a thread fires the rate events it caused.
  void LockItems() override;
  void UnLockItems() override;
  void LockData() override;
  void UnLockData() override;

  // -3 empty code, -2 the owner code and code exist, -4 the ID exists (the later check
  // wins); otherwise the new instrument's index. A zero ID gets a new GUID. The rate is
  // set through SetRate, which announces it.
  virtual int AddInstrument(const QByteArray& ACode, const QString& ATitle, double ARate, const QUuid& AID,
                            const QByteArray& AOwnerCode, const QByteArray& ACurrency, const QString& AOwnerTitle);
  // Adds a copy of the instrument (its code, title, owner, currency, ID and rate).
  int AddInstrument(const TsxCustomMoneyInstrument& AInstrument);
  // The last instrument with that owner code and code (ignoring case); -1 when none.
  virtual int IndexOf(const QByteArray& AOwnerCode, const QByteArray& ACode) const;
  int IndexOfID(const QUuid& AID) const;
  virtual double GetRateEx(const QByteArray& AOwnerCode, const QByteArray& ACode) const;
  virtual void SetRate(const QByteArray& AOwnerCode, const QByteArray& ACode, double ARate);

  TsxCustomMoneyInstrument* GetInstrument(const QByteArray& AOwnerCode, const QByteArray& ACode) const;
  TsxCustomMoneyInstrument* GetInstruments(int AIndex) const;
  // Copies the instrument's values into the item.
  void SetInstruments(int AIndex, const TsxCustomMoneyInstrument& AInstrument);
  // Copies into the found item; raises "unknown instrument index" when there is none.
  void SetInstrument(const QByteArray& AOwnerCode, const QByteArray& ACode,
                     const TsxCustomMoneyInstrument& AInstrument);
  // The owner title of the last instrument with that owner code and a title; empty when none.
  QString GetOwnerTitle(const QByteArray& AOwnerCode);
  // Copies the default owner, the quote version and every instrument.
  void Assign(const TsxCustomMoneyInstrumentList& ASource);

  QByteArray DefaultOwner() const;
  void SetDefaultOwner(const QByteArray& AValue);
  QByteArray QuoteVersion() const;
  void SetQuoteVersion(const QByteArray& AValue);

  void SetOnRateChanged(const TsxOnItemChangedEvent& AValue);
  void SetOnInstrumentUpdated(const TsxOnItemByIDChangedEvent& AValue);
  // A copy of the handler, taken under the guard its setter takes.
  TsxOnItemByIDChangedEvent OnInstrumentUpdated();

  // The list's invariants: indexes in order, non-zero unique IDs, non-empty codes unique
  // per owner.
  bool valid() const;

protected:
  // Runs when an add makes the count 1.
  virtual void DoFirstItemAdded(TsxCustomMoneyInstrument& /*AItem*/) {}
  // Announces a rate change of the item for the owner (now, or at this thread's unlock).
  void NotifyRateChanged(const TsxCustomMoneyInstrument& AItem, const QByteArray& AOwnerCode);
  // The item or a raised "unknown instrument index".
  TsxCustomMoneyInstrument& FindInstrument(const QByteArray& AOwnerCode, const QByteArray& ACode) const;

private:
  friend class TsxCustomMoneyInstrument;
  friend class TsxInternationalInstrument;
  struct TsxRateEvent
  {
    int Index;
    QUuid ID;
    QByteArray Owner;
  };
  struct TsxHeldLocks
  {
    int Depth = 0;
    std::vector<TsxRateEvent> Pending;
  };
  void EnterOwnLock();
  std::vector<TsxRateEvent> LeaveOwnLock();
  void Fire(const std::vector<TsxRateEvent>& AEvents);

  // list values, under the data lock
  QByteArray FDefaultOwner;
  QByteArray FQuoteVersion;
  // events, and those waiting for their thread's outermost unlock
  TsxOnItemChangedEvent FOnRateChanged;
  TsxOnItemByIDChangedEvent FOnInstrumentUpdated;
  std::mutex FHeldGuard;
  std::unordered_map<std::thread::id, TsxHeldLocks> FHeld;
};

// Instruments with a rate per owner; codes are unique in the whole list.
class TsxInternationalInstrumentList : public TsxCustomMoneyInstrumentList
{
public:
  TsxInternationalInstrumentList() : TsxInternationalInstrumentList(&sxMakeCollectionItem<TsxInternationalInstrument>)
  {}
  static std::unique_ptr<TsxInternationalInstrumentList> CreateList();

  using TsxCustomMoneyInstrumentList::AddInstrument;
  // Without a currency.
  int AddInstrument(const QByteArray& ACode, const QString& ATitle, double ARate, const QUuid& AID,
                    const QByteArray& AOwnerCode, const QString& AOwnerTitle);
  // With the default owner; AID is braced GUID text and raises EConvertError when it is not.
  int AddCurrency(const QByteArray& ACode, const QString& ATitle, const QString& AID, double ARate);

  // The code alone decides.
  int IndexOf(const QByteArray& AOwnerCode, const QByteArray& ACode) const override;
  double GetRateEx(const QByteArray& AOwnerCode, const QByteArray& ACode) const override;
  void SetRate(const QByteArray& AOwnerCode, const QByteArray& ACode, double ARate) override;

protected:
  explicit TsxInternationalInstrumentList(TsxCollectionItemClass AItemClass) : TsxCustomMoneyInstrumentList(AItemClass)
  {}
};

class TsxCurrencyList : public TsxInternationalInstrumentList
{
public:
  TsxCurrencyList() : TsxInternationalInstrumentList(&sxMakeCollectionItem<TsxCurrency>) {}
  static std::unique_ptr<TsxCurrencyList> CreateList();

  using TsxInternationalInstrumentList::AddCurrency;
  // With the given owner code.
  int AddCurrency(const QByteArray& ACode, const QByteArray& AOwnerCode, const QString& ATitle, const QString& AID,
                  double ARate);

  TsxCurrency* GetCurrency(const QByteArray& ACode) const;
  TsxCurrency* GetCurrencyByID(const QUuid& AID) const;
  TsxCurrency* GetCurrencies(int AIndex) const;
  void SetCurrencies(int AIndex, const TsxCurrency& ACurrency);
  void SetCurrency(const QByteArray& ACode, const TsxCurrency& ACurrency);

  // The currency whose code is the main code; nullptr when there is none.
  TsxCurrency* MainCurrency() const;
  // The main currency's ID; null when there is none.
  QUuid MainCurrencyID() const;
  void SetMainCurrency(const TsxCurrency* ACurrency);
  QString MainCurrencyAbbr() const;

protected:
  // The first currency added becomes the main currency.
  void DoFirstItemAdded(TsxCustomMoneyInstrument& AItem) override;

private:
  QByteArray FMainCurrencyCode = QByteArrayLiteral("RUB");
};
