#pragma once
// Which edit dialog an entity gets, the converters that carry a DTO's fields between the DTO
// and a dialog's controls, and the installer that hands the real dialogs to the edit-dialog
// service.
//
// Wiring: at start, once the services exist, the program calls
//   sxEntityEditDialogs::Install(editDialogService, mainWindow, currencies);
// where currencies gives the full currency list (the portfolio exporter's
// GetCurrenciesFullList).

#include "app/sxEntityDto.h"
#include "core/sxCommonTypes.h"

#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TfrmCreateCategory;
class TsxEditDialogService;
class TsxTagsControlGrid;
class IsxEntity;

// --- converters --------------------------------------------------------------------------------
// Each works on the DTO it was built for (not owned) and a dialog; a dialog without the
// controls of the kind is passed over.

class TsxCategory_EditFormDtoConverter : public TsxCustomDtoConverter
{
public:
  using TsxCustomDtoConverter::TsxCustomDtoConverter;
  virtual void GetFromForm(TfrmCreateCategory* AForm);
  virtual void SetToForm(TfrmCreateCategory* AForm);
};

// Currency (the main currency when the DTO's is not listed) and yield.
class TsxAccount_EditFormDtoConverter : public TsxCategory_EditFormDtoConverter
{
public:
  using TsxCategory_EditFormDtoConverter::TsxCategory_EditFormDtoConverter;
  void GetFromForm(TfrmCreateCategory* AForm) override;
  void SetToForm(TfrmCreateCategory* AForm) override;
};

class TsxDeposit_EditFormDtoConverter : public TsxAccount_EditFormDtoConverter
{
public:
  using TsxAccount_EditFormDtoConverter::TsxAccount_EditFormDtoConverter;
  void GetFromForm(TfrmCreateCategory* AForm) override;
  void SetToForm(TfrmCreateCategory* AForm) override;
};

class TsxStock_EditFormDtoConverter : public TsxAccount_EditFormDtoConverter
{
public:
  using TsxAccount_EditFormDtoConverter::TsxAccount_EditFormDtoConverter;
};

// Currency (no fallback) and the current price in the yield box.
class TsxAsset_EditFormDtoConverter : public TsxCategory_EditFormDtoConverter
{
public:
  using TsxCategory_EditFormDtoConverter::TsxCategory_EditFormDtoConverter;
  void GetFromForm(TfrmCreateCategory* AForm) override;
  void SetToForm(TfrmCreateCategory* AForm) override;
};

class TsxRealty_EditFormDtoConverter : public TsxAsset_EditFormDtoConverter
{
public:
  using TsxAsset_EditFormDtoConverter::TsxAsset_EditFormDtoConverter;
};

// Currency, the rate in the yield box and the four loan values; the period is rounded to
// whole months.
class TsxLoan_EditFormDtoConverter : public TsxCategory_EditFormDtoConverter
{
public:
  using TsxCategory_EditFormDtoConverter::TsxCategory_EditFormDtoConverter;
  void GetFromForm(TfrmCreateCategory* AForm) override;
  void SetToForm(TfrmCreateCategory* AForm) override;
};

namespace sxEntityEditDialogs {

// The converter for the DTO's class, most specific first: deposit, loan, realty, stock, asset,
// account, otherwise category.
std::unique_ptr<TsxCategory_EditFormDtoConverter> ConverterFor(TsxCustomDto* ADto);

// The dialog that fits an entity of an accounting role.
enum class TsxEditDialogKind
{
  edkCategory,            // a group that is not a tag
  edkOverturnCategory,    // incomes and expenses
  edkFixedPeriodAccount,  // investments, assets, accounts and loans
  edkTag                  // tags and tag groups
};
TsxEditDialogKind DialogKindFor(std::optional<TsxAccountingRole> ARole);

using TsxCurrenciesQuery = std::function<QStringList()>;

// Makes the dialog of the kind owned by AOwner (the main window).
std::unique_ptr<TfrmCreateCategory> CreateDialog(TsxEditDialogKind AKind, QWidget* AOwner,
                                                 const TsxCurrenciesQuery& ACurrencies);

// Makes the dialog an entity is edited with (the main window's choice), owned by AOwner;
// none for an unknown role.
std::unique_ptr<TfrmCreateCategory> CreateDialog(const std::shared_ptr<IsxEntity>& AEntity, QWidget* AOwner,
                                                 const TsxCurrenciesQuery& ACurrencies);

// The items the tag dialog's box offers for AEntity: the tag groups of ATags for a tag, the
// six group types for a tag group; none for any other entity or without ATags.
QStringList TagDialogChoices(const std::shared_ptr<IsxEntity>& AEntity, TsxTagsControlGrid* ATags);

using TsxTagsQuery = std::function<TsxTagsControlGrid*()>;

// Gives the service the real dialogs, and the tag dialog its groups from the tags ATags gives.
void Install(TsxEditDialogService& AService, QWidget* AOwner, TsxCurrenciesQuery ACurrencies, TsxTagsQuery ATags = {});

} // namespace sxEntityEditDialogs
