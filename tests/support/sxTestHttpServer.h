#pragma once
// A small HTTP/1.1 server for tests: listens on 127.0.0.1 on a free port, runs on its own
// thread (one more per connection), answers from bodies set per path, injects per-path
// faults and logs every request. Unknown paths answer 404 with an HTML body. Each answer
// closes its connection.
//
// As an HTTPS server it makes its own certificate authority and a certificate for
// 127.0.0.1 signed by it; a client trusts the server through CAFile(). A client that does
// not trust it fails the handshake, and no request is logged.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <map>
#include <mutex>
#include <condition_variable>
#include <memory>
#include <thread>
#include <vector>

namespace sxTest {

class TsxTestHttpServer
{
public:
  enum class Fault
  {
    None,
    NotFound,    // 404 with an HTML body, even when a body is set
    ServerError, // 500 with an HTML body
    ShortBody,   // announces the whole body, sends half of it and closes
    Delay,       // answers normally after a delay
    Hang,        // reads the request and never answers (until the client or the server goes)
    Redirect,    // 302 to another path
    EmptyText,   // 200 with an empty body
  };

  struct Request
  {
    QByteArray Method;
    QByteArray Path;
    QByteArray UserAgent;
    QByteArray CacheControl;
    QByteArray Pragma;
    QByteArray AcceptCharset;
  };

  enum class Scheme
  {
    Http,
    Https,
  };

  // Starts listening at once; the port is free and chosen by the system.
  explicit TsxTestHttpServer(Scheme AScheme = Scheme::Http);
  // Stops: hanging and delayed answers end, every thread is joined.
  ~TsxTestHttpServer();
  TsxTestHttpServer(const TsxTestHttpServer&) = delete;
  TsxTestHttpServer& operator=(const TsxTestHttpServer&) = delete;

  quint16 Port() const { return FPort; }
  // "http://127.0.0.1:<port>" (or "https://...")
  QString BaseUrl() const;
  // HTTPS: the PEM file of the authority that signed the server's certificate; empty for HTTP.
  QString CAFile() const;
  // BaseUrl() + APath
  QString Url(const QString& APath) const;

  void SetBody(const QByteArray& APath, const QByteArray& ABody);
  // ADelayMs for Delay; ATarget (a path) for Redirect.
  void SetFault(const QByteArray& APath, Fault AFault, int ADelayMs = 0, const QByteArray& ATarget = {});
  void ClearFault(const QByteArray& APath);

  std::vector<Request> Requests() const;
  // The paths of the requests, in order.
  QStringList Paths() const;
  void ClearLog();
  // Number of requests seen so far.
  int RequestCount() const;

  // A port on 127.0.0.1 where nothing listens ("offline").
  static quint16 ClosedPort();

private:
  struct Rule
  {
    QByteArray Body;
    bool HasBody = false;
    Fault Kind = Fault::None;
    int DelayMs = 0;
    QByteArray Target;
  };

  struct TsxTls;
  class TsxChannel;

  void AcceptLoop();
  void Serve(int ASocket);
  void Answer(TsxChannel& AChannel);
  // Sleeps up to AMs, less when the server stops; false when it stopped.
  bool Pause(int AMs);

  // set for HTTPS: the certificates and the TLS context
  std::unique_ptr<TsxTls> FTls;
  int FListen = -1;
  quint16 FPort = 0;
  std::atomic<bool> FStopping{false};
  std::thread FAcceptThread;

  mutable std::mutex FLock;
  std::condition_variable FStopSignal;
  std::map<QByteArray, Rule> FRules;
  std::vector<Request> FRequests;
  std::vector<std::thread> FConnections;
};

} // namespace sxTest
