#pragma once
// The small modal dialogs in which an entity's title, comment and (for holdings) currency,
// yield, deposit options and loan terms are edited. The edit-dialog service reaches them only
// through IsxEntityEditDialog; each dialog works on its own copy of the value object and hands
// it back after OK.
//
// The modal run goes through a replaceable hook so that tests drive the dialogs offscreen.

#include "app/sxEditDialogService.h"
#include "app/sxEntityValueObject.h"
#include "core/sxCommonTypes.h"
#include "money/sxTagTypes.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TsxCategoryCombo;
class TsxCurrencyCombo;
class TsxMoneyEdit;
class TsxTagGroupCombo;
class TsxTreeRow;

namespace sxEditForms {

// The warning a blank title gets.
extern const QString cEmptyTitleText;
extern const QString cEmptyTitleCaption;
// What an empty comment box shows.
extern const QString cCommentPlaceholder;

// Is the comment text only the placeholder: blank, or "Комментарий" in any case once blanks
// and control characters round it are dropped?
bool IsCommentPlaceholder(const QString& AText);
// The comment as stored: the placeholder gives nothing; line breaks become one blank each.
QString StoredComment(const QString& AText);

// The longest loan period the file keeps, in months; a longer one typed is refused.
constexpr int MaxLoanPeriodMonths = 65535;
// The warning a longer period gets.
extern const QString cLoanPeriodTooLongText;

// A loan's overpayment: the yearly rate in percent over the period in months.
double LoanOverpayment(double ARatePercent, double ACreditSum, double APeriodMonths);
// The monthly payment that repays the credit and the overpayment; 0 for no period.
double LoanMonthlyPayment(double ACreditSum, double AOverpayment, double APeriodMonths);
// The tag-group type of a choice-box index: the six types are 0 to 5, anything else is 0.
TsxTagSemanticGroup TagGroupTypeOfIndex(int AIndex);

// How a holding's form is laid out, by where its row lies in the portfolio.
enum class TsxHoldingLayout
{
  hlPlain,           // no row, or a row of no accounting group
  hlGroup,           // a row with rows under it: no yield, no currency
  hlProperty,        // vehicles, equipment, other property, realty: the current value first
  hlNoYield,         // cash, subscriber accounts, the other assets (welfare): no yield
  hlLoan,            // the rate of a loan
  hlTargetedLoan,    // ... with its payments
  hlDeposit,         // the yield and capitalisation of a deposit
  hlOtherInvestment, // funds, securities, metals: expected yield, the kind's currency
  hlOtherAccount     // bank accounts, cards, e-money: interest on the balance
};
TsxHoldingLayout HoldingLayoutOf(const TsxTreeRow* ARow);

} // namespace sxEditForms

class TfrmCustomEditForm : public QDialog
{
public:
  // The modal run of a dialog; tests install a script instead of the event loop.
  using TsxExecHook = std::function<int(TfrmCustomEditForm& ADialog)>;
  static void SetExecHook(const TsxExecHook& AHook);

  explicit TfrmCustomEditForm(QWidget* AParent = nullptr);

  QPushButton* btnOk() const { return FbtnOk; }
  QPushButton* btnCancel() const { return FbtnCancel; }
  QWidget* pnlButtons() const { return FpnlButtons; }

  // Shows the dialog modally; true for OK.
  bool ExecuteModal();
  // The OK button: closes with OK when the input is valid.
  void btnOkClick();
  virtual bool ValidateInput() { return true; }

protected:
  // The area above the button panel.
  QVBoxLayout* FClientLayout = nullptr;

private:
  QWidget* FpnlButtons = nullptr;
  QPushButton* FbtnOk = nullptr;
  QPushButton* FbtnCancel = nullptr;
};

class TfrmCreateCategory : public TfrmCustomEditForm, public IsxEntityEditDialog
{
public:
  explicit TfrmCreateCategory(QWidget* AParent = nullptr);

  // The dialog as the service drives it: the comment offered, AChoices in the choice box, a
  // copy of AValue shown; after OK the copy with the user's entries goes back into AValue.
  bool Execute(TsxEntityValueObject& AValue, const QStringList& AChoices) override;

  TsxCategoryAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TsxCategoryAttributes AValue);
  virtual void SetItemsList(const QStringList& AList);
  // The dialog's copy with the controls read into it; null before SetEditValues.
  virtual TsxEntityValueObject* GetEditValues();
  virtual void SetEditValues(const TsxEntityValueObject& AValue);
  bool Execute() { return ExecuteModal(); }

  // Opens or closes an attribute's panel; only attributes that are offered may open.
  void ShowAttribute(TsxCategoryAttribute AAttr, bool AShow);
  virtual bool IsAttributeShown(TsxCategoryAttribute AAttr) const;
  void ShowHideLinksPanel();

  // A blank title is refused (warning, dialog stays open) while the title may be edited.
  bool ValidateInput() override;

  // Controls.
  QLabel* lblTitle() const { return FlblTitle; }
  QLineEdit* edtTitle() const { return FedtTitle; }
  QWidget* pnlDetailLinks() const { return FpnlDetailLinks; }
  QLabel* lnkShowComment() const { return FlnkShowComment; }
  QWidget* pnlComment() const { return FpnlComment; }
  QLineEdit* edtComment() const { return FedtComment; }
  QLabel* lnkHideComment() const { return FlnkHideComment; }

  // The comment box left: a placeholder text is cleared, so that the box shows the hint.
  void edtCommentExit();

protected:
  virtual void LoadEditValues();
  virtual void AttributesChanged(TsxCategoryAttributes AOldAttributes);
  // Opens or closes the panel of AAttr; reports the change of height.
  virtual void ShowAttributePanel(TsxCategoryAttribute AAttr, bool AShow, int& AHeightDelta);
  // Sets a show link visible exactly when its panel is hidden and the attribute offered.
  void SetPanelShown(QWidget* APanel, QLabel* AShowLink, TsxCategoryAttribute AAttr, bool AShow, int& AHeightDelta);
  // Toggles the attribute's panel when its hide link is enabled (Alt+digit).
  void ToggleAttribute(TsxCategoryAttribute AAttr, QLabel* AHideLink);
  // Makes a label act as a link.
  void MakeLink(QLabel* ALabel, const std::function<void()>& AOnClick);
  // The form's own keys, seen before the focused control (keyboard preview); true when the
  // key is consumed.
  virtual bool PreviewKey(QKeyEvent* AEvent);
  void showEvent(QShowEvent* AEvent) override;
  bool TitleEditable() const;
  // False, after the warning, for a blank title (with AOnlyWhenEditable: an editable one).
  bool TitleGiven(bool AOnlyWhenEditable);
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

  TsxCategoryAttributes FAttributes;
  std::unique_ptr<TsxEntityValueObject> FEditValues;

  QWidget* FpnlValues = nullptr; // title row and what the kinds add beside it
  QVBoxLayout* FpnlDetails = nullptr;
  QLabel* FlblTitle = nullptr;
  QLineEdit* FedtTitle = nullptr;
  QWidget* FpnlDetailLinks = nullptr;
  QLabel* FlnkShowComment = nullptr;
  QWidget* FpnlComment = nullptr;
  QLineEdit* FedtComment = nullptr;
  QLabel* FlnkHideComment = nullptr;

private:
  std::vector<std::pair<QObject*, std::function<void()>>> FLinks;
};

class TfrmCreatePorfolioCategory : public TfrmCreateCategory
{
public:
  explicit TfrmCreatePorfolioCategory(QWidget* AParent = nullptr);

  bool IsAttributeShown(TsxCategoryAttribute AAttr) const override;

  QLabel* lblCurrency() const { return FlblCurrency; }
  TsxCurrencyCombo* edtCurrency() const { return FedtCurrency; }
  QLabel* lblYield() const { return FlblYield; }
  TsxMoneyEdit* edtYield() const { return FedtYield; }
  QLabel* lblPercentSign() const { return FlblPercentSign; }
  QUuid MainCurrencyID() const { return FMainCurrencyID; }
  void SetMainCurrencyID(const QUuid& AValue) { FMainCurrencyID = AValue; }

protected:
  QLabel* FlblCurrency = nullptr;
  TsxCurrencyCombo* FedtCurrency = nullptr;
  QLabel* FlblYield = nullptr;
  TsxMoneyEdit* FedtYield = nullptr;
  QLabel* FlblPercentSign = nullptr;

private:
  QUuid FMainCurrencyID;
};

class TfrmCreatePortfolioFixedPeriodAccount : public TfrmCreatePorfolioCategory
{
public:
  // ACurrencies: the full currency list (picker items); the main currency is selected.
  explicit TfrmCreatePortfolioFixedPeriodAccount(const QStringList& ACurrencies, QWidget* AParent = nullptr);

  TsxEntityValueObject* GetEditValues() override;
  bool IsAttributeShown(TsxCategoryAttribute AAttr) const override;
  bool ValidateInput() override;

  QLabel* lnkShowCapitalization() const { return FlnkShowCapitalization; }
  QLabel* lnkShowPayments() const { return FlnkShowPayments; }
  QWidget* pnlCapitalization() const { return FpnlCapitalization; }
  QCheckBox* cbxCapitalize() const { return FcbxCapitalize; }
  QCheckBox* cbxForceCapitalizetionToIncomes() const { return FcbxForceCapitalizetionToIncomes; }
  QWidget* pnlPayments() const { return FpnlPayments; }
  TsxMoneyEdit* edtTotalSum() const { return FedtTotalSum; }
  TsxMoneyEdit* edtPeriodLength() const { return FedtPeriodLength; }
  TsxMoneyEdit* edtPerMonthPay() const { return FedtPerMonthPay; }
  TsxMoneyEdit* edtYieldSum() const { return FedtYieldSum; }

  void cbxCapitalizeClick();
  // Fill the overpayment and the monthly payment from the other loan values.
  void lblYieldSumClick();
  void lblPayPerMonthClick();

protected:
  void LoadEditValues() override;
  // The boxes of the layout: which show, their order, labels and hints.
  void ApplyHoldingLayout(sxEditForms::TsxHoldingLayout ALayout);
  void AttributesChanged(TsxCategoryAttributes AOldAttributes) override;
  void ShowAttributePanel(TsxCategoryAttribute AAttr, bool AShow, int& AHeightDelta) override;
  bool PreviewKey(QKeyEvent* AEvent) override;

private:
  QLabel* FlnkShowCapitalization = nullptr;
  QLabel* FlnkShowPayments = nullptr;
  QWidget* FpnlCapitalization = nullptr;
  QCheckBox* FcbxCapitalize = nullptr;
  QCheckBox* FcbxForceCapitalizetionToIncomes = nullptr;
  QLabel* FlnkHideCapitalization = nullptr;
  QWidget* FpnlPayments = nullptr;
  TsxMoneyEdit* FedtTotalSum = nullptr;
  TsxMoneyEdit* FedtPeriodLength = nullptr;
  QLabel* FlblPayPerMonth = nullptr;
  TsxMoneyEdit* FedtPerMonthPay = nullptr;
  QLabel* FlblYieldSum = nullptr;
  TsxMoneyEdit* FedtYieldSum = nullptr;
  QLabel* FlnkHidePayments = nullptr;
};

class TfrmCreateTag : public TfrmCreateCategory
{
public:
  explicit TfrmCreateTag(QWidget* AParent = nullptr);

  void SetItemsList(const QStringList& AList) override;
  TsxEntityValueObject* GetEditValues() override;

  bool GroupMode() const { return FGroupMode; }
  QLabel* lblTagGroup() const { return FlblTagGroup; }
  TsxTagGroupCombo* cbTagGroup() const { return FcbTagGroup; }

protected:
  void LoadEditValues() override;

private:
  QLabel* FlblTagGroup = nullptr;
  TsxTagGroupCombo* FcbTagGroup = nullptr;
  bool FGroupMode = false;
};

class TfrmCreateOverturnCategory : public TfrmCreateCategory
{
public:
  explicit TfrmCreateOverturnCategory(QWidget* AParent = nullptr);

  // Loads the alias box and hides it: the alias is never read back.
  void SetItemsList(const QStringList& AList) override;
  // A blank title is always refused.
  bool ValidateInput() override;

  QLabel* lblAnalyticsAlias() const { return FlblAnalyticsAlias; }
  TsxCategoryCombo* cbAnalyticsAlias() const { return FcbAnalyticsAlias; }

protected:
  void LoadEditValues() override;
  void showEvent(QShowEvent* AEvent) override;

private:
  QLabel* FlblAnalyticsAlias = nullptr;
  TsxCategoryCombo* FcbAnalyticsAlias = nullptr;
};
