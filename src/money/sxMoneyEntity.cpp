/*
 * Binds category rows of an owned money grid to repository entities and picks the entity class for
 * a row. An entity finds its row by ID once, when it is made, and checks it again on every use
 * through SourceRow. SourceRow answers only while the grid is alive and still lists the row, and
 * the parent, the properties and the change notices all go through it. The factory looks up the
 * ID's row, walks its ancestors by kind and hands back the constructor of the matching accounting
 * item.
 */
#include "money/sxMoneyEntity.h"

#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyGroup.h"
#include "money/sxOwnedMoneyDataEditGrid.h"

// --- TsxMoneyEntity ------------------------------------------------------------------------

TsxMoneyEntity::TsxMoneyEntity(const QUuid& AID, const std::shared_ptr<IsxEntityRepository>& ARepository,
                               TsxOwnedMoneyDataEditGrid* AOwnerGrid)
  : FID(AID),
    FRepository(ARepository),
    FOwnerGrid(AOwnerGrid),
    FOwnerGridObject(AOwnerGrid)
{
  // With no grid, or no row of that ID, the source row stays null and the title stays empty, so
  // SourceRow always answers null.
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
  // Fast path: the grid still maps the entity's ID to the same row. A null ID cannot be looked up,
  // so it goes to the scan below, as does a row whose ID has changed; the scan compares every row
  // by pointer, starting from the last.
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
  // Tried in this order: a row that is itself an instance, then a group that holds one (none while
  // unbound), then a row acting as a subject.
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
    // Taking the row's current ID keeps the fast lookup in SourceRow working after the row's ID
    // has changed.
    FID = row->ID();
  }
  // The notice still goes out when the source row is gone, as long as the repository exists.
  if (const std::shared_ptr<IsxEntityRepository> repository = GetRepository())
    repository->EntityPropertiesChanged(ASender, shared_from_this());
}

// --- TsxMoneyEntityFactory -----------------------------------------------------------------

namespace {

// The nearest kind above ARow (ARow excluded) that APredicate accepts; mrkNone when none.
template <typename TPredicate>
TsxMoneyRowKind AncestorKind(TsxCustomRow* ARow, TPredicate APredicate)
{
  // Starts at the parent, so ARow's own kind is never tested. The first accepted kind on the way
  // up wins, and a row without a parent gives mrkNone.
  for (TsxCustomRow* row = ARow ? ARow->GetParentRow() : nullptr; row; row = row->GetParentRow())
    if (const TsxMoneyRowKind kind = sxMoneyRowKindOf(row); APredicate(kind))
      return kind;
  return TsxMoneyRowKind::mrkNone;
}

bool IsPortfolioGroupKind(TsxMoneyRowKind AKind)
{
  return AKind == TsxMoneyRowKind::mrkPortfolioInvestments || AKind == TsxMoneyRowKind::mrkPortfolioAssets ||
         AKind == TsxMoneyRowKind::mrkPortfolioAccounts || AKind == TsxMoneyRowKind::mrkPortfolioLoans;
}

bool IsMoneyControlGroupKind(TsxMoneyRowKind AKind)
{
  return AKind == TsxMoneyRowKind::mrkIncomes || AKind == TsxMoneyRowKind::mrkExpenses;
}

} // namespace

TsxMoneyEntityFactory::TsxMoneyEntityFactory(TsxOwnedMoneyDataEditGrid* AOwnerGrid, TsxMoneyEntityClass AEntityClass)
  : FOwnerGrid(AOwnerGrid),
    FEntityClass(AEntityClass ? AEntityClass : &sxNewMoneyEntity<TsxMoneyEntity>)
{}

TsxMoneyEntityClass TsxMoneyEntityFactory::EntityClassFor(const QUuid& AID) const
{
  // A null ID, a missing grid or a missing row falls back to the factory's own class.
  TsxCustomRow* row = FOwnerGrid && !AID.isNull() ? FOwnerGrid->RowByID(AID) : nullptr;
  if (!row)
    return FEntityClass;
  // Holdings of the portfolio, by the group they are kept under.
  switch (AncestorKind(row, IsPortfolioGroupKind)) {
  case TsxMoneyRowKind::mrkPortfolioInvestments: return &sxNewMoneyEntity<TsxInvestmentItem>;
  case TsxMoneyRowKind::mrkPortfolioAssets: return &sxNewMoneyEntity<TsxAssetItem>;
  case TsxMoneyRowKind::mrkPortfolioAccounts: return &sxNewMoneyEntity<TsxAccountItem>;
  case TsxMoneyRowKind::mrkPortfolioLoans: return &sxNewMoneyEntity<TsxLoanItem>;
  default: break;
  }
  // Tags and categories of the money control.
  const TsxMoneyRowKind kind = sxMoneyRowKindOf(row);
  // Tested before the income and expense ancestors, so a category-tag row under Incomes becomes a
  // tag item, not an income item. A portfolio ancestor, checked earlier, still wins over it.
  if (sxIsCategoryTagKind(kind))
    return &sxNewMoneyEntity<TsxTagItem>;
  // Example: a category two levels below the Expenses group meets mrkExpenses on the way up and
  // becomes an expense item.
  switch (AncestorKind(row, IsMoneyControlGroupKind)) {
  case TsxMoneyRowKind::mrkIncomes: return &sxNewMoneyEntity<TsxIncomeItem>;
  case TsxMoneyRowKind::mrkExpenses: return &sxNewMoneyEntity<TsxExpenseItem>;
  default: break;
  }
  // The rows of the tags grid are tags (or groups of them), and so is every row below one.
  if (sxIsTagsGridKind(kind) || AncestorKind(row, sxIsTagsGridKind) != TsxMoneyRowKind::mrkNone)
    return &sxNewMoneyEntity<TsxTagItem>;
  return FEntityClass;
}

std::shared_ptr<IsxEntity> TsxMoneyEntityFactory::NewEntity(const QUuid& AID,
                                                            const std::shared_ptr<IsxEntityRepository>& ARepository)
{
  return EntityClassFor(AID)(AID, ARepository, FOwnerGrid);
}
