#include "money/sxMoneyEntity.h"

#include "money/sxAccountingGroups.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyGroup.h"
#include "money/sxOwnedMoneyDataEditGrid.h"
#include "money/sxTagsControl.h"

// --- TsxMoneyEntity ------------------------------------------------------------------------

TsxMoneyEntity::TsxMoneyEntity(const QUuid& AID, const std::shared_ptr<IsxEntityRepository>& ARepository,
                               TsxOwnedMoneyDataEditGrid* AOwnerGrid)
  : FID(AID),
    FRepository(ARepository),
    FOwnerGrid(AOwnerGrid),
    FOwnerGridObject(AOwnerGrid)
{
  if (AOwnerGrid)
    FSourceRow = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(AOwnerGrid->RowByID(AID));
  if (FSourceRow)
    FTitle = FSourceRow->StoredTitle();
}

TsxMoneyEntity::~TsxMoneyEntity()
{
  FSourceRow = nullptr;
}

TsxConfigurableMoneyCategoryRow* TsxMoneyEntity::SourceRow() const
{
  // The entity may outlive its row (views share it): only a row its grid still lists is
  // answered, and a row that may be gone is only ever compared, never read.
  if (!FSourceRow || !FOwnerGridObject)
    return nullptr;
  if (!FID.isNull() && FOwnerGrid->RowByID(FID) == FSourceRow)
    return FSourceRow;
  for (int r = FOwnerGrid->RowCount() - 1; r >= 0; --r)
    if (FOwnerGrid->GetRow(r) == FSourceRow)
      return FSourceRow;
  return nullptr;
}

std::shared_ptr<IsxEntity> TsxMoneyEntity::EntityOfRow(TsxCustomRow* ARow)
{
  if (!ARow)
    return nullptr;
  if (auto* instance = dynamic_cast<IsxEntityInstance*>(ARow))
    return instance->Entity();
  if (auto* group = dynamic_cast<TsxMoneyGroup*>(ARow))
    return group->EntityInstance() ? group->EntityInstance()->Entity() : nullptr;
  if (auto* subject = dynamic_cast<IsxActionSubject*>(ARow))
    return subject->GetEntity();
  return nullptr;
}

std::shared_ptr<IsxEntity> TsxMoneyEntity::GetParentEntity() const
{
  TsxConfigurableMoneyCategoryRow* row = SourceRow();
  return row ? EntityOfRow(row->GetParentRow()) : nullptr;
}

IsxEntityProperties* TsxMoneyEntity::GetProperties() const
{
  if (TsxConfigurableMoneyCategoryRow* row = SourceRow())
    return row->GetUserConfigProperties();
  return nullptr;
}

void TsxMoneyEntity::SetEntityPropertiesChanged(const void* ASender)
{
  if (TsxConfigurableMoneyCategoryRow* row = SourceRow()) {
    if (row->HasUserConfig())
      row->UserConfig()->SetToGridRow();
    FTitle = row->StoredTitle();
    FID = row->ID();
  }
  if (const std::shared_ptr<IsxEntityRepository> repository = GetRepository())
    repository->EntityPropertiesChanged(ASender, shared_from_this());
}

// --- TsxMoneyEntityFactory -----------------------------------------------------------------

namespace {

// The nearest row above ARow (ARow excluded) of class T; null when none.
template <typename T>
T* AncestorOf(TsxCustomRow* ARow)
{
  for (TsxCustomRow* row = ARow ? ARow->GetParentRow() : nullptr; row; row = row->GetParentRow())
    if (auto* found = dynamic_cast<T*>(row))
      return found;
  return nullptr;
}

} // namespace

TsxMoneyEntityFactory::TsxMoneyEntityFactory(TsxOwnedMoneyDataEditGrid* AOwnerGrid, TsxMoneyEntityClass AEntityClass)
  : FOwnerGrid(AOwnerGrid),
    FEntityClass(AEntityClass ? AEntityClass : &sxNewMoneyEntity<TsxMoneyEntity>)
{}

TsxMoneyEntityClass TsxMoneyEntityFactory::EntityClassFor(const QUuid& AID) const
{
  TsxCustomRow* row = FOwnerGrid && !AID.isNull() ? FOwnerGrid->RowByID(AID) : nullptr;
  if (!row)
    return FEntityClass;
  // Holdings of the portfolio, by the group they are kept under.
  if (AncestorOf<TsxPortfolioGroupInvestments>(row))
    return &sxNewMoneyEntity<TsxInvestmentItem>;
  if (AncestorOf<TsxPortfolioGroupAssets>(row))
    return &sxNewMoneyEntity<TsxAssetItem>;
  if (AncestorOf<TsxPortfolioGroupAccounts>(row))
    return &sxNewMoneyEntity<TsxAccountItem>;
  if (AncestorOf<TsxPortfolioGroupLoans>(row))
    return &sxNewMoneyEntity<TsxLoanItem>;
  // Tags and categories of the money control.
  if (dynamic_cast<TsxMoneyControlTagRow*>(row))
    return &sxNewMoneyEntity<TsxTagItem>;
  if (AncestorOf<TsxMoneyGroupIncomes>(row))
    return &sxNewMoneyEntity<TsxIncomeItem>;
  if (AncestorOf<TsxMoneyGroupExpenses>(row))
    return &sxNewMoneyEntity<TsxExpenseItem>;
  // Every row of the tags grid is a tag (or a group of them).
  if (dynamic_cast<TsxTagsControlGrid*>(FOwnerGrid))
    return &sxNewMoneyEntity<TsxTagItem>;
  return FEntityClass;
}

std::shared_ptr<IsxEntity> TsxMoneyEntityFactory::NewEntity(const QUuid& AID,
                                                            const std::shared_ptr<IsxEntityRepository>& ARepository)
{
  return EntityClassFor(AID)(AID, ARepository, FOwnerGrid);
}
