#include "ui/sxChequeRows.h"

#include "core/sxNotificatorClass.h"
#include "ui/sxDateEdit.h"
#include "ui/sxMoneyEdit.h"

#include <algorithm>
#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

TsxMoneyEdit* MakeMoneyEdit(QWidget* AParent, const QString& AHint, TsxMoneyEditFormat AFormat, int AWheelStep)
{
  auto* edit = new TsxMoneyEdit(AParent);
  // Each of a row's numbers reaches the file: each is limited where it is typed.
  edit->SetMaxLength(TsxMoneyEdit::AmountMaxLength);
  edit->setToolTip(AHint);
  edit->setPlaceholderText(AHint);
  edit->SetNumberFormat(AFormat);
  edit->SetCanBeNegative(false);
  edit->SetIncrementOnMouseWheel(AWheelStep);
  return edit;
}

bool IsEnterKey(const QKeyEvent* AEvent)
{
  return AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
}

// The width at which a line edit shows AText whole: the text with the caret, the edit's own
// and its text's margins and the inner margin it keeps each side, inside the style's frame.
int WidthToShow(const QLineEdit& AEdit, const QString& AText)
{
  constexpr int cInnerMargin = 2; // each side, as the line edit lays its text out
  constexpr int cCaret = 2;       // the caret and the text's fraction of a pixel
  const QFontMetrics metrics(AEdit.font());
  const QMargins text = AEdit.textMargins();
  const QMargins own = AEdit.contentsMargins();
  const int width = metrics.horizontalAdvance(AText) + cCaret + 2 * cInnerMargin + text.left() + text.right() +
                    own.left() + own.right();
  QStyleOptionFrame option;
  option.initFrom(&AEdit);
  option.lineWidth = AEdit.hasFrame() ? AEdit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &AEdit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  return AEdit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, metrics.height()), &AEdit).width();
}

// Fixes an amount box's width to that of the widest amount it is meant to show whole, in the
// grouped form it shows without the focus.
void FitAmountBox(TsxMoneyEdit* AEdit, double AWidestValue)
{
  TsxMoneyEditOptions options;
  options.NumberFormat = AEdit->NumberFormat();
  options.ForceDecimals = true;
  options.CanBeNegative = AEdit->CanBeNegative();
  const double value = options.CanBeNegative ? -AWidestValue : AWidestValue;
  AEdit->setFixedWidth(WidthToShow(*AEdit, sxMoneyEditRoutines::FormatValue(value, options, false)));
}

// A flat link button as narrow as its text: a push button's least width would take the room
// of a column.
void FitLinkButton(QPushButton* AButton)
{
  AButton->setFixedWidth(QFontMetrics(AButton->font()).horizontalAdvance(AButton->text()) + 12);
}

// The widget takes its share of the room the fixed columns leave, by its stretch, whatever
// its text; never less than ALeast.
void ShareRoomLeft(QWidget* AWidget, int ALeast)
{
  QSizePolicy policy = AWidget->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Ignored);
  AWidget->setSizePolicy(policy);
  AWidget->setMinimumWidth(ALeast);
}

// The width a category box needs to show its longest category that takes purchases whole,
// measured with the box's own font and frame.
int CategoryBoxWidth(const TsxCategoryCombo* ACombo)
{
  const QFontMetrics metrics(ACombo->font());
  int widest = 0;
  for (int i = 0; i < ACombo->count(); ++i)
    if (ACombo->Level(i) >= 2)
      widest = std::max(widest, metrics.horizontalAdvance(ACombo->itemText(i)));
  QStyleOptionComboBox option;
  option.initFrom(ACombo);
  return ACombo->style()
    ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), ACombo)
    .width();
}

void KeepRoomWhenHidden(QWidget* AWidget)
{
  QSizePolicy policy = AWidget->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  AWidget->setSizePolicy(policy);
}

constexpr int cLeastCategoryWidth = 100;

// The widest amounts the cheque's boxes show whole: a sum or price up to 9 999 999,99 and a
// quantity up to 9 999,999.
constexpr double cWidestAmount = 9999999.99;
constexpr double cWidestQuantity = 9999.999;

} // namespace

// --- TfrMoneyCheckRow ---

TfrMoneyCheckRow::TfrMoneyCheckRow(QWidget* AParent) : QWidget(AParent)
{
  setFixedHeight(39);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  FlblRowNumber = new QLabel(this);
  FlblRowNumber->setMinimumWidth(24);
  FlblRowNumber->setVisible(false);
  // The number and the delete link keep their room while hidden, so the columns of the empty
  // last row line up with those of the purchases.
  KeepRoomWhenHidden(FlblRowNumber);
  layout->addWidget(FlblRowNumber);

  FcbCategory = new TsxCategoryCombo(this);
  FcbCategory->setMaxVisibleItems(20);
  FcbCategory->SetDropDownHeight(360);
  FcbCategory->SetTopLevelItemsFontSize(10);
  FcbCategory->SetNoItemColors(true);
  // The box is not sized by its longest category: it shares the room the amounts leave with
  // the description, half and half (ShareRoomWithDescription).
  ShareRoomLeft(FcbCategory, cLeastCategoryWidth);
  // Only categories of the second level and deeper take purchases.
  FcbCategory->SetOnGetItemEnabled([](TsxCustomIDCombo* ASender, int AIndex, bool& AEnabled) {
    AEnabled = static_cast<TsxCategoryCombo*>(ASender)->Level(AIndex) >= 2;
  });
  FcbCategory->SetOnChange([this](TsxCustomIDCombo*) { CategoryChanged(); });
  layout->addWidget(FcbCategory, 1);

  FpnlValues = new QWidget(this);
  auto* values = new QHBoxLayout(FpnlValues);
  values->setContentsMargins(0, 0, 0, 0);
  FedtComment = new QLineEdit(FpnlValues);
  FedtComment->setToolTip(QStringLiteral("Описание"));
  FedtComment->setPlaceholderText(QStringLiteral("Комментарий, описание товара"));
  FedtComment->setMaxLength(100);
  ShareRoomLeft(FedtComment, 60);
  FedtQuantity = MakeMoneyEdit(FpnlValues, QStringLiteral("Количество"), TsxMoneyEditFormat::mefFloat, 25);
  FedtQuantity->setPlaceholderText(QStringLiteral("Кол-во"));
  FlblMultiply = new QLabel(QStringLiteral("*"), FpnlValues);
  FedtPrice = MakeMoneyEdit(FpnlValues, QStringLiteral("Цена"), TsxMoneyEditFormat::mefMoney, 500);
  FlnkCalcSum = new QPushButton(QStringLiteral("="), FpnlValues);
  FlnkCalcSum->setFlat(true);
  FlnkCalcSum->setToolTip(QStringLiteral("Вычислить: Сумма = Кол-во * Цена"));
  FedtSum = MakeMoneyEdit(FpnlValues, QStringLiteral("Сумма"), TsxMoneyEditFormat::mefMoney, 500);
  // An amount holds kopecks at most; a price per unit may be finer.
  FedtSum->SetTypedDecimals(2);
  for (QWidget* w : {static_cast<QWidget*>(FedtComment), static_cast<QWidget*>(FedtQuantity),
                     static_cast<QWidget*>(FlblMultiply), static_cast<QWidget*>(FedtPrice),
                     static_cast<QWidget*>(FlnkCalcSum), static_cast<QWidget*>(FedtSum)}) {
    values->addWidget(w, w == FedtComment ? 1 : 0);
    w->setEnabled(false);
  }
  // The description takes the room the category leaves.
  layout->addWidget(FpnlValues, 1);

  FlnkDeleteRow = new QPushButton(QStringLiteral("[x]"), this);
  FlnkDeleteRow->setFlat(true);
  FlnkDeleteRow->setToolTip(QStringLiteral("Удалить строку (Ctrl+Del)"));
  FlnkDeleteRow->setVisible(false);
  KeepRoomWhenHidden(FlnkDeleteRow);
  layout->addWidget(FlnkDeleteRow);
  // The amounts keep the width of the widest amount.
  FitAmountBoxes();

  FedtQuantity->SetOnChange([this](QObject*) { RecalcSum(); });
  FedtPrice->SetOnChange([this](QObject*) { RecalcSum(); });
  FedtSum->SetOnChange([this](QObject*) {
    if (!FRecalculating)
      ValuesChanged();
  });
  connect(FlnkCalcSum, &QPushButton::clicked, this, [this] { RecalcSum(); });
  connect(FlnkDeleteRow, &QPushButton::clicked, this, [this] {
    if (OnDeleteRow)
      OnDeleteRow(this);
  });
  for (QWidget* w : {static_cast<QWidget*>(FcbCategory), static_cast<QWidget*>(FedtQuantity),
                     static_cast<QWidget*>(FedtPrice), static_cast<QWidget*>(FedtSum),
                     static_cast<QWidget*>(FedtComment)})
    w->installEventFilter(this);
}

bool TfrMoneyCheckRow::HasCategory() const
{
  const int index = FcbCategory->currentIndex();
  return index >= 0 && FcbCategory->IsItemEnabled(index);
}

void TfrMoneyCheckRow::SetRowNumberText(const QString& AText)
{
  FlblRowNumber->setText(AText);
}

void TfrMoneyCheckRow::RecalcSum()
{
  if (FRecalculating)
    return;
  FRecalculating = true;
  FedtSum->SetValue(FedtQuantity->Value() * FedtPrice->Value());
  FRecalculating = false;
  ValuesChanged();
}

void TfrMoneyCheckRow::ValuesChanged()
{
  if (OnRowValuesChanged)
    OnRowValuesChanged(this);
}

QWidget* TfrMoneyCheckRow::FocusedControl() const
{
  for (QWidget* w : {static_cast<QWidget*>(FedtQuantity), static_cast<QWidget*>(FedtPrice),
                     static_cast<QWidget*>(FedtSum), static_cast<QWidget*>(FedtComment),
                     static_cast<QWidget*>(FcbCategory)})
    if (w->hasFocus())
      return w;
  return nullptr;
}

void TfrMoneyCheckRow::CategoryChanged()
{
  // A first-level group may be passed on the way but never kept.
  FcbCategory->CheckSelectedItem(false);
  const bool selected = HasCategory();
  for (QWidget* w : FpnlValues->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    w->setEnabled(selected);
  if (!selected)
    return;
  FlblRowNumber->setVisible(true);
  FlnkDeleteRow->setVisible(true);
  if (FOldCategoryIndex == -1) {
    FOldCategoryIndex = FcbCategory->currentIndex();
    if (OnCategorySelected)
      OnCategorySelected(this);
  }
}

void TfrMoneyCheckRow::FitAmountBoxes()
{
  FitLinkButton(FlnkCalcSum);
  FitLinkButton(FlnkDeleteRow);
  FitAmountBox(FedtQuantity, cWidestQuantity);
  FitAmountBox(FedtPrice, cWidestAmount);
  FitAmountBox(FedtSum, cWidestAmount);
}

void TfrMoneyCheckRow::ShareRoomWithDescription()
{
  // The layout splits the room between the category and the whole values panel; the category
  // is held to half of what it and the description got, so the description takes the rest.
  int most = QWIDGETSIZE_MAX;
  if (!FedtComment->isHidden())
    most = std::max(FcbCategory->minimumWidth(), (FcbCategory->width() + FedtComment->width()) / 2);
  if (FcbCategory->maximumWidth() != most)
    FcbCategory->setMaximumWidth(most);
}

bool TfrMoneyCheckRow::event(QEvent* AEvent)
{
  const bool result = QWidget::event(AEvent);
  // The layout has placed the children by now (a resize, or a column shown or hidden).
  if (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::LayoutRequest)
    ShareRoomWithDescription();
  return result;
}

void TfrMoneyCheckRow::changeEvent(QEvent* AEvent)
{
  QWidget::changeEvent(AEvent);
  if (AEvent->type() == QEvent::FontChange || AEvent->type() == QEvent::StyleChange)
    FitAmountBoxes();
}

bool TfrMoneyCheckRow::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  if (AEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(AEvent);
    if (OnKey && OnKey(this, AWatched, key))
      return true;
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
      if (!FlnkDeleteRow->isHidden() && FlnkDeleteRow->isEnabled())
        FlnkDeleteRow->click();
      return true;
    }
    if (IsEnterKey(key) && key->modifiers() == Qt::NoModifier && AWatched != FcbCategory &&
        AWatched != FedtComment) {
      ValuesChanged();
      return true;
    }
  } else if (AEvent->type() == QEvent::FocusOut && AWatched == FedtSum) {
    ValuesChanged();
  } else if (AEvent->type() == QEvent::Wheel && AWatched == FedtComment && OnWheel) {
    // A description has no use for the wheel: it scrolls the list.
    return OnWheel(static_cast<QWheelEvent*>(AEvent));
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

// --- TfrExpensesCheque ---

TfrExpensesCheque::TfrExpensesCheque(QWidget* AParent) : QWidget(AParent)
{
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  auto* layout = new QVBoxLayout(this);

  auto* title = new QWidget(this);
  title->setObjectName(QStringLiteral("pnlCheckTitle"));
  auto* titleLayout = new QHBoxLayout(title);
  auto* lblComment = new QLabel(QStringLiteral("Чек #"), title);
  lblComment->setToolTip(QStringLiteral("Пояснение к чеку: точка продажи, цель покупки"));
  FedtDate = new TsxDateEdit(title);
  FedtDate->setCalendarPopup(true);
  FedtComment = new QLineEdit(title);
  FedtComment->setAlignment(Qt::AlignRight);
  FedtComment->setFrame(false);
  FedtComment->setPlaceholderText(QStringLiteral("Пояснение к чеку"));
  FedtComment->setMaxLength(MaxCommentLength);
  FedtComment->setToolTip(lblComment->toolTip());
  titleLayout->addWidget(lblComment);
  titleLayout->addWidget(FedtDate);
  titleLayout->addWidget(FedtComment, 1);
  layout->addWidget(title);

  FsbxRows = new QScrollArea(this);
  FsbxRows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FsbxRows->setWidgetResizable(true);
  auto* rowsBox = new QWidget(FsbxRows);
  FRowsLayout = new QVBoxLayout(rowsBox);
  FRowsLayout->setContentsMargins(0, 0, 0, 0);
  FRowsLayout->setSpacing(0);
  FRowsLayout->addStretch(1); // the spacer under the rows
  FsbxRows->setWidget(rowsBox);
  layout->addWidget(FsbxRows, 1);

  auto* total = new QWidget(this);
  total->setObjectName(QStringLiteral("pnlTotalSum"));
  auto* totalLayout = new QHBoxLayout(total);
  totalLayout->addStretch(1);
  totalLayout->addWidget(new QLabel(QStringLiteral("Итого:"), total));
  FedtTotalSum = new TsxMoneyEdit(total);
  FedtTotalSum->setReadOnly(true);
  FedtTotalSum->setFrame(false);
  FedtTotalSum->setToolTip(QStringLiteral("Итоговая сумма чека"));
  FedtTotalSum->SetNumberFormat(TsxMoneyEditFormat::mefMoney);
  FedtTotalSum->SetForceDecimals(true);
  FedtTotalSum->SetCanBeNegative(true);
  totalLayout->addWidget(FedtTotalSum);
  layout->addWidget(total);
}

TfrExpensesCheque::~TfrExpensesCheque()
{
  // The rows go before the layout that holds them.
  FRowList.clear();
}

int TfrExpensesCheque::AddRow()
{
  auto row = std::make_unique<TfrMoneyCheckRow>();
  row->setObjectName(QStringLiteral("TfrMoneyCheckRow") + QUuid::createUuid().toString(QUuid::Id128));
  row->setVisible(false);
  TfrMoneyCheckRow* added = row.get();
  FRowList.push_back(std::move(row));
  const int index = RowCount() - 1;
  FRowsLayout->insertWidget(FRowsLayout->count() - 1, added);
  added->SetRowNumberText(RowNumberText(index));
  // The link defers the deletion: the row goes once its own click handling is over.
  added->OnDeleteRow = [this](TfrMoneyCheckRow* ASender) {
    QTimer::singleShot(0, this, [this, ASender] {
      const int at = IndexOfRow(ASender);
      if (at >= 0)
        DelRow(at);
    });
  };
  added->OnRowValuesChanged = [this](TfrMoneyCheckRow*) { RowValuesChanged(); };
  added->OnKey = [this](TfrMoneyCheckRow* ARow, QObject* ABox, QKeyEvent* AEvent) { return RowKey(ARow, ABox, AEvent); };
  RowAdded(index);
  added->setVisible(true);
  return index;
}

void TfrExpensesCheque::RowAdded(int AIndex)
{
  TfrMoneyCheckRow* row = Row(AIndex);
  row->cbCategory()->SetComboItems(FCategoriesList);
  // The category shows whole ("Средства индивидуальной защиты", not "Средства индивид"), and
  // the description beside it is never the narrower: the cheque widens for them instead.
  if (FLeastCategoryWidth == 0)
    FLeastCategoryWidth = std::max(cLeastCategoryWidth, CategoryBoxWidth(row->cbCategory()));
  row->cbCategory()->setMinimumWidth(FLeastCategoryWidth);
  row->edtComment()->setMinimumWidth(FLeastCategoryWidth);
  row->cbCategory()->SetSelected(-1);
  row->OnCategorySelected = [this](TfrMoneyCheckRow* ASender) { AppendRowOnCategorySelected(ASender); };
  row->OnWheel = [this](QWheelEvent* AEvent) { return ScrollRows(AEvent); };
  ApplyColumns(row);
  FitRowsWidth();
  UpdateLastRowCategoryEnabled();
  if (FsbxRows->verticalScrollBar()->isVisible())
    FsbxRows->verticalScrollBar()->setValue(FsbxRows->verticalScrollBar()->maximum());
}

void TfrExpensesCheque::ApplyColumns(TfrMoneyCheckRow* ARow) const
{
  ARow->edtComment()->setVisible(FCommentVisible);
  ARow->edtQuantity()->setVisible(FQuantityVisible);
  ARow->lblMultiply()->setVisible(FQuantityVisible);
  ARow->edtPrice()->setVisible(FQuantityVisible);
  ARow->lnkCalcSum()->setVisible(FQuantityVisible);
}

void TfrExpensesCheque::FitRowsWidth()
{
  if (RowCount() == 0)
    return;
  // The rows never scroll sideways: the list is as wide as a row's least width, so that the
  // window around it grows rather than cut the row's boxes.
  const int rows = Row(0)->minimumSizeHint().width();
  FsbxRows->setMinimumWidth(rows + 2 * FsbxRows->frameWidth() + FsbxRows->verticalScrollBar()->sizeHint().width());
}

void TfrExpensesCheque::UpdateLastRowCategoryEnabled()
{
  if (RowCount() > 0)
    Row(RowCount() - 1)->cbCategory()->setEnabled(RowCount() <= MaxRows);
}

void TfrExpensesCheque::AppendRowOnCategorySelected(TfrMoneyCheckRow* ARow)
{
  if (ARow->edtQuantity()->Value() == 0)
    ARow->edtQuantity()->SetValue(1);
  ARow->edtPrice()->SetValue(0);
  ARow->edtSum()->SetValue(0);
  ARow->edtComment()->clear();
  if (!FIsLoading && IndexOfRow(ARow) == RowCount() - 1 && RowCount() <= MaxRows)
    AddRow();
}

bool TfrExpensesCheque::RowKey(TfrMoneyCheckRow* ARow, QObject* ABox, QKeyEvent* AEvent)
{
  const int index = IndexOfRow(ARow);
  if (index < 0)
    return false;
  const bool up = AEvent->key() == Qt::Key_Up;
  if ((up || AEvent->key() == Qt::Key_Down) && AEvent->modifiers() == Qt::NoModifier &&
      ABox != ARow->cbCategory()) {
    const int target = index + (up ? -1 : 1);
    if (target >= 0 && target < RowCount())
      SetActiveRowIndex(target);
    return true;
  }
  if (AEvent->key() == Qt::Key_Delete && AEvent->modifiers() == Qt::ControlModifier && index < RowCount() - 1 &&
      RowCount() > 2) {
    SetActiveRowIndex(index + 1 < RowCount() - 1 ? index + 1 : index - 1);
    // The row goes once the key has been handled: its box is still in use.
    QTimer::singleShot(0, this, [this, ARow] {
      const int at = IndexOfRow(ARow);
      if (at >= 0)
        DelRow(at);
    });
    return true;
  }
  return false;
}

void TfrExpensesCheque::DelRow(int AIndex)
{
  if (AIndex < 0 || AIndex >= RowCount())
    return;
  FRowList.erase(FRowList.begin() + AIndex);
  for (int i = AIndex; i < RowCount(); ++i)
    Row(i)->SetRowNumberText(RowNumberText(i));
  RowDeleted(AIndex);
}

void TfrExpensesCheque::RowDeleted(int AIndex)
{
  UpdateLastRowCategoryEnabled();
  RowValuesChanged();
  if (AIndex < RowCount() && ActiveRowIndex() < 0) {
    try {
      Row(AIndex)->cbCategory()->setFocus();
    } catch (const std::exception& E) {
      sxNotificator::LogEvent(QStringLiteral("Ошибка при смене строки: ") + QString::fromUtf8(E.what()));
    }
  }
}

void TfrExpensesCheque::RowValuesChanged()
{
  FedtTotalSum->SetValue(TotalSum());
  if (OnTotalChanged)
    OnTotalChanged();
}

double TfrExpensesCheque::TotalSum() const
{
  double total = 0;
  for (int i = 0; i + 1 < RowCount(); ++i)
    total += Row(i)->edtSum()->Value();
  return total;
}

int TfrExpensesCheque::IndexOfRow(const TfrMoneyCheckRow* ARow) const
{
  for (int i = 0; i < RowCount(); ++i)
    if (Row(i) == ARow)
      return i;
  return -1;
}

void TfrExpensesCheque::InitRows(const QUuid& ACategoryID)
{
  FIsLoading = true;
  for (int i = 0; i < 4; ++i)
    AddRow();
  int previous = -1;
  for (int i = 0; i < 3; ++i) {
    TsxCategoryCombo* combo = Row(i)->cbCategory();
    int index = previous + 1;
    if (i == 0) {
      index = ACategoryID.isNull() ? -1 : combo->ItemIndexByID(ACategoryID);
      if (index < 0)
        index = 0;
    }
    if (index >= combo->count())
      break;
    combo->UserSelect(index);
    previous = combo->currentIndex();
  }
  FIsLoading = false;
  RowValuesChanged();
}

void TfrExpensesCheque::InitRows(TsxChequeRows& ARows)
{
  int slot = 0;
  for (const TsxChequeRowData& element : ARows) {
    if (element.CategoryID.isNull())
      continue;
    // The not yet placed element with the smallest RowOrder (the first of equals).
    TsxChequeRowData* next = nullptr;
    for (TsxChequeRowData& candidate : ARows)
      if (!candidate.CategoryID.isNull() && !candidate.OperationID.isNull() &&
          (!next || candidate.RowOrder < next->RowOrder))
        next = &candidate;
    if (!next)
      break;
    if (slot >= RowCount())
      AddRow();
    TfrMoneyCheckRow* row = Row(slot++);
    row->SetOperationID(next->OperationID);
    row->cbCategory()->SetItemID(next->CategoryID);
    row->edtComment()->setText(next->Comment);
    row->edtQuantity()->SetValue(next->UnitQuantity);
    row->edtPrice()->SetValue(next->UnitPrice);
    row->edtSum()->SetValue(next->CurrencySum);
    next->OperationID = QUuid();
  }
  // The empty row that takes the next purchase (a row whose category is gone stays empty
  // and serves as it).
  if (RowCount() == 0 || Row(RowCount() - 1)->HasCategory())
    AddRow();
  RowValuesChanged();
}

void TfrExpensesCheque::ReadRows(TsxChequeRows& ARows) const
{
  TsxChequeRows result;
  for (int i = 0; i < RowCount(); ++i) {
    if (!IsPurchaseRow(i))
      continue;
    const TfrMoneyCheckRow* row = Row(i);
    TsxChequeRowData element;
    if (static_cast<std::size_t>(i) < ARows.size())
      element.RowOrder = ARows[static_cast<std::size_t>(i)].RowOrder;
    element.OperationID = row->OperationID();
    element.CategoryID = row->cbCategory()->ItemID();
    element.Comment = row->edtComment()->text();
    element.UnitQuantity = row->edtQuantity()->Value();
    element.UnitPrice = row->edtPrice()->Value();
    element.CurrencySum = row->edtSum()->Value();
    result.push_back(element);
  }
  ARows = std::move(result);
}

bool TfrExpensesCheque::IsPurchaseRow(int AIndex) const
{
  if (AIndex < 0 || AIndex + 1 >= RowCount())
    return false;
  const TfrMoneyCheckRow* row = Row(AIndex);
  // A purchase left at amount 0 is no operation.
  return row->HasCategory() && row->edtSum()->Value() != 0;
}

int TfrExpensesCheque::ActiveRowIndex() const
{
  for (int i = RowCount() - 1; i >= 0; --i)
    if (Row(i)->hasFocus() || Row(i)->FocusedControl())
      return i;
  return -1;
}

void TfrExpensesCheque::SetActiveRowIndex(int AIndex)
{
  if (AIndex < 0 || AIndex >= RowCount())
    sxNotificator::Error(QStringLiteral("Некорректный номер строки списка"));
  const int active = ActiveRowIndex();
  if (active < 0)
    return;
  const QWidget* focused = Row(active)->FocusedControl();
  if (!focused)
    return;
  TfrMoneyCheckRow* target = Row(AIndex);
  for (QWidget* w : {static_cast<QWidget*>(target->edtQuantity()), static_cast<QWidget*>(target->edtPrice()),
                     static_cast<QWidget*>(target->edtSum()), static_cast<QWidget*>(target->edtComment()),
                     static_cast<QWidget*>(target->cbCategory())})
    if (w->metaObject() == focused->metaObject() && w->toolTip() == focused->toolTip() && w->isEnabled() &&
        w->isVisible())
      w->setFocus();
}

void TfrExpensesCheque::SetCommentVisible(bool AValue)
{
  FCommentVisible = AValue;
  for (const auto& row : FRowList)
    ApplyColumns(row.get());
  FitRowsWidth();
}

void TfrExpensesCheque::SetQuantityVisible(bool AValue)
{
  FQuantityVisible = AValue;
  for (const auto& row : FRowList)
    ApplyColumns(row.get());
  FitRowsWidth();
}

bool TfrExpensesCheque::ScrollRows(QWheelEvent* AEvent)
{
  QScrollBar* bar = FsbxRows->verticalScrollBar();
  if (!bar->isVisible())
    return false;
  bar->setValue(bar->value() - AEvent->angleDelta().y());
  AEvent->accept();
  return true;
}

int TfrExpensesCheque::RowsOverflow() const
{
  const QWidget* rows = FsbxRows->widget();
  const int content = rows && rows->layout() ? rows->layout()->sizeHint().height() : 0;
  return std::max(0, content - FsbxRows->viewport()->height());
}

void TfrExpensesCheque::ScrollToTop()
{
  FsbxRows->verticalScrollBar()->setValue(0);
}
