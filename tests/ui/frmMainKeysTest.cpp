// The main window's keys as the user types them: real key events on the real window, each
// doing what the key table says and nothing more; the main menu with its items and the
// tab-list menu the service fills; the actions' own effects.

#include "app/sxAccountingService.h"
#include "app/sxCustomAppService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxDateRoutines.h"
#include "grid/sxTreeRow.h"
#include "grid/sxVisualNode.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxMoneyPages.h"
#include "support/sxTestSupport.h"
#include "ui/frmCustomEditForm.h"
#include "ui/frmMain.h"
#include "ui/sxMainActions.h"
#include "ui/sxOperationEditingHost.h"
#include "ui/sxWndDialogs.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QApplication>
#include <QLineEdit>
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
  otIncome,      // the dialog of a new income opened
  otNextPage,
  otPriorPage,
  otSaved // the unsaved data were written
};

} // namespace

// Each key is checked against every outcome at once. A key marked otNothing must leave the compact
// view, the dialogs, the page and the unsaved data exactly as they were, so a stray binding fails
// here too.
TEST(frmMainKeys, EachKeyDoesWhatTheTableSaysAndNothingMore)
{
  // The message boxes are recorded and answered from a queue instead of being shown, and the test
  // ends by expecting that no key raised one.
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyPages* pages = form.Pages();
  auto* mainForm = form.App()->Supports<IsxAppMainFormService>();
  ASSERT_NE(mainForm, nullptr);
  // The money control page is made active so that F8 and the cheque keys act on its focused cell.
  pages->SetActivePage(PageIndex(pages, TsxMoneyPage::mpgMoneyControl));

  // The expense category's cell of this month is the one shown.
  TsxMoneyControl* control = pages->MoneyControl();
  TsxCustomRow* shown = ExpenseLeaf(pages);
  // PeriodCol with false and today's date gives the column of the current month. Focusing that
  // column on the expense leaf makes the leaf's ID the category F8 must use, as checked further
  // down.
  const int col = control->Columns()->PeriodCol(false, TsxDateRoutines::Today());
  control->SetFocusedNode(col, control->RowIndexOf(shown));

  // A new file's incomes go to the salary of the job incomes.
  auto* job = dynamic_cast<TsxCategoryRow*>(control->Incomes()->DefaultItem());
  ASSERT_NE(job, nullptr);
  ASSERT_NE(job->DefaultItem(), nullptr);
  const QUuid salary = job->DefaultItem()->ID();
  ASSERT_FALSE(salary.isNull());

  struct TsxOpened
  {
    TsxOperationDialogKind Kind;
    TsxMoneyOperationInfo Operation;
  };
  std::vector<TsxOpened> opened;
  // The dialog is replaced by a recorder that appends the kind and the operation of each dialog
  // opened and returns false. opened.size() therefore counts the dialogs a key opened.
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
  // Each case pairs one key and its exact modifiers with the single outcome expected. Ctrl+Shift
  // plus Alt, plus the keypad flag, or plus S must all do nothing, so an extra modifier has to
  // break the binding.
  const TsxCase cases[] = {
    {"F7: an income of the incomes' default category", Qt::Key_F7, Qt::NoModifier, TsxOutcome::otIncome},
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
  // A fresh expense before every key makes DataChanged true, so only a save can clear it. The
  // compact state and the page are captured beforehand to compare against afterwards.
  for (const TsxCase& c : cases) {
    AddExpense(pages); // something to save
    opened.clear();
    const bool compact = mainForm->GetCompactView();
    const int page = pages->ActivePage();
    // A Cyrillic letter carries its own text (QTest knows only the Latin ones).
    const QString text = c.Key >= 0x0400 && c.Key < 0x0500 ? QString(QChar(c.Key)) : QString();
    // Click sends a press followed by a release to the window itself, not to a child widget.
    QTest::sendKeyEvent(QTest::Click, &form, static_cast<Qt::Key>(c.Key), text, c.Modifiers);
    // A Ctrl+S copies the grids over later turns of the event loop: it is over once they have run.
    form.App()->FinishSaveInFlight();

    // The left side is true only if the compact view flipped. So otCompactView must flip it, and
    // any other outcome must leave it alone.
    EXPECT_EQ(mainForm->GetCompactView() != compact, c.Outcome == TsxOutcome::otCompactView) << c.Name;
    const bool dialog =
      c.Outcome == TsxOutcome::otCheque || c.Outcome == TsxOutcome::otExpense || c.Outcome == TsxOutcome::otIncome;
    // This is an ASSERT so that opened[0] below is only read when exactly one dialog opened. A
    // failure here ends the whole test.
    ASSERT_EQ(opened.size(), dialog ? 1u : 0u) << c.Name;
    if (c.Outcome == TsxOutcome::otCheque) {
      EXPECT_EQ(opened[0].Kind, TsxOperationDialogKind::odkCheque) << c.Name;
    }
    if (c.Outcome == TsxOutcome::otExpense) {
      EXPECT_EQ(opened[0].Kind, TsxOperationDialogKind::odkMoney) << c.Name;
      EXPECT_EQ(opened[0].Operation.OperationType, MOT::mtpExpenses) << c.Name;
      EXPECT_EQ(opened[0].Operation.CategoryID, shown->ID()) << c.Name;
    }
    if (c.Outcome == TsxOutcome::otIncome) {
      EXPECT_EQ(opened[0].Operation.OperationType, MOT::mtpIncomes) << c.Name;
      EXPECT_EQ(opened[0].Operation.CategoryID, salary) << c.Name;
    }
    // Ctrl+Tab from page 2 must give page 3, and Ctrl+Shift+Tab must give page 1. Every other key
    // must keep page 2.
    const int expectedPage = c.Outcome == TsxOutcome::otNextPage    ? page + 1
                             : c.Outcome == TsxOutcome::otPriorPage ? page - 1
                                                                    : page;
    EXPECT_EQ(pages->ActivePage(), expectedPage) << c.Name;
    // The expense added this turn stays unsaved unless the key saved. Example: after Ctrl+S,
    // DataChanged must be false; after F8, it must be true.
    EXPECT_EQ(pages->DataChanged(), c.Outcome != TsxOutcome::otSaved) << c.Name;
  }
  EXPECT_TRUE(boxes->Boxes.empty());
  // No is queued as the answer to any box the close shows.
  boxes->Answers = {IDNO};
  form.close();
}

namespace {

// Produces one string per action: "-" for a separator, otherwise the text with " [off]" appended
// when the action is disabled. The expected lists therefore also fix which items are enabled.
QStringList Texts(const QMenu* AMenu)
{
  QStringList texts;
  for (const QAction* action : AMenu->actions())
    texts.append(action->isSeparator() ? QStringLiteral("-")
                                       : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" [off]")));
  return texts;
}

// Returns the first action whose text matches exactly, or null. A submenu is reached through the
// returned action's menu().
QAction* ItemOf(const QMenu* AMenu, const QString& AText)
{
  for (QAction* action : AMenu->actions())
    if (action->text() == AText)
      return action;
  return nullptr;
}

} // namespace

// The main menu's order and texts are compared item by item, then the same for the files submenu.
// Then an item of the tab-list submenu is triggered to check that it switches the page and takes
// the check mark.
TEST(frmMainActions, TheMainMenuHoldsTheFilesTheViewsAndTheTabListThatOpensAPage)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  QMenu* menu = form.Actions()->MainMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), QStringLiteral("pmMainMenu"));
  EXPECT_EQ(Texts(menu), (QStringList{"Файлы", "-", "Сохранить изменения", "-", "Показать план", "Компактный вид",
                                      "На весь экран", "-", "Настройки", "О программе", "-", "Закладки", "Меню окна"}));
  QAction* files = ItemOf(menu, QStringLiteral("Файлы"));
  ASSERT_TRUE(files && files->menu());
  EXPECT_EQ(Texts(files->menu()),
            (QStringList{"Место хранения (в разработке) [off]", "Резервные копии", "-",
                         "Импорт данных из файла... (в разработке) [off]", "Экспорт данных в файл...", "-",
                         "Открыть другой файл... (в разработке) [off]", "Сохранить копию как... (в разработке) [off]",
                         "-", "Создать новый файл (обнулить все данные)"}));

  // "Закладки" is the tab-list menu the service fills: "Метки" opens the tags page.
  QAction* tabs = ItemOf(menu, QStringLiteral("Закладки"));
  ASSERT_TRUE(tabs && tabs->menu());
  EXPECT_EQ(tabs->objectName(), QStringLiteral("miTabList"));
  QAction* tags = ItemOf(tabs->menu(), QStringLiteral("Метки"));
  // If "Метки" is missing, the actual items of the tab list are printed.
  ASSERT_NE(tags, nullptr) << Texts(tabs->menu()).join(QStringLiteral(", ")).toStdString();
  tags->trigger();
  EXPECT_EQ(form.Pages()->ActiveMoneyPage(), TsxMoneyPage::mpgTags);
  EXPECT_TRUE(tags->isChecked());
  boxes->Answers = {IDNO};
  form.close();
}

TEST(frmMainActions, TheActionsOpenTheirPagesAskTheirQuestionsAndStartTheirOperations)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMainActions* actions = form.Actions();
  TsxMoneyPages* pages = form.Pages();
  // The ASSERT inside this lambda returns only from the lambda. A missing action is recorded as a
  // failure, and the test goes on to the next step.
  const auto trigger = [&](const char* AName) {
    QAction* action = actions->Action(QString::fromLatin1(AName));
    ASSERT_NE(action, nullptr) << AName;
    action->trigger();
  };

  trigger("acBackups");
  EXPECT_EQ(pages->ActiveMoneyPage(), TsxMoneyPage::mpgBackups);
  trigger("acSetup");
  EXPECT_EQ(pages->ActiveMoneyPage(), TsxMoneyPage::mpgSettings);

  // A backup with a comment: cancelled, nothing is asked further.
  QStringList asked;
  bool answer = false;
  // The query records its caption, prompt and initial value, then writes a comment into the value
  // and returns answer. That answer is false, meaning cancelled, so exactly three strings are
  // expected below.
  actions->SetInputQuery([&](const QString& ACaption, const QString& APrompt, QString& AValue) {
    asked << ACaption << APrompt << AValue;
    AValue = QStringLiteral("перед отпуском");
    return answer;
  });
  trigger("acBackupData");
  // The initial value is empty, and one set of three entries shows the backup asked only once.
  EXPECT_EQ(asked, (QStringList{"Резервная копия", "Комментарий к резервной копии:", ""}));

  // A new file only after the question; Cancel keeps the data.
  AddExpense(pages);
  const int count = pages->Operations()->OperationCount();
  boxes->Boxes.clear();
  boxes->Answers = {IDCANCEL};
  trigger("acNewFile");
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(boxes->Boxes[0].Text,
            QStringLiteral("Уверены что хотите сбросить все введенные данные и начать учет заново?"));
  // Cancel on the reset question must leave the operation count as it was.
  EXPECT_EQ(pages->Operations()->OperationCount(), count);

  // The plan shown and its check mark.
  auto* accounting = form.App()->Supports<IsxAccountingService>();
  // Switching the plan must flip the service's flag, and the action's check mark must follow the
  // new value.
  const bool plan = accounting->GetShowPlan();
  trigger("acSwitchShowPlan");
  EXPECT_NE(accounting->GetShowPlan(), plan);
  EXPECT_EQ(actions->Action(QStringLiteral("acSwitchShowPlan"))->isChecked(), accounting->GetShowPlan());

  // A transfer, an account's charge and a loan repaid by dragging an account onto it start
  // their operations on the bank account and on the loan.
  std::vector<TsxMoneyOperationInfo> opened;
  // The dialog runner is replaced again, this time recording only the operation info of each
  // dialog opened.
  form.OperationHost()->SetDialogRunner(
    [&](TsxOperationDialogKind, TsxOperationEditData& AData, TsxChequeRows&, const TsxOperationCaptions&) {
      opened.push_back(AData.OperationEditData);
      return false;
    });
  TsxPortfolioControl* portfolio = pages->Portfolio();
  TsxCustomRow* bank = portfolio->AccountCurrents()->BankAccount();
  ASSERT_NE(bank, nullptr);
  // A non-null ID is needed here, because comparing two null IDs would pass even if the operation
  // named no account.
  if (bank->ID().isNull())
    bank->SetID(QUuid::createUuid());
  // A transfer must open a portfolio increase of the bank account. A charge must open an expense
  // in the expenses' Accounts category, drawn on the bank account.
  trigger("acAccounts_Transfer");
  trigger("acAccounts_Charge");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].OperationType, MOT::mtpPortfolioIncPos);
  EXPECT_EQ(opened[0].PortfolioCategoryID, bank->ID());
  EXPECT_EQ(opened[1].OperationType, MOT::mtpExpenses);
  EXPECT_EQ(opened[1].PortfolioCategoryID, bank->ID());
  EXPECT_EQ(opened[1].CategoryID, pages->MoneyControl()->Expenses()->Accounts()->ID());

  // "Доход" of a focused account: an income to it, of the incomes' default category.
  int col = 0;
  // Header columns are skipped so that the focus lands on the first data column of the bank row.
  while (col < portfolio->ColCount() && portfolio->GetCol(col)->IsHeader())
    ++col;
  portfolio->SetFocusedNode(col, portfolio->RowIndexOf(bank));
  ASSERT_EQ(portfolio->FocusedRow(), bank);
  opened.clear();
  // Called directly, so the income is built from the focused portfolio row.
  actions->AccountIncome();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].OperationType, MOT::mtpIncomes);
  EXPECT_EQ(opened[0].AccountID, bank->ID());
  auto* job = dynamic_cast<TsxCategoryRow*>(pages->MoneyControl()->Incomes()->DefaultItem());
  ASSERT_TRUE(job && job->DefaultItem());
  EXPECT_EQ(opened[0].CategoryID, job->DefaultItem()->ID());

  // The credits are first taken as a plain row, then cast to a tree row so that its first child,
  // the loan, can be reached.
  auto* credits = dynamic_cast<TsxTreeRow*>(static_cast<TsxCustomRow*>(portfolio->Credits()));
  ASSERT_TRUE(credits && credits->ChildRowsCount() > 0);
  TsxCustomRow* loan = credits->ChildRow(0);
  if (loan->ID().isNull())
    loan->SetID(QUuid::createUuid());
  opened.clear();
  // The bank's node in column 0 is dropped onto the loan's node in column 0.
  actions->PortfolioDragDrop(dynamic_cast<TsxVisualNode*>(bank->GetNode(0)),
                             dynamic_cast<TsxVisualNode*>(loan->GetNode(0)));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].OperationType, MOT::mtpPortfolioDecPos) << "a loan dragged onto is repaid";
  EXPECT_EQ(opened[0].PortfolioCategoryID, loan->ID());
  EXPECT_EQ(opened[0].AccountID, bank->ID());

  boxes->Answers = {IDNO};
  form.close();
}

TEST(frmMainActions, DeleteReachesTheOperationsListAndAPlanIsCopiedIntoAFact)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyPages* pages = form.Pages();
  TsxMoneyOperations* operations = pages->Operations();
  // With the operations page active, the window's active grid is the operations list, which is
  // where the Delete typed on the window goes.
  pages->SetActivePage(PageIndex(pages, TsxMoneyPage::mpgMoneyOperations));
  ASSERT_EQ(pages->ActivePageGrid(), operations);

  // A plan of March, focused in the list.
  TsxCustomRow* expense = ExpenseLeaf(pages);
  TsxCustomRow* cash = pages->Portfolio()->AccountCurrents()->Cash();
  if (cash->ID().isNull())
    cash->SetID(QUuid::createUuid());
  TsxMoneyOperationInfo plan;
  plan.OperationID = QUuid::createUuid();
  plan.OperationType = MOT::mtpExpenses;
  plan.CategoryID = expense->ID();
  plan.AccountID = cash->ID();
  // A plan of 100 on 10 March, which the copy action later turns into a fact.
  plan.IsPlan = true;
  TsxDateRoutines::TryEncodeDate(pages->GetPeriodController()->Year(), 3, 10, plan.OperationDate);
  plan.Sum = plan.AccSum = plan.CurrencySum = 100;
  ASSERT_NE(operations->AddOperation(plan), nullptr);
  // OperationByID gives the list row of the operation, or a negative value if it is not there.
  const int row = operations->OperationByID(plan.OperationID);
  ASSERT_GE(row, 0);
  int col = 0;
  while (col < operations->ColCount() && operations->GetCol(col)->IsHeader())
    ++col;
  operations->SetFocusedNode(col, row);
  ASSERT_NE(operations->FocusedRow(), nullptr);

  // Delete, typed on the window, is the list's: it asks, and Cancel keeps the plan.
  boxes->Boxes.clear();
  boxes->Answers = {IDCANCEL};
  // Delete is sent to the window, not to the list. It must still reach the list's deletion and its
  // question.
  QTest::keyClick(&form, Qt::Key_Delete);
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(boxes->Boxes[0].Text, QStringLiteral("Удалить выделенную операцию?"));
  // The plan is the only operation, and Cancel must keep it.
  EXPECT_EQ(operations->OperationCount(), 1);

  // A text box keeps its own Delete.
  auto* edit = new QLineEdit(QStringLiteral("abc"), &form);
  edit->show();
  QApplication::setActiveWindow(&form);
  edit->setFocus();
  edit->setCursorPosition(0);
  // The focus can only be taken while the window is active. If it is not taken, a failure is
  // recorded and the test carries on.
  if (QApplication::focusWidget() == edit) {
    boxes->Boxes.clear();
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_TRUE(boxes->Boxes.empty());
    // With the cursor at 0, Delete removes the first character: "abc" becomes "bc".
    EXPECT_EQ(edit->text(), QStringLiteral("bc"));
  } else {
    ADD_FAILURE() << "the text box did not take the focus";
  }
  delete edit;

  // "План - в факт": a fact beside the plan, with a new ID.
  form.Actions()->Action(QStringLiteral("acCopyThisPlanToFact"))->trigger();
  EXPECT_EQ(operations->OperationCount(), 2);
  int facts = 0;
  // Every list row is read. Only rows with a non-null ID that are facts of the same expense
  // category are counted, so the plan itself is never counted.
  for (int i = 0; i < operations->RowCount(); ++i) {
    TsxMoneyOperationInfo info;
    operations->GetOperations(i, info);
    if (!info.OperationID.isNull() && !info.IsPlan && info.CategoryID == expense->ID()) {
      ++facts;
      EXPECT_NE(info.OperationID, plan.OperationID);
      EXPECT_EQ(info.Sum, 100);
    }
  }
  // Exactly one fact is expected: a new ID and the plan's sum of 100.
  EXPECT_EQ(facts, 1);
  boxes->Answers = {IDNO};
  form.close();
}

// A new tag, a new tag group and a new deposit are added through the command service's
// actions, each with its entity's dialog.
TEST(frmMainActions, ANewTagTagGroupOrDepositOpensItsDialog)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMainActions* actions = form.Actions();
  // The dialog that opens is noted and cancelled.
  enum class TsxShown
  {
    None,
    Tag,
    Deposit,
    Other
  };
  // A zero-delay timer is queued before the step. It fires inside the modal loop of the dialog the
  // step opens, notes which dialog is active and closes it, which lets the step return. The result
  // is the dialog seen.
  const auto dialogOf = [](const std::function<void()>& AStep) {
    TsxShown shown = TsxShown::None;
    QTimer::singleShot(0, [&shown] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal)
        return;
      // A new tag and a new tag group both use TfrmCreateTag, so both steps expect Tag.
      shown = dynamic_cast<TfrmCreateTag*>(modal)                           ? TsxShown::Tag
              : dynamic_cast<TfrmCreatePortfolioFixedPeriodAccount*>(modal) ? TsxShown::Deposit
                                                                            : TsxShown::Other;
      // A QDialog is rejected, and any other modal widget is closed.
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
    });
    AStep();
    return shown;
  };
  EXPECT_EQ(dialogOf([&] { actions->AddTag(); }), TsxShown::Tag);
  EXPECT_EQ(dialogOf([&] { actions->AddTagGroup(); }), TsxShown::Tag);
  EXPECT_EQ(dialogOf([&] { actions->Action(QStringLiteral("acDeposit_CreateNew"))->trigger(); }), TsxShown::Deposit);
  boxes->Answers = {IDNO};
  form.close();
}

// A money cell dropped on another month's cell copies its operations there after the
// question; Cancel copies nothing.
TEST(frmMainActions, AMoneyCellDroppedOnAnotherMonthAsksBeforeItsOperationsAreCopied)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyPages* pages = form.Pages();
  // The expense falls on 10 March of the controller's year, with a sum of 100.
  AddExpense(pages); // 10 March
  TsxMoneyControl* control = pages->MoneyControl();
  TsxCustomRow* expense = ExpenseLeaf(pages);
  const int year = pages->GetPeriodController()->Year();
  TDateTime march = 0;
  TDateTime april = 0;
  TsxDateRoutines::TryEncodeDate(year, 3, 10, march);
  TsxDateRoutines::TryEncodeDate(year, 4, 10, april);
  // The source and target are the expense leaf's cells in the March and April columns.
  auto* source = dynamic_cast<TsxVisualNode*>(expense->GetNode(control->Columns()->PeriodCol(false, march)));
  auto* target = dynamic_cast<TsxVisualNode*>(expense->GetNode(control->Columns()->PeriodCol(false, april)));
  ASSERT_TRUE(source && target);
  const int count = pages->Operations()->OperationCount();
  boxes->Boxes.clear();
  boxes->Answers = {IDCANCEL};
  form.Actions()->MoneyControlDragDrop(source, target);
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  // The question names the count of operations to copy, one here. On a mismatch the whole text is
  // printed.
  EXPECT_TRUE(boxes->Boxes[0].Text.startsWith(QStringLiteral("Копировать все (1) операции за")))
    << boxes->Boxes[0].Text.toStdString();
  // Cancel must copy nothing.
  EXPECT_EQ(pages->Operations()->OperationCount(), count);

  // With OK, the single operation is copied into April: one more operation, and the April cell
  // shows its 100.
  boxes->Answers = {IDOK};
  form.Actions()->MoneyControlDragDrop(source, target);
  EXPECT_EQ(pages->Operations()->OperationCount(), count + 1);
  EXPECT_EQ(target->Value(), 100);
  boxes->Answers = {IDNO};
  form.close();
}
