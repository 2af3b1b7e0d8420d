#include "persistence/sxSimpleXMLFileLoader.h"

#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxCrypt.h"
#include "persistence/sxReleasedPeriods.h"
#include "persistence/sxSafeFileSaver.h"
#include "persistence/sxXMLAttributes.h"
#include "persistence/sxXMLLimits.h"
#include "platform/sxClassRegistry.h"
#include "platform/sxErrorTexts.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// How long a save waits for other programs to let go of the temporary file and the target.
constexpr int cTempUnlockWaitMs = 5000;
constexpr int cTargetUnlockWaitMs = 100;

const QByteArray cXMLDeclaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

class TsxByteArrayWriter : public pugi::xml_writer
{
public:
  explicit TsxByteArrayWriter(QByteArray& AOut) : FOut(AOut) {}
  void write(const void* AData, size_t ASize) override
  {
    FOut.append(static_cast<const char*>(AData), static_cast<qsizetype>(ASize));
  }

private:
  QByteArray& FOut;
};

class TsxEncoderWriter : public pugi::xml_writer
{
public:
  explicit TsxEncoderWriter(sxCompressedForm::TsxEncoder& AEncoder) : FEncoder(AEncoder) {}
  void write(const void* AData, size_t ASize) override
  {
    FEncoder.Append(static_cast<const char*>(AData), static_cast<qsizetype>(ASize));
  }

private:
  sxCompressedForm::TsxEncoder& FEncoder;
};

// Passes the text on to the target once it passed the bounds a load holds it to: nothing is
// written that the next load would refuse for its size.
class TsxBoundedWriter : public pugi::xml_writer
{
public:
  using TPace = sxXMLLimits::TsxDocumentSizeCheck::TPace;
  TsxBoundedWriter(pugi::xml_writer& ATarget, TPace APace) : FTarget(ATarget), FCheck(TSide::Writing, APace) {}
  void write(const void* AData, size_t ASize) override
  {
    FCheck.Feed(static_cast<const char*>(AData), static_cast<qsizetype>(ASize));
    FTarget.write(AData, ASize);
  }
  bool NeedsExactWalk() const { return FCheck.NeedsExactWalk(); }

private:
  using TSide = sxXMLLimits::TsxDocumentSizeCheck::TSide;
  pugi::xml_writer& FTarget;
  sxXMLLimits::TsxDocumentSizeCheck FCheck;
};

class TsxNullWriter : public pugi::xml_writer
{
public:
  void write(const void*, size_t) override {}
};

// The document whose write the thread makes with its data as its file holds them (only its
// settings changed since the file was read or written); null for none.
thread_local const pugi::xml_document* settingsOnlyWrite = nullptr;

// Marks the write of ADocument in its scope as one of its settings alone when ASettingsOnly.
class TsxSettingsOnlyWriteScope
{
public:
  TsxSettingsOnlyWriteScope(const pugi::xml_document& ADocument, bool ASettingsOnly)
    : FOuter(settingsOnlyWrite)
  {
    if (ASettingsOnly)
      settingsOnlyWrite = &ADocument;
  }
  ~TsxSettingsOnlyWriteScope() { settingsOnlyWrite = FOuter; }
  TsxSettingsOnlyWriteScope(const TsxSettingsOnlyWriteScope&) = delete;
  TsxSettingsOnlyWriteScope& operator=(const TsxSettingsOnlyWriteScope&) = delete;

private:
  const pugi::xml_document* FOuter;
};

// Runs a cipher of key U over a whole buffer.
template <typename Run>
QByteArray cipherU(QByteArray AInput, Run ARun)
{
  QBuffer source(&AInput);
  source.open(QIODevice::ReadOnly);
  QByteArray output;
  QBuffer sink(&output);
  sink.open(QIODevice::WriteOnly);
  const bool done = ARun(source, sink);
  sink.close();
  return done ? output : QByteArray();
}

// The compressed form behind a ciphertext of key U; one that is not raises EsxFileCorrupt.
QByteArray decryptU(QByteArray ACipher)
{
  bool done = false;
  QByteArray compressed = cipherU(std::move(ACipher), [&](QIODevice& AIn, QIODevice& AOut) {
    return done = TsxCrypt::DecryptU(AIn, AOut);
  });
  if (!done)
    sxNotificator::Error<EsxFileCorrupt>(QStringLiteral("Не удалось расшифровать данные: файл поврежден"));
  return compressed;
}

// The text of a compressed source, inflated as it is read.
class TsxCompressedSourceText : public IsxDocumentSourceText
{
public:
  explicit TsxCompressedSourceText(const QByteArray& AEncoded) : FDecoder(AEncoded) {}
  qsizetype Read(char* AInto, qsizetype AMax) override { return FDecoder.Read(AInto, AMax); }

private:
  sxCompressedForm::TsxDecoder FDecoder;
};

QByteArray encryptU(QByteArray ACompressed)
{
  bool done = false;
  QByteArray cipher = cipherU(std::move(ACompressed), [&](QIODevice& AIn, QIODevice& AOut) {
    return done = TsxCrypt::EncryptU(AIn, AOut);
  });
  if (!done)
    sxNotificator::Error<EsxFileOperationError>(TsxCrypt::EncryptFailedText());
  return cipher;
}

// The encoding that the XML declaration names, when the text starts with one and is an
// 8-bit text (texts in UTF-16 or UTF-32, with or without a byte-order mark, are left to the
// parser, which detects them).
QString declaredEncoding(const QByteArray& AXML)
{
  qsizetype start = 0;
  if (AXML.startsWith("\xEF\xBB\xBF"))
    return {};
  if (AXML.size() < 2 || AXML[0] == '\0' || AXML[1] == '\0' || AXML.startsWith("\xFF\xFE") ||
      AXML.startsWith("\xFE\xFF"))
    return {};
  while (start < AXML.size() && std::strchr(" \t\r\n", AXML[start]) && AXML[start] != '\0')
    ++start;
  if (AXML.mid(start, 5) != "<?xml")
    return {};
  const qsizetype end = AXML.indexOf("?>", start);
  if (end < 0)
    return {};
  static const QRegularExpression encoding(QStringLiteral(R"(\sencoding\s*=\s*["']([A-Za-z0-9._:\-]+)["'])"));
  const QRegularExpressionMatch m = encoding.match(QString::fromLatin1(AXML.mid(start, end - start)));
  return m.hasMatch() ? m.captured(1) : QString();
}

bool isUnicodeName(const QString& AName)
{
  const QString name = AName.toLower();
  return name == QLatin1String("utf-8") || name == QLatin1String("utf8") || name.startsWith(QLatin1String("utf-16")) ||
         name.startsWith(QLatin1String("utf-32")) || name.startsWith(QLatin1String("ucs-"));
}

// The length of the valid UTF-8 sequence at AText (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF), 0 when the bytes there are not one.
int utf8SequenceAt(const unsigned char* AText, const unsigned char* AEnd)
{
  const unsigned char lead = *AText;
  if (lead < 0x80)
    return 1;
  int length = 0;
  unsigned char low = 0x80, high = 0xBF; // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  } else
    return 0;
  if (AEnd - AText < length || AText[1] < low || AText[1] > high)
    return 0;
  for (int i = 2; i < length; ++i)
    if ((AText[i] & 0xC0) != 0x80)
      return 0;
  return length;
}

} // namespace

qsizetype sxFileLoaders::FirstInvalidUtf8(const char* AText, qsizetype ASize, bool* AHighBytes)
{
  const auto* begin = reinterpret_cast<const unsigned char*>(AText);
  const unsigned char* end = begin + ASize;
  bool high = false;
  for (const unsigned char* at = begin; at < end;) {
    // Markup and numbers are ASCII: eight bytes at a time while no byte has its top bit, and
    // after eight such 64 at a time. A text in Russian, a letter of two bytes every few, is
    // mostly met here one byte at a time: a block of 64 tried there first would fail and cost
    // more than the letters.
    std::uint64_t word = 0;
    while (end - at >= 8) {
      std::memcpy(&word, at, 8);
      if ((word & 0x8080808080808080ULL) != 0)
        break;
      at += 8;
#if defined(__SSE2__)
      while (end - at >= 64) {
        const auto load = [at](int AOffset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + AOffset)); };
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(load(0), load(16)), _mm_or_si128(load(32), load(48)))) != 0)
          break;
        at += 64;
      }
#endif
    }
    if (at == end)
      break;
    if (*at < 0x80) {
      ++at;
      continue;
    }
    high = true;
    const int length = utf8SequenceAt(at, end);
    if (length == 0) {
      if (AHighBytes)
        *AHighBytes = true;
      return at - begin;
    }
    at += length;
  }
  if (AHighBytes)
    *AHighBytes = high;
  return -1;
}

namespace {

// How the bytes above 127 of a text fall: into valid UTF-8 sequences, or outside any.
struct TsxHighBytes
{
  qsizetype InSequences = 0;
  qsizetype Stray = 0;
};

TsxHighBytes countHighBytes(const char* AText, qsizetype ASize)
{
  TsxHighBytes result;
  const auto* at = reinterpret_cast<const unsigned char*>(AText);
  const unsigned char* end = at + ASize;
  while (at < end) {
    if (*at < 0x80) {
      ++at;
      continue;
    }
    const int length = utf8SequenceAt(at, end);
    if (length == 0) {
      ++result.Stray;
      ++at;
    } else {
      result.InSequences += length;
      at += length;
    }
  }
  return result;
}

qsizetype firstInvalidUtf8(const char* AText, qsizetype ASize, bool* AHighBytes = nullptr)
{
  return sxFileLoaders::FirstInvalidUtf8(AText, ASize, AHighBytes);
}

// What is wrong with the bytes of one text of the file, as the caller tests them.
using TsxTextTest = bool (*)(const char* AText, const QString& AEncoding);

bool holdsUtf8Sequence(const char* AText, const QString&)
{
  return countHighBytes(AText, static_cast<qsizetype>(std::strlen(AText))).InSequences > 0;
}

bool isNotUtf8(const char* AText, const QString&)
{
  return firstInvalidUtf8(AText, static_cast<qsizetype>(std::strlen(AText))) >= 0;
}

bool doesNotDecode(const char* AText, const QString& AEncoding)
{
  QStringDecoder decoder(AEncoding.toLatin1().constData());
  const QString decoded = decoder.decode(QByteArrayView(AText, static_cast<qsizetype>(std::strlen(AText))));
  Q_UNUSED(decoded)
  return decoder.hasError();
}

// Names where the text lies that fails ATest: its section (the child of the document element
// it is under), its element and its attribute. The file's bytes are parsed as they are, without
// decoding; empty when they do not parse or no attribute or element text fails.
QString placeOfText(const QByteArray& AXML, TsxTextTest ATest, const QString& AEncoding)
{
  pugi::xml_document raw;
  const qsizetype skipped = AXML.startsWith("\xEF\xBB\xBF") ? 3 : 0; // a byte-order mark
  // The parse makes its records only for a text within the bounds: one past them is refused
  // for that.
  sxXMLLimits::BoundDocumentSize(AXML.constData() + skipped, AXML.size() - skipped);
  if (!raw.load_buffer(AXML.constData() + skipped, static_cast<size_t>(AXML.size() - skipped), pugi::parse_default,
                       pugi::encoding_latin1))
    return {};
  // Parsed as Latin-1, every byte above 127 became two: the texts are turned back into bytes.
  const auto bytesOf = [](const char* AText) { return QString::fromUtf8(AText).toLatin1(); };
  const pugi::xml_node root = raw.document_element();
  const auto sectionOf = [&root](pugi::xml_node ANode) {
    while (ANode.parent() && ANode.parent() != root && ANode.parent().type() != pugi::node_document)
      ANode = ANode.parent();
    return QString::fromUtf8(ANode.name());
  };
  for (pugi::xml_node node = root; node;) {
    if (node.type() == pugi::node_element) {
      for (const pugi::xml_attribute attribute : node.attributes())
        if (ATest(bytesOf(attribute.value()).constData(), AEncoding))
          return QStringLiteral("раздел \"%1\", атрибут \"%2\" элемента \"%3\"")
            .arg(sectionOf(node), bytesOf(attribute.name()), bytesOf(node.name()));
    } else if ((node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
               ATest(bytesOf(node.value()).constData(), AEncoding)) {
      return QStringLiteral("раздел \"%1\", текст элемента \"%2\"")
        .arg(sectionOf(node.parent()), bytesOf(node.parent().name()));
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling())
      node = node.parent();
    if (node)
      node = node.next_sibling();
  }
  return {};
}

// Refuses bytes that are not in the encoding the file names, with the place of the first text
// that shows it.
[[noreturn]] void raiseEncoding(pugi::xml_document& AXMLData, const QByteArray& AXML, TsxTextTest ATest,
                                const QString& AEncoding, const QString& AProblem, qsizetype AAt)
{
  AXMLData.reset();
  if (const QString place = placeOfText(AXML, ATest, AEncoding); !place.isEmpty())
    sxNotificator::Error<EsxXMLParseError>(QStringLiteral("Файл данных повреждён (%1): %2").arg(place, AProblem));
  sxNotificator::Error<EsxXMLParseError>(
    AAt >= 0 ? QStringLiteral("Файл данных повреждён (позиция %1): %2").arg(AAt).arg(AProblem)
             : QStringLiteral("Файл данных повреждён: %1").arg(AProblem));
}

QString extensionOf(const QString& AFilePathName)
{
  const QString name = QFileInfo(AFilePathName).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot);
}

QByteArray readWhole(QIODevice& ASource)
{
  ASource.seek(0);
  return ASource.readAll();
}

void writeWhole(QIODevice& ADest, const QByteArray& ABytes)
{
  ADest.seek(0);
  if (ADest.write(ABytes) != ABytes.size())
    sxNotificator::Error<EsxFileOperationError>(
      QStringLiteral("Не удалось записать данные: %1").arg(sxErrorTexts::FileErrorText(ADest, errno)));
  ADest.seek(0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TsxSimpleXMLFileLoader

const TsxSimpleXMLFileLoader& TsxSimpleXMLFileLoader::Instance()
{
  static const TsxSimpleXMLFileLoader instance;
  return instance;
}

QString TsxSimpleXMLFileLoader::UsedForFileExtension() const
{
  return QStringLiteral(".xml");
}

bool TsxSimpleXMLFileLoader::IsUsedForFileExtension(const QString& AFileExt) const
{
  return AFileExt.compare(QLatin1String(".xml"), Qt::CaseInsensitive) == 0;
}

QByteArray TsxSimpleXMLFileLoader::DecodeBytes(const QByteArray& AEncoded, const QString&) const
{
  return AEncoded;
}

QByteArray TsxSimpleXMLFileLoader::EncodeBytes(const QByteArray& APlain) const
{
  return APlain;
}

bool TsxSimpleXMLFileLoader::DecodeStream(QIODevice& ASource, QIODevice& ADest, const QString& AStreamedFileName) const
{
  writeWhole(ADest, DecodeBytes(readWhole(ASource), AStreamedFileName));
  return true;
}

bool TsxSimpleXMLFileLoader::EncodeStream(QIODevice& ASource, QIODevice& ADest) const
{
  writeWhole(ADest, EncodeBytes(readWhole(ASource)));
  return true;
}

QByteArray TsxSimpleXMLFileLoader::WriteXML(const pugi::xml_document& AXMLData)
{
  QByteArray result;
  TsxByteArrayWriter writer(result);
  WriteXML(AXMLData, writer);
  return result;
}

void TsxSimpleXMLFileLoader::WriteXML(const pugi::xml_document& AXMLData, pugi::xml_writer& AWriter)
{
  TsxDocumentSourcePtr source = TsxDocumentSourceScope::Of(&AXMLData);
  if (!source && !TsxDocumentSourceScope::Gives(&AXMLData))
    source = TsxFiles::SourceOf(&AXMLData);
  const std::unique_ptr<pugi::xml_document> escaped = TsxReleasedPeriods::WithoutMarksInCData(AXMLData);
  const pugi::xml_document& printed = escaped ? *escaped : AXMLData;
  const auto print = [&](pugi::xml_writer& ABounded) {
    TsxSplicingWriter writer(ABounded, source);
    writer.write(cXMLDeclaration.constData(), static_cast<size_t>(cXMLDeclaration.size()));
    // The declaration is always ours: one kept from a parsed file might name another encoding.
    for (pugi::xml_node node = printed.first_child(); node; node = node.next_sibling())
      if (node.type() != pugi::node_declaration)
        node.print(writer, PUGIXML_TEXT("\t"), pugi::format_default, pugi::encoding_utf8);
    writer.Finish();
  };
  // The data of a write of the settings alone passed the bounds as they are, when the file was
  // read or written: the text is counted at the quick pace, every tag walked only when that
  // count cannot tell, and the nesting held on the document (the settings may hold a user's
  // category tree; the released periods nest as in the file read).
  const bool settingsOnly = settingsOnlyWrite == &AXMLData;
  TsxBoundedWriter bounded(AWriter, settingsOnly ? TsxBoundedWriter::TPace::Quick : TsxBoundedWriter::TPace::Exact);
  print(bounded);
  if (!settingsOnly)
    return;
  if (bounded.NeedsExactWalk()) {
    TsxNullWriter none;
    TsxBoundedWriter exact(none, TsxBoundedWriter::TPace::Exact);
    print(exact);
  }
  sxXMLLimits::CheckDepth(AXMLData, sxXMLLimits::TsxDocumentSizeCheck::TSide::Writing);
}

QByteArray TsxSimpleXMLFileLoader::EncodeDocument(const pugi::xml_document& AXMLData) const
{
  return EncodeBytes(WriteXML(AXMLData));
}

namespace {

// Appends AText decoded by ADecoder to ATranscoded in UTF-8. The system's converters take at
// most 512 MB at once (a larger text comes back empty, without an error): the text goes through
// in pieces, the decoder carrying a letter split between two. The UTF-8 form is held to the
// bound an inflated text is held to.
void transcodeToUtf8(pugi::xml_document& AXMLData, const QByteArray& AText, QStringDecoder& ADecoder,
                     QByteArray& ATranscoded)
{
  constexpr qsizetype piece = qsizetype(16) << 20;
  const qint64 limit = sxCompressedForm::DataFileInflateLimitInForce();
  for (qsizetype at = 0; at < AText.size(); at += piece) {
    ATranscoded +=
      QString(ADecoder.decode(QByteArrayView(AText).sliced(at, std::min(piece, AText.size() - at)))).toUtf8();
    if (ATranscoded.size() > limit) {
      AXMLData.reset();
      sxNotificator::Error<EsxFileCorrupt>(
        QStringLiteral("Файл данных слишком велик: в кодировке UTF-8 его текст больше %1 МБ").arg(limit >> 20));
    }
  }
}

} // namespace

bool TsxSimpleXMLFileLoader::ParseXML(pugi::xml_document& AXMLData, const QByteArray& AXML, bool ABounded)
{
  QByteArray transcoded;
  const QByteArray* text = &AXML;
  pugi::xml_encoding encoding = pugi::encoding_auto;
  const QString declared = declaredEncoding(AXML);
  // Text that does not read in its encoding would be read with replacement characters, or as
  // other letters, and written back so: the file is refused instead.
  if (!declared.isEmpty() && !isUnicodeName(declared)) {
    QStringDecoder decoder(declared.toLatin1().constData());
    if (!decoder.isValid()) {
      AXMLData.reset();
      sxNotificator::Error<EsxXMLParseError>(QStringLiteral("Неизвестная кодировка XML: %1").arg(declared));
    }
    // Russian text in an 8-bit encoding is hardly ever valid UTF-8 (two letters in a row are
    // not): bytes above 127 that mostly are tell a UTF-8 file that names another encoding,
    // also when a stray byte of another encoding stands among them (decoded, every letter
    // would become two and be written back so).
    const TsxHighBytes high = countHighBytes(AXML.constData(), AXML.size());
    if (high.InSequences > high.Stray)
      raiseEncoding(AXMLData, AXML, holdsUtf8Sequence, declared,
                    QStringLiteral("текст записан в UTF-8, а объявление XML называет кодировку \"%1\"").arg(declared),
                    -1);
    transcodeToUtf8(AXMLData, AXML, decoder, transcoded);
    if (decoder.hasError())
      raiseEncoding(AXMLData, AXML, doesNotDecode, declared,
                    QStringLiteral("байты не читаются в кодировке \"%1\", названной в объявлении XML").arg(declared),
                    -1);
    text = &transcoded;
    encoding = pugi::encoding_utf8;
  } else if (AXML.size() < 2 || (AXML.at(0) != '\0' && AXML.at(1) != '\0' && !AXML.startsWith("\xFF\xFE") &&
                                 !AXML.startsWith("\xFE\xFF"))) {
    // UTF-8, named or not.
    if (const qsizetype at = firstInvalidUtf8(AXML.constData(), AXML.size()); at >= 0)
      raiseEncoding(AXMLData, AXML, isNotUtf8, QStringLiteral("UTF-8"),
                    QStringLiteral("байты не читаются в кодировке UTF-8"), at);
  } else if (const std::optional<QStringConverter::Encoding> wide = QStringConverter::encodingForData(AXML, u'<');
             wide && *wide != QStringConverter::Utf8) {
    // A text of two or four bytes a character is bounded in its UTF-8 form, as the parser
    // reads it: in its own bytes no "<!--" of it reads as one, and its comments would go
    // uncounted. One whose form is not told is left to the parser, which reads no element in it.
    QStringDecoder decoder(*wide);
    transcodeToUtf8(AXMLData, AXML, decoder, transcoded);
    if (decoder.hasError()) {
      AXMLData.reset();
      sxNotificator::Error<EsxXMLParseError>(QStringLiteral("Файл данных повреждён: байты не читаются в кодировке %1")
                                               .arg(QString::fromLatin1(QStringConverter::nameForEncoding(*wide))));
    }
    text = &transcoded;
    encoding = pugi::encoding_utf8;
  }
  // The parser's records are bounded before it makes any of them (a transcoded text is another
  // text than the one bounded before).
  AXMLData.reset();
  // The text is counted at the speed of a memory scan; its nesting is held on the parsed
  // document, whose elements are far fewer than its bytes.
  if (!ABounded || text != &AXML)
    sxXMLLimits::BoundDocumentSize(text->constData(), text->size());
  const pugi::xml_parse_result result =
    AXMLData.load_buffer(text->constData(), static_cast<size_t>(text->size()), pugi::parse_default, encoding);
  if (!result) {
    AXMLData.reset();
    sxNotificator::Error<EsxXMLParseError>(QStringLiteral("Ошибка разбора XML: %1 (позиция %2)")
                                             .arg(sxXMLLimits::ParseStatusText(result.status))
                                             .arg(result.offset));
  }
  try {
    sxXMLLimits::CheckDepth(AXMLData);
    sxXMLAttributes::CheckWrittenOnce(AXMLData);
  } catch (...) {
    AXMLData.reset();
    throw;
  }
  // The parser reports offsets in the text it parsed: those of the given bytes unless they
  // were transcoded, here or by the parser. The document element tells.
  if (text != &AXML || result.encoding != pugi::encoding_utf8)
    return false;
  const pugi::xml_node root = AXMLData.document_element();
  const std::ptrdiff_t at = root ? root.offset_debug() : -1;
  const std::size_t length = root ? std::strlen(root.name()) : 0;
  return at >= 1 && static_cast<qsizetype>(static_cast<std::size_t>(at) + length) <= AXML.size() &&
         AXML.at(at - 1) == '<' && std::memcmp(AXML.constData() + at, root.name(), length) == 0;
}

bool TsxSimpleXMLFileLoader::LoadFromStream(pugi::xml_document& AXMLData, QIODevice& AStream,
                                            const QString& AStreamedFileName) const
{
  return LoadStream(AXMLData, AStream, AStreamedFileName, nullptr);
}

QByteArray TsxSimpleXMLFileLoader::DecodeSource(const TsxDocumentSource& ASource) const
{
  return DecodeBytes(ASource.Encoded, ASource.FileName);
}

bool TsxSimpleXMLFileLoader::LoadStream(pugi::xml_document& AXMLData, QIODevice& AStream,
                                        const QString& AStreamedFileName, TsxDocumentSourcePtr* ASource) const
{
  if (ASource)
    ASource->reset();
  // A file too large for the memory left is as unreadable as a damaged one: it is reported
  // and set aside like one. The buffers are gone by the time the message is made.
  try {
    const QByteArray encoded = readWhole(AStream);
    if (encoded.size() < 2)
      return false;
    const bool offsetsInText = ParseXML(AXMLData, DecodeBytes(encoded, AStreamedFileName), DecodeBoundsText());
    if (ASource && offsetsInText) {
      auto source = std::make_shared<TsxDocumentSource>();
      source->Encoded = encoded;
      source->FileName = AStreamedFileName;
      source->Loader = this;
      *ASource = std::move(source);
    }
    return true;
  } catch (const std::bad_alloc&) {
    AXMLData.reset();
    sxNotificator::Error<EsxFileCorrupt>(
      QStringLiteral("Недостаточно памяти, чтобы прочитать файл \"%1\": файл поврежден или слишком велик")
        .arg(AStreamedFileName));
  }
}

void TsxSimpleXMLFileLoader::SaveToStream(const pugi::xml_document& AXMLData, QIODevice& AStream, const QString&) const
{
  const QByteArray encoded = EncodeDocument(AXMLData);
  if (AStream.write(encoded) != encoded.size())
    sxNotificator::Error<EsxFileOperationError>(
      QStringLiteral("Не удалось записать данные: %1").arg(sxErrorTexts::FileErrorText(AStream, errno)));
}

bool TsxSimpleXMLFileLoader::LoadFromFile(pugi::xml_document& AXMLData, const QString& AFilePathName) const
{
  TsxDocumentSourcePtr unused;
  return LoadFromFileKeepingSource(AXMLData, AFilePathName, unused);
}

bool TsxSimpleXMLFileLoader::LoadFromFileKeepingSource(pugi::xml_document& AXMLData, const QString& AFilePathName,
                                                       TsxDocumentSourcePtr& ASource) const
{
  ASource.reset();
  if (!sxFileSystemRoutines::FileExists(AFilePathName))
    return false;
  // What another handle of ours wrote must be on disk before it is read back.
  sxFile::TryFlushDataFileBuffers(AFilePathName);
  QFile file(AFilePathName);
  if (!file.open(QIODevice::ReadOnly))
    sxNotificator::Error<EOSError>(
      QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(AFilePathName, sxErrorTexts::FileErrorText(file, errno)));
  return LoadStream(AXMLData, file, AFilePathName, &ASource);
}

namespace {

struct TsxWriteChecks
{
  std::vector<TsxWriteCheckRegistration*> Checks;
  // Documents a check refused and no check has passed since: with no check left to judge
  // them (the program ending, its services gone), they are still not written.
  QSet<const pugi::xml_document*> Refused;
};

TsxWriteChecks& writeChecks()
{
  // Never destroyed: the file registry writes its cached documents while the program's
  // statics go, after a list of this kind would be gone.
  static auto* const checks = new TsxWriteChecks;
  return *checks;
}

} // namespace

TsxWriteCheckRegistration::TsxWriteCheckRegistration(TsxWriteCheck ACheck) : FCheck(std::move(ACheck))
{
  writeChecks().Checks.push_back(this);
}

TsxWriteCheckRegistration::~TsxWriteCheckRegistration()
{
  std::erase(writeChecks().Checks, this);
}

void TsxWriteCheckRegistration::CheckBeforeWrite(const pugi::xml_document& ADocument, const QString& AFilePathName)
{
  TsxWriteChecks& state = writeChecks();
  if (state.Checks.empty()) {
    if (state.Refused.contains(&ADocument))
      sxNotificator::Error<EsxDataModificationError>(
        QStringLiteral("Файл \"%1\" не сохранён: его данные не прошли проверку перед записью.").arg(AFilePathName));
    return;
  }
  try {
    for (const TsxWriteCheckRegistration* registration : std::vector(state.Checks))
      if (registration->FCheck)
        registration->FCheck(ADocument, AFilePathName);
  } catch (...) {
    state.Refused.insert(&ADocument);
    throw;
  }
  state.Refused.remove(&ADocument);
}

namespace {

struct TsxDeferredBuild
{
  std::weak_ptr<pugi::xml_document> Document;
  const pugi::xml_document* Address = nullptr;
  QString FilePathName;
  TsxDeferredBuilds::TsxBuild Build;
};

struct TsxDeferredBuildState
{
  std::mutex Lock;
  std::vector<TsxDeferredBuild> Builds;
  int Scopes = 0;
  // the documents whose taken builds have not run yet, once for each take
  std::vector<const pugi::xml_document*> Unbuilt;
  std::function<void(const pugi::xml_document&, bool ABuilt)> BuildHook;
};

TsxDeferredBuildState& deferredBuilds()
{
  static auto* const state = new TsxDeferredBuildState;
  return *state;
}

} // namespace

TsxDeferredBuilds::TsxScope::TsxScope()
{
  const std::lock_guard lock(deferredBuilds().Lock);
  ++deferredBuilds().Scopes;
}

TsxDeferredBuilds::TsxScope::~TsxScope()
{
  TsxDeferredBuildState& state = deferredBuilds();
  std::vector<TsxDeferredBuild> left;
  {
    const std::lock_guard lock(state.Lock);
    if (--state.Scopes > 0)
      return;
    left.swap(state.Builds);
  }
  // No write took them (the save stopped before): the document gets its nodes here, as a save
  // on the spot would have given them, or, when even that fails, goes, to be read again.
  for (TsxDeferredBuild& build : left) {
    const std::shared_ptr<pugi::xml_document> document = build.Document.lock();
    if (!document)
      continue;
    try {
      build.Build(false);
    } catch (...) {
      try {
        sxNotificator::LogCurrentException(QStringLiteral("Nodes left to the write not built (%1): ").arg(build.FilePathName));
        TsxFiles::DiscardFile(build.FilePathName);
      } catch (...) {
        // logged where raised
      }
    }
  }
}

bool TsxDeferredBuilds::Allowed()
{
  const std::lock_guard lock(deferredBuilds().Lock);
  return deferredBuilds().Scopes > 0;
}

void TsxDeferredBuilds::Add(const TsxXMLDocument& ADocument, const QString& AFilePathName, TsxBuild ABuild)
{
  const std::lock_guard lock(deferredBuilds().Lock);
  deferredBuilds().Builds.push_back({ADocument, ADocument.get(), AFilePathName, std::move(ABuild)});
}

std::vector<TsxDeferredBuilds::TsxBuild> TsxDeferredBuilds::Take(const pugi::xml_document& ADocument)
{
  std::vector<TsxBuild> taken;
  TsxDeferredBuildState& state = deferredBuilds();
  const std::lock_guard lock(state.Lock);
  std::erase_if(state.Builds, [&](TsxDeferredBuild& ABuild) {
    const std::shared_ptr<pugi::xml_document> document = ABuild.Document.lock();
    if (!document)
      return true;
    if (ABuild.Address != &ADocument)
      return false;
    taken.push_back(std::move(ABuild.Build));
    return true;
  });
  return taken;
}

bool TsxDeferredBuilds::Unbuilt(const pugi::xml_document& ADocument)
{
  TsxDeferredBuildState& state = deferredBuilds();
  const std::lock_guard lock(state.Lock);
  return std::find(state.Unbuilt.begin(), state.Unbuilt.end(), &ADocument) != state.Unbuilt.end();
}

void TsxDeferredBuilds::SetBuildHookForTests(std::function<void(const pugi::xml_document&, bool ABuilt)> AHook)
{
  TsxDeferredBuildState& state = deferredBuilds();
  const std::lock_guard lock(state.Lock);
  state.BuildHook = std::move(AHook);
}

namespace {

// The builds a write took for its document: the document counts as unbuilt (not to be read
// elsewhere) until they ran, or until the write that held them went without making them.
class TsxTakenBuilds
{
public:
  TsxTakenBuilds(const pugi::xml_document& ADocument, std::vector<TsxDeferredBuilds::TsxBuild> ABuilds)
    : FDocument(&ADocument), FBuilds(std::move(ABuilds))
  {
    if (FBuilds.empty())
      return;
    const std::lock_guard lock(deferredBuilds().Lock);
    deferredBuilds().Unbuilt.push_back(FDocument);
    FMarked = true;
  }
  ~TsxTakenBuilds() { Unmark(); }
  TsxTakenBuilds(const TsxTakenBuilds&) = delete;
  TsxTakenBuilds& operator=(const TsxTakenBuilds&) = delete;

  // Builds the nodes (checked with ACheck).
  void Run(bool ACheck)
  {
    {
      const TsxUnmark unmark{this};
      Tell(false);
      for (const TsxDeferredBuilds::TsxBuild& build : FBuilds)
        build(ACheck);
    }
    Tell(true);
  }

private:
  struct TsxUnmark
  {
    TsxTakenBuilds* Builds;
    ~TsxUnmark() { Builds->Unmark(); }
  };
  void Tell(bool ABuilt) const
  {
    std::function<void(const pugi::xml_document&, bool)> hook;
    {
      const std::lock_guard lock(deferredBuilds().Lock);
      hook = deferredBuilds().BuildHook;
    }
    if (hook)
      hook(*FDocument, ABuilt);
  }
  void Unmark()
  {
    if (!FMarked)
      return;
    FMarked = false;
    TsxDeferredBuildState& state = deferredBuilds();
    const std::lock_guard lock(state.Lock);
    if (const auto found = std::find(state.Unbuilt.begin(), state.Unbuilt.end(), FDocument); found != state.Unbuilt.end())
      state.Unbuilt.erase(found);
  }

  const pugi::xml_document* FDocument;
  std::vector<TsxDeferredBuilds::TsxBuild> FBuilds;
  bool FMarked = false;
};

} // namespace

void TsxSimpleXMLFileLoader::SaveToFile(const pugi::xml_document& AXMLData, const QString& AFilePathName) const
{
  std::vector<TsxDeferredBuilds::TsxBuild> taken = TsxDeferredBuilds::Take(AXMLData);
  // Nodes left to the write are data: a write that builds them is never one of the settings alone.
  const bool settingsOnly = taken.empty() && !TsxFiles::ChangedBeyondSettings(&AXMLData, AFilePathName);
  TsxTakenBuilds(AXMLData, std::move(taken)).Run(false);
  // Nothing is written that the next load would refuse.
  TsxWriteCheckRegistration::CheckBeforeWrite(AXMLData, AFilePathName);
  const TsxSettingsOnlyWriteScope settingsScope(AXMLData, settingsOnly);
  // Encode first: a failure there never touches the disk.
  WriteEncoded(AFilePathName, EncodeDocument(AXMLData));
}

std::function<void()> TsxSimpleXMLFileLoader::PrepareSaveToFile(const pugi::xml_document& AXMLData,
                                                                const QString& AFilePathName) const
{
  std::vector<TsxDeferredBuilds::TsxBuild> taken = TsxDeferredBuilds::Take(AXMLData);
  // Nodes left to the write are data: a write that builds them is never one of the settings alone.
  const bool settingsOnly = taken.empty() && !TsxFiles::ChangedBeyondSettings(&AXMLData, AFilePathName);
  auto builds = std::make_shared<TsxTakenBuilds>(AXMLData, std::move(taken));
  if (!EncodesOnAnyThread()) {
    builds->Run(false);
    TsxWriteCheckRegistration::CheckBeforeWrite(AXMLData, AFilePathName);
    const TsxSettingsOnlyWriteScope settings(AXMLData, settingsOnly);
    return [encoded = EncodeDocument(AXMLData), AFilePathName] { WriteEncoded(AFilePathName, encoded); };
  }
  // The nodes left to the write are built and checked where it runs; the checks here judge the
  // rest of the document.
  TsxWriteCheckRegistration::CheckBeforeWrite(AXMLData, AFilePathName);
  // The document is printed where the write runs, piece by piece into the encoder as SaveToFile
  // prints it: its text is never held whole. The source of its released parts goes along, for
  // a scope is the thread's own.
  TsxDocumentSourcePtr source = TsxDocumentSourceScope::Of(&AXMLData);
  if (!source)
    source = TsxFiles::SourceOf(&AXMLData);
  return [this, document = &AXMLData, source = std::move(source), AFilePathName, builds = std::move(builds), settingsOnly] {
    builds->Run(true);
    const TsxDocumentSourceScope scope(document, source);
    const TsxSettingsOnlyWriteScope settings(*document, settingsOnly);
    WriteEncoded(AFilePathName, EncodeDocument(*document));
  };
}

void TsxSimpleXMLFileLoader::WriteEncoded(const QString& AFilePathName, const QByteArray& AEncoded)
{
  const QString temp = TsxSafeFileSaver::TempFileName(AFilePathName);
  if (sxFileSystemRoutines::FileExists(temp))
    sxFileSystemRoutines::WaitForFileUnlocked(temp, cTempUnlockWaitMs);
  if (sxFileSystemRoutines::FileExists(AFilePathName))
    sxFileSystemRoutines::WaitForFileUnlocked(AFilePathName, cTargetUnlockWaitMs);
  TsxSafeFileSaver::Save(AFilePathName, AEncoded);
}

// ---------------------------------------------------------------------------------------------
// TsxSpecialXMLFileLoader

const TsxSpecialXMLFileLoader& TsxSpecialXMLFileLoader::Instance()
{
  static const TsxSpecialXMLFileLoader instance;
  return instance;
}

QString TsxSpecialXMLFileLoader::UsedForFileExtension() const
{
  return QStringLiteral(".idt");
}

bool TsxSpecialXMLFileLoader::IsUsedForFileExtension(const QString& AFileExt) const
{
  return AFileExt.compare(QLatin1String(".idt"), Qt::CaseInsensitive) == 0 ||
         AFileExt.compare(QLatin1String(".qdt"), Qt::CaseInsensitive) == 0;
}

QByteArray TsxSpecialXMLFileLoader::DecodeBytes(const QByteArray& AEncoded, const QString& AStreamedFileName) const
{
  const bool quoteFile = extensionOf(AStreamedFileName).compare(QLatin1String(".qdt"), Qt::CaseInsensitive) == 0;
  sxXMLLimits::TsxDocumentSizeCheck check(sxXMLLimits::TsxDocumentSizeCheck::TSide::Reading,
                                          sxXMLLimits::TsxDocumentSizeCheck::TPace::Quick);
  QByteArray text = sxCompressedForm::Decode(
    AEncoded, quoteFile ? sxCompressedForm::QuoteFileInflateLimit : sxCompressedForm::DataFileInflateLimitInForce(),
    &check);
  if (check.NeedsExactWalk())
    sxXMLLimits::CheckDocumentSize(text.constData(), text.size());
  return text;
}

QByteArray TsxSpecialXMLFileLoader::EncodeBytes(const QByteArray& APlain) const
{
  return sxCompressedForm::Encode(APlain);
}

std::unique_ptr<IsxDocumentSourceText> TsxSpecialXMLFileLoader::OpenSourceText(const TsxDocumentSource& ASource) const
{
  return std::make_unique<TsxCompressedSourceText>(ASource.Encoded);
}

QByteArray TsxSpecialXMLFileLoader::EncodeDocument(const pugi::xml_document& AXMLData) const
{
  sxCompressedForm::TsxEncoder encoder;
  TsxEncoderWriter writer(encoder);
  WriteXML(AXMLData, writer);
  return encoder.Finish();
}

bool TsxSpecialXMLFileLoader::DecodeFile(const QString& ASourceFile, const QString& ADestFile)
{
  pugi::xml_document document;
  if (!Instance().LoadFromFile(document, ASourceFile))
    return false;
  TsxSimpleXMLFileLoader::Instance().SaveToFile(document, ADestFile);
  return true;
}

bool TsxSpecialXMLFileLoader::EncodeFile(const QString& ASourceFile, const QString& ADestFile)
{
  pugi::xml_document document;
  if (!TsxSimpleXMLFileLoader::Instance().LoadFromFile(document, ASourceFile))
    return false;
  Instance().SaveToFile(document, ADestFile);
  return true;
}

// ---------------------------------------------------------------------------------------------
// TsxSecureFileLoader

const TsxSecureFileLoader& TsxSecureFileLoader::Instance()
{
  static const TsxSecureFileLoader instance;
  return instance;
}

QString TsxSecureFileLoader::UsedForFileExtension() const
{
  return QStringLiteral(".xdt");
}

bool TsxSecureFileLoader::IsUsedForFileExtension(const QString& AFileExt) const
{
  return AFileExt.compare(QLatin1String(".xdt"), Qt::CaseInsensitive) == 0;
}

QByteArray TsxSecureFileLoader::DecodeBytes(const QByteArray& AEncoded, const QString& AStreamedFileName) const
{
  return TsxSpecialXMLFileLoader::DecodeBytes(decryptU(AEncoded), AStreamedFileName);
}

std::unique_ptr<IsxDocumentSourceText> TsxSecureFileLoader::OpenSourceText(const TsxDocumentSource& ASource) const
{
  return std::make_unique<TsxCompressedSourceText>(decryptU(ASource.Encoded));
}

QByteArray TsxSecureFileLoader::EncodeBytes(const QByteArray& APlain) const
{
  return encryptU(TsxSpecialXMLFileLoader::EncodeBytes(APlain));
}

QByteArray TsxSecureFileLoader::EncodeDocument(const pugi::xml_document& AXMLData) const
{
  return encryptU(TsxSpecialXMLFileLoader::EncodeDocument(AXMLData));
}

// ---------------------------------------------------------------------------------------------

namespace sxFileLoaders {

void RegisterFileLoaders()
{
  sxClassRegistry::RegisterClass(TsxSimpleXMLFileLoader::Instance());
  sxClassRegistry::RegisterClass(TsxSpecialXMLFileLoader::Instance());
  sxClassRegistry::RegisterClass(TsxSecureFileLoader::Instance());
  // The loader list may have been collected before the loaders were known.
  TsxCustomDataFileLoader::ResetFileLoaders();
}

} // namespace sxFileLoaders
