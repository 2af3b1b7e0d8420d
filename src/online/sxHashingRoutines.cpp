/*
 * Computes MD5 digests with nettle and returns them as lower-case hexadecimal through
 * QByteArray::toHex. The file form opens the file and hashes it through the stream form, and
 * SameMD5 compares a published digest with a computed one.
 */
#include "online/sxHashingRoutines.h"

#include "core/sxNotificatorClass.h"
#include "platform/sxErrorTexts.h"

#include <QFile>
#include <nettle/md5.h>

namespace sxHashingRoutines {

namespace {

QByteArray HexDigest(md5_ctx& ACtx)
{
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ACtx, MD5_DIGEST_SIZE, digest);
  return QByteArray(reinterpret_cast<const char*>(digest), MD5_DIGEST_SIZE).toHex();
}

} // namespace

QByteArray MD5OfStream(QIODevice& AStream)
{
  md5_ctx ctx;
  md5_init(&ctx);
  // A sequential device cannot seek, so it is hashed from its current position.
  if (!AStream.isSequential())
    AStream.seek(0);
  char buffer[64 * 1024];
  for (;;) {
    const qint64 got = AStream.read(buffer, sizeof buffer);
    // A count of zero is the end of the data and a negative count is a read error; both end the
    // loop, and what was read so far is hashed.
    if (got <= 0)
      break;
    md5_update(&ctx, static_cast<size_t>(got), reinterpret_cast<const uint8_t*>(buffer));
  }
  return HexDigest(ctx);
}

QByteArray MD5OfFile(const QString& AFileName)
{
  QFile file(AFileName);
  // errno is cleared so that the code read after a failed open belongs to this open.
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    const int code = errno;
    sxNotificator::Error<EsxFileOperationError>(
      QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(AFileName, sxErrorTexts::FileErrorText(file, code)));
  }
  return MD5OfStream(file);
}

QByteArray MD5OfBytes(const QByteArray& ABytes)
{
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, static_cast<size_t>(ABytes.size()), reinterpret_cast<const uint8_t*>(ABytes.constData()));
  return HexDigest(ctx);
}

bool SameMD5(const QByteArray& APublished, const QByteArray& AComputed)
{
  const QByteArray published = APublished.trimmed();
  // An empty or blank published digest never matches, not even an empty computed one.
  return !published.isEmpty() && published.compare(AComputed.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace sxHashingRoutines
