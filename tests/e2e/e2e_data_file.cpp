// Writes a user's data file of N operations through the system's own API, for the end-to-end
// test to open in the real program:
//   tallyra_e2e_data_file <folder> <N>
// The manager makes a new file in <folder> (the built-in categories, given IDs), then N
// operations over ten years ending with the current one go to five expense categories and the
// job incomes from the cash and the bank account, through a bare operations list and history.

#include "sxBenchOperations.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxFile.h"
#include "core/sxModules.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const QString cFileName = QStringLiteral("iCurrentUserData.idt");

QUuid IdOf(TsxCustomRow* ARow)
{
  if (ARow->ID().isNull())
    ARow->SetID(QUuid::createUuid());
  return ARow->ID();
}

void MakeDataFile(const QString& AFolder, int AN)
{
  QDir().mkpath(AFolder);
  sxBench::TsxOperationTargets targets;
  int shownYear = 0;
  {
    auto pages = std::make_unique<TsxMoneyPages>();
    pages->SetFileFolder(AFolder);
    pages->SetConfigFileName(cFileName);
    pages->SetDataFileName(cFileName);
    auto manager = std::make_unique<TsxMoneyAppManager>(nullptr, pages.get());
    manager->init();
    manager->CreateNewFile();
    TsxMoneyControl* control = pages->MoneyControl();
    for (int i = 0; i < 5; ++i)
      targets.Expenses.push_back(IdOf(control->Expenses()->Kind(i)));
    targets.Incomes.push_back(IdOf(control->Incomes()->JobIncomes()));
    targets.Accounts = sxBench::TwoAccounts(pages->Portfolio());
    shownYear = control->Year();
    manager->Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    manager.reset();
    pages.reset();
    TsxBindManager::Reset();
  }
  sxBench::WriteOperations(QDir(AFolder).filePath(cFileName), shownYear, 10, AN, static_cast<unsigned>(AN), targets);
  TsxFiles::Clear();
}

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 3 || std::atoi(argv[2]) <= 0) {
    std::fprintf(stderr, "usage: tallyra_e2e_data_file <folder> <number of operations>\n");
    return 2;
  }
  sxModules::InitialiseAll();
  int code = 0;
  try {
    MakeDataFile(QString::fromLocal8Bit(argv[1]) + QLatin1Char('/'), std::atoi(argv[2]));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "the data file was not made: %s\n", E.what());
    code = 1;
  }
  sxModules::FinaliseAll();
  return code;
}
