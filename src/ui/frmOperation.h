#pragma once
// The modal dialog in which one money operation is entered or changed: date, category,
// amount, currency with rate, account and the plan flag. It edits only the record it is
// given (TsxOperationEditData); the caller stores the operation.
//
// The rules live in public operations that tests drive on a dialog that is never shown
// (InitEdit, the change handlers, Accept); the modal run goes through a replaceable hook.

#include "core/sxCommonTypes.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
class QKeyEvent;
class TsxAccountCombo;
class TsxCategoryCombo;
class TsxCurrencyCombo;
class TsxCustomIDCombo;
class TsxMoneyEdit;
class TsxDisplaySettingsController;

// Amount of an operation in another currency (the account's, or the holding's).
struct TsxConvertedAmount
{
  double Sum = 0;
  double Rate = 0; // target-currency units per unit of the operation's currency
};

// How an amount kept in another currency (the account's, the holding's) stands to the
// operation: in the operation's own currency, in the main one, or in a third.
enum class TsxAmountTarget : std::uint8_t
{
  atOperationCurrency,
  atMainCurrency,
  atThirdCurrency
};

// The strongest change made in the dialog that such an amount depends on; a weaker change made
// with it (the amount typed with a new rate) goes with it.
enum class TsxAmountChange : std::uint8_t
{
  acNone,     // nothing it depends on: the date, the plan flag, a comment
  acAmount,   // the operation's amount
  acRate,     // the rate of the operation's currency in the main one
  acCurrency, // the operation's currency
  acTarget    // the account or the holding itself, or a new operation (nothing kept yet)
};

// Where the amount on OK comes from.
enum class TsxAmountRule : std::uint8_t
{
  arStored,     // the amount and the rate the operation keeps
  arStoredRate, // the kept rate (target units per operation unit) applied to the amount
  arOperation,  // the operation's own amount, at 1
  arMain,       // the amount in the main currency, at the operation's rate
  arTargetRate, // the target currency at the rate in the main currency the operation kept for it
  arListRate    // the currency list's rate of the target currency
};

// What the rule works on: the amount the operation kept with the rate it had, and the
// operation as the dialog reads it.
struct TsxAmountBasis
{
  TsxConvertedAmount Stored;  // the kept amount, target units per operation unit
  double StoredCurrencyRate;  // the operation's rate in the main currency when it was kept
  QUuid TargetCurrency;
  QUuid OperationCurrency;
  QUuid MainCurrency;
  double CurrencySum;         // the operation's amount, rate and amount in the main currency
  double CurrencyRate;
  double Sum;
  double TargetListRate;      // the target currency's rate in the currency list (0: unknown)
};

namespace sxOperationAmounts {

// The operation's ACurrencySum in AOperationCurrency (ACurrencyRate main units per unit, ASum
// in the main currency) expressed in ATargetCurrency. ATargetRate is the target currency's
// rate in the main currency (0: unknown). With AOldRateApplies the rate kept on the operation
// carries over, scaled by AK, for a target that is neither the operation's currency nor the
// main one. The rate always means target units per operation unit.
TsxConvertedAmount Convert(const QUuid& ATargetCurrency, const QUuid& AOperationCurrency, const QUuid& AMainCurrency,
                           double ACurrencySum, double ACurrencyRate, double ASum, double ATargetRate,
                           bool AOldRateApplies, double AOldRate, double AK);

// The one table: what an amount kept in ATarget's kind of currency takes after AChange.
// A rate typed anew is a rate of the operation's currency in the main one: it moves what the
// main currency receives, never what a third currency paid or got; a new currency is carried
// into a third at that currency's rate as the operation kept it.
TsxAmountRule RuleOf(TsxAmountTarget ATarget, TsxAmountChange AChange);
TsxAmountTarget TargetOf(const QUuid& ATargetCurrency, const QUuid& AOperationCurrency, const QUuid& AMainCurrency);
// The strongest change among the four things such an amount depends on.
TsxAmountChange ChangeOf(bool ATargetSame, bool ACurrencySame, bool ARateSame, bool AAmountSame);

// The amount on OK after AChange, by the table; a rule whose basis is missing (no kept rate,
// no rate in the list) falls to the next that has one, and to 1 at the last.
TsxConvertedAmount AmountAfter(const TsxAmountBasis& ABasis, TsxAmountChange AChange);

// The message that refuses the first amount, rate, quantity or price of AInfo that a data file
// cannot keep (the next load would refuse the whole file for it); empty when each one can be
// kept.
QString UnstorableAmountMessage(const TsxMoneyOperationInfo& AInfo);

} // namespace sxOperationAmounts

class TfrmOperation : public QDialog
{
public:
  // The modal run of a dialog; tests install a script instead of the event loop.
  using TsxExecHook = std::function<int(TfrmOperation& ADialog)>;
  static void SetExecHook(const TsxExecHook& AHook);

  explicit TfrmOperation(QWidget* AParent = nullptr);
  ~TfrmOperation() override;

  // Creates a dialog of class T, lets the user edit AData and reads the result back into it.
  template <typename T>
  static void EditOperation(TsxOperationEditData& AData, const QString& ACaption, const QString& AAccountCaption,
                            TsxDisplaySettingsController* ADisplaySettings = nullptr)
  {
    T dialog;
    dialog.SetComboDisplaySettings(ADisplaySettings);
    dialog.ExecuteEdit(AData, ACaption, AAccountCaption);
  }

  virtual void ExecuteEdit(TsxOperationEditData& AData, const QString& ACaption, const QString& AAccountCaption);
  virtual void InitEdit(TsxOperationEditData& AData, const QString& ACaption, const QString& AAccountCaption);

  // The OK button's work: validation (raises EsxException with its message and leaves the
  // dialog open), then the controls read into the operation. True when the dialog may close.
  virtual bool Accept();
  virtual bool ValidateInput();

  const TsxMoneyOperationInfo& OperationInfo() const { return FOperationInfo; }
  virtual void SetOperationInfo(const TsxMoneyOperationInfo& AValue);
  TsxOperationAttributes Attributes() const { return FAttributes; }
  TsxOperationAttributes ActivatedAttributes() const { return FActivatedAttributes; }
  bool IsLoading() const { return FIsLoading; }

  // The main currency (the global currency list's unless set).
  QUuid MainCurrencyID() const { return FMainCurrencyID; }
  void SetMainCurrencyID(const QUuid& AValue) { FMainCurrencyID = AValue; }
  // The display settings of the pickers; they also decide the decimals an amount may be typed with.
  void SetComboDisplaySettings(TsxDisplaySettingsController* AValue);
  // The decimals an amount of money may be typed with: none when amounts show as whole numbers,
  // else kopecks.
  static int AmountDecimals(const TsxDisplaySettingsController* ASettings);

  // The range of days an operation of this dialog may take (the caller's MinDate..MaxDate);
  // invalid ends when the caller gave none.
  QDate MinDate() const { return FMinDate; }
  QDate MaxDate() const { return FMaxDate; }

  // Controls.
  QDateEdit* edtDate() const { return FedtDate; }
  TsxCategoryCombo* cbCategory() const { return FcbCategory; }
  TsxMoneyEdit* edtValue() const { return FedtValue; }
  TsxCurrencyCombo* cbCurrency() const { return FcbCurrency; }
  TsxMoneyEdit* edtCurrencyRate() const { return FedtCurrencyRate; }
  QLabel* lblAccount() const { return FlblAccount; }
  TsxAccountCombo* cbAccount() const { return FcbAccount; }
  QCheckBox* cbIsPlan() const { return FcbIsPlan; }
  QPushButton* btnOk() const { return FbtnOk; }
  QPushButton* btnCancel() const { return FbtnCancel; }

  // Handlers (run by the controls; public so that tests can run them as the user would).
  virtual void cbCategoryChange();
  void cbCurrencyChange();
  void cbAccountChange() { AccountChanged(); }
  void cbIsPlanClick();

protected:
  virtual void ResetOperationInfo(TsxMoneyOperationInfo& AInfo);
  // The boxes that take an amount of money (not a rate, a quantity or a price).
  virtual std::vector<TsxMoneyEdit*> AmountEdits() const;
  virtual bool IsAccountAllowedForCurrency(int AIndex, const QUuid& ACurrencyID);
  virtual void ApplyDefaultCurrencyAndAccount();
  virtual void AccountChanged() {}
  virtual void ReadControls(TsxMoneyOperationInfo& AInfo, bool AIsPlan);
  // Notes what the boxes show once the dialog is filled: a box that shows it on OK was not
  // changed, and the operation keeps its own value there (which the box may show rounded).
  virtual void RememberShown();
  void RememberShown(TsxMoneyEdit* AEdit);
  // The box of a stored operation still shows what it showed when the dialog opened.
  bool Untouched(const TsxMoneyEdit* AEdit) const;
  // AStored while the box is untouched, else what the box holds.
  double ValueOf(const TsxMoneyEdit* AEdit, double AStored) const;
  // The currency, account and date boxes still show what they showed when the dialog opened.
  bool CurrencyUntouched() const;
  bool AccountUntouched() const;
  bool DateUntouched() const;
  // The date box whose date the operation takes.
  virtual QDateEdit* OperationDateBox() const { return FedtDate; }
  // A date outside the range is refused with the reason; the box keeps it and takes the focus.
  void ValidateDate();
  // The message that refuses a number of the operations AInfo (as ReadControls read it)
  // stands for, which a data file cannot keep; empty when each one can be kept.
  virtual QString UnstorableAmountMessage(const TsxMoneyOperationInfo& AInfo) const;
  // Puts the focus on the box of the number UnstorableAmountMessage refuses, where the dialog
  // knows it; by default the focus stays where it is.
  virtual void FocusUnstorableAmount(const TsxMoneyOperationInfo& /*AInfo*/) {}
  void UpdatePlanCheckBox();
  // The modal run (the installed hook's, else the event loop's); sets the operation's Result.
  void RunModal();
  void showEvent(QShowEvent* AEvent) override;
  // Showing gives the focused box a focus-in as by Tab, which selects a line edit's whole
  // text: a box given the caret at its end (FocusAtEnd) gets it back after that.
  void setVisible(bool AVisible) override;
  // Focuses AEdit with the caret after its text and nothing selected, so that typing goes on
  // after what it holds (a dialog opened by a typed digit).
  void FocusAtEnd(QLineEdit* AEdit);
  // Focuses the amount box AEdit: an operation opened to be changed has its amount selected,
  // so that typing replaces it; a new one, or one whose amount is a digit typed in a list,
  // keeps the caret after it.
  void FocusAmount(QLineEdit* AEdit);

  // The dialog's own keys, seen before the focused control (keyboard preview); true when the
  // key is consumed.
  virtual bool PreviewKey(QKeyEvent* AEvent);

  // Replaces the category box by another (the transfer dialog lists accounts there).
  void ReplaceCategoryCombo(TsxCategoryCombo* ANew);
  void BindCategoryCombo();

  TsxOperationEditData FInitEditData;
  TsxMoneyOperationInfo FOperationInfo;
  TsxOperationAttributes FAttributes;
  TsxOperationAttributes FActivatedAttributes;
  bool FIsLoading = false;
  bool FSetIsPlanByUser = false;
  bool FPortfolioAccounting = false;
  bool FPortfolioCategorizationUsed = false;

  QVBoxLayout* FMainLayout = nullptr;
  QWidget* FpnlHeader = nullptr;
  QHBoxLayout* FpnlCategoryLayout = nullptr;
  QWidget* FpnlSumm = nullptr;
  QHBoxLayout* FpnlSummLayout = nullptr;
  QWidget* FpnlCurrency = nullptr;
  QWidget* FpnlAccount = nullptr;
  QWidget* FpnlButtons = nullptr;
  QDateEdit* FedtDate = nullptr;
  TsxCategoryCombo* FcbCategory = nullptr;
  QLabel* FlblValue = nullptr;
  TsxMoneyEdit* FedtValue = nullptr;
  TsxCurrencyCombo* FcbCurrency = nullptr;
  TsxMoneyEdit* FedtCurrencyRate = nullptr;
  QLabel* FlblAccount = nullptr;
  TsxAccountCombo* FcbAccount = nullptr;
  QCheckBox* FcbIsPlan = nullptr;
  QPushButton* FbtnOk = nullptr;
  QPushButton* FbtnCancel = nullptr;

private:
  // Sets IsLoading for a scope and puts back the previous state.
  class TsxLoadingGuard
  {
  public:
    explicit TsxLoadingGuard(bool& AFlag) : FFlag(AFlag), FOld(AFlag) { FFlag = true; }
    ~TsxLoadingGuard() { FFlag = FOld; }
    TsxLoadingGuard(const TsxLoadingGuard&) = delete;
    TsxLoadingGuard& operator=(const TsxLoadingGuard&) = delete;

  private:
    bool& FFlag;
    bool FOld;
  };

protected:
  using LoadingGuard = TsxLoadingGuard;
  // Whether the currency box may be enabled for category currency C.
  bool CurrencyBoxAllowed(const QUuid& C) const;
  void OkClicked();

private:
  QUuid FMainCurrencyID;
  QLineEdit* FCaretAtEnd = nullptr;
  // What the dialog showed when it opened (RememberShown)
  std::vector<std::pair<const TsxMoneyEdit*, double>> FShownValues;
  QUuid FShownCategoryID;
  QUuid FShownCurrencyID;
  QUuid FShownAccountID;
  QDate FShownDate;
  // The range of the operation's day
  QDate FMinDate;
  QDate FMaxDate;
};
