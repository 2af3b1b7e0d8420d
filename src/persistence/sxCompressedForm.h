#pragma once
// The compressed form of documents (".idt" and ".qdt"): bytes 0-3 repeat the first four
// bytes of the zlib stream, bytes 4-17 hold "velmora" in UTF-16LE, then the whole zlib
// stream (deflate at zlib's default level, with zlib's header and checksum). Reading
// skips the first 18 bytes without looking at them.

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace sxXMLLimits {
class TsxDocumentSizeCheck;
}

namespace sxCompressedForm {

constexpr qsizetype HeaderSize = 18;
// Inflating stops at these sizes, so that a damaged or hostile file cannot exhaust memory:
// data files hold one user's records, quote files a list of rates.
constexpr qint64 DataFileInflateLimit = qint64(1) << 30;   // 1 GiB
constexpr qint64 QuoteFileInflateLimit = qint64(64) << 20; // 64 MiB

// The data-file limit the loaders apply: DataFileInflateLimit, unless a test lowered it to
// reach it without inflating a gigabyte (0 restores the real one).
qint64 DataFileInflateLimitInForce();
void SetDataFileInflateLimitForTests(qint64 ALimit);

// The 14 bytes of the header text.
QByteArray HeaderText();

QByteArray Encode(const QByteArray& APlain);

// The same over plain bytes given piece by piece, so that a large document never needs to
// be held as one plain text: Append every piece, then Finish. The result is byte for byte
// what Encode gives for the pieces put together.
class TsxEncoder
{
public:
  TsxEncoder();
  ~TsxEncoder();
  TsxEncoder(const TsxEncoder&) = delete;
  TsxEncoder& operator=(const TsxEncoder&) = delete;

  void Append(const char* AData, qsizetype ASize);
  // The encoded bytes; the encoder takes nothing more afterwards.
  QByteArray Finish();

private:
  void Deflate(int AFlush);

  struct TsxStream;
  std::unique_ptr<TsxStream> FStream;
  QByteArray FResult;
  qsizetype FProduced = 0;
};
// The plain bytes of an encoded buffer read piece by piece from the start, so that they are
// never held whole (the buffer is shared, not copied). Damaged zlib data or a stream that
// ends early raise EsxFileCorrupt.
class TsxDecoder
{
public:
  explicit TsxDecoder(const QByteArray& AEncoded);
  ~TsxDecoder();
  TsxDecoder(const TsxDecoder&) = delete;
  TsxDecoder& operator=(const TsxDecoder&) = delete;

  // Up to AMax plain bytes into AInto; 0 at the end.
  qsizetype Read(char* AInto, qsizetype AMax);

private:
  struct TsxStream;
  std::unique_ptr<TsxStream> FStream;
  QByteArray FEncoded;
  qsizetype FInputUsed = 0;
  bool FEnded = false;
};

// The plain bytes of an encoded buffer; empty when it holds no more than the 18 header
// bytes. Damaged zlib data, a stream that ends early, or plain bytes beyond ALimit raise
// EsxFileCorrupt. With ACheck, the plain bytes are counted as they come and a document past its
// bounds stops the inflating there (EsxFileCorrupt).
QByteArray Decode(const QByteArray& AEncoded, qint64 ALimit = DataFileInflateLimit,
                  sxXMLLimits::TsxDocumentSizeCheck* ACheck = nullptr);

} // namespace sxCompressedForm
