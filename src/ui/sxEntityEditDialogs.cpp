/*
 * Carries DTO fields into and out of the entity edit dialogs, and chooses and builds the dialog
 * for an entity. Each converter's GetFromForm and SetToForm first runs its base class's version.
 * It then handles its own fields only when the DTO casts to its type and the form to the matching
 * dialog class, so title and comment are carried for every dialog. ConverterFor picks a converter
 * by the DTO's runtime class. CreateDialog maps an entity's role, through the main form's choice,
 * to a dialog class. Install registers the dialog runner and the tag choices query with the
 * edit-dialog service.
 */
#include "ui/sxEntityEditDialogs.h"

#include "ui/sxMainFormHandlers.h"

#include "app/sxEditDialogService.h"
#include "app/sxEntityProperties.h"
#include "app/sxPickerItemExporters.h"
#include "ui/frmCustomEditForm.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

// A null result means the dialog lacks the currency and yield controls; callers then stop after
// the base fields.
TfrmCreatePorfolioCategory* PortfolioForm(TfrmCreateCategory* AForm)
{
  return dynamic_cast<TfrmCreatePorfolioCategory*>(AForm);
}

TfrmCreatePortfolioFixedPeriodAccount* FixedPeriodForm(TfrmCreateCategory* AForm)
{
  return dynamic_cast<TfrmCreatePortfolioFixedPeriodAccount*>(AForm);
}

// Selects the currency; when it is not listed and AFallBack, the main currency.
void SelectCurrency(TfrmCreatePorfolioCategory* AForm, const QUuid& ACurrencyID, bool AFallBack)
{
  // Without fallback the DTO's ID is set even when the box does not list it.
  TsxCurrencyCombo* box = AForm->edtCurrency();
  if (box->ItemIndexByID(ACurrencyID) >= 0 || !AFallBack)
    box->SetItemID(ACurrencyID);
  else
    box->SetItemID(AForm->MainCurrencyID());
}

} // namespace

void TsxCategory_EditFormDtoConverter::GetFromForm(TfrmCreateCategory* AForm)
{
  // A DTO that is not a TsxEntityDto leaves the form and the DTO untouched.
  if (auto* dto = DtoAs<TsxEntityDto>()) {
    dto->FTitle = AForm->edtTitle()->text();
    // The comment is stored through StoredComment on the way in, while SetToForm writes FDescr
    // back as it is.
    dto->FDescr = sxEditForms::StoredComment(AForm->edtComment()->text());
  }
}

void TsxCategory_EditFormDtoConverter::SetToForm(TfrmCreateCategory* AForm)
{
  if (auto* dto = DtoAs<TsxEntityDto>()) {
    AForm->edtTitle()->setText(dto->FTitle);
    AForm->edtComment()->setText(dto->FDescr);
  }
}

void TsxAccount_EditFormDtoConverter::GetFromForm(TfrmCreateCategory* AForm)
{
  // The base runs first and needs no portfolio form, so title and comment are read even when the
  // currency part is skipped.
  TsxCategory_EditFormDtoConverter::GetFromForm(AForm);
  auto* dto = DtoAs<TsxAccountDto>();
  auto* form = PortfolioForm(AForm);
  if (!dto || !form)
    return;
  dto->FCurrencyID = form->edtCurrency()->ItemID();
  // The yield box holds the account's yield; the asset and loan converters use the same box for
  // price and rate.
  dto->FYield = form->edtYield()->Value();
}

void TsxAccount_EditFormDtoConverter::SetToForm(TfrmCreateCategory* AForm)
{
  TsxCategory_EditFormDtoConverter::SetToForm(AForm);
  auto* dto = DtoAs<TsxAccountDto>();
  auto* form = PortfolioForm(AForm);
  if (!dto || !form)
    return;
  // For accounts an unlisted currency falls back to the main one.
  SelectCurrency(form, dto->FCurrencyID, true);
  form->edtYield()->SetValue(dto->FYield);
}

void TsxDeposit_EditFormDtoConverter::GetFromForm(TfrmCreateCategory* AForm)
{
  // The account converter supplies currency and yield; the two check boxes are read only from a
  // fixed-period dialog.
  TsxAccount_EditFormDtoConverter::GetFromForm(AForm);
  auto* dto = DtoAs<TsxDepositDto>();
  auto* form = FixedPeriodForm(AForm);
  if (!dto || !form)
    return;
  dto->FIncomeCapitalized = form->cbxCapitalize()->isChecked();
  dto->FForceIncomeToIncomes = form->cbxForceCapitalizetionToIncomes()->isChecked();
}

void TsxDeposit_EditFormDtoConverter::SetToForm(TfrmCreateCategory* AForm)
{
  TsxAccount_EditFormDtoConverter::SetToForm(AForm);
  auto* dto = DtoAs<TsxDepositDto>();
  auto* form = FixedPeriodForm(AForm);
  if (!dto || !form)
    return;
  form->cbxCapitalize()->setChecked(dto->FIncomeCapitalized);
  form->cbxForceCapitalizetionToIncomes()->setChecked(dto->FForceIncomeToIncomes);
}

void TsxAsset_EditFormDtoConverter::GetFromForm(TfrmCreateCategory* AForm)
{
  TsxCategory_EditFormDtoConverter::GetFromForm(AForm);
  auto* dto = DtoAs<TsxAssetDto>();
  auto* form = PortfolioForm(AForm);
  if (!dto || !form)
    return;
  dto->FCurrencyID = form->edtCurrency()->ItemID();
  // The asset's current price is kept in the yield box.
  dto->FCurrentPrice = form->edtYield()->Value();
}

void TsxAsset_EditFormDtoConverter::SetToForm(TfrmCreateCategory* AForm)
{
  TsxCategory_EditFormDtoConverter::SetToForm(AForm);
  auto* dto = DtoAs<TsxAssetDto>();
  auto* form = PortfolioForm(AForm);
  if (!dto || !form)
    return;
  // No fallback here: an unlisted currency is not replaced by the main one.
  SelectCurrency(form, dto->FCurrencyID, false);
  form->edtYield()->SetValue(dto->FCurrentPrice);
}

void TsxLoan_EditFormDtoConverter::GetFromForm(TfrmCreateCategory* AForm)
{
  // A loan skips the account converter and reads its currency itself, and only from a fixed-period
  // dialog.
  TsxCategory_EditFormDtoConverter::GetFromForm(AForm);
  auto* dto = DtoAs<TsxLoanDto>();
  auto* form = FixedPeriodForm(AForm);
  if (!dto || !form)
    return;
  dto->FCurrencyID = form->edtCurrency()->ItemID();
  dto->FCreditInterest = form->edtYield()->Value();
  dto->FCreditInterestSum = form->edtYieldSum()->Value();
  dto->FCreditSum = form->edtTotalSum()->Value();
  dto->FMonthlyPaySum = form->edtPerMonthPay()->Value();
  // The period box gives a double. It is rounded, then clamped to 0..MaxLoanPeriodMonths before
  // the narrowing cast: 11.6 gives 12, and a negative value gives 0.
  const double months = std::round(form->edtPeriodLength()->Value());
  dto->FPeriodLength = static_cast<std::uint16_t>(std::clamp(months, 0.0, double(sxEditForms::MaxLoanPeriodMonths)));
}

void TsxLoan_EditFormDtoConverter::SetToForm(TfrmCreateCategory* AForm)
{
  TsxCategory_EditFormDtoConverter::SetToForm(AForm);
  auto* dto = DtoAs<TsxLoanDto>();
  auto* form = FixedPeriodForm(AForm);
  if (!dto || !form)
    return;
  SelectCurrency(form, dto->FCurrencyID, true);
  form->edtYield()->SetValue(dto->FCreditInterest);
  form->edtYieldSum()->SetValue(dto->FCreditInterestSum);
  form->edtTotalSum()->SetValue(dto->FCreditSum);
  form->edtPerMonthPay()->SetValue(dto->FMonthlyPaySum);
  // The period goes back as a whole number of months.
  form->edtPeriodLength()->SetValue(dto->FPeriodLength);
}

std::unique_ptr<TsxCategory_EditFormDtoConverter> sxEntityEditDialogs::ConverterFor(TsxCustomDto* ADto)
{
  // The casts are tried in this order, and a DTO matching several gets the first converter listed.
  // Anything matching none gets the plain category converter.
  if (dynamic_cast<TsxDepositDto*>(ADto))
    return std::make_unique<TsxDeposit_EditFormDtoConverter>(ADto);
  if (dynamic_cast<TsxLoanDto*>(ADto))
    return std::make_unique<TsxLoan_EditFormDtoConverter>(ADto);
  if (dynamic_cast<TsxRealtyDto*>(ADto))
    return std::make_unique<TsxRealty_EditFormDtoConverter>(ADto);
  if (dynamic_cast<TsxStockDto*>(ADto))
    return std::make_unique<TsxStock_EditFormDtoConverter>(ADto);
  if (dynamic_cast<TsxAssetDto*>(ADto))
    return std::make_unique<TsxAsset_EditFormDtoConverter>(ADto);
  if (dynamic_cast<TsxAccountDto*>(ADto))
    return std::make_unique<TsxAccount_EditFormDtoConverter>(ADto);
  return std::make_unique<TsxCategory_EditFormDtoConverter>(ADto);
}

sxEntityEditDialogs::TsxEditDialogKind sxEntityEditDialogs::DialogKindFor(std::optional<TsxAccountingRole> ARole)
{
  // An empty optional counts as unknown and, like any role not listed, gets the plain category
  // dialog.
  switch (ARole.value_or(TsxAccountingRole::acroUnknown)) {
    case TsxAccountingRole::acroIncome:
    case TsxAccountingRole::acroExpense:
      return TsxEditDialogKind::edkOverturnCategory;
    case TsxAccountingRole::acroInvestment:
    case TsxAccountingRole::acroAsset:
    case TsxAccountingRole::acroAccount:
    case TsxAccountingRole::acroLoan:
      return TsxEditDialogKind::edkFixedPeriodAccount;
    case TsxAccountingRole::acroTag:
      return TsxEditDialogKind::edkTag;
    default:
      return TsxEditDialogKind::edkCategory;
  }
}

std::unique_ptr<TfrmCreateCategory> sxEntityEditDialogs::CreateDialog(TsxEditDialogKind AKind, QWidget* AOwner,
                                                                      const TsxCurrenciesQuery& ACurrencies)
{
  // Only the fixed-period dialog takes the currency list; an empty query gives it an empty list.
  switch (AKind) {
    case TsxEditDialogKind::edkOverturnCategory:
      return std::make_unique<TfrmCreateOverturnCategory>(AOwner);
    case TsxEditDialogKind::edkFixedPeriodAccount:
      return std::make_unique<TfrmCreatePortfolioFixedPeriodAccount>(ACurrencies ? ACurrencies() : QStringList(),
                                                                     AOwner);
    case TsxEditDialogKind::edkTag:
      return std::make_unique<TfrmCreateTag>(AOwner);
    case TsxEditDialogKind::edkCategory:
      // edkCategory breaks to the plain dialog below, which also covers any value outside the
      // enum.
      break;
  }
  return std::make_unique<TfrmCreateCategory>(AOwner);
}

std::unique_ptr<TfrmCreateCategory> sxEntityEditDialogs::CreateDialog(const std::shared_ptr<IsxEntity>& AEntity,
                                                                      QWidget* AOwner,
                                                                      const TsxCurrenciesQuery& ACurrencies)
{
  // A group at the top (no parent entity) that is no tag gets the plain category dialog,
  // whatever its role; below the top the role decides, and an unknown role gets none.
  using sxMainFormHandlers::TsxEntityDialogKind;
  const TsxAccountingRole role =
    sxEntityProperties::AccountingRole(AEntity.get()).value_or(TsxAccountingRole::acroUnknown);
  // The first argument is true only for an existing entity with no parent entity; a null entity
  // passes false. edkNone falls through to a null result, which callers must check.
  switch (sxMainFormHandlers::ChooseEntityDialog(AEntity && !AEntity->GetParentEntity(), role)) {
    case TsxEntityDialogKind::edkCategory:
      return CreateDialog(TsxEditDialogKind::edkCategory, AOwner, ACurrencies);
    case TsxEntityDialogKind::edkOverturnCategory:
      return CreateDialog(TsxEditDialogKind::edkOverturnCategory, AOwner, ACurrencies);
    case TsxEntityDialogKind::edkPortfolioAccount:
      return CreateDialog(TsxEditDialogKind::edkFixedPeriodAccount, AOwner, ACurrencies);
    case TsxEntityDialogKind::edkTag:
      return CreateDialog(TsxEditDialogKind::edkTag, AOwner, ACurrencies);
    case TsxEntityDialogKind::edkNone:
      break;
  }
  return nullptr;
}

QStringList sxEntityEditDialogs::TagDialogChoices(const std::shared_ptr<IsxEntity>& AEntity, TsxTagsControlGrid* ATags)
{
  QStringList list;
  // A null entity, no grid, or a role other than tag gives an empty list.
  if (!AEntity || !ATags || sxEntityProperties::AccountingRole(AEntity.get()) != TsxAccountingRole::acroTag)
    return list;
  // The dialog's box lists a tag's groups, or the kinds a group (a tag at the top) may be of.
  TsxTagsControlCategoryExporter exporter(ATags);
  if (AEntity->GetParentEntity())
    exporter.GetTagGroupList(&list);
  else
    exporter.GetTagGroupTypeList(&list);
  return list;
}

void sxEntityEditDialogs::Install(TsxEditDialogService& AService, QWidget* AOwner, TsxCurrenciesQuery ACurrencies,
                                  TsxTagsQuery ATags)
{
  // ATags is moved into the lambda and asked each time choices are wanted, so a grid made after
  // Install is still found. An empty query passes null and gets no choices.
  AService.SetChoicesQuery([ATags = std::move(ATags)](const std::shared_ptr<IsxEntity>& AEntity) {
    return TagDialogChoices(AEntity, ATags ? ATags() : nullptr);
  });
  // AOwner is captured as a raw pointer, so it must outlive the service's use of the runner.
  AService.SetEditDialogRunner(
    [AOwner, ACurrencies = std::move(ACurrencies)](const std::shared_ptr<IsxEntity>& AEntity)
      -> std::unique_ptr<IsxEntityEditDialog> {
      // Each call builds a new dialog and passes its ownership to the caller, converted to the
      // service's dialog interface; a null result means the entity gets no dialog.
      return CreateDialog(AEntity, AOwner, ACurrencies);
    });
}
