// The main window's keys as the user types them: real key events on the real window, each
// doing what the key table says and nothing more; the main menu with its items and the
// tab-list menu the service fills; the actions' own effects.

#include "app/sxAccountingService.h"
#include "app/sxCustomAppService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxDateRoutines.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxMoneyPages.h"
#include "support/sxTestSupport.h"
#include "ui/frmMain.h"
#include "ui/sxMainActions.h"
#include "ui/sxOperationEditingHost.h"
#include "ui/sxWndDialogs.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using MOT = TsxMoneyOperationType;

TsxCustomRow* ExpenseLeaf(TsxMoneyPages* APages)
{
  TsxCustomRow* row = APages->MoneyControl()->Expenses()->Kind(0);
  for (auto* tree = dynamic_cast<TsxTreeRow*>(row); tree && tree->ChildRowsCount() > 0;
       tree = dynamic_cast<TsxTreeRow*>(row))
    row = tree->ChildRow(0);
  if (row->ID().isNull())
    row->SetID(QUuid::createUuid());
  return row;
}

int PageIndex(TsxMoneyPages* APages, TsxMoneyPage APage)
{
  for (int i = 0; i < APages->PageCount(); ++i)
    if (APages->GetMoneyPageByIndex(i) == APage)
      return i;
  return -1;
}

void AddExpense(TsxMoneyPages* APages)
{
  TsxCustomRow* expense = ExpenseLeaf(APages);
  TsxCustomRow* cash = APages->Portfolio()->AccountCurrents()->Cash();
  if (cash->ID().isNull())
    cash->SetID(QUuid::createUuid());
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MOT::mtpExpenses;
  info.CategoryID = expense->ID();
  info.AccountID = cash->ID();
  TsxDateRoutines::TryEncodeDate(APages->GetPeriodController()->Year(), 3, 10, info.OperationDate);
  info.Sum = info.AccSum = info.CurrencySum = 100;
  ASSERT_NE(APages->Operations()->AddOperation(info), nullptr);
}

// What a key did to the window.
enum class TsxOutcome
{
  otNothing,
  otCompactView, // the compact view switched
  otCheque,      // the cheque editor opened
  otExpense,     // the dialog of a new expense opened
  otNextPage,
  otPriorPage,
  otSaved // the unsaved data were written
};

} // namespace

TEST(frmMainKeys, EachKeyDoesWhatTheTableSaysAndNothingMore)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyPages* pages = form.Pages();
  auto* mainForm = form.App()->Supports<IsxAppMainFormService>();
  ASSERT_NE(mainForm, nullptr);
  pages->SetActivePage(PageIndex(pages, TsxMoneyPage::mpgMoneyControl));

  // The expense category's cell of this month is the one shown.
  TsxMoneyControl* control = pages->MoneyControl();
  TsxCustomRow* shown = ExpenseLeaf(pages);
  const int col = control->Columns()->PeriodCol(false, TsxDateRoutines::Today());
  control->SetFocusedNode(col, control->RowIndexOf(shown));

  struct TsxOpened
  {
    TsxOperationDialogKind Kind;
    TsxMoneyOperationInfo Operation;
  };
  std::vector<TsxOpened> opened;
  form.OperationHost()->SetDialogRunner(
    [&](TsxOperationDialogKind AKind, TsxOperationEditData& AData, TsxChequeRows&, const TsxOperationCaptions&) {
      opened.push_back({AKind, AData.OperationEditData});
      return false;
    });

  constexpr Qt::KeyboardModifiers cCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  struct TsxCase
  {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    TsxOutcome Outcome;
  };
  const TsxCase cases[] = {
    {"F8: the shown category's expense", Qt::Key_F8, Qt::NoModifier, TsxOutcome::otExpense},
    {"Ctrl+F8: an expense", Qt::Key_F8, Qt::ControlModifier, TsxOutcome::otExpense},
    {"Shift+F8: the cheque editor", Qt::Key_F8, Qt::ShiftModifier, TsxOutcome::otCheque},
    {"Ctrl+Shift+X", Qt::Key_X, cCtrlShift, TsxOutcome::otCompactView},
    {"Ctrl+Shift+Ч (Russian layout)", 0x0427, cCtrlShift, TsxOutcome::otCompactView},
    {"Ctrl+Shift+Alt+X", Qt::Key_X, cCtrlShift | Qt::AltModifier, TsxOutcome::otNothing},
    {"Ctrl+Shift+numpad 5", Qt::Key_5, cCtrlShift | Qt::KeypadModifier, TsxOutcome::otNothing},
    {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, TsxOutcome::otSaved},
    {"Ctrl+Ы (S on a Russian layout)", 0x042B, Qt::ControlModifier, TsxOutcome::otSaved},
    {"Ctrl+Shift+S", Qt::Key_S, cCtrlShift, TsxOutcome::otNothing},
    {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, TsxOutcome::otNextPage},
    {"Ctrl+Shift+Tab", Qt::Key_Backtab, cCtrlShift, TsxOutcome::otPriorPage},
  };
  for (const TsxCase& c : cases) {
    AddExpense(pages); // something to save
    opened.clear();
    const bool compact = mainForm->GetCompactView();
    const int page = pages->ActivePage();
    // A Cyrillic letter carries its own text (QTest knows only the Latin ones).
    const QString text = c.Key >= 0x0400 && c.Key < 0x0500 ? QString(QChar(c.Key)) : QString();
    QTest::sendKeyEvent(QTest::Click, &form, static_cast<Qt::Key>(c.Key), text, c.Modifiers);

    EXPECT_EQ(mainForm->GetCompactView() != compact, c.Outcome == TsxOutcome::otCompactView) << c.Name;
    const bool dialog = c.Outcome == TsxOutcome::otCheque || c.Outcome == TsxOutcome::otExpense;
    ASSERT_EQ(opened.size(), dialog ? 1u : 0u) << c.Name;
    if (c.Outcome == TsxOutcome::otCheque) {
      EXPECT_EQ(opened[0].Kind, TsxOperationDialogKind::odkCheque) << c.Name;
    }
    if (c.Outcome == TsxOutcome::otExpense) {
      EXPECT_EQ(opened[0].Kind, TsxOperationDialogKind::odkMoney) << c.Name;
      EXPECT_EQ(opened[0].Operation.OperationType, MOT::mtpExpenses) << c.Name;
      EXPECT_EQ(opened[0].Operation.CategoryID, shown->ID()) << c.Name;
    }
    const int expectedPage = c.Outcome == TsxOutcome::otNextPage    ? page + 1
                             : c.Outcome == TsxOutcome::otPriorPage ? page - 1
                                                                    : page;
    EXPECT_EQ(pages->ActivePage(), expectedPage) << c.Name;
    EXPECT_EQ(pages->DataChanged(), c.Outcome != TsxOutcome::otSaved) << c.Name;
  }
  EXPECT_TRUE(boxes->Boxes.empty());
  boxes->Answers = {IDNO};
  form.close();
}
