/*
 * Moves an entity's values through DTOs between three places: entity properties (the row
 * configurations included), category grid rows and XML attributes. The factory picks the DTO class
 * for an entity by the interfaces its properties answer as, then by its accounting role, and picks
 * the entity converter, grid converter or serializer by the DTO's class, most derived kinds first.
 * Each converter calls its base converter first, so the common entity values move before the
 * kind's own; a kind's values move only when both the DTO and the target are of that kind.
 * Serializers exist only for deposit, loan and asset DTOs, and the factory is one function-local
 * static returned by Get.
 */
#include "app/sxEntityDto.h"

#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomNode.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyEntity.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxTagsControl.h"

#include <cmath>
#include <limits>
#include <variant>

// --- DTOs --------------------------------------------------------------------------------------

void TsxEntityDto::Clear()
{
  // Base part first, so each kind only resets the fields it adds.
  TsxCustomDto::Clear();
  FID = QUuid();
  FTitle.clear();
  FDescr.clear();
  FExternalIDInfo.clear();
  FParentID = QUuid();
}

void TsxEntityDto::AssignTo(TsxCustomDto& ADest) const
{
  // The base part is copied into any DTO; the entity fields only when the destination is a
  // TsxEntityDto.
  TsxCustomDto::AssignTo(ADest);
  if (auto* dest = dynamic_cast<TsxEntityDto*>(&ADest)) {
    dest->FID = FID;
    dest->FTitle = FTitle;
    dest->FDescr = FDescr;
    dest->FExternalIDInfo = FExternalIDInfo;
    dest->FParentID = FParentID;
  }
}

void TsxAccountDto::Clear()
{
  TsxEntityDto::Clear();
  FYield = 0;
  FCurrencyID = QUuid();
  FAccountType = TsxAccountType::actUnknownAccount;
}

void TsxAccountDto::AssignTo(TsxCustomDto& ADest) const
{
  TsxEntityDto::AssignTo(ADest);
  if (auto* dest = dynamic_cast<TsxAccountDto*>(&ADest)) {
    dest->FYield = FYield;
    dest->FCurrencyID = FCurrencyID;
    dest->FAccountType = FAccountType;
  }
}

void TsxDepositDto::Clear()
{
  TsxAccountDto::Clear();
  FIncomeCapitalized = false;
  FForceIncomeToIncomes = false;
}

void TsxDepositDto::AssignTo(TsxCustomDto& ADest) const
{
  TsxAccountDto::AssignTo(ADest);
  // A deposit DTO assigned to a plain TsxAccountDto copies the entity and account fields only; the
  // two flags need a deposit DTO as destination.
  if (auto* dest = dynamic_cast<TsxDepositDto*>(&ADest)) {
    dest->FIncomeCapitalized = FIncomeCapitalized;
    dest->FForceIncomeToIncomes = FForceIncomeToIncomes;
  }
}

void TsxStockDto::Clear()
{
  TsxAccountDto::Clear();
  FQuote = 0;
}

void TsxStockDto::AssignTo(TsxCustomDto& ADest) const
{
  TsxAccountDto::AssignTo(ADest);
  if (auto* dest = dynamic_cast<TsxStockDto*>(&ADest))
    dest->FQuote = FQuote;
}

void TsxLoanDto::Clear()
{
  // Only the entity part is reset beneath the loan's own fields, which carry their own currency.
  TsxEntityDto::Clear();
  FCurrencyID = QUuid();
  FCreditInterest = 0;
  FPeriodLength = 0;
  FMonthlyPaySum = 0;
  FCreditSum = 0;
  FCreditInterestSum = 0;
}

void TsxLoanDto::AssignTo(TsxCustomDto& ADest) const
{
  TsxEntityDto::AssignTo(ADest);
  if (auto* dest = dynamic_cast<TsxLoanDto*>(&ADest)) {
    dest->FCurrencyID = FCurrencyID;
    dest->FCreditInterest = FCreditInterest;
    dest->FPeriodLength = FPeriodLength;
    dest->FMonthlyPaySum = FMonthlyPaySum;
    dest->FCreditSum = FCreditSum;
    dest->FCreditInterestSum = FCreditInterestSum;
  }
}

void TsxAssetDto::Clear()
{
  TsxEntityDto::Clear();
  FCurrentPrice = 0;
  FCurrencyID = QUuid();
}

void TsxAssetDto::AssignTo(TsxCustomDto& ADest) const
{
  TsxEntityDto::AssignTo(ADest);
  if (auto* dest = dynamic_cast<TsxAssetDto*>(&ADest)) {
    dest->FCurrentPrice = FCurrentPrice;
    dest->FCurrencyID = FCurrencyID;
  }
}

void TsxTagDto::Clear()
{
  TsxEntityDto::Clear();
  FTagType = TsxTagSemanticGroup::tgUnknown;
}

void TsxTagDto::AssignTo(TsxCustomDto& ADest) const
{
  TsxEntityDto::AssignTo(ADest);
  if (auto* dest = dynamic_cast<TsxTagDto*>(&ADest))
    dest->FTagType = FTagType;
}

void TsxTagGroupDto::Clear()
{
  TsxEntityDto::Clear();
  FGroupType = TsxTagSemanticGroup::tgUnknown;
  FPrefix.clear();
}

void TsxTagGroupDto::AssignTo(TsxCustomDto& ADest) const
{
  TsxEntityDto::AssignTo(ADest);
  if (auto* dest = dynamic_cast<TsxTagGroupDto*>(&ADest)) {
    dest->FGroupType = FGroupType;
    dest->FPrefix = FPrefix;
  }
}

// --- entity converters -------------------------------------------------------------------------

void TsxEntityDtoConverter::GetFromEntityProperties(IsxEntityProperties* AProperties)
{
  // Properties that are not IsxConfigurableEntityPropertiesEx leave the entity fields as they
  // were; derived converters still go on to their kind's fields.
  auto* dto = DtoAs<TsxEntityDto>();
  auto* props = dynamic_cast<IsxConfigurableEntityPropertiesEx*>(AProperties);
  if (!dto || !props)
    return;
  // The id is not read from properties; it comes from the grid row or stays as the DTO had it.
  dto->FTitle = props->Title();
  dto->FDescr = props->Descr();
  dto->FParentID = props->ParentID();
  dto->FExternalIDInfo = props->ExternalIDInfo();
}

void TsxEntityDtoConverter::SetToEntityProperties(IsxEntityProperties* AProperties)
{
  auto* dto = DtoAs<TsxEntityDto>();
  auto* props = dynamic_cast<IsxConfigurableEntityPropertiesEx*>(AProperties);
  if (!dto || !props)
    return;
  // Every entity field goes out, empty ones included; only the grid converter skips an empty
  // title.
  props->SetTitle(dto->FTitle);
  props->SetDescr(dto->FDescr);
  props->SetParentID(dto->FParentID);
  props->SetExternalIDInfo(dto->FExternalIDInfo);
}

void TsxAccountDto_EntityConverter::GetFromEntityProperties(IsxEntityProperties* AProperties)
{
  // Base fields first; an early return below still leaves them filled.
  TsxEntityDtoConverter::GetFromEntityProperties(AProperties);
  auto* dto = DtoAs<TsxAccountDto>();
  auto* props = dynamic_cast<IsxAccountProperties*>(AProperties);
  if (!dto || !props)
    return;
  // Read only when the properties answer as IsxAccountProperties; a stock or deposit configuration
  // does, through TsxAccountConfig.
  dto->FCurrencyID = props->CurrencyID();
  dto->FYield = props->Yield();
  dto->FAccountType = props->AccountType();
}

void TsxAccountDto_EntityConverter::SetToEntityProperties(IsxEntityProperties* AProperties)
{
  // Base fields first, then the account values through the properties' setters; on a configuration
  // each changed value reports to its row.
  TsxEntityDtoConverter::SetToEntityProperties(AProperties);
  auto* dto = DtoAs<TsxAccountDto>();
  auto* props = dynamic_cast<IsxAccountProperties*>(AProperties);
  if (!dto || !props)
    return;
  props->SetCurrencyID(dto->FCurrencyID);
  props->SetYield(dto->FYield);
  props->SetAccountType(dto->FAccountType);
}

void TsxDepositDto_EntityConverter::GetFromEntityProperties(IsxEntityProperties* AProperties)
{
  // Chained through the account converter, so a deposit DTO also gets currency, yield and type.
  TsxAccountDto_EntityConverter::GetFromEntityProperties(AProperties);
  auto* dto = DtoAs<TsxDepositDto>();
  auto* props = dynamic_cast<IsxDepositProperties*>(AProperties);
  if (!dto || !props)
    return;
  dto->FIncomeCapitalized = props->IncomeCapitalized();
  dto->FForceIncomeToIncomes = props->ForceIncomeToIncomes();
}

void TsxDepositDto_EntityConverter::SetToEntityProperties(IsxEntityProperties* AProperties)
{
  TsxAccountDto_EntityConverter::SetToEntityProperties(AProperties);
  auto* dto = DtoAs<TsxDepositDto>();
  auto* props = dynamic_cast<IsxDepositProperties*>(AProperties);
  if (!dto || !props)
    return;
  props->SetIncomeCapitalized(dto->FIncomeCapitalized);
  props->SetForceIncomeToIncomes(dto->FForceIncomeToIncomes);
}

void TsxStockDto_EntityConverter::GetFromEntityProperties(IsxEntityProperties* AProperties)
{
  TsxAccountDto_EntityConverter::GetFromEntityProperties(AProperties);
  auto* dto = DtoAs<TsxStockDto>();
  auto* props = dynamic_cast<IsxStockProperties*>(AProperties);
  // Quote only when both sides are of the stock kind; otherwise the account part above stands
  // alone.
  if (dto && props)
    dto->FQuote = props->Quote();
}

void TsxStockDto_EntityConverter::SetToEntityProperties(IsxEntityProperties* AProperties)
{
  TsxAccountDto_EntityConverter::SetToEntityProperties(AProperties);
  auto* dto = DtoAs<TsxStockDto>();
  auto* props = dynamic_cast<IsxStockProperties*>(AProperties);
  if (dto && props)
    props->SetQuote(dto->FQuote);
}

void TsxLoanDto_EntityConverter::GetFromEntityProperties(IsxEntityProperties* AProperties)
{
  // Loans chain straight to the entity converter: their currency comes from IsxLoanProperties, not
  // from account properties.
  TsxEntityDtoConverter::GetFromEntityProperties(AProperties);
  auto* dto = DtoAs<TsxLoanDto>();
  auto* props = dynamic_cast<IsxLoanProperties*>(AProperties);
  if (!dto || !props)
    return;
  dto->FCurrencyID = props->CurrencyID();
  dto->FCreditSum = props->CreditSum();
  dto->FCreditInterest = props->CreditInterest();
  dto->FCreditInterestSum = props->CreditInterestSum();
  dto->FMonthlyPaySum = props->MonthlyPaySum();
  dto->FPeriodLength = props->PeriodLength();
}

void TsxLoanDto_EntityConverter::SetToEntityProperties(IsxEntityProperties* AProperties)
{
  // Each of the six loan setters is called even for an unchanged value; a configuration's setters
  // skip equal values themselves.
  TsxEntityDtoConverter::SetToEntityProperties(AProperties);
  auto* dto = DtoAs<TsxLoanDto>();
  auto* props = dynamic_cast<IsxLoanProperties*>(AProperties);
  if (!dto || !props)
    return;
  props->SetCurrencyID(dto->FCurrencyID);
  props->SetCreditSum(dto->FCreditSum);
  props->SetCreditInterest(dto->FCreditInterest);
  props->SetCreditInterestSum(dto->FCreditInterestSum);
  props->SetMonthlyPaySum(dto->FMonthlyPaySum);
  props->SetPeriodLength(dto->FPeriodLength);
}

void TsxAssetDto_EntityConverter::GetFromEntityProperties(IsxEntityProperties* AProperties)
{
  TsxEntityDtoConverter::GetFromEntityProperties(AProperties);
  auto* dto = DtoAs<TsxAssetDto>();
  auto* props = dynamic_cast<IsxAssetProperties*>(AProperties);
  if (!dto || !props)
    return;
  dto->FCurrencyID = props->CurrencyID();
  dto->FCurrentPrice = props->CurrentPrice();
}

void TsxAssetDto_EntityConverter::SetToEntityProperties(IsxEntityProperties* AProperties)
{
  TsxEntityDtoConverter::SetToEntityProperties(AProperties);
  auto* dto = DtoAs<TsxAssetDto>();
  auto* props = dynamic_cast<IsxAssetProperties*>(AProperties);
  if (!dto || !props)
    return;
  props->SetCurrencyID(dto->FCurrencyID);
  props->SetCurrentPrice(dto->FCurrentPrice);
}

void TsxTagDto_EntityConverter::GetFromEntityProperties(IsxEntityProperties* AProperties)
{
  TsxEntityDtoConverter::GetFromEntityProperties(AProperties);
  auto* dto = DtoAs<TsxTagDto>();
  auto* props = dynamic_cast<IsxTagProperties*>(AProperties);
  if (dto && props)
    dto->FTagType = props->TagType();
}

void TsxTagDto_EntityConverter::SetToEntityProperties(IsxEntityProperties* AProperties)
{
  TsxEntityDtoConverter::SetToEntityProperties(AProperties);
  auto* dto = DtoAs<TsxTagDto>();
  auto* props = dynamic_cast<IsxTagProperties*>(AProperties);
  if (dto && props)
    props->SetTagType(dto->FTagType);
}

void TsxTagGroupDto_EntityConverter::GetFromEntityProperties(IsxEntityProperties* AProperties)
{
  TsxEntityDtoConverter::GetFromEntityProperties(AProperties);
  auto* dto = DtoAs<TsxTagGroupDto>();
  auto* props = dynamic_cast<IsxTagGroupProperties*>(AProperties);
  if (!dto || !props)
    return;
  dto->FGroupType = props->GroupType();
  dto->FPrefix = props->Prefix();
}

void TsxTagGroupDto_EntityConverter::SetToEntityProperties(IsxEntityProperties* AProperties)
{
  TsxEntityDtoConverter::SetToEntityProperties(AProperties);
  auto* dto = DtoAs<TsxTagGroupDto>();
  auto* props = dynamic_cast<IsxTagGroupProperties*>(AProperties);
  if (!dto || !props)
    return;
  props->SetGroupType(dto->FGroupType);
  props->SetPrefix(dto->FPrefix);
}

// --- grid converters ---------------------------------------------------------------------------

namespace {

// The value of a node; 0 for a row without the node.
double NodeValue(TsxCustomNode* ANode)
{
  // A missing node reads as 0, so a row outside the portfolio still fills the DTO.
  return ANode ? ANode->Value() : 0.0;
}

void SetNodeValue(TsxCustomNode* ANode, double AValue)
{
  if (ANode)
    ANode->SetValue(AValue);
}

// The row's currency; the zero GUID for a row without one.
QUuid RowCurrency(TsxCustomRow* ARow)
{
  const auto* row = dynamic_cast<const TsxMoneyCategoryRow*>(ARow);
  return row ? row->CurrencyID() : QUuid();
}

void SetRowCurrency(TsxCustomRow* ARow, const QUuid& AValue)
{
  // Rows that are not money category rows keep no currency; the value is dropped.
  if (auto* row = dynamic_cast<TsxMoneyCategoryRow*>(ARow))
    row->SetCurrencyID(AValue);
}

// The row's yield and rate nodes; null for a row outside the portfolio.
TsxCustomNode* YieldNode(TsxCustomRow* ARow)
{
  const auto* row = dynamic_cast<const TsxPortfolioGridCategoryRow*>(ARow);
  return row ? row->Yield() : nullptr;
}

TsxCustomNode* RateNode(TsxCustomRow* ARow)
{
  const auto* row = dynamic_cast<const TsxPortfolioGridCategoryRow*>(ARow);
  return row ? row->Rate() : nullptr;
}

} // namespace

void TsxGridDtoConverter::GetFromGridRow(TsxCustomRow* ARow)
{
  auto* dto = DtoAs<TsxEntityDto>();
  // A null row or a DTO that is not an entity DTO leaves the DTO untouched.
  if (!dto || !ARow)
    return;
  // Among the converters only this one sets the id.
  dto->FID = ARow->ID();
  // The title without what configuration mode adds to it for show.
  dto->FTitle = ARow->UserDefinedTitle();
  // A top-level row gives the zero GUID as parent.
  TsxCustomRow* parent = ARow->GetParentRow();
  dto->FParentID = parent ? parent->ID() : QUuid();
  auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow);
  // Without a user configuration, description and external id keep what the DTO held before.
  if (configurable && configurable->HasUserConfig()) {
    const TsxCategoryRowConfig* config = configurable->UserConfig();
    // Description and external id live in the row's user configuration, not in the row itself.
    dto->FDescr = config->Descr();
    dto->FExternalIDInfo = config->ExternalIDInfo();
  }
}

void TsxGridDtoConverter::SetToGridRow(TsxCustomRow* ARow)
{
  auto* dto = DtoAs<TsxEntityDto>();
  // A DTO that never had a title would leave the row without one.
  if (dto && ARow && !dto->FTitle.isEmpty())
    ARow->SetTitle(dto->FTitle);
}

void TsxAccountDto_GridConverter::GetFromGridRow(TsxCustomRow* ARow)
{
  // The common part first: id, title, parent and, when configured, description and external id.
  TsxGridDtoConverter::GetFromGridRow(ARow);
  auto* dto = DtoAs<TsxAccountDto>();
  if (!dto || !ARow)
    return;
  // The account type has no place in the row and is not moved either way.
  dto->FCurrencyID = RowCurrency(ARow);
  // Outside the portfolio there is no yield node, so the yield reads 0 here.
  dto->FYield = NodeValue(YieldNode(ARow));
}

void TsxAccountDto_GridConverter::SetToGridRow(TsxCustomRow* ARow)
{
  // The title goes through the base first; currency and yield follow.
  TsxGridDtoConverter::SetToGridRow(ARow);
  auto* dto = DtoAs<TsxAccountDto>();
  if (!dto || !ARow)
    return;
  // SetRowCurrency and SetNodeValue drop the value for rows without a currency or a yield node.
  SetRowCurrency(ARow, dto->FCurrencyID);
  SetNodeValue(YieldNode(ARow), dto->FYield);
}

void TsxDepositDto_GridConverter::GetFromGridRow(TsxCustomRow* ARow)
{
  TsxAccountDto_GridConverter::GetFromGridRow(ARow);
  auto* dto = DtoAs<TsxDepositDto>();
  // The flags live on TsxPortfolioCategoryRow; other rows still get the account part above.
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(ARow);
  if (!dto || !row)
    return;
  dto->FIncomeCapitalized = row->IncomeCapitalized();
  dto->FForceIncomeToIncomes = row->ForceIncomeToIncomes();
}

void TsxDepositDto_GridConverter::SetToGridRow(TsxCustomRow* ARow)
{
  TsxAccountDto_GridConverter::SetToGridRow(ARow);
  auto* dto = DtoAs<TsxDepositDto>();
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(ARow);
  if (!dto || !row)
    return;
  // The deposit flags are written after the account part, onto portfolio rows only.
  row->SetIncomeCapitalized(dto->FIncomeCapitalized);
  row->SetForceIncomeToIncomes(dto->FForceIncomeToIncomes);
}

void TsxStockDto_GridConverter::GetFromGridRow(TsxCustomRow* ARow)
{
  TsxAccountDto_GridConverter::GetFromGridRow(ARow);
  // The quote is the row's rate node; 0 without one.
  if (auto* dto = DtoAs<TsxStockDto>(); dto && ARow)
    dto->FQuote = NodeValue(RateNode(ARow));
}

void TsxLoanDto_GridConverter::GetFromGridRow(TsxCustomRow* ARow)
{
  TsxGridDtoConverter::GetFromGridRow(ARow);
  auto* dto = DtoAs<TsxLoanDto>();
  if (!dto || !ARow)
    return;
  // Only currency and interest live in the row; sums, monthly payment and period keep the DTO's
  // values.
  dto->FCurrencyID = RowCurrency(ARow);
  // The row shows a loan's interest as a negative yield: a yield node of -12 reads as
  // FCreditInterest 12, and SetToGridRow writes 12 back as -12.
  dto->FCreditInterest = -NodeValue(YieldNode(ARow));
}

void TsxLoanDto_GridConverter::SetToGridRow(TsxCustomRow* ARow)
{
  TsxGridDtoConverter::SetToGridRow(ARow);
  auto* dto = DtoAs<TsxLoanDto>();
  if (!dto || !ARow)
    return;
  SetRowCurrency(ARow, dto->FCurrencyID);
  SetNodeValue(YieldNode(ARow), -dto->FCreditInterest);
}

void TsxAssetDto_GridConverter::GetFromGridRow(TsxCustomRow* ARow)
{
  TsxGridDtoConverter::GetFromGridRow(ARow);
  auto* dto = DtoAs<TsxAssetDto>();
  if (!dto || !ARow)
    return;
  dto->FCurrencyID = RowCurrency(ARow);
  // An asset's price is the row's rate node.
  dto->FCurrentPrice = NodeValue(RateNode(ARow));
}

void TsxAssetDto_GridConverter::SetToGridRow(TsxCustomRow* ARow)
{
  TsxGridDtoConverter::SetToGridRow(ARow);
  auto* dto = DtoAs<TsxAssetDto>();
  if (!dto || !ARow)
    return;
  SetRowCurrency(ARow, dto->FCurrencyID);
  SetNodeValue(RateNode(ARow), dto->FCurrentPrice);
  // The yield node is set to 0 on every write, whatever it held.
  SetNodeValue(YieldNode(ARow), 0);
}

void TsxTagDto_GridConverter::GetFromGridRow(TsxCustomRow* ARow)
{
  TsxGridDtoConverter::GetFromGridRow(ARow);
  auto* dto = DtoAs<TsxTagDto>();
  auto* row = dynamic_cast<TsxTagsControlCategoryRow*>(ARow);
  if (dto && row)
    dto->FTagType = row->TagType();
}

void TsxTagDto_GridConverter::SetToGridRow(TsxCustomRow* ARow)
{
  TsxGridDtoConverter::SetToGridRow(ARow);
  auto* dto = DtoAs<TsxTagDto>();
  auto* row = dynamic_cast<TsxTagsControlCategoryRow*>(ARow);
  if (dto && row)
    row->SetTagType(dto->FTagType);
}

void TsxTagGroupDto_GridConverter::GetFromGridRow(TsxCustomRow* ARow)
{
  TsxGridDtoConverter::GetFromGridRow(ARow);
  auto* dto = DtoAs<TsxTagGroupDto>();
  auto* row = dynamic_cast<TsxTagGroup*>(ARow);
  if (!dto || !row)
    return;
  dto->FGroupType = row->GroupType();
  dto->FPrefix = row->Prefix();
}

void TsxTagGroupDto_GridConverter::SetToGridRow(TsxCustomRow* ARow)
{
  TsxGridDtoConverter::SetToGridRow(ARow);
  auto* dto = DtoAs<TsxTagGroupDto>();
  auto* row = dynamic_cast<TsxTagGroup*>(ARow);
  if (!dto || !row)
    return;
  row->SetGroupType(dto->FGroupType);
  row->SetPrefix(dto->FPrefix);
}

// --- serializers -------------------------------------------------------------------------------

namespace {

// One attribute of a kind's XML form: its name and the DTO field it carries. Numbers are
// written in the storage form; a 16-bit whole number in plain decimal; a flag as "True", and
// only when set.
template <typename TDto>
struct TsxDtoXmlAttribute
{
  const char* Name;
  // Member pointers into TDto let one table drive both writing and reading; the alternative held
  // picks the text format.
  std::variant<double TDto::*, std::uint16_t TDto::*, bool TDto::*> Field;
};

void SetAttribute(pugi::xml_node ANode, const char* AName, const QString& AValue)
{
  // An existing attribute is reused, so writing twice into one node leaves one attribute, not two.
  pugi::xml_attribute attribute = ANode.attribute(AName);
  if (!attribute)
    attribute = ANode.append_attribute(AName);
  // Stored as UTF-8; ReadAttributes decodes it the same way.
  attribute.set_value(AValue.toUtf8().constData());
}

void LogUnreadable(const char* AName, const QString& AText)
{
  // Logged only: the read goes on with the default for this attribute.
  sxNotificator::LogEvent(QStringLiteral("Entity attribute \"%1\" does not read: \"%2\"; the default is taken")
                            .arg(QLatin1String(AName), AText));
}

// A number too big for a double does not read either: it would spread through every sum.
bool ReadNumber(const QString& AText, double& AValue)
{
  // The dot form is tried first, then the comma form; infinity and NaN are refused whichever form
  // parsed.
  return (sxFloatRoutines::TryTextToFloatDot(AText, AValue) || sxFloatRoutines::TryTextToFloatComma(AText, AValue)) &&
         std::isfinite(AValue);
}

// On failure AValue is left as it was, so the caller's default stands.
bool ReadWhole(const QString& AText, std::uint16_t& AValue)
{
  bool ok = false;
  // Trimmed and base 10: " 36 " reads as 36, while "70000" is refused as beyond 65535.
  const uint value = AText.trimmed().toUInt(&ok, 10);
  if (!ok || value > std::numeric_limits<std::uint16_t>::max())
    return false;
  AValue = static_cast<std::uint16_t>(value);
  return true;
}

bool ReadFlag(const QString& AText, bool& AValue)
{
  // Case and surrounding blanks do not matter: " TRUE " reads as true, while "1" or "yes" is
  // refused.
  const QString text = AText.trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    AValue = true;
  else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    AValue = false;
  else
    return false;
  return true;
}

template <typename TDto, std::size_t N>
void WriteAttributes(TDto& ADto, const TsxDtoXmlAttribute<TDto> (&AAttributes)[N], pugi::xml_node ANode)
{
  // New attributes are appended in table order.
  for (const TsxDtoXmlAttribute<TDto>& attribute : AAttributes) {
    if (const auto* number = std::get_if<double TDto::*>(&attribute.Field))
      SetAttribute(ANode, attribute.Name, sxFloatRoutines::FloatToTextDot(ADto.*(*number)));
    else if (const auto* whole = std::get_if<std::uint16_t TDto::*>(&attribute.Field))
      SetAttribute(ANode, attribute.Name, QString::number(ADto.*(*whole)));
    else if (const auto* flag = std::get_if<bool TDto::*>(&attribute.Field)) {
      // A false flag removes the attribute, so no earlier "True" stays behind; ReadAttributes then
      // reads the missing attribute as the default-constructed DTO's value.
      if (ADto.*(*flag))
        SetAttribute(ANode, attribute.Name, QStringLiteral("True"));
      else
        ANode.remove_attribute(attribute.Name);
    }
  }
}

template <typename TDto, std::size_t N>
void ReadAttributes(TDto& ADto, const TsxDtoXmlAttribute<TDto> (&AAttributes)[N], pugi::xml_node ANode)
{
  // A default-constructed DTO supplies the fallback for every attribute that is missing or does
  // not read.
  const TDto defaults;
  for (const TsxDtoXmlAttribute<TDto>& attribute : AAttributes) {
    const pugi::xml_attribute stored = ANode.attribute(attribute.Name);
    // A missing attribute yields empty text, which is only parsed when the attribute exists.
    const QString text = QString::fromUtf8(stored.value());
    bool read = true;
    if (const auto* number = std::get_if<double TDto::*>(&attribute.Field)) {
      double value = defaults.*(*number);
      // A missing attribute counts as read and gives the default, so it resets the field rather
      // than keeping what the DTO held before.
      read = !stored || ReadNumber(text, value);
      ADto.*(*number) = read ? value : defaults.*(*number);
    } else if (const auto* whole = std::get_if<std::uint16_t TDto::*>(&attribute.Field)) {
      std::uint16_t value = defaults.*(*whole);
      read = !stored || ReadWhole(text, value);
      ADto.*(*whole) = read ? value : defaults.*(*whole);
    } else if (const auto* flag = std::get_if<bool TDto::*>(&attribute.Field)) {
      bool value = defaults.*(*flag);
      read = !stored || ReadFlag(text, value);
      ADto.*(*flag) = read ? value : defaults.*(*flag);
    }
    // Only present but unreadable text is logged; a missing attribute passes silently.
    if (!read)
      LogUnreadable(attribute.Name, text);
  }
}

// Loan attributes: the interest, the sums and the period; the currency is not among them.
const TsxDtoXmlAttribute<TsxLoanDto> LoanAttributes[] = {
  {"CreditInterest", &TsxLoanDto::FCreditInterest}, {"CreditInterestSum", &TsxLoanDto::FCreditInterestSum},
  {"CreditSum", &TsxLoanDto::FCreditSum},           {"PeriodLength", &TsxLoanDto::FPeriodLength},
  {"MonthlyPaySum", &TsxLoanDto::FMonthlyPaySum},
};
// Assets carry only their current price.
const TsxDtoXmlAttribute<TsxAssetDto> AssetAttributes[] = {
  {"CurrentPrice", &TsxAssetDto::FCurrentPrice},
};
const TsxDtoXmlAttribute<TsxDepositDto> DepositAttributes[] = {
  {"DepositIncomeCapitalized", &TsxDepositDto::FIncomeCapitalized},
  {"ForceDepositIncomeToIncomes", &TsxDepositDto::FForceIncomeToIncomes},
};

} // namespace

void TsxLoanDto_Serializer::Serialize(pugi::xml_node ANode)
{
  // A null pugi node converts to false, so nothing is written or read for a missing element.
  if (auto* dto = DtoAs<TsxLoanDto>(); dto && ANode)
    WriteAttributes(*dto, LoanAttributes, ANode);
}

void TsxLoanDto_Serializer::DeSerialize(pugi::xml_node ANode)
{
  if (auto* dto = DtoAs<TsxLoanDto>(); dto && ANode)
    ReadAttributes(*dto, LoanAttributes, ANode);
}

void TsxAssetDto_Serializer::Serialize(pugi::xml_node ANode)
{
  if (auto* dto = DtoAs<TsxAssetDto>(); dto && ANode)
    WriteAttributes(*dto, AssetAttributes, ANode);
}

void TsxAssetDto_Serializer::DeSerialize(pugi::xml_node ANode)
{
  if (auto* dto = DtoAs<TsxAssetDto>(); dto && ANode)
    ReadAttributes(*dto, AssetAttributes, ANode);
}

void TsxDepositDto_Serializer::Serialize(pugi::xml_node ANode)
{
  if (auto* dto = DtoAs<TsxDepositDto>(); dto && ANode)
    WriteAttributes(*dto, DepositAttributes, ANode);
}

void TsxDepositDto_Serializer::DeSerialize(pugi::xml_node ANode)
{
  if (auto* dto = DtoAs<TsxDepositDto>(); dto && ANode)
    ReadAttributes(*dto, DepositAttributes, ANode);
}

// --- the factory -------------------------------------------------------------------------------

namespace {

// The DTO that properties of a kind call for; null when they answer as no kind's interface.
std::unique_ptr<TsxEntityDto> DtoByProperties(const IsxEntityProperties* AProperties)
{
  // No properties give no kind, and the caller falls back to the role.
  if (!AProperties)
    return nullptr;
  // Derived kinds are tested before the kinds they also answer as: stock and deposit
  // configurations are account properties too, realty ones asset properties too, so the account
  // test comes after them.
  if (dynamic_cast<const IsxStockProperties*>(AProperties))
    return std::make_unique<TsxStockDto>();
  if (dynamic_cast<const IsxRealtyProperties*>(AProperties))
    return std::make_unique<TsxRealtyDto>();
  if (dynamic_cast<const IsxDepositProperties*>(AProperties))
    return std::make_unique<TsxDepositDto>();
  if (dynamic_cast<const IsxLoanProperties*>(AProperties))
    return std::make_unique<TsxLoanDto>();
  if (dynamic_cast<const IsxAssetProperties*>(AProperties))
    return std::make_unique<TsxAssetDto>();
  if (dynamic_cast<const IsxAccountProperties*>(AProperties))
    return std::make_unique<TsxAccountDto>();
  // Tag group before tag: properties answering as both get a tag group DTO.
  if (dynamic_cast<const IsxTagGroupProperties*>(AProperties))
    return std::make_unique<TsxTagGroupDto>();
  if (dynamic_cast<const IsxTagProperties*>(AProperties))
    return std::make_unique<TsxTagDto>();
  return nullptr;
}

std::unique_ptr<TsxEntityDto> DtoByRole(const IsxEntity* AEntity)
{
  const std::optional<TsxAccountingRole> role = sxEntityProperties::AccountingRole(AEntity);
  // An entity without an accounting role is a category.
  if (!role)
    return std::make_unique<TsxCategoryDto>();
  // An investment gets a deposit DTO, not a stock DTO.
  switch (*role) {
  case TsxAccountingRole::acroInvestment: return std::make_unique<TsxDepositDto>();
  case TsxAccountingRole::acroAsset: return std::make_unique<TsxAssetDto>();
  case TsxAccountingRole::acroAccount: return std::make_unique<TsxAccountDto>();
  case TsxAccountingRole::acroLoan: return std::make_unique<TsxLoanDto>();
  case TsxAccountingRole::acroTag:
    // A tag with a parent entity is a tag; a top-level one is a tag group.
    if (AEntity->GetParentEntity())
      return std::make_unique<TsxTagDto>();
    return std::make_unique<TsxTagGroupDto>();
  default: return std::make_unique<TsxCategoryDto>();
  }
}

} // namespace

std::optional<TsxAccountingRole> sxEntityProperties::AccountingRole(const IsxEntity* AEntity)
{
  // Only accounting entities have a role; any other entity, or null, gives nullopt.
  if (const auto* item = dynamic_cast<const TsxAccountingEntity*>(AEntity))
    return item->AccountingRole();
  return std::nullopt;
}

std::unique_ptr<TsxEntityDto> TsxEntityDtoFactory::CreateDtoFor(const IsxEntity* AEntity) const
{
  // A null entity still gets a DTO, a category one.
  if (!AEntity)
    return std::make_unique<TsxCategoryDto>();
  IsxEntityProperties* properties = AEntity->GetProperties();
  // The properties' interfaces decide first; the role is the fallback.
  if (std::unique_ptr<TsxEntityDto> dto = DtoByProperties(properties))
    return dto;
  // Configurable properties of no kind mean a category, whatever the role says.
  if (dynamic_cast<IsxConfigurableEntityPropertiesEx*>(properties))
    return std::make_unique<TsxCategoryDto>();
  return DtoByRole(AEntity);
}

std::unique_ptr<TsxEntityDto> TsxEntityDtoFactory::CreateDtoFor(const TsxCategoryRowConfig* AConfig) const
{
  // A configuration bound to an entity takes the entity's DTO, so both sides agree on the kind.
  if (const auto* instance = dynamic_cast<const IsxEntityInstance*>(AConfig))
    return CreateDtoFor(instance->Entity().get());
  // A free-standing configuration is typed by the interfaces it answers as itself.
  if (std::unique_ptr<TsxEntityDto> dto = DtoByProperties(AConfig))
    return dto;
  return std::make_unique<TsxCategoryDto>();
}

std::unique_ptr<TsxEntityDtoConverter> TsxEntityDtoFactory::EntityConverterFor(TsxCustomDto* ADto) const
{
  // Deposit and stock DTOs extend TsxAccountDto (their AssignTo calls it), so they are tested
  // before it; tested after, they would get the account converter and their own fields would not
  // move.
  if (dynamic_cast<TsxDepositDto*>(ADto))
    return std::make_unique<TsxDepositDto_EntityConverter>(ADto);
  if (dynamic_cast<TsxLoanDto*>(ADto))
    return std::make_unique<TsxLoanDto_EntityConverter>(ADto);
  if (dynamic_cast<TsxStockDto*>(ADto))
    return std::make_unique<TsxStockDto_EntityConverter>(ADto);
  if (dynamic_cast<TsxAssetDto*>(ADto))
    return std::make_unique<TsxAssetDto_EntityConverter>(ADto);
  if (dynamic_cast<TsxAccountDto*>(ADto))
    return std::make_unique<TsxAccountDto_EntityConverter>(ADto);
  if (dynamic_cast<TsxTagGroupDto*>(ADto))
    return std::make_unique<TsxTagGroupDto_EntityConverter>(ADto);
  if (dynamic_cast<TsxTagDto*>(ADto))
    return std::make_unique<TsxTagDto_EntityConverter>(ADto);
  // Anything else, a null DTO included, gets the category converter.
  return std::make_unique<TsxCategoryDto_EntityConverter>(ADto);
}

std::unique_ptr<TsxGridDtoConverter> TsxEntityDtoFactory::GridConverterFor(TsxCustomDto* ADto) const
{
  // Same order as EntityConverterFor.
  if (dynamic_cast<TsxDepositDto*>(ADto))
    return std::make_unique<TsxDepositDto_GridConverter>(ADto);
  if (dynamic_cast<TsxLoanDto*>(ADto))
    return std::make_unique<TsxLoanDto_GridConverter>(ADto);
  if (dynamic_cast<TsxStockDto*>(ADto))
    return std::make_unique<TsxStockDto_GridConverter>(ADto);
  if (dynamic_cast<TsxAssetDto*>(ADto))
    return std::make_unique<TsxAssetDto_GridConverter>(ADto);
  if (dynamic_cast<TsxAccountDto*>(ADto))
    return std::make_unique<TsxAccountDto_GridConverter>(ADto);
  if (dynamic_cast<TsxTagGroupDto*>(ADto))
    return std::make_unique<TsxTagGroupDto_GridConverter>(ADto);
  if (dynamic_cast<TsxTagDto*>(ADto))
    return std::make_unique<TsxTagDto_GridConverter>(ADto);
  return std::make_unique<TsxCategoryDto_GridConverter>(ADto);
}

std::unique_ptr<TsxCustomDtoSerializer> TsxEntityDtoFactory::SerializerFor(TsxCustomDto* ADto) const
{
  // Only these three kinds have XML attributes; for any other DTO this gives null, and SerializeTo
  // and DeSerializeFrom then do nothing.
  if (dynamic_cast<TsxDepositDto*>(ADto))
    return std::make_unique<TsxDepositDto_Serializer>(ADto);
  if (dynamic_cast<TsxLoanDto*>(ADto))
    return std::make_unique<TsxLoanDto_Serializer>(ADto);
  if (dynamic_cast<TsxAssetDto*>(ADto))
    return std::make_unique<TsxAssetDto_Serializer>(ADto);
  return nullptr;
}

void TsxEntityDtoFactory::GetDataFrom(TsxCustomDto* ADto, IsxEntityProperties* AProperties) const
{
  // A null DTO or null properties: nothing moves.
  if (ADto && AProperties)
    EntityConverterFor(ADto)->GetFromEntityProperties(AProperties);
}

void TsxEntityDtoFactory::SetDataTo(TsxCustomDto* ADto, IsxEntityProperties* AProperties) const
{
  // Writing back picks the converter by the same DTO class, so a DTO goes back to the kind it was
  // filled from.
  if (ADto && AProperties)
    EntityConverterFor(ADto)->SetToEntityProperties(AProperties);
}

void TsxEntityDtoFactory::GetFromGridRow(TsxCustomDto* ADto, TsxCustomRow* ARow) const
{
  // Each call builds a new converter bound to ADto, freed on return.
  if (ADto && ARow)
    GridConverterFor(ADto)->GetFromGridRow(ARow);
}

void TsxEntityDtoFactory::SetToGridRow(TsxCustomDto* ADto, TsxCustomRow* ARow) const
{
  if (ADto && ARow)
    GridConverterFor(ADto)->SetToGridRow(ARow);
}

void TsxEntityDtoFactory::SerializeTo(TsxCustomDto* ADto, pugi::xml_node ANode) const
{
  if (std::unique_ptr<TsxCustomDtoSerializer> serializer = SerializerFor(ADto))
    serializer->Serialize(ANode);
}

void TsxEntityDtoFactory::DeSerializeFrom(TsxCustomDto* ADto, pugi::xml_node ANode) const
{
  // Reading into a DTO of a kind without attributes does nothing and leaves the DTO as it was
  // filled.
  if (std::unique_ptr<TsxCustomDtoSerializer> serializer = SerializerFor(ADto))
    serializer->DeSerialize(ANode);
}

const TsxEntityDtoFactory& sxEntityDtoFactory::Get()
{
  // Built once, on the first call, and shared by every caller; C++ makes that first initialisation
  // thread-safe.
  static const TsxEntityDtoFactory factory;
  return factory;
}
