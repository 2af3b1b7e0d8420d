#include "ui/sxMainActions.h"

#include "ui/frmMain.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

const std::vector<TsxMainActionDef>& TsxMainActions::Definitions()
{
  static const std::vector<TsxMainActionDef> list = {
    {"acEditOperation", "Editing", QStringLiteral("Изменить..."), {}},
    {"acSave", "Main", QStringLiteral("Сохранить изменения"), QStringLiteral("Ctrl+S")},
    {"acLoad", "Main", QStringLiteral("Открыть"), {}},
    {"acAbout", "Main", QStringLiteral("О программе"), QStringLiteral("F1")},
    {"acAddOperation", "Editing", QStringLiteral("Добавить операцию..."), QStringLiteral("Ins")},
    {"acDeleteOperation", "Editing", QStringLiteral("Удалить операцию"), QStringLiteral("Del")},
    {"acAddExpensesCheque", "Editing", QStringLiteral("Добавить расходы одним чеком..."), QStringLiteral("Alt+Ins")},
    {"acMutualFund_Buy", "Editing-MutualFunds", QStringLiteral("Покупка паев"), {}},
    {"acMutualFund_Sell", "Editing-MutualFunds", QStringLiteral("Погашение паев"), {}},
    {"acDeposit_Increase", "Editing-Deposit", QStringLiteral("Пополнение"), {}},
    {"acDeposit_AddInterest", "Editing-Deposit", QStringLiteral("Начисление %"), {}},
    {"acDeposit_Cashing", "Editing-Deposit", QStringLiteral("Снятие денег"), {}},
    {"acAccounts_Transfer", "Editing-CurrentAccounts", QStringLiteral("Перевод"), {}},
    {"acAccounts_AddInterest", "Editing-CurrentAccounts", QStringLiteral("Начисление % за остаток"), {}},
    {"acAccounts_Charge", "Editing-CurrentAccounts", QStringLiteral("Списание издержек"), {}},
    {"acExpantToLevel1", "", QStringLiteral("acExpantToLevel1"), QStringLiteral("Ctrl+1")},
    {"acExpantToLevel2", "", QStringLiteral("acExpantToLevel2"), QStringLiteral("Ctrl+2")},
    {"acExpantToLevel3", "", QStringLiteral("acExpantToLevel3"), QStringLiteral("Ctrl+3")},
    {"acSetupCategoryList", "Editing", QStringLiteral("Настроить список категорий"), QStringLiteral("F4")},
    {"acCopyThisPlanToFact", "Editing", QStringLiteral("План - в факт"), {}},
    {"acSetup", "Main", QStringLiteral("Настройки"), QStringLiteral("F9")},
    {"acSwitchFullscreen", "Main", QStringLiteral("На весь экран"), QStringLiteral("F11")},
    {"acSwitchCompactView", "Main", QStringLiteral("Компактный вид"), QStringLiteral("Shift+Ctrl+X")},
    {"acSwitchShowPlan", "Main", QStringLiteral("Показать план"), QStringLiteral("Shift+Ctrl+P")},
    {"acBackups", "Main", QStringLiteral("Резервные копии"), QStringLiteral("Ctrl+B")},
    {"acNewFile", "Main", QStringLiteral("Создать новый файл (обнулить все данные)"), {}},
    {"acExportCSV", "ExportImport", QStringLiteral("Экспорт данных в файл..."), QStringLiteral("Shift+Ctrl+E")},
    {"acBackupData", "Main", QStringLiteral("Создать резервную копию"), QStringLiteral("Shift+Ctrl+B")},
    {"acDeposit_CreateNew", "Editing-Deposit", QStringLiteral("acDeposit_CreateNew"), {}},
  };
  return list;
}

TsxMainActions::TsxMainActions(TfrmMain& AForm) : QObject(&AForm), FForm(AForm)
{
  for (const TsxMainActionDef& def : Definitions()) {
    auto* action = new QAction(def.Caption, &FForm);
    action->setObjectName(QString::fromLatin1(def.Name));
    action->setProperty("category", QString::fromLatin1(def.Category));
    if (!def.Shortcut.isEmpty())
      action->setShortcut(QKeySequence(def.Shortcut));
    // The window's own key table dispatches the keys; the shortcut is what the menus show.
    action->setShortcutContext(Qt::WidgetShortcut);
  }
}

TsxMainActions::~TsxMainActions() = default;

QAction* TsxMainActions::Action(const QString& AName) const
{
  return FForm.findChild<QAction*>(AName, Qt::FindDirectChildrenOnly);
}

void TsxMainActions::NewIncome() {}
void TsxMainActions::NewExpense() {}
void TsxMainActions::AccountIncome() {}
void TsxMainActions::AddTag() {}
void TsxMainActions::AddTagGroup() {}
