#pragma once
// The cheque editor: several expenses bought at once, entered as one receipt. The single
// amount of the operation dialog gives way to the list of purchases; the head operation
// carries the date, comment, currency, account and the total.

#include "ui/frmOperation.h"

#include <memory>

class QPushButton;
class TfrExpensesCheque;
class TsxCloudTagList;
class TsxTagCloud;
class TsxTagCloudToolWindow;

namespace sxChequeEditor {

// The dialog opens this tall, or taller by the rows that would not fit, but never beyond the
// work area less 5 pixels. An overflow of a few pixels is not worth growing for.
constexpr int ShownBaseHeight = 500;
int ShownHeight(int ARowsOverflow, int AWorkAreaHeight);

} // namespace sxChequeEditor

class TfrmExpensesOneCheck : public TfrmOperation
{
public:
  static constexpr const char* CommentPlaceholder = "Пояснение к чеку";

  explicit TfrmExpensesOneCheck(QWidget* AParent = nullptr);
  ~TfrmExpensesOneCheck() override;

  // Lets the user edit the cheque AData heads with the rows ACheckRows. True on OK: AData's
  // operation is the edited head and ACheckRows the purchases (never the empty last row nor
  // a purchase left at amount 0). AData.ActivatedAttributes is left as it was.
  static bool EditOperation(TsxOperationEditData& AData, TsxChequeRows& ACheckRows, const QString& ACaption,
                            TsxDisplaySettingsController* ADisplaySettings = nullptr);

  // The dialog's steps of EditOperation: fill the controls, then the modal run.
  void InitCheque(TsxOperationEditData& AData, TsxChequeRows& ACheckRows, const QString& ACaption);
  bool RunCheque(TsxOperationEditData& AData, TsxChequeRows& ACheckRows);

  void SetOperationInfo(const TsxMoneyOperationInfo& AValue) override;
  bool ValidateInput() override;

  // Shows or hides the account panel, the comment column or the quantity columns (only
  // attributes the dialog offers show).
  void ShowAttribute(TsxOperationAttribute AAttr, bool AShow);
  bool AttributeShown(TsxOperationAttribute AAttr) const;

  TfrExpensesCheque* frCheque() const { return FfrCheque; }
  TsxTagCloud* sxOpTags() const { return FsxOpTags; }
  TsxCloudTagList* UserDefinedTagList() const { return FUserDefinedTagList.get(); }
  // The add-tag link: the selector of the tags on offer, or a new tag when none is.
  void lnkAddTagClick();
  // A tag clicked on the cheque goes back on offer.
  void sxOpTagsTagClick(int AIndex);
  // Asks for a new tag and puts it on the cheque (after the tag limit).
  void btnAppendTagClick();

protected:
  void ReadControls(TsxMoneyOperationInfo& AInfo, bool AIsPlan) override;
  void RememberShown() override;
  // The cheque's own date box: the cheque takes its date.
  QDateEdit* OperationDateBox() const override;
  // The cheque's rates; then every purchase, each an operation of its own at those rates, the
  // message naming the first row that fails; then the cheque's total.
  QString UnstorableAmountMessage(const TsxMoneyOperationInfo& AInfo) const override;
  // The box of the refused number in the first row that fails, scrolled into view.
  void FocusUnstorableAmount(const TsxMoneyOperationInfo& AInfo) override;
  // Alt+1..4 toggle the account, the comment and quantity columns and the tags; Ctrl+Enter
  // presses OK.
  bool PreviewKey(QKeyEvent* AEvent) override;
  // Opens at the minimum width and the height of the rows, scrolled to the top, in the
  // first purchase's description (its sum when descriptions are hidden).
  void showEvent(QShowEvent* AEvent) override;

private:
  // The purchases' total when the dialog opened (RememberShown)
  double FShownTotal = 0;
  QByteArray FShownTags;
  void UpdateLinks();
  // The least width: the columns' own, or more when the rows need it.
  void FitMinimumWidth();
  void CheckTagLimit() const;
  // The first purchase row holding a number no data file can keep, at the cheque's rates in
  // AInfo: its index in the cheque (-1: none), the box of that number and the message.
  struct TsxUnstorableRow
  {
    int Index = -1;
    QWidget* Box = nullptr;
    QString Message;
  };
  TsxUnstorableRow FirstUnstorableRow(const TsxMoneyOperationInfo& AInfo) const;
  // The message refusing the cheque's own rates in AInfo, which every row is stored at; empty
  // when the file can keep them.
  QString UnstorableRateMessage(const TsxMoneyOperationInfo& AInfo) const;
  // A new tag from the tags AOffered (the dialog's own list, or the open selector's).
  void AppendTag(TsxCloudTagList& AOffered);

  TfrExpensesCheque* FfrCheque = nullptr;
  QWidget* FpnlAttributes = nullptr;
  QPushButton* FlnkShowAccount = nullptr;
  QPushButton* FlnkShowComment = nullptr;
  QPushButton* FlnkShowQuantity = nullptr;
  QPushButton* FlnkShowTags = nullptr;
  QWidget* FpnlTags = nullptr;
  TsxTagCloud* FsxOpTags = nullptr;
  QPushButton* FlnkAddTag = nullptr;
  std::unique_ptr<TsxCloudTagList> FUserDefinedTagList;
  TsxTagCloudToolWindow* FTagSelector = nullptr;
};
