/*
 * Builds the base operation dialog (date, category, amount with currency and rate, account, plan
 * tick, OK and Cancel) and the sxOperationAmounts helpers that carry an operation's amount into
 * other currencies. ExecuteEdit runs InitEdit, which fills the boxes from the edit data while
 * FIsLoading keeps the boxes' change handlers from cascading, then shows the dialog modally and
 * copies the result back only when it was accepted. InitEdit ends by taking a snapshot of what the
 * boxes show (RememberShown). On OK, ReadControls compares the boxes with that snapshot: a box
 * left alone keeps the stored value, and a box that changed supplies a fresh value. The account
 * and holding amounts are then worked out through AmountAfter. Accept writes into a copy and
 * replaces FOperationInfo only at its end.
 */
#include "ui/frmOperation.h"

#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxFloatRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "core/sxDisplaySettingsController.h"
#include "persistence/sxXMLValues.h"
#include "platform/sxClock.h"
#include "platform/sxMessageBox.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxDateEdit.h"
#include "ui/sxKeyPreview.h"
#include "ui/sxMoneyEdit.h"
#include "ui/sxWndDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// One hook shared by every dialog, built on first use; while it is empty, RunModal falls back to
// exec().
TfrmOperation::TsxExecHook& ExecHook()
{
  static TfrmOperation::TsxExecHook hook;
  return hook;
}

// Read once per dialog, when the constructor initialises FMainCurrencyID; later changes to the
// global list do not reach a dialog that already exists.
QUuid GlobalMainCurrencyID()
{
  return sxConstants::GlobalCurrencyList().MainCurrencyID();
}

} // namespace

// Returns the amount in ATargetCurrency and the rate from the operation's currency to it. The
// operation's currency gives {ACurrencySum, 1} and the main one gives {ASum, ACurrencyRate}. A
// third currency uses ACurrencyRate × AK when an old rate applies, else ACurrencyRate /
// ATargetRate. For example, 100 units at rate 90 into a target listed at 100 gives rate 0.9 and
// sum 90. A rate that comes out zero becomes 1, so the sum is copied unchanged.
TsxConvertedAmount sxOperationAmounts::Convert(const QUuid& ATargetCurrency, const QUuid& AOperationCurrency,
                                               const QUuid& AMainCurrency, double ACurrencySum, double ACurrencyRate,
                                               double ASum, double ATargetRate, bool AOldRateApplies, double AOldRate,
                                               double AK)
{
  if (ATargetCurrency == AOperationCurrency)
    return {ACurrencySum, 1};
  if (ATargetCurrency == AMainCurrency)
    return {ASum, ACurrencyRate};
  double rate = 0;
  if (AOldRateApplies && !sxFloatRoutines::IsZeroFloat(AOldRate))
    rate = ACurrencyRate * AK;
  else if (ATargetRate > 0)
    rate = ACurrencyRate / ATargetRate;
  if (sxFloatRoutines::IsZeroFloat(rate))
    rate = 1;
  return {ACurrencySum * rate, rate};
}

// The casts index the table directly, so the enumerators of TsxAmountChange and TsxAmountTarget
// must keep the order of its rows and columns. For example, acRate on a third currency selects row
// 2, column 2, which is arStoredRate.
TsxAmountRule sxOperationAmounts::RuleOf(TsxAmountTarget ATarget, TsxAmountChange AChange)
{
  using R = TsxAmountRule;
  // Rows: the change; columns: the operation's currency, the main one, a third.
  static constexpr R table[5][3] = {
    /* acNone     */ {R::arStored, R::arStored, R::arStored},
    /* acAmount   */ {R::arStoredRate, R::arStoredRate, R::arStoredRate},
    /* acRate     */ {R::arOperation, R::arMain, R::arStoredRate},
    /* acCurrency */ {R::arOperation, R::arMain, R::arTargetRate},
    /* acTarget   */ {R::arOperation, R::arMain, R::arListRate},
  };
  return table[static_cast<int>(AChange)][static_cast<int>(ATarget)];
}

// The operation's currency is tested first, so when the operation is in the main currency, a
// main-currency target counts as the operation's own.
TsxAmountTarget sxOperationAmounts::TargetOf(const QUuid& ATargetCurrency, const QUuid& AOperationCurrency,
                                             const QUuid& AMainCurrency)
{
  if (ATargetCurrency == AOperationCurrency)
    return TsxAmountTarget::atOperationCurrency;
  if (ATargetCurrency == AMainCurrency)
    return TsxAmountTarget::atMainCurrency;
  return TsxAmountTarget::atThirdCurrency;
}

// The widest change wins, in the order target, currency, rate, amount. For example, a new currency
// together with a new amount reads as acCurrency.
TsxAmountChange sxOperationAmounts::ChangeOf(bool ATargetSame, bool ACurrencySame, bool ARateSame, bool AAmountSame)
{
  if (!ATargetSame)
    return TsxAmountChange::acTarget;
  if (!ACurrencySame)
    return TsxAmountChange::acCurrency;
  if (!ARateSame)
    return TsxAmountChange::acRate;
  if (!AAmountSame)
    return TsxAmountChange::acAmount;
  return TsxAmountChange::acNone;
}

// arStored returns the stored pair untouched, and arStoredRate applies the stored rate to the new
// sum. For example, stored rate 0.9 with a new sum of 200 gives 180. The other rules all end in
// Convert, which tells them apart by the currency IDs alone.
TsxConvertedAmount sxOperationAmounts::AmountAfter(const TsxAmountBasis& ABasis, TsxAmountChange AChange)
{
  const TsxAmountTarget target = TargetOf(ABasis.TargetCurrency, ABasis.OperationCurrency, ABasis.MainCurrency);
  TsxAmountRule rule = RuleOf(target, AChange);
  // A stored rate of zero means the operation kept no rate for this target, so arStoredRate cannot
  // apply and falls back below.
  const bool storedRate = !sxFloatRoutines::IsZeroFloat(ABasis.Stored.Rate);
  if (rule == TsxAmountRule::arStored)
    return ABasis.Stored;
  if (rule == TsxAmountRule::arStoredRate) {
    if (storedRate)
      return {ABasis.CurrencySum * ABasis.Stored.Rate, ABasis.Stored.Rate};
    // Nothing kept to apply: the amount is worked out as for a new operation.
    rule = RuleOf(target, TsxAmountChange::acTarget);
  }
  // The operation's own currency, the main one and the list's rate are Convert's; the target's
  // rate kept by the operation enters it as the factor k (target units per main unit).
  const bool targetRate = rule == TsxAmountRule::arTargetRate && storedRate && ABasis.StoredCurrencyRate > 0;
  // Only arTargetRate with a kept rate and a positive stored currency rate takes the old-rate
  // path. For example, a stored rate of 0.9 against a stored currency rate of 90 gives k = 0.01,
  // so a new currency rate of 95 yields 0.95. In every other case k is 1, and Convert ignores it.
  return Convert(ABasis.TargetCurrency, ABasis.OperationCurrency, ABasis.MainCurrency, ABasis.CurrencySum,
                 ABasis.CurrencyRate, ABasis.Sum, ABasis.TargetListRate, targetRate, ABasis.Stored.Rate,
                 targetRate ? ABasis.Stored.Rate / ABasis.StoredCurrencyRate : 1);
}

// Checks thirteen numbers of the operation in a fixed order and names the first one sxXMLValues
// cannot store. An empty result means all of them can be stored.
QString sxOperationAmounts::UnstorableAmountMessage(const TsxMoneyOperationInfo& AInfo)
{
  const struct
  {
    double Value;
    const char* Name;
  } numbers[] = {
    {AInfo.CurrencySum, "сумма операции"},
    {AInfo.Sum, "сумма в основной валюте"},
    {AInfo.AccSum, "сумма в валюте счета"},
    {AInfo.TransferSum, "сумма в валюте вложения"},
    {AInfo.CurrencyRate, "курс валюты"},
    {AInfo.AccRate, "курс валюты счета"},
    {AInfo.TransferRate, "курс валюты вложения"},
    {AInfo.UnitQuantity, "количество"},
    {AInfo.UnitPrice, "цена"},
    {AInfo.CommissCurrencySum, "комиссия"},
    {AInfo.CommissPercent, "процент комиссии"},
    {AInfo.ChargeCurrencySum, "проценты в составе платежа"},
    {AInfo.InvestResult, "инвестиционный доход"},
  };
  // A NaN or an infinity is named by fixed text rather than passed to FormatNumber.
  for (const auto& number : numbers)
    if (!sxXMLValues::IsStorableNumber(number.Value))
      return QStringLiteral("Слишком большое значение: %1 %2.\r\nСуммы, курсы, количество и цена операции "
                            "должны быть меньше %3: уменьшите сумму или курс.")
        .arg(QString::fromUtf8(number.Name),
             std::isfinite(number.Value) ? sxFloatRoutines::FormatNumber(number.Value, 2)
                                         : QStringLiteral("(не число)"),
             sxFloatRoutines::FormatNumber(sxXMLValues::MaxStoredMagnitude, 0));
  return QString();
}

// Replaces the hook for every dialog, including those already made; an empty hook restores exec().
void TfrmOperation::SetExecHook(const TsxExecHook& AHook)
{
  ExecHook() = AHook;
}

// Lays out a header (date and category, then amount with a currency panel), an account row and a
// button row. The width is fixed at 480. The currency panel starts hidden, and the rate box starts
// disabled at 1 until a foreign currency is chosen.
TfrmOperation::TfrmOperation(QWidget* AParent) : QDialog(AParent), FMainCurrencyID(GlobalMainCurrencyID())
{
  setWindowTitle(QStringLiteral("Операция: Доходы и расходы"));
  setMinimumHeight(206);
  setFixedWidth(480);

  FMainLayout = new QVBoxLayout(this);

  FpnlHeader = new QWidget(this);
  auto* header = new QVBoxLayout(FpnlHeader);
  header->setContentsMargins(0, 0, 0, 0);
  auto* pnlCategory = new QWidget(FpnlHeader);
  FpnlCategoryLayout = new QHBoxLayout(pnlCategory);
  FpnlCategoryLayout->setContentsMargins(0, 0, 0, 0);
  FedtDate = new TsxDateEdit(pnlCategory);
  FedtDate->setToolTip(QStringLiteral("Дата операции"));
  FedtDate->setCalendarPopup(true);
  FcbCategory = new TsxCategoryCombo(pnlCategory);
  FcbCategory->setObjectName(QStringLiteral("cbCategory"));
  FcbCategory->setToolTip(QStringLiteral("Категория операции"));
  FcbCategory->setMaxVisibleItems(25);
  FcbCategory->SetDropDownHeight(350);
  FpnlCategoryLayout->addWidget(FedtDate);
  FpnlCategoryLayout->addWidget(FcbCategory, 1);
  header->addWidget(pnlCategory);

  FpnlSumm = new QWidget(FpnlHeader);
  FpnlSummLayout = new QHBoxLayout(FpnlSumm);
  FpnlSummLayout->setContentsMargins(0, 0, 0, 0);
  FlblValue = new QLabel(QStringLiteral("Су&мма:"), FpnlSumm);
  FedtValue = new TsxMoneyEdit(FpnlSumm);
  FedtValue->setToolTip(QStringLiteral("Сумма операции"));
  FedtValue->SetMaxLength(TsxMoneyEdit::AmountMaxLength);
  FedtValue->SetNumberFormat(TsxMoneyEditFormat::mefMoney);
  FedtValue->SetIncrementOnMouseWheel(10000);
  FedtValue->SetTypedDecimals(2);
  FedtValue->SetValue(0);
  FlblValue->setBuddy(FedtValue);
  FpnlCurrency = new QWidget(FpnlSumm);
  auto* currency = new QHBoxLayout(FpnlCurrency);
  currency->setContentsMargins(0, 0, 0, 0);
  FcbCurrency = new TsxCurrencyCombo(FpnlCurrency);
  FcbCurrency->setToolTip(QStringLiteral("Валюта"));
  FcbCurrency->SetDropDownHeight(240);
  FedtCurrencyRate = new TsxMoneyEdit(FpnlCurrency);
  FedtCurrencyRate->setToolTip(QStringLiteral("Курс валюты"));
  FedtCurrencyRate->setEnabled(false);
  FedtCurrencyRate->SetMaxLength(TsxMoneyEdit::AmountMaxLength);
  FedtCurrencyRate->SetCanBeNegative(false);
  FedtCurrencyRate->SetIncrementOnMouseWheel(10);
  FedtCurrencyRate->SetValue(1);
  currency->addWidget(FcbCurrency);
  currency->addWidget(FedtCurrencyRate);
  FpnlCurrency->hide();
  FpnlSummLayout->addWidget(FlblValue);
  FpnlSummLayout->addWidget(FedtValue);
  FpnlSummLayout->addWidget(FpnlCurrency);
  header->addWidget(FpnlSumm);
  FMainLayout->addWidget(FpnlHeader);

  FpnlAccount = new QWidget(this);
  auto* account = new QHBoxLayout(FpnlAccount);
  account->setContentsMargins(0, 0, 0, 0);
  FlblAccount = new QLabel(QStringLiteral("Провести по с&чету:"), FpnlAccount);
  FcbAccount = new TsxAccountCombo(FpnlAccount);
  FcbAccount->setMaxVisibleItems(25);
  FcbAccount->SetDropDownHeight(400);
  FlblAccount->setBuddy(FcbAccount);
  account->addWidget(FlblAccount);
  account->addWidget(FcbAccount, 1);
  FMainLayout->addWidget(FpnlAccount);

  FpnlButtons = new QWidget(this);
  auto* buttons = new QHBoxLayout(FpnlButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  FcbIsPlan = new QCheckBox(QStringLiteral("В план"), FpnlButtons);
  FcbIsPlan->setToolTip(QStringLiteral("Сохранить операцию как \"план\".\r\nЕсли галка не установлена, то операция "
                                       "сохраниться как \"факт\"."));
  FbtnOk = new QPushButton(QStringLiteral("Ok"), FpnlButtons);
  FbtnOk->setDefault(true);
  FbtnCancel = new QPushButton(QStringLiteral("Отмена"), FpnlButtons);
  buttons->addWidget(FcbIsPlan);
  buttons->addStretch(1);
  buttons->addWidget(FbtnOk);
  buttons->addWidget(FbtnCancel);
  FMainLayout->addWidget(FpnlButtons);

  BindCategoryCombo();
  FcbCurrency->SetOnChange([this](TsxCustomIDCombo*) { cbCurrencyChange(); });
  // While the currency box is enabled, items keep their own state. While it is locked, only the
  // category's currency stays selectable. Under portfolio accounting with a non-zero transfer
  // rate, the operation's own currency stays selectable too.
  FcbCurrency->SetOnGetItemEnabled([this](TsxCustomIDCombo*, int AIndex, bool& AEnabled) {
    if (!AEnabled || FcbCurrency->isEnabled())
      return;
    const QUuid id = FcbCurrency->ID(AIndex);
    AEnabled = id == FcbCategory->ItemCurrencyID() ||
               (FPortfolioAccounting && !sxFloatRoutines::IsZeroFloat(FOperationInfo.TransferRate) &&
                id == FOperationInfo.CurrencyID);
  });
  FcbAccount->SetOnChange([this](TsxCustomIDCombo*) { cbAccountChange(); });
  // Skipped while loading, so importing items sees every account. Otherwise an account must differ
  // from the category's item, sit at level 2 or deeper, and pass the currency check, which derived
  // dialogs may override.
  FcbAccount->SetOnGetItemEnabled([this](TsxCustomIDCombo*, int AIndex, bool& AEnabled) {
    if (FIsLoading || !AEnabled)
      return;
    AEnabled = FcbAccount->ID(AIndex) != FcbCategory->ItemID() && FcbAccount->Level(AIndex) >= 2 &&
               IsAccountAllowedForCurrency(AIndex, FcbCurrency->ItemID());
  });
  connect(FcbIsPlan, &QCheckBox::clicked, this, [this] { cbIsPlanClick(); });
  connect(FbtnOk, &QPushButton::clicked, this, [this] { OkClicked(); });
  connect(FbtnCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Enter in the amount box reaches the default button (OK) once, as in any box.
  new TsxKeyPreview(this, [this](QKeyEvent* AEvent) { return PreviewKey(AEvent); });

  // Gives FOperationInfo today's date, zero amounts and rate 1 before any operation is loaded.
  ResetOperationInfo(FOperationInfo);
  FedtValue->setFocus();
}

TfrmOperation::~TfrmOperation() = default;

bool TfrmOperation::PreviewKey(QKeyEvent*)
{
  return false;
}

// Called again after a category box is replaced, because the handlers belong to the box object.
// The item-enabled callback is cleared, so every category item keeps its own state.
void TfrmOperation::BindCategoryCombo()
{
  FcbCategory->SetOnChange([this](TsxCustomIDCombo*) { cbCategoryChange(); });
  FcbCategory->SetOnGetItemEnabled(nullptr);
}

// The new box copies the old one's items before the old one is deleted; swapping these steps would
// read a deleted box.
void TfrmOperation::ReplaceCategoryCombo(TsxCategoryCombo* ANew)
{
  ANew->Assign(*FcbCategory);
  FpnlCategoryLayout->replaceWidget(FcbCategory, ANew);
  delete FcbCategory;
  FcbCategory = ANew;
  BindCategoryCombo();
}

// Decimals are re-applied to every box AmountEdits lists, so the list must be complete before this
// is called.
void TfrmOperation::SetComboDisplaySettings(TsxDisplaySettingsController* AValue)
{
  FcbAccount->SetDisplaySettings(AValue);
  FcbCategory->SetDisplaySettings(AValue);
  // Amounts shown as whole numbers are typed as whole numbers; otherwise in kopecks at most.
  const int decimals = AmountDecimals(AValue);
  for (TsxMoneyEdit* edit : AmountEdits())
    edit->SetTypedDecimals(decimals);
}

// A null controller gives 2; only cudmNoChange gives 0.
int TfrmOperation::AmountDecimals(const TsxDisplaySettingsController* ASettings)
{
  return ASettings && ASettings->CurrencyDisplayMode() == TsxCurrencyDisplayMode::cudmNoChange ? 0 : 2;
}

// Derived dialogs extend the list with their other amount boxes.
std::vector<TsxMoneyEdit*> TfrmOperation::AmountEdits() const
{
  return {FedtValue};
}

// Resets only the date, the amounts, the rate, the comment and the IDs; fields such as IsPlan or
// AccSum are left as they are.
void TfrmOperation::ResetOperationInfo(TsxMoneyOperationInfo& AInfo)
{
  AInfo.OperationDate = TsxDateRoutines::DateTimeOf(sxClock::Today());
  AInfo.Sum = AInfo.UnitQuantity = AInfo.UnitPrice = AInfo.CurrencySum = 0;
  AInfo.Comment.clear();
  AInfo.CurrencyRate = 1.0;
  AInfo.OperationID = AInfo.CategoryID = AInfo.PortfolioCategoryID = AInfo.CurrencyID = AInfo.AccountID = QUuid();
}

// On cancel, AData keeps the Result of false set by InitEdit; the operation and the activated
// attributes are copied back only when the dialog was accepted.
void TfrmOperation::ExecuteEdit(TsxOperationEditData& AData, const QString& ACaption, const QString& AAccountCaption)
{
  try {
    InitEdit(AData, ACaption, AAccountCaption);
  } catch (const EsxException& E) {
    sxNotificator::ReRaise(E, QStringLiteral("InitOpEdit error: ") + E.Message());
  } catch (const std::exception& E) {
    sxNotificator::Error(QStringLiteral("InitOpEdit error: ") + QString::fromUtf8(E.what()));
  }
  RunModal();
  if (FOperationInfo.Result) {
    AData.OperationEditData = FOperationInfo;
    AData.ActivatedAttributes = FActivatedAttributes;
  }
}

// The hook's return value is compared with QDialog::Accepted, just as exec()'s would be.
void TfrmOperation::RunModal()
{
  const int result = ExecHook() ? ExecHook()(*this) : exec();
  FOperationInfo.Result = result == QDialog::Accepted;
}

// Result is cleared first, so anything other than an accepted OK leaves it false. The snapshot of
// the original data in FInitEditData is what the untouched checks and ReadControls compare
// against.
void TfrmOperation::InitEdit(TsxOperationEditData& AData, const QString& ACaption, const QString& AAccountCaption)
{
  AData.OperationEditData.Result = false;
  FInitEditData = AData;
  {
    // While the guard holds FIsLoading, cbCurrencyChange stops before touching the account, and
    // the account filter lets every item through.
    LoadingGuard loading(FIsLoading);
    FAttributes = AData.Attributes;
    FActivatedAttributes = AData.ActivatedAttributes;
    FcbCategory->ImportComboItems(AData.CategoriesList ? *AData.CategoriesList : QStringList());
    FcbAccount->ImportComboItems(AData.AccountsList ? *AData.AccountsList : QStringList());
    FcbCurrency->ImportComboItems(AData.CurrenciesList ? *AData.CurrenciesList : QStringList());
    // Incomes and expenses each get their own category colour; other operation types keep the
    // box's colour.
    if (AData.OperationEditData.OperationType == TsxMoneyOperationType::mtpIncomes)
      FcbCategory->ComboItems().SetColor(sxColor::RGBToColor(255, 255, 156));
    else if (AData.OperationEditData.OperationType == TsxMoneyOperationType::mtpExpenses)
      FcbCategory->ComboItems().SetColor(sxColor::RGBToColor(206, 255, 255));
    // The box alone takes the category's colour: a style sheet without a selector would also
    // reach its calendar, whose header then shows white on the pale colour.
    FedtDate->setStyleSheet(
      QStringLiteral("QDateEdit { background-color: %1 }").arg(sxColor::ToQColor(FcbCategory->Color()).name()));
    // SetOperationInfo sets the date, category, currency, account, rate and amount; the date range
    // is taken afterwards.
    SetOperationInfo(AData.OperationEditData);
    // The range is the dialog's to check on OK: a box that held it would move a typed date of
    // another year to the range's end.
    FMinDate = AData.MinDate < AData.MaxDate ? TsxDateRoutines::DateOf(AData.MinDate) : QDate();
    FMaxDate = AData.MinDate < AData.MaxDate ? TsxDateRoutines::DateOf(AData.MaxDate) : QDate();
    // The user may pick a currency only when the caller offers both an account and a currency.
    FcbCurrency->setEnabled(FAttributes.Contains(TsxOperationAttribute::atrAccount) &&
                            FAttributes.Contains(TsxOperationAttribute::atrCurrency));
  }
  // Runs after loading ends, so a default currency chosen here goes on to move the account as
  // well.
  ApplyDefaultCurrencyAndAccount();
  if (!ACaption.isEmpty()) {
    setWindowTitle(ACaption);
    // A holding's own title in the caption (a car's, say) may be longer than the dialog is
    // wide: the frame would cut it.
    sxWndDialogs::FitWidthToTitle(*this);
  }
  if (!AAccountCaption.isEmpty())
    FlblAccount->setText(AAccountCaption);
  // Taken last, so the snapshot is exactly what the user first sees.
  RememberShown();
}

// Virtual: derived dialogs remember their own panels and then extend this snapshot.
void TfrmOperation::RememberShown()
{
  FShownValues.clear();
  RememberShown(FedtValue);
  RememberShown(FedtCurrencyRate);
  FShownCategoryID = FcbCategory->ItemID();
  FShownCurrencyID = FcbCurrency->ItemID();
  FShownAccountID = FcbAccount->ItemID();
  FShownDate = OperationDateBox()->date();
}

void TfrmOperation::RememberShown(TsxMoneyEdit* AEdit)
{
  FShownValues.emplace_back(AEdit, AEdit->Value());
}

// Compares exactly with the value shown at the start. For example, a stored 100.004 shown as
// 100.00 and left alone counts as untouched, so ValueOf returns 100.004 rather than 100.00.
bool TfrmOperation::Untouched(const TsxMoneyEdit* AEdit) const
{
  // A new operation has nothing stored to keep: it takes what its boxes show.
  if (FInitEditData.OperationEditData.OperationID.isNull())
    return false;
  for (const auto& [edit, value] : FShownValues)
    if (edit == AEdit)
      return AEdit->Value() == value;
  // A box not in the snapshot never counts as untouched.
  return false;
}

double TfrmOperation::ValueOf(const TsxMoneyEdit* AEdit, double AStored) const
{
  return Untouched(AEdit) ? AStored : AEdit->Value();
}

bool TfrmOperation::CurrencyUntouched() const
{
  return FcbCurrency->ItemID() == FShownCurrencyID;
}

bool TfrmOperation::AccountUntouched() const
{
  return FcbAccount->ItemID() == FShownAccountID;
}

bool TfrmOperation::DateUntouched() const
{
  return OperationDateBox()->date() == FShownDate;
}

// The date limits are cleared so the operation's own date always shows; the range is checked only
// on OK. The category falls back from CategoryID to the holding's PortfolioCategoryID (only under
// portfolio accounting), then to the first item. FPortfolioCategorizationUsed records that the box
// shows the holding.
void TfrmOperation::SetOperationInfo(const TsxMoneyOperationInfo& AValue)
{
  FOperationInfo = AValue;
  FedtDate->clearMinimumDate();
  FedtDate->clearMaximumDate();
  FedtDate->setDate(TsxDateRoutines::DateOf(AValue.OperationDate));
  FPortfolioAccounting = !AValue.PortfolioCategoryID.isNull();
  FPortfolioCategorizationUsed = false;

  // Selecting by ID runs the boxes' change handling (in loading mode), which sets up the
  // rate box and the hints for what is selected.
  FcbCategory->SetItemID(AValue.CategoryID);
  if (FcbCategory->currentIndex() < 0 && FPortfolioAccounting) {
    FcbCategory->SetItemID(AValue.PortfolioCategoryID);
    FPortfolioCategorizationUsed = FcbCategory->currentIndex() >= 0;
  }
  if (FcbCategory->currentIndex() < 0 && FcbCategory->count() > 0) {
    FcbCategory->SetSelected(0);
    FPortfolioCategorizationUsed = FPortfolioAccounting;
  }

  // The currency falls back in turn to the operation's, the main one, the category's and the first
  // listed.
  if (!AValue.CurrencyID.isNull() && AValue.CurrencyID != FcbCurrency->ItemID())
    FcbCurrency->SetItemID(AValue.CurrencyID);
  if (FcbCurrency->currentIndex() < 0)
    FcbCurrency->SetItemID(FMainCurrencyID);
  if (FcbCurrency->currentIndex() < 0)
    FcbCurrency->SetItemID(FcbCategory->ItemCurrencyID());
  if (FcbCurrency->currentIndex() < 0 && FcbCurrency->count() > 0)
    FcbCurrency->SetSelected(0);

  FcbAccount->SetItemID(AValue.AccountID);
  if (FcbAccount->currentIndex() < 0 && FcbAccount->count() > 0)
    FcbAccount->SetSelected(0);

  // The rate belongs to the currency shown: an operation whose currency is not offered shows
  // the currency put in its place at that currency's rate.
  const QUuid shown = FcbCurrency->ItemID();
  // For example, an operation in a currency the box does not list, shown with the main currency in
  // its place, gets rate 1.
  if (AValue.CurrencyID.isNull() || AValue.CurrencyID == FMainCurrencyID || shown == FMainCurrencyID)
    FedtCurrencyRate->SetValue(1);
  else if (AValue.CurrencyRate > 0 && shown == AValue.CurrencyID)
    FedtCurrencyRate->SetValue(AValue.CurrencyRate);
  else if (FcbCurrency->ItemRate() > 0)
    FedtCurrencyRate->SetValue(FcbCurrency->ItemRate());

  FedtValue->SetValue(AValue.CurrencySum);
  // A locked tick is left to UpdatePlanCheckBox, but the operation's plan flag is still recorded
  // as the user's choice.
  if (FcbIsPlan->isEnabled())
    FcbIsPlan->setChecked(AValue.IsPlan);
  FSetIsPlanByUser = AValue.IsPlan;
  UpdatePlanCheckBox();
}

// Level 1 uses the group options and level 2 or deeper the elementary ones. When the options do
// not allow both fact and plan, the tick is locked at "not fact". For example, fact only gives a
// locked, unticked box. Any other level, including no item, goes on to release a locked box.
void TfrmOperation::UpdatePlanCheckBox()
{
  const int level = FcbCategory->ItemLevel();
  auto apply = [this](TsxOperationEditOptions AOptions) {
    const bool fact = AOptions.Contains(TsxOperationEditOption::oeoFactAllowed);
    const bool plan = AOptions.Contains(TsxOperationEditOption::oeoPlanAllowed);
    if (fact && plan)
      return false;
    FcbIsPlan->setEnabled(false);
    FcbIsPlan->setChecked(!fact);
    return true;
  };
  if (level == 1 && apply(FInitEditData.GroupCategoryOptions))
    return;
  if (level >= 2 && apply(FInitEditData.ElementaryCategoryOptions))
    return;
  if (!FcbIsPlan->isEnabled()) {
    // The tick came from the category's rule, not from the user: once the user may choose
    // again, the box shows what the operation was, so a fact stays a fact.
    FcbIsPlan->setChecked(FSetIsPlanByUser || FOperationInfo.IsPlan);
    FcbIsPlan->setEnabled(true);
  }
}

// Only a click records a choice; ticks set by code leave FSetIsPlanByUser alone.
void TfrmOperation::cbIsPlanClick()
{
  FSetIsPlanByUser = FcbIsPlan->isChecked();
}

// Only the main currency can be freed, and only with both attributes offered. It stays locked for
// the capitalization account on an elementary category.
bool TfrmOperation::CurrencyBoxAllowed(const QUuid& C) const
{
  return C == FMainCurrencyID && FAttributes.Contains(TsxOperationAttribute::atrAccount) &&
         FAttributes.Contains(TsxOperationAttribute::atrCurrency) &&
         (FcbAccount->ItemID() != sxConstants::CapitalizationAccountID || FcbCategory->ItemLevel() < 2);
}

// When the check leaves no currency selected, the main currency is taken, or else the first;
// cbCurrencyChange then runs in full because loading has ended. The account is checked only for a
// new operation.
void TfrmOperation::ApplyDefaultCurrencyAndAccount()
{
  FcbCurrency->CheckSelectedItem(false);
  if (FcbCurrency->currentIndex() < 0) {
    int index = FcbCurrency->ItemIndexByID(FMainCurrencyID);
    if (index < 0 && FcbCurrency->count() > 0)
      index = 0;
    FcbCurrency->SetSelected(index);
    cbCurrencyChange();
  }
  if (FOperationInfo.OperationID.isNull())
    FcbAccount->CheckSelectedItem(true);
}

// Nothing is done while loading with no category selected, since there is no currency to take.
void TfrmOperation::cbCategoryChange()
{
  if (FIsLoading && FcbCategory->currentIndex() < 0)
    return;
  const QUuid c = FcbCategory->ItemCurrencyID();
  // A category tied to a currency selects that currency, and the currency box stays free only when
  // CurrencyBoxAllowed says so.
  if (!c.isNull() && c != FcbCurrency->ItemID()) {
    FcbCurrency->SetSelected(FcbCurrency->ItemIndexByID(c));
    FcbCurrency->setEnabled(CurrencyBoxAllowed(c));
    cbCurrencyChange();
  } else if (FcbCurrency->count() > 0) {
    FcbCurrency->SetItemID(FMainCurrencyID);
    FcbCurrency->setEnabled(c.isNull() || CurrencyBoxAllowed(c));
  }
  // Run on every change, because each category may allow fact, plan or both.
  UpdatePlanCheckBox();
}

void TfrmOperation::cbCurrencyChange()
{
  // The rate is always reset from the currency list; only a foreign currency lets the user edit
  // it.
  const bool foreign = FcbCurrency->ItemID() != FMainCurrencyID;
  FedtCurrencyRate->setEnabled(foreign);
  FedtCurrencyRate->SetValue(FcbCurrency->ItemRate());
  if (FcbCurrency->currentIndex() >= 0)
    FcbCurrency->setToolTip(QStringLiteral("Валюта: ") +
                            FcbCurrency->ComboItems().ComboItems(FcbCurrency->currentIndex()).Title);
  // During loading, the account is left as SetOperationInfo placed it.
  if (FIsLoading)
    return;
  const int oldAccount = FcbAccount->currentIndex();
  const QUuid accountCurrency = FcbAccount->CurrencyID(oldAccount);
  // An account tied to another currency gives way to the first account in the new one; accounts of
  // any currency stay.
  if (accountCurrency != FcbCurrency->ItemID() && accountCurrency != sxConstants::AnyCurrencyID) {
    const int index = FcbAccount->ItemIndexByCurrencyID(FcbCurrency->ItemID());
    if (index >= 0)
      FcbAccount->SetSelected(index);
  }
  FcbAccount->CheckSelectedItem(true);
  // cbAccountChange runs only when the selection actually moved, so the handler is not called
  // twice for one change.
  if (FcbAccount->currentIndex() != oldAccount)
    cbAccountChange();
}

// Allowed when the account is in the operation's currency or the main currency, or takes any
// currency, except the capitalization account.
bool TfrmOperation::IsAccountAllowedForCurrency(int AIndex, const QUuid& ACurrencyID)
{
  const QUuid currency = FcbAccount->CurrencyID(AIndex);
  return currency == ACurrencyID ||
         (currency == sxConstants::AnyCurrencyID && FcbAccount->ID(AIndex) != sxConstants::CapitalizationAccountID) ||
         currency == FMainCurrencyID;
}

// An empty refusal from RangeRefusal means the date fits the range or no range is set.
void TfrmOperation::ValidateDate()
{
  QDateEdit* box = OperationDateBox();
  const QDate date = box ? box->date() : QDate();
  // An operation kept on its own day stays there, whatever period is open (one of another
  // year opened from a tab): only a day typed or picked is held to the period.
  const TsxMoneyOperationInfo& initial = FInitEditData.OperationEditData;
  // A stored operation whose date was not changed passes whatever period is open.
  if (!initial.OperationID.isNull() && date == TsxDateRoutines::DateOf(initial.OperationDate))
    return;
  const QString refusal = sxDateEditRoutines::RangeRefusal(date, FMinDate, FMaxDate);
  if (refusal.isEmpty())
    return;
  // The year section is selected because a date from another year is the usual cause of a refusal.
  if (box) {
    box->setFocus();
    box->setSelectedSection(QDateTimeEdit::YearSection);
  }
  sxNotificator::Error(refusal);
}

// The checks run in order (date, account, currency, category) and report through
// sxNotificator::Error. A category is required only when its box is visible and the operation does
// not belong to a cheque.
bool TfrmOperation::ValidateInput()
{
  ValidateDate();
  const TsxOperationAttributes attributes = FInitEditData.Attributes;
  if (attributes.Contains(TsxOperationAttribute::atrAccount) && FcbAccount->ItemID().isNull())
    sxNotificator::Error(QStringLiteral("Не задан счет для выбранной валюты"));
  if (attributes.Contains(TsxOperationAttribute::atrCurrency) && FcbCurrency->ItemID().isNull())
    sxNotificator::Error(QStringLiteral("Не указана валюта операции"));
  if (!FcbCategory->isHidden() && FInitEditData.OperationEditData.ChequeID.isNull() && FcbCategory->ItemID().isNull())
    sxNotificator::Error(QStringLiteral("Не выбрана категория операции"));
  return true;
}

// ReadControls writes into a copy, so FOperationInfo changes only once the read and the
// storability check have run. A std::exception during reading is logged and beeped, returns false,
// and keeps the dialog open.
bool TfrmOperation::Accept()
{
  ValidateInput();
  TsxMoneyOperationInfo read = FOperationInfo;
  try {
    ReadControls(read, FcbIsPlan->isChecked());
  } catch (const std::exception& E) {
    sxNotificator::LogEvent(QString::fromUtf8(E.what()));
    QApplication::beep();
    return false;
  }
  // A number the data file cannot keep would make the next start refuse the whole file: it is
  // refused here, the dialog open on what was typed.
  if (const QString message = UnstorableAmountMessage(read); !message.isEmpty()) {
    FocusUnstorableAmount(read);
    sxNotificator::Error(message);
  }
  FOperationInfo = read;
  return true;
}

// Virtual, so derived dialogs can check more numbers.
QString TfrmOperation::UnstorableAmountMessage(const TsxMoneyOperationInfo& AInfo) const
{
  return sxOperationAmounts::UnstorableAmountMessage(AInfo);
}

// The dialog closes only when Accept returns true. An EsxException shows its message in a box
// titled like the dialog, and the dialog stays open.
void TfrmOperation::OkClicked()
{
  try {
    if (Accept())
      accept();
  } catch (const EsxException& E) {
    sxMessageBox::Show(E.Message(), windowTitle(), sxMB::OK | sxMB::ICONERROR);
  }
}

// When the box shows the holding, the box supplies PortfolioCategoryID and CategoryID is kept;
// otherwise the reverse holds.
void TfrmOperation::ReadControls(TsxMoneyOperationInfo& AInfo, bool AIsPlan)
{
  // What the user left as it was keeps the operation's own values: the boxes show them
  // rounded, and the amounts in the account's and the holding's currencies may be kept at
  // rates of their own.
  const TsxMoneyOperationInfo initial = FInitEditData.OperationEditData;
  if (FPortfolioCategorizationUsed) {
    AInfo.PortfolioCategoryID = FcbCategory->ItemID();
    AInfo.CategoryID = initial.CategoryID;
  } else {
    AInfo.PortfolioCategoryID = initial.PortfolioCategoryID;
    AInfo.CategoryID = FcbCategory->ItemID();
  }
  // A stored operation whose currency or account the boxes cannot show (none, or a pseudo-account
  // of another holding) keeps it while the user leaves the box alone.
  const bool stored = !initial.OperationID.isNull();
  // A new operation always takes the box's currency, since there is no stored currency to keep.
  AInfo.CurrencyID = stored && CurrencyUntouched() ? initial.CurrencyID : FcbCurrency->ItemID();
  const bool rateSame = CurrencyUntouched() && Untouched(FedtCurrencyRate);
  const bool amountSame = Untouched(FedtValue);
  // A rate the operation stores as none stays so only while nothing it would apply to changes.
  AInfo.CurrencyRate = rateSame && (amountSame || initial.CurrencyRate > 0) ? initial.CurrencyRate
                                                                           : FedtCurrencyRate->Value();
  AInfo.OperationDate =
    DateUntouched() ? initial.OperationDate : TsxDateRoutines::DateTimeOf(FedtDate->date());
  AInfo.CurrencySum = amountSame ? initial.CurrencySum : FedtValue->Value();
  // Sum, quantity and price are rebuilt only when the rate or the amount changed. For example, 100
  // at rate 90 gives Sum 9000, quantity 100 and price 90.
  if (!(rateSame && amountSame)) {
    AInfo.Sum = AInfo.CurrencyRate * AInfo.CurrencySum;
    AInfo.UnitQuantity = AInfo.CurrencySum;
    AInfo.UnitPrice = AInfo.CurrencyRate;
  }

  // The rate of a currency in the main currency, as the currency box lists it (0: unknown).
  auto rateOf = [this](const QUuid& ACurrency) {
    const int index = FcbCurrency->ItemIndexByID(ACurrency);
    return index < 0 ? 0.0 : FcbCurrency->ComboItems().ComboItems(index).Value;
  };

  // What the user changed, as an amount kept in another currency sees it; a new operation
  // keeps nothing yet.
  auto changeOf = [&](bool ATargetSame) {
    return sxOperationAmounts::ChangeOf(stored && ATargetSame, CurrencyUntouched(), Untouched(FedtCurrencyRate),
                                        amountSame);
  };
  // The aggregate initializer must follow the member order of TsxAmountBasis: stored pair, stored
  // rate, target, operation currency, main currency, sum, rate, main sum, list rate.
  auto amountIn = [&](const QUuid& ACurrency, const TsxConvertedAmount& AStored, TsxAmountChange AChange) {
    return sxOperationAmounts::AmountAfter({AStored, initial.CurrencyRate, ACurrency, AInfo.CurrencyID,
                                            FMainCurrencyID, AInfo.CurrencySum, AInfo.CurrencyRate, AInfo.Sum,
                                            rateOf(ACurrency)},
                                           AChange);
  };

  // The account counts as the same target only when it is the stored one and its box was left
  // alone.
  if (FAttributes.Contains(TsxOperationAttribute::atrAccount)) {
    AInfo.AccountID =
      stored && AccountUntouched() ? initial.AccountID : FcbAccount->ItemID();
    const TsxConvertedAmount acc =
      amountIn(FcbAccount->ItemCurrencyID(), {initial.AccSum, initial.AccRate},
               changeOf(AInfo.AccountID == initial.AccountID && AccountUntouched()));
    AInfo.AccSum = acc.Sum;
    AInfo.AccRate = acc.Rate;
  } else
    AInfo.AccountID = QUuid();

  // The holding's amount is carried into the category box's currency. Without an account, the
  // account amount mirrors the holding's.
  if (FPortfolioCategorizationUsed || FPortfolioAccounting) {
    // A box that shows the operation's category, not the holding, leaves the holding as it was
    // whatever category is picked in it.
    const bool holdingSame = !FPortfolioCategorizationUsed || FcbCategory->ItemID() == FShownCategoryID;
    const TsxConvertedAmount transfer = amountIn(FcbCategory->ItemCurrencyID(),
                                                 {initial.TransferSum, initial.TransferRate}, changeOf(holdingSame));
    AInfo.TransferSum = transfer.Sum;
    AInfo.TransferRate = transfer.Rate;
    if (AInfo.AccountID.isNull()) {
      AInfo.AccSum = AInfo.TransferSum;
      AInfo.AccRate = AInfo.TransferRate;
    }
  }
  AInfo.IsPlan = AIsPlan;
}

// The box is remembered so setVisible can put the caret back at the end once the dialog is shown.
void TfrmOperation::FocusAtEnd(QLineEdit* AEdit)
{
  AEdit->setFocus();
  AEdit->deselect();
  AEdit->end(false);
  FCaretAtEnd = AEdit;
}

// A new operation, or an amount the user typed, gets the caret at the end. A stored amount is
// fully selected so that typing replaces it.
void TfrmOperation::FocusAmount(QLineEdit* AEdit)
{
  if (FOperationInfo.OperationID.isNull() || FOperationInfo.AmountTyped) {
    FocusAtEnd(AEdit);
    return;
  }
  AEdit->setFocus();
  AEdit->selectAll();
  FCaretAtEnd = nullptr;
}

void TfrmOperation::setVisible(bool AVisible)
{
  QDialog::setVisible(AVisible);
  // Applied only when that same box still holds the focus after showing.
  if (AVisible && FCaretAtEnd && focusWidget() == FCaretAtEnd) {
    FCaretAtEnd->deselect();
    FCaretAtEnd->end(false);
  }
}

// A non-zero amount in an enabled box takes the focus first. Otherwise a group-level category of a
// fact operation gets the focus so a category can be picked.
void TfrmOperation::showEvent(QShowEvent* AEvent)
{
  QDialog::showEvent(AEvent);
  if (!sxFloatRoutines::IsZeroFloat(FOperationInfo.Sum) && FedtValue->isEnabled()) {
    FocusAmount(FedtValue);
  } else if (FcbCategory->ItemLevel() == 1 && !FOperationInfo.IsPlan)
    FcbCategory->setFocus();
}
