#include "persistence/sxDataFileCheck.h"

#include "core/sxExceptions.h"
#include "charts/sxMoneyAnalytics.h"
#include "core/sxNotificatorClass.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxTreeGridLoader.h"

namespace sxDataFileCheck {

void CheckBeforeWrite(TsxMoneyPages& APages, const pugi::xml_document& ADocument, bool AData)
{
  TsxTreeGrid* const grids[] = {APages.Tags(),       APages.Portfolio(),
                                APages.MoneyControl(), APages.Operations(),
                                APages.HystOps(),    APages.Analytics() ? APages.Analytics()->DataGrid() : nullptr};
  for (TsxTreeGrid* grid : grids) {
    auto* loader = grid ? dynamic_cast<TsxTreeGridLoader*>(grid->GridLoader()) : nullptr;
    if (!loader)
      continue;
    try {
      // Which stored totals a load reads follows the years shown, a setting: totals the load
      // passed over for the year shown are read once another year is written as the one to
      // show. They are few, and checked at every write.
      loader->CheckDocument(ADocument, AData || grid == APages.MoneyControl());
    } catch (const EsxFileCorrupt& E) {
      RefuseWrite(E);
    }
  }
}

void RefuseWrite(const EsxFileCorrupt& AFound)
{
  sxNotificator::Error<EsxDataModificationError>(
    QStringLiteral("Файл данных не сохранён: при следующем запуске программа не смогла бы его открыть.\r\n%1\r\n"
                   "Исправьте значение и сохраните снова.")
      .arg(AFound.Message()));
}

} // namespace sxDataFileCheck
