// Loan repayments read from a small data file (tests/data/loan-repayment-rates.xml), some kept
// without a rate or at the rate 0 as an older file or another program keeps them: the main
// table's loans' expense of each month, each loan's tab (the principal and the interest repaid,
// the debt) and the independent model read every record alike, and still do after a save and a
// fresh load; the save keeps each operation's rate as the file gave it.

#include "sxFigureComparisons.h"
#include "sxHoldingTabsModel.h"
#include "sxSequencePages.h"
#include "sxTabComparisons.h"

#include "core/sxFile.h"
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

// The repayments of the sample as the model reads a record: a loan kept in the operation's
// currency moves by the operation's own amounts, one kept in the main currency by its amounts
// in the main currency; the interest counts in the main currency at the record's rate.
std::vector<TsxHoldingOperation> ModelOperations()
{
  pugi::xml_document sample;
  EXPECT_TRUE(sample.load_file(Sample().toLocal8Bit().constData()));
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
        const double rate = RecordRate(Number(operation, "CurrencyRate"), currency.isNull() || currency == Rouble,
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
  // The sample's operations in place of the file's.
  void TakeSampleOperations()
  {
    pugi::xml_document sample;
    ASSERT_TRUE(sample.load_file(Sample().toLocal8Bit().constData()));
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

} // namespace sxLoanRepaymentRates
