#include "persistence/sxCompressedForm.h"

#include "core/sxNotificatorClass.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace sxCompressedForm {

namespace {

// "velmora" as UTF-16LE code units.
constexpr char cHeaderText[] = {'v', 0, 'e', 0, 'l', 0, 'm', 0, 'o', 0, 'r', 0, 'a', 0};
static_assert(sizeof cHeaderText == HeaderSize - 4);

constexpr qsizetype cMinOutputChunk = 64 * 1024;
// Text in data files shrinks three to five times; a first buffer of eight times the
// compressed size usually holds the whole result.
constexpr qint64 cFirstGuessRatio = 8;

[[noreturn]] void raiseTooLarge(qint64 ALimit)
{
  sxNotificator::Error<EsxFileCorrupt>(
    QStringLiteral("Распакованные данные превышают допустимый размер %1 МБ").arg(ALimit >> 20));
}

[[noreturn]] void raiseDamaged(const z_stream& AStream, int ACode)
{
  QString reason;
  if (AStream.msg)
    reason = QString::fromLatin1(AStream.msg);
  else if (ACode == Z_BUF_ERROR)
    reason = QStringLiteral("данные обрываются до конца сжатого потока");
  else
    reason = QStringLiteral("код zlib %1").arg(ACode);
  sxNotificator::Error<EsxFileCorrupt>(QStringLiteral("Сжатые данные повреждены: %1").arg(reason));
}

// Ends the inflate stream on every path.
struct TsxInflateGuard
{
  z_stream& Stream;
  ~TsxInflateGuard() { inflateEnd(&Stream); }
};

} // namespace

QByteArray HeaderText()
{
  return QByteArray(cHeaderText, sizeof cHeaderText);
}

QByteArray Encode(const QByteArray& APlain)
{
  const auto plainSize = static_cast<uLong>(APlain.size());
  uLongf streamSize = compressBound(plainSize);
  QByteArray result(HeaderSize + static_cast<qsizetype>(streamSize), Qt::Uninitialized);
  auto* stream = reinterpret_cast<Bytef*>(result.data() + HeaderSize);
  const int code = compress2(stream, &streamSize, reinterpret_cast<const Bytef*>(APlain.constData()), plainSize,
                             Z_DEFAULT_COMPRESSION);
  if (code != Z_OK)
    sxNotificator::Error(QStringLiteral("Не удалось сжать данные: код zlib %1").arg(code));
  result.resize(HeaderSize + static_cast<qsizetype>(streamSize));
  std::memcpy(result.data(), stream, 4);
  std::memcpy(result.data() + 4, cHeaderText, sizeof cHeaderText);
  return result;
}

QByteArray Decode(const QByteArray& AEncoded, qint64 ALimit)
{
  if (AEncoded.size() <= HeaderSize)
    return {};

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    sxNotificator::Error(QStringLiteral("Не удалось начать распаковку данных"));
  TsxInflateGuard guard{stream};

  const auto* input = reinterpret_cast<const Bytef*>(AEncoded.constData() + HeaderSize);
  qsizetype inputLeft = AEncoded.size() - HeaderSize;
  // The plain size is not stored. The first buffer is a generous guess (pages never
  // written are never touched); should it fill up, further chunks follow, each as large as
  // everything so far, and are joined once at the end. Nothing grows beyond the limit plus
  // one byte: reaching that byte means too much.
  const qint64 hardCap = ALimit + 1;
  std::vector<QByteArray> chunks;
  chunks.emplace_back(static_cast<qsizetype>(std::min<qint64>(
                        hardCap, std::max<qint64>(cMinOutputChunk, qint64(inputLeft) * cFirstGuessRatio))),
                      Qt::Uninitialized);
  qsizetype chunkUsed = 0;
  qint64 produced = 0;

  for (;;) {
    if (stream.avail_in == 0 && inputLeft > 0) {
      const auto chunk = static_cast<uInt>(std::min<qsizetype>(inputLeft, UINT_MAX));
      stream.next_in = const_cast<Bytef*>(input);
      stream.avail_in = chunk;
      input += chunk;
      inputLeft -= chunk;
    }
    if (chunkUsed == chunks.back().size()) {
      if (produced >= hardCap)
        raiseTooLarge(ALimit);
      chunks.emplace_back(static_cast<qsizetype>(std::min<qint64>(hardCap - produced, produced)), Qt::Uninitialized);
      chunkUsed = 0;
    }
    QByteArray& out = chunks.back();
    const auto room = static_cast<uInt>(std::min<qsizetype>(out.size() - chunkUsed, UINT_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + chunkUsed);
    stream.avail_out = room;
    const int code = inflate(&stream, Z_NO_FLUSH);
    chunkUsed += room - stream.avail_out;
    produced += room - stream.avail_out;
    if (code == Z_STREAM_END)
      break;
    if (code == Z_OK)
      continue;
    // No progress is possible: either the output is full (another chunk follows) or the
    // input ended before the stream did.
    if (code == Z_BUF_ERROR && (stream.avail_out == 0 || (stream.avail_in == 0 && inputLeft > 0)))
      continue;
    raiseDamaged(stream, code);
  }
  if (produced > ALimit)
    raiseTooLarge(ALimit);

  if (chunks.size() == 1) {
    QByteArray& result = chunks.front();
    result.resize(static_cast<qsizetype>(produced));
    if (result.capacity() - result.size() > cMinOutputChunk)
      result.squeeze(); // shrinking gives the unused guess back without copying
    return std::move(result);
  }
  QByteArray result(static_cast<qsizetype>(produced), Qt::Uninitialized);
  char* target = result.data();
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const qsizetype used = i + 1 == chunks.size() ? chunkUsed : chunks[i].size();
    std::memcpy(target, chunks[i].constData(), static_cast<std::size_t>(used));
    target += used;
  }
  return result;
}

} // namespace sxCompressedForm
