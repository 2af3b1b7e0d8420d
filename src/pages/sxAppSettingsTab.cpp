/*
 * The settings page builds a fixed sheet of labels, option links and menu links at content
 * positions, then keeps them in step with shared scroll bars by moving every child by the scroll
 * since the last move. Option links are grouped by name and carry a tag; a link is shown as chosen
 * when its tag minus one equals the integer of the current value, and the chosen one is recognised
 * later by its background colour alone. Current values come only from the "get" handlers, and each
 * click is passed on through the "switched", "request" and "change" handlers. The copy of the
 * period options is refreshed from its getter before each change, so only the clicked field
 * differs from the stored settings.
 */
#include "pages/sxAppSettingsTab.h"

#include "core/sxCurrencyOwners.h"
#include "core/sxScreenCursorHelper.h"
#include "grid/sxHyperlink.h"
#include "platform/sxClock.h"
#include "platform/sxColor.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPen>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {

const QString cAccountingModeGroup = QStringLiteral("ACCOUNTING_MODE");
const QString cCurrencyDisplayModeGroup = QStringLiteral("CURRENCY_DISPLAY_MODE");
// Spelled as the stored layouts know them.
const QString cPastGroup = QStringLiteral("ACCOINTING_PERIOD_PAST");
const QString cFutureGroup = QStringLiteral("ACCOINTING_PERIOD_FUTURE");
const QString cForthcomingGroup = QStringLiteral("ACCOINTING_PERIOD_FORTHCOMING");
// Besides being shown, this prefix is how the rate-source label is found again: ShowCurrencyLabels
// and RateSourceText pick it out among the plain labels by the start of its text.
const QString cRateSourcePrefix = QStringLiteral("Источник курсов валют: ");

constexpr int cPageFontSize = 16;
constexpr int cOptionFontSize = 30;
constexpr int cMenuLinkFontSize = 18;
// Background of the value labels (start year, main currency).
constexpr TColor cValueLabelColor = 0x4EF0F8;
constexpr TColor cOptionUnderline = 0xFF0000;
constexpr TColor cMenuLinkUnderline = 0x008CFF;
// Years at or below this one mean "not set".
constexpr TsxYear cNoYear = 1900;

// Three quarters of the page font, rounded: 0.75 × 16 = 12 points.
int smallFontSize()
{
  return static_cast<int>(std::lround(0.75 * cPageFontSize));
}

// A one-pixel pen for a link's underline in the given colour.
QPen underline(TColor AColor)
{
  QPen pen(sxColor::ToQColor(AColor));
  pen.setWidth(1);
  return pen;
}

} // namespace

QString sxRateSourceOf(const QByteArray& ACurrencyCode)
{
  static const struct
  {
    const char* Code;
    const char* Source;
  } sources[] = {{"RUB", "Центральный Банк России"},       {"UAH", "Национальный Банк Украины"},
                 {"KZT", "Национальный Банк Казахстана"},  {"BYN", "Национальный Банк Беларуси"},
                 {"MDL", "Национальный Банк Молдовы"},     {"USD", "ФРБ США"},
                 {"EUR", "Европейский Центральный Банк"},  {"AZN", "Национальный банк Азербайджана"},
                 {"CAD", "Центральный Банк Канады"}};
  // Upper-casing the code first lets "usd" find the "USD" entry; the table is searched in order
  // and the first match wins.
  const QByteArray code = ACurrencyCode.toUpper();
  for (const auto& source : sources)
    if (code == source.Code)
      return QString::fromUtf8(source.Source);
  return QString();
}

TsxAppSettingsTab::TsxAppSettingsTab(QWidget* AOwner, const QString& /*ATitle*/, const QByteArray& /*AAppointment*/,
                                     TColor ABgColor)
  : TsxCustomTab(AOwner, QStringLiteral("Настройки"), QByteArrayLiteral("SETTINGS"), ABgColor)
{
  // Defaults that stand until a getter answers: the middle choice for all three period groups and
  // the current year as start year.
  FPeriodControllerOptions.FutureYears = TsxDisplayAdditionalPeriodsChoice::dapercMid;
  FPeriodControllerOptions.PastYears = TsxDisplayAdditionalPeriodsChoice::dapercMid;
  FPeriodControllerOptions.Forthcoming = TsxDisplayAdditionalPeriodsChoice::dapercMid;
  FPeriodControllerOptions.StartYear = sxClock::Today().year();
}

// --- the page ---------------------------------------------------------------------------------

void TsxAppSettingsTab::Place(QWidget* AControl, const QPoint& APos)
{
  // APos is a content position; subtracting the scroll already applied (FLeft) puts a control made
  // while scrolled in its right place, e.g. content y 400 with FLeft.y 300 lands at y 100.
  AControl->adjustSize();
  AControl->move(APos - FLeft);
  AControl->show();
}

QLabel* TsxAppSettingsTab::AddLabel(const QPoint& APos, const QString& ACaption, int AFontSize, bool ABold)
{
  auto* label = new QLabel(ACaption, this);
  QFont font = label->font();
  font.setPointSize(AFontSize);
  font.setBold(ABold);
  label->setFont(font);
  // Only labels made here enter FLabels, the one list searched for the rate-source label.
  FLabels.push_back(label);
  Place(label, APos);
  return label;
}

TsxHyperlink* TsxAppSettingsTab::AddOptionLink(const QPoint& APos, const QString& ACaption, const QString& AGroup,
                                               int ATag)
{
  auto* link = new TsxHyperlink(this);
  link->setText(ACaption);
  QFont font = link->font();
  font.setPointSize(cOptionFontSize);
  link->setFont(font);
  // The background is painted (not transparent) in the page colour, because HighlightGroup and
  // ChosenLink use that background to show and detect the chosen link.
  link->SetLinkUnderline(underline(cOptionUnderline));
  link->SetTransparent(false);
  link->SetColor(sxColor::ToQColor(cPageColor));
  link->SetGroupName(AGroup);
  // The lambda captures the link, so OptionLinkClicked learns which link was clicked without a
  // sender cast.
  link->SetOnClick([this, link](QObject*) { OptionLinkClicked(link); });
  FOptionLinks.push_back({link, ATag});
  Place(link, APos);
  return link;
}

TsxHyperlinkMenu* TsxAppSettingsTab::AddMenuLink(const QPoint& APos, const QString& ACaption)
{
  // Menu links do not enter FOptionLinks, so highlighting never touches them; each caller sets its
  // own click handler.
  auto* link = new TsxHyperlinkMenu(this);
  link->setText(ACaption);
  QFont font = link->font();
  font.setPointSize(cMenuLinkFontSize);
  link->setFont(font);
  link->SetLinkUnderline(underline(cMenuLinkUnderline));
  link->SetTransparent(false);
  link->SetColor(sxColor::ToQColor(cPageColor));
  Place(link, APos);
  return link;
}

TsxHyperlink* TsxAppSettingsTab::AddValueLabel(const QPoint& APos, const QString& ACaption)
{
  // A hyperlink used as a plain value label: no underline, an arrow cursor and no click handler,
  // and it is kept in neither list.
  auto* label = new TsxHyperlink(this);
  label->setText(ACaption);
  QFont font = label->font();
  font.setPointSize(cOptionFontSize);
  label->setFont(font);
  label->SetTransparent(false);
  label->SetColor(sxColor::ToQColor(cValueLabelColor));
  label->SetAlwaysShowUnderline(false);
  label->SetLinkUnderline(QPen(Qt::NoPen));
  label->setCursor(Qt::ArrowCursor);
  Place(label, APos);
  return label;
}

void TsxAppSettingsTab::CreateControls()
{
  // The inherited controls first; the page font and white filled background are then set before
  // any child is made, so the labels inherit the font.
  TsxCustomTab::CreateControls();
  QFont font = this->font();
  font.setPointSize(cPageFontSize);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, sxColor::ToQColor(cPageColor));
  setPalette(pal);
  setAutoFillBackground(true);

  // The page's title, kept for the page container's header and hidden on the page itself.
  QLabel* title = AddLabel(QPoint(20, 0), QStringLiteral("Настройки"), 36);
  title->hide();

  const int small = smallFontSize();
  AddLabel({50, 40}, QStringLiteral("Основные настройки"), small, true);
  AddLabel({100, 140}, QStringLiteral("Сложность учета:"), cPageFontSize);
  // For every group the tag minus one must equal the integer of the enum value it stands for, as
  // HighlightGroup, PeriodLink and OptionLinkClicked compare Tag - 1 with it.
  lnkSimpleMode = AddOptionLink({100, 180}, QStringLiteral("Простой учет"), cAccountingModeGroup, 1);
  AddLabel({100, 240}, QStringLiteral("Доходы, расходы, наличные, депозиты"), small);
  lnkAdvancedMode = AddOptionLink({470, 180}, QStringLiteral("Расширенный учет"), cAccountingModeGroup, 2);
  AddLabel({470, 240}, QStringLiteral("Кредиты, ПИФы, движение по счетам, расчет доходности"), small);

  AddLabel({100, 350}, QStringLiteral("Год начала учета:"), cPageFontSize);
  lblStartYear = AddValueLabel({100, 390}, QStringLiteral("Не задан"));
  lnkSetStartYear = AddMenuLink({220, 400}, QStringLiteral(" задать "));
  lnkSetStartYear->SetOnClick([this](QObject*) { SelectStartYear(); });
  AddLabel({470, 350}, QStringLiteral("Валюта учета:"), cPageFontSize);
  lblAccountingCurrency = AddValueLabel({470, 390}, QString());
  TsxHyperlinkMenu* changeCurrency = AddMenuLink({590, 400}, QStringLiteral(" изменить "));
  changeCurrency->SetOnClick([this](QObject*) { SelectMainCurrency(); });
  // Made with the prefix alone; ShowCurrencyLabels appends the source once a main currency is
  // known.
  AddLabel({470, 450}, cRateSourcePrefix, small);

  AddLabel({50, 580}, QStringLiteral("Рабочий период"), small, true);
  AddLabel({100, 680}, QStringLiteral("В режиме \"По всем годам\" отображать прошлые периоды:"), cPageFontSize);
  lnkPriorYearsMin = AddOptionLink({100, 720}, QStringLiteral("3 года"), cPastGroup, 1);
  lnkPriorYearsMid = AddOptionLink({250, 720}, QStringLiteral("10 лет"), cPastGroup, 2);
  lnkPriorYearsMax = AddOptionLink({400, 720}, QStringLiteral("С начала учета"), cPastGroup, 3);
  AddLabel({100, 800}, QStringLiteral("будущие периоды:"), cPageFontSize);
  // The future group is laid out from the largest choice down, so tags run 3, 2, 1 from left to
  // right; the meaning follows the tag, not the position.
  lnkNextYearsMax = AddOptionLink({100, 840}, QStringLiteral("3 года"), cFutureGroup, 3);
  lnkNextYearsMid = AddOptionLink({250, 840}, QStringLiteral("1 год"), cFutureGroup, 2);
  lnkNextYearsMin = AddOptionLink({400, 840}, QStringLiteral("Не отображать"), cFutureGroup, 1);
  AddLabel({100, 920}, QStringLiteral("добавлять грядущий год начиная:"), cPageFontSize);
  // These links are kept in no member; they are reached only through FOptionLinks by group name.
  AddOptionLink({100, 960}, QStringLiteral("с октября"), cForthcomingGroup, 3);
  AddOptionLink({320, 960}, QStringLiteral("с декабря"), cForthcomingGroup, 2);
  AddOptionLink({540, 960}, QStringLiteral("не добавлять"), cForthcomingGroup, 1);

  AddLabel({50, 1100}, QStringLiteral("Отображение"), small, true);
  AddLabel({100, 1200}, QStringLiteral("Отображение дробной части сумм:"), cPageFontSize);
  // Tags here are 2, 3, 1 from left to right, matching the display-mode values rather than the
  // order on screen.
  lnkCurrencyDisplayMode_NoChange = AddOptionLink({100, 1240}, QStringLiteral("Никогда"), cCurrencyDisplayModeGroup, 2);
  AddLabel({100, 1300}, QStringLiteral("Примеры: 1027, 600"), small);
  lnkCurrencyDisplayMode_Full = AddOptionLink({300, 1240}, QStringLiteral("Всегда"), cCurrencyDisplayModeGroup, 3);
  AddLabel({300, 1300}, QStringLiteral("1027.43, 600.00"), small);
  lnkCurrencyDisplayMode_WhenNeeded =
    AddOptionLink({480, 1240}, QStringLiteral("По значению"), cCurrencyDisplayModeGroup, 1);
  AddLabel({480, 1300}, QStringLiteral("1027.43, 600"), small);

  // The period options are fetched over the constructor's defaults and applied, so they are also
  // reported once through OnPeriodControllerOptionsChanged; with no getter set yet, the defaults
  // are what gets shown and reported.
  FTotalHeight = cContentHeight;
  TsxPeriodControllerOptions options = FPeriodControllerOptions;
  FetchPeriodControllerOptions(options);
  ApplyPeriodControllerOptions(options);
}

// --- scrolling ----------------------------------------------------------------------------------

namespace {

// The page's content is a fixed sheet: the bars scroll over its width and height.
class TsxSettingsScrollController : public TsxCustomControlScrollController
{
public:
  // The scroll bars span a fixed content width and the tab's total height, whatever size the tab
  // has.
  TsxSettingsScrollController(TsxAppSettingsTab* ATab) : TsxCustomControlScrollController(ATab), FTab(ATab) {}
  int GetScrollControlFullHeight() const override { return FTab->TotalHeight(); }
  int GetScrollControlFullWidth() const override { return TsxAppSettingsTab::cContentWidth; }

private:
  TsxAppSettingsTab* FTab;
};

} // namespace

TsxScrollControllerClass TsxAppSettingsTab::GetScrollControllerClass() const
{
  // The factory casts the control it is given to this tab class, so it must only be handed this
  // tab.
  return [](QWidget* AControl) -> std::unique_ptr<TsxCustomControlScrollController> {
    return std::make_unique<TsxSettingsScrollController>(static_cast<TsxAppSettingsTab*>(AControl));
  };
}

void TsxAppSettingsTab::AfterSetup()
{
  TsxCustomTab::AfterSetup();
  // Without a scroll controller the position-change handlers are never set and the children stay
  // where Place put them.
  if (TsxCustomControlScrollController* controller = ScrollController()) {
    controller->SetOnHorzPosChanged([this](QObject*) { AlignControls(); });
    controller->SetOnVertPosChanged([this](QObject*) { AlignControls(); });
  }
}

QRect TsxAppSettingsTab::GetClientRect() const
{
  if (!ScrollController())
    return contentsRect();
  const int left = HorzPosition();
  const int top = VertPosition();
  // The rectangle starts at the negative scroll offset and is cut to what remains of the content;
  // e.g. width 800 scrolled 700 across gives min(800, 1400 - 700) = 700.
  return QRect(-left, -top, std::min(width(), cContentWidth - left), std::min(height(), FTotalHeight - top));
}

void TsxAppSettingsTab::AlignControls()
{
  // Inside an update nothing moves (DoAfterEndUpdate catches up), and the flag stops a nested call
  // while children are being moved.
  if (!ScrollController() || IsUpdated() || FIsAligning)
    return;
  struct TsxAligning
  {
    bool& Flag;
    // The guard sets the flag for the rest of the method and clears it on every way out.
    explicit TsxAligning(bool& AFlag) : Flag(AFlag) { Flag = true; }
    ~TsxAligning() { Flag = false; }
  } aligning(FIsAligning);
  const QPoint current(HorzPosition(), VertPosition());
  // The shift is the old position minus the new one: scrolling down from 0 to 300 gives (0, -300),
  // moving every child 300 up.
  const QPoint shift = FLeft - current;
  if (!shift.isNull())
    for (QObject* child : children())
      if (auto* control = qobject_cast<QWidget*>(child); control && !control->isWindow())
        control->move(control->pos() + shift);
  // Recorded even when nothing moved, so the next call measures from here.
  FLeft = current;
}

void TsxAppSettingsTab::SetHorzScroller(QScrollBar* AValue)
{
  TsxCustomTab::SetHorzScroller(AValue);
  AlignControls();
}

void TsxAppSettingsTab::SetVertScroller(QScrollBar* AValue)
{
  TsxCustomTab::SetVertScroller(AValue);
  AlignControls();
}

void TsxAppSettingsTab::DoAfterEndUpdate()
{
  // Before the repaint of the inherited step, so that it shows the children in place.
  AlignControls();
  TsxCustomTab::DoAfterEndUpdate();
}

void TsxAppSettingsTab::resizeEvent(QResizeEvent* AEvent)
{
  // A resize can change the bars' position without a move event of its own, so the children follow
  // here.
  TsxCustomTab::resizeEvent(AEvent);
  AlignControls();
}

// --- highlighting and values ----------------------------------------------------------------------

std::vector<TsxHyperlink*> TsxAppSettingsTab::GroupLinks(const QString& AGroup) const
{
  std::vector<TsxHyperlink*> links;
  for (const TsxOptionLink& option : FOptionLinks)
    if (option.Link->GroupName() == AGroup)
      links.push_back(option.Link);
  return links;
}

TsxHyperlink* TsxAppSettingsTab::PeriodLink(const QString& AGroup, TsxDisplayAdditionalPeriodsChoice AChoice) const
{
  // A choice maps to the link whose tag minus one equals its integer value.
  for (const TsxOptionLink& option : FOptionLinks)
    if (option.Link->GroupName() == AGroup && option.Tag - 1 == static_cast<int>(AChoice))
      return option.Link;
  return nullptr;
}

TsxHyperlink* TsxAppSettingsTab::ChosenLink(const QString& AGroup) const
{
  // A link counts as chosen only while its background is exactly the chosen colour HighlightGroup
  // gives it.
  for (const TsxOptionLink& option : FOptionLinks)
    if (option.Link->GroupName() == AGroup && option.Link->Color() == sxColor::ToQColor(cChosenColor))
      return option.Link;
  return nullptr;
}

QString TsxAppSettingsTab::RateSourceText() const
{
  // The first plain label whose text starts with the prefix, compared without regard to case;
  // empty if none matches.
  for (const QLabel* label : FLabels)
    if (label->text().startsWith(QStringLiteral("Источник курсов"), Qt::CaseInsensitive))
      return label->text();
  return QString();
}

void TsxAppSettingsTab::HighlightGroup(const QString& AGroup, int AValue)
{
  // Every link of the group is repainted: the one whose tag minus one equals AValue becomes the
  // chosen colour, all others the page colour; a value without a link leaves none chosen.
  for (const TsxOptionLink& option : FOptionLinks)
    if (option.Link->GroupName() == AGroup)
      option.Link->SetColor(sxColor::ToQColor(option.Tag - 1 == AValue ? cChosenColor : cPageColor));
}

TsxMoneyAccountingMode TsxAppSettingsTab::AskAccountingMode()
{
  // Without a getter the simple mode is assumed.
  TsxMoneyAccountingMode mode = TsxMoneyAccountingMode::macmSimple;
  if (FOnGetAccountingMode)
    FOnGetAccountingMode(this, mode);
  return mode;
}

TsxCurrencyDisplayMode TsxAppSettingsTab::AskCurrencyDisplayMode()
{
  // Without a getter amounts are taken as shown by value.
  TsxCurrencyDisplayMode mode = TsxCurrencyDisplayMode::cudmWhenNeeded;
  if (FOnGetCurrencyDisplayMode)
    FOnGetCurrencyDisplayMode(this, mode);
  return mode;
}

QByteArray TsxAppSettingsTab::AskMainCurrency()
{
  // Without a getter the code stays empty, and ShowCurrencyLabels then changes nothing.
  QByteArray code;
  if (FOnGetMainCurrency)
    FOnGetMainCurrency(this, code);
  return code;
}

void TsxAppSettingsTab::FetchPeriodControllerOptions(TsxPeriodControllerOptions& AOptions)
{
  if (FOnGetPeriodControllerOptions)
    FOnGetPeriodControllerOptions(this, AOptions);
}

void TsxAppSettingsTab::ShowAccountingMode()
{
  HighlightGroup(cAccountingModeGroup, static_cast<int>(AskAccountingMode()));
}

void TsxAppSettingsTab::ShowCurrencyDisplayMode()
{
  HighlightGroup(cCurrencyDisplayModeGroup, static_cast<int>(AskCurrencyDisplayMode()));
}

void TsxAppSettingsTab::ShowCurrencyLabels(const QByteArray& ACode)
{
  // An empty code leaves both the rate-source label and the currency label as they were.
  if (ACode.isEmpty())
    return;
  // An unknown currency leaves the source empty, so the label shows the prefix alone.
  const QString source = sxRateSourceOf(ACode);
  for (QLabel* label : FLabels)
    if (label->text().startsWith(QStringLiteral("Источник курсов"), Qt::CaseInsensitive)) {
      label->setText(cRateSourcePrefix + source);
      label->adjustSize();
    }
  if (lblAccountingCurrency) {
    lblAccountingCurrency->setText(QString::fromLatin1(ACode));
    lblAccountingCurrency->adjustSize();
  }
}

void TsxAppSettingsTab::ShowMainCurrency()
{
  ShowCurrencyLabels(AskMainCurrency());
}

void TsxAppSettingsTab::ApplyPeriodControllerOptions(const TsxPeriodControllerOptions& AOptions)
{
  // Shown first, then reported, so the handler sees the stored copy already updated.
  ShowPeriodControllerOptions(AOptions);
  DoPeriodControllerOptionsChanged();
}

void TsxAppSettingsTab::ShowPeriodControllerOptions(const TsxPeriodControllerOptions& AOptions)
{
  // Stored before the labels are checked, so the copy changes even before CreateControls.
  FPeriodControllerOptions = AOptions;
  HighlightGroup(cPastGroup, static_cast<int>(AOptions.PastYears));
  HighlightGroup(cFutureGroup, static_cast<int>(AOptions.FutureYears));
  HighlightGroup(cForthcomingGroup, static_cast<int>(AOptions.Forthcoming));
  if (lblStartYear && lnkSetStartYear) {
    // Any year up to 1900 counts as not set and is stored as 1900, e.g. 0 becomes 1900; this
    // happens only once the start-year controls exist.
    if (FPeriodControllerOptions.StartYear < cNoYear + 1) {
      FPeriodControllerOptions.StartYear = cNoYear;
      lblStartYear->setText(QStringLiteral("Не задано"));
      lnkSetStartYear->setText(QStringLiteral(" задать "));
    } else {
      lblStartYear->setText(QString::number(FPeriodControllerOptions.StartYear));
      lnkSetStartYear->setText(QStringLiteral(" изменить "));
    }
    lblStartYear->adjustSize();
    lnkSetStartYear->adjustSize();
  }
}

void TsxAppSettingsTab::ShowSettings()
{
  ShowAccountingMode();
  ShowCurrencyDisplayMode();
  ShowMainCurrency();
  // Fetched over the stored copy and only shown, so ShowSettings reports nothing back.
  TsxPeriodControllerOptions options = FPeriodControllerOptions;
  FetchPeriodControllerOptions(options);
  ShowPeriodControllerOptions(options);
}

void TsxAppSettingsTab::DoPeriodControllerOptionsChanged()
{
  if (OnPeriodControllerOptionsChanged)
    OnPeriodControllerOptionsChanged(this, FPeriodControllerOptions);
}

// --- the getters -----------------------------------------------------------------------------------

void TsxAppSettingsTab::SetOnGetAccountingMode(const TsxOnGetAccountingModeEvent& AValue)
{
  FOnGetAccountingMode = AValue;
  ShowAccountingMode();
}

void TsxAppSettingsTab::SetOnGetCurrencyDisplayMode(const TsxOnGetCurrencyDisplayModeEvent& AValue)
{
  FOnGetCurrencyDisplayMode = AValue;
  ShowCurrencyDisplayMode();
}

void TsxAppSettingsTab::SetOnGetMainCurrency(const TsxOnGetMainCurrencyEvent& AValue)
{
  FOnGetMainCurrency = AValue;
  ShowMainCurrency();
}

void TsxAppSettingsTab::SetOnGetPeriodControllerOptions(const TsxOnGetPeriodControllerOptionsEvent& AValue)
{
  FOnGetPeriodControllerOptions = AValue;
  // Unlike the other getters, this one applies what it returns, so the period options are also
  // reported through OnPeriodControllerOptionsChanged.
  TsxPeriodControllerOptions options = FPeriodControllerOptions;
  FetchPeriodControllerOptions(options);
  ApplyPeriodControllerOptions(options);
}

// --- the choices -------------------------------------------------------------------------------------

void TsxAppSettingsTab::OptionLinkClicked(TsxHyperlink* ALink)
{
  const auto found = std::find_if(FOptionLinks.begin(), FOptionLinks.end(),
                                  [ALink](const TsxOptionLink& AOption) { return AOption.Link == ALink; });
  // A link not made by AddOptionLink is ignored.
  if (found == FOptionLinks.end())
    return;
  const QString group = ALink->GroupName();
  const int value = found->Tag - 1;

  if (group == cAccountingModeGroup) {
    // The accounting mode is chosen by which link was clicked, not by its tag.
    const auto mode = ALink == lnkAdvancedMode ? TsxMoneyAccountingMode::macmAdvanced : TsxMoneyAccountingMode::macmSimple;
    // The clicked link is highlighted at once; a click on the mode already in effect ends here
    // with nothing reported.
    HighlightGroup(group, static_cast<int>(mode));
    if (mode != AskAccountingMode()) {
      bool allow = true;
      if (OnAccountingModeSwitched)
        OnAccountingModeSwitched(this, mode, allow);
      // A refused switch leaves the mode as it was: the page shows the mode in effect, not
      // the one clicked.
      ShowAccountingMode();
    }
    return;
  }

  if (group == cCurrencyDisplayModeGroup) {
    TsxCurrencyDisplayMode mode = TsxCurrencyDisplayMode::cudmWhenNeeded;
    if (ALink == lnkCurrencyDisplayMode_NoChange)
      mode = TsxCurrencyDisplayMode::cudmNoChange;
    else if (ALink == lnkCurrencyDisplayMode_Full)
      mode = TsxCurrencyDisplayMode::cudmFull;
    // The display mode has no request step: the handler is told only when the clicked mode differs
    // from the getter's answer, and the clicked link stays highlighted.
    HighlightGroup(group, static_cast<int>(mode));
    if (mode != AskCurrencyDisplayMode() && OnCurrencyDisplayModeSwitched)
      OnCurrencyDisplayModeSwitched(this, mode);
    return;
  }

  // Only the option clicked changes: the others, the start year among them, are taken as
  // they are now, since they may have changed elsewhere (a restore) while the page was open.
  TsxPeriodControllerOptions options = FPeriodControllerOptions;
  FetchPeriodControllerOptions(options);
  TsxDisplayAdditionalPeriodsChoice* field = nullptr;
  if (group == cPastGroup)
    field = &options.PastYears;
  else if (group == cFutureGroup)
    field = &options.FutureYears;
  else if (group == cForthcomingGroup)
    field = &options.Forthcoming;
  // A group other than the three period groups, or a click on the value already set, reports
  // nothing.
  if (!field || static_cast<int>(*field) == value)
    return;
  *field = static_cast<TsxDisplayAdditionalPeriodsChoice>(value);
  // Without a request handler the change is allowed and applied.
  bool allow = true;
  if (OnPeriodControllerOptionsChangeRequest)
    OnPeriodControllerOptionsChangeRequest(this, options, allow);
  if (allow)
    ApplyPeriodControllerOptions(options);
}

void TsxAppSettingsTab::SelectStartYear()
{
  update();
  TsxPeriodControllerOptions options = FPeriodControllerOptions;
  FetchPeriodControllerOptions(options);
  TsxPeriodControllerOptions current = FPeriodControllerOptions;
  FetchPeriodControllerOptions(current);

  TsxYear year = options.StartYear;
  // With no start year set, the dialog is offered the year before the current one.
  if (year <= cNoYear)
    year = sxClock::Today().year() - 1;
  // Without a dialog handler, or when the dialog is cancelled, nothing happens; picking the year
  // already in effect also ends here.
  bool allow = OnSelectStartYear && OnSelectStartYear(this, year);
  if (!allow || year == current.StartYear)
    return;
  // Two refusals are possible in turn: the start-year request, then the general options request
  // carrying the new year; the completion event follows only after the options are applied and
  // reported.
  if (OnStartYearChangeRequest)
    OnStartYearChangeRequest(this, year, allow);
  if (!allow)
    return;
  options.StartYear = year;
  if (OnPeriodControllerOptionsChangeRequest)
    OnPeriodControllerOptionsChangeRequest(this, options, allow);
  if (!allow)
    return;
  ApplyPeriodControllerOptions(options);
  if (OnStartYearChangeComplete)
    OnStartYearChangeComplete(this);
}

void TsxAppSettingsTab::SelectMainCurrency()
{
  QByteArray code = AskMainCurrency();
  // The dialog is given the current code to start from and may replace it; without a dialog
  // handler the currency cannot be changed here.
  if (!OnSelectMainCurrency || !OnSelectMainCurrency(this, code))
    return;
  // The rate lists follow the party that quotes in the new main currency, as a fresh open of
  // the file sets them (a currency of the list carries no owner of its own).
  ChangeMainCurrency(code, sxConstants::QuotingOwnerOf(code));
}

void TsxAppSettingsTab::ChangeMainCurrency(const QByteArray& ACurrency, const QByteArray& AOwner)
{
  // Codes are compared without regard to case, so choosing "usd" while "USD" is in effect does
  // nothing.
  if (ACurrency.toUpper() == AskMainCurrency().toUpper())
    return;
  bool allow = true;
  // Without a handler the amounts stay as they are and the operations take the new currency.
  double rate = 1.0;
  bool changeInOps = true;
  if (OnMainCurrencyChangeRequest)
    OnMainCurrencyChangeRequest(this, ACurrency, AOwner, allow, rate, changeInOps);
  if (!allow)
    return;
  {
    // The wait cursor lasts for the labels' update, the change handler and the repaint; the
    // completion event runs after it is restored.
    TsxWaitCursorGuard wait;
    ShowCurrencyLabels(ACurrency);
    if (OnMainCurrencyChange)
      OnMainCurrencyChange(this, ACurrency, AOwner, rate, changeInOps);
    // A synchronous repaint, so the page shows the new currency before the completion handler
    // runs.
    repaint();
  }
  if (OnMainCurrencyChangeComplete)
    OnMainCurrencyChangeComplete(this);
}
