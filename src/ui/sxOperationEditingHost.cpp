/*
 * Answers the operation dialogs' questions from the main window's money pages: it finds category
 * and holding rows in the money control and the portfolio, describes a holding's place and facts,
 * fills the picker lists, and passes cheques and new operations to the operations list.
 * ResolveRows runs before the dialog and may write PortfolioCategoryID or CategoryID into the
 * operation. FillEditData then builds the lists from the rows ResolveRows returned. RowsAfterOK
 * repeats the holding lookup once the user confirms. The three list members are shared by every
 * dialog the host fills, so each fill clears them first.
 */
#include "ui/sxOperationEditingHost.h"

#include "app/sxPickerItemExporters.h"
#include "grid/sxCustomNode.h"
#include "grid/sxRowRoutines.h"
#include "grid/sxTreeRow.h"
#include "core/sxIThreadSafe.h"
#include "core/sxConstants.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagRepository.h"
#include "money/sxTagsControl.h"
#include "charts/sxCloudTagList.h"
#include "pages/sxMoneyPages.h"

namespace {

// The nearest configuration up the tree decides how a holding is counted; reading it never
// makes a configuration for a row that has none.
TsxRequiredAttribute QuantitativeAccountingOf(TsxCustomRow* ARow)
{
  // Walks from the row to the root, and the first configurable row that has a user configuration
  // decides, even when its own setting is reqUnknown. For example, a holding without a
  // configuration, under a kind row that has one, takes the kind's setting.
  for (TsxCustomRow* row = ARow; row; row = row->GetParentRow())
    if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row);
        configurable && configurable->HasUserConfig())
      return configurable->UserConfig()->QuantitativeAccounting();
  // A null row, or a path with no configuration on it, gives reqUnknown.
  return TsxRequiredAttribute::reqUnknown;
}

QUuid MainCurrencyOf(const TsxPortfolioControl* APortfolio)
{
  // Each step passes null on, so a missing portfolio, currency list or main currency ends as an
  // empty QUuid.
  const TsxCurrencyList* list = APortfolio ? APortfolio->Currencies() : nullptr;
  const TsxCurrency* main = list ? list->MainCurrency() : nullptr;
  return main ? main->ID() : QUuid();
}

double NodeValue(TsxCustomNode* ANode)
{
  // A missing node reads as 0, so a holding without an amount or rate node reports 0 for it.
  return ANode ? ANode->Value() : 0;
}

bool OwnedBy(const TsxCustomRow* ARow, TsxPortfolioControl* APortfolio)
{
  // True only for a row whose owner grid is this very portfolio; a row of another grid fails the
  // comparison.
  return ARow && dynamic_cast<TsxPortfolioControl*>(ARow->OwnerGrid()) == APortfolio;
}

TsxCustomRow* IncomesOnTheSide(TsxMoneyControl* AControl)
{
  // Null when the money control has no incomes group. ResolveRows keeps this row out of the
  // linked-holding rule.
  return AControl->Incomes() ? AControl->Incomes()->OnTheSide() : nullptr;
}

TsxCustomRow* ExpensesVehicles(TsxMoneyControl* AControl)
{
  // The expenses child with the appointment "Vehicles", or null without an expenses group; it is
  // the second row kept out of the linked-holding rule.
  return AControl->Expenses() ? AControl->ChildRowByAppointment("Vehicles", AControl->Expenses()) : nullptr;
}

// The incomes' investment kind that matches the investment kind of a holding.
TsxCustomRow* InvestmentIncomeCategory(TsxMoneyControl* AControl, TsxPortfolioControl* APortfolio,
                                       TsxCustomRow* AHolding)
{
  TsxAccountingGroupInvestments* held = APortfolio->Investments();
  TsxAccountingGroupInvestments* income = AControl->Incomes() ? AControl->Incomes()->Investment() : nullptr;
  // No result unless the holding lies in the portfolio's investments and the incomes have an
  // investment group. The investments group itself matches none of the kinds below and gives null.
  if (!held || !income || !sxRowRoutines::IsOrIsUnder(AHolding, held))
    return nullptr;
  using Kind = TsxConfigurableMoneyCategoryRow* (TsxAccountingGroupInvestments::*)() const;
  // Both groups share these accessors, so calling the same member on each pairs a holding kind
  // with its income kind. The first kind that contains the holding wins: a holding under
  // Securities gets the incomes' Securities row.
  for (Kind kind : {&TsxAccountingGroupInvestments::Deposits, &TsxAccountingGroupInvestments::MutualFunds,
                    &TsxAccountingGroupInvestments::PreciousMetals, &TsxAccountingGroupInvestments::Securities,
                    &TsxAccountingGroupInvestments::Realty})
    if (sxRowRoutines::IsOrIsUnder(AHolding, (held->*kind)()))
      return (income->*kind)();
  return nullptr;
}

} // namespace

TsxCustomRow* TsxMoneyPagesOperationHost::CategoryRow(const QUuid& AID)
{
  TsxMoneyControl* control = FPages->MoneyControl();
  // A null ID gives null without a lookup.
  return control && !AID.isNull() ? control->RowByID(AID) : nullptr;
}

TsxOperationRows TsxMoneyPagesOperationHost::ResolveRows(TsxMoneyOperationInfo& AInfo)
{
  using MOT = TsxMoneyOperationType;
  TsxOperationRows rows;
  TsxMoneyControl* control = FPages->MoneyControl();
  TsxPortfolioControl* portfolio = FPages->Portfolio();
  if (!control)
    return rows;
  TsxMoneyGroupPortfolioGroups* movement = control->Movement();
  TsxCategoryKind kind;
  TsxCustomRow* holding = nullptr;
  TsxRequiredAttribute accounting = TsxRequiredAttribute::reqUnknown;
  // No holding is known yet, so it is found through the category.
  if (AInfo.PortfolioCategoryID.isNull()) {
    auto* category = dynamic_cast<TsxCategoryRow*>(CategoryRow(AInfo.CategoryID));
    kind = control->GetCategoryKind(AInfo.CategoryID);
    if (category) {
      accounting = QuantitativeAccountingOf(category);
      // The kind is compared with the movement group's class name, so this branch takes categories
      // of the movement group.
      if (movement && kind == movement->className()) {
        // A movement of a holding: the holding's own row.
        holding = portfolio ? portfolio->RowByLinkedCategoryID(AInfo.CategoryID) : nullptr;
        if (holding) {
          AInfo.PortfolioCategoryID = holding->ID();
          // Once the holding is found, its own kind replaces the category's.
          kind = portfolio->GetCategoryKind(holding);
        }
      } else if (category->LinkedCategoryCount() > 0 && category != IncomesOnTheSide(control) &&
                 category != ExpensesVehicles(control)) {
        // An income or expense of a holding's kind (a deposit's interest) belongs to that kind.
        TsxCategoryRow* linked = category->GetLinkedCategoryByOpType(MOT::mtpPortfolioUnknown);
        // A link into the movement group's assets is not taken as a holding.
        if (linked && movement && sxRowRoutines::IsOrIsUnder(linked, movement->Assets()))
          linked = nullptr;
        // Only a row owned by this portfolio counts as the holding.
        holding = linked && portfolio && OwnedBy(linked, portfolio) ? linked : nullptr;
        if (holding)
          AInfo.PortfolioCategoryID = holding->ID();
      }
    }
  } else if (portfolio) {
    // A holding ID is given, so the holding is looked up directly.
    holding = portfolio->RowByID(AInfo.PortfolioCategoryID);
    if (holding) {
      kind = portfolio->GetCategoryKind(holding);
      accounting = QuantitativeAccountingOf(holding);
      // An income with no category gets the incomes' investment kind matching the holding, as
      // InvestmentIncomeCategory picks it.
      if (AInfo.CategoryID.isNull() && AInfo.OperationType == MOT::mtpIncomes)
        if (TsxCustomRow* income = InvestmentIncomeCategory(control, portfolio, holding))
          AInfo.CategoryID = income->ID();
    }
    TsxCustomRow* category = CategoryRow(AInfo.CategoryID);
    // A category outside the movement group overrides the holding's kind and accounting. An income
    // category under the incomes, for example, makes the kind the incomes' class name, and
    // KindIsIncomesOrExpenses turns true.
    if (category && sxRowRoutines::TopMost(category) != movement) {
      accounting = QuantitativeAccountingOf(category);
      kind = control->GetCategoryKind(category);
    }
  }
  // An empty kind means no kind was found on either branch.
  rows.KindFound = !kind.isEmpty();
  rows.KindIsIncomesOrExpenses = (control->Incomes() && kind == control->Incomes()->className()) ||
                                 (control->Expenses() && kind == control->Expenses()->className());
  // Set before the early return, so an operation without a holding still carries the accounting
  // found above.
  rows.Facts.QuantitativeAccounting = accounting;
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(holding);
  // A holding that is not configurable is not reported, and the ID found or given for it is
  // cleared from the operation.
  if (!row) {
    if (holding)
      AInfo.PortfolioCategoryID = QUuid();
    return rows;
  }
  DescribeHolding(row, rows);
  // DescribeHolding sets the accounting from the holding's own path, so the value ResolveRows
  // chose (possibly the category's) is written back over both copies.
  rows.Facts.QuantitativeAccounting = accounting;
  rows.AssetFacts.QuantitativeAccounting = accounting;
  return rows;
}

void TsxMoneyPagesOperationHost::DescribeHolding(TsxConfigurableMoneyCategoryRow* ARow, TsxOperationRows& ARows)
{
  // Callers pass only rows found through the portfolio, so the portfolio is there.
  TsxPortfolioControl* portfolio = FPages->Portfolio();
  ARows.PortfolioRow = ARow;
  TsxOperationRowPlace& place = ARows.Place;
  place.Exists = true;
  place.Title = ARow->UserDefinedTitle();
  auto* investments = portfolio->Investments();
  auto* assets = portfolio->Actives();
  // Realty under the investments counts as an asset too, so such a row is both UnderAssets and
  // UnderInvestments.
  place.UnderAssets = sxRowRoutines::IsOrIsUnder(ARow, assets) || (investments && sxRowRoutines::IsOrIsUnder(ARow, investments->Realty()));
  place.UnderInvestments = sxRowRoutines::IsOrIsUnder(ARow, investments);
  place.UnderCredits = sxRowRoutines::IsOrIsUnder(ARow, portfolio->Credits());
  place.UnderDeposits = investments && sxRowRoutines::IsOrIsUnder(ARow, investments->Deposits());
  place.UnderMutualFunds = investments && sxRowRoutines::IsOrIsUnder(ARow, investments->MutualFunds());
  place.UnderWelfare = assets && sxRowRoutines::IsOrIsUnder(ARow, assets->Welfare());
  place.AccountTransfer = sxRowRoutines::IsOrIsUnder(ARow, portfolio->AccountCurrents());
  ARows.KindFound = true;
  // Unlike UnderAssets, this leaves realty to the investments test, which already covers it.
  ARows.UnderInvestmentsOrActives = place.UnderInvestments || sxRowRoutines::IsOrIsUnder(ARow, assets);

  auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(ARow);
  // Capitalisation is read only from a portfolio category row under the deposits.
  ARows.DepositCapitalized = place.UnderDeposits && holding && holding->IncomeCapitalized();
  sxOperationEditing::TsxPortfolioRowFacts& facts = ARows.Facts;
  facts.UnderActivesOrRealty = place.UnderAssets;
  facts.AutoPriced = portfolio->IsAutoPricedCategory(ARow);
  facts.QuantitativeAccounting = QuantitativeAccountingOf(ARow);
  // Rows that are not portfolio category rows report amount and rate 0.
  facts.CurrentAmount = holding ? NodeValue(holding->CurrentAmount()) : 0;
  facts.Rate = holding ? NodeValue(holding->Rate()) : 0;
  // The asset facts repeat the portfolio facts and add whether the row has children and its
  // currency, which AssetRateAfterOK needs.
  sxOperationEditing::TsxAssetRateFacts& asset = ARows.AssetFacts;
  asset.UnderActivesOrRealty = facts.UnderActivesOrRealty;
  asset.HasChildRows = ARow->HasChildRows();
  asset.QuantitativeAccounting = facts.QuantitativeAccounting;
  asset.Rate = facts.Rate;
  asset.CurrencyID = ARow->CurrencyID();
}

TsxOperationRows TsxMoneyPagesOperationHost::RowsAfterOK(TsxMoneyOperationInfo& AInfo, bool ATransferOrLoan)
{
  TsxOperationRows rows;
  TsxPortfolioControl* portfolio = FPages->Portfolio();
  // Looked up again by ID, since the dialog may have changed the holding; with no ID or no
  // configurable row, empty rows are returned.
  auto* row = portfolio && !AInfo.PortfolioCategoryID.isNull()
                ? dynamic_cast<TsxConfigurableMoneyCategoryRow*>(portfolio->RowByID(AInfo.PortfolioCategoryID))
                : nullptr;
  if (row)
    DescribeHolding(row, rows);
  // A transfer or loan that has a category is moved to the movement category linked to the
  // holding's kind row: the holding itself when it has children, else its parent. When no link
  // exists, the chosen category stays.
  if (row && ATransferOrLoan && !AInfo.CategoryID.isNull()) {
    // The movement row of the holding's kind: the category a transfer or a loan counts under.
    TsxCustomRow* kindRow = row->HasChildRows() ? row : row->GetParentRow();
    auto* category = dynamic_cast<TsxCategoryRow*>(kindRow);
    if (TsxCategoryRow* linked =
          category ? category->GetLinkedCategoryByOpType(TsxMoneyOperationType::mtpPortfolioUnknown) : nullptr)
      AInfo.CategoryID = linked->ID();
  }
  return rows;
}

void TsxMoneyPagesOperationHost::FillEditData(const TsxOperationRows& ARows, TsxOperationEditData& AData)
{
  using MOT = TsxMoneyOperationType;
  TsxMoneyOperationInfo& op = AData.OperationEditData;
  // The lists are cleared and pointed at before the control checks, so a fill without controls
  // gives the dialog empty lists rather than the last dialog's lines.
  FCategories.clear();
  FAccounts.clear();
  FCurrencies.clear();
  AData.CategoriesList = &FCategories;
  AData.AccountsList = &FAccounts;
  AData.CurrenciesList = &FCurrencies;
  TsxMoneyControl* control = FPages->MoneyControl();
  TsxPortfolioControl* portfolio = FPages->Portfolio();
  if (!control || !portfolio)
    return;
  // Without a period controller the edit data keeps the date range it came with.
  if (TsxPeriodController* period = control->PeriodController()) {
    AData.MinDate = period->MinDate();
    AData.MaxDate = period->MaxDate();
  }
  TsxCustomRow* category = CategoryRow(op.CategoryID);
  TsxConfigurableMoneyCategoryRow* holding = ARows.PortfolioRow;
  TsxMoneyGroupIncomes* incomes = control->Incomes();
  TsxMoneyGroupExpenses* expenses = control->Expenses();
  TsxMoneyGroupPortfolioGroups* movement = control->Movement();
  // True for categories of the movement group or of the incomes' or expenses' investment kinds.
  const bool categoryOfMovementOrInvestment =
    category && (sxRowRoutines::IsOrIsUnder(category, movement) || (incomes && sxRowRoutines::IsOrIsUnder(category, incomes->Investment())) ||
                 (expenses && sxRowRoutines::IsOrIsUnder(category, expenses->Investment())));
  // A group of a holding's movements or of its income takes plans only.
  if (holding && (!category || categoryOfMovementOrInvestment))
    AData.GroupCategoryOptions.Exclude(TsxOperationEditOption::oeoFactAllowed);

  TsxPortfolioControlCategoryExporter accounts(portfolio);
  TsxMoneyControlCategoryExporter categories(control);
  // The currency list is always the full one, whatever the operation.
  accounts.GetCurrenciesFullList(&FCurrencies);

  // --- accounts ---
  accounts.GetCategoriesList(&FAccounts, TsxCategoryListKind::clkAccounts, nullptr, op.AccountID, false);
  const TsxOperationRowPlace& place = ARows.Place;
  auto* assets = portfolio->Actives();
  auto* investments = portfolio->Investments();
  // The assets group itself and welfare rows are not an active kind, so neither adds credit
  // accounts below.
  const bool underRealty = holding && investments && sxRowRoutines::IsOrIsUnder(holding, investments->Realty());
  const bool underActiveKind = holding && assets && static_cast<TsxCustomRow*>(holding) != assets &&
                              sxRowRoutines::IsOrIsUnder(holding, assets) && !place.UnderWelfare;
  // Credit accounts are offered for an expense without a holding, and for an increase of a realty
  // or asset-kind holding.
  if ((op.OperationType == MOT::mtpExpenses && !holding) ||
      (op.OperationType == MOT::mtpPortfolioIncPos && (underRealty || underActiveKind)))
    accounts.DoAppendCreditAccountsToList(&FAccounts, op.OperationType, op.AccountID);
  if (category && holding) {
    // Interest on a deposit may go into the deposit itself, so capitalisation accounts are listed
    // and become the default when no account is set.
    if (op.OperationType == MOT::mtpIncomes && place.UnderDeposits) {
      accounts.DoAppendCapitalizationAccountsToList(&FAccounts);
      if (op.AccountID.isNull())
        op.AccountID = sxConstants::CapitalizationAccountID;
    }
    // Welfare movements get the budgetary accounts, the flag telling incoming from outgoing; only
    // incoming operations default to the budget account.
    if (place.UnderWelfare) {
      const bool incoming = op.OperationType == MOT::mtpIncomes || op.OperationType == MOT::mtpPortfolioIncPos;
      if (incoming || op.OperationType == MOT::mtpExpenses || op.OperationType == MOT::mtpPortfolioDecPos)
        accounts.DoAppendBudgetaryAccountsToList(&FAccounts, incoming);
      if (incoming && op.AccountID.isNull())
        op.AccountID = sxConstants::BudgetAccountID;
    }
    if (op.OperationType == MOT::mtpPortfolioDecPos && place.UnderCredits && assets && assets->Welfare() &&
        assets->Welfare()->Available()) {
      // A loan may be repaid from the state's family support.
      TsxConfigurableMoneyCategoryRow* welfare = assets->Welfare();
      auto* support = dynamic_cast<TsxTreeRow*>(
        portfolio->RowByAppointment(welfare->Appointment() + QByteArrayLiteral(":MotherCare")));
      if (support && support->Available())
        accounts.DoAppendAccountToList(&FAccounts, welfare, support);
    }
  }

  // --- categories ---
  const QUuid& holdingID = op.PortfolioCategoryID;
  // Incomes and expenses list their own groups; every other type lists the movement group.
  auto byKind = [&] {
    switch (op.OperationType) {
    case MOT::mtpIncomes:
      categories.GetCategoriesList(&FCategories, TsxCategoryListKind::clkIncomes, nullptr, op.CategoryID, true);
      break;
    case MOT::mtpExpenses:
      categories.GetCategoriesList(&FCategories, TsxCategoryListKind::clkExpenses, nullptr, op.CategoryID, true);
      break;
    default:
      categories.GetCategoriesList(&FCategories, TsxCategoryListKind::clkMovement, nullptr, op.CategoryID, true);
      break;
    }
  };
  // Lists the holdings under a row's appointment, with the holding selected; AddSelf also lists
  // the row itself.
  auto holdingsUnder = [&](TsxCustomRow* ARow, bool AddSelf) {
    if (ARow)
      accounts.GetRowList(&FCategories, ARow->Appointment(), holdingID, AddSelf);
  };
  // The first matching case decides the category list, so the order of these tests matters.
  if (!holding) {
    byKind();
  } else if (category && ((incomes && category == incomes->Accounts()) || (expenses && category == expenses->Accounts()))) {
    accounts.GetCategoriesList(&FCategories, TsxCategoryListKind::clkAccounts,
                               portfolio->AccountCurrents() ? portfolio->AccountCurrents()->Cash() : nullptr,
                               holdingID, false);
  } else if (sxRowRoutines::IsOrIsUnder(holding, assets) || underRealty) {
    const bool incomeOrExpense = op.OperationType == MOT::mtpIncomes || op.OperationType == MOT::mtpExpenses;
    if (place.UnderWelfare) {
      holdingsUnder(assets->Welfare(), true);
    } else if (incomeOrExpense && category) {
      // The kind row: the category when it has children, else its parent.
      TsxCustomRow* start = category->HasChildRows() ? category : category->GetParentRow();
      if (start)
        categories.GetRowList(&FCategories, start->Appointment(), op.CategoryID, true);
      // Expenses of an asset also list the flat rows (realty only), the security rows and the
      // payments.
      if (op.OperationType == MOT::mtpExpenses && expenses) {
        if (underRealty)
          if (TsxCustomRow* flat = control->ChildRowByAppointment("Flat", expenses))
            categories.GetRowList(&FCategories, flat->Appointment(), op.CategoryID, false);
        if (TsxCustomRow* security = control->ChildRowByAppointment("Security", expenses)) {
          auto* treeSecurity = dynamic_cast<TsxTreeRow*>(security);
          auto* alarm = dynamic_cast<TsxTreeRow*>(control->ChildRowByAppointment("Alarm", security));
          // Security and its alarm are added only when both are tree rows, and insurance only
          // together with them.
          if (treeSecurity && alarm) {
            categories.DoAppendCategoryToList(&FCategories, treeSecurity, 1);
            categories.DoAppendCategoryToList(&FCategories, alarm, 2);
            if (auto* insurance = dynamic_cast<TsxTreeRow*>(control->ChildRowByAppointment("PropInsurance", security)))
              categories.DoAppendCategoryToList(&FCategories, insurance, 2);
          }
        }
        if (TsxCustomRow* payments = control->ChildRowByAppointment("Payments", expenses))
          categories.GetRowList(&FCategories, payments->Appointment(), op.CategoryID, false);
      }
    } else {
      // Other asset operations list the holdings of the holding's top-most group, without that
      // group.
      holdingsUnder(sxRowRoutines::TopMost(holding), false);
    }
  } else if (place.UnderInvestments) {
    // An investment lists the holdings of its kind row: the holding when it has children, else its
    // parent, together with that row.
    holdingsUnder(holding->HasChildRows() ? holding : holding->GetParentRow(), true);
  } else if (!category || categoryOfMovementOrInvestment) {
    holdingsUnder(sxRowRoutines::TopMost(holding), false);
  } else {
    byKind();
  }
}

QUuid TsxMoneyPagesOperationHost::DefaultAccountID()
{
  // The cash account in the main currency.
  TsxPortfolioControl* portfolio = FPages->Portfolio();
  TsxPortfolioGroupAccounts* accounts = portfolio ? portfolio->AccountCurrents() : nullptr;
  TsxConfigurableMoneyCategoryRow* cash = accounts ? accounts->Cash() : nullptr;
  if (!cash)
    return {};
  const QUuid main = MainCurrencyOf(portfolio);
  // Scans the cash row's children from the last one, so the last child in the main currency wins;
  // when none matches, the cash row itself is returned.
  for (int i = cash->ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxMoneyCategoryRow*>(cash->ChildRow(i)); child && child->CurrencyID() == main)
      return child->ID();
  return cash->ID();
}

QUuid TsxMoneyPagesOperationHost::MainCurrencyID()
{
  return MainCurrencyOf(FPages->Portfolio());
}

TsxChequeRows TsxMoneyPagesOperationHost::GetChequeRows(const TsxMoneyOperationInfo& AHead)
{
  TsxChequeRows rows;
  if (TsxMoneyOperations* operations = FPages->Operations())
    operations->GetChequeRows(AHead, rows);
  return rows;
}

void TsxMoneyPagesOperationHost::SetChequeRows(const TsxMoneyOperationInfo& AHead, const TsxChequeRows& ARows)
{
  if (TsxMoneyOperations* operations = FPages->Operations())
    operations->SetChequeRows(AHead, ARows);
}

bool TsxMoneyPagesOperationHost::RunDialog(TsxOperationDialogKind AKind, TsxOperationEditData& AData,
                                           TsxChequeRows& ARows, const TsxOperationCaptions& ACaptions)
{
  // A set runner replaces the modal dialog, as the runner's declaration says.
  if (FDialogRunner)
    return FDialogRunner(AKind, AData, ARows, ACaptions);
  return sxOperationEditing::RunOperationDialog(AKind, AData, ARows, ACaptions, FPages->DisplaySettings());
}

void TsxMoneyPagesOperationHost::SetAssetRate(TsxConfigurableMoneyCategoryRow* APortfolioRow, double ARate)
{
  // Only a portfolio category row with a rate node takes the rate; other rows are left as they
  // are.
  if (auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(APortfolioRow))
    if (TsxCustomNode* rate = holding->Rate())
      rate->SetValue(ARate);
}

sxOperationEditing::TsxTagRowFinder TsxMoneyPagesOperationHost::TagRowFinder()
{
  // A tag row under a category carries the tag's ID as its external ID (its own ID is the
  // row's).
  return [this](const QUuid& ATagID, TsxCustomRow* ACategory) -> TsxCustomRow* {
    TsxMoneyControl* control = FPages->MoneyControl();
    return control && ACategory ? control->RowByExternalID(ATagID, ACategory) : nullptr;
  };
}

TsxConfigurableMoneyCategoryRow* TsxMoneyPagesOperationHost::ExpensesGroup()
{
  return FPages->MoneyControl() ? FPages->MoneyControl()->Expenses() : nullptr;
}

void TsxMoneyPagesOperationHost::FillChequeEditData(TsxOperationEditData& AData)
{
  // Empty rows and an expense type lead FillEditData down the no-holding path. There, credit
  // accounts are appended (an expense without a holding) and byKind lists the expense categories.
  TsxOperationRows none;
  AData.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
  FillEditData(none, AData);
}

bool TsxMoneyPagesOperationHost::FindOperation(const QUuid& AID, TsxMoneyOperationInfo& AInfo)
{
  TsxMoneyOperations* operations = FPages->Operations();
  // A null ID or no operations list gives -1, and any negative index counts as not found.
  const int index = operations && !AID.isNull() ? operations->OperationByID(AID) : -1;
  if (index < 0)
    return false;
  operations->GetOperations(index, AInfo);
  return true;
}

TDateTime TsxMoneyPagesOperationHost::DateForNewOperation()
{
  TsxMoneyOperations* operations = FPages->Operations();
  // Without an operations list the new operation's date is TDateTime(0).
  return operations ? operations->DateForNewOperation(operations, nullptr) : TDateTime(0);
}

QUuid TsxMoneyPagesOperationHost::FocusedCategoryID()
{
  TsxMoneyControl* control = FPages->MoneyControl();
  TsxCustomRow* row = control ? control->FocusedRow() : nullptr;
  return row ? row->ID() : QUuid();
}

void TsxMoneyPagesOperationHost::AddCheque(const TsxMoneyOperationInfo& AHead, const TsxChequeRows& ARows)
{
  TsxMoneyOperations* operations = FPages->Operations();
  if (!operations)
    return;
  // The guard holds one update over both steps, and the rows are written only when the head
  // operation was added.
  TsxUpdateGuard update(*operations);
  if (operations->AddOperation(AHead))
    operations->SetChequeRows(AHead, ARows);
}

int TsxMoneyPagesOperationHost::AddNewTag(const QString& AName, TsxCloudTagList& AList)
{
  TsxTagsControl* tags = FPages->Tags();
  // The tag is made with an empty group and ID; when the tags control returns no tag, -1 is
  // returned as when there is no control.
  TsxTagsControlCategoryRow* tag = tags ? tags->AddTag(AName, QString(), QUuid()) : nullptr;
  if (!tag)
    return -1;
  tags->SetDataChanged();
  // The tags control is marked changed before the new tag's ID is added to the list, and the
  // list's answer is the index returned.
  return AList.Add(tag->ID(), tags->EntityRepository().get(), QByteArray());
}
