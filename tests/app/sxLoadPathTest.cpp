// The whole load of a data file into the real money pages, as the fuzzer drives it: every
// registered grid loader belongs to a grid of the pages, every seed loads through both
// entries (the older versions migrated) and stays under the fuzzer's length limit, a load
// leaves nothing of the file loaded before it, and every input the fuzzer found faults with
// (tests/data/fuzz) now ends in a clean failure (EsxFileCorrupt or EsxVersionMismatch), or,
// when its name starts with "loads-", loads.

#include "sxCompressedMutation.h"
#include "sxLoadPath.h"

#include "app/sxMoneyAppManager.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxFile.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxDataFileHeaderLoader.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <sstream>

namespace {

using sxLoadPath::TsxEntry;

QString Describe(const sxLoadPath::TsxOutcome& AOutcome)
{
  return QStringLiteral("header %1, config %2, data %3, version %4, operations %5 (%6 left out): %7")
    .arg(AOutcome.HeaderRead)
    .arg(AOutcome.ConfigLoaded)
    .arg(AOutcome.DataLoaded)
    .arg(AOutcome.FormatVersion)
    .arg(AOutcome.Operations)
    .arg(AOutcome.Dropped)
    .arg(AOutcome.Failure.isEmpty() ? QStringLiteral("loaded") : AOutcome.Failure);
}

// The first line where two files differ, in both; empty when they are the same.
QString FirstDifference(const QByteArray& A, const QByteArray& B)
{
  const QList<QByteArray> a = A.split('\n'), b = B.split('\n');
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
    if (a.value(i) != b.value(i))
      return QStringLiteral("line %1:\n  %2\n  %3")
        .arg(i + 1)
        .arg(QString::fromUtf8(a.value(i)), QString::fromUtf8(b.value(i)));
  return QString();
}

// A saved file with the IDs that the save gave rows without one (so not found in the file
// loaded) written alike.
QByteArray WithNewIDsAlike(const QByteArray& ASaved, const QByteArray& ALoaded)
{
  static const QRegularExpression guid(
    QStringLiteral("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}"));
  QString text = QString::fromUtf8(ASaved);
  const QString loaded = QString::fromUtf8(ALoaded);
  for (auto match = guid.globalMatch(text); match.hasNext();) {
    const QString id = match.next().captured();
    if (!loaded.contains(id))
      text.replace(id, QStringLiteral("{new}"));
  }
  return text.toUtf8();
}

// Inputs as the fuzzer takes them: the first byte chooses the entry and the step after the
// load, the rest are the file (and the step tag, when a step is taken).
sxLoadPath::TsxOutcome LoadFuzzInput(sxLoadPath::TsxLoadPath& APath, const QByteArray& AInput)
{
  const sxLoadPath::TsxInput input =
    sxLoadPath::ReadInput(reinterpret_cast<const std::uint8_t*>(AInput.constData()), AInput.size());
  const sxLoadPath::TsxOutcome outcome = APath.Load(
    AInput.mid(static_cast<qsizetype>(input.FileOffset), static_cast<qsizetype>(input.FileSize)), input.Entry);
  APath.FollowUp(input.FollowUp, input.Choice);
  return outcome;
}

// Inputs as the steps target takes them.
sxLoadPath::TsxOutcome LoadStepInput(sxLoadPath::TsxLoadPath& APath, const QByteArray& AInput)
{
  const sxLoadPath::TsxStepInput input =
    sxLoadPath::ReadStepInput(reinterpret_cast<const std::uint8_t*>(AInput.constData()), AInput.size());
  const sxLoadPath::TsxOutcome outcome = APath.Load(
    AInput.mid(static_cast<qsizetype>(input.FileOffset), static_cast<qsizetype>(input.FileSize)), input.Entry);
  APath.FollowUp(input.Step, input.Choice);
  return outcome;
}

class LoadPath : public testing::Test
{
protected:
  // The fuzzer's cap, so that an input that went past it goes past it here too.
  void SetUp() override
  {
    sxCompressedForm::SetDataFileInflateLimitForTests(sxLoadPath::FuzzInflateCap);
    Folder = sxTest::HomeFolder() + QStringLiteral("/Data/");
    QDir().mkpath(Folder);
  }
  void TearDown() override
  {
    Path.reset();
    TsxBindManager::Reset();
    TsxFiles::Clear();
    sxCompressedForm::SetDataFileInflateLimitForTests(0);
  }
  // Pages made anew (the ones before go first).
  sxLoadPath::TsxLoadPath& FreshPath()
  {
    Path.reset();
    TsxBindManager::Reset();
    Path = std::make_unique<sxLoadPath::TsxLoadPath>(Folder);
    return *Path;
  }
  std::vector<sxLoadPath::TsxSeed> Seeds()
  {
    std::vector<sxLoadPath::TsxSeed> seeds = sxLoadPath::MakeSeeds(FreshPath());
    Path.reset();
    TsxBindManager::Reset();
    return seeds;
  }

  QString Folder;
  std::unique_ptr<sxLoadPath::TsxLoadPath> Path;
};

} // namespace

TEST_F(LoadPath, EveryRegisteredLoaderBelongsToAGridOfThePages)
{
  EXPECT_FALSE(sxLoadPath::RegisteredGrids().isEmpty());
  EXPECT_EQ(sxLoadPath::GridsThePagesLack(FreshPath().Pages()), QStringList());
}

// The input's first byte chooses the entry, the step and its choice; the step is taken only
// while the step tag at the end still fits the length and the bytes before the file's last
// eighth, so that most inputs made from a seed that takes a step load without one.
TEST_F(LoadPath, AnInputTakesItsStepOnlyWhileItsStepTagFits)
{
  using sxLoadPath::TsxFollowUp;
  const QByteArray file = QByteArrayLiteral("<?xml version=\"1.0\"?><TallyraFile/>");
  const auto read = [](const QByteArray& AInput) {
    return sxLoadPath::ReadInput(reinterpret_cast<const std::uint8_t*>(AInput.constData()),
                                 static_cast<std::size_t>(AInput.size()));
  };
  const auto fileOf = [](const QByteArray& AInput, const sxLoadPath::TsxInput& ARead) {
    return AInput.mid(static_cast<qsizetype>(ARead.FileOffset), static_cast<qsizetype>(ARead.FileSize));
  };
  const QByteArray converted = sxLoadPath::MakeInput(TsxEntry::PlainXML, file, TsxFollowUp::ConvertMainCurrency, 5);
  const qsizetype lastFileByte = converted.size() - static_cast<qsizetype>(sxLoadPath::StepTagLength) - 1;
  const auto changed = [&](qsizetype AAt, char AMask) {
    QByteArray input = converted;
    input[AAt] = static_cast<char>(input.at(AAt) ^ AMask);
    return input;
  };
  // A step whose bits name none (4 to 15), tagged as a step would be.
  QByteArray unknownStep = sxLoadPath::MakeInput(TsxEntry::PlainXML, file, TsxFollowUp::NewFile, 0);
  unknownStep[0] = static_cast<char>(unknownStep.at(0) | 0x08);

  const struct
  {
    const char* Name;
    QByteArray Input;
    TsxEntry Entry;
    TsxFollowUp Step;
    int Choice;
    QByteArray File;
  } cases[] = {
    {"plain, no step", sxLoadPath::MakeInput(TsxEntry::PlainXML, file), TsxEntry::PlainXML, TsxFollowUp::None, 0, file},
    {"compressed, no step", sxLoadPath::MakeInput(TsxEntry::Compressed, file), TsxEntry::Compressed, TsxFollowUp::None,
     0, file},
    {"converted", converted, TsxEntry::PlainXML, TsxFollowUp::ConvertMainCurrency, 5, file},
    {"relabelled", sxLoadPath::MakeInput(TsxEntry::Compressed, file, TsxFollowUp::ReplaceMainCurrency, 7),
     TsxEntry::Compressed, TsxFollowUp::ReplaceMainCurrency, 7, file},
    {"new file", sxLoadPath::MakeInput(TsxEntry::PlainXML, file, TsxFollowUp::NewFile, 0), TsxEntry::PlainXML,
     TsxFollowUp::NewFile, 0, file},
    {"the file's last byte changed: the length and the tag still fit", changed(lastFileByte, 0x10), TsxEntry::PlainXML,
     TsxFollowUp::ConvertMainCurrency, 5, changed(lastFileByte, 0x10).mid(1, file.size())},
    {"a file byte before its last eighth changed", changed(5, 0x10), TsxEntry::PlainXML, TsxFollowUp::None, 0,
     changed(5, 0x10).mid(1)},
    {"a byte inserted in the file's last eighth", converted.left(lastFileByte) + 'x' + converted.mid(lastFileByte),
     TsxEntry::PlainXML, TsxFollowUp::None, 0,
     (converted.left(lastFileByte) + 'x' + converted.mid(lastFileByte)).mid(1)},
    {"a byte cut", converted.left(5) + converted.mid(6), TsxEntry::PlainXML, TsxFollowUp::None, 0,
     (converted.left(5) + converted.mid(6)).mid(1)},
    {"the tag changed", changed(converted.size() - 2, 0x10), TsxEntry::PlainXML, TsxFollowUp::None, 0,
     changed(converted.size() - 2, 0x10).mid(1)},
    // Another step (a new file) under the tag of the conversion.
    {"the step bits changed", changed(0, 0x04), TsxEntry::PlainXML, TsxFollowUp::None, 0, converted.mid(1)},
    {"the step bits name no step", unknownStep, TsxEntry::PlainXML, TsxFollowUp::None, 0, unknownStep.mid(1)},
    {"step bits without a tag", QByteArray(1, static_cast<char>(converted.at(0))) + file, TsxEntry::PlainXML,
     TsxFollowUp::None, 0, file},
    {"shorter than a tag", converted.left(3), TsxEntry::PlainXML, TsxFollowUp::None, 0, converted.mid(1, 2)},
    {"the first byte alone", QByteArray(1, '\x07'), TsxEntry::PlainXML, TsxFollowUp::None, 0, QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const sxLoadPath::TsxInput input = read(c.Input);
    EXPECT_EQ(input.Entry, c.Entry);
    EXPECT_EQ(input.FollowUp, c.Step);
    EXPECT_EQ(input.Choice, c.Choice);
    EXPECT_EQ(fileOf(c.Input, input), c.File);
  }
  // The inputs the fuzzer found before the tag (a first byte and the file) read as they did.
  EXPECT_EQ(sxLoadPath::MakeInput(TsxEntry::PlainXML, file), QByteArray(1, '\x01') + file);
}

// The steps target's input: the first byte chooses the entry and the step (every value one of
// the three), the second the choice; every input of two bytes or more takes its step.
TEST_F(LoadPath, AStepInputAlwaysTakesTheStepItsFirstByteChooses)
{
  using sxLoadPath::TsxFollowUp;
  const QByteArray file = QByteArrayLiteral("<?xml version=\"1.0\"?><TallyraFile/>");
  const auto read = [](const QByteArray& AInput) {
    return sxLoadPath::ReadStepInput(reinterpret_cast<const std::uint8_t*>(AInput.constData()),
                                     static_cast<std::size_t>(AInput.size()));
  };
  for (const TsxEntry entry : {TsxEntry::PlainXML, TsxEntry::Compressed})
    for (const TsxFollowUp step : {TsxFollowUp::ConvertMainCurrency, TsxFollowUp::ReplaceMainCurrency, TsxFollowUp::NewFile})
      for (const int choice : {0, 5, 255}) {
        const QByteArray input = sxLoadPath::MakeStepInput(entry, file, step, choice);
        const sxLoadPath::TsxStepInput taken = read(input);
        EXPECT_EQ(taken.Entry, entry);
        EXPECT_EQ(taken.Step, step);
        EXPECT_EQ(taken.Choice, choice);
        EXPECT_EQ(input.mid(static_cast<qsizetype>(taken.FileOffset), static_cast<qsizetype>(taken.FileSize)), file);
      }
  // Step bits 3 convert as 0 do; a mutated file keeps its step.
  QByteArray input = sxLoadPath::MakeStepInput(TsxEntry::PlainXML, file, TsxFollowUp::ConvertMainCurrency, 1);
  input[0] = static_cast<char>(input.at(0) | 0x06);
  input[5] = 'x';
  EXPECT_EQ(read(input).Step, TsxFollowUp::ConvertMainCurrency);
  EXPECT_EQ(read(QByteArray(1, '\x05')).FileSize, 0u);
}

// The load target saves what loaded and compares: an operation, wherever it stood, that the
// save drops or holds with another date, plan flag or amount, a row's title it holds
// otherwise, or a replacement character the file did not hold, is a finding; a file saved as
// it was read is none.
TEST_F(LoadPath, TheSilentChangeCheckFindsAValueTheSaveChanged)
{
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><TallyraFile><Header><FileFormat FormatVersion=\"" +
                          QByteArray::number(TsxDataFileHeaderLoader::CurrentFormatVersion) + "\"/></Header>";
  const auto file = [&](const char* AOperation, const char* AYear = "2023", const QByteArray& AHead = QByteArray(),
                        const char* AAround = "") {
    const QByteArray around(AAround);
    return (AHead.isNull() ? head : AHead) + "<MoneyControlData><OperationsDetails><TemporalData><Period Year=\"" +
           AYear + "\"><Category ID=\"{11111111-1111-1111-1111-111111111111}\">" +
           (around.isEmpty() ? "" : "<" + around + ">") +
           "<Operation OperationID=\"{00000000-0000-0000-0000-000000000001}\" " + AOperation + "/>" +
           (around.isEmpty() ? "" : "</" + around + ">") +
           "</Category></Period></TemporalData></OperationsDetails></MoneyControlData></TallyraFile>";
  };
  const auto titled = [&](const char* ATitle) {
    return head +
           "<MoneyControlConfig><GridConfig ConfigName=\"TsxPortfolioControl\"><Categories>"
           "<Category ID=\"{22222222-2222-2222-2222-222222222222}\" UserAdd=\"true\" Title=\"" +
           ATitle + "\"/></Categories></GridConfig></MoneyControlConfig></TallyraFile>";
  };
  const auto described = [&](const char* AUserConfig) {
    return head + "<MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyControl\"><Categories>"
                  "<Category ID=\"{33333333-3333-3333-3333-333333333333}\"><UserConfig " + AUserConfig +
           "/></Category></Categories></GridConfig></MoneyControlConfig></TallyraFile>";
  };
  const QByteArray none = head + "</TallyraFile>";
  const QByteArray loaded = file("Day=\"31\" Month=\"5\" IsPlan=\"true\" Fact=\"1.50\" AccSum=\"2\" Comment=\"чай\"");
  const struct
  {
    const char* name;
    QByteArray loaded, saved;
    bool changed;
  } cases[] = {
    {"saved as read", loaded, file("Day=\"31\" Month=\"5\" IsPlan=\"true\" Fact=\"1.5\" AccSum=\"2\" Comment=\"чай\""),
     false},
    {"a plan without its day saved on its month's last", file("Day=\"0\" Month=\"2\" IsPlan=\"true\""),
     file("Day=\"28\" Month=\"2\" IsPlan=\"true\""), false},
    {"a fact without its day kept so", file("Month=\"5\""), file("Month=\"5\""), false},
    {"a plan without its day kept so", file("Month=\"2\" IsPlan=\"true\""), file("Month=\"2\" IsPlan=\"true\""),
     false},
    {"a fact without its day saved on another", file("Month=\"5\""), file("Day=\"2\" Month=\"5\""), true},
    {"day 32 saved as the 31st", file("Day=\"32\" Month=\"5\" IsPlan=\"true\""),
     file("Day=\"31\" Month=\"5\" IsPlan=\"true\""), true},
    {"month 13 saved as today's", file("Day=\"4\" Month=\"13\""), file("Day=\"4\" Month=\"6\""), true},
    {"another year", loaded, file("Day=\"31\" Month=\"5\" IsPlan=\"true\" Fact=\"1.5\" AccSum=\"2\"", "2022"), true},
    {"an amount", loaded, file("Day=\"31\" Month=\"5\" IsPlan=\"true\" Fact=\"1.5\" AccSum=\"2.01\""), true},
    {"a comment's bytes replaced", loaded,
     file("Day=\"31\" Month=\"5\" IsPlan=\"true\" Fact=\"1.5\" AccSum=\"2\" Comment=\"\xEF\xBF\xBD\""), true},
    {"a file of an older version, migrated", file("Day=\"4\" Month=\"13\"", "2023", "<TallyraFile>"),
     file("Day=\"4\" Month=\"6\""), false},
    {"an operation dropped", loaded, none, true},
    {"an operation inside another element dropped", file("Day=\"3\" Month=\"5\"", "2023", QByteArray(), "Items"), none,
     true},
    {"an operation inside another element kept there", file("Day=\"3\" Month=\"5\"", "2023", QByteArray(), "Items"),
     file("Day=\"3\" Month=\"5\"", "2023", QByteArray(), "Items"), false},
    {"a plan saved as a fact", loaded, file("Day=\"31\" Month=\"5\" Fact=\"1.5\" AccSum=\"2\" Comment=\"чай\""), true},
    {"a year written otherwise", file("Day=\"3\" Month=\"5\"", "02023"), file("Day=\"3\" Month=\"5\""), false},
    {"a rate", file("Day=\"3\" Month=\"5\" CurrencyRate=\"2\""), file("Day=\"3\" Month=\"5\" CurrencyRate=\"3\""),
     true},
    {"a negative price dropped", file("Day=\"3\" Month=\"5\" UnitPrice=\"-2\""), file("Day=\"3\" Month=\"5\""), true},
    {"a commission without its type", file("Day=\"3\" Month=\"5\" CommissSum=\"4\""), file("Day=\"3\" Month=\"5\""),
     false},
    {"a title kept", titled("Карта"), titled("Карта"), false},
    {"a title changed", titled("Карта "), titled("Карта"), true},
    {"a user's description changed", described("Descr=\"к обеду\""), described("Descr=\"к ужину\""), true},
    {"a description the row does not take", described("Descr=\"к обеду\""), described("Hidden=\"true\""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString change = sxLoadPath::SilentChange(c.loaded, c.saved);
    EXPECT_EQ(!change.isEmpty(), c.changed) << change.toStdString();
  }
}

TEST_F(LoadPath, EverySeedLoadsThroughBothEntriesAndTheOlderVersionsAreMigrated)
{
  const std::vector<sxLoadPath::TsxSeed> seeds = Seeds();
  QStringList versions;
  for (const std::uint32_t version : sxLoadPath::OlderFormatVersions())
    versions.append(QStringLiteral("version-%1").arg(version));
  QStringList names;
  sxLoadPath::TsxLoadPath& path = FreshPath();
  for (const sxLoadPath::TsxSeed& seed : seeds) {
    SCOPED_TRACE(seed.Name.toStdString());
    names.append(seed.Name);
    EXPECT_LT(sxLoadPath::MakeInput(TsxEntry::PlainXML, seed.XML, seed.FollowUp, seed.Choice).size(),
              sxLoadPath::MaxInputLength)
      << "the fuzzer would cut it";
    for (const TsxEntry entry : {TsxEntry::PlainXML, TsxEntry::Compressed}) {
      const QByteArray bytes = entry == TsxEntry::PlainXML ? seed.XML : sxCompressedForm::Encode(seed.XML);
      const sxLoadPath::TsxOutcome outcome = path.Load(bytes, entry);
      EXPECT_TRUE(outcome.Failure.isEmpty() && outcome.DataLoaded) << qPrintable(Describe(outcome));
      EXPECT_EQ(outcome.FormatVersion, TsxDataFileHeaderLoader::CurrentFormatVersion) << qPrintable(Describe(outcome));
      EXPECT_EQ(outcome.Dropped, 0) << qPrintable(Describe(outcome));
      if (seed.Name == QLatin1String("whole") || versions.contains(seed.Name)) {
        EXPECT_EQ(outcome.Operations, sxLoadPath::SeedOperationCount) << qPrintable(Describe(outcome));
      }
      // The past years of a file that needs no migration waited for the first paint, as at the
      // program's start, and came in a year per turn of the event loop.
      if (seed.Name == QLatin1String("whole")) {
        EXPECT_TRUE(outcome.HistoryDeferred);
        EXPECT_GE(outcome.PastYearSteps, 1) << qPrintable(Describe(outcome));
      }
      EXPECT_FALSE(path.Pages().HistoryPending());
      // Saved again, nothing the file held changed.
      EXPECT_EQ(sxLoadPath::SilentChange(seed.XML, path.Save()).toStdString(), std::string());
    }
  }
  for (const QString& version : versions)
    EXPECT_TRUE(names.contains(version)) << qPrintable(version);
  EXPECT_TRUE(names.contains(QStringLiteral("whole")));
  // Each grid that keeps a configuration of its own in the file.
  for (const char* grid :
       {"TsxTagsControl", "TsxPortfolioControl", "TsxMoneyControl", "TsxMoneyOperations", "TsxMoneyAnalyticsGrid"})
    EXPECT_TRUE(names.contains(QStringLiteral("config-") + QLatin1String(grid))) << grid;
}

// An attribute written twice in one element is no XML, and the parser keeps both copies: the
// readers would disagree on which one holds (a look-up by name takes the first, a walk over the
// attributes the last), and the save would write or drop what the other read. Wherever a reader
// of the program takes attributes from, such a file is refused as damaged, naming the element
// and the attribute, and the file is left as it was. Also a name no reader knows: whatever
// wrote it twice damaged the element. The seed that holds every part loads as before.
TEST_F(LoadPath, AnAttributeWrittenTwiceMakesADamagedFileWhicheverElementHoldsIt)
{
  const std::vector<sxLoadPath::TsxSeed> seeds = Seeds();
  const auto whole = std::find_if(
    seeds.begin(), seeds.end(), [](const sxLoadPath::TsxSeed& ASeed) { return ASeed.Name == QLatin1String("whole"); });
  ASSERT_NE(whole, seeds.end());
  // The seed with the first element AXPath selects given AName="AValue" once more, after the
  // attributes it holds.
  const auto twice = [&](const char* AXPath, const char* AName, const char* AValue) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(whole->XML.constData(), static_cast<size_t>(whole->XML.size())));
    pugi::xml_node element = document.select_node(AXPath).node();
    EXPECT_TRUE(element) << AXPath;
    element.append_attribute(AName).set_value(AValue);
    std::ostringstream out;
    document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
  };
  // The fuzzer's finding: an operation with five of its attributes written again after the
  // rest, the second ID not one.
  const auto operationTwice = [&](const char* AXPath) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(whole->XML.constData(), static_cast<size_t>(whole->XML.size())));
    pugi::xml_node operation = document.select_node(AXPath).node();
    EXPECT_TRUE(operation) << AXPath;
    for (const char* name : {"Fact", "AccSum", "TransferSum", "OperationID", "OperationType", "AccountID"})
      if (const pugi::xml_attribute a = operation.attribute(name))
        operation.append_attribute(name).set_value(
          std::strcmp(name, "OperationID") == 0 ? "{135272AA-1479-4E18-91B4RF59FE1D3F3B8}" : a.value());
    std::ostringstream out;
    document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
  };
  const struct
  {
    const char* Name;
    QByteArray XML;
    const char* Says; // in the refusal; nullptr: the file loads
  } cases[] = {
    {"the seed as it is", whole->XML, nullptr},
    {"an operation of the shown year, its attributes again",
     operationTwice("//OperationsDetails/TemporalData/Period[1]/Category/Operation"),
     "записан дважды в элементе \"Operation\""},
    {"an operation of a past year, its attributes again",
     operationTwice("//OperationsDetails/TemporalData/Period[last()]/Category/Operation[last()]"),
     "записан дважды в элементе \"Operation\""},
    {"an operation's month", twice("(//Operation)[1]", "Month", "12"),
     "атрибут \"Month\" записан дважды в элементе \"Operation\""},
    {"a name no reader knows on an operation",
     twice("(//Operation)[1]", "Unheard", "1").replace("Unheard=\"1\"", "Unheard=\"1\" Unheard=\"2\""),
     "атрибут \"Unheard\" записан дважды в элементе \"Operation\""},
    {"a category row's title",
     twice("//GridConfig[@ConfigName='TsxMoneyControl']//Category[@Title]", "Title", "Другое"),
     "атрибут \"Title\" записан дважды в элементе \"Category\""},
    {"a category row's ID",
     twice("//GridConfig[@ConfigName='TsxMoneyControl']//Category[@ID]", "ID",
           "{44444444-4444-4444-4444-444444444444}"),
     "атрибут \"ID\" записан дважды в элементе \"Category\""},
    {"a yearly total", twice("//OperationsSummary//TotalsOfYear", "FactValue", "1000"),
     "атрибут \"FactValue\" записан дважды в элементе \"TotalsOfYear\""},
    {"a total's year", twice("//OperationsSummary//TotalsOfYear", "Year", "2001"),
     "атрибут \"Year\" записан дважды в элементе \"TotalsOfYear\""},
    {"a tag", twice("//GridConfig[@ConfigName='TsxTagsControl']//Category[@Title]", "Title", "Другой"),
     "атрибут \"Title\" записан дважды в элементе \"Category\""},
    {"a portfolio row",
     twice("//GridConfig[@ConfigName='TsxPortfolioControl']//Category[@Appointment]", "Appointment",
           "Portfolio:AccountCurrent"),
     "атрибут \"Appointment\" записан дважды в элементе \"Category\""},
    {"a currency's rate", twice("//Currencies/InstrumentItemTag", "Rate", "2"),
     "атрибут \"Rate\" записан дважды в элементе \"InstrumentItemTag\""},
    {"a grid's settings", twice("//GridConfig[@ActivePeriod]", "ActivePeriod", "2001"),
     "атрибут \"ActivePeriod\" записан дважды в элементе \"GridConfig\""},
    {"the format version", twice("//Header/FileFormat", "FormatVersion", "1"),
     "атрибут \"FormatVersion\" записан дважды в элементе \"FileFormat\""},
    {"a name no reader knows on a category row",
     twice("//GridConfig[@ConfigName='TsxMoneyControl']//Category", "Unheard", "1")
       .replace("Unheard=\"1\"", "Unheard=\"1\" Unheard=\"2\""),
     "атрибут \"Unheard\" записан дважды в элементе \"Category\""},
  };
  sxLoadPath::TsxLoadPath& path = FreshPath();
  // A past year read after the first paint is refused as the program tells it then.
  QString toldAfterPaint;
  path.Pages().SetOnDataLoadFailed([&](const QString& AMessage) { toldAfterPaint = AMessage; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    toldAfterPaint.clear();
    const sxLoadPath::TsxOutcome outcome = path.Load(c.XML, TsxEntry::PlainXML);
    if (!c.Says) {
      EXPECT_TRUE(outcome.Failure.isEmpty() && outcome.DataLoaded && toldAfterPaint.isEmpty())
        << qPrintable(Describe(outcome));
      EXPECT_EQ(outcome.Operations, sxLoadPath::SeedOperationCount) << qPrintable(Describe(outcome));
      continue;
    }
    const QString said = outcome.Failure.isEmpty() ? toldAfterPaint : outcome.Failure;
    EXPECT_TRUE(outcome.Corrupt || (outcome.Failure.isEmpty() && !toldAfterPaint.isEmpty()))
      << qPrintable(Describe(outcome));
    EXPECT_FALSE(outcome.DataLoaded) << qPrintable(Describe(outcome));
    EXPECT_TRUE(said.contains(QStringLiteral("Файл данных повреждён (раздел \""))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QString::fromUtf8(c.Says))) << qPrintable(said);
    // The file is left as it was, for the user to choose what becomes of it.
    QFile file(Folder + sxLoadPath::FileNameFor(TsxEntry::PlainXML));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == c.XML);
  }
}

// The pages are made once in the fuzzer: whatever a file was loaded before, the next one
// ends as it does in pages that never held another.
TEST_F(LoadPath, ALoadLeavesNothingOfTheFileBefore)
{
  const std::vector<sxLoadPath::TsxSeed> seeds = Seeds();
  QByteArray damaged = seeds.front().XML;
  damaged.replace("MoneyControlData", "MoneyControlDat");
  for (const sxLoadPath::TsxSeed& seed : seeds) {
    // A seed taken with a step after its load holds the whole file's bytes: checked once.
    if (seed.FollowUp != sxLoadPath::TsxFollowUp::None)
      continue;
    SCOPED_TRACE(seed.Name.toStdString());
    sxLoadPath::TsxLoadPath& fresh = FreshPath();
    const sxLoadPath::TsxOutcome alone = fresh.Load(seed.XML, TsxEntry::PlainXML);
    const QByteArray saved = WithNewIDsAlike(fresh.Save(), seed.XML);
    ASSERT_FALSE(saved.isEmpty()) << qPrintable(Describe(alone));
    for (const QByteArray& before : {seeds.front().XML, seeds.back().XML, damaged}) {
      sxLoadPath::TsxLoadPath& reused = FreshPath();
      reused.Load(before, TsxEntry::PlainXML);
      const sxLoadPath::TsxOutcome after = reused.Load(seed.XML, TsxEntry::PlainXML);
      EXPECT_EQ(Describe(after).toStdString(), Describe(alone).toStdString());
      EXPECT_EQ(FirstDifference(WithNewIDsAlike(reused.Save(), seed.XML), saved).toStdString(), std::string());
    }
  }
}

// The history's save kept the grid's rows of its first save for every later one: a file that
// migrates (each step saves the history) after one with more history rows wrote row indexes
// past the end, or other rows' operations.
TEST_F(LoadPath, AHistorySaveWritesTheRowsTheHistoryHoldsNow)
{
  const std::vector<sxLoadPath::TsxSeed> seeds = Seeds();
  const auto older = std::find_if(seeds.begin(), seeds.end(), [](const sxLoadPath::TsxSeed& S) {
    return S.Name == QLatin1String("version-2016316");
  });
  ASSERT_NE(older, seeds.end());
  // The same file with the operations of one category of last year refused (its ID broken):
  // the history holds fewer rows, and those of the other category come earlier.
  pugi::xml_document document;
  ASSERT_TRUE(document.load_buffer(older->XML.constData(), static_cast<size_t>(older->XML.size())));
  const int year = FreshPath().Pages().GetPeriodController()->Year();
  pugi::xml_node broken;
  for (pugi::xml_node period : document.child("TallyraFile")
                                 .child("MoneyControlData")
                                 .child("OperationsDetails")
                                 .child("TemporalData")
                                 .children("Period"))
    if (period.attribute("Year").as_int() == year - 1)
      broken = period.child("Category");
  ASSERT_TRUE(broken);
  broken.attribute("ID").set_value("{not an ID}");
  std::ostringstream out;
  document.save(out);
  const QByteArray fewer = QByteArray::fromStdString(out.str());

  sxLoadPath::TsxLoadPath& path = FreshPath();
  ASSERT_EQ(path.Load(older->XML, TsxEntry::PlainXML).Operations, sxLoadPath::SeedOperationCount);
  const sxLoadPath::TsxOutcome outcome = path.Load(fewer, TsxEntry::PlainXML);
  EXPECT_TRUE(outcome.DataLoaded) << qPrintable(Describe(outcome));
  EXPECT_LT(outcome.Operations, sxLoadPath::SeedOperationCount) << qPrintable(Describe(outcome));
  // What the migrations saved holds every operation: the refused ones as they were read.
  const QByteArray saved = path.Save();
  EXPECT_EQ(saved.count("<Operation "), sxLoadPath::SeedOperationCount);
  static const QRegularExpression operationID(QStringLiteral("OperationID=\"([^\"]+)\""));
  for (auto match = operationID.globalMatch(QString::fromUtf8(older->XML)); match.hasNext();) {
    const QByteArray id = match.next().captured(1).toUtf8();
    EXPECT_EQ(saved.count(id), 1) << id.constData();
  }
}

// The fuzzer reaches what a load alone never runs: the change of the main currency (both ways),
// the new file made over a loaded configuration and the repair of stored totals that disagree
// with the operations. Each seed takes its step, and the next input still loads as in fresh
// pages (the currency lists are process-wide).
TEST_F(LoadPath, TheSeedsTakeTheProgramsStepsAfterTheLoadAndLeaveNothingForTheNextInput)
{
  const std::vector<sxLoadPath::TsxSeed> seeds = Seeds();
  const auto seedNamed = [&](const char* AName) {
    const auto found = std::find_if(seeds.begin(), seeds.end(),
                                    [&](const sxLoadPath::TsxSeed& S) { return S.Name == QLatin1String(AName); });
    return found == seeds.end() ? nullptr : &*found;
  };
  const sxLoadPath::TsxSeed* whole = seedNamed("whole");
  ASSERT_NE(whole, nullptr);
  const QByteArray wholeSaved = [&] {
    sxLoadPath::TsxLoadPath& fresh = FreshPath();
    fresh.Load(whole->XML, TsxEntry::PlainXML);
    return WithNewIDsAlike(fresh.Save(), whole->XML);
  }();
  ASSERT_FALSE(wholeSaved.isEmpty());

  const struct
  {
    const char* Seed;
    sxLoadPath::TsxFollowUp Step;
  } cases[] = {{"data-convert-currency", sxLoadPath::TsxFollowUp::ConvertMainCurrency},
               {"data-replace-currency", sxLoadPath::TsxFollowUp::ReplaceMainCurrency},
               {"data-new-file", sxLoadPath::TsxFollowUp::NewFile}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Seed);
    const sxLoadPath::TsxSeed* seed = seedNamed(c.Seed);
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->FollowUp, c.Step);
    const QByteArray plainSaved = [&] {
      sxLoadPath::TsxLoadPath& fresh = FreshPath();
      fresh.Load(seed->XML, TsxEntry::PlainXML);
      return WithNewIDsAlike(fresh.Save(), seed->XML);
    }();
    // As the load target takes it (behind its step tag), and as the steps target does, in
    // both entries.
    const QByteArray inputs[] = {
      sxLoadPath::MakeInput(TsxEntry::PlainXML, seed->XML, seed->FollowUp, seed->Choice),
      sxLoadPath::MakeStepInput(TsxEntry::PlainXML, seed->XML, seed->FollowUp, seed->Choice),
      sxLoadPath::MakeStepInput(TsxEntry::Compressed, sxCompressedForm::Encode(seed->XML), seed->FollowUp,
                                seed->Choice)};
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
      SCOPED_TRACE(i == 0 ? "load target" : "steps target");
      sxLoadPath::TsxLoadPath& path = FreshPath();
      const QByteArray mainBefore = sxConstants::GlobalCurrencyList().MainCurrency()->Code();
      const sxLoadPath::TsxOutcome outcome = i == 0 ? LoadFuzzInput(path, inputs[i]) : LoadStepInput(path, inputs[i]);
      EXPECT_TRUE(outcome.Failure.isEmpty() && outcome.DataLoaded) << qPrintable(Describe(outcome));
      const QByteArray stepped = path.Save();
      if (c.Step == sxLoadPath::TsxFollowUp::NewFile) {
        // A new file over the loaded configuration: no operation is left.
        EXPECT_EQ(stepped.count("<Operation "), 0);
      } else {
        // The portfolio keeps the new main currency, and the file differs from the one loaded.
        EXPECT_NE(path.Pages().Portfolio()->Currencies()->MainCurrency()->Code(), mainBefore);
        EXPECT_NE(WithNewIDsAlike(stepped, seed->XML), plainSaved);
      }
      EXPECT_EQ(sxConstants::GlobalCurrencyList().MainCurrency()->Code(), mainBefore);
      path.Load(whole->XML, TsxEntry::PlainXML);
      EXPECT_EQ(FirstDifference(WithNewIDsAlike(path.Save(), whole->XML), wholeSaved).toStdString(), std::string());
    }
  }

  // The stored totals gone: the load makes them again from the operations, as the whole file
  // holds them.
  const sxLoadPath::TsxSeed* repair = seedNamed("totals-missing");
  ASSERT_NE(repair, nullptr);
  EXPECT_FALSE(repair->XML.contains("OperationsSummary"));
  sxLoadPath::TsxLoadPath& path = FreshPath();
  const sxLoadPath::TsxOutcome outcome = path.Load(repair->XML, TsxEntry::PlainXML);
  EXPECT_TRUE(outcome.DataLoaded) << qPrintable(Describe(outcome));
  EXPECT_EQ(outcome.Operations, sxLoadPath::SeedOperationCount);
  EXPECT_TRUE(path.Save().contains("OperationsSummary"));
}

// The steps target converts the main currency there and back: every account of the portfolio
// still holds what came in less what went out, and what it held. An account whose rest no
// longer follows its flows (its total let go of its summands) is named.
TEST_F(LoadPath, TheConversionThereAndBackFindsAnAccountThatDoesNotAddUp)
{
  const std::vector<sxLoadPath::TsxSeed> seeds = Seeds();
  const auto whole = std::find_if(seeds.begin(), seeds.end(),
                                  [](const sxLoadPath::TsxSeed& S) { return S.Name == QLatin1String("whole"); });
  ASSERT_NE(whole, seeds.end());
  sxLoadPath::TsxLoadPath& path = FreshPath();
  const QByteArray mainBefore = sxConstants::GlobalCurrencyList().MainCurrency()->Code();
  for (const int choice : {0, 1, 2, 3, 4, 9}) {
    SCOPED_TRACE(choice);
    ASSERT_TRUE(path.Load(whole->XML, TsxEntry::PlainXML).DataLoaded);
    EXPECT_EQ(path.ConvertThereAndBack(choice).toStdString(), std::string());
    EXPECT_EQ(sxConstants::GlobalCurrencyList().MainCurrency()->Code(), mainBefore);
  }

  ASSERT_TRUE(path.Load(whole->XML, TsxEntry::PlainXML).DataLoaded);
  const TsxCustomRow* account = nullptr;
  QString title;
  for (const auto& [row, flows] : path.AccountFlows())
    if (flows.Left != 0) {
      account = row;
      title = flows.Title;
    }
  ASSERT_NE(account, nullptr) << "no account of the seed holds anything";
  const TsxPortfolioControlGridColumns* columns = path.Pages().Portfolio()->PortfolioColumns();
  auto* left = account->MadeNode(columns->CurrentAmount()->GetIndex())->AsTreeNode();
  ASSERT_NE(left, nullptr);
  left->FastClearNodesToSumUnSafe();
  const QString wrong = path.ConvertThereAndBack(1);
  EXPECT_TRUE(wrong.contains(title)) << wrong.toStdString();
  EXPECT_TRUE(wrong.startsWith(QStringLiteral("after the load"))) << wrong.toStdString();
}

// The fuzzers mutate a file of the compressed form unpacked and pack it again: the input keeps
// its entry and its step, and its file still inflates (its checksum fits) to the mutated text.
// One mutation in PackedMutationShare, a file that does not inflate and a plain file take the
// mutation on the bytes as they are.
TEST_F(LoadPath, ACompressedFileIsMutatedUnpackedAndPackedAgain)
{
  const QByteArray plain = "<TallyraFile><Header/></TallyraFile>";
  const QByteArray mark = "<!---->";
  // libFuzzer's mutation stood in for: the mark appended.
  const sxCompressedMutation::TsxMutate appendMark = [&](std::uint8_t* AData, std::size_t ASize, std::size_t AMax) {
    if (ASize + static_cast<std::size_t>(mark.size()) > AMax)
      return ASize;
    std::copy(mark.begin(), mark.end(), AData + ASize);
    return ASize + static_cast<std::size_t>(mark.size());
  };
  sxCompressedMutation::TsxLayout layout;
  layout.Read = [](const std::uint8_t* AInput, std::size_t ASize, std::size_t& AOffset, std::size_t& AFileSize) {
    const sxLoadPath::TsxInput input = sxLoadPath::ReadInput(AInput, ASize);
    AOffset = input.FileOffset;
    AFileSize = input.FileSize;
    return input.Entry;
  };
  layout.Rebuild = [](const std::uint8_t* AInput, std::size_t ASize, const QByteArray& AFile) {
    const sxLoadPath::TsxInput input = sxLoadPath::ReadInput(AInput, ASize);
    return sxLoadPath::MakeInput(input.Entry, AFile, input.FollowUp, input.Choice);
  };
  const auto mutate = [&](const QByteArray& AInput, unsigned ASeed) {
    std::vector<std::uint8_t> data(AInput.begin(), AInput.end());
    data.resize(static_cast<std::size_t>(sxLoadPath::MaxInputLength));
    data.resize(sxCompressedMutation::Mutate(data.data(), static_cast<std::size_t>(AInput.size()), data.size(), ASeed,
                                             layout, appendMark));
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  };
  const auto read = [](const QByteArray& AInput) {
    return sxLoadPath::ReadInput(reinterpret_cast<const std::uint8_t*>(AInput.constData()), AInput.size());
  };

  const QByteArray compressed = sxLoadPath::MakeInput(TsxEntry::Compressed, sxCompressedForm::Encode(plain),
                                                      sxLoadPath::TsxFollowUp::ConvertMainCurrency, 5);
  const QByteArray unpacked = mutate(compressed, 1);
  const sxLoadPath::TsxInput input = read(unpacked);
  EXPECT_EQ(input.Entry, TsxEntry::Compressed);
  EXPECT_EQ(input.FollowUp, sxLoadPath::TsxFollowUp::ConvertMainCurrency);
  EXPECT_EQ(input.Choice, 5);
  EXPECT_EQ(sxCompressedForm::Decode(
              unpacked.mid(static_cast<qsizetype>(input.FileOffset), static_cast<qsizetype>(input.FileSize))),
            plain + mark);

  const struct
  {
    const char* Name;
    QByteArray Input;
    unsigned Seed;
  } asTheyAre[] = {
    {"the packed bytes' share", compressed, sxCompressedMutation::PackedMutationShare},
    {"a file that does not inflate", sxLoadPath::MakeInput(TsxEntry::Compressed, QByteArray(30, 'x')), 1},
    {"a plain file", sxLoadPath::MakeInput(TsxEntry::PlainXML, plain), 1},
  };
  for (const auto& c : asTheyAre) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(mutate(c.Input, c.Seed), c.Input + mark);
  }
}

TEST_F(LoadPath, WhatTheFuzzerFoundFailsCleanly)
{
  const QDir folder(QStringLiteral(TALLYRA_TEST_DATA "/fuzz"));
  const QStringList names = folder.entryList(QDir::Files, QDir::Name);
  ASSERT_FALSE(names.isEmpty());
  sxLoadPath::TsxLoadPath& path = FreshPath();
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray input = file.readAll();
    ASSERT_FALSE(input.isEmpty());
    try {
      const sxLoadPath::TsxOutcome outcome = LoadFuzzInput(path, input);
      if (name.startsWith(QLatin1String("loads-")))
        EXPECT_TRUE(outcome.Failure.isEmpty() && outcome.DataLoaded) << qPrintable(Describe(outcome));
      else
        EXPECT_TRUE(outcome.Corrupt || outcome.VersionMismatch) << qPrintable(Describe(outcome));
    } catch (const std::exception& E) {
      ADD_FAILURE() << "escaped the load: " << E.what();
    }
  }
}
