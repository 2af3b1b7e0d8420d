#pragma once
// The user configurations of the rows of the category grids, one class per kind of entity:
// besides what every category keeps, an account keeps its currency, yield and type, a deposit
// its options, a security its quote, a property its price, a loan its terms, a tag and a tag
// group their kind. Each answers as its kind's properties interface, and the deposit, loan,
// asset and realty configurations write their kind's extra attributes into the data file.
//
// The configuration factory installed at start-up picks the class for a row from where the
// row stands: a holding of the portfolio by its parent's appointment.

#include "app/sxEntityProperties.h"
#include "core/sxISerializableXML.h"
#include "money/sxCategoryRowConfig.h"
#include "pages/sxCreditTab.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <memory>

// The base of the kinds' configurations. Between the configuration and its row it moves the
// kind's own values only (the category values have their own ways into the row): from the row
// when the row has loaded, into the row when the entity's properties changed.
class TsxCustomConfig : public TsxCategoryRowConfig
{
public:
  using TsxCategoryRowConfig::TsxCategoryRowConfig;
  virtual const char* className() const { return "TsxCustomConfig"; }

  void GetFromGridRow() override;
  void SetToGridRow() override;
};

// A category keeps no values of its own in its row: nothing moves between them.
class TsxCategoryConfig : public TsxCustomConfig
{
public:
  using TsxCustomConfig::TsxCustomConfig;
  const char* className() const override { return "TsxCategoryConfig"; }

  void GetFromGridRow() override {}
  void SetToGridRow() override {}
};

// Each setter that changes a value tells the row: the currency as cfpCurrency, the rest as
// cfpUnknown. AssignTo copies the own values, then the inherited ones.
class TsxAccountConfig : public TsxCustomConfig, public IsxAccountProperties
{
public:
  using TsxCustomConfig::TsxCustomConfig;
  const char* className() const override { return "TsxAccountConfig"; }

  QUuid CurrencyID() const override { return FCurrencyID; }
  void SetCurrencyID(const QUuid& AValue) override;
  double Yield() const override { return FYield; }
  void SetYield(double AValue) override;
  TsxAccountType AccountType() const override { return FAccountType; }
  void SetAccountType(TsxAccountType AValue) override;

  void AssignTo(TsxCategoryRowConfig& ADest) const override;

private:
  QUuid FCurrencyID;
  double FYield = 0;
  TsxAccountType FAccountType = TsxAccountType::actUnknownAccount;
};

class TsxDepositConfig : public TsxAccountConfig, public IsxDepositProperties, public IsxSerializableXML
{
public:
  using TsxAccountConfig::TsxAccountConfig;
  const char* className() const override { return "TsxDepositConfig"; }

  bool IncomeCapitalized() const override { return FIncomeCapitalized; }
  void SetIncomeCapitalized(bool AValue) override;
  bool ForceIncomeToIncomes() const override { return FForceIncomeToIncomes; }
  void SetForceIncomeToIncomes(bool AValue) override;

  void AssignTo(TsxCategoryRowConfig& ADest) const override;
  void Serialize(pugi::xml_node ANode) override;
  void DeSerialize(pugi::xml_node ANode) override;

private:
  bool FIncomeCapitalized = false;
  bool FForceIncomeToIncomes = false;
};

class TsxStockConfig : public TsxAccountConfig, public IsxStockProperties
{
public:
  using TsxAccountConfig::TsxAccountConfig;
  const char* className() const override { return "TsxStockConfig"; }

  double Quote() const override { return FQuote; }
  void SetQuote(double AValue) override;

  void AssignTo(TsxCategoryRowConfig& ADest) const override;

private:
  double FQuote = 0;
};

class TsxAssetConfig : public TsxCustomConfig, public IsxAssetProperties, public IsxSerializableXML
{
public:
  using TsxCustomConfig::TsxCustomConfig;
  const char* className() const override { return "TsxAssetConfig"; }

  QUuid CurrencyID() const override { return FCurrencyID; }
  void SetCurrencyID(const QUuid& AValue) override;
  double CurrentPrice() const override { return FCurrentPrice; }
  void SetCurrentPrice(double AValue) override;

  void AssignTo(TsxCategoryRowConfig& ADest) const override;
  void Serialize(pugi::xml_node ANode) override;
  void DeSerialize(pugi::xml_node ANode) override;

private:
  QUuid FCurrencyID;
  double FCurrentPrice = 0;
};

class TsxRealtyConfig : public TsxAssetConfig, public IsxRealtyProperties
{
public:
  using TsxAssetConfig::TsxAssetConfig;
  const char* className() const override { return "TsxRealtyConfig"; }
};

// Also the loan calculation the credit tab draws its plan line from.
class TsxLoanConfig : public TsxCustomConfig,
                      public IsxLoanProperties,
                      public IsxLoanCalculationValues,
                      public IsxSerializableXML
{
public:
  using TsxCustomConfig::TsxCustomConfig;
  const char* className() const override { return "TsxLoanConfig"; }

  QUuid CurrencyID() const override { return FCurrencyID; }
  void SetCurrencyID(const QUuid& AValue) override;
  double CreditSum() const override { return FCreditSum; }
  void SetCreditSum(double AValue) override;
  double CreditInterest() const override { return FCreditInterest; }
  void SetCreditInterest(double AValue) override;
  double CreditInterestSum() const override { return FCreditInterestSum; }
  void SetCreditInterestSum(double AValue) override;
  double MonthlyPaySum() const override { return FMonthlyPaySum; }
  void SetMonthlyPaySum(double AValue) override;
  std::uint16_t PeriodLength() const override { return FPeriodLength; }
  void SetPeriodLength(std::uint16_t AValue) override;

  void AssignTo(TsxCategoryRowConfig& ADest) const override;
  void Serialize(pugi::xml_node ANode) override;
  void DeSerialize(pugi::xml_node ANode) override;

private:
  QUuid FCurrencyID;
  double FCreditSum = 0;
  double FCreditInterest = 0;
  double FCreditInterestSum = 0;
  double FMonthlyPaySum = 0;
  std::uint16_t FPeriodLength = 0;
};

class TsxTagConfig : public TsxCustomConfig, public IsxTagProperties
{
public:
  using TsxCustomConfig::TsxCustomConfig;
  const char* className() const override { return "TsxTagConfig"; }

  TsxTagSemanticGroup TagType() const override { return FTagType; }
  void SetTagType(TsxTagSemanticGroup AValue) override;

  void AssignTo(TsxCategoryRowConfig& ADest) const override;

private:
  TsxTagSemanticGroup FTagType = TsxTagSemanticGroup::tgUnknown;
};

class TsxTagGroupConfig : public TsxCustomConfig, public IsxTagGroupProperties
{
public:
  using TsxCustomConfig::TsxCustomConfig;
  const char* className() const override { return "TsxTagGroupConfig"; }

  TsxTagSemanticGroup GroupType() const override { return FGroupType; }
  void SetGroupType(TsxTagSemanticGroup AValue) override;
  QString Prefix() const override { return FPrefix; }
  void SetPrefix(const QString& AValue) override;

  void AssignTo(TsxCategoryRowConfig& ADest) const override;

private:
  TsxTagSemanticGroup FGroupType = TsxTagSemanticGroup::tgUnknown;
  QString FPrefix;
};

// Writes a configuration's XML form through a DTO made for the call: Serialize fills a DTO
// from the configuration and writes its kind's attributes; DeSerialize reads them into a DTO
// that starts from the configuration (so the configuration's other values stay) and writes it
// back.
class TsxDtoXmlSerializer : public IsxSerializableXML
{
public:
  explicit TsxDtoXmlSerializer(TsxCategoryRowConfig* ASubj) : FSubj(ASubj) {}
  void Serialize(pugi::xml_node ANode) override;
  void DeSerialize(pugi::xml_node ANode) override;

private:
  TsxCategoryRowConfig* FSubj; // not owned
};

// The row-configuration factory the application installs: tag groups and tags get theirs;
// a holding of the portfolio gets one by its parent's appointment (precious metals, securities
// and mutual funds: stock; realty; deposits; loans; other assets; anything else: account);
// every other row a category configuration.
class TsxEntityConfigFactory : public TsxCategoryRowConfigFactory
{
public:
  std::unique_ptr<TsxCategoryRowConfig> CreateFor(IsxCategoryRowConfigOwner* AOwner) override;
};
