#include "ui/frmMoneyOperation.h"

#include "charts/sxCloudTagList.h"
#include "charts/sxTagCloud.h"
#include "core/sxConstants.h"
#include "core/sxFloatRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxHyperlink.h"
#include "money/sxTags.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"
#include "ui/sxTagCloudToolWindow.h"
#include "ui/sxWndDialogs.h"

#include <QGuiApplication>
#include <QScreen>

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <cmath>
#include <type_traits>

namespace {

// Function-local static: one hook for every dialog in the process, built on first use and empty
// until SetUserTagsSource assigns a callable.
TfrmMoneyOperation::TsxUserTagsSource& UserTagsSource()
{
  static TfrmMoneyOperation::TsxUserTagsSource source;
  return source;
}

// Shared in the same way; AppendNewTag calls it only when a typed name is not already offered, and
// only if it has been set.
TfrmMoneyOperation::TsxNewTagMaker& NewTagMaker()
{
  static TfrmMoneyOperation::TsxNewTagMaker maker;
  return maker;
}

// Read by SelectorExtent and written by TagSelectorClosed; both check that its Read or Write
// member is set before calling it.
TsxTagSelectorSizeStore& SizeStore()
{
  static TsxTagSelectorSizeStore store;
  return store;
}

// Also compared in ReadControls: a comment whose text equals this placeholder is saved as an empty
// string.
const QString CommentPlaceholder = QStringLiteral("Комментарий");

// Only these two types count as portfolio types; the answer decides the sign rules, wheel steps
// and price format in SetOperationInfo, and whether the following and missing-units logic applies.
bool IsPortfolioType(TsxMoneyOperationType AType)
{
  return AType == TsxMoneyOperationType::mtpPortfolioIncPos || AType == TsxMoneyOperationType::mtpPortfolioDecPos;
}

// A link that runs AOnClick when clicked; the keyboard reaches the same commands by Alt+digit.
template <typename TLink = TsxHyperlink>
TLink* MakeLink(const QString& AText, const QString& AHint, QWidget* AParent, std::function<void()> AOnClick)
{
  // Parented to AParent, so Qt deletes the link along with its panel or row.
  auto* link = new TLink(AParent);
  link->setText(AText);
  link->setToolTip(AHint);
  link->SetTransparent(true);
  // With no focus, the links stay out of the Tab order between the edit boxes.
  link->setFocusPolicy(Qt::NoFocus);
  link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A TsxHyperlinkMenu reaches its action through the custom show-menu hook, and any other link
  // type through SetOnClick; both routes drop the sender and call AOnClick.
  if constexpr (std::is_same_v<TLink, TsxHyperlinkMenu>)
    link->SetOnCustomShowMenu([AOnClick](QObject*) { AOnClick(); });
  else
    link->SetOnClick([AOnClick](QObject*) { AOnClick(); });
  return link;
}

} // namespace

// Dialogs read the source once, in their constructor, so a new source only reaches dialogs built
// after this call.
void TfrmMoneyOperation::SetUserTagsSource(const TsxUserTagsSource& AValue)
{
  UserTagsSource() = AValue;
}

// With no source set, AList is left as it is.
void TfrmMoneyOperation::FillUserTags(TsxCloudTagList& AList)
{
  if (UserTagsSource())
    UserTagsSource()(AList);
}

void TfrmMoneyOperation::SetNewTagMaker(const TsxNewTagMaker& AValue)
{
  NewTagMaker() = AValue;
}

// Cancelling the name prompt changes nothing. The typed name is normalized first, so the empty
// check and the lookups below use the prepared form.
void TfrmMoneyOperation::AppendNewTag(TsxCloudTagList& AOffered, TsxCloudTagList& AOnOperation)
{
  QString name;
  if (!sxWndDialogs::InputRunner().Query(QStringLiteral("Добавить метку"), QStringLiteral("Метка:"), name))
    return;
  name = TsxTagConverter::PrepareTagName(name);
  if (name.isEmpty())
    sxNotificator::Error<EsxInvalidTagPropertyValue>(QStringLiteral("Название метки не может быть пустым!"));
  // A name already on the operation is neither added again nor reported.
  if (AOnOperation.IndexOf(name) >= 0)
    return;
  // A name not yet offered is created by the maker, when one is set, which returns its index in
  // AOffered; a negative or out-of-range index ends the call quietly.
  int index = AOffered.IndexOf(name);
  if (index < 0 && NewTagMaker())
    index = NewTagMaker()(name, AOffered);
  if (index < 0 || index >= AOffered.Count())
    return;
  // Giving the item the operation's list as its collection moves the tag out of the offered list
  // and onto the operation.
  AOffered.GetItem(index)->SetCollection(&AOnOperation);
}

const TsxTagSelectorSizeStore& TfrmMoneyOperation::TagSelectorSizeStore()
{
  return SizeStore();
}

void TfrmMoneyOperation::SetTagSelectorSizeStore(const TsxTagSelectorSizeStore& AValue)
{
  SizeStore() = AValue;
}

// Caps the stored size at 600 × 500 and turns it into strings for the store; for example, 800 ×
// 300 is stored as "600" and "300".
std::pair<QString, QString> TfrmMoneyOperation::StoredSelectorSize(const QSize& ASize)
{
  return {QString::number(std::min(ASize.width(), 600)), QString::number(std::min(ASize.height(), 500))};
}

// Builds every panel and link, then hides them all; PrepareShow later decides through
// ShowAttribute which ones open.
TfrmMoneyOperation::TfrmMoneyOperation(QWidget* AParent) : TfrmOperation(AParent)
{
  setWindowTitle(QStringLiteral("Операция"));
  // The width is fixed. The height may range from 200 to 504, because each open panel adds a row
  // and ShowAttribute calls adjustSize.
  setFixedWidth(490);
  setMinimumHeight(200);
  setMaximumHeight(504);
  FedtCurrencyRate->SetNumberFormat(TsxMoneyEditFormat::mefFloat);
  FedtValue->setMaximumWidth(225);
  FcbCategory->SetDropDownHeight(400);

  // The details between the header and the account.
  FpnlDetailLinks = new QWidget(this);
  auto* links = new QHBoxLayout(FpnlDetailLinks);
  links->setContentsMargins(0, 0, 0, 0);
  FpnlDetails = new QWidget(this);
  auto* details = new QVBoxLayout(FpnlDetails);
  details->setContentsMargins(0, 0, 0, 0);
  FMainLayout->insertWidget(1, FpnlDetailLinks);
  FMainLayout->insertWidget(2, FpnlDetails);

  // Quantity and price.
  auto* pnlQuantity = new QWidget(FpnlSumm);
  auto* quantity = new QHBoxLayout(pnlQuantity);
  quantity->setContentsMargins(0, 0, 0, 0);
  FlblQuantity = new QLabel(QStringLiteral("Кол-&во:"), pnlQuantity);
  FlblQuantity->setToolTip(QStringLiteral("Вычислить: Кол-во = Сумма / Цена"));
  FedtQuantity = new TsxMoneyEdit(pnlQuantity);
  FedtQuantity->SetNumberFormat(TsxMoneyEditFormat::mefFloat);
  FedtQuantity->SetMaxLength(TsxMoneyEdit::AmountMaxLength);
  FedtQuantity->SetIncrementOnMouseWheel(1000);
  // Quantity and price both start at 1 until SetOperationInfo loads the operation's values.
  FedtQuantity->SetValue(1);
  FlblPrice = new QLabel(QStringLiteral("Ц&ена:"), pnlQuantity);
  FlblPrice->setToolTip(QStringLiteral("Вычислить: Цена = Сумма / Кол-во"));
  FedtPrice = new TsxMoneyEdit(pnlQuantity);
  // The quote format is only the starting format: SetOperationInfo switches it to float or money
  // by operation type.
  FedtPrice->SetNumberFormat(TsxMoneyEditFormat::mefQuote);
  FedtPrice->SetMaxLength(TsxMoneyEdit::AmountMaxLength);
  FedtPrice->SetCanBeNegative(false);
  FedtPrice->SetIncrementOnMouseWheel(10000);
  FedtPrice->SetValue(1);
  FlblFormulaEquals = new QLabel(QStringLiteral("="), pnlQuantity);
  FlblFormulaEquals->setToolTip(QStringLiteral("В сумме операции указать расчетную сумму"));
  FedtFormulaResult = new TsxMoneyEdit(pnlQuantity);
  FedtFormulaResult->setReadOnly(true);
  FedtFormulaResult->setToolTip(QStringLiteral("Расчетная сумма"));
  FedtFormulaResult->SetIncrementOnMouseWheel(0);
  // The & in each caption gives an Alt+letter mnemonic that moves focus to the buddy edit.
  FlblQuantity->setBuddy(FedtQuantity);
  FlblPrice->setBuddy(FedtPrice);
  for (QLabel* label : {FlblQuantity, FlblPrice, FlblFormulaEquals}) {
    label->setCursor(Qt::PointingHandCursor);
    // Clicks on these three labels are caught in eventFilter and run the compute actions named in
    // their tooltips.
    label->installEventFilter(this);
  }
  quantity->addWidget(FlblQuantity);
  quantity->addWidget(FedtQuantity);
  quantity->addWidget(new QLabel(QStringLiteral("*"), pnlQuantity));
  quantity->addWidget(FlblPrice);
  quantity->addWidget(FedtPrice);
  quantity->addWidget(FlblFormulaEquals);
  quantity->addWidget(FedtFormulaResult);
  // The "[-]" link is appended last in the row, after the formula result.
  AddHideLink(pnlQuantity, TsxOperationAttribute::atrQuantity, QStringLiteral("Скрыть количество и цену (Alt+3)"));
  // Although the panel was created under FpnlSumm, adding it to the header's layout reparents it
  // to FpnlHeader.
  static_cast<QVBoxLayout*>(FpnlHeader->layout())->addWidget(pnlQuantity);
  // Each FPanels entry holds the panel, its show link (set further down) and the widget that gets
  // focus when the panel opens.
  FPanels[TsxOperationAttribute::atrQuantity] = {pnlQuantity, nullptr, FedtQuantity};
  // A box the dialog writes reads its value back from the text it shows, rounded: only a
  // change the dialog did not make itself ends the following.
  FedtQuantity->SetOnChange([this](QObject*) {
    if (FFollow == TsxFollow::flwQuantity && !FWritingFollowed)
      FFollow = TsxFollow::flwNone;
    RecalcFormula();
  });
  // A price change first lets a following quantity catch up (sum / price) and then recomputes the
  // product.
  FedtPrice->SetOnChange([this](QObject*) {
    SumOrPriceChanged();
    RecalcFormula();
  });
  // The sum does not enter the product, so RecalcFormula is not called here. The sum's sign is
  // applied to the quantity on the next recalculation.
  FedtValue->SetOnChange([this](QObject*) {
    if (FFollow == TsxFollow::flwSum && !FWritingFollowed)
      FFollow = TsxFollow::flwNone;
    SumOrPriceChanged();
  });
  // editingFinished also fires when focus leaves the box, so the result is refreshed without
  // pressing Enter.
  for (TsxMoneyEdit* edit : {FedtQuantity, FedtPrice, FedtFormulaResult})
    connect(edit, &QLineEdit::editingFinished, this, [this] { RecalcFormula(); });

  // Commission.
  auto* pnlCommiss = new QWidget(FpnlHeader);
  auto* commiss = new QHBoxLayout(pnlCommiss);
  commiss->setContentsMargins(0, 0, 0, 0);
  commiss->addWidget(new QLabel(QStringLiteral("Комиссия:"), pnlCommiss));
  FedtCommiss = new TsxMoneyEdit(pnlCommiss);
  FedtCommiss->setToolTip(QStringLiteral("Сумма комиссии"));
  FedtCommiss->SetMaxLength(TsxMoneyEdit::AmountMaxLength);
  FedtCommiss->SetCanBeNegative(false);
  // The commission box takes at most two typed decimals.
  FedtCommiss->SetTypedDecimals(2);
  FedtCommiss->SetIncrementOnMouseWheel(1000);
  FrbCommissIncluded = new QRadioButton(QStringLiteral("включена в сумму"), pnlCommiss);
  FrbCommissIncluded->setToolTip(
    QStringLiteral("Комиссия вычтена из суммы операции\r\n(на счет-получатель зачислено меньше на сумму комиссии)"));
  // Included is the default; SetOperationInfo changes it only when the commission panel is
  // offered.
  FrbCommissIncluded->setChecked(true);
  FrbCommissAdditional = new QRadioButton(QStringLiteral("дополнительно к сумме"), pnlCommiss);
  FrbCommissAdditional->setToolTip(QStringLiteral(
    "Комиссия уплачена дополнительно к сумме операции\r\n(со счета-отправителя списано больше на сумму комиссии)"));
  commiss->addWidget(FedtCommiss);
  commiss->addWidget(FrbCommissIncluded);
  commiss->addWidget(FrbCommissAdditional);
  AddHideLink(pnlCommiss, TsxOperationAttribute::atrCommiss, QStringLiteral("Скрыть комиссию (Alt+5)"));
  static_cast<QVBoxLayout*>(FpnlHeader->layout())->addWidget(pnlCommiss);
  FPanels[TsxOperationAttribute::atrCommiss] = {pnlCommiss, nullptr, FedtCommiss};

  // Loan interest.
  auto* pnlCharge = new QWidget(FpnlHeader);
  auto* charge = new QHBoxLayout(pnlCharge);
  charge->setContentsMargins(0, 0, 0, 0);
  charge->addWidget(new QLabel(QStringLiteral("Проценты:"), pnlCharge));
  FedtCharge = new TsxMoneyEdit(pnlCharge);
  FedtCharge->setToolTip(QStringLiteral("Сумма процентов"));
  FedtCharge->SetMaxLength(TsxMoneyEdit::AmountMaxLength);
  FedtCharge->SetCanBeNegative(false);
  FedtCharge->SetTypedDecimals(2);
  FedtCharge->SetIncrementOnMouseWheel(100000);
  auto* chargeNote = new QLabel(QStringLiteral("в составе платежа"), pnlCharge);
  chargeNote->setToolTip(QStringLiteral("Проценты по кредиту в составе очередного погашения"));
  charge->addWidget(FedtCharge);
  charge->addWidget(chargeNote);
  AddHideLink(pnlCharge, TsxOperationAttribute::atrCharge, QStringLiteral("Скрыть процент (Alt+6)"));
  static_cast<QVBoxLayout*>(FpnlHeader->layout())->addWidget(pnlCharge);
  FPanels[TsxOperationAttribute::atrCharge] = {pnlCharge, nullptr, FedtCharge};

  // Comment.
  auto* pnlComment = new QWidget(FpnlDetails);
  auto* comment = new QHBoxLayout(pnlComment);
  comment->setContentsMargins(0, 0, 0, 0);
  FedtComment = new QPlainTextEdit(pnlComment);
  FedtComment->setPlaceholderText(CommentPlaceholder);
  FedtComment->setTabChangesFocus(true);
  FedtComment->setMaximumHeight(48);
  // Lets eventFilter turn Enter in the memo into Ok.
  FedtComment->installEventFilter(this);
  // setPlainText raises textChanged again, but the shortened text is within the limit, so the
  // handler stops there. The caret is moved back to the end because setPlainText resets it; a
  // pasted text that is too long keeps only its first MaxCommentLength characters.
  connect(FedtComment, &QPlainTextEdit::textChanged, this, [this] {
    // At most 100 characters.
    const QString text = FedtComment->toPlainText();
    if (text.size() > MaxCommentLength) {
      FedtComment->setPlainText(text.left(MaxCommentLength));
      FedtComment->moveCursor(QTextCursor::End);
    }
  });
  comment->addWidget(FedtComment);
  AddHideLink(pnlComment, TsxOperationAttribute::atrComment, QStringLiteral("Скрыть комментарий (Alt+2)"));
  details->addWidget(pnlComment);
  FPanels[TsxOperationAttribute::atrComment] = {pnlComment, nullptr, FedtComment};

  // Tags.
  auto* pnlTags = new QWidget(FpnlDetails);
  auto* tags = new QHBoxLayout(pnlTags);
  tags->setContentsMargins(0, 0, 0, 0);
  FsxOpTags = new TsxTagCloud(pnlTags);
  FsxOpTags->SetStaticFontSize(12);
  FsxOpTags->SetShowHidden(true);
  // A click does not delete the tag. It goes to OnTagClick, and sxOpTagsTagClick moves the tag
  // back to the offered list.
  FsxOpTags->SetDeleteOnClick(false);
  FsxOpTags->SetTextOnEmptyCloud(QStringLiteral("Добавляйте метки чтобы группировать операции"));
  // However many panels are open, the field keeps a line of its words whole.
  FsxOpTags->setMinimumHeight(FsxOpTags->OneLineHeight());
  // The menu-type link can show a drop-down arrow; its click reaches lnkAddTagClick through the
  // custom show-menu hook.
  auto* addTag =
    MakeLink<TsxHyperlinkMenu>(QStringLiteral(" Добавить метку "), QString(), pnlTags, [this] { lnkAddTagClick(); });
  FlnkAddTag = addTag;
  // The offered tags, filled once from the shared source; SetOperationInfo later moves the
  // operation's own tags out of this list.
  FUserDefinedTagList = std::make_unique<TsxCloudTagList>();
  if (UserTagsSource())
    UserTagsSource()(*FUserDefinedTagList);
  // The arrow is shown only when there is something to pick.
  UpdateAddTagArrow();
  FsxOpTags->OnTagClick = [this](TsxObject*, int AIndex) { sxOpTagsTagClick(AIndex); };
  tags->addWidget(FsxOpTags, 1);
  tags->addWidget(addTag);
  AddHideLink(pnlTags, TsxOperationAttribute::atrTags, QStringLiteral("Скрыть метки (Alt+4)"));
  details->addWidget(pnlTags);
  FPanels[TsxOperationAttribute::atrTags] = {pnlTags, nullptr, FsxOpTags};

  // Online details: only the caption.
  auto* pnlOnline = new QWidget(FpnlDetails);
  auto* online = new QHBoxLayout(pnlOnline);
  online->setContentsMargins(0, 0, 0, 0);
  online->addWidget(new QLabel(QStringLiteral("Онлайн: Функция находится в разработке"), pnlOnline), 1);
  AddHideLink(pnlOnline, TsxOperationAttribute::atrOnline, QStringLiteral("Скрыть онлайн-реквизиты (Alt+?)"));
  details->addWidget(pnlOnline);
  // The online panel has no input, so the panel itself is the widget that receives focus.
  FPanels[TsxOperationAttribute::atrOnline] = {pnlOnline, nullptr, pnlOnline};

  // The account and currency panels come from the base class. Only the account panel gets a "[-]"
  // link; currency closes only through ShowAttribute calls.
  AddHideLink(FpnlAccount, TsxOperationAttribute::atrAccount, QStringLiteral("Скрыть счет (Alt+1)"));
  FPanels[TsxOperationAttribute::atrAccount] = {FpnlAccount, nullptr, FcbAccount};
  FPanels[TsxOperationAttribute::atrCurrency] = {FpnlCurrency, nullptr, FcbCurrency};

  // Show links are added in this order, which is their left-to-right order in the row; the Alt
  // digits in their hints follow a different order.
  FPanels[TsxOperationAttribute::atrAccount].ShowLink =
    AddShowLink(TsxOperationAttribute::atrAccount, QStringLiteral("Счет"), QStringLiteral("Выбрать счет (Alt+1)"));
  FPanels[TsxOperationAttribute::atrComment].ShowLink = AddShowLink(
    TsxOperationAttribute::atrComment, QStringLiteral("Комментарий"), QStringLiteral("Добавить комментарий (Alt+2)"));
  FPanels[TsxOperationAttribute::atrQuantity].ShowLink =
    AddShowLink(TsxOperationAttribute::atrQuantity, QStringLiteral("Количество и цена"),
                QStringLiteral("Указать количество и цену (Alt+3)"));
  FPanels[TsxOperationAttribute::atrTags].ShowLink =
    AddShowLink(TsxOperationAttribute::atrTags, QStringLiteral("Метки"), QStringLiteral("Присвоить метки (Alt+4)"));
  FPanels[TsxOperationAttribute::atrOnline].ShowLink = AddShowLink(
    TsxOperationAttribute::atrOnline, QStringLiteral("Онлайн"), QStringLiteral("Задать онлайн-реквизиты (Alt+?)"));
  FPanels[TsxOperationAttribute::atrCommiss].ShowLink = AddShowLink(
    TsxOperationAttribute::atrCommiss, QStringLiteral("Комиссия"), QStringLiteral("Указать сумму комиссии (Alt+5)"));
  FPanels[TsxOperationAttribute::atrCharge].ShowLink =
    AddShowLink(TsxOperationAttribute::atrCharge, QStringLiteral("Процент"),
                QStringLiteral("Указать процент в составе платежа (Alt+6)"));
  FPanels[TsxOperationAttribute::atrCurrency].ShowLink =
    AddShowLink(TsxOperationAttribute::atrCurrency, QStringLiteral("Валюта"), QStringLiteral("Выбрать валюту (Alt+?)"));
  // The stretch keeps the links packed to the left.
  links->addStretch(1);

  // Every FPanels entry has had a show link set above, which this loop and ShowAttribute rely on.
  // All panels, the inherited ones included, start closed with their links hidden.
  for (auto& [attr, panel] : FPanels) {
    panel.Panel->hide();
    panel.ShowLink->hide();
  }
  // Only the currency widget is made visible again; its FPanels state is settled by PrepareShow.
  FpnlCurrency->show();
  // QCheckBox::clicked is not emitted by setChecked, so the plan colours follow only the user's
  // clicks.
  connect(FcbIsPlan, &QCheckBox::clicked, this, [this] { UpdatePlanColors(); });
}

TfrmMoneyOperation::~TfrmMoneyOperation() = default;

QWidget* TfrmMoneyOperation::AddShowLink(TsxOperationAttribute AAttr, const QString& AText, const QString& AHint)
{
  // The object name is "lnkShow" plus the attribute's enum number, which gives each link a
  // distinct name.
  TsxHyperlink* link = MakeLink(AText, AHint, FpnlDetailLinks, [this, AAttr] { ShowAttribute(AAttr, true); });
  link->setObjectName(QStringLiteral("lnkShow%1").arg(static_cast<int>(AAttr)));
  FpnlDetailLinks->layout()->addWidget(link);
  return link;
}

QWidget* TfrmMoneyOperation::AddHideLink(QWidget* APanel, TsxOperationAttribute AAttr, const QString& AHint)
{
  // The hide link sits in the panel's own layout, so it disappears with the panel.
  TsxHyperlink* link = MakeLink(QStringLiteral("[-]"), AHint, APanel, [this, AAttr] { ShowAttribute(AAttr, false); });
  APanel->layout()->addWidget(link);
  return link;
}

// Returns nullptr for an attribute that has no panel.
QWidget* TfrmMoneyOperation::ShowLink(TsxOperationAttribute AAttr) const
{
  const auto it = FPanels.find(AAttr);
  return it == FPanels.end() ? nullptr : it->second.ShowLink;
}

void TfrmMoneyOperation::UpdateAddTagArrow()
{
  const TsxCloudTagList* onOperation = FsxOpTags->TagList();
  // TagList may be null, so it is checked before its count is read.
  FlnkAddTag->SetShowDropdownIcon(FUserDefinedTagList->Count() > 0 || (onOperation && onOperation->Count() > 0));
}

// isHidden reports an explicit hide even before the dialog is shown, unlike isVisible; an
// attribute without a panel counts as closed.
bool TfrmMoneyOperation::AttributePanelVisible(TsxOperationAttribute AAttr) const
{
  const auto it = FPanels.find(AAttr);
  return it != FPanels.end() && !it->second.Panel->isHidden();
}

bool TfrmMoneyOperation::DetailLinksVisible() const
{
  return !FpnlDetailLinks->isHidden();
}

// Only attributes in FAttributes can open: an attribute that is not offered has its panel and link
// hidden whatever AShow says, and it is excluded from FActivatedAttributes.
void TfrmMoneyOperation::ShowAttribute(TsxOperationAttribute AAttr, bool AShow)
{
  const bool offered = FAttributes.Contains(AAttr);
  const bool show = AShow && offered;
  const auto it = FPanels.find(AAttr);
  if (it != FPanels.end()) {
    TsxAttributePanel& panel = it->second;
    if (!offered) {
      panel.Panel->hide();
      panel.ShowLink->hide();
    } else {
      // isHidden() == show means the state must change; for example, show true with a hidden panel
      // opens it. Doing nothing otherwise avoids moving focus on repeated calls.
      if (panel.Panel->isHidden() == show) {
        panel.Panel->setVisible(show);
        // While loading, focus is left for PrepareShow to place. Text in a line edit is selected
        // so that typing replaces it.
        if (show && !FIsLoading && panel.FirstField) {
          panel.FirstField->setFocus();
          if (auto* edit = qobject_cast<QLineEdit*>(panel.FirstField))
            edit->selectAll();
        }
      }
      // An offered panel that is closed always has its link: the panels start closed with
      // their links hidden, and a panel left closed must still be reachable by the mouse.
      panel.ShowLink->setVisible(panel.Panel->isHidden());
    }
  }
  // Opening quantity opens currency, and closing currency closes quantity. These cascades are
  // skipped while loading, so that PrepareShow's own order decides.
  if (!FIsLoading) {
    if (AAttr == TsxOperationAttribute::atrQuantity && show)
      ShowAttribute(TsxOperationAttribute::atrCurrency, true);
    if (AAttr == TsxOperationAttribute::atrCurrency && !show)
      ShowAttribute(TsxOperationAttribute::atrQuantity, false);
  }
  if (show)
    FActivatedAttributes.Include(AAttr);
  else
    FActivatedAttributes.Exclude(AAttr);

  // The link row is shown only while at least one offered panel is closed, so a fully open dialog
  // has no empty row.
  bool anyClosed = false;
  for (const auto& [attr, panel] : FPanels)
    if (FAttributes.Contains(attr) && panel.Panel->isHidden())
      anyClosed = true;
  FpnlDetailLinks->setVisible(anyClosed);
  // The width is fixed, so adjustSize only changes the height, within 200 to 504.
  adjustSize();
}

// Enter in the quantity, price or result box recomputes the product and is consumed, so it does
// not reach the default button.
bool TfrmMoneyOperation::PreviewKey(QKeyEvent* AEvent)
{
  const int key = AEvent->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && AEvent->modifiers() == Qt::NoModifier &&
      (focusWidget() == FedtQuantity || focusWidget() == FedtPrice || focusWidget() == FedtFormulaResult)) {
    RecalcFormula();
    return true;
  }
  // Any Alt+digit is consumed, even one with no mapping (Alt+0 and Alt+7 to Alt+9), so it never
  // reaches the base class.
  if (AEvent->modifiers() == Qt::AltModifier && key >= Qt::Key_0 && key <= Qt::Key_9) {
    // Only Alt+1 to Alt+6 are mapped; the online and currency panels have no key.
    static const std::map<int, TsxOperationAttribute> keys = {
      {Qt::Key_1, TsxOperationAttribute::atrAccount},  {Qt::Key_2, TsxOperationAttribute::atrComment},
      {Qt::Key_3, TsxOperationAttribute::atrQuantity}, {Qt::Key_4, TsxOperationAttribute::atrTags},
      {Qt::Key_5, TsxOperationAttribute::atrCommiss},  {Qt::Key_6, TsxOperationAttribute::atrCharge}};
    const auto it = keys.find(key);
    if (it != keys.end())
      ShowAttribute(it->second, !AttributePanelVisible(it->second));
    return true;
  }
  return TfrmOperation::PreviewKey(AEvent);
}

// Modifiers are not checked, so Shift+Enter in the memo also runs Ok and no key makes a line
// break. Label clicks are not swallowed: after the handler runs, the event still goes on to the
// base filter.
bool TfrmMoneyOperation::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // Enter in the comment does not break the line: it is the default button's.
  if (AWatched == FedtComment && AEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(AEvent)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OkClicked();
      return true;
    }
  }
  if (AEvent->type() == QEvent::MouseButtonRelease) {
    if (AWatched == FlblQuantity)
      lblQuantityClick();
    else if (AWatched == FlblPrice)
      lblPriceClick();
    else if (AWatched == FlblFormulaEquals)
      lblFormulaEqualsClick();
  }
  return TfrmOperation::eventFilter(AWatched, AEvent);
}

void TfrmMoneyOperation::SetOperationInfo(const TsxMoneyOperationInfo& AValue)
{
  TfrmOperation::SetOperationInfo(AValue);
  // A comment that is only whitespace loads as empty, so the placeholder shows.
  const QString comment = AValue.Comment.trimmed().isEmpty() ? QString() : AValue.Comment;
  FedtComment->setPlainText(comment);
  // Portfolio sums and quantities cannot be negative. Other types can be, and RecalcFormula gives
  // the quantity the sum's sign.
  const bool portfolio = IsPortfolioType(AValue.OperationType);
  FedtValue->SetCanBeNegative(!portfolio);
  FedtQuantity->SetCanBeNegative(!portfolio);
  FedtValue->SetIncrementOnMouseWheel(portfolio ? 100000 : 10000);
  FedtQuantity->SetIncrementOnMouseWheel(portfolio ? 100 : 1000);
  FedtPrice->SetIncrementOnMouseWheel(portfolio ? 100 : 10000);
  // Portfolio prices use the float format, and other operation types use the money format.
  FedtPrice->SetNumberFormat(portfolio ? TsxMoneyEditFormat::mefFloat : TsxMoneyEditFormat::mefMoney);
  FedtQuantity->SetValue(AValue.UnitQuantity);
  FedtPrice->SetValue(AValue.UnitPrice);
  // The operation's tags move from the offered ones onto the operation, the last first.
  const QList<QByteArray> tagIDs = AValue.TagList.split(';');
  for (auto it = tagIDs.crbegin(); it != tagIDs.crend(); ++it) {
    const QUuid id = QUuid::fromString(QString::fromLatin1(it->trimmed()));
    if (id.isNull())
      continue;
    // A linear search that stops at the first match. An ID that is not offered is not shown, and
    // ReadControls keeps the stored TagList unless the shown tags change.
    for (int i = 0; i < FUserDefinedTagList->Count(); ++i)
      if (FUserDefinedTagList->GetCloudTag(i)->TagID() == id) {
        FUserDefinedTagList->GetItem(i)->SetCollection(FsxOpTags->TagList());
        break;
      }
  }
  UpdateAddTagArrow();
  // When the edit data names a portfolio category, the category ID is taken from the edit data and
  // the portfolio category from the combo's current item.
  if (!FInitEditData.OperationEditData.PortfolioCategoryID.isNull()) {
    FOperationInfo.CategoryID = FInitEditData.OperationEditData.CategoryID;
    FOperationInfo.PortfolioCategoryID = FcbCategory->ItemID();
  }
  // Commission and interest values are loaded only into panels the dialog offers; any calc type
  // other than "additional" selects "included".
  if (FAttributes.Contains(TsxOperationAttribute::atrCommiss)) {
    FedtCommiss->SetValue(AValue.CommissCurrencySum);
    (AValue.CommissCalcType == TsxCommissCalcType::cmtAdditional ? FrbCommissAdditional : FrbCommissIncluded)
      ->setChecked(true);
  }
  if (FAttributes.Contains(TsxOperationAttribute::atrCharge))
    FedtCharge->SetValue(AValue.ChargeCurrencySum);
}

void TfrmMoneyOperation::PrepareShow()
{
  {
    // Keeps FIsLoading set until the block ends, which suppresses focus moves and the
    // quantity/currency cascade inside ShowAttribute.
    LoadingGuard loading(FIsLoading);
    const TsxMoneyOperationInfo& op = FOperationInfo;
    // A panel opens if it was activated before, or if it is offered and the operation has data for
    // it.
    auto wanted = [&](TsxOperationAttribute AAttr, bool ABySelf) {
      return FActivatedAttributes.Contains(AAttr) || (FAttributes.Contains(AAttr) && ABySelf);
    };
    // Quantity counts as used when it is neither 0 nor 1, or when the price is non-zero and
    // differs from the sum. Qty 1, price 250, sum 250 gives false; qty 1, price 50, sum 250 gives
    // true.
    const bool quantity =
      (!sxFloatRoutines::IsZeroFloat(op.UnitQuantity) && !sxFloatRoutines::SameFloat(op.UnitQuantity, 1)) ||
      (!sxFloatRoutines::SameFloat(op.UnitPrice, op.CurrencySum) && !sxFloatRoutines::IsZeroFloat(op.UnitPrice));
    // Panels open in this order. The account panel never opens because of the operation's data,
    // only because it was activated.
    const std::pair<TsxOperationAttribute, bool> order[] = {
      {TsxOperationAttribute::atrAccount, wanted(TsxOperationAttribute::atrAccount, false)},
      {TsxOperationAttribute::atrQuantity, wanted(TsxOperationAttribute::atrQuantity, quantity)},
      {TsxOperationAttribute::atrComment, wanted(TsxOperationAttribute::atrComment, !op.Comment.trimmed().isEmpty())},
      {TsxOperationAttribute::atrTags, wanted(TsxOperationAttribute::atrTags, !op.TagList.isEmpty())},
      {TsxOperationAttribute::atrOnline, wanted(TsxOperationAttribute::atrOnline, !op.ExternalIDInfo.isEmpty())},
      {TsxOperationAttribute::atrCommiss,
       wanted(TsxOperationAttribute::atrCommiss, op.CommissCurrencySum != 0 || op.CommissPercent != 0)},
      {TsxOperationAttribute::atrCharge, wanted(TsxOperationAttribute::atrCharge, op.ChargeCurrencySum != 0)},
    };
    for (const auto& [attr, show] : order)
      ShowAttribute(attr, show);
    // Currency opens whenever it is offered.
    ShowAttribute(TsxOperationAttribute::atrCurrency, FAttributes.Contains(TsxOperationAttribute::atrCurrency));

    // Focus goes to the sum if it is non-zero. Otherwise it goes to the quantity, if non-zero and
    // open; then to the category when its level is 1 or less; and last to the sum, with its text
    // selected.
    if (FedtValue->Value() != 0) {
      FocusAmount(FedtValue);
    } else if (op.UnitQuantity != 0 && AttributePanelVisible(TsxOperationAttribute::atrQuantity)) {
      FocusAtEnd(FedtQuantity);
    } else if (FcbCategory->ItemLevel() <= 1)
      FcbCategory->setFocus();
    else {
      FedtValue->setFocus();
      FedtValue->selectAll();
    }
  }
  // Runs after the guard has ended.
  RecalcFormula();
  // A new operation with quantity offered and a positive product takes the product as its sum,
  // overwriting any sum already typed; qty 10 × price 25 gives a sum of 250.
  if (FOperationInfo.OperationID.isNull() && FAttributes.Contains(TsxOperationAttribute::atrQuantity) &&
      FedtFormulaResult->Value() > 0)
    FedtValue->SetValue(FedtFormulaResult->Value());
  // Runs after the sum is settled, so following starts from the final values.
  StartFollowing();
  if (FInitEditData.OperationEditData.ActiveAttributes.Contains(TsxOperationAttribute::atrComment) &&
      FAttributes.Contains(TsxOperationAttribute::atrComment)) {
    ShowAttribute(TsxOperationAttribute::atrComment, true);
    // The panel may be open already: the memo takes the focus anyway, with the caret after
    // the text, where the keys typed next (a comment begun in the operations list) go on.
    FedtComment->setFocus();
    FedtComment->moveCursor(QTextCursor::End);
  }
}

void TfrmMoneyOperation::showEvent(QShowEvent* AEvent)
{
  TfrmOperation::showEvent(AEvent);
  // PrepareShow runs only on the first show; hiding and showing the dialog again does not rerun
  // it.
  if (!FShownOnce) {
    FShownOnce = true;
    PrepareShow();
  }
}

void TfrmMoneyOperation::RecalcFormula()
{
  // Writing the quantity reruns this through the box's change event.
  if (FRecalculating)
    return;
  // Setting the quantity below fires its change handler, which calls back in here; the flag makes
  // that nested call return at once.
  FRecalculating = true;
  const double amount = FedtValue->Value();
  const double quantity = FedtQuantity->Value();
  // If either value is zero, the sign is left alone. An amount of −300 with a quantity of 5 flips
  // the quantity to −5.
  if (amount != 0 && quantity != 0 && (amount < 0) != (quantity < 0))
    FedtQuantity->SetValue(-quantity);
  // The result is quantity × price, for example −5 × 60 = −300.
  FedtFormulaResult->SetValue(FedtQuantity->Value() * FedtPrice->Value());
  FitFormulaResult();
  if (FFollow == TsxFollow::flwSum) {
    // Marks the write as the dialog's own, so FedtValue's change handler does not end the
    // following; the rollback clears the mark at the end of the scope.
    const QScopedValueRollback<bool> writing(FWritingFollowed, true);
    FedtValue->SetValue(FedtFormulaResult->Value());
  }
  FRecalculating = false;
}

void TfrmMoneyOperation::FitFormulaResult()
{
  // The result box is as wide as its figure needs: a box narrower than its text shows the
  // end of it, and a product of billions read as millions.
  const QMargins margins = FedtFormulaResult->textMargins();
  // The text width plus two digit widths, the text margins and 8 pixels, with at least 60. Only
  // the minimum width is set.
  const int text = FedtFormulaResult->fontMetrics().horizontalAdvance(FedtFormulaResult->text() + QStringLiteral("00"));
  FedtFormulaResult->setMinimumWidth(std::max(60, text + margins.left() + margins.right() + 8));
  // Puts the caret at the start so the leading digits show.
  FedtFormulaResult->setCursorPosition(0);
}

void TfrmMoneyOperation::StartFollowing()
{
  // Resets the mode first, so an existing, non-portfolio or quantity-less operation never keeps a
  // follow mode.
  FFollow = TsxFollow::flwNone;
  if (!FOperationInfo.OperationID.isNull() || !FAttributes.Contains(TsxOperationAttribute::atrQuantity) ||
      !IsPortfolioType(FInitEditData.OperationEditData.OperationType))
    return;
  const TsxMoneyOperationInfo& typed = FInitEditData.OperationEditData;
  // A typed quantity with no sum makes the sum follow the product. A typed sum with no quantity,
  // and the quantity panel activated, makes the quantity follow sum / price.
  if (typed.UnitQuantity != 0 && typed.CurrencySum == 0) {
    FFollow = TsxFollow::flwSum;
    RecalcFormula();
  } else if (typed.UnitQuantity == 0 && typed.CurrencySum != 0 &&
             FInitEditData.ActivatedAttributes.Contains(TsxOperationAttribute::atrQuantity)) {
    FFollow = TsxFollow::flwQuantity;
    SumOrPriceChanged();
  }
}

void TfrmMoneyOperation::SumOrPriceChanged()
{
  // A zero price would divide by zero, so the quantity is then left unchanged.
  if (FFollow != TsxFollow::flwQuantity || FedtPrice->Value() == 0)
    return;
  const QScopedValueRollback<bool> writing(FWritingFollowed, true);
  // A sum of 1000 at a price of 250 gives a quantity of 4. Under the mark, the quantity's change
  // handler keeps following and then recalculates the product.
  FedtQuantity->SetValue(FedtValue->Value() / FedtPrice->Value());
}

bool TfrmMoneyOperation::UnitsMissing() const
{
  // True only when every condition holds: a new portfolio operation, the quantity offered and
  // activated, a zero quantity and a non-zero sum.
  return FOperationInfo.OperationID.isNull() && IsPortfolioType(FInitEditData.OperationEditData.OperationType) &&
         FAttributes.Contains(TsxOperationAttribute::atrQuantity) &&
         FInitEditData.ActivatedAttributes.Contains(TsxOperationAttribute::atrQuantity) &&
         FedtQuantity->Value() == 0 && FedtValue->Value() != 0;
}

void TfrmMoneyOperation::lblQuantityClick()
{
  // With a zero price the quantity keeps its value. A negative sum gives a negative quantity,
  // which RecalcFormula then matches to the sum's sign.
  if (FedtPrice->Value() != 0)
    FedtQuantity->SetValue(FedtValue->Value() / FedtPrice->Value());
  RecalcFormula();
}

void TfrmMoneyOperation::lblPriceClick()
{
  // Uses the absolute value because the price box rejects negatives; a sum of −300 with a quantity
  // of 5 gives a price of 60.
  if (FedtQuantity->Value() != 0)
    FedtPrice->SetValue(std::fabs(FedtValue->Value() / FedtQuantity->Value()));
  RecalcFormula();
}

void TfrmMoneyOperation::lblFormulaEqualsClick()
{
  // Following ends first, so writing the product into the sum is treated as the user's choice from
  // then on.
  FFollow = TsxFollow::flwNone;
  RecalcFormula();
  FedtValue->SetValue(FedtFormulaResult->Value());
}

bool TfrmMoneyOperation::Accept()
{
  RecalcFormula();
  // An empty sum takes a non-zero product; for example, qty 4 × price 250 fills in 250.
  if (FedtValue->Value() == 0 && FedtFormulaResult->Value() != 0)
    FedtValue->SetValue(FedtFormulaResult->Value());
  // A purchase of a holding counted in units, given a sum alone, takes the units the sum pays
  // at the price, as "Кол-во = Сумма / Цена" works them out; without a price it is asked for.
  if (UnitsMissing() && FedtPrice->Value() != 0)
    lblQuantityClick();
  // Runs only after the sum and the quantity have been filled in.
  return TfrmOperation::Accept();
}

std::vector<TsxMoneyEdit*> TfrmMoneyOperation::AmountEdits() const
{
  // Only the sum, commission and interest boxes; quantity and price are not part of this list.
  return {FedtValue, FedtCommiss, FedtCharge};
}

bool TfrmMoneyOperation::ValidateInput()
{
  TfrmOperation::ValidateInput();
  // Units may come for nothing (a bonus, a split): an operation that carries units needs an
  // amount or a quantity; one whose amount is all it carries needs the amount.
  const bool carriesUnits = FAttributes.Contains(TsxOperationAttribute::atrQuantity) && FedtQuantity->Value() != 0;
  if (FedtValue->Value() == 0 && !carriesUnits)
    sxNotificator::Error(QStringLiteral("Не указана сумма операции"));
  // A holding counted in units would take the money and show none of it.
  if (UnitsMissing()) {
    // Opens the panel before focusing, so focus lands on a visible box.
    if (FPanels.count(TsxOperationAttribute::atrQuantity))
      ShowAttribute(TsxOperationAttribute::atrQuantity, true);
    FedtQuantity->setFocus();
    sxNotificator::Error(QStringLiteral("Не указано количество.\r\nУкажите количество или цену: "
                                        "количество = сумма / цена"));
  }
  return true;
}

void TfrmMoneyOperation::cbCategoryChange()
{
  TfrmOperation::cbCategoryChange();
  const TsxOperationEditData& init = FInitEditData;
  // Applies only to portfolio types that were given both prices and quantity, and only when a
  // category is selected.
  if (IsPortfolioType(init.OperationEditData.OperationType) &&
      init.Attributes.Contains(TsxOperationAttribute::atrPrices) &&
      init.Attributes.Contains(TsxOperationAttribute::atrQuantity) && FcbCategory->currentIndex() >= 0) {
    const double price = FcbCategory->ComboItems().ComboItems(FcbCategory->currentIndex()).Value;
    // The selected item's Value becomes the price, with zero or negative values entered as 0; the
    // product is then recomputed.
    FedtPrice->SetValue(price > 0 ? price : 0);
    RecalcFormula();
  }
  // Whether the online attribute is offered follows the selected item's CustomAttributes. The
  // panel itself changes only on the next ShowAttribute call for it.
  const int index = FcbCategory->currentIndex();
  if (index >= 0 &&
      FcbCategory->ComboItems().ComboItems(index).CustomAttributes.Contains(TsxOperationAttribute::atrOnline))
    FAttributes.Include(TsxOperationAttribute::atrOnline);
  else
    FAttributes.Exclude(TsxOperationAttribute::atrOnline);
}

void TfrmMoneyOperation::UpdatePlanColors()
{
  // Blue for a planned operation, black otherwise; only the sum, quantity and price boxes are
  // recoloured.
  const QString style = FcbIsPlan->isChecked() ? QStringLiteral("color: rgb(0,0,255)") : QStringLiteral("color: black");
  for (TsxMoneyEdit* edit : {FedtValue, FedtQuantity, FedtPrice})
    edit->setStyleSheet(style);
}

void TfrmMoneyOperation::AccountChanged()
{
  // Choosing an account opens its panel when it is offered, except while loading.
  if (!FIsLoading && FAttributes.Contains(TsxOperationAttribute::atrAccount))
    ShowAttribute(TsxOperationAttribute::atrAccount, true);
}

bool TfrmMoneyOperation::IsAccountAllowedForCurrency(int AIndex, const QUuid& ACurrencyID)
{
  // Widens the base rule: anything the base allows stays allowed.
  if (TfrmOperation::IsAccountAllowedForCurrency(AIndex, ACurrencyID))
    return true;
  const QUuid id = FcbAccount->ID(AIndex);
  // The capitalization account is allowed in the category's currency, and the budget account in
  // any currency.
  if ((id == sxConstants::CapitalizationAccountID && ACurrencyID == FcbCategory->ItemCurrencyID()) ||
      id == sxConstants::BudgetAccountID)
    return true;
  const TsxMoneyOperationInfo& init = FInitEditData.OperationEditData;
  // Incomes and expenses tied to a portfolio category also allow accounts in the main currency,
  // when the requested currency is the category's.
  if (!init.PortfolioCategoryID.isNull() && (init.OperationType == TsxMoneyOperationType::mtpIncomes ||
                                             init.OperationType == TsxMoneyOperationType::mtpExpenses))
    return FcbAccount->CurrencyID(AIndex) == MainCurrencyID() && ACurrencyID == FcbCategory->ItemCurrencyID();
  return false;
}

QByteArray TfrmMoneyOperation::TagListText(const TsxCloudTagList* AList)
{
  QByteArrayList ids;
  // A null list gives an empty string. Tags that are not TsxCustomTag, or that have null IDs, are
  // skipped; the rest become upper-case braced UUIDs joined by ';', the form SetOperationInfo
  // parses.
  if (AList)
    for (int i = 0; i < AList->Count(); ++i)
      if (auto* tag = dynamic_cast<TsxCustomTag*>(AList->GetItem(i)); tag && !tag->TagID().isNull())
        ids << tag->TagID().toString(QUuid::WithBraces).toUpper().toLatin1();
  return ids.join(';');
}

void TfrmMoneyOperation::RememberShown()
{
  // Takes a snapshot of what the dialog shows, so that ReadControls writes only the fields the
  // user changed.
  TfrmOperation::RememberShown();
  for (TsxMoneyEdit* edit : {FedtQuantity, FedtPrice, FedtCommiss, FedtCharge})
    TfrmOperation::RememberShown(edit);
  FShownComment = FedtComment->toPlainText();
  FShownTags = TagListText(FsxOpTags->TagList());
  FShownCommissAdditional = FrbCommissAdditional->isChecked();
}

void TfrmMoneyOperation::ReadControls(TsxMoneyOperationInfo& AInfo, bool AIsPlan)
{
  TfrmOperation::ReadControls(AInfo, AIsPlan);
  const TsxMoneyOperationInfo& initial = FInitEditData.OperationEditData;
  const QString comment = FedtComment->toPlainText();
  // The comment and the tags are written only when they differ from the snapshot; otherwise AInfo
  // keeps what the base or the caller put there.
  if (comment != FShownComment)
    AInfo.Comment = comment == CommentPlaceholder ? QString() : comment;
  // Tags the user has no longer (or IDs written otherwise) stay as they are while the tags
  // shown are the ones the dialog opened with.
  if (const QByteArray tags = TagListText(FsxOpTags->TagList()); tags != FShownTags)
    AInfo.TagList = tags;
  // Quantity and price go through ValueOf, with the initial values given as fallback.
  AInfo.UnitQuantity = ValueOf(FedtQuantity, initial.UnitQuantity);
  AInfo.UnitPrice = ValueOf(FedtPrice, initial.UnitPrice);
  // A panel the dialog does not offer leaves its value as it was.
  if (FAttributes.Contains(TsxOperationAttribute::atrCharge))
    AInfo.ChargeCurrencySum = ValueOf(FedtCharge, initial.ChargeCurrencySum);
  // The commission is written when its box was touched or the included/additional choice changed.
  if (FAttributes.Contains(TsxOperationAttribute::atrCommiss) &&
      (!Untouched(FedtCommiss) || FrbCommissAdditional->isChecked() != FShownCommissAdditional)) {
    // A commission of zero or less sets the calc type to none and leaves the stored sum as it was.
    if (FedtCommiss->Value() <= 0)
      AInfo.CommissCalcType = TsxCommissCalcType::cmtNone;
    else {
      AInfo.CommissCurrencySum = FedtCommiss->Value();
      AInfo.CommissCalcType =
        FrbCommissIncluded->isChecked() ? TsxCommissCalcType::cmtIncluded : TsxCommissCalcType::cmtAdditional;
    }
  }
}

void TfrmMoneyOperation::CheckTagLimit() const
{
  const TsxCloudTagList* list = FsxOpTags->TagList();
  // Reports the error once the operation holds MaxTagsPerOperation or more, before the
  // lnkAddTagClick and AppendTag paths add another.
  if (list && list->Count() >= MaxTagsPerOperation)
    sxNotificator::Error(
      QStringLiteral("К одной операции можно добавить %1 меток.\r\nУдалите лишние метки чтобы добавить новые")
        .arg(MaxTagsPerOperation));
}

namespace {

// Copies every tag of ASource into ADest, after what ADest holds.
void CopyTags(const TsxCloudTagList& ASource, TsxCloudTagList& ADest)
{
  for (int i = 0; i < ASource.Count(); ++i) {
    const TsxCloudBasedTag* tag = ASource.GetCloudTag(i);
    // Add returns a negative index when it does not add the tag; such tags are skipped. Otherwise
    // AssignTo copies the rest of the tag's properties onto the new one.
    const int index = ADest.Add(tag->TagName(), tag->GroupName());
    if (index >= 0)
      tag->AssignTo(*ADest.GetCloudTag(index));
  }
}

// A remembered size in pixels, else AMinimum; kept inside the work area from AStart on.
int SelectorExtent(const QString& AName, int AMinimum, int AStart, int AWorkArea)
{
  int extent = AMinimum;
  if (SizeStore().Read) {
    bool ok = false;
    // A stored value that is not a number is ignored, and the minimum is used instead.
    const int stored = SizeStore().Read(AName).toInt(&ok);
    if (ok)
      extent = stored;
  }
  // With a minimum of 100, a stored 500, a start of 1600 and a work area of 1920, 1600 + 500 ≥
  // 1920 gives 1920 − 1600 − 8 = 312, and max(312, 100) = 312.
  if (AStart + extent >= AWorkArea)
    extent = AWorkArea - AStart - 8;
  return std::max(extent, AMinimum);
}

} // namespace

// Tries placements in turn: below the anchor, then above it, then under the kept-clear area, and
// last the largest room, shortened. An empty kept-clear area always gives the placement below.
QRect TagSelectorPlace(const QRect& AAnchor, const QSize& ASize, const QRect& AWork, const QRect& AKeepClear,
                       int AMinHeight)
{
  // With the anchor at y 400 and height 20, a height of 300 and buttons at y 600–630 on a screen
  // from 0 to 1000, the rect below (420–720) overlaps them, so the rect above (100–400) is used.
  const QRect below(QPoint(AAnchor.left(), AAnchor.top() + AAnchor.height()), ASize);
  if (AKeepClear.isEmpty() || !below.intersects(AKeepClear))
    return below;
  const QRect above(QPoint(AAnchor.left(), AAnchor.top() - ASize.height()), ASize);
  if (above.top() >= AWork.top() && !above.intersects(AKeepClear))
    return above;
  const int underTop = AKeepClear.top() + AKeepClear.height();
  const QRect under(QPoint(AAnchor.left(), underTop), ASize);
  // Under the kept-clear area is used only if the whole height fits above the bottom of the work
  // area.
  if (under.top() + under.height() <= AWork.top() + AWork.height())
    return under;
  // A tall remembered size finds room nowhere whole: the place with the most room takes it,
  // shorter, rather than the selector hiding the buttons (a shorter cloud scrolls).
  const int roomBelow = AKeepClear.top() - below.top();
  // Work area 0–700, anchor at 100 (height 20), height 600 and buttons at 400–430 give rooms of
  // 280 below, 100 above and 270 under; the result is the rect below, cut to 280 so it ends just
  // above the buttons.
  const int roomAbove = std::min(AAnchor.top(), AKeepClear.top()) - AWork.top();
  const int roomUnder = AWork.top() + AWork.height() - underTop;
  const int room = std::max({roomBelow, roomAbove, roomUnder});
  // If even the largest room is under the minimum height (at least 1), the full-size placement
  // below is used, even though it covers the buttons.
  if (room < std::max(1, AMinHeight))
    return below;
  // In a tie, below wins over above, and above wins over under.
  if (room == roomBelow)
    return QRect(below.topLeft(), QSize(ASize.width(), room));
  if (room == roomAbove)
    return QRect(QPoint(AAnchor.left(), AWork.top()), QSize(ASize.width(), room));
  return QRect(QPoint(AAnchor.left(), underTop), QSize(ASize.width(), room));
}

void TfrmMoneyOperation::lnkAddTagClick()
{
  CheckTagLimit();
  // With nothing to pick, the user goes straight to the new-tag prompt.
  if (FUserDefinedTagList->Count() == 0 && FsxOpTags->TagList()->Count() == 0) {
    btnAppendTagClick();
    return;
  }
  // Any previous selector is deleted first; deleting a null pointer does nothing.
  delete FTagSelector;
  FTagSelector = new TsxTagCloudToolWindow(FlnkAddTag);
  const QPoint at = FlnkAddTag->mapToGlobal(QPoint(0, FlnkAddTag->height()));
  // If the link has no screen, a 1920 × 1080 area is assumed.
  const QRect work = FlnkAddTag->screen() ? FlnkAddTag->screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
  // The selector is at least as wide as the operation's tag cloud, and never narrower than 100.
  const int minWidth = std::max(100, FsxOpTags->width());
  const int minHeight = 80;
  FTagSelector->setMinimumSize(minWidth, minHeight);
  // Extents are measured from the link's bottom-left corner in global coordinates.
  const QSize size(SelectorExtent(QStringLiteral("TagsSelectorWidth"), minWidth, at.x(), work.width()),
                   SelectorExtent(QStringLiteral("TagsSelectorHeight"), minHeight, at.y(), work.height()));
  // The selector stays open while the user picks tags: it leaves "Ok" and "Отмена" to be seen
  // and clicked.
  QRect keepClear;
  // Only visible buttons count, and |= grows keepClear to the rect that bounds them all.
  for (const QWidget* button : {static_cast<const QWidget*>(btnOk()), static_cast<const QWidget*>(btnCancel())})
    if (button && button->isVisible())
      keepClear |= QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
  FTagSelector->setGeometry(TagSelectorPlace(QRect(FlnkAddTag->mapToGlobal(QPoint(0, 0)), FlnkAddTag->size()), size,
                                             work, keepClear, minHeight));
  FTagSelector->SetLinkedTagCloud(FsxOpTags);
  FTagSelector->TagCloud()->SetShowHidden(true);
  // The selector works on a copy of the offered tags, not on FUserDefinedTagList itself.
  CopyTags(*FUserDefinedTagList, *FTagSelector->TagCloud()->TagList());
  // A new tag typed in the selector goes into the selector's list, and from there onto the
  // operation.
  FTagSelector->OnAddNew = [this] { AppendTag(*FTagSelector->TagCloud()->TagList()); };
  FTagSelector->OnClose = [this](TsxTagCloudToolWindow* ASender) {
    // On close, the offered list is rebuilt from the selector's list, so it matches what the
    // selector ended with; the size is then stored.
    FUserDefinedTagList = std::make_unique<TsxCloudTagList>();
    CopyTags(*ASender->TagCloud()->TagList(), *FUserDefinedTagList);
    TagSelectorClosed(ASender->size());
  };
  FTagSelector->show();
  FTagSelector->TagCloud()->setFocus();
}

void TfrmMoneyOperation::btnAppendTagClick()
{
  // The new-tag prompt offers FUserDefinedTagList.
  AppendTag(*FUserDefinedTagList);
}

void TfrmMoneyOperation::AppendTag(TsxCloudTagList& AOffered)
{
  CheckTagLimit();
  // Alignment is off during the move so the cloud lays out once. The catch turns it back on and
  // rethrows, so a failure does not leave the cloud frozen.
  FsxOpTags->DisableAlign();
  try {
    AppendNewTag(AOffered, *FsxOpTags->TagList());
  } catch (...) {
    FsxOpTags->EnableAlign();
    throw;
  }
  FsxOpTags->EnableAlign();
  FsxOpTags->repaint();
  // A new tag can change whether there is anything to pick, so the arrow is refreshed.
  UpdateAddTagArrow();
}

void TfrmMoneyOperation::sxOpTagsTagClick(int AIndex)
{
  TsxCloudTagList* list = FsxOpTags->TagList();
  // An index out of range is ignored.
  if (AIndex < 0 || AIndex >= list->Count())
    return;
  FsxOpTags->DisableAlign();
  try {
    // Moves the clicked tag from the operation back into the offered list.
    list->GetItem(AIndex)->SetCollection(FUserDefinedTagList.get());
  } catch (...) {
    FsxOpTags->EnableAlign();
    throw;
  }
  FsxOpTags->EnableAlign();
  FsxOpTags->repaint();
}

void TfrmMoneyOperation::TagSelectorClosed(const QSize& ASize)
{
  const auto [width, height] = StoredSelectorSize(ASize);
  // Stored only when the store has a Write hook; the height is written first, then the width, both
  // capped by StoredSelectorSize.
  if (SizeStore().Write) {
    SizeStore().Write(QStringLiteral("TagsSelectorHeight"), height);
    SizeStore().Write(QStringLiteral("TagsSelectorWidth"), width);
  }
}

void TfrmMoneyTransferOperation::InitEdit(TsxOperationEditData& AData, const QString& ACaption,
                                          const QString& AAccountCaption)
{
  {
    // Only the category combo is swapped while loading; the guard ends before the base InitEdit
    // runs.
    LoadingGuard loading(FIsLoading);
    // The account combo is created under the category combo's parent. If the replacement throws,
    // the combo is deleted and the error passes on.
    auto* accounts = new TsxAccountCombo(FcbCategory->parentWidget());
    try {
      ReplaceCategoryCombo(accounts);
    } catch (...) {
      delete accounts;
      throw;
    }
  }
  TfrmMoneyOperation::InitEdit(AData, ACaption, AAccountCaption);
}
