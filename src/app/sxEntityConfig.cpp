/*
 * Implements the row configurations: each setter stores a changed value and reports it to the row,
 * AssignTo copies a kind's own values and then its base's, and the deposit, asset and loan kinds
 * read and write XML through a DTO. Values move between a configuration and its grid row through
 * the shared DTO factory: a DTO of the configuration's kind is filled from the configuration, then
 * read from or written to the row. The factory class picks the configuration class for an owner's
 * row by the row's type and, for portfolio rows, by the parent's appointment code.
 */
#include "app/sxEntityConfig.h"

#include "app/sxEntityDto.h"
#include "core/sxStringRoutines.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxTagsControl.h"

#include <QByteArray>

namespace {

using CFP = TsxCategoryRowConfigProperty;

// A setter's common step: stores a changed value and says whether it changed.
template <typename T>
bool Change(T& AField, const T& AValue)
{
  // Exact comparison, doubles included: an equal value reports nothing, so AssignTo onto a
  // configuration with the same values fires no change events.
  if (AField == AValue)
    return false;
  AField = AValue;
  return true;
}

} // namespace

// --- TsxCustomConfig ---------------------------------------------------------------------------

void TsxCustomConfig::GetFromGridRow()
{
  TsxConfigurableMoneyCategoryRow* row = Owner();
  if (!row)
    return;
  const TsxEntityDtoFactory& factory = sxEntityDtoFactory::Get();
  // The DTO first takes everything the configuration holds, so the row only has to supply the
  // kind's values.
  std::unique_ptr<TsxEntityDto> dto = factory.CreateDtoFor(this);
  factory.GetDataFrom(dto.get(), this);
  // The category values stay the configuration's own: only the kind's values come from the row.
  TsxEntityDto own;
  // The qualified calls copy only the TsxEntityDto part (id, title, description, external id,
  // parent, plus the TsxCustomDto base), so the grid read in between may overwrite it and the
  // restore puts the configuration's versions back.
  dto->TsxEntityDto::AssignTo(own);
  factory.GetFromGridRow(dto.get(), row);
  own.TsxEntityDto::AssignTo(*dto);
  // Written back through the kind's setters, so only values the row actually changed report a
  // change.
  factory.SetDataTo(dto.get(), this);
}

void TsxCustomConfig::SetToGridRow()
{
  TsxConfigurableMoneyCategoryRow* row = Owner();
  if (!row)
    return;
  const TsxEntityDtoFactory& factory = sxEntityDtoFactory::Get();
  std::unique_ptr<TsxEntityDto> dto = factory.CreateDtoFor(this);
  factory.GetDataFrom(dto.get(), this);
  // The user's own title reaches the row through its change event; an empty one is no title.
  dto->FTitle.clear();
  // TsxGridDtoConverter::SetToGridRow skips an empty title, so only the kind's values reach the
  // row.
  factory.SetToGridRow(dto.get(), row);
}

// --- TsxAccountConfig --------------------------------------------------------------------------

void TsxAccountConfig::SetCurrencyID(const QUuid& AValue)
{
  // Only a currency change reports cfpCurrency; yield, type and every other value in this file
  // report cfpUnknown.
  if (Change(FCurrencyID, AValue))
    DoConfigChanged(CFP::cfpCurrency);
}

void TsxAccountConfig::SetYield(double AValue)
{
  if (Change(FYield, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxAccountConfig::SetAccountType(TsxAccountType AValue)
{
  if (Change(FAccountType, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxAccountConfig::AssignTo(TsxCategoryRowConfig& ADest) const
{
  // Self-assignment is skipped here and again in each base AssignTo.
  if (&ADest == this)
    return;
  // A destination of another kind keeps its own values and gets only the base part below; an
  // account configuration assigned to a loan configuration copies nothing of its own, since a loan
  // configuration is no account configuration.
  if (auto* dest = dynamic_cast<TsxAccountConfig*>(&ADest)) {
    // Going through the destination's setters makes it report each value that changes.
    dest->SetCurrencyID(FCurrencyID);
    dest->SetYield(FYield);
    dest->SetAccountType(FAccountType);
  }
  TsxCustomConfig::AssignTo(ADest);
}

// --- TsxDepositConfig --------------------------------------------------------------------------

void TsxDepositConfig::SetIncomeCapitalized(bool AValue)
{
  if (Change(FIncomeCapitalized, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxDepositConfig::SetForceIncomeToIncomes(bool AValue)
{
  if (Change(FForceIncomeToIncomes, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxDepositConfig::AssignTo(TsxCategoryRowConfig& ADest) const
{
  if (&ADest == this)
    return;
  if (auto* dest = dynamic_cast<TsxDepositConfig*>(&ADest)) {
    // The deposit's options first, then TsxAccountConfig::AssignTo copies currency, yield and type
    // and then the common part.
    dest->SetIncomeCapitalized(FIncomeCapitalized);
    dest->SetForceIncomeToIncomes(FForceIncomeToIncomes);
  }
  TsxAccountConfig::AssignTo(ADest);
}

void TsxDepositConfig::Serialize(pugi::xml_node ANode)
{
  // A serializer made for the call writes the deposit's XML attributes from the configuration's
  // current values.
  TsxDtoXmlSerializer(this).Serialize(ANode);
}

void TsxDepositConfig::DeSerialize(pugi::xml_node ANode)
{
  TsxDtoXmlSerializer(this).DeSerialize(ANode);
}

// --- TsxStockConfig ----------------------------------------------------------------------------

void TsxStockConfig::SetQuote(double AValue)
{
  if (Change(FQuote, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxStockConfig::AssignTo(TsxCategoryRowConfig& ADest) const
{
  if (&ADest == this)
    return;
  if (auto* dest = dynamic_cast<TsxStockConfig*>(&ADest))
    dest->SetQuote(FQuote);
  TsxAccountConfig::AssignTo(ADest);
}

// --- TsxAssetConfig ----------------------------------------------------------------------------

void TsxAssetConfig::SetCurrencyID(const QUuid& AValue)
{
  if (Change(FCurrencyID, AValue))
    DoConfigChanged(CFP::cfpCurrency);
}

void TsxAssetConfig::SetCurrentPrice(double AValue)
{
  if (Change(FCurrentPrice, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxAssetConfig::AssignTo(TsxCategoryRowConfig& ADest) const
{
  if (&ADest == this)
    return;
  // Realty configurations derive from this class, so assigning between asset and realty
  // configurations copies currency and price as well.
  if (auto* dest = dynamic_cast<TsxAssetConfig*>(&ADest)) {
    dest->SetCurrencyID(FCurrencyID);
    dest->SetCurrentPrice(FCurrentPrice);
  }
  TsxCustomConfig::AssignTo(ADest);
}

void TsxAssetConfig::Serialize(pugi::xml_node ANode)
{
  TsxDtoXmlSerializer(this).Serialize(ANode);
}

void TsxAssetConfig::DeSerialize(pugi::xml_node ANode)
{
  TsxDtoXmlSerializer(this).DeSerialize(ANode);
}

// --- TsxLoanConfig -----------------------------------------------------------------------------

void TsxLoanConfig::SetCurrencyID(const QUuid& AValue)
{
  if (Change(FCurrencyID, AValue))
    DoConfigChanged(CFP::cfpCurrency);
}

void TsxLoanConfig::SetCreditSum(double AValue)
{
  if (Change(FCreditSum, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxLoanConfig::SetCreditInterest(double AValue)
{
  if (Change(FCreditInterest, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxLoanConfig::SetCreditInterestSum(double AValue)
{
  if (Change(FCreditInterestSum, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxLoanConfig::SetMonthlyPaySum(double AValue)
{
  if (Change(FMonthlyPaySum, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxLoanConfig::SetPeriodLength(std::uint16_t AValue)
{
  if (Change(FPeriodLength, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxLoanConfig::AssignTo(TsxCategoryRowConfig& ADest) const
{
  if (&ADest == this)
    return;
  if (auto* dest = dynamic_cast<TsxLoanConfig*>(&ADest)) {
    // The six loan values are copied in this order; each setter reports its own change, so up to
    // six events follow.
    dest->SetCurrencyID(FCurrencyID);
    dest->SetCreditSum(FCreditSum);
    dest->SetCreditInterest(FCreditInterest);
    dest->SetCreditInterestSum(FCreditInterestSum);
    dest->SetMonthlyPaySum(FMonthlyPaySum);
    dest->SetPeriodLength(FPeriodLength);
  }
  TsxCustomConfig::AssignTo(ADest);
}

void TsxLoanConfig::Serialize(pugi::xml_node ANode)
{
  TsxDtoXmlSerializer(this).Serialize(ANode);
}

void TsxLoanConfig::DeSerialize(pugi::xml_node ANode)
{
  TsxDtoXmlSerializer(this).DeSerialize(ANode);
}

// --- TsxTagConfig and TsxTagGroupConfig --------------------------------------------------------

void TsxTagConfig::SetTagType(TsxTagSemanticGroup AValue)
{
  if (Change(FTagType, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxTagConfig::AssignTo(TsxCategoryRowConfig& ADest) const
{
  if (&ADest == this)
    return;
  if (auto* dest = dynamic_cast<TsxTagConfig*>(&ADest))
    dest->SetTagType(FTagType);
  TsxCustomConfig::AssignTo(ADest);
}

void TsxTagGroupConfig::SetGroupType(TsxTagSemanticGroup AValue)
{
  if (Change(FGroupType, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxTagGroupConfig::SetPrefix(const QString& AValue)
{
  if (Change(FPrefix, AValue))
    DoConfigChanged(CFP::cfpUnknown);
}

void TsxTagGroupConfig::AssignTo(TsxCategoryRowConfig& ADest) const
{
  if (&ADest == this)
    return;
  // A tag group copies its kind and prefix; a tag configuration is not a tag group configuration,
  // so the cast fails for it.
  if (auto* dest = dynamic_cast<TsxTagGroupConfig*>(&ADest)) {
    dest->SetGroupType(FGroupType);
    dest->SetPrefix(FPrefix);
  }
  TsxCustomConfig::AssignTo(ADest);
}

// --- TsxDtoXmlSerializer -----------------------------------------------------------------------

void TsxDtoXmlSerializer::Serialize(pugi::xml_node ANode)
{
  // A serializer without a subject writes and reads nothing.
  if (!FSubj)
    return;
  const TsxEntityDtoFactory& factory = sxEntityDtoFactory::Get();
  // The DTO class follows the configuration or its entity; kinds without a serializer write
  // nothing.
  std::unique_ptr<TsxEntityDto> dto = factory.CreateDtoFor(FSubj);
  factory.GetDataFrom(dto.get(), FSubj);
  factory.SerializeTo(dto.get(), ANode);
}

void TsxDtoXmlSerializer::DeSerialize(pugi::xml_node ANode)
{
  if (!FSubj)
    return;
  const TsxEntityDtoFactory& factory = sxEntityDtoFactory::Get();
  std::unique_ptr<TsxEntityDto> dto = factory.CreateDtoFor(FSubj);
  // Starting from the configuration keeps what the element does not carry (title,
  // description, parent, currency) instead of writing defaults over it.
  factory.GetDataFrom(dto.get(), FSubj);
  factory.DeSerializeFrom(dto.get(), ANode);
  factory.SetDataTo(dto.get(), FSubj);
}

// --- TsxEntityConfigFactory --------------------------------------------------------------------

namespace {

enum class TsxHoldingConfigKind
{
  Stock,
  Realty,
  Deposit,
  Loan,
  Asset
};

// The groups of the portfolio whose holdings have a configuration of their own, by the start
// of the holding's parent's appointment code.
struct TsxHoldingGroupRule
{
  const char* Prefix;
  TsxHoldingConfigKind Kind;
};

// Checked in order and the first matching prefix wins; a parent coded "Portfolio:Credits:Cards"
// gets a loan configuration.
constexpr TsxHoldingGroupRule HoldingGroupRules[] = {
  {"Portfolio:Investments:PreciousMetals", TsxHoldingConfigKind::Stock},
  {"Portfolio:Investments:Securities", TsxHoldingConfigKind::Stock},
  {"Portfolio:Investments:UnitTrust", TsxHoldingConfigKind::Stock},
  {"Portfolio:Investments:Realty", TsxHoldingConfigKind::Realty},
  {"Portfolio:Investments:Deposit", TsxHoldingConfigKind::Deposit},
  {"Portfolio:Credits", TsxHoldingConfigKind::Loan},
  {"Portfolio:OtherActives", TsxHoldingConfigKind::Asset},
};

std::unique_ptr<TsxCategoryRowConfig> HoldingConfig(IsxCategoryRowConfigOwner* AOwner, TsxConfigurableMoneyCategoryRow* ARow)
{
  TsxCustomRow* parent = ARow->GetParentRow();
  const QByteArray parentCode = parent ? parent->Appointment() : QByteArray();
  // No parent or an empty code skips the table and gives an account configuration.
  if (!parentCode.isEmpty())
    for (const TsxHoldingGroupRule& rule : HoldingGroupRules)
      if (sxStringRoutines::StartsTextAnsi(QByteArray(rule.Prefix), parentCode))
        switch (rule.Kind) {
        case TsxHoldingConfigKind::Stock: return std::make_unique<TsxStockConfig>(AOwner);
        case TsxHoldingConfigKind::Realty: return std::make_unique<TsxRealtyConfig>(AOwner);
        case TsxHoldingConfigKind::Deposit: return std::make_unique<TsxDepositConfig>(AOwner);
        case TsxHoldingConfigKind::Loan: return std::make_unique<TsxLoanConfig>(AOwner);
        case TsxHoldingConfigKind::Asset: return std::make_unique<TsxAssetConfig>(AOwner);
        }
  // Also reached when no prefix matches.
  return std::make_unique<TsxAccountConfig>(AOwner);
}

} // namespace

std::unique_ptr<TsxCategoryRowConfig> TsxEntityConfigFactory::CreateFor(IsxCategoryRowConfigOwner* AOwner)
{
  // A null owner gives a null row; every cast below then fails and a category configuration
  // results.
  TsxConfigurableMoneyCategoryRow* row = AOwner ? AOwner->ConfiguredRow() : nullptr;
  // The tag group test runs before the tag row test, so a row answering to both gets a tag group
  // configuration.
  if (dynamic_cast<TsxTagGroup*>(row))
    return std::make_unique<TsxTagGroupConfig>(AOwner);
  if (dynamic_cast<TsxTagsControlCategoryRow*>(row))
    return std::make_unique<TsxTagConfig>(AOwner);
  if (row && dynamic_cast<TsxPortfolioCategoryRow*>(row))
    return HoldingConfig(AOwner, row);
  return std::make_unique<TsxCategoryConfig>(AOwner);
}
