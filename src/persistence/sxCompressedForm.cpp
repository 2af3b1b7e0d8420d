#include "persistence/sxCompressedForm.h"

#include "core/sxNotificatorClass.h"
#include "persistence/sxXMLLimits.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace sxCompressedForm {

namespace {

// "velmora" as UTF-16LE code units.
constexpr char cHeaderText[] = {'v', 0, 'e', 0, 'l', 0, 'm', 0, 'o', 0, 'r', 0, 'a', 0};
static_assert(sizeof cHeaderText == HeaderSize - 4);

constexpr qsizetype cMinOutputChunk = 64 * 1024;
// Text in data files shrinks three to five times; a first buffer of eight times the
// compressed size usually holds the whole result.
constexpr qint64 cFirstGuessRatio = 8;

// A lower data-file limit set by tests; 0 when none. Quote files are decoded on worker threads.
std::atomic<qint64> gDataFileLimitForTests{0};

[[noreturn]] void raiseTooLarge(qint64 ALimit)
{
  sxNotificator::Error<EsxFileCorrupt>(
    QStringLiteral("Распакованные данные превышают допустимый размер %1 МБ").arg(ALimit >> 20));
}

// What zlib found wrong, in the user's words: its own message (English) picks the reason.
QString damageReason(const char* AMessage, int ACode)
{
  const struct
  {
    const char* Message;
    const char* Reason;
  } reasons[] = {
    {"incorrect header check", "неверный заголовок сжатого потока"},
    {"unknown compression method", "неизвестный способ сжатия"},
    {"invalid window size", "неверный заголовок сжатого потока"},
    {"incorrect data check", "контрольная сумма распакованных данных не сходится"},
    {"incorrect length check", "длина распакованных данных не сходится"},
  };
  if (AMessage)
    for (const auto& r : reasons)
      if (std::strcmp(AMessage, r.Message) == 0)
        return QString::fromUtf8(r.Reason);
  switch (ACode) {
  case Z_DATA_ERROR: return QStringLiteral("неверный блок сжатых данных");
  case Z_BUF_ERROR: return QStringLiteral("данные обрываются до конца сжатого потока");
  case Z_MEM_ERROR: return QStringLiteral("недостаточно памяти для распаковки");
  case Z_NEED_DICT: return QStringLiteral("поток требует словаря, которого нет");
  default: return QStringLiteral("ошибка распаковки, код zlib %1").arg(ACode);
  }
}

[[noreturn]] void raiseDamaged(const z_stream& AStream, int ACode)
{
  sxNotificator::Error<EsxFileCorrupt>(
    QStringLiteral("Сжатые данные повреждены: %1").arg(damageReason(AStream.msg, ACode)));
}

// Ends the inflate stream on every path.
struct TsxInflateGuard
{
  z_stream& Stream;
  ~TsxInflateGuard() { inflateEnd(&Stream); }
};

} // namespace

qint64 DataFileInflateLimitInForce()
{
  const qint64 lowered = gDataFileLimitForTests.load();
  return lowered > 0 ? lowered : DataFileInflateLimit;
}

void SetDataFileInflateLimitForTests(qint64 ALimit)
{
  gDataFileLimitForTests.store(ALimit);
}

QByteArray HeaderText()
{
  return QByteArray(cHeaderText, sizeof cHeaderText);
}

// The stream and whether deflateInit succeeded (deflateEnd is due only then).
struct TsxEncoder::TsxStream
{
  z_stream Z{};
};

TsxEncoder::TsxEncoder() : FStream(std::make_unique<TsxStream>())
{
  const int code = deflateInit(&FStream->Z, Z_DEFAULT_COMPRESSION);
  if (code != Z_OK) {
    FStream.reset();
    sxNotificator::Error(QStringLiteral("Не удалось сжать данные: код zlib %1").arg(code));
  }
  FProduced = HeaderSize;
}

TsxEncoder::~TsxEncoder()
{
  if (FStream)
    deflateEnd(&FStream->Z);
}

void TsxEncoder::Deflate(int AFlush)
{
  z_stream& z = FStream->Z;
  for (;;) {
    if (FResult.size() - FProduced < cMinOutputChunk) {
      // Grows by half again: the compressed form is a fraction of the plain text, and a
      // reallocation of a large block moves no bytes.
      const qsizetype grown = std::max<qsizetype>(FResult.size() + FResult.size() / 2, FProduced + 4 * cMinOutputChunk);
      FResult.reserve(grown);
      FResult.resize(grown);
    }
    const auto room = static_cast<uInt>(std::min<qsizetype>(FResult.size() - FProduced, UINT_MAX));
    z.next_out = reinterpret_cast<Bytef*>(FResult.data() + FProduced);
    z.avail_out = room;
    const int code = deflate(&z, AFlush);
    FProduced += room - z.avail_out;
    if (code == Z_STREAM_END)
      return;
    if (code != Z_OK && code != Z_BUF_ERROR)
      sxNotificator::Error(QStringLiteral("Не удалось сжать данные: код zlib %1").arg(code));
    // With input left or output pending deflate filled the whole room: go on with more room.
    if (z.avail_out != 0 && (AFlush != Z_FINISH) && z.avail_in == 0)
      return;
  }
}

void TsxEncoder::Append(const char* AData, qsizetype ASize)
{
  if (!FStream)
    sxNotificator::Error(QStringLiteral("Сжатие данных уже завершено"));
  z_stream& z = FStream->Z;
  while (ASize > 0) {
    const auto chunk = static_cast<uInt>(std::min<qsizetype>(ASize, UINT_MAX));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData));
    z.avail_in = chunk;
    Deflate(Z_NO_FLUSH);
    AData += chunk;
    ASize -= chunk;
  }
}

QByteArray TsxEncoder::Finish()
{
  if (!FStream)
    sxNotificator::Error(QStringLiteral("Сжатие данных уже завершено"));
  FStream->Z.next_in = nullptr;
  FStream->Z.avail_in = 0;
  Deflate(Z_FINISH);
  deflateEnd(&FStream->Z);
  FStream.reset();
  FResult.resize(FProduced);
  if (FResult.capacity() - FResult.size() > cMinOutputChunk)
    FResult.squeeze();
  std::memcpy(FResult.data(), FResult.constData() + HeaderSize, 4);
  std::memcpy(FResult.data() + 4, cHeaderText, sizeof cHeaderText);
  return std::move(FResult);
}

QByteArray Encode(const QByteArray& APlain)
{
  TsxEncoder encoder;
  encoder.Append(APlain.constData(), APlain.size());
  return encoder.Finish();
}

struct TsxDecoder::TsxStream
{
  z_stream Z{};
  bool Started = false;
  ~TsxStream()
  {
    if (Started)
      inflateEnd(&Z);
  }
};

TsxDecoder::TsxDecoder(const QByteArray& AEncoded) : FStream(std::make_unique<TsxStream>()), FEncoded(AEncoded)
{
  if (FEncoded.size() <= HeaderSize) {
    FEnded = true;
    return;
  }
  if (inflateInit(&FStream->Z) != Z_OK)
    sxNotificator::Error(QStringLiteral("Не удалось начать распаковку данных"));
  FStream->Started = true;
  FInputUsed = HeaderSize;
}

TsxDecoder::~TsxDecoder() = default;

qsizetype TsxDecoder::Read(char* AInto, qsizetype AMax)
{
  if (FEnded || AMax <= 0)
    return 0;
  z_stream& z = FStream->Z;
  const auto room = static_cast<uInt>(std::min<qsizetype>(AMax, UINT_MAX));
  z.next_out = reinterpret_cast<Bytef*>(AInto);
  z.avail_out = room;
  for (;;) {
    if (z.avail_in == 0 && FInputUsed < FEncoded.size()) {
      const auto chunk = static_cast<uInt>(std::min<qsizetype>(FEncoded.size() - FInputUsed, UINT_MAX));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(FEncoded.constData() + FInputUsed));
      z.avail_in = chunk;
      FInputUsed += chunk;
    }
    const int code = inflate(&z, Z_NO_FLUSH);
    const qsizetype produced = room - z.avail_out;
    if (code == Z_STREAM_END) {
      FEnded = true;
      return produced;
    }
    if (produced > 0 && (code == Z_OK || code == Z_BUF_ERROR))
      return produced;
    if (code == Z_OK || (code == Z_BUF_ERROR && z.avail_in == 0 && FInputUsed < FEncoded.size()))
      continue;
    raiseDamaged(z, code);
  }
}

QByteArray Decode(const QByteArray& AEncoded, qint64 ALimit, sxXMLLimits::TsxDocumentSizeCheck* ACheck)
{
  if (AEncoded.size() <= HeaderSize)
    return {};

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK)
    sxNotificator::Error(QStringLiteral("Не удалось начать распаковку данных"));
  TsxInflateGuard guard{stream};

  const auto* input = reinterpret_cast<const Bytef*>(AEncoded.constData() + HeaderSize);
  qsizetype inputLeft = AEncoded.size() - HeaderSize;
  // The plain size is not stored. The result goes into one buffer: a generous first guess
  // (pages never written are never touched) that doubles whenever it fills up. Growing
  // reallocates, which moves large blocks without copying them, so memory stays near the
  // size of the result and never holds it twice. Nothing grows beyond the limit plus one
  // byte: reaching that byte means too much.
  const qint64 hardCap = ALimit + 1;
  QByteArray result(static_cast<qsizetype>(std::min<qint64>(
                      hardCap, std::max<qint64>(cMinOutputChunk, qint64(inputLeft) * cFirstGuessRatio))),
                    Qt::Uninitialized);
  qint64 produced = 0;

  for (;;) {
    if (stream.avail_in == 0 && inputLeft > 0) {
      const auto chunk = static_cast<uInt>(std::min<qsizetype>(inputLeft, UINT_MAX));
      stream.next_in = const_cast<Bytef*>(input);
      stream.avail_in = chunk;
      input += chunk;
      inputLeft -= chunk;
    }
    if (produced == result.size()) {
      if (produced >= hardCap)
        raiseTooLarge(ALimit);
      const auto grown = static_cast<qsizetype>(std::min<qint64>(hardCap, produced * 2));
      result.reserve(grown); // exactly this much: resize alone would round up past the cap
      result.resize(grown);
    }
    const auto room = static_cast<uInt>(std::min<qint64>(result.size() - produced, UINT_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(result.data() + produced);
    stream.avail_out = room;
    const int code = inflate(&stream, Z_NO_FLUSH);
    const qint64 before = produced;
    produced += room - stream.avail_out;
    // A few bytes that inflate to a document no parser should take stop here, not at the limit.
    if (ACheck)
      ACheck->Feed(result.constData() + before, static_cast<qsizetype>(produced - before));
    if (code == Z_STREAM_END)
      break;
    if (code == Z_OK)
      continue;
    // No progress is possible: either the output is full (the buffer grows) or the input
    // ended before the stream did.
    if (code == Z_BUF_ERROR && (stream.avail_out == 0 || (stream.avail_in == 0 && inputLeft > 0)))
      continue;
    raiseDamaged(stream, code);
  }
  if (produced > ALimit)
    raiseTooLarge(ALimit);

  result.resize(static_cast<qsizetype>(produced));
  if (result.capacity() - result.size() > cMinOutputChunk)
    result.squeeze(); // shrinking gives the unused part back without copying
  return result;
}

} // namespace sxCompressedForm
