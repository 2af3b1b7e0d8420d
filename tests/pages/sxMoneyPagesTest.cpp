#include "pages/sxMoneyPages.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// Whichever page is shown, no other page's control shows over it: a tags control no tags page
// had opened once stood at the pages' top left, over the analytics chart's axis label.
TEST(MoneyPagesControls, OnlyTheShownPagesControlIsVisible)
{
  auto pages = std::make_unique<TsxMoneyPages>();
  pages->resize(1024, 640);
  pages->show();
  const std::pair<const char*, const QWidget*> controls[] = {
    {"money control", pages->MoneyControl()}, {"operations", pages->Operations()}, {"history", pages->HystOps()},
    {"portfolio", pages->Portfolio()},        {"analytics", pages->Analytics()},   {"tags", pages->Tags()}};
  for (int page = 0; page < pages->PageCount(); ++page) {
    if (!pages->GetTabInfo(page).PageContainer)
      continue;
    pages->SetActivePage(page);
    const QWidget* shown = pages->GetTabInfo(page).PageContainer;
    for (const auto& [name, control] : controls) {
      ASSERT_NE(control, nullptr) << name;
      EXPECT_EQ(control->isVisible(), control == shown)
        << "page " << page << ", the " << name << " at " << control->x() << "," << control->y() << " "
        << control->width() << "x" << control->height();
    }
  }
}

} // namespace
