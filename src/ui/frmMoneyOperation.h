#pragma once
// The dialogs the main window opens for an income, an expense or a portfolio operation
// (TfrmMoneyOperation) and for a movement between accounts (TfrmMoneyTransferOperation). On
// top of the operation dialog they offer detail panels (account, comment, quantity and price,
// tags, online details, commission, loan interest), each opened by a link or Alt+digit and
// offered only for the attributes the caller allows; the panels open at OK go back to the
// caller.

#include "ui/frmOperation.h"

#include <QRect>
#include <QSize>
#include <functional>
#include <map>
#include <memory>

class QPlainTextEdit;
class QPushButton;
class TsxCloudTagList;
class TsxHyperlinkMenu;
class TsxTagCloudToolWindow;
class QRadioButton;
class TsxTagCloud;

// Where the tag selector's size is remembered between dialogs (the application's
// configuration variables). Unset: the size is not remembered.
struct TsxTagSelectorSizeStore
{
  std::function<QString(const QString& AName)> Read;
  std::function<void(const QString& AName, const QString& AValue)> Write;
};

// Where the tag selector of ASize opens for the add-tag link at AAnchor (both on the screen) in
// the work area AWork, leaving AKeepClear (the dialog's "Ok" and "Отмена") uncovered: under the
// link when that covers nothing of it, else above the link, else under AKeepClear; when none of
// these has room for its height, the one with the most room, the selector made as high as that
// room when it is at least AMinHeight; else under the link.
QRect TagSelectorPlace(const QRect& AAnchor, const QSize& ASize, const QRect& AWork, const QRect& AKeepClear,
                       int AMinHeight);

class TfrmMoneyOperation : public TfrmOperation
{
public:
  static constexpr int MaxTagsPerOperation = 20;
  static constexpr int MaxCommentLength = 100;

  explicit TfrmMoneyOperation(QWidget* AParent = nullptr);
  ~TfrmMoneyOperation() override;

  static void SetTagSelectorSizeStore(const TsxTagSelectorSizeStore& AValue);
  // Fills a new dialog's list of existing tags (the main window hands in every tag of the
  // tags control). Unset: no tags are on offer.
  using TsxUserTagsSource = std::function<void(TsxCloudTagList& AList)>;
  static void SetUserTagsSource(const TsxUserTagsSource& AValue);
  // Runs the installed source on AList (the cheque editor offers the same tags).
  static void FillUserTags(TsxCloudTagList& AList);
  // Makes a tag of a (normalised, not empty) name in the tags control, or finds the one of
  // that name, and adds it to AList: its index there, -1 when no tag could be made. The
  // main window installs it; unset, no tag is made.
  using TsxNewTagMaker = std::function<int(const QString& AName, TsxCloudTagList& AList)>;
  static void SetNewTagMaker(const TsxNewTagMaker& AValue);
  // "Добавить метку": asks for a name; a tag of that name (made when new) moves from the
  // offered tags AOffered, or straight from the tags control, onto the operation's
  // AOnOperation. Cancel does nothing; a name that normalises to nothing raises
  // EsxInvalidTagPropertyValue.
  static void AppendNewTag(TsxCloudTagList& AOffered, TsxCloudTagList& AOnOperation);
  static const TsxTagSelectorSizeStore& TagSelectorSizeStore();
  // The text stored for a selector closed at ASize: width at most 600, height at most 500.
  static std::pair<QString, QString> StoredSelectorSize(const QSize& ASize);
  // The tags of AList (null: none) as an operation's record lists them: their IDs, braced and
  // upper-case, joined by ';'; a tag without an ID is left out. The operation and the cheque
  // dialogs both write it.
  static QByteArray TagListText(const TsxCloudTagList* AList);

  void SetOperationInfo(const TsxMoneyOperationInfo& AValue) override;
  bool Accept() override;
  // The checks of the operation dialog, then an amount: an operation of no sum is refused.
  bool ValidateInput() override;

  // Opens or closes one detail panel (only attributes the dialog offers open).
  void ShowAttribute(TsxOperationAttribute AAttr, bool AShow);
  bool AttributePanelVisible(TsxOperationAttribute AAttr) const;
  bool DetailLinksVisible() const;
  // The link that opens the panel of AAttr (null for an attribute without a panel).
  QWidget* ShowLink(TsxOperationAttribute AAttr) const;
  // Applies the panels to open at the start and places the focus.
  void PrepareShow();

  // The formula: quantity takes the sign of the amount, the result is quantity x price.
  void RecalcFormula();
  // Widens the result box to its figure.
  void FitFormulaResult();
  void lblQuantityClick();
  void lblPriceClick();
  void lblFormulaEqualsClick();

  // Raises the limit message when the operation already carries the most tags it may.
  void CheckTagLimit() const;
  // The add-tag link: opens the selector, or asks for a new tag name when nothing is on offer.
  void lnkAddTagClick();
  // A tag clicked on the operation goes back on offer.
  void sxOpTagsTagClick(int AIndex);
  // The selector closed: its tags stay on offer and its size is remembered.
  void TagSelectorClosed(const QSize& ASize);
  // The tags that exist but are not on the operation (filled by the caller).
  TsxCloudTagList* UserDefinedTagList() const { return FUserDefinedTagList.get(); }
  TsxTagCloudToolWindow* TagSelector() const { return FTagSelector; }
  // Asks for a new tag and puts it on the operation (after the tag limit).
  void btnAppendTagClick();

  TsxMoneyEdit* edtQuantity() const { return FedtQuantity; }
  TsxMoneyEdit* edtPrice() const { return FedtPrice; }
  TsxMoneyEdit* edtFormulaResult() const { return FedtFormulaResult; }
  TsxMoneyEdit* edtCommiss() const { return FedtCommiss; }
  TsxMoneyEdit* edtCharge() const { return FedtCharge; }
  QRadioButton* rbCommissAdditional() const { return FrbCommissAdditional; }
  QRadioButton* rbCommissIncluded() const { return FrbCommissIncluded; }
  QPlainTextEdit* edtComment() const { return FedtComment; }
  TsxTagCloud* sxOpTags() const { return FsxOpTags; }

  void cbCategoryChange() override;

protected:
  bool IsAccountAllowedForCurrency(int AIndex, const QUuid& ACurrencyID) override;
  void AccountChanged() override;
  void ReadControls(TsxMoneyOperationInfo& AInfo, bool AIsPlan) override;
  void RememberShown() override;
  std::vector<TsxMoneyEdit*> AmountEdits() const override;
  // Alt+1..6 toggle the panels; Enter in the quantity, price or result box recalculates.
  bool PreviewKey(QKeyEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  struct TsxAttributePanel
  {
    QWidget* Panel = nullptr;
    QWidget* ShowLink = nullptr;
    QWidget* FirstField = nullptr;
  };
  QWidget* AddShowLink(TsxOperationAttribute AAttr, const QString& AText, const QString& AHint);
  QWidget* AddHideLink(QWidget* APanel, TsxOperationAttribute AAttr, const QString& AHint);
  void UpdatePlanColors();
  // The add-tag link drops the selector down (its arrow) while there is any tag to offer.
  void UpdateAddTagArrow();
  // A new tag from the tags AOffered (the dialog's own list, or the open selector's, whose
  // list becomes the dialog's when it closes) onto the operation.
  void AppendTag(TsxCloudTagList& AOffered);

  std::map<TsxOperationAttribute, TsxAttributePanel> FPanels;
  QWidget* FpnlDetails = nullptr;
  QWidget* FpnlDetailLinks = nullptr;
  QPlainTextEdit* FedtComment = nullptr;
  QLabel* FlblQuantity = nullptr;
  QLabel* FlblPrice = nullptr;
  QLabel* FlblFormulaEquals = nullptr;
  TsxMoneyEdit* FedtQuantity = nullptr;
  TsxMoneyEdit* FedtPrice = nullptr;
  TsxMoneyEdit* FedtFormulaResult = nullptr;
  TsxTagCloud* FsxOpTags = nullptr;
  TsxMoneyEdit* FedtCommiss = nullptr;
  QRadioButton* FrbCommissIncluded = nullptr;
  QRadioButton* FrbCommissAdditional = nullptr;
  TsxMoneyEdit* FedtCharge = nullptr;
  bool FShownOnce = false;
  bool FRecalculating = false;
  // A new operation begun by a number typed in a holding's cell: the figure the user did not
  // type follows the one typed, until the user types it too or takes the result with "=".
  enum class TsxFollow
  {
    flwNone,
    flwSum,     // the sum follows quantity × price (the quantity cell)
    flwQuantity // the quantity follows sum / price (the sum cell of a holding counted in units)
  };
  TsxFollow FFollow = TsxFollow::flwNone;
  bool FWritingFollowed = false; // the dialog itself is writing the following box
  void StartFollowing();
  // The sum or the price changed: the quantity that follows them is worked out again.
  void SumOrPriceChanged();
  // Whether the quantity a holding counts in units is required here and missing: a new
  // purchase with a sum and no units.
  bool UnitsMissing() const;
  std::unique_ptr<TsxCloudTagList> FUserDefinedTagList;
  TsxTagCloudToolWindow* FTagSelector = nullptr;
  TsxHyperlinkMenu* FlnkAddTag = nullptr;
  // What the detail panels showed when the dialog opened (RememberShown)
  QString FShownComment;
  QByteArray FShownTags;
  bool FShownCommissAdditional = false;
};

// The same dialog for a movement between accounts: the category box lists accounts with
// their rests.
class TfrmMoneyTransferOperation : public TfrmMoneyOperation
{
public:
  explicit TfrmMoneyTransferOperation(QWidget* AParent = nullptr) : TfrmMoneyOperation(AParent) {}
  void InitEdit(TsxOperationEditData& AData, const QString& ACaption, const QString& AAccountCaption) override;
};
