#include "sxTestHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sxTest {

namespace {

constexpr int cSliceMs = 20;
constexpr int cRequestTimeoutMs = 3000;

const QByteArray cNotFoundBody = "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";
const QByteArray cServerErrorBody = "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server Error</h1></body></html>";

bool SendAll(int ASocket, const QByteArray& ABytes)
{
  qsizetype sent = 0;
  while (sent < ABytes.size()) {
    const ssize_t n = ::send(ASocket, ABytes.constData() + sent, static_cast<size_t>(ABytes.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    sent += n;
  }
  return true;
}

QByteArray Answer(int AStatus, const QByteArray& AReason, const QByteArray& AContentType,
                  const QByteArray& ABody, qsizetype AAnnouncedLength, const QByteArray& AExtra = {})
{
  QByteArray head = "HTTP/1.1 " + QByteArray::number(AStatus) + ' ' + AReason + "\r\n";
  head += "Content-Type: " + AContentType + "\r\n";
  head += "Content-Length: " + QByteArray::number(AAnnouncedLength) + "\r\n";
  head += AExtra;
  head += "Connection: close\r\n\r\n";
  return head + ABody;
}

QByteArray HeaderValue(const QList<QByteArray>& ALines, const QByteArray& AName)
{
  for (const QByteArray& line : ALines) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare(AName, Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

} // namespace

TsxTestHttpServer::TsxTestHttpServer()
{
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(FListen, 64) == 0) {
    socklen_t len = sizeof addr;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
    FPort = ntohs(addr.sin_port);
  }
  FAcceptThread = std::thread([this] { AcceptLoop(); });
}

TsxTestHttpServer::~TsxTestHttpServer()
{
  {
    std::lock_guard lock(FLock);
    FStopping.store(true);
  }
  FStopSignal.notify_all();
  if (FAcceptThread.joinable())
    FAcceptThread.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(FLock);
    connections.swap(FConnections);
  }
  for (std::thread& t : connections)
    t.join();
  if (FListen >= 0)
    ::close(FListen);
}

QString TsxTestHttpServer::BaseUrl() const
{
  return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

QString TsxTestHttpServer::Url(const QString& APath) const
{
  return BaseUrl() + APath;
}

void TsxTestHttpServer::SetBody(const QByteArray& APath, const QByteArray& ABody)
{
  std::lock_guard lock(FLock);
  Rule& rule = FRules[APath];
  rule.Body = ABody;
  rule.HasBody = true;
}

void TsxTestHttpServer::SetFault(const QByteArray& APath, Fault AFault, int ADelayMs, const QByteArray& ATarget)
{
  std::lock_guard lock(FLock);
  Rule& rule = FRules[APath];
  rule.Kind = AFault;
  rule.DelayMs = ADelayMs;
  rule.Target = ATarget;
}

void TsxTestHttpServer::ClearFault(const QByteArray& APath)
{
  SetFault(APath, Fault::None);
}

std::vector<TsxTestHttpServer::Request> TsxTestHttpServer::Requests() const
{
  std::lock_guard lock(FLock);
  return FRequests;
}

QStringList TsxTestHttpServer::Paths() const
{
  QStringList paths;
  for (const Request& r : Requests())
    paths << QString::fromLatin1(r.Path);
  return paths;
}

void TsxTestHttpServer::ClearLog()
{
  std::lock_guard lock(FLock);
  FRequests.clear();
}

int TsxTestHttpServer::RequestCount() const
{
  std::lock_guard lock(FLock);
  return static_cast<int>(FRequests.size());
}

quint16 TsxTestHttpServer::ClosedPort()
{
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  quint16 port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ::close(s);
  return port;
}

bool TsxTestHttpServer::Pause(int AMs)
{
  std::unique_lock lock(FLock);
  return !FStopSignal.wait_for(lock, std::chrono::milliseconds(AMs), [this] { return FStopping.load(); });
}

void TsxTestHttpServer::AcceptLoop()
{
  while (!FStopping.load()) {
    pollfd p{FListen, POLLIN, 0};
    const int ready = ::poll(&p, 1, cSliceMs);
    if (ready <= 0 || !(p.revents & POLLIN))
      continue;
    const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    std::lock_guard lock(FLock);
    if (FStopping.load()) {
      ::close(client);
      break;
    }
    FConnections.emplace_back([this, client] { Serve(client); });
  }
}

void TsxTestHttpServer::Serve(int ASocket)
{
  // Read the request head.
  QByteArray head;
  const auto started = std::chrono::steady_clock::now();
  while (!head.contains("\r\n\r\n") && !FStopping.load()) {
    if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(cRequestTimeoutMs))
      break;
    pollfd p{ASocket, POLLIN, 0};
    if (::poll(&p, 1, cSliceMs) <= 0)
      continue;
    char buffer[4096];
    const ssize_t n = ::recv(ASocket, buffer, sizeof buffer, 0);
    if (n <= 0)
      break;
    head.append(buffer, n);
  }
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    ::close(ASocket);
    return;
  }
  QList<QByteArray> lines = head.left(end).split('\n');
  for (QByteArray& line : lines)
    line = line.trimmed();
  const QList<QByteArray> requestLine = lines.value(0).split(' ');
  Request request;
  request.Method = requestLine.value(0);
  request.Path = requestLine.value(1);
  request.UserAgent = HeaderValue(lines, "User-Agent");
  request.CacheControl = HeaderValue(lines, "Cache-Control");
  request.Pragma = HeaderValue(lines, "Pragma");
  request.AcceptCharset = HeaderValue(lines, "Accept-Charset");

  Rule rule;
  {
    std::lock_guard lock(FLock);
    FRequests.push_back(request);
    QByteArray path = request.Path;
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
      path.truncate(query);
    const auto it = FRules.find(path);
    if (it != FRules.end())
      rule = it->second;
  }

  bool answer = true;
  switch (rule.Kind) {
  case Fault::Hang:
    // Keep the connection open, silent, until the client leaves or the server stops.
    while (!FStopping.load()) {
      pollfd p{ASocket, POLLIN, 0};
      if (::poll(&p, 1, cSliceMs) > 0) {
        char buffer[256];
        if (::recv(ASocket, buffer, sizeof buffer, 0) <= 0)
          break;
      }
    }
    answer = false;
    break;
  case Fault::Delay:
    answer = Pause(rule.DelayMs);
    break;
  default:
    break;
  }

  if (answer) {
    QByteArray reply;
    switch (rule.Kind) {
    case Fault::NotFound:
      reply = Answer(404, "Not Found", "text/html", cNotFoundBody, cNotFoundBody.size());
      break;
    case Fault::ServerError:
      reply = Answer(500, "Internal Server Error", "text/html", cServerErrorBody, cServerErrorBody.size());
      break;
    case Fault::Redirect:
      reply = Answer(302, "Found", "text/html", {}, 0, "Location: " + rule.Target + "\r\n");
      break;
    case Fault::EmptyText:
      reply = Answer(200, "OK", "text/plain", {}, 0);
      break;
    case Fault::ShortBody:
      reply = Answer(200, "OK", "application/octet-stream", rule.Body.left(rule.Body.size() / 2), rule.Body.size());
      break;
    default:
      if (rule.HasBody)
        reply = Answer(200, "OK", "application/octet-stream", rule.Body, rule.Body.size());
      else
        reply = Answer(404, "Not Found", "text/html", cNotFoundBody, cNotFoundBody.size());
      break;
    }
    if (request.Method == "HEAD")
      reply.truncate(reply.indexOf("\r\n\r\n") + 4);
    SendAll(ASocket, reply);
    // Half-close and let the client read everything before the socket goes.
    ::shutdown(ASocket, SHUT_WR);
    const auto closing = std::chrono::steady_clock::now();
    while (!FStopping.load() && std::chrono::steady_clock::now() - closing < std::chrono::milliseconds(1000)) {
      pollfd p{ASocket, POLLIN, 0};
      if (::poll(&p, 1, cSliceMs) > 0) {
        char buffer[256];
        if (::recv(ASocket, buffer, sizeof buffer, 0) <= 0)
          break;
      }
    }
  }
  ::close(ASocket);
}

} // namespace sxTest
