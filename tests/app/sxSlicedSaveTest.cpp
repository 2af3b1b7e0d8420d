// The window's Ctrl+S copies the year shown a slice of rows per turn of the event loop. Whatever
// the user does between the slices, by whatever path it reaches the grid, the file written holds
// one state of the grid; what it does not hold stays marked unsaved. The end of the program, or a
// restore, with turns still to come writes nothing over the pages nor over the restored file.
// After the slices, the save into the cache goes a piece a turn (the header, each grid's
// settings, the data), then the write begins: an edit between these turns is in the file, or
// the file holds a state as one save on the spot would write it; a gate between them makes the
// rest at once. The save's own printing reads the grids without moving the data's stamp.

#include "app/sxDataFileService.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxSaveFixture.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxMoneyOperationsTags.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "core/sxDataChangeStamp.h"
#include "pages/sxCategoryRoutines.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxBackupServiceIntf.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxMoneyOperationsLoader.h"
#include "persistence/sxSafeFileSaver.h"
#include "platform/sxMessageBox.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <sstream>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

// A namespace of its own: the unit may share a batch with the other save tests.
namespace sxSlicedSaveTests {

using Col = TsxMoneyOperationsColumn;

const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};
const QString cBackupName = QStringLiteral("2024-06-19 10.00.00");

// Every operation a data file holds, each as its attributes, in a stable order ("" when the file
// does not open).
std::string StoredOperations(const QString& APath)
{
  pugi::xml_document doc;
  if (!LoadStoredDocument(APath, doc))
    return {};
  std::vector<std::string> operations;
  for (const pugi::xpath_node& found : doc.select_nodes("//Operation")) {
    std::string text;
    for (const pugi::xml_attribute& attribute : found.node().attributes())
      text += std::string(attribute.name()) + "=" + attribute.value() + ";";
    operations.push_back(text);
  }
  std::sort(operations.begin(), operations.end());
  std::string all;
  for (const std::string& operation : operations)
    all += operation + "\n";
  return all;
}

// The settings section of a data file as printed text ("" when the file does not open).
std::string StoredSettings(const QString& APath)
{
  pugi::xml_document doc;
  if (!LoadStoredDocument(APath, doc))
    return {};
  std::ostringstream text;
  doc.document_element().child("MoneyControlConfig").print(text);
  return text.str();
}

class SlicedSaveTest : public TsxSaveFixture
{
public:
  void SetUp() override { MakeFile({300, 10, 20, 40, 80}); }

  // A Ctrl+S begun, the rows of the year collected and its first slice (one row) copied: the
  // rest of its turns still to come.
  void CtrlSOneSliceIn()
  {
    TsxMoneyAppManager::SetSaveSliceRowsForTests(1);
    Manager->StartSave(cAllParts);
    const auto* loader = dynamic_cast<const TsxMoneyOperationsLoader*>(Pages->Operations()->GridLoader());
    ASSERT_NE(loader, nullptr);
    for (int t = 0; t < 100 && loader->SlicedRowsCopied() == 0; ++t)
      QCoreApplication::processEvents();
    ASSERT_EQ(loader->SlicedRowsCopied(), 1u);
    ASSERT_TRUE(Manager->DataFileService()->SaveTurnsPending()) << "the slices were over at once";
  }
  TsxMoneyOperationRow* RowOfSum(double ASum) const
  {
    TsxMoneyOperations* operations = Pages->Operations();
    for (int r = 1; r < operations->RowCount(); ++r) {
      TsxMoneyOperationRow* row = operations->GetOperationRows(r);
      if (!row || row->HasZeroID())
        continue;
      TsxMoneyOperationInfo info;
      operations->GetOperations(r, info);
      if (info.Sum == ASum && info.OperationType != TsxMoneyOperationType::mtpUnknown)
        return row;
    }
    return nullptr;
  }
};

enum class TsxEdit
{
  // the comment typed into its cell (the node's text, not the operation's record)
  edCommentTyped,
  // a tag let go of by every operation that had it (the tag deleted from the directory)
  edTagRemoved,
  // the operation's record written whole, the same sum, another comment
  edRecordWritten,
};

struct TsxEditRow
{
  const char* Name;
  TsxEdit Edit;
};

const TsxEditRow cEditRows[] = {
  {"CommentTyped", TsxEdit::edCommentTyped},
  {"TagRemoved", TsxEdit::edTagRemoved},
  {"RecordWritten", TsxEdit::edRecordWritten},
};

class SlicedSaveEditTest : public SlicedSaveTest, public testing::WithParamInterface<TsxEditRow>
{};

std::string EditName(const testing::TestParamInfo<TsxEditRow>& AInfo)
{
  return AInfo.param.Name;
}

// The edit hits a row the first slice copied: the Ctrl+S either writes it, or leaves the work
// marked unsaved; then a save on the spot writes the very same operations as the file holds.
TEST_P(SlicedSaveEditTest, AnEditOfACopiedRowIsWrittenOrStaysUnsaved)
{
  TsxMoneyOperations* operations = Pages->Operations();
  TsxMoneyOperationRow* row = RowOfSum(300);
  ASSERT_NE(row, nullptr);
  TsxCustomRow* tag = Pages->Tags()->AddTag(QStringLiteral("море"), QString(), QUuid());
  ASSERT_NE(tag, nullptr);
  if (GetParam().Edit == TsxEdit::edTagRemoved) {
    TsxMoneyOperationInfo info;
    operations->GetOperations(operations->RowIndexOf(row), info);
    info.TagList = tag->ID().toString(QUuid::WithBraces).toUpper().toLatin1();
    operations->SetOperations(operations->RowIndexOf(row), info);
    Manager->Save(cAllParts);
    ASSERT_NE(StoredOperations(Path()).find(info.TagList.toStdString()), std::string::npos);
  }
  ASSERT_FALSE(Pages->DataChanged());
  // the 300 is the first row of the year: the first slice copied it
  CtrlSOneSliceIn();
  switch (GetParam().Edit) {
  case TsxEdit::edCommentTyped:
    operations->OperationNode(row, Col::Comments)->SetText(QStringLiteral("обед"));
    break;
  case TsxEdit::edTagRemoved: RemoveTagFromOperationRow(row, tag->ID()); break;
  case TsxEdit::edRecordWritten: {
    TsxMoneyOperationInfo info;
    operations->GetOperations(operations->RowIndexOf(row), info);
    info.Comment = QStringLiteral("ужин");
    operations->SetOperations(operations->RowIndexOf(row), info);
    break;
  }
  }
  ServeUntilSaved();
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  const bool unsaved = Pages->DataChanged();
  const std::string ctrlS = StoredOperations(Path());
  Manager->Save(cAllParts);
  if (!unsaved) {
    EXPECT_EQ(ctrlS, StoredOperations(Path())) << "the edit is neither in the file nor marked unsaved";
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, SlicedSaveEditTest, testing::ValuesIn(cEditRows), EditName);

// The program ends with slices still to come (its window's close made no gate): the save that
// had not begun writes nothing, the file is the one before the Ctrl+S, whole, and nothing of
// the turns runs afterwards over the pages gone.
TEST_F(SlicedSaveTest, TheEndOfTheProgramWithSlicesToComeWritesNothingOverThePagesGone)
{
  const QByteArray before = sxTest::ReadFile(Path());
  AddExpense(5);
  CtrlSOneSliceIn();
  Manager.reset();
  Pages.reset();
  for (int t = 0; t < 5; ++t)
    QCoreApplication::processEvents();
  EXPECT_EQ(sxTest::ReadFile(Path()), before);
}

// A restore with slices still to come: the Ctrl+S is written before the restore replaces the
// file, and nothing of its turns writes over the restored file afterwards.
TEST_F(SlicedSaveTest, ARestoreWithSlicesToComeIsNotWrittenOver)
{
  const QString root = Manager->Supports<IsxBackupService>()->GetBackupRootFolder();
  const QString backup = sxFileSystemRoutines::ConcatPath(root, cBackupName);
  ASSERT_TRUE(QDir().mkpath(backup));
  ASSERT_TRUE(QFile::copy(Path(), sxFileSystemRoutines::ConcatPath(backup, QStringLiteral("iCurrentUserData.idt"))));
  const std::string restored = StoredOperations(Path());
  AddExpense(5);
  CtrlSOneSliceIn();
  Manager->DataFileService()->SetOnConfirmBackupBeforeAction(
    [](TsxDataFileService*, const QString&, int& AAnswer) { AAnswer = IDNO; });
  Manager->SetOnBackupRestoreStarted([](QObject*) { TsxFiles::Clear(); });
  Manager->SetOnBackupRestoreFinished([this](QObject*) {
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  });
  EXPECT_TRUE(Manager->DataFileService()->DoRestoreBackup(nullptr, cBackupName)) << "the restore was refused";
  ServeUntilSaved();
  for (int t = 0; t < 5; ++t)
    QCoreApplication::processEvents();
  EXPECT_FALSE(Manager->DataFileService()->SaveInFlight());
  EXPECT_EQ(StoredOperations(Path()), restored);
  EXPECT_EQ(RowOfSum(5), nullptr) << "the restored file is not what the window shows";
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
}

// The Ctrl+S's turns with a year of a few rows: the rows collected in the first, copied in the
// second, the copy confirmed in the third, then the header, the five grids' settings and the
// data a turn each, then the write.
const int cTurnsBeforeTheWrite = 10;

enum class TsxFinishEdit
{
  feAdd,
  feChange,
  feDelete,
  feCategoryDeleted,
  feColumnWidth,
};

enum class TsxFinishGate
{
  fgClose,
  fgAnotherCtrlS,
  fgSaveOnTheSpot,
  fgLoad,
};

struct TsxFinishRow
{
  std::string Name;
  // the turns served before the edit or the gate
  int Turns;
  bool Gate;
  TsxFinishEdit Edit;
  TsxFinishGate GateKind;
};

std::vector<TsxFinishRow> FinishRows()
{
  const std::pair<const char*, TsxFinishEdit> edits[] = {
    {"Add", TsxFinishEdit::feAdd},
    {"Change", TsxFinishEdit::feChange},
    {"Delete", TsxFinishEdit::feDelete},
    {"CategoryDeleted", TsxFinishEdit::feCategoryDeleted},
    {"ColumnWidth", TsxFinishEdit::feColumnWidth},
  };
  const std::pair<const char*, TsxFinishGate> gates[] = {
    {"Close", TsxFinishGate::fgClose},
    {"AnotherCtrlS", TsxFinishGate::fgAnotherCtrlS},
    {"SaveOnTheSpot", TsxFinishGate::fgSaveOnTheSpot},
    {"Load", TsxFinishGate::fgLoad},
  };
  // after the rows' collection, after the copy's confirmation, after the header, amid the
  // settings, after the data
  std::vector<TsxFinishRow> rows;
  for (const int turns : {1, 3, 4, 6, cTurnsBeforeTheWrite}) {
    for (const auto& [name, edit] : edits)
      rows.push_back({std::string(name) + "AfterTurn" + std::to_string(turns), turns, false, edit, {}});
    for (const auto& [name, gate] : gates)
      rows.push_back({std::string(name) + "AfterTurn" + std::to_string(turns), turns, true, {}, gate});
  }
  return rows;
}

void PrintTo(const TsxFinishRow& ARow, std::ostream* AOut)
{
  *AOut << ARow.Name;
}

class FinishTurnsTest : public SlicedSaveTest, public testing::WithParamInterface<TsxFinishRow>
{};

std::string FinishRowName(const testing::TestParamInfo<TsxFinishRow>& AInfo)
{
  return AInfo.param.Name;
}

// An edit or a gate between the turns of the save into the cache: the Ctrl+S writes the file
// a save on the spot made right after writes (the settings of the grid edited as they were
// before or after the edit), nothing is left marked unsaved, nothing is told as failed.
TEST_P(FinishTurnsTest, BetweenTheSavesTurnsTheFileHoldsOneStateAsASaveOnTheSpot)
{
  const TsxFinishRow& row = GetParam();
  AddExpense(5);
  Manager->Save(cAllParts);
  const std::string settingsBefore = StoredSettings(Path());
  AddExpense(7);
  Manager->StartSave(cAllParts);
  for (int t = 0; t < row.Turns; ++t)
    QCoreApplication::processEvents();
  ASSERT_TRUE(Manager->DataFileService()->SaveTurnsPending()) << "the turns were over before the edit";
  TsxMoneyOperations* operations = Pages->Operations();
  if (!row.Gate) {
    switch (row.Edit) {
    case TsxFinishEdit::feAdd: AddExpense(9); break;
    case TsxFinishEdit::feChange: {
      const int r = operations->RowIndexOf(RowOfSum(300));
      ASSERT_GE(r, 0);
      TsxMoneyOperationInfo info;
      operations->GetOperations(r, info);
      info.Sum = info.AccSum = info.CurrencySum = 310;
      operations->SetOperations(r, info);
      break;
    }
    case TsxFinishEdit::feDelete: {
      const int r = operations->RowIndexOf(RowOfSum(10));
      ASSERT_GE(r, 0);
      ASSERT_TRUE(operations->DeleteOperationRequest(r));
      break;
    }
    case TsxFinishEdit::feCategoryDeleted:
      TsxCategoryRoutines::DeleteCategoryWithOperations(Pages->MoneyControl(),
                                                        Pages->MoneyControl()->Expenses()->Kind(0)->ID());
      break;
    case TsxFinishEdit::feColumnWidth: operations->GetCol(2)->SetWidth(operations->GetCol(2)->Width() + 37); break;
    }
    ServeUntilSaved();
  } else {
    switch (row.GateKind) {
    case TsxFinishGate::fgClose:
      Manager->FinishSaveInFlight();
      EXPECT_FALSE(Pages->DataChanged()) << "the close would ask about work the Ctrl+S wrote";
      Manager->DataFileService()->FlushDataCacheOnClose();
      break;
    case TsxFinishGate::fgAnotherCtrlS:
      Manager->StartSave(cAllParts);
      EXPECT_NE(StoredOperations(Path()).find("CurrencySum=7;"), std::string::npos)
        << "the first Ctrl+S was not written before the second began";
      ServeUntilSaved();
      break;
    case TsxFinishGate::fgSaveOnTheSpot: Manager->Save(cAllParts); break;
    case TsxFinishGate::fgLoad: Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData}); break;
    }
    EXPECT_FALSE(Manager->DataFileService()->SaveInFlight());
    // No turn of the finished Ctrl+S comes afterwards.
    for (int t = 0; t < 3; ++t)
      QCoreApplication::processEvents();
    EXPECT_FALSE(Manager->DataFileService()->SaveInFlight());
  }
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(Pages->DataChanged()) << "work left unsaved";
  const std::string operationsByCtrlS = StoredOperations(Path());
  const std::string settingsByCtrlS = StoredSettings(Path());
  if (row.Gate || row.Edit != TsxFinishEdit::feCategoryDeleted) {
    EXPECT_NE(operationsByCtrlS.find("CurrencySum=7;"), std::string::npos) << "the Ctrl+S was not written";
  }
  Manager->Save(cAllParts);
  EXPECT_TRUE(StoredOperations(Path()) == operationsByCtrlS)
    << "the operations written are not those a save on the spot writes";
  const std::string settingsNow = StoredSettings(Path());
  if (!row.Gate && row.Edit == TsxFinishEdit::feColumnWidth) {
    EXPECT_TRUE(settingsNow != settingsBefore) << "the width was no change of the settings";
    EXPECT_TRUE(settingsByCtrlS == settingsBefore || settingsByCtrlS == settingsNow)
      << "the settings written are neither those before the width's change nor those after it";
  } else if (!row.Gate || row.GateKind != TsxFinishGate::fgLoad) {
    // (a load of the data gives the operations' columns IDs of their own)
    EXPECT_TRUE(settingsNow == settingsByCtrlS) << "the settings written are not those a save on the spot writes";
  }
}

INSTANTIATE_TEST_SUITE_P(Turns, FinishTurnsTest, testing::ValuesIn(FinishRows()), FinishRowName);

// The save's own printing reads the grids and writes nothing into them: a save on the spot and
// a Ctrl+S leave the data's stamp where it stood (or the Ctrl+S's last turn would print
// everything again every time). The pages painted first, as the window shows them.
TEST_F(SlicedSaveTest, TheSavesOwnPrintingLeavesTheDataStampWhereItStood)
{
  Pages->resize(1000, 700);
  Pages->show();
  for (int page = 0; page < Pages->PageCount(); ++page) {
    Pages->SetActivePage(page);
    QCoreApplication::processEvents();
  }
  ASSERT_NE(Pages->Tags()->AddTag(QStringLiteral("море"), QString(), QUuid()), nullptr);
  Pages->Operations()->GetCol(2)->SetWidth(240);
  AddExpense(5);
  for (const bool ctrlS : {false, true, false, true}) {
    SCOPED_TRACE(ctrlS ? "the Ctrl+S" : "the save on the spot");
    const std::uint64_t before = sxDataChangeStamp::Value();
    if (ctrlS) {
      Manager->StartSave(cAllParts);
      ServeUntilSaved();
    } else {
      Manager->Save(cAllParts);
    }
    EXPECT_EQ(sxDataChangeStamp::Value(), before);
    EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  }
}


// The whole data file as printed text but its header ("" when the file does not open).
std::string StoredWithoutHeader(const QString& APath)
{
  pugi::xml_document doc;
  if (!LoadStoredDocument(APath, doc))
    return {};
  std::ostringstream text;
  for (const pugi::xml_node child : doc.document_element().children())
    if (std::string(child.name()) != "Header")
      child.print(text);
  return text.str();
}

enum class TsxQuietEdit
{
  qeDescr,
  qeTitle,
  qeParent,
  qeTagTitle,
  qeCurrencyRate,
};

struct TsxQuietRow
{
  std::string Name;
  int Turns;
  TsxQuietEdit Edit;
};

std::vector<TsxQuietRow> QuietRows()
{
  const std::pair<const char*, TsxQuietEdit> edits[] = {
    {"CategoryDescribed", TsxQuietEdit::qeDescr},
    {"CategoryRenamed", TsxQuietEdit::qeTitle},     {"CategoryMoved", TsxQuietEdit::qeParent},
    {"TagRenamed", TsxQuietEdit::qeTagTitle},       {"CurrencyRate", TsxQuietEdit::qeCurrencyRate},
  };
  std::vector<TsxQuietRow> rows;
  for (int turns = 1; turns <= cTurnsBeforeTheWrite; ++turns)
    for (const auto& [name, edit] : edits)
      rows.push_back({std::string(name) + "AfterTurn" + std::to_string(turns), turns, edit});
  return rows;
}

void PrintTo(const TsxQuietRow& ARow, std::ostream* AOut)
{
  *AOut << ARow.Name;
}

class QuietEditTurnsTest : public SlicedSaveTest, public testing::WithParamInterface<TsxQuietRow>
{};

std::string QuietRowName(const testing::TestParamInfo<TsxQuietRow>& AInfo)
{
  return AInfo.param.Name;
}

// Changes of the categories, the tags and the rates (which leave the operations as they are) between the turns of the save into the
// cache: the file written is, whole, the one a save on the spot writes just before the key or
// just after the change, never the settings of one moment beside those of another.
TEST_P(QuietEditTurnsTest, TheFileIsWholeOneMomentsSave)
{
  const TsxQuietRow& row = GetParam();
  TsxTagsControlCategoryRow* tag = Pages->Tags()->AddTag(QStringLiteral("море"), QString(), QUuid());
  ASSERT_NE(tag, nullptr);
  auto* kind = dynamic_cast<TsxTreeRow*>(Pages->MoneyControl()->Expenses()->Kind(0));
  ASSERT_NE(kind, nullptr);
  ASSERT_GT(kind->ChildRowsCount(), 0);
  auto* category = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(kind->ChildRow(0));
  ASSERT_NE(category, nullptr);
  auto* otherKind = Pages->MoneyControl()->Expenses()->Kind(1);
  ASSERT_NE(otherKind, nullptr);
  Manager->Save(cAllParts);
  const std::string before = StoredWithoutHeader(Path());
  ASSERT_FALSE(before.empty());
  Manager->StartSave(cAllParts);
  for (int t = 0; t < row.Turns; ++t)
    QCoreApplication::processEvents();
  ASSERT_TRUE(Manager->DataFileService()->SaveTurnsPending()) << "the turns were over before the edit";
  switch (row.Edit) {
  case TsxQuietEdit::qeDescr: category->UserConfig()->SetDescr(QStringLiteral("на каждый день")); break;
  case TsxQuietEdit::qeTitle: category->UserConfig()->SetTitle(QStringLiteral("Продукты")); break;
  case TsxQuietEdit::qeParent:
    if (otherKind->ID().isNull())
      otherKind->SetID(QUuid::createUuid());
    category->UserConfig()->SetParentID(otherKind->ID());
    break;
  case TsxQuietEdit::qeTagTitle: tag->SetTitle(QStringLiteral("горы")); break;
  case TsxQuietEdit::qeCurrencyRate: {
    for (TsxCurrencyList* list : {&sxConstants::GlobalCurrencyList(), Pages->Portfolio()->Currencies()})
      if (list)
        list->SetRate(list->DefaultOwner(), "USD", list->GetRateEx(list->DefaultOwner(), "USD") * 2 + 1);
    break;
  }
  }
  ServeUntilSaved();
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  const std::string byCtrlS = StoredWithoutHeader(Path());
  Manager->Save(cAllParts);
  const std::string after = StoredWithoutHeader(Path());
  EXPECT_TRUE(after != before) << "the edit changed nothing the file holds";
  EXPECT_TRUE(byCtrlS == before || byCtrlS == after)
    << "the file written is neither the save before the key nor the one after the edit";
}

INSTANTIATE_TEST_SUITE_P(Turns, QuietEditTurnsTest, testing::ValuesIn(QuietRows()), QuietRowName);

} // namespace sxSlicedSaveTests
