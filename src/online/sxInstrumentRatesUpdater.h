#pragma once
// Quote feeds: the rates of currencies, mutual funds, precious metals and securities come
// from quote files on the update server, one file per kind with its version text and MD5
// text beside it. A feed (TsxInstrumentRatesUpdater) is bound to one instrument list and one
// file address; its worker (TsxQuoteUpdateThread) compares the published version with the
// list's quote version, downloads and verifies a newer file, reads it and hands every quote
// to the feed, which writes it into the list under the list's items lock. The list fires
// its rate events once that lock is released.
//
// Quote file (".qdt", the compressed form, read through the loader chosen by extension):
//   <Quotes>                                         root, name compared case-sensitively
//     <OwnedQuotes OwnerCode="RUS" Currency="RUB" OwnerName="ЦБ РФ">
//       <Quote><Code>USD</Code><Name>Доллар США</Name><Value>92.5</Value></Quote>
//     </OwnedQuotes>
//   </Quotes>
// Every child of the root that carries "OwnerCode" is an owner; "Currency" and "OwnerName"
// belong to that owner alone (empty when absent). Any element name serves for a quote.

#include "online/sxCustomUpdater.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <pugixml.hpp>

class TsxCustomMoneyInstrumentList;

class TsxInstrumentRatesUpdateThread : public TsxCustomUpdateThread
{
public:
  // Owner code, owner name, value, instrument name, currency code, instrument code.
  using TsxRateReceivedEvent =
    std::function<void(const QByteArray& AOwnerCode, const QString& AOwnerName, double AValue, const QString& AName,
                       const QByteArray& ACurrency, const QByteArray& ACode)>;

  const char* className() const override { return "TsxInstrumentRatesUpdateThread"; }

  // The quote file's address; its version and MD5 texts lie at the address + ".version.txt"
  // and + ".md5.txt".
  QString DataURI() const;
  void SetDataURI(const QString& AAddress);

  // Raised on the worker for every quote read, under the event lock (so an owner that
  // drops the handler waits for a running one).
  void SetOnRateReceived(TsxRateReceivedEvent AHandler);

protected:
  void DoRateReceived(const QByteArray& AOwnerCode, const QString& AOwnerName, double AValue, const QString& AName,
                      const QByteArray& ACurrency, const QByteArray& ACode);

private:
  mutable std::mutex FDataURILock;
  QString FDataURI;
  TsxRateReceivedEvent FOnRateReceived;
};

class TsxQuoteUpdateThread : public TsxInstrumentRatesUpdateThread
{
public:
  const char* className() const override { return "TsxQuoteUpdateThread"; }

protected:
  // Reads a quote document and raises OnRateReceived for each quote with a value above 0.
  // A document whose root is not "Quotes" or that has no "OwnedQuotes" child gives nothing.
  // Ends (answering false) after the quote at which the thread has been told to stop.
  bool ReadQuotes(const pugi::xml_document& ADocument);

  // The published version against the list's: an update is needed unless both read as
  // versions and the local one is not older. The latest version is the published one when
  // it reads as a version, else empty (never stored).
  bool IsUpdateNeeded(QByteArray& ALatestVersion) override;
  QByteArray GetLatestVersion() override;
  // Downloads, verifies the MD5, reads the file and hands over its quotes.
  bool DoUpdate(const QByteArray& ALatestVersion) override;
};

// Makes a worker of the class T: the feed's "class of worker to create".
using TsxRatesThreadClass = std::shared_ptr<TsxInstrumentRatesUpdateThread> (*)();
template <typename T>
std::shared_ptr<TsxInstrumentRatesUpdateThread> sxCreateRatesThread()
{
  return TsxCustomThreadedClass::Create<T>();
}

class TsxInstrumentRatesUpdater : public TsxCustomUpdater
{
public:
  // The list is not owned and must outlive the feed's teardown.
  TsxInstrumentRatesUpdater(QObject* AOwner, const QString& ADataURI, TsxRatesThreadClass AThreadClass,
                            TsxCustomMoneyInstrumentList* AInstrumentList);
  ~TsxInstrumentRatesUpdater() override;

  // Drops the list's rate handlers and the worker's quote handler, then the base teardown.
  void teardown() override;

  QString DataURI() const { return FDataURI; }
  TsxCustomMoneyInstrumentList* InstrumentList() const { return FInstrumentList; }

  // The list's quote version.
  void SetCurrentVersion(const QByteArray& AVersion) override;

  // Writes one received quote into the list under its items lock: a new instrument when the
  // list has none with that owner and code, else the title, the non-empty owner, owner
  // title and currency, and the rate.
  void WriteRate(const QByteArray& AOwnerCode, const QString& AOwnerName, double AValue, const QString& AName,
                 const QByteArray& ACurrency, const QByteArray& ACode);

protected:
  QByteArray GetCurrentVersion() const override;
  void StartThread() override;

private:
  TsxCustomMoneyInstrumentList* FInstrumentList;
  TsxRatesThreadClass FThreadClass;
  QString FDataURI;
};
