/*
 * Prepares and runs the edit dialogs for money operations and keeps each category's last-used
 * record. ShowOperationDialog copies the operation into a TsxOperationEditData and resolves its
 * rows through IsxOperationEditingHost. It then picks attributes, captions and defaults and runs a
 * cheque, transfer or money dialog through the host. After OK it writes the result back, stores
 * last-used records up the category chain, sets amount signs and may update an asset rate.
 * AddExpensesCheque does the same for a whole cheque under the expenses group. The host owns every
 * row lookup and dialog, so the helpers here work on plain facts; callers read
 * AOperationInfo.Result to learn whether the edit was confirmed.
 */
#include "ui/sxOperationEditing.h"

#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControlTagRow.h"
#include "ui/frmExpensesOneCheck.h"
#include "ui/frmMoneyOperation.h"

#include <QDate>
#include <cmath>

namespace {

// Account-field captions shared by several operation kinds in Captions.
const QString CreditTo = QStringLiteral("Зачислить на счет:");
const QString PayFrom = QStringLiteral("Оплатить со счета:");
const QString TakeFrom = QStringLiteral("Взять со счета:");

// A null row gives false.
bool IsTagRow(const TsxCustomRow* ARow)
{
  return dynamic_cast<const TsxMoneyControlTagRow*>(ARow) != nullptr;
}

// Compares only the keys and attributes, never the days; SaveLastUsed relies on this to spot a
// change of day alone.
bool KeysEqual(const TsxOperationEditLastUsedData& A, const TsxOperationEditLastUsedData& B)
{
  return A.SubCategoryID == B.SubCategoryID && A.AccountID == B.AccountID && A.CurrencyID == B.CurrencyID &&
         A.Attributes == B.Attributes;
}

// Forces the value negative whatever its sign; zero stays zero.
void Negate(double& AValue)
{
  AValue = -std::fabs(AValue);
}

void MakePositive(double& AValue)
{
  AValue = std::fabs(AValue);
}

} // namespace

// Returns the dialog caption and the account-field caption. The order of the checks decides
// overlaps. For incomes and expenses, asset rows win over investments. For portfolio moves the
// order is credits, then deposits, mutual funds, account transfer and welfare. Unknown types get
// empty captions.
TsxOperationCaptions sxOperationEditing::Captions(TsxMoneyOperationType AType, const TsxOperationRowPlace& APlace)
{
  using T = TsxMoneyOperationType;
  switch (AType) {
  case T::mtpIncomes:
    // Asset rows show their own title followed by the lowercased kind.
    if (APlace.Exists && APlace.UnderAssets)
      return {APlace.Title + QStringLiteral(": ") + QStringLiteral("Доходы").toLower(), CreditTo};
    if (APlace.Exists && APlace.UnderInvestments)
      return {QStringLiteral("Инвестиционный доход"), CreditTo};
    if (APlace.Exists)
      return {QStringLiteral("Начисленный доход"), CreditTo};
    return {QStringLiteral("Доходы"), CreditTo};
  case T::mtpExpenses:
    if (APlace.Exists && APlace.UnderAssets)
      return {APlace.Title + QStringLiteral(": ") + QStringLiteral("Расходы").toLower(), PayFrom};
    if (APlace.Exists && APlace.UnderInvestments)
      return {QStringLiteral("Инвестиционные издержки"), PayFrom};
    if (APlace.Exists)
      return {QStringLiteral("Списанные издержки"), PayFrom};
    return {QStringLiteral("Расходы"), PayFrom};
  case T::mtpPortfolioIncPos:
    if (APlace.UnderCredits)
      return {QStringLiteral("Получение кредита"), CreditTo};
    if (APlace.UnderDeposits)
      return {QStringLiteral("Пополнение депозита"), QStringLiteral("Пополнить со счета:")};
    if (APlace.UnderMutualFunds)
      return {QStringLiteral("Покупка паев ПИФ"), PayFrom};
    if (APlace.AccountTransfer)
      return {QStringLiteral("Перевод на счет"), TakeFrom};
    if (APlace.UnderWelfare)
      return {QStringLiteral("Зачисление средств"), TakeFrom};
    return {QStringLiteral("Покупка"), PayFrom};
  case T::mtpPortfolioDecPos:
    if (APlace.UnderCredits)
      return {QStringLiteral("Погашение кредита"), PayFrom};
    if (APlace.UnderDeposits)
      return {QStringLiteral("Снятие средств с депозита"), CreditTo};
    if (APlace.UnderMutualFunds)
      return {QStringLiteral("Погашение паев ПИФ"), CreditTo};
    if (APlace.AccountTransfer)
      return {QStringLiteral("Перевод со счета"), CreditTo};
    if (APlace.UnderWelfare)
      return {QStringLiteral("Вывод средств"), CreditTo};
    return {QStringLiteral("Продажа"), CreditTo};
  default:
    return {};
  }
}

// Fills only an empty currency or account, so values already set are kept. Attributes are united,
// so none already activated is switched off.
void sxOperationEditing::ApplyLastUsed(const TsxOperationEditLastUsedData& ALastUsed, TsxOperationEditData& AData)
{
  TsxMoneyOperationInfo& op = AData.OperationEditData;
  if (op.CurrencyID.isNull())
    op.CurrencyID = ALastUsed.CurrencyID;
  if (op.AccountID.isNull())
    op.AccountID = ALastUsed.AccountID;
  AData.ActivatedAttributes = AData.ActivatedAttributes + ALastUsed.Attributes;
}

void sxOperationEditing::ApplyLastUsed(const TsxConfigurableMoneyCategoryRow* ACategory, TsxOperationEditData& AData)
{
  if (ACategory)
    ApplyLastUsed(ACategory->LastUsed(), AData);
}

// Builds the record to remember from a confirmed operation and marks the attributes it actually
// used. Example: quantity 1 at price 0 does not mark atrQuantity, but quantity 2 does. The account
// attribute is marked only when a default account exists and differs.
TsxOperationEditLastUsedData sxOperationEditing::LastUsedOf(const TsxMoneyOperationInfo& AInfo,
                                                            TsxOperationAttributes AActivated,
                                                            const QUuid& ADefaultAccountID)
{
  using A = TsxOperationAttribute;
  TsxOperationEditLastUsedData result;
  result.SubCategoryID = AInfo.CategoryID;
  result.AccountID = AInfo.AccountID;
  result.CurrencyID = AInfo.CurrencyID;
  result.Attributes = AActivated;
  if (!AInfo.Comment.trimmed().isEmpty())
    result.Attributes.Include(A::atrComment);
  if ((AInfo.UnitQuantity != 0 && AInfo.UnitQuantity != 1) || AInfo.UnitPrice != 0)
    result.Attributes.Include(A::atrQuantity);
  if (!AInfo.TagList.isEmpty())
    result.Attributes.Include(A::atrTags);
  if (!ADefaultAccountID.isNull() && AInfo.AccountID != ADefaultAccountID)
    result.Attributes.Include(A::atrAccount);
  if (!AInfo.ExternalIDInfo.isEmpty())
    result.Attributes.Include(A::atrOnline);
  if (AInfo.CommissCurrencySum != 0 || AInfo.CommissPercent != 0)
    result.Attributes.Include(A::atrCommiss);
  if (AInfo.ChargeCurrencySum != 0)
    result.Attributes.Include(A::atrCharge);
  // Only the plan day or the fact day is set; the other stays 0, which MergedLastUsed reads as
  // unknown.
  const auto day = static_cast<std::uint16_t>(
    TsxDateRoutines::DateOf(AInfo.OperationDate).day());
  (AInfo.IsPlan ? result.PlanDay : result.FactDay) = day;
  return result;
}

TsxOperationEditLastUsedData sxOperationEditing::MergedLastUsed(const TsxOperationEditLastUsedData& AOld,
                                                                const TsxOperationEditLastUsedData& ANew)
{
  // Example: old plan 5 and fact 12, new plan 0 and fact 20, give plan 5 and fact 20.
  TsxOperationEditLastUsedData result = ANew;
  if (ANew.PlanDay == 0)
    result.PlanDay = AOld.PlanDay;
  if (ANew.FactDay == 0)
    result.FactDay = AOld.FactDay;
  return result;
}

bool sxOperationEditing::SaveLastUsed(TsxConfigurableMoneyCategoryRow* ACategory,
                                      const TsxOperationEditLastUsedData& ALastUsed)
{
  if (!ACategory)
    return false;
  // Walks up through parents; the walk stops at the first parent that is not a configurable
  // category row. Returns false only for a null category.
  for (TsxConfigurableMoneyCategoryRow* row = ACategory; row;
       row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row->GetParentRow())) {
    const TsxOperationEditLastUsedData current = row->LastUsed();
    const TsxOperationEditLastUsedData merged = MergedLastUsed(current, ALastUsed);
    // The row keeps a record only when its keys change; a new day under the same keys (a
    // fact after a plan) would be lost, so the record is cleared first.
    if (KeysEqual(current, merged) && (current.PlanDay != merged.PlanDay || current.FactDay != merged.FactDay)) {
      // A fresh random SubCategoryID makes the cleared record's keys differ from both the current
      // and the merged one.
      TsxOperationEditLastUsedData cleared;
      cleared.SubCategoryID = QUuid::createUuid();
      row->SetLastUsed(cleared);
    }
    row->SetLastUsed(merged);
  }
  return true;
}

void sxOperationEditing::SaveTagLastUsed(TsxCustomRow* ACategory, const QByteArray& ATagList,
                                         const TsxOperationEditLastUsedData& ALastUsed,
                                         const TsxTagRowFinder& AFindTagRow)
{
  if (!ACategory || !AFindTagRow)
    return;
  // Tag rows are searched under the category that has children, so a leaf uses its parent.
  TsxCustomRow* category = ACategory->HasChildRows() ? ACategory : ACategory->GetParentRow();
  if (!category)
    return;
  // Tokens are split on ';' and trimmed of spaces and control characters. The first token that
  // does not parse as a UUID ends the loop, so tokens after it are not handled.
  for (const QByteArray& token : ATagList.split(';')) {
    QString text = QString::fromLatin1(token);
    while (!text.isEmpty() && (text.front().isSpace() || text.front().category() == QChar::Other_Control))
      text.remove(0, 1);
    while (!text.isEmpty() && (text.back().isSpace() || text.back().category() == QChar::Other_Control))
      text.chop(1);
    const QUuid tagID = QUuid::fromString(text);
    if (tagID.isNull())
      break;
    TsxCustomRow* row = AFindTagRow(tagID, category);
    // Only rows that are both tag rows and configurable category rows get the record.
    if (IsTagRow(row))
      if (auto* tagRow = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row))
        tagRow->SetLastUsed(ALastUsed);
  }
}

// Non-tag rows, null included, are returned unchanged. For a tag row it tries the tag's own
// last-used subcategory, then its parent's, then the parent itself. A lookup that finds nothing or
// finds another tag row is skipped.
TsxCustomRow* sxOperationEditing::CategoryInsteadOfTagRow(TsxCustomRow* ACategory,
                                                          const std::function<TsxCustomRow*(const QUuid&)>& ARowByID)
{
  if (!IsTagRow(ACategory))
    return ACategory;
  auto usable = [&](const TsxCustomRow* ARow) -> TsxCustomRow* {
    const auto* configurable = dynamic_cast<const TsxConfigurableMoneyCategoryRow*>(ARow);
    if (!configurable || !ARowByID)
      return nullptr;
    const QUuid id = configurable->LastUsed().SubCategoryID;
    TsxCustomRow* row = id.isNull() ? nullptr : ARowByID(id);
    return row && !IsTagRow(row) ? row : nullptr;
  };
  TsxCustomRow* parent = ACategory->GetParentRow();
  TsxCustomRow* result = usable(ACategory);
  if (!result)
    result = usable(parent);
  if (!result)
    result = parent;
  // The tag row is reported but still returned.
  if (IsTagRow(result))
    sxNotificator::Error(QStringLiteral("Задана некорректная категория"));
  return result;
}

// Fills only fields that are still zero. Under quantity accounting, a sale defaults its quantity
// to the current amount, a purchase of actives or realty defaults it to 1, and the price defaults
// to the rate when the row is auto-priced or its rate exceeds 1. Without quantity accounting, a
// sale defaults its currency sum to the current amount.
void sxOperationEditing::ApplyPortfolioDefaults(const TsxPortfolioRowFacts& ARow, TsxMoneyOperationInfo& AInfo)
{
  const bool sale = AInfo.OperationType == TsxMoneyOperationType::mtpPortfolioDecPos;
  if (ARow.QuantitativeAccounting != TsxRequiredAttribute::reqForbidden) {
    if (AInfo.UnitQuantity == 0) {
      if (sale)
        AInfo.UnitQuantity = ARow.CurrentAmount;
      else if (ARow.UnderActivesOrRealty)
        AInfo.UnitQuantity = 1;
    }
    if (AInfo.UnitPrice == 0 && (ARow.AutoPriced || ARow.Rate > 1))
      AInfo.UnitPrice = ARow.Rate;
  } else if (sale)
    AInfo.CurrencySum = ARow.CurrentAmount;
}

void sxOperationEditing::MakeAmountsPositive(TsxMoneyOperationInfo& AInfo)
{
  for (double* value : {&AInfo.Sum, &AInfo.CurrencySum, &AInfo.UnitQuantity, &AInfo.AccSum, &AInfo.TransferSum})
    MakePositive(*value);
}

// Increases get all five amounts positive and decreases all negative; other types are left as they
// are.
void sxOperationEditing::ApplyPortfolioSigns(TsxMoneyOperationInfo& AInfo)
{
  if (AInfo.OperationType == TsxMoneyOperationType::mtpPortfolioIncPos)
    MakeAmountsPositive(AInfo);
  else if (AInfo.OperationType == TsxMoneyOperationType::mtpPortfolioDecPos)
    for (double* value : {&AInfo.Sum, &AInfo.CurrencySum, &AInfo.UnitQuantity, &AInfo.AccSum, &AInfo.TransferSum})
      Negate(*value);
}

// Gives a new rate only for confirmed fact moves on leaf actives or realty rows under quantity
// accounting whose rate is at most 1. A unit price is used directly in the row's currency and
// otherwise multiplied by CurrencyRate. Without a price the rate is the sum per unit, truncated:
// sum 1050 over quantity 4 gives 262.
std::optional<double> sxOperationEditing::AssetRateAfterOK(const TsxAssetRateFacts& ARow,
                                                           const TsxMoneyOperationInfo& AInfo)
{
  const bool portfolio = AInfo.OperationType == TsxMoneyOperationType::mtpPortfolioIncPos ||
                         AInfo.OperationType == TsxMoneyOperationType::mtpPortfolioDecPos;
  if (!ARow.UnderActivesOrRealty || ARow.QuantitativeAccounting == TsxRequiredAttribute::reqForbidden || !portfolio ||
      ARow.HasChildRows || AInfo.IsPlan || ARow.Rate > 1)
    return std::nullopt;
  if (!(AInfo.UnitPrice > 0 || AInfo.Sum > 0) || !(AInfo.UnitQuantity > 0))
    return std::nullopt;
  if (AInfo.UnitPrice > 0)
    return ARow.CurrencyID == AInfo.CurrencyID ? AInfo.UnitPrice : AInfo.UnitPrice * AInfo.CurrencyRate;
  return std::trunc(AInfo.Sum / AInfo.UnitQuantity);
}

void sxOperationEditing::ShowOperationDialog(IsxOperationEditingHost& AHost, TsxMoneyOperationInfo& AOperationInfo)
{
  using A = TsxOperationAttribute;
  using T = TsxMoneyOperationType;
  if (AOperationInfo.OperationType == T::mtpUnknown) {
    // Such an operation on a holding cannot be edited yet; a result left as the caller set it
    // would let the grid add an operation nobody saw.
    if (!AOperationInfo.PortfolioCategoryID.isNull()) {
      sxNotificator::FeautureUnderConstruction(QStringLiteral("mtpUnknown"));
      AOperationInfo.Result = false;
    }
    return;
  }
  // From here any early return leaves Result false, meaning the edit was cancelled.
  AOperationInfo.Result = false;
  TsxOperationEditData data;
  // The dialog edits this copy; AOperationInfo is overwritten only after OK.
  data.OperationEditData = AOperationInfo;
  TsxMoneyOperationInfo& op = data.OperationEditData;
  const TsxOperationEditOptions both =
    TsxOperationEditOptions().Include(TsxOperationEditOption::oeoPlanAllowed).Include(TsxOperationEditOption::oeoFactAllowed);
  data.ElementaryCategoryOptions = both;
  data.GroupCategoryOptions = both;
  data.Attributes = TsxOperationAttributes().Include(A::atrAccount).Include(A::atrComment).Include(A::atrTags).Include(
    A::atrCurrency);
  data.ActivatedAttributes =
    TsxOperationAttributes().Include(A::atrCurrency).Include(A::atrCharge) + AOperationInfo.ActiveAttributes;

  TsxOperationRows rows = AHost.ResolveRows(op);
  TsxCustomRow* category = AHost.CategoryRow(op.CategoryID);
  // A tag row is swapped for a real category, and the operation's category follows the swap.
  category = CategoryInsteadOfTagRow(category, [&AHost](const QUuid& AID) { return AHost.CategoryRow(AID); });
  if (category && category->ID() != op.CategoryID)
    op.CategoryID = category->ID();
  // The error is reported, and the setup goes on with whatever rows were found.
  if (!rows.KindFound || !category)
    sxNotificator::Error(QStringLiteral("Категория не найдена:\r\n%1").arg(op.CategoryID.toString(QUuid::WithBraces).toUpper()));

  const TsxOperationCaptions captions = Captions(op.OperationType, rows.Place);
  const bool portfolioMove = op.OperationType == T::mtpPortfolioIncPos || op.OperationType == T::mtpPortfolioDecPos;
  const bool loan = portfolioMove && rows.Place.UnderCredits;
  // Loans and account transfers carry a commission; a loan repayment also gets an activated
  // charge.
  if (loan || (portfolioMove && rows.Place.AccountTransfer))
    data.Attributes.Include(A::atrCommiss);
  if (loan && op.OperationType == T::mtpPortfolioDecPos) {
    data.Attributes.Include(A::atrCharge);
    data.ActivatedAttributes.Include(A::atrCharge);
  }
  const TsxRequiredAttribute accounting = rows.Facts.QuantitativeAccounting;
  if (accounting != TsxRequiredAttribute::reqForbidden) {
    data.Attributes.Include(A::atrQuantity);
    if (rows.Facts.AutoPriced)
      data.Attributes.Include(A::atrPrices);
  }
  // Quantity is activated upfront only when it is required and the row is not an actives or realty
  // row.
  if (accounting == TsxRequiredAttribute::reqRequired && !rows.Facts.UnderActivesOrRealty)
    data.ActivatedAttributes.Include(A::atrQuantity);
  if (!op.ExternalIDInfo.isEmpty())
    data.ActivatedAttributes.Include(A::atrOnline);
  // The host may adjust the data after the attributes above are set and before the defaults below
  // are applied.
  AHost.FillEditData(rows, data);

  const bool portfolioType = op.OperationType == T::mtpPortfolioIncPos || op.OperationType == T::mtpPortfolioDecPos;
  // Defaults from the holding and from last-used records apply only to new operations.
  if (op.OperationID.isNull()) {
    if (portfolioType && rows.PortfolioRow && rows.UnderInvestmentsOrActives)
      ApplyPortfolioDefaults(rows.Facts, op);
    // The nearest of the portfolio row, the category and its ancestors that remembers an
    // account.
    std::vector<TsxConfigurableMoneyCategoryRow*> candidates{rows.PortfolioRow};
    auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(category);
    candidates.push_back(configurable);
    if (configurable) {
      candidates.push_back(dynamic_cast<TsxConfigurableMoneyCategoryRow*>(configurable->GetParentRow()));
      TsxCustomRow* top = configurable;
      while (top->GetParentRow())
        top = top->GetParentRow();
      candidates.push_back(dynamic_cast<TsxConfigurableMoneyCategoryRow*>(top));
    }
    for (TsxConfigurableMoneyCategoryRow* candidate : candidates)
      if (candidate && !candidate->LastUsed().AccountID.isNull()) {
        ApplyLastUsed(candidate, data);
        break;
      }
  }
  const QUuid defaultAccount = AHost.DefaultAccountID();
  if (op.AccountID.isNull())
    op.AccountID = defaultAccount;
  // The capitalization account is used only when no account came from last-used or from the
  // default.
  if (rows.Place.UnderDeposits && rows.DepositCapitalized && op.AccountID.isNull())
    op.AccountID = sxConstants::CapitalizationAccountID;
  // The account field is shown for holdings, when there is no default account, or when the account
  // differs from the default.
  if (rows.PortfolioRow || defaultAccount.isNull() || op.AccountID != defaultAccount)
    data.ActivatedAttributes.Include(A::atrAccount);
  if (rows.PortfolioRow || op.CurrencyID != AHost.MainCurrencyID())
    data.ActivatedAttributes.Include(A::atrCurrency);
  // A current account's own interest or fee is booked on that account.
  if (rows.KindIsIncomesOrExpenses && rows.Place.AccountTransfer)
    data.Attributes.Exclude(A::atrAccount);

  TsxChequeRows chequeRows;
  // Taken for a cheque's head operation, or for a new operation that already carries a cheque ID.
  // This path stores the cheque rows and returns without signs, rates or last-used records.
  if (!op.ChequeID.isNull() && (op.ChequeID == op.OperationID || op.OperationID.isNull())) {
    chequeRows = AHost.GetChequeRows(op);
    data.Attributes.Include(A::atrComment).Include(A::atrQuantity).Include(A::atrTags);
    // The cheque editor keeps its own caption: the captions above name single operations.
    if (!AHost.RunDialog(TsxOperationDialogKind::odkCheque, data, chequeRows, {}))
      return;
    AHost.SetChequeRows(data.OperationEditData, chequeRows);
    AOperationInfo = data.OperationEditData;
    AOperationInfo.Result = true;
    return;
  }

  // A decrease is edited as positive numbers; ApplyPortfolioSigns negates them after OK.
  if (op.OperationType == T::mtpPortfolioDecPos)
    MakeAmountsPositive(op);
  // Holdings on account-transfer, deposit or credit rows use the transfer dialog unless the
  // operation is an income or expense.
  const bool transfer = rows.PortfolioRow && (rows.Place.AccountTransfer || rows.Place.UnderDeposits || rows.Place.UnderCredits) &&
                        op.OperationType != T::mtpIncomes && op.OperationType != T::mtpExpenses;
  // On cancel, Result stays false and AOperationInfo is left unchanged.
  if (!AHost.RunDialog(transfer ? TsxOperationDialogKind::odkTransfer : TsxOperationDialogKind::odkMoney, data,
                       chequeRows, captions))
    return;

  // A new operation receives its ID only once confirmed.
  if (op.OperationID.isNull())
    op.OperationID = QUuid::createUuid();
  // Rows are resolved again for the edited operation before anything is saved.
  rows = AHost.RowsAfterOK(op, portfolioMove && (rows.Place.AccountTransfer || rows.Place.UnderCredits));
  AOperationInfo = op;
  // The record is saved on the holding's chain when there is a portfolio row. It is saved on the
  // category's chain, and its tags, when there is none or the operation is an income or expense.
  const TsxOperationEditLastUsedData lastUsed = LastUsedOf(op, data.ActivatedAttributes, defaultAccount);
  if (rows.PortfolioRow)
    SaveLastUsed(rows.PortfolioRow, lastUsed);
  if (!rows.PortfolioRow || op.OperationType == T::mtpIncomes || op.OperationType == T::mtpExpenses) {
    auto* target = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(AHost.CategoryRow(op.CategoryID));
    SaveLastUsed(target, lastUsed);
    if (target && !op.TagList.isEmpty())
      SaveTagLastUsed(target, op.TagList, lastUsed, AHost.TagRowFinder());
  }
  ApplyPortfolioSigns(AOperationInfo);
  if (rows.PortfolioRow)
    if (const std::optional<double> rate = AssetRateAfterOK(rows.AssetFacts, AOperationInfo))
      AHost.SetAssetRate(rows.PortfolioRow, *rate);
  AOperationInfo.Result = true;
}

// Creates a new cheque, or edits or copies an existing one, under the expenses group; returns
// false on cancel.
bool sxOperationEditing::AddExpensesCheque(IsxOperationEditingHost& AHost, const QUuid& AChequeID, bool ANewCopy)
{
  using A = TsxOperationAttribute;
  TsxOperationEditData data;
  data.Attributes = TsxOperationAttributes()
                      .Include(A::atrAccount)
                      .Include(A::atrComment)
                      .Include(A::atrQuantity)
                      .Include(A::atrTags)
                      .Include(A::atrCurrency);
  data.ActivatedAttributes = TsxOperationAttributes().Include(A::atrComment).Include(A::atrCurrency);
  // Starts from the empty template as an expense, then lets the host fill it.
  data.OperationEditData = EmptyMoneyOperationInfo;
  data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
  AHost.FillChequeEditData(data);
  TsxMoneyOperationInfo& op = data.OperationEditData;

  TsxChequeRows rows;
  // An existing cheque replaces the template only when the host finds it; otherwise the template
  // stays.
  if (!AChequeID.isNull()) {
    TsxMoneyOperationInfo found;
    if (AHost.FindOperation(AChequeID, found)) {
      op = found;
      rows = AHost.GetChequeRows(op);
    }
  }
  // A new cheque or copy gets the host's date, cleared IDs and a fresh ID for each row, so a copy
  // shares no operations with its source.
  if (AChequeID.isNull() || ANewCopy) {
    op.OperationDate = AHost.DateForNewOperation();
    op.OperationID = QUuid();
    op.ChequeID = QUuid();
    for (TsxChequeRowData& row : rows)
      row.OperationID = QUuid::createUuid();
  }
  TsxConfigurableMoneyCategoryRow* expenses = AHost.ExpensesGroup();
  // The expenses group's last-used record applies only while no currency is set.
  if (op.CurrencyID.isNull())
    ApplyLastUsed(expenses, data);
  const QUuid defaultAccount = AHost.DefaultAccountID();
  if (op.AccountID.isNull())
    op.AccountID = defaultAccount;
  if (defaultAccount.isNull() || op.AccountID != defaultAccount)
    data.ActivatedAttributes.Include(A::atrAccount);
  if (op.CurrencyID != AHost.MainCurrencyID())
    data.ActivatedAttributes.Include(A::atrCurrency);
  // Without cheque rows, the focused category becomes the starting category.
  if (rows.empty())
    if (const QUuid focused = AHost.FocusedCategoryID(); !focused.isNull())
      op.CategoryID = focused;

  if (!AHost.RunDialog(TsxOperationDialogKind::odkCheque, data, rows, {}))
    return false;
  // After the dialog, the head operation always books on the expenses group, whatever category was
  // shown.
  if (expenses)
    op.CategoryID = expenses->ID();
  op.OperationID = op.ChequeID; // the head operation carries the cheque's GUID
  AHost.AddCheque(op, rows);
  // The record takes its attributes from the dialog. LastUsedOf is called only for the days, with
  // no attributes and no default account.
  TsxOperationEditLastUsedData lastUsed;
  lastUsed.SubCategoryID = op.CategoryID;
  lastUsed.AccountID = op.AccountID;
  lastUsed.CurrencyID = op.CurrencyID;
  lastUsed.Attributes = data.ActivatedAttributes;
  const TsxOperationEditLastUsedData dated = LastUsedOf(op, {}, QUuid());
  lastUsed.PlanDay = dated.PlanDay;
  lastUsed.FactDay = dated.FactDay;
  SaveLastUsed(expenses, lastUsed);
  return true;
}

void sxOperationEditing::NewOperationRequest(IsxOperationEditingHost& AHost, TsxMoneyOperationInfo& AOperationInfo)
{
  // Errors of type EsxException are raised again with a message about creating the operation;
  // other exceptions pass through unchanged.
  try {
    ShowOperationDialog(AHost, AOperationInfo);
  } catch (const EsxException& E) {
    sxNotificator::ReRaise(E, QStringLiteral("Ошибка при создании новой операции: ") + E.Message());
  }
}

void sxOperationEditing::EditOperationRequest(IsxOperationEditingHost& AHost, TsxMoneyOperationInfo& AOperationInfo)
{
  // Same wrapping as NewOperationRequest, with its own message prefix.
  try {
    ShowOperationDialog(AHost, AOperationInfo);
  } catch (const EsxException& E) {
    sxNotificator::ReRaise(E, QStringLiteral("OpEditRequest error: ") + E.Message());
  }
}

bool sxOperationEditing::RunOperationDialog(TsxOperationDialogKind AKind, TsxOperationEditData& AData,
                                            TsxChequeRows& ARows, const TsxOperationCaptions& ACaptions,
                                            TsxDisplaySettingsController* ADisplaySettings)
{
  // The cheque editor returns its result directly; the two operation dialogs report it through
  // Result in the edit data, read below.
  switch (AKind) {
  case TsxOperationDialogKind::odkCheque:
    return TfrmExpensesOneCheck::EditOperation(AData, ARows, ACaptions.Caption, ADisplaySettings);
  case TsxOperationDialogKind::odkTransfer:
    TfrmOperation::EditOperation<TfrmMoneyTransferOperation>(AData, ACaptions.Caption, ACaptions.AccountCaption,
                                                             ADisplaySettings);
    break;
  case TsxOperationDialogKind::odkMoney:
    TfrmOperation::EditOperation<TfrmMoneyOperation>(AData, ACaptions.Caption, ACaptions.AccountCaption,
                                                     ADisplaySettings);
    break;
  }
  return AData.OperationEditData.Result;
}
