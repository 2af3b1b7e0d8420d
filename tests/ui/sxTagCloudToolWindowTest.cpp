// The tag selector: moving a clicked tag into the operation's cloud, and when it closes.

#include "ui/sxTagCloudToolWindow.h"

#include "charts/sxCloudTagList.h"
#include "charts/sxTagCloud.h"
#include "ui/frmMoneyOperation.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <map>

namespace {

struct TsxSelectorFixture
{
  TsxSelectorFixture()
  {
    // The selector is linked to Linked, counts its OnClose calls, and starts with two tags: index
    // 0 is "дача" and index 1 is "отпуск".
    Selector.SetLinkedTagCloud(&Linked);
    Selector.OnClose = [this](TsxTagCloudToolWindow*) { ++Closed; };
    Selector.TagCloud()->Append(QStringLiteral("дача"), QByteArray());
    Selector.TagCloud()->Append(QStringLiteral("отпуск"), QByteArray());
    Selector.show();
  }

  TsxTagCloud Linked;
  // Linked is declared before Selector, so it is destroyed after the selector that points to it.
  TsxTagCloudToolWindow Selector;
  int Closed = 0;
};

} // namespace

TEST(sxTagCloudToolWindowTest, ClickedTagsMoveToTheLinkedCloud)
{
  TsxSelectorFixture f;
  EXPECT_EQ(f.Selector.TagCloud()->TextOnEmptyCloud(), QStringLiteral("Все метки добавлены"));
  // The index is a position in the selector's current list. After moving index 1 the remaining tag
  // sits at 0.
  f.Selector.MoveTag(1);
  ASSERT_EQ(f.Linked.TagList()->Count(), 1);
  EXPECT_EQ(f.Linked.TagList()->GetCloudTag(0)->TagName(), QStringLiteral("отпуск"));
  f.Selector.MoveTag(0); // the last one
  EXPECT_EQ(f.Selector.TagCloud()->TagList()->Count(), 0);
  EXPECT_EQ(f.Linked.TagList()->Count(), 2);
  // An index past the end of an empty list changes nothing.
  f.Selector.MoveTag(0); // nothing left: nothing happens
  EXPECT_EQ(f.Linked.TagList()->Count(), 2);
  // Neither cloud is left with alignment disabled after the moves.
  EXPECT_FALSE(f.Linked.AlignDisabled());
  EXPECT_FALSE(f.Selector.TagCloud()->AlignDisabled());
}

TEST(sxTagCloudToolWindowTest, ClosesOnDeactivationExceptWhileAddingNew)
{
  TsxSelectorFixture f;
  bool stayedOpen = false;
  // While the add callback runs, AddMode is set and a deactivation does not close the selector.
  f.Selector.OnAddNew = [&] {
    EXPECT_TRUE(f.Selector.AddMode());
    f.Selector.show(); // a tag-creation dialog takes the focus
    f.Selector.Deactivated();
    stayedOpen = !f.Selector.isHidden() && f.Closed == 0;
  };
  f.Selector.AddNewButton()->click();
  // Once the add ends, AddMode is cleared and the selector is hidden with one OnClose call.
  EXPECT_TRUE(stayedOpen);
  EXPECT_FALSE(f.Selector.AddMode());
  EXPECT_TRUE(f.Selector.isHidden());
  EXPECT_EQ(f.Closed, 1);

  f.Selector.show();
  // Outside add mode, deactivation closes the selector and calls OnClose again.
  f.Selector.Deactivated();
  EXPECT_TRUE(f.Selector.isHidden());
  EXPECT_EQ(f.Closed, 2);
}

TEST(sxTagCloudToolWindowTest, DialogOffersItsTagsAndKeepsWhatIsLeft)
{
  std::map<QString, QString> stored = {{QStringLiteral("TagsSelectorWidth"), QStringLiteral("300")},
                                       {QStringLiteral("TagsSelectorHeight"), QStringLiteral("150")}};
  // The map stands for the settings store, and the selector opens at the 300 by 150 size stored
  // there.
  TfrmMoneyOperation::SetTagSelectorSizeStore(
    {[&](const QString& AName) { return stored[AName]; },
     [&](const QString& AName, const QString& AValue) { stored[AName] = AValue; }});
  TfrmMoneyOperation dialog;
  dialog.UserDefinedTagList()->Add(QStringLiteral("дача"), QByteArray());
  dialog.UserDefinedTagList()->Add(QStringLiteral("отпуск"), QByteArray());
  dialog.lnkAddTagClick();
  TsxTagCloudToolWindow* selector = dialog.TagSelector();
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->size(), QSize(300, 150));
  EXPECT_EQ(selector->LinkedTagCloud(), dialog.sxOpTags());
  ASSERT_EQ(selector->TagCloud()->TagList()->Count(), 2);
  selector->MoveTag(0);
  selector->resize(650, 520);
  selector->close();
  // The moved tag leaves the offered list, so only "отпуск" remains on offer.
  EXPECT_EQ(dialog.sxOpTags()->TagList()->Count(), 1);
  ASSERT_EQ(dialog.UserDefinedTagList()->Count(), 1);
  EXPECT_EQ(dialog.UserDefinedTagList()->GetCloudTag(0)->TagName(), QStringLiteral("отпуск"));
  // After resizing to 650 by 520, closing stores 600 by 500.
  EXPECT_EQ(stored[QStringLiteral("TagsSelectorWidth")], QStringLiteral("600"));
  EXPECT_EQ(stored[QStringLiteral("TagsSelectorHeight")], QStringLiteral("500"));

  // Clicking a tag on the operation's cloud returns it to the offered list.
  dialog.sxOpTagsTagClick(0); // clicked on the operation: back on offer
  EXPECT_EQ(dialog.sxOpTags()->TagList()->Count(), 0);
  EXPECT_EQ(dialog.UserDefinedTagList()->Count(), 2);
  // The store's lambdas hold a reference to the local map, so the store is cleared before the map
  // goes out of scope.
  TfrmMoneyOperation::SetTagSelectorSizeStore({});
}
