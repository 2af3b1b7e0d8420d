// The choices behind a new income or expense, a transfer and a drag between two holdings,
// as tables over the row shown, focused or filtered.

#include "ui/sxNewOperationRules.h"

#include <QUuid>
#include <gtest/gtest.h>
#include <map>

using namespace sxNewOperationRules;

namespace {

using MOT = TsxMoneyOperationType;

// A small tree of the money control by name: the group (expenses or incomes) with a default
// item chain, a category with children, a leaf, a row under the group's investments, and a
// row of another group.
struct TsxTree
{
  // Facts per row, keyed by the row's name; the names are used only to build the tree and state
  // the expectations.
  std::map<QString, TsxRowFacts> Rows;
  // Gives an empty QUuid for a name with no row. So links set before their target is added would
  // stay empty, and a case's expected category can be written by name.
  QUuid operator[](const QString& AName) const { return Rows.count(AName) ? Rows.at(AName).ID : QUuid(); }
  // The returned lookup captures this, so the tree must outlive every call made through it. It
  // scans the rows linearly and gives nullopt for an ID no row carries, such as the fresh ID that
  // stands for "missing".
  TsxRowLookup Lookup() const
  {
    return [this](const QUuid& AID) -> std::optional<TsxRowFacts> {
      for (const auto& [name, row] : Rows)
        if (row.ID == AID)
          return row;
      return std::nullopt;
    };
  }
  // Creates the row, or overwrites one of the same name, with a new random ID, so each row's ID is
  // unique within a tree. Every row is marked a money category, and passing false marks a row of
  // another group.
  TsxRowFacts& Add(const QString& AName, bool AUnderGroup = true)
  {
    TsxRowFacts& row = Rows[AName];
    row.ID = QUuid::createUuid();
    row.IsMoneyCategory = true;
    row.UnderGroup = AUnderGroup;
    return row;
  }
};

// Builds this tree: group → house (first child) → rent, and food (default vegetables, first child
// bread), plus leaf, investment and other group's. The two flags drop the group's default item and
// food's own default.
TsxTree MakeTree(bool AGroupDefault, bool ADefaultOfDefault)
{
  TsxTree tree;
  tree.Add("group").HasChildRows = true;
  tree.Add("food").HasChildRows = true;
  tree.Add("vegetables");
  tree.Add("bread");
  tree.Add("house").HasChildRows = true; // children, no default item
  tree.Add("rent");
  tree.Add("leaf");
  tree.Add("investment").UnderGroupInvestment = true;
  tree.Add("other group's", false);
  // The links are set only after every Add, because operator[] returns an empty ID for a row not
  // yet added.
  tree.Rows["house"].FirstChildID = tree["rent"];
  tree.Rows["food"].FirstChildID = tree["bread"];
  tree.Rows["food"].DefaultItemID = tree["vegetables"];
  tree.Rows["group"].FirstChildID = tree["house"];
  if (AGroupDefault)
    tree.Rows["group"].DefaultItemID = tree["food"];
  // This clears the default set just above, so food then has children but no default item, and
  // "food" itself becomes the expected category.
  if (!ADefaultOfDefault)
    tree.Rows["food"].DefaultItemID = QUuid();
  return tree;
}

} // namespace

TEST(sxNewOperationRules, ANewIncomeOrExpenseTakesTheCategoryOfTheRowShown)
{
  // Fields omitted by a case keep these defaults: no focused cell, no filter, no last-used row,
  // and a category check unless AddAtCell is set.
  struct TsxCase
  {
    const char* Name;
    MOT Type;
    bool GroupDefault = true;     // the group has a default item ("food")
    bool DefaultOfDefault = true; // which has one of its own ("vegetables")
    const char* Focused = nullptr;
    bool RowReadOnly = false, ColReadOnly = false, NodeReadOnly = false;
    const char* Filter = nullptr;
    bool FilterIsAccount = false;
    const char* LastUsed = nullptr; // "missing": an ID of no row
    bool AddAtCell = false;
    const char* Category = nullptr;
    bool AccountFromFilter = false;
  };
  // Each case is traced by its Name. Category holds the name of the row NewOperation must pick,
  // for example "vegetables" when nothing is shown, through group → food → vegetables.
  const TsxCase cases[] = {
    {.Name = "nothing shown: the default item's default item", .Type = MOT::mtpExpenses, .Category = "vegetables"},
    {.Name = "the default item without its own",
     .Type = MOT::mtpExpenses,
     .DefaultOfDefault = false,
     .Category = "food"},
    {.Name = "no default item: the group", .Type = MOT::mtpExpenses, .GroupDefault = false, .Category = "group"},
    {.Name = "an editable cell of the group takes the operation itself",
     .Type = MOT::mtpExpenses,
     .Focused = "leaf",
     .AddAtCell = true},
    {.Name = "a read-only row: its category",
     .Type = MOT::mtpExpenses,
     .Focused = "leaf",
     .RowReadOnly = true,
     .Category = "leaf"},
    {.Name = "a read-only column (a total): the row's category",
     .Type = MOT::mtpExpenses,
     .Focused = "leaf",
     .ColReadOnly = true,
     .Category = "leaf"},
    {.Name = "a read-only group row: its default item",
     .Type = MOT::mtpExpenses,
     .Focused = "food",
     .RowReadOnly = true,
     .Category = "vegetables"},
    {.Name = "a read-only row without a default item: its first child",
     .Type = MOT::mtpExpenses,
     .Focused = "house",
     .ColReadOnly = true,
     .Category = "rent"},
    {.Name = "an expense reads the row and the column, not the node",
     .Type = MOT::mtpExpenses,
     .Focused = "leaf",
     .NodeReadOnly = true,
     .AddAtCell = true},
    {.Name = "an income reads the node",
     .Type = MOT::mtpIncomes,
     .Focused = "leaf",
     .NodeReadOnly = true,
     .Category = "leaf"},
    {.Name = "an income on a read-only column with an editable node",
     .Type = MOT::mtpIncomes,
     .Focused = "leaf",
     .ColReadOnly = true,
     .AddAtCell = true},
    {.Name = "a cell of the investments: the last-used row",
     .Type = MOT::mtpExpenses,
     .Focused = "investment",
     .LastUsed = "bread",
     .Category = "bread"},
    {.Name = "a cell of another group: the default",
     .Type = MOT::mtpExpenses,
     .Focused = "other group's",
     .Category = "vegetables"},
    {.Name = "the last-used sub-category", .Type = MOT::mtpExpenses, .LastUsed = "leaf", .Category = "leaf"},
    {.Name = "an expense's last-used row that is gone: the default",
     .Type = MOT::mtpExpenses,
     .LastUsed = "missing",
     .Category = "vegetables"},
    {.Name = "an income's last-used row that is gone: the group's first child",
     .Type = MOT::mtpIncomes,
     .GroupDefault = false,
     .LastUsed = "missing",
     .Category = "house"},
    {.Name = "a last-used investment: the group",
     .Type = MOT::mtpExpenses,
     .LastUsed = "investment",
     .Category = "food"},
    {.Name = "a category's tab: its row",
     .Type = MOT::mtpExpenses,
     .Filter = "bread",
     .LastUsed = "leaf",
     .Category = "bread"},
    {.Name = "an expense on an investment's tab: the group",
     .Type = MOT::mtpExpenses,
     .Filter = "investment",
     .Category = "food"},
    {.Name = "an income on an investment's tab keeps the row",
     .Type = MOT::mtpIncomes,
     .Filter = "investment",
     .Category = "investment"},
    {.Name = "a current account's tab: its account and currency",
     .Type = MOT::mtpExpenses,
     .Filter = "account",
     .FilterIsAccount = true,
     .LastUsed = "leaf",
     .Category = "leaf",
     .AccountFromFilter = true},
  };
  // The account and currency belong to no row of the tree. Only the name "account" reaches them,
  // and only a filter that is an account passes the currency on.
  const QUuid account = QUuid::createUuid();
  const QUuid currency = QUuid::createUuid();
  for (const TsxCase& c : cases) {
    // A fresh tree per case gives new IDs each time, so the expected IDs must come from this same
    // tree through id().
    const TsxTree tree = MakeTree(c.GroupDefault, c.DefaultOfDefault);
    // Maps a case's name to an ID. nullptr gives an empty QUuid, "account" gives the account,
    // "missing" gives a new ID that matches no row, and any other name gives the tree's row.
    const auto id = [&](const char* AName) {
      if (!AName)
        return QUuid();
      if (QString::fromUtf8(AName) == "account")
        return account;
      if (QString::fromUtf8(AName) == "missing")
        return QUuid::createUuid();
      return tree[QString::fromUtf8(AName)];
    };
    TsxNewOperationFacts facts;
    facts.OperationType = c.Type;
    facts.GroupID = tree["group"];
    facts.LastUsedID = id(c.LastUsed);
    if (c.Focused)
      facts.Focused = TsxFocusedCell{id(c.Focused), c.RowReadOnly, c.ColReadOnly, c.NodeReadOnly};
    if (c.Filter)
      facts.Filter = TsxFilterFacts{id(c.Filter), c.FilterIsAccount, c.FilterIsAccount ? currency : QUuid()};
    // The lookup lets the rules walk default items and first children by ID, without knowing the
    // tree.
    const TsxNewOperationChoice choice = NewOperation(facts, tree.Lookup());
    EXPECT_EQ(choice.AddAtFocusedCell, c.AddAtCell) << c.Name;
    // When the operation is added at the focused cell, the category chosen is not compared.
    if (!c.AddAtCell) {
      EXPECT_EQ(choice.CategoryID, id(c.Category)) << c.Name;
    }
    // With no account filter, both the account and the currency must come back empty.
    EXPECT_EQ(choice.AccountID, c.AccountFromFilter ? account : QUuid()) << c.Name;
    EXPECT_EQ(choice.CurrencyID, c.AccountFromFilter ? currency : QUuid()) << c.Name;
  }
}

// The focused holding is used only when it qualifies and is not empty; otherwise the bank account
// is used.
TEST(sxNewOperationRules, ATransferOrAnInterestIsMadeOnTheFocusedAccountOrTheBankAccount)
{
  const QUuid focused = QUuid::createUuid();
  const QUuid bank = QUuid::createUuid();
  EXPECT_EQ(AccountOperationHolding(true, focused, bank), focused);
  EXPECT_EQ(AccountOperationHolding(false, focused, bank), bank) << "the focused row does not qualify";
  EXPECT_EQ(AccountOperationHolding(true, QUuid(), bank), bank) << "no focused row";
}

// The focused account is left as money taken out (DecPos) only when it qualifies and the column is
// the one of money taken out; every other combination gives IncPos.
TEST(sxNewOperationRules, ATransferGoesOutOfTheFocusedAccountOnlyFromItsColumnOfMoneyTakenOut)
{
  struct TsxCase
  {
    const char* Name;
    bool Qualifies, BringOut;
    MOT Type;
  };
  const TsxCase cases[] = {
    {"the column of money taken out", true, true, MOT::mtpPortfolioDecPos},
    {"another column", true, false, MOT::mtpPortfolioIncPos},
    {"no focused account", false, true, MOT::mtpPortfolioIncPos},
    {"neither", false, false, MOT::mtpPortfolioIncPos},
  };
  for (const TsxCase& c : cases)
    EXPECT_EQ(TransferOperationType(c.Qualifies, c.BringOut), c.Type) << c.Name;
}

// With rub as the main currency, the source's currency wins when it is neither the main one nor
// empty. Otherwise the destination's is used, so usd→eur gives usd and empty→eur gives eur. A drop
// onto a credit turns the operation into DecPos.
TEST(sxNewOperationRules, ADraggedOperationTakesTheForeignCurrencyAndRepaysACredit)
{
  const QUuid rub = QUuid::createUuid();
  const QUuid usd = QUuid::createUuid();
  const QUuid eur = QUuid::createUuid();
  struct TsxCase
  {
    const char* Name;
    QUuid Source, Destination;
    bool OntoCredit;
    QUuid Currency;
    MOT Type;
  };
  const TsxCase cases[] = {
    {"both in the main currency", rub, rub, false, rub, MOT::mtpPortfolioIncPos},
    {"the source's foreign currency", usd, rub, false, usd, MOT::mtpPortfolioIncPos},
    {"the source's before the destination's", usd, eur, false, usd, MOT::mtpPortfolioIncPos},
    {"the destination's foreign currency", rub, eur, false, eur, MOT::mtpPortfolioIncPos},
    {"a source without currency", QUuid(), eur, false, eur, MOT::mtpPortfolioIncPos},
    {"neither has one", QUuid(), QUuid(), false, QUuid(), MOT::mtpPortfolioIncPos},
    {"onto a credit: a repayment", rub, rub, true, rub, MOT::mtpPortfolioDecPos},
  };
  for (const TsxCase& c : cases) {
    // The aggregate order is source, destination, main currency, and whether the drop lands on a
    // credit.
    const TsxDragDropChoice choice = PortfolioDragDrop({c.Source, c.Destination, rub, c.OntoCredit});
    EXPECT_EQ(choice.CurrencyID, c.Currency) << c.Name;
    EXPECT_EQ(choice.OperationType, c.Type) << c.Name;
  }
}
