/*
 * Extends the data diagram's scroll controller for the analytics view. A visible tag panel can
 * raise the scrollable height. Scrolling counts as locked while the view has no host or is inside
 * an update section.
 */
#include "charts/sxMoneyAnalyticsScrollController.h"

#include "charts/sxMoneyAnalytics.h"

#include <algorithm>

int TsxMoneyAnalyticsScrollController::GetScrollControlFullHeight() const
{
  const int inherited = TsxDataDiagramScrollController::GetScrollControlFullHeight();
  const TsxAnalyticsTagPanel* panel = FMoneyAnalytics ? FMoneyAnalytics->TagCloudsContainer() : nullptr;
  if (panel && !panel->isHidden())
    return std::max(inherited, FMoneyAnalytics->TagCloudsFullHeight());
  return inherited;
}

bool TsxMoneyAnalyticsScrollController::IsUpdateLocked() const
{
  return !FMoneyAnalytics || FMoneyAnalytics->IsUpdated();
}
