// The settings page: what it shows for the values its getters answer, the order in which a
// choice is asked for and reported, and that a refused choice changes nothing.

#include "pages/sxAppSettingsTab.h"

#include "grid/sxHyperlink.h"
#include "platform/sxClock.h"
#include "platform/sxColor.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QByteArrayList>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

namespace {

using TsxChoice = TsxDisplayAdditionalPeriodsChoice;

// These keys name the link groups that Chosen, GroupLinks, ChosenLink and PeriodLink take: three
// period groups, the accounting-mode group and the currency-display group.
const QString cPast = QStringLiteral("ACCOINTING_PERIOD_PAST");
const QString cFuture = QStringLiteral("ACCOINTING_PERIOD_FUTURE");
const QString cForthcoming = QStringLiteral("ACCOINTING_PERIOD_FORTHCOMING");
const QString cMode = QStringLiteral("ACCOUNTING_MODE");
const QString cDisplay = QStringLiteral("CURRENCY_DISPLAY_MODE");

// The settings behind the page, as the services keep them; every handler the page calls is
// logged, and each request may be refused.
struct TsxSettings
{
  // These defaults are what S = TsxSettings() brings back before a case.
  // AChoiceAlreadyInEffectAsksNothing relies on them: its clicks on the Mid future link, the
  // advanced mode and the when-needed display all match them, so no request is logged.
  TsxMoneyAccountingMode Mode = TsxMoneyAccountingMode::macmAdvanced;
  TsxCurrencyDisplayMode Display = TsxCurrencyDisplayMode::cudmWhenNeeded;
  QByteArray Currency = QByteArrayLiteral("RUB");
  TsxPeriodControllerOptions Options{TsxChoice::dapercMid, TsxChoice::dapercMid, TsxChoice::dapercMid, 1900};
  // The dialogs' answers
  TsxYear DialogYear = 2020;
  QByteArray DialogCurrency = QByteArrayLiteral("USD");
  // Holds the year the page offered to the year dialog. It stays 0 until OnSelectStartYear runs,
  // so a stale value cannot pass for an offer.
  TsxYear ProposedYear = 0;
  // Refusals
  bool RefuseMode = false;
  bool RefusePeriods = false;
  bool RefuseStartYear = false;
  bool RefuseCurrency = false;
  // Gets one entry per handler call in call order, so comparing the whole list checks both which
  // handlers ran and their sequence.
  QStringList Log;
  // The owner the page handed with the request and with the change
  QByteArrayList Owners;
};

class AppSettingsTabFixture : public testing::Test
{
protected:
  // The page is a child of FParent, so replacing or resetting FParent destroys it. Tests that loop
  // call SetUp again to get a fresh page for each case.
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FParent->resize(800, 600);
    FTab = new TsxAppSettingsTab(FParent.get(), QString(), QByteArray(), 0xFFFFFF);
    // Setup runs before any getter is wired, so the page's first contents come from the getters
    // set later in Wire.
    FTab->Setup();
  }

  // Wires the page to S as the tabs service does: each getter before its "changed" event.
  void Wire()
  {
    // The lambdas capture a pointer to S, not a copy. Fields a test changes after Wire, such as
    // DialogYear or the refusal flags, are therefore seen by the handlers. S = TsxSettings()
    // assigns in place and keeps the pointer valid.
    TsxSettings* s = &S;
    // Setting a getter is what makes the page read its value: the show test checks the labels
    // right after Wire, with no other call in between.
    FTab->SetOnGetAccountingMode([s](QObject*, TsxMoneyAccountingMode& AMode) { AMode = s->Mode; });
    // The mode handler is both request and change. A refusal leaves s->Mode as it was; otherwise
    // it stores the new mode.
    FTab->OnAccountingModeSwitched = [s](QObject*, TsxMoneyAccountingMode AMode, bool& AAllow) {
      s->Log << QStringLiteral("mode switched %1").arg(static_cast<int>(AMode));
      if (s->RefuseMode)
        AAllow = false;
      else
        s->Mode = AMode;
    };
    FTab->SetOnGetCurrencyDisplayMode([s](QObject*, TsxCurrencyDisplayMode& AMode) { AMode = s->Display; });
    // This handler has no allow flag, so a display choice cannot be refused and is always stored.
    FTab->OnCurrencyDisplayModeSwitched = [s](QObject*, TsxCurrencyDisplayMode AMode) {
      s->Log << QStringLiteral("display switched %1").arg(static_cast<int>(AMode));
      s->Display = AMode;
    };
    FTab->SetOnGetPeriodControllerOptions([s](QObject*, TsxPeriodControllerOptions& AOptions) { AOptions = s->Options; });
    // Runs only after OnPeriodControllerOptionsChangeRequest allowed the options, which gives the
    // "periods request" then "periods changed" pairs the tests expect.
    FTab->OnPeriodControllerOptionsChanged = [s](QObject*, const TsxPeriodControllerOptions& AOptions) {
      s->Log << QStringLiteral("periods changed");
      s->Options = AOptions;
    };
    FTab->OnPeriodControllerOptionsChangeRequest = [s](QObject*, const TsxPeriodControllerOptions&, bool& AAllow) {
      s->Log << QStringLiteral("periods request");
      AAllow = !s->RefusePeriods;
    };
    // Logs the call, keeps the year the page proposed in ProposedYear, answers DialogYear in its
    // place and returns true so the page goes on with that year.
    FTab->OnSelectStartYear = [s](QObject*, TsxYear& AYear) {
      s->Log << QStringLiteral("year dialog");
      s->ProposedYear = AYear;
      AYear = s->DialogYear;
      return true;
    };
    // A start-year change asks here first and then through the periods request. Either refusal
    // stops it, which is why the refusal cases test both paths.
    FTab->OnStartYearChangeRequest = [s](QObject*, TsxYear AYear, bool& AAllow) {
      s->Log << QStringLiteral("start year request %1").arg(AYear);
      AAllow = !s->RefuseStartYear;
    };
    FTab->OnStartYearChangeComplete = [s](QObject*) { s->Log << QStringLiteral("start year complete"); };
    FTab->SetOnGetMainCurrency([s](QObject*, QByteArray& ACode) { ACode = s->Currency; });
    FTab->OnSelectMainCurrency = [s](QObject*, QByteArray& ACode) {
      s->Log << QStringLiteral("currency dialog");
      ACode = s->DialogCurrency;
      return true;
    };
    // The trailing double& and bool& out-parameters are left as the page passed them; only AAllow
    // is set.
    FTab->OnMainCurrencyChangeRequest = [s](QObject*, const QByteArray& ACode, const QByteArray& AOwner, bool& AAllow,
                                            double&, bool&) {
      s->Log << QStringLiteral("currency request ") + QString::fromLatin1(ACode);
      // Owners gains one entry at the request and one at the change, so a completed change leaves
      // two equal owners.
      s->Owners << AOwner;
      AAllow = !s->RefuseCurrency;
    };
    FTab->OnMainCurrencyChange = [s](QObject*, const QByteArray& ACode, const QByteArray& AOwner, double, bool) {
      s->Log << QStringLiteral("currency change ") + QString::fromLatin1(ACode);
      s->Owners << AOwner;
      s->Currency = ACode;
    };
    FTab->OnMainCurrencyChangeComplete = [s](QObject*) { s->Log << QStringLiteral("currency complete"); };
  }

  QString Chosen(const QString& AGroup) const
  {
    const TsxHyperlink* link = FTab->ChosenLink(AGroup);
    return link ? link->text() : QStringLiteral("<none>");
  }

  TsxSettings S;
  std::unique_ptr<QWidget> FParent;
  // Only a raw pointer is kept; the page is destroyed with FParent.
  TsxAppSettingsTab* FTab = nullptr; // owned by the parent
};

// --- what the page shows --------------------------------------------------------------------------

struct TsxShowCase
{
  // Name labels the failure output. The five fields after it are the getters' answers, and the
  // rest are the texts the page is expected to show for them.
  const char* Name;
  TsxMoneyAccountingMode Mode;
  TsxCurrencyDisplayMode Display;
  const char* Currency;
  TsxPeriodControllerOptions Options;
  // expected
  const char* ModeLink;
  const char* DisplayLink;
  const char* PastLink;
  const char* FutureLink;
  const char* ForthcomingLink;
  const char* StartYear;
  const char* StartYearLink;
  const char* CurrencyLabel;
  const char* RateSource;
};

// Each row shows how the page displays a value. A start year of 0 reads as unset, like 1900, while
// 1901 is already shown as a year with the other link text. A lower-case code is shown as given. A
// currency with no known source leaves only the prefix of the rate-source text.
const TsxShowCase cShowCases[] = {
  {"a new file", TsxMoneyAccountingMode::macmSimple, TsxCurrencyDisplayMode::cudmWhenNeeded, "RUB",
   {TsxChoice::dapercMid, TsxChoice::dapercMid, TsxChoice::dapercMid, 1900}, "Простой учет", "По значению", "10 лет",
   "1 год", "с декабря", "Не задано", " задать ", "RUB", "Источник курсов валют: Центральный Банк России"},
  {"an unset start year of 0", TsxMoneyAccountingMode::macmAdvanced, TsxCurrencyDisplayMode::cudmFull, "uah",
   {TsxChoice::dapercMin, TsxChoice::dapercMax, TsxChoice::dapercMin, 0}, "Расширенный учет", "Всегда",
   "С начала учета", "Не отображать", "не добавлять", "Не задано", " задать ", "uah",
   "Источник курсов валют: Национальный Банк Украины"},
  {"a start year set", TsxMoneyAccountingMode::macmAdvanced, TsxCurrencyDisplayMode::cudmNoChange, "EUR",
   {TsxChoice::dapercMax, TsxChoice::dapercMin, TsxChoice::dapercMax, 2015}, "Расширенный учет", "Никогда", "3 года",
   "3 года", "с октября", "2015", " изменить ", "EUR", "Источник курсов валют: Европейский Центральный Банк"},
  {"the first year after 1900", TsxMoneyAccountingMode::macmSimple, TsxCurrencyDisplayMode::cudmWhenNeeded, "GBP",
   {TsxChoice::dapercMid, TsxChoice::dapercMid, TsxChoice::dapercMid, 1901}, "Простой учет", "По значению", "10 лет",
   "1 год", "с декабря", "1901", " изменить ", "GBP", "Источник курсов валют: "},
  {"a lower-case code", TsxMoneyAccountingMode::macmSimple, TsxCurrencyDisplayMode::cudmWhenNeeded, "cad",
   {TsxChoice::dapercMid, TsxChoice::dapercMid, TsxChoice::dapercMid, 1900}, "Простой учет", "По значению", "10 лет",
   "1 год", "с декабря", "Не задано", " задать ", "cad", "Источник курсов валют: Центральный Банк Канады"},
};

TEST_F(AppSettingsTabFixture, ShowsTheLabelsAndHighlightsOfTheValuesItsGettersAnswer)
{
  // One page serves every row. Each pass resets S and wires again, so the page must refresh from
  // newly set getters, not only from the first ones.
  for (const TsxShowCase& c : cShowCases) {
    S = TsxSettings();
    S.Mode = c.Mode;
    S.Display = c.Display;
    S.Currency = c.Currency;
    S.Options = c.Options;
    Wire();
    EXPECT_EQ(Chosen(cMode), QString::fromUtf8(c.ModeLink)) << c.Name;
    EXPECT_EQ(Chosen(cDisplay), QString::fromUtf8(c.DisplayLink)) << c.Name;
    EXPECT_EQ(Chosen(cPast), QString::fromUtf8(c.PastLink)) << c.Name;
    EXPECT_EQ(Chosen(cFuture), QString::fromUtf8(c.FutureLink)) << c.Name;
    EXPECT_EQ(Chosen(cForthcoming), QString::fromUtf8(c.ForthcomingLink)) << c.Name;
    EXPECT_EQ(FTab->StartYearLabel()->text(), QString::fromUtf8(c.StartYear)) << c.Name;
    EXPECT_EQ(FTab->SetStartYearLink()->text(), QString::fromUtf8(c.StartYearLink)) << c.Name;
    EXPECT_EQ(FTab->AccountingCurrencyLabel()->text(), QString::fromUtf8(c.CurrencyLabel)) << c.Name;
    EXPECT_EQ(FTab->RateSourceText(), QString::fromUtf8(c.RateSource)) << c.Name;
    // Every other link of a group is plain white.
    for (const QString& group : {cMode, cDisplay, cPast, cFuture, cForthcoming})
      for (const TsxHyperlink* link : FTab->GroupLinks(group)) {
        // The chosen link is skipped because it carries the highlight; only the others are
        // compared with the page colour.
        if (link != FTab->ChosenLink(group)) {
          EXPECT_EQ(link->Color(), sxColor::ToQColor(TsxAppSettingsTab::cPageColor)) << c.Name;
        }
      }
  }
}

TEST_F(AppSettingsTabFixture, AnUnsetStartYearIsReportedAs1900AndTheDialogOffersLastYear)
{
  // Start year 0 is stored, yet the page reports 1900 for it through PeriodControllerOptions.
  S.Options.StartYear = 0;
  Wire();
  EXPECT_EQ(FTab->PeriodControllerOptions().StartYear, 1900);
  S.DialogYear = 2021;
  FTab->SelectStartYear();
  // With no start year set, the dialog is offered the year before today's: if the clock's year is
  // Y, the offer is Y − 1.
  EXPECT_EQ(S.ProposedYear, sxClock::Today().year() - 1);
  EXPECT_EQ(FTab->StartYearLabel()->text(), QStringLiteral("2021"));
  EXPECT_EQ(FTab->SetStartYearLink()->text(), QStringLiteral(" изменить "));
  // A year set is offered as it is.
  FTab->SelectStartYear();
  EXPECT_EQ(S.ProposedYear, 2021);
}

TEST_F(AppSettingsTabFixture, TheGettersShowTheirFirstAnswersWithoutReportingThem)
{
  Wire();
  // Setting the getters fills the page without calling any "switched", "changed" or "request"
  // handler. On failure the log is printed joined with commas.
  EXPECT_TRUE(S.Log.isEmpty()) << S.Log.join(QStringLiteral(", ")).toStdString();
  // After wiring, the content's height is the class constant cContentHeight.
  EXPECT_EQ(FTab->TotalHeight(), TsxAppSettingsTab::cContentHeight);
}

// --- choices -------------------------------------------------------------------------------------------

TEST_F(AppSettingsTabFixture, EachChoiceIsRequestedThenReportedInOrder)
{
  Wire();
  // A period click asks first and reports after. The page then highlights the clicked link, which
  // shows it read the stored value back.
  FTab->PeriodLink(cPast, TsxChoice::dapercMax)->Click();
  EXPECT_EQ(S.Log, QStringList({"periods request", "periods changed"}));
  EXPECT_EQ(S.Options.PastYears, TsxChoice::dapercMax);
  EXPECT_EQ(Chosen(cPast), QStringLiteral("С начала учета"));

  S.Log.clear();
  S.DialogYear = 2019;
  // Clicking the link runs the same path as SelectStartYear: dialog, start-year request, periods
  // request, periods changed, then completion last.
  FTab->SetStartYearLink()->Click();
  EXPECT_EQ(S.Log, QStringList({"year dialog", "start year request 2019", "periods request", "periods changed",
                                "start year complete"}));
  EXPECT_EQ(S.Options.StartYear, 2019);

  S.Log.clear();
  // DialogCurrency is still the default USD and the current currency is RUB, so this is a real
  // change and every step runs.
  FTab->SelectMainCurrency();
  EXPECT_EQ(S.Log, QStringList({"currency dialog", "currency request USD", "currency change USD", "currency complete"}));
  EXPECT_EQ(FTab->AccountingCurrencyLabel()->text(), QStringLiteral("USD"));
  // The rate-source text follows the new currency with no other call.
  EXPECT_EQ(FTab->RateSourceText(), QStringLiteral("Источник курсов валют: ФРБ США"));

  S.Log.clear();
  FTab->SimpleModeLink()->Click();
  FTab->CurrencyDisplayFullLink()->Click();
  // The log records the enum values cast to int: here 0 for the simple mode and 2 for the full
  // display.
  EXPECT_EQ(S.Log, QStringList({"mode switched 0", "display switched 2"}));
  EXPECT_EQ(Chosen(cMode), QStringLiteral("Простой учет"));
  EXPECT_EQ(Chosen(cDisplay), QStringLiteral("Всегда"));
}

// The rate lists follow the party that quotes in the new main currency: the page hands its
// owner with the request and with the change, the one a fresh open of the file takes.
TEST_F(AppSettingsTabFixture, AChangeOfTheMainCurrencyHandsTheOwnerThatQuotesInIt)
{
  // Each case's currency differs from the one before it, from RUB to USD and on to the final RUB
  // after BYN. Every pass is therefore a real change that logs one owner at the request and one at
  // the change.
  Wire();
  const struct
  {
    const char* Currency;
    const char* Owner;
  } cases[] = {{"USD", "USA"}, {"EUR", "EUR"}, {"KZT", "KAZ"}, {"UAH", "UKR"}, {"BYN", "BLR"}, {"RUB", "RUS"}};
  for (const auto& c : cases) {
    // The trace adds the currency to each failure so a wrong owner shows which case it came from.
    SCOPED_TRACE(c.Currency);
    S.Owners.clear();
    S.DialogCurrency = c.Currency;
    FTab->SelectMainCurrency();
    EXPECT_EQ(S.Owners, QByteArrayList({c.Owner, c.Owner}));
  }
}

// Every choice below equals what is already in effect. The dialogs still open, but nothing is
// requested or reported.
TEST_F(AppSettingsTabFixture, AChoiceAlreadyInEffectAsksNothing)
{
  Wire();
  FTab->PeriodLink(cFuture, TsxChoice::dapercMid)->Click();
  FTab->AdvancedModeLink()->Click();
  FTab->CurrencyDisplayWhenNeededLink()->Click();
  // The lower-case "rub" counts as the current "RUB", so no currency request follows the dialog.
  S.DialogCurrency = QByteArrayLiteral("rub");
  FTab->SelectMainCurrency();
  S.DialogYear = 1900;
  // The stored year is already 1900 by default; setting it here states the match with DialogYear
  // outright.
  S.Options.StartYear = 1900;
  FTab->SelectStartYear();
  EXPECT_EQ(S.Log, QStringList({"currency dialog", "year dialog"}));
}

// A refused request leaves the page and the settings as they were.
struct TsxRefusalCase
{
  // Refuse sets one refusal flag on the settings; Choose makes one choice on the page that this
  // flag should stop.
  const char* Name;
  void (*Refuse)(TsxSettings&);
  void (*Choose)(TsxAppSettingsTab&);
};

// The two start-year rows refuse the same choice at different steps: at its own request and at the
// periods request that follows it.
const TsxRefusalCase cRefusalCases[] = {
  {"past years", [](TsxSettings& S) { S.RefusePeriods = true; },
   [](TsxAppSettingsTab& T) { T.PeriodLink(cPast, TsxChoice::dapercMin)->Click(); }},
  {"forthcoming year", [](TsxSettings& S) { S.RefusePeriods = true; },
   [](TsxAppSettingsTab& T) { T.PeriodLink(cForthcoming, TsxChoice::dapercMax)->Click(); }},
  {"start year at its own request", [](TsxSettings& S) { S.RefuseStartYear = true; },
   [](TsxAppSettingsTab& T) { T.SelectStartYear(); }},
  {"start year at the periods request", [](TsxSettings& S) { S.RefusePeriods = true; },
   [](TsxAppSettingsTab& T) { T.SelectStartYear(); }},
  {"main currency", [](TsxSettings& S) { S.RefuseCurrency = true; }, [](TsxAppSettingsTab& T) { T.SelectMainCurrency(); }},
  {"accounting mode", [](TsxSettings& S) { S.RefuseMode = true; },
   [](TsxAppSettingsTab& T) { T.SimpleModeLink()->Click(); }},
};

TEST_F(AppSettingsTabFixture, ARefusedRequestChangesNothingOnThePageOrInTheSettings)
{
  for (const TsxRefusalCase& c : cRefusalCases) {
    // SetUp builds a fresh page and parent for each case; assigning the new parent destroys the
    // previous page.
    SetUp();
    S = TsxSettings();
    // A set start year gives the label a concrete "2010" to check afterwards.
    S.Options.StartYear = 2010;
    Wire();
    c.Refuse(S);
    // The snapshot is taken after Refuse, so the refusal flag is in both before and S, and only
    // the choice's effects are compared.
    const TsxSettings before = S;
    const QStringList chosen = {Chosen(cMode), Chosen(cDisplay), Chosen(cPast), Chosen(cFuture), Chosen(cForthcoming)};
    c.Choose(*FTab);
    EXPECT_EQ(S.Mode, before.Mode) << c.Name;
    EXPECT_EQ(S.Currency, before.Currency) << c.Name;
    EXPECT_EQ(S.Options.PastYears, before.Options.PastYears) << c.Name;
    EXPECT_EQ(S.Options.FutureYears, before.Options.FutureYears) << c.Name;
    EXPECT_EQ(S.Options.Forthcoming, before.Options.Forthcoming) << c.Name;
    EXPECT_EQ(S.Options.StartYear, before.Options.StartYear) << c.Name;
    EXPECT_EQ(QStringList({Chosen(cMode), Chosen(cDisplay), Chosen(cPast), Chosen(cFuture), Chosen(cForthcoming)}),
              chosen)
      << c.Name;
    EXPECT_EQ(FTab->StartYearLabel()->text(), QStringLiteral("2010")) << c.Name;
    EXPECT_EQ(FTab->AccountingCurrencyLabel()->text(), QStringLiteral("RUB")) << c.Name;
    EXPECT_FALSE(S.Log.contains(QStringLiteral("periods changed"))) << c.Name;
    // The default dialog answer is USD, so this entry would appear only if the currency refusal
    // were passed over.
    EXPECT_FALSE(S.Log.contains(QStringLiteral("currency change USD"))) << c.Name;
    EXPECT_FALSE(S.Log.contains(QStringLiteral("start year complete"))) << c.Name;
  }
}

TEST_F(AppSettingsTabFixture, ScrollingMovesEveryControlByTheScrollOnce)
{
  Wire();
  // The page must own a scroll controller before a bar can drive it.
  ASSERT_NE(FTab->ScrollController(), nullptr);
  auto* bar = new QScrollBar(Qt::Vertical, FParent.get());
  // The bar is a child of FParent, so it is destroyed with the page's parent.
  FTab->SetVertScroller(bar);
  FParent->show();
  FTab->show();
  FTab->resize(600, 400);
  // The page is resized smaller than its content before the update, so the bar can take the value
  // 100 set below.
  FTab->UpdateScrollers(true);
  const QPoint before = FTab->SimpleModeLink()->pos();
  bar->setValue(100);
  // The link moves up by exactly 100. Moving by twice the scroll, or not at all, fails here, and
  // the client rect's top follows the same offset.
  EXPECT_EQ(FTab->SimpleModeLink()->pos(), before - QPoint(0, 100));
  EXPECT_EQ(FTab->GetClientRect().top(), -100);
  // Scrolling back to 0 must return the link to where it started, with no drift left.
  bar->setValue(0);
  EXPECT_EQ(FTab->SimpleModeLink()->pos(), before);
}

// --- the shared bars ------------------------------------------------------------------------------

// The page's own two bars, as the page container hands them over: each step below is one thing
// the container or another page does to them.
struct TsxSharedBars
{
  QScrollBar* Horz;
  QScrollBar* Vert;
  TsxAppSettingsTab* Tab;

  // Hands both bars to the page and updates them, as the container does when the page takes the
  // bars back.
  void Attach() const
  {
    Tab->SetHorzScroller(Horz);
    Tab->SetVertScroller(Vert);
    Tab->UpdateScrollers(true);
  }
  // Passing null takes both bars away; the bars themselves stay alive under FParent.
  void Detach() const
  {
    Tab->SetHorzScroller(nullptr);
    Tab->SetVertScroller(nullptr);
  }
  // What another page leaves in the bars while it has them.
  void MoveElsewhere(int AX, int AY) const
  {
    Horz->setValue(AX);
    Vert->setValue(AY);
  }
};

struct TsxHandOverCase
{
  const char* Name;
  void (*Steps)(const TsxSharedBars& ABars);
};

// The cases differ in whether BeginUpdate/EndUpdate surrounds the detach, the outside move and the
// reattach, and in whether the bars come back at all.
const TsxHandOverCase cHandOverCases[] = {
  {"left and handed back inside an update",
   [](const TsxSharedBars& B) {
     B.Tab->BeginUpdate();
     B.Detach();
     B.MoveElsewhere(40, 300);
     B.Attach();
     B.Tab->EndUpdate();
   }},
  {"handed back outside an update after another page reset the bars",
   [](const TsxSharedBars& B) {
     B.Detach();
     B.MoveElsewhere(0, 0);
     B.Attach();
   }},
  {"the update ends before the bars come back",
   [](const TsxSharedBars& B) {
     B.Tab->BeginUpdate();
     B.Detach();
     B.Tab->EndUpdate();
     B.MoveElsewhere(0, 0);
     B.Attach();
   }},
  {"the bars move while the page is inside an update",
   [](const TsxSharedBars& B) {
     B.Tab->BeginUpdate();
     B.MoveElsewhere(30, 250);
     B.Tab->EndUpdate();
   }},
  {"taken away while the page is shown", [](const TsxSharedBars& B) { B.Detach(); }},
};

// Whatever the order in which the bars are taken away, moved elsewhere and handed back, every
// child stands where the bars' positions say, and scrolling afterwards still moves them all.
TEST_F(AppSettingsTabFixture, TheControlsStandWhereTheSharedBarsSayAfterEveryHandOver)
{
  // Each case starts on a fresh page with new bars, so a misplacement from one case cannot carry
  // into the next.
  for (const TsxHandOverCase& c : cHandOverCases) {
    SetUp();
    Wire();
    auto* horz = new QScrollBar(Qt::Horizontal, FParent.get());
    auto* vert = new QScrollBar(Qt::Vertical, FParent.get());
    const TsxSharedBars bars{horz, vert, FTab};
    FParent->show();
    FTab->show();
    FTab->resize(600, 400);
    // Right after attaching, both positions are at their start, so the positions recorded next are
    // taken as each child's unscrolled place.
    bars.Attach();
    // Every child's place at the top left of the content.
    std::vector<std::pair<QWidget*, QPoint>> home;
    // Every QWidget child of the page is recorded, not only the links, so no control can be left
    // behind by a scroll.
    for (QObject* child : FTab->children())
      if (auto* control = qobject_cast<QWidget*>(child))
        home.emplace_back(control, control->pos());
    // Requires more than 30 controls, so the check cannot pass on a page with hardly any children.
    ASSERT_GT(home.size(), 30u);
    const auto expectInPlace = [&](const char* AWhen) {
      // Each child should stand at its recorded place minus the page's current positions. For
      // example, a child recorded at (20,500) with scroll (50,200) must be at (-30,300).
      const QPoint scroll(FTab->HorzPosition(), FTab->VertPosition());
      int misplaced = 0;
      for (const auto& [control, pos] : home)
        if (control->pos() != pos - scroll)
          ++misplaced;
      EXPECT_EQ(misplaced, 0) << c.Name << ", " << AWhen << ": at " << scroll.x() << "," << scroll.y()
                              << " the first option link stands at " << FTab->SimpleModeLink()->pos().x() << ","
                              << FTab->SimpleModeLink()->pos().y();
    };

    // The bars are attached here, so moving them scrolls the page; the assert confirms the page
    // took the value.
    bars.MoveElsewhere(50, 200);
    ASSERT_EQ(FTab->VertPosition(), 200) << c.Name;
    expectInPlace("scrolled");
    c.Steps(bars);
    expectInPlace("after the hand-over");
    // The case that ends detached has no vertical scroller, so scrolling again is checked only
    // when the page got its bars back.
    if (FTab->GetVertScroller()) {
      vert->setValue(120);
      horz->setValue(10);
      ASSERT_EQ(FTab->VertPosition(), 120) << c.Name;
      expectInPlace("scrolled again");
    }
  }
}

} // namespace
