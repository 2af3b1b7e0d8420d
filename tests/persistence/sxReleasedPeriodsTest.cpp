// The marks of released periods: the text a mark stands for, and the writer that puts that
// text in the mark's place however the output is cut into pieces.

#include "core/sxExceptions.h"
#include "persistence/sxReleasedPeriods.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QByteArray Source = "<?xml version=\"1.0\"?><F><T>"
                          "<Period Year=\"2021\"><C ID=\"a\"><Operation Fact=\"1\" Comment=\"&lt;?x\"/></C></Period>"
                          "<Period\tParserVersion='1' Year='2022'/>"
                          "<Period Year=\"2023\"></Period></T></F>";

qsizetype At(const char* AText)
{
  return Source.indexOf(AText);
}

QByteArray Mark(qsizetype AOffset, int AYear)
{
  return QByteArray::number(AOffset) + ' ' + QByteArray::number(AYear);
}

class TsxCollector : public pugi::xml_writer
{
public:
  void write(const void* AData, size_t ASize) override { Out.append(static_cast<const char*>(AData), ASize); }
  QByteArray Out;
};

// A source whose text is Source itself, read back in pieces of APiece bytes.
TsxDocumentSourcePtr TextSource(qsizetype APiece = 1 << 20)
{
  class TsxPieces : public IsxDocumentSourceText
  {
  public:
    explicit TsxPieces(qsizetype APiece) : FPiece(APiece) {}
    qsizetype Read(char* AInto, qsizetype AMax) override
    {
      const qsizetype count = std::min({AMax, FPiece, Source.size() - FAt});
      std::memcpy(AInto, Source.constData() + FAt, static_cast<std::size_t>(count));
      FAt += count;
      return count;
    }

  private:
    qsizetype FPiece;
    qsizetype FAt = 0;
  };
  struct TsxTextLoader : TsxCustomDataFileLoader
  {
    explicit TsxTextLoader(qsizetype APiece) : Piece(APiece) {}
    QString UsedForFileExtension() const override { return QStringLiteral(".txt"); }
    bool IsUsedForFileExtension(const QString&) const override { return false; }
    bool LoadFromFile(pugi::xml_document&, const QString&) const override { return false; }
    void SaveToFile(const pugi::xml_document&, const QString&) const override {}
    bool LoadFromStream(pugi::xml_document&, QIODevice&, const QString&) const override { return false; }
    void SaveToStream(const pugi::xml_document&, QIODevice&, const QString&) const override {}
    QByteArray DecodeSource(const TsxDocumentSource&) const override { return Source; }
    std::unique_ptr<IsxDocumentSourceText> OpenSourceText(const TsxDocumentSource&) const override
    {
      return std::make_unique<TsxPieces>(Piece);
    }
    qsizetype Piece;
  };
  // The loader lives as long as the source.
  struct TsxTextSource : TsxDocumentSource
  {
    std::shared_ptr<TsxTextLoader> Own;
  };
  auto source = std::make_shared<TsxTextSource>();
  source->Own = std::make_shared<TsxTextLoader>(APiece);
  source->Loader = source->Own.get();
  return source;
}

QByteArray MarkText(qsizetype AOffset, int AYear)
{
  return "<?" + QByteArray(TsxReleasedPeriods::MarkName) + " " + Mark(AOffset, AYear) + "?>";
}

QByteArray WriteInPieces(const QByteArray& AOutput, qsizetype APiece, const TsxDocumentSourcePtr& ASource)
{
  TsxCollector target;
  TsxSplicingWriter writer(target, ASource);
  for (qsizetype at = 0; at < AOutput.size(); at += APiece)
    writer.write(AOutput.constData() + at, static_cast<size_t>(std::min(APiece, AOutput.size() - at)));
  writer.Finish();
  return target.Out;
}

} // namespace

TEST(ReleasedPeriods, AMarkStandsForItsPeriodFromItsStartToItsEnd)
{
  const struct
  {
    const char* name;
    QByteArray mark;
    QByteArray expected; // empty: not found
  } cases[] = {
    {"a period with operations", Mark(At("<Period Year=\"2021\""), 2021),
     Source.mid(At("<Period Year=\"2021\""), At("<Period\t") - At("<Period Year=\"2021\""))},
    {"an empty element, other quotes, the year not first", Mark(At("<Period\t"), 2022),
     "<Period\tParserVersion='1' Year='2022'/>"},
    {"an empty period with an end tag", Mark(At("<Period Year=\"2023\""), 2023), "<Period Year=\"2023\"></Period>"},
    {"the year of another period", Mark(At("<Period Year=\"2021\""), 2022), ""},
    {"a place inside a period", Mark(At("<C ID"), 2021), ""},
    {"past the end", Mark(Source.size() + 10, 2021), ""},
    {"no year", "12", ""},
    {"not numbers", "x 2021", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TsxReleasedPeriods::PeriodText(Source, c.mark.constData()), c.expected);
  }
  // A text that ends before the period's end tag.
  EXPECT_EQ(TsxReleasedPeriods::PeriodText(Source.left(At("</Period>")), Mark(At("<Period Year=\"2021\""), 2021)),
            QByteArray());
}

TEST(ReleasedPeriods, TheWriterPutsThePeriodInItsMarksPlaceHoweverTheOutputAndTheSourceAreCut)
{
  const qsizetype first = At("<Period Year=\"2021\"");
  const QByteArray period2021 = Source.mid(first, At("<Period\t") - first);
  // The later year first: the source is read again from its start for the earlier one.
  const QByteArray output = "<?xml version=\"1.0\"?>\n<F><T>\n\t" + MarkText(At("<Period\t"), 2022) +
                            "\n\t<Period Year=\"2024\"/>\n" + MarkText(first, 2021) + "</T>x<y/>\n</F>\n<";
  const QByteArray expected = "<?xml version=\"1.0\"?>\n<F><T>\n\t<Period\tParserVersion='1' Year='2022'/>\n\t"
                              "<Period Year=\"2024\"/>\n" +
                              period2021 + "</T>x<y/>\n</F>\n<";
  for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(19), output.size()})
    for (const qsizetype sourcePiece : {qsizetype(1), qsizetype(3), qsizetype(1 << 20)}) {
      SCOPED_TRACE(testing::Message() << "output in pieces of " << piece << ", source in pieces of " << sourcePiece);
      EXPECT_EQ(WriteInPieces(output, piece, TextSource(sourcePiece)), expected);
    }
}

TEST(ReleasedPeriods, AMarkWithoutItsTextIsNeverWritten)
{
  const struct
  {
    const char* name;
    QByteArray mark;
    bool source;
  } cases[] = {
    {"no source", MarkText(At("<Period\t"), 2022), false},
    {"a place inside a period", MarkText(At("<C ID"), 2021), true},
    {"the year of another period", MarkText(At("<Period\t"), 2021), true},
    {"past the end", MarkText(Source.size() + 5, 2021), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(WriteInPieces("<T>" + c.mark + "</T>", 7, c.source ? TextSource() : nullptr), EsxFileOperationError);
  }
}
