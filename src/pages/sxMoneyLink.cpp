/*
 * Keeps a hyperlink label showing the fact, or the fact and plan, of one category row current
 * through a formula the link owns. SetCategory links that formula to the row's total fact node,
 * which adds, and its total plan node, which is followed with vaNone and so adds nothing. A
 * summand change repaints and posts one deferred TakeStaleValues, and a result change runs
 * Refresh. Values reach the caption through ControlChanged, which resolves the text from Compose
 * and, only when it differs, posts one deferred Changed for the size. FDestroying stops every
 * handler and posted lambda while the destructor unlinks the formula.
 */
#include "pages/sxMoneyLink.h"

#include "core/sxCustomEventSubscriber.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxFloatRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomNode.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "grid/sxPlanController.h"
#include "grid/sxTreeNode.h"
#include "grid/sxVisualGridColumns.h"
#include "money/sxMoneyCategoryRow.h"
#include "pages/sxEventRelays.h"
#include "platform/sxColor.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

// --- the text -------------------------------------------------------------------------------

namespace sxMoneyLinkText {

namespace {

// FactPartLength searches for this exact string, so the text and the painting depend on the two
// staying the same.
const QString Separator = QStringLiteral(" / ");

// The formatted amount, signed per the options and the display mode, then a space and the currency
// code.
QString Money(double AValue, const TsxInputs& AInputs)
{
  return sxFloatRoutines::FormatMoneySigned(
           AValue, AInputs.Mode, AInputs.Options.Contains(TsxDecimalValueDisplayOption::ndoShowPositiveSign)) +
         QLatin1Char(' ') + AInputs.CurrencyCode;
}

} // namespace

QString Compose(const TsxInputs& AInputs)
{
  // With plans shown, the text is blanked only when both values are zero: fact 0 and plan 100
  // still give both parts.
  const bool hideZero = AInputs.Options.Contains(TsxDecimalValueDisplayOption::ndoHideZero);
  QString text;
  if (AInputs.ShowPlan) {
    if (!(hideZero && AInputs.Fact == 0 && AInputs.Plan == 0))
      text = Money(AInputs.Fact, AInputs) + Separator + Money(AInputs.Plan, AInputs);
  } else if (!(hideZero && AInputs.Fact == 0))
    text = Money(AInputs.Fact, AInputs);
  // A value hidden as zero leaves the link blank, without the prefix or the suffix; any other text
  // is wrapped in them.
  if (text.isEmpty() && hideZero)
    return text;
  return AInputs.Prefix + text + AInputs.Suffix;
}

int FactPartLength(const QString& ACaption)
{
  const int at = ACaption.indexOf(Separator);
  // For "5 EUR / 7 EUR" the separator is at 5, and 5 + 3 = 8 covers "5 EUR / ".
  return at < 0 ? -1 : at + Separator.size();
}

} // namespace sxMoneyLinkText

std::unique_ptr<IsxMoneyCategoryValues> sxCategoryValuesOf(TsxMoneyCategoryRow* ARow)
{
  // A row outside a grid, or with a negative index, has no values; a values object that finds no
  // money columns counts as none too.
  if (!ARow || !ARow->OwnerGrid() || ARow->GetIndex() < 0)
    return nullptr;
  auto values = std::make_unique<TsxMoneyCategoryValues>(ARow->GetIndex(), ARow->OwnerGrid());
  if (!values->MoneyGridColumns())
    return nullptr;
  return values;
}

// --- TsxMoneyLink ---------------------------------------------------------------------------

IsxFormula* sxFormulaOfNode(TsxCustomNode* ANode)
{
  // AsTreeNode gives null for a node of another kind, so such nodes yield no formula.
  TsxTreeNode* node = ANode ? ANode->AsTreeNode() : nullptr;
  return node ? node->Formula() : nullptr;
}

TsxMoneyLink::TsxMoneyLink(QWidget* AParent)
  : TsxHyperlink(AParent),
    FFormula(std::make_unique<TsxFormula>(this))
{
  // Fresh from the start, so that the first summand that changes marks it stale and is heard.
  FFormula->Recalc();
  // A result change reads both values again and updates the caption.
  FFormula->SetOnFormulaResultChanged([this](IsxFormulaOwner*) { Refresh(); });
  // A summand changed: the result is read when the link is next painted or asked, and once the
  // changes in a row are over its text follows. A link that showed nothing so far takes no room
  // and is never painted: without that its first figure would wait for a paint that never comes.
  FFormula->SetOnRequestRecalc([this](TsxFormula*) {
    update();
    FollowStaleValues();
  });
  // Without a category, or while destroying, the handler leaves the text as it is; without display
  // settings the mode falls back to cudmWhenNeeded.
  SetOnGetDisplayText([this](QObject*, QString& AText) {
    if (FCategory && !FDestroying)
      AText = sxMoneyLinkText::Compose({FFactValue, FPlanValue, FShowPlan, FMoneyDisplayOptions,
                                        FDisplaySettings ? FDisplaySettings->CurrencyDisplayMode()
                                                         : TsxCurrencyDisplayMode::cudmWhenNeeded,
                                        CurrencyAbbr(), FLabelPrefix, FLabelSuffix});
  });
}

TsxMoneyLink::~TsxMoneyLink()
{
  // Set first, so that any handler reached while unlinking returns at once.
  FDestroying = true;
  // The handlers are dropped before the links, so unlinking cannot call back into a half-destroyed
  // link.
  FFormula->SetOnFormulaResultChanged(nullptr);
  FFormula->SetOnRequestRecalc(nullptr);
  FFormula->ClearChildLinks();
  FFormula->ClearParentLinks();
  FFormula.reset();
  SetPlanController(nullptr);
  SetDisplaySettings(nullptr);
}

void TsxMoneyLink::SetCategory(TsxMoneyCategoryRow* AValue)
{
  // The same row again keeps its links and its values object.
  if (AValue == FCategory)
    return;
  // The old row's nodes are left before the values object for the new row replaces the old one.
  FFormula->ClearChildLinks();
  FCategory = AValue;
  FCategoryValues = sxCategoryValuesOf(AValue);
  if (FCategoryValues) {
    if (IsxFormula* plan = sxFormulaOfNode(FCategoryValues->TotalPlan()))
      FFormula->RegisterChildFormula(plan, TsxValueAggregation::vaNone);
    if (IsxFormula* fact = sxFormulaOfNode(FCategoryValues->TotalFact()))
      FFormula->RegisterChildFormula(fact, TsxValueAggregation::vaAdd);
  }
  if (AValue) {
    // The row's own currency comes first, then the main currency; with neither, the currency stays
    // as it was.
    const QUuid currency = AValue->CurrencyID();
    if (!currency.isNull())
      SetCurrencyID(currency);
    else if (TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency())
      SetCurrencyID(main->ID());
  }
  Refresh();
}

IsxFormula* TsxMoneyLink::PlanFormula() const
{
  // The plan is the first child registered with vaNone, both here and after FollowFactAndPlan.
  for (int i = 0; i < FFormula->ChildCount(); ++i)
    if (FFormula->GetChildKind(i) == TsxValueAggregation::vaNone)
      return FFormula->GetChild(i);
  return nullptr;
}

double TsxMoneyLink::FactValue()
{
  // The handler gets the last word on the fact value.
  double result = FFormula->GetCalcFormulaResult();
  if (OnGetFactValue)
    OnGetFactValue(this, result);
  return result;
}

double TsxMoneyLink::PlanValue()
{
  // The result is dropped; the call is made only for what it does to the formula before the plan
  // child is read.
  FFormula->GetCalcFormulaResult();
  // Without a category the plan reads 0, even when FollowFactAndPlan linked a plan node.
  IsxFormula* plan = FCategory ? PlanFormula() : nullptr;
  double result = plan ? plan->FormulaResult() : 0.0;
  if (OnGetPlanValue)
    OnGetPlanValue(this, result);
  return result;
}

void TsxMoneyLink::SetFactValue(double AValue)
{
  // Values within SameFloat's tolerance count as unchanged and cause no redraw.
  if (sxFloatRoutines::SameFloat(AValue, FFactValue))
    return;
  FFactValue = AValue;
  ControlChanged();
}

void TsxMoneyLink::SetPlanValue(double AValue)
{
  if (sxFloatRoutines::SameFloat(AValue, FPlanValue))
    return;
  FPlanValue = AValue;
  ControlChanged();
}

void TsxMoneyLink::SetCurrencyID(const QUuid& AValue)
{
  if (AValue == FCurrencyID)
    return;
  FCurrencyID = AValue;
  TsxCurrency* currency = sxConstants::GlobalCurrencyList().GetCurrencyByID(AValue);
  // An id the global list does not know leaves an empty code.
  FCurrencyCode = currency ? currency->Code() : QByteArray();
  ControlChanged();
}

void TsxMoneyLink::SetCurrencyCode(const QByteArray& AValue)
{
  // The comparison ignores case, so "usd" after "USD" changes nothing.
  if (AValue.compare(FCurrencyCode, Qt::CaseInsensitive) == 0)
    return;
  if (AValue.isEmpty()) {
    FCurrencyID = QUuid();
    FCurrencyCode.clear();
  } else {
    TsxCurrency* currency = sxConstants::GlobalCurrencyList().GetCurrency(AValue);
    if (!currency)
      sxNotificator::Error(QStringLiteral("Currency %1 not found").arg(QString::fromLatin1(AValue)));
    FCurrencyID = currency->ID();
    FCurrencyCode = currency->Code();
  }
  ControlChanged();
}

void TsxMoneyLink::SetShowPlan(bool AValue)
{
  if (AValue == FShowPlan)
    return;
  FShowPlan = AValue;
  // The controller is set only when it differs, so a value it already holds is not set again.
  if (FPlanController && FPlanController->ShowPlan() != AValue)
    FPlanController->SetShowPlan(AValue);
  ControlChanged();
}

void TsxMoneyLink::SetLabelPrefix(const QString& AValue)
{
  // These setters have no equality check: each call resolves the text anew.
  FLabelPrefix = AValue;
  ControlChanged();
}

void TsxMoneyLink::SetLabelSuffix(const QString& AValue)
{
  FLabelSuffix = AValue;
  ControlChanged();
}

void TsxMoneyLink::SetMoneyDisplayOptions(TsxDecimalValueDisplayOptions AValue)
{
  FMoneyDisplayOptions = AValue;
  ControlChanged();
}

QString TsxMoneyLink::LabelText()
{
  // Stale values are taken first, so the text is current even when no paint has happened since the
  // last change.
  TakeStaleValues();
  return ResolveDisplayText();
}

void TsxMoneyLink::TakeStaleValues()
{
  // Only when a category is set, the link is not going and the formula is stale; the caller then
  // resolves the text.
  if (!FCategory || FDestroying || !FFormula->NeedRecalc())
    return;
  FPlanValue = PlanValue();
  FFactValue = FactValue();
}

void TsxMoneyLink::FollowStaleValues()
{
  // One queued follow per burst: requests made while one is pending return here.
  if (FFollowPending || FDestroying)
    return;
  FFollowPending = true;
  QMetaObject::invokeMethod(
    this,
    [this] {
      // Cleared before the work, so a change during it can post the next follow.
      FFollowPending = false;
      if (FDestroying)
        return;
      TakeStaleValues();
      ControlChanged();
    },
    Qt::QueuedConnection);
}

void TsxMoneyLink::Refresh()
{
  if (FDestroying)
    return;
  // Unlike TakeStaleValues, the values are read even when the formula is fresh.
  FPlanValue = PlanValue();
  FFactValue = FactValue();
  ControlChanged();
}

void TsxMoneyLink::ControlChanged()
{
  if (FDestroying)
    return;
  const QString before = text();
  ResolveDisplayText();
  // An unchanged text still repaints, since the colours can change without the text, for example
  // when ShowPlan changes.
  if (text() != before)
    TextChanged();
  else
    update();
}

void TsxMoneyLink::TextChanged()
{
  update();
  // Measuring the text and resizing cost more than taking a value, now and then many times
  // more; an edit at a time, a thousand in a row, each would pay it. The size follows once,
  // before the link is painted.
  if (FResizePending)
    return;
  FResizePending = true;
  QMetaObject::invokeMethod(
    this,
    [this] {
      FResizePending = false;
      if (!FDestroying)
        Changed();
    },
    Qt::QueuedConnection);
}

// --- controllers ------------------------------------------------------------------------------

void TsxMoneyLink::SetPlanController(TsxPlanController* AValue)
{
  if (AValue == FPlanController)
    return;
  // The old controller is left before the new one is taken.
  if (FPlanController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FPlanController);
  FPlanController = AValue;
  if (!AValue)
    return;
  // A new controller's switch is taken over rather than pushed to it.
  FShowPlan = AValue->ShowPlan();
  ControlChanged();
  // Only ShowPlanChanged is heard from the controller.
  TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                      sxPlanEvents::ShowPlanChanged);
}

void TsxMoneyLink::PlanDisplayChanged(QObject*)
{
  if (FPlanController)
    FShowPlan = FPlanController->ShowPlan();
  // Reads the values as well, since the text now shows or drops the plan.
  Refresh();
}

void TsxMoneyLink::SetDisplaySettings(TsxDisplaySettingsController* AValue)
{
  if (AValue == FDisplaySettings)
    return;
  if (FDisplaySettings)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FDisplaySettings);
  FDisplaySettings = AValue;
  if (!AValue)
    return;
  ControlChanged();
  TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                      DisplaySettingsChangedEventName);
}

void TsxMoneyLink::DisplaySettingsChanged()
{
  ControlChanged();
}

// --- IsxFormula -------------------------------------------------------------------------------

void TsxMoneyLink::RegisterAtFormula(IsxFormula* ASummaryFormula, TsxValueAggregation ACalcType)
{
  FFormula->RegisterAtFormula(ASummaryFormula, ACalcType);
}

void TsxMoneyLink::UnRegisterFromFormula(IsxFormula* ASummaryFormula)
{
  FFormula->UnRegisterFromFormula(ASummaryFormula);
}

void TsxMoneyLink::FollowFactAndPlan(TsxCustomNode* AFact, TsxCustomNode* APlan)
{
  // This drops the category's links too, while FCategory stays as it was.
  ClearChildLinks();
  if (IsxFormula* fact = sxFormulaOfNode(AFact))
    RegisterChildFormula(fact, TsxValueAggregation::vaAdd);
  if (IsxFormula* plan = sxFormulaOfNode(APlan))
    RegisterChildFormula(plan, TsxValueAggregation::vaNone);
  // Worked out at once, so the values are current without waiting for a change.
  Recalc();
}

void TsxMoneyLink::RegisterChildFormula(IsxFormula* AChildFormula, TsxValueAggregation ACalcType)
{
  FFormula->RegisterChildFormula(AChildFormula, ACalcType);
}

void TsxMoneyLink::UnRegisterChildFormula(IsxFormula* AChildFormula)
{
  FFormula->UnRegisterChildFormula(AChildFormula);
}

// --- painting ---------------------------------------------------------------------------------

void TsxMoneyLink::DrawLinkText(QPainter& ACanvas)
{
  // The values of a summand that changed since the last paint.
  TakeStaleValues();
  // A transparent link leaves the parent's background showing.
  if (!Transparent())
    ACanvas.fillRect(rect(), Color());
  const QString shown = ResolveDisplayText();
  const QColor textColor = palette().color(QPalette::WindowText);
  const QRect area(TextOrigin(), QPoint(width() - 1, height() - 1));
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  ACanvas.setFont(font());
  // The whole text is drawn in the plan colour first when plans show.
  ACanvas.setPen(FShowPlan ? sxColor::ToQColor(PlanColor) : textColor);
  ACanvas.drawText(area, flags, shown);
  if (FShowPlan) {
    // Only the plan part stays blue: the fact part and the separator go over it in the text
    // colour (the glyphs are the same, so the blue under them is covered).
    const int factPart = sxMoneyLinkText::FactPartLength(shown);
    // The value is -1 when the text has no separator, for example when it is blank under
    // ndoHideZero.
    if (factPart > 0) {
      ACanvas.setPen(textColor);
      ACanvas.drawText(area, flags, shown.left(factPart));
    }
  }
  if (AlwaysShowUnderline() || Hovered()) {
    const QFontMetrics metrics = fontMetrics();
    // The underline sits the height of a sample text line plus the bottom padding below the text
    // origin.
    const int y = TextOrigin().y() + metrics.size(Qt::TextSingleLine, QStringLiteral("jIЙу")).height() + Padding().bottom();
    ACanvas.setPen(LinkUnderline());
    ACanvas.drawLine(TextOrigin().x(), y, width(), y);
  }
}
