#pragma once
// A money category row that the user configures: a configuration of its own (title,
// hidden, description, sort index, parent), the configuration mode in which its children
// show check boxes, the flags that say where the category came from and whether it was
// removed, and the values last used in the operation dialog for it.

#include "core/sxCommonTypes.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxIEntity.h"
#include "money/sxMoneyCategoryRow.h"

#include <functional>
#include <memory>

class TsxConfigurableMoneyCategoryRow;

using TsxOnCurrencyIDChanged = std::function<void(TsxConfigurableMoneyCategoryRow* ASender, int ARowIndex)>;

// A grid that finds its categories by external ID through an index: its rows report each
// change of their external ID.
class IsxCategoryExternalIDIndex
{
public:
  virtual ~IsxCategoryExternalIDIndex() = default;
  virtual void CategoryExternalIDChanged(TsxConfigurableMoneyCategoryRow* ARow, const QUuid& AOldID,
                                         const QUuid& ANewID) = 0;
};

// The values last used in the operation dialog for one category; all zero when made.
class TsxMoneyCategoryLastUsedInfo
{
public:
  TsxOperationEditLastUsedData Data;
};

class TsxConfigurableMoneyCategoryRow : public TsxMoneyCategoryRow,
                                        public IsxConfigurableEntityInstance,
                                        public IsxCategoryRowConfigOwner
{
public:
  TsxConfigurableMoneyCategoryRow();
  ~TsxConfigurableMoneyCategoryRow() override;
  const char* className() const override { return "TsxConfigurableMoneyCategoryRow"; }

  // --- user configuration ---
  // Made on first use through the installed factory; null only while the row goes.
  TsxCategoryRowConfig* UserConfig();
  // Takes AValue (which belongs to this row from now on) in place of the configuration.
  void SetUserConfig(std::unique_ptr<TsxCategoryRowConfig> AValue);
  bool HasUserConfig() const { return FUserConfig != nullptr; }
  // The configuration's title when it has one, else the row's stored title.
  QString UserDefinedTitle() override;
  void SetUserDefinedTitle(const QString& AValue) override;
  TsxCategoryRowConfigProperties ConfigurableProperties() const;
  // An empty set makes no configuration.
  void SetConfigurableProperties(TsxCategoryRowConfigProperties AValue);

  // --- external identification ---
  // The configuration's external ID text as a GUID; the zero GUID without a configuration or
  // for text that is not a braced GUID.
  QUuid ExternalID() const;
  static QUuid ExternalIDOf(const QString& AExternalIDInfo);
  // --- IsxCategoryRowConfigOwner ---
  TsxConfigurableMoneyCategoryRow* ConfiguredRow() override { return this; }
  TsxCategoryRowConfig* ParentRowConfig() override;
  // Called by the row's configuration when its external ID text changed from AOld.
  void ExternalIDInfoChanged(const TsxCategoryRowConfig* AConfig, const QString& AOld) override;

  // --- origin ---
  bool OfficiallyAdded() const override { return FOfficiallyAdded; }
  void SetOfficiallyAdded(bool AValue) { FOfficiallyAdded = AValue; }
  bool UserbyAdded() const override { return FUserbyAdded; }
  void SetUserbyAdded(bool AValue) { FUserbyAdded = AValue; }
  bool OfficiallyRemoved() const { return FOfficiallyRemoved; }
  void SetOfficiallyRemoved(bool AValue);
  bool UserbyRemoved() const { return FUserbyRemoved; }
  // Removing (true) outside a reload needs the grid's consent; refused silently.
  void SetUserbyRemoved(bool AValue);
  // Configurable children the user added and nobody removed.
  int UserbyAddedChildRowsCount() const;

  // --- IsxConfigurableEntityInstance ---
  bool IsConfigurated() const override { return FIsConfigurated; }
  void InitConfigurator() override;
  void SaveConfigurator() override;
  void InitGroupConfigurator() override;
  void SaveGroupConfigurator() override;
  // No children, no references, and hidden by the user.
  bool IsRemovable() const override;
  bool IsShown() const override;
  bool IsAvailable() const override;
  bool HasParentEntity() const override { return HasParentRow(); }
  bool HasChildEntities() const override { return HasChildRows(); }
  IsxEntityProperties* GetUserConfigProperties() override { return UserConfig(); }
  bool IsInUse() const { return InternalLinksCount() > 0; }

  // --- last-used values ---
  // The stored record, or the all-zero one.
  TsxOperationEditLastUsedData LastUsed() const;
  // Stored only when the sub-category, account, currency or attributes differ.
  void SetLastUsed(const TsxOperationEditLastUsedData& AValue);

  void SetOnCurrencyIDChanged(const TsxOnCurrencyIDChanged& AValue) { FOnCurrencyIDChanged = AValue; }

  // --- row hooks ---
  void InitDefaults() override;
  void EndCreating() override;
  bool IsHidden() const override;
  void CheckHeaderValueType() override;
  void Loaded() override;

protected:
  // The configuration changed: the row follows.
  virtual void UserConfigChanged(TsxCategoryRowConfig* ASender, TsxCategoryRowConfigProperty AChangedProperty);
  // Adds the description to the title text of node 0 in configuration mode.
  virtual void DecorateTitle(TsxCustomNode* ANode, QString& AText);
  // What the user may configure; the base gives node 0 its menu button.
  virtual void InitConfigurableProperties();
  void CurrencyIDChanged() override;

  bool HiddenByConfig() const { return FUserConfig && FUserConfig->Hidden(); }
  bool IsGridReloaded() const;

private:
  // The text of node 0: the title, decorated in configuration mode.
  void TitleNodeText(TsxCustomNode* ANode, QString& AText);
  void ReportExternalIDChange(const QUuid& AOld, const QUuid& ANew);
  void SetCheckState(bool AHidden);

  // Configuration and last-used values, made on first need
  std::unique_ptr<TsxCategoryRowConfig> FUserConfig;
  std::unique_ptr<TsxMoneyCategoryLastUsedInfo> FLastUsed;
  TsxOnCurrencyIDChanged FOnCurrencyIDChanged;
  // Mode and origin
  bool FIsConfigurated = false;
  bool FOfficiallyAdded = false;
  bool FOfficiallyRemoved = false;
  bool FUserbyAdded = false;
  bool FUserbyRemoved = false;
};
