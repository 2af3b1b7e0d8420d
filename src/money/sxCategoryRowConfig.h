#pragma once
// The user's configuration of one category row: a title of their own, whether the category
// is hidden, a description, a sort index, quantitative accounting, a parent, an external
// identification, and which of these the user may change. Every setter that changes a value
// tells the row (OnConfigChanged), so the row follows at once.
//
// The configuration belongs to its row. The classes for tags, tag groups, holdings and the
// other entities are made by the factory the application installs at start-up
// (sxCategoryRowConfigFactory); without one, rows get the plain configuration.

#include "core/sxCommonTypes.h"
#include "money/sxIEntity.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class TsxCategoryRowConfig;
class TsxConfigurableMoneyCategoryRow;

// What a configuration asks of the row that owns it (the configurable row answers), so that
// the configuration needs nothing of the row's class.
class IsxCategoryRowConfigOwner
{
public:
  virtual ~IsxCategoryRowConfigOwner() = default;
  // The row itself.
  virtual TsxConfigurableMoneyCategoryRow* ConfiguredRow() = 0;
  // The configuration of the parent row when that row is configurable (made on first use);
  // null otherwise.
  virtual TsxCategoryRowConfig* ParentRowConfig() = 0;
  // The configuration's external ID text changed from AOld.
  virtual void ExternalIDInfoChanged(const TsxCategoryRowConfig* AConfig, const QString& AOld) = 0;
};

using TsxCategoryRowConfigChangedEvent =
  std::function<void(TsxCategoryRowConfig* ASender, TsxCategoryRowConfigProperty AChangedProperty)>;

class TsxCategoryRowConfig : public IsxConfigurableEntityPropertiesEx
{
public:
  explicit TsxCategoryRowConfig(IsxCategoryRowConfigOwner* AOwner) : FOwner(AOwner) {}
  ~TsxCategoryRowConfig() override = default;
  TsxCategoryRowConfig(const TsxCategoryRowConfig&) = delete;
  TsxCategoryRowConfig& operator=(const TsxCategoryRowConfig&) = delete;

  TsxConfigurableMoneyCategoryRow* Owner() const { return FOwner ? FOwner->ConfiguredRow() : nullptr; }

  // IsxConfigurableEntityPropertiesEx
  bool Hidden() const override { return FHidden; }
  void SetHidden(bool AValue) override;
  QString Descr() const override { return FDescr; }
  void SetDescr(const QString& AValue) override;
  // The own value, or while it is unknown, the parent row's.
  TsxRequiredAttribute QuantitativeAccounting() const override;
  void SetQuantitativeAccounting(TsxRequiredAttribute AValue) override;
  QString ExternalIDInfo() const override { return FExternalIDInfo; }
  // Stored without an event; the owner row's grid re-indexes the row by its external ID.
  void SetExternalIDInfo(const QString& AValue) override;
  QString Title() const override { return FTitle; }
  void SetTitle(const QString& AValue) override;
  QUuid ParentID() const override { return FParentID; }
  void SetParentID(const QUuid& AValue) override;
  TsxCategoryRowConfigProperties ConfigurableProperties() const override { return FConfigurableProperties; }
  void SetConfigurableProperties(TsxCategoryRowConfigProperties AValue) override;

  int SortIndex() const { return FSortIndex; }
  void SetSortIndex(int AValue);
  TsxRequiredAttribute OwnQuantitativeAccounting() const { return FQuantitativeAccounting; }

  const TsxCategoryRowConfigChangedEvent& OnConfigChanged() const { return FOnConfigChanged; }
  void SetOnConfigChanged(const TsxCategoryRowConfigChangedEvent& AValue) { FOnConfigChanged = AValue; }

  // Copies every value into ADest through its setters (the parent ID without an event).
  virtual void AssignTo(TsxCategoryRowConfig& ADest) const;
  // Copy the configuration from and to the row; the entity configurations fill them.
  virtual void GetFromGridRow() {}
  virtual void SetToGridRow() {}

protected:
  // Fires OnConfigChanged; derived configurations call it for the properties they add.
  void DoConfigChanged(TsxCategoryRowConfigProperty AChangedProperty);

private:
  IsxCategoryRowConfigOwner* FOwner;
  TsxCategoryRowConfigChangedEvent FOnConfigChanged;
  QString FTitle;
  QString FDescr;
  QString FExternalIDInfo;
  QUuid FParentID;
  int FSortIndex = 0;
  TsxCategoryRowConfigProperties FConfigurableProperties;
  TsxRequiredAttribute FQuantitativeAccounting = TsxRequiredAttribute::reqUnknown;
  bool FHidden = false;
};

// Makes the configuration of a row. The base factory makes the plain configuration.
class TsxCategoryRowConfigFactory
{
public:
  virtual ~TsxCategoryRowConfigFactory() = default;
  virtual std::unique_ptr<TsxCategoryRowConfig> CreateFor(IsxCategoryRowConfigOwner* ARow);
};

// The factory rows use, installed by the application at start-up.
namespace sxCategoryRowConfigFactory {
// The installed factory, or the base factory when none is installed.
TsxCategoryRowConfigFactory& Get();
// Takes AFactory; null puts the base factory back.
void Install(std::unique_ptr<TsxCategoryRowConfigFactory> AFactory);
void reset();
} // namespace sxCategoryRowConfigFactory
