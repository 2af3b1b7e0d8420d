#pragma once
// Category, holding and tag rows as entities of a repository: the entity keeps the row's ID
// and title, hands out the row's configuration as its properties, and writes an edit of
// those properties back into the row. An accounting entity also says what the row is (an
// income, an expense, a holding of some kind, a tag). The factory picks the entity class
// from where the row stands in its grid.

#include "core/sxCommonTypes.h"
#include "money/sxEntity.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <memory>

class TsxConfigurableMoneyCategoryRow;
class TsxCustomRow;
class TsxOwnedMoneyDataEditGrid;
class TsxMoneyEntity;

// An entity class reference: makes an entity of the class for (ID, repository, owner grid).
using TsxMoneyEntityClass = std::shared_ptr<TsxMoneyEntity> (*)(const QUuid& AID,
                                                                const std::shared_ptr<IsxEntityRepository>& ARepository,
                                                                TsxOwnedMoneyDataEditGrid* AOwnerGrid);

class TsxMoneyEntity : public IsxEntity, public std::enable_shared_from_this<TsxMoneyEntity>
{
public:
  // Takes the ID and the repository (held weakly: the repository holds the entity); the
  // source row is the grid's row with that ID (none without a grid or such a row), and the
  // title is that row's stored title.
  TsxMoneyEntity(const QUuid& AID, const std::shared_ptr<IsxEntityRepository>& ARepository,
                 TsxOwnedMoneyDataEditGrid* AOwnerGrid);
  ~TsxMoneyEntity() override;
  TsxMoneyEntity(const TsxMoneyEntity&) = delete;
  TsxMoneyEntity& operator=(const TsxMoneyEntity&) = delete;

  QUuid ID() const { return FID; }
  QString Title() const { return FTitle; }
  // The row the entity stands for; null once the row or its grid is gone.
  TsxConfigurableMoneyCategoryRow* SourceRow() const;

  // --- IsxEntity ---
  QUuid GetID() const override { return FID; }
  QString GetTitle() const override { return FTitle; }
  // The entity of the source row's parent row; none at the top or when the parent row
  // stands for no entity.
  std::shared_ptr<IsxEntity> GetParentEntity() const override;
  // The source row's configuration (made on first use); none without a source row.
  IsxEntityProperties* GetProperties() const override;
  std::shared_ptr<IsxEntityRepository> GetRepository() const override { return FRepository.lock(); }
  // The configuration goes back into the row, the entity takes the row's title and ID, and
  // every view of the entity is told (each view passes over its own notices by ASender).
  void SetEntityPropertiesChanged(const void* ASender) override;

  // The entity a row stands for: through the instance it is or holds, or the subject it is;
  // none for a row without one.
  static std::shared_ptr<IsxEntity> EntityOfRow(TsxCustomRow* ARow);

private:
  QUuid FID;
  QString FTitle;
  std::weak_ptr<IsxEntityRepository> FRepository;
  // The row and its grid (not owned); the grid is watched so that a row of a grid that is
  // gone is never touched.
  TsxConfigurableMoneyCategoryRow* FSourceRow = nullptr;
  TsxOwnedMoneyDataEditGrid* FOwnerGrid = nullptr;
  QPointer<QObject> FOwnerGridObject;
};

// An entity with its accounting role; the descendants fix the role when they are made.
class TsxAccountingEntity : public TsxMoneyEntity
{
public:
  using TsxMoneyEntity::TsxMoneyEntity;

  TsxAccountingRole AccountingRole() const { return FAccountingRole; }
  void SetAccountingRole(TsxAccountingRole AValue) { FAccountingRole = AValue; }
  TsxAccountingScenario AccountingScenario() const { return FAccountingScenario; }
  void SetAccountingScenario(TsxAccountingScenario AValue) { FAccountingScenario = AValue; }

private:
  TsxAccountingRole FAccountingRole = TsxAccountingRole::acroUnknown;
  TsxAccountingScenario FAccountingScenario = TsxAccountingScenario::acsoUnknown;
};

// The accounting entities by role.
template <TsxAccountingRole ARole>
class TsxAccountingItem : public TsxAccountingEntity
{
public:
  TsxAccountingItem(const QUuid& AID, const std::shared_ptr<IsxEntityRepository>& ARepository,
                    TsxOwnedMoneyDataEditGrid* AOwnerGrid)
    : TsxAccountingEntity(AID, ARepository, AOwnerGrid)
  {
    SetAccountingRole(ARole);
  }
};
using TsxIncomeItem = TsxAccountingItem<TsxAccountingRole::acroIncome>;
using TsxExpenseItem = TsxAccountingItem<TsxAccountingRole::acroExpense>;
using TsxInvestmentItem = TsxAccountingItem<TsxAccountingRole::acroInvestment>;
using TsxAssetItem = TsxAccountingItem<TsxAccountingRole::acroAsset>;
using TsxAccountItem = TsxAccountingItem<TsxAccountingRole::acroAccount>;
using TsxLoanItem = TsxAccountingItem<TsxAccountingRole::acroLoan>;
using TsxTagItem = TsxAccountingItem<TsxAccountingRole::acroTag>;

template <typename T>
std::shared_ptr<TsxMoneyEntity> sxNewMoneyEntity(const QUuid& AID,
                                                 const std::shared_ptr<IsxEntityRepository>& ARepository,
                                                 TsxOwnedMoneyDataEditGrid* AOwnerGrid)
{
  return std::make_shared<T>(AID, ARepository, AOwnerGrid);
}

// Makes the entities of a grid's repository. The class follows the row: holdings of the
// portfolio by their group, tags, incomes and expenses of the money control, every row of the
// tags grid; anything else is of the factory's own class.
class TsxMoneyEntityFactory : public TsxCustomEntityFactory
{
public:
  // AOwnerGrid is borrowed; AEntityClass null means the plain money entity.
  explicit TsxMoneyEntityFactory(TsxOwnedMoneyDataEditGrid* AOwnerGrid, TsxMoneyEntityClass AEntityClass = nullptr);

  std::shared_ptr<IsxEntity> NewEntity(const QUuid& AID,
                                       const std::shared_ptr<IsxEntityRepository>& ARepository) override;

  TsxOwnedMoneyDataEditGrid* OwnerGrid() const { return FOwnerGrid; }
  // The class for the ID's row in the owner grid.
  TsxMoneyEntityClass EntityClassFor(const QUuid& AID) const;

private:
  TsxOwnedMoneyDataEditGrid* FOwnerGrid; // not owned
  TsxMoneyEntityClass FEntityClass;
};
