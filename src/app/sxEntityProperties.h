#pragma once
// The properties of the kinds of entity beyond the configurable ones every category has: an
// account's currency, yield and type, a deposit's options, a security's quote, a loan's terms,
// a property's price, a tag's and a tag group's kind. The row configurations answer as the
// interface of their kind; the DTO converters read and write entities through them.

#include "core/sxCommonTypes.h"
#include "money/sxIEntity.h"
#include "money/sxTagTypes.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

// The kind of a current account. Files and dialogs store the value: keep the order.
enum class TsxAccountType : std::uint8_t
{
  actUnknownAccount,
  actBankAccount,
  actCashAccount,
  actSubscriberAccount,
  actCardAccount,
  actEMoneyAccount,
  actCryptoCurrencyAccount
};

class IsxAccountProperties : public virtual IsxEntityProperties
{
public:
  virtual QUuid CurrencyID() const = 0;
  virtual void SetCurrencyID(const QUuid& AValue) = 0;
  virtual double Yield() const = 0;
  virtual void SetYield(double AValue) = 0;
  virtual TsxAccountType AccountType() const = 0;
  virtual void SetAccountType(TsxAccountType AValue) = 0;
};

class IsxDepositProperties : public virtual IsxEntityProperties
{
public:
  virtual bool IncomeCapitalized() const = 0;
  virtual void SetIncomeCapitalized(bool AValue) = 0;
  virtual bool ForceIncomeToIncomes() const = 0;
  virtual void SetForceIncomeToIncomes(bool AValue) = 0;
};

// A quoted instrument: a mutual fund, a security, a precious metal.
class IsxStockProperties : public virtual IsxEntityProperties
{
public:
  virtual double Quote() const = 0;
  virtual void SetQuote(double AValue) = 0;
};

class IsxLoanProperties : public virtual IsxEntityProperties
{
public:
  virtual QUuid CurrencyID() const = 0;
  virtual void SetCurrencyID(const QUuid& AValue) = 0;
  virtual double CreditSum() const = 0;
  virtual void SetCreditSum(double AValue) = 0;
  // The yearly interest in percent, positive.
  virtual double CreditInterest() const = 0;
  virtual void SetCreditInterest(double AValue) = 0;
  virtual double CreditInterestSum() const = 0;
  virtual void SetCreditInterestSum(double AValue) = 0;
  virtual double MonthlyPaySum() const = 0;
  virtual void SetMonthlyPaySum(double AValue) = 0;
  // In months.
  virtual std::uint16_t PeriodLength() const = 0;
  virtual void SetPeriodLength(std::uint16_t AValue) = 0;
};

class IsxAssetProperties : public virtual IsxEntityProperties
{
public:
  virtual QUuid CurrencyID() const = 0;
  virtual void SetCurrencyID(const QUuid& AValue) = 0;
  virtual double CurrentPrice() const = 0;
  virtual void SetCurrentPrice(double AValue) = 0;
};

// Marks the properties of realty (an asset that is also an investment).
class IsxRealtyProperties : public virtual IsxEntityProperties
{};

class IsxTagProperties : public virtual IsxEntityProperties
{
public:
  virtual TsxTagSemanticGroup TagType() const = 0;
  virtual void SetTagType(TsxTagSemanticGroup AValue) = 0;
};

class IsxTagGroupProperties : public virtual IsxEntityProperties
{
public:
  virtual TsxTagSemanticGroup GroupType() const = 0;
  virtual void SetGroupType(TsxTagSemanticGroup AValue) = 0;
  virtual QString Prefix() const = 0;
  virtual void SetPrefix(const QString& AValue) = 0;
};

namespace sxEntityProperties {

// The accounting role of an entity that has one (an accounting item); nothing for the rest.
std::optional<TsxAccountingRole> AccountingRole(const IsxEntity* AEntity);
// The properties of the entity as the interface T; null when it has none or they do not
// answer as T.
template <typename T>
T* PropertiesAs(const IsxEntity* AEntity)
{
  return AEntity ? dynamic_cast<T*>(AEntity->GetProperties()) : nullptr;
}

} // namespace sxEntityProperties
