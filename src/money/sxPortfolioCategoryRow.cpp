/*
 * Implements the portfolio grid's holding rows and their values object. Node accessors find a
 * column through the owner grid's portfolio column set at each call, so they give null when the
 * grid has no such set. The category row holds one entity instance at a time. The instance's
 * callbacks carry entity changes and removals into the row, which skips those it sent itself. A
 * rename outside a grid reload goes the other way, to the entity, and only when the titles differ.
 */
#include "money/sxPortfolioCategoryRow.h"

#include "grid/sxIVisualGrid.h"
#include "money/sxMoneyCategoryRow.h"

namespace {

using CFP = TsxCategoryRowConfigProperty;

// The text without trailing blanks and control characters.
QString TrimmedRight(const QString& AText)
{
  // Every code point up to the space counts, so blanks and control characters both go: "Cash\t "
  // gives "Cash", and an all-blank text gives an empty one.
  qsizetype end = AText.size();
  while (end > 0 && AText.at(end - 1).unicode() <= u' ')
    --end;
  return AText.left(end);
}

} // namespace

// --- TsxPortfolioControlCategoryValues -----------------------------------------------------

TsxPortfolioControlCategoryValues::TsxPortfolioControlCategoryValues(int ARowIndex, IsxVisualGrid* AGrid)
  : TsxMoneyCategoryValues(ARowIndex, AGrid),
    FGridColumns(dynamic_cast<IsxPortfolioControlGridColumns*>(MoneyGridColumns()))
{}

// --- TsxPortfolioGridCategoryRow -----------------------------------------------------------

IsxPortfolioControlGridColumns* TsxPortfolioGridCategoryRow::PortfolioColumns() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid ? dynamic_cast<IsxPortfolioControlGridColumns*>(grid->GetColumns()) : nullptr;
}

TsxCustomNode* TsxPortfolioGridCategoryRow::NodeIn(TsxVisualCol* (IsxPortfolioControlGridColumns::*AColumn)()
                                                     const) const
{
  // Without a column set the member pointer is never called; a null column is passed on instead.
  const IsxPortfolioControlGridColumns* columns = PortfolioColumns();
  return sxNodeIn(this, columns ? (columns->*AColumn)() : nullptr);
}

const TsxCurrencyList* TsxPortfolioGridCategoryRow::Currencies() const
{
  const auto* list = dynamic_cast<const IsxGridCurrencyList*>(OwnerGrid());
  return list ? list->GridCurrencyList() : nullptr;
}

// --- TsxPortfolioCategoryRow ---------------------------------------------------------------

TsxPortfolioCategoryRow::~TsxPortfolioCategoryRow()
{
  // The instance is released before the callback is cleared, so the repository can no longer call
  // into this row while it is being destroyed.
  ReleaseInstance();
  FOnForceIncomeToIncomesChanged = nullptr;
}

void TsxPortfolioCategoryRow::ReleaseInstance()
{
  // The repository keeps the instance until its entity goes: it must not call back into a
  // row that is no longer there.
  if (FEntityInstance) {
    // The instance may outlive this reset because the repository shares it, and its callbacks
    // capture this row, so they are cleared first.
    FEntityInstance->ClearEvents();
    FEntityInstance.reset();
  }
}

void TsxPortfolioCategoryRow::SetForceIncomeToIncomes(bool AValue)
{
  // An unchanged value returns early, so the callback fires only on a real change.
  if (AValue == FForceIncomeToIncomes)
    return;
  FForceIncomeToIncomes = AValue;
  if (FOnForceIncomeToIncomesChanged)
    FOnForceIncomeToIncomesChanged(this);
}

std::unique_ptr<IsxPortfolioControlCategoryValues> TsxPortfolioCategoryRow::Values() const
{
  return std::make_unique<TsxPortfolioControlCategoryValues>(GetIndex(), OwnerGrid());
}

void TsxPortfolioCategoryRow::SetValuesChanged()
{
  // The base marks the values changed first, so the stated result is recomputed from them.
  TsxPortfolioGridCategoryRow::SetValuesChanged();
  RecomputeStatedResult();
}

// --- entity --------------------------------------------------------------------------------

std::shared_ptr<IsxEntityInstance>
TsxPortfolioCategoryRow::CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity)
{
  if (!AEntity)
    return nullptr;
  // Any former instance stops calling back before the new one is bound.
  ReleaseInstance();
  FEntityInstance = TsxEntityInstance::Create(AEntity);
  // The lambdas capture the raw row pointer, which stays valid because ReleaseInstance clears them
  // before the row goes.
  FEntityInstance->OnEntityPropertiesChanged = [this](const void* ASender) {
    EntityInstancePropertiesChanged(ASender);
  };
  FEntityInstance->OnEntityRemoved = [this](const void* ASender) { EntityInstanceRemoved(ASender); };
  return FEntityInstance;
}

std::shared_ptr<IsxEntity> TsxPortfolioCategoryRow::Entity() const
{
  return FEntityInstance ? FEntityInstance->Entity() : nullptr;
}

void TsxPortfolioCategoryRow::EntityRemoved(const void* ASender)
{
  if (FEntityInstance)
    FEntityInstance->EntityRemoved(ASender);
}

void TsxPortfolioCategoryRow::EntityPropertiesChanged(const void* ASender)
{
  if (FEntityInstance)
    FEntityInstance->EntityPropertiesChanged(ASender);
}

void TsxPortfolioCategoryRow::SetEntity(const std::shared_ptr<IsxEntity>& AEntity)
{
  if (FEntityInstance)
    FEntityInstance->SetEntity(AEntity);
}

void TsxPortfolioCategoryRow::EntityInstancePropertiesChanged(const void* ASender)
{
  // TitleChanged passes this row as the sender, so its own change coming back is ignored rather
  // than applied again.
  if (ASender == static_cast<const void*>(this))
    return;
  if (TsxCategoryRowConfig* config = UserConfig())
    config->SetToGridRow();
  if (const std::shared_ptr<IsxEntity> entity = Entity()) {
    const QString title = entity->GetTitle();
    SetUserDefinedTitle(title);
    SetTitle(title);
  }
  SetChanged();
}

void TsxPortfolioCategoryRow::EntityInstanceRemoved(const void* ASender)
{
  if (ASender == static_cast<const void*>(this))
    return;
  // When the grid does not keep entity instances, the removal is not passed on.
  if (auto* owner = dynamic_cast<IsxEntityInstanceOwner*>(OwnerGrid()))
    owner->EntityDeleted(ID());
}

// --- row hooks -----------------------------------------------------------------------------

void TsxPortfolioCategoryRow::InitDefaults()
{
  TsxPortfolioGridCategoryRow::InitDefaults();
  FForceIncomeToIncomes = false;
  FIncomeCapitalized = false;
  // A reset row also drops its entity link.
  ReleaseInstance();
}

void TsxPortfolioCategoryRow::InitConfigurableProperties()
{
  TsxPortfolioGridCategoryRow::InitConfigurableProperties();
  TsxCategoryRowConfigProperties properties = ConfigurableProperties();
  properties.Include(CFP::cfpTitle);
  properties.Include(CFP::cfpHidden);
  properties.Include(CFP::cfpDescr);
  properties.Include(CFP::cfpCurrency);
  SetConfigurableProperties(properties);
  // The grid's rules run after the base set, so they can only narrow what was included.
  if (auto* rules = dynamic_cast<IsxPortfolioHoldingRules*>(OwnerGrid()))
    rules->AdjustConfigurableProperties(this);
}

void TsxPortfolioCategoryRow::TitleChanged()
{
  TsxPortfolioGridCategoryRow::TitleChanged();
  // A reload sets titles from stored data, so nothing is sent to the entity then.
  if (IsGridReloaded())
    return;
  // Equal titles mean the change came from the entity: nothing to send back.
  if (const std::shared_ptr<IsxEntity> entity = Entity())
    if (StoredTitle() != entity->GetTitle())
      entity->SetEntityPropertiesChanged(this);
}

void TsxPortfolioCategoryRow::DecorateTitle(TsxCustomNode* ANode, QString& AText)
{
  // UserConfig is checked for null before QuantitativeAccounting is read.
  if (!HasChildRows() && HasParentRow() && IsConfigurated() && ConfigurableProperties().Contains(CFP::cfpCurrency) &&
      UserConfig() && UserConfig()->QuantitativeAccounting() != TsxRequiredAttribute::reqRequired) {
    const QString code = CurrencyAbbr();
    // Only the stored title is decorated, once: "Savings " with code "USD" becomes "Savings USD",
    // while "Savings usd" is left as it is.
    if (AText == StoredTitle() && !AText.endsWith(code, Qt::CaseInsensitive))
      AText = TrimmedRight(AText) + QLatin1Char(' ') + code;
  }
  TsxPortfolioGridCategoryRow::DecorateTitle(ANode, AText);
}
