#include "persistence/sxCompressedForm.h"

#include "core/sxNotificatorClass.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace sxCompressedForm {

namespace {

// "velmora" as UTF-16LE code units.
constexpr char cHeaderText[] = {'v', 0, 'e', 0, 'l', 0, 'm', 0, 'o', 0, 'r', 0, 'a', 0};
static_assert(sizeof cHeaderText == HeaderSize - 4);

constexpr qsizetype cMinOutputChunk = 64 * 1024;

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
  // A first guess of the plain size; text usually shrinks several times over. The buffer
  // never grows beyond the limit plus one byte: reaching that byte means too much.
  const qint64 hardCap = ALimit + 1;
  qsizetype capacity = static_cast<qsizetype>(std::min<qint64>(hardCap, std::max<qint64>(cMinOutputChunk, qint64(inputLeft) * 8)));
  QByteArray output(capacity, Qt::Uninitialized);
  qsizetype produced = 0;

  for (;;) {
    if (stream.avail_in == 0 && inputLeft > 0) {
      const auto chunk = static_cast<uInt>(std::min<qsizetype>(inputLeft, UINT_MAX));
      stream.next_in = const_cast<Bytef*>(input);
      stream.avail_in = chunk;
      input += chunk;
      inputLeft -= chunk;
    }
    if (produced == output.size()) {
      if (produced >= hardCap)
        sxNotificator::Error<EsxFileCorrupt>(
          QStringLiteral("Распакованные данные превышают допустимый размер %1 МБ").arg(ALimit >> 20));
      output.resize(static_cast<qsizetype>(std::min<qint64>(hardCap, qint64(output.size()) * 2)));
    }
    const auto room = static_cast<uInt>(std::min<qsizetype>(output.size() - produced, UINT_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
    stream.avail_out = room;
    const int code = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (code == Z_STREAM_END)
      break;
    if (code == Z_OK)
      continue;
    // No progress is possible: either the output buffer is full (grow it) or the input
    // ended before the stream did.
    if (code == Z_BUF_ERROR && (stream.avail_out == 0 || (stream.avail_in == 0 && inputLeft > 0)))
      continue;
    raiseDamaged(stream, code);
  }
  if (produced > ALimit)
    sxNotificator::Error<EsxFileCorrupt>(
      QStringLiteral("Распакованные данные превышают допустимый размер %1 МБ").arg(ALimit >> 20));
  output.resize(produced);
  return output;
}

} // namespace sxCompressedForm
