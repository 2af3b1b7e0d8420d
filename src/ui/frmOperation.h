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

namespace sxOperationAmounts {

// The operation's ACurrencySum in AOperationCurrency (ACurrencyRate main units per unit, ASum
// in the main currency) expressed in ATargetCurrency. ATargetRate is the target currency's
// rate in the main currency (0: unknown). With AOldRateApplies the rate kept on the operation
// carries over, scaled by AK, for a target that is neither the operation's currency nor the
// main one. The rate always means target units per operation unit.
TsxConvertedAmount Convert(const QUuid& ATargetCurrency, const QUuid& AOperationCurrency, const QUuid& AMainCurrency,
                           double ACurrencySum, double ACurrencyRate, double ASum, double ATargetRate,
                           bool AOldRateApplies, double AOldRate, double AK);

// The operation's amount in another currency on OK: the stored one while neither the target,
// the operation's currency and rate (ABasisSame) nor its amount (AAmountSame) changed; its
// stored rate applied to the new amount ACurrencySum while only the amount did (the conversion
// without a stored rate); else AConverted, the conversion the changed values force. A dialog taken with OK unchanged thus
// writes back what it was given, a holding amount kept at its own rate included.
TsxConvertedAmount KeptAmount(const TsxConvertedAmount& AStored, const TsxConvertedAmount& AConverted,
                              bool ABasisSame, bool AAmountSame, double ACurrencySum);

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
