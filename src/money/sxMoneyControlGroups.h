#pragma once
// The fixed tree of the money control: incomes with their sources, expenses with their
// kinds, the saldo row and the movement of the portfolio. Each group builds its children
// when it is made and says what the user may configure of it. Every category group holds a
// catch-all child "Unknown" ("Прочее"), hidden until the user shows it and always sorted
// last. The user's own categories are added under these groups; the codes find the groups
// again in stored data.

#include "money/sxAccountingGroups.h"

#include <cstdint>
#include <functional>

// What the rows under a group stand for: categories, or the tags used with them.
enum class TsxListedCategories : std::uint8_t
{
  lcatCategory,
  lcatTag
};

class TsxMoneyCategoryListGroup;
using TsxOnListedCategoriesChanged = std::function<void(TsxMoneyCategoryListGroup* ASender)>;

class TsxMoneyCategoryListGroup : public TsxMoneyGroup, public IsxActionSubject
{
public:
  const char* className() const override { return "TsxMoneyCategoryListGroup"; }

  TsxListedCategories ListedCategories() const { return FListedCategories; }
  // A new value fires OnListedCategoriesChanged and lays the children out anew (the
  // category rows hide while the group lists tags).
  void SetListedCategories(TsxListedCategories AValue);
  void SetOnListedCategoriesChanged(const TsxOnListedCategoriesChanged& AValue) { FOnListedCategoriesChanged = AValue; }

  // IsxActionSubject: the entity behind the group; empty without one.
  std::shared_ptr<IsxEntity> GetEntity() override;

  void InitDefaults() override;

private:
  TsxListedCategories FListedCategories = TsxListedCategories::lcatCategory;
  TsxOnListedCategoriesChanged FOnListedCategoriesChanged;
};

// A built-in category: the user may rename, hide and describe it. Its catch-all child is
// a row of the grid's row class.
class TsxMoneyCategoryGroup : public TsxMoneyCategoryListGroup
{
public:
  // The sort key of the catch-all child: after every other row.
  static constexpr int UnknownInternalIndex = 2147483647;

  const char* className() const override { return "TsxMoneyCategoryGroup"; }
  TsxConfigurableMoneyCategoryRow* Unknown() const { return FUnknown; }
  void InitDefaults() override;

protected:
  void InitConfigurableProperties() override;

private:
  TsxConfigurableMoneyCategoryRow* FUnknown = nullptr;
};

// Side incomes.
class TsxMoneyGroupOnTheSide : public TsxMoneyCategoryGroup
{
public:
  const char* className() const override { return "TsxMoneyGroupOnTheSide"; }
  void InitDefaults() override;

  TsxConfigurableMoneyCategoryRow* Freelance() const { return FFreelance; }
  TsxConfigurableMoneyCategoryRow* Cargo() const { return FCargo; }
  TsxConfigurableMoneyCategoryRow* Lease() const { return FLease; }
  TsxConfigurableMoneyCategoryRow* Farmland() const { return FFarmland; }

private:
  TsxConfigurableMoneyCategoryRow* FFreelance = nullptr;
  TsxConfigurableMoneyCategoryRow* FCargo = nullptr;
  TsxConfigurableMoneyCategoryRow* FLease = nullptr;
  TsxConfigurableMoneyCategoryRow* FFarmland = nullptr;
};

// The investment group inside incomes and expenses.
class TsxMoneyControlFinancialGroup : public TsxAccountingGroupInvestments
{
public:
  const char* className() const override { return "TsxMoneyControlFinancialGroup"; }
};

class TsxMoneyGroupIncomes : public TsxMoneyCategoryListGroup
{
public:
  const char* className() const override { return "TsxMoneyGroupIncomes"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkIncomes; }
  void InitDefaults() override;

  TsxMoneyCategoryGroup* JobIncomes() const { return FJobIncomes; }
  TsxMoneyGroupOnTheSide* OnTheSide() const { return FOnTheSide; }
  TsxMoneyControlFinancialGroup* Investment() const { return FInvestment; }
  TsxConfigurableMoneyCategoryRow* Accounts() const { return FAccounts; }
  TsxMoneyCategoryGroup* OtherIncomes() const { return FOtherIncomes; }

protected:
  void InitConfigurableProperties() override;

private:
  TsxMoneyCategoryGroup* FOtherIncomes = nullptr;
  TsxMoneyCategoryGroup* FJobIncomes = nullptr;
  TsxMoneyGroupOnTheSide* FOnTheSide = nullptr;
  TsxMoneyControlFinancialGroup* FInvestment = nullptr;
  TsxConfigurableMoneyCategoryRow* FAccounts = nullptr;
};

class TsxMoneyGroupExpenses : public TsxMoneyCategoryListGroup
{
public:
  // The built-in kinds of expense, in order of creation.
  static constexpr int KindCount = 24;

  const char* className() const override { return "TsxMoneyGroupExpenses"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkExpenses; }
  void InitDefaults() override;

  // The kind of expense with the index (0 .. KindCount - 1) in order of creation.
  TsxMoneyCategoryGroup* Kind(int AIndex) const;
  TsxMoneyControlFinancialGroup* Investment() const { return FInvestment; }
  TsxConfigurableMoneyCategoryRow* Accounts() const { return FAccounts; }
  TsxConfigurableMoneyCategoryRow* Loans() const { return FLoans; }
  TsxMoneyCategoryGroup* Others() const { return FOthers; }

protected:
  void InitConfigurableProperties() override;

private:
  TsxMoneyCategoryGroup* FKinds[KindCount] = {};
  TsxMoneyControlFinancialGroup* FInvestment = nullptr;
  TsxConfigurableMoneyCategoryRow* FAccounts = nullptr;
  TsxConfigurableMoneyCategoryRow* FLoans = nullptr;
  TsxMoneyCategoryGroup* FOthers = nullptr;
};

// The movement groups: the accounting groups as they are.
class TsxMoneyGroupInvestments : public TsxAccountingGroupInvestments
{
public:
  const char* className() const override { return "TsxMoneyGroupInvestments"; }
};

class TsxMoneyGroupAssets : public TsxAccountingGroupAssets
{
public:
  const char* className() const override { return "TsxMoneyGroupAssets"; }
};

class TsxMoneyGroupAccounts : public TsxAccountingGroupAccounts
{
public:
  const char* className() const override { return "TsxMoneyGroupAccounts"; }
};

class TsxMoneyGroupLoans : public TsxAccountingGroupLoans
{
public:
  const char* className() const override { return "TsxMoneyGroupLoans"; }
};

// The movement row: money brought into and taken out of the portfolio.
class TsxMoneyGroupPortfolioGroups : public TsxMoneyOfficialGroup
{
public:
  const char* className() const override { return "TsxMoneyGroupPortfolioGroups"; }
  void InitDefaults() override;

  TsxMoneyGroupInvestments* Investments() const { return FInvestments; }
  TsxMoneyGroupAssets* Assets() const { return FAssets; }
  TsxMoneyGroupAccounts* Accounts() const { return FAccounts; }
  TsxMoneyGroupLoans* Loans() const { return FLoans; }

protected:
  void InitConfigurableProperties() override;

private:
  TsxMoneyGroupInvestments* FInvestments = nullptr;
  TsxMoneyGroupLoans* FLoans = nullptr;
  TsxMoneyGroupAssets* FAssets = nullptr;
  TsxMoneyGroupAccounts* FAccounts = nullptr;
};

// The saldo row: incomes less expenses, shown with a sign. Its values come from the grid's
// formula graph; two hidden text rows below it hold what the grid writes there.
class TsxMoneyGroupSaldo : public TsxMoneyGroup, public IsxActionSubject
{
public:
  const char* className() const override { return "TsxMoneyGroupSaldo"; }
  void InitDefaults() override;

  // IsxActionSubject: its menu switches the saldo's calculation; the entity behind the row,
  // empty without one.
  std::shared_ptr<IsxEntity> GetEntity() override;

protected:
  void InitConfigurableProperties() override;
};
