// The program entry: start the modules in their one order (core/sxModules.h), show the main
// window (its manager logs the start) and run the event loop.

#include "app/sxCopyTrial.h"
#include "app/sxDataFileService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxModules.h"
#include "money/sxMoneyControl.h"
#include "online/sxWebDownloader.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxLargeMemory.h"
#include "ui/frmMain.h"
#include "ui/sxApplication.h"
#include "ui/sxStartupProbe.h"
#include "ui/sxTestProbe.h"

#include <QComboBox>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

int main(int argc, char** argv)
{
  // Before anything starts: the heap takes large pages from here on.
  sxLargeMemory::UseLargePageHeap();
  TsxApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tallyra"));
  QApplication::setOrganizationName(QStringLiteral("Orvanel"));

  // Before anything is logged: a second instance ends inside, with exit code 0 (after its
  // word to the user when the running one does not answer).
  {
    const std::unique_ptr<QObject> probe = sxTestProbe::InstallBeforeMainWindow();
    sxModules::InitialiseAll();
  }
  // The trial of a copy of a data file ends once its verdict is out: nothing of it is written.
  if (QString trialFile; sxCopyTrial::IsTrial(QCoreApplication::arguments(), trialFile)) {
    const int trialCode = sxCopyTrial::Run(trialFile);
    std::fflush(nullptr);
    std::_Exit(trialCode);
  }
#ifdef TALLYRA_UPDATE_SERVER
  // Without a server of its own the build downloads no quotes and finds no update.
  TsxWebDownloader::SetServerAddress(QStringLiteral(TALLYRA_UPDATE_SERVER));
#endif

  int exitCode = 0;
  {
    // The program that tries copies of the data file: before the start's thinning of the
    // backups chooses between copies.
    sxCopyTrial::SetProgram(QCoreApplication::applicationFilePath());
    auto mainForm = std::make_unique<TfrmMain>();
    const auto probe = TsxStartupProbe::FromEnvironment(mainForm->Pages()->MoneyControl(),
                                                        [form = mainForm.get()] { return !form->Starting(); });
    if (probe && TsxStartupProbe::LoadedAsked())
      probe->ReportWhenLoaded(
        [pages = mainForm->Pages()](std::function<void()> AStep) { pages->WhenHistoryLoaded(std::move(AStep)); });
    if (probe && TsxStartupProbe::YearSwitchAsked())
      probe->ReportYearSwitch(
        [form = mainForm.get()] {
          // The year before the one shown, chosen in the year list; none in the all-years view
          // or before the list's first year.
          bool isYear = false;
          const int year = form->YearCombo()->currentText().toInt(&isYear);
          const int index = isYear ? form->YearCombo()->findText(QString::number(year - 1)) : -1;
          return index >= 0 && form->SelectYearByIndex(index) == index;
        },
        [pages = mainForm->Pages()](std::function<void()> AStep) { pages->WhenHistoryLoaded(std::move(AStep)); });
    if (probe && TsxStartupProbe::TabSwitchAsked())
      probe->ReportTabSwitch(TsxStartupProbe::SwitchTargetOf(mainForm->Pages()));
    sxTestProbe::InstallFromEnvironment(mainForm.get());
    // A backup is tried by the program started once more on a copy of it, before it replaces
    // the data file (the window answers meanwhile, and the trial can be cancelled).
    if (TsxDataFileService* dataFile = mainForm->App()->DataFileService())
      dataFile->SetCopyTrial(
        [form = mainForm.get()](const QString& AFile) { return sxCopyTrial::TryShowingProgress(AFile, form); });
    mainForm->show();
    exitCode = TsxApplication::exec();
  }
  sxModules::FinaliseAll();
  return exitCode;
}
