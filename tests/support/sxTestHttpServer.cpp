/*
 * Runs a small HTTP or HTTPS server on a loopback port for tests. The constructor binds a free
 * port and starts an accept thread, which starts one thread per connection. Each connection thread
 * does the TLS handshake if needed, reads one request head, logs it, and answers by the rule set
 * for its path: a body, or a fault such as a hang, delay, error status, redirect or short body.
 * The rules and the request log sit under FLock, shared by the test thread and the connection
 * threads. For HTTPS, each server makes its own CA and server certificate and writes the CA to a
 * file the client can trust.
 */
#include "sxTestHttpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sxTest {

namespace {

// Every wait on a socket polls for at most this long, so each loop sees FStopping within about 20
// ms.
constexpr int cSliceMs = 20;
// Bounds both the TLS handshake and the reading of the request head.
constexpr int cRequestTimeoutMs = 3000;

const QByteArray cNotFoundBody =
  "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";
const QByteArray cServerErrorBody =
  "<html><head><title>500 Internal Server Error</title></head><body><h1>Internal Server Error</h1></body></html>";

// Builds a whole response with Connection: close. Content-Length comes from AAnnouncedLength
// rather than from the body, so a reply can announce more bytes than it carries. AExtra must hold
// complete header lines, each ending in CRLF.
QByteArray MakeAnswer(int AStatus, const QByteArray& AReason, const QByteArray& AContentType, const QByteArray& ABody,
                      qsizetype AAnnouncedLength, const QByteArray& AExtra = {})
{
  QByteArray head = "HTTP/1.1 " + QByteArray::number(AStatus) + ' ' + AReason + "\r\n";
  head += "Content-Type: " + AContentType + "\r\n";
  head += "Content-Length: " + QByteArray::number(AAnnouncedLength) + "\r\n";
  head += AExtra;
  head += "Connection: close\r\n\r\n";
  return head + ABody;
}

// Returns the trimmed value of the first line whose name before the first colon matches AName
// case-insensitively, or an empty array when none does.
QByteArray HeaderValue(const QList<QByteArray>& ALines, const QByteArray& AName)
{
  for (const QByteArray& line : ALines) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare(AName, Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

// ---------------------------------------------------------------------------------------
// Test-made certificates

using TsxKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using TsxCert = std::unique_ptr<X509, decltype(&X509_free)>;

// Builds the extension from an OpenSSL config-style value, with AIssuer as issuer and ACert as
// subject, which "hash" and "keyid:always" need. Returns false when it cannot be built or added.
bool AddExtension(X509* ACert, X509* AIssuer, int ANid, const char* AValue)
{
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, AIssuer, ACert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, ANid, AValue);
  if (!extension)
    return false;
  const bool added = X509_add_ext(ACert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for the key with the common name; self-signed when no issuer is given.
TsxCert MakeCertificate(EVP_PKEY* AKey, const char* ACommonName, long ASerial, X509* AIssuer, EVP_PKEY* AIssuerKey)
{
  TsxCert cert(X509_new(), &X509_free);
  // X.509 versions count from zero, so 2 makes a v3 certificate, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ASerial);
  // real time, not the tests' pinned clock: the client checks against the system's
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), AKey);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tallyra tests"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(ACommonName), -1, -1, 0);
  X509* issuer = AIssuer ? AIssuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
  bool ok = true;
  if (!AIssuer) {
    ok = AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         AddExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
  } else {
    ok = AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         AddExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth") &&
         AddExtension(cert.get(), issuer, NID_subject_alt_name, "IP:127.0.0.1") &&
         AddExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid:always");
  }
  // A failed extension or signature yields a null certificate, which the caller checks. The
  // signature uses the issuer's key, or the certificate's own key when self-signed.
  if (!ok || X509_sign(cert.get(), AIssuerKey ? AIssuerKey : AKey, EVP_sha256()) == 0)
    cert.reset();
  return cert;
}

// Writes the PEM text into a memory BIO and copies it into the array before the BIO, which owns
// the data, is freed.
QByteArray CertificatePem(X509* ACert)
{
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, ACert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  QByteArray pem(data, static_cast<qsizetype>(size));
  BIO_free(bio);
  return pem;
}

} // namespace

// Holds the temporary folder with the CA file and the server context. On any failure Context stays
// null, which Serve treats as failing every HTTPS connection.
struct TsxTestHttpServer::TsxTls
{
  QTemporaryDir Folder;
  QString CAFile;
  SSL_CTX* Context = nullptr;

  TsxTls()
  {
    TsxKey caKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    TsxKey serverKey(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    // A process-wide counter, so each certificate gets its own serial across servers: the first
    // server's CA and leaf get 1 and 2, the next server's 3 and 4.
    static std::atomic<long> serial{1};
    TsxCert ca = MakeCertificate(caKey.get(), "Tallyra Test CA", serial++, nullptr, nullptr);
    // The leaf is made only when both keys and the CA exist. Otherwise the null result ends the
    // constructor early.
    TsxCert server = caKey && serverKey && ca
                       ? MakeCertificate(serverKey.get(), "127.0.0.1", serial++, ca.get(), caKey.get())
                       : TsxCert(nullptr, &X509_free);
    if (!server)
      return;
    CAFile = Folder.path() + QStringLiteral("/ca.pem");
    QFile file(CAFile);
    // CAFile is set even if the file cannot be opened; only the write depends on the open.
    if (file.open(QIODevice::WriteOnly))
      file.write(CertificatePem(ca.get()));
    file.close();
    Context = SSL_CTX_new(TLS_server_method());
    // A context that cannot take the certificate or key is dropped, leaving Context null.
    if (Context && (SSL_CTX_use_certificate(Context, server.get()) != 1 ||
                    SSL_CTX_use_PrivateKey(Context, serverKey.get()) != 1)) {
      SSL_CTX_free(Context);
      Context = nullptr;
    }
  }

  ~TsxTls()
  {
    if (Context)
      SSL_CTX_free(Context);
  }
};

// One accepted connection, plain or TLS, read and written in short slices so that the
// server's stop is seen quickly.
class TsxTestHttpServer::TsxChannel
{
public:
  // Owns the accepted socket and closes it on destruction. For TLS the socket becomes
  // non-blocking, so SSL calls return WANT_READ or WANT_WRITE instead of blocking, and WaitFor
  // polls one slice. A plain socket stays blocking, and Read polls before recv.
  TsxChannel(int ASocket, SSL_CTX* AContext) : FSocket(ASocket)
  {
    if (!AContext)
      return;
    ::fcntl(FSocket, F_SETFL, ::fcntl(FSocket, F_GETFL) | O_NONBLOCK);
    FSsl = SSL_new(AContext);
    SSL_set_fd(FSsl, FSocket);
  }

  ~TsxChannel()
  {
    if (FSsl)
      SSL_free(FSsl);
    ::close(FSocket);
  }

  // A copy would free the SSL object and close the socket a second time.
  TsxChannel(const TsxChannel&) = delete;
  TsxChannel& operator=(const TsxChannel&) = delete;

  // TLS: the server's side of the handshake; false when the client gave up (an untrusted
  // certificate, for one).
  bool Handshake(const std::atomic<bool>& AStopping)
  {
    if (!FSsl)
      return true;
    // Retries SSL_accept, waiting one slice on each WANT, until it succeeds, a hard error occurs,
    // the server stops or cRequestTimeoutMs passes.
    const auto started = std::chrono::steady_clock::now();
    while (!AStopping.load() &&
           std::chrono::steady_clock::now() - started < std::chrono::milliseconds(cRequestTimeoutMs)) {
      const int r = SSL_accept(FSsl);
      if (r == 1)
        return true;
      if (!WaitFor(SSL_get_error(FSsl, r)))
        return false;
    }
    return false;
  }

  // Bytes read (> 0), 0 when the peer closed or failed, -1 when nothing came within a slice.
  int Read(char* ABuffer, int ASize)
  {
    if (!FSsl) {
      pollfd p{FSocket, POLLIN, 0};
      if (::poll(&p, 1, cSliceMs) <= 0)
        return -1;
      // The poll has said data is ready, so recv returns. Its 0 (peer closed) and negative (error)
      // results both become 0.
      const ssize_t n = ::recv(FSocket, ABuffer, static_cast<size_t>(ASize), 0);
      return n > 0 ? static_cast<int>(n) : 0;
    }
    const int r = SSL_read(FSsl, ABuffer, ASize);
    if (r > 0)
      return r;
    const int error = SSL_get_error(FSsl, r);
    // Other TLS errors mean the peer closed or failed. A WANT polls one slice and reports -1, so
    // the caller can check stop and time.
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
      return 0;
    pollfd p{FSocket, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    ::poll(&p, 1, cSliceMs);
    return -1;
  }

  bool Write(const QByteArray& ABytes)
  {
    // Loops until every byte is out, with no stop check. Plain sends retry on EINTR and use
    // MSG_NOSIGNAL, so a peer that hung up gives an error rather than a signal. On TLS, WANT waits
    // one slice and retries with the same remaining bytes.
    qsizetype sent = 0;
    while (sent < ABytes.size()) {
      if (!FSsl) {
        const ssize_t n =
          ::send(FSocket, ABytes.constData() + sent, static_cast<size_t>(ABytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
          continue;
        if (n <= 0)
          return false;
        sent += n;
        continue;
      }
      const int r = SSL_write(FSsl, ABytes.constData() + sent, static_cast<int>(ABytes.size() - sent));
      if (r > 0) {
        sent += r;
        continue;
      }
      if (!WaitFor(SSL_get_error(FSsl, r)))
        return false;
    }
    return true;
  }

  // Says that nothing more comes (TLS: close_notify first) and keeps reading.
  void CloseWrite()
  {
    // SSL_shutdown sends close_notify before SHUT_WR sends the FIN; the read side stays open.
    if (FSsl)
      SSL_shutdown(FSsl);
    ::shutdown(FSocket, SHUT_WR);
  }

private:
  // Waits a slice for what TLS asks for; false for any other error.
  bool WaitFor(int AError)
  {
    // Only WANT_READ and WANT_WRITE are waited on, for one slice each, and the caller then
    // retries.
    if (AError != SSL_ERROR_WANT_READ && AError != SSL_ERROR_WANT_WRITE)
      return false;
    pollfd p{FSocket, static_cast<short>(AError == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    ::poll(&p, 1, cSliceMs);
    return true;
  }

  int FSocket;
  SSL* FSsl = nullptr;
};

// Binding port 0 on loopback lets the kernel choose a free port, which getsockname reads back into
// FPort.
TsxTestHttpServer::TsxTestHttpServer(Scheme AScheme)
{
  if (AScheme == Scheme::Https) {
    FTls = std::make_unique<TsxTls>();
    // OpenSSL writes to the socket itself, so a client that hangs up early would end the test
    // process with SIGPIPE; the failed write is reported by SSL_write instead.
    std::signal(SIGPIPE, SIG_IGN);
  }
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

// FStopping is set under FLock, so Pause cannot check it and then begin waiting after the notify.
// The accept thread is joined first because it adds connections under FLock after checking
// FStopping, so the list taken next is complete.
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
  return QStringLiteral("%1://127.0.0.1:%2").arg(FTls ? QStringLiteral("https") : QStringLiteral("http")).arg(FPort);
}

QString TsxTestHttpServer::CAFile() const
{
  return FTls ? FTls->CAFile : QString();
}

QString TsxTestHttpServer::Url(const QString& APath) const
{
  return BaseUrl() + APath;
}

void TsxTestHttpServer::SetBody(const QByteArray& APath, const QByteArray& ABody)
{
  std::lock_guard lock(FLock);
  // operator[] creates the rule when absent. Body and fault are separate fields, so one path can
  // carry both, as ShortBody needs.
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
  // Resets the kind, delay and target only; a body set for the path stays.
  SetFault(APath, Fault::None);
}

std::vector<TsxTestHttpServer::Request> TsxTestHttpServer::Requests() const
{
  std::lock_guard lock(FLock);
  // A copy is returned under the lock, so the test can inspect it while connections keep logging.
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
  // Binds a free loopback port without listening, then closes it, so the port had no listener when
  // it was chosen. Returns 0 if bind fails.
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
  // Returns true when the full time passed, and false as soon as the server stops, so a delayed
  // answer is dropped during shutdown.
  return !FStopSignal.wait_for(lock, std::chrono::milliseconds(AMs), [this] { return FStopping.load(); });
}

void TsxTestHttpServer::AcceptLoop()
{
  while (!FStopping.load()) {
    pollfd p{FListen, POLLIN, 0};
    const int ready = ::poll(&p, 1, cSliceMs);
    // Timeouts, errors and other events just go round again, checking FStopping.
    if (ready <= 0 || !(p.revents & POLLIN))
      continue;
    const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    std::lock_guard lock(FLock);
    // Checked again under FLock, where the destructor sets it: a connection accepted after stop is
    // closed rather than given a thread the destructor would never join.
    if (FStopping.load()) {
      ::close(client);
      break;
    }
    FConnections.emplace_back([this, client] { Serve(client); });
  }
}

void TsxTestHttpServer::Serve(int ASocket)
{
  // The channel is built first, so the socket is closed even on the early return below.
  TsxChannel channel(ASocket, FTls ? FTls->Context : nullptr);
  if (FTls && !FTls->Context)
    return; // no certificate: every HTTPS client fails
  if (channel.Handshake(FStopping))
    Answer(channel);
}

void TsxTestHttpServer::Answer(TsxChannel& AChannel)
{
  // Read the request head.
  QByteArray head;
  const auto started = std::chrono::steady_clock::now();
  // Reads until the blank line ending the head, a stop, the timeout or the peer closing. An empty
  // slice (-1) only goes round to check the time. A request body is never read.
  while (!head.contains("\r\n\r\n") && !FStopping.load()) {
    if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(cRequestTimeoutMs))
      break;
    char buffer[4096];
    const int n = AChannel.Read(buffer, sizeof buffer);
    if (n < 0)
      continue;
    if (n == 0)
      break;
    head.append(buffer, n);
  }
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0)
    return;
  // Splitting on LF and trimming drops the CRs. value() gives empty arrays when the request line
  // lacks a method or path.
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

  // A path with no entry gets a default Rule. The rule is copied under the lock, so answering
  // holds no lock. The query is cut only for the lookup, so "/a?x=1" uses the rule of "/a" while
  // the log keeps "/a?x=1".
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
  // Hang reads until the peer closes or the server stops and never answers. Delay answers only if
  // Pause ran its full time.
  switch (rule.Kind) {
  case Fault::Hang:
    // Keep the connection open, silent, until the client leaves or the server stops.
    while (!FStopping.load()) {
      char buffer[256];
      if (AChannel.Read(buffer, sizeof buffer) == 0)
        break;
    }
    answer = false;
    break;
  case Fault::Delay: answer = Pause(rule.DelayMs); break;
  default: break;
  }
  if (!answer)
    return;

  QByteArray reply;
  switch (rule.Kind) {
  case Fault::NotFound: reply = MakeAnswer(404, "Not Found", "text/html", cNotFoundBody, cNotFoundBody.size()); break;
  case Fault::ServerError:
    reply = MakeAnswer(500, "Internal Server Error", "text/html", cServerErrorBody, cServerErrorBody.size());
    break;
  case Fault::Redirect:
    reply = MakeAnswer(302, "Found", "text/html", {}, 0, "Location: " + rule.Target + "\r\n");
    break;
  case Fault::EmptyText: reply = MakeAnswer(200, "OK", "text/plain", {}, 0); break;
  case Fault::ShortBody:
    // Sends the first half but announces the whole: a 10-byte body sends 5 bytes with
    // Content-Length: 10.
    reply = MakeAnswer(200, "OK", "application/octet-stream", rule.Body.left(rule.Body.size() / 2), rule.Body.size());
    break;
  // No fault, or a Delay that has ended: the path's body if one was set, otherwise 404.
  default:
    if (rule.HasBody)
      reply = MakeAnswer(200, "OK", "application/octet-stream", rule.Body, rule.Body.size());
    else
      reply = MakeAnswer(404, "Not Found", "text/html", cNotFoundBody, cNotFoundBody.size());
    break;
  }
  if (request.Method == "HEAD")
    reply.truncate(reply.indexOf("\r\n\r\n") + 4);
  AChannel.Write(reply);
  // Half-close and let the client read everything before the socket goes.
  AChannel.CloseWrite();
  const auto closing = std::chrono::steady_clock::now();
  // Read gives -1 for an empty slice, so this waits until the peer closes, the server stops or a
  // second passes.
  while (!FStopping.load() && std::chrono::steady_clock::now() - closing < std::chrono::milliseconds(1000)) {
    char buffer[256];
    if (AChannel.Read(buffer, sizeof buffer) == 0)
      break;
  }
}

} // namespace sxTest
