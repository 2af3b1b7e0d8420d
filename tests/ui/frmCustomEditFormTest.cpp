// The entity edit dialogs: the loan arithmetic, the tag-group type, the comment placeholder,
// the converters, what a deposit, a loan and a tag group open with, the refusal of a blank
// title, and the real dialogs reached through the edit-dialog service; the largest number
// every amount box of every dialog takes.

#include "ui/frmCustomEditForm.h"
#include "ui/sxEntityEditDialogs.h"

#include "core/sxExceptions.h"
#include "ui/frmExpensesOneCheck.h"
#include "ui/frmMoneyOperation.h"
#include "ui/sxChequeRows.h"

#include "app/sxEditDialogService.h"
#include "app/sxEntityProperties.h"
#include "app/sxEntityDto.h"
#include "app/sxEntityValueObject.h"
#include "grid/sxCustomNode.h"
#include "persistence/sxXMLValues.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"

#include "app/sxAppServiceFixture.h"
#include "app/sxTestEntityGrids.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <pugixml.hpp>
#include <typeinfo>

namespace {

using sxEntityEditDialogs::TsxEditDialogKind;

// The cases fit simple interest over months. A year at 12 %: 600 × 0.12 × 12 / 12 = 72, and (600 +
// 72) / 12 = 56. Half a year at 10 %: 1000 × 0.10 × 6 / 12 = 50, and 1050 / 6 = 175. No interest:
// 1200 / 24 = 50. No period gives 0 for both.
TEST(EditFormRules, LoanArithmetic)
{
  struct Case
  {
    const char* Name;
    double Rate, Credit, Months;
    double Overpayment, Payment;
  };
  const Case cases[] = {
    {"a year at 12 %", 12, 600, 12, 72, 56},
    {"half a year at 10 %", 10, 1000, 6, 50, 175},
    {"no period", 12, 600, 0, 0, 0},
    {"no interest", 0, 1200, 24, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const double overpayment = sxEditForms::LoanOverpayment(c.Rate, c.Credit, c.Months);
    EXPECT_DOUBLE_EQ(overpayment, c.Overpayment);
    EXPECT_DOUBLE_EQ(sxEditForms::LoanMonthlyPayment(c.Credit, overpayment, c.Months), c.Payment);
  }
  EXPECT_EQ(sxEditForms::LoanMonthlyPayment(600, 72, -3), 0); // a negative period pays nothing
}

TEST(EditFormRules, TagGroupTypeOfIndex)
{
  // Index 0 and anything outside 1..5 give tgUnknown; the cases pin 1, 3 and 5 and both ends of
  // the range.
  const std::pair<int, TsxTagSemanticGroup> cases[] = {
    {-1, TsxTagSemanticGroup::tgUnknown},   {0, TsxTagSemanticGroup::tgUnknown},
    {1, TsxTagSemanticGroup::tgEvent},      {3, TsxTagSemanticGroup::tgContractor},
    {5, TsxTagSemanticGroup::tgGoal},       {6, TsxTagSemanticGroup::tgUnknown},
  };
  for (const auto& [index, type] : cases)
    EXPECT_EQ(sxEditForms::TagGroupTypeOfIndex(index), type) << index;
}

TEST(EditFormRules, StoredComment)
{
  // The placeholder matches whatever its case and surrounding blanks, and is stored as empty; a CR
  // LF inside real text becomes one space.
  const std::pair<QString, QString> cases[] = {
    {"", ""},
    {"   ", ""},
    {"Комментарий", ""},
    {"комментарий", ""},           // typed by the user: still the placeholder
    {" КОММЕНТАРИЙ\r\n\t", ""},
    {"Комментарий к аренде", "Комментарий к аренде"},
    {"Оплата\r\nаренды", "Оплата аренды"},
  };
  for (const auto& [typed, stored] : cases)
    EXPECT_EQ(sxEditForms::StoredComment(typed), stored) << typed.toStdString();
}

// Each DTO type must get the converter of its most specific kind; a tag DTO is expected to get the
// category converter.
TEST(EditFormRules, ConverterMostSpecificFirst)
{
  TsxDepositDto deposit;
  TsxLoanDto loan;
  TsxRealtyDto realty;
  TsxStockDto stock;
  TsxAssetDto asset;
  TsxAccountDto account;
  TsxTagDto tag;
  TsxCategoryDto category;
  const std::pair<TsxCustomDto*, const std::type_info*> cases[] = {
    {&deposit, &typeid(TsxDeposit_EditFormDtoConverter)}, {&loan, &typeid(TsxLoan_EditFormDtoConverter)},
    {&realty, &typeid(TsxRealty_EditFormDtoConverter)},   {&stock, &typeid(TsxStock_EditFormDtoConverter)},
    {&asset, &typeid(TsxAsset_EditFormDtoConverter)},     {&account, &typeid(TsxAccount_EditFormDtoConverter)},
    {&tag, &typeid(TsxCategory_EditFormDtoConverter)},    {&category, &typeid(TsxCategory_EditFormDtoConverter)},
  };
  for (const auto& [dto, converter] : cases) {
    const auto made = sxEntityEditDialogs::ConverterFor(dto);
    // typeid on the dereferenced pointer gives the dynamic type, so the check fails when a base
    // converter comes back for a more specific DTO.
    EXPECT_EQ(typeid(*made), *converter) << dto->className();
  }
}

TEST(EditFormRules, DialogKindByRole)
{
  // No role and acroUnknown both give the plain category dialog; income and expense share one
  // kind, and all four holding roles share another.
  const std::pair<std::optional<TsxAccountingRole>, TsxEditDialogKind> cases[] = {
    {std::nullopt, TsxEditDialogKind::edkCategory},
    {TsxAccountingRole::acroUnknown, TsxEditDialogKind::edkCategory},
    {TsxAccountingRole::acroIncome, TsxEditDialogKind::edkOverturnCategory},
    {TsxAccountingRole::acroExpense, TsxEditDialogKind::edkOverturnCategory},
    {TsxAccountingRole::acroInvestment, TsxEditDialogKind::edkFixedPeriodAccount},
    {TsxAccountingRole::acroAsset, TsxEditDialogKind::edkFixedPeriodAccount},
    {TsxAccountingRole::acroAccount, TsxEditDialogKind::edkFixedPeriodAccount},
    {TsxAccountingRole::acroLoan, TsxEditDialogKind::edkFixedPeriodAccount},
    {TsxAccountingRole::acroTag, TsxEditDialogKind::edkTag},
  };
  for (const auto& [role, kind] : cases)
    EXPECT_EQ(sxEntityEditDialogs::DialogKindFor(role), kind) << static_cast<int>(role.value_or(TsxAccountingRole::acroUnknown));
}

// --- the dialogs over real entities ------------------------------------------------------------

class EditFormTest : public sxTest::TsxEntityGridsTest
{
protected:
  void SetUp() override
  {
    // The base SetUp runs first, so the portfolio, the tags and the tag group exist before the
    // recorder is installed.
    sxTest::TsxEntityGridsTest::SetUp();
    boxes = sxTest::InstallRecordingMessageBox();
  }
  void TearDown() override
  {
    // Clears the exec hook before the base TearDown, so a hook holding this test's locals is never
    // called by a later dialog.
    TfrmCustomEditForm::SetExecHook(nullptr);
    sxTest::TsxEntityGridsTest::TearDown();
  }

  // The entity's value object with title and comment editable unless told otherwise.
  static std::unique_ptr<TsxEntityValueObject> ValueOf(const std::shared_ptr<IsxEntity>& AEntity,
                                                       bool ATitleEditable = true, bool ACommentEditable = true)
  {
    // Title and comment become editable only by including their properties here; leaving one out
    // is how the tests get a read-only title or a hidden comment.
    auto value = TsxEntityValueObjectFactory::CreateFor(AEntity);
    if (ATitleEditable)
      value->FEditableValues.Include(TsxCategoryRowConfigProperty::cfpTitle);
    if (ACommentEditable)
      value->FEditableValues.Include(TsxCategoryRowConfigProperty::cfpDescr);
    return value;
  }
  std::shared_ptr<IsxEntity> Loan()
  {
    // Each call adds a new targeted-loan holding to the portfolio, so repeated calls never share a
    // row.
    return PortfolioEntity(FPortfolio->AddHolding(QStringLiteral("Ипотека"), FPortfolio->Credits()->Targeted()));
  }
  std::shared_ptr<IsxEntity> Deposit()
  {
    return PortfolioEntity(FPortfolio->AddHolding(QStringLiteral("Вклад"), FPortfolio->Investments()->Deposits()));
  }

  std::shared_ptr<sxTest::TsxRecordingMessageBox> boxes;
};

TEST_F(EditFormTest, ALoanOpensWithItsPaymentsAndComputesThem)
{
  // The rate as the portfolio keeps a loan's yield: negative.
  TsxPortfolioCategoryRow* mortgage = FPortfolio->AddHolding(QStringLiteral("Ипотека"), FPortfolio->Credits()->Targeted());
  ASSERT_NE(mortgage->Yield(), nullptr);
  mortgage->Yield()->SetValue(-12);
  auto value = ValueOf(PortfolioEntity(mortgage));
  auto* dto = dynamic_cast<TsxLoanDto*>(value->Dto());
  ASSERT_NE(dto, nullptr);
  // These are the numbers of the first LoanArithmetic case, so the figures expected below are 72
  // and 56.
  dto->FCreditSum = 600;
  dto->FCreditInterest = 12;
  dto->FPeriodLength = 12;

  TfrmCreatePortfolioFixedPeriodAccount form({});
  // Payments are not among the attributes passed in, yet the form shows them once it is given a
  // loan's values.
  form.SetAttributes({TsxCategoryAttribute::catrComment});
  form.SetEditValues(*value);
  EXPECT_EQ(form.lblYield()->text(), QStringLiteral("Ста&вка:"));
  EXPECT_TRUE(form.IsAttributeShown(TsxCategoryAttribute::catrPayments));

  // Each label click makes the form compute its figure from the sum, the rate and the period.
  form.lblYieldSumClick();
  form.lblPayPerMonthClick();
  EXPECT_DOUBLE_EQ(form.edtYieldSum()->Value(), 72);
  EXPECT_DOUBLE_EQ(form.edtPerMonthPay()->Value(), 56);

  form.edtPeriodLength()->SetValue(11.6); // whole months are stored
  const auto* edited = dynamic_cast<TsxLoanDto*>(form.GetEditValues()->Dto());
  ASSERT_NE(edited, nullptr);
  EXPECT_DOUBLE_EQ(edited->FCreditInterestSum, 72);
  EXPECT_DOUBLE_EQ(edited->FMonthlyPaySum, 56);
  EXPECT_DOUBLE_EQ(edited->FCreditSum, 600);
  EXPECT_DOUBLE_EQ(edited->FCreditInterest, 12);
  // 11.6 months comes back as 12: the period is rounded, not cut down to 11.
  EXPECT_EQ(edited->FPeriodLength, 12);
  EXPECT_EQ(dto->FCreditInterestSum, 0); // the dialog edits its own copy

  // A consumer loan has no payments to show, whatever its values.
  auto consumer = ValueOf(PortfolioEntity(FPortfolio->AddHolding(QStringLiteral("Телефон"), FPortfolio->Credits()->Consumer())));
  // A sum is set so the hidden payments cannot be put down to blank values.
  dynamic_cast<TsxLoanDto*>(consumer->Dto())->FCreditSum = 600;
  TfrmCreatePortfolioFixedPeriodAccount phone({});
  phone.SetEditValues(*consumer);
  EXPECT_FALSE(phone.Attributes().Contains(TsxCategoryAttribute::catrPayments));
  EXPECT_FALSE(phone.IsAttributeShown(TsxCategoryAttribute::catrPayments));

  // Without any loan value the payments stay closed behind their link.
  auto blank = ValueOf(Loan());
  TfrmCreatePortfolioFixedPeriodAccount closed({});
  closed.SetEditValues(*blank);
  EXPECT_FALSE(closed.IsAttributeShown(TsxCategoryAttribute::catrPayments));
  // The payments panel stays closed, while the link that opens it is still there.
  EXPECT_FALSE(closed.lnkShowPayments()->isHidden());
}

TEST_F(EditFormTest, ADepositOpensWithItsCapitalisation)
{
  struct Case
  {
    const char* Name;
    bool Capitalized;
    bool Force;
  };
  const Case cases[] = {{"capitalises", true, false}, {"shows as income too", true, true}, {"pays out", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto value = ValueOf(Deposit());
    auto* dto = dynamic_cast<TsxDepositDto*>(value->Dto());
    ASSERT_NE(dto, nullptr);
    dto->FIncomeCapitalized = c.Capitalized;
    dto->FForceIncomeToIncomes = c.Force;

    TfrmCreatePortfolioFixedPeriodAccount form({});
    form.SetEditValues(*value);
    EXPECT_EQ(form.lnkShowPayments()->text(), QStringLiteral("Пополнения"));
    EXPECT_TRUE(form.Attributes().Contains(TsxCategoryAttribute::catrCapitalize));
    // A capitalising deposit shows the capitalisation panel, hides the link that opens it and
    // enables the income checkbox; a deposit that pays out gets the reverse of all three.
    EXPECT_EQ(form.IsAttributeShown(TsxCategoryAttribute::catrCapitalize), c.Capitalized);
    EXPECT_EQ(form.lnkShowCapitalization()->isHidden(), c.Capitalized);
    EXPECT_EQ(form.cbxForceCapitalizetionToIncomes()->isEnabled(), c.Capitalized);

    // Flipping the checkbox and firing its handler must flip the checkbox's enabled state and the
    // flag stored in the DTO.
    form.cbxCapitalize()->setChecked(!c.Capitalized);
    form.cbxCapitalizeClick();
    EXPECT_EQ(form.cbxForceCapitalizetionToIncomes()->isEnabled(), !c.Capitalized);
    EXPECT_EQ(dynamic_cast<TsxDepositDto*>(form.GetEditValues()->Dto())->FIncomeCapitalized, !c.Capitalized);
  }
}

TEST_F(EditFormTest, AGroupOfHoldingsShowsNoYieldOrCurrency)
{
  FPortfolio->AddHolding(QStringLiteral("Вклад"), FPortfolio->Investments()->Deposits());
  // The value is built on the Deposits group row itself, not on the holding added inside it.
  auto value = ValueOf(PortfolioEntity(FPortfolio->Investments()->Deposits()));
  TfrmCreatePortfolioFixedPeriodAccount form({});
  form.SetEditValues(*value);
  EXPECT_TRUE(form.edtYield()->isHidden());
  EXPECT_TRUE(form.lblPercentSign()->isHidden());
  EXPECT_TRUE(form.edtCurrency()->isHidden());

  auto holding = ValueOf(Deposit());
  TfrmCreatePortfolioFixedPeriodAccount single({});
  single.SetEditValues(*holding);
  EXPECT_FALSE(single.edtYield()->isHidden());
  EXPECT_FALSE(single.edtCurrency()->isHidden());
}

TEST_F(EditFormTest, CashAndSubscriberAccountsShowNoYield)
{
  const struct
  {
    const char* Name;
    TsxConfigurableMoneyCategoryRow* Kind;
    bool Yield;
  } cases[] = {{"cash", FPortfolio->AccountCurrents()->Cash(), false},
               {"subscriber", FPortfolio->AccountCurrents()->Subscriber(), false},
               {"bank account", FPortfolio->AccountCurrents()->BankAccount(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case adds a new holding of its own kind to the portfolio.
    auto value = ValueOf(PortfolioEntity(FPortfolio->AddHolding(QStringLiteral("Счет"), c.Kind)));
    TfrmCreatePortfolioFixedPeriodAccount form({});
    form.SetEditValues(*value);
    EXPECT_EQ(form.edtYield()->isHidden(), !c.Yield);
    EXPECT_EQ(form.lblPercentSign()->isHidden(), !c.Yield);
    EXPECT_FALSE(form.edtCurrency()->isHidden());
  }
}

TEST_F(EditFormTest, EachKindOfHoldingHasItsOwnLayout)
{
  using L = sxEditForms::TsxHoldingLayout;
  const QString yieldLabel = QStringLiteral("Дох&одность:");
  const QString valueLabel = QStringLiteral("Текущая ст&оимость:");
  const struct
  {
    const char* Name;
    TsxConfigurableMoneyCategoryRow* Kind;
    L Layout;
    QString Label;
    bool Yield, Percent, Currency;
    bool ValueFirst; // the value box stands before the currency
    QString Hint;
  } cases[] = {
    {"vehicle", FPortfolio->Actives()->Vehicles(), L::hlProperty, valueLabel, true, false, true, true, {}},
    {"equipment", FPortfolio->Actives()->Equipment(), L::hlProperty, valueLabel, true, false, true, true, {}},
    {"other property", FPortfolio->Actives()->Misc(), L::hlProperty, valueLabel, true, false, true, true, {}},
    {"realty", FPortfolio->Investments()->Realty(), L::hlProperty, valueLabel, true, false, true, true, {}},
    {"other assets", FPortfolio->Actives()->Welfare(), L::hlNoYield, yieldLabel, false, false, true, false, {}},
    {"cash", FPortfolio->AccountCurrents()->Cash(), L::hlNoYield, yieldLabel, false, false, true, false, {}},
    {"other investments", FPortfolio->Investments()->Securities(), L::hlOtherInvestment, yieldLabel, true, true,
     false, false, QStringLiteral("Ожидаемая доходность, % годовых")},
    {"bank account", FPortfolio->AccountCurrents()->BankAccount(), L::hlOtherAccount, yieldLabel, true, true, true,
     false, QStringLiteral("Процент за остаток на счете, % годовых\r\nНоль - если не предусмотрен")},
    {"deposit", FPortfolio->Investments()->Deposits(), L::hlDeposit, yieldLabel, true, true, true, false,
     QStringLiteral("Доходность депозита, % годовых")},
    {"targeted loan", FPortfolio->Credits()->Targeted(), L::hlTargetedLoan, QStringLiteral("Ста&вка:"), true, true,
     true, false, QStringLiteral("Полная процентная ставка по кредиту, % годовых")},
    {"consumer loan", FPortfolio->Credits()->Consumer(), L::hlLoan, QStringLiteral("Ста&вка:"), true, true, true,
     false, QStringLiteral("Полная процентная ставка по кредиту, % годовых")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPortfolioCategoryRow* holding = FPortfolio->AddHolding(QStringLiteral("Позиция"), c.Kind);
    ASSERT_NE(holding, nullptr);
    EXPECT_EQ(sxEditForms::HoldingLayoutOf(holding), c.Layout);
    auto value = ValueOf(PortfolioEntity(holding));
    TfrmCreatePortfolioFixedPeriodAccount form({});
    form.SetEditValues(*value);
    EXPECT_EQ(form.lblYield()->text(), c.Label);
    EXPECT_EQ(form.edtYield()->isHidden(), !c.Yield);
    EXPECT_EQ(form.lblYield()->isHidden(), !c.Yield);
    EXPECT_EQ(form.lblPercentSign()->isHidden(), !c.Percent);
    EXPECT_EQ(form.edtCurrency()->isHidden(), !c.Currency);
    EXPECT_EQ(form.lblCurrency()->isHidden(), !c.Currency);
    // The yield and currency boxes share one layout, so comparing their indexes tells which of
    // them stands first.
    QLayout* values = form.edtYield()->parentWidget()->layout();
    EXPECT_EQ(values->indexOf(form.edtYield()) < values->indexOf(form.edtCurrency()), c.ValueFirst);
    // A hint is checked only where the case gives one.
    if (!c.Hint.isEmpty()) {
      EXPECT_EQ(form.edtYield()->toolTip(), c.Hint);
    }
  }
  // Without a row nothing is known of the kind.
  EXPECT_EQ(sxEditForms::HoldingLayoutOf(nullptr), L::hlPlain);
}

TEST_F(EditFormTest, TheValueShownIsThePortfoliosPresentFigureWithoutItsSign)
{
  const struct
  {
    const char* Name;
    TsxConfigurableMoneyCategoryRow* Kind;
    bool ByRate; // the current price, else the yield
    double Stored;
    double Shown;
  } cases[] = {
    {"a vehicle's current price", FPortfolio->Actives()->Vehicles(), true, 250000, 250000},
    {"a deposit's yield", FPortfolio->Investments()->Deposits(), false, 7.5, 7.5},
    {"a negative yield is not shown as 0", FPortfolio->Investments()->Deposits(), false, -7.5, 7.5},
    {"a loan's rate, kept negative", FPortfolio->Credits()->Targeted(), false, -11, 11},
    {"a loan's rate kept positive is not shown as 0", FPortfolio->Credits()->Targeted(), false, 11, 11},
  };
  // The figures change after the entity read its own copy (as a purchase sets an asset's
  // price): the form shows them as they are now.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxPortfolioCategoryRow* holding = FPortfolio->AddHolding(QStringLiteral("Позиция"), c.Kind);
    // Picks the row node the form reads for this kind: the current price for property, otherwise
    // the yield.
    TsxCustomNode* node = c.ByRate ? holding->Rate() : holding->Yield();
    ASSERT_NE(node, nullptr);
    node->SetValue(c.Stored);
    auto value = ValueOf(PortfolioEntity(holding));
    TfrmCreatePortfolioFixedPeriodAccount form({});
    form.SetEditValues(*value);
    // The figure is shown without its sign: -7.5 shows as 7.5, -11 as 11, and a positive 11 stays
    // 11.
    EXPECT_DOUBLE_EQ(form.edtYield()->Value(), c.Shown);
  }
}

TEST_F(EditFormTest, ATagGroupStoresOnlyTheSixTypes)
{
  QStringList types; // as picker items: each field ends in TAB BACKSPACE
  // Seven titles, one more than the types that are stored, so index 6 lands on the extra item.
  for (const char* title : {"Без типа", "События", "Люди", "Контрагенты", "Места", "Цели", "Лишний"})
    types.append(QString::fromUtf8(title) + QStringLiteral("\t\b"));
  // Index 2 gives tgIdentity and 5 gives tgGoal; the extra item at 6 and no selection at -1 both
  // store tgUnknown.
  const std::pair<int, TsxTagSemanticGroup> cases[] = {
    {2, TsxTagSemanticGroup::tgIdentity}, {5, TsxTagSemanticGroup::tgGoal},
    {6, TsxTagSemanticGroup::tgUnknown}, {-1, TsxTagSemanticGroup::tgUnknown}};
  for (const auto& [index, stored] : cases) {
    SCOPED_TRACE(index);
    auto value = ValueOf(TagEntity(FTagGroup));
    auto* group = dynamic_cast<TsxTagGroupDto*>(value->Dto());
    ASSERT_NE(group, nullptr);
    // Preset to identity, so the combo is expected to open at index 2 before each case changes it.
    group->FGroupType = TsxTagSemanticGroup::tgIdentity;
    TfrmCreateTag form;
    form.SetItemsList(types);
    form.SetEditValues(*value);
    EXPECT_TRUE(form.GroupMode());
    EXPECT_EQ(form.lblTagGroup()->text(), QStringLiteral("Тип &группы:"));
    EXPECT_EQ(form.cbTagGroup()->currentIndex(), 2); // the group's own type
    form.cbTagGroup()->setCurrentIndex(index);
    EXPECT_EQ(dynamic_cast<TsxTagGroupDto*>(form.GetEditValues()->Dto())->FGroupType, stored);
  }
}

TEST_F(EditFormTest, TheCommentAndTitleFollowWhatMayBeEdited)
{
  auto tag = TagEntity(FTags->AddTag(QStringLiteral("Мама"), QString(), FTagGroup->ID()));
  {
    // Title read-only and comment editable: the title box is disabled, while the stored comment is
    // shown in an open panel.
    auto value = ValueOf(tag, false, true);
    value->Dto()->FDescr = QStringLiteral("по будням");
    TfrmCreateTag form;
    form.SetAttributes({TsxCategoryAttribute::catrComment});
    form.SetEditValues(*value);
    EXPECT_FALSE(form.GroupMode());
    EXPECT_FALSE(form.edtTitle()->isEnabled());
    EXPECT_EQ(form.edtComment()->text(), QStringLiteral("по будням"));
    EXPECT_FALSE(form.pnlComment()->isHidden());
    form.edtComment()->setText(QStringLiteral("комментарий")); // the placeholder typed by hand
    // The placeholder typed by hand goes back as an empty comment.
    EXPECT_EQ(form.GetEditValues()->Dto()->FDescr, QString());
  }
  {
    TfrmCreateTag form;
    form.SetAttributes({TsxCategoryAttribute::catrComment});
    // With the comment not editable, its link, the detail links panel and the comment panel are
    // all hidden.
    form.SetEditValues(*ValueOf(tag, true, false));
    EXPECT_TRUE(form.edtTitle()->isEnabled());
    EXPECT_TRUE(form.lnkShowComment()->isHidden());
    EXPECT_TRUE(form.pnlDetailLinks()->isHidden());
    EXPECT_TRUE(form.pnlComment()->isHidden());
  }
}

TEST_F(EditFormTest, ABlankTitleIsRefusedWhereTheTitleMayBeEdited)
{
  struct Case
  {
    const char* Name;
    TsxEditDialogKind Kind;
    bool TitleEditable;
    QString Title;
    bool Accepted;
  };
  // Blank means empty or only spaces. A title that cannot be edited is not checked, so an empty
  // one is accepted.
  const Case cases[] = {
    {"group, empty", TsxEditDialogKind::edkCategory, true, "", false},
    {"tag, blanks only", TsxEditDialogKind::edkTag, true, "  ", false},
    {"tag, named", TsxEditDialogKind::edkTag, true, "Брат", true},
    {"tag, title not editable", TsxEditDialogKind::edkTag, false, "", true},
    {"group, title not editable", TsxEditDialogKind::edkCategory, false, "", true},
    {"income or expense", TsxEditDialogKind::edkOverturnCategory, true, " ", false},
    {"holding", TsxEditDialogKind::edkFixedPeriodAccount, true, "", false},
    {"holding, named", TsxEditDialogKind::edkFixedPeriodAccount, true, "Вклад", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    boxes->Boxes.clear();
    // Every case edits the tag group entity whatever the dialog kind; the hook's cast needs each
    // kind's dialog to be a TfrmCreateCategory.
    auto value = ValueOf(TagEntity(FTagGroup), c.TitleEditable);
    value->Dto()->FTitle = QStringLiteral("Старое");
    // The hook replaces the modal run: it types the title, presses OK and returns whatever result
    // the dialog then holds.
    TfrmCustomEditForm::SetExecHook([&](TfrmCustomEditForm& ADialog) {
      auto& form = dynamic_cast<TfrmCreateCategory&>(ADialog);
      form.edtTitle()->setText(c.Title);
      form.btnOkClick();
      return ADialog.result();
    });
    auto dialog = sxEntityEditDialogs::CreateDialog(c.Kind, nullptr, {});
    EXPECT_EQ(dialog->Execute(*value, {}), c.Accepted);
    // When refused, the old title "Старое" stays in the DTO; when accepted, the typed title is
    // written back, blanks included.
    EXPECT_EQ(value->Dto()->FTitle, c.Accepted ? c.Title : QStringLiteral("Старое"));
    // ASSERT ends the case before Boxes[0] is read when no box was recorded.
    ASSERT_EQ(boxes->Boxes.size(), c.Accepted ? 0U : 1U);
    if (!c.Accepted) {
      EXPECT_EQ(boxes->Boxes[0].Text, QStringLiteral("Пустое название недопустимо!"));
      EXPECT_EQ(boxes->Boxes[0].Caption, QStringLiteral("Некорректное значение"));
      // Only the icon bits are compared, so the choice of buttons may change without breaking
      // this.
      EXPECT_EQ(boxes->Boxes[0].Flags & sxMB::IconMask, sxMB::ICONWARNING);
    }
  }
}

// The smallest action subject: it only hands the service the entity it wraps.
class TsxEntitySubject : public IsxActionSubject
{
public:
  explicit TsxEntitySubject(std::shared_ptr<IsxEntity> AEntity) : FEntity(std::move(AEntity)) {}
  std::shared_ptr<IsxEntity> GetEntity() override { return FEntity; }

private:
  std::shared_ptr<IsxEntity> FEntity;
};

TEST_F(EditFormTest, TheServiceEditsThroughTheInstalledDialogs)
{
  sxAppTest::TsxLoggingAppManager manager;
  sxAppTest::TsxStarted<TsxEditDialogService> editing(manager);
  QWidget mainWindow;
  // Installs the real dialogs into the service with the main window as their parent; the hook
  // below checks that parent.
  sxEntityEditDialogs::Install(*editing, &mainWindow, {});

  auto tag = TagEntity(FTags->AddTag(QStringLiteral("Папа"), QString(), FTagGroup->ID()));
  int shown = 0;
  TfrmCustomEditForm::SetExecHook([&](TfrmCustomEditForm& ADialog) {
    auto& form = dynamic_cast<TfrmCreateTag&>(ADialog);
    ++shown;
    EXPECT_EQ(form.parentWidget(), &mainWindow);
    form.edtTitle()->setText(QStringLiteral("Отец"));
    // The placeholder text is typed into the comment, which is stored as empty.
    form.edtComment()->setText(QStringLiteral("Комментарий"));
    form.btnOkClick();
    return ADialog.result();
  });
  TsxEntitySubject subject(tag);
  EXPECT_TRUE(editing->EditEntityProperties(nullptr, &subject));
  EXPECT_EQ(shown, 1);
  // The new title reaches the entity itself, not only the dialog's copy.
  EXPECT_EQ(tag->GetTitle(), QStringLiteral("Отец"));
}

// The tag dialog opened by the service lists a tag's groups with its own selected, and for a
// group the six kinds under the group's own title (it showed an empty box and "Новая метка").
TEST_F(EditFormTest, TheTagDialogListsTheGroupsOrTheKindsOfAGroup)
{
  sxAppTest::TsxLoggingAppManager manager;
  sxAppTest::TsxStarted<TsxEditDialogService> editing(manager);
  QWidget mainWindow;
  // The extra lambda gives the dialogs the tags grid from which they draw their group and kind
  // choices.
  sxEntityEditDialogs::Install(*editing, &mainWindow, {}, [this]() -> TsxTagsControlGrid* { return FTags; });

  auto tag = TagEntity(FTags->AddTag(QStringLiteral("Папа"), QString(), FTagGroup->ID()));
  auto group = TagEntity(FTagGroup);
  struct TsxSeen
  {
    QString Title, Label, Selected;
    int Count = 0;
  } seen;
  TfrmCustomEditForm::SetExecHook([&](TfrmCustomEditForm& ADialog) {
    auto& form = dynamic_cast<TfrmCreateTag&>(ADialog);
    seen = {form.windowTitle(), form.lblTagGroup()->text(), form.cbTagGroup()->currentText(),
            form.cbTagGroup()->count()};
    // Returns 0 so the dialog counts as rejected: EditEntityProperties returns false and nothing
    // is saved.
    return 0;
  });
  // A tag must list every group, with its own group selected; a group must list the six kinds,
  // with "Персона" selected for the identity type its DTO holds.
  for (const auto& [entity, title, label, selected, count] :
       {std::tuple{tag, "Новая метка", "Гр&уппа:", FTagGroup->UserDefinedTitle(), FTags->TagGroups().size()},
        std::tuple{group, "Новая группа меток", "Тип &группы:", QStringLiteral("Персона"), size_t{6}}}) {
    SCOPED_TRACE(title);
    TsxEntitySubject subject(entity);
    EXPECT_FALSE(editing->EditEntityProperties(nullptr, &subject));
    EXPECT_EQ(seen.Title, QString::fromUtf8(title));
    EXPECT_EQ(seen.Label, QString::fromUtf8(label));
    EXPECT_EQ(seen.Selected, selected);
    EXPECT_EQ(seen.Count, static_cast<int>(count));
  }
  // An entity that is neither a tag nor a tag group gets no choices.
  EXPECT_TRUE(
    sxEntityEditDialogs::TagDialogChoices(PortfolioEntity(FPortfolio->Investments()->Deposits()), FTags).isEmpty());
}

// A group at the top gets the plain category dialog whatever its role (by its role alone
// it got the deposit dialog).
TEST_F(EditFormTest, AGroupAtTheTopGetsTheCategoryDialogWhateverItsRole)
{
  QWidget owner;
  const auto top = PortfolioEntity(FPortfolio->Investments()->Deposits());
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->GetParentEntity(), nullptr) << "no parent bound in this fixture";
  ASSERT_EQ(sxEntityProperties::AccountingRole(top.get()), TsxAccountingRole::acroInvestment);
  const auto dialog = sxEntityEditDialogs::CreateDialog(top, &owner, {});
  ASSERT_NE(dialog, nullptr);
  // typeid on the dereferenced pointer demands exactly the plain category dialog, not a class
  // derived from it.
  EXPECT_EQ(typeid(*dialog), typeid(TfrmCreateCategory));
}

} // namespace

namespace {

// The class a pointer to a data member points into.
template <typename T>
struct TsxMemberOf;
// Takes a pointer-to-member type apart: for double TsxAssetDto::* the Type is TsxAssetDto, so a
// field pointer can name the DTO to cast to.
template <typename TClass, typename TMember>
struct TsxMemberOf<TMember TClass::*>
{
  using Type = TClass;
};

// What the user does with a box of an opened dialog before OK.
using TsxUserAtBox = std::function<void(TsxMoneyEdit* ABox)>;
// Opens a dialog whose box holds AValue (0: as a new dialog opens), lets the user act on the
// box, presses OK and gives the box's number as the data file gives it back.
using TsxBoxRun = std::function<double(double AValue, const TsxUserAtBox& AUser)>;

// A number as the data file writes and reads it.
double ThroughTheFile(double AValue)
{
  double read = 0;
  // Writes the number as the file's text and parses it back; text that does not parse fails the
  // check and gives 0.
  EXPECT_TRUE(sxXMLValues::TryTextToFloat(sxXMLValues::FloatToText(AValue).constData(), read));
  return read;
}

// Fills the picker lists of an operation dialog: an expense category, roubles (the main
// currency) and dollars at 90, a cash account in roubles.
struct TsxOperationLists
{
  TsxOperationLists()
  {
    // Rows are built with Line so the dialog reads them as it reads picker rows; the GUID fields
    // tie the account and both currencies together.
    Categories = {sxTest::Line({QStringLiteral("Еда"), sxTest::Guid(Food), QString(), QString(), QStringLiteral("0"),
                                QStringLiteral("16777215"), QStringLiteral("2"), QStringLiteral("0")})};
    Currencies = {sxTest::Line({QStringLiteral("Рубль"), sxTest::Guid(Rub), sxTest::Guid(Rub), QStringLiteral("RUB"),
                                QStringLiteral("1"), QStringLiteral("-1")}),
                  sxTest::Line({QStringLiteral("Доллар"), sxTest::Guid(Usd), sxTest::Guid(Usd), QStringLiteral("USD"),
                                QStringLiteral("90"), QStringLiteral("-1")})};
    Accounts = {sxTest::Line({QStringLiteral("Наличные"), sxTest::Guid(Cash), sxTest::Guid(Rub), QStringLiteral("RUB"),
                              QStringLiteral("0"), QStringLiteral("16777215"), QStringLiteral("2")})};
  }
  // A stored dollar expense of 150 at 90 whose every number the dialog offers to change.
  void Fill(TsxOperationEditData& AData)
  {
    AData.CategoriesList = &Categories;
    AData.AccountsList = &Accounts;
    AData.CurrenciesList = &Currencies;
    // Both plan and fact are allowed for single categories and for groups, so no option locks a
    // box.
    const TsxOperationEditOptions both{TsxOperationEditOption::oeoPlanAllowed, TsxOperationEditOption::oeoFactAllowed};
    AData.ElementaryCategoryOptions = AData.GroupCategoryOptions = both;
    TsxMoneyOperationInfo& info = AData.OperationEditData;
    info.OperationID = QUuid::createUuid();
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.CategoryID = Food;
    info.AccountID = Cash;
    info.CurrencyID = Usd;
    info.CurrencyRate = 90;
    // 150 dollars at 90 gives 13500 roubles in both Sum and AccSum; the cash account is kept in
    // roubles, so its rate is 90 too.
    info.CurrencySum = info.UnitPrice = 150;
    info.UnitQuantity = 1;
    info.Sum = info.AccSum = 150 * 90;
    info.AccRate = 90;
  }
  inline static const QUuid Food = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000001}"));
  inline static const QUuid Rub = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000002}"));
  inline static const QUuid Usd = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000003}"));
  inline static const QUuid Cash = QUuid::fromString(QStringLiteral("{C0000000-0000-0000-0000-000000000004}"));
  QStringList Categories, Currencies, Accounts;
};

// A box of the money operation dialog (every panel offered and shown) and the operation's
// number it gives.
TsxBoxRun OperationBox(TsxMoneyEdit* (TfrmMoneyOperation::*ABox)() const, double TsxMoneyOperationInfo::*AField)
{
  // Each call builds a fresh lists object, data set and dialog, so the two runs of one case share
  // nothing but AValue.
  return [ABox, AField](double AValue, const TsxUserAtBox& AUser) {
    TsxOperationLists lists;
    TsxOperationEditData data;
    lists.Fill(data);
    const TsxOperationAttribute panels[] = {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrQuantity,
                                            TsxOperationAttribute::atrCurrency, TsxOperationAttribute::atrCommiss,
                                            TsxOperationAttribute::atrCharge};
    for (const TsxOperationAttribute panel : panels)
      data.Attributes.Include(panel);
    data.OperationEditData.CommissCalcType = TsxCommissCalcType::cmtIncluded;
    // With AValue 0 the field keeps the filled-in number, as a newly opened dialog would have.
    if (AValue != 0)
      data.OperationEditData.*AField = AValue;
    TfrmMoneyOperation dialog;
    dialog.SetMainCurrencyID(TsxOperationLists::Rub);
    dialog.InitEdit(data, QString(), QString());
    // Every panel is shown, so each tested box is there and enabled.
    for (const TsxOperationAttribute panel : panels)
      dialog.ShowAttribute(panel, true);
    AUser((dialog.*ABox)());
    // Accept may throw; the throw becomes a test failure, so the run still returns a number.
    try {
      EXPECT_TRUE(dialog.Accept());
    } catch (const EsxException& E) {
      ADD_FAILURE() << "refused at OK: " << E.Message().toStdString();
    }
    // The field comes back as the file would give it after saving and loading.
    return ThroughTheFile(dialog.OperationInfo().*AField);
  };
}

// A box of the cheque's one purchase, or (without ABox) the cheque's rate box, and the number
// it gives.
TsxBoxRun ChequeBox(TsxMoneyEdit* (TfrMoneyCheckRow::*ABox)() const, double TsxChequeRowData::*AField)
{
  return [ABox, AField](double AValue, const TsxUserAtBox& AUser) {
    TsxOperationLists lists;
    TsxOperationEditData data;
    lists.Fill(data);
    data.Attributes = {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrQuantity,
                       TsxOperationAttribute::atrCurrency};
    data.OperationEditData.ChequeID = QUuid::createUuid();
    TsxChequeRows rows = {{TsxOperationLists::Food, QUuid::createUuid(), 1, 1, 1, 0, QString()}};
    // AValue goes into the purchase's field when a box is named, and into the cheque's currency
    // rate otherwise.
    if (AValue != 0) {
      if (ABox)
        rows[0].*AField = AValue;
      else
        data.OperationEditData.CurrencyRate = AValue;
    }
    TfrmExpensesOneCheck dialog;
    dialog.SetMainCurrencyID(TsxOperationLists::Rub);
    dialog.InitCheque(data, rows, QString());
    AUser(ABox ? (dialog.frCheque()->Row(0)->*ABox)() : dialog.edtCurrencyRate());
    try {
      EXPECT_TRUE(dialog.Accept());
    } catch (const EsxException& E) {
      ADD_FAILURE() << "refused at OK: " << E.Message().toStdString();
    }
    // ReadRows puts the dialog's rows back into rows; exactly one purchase must come back.
    dialog.frCheque()->ReadRows(rows);
    EXPECT_EQ(rows.size(), 1U);
    if (!ABox)
      return ThroughTheFile(dialog.OperationInfo().CurrencyRate);
    // An empty result returns 0 rather than reading a row that is not there.
    return rows.empty() ? 0.0 : ThroughTheFile(rows[0].*AField);
  };
}

} // namespace

// Every amount box of every dialog whose number reaches the data file (an operation's, a
// cheque's, a holding's) takes the largest value the file keeps and no character more, where
// it is typed: the key beyond is not taken and the box shows exactly the number it holds. That
// value leaves the dialog, comes back from the text the file stores as it was, and a dialog
// opened on it shows it whole. A loan's period longer than the file keeps is refused when the
// dialog is closed, with the dialog open.
TEST_F(EditFormTest, EveryBoxTakesTheLargestValueTheFileKeepsAndRefusesWhatGoesBeyond)
{
  using Form = TfrmCreatePortfolioFixedPeriodAccount;
  // Where a holding's dialog takes the figure it shows: the holding's own values, or the
  // portfolio row's current price or yield.
  enum class TsxShown
  {
    Own,
    RowPrice,
    RowYield
  };
  // A box of a holding's dialog and the holding's number it gives: in the holding's own XML
  // form as the portfolio loader writes and reads it (AInHoldingXML), else in the portfolio's
  // row, by the file's number rule.
  const auto holdingBox = [this](TsxConfigurableMoneyCategoryRow* AKind, TsxMoneyEdit* (Form::*ABox)() const,
                                 auto AField, bool AInHoldingXML, TsxShown AShown) -> TsxBoxRun {
    using TDto = typename TsxMemberOf<decltype(AField)>::Type;
    return [this, AKind, ABox, AField, AInHoldingXML, AShown](double AValue, const TsxUserAtBox& AUser) {
      // Each run adds a new holding, so the two runs of a case never share a row.
      TsxPortfolioCategoryRow* row = FPortfolio->AddHolding(QStringLiteral("Имущество"), AKind);
      // For figures the form takes from the portfolio row, the value is also set on the row's
      // price or yield node, since the form shows the row's present figure.
      if (AShown != TsxShown::Own) {
        auto* holding = dynamic_cast<TsxPortfolioGridCategoryRow*>(row);
        TsxCustomNode* node = !holding ? nullptr : AShown == TsxShown::RowPrice ? holding->Rate() : holding->Yield();
        EXPECT_NE(node, nullptr);
        if (node)
          node->SetValue(AValue);
      }
      auto value = ValueOf(PortfolioEntity(row));
      // The DTO field is set as well, so the value is in place whichever source the form reads.
      dynamic_cast<TDto&>(*value->Dto()).*AField = AValue;
      Form form({});
      form.SetEditValues(*value);
      AUser((form.*ABox)());
      TsxEntityValueObject* edits = form.GetEditValues();
      if (!AInHoldingXML)
        return ThroughTheFile(dynamic_cast<TDto&>(*edits->Dto()).*AField);
      // Serialises the edited DTO under an ExtendedProperties node and reads it into a fresh
      // holding's DTO, the way the portfolio loader writes and reads holdings.
      pugi::xml_document document;
      pugi::xml_node node = document.append_child("ExtendedProperties");
      sxEntityDtoFactory::Get().SerializeTo(edits->Dto(), node);
      auto back = ValueOf(PortfolioEntity(FPortfolio->AddHolding(QStringLiteral("Копия"), AKind)));
      sxEntityDtoFactory::Get().DeSerializeFrom(back->Dto(), node);
      return dynamic_cast<TDto&>(*back->Dto()).*AField;
    };
  };
  const struct
  {
    const char* name;
    TsxBoxRun run;
  } cases[] = {
    {"an operation's amount", OperationBox(&TfrmMoneyOperation::edtValue, &TsxMoneyOperationInfo::CurrencySum)},
    {"an operation's rate", OperationBox(&TfrmMoneyOperation::edtCurrencyRate, &TsxMoneyOperationInfo::CurrencyRate)},
    {"an operation's quantity", OperationBox(&TfrmMoneyOperation::edtQuantity, &TsxMoneyOperationInfo::UnitQuantity)},
    {"an operation's price", OperationBox(&TfrmMoneyOperation::edtPrice, &TsxMoneyOperationInfo::UnitPrice)},
    {"an operation's commission",
     OperationBox(&TfrmMoneyOperation::edtCommiss, &TsxMoneyOperationInfo::CommissCurrencySum)},
    {"a loan payment's interest",
     OperationBox(&TfrmMoneyOperation::edtCharge, &TsxMoneyOperationInfo::ChargeCurrencySum)},
    {"a purchase's quantity", ChequeBox(&TfrMoneyCheckRow::edtQuantity, &TsxChequeRowData::UnitQuantity)},
    {"a purchase's price", ChequeBox(&TfrMoneyCheckRow::edtPrice, &TsxChequeRowData::UnitPrice)},
    {"a purchase's sum", ChequeBox(&TfrMoneyCheckRow::edtSum, &TsxChequeRowData::CurrencySum)},
    {"a cheque's rate", ChequeBox(nullptr, nullptr)},
    {"a car's current value",
     holdingBox(FPortfolio->Actives()->Vehicles(), &Form::edtYield, &TsxAssetDto::FCurrentPrice, false, TsxShown::RowPrice)},
    {"a flat's current value",
     holdingBox(FPortfolio->Investments()->Realty(), &Form::edtYield, &TsxAssetDto::FCurrentPrice, false, TsxShown::RowPrice)},
    {"a deposit's yield", holdingBox(FPortfolio->Investments()->Deposits(), &Form::edtYield, &TsxAccountDto::FYield, false, TsxShown::RowYield)},
    {"a bank account's yield",
     holdingBox(FPortfolio->AccountCurrents()->BankAccount(), &Form::edtYield, &TsxAccountDto::FYield, false, TsxShown::RowYield)},
    {"a loan's rate",
     holdingBox(FPortfolio->Credits()->Targeted(), &Form::edtYield, &TsxLoanDto::FCreditInterest, true, TsxShown::RowYield)},
    {"a loan's sum", holdingBox(FPortfolio->Credits()->Targeted(), &Form::edtTotalSum, &TsxLoanDto::FCreditSum, true, TsxShown::Own)},
    {"a loan's monthly payment",
     holdingBox(FPortfolio->Credits()->Targeted(), &Form::edtPerMonthPay, &TsxLoanDto::FMonthlyPaySum, true, TsxShown::Own)},
    {"a loan's overpayment",
     holdingBox(FPortfolio->Credits()->Targeted(), &Form::edtYieldSum, &TsxLoanDto::FCreditInterestSum, true, TsxShown::Own)},
  };
  // AmountMaxLength nines: the longest text the box takes.
  const QString largest(TsxMoneyEdit::AmountMaxLength, QLatin1Char('9'));
  // The nines must read as exactly this number, so this constant has to change together with
  // AmountMaxLength.
  const double largestValue = 999999999999.0;
  // The focus event is sent directly, since the dialogs in these runs are never shown.
  const auto focus = [](TsxMoneyEdit* ABox, QEvent::Type AType) {
    QFocusEvent event(AType, Qt::OtherFocusReason);
    QApplication::sendEvent(ABox, &event);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Typed over what the box holds, one character more than the box takes: the last is
    // refused where it is typed.
    const double kept = c.run(0, [&](TsxMoneyEdit* ABox) {
      // ASSERT ends this run's typing when the box is disabled; the run still presses OK and
      // returns.
      ASSERT_TRUE(ABox->isEnabled());
      focus(ABox, QEvent::FocusIn);
      // Selecting everything first makes the typed text replace what the box held.
      ABox->selectAll();
      QTest::keyClicks(ABox, largest + QLatin1Char('9'));
      EXPECT_EQ(ABox->text(), largest);
      EXPECT_EQ(ABox->Value(), largestValue);
      // A digit typed in front of it is not taken either.
      ABox->setCursorPosition(0);
      QTest::keyClicks(ABox, QStringLiteral("1"));
      EXPECT_EQ(ABox->text(), largest);
      EXPECT_EQ(ABox->Value(), largestValue);
      focus(ABox, QEvent::FocusOut);
    });
    // The first run passes 0, so the dialog opens with its own numbers and the typed value must
    // survive OK and the file round trip.
    EXPECT_EQ(kept, largestValue);
    // Opened again on what the file gives back: the box shows it whole (with the decimals its
    // form shows, being edited or not), and OK keeps it.
    const double again = c.run(kept, [&](TsxMoneyEdit* ABox) {
      EXPECT_EQ(ABox->Value(), largestValue);
      // The text is parsed both before and after focus-in, since the box may show the number
      // differently while it is being edited.
      EXPECT_EQ(sxMoneyEditRoutines::ValueOfText(ABox->text()), largestValue) << ABox->text().toStdString();
      focus(ABox, QEvent::FocusIn);
      EXPECT_EQ(sxMoneyEditRoutines::ValueOfText(ABox->text()), largestValue) << ABox->text().toStdString();
      focus(ABox, QEvent::FocusOut);
    });
    EXPECT_EQ(again, largestValue);
  }

  // Every box of the dialogs that takes a number for the file is limited to the one length (a
  // counter keeps its own bound below).
  {
    TsxOperationLists lists;
    TsxOperationEditData data;
    lists.Fill(data);
    TsxChequeRows rows = {{TsxOperationLists::Food, QUuid::createUuid(), 1, 1, 1, 0, QString()}};
    TfrmMoneyOperation money;
    money.InitEdit(data, QString(), QString());
    TfrmMoneyTransferOperation transfer;
    transfer.InitEdit(data, QString(), QString());
    TfrmExpensesOneCheck cheque;
    cheque.InitCheque(data, rows, QString());
    Form holding({});
    TfrmCreatePorfolioCategory category;
    for (QWidget* dialog : std::initializer_list<QWidget*>{&money, &transfer, &cheque, &holding, &category}) {
      SCOPED_TRACE(typeid(*dialog).name());
      int typed = 0;
      // The box declares no meta-object of its own: it is told from other line edits by its type.
      for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        auto* box = dynamic_cast<TsxMoneyEdit*>(edit);
        // Skips line edits that are not money boxes, read-only boxes, and counters, which keep
        // their own bound.
        if (!box || box->isReadOnly() || box->NumberFormat() == TsxMoneyEditFormat::mefCounter)
          continue;
        ++typed;
        EXPECT_EQ(box->MaxLength(), TsxMoneyEdit::AmountMaxLength) << box->toolTip().toStdString();
      }
      // At least one box is required per dialog, so the loop cannot pass by finding nothing.
      EXPECT_GT(typed, 0);
    }
  }

  // The period of a loan: as long as the file keeps, and one month more.
  for (const auto& [months, accepted] : {std::pair{65535.0, true}, std::pair{65536.0, false}}) {
    SCOPED_TRACE(months);
    boxes->Boxes.clear();
    auto value = ValueOf(Loan());
    value->Dto()->FTitle = QStringLiteral("Ипотека");
    // The hook sets the period and presses OK; a refusal leaves the dialog open, so its result
    // counts as not accepted.
    TfrmCustomEditForm::SetExecHook([&](TfrmCustomEditForm& ADialog) {
      auto& form = dynamic_cast<Form&>(ADialog);
      form.edtPeriodLength()->SetValue(months);
      form.btnOkClick();
      return ADialog.result();
    });
    auto dialog = sxEntityEditDialogs::CreateDialog(TsxEditDialogKind::edkFixedPeriodAccount, nullptr, {});
    // 65535 months must be accepted and stored; 65536 must be refused with one box.
    EXPECT_EQ(dialog->Execute(*value, {}), accepted);
    ASSERT_EQ(boxes->Boxes.size(), accepted ? 0U : 1U);
    if (accepted)
      EXPECT_EQ(dynamic_cast<TsxLoanDto*>(value->Dto())->FPeriodLength, 65535);
    else
      EXPECT_EQ(boxes->Boxes[0].Text, QStringLiteral("Срок кредита не может быть больше 65535 месяцев."));
  }
}
