// The earlier years' totals through a conversion of the main currency ("Нет"), on the real money
// pages over a data file: the main table's "По всем годам" of the year shown adds the totals the
// file keeps for the other years, and after the change each of them is the sum of the converted
// operations it stands for (not the old total times the rate), also after a save and a fresh
// open, and back again; so is the all-years view's, which carries in the years before the
// first it shows, with the change made in either view, and the two views agree.

#include "sxSequencePages.h"

#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxCurrencyOwners.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxPatchMainCurrency.h"
#include "persistence/sxPatchPages.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <pugixml.hpp>

namespace {

using MOT = TsxMoneyOperationType;

using sxTest::Date;

QUuid Currency(const char* ACode)
{
  return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID();
}

class CurrencyYearsTest : public testing::Test
{
protected:
  void SetUp() override { Open(); }
  void TearDown() override
  {
    sxSequencePages::Close(Pages);
    TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
    global.SetDefaultOwner("RUS");
    global.SetMainCurrency(global.GetCurrency("RUB"));
    sxConstants::GlobalMetalList().SetDefaultOwner("RUS");
  }
  void Open()
  {
    Pages = sxSequencePages::Make(QStringLiteral("years.xml"), 800, 600, FDialog);
    Pages->LoadConfig(Pages->DataFilePathName());
    Pages->LoadData(Pages->DataFilePathName());
    ASSERT_TRUE(Pages->DataLoadOK());
    Year = Pages->GetPeriodController()->Year();
    if (AllYears)
      ShowAllYears(true);
  }
  void SaveAndReopen()
  {
    sxSequencePages::SaveAndClose(Pages);
    Open();
  }
  // The all-years view over the year shown and the three before it, or the year alone, as the
  // year list shows it: the data saved, the range and the period changed, the data read again.
  void ShowAllYears(bool AAllYears)
  {
    const QString file = Pages->DataFilePathName();
    Pages->SaveConfig(file);
    Pages->SaveData(file);
    TsxFiles::FlushBuffers();
    TsxPeriodController* periods = Pages->GetPeriodController();
    periods->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(AAllYears ? Year - 3 : Year),
                            TsxDateRoutines::LastDateOfAYear(Year));
    periods->SetCurrentPeriodValue(AAllYears ? -1 : Year);
    ASSERT_EQ(periods->AllYearsMode(), AAllYears);
    Pages->LoadData(file);
    ASSERT_TRUE(Pages->DataLoadOK());
    AllYears = AAllYears;
  }
  // The main currency changed by a conversion at ARate, as the main currency service does it:
  // the lists first, then the converting patcher over the pages and the data file.
  void Convert(const QByteArray& ACode, double ARate)
  {
    TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
    TsxCurrencyList* own = Pages->Portfolio()->Currencies();
    const TsxCurrency* old = own ? own->MainCurrency() : global.MainCurrency();
    ASSERT_NE(old, nullptr);
    const QByteArray oldCode = old->Code();
    const QUuid oldID = old->ID();
    const QUuid newID = global.GetCurrency(ACode)->ID();
    const QByteArray owner = sxConstants::QuotingOwnerOf(ACode);
    global.SetDefaultOwner(owner);
    global.SetMainCurrency(global.GetCurrency(ACode));
    if (own) {
      own->SetDefaultOwner(owner);
      own->SetMainCurrency(own->GetCurrency(ACode));
    }
    Pages->EnsureHistoryLoaded();
    TsxPatcher_ConvertMainCurrency patcher(oldCode, ARate, newID, oldID, ACode);
    patcher.SetDataFileName(Pages->DataFilePathName());
    const std::unique_ptr<IsxPatchPages> pages = sxSequencePages::PatchView(*Pages);
    Pages->BeginUpdate();
    const std::uint32_t version = patcher.PatchTarget(TsxPatchTarget{pages.get(), nullptr});
    Pages->EndUpdate();
    ASSERT_NE(version, 0u);
    Pages->MoneyControl()->FullRecalc();
  }
  // The operation as the operation dialog books it: an income on the job to the cash.
  TsxMoneyOperationInfo Income(int AYear, const char* ACurrency, double AAmount, double ARate) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = Job;
    info.AccountID = Cash;
    info.OperationType = MOT::mtpIncomes;
    info.OperationDate = Date(AYear, 5, 10);
    info.CurrencyID = Currency(ACurrency);
    info.CurrencySum = AAmount;
    info.CurrencyRate = ARate;
    info.Sum = info.AccSum = AAmount * ARate;
    info.AccRate = ARate;
    return info;
  }
  // The job's "По всем годам", in the view shown.
  double JobAllYears() const
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    return control->RowByID(Job)->GetNode(control->Columns()->AllYearsTotals()->GetIndex())->Value();
  }
  // The job's figure of a year in the all-years view.
  double JobInYear(int AYear) const
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    return control->RowByID(Job)->GetNode(control->Columns()->PeriodCol(false, Date(AYear, 1, 1)))->Value();
  }
  // The year total the data file keeps for the job, as the program keeps it once that year was
  // shown.
  void KeepYearTotal(int AYear, double AFact)
  {
    TsxXMLDocument document = sxNewXMLDocument();
    ASSERT_TRUE(TsxFiles::LoadFrom(document, File));
    pugi::xml_node temporal =
      document->document_element().child("MoneyControlData").child("OperationsSummary").child("TemporalData");
    ASSERT_TRUE(temporal);
    const QByteArray id = sxGUIDRoutines::GUIDToAnsiString(Job);
    // The program writes the ID in its own letters: the row is found by the GUID.
    pugi::xml_node category;
    for (pugi::xml_node c = temporal.child("Category"); c && !category; c = c.next_sibling("Category"))
      if (sxGUIDRoutines::TextToGUID(QByteArray(c.attribute("ID").value())) == Job)
        category = c;
    if (!category) {
      category = temporal.append_child("Category");
      category.append_attribute("ID").set_value(id.constData());
    }
    pugi::xml_node totals = category.append_child("TotalsOfYear");
    totals.append_attribute("Year").set_value(AYear);
    totals.append_attribute("FactValue").set_value(AFact);
    totals.append_attribute("PlanValue").set_value(0);
    TsxFiles::SaveTo(document, File);
    TsxFiles::Clear();
  }

  std::unique_ptr<TsxMoneyPages> Pages;
  int Year = 0;
  bool AllYears = false;
  QUuid Job;
  QUuid Cash;
  QString File;

private:
  std::function<void(TsxMoneyOperationInfo&)> FDialog;
};

} // namespace

// One income of 100 $ in the year before (at 60 ₽/$) and one of 1 000 ₽ in the year shown;
// RUB → USD at 0,0125 and back at 80: "По всем годам" is the sum of the converted operations.
TEST_F(CurrencyYearsTest, TheEarlierYearsTotalsAreTheSumsOfTheConvertedOperations)
{
  // A category of its own under the job's incomes: a row with no rows under it keeps its totals.
  TsxMoneyControl* control = Pages->MoneyControl();
  Job = sxSequencePages::UserRow(control, control->Incomes()->JobIncomes(), QStringLiteral("Премия"));
  Cash = sxSequencePages::UserRow(Pages->Portfolio(), Pages->Portfolio()->AccountCurrents()->Cash(),
                                  QStringLiteral("Наличные"));
  TsxMoneyOperationInfo now = Income(Year, "RUB", 1000, 1);
  Pages->Operations()->NewOperationRequest(now);
  ASSERT_NE(Pages->HystOps()->AddOperation(Income(Year - 1, "USD", 100, 60)), nullptr);
  File = Pages->DataFilePathName();
  sxSequencePages::SaveAndClose(Pages);
  KeepYearTotal(Year - 1, 6000);
  Open();
  ASSERT_NEAR(JobAllYears(), 7000, 1e-9);

  struct Step
  {
    const char* Code;
    double Rate;
    double AllYears;
  };
  // There the dollars are dollars and the roubles 12,50 $; back the dollars are the 6 000 ₽
  // the rouble account took.
  const Step steps[] = {{"USD", 0.0125, 112.5}, {"RUB", 80, 7000}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Code);
    Convert(step.Code, step.Rate);
    EXPECT_NEAR(JobAllYears(), step.AllYears, 1e-9);
    SaveAndReopen();
    EXPECT_NEAR(JobAllYears(), step.AllYears, 1e-9) << "after a save and a fresh open";
    ShowAllYears(true);
    EXPECT_NEAR(JobAllYears(), step.AllYears, 1e-9) << "in the all-years view";
    ShowAllYears(false);
  }
}

// The all-years view shows the year shown and the three before it: 1 000 ₽ a year before and
// 500 ₽ in the year shown; 100 $ at 60 ₽/$ five years before is carried in from the total the
// file keeps. RUB → USD at 0,0125 made in the all-years view, back at 80 made in the year view:
// the carried-in total is the dollars the operation took, not 6 000 ₽ times the rate, in both
// views, also after a save and a fresh open.
TEST_F(CurrencyYearsTest, TheAllYearsViewCarriesInTheSumsOfTheConvertedOperations)
{
  TsxMoneyControl* control = Pages->MoneyControl();
  Job = sxSequencePages::UserRow(control, control->Incomes()->JobIncomes(), QStringLiteral("Премия"));
  Cash = sxSequencePages::UserRow(Pages->Portfolio(), Pages->Portfolio()->AccountCurrents()->Cash(),
                                  QStringLiteral("Наличные"));
  TsxMoneyOperationInfo now = Income(Year, "RUB", 500, 1);
  Pages->Operations()->NewOperationRequest(now);
  ASSERT_NE(Pages->HystOps()->AddOperation(Income(Year - 1, "RUB", 1000, 1)), nullptr);
  ASSERT_NE(Pages->HystOps()->AddOperation(Income(Year - 5, "USD", 100, 60)), nullptr);
  File = Pages->DataFilePathName();
  sxSequencePages::SaveAndClose(Pages);
  KeepYearTotal(Year - 1, 1000);
  KeepYearTotal(Year - 5, 6000);
  Open();
  ASSERT_NEAR(JobAllYears(), 7500, 1e-9);
  ShowAllYears(true);
  ASSERT_NEAR(JobInYear(Year - 1), 1000, 1e-9);
  ASSERT_NEAR(JobAllYears(), 7500, 1e-9);

  struct Step
  {
    const char* Code;
    double Rate;
    bool AllYears; // the view the change is made in
    double YearBefore, Total;
  };
  // There the roubles are 12,50 $ and 6,25 $, the dollars 100 $; back the dollars are the
  // 6 000 ₽ the rouble account took.
  const Step steps[] = {{"USD", 0.0125, true, 12.5, 118.75}, {"RUB", 80, false, 1000, 7500}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Code);
    ShowAllYears(step.AllYears);
    Convert(step.Code, step.Rate);
    EXPECT_NEAR(JobAllYears(), step.Total, 1e-9) << (step.AllYears ? "all years" : "the year");
    SaveAndReopen();
    EXPECT_NEAR(JobAllYears(), step.Total, 1e-9) << "after a save and a fresh open";
    ShowAllYears(!step.AllYears);
    EXPECT_NEAR(JobAllYears(), step.Total, 1e-9) << "in the other view";
    ShowAllYears(true);
    EXPECT_NEAR(JobInYear(Year - 1), step.YearBefore, 1e-9);
  }
}
