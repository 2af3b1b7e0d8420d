#pragma once
// MD5 digests (RFC 1321) of downloaded data, as 32 lower-case hexadecimal digits.

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace sxHashingRoutines {

// Hashes the whole stream from position 0, whatever its current position.
QByteArray MD5OfStream(QIODevice& AStream);
// Hashes a file; a file that cannot be opened raises EsxFileOperationError.
QByteArray MD5OfFile(const QString& AFileName);
QByteArray MD5OfBytes(const QByteArray& ABytes);

// True when a published digest names the computed one: case and surrounding white space
// of the published text do not matter.
bool SameMD5(const QByteArray& APublished, const QByteArray& AComputed);

} // namespace sxHashingRoutines
