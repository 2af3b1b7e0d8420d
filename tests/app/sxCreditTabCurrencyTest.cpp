// A loan's tab over the real money pages while the main currency changes through the service
// the settings page uses: the debt the chart paints last is the debt the header shows, in the
// header's currency (a rouble loan, one repaid partly in dollars, one repaid in dollars at the
// cash's rate, before and after a change to the dollar with "Нет" and back); and a tab left
// open through a change ("Нет" and "Да", a rouble and a dollar loan) shows every figure as a
// tab opened afresh on the same data shows it, and as one opened after a save and a load.

#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyAppManager.h"

#include "charts/sxChartDataRows.h"
#include "charts/sxChartValues.h"
#include "charts/sxCustom2DPeriodicChart.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGrid.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "pages/sxBindManager.h"
#include "pages/sxBurndownGrid.h"
#include "pages/sxCreditTab.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxToggleView.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using MOT = TsxMoneyOperationType;
const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

using sxTest::Date;

QUuid Global(const char* ACode)
{
  return sxConstants::GlobalCurrencyList().GetCurrency(ACode)->ID();
}

// Everything a credit tab shows: the header's caption, currency and values, every cell of the
// burndown grid, the chart's values, and the amounts of the tab's list with their titles.
struct TsxCreditTabPicture
{
  QString Caption;
  QByteArray Currency;
  double Fact = 0;
  double Plan = 0;
  std::vector<double> Grid;
  std::vector<double> ChartFact;
  std::vector<double> ChartPlan;
  std::vector<QString> ListTitles;
  std::vector<double> ListAmounts;
  // Every figure of the loan's row in the portfolio
  std::vector<double> Portfolio;
  // The currency of an operation started from a cell of the grid
  QUuid NewOperationCurrency;
};

// The first difference between two pictures, or nothing.
std::string Difference(const TsxCreditTabPicture& A, const TsxCreditTabPicture& B)
{
  std::ostringstream out;
  const auto same = [](double X, double Y) { return std::fabs(X - Y) <= 1e-6 * (1 + std::fabs(Y)); };
  const auto values = [&](const char* AName, const std::vector<double>& X, const std::vector<double>& Y) {
    if (X.size() != Y.size()) {
      out << AName << ": " << X.size() << " values against " << Y.size() << "\n";
      return;
    }
    for (std::size_t i = 0; i < X.size(); ++i)
      if (!same(X[i], Y[i])) {
        out << AName << " #" << i << ": " << X[i] << " against " << Y[i] << "\n";
        return;
      }
  };
  if (A.Caption != B.Caption)
    out << "caption: \"" << A.Caption.toStdString() << "\" against \"" << B.Caption.toStdString() << "\"\n";
  if (A.Currency != B.Currency)
    out << "currency: " << A.Currency.toStdString() << " against " << B.Currency.toStdString() << "\n";
  if (!same(A.Fact, B.Fact) || !same(A.Plan, B.Plan))
    out << "header: " << A.Fact << " / " << A.Plan << " against " << B.Fact << " / " << B.Plan << "\n";
  values("burndown grid", A.Grid, B.Grid);
  values("chart fact", A.ChartFact, B.ChartFact);
  values("chart plan", A.ChartPlan, B.ChartPlan);
  if (A.ListTitles != B.ListTitles)
    out << "list titles differ\n";
  values("list amounts", A.ListAmounts, B.ListAmounts);
  values("the loan in the portfolio", A.Portfolio, B.Portfolio);
  if (A.NewOperationCurrency != B.NewOperationCurrency)
    out << "a new operation from a cell: " << A.NewOperationCurrency.toString().toStdString() << " against "
        << B.NewOperationCurrency.toString().toStdString() << "\n";
  return out.str();
}

class CreditTabCurrencyTest : public testing::Test
{
protected:
  void SetUp() override
  {
    TsxFiles::Clear();
    Folder = sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Data")) + QLatin1Char('/');
    QDir().mkpath(Folder);
    Open();
    ASSERT_TRUE(Manager->CreateNewFile());
    Year = Pages->GetPeriodController()->Year();
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    auto* cash = portfolio->AccountCurrents()->DefaultItem();
    ASSERT_NE(cash, nullptr);
    if (cash->ID().isNull())
      cash->SetID(QUuid::createUuid());
    CashID = cash->ID();
    TsxCustomRow* movement = Pages->MoneyControl()->Movement()->Loans()->Consumer();
    if (movement->ID().isNull())
      movement->SetID(QUuid::createUuid());
    MovementID = movement->ID();
    LoanID = AddUserRow(portfolio->Credits()->Consumer(), QStringLiteral("Автокредит"), "RUB");
  }
  // As the user adds a holding: a row of its own under AParent, in ACurrency.
  QUuid AddUserRow(TsxCustomRow* AParent, const QString& ATitle, const char* ACurrency)
  {
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    TsxAppointment kind;
    kind.Name = AParent->Appointment() + ":UserDefined:" + QUuid::createUuid().toByteArray(QUuid::Id128);
    auto* row =
      dynamic_cast<TsxConfigurableMoneyCategoryRow*>(portfolio->GetRow(portfolio->AddNewRow(&kind, AParent)));
    EXPECT_NE(row, nullptr);
    if (!row)
      return {};
    row->SetUserbyAdded(true);
    if (TsxCategoryRowConfig* config = row->UserConfig())
      config->SetHidden(false);
    row->SetUserDefinedTitle(ATitle);
    row->SetTitle(row->UserDefinedTitle());
    row->Loaded();
    if (row->ID().isNull())
      row->SetID(QUuid::createUuid());
    row->SetCurrencyID(Global(ACurrency));
    return row->ID();
  }
  void TearDown() override
  {
    Close();
    TsxFiles::Clear();
    auto& global = sxConstants::GlobalCurrencyList();
    global.SetDefaultOwner("RUS");
    global.SetMainCurrency(global.GetCurrency("RUB"));
    sxConstants::GlobalMetalList().SetDefaultOwner("RUS");
  }

  void Open()
  {
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->resize(1000, 700);
    Pages->SetFileFolder(Folder);
    Pages->SetConfigFileName(QStringLiteral("iCurrentUserData.idt"));
    Pages->SetDataFileName(QStringLiteral("iCurrentUserData.idt"));
    Manager = std::make_unique<TsxMoneyAppManager>(nullptr, Pages.get());
    Manager->init();
  }
  void Close()
  {
    Manager.reset();
    Pages.reset();
    TsxBindManager::Reset();
  }
  void SaveAndReload()
  {
    Manager->Save(cAllParts);
    Close();
    TsxFiles::Clear();
    Open();
    Manager->Load(cAllParts);
    ASSERT_TRUE(Pages->DataLoadOK());
  }

  // A receipt (positive) or a repayment (negative) of the loan into or out of the rouble cash;
  // ACharge is the interest part, in the operation's currency.
  // ALoanRate: the rate into the loan's currency, when it is not the cash's (ARate).
  void AddLoanOperation(int AMonth, double ARoubles, double ACharge = 0, const char* ACurrency = "RUB",
                        double ARate = 1, double ALoanRate = 0)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = ARoubles >= 0 ? MOT::mtpPortfolioIncPos : MOT::mtpPortfolioDecPos;
    info.CategoryID = MovementID;
    info.AccountID = CashID;
    info.PortfolioCategoryID = LoanID;
    info.OperationDate = Date(Year, AMonth, 10);
    info.CurrencyID = Global(ACurrency);
    info.CurrencySum = ARoubles / ARate;
    info.Sum = info.AccSum = info.TransferSum = ARoubles;
    info.CurrencyRate = info.AccRate = info.TransferRate = ARate;
    if (ALoanRate > 0) {
      info.TransferRate = ALoanRate;
      info.TransferSum = info.CurrencySum * ALoanRate;
    }
    info.ChargeCurrencySum = ACharge;
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  }

  TsxMoneyCategoryRow* Loan() const { return dynamic_cast<TsxMoneyCategoryRow*>(Pages->Portfolio()->RowByID(LoanID)); }
  TsxCreditTab* Tab() const
  {
    const int index = Pages->IndexOfCategoryTabByID(LoanID);
    return index < 0 ? nullptr : dynamic_cast<TsxCreditTab*>(Pages->GetTabInfo(index).PageContainer.data());
  }
  // The loan's tab open (or found), in front, on its chart.
  TsxCreditTab* OpenTab()
  {
    const int index = TsxCreditTab::OpenTab(Pages.get(), Loan());
    EXPECT_GE(index, 0);
    Pages->SetActivePage(index);
    Deliver();
    TsxCreditTab* tab = Tab();
    if (tab)
      tab->Toggles()->GetItemByName(TsxCustomSmartTab::DiagramView)->SetIsToggled(true);
    Deliver();
    return tab;
  }
  void CloseTab()
  {
    if (const int index = Pages->IndexOfCategoryTabByID(LoanID); index >= 0)
      Pages->RemoveTab(index);
    Deliver();
  }
  static void Deliver()
  {
    for (int i = 0; i < 10; ++i)
      QCoreApplication::processEvents();
  }

  // As the settings page changes it, another page shown in front meanwhile; then the loan's tab is shown
  // again when it is open. ASwitch: the user answers "Да" (the operations are switched to the
  // new currency), else "Нет" (converted at ARate).
  void ChangeMainCurrency(const char* ACode, double ARate, const char* AOwner, bool ASwitch = false)
  {
    // The pages here have no settings page of their own: the main table stands for it.
    Pages->SetActivePage(0);
    ASSERT_EQ(Pages->ActiveMoneyPage(), TsxMoneyPage::mpgMoneyControl);
    Deliver();
    auto* service = Manager->Supports<IsxMainCurrencyService>();
    ASSERT_NE(service, nullptr);
    service->MainCurrencyChange(nullptr, ACode, ASwitch, ARate, AOwner);
    Deliver();
    ASSERT_EQ(service->GetMainCurrency(), QByteArray(ACode));
    if (const int tab = Pages->IndexOfCategoryTabByID(LoanID); tab >= 0)
      Pages->SetActivePage(tab);
    Deliver();
  }

  // The debt the chart paints last: the running sum of its fact values.
  static double ChartDebt(TsxCreditTab* ATab)
  {
    TsxChartDataRows* rows = ATab->BurndownChart()->DataRows();
    if (rows->Count() == 0)
      return NAN;
    TsxRealValuesCollection* facts = rows->GetDataRows(0)->FactValues();
    return facts->GetRollUpValues(facts->Count() - 1);
  }

  TsxCreditTabPicture Picture(TsxCreditTab* ATab) const
  {
    TsxCreditTabPicture result;
    TsxMoneyLink* link = ATab->BalanceLabel();
    result.Caption = link->LabelText();
    result.Currency = link->CurrencyCode();
    result.Fact = link->FactValue();
    result.Plan = link->PlanValue();
    TsxBurndownGrid* grid = ATab->BurndownGrid();
    for (int r = 0; r < grid->RowCount(); ++r)
      for (int c = 0; c < grid->ColCount(); ++c)
        if (TsxCustomNode* node = grid->GetGridNode(c, r))
          result.Grid.push_back(node->Value());
    TsxMoneyOperationInfo started;
    grid->GetCategoryInfoByNode(grid->CreditSumDec()->GetNode(grid->Columns()->PeriodFactCol(5)), started);
    result.NewOperationCurrency = started.CurrencyID;
    TsxChartDataRows* rows = ATab->BurndownChart()->DataRows();
    for (int i = 0; i < rows->Count(); ++i) {
      TsxChartDataRow* row = rows->GetDataRows(i);
      for (int v = 0; v < row->FactValues()->Count(); ++v)
        result.ChartFact.push_back(row->FactValues()->GetValues(v)->Value());
      for (int v = 0; v < row->PlanValues()->Count(); ++v)
        result.ChartPlan.push_back(row->PlanValues()->GetValues(v)->Value());
    }
    if (TsxMoneyCategoryRow* loan = Loan())
      for (int c = 0; c < loan->NodesCount(); ++c)
        if (TsxCustomNode* node = loan->GetNode(c))
          result.Portfolio.push_back(node->Value());
    TsxFilteredMoneyOperations* list = ATab->Operations();
    TsxMoneyOperationsGridColumns* cols = list->Columns();
    for (TsxVisualCol* col : {cols->CurFactSumms(), cols->CurPlanSumms()}) {
      if (!col || !col->Visible())
        continue;
      // The first row is the header: its title names the currency.
      for (int r = 0; r < list->RowCount(); ++r)
        if (TsxCustomNode* node = list->NodeIn(list->GetRow(r), col)) {
          if (r == 0)
            result.ListTitles.push_back(node->Text());
          else
            result.ListAmounts.push_back(node->Value());
        }
    }
    return result;
  }

  // A change of the main currency, and the currency the loan's header shows after it.
  struct TsxMainCurrencyStep
  {
    const char* Name;
    const char* Code;
    bool Switch; // "Да": the operations are switched to the new currency; "Нет": converted
    double Rate;
    const char* Owner;
    const char* Shown;
  };
  void ExpectOpenTabFollows(const std::vector<TsxMainCurrencyStep>& AChanges);
  void ExpectThePrincipalRepaidThroughAConversion(const char* ALoanCurrency, double ADebt);

  // The chart's last point is the header's debt, in the currency expected.

  void ExpectChartEndsAtTheHeadersDebt(const char* AStage, const char* ACurrency, double ADebt)
  {
    SCOPED_TRACE(AStage);
    TsxCreditTab* tab = Tab();
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->BurndownChart(), nullptr);
    TsxMoneyLink* link = tab->BalanceLabel();
    EXPECT_EQ(link->CurrencyCode(), QByteArray(ACurrency));
    EXPECT_NEAR(std::fabs(link->FactValue()), ADebt, 1e-6);
    EXPECT_NEAR(ChartDebt(tab), ADebt, 1e-6);
  }

  QString Folder;
  std::unique_ptr<TsxMoneyPages> Pages;
  std::unique_ptr<TsxMoneyAppManager> Manager;
  int Year = 0;
  QUuid CashID, MovementID, LoanID;
};

} // namespace

// The header's debt and the chart's last point: one debt in one currency, for a rouble loan
// repaid in roubles and for one repaid partly in dollars (with an interest part in dollars, and
// at a rate of the cash's that is not the loan's), before a change of the main currency, after
// a change to the dollar with "Нет" and back.
TEST_F(CreditTabCurrencyTest, TheChartEndsAtTheDebtTheHeaderShowsInTheHeadersCurrency)
{
  struct Case
  {
    const char* Name;
    std::function<void()> Add;
    double Debt;
  };
  // Each case adds to the loan of the case before.
  const Case cases[] = {
    {"repaid in roubles",
     [this] {
       AddLoanOperation(3, 120000);
       AddLoanOperation(6, -11000, 1000);
     },
     120000 - 10000},
    // 100 $ at 80 with 10 $ of interest (800 roubles)
    {"repaid partly in dollars", [this] { AddLoanOperation(7, -8000, 10, "USD", 80); }, 120000 - 10000 - 7200},
    // The rouble cash gives 8 000 roubles for the 100 $; the loan's own rate would make them
    // 8 100: the loan, kept in the cash's currency, takes what the cash gave.
    {"repaid in dollars at the cash's rate", [this] { AddLoanOperation(8, -8000, 0, "USD", 80, 81); },
     120000 - 10000 - 7200 - 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CloseTab();
    c.Add();
    ASSERT_NE(OpenTab(), nullptr);
    ExpectChartEndsAtTheHeadersDebt("opened", "RUB", c.Debt);
    ChangeMainCurrency("USD", 0.0125, "USA");
    ExpectChartEndsAtTheHeadersDebt("the dollar made main, the tab open", "RUB", c.Debt);
    CloseTab();
    ASSERT_NE(OpenTab(), nullptr);
    ExpectChartEndsAtTheHeadersDebt("the dollar made main, the tab opened again", "RUB", c.Debt);
    ChangeMainCurrency("RUB", 80, "RUS");
    ExpectChartEndsAtTheHeadersDebt("the rouble main again", "RUB", c.Debt);
  }
}

// A tab left open while the main currency changes shows what a tab opened afresh on the same
// data shows, and so does one opened after a save and a load, each step of AChanges in turn.
void CreditTabCurrencyTest::ExpectOpenTabFollows(const std::vector<TsxMainCurrencyStep>& AChanges)
{
  ASSERT_NE(OpenTab(), nullptr);
  for (const TsxMainCurrencyStep& step : AChanges) {
    SCOPED_TRACE(step.Name);
    ChangeMainCurrency(step.Code, step.Rate, step.Owner, step.Switch);
    ASSERT_NE(Tab(), nullptr);
    const TsxCreditTabPicture open = Picture(Tab());
    CloseTab();
    ASSERT_NE(OpenTab(), nullptr);
    const TsxCreditTabPicture fresh = Picture(Tab());
    ASSERT_FALSE(fresh.Grid.empty());
    ASSERT_FALSE(fresh.ListAmounts.empty());
    ASSERT_FALSE(fresh.Portfolio.empty());
    EXPECT_EQ(Difference(open, fresh), "") << "the tab left open, against one opened afresh";
    EXPECT_EQ(fresh.Currency, QByteArray(step.Shown));
    EXPECT_NEAR(ChartDebt(Tab()), std::fabs(fresh.Fact), 1e-6);
    SaveAndReload();
    ASSERT_NE(OpenTab(), nullptr);
    EXPECT_EQ(Difference(Picture(Tab()), fresh), "") << "after a save and a load, against the fresh tab";
  }
}

// "Нет": the rouble loan becomes foreign and shows its roubles; the interest a dollar
// repayment paid counts in roubles in a cell the change of the main currency moved.
TEST_F(CreditTabCurrencyTest, ATabOpenThroughAConversionOfTheMainCurrencyShowsWhatAFreshOneShows)
{
  AddLoanOperation(3, 120000);
  AddLoanOperation(6, -11000, 1000);
  AddLoanOperation(7, -8000, 10, "USD", 80);
  AddLoanOperation(9, -11000, 1000);
  ExpectOpenTabFollows({{"\"Нет\" to the dollar", "USD", false, 0.0125, "USA", "RUB"},
                        {"\"Нет\" back to the rouble", "RUB", false, 80, "RUS", "RUB"}});
}

// "Нет" with a dollar loan: foreign at first, it is in the main currency after the change and
// shows it; a repayment in roubles pays interest the loan counts in the main currency.
TEST_F(CreditTabCurrencyTest, ATabOfADollarLoanOpenThroughAConversionShowsWhatAFreshOneShows)
{
  Loan()->SetCurrencyID(Global("USD"));
  AddLoanOperation(3, 120000, 0, "USD", 80, 1);
  AddLoanOperation(6, -12000, 15, "USD", 80, 1);
  AddLoanOperation(7, -8000, 800, "RUB", 1, 0.0125);
  ExpectOpenTabFollows({{"\"Нет\" to the dollar", "USD", false, 0.0125, "USA", "USD"},
                        {"\"Нет\" back to the rouble", "RUB", false, 80, "RUS", "USD"}});
}

// "Да": the loan and its rouble operations go over to the dollar, and back; a repayment made
// in dollars stays in dollars, and counts on the loan as one in the loan's own currency at
// once, as after a save and a load.
TEST_F(CreditTabCurrencyTest, ATabOpenThroughASwitchOfTheMainCurrencyShowsWhatAFreshOneShows)
{
  AddLoanOperation(3, 120000);
  AddLoanOperation(6, -11000, 1000);
  // 100 $ at 80 with 10 $ of interest
  AddLoanOperation(7, -8000, 10, "USD", 80);
  AddLoanOperation(9, -11000, 1000);
  ExpectOpenTabFollows({{"\"Да\" to the dollar", "USD", true, 1, "USA", "USD"},
                        {"\"Да\" back to the rouble", "RUB", true, 1, "RUS", "RUB"}});
}

// A loan repaid in a currency that is neither its own nor the account's, with an interest part:
// the loan comes down by the principal, the payment at the loan's rate less the interest's share
// of it, in the header, at the chart's last point and in the portfolio; so after a save and a
// load, and through a change of the main currency with "Нет" and back.
void CreditTabCurrencyTest::ExpectThePrincipalRepaidThroughAConversion(const char* ALoanCurrency, double ADebt)
{
  const auto expectDebt = [&](const char* AStage) {
    ASSERT_NE(OpenTab(), nullptr);
    ExpectChartEndsAtTheHeadersDebt(AStage, ALoanCurrency, ADebt);
    auto* portfolio = dynamic_cast<TsxPortfolioControlGrid*>(Loan()->OwnerGrid()->GetInstance());
    ASSERT_NE(portfolio, nullptr);
    EXPECT_NEAR(std::fabs(portfolio->NodeIn(Loan(), portfolio->PortfolioColumns()->CurrentAmount())->Value()), ADebt,
                1e-6)
      << AStage << ": the portfolio";
  };
  expectDebt("opened");
  SaveAndReload();
  expectDebt("after a save and a load");
  ChangeMainCurrency("USD", 0.0125, "USA");
  expectDebt("the dollar made main with \"Нет\"");
  SaveAndReload();
  expectDebt("the dollar main, after a save and a load");
  ChangeMainCurrency("RUB", 80, "RUS");
  expectDebt("the rouble main again");
  SaveAndReload();
  expectDebt("the rouble main again, after a save and a load");
}

// 8 000 roubles are 100 $ of the loan, 800 of them interest: 90 $ of principal.
TEST_F(CreditTabCurrencyTest, ADollarLoanRepaidInRoublesWithInterestComesDownByThePaymentAtItsRate)
{
  Loan()->SetCurrencyID(Global("USD"));
  AddLoanOperation(3, 120000, 0, "USD", 80, 1);
  AddLoanOperation(7, -8000, 800, "RUB", 1, 0.0125);
  ExpectThePrincipalRepaidThroughAConversion("USD", 1500 - 90);
}

// 110 $ are 8 800 roubles of the loan, 10 $ of them interest: 8 000 roubles of principal. The
// rouble is a third currency of the repayment once the dollar is the main one.
TEST_F(CreditTabCurrencyTest, ARoubleLoanRepaidFromADollarCardComesDownByThePrincipalUnderEitherMainCurrency)
{
  AddLoanOperation(3, 120000);
  const QUuid card = AddUserRow(Pages->Portfolio()->AccountCurrents()->DebitCard(), QStringLiteral("Карта"), "USD");
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MOT::mtpPortfolioDecPos;
  info.CategoryID = MovementID;
  info.AccountID = card;
  info.PortfolioCategoryID = LoanID;
  info.OperationDate = Date(Year, 7, 10);
  info.CurrencyID = Global("USD");
  info.CurrencySum = info.AccSum = -110;
  info.AccRate = 1;
  info.Sum = info.TransferSum = -8800;
  info.CurrencyRate = info.TransferRate = 80;
  info.ChargeCurrencySum = 10;
  ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  ExpectThePrincipalRepaidThroughAConversion("RUB", 120000 - 8000);
}

// A dollar loan in a rouble file: under either choice of the header's balance menu the header,
// the chart's last point and the burndown grid's debt at the year's end show one debt in one
// currency, the loan's in dollars or the portfolio's rate times it in roubles; and so again
// after switching back.
TEST_F(CreditTabCurrencyTest, HeaderChartAndGridShowTheDebtInTheCurrencyChosen)
{
  Loan()->SetCurrencyID(Global("USD"));
  AddLoanOperation(3, 120000, 0, "USD", 80, 1); // 1 500 $
  AddLoanOperation(6, -8800, 10, "USD", 80, 1); // 110 $, 10 $ of them interest
  const double debt = 1500 - 100;
  TsxCreditTab* tab = OpenTab();
  ASSERT_NE(tab, nullptr);
  auto* portfolio = dynamic_cast<TsxPortfolioControlGrid*>(Loan()->OwnerGrid()->GetInstance());
  ASSERT_NE(portfolio, nullptr);
  const double rate = portfolio->NodeIn(Loan(), portfolio->PortfolioColumns()->Rate())->Value();
  ASSERT_GT(rate, 1);
  struct Case
  {
    const char* Name;
    TsxAccountingCurrency Choice;
    const char* Currency;
    double Debt;
  };
  const Case cases[] = {
    {"opened, in the loan's currency", TsxAccountingCurrency::acrAccountCurrency, "USD", debt},
    {"in the main currency", TsxAccountingCurrency::acrMainCurrency, "RUB", debt * rate},
    {"back in the loan's currency", TsxAccountingCurrency::acrAccountCurrency, "USD", debt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    tab->SetAccCurrency(c.Choice);
    Deliver();
    ExpectChartEndsAtTheHeadersDebt(c.Name, c.Currency, c.Debt);
    TsxBurndownGrid* grid = tab->BurndownGrid();
    TsxCustomNode* yearEnd = grid->NodeIn(grid->CreditSummary(), grid->Columns()->YearTotals());
    ASSERT_NE(yearEnd, nullptr);
    EXPECT_EQ(yearEnd->Text(), TsxCustomNode::FormatNodeValue(c.Debt, yearEnd->ValueType(), yearEnd->ValueDisplayOptions(),
                                                              grid->DisplaySettings()));
  }
}
