#pragma once
// The defaults a freshly added entity gets before its properties dialog opens: a title to
// overwrite, the main currency, the usual rates. One setup class per kind of entity; the
// global setup factory picks it by the entity's accounting role.

#include "app/sxEntityValueObject.h"
#include "money/sxIEntity.h"

#include <memory>

class TsxCustomSetup
{
public:
  virtual ~TsxCustomSetup() = default;
  virtual const char* className() const { return "TsxCustomSetup"; }

  // Puts the kind's defaults into the value object: the dialog title into it, the rest into
  // its DTO. Nothing here.
  virtual void InitValues(const IsxEntity* /*AEntity*/, TsxEntityValueObject& /*AValueObject*/) {}
  // A new value object for the entity (through the value object factory).
  virtual std::unique_ptr<TsxEntityValueObject> CreateValueObject(const std::shared_ptr<IsxEntity>& AEntity);

  // A value object for the entity, filled from its properties when they are configurable.
  std::unique_ptr<TsxEntityValueObject> GetEntityValueObject(const std::shared_ptr<IsxEntity>& AEntity);
  // Gives the entity its defaults: they go into its properties and the entity hears that its
  // properties changed, with the setup as sender.
  void SetEntityDefaults(const std::shared_ptr<IsxEntity>& AEntity);
};

class TsxAccount_Cash_Setup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxAccount_Cash_Setup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxAccount_Subscriber_Setup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxAccount_Subscriber_Setup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxAccount_Bank_Setup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxAccount_Bank_Setup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxAccount_Unknown_Setup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxAccount_Unknown_Setup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxDepositSetup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxDepositSetup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxLoan_Unknown_Setup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxLoan_Unknown_Setup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxAssets_Unknown_Setup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxAssets_Unknown_Setup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxStockSetup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxStockSetup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

// Income and expense categories: a title only; the dialog keeps its own title.
class TsxCategory_Income_Setup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxCategory_Income_Setup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxCategory_Expense_Setup : public TsxCategory_Income_Setup
{
public:
  const char* className() const override { return "TsxCategory_Expense_Setup"; }
};

// A tag in a group takes the prefix of the group's kind in front of its title.
class TsxTagSetup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxTagSetup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxTagGroupSetup : public TsxCustomSetup
{
public:
  const char* className() const override { return "TsxTagGroupSetup"; }
  void InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject) override;
};

class TsxEntitySetupFactory
{
public:
  // The setup for the entity by its accounting role (none counts as an expense): income and
  // expense categories, deposits (realty or stock by their properties), assets, accounts by
  // their type, loans, tags (a tag without a parent is a tag group). The caller owns it.
  std::unique_ptr<TsxCustomSetup> GetEntitySetup(const void* ASender, const IsxEntity* AEntity) const;
};

namespace sxEntitySetupFactory {
// The global factory (it keeps no state).
const TsxEntitySetupFactory& Get();
} // namespace sxEntitySetupFactory
