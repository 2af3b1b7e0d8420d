// The marks of released periods: the text a mark stands for, and the writer that puts that
// text in the mark's place however the output is cut into pieces.

#include "core/sxExceptions.h"
#include "persistence/sxReleasedPeriods.h"

#include <QByteArrayList>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

// A source whose text is AText (Source unless given), read back in pieces of APiece bytes.
TsxDocumentSourcePtr TextSource(qsizetype APiece = 1 << 20, const QByteArray& AText = Source)
{
  class TsxPieces : public IsxDocumentSourceText
  {
  public:
    TsxPieces(qsizetype APiece, const QByteArray& AText) : FPiece(APiece), FText(AText) {}
    qsizetype Read(char* AInto, qsizetype AMax) override
    {
      const qsizetype count = std::min({AMax, FPiece, FText.size() - FAt});
      std::memcpy(AInto, FText.constData() + FAt, static_cast<std::size_t>(count));
      FAt += count;
      return count;
    }

  private:
    qsizetype FPiece;
    QByteArray FText;
    qsizetype FAt = 0;
  };
  struct TsxTextLoader : TsxCustomDataFileLoader
  {
    TsxTextLoader(qsizetype APiece, const QByteArray& AText) : Piece(APiece), Text(AText) {}
    QString UsedForFileExtension() const override { return QStringLiteral(".txt"); }
    bool IsUsedForFileExtension(const QString&) const override { return false; }
    bool LoadFromFile(pugi::xml_document&, const QString&) const override { return false; }
    void SaveToFile(const pugi::xml_document&, const QString&) const override {}
    bool LoadFromStream(pugi::xml_document&, QIODevice&, const QString&) const override { return false; }
    void SaveToStream(const pugi::xml_document&, QIODevice&, const QString&) const override {}
    QByteArray DecodeSource(const TsxDocumentSource&) const override { return Text; }
    std::unique_ptr<IsxDocumentSourceText> OpenSourceText(const TsxDocumentSource&) const override
    {
      return std::make_unique<TsxPieces>(Piece, Text);
    }
    qsizetype Piece;
    QByteArray Text;
  };
  // The loader lives as long as the source.
  struct TsxTextSource : TsxDocumentSource
  {
    std::shared_ptr<TsxTextLoader> Own;
  };
  auto source = std::make_shared<TsxTextSource>();
  source->Own = std::make_shared<TsxTextLoader>(APiece, AText);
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
  // The later year first: the source is read again from its start for the earlier one. A "?"
  // of a text or a value, and an instruction right before a mark, are no marks.
  const QByteArray output = "<?xml version=\"1.0\"?>\n<F><T>\n\t" + MarkText(At("<Period\t"), 2022) +
                            "\n\t<Period Year=\"2024\"/>\n<?p ?>" + MarkText(first, 2021) +
                            "</T>x?<y z=\"?<\"/>?\n</F>\n<";
  const QByteArray expected = "<?xml version=\"1.0\"?>\n<F><T>\n\t<Period\tParserVersion='1' Year='2022'/>\n\t"
                              "<Period Year=\"2024\"/>\n<?p ?>" +
                              period2021 + "</T>x?<y z=\"?<\"/>?\n</F>\n<";
  for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(5), qsizetype(19), output.size()})
    for (const qsizetype sourcePiece : {qsizetype(1), qsizetype(3), qsizetype(1 << 20)}) {
      SCOPED_TRACE(testing::Message() << "output in pieces of " << piece << ", source in pieces of " << sourcePiece);
      EXPECT_EQ(WriteInPieces(output, piece, TextSource(sourcePiece)), expected);
    }
}

// Wherever the output is cut, in two or three pieces, each mark is spliced and every other
// byte passed on once, in order: a mark's start, value or end split between pieces, a "<" or
// "<?" just before a mark, marks side by side, an instruction named like the mark's start.
TEST(ReleasedPeriods, TheWriterSplicesTheSameWhereverTheOutputIsCut)
{
  const qsizetype first = At("<Period Year=\"2021\"");
  const QByteArray period2021 = Source.mid(first, At("<Period\t") - first);
  const QByteArray period2022 = "<Period\tParserVersion='1' Year='2022'/>";
  const QByteArray mark2021 = MarkText(first, 2021), mark2022 = MarkText(At("<Period\t"), 2022);
  const QByteArray lookalike = "<?" + QByteArray(TsxReleasedPeriods::MarkName) + "s 1 2021?>";
  const QByteArray output = "<F>?<" + mark2022 + mark2021 + "<<?" + mark2021 + lookalike + "<T a=\"?\">?" + mark2022 +
                            "</T></F>";
  const QByteArray expected = "<F>?<" + period2022 + period2021 + "<<?" + period2021 + lookalike + "<T a=\"?\">?" +
                              period2022 + "</T></F>";
  const auto write = [](const QByteArrayList& APieces) {
    TsxCollector target;
    TsxSplicingWriter writer(target, TextSource());
    for (const QByteArray& piece : APieces)
      writer.write(piece.constData(), static_cast<size_t>(piece.size()));
    writer.Finish();
    return target.Out;
  };
  for (qsizetype cut = 0; cut <= output.size(); ++cut)
    for (qsizetype second = cut; second <= output.size(); ++second) {
      const QByteArray written =
        write({output.left(cut), output.mid(cut, second - cut), output.mid(second)});
      if (written != expected) {
        ADD_FAILURE() << "cut at " << cut << " and " << second << ": " << written.toStdString();
        return;
      }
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

// --- a period released while it is read ------------------------------------------------------

namespace {

std::unique_ptr<pugi::xml_document> Parse(const QByteArray& AText)
{
  auto document = std::make_unique<pugi::xml_document>();
  EXPECT_TRUE(document->load_buffer(AText.constData(), static_cast<size_t>(AText.size())));
  return document;
}

// The children of ANode by what tells them apart: a period by its year, a category by its ID,
// a mark as "mark", anything else by its name.
std::string Children(const pugi::xml_node& ANode)
{
  QByteArrayList names;
  for (pugi::xml_node child = ANode.first_child(); child; child = child.next_sibling())
    names << (TsxReleasedPeriods::IsMark(child) ? QByteArray("mark")
              : child.attribute("Year")         ? QByteArray(child.attribute("Year").value())
              : child.attribute("ID")           ? QByteArray(child.attribute("ID").value())
                                                : QByteArray(child.name()));
  return names.join(' ').toStdString();
}

// Every period of the data node T of ADocument, as it reads once written (marks spliced from
// AText) and parsed again, by year.
std::map<int, std::string> WrittenYears(const pugi::xml_document& ADocument, const QByteArray& AText)
{
  TsxCollector target;
  TsxSplicingWriter writer(target, TextSource(1 << 20, AText));
  ADocument.print(writer, "\t", pugi::format_default);
  writer.Finish();
  const auto written = Parse(target.Out);
  std::map<int, std::string> years;
  for (pugi::xml_node period : written->document_element().child("T").children("Period")) {
    TsxCollector raw;
    period.print(raw, "", pugi::format_raw);
    years[period.attribute("Year").as_int()] += raw.Out.toStdString();
  }
  return years;
}

} // namespace

TEST(PeriodRelease, ThePeriodLeavesAChildAtATimeBehindItsMarkAndIsWrittenWholeHoweverTheReadEnds)
{
  const QByteArray text = "<?xml version=\"1.0\"?><F><T><Period Year=\"2020\"><Category ID=\"z\"/></Period>"
                          "<Period Year=\"2021\" ParserVersion=\"1\"><Category ID=\"a\"><Operation Fact=\"1\"/>"
                          "<Operation Fact=\"2\"/></Category><Category ID=\"b\"><Operation Fact=\"3\"/></Category>"
                          "<Other/><Category ID=\"c\"><Operation Fact=\"4\"/></Category></Period>"
                          "<Period Year=\"2022\"/></T></F>";
  const std::map<int, std::string> asRead = WrittenYears(*Parse(text), text);
  ASSERT_EQ(asRead.size(), 3u);
  const struct
  {
    const char* name;
    int passed; // children read before the read ends
    bool fails; // whether it ends by an exception
  } cases[] = {
    {"every child read", 4, false},
    {"an exception after the first category", 1, true},
    {"an exception after all but the last", 3, true},
    {"an exception before anything was read", 0, true},
  };
  const char* const left[] = {"a b Other c", "b Other c", "Other c", "c", ""};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = Parse(text);
    const pugi::xml_node data = document->document_element().child("T");
    const pugi::xml_node period = data.find_child_by_attribute("Period", "Year", "2021");
    try {
      TsxPeriodRelease release(data, period, 2021);
      ASSERT_TRUE(release.Releasing());
      // The mark is in from the start, in the period's place, and stands for all of it.
      const pugi::xml_node mark = period.previous_sibling();
      ASSERT_TRUE(TsxReleasedPeriods::IsMark(mark));
      EXPECT_EQ(TsxReleasedPeriods::MarkYear(mark), 2021);
      const QByteArray whole = TsxReleasedPeriods::PeriodText(text, mark.value());
      EXPECT_TRUE(whole.startsWith("<Period Year=\"2021\"") && whole.endsWith("</Category></Period>")) << whole.constData();
      for (int i = 0; i < c.passed; ++i) {
        EXPECT_EQ(Children(period), left[i]);
        release.Passed(period.first_child());
        EXPECT_EQ(Children(period), left[i + 1]);
        EXPECT_EQ(Children(data), "2020 mark 2021 2022");
      }
      // What is still to be read reads as it was parsed.
      if (c.passed < 4) {
        EXPECT_STREQ(period.last_child().first_child().attribute("Fact").value(), "4");
      }
      if (c.fails)
        throw std::runtime_error("the read stops");
    } catch (const std::runtime_error&) {
    }
    // Over: the mark alone stands in the period's place, and the document is written as read.
    EXPECT_EQ(Children(data), "2020 mark 2022");
    EXPECT_EQ(WrittenYears(*document, text), asRead);
  }
}

TEST(PeriodRelease, APeriodWhosePlaceInTheTextIsNotKnownStaysWhole)
{
  // A period put back from elsewhere, as a year read again is, has no place in the text.
  const QByteArray text = "<F><T><Period Year=\"2021\"><Category ID=\"a\"/><Category ID=\"b\"/></Period></T></F>";
  const auto document = Parse(text);
  pugi::xml_node data = document->document_element().child("T");
  data.remove_child(data.first_child());
  const pugi::xml_node period = data.append_copy(Parse(text)->document_element().child("T").first_child());
  ASSERT_LT(period.offset_debug(), 0);
  {
    TsxPeriodRelease release(data, period, 2021);
    EXPECT_FALSE(release.Releasing());
    release.Passed(period.first_child());
  }
  EXPECT_EQ(Children(data), "2021");
  EXPECT_EQ(Children(period), "a b");
}

TEST(PeriodRelease, ALargePeriodGivesTheTextItReadBackAsItGoesAndWhatIsLeftReadsAsParsed)
{
  // Eight categories of 500 operations with long comments: some 1.7 MB of text.
  constexpr int categories = 8, operations = 500;
  const QByteArray comment(300, 'x');
  QByteArray text = "<F><T><Period Year=\"2021\">";
  for (int c = 0; c < categories; ++c) {
    text += "<Category ID=\"" + QByteArray::number(c) + "\">";
    for (int o = 0; o < operations; ++o)
      text += "<Operation Fact=\"" + QByteArray::number(c * operations + o) + "\" Comment=\"" + comment + "\"/>";
    text += "</Category>";
  }
  text += "</Period></T></F>";
  const auto document = Parse(text);
  const pugi::xml_node data = document->document_element().child("T");
  const pugi::xml_node period = data.first_child();
  const char* base = period.name() - period.offset_debug();
  std::vector<std::ptrdiff_t> starts;
  for (pugi::xml_node category : period.children())
    starts.push_back(category.offset_debug() - 1);
  starts.push_back(text.indexOf("</Period>"));
  // The text of category AIndex reads as nothing: it went back to the system.
  const auto givenBack = [&](int AIndex) {
    const std::ptrdiff_t middle = (starts[AIndex] + starts[AIndex + 1]) / 2;
    return base[middle] == 0 && base[middle + 4096] == 0;
  };

  TsxPeriodRelease release(data, period, 2021);
  ASSERT_TRUE(release.Releasing());
  for (int c = 0; c < categories; ++c) {
    SCOPED_TRACE(c);
    // Every operation still to be read reads as it was parsed.
    int wrong = 0, count = 0;
    for (pugi::xml_node category : period.children())
      for (pugi::xml_node operation : category.children()) {
        const int number = static_cast<int>(std::atoi(category.attribute("ID").value())) * operations + count % operations;
        wrong += operation.attribute("Fact").as_int() != number || comment != operation.attribute("Comment").value();
        ++count;
      }
    EXPECT_EQ(count, (categories - c) * operations);
    EXPECT_EQ(wrong, 0);
    release.Passed(period.first_child());
  }
  // The categories' text went back as they were read, before the read ended.
  for (int c = 0; c < categories - 1; ++c)
    EXPECT_TRUE(givenBack(c)) << c;
}
