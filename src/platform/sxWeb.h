#pragma once
// HTTP(S) GET over libcurl: the one way the program talks to the web. A transfer runs on the
// calling thread and ends early when the calling thread's abort flag is raised (see
// TsxAbortScope), so a worker that is told to stop never waits for a slow server.

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

namespace sxWeb {

struct TsxWebRequest
{
  QString Url;
  QByteArray Agent;
  // extra request headers, each "Name: value"
  QList<QByteArray> Headers;
  // seconds allowed to establish the connection
  long ConnectTimeout = 15;
  // the transfer is abandoned when it stays below LowSpeedLimit bytes per second for
  // LowSpeedTime seconds
  long LowSpeedLimit = 1;
  long LowSpeedTime = 60;
  int MaxRedirects = 5;
  // Only https:// for the address and for every redirect (a secure address never falls
  // back to plain http).
  bool HttpsOnly = false;
  // PEM file of the certificates to trust instead of the system's; empty: the system's.
  // Certificates and host names are always checked.
  QString CAFile;
};

struct TsxWebResult
{
  // the library could not be set up for the transfer
  bool InitFailed = false;
  // the whole body arrived with a successful status
  bool Ok = false;
  // the abort flag ended the transfer
  bool Aborted = false;
  // the HTTP status when the server answered with an error status, otherwise the
  // transfer library's error code (0 on success)
  int Code = 0;
  // the reason of a failure in Russian (sxErrorTexts::DownloadErrorText), for the log
  QString Detail;
};

// Receives the body in pieces; false stops the transfer (a failed write).
using TsxWebSink = std::function<bool(const char* AData, qsizetype ASize)>;

// Fetches the address; the body goes to the sink only for successful answers (2xx after
// redirects), never an error page.
TsxWebResult Get(const TsxWebRequest& ARequest, const TsxWebSink& ASink);

// While it lives, every transfer made by this thread ends soon after the flag becomes true.
class TsxAbortScope
{
public:
  explicit TsxAbortScope(const std::atomic<bool>* AFlag);
  ~TsxAbortScope();
  TsxAbortScope(const TsxAbortScope&) = delete;
  TsxAbortScope& operator=(const TsxAbortScope&) = delete;

private:
  const std::atomic<bool>* FPrevious;
};

// True when the calling thread's abort flag is raised.
bool AbortRequested();

} // namespace sxWeb
