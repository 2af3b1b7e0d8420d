#pragma once
// Data-transfer objects of the entities: what an edit dialog edits in place of an entity or
// its grid row, one class per kind of entity. Converters carry a DTO's fields to and from the
// entity's properties (entity converters), the entity's grid row (grid converters) and the
// attributes of its configuration element in the data file (serializers). The global DTO
// factory picks the DTO class for an entity or a row configuration and the converter for a DTO.

#include "app/sxEntityProperties.h"
#include "money/sxIEntity.h"
#include "money/sxTagTypes.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>

class TsxCategoryRowConfig;
class TsxCustomRow;

// --- DTOs --------------------------------------------------------------------------------------
// A new DTO holds the defaults; Clear puts them back. AssignTo copies every field of the classes
// the destination shares with the source: an account DTO gives a deposit DTO its account and
// entity fields, any entity DTO takes the entity fields.

class TsxCustomDto
{
public:
  virtual ~TsxCustomDto() = default;
  virtual const char* className() const { return "TsxCustomDto"; }
  virtual void Clear() {}
  virtual void AssignTo(TsxCustomDto& /*ADest*/) const {}
};

class TsxEntityDto : public TsxCustomDto
{
public:
  const char* className() const override { return "TsxEntityDto"; }
  void Clear() override;
  void AssignTo(TsxCustomDto& ADest) const override;

  QUuid FID;
  QString FTitle;
  QString FDescr;
  QString FExternalIDInfo;
  QUuid FParentID;
};

class TsxCategoryDto : public TsxEntityDto
{
public:
  const char* className() const override { return "TsxCategoryDto"; }
};

class TsxAccountDto : public TsxEntityDto
{
public:
  const char* className() const override { return "TsxAccountDto"; }
  void Clear() override;
  void AssignTo(TsxCustomDto& ADest) const override;

  double FYield = 0;
  QUuid FCurrencyID;
  TsxAccountType FAccountType = TsxAccountType::actUnknownAccount;
};

class TsxDepositDto : public TsxAccountDto
{
public:
  const char* className() const override { return "TsxDepositDto"; }
  void Clear() override;
  void AssignTo(TsxCustomDto& ADest) const override;

  bool FIncomeCapitalized = false;
  bool FForceIncomeToIncomes = false;
};

class TsxStockDto : public TsxAccountDto
{
public:
  const char* className() const override { return "TsxStockDto"; }
  void Clear() override;
  void AssignTo(TsxCustomDto& ADest) const override;

  double FQuote = 0;
};

class TsxLoanDto : public TsxEntityDto
{
public:
  const char* className() const override { return "TsxLoanDto"; }
  void Clear() override;
  void AssignTo(TsxCustomDto& ADest) const override;

  QUuid FCurrencyID;
  double FCreditInterest = 0;
  std::uint16_t FPeriodLength = 0;
  double FMonthlyPaySum = 0;
  double FCreditSum = 0;
  double FCreditInterestSum = 0;
};

class TsxAssetDto : public TsxEntityDto
{
public:
  const char* className() const override { return "TsxAssetDto"; }
  void Clear() override;
  void AssignTo(TsxCustomDto& ADest) const override;

  double FCurrentPrice = 0;
  QUuid FCurrencyID;
};

class TsxRealtyDto : public TsxAssetDto
{
public:
  const char* className() const override { return "TsxRealtyDto"; }
};

class TsxTagDto : public TsxEntityDto
{
public:
  const char* className() const override { return "TsxTagDto"; }
  void Clear() override;
  void AssignTo(TsxCustomDto& ADest) const override;

  TsxTagSemanticGroup FTagType = TsxTagSemanticGroup::tgUnknown;
};

class TsxTagGroupDto : public TsxEntityDto
{
public:
  const char* className() const override { return "TsxTagGroupDto"; }
  void Clear() override;
  void AssignTo(TsxCustomDto& ADest) const override;

  TsxTagSemanticGroup FGroupType = TsxTagSemanticGroup::tgUnknown;
  QString FPrefix;
};

// --- converters --------------------------------------------------------------------------------
// A converter works on a DTO it does not own. Each kind's converter runs its parent's first; a
// DTO of another class than the converter's, or a target that is not of the kind, is passed
// over field group by field group.

class TsxCustomDtoConverter
{
public:
  explicit TsxCustomDtoConverter(TsxCustomDto* ADto) : FDto(ADto) {}
  virtual ~TsxCustomDtoConverter() = default;
  TsxCustomDtoConverter(const TsxCustomDtoConverter&) = delete;
  TsxCustomDtoConverter& operator=(const TsxCustomDtoConverter&) = delete;

  TsxCustomDto* Dto() const { return FDto; }

protected:
  template <typename T>
  T* DtoAs() const
  {
    return dynamic_cast<T*>(FDto);
  }

  TsxCustomDto* FDto; // not owned
};

// Between a DTO and an entity's properties. The entity fields (title, description, parent,
// external ID) go through the configurable properties.
class TsxEntityDtoConverter : public TsxCustomDtoConverter
{
public:
  using TsxCustomDtoConverter::TsxCustomDtoConverter;
  virtual void GetFromEntityProperties(IsxEntityProperties* AProperties);
  virtual void SetToEntityProperties(IsxEntityProperties* AProperties);
};

class TsxCategoryDto_EntityConverter : public TsxEntityDtoConverter
{
public:
  using TsxEntityDtoConverter::TsxEntityDtoConverter;
};

class TsxAccountDto_EntityConverter : public TsxEntityDtoConverter
{
public:
  using TsxEntityDtoConverter::TsxEntityDtoConverter;
  void GetFromEntityProperties(IsxEntityProperties* AProperties) override;
  void SetToEntityProperties(IsxEntityProperties* AProperties) override;
};

class TsxDepositDto_EntityConverter : public TsxAccountDto_EntityConverter
{
public:
  using TsxAccountDto_EntityConverter::TsxAccountDto_EntityConverter;
  void GetFromEntityProperties(IsxEntityProperties* AProperties) override;
  void SetToEntityProperties(IsxEntityProperties* AProperties) override;
};

class TsxStockDto_EntityConverter : public TsxAccountDto_EntityConverter
{
public:
  using TsxAccountDto_EntityConverter::TsxAccountDto_EntityConverter;
  void GetFromEntityProperties(IsxEntityProperties* AProperties) override;
  void SetToEntityProperties(IsxEntityProperties* AProperties) override;
};

class TsxLoanDto_EntityConverter : public TsxEntityDtoConverter
{
public:
  using TsxEntityDtoConverter::TsxEntityDtoConverter;
  void GetFromEntityProperties(IsxEntityProperties* AProperties) override;
  void SetToEntityProperties(IsxEntityProperties* AProperties) override;
};

// Assets and realty.
class TsxAssetDto_EntityConverter : public TsxEntityDtoConverter
{
public:
  using TsxEntityDtoConverter::TsxEntityDtoConverter;
  void GetFromEntityProperties(IsxEntityProperties* AProperties) override;
  void SetToEntityProperties(IsxEntityProperties* AProperties) override;
};

class TsxTagDto_EntityConverter : public TsxEntityDtoConverter
{
public:
  using TsxEntityDtoConverter::TsxEntityDtoConverter;
  void GetFromEntityProperties(IsxEntityProperties* AProperties) override;
  void SetToEntityProperties(IsxEntityProperties* AProperties) override;
};

class TsxTagGroupDto_EntityConverter : public TsxEntityDtoConverter
{
public:
  using TsxEntityDtoConverter::TsxEntityDtoConverter;
  void GetFromEntityProperties(IsxEntityProperties* AProperties) override;
  void SetToEntityProperties(IsxEntityProperties* AProperties) override;
};

// Between a DTO and the entity's row of a category grid. Every row gives its ID, title and
// parent, and a configurable row with a configuration its description and external ID; back,
// the row takes the title (an empty title leaves the row's own).
class TsxGridDtoConverter : public TsxCustomDtoConverter
{
public:
  using TsxCustomDtoConverter::TsxCustomDtoConverter;
  virtual void GetFromGridRow(TsxCustomRow* ARow);
  virtual void SetToGridRow(TsxCustomRow* ARow);
};

class TsxCategoryDto_GridConverter : public TsxGridDtoConverter
{
public:
  using TsxGridDtoConverter::TsxGridDtoConverter;
};

// The row's currency and the value of its yield node.
class TsxAccountDto_GridConverter : public TsxGridDtoConverter
{
public:
  using TsxGridDtoConverter::TsxGridDtoConverter;
  void GetFromGridRow(TsxCustomRow* ARow) override;
  void SetToGridRow(TsxCustomRow* ARow) override;
};

// The holding's two deposit options.
class TsxDepositDto_GridConverter : public TsxAccountDto_GridConverter
{
public:
  using TsxAccountDto_GridConverter::TsxAccountDto_GridConverter;
  void GetFromGridRow(TsxCustomRow* ARow) override;
  void SetToGridRow(TsxCustomRow* ARow) override;
};

// The quote is the rate node's value; the rate comes from the quote feeds, so it is not
// written back.
class TsxStockDto_GridConverter : public TsxAccountDto_GridConverter
{
public:
  using TsxAccountDto_GridConverter::TsxAccountDto_GridConverter;
  void GetFromGridRow(TsxCustomRow* ARow) override;
};

// The yield node holds a loan's interest negated: the loan costs what a deposit earns.
class TsxLoanDto_GridConverter : public TsxGridDtoConverter
{
public:
  using TsxGridDtoConverter::TsxGridDtoConverter;
  void GetFromGridRow(TsxCustomRow* ARow) override;
  void SetToGridRow(TsxCustomRow* ARow) override;
};

// A property's price is its rate; it yields nothing.
class TsxAssetDto_GridConverter : public TsxGridDtoConverter
{
public:
  using TsxGridDtoConverter::TsxGridDtoConverter;
  void GetFromGridRow(TsxCustomRow* ARow) override;
  void SetToGridRow(TsxCustomRow* ARow) override;
};

class TsxTagDto_GridConverter : public TsxGridDtoConverter
{
public:
  using TsxGridDtoConverter::TsxGridDtoConverter;
  void GetFromGridRow(TsxCustomRow* ARow) override;
  void SetToGridRow(TsxCustomRow* ARow) override;
};

class TsxTagGroupDto_GridConverter : public TsxGridDtoConverter
{
public:
  using TsxGridDtoConverter::TsxGridDtoConverter;
  void GetFromGridRow(TsxCustomRow* ARow) override;
  void SetToGridRow(TsxCustomRow* ARow) override;
};

// Between a DTO and the attributes of its entity's configuration element. Writing sets (or
// for a false flag removes) only the kind's own attributes. Reading gives each field of the
// kind the attribute's value, or its default when the attribute is absent or does not read
// (logged with the attribute's name); the other fields of the DTO stay as they are.
class TsxCustomDtoSerializer : public TsxCustomDtoConverter
{
public:
  using TsxCustomDtoConverter::TsxCustomDtoConverter;
  virtual void Serialize(pugi::xml_node /*ANode*/) {}
  virtual void DeSerialize(pugi::xml_node /*ANode*/) {}
};

// "CreditInterest", "CreditInterestSum", "CreditSum", "PeriodLength", "MonthlyPaySum".
class TsxLoanDto_Serializer : public TsxCustomDtoSerializer
{
public:
  using TsxCustomDtoSerializer::TsxCustomDtoSerializer;
  void Serialize(pugi::xml_node ANode) override;
  void DeSerialize(pugi::xml_node ANode) override;
};

// "CurrentPrice" of an asset or realty.
class TsxAssetDto_Serializer : public TsxCustomDtoSerializer
{
public:
  using TsxCustomDtoSerializer::TsxCustomDtoSerializer;
  void Serialize(pugi::xml_node ANode) override;
  void DeSerialize(pugi::xml_node ANode) override;
};

// "DepositIncomeCapitalized" and "ForceDepositIncomeToIncomes", present only when true.
class TsxDepositDto_Serializer : public TsxCustomDtoSerializer
{
public:
  using TsxCustomDtoSerializer::TsxCustomDtoSerializer;
  void Serialize(pugi::xml_node ANode) override;
  void DeSerialize(pugi::xml_node ANode) override;
};

// --- the factory -------------------------------------------------------------------------------

class TsxEntityDtoFactory
{
public:
  // The DTO for the entity: by its properties (stock, realty, deposit, loan, asset, account,
  // tag group, tag, any configurable properties: category), else by its accounting role
  // (investment: deposit, asset, account, loan, tag: tag under a parent entity, else tag
  // group), else a category DTO. Never null.
  std::unique_ptr<TsxEntityDto> CreateDtoFor(const IsxEntity* AEntity) const;
  // The DTO for a row configuration: the entity's when the configuration is an entity
  // instance, else by the configuration's properties as above.
  std::unique_ptr<TsxEntityDto> CreateDtoFor(const TsxCategoryRowConfig* AConfig) const;

  // Through the entity converter of the DTO's class; nothing for null arguments.
  void GetDataFrom(TsxCustomDto* ADto, IsxEntityProperties* AProperties) const;
  void SetDataTo(TsxCustomDto* ADto, IsxEntityProperties* AProperties) const;
  // Through the grid converter of the DTO's class.
  void GetFromGridRow(TsxCustomDto* ADto, TsxCustomRow* ARow) const;
  void SetToGridRow(TsxCustomDto* ADto, TsxCustomRow* ARow) const;
  // Through the serializer of a deposit, loan, asset or realty DTO; the other kinds have no
  // XML form and nothing is written or read.
  void SerializeTo(TsxCustomDto* ADto, pugi::xml_node ANode) const;
  void DeSerializeFrom(TsxCustomDto* ADto, pugi::xml_node ANode) const;

  std::unique_ptr<TsxEntityDtoConverter> EntityConverterFor(TsxCustomDto* ADto) const;
  std::unique_ptr<TsxGridDtoConverter> GridConverterFor(TsxCustomDto* ADto) const;
  // Null for a DTO without an XML form.
  std::unique_ptr<TsxCustomDtoSerializer> SerializerFor(TsxCustomDto* ADto) const;
};

namespace sxEntityDtoFactory {
// The global factory (it keeps no state).
const TsxEntityDtoFactory& Get();
} // namespace sxEntityDtoFactory
