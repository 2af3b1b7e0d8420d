/*
 * Edits one cheque of several purchases. It builds on the operation dialog: the single amount,
 * category and plan boxes are hidden, and a cheque frame of rows takes their place, with links
 * that show the account, comment, quantity and tag parts. EditOperation builds the dialog,
 * InitCheque loads it and picks the parts to show, and RunCheque runs it and writes data and rows
 * back only after OK. ReadControls keeps the stored values for whatever the user left unchanged.
 * The storability checks go rates first, then each purchase row, then the total. Tags move between
 * the offered list and the cheque's cloud by switching the collection they belong to.
 */
#include "ui/frmExpensesOneCheck.h"

#include "charts/sxCloudTagList.h"
#include "charts/sxTagCloud.h"
#include "core/sxDateRoutines.h"
#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"
#include "persistence/sxXMLValues.h"
#include "ui/frmMoneyOperation.h"
#include "ui/sxChequeRows.h"
#include "ui/sxTagCloudToolWindow.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"
#include "ui/sxWndDialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Each source tag is added by name and group, and its other properties are copied onto the new
// entry. When Add gives a negative index, nothing is copied.
void CopyTags(const TsxCloudTagList& ASource, TsxCloudTagList& ADest)
{
  for (int i = 0; i < ASource.Count(); ++i) {
    const TsxCloudBasedTag* tag = ASource.GetCloudTag(i);
    const int index = ADest.Add(tag->TagName(), tag->GroupName());
    if (index >= 0)
      tag->AssignTo(*ADest.GetCloudTag(index));
  }
}

// A missing reader, a non-number or a value below ADefault all give ADefault, so the selector
// never opens smaller than its default. For example, with default 300, a stored "250" gives 300
// and a stored "420" gives 420.
int StoredExtent(const QString& AName, int ADefault)
{
  const TsxTagSelectorSizeStore& store = TfrmMoneyOperation::TagSelectorSizeStore();
  bool ok = false;
  const int stored = store.Read ? store.Read(AName).toInt(&ok) : 0;
  return ok && stored >= ADefault ? stored : ADefault;
}

// A quantity other than 1, or any positive price, needs the quantity column. Quantity 2 gives
// true; quantity 1 or 0 with price 0 gives false.
bool QuantityNeeded(const TsxChequeRowData& ARow)
{
  return (ARow.UnitQuantity > 0 && ARow.UnitQuantity != 1) || ARow.UnitPrice > 0;
}

// Only trailing blanks are dropped, so a comment of nothing but blanks ends empty and needs no
// column.
bool CommentNeeded(const TsxChequeRowData& ARow)
{
  QString comment = ARow.Comment;
  while (!comment.isEmpty() && comment.back().isSpace())
    comment.chop(1);
  return !comment.isEmpty();
}

} // namespace

TfrmExpensesOneCheck::TfrmExpensesOneCheck(QWidget* AParent) : TfrmOperation(AParent)
{
  setWindowTitle(QStringLiteral("Расходы одним чеком"));
  // A sizable window that can only be moved, sized and closed: no minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setMinimumSize(640, 400);
  setMaximumWidth(QWIDGETSIZE_MAX);
  // The single amount, category and plan box of the operation dialog stay hidden.
  FpnlHeader->hide();
  FcbCategory->hide(); // the rows carry the categories: the head's box is not validated
  FcbIsPlan->hide();
  // With OK neither default nor auto-default, a plain Enter in a row does not close the dialog;
  // Ctrl+Enter in PreviewKey presses OK instead.
  FbtnOk->setDefault(false);
  FbtnOk->setAutoDefault(false);

  // The currency and its rate sit at the left of the account panel.
  FedtCurrencyRate->SetNumberFormat(TsxMoneyEditFormat::mefQuote);
  FpnlCurrency->setParent(FpnlAccount);
  FpnlCurrency->setFixedWidth(130);
  // The static_cast relies on the account panel's layout being a QHBoxLayout; position 0 puts the
  // currency at its left.
  static_cast<QHBoxLayout*>(FpnlAccount->layout())->insertWidget(0, FpnlCurrency);
  FpnlCurrency->show();
  FlblAccount->setText(QStringLiteral("Счет:"));

  FfrCheque = new TfrExpensesCheque(this);
  // The cheque frame goes just above the account panel with stretch 1, so it takes the height the
  // window gains.
  FMainLayout->insertWidget(FMainLayout->indexOf(FpnlAccount), FfrCheque, 1);
  connect(FedtDate, &QDateEdit::dateChanged, FfrCheque->edtDate(), &QDateEdit::setDate);

  FpnlAttributes = new QWidget(this);
  auto* links = new QHBoxLayout(FpnlAttributes);
  links->setContentsMargins(0, 0, 0, 0);
  // Each link is a flat button that toggles its attribute's part.
  auto link = [&](const QString& AText, const QString& AHint, TsxOperationAttribute AAttr) {
    auto* button = new QPushButton(AText, FpnlAttributes);
    button->setFlat(true);
    button->setToolTip(AHint);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, AAttr] { ShowAttribute(AAttr, !AttributeShown(AAttr)); });
    links->addWidget(button);
    return button;
  };
  // The order of these four links is the order of the Alt+1 to Alt+4 table in PreviewKey.
  FlnkShowAccount = link(QStringLiteral("Счет"), QStringLiteral("Выбрать счет (Alt+1)"), TsxOperationAttribute::atrAccount);
  FlnkShowComment = link(QStringLiteral("Комментарии"), QStringLiteral("Добавить колонку комментариев (Alt+2)"),
                         TsxOperationAttribute::atrComment);
  FlnkShowQuantity = link(QStringLiteral("Количество и цена"), QStringLiteral("Указать количество и цены (Alt+3)"),
                          TsxOperationAttribute::atrQuantity);
  FlnkShowTags = link(QStringLiteral("Метки"), QStringLiteral("Присвоить метки (Alt+4)"), TsxOperationAttribute::atrTags);
  links->addStretch(1);
  FMainLayout->insertWidget(FMainLayout->indexOf(FpnlButtons), FpnlAttributes);

  FpnlTags = new QWidget(this);
  auto* tags = new QHBoxLayout(FpnlTags);
  tags->setContentsMargins(0, 0, 0, 0);
  FsxOpTags = new TsxTagCloud(FpnlTags);
  FsxOpTags->SetStaticFontSize(12);
  FsxOpTags->SetDeleteOnClick(false);
  FsxOpTags->SetTextOnEmptyCloud(QStringLiteral("Добавляйте метки чтобы группировать операции"));
  // Clicking a tag on the cheque sends it back to the offered list through sxOpTagsTagClick.
  FsxOpTags->OnTagClick = [this](TsxObject*, int AIndex) { sxOpTagsTagClick(AIndex); };
  FlnkAddTag = new QPushButton(QStringLiteral(" Добавить метку "), FpnlTags);
  FlnkAddTag->setFlat(true);
  FlnkAddTag->setAutoDefault(false);
  connect(FlnkAddTag, &QPushButton::clicked, this, [this] { lnkAddTagClick(); });
  auto* hideTags = new QPushButton(QStringLiteral("x"), FpnlTags);
  hideTags->setFlat(true);
  hideTags->setAutoDefault(false);
  hideTags->setToolTip(QStringLiteral("Скрыть метки (Alt+4)"));
  connect(hideTags, &QPushButton::clicked, this, [this] { ShowAttribute(TsxOperationAttribute::atrTags, false); });
  tags->addWidget(FsxOpTags, 1);
  tags->addWidget(FlnkAddTag);
  tags->addWidget(hideTags);
  FpnlTags->hide();
  // The tags panel sits just above the links panel, which sits just above the buttons.
  FMainLayout->insertWidget(FMainLayout->indexOf(FpnlAttributes), FpnlTags);
  FUserDefinedTagList = std::make_unique<TsxCloudTagList>();
  TfrmMoneyOperation::FillUserTags(*FUserDefinedTagList);
}

TfrmExpensesOneCheck::~TfrmExpensesOneCheck() = default;

// An overflow of up to 4 keeps the base height. Beyond that, the overflow is added to the base
// height, capped at the work area less 5 and never below the base. With no screen, the work area
// equals the base height, so the result is always the base.
int sxChequeEditor::ShownHeight(int ARowsOverflow, int AWorkAreaHeight)
{
  if (ARowsOverflow <= 4)
    return ShownBaseHeight;
  return std::max(ShownBaseHeight, std::min(ShownBaseHeight + ARowsOverflow, AWorkAreaHeight - 5));
}

// The dialog is first sized at the base height and its layout activated, so the overflow is read
// with the rows laid out at that height. Then it is resized by ShownHeight.
void TfrmExpensesOneCheck::showEvent(QShowEvent* AEvent)
{
  TfrmOperation::showEvent(AEvent);
  FitMinimumWidth();
  resize(minimumWidth(), sxChequeEditor::ShownBaseHeight);
  if (layout())
    layout()->activate();
  const QScreen* screen = this->screen();
  const int workArea = screen ? screen->availableGeometry().height() : sxChequeEditor::ShownBaseHeight;
  resize(minimumWidth(), sxChequeEditor::ShownHeight(FfrCheque->RowsOverflow(), workArea));
  FfrCheque->ScrollToTop();
  if (FfrCheque->RowCount() > 0) {
    TfrMoneyCheckRow* first = FfrCheque->Row(0);
    // Focus goes to the first row's comment when that column shows and the box is enabled,
    // otherwise to its sum.
    if (FfrCheque->CommentVisible() && first->edtComment()->isEnabled())
      first->edtComment()->setFocus();
    else
      first->edtSum()->setFocus();
  }
}

// The whole edit of one cheque. It returns true only on OK, and only then are AData and ACheckRows
// written.
bool TfrmExpensesOneCheck::EditOperation(TsxOperationEditData& AData, TsxChequeRows& ACheckRows,
                                         const QString& ACaption, TsxDisplaySettingsController* ADisplaySettings)
{
  TfrmExpensesOneCheck dialog;
  dialog.SetComboDisplaySettings(ADisplaySettings);
  dialog.InitCheque(AData, ACheckRows, ACaption);
  return dialog.RunCheque(AData, ACheckRows);
}

void TfrmExpensesOneCheck::InitCheque(TsxOperationEditData& AData, TsxChequeRows& ACheckRows, const QString& ACaption)
{
  InitEdit(AData, ACaption, QString());
  FfrCheque->SetCategoriesList(FcbCategory->ComboItems());
  FfrCheque->edtDate()->setDate(FedtDate->date());

  {
    // The guard keeps FIsLoading set while the parts are shown, so ShowAttribute moves no focus
    // during loading.
    LoadingGuard loading(FIsLoading);
    bool quantityNeeded = false;
    bool commentNeeded = false;
    // With no rows given, the frame starts its rows from the operation's own category.
    if (ACheckRows.empty())
      FfrCheque->InitRows(AData.OperationEditData.CategoryID);
    else {
      // The needs are judged before InitRows marks the elements placed.
      for (const TsxChequeRowData& row : ACheckRows) {
        quantityNeeded = quantityNeeded || QuantityNeeded(row);
        commentNeeded = commentNeeded || CommentNeeded(row);
      }
      FfrCheque->InitRows(ACheckRows);
    }
    // A part shows when the user activated it, or when it is offered and the data needs it. For
    // example, tags offered but not activated, with a non-empty TagList, are shown. The account
    // part shows only when activated.
    auto wanted = [&](TsxOperationAttribute AAttr, bool ANeeded) {
      return FActivatedAttributes.Contains(AAttr) || (FAttributes.Contains(AAttr) && ANeeded);
    };
    ShowAttribute(TsxOperationAttribute::atrAccount, FActivatedAttributes.Contains(TsxOperationAttribute::atrAccount));
    ShowAttribute(TsxOperationAttribute::atrTags,
                  wanted(TsxOperationAttribute::atrTags, !AData.OperationEditData.TagList.isEmpty()));
    ShowAttribute(TsxOperationAttribute::atrQuantity, wanted(TsxOperationAttribute::atrQuantity, quantityNeeded));
    ShowAttribute(TsxOperationAttribute::atrComment, wanted(TsxOperationAttribute::atrComment, commentNeeded));
  }
  // The rows are in: this is what the user is shown.
  RememberShown();
}

bool TfrmExpensesOneCheck::RunCheque(TsxOperationEditData& AData, TsxChequeRows& ACheckRows)
{
  // AData's activated attributes end as they were on entry, whatever the run did to them.
  const TsxOperationAttributes activated = AData.ActivatedAttributes;
  RunModal();
  const bool result = FOperationInfo.Result;
  if (result) {
    AData.OperationEditData = FOperationInfo;
    AData.ActivatedAttributes = activated;
    FfrCheque->ReadRows(ACheckRows);
  }
  return result;
}

void TfrmExpensesOneCheck::SetOperationInfo(const TsxMoneyOperationInfo& AValue)
{
  FOperationInfo = AValue;
  // A null cheque ID is replaced by a fresh UUID, so the cheque always carries an ID.
  FfrCheque->SetChequeID(AValue.ChequeID.isNull() ? QUuid::createUuid() : AValue.ChequeID);
  // The date limits are cleared first, so the stored date is not clamped by QDateEdit.
  FedtDate->clearMinimumDate();
  FedtDate->clearMaximumDate();
  FedtDate->setDate(TsxDateRoutines::DateOf(AValue.OperationDate));
  FcbCategory->SetItemID(AValue.CategoryID);

  // The currency falls back in turn: the operation's currency, then the main currency, then the
  // first item if the box has any.
  if (!AValue.CurrencyID.isNull() && AValue.CurrencyID != FcbCurrency->ItemID())
    FcbCurrency->SetItemID(AValue.CurrencyID);
  if (FcbCurrency->currentIndex() < 0)
    FcbCurrency->SetItemID(MainCurrencyID());
  if (FcbCurrency->currentIndex() < 0 && FcbCurrency->count() > 0)
    FcbCurrency->SetSelected(0);
  FcbAccount->SetItemID(AValue.AccountID);
  if (FcbAccount->currentIndex() < 0 && FcbAccount->count() > 0)
    FcbAccount->SetSelected(0);

  // The rate is 1 for no currency or the main one, or a positive stored rate otherwise. A zero or
  // negative stored rate leaves the box as it was.
  if (AValue.CurrencyID.isNull() || AValue.CurrencyID == MainCurrencyID())
    FedtCurrencyRate->SetValue(1);
  else if (AValue.CurrencyRate > 0)
    FedtCurrencyRate->SetValue(AValue.CurrencyRate);
  FfrCheque->edtTotalSum()->SetValue(AValue.CurrencySum);
  FfrCheque->edtComment()->setText(AValue.Comment.trimmed().isEmpty() ? QString() : AValue.Comment);
  // The cheque's tags move from the offered ones onto the cheque, the last first.
  const QList<QByteArray> tagIDs = AValue.TagList.split(';');
  // Empty or unparsable IDs become null and are skipped. An ID not among the offered tags moves
  // nothing.
  for (auto it = tagIDs.crbegin(); it != tagIDs.crend(); ++it) {
    const QUuid id = QUuid::fromString(QString::fromLatin1(it->trimmed()));
    for (int i = 0; !id.isNull() && i < FUserDefinedTagList->Count(); ++i)
      if (FUserDefinedTagList->GetCloudTag(i)->TagID() == id) {
        FUserDefinedTagList->GetItem(i)->SetCollection(FsxOpTags->TagList());
        break;
      }
  }
  // A cheque is never a plan: the flag is cleared and its box hidden again.
  FOperationInfo.IsPlan = false;
  FcbIsPlan->setChecked(false);
  FcbIsPlan->hide();
}

// The cheque's date box, not the head's, is the one reported as the operation's date.
QDateEdit* TfrmExpensesOneCheck::OperationDateBox() const
{
  return FfrCheque->edtDate();
}

bool TfrmExpensesOneCheck::ValidateInput()
{
  // The category box is hidden: the cheque's rows carry the categories.
  return TfrmOperation::ValidateInput();
}

void TfrmExpensesOneCheck::RememberShown()
{
  TfrmOperation::RememberShown();
  // These snapshots are what ReadControls compares against to tell whether the total or the tags
  // were changed.
  FShownTotal = FfrCheque->TotalSum();
  FShownTags = TfrmMoneyOperation::TagListText(FsxOpTags->TagList());
}

void TfrmExpensesOneCheck::ReadControls(TsxMoneyOperationInfo& AInfo, bool /*AIsPlan*/)
{
  // What the user left as it was keeps the cheque's own values, as in every operation dialog:
  // the time of day, a currency or account the boxes cannot show, the rate and the amount in
  // the account's currency at the rate the cheque keeps.
  const TsxMoneyOperationInfo initial = FInitEditData.OperationEditData;
  const bool stored = !initial.OperationID.isNull();
  const bool rateSame = stored && CurrencyUntouched() && Untouched(FedtCurrencyRate);
  // The totals are compared exactly. Any change in a row's sum that moves the total counts as a
  // change.
  const bool amountSame = stored && FfrCheque->TotalSum() == FShownTotal;
  AInfo.OperationDate = stored && DateUntouched() ? initial.OperationDate
                                                  : TsxDateRoutines::DateTimeOf(FfrCheque->edtDate()->date());
  AInfo.ChequeID = FfrCheque->ChequeID();
  AInfo.CurrencyID = stored && CurrencyUntouched() ? initial.CurrencyID : FcbCurrency->ItemID();
  // The stored rate is kept when the rate is untouched and either the amount is unchanged or the
  // stored rate is positive. For example, a stored rate of 0 with a changed total takes the box's
  // value.
  AInfo.CurrencyRate = rateSame && (amountSame || initial.CurrencyRate > 0) ? initial.CurrencyRate
                                                                           : FedtCurrencyRate->Value();
  AInfo.CurrencySum = amountSame ? initial.CurrencySum : FfrCheque->TotalSum();
  if (!(rateSame && amountSame))
    AInfo.Sum = AInfo.CurrencySum * AInfo.CurrencyRate;
  AInfo.TransferRate = 0;
  AInfo.TransferSum = 0;

  if (FAttributes.Contains(TsxOperationAttribute::atrAccount)) {
    AInfo.AccountID = stored && AccountUntouched() ? initial.AccountID : FcbAccount->ItemID();
    const QUuid a = FcbAccount->ItemCurrencyID();
    const int index = FcbCurrency->ItemIndexByID(a);
    // The account's currency rate is looked up among the currency box items; a currency the box
    // lacks gives 0.
    const double accountRate = index < 0 ? 0.0 : FcbCurrency->ComboItems().ComboItems(index).Value;
    // The same table as every operation dialog: account units per unit of the cheque's currency.
    const TsxConvertedAmount acc = sxOperationAmounts::AmountAfter(
      {{initial.AccSum, initial.AccRate}, initial.CurrencyRate, a, AInfo.CurrencyID, MainCurrencyID(),
       AInfo.CurrencySum, AInfo.CurrencyRate, AInfo.Sum, accountRate},
      sxOperationAmounts::ChangeOf(stored && AInfo.AccountID == initial.AccountID && AccountUntouched(),
                                   CurrencyUntouched(), Untouched(FedtCurrencyRate), amountSame));
    AInfo.AccSum = acc.Sum;
    AInfo.AccRate = acc.Rate;
  } else
    AInfo.AccountID = QUuid();

  const QString comment = FfrCheque->edtComment()->text();
  // A blank comment, or one equal to the placeholder, is stored as empty.
  AInfo.Comment = comment.trimmed().isEmpty() || comment == QLatin1String(CommentPlaceholder) ? QString() : comment;
  // Tags the program no longer offers (or IDs written otherwise) stay while the tags shown are
  // the ones the cheque opened with.
  if (const QByteArray tags = TfrmMoneyOperation::TagListText(FsxOpTags->TagList()); !stored || tags != FShownTags)
    AInfo.TagList = tags;
  AInfo.IsPlan = FcbIsPlan->isChecked();
}

// Each purchase row is checked as an operation of its own: the cheque's info with the row's sum,
// quantity and price. The sum is converted at the cheque's rate and account rate; for example, sum
// 10 at CurrencyRate 2 and AccRate 0.5 gives Sum 20 and AccSum 5. The first refused row is
// returned with its index, the box to focus and a message. When none is refused, the default has a
// negative Index and a null Box.
TfrmExpensesOneCheck::TsxUnstorableRow TfrmExpensesOneCheck::FirstUnstorableRow(
  const TsxMoneyOperationInfo& AInfo) const
{
  for (int i = 0; i < FfrCheque->RowCount(); ++i) {
    if (!FfrCheque->IsPurchaseRow(i))
      continue;
    const TfrMoneyCheckRow* row = FfrCheque->Row(i);
    TsxMoneyOperationInfo purchase = AInfo;
    purchase.CurrencySum = row->edtSum()->Value();
    purchase.Sum = purchase.CurrencySum * AInfo.CurrencyRate;
    purchase.AccSum = purchase.CurrencySum * AInfo.AccRate;
    purchase.UnitQuantity = row->edtQuantity()->Value();
    purchase.UnitPrice = row->edtPrice()->Value();
    const QString message = TfrmOperation::UnstorableAmountMessage(purchase);
    if (message.isEmpty())
      continue;
    // The user finds the row by its number and what it shows: the category and the
    // description when there is one.
    QString shown = row->cbCategory()->currentText().trimmed();
    if (const QString description = row->edtComment()->text().trimmed(); !description.isEmpty())
      shown += QStringLiteral(", \"%1\"").arg(description);
    // The quantity or the price when that one is refused and shown, else the sum they make.
    QWidget* box = row->edtSum();
    if (FfrCheque->QuantityVisible()) {
      if (!sxXMLValues::IsStorableNumber(purchase.UnitQuantity))
        box = row->edtQuantity();
      else if (!sxXMLValues::IsStorableNumber(purchase.UnitPrice))
        box = row->edtPrice();
    }
    return {i, box, QStringLiteral("Строка %1 чека (%2):\r\n%3").arg(FfrCheque->RowNumberText(i), shown, message)};
  }
  return {};
}

QString TfrmExpensesOneCheck::UnstorableRateMessage(const TsxMoneyOperationInfo& AInfo) const
{
  TsxMoneyOperationInfo rates = AInfo;
  // With every amount zeroed, only the rates and the other fields remain to be refused.
  rates.CurrencySum = rates.Sum = rates.AccSum = rates.UnitQuantity = rates.UnitPrice = 0;
  return TfrmOperation::UnstorableAmountMessage(rates);
}

QString TfrmExpensesOneCheck::UnstorableAmountMessage(const TsxMoneyOperationInfo& AInfo) const
{
  // The cheque's own numbers (its rates) first: every row would fail with them.
  if (const QString message = UnstorableRateMessage(AInfo); !message.isEmpty())
    return message;
  // Then a purchase, named: the cheque's total fails whenever one of its rows does.
  if (const TsxUnstorableRow row = FirstUnstorableRow(AInfo); row.Index >= 0)
    return row.Message;
  // Rows that each can be kept but whose total cannot: no row is at fault, the total is named.
  if (const QString message = TfrmOperation::UnstorableAmountMessage(AInfo); !message.isEmpty())
    return QStringLiteral("Итог чека (все строки вместе):\r\n") + message;
  // An empty message means every number can be stored.
  return QString();
}

void TfrmExpensesOneCheck::FocusUnstorableAmount(const TsxMoneyOperationInfo& AInfo)
{
  // A refused rate blames no row.
  if (!UnstorableRateMessage(AInfo).isEmpty())
    return;
  const TsxUnstorableRow row = FirstUnstorableRow(AInfo);
  if (!row.Box)
    return;
  // The row is scrolled into view before focus, since it may lie outside the visible part of the
  // rows.
  FfrCheque->sbxRows()->ensureWidgetVisible(row.Box);
  row.Box->setFocus(Qt::OtherFocusReason);
}

void TfrmExpensesOneCheck::CheckTagLimit() const
{
  // The count is checked before a tag is added, so it reports when the cheque already holds the
  // maximum or more.
  if (FsxOpTags->TagList()->Count() >= TfrmMoneyOperation::MaxTagsPerOperation)
    sxNotificator::Error(
      QStringLiteral("К одной операции можно добавить %1 меток.\r\nУдалите лишние метки чтобы добавить новые")
        .arg(TfrmMoneyOperation::MaxTagsPerOperation));
}

void TfrmExpensesOneCheck::btnAppendTagClick()
{
  AppendTag(*FUserDefinedTagList);
}

void TfrmExpensesOneCheck::AppendTag(TsxCloudTagList& AOffered)
{
  CheckTagLimit();
  // The new tag is created against both the offered list and the cheque's list, then the cloud is
  // redrawn to show it.
  TfrmMoneyOperation::AppendNewTag(AOffered, *FsxOpTags->TagList());
  FsxOpTags->repaint();
}

void TfrmExpensesOneCheck::lnkAddTagClick()
{
  CheckTagLimit();
  // With nothing offered, there is nothing to pick from, and a new tag is created directly.
  if (FUserDefinedTagList->Count() == 0) {
    btnAppendTagClick();
    return;
  }
  // Any earlier selector is deleted, so at most one is open from this dialog.
  delete FTagSelector;
  FTagSelector = new TsxTagCloudToolWindow(FlnkAddTag);
  const QPoint at = FlnkAddTag->mapToGlobal(QPoint(0, FlnkAddTag->height()));
  // The selector opens just below the link, at the stored size or the defaults of 300 by 80.
  FTagSelector->setGeometry(at.x(), at.y(), StoredExtent(QStringLiteral("ChequeTagsWidth"), 300),
                            StoredExtent(QStringLiteral("ChequeTagsHeight"), 80));
  FTagSelector->SetLinkedTagCloud(FsxOpTags);
  FTagSelector->TagCloud()->SetShowHidden(false);
  CopyTags(*FUserDefinedTagList, *FTagSelector->TagCloud()->TagList());
  // A tag added from the selector goes into the selector's own list, not the offered list, which
  // is rebuilt on close.
  FTagSelector->OnAddNew = [this] { AppendTag(*FTagSelector->TagCloud()->TagList()); };
  // On close, the offered list is rebuilt from what the selector then holds, and the selector's
  // size is saved if a writer is installed.
  FTagSelector->OnClose = [this](TsxTagCloudToolWindow* ASender) {
    FUserDefinedTagList = std::make_unique<TsxCloudTagList>();
    CopyTags(*ASender->TagCloud()->TagList(), *FUserDefinedTagList);
    const TsxTagSelectorSizeStore& store = TfrmMoneyOperation::TagSelectorSizeStore();
    if (store.Write) {
      const auto [width, height] = TfrmMoneyOperation::StoredSelectorSize(ASender->size());
      store.Write(QStringLiteral("ChequeTagsHeight"), height);
      store.Write(QStringLiteral("ChequeTagsWidth"), width);
    }
  };
  FTagSelector->show();
}

void TfrmExpensesOneCheck::sxOpTagsTagClick(int AIndex)
{
  TsxCloudTagList* list = FsxOpTags->TagList();
  // An index outside the cheque's tags is ignored.
  if (AIndex < 0 || AIndex >= list->Count())
    return;
  // Switching the tag's collection to the offered list takes it off the cheque and offers it
  // again.
  list->GetItem(AIndex)->SetCollection(FUserDefinedTagList.get());
  FsxOpTags->repaint();
}

bool TfrmExpensesOneCheck::AttributeShown(TsxOperationAttribute AAttr) const
{
  // The account and tags follow their panels' visibility; the comment and quantity follow the
  // cheque frame's columns. Any other attribute is never shown.
  switch (AAttr) {
  case TsxOperationAttribute::atrAccount:
    return !FpnlAccount->isHidden();
  case TsxOperationAttribute::atrComment:
    return FfrCheque->CommentVisible();
  case TsxOperationAttribute::atrQuantity:
    return FfrCheque->QuantityVisible();
  case TsxOperationAttribute::atrTags:
    return !FpnlTags->isHidden();
  default:
    return false;
  }
}

void TfrmExpensesOneCheck::ShowAttribute(TsxOperationAttribute AAttr, bool AShow)
{
  // Only offered attributes may be shown; hiding is always allowed.
  if (AShow && !FAttributes.Contains(AAttr))
    return;
  switch (AAttr) {
  case TsxOperationAttribute::atrAccount:
    FpnlAccount->setHidden(!AShow);
    FlnkShowAccount->setHidden(AShow);
    if (AShow && !FIsLoading)
      FcbAccount->setFocus();
    break;
  case TsxOperationAttribute::atrComment:
    FfrCheque->SetCommentVisible(AShow);
    FlnkShowComment->setHidden(AShow);
    break;
  case TsxOperationAttribute::atrQuantity:
    FfrCheque->SetQuantityVisible(AShow);
    FlnkShowQuantity->setHidden(AShow);
    break;
  case TsxOperationAttribute::atrTags:
    FpnlTags->setHidden(!AShow);
    FlnkShowTags->setHidden(AShow);
    break;
  default:
    // An attribute this dialog has no part for returns before the activated set is touched.
    return;
  }
  // The activated set records the user's choice, which InitCheque reads on the next load.
  if (AShow)
    FActivatedAttributes.Include(AAttr);
  else
    FActivatedAttributes.Exclude(AAttr);
  UpdateLinks();
}

void TfrmExpensesOneCheck::UpdateLinks()
{
  bool anyHidden = false;
  for (auto attr : {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrComment,
                    TsxOperationAttribute::atrQuantity, TsxOperationAttribute::atrTags})
    if (FAttributes.Contains(attr) && !AttributeShown(attr))
      anyHidden = true;
  // The links panel shows only while some offered attribute is hidden. The minimum width is then
  // refit, since columns may have changed.
  FpnlAttributes->setVisible(anyHidden);
  FitMinimumWidth();
}

void TfrmExpensesOneCheck::FitMinimumWidth()
{
  // The base is 640 when both the comment and quantity columns show, else 500. The layout's
  // minimum width and the title's width can raise it; for example, a layout needing 720 gives 720.
  const int base =
    AttributeShown(TsxOperationAttribute::atrComment) && AttributeShown(TsxOperationAttribute::atrQuantity) ? 640 : 500;
  // Wider when the rows need more: a long category shows whole; and when the title does.
  setMinimumWidth(std::max({base, layout() ? layout()->minimumSize().width() : 0, sxWndDialogs::LeastWidthForTitle(*this)}));
}

bool TfrmExpensesOneCheck::PreviewKey(QKeyEvent* AEvent)
{
  if (AEvent->modifiers() == Qt::AltModifier && AEvent->key() >= Qt::Key_0 && AEvent->key() <= Qt::Key_9) {
    const TsxOperationAttribute attrs[] = {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrComment,
                                           TsxOperationAttribute::atrQuantity, TsxOperationAttribute::atrTags};
    // Alt+1 to Alt+4 index the table. Alt+0 gives -1 and Alt+5 to Alt+9 give 4 or more, which
    // toggle nothing.
    const int n = AEvent->key() - Qt::Key_1;
    if (n >= 0 && n < 4)
      ShowAttribute(attrs[n], !AttributeShown(attrs[n]));
    // The other digits do nothing, and are typed nowhere.
    return true;
  }
  if (AEvent->modifiers() == Qt::ControlModifier &&
      (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter)) {
    // Ctrl+Enter presses OK only when it is enabled, and the key is consumed either way.
    if (FbtnOk->isEnabled())
      FbtnOk->click();
    return true;
  }
  return TfrmOperation::PreviewKey(AEvent);
}
