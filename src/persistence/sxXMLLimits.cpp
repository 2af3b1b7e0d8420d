#include "persistence/sxXMLLimits.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace sxXMLLimits {

namespace {

std::atomic<qint64> gAttributeLimitForTests{0};

} // namespace

bool IsWideText(const char* AData, qsizetype ASize)
{
  const auto byte = [AData](int AAt) { return static_cast<unsigned char>(AData[AAt]); };
  return ASize < 2 || byte(0) == 0 || byte(1) == 0 || (byte(0) == 0xFF && byte(1) == 0xFE) ||
         (byte(0) == 0xFE && byte(1) == 0xFF);
}

qint64 AttributesInForce()
{
  const qint64 lowered = gAttributeLimitForTests.load();
  return lowered > 0 ? lowered : MaxAttributes;
}

void SetAttributeLimitForTests(qint64 ALimit)
{
  gAttributeLimitForTests.store(ALimit);
}

namespace {

QString depthReason()
{
  return QStringLiteral("элементы вложены глубже %1 уровней").arg(MaxDepth);
}

[[noreturn]] void refuseRead(const QString& AReason)
{
  sxNotificator::Error<EsxFileCorrupt>(QStringLiteral("Файл данных повреждён: %1").arg(AReason));
}

} // namespace

void TsxDocumentSizeCheck::Refuse(const QString& AReason) const
{
  if (FSide == TSide::Writing)
    sxNotificator::Error<EsxDataModificationError>(
      QStringLiteral("Файл данных не сохранён: при следующем запуске программа не смогла бы его открыть: %1.")
        .arg(AReason));
  refuseRead(AReason);
}

void TsxDocumentSizeCheck::PassRun(qint64 ALength)
{
  FRun += ALength;
  if (FRun > MaxTextRun)
    Refuse(QStringLiteral("текст без разметки длиннее %1 МБ").arg(MaxTextRun >> 20));
}

void TsxDocumentSizeCheck::CountMarkup(qint64 AStarts)
{
  FMarkup += AStarts;
  if (FMarkup > MaxMarkup)
    Refuse(QStringLiteral("в документе больше %1 элементов").arg(MaxMarkup));
}

namespace {

// The quick count over whole steps of 64 bytes, from AAt on: the "=" summed in byte counters
// emptied before they can overflow (four a step, 63 steps), the "<" only tested, and placed
// (AStarts, with the run before the first) when there are any: in one step of four in a file
// of ours. Returns where it stopped.
template <typename TStarts>
const unsigned char* countSteps(const unsigned char* AAt, const unsigned char* AEnd, qint64& ARun, qint64& AEquals,
                                TStarts AStarts)
{
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<'), eq = _mm_set1_epi8('=');
  const auto mask = [](__m128i AFound) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(AFound)));
  };
  while (AEnd - AAt >= 64) {
    const unsigned char* const stop = AAt + std::min<qsizetype>((AEnd - AAt) / 64, 63) * 64;
    __m128i equals = _mm_setzero_si128();
    for (; AAt < stop; AAt += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AAt + 48));
      const __m128i ab = _mm_add_epi8(_mm_cmpeq_epi8(a, eq), _mm_cmpeq_epi8(b, eq));
      const __m128i cd = _mm_add_epi8(_mm_cmpeq_epi8(c, eq), _mm_cmpeq_epi8(d, eq));
      equals = _mm_sub_epi8(equals, _mm_add_epi8(ab, cd));
      const __m128i la = _mm_cmpeq_epi8(a, lt), lb = _mm_cmpeq_epi8(b, lt), lc = _mm_cmpeq_epi8(c, lt),
                    ld = _mm_cmpeq_epi8(d, lt);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(la, lb), _mm_or_si128(lc, ld))) == 0) {
        ARun += 64;
        if (ARun > MaxTextRun)
          AStarts(0, AAt);
        continue;
      }
      AStarts(mask(la) | mask(lb) << 16 | mask(lc) << 32 | mask(ld) << 48, AAt);
    }
    const __m128i sums = _mm_sad_epu8(equals, _mm_setzero_si128());
    AEquals += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
  }
#else
  Q_UNUSED(AEnd)
  Q_UNUSED(ARun)
  Q_UNUSED(AEquals)
  Q_UNUSED(AStarts)
#endif
  return AAt;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SX_QUICK_AVX2 1
// The same, 32 bytes a load, where the processor has them.
template <typename TStarts>
__attribute__((target("avx2"))) const unsigned char* countStepsAvx2(const unsigned char* AAt, const unsigned char* AEnd,
                                                                    qint64& ARun, qint64& AEquals, TStarts AStarts)
{
  const __m256i lt = _mm256_set1_epi8('<'), eq = _mm256_set1_epi8('=');
  while (AEnd - AAt >= 64) {
    const unsigned char* const stop = AAt + std::min<qsizetype>((AEnd - AAt) / 64, 127) * 64;
    __m256i equals = _mm256_setzero_si256();
    for (; AAt < stop; AAt += 64) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AAt));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AAt + 32));
      equals = _mm256_sub_epi8(equals, _mm256_add_epi8(_mm256_cmpeq_epi8(a, eq), _mm256_cmpeq_epi8(b, eq)));
      const __m256i la = _mm256_cmpeq_epi8(a, lt), lb = _mm256_cmpeq_epi8(b, lt);
      if (_mm256_testz_si256(_mm256_or_si256(la, lb), _mm256_or_si256(la, lb))) {
        ARun += 64;
        if (ARun > MaxTextRun)
          AStarts(0, AAt);
        continue;
      }
      AStarts(static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(la))) |
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(lb))) << 32,
              AAt);
    }
    const __m256i sums = _mm256_sad_epu8(equals, _mm256_setzero_si256());
    AEquals += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) + _mm256_extract_epi64(sums, 2) +
               _mm256_extract_epi64(sums, 3);
  }
  return AAt;
}

bool hasAvx2()
{
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

} // namespace

void TsxDocumentSizeCheck::CountQuickly(const char* AData, qsizetype ASize)
{
  const auto* at = reinterpret_cast<const unsigned char*>(AData);
  const unsigned char* const end = at + ASize;
  // A step with a "<" in it: the run before the first is checked, the markup starts counted,
  // and the run goes on after the last. A run past the bound comes with no start.
  const auto starts = [this](std::uint64_t AStarts, const unsigned char* AStep) {
    if (AStarts == 0) {
      PassRun(0);
      return;
    }
    PassRun(std::countr_zero(AStarts));
    CountMarkup(std::popcount(AStarts));
    FRun = std::countl_zero(AStarts);
    // Only a "<!" may open a comment (the byte after the step's last is the next step's, or
    // past the piece: MarkupAt tells).
    for (std::uint64_t left = AStarts; left != 0; left &= left - 1)
      if (const int at = std::countr_zero(left); at == 63 || AStep[at + 1] == '!')
        MarkupAt(reinterpret_cast<const char*>(AStep) + at);
  };
#if defined(SX_QUICK_AVX2)
  if (hasAvx2())
    at = countStepsAvx2(at, end, FRun, FEquals, starts);
#endif
  at = countSteps(at, end, FRun, FEquals, starts);
  for (; at < end; ++at) {
    if (*at == '<') {
      CountMarkup(1);
      FRun = 0;
      MarkupAt(reinterpret_cast<const char*>(at));
    } else {
      PassRun(1);
      FEquals += *at == '=';
    }
  }
}

namespace {

constexpr char cCommentStart[] = "<!--";

} // namespace

void TsxDocumentSizeCheck::MarkupAt(const char* AAt)
{
  // A "<!--" wholly inside the last comment opens nothing. One whose "--" is that comment's
  // "-->" ("<!-->", "<!--->") may open a comment the parser takes: the last one began where
  // the parser saw none (in a CDATA section, an instruction or a value) and its end is not the
  // parser's. Counted again, a real comment at worst counts a few bytes twice.
  if (FInComment || (AAt + 1 < FPieceEnd && AAt[1] != '!') || OffsetOf(AAt) + 7 <= FCommentEnd)
    return;
  int matched = 1;
  while (matched < 4 && AAt + matched < FPieceEnd && AAt[matched] == cCommentStart[matched])
    ++matched;
  if (matched == 4) {
    FInComment = true;
    FCommentStart = OffsetOf(AAt + 4);
    FCommentEnd = std::numeric_limits<qint64>::max();
    FDashes = 0;
    FindCommentEnd(AAt + 4);
  } else if (AAt + matched == FPieceEnd) {
    FOpening = matched; // the next piece tells
  }
}

void TsxDocumentSizeCheck::GoOnWithComment()
{
  const char* at = FPiece;
  if (FOpening > 0) {
    int matched = FOpening;
    FOpening = 0;
    for (; matched < 4 && at < FPieceEnd && *at == cCommentStart[matched]; ++at)
      ++matched;
    if (matched < 4) {
      if (at == FPieceEnd && matched > 0)
        FOpening = matched;
      return;
    }
    FInComment = true;
    FCommentStart = OffsetOf(at);
    FCommentEnd = std::numeric_limits<qint64>::max();
    FDashes = 0;
  }
  if (FInComment)
    FindCommentEnd(at);
}

void TsxDocumentSizeCheck::FindCommentEnd(const char* AFrom)
{
  const auto close = [this](qint64 ADashes) {
    FComments += std::max<qint64>(0, ADashes - FCommentStart);
    FInComment = false;
    FCommentEnd = ADashes + 3;
    FDashes = 0;
    if (FComments > MaxCommentBytes)
      Refuse(QStringLiteral("комментарии длиннее %1 МБ в сумме").arg(MaxCommentBytes >> 20));
  };
  // A "-->" begun in the last piece.
  const qsizetype left = FPieceEnd - AFrom;
  if (FDashes == 2 && left >= 1 && AFrom[0] == '>')
    return close(OffsetOf(AFrom) - 2);
  if (FDashes >= 1 && left >= 2 && AFrom[0] == '-' && AFrom[1] == '>')
    return close(OffsetOf(AFrom) - 1);
  if (left <= 0)
    return;
  const auto* found = static_cast<const char*>(memmem(AFrom, static_cast<std::size_t>(left), "-->", 3));
  if (found)
    return close(OffsetOf(found));
  int dashes = 0;
  while (dashes < 2 && dashes < left && AFrom[left - 1 - dashes] == '-')
    ++dashes;
  FDashes = dashes == left ? std::min(2, FDashes + dashes) : dashes;
  // The last dashes may begin its "-->".
  if (FComments + (OffsetOf(FPieceEnd) - FDashes - FCommentStart) > MaxCommentBytes)
    Refuse(QStringLiteral("комментарии длиннее %1 МБ в сумме").arg(MaxCommentBytes >> 20));
}

void TsxDocumentSizeCheck::Feed(const char* AData, qsizetype ASize)
{
  FPiece = AData;
  FPieceEnd = AData + ASize;
  GoOnWithComment();
  if (FPace == TPace::Quick)
    CountQuickly(AData, ASize);
  else
    FeedExactly(AData, ASize);
  FFed += ASize;
}

void TsxDocumentSizeCheck::FeedExactly(const char* AData, qsizetype ASize)
{
  const char* const end = AData + ASize;
  if (FScan == TScan::Start && ASize > 0) {
    // The walk below reads markup byte by byte. In a text of two or four bytes a character
    // (a NUL among its first two bytes, or a byte-order mark of two) the bytes of letters
    // read as "<", quotes and ">" and would put it out of step with the parser: there every
    // "=" counts, as every attribute holds one. The first piece tells; one byte alone is
    // taken for such a text.
    FScan = IsWideText(AData, ASize) ? TScan::EveryEquals : TScan::Text;
  }
  WalkTags(AData, end);
  for (const char* at = AData; at < end;) {
    const auto* next = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
    PassRun((next ? next : end) - at);
    if (!next)
      break;
    FRun = 0;
    CountMarkup(1);
    MarkupAt(next);
    at = next + 1;
  }
}

namespace {

// The bytes of a step of 64 that matter to the walk of tags, one bit a byte.
struct TsxTagMarks
{
  std::uint64_t Open = 0;   // "<"
  std::uint64_t Close = 0;  // ">"
  std::uint64_t Equals = 0; // "="
  std::uint64_t Double = 0; // '"'
  std::uint64_t Single = 0; // "'"
};

#if defined(__SSE2__)
TsxTagMarks tagMarksOf(const char* AStep)
{
  TsxTagMarks marks;
  const auto bits = [](__m128i ABytes, char AChar) {
    return static_cast<std::uint64_t>(
      static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(ABytes, _mm_set1_epi8(AChar)))));
  };
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(AStep + 16 * part));
    const int shift = 16 * part;
    marks.Open |= bits(bytes, '<') << shift;
    marks.Close |= bits(bytes, '>') << shift;
    marks.Equals |= bits(bytes, '=') << shift;
    marks.Double |= bits(bytes, '"') << shift;
    marks.Single |= bits(bytes, '\'') << shift;
  }
  return marks;
}

// The marks of ASteps whole steps from AAt on.
void tagMarksOf(const char* AAt, int ASteps, TsxTagMarks* AMarks)
{
  for (int i = 0; i < ASteps; ++i)
    AMarks[i] = tagMarksOf(AAt + 64 * i);
}

#if defined(SX_QUICK_AVX2)
__attribute__((target("avx2"))) inline std::uint64_t bitsAvx2(__m256i ALow, __m256i AHigh, __m256i AChar)
{
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(ALow, AChar)))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(AHigh, AChar))))
           << 32;
}

// The same, 32 bytes a load, where the processor has them.
__attribute__((target("avx2"))) void tagMarksOfAvx2(const char* AAt, int ASteps, TsxTagMarks* AMarks)
{
  const __m256i open = _mm256_set1_epi8('<'), close = _mm256_set1_epi8('>'), equals = _mm256_set1_epi8('='),
                doubleQuote = _mm256_set1_epi8('"'), singleQuote = _mm256_set1_epi8('\'');
  for (int i = 0; i < ASteps; ++i, AAt += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AAt));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(AAt + 32));
    AMarks[i] = {bitsAvx2(low, high, open), bitsAvx2(low, high, close), bitsAvx2(low, high, equals),
                 bitsAvx2(low, high, doubleQuote), bitsAvx2(low, high, singleQuote)};
  }
}
#endif
#endif

} // namespace

void TsxDocumentSizeCheck::WalkTags(const char* AData, const char* AEnd)
{
  // Steps of 64 bytes go from mark to mark (a file of ours: "=" and two quotes an attribute, a
  // "<" and a ">" a tag) in the states a file of ours is walked in; what else a step holds
  // (comments, CDATA sections, instructions, a document type, a wide text), and the bytes after
  // the last whole step, are walked byte by byte. A ">" in a start tag closes an empty element
  // when the byte before it is a "/" (read in the tag: a tag is entered after a "<" or a
  // quote); between pieces FSlash keeps that byte, and outside a start tag it is false.
  const char* at = AData;
#if defined(__SSE2__)
  const auto slashBefore = [&](const char* AAt) { return AAt > AData ? AAt[-1] == '/' : FSlash; };
  // The state is held here while the steps go (a store through a char pointer would make the
  // compiler read the members again after every byte read).
  TScan scan = FScan;
  char quote = FQuote;
  // The bits of a step after the byte AAt (none after the last: 2 << 63 is 0).
  const auto after = [](int AAt) { return ~((std::uint64_t(2) << AAt) - 1); };
  // The marks of up to a few dozen steps at once, then the steps walked.
  constexpr int batch = 32;
  TsxTagMarks batchMarks[batch];
  int marked = 0, walked = 0;
  for (; AEnd - at >= 64; at += 64, ++walked) {
    if (walked == marked) {
      marked = static_cast<int>(std::min<qsizetype>((AEnd - at) / 64, batch));
      walked = 0;
#if defined(SX_QUICK_AVX2)
      if (hasAvx2())
        tagMarksOfAvx2(at, marked, batchMarks);
      else
#endif
        tagMarksOf(at, marked, batchMarks);
    }
    const TsxTagMarks& marks = batchMarks[walked];
    const std::uint64_t tagEnds = marks.Open | marks.Close | marks.Double | marks.Single;
    std::uint64_t ahead = ~std::uint64_t(0); // the bytes of the step not read yet
    while (ahead != 0) {
      switch (scan) {
      case TScan::Text: {
        const std::uint64_t found = marks.Open & ahead;
        ahead = found ? after(std::countr_zero(found)) : 0;
        if (found)
          scan = TScan::Open;
        break;
      }
      case TScan::Open: {
        const char c = at[std::countr_zero(ahead)];
        if (c == '!') {
          scan = TScan::Bang;
          FBangLength = 0;
        } else if (c == '?') {
          scan = TScan::Instruction;
          FEndMarks = 0;
        } else if (c == '/') {
          scan = TScan::EndTag;
        } else {
          scan = TScan::Tag;
          break;
        }
        ahead &= ahead - 1;
        break;
      }
      case TScan::Tag:
        // Attribute after attribute while the step holds their values: every "=" up to the next
        // quote, "<" or ">" is an attribute's.
        for (;;) {
          const std::uint64_t found = tagEnds & ahead;
          int equals = 0;
          for (std::uint64_t left = marks.Equals & ahead & ((found & (0 - found)) - 1); left != 0; left &= left - 1)
            ++equals;
          if (equals > 0) {
            FAttributes += equals;
            if (FAttributes > FAttributeLimit)
              CountAttributes(0);
          }
          if (!found) {
            ahead = 0;
            break;
          }
          const int mark = std::countr_zero(found);
          ahead = after(mark);
          const char c = at[mark];
          if (c == '"' || c == '\'') {
            // The value, to its closing quote when the step holds it.
            if (const std::uint64_t closing = (c == '"' ? marks.Double : marks.Single) & ahead) {
              ahead = after(std::countr_zero(closing));
              continue;
            }
            quote = c;
            scan = TScan::Quoted;
            ahead = 0;
          } else if (c == '>') {
            OpenElement();
            if (slashBefore(at + mark))
              --FDepth;
            scan = TScan::Text;
          } else {
            scan = TScan::Open;
          }
          break;
        }
        break;
      case TScan::Quoted: {
        const std::uint64_t found = (quote == '"' ? marks.Double : marks.Single) & ahead;
        ahead = found ? after(std::countr_zero(found)) : 0;
        if (found)
          scan = TScan::Tag;
        break;
      }
      case TScan::EndTag: {
        const std::uint64_t found = (marks.Open | marks.Close) & ahead;
        if (!found) {
          ahead = 0;
          break;
        }
        const int mark = std::countr_zero(found);
        ahead = after(mark);
        scan = at[mark] == '>' ? TScan::Text : TScan::Open;
        if (scan == TScan::Text && FDepth > 0)
          --FDepth;
        break;
      }
      default:
        // the rest of the step byte by byte (outside a start tag no "/" before counts)
        FScan = scan;
        FQuote = quote;
        FSlash = false;
        CountAttributes(at + std::countr_zero(ahead), at + 64);
        scan = FScan;
        quote = FQuote;
        ahead = 0;
        break;
      }
    }
  }
  FScan = scan;
  FQuote = quote;
#endif
  if (at < AEnd) {
    FSlash = FScan == TScan::Tag && (at > AData ? at[-1] == '/' : FSlash);
    CountAttributes(at, AEnd);
  }
  if (AEnd > AData)
    FSlash = FScan == TScan::Tag && AEnd[-1] == '/';
}

void TsxDocumentSizeCheck::CountAttribute()
{
  CountAttributes(1);
}

void TsxDocumentSizeCheck::CountAttributes(int AAttributes)
{
  FAttributes += AAttributes;
  if (FAttributes > FAttributeLimit)
    Refuse(QStringLiteral("в документе больше %1 атрибутов").arg(FAttributeLimit));
}

void TsxDocumentSizeCheck::OpenElement()
{
  if (++FDepth > MaxDepth)
    Refuse(depthReason());
}

void TsxDocumentSizeCheck::CountAttributes(const char* AData, const char* AEnd)
{
  // The parser makes an attribute of each name="value" of a start tag. Whatever this walk
  // takes for a start tag where the parser sees none (a "<" in a comment, an unclosed
  // end tag) can only count more, never fewer.
  static constexpr char CData[] = "[CDATA[";
  const auto find = [&](const char* AFrom, char AChar) {
    return static_cast<const char*>(std::memchr(AFrom, AChar, static_cast<std::size_t>(AEnd - AFrom)));
  };
  for (const char* at = AData; at < AEnd;) {
    switch (FScan) {
    case TScan::Text:
      if (const char* open = find(at, '<')) {
        at = open + 1;
        FScan = TScan::Open;
      } else {
        at = AEnd;
      }
      break;
    case TScan::Open:
      if (*at == '!') {
        FScan = TScan::Bang;
        FBangLength = 0;
        ++at;
      } else if (*at == '?') {
        FScan = TScan::Instruction;
        FEndMarks = 0;
        ++at;
      } else if (*at == '/') {
        FScan = TScan::EndTag;
        ++at;
      } else {
        FScan = TScan::Tag;
      }
      break;
    case TScan::Bang: {
      FBang[FBangLength++] = *at;
      const auto starts = [this](const char* AMark) {
        return std::strncmp(FBang, AMark, static_cast<std::size_t>(FBangLength)) == 0;
      };
      if (FBangLength == 2 && starts("--")) {
        FScan = TScan::Comment;
        FEndMarks = 0;
      } else if (FBangLength == int(sizeof(CData)) - 1 && starts(CData)) {
        FScan = TScan::CData;
        FEndMarks = 0;
      } else if (!starts("--") && !starts(CData)) {
        // Any other "<!" the parser takes only for a document type, whose strings and inner
        // declarations may hold a "<!--", "<?" or "<![CDATA[" that opens nothing: where it
        // ends only the parser knows. The program writes none, so from here on every "=" of
        // the text counts. This character is read again as the type's.
        FScan = TScan::EveryEquals;
        break;
      }
      ++at;
      break;
    }
    case TScan::Comment:
    case TScan::CData:
    case TScan::Instruction: {
      const char mark = FScan == TScan::Comment ? '-' : FScan == TScan::CData ? ']' : '?';
      const int marks = FScan == TScan::Instruction ? 1 : 2;
      if (FEndMarks == 0) {
        const char* found = find(at, mark);
        if (!found) {
          at = AEnd;
          break;
        }
        at = found;
      }
      const char c = *at++;
      if (c == mark)
        ++FEndMarks;
      else if (c == '>' && FEndMarks >= marks)
        FScan = TScan::Text;
      else
        FEndMarks = 0;
      if (FScan == TScan::Text)
        FEndMarks = 0;
      break;
    }
    case TScan::Start: // decided by Feed
    case TScan::EveryEquals:
      for (; (at = find(at, '=')); ++at)
        CountAttribute();
      at = AEnd;
      break;
    case TScan::EndTag:
      // An end tag closes an element. One the parser would not take does not matter: the parse
      // fails. The depth can only count more than the parser's, never fewer.
      for (; at < AEnd; ++at)
        if (*at == '>' || *at == '<') {
          FScan = *at == '>' ? TScan::Text : TScan::Open;
          if (*at == '>' && FDepth > 0)
            --FDepth;
          ++at;
          break;
        }
      break;
    case TScan::Tag:
      for (; at < AEnd && FScan == TScan::Tag; ++at) {
        const char c = *at;
        switch (c) {
        case '=': CountAttribute(); break;
        case '"':
        case '\'':
          FQuote = c;
          FScan = TScan::Quoted;
          break;
        case '>':
          // A start tag; one ending in "/>" is an empty element, as deep as any, open no
          // longer than its tag.
          OpenElement();
          if (FSlash)
            --FDepth;
          FScan = TScan::Text;
          break;
        case '<': FScan = TScan::Open; break;
        default: break;
        }
        FSlash = c == '/';
      }
      break;
    case TScan::Quoted:
      if (const char* quote = find(at, FQuote)) {
        at = quote + 1;
        FScan = TScan::Tag;
      } else {
        at = AEnd;
      }
      break;
    }
  }
}

bool CheckDocumentSize(const char* AData, qsizetype ASize)
{
  TsxDocumentSizeCheck check;
  check.Feed(AData, ASize);
  return check.FollowsNesting();
}

void BoundDocumentSize(const char* AData, qsizetype ASize)
{
  TsxDocumentSizeCheck check(TsxDocumentSizeCheck::TSide::Reading, TsxDocumentSizeCheck::TPace::Quick);
  check.Feed(AData, ASize);
  if (check.NeedsExactWalk())
    CheckDocumentSize(AData, ASize);
}

void CheckDepth(const pugi::xml_document& ADocument, TsxDocumentSizeCheck::TSide ASide)
{
  // The library walks the tree without recursion and keeps the depth; an element at the
  // walker's depth d stands under d elements.
  struct TsxDepthWalker : pugi::xml_tree_walker
  {
    bool TooDeep = false;
    bool for_each(pugi::xml_node& ANode) override
    {
      TooDeep = depth() >= MaxDepth && ANode.type() == pugi::node_element;
      return !TooDeep;
    }
  } walker;
  const_cast<pugi::xml_document&>(ADocument).traverse(walker);
  if (walker.TooDeep)
    TsxDocumentSizeCheck(ASide).Refuse(depthReason());
}

QString ParseStatusText(pugi::xml_parse_status AStatus)
{
  switch (AStatus) {
  case pugi::status_ok: return QStringLiteral("ошибок нет");
  case pugi::status_file_not_found: return QStringLiteral("файл не найден");
  case pugi::status_io_error: return QStringLiteral("ошибка чтения");
  case pugi::status_out_of_memory: return QStringLiteral("недостаточно памяти");
  case pugi::status_internal_error: return QStringLiteral("внутренняя ошибка разбора");
  case pugi::status_unrecognized_tag: return QStringLiteral("нераспознанный тег");
  case pugi::status_bad_pi: return QStringLiteral("неверная инструкция обработки или объявление");
  case pugi::status_bad_comment: return QStringLiteral("неверный комментарий");
  case pugi::status_bad_cdata: return QStringLiteral("неверный раздел CDATA");
  case pugi::status_bad_doctype: return QStringLiteral("неверное объявление типа документа");
  case pugi::status_bad_pcdata: return QStringLiteral("неверный текст элемента");
  case pugi::status_bad_start_element: return QStringLiteral("неверный открывающий тег");
  case pugi::status_bad_attribute: return QStringLiteral("неверный атрибут элемента");
  case pugi::status_bad_end_element: return QStringLiteral("неверный закрывающий тег");
  case pugi::status_end_element_mismatch: return QStringLiteral("закрывающий тег не совпадает с открывающим");
  case pugi::status_append_invalid_root: return QStringLiteral("недопустимый корневой элемент");
  case pugi::status_no_document_element: return QStringLiteral("в документе нет корневого элемента");
  }
  return QStringLiteral("неизвестная ошибка разбора (%1)").arg(static_cast<int>(AStatus));
}

} // namespace sxXMLLimits
