// The balance link: its text by the rule (fact only, fact / plan, the currency display
// modes, negative values, zero), and the link kept current over a category of the money
// control as operations come and plans are switched on.

#include "pages/sxMoneyLink.h"

#include "core/sxDisplaySettingsController.h"
#include "core/sxExceptions.h"
#include "core/sxGlobalInstruments.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxTestDate.h"
#include "pages/sxBindManager.h"
#include "pages/sxEventRelays.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using DO = TsxDecimalValueDisplayOption;
using CM = TsxCurrencyDisplayMode;

const QString cNbsp(QChar(0x00A0));

TEST(MoneyLinkText, TheTextFollowsTheValuesThePlansAndTheDisplaySettings)
{
  const struct
  {
    const char* Name;
    double Fact;
    double Plan;
    bool ShowPlan;
    TsxDecimalValueDisplayOptions Options;
    CM Mode;
    QString Text;
  } cases[] = {
    {"fact only", 1500, 2000, false, {}, CM::cudmWhenNeeded, "1" + cNbsp + "500 RUB"},
    {"fact / plan", 1500, 2000, true, {}, CM::cudmWhenNeeded, "1" + cNbsp + "500 RUB / 2" + cNbsp + "000 RUB"},
    {"cents when needed", 10.5, 0, false, {}, CM::cudmWhenNeeded, "10,50 RUB"},
    {"whole", 10.5, 7.25, true, {}, CM::cudmNoChange, "11 RUB / 7 RUB"},
    {"full", 10, 7, true, {}, CM::cudmFull, "10,00 RUB / 7,00 RUB"},
    {"negative", -250.75, -100, true, {}, CM::cudmWhenNeeded, "-250,75 RUB / -100 RUB"},
    {"positive sign", 5, -5, true, {DO::ndoShowPositiveSign}, CM::cudmWhenNeeded, "+5 RUB / -5 RUB"},
    {"zero", 0, 0, false, {}, CM::cudmWhenNeeded, "0 RUB"},
    {"zero hidden", 0, 5, false, {DO::ndoHideZero}, CM::cudmWhenNeeded, ""},
    {"zero fact beside a plan still shows", 0, 5, true, {DO::ndoHideZero}, CM::cudmWhenNeeded, "0 RUB / 5 RUB"},
    {"both zero hidden", 0, 0, true, {DO::ndoHideZero}, CM::cudmWhenNeeded, ""},
  };
  for (const auto& c : cases) {
    sxMoneyLinkText::TsxInputs inputs;
    inputs.Fact = c.Fact;
    inputs.Plan = c.Plan;
    inputs.ShowPlan = c.ShowPlan;
    inputs.Options = c.Options;
    inputs.Mode = c.Mode;
    inputs.CurrencyCode = QStringLiteral("RUB");
    EXPECT_EQ(sxMoneyLinkText::Compose(inputs), c.Text) << c.Name;
  }
}

TEST(MoneyLinkText, PrefixAndSuffixWrapEveryTextButAHiddenZero)
{
  sxMoneyLinkText::TsxInputs inputs;
  inputs.Fact = 3;
  inputs.CurrencyCode = QStringLiteral("USD");
  inputs.Prefix = QStringLiteral("Итого: ");
  inputs.Suffix = QStringLiteral(".");
  EXPECT_EQ(sxMoneyLinkText::Compose(inputs), QStringLiteral("Итого: 3 USD."));
  inputs.Fact = 0;
  inputs.Options = {DO::ndoHideZero};
  EXPECT_EQ(sxMoneyLinkText::Compose(inputs), QString());
}

TEST(MoneyLinkText, OnlyThePlanPartIsDrawnInThePlanColour)
{
  EXPECT_EQ(sxMoneyLinkText::FactPartLength(QStringLiteral("5 RUB / 7 RUB")), 8);
  EXPECT_EQ(sxMoneyLinkText::FactPartLength(QStringLiteral("5 RUB")), -1);
}

class MoneyLinkTest : public testing::Test
{
protected:
  void SetUp() override
  {
    Control = TsxCustomGrid::Create<TsxMoneyControl>(&Window);
    Control->SetPeriodController(&Period);
    Control->SetPlanController(&Plan);
    Control->ClearGrid();
    TsxGridLoadGuard(*Control, TsxGridLoadGuard::glpConfig, Control, QString()).Commit();
    Source = TsxCustomGrid::Create<TsxMoneyOperations>(&Window);
    Source->SetPeriodController(&Period);
    Source->ClearGrid();
    ASSERT_TRUE(TsxBindManager::BindTo(Control, Source));
    const TsxAppointment appointment{"CFOOD", QStringLiteral("Продукты")};
    Food = dynamic_cast<TsxMoneyControlCategoryRow*>(
      Control->GetRow(Control->AddNewRow(&appointment, Control->Expenses()->Kind(0))));
    Food->SetID(QUuid::createUuid());
    Food->SetTitle(QStringLiteral("Продукты"));
    Link = new TsxMoneyLink(&Window);
  }
  void TearDown() override
  {
    delete Link;
    Source->teardown();
    Control->teardown();
    delete Source;
    delete Control;
    TsxBindManager::Reset();
    sxEventRelays::Reset();
  }

  void AddOperation(double ASum, bool APlan = false)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = Food->ID();
    info.AccountID = Account;
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.OperationDate = sxTest::Date(Period.CurrentPeriodValue(), 3, 5);
    info.Sum = ASum;
    info.IsPlan = APlan;
    ASSERT_NE(Source->AddOperation(info), nullptr);
  }

  QString Main() const { return sxConstants::GlobalCurrencyList().MainCurrencyAbbr(); }

  QWidget Window;
  TsxPeriodController Period;
  TsxPlanController Plan;
  TsxMoneyControl* Control = nullptr;
  TsxMoneyOperations* Source = nullptr;
  TsxMoneyControlCategoryRow* Food = nullptr;
  TsxMoneyLink* Link = nullptr;
  const QUuid Account = QUuid::createUuid();
};

TEST_F(MoneyLinkTest, TheLinkShowsTheCategorysTotalsInTheMainCurrencyAndFollowsEveryChange)
{
  AddOperation(100);
  AddOperation(150, true);
  // The row names no currency: the main one is shown.
  ASSERT_TRUE(Food->CurrencyID().isNull());
  Link->SetCategory(Food);
  EXPECT_EQ(Link->CurrencyAbbr(), Main());
  EXPECT_EQ(Link->LabelText(), "100 " + Main());

  // Operations written later reach the text, without a word from anyone.
  AddOperation(23.5);
  EXPECT_EQ(Link->LabelText(), "123,50 " + Main());

  // Plans switched on in the controller reach the link; switched off in the link, they go
  // off in the controller too (and so in every grid that shares it).
  Link->SetPlanController(&Plan);
  Plan.SetShowPlan(true);
  EXPECT_TRUE(Link->ShowPlan());
  EXPECT_EQ(Link->LabelText(), "123,50 " + Main() + " / 150 " + Main());
  Link->SetShowPlan(false);
  EXPECT_FALSE(Plan.ShowPlan());
  EXPECT_EQ(Link->LabelText(), "123,50 " + Main());

  // The display settings decide the decimals.
  TsxDisplaySettingsController settings;
  Link->SetDisplaySettings(&settings);
  settings.SetCurrencyDisplayMode(TsxCurrencyDisplayMode::cudmNoChange);
  EXPECT_EQ(Link->text(), "124 " + Main());
  Link->SetDisplaySettings(nullptr);
}

// A burst of changes sets the text at once but sizes the link once, when the event loop runs:
// the link then fits its last text.
TEST_F(MoneyLinkTest, ABurstOfChangesSizesTheLinkOnceToItsLastText)
{
  AddOperation(1);
  Link->SetCategory(Food);
  for (int i = 0; i < 50; ++i)
    QCoreApplication::processEvents();
  const int narrow = Link->width();
  for (int i = 0; i < 20; ++i) {
    AddOperation(100000 + i);
    ASSERT_EQ(Link->LabelText().isEmpty(), false);
  }
  EXPECT_EQ(Link->width(), narrow) << "no resize while the burst runs";
  for (int i = 0; i < 50; ++i)
    QCoreApplication::processEvents();
  EXPECT_GT(Link->width(), narrow);
  EXPECT_GE(Link->width(), Link->sizeHint().width()) << Link->text().toStdString();
}

// A link that nobody paints or asks (a tab's header that showed nothing yet, so took no room)
// still comes to show its last figure once a burst of changes is over; a link that goes while
// its figure is on the way takes nothing with it.
TEST_F(MoneyLinkTest, ALinkNobodyPaintsShowsTheLastFigureOfABurst)
{
  Link->SetCategory(Food);
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  ASSERT_FALSE(Link->isVisible());
  const QString before = Link->text();
  for (int i = 0; i < 1000; ++i)
    AddOperation(1);
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  const QString shown = Link->text();
  EXPECT_NE(shown, before);
  EXPECT_EQ(Link->FactValue(), 1000);
  EXPECT_EQ(shown, Link->LabelText());

  AddOperation(7);
  delete Link;
  Link = nullptr;
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
  auto values = sxCategoryValuesOf(Food);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->TotalFact()->Value(), 1007);
}

TEST_F(MoneyLinkTest, AnUnknownCurrencyCodeIsRefusedAndTheCurrencyStays)
{
  Link->SetCategory(Food);
  const QUuid before = Link->CurrencyID();
  EXPECT_THROW(Link->SetCurrencyCode("XXQ"), EsxException);
  EXPECT_EQ(Link->CurrencyID(), before);
  EXPECT_EQ(Link->CurrencyAbbr(), Main());
  Link->SetCurrencyCode(QByteArray());
  EXPECT_TRUE(Link->CurrencyID().isNull());
}

TEST_F(MoneyLinkTest, ALinkThatGoesFirstLeavesNothingBehindInTheGraph)
{
  AddOperation(100);
  Link->SetCategory(Food);
  EXPECT_EQ(Link->FactValue(), 100);
  delete Link;
  Link = nullptr;
  // The totals still change and are read without reaching the link.
  AddOperation(5);
  auto values = sxCategoryValuesOf(Food);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->TotalFact()->Value(), 105);
}

TEST_F(MoneyLinkTest, AGridClearedUnderTheLinkLeavesItWithoutSummands)
{
  AddOperation(100);
  Link->SetCategory(Food);
  EXPECT_EQ(Link->FactValue(), 100);
  Control->ClearGrid();
  EXPECT_EQ(Link->FormulaObject()->ChildCount(), 0);
  Link->SetCategory(nullptr);
}

} // namespace
