/*
 * Gives the grid's rows the money category row class, finds categories by ID, appointment or
 * linked category, and fills info records and kinds by walking a row up to its top-level parent.
 * The category sorter is owned here and also installed as the grid's row sorter, so every path
 * that frees it first detaches it from the grid. Hidden "Dummy" sub-rows are added under a parent
 * and later found again by the last part of their appointment. The hooks pass column changes on to
 * the column set and send a double-click on a leaf category's title to the card handler.
 */
#include "money/sxCategorizedVisualGrid.h"

#include "core/sxCachedCast.h"
#include "core/sxConstAppointments.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxVisualGridColumns.h"
#include "money/sxMoneyCategoryRow.h"

TsxCategorizedVisualGrid::TsxCategorizedVisualGrid(QWidget* AParent) : TsxVisualGrid(AParent)
{
  // Every row the grid makes is a money category row; the deprecated list stays sorted and keeps
  // each path once.
  SetRowClass(&sxNewRow<TsxMoneyCategoryRow>);
  FDeprecatedCategories.SetSorted(true);
  FDeprecatedCategories.SetDuplicates(TsxDuplicates::dupIgnore);
}

TsxCategorizedVisualGrid::~TsxCategorizedVisualGrid()
{
  // The rows go with the base: the sorter they may still be sorted with stays until then.
  SetRowSorter(nullptr);
}

void TsxCategorizedVisualGrid::teardown()
{
  // The base tears down first; the row sorter is then detached before the owned sorter is freed,
  // so the grid never points at a freed sorter.
  TsxVisualGrid::teardown();
  SetRowSorter(nullptr);
  FCategorySorter.reset();
}

// --- categories ----------------------------------------------------------------------------

TsxMoneyCategoryRow* TsxCategorizedVisualGrid::GetCategories(int AIndex) const
{
  // A negative index returns null without touching GetRow.
  return AIndex < 0 ? nullptr : dynamic_cast<TsxMoneyCategoryRow*>(GetRow(AIndex));
}

bool TsxCategorizedVisualGrid::CategoryExists(const QUuid& ACategoryID)
{
  return RowByID(ACategoryID) != nullptr;
}

bool TsxCategorizedVisualGrid::CategoryExists(const QByteArray& ACategoryAppointment, TsxCustomRow* AParentCategory)
{
  return RowByAppointment(ACategoryAppointment, AParentCategory) != nullptr;
}

void TsxCategorizedVisualGrid::GetCategoryInfo(TsxCustomRow* ACategory, TsxMoneyCategoryInfo& AInfo)
{
  // Reset first, so a null category leaves every field at its default with Result false.
  AInfo = TsxMoneyCategoryInfo();
  AInfo.Result = ACategory != nullptr;
  if (!ACategory)
    return;
  AInfo.CategoryID = ACategory->ID();
  AInfo.Appointment = ACategory->Appointment();
  AInfo.Title = ACategory->Title();
  // For a top-level row the loop does not run and NameTop is the row's own title.
  TsxCustomRow* top = ACategory;
  while (TsxCustomRow* parent = top->GetParentRow())
    top = parent;
  AInfo.NameTop = top->Title();
  if (auto* category = dynamic_cast<TsxCategoryRow*>(ACategory))
    AInfo.NamePath = category->NamePathTillTopMost();
  AInfo.CategoryKind = GetCategoryKind(ACategory);
}

void TsxCategorizedVisualGrid::GetCategoryInfo(int ACategoryIndex, TsxMoneyCategoryInfo& AInfo)
{
  GetCategoryInfo(GetCategories(ACategoryIndex), AInfo);
}

void TsxCategorizedVisualGrid::GetCategoryInfo(const QUuid& ACategoryID, TsxMoneyCategoryInfo& AInfo)
{
  TsxCustomRow* row = RowByID(ACategoryID);
  if (!row) {
    AInfo = TsxMoneyCategoryInfo();
    return;
  }
  // The index overload casts to a money category row, so a found row of another class still gives
  // Result false.
  GetCategoryInfo(RowIndexOf(row), AInfo);
}

TsxCategoryKind TsxCategorizedVisualGrid::GetCategoryKind(TsxCustomRow* ACategory) const
{
  if (!ACategory)
    return TsxCategoryKind();
  TsxCustomRow* top = ACategory;
  while (TsxCustomRow* parent = top->GetParentRow())
    top = parent;
  // For example, a row two levels under a top-level category row takes that top row's class name
  // as its kind.
  const auto* category = dynamic_cast<const TsxCategoryRow*>(top);
  return category ? TsxCategoryKind(category->className()) : TsxCategoryKind();
}

TsxCategoryKind TsxCategorizedVisualGrid::GetCategoryKind(const QUuid& ACategoryID)
{
  return GetCategoryKind(RowByID(ACategoryID));
}

void TsxCategorizedVisualGrid::GetRowParentID(const QUuid& AID, QUuid& AParentID)
{
  AParentID = QUuid();
  if (TsxCustomRow* row = RowByID(AID))
    if (TsxCustomRow* parent = row->GetParentRow())
      AParentID = parent->ID();
}

TsxCategoryRow* TsxCategorizedVisualGrid::RowByLinkedCategoryID(const QUuid& ALinkedCategoryID)
{
  TsxItemsLockGuard lock(*this);
  // Scanning from the end under the item lock makes the last matching row in the list win.
  for (int r = RowListCount() - 1; r >= 0; --r)
    if (auto* row = dynamic_cast<TsxCategoryRow*>(GetRow(r)))
      if (row->GetLinkedCategoryByID(ALinkedCategoryID))
        return row;
  return nullptr;
}

TsxVisualCol* TsxCategorizedVisualGrid::CategoryTitles()
{
  // Before any visual column exists, column 0 of the raw column list is cast instead.
  if (!VisualColIndexes().empty())
    if (TsxVisualCol* col = GetVisualCol(0))
      return col;
  // Asked for every operation shown or loaded.
  return sxCachedCast<TsxVisualCol>(GetCol(0));
}

void TsxCategorizedVisualGrid::GetCurrencyValueDisplayText(TsxCustomNode* ANode, QString& AText)
{
  // For example, "12.50" on a row whose currency is "USD" becomes "12.50 USD"; empty text gets no
  // suffix.
  if (!ANode || AText.isEmpty())
    return;
  const TsxNodeValueType type = ANode->ValueType();
  if (type != TsxNodeValueType::ndvNumeric && type != TsxNodeValueType::ndvQuote)
    return;
  if (!ANode->ValueDisplayOptions().Contains(TsxDecimalValueDisplayOption::ndoDisplayValueCurrency))
    return;
  if (const auto* row = dynamic_cast<const TsxMoneyCategoryRow*>(ANode->Row()))
    if (const QString currency = row->CurrencyAbbr(); !currency.isEmpty())
      AText += QLatin1Char(' ') + currency;
}

// --- "Dummy" sub-rows ----------------------------------------------------------------------

int TsxCategorizedVisualGrid::AddEmptySubRow(int AParentRowIndex)
{
  // The index is returned even when no row is found at it, in which case nothing is hidden.
  const int index = AddNewRow(&sxAppointments::appMark_Dummy, GetRow(AParentRowIndex));
  if (TsxCustomRow* row = GetRow(index))
    row->SetVisible(false);
  return index;
}

void TsxCategorizedVisualGrid::DeleteEmptySubRow(int ARowIndex)
{
  auto* parent = dynamic_cast<TsxTreeRow*>(GetRow(ARowIndex));
  if (!parent || !parent->HasChildRows())
    return;
  // The sub-row carries "Dummy" alone or after its parent's code.
  TsxListOfRows* children = parent->ChildRows();
  // Only the last appointment part is compared, so "Parent:Dummy" and "Dummy" both match; just the
  // last such child is deleted.
  for (int i = children->Count() - 1; i >= 0; --i)
    if (TsxCustomRow* child = children->GetRow(i);
        child && sxSameCode(TsxAppointmentsList::LastPart(child->Appointment()), sxAppointments::appMark_Dummy.Name)) {
      DeleteRow(RowIndexOf(child));
      return;
    }
}

// --- sorter --------------------------------------------------------------------------------

void TsxCategorizedVisualGrid::SetCategorySorterClass(TsxCategorySorterClass AValue)
{
  // Setting the same class again does nothing and does not mark the grid changed.
  if (AValue == FCategorySorterClass)
    return;
  {
    TsxUpdateGuard update(*this);
    TsxItemsLockGuard lock(*this);
    // The grid drops its row sorter before the old sorter is freed; a new one comes from the class
    // function.
    SetRowSorter(nullptr);
    FCategorySorter.reset();
    FCategorySorterClass = AValue;
    if (AValue) {
      FCategorySorter.reset(AValue());
      SetRowSorter(FCategorySorter.get());
    }
  }
  // Marked changed after the update and the item lock are released.
  SetChanged();
}

// --- hooks ---------------------------------------------------------------------------------

void TsxCategorizedVisualGrid::ColAppointmentChanged(TsxCustomCol* ACol, const QByteArray& AOldCode,
                                                     const QByteArray& ANewCode)
{
  TsxVisualGrid::ColAppointmentChanged(ACol, AOldCode, ANewCode);
  if (IsxVisualGridColumns* columns = GetColumns())
    columns->ColAppointmentChanged(ACol, AOldCode, ANewCode);
}

void TsxCategorizedVisualGrid::ColRemoving(int AIndex)
{
  TsxVisualGrid::ColRemoving(AIndex);
  if (auto* columns = dynamic_cast<TsxVisualGridColumns*>(GetColumns()))
    columns->ColRemoving(GetCol(AIndex));
}

void TsxCategorizedVisualGrid::DoNodeDblClick(int ACol, int ARow)
{
  const TsxCustomCol* col = GetCol(ACol);
  const TsxCustomRow* row = GetRow(ARow);
  // Only a header column on a leaf row with a non-zero ID, and only with a handler set, opens the
  // card; anything else goes to the base.
  if (FOnShowCategoryCard && col && col->IsHeader() && row && !row->HasZeroID() && !row->HasChildRows()) {
    FOnShowCategoryCard(this, row->ID());
    return;
  }
  TsxVisualGrid::DoNodeDblClick(ACol, ARow);
}

void TsxCategorizedVisualGrid::ClearRowValues(int AIndex)
{
  // The internal-links counter is cleared before the base clears the row's values.
  if (auto* row = dynamic_cast<TsxMoneyCategoryRow*>(GetRow(AIndex)))
    row->InternalLinksCounterClear();
  TsxVisualGrid::ClearRowValues(AIndex);
}
