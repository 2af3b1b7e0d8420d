// The generic tree-grid loader: which of several configurations of one grid is read and
// what a save leaves, the missing configuration section, the rows that a file brings back,
// the classes it names, and the documents a save merges into.

#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxTreeRow.h"
#include "persistence/sxTreeGridLoader.h"
#include "persistence/sxXMLLimits.h"
#include "support/sxTestSupport.h"

#include <QWidget>
#include <QElapsedTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

class TestLoader : public TsxTreeGridLoader
{
public:
  TestLoader(TsxTreeGrid* AGrid, bool ALoadMissingRows) : TsxTreeGridLoader(AGrid)
  {
    FLoadMissingRows = ALoadMissingRows;
  }
  QByteArray GetParserVersion() const override { return QByteArrayLiteral("t 1"); }
};

// Fails its configuration's building once its rows and columns are written.
class FailingLoader : public TestLoader
{
public:
  using TestLoader::TestLoader;
  void WriteConfigBody(pugi::xml_node AConfig) override
  {
    TestLoader::WriteConfigBody(AConfig);
    sxNotificator::Error(QStringLiteral("the body fails"));
  }
};

class TreeGridLoader : public testing::Test
{
protected:
  void SetUp() override
  {
    FFile = sxTest::HomeFolder() + QStringLiteral("/data.xml");
    FGrid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
  }
  void TearDown() override
  {
    FGrid->teardown();
    delete FGrid;
    TsxFiles::Clear();
    FParent.reset();
  }

  pugi::xml_document ReadBack()
  {
    TsxFiles::FlushBuffers();
    pugi::xml_document document;
    const QByteArray bytes = sxTest::ReadFile(FFile);
    EXPECT_TRUE(document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    return document;
  }
  QStringList RowCodes() const
  {
    QStringList codes;
    for (int r = 0; r < FGrid->RowCount(); ++r)
      codes << FGrid->GetRow(r)->AppointmentText();
    return codes;
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxTreeGrid* FGrid = nullptr;
  QString FFile;
};

QByteArray Config(const char* AName, const QByteArray& ACategories)
{
  return QByteArray("<GridConfig ConfigName=\"") + AName + "\"><Categories>" + ACategories +
         "</Categories><DataCols/></GridConfig>";
}

} // namespace

TEST_F(TreeGridLoader, OfTwoConfigurationsTheLaterIsReadAndASaveLeavesOne)
{
  sxTest::WriteFile(FFile, "<TallyraFile><Header/><MoneyControlConfig>" +
                             Config("TsxTreeGrid", "<Category Appointment=\"A\"/>") +
                             Config("TsxOtherGrid", "<Category Appointment=\"O\"/>") +
                             Config("tsxtreegrid", "<Category Appointment=\"B\"/>") +
                             "</MoneyControlConfig></TallyraFile>");
  TestLoader loader(FGrid, true);
  loader.LoadGridConfig(FFile);
  EXPECT_EQ(RowCodes(), QStringList({"B"}));

  loader.SaveGridConfig(FFile);
  const pugi::xml_document document = ReadBack();
  const pugi::xml_node section = document.document_element().child("MoneyControlConfig");
  QStringList names;
  for (pugi::xml_node config : section.children("GridConfig"))
    names << QString::fromUtf8(config.attribute("ConfigName").value());
  EXPECT_EQ(names, QStringList({"TsxOtherGrid", "TsxTreeGrid"}));
  EXPECT_TRUE(document.document_element().child("Header"));
  EXPECT_STREQ(section.last_child().child("Categories").child("Category").attribute("Appointment").value(), "B");
}

TEST_F(TreeGridLoader, WithoutTheSectionTheLoadAbortsAndWithoutTheGridsConfigurationItGetsItsDefault)
{
  TestLoader loader(FGrid, true);
  sxTest::WriteFile(FFile, "<TallyraFile><Header/></TallyraFile>");
  try {
    loader.LoadGridConfig(FFile);
    FAIL() << "the load should abort";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Несоответствие структуры файла настроек !"));
  }
  EXPECT_EQ(FGrid->LoadingCount(), 0);
  EXPECT_FALSE(FGrid->IsUpdated());

  TsxFiles::Clear();
  FGrid->AddNewRow(nullptr, nullptr);
  sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig>" + Config("TsxOtherGrid", "") +
                             "</MoneyControlConfig></TallyraFile>");
  loader.LoadGridConfig(FFile);
  EXPECT_EQ(FGrid->RowCount(), 0); // the default layout of a plain tree grid is empty
  EXPECT_TRUE(FGrid->ConfigLoaded());
}

TEST_F(TreeGridLoader, WhichMissingRowsAFileBringsBack)
{
  const struct
  {
    const char* name;
    const char* attributes;
    bool recreated;
  } cases[] = {
    {"no mark", "Appointment=\"X\"", false},
    {"added by the user, whatever the value", "Appointment=\"X\" UserAdd=\"false\"", true},
    {"officially added", "Appointment=\"X\" OffyAdd=\"true\"", true},
    {"officially added and removed", "Appointment=\"X\" OffyAdd=\"true\" OffyRem=\"false\"", false},
    {"removed, but on the keep-loading list",
     "Appointment=\"PORTFOLIO:INVESTMENTS:UNITTRUST:VTB:BALANCED\" OffyAdd=\"true\" OffyRem=\"true\"", true},
    {"no mark, on the keep-loading list", "Appointment=\"portfolio:investments:unittrust:bm:serebr\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig>" +
                               Config("TsxTreeGrid", QByteArray("<Category ") + c.attributes + "/>") +
                               "</MoneyControlConfig></TallyraFile>");
    TestLoader loader(FGrid, false);
    loader.LoadGridConfig(FFile);
    EXPECT_EQ(FGrid->RowCount(), c.recreated ? 1 : 0);
  }
}

TEST_F(TreeGridLoader, AnUnknownRowClassFailsTheLoadAndTheGridKeepsItsRows)
{
  const int index = FGrid->AddNewRow(nullptr, nullptr);
  FGrid->GetRow(index)->SetAppointment(QByteArray("KEPT"));
  sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig>" +
                             Config("TsxTreeGrid", "<Category Appointment=\"N\" UserAdd=\"true\" "
                                                   "RowClassName=\"TsxNoSuchRow\"/>") +
                             "</MoneyControlConfig></TallyraFile>");
  TestLoader loader(FGrid, false);
  try {
    loader.LoadGridConfig(FFile);
    FAIL() << "the load should fail";
  } catch (const EsxFileCorrupt& E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral("TsxNoSuchRow")));
    EXPECT_TRUE(E.Message().contains(QStringLiteral("MoneyControlConfig")));
  }
  EXPECT_EQ(RowCodes(), QStringList({"KEPT"}));
}

TEST_F(TreeGridLoader, ASaveWrapsAForeignRootAndWritesColumnsFromTheLast)
{
  sxTest::WriteFile(FFile, "<OldRoot><Kept/></OldRoot>");
  for (const char* code : {"C1", "C2", "C3"})
    FGrid->GetCol(FGrid->AddNewCol(nullptr))->SetAppointment(QByteArray(code));
  const int parent = FGrid->AddNewRow(nullptr, nullptr);
  FGrid->GetRow(parent)->SetAppointment(QByteArray("P"));
  FGrid->GetRow(FGrid->AddNewRow(nullptr, FGrid->GetRow(parent)))->SetAppointment(QByteArray("P:C"));
  TestLoader loader(FGrid, true);
  loader.SaveGridConfig(FFile);

  const pugi::xml_document document = ReadBack();
  const pugi::xml_node root = document.document_element();
  EXPECT_STREQ(root.name(), "TallyraFile");
  EXPECT_TRUE(root.child("OldRoot").child("Kept"));
  const pugi::xml_node config = root.child("MoneyControlConfig").child("GridConfig");
  QStringList cols;
  for (pugi::xml_node col : config.child("DataCols").children("DataCol"))
    cols << QString::fromUtf8(col.attribute("Appointment").value());
  EXPECT_EQ(cols, QStringList({"C3", "C2", "C1"}));
  const pugi::xml_node top = config.child("Categories").find_child_by_attribute("Category", "Appointment", "P");
  EXPECT_STREQ(top.attribute("Appointment").value(), "P");
  EXPECT_STREQ(top.child("Category").attribute("Appointment").value(), "P:C");
  EXPECT_STREQ(top.attribute("Collapsed").value(), "false");

  // Read back into an empty grid, the columns and the nested row come back in order.
  FGrid->ClearGrid();
  loader.LoadGridConfig(FFile);
  auto* child = dynamic_cast<TsxTreeRow*>(FGrid->RowByAppointment(QByteArray("P:C")));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->ParentRow(), FGrid->RowByAppointment(QByteArray("P")));
  EXPECT_EQ(RowCodes().indexOf(QStringLiteral("P")), RowCodes().indexOf(QStringLiteral("P:C")) - 1);
}

// Categories nest as deep as the user makes them, and the rows are written and read again by
// recursion. A tree as deep as a file may nest comes back whole; one level more is refused at
// the save, with the reason, and the file keeps what it held.
TEST_F(TreeGridLoader, ATreeAsDeepAsAFileMayNestComesBackAndOneLevelMoreIsNotSaved)
{
  // The file's root, the settings' section, the grid's configuration and its categories.
  constexpr int cAboveRows = 4;
  TestLoader loader(FGrid, true);
  TsxCustomRow* deepest = nullptr;
  int rows = 0;
  const auto nestTo = [&](int ARows) {
    for (; rows < ARows; ++rows) {
      deepest = FGrid->GetRow(FGrid->AddNewRow(nullptr, deepest));
      deepest->SetAppointment(QByteArray("R") + QByteArray::number(rows));
    }
  };
  nestTo(sxXMLLimits::MaxDepth - cAboveRows);
  loader.SaveGridConfig(FFile);
  TsxFiles::FlushBuffers();
  const QByteArray saved = sxTest::ReadFile(FFile);

  FGrid->ClearGrid();
  loader.LoadGridConfig(FFile);
  const QByteArray last = "R" + QByteArray::number(sxXMLLimits::MaxDepth - cAboveRows - 1);
  auto* read = dynamic_cast<TsxTreeRow*>(FGrid->RowByAppointment(last));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(FGrid->RowCount(), sxXMLLimits::MaxDepth - cAboveRows);
  EXPECT_EQ(read->ParentRow()->AppointmentText(), QStringLiteral("R%1").arg(sxXMLLimits::MaxDepth - cAboveRows - 2));

  deepest = read;
  nestTo(sxXMLLimits::MaxDepth - cAboveRows + 1);
  // The cached document is written when the buffers are flushed.
  try {
    loader.SaveGridConfig(FFile);
    TsxFiles::FlushBuffers();
    ADD_FAILURE() << "saved";
  } catch (const EsxDataModificationError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Файл данных не сохранён: при следующем запуске программа не смогла бы его "
                                          "открыть: элементы вложены глубже 256 уровней."));
  }
  EXPECT_EQ(sxTest::ReadFile(FFile), saved);
  TsxFiles::DiscardFile(FFile);
}

// Rows of one code with different IDs each read into a row of their own, the later under a
// code that no row and no element has; a save writes those codes and the next load reads the
// same rows under them, nothing left to rename.
TEST_F(TreeGridLoader, RowsOfOneCodeEachGetACodeOfTheirOwnThatTheNextLoadKeeps)
{
  const auto row = [](const char* ACode, int AID, const QByteArray& AInside = QByteArray()) {
    const QByteArray attributes = QByteArray("<Category UserAdd=\"true\" Appointment=\"") + ACode +
                                  "\" ID=\"{00000000-0000-0000-0000-0000000000" + QByteArray::number(AID).rightJustified(2, '0') + "}\"";
    return AInside.isEmpty() ? attributes + "/>" : attributes + ">" + AInside + "</Category>";
  };
  const struct
  {
    const char* Name;
    QByteArray Categories;
    QStringList Codes; // "code id", in the grid's order
  } cases[] = {
    {"three rows of one code", row("A", 1) + row("A", 2) + row("A", 3), {"A 1", "A:2 2", "A:3 3"}},
    {"a row whose code ends in \":2\" already", row("A", 1) + row("A", 2) + row("A:2", 9),
     {"A 1", "A:3 2", "A:2 9"}},
    {"groups of one code whose children collide", row("P", 1, row("P:C", 3)) + row("P", 2, row("P:C", 4)),
     {"P 1", "P:C 3", "P:2 2", "P:C:2 4"}},
    {"one row written three times", row("A", 1) + row("A", 1) + row("A", 1), {"A 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxFiles::Clear();
    FGrid->ClearGrid();
    sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig>" + Config("TsxTreeGrid", c.Categories) +
                               "</MoneyControlConfig></TallyraFile>");
    TestLoader loader(FGrid, true);
    const auto codes = [&] {
      QStringList read;
      for (int r = 0; r < FGrid->RowCount(); ++r)
        read << FGrid->GetRow(r)->AppointmentText() + QLatin1Char(' ') +
                  QString::number(FGrid->GetRow(r)->ID().toString().mid(25, 12).toInt());
      return read;
    };
    loader.LoadGridConfig(FFile);
    EXPECT_EQ(codes().join(u'|').toStdString(), c.Codes.join(u'|').toStdString());
    loader.SaveGridConfig(FFile);
    TsxFiles::FlushBuffers();
    FGrid->ClearGrid();
    loader.LoadGridConfig(FFile);
    EXPECT_EQ(codes().join(u'|').toStdString(), c.Codes.join(u'|').toStdString()) << "after a save";
    EXPECT_TRUE(loader.RowNotes().isEmpty());
  }
}

// A damaged or hostile file of ten thousand rows of one code reads in about the time of ten
// thousand rows of different codes (a quarter of a second here), not in minutes: the bound is
// forty times that, which a busy machine keeps and a search for numbers from the start misses.
TEST_F(TreeGridLoader, TenThousandRowsOfOneCodeReadInLinearTime)
{
  constexpr int cRows = 10000;
  QByteArray rows;
  for (int i = 0; i < cRows; ++i)
    rows += "<Category UserAdd=\"true\" Appointment=\"A\" ID=\"" +
            QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1() + "\"/>";
  sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig>" + Config("TsxTreeGrid", rows) +
                             "</MoneyControlConfig></TallyraFile>");
  TestLoader loader(FGrid, true);
  QElapsedTimer timer;
  timer.start();
  loader.LoadGridConfig(FFile);
  EXPECT_LT(timer.elapsed(), 10000);
  ASSERT_EQ(FGrid->RowCount(), cRows);
  EXPECT_EQ(FGrid->GetRow(cRows - 1)->AppointmentText(), QStringLiteral("A:%1").arg(cRows));
  EXPECT_EQ(loader.RowNotes().size(), cRows - 1);
}

// A predefined row that nothing points to, written before a row of its code that an operation
// points to: the row read is the second's alone (its ID, its title, its settings), made though only the first
// said that the file brings the code back.
TEST_F(TreeGridLoader, AnEmptyDuplicateBeforeTheUsedRowOfItsCodeIsPassedOver)
{
  sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig>" +
                             Config("TsxTreeGrid", "<Category OffyAdd=\"true\" Collapsed=\"true\" Title=\"Пустая\" Appointment=\"A\" "
                                                   "ID=\"{00000000-0000-0000-0000-000000000001}\"/>"
                                                   "<Category Title=\"Своя\" Appointment=\"A\" "
                                                   "ID=\"{00000000-0000-0000-0000-000000000002}\"/>") +
                             "</MoneyControlConfig><Data><Operation AccountID=\"{00000000-0000-0000-0000-000000000002}\"/>"
                             "</Data></TallyraFile>");
  TestLoader loader(FGrid, false);
  loader.LoadGridConfig(FFile);
  ASSERT_EQ(FGrid->RowCount(), 1);
  EXPECT_EQ(FGrid->GetRow(0)->ID().toString(QUuid::WithBraces), QStringLiteral("{00000000-0000-0000-0000-000000000002}"));
  EXPECT_EQ(FGrid->GetRow(0)->AppointmentText(), QStringLiteral("A"));
  EXPECT_EQ(FGrid->GetRow(0)->StoredTitle(), QStringLiteral("Своя"));
  auto* row = dynamic_cast<TsxTreeRow*>(FGrid->GetRow(0));
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->Collapsed()) << "nothing of the passed-over row sticks";
}

// The same, but the first row is written again without its ID and with a nested row there: it
// is no empty duplicate, and each row keeps what it holds, the later under a code of its own.
TEST_F(TreeGridLoader, ARowWrittenAgainWithNestedRowsIsNoEmptyDuplicate)
{
  sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig>" +
                             Config("TsxTreeGrid", "<Category OffyAdd=\"true\" Appointment=\"A\" "
                                                   "ID=\"{00000000-0000-0000-0000-000000000001}\"/>"
                                                   "<Category OffyAdd=\"true\" Appointment=\"A\">"
                                                   "<Category UserAdd=\"true\" Appointment=\"A:C\" "
                                                   "ID=\"{00000000-0000-0000-0000-000000000003}\"/></Category>"
                                                   "<Category Appointment=\"A\" "
                                                   "ID=\"{00000000-0000-0000-0000-000000000002}\"/>") +
                             "</MoneyControlConfig><Data><Operation AccountID=\"{00000000-0000-0000-0000-000000000002}\"/>"
                             "</Data></TallyraFile>");
  TestLoader loader(FGrid, false);
  loader.LoadGridConfig(FFile);
  QStringList read;
  for (int r = 0; r < FGrid->RowCount(); ++r)
    read << FGrid->GetRow(r)->AppointmentText() + QLatin1Char(' ') + FGrid->GetRow(r)->ID().toString().mid(36, 1);
  EXPECT_EQ(read.join(u'|').toStdString(), "A 1|A:C 3|A:2 2");
}

// A configuration whose building fails leaves the file's document as it was: no part of the
// new one, the older one still there, no settings section where there was none.
TEST_F(TreeGridLoader, AConfigurationThatFailsOnTheWayLeavesTheDocumentAsItWas)
{
  const QByteArray files[] = {
    "<TallyraFile><MoneyControlConfig>" + Config("TsxTreeGrid", "<Category Appointment=\"A\"/>") +
      "</MoneyControlConfig></TallyraFile>",
    "<TallyraFile><Header/></TallyraFile>"};
  sxTest::WriteFile(FFile, files[0]);
  TestLoader reader(FGrid, true);
  reader.LoadGridConfig(FFile);
  ASSERT_EQ(RowCodes(), QStringList({"A"}));
  for (const QByteArray& file : files) {
    TsxFiles::Clear();
    sxTest::WriteFile(FFile, file);
    const auto text = [this] {
      TsxXMLDocument document;
      EXPECT_TRUE(TsxFiles::LoadFrom(document, FFile));
      std::ostringstream out;
      document->save(out);
      return out.str();
    };
    const std::string before = text();

    FailingLoader loader(FGrid, true);
    EXPECT_THROW(loader.SaveGridConfig(FFile), std::exception) << file.constData();
    EXPECT_EQ(text(), before) << file.constData();
  }
}
