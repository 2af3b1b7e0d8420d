/*
 * Implements the configurable category row: a user configuration made lazily through the installed
 * factory and wired back to the row by a change handler, an external ID kept in the owning grid's
 * index, flags for rows added or removed officially or by the user, configuration mode with a
 * check box on the title node, the hiding and availability rules, and last-used edit values kept
 * in a record made on the first real change. A change to the configuration flows from its setter
 * through DoConfigChanged to UserConfigChanged, which retitles, re-sorts, re-checks or re-parents
 * the row. The title node asks TitleNodeText for its text whenever it is drawn.
 */
#include "money/sxConfigurableMoneyCategoryRow.h"

#include "core/sxGUIDRoutines.h"
#include "grid/sxCustomNode.h"
#include "grid/sxIVisualGrid.h"

namespace {

using CFP = TsxCategoryRowConfigProperty;
using GS = TsxGridStates;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;

// The appointment code of placeholder rows and the description that means "none".
const QByteArray DummyCode = QByteArrayLiteral("Dummy");
// A description equal to this is treated as none and never appended to the title.
const QString DummyDescr = QStringLiteral("Dummy");

void AddButton(TsxCustomNode* ANode, TsxVisualNodeButton AButton, TsxVisualNodeButtonState AState)
{
  TsxVisualNodeButtons buttons = ANode->Buttons();
  buttons.Include(AButton);
  ANode->SetButtons(buttons);
  // The state is set after the button is included, so that the node has the button to hold it.
  ANode->SetButtonStates(AButton, AState);
}

void RemoveButton(TsxCustomNode* ANode, TsxVisualNodeButton AButton)
{
  TsxVisualNodeButtons buttons = ANode->Buttons();
  buttons.Exclude(AButton);
  ANode->SetButtons(buttons);
}

} // namespace

TsxConfigurableMoneyCategoryRow::TsxConfigurableMoneyCategoryRow() = default;

TsxConfigurableMoneyCategoryRow::~TsxConfigurableMoneyCategoryRow()
{
  // Nothing may reach this row through its title hook or its configuration any more.
  if (TsxCustomNode* node = GetNode(0))
    node->SetOnGetText(nullptr);
  // Cleared before the configuration goes so that no handler can reach a row being destroyed.
  FOnCurrencyIDChanged = nullptr;
  if (FUserConfig)
    FUserConfig->SetOnConfigChanged(nullptr);
  FUserConfig.reset();
  FLastUsed.reset();
}

bool TsxConfigurableMoneyCategoryRow::IsGridReloaded() const
{
  IsxVisualGrid* grid = OwnerGrid();
  // Without a grid the row counts as not reloaded and reacts to changes at once.
  return grid && grid->IsReloaded();
}

// --- user configuration --------------------------------------------------------------------

TsxCategoryRowConfig* TsxConfigurableMoneyCategoryRow::UserConfig()
{
  // During destruction no configuration is made, so callers must expect null.
  if (!FUserConfig && !IsDestroying())
    SetUserConfig(sxCategoryRowConfigFactory::Get().CreateFor(this));
  return FUserConfig.get();
}

void TsxConfigurableMoneyCategoryRow::SetUserConfig(std::unique_ptr<TsxCategoryRowConfig> AValue)
{
  // Two unique_ptrs compare equal only when both are null, so this only skips setting null over
  // null.
  if (AValue == FUserConfig)
    return;
  // The old ID is read before the swap so that the index can move the row from the old key to the
  // new one.
  const QUuid oldID = ExternalID();
  if (FUserConfig)
    FUserConfig->SetOnConfigChanged(nullptr);
  FUserConfig = std::move(AValue);
  if (FUserConfig)
    FUserConfig->SetOnConfigChanged([this](TsxCategoryRowConfig* ASender, TsxCategoryRowConfigProperty AProperty) {
      UserConfigChanged(ASender, AProperty);
    });
  ReportExternalIDChange(oldID, ExternalID());
}

QUuid TsxConfigurableMoneyCategoryRow::ExternalIDOf(const QString& AExternalIDInfo)
{
  QUuid id;
  // Empty or unparseable text gives the null GUID, which RowByExternalID treats as no ID.
  if (AExternalIDInfo.isEmpty() || !sxGUIDRoutines::TryStringToGUID(AExternalIDInfo, id))
    return QUuid();
  return id;
}

QUuid TsxConfigurableMoneyCategoryRow::ExternalID() const
{
  // Reading the ID never creates a configuration.
  return FUserConfig ? ExternalIDOf(FUserConfig->ExternalIDInfo()) : QUuid();
}

TsxCategoryRowConfig* TsxConfigurableMoneyCategoryRow::ParentRowConfig()
{
  auto* parent = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ParentRow());
  // Asking for the parent's configuration creates it when the parent has none yet.
  return parent ? parent->UserConfig() : nullptr;
}

void TsxConfigurableMoneyCategoryRow::ExternalIDInfoChanged(const TsxCategoryRowConfig* AConfig, const QString& AOld)
{
  // A configuration that is not (or no longer) the row's own changes no key of the row.
  if (!AConfig || AConfig != FUserConfig.get())
    return;
  // The old text is parsed the same way, so a change between two texts that both fail to parse
  // reports nothing.
  ReportExternalIDChange(ExternalIDOf(AOld), ExternalID());
}

void TsxConfigurableMoneyCategoryRow::ReportExternalIDChange(const QUuid& AOld, const QUuid& ANew)
{
  if (AOld == ANew)
    return;
  // Only a grid that keeps an external ID index is told.
  if (auto* index = dynamic_cast<IsxCategoryExternalIDIndex*>(OwnerGrid()))
    index->CategoryExternalIDChanged(this, AOld, ANew);
}

QString TsxConfigurableMoneyCategoryRow::UserDefinedTitle()
{
  // An empty user title falls back to the stored title.
  if (FUserConfig && !FUserConfig->Title().isEmpty())
    return FUserConfig->Title();
  return StoredTitle();
}

void TsxConfigurableMoneyCategoryRow::SetUserDefinedTitle(const QString& AValue)
{
  if (TsxCategoryRowConfig* config = UserConfig())
    config->SetTitle(AValue);
}

TsxCategoryRowConfigProperties TsxConfigurableMoneyCategoryRow::ConfigurableProperties() const
{
  return FUserConfig ? FUserConfig->ConfigurableProperties() : TsxCategoryRowConfigProperties();
}

void TsxConfigurableMoneyCategoryRow::SetConfigurableProperties(TsxCategoryRowConfigProperties AValue)
{
  // An empty set is not worth creating a configuration for.
  if (AValue.IsEmpty() && !FUserConfig)
    return;
  if (TsxCategoryRowConfig* config = UserConfig())
    config->SetConfigurableProperties(AValue);
}

void TsxConfigurableMoneyCategoryRow::UserConfigChanged(TsxCategoryRowConfig* ASender,
                                                        TsxCategoryRowConfigProperty AChangedProperty)
{
  // Read once, so each branch below decides with the same reload state.
  const bool reloaded = IsGridReloaded();
  IsxVisualGrid* grid = OwnerGrid();
  if (!reloaded)
    SetChanged();
  switch (AChangedProperty) {
  case CFP::cfpTitle: {
    const QString title = ASender ? ASender->Title() : QString();
    // An empty user title means none: the stored title stays and shows again.
    if (title.isEmpty() || StoredTitle() == title)
      TitleChanged(); // SetTitle does nothing then, but the paths still follow the new title
    else
      SetTitle(title);
    break;
  }
  case CFP::cfpHidden:
  case CFP::cfpSortIndex:
    // In the mode the row stays where it is and shown, so only its check box follows the
    // configuration; outside it the row is re-sorted among its siblings and repainted.
    if (FIsConfigurated) {
      TsxCustomNode* node = GetNode(0);
      if (node && node->HasButton(VB::nbnCheck)) {
        SetCheckState(HiddenByConfig());
        if (!reloaded) {
          node->SetChanged();
          SetChanged();
        }
      }
    } else if (!reloaded) {
      SetPositionInvalidated();
      if (TsxTreeRow* parent = ParentRow())
        parent->ChildRows()->Sort();
      // Only hiding, not showing or re-sorting, takes the focus away from the row.
      if (AChangedProperty == CFP::cfpHidden && HiddenByConfig() && grid)
        grid->ReleaseFocusFromVisualRow(VisualIndex());
      if (grid && !grid->IsNonInteractive())
        grid->DoPaint();
    }
    break;
  case CFP::cfpParent: {
    TsxCustomRow* parent = nullptr;
    // A null or unknown parent ID, a found row that is no tree row, or a missing grid all leave
    // the row without a parent.
    if (grid && ASender && !ASender->ParentID().isNull())
      parent = grid->GetRowByID(ASender->ParentID());
    SetParentRow(dynamic_cast<TsxTreeRow*>(parent));
    break;
  }
  // Other properties, such as cfpUnknown or cfpDescr, only mark the row changed.
  default: break;
  }
}

// --- origin --------------------------------------------------------------------------------

void TsxConfigurableMoneyCategoryRow::SetOfficiallyRemoved(bool AValue)
{
  if (AValue == FOfficiallyRemoved)
    return;
  FOfficiallyRemoved = AValue;
  IsxVisualGrid* grid = OwnerGrid();
  // During a reload the grid is not resized for each row.
  if (grid && !grid->IsReloaded()) {
    SetPositionInvalidated();
    grid->GridResized();
  }
}

void TsxConfigurableMoneyCategoryRow::SetUserbyRemoved(bool AValue)
{
  if (AValue == FUserbyRemoved)
    return;
  IsxVisualGrid* grid = OwnerGrid();
  const bool reloaded = grid && grid->IsReloaded();
  // Clearing is always allowed; setting needs the grid's consent unless there is no grid or it is
  // reloading. When the grid refuses, the flag stays false and no removal is reported.
  if (!AValue || !grid || reloaded || grid->CanDeleteRow(GetIndex()))
    FUserbyRemoved = AValue;
  if (FUserbyRemoved && grid)
    grid->RowRemoving(GetIndex());
  if (grid && !reloaded) {
    SetPositionInvalidated();
    grid->GridResized();
  }
}

int TsxConfigurableMoneyCategoryRow::UserbyAddedChildRowsCount() const
{
  int count = 0;
  // Counts direct children added by the user and not removed officially or by the user.
  for (int i = ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<const TsxConfigurableMoneyCategoryRow*>(ChildRow(i)))
      if (child->FUserbyAdded && !child->FUserbyRemoved && !child->FOfficiallyRemoved)
        ++count;
  return count;
}

// --- configuration mode --------------------------------------------------------------------

void TsxConfigurableMoneyCategoryRow::SetCheckState(bool AHidden)
{
  if (TsxCustomNode* node = GetNode(0))
    node->SetButtonStates(VB::nbnCheck, AHidden ? VBS::nbsOff : VBS::nbsOn);
}

void TsxConfigurableMoneyCategoryRow::InitConfigurator()
{
  // The flag is set even with nothing configurable, so that IsHidden and IsAvailable treat the row
  // as in the mode although it gets no check box.
  FIsConfigurated = true;
  const TsxCategoryRowConfigProperties properties = ConfigurableProperties();
  if (properties.IsEmpty())
    return;
  if (properties.Contains(CFP::cfpHidden))
    if (TsxCustomNode* node = GetNode(0))
      AddButton(node, VB::nbnCheck, HiddenByConfig() ? VBS::nbsOff : VBS::nbsOn);
  if (!IsGridReloaded()) {
    SetChanged();
    SetPositionInvalidated();
  }
}

void TsxConfigurableMoneyCategoryRow::SaveConfigurator()
{
  // Cleared first, so that the cfpHidden event fired below takes the branch outside the mode: the
  // row is re-sorted and a newly hidden row loses the focus.
  FIsConfigurated = false;
  TsxCustomNode* node = GetNode(0);
  if (node && node->HasButton(VB::nbnCheck)) {
    // The state is read before the button is removed.
    const bool hidden = node->GetButtonStates(VB::nbnCheck) == VBS::nbsOff;
    // A top-level row commits nothing, but its check box goes all the same: it has no
    // meaning outside the configuration mode.
    RemoveButton(node, VB::nbnCheck);
    if (HasParentRow() && ConfigurableProperties().Contains(CFP::cfpHidden))
      if (TsxCategoryRowConfig* config = UserConfig())
        config->SetHidden(hidden);
  }
  if (!IsGridReloaded()) {
    SetChanged();
    SetPositionInvalidated();
  }
}

void TsxConfigurableMoneyCategoryRow::InitGroupConfigurator()
{
  // A row already in the mode is neither re-entered nor expanded again, but its children are
  // always visited.
  if (!FIsConfigurated) {
    InitConfigurator();
    SetCollapsed(false);
  }
  for (int i = ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ChildRow(i)))
      child->InitGroupConfigurator();
}

void TsxConfigurableMoneyCategoryRow::SaveGroupConfigurator()
{
  if (FIsConfigurated)
    SaveConfigurator();
  for (int i = ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ChildRow(i)))
      child->SaveGroupConfigurator();
}

// --- availability --------------------------------------------------------------------------

bool TsxConfigurableMoneyCategoryRow::IsRemovable() const
{
  // Only a leaf that nothing refers to and that the configuration hides may be removed.
  return !HasChildRows() && InternalLinksCount() <= 0 && HiddenByConfig();
}

bool TsxConfigurableMoneyCategoryRow::IsShown() const
{
  if (!Visible())
    return false;
  // A visible row is shown unless the configuration hides it and IsHidden agrees, which outside
  // the mode it always does.
  return !(HiddenByConfig() && IsHidden());
}

bool TsxConfigurableMoneyCategoryRow::IsAvailable() const
{
  if (!TsxMoneyCategoryRow::IsAvailable())
    return false;
  // In the mode a row hidden by its configuration stays available, so the user can check it again.
  if (HiddenByConfig() && !FIsConfigurated)
    return false;
  if (FOfficiallyRemoved || FUserbyRemoved)
    return false;
  const TsxCategoryRow* parent = ParentCategory();
  // Availability is checked up the parent chain, so an unavailable parent takes its whole subtree
  // with it.
  return !parent || parent->IsAvailable();
}

bool TsxConfigurableMoneyCategoryRow::IsHidden() const
{
  // Rows with the Dummy appointment code are always hidden.
  return TsxMoneyCategoryRow::IsHidden() || (HiddenByConfig() && !FIsConfigurated) || FUserbyRemoved ||
         FOfficiallyRemoved || Appointment() == DummyCode;
}

// --- last-used values ----------------------------------------------------------------------

TsxOperationEditLastUsedData TsxConfigurableMoneyCategoryRow::LastUsed() const
{
  return FLastUsed ? FLastUsed->Data : TsxOperationEditLastUsedData();
}

void TsxConfigurableMoneyCategoryRow::SetLastUsed(const TsxOperationEditLastUsedData& AValue)
{
  // Only these four fields are compared; an equal value creates no record.
  const TsxOperationEditLastUsedData current = LastUsed();
  if (AValue.SubCategoryID == current.SubCategoryID && AValue.AccountID == current.AccountID &&
      AValue.CurrencyID == current.CurrencyID && AValue.Attributes == current.Attributes)
    return;
  // Made on the first differing value; until then LastUsed returns default data.
  if (!FLastUsed)
    FLastUsed = std::make_unique<TsxMoneyCategoryLastUsedInfo>();
  FLastUsed->Data = AValue;
}

// --- row hooks -----------------------------------------------------------------------------

void TsxConfigurableMoneyCategoryRow::InitDefaults()
{
  TsxMoneyCategoryRow::InitDefaults();
  FIsConfigurated = false;
  FOfficiallyAdded = false;
  FOfficiallyRemoved = false;
  FUserbyAdded = false;
  FUserbyRemoved = false;
  if (TsxCustomNode* node = GetNode(0))
    node->SetOnGetText([this](TsxCustomNode* ANode, QString& AText) { TitleNodeText(ANode, AText); });
}

void TsxConfigurableMoneyCategoryRow::TitleNodeText(TsxCustomNode* ANode, QString& AText)
{
  if (IsxVisualGrid* grid = OwnerGrid()) {
    const TsxGridState state = grid->RefreshGridState();
    // While the grid is cleaning, loading or saving, the text is left as the node passed it in.
    if (state.Contains(GS::gsCleaning) || state.Contains(GS::gsLoading) || state.Contains(GS::gsSaving))
      return;
  }
  AText = UserDefinedTitle();
  const TsxCategoryRowConfigProperties properties = ConfigurableProperties();
  // Decoration is tried only when the description or the currency is configurable.
  if (properties.Contains(CFP::cfpDescr) || properties.Contains(CFP::cfpCurrency))
    DecorateTitle(ANode, AText);
}

void TsxConfigurableMoneyCategoryRow::DecorateTitle(TsxCustomNode* /*ANode*/, QString& AText)
{
  // The description is shown only in the mode and only when a configuration exists.
  if (!FIsConfigurated || !FUserConfig)
    return;
  const QString descr = FUserConfig->Descr();
  // Example: title "Food" with description "food" matches ignoring case and stays "Food"; with
  // "Groceries" it becomes "Food (Groceries)".
  if (descr.isEmpty() || descr == DummyDescr || QString::compare(descr, AText, Qt::CaseInsensitive) == 0)
    return;
  AText += QStringLiteral(" (") + descr + QStringLiteral(")");
}

void TsxConfigurableMoneyCategoryRow::InitConfigurableProperties()
{
  if (TsxCustomNode* node = GetNode(0))
    AddButton(node, VB::nbnMenu, VBS::nbsOn);
}

void TsxConfigurableMoneyCategoryRow::EndCreating()
{
  InitConfigurableProperties();
  TsxMoneyCategoryRow::EndCreating();
}

void TsxConfigurableMoneyCategoryRow::CheckHeaderValueType()
{
  // A header gets the empty set, which creates no configuration when the row has none yet.
  if (IsHeader())
    SetConfigurableProperties(TsxCategoryRowConfigProperties());
  TsxMoneyCategoryRow::CheckHeaderValueType();
}

void TsxConfigurableMoneyCategoryRow::Loaded()
{
  IsxVisualGrid* grid = OwnerGrid();
  // The configuration pulls its values from the row unless the grid is cleared; the grid is told
  // the row is loaded either way.
  if (grid && !grid->IsCleared())
    if (TsxCategoryRowConfig* config = UserConfig())
      config->GetFromGridRow();
  if (grid)
    grid->RowLoaded(this);
}

void TsxConfigurableMoneyCategoryRow::CurrencyIDChanged()
{
  TsxMoneyCategoryRow::CurrencyIDChanged();
  // The handler gets the row and its index after the base class has handled the change.
  if (FOnCurrencyIDChanged)
    FOnCurrencyIDChanged(this, GetIndex());
}
