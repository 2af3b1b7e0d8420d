// The main window's year choice from the keys, the window menu, the year link and the
// full-screen toolbar's message: a change asks about unsaved data, a cancelled one keeps the
// year everywhere, and the check mark and the link follow the year shown.

#include "app/sxAccountingService.h"
#include "app/sxCustomAppService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxClock.h"
#include "platform/sxMessageEvent.h"
#include "support/sxTestSupport.h"
#include "ui/frmFullScreenTopToolbar.h"
#include "ui/frmMain.h"
#include "ui/sxAppSysMenu.h"
#include "ui/sxMainActions.h"
#include "ui/sxWndDialogs.h"
#include "ui/sxYearSelection.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QScreen>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

QString Log()
{
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
}

// An expense of the year shown, or of AYear into the past years.
void AddExpense(TsxMoneyPages* APages, int AYear = 0)
{
  TsxCustomRow* expense = APages->MoneyControl()->Expenses()->Kind(0);
  if (expense->ID().isNull())
    expense->SetID(QUuid::createUuid());
  TsxCustomRow* cash = APages->Portfolio()->AccountCurrents()->Cash();
  if (cash->ID().isNull())
    cash->SetID(QUuid::createUuid());
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = TsxMoneyOperationType::mtpExpenses;
  info.CategoryID = expense->ID();
  info.AccountID = cash->ID();
  TsxDateRoutines::TryEncodeDate(AYear ? AYear : APages->GetPeriodController()->Year(), 3, 10, info.OperationDate);
  info.Sum = info.AccSum = info.CurrencySum = 100;
  TsxCustomMoneyOperations* grid = AYear ? static_cast<TsxCustomMoneyOperations*>(APages->HystOps())
                                         : static_cast<TsxCustomMoneyOperations*>(APages->Operations());
  ASSERT_NE(grid->AddOperation(info), nullptr);
}

// The text of the window-menu item with the check mark among the year items.
QString CheckedYearItem(const TfrmMain& AForm)
{
  QString found;
  for (QAction* action : AForm.SysMenuPopup()->actions()) {
    const int command = action->data().toInt();
    if ((command == sxAppSysMenu::cmdAllYears ||
         (command >= sxAppSysMenu::cmdMinYear && command <= sxAppSysMenu::cmdMaxYear)) &&
        action->isChecked())
      found += action->text();
  }
  return found;
}

void ExpectShown(const TfrmMain& AForm, const QString& AText, const char* AWhere)
{
  EXPECT_EQ(AForm.YearCombo()->currentText(), AText) << AWhere;
  EXPECT_TRUE(AForm.windowTitle().endsWith(QStringLiteral(" ") + AText)) << AWhere << " " << AForm.windowTitle().toStdString();
  EXPECT_EQ(AForm.YearLink()->text(), QStringLiteral(" ") + AText + QStringLiteral("  ")) << AWhere;
  EXPECT_EQ(CheckedYearItem(AForm), AText) << AWhere;
}

} // namespace

TEST(frmMainYear, TheKeysSwitchAllYearsAndACancelledChangeKeepsTheYearEverywhere)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  auto* accounting = form.App()->Supports<TsxAccountingService>();
  ASSERT_NE(accounting, nullptr);
  const QString current = QString::number(sxClock::Today().year());
  ExpectShown(form, current, "at the start");

  // Unsaved data, Ctrl+Shift+U, cancelled: the year stays in the list, the caption, the link
  // and the menu.
  AddExpense(form.Pages());
  boxes->Boxes.clear();
  boxes->Answers = {IDCANCEL};
  QTest::keyClick(&form, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?");
  EXPECT_FALSE(accounting->GetAllYearsMode());
  ExpectShown(form, current, "cancelled");

  // Saved, and then the Russian layout's Г (the U key) goes back from all years.
  boxes->Answers = {IDYES};
  QTest::keyClick(&form, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(accounting->GetAllYearsMode());
  ExpectShown(form, sxYearSelection::cAllYears, "all years");
  boxes->Boxes.clear();
  const qsizetype from = Log().size();
  QKeyEvent ghe(QEvent::KeyPress, 0x0413, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("Г"));
  QApplication::sendEvent(&form, &ghe);
  EXPECT_TRUE(boxes->Boxes.empty());
  EXPECT_FALSE(accounting->GetAllYearsMode());
  ExpectShown(form, current, "back to the year");
  // Between all years and one year with nothing unsaved: the settings are written first.
  const QString log = Log().mid(from);
  const qsizetype saved = log.indexOf(QStringLiteral("Save config"));
  EXPECT_GE(saved, 0) << log.toStdString();
  EXPECT_GT(log.indexOf(QStringLiteral("Load data"), saved), saved) << log.toStdString();
  boxes->Answers = {IDNO};
  form.close();
}

TEST(frmMainYear, TheMenuTheLinkAndTheToolbarMessageChooseTheYearTheyShow)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  auto* accounting = form.App()->Supports<TsxAccountingService>();
  ASSERT_NE(accounting, nullptr);
  const int current = sxClock::Today().year();
  const QString previous = QString::number(current - 1);

  // The window menu's item of last year.
  QAction* lastYear = nullptr;
  for (QAction* action : form.SysMenuPopup()->actions())
    if (action->text() == previous)
      lastYear = action;
  ASSERT_NE(lastYear, nullptr);
  lastYear->trigger();
  QCoreApplication::processEvents(); // the command runs after the menu closed
  EXPECT_EQ(accounting->GetSelectedYear(), current - 1);
  ExpectShown(form, previous, "from the menu");

  // The year link's list: item 0 is "Все".
  QListWidget* list = form.YearLink()->List();
  ASSERT_GT(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("  Все"));
  EXPECT_EQ(list->currentItem()->text(), QStringLiteral("  ") + previous);
  form.YearLink()->DropDown();
  EXPECT_TRUE(form.YearLink()->DroppedDown());
  const int thisYear = form.YearCombo()->findText(QString::number(current));
  list->setCurrentRow(thisYear);
  emit list->itemClicked(list->item(thisYear));
  EXPECT_FALSE(form.YearLink()->DroppedDown());
  EXPECT_EQ(list->parentWidget(), form.YearLink());
  ExpectShown(form, QString::number(current), "from the link");

  // The toolbar's message, cancelled at the save question: the index of the year still shown.
  AddExpense(form.Pages());
  boxes->Answers = {IDCANCEL};
  EXPECT_EQ(sxMessages::SendMessage(&form, 1925, 0), thisYear);
  ExpectShown(form, QString::number(current), "toolbar, cancelled");
  boxes->Answers = {IDNO};
  EXPECT_EQ(sxMessages::SendMessage(&form, 1925, 0), 0);
  ExpectShown(form, sxYearSelection::cAllYears, "toolbar");
  form.close();
}

TEST(frmMainYear, FullScreenBringsTheToolbarWhoseYearTheWindowMayRefuse)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  auto* mainForm = form.App()->Supports<IsxAppMainFormService>();
  ASSERT_NE(mainForm, nullptr);
  const QString current = QString::number(sxClock::Today().year());
  const auto fullScreenChecked = [&form] {
    for (QAction* action : form.SysMenuPopup()->actions())
      if (action->data().toInt() == sxAppSysMenu::cmdSwitchFullscreen)
        return action->isChecked();
    return false;
  };

  QAction* fullScreenAction = form.findChild<QAction*>(QStringLiteral("acSwitchFullscreen"));
  ASSERT_NE(fullScreenAction, nullptr);
  EXPECT_FALSE(fullScreenAction->isChecked());

  mainForm->SetFullScreen(true);
  TfrmFullScreenTopToolbar* toolbar = form.FullScreenToolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_TRUE(form.YearLink()->isHidden());
  EXPECT_TRUE(fullScreenChecked());
  // "На весь экран" of the main menu (also the toolbar's " Меню ") carries its check mark.
  EXPECT_TRUE(fullScreenAction->isCheckable());
  EXPECT_TRUE(fullScreenAction->isChecked());
  // The toolbar is the main window's own window: window managers stack it above the main
  // window, full screen as that is.
  ASSERT_NE(toolbar->windowHandle(), nullptr);
  EXPECT_EQ(toolbar->windowHandle()->transientParent(), form.windowHandle());
  EXPECT_EQ(toolbar->SelectedYear()->count(), form.YearCombo()->count());
  EXPECT_EQ(toolbar->YearCaption(), current);
  EXPECT_TRUE(toolbar->Motion().Running(TsxToolbarMotion::tmFirstShow));

  // All years chosen on the toolbar, cancelled at the save question: the toolbar stays on
  // the window's year and slides away.
  AddExpense(form.Pages());
  boxes->Answers = {IDCANCEL};
  toolbar->SelectedYear()->setCurrentIndex(0);
  toolbar->UpdateSelectedYear(true);
  EXPECT_EQ(toolbar->SelectedYear()->currentText(), current);
  EXPECT_EQ(toolbar->YearCaption(), current);
  EXPECT_TRUE(toolbar->Motion().Running(TsxToolbarMotion::tmHide));
  ExpectShown(form, current, "toolbar, cancelled");

  // F11 on the toolbar asks the window to leave full screen.
  QTest::keyClick(toolbar, Qt::Key_F11);
  QCoreApplication::processEvents();
  EXPECT_FALSE(mainForm->GetFullScreen());
  EXPECT_EQ(form.FullScreenToolbar(), nullptr);
  EXPECT_FALSE(form.YearLink()->isHidden());
  EXPECT_FALSE(fullScreenChecked());
  EXPECT_FALSE(fullScreenAction->isChecked());
  ExpectShown(form, current, "after full screen");
  boxes->Answers = {IDNO};
  form.close();
}

// The year's columns are made anew on a change of the year: the cell that had the focus stays
// in its row, on the period the start-up would choose, so that the next key typed reaches it.
TEST(frmMainYear, TheFocusedRowKeepsTheFocusAcrossTheYearsReload)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyControl* control = form.Pages()->MoneyControl();
  TsxCustomRow* expense = control->Expenses()->Kind(0);
  ASSERT_NE(expense, nullptr);
  if (expense->ID().isNull())
    expense->SetID(QUuid::createUuid());
  // The rows are loaded anew with the year: the row is known by its ID.
  const QUuid id = expense->ID();
  control->SetFocusedNode(0, control->RowIndexOf(expense));
  control->SetActivePeriodValue(sxClock::Today().month());
  ASSERT_EQ(control->FocusedRow(), expense);
  const auto periodOfFocus = [control] {
    const TsxCustomCol* col = control->FocusedCol();
    return col ? control->Columns()->PeriodIndex(col->GetIndex()) : -1;
  };
  const int month = periodOfFocus();
  ASSERT_GT(month, 0);

  struct TsxCase
  {
    const char* Name;
    QString Shown;
  };
  for (const TsxCase& c : {TsxCase{"to all years", sxYearSelection::cAllYears},
                           TsxCase{"back to the year", QString::number(sxClock::Today().year())}}) {
    QTest::keyClick(&form, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(form.YearCombo()->currentText(), c.Shown) << c.Name;
    EXPECT_EQ(control->FocusedRow() ? control->FocusedRow()->ID() : QUuid(), id) << c.Name;
    const TsxPeriodController* periods = control->PeriodController();
    const int expected = periods->PeriodIndex(periods->AllYearsMode() ? sxClock::Today().year()
                                                                       : sxClock::Today().month());
    EXPECT_EQ(periodOfFocus(), expected) << c.Name;
  }
  EXPECT_EQ(periodOfFocus(), month);
  boxes->Answers = {IDNO};
  form.close();
}

// A start-up again in full screen (after a backup was restored) holds the toolbar still while
// it runs; at its end the first showing runs, after which the toolbar slides away.
TEST(frmMainYear, AStartUpInFullScreenHoldsTheToolbarUntilItEnds)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  auto* mainForm = form.App()->Supports<IsxAppMainFormService>();
  ASSERT_NE(mainForm, nullptr);
  // The pointer away from the toolbar, so that nothing keeps it shown.
  QCursor::setPos(form.screen()->geometry().center() + QPoint(0, 150));
  mainForm->SetFullScreen(true);
  ASSERT_NE(form.FullScreenToolbar(), nullptr);
  // The settings read by the start-up keep the full screen.
  form.SaveConfigFiles();

  form.RunStartup();
  ASSERT_TRUE(mainForm->GetFullScreen());
  const TfrmFullScreenTopToolbar* toolbar = form.FullScreenToolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_FALSE(toolbar->Motion().Held());
  EXPECT_TRUE(toolbar->Motion().Running(TsxToolbarMotion::tmFirstShow));
  mainForm->SetFullScreen(false);
  boxes->Answers = {IDNO};
  form.close();
}

// Ctrl+U and Ctrl+Y drop the year list the user sees down, with the keys in it: the year
// link's list, or in full screen the toolbar's, which stands shown for it. The arrows and
// Enter choose a year; Escape closes the list and changes nothing.
TEST(frmMainYear, CtrlUAndCtrlYDropTheYearListDownAndTheArrowsAndEnterChoose)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  TsxMoneyControl* control = form.Pages()->MoneyControl();
  control->setFocus();
  QApplication::processEvents();
  const int current = sxClock::Today().year();
  const QString thisYear = QString::number(current), lastYear = QString::number(current - 1);
  const auto press = [](int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()->focusWidget() : nullptr;
    if (!target)
      target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, static_cast<Qt::Key>(AKey), AModifiers);
    QApplication::processEvents();
  };

  // Escape: the list goes, the year stays.
  press(Qt::Key_U, Qt::ControlModifier);
  ASSERT_TRUE(form.YearLink()->DroppedDown());
  EXPECT_TRUE(form.YearLink()->List()->hasFocus());
  EXPECT_EQ(form.YearLink()->List()->currentItem()->text(), QStringLiteral("  ") + thisYear);
  press(Qt::Key_Escape);
  EXPECT_FALSE(form.YearLink()->DroppedDown());
  ExpectShown(form, thisYear, "Escape");

  // Ctrl+Y, Down, Enter: last year.
  control->setFocus();
  press(Qt::Key_Y, Qt::ControlModifier);
  ASSERT_TRUE(form.YearLink()->DroppedDown());
  press(Qt::Key_Down);
  press(Qt::Key_Return);
  EXPECT_FALSE(form.YearLink()->DroppedDown());
  ExpectShown(form, lastYear, "Ctrl+Y, Down, Enter");
  EXPECT_TRUE(boxes->Boxes.empty());

  // In full screen the toolbar's list, with the toolbar standing shown, whatever its motion.
  QCursor::setPos(form.screen()->geometry().center() + QPoint(0, 150));
  auto* mainForm = form.App()->Supports<IsxAppMainFormService>();
  mainForm->SetFullScreen(true);
  TfrmFullScreenTopToolbar* toolbar = form.FullScreenToolbar();
  ASSERT_NE(toolbar, nullptr);
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  control->setFocus();
  press(Qt::Key_U, Qt::ControlModifier);
  ASSERT_TRUE(toolbar->DroppedDown());
  EXPECT_FALSE(form.YearLink()->DroppedDown());
  EXPECT_EQ(toolbar->Motion().Height(), TsxToolbarMotion::cMaxHeight);
  EXPECT_FALSE(toolbar->Motion().Running(TsxToolbarMotion::tmHide));
  EXPECT_TRUE(toolbar->YearList()->hasFocus());
  press(Qt::Key_Up);
  press(Qt::Key_Return);
  EXPECT_FALSE(toolbar->DroppedDown());
  ExpectShown(form, thisYear, "full screen, Ctrl+U, Up, Enter");
  EXPECT_EQ(toolbar->YearCaption(), thisYear);
  // Chosen, it slides away.
  EXPECT_TRUE(toolbar->Motion().Running(TsxToolbarMotion::tmHide));
  mainForm->SetFullScreen(false);
  boxes->Answers = {IDNO};
  form.close();
}

// The window menu opens by Alt+Space and by F10 (most desktops keep Alt+Space for their own
// window menu) and from the main menu, where "Меню окна" is that same menu.
TEST(frmMainYear, AltSpaceF10AndTheMainMenuReachTheWindowMenu)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  form.activateWindow();
  QApplication::setActiveWindow(&form);
  form.Pages()->MoneyControl()->setFocus();
  QApplication::processEvents();
  for (const QKeyCombination key : {QKeyCombination(Qt::AltModifier, Qt::Key_Space), QKeyCombination(Qt::Key_F10)}) {
    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), form.SysMenuPopup()) << key.toCombined();
    form.SysMenuPopup()->close();
    QApplication::processEvents();
  }
  QAction* item = nullptr;
  for (QAction* action : form.Actions()->MainMenu()->actions())
    if (action->text() == QStringLiteral("Меню окна"))
      item = action;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->menu(), form.SysMenuPopup());
  EXPECT_EQ(CheckedYearItem(form), QString::number(sxClock::Today().year()));
  boxes->Answers = {IDNO};
  form.close();
}

// The list of years reaches back to the earliest operation once the past years are in: at
// the start the list is made from the settings alone, before any data are read.
TEST(frmMainYear, TheYearListReachesBackToTheEarliestOperationOnceThePastYearsAreIn)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  const int current = sxClock::Today().year();
  const QString early = QString::number(current - 14);
  {
    TfrmMain form;
    form.show();
    auto* accounting = form.App()->Supports<TsxAccountingService>();
    ASSERT_NE(accounting, nullptr);
    ASSERT_EQ(form.YearCombo()->findText(early), -1) << "the operation's year lies beyond the usual ten";
    // An operation of fourteen years ago, as an import would add it, saved.
    accounting->SetStartYear(1900);
    AddExpense(form.Pages(), current - 14);
    ASSERT_EQ(form.Pages()->HystOps()->OperationCount(), 1);
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    boxes->Answers = {IDNO};
    form.close();
  }
  TfrmMain again;
  again.show();
  again.Pages()->EnsureHistoryLoaded();
  QCoreApplication::processEvents();
  ASSERT_FALSE(again.Pages()->HistoryPending());
  const QComboBox* years = again.YearCombo();
  EXPECT_EQ(years->itemText(years->count() - 1), early) << "the list's last year";
  ExpectShown(again, QString::number(current), "the year shown stays");
  boxes->Answers = {IDNO};
  again.close();
}
