/*
 * Fetches update-server files through sxWeb. The server address and the CA file are process-wide
 * values under one mutex. MakeRequest turns an address into a no-cache request, and Transfer runs
 * it and turns a failed result into an exception. DownloadFile catches the errors of
 * DownloadToFile, which opens the file and feeds DownloadStream. The digest, version and internet
 * checks each read a small text published beside a file through DownloadText.
 */
#include "online/sxWebDownloader.h"

#include "core/sxFileVersionInfo.h"
#include "core/sxNotificatorClass.h"
#include "online/sxHashingRoutines.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxWeb.h"

#include <QFile>
#include <mutex>

namespace {

std::mutex gServerLock;
QString gServerAddress;
QString gCAFile;

const QString cLatestFolder = QStringLiteral("/download/latest/");
const QString cInitFailed = QStringLiteral("Не удалось инициализировать объекты подключения к интернету (%1).");
const QString cConnectFailed = QStringLiteral("Не удалось подключиться (%1).");

sxWeb::TsxWebRequest MakeRequest(const QString& AAddress)
{
  sxWeb::TsxWebRequest request;
  request.Url = AAddress;
  request.Agent = TsxWebDownloader::cAgent;
  request.HttpsOnly = TsxWebDownloader::IsSecureAddress(AAddress);
  // The CA file is read for each request, so a file set later applies to the next download.
  request.CAFile = TsxWebDownloader::CAFile();
  // always the server's current copy, never a cached one
  request.Headers << "Cache-Control: no-cache"
                  << "Pragma: no-cache";
  return request;
}

// Runs the transfer; on failure fills AError and raises EsxInternetError with it.
void Transfer(const sxWeb::TsxWebRequest& ARequest, const sxWeb::TsxWebSink& ASink, QString& AError)
{
  const sxWeb::TsxWebResult result = sxWeb::Get(ARequest, ASink);
  if (result.Ok)
    return;
  // The result code is filled into whichever text fits: the one for an initialisation failure or
  // the one for a failed connection.
  AError = (result.InitFailed ? cInitFailed : cConnectFailed).arg(result.Code);
  // A transfer stopped through its abort flag was stopped on purpose (the program closing, the
  // user's stop): the caller still learns it did not complete, but it is no failure to log.
  if (result.Aborted)
    throw EsxInternetError(AError);
  sxNotificator::Error<EsxInternetError>(AError);
}

} // namespace

void TsxWebDownloader::SetServerAddress(const QString& AAddress)
{
  QString address = AAddress.trimmed();
  while (address.endsWith(QLatin1Char('/')))
    address.chop(1);
  std::lock_guard guard(gServerLock);
  gServerAddress = address;
}

QString TsxWebDownloader::ServerAddress()
{
  std::lock_guard guard(gServerLock);
  return gServerAddress;
}

void TsxWebDownloader::SetCAFile(const QString& AFileName)
{
  std::lock_guard guard(gServerLock);
  gCAFile = AFileName;
}

QString TsxWebDownloader::CAFile()
{
  std::lock_guard guard(gServerLock);
  return gCAFile;
}

bool TsxWebDownloader::IsSecureAddress(const QString& AAddress)
{
  return AAddress.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

void TsxWebDownloader::RequireSecureAddress(const QString& AAddress)
{
  if (!IsSecureAddress(AAddress))
    sxNotificator::Error<EsxInternetError>(
      QStringLiteral("Адрес \"%1\" отклонён: обновления загружаются только по защищённому соединению (https://).")
        .arg(AAddress));
}

QString TsxWebDownloader::LatestFileAddress(const QString& AFileName)
{
  return ServerAddress() + cLatestFolder + AFileName;
}

void TsxWebDownloader::DownloadText(const QString& AAddress, QString& AError, QString& AText)
{
  AError.clear();
  // Both outputs are cleared first, so a thrown failure leaves AText empty.
  AText.clear();
  sxWeb::TsxWebRequest request = MakeRequest(AAddress);
  request.Headers << "Accept-Charset: utf-8";
  QByteArray body;
  Transfer(
    request,
    [&body](const char* AData, qsizetype ASize) {
      // Bytes are gathered and decoded once at the end, so a UTF-8 character split across two
      // chunks still decodes whole.
      body.append(AData, ASize);
      return true;
    },
    AError);
  AText = QString::fromUtf8(body);
}

bool TsxWebDownloader::DownloadStream(const QString& AAddress, QIODevice& ADest, QString& AError)
{
  AError.clear();
  Transfer(
    MakeRequest(AAddress), [&ADest](const char* AData, qsizetype ASize) { return ADest.write(AData, ASize) == ASize; },
    AError);
  return true;
}

bool TsxWebDownloader::DownloadToFile(const QString& AAddress, const QString& AFileName, QString& AError)
{
  AError.clear();
  QFile file(AFileName);
  // errno is cleared so that the code read after a failed open belongs to this open.
  errno = 0;
  // ReadWrite with Truncate creates a missing file and empties an existing one. A failed open goes
  // to the notificator in the same way as a failed transfer.
  if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
    const int code = errno;
    AError =
      QStringLiteral("Не удалось создать файл \"%1\": %2").arg(AFileName, sxErrorTexts::FileErrorText(file, code));
    sxNotificator::Error<EsxInternetError>(AError);
  }
  const bool ok = DownloadStream(AAddress, file, AError);
  file.close();
  return ok;
}

bool TsxWebDownloader::DownloadFile(const QString& AAddress, const QString& AFileName, QString& AError)
{
  AError.clear();
  try {
    // True needs both a finished download and a file on disk. An internet error becomes false,
    // with AError already filled by Transfer.
    return DownloadToFile(AAddress, AFileName, AError) && QFile::exists(AFileName);
  } catch (const EsxInternetError&) {
    return false;
  }
}

bool TsxWebDownloader::CheckMD5(const QString& AAddress, const QByteArray& ADigest)
{
  QString error;
  QString text;
  // The error text is not used: a failed download leaves this function as an exception, not as a
  // mismatch.
  DownloadText(AAddress + QStringLiteral(".md5.txt"), error, text);
  return sxHashingRoutines::SameMD5(text.toLatin1(), ADigest);
}

void TsxWebDownloader::VerifyMD5(const QString& AAddress, const QByteArray& AComputedDigest)
{
  if (!CheckMD5(AAddress, AComputedDigest))
    sxNotificator::Error<EsxMD5Mismatch>(QString::fromLatin1(AComputedDigest));
}

int TsxWebDownloader::CheckVersion(const QString& AAddress, const QByteArray& AVersion)
{
  QString error;
  QString text;
  DownloadText(AAddress + QStringLiteral(".version.txt"), error, text);
  const qint64 difference = TsxFileVersionNumber::Compare(text.trimmed(), QString::fromUtf8(AVersion.trimmed()));
  // Only the sign of Compare's difference counts: any positive value gives 1, any negative one -1.
  return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

bool TsxWebDownloader::InternetAvailable()
{
  // A build without an update server has nothing to ask: no request, no failure to log.
  if (ServerAddress().isEmpty())
    return false;
  try {
    QString error;
    QString text;
    // Asks for the program's own version text; an answer that is only whitespace counts as
    // offline.
    DownloadText(LatestFileAddress(QString::fromLatin1(cProgramFile)) + QStringLiteral(".version.txt"), error, text);
    return !text.trimmed().isEmpty();
  } catch (const EsxException&) {
    return false;
  }
}
