#include "money/sxCategoryRow.h"

#include "core/sxCachedCast.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeBlockPool.h"

namespace {

// Links are rare and short-lived lists: room for a few before they grow.
constexpr int LinkedCategoriesCapacity = 16;

bool StartsWithCode(const QByteArray& ACode, const QByteArray& APrefix)
{
  return ACode.size() >= APrefix.size() && sxSameCode(ACode.left(APrefix.size()), APrefix);
}

bool HoldsRow(const TsxListOfRows* AList, const TsxCustomRow* ARow)
{
  if (!AList)
    return false;
  for (int i = AList->Count() - 1; i >= 0; --i)
    if (AList->GetRow(i) == ARow)
      return true;
  return false;
}

} // namespace

TsxMoneyRowKind sxMoneyRowKindOf(const TsxCustomRow* ARow)
{
  const auto* row = sxCachedCast<const TsxCategoryRow>(ARow);
  return row ? row->RowKind() : TsxMoneyRowKind::mrkNone;
}

TsxCategoryRow::TsxCategoryRow() = default;

TsxCategoryRow::~TsxCategoryRow()
{
  // Every linked row forgets this one, also while the program closes: a row of a grid that
  // goes later must not keep a pointer to a row that is gone.
  if (FExtras && FExtras->LinkedCategories) {
    TsxListOfRows& links = *FExtras->LinkedCategories;
    for (int i = links.Count() - 1; i >= 0; --i)
      if (auto* linked = static_cast<TsxCategoryRow*>(links.GetRow(i)))
        linked->UnLinkCategory(this);
    FExtras->LinkedCategories.reset();
  }
  // No group above must keep a row that is gone as its default item, which may lie deeper
  // than its children (the current accounts' cash account). While the grid is cleared the
  // groups may be gone already, and go anyway.
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsCleared())
    for (TsxCategoryRow* parent = ParentCategory(); parent; parent = parent->ParentCategory())
      if (parent->DefaultItem() == this)
        parent->FExtras->DefaultItem = nullptr;
}

TsxCategoryRow::TsxCategoryExtras& TsxCategoryRow::Extras()
{
  if (!FExtras)
    FExtras = std::make_unique<TsxCategoryExtras>();
  return *FExtras;
}

void TsxCategoryRow::SetDefaultItem(TsxVisualRow* AValue)
{
  // No child needs no record to be read back as none.
  if (AValue || FExtras)
    Extras().DefaultItem = AValue;
}

void TsxCategoryRow::init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment, TsxCustomRow* AParentRow)
{
  TsxAppointment appointment = AAppointment ? *AAppointment : TsxAppointment();
  if (auto* parent = sxCachedCast<TsxCategoryRow>(AParentRow)) {
    const QByteArray parentCode = parent->ChildAppointmentsCode();
    if (!parentCode.isEmpty() && !StartsWithCode(appointment.Name, parentCode + ':'))
      appointment.Name = parentCode + ':' + appointment.Name;
  }
  TsxVariableRenderRow::init(AOwnerGrid, AAppointment ? &appointment : nullptr, AParentRow);
}

void TsxCategoryRow::initUnder(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment,
                               const TsxAppointment* AParentAppointment)
{
  TsxAppointment appointment;
  appointment.Name = (AParentAppointment ? AParentAppointment->Name : QByteArray()) + ':' +
                     (AAppointment ? AAppointment->Name : QByteArray());
  if (AAppointment)
    appointment.Title = AAppointment->Title;
  TsxVariableRenderRow::init(AOwnerGrid, &appointment, nullptr);
}

QByteArray TsxCategoryRow::ParentAppointmentCode() const
{
  const QByteArray code = Appointment();
  const qsizetype colon = code.lastIndexOf(':');
  return colon < 0 ? code : code.left(colon);
}

// --- name paths ----------------------------------------------------------------------------

QString TsxCategoryRow::InternalPath()
{
  TsxTreeRow* parent = ParentRow();
  if (!parent)
    return QString();
  auto* parentCategory = dynamic_cast<TsxCategoryRow*>(parent);
  const QString title = UserDefinedTitle();
  if (!parentCategory || !parentCategory->HasParentRow())
    return title;
  // The parent's cached path: a row's path is then only cached while its parents' are,
  // which lets a reset stop at the first row without a cache.
  const QString path = parentCategory->NamePath();
  if (title.isEmpty())
    return path;
  // A parent without a title adds no empty part.
  return path.isEmpty() ? title : path + QStringLiteral(": ") + title;
}

QString TsxCategoryRow::NamePath()
{
  if (!HierarchyTitleValid()) {
    QString path;
    try {
      const TsxReRaiseBracket bracket; // the outermost bracket logs
      path = InternalPath();
    } catch (const std::exception& E) {
      TsxReRaiseBracket::ReRaiseCurrent(QStringLiteral("NamePath error: ") + sxExceptionMessage(E));
    }
    TsxCategoryExtras& extras = Extras();
    extras.HierarchyTitle = path;
    extras.HierarchyTitleValid = true;
  }
  return FExtras->HierarchyTitle;
}

QString TsxCategoryRow::NamePathTillTopMost()
{
  TsxTreeRow* top = TopmostParentRow();
  if (top == this)
    return UserDefinedTitle();
  const QString path = NamePath();
  const QString topTitle = top->UserDefinedTitle();
  if (path.isEmpty())
    return topTitle;
  return topTitle.isEmpty() ? path : topTitle + QStringLiteral(": ") + path;
}

void TsxCategoryRow::ResetNamePath()
{
  if (FExtras) {
    FExtras->HierarchyTitle.clear();
    FExtras->HierarchyTitleValid = false;
  }
  for (int i = ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxCategoryRow*>(ChildRow(i)); child && child->HierarchyTitleValid())
      child->ResetNamePath();
}

void TsxCategoryRow::TitleChanged()
{
  TsxVariableRenderRow::TitleChanged();
  ResetNamePath();
  SetChanged();
}

void TsxCategoryRow::ParentRowChanged(TsxTreeRow* AOldParentRow)
{
  // Also while the grid reloads: a path asked for before the move would be stale. The
  // reset is cheap where nothing is cached.
  ResetNamePath();
  TsxVariableRenderRow::ParentRowChanged(AOldParentRow);
}

// --- linked categories ---------------------------------------------------------------------

void TsxCategoryRow::AppendLink(TsxCategoryRow* ARow)
{
  TsxCategoryExtras& extras = Extras();
  if (!extras.LinkedCategories)
    extras.LinkedCategories = std::make_unique<TsxListOfRows>(LinkedCategoriesCapacity);
  extras.LinkedCategories->Add(ARow);
}

void TsxCategoryRow::LinkedCategory(TsxCategoryRow* ARow)
{
  if (!ARow || ARow == this)
    return;
  if (!HoldsRow(LinkedCategories(), ARow)) {
    AppendLink(ARow);
    // The other half; a row already linked is not added twice, which ends the recursion.
    ARow->LinkedCategory(this);
  }
  CategoryLinked(ARow);
}

void TsxCategoryRow::UnLinkCategory(TsxCategoryRow* ARow)
{
  if (FExtras && FExtras->LinkedCategories && ARow)
    FExtras->LinkedCategories->RemoveItem(ARow);
}

TsxCategoryRow* TsxCategoryRow::GetLinkedCategoryByIndex(int AIndex) const
{
  const TsxListOfRows* links = LinkedCategories();
  if (!links || AIndex < 0 || AIndex >= links->Count())
    return nullptr;
  return static_cast<TsxCategoryRow*>(links->GetRow(AIndex));
}

TsxCategoryRow* TsxCategoryRow::GetLinkedCategoryByID(const QUuid& AID) const
{
  for (int i = LinkedCategoryCount() - 1; i >= 0; --i)
    if (TsxCategoryRow* row = GetLinkedCategoryByIndex(i); row && row->ID() == AID)
      return row;
  return nullptr;
}

int TsxCategoryRow::LinkedCategoryCount() const
{
  const TsxListOfRows* links = LinkedCategories();
  return links ? links->Count() : 0;
}

TsxCategoryRow* TsxCategoryRow::GetLinkedCategoryByOpType(TsxMoneyOperationType AOpType) const
{
  for (int i = LinkedCategoryCount() - 1; i >= 0; --i)
    if (TsxCategoryRow* row = GetLinkedCategoryByIndex(i); row && row->OperationsType() == AOpType)
      return row;
  const TsxCategoryRow* parent = ParentCategory();
  return parent ? parent->GetLinkedCategoryByOpType(AOpType) : nullptr;
}

TsxCategoryRow* TsxCategoryRow::GetLinkedCategoryByOpTypeAndOwner(TsxMoneyOperationType AOpType,
                                                                  const IsxVisualGrid* AOwnerGrid) const
{
  for (int i = LinkedCategoryCount() - 1; i >= 0; --i)
    if (TsxCategoryRow* row = GetLinkedCategoryByIndex(i);
        row && row->OwnerGrid() == AOwnerGrid && row->OperationsType() == AOpType)
      return row;
  const TsxCategoryRow* parent = ParentCategory();
  return parent ? parent->GetLinkedCategoryByOpTypeAndOwner(AOpType, AOwnerGrid) : nullptr;
}

TsxCategoryRow* TsxCategoryRow::RowByLinkedCategoryID(const QUuid& AID) const
{
  for (int i = ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxCategoryRow*>(ChildRow(i)); child && child->GetLinkedCategoryByID(AID))
      return child;
  return nullptr;
}

// --- operations type and parent ------------------------------------------------------------

TsxMoneyOperationType TsxCategoryRow::OperationsType() const
{
  if (FCategoryOperationsType == TsxMoneyOperationType::mtpUnknown)
    if (const TsxCategoryRow* parent = sxCachedCast<const TsxCategoryRow>(ParentRow()))
      return parent->OperationsType();
  return FCategoryOperationsType;
}

TsxCategoryRow* TsxCategoryRow::ParentCategory() const
{
  return sxCachedCast<TsxCategoryRow>(ParentRow());
}

void TsxCategoryRow::SetParentCategory(TsxCategoryRow* AValue)
{
  if (AValue != ParentRow())
    SetParentRow(AValue);
}

// --- references ----------------------------------------------------------------------------

void TsxCategoryRow::InternalLinksDec()
{
  int current = FInternalLinks.load();
  int next = 0;
  do
    next = current > 0 ? current - 1 : 0;
  while (!FInternalLinks.compare_exchange_weak(current, next));
}

bool TsxCategoryRow::valid() const
{
  for (int i = LinkedCategoryCount() - 1; i >= 0; --i) {
    const TsxCategoryRow* row = GetLinkedCategoryByIndex(i);
    if (!row || row == this || !HoldsRow(row->LinkedCategories(), this))
      return false;
    for (int j = i - 1; j >= 0; --j)
      if (GetLinkedCategoryByIndex(j) == row)
        return false;
  }
  return TsxVariableRenderRow::valid();
}
