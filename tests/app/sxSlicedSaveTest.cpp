// The window's Ctrl+S copies the year shown a slice of rows per turn of the event loop. Whatever
// the user does between the slices, by whatever path it reaches the grid, the file written holds
// one state of the grid; what it does not hold stays marked unsaved. The end of the program, or a
// restore, with turns still to come writes nothing over the pages nor over the restored file.

#include "app/sxDataFileService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxMoneyOperationsTags.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxBackupServiceIntf.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxSafeFileSaver.h"
#include "platform/sxMessageBox.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray plain = sxCompressedForm::Decode(file.readAll());
  pugi::xml_document doc;
  if (!doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())))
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

class SlicedSaveTest : public testing::Test
{
public:
  void SetUp() override
  {
    TsxFiles::Clear();
    Folder = sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Data")) + QLatin1Char('/');
    QDir(Folder).removeRecursively();
    QDir().mkpath(Folder);
    Open();
    ASSERT_TRUE(Manager->CreateNewFile());
    for (const double sum : {300.0, 10.0, 20.0, 40.0, 80.0})
      AddExpense(sum);
    Manager->Save(cAllParts);
    Kill();
    Open();
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  }
  void TearDown() override
  {
    Kill();
    TsxMoneyAppManager::SetSaveSliceRowsForTests(0);
  }

  QString Path() const { return Folder + QStringLiteral("iCurrentUserData.idt"); }
  void Open()
  {
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->SetFileFolder(Folder);
    Pages->SetConfigFileName(QStringLiteral("iCurrentUserData.idt"));
    Pages->SetDataFileName(QStringLiteral("iCurrentUserData.idt"));
    Manager = std::make_unique<TsxMoneyAppManager>(nullptr, Pages.get());
    Manager->init();
    Manager->DataFileService()->SetOnSaveFailed(
      [this](const std::exception& AError) { Failures << sxExceptionMessage(AError); });
  }
  void Kill()
  {
    TsxFiles::DiscardFile(Path());
    Manager.reset();
    Pages.reset();
    TsxBindManager::Reset();
    TsxFiles::Clear();
  }
  // A Ctrl+S begun and its first slice (one row) copied: the rest of its turns still to come.
  void CtrlSOneSliceIn()
  {
    TsxMoneyAppManager::SetSaveSliceRowsForTests(1);
    Manager->StartSave(cAllParts);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Manager->DataFileService()->SaveTurnsPending()) << "the slices were over at once";
  }
  void ServeUntilSaved()
  {
    QElapsedTimer clock;
    clock.start();
    while (Manager->DataFileService()->SaveInFlight() && clock.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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
  void AddExpense(double ASum)
  {
    TsxCustomRow* expense = Pages->MoneyControl()->Expenses()->Kind(0);
    if (expense->ID().isNull())
      expense->SetID(QUuid::createUuid());
    TsxCustomRow* cash = Pages->Portfolio()->AccountCurrents()->Cash();
    if (cash->ID().isNull())
      cash->SetID(QUuid::createUuid());
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.CategoryID = expense->ID();
    info.AccountID = cash->ID();
    info.CurrencyID = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
    TsxDateRoutines::TryEncodeDate(Pages->GetPeriodController()->Year(), 3, 10, info.OperationDate);
    info.Sum = info.AccSum = info.CurrencySum = ASum;
    info.CurrencyRate = info.AccRate = 1;
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  }

  QString Folder;
  std::unique_ptr<TsxMoneyPages> Pages;
  std::unique_ptr<TsxMoneyAppManager> Manager;
  QStringList Failures;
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

} // namespace sxSlicedSaveTests
