#pragma once
// The built-in groups of holdings: investments, other assets, current accounts and loans.
// Each group makes its fixed kinds of holding as child rows when it is built and decides
// which of their properties the user may configure. The accounting groups serve the movement
// rows of the money control as they are; the portfolio groups are their twins in the
// portfolio grid, which put an empty "Dummy" placeholder under every kind of holding (so a
// kind without holdings still has a sub-row) and let the user change less.
//
// The kinds are rows of the grid's row class, owned by the grid; the groups only keep
// references to them.

#include "money/sxMoneyGroup.h"

struct TsxAppointment;

// A built-in group whose children are built in too: they may be described but not renamed.
class TsxMoneyOfficialGroup : public TsxMoneyGroup
{
public:
  const char* className() const override { return "TsxMoneyOfficialGroup"; }
  // Every visible configurable child becomes officially added and may be described but no
  // longer renamed.
  void EndCreating() override;

protected:
  // The user may only hide the group.
  void InitConfigurableProperties() override;
};

class TsxCustomAccountingGroup : public TsxMoneyOfficialGroup
{
public:
  const char* className() const override { return "TsxCustomAccountingGroup"; }

protected:
  // The group may be renamed, hidden and described; its configurable children get the same
  // set and their position among the children (from 1) as their sort key.
  void InitConfigurableProperties() override;

  // Adds a kind of holding under the group: a row of the grid's row class. Null when the
  // grid's row class makes no configurable money row.
  TsxConfigurableMoneyCategoryRow* AddKind(const TsxAppointment& AAppointment);
  // The kind's quantitative accounting and the properties its configuration loses.
  static void SetKindDefaults(TsxConfigurableMoneyCategoryRow* AKind, TsxRequiredAttribute AQuantitativeAccounting,
                              TsxCategoryRowConfigProperties ARemoved);
  // The group's own quantitative accounting (refused), the properties its configuration
  // loses, its operations type and its colour.
  void SetGroupDefaults(TsxCategoryRowConfigProperties ARemoved, TsxMoneyOperationType AOperationsType, TColor AColor);

  // --- for the portfolio twins ---
  // Every kind of holding gets the portfolio's operations type.
  void SetKindsOperationsType(TsxMoneyOperationType AValue);
  // Puts one "Dummy" placeholder under every child row (last to first): read-only,
  // invisible, disabled and configurable in nothing, so that it never counts as a holding.
  void AddPlaceholders();
  // In the portfolio the group may be renamed and described, nothing else.
  void SetPortfolioConfigurableProperties();
};

class TsxAccountingGroupInvestments : public TsxCustomAccountingGroup
{
public:
  const char* className() const override { return "TsxAccountingGroupInvestments"; }
  void InitDefaults() override;

  TsxConfigurableMoneyCategoryRow* Deposits() const { return FDeposits; }
  TsxConfigurableMoneyCategoryRow* MutualFunds() const { return FMutualFunds; }
  TsxConfigurableMoneyCategoryRow* Securities() const { return FSecurities; }
  TsxConfigurableMoneyCategoryRow* PreciousMetals() const { return FPreciousMetals; }
  TsxConfigurableMoneyCategoryRow* Realty() const { return FRealty; }

private:
  TsxConfigurableMoneyCategoryRow* FMutualFunds = nullptr;
  TsxConfigurableMoneyCategoryRow* FDeposits = nullptr;
  TsxConfigurableMoneyCategoryRow* FPreciousMetals = nullptr;
  TsxConfigurableMoneyCategoryRow* FRealty = nullptr;
  TsxConfigurableMoneyCategoryRow* FSecurities = nullptr;
};

class TsxAccountingGroupAssets : public TsxCustomAccountingGroup
{
public:
  const char* className() const override { return "TsxAccountingGroupAssets"; }
  // Vehicles are the default kind of a new asset.
  void InitDefaults() override;

  TsxConfigurableMoneyCategoryRow* Welfare() const { return FWelfare; }
  TsxConfigurableMoneyCategoryRow* Vehicles() const { return FVehicles; }
  TsxConfigurableMoneyCategoryRow* Equipment() const { return FEquipment; }
  TsxConfigurableMoneyCategoryRow* Misc() const { return FMisc; }

private:
  TsxConfigurableMoneyCategoryRow* FWelfare = nullptr;
  TsxConfigurableMoneyCategoryRow* FEquipment = nullptr;
  TsxConfigurableMoneyCategoryRow* FVehicles = nullptr;
  TsxConfigurableMoneyCategoryRow* FMisc = nullptr;
};

class TsxAccountingGroupAccounts : public TsxCustomAccountingGroup
{
public:
  const char* className() const override { return "TsxAccountingGroupAccounts"; }
  void InitDefaults() override;

  TsxConfigurableMoneyCategoryRow* Cash() const { return FCash; }
  TsxConfigurableMoneyCategoryRow* BankAccount() const { return FBankAccount; }
  TsxConfigurableMoneyCategoryRow* DebitCard() const { return FDebitCard; }
  TsxConfigurableMoneyCategoryRow* EMoney() const { return FEMoney; }
  TsxConfigurableMoneyCategoryRow* Subscriber() const { return FSubscriber; }

private:
  TsxConfigurableMoneyCategoryRow* FCash = nullptr;
  TsxConfigurableMoneyCategoryRow* FBankAccount = nullptr;
  TsxConfigurableMoneyCategoryRow* FDebitCard = nullptr;
  TsxConfigurableMoneyCategoryRow* FEMoney = nullptr;
  TsxConfigurableMoneyCategoryRow* FSubscriber = nullptr;
};

class TsxAccountingGroupLoans : public TsxCustomAccountingGroup
{
public:
  const char* className() const override { return "TsxAccountingGroupLoans"; }
  void InitDefaults() override;

  TsxConfigurableMoneyCategoryRow* Targeted() const { return FTargeted; }
  TsxConfigurableMoneyCategoryRow* Consumer() const { return FConsumer; }

private:
  TsxConfigurableMoneyCategoryRow* FTargeted = nullptr;
  TsxConfigurableMoneyCategoryRow* FConsumer = nullptr;
};

// --- the portfolio twins -------------------------------------------------------------------

class TsxPortfolioGroupInvestments : public TsxAccountingGroupInvestments
{
public:
  const char* className() const override { return "TsxPortfolioGroupInvestments"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkPortfolioInvestments; }
  void InitDefaults() override;

protected:
  void InitConfigurableProperties() override;
};

class TsxPortfolioGroupAssets : public TsxAccountingGroupAssets
{
public:
  const char* className() const override { return "TsxPortfolioGroupAssets"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkPortfolioAssets; }
  void InitDefaults() override;

protected:
  void InitConfigurableProperties() override;
};

class TsxPortfolioGroupAccounts : public TsxAccountingGroupAccounts
{
public:
  const char* className() const override { return "TsxPortfolioGroupAccounts"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkPortfolioAccounts; }
  void InitDefaults() override;

protected:
  void InitConfigurableProperties() override;
};

class TsxPortfolioGroupLoans : public TsxAccountingGroupLoans
{
public:
  const char* className() const override { return "TsxPortfolioGroupLoans"; }
  TsxMoneyRowKind RowKind() const override { return TsxMoneyRowKind::mrkPortfolioLoans; }
  void InitDefaults() override;

protected:
  void InitConfigurableProperties() override;
};
