// The operations and history loaders: which grid reads which years, what a save writes and
// what it leaves alone, the attributes of one operation, the days a file may leave out,
// operations the grid refuses, malformed values, and a seeded round trip of every kind of
// operation through the disk into fresh grids.

#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "grid/sxGridUtilClasses.h"
#include "money/sxCustomMoneyOperationsGrid.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxTestOperationRecord.h"
#include "pages/sxEventRelays.h"
#include "persistence/sxMoneyOperationsLoader.h"
#include "persistence/sxReleasedPeriods.h"
#include "persistence/sxXMLValues.h"
#include "support/sxTestSupport.h"

#include <QFile>
#include <QSet>
#include <QStringEncoder>
#include <QWidget>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>

namespace {

using MT = TsxMoneyOperationType;

using sxTest::Date;

const char* const Category1 = "{11111111-1111-1111-1111-111111111111}";
const char* const Account1 = "{AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA}";

// One stored operation with the attributes given.
QByteArray Operation(const char* AID, const QByteArray& AAttributes)
{
  return QByteArray("<Operation OperationID=\"") + AID + "\" AccountID=\"" + Account1 + "\" " + AAttributes + "/>";
}

QByteArray Period(int AYear, const QByteArray& AOperations)
{
  return "<Period Year=\"" + QByteArray::number(AYear) + "\" ParserVersion=\"mo 1.0.2\"><Category ID=\"" +
         Category1 + "\">" + AOperations + "</Category></Period>";
}

QByteArray DataFile(const QByteArray& APeriods)
{
  return "<TallyraFile><Header><FileFormat FormatVersion=\"2020377\"/></Header><MoneyControlData>"
         "<OperationsDetails><TemporalData>" +
         APeriods + "</TemporalData></OperationsDetails></MoneyControlData></TallyraFile>";
}

QString Text(const pugi::xml_node& ANode)
{
  std::ostringstream out;
  ANode.print(out, "", pugi::format_raw);
  return QString::fromStdString(out.str());
}

class OperationsLoaders : public testing::Test
{
protected:
  void SetUp() override
  {
    FController->SetCurrentPeriodValue(2023);
    FFile = sxTest::HomeFolder() + QStringLiteral("/data.xml");
    NewGrids();
  }
  void TearDown() override
  {
    DropGrids();
    TsxFiles::Clear();
    FParent.reset();
    sxEventRelays::Reset(); // the grids are gone: so are their subscriptions
  }

  void NewGrids()
  {
    FOperations = TsxCustomGrid::Create<TsxMoneyOperations>(FParent.get());
    FOperations->SetPeriodController(FController.get());
    FOperations->ClearGrid();
    FHistory = TsxCustomGrid::Create<TsxHistoryOperations>(FParent.get());
    FHistory->SetShownOperations(FOperations);
    FHistory->SetYear(FController->Year());
    FHistory->ClearGrid();
  }
  void DropGrids()
  {
    FOperations->teardown();
    delete FOperations;
    FHistory->teardown();
    delete FHistory;
  }

  void Write(const QByteArray& AXML) { sxTest::WriteFile(FFile, AXML); }
  void LoadBoth()
  {
    FOperations->LoadData(FFile);
    FHistory->LoadData(FFile);
  }
  // The file as it is on disk after the registry wrote it.
  pugi::xml_document ReadBack()
  {
    TsxFiles::FlushBuffers();
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(sxTest::ReadFile(FFile).constData(), sxTest::ReadFile(FFile).size()));
    return document;
  }
  static pugi::xml_node StoredPeriod(const pugi::xml_document& ADocument, int AYear)
  {
    return ADocument.document_element()
      .child("MoneyControlData")
      .child("OperationsDetails")
      .child("TemporalData")
      .find_child_by_attribute("Period", "Year", QByteArray::number(AYear).constData());
  }
  static TsxMoneyOperationInfo Record(TsxCustomMoneyOperations* AGrid, const char* AID)
  {
    TsxMoneyOperationInfo info;
    AGrid->GetOperations(AGrid->OperationByID(QUuid::fromString(QLatin1String(AID))), info);
    return info;
  }
  static QString LogText() { return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName())); }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> FController = std::make_unique<TsxPeriodController>();
  TsxMoneyOperations* FOperations = nullptr;
  TsxHistoryOperations* FHistory = nullptr;
  QString FFile;
};

const char* const Op2021 = "{00000000-0000-0000-0000-000000002021}";
const char* const Op2022 = "{00000000-0000-0000-0000-000000002022}";
const char* const Op2023 = "{00000000-0000-0000-0000-000000002023}";

} // namespace

TEST_F(OperationsLoaders, EachGridFindsItsLoaderByItsClassName)
{
  EXPECT_NE(dynamic_cast<TsxMoneyOperationsLoader*>(FOperations->GridLoader()), nullptr);
  EXPECT_NE(dynamic_cast<TsxHistoryOperationsLoader*>(FHistory->GridLoader()), nullptr);
  EXPECT_TRUE(TsxGridUtilClassesManager::Entries().contains(
    QStringLiteral("TsxHistoryOperations:-!loader!-TsxHistoryOperationsLoader")));
}

TEST_F(OperationsLoaders, TheShownYearGoesToTheOperationsGridAndEveryOtherToTheHistory)
{
  // A period whose year does not read holds no operation here: with one, the file is damaged
  // (AYearWrittenTwiceOrOperationsLostBesideTheirTotalsMakeADamagedFile).
  Write(DataFile(Period(2022, Operation(Op2022, "Day=\"3\" Month=\"4\" Fact=\"10\"")) +
                 Period(2023, Operation(Op2023, "Day=\"5\" Month=\"6\" Fact=\"20\"")) +
                 "<Period Year=\"zwei\"><Category ID=\"" + Category1 + "\"/></Period>"));
  LoadBoth();
  EXPECT_EQ(FOperations->OperationCount(), 1);
  EXPECT_EQ(Record(FOperations, Op2023).OperationDate, Date(2023, 6, 5));
  EXPECT_EQ(FHistory->OperationCount(), 1);
  EXPECT_EQ(Record(FHistory, Op2022).OperationDate, Date(2022, 4, 3));
  EXPECT_FALSE(FOperations->DataWasEmptyOnLoad());
}

TEST_F(OperationsLoaders, InTheAllYearsModeTheOperationsGridReadsTheShownRange)
{
  FController->SetPeriodWidth(Date(2019, 1, 1), Date(2023, 12, 31));
  ASSERT_TRUE(FController->AllYearsMode());
  FOperations->ClearGrid();
  QByteArray periods;
  for (int year : {2018, 2019, 2021, 2023, 2024})
    periods += Period(year, Operation(QUuid::createUuid().toString().toUpper().toLatin1().constData(),
                                      "Day=\"1\" Month=\"5\" Fact=\"1\""));
  Write(DataFile(periods));
  FOperations->LoadData(FFile);
  EXPECT_EQ(FOperations->OperationCount(), 3);
  auto* loader = dynamic_cast<TsxHistoryOperationsLoader*>(FHistory->GridLoader());
  FHistory->SetPeriodController(FController.get());
  for (int year : {2018, 2024})
    EXPECT_TRUE(loader->IsYearOwned(year)) << year;
  for (int year : {0, 2019, 2021, 2023})
    EXPECT_FALSE(loader->IsYearOwned(year)) << year;
  FHistory->SetPeriodController(nullptr);
}

TEST_F(OperationsLoaders, ASaveReplacesOnlyTheShownYearAndAnEmptiedYearDisappears)
{
  Write(DataFile(Period(2022, Operation(Op2022, "Day=\"3\" Month=\"4\" Fact=\"10\" Comment=\"as &quot;stored&quot;\"")) +
                 Period(2023, Operation(Op2023, "Day=\"5\" Month=\"6\" Fact=\"20\""))));
  const QString before = Text(StoredPeriod(ReadBack(), 2022));
  LoadBoth();
  ASSERT_TRUE(FOperations->DeleteOperationRequest(QUuid::fromString(QLatin1String(Op2023))));
  FOperations->SaveData(FFile);
  const pugi::xml_document after = ReadBack();
  EXPECT_EQ(Text(StoredPeriod(after, 2022)), before);
  EXPECT_FALSE(StoredPeriod(after, 2023));
}

// A year is the same year however its number was written: a save replaces the stored one
// instead of adding a second, which would load every operation twice.
TEST_F(OperationsLoaders, ASaveReplacesTheShownYearWhateverFormItsNumberWasStoredIn)
{
  int tried = 0;
  for (const char* stored : {"02023", "+2023", " 2023"}) {
    SCOPED_TRACE(stored);
    TsxFiles::Clear();
    QByteArray period = Period(2023, Operation(Op2023, "Day=\"5\" Month=\"6\" Fact=\"20\""));
    period.replace("Year=\"2023\"", QByteArray("Year=\"") + stored + "\"");
    Write(DataFile(period));
    // A document that another writer replaced keeps no text of the file to release its read
    // years into: the stored years stay in it as they were written.
    TsxXMLDocument cached;
    ASSERT_TRUE(TsxFiles::LoadFrom(cached, FFile));
    TsxXMLDocument replaced = sxNewXMLDocument();
    replaced->reset(*cached);
    TsxFiles::SaveTo(replaced, FFile);
    FOperations->LoadData(FFile);
    if (FOperations->OperationCount() != 1)
      continue; // a form the reading does not take as 2023 is not this case
    FOperations->SaveData(FFile);
    const pugi::xml_document saved = ReadBack();
    const auto periods = saved.document_element()
                           .child("MoneyControlData")
                           .child("OperationsDetails")
                           .child("TemporalData")
                           .children("Period");
    EXPECT_EQ(std::distance(periods.begin(), periods.end()), 1);
    ++tried;
  }
  EXPECT_GE(tried, 1);
}

TEST_F(OperationsLoaders, TheHistoryWritesOnlyTheYearsThatChangedAndKeepsTheirCommentsAndStamps)
{
  Write(DataFile(
    Period(2021, Operation(Op2021, "Day=\"1\" Month=\"2\" Fact=\"5\"") +
                   Operation("{00000000-0000-0000-0000-000000012021}",
                             "Day=\"9\" Month=\"9\" Fact=\"7\" Comment=\"кофе\" DateCreate=\"133000000000000000\"")) +
    Period(2022, Operation(Op2022, "Day=\"3\" Month=\"4\" Fact=\"10\""))));
  const QString stored2022 = Text(StoredPeriod(ReadBack(), 2022));
  FHistory->LoadData(FFile);
  const int row = FHistory->OperationByID(QUuid::fromString(QLatin1String(Op2021)));
  TsxMoneyOperationInfo info;
  FHistory->GetOperations(row, info);
  info.Sum = 6;
  FHistory->SetOperations(row, info);
  FHistory->SaveData(FFile);

  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("Save hyst 2021")));
  EXPECT_FALSE(log.contains(QStringLiteral("Save hyst 2022")));
  const pugi::xml_document after = ReadBack();
  EXPECT_EQ(Text(StoredPeriod(after, 2022)), stored2022);
  const pugi::xml_node y2021 = StoredPeriod(after, 2021);
  EXPECT_STREQ(y2021.find_child_by_attribute("Category", "ID", Category1)
                 .find_child_by_attribute("Operation", "OperationID", Op2021)
                 .attribute("Fact")
                 .value(),
               "6");
  const pugi::xml_node other = y2021.find_child_by_attribute("Category", "ID", Category1)
                                 .find_child_by_attribute("Operation", "OperationID", "{00000000-0000-0000-0000-000000012021}");
  EXPECT_STREQ(other.attribute("Comment").value(), "кофе");
  EXPECT_STREQ(other.attribute("DateCreate").value(), "133000000000000000");
}

// A past year's row made without its later cells stays so through the save of its changed
// year, and a row with a commission writes what its later cells hold.
TEST_F(OperationsLoaders, ThePastYearsSaveReadsTheRowsWithoutMakingTheCellsTheyLeftUnmade)
{
  const char* const commissioned = "{00000000-0000-0000-0000-000000022021}";
  Write(DataFile(Period(2021, Operation(Op2021, "Day=\"1\" Month=\"2\" Fact=\"5\" AccSum=\"5\"") +
                                Operation(commissioned, "Day=\"2\" Month=\"2\" Fact=\"8\" AccSum=\"8\" "
                                                        "CommissCalcType=\"2\" CommissSum=\"3\" AccRate=\"2\""))));
  FHistory->LoadData(FFile);
  TsxMoneyOperationRow* plain = FHistory->GetOperationRows(FHistory->OperationByID(QUuid::fromString(QLatin1String(Op2021))));
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(plain->NodesPending());
  const int made = plain->NodesCount();
  TsxMoneyOperationInfo info = Record(FHistory, Op2021);
  info.Sum = 6;
  FHistory->SetOperations(FHistory->RowIndexOf(plain), info);
  FHistory->SaveData(FFile);
  EXPECT_EQ(plain->NodesCount(), made);
  EXPECT_TRUE(plain->NodesPending());

  const pugi::xml_document after = ReadBack();
  const pugi::xml_node category = StoredPeriod(after, 2021).find_child_by_attribute("Category", "ID", Category1);
  EXPECT_STREQ(category.find_child_by_attribute("Operation", "OperationID", Op2021).attribute("Fact").value(), "6");
  EXPECT_FALSE(category.find_child_by_attribute("Operation", "OperationID", Op2021).attribute("AccCommissSums"));
  EXPECT_STREQ(category.find_child_by_attribute("Operation", "OperationID", commissioned).attribute("AccCommissSums").value(),
               "6");
}

TEST_F(OperationsLoaders, AMinimalOperationWritesTheAlwaysWrittenAttributesAndReadsBackEqual)
{
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::fromString(QLatin1String(Op2022));
  info.CategoryID = QUuid::fromString(QLatin1String(Category1));
  info.OperationDate = Date(2022, 7, 8);
  info.Sum = 0.3;
  TsxMoneyOperationRow* row = FHistory->AddOperation(info);
  ASSERT_NE(row, nullptr);
  row->SetDateCreate(0); // a stamp, when there is one, is written too
  FHistory->SaveData(FFile);

  const pugi::xml_document saved = ReadBack(); // the nodes below live as long as it does
  const pugi::xml_node operation = StoredPeriod(saved, 2022).child("Category").child("Operation");
  QStringList names;
  for (pugi::xml_attribute a = operation.first_attribute(); a; a = a.next_attribute())
    names << QString::fromLatin1(a.name());
  EXPECT_EQ(names, QStringList({"Day", "Month", "Fact", "AccSum", "TransferSum", "OperationID"}));
  EXPECT_STREQ(operation.attribute("Fact").value(), "0.3");
  EXPECT_STREQ(operation.attribute("AccSum").value(), "0");

  DropGrids();
  TsxFiles::Clear();
  NewGrids();
  FHistory->LoadData(FFile);
  const TsxMoneyOperationInfo read = Record(FHistory, Op2022);
  EXPECT_EQ(read.OperationDate, info.OperationDate);
  EXPECT_EQ(read.Sum, 0.3);
  EXPECT_EQ(read.CategoryID, info.CategoryID);
  EXPECT_EQ(read.OperationType, MT::mtpUnknown);
}

TEST_F(OperationsLoaders, MissingOrImpossibleDaysAndMonths)
{
  FController->SetCurrentPeriodValue(2024);
  FHistory->SetYear(2024);
  const struct
  {
    const char* name;
    const char* attributes;
    TDateTime expected;
  } cases[] = {
    {"plan, day 0 in a leap February", "Day=\"0\" Month=\"2\" IsPlan=\"TRUE\"", Date(2024, 2, 29)},
    {"fact, day 0", "Day=\"0\" Month=\"2\"", Date(2024, 2, 1)},
    {"plan without a day", "Month=\"4\" IsPlan=\"true\"", Date(2024, 4, 30)},
    {"fact without a day", "Month=\"4\"", Date(2024, 4, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    Write(DataFile(Period(2024, Operation(Op2023, c.attributes))));
    FOperations->LoadData(FFile);
    ASSERT_EQ(FOperations->OperationCount(), 1);
    EXPECT_EQ(Record(FOperations, Op2023).OperationDate, c.expected);
  }
}

// A value no file can mean (not finite, past what any amount reaches, a date no calendar has)
// fails the load with one message naming the section and the attribute, however the loader
// would have read it before (1e308 summed to infinity, month 13 became today, day 32 of May
// the 31st); its valid neighbour loads and is written back as it was read.
TEST_F(OperationsLoaders, ValuesNoFileCanMeanFailTheLoadAndTheirNeighboursLoadUnchanged)
{
  const struct
  {
    const char* name;
    int year;
    QByteArray attributes;
    const char* refused; // the attribute the message names; nullptr: the operation loads
  } cases[] = {
    {"an amount no sum can hold", 2023, "Day=\"5\" Month=\"5\" Fact=\"1e308\"", "Fact"},
    {"an amount of 301 digits", 2023, "Day=\"5\" Month=\"5\" AccSum=\"1e300\"", "AccSum"},
    {"a negative amount past the limit", 2023, "Day=\"5\" Month=\"5\" TransferSum=\"-1e15\"", "TransferSum"},
    {"an infinite rate", 2023, "Day=\"5\" Month=\"5\" CurrencyRate=\"inf\"", "CurrencyRate"},
    {"a quantity past the limit", 2023, "Day=\"5\" Month=\"5\" UnitQuantity=\"2e20\"", "UnitQuantity"},
    {"the largest amount", 2023, "Day=\"5\" Month=\"5\" Fact=\"999999999999999\" AccSum=\"-999999999999.99\"",
     nullptr},
    {"month 13", 2023, "Day=\"5\" Month=\"13\"", "Month"},
    {"month 0", 2023, "Day=\"5\" Month=\"0\"", "Month"},
    {"month 12", 2023, "Day=\"5\" Month=\"12\"", nullptr},
    {"day 32 of May", 2023, "Day=\"32\" Month=\"5\" IsPlan=\"true\"", "Day"},
    {"day 255", 2023, "Day=\"255\" Month=\"5\"", "Day"},
    {"a negative day", 2023, "Day=\"-1\" Month=\"5\"", "Day"},
    {"31 February", 2023, "Day=\"31\" Month=\"2\"", "Day"},
    {"29 February of a common year", 2023, "Day=\"29\" Month=\"2\"", "Day"},
    {"31 May", 2023, "Day=\"31\" Month=\"5\"", nullptr},
    {"29 February of a leap year", 2024, "Day=\"29\" Month=\"2\"", nullptr},
    {"the first day of year 1", 1, "Day=\"1\" Month=\"1\"", nullptr},
    {"the last day of year 9999", 9999, "Day=\"31\" Month=\"12\"", nullptr},
    {"a stamp before 1601", 2023, "Day=\"5\" Month=\"5\" DateCreate=\"-1\"", "DateCreate"},
    {"a stamp past 9999", 2023, "Day=\"5\" Month=\"5\" DateCreate=\"2650467744000000000\"", "DateCreate"},
    {"the first stamp", 2023, "Day=\"5\" Month=\"5\" DateCreate=\"1\"", nullptr},
    {"the last stamp", 2023, "Day=\"5\" Month=\"5\" DateCreate=\"2650467743999999999\"", nullptr},
  };
  const char* const id = "{00000000-0000-0000-0000-0000000000DD}";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    DropGrids();
    NewGrids();
    const QByteArray operation = Operation(id, c.attributes);
    Write(DataFile(Period(c.year, operation)));
    try {
      LoadBoth();
      ASSERT_EQ(c.refused, nullptr) << "the load should fail";
    } catch (const EsxFileCorrupt& E) {
      ASSERT_NE(c.refused, nullptr) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QStringLiteral("OperationsDetails"))) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.refused))))
        << E.Message().toStdString();
      continue;
    }
    TsxCustomMoneyOperations* grid = c.year == 2023 ? static_cast<TsxCustomMoneyOperations*>(FOperations)
                                                    : static_cast<TsxCustomMoneyOperations*>(FHistory);
    ASSERT_EQ(grid->OperationCount(), 1);
    // Written back, every attribute of the file holds the value it held.
    grid->SaveData(FFile);
    const pugi::xml_document saved = ReadBack();
    const pugi::xml_node written =
      StoredPeriod(saved, c.year).child("Category").find_child_by_attribute("Operation", "OperationID", id);
    ASSERT_TRUE(written);
    pugi::xml_document original;
    ASSERT_TRUE(original.load_string(operation.constData()));
    for (const pugi::xml_attribute attribute : original.first_child().attributes()) {
      const QByteArray name = attribute.name();
      SCOPED_TRACE(name.constData());
      if (name == "Day" || name == "Month" || name == "DateCreate") {
        EXPECT_STREQ(written.attribute(name.constData()).value(), attribute.value());
      } else if (name != "IsPlan" && !name.endsWith("ID")) {
        double was = 0, now = 0;
        ASSERT_TRUE(sxXMLValues::TryTextToFloat(attribute.value(), was));
        ASSERT_TRUE(sxXMLValues::TryTextToFloat(written.attribute(name.constData()).value(), now));
        EXPECT_EQ(now, was);
      }
    }
  }
}

// What a file holds, a save writes back with the same meaning, or the load refuses the file
// naming the section and the attribute or element: a year whatever form its number takes, an
// operation wherever it stands, its plan flag, its month, its text in whatever encoding the
// file names, and every kopeck of its amounts.
TEST_F(OperationsLoaders, WhatAFileHoldsIsWrittenBackWithItsMeaningOrRefused)
{
  const char* const id = "{00000000-0000-0000-0000-0000000000DD}";
  const QByteArray plain = Operation(id, "Day=\"5\" Month=\"6\" Fact=\"20\" Comment=\"Пятёрочка\"");
  // A year whose number is written in another form than the program writes.
  const auto labelled = [&](int AYear, const char* ALabel) {
    QByteArray period = Period(AYear, Operation(id, "Day=\"5\" Month=\"6\" Fact=\"20\""));
    return period.replace("Year=\"" + QByteArray::number(AYear) + "\"", QByteArray("Year=\"") + ALabel + "\"");
  };
  const QByteArray shown = Period(2023, Operation(Op2023, "Day=\"1\" Month=\"2\" Fact=\"7\""));
  const auto declared = [](const char* AEncoding, const QByteArray& ABody) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"") + AEncoding + "\"?>" + ABody;
  };
  QStringEncoder cp1251("windows-1251");
  const struct
  {
    const char* name;
    QByteArray file;
    const char* refused; // what the message names in quotes; nullptr: it loads and saves back
  } cases[] = {
    {"a past year written 02022", DataFile(labelled(2022, "02022") + shown), nullptr},
    {"a past year written \" 2022\"", DataFile(labelled(2022, " 2022") + shown), nullptr},
    {"a past year written +2022", DataFile(labelled(2022, "+2022") + shown), nullptr},
    {"a past year written \"2022 \"", DataFile(labelled(2022, "2022 ") + shown), nullptr},
    {"a past year written &#50;022", DataFile(labelled(2022, "&#50;022") + shown), nullptr},
    {"the shown year written 02023", DataFile(labelled(2023, "02023")), nullptr},
    {"an operation in another element of its category", DataFile(Period(2023, "<Items>" + plain + "</Items>")),
     "Items"},
    {"an operation straight in its year", DataFile("<Period Year=\"2023\">" + plain + "</Period>"), "Period"},
    {"an operation inside an operation",
     DataFile(Period(2023, Operation(Op2023, "Day=\"1\" Month=\"2\"").replace("/>", ">" + plain + "</Operation>"))),
     "Operation"},
    {"a category inside a category",
     DataFile(Period(2023, QByteArray("<Category ID=\"") + Category1 + "\">" + plain + "</Category>")), "Category"},
    {"a plan written TRUE", DataFile(Period(2023, Operation(id, "Day=\"5\" Month=\"6\" IsPlan=\"TRUE\""))), nullptr},
    {"a fact written false", DataFile(Period(2023, Operation(id, "Day=\"5\" Month=\"6\" IsPlan=\"false\""))), nullptr},
    {"a plan flag of 1", DataFile(Period(2023, Operation(id, "Day=\"5\" Month=\"6\" IsPlan=\"1\""))), "IsPlan"},
    {"a plan flag of yes", DataFile(Period(2023, Operation(id, "Day=\"5\" Month=\"6\" IsPlan=\"yes\""))), "IsPlan"},
    {"an operation without a month", DataFile(Period(2023, Operation(id, "Day=\"5\" Fact=\"3\""))), "Month"},
    {"a text in windows-1251",
     declared("windows-1251", cp1251.encode(QString::fromUtf8(DataFile(Period(2023, plain))))), nullptr},
    {"UTF-8 named windows-1251 with one stray byte",
     declared("windows-1251",
              DataFile(Period(2023, plain + Operation(Op2023, "Day=\"1\" Month=\"2\" Comment=\"\xC0\"")))),
     "Comment"},
    {"UTF-8 named KOI8-R with one stray byte",
     declared("KOI8-R", DataFile(Period(2023, plain + Operation(Op2023, "Day=\"1\" Month=\"2\" Comment=\"\xC0\"")))),
     "Comment"},
    {"kopecks a number keeps",
     DataFile(Period(2023, Operation(id, "Day=\"5\" Month=\"6\" Fact=\"123456789012345.67\" "
                                         "AccSum=\"-90071992547409.67\""))),
     nullptr},
    {"kopecks no number keeps",
     DataFile(Period(2023, Operation(id, "Day=\"5\" Month=\"6\" Fact=\"500000000000000.67\""))), "Fact"},
    {"a kopeck past the exact range",
     DataFile(Period(2023, Operation(id, "Day=\"5\" Month=\"6\" AccSum=\"70368744177664.01\""))), "AccSum"},
    {"a large amount without kopecks",
     DataFile(Period(2023, Operation(id, "Day=\"5\" Month=\"6\" Fact=\"999999999999999\" "
                                         "TransferSum=\"7.5e14\""))),
     nullptr},
  };
  const auto records = [this] {
    std::map<QUuid, TsxMoneyOperationInfo> result;
    for (TsxCustomMoneyOperations* grid :
         {static_cast<TsxCustomMoneyOperations*>(FOperations), static_cast<TsxCustomMoneyOperations*>(FHistory)})
      for (int i = 0; i < grid->RowCount(); ++i)
        if (TsxMoneyOperationRow* row = grid->GetOperationRows(i); row && !row->IsHeader() && !row->HasZeroID()) {
          TsxMoneyOperationInfo info;
          grid->GetOperations(i, info);
          result[info.OperationID] = info;
        }
    return result;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    DropGrids();
    NewGrids();
    FFile = sxTest::HomeFolder() + QStringLiteral("/meaning.xml");
    Write(c.file);
    try {
      LoadBoth();
      ASSERT_EQ(c.refused, nullptr) << "the load should fail";
    } catch (const EsxFileCorrupt& E) {
      ASSERT_NE(c.refused, nullptr) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.refused))))
        << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QStringLiteral("OperationsDetails")) || E.Message().contains("UTF-8"))
        << E.Message().toStdString();
      continue;
    }
    const std::map<QUuid, TsxMoneyOperationInfo> loaded = records();
    ASSERT_FALSE(loaded.empty());
    // The shown year saved anew, the past years as they were read: the whole file written.
    FOperations->SaveData(FFile);
    ASSERT_NO_THROW(TsxFiles::FlushBuffers());
    TsxFiles::Clear();
    DropGrids();
    NewGrids();
    LoadBoth();
    const std::map<QUuid, TsxMoneyOperationInfo> again = records();
    ASSERT_EQ(again.size(), loaded.size());
    for (const auto& [operation, was] : loaded) {
      SCOPED_TRACE(operation.toString().toStdString());
      ASSERT_TRUE(again.count(operation));
      const TsxMoneyOperationInfo& now = again.at(operation);
      EXPECT_EQ(now.OperationDate, was.OperationDate);
      EXPECT_EQ(now.IsPlan, was.IsPlan);
      EXPECT_EQ(now.Sum, was.Sum);
      EXPECT_EQ(now.AccSum, was.AccSum);
      EXPECT_EQ(now.TransferSum, was.TransferSum);
      EXPECT_EQ(now.Comment, was.Comment);
    }
  }
}

TEST_F(OperationsLoaders, AnOperationTheGridRefusesIsLoggedAndWrittenBackAsItWas)
{
  const QByteArray refused = "<Operation OperationID=\"{00000000-0000-0000-0000-0000000000EE}\" Day=\"2\" "
                             "Month=\"3\" Fact=\"42\" Comment=\"без счёта\"/>";
  Write(DataFile(Period(2023, Operation(Op2023, "Day=\"5\" Month=\"6\" Fact=\"20\"") + refused)));
  FOperations->LoadData(FFile);
  EXPECT_EQ(FOperations->OperationCount(), 1);
  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("{00000000-0000-0000-0000-0000000000EE}")));
  EXPECT_TRUE(log.contains(QStringLiteral("2023")));
  EXPECT_TRUE(log.contains(QStringLiteral("не указан счёт")));
  // The user is told too, not only the log.
  const QString told = dynamic_cast<const TsxMoneyOperationsLoader*>(FOperations->GridLoader())->IDNotes().Text();
  EXPECT_TRUE(told.contains(QStringLiteral("не учтены ни в одном итоге (1)"))) << told.toStdString();
  EXPECT_TRUE(
    told.contains(QStringLiteral("операция {00000000-0000-0000-0000-0000000000EE} за 2023 год: не указан счёт")))
    << told.toStdString();

  FOperations->SaveData(FFile);
  const pugi::xml_document saved = ReadBack(); // the nodes below live as long as it does
  const pugi::xml_node category = StoredPeriod(saved, 2023).child("Category");
  const pugi::xml_node kept =
    category.find_child_by_attribute("Operation", "OperationID", "{00000000-0000-0000-0000-0000000000EE}");
  ASSERT_TRUE(kept);
  pugi::xml_document expected;
  expected.load_string(refused.constData());
  EXPECT_EQ(Text(kept), Text(expected.first_child()));
  EXPECT_TRUE(category.find_child_by_attribute("Operation", "OperationID", Op2023));
}

// What one file could not load is written back into that file only: the next file loaded,
// whether a new one, one without operations or one without a data section, starts without it.
TEST_F(OperationsLoaders, TheRefusedOperationsOfOneFileNeverReachTheNextOne)
{
  const QByteArray refused = "<Operation OperationID=\"{00000000-0000-0000-0000-0000000000EE}\" Day=\"2\" "
                             "Month=\"3\" Fact=\"42\"/>";
  const struct
  {
    const char* name;
    QByteArray next; // null: no file at all
  } cases[] = {
    {"a new file", QByteArray()},
    {"a file without a data section", "<TallyraFile/>"},
    {"a file without operations", DataFile(QByteArray())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    Write(DataFile(Period(2023, refused)));
    LoadBoth();
    ASSERT_EQ(FOperations->OperationCount(), 0);
    const QString next = sxTest::HomeFolder() + QStringLiteral("/next.xml");
    QFile::remove(next);
    if (!c.next.isNull())
      sxTest::WriteFile(next, c.next);
    FOperations->LoadData(next);
    FHistory->LoadData(next);
    FOperations->SaveData(next);
    TsxFiles::FlushBuffers();
    EXPECT_FALSE(sxTest::ReadFile(next).contains("0000000000EE")) << sxTest::ReadFile(next).constData();
  }
}

TEST_F(OperationsLoaders, AMalformedValueFailsTheLoadAndTheGridKeepsWhatItHad)
{
  Write(DataFile(Period(2023, Operation(Op2023, "Day=\"5\" Month=\"6\" Fact=\"20\""))));
  FOperations->LoadData(FFile);
  ASSERT_EQ(FOperations->OperationCount(), 1);
  const char* const bad = "{00000000-0000-0000-0000-0000000000BB}";
  const struct
  {
    const char* name;
    QByteArray xml;
  } cases[] = {
    {"comma decimal", Operation(bad, "Day=\"1\" Month=\"1\" Fact=\"12,5\"")},
    {"text amount", Operation(bad, "Day=\"1\" Month=\"1\" Fact=\"abc\"")},
    {"infinite amount", Operation(bad, "Day=\"1\" Month=\"1\" CurrencyRate=\"inf\"")},
    {"text day", Operation(bad, "Day=\"x\" Month=\"1\" Fact=\"1\"")},
    {"fractional month", Operation(bad, "Day=\"1\" Month=\"1.5\" Fact=\"1\"")},
    {"unknown kind", Operation(bad, "Day=\"1\" Month=\"1\" OperationType=\"9\"")},
    {"unknown commission type", Operation(bad, "Day=\"1\" Month=\"1\" CommissCalcType=\"7\"")},
    {"text stamp", Operation(bad, "Day=\"1\" Month=\"1\" DateCreate=\"soon\"")},
    {"31 April", Operation(bad, "Day=\"31\" Month=\"4\" Fact=\"1\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    Write(DataFile(Period(2023, c.xml)));
    try {
      FOperations->LoadData(FFile);
      ADD_FAILURE() << "the load should fail";
    } catch (const EsxFileCorrupt& E) {
      EXPECT_TRUE(E.Message().contains(QStringLiteral("OperationsDetails"))) << E.Message().toStdString();
    }
    EXPECT_EQ(FOperations->OperationCount(), 1);
    EXPECT_GE(FOperations->OperationByID(QUuid::fromString(QLatin1String(Op2023))), 0);
  }
  // A category without its ID is never read, not even its malformed values: it is kept and
  // written back into its year as it was.
  TsxFiles::Clear();
  const QByteArray withoutID = "<Category>" + Operation(bad, "Day=\"1\" Month=\"1\" Fact=\"abc\"") + "</Category>";
  Write(DataFile("<Period Year=\"2023\">" + withoutID + "<Category ID=\"" + Category1 + "\">" +
                 Operation(Op2023, "Day=\"5\" Month=\"6\"") + "</Category></Period>"));
  EXPECT_NO_THROW(FOperations->LoadData(FFile));
  EXPECT_EQ(FOperations->OperationCount(), 1);
  // Its operation counts nowhere: the user is told.
  const QString told = dynamic_cast<const TsxMoneyOperationsLoader*>(FOperations->GridLoader())->IDNotes().Text();
  EXPECT_TRUE(told.contains(QStringLiteral("2023 год: операций в категории без атрибута \"ID\": 1")))
    << told.toStdString();
  FOperations->SaveData(FFile);
  const pugi::xml_document saved = ReadBack();
  pugi::xml_node kept;
  for (pugi::xml_node category : StoredPeriod(saved, 2023).children("Category"))
    if (!category.attribute("ID"))
      kept = category;
  ASSERT_TRUE(kept);
  pugi::xml_document expected;
  expected.load_string(withoutID.constData());
  EXPECT_EQ(Text(kept), Text(expected.first_child()));
}

TEST_F(OperationsLoaders, ValuesThatReadAsTheFormSays)
{
  // Exponent forms read; a GUID that is not one reads as the zero GUID; "false" in any case is
  // a fact.
  Write(DataFile(Period(2023, Operation(Op2023, "Day=\"5\" Month=\"6\" Fact=\"1.5e3\" IsPlan=\"False\" "
                                                "CurrencyID=\"{not a guid}\" UnitQuantity=\"-2E-1\""))));
  FOperations->LoadData(FFile);
  const TsxMoneyOperationInfo info = Record(FOperations, Op2023);
  EXPECT_EQ(info.Sum, 1500);
  EXPECT_FALSE(info.IsPlan);
  EXPECT_TRUE(info.CurrencyID.isNull());
  EXPECT_EQ(info.UnitQuantity, -0.2);
}

TEST_F(OperationsLoaders, EveryOperationComesBackEqualFromARandomSequence)
{
  std::mt19937 random(20240620);
  auto pick = [&](int AMax) { return std::uniform_int_distribution<int>(0, AMax)(random); };
  auto amount = [&] {
    // Exact cents, awkward binary fractions and full-precision values alike.
    switch (pick(2)) {
    case 0: return pick(1000000) / 100.0 - 5000;
    case 1: return 0.1 * pick(100);
    default: return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
    }
  };
  auto positive = [&] { return pick(3) == 0 ? 0.0 : pick(100000) / 1000.0 + 0.001; };
  auto guid = [&] { return pick(2) == 0 ? QUuid() : QUuid::createUuid(); };
  const QString comments[] = {QString(), QStringLiteral("Пятёрочка \"у дома\""), QStringLiteral("line 1\nline 2\r\n"),
                              QStringLiteral("<&'> tab\there"), QStringLiteral("ёлка")};
  std::vector<QUuid> categories, accounts;
  for (int i = 0; i < 5; ++i) {
    categories.push_back(QUuid::createUuid());
    accounts.push_back(QUuid::createUuid());
  }
  std::map<QUuid, std::pair<TsxMoneyOperationInfo, std::int64_t>> made;
  for (int i = 0; i < 300; ++i) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = categories[static_cast<std::size_t>(pick(4))];
    info.AccountID = accounts[static_cast<std::size_t>(pick(4))];
    info.OperationType = static_cast<MT>(pick(5));
    const int year = pick(1) == 0 ? 2022 : 2023;
    info.OperationDate = Date(year, 1 + pick(11), 1 + pick(27));
    info.IsPlan = pick(4) == 0;
    info.Comment = comments[pick(4)];
    info.ExternalIDInfo = pick(3) == 0 ? QStringLiteral("bank-%1").arg(i) : QString();
    info.PortfolioCategoryID = guid();
    info.CurrencyID = guid();
    info.ChequeID = pick(5) == 0 ? info.OperationID : guid();
    info.Sum = amount();
    info.AccSum = amount();
    info.TransferSum = pick(1) ? amount() : 0;
    info.UnitQuantity = pick(1) ? amount() : 0;
    info.UnitPrice = positive();
    info.CurrencySum = amount();
    info.CurrencyRate = positive();
    info.AccRate = positive();
    info.TransferRate = positive();
    info.InvestResult = pick(1) ? amount() : 0;
    info.CommissCalcType = static_cast<TsxCommissCalcType>(pick(2));
    if (info.CommissCalcType != TsxCommissCalcType::cmtNone) {
      info.CommissCurrencySum = positive() + 0.5;
      info.CommissPercent = positive();
    }
    info.ChargeCurrencySum = positive();
    info.InternalIndex = pick(3);
    if (pick(2) == 0)
      info.TagList = (QUuid::createUuid().toString(QUuid::WithBraces) + ';' + QUuid::createUuid().toString())
                       .toUpper()
                       .toLatin1();
    TsxCustomMoneyOperations* grid = year == 2023 ? static_cast<TsxCustomMoneyOperations*>(FOperations) : FHistory;
    TsxMoneyOperationRow* row = grid->AddOperation(info);
    ASSERT_NE(row, nullptr) << i;
    const std::int64_t stamp = pick(1) ? 130000000000000000LL + pick(1000000) : row->DateCreate();
    row->SetDateCreate(stamp);
    TsxMoneyOperationInfo stored;
    grid->GetOperations(grid->RowIndexOf(row), stored);
    stored.TagList = GetOperationRowStoredTagIDs(row);
    made[info.OperationID] = {stored, stamp};
  }
  FOperations->SaveData(FFile);
  FHistory->SaveData(FFile);
  TsxFiles::FlushBuffers();
  DropGrids();
  TsxFiles::Clear();
  NewGrids();
  LoadBoth();

  EXPECT_EQ(FOperations->OperationCount() + FHistory->OperationCount(), static_cast<int>(made.size()));
  for (const auto& [id, expected] : made) {
    SCOPED_TRACE(id.toString().toStdString());
    TsxCustomMoneyOperations* grid = FOperations->OperationByID(id) >= 0
                                       ? static_cast<TsxCustomMoneyOperations*>(FOperations)
                                       : FHistory;
    const int index = grid->OperationByID(id);
    ASSERT_GE(index, 0);
    TsxMoneyOperationInfo read;
    grid->GetOperations(index, read);
    read.TagList = GetOperationRowStoredTagIDs(grid->GetOperationRows(index));
    sxTest::ExpectSameRecord(read, expected.first); // tags as the row holds their IDs
    EXPECT_EQ(grid->GetOperationRows(index)->DateCreate(), expected.second);
  }
}

// --- the years a load lets go of ------------------------------------------------------------

namespace {

// The stored operations of every year as text, by year.
std::map<int, QString> StoredYears(const pugi::xml_document& ADocument)
{
  std::map<int, QString> result;
  const pugi::xml_node data =
    ADocument.document_element().child("MoneyControlData").child("OperationsDetails").child("TemporalData");
  for (pugi::xml_node period = data.child("Period"); period; period = period.next_sibling("Period"))
    result[period.attribute("Year").as_int()] += Text(period);
  return result;
}

pugi::xml_node CachedTemporalData(const QString& AFile)
{
  const int index = TsxFiles::IndexOfFile(AFile);
  return index < 0 ? pugi::xml_node()
                   : TsxFiles::GetFiles(index)
                       .Data()
                       ->document_element()
                       .child("MoneyControlData")
                       .child("OperationsDetails")
                       .child("TemporalData");
}

const QByteArray ThreeYears = DataFile(
  Period(2021, Operation(Op2021, "Day=\"1\" Month=\"2\" Fact=\"5\" Comment=\"&lt;чай &amp; &quot;кофе&quot;&gt;\"")) +
  Period(2022, Operation(Op2022, "Day=\"3\" Month=\"4\" Fact=\"10\"")) +
  Period(2023, Operation(Op2023, "Day=\"5\" Month=\"6\" Fact=\"20\"")));

} // namespace

TEST_F(OperationsLoaders, TheYearsReadLeaveTheCachedDocumentAndAreWrittenBackAsTheyWereInEveryForm)
{
  for (const char* extension : {".xml", ".idt", ".xdt"}) {
    SCOPED_TRACE(extension);
    TsxFiles::Clear();
    FFile = sxTest::HomeFolder() + QStringLiteral("/released") + QLatin1String(extension);
    pugi::xml_document written;
    ASSERT_TRUE(written.load_buffer(ThreeYears.constData(), static_cast<size_t>(ThreeYears.size())));
    TsxCustomDataFileLoader::SaveTo(written, FFile);
    const std::map<int, QString> before = StoredYears(written);

    LoadBoth();
    EXPECT_EQ(FOperations->OperationCount() + FHistory->OperationCount(), 3);
    // Every year was read into a grid and let go of: three marks, no period.
    const pugi::xml_node cached = CachedTemporalData(FFile);
    EXPECT_FALSE(cached.child("Period"));
    int marks = 0;
    for (pugi::xml_node node = cached.first_child(); node; node = node.next_sibling())
      marks += TsxReleasedPeriods::IsMark(node) ? 1 : 0;
    EXPECT_EQ(marks, 3);

    // A save of another part writes the whole document: every year as it was read.
    TsxFiles::SaveTo(TsxFiles::GetFiles(TsxFiles::IndexOfFile(FFile)).Data(), FFile);
    TsxFiles::FlushBuffers();
    pugi::xml_document after;
    ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(after, FFile));
    EXPECT_EQ(StoredYears(after), before);

    // The data saved: the shown year and the changed year anew, once each, the third as read.
    const int row = FHistory->OperationByID(QUuid::fromString(QLatin1String(Op2022)));
    TsxMoneyOperationInfo info;
    FHistory->GetOperations(row, info);
    info.Sum = 11;
    FHistory->SetOperations(row, info);
    FOperations->SaveData(FFile);
    FHistory->SaveData(FFile);
    TsxFiles::FlushBuffers();
    pugi::xml_document saved;
    ASSERT_TRUE(TsxCustomDataFileLoader::LoadFrom(saved, FFile));
    const std::map<int, QString> years = StoredYears(saved);
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(years.at(2021), before.at(2021));
    EXPECT_TRUE(years.at(2022).contains(QStringLiteral("Fact=\"11\""))) << years.at(2022).toStdString();
    EXPECT_EQ(years.at(2022).count(QStringLiteral("<Period")), 1);
    EXPECT_TRUE(years.at(2023).contains(QStringLiteral("Fact=\"20\"")));
  }
}

TEST_F(OperationsLoaders, TheGridsReadTheReleasedYearsAgainFromTheKeptFileWithoutTheDisk)
{
  FFile = sxTest::HomeFolder() + QStringLiteral("/again.idt");
  pugi::xml_document written;
  ASSERT_TRUE(written.load_buffer(ThreeYears.constData(), static_cast<size_t>(ThreeYears.size())));
  TsxCustomDataFileLoader::SaveTo(written, FFile);
  LoadBoth();
  // The cached document is read again (the file is held, not re-read): the kept bytes serve.
  QFile::remove(FFile);
  DropGrids();
  NewGrids();
  LoadBoth();
  EXPECT_EQ(FOperations->OperationCount(), 1);
  EXPECT_EQ(FHistory->OperationCount(), 2);
  EXPECT_EQ(Record(FHistory, Op2021).Comment, QStringLiteral("<чай & \"кофе\">"));
}

TEST_F(OperationsLoaders, AMarkTheKeptFileDoesNotHoldStopsTheWriteAndTheFileStaysAsItWas)
{
  FFile = sxTest::HomeFolder() + QStringLiteral("/tampered.idt");
  pugi::xml_document written;
  ASSERT_TRUE(written.load_buffer(ThreeYears.constData(), static_cast<size_t>(ThreeYears.size())));
  TsxCustomDataFileLoader::SaveTo(written, FFile);
  const QByteArray onDisk = sxTest::ReadFile(FFile);
  LoadBoth();
  const struct
  {
    const char* name;
    const char* value;
  } cases[] = {{"another place", "3 2021"}, {"another year", nullptr}, {"past the end", "999999999 2021"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pugi::xml_node mark = CachedTemporalData(FFile).first_child();
    ASSERT_TRUE(TsxReleasedPeriods::IsMark(mark));
    const QByteArray kept = mark.value();
    // "another year": the place of the first year's period, with the year of none there.
    const QByteArray value = c.value ? QByteArray(c.value) : kept.split(' ').first() + " 1999";
    mark.set_value(value.constData());
    TsxFiles::SaveTo(TsxFiles::GetFiles(TsxFiles::IndexOfFile(FFile)).Data(), FFile);
    EXPECT_THROW(TsxFiles::FlushBuffers(), EsxFileOperationError);
    EXPECT_EQ(sxTest::ReadFile(FFile), onDisk);
    mark.set_value(kept.constData());
  }
  TsxFiles::FlushBuffers();
}

TEST_F(OperationsLoaders, AFileTranscodedBeforeItWasParsedKeepsItsYears)
{
  // Its offsets are not those of the file's bytes: nothing can be written back from them.
  QStringEncoder cp1251("windows-1251");
  Write(QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>") +
        QByteArray(cp1251.encode(QString::fromUtf8(ThreeYears))));
  LoadBoth();
  EXPECT_EQ(FHistory->OperationCount(), 2);
  EXPECT_TRUE(CachedTemporalData(FFile).child("Period"));
  EXPECT_FALSE(TsxReleasedPeriods::HasMarks(CachedTemporalData(FFile)));
}

TEST_F(OperationsLoaders, AnotherYearShownReadsEachYearOnceFromTheReleasedDocument)
{
  Write(DataFile(Period(2023, Operation(Op2023, "Day=\"5\" Month=\"6\" Fact=\"20\""))));
  const auto show = [&](int AYear) {
    FController->SetCurrentPeriodValue(AYear);
    FHistory->SetYear(AYear);
    LoadBoth();
  };
  show(2024);
  EXPECT_EQ(FOperations->OperationCount(), 0);
  EXPECT_EQ(FHistory->OperationCount(), 1);
  // 2023 was released by the history; shown now, the list reads it and the history lets go.
  show(2023);
  EXPECT_EQ(FOperations->OperationCount(), 1);
  EXPECT_EQ(FHistory->OperationCount(), 0);
  show(2024);
  EXPECT_EQ(FOperations->OperationCount(), 0);
  EXPECT_EQ(FHistory->OperationCount(), 1);
}

namespace {

// The history's loader, whose write fails once it has written every changed year.
class TsxFailingWriteLoader : public TsxHistoryOperationsLoader
{
public:
  using TsxHistoryOperationsLoader::TsxHistoryOperationsLoader;

protected:
  void WriteDataBody(pugi::xml_node AData) override
  {
    TsxHistoryOperationsLoader::WriteDataBody(AData);
    throw std::bad_alloc();
  }
};

} // namespace

// The years are written into the file's document itself: a write that fails on the way takes
// back what it wrote, and the document (so the next save of any part) holds the years as before.
TEST_F(OperationsLoaders, AWriteOfThePastYearsThatFailsLeavesTheFileDocumentAsItWas)
{
  Write(ThreeYears);
  FOperations->LoadData(FFile);
  FHistory->LoadData(FFile);
  for (const char* id : {Op2021, Op2022}) {
    TsxMoneyOperationInfo info = Record(FHistory, id);
    info.Sum += 100;
    FHistory->SetOperations(FHistory->OperationByID(info.OperationID), info);
  }
  const QString before = Text(CachedTemporalData(FFile));
  {
    TsxFailingWriteLoader failing(FHistory);
    EXPECT_THROW(failing.SaveGridData(FFile), std::exception);
  }
  EXPECT_EQ(Text(CachedTemporalData(FFile)), before);

  // The save that goes through writes each changed year once.
  FHistory->SaveData(FFile);
  const pugi::xml_document after = ReadBack();
  const pugi::xml_node data =
    after.document_element().child("MoneyControlData").child("OperationsDetails").child("TemporalData");
  EXPECT_EQ(std::distance(data.children("Period").begin(), data.children("Period").end()), 3);
  EXPECT_STREQ(StoredPeriod(after, 2021).first_child().first_child().attribute("Fact").value(), "105");
  EXPECT_STREQ(StoredPeriod(after, 2022).first_child().first_child().attribute("Fact").value(), "110");
  EXPECT_STREQ(StoredPeriod(after, 2023).first_child().first_child().attribute("Fact").value(), "20");
}

// --- a year let go of while it is read -------------------------------------------------------

namespace {

// A history whose FailAt-th operation added finds no memory (0: none).
class TsxFailingHistory : public TsxHistoryOperations
{
public:
  using TsxHistoryOperations::TsxHistoryOperations;
  bool CanAddOperation(const TsxMoneyOperationInfo& AOperationInfo) override
  {
    if (FailAt > 0 && --FailAt == 0)
      throw std::bad_alloc();
    return TsxHistoryOperations::CanAddOperation(AOperationInfo);
  }
  int FailAt = 0;
};

QByteArray NumberedID(int ANumber)
{
  // Never the zero GUID, which is no operation's own: the load would give it a new one.
  return "{00000000-0000-0000-0001-" + QByteArray::number(ANumber).rightJustified(12, '0') + "}";
}

// A year of ACategories categories of AOperations operations each; operation n has the sum n and
// a comment that starts with n, padded to ACommentLength.
QByteArray NumberedYear(int AYear, int ACategories, int AOperations, int ACommentLength)
{
  QByteArray text = "<Period Year=\"" + QByteArray::number(AYear) + "\" ParserVersion=\"mo 1.0.2\">";
  for (int c = 0; c < ACategories; ++c) {
    text += "<Category ID=\"" + NumberedID(900000 + c) + "\">";
    for (int o = 0; o < AOperations; ++o) {
      const int n = c * AOperations + o;
      const QByteArray comment = (QByteArray::number(n) + ' ').leftJustified(ACommentLength, 'x');
      text += Operation(NumberedID(n).constData(), "Day=\"" + QByteArray::number(n % 28 + 1) + "\" Month=\"" +
                                                     QByteArray::number(n % 12 + 1) + "\" Fact=\"" +
                                                     QByteArray::number(n) + "\" Comment=\"" + comment + "\"");
    }
    text += "</Category>";
  }
  return text + "</Period>";
}

// How many of the Acount operations of NumberedYear the grid lacks or holds otherwise.
int WrongNumberedOperations(TsxCustomMoneyOperations* AGrid, int ACount)
{
  int wrong = 0;
  for (int n = 0; n < ACount; ++n) {
    TsxMoneyOperationInfo info;
    const int row = AGrid->OperationByID(QUuid::fromString(QLatin1String(NumberedID(n))));
    if (row >= 0)
      AGrid->GetOperations(row, info);
    wrong += row < 0 || info.Sum != n || !info.Comment.startsWith(QString::number(n) + ' ');
  }
  return wrong;
}

} // namespace

TEST_F(OperationsLoaders, AYearLetGoOfWhileItIsReadIsWrittenBackWholeHoweverItsReadEnds)
{
  const struct
  {
    const char* name;
    int categories, operations, comment;
    int failAt; // the operation whose row finds no memory; 0: none
  } cases[] = {
    {"a small year read whole", 3, 4, 10, 0},
    {"a small year whose read fails at its fifth operation", 3, 4, 10, 5},
    // Some 1.8 MB of text: its text and nodes go back to the system as it is read.
    {"a large year read whole", 8, 400, 420, 0},
    {"a large year whose read fails after most of it went back", 8, 400, 420, 2500},
    {"a large year whose read fails at its first operation", 8, 400, 420, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int count = c.categories * c.operations;
    TsxFiles::Clear();
    DropGrids();
    NewGrids();
    FFile = sxTest::HomeFolder() + QStringLiteral("/letgo.idt");
    const QByteArray file = DataFile(NumberedYear(2021, c.categories, c.operations, c.comment) +
                                     Period(2023, Operation(Op2023, "Day=\"5\" Month=\"6\" Fact=\"20\"")));
    pugi::xml_document written;
    ASSERT_TRUE(written.load_buffer(file.constData(), static_cast<size_t>(file.size())));
    TsxCustomDataFileLoader::SaveTo(written, FFile);

    FOperations->LoadData(FFile);
    auto* history = TsxCustomGrid::Create<TsxFailingHistory>(FParent.get());
    history->SetYear(FController->Year());
    history->ClearGrid();
    history->FailAt = c.failAt;
    if (c.failAt > 0) {
      EXPECT_THROW(history->LoadData(FFile), std::bad_alloc);
    } else {
      history->LoadData(FFile);
      // Every operation reads as it was written, though the text read before went back.
      EXPECT_EQ(history->OperationCount(), count);
      EXPECT_EQ(WrongNumberedOperations(history, count), 0);
    }
    history->teardown();
    delete history;
    // The document holds the year's mark alone, however much of it was read.
    const pugi::xml_node cached = CachedTemporalData(FFile);
    EXPECT_FALSE(cached.find_child_by_attribute("Period", "Year", "2021"));
    int marks = 0;
    for (pugi::xml_node node = cached.first_child(); node; node = node.next_sibling())
      marks += TsxReleasedPeriods::MarkYear(node) == 2021 ? 1 : 0;
    EXPECT_EQ(marks, 1);

    // Saves after it (another part's, the shown year's), then the file read anew: the whole year.
    TsxFiles::SaveTo(TsxFiles::GetFiles(TsxFiles::IndexOfFile(FFile)).Data(), FFile);
    FOperations->SaveData(FFile);
    TsxFiles::FlushBuffers();
    TsxFiles::Clear();
    DropGrids();
    NewGrids();
    LoadBoth();
    EXPECT_EQ(FOperations->OperationCount(), 1);
    EXPECT_EQ(FHistory->OperationCount(), count);
    EXPECT_EQ(WrongNumberedOperations(FHistory, count), 0);
  }
}

// An operation the file gives no ID of its own (none, blank, not a GUID, the zero GUID) gets a
// new one and counts; the same operation written twice counts once, with its ID or without one,
// also when another operation holds its ID; two operations that only share an ID both count,
// each under its own. A save writes every one under its own ID and
// the next load finds them all again.
TEST_F(OperationsLoaders, EveryOperationCountsOnceUnderAnIDOfItsOwn)
{
  const char* const zero = "{00000000-0000-0000-0000-000000000000}";
  const QByteArray salary = "Day=\"5\" Month=\"6\" Fact=\"88352.67\"";
  const QByteArray other = "Day=\"7\" Month=\"6\" Fact=\"10\"";
  const QByteArray noID = "<Operation AccountID=\"" + QByteArray(Account1) + "\" " + salary + "/>";
  const struct
  {
    const char* name;
    QByteArray operations;
    int count;
    double sum;
    bool keepsOp2023; // the stored ID stays with one of them
  } cases[] = {
    {"no ID", noID, 1, 88352.67, false},
    {"a blank ID", Operation("", salary), 1, 88352.67, false},
    {"an ID that is no GUID", Operation("salary", salary), 1, 88352.67, false},
    {"the zero GUID", Operation(zero, salary), 1, 88352.67, false},
    {"the same operation twice", Operation(Op2023, salary) + Operation(Op2023, salary), 1, 88352.67, true},
    {"two operations sharing an ID", Operation(Op2023, salary) + Operation(Op2023, other), 2, 88362.67, true},
    {"the same operation twice without an ID", noID + noID, 1, 88352.67, false},
    {"two without an ID", noID + "<Operation AccountID=\"" + QByteArray(Account1) + "\" " + other + "/>", 2, 88362.67,
     false},
    {"another operation's ID, twice", Operation(Op2023, salary) + Operation(Op2023, other) + Operation(Op2023, other),
     2, 88362.67, true},
    {"another operation's ID, twice among others",
     Operation(Op2023, salary) + Operation(Op2023, other) + Operation(Op2023, "Day=\"8\" Month=\"6\" Fact=\"3\"") +
       Operation(Op2023, other),
     3, 88365.67, true},
    // Only what tells two operations apart keeps them apart: not the order of the attributes
    // nor the spaces between them; the moment each was entered does.
    {"the same operation twice without an ID, written otherwise",
     noID + "<Operation  Fact=\"88352.67\"\n Month=\"6\"  Day=\"5\" AccountID=\"" + QByteArray(Account1) + "\" />", 1,
     88352.67, false},
    {"two without an ID a cent apart",
     noID + "<Operation AccountID=\"" + QByteArray(Account1) + "\" Day=\"5\" Month=\"6\" Fact=\"88352.68\"/>", 2,
     2 * 88352.67 + 0.01, false},
    {"two without an ID entered at other moments",
     QByteArray(noID).replace("/>", " DateCreate=\"134000000000000000\"/>") +
       QByteArray(noID).replace("/>", " DateCreate=\"134000000000000001\"/>"),
     2, 2 * 88352.67, false},
    {"the same without an ID twice, one with an ID of its own between", noID + Operation(Op2023, salary) + noID, 2,
     2 * 88352.67, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    DropGrids();
    NewGrids();
    Write(DataFile(Period(2023, c.operations)));
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "as stored" : "saved and read again");
      FOperations->LoadData(FFile);
      ASSERT_EQ(FOperations->OperationCount(), c.count);
      double sum = 0;
      QSet<QUuid> ids;
      for (int r = 0; r < FOperations->RowCount(); ++r)
        if (const TsxMoneyOperationRow* row = FOperations->GetOperationRows(r);
            row && !row->IsHeader() && !row->HasZeroID() && row->Day() != 99) {
          TsxMoneyOperationInfo info;
          FOperations->GetOperations(r, info);
          EXPECT_FALSE(info.OperationID.isNull());
          ids.insert(info.OperationID);
          sum += info.Sum;
        }
      EXPECT_EQ(ids.size(), c.count);
      EXPECT_NEAR(sum, c.sum, 1e-6);
      EXPECT_EQ(FOperations->OperationByID(QUuid::fromString(QLatin1String(Op2023))) >= 0, c.keepsOp2023);
      FOperations->SaveData(FFile);
      const pugi::xml_document saved = ReadBack();
      QSet<QByteArray> written;
      for (const pugi::xml_node operation : StoredPeriod(saved, 2023).child("Category").children("Operation")) {
        const QByteArray id(operation.attribute("OperationID").value());
        EXPECT_NE(id, zero);
        written.insert(id);
      }
      EXPECT_EQ(written.size(), c.count);
      TsxFiles::Clear();
      DropGrids();
      NewGrids();
    }
  }
}

// An ID is one operation's in the two grids together. Stored in the year shown and again in a
// past year, it names two operations (their dates differ): the past year's counts under a new
// ID, as a second operation of one year sharing an ID does, and the user is told of it with
// the others the load gave an ID or counted once. Reading the years again tells it again, once.
TEST_F(OperationsLoaders, AnIDOfTheYearShownRepeatedInAPastYearCountsInBothUnderIDsOfTheirOwnAndIsTold)
{
  const QByteArray salary = "Day=\"5\" Month=\"6\" Fact=\"88352.67\"";
  const QByteArray bonus = "Day=\"5\" Month=\"6\" Fact=\"1000\"";
  const auto notesOf = [](TsxCustomMoneyOperations* AGrid) {
    return dynamic_cast<TsxMoneyOperationsLoader*>(AGrid->GridLoader())->IDNotes();
  };
  const auto idsOf = [](TsxCustomMoneyOperations* AGrid, double& ASum) {
    QSet<QUuid> ids;
    for (int r = 0; r < AGrid->RowCount(); ++r)
      if (const TsxMoneyOperationRow* row = AGrid->GetOperationRows(r); row && !row->IsHeader() && !row->HasZeroID() &&
                                                                        row->Day() != 99 &&
                                                                        !dynamic_cast<const TsxHistoryGroup*>(row)) {
        TsxMoneyOperationInfo info;
        AGrid->GetOperations(r, info);
        ids.insert(info.OperationID);
        ASum += info.Sum;
      }
    return ids;
  };
  Write(DataFile(Period(2022, Operation(Op2023, bonus) + Operation(Op2022, salary) + Operation(Op2022, salary)) +
                 Period(2023, Operation(Op2023, salary))));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "read" : "read again");
    LoadBoth();
    double shownSum = 0, pastSum = 0;
    const QSet<QUuid> shown = idsOf(FOperations, shownSum), past = idsOf(FHistory, pastSum);
    EXPECT_EQ(shown, QSet<QUuid>{QUuid::fromString(QLatin1String(Op2023))});
    EXPECT_EQ(past.size(), 2);
    EXPECT_TRUE(past.contains(QUuid::fromString(QLatin1String(Op2022))));
    EXPECT_FALSE(past.contains(QUuid::fromString(QLatin1String(Op2023))));
    EXPECT_FALSE(past.contains(QUuid()));
    EXPECT_NEAR(shownSum, 88352.67, 1e-6);
    EXPECT_NEAR(pastSum, 89352.67, 1e-6);
    EXPECT_EQ(notesOf(FOperations).Count, 0);
    TsxOperationIDNotes notes = notesOf(FHistory);
    ASSERT_EQ(notes.Count, 2);
    const QString text = notes.Text();
    EXPECT_TRUE(
      text.contains(QStringLiteral("%1 за 2022 год совпадает по идентификатору с другой операцией за 2023 год")
                      .arg(QLatin1String(Op2023))))
      << text.toStdString();
    EXPECT_TRUE(text.contains(
      QStringLiteral("%1 за 2022 год записана в файле дважды: учтена один раз").arg(QLatin1String(Op2022))))
      << text.toStdString();
  }
  // A file without such operations tells nothing.
  TsxFiles::Clear();
  Write(DataFile(Period(2022, Operation(Op2022, salary)) + Period(2023, Operation(Op2023, salary))));
  LoadBoth();
  EXPECT_EQ(notesOf(FOperations).Count + notesOf(FHistory).Count, 0);
  EXPECT_EQ(notesOf(FHistory).Text(), QString());
}

// One ID in three years, or twice in the year shown and once in a past year: every copy counts
// once under an ID no other holds, the year shown keeps the stored ID, and what the user is told
// counts the copies given a new one. Once the year shown is saved its copies keep their IDs
// and its load tells nothing more.
TEST_F(OperationsLoaders, AnIDRepeatedOverThreeYearsCountsEveryCopyOnceUnderIDsOfTheirOwn)
{
  const auto op = [](const char* AID, const char* AFact) {
    return Operation(AID, QByteArray("Day=\"3\" Month=\"4\" Fact=\"") + AFact + "\"");
  };
  const QUuid shared = QUuid::fromString(QLatin1String(Op2023));
  const auto read = [](TsxCustomMoneyOperations* AGrid, double& ASum) {
    QList<QUuid> ids;
    for (int r = 0; r < AGrid->RowCount(); ++r)
      if (const TsxMoneyOperationRow* row = AGrid->GetOperationRows(r);
          row && !row->IsHeader() && !row->HasZeroID() && !dynamic_cast<const TsxHistoryGroup*>(row)) {
        TsxMoneyOperationInfo info;
        AGrid->GetOperations(r, info);
        ids.append(info.OperationID);
        ASum += info.Sum;
      }
    return ids;
  };
  const auto notes = [](TsxCustomMoneyOperations* AGrid) {
    return dynamic_cast<TsxMoneyOperationsLoader*>(AGrid->GridLoader())->IDNotes().Count;
  };
  const struct
  {
    const char* name;
    QByteArray xml;
    int shown, past;           // copies in each grid
    bool shownKeeps, pastKeeps; // whether a grid holds the stored ID
    int shownNotes, pastNotes;
  } cases[] = {
    {"the year shown and two past years",
     DataFile(Period(2021, op(Op2023, "100")) + Period(2022, op(Op2023, "10")) + Period(2023, op(Op2023, "1"))), 1, 2,
     true, false, 0, 2},
    {"two past years only",
     DataFile(Period(2021, op(Op2022, "100")) + Period(2022, op(Op2022, "10")) + Period(2023, op(Op2023, "1"))), 1, 2,
     true, true, 0, 1},
    {"twice in the year shown, differing, and a past year",
     DataFile(Period(2021, op(Op2023, "100")) + Period(2023, op(Op2023, "1") + op(Op2023, "10"))), 2, 1, true, false, 1,
     1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    Write(c.xml);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "opened" : "opened after the year shown was saved");
      LoadBoth();
      double sum = 0;
      const QList<QUuid> shown = read(FOperations, sum), past = read(FHistory, sum);
      EXPECT_EQ(shown.size(), c.shown);
      EXPECT_EQ(past.size(), c.past);
      QSet<QUuid> all(shown.begin(), shown.end());
      all.unite(QSet<QUuid>(past.begin(), past.end()));
      EXPECT_EQ(all.size(), c.shown + c.past) << "an ID held twice";
      EXPECT_FALSE(all.contains(QUuid()));
      EXPECT_NEAR(sum, 111, 1e-9);
      EXPECT_EQ(shown.contains(shared), c.shownKeeps);
      EXPECT_EQ(past.contains(shared) || past.contains(QUuid::fromString(QLatin1String(Op2022))), c.pastKeeps);
      EXPECT_EQ(notes(FOperations), pass == 0 ? c.shownNotes : 0);
      EXPECT_EQ(notes(FHistory), c.pastNotes);
      if (pass == 0) {
        FOperations->SaveData(FFile);
        TsxFiles::FlushBuffers();
        TsxFiles::Clear();
      }
    }
  }
}

// Many operations without an ID are told as a count and the first of them.
TEST(OperationIDNotes, TellTheFirstLinesAndHowManyInAll)
{
  TsxOperationIDNotes first, second;
  for (int i = 0; i < 7; ++i)
    first.Add(QStringLiteral("a%1").arg(i));
  for (int i = 0; i < 7; ++i)
    second.Add(QStringLiteral("b%1").arg(i));
  first.Add(second);
  EXPECT_EQ(first.Count, 14);
  EXPECT_EQ(first.Lines.size(), TsxOperationIDNotes::ShownLines);
  const QString text = first.Text();
  EXPECT_TRUE(text.contains(QStringLiteral("(14)")));
  EXPECT_TRUE(text.contains(QStringLiteral("b2;\r\nи ещё 4.")));
  EXPECT_FALSE(text.contains(QStringLiteral("b3")));
}

// A year stands once in a file: a second "Period" of it, however its number is written, would
// add its operations to the other's; so would a year's stored totals written twice. A file
// whose totals tell of operations has its operations' section. Such files are damaged.
TEST_F(OperationsLoaders, AYearWrittenTwiceOrOperationsLostBesideTheirTotalsMakeADamagedFile)
{
  const QByteArray summary = "<OperationsSummary><TemporalData><Category ID=\"" + QByteArray(Category1) +
                             "\"><TotalsOfYear Year=\"2022\" FactValue=\"500\" PlanValue=\"0\"/></Category>"
                             "</TemporalData></OperationsSummary>";
  const QByteArray header = "<TallyraFile><Header><FileFormat FormatVersion=\"2020377\"/></Header>";
  const struct
  {
    const char* name;
    QByteArray xml;
    const char* says; // in the refusal; nullptr: the file loads
  } cases[] = {
    {"the shown year twice",
     DataFile(Period(2023, Operation(Op2023, "Day=\"1\" Month=\"1\"")) +
              Period(2023, Operation(Op2022, "Day=\"1\" Month=\"1\""))),
     "2023"},
    {"a past year twice",
     DataFile(Period(2021, Operation(Op2021, "Day=\"1\" Month=\"1\"")) +
              Period(2021, Operation(Op2022, "Day=\"1\" Month=\"1\""))),
     "2021"},
    {"\"02023\" beside \"2023\"",
     DataFile(Period(2023, Operation(Op2023, "Day=\"1\" Month=\"1\"")) +
              QByteArray(Period(2022, Operation(Op2022, "Day=\"1\" Month=\"1\""))).replace("2022\"", "02023\"")),
     "02023"},
    {"totals without the operations' section",
     header + "<MoneyControlData>" + summary + "</MoneyControlData></TallyraFile>", "итоги"},
    {"totals with an empty operations' section",
     header + "<MoneyControlData>" + summary + "<OperationsDetails/></MoneyControlData></TallyraFile>", nullptr},
    {"zero totals without the operations' section",
     header + "<MoneyControlData>" + QByteArray(summary).replace("500", "0") + "</MoneyControlData></TallyraFile>",
     nullptr},
    // Operations and totals stand only in the data section, which every save of the data writes
    // and none removes: found elsewhere, they are the data the file lost from where they are read.
    {"the data section's name damaged",
     QByteArray(DataFile(Period(2022, Operation(Op2022, "Day=\"1\" Month=\"1\""))))
       .replace("MoneyControlData", "MoneyControlDatq"),
     "MoneyControlDatq"},
    {"the data section's name damaged, totals only",
     header + "<MoneyControlDatq>" + summary + "</MoneyControlDatq></TallyraFile>", "MoneyControlDatq"},
    {"the data section moved into the settings",
     header + "<MoneyControlConfig>" +
       DataFile(Period(2023, Operation(Op2023, "Day=\"1\" Month=\"1\""))).mid(header.size()).chopped(14) +
       "</MoneyControlConfig></TallyraFile>",
     "MoneyControlConfig"},
    {"a second data section",
     DataFile(Period(2023, Operation(Op2023, "Day=\"1\" Month=\"1\""))).chopped(14) +
       "<MoneyControlData><OperationsDetails>"
       "<TemporalData>" +
       Period(2021, Operation(Op2021, "Day=\"1\" Month=\"1\"")) +
       "</TemporalData></OperationsDetails>"
       "</MoneyControlData></TallyraFile>",
     "2021"},
    {"a second operations' section",
     QByteArray(DataFile(Period(2023, Operation(Op2023, "Day=\"1\" Month=\"1\""))))
       .replace("</MoneyControlData>", "<OperationsDetails><TemporalData>" +
                                         Period(2021, Operation(Op2021, "Day=\"1\" Month=\"1\"")) +
                                         "</TemporalData></OperationsDetails></MoneyControlData>"),
     "2021"},
    // A new file holds its settings and header only until its data are first saved.
    {"a new file's sections",
     header + "<AppConfig/><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyOperations\"/></MoneyControlConfig>"
              "</TallyraFile>",
     nullptr},
    // Operations stand only in a "Period" with a year of the first "TemporalData": anywhere
    // else there they would count nowhere.
    {"a renamed period",
     QByteArray(DataFile(Period(2022, Operation(Op2022, "Day=\"1\" Month=\"1\""))))
       .replace("<Period ", "<Periodz ")
       .replace("</Period>", "</Periodz>"),
     "в элементе \"Periodz\" вместо \"Period\""},
    {"a period without its year",
     QByteArray(DataFile(Period(2022, Operation(Op2022, "Day=\"1\" Month=\"1\"")))).replace("Year=\"2022\"", ""),
     "нет атрибута \"Year\""},
    {"a year that is no number",
     QByteArray(DataFile(Period(2022, Operation(Op2022, "Day=\"1\" Month=\"1\"")))).replace("\"2022\"", "\"abc\""),
     "неверное значение \"abc\" в атрибуте \"Year\""},
    {"the year 0",
     QByteArray(DataFile(Period(2022, Operation(Op2022, "Day=\"1\" Month=\"1\"")))).replace("\"2022\"", "\"0\""),
     "неверное значение \"0\" в атрибуте \"Year\""},
    {"the year 10000",
     QByteArray(DataFile(Period(2022, Operation(Op2022, "Day=\"1\" Month=\"1\"")))).replace("\"2022\"", "\"10000\""),
     "неверное значение \"10000\" в атрибуте \"Year\""},
    {"a renamed temporal data",
     QByteArray(DataFile(Period(2023, Operation(Op2023, "Day=\"1\" Month=\"1\""))))
       .replace("TemporalData", "TemporalDatz"),
     "в элементе \"TemporalDatz\" вместо \"TemporalData\""},
    {"a second temporal data",
     QByteArray(DataFile(Period(2023, Operation(Op2023, "Day=\"1\" Month=\"1\""))))
       .replace("</TemporalData>", "</TemporalData><TemporalData>" +
                                     Period(2021, Operation(Op2021, "Day=\"1\" Month=\"1\"")) + "</TemporalData>"),
     "во втором элементе \"TemporalData\""},
    {"an empty period without a year and an empty renamed one",
     DataFile(Period(2023, Operation(Op2023, "Day=\"1\" Month=\"1\"")) + "<Period><Category ID=\"" + Category1 +
              "\"/></Period><Periodz Year=\"2022\"/>"),
     nullptr},
    // An attribute written twice is read as the first copy by some readers and as the last by
    // others: what one counted, the save would write as the other read it, or drop.
    // (each grid reads the operations of its own years)
    {"an operation's amount written twice",
     DataFile(Period(2022, Operation(Op2022, "Day=\"1\" Month=\"1\" Fact=\"10\" Fact=\"20\"")) +
              Period(2023, Operation(Op2023, "Day=\"1\" Month=\"1\" Fact=\"10\" Fact=\"20\""))),
     "от 1.1: атрибут \"Fact\" записан дважды в элементе \"Operation\""},
    {"an operation's ID written twice",
     DataFile(Period(2022, Operation(Op2022, "Day=\"2\" Month=\"3\" OperationID=\"{1}\"")) +
              Period(2023, Operation(Op2023, "Day=\"2\" Month=\"3\" OperationID=\"{1}\""))),
     "от 2.3: атрибут \"OperationID\" записан дважды в элементе \"Operation\""},
    {"a period's year written twice",
     QByteArray(DataFile(Period(2022, Operation(Op2022, "Day=\"1\" Month=\"1\""))))
       .replace("Year=\"2022\"", "Year=\"2022\" Year=\"2023\""),
     "(раздел \"MoneyControlData\"): атрибут \"Year\" записан дважды в элементе \"Period\" (Year=\"2022\")"},
    {"zero totals under a damaged name",
     header + "<MoneyControlDatq>" + QByteArray(summary).replace("500", "0") + "</MoneyControlDatq></TallyraFile>",
     nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    DropGrids();
    NewGrids();
    Write(c.xml);
    for (TsxCustomMoneyOperations* grid : {static_cast<TsxCustomMoneyOperations*>(FOperations),
                                           static_cast<TsxCustomMoneyOperations*>(FHistory)}) {
      SCOPED_TRACE(grid->className());
      try {
        grid->LoadData(FFile);
        EXPECT_EQ(c.says, nullptr) << "the file loaded";
      } catch (const EsxFileCorrupt& E) {
        ASSERT_NE(c.says, nullptr) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(QString::fromUtf8(c.says))) << E.Message().toStdString();
      }
    }
  }
}
