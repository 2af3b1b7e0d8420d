// The select-item dialog: which entity a confirmation answers (the focused one at the start,
// a row the user moved to, nothing for an empty list), every way of confirming and of
// cancelling, and the height rule for short and long lists.

#include "ui/frmSelectRepoItem.h"

#include "app/sxMainCurrencyService.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPaintedTexts.h"
#include "grid/sxVisualGrid.h"
#include "money/sxTestEntity.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

namespace {

using TsxItems = std::vector<std::shared_ptr<IsxEntity>>;

// Builds ACount test entities, each with a fresh UUID and a title numbered from 0; a count of 0
// gives an empty list. Because the identities are fresh, comparing shared_ptrs later tells exactly
// which row was returned.
TsxItems MakeItems(int ACount)
{
  TsxItems items;
  for (int i = 0; i < ACount; ++i) {
    auto entity = std::make_shared<sxTest::TsxTestEntity>(QUuid::createUuid(), nullptr);
    entity->Title = QStringLiteral("Элемент %1").arg(i);
    items.push_back(entity);
  }
  return items;
}

// Aims at the centre of the cell in column 0 of row ARow and sends the press, release and
// double-click sequence in that order. sendEvent delivers each event synchronously, so the grid
// has handled all of them before this returns.
void DoubleClickRow(TfrmSelectRepoItem& ADialog, int ARow)
{
  TsxVisualGrid* grid = ADialog.grdRepositoryValues();
  const QRect r = grid->NodeRectToDisplayRect(grid->GetGridNode(0, ARow));
  const QPointF pos = r.center();
  const QPointF global = grid->mapToGlobal(pos);
  QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(grid, &release);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid, &dbl);
}

// Sends only a KeyPress with no matching release, delivered synchronously to AWidget.
void PressKey(QWidget* AWidget, int AKey)
{
  QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
  QApplication::sendEvent(AWidget, &press);
}

class SelectRepoItemTest : public testing::Test
{
protected:
  // Clears the exec hook, because the hook installed in Run captures this test's locals by
  // reference and must not outlive them.
  ~SelectRepoItemTest() override { TfrmCustomEditForm::SetExecHook(nullptr); }

  // Runs the dialog over AItems with the user's actions in AUser; answers Execute's result.
  bool Run(const TsxItems& AItems, const std::shared_ptr<IsxEntity>& AFocused,
           const std::function<void(TfrmSelectRepoItem&)>& AUser, std::shared_ptr<IsxEntity>& AChosen)
  {
    // Stands in for the modal loop: shows the dialog and flushes pending events so layout and
    // focus settle. It then runs the user's actions and hands back whatever result() they left,
    // such as accept or reject.
    TfrmCustomEditForm::SetExecHook([&](TfrmCustomEditForm& ADialog) {
      auto& dialog = static_cast<TfrmSelectRepoItem&>(ADialog);
      dialog.show();
      QApplication::processEvents();
      AUser(dialog);
      const int result = dialog.result();
      dialog.hide();
      return result;
    });
    TfrmSelectRepoItem dialog;
    // Execute goes through the hook above and fills AChosen, which the cases compare against the
    // expected entity.
    return dialog.Execute(AItems, AFocused, AChosen);
  }
};

TEST_F(SelectRepoItemTest, ConfirmAndCancelPaths)
{
  // Focused and Chosen are indexes into the list built for the case.
  struct Case
  {
    const char* Name;
    int Count;
    int Focused; // -1: an entity that is not in the list
    std::function<void(TfrmSelectRepoItem&)> User;
    bool Result;
    int Chosen; // -1: nothing chosen
  };
  // Clicks OK without moving focus, so whichever row is focused at the start is confirmed.
  const auto ok = [](TfrmSelectRepoItem& D) { D.btnOk()->click(); };
  const Case cases[] = {
    {"OK keeps the entity focused at the start", 5, 3, ok, true, 3},
    {"an entity not listed focuses the first row", 5, -1, ok, true, 0},
    {"OK after moving to another row", 5, 1,
     [](TfrmSelectRepoItem& D) {
       D.grdRepositoryValues()->SetFocusedNode(0, 4);
       D.btnOk()->click();
     },
     true, 4},
    {"a double click on a row confirms that row", 5, 0, [](TfrmSelectRepoItem& D) { DoubleClickRow(D, 2); }, true, 2},
    {"Enter on the dialog confirms", 5, 2, [](TfrmSelectRepoItem& D) { PressKey(&D, Qt::Key_Return); }, true, 2},
    {"Enter on the grid confirms", 5, 1,
     [](TfrmSelectRepoItem& D) { PressKey(D.grdRepositoryValues(), Qt::Key_Return); }, true, 1},
    {"Cancel leaves without a choice", 5, 2, [](TfrmSelectRepoItem& D) { D.btnCancel()->click(); }, false, -1},
    {"Escape leaves without a choice", 5, 2, [](TfrmSelectRepoItem& D) { PressKey(&D, Qt::Key_Escape); }, false, -1},
    {"an empty list opens and OK chooses nothing", 0, -1, ok, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TsxItems items = MakeItems(c.Count);
    // For -1 a separate MakeItems call gives an entity with its own UUID, so it cannot match any
    // listed item.
    const auto focused = c.Focused >= 0 ? items[static_cast<std::size_t>(c.Focused)] : MakeItems(1).front();
    std::shared_ptr<IsxEntity> chosen;
    EXPECT_EQ(Run(items, focused, c.User, chosen), c.Result);
    // Compares pointer identity. An expected index picks that item, and -1 expects an empty
    // pointer.
    EXPECT_EQ(chosen, c.Chosen >= 0 ? items[static_cast<std::size_t>(c.Chosen)] : nullptr);
  }
}

// Traced with screen 1000, caption 20 and chrome 60, the cap is 1000 - 2*20 - 60 = 900. Content 57
// gives 57 + 60 = 117, under the cap. Content 840 gives 840 + 60 = 900, exactly the cap. Content
// 6000 is clipped to 900. Content 0 gives 60.
TEST(SelectRepoItemHeight, ContentBoundedByTheScreen)
{
  struct Case
  {
    const char* Name;
    int Content, Chrome, Screen, Caption;
    int Height;
  };
  const Case cases[] = {
    {"a short list: just its rows", 57, 60, 1000, 20, 117},
    {"a long list: the screen less two captions and the chrome", 6000, 60, 1000, 20, 900},
    {"exactly at the bound", 840, 60, 1000, 20, 900},
    {"no rows: the chrome alone", 0, 60, 1000, 20, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TfrmSelectRepoItem::FittedHeight(c.Content, c.Chrome, c.Screen, c.Caption), c.Height);
  }
}

// Three rows fit, so the grid is exactly as tall as its content and needs no scrollbar. Four
// hundred rows exceed the screen, so the grid is shorter than its content, the dialog stays within
// the available screen height and the scrollbar shows.
TEST(SelectRepoItemHeight, ShortListFitsLongListScrolls)
{
  TfrmSelectRepoItem shortList;
  shortList.SetItems(MakeItems(3), nullptr);
  shortList.show();
  QApplication::processEvents();
  const int content = shortList.grdRepositoryValues()->GetGridFullHeight();
  EXPECT_GT(content, 0);
  EXPECT_EQ(shortList.grdRepositoryValues()->height(), content);
  EXPECT_FALSE(shortList.sbVert()->isVisible());

  TfrmSelectRepoItem longList;
  longList.SetItems(MakeItems(400), nullptr);
  longList.show();
  QApplication::processEvents();
  EXPECT_LT(longList.grdRepositoryValues()->height(), longList.grdRepositoryValues()->GetGridFullHeight());
  EXPECT_LE(longList.height(), longList.screen()->availableGeometry().height());
  EXPECT_TRUE(longList.sbVert()->isVisible());
}

// The column must track the grid's width both at first show and after the dialog is widened by 80.
TEST(SelectRepoItemLayout, TheColumnFillsTheGridAndTheGridHasTheFocus)
{
  TfrmSelectRepoItem dialog;
  dialog.SetItems(MakeItems(3), nullptr);
  dialog.show();
  dialog.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(dialog.grdRepositoryValues()->GetCol(0)->Width(), dialog.grdRepositoryValues()->width());
  dialog.resize(dialog.width() + 80, dialog.height());
  QApplication::processEvents();
  EXPECT_EQ(dialog.grdRepositoryValues()->GetCol(0)->Width(), dialog.grdRepositoryValues()->width());
  EXPECT_EQ(dialog.focusWidget(), dialog.grdRepositoryValues());
}

// Each row shows what the user picks it by: a currency its code and its name, a year its
// number, any other entity its title; the screen shows exactly that, row by row.
TEST(SelectRepoItemRows, EachRowShowsItsItemsName)
{
  // Builds a plain test entity whose only distinguishing data is its title.
  const auto titled = [](const QString& ATitle) {
    auto entity = std::make_shared<sxTest::TsxTestEntity>(QUuid::createUuid(), nullptr);
    entity->Title = ATitle;
    return entity;
  };
  struct Case
  {
    const char* Name;
    std::shared_ptr<IsxEntity> Entity;
    QString Shown;
  };
  const Case cases[] = {
    {"a currency: its code and its name",
     std::make_shared<TsxCurrencyEntity>(QUuid::createUuid(), "USD", nullptr, QStringLiteral("Доллар США")),
     QStringLiteral("USD — Доллар США")},
    {"a currency without a name: its code", std::make_shared<TsxCurrencyEntity>(QUuid::createUuid(), "XAU", nullptr),
     QStringLiteral("XAU")},
    {"a year: its number", titled(QStringLiteral("2024")), QStringLiteral("2024")},
    {"a category: its title", titled(QStringLiteral("Продукты")), QStringLiteral("Продукты")},
  };
  TsxItems items;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // ItemText is checked directly first, and the same entities then go into the dialog so the
    // painted rows can be matched to these cases by index.
    EXPECT_EQ(TfrmSelectRepoItem::ItemText(c.Entity.get()), c.Shown);
    items.push_back(c.Entity);
  }
  // A null entity yields an empty string.
  EXPECT_EQ(TfrmSelectRepoItem::ItemText(nullptr), QString());

  // Recording is switched on before the dialog exists and off only after the inner scope destroys
  // it, so every paint of the grid is captured.
  sxPaintedTexts::SetRecording(true);
  {
    TfrmSelectRepoItem dialog;
    dialog.resize(320, dialog.height());
    dialog.SetItems(items, nullptr);
    dialog.show();
    TsxVisualGrid* grid = dialog.grdRepositoryValues();
    QElapsedTimer clock;
    clock.start();
    // Waits at least 100 ms, then keeps pumping events while the grid still reports a pending
    // repaint, giving up after 2 s so a grid that never settles cannot hang the test.
    while (clock.elapsed() < 100 || (grid->RepaintRequested() && clock.elapsed() < 2000)) {
      QCoreApplication::processEvents();
      QThread::msleep(2);
    }
    QStringList shown;
    // Keeps only texts painted within the grid's own rectangle, so other widgets' text is ignored.
    for (const auto& text : sxPaintedTexts::TextsIn(grid, grid->rect()))
      shown << text.Text;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].Name);
      TsxCustomNode* node = grid->GetGridNode(0, static_cast<int>(i));
      // ASSERT stops the test here, because dereferencing a missing row node would crash.
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->Text(), cases[i].Shown);
      // On failure, prints every captured text joined with '|' to show what was actually painted.
      EXPECT_TRUE(shown.contains(cases[i].Shown)) << shown.join(QLatin1Char('|')).toStdString();
    }
    // No item's expected text is "0", so a painted "0" inside the grid means the rows drew
    // something other than their items' texts.
    EXPECT_FALSE(shown.contains(QStringLiteral("0")));
  }
  sxPaintedTexts::SetRecording(false);
}

} // namespace
