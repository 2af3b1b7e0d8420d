// Loan repayments read from a small data file (tests/data/loan-repayment-rates.xml), some kept
// without a rate or at the rate 0 as an older file or another program keeps them: the main
// table's loans' expense of each month, each loan's tab (the principal and the interest repaid,
// the debt) and the independent model read every record alike, and still do after a save and a
// fresh load; the save keeps each operation's rate as the file gave it. The same repayments a
// year before the one shown: the loans' expense carried in follows them over the totals a file
// kept from before, and a total their interest makes past what a file reads back is left out
// of the file, which opens again.

#include "sxFigureComparisons.h"
#include "sxHoldingTabsModel.h"
#include "sxSequencePages.h"
#include "sxTabComparisons.h"

#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "grid/sxPeriodController.h"
#include "core/sxGUIDRoutines.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxCreditTab.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxToggleView.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <array>
#include <map>
#include <set>
#include <sstream>

namespace sxLoanRepaymentRates {

using namespace sxModel;

QUuid Id(const char* AText)
{
  return QUuid::fromString(QLatin1String(AText));
}

// The rows and currencies the file names.
const QUuid Rouble = Id("{E80B67AB-0E2D-47A6-90D9-8B9783F31391}");
const QUuid Dollar = Id("{BC029C12-7D23-4CB2-ABE6-737491D99600}");
const QUuid Cash = Id("{ACC00000-0000-0000-0000-000000000001}");
const QUuid RoubleLoan = Id("{10A00000-0000-0000-0000-000000000001}");
const QUuid DollarLoan = Id("{10A00000-0000-0000-0000-000000000002}");
const QUuid Movement = Id("{30E00000-0000-0000-0000-000000000001}");

const char* const SampleName = "loan-repayment-rates.xml";

QString Sample()
{
  return QStringLiteral(TALLYRA_TEST_DATA "/") + QLatin1String(SampleName);
}

double Number(const pugi::xml_node& AOperation, const char* AName)
{
  return AOperation.attribute(AName).as_double();
}

// The repayments of ASample as the model reads a record: a loan kept in the operation's
// currency moves by the operation's own amounts, one kept in the main currency by its amounts
// in the main currency; the interest counts in the main currency at the record's rate. With
// AKeptRateOnly at the rate the record keeps (0 when it keeps none), as the program counted a
// record before one without a rate took the rate its amounts make.
std::vector<TsxHoldingOperation> ModelOperations(const pugi::xml_document& ASample, bool AKeptRateOnly = false)
{
  const pugi::xml_document& sample = ASample;
  std::vector<TsxHoldingOperation> result;
  for (const pugi::xml_node period : sample.document_element()
                                       .child("MoneyControlData")
                                       .child("OperationsDetails")
                                       .child("TemporalData")
                                       .children("Period"))
    for (const pugi::xml_node category : period.children("Category"))
      for (const pugi::xml_node operation : category.children("Operation")) {
        TsxHoldingOperation op;
        op.ID = Id(operation.attribute("OperationID").value());
        op.Move = operation.attribute("OperationType").as_int() == 4 ? TsxHoldingMove::Receive : TsxHoldingMove::Repay;
        op.Account = Id(operation.attribute("AccountID").value());
        op.Holding = Id(operation.attribute("PortfolioCategoryID").value());
        op.Year = period.attribute("Year").as_int();
        op.Month = operation.attribute("Month").as_int();
        op.Day = operation.attribute("Day").as_int();
        const QUuid currency = Id(operation.attribute("CurrencyID").value());
        const double rate = AKeptRateOnly
                              ? Number(operation, "CurrencyRate")
                              : RecordRate(Number(operation, "CurrencyRate"), currency.isNull() || currency == Rouble,
                                           Number(operation, "Fact"), Number(operation, "CurrencySum"));
        const QUuid loanCurrency = op.Holding == DollarLoan ? Dollar : Rouble;
        if (loanCurrency == currency) {
          op.Sum = Number(operation, "CurrencySum");
          op.Charge = Number(operation, "ChargeSum");
          op.Rate = rate;
        } else {
          op.Sum = Number(operation, "Fact");
          op.Charge = Number(operation, "ChargeSum") * rate;
        }
        result.push_back(op);
      }
  return result;
}

std::vector<TsxHoldingOperation> ModelOperations()
{
  pugi::xml_document sample;
  EXPECT_TRUE(sample.load_file(Sample().toLocal8Bit().constData()));
  return ModelOperations(sample);
}

class LoanRepaymentRatesTest : public testing::Test
{
protected:
  void SetUp() override
  {
    Open();
    MakeRows();
    sxSequencePages::SaveAndClose(Pages);
    TakeSampleOperations();
    Open();
    OpenTabs();
  }
  void TearDown() override { sxSequencePages::Close(Pages); }

  void Open()
  {
    Pages = sxSequencePages::Make(QStringLiteral("loans.xml"), 1000, 700, FDialog);
    Pages->LoadConfig(File());
    Pages->LoadData(File());
    ASSERT_TRUE(Pages->DataLoadOK());
  }
  QString File() const { return Pages ? Pages->DataFilePathName() : FFile; }

  // The rows the sample names, with its IDs: the cash account and the two loans, the dollar one
  // kept in dollars, and the movement category.
  void MakeRows()
  {
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    const auto holding = [&](TsxCustomRow* AKind, const QString& ATitle, const QUuid& AID, const QUuid& ACurrency) {
      auto* row =
        dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByID(sxSequencePages::UserRow(portfolio, AKind, ATitle)));
      ASSERT_NE(row, nullptr);
      row->SetID(AID);
      row->SetCurrencyID(ACurrency);
    };
    holding(portfolio->AccountCurrents()->Cash(), QStringLiteral("Кошелёк"), Cash, Rouble);
    holding(portfolio->Credits()->Consumer(), QStringLiteral("Кредит"), RoubleLoan, Rouble);
    holding(portfolio->Credits()->Consumer(), QStringLiteral("Кредит USD"), DollarLoan, Dollar);
    Pages->MoneyControl()->Movement()->Accounts()->Cash()->SetID(Movement);
    FFile = File();
  }
  // What a test changes in the sample before the file takes its operations.
  virtual void EditSample(pugi::xml_document& /*ASample*/) {}
  // The sample's operations in place of the file's.
  void TakeSampleOperations()
  {
    pugi::xml_document sample;
    ASSERT_TRUE(sample.load_file(Sample().toLocal8Bit().constData()));
    EditSample(sample);
    TsxXMLDocument document = sxNewXMLDocument();
    ASSERT_TRUE(TsxFiles::LoadFrom(document, FFile));
    pugi::xml_node data = document->document_element().child("MoneyControlData");
    ASSERT_TRUE(data);
    data.remove_child("OperationsDetails");
    data.append_copy(sample.document_element().child("MoneyControlData").child("OperationsDetails"));
    TsxFiles::SaveTo(document, FFile);
    TsxFiles::Clear();
  }

  TsxCreditTab* LoanTab(const QUuid& AID)
  {
    const int index = Pages->IndexOfCategoryTabByID(AID);
    return index < 0 ? nullptr : dynamic_cast<TsxCreditTab*>(Pages->GetTabInfo(index).PageContainer.data());
  }
  void OpenTabs()
  {
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    for (const QUuid& id : {RoubleLoan, DollarLoan}) {
      ASSERT_GE(TsxCreditTab::OpenTab(Pages.get(), dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByID(id))), 0);
      Pages->SetActivePage(Pages->IndexOfCategoryTabByID(id));
      Deliver();
      LoanTab(id)->Toggles()->GetItemByName(TsxCustomSmartTab::DiagramView)->SetIsToggled(true);
    }
    Pages->SetActivePage(0);
    Deliver();
  }
  static void Deliver()
  {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }

  // Every figure that differs from the model's, one a line: the main table's loans' expense
  // and the expenses' total by month, and each loan's tab.
  std::string Differences()
  {
    std::ostringstream out;
    const auto check = sxFigureComparisons::LineForEachDifference(out);
    const std::vector<TsxHoldingOperation> model = ModelOperations();
    const TsxMonthRow interest = FoldLoanInterestExpenses(model, Year);
    TsxMoneyControl* control = Pages->MoneyControl();
    for (const auto& [name, row] :
         {std::pair<std::string, TsxCustomRow*>{"the loans' expense", control->Expenses()->Loans()},
          {"the expenses", control->Expenses()}})
      for (int m = 1; m <= 12; ++m)
        check(name + " of month " + std::to_string(m),
              row->GetNode(control->Columns()->PeriodCol(false, sxTest::Date(Year, m, 1)))->Value(),
              interest.Fact[static_cast<std::size_t>(m - 1)]);
    for (const auto& [name, loan] :
         {std::pair<std::string, QUuid>{"the rouble loan's ", RoubleLoan}, {"the dollar loan's ", DollarLoan}}) {
      Pages->SetActivePage(Pages->IndexOfCategoryTabByID(loan));
      Deliver();
      sxTabComparisons::LoanTab(check, out, LoanTab(loan), FoldLoan(model, loan, Year), name);
    }
    return out.str();
  }

  std::unique_ptr<TsxMoneyPages> Pages;
  static constexpr int Year = 2024;

private:
  QString FFile;
  std::function<void(TsxMoneyOperationInfo&)> FDialog;
};

// The interest of a repayment in the main currency counts in the month's expenses whether the
// record keeps its rate or not: at 1 in roubles; in dollars at the rate the amounts make
// (8,800 roubles for 110 dollars: 80; 9,900: 90); and the rouble loan's tab takes a dollar
// repayment's interest in roubles as the expenses do.
TEST_F(LoanRepaymentRatesTest, InterestKeptWithoutARateCountsAloneInTheExpensesAndOnTheLoansTab)
{
  const std::vector<TsxHoldingOperation> model = ModelOperations();
  ASSERT_EQ(model.size(), 9u);
  const std::array<double, 12> expected = {1000, 1000, 1000, 800, 800, 900, 800, 0, 0, 0, 0, 0};
  EXPECT_EQ(FoldLoanInterestExpenses(model, Year).Fact, expected);
  EXPECT_DOUBLE_EQ(FoldLoan(model, RoubleLoan, Year).InterestRepaid.Year, 3800);
  EXPECT_DOUBLE_EQ(FoldLoan(model, DollarLoan, Year).InterestRepaid.Year, 30);

  const std::string read = Differences();
  EXPECT_TRUE(read.empty()) << "as read:\n" << read;

  sxSequencePages::SaveAndClose(Pages);
  // The save writes each rate as the file gave it: a rate of 0 is one the file does not keep.
  TsxXMLDocument saved = sxNewXMLDocument();
  ASSERT_TRUE(TsxFiles::LoadFrom(saved, File()));
  TsxFiles::Clear();
  pugi::xml_document sample;
  ASSERT_TRUE(sample.load_file(Sample().toLocal8Bit().constData()));
  std::map<QUuid, QByteArray> rates;
  for (const pugi::xpath_node node : sample.select_nodes("//Operation"))
    rates[Id(node.node().attribute("OperationID").value())] = node.node().attribute("CurrencyRate").value();
  int found = 0;
  for (const pugi::xpath_node node : saved->select_nodes("//Operation")) {
    const QUuid id = Id(node.node().attribute("OperationID").value());
    const QByteArray given = rates.at(id);
    SCOPED_TRACE(sxGUIDRoutines::GUIDToAnsiString(id).toStdString());
    EXPECT_EQ(QByteArray(node.node().attribute("CurrencyRate").value()), given == "0" ? QByteArray() : given);
    ++found;
  }
  EXPECT_EQ(found, 9);

  Open();
  OpenTabs();
  const std::string loaded = Differences();
  EXPECT_TRUE(loaded.empty()) << "after a save and a load:\n" << loaded;
}

// The sample a year earlier, so that the year shown (2024) carries its repayments in from 2023:
// the main table's totals of a year it does not show are those the file keeps, worked out again
// from the year's operations once the past years are read.
class PastYearTotalsTest : public LoanRepaymentRatesTest
{
protected:
  static constexpr int Past = Year - 1;

  void EditSample(pugi::xml_document& ASample) override
  {
    for (const pugi::xpath_node node : ASample.select_nodes("//Period"))
      node.node().attribute("Year").set_value(node.node().attribute("Year").as_int() - 1);
    FSample.reset(ASample);
  }
  // The repayment of April 2023 with an interest of 10^14 dollars at a kept rate of 2 * 10^10
  // roubles: 2 * 10^24 roubles, past what a stored total reads back as; in the file (the pages
  // closed without a save) and in the model's sample.
  void HugeAprilInterest()
  {
    if (Pages)
      sxSequencePages::Close(Pages);
    TsxXMLDocument document = sxNewXMLDocument();
    ASSERT_TRUE(TsxFiles::LoadFrom(document, File()));
    for (const pugi::xml_node root : {document->root(), FSample.root()}) {
      pugi::xml_node april = root.select_node(AprilPath).node();
      ASSERT_TRUE(april);
      april.attribute("ChargeSum").set_value("100000000000000");
      april.attribute("CurrencyRate").set_value("20000000000");
    }
    TsxFiles::SaveTo(document, File());
    TsxFiles::FlushBuffers();
    TsxFiles::Clear();
  }
  // The file opens, its operations keep the interest and the rate as given, and the carried-in
  // loans' expense is what the model makes of them, also after another save and open.
  void ExpectOpensWithTheInterestWorkedOut()
  {
    for (const char* step : {"opened", "saved and opened again"}) {
      SCOPED_TRACE(step);
      ASSERT_TRUE(Pages->DataLoadOK());
      ReadPastYears();
      EXPECT_NEAR(CarriedInLoans(), ModelInterest(), 1e-12 * ModelInterest());
      sxSequencePages::SaveAndClose(Pages);
      TsxXMLDocument saved = sxNewXMLDocument();
      ASSERT_TRUE(TsxFiles::LoadFrom(saved, File()));
      TsxFiles::Clear();
      const pugi::xml_node april = saved->select_node(AprilPath).node();
      EXPECT_STREQ(april.attribute("ChargeSum").value(), "100000000000000");
      EXPECT_STREQ(april.attribute("CurrencyRate").value(), "20000000000");
      Open();
    }
  }

  // The past years read as after the first paint, and what their read left to do done.
  void ReadPastYears()
  {
    Pages->EnsureHistoryLoaded();
    Deliver();
  }
  // The loans' expense carried in from the years not shown.
  double CarriedInLoans() const
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    return control->Expenses()->Loans()->GetNode(control->Columns()->IncomingTotals()->GetIndex())->Value();
  }
  double ModelInterest(bool AKeptRateOnly = false) const
  {
    return FoldLoanInterestExpenses(ModelOperations(FSample, AKeptRateOnly), Past).Year;
  }
  // The all-years view over the two years before the one shown, or the year alone, as the year
  // list shows it: the data saved, the period changed, the data read again.
  void ShowAllYears(bool AAllYears)
  {
    Pages->SaveConfig(File());
    Pages->SaveData(File());
    TsxFiles::FlushBuffers();
    TsxPeriodController* periods = Pages->GetPeriodController();
    periods->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(AAllYears ? Year - 2 : Year),
                            TsxDateRoutines::LastDateOfAYear(Year));
    periods->SetCurrentPeriodValue(AAllYears ? -1 : Year);
    Pages->LoadData(File());
  }
  // The loans' expense of the past year as the file keeps it, in the element of each row under
  // "Кредиты" that keeps one; how many were set.
  int KeepPastTotal(double AFact)
  {
    std::set<QUuid> loans;
    TsxMoneyControl* control = Pages->MoneyControl();
    for (int r = 0; r < control->RowListCount(); ++r)
      for (const TsxCustomRow* row = control->GetRow(r); row; row = row->GetParentRow())
        if (row == control->Expenses()->Loans())
          loans.insert(control->GetRow(r)->ID());
    sxSequencePages::SaveAndClose(Pages);
    TsxXMLDocument document = sxNewXMLDocument();
    EXPECT_TRUE(TsxFiles::LoadFrom(document, File()));
    int found = 0;
    for (const pugi::xpath_node node :
         document->select_nodes(("//OperationsSummary//TotalsOfYear[@Year='" + std::to_string(Past) + "']").c_str()))
      if (loans.count(Id(node.node().parent().attribute("ID").value()))) {
        node.node().attribute("FactValue").set_value(AFact);
        ++found;
      }
    TsxFiles::SaveTo(document, File());
    TsxFiles::FlushBuffers();
    TsxFiles::Clear();
    return found;
  }

  static constexpr const char* AprilPath = "//Operation[@OperationID='{0B000000-0000-0000-0000-000000000004}']";
  pugi::xml_document FSample;
};

// A file saved before a repayment kept without a rate counted its interest at the rate its
// amounts make keeps the interest of 2023 as 1 800 roubles (only January's and April's, which
// keep a rate): opened, the carried-in loans' expense is the interest of every repayment, as
// the model counts it, and the next save writes it so.
TEST_F(PastYearTotalsTest, TotalsKeptBeforeRatelessInterestCountedFollowTheOperationsOnOpen)
{
  ASSERT_DOUBLE_EQ(ModelInterest(true), 1800);
  ASSERT_DOUBLE_EQ(ModelInterest(), 6300);
  ShowAllYears(true);
  ShowAllYears(false);
  ASSERT_TRUE(Pages->DataLoadOK());
  ASSERT_EQ(KeepPastTotal(ModelInterest(true)), 1);
  Open();
  ReadPastYears();
  EXPECT_DOUBLE_EQ(CarriedInLoans(), ModelInterest()) << "opened";
  sxSequencePages::SaveAndClose(Pages);
  Open();
  EXPECT_DOUBLE_EQ(CarriedInLoans(), ModelInterest()) << "saved and opened again, before the past years are read";
}

// The year's totals that interest at a large kept rate makes past what a file reads back are
// written by a save in the all-years view, which shows that year: the file opens again, the
// total worked out from the operations.
TEST_F(PastYearTotalsTest, ATotalPastWhatAFileReadsBackSavedInTheAllYearsViewLeavesTheFileOpening)
{
  HugeAprilInterest();
  Open();
  ShowAllYears(true);
  ASSERT_TRUE(Pages->DataLoadOK());
  ShowAllYears(false);
  ExpectOpensWithTheInterestWorkedOut();
}

// The same total replacing the one the file keeps once the past years' operations are read, and
// written by the next save of the year shown.
TEST_F(PastYearTotalsTest, ATotalPastWhatAFileReadsBackFollowedFromTheOperationsLeavesTheFileOpening)
{
  ShowAllYears(true);
  ShowAllYears(false);
  ASSERT_EQ(KeepPastTotal(ModelInterest(true)), 1);
  HugeAprilInterest();
  Open();
  ReadPastYears();
  ASSERT_NEAR(CarriedInLoans(), ModelInterest(), 1e-12 * ModelInterest());
  sxSequencePages::SaveAndClose(Pages);
  Open();
  ExpectOpensWithTheInterestWorkedOut();
}

} // namespace sxLoanRepaymentRates
