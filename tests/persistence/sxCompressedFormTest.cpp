/*
 * Tests the compressed form of data files, which is an 18-byte prefix followed by a plain zlib
 * stream. The first four bytes of the prefix repeat the head of that stream and the next fourteen
 * carry a fixed header text. Decoding skips the prefix, reports damage as EsxFileCorrupt with a
 * Russian message, and stops at an optional size limit. The incremental encoder and decoder are
 * checked to give exactly what the one-call Encode and Decode give.
 */
#include "core/sxExceptions.h"
#include "persistence/sxCompressedForm.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <zlib.h>

namespace {

// Two hundred near-identical rows with Cyrillic text, so the XML compresses well and contains
// multi-byte UTF-8.
QByteArray sampleXml()
{
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TallyraFile>";
  for (int i = 0; i < 200; ++i)
    xml += "<Row Title=\"Продукты\" Sum=\"" + QByteArray::number(i * 10) + "\"/>";
  return xml + "</TallyraFile>\n";
}

} // namespace

TEST(CompressedForm, LayoutRepeatsTheStreamHeadAndCarriesTheHeaderText)
{
  const QByteArray plain = sampleXml();
  const QByteArray encoded = sxCompressedForm::Encode(plain);
  // A size above 22 guarantees that the four stream bytes at offset 18, compared below, exist.
  ASSERT_GT(encoded.size(), 22);
  EXPECT_EQ(encoded.left(2).toHex(), QByteArray("789c")); // zlib header, default level
  EXPECT_EQ(encoded.left(4), encoded.mid(18, 4));
  EXPECT_EQ(encoded.mid(4, 14).toHex(), QByteArray("760065006c006d006f0072006100"));

  // The stream after the header is a plain zlib stream.
  uLongf size = static_cast<uLongf>(plain.size());
  // The output buffer holds exactly the plain length, so uncompress fails if the stream inflates
  // to more.
  QByteArray direct(plain.size(), '\0');
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(direct.data()), &size,
                       reinterpret_cast<const Bytef*>(encoded.constData() + 18),
                       static_cast<uLong>(encoded.size() - 18)),
            Z_OK);
  EXPECT_EQ(direct, plain);
}

TEST(CompressedForm, ReadingIgnoresTheFirstEighteenBytes)
{
  const QByteArray plain = sampleXml();
  QByteArray encoded = sxCompressedForm::Encode(plain);
  // Zeroing the whole prefix still decodes, so Decode reads only from offset 18 on. Inputs of 10
  // or 18 bytes hold no stream and give an empty result rather than an exception.
  encoded.replace(0, 18, QByteArray(18, '\0'));
  EXPECT_EQ(sxCompressedForm::Decode(encoded), plain);
  EXPECT_TRUE(sxCompressedForm::Decode(QByteArray(10, 'x')).isEmpty());
  EXPECT_TRUE(sxCompressedForm::Decode(QByteArray(18, 'x')).isEmpty());
  EXPECT_EQ(sxCompressedForm::Decode(sxCompressedForm::Encode(QByteArray())), QByteArray());
}

// Damaged data is a corrupt file, and the refusal gives the reason in Russian (never zlib's
// own English words).
TEST(CompressedForm, DamagedDataIsACorruptFileWithARussianReason)
{
  const QByteArray encoded = sxCompressedForm::Encode(sampleXml());
  QByteArray flipped = encoded;
  // Each damaged copy hits one layer: byte 40 lies in the deflate data, byte 18 is the first byte
  // of the zlib header, and the last byte belongs to the trailing Adler-32 checksum.
  flipped[40] = static_cast<char>(flipped[40] ^ 0x55);
  QByteArray badHeader = encoded;
  badHeader[18] = 0;
  QByteArray badChecksum = encoded;
  badChecksum[badChecksum.size() - 1] = static_cast<char>(badChecksum[badChecksum.size() - 1] ^ 0x01);
  const struct
  {
    const char* name;
    QByteArray bytes;
    const char* reason; // a part of the message; nullptr: any Russian reason
  } cases[] = {
    {"truncated stream", encoded.left(encoded.size() - 20), "обрываются"},
    {"bad zlib header", badHeader, "неверный заголовок"},
    {"flipped deflate bits", flipped, nullptr},
    {"a damaged checksum", badChecksum, "контрольная сумма"},
    {"a dictionary asked for", QByteArray(18, '\0') + QByteArray("\x78\xBB\x00\x00\x00\x01\x03\x00", 8), "словар"},
    {"not compressed at all", QByteArray(18, '\0') + sampleXml(), nullptr},
  };
  // A run of two or more Latin letters would reveal an untranslated message. The word zlib is
  // removed first because the message may name the library.
  static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      sxCompressedForm::Decode(c.bytes);
      ADD_FAILURE() << "the damaged data decoded";
    } catch (const EsxFileCorrupt& E) {
      const QString message = E.Message();
      EXPECT_TRUE(message.startsWith(QStringLiteral("Сжатые данные повреждены: "))) << message.toStdString();
      if (c.reason) {
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
      }
      QString words = message;
      words.remove(QStringLiteral("zlib"));
      EXPECT_FALSE(words.contains(latinWord)) << message.toStdString();
    }
  }
}

TEST(CompressedForm, InflatingStopsAtTheLimit)
{
  // 4 MiB of zeros shrink to a few kilobytes: a classic bomb in miniature.
  const QByteArray plain(4 << 20, '\0');
  const QByteArray encoded = sxCompressedForm::Encode(plain);
  EXPECT_LT(encoded.size(), 10000);
  // The second argument is the most bytes Decode may inflate: one byte under the true size throws,
  // and the exact size succeeds.
  EXPECT_THROW(sxCompressedForm::Decode(encoded, (4 << 20) - 1), EsxFileCorrupt);
  EXPECT_EQ(sxCompressedForm::Decode(encoded, 4 << 20).size(), plain.size());
}

TEST(CompressedForm, AnEncoderFedInPiecesGivesTheBytesOfEncodingTheWhole)
{
  // Text that does not repeat much, several times the encoder's output step.
  QByteArray plain;
  for (int i = 0; plain.size() < 600 * 1024; ++i)
    plain += "<Operation Day=\"" + QByteArray::number(i % 28 + 1) + "\" Fact=\"" +
             QByteArray::number((i * 7919) % 100003) + "." + QByteArray::number(i % 97) + "\"/>\n";
  const struct
  {
    const char* Name;
    qsizetype Piece; // 0: nothing given at all
  } cases[] = {{"no pieces", 0}, {"one byte at a time", 1}, {"pieces of an odd size", 4093}, {"the whole at once", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Feeding one byte at a time uses only the first 20000 bytes to keep the loop short. The empty
    // case never calls Append; both it and the whole-text case use the full length as the step.
    const QByteArray text = c.Piece == 0 ? QByteArray() : c.Piece == 1 ? plain.left(20000) : plain;
    sxCompressedForm::TsxEncoder encoder;
    const qsizetype step = c.Piece > 0 ? c.Piece : text.size();
    for (qsizetype at = 0; at < text.size(); at += step)
      encoder.Append(text.constData() + at, std::min(step, text.size() - at));
    const QByteArray encoded = encoder.Finish();
    // the stream zlib makes of the whole text in one call
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    QByteArray whole(static_cast<qsizetype>(size), '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(whole.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
                        static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    whole.resize(static_cast<qsizetype>(size));
    // The stream after the prefix matches compress2 at the default level byte for byte, so how the
    // text is split into pieces does not change the output.
    EXPECT_EQ(encoded.mid(18), whole);
    EXPECT_EQ(encoded.left(4), whole.left(4));
    EXPECT_EQ(sxCompressedForm::Encode(text), encoded);
  }
}

TEST(CompressedForm, TheDecoderReadInPiecesGivesWhatTheWholeDecodeGives)
{
  QByteArray plain;
  for (int i = 0; i < 20000; ++i)
    plain += "<Operation Fact=\"" + QByteArray::number(i * 7 % 1013) + "\"/>\n";
  const QByteArray encoded = sxCompressedForm::Encode(plain);
  // Tries pieces of 1 byte, 4093 bytes and 1 MiB. Read returns the count of bytes it wrote and 0
  // at the end of the stream.
  for (const qsizetype piece : {qsizetype(1), qsizetype(4093), qsizetype(1) << 20}) {
    SCOPED_TRACE(piece);
    sxCompressedForm::TsxDecoder decoder(encoded);
    QByteArray read;
    QByteArray buffer(piece, Qt::Uninitialized);
    for (qsizetype got; (got = decoder.Read(buffer.data(), piece)) > 0;)
      read.append(buffer.constData(), got);
    EXPECT_EQ(read, plain);
  }
  // A stream cut short raises as the whole decode does.
  sxCompressedForm::TsxDecoder cut(encoded.left(encoded.size() / 2));
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  EXPECT_THROW(
    {
      while (cut.Read(buffer.data(), buffer.size()) > 0) {
      }
    },
    EsxFileCorrupt);
  // A decoder over the header text alone has no stream behind the prefix, so it returns 0 at once
  // instead of throwing.
  EXPECT_EQ(sxCompressedForm::TsxDecoder(sxCompressedForm::HeaderText()).Read(buffer.data(), 10), 0);
}
