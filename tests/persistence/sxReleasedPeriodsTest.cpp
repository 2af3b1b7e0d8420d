// The marks of released periods: the text a mark stands for, and the writer that puts that
// text in the mark's place however the output is cut into pieces.

#include "core/sxExceptions.h"
#include "persistence/sxReleasedPeriods.h"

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

TsxDocumentSourcePtr TextSource()
{
  // A source whose "encoded" bytes are the text itself, decoded by no loader: the writer
  // is given the text through a loader stand-in below.
  struct TsxTextLoader : TsxCustomDataFileLoader
  {
    QString UsedForFileExtension() const override { return QStringLiteral(".txt"); }
    bool IsUsedForFileExtension(const QString&) const override { return false; }
    bool LoadFromFile(pugi::xml_document&, const QString&) const override { return false; }
    void SaveToFile(const pugi::xml_document&, const QString&) const override {}
    bool LoadFromStream(pugi::xml_document&, QIODevice&, const QString&) const override { return false; }
    void SaveToStream(const pugi::xml_document&, QIODevice&, const QString&) const override {}
    QByteArray DecodeSource(const TsxDocumentSource& ASource) const override { return ASource.Encoded; }
  };
  static const TsxTextLoader loader;
  auto source = std::make_shared<TsxDocumentSource>();
  source->Encoded = Source;
  source->Loader = &loader;
  return source;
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
}

TEST(ReleasedPeriods, TheWriterPutsThePeriodInItsMarksPlaceHoweverTheOutputIsCut)
{
  const QByteArray output = "<?xml version=\"1.0\"?>\n<F><T>\n\t<?" + QByteArray(TsxReleasedPeriods::MarkName) + " " +
                            Mark(At("<Period\t"), 2022) + "?>\n\t<Period Year=\"2024\"/>\n</T>x<y/>\n</F>\n<";
  const QByteArray expected = "<?xml version=\"1.0\"?>\n<F><T>\n\t<Period\tParserVersion='1' Year='2022'/>\n\t"
                              "<Period Year=\"2024\"/>\n</T>x<y/>\n</F>\n<";
  for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(19), output.size()}) {
    SCOPED_TRACE(piece);
    TsxCollector target;
    TsxSplicingWriter writer(target, TextSource());
    for (qsizetype at = 0; at < output.size(); at += piece)
      writer.write(output.constData() + at, static_cast<size_t>(std::min(piece, output.size() - at)));
    writer.Finish();
    EXPECT_EQ(target.Out, expected);
  }
}

TEST(ReleasedPeriods, AMarkWithoutItsTextIsNeverWritten)
{
  const QByteArray output = "<T><?" + QByteArray(TsxReleasedPeriods::MarkName) + " " + Mark(At("<C ID"), 2021) + "?></T>";
  for (const bool withSource : {true, false}) {
    SCOPED_TRACE(withSource);
    TsxCollector target;
    TsxSplicingWriter writer(target, withSource ? TextSource() : nullptr);
    EXPECT_THROW(writer.write(output.constData(), static_cast<size_t>(output.size())), EsxFileOperationError);
    EXPECT_FALSE(target.Out.contains(TsxReleasedPeriods::MarkName));
  }
}
