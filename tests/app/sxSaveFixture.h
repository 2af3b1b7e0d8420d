#pragma once
// A data file of expenses in the test's home folder, opened by the pages and the manager as the
// program opens it: the ground of the tests of the window's saves.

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
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxSafeFileSaver.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <pugixml.hpp>

// The data file as stored, parsed into ADocument; false when it does not open.
inline bool LoadStoredDocument(const QString& APath, pugi::xml_document& ADocument)
{
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray plain = sxCompressedForm::Decode(file.readAll());
  return static_cast<bool>(ADocument.load_buffer(plain.constData(), static_cast<size_t>(plain.size())));
}

class TsxSaveFixture : public testing::Test
{
public:
  void TearDown() override
  {
    Kill();
    TsxSafeFileSaver::SetFaultFunc(nullptr);
    TsxMoneyAppManager::SetSaveSliceRowsForTests(0);
  }

  QString Path() const { return Folder + QStringLiteral("iCurrentUserData.idt"); }

  // A new file holding an expense of each sum, saved, and the program started again over it.
  void MakeFile(std::initializer_list<double> ASums)
  {
    TsxFiles::Clear();
    Folder = sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Data")) + QLatin1Char('/');
    QDir(Folder).removeRecursively();
    QDir().mkpath(Folder);
    Open();
    ASSERT_TRUE(Manager->CreateNewFile());
    for (const double sum : ASums)
      AddExpense(sum);
    Manager->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    Kill();
    Start();
  }
  void Open()
  {
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->SetFileFolder(Folder);
    Pages->SetConfigFileName(QStringLiteral("iCurrentUserData.idt"));
    Pages->SetDataFileName(QStringLiteral("iCurrentUserData.idt"));
    Manager = std::make_unique<TsxMoneyAppManager>(nullptr, Pages.get());
    Manager->init();
    Failures.clear();
    Manager->DataFileService()->SetOnSaveFailed(
      [this](const std::exception& AError) { Failures << sxExceptionMessage(AError); });
  }
  void Start()
  {
    Open();
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  }
  // The process ends: nothing of the cache reaches the disk any more.
  void Kill()
  {
    TsxFiles::DiscardFile(Path());
    Manager.reset();
    Pages.reset();
    TsxBindManager::Reset();
    TsxFiles::Clear();
  }
  // Events and timers served until the save in flight has ended (at most 10 s).
  void ServeUntilSaved()
  {
    QElapsedTimer clock;
    clock.start();
    while (Manager->DataFileService()->SaveInFlight() && clock.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // An expense of the current year in roubles, from the cash.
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
