#pragma once
// Everything the program reads from the web: small texts (versions, digests), whole files,
// digest checks against the digest published beside a file, and the internet probe.
// Failures raise EsxInternetError; an error out-parameter that is set always comes with
// the exception. Safe to call from any thread; a worker's downloads end soon after the
// worker is told to stop (sxWeb::TsxAbortScope).

#include <QByteArray>
#include <QIODevice>
#include <QString>

class TsxWebDownloader
{
public:
  // The update server: scheme and host (and port), e.g. "https://updates.example.org".
  // Its files lie under "/download/latest/".
  static void SetServerAddress(const QString& AAddress);
  static QString ServerAddress();
  // The address of a published file: server + "/download/latest/" + file name.
  static QString LatestFileAddress(const QString& AFileName);

  // A PEM file of certificates to trust instead of the system's (empty: the system's).
  // Certificates and host names are checked either way.
  static void SetCAFile(const QString& AFileName);
  static QString CAFile();

  // True for an https:// address. A transfer from such an address follows redirects only
  // to https:// addresses.
  static bool IsSecureAddress(const QString& AAddress);
  // Raises EsxInternetError unless the address is https://: program files and quotes are
  // taken only from a server that proves who it is.
  static void RequireSecureAddress(const QString& AAddress);

  // Reads a small text and decodes it as UTF-8.
  static void DownloadText(const QString& AAddress, QString& AError, QString& AText);
  // Appends the body to the stream; true once the address answered.
  static bool DownloadStream(const QString& AAddress, QIODevice& ADest, QString& AError);
  // Creates the file anew and downloads into it; a failed download leaves the file (maybe empty).
  static bool DownloadToFile(const QString& AAddress, const QString& AFileName, QString& AError);
  // The fallback download of a whole file: false (with the error text) instead of raising.
  static bool DownloadFile(const QString& AAddress, const QString& AFileName, QString& AError);

  // True when the digest published at AAddress + ".md5.txt" names ADigest.
  static bool CheckMD5(const QString& AAddress, const QByteArray& ADigest);
  // Raises EsxMD5Mismatch, with the computed digest as its message, unless CheckMD5 agrees.
  static void VerifyMD5(const QString& AAddress, const QByteArray& AComputedDigest);
  // Compares the version published at AAddress + ".version.txt" with AVersion: -1, 0 or 1.
  // A text that is no version (or "0.0.0.0") raises EConvertError.
  static int CheckVersion(const QString& AAddress, const QByteArray& AVersion);
  // True when the program's own version text on the update server reads as non-empty.
  static bool InternetAvailable();

  static constexpr const char* cAgent = "Tallyra";
  static constexpr const char* cProgramFile = "Tallyra.exe";
};
