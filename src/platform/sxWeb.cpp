/*
 * Runs one HTTP(S) GET through libcurl's multi interface on the calling thread, waiting in slices
 * of at most 50 ms. Between slices, and inside the write and progress callbacks, the loop checks
 * the thread-local flag installed by TsxAbortScope. The write callback passes body pieces to the
 * sink. TsxHandles frees the handles on every return. The outcome is mapped into TsxWebResult,
 * with the HTTP status or the library code and a text from sxErrorTexts.
 */
#include "platform/sxWeb.h"

#include "platform/sxErrorTexts.h"

#include <QFile>
#include <curl/curl.h>
#include <mutex>

namespace sxWeb {

namespace {

// A null pointer means no abort scope is active, so AbortRequested is false; scopes nest because
// each one restores the pointer it saved.
thread_local const std::atomic<bool>* tAbortFlag = nullptr;

// How long one wait for network activity may last before the abort flag is looked at again.
constexpr int cPollMilliseconds = 50;

bool GlobalInit()
{
  // call_once runs the global setup once even when several threads start transfers together; a
  // failed setup is remembered, so every later Get reports InitFailed.
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

struct TsxTransfer
{
  const TsxWebSink* Sink = nullptr;
};

// Any return other than bytes makes libcurl end the transfer with a write error, so returning 0 on
// abort stops it at the next piece.
size_t WriteCallback(char* AData, size_t ASize, size_t ACount, void* AUser)
{
  auto* transfer = static_cast<TsxTransfer*>(AUser);
  const size_t bytes = ASize * ACount;
  if (AbortRequested())
    return 0;
  // An empty piece, or a sink holding no function, counts as fully written and the transfer goes
  // on.
  if (bytes == 0 || !*transfer->Sink)
    return bytes;
  // a short count tells the library that the write failed
  return (*transfer->Sink)(AData, static_cast<qsizetype>(bytes)) ? bytes : 0;
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK; it is called
// only because CURLOPT_NOPROGRESS is set to 0 below.
int ProgressCallback(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  return AbortRequested() ? 1 : 0;
}

// Frees the handles and the header list whatever way the transfer ends.
struct TsxHandles
{
  CURL* Easy = nullptr;
  CURLM* Multi = nullptr;
  curl_slist* Headers = nullptr;
  // Set only after a successful add, so the destructor detaches the easy handle from the multi
  // stack before cleaning up either handle.
  bool Added = false;

  ~TsxHandles()
  {
    if (Multi && Easy && Added)
      curl_multi_remove_handle(Multi, Easy);
    if (Easy)
      curl_easy_cleanup(Easy);
    if (Multi)
      curl_multi_cleanup(Multi);
    if (Headers)
      curl_slist_free_all(Headers);
  }
};

} // namespace

TsxAbortScope::TsxAbortScope(const std::atomic<bool>* AFlag) : FPrevious(tAbortFlag)
{
  tAbortFlag = AFlag;
}

TsxAbortScope::~TsxAbortScope()
{
  tAbortFlag = FPrevious;
}

bool AbortRequested()
{
  return tAbortFlag && tAbortFlag->load();
}

TsxWebResult Get(const TsxWebRequest& ARequest, const TsxWebSink& ASink)
{
  TsxWebResult result;
  TsxHandles h;
  if (GlobalInit()) {
    h.Easy = curl_easy_init();
    h.Multi = curl_multi_init();
  }
  // A failed global setup leaves both handles null; if only one handle was made, TsxHandles frees
  // it.
  if (!h.Easy || !h.Multi) {
    result.InitFailed = true;
    result.Code = CURLE_FAILED_INIT;
    result.Detail = sxErrorTexts::DownloadErrorText(CURLE_FAILED_INIT);
    return result;
  }

  TsxTransfer transfer;
  transfer.Sink = &ASink;

  for (const QByteArray& header : ARequest.Headers) {
    // A failed append returns null and leaves the list as it was, so only that header is skipped.
    curl_slist* list = curl_slist_append(h.Headers, header.constData());
    if (list)
      h.Headers = list;
  }

  const QByteArray url = ARequest.Url.toUtf8();
  CURL* e = h.Easy;
  curl_easy_setopt(e, CURLOPT_URL, url.constData());
  const char* protocols = ARequest.HttpsOnly ? "https" : "http,https";
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  const QByteArray caFile = QFile::encodeName(ARequest.CAFile);
  if (!caFile.isEmpty())
    curl_easy_setopt(e, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(e, CURLOPT_USERAGENT, ARequest.Agent.constData());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.Headers);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(ARequest.MaxRedirects));
  // error statuses end the transfer before their body reaches the sink
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for its timeouts, as a transfer may run on any thread.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, ARequest.ConnectTimeout);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, ARequest.LowSpeedLimit);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, ARequest.LowSpeedTime);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteCallback);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);

  if (curl_multi_add_handle(h.Multi, e) != CURLM_OK) {
    result.InitFailed = true;
    result.Code = CURLE_FAILED_INIT;
    result.Detail = sxErrorTexts::DownloadErrorText(CURLE_FAILED_INIT);
    return result;
  }
  h.Added = true;

  // The multi interface lets the wait for the network be cut into short slices, so a
  // raised abort flag is seen quickly even while the server sends nothing at all.
  CURLcode code = CURLE_OK;
  bool done = false;
  int running = 1;
  // Each pass checks the flag, lets libcurl do what it can without blocking, reads the completion
  // message for this handle, then waits at most cPollMilliseconds for network activity.
  while (!done) {
    if (AbortRequested()) {
      result.Aborted = true;
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    const CURLMcode mc = curl_multi_perform(h.Multi, &running);
    if (mc != CURLM_OK) {
      // A failure of the multi stack itself is reported as a receive error, except out-of-memory,
      // which gets its own text.
      code = CURLE_RECV_ERROR;
      result.Detail = sxErrorTexts::DownloadErrorText(mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : code);
      break;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(h.Multi, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
        code = msg->data.result;
        done = true;
      }
    }
    if (!done && running == 0) {
      // the handle left the multi stack without a report: treat as a broken transfer
      code = CURLE_RECV_ERROR;
      break;
    }
    if (!done)
      curl_multi_poll(h.Multi, nullptr, 0, cPollMilliseconds, nullptr);
  }

  // CURLE_ABORTED_BY_CALLBACK counts as Aborted only while the flag is still raised.
  if (code == CURLE_ABORTED_BY_CALLBACK && AbortRequested())
    result.Aborted = true;
  if (code == CURLE_OK) {
    result.Ok = true;
    return result;
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // A text already set by the multi-stack failure above is kept.
  if (result.Detail.isEmpty())
    result.Detail = sxErrorTexts::DownloadErrorText(code, status);
  // With FAILONERROR a 404 answer ends as CURLE_HTTP_RETURNED_ERROR, so Code becomes 404; any
  // other failure keeps libcurl's own code.
  result.Code =
    (code == CURLE_HTTP_RETURNED_ERROR && status >= 400) ? static_cast<int>(status) : static_cast<int>(code);
  return result;
}

} // namespace sxWeb
