/*
 * Dialogs for creating and editing categories, tags, tag groups and portfolio holdings, each built
 * on a base dialog whose OK button accepts only after ValidateInput passes. A form is fed through
 * Execute: the offered attributes and combo items are set first, then a working copy of the
 * entity's value object is made and loaded into the widgets, and on accept the widgets are written
 * back into that copy and then into the caller's object. Optional detail panels (comment,
 * capitalization, payments) are shown through clickable labels routed by one event filter and
 * Alt+digit shortcuts, while a links row is kept visible only while some offered panel is still
 * hidden. For holdings, the grid row the entity sits under, or else the kind of its value object,
 * picks which yield, price and currency boxes appear. Loan figures come from free functions that
 * hold simple-interest rules, kept apart from the widgets.
 */
#include "ui/frmCustomEditForm.h"

#include "core/sxMoneyInstruments.h"
#include "core/sxGlobalInstruments.h"
#include "grid/sxCustomNode.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyEntity.h"
#include "money/sxPortfolioCategoryRow.h"
#include "platform/sxMessageBox.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxEntityEditDialogs.h"
#include "ui/sxKeyPreview.h"
#include "ui/sxMoneyEdit.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

const QString sxEditForms::cEmptyTitleText = QStringLiteral("Пустое название недопустимо!");
const QString sxEditForms::cEmptyTitleCaption = QStringLiteral("Некорректное значение");
const QString sxEditForms::cCommentPlaceholder = QStringLiteral("Комментарий");
const QString sxEditForms::cLoanPeriodTooLongText =
  QStringLiteral("Срок кредита не может быть больше %1 месяцев.").arg(sxEditForms::MaxLoanPeriodMonths);

namespace {

// One hook shared by every form, as a function-local static; when it is set, ExecuteModal calls it
// in place of exec() and takes its return value as the dialog result.
TfrmCustomEditForm::TsxExecHook& ExecHook()
{
  static TfrmCustomEditForm::TsxExecHook hook;
  return hook;
}

QUuid GlobalMainCurrencyID()
{
  return sxConstants::GlobalCurrencyList().MainCurrencyID();
}

// Blanks and control characters at either end dropped.
QString TrimmedOfControls(const QString& AText)
{
  // Two indexes close in from both ends, so the result is the middle slice; for "\x01 ab \t" first
  // stops at 'a' and last at 'b', giving "ab", and an all-blank text gives an empty string.
  qsizetype first = 0;
  qsizetype last = AText.size();
  // A character counts as blank when it is white space, below code 32, or in the Unicode control
  // category.
  auto blank = [](QChar C) { return C.isSpace() || C.unicode() < 32 || C.category() == QChar::Other_Control; };
  while (first < last && blank(AText.at(first)))
    ++first;
  while (last > first && blank(AText.at(last - 1)))
    --last;
  return AText.mid(first, last - first);
}

QLabel* NewLink(const QString& AText, const QString& AHint, QWidget* AParent)
{
  // A plain label styled as a link: blue text and a hand cursor; clicks only do something once the
  // label is registered through MakeLink.
  auto* link = new QLabel(AText, AParent);
  link->setToolTip(AHint);
  link->setCursor(Qt::PointingHandCursor);
  QPalette palette = link->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  link->setPalette(palette);
  return link;
}

TsxMoneyEdit* NewMoneyEdit(QWidget* AParent, TsxMoneyEditFormat AFormat, bool AForceDecimals, bool ANegative,
                           int AWheelStep)
{
  auto* edit = new TsxMoneyEdit(AParent);
  // A counter pads its text to its length: the period box keeps its own bound (ValidateInput).
  if (AFormat != TsxMoneyEditFormat::mefCounter)
    edit->SetMaxLength(TsxMoneyEdit::AmountMaxLength);
  edit->SetNumberFormat(AFormat);
  edit->SetForceDecimals(AForceDecimals);
  edit->SetCanBeNegative(ANegative);
  edit->SetIncrementOnMouseWheel(AWheelStep);
  return edit;
}

void SetPixelFont(QWidget* AWidget, int APixels)
{
  QFont font = AWidget->font();
  font.setPixelSize(APixels);
  AWidget->setFont(font);
}

// The entity's row in its grid; null when it has none.
TsxTreeRow* EntityRow(const TsxEntityValueObject& AValue)
{
  // A row set on the value object wins over the row the entity itself points to; either is null
  // when it is not a tree row.
  if (AValue.FSourceRow)
    return dynamic_cast<TsxTreeRow*>(AValue.FSourceRow);
  auto* entity = dynamic_cast<TsxMoneyEntity*>(AValue.Entity().get());
  return entity ? dynamic_cast<TsxTreeRow*>(entity->SourceRow()) : nullptr;
}

// The kind of holding a row lies under (the child of its accounting group on the way up) and
// that group; nulls when the row lies under no group.
std::pair<TsxTreeRow*, TsxCustomAccountingGroup*> KindOf(TsxTreeRow* ARow)
{
  // Walks upward and stops at the first row whose parent is an accounting group; for a deposit
  // under a deposits row under the investments group, the walk starts at the deposit, moves to the
  // deposits row, and returns that row with the investments group.
  for (TsxTreeRow* row = ARow; row && row->ParentRow(); row = row->ParentRow())
    if (auto* group = dynamic_cast<TsxCustomAccountingGroup*>(row->ParentRow()))
      return {row, group};
  return {nullptr, nullptr};
}

} // namespace

sxEditForms::TsxHoldingLayout sxEditForms::HoldingLayoutOf(const TsxTreeRow* ARow)
{
  auto* row = const_cast<TsxTreeRow*>(ARow);
  if (!row)
    return TsxHoldingLayout::hlPlain;
  // Any row with children is edited as a group, whatever it lies under.
  if (row->HasChildRows())
    return TsxHoldingLayout::hlGroup;
  const auto [kind, group] = KindOf(row);
  if (const auto* assets = dynamic_cast<TsxAccountingGroupAssets*>(group))
    return kind == assets->Welfare() ? TsxHoldingLayout::hlNoYield : TsxHoldingLayout::hlProperty;
  if (const auto* investments = dynamic_cast<TsxAccountingGroupInvestments*>(group)) {
    if (kind == investments->Realty())
      return TsxHoldingLayout::hlProperty;
    return kind == investments->Deposits() ? TsxHoldingLayout::hlDeposit : TsxHoldingLayout::hlOtherInvestment;
  }
  if (const auto* accounts = dynamic_cast<TsxAccountingGroupAccounts*>(group))
    return kind == accounts->Cash() || kind == accounts->Subscriber() ? TsxHoldingLayout::hlNoYield
                                                                      : TsxHoldingLayout::hlOtherAccount;
  if (const auto* loans = dynamic_cast<TsxAccountingGroupLoans*>(group))
    return kind == loans->Targeted() ? TsxHoldingLayout::hlTargetedLoan : TsxHoldingLayout::hlLoan;
  // A row outside the four known groups, or under no group at all, stays plain.
  return TsxHoldingLayout::hlPlain;
}

namespace {

} // namespace

// --- the pure rules ----------------------------------------------------------------------------

bool sxEditForms::IsCommentPlaceholder(const QString& AText)
{
  const QString text = TrimmedOfControls(AText);
  // The text counts as the placeholder when, once trimmed of blanks and control characters, it is
  // empty or matches the placeholder ignoring case.
  return text.isEmpty() || text.compare(cCommentPlaceholder, Qt::CaseInsensitive) == 0;
}

QString sxEditForms::StoredComment(const QString& AText)
{
  // A placeholder or blank comment is stored as an empty string, so the hint text is never saved
  // as a comment.
  if (IsCommentPlaceholder(AText))
    return QString();
  QString text = AText;
  // Only CRLF pairs become spaces; the text is otherwise kept as typed, untrimmed, since the
  // trimming above serves only the check.
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  return text;
}

double sxEditForms::LoanOverpayment(double ARatePercent, double ACreditSum, double APeriodMonths)
{
  // Simple yearly interest over the whole period: 12% on 100000 for 18 months gives 0.12 * 100000
  // * 1.5 = 18000.
  return ARatePercent / 100 * ACreditSum * (APeriodMonths / 12);
}

double sxEditForms::LoanMonthlyPayment(double ACreditSum, double AOverpayment, double APeriodMonths)
{
  // A zero or negative period yields 0 rather than dividing by it.
  if (APeriodMonths <= 0)
    return 0;
  // Sum and overpayment spread evenly over the months: (100000 + 18000) / 18 gives about 6555.56.
  return (ACreditSum + AOverpayment) / APeriodMonths;
}

TsxTagSemanticGroup sxEditForms::TagGroupTypeOfIndex(int AIndex)
{
  // Combo indexes map to the enum by position up to tgGoal; -1 (no selection) or any index past
  // tgGoal gives tgUnknown.
  if (AIndex < 0 || AIndex > static_cast<int>(TsxTagSemanticGroup::tgGoal))
    return TsxTagSemanticGroup::tgUnknown;
  return static_cast<TsxTagSemanticGroup>(AIndex);
}

// --- TfrmCustomEditForm ------------------------------------------------------------------------

void TfrmCustomEditForm::SetExecHook(const TsxExecHook& AHook)
{
  ExecHook() = AHook;
}

TfrmCustomEditForm::TfrmCustomEditForm(QWidget* AParent) : QDialog(AParent)
{
  // The window keeps a title and a close button but no minimize or maximize buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(428, 218);
  auto* main = new QVBoxLayout(this);
  // Subclasses add their rows to this layout; the stretch below keeps the button row at the bottom
  // as the form grows.
  FClientLayout = new QVBoxLayout();
  main->addLayout(FClientLayout);
  main->addStretch();

  FpnlButtons = new QWidget(this);
  auto* buttons = new QHBoxLayout(FpnlButtons);
  buttons->addStretch();
  FbtnOk = new QPushButton(QStringLiteral("Ok"), FpnlButtons);
  FbtnCancel = new QPushButton(QStringLiteral("Отмена"), FpnlButtons);
  buttons->addWidget(FbtnOk);
  buttons->addWidget(FbtnCancel);
  main->addWidget(FpnlButtons);

  // OK goes through btnOkClick so validation can keep the dialog open; Cancel rejects straight
  // away with no checks.
  QObject::connect(FbtnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  QObject::connect(FbtnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

bool TfrmCustomEditForm::ExecuteModal()
{
  // Centres the form on the parent's geometry before it is shown.
  if (parentWidget())
    move(parentWidget()->geometry().center() - rect().center());
  // Only an Accepted result counts as success, whether it comes from the hook or from exec().
  const int result = ExecHook() ? ExecHook()(*this) : exec();
  return result == QDialog::Accepted;
}

void TfrmCustomEditForm::btnOkClick()
{
  // A failed ValidateInput leaves the dialog open; each override shows its own message first.
  if (ValidateInput())
    accept();
}

// --- TfrmCreateCategory ------------------------------------------------------------------------

TfrmCreateCategory::TfrmCreateCategory(QWidget* AParent) : TfrmCustomEditForm(AParent)
{
  setWindowTitle(QStringLiteral("Новая категория"));
  resize(602, 183);
  SetPixelFont(this, 13);
  // Key presses are offered to PreviewKey first, which handles the Alt+digit panel shortcuts.
  new TsxKeyPreview(this, [this](QKeyEvent* AEvent) { return PreviewKey(AEvent); });

  FpnlValues = new QWidget(this);
  auto* values = new QHBoxLayout(FpnlValues);
  values->setContentsMargins(0, 0, 0, 0);
  FlblTitle = new QLabel(QStringLiteral("Назв&ание:"), FpnlValues);
  FedtTitle = new QLineEdit(FpnlValues);
  SetPixelFont(FedtTitle, 21);
  FlblTitle->setBuddy(FedtTitle);
  values->addWidget(FlblTitle);
  values->addWidget(FedtTitle, 1);
  FClientLayout->addWidget(FpnlValues);

  FpnlDetails = new QVBoxLayout();
  FClientLayout->addLayout(FpnlDetails);

  FpnlDetailLinks = new QWidget(this);
  auto* links = new QHBoxLayout(FpnlDetailLinks);
  links->setContentsMargins(0, 0, 0, 0);
  // The show link starts hidden; AttributesChanged and SetPanelShown make it visible only while
  // the comment is offered and its panel is hidden.
  FlnkShowComment = NewLink(QStringLiteral("Комментарий"), QStringLiteral("Добавить Комментарий (Alt+2)"), FpnlDetailLinks);
  FlnkShowComment->hide();
  links->addWidget(FlnkShowComment);
  links->addStretch();
  FpnlDetails->addWidget(FpnlDetailLinks);

  FpnlComment = new QWidget(this);
  auto* comment = new QHBoxLayout(FpnlComment);
  comment->setContentsMargins(0, 0, 0, 0);
  FedtComment = new QLineEdit(FpnlComment);
  FedtComment->setMaxLength(100);
  FedtComment->setPlaceholderText(sxEditForms::cCommentPlaceholder);
  // The filter clears and restores the placeholder text as focus enters and leaves the comment
  // box.
  FedtComment->installEventFilter(this);
  FlnkHideComment = NewLink(QStringLiteral("[-]"), QStringLiteral("Скрыть комментарий (Alt+2)"), FpnlComment);
  comment->addWidget(FedtComment, 1);
  comment->addWidget(FlnkHideComment);
  FpnlDetails->addWidget(FpnlComment);

  // Links act through MakeLink and eventFilter, not signals, because labels emit no click.
  MakeLink(FlnkShowComment, [this] { ShowAttribute(TsxCategoryAttribute::catrComment, true); });
  MakeLink(FlnkHideComment, [this] { ShowAttribute(TsxCategoryAttribute::catrComment, false); });

  btnOk()->setDefault(true);
}

bool TfrmCreateCategory::Execute(TsxEntityValueObject& AValue, const QStringList& AChoices)
{
  // Attributes are set before the values are loaded, because LoadEditValues and ShowAttribute hide
  // any panel whose attribute is not offered.
  SetAttributes({TsxCategoryAttribute::catrComment});
  SetItemsList(AChoices);
  SetEditValues(AValue);
  // On cancel the caller's object is left as it was; only an accepted form writes the edited copy
  // back into it.
  if (!Execute())
    return false;
  if (TsxEntityValueObject* edited = GetEditValues())
    edited->AssignTo(AValue);
  return true;
}

void TfrmCreateCategory::SetAttributes(TsxCategoryAttributes AValue)
{
  // An unchanged set does nothing, so AttributesChanged runs only on a real change and receives
  // the old set.
  if (AValue == FAttributes)
    return;
  const TsxCategoryAttributes old = FAttributes;
  FAttributes = AValue;
  AttributesChanged(old);
}

void TfrmCreateCategory::SetItemsList(const QStringList& /*AList*/) {}

TsxEntityValueObject* TfrmCreateCategory::GetEditValues()
{
  if (!FEditValues)
    return nullptr;
  // Title and comment are copied from the widgets into the working copy here, so the copy is
  // current only after this call.
  if (auto* dto = FEditValues->Dto()) {
    dto->FTitle = FedtTitle->text();
    dto->FDescr = sxEditForms::StoredComment(FedtComment->text());
  }
  return FEditValues.get();
}

void TfrmCreateCategory::SetEditValues(const TsxEntityValueObject& AValue)
{
  // The form always edits its own fresh copy built around the same entity, so cancelling never
  // touches the caller's values.
  FEditValues.reset();
  FEditValues = std::make_unique<TsxEntityValueObject>(AValue.Entity());
  AValue.AssignTo(*FEditValues);
  // The source row is set on the copy explicitly, as EntityRow and the holding layout are derived
  // from it.
  FEditValues->FSourceRow = AValue.FSourceRow;
  LoadEditValues();
}

void TfrmCreateCategory::LoadEditValues()
{
  if (!FEditValues)
    return;
  // Each box is enabled only when its property is in the entity's editable set.
  FedtTitle->setEnabled(FEditValues->FEditableValues.Contains(TsxCategoryRowConfigProperty::cfpTitle));
  const bool commentEditable = FEditValues->FEditableValues.Contains(TsxCategoryRowConfigProperty::cfpDescr);
  FedtComment->setEnabled(commentEditable);
  FlnkHideComment->setEnabled(commentEditable);
  const TsxEntityDto* dto = FEditValues->Dto();
  if (!dto)
    return;
  FedtTitle->setText(dto->FTitle);
  // With an uneditable comment the whole details area is hidden, links row included, and the
  // comment is never shown.
  if (!commentEditable) {
    FlnkShowComment->hide();
    FpnlDetailLinks->hide();
    FpnlComment->hide();
    return;
  }
  if (!dto->FDescr.isEmpty())
    FedtComment->setText(dto->FDescr);
  // An empty stored comment leaves the box empty so its hint shows, and edtCommentExit clears any
  // placeholder text already there.
  edtCommentExit();
  ShowAttribute(TsxCategoryAttribute::catrComment, true);
}

bool TfrmCreateCategory::IsAttributeShown(TsxCategoryAttribute AAttr) const
{
  // The base form knows only the comment panel; the others are always reported as not shown here
  // and are answered by the overrides.
  return AAttr == TsxCategoryAttribute::catrComment && !FpnlComment->isHidden();
}

void TfrmCreateCategory::AttributesChanged(TsxCategoryAttributes /*AOldAttributes*/)
{
  ShowHideLinksPanel();
}

void TfrmCreateCategory::ShowAttribute(TsxCategoryAttribute AAttr, bool AShow)
{
  // An attribute missing from the offered set can only be hidden, never shown.
  if (!FAttributes.Contains(AAttr))
    AShow = false;
  int delta = 0;
  ShowAttributePanel(AAttr, AShow, delta);
  // The form is resized only when a panel actually changed state.
  if (delta != 0)
    adjustSize();
  ShowHideLinksPanel();
}

void TfrmCreateCategory::SetPanelShown(QWidget* APanel, QLabel* AShowLink, TsxCategoryAttribute AAttr, bool AShow,
                                       int& AHeightDelta)
{
  AHeightDelta = 0;
  // Nothing changes when the panel is already as asked: a hidden panel asked to hide gives true !=
  // false and returns with a delta of 0.
  if (APanel->isHidden() != AShow)
    return;
  APanel->setVisible(AShow);
  // The show link stands in for the panel: it is visible exactly when the panel is hidden and its
  // attribute is offered.
  AShowLink->setVisible(!AShow && FAttributes.Contains(AAttr));
  // The delta is signed: the panel's height when shown, minus that height when hidden.
  AHeightDelta = AShow ? APanel->sizeHint().height() : -APanel->sizeHint().height();
}

void TfrmCreateCategory::ShowAttributePanel(TsxCategoryAttribute AAttr, bool AShow, int& AHeightDelta)
{
  AHeightDelta = 0;
  if (AAttr != TsxCategoryAttribute::catrComment)
    return;
  SetPanelShown(FpnlComment, FlnkShowComment, AAttr, AShow, AHeightDelta);
  // Focus moves into the comment only when it was just opened and the dialog is on screen.
  if (AShow && AHeightDelta != 0 && isVisible())
    FedtComment->setFocus();
}

void TfrmCreateCategory::ShowHideLinksPanel()
{
  bool anyOffered = false;
  // Steps through every value from catrComment to catrPayments by number, so it relies on those
  // values being consecutive.
  for (int i = static_cast<int>(TsxCategoryAttribute::catrComment); i <= static_cast<int>(TsxCategoryAttribute::catrPayments);
       ++i) {
    const auto attr = static_cast<TsxCategoryAttribute>(i);
    if (FAttributes.Contains(attr) && !IsAttributeShown(attr))
      anyOffered = true;
  }
  // isHidden() equal to anyOffered means the row's state is wrong; it is flipped and the form
  // resized only then.
  if (FpnlDetailLinks->isHidden() == anyOffered) {
    FpnlDetailLinks->setVisible(anyOffered);
    adjustSize();
  }
}

bool TfrmCreateCategory::TitleEditable() const
{
  return FedtTitle->isEnabled();
}

bool TfrmCreateCategory::ValidateInput()
{
  // A group, tag or tag group without a name could not be told apart from its neighbours.
  return TitleGiven(true);
}

// With AOnlyWhenEditable set, a disabled title box passes unchecked; otherwise a title made only
// of white space counts as empty and brings up a warning.
bool TfrmCreateCategory::TitleGiven(bool AOnlyWhenEditable)
{
  if ((AOnlyWhenEditable && !TitleEditable()) || !FedtTitle->text().trimmed().isEmpty())
    return true;
  sxMessageBox::Show(sxEditForms::cEmptyTitleText, sxEditForms::cEmptyTitleCaption, sxMB::OK | sxMB::ICONWARNING);
  return false;
}

void TfrmCreateCategory::edtCommentExit()
{
  if (sxEditForms::IsCommentPlaceholder(FedtComment->text()))
    FedtComment->clear(); // the box then shows the hint, which is never taken for a comment
}

void TfrmCreateCategory::ToggleAttribute(TsxCategoryAttribute AAttr, QLabel* AHideLink)
{
  // A disabled hide link makes the shortcut do nothing; for the comment, LoadEditValues disables
  // it when the comment may not be edited.
  if (AHideLink->isEnabled())
    ShowAttribute(AAttr, !IsAttributeShown(AAttr));
}

void TfrmCreateCategory::MakeLink(QLabel* ALabel, const std::function<void()>& AOnClick)
{
  ALabel->installEventFilter(this);
  // Each label is paired with its action; eventFilter looks the label up in this list on mouse
  // release.
  FLinks.emplace_back(ALabel, AOnClick);
}

bool TfrmCreateCategory::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  if (AWatched == FedtComment) {
    // Entering the box clears placeholder text so typing starts on an empty line; leaving it
    // clears the placeholder again.
    if (AEvent->type() == QEvent::FocusIn && sxEditForms::IsCommentPlaceholder(FedtComment->text()))
      FedtComment->clear();
    else if (AEvent->type() == QEvent::FocusOut)
      edtCommentExit();
  } else if (AEvent->type() == QEvent::MouseButtonRelease) {
    // The release is consumed only when it lands on a registered, enabled link; everything else
    // goes to the base filter.
    for (const auto& [link, onClick] : FLinks)
      if (link == AWatched && static_cast<QWidget*>(link)->isEnabled()) {
        onClick();
        return true;
      }
  }
  return TfrmCustomEditForm::eventFilter(AWatched, AEvent);
}

bool TfrmCreateCategory::PreviewKey(QKeyEvent* AEvent)
{
  // Only Alt on its own counts; Alt+Shift+2 or Ctrl+Alt+2 is not handled.
  if (AEvent->modifiers() == Qt::AltModifier && AEvent->key() == Qt::Key_2) {
    ToggleAttribute(TsxCategoryAttribute::catrComment, FlnkHideComment);
    return true;
  }
  return false;
}

void TfrmCreateCategory::showEvent(QShowEvent* AEvent)
{
  // Normalises the comment box before the dialog first appears, so a placeholder text left in it
  // shows as the hint.
  edtCommentExit();
  TfrmCustomEditForm::showEvent(AEvent);
}

// --- TfrmCreatePorfolioCategory ----------------------------------------------------------------

TfrmCreatePorfolioCategory::TfrmCreatePorfolioCategory(QWidget* AParent)
  : TfrmCreateCategory(AParent), FMainCurrencyID(GlobalMainCurrencyID())
{
  auto* values = static_cast<QHBoxLayout*>(FpnlValues->layout());
  FlblCurrency = new QLabel(QStringLiteral("Вал&юта:"), FpnlValues);
  FedtCurrency = new TsxCurrencyCombo(FpnlValues);
  FedtCurrency->setMaxVisibleItems(15);
  SetPixelFont(FedtCurrency, 21);
  FlblCurrency->setBuddy(FedtCurrency);
  FlblYield = new QLabel(QStringLiteral("Дох&одность:"), FpnlValues);
  // The yield box takes fractions and negative values and steps by 5 on the mouse wheel; the
  // deposit form changes these settings later.
  FedtYield = NewMoneyEdit(FpnlValues, TsxMoneyEditFormat::mefFloat, false, true, 5);
  FlblYield->setBuddy(FedtYield);
  FlblPercentSign = new QLabel(QStringLiteral("%"), FpnlValues);
  values->addWidget(FlblCurrency);
  values->addWidget(FedtCurrency);
  values->addWidget(FlblYield);
  values->addWidget(FedtYield);
  values->addWidget(FlblPercentSign);
}

bool TfrmCreatePorfolioCategory::IsAttributeShown(TsxCategoryAttribute AAttr) const
{
  switch (AAttr) {
    case TsxCategoryAttribute::catrCurrency:
      // Currency and dividends count as shown when their box is visible, as they live in the
      // values row and not in a detail panel.
      return !FedtCurrency->isHidden();
    case TsxCategoryAttribute::catrDividends:
      return !FedtYield->isHidden();
    default:
      return TfrmCreateCategory::IsAttributeShown(AAttr);
  }
}

// --- TfrmCreatePortfolioFixedPeriodAccount -----------------------------------------------------

TfrmCreatePortfolioFixedPeriodAccount::TfrmCreatePortfolioFixedPeriodAccount(const QStringList& ACurrencies,
                                                                             QWidget* AParent)
  : TfrmCreatePorfolioCategory(AParent)
{
  setWindowTitle(QStringLiteral("Новый депозит"));
  // This form swaps the base close-button hint for the system-menu hint.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
  resize(594, 278);
  setMinimumHeight(140);
  setMaximumHeight(310);

  // A deposit-style rate: two fixed decimals, no sign, a wheel step of 25, and 10 preset until
  // loaded values replace it.
  FedtYield->SetNumberFormat(TsxMoneyEditFormat::mefMoney);
  FedtYield->SetForceDecimals(true);
  FedtYield->SetCanBeNegative(false);
  FedtYield->SetIncrementOnMouseWheel(25);
  FedtYield->SetValue(10);
  SetPixelFont(FedtYield, 21);

  auto* links = static_cast<QHBoxLayout*>(FpnlDetailLinks->layout());
  FlnkShowCapitalization = NewLink(QStringLiteral("Капитализация"),
                                   QStringLiteral("Задать параметры капитализации процентов (Alt+7)"), FpnlDetailLinks);
  FlnkShowPayments = NewLink(QStringLiteral("Выплаты"), QStringLiteral("Указать характеристики кредита (Alt+9)"),
                             FpnlDetailLinks);
  FlnkShowCapitalization->hide();
  FlnkShowPayments->hide();
  // Inserted after the comment link and before the row's stretch, so the three show links sit
  // together on the left.
  links->insertWidget(1, FlnkShowCapitalization);
  links->insertWidget(2, FlnkShowPayments);

  FpnlCapitalization = new QWidget(this);
  auto* capitalization = new QHBoxLayout(FpnlCapitalization);
  capitalization->setContentsMargins(0, 0, 0, 0);
  FcbxCapitalize = new QCheckBox(QStringLiteral("С капитализацией"), FpnlCapitalization);
  FcbxCapitalize->setToolTip(QStringLiteral("Причисленные проценты увеличивают сумму депозита"));
  FcbxForceCapitalizetionToIncomes =
    new QCheckBox(QStringLiteral("Капитализацию показывать как обычный доход"), FpnlCapitalization);
  // Stays disabled until capitalization is ticked; cbxCapitalizeClick keeps the two boxes in step.
  FcbxForceCapitalizetionToIncomes->setEnabled(false);
  FcbxForceCapitalizetionToIncomes->setToolTip(QStringLiteral(
    "По умолчанию проценты причисленные к депозиту (с капитализацией)\r\nне отображаются в сводной на дату "
    "причисления.\r\nЭтот доход будет показан в сводной только при закрытии депозита.\r\n\r\nЕсли установить "
    "галочку, то каждое причисление процентов будет отображено в сводной (как зарплата).\r\n\r\nЕсли проценты не "
    "капитализируются, а переводятся на карточку или текущий счет,\r\nто галочку ставить не нужно - эти проценты и "
    "так будут отражени в доходах\r\nна момент причисления."));
  FlnkHideCapitalization = NewLink(QStringLiteral("[-]"), QStringLiteral("Скрыть капитализацию (Alt+7)"), FpnlCapitalization);
  capitalization->addWidget(FcbxCapitalize);
  capitalization->addWidget(FcbxForceCapitalizetionToIncomes, 1);
  capitalization->addWidget(FlnkHideCapitalization);
  FpnlDetails->addWidget(FpnlCapitalization);

  FpnlPayments = new QWidget(this);
  auto* payments = new QHBoxLayout(FpnlPayments);
  payments->setContentsMargins(0, 0, 0, 0);
  auto* lblTotalSum = new QLabel(QStringLiteral("Сумма кредита:"), FpnlPayments);
  FedtTotalSum = NewMoneyEdit(FpnlPayments, TsxMoneyEditFormat::mefMoney, false, false, 5000000);
  auto* lblPeriodLength = new QLabel(QStringLiteral("Срок, мес:"), FpnlPayments);
  // The period is a whole-month counter preset to 12; its upper bound is checked in ValidateInput,
  // not by its length.
  FedtPeriodLength = NewMoneyEdit(FpnlPayments, TsxMoneyEditFormat::mefCounter, true, false, 100);
  FedtPeriodLength->SetValue(12);
  // A clickable label that fills the monthly payment from the sum, overpayment and period boxes.
  FlblPayPerMonth = NewLink(QStringLiteral("Ежемесячный платеж:"),
                            QStringLiteral("Вычислить: \r\nПлатеж = (Сумма кредита + Сумма переплаты) / Срок"), FpnlPayments);
  FedtPerMonthPay = NewMoneyEdit(FpnlPayments, TsxMoneyEditFormat::mefMoney, false, false, 100000);
  FlblYieldSum = NewLink(QStringLiteral("Сумма переплаты:"),
                         QStringLiteral("Вычислить:\r\nСумма переплаты = Сумма кредита x Ставка x Срок"), FpnlPayments);
  FedtYieldSum = NewMoneyEdit(FpnlPayments, TsxMoneyEditFormat::mefMoney, false, false, 500000);
  FlnkHidePayments = NewLink(QStringLiteral("[-]"), QStringLiteral("Скрыть характеристики кредита (Alt+9)"), FpnlPayments);
  for (QWidget* w : std::initializer_list<QWidget*>{lblTotalSum, FedtTotalSum, lblPeriodLength, FedtPeriodLength,
                                                    FlblPayPerMonth, FedtPerMonthPay, FlblYieldSum, FedtYieldSum,
                                                    FlnkHidePayments})
    payments->addWidget(w);
  FpnlDetails->addWidget(FpnlPayments);

  MakeLink(FlnkShowCapitalization, [this] { ShowAttribute(TsxCategoryAttribute::catrCapitalize, true); });
  MakeLink(FlnkHideCapitalization, [this] { ShowAttribute(TsxCategoryAttribute::catrCapitalize, false); });
  MakeLink(FlnkShowPayments, [this] { ShowAttribute(TsxCategoryAttribute::catrPayments, true); });
  MakeLink(FlnkHidePayments, [this] { ShowAttribute(TsxCategoryAttribute::catrPayments, false); });
  MakeLink(FlblPayPerMonth, [this] { lblPayPerMonthClick(); });
  MakeLink(FlblYieldSum, [this] { lblYieldSumClick(); });
  QObject::connect(FcbxCapitalize, &QCheckBox::clicked, this, [this] { cbxCapitalizeClick(); });

  // Every detail panel starts hidden; LoadEditValues opens those that are offered and already hold
  // data.
  FpnlComment->hide();
  FpnlCapitalization->hide();
  FpnlPayments->hide();
  FedtCurrency->ImportComboItems(ACurrencies);
  FedtCurrency->SetItemID(MainCurrencyID());
}

TsxEntityValueObject* TfrmCreatePortfolioFixedPeriodAccount::GetEditValues()
{
  TsxEntityValueObject* values = TfrmCreateCategory::GetEditValues();
  // The base call copies title and comment first, then the converter for this value object reads
  // the remaining fields from the form.
  if (values && values->Dto())
    sxEntityEditDialogs::ConverterFor(values->Dto())->GetFromForm(this);
  return values;
}

void TfrmCreatePortfolioFixedPeriodAccount::LoadEditValues()
{
  TfrmCreateCategory::LoadEditValues();
  if (!FEditValues || !FEditValues->Dto())
    return;
  TsxEntityDto* dto = FEditValues->Dto();
  // The converter fills the form's boxes from the value object before the layout is picked, so the
  // checks below on payments and capitalization see the loaded values.
  sxEntityEditDialogs::ConverterFor(dto)->SetToForm(this);

  using L = sxEditForms::TsxHoldingLayout;
  TsxTreeRow* row = EntityRow(*FEditValues);
  L layout = sxEditForms::HoldingLayoutOf(row);
  if (layout == L::hlPlain) {
    // An entity without its row: its kind of value decides.
    if (dynamic_cast<TsxDepositDto*>(dto))
      layout = L::hlDeposit;
    else if (dynamic_cast<TsxLoanDto*>(dto))
      layout = L::hlTargetedLoan;
    else if (dynamic_cast<TsxAssetDto*>(dto))
      layout = L::hlProperty;
    else if (dynamic_cast<TsxAccountDto*>(dto) && !dynamic_cast<TsxStockDto*>(dto))
      layout = L::hlOtherAccount;
  }
  ApplyHoldingLayout(layout);
  TsxCategoryAttributes attributes = FAttributes;
  // Deposits and targeted loans also offer their extra panel, even when the caller did not list
  // it.
  if (layout == L::hlDeposit)
    attributes.Include(TsxCategoryAttribute::catrCapitalize);
  if (layout == L::hlTargetedLoan)
    attributes.Include(TsxCategoryAttribute::catrPayments);
  // The figure shown is the portfolio's own as it stands now (the entity's copy is read only
  // when the file loads, and a stale copy written back on OK would undo a later change): a
  // property's current price, else the yield as its size, since the box takes no sign and a
  // loan's yield is kept negative.
  if (layout != L::hlGroup) {
    const bool property = layout == L::hlProperty;
    auto* holding = dynamic_cast<TsxPortfolioGridCategoryRow*>(row);
    // A property reads the row's rate node, any other holding its yield node; when the row has
    // neither, the figure comes from the value object's own yield or credit interest.
    if (TsxCustomNode* node = holding ? (property ? holding->Rate() : holding->Yield()) : nullptr)
      FedtYield->SetValue(property ? node->Value() : std::fabs(node->Value()));
    else if (const auto* account = property ? nullptr : dynamic_cast<TsxAccountDto*>(dto))
      FedtYield->SetValue(std::fabs(account->FYield));
    else if (const auto* loan = property ? nullptr : dynamic_cast<TsxLoanDto*>(dto))
      FedtYield->SetValue(std::fabs(loan->FCreditInterest));
  }
  // Applied only after the boxes are loaded, so AttributesChanged sees the final show and hide
  // state of the panels.
  SetAttributes(attributes);

  // Each extra panel opens on its own only when it holds data: any non-zero figure for payments,
  // any ticked box for capitalization.
  if (FAttributes.Contains(TsxCategoryAttribute::catrPayments) &&
      (FedtPerMonthPay->Value() != 0 || FedtTotalSum->Value() != 0 || FedtYieldSum->Value() != 0 ||
       FedtPeriodLength->Value() != 0))
    ShowAttribute(TsxCategoryAttribute::catrPayments, true);
  if (FAttributes.Contains(TsxCategoryAttribute::catrCapitalize) &&
      (FcbxCapitalize->isChecked() || FcbxForceCapitalizetionToIncomes->isChecked()))
    ShowAttribute(TsxCategoryAttribute::catrCapitalize, true);
  // Brings the enabled state of the second checkbox in line with the loaded first one.
  cbxCapitalizeClick();
}

void TfrmCreatePortfolioFixedPeriodAccount::ApplyHoldingLayout(sxEditForms::TsxHoldingLayout ALayout)
{
  using L = sxEditForms::TsxHoldingLayout;
  auto* values = static_cast<QHBoxLayout*>(FpnlValues->layout());
  // Hidden boxes give their room back: the title keeps its width and the form narrows.
  auto hideAndNarrow = [&](std::initializer_list<QWidget*> AWidgets) {
    // Each visible box gives back its hinted width plus the row spacing: boxes 80 and 40 wide with
    // spacing 6 free 132, so a 594-wide form becomes 462, never narrower than its minimum width.
    int freed = 0;
    for (QWidget* w : AWidgets)
      if (!w->isHidden()) {
        freed += w->sizeHint().width() + values->spacing();
        w->hide();
      }
    resize(std::max(minimumWidth(), width() - freed), height());
  };
  switch (ALayout) {
    case L::hlGroup:
      // A group has neither yield nor currency of its own.
      hideAndNarrow({FlblYield, FedtYield, FlblPercentSign, FlblCurrency, FedtCurrency});
      break;
    case L::hlProperty: {
      FlblYield->setText(QStringLiteral("Текущая ст&оимость:"));
      FlblPercentSign->hide();
      FedtYield->SetIncrementOnMouseWheel(500000);
      FedtYield->SetForceDecimals(false);
      // The value comes first and has the room of a price; the title gives it up.
      values->removeWidget(FlblYield);
      values->removeWidget(FedtYield);
      // Both widgets are inserted at the currency's index, label last, so the order comes out as
      // label, box, then the currency.
      const int at = values->indexOf(FlblCurrency);
      values->insertWidget(at, FedtYield);
      values->insertWidget(at, FlblYield);
      // The price box is widened by 50 pixels past its hint to make room for large sums.
      FedtYield->setMinimumWidth(FedtYield->sizeHint().width() + 50);
      setTabOrder(FedtTitle, FedtYield);
      setTabOrder(FedtYield, FedtCurrency);
      break;
    }
    case L::hlNoYield:
      hideAndNarrow({FlblYield, FedtYield, FlblPercentSign});
      break;
    case L::hlLoan:
    case L::hlTargetedLoan:
      FlblYield->setText(QStringLiteral("Ста&вка:"));
      FedtYield->setToolTip(QStringLiteral("Полная процентная ставка по кредиту, % годовых"));
      break;
    case L::hlDeposit:
      FedtYield->setToolTip(QStringLiteral("Доходность депозита, % годовых"));
      // For a deposit the payments panel is relabeled for top-ups.
      FlnkShowPayments->setText(QStringLiteral("Пополнения"));
      break;
    case L::hlOtherInvestment:
      // Funds, securities and metals are held in the currency of their quotes.
      FedtYield->setToolTip(QStringLiteral("Ожидаемая доходность, % годовых"));
      FlblCurrency->hide();
      FedtCurrency->hide();
      break;
    case L::hlOtherAccount:
      FedtYield->setToolTip(QStringLiteral("Процент за остаток на счете, % годовых\r\nНоль - если не предусмотрен"));
      break;
    case L::hlPlain:
      break;
  }
}

bool TfrmCreatePortfolioFixedPeriodAccount::IsAttributeShown(TsxCategoryAttribute AAttr) const
{
  switch (AAttr) {
    case TsxCategoryAttribute::catrCapitalize:
      return !FpnlCapitalization->isHidden();
    case TsxCategoryAttribute::catrPayments:
      return !FpnlPayments->isHidden();
    default:
      return TfrmCreatePorfolioCategory::IsAttributeShown(AAttr);
  }
}

void TfrmCreatePortfolioFixedPeriodAccount::ShowAttributePanel(TsxCategoryAttribute AAttr, bool AShow, int& AHeightDelta)
{
  AHeightDelta = 0;
  // Currency is shown by widget visibility alone and reports a delta of 0, so it never resizes the
  // form.
  switch (AAttr) {
    case TsxCategoryAttribute::catrCurrency:
      FedtCurrency->setVisible(AShow);
      FlblCurrency->setVisible(AShow);
      break;
    case TsxCategoryAttribute::catrCapitalize:
      SetPanelShown(FpnlCapitalization, FlnkShowCapitalization, AAttr, AShow, AHeightDelta);
      break;
    case TsxCategoryAttribute::catrPayments:
      SetPanelShown(FpnlPayments, FlnkShowPayments, AAttr, AShow, AHeightDelta);
      break;
    default:
      TfrmCreatePorfolioCategory::ShowAttributePanel(AAttr, AShow, AHeightDelta);
  }
}

void TfrmCreatePortfolioFixedPeriodAccount::AttributesChanged(TsxCategoryAttributes /*AOldAttributes*/)
{
  struct Panel
  {
    TsxCategoryAttribute Attr;
    QLabel* ShowLink;
  };
  // The three panels this form has, each paired with its show link.
  const Panel panels[] = {{TsxCategoryAttribute::catrComment, FlnkShowComment},
                          {TsxCategoryAttribute::catrCapitalize, FlnkShowCapitalization},
                          {TsxCategoryAttribute::catrPayments, FlnkShowPayments}};
  // The loop stops at the first listed attribute missing from the set and hides only that panel.
  for (const Panel& panel : panels)
    if (!FAttributes.Contains(panel.Attr)) {
      int delta = 0;
      ShowAttributePanel(panel.Attr, false, delta);
      break;
    }
  // Every show link is visible exactly when its attribute is offered and its panel is hidden.
  for (const Panel& panel : panels)
    panel.ShowLink->setVisible(FAttributes.Contains(panel.Attr) && !IsAttributeShown(panel.Attr));
  ShowHideLinksPanel();
}

bool TfrmCreatePortfolioFixedPeriodAccount::ValidateInput()
{
  // Unlike the base form, the title is required here even when its box is disabled.
  if (!TitleGiven(false))
    return false;
  // The period is kept in whole months, as the converter rounds it.
  if (std::round(FedtPeriodLength->Value()) <= sxEditForms::MaxLoanPeriodMonths)
    return true;
  sxMessageBox::Show(sxEditForms::cLoanPeriodTooLongText, sxEditForms::cEmptyTitleCaption, sxMB::OK | sxMB::ICONWARNING);
  // Focus moves to the period box only when the payments panel is on screen.
  if (!FpnlPayments->isHidden())
    FedtPeriodLength->setFocus();
  return false;
}

void TfrmCreatePortfolioFixedPeriodAccount::cbxCapitalizeClick()
{
  // Only the enabled state follows the first box; the second box keeps its tick while disabled.
  FcbxForceCapitalizetionToIncomes->setEnabled(FcbxCapitalize->isChecked());
}

void TfrmCreatePortfolioFixedPeriodAccount::lblYieldSumClick()
{
  // The yield box is read as the yearly rate in percent, the period box as months.
  FedtYieldSum->SetValue(
    sxEditForms::LoanOverpayment(FedtYield->Value(), FedtTotalSum->Value(), FedtPeriodLength->Value()));
}

void TfrmCreatePortfolioFixedPeriodAccount::lblPayPerMonthClick()
{
  // Uses the overpayment box as it stands, so it should be filled first, by hand or through its
  // own label.
  FedtPerMonthPay->SetValue(
    sxEditForms::LoanMonthlyPayment(FedtTotalSum->Value(), FedtYieldSum->Value(), FedtPeriodLength->Value()));
}

bool TfrmCreatePortfolioFixedPeriodAccount::PreviewKey(QKeyEvent* AEvent)
{
  if (AEvent->modifiers() == Qt::AltModifier && (AEvent->key() == Qt::Key_7 || AEvent->key() == Qt::Key_9)) {
    // Alt+7 toggles capitalization and Alt+9 payments; any other key goes on to the base form,
    // which handles Alt+2.
    if (AEvent->key() == Qt::Key_7)
      ToggleAttribute(TsxCategoryAttribute::catrCapitalize, FlnkHideCapitalization);
    else
      ToggleAttribute(TsxCategoryAttribute::catrPayments, FlnkHidePayments);
    return true;
  }
  return TfrmCreatePorfolioCategory::PreviewKey(AEvent);
}

// --- TfrmCreateTag -----------------------------------------------------------------------------

TfrmCreateTag::TfrmCreateTag(QWidget* AParent) : TfrmCreateCategory(AParent)
{
  setWindowTitle(QStringLiteral("Новая метка"));
  auto* values = static_cast<QHBoxLayout*>(FpnlValues->layout());
  FlblTagGroup = new QLabel(QStringLiteral("Гр&уппа:"), FpnlValues);
  // The same combo lists tag groups for a tag and group types for a tag group; LoadEditValues
  // picks which.
  FcbTagGroup = new TsxTagGroupCombo(FpnlValues);
  FcbTagGroup->setMaxVisibleItems(15);
  FlblTagGroup->setBuddy(FcbTagGroup);
  values->addWidget(FlblTagGroup);
  values->addWidget(FcbTagGroup);
}

void TfrmCreateTag::SetItemsList(const QStringList& AList)
{
  // The caller's choices fill the group combo, which the base form ignores.
  FcbTagGroup->ImportComboItems(AList);
}

void TfrmCreateTag::LoadEditValues()
{
  TfrmCreateCategory::LoadEditValues();
  // The title is drawn in blue for both tags and tag groups.
  QPalette palette = FedtTitle->palette();
  palette.setColor(QPalette::Text, Qt::blue);
  FedtTitle->setPalette(palette);
  if (!FEditValues)
    return;
  // An entity with no parent entity, or no entity at all, is edited as a tag group.
  FGroupMode = !FEditValues->Entity() || !FEditValues->Entity()->GetParentEntity();
  if (FGroupMode) {
    setWindowTitle(QStringLiteral("Новая группа меток"));
    FlblTagGroup->setText(QStringLiteral("Тип &группы:"));
    if (auto* group = dynamic_cast<TsxTagGroupDto*>(FEditValues->Dto()))
      FcbTagGroup->SetSelected(static_cast<int>(group->FGroupType));
  } else if (auto* tag = dynamic_cast<TsxTagDto*>(FEditValues->Dto())) {
    // A tag's configuration keeps no group until one is chosen here: the box then shows the
    // group the tag is under.
    const QUuid group = tag->FParentID.isNull() ? FEditValues->Entity()->GetParentEntity()->GetID() : tag->FParentID;
    FcbTagGroup->SetItemID(group);
  }
}

TsxEntityValueObject* TfrmCreateTag::GetEditValues()
{
  TsxEntityValueObject* values = TfrmCreateCategory::GetEditValues();
  if (!values)
    return nullptr;
  if (FGroupMode) {
    if (auto* group = dynamic_cast<TsxTagGroupDto*>(values->Dto()))
      group->FGroupType = sxEditForms::TagGroupTypeOfIndex(FcbTagGroup->currentIndex());
  } else if (auto* tag = dynamic_cast<TsxTagDto*>(values->Dto()))
    tag->FParentID = FcbTagGroup->ItemID();
  return values;
}

// --- TfrmCreateOverturnCategory ----------------------------------------------------------------

TfrmCreateOverturnCategory::TfrmCreateOverturnCategory(QWidget* AParent) : TfrmCreateCategory(AParent)
{
  resize(width(), 238);
  FlblAnalyticsAlias =
    new QLabel(QStringLiteral("При обраб&отке аналитических данных учитывать как категорию:"), this);
  FcbAnalyticsAlias = new TsxCategoryCombo(this);
  FcbAnalyticsAlias->setMaxVisibleItems(15);
  FcbAnalyticsAlias->SetTopLevelItemsFontSize(12);
  FlblAnalyticsAlias->setBuddy(FcbAnalyticsAlias);
  // Inserted at positions 1 and 2, between the values row and the details layout.
  FClientLayout->insertWidget(1, FlblAnalyticsAlias);
  FClientLayout->insertWidget(2, FcbAnalyticsAlias);
}

void TfrmCreateOverturnCategory::SetItemsList(const QStringList& AList)
{
  FcbAnalyticsAlias->ImportComboItems(AList);
  // The combo is filled and then hidden; LoadEditValues then hides its label to match.
  FcbAnalyticsAlias->hide();
}

void TfrmCreateOverturnCategory::LoadEditValues()
{
  TfrmCreateCategory::LoadEditValues();
  // With the combo hidden, its label goes too and the form shrinks to fit.
  if (FcbAnalyticsAlias->isHidden()) {
    FlblAnalyticsAlias->hide();
    adjustSize();
  }
}

void TfrmCreateOverturnCategory::showEvent(QShowEvent* AEvent)
{
  TfrmCreateCategory::showEvent(AEvent);
  // When the title cannot be edited and the comment can, the comment gets the first focus.
  if (!FpnlComment->isHidden() && FedtComment->isEnabled() && !TitleEditable())
    FedtComment->setFocus();
}

bool TfrmCreateOverturnCategory::ValidateInput()
{
  // The title must be non-blank even when its box is disabled.
  return TitleGiven(false);
}
