// The money-control loader: the yearly totals a save replaces and those it keeps, the
// incoming totals read from the years not shown (older files' "Value" included), the missing
// configuration section, and the values last used for a category.

#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "grid/sxCustomNode.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "pages/sxEventRelays.h"
#include "persistence/sxMoneyControlLoader.h"
#include "persistence/sxXMLLimits.h"
#include "support/sxTestSupport.h"

#include <QFile>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

const char* const CategoryID = "{22222222-2222-2222-2222-222222222222}";

using sxTest::Date;

class MoneyControlLoader : public testing::Test
{
protected:
  void SetUp() override
  {
    FController->SetCurrentPeriodValue(2023);
    FFile = sxTest::HomeFolder() + QStringLiteral("/data.xml");
    FControl = TsxCustomGrid::Create<TsxMoneyControl>(FParent.get());
    FControl->SetPeriodController(FController.get());
    FControl->ClearGrid();
  }
  void TearDown() override
  {
    FControl->teardown();
    delete FControl;
    TsxFiles::Clear();
    FParent.reset();
    sxEventRelays::Reset(); // the grids are gone: so are their subscriptions
  }

  // A category deep enough for its period cells to add into its year totals, given the ID.
  TsxConfigurableMoneyCategoryRow* Category()
  {
    for (int r = 0; r < FControl->RowCount(); ++r)
      if (auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(FControl->GetRow(r));
          row && row->Level() >= 3 && !row->HasChildRows()) {
        row->SetID(QUuid::fromString(QLatin1String(CategoryID)));
        return row;
      }
    return nullptr;
  }
  double Value(TsxCustomRow* ARow, TsxCustomCol* ACol) const { return ARow->GetNode(ACol->GetIndex())->Value(); }

  pugi::xml_document ReadBack()
  {
    TsxFiles::FlushBuffers();
    pugi::xml_document document;
    const QByteArray bytes = sxTest::ReadFile(FFile);
    EXPECT_TRUE(document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    return document;
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> FController = std::make_unique<TsxPeriodController>();
  TsxMoneyControl* FControl = nullptr;
  QString FFile;
};

QByteArray Totals(const char* AYear, const char* AAttributes)
{
  return QByteArray("<TotalsOfYear Year=\"") + AYear + "\" " + AAttributes + "/>";
}

// Closes the category's element and opens another of ID AID (for the totals that follow).
QByteArray SecondElement(const QByteArray& AID)
{
  return "</Category><Category ID=\"" + AID + "\">";
}

QByteArray SummaryFile(const QByteArray& ATotals)
{
  return QByteArray("<TallyraFile><MoneyControlData><OperationsSummary><TemporalData ParserVersion=\"mc 1.0.0.1\">"
                    "<Category ID=\"") +
         CategoryID + "\">" + ATotals + "</Category></TemporalData></OperationsSummary></MoneyControlData></TallyraFile>";
}

} // namespace

TEST_F(MoneyControlLoader, ASaveReplacesTheShownYearsTotalsAndKeepsTheOthers)
{
  TsxConfigurableMoneyCategoryRow* row = Category();
  ASSERT_NE(row, nullptr);
  sxTest::WriteFile(FFile, SummaryFile(Totals("2022", "FactValue=\"100\" PlanValue=\"0\"") +
                                       Totals("2023", "FactValue=\"50\" PlanValue=\"0\"") +
                                       Totals("2021", "Value=\"30\"") + Totals("x", "FactValue=\"1000\"")));
  FControl->LoadData(FFile);
  TsxMoneyControlGridColumns* columns = FControl->Columns();
  // The years not shown feed the incoming totals; an older file's "Value" is a fact.
  EXPECT_EQ(Value(row, columns->IncomingTotals()), 130);
  EXPECT_EQ(Value(row, columns->IncomingTotalsPlan()), 0);
  EXPECT_FALSE(FControl->DataWasEmptyOnLoad());

  const int planCol = columns->PeriodCol(true, Date(2023, 3, 1));
  ASSERT_GT(planCol, 0);
  row->GetNode(planCol)->SetValue(70);
  ASSERT_EQ(Value(row, columns->YearTotalsPlan()), 70);
  FControl->SaveData(FFile);

  const pugi::xml_document saved = ReadBack(); // the nodes below live as long as it does
  const pugi::xml_node category = saved.document_element()
                                    .child("MoneyControlData")
                                    .child("OperationsSummary")
                                    .child("TemporalData")
                                    .find_child_by_attribute("Category", "ID", CategoryID);
  const pugi::xml_node y2022 = category.find_child_by_attribute("TotalsOfYear", "Year", "2022");
  EXPECT_STREQ(y2022.attribute("FactValue").value(), "100");
  const pugi::xml_node y2023 = category.find_child_by_attribute("TotalsOfYear", "Year", "2023");
  EXPECT_STREQ(y2023.attribute("FactValue").value(), "0");
  EXPECT_STREQ(y2023.attribute("PlanValue").value(), "70");
  EXPECT_TRUE(category.find_child_by_attribute("TotalsOfYear", "Year", "2021"));
  int count2023 = 0;
  for (pugi::xml_node totals : category.children("TotalsOfYear"))
    count2023 += QByteArray(totals.attribute("Year").value()) == "2023";
  EXPECT_EQ(count2023, 1);
}

TEST_F(MoneyControlLoader, AnUnreadableTotalFailsTheLoadNamingTheSection)
{
  // Only a total the load adds up fails it; one it never reads is passed over.
  const struct
  {
    const char* name;
    bool withRow; // the category has a row in the grid
    QByteArray totals;
    bool fails;
  } cases[] = {
    {"a past year's total", true, Totals("2022", "FactValue=\"1O0\""), true},
    {"a plan total", true, Totals("2022", "FactValue=\"1\" PlanValue=\"abc\""), true},
    {"an older version's total", true, Totals("2022", "Value=\"1O0\""), true},
    {"a category without a row", false, Totals("2022", "FactValue=\"1O0\""), false},
    {"the year shown, which the operations give", true, Totals("2023", "FactValue=\"1O0\""), false},
    {"a year that is no year", true, Totals("x", "FactValue=\"1O0\""), false},
    {"an older value beside the fact total", true, Totals("2022", "FactValue=\"7\" Value=\"1O0\""), false},
    {"a child that is no total", true, "<Note Year=\"2022\" FactValue=\"1O0\"/>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    FControl->ClearGrid();
    if (c.withRow) {
      ASSERT_NE(Category(), nullptr);
    }
    sxTest::WriteFile(FFile, SummaryFile(c.totals));
    try {
      FControl->LoadData(FFile);
      EXPECT_FALSE(c.fails) << "the load should fail";
    } catch (const EsxFileCorrupt& E) {
      EXPECT_TRUE(c.fails) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QStringLiteral("OperationsSummary")));
    }
  }
}

// A total past what any amount reaches (1e308 summed to infinity, 1e300 showed 301 digits) or
// a year past the last a date can have fails the load naming the section and the attribute;
// the neighbours load.
TEST_F(MoneyControlLoader, ATotalOrAYearNoFileCanMeanFailsTheLoadNamingItsAttribute)
{
  const struct
  {
    const char* name;
    bool withRow;
    QByteArray totals;
    const char* refused; // nullptr: the file loads
  } cases[] = {
    {"a fact total no sum can hold", true,
     Totals("2022", "FactValue=\"1e308\"") + Totals("2021", "FactValue=\"1e308\""), "FactValue"},
    {"a plan total of 301 digits", true, Totals("2022", "PlanValue=\"1e300\""), "PlanValue"},
    {"an older version's total past the limit", true, Totals("2022", "Value=\"-1e24\""), "Value"},
    {"the largest total", true, Totals("2022", "FactValue=\"9.99e23\" PlanValue=\"-999999999999999\""), nullptr},
    // The sum of two of the largest amounts an operation may hold.
    {"a total past one amount's limit", true, Totals("2022", "FactValue=\"1999999999999998\""), nullptr},
    {"year 10000", true, Totals("10000", "FactValue=\"1\""), "Year"},
    {"year 10000 of a category without a row", false, Totals("10000", "FactValue=\"1\""), "Year"},
    {"year 9999", true, Totals("9999", "FactValue=\"1\""), nullptr},
    {"year 1", true, Totals("1", "FactValue=\"1\""), nullptr},
    // A year's totals written twice would count twice.
    {"a past year's totals twice", true, Totals("2022", "FactValue=\"1\"") + Totals("2022", "PlanValue=\"1\""), "Year"},
    {"\"02022\" beside \"2022\"", true, Totals("02022", "FactValue=\"1\"") + Totals("2022", "FactValue=\"1\""),
     "Year"},
    {"two years", true, Totals("2021", "FactValue=\"1\"") + Totals("2022", "FactValue=\"1\""), nullptr},
    // The category again in an element of its own.
    {"a past year's totals in two elements of the category", true,
     Totals("2022", "FactValue=\"1\"") + SecondElement(CategoryID) + Totals("2022", "PlanValue=\"1\""), "Year"},
    {"two years in two elements of the category", true,
     Totals("2021", "FactValue=\"1\"") + SecondElement(CategoryID) + Totals("2022", "FactValue=\"1\""), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    FControl->ClearGrid();
    if (c.withRow) {
      ASSERT_NE(Category(), nullptr);
    }
    sxTest::WriteFile(FFile, SummaryFile(c.totals));
    try {
      FControl->LoadData(FFile);
      EXPECT_EQ(c.refused, nullptr) << "the load should fail";
    } catch (const EsxFileCorrupt& E) {
      ASSERT_NE(c.refused, nullptr) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QStringLiteral("OperationsSummary"))) << E.Message().toStdString();
      EXPECT_TRUE(E.Message().contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.refused))))
        << E.Message().toStdString();
    }
  }
}

TEST_F(MoneyControlLoader, AFileWithoutTheConfigurationSectionAbortsTheLoad)
{
  sxTest::WriteFile(FFile, "<TallyraFile><Header/></TallyraFile>");
  QString message;
  FControl->SetOnLoadAborted([&](QObject*, const QString&, std::exception_ptr E) {
    try {
      std::rethrow_exception(E);
    } catch (const EsxException& e) {
      message = e.Message();
    }
  });
  FControl->LoadConfig(FFile);
  EXPECT_EQ(message, QStringLiteral("Несоответствие структуры файла настроек !"));
}

TEST_F(MoneyControlLoader, TheValuesLastUsedForACategoryComeBack)
{
  TsxConfigurableMoneyCategoryRow* row = Category();
  ASSERT_NE(row, nullptr);
  const QByteArray code = row->Appointment();
  const struct
  {
    const char* name;
    const char* attributes;
    TsxOperationAttributes expected;
  } cases[] = {
    {"no attributes", "Attributes=\"0\" AccountID=\"{33333333-3333-3333-3333-333333333333}\"", {}},
    {"attributes that are no number leave the set empty", "Attributes=\"atrTags\"", {}},
    {"bits 0 and 3",
     "Attributes=\"9\"",
     {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrTags}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TsxFiles::Clear();
    sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyControl\">"
                             "<Categories><Category Appointment=\"" +
                               code + "\"><LastUsed " + c.attributes +
                               "/></Category></Categories><DataCols/></GridConfig></MoneyControlConfig></TallyraFile>");
    FControl->LoadConfig(FFile);
    auto* loaded = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(FControl->RowByAppointment(code));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->LastUsed().Attributes, c.expected);
  }
  // A day last used is one of a month (0 or empty: none); another fails the load naming it.
  const struct
  {
    const char* attributes;
    const char* refused;
    std::uint16_t factDay, planDay;
  } days[] = {
    {"FactDay=\"31\" PlanDay=\"1\" AccountID=\"{44444444-4444-4444-4444-444444444444}\"", nullptr, 31, 1}, {"FactDay=\"\" PlanDay=\"0\"", nullptr, 0, 0},
    {"FactDay=\"32\"", "FactDay", 0, 0},   {"PlanDay=\"255\"", "PlanDay", 0, 0}, {"FactDay=\"-1\"", "FactDay", 0, 0},
  };
  for (const auto& d : days) {
    SCOPED_TRACE(d.attributes);
    TsxFiles::Clear();
    sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyControl\">"
                             "<Categories><Category Appointment=\"" +
                               code + "\"><LastUsed " + d.attributes +
                               "/></Category></Categories><DataCols/></GridConfig></MoneyControlConfig></TallyraFile>");
    QString message;
    FControl->SetOnLoadAborted([&](QObject*, const QString&, std::exception_ptr E) {
      try {
        std::rethrow_exception(E);
      } catch (const EsxFileCorrupt& e) {
        message = e.Message();
      }
    });
    FControl->LoadConfig(FFile);
    FControl->SetOnLoadAborted(nullptr);
    if (d.refused) {
      EXPECT_TRUE(message.contains(QStringLiteral("MoneyControlConfig"))) << message.toStdString();
      EXPECT_TRUE(message.contains(QStringLiteral("\"%1\"").arg(QLatin1String(d.refused)))) << message.toStdString();
      continue;
    }
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    auto* loaded = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(FControl->RowByAppointment(code));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->LastUsed().FactDay, d.factDay);
    EXPECT_EQ(loaded->LastUsed().PlanDay, d.planDay);
  }
  // And what a save writes reads back the same.
  TsxFiles::Clear();
  sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyControl\">"
                           "<Categories><Category Appointment=\"" +
                             code + "\"><LastUsed Attributes=\"9\"/></Category></Categories><DataCols/></GridConfig>"
                                    "</MoneyControlConfig></TallyraFile>");
  FControl->LoadConfig(FFile);
  FControl->SaveConfig(FFile);
  TsxFiles::Clear();
  FControl->LoadConfig(FFile);
  auto* again = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(FControl->RowByAppointment(code));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->LastUsed().Attributes, (TsxOperationAttributes{TsxOperationAttribute::atrAccount,
                                                                  TsxOperationAttribute::atrTags}));
}

// A category the user removed is entered in the register of removed rows when the file loads
// (so that its leftover operations are set aside), under its ID with its appointment, once.
// A category's settings ("LastUsed", "UserConfig") stand a level below it, and a save writes
// every category where the grid holds it, a default one at its place in the tree, wherever the
// file nested it: the load takes a category only where the save can write it with its settings.
// Here the chain of added categories stands two levels higher in the file than in the save. Its
// deepest category one level short of the bound loads, takes the values last used and is saved
// and read again; one at the bound is refused as it is read, naming it.
TEST_F(MoneyControlLoader, ACategoryIsTakenOnlyWhereItsSettingsCanBeWrittenBelowIt)
{
  TsxConfigurableMoneyCategoryRow* row = Category();
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->Level(), 3);
  // The file's root, the settings, the grid's configuration and "Categories", then the row's
  // place in the tree: the depth at which the chain's first category is written.
  const int firstWritten = 4 + row->Level() + 1;
  for (const int deepest : {sxXMLLimits::MaxDepth - 1, sxXMLLimits::MaxDepth}) {
    SCOPED_TRACE(deepest);
    TsxFiles::Clear();
    FControl->ClearGrid();
    QByteArray chain;
    for (int depth = firstWritten; depth <= deepest; ++depth)
      chain += "<Category ID=\"" + QUuid(depth, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0).toString().toLatin1() + "\" Title=\"Д" +
               QByteArray::number(depth) + "\" UserAdd=\"true\">";
    chain += QByteArray("</Category>").repeated(deepest - firstWritten + 1);
    sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyControl\">"
                             "<Categories><Category Appointment=\"" +
                               row->Appointment() + "\">" + chain +
                               "</Category></Categories><DataCols/></GridConfig></MoneyControlConfig></TallyraFile>");
    const QUuid deepestID(deepest, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (deepest == sxXMLLimits::MaxDepth) {
      try {
        FControl->LoadConfig(FFile);
        ADD_FAILURE() << "loaded";
      } catch (const EsxFileCorrupt& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("категория \"Д256\""))) << E.Message().toStdString();
      }
      continue;
    }
    FControl->LoadConfig(FFile);
    auto* leaf = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(FControl->RowByID(deepestID));
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(leaf->Level(), deepest - 4);
    const QUuid account = QUuid::fromString(QLatin1String("{33333333-3333-3333-3333-333333333333}"));
    TsxOperationEditLastUsedData used = leaf->LastUsed();
    used.AccountID = account;
    leaf->SetLastUsed(used);
    FControl->SaveConfig(FFile);
    TsxFiles::FlushBuffers();
    TsxFiles::Clear();
    FControl->ClearGrid();
    FControl->LoadConfig(FFile);
    leaf = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(FControl->RowByID(deepestID));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->LastUsed().AccountID, account);
  }
}

TEST_F(MoneyControlLoader, ACategoryTheUserRemovedEntersTheRegisterOfRemovedRows)
{
  TsxConfigurableMoneyCategoryRow* row = Category();
  ASSERT_NE(row, nullptr);
  const QByteArray code = row->Appointment();
  const char* const id = "{44444444-4444-4444-4444-444444444444}";
  sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyControl\">"
                           "<Categories><Category ID=\"" +
                             QByteArray(id) + "\" Appointment=\"" + code +
                             "\" UserRem=\"true\"/></Categories><DataCols/></GridConfig></MoneyControlConfig>"
                             "</TallyraFile>");
  FControl->LoadConfig(FFile);
  const QUuid removed = QUuid::fromString(QLatin1String(id));
  ASSERT_TRUE(FControl->RemByUserCategories().contains(removed));
  EXPECT_EQ(FControl->RemByUserCategories().value(removed), code);
  auto* loaded = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(FControl->RowByID(removed));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->UserbyRemoved());

  // The next file keeps the category: its operations are counted again, not set aside.
  const QString next = sxTest::HomeFolder() + QStringLiteral("/next.xml");
  sxTest::WriteFile(next, "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyControl\">"
                           "<Categories><Category ID=\"" +
                             QByteArray(id) + "\" Appointment=\"" + code +
                             "\"/></Categories><DataCols/></GridConfig></MoneyControlConfig></TallyraFile>");
  FControl->LoadConfig(next);
  EXPECT_FALSE(FControl->RemByUserCategories().contains(removed));
}

// The child a group's new operation goes to when none is chosen (a new file sets "Питание" and
// its "Овощи, зелень") comes back with the configuration, which rebuilds the rows.
TEST_F(MoneyControlLoader, AGroupsDefaultItemComesBack)
{
  TsxMoneyGroupExpenses* expenses = FControl->Expenses();
  ASSERT_NE(expenses, nullptr);
  TsxMoneyCategoryGroup* kind = expenses->Kind(3);
  ASSERT_NE(kind, nullptr);
  ASSERT_NE(kind->Unknown(), nullptr);
  expenses->SetDefaultItem(kind);
  kind->SetDefaultItem(kind->Unknown());
  const QByteArray kindCode = kind->Appointment();
  const QByteArray itemCode = kind->Unknown()->Appointment();
  FControl->SaveConfig(FFile);
  TsxFiles::Clear();
  FControl->LoadConfig(FFile);

  TsxCategoryRow* group = FControl->Expenses();
  auto* loadedKind = dynamic_cast<TsxCategoryRow*>(FControl->RowByAppointment(kindCode));
  ASSERT_NE(loadedKind, nullptr);
  ASSERT_NE(group->DefaultItem(), nullptr);
  EXPECT_EQ(group->DefaultItem()->Appointment(), kindCode);
  ASSERT_NE(loadedKind->DefaultItem(), nullptr);
  EXPECT_EQ(loadedKind->DefaultItem()->Appointment(), itemCode);
}

// A configuration without rows (a new file, a restored backup of an older program) starts from
// the default rows like any other: the rows the user added in the file loaded before, and its
// register of removed rows, are gone.
TEST_F(MoneyControlLoader, AConfigurationWithoutRowsShowsTheDefaultRowsNotThoseOfTheFileBefore)
{
  TsxConfigurableMoneyCategoryRow* row = Category();
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->HasParentRow());
  const QByteArray parent = row->ParentRow()->Appointment();
  const QByteArray code = row->Appointment();
  const int defaultRows = FControl->RowCount();
  const QUuid added = QUuid::fromString(QLatin1String("{55555555-5555-5555-5555-555555555555}"));
  const QUuid removed = QUuid::fromString(QLatin1String("{66666666-6666-6666-6666-666666666666}"));
  const QByteArray before = "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyControl\"><Categories>"
                            "<Category Appointment=\"" +
                            parent + "\"><Category ID=\"" + added.toString().toLatin1() +
                            "\" Title=\"Рыбалка\" UserAdd=\"true\"/><Category ID=\"" + removed.toString().toLatin1() +
                            "\" Appointment=\"" + code +
                            "\" UserRem=\"true\"/></Category></Categories><DataCols/></GridConfig>"
                            "</MoneyControlConfig></TallyraFile>";
  const struct
  {
    const char* Name;
    const char* Config;
  } cases[] = {
    {"no rows, no columns", ""},
    {"columns only", "<DataCols/>"},
    {"rows without columns", "<Categories/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    sxTest::WriteFile(FFile, before);
    FControl->LoadConfig(FFile);
    ASSERT_NE(FControl->RowByID(added), nullptr);
    ASSERT_TRUE(FControl->RemByUserCategories().contains(removed));

    const QString next = sxTest::HomeFolder() + QStringLiteral("/next.xml");
    sxTest::WriteFile(next, QByteArray("<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxMoneyControl\">") +
                              c.Config + "</GridConfig></MoneyControlConfig></TallyraFile>");
    FControl->LoadConfig(next);
    EXPECT_EQ(FControl->RowByID(added), nullptr);
    EXPECT_EQ(FControl->RowCount(), defaultRows);
    EXPECT_TRUE(FControl->RemByUserCategories().isEmpty());
    ASSERT_NE(FControl->RowByAppointment(code), nullptr);
    EXPECT_FALSE(dynamic_cast<TsxConfigurableMoneyCategoryRow*>(FControl->RowByAppointment(code))->UserbyRemoved());
  }
}

// A year's total is the sum of its months as the doubles add up; the file keeps it to the
// kopeck, as the reader makes it again from the operations in whatever order it adds them.
TEST_F(MoneyControlLoader, AYearsTotalIsWrittenToTheKopeckNotWithTheTailOfItsSum)
{
  struct TsxCase
  {
    const char* Name;
    double January, February;
    const char* Written;
  };
  const TsxCase cases[] = {
    {"a sum with a binary tail", 0.1, 0.2, "0.3"},
    {"an expense total with a tail", -0.2, -0.1, "-0.3"},
    {"kopecks that add up exactly", 9000.3, 711.2, "9711.5"},
    {"whole roubles", 120000, 455, "120455"},
  };
  TsxConfigurableMoneyCategoryRow* row = Category();
  ASSERT_NE(row, nullptr);
  TsxMoneyControlGridColumns* columns = FControl->Columns();
  for (const TsxCase& c : cases) {
    row->GetNode(columns->PeriodCol(false, Date(2023, 1, 1)))->SetValue(c.January);
    row->GetNode(columns->PeriodCol(false, Date(2023, 2, 1)))->SetValue(c.February);
    FControl->SaveData(FFile);
    const pugi::xml_document saved = ReadBack();
    const pugi::xml_node totals = saved.document_element()
                                    .child("MoneyControlData")
                                    .child("OperationsSummary")
                                    .child("TemporalData")
                                    .find_child_by_attribute("Category", "ID", CategoryID)
                                    .find_child_by_attribute("TotalsOfYear", "Year", "2023");
    EXPECT_STREQ(totals.attribute("FactValue").value(), c.Written) << c.Name;
  }
}

// A year's total is written only when the next load reads it back: at the bound (1e24) and
// past it, either sign, infinity and what is no number, the year's fact and plan are both left
// out (the operations give the year again), and the file still loads; just below the bound the
// total is written and comes back as the incoming total of a later year.
TEST_F(MoneyControlLoader, AYearsTotalIsWrittenOnlyWhenTheNextLoadReadsItBack)
{
  const double below = std::nextafter(1e24, 0.0);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    const char* Name;
    double Fact, Plan;
    bool Written;
  } cases[] = {
    {"just below the bound", below, 0, true},
    {"a negative total just below it", -below, 0, true},
    {"a plan just below it", 0, below, true},
    {"the bound", 1e24, 0, false},
    {"the bound, negative", -1e24, 0, false},
    {"the next double past the bound", std::nextafter(1e24, inf), 0, false},
    {"a plan past the bound beside a fact", 100, 2e24, false},
    {"a fact past the bound beside a plan", -2e24, 100, false},
    {"infinity", inf, 0, false},
    {"minus infinity", 0, -inf, false},
    {"no number", nan, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxFiles::Clear();
    QFile::remove(FFile);
    FController->SetCurrentPeriodValue(2023);
    FControl->SetYear(2023);
    FControl->ClearGrid();
    TsxConfigurableMoneyCategoryRow* row = Category();
    ASSERT_NE(row, nullptr);
    TsxMoneyControlGridColumns* columns = FControl->Columns();
    row->GetNode(columns->PeriodCol(false, Date(2023, 1, 1)))->SetValue(c.Fact);
    row->GetNode(columns->PeriodCol(true, Date(2023, 1, 1)))->SetValue(c.Plan);
    FControl->SaveData(FFile);
    const pugi::xml_document saved = ReadBack();
    const pugi::xml_node category = saved.document_element()
                                      .child("MoneyControlData")
                                      .child("OperationsSummary")
                                      .child("TemporalData")
                                      .find_child_by_attribute("Category", "ID", CategoryID);
    EXPECT_EQ(bool(category.find_child_by_attribute("TotalsOfYear", "Year", "2023")), c.Written);
    EXPECT_EQ(bool(category), c.Written) << "a category without totals is not written";

    TsxFiles::Clear();
    FController->SetCurrentPeriodValue(2024);
    FControl->SetYear(2024);
    FControl->ClearGrid();
    row = Category();
    ASSERT_NE(row, nullptr);
    try {
      FControl->LoadData(FFile);
    } catch (const EsxFileCorrupt& E) {
      ADD_FAILURE() << "the file no longer loads: " << E.Message().toStdString();
      continue;
    }
    columns = FControl->Columns();
    EXPECT_EQ(Value(row, columns->IncomingTotals()), c.Written ? c.Fact : 0);
    EXPECT_EQ(Value(row, columns->IncomingTotalsPlan()), c.Written ? c.Plan : 0);
  }
}
