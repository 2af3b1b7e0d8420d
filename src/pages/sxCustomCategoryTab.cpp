/*
 * Builds a tab that mirrors one category row: while the row is still listed, its title,
 * appointment, colour and ID are read live from the row, and afterwards from a snapshot that
 * TakeRowValues keeps. AfterConstruction attaches an entity instance to the row's entity. That
 * instance's property-changed and removed events call CategoryChanged and CategoryRemoved.
 * ReleaseEntityInstance detaches those events and unregisters the instance, and it runs again from
 * the destructor. SetupFilter asks the source operations grid for a filter that writes into the
 * tab's own grid, and TabActivated finishes any pending refresh of that filter before the base
 * activation runs.
 */
#include "pages/sxCustomCategoryTab.h"

#include "core/sxNotificatorClass.h"
#include "grid/sxVisualGridColumns.h"
#include "grid/sxWinGraphicControl.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxEntity.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyEntity.h"
#include "money/sxMoneyOperations.h"
#include "pages/sxBindManager.h"

#include <exception>

namespace {

QString TitleOf(TsxMoneyCategoryRow* ARow)
{
  // The base constructor's arguments must be computed in the initializer list, so a null row
  // yields an empty title here.
  return ARow ? ARow->Title() : QString();
}

} // namespace

// With a null ACategory the base receives colour 0, an empty appointment, an empty title and a
// null ID.
TsxCustomCategoryTab::TsxCustomCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                           TsxMoneyCategoryRow* ACategory)
  : TsxVirtualCategoryTab(AOwner, ASrcOperations, ACategory ? ACategory->Color() : 0,
                          ACategory ? ACategory->Appointment() : QByteArray(), TitleOf(ACategory),
                          ACategory ? ACategory->ID() : QUuid()),
    FCategory(ACategory)
{
  // This stays null when the row does not implement IsxMoneyCategoryValues, and CategoryValues
  // also answers null once Category() does.
  FCategoryValues = dynamic_cast<IsxMoneyCategoryValues*>(ACategory);
  // FEntityInstance is still empty here, so Category() returns FCategory as is and the snapshot is
  // filled straight from the row.
  TakeRowValues();
}

TsxCustomCategoryTab::TsxCustomCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                           const TsxCategoryTabIdentity& AIdentity)
  : TsxVirtualCategoryTab(AOwner, ASrcOperations, AIdentity.Color, AIdentity.Appointment, AIdentity.Title,
                          AIdentity.ID),
    FCategory(nullptr),
    FRowTitle(AIdentity.Title),
    FRowAppointment(TsxVirtualCategoryTab::GetAppointment()),
    FRowColor(AIdentity.Color),
    FRowID(AIdentity.ID)
{}

TsxCustomCategoryTab::~TsxCustomCategoryTab()
{
  try {
    ReleaseEntityInstance();
  } catch (const std::exception&) {
    // The watch only goes away here; nothing of it must stop the tab going.
  }
  // The filter goes only after the entity watch has been released.
  FFilter.reset();
}

void TsxCustomCategoryTab::AfterConstruction()
{
  TsxVirtualCategoryTab::AfterConstruction();
  const std::shared_ptr<IsxEntity> entity = TsxMoneyEntity::EntityOfRow(FCategory);
  // A row with no entity gets no watch, and the tab then answers from the raw row pointer or the
  // snapshot.
  if (!entity)
    return;
  // Dropping a previous instance first keeps an old watch from still calling into this tab when
  // AfterConstruction runs twice.
  ReleaseEntityInstance();
  FEntityInstance = TsxEntityInstance::Create(entity);
  // Both handlers capture this, which is why ReleaseEntityInstance clears them before the tab
  // goes.
  FEntityInstance->OnEntityPropertiesChanged = [this](const void* ASender) { CategoryChanged(ASender); };
  FEntityInstance->OnEntityRemoved = [this](const void* ASender) { CategoryRemoved(ASender); };
}

void TsxCustomCategoryTab::ReleaseEntityInstance()
{
  if (!FEntityInstance)
    return;
  // The repository keeps the instance until its entity goes: it must not call a tab that
  // is no longer there.
  FEntityInstance->ClearEvents();
  // The instance is unregistered only while both its entity and that entity's repository still
  // exist; otherwise its events are just cleared and the pointer dropped.
  if (const std::shared_ptr<IsxEntity> entity = FEntityInstance->Entity())
    if (const std::shared_ptr<IsxEntityRepository> repository = entity->GetRepository())
      repository->UnRegisterInstance(FEntityInstance);
  FEntityInstance.reset();
}

TsxMoneyCategoryRow* TsxCustomCategoryTab::Category() const
{
  // Without a row or without a watch, the stored pointer is returned unchecked.
  if (!FCategory || !FEntityInstance)
    return FCategory;
  // The entity knows whether its grid still lists the row.
  const auto entity = std::dynamic_pointer_cast<TsxMoneyEntity>(FEntityInstance->Entity());
  if (!entity)
    return FCategory;
  // Both sides are cast to TsxCustomRow* so that the pointers are compared as the same subobject.
  // Once the entity's source row is a different one, null is returned and the getters fall back to
  // the snapshot.
  return static_cast<TsxCustomRow*>(entity->SourceRow()) == static_cast<TsxCustomRow*>(FCategory) ? FCategory
                                                                                                   : nullptr;
}

void TsxCustomCategoryTab::TakeRowValues()
{
  TsxMoneyCategoryRow* row = Category();
  // Once the row is gone the snapshot is left as last taken.
  if (!row)
    return;
  FRowTitle = row->Title();
  FRowAppointment = row->Appointment();
  FRowColor = row->Color();
  FRowID = row->ID();
}

QString TsxCustomCategoryTab::GetTitle() const
{
  // Each of these getters prefers the live row and falls back to the matching FRow field, so a
  // removed row keeps its last values on screen.
  TsxMoneyCategoryRow* row = Category();
  return row ? row->Title() : FRowTitle;
}

QByteArray TsxCustomCategoryTab::GetAppointment() const
{
  TsxMoneyCategoryRow* row = Category();
  return row ? row->Appointment() : FRowAppointment;
}

TColor TsxCustomCategoryTab::GetBgColor() const
{
  TsxMoneyCategoryRow* row = Category();
  return row ? row->Color() : FRowColor;
}

QUuid TsxCustomCategoryTab::GetID() const
{
  TsxMoneyCategoryRow* row = Category();
  return row ? row->ID() : FRowID;
}

QWidget* TsxCustomCategoryTab::GetTabActiveControl()
{
  // With at least one switch the base class picks the control. Otherwise the own operations grid
  // is used, and failing that the tab itself, so focus always has a target.
  if (Toggles() && Toggles()->Count() > 0)
    return TsxVirtualCategoryTab::GetTabActiveControl();
  if (QWidget* grid = Operations())
    return grid;
  return this;
}

void TsxCustomCategoryTab::CategoryChanged(const void* ASender)
{
  // Changes the tab made itself (ASender is this) and changes that arrive after the row is gone
  // are ignored.
  if (ASender == static_cast<const void*>(this) || !Category())
    return;
  TakeRowValues();
  // The header is recoloured only when its colour differs. The toggles' underline gets the row
  // colour passed through ScaleColor with 0.9.
  if (Tsx3dStylePanel* header = Header(); header && header->BgColor() != FRowColor) {
    header->SetBgColor(FRowColor);
    header->SetColor(FRowColor);
    if (Toggles())
      Toggles()->SetUnderlineColor(ScaleColor(FRowColor, 0.9));
  }
  QLabel* label = HeaderLabel();
  // OnTitleChanged fires only when the label text really changes, so a repeated event with the
  // same title stays silent.
  if (label && label->text() != FRowTitle) {
    label->setText(FRowTitle);
    if (OnTitleChanged)
      OnTitleChanged(this);
  }
}

void TsxCustomCategoryTab::CategoryRemoved(const void*)
{
  // A second removal finds Category() null and does nothing.
  if (!Category())
    return;
  // The row goes right after its entity: the tab keeps what it showed and lets go of it.
  TakeRowValues();
  FCategory = nullptr;
  FCategoryValues = nullptr;
  // Only a parent that is a TsxWinGraphicControl and also implements IsxEntityInstanceOwner is
  // told, and it is given the snapshot's ID.
  if (auto* owner = dynamic_cast<TsxWinGraphicControl*>(parentWidget()))
    if (auto* entityOwner = dynamic_cast<IsxEntityInstanceOwner*>(owner))
      entityOwner->EntityDeleted(FRowID);
}

void TsxCustomCategoryTab::BindToMasterOps(TsxMoneyOperations* AMasterOps)
{
  TsxBindManager::BindMore(Operations(), AMasterOps);
}

void TsxCustomCategoryTab::TabActivated()
{
  // A refresh still under way finishes before the base activation shows the tab.
  if (FFilter)
    FFilter->FinishRefresh();
  TsxVirtualCategoryTab::TabActivated();
}

void TsxCustomCategoryTab::SetupFilter(TsxCustomFilterClass ATabOpsFilterClass, const QString& AFilterConditions)
{
  TsxFilteredMoneyOperations* grid = Operations();
  TsxMoneyOperations* source = SrcOperations();
  // When either grid is missing, any earlier filter is kept. Otherwise assigning the new filter
  // destroys the old one.
  if (!grid || !source)
    return;
  FFilter = source->WriteToFilter(grid, ATabOpsFilterClass, grid->FilterReader(), AFilterConditions);
}
