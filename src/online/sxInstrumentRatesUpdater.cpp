/*
 * Keeps a money-instrument list's quotes current from a published XML file. TsxQuoteUpdateThread
 * compares the file's published version with the list's stored quote version, downloads the file
 * into memory, checks its MD5, parses it and hands each quote to DoRateReceived.
 * TsxInstrumentRatesUpdater builds that worker from its factory; its WriteRate handler runs on the
 * worker thread and adds or updates the instrument under the list's item lock. After a successful
 * run the base updater writes the new version back into the list through SetCurrentVersion.
 */
#include "online/sxInstrumentRatesUpdater.h"

#include "core/sxFile.h"
#include "core/sxFileVersionInfo.h"
#include "core/sxFloatRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "online/sxHashingRoutines.h"
#include "online/sxWebDownloader.h"

#include <QBuffer>
#include <QUrl>
#include <QUuid>
#include <cmath>

namespace {

// Text with blanks and control characters cut off at both ends.
QString TrimControls(const QString& AText)
{
  qsizetype first = 0;
  qsizetype last = AText.size();
  // Every code point up to the space character counts as trim, tabs, CR and LF included; for
  // example, "\t Gold\r\n" gives "Gold".
  while (first < last && AText[first].unicode() <= u' ')
    ++first;
  while (last > first && AText[last - 1].unicode() <= u' ')
    --last;
  return AText.mid(first, last - first);
}

QString ChildText(const pugi::xml_node& ANode, const char* AName)
{
  // A missing child yields pugixml's empty text, so the result is an empty string, not an error.
  return QString::fromUtf8(ANode.child(AName).text().get());
}

bool HasElementChild(const pugi::xml_node& ANode)
{
  // Text and comment nodes do not count, so a node that holds only text has no element child.
  for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element)
      return true;
  return false;
}

// A quote's value: "." first, then ",", then the user's locale. Text that reads as none of
// them, and a value that is not a finite number above zero, count as 0 (not applied).
double QuoteValue(const QString& AText)
{
  const QString text = AText.trimmed();
  double value = 0;
  // The first parser that accepts the text wins; the later forms are tried only when the earlier
  // ones fail.
  if (!sxFloatRoutines::TryTextToFloatDot(text, value) && !sxFloatRoutines::TryTextToFloatComma(text, value) &&
      !sxFloatRoutines::TryTextToFloatLocale(text, value))
    return 0;
  // NaN, infinities, zero and negative values all give 0.
  return std::isfinite(value) && value > 0 ? value : 0;
}

// The file name the loader is chosen by: the path part of the address.
QString StreamedFileName(const QString& AAddress)
{
  // For example, an address whose path is /q/quotes.xml followed by a query gives /q/quotes.xml,
  // so the query does not affect which loader is chosen.
  const QString path = QUrl(AAddress).path();
  // An address with no path part is used whole.
  return path.isEmpty() ? AAddress : path;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TsxInstrumentRatesUpdateThread

QString TsxInstrumentRatesUpdateThread::DataURI() const
{
  std::lock_guard guard(FDataURILock);
  return FDataURI;
}

void TsxInstrumentRatesUpdateThread::SetDataURI(const QString& AAddress)
{
  std::lock_guard guard(FDataURILock);
  FDataURI = AAddress;
}

void TsxInstrumentRatesUpdateThread::SetOnRateReceived(TsxRateReceivedEvent AHandler)
{
  std::lock_guard guard(FEventLock);
  FOnRateReceived = std::move(AHandler);
}

void TsxInstrumentRatesUpdateThread::DoRateReceived(const QByteArray& AOwnerCode, const QString& AOwnerName,
                                                    double AValue, const QString& AName, const QByteArray& ACurrency,
                                                    const QByteArray& ACode)
{
  std::lock_guard guard(FEventLock);
  // The handler runs on the worker under FEventLock, so teardown's SetOnRateReceived(nullptr)
  // waits until a quote that is being written is done.
  if (FOnRateReceived)
    FOnRateReceived(AOwnerCode, AOwnerName, AValue, AName, ACurrency, ACode);
}

// ---------------------------------------------------------------------------------------
// TsxQuoteUpdateThread

QByteArray TsxQuoteUpdateThread::GetLatestVersion()
{
  QString error;
  QString text;
  TsxWebDownloader::DownloadText(DataURI() + QStringLiteral(".version.txt"), error, text);
  return text.trimmed().toUtf8();
}

bool TsxQuoteUpdateThread::IsUpdateNeeded(QByteArray& ALatestVersion)
{
  // Cleared first, so a failure or an unreadable published version leaves it empty.
  ALatestVersion.clear();
  try {
    TsxWebDownloader::RequireSecureAddress(DataURI());
    const auto remote = TsxFileVersionNumber::CreateFromString(GetLatestVersion());
    const auto current = TsxFileVersionNumber::CreateFromString(CurrentVersion().trimmed());
    bool result = true;
    // When both versions read, an update happens only if the local one is older; when only the
    // published one reads, there is always an update; when the published one does not read, the
    // update runs with an empty version, so the file is read in full but its version is not stored
    // afterwards.
    if (remote) {
      if (current)
        result = current->Compare(*remote) < 0;
      ALatestVersion = remote->AsString().toLatin1();
    }
    return result;
  } catch (const std::exception& e) {
    // Any failure, a non-secure address included, is raised again as an EsxException whose text
    // starts with "QuoteVer error: ".
    throw EsxException(QStringLiteral("QuoteVer error: ") + sxExceptionClassName(e) + QStringLiteral(" ") +
                       sxExceptionMessage(e));
  }
}

bool TsxQuoteUpdateThread::DoUpdate(const QByteArray&)
{
  const QString address = DataURI();
  TsxWebDownloader::RequireSecureAddress(address);
  // The whole file is held in memory, and the buffer is read twice: once for the digest and once
  // for parsing.
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  QString error;
  if (!TsxWebDownloader::DownloadStream(address, stream, error))
    sxNotificator::Error<EsxCheckForUpdateFailed>(error);
  TsxWebDownloader::VerifyMD5(address, sxHashingRoutines::MD5OfStream(stream));

  pugi::xml_document document;
  // MD5OfStream leaves the buffer at its end; without this seek the loader would see no data.
  stream.seek(0);
  TsxCustomDataFileLoader::LoadFrom(document, stream, StreamedFileName(address));
  // A stop part-way keeps the quotes written so far; the session then ends without
  // storing the file's version, so the next check reads the whole file again.
  ReadQuotes(document);
  return true;
}

bool TsxQuoteUpdateThread::ReadQuotes(const pugi::xml_document& ADocument)
{
  const pugi::xml_node root = ADocument.document_element();
  // The root must be Quotes and must hold an OwnedQuotes child; a document of any other shape is
  // left unread.
  if (!root || qstrcmp(root.name(), "Quotes") != 0 || !root.child("OwnedQuotes"))
    return true;
  // Every element child of the root that has an OwnerCode attribute is taken as an owner.
  for (pugi::xml_node owner = root.first_child(); owner; owner = owner.next_sibling()) {
    if (owner.type() != pugi::node_element)
      continue;
    const pugi::xml_attribute ownerCodeAttribute = owner.attribute("OwnerCode");
    if (!ownerCodeAttribute)
      continue;
    // each owner has its own currency and name: nothing carries over from the one before
    const QByteArray ownerCode = QByteArray(ownerCodeAttribute.value());
    const QByteArray currency = QByteArray(owner.attribute("Currency").value());
    const QString ownerName = QString::fromUtf8(owner.attribute("OwnerName").value());
    // An owner with no element children is logged as missing and skipped.
    if (!HasElementChild(owner)) {
      sxNotificator::LogEvent(QStringLiteral("QuoteMiss: ") + QString::fromUtf8(ownerCode));
      continue;
    }
    for (pugi::xml_node quote = owner.first_child(); quote; quote = quote.next_sibling()) {
      if (quote.type() != pugi::node_element || !HasElementChild(quote))
        continue;
      const QByteArray code = ChildText(quote, "Code").trimmed().toUtf8();
      const QString name = TrimControls(ChildText(quote, "Name"));
      // A quote without a code is never applied, whatever its value.
      const double value = code.isEmpty() ? 0 : QuoteValue(ChildText(quote, "Value"));
      if (value != 0)
        DoRateReceived(ownerCode, ownerName, value, name, currency, code);
      // Checked after each quote, so a stop leaves the quotes written so far in the list.
      if (Terminated())
        return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// TsxInstrumentRatesUpdater

TsxInstrumentRatesUpdater::TsxInstrumentRatesUpdater(QObject* AOwner, const QString& ADataURI,
                                                     TsxRatesThreadClass AThreadClass,
                                                     TsxCustomMoneyInstrumentList* AInstrumentList)
  : TsxCustomUpdater(AOwner),
    FInstrumentList(AInstrumentList),
    FThreadClass(AThreadClass),
    FDataURI(ADataURI)
{
  // Every start is due: the version comparison alone decides whether a file is read.
  SetOneUpdatePerDays(1);
}

// Runs the descendant's teardown while its members still exist; the base destructor's call then
// does nothing.
TsxInstrumentRatesUpdater::~TsxInstrumentRatesUpdater()
{
  teardown();
}

void TsxInstrumentRatesUpdater::teardown()
{
  // The list's own events are cleared first, so none of them calls into this feed while it is
  // going away.
  if (FInstrumentList) {
    FInstrumentList->SetOnInstrumentUpdated(nullptr);
    FInstrumentList->SetOnRateChanged(nullptr);
  }
  // waits for a quote being written: the handler points at this feed
  if (std::shared_ptr<TsxCustomUpdateThread> thread = Thread())
    if (auto* rates = dynamic_cast<TsxInstrumentRatesUpdateThread*>(thread.get()))
      rates->SetOnRateReceived(nullptr);
  TsxCustomUpdater::teardown();
}

QByteArray TsxInstrumentRatesUpdater::GetCurrentVersion() const
{
  return FInstrumentList ? FInstrumentList->QuoteVersion() : QByteArray();
}

void TsxInstrumentRatesUpdater::SetCurrentVersion(const QByteArray& AVersion)
{
  TsxCustomUpdater::SetCurrentVersion(AVersion);
  if (FInstrumentList)
    FInstrumentList->SetQuoteVersion(AVersion);
}

void TsxInstrumentRatesUpdater::StartThread()
{
  TsxCustomUpdater::StartThread();
  // Without a factory no worker is made.
  if (!FThreadClass)
    return;
  std::shared_ptr<TsxInstrumentRatesUpdateThread> thread = FThreadClass();
  // The worker is named after the updater; for example, the object name "Rates" gives
  // "RatesThread".
  thread->SetName(objectName() + QStringLiteral("Thread"));
  thread->SetDataURI(FDataURI);
  thread->SetOnRateReceived([this](const QByteArray& AOwnerCode, const QString& AOwnerName, double AValue,
                                   const QString& AName, const QByteArray& ACurrency, const QByteArray& ACode) {
    WriteRate(AOwnerCode, AOwnerName, AValue, AName, ACurrency, ACode);
  });
  RunThread(thread);
}

void TsxInstrumentRatesUpdater::WriteRate(const QByteArray& AOwnerCode, const QString& AOwnerName, double AValue,
                                          const QString& AName, const QByteArray& ACurrency, const QByteArray& ACode)
{
  if (!FInstrumentList)
    return;
  TsxCustomMoneyInstrumentList& list = *FInstrumentList;
  // The list fires its rate events when this outermost unlock releases the items.
  TsxItemsLockGuard guard(list);
  // Instruments are matched by owner code and code together.
  const int index = list.IndexOf(AOwnerCode, ACode);
  if (index < 0) {
    // A new instrument gets a null QUuid and every field of the quote, empty ones included.
    list.AddInstrument(ACode, AName, AValue, QUuid(), AOwnerCode, ACurrency, AOwnerName);
    return;
  }
  TsxCustomMoneyInstrument* instrument = list.GetInstruments(index);
  // The title is always replaced, while an empty owner code, owner name or currency keeps the
  // stored value.
  instrument->SetTitle(AName);
  if (!AOwnerCode.isEmpty())
    instrument->SetOwnerCode(AOwnerCode);
  if (!AOwnerName.isEmpty())
    instrument->SetOwnerTitle(AOwnerName);
  if (!ACurrency.isEmpty())
    instrument->SetCurrency(ACurrency);
  // The rate is set last, looked up by owner code and code.
  list.SetRate(AOwnerCode, ACode, AValue);
}
