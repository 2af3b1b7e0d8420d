// The program entry: start the modules in their one order (core/sxModules.h), show the main
// window (its manager logs the start) and run the event loop.

#include "core/sxModules.h"
#include "money/sxMoneyControl.h"
#include "online/sxWebDownloader.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxLargeMemory.h"
#include "ui/frmMain.h"
#include "ui/sxApplication.h"
#include "ui/sxStartupProbe.h"
#include "ui/sxTestProbe.h"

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

  // Before anything is logged: a second instance ends inside, silently, with exit code 0.
  sxModules::InitialiseAll();
#ifdef TALLYRA_UPDATE_SERVER
  // Without a server of its own the build downloads no quotes and finds no update.
  TsxWebDownloader::SetServerAddress(QStringLiteral(TALLYRA_UPDATE_SERVER));
#endif

  int exitCode = 0;
  {
    auto mainForm = std::make_unique<TfrmMain>();
    const auto probe = TsxStartupProbe::FromEnvironment(mainForm->Pages()->MoneyControl(),
                                                        [form = mainForm.get()] { return !form->Starting(); });
    if (probe && TsxStartupProbe::LoadedAsked())
      probe->ReportWhenLoaded(
        [pages = mainForm->Pages()](std::function<void()> AStep) { pages->WhenHistoryLoaded(std::move(AStep)); });
    if (probe && TsxStartupProbe::TabSwitchAsked())
      probe->ReportTabSwitch(TsxStartupProbe::SwitchTargetOf(mainForm->Pages()));
    sxTestProbe::InstallFromEnvironment(mainForm.get());
    mainForm->show();
    exitCode = TsxApplication::exec();
  }
  sxModules::FinaliseAll();
  return exitCode;
}
