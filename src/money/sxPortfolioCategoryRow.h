#pragma once
// The rows of the portfolio grid, one per holding (an account, a deposit, a fund, a security, a
// metal, a piece of property, a loan), and the values object through which the rest of the
// system reads a holding's figures.
//
// TsxPortfolioGridCategoryRow names the row's nodes in the portfolio columns; the column is
// looked up through the grid's column set at each call, so a rebuilt grid is followed.
// TsxPortfolioCategoryRow adds the deposit options and the link to the holding's entity: a
// rename of either side reaches the other.

#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxEntity.h"
#include "money/sxPortfolioControlGridColumns.h"

#include <functional>
#include <memory>

class TsxCurrencyList;
class TsxCustomNode;
class TsxPortfolioCategoryRow;

// The nodes of one holding in the 75 value columns, plus the totals of the money rows.
class IsxPortfolioControlCategoryValues : public IsxMoneyCategoryValues
{
public:
#define SX_PORTFOLIO_VALUE_GETTER(Name, T, S) virtual TsxCustomNode* Name() const = 0;
  SX_PORTFOLIO_FIXED_COLUMNS(SX_PORTFOLIO_VALUE_GETTER)
#undef SX_PORTFOLIO_VALUE_GETTER
};

// Holds the row index, not the row: made per request.
class TsxPortfolioControlCategoryValues : public TsxMoneyCategoryValues, public IsxPortfolioControlCategoryValues
{
public:
  TsxPortfolioControlCategoryValues(int ARowIndex, IsxVisualGrid* AGrid);

  TsxCustomNode* TotalPlan() const override { return TsxMoneyCategoryValues::TotalPlan(); }
  TsxCustomNode* TotalFact() const override { return TsxMoneyCategoryValues::TotalFact(); }
  // Null for every column when the grid's column set is not the portfolio's.
  // clang-format off
#define SX_PORTFOLIO_VALUE_GETTER(Name, T, S) \
  TsxCustomNode* Name() const override { return FGridColumns ? NodeIn(FGridColumns->Name()) : nullptr; }
  SX_PORTFOLIO_FIXED_COLUMNS(SX_PORTFOLIO_VALUE_GETTER)
#undef SX_PORTFOLIO_VALUE_GETTER
  // clang-format on

  IsxPortfolioControlGridColumns* GridColumns() const
  {
    return FGridColumns;
  }

private:
  IsxPortfolioControlGridColumns* FGridColumns;
};

// The row's node for each accessor, by the column it reads. The accessors of the opening and
// following positions that speak of bringing in, out or capitalising read the quantity columns.
// clang-format off
#define SX_PORTFOLIO_ROW_NODES(X) \
  X(BringIn, BringIn) \
  X(BringInAmount, BringInAmount) \
  X(BringInAmountPlan, BringInAmountPlan) \
  X(BringInPlan, BringInPlan) \
  X(BringOut, BringOut) \
  X(BringOutAmount, BringOutAmount) \
  X(BringOutAmountPlan, BringOutAmountPlan) \
  X(BringOutPlan, BringOutPlan) \
  X(CapitalizedAmount, CapitalizedAmount) \
  X(CapitalizedAmountPlan, CapitalizedAmountPlan) \
  X(CurrentAmount, CurrentAmount) \
  X(CurrentAmountPlan, CurrentAmountPlan) \
  X(CurrentSum, CurrentSum) \
  X(CurrentSumPlan, CurrentSumPlan) \
  X(Fee, AccumulatedFee) \
  X(FeePlan, AccumulatedFeePlan) \
  X(FollowingBringIn, Following_BringInAmount) \
  X(FollowingBringOut, Following_BringOutAmount) \
  X(FollowingCapitalized, Following_CapitalizedAmount) \
  X(FollowingInterest, Following_Interest) \
  X(FollowingRests, Following_Rests) \
  X(IncomingBringIn, Incoming_BringInAmount) \
  X(IncomingBringInPlan, Incoming_BringInAmountPlan) \
  X(IncomingBringOut, Incoming_BringOutAmount) \
  X(IncomingBringOutPlan, Incoming_BringOutAmountPlan) \
  X(IncomingCapitalized, Incoming_CapitalizedAmount) \
  X(IncomingCapitalizedPlan, Incoming_CapitalizedAmountPlan) \
  X(IncomingInterest, Incoming_Interest) \
  X(IncomingInterestPlan, Incoming_InterestPlan) \
  X(IncomingRests, Incoming_Rests) \
  X(IncomingRestsPlan, Incoming_RestsPlan) \
  X(IncomingRestsSum, Incoming_RestsSum) \
  X(IncomingRestsSumPlan, Incoming_RestsSumPlan) \
  X(Interest, AccumulatedInterest) \
  X(InterestPlan, AccumulatedInterestPlan) \
  X(InterestSum, AccumulatedInterestSum) \
  X(InterestSumPlan, AccumulatedInterestSumPlan) \
  X(Rate, Rate) \
  X(Yield, Yield)
// clang-format on

class TsxPortfolioGridCategoryRow : public TsxConfigurableMoneyCategoryRow
{
public:
  const char* className() const override { return "TsxPortfolioGridCategoryRow"; }

  // The row's node in the column; null when the grid has no portfolio column set or no such
  // column.
  // clang-format off
#define SX_PORTFOLIO_ROW_NODE(Name, Column) \
  TsxCustomNode* Name() const { return NodeIn(&IsxPortfolioControlGridColumns::Column); }
  SX_PORTFOLIO_ROW_NODES(SX_PORTFOLIO_ROW_NODE)
#undef SX_PORTFOLIO_ROW_NODE
  // clang-format on

  // The grid's own currency list; null when the grid keeps none.
  const TsxCurrencyList* Currencies() const;

protected:
  // The portfolio column set of the owner grid; null when it has none.
  IsxPortfolioControlGridColumns* PortfolioColumns() const;

private:
  TsxCustomNode* NodeIn(TsxVisualCol* (IsxPortfolioControlGridColumns::*AColumn)() const) const;
};

// A grid whose kinds of holding narrow what the user may configure of a holding: asked each
// time the holding sets up its configurable properties (also after it joined its kind while
// being made).
class IsxPortfolioHoldingRules
{
public:
  virtual ~IsxPortfolioHoldingRules() = default;
  virtual void AdjustConfigurableProperties(TsxPortfolioCategoryRow* ARow) = 0;
};

using TsxOnForceIncomeToIncomesChanged = std::function<void(TsxPortfolioCategoryRow* ASender)>;

class TsxPortfolioCategoryRow : public TsxPortfolioGridCategoryRow,
                                public IsxAccount,
                                public IsxActionSubject,
                                public IsxEntityInstanceFactory,
                                public IsxEntityInstance
{
public:
  ~TsxPortfolioCategoryRow() override;
  const char* className() const override { return "TsxPortfolioCategoryRow"; }

  // --- deposit options ---
  // The deposit's income is booked to incomes instead of to the deposit.
  bool ForceIncomeToIncomes() const { return FForceIncomeToIncomes; }
  // A new value fires OnForceIncomeToIncomesChanged.
  void SetForceIncomeToIncomes(bool AValue);
  // The deposit's income is capitalised.
  bool IncomeCapitalized() const { return FIncomeCapitalized; }
  void SetIncomeCapitalized(bool AValue) { FIncomeCapitalized = AValue; }
  void SetOnForceIncomeToIncomesChanged(const TsxOnForceIncomeToIncomesChanged& AValue)
  {
    FOnForceIncomeToIncomesChanged = AValue;
  }

  // The title the account is known by: the user-defined title.
  QString AccountTitle() { return UserDefinedTitle(); }

  // A new values object for the row's index in its grid.
  std::unique_ptr<IsxPortfolioControlCategoryValues> Values() const;

  void SetValuesChanged() override;

  // --- entity ---
  // IsxEntityInstanceFactory: binds the row to AEntity in place of its former entity;
  // nothing for none.
  std::shared_ptr<IsxEntityInstance> CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity) override;
  const std::shared_ptr<TsxEntityInstance>& EntityInstance() const { return FEntityInstance; }
  // IsxEntityInstance: passed on to the row's instance; nothing without one.
  std::shared_ptr<IsxEntity> Entity() const override;
  void EntityRemoved(const void* ASender) override;
  void EntityPropertiesChanged(const void* ASender) override;
  void SetEntity(const std::shared_ptr<IsxEntity>& AEntity) override;
  // IsxActionSubject
  std::shared_ptr<IsxEntity> GetEntity() override { return Entity(); }

  // --- row hooks ---
  void InitDefaults() override;
  // A rename outside a reload reaches the entity when their titles differ.
  void TitleChanged() override;

protected:
  // The holding's stated result follows its values; nothing to do here.
  virtual void RecomputeStatedResult() {}
  // The user may rename, hide and describe a holding and choose its currency, unless the
  // grid's rules for its place say less.
  void InitConfigurableProperties() override;
  // While configuring, a leaf holding counted in money shows its currency code after its
  // stored title.
  void DecorateTitle(TsxCustomNode* ANode, QString& AText) override;
  // The entity changed elsewhere: the configuration writes itself back into the row, and the
  // row takes the entity's title.
  virtual void EntityInstancePropertiesChanged(const void* ASender);
  // The entity was deleted elsewhere: a grid that keeps entity instances hears of it.
  virtual void EntityInstanceRemoved(const void* ASender);

private:
  void ReleaseInstance();

  // Deposit options
  bool FForceIncomeToIncomes = false;
  bool FIncomeCapitalized = false;
  TsxOnForceIncomeToIncomesChanged FOnForceIncomeToIncomesChanged;
  // The row's handle on its entity
  std::shared_ptr<TsxEntityInstance> FEntityInstance;
};
