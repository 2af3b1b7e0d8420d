#include "ui/sxOperationEditingHost.h"

#include "app/sxPickerItemExporters.h"
#include "grid/sxCustomNode.h"
#include "grid/sxTreeRow.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxMoneyPages.h"

namespace {

bool Under(const TsxCustomRow* ARow, const TsxCustomRow* AGroup)
{
  return ARow && AGroup && (ARow == AGroup || TsxPortfolioControl::IsRowUnder(ARow, AGroup));
}

// The nearest configuration up the tree decides how a holding is counted; reading it never
// makes a configuration for a row that has none.
TsxRequiredAttribute QuantitativeAccountingOf(TsxCustomRow* ARow)
{
  for (TsxCustomRow* row = ARow; row; row = row->GetParentRow())
    if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row);
        configurable && configurable->HasUserConfig())
      return configurable->UserConfig()->QuantitativeAccounting();
  return TsxRequiredAttribute::reqUnknown;
}

QUuid MainCurrencyOf(const TsxPortfolioControl* APortfolio)
{
  const TsxCurrencyList* list = APortfolio ? APortfolio->Currencies() : nullptr;
  const TsxCurrency* main = list ? list->MainCurrency() : nullptr;
  return main ? main->ID() : QUuid();
}

double NodeValue(TsxCustomNode* ANode)
{
  return ANode ? ANode->Value() : 0;
}

} // namespace

TsxCustomRow* TsxMoneyPagesOperationHost::CategoryRow(const QUuid& AID)
{
  TsxMoneyControl* control = FPages->MoneyControl();
  return control && !AID.isNull() ? control->RowByID(AID) : nullptr;
}

TsxOperationRows TsxMoneyPagesOperationHost::ResolveRows(TsxMoneyOperationInfo& AInfo)
{
  TsxOperationRows rows;
  TsxMoneyControl* control = FPages->MoneyControl();
  rows.KindFound = control && !control->GetCategoryKind(AInfo.CategoryID).isEmpty();
  TsxPortfolioControl* portfolio = FPages->Portfolio();
  if (!portfolio || AInfo.PortfolioCategoryID.isNull())
    return rows;
  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(portfolio->RowByID(AInfo.PortfolioCategoryID));
  if (!row)
    return rows;
  rows.PortfolioRow = row;
  TsxPortfolioPlace& place = rows.Place;
  place.Exists = true;
  place.Title = row->UserDefinedTitle();
  auto* investments = portfolio->Investments();
  auto* assets = portfolio->Actives();
  place.UnderAssets = Under(row, assets) || (investments && Under(row, investments->Realty()));
  place.UnderInvestments = Under(row, investments);
  place.UnderCredits = Under(row, portfolio->Credits());
  place.UnderDeposits = investments && Under(row, investments->Deposits());
  place.UnderMutualFunds = investments && Under(row, investments->MutualFunds());
  place.UnderWelfare = assets && Under(row, assets->Welfare());
  place.AccountTransfer = Under(row, portfolio->AccountCurrents());
  rows.KindFound = true;
  rows.UnderInvestmentsOrActives = place.UnderInvestments || Under(row, assets);

  auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(row);
  sxOperationEditing::TsxPortfolioRowFacts& facts = rows.Facts;
  facts.UnderActivesOrRealty = place.UnderAssets;
  facts.AutoPriced = portfolio->IsAutoPricedCategory(row);
  facts.QuantitativeAccounting = QuantitativeAccountingOf(row);
  facts.CurrentAmount = holding ? NodeValue(holding->CurrentAmount()) : 0;
  facts.Rate = holding ? NodeValue(holding->Rate()) : 0;
  sxOperationEditing::TsxAssetRateFacts& asset = rows.AssetFacts;
  asset.UnderActivesOrRealty = facts.UnderActivesOrRealty;
  asset.HasChildRows = row->HasChildRows();
  asset.QuantitativeAccounting = facts.QuantitativeAccounting;
  asset.Rate = facts.Rate;
  asset.CurrencyID = row->CurrencyID();
  return rows;
}

void TsxMoneyPagesOperationHost::FillEditData(const TsxOperationRows& ARows, TsxOperationEditData& AData)
{
  const TsxMoneyOperationInfo& op = AData.OperationEditData;
  FCategories.clear();
  FAccounts.clear();
  FCurrencies.clear();
  if (TsxMoneyControl* control = FPages->MoneyControl()) {
    TsxMoneyControlCategoryExporter categories(control);
    switch (op.OperationType) {
    case TsxMoneyOperationType::mtpIncomes:
      categories.GetCategoriesList(&FCategories, TsxCategoryListKind::clkIncomes, nullptr, op.CategoryID, true);
      break;
    case TsxMoneyOperationType::mtpExpenses:
      categories.GetCategoriesList(&FCategories, TsxCategoryListKind::clkExpenses, nullptr, op.CategoryID, true);
      break;
    default:
      if (!ARows.PortfolioRow)
        categories.GetCategoriesList(&FCategories, TsxCategoryListKind::clkMovement, nullptr, op.CategoryID, true);
      break;
    }
  }
  if (TsxPortfolioControl* portfolio = FPages->Portfolio()) {
    TsxPortfolioControlCategoryExporter exporter(portfolio);
    exporter.GetCategoriesList(&FAccounts, TsxCategoryListKind::clkAccounts, nullptr, op.AccountID, false);
    exporter.GetCurrenciesList(&FCurrencies);
  }
  AData.CategoriesList = &FCategories;
  AData.AccountsList = &FAccounts;
  AData.CurrenciesList = &FCurrencies;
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
  if (FDialogRunner)
    return FDialogRunner(AKind, AData, ARows, ACaptions);
  return sxOperationEditing::RunOperationDialog(AKind, AData, ARows, ACaptions, FPages->DisplaySettings());
}

void TsxMoneyPagesOperationHost::SetAssetRate(TsxConfigurableMoneyCategoryRow* APortfolioRow, double ARate)
{
  if (auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(APortfolioRow))
    if (TsxCustomNode* rate = holding->Rate())
      rate->SetValue(ARate);
}

sxOperationEditing::TsxTagRowFinder TsxMoneyPagesOperationHost::TagRowFinder()
{
  // A tag row under a category carries the tag's ID.
  return [this](const QUuid& ATagID, TsxCustomRow* ACategory) -> TsxCustomRow* {
    TsxMoneyControl* control = FPages->MoneyControl();
    return control && ACategory ? control->RowByID(ATagID, ACategory) : nullptr;
  };
}

TsxConfigurableMoneyCategoryRow* TsxMoneyPagesOperationHost::ExpensesGroup()
{
  return FPages->MoneyControl() ? FPages->MoneyControl()->Expenses() : nullptr;
}

void TsxMoneyPagesOperationHost::FillChequeEditData(TsxOperationEditData& AData)
{
  TsxOperationRows none;
  AData.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
  FillEditData(none, AData);
}

bool TsxMoneyPagesOperationHost::FindOperation(const QUuid& AID, TsxMoneyOperationInfo& AInfo)
{
  TsxMoneyOperations* operations = FPages->Operations();
  const int index = operations && !AID.isNull() ? operations->OperationByID(AID) : -1;
  if (index < 0)
    return false;
  operations->GetOperations(index, AInfo);
  return true;
}

TDateTime TsxMoneyPagesOperationHost::DateForNewOperation()
{
  TsxMoneyOperations* operations = FPages->Operations();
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
  TsxUpdateGuard update(*operations);
  if (operations->AddOperation(AHead))
    operations->SetChequeRows(AHead, ARows);
}
