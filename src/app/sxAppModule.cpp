#include "app/sxAppModule.h"

#include "app/sxBackupsList.h"
#include "app/sxEntityConfig.h"
#include "core/sxModules.h"
#include "money/sxCategoryRowConfig.h"
#include "online/sxPortfolioUpdater.h"

void sxAppModule::Initialise()
{
  sxCategoryRowConfigFactory::Install(std::make_unique<TsxEntityConfigFactory>());
  // The money pages fetch quotes through the real updater once the program has the online layer.
  TsxMoneyPages::SetPortfolioDataUpdaterClass([](TsxPortfolioControl* AControl) -> std::unique_ptr<IsxPortfolioDataUpdater> {
    return std::make_unique<TsxPortfolioUpdater>(AControl, QByteArray());
  });
  // The backups page lists the backups in the program's list control.
  TsxBackupsTab::SetBackupsListClass(TsxBackupsControlList::ListClass());
}

void sxAppModule::Finalise()
{
  sxCategoryRowConfigFactory::reset();
  TsxMoneyPages::SetPortfolioDataUpdaterClass({});
  TsxBackupsTab::SetBackupsListClass({});
}

namespace {
const TsxModuleRegistration gRegistration(TsxModuleSlot::msApp, &sxAppModule::Initialise, &sxAppModule::Finalise);
} // namespace
