/*
 * Implements the configuration's setters, the inherited lookup of quantitative accounting, the
 * deep copy between configurations and the process-wide factory slot. Each setter ignores a value
 * equal to the current one; otherwise it stores the value and fires the change event with the
 * property it touched, so the owner row reacts once per real change. The external ID setter
 * instead hands the old text to the owner, which re-keys the grid's index. Get returns the
 * installed factory, or else a static base factory that makes plain configurations.
 */
#include "money/sxCategoryRowConfig.h"

using CFP = TsxCategoryRowConfigProperty;

// With no handler set (before the row wires one, or after its destructor clears it) changes are
// stored without telling anyone.
void TsxCategoryRowConfig::DoConfigChanged(TsxCategoryRowConfigProperty AChangedProperty)
{
  if (FOnConfigChanged)
    FOnConfigChanged(this, AChangedProperty);
}

void TsxCategoryRowConfig::SetHidden(bool AValue)
{
  if (AValue == FHidden)
    return;
  FHidden = AValue;
  DoConfigChanged(CFP::cfpHidden);
}

void TsxCategoryRowConfig::SetDescr(const QString& AValue)
{
  if (AValue == FDescr)
    return;
  FDescr = AValue;
  DoConfigChanged(CFP::cfpDescr);
}

TsxRequiredAttribute TsxCategoryRowConfig::QuantitativeAccounting() const
{
  // The own value wins unless it is reqUnknown; without an owner there is no parent to ask.
  // Example: own, parent and grandparent values unknown, unknown and set: each call recurses one
  // level up and the grandparent's value comes back. A non-configurable parent answers null and
  // the unknown stays.
  if (FQuantitativeAccounting != TsxRequiredAttribute::reqUnknown || !FOwner)
    return FQuantitativeAccounting;
  const TsxCategoryRowConfig* config = FOwner->ParentRowConfig();
  return config ? config->QuantitativeAccounting() : FQuantitativeAccounting;
}

void TsxCategoryRowConfig::SetQuantitativeAccounting(TsxRequiredAttribute AValue)
{
  if (AValue == FQuantitativeAccounting)
    return;
  FQuantitativeAccounting = AValue;
  DoConfigChanged(CFP::cfpQuantitativeAccounting);
}

void TsxCategoryRowConfig::SetExternalIDInfo(const QString& AValue)
{
  if (AValue == FExternalIDInfo)
    return;
  // The old text is kept so that the owner can compute the old GUID and move the index entry from
  // it to the new one.
  const QString old = FExternalIDInfo;
  FExternalIDInfo = AValue;
  if (FOwner)
    FOwner->ExternalIDInfoChanged(this, old);
}

void TsxCategoryRowConfig::SetTitle(const QString& AValue)
{
  if (AValue == FTitle)
    return;
  FTitle = AValue;
  DoConfigChanged(CFP::cfpTitle);
}

void TsxCategoryRowConfig::SetParentID(const QUuid& AValue)
{
  if (AValue == FParentID)
    return;
  FParentID = AValue;
  DoConfigChanged(CFP::cfpParent);
}

void TsxCategoryRowConfig::SetConfigurableProperties(TsxCategoryRowConfigProperties AValue)
{
  if (AValue == FConfigurableProperties)
    return;
  FConfigurableProperties = AValue;
  // A set of properties is no single property, so the event carries cfpUnknown and the row only
  // marks itself changed.
  DoConfigChanged(CFP::cfpUnknown);
}

void TsxCategoryRowConfig::SetSortIndex(int AValue)
{
  if (AValue == FSortIndex)
    return;
  FSortIndex = AValue;
  DoConfigChanged(CFP::cfpSortIndex);
}

void TsxCategoryRowConfig::AssignTo(TsxCategoryRowConfig& ADest) const
{
  // Without this guard, copying onto itself would fire nothing useful and only cost setter calls.
  if (&ADest == this)
    return;
  // Going through ADest's setters makes ADest fire one event for each value that differs, so its
  // row follows each one.
  ADest.SetTitle(FTitle);
  ADest.SetDescr(FDescr);
  ADest.SetHidden(FHidden);
  ADest.SetSortIndex(FSortIndex);
  // Written directly so that no cfpParent event fires and the destination row is not moved under
  // another parent.
  ADest.FParentID = FParentID;
  ADest.SetExternalIDInfo(FExternalIDInfo);
  // The field is copied, not the getter's result, so an inherited value is not frozen into ADest.
  ADest.SetQuantitativeAccounting(FQuantitativeAccounting);
  ADest.SetConfigurableProperties(FConfigurableProperties);
}

// --- the factory ---------------------------------------------------------------------------

std::unique_ptr<TsxCategoryRowConfig> TsxCategoryRowConfigFactory::CreateFor(IsxCategoryRowConfigOwner* ARow)
{
  return std::make_unique<TsxCategoryRowConfig>(ARow);
}

namespace {

std::unique_ptr<TsxCategoryRowConfigFactory>& InstalledFactory()
{
  // The slot is created on the first call and owns the installed factory.
  static std::unique_ptr<TsxCategoryRowConfigFactory> factory;
  return factory;
}

} // namespace

namespace sxCategoryRowConfigFactory {

TsxCategoryRowConfigFactory& Get()
{
  // The base factory serves whenever nothing is installed, including after Install(nullptr) or
  // reset.
  static TsxCategoryRowConfigFactory base;
  std::unique_ptr<TsxCategoryRowConfigFactory>& installed = InstalledFactory();
  return installed ? *installed : base;
}

void Install(std::unique_ptr<TsxCategoryRowConfigFactory> AFactory)
{
  // The factory installed before is destroyed here, so a reference Get returned for it must not be
  // kept across Install or reset.
  InstalledFactory() = std::move(AFactory);
}

void reset()
{
  InstalledFactory().reset();
}

} // namespace sxCategoryRowConfigFactory
