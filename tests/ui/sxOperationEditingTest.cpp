// The decisions around the operation dialogs: captions, last-used values on a category and
// its ancestors, tag rows as categories, portfolio defaults, signs and the rate of an asset
// counted in pieces.

#include "ui/sxOperationEditing.h"

#include "core/sxExceptions.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyControlTestGrid.h"
#include "ui/frmExpensesOneCheck.h"
#include "ui/frmMoneyOperation.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDialog>

using namespace sxOperationEditing;
using sxTest::MoneyControlGridFixture;

namespace {

// Turns a calendar date into a TDateTime day count by subtracting a fixed offset from its Julian
// day number; the last-used test below only reads back the day of the month from the result.
TDateTime Day(int AYear, int AMonth, int ADay)
{
  return static_cast<double>(QDate(AYear, AMonth, ADay).toJulianDay() - 2415019);
}

// Builds a row place with Exists set and the given title, then lets the callback switch on the
// placement flags. Because a plain function pointer is taken, only lambdas without captures can be
// passed.
TsxOperationRowPlace Place(void (*ASet)(TsxOperationRowPlace&), const QString& ATitle = QString())
{
  TsxOperationRowPlace place;
  place.Exists = true;
  place.Title = ATitle;
  ASet(place);
  return place;
}

} // namespace

// Checks the dialog caption and the account-field caption that Captions derives from the operation
// type together with where the row sits in the tree.
TEST(sxOperationEditingTest, CaptionsTable)
{
  using T = TsxMoneyOperationType;
  struct TsxCase
  {
    const char* Name;
    T Type;
    TsxOperationRowPlace Place;
    const char* Caption;
    const char* AccountCaption;
  };
  // Left default-constructed, so it does not get the Exists flag that Place sets on every other
  // place here; the "plain expense" and "sale" cases run with it.
  const TsxOperationRowPlace none;
  const TsxOperationRowPlace deposit = Place([](TsxOperationRowPlace& P) {
    P.UnderInvestments = true;
    P.UnderDeposits = true;
  });
  const TsxOperationRowPlace credit = Place([](TsxOperationRowPlace& P) { P.UnderCredits = true; });
  // The title is used as the caption prefix for income and expense rows under assets, for example
  // "Дача" becomes "Дача: доходы".
  const TsxOperationRowPlace dacha = Place([](TsxOperationRowPlace& P) { P.UnderAssets = true; }, QStringLiteral("Дача"));
  const TsxOperationRowPlace transfer = Place([](TsxOperationRowPlace& P) { P.AccountTransfer = true; });
  // Exists is set but no placement flag is, so an expense on it is captioned "Списанные издержки"
  // instead of plain "Расходы".
  const TsxOperationRowPlace other = Place([](TsxOperationRowPlace&) {});
  const TsxCase cases[] = {
    {"deposit increase", T::mtpPortfolioIncPos, deposit, "Пополнение депозита", "Пополнить со счета:"},
    {"loan repayment", T::mtpPortfolioDecPos, credit, "Погашение кредита", "Оплатить со счета:"},
    {"realty income", T::mtpIncomes, dacha, "Дача: доходы", "Зачислить на счет:"},
    {"realty expense", T::mtpExpenses, dacha, "Дача: расходы", "Оплатить со счета:"},
    {"investment income", T::mtpIncomes, deposit, "Инвестиционный доход", "Зачислить на счет:"},
    {"plain expense", T::mtpExpenses, none, "Расходы", "Оплатить со счета:"},
    {"other row expense", T::mtpExpenses, other, "Списанные издержки", "Оплатить со счета:"},
    {"transfer in", T::mtpPortfolioIncPos, transfer, "Перевод на счет", "Взять со счета:"},
    {"sale", T::mtpPortfolioDecPos, none, "Продажа", "Зачислить на счет:"},
    {"unknown portfolio type", T::mtpPortfolioUnknown, deposit, "", ""},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // SCOPED_TRACE tags any failure with the case name, since all cases share these two
    // assertions.
    const TsxOperationCaptions captions = Captions(c.Type, c.Place);
    EXPECT_EQ(captions.Caption, QString::fromUtf8(c.Caption));
    EXPECT_EQ(captions.AccountCaption, QString::fromUtf8(c.AccountCaption));
  }
}

// Follows a securities sale end to end: defaults come from the holding, the dialog edits
// magnitudes, and the signs are applied afterwards.
TEST(sxOperationEditingTest, SecuritiesSaleOpensWithTheHoldingAndEndsNegative)
{
  TsxMoneyOperationInfo op;
  op.OperationType = TsxMoneyOperationType::mtpPortfolioDecPos;
  TsxPortfolioRowFacts securities;
  securities.AutoPriced = true;
  securities.QuantitativeAccounting = TsxRequiredAttribute::reqRequired;
  securities.CurrentAmount = 40;
  securities.Rate = 125.5;
  // With AutoPriced set and quantities required, the defaults copy the holding's CurrentAmount
  // into UnitQuantity and its Rate into UnitPrice.
  ApplyPortfolioDefaults(securities, op);
  EXPECT_EQ(op.UnitQuantity, 40);
  EXPECT_EQ(op.UnitPrice, 125.5);

  // The dialog edits magnitudes; what it returns is turned into a sale.
  op.UnitQuantity = -40;
  // Stands in for the dialog working on magnitudes, so the -40 comes back as 40.
  MakeAmountsPositive(op);
  EXPECT_EQ(op.UnitQuantity, 40);
  op.Sum = op.CurrencySum = op.AccSum = op.TransferSum = 5020;
  // For mtpPortfolioDecPos every amount is made non-positive; 40 becomes -40 and the 5020 sums
  // become -5020.
  ApplyPortfolioSigns(op);
  for (double value : {op.Sum, op.CurrencySum, op.UnitQuantity, op.AccSum, op.TransferSum})
    EXPECT_LE(value, 0);
  EXPECT_EQ(op.UnitQuantity, -40);

  // Without quantities a sale takes the holding's amount as its sum.
  TsxMoneyOperationInfo plain;
  plain.OperationType = TsxMoneyOperationType::mtpPortfolioDecPos;
  // Quantities are now forbidden, so the holding's amount of 40 goes into CurrencySum and
  // UnitQuantity stays 0.
  securities.QuantitativeAccounting = TsxRequiredAttribute::reqForbidden;
  ApplyPortfolioDefaults(securities, plain);
  EXPECT_EQ(plain.CurrencySum, 40);
  EXPECT_EQ(plain.UnitQuantity, 0);
}

// AssetRateAfterOK proposes a new per-piece rate for a row after a purchase, or returns nullopt
// when no rate should be set.
TEST(sxOperationEditingTest, AssetRateAfterOK)
{
  const QUuid rub = QUuid::createUuid();
  const QUuid usd = QUuid::createUuid();
  TsxAssetRateFacts equipment;
  equipment.UnderActivesOrRealty = true;
  equipment.QuantitativeAccounting = TsxRequiredAttribute::reqAvailable;
  equipment.Rate = 1;
  equipment.CurrencyID = rub;
  // Builds a purchase with a CurrencyRate of 90, which the foreign-currency case multiplies by.
  auto purchase = [&](double AQuantity, double ASum, double APrice, const QUuid& ACurrency) {
    TsxMoneyOperationInfo op;
    op.OperationType = TsxMoneyOperationType::mtpPortfolioIncPos;
    op.UnitQuantity = AQuantity;
    op.Sum = ASum;
    op.UnitPrice = APrice;
    op.CurrencyID = ACurrency;
    op.CurrencyRate = 90;
    return op;
  };
  struct TsxCase
  {
    const char* Name;
    TsxMoneyOperationInfo Op;
    TsxAssetRateFacts Row;
    // nullopt means the rate must be left as it is.
    std::optional<double> Expected;
  };
  TsxAssetRateFacts rated = equipment;
  rated.Rate = 500;
  TsxAssetRateFacts forbidden = equipment;
  forbidden.QuantitativeAccounting = TsxRequiredAttribute::reqForbidden;
  // The plan has the same numbers as the first case, so only IsPlan accounts for the different
  // result.
  TsxMoneyOperationInfo plan = purchase(3, 1000, 0, rub);
  plan.IsPlan = true;
  const TsxCase cases[] = {
    {"sum over quantity, whole part", purchase(3, 1000, 0, rub), equipment, 333.0},
    {"price in the asset's currency", purchase(3, 1000, 250, rub), equipment, 250.0},
    {"price in another currency", purchase(3, 1000, 2, usd), equipment, 180.0},
    {"a rate already set", purchase(3, 1000, 0, rub), rated, std::nullopt},
    {"a plan", plan, equipment, std::nullopt},
    {"a sale (negative quantity)", purchase(-3, -1000, 0, rub), equipment, std::nullopt},
    {"not counted in pieces", purchase(3, 1000, 0, rub), forbidden, std::nullopt},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // EXPECT_EQ on optionals also checks that a value is present or absent, not only the number.
    EXPECT_EQ(AssetRateAfterOK(c.Row, c.Op), c.Expected);
  }
}

// SaveLastUsed writes the remembered record into the category and its ancestors, and a plan save
// and a fact save each keep the day stored by the other.
TEST(sxOperationEditingTest, LastUsedGoesToEveryAncestorAndKeepsTheOtherDay)
{
  MoneyControlGridFixture grid;
  auto* expenses = grid->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = grid->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  TsxMoneyControlCategoryRow* milk = grid->AddCategory("Milk", QStringLiteral("Молоко"), food);
  ASSERT_TRUE(food && milk);

  TsxMoneyOperationInfo op;
  op.CategoryID = milk->ID();
  op.AccountID = QUuid::createUuid();
  op.CurrencyID = QUuid::createUuid();
  op.OperationDate = Day(2026, 3, 10);
  op.IsPlan = true;
  // The first save is a plan on day 10, so it sets PlanDay.
  ASSERT_TRUE(SaveLastUsed(milk, LastUsedOf(op, {}, QUuid())));
  op.OperationDate = Day(2026, 4, 3);
  op.IsPlan = false;
  // The second save is a fact on day 3; PlanDay must survive it.
  ASSERT_TRUE(SaveLastUsed(milk, LastUsedOf(op, {}, QUuid())));

  // Both milk and its parent food must now hold the same record, with milk as the remembered
  // subcategory.
  for (const TsxConfigurableMoneyCategoryRow* row : {static_cast<TsxConfigurableMoneyCategoryRow*>(milk),
                                                     static_cast<TsxConfigurableMoneyCategoryRow*>(food)}) {
    const TsxOperationEditLastUsedData stored = row->LastUsed();
    EXPECT_EQ(stored.SubCategoryID, milk->ID());
    EXPECT_EQ(stored.AccountID, op.AccountID);
    EXPECT_EQ(stored.PlanDay, 10);
    EXPECT_EQ(stored.FactDay, 3);
  }
  // A null row is refused and returns false instead of being written.
  EXPECT_FALSE(SaveLastUsed(nullptr, {}));

  // A new operation of the category starts from what was remembered.
  TsxOperationEditData data;
  data.OperationEditData.AccountID = QUuid();
  TsxOperationEditLastUsedData remembered = food->LastUsed();
  remembered.Attributes.Include(TsxOperationAttribute::atrComment);
  // Copies the remembered account and currency into the edit data and activates each attribute in
  // the remembered set, here the comment.
  ApplyLastUsed(remembered, data);
  EXPECT_EQ(data.OperationEditData.AccountID, op.AccountID);
  EXPECT_EQ(data.OperationEditData.CurrencyID, op.CurrencyID);
  EXPECT_TRUE(data.ActivatedAttributes.Contains(TsxOperationAttribute::atrComment));
}

// CategoryInsteadOfTagRow swaps a tag row for a real category, and SaveTagLastUsed spreads a
// record to the tag rows named in an operation.
TEST(sxOperationEditingTest, TagRowAsCategory)
{
  MoneyControlGridFixture grid;
  auto* expenses = grid->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = grid->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  TsxMoneyControlCategoryRow* milk = grid->AddCategory("Milk", QStringLiteral("Молоко"), food);
  const TsxAppointment cafe{"Tag1", QStringLiteral("Кафе")};
  auto* tag = dynamic_cast<TsxMoneyControlTagRow*>(
    grid->GetRow(grid->AddNewCustomRow(&sxNewRow<TsxMoneyControlTagRow>, &cafe, food)));
  const TsxAppointment nested{"Tag2", QStringLiteral("Вложенная")};
  auto* inner = dynamic_cast<TsxMoneyControlTagRow*>(
    grid->GetRow(grid->AddNewCustomRow(&sxNewRow<TsxMoneyControlTagRow>, &nested, tag)));
  ASSERT_TRUE(tag && inner);
  // Each tag row gets its own ID so that byID can find it.
  tag->SetID(QUuid::createUuid());
  inner->SetID(QUuid::createUuid());
  // Looks a row up by ID among these four rows only, and returns null for any other ID.
  auto byID = [&](const QUuid& AID) -> TsxCustomRow* {
    for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(food), static_cast<TsxCustomRow*>(milk),
                              static_cast<TsxCustomRow*>(tag), static_cast<TsxCustomRow*>(inner)})
      if (row->ID() == AID)
        return row;
    return nullptr;
  };

  // A category row is returned unchanged.
  EXPECT_EQ(CategoryInsteadOfTagRow(milk, byID), milk);
  // A tag row with no remembered subcategory falls back to its parent category, food.
  EXPECT_EQ(CategoryInsteadOfTagRow(tag, byID), food);
  TsxOperationEditLastUsedData lastUsed;
  lastUsed.SubCategoryID = milk->ID();
  lastUsed.AccountID = QUuid::createUuid();
  tag->SetLastUsed(lastUsed);
  // Once the tag row remembers milk as its subcategory, that remembered category wins over the
  // parent.
  EXPECT_EQ(CategoryInsteadOfTagRow(tag, byID), milk);

  // A tag row under a tag row whose remembered categories are tag rows cannot be replaced.
  lastUsed.SubCategoryID = tag->ID();
  tag->SetLastUsed(lastUsed);
  try {
    // inner's parent is a tag row whose remembered subcategory is itself a tag row, so no category
    // can be reached and an EsxException is thrown.
    CategoryInsteadOfTagRow(inner, byID);
    FAIL() << "a tag row was accepted as the category";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Задана некорректная категория"));
  }

  // The tags of an operation remember the record on their rows under the category.
  TsxOperationEditLastUsedData record;
  record.SubCategoryID = milk->ID();
  record.CurrencyID = QUuid::createUuid();
  // The list has a leading space, then tag's braced GUID, a non-GUID token, and inner's GUID, all
  // separated by ';'.
  const QByteArray tags = " " + tag->ID().toString(QUuid::WithBraces).toLatin1() + ";garbage;" +
                          inner->ID().toString(QUuid::WithBraces).toLatin1();
  // The callback resolves each tag GUID to its row. Because milk has no children, the category it
  // is given is milk's parent, food.
  SaveTagLastUsed(milk, tags, record, [&](const QUuid& ATagID, TsxCustomRow* ACategory) -> TsxCustomRow* {
    EXPECT_EQ(ACategory, food) << "a category without children passes to its parent";
    return byID(ATagID);
  });
  EXPECT_EQ(tag->LastUsed().CurrencyID, record.CurrencyID);
  // Parsing stops at "garbage", so inner, listed after it, never receives the record.
  EXPECT_NE(inner->LastUsed().CurrencyID, record.CurrencyID) << "reading stops at the first token that is no GUID";
}

namespace {

// The main window as the dispatch sees it: one money-control tree, a scripted dialog.
struct TsxFakeHost : IsxOperationEditingHost
{
  // Looks up a category by scanning the rows the test put in Rows; an unknown ID returns null,
  // which is how the lost-category case below fails.
  TsxCustomRow* CategoryRow(const QUuid& AID) override
  {
    for (TsxCustomRow* row : Rows)
      if (row->ID() == AID)
        return row;
    return nullptr;
  }
  // Both resolving steps hand back the same prepared Resolved, so each scenario sets it once
  // before calling.
  TsxOperationRows ResolveRows(TsxMoneyOperationInfo&) override { return Resolved; }
  TsxOperationRows RowsAfterOK(TsxMoneyOperationInfo&, bool) override { return Resolved; }
  void FillEditData(const TsxOperationRows&, TsxOperationEditData&) override {}
  QUuid DefaultAccountID() override { return DefaultAccount; }
  QUuid MainCurrencyID() override { return {}; }
  TsxChequeRows GetChequeRows(const TsxMoneyOperationInfo&) override { return StoredRows; }
  TsxChequeRows StoredRows;
  void SetChequeRows(const TsxMoneyOperationInfo&, const TsxChequeRows&) override { ++ChequeWrites; }
  // Records the dialog kind, a copy of the data it opened with and the captions, then runs the
  // scripted Dialog. With no Dialog set, the result is false and counts as a cancel.
  bool RunDialog(TsxOperationDialogKind AKind, TsxOperationEditData& AData, TsxChequeRows&,
                 const TsxOperationCaptions& ACaptions) override
  {
    Kinds.push_back(AKind);
    Opened = AData;
    Captions = ACaptions;
    return Dialog ? Dialog(AData) : false;
  }
  void SetAssetRate(TsxConfigurableMoneyCategoryRow*, double ARate) override { AssetRate = ARate; }
  TsxTagRowFinder TagRowFinder() override { return {}; }
  TsxConfigurableMoneyCategoryRow* ExpensesGroup() override { return Expenses; }
  void FillChequeEditData(TsxOperationEditData&) override {}
  // Only the single Stored operation can be found, and only by its exact OperationID.
  bool FindOperation(const QUuid& AID, TsxMoneyOperationInfo& AInfo) override
  {
    if (AID != Stored.OperationID)
      return false;
    AInfo = Stored;
    return true;
  }
  // A fixed date so the tests can tell the new-operation date apart from a stored one such as
  // 45000.
  TDateTime DateForNewOperation() override { return 46000; }
  QUuid FocusedCategoryID() override { return Focused; }
  void AddCheque(const TsxMoneyOperationInfo& AHead, const TsxChequeRows& ARows) override
  {
    AddedHead = AHead;
    AddedRows = ARows;
  }

  TsxConfigurableMoneyCategoryRow* Expenses = nullptr;
  TsxMoneyOperationInfo Stored;
  QUuid Focused;
  TsxMoneyOperationInfo AddedHead;
  TsxChequeRows AddedRows;

  std::vector<TsxCustomRow*> Rows;
  TsxOperationRows Resolved;
  QUuid DefaultAccount;
  std::function<bool(TsxOperationEditData&)> Dialog;
  std::vector<TsxOperationDialogKind> Kinds;
  TsxOperationEditData Opened;
  TsxOperationCaptions Captions;
  // Left empty unless SetAssetRate is called.
  std::optional<double> AssetRate;
  // Counts SetChequeRows calls so the cheque case can check that the rows were written back
  // exactly once.
  int ChequeWrites = 0;
};

} // namespace

// Drives ShowOperationDialog and the two request handlers against the scripted host, one scenario
// after another on shared host state.
TEST(sxOperationEditingTest, DispatchPicksTheDialogAndFinishesTheOperation)
{
  MoneyControlGridFixture grid;
  auto* expenses = grid->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = grid->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  TsxMoneyControlCategoryRow* shares = grid->AddCategory("Shares", QStringLiteral("Акции"), expenses->Kind(0));
  TsxFakeHost host;
  host.Rows = {food, shares};
  host.Resolved.KindFound = true;

  // A securities sale opens with the holding and comes back negative.
  host.Resolved.PortfolioRow = shares;
  host.Resolved.UnderInvestmentsOrActives = true;
  host.Resolved.Place.Exists = true;
  // The last three values ask for required quantities, a holding of 40 and a rate of 125.5, which
  // the dialog must open with.
  host.Resolved.Facts = {false, true, TsxRequiredAttribute::reqRequired, 40, 125.5};
  host.Dialog = [](TsxOperationEditData& AData) {
    TsxMoneyOperationInfo& op = AData.OperationEditData;
    // The scripted dialog sets every sum to quantity times price, 40 × 125.5 = 5020, before the
    // signs are applied.
    op.CurrencySum = op.Sum = op.AccSum = op.TransferSum = op.UnitQuantity * op.UnitPrice;
    return true;
  };
  TsxMoneyOperationInfo sale;
  sale.OperationType = TsxMoneyOperationType::mtpPortfolioDecPos;
  sale.CategoryID = food->ID();
  sale.PortfolioCategoryID = shares->ID();
  ShowOperationDialog(host, sale);
  ASSERT_TRUE(sale.Result);
  EXPECT_EQ(host.Kinds.back(), TsxOperationDialogKind::odkMoney);
  EXPECT_EQ(host.Opened.OperationEditData.UnitQuantity, 40);
  EXPECT_EQ(host.Opened.OperationEditData.UnitPrice, 125.5);
  EXPECT_EQ(host.Captions.Caption, QStringLiteral("Продажа"));
  // A confirmed new operation comes back with a generated OperationID.
  EXPECT_FALSE(sale.OperationID.isNull());
  for (double value : {sale.Sum, sale.CurrencySum, sale.UnitQuantity, sale.AccSum, sale.TransferSum})
    EXPECT_LT(value, 0);

  // A loan repayment offers the commission and opens the interest.
  host.Resolved.Place = {};
  host.Resolved.Place.Exists = true;
  host.Resolved.Place.UnderCredits = true;
  host.Resolved.Facts = {};
  host.Resolved.Facts.QuantitativeAccounting = TsxRequiredAttribute::reqForbidden;
  TsxMoneyOperationInfo repayment = sale;
  // The ID is cleared so the repayment is handled as a new operation rather than a copy of the
  // sale.
  repayment.OperationID = QUuid();
  ShowOperationDialog(host, repayment);
  EXPECT_EQ(host.Kinds.back(), TsxOperationDialogKind::odkTransfer);
  EXPECT_EQ(host.Captions.Caption, QStringLiteral("Погашение кредита"));
  EXPECT_TRUE(host.Opened.Attributes.Contains(TsxOperationAttribute::atrCommiss));
  EXPECT_TRUE(host.Opened.ActivatedAttributes.Contains(TsxOperationAttribute::atrCharge));
  // Quantities are forbidden in Facts, so the quantity attribute is not offered.
  EXPECT_FALSE(host.Opened.Attributes.Contains(TsxOperationAttribute::atrQuantity));

  // An operation of no known type on a holding is not built yet: the user is told, no dialog
  // opens and the request adds nothing, whatever the caller had in its result.
  {
    // Records message boxes instead of showing them, for as long as boxes lives in this block.
    auto boxes = sxTest::InstallRecordingMessageBox();
    const std::size_t opened = host.Kinds.size();
    TsxMoneyOperationInfo unknown = sale;
    unknown.OperationType = TsxMoneyOperationType::mtpUnknown;
    // Set beforehand to show that the dispatch clears it rather than leaving it unchanged.
    unknown.Result = true;
    ShowOperationDialog(host, unknown);
    EXPECT_FALSE(unknown.Result);
    EXPECT_EQ(host.Kinds.size(), opened);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].Text, QStringLiteral("Функция находится в разработке."));
  }

  // Cancel: Result false and nothing else.
  host.Dialog = nullptr;
  TsxMoneyOperationInfo expense;
  expense.OperationType = TsxMoneyOperationType::mtpExpenses;
  expense.CategoryID = food->ID();
  expense.CurrencySum = 10;
  host.Resolved = {};
  host.Resolved.KindFound = true;
  ShowOperationDialog(host, expense);
  EXPECT_FALSE(expense.Result);
  EXPECT_TRUE(expense.OperationID.isNull());
  // After a cancel the caller's amounts and ID are left exactly as passed.
  EXPECT_EQ(expense.CurrencySum, 10);

  // The head of a cheque opens the cheque editor and writes its rows back.
  host.Dialog = [](TsxOperationEditData&) { return true; };
  TsxMoneyOperationInfo head = expense;
  // OperationID equal to ChequeID marks the head of a cheque, which sends the dispatch to the
  // cheque editor.
  head.OperationID = head.ChequeID = QUuid::createUuid();
  ShowOperationDialog(host, head);
  EXPECT_EQ(host.Kinds.back(), TsxOperationDialogKind::odkCheque);
  EXPECT_TRUE(host.Opened.Attributes.Contains(TsxOperationAttribute::atrQuantity));
  EXPECT_EQ(host.ChequeWrites, 1);
  EXPECT_TRUE(head.Result);

  // A category nobody knows: the request handlers pass the failure on under their prefix.
  TsxMoneyOperationInfo lost = expense;
  lost.CategoryID = QUuid::createUuid();
  // The expected text ends with the braced GUID in upper case after a CRLF.
  const QString missing =
    QStringLiteral("Категория не найдена:\r\n") + lost.CategoryID.toString(QUuid::WithBraces).toUpper();
  struct TsxRequestCase
  {
    const char* Name;
    void (*Request)(IsxOperationEditingHost&, TsxMoneyOperationInfo&);
    QString Prefix;
  };
  // Both handlers must wrap the same not-found message in their own prefix and leave Result false.
  const TsxRequestCase requests[] = {
    {"new", &NewOperationRequest, QStringLiteral("Ошибка при создании новой операции: ")},
    {"edit", &EditOperationRequest, QStringLiteral("OpEditRequest error: ")},
  };
  for (const TsxRequestCase& r : requests) {
    SCOPED_TRACE(r.Name);
    try {
      r.Request(host, lost);
      ADD_FAILURE() << "an unknown category was accepted";
    } catch (const EsxException& E) {
      EXPECT_TRUE(E.Message().contains(r.Prefix + missing)) << E.Message().toStdString();
    }
    EXPECT_FALSE(lost.Result);
  }
}

// AddExpensesCheque starts a new cheque from the expenses group's remembered values, or copies a
// stored cheque.
TEST(sxOperationEditingTest, DirectChequeFlow)
{
  MoneyControlGridFixture grid;
  auto* expenses = grid->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = grid->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  TsxFakeHost host;
  // The cheque head is filed under this group, and its last-used record supplies the account.
  host.Expenses = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(expenses->Kind(0));
  ASSERT_NE(host.Expenses, nullptr);
  host.Focused = food->ID();
  const QUuid account = QUuid::createUuid();
  TsxOperationEditLastUsedData remembered;
  remembered.AccountID = account;
  remembered.CurrencyID = QUuid::createUuid();
  host.Expenses->SetLastUsed(remembered);

  // Cancel adds nothing.
  EXPECT_FALSE(AddExpensesCheque(host, QUuid(), true));
  EXPECT_EQ(host.Opened.OperationEditData.CategoryID, food->ID());
  EXPECT_EQ(host.Opened.OperationEditData.AccountID, account);
  // The host's new-operation date, 46000, is used.
  EXPECT_EQ(host.Opened.OperationEditData.OperationDate, 46000);
  EXPECT_TRUE(host.AddedHead.OperationID.isNull());

  // A copy of a stored cheque: new operation IDs for the rows, the head under the expenses
  // group carrying the cheque's GUID.
  host.Stored.OperationID = host.Stored.ChequeID = QUuid::createUuid();
  host.Stored.CategoryID = host.Expenses->ID();
  host.Stored.OperationDate = 45000;
  const QUuid oldRow = QUuid::createUuid();
  // The second field is the row's OperationID, which the copy must replace.
  host.StoredRows = {{food->ID(), oldRow, 1, 0, 10, 1, QString()}};
  const QUuid newCheque = QUuid::createUuid();
  // The editor hands back a fresh cheque GUID, which becomes the head's OperationID.
  host.Dialog = [&](TsxOperationEditData& AData) {
    AData.OperationEditData.ChequeID = newCheque;
    return true;
  };
  // The stored cheque is found by its ID and its rows are copied with new IDs.
  EXPECT_TRUE(AddExpensesCheque(host, host.Stored.OperationID, true));
  ASSERT_EQ(host.AddedRows.size(), 1u);
  EXPECT_NE(host.AddedRows[0].OperationID, oldRow);
  EXPECT_FALSE(host.AddedRows[0].OperationID.isNull());
  EXPECT_EQ(host.AddedHead.OperationID, newCheque);
  EXPECT_EQ(host.AddedHead.CategoryID, host.Expenses->ID());
  // The copy takes the date for a new operation, not the stored 45000.
  EXPECT_EQ(host.AddedHead.OperationDate, 46000);
}

// Both ways into the cheque editor leave it its own caption: the operation captions
// ("Расходы", "Списанные издержки"...) name a single operation, not a cheque.
TEST(sxOperationEditingTest, TheChequeEditorIsCaptionedAsAChequeWhicheverWayItOpens)
{
  MoneyControlGridFixture grid;
  auto* expenses = grid->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = grid->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  TsxFakeHost host;
  host.Rows = {food};
  host.Resolved.KindFound = true;
  host.Expenses = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(expenses->Kind(0));
  // Filled in beforehand so that an empty caption can only come from the call under test.
  host.Captions = {QStringLiteral("not asked"), QStringLiteral("not asked")};

  TsxMoneyOperationInfo head;
  head.OperationType = TsxMoneyOperationType::mtpExpenses;
  head.CategoryID = food->ID();
  head.OperationID = head.ChequeID = QUuid::createUuid();
  // The cheque-head route through the dispatch must pass an empty caption.
  ShowOperationDialog(host, head);
  ASSERT_EQ(host.Kinds.back(), TsxOperationDialogKind::odkCheque);
  EXPECT_TRUE(host.Captions.Caption.isEmpty()) << host.Captions.Caption.toStdString();

  host.Captions = {QStringLiteral("not asked"), QStringLiteral("not asked")};
  // The direct route must pass an empty caption too.
  AddExpensesCheque(host, QUuid(), true);
  ASSERT_EQ(host.Kinds.back(), TsxOperationDialogKind::odkCheque);
  EXPECT_TRUE(host.Captions.Caption.isEmpty()) << host.Captions.Caption.toStdString();

  // Given no caption, the editor shows its own.
  struct TsxHookReset
  {
    // Clears the exec hook when the test ends, so later tests open dialogs normally even after a
    // failed assertion.
    ~TsxHookReset() { TfrmOperation::SetExecHook(nullptr); }
  } reset;
  QString title;
  // Replaces the dialog's exec: the hook reads the window title and rejects without showing
  // anything.
  TfrmOperation::SetExecHook([&](TfrmOperation& ADialog) {
    title = ADialog.windowTitle();
    return int(QDialog::Rejected);
  });
  QStringList empty;
  TsxOperationEditData data;
  // Every list points at one empty QStringList, so the dialogs build with no choices.
  data.CategoriesList = data.AccountsList = data.CurrenciesList = &empty;
  data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
  TsxChequeRows rows;
  // With empty captions the cheque editor falls back to its own title.
  RunOperationDialog(TsxOperationDialogKind::odkCheque, data, rows, {}, nullptr);
  EXPECT_EQ(title, QStringLiteral("Расходы одним чеком"));
}

// Checks that each dialog kind builds its own form class and that the given caption becomes the
// window title.
TEST(sxOperationEditingTest, RunOperationDialogOpensTheDialogOfItsKind)
{
  struct TsxHookReset
  {
    ~TsxHookReset() { TfrmOperation::SetExecHook(nullptr); }
  } reset;
  QStringList empty;
  struct TsxCase
  {
    const char* Name;
    TsxOperationDialogKind Kind;
    const char* Class;
  };
  const TsxCase cases[] = {
    {"money", TsxOperationDialogKind::odkMoney, "TfrmMoneyOperation"},
    {"transfer", TsxOperationDialogKind::odkTransfer, "TfrmMoneyTransferOperation"},
    {"cheque", TsxOperationDialogKind::odkCheque, "TfrmExpensesOneCheck"},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QString opened;
    QString title;
    TfrmOperation::SetExecHook([&](TfrmOperation& ADialog) {
      // The casts are tried in this order, and the first one that matches names the dialog.
      if (dynamic_cast<TfrmExpensesOneCheck*>(&ADialog))
        opened = QStringLiteral("TfrmExpensesOneCheck");
      else if (dynamic_cast<TfrmMoneyTransferOperation*>(&ADialog))
        opened = QStringLiteral("TfrmMoneyTransferOperation");
      else if (dynamic_cast<TfrmMoneyOperation*>(&ADialog))
        opened = QStringLiteral("TfrmMoneyOperation");
      title = ADialog.windowTitle();
      return int(QDialog::Rejected);
    });
    TsxOperationEditData data;
    data.CategoriesList = data.AccountsList = data.CurrenciesList = &empty;
    data.OperationEditData.OperationType = TsxMoneyOperationType::mtpExpenses;
    TsxChequeRows rows;
    // The hook rejects, so RunOperationDialog returns false for every kind.
    EXPECT_FALSE(RunOperationDialog(c.Kind, data, rows, {QStringLiteral("Покупка"), QString()}, nullptr));
    EXPECT_EQ(opened, QString::fromLatin1(c.Class));
    EXPECT_EQ(title, QStringLiteral("Покупка"));
  }
}
