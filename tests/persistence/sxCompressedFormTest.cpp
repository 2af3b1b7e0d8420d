#include "core/sxExceptions.h"
#include "persistence/sxCompressedForm.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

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
  ASSERT_GT(encoded.size(), 22);
  EXPECT_EQ(encoded.left(2).toHex(), QByteArray("789c")); // zlib header, default level
  EXPECT_EQ(encoded.left(4), encoded.mid(18, 4));
  EXPECT_EQ(encoded.mid(4, 14).toHex(), QByteArray("760065006c006d006f0072006100"));

  // The stream after the header is a plain zlib stream.
  uLongf size = static_cast<uLongf>(plain.size());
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
  encoded.replace(0, 18, QByteArray(18, '\0'));
  EXPECT_EQ(sxCompressedForm::Decode(encoded), plain);
  EXPECT_TRUE(sxCompressedForm::Decode(QByteArray(10, 'x')).isEmpty());
  EXPECT_TRUE(sxCompressedForm::Decode(QByteArray(18, 'x')).isEmpty());
  EXPECT_EQ(sxCompressedForm::Decode(sxCompressedForm::Encode(QByteArray())), QByteArray());
}

TEST(CompressedForm, DamagedDataIsACorruptFile)
{
  const QByteArray encoded = sxCompressedForm::Encode(sampleXml());
  QByteArray flipped = encoded;
  flipped[40] = static_cast<char>(flipped[40] ^ 0x55);
  QByteArray badHeader = encoded;
  badHeader[18] = 0;
  const struct
  {
    const char* name;
    QByteArray bytes;
  } cases[] = {
    {"truncated stream", encoded.left(encoded.size() - 20)},
    {"bad zlib header", badHeader},
    {"flipped deflate bits", flipped},
    {"not compressed at all", QByteArray(18, '\0') + sampleXml()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(sxCompressedForm::Decode(c.bytes), EsxFileCorrupt);
  }
}

TEST(CompressedForm, InflatingStopsAtTheLimit)
{
  // 4 MiB of zeros shrink to a few kilobytes: a classic bomb in miniature.
  const QByteArray plain(4 << 20, '\0');
  const QByteArray encoded = sxCompressedForm::Encode(plain);
  EXPECT_LT(encoded.size(), 10000);
  EXPECT_THROW(sxCompressedForm::Decode(encoded, (4 << 20) - 1), EsxFileCorrupt);
  EXPECT_EQ(sxCompressedForm::Decode(encoded, 4 << 20).size(), plain.size());
}
