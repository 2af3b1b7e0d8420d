#include "ui/frmExpensesOneCheck.h"

#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"
#include "ui/sxChequeRows.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr qint64 JulianDayOfZeroDate = 2415019; // 1899-12-30

QDate DateOf(TDateTime AValue)
{
  return QDate::fromJulianDay(static_cast<qint64>(std::floor(AValue)) + JulianDayOfZeroDate);
}

TDateTime DateTimeOf(const QDate& ADate)
{
  return static_cast<double>(ADate.toJulianDay() - JulianDayOfZeroDate);
}

bool QuantityNeeded(const TsxChequeRowData& ARow)
{
  return (ARow.UnitQuantity > 0 && ARow.UnitQuantity != 1) || ARow.UnitPrice > 0;
}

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
  setMinimumSize(640, 400);
  setMaximumWidth(QWIDGETSIZE_MAX);
  // The single amount, category and plan box of the operation dialog stay hidden.
  FpnlHeader->hide();
  FcbIsPlan->hide();
  FbtnOk->setDefault(false);
  FbtnOk->setAutoDefault(false);

  // The currency and its rate sit at the left of the account panel.
  FedtCurrencyRate->SetNumberFormat(TsxMoneyEditFormat::mefQuote);
  FpnlCurrency->setParent(FpnlAccount);
  FpnlCurrency->setFixedWidth(130);
  static_cast<QHBoxLayout*>(FpnlAccount->layout())->insertWidget(0, FpnlCurrency);
  FpnlCurrency->show();
  FlblAccount->setText(QStringLiteral("Счет:"));

  FfrCheque = new TfrExpensesCheque(this);
  FMainLayout->insertWidget(FMainLayout->indexOf(FpnlAccount), FfrCheque, 1);
  connect(FedtDate, &QDateEdit::dateChanged, FfrCheque->edtDate(), &QDateEdit::setDate);

  FpnlAttributes = new QWidget(this);
  auto* links = new QHBoxLayout(FpnlAttributes);
  links->setContentsMargins(0, 0, 0, 0);
  auto link = [&](const QString& AText, const QString& AHint, TsxOperationAttribute AAttr) {
    auto* button = new QPushButton(AText, FpnlAttributes);
    button->setFlat(true);
    button->setToolTip(AHint);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, AAttr] { ShowAttribute(AAttr, !AttributeShown(AAttr)); });
    links->addWidget(button);
    return button;
  };
  FlnkShowAccount = link(QStringLiteral("Счет"), QStringLiteral("Выбрать счет (Alt+1)"), TsxOperationAttribute::atrAccount);
  FlnkShowComment = link(QStringLiteral("Комментарии"), QStringLiteral("Добавить колонку комментариев (Alt+2)"),
                         TsxOperationAttribute::atrComment);
  FlnkShowQuantity = link(QStringLiteral("Количество и цена"), QStringLiteral("Указать количество и цены (Alt+3)"),
                          TsxOperationAttribute::atrQuantity);
  links->addStretch(1);
  FMainLayout->insertWidget(FMainLayout->indexOf(FpnlButtons), FpnlAttributes);
}

TfrmExpensesOneCheck::~TfrmExpensesOneCheck() = default;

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
  FfrCheque->edtDate()->setDateRange(FedtDate->minimumDate(), FedtDate->maximumDate());
  FfrCheque->edtDate()->setDate(FedtDate->date());

  {
    LoadingGuard loading(FIsLoading);
    bool quantityNeeded = false;
    bool commentNeeded = false;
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
    auto wanted = [&](TsxOperationAttribute AAttr, bool ANeeded) {
      return FActivatedAttributes.Contains(AAttr) || (FAttributes.Contains(AAttr) && ANeeded);
    };
    ShowAttribute(TsxOperationAttribute::atrAccount, FActivatedAttributes.Contains(TsxOperationAttribute::atrAccount));
    ShowAttribute(TsxOperationAttribute::atrQuantity, wanted(TsxOperationAttribute::atrQuantity, quantityNeeded));
    ShowAttribute(TsxOperationAttribute::atrComment, wanted(TsxOperationAttribute::atrComment, commentNeeded));
  }
}

bool TfrmExpensesOneCheck::RunCheque(TsxOperationEditData& AData, TsxChequeRows& ACheckRows)
{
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
  FfrCheque->SetChequeID(AValue.ChequeID.isNull() ? QUuid::createUuid() : AValue.ChequeID);
  FedtDate->clearMinimumDate();
  FedtDate->clearMaximumDate();
  FedtDate->setDate(DateOf(AValue.OperationDate));
  FcbCategory->SetItemID(AValue.CategoryID);

  if (!AValue.CurrencyID.isNull() && AValue.CurrencyID != FcbCurrency->ItemID())
    FcbCurrency->SetItemID(AValue.CurrencyID);
  if (FcbCurrency->currentIndex() < 0)
    FcbCurrency->SetItemID(MainCurrencyID());
  if (FcbCurrency->currentIndex() < 0 && FcbCurrency->count() > 0)
    FcbCurrency->SetSelected(0);
  FcbAccount->SetItemID(AValue.AccountID);
  if (FcbAccount->currentIndex() < 0 && FcbAccount->count() > 0)
    FcbAccount->SetSelected(0);

  if (AValue.CurrencyID.isNull() || AValue.CurrencyID == MainCurrencyID())
    FedtCurrencyRate->SetValue(1);
  else if (AValue.CurrencyRate > 0)
    FedtCurrencyRate->SetValue(AValue.CurrencyRate);
  FfrCheque->edtTotalSum()->SetValue(AValue.CurrencySum);
  FfrCheque->edtComment()->setText(AValue.Comment.trimmed().isEmpty() ? QString() : AValue.Comment);
  FOperationInfo.IsPlan = false;
  FcbIsPlan->setChecked(false);
  FcbIsPlan->hide();
}

bool TfrmExpensesOneCheck::ValidateInput()
{
  // The category box is hidden: the cheque's rows carry the categories.
  return TfrmOperation::ValidateInput();
}

void TfrmExpensesOneCheck::ReadControls(TsxMoneyOperationInfo& AInfo, bool /*AIsPlan*/)
{
  const TsxMoneyOperationInfo initial = FInitEditData.OperationEditData;
  const double oldAccRate = AInfo.AccRate;
  const double k = AInfo.CurrencyRate > 0 ? FedtCurrencyRate->Value() / AInfo.CurrencyRate : 1;
  AInfo.OperationDate = DateTimeOf(FfrCheque->edtDate()->date());
  AInfo.ChequeID = FfrCheque->ChequeID();
  AInfo.CurrencyID = FcbCurrency->ItemID();
  AInfo.CurrencyRate = FedtCurrencyRate->Value();
  AInfo.CurrencySum = FfrCheque->TotalSum();
  AInfo.Sum = AInfo.CurrencySum * AInfo.CurrencyRate;
  AInfo.TransferRate = 0;
  AInfo.TransferSum = 0;

  if (FAttributes.Contains(TsxOperationAttribute::atrAccount)) {
    AInfo.AccountID = FcbAccount->ItemID();
    const QUuid a = FcbAccount->ItemCurrencyID();
    const int index = FcbCurrency->ItemIndexByID(a);
    const double accountRate = index < 0 ? 0.0 : FcbCurrency->ComboItems().ComboItems(index).Value;
    // The same conversion as every operation dialog: account units per unit of the cheque's
    // currency.
    const TsxConvertedAmount acc =
      sxOperationAmounts::Convert(a, AInfo.CurrencyID, MainCurrencyID(), AInfo.CurrencySum, AInfo.CurrencyRate,
                                  AInfo.Sum, accountRate, AInfo.AccountID == initial.AccountID, oldAccRate, k);
    AInfo.AccSum = acc.Sum;
    AInfo.AccRate = acc.Rate;
  } else
    AInfo.AccountID = QUuid();

  const QString comment = FfrCheque->edtComment()->text();
  AInfo.Comment = comment.trimmed().isEmpty() || comment == QLatin1String(CommentPlaceholder) ? QString() : comment;
  AInfo.IsPlan = FcbIsPlan->isChecked();
}

bool TfrmExpensesOneCheck::AttributeShown(TsxOperationAttribute AAttr) const
{
  switch (AAttr) {
  case TsxOperationAttribute::atrAccount:
    return !FpnlAccount->isHidden();
  case TsxOperationAttribute::atrComment:
    return FfrCheque->CommentVisible();
  case TsxOperationAttribute::atrQuantity:
    return FfrCheque->QuantityVisible();
  default:
    return false;
  }
}

void TfrmExpensesOneCheck::ShowAttribute(TsxOperationAttribute AAttr, bool AShow)
{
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
  default:
    return;
  }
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
                    TsxOperationAttribute::atrQuantity})
    if (FAttributes.Contains(attr) && !AttributeShown(attr))
      anyHidden = true;
  FpnlAttributes->setVisible(anyHidden);
  setMinimumWidth(AttributeShown(TsxOperationAttribute::atrComment) &&
                      AttributeShown(TsxOperationAttribute::atrQuantity)
                    ? 640
                    : 500);
}

void TfrmExpensesOneCheck::keyPressEvent(QKeyEvent* AEvent)
{
  if (AEvent->modifiers() == Qt::AltModifier) {
    const TsxOperationAttribute attrs[] = {TsxOperationAttribute::atrAccount, TsxOperationAttribute::atrComment,
                                           TsxOperationAttribute::atrQuantity};
    const int n = AEvent->key() - Qt::Key_1;
    if (n >= 0 && n < 3) {
      ShowAttribute(attrs[n], !AttributeShown(attrs[n]));
      return;
    }
  }
  if (AEvent->modifiers() == Qt::ControlModifier &&
      (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter)) {
    if (FbtnOk->isEnabled())
      FbtnOk->click();
    return;
  }
  TfrmOperation::keyPressEvent(AEvent);
}
