// Writes a user's data file of N operations through the system's own API, for the end-to-end
// test to open in the real program:
//   tallyra_e2e_data_file <folder> <N> [--portfolio | --loans-funds | --dollars | --fund-gold | --comments]
// The manager makes a new file in <folder> (the built-in categories, given IDs), then N (0 too)
// operations over ten years ending with the current one go to five expense categories and the
// job incomes from the cash and the bank account, through a bare operations list and history.
// With --portfolio the file also holds a targeted loan ("Кредит на машину": taken in January of
// the current year, a repayment planned for every month after it and made in every month before
// the current one) and two deposits ("Вклад Альфа", "Вклад Бета": money brought in early in the
// year and interest earned every month since, kept in "Вклад Альфа", paid to the cash account
// from "Вклад Бета"). The kept interest goes to the capitalisation account and, as the deposit
// does not book its income to incomes, counts in no income of the main table: "Доходы" shows
// only "Вклад Бета"'s paid interest (and the N operations' incomes).
// With --loans-funds it holds instead a consumer loan ("Кредит на ремонт": taken in
// January of the current year and repaid in every month before the current one), a mutual
// fund ("Фонд Омега": bought in January, bought more of and earning an income in every month
// since) and one expense from the cash account on 20 June fifteen years before the current
// year, the file's earliest operation; the file stores no start year.
// With --dollars it holds a dollar account besides the roubles: "Наличные USD" under the cash,
// with an income of 100 $ (at 80 ₽) on 10 January of the current year, and an income of
// 10 000 ₽ to the rouble cash the same day; and a rouble deposit ("Вклад на пять лет"): 50 000 ₽
// brought in from the bank account on 5 February of the year before, 4 000 ₽ of interest kept in
// it on 5 January of the current year; beside it a dollar deposit without operations ("Вклад USD").
// With --fund-gold it holds a quoted fund ("Добрыня Никитич", 5 units bought for 10 000 ₽) and
// 10 g of gold (bought for 74 501,20 ₽), both from the cash on 15 January of the year before; the
// file's own quote lists price the unit at 2 115,04 ₽ and the gram at 7 450,16 ₽.
// With --comments it holds besides the N operations six expenses of today from the cash, each
// with a comment as a file may hold one: of one line, of two, of five, with "\r\n" line ends,
// beginning with an empty line, and with a first line too long for any column (CommentedTexts).

#include "sxBenchOperations.h"
#include "core/sxConstants.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "money/sxPortfolioCategoryRow.h"
#include "grid/sxTreeRow.h"
#include "app/sxAccountingService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxFile.h"
#include "core/sxModules.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

namespace {

const QString cFileName = QStringLiteral("iCurrentUserData.idt");

QUuid IdOf(TsxCustomRow* ARow)
{
  if (ARow->ID().isNull())
    ARow->SetID(QUuid::createUuid());
  return ARow->ID();
}

TDateTime Day(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result);
  return result;
}

// A holding of kind AKind in the main currency, shown, as a user adds one. A holding the new
// file lists already under that code (the catalogue's gold, its funds) is the one shown, as the
// funds' menu does: an appointment names one row, and a second row of it would leave the file
// two rows of one code.
QUuid AddHolding(TsxPortfolioControl* APortfolio, TsxCustomRow* AKind, const QByteArray& ACode, const QString& ATitle)
{
  const TsxAppointment appointment{AKind->Appointment() + ':' + ACode, ATitle};
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(APortfolio->RowByAppointment(appointment.Name, AKind));
  if (!row)
    row = dynamic_cast<TsxPortfolioCategoryRow*>(APortfolio->GetRow(APortfolio->AddNewRow(&appointment, AKind)));
  if (!row)
    throw std::runtime_error("no holding was added");
  row->SetVisible(true);
  if (const TsxCurrencyList* list = APortfolio->GridCurrencyList(); list && list->MainCurrency())
    row->SetCurrencyID(list->MainCurrency()->ID());
  row->SetUserbyAdded(true);
  if (TsxCategoryRowConfig* config = row->UserConfig())
    config->SetHidden(false);
  row->SetID(QUuid::createUuid());
  // Its groups open, as the user who added it left them (a new file keeps the loans collapsed).
  for (TsxCustomRow* parent = row->GetParentRow(); parent; parent = parent->GetParentRow())
    if (auto* tree = dynamic_cast<TsxTreeRow*>(parent))
      tree->SetCollapsed(false);
  APortfolio->SetDataChanged();
  return row->ID();
}

struct TsxHoldings
{
  QUuid Loan;
  std::vector<QUuid> Deposits;
  QUuid MovementCash;        // the money control's row of moves between accounts
  QUuid MovementInvestments; // ... and of moves into investments
  QUuid Interest;            // the incomes row the deposits' interest goes to
  QUuid Cash;                // the account the loan and the deposits are paid from
};

TsxMoneyOperationInfo Moved(const QUuid& AHolding, const QUuid& ACategory, const QUuid& AAccount, double ASum,
                            TDateTime ADate, bool APlan)
{
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType =
    ASum >= 0 ? TsxMoneyOperationType::mtpPortfolioIncPos : TsxMoneyOperationType::mtpPortfolioDecPos;
  info.CategoryID = ACategory;
  info.AccountID = AAccount;
  info.PortfolioCategoryID = AHolding;
  info.OperationDate = ADate;
  info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
  info.IsPlan = APlan;
  return info;
}

// The loan's and the deposits' operations, all in the shown year up to today.
std::vector<TsxMoneyOperationInfo> PortfolioOperations(const TsxHoldings& AHoldings, int AYear)
{
  const QDate today = QDate::currentDate();
  const int thisMonth = today.year() == AYear ? today.month() : 12;
  std::vector<TsxMoneyOperationInfo> infos;
  infos.push_back(Moved(AHoldings.Loan, AHoldings.MovementCash, AHoldings.Cash, 300000, Day(AYear, 1, 15), false));
  for (int month = 2; month <= 12; ++month) {
    TsxMoneyOperationInfo plan = Moved(AHoldings.Loan, AHoldings.MovementCash, AHoldings.Cash, -25000,
                                       Day(AYear, month, 10), true);
    plan.ChargeCurrencySum = 2000;
    // The rate the operation's dialog writes for a rouble repayment.
    plan.CurrencyRate = plan.AccRate = plan.TransferRate = 1;
    infos.push_back(plan);
    if (month < thisMonth) {
      TsxMoneyOperationInfo fact = plan;
      fact.OperationID = QUuid::createUuid();
      fact.IsPlan = false;
      infos.push_back(fact);
    }
  }
  for (std::size_t d = 0; d < AHoldings.Deposits.size(); ++d) {
    const QUuid& deposit = AHoldings.Deposits[d];
    const int opened = 1 + static_cast<int>(d);
    const double sum = 100000.0 / static_cast<double>(d + 1);
    infos.push_back(
      Moved(deposit, AHoldings.MovementInvestments, AHoldings.Cash, sum, Day(AYear, opened, 5), false));
    // The first deposit keeps its interest; the second pays it to the cash account.
    const QUuid& interestTo = d == 0 ? sxConstants::CapitalizationAccountID : AHoldings.Cash;
    for (int month = opened + 1; month <= thisMonth; ++month) {
      TsxMoneyOperationInfo interest =
        Moved(deposit, AHoldings.Interest, interestTo, sum * 0.01, Day(AYear, month, 5), false);
      interest.OperationType = TsxMoneyOperationType::mtpIncomes;
      infos.push_back(interest);
    }
  }
  return infos;
}

// The consumer loan's and the fund's operations in the shown year up to today, and the one
// expense fifteen years back.
std::vector<TsxMoneyOperationInfo> LoansFundsOperations(const TsxHoldings& AHoldings, const QUuid& AExpense, int AYear)
{
  const QDate today = QDate::currentDate();
  const int thisMonth = today.year() == AYear ? today.month() : 12;
  std::vector<TsxMoneyOperationInfo> infos;
  infos.push_back(Moved(AHoldings.Loan, AHoldings.MovementCash, AHoldings.Cash, 120000, Day(AYear, 1, 12), false));
  for (int month = 2; month < thisMonth; ++month) {
    TsxMoneyOperationInfo repaid =
      Moved(AHoldings.Loan, AHoldings.MovementCash, AHoldings.Cash, -10000, Day(AYear, month, 12), false);
    repaid.ChargeCurrencySum = 1000;
    infos.push_back(repaid);
  }
  const QUuid& fund = AHoldings.Deposits.front();
  infos.push_back(Moved(fund, AHoldings.MovementInvestments, AHoldings.Cash, 50000, Day(AYear, 1, 20), false));
  for (int month = 2; month <= thisMonth; ++month) {
    infos.push_back(Moved(fund, AHoldings.MovementInvestments, AHoldings.Cash, 5000, Day(AYear, month, 3), false));
    // The fund's income, put back into it: the inflow its cash-flow chart draws.
    TsxMoneyOperationInfo income =
      Moved(fund, AHoldings.Interest, sxConstants::CapitalizationAccountID, 400, Day(AYear, month, 25), false);
    income.OperationType = TsxMoneyOperationType::mtpIncomes;
    infos.push_back(income);
  }
  TsxMoneyOperationInfo old;
  old.OperationID = QUuid::createUuid();
  old.OperationType = TsxMoneyOperationType::mtpExpenses;
  old.CategoryID = AExpense;
  old.AccountID = AHoldings.Cash;
  old.OperationDate = Day(AYear - 15, 6, 20);
  old.Sum = old.AccSum = old.CurrencySum = 1500;
  infos.push_back(old);
  return infos;
}

enum class TsxMade
{
  mdOperations,
  mdPortfolio,
  mdLoansFunds,
  mdDollars,
  mdFundGold,
  mdComments
};

// The comments of the file made with --comments, one expense of today each.
const char* const CommentedTexts[] = {
  "Хлеб",
  "Подарки\nдетям",
  "Раз\nдва\nтри\nчетыре\nпять",
  "Обед\r\nс коллегами",
  "\nПосле пустой строки",
  "Очень длинная первая строка комментария, шире любой колонки списка операций на экране\nвторая",
};

// The two incomes of the dollar account's file: 100 $ to the dollar cash, 10 000 ₽ to the rouble
// one, as the operation dialog books them.
std::vector<TsxMoneyOperationInfo> DollarOperations(const QUuid& ADollars, const QUuid& ARoubles,
                                                    const QUuid& AIncomes, int AYear)
{
  const TsxCurrencyList& currencies = sxConstants::GlobalCurrencyList();
  std::vector<TsxMoneyOperationInfo> infos;
  for (const auto& [account, code, amount, rate] :
       {std::tuple{ADollars, "USD", 100.0, 80.0}, std::tuple{ARoubles, "RUB", 10000.0, 1.0}}) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = TsxMoneyOperationType::mtpIncomes;
    info.CategoryID = AIncomes;
    info.AccountID = account;
    info.OperationDate = Day(AYear, 1, 10);
    info.CurrencyID = currencies.GetCurrency(code)->ID();
    info.CurrencySum = info.AccSum = amount;
    info.CurrencyRate = rate;
    info.AccRate = 1;
    info.Sum = amount * rate;
    infos.push_back(info);
  }
  return infos;
}

void MakeDataFile(const QString& AFolder, int AN, TsxMade AMade)
{
  QDir().mkpath(AFolder);
  sxBench::TsxOperationTargets targets;
  int shownYear = 0;
  TsxHoldings holdings;
  {
    auto pages = std::make_unique<TsxMoneyPages>();
    pages->SetFileFolder(AFolder);
    pages->SetConfigFileName(cFileName);
    pages->SetDataFileName(cFileName);
    auto manager = std::make_unique<TsxMoneyAppManager>(nullptr, pages.get());
    manager->init();
    manager->CreateNewFile();
    TsxMoneyControl* control = pages->MoneyControl();
    for (int i = 0; i < 5; ++i)
      targets.Expenses.push_back(IdOf(control->Expenses()->Kind(i)));
    targets.Incomes.push_back(IdOf(control->Incomes()->JobIncomes()));
    targets.Accounts = sxBench::TwoAccounts(pages->Portfolio());
    shownYear = control->Year();
    if (AMade == TsxMade::mdDollars) {
      TsxPortfolioControl* portfolio = pages->Portfolio();
      // The new file's own "Наличные USD", as the user who types into it does; a second row of
      // that title would leave a reader of the window two to choose from.
      auto* cash = portfolio->AccountCurrents()->Cash();
      for (int i = 0; i < cash->ChildRowsCount() && holdings.Loan.isNull(); ++i)
        if (auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(cash->ChildRow(i));
            row && row->Title() == QStringLiteral("Наличные USD")) {
          row->SetVisible(true);
          if (TsxCategoryRowConfig* config = row->UserConfig())
            config->SetHidden(false);
          holdings.Loan = row->ID();
        }
      if (holdings.Loan.isNull())
        holdings.Loan =
          AddHolding(portfolio, cash, "E2EUSD", QStringLiteral("Наличные USD"));
      dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByID(holdings.Loan))
        ->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID());
      holdings.Cash = targets.Accounts[0];
      holdings.Interest = targets.Incomes[0];
      holdings.Deposits.push_back(
        AddHolding(portfolio, portfolio->Investments()->Deposits(), "E2EDEPL", QStringLiteral("Вклад на пять лет")));
      holdings.MovementInvestments = IdOf(control->Movement()->Investments());
      dynamic_cast<TsxMoneyCategoryRow*>(portfolio->RowByID(
        AddHolding(portfolio, portfolio->Investments()->Deposits(), "E2EDEPU", QStringLiteral("Вклад USD"))))
        ->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID());
    } else if (AMade == TsxMade::mdFundGold) {
      TsxPortfolioControl* portfolio = pages->Portfolio();
      TsxCustomRow* funds = portfolio->Investments()->MutualFunds();
      TsxCustomRow* metals = portfolio->Investments()->PreciousMetals();
      // Coded "<kind>:<owner>:<code>" and "<kind>:<metal>", as the funds' and metals' menus add them.
      holdings.Deposits.push_back(AddHolding(portfolio, funds, "TROIKA:DOBRYNIA", QStringLiteral("Добрыня Никитич")));
      holdings.Deposits.push_back(AddHolding(portfolio, metals, "GOLD", QStringLiteral("Золото")));
      for (const QUuid& id : holdings.Deposits)
        dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->RowByID(id))->SetOfficiallyAdded(true);
      if (!portfolio->MutualFundsList() || !portfolio->MetalsList())
        throw std::runtime_error("no quote lists");
      portfolio->MutualFundsList()->SetRate("TROIKA", "DOBRYNIA", 2115.04);
      portfolio->MetalsList()->SetRate("RUS", "GOLD", 7450.16);
      holdings.MovementInvestments = IdOf(control->Movement()->Investments());
      holdings.Cash = targets.Accounts[0];
    } else if (AMade != TsxMade::mdOperations) {
      TsxPortfolioControl* portfolio = pages->Portfolio();
      if (AMade == TsxMade::mdLoansFunds) {
        holdings.Loan =
          AddHolding(portfolio, portfolio->Credits()->Consumer(), "E2ECONS", QStringLiteral("Кредит на ремонт"));
        holdings.Deposits.push_back(
          AddHolding(portfolio, portfolio->Investments()->MutualFunds(), "E2EFUND", QStringLiteral("Фонд Омега")));
      } else {
        holdings.Loan =
          AddHolding(portfolio, portfolio->Credits()->Targeted(), "E2ELOAN", QStringLiteral("Кредит на машину"));
        holdings.Deposits.push_back(
          AddHolding(portfolio, portfolio->Investments()->Deposits(), "E2EDEP1", QStringLiteral("Вклад Альфа")));
        holdings.Deposits.push_back(
          AddHolding(portfolio, portfolio->Investments()->Deposits(), "E2EDEP2", QStringLiteral("Вклад Бета")));
      }
      holdings.MovementCash = IdOf(control->Movement()->Accounts()->Cash());
      holdings.MovementInvestments = IdOf(control->Movement()->Investments());
      holdings.Interest = targets.Incomes[0];
      holdings.Cash = targets.Accounts[0];
    }
    // A file kept since before the start year was stored: the years begin where its operations do.
    if (AMade == TsxMade::mdLoansFunds)
      if (auto* accounting = manager->Supports<TsxAccountingService>())
        accounting->SetStartYear(1900);
    manager->Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    manager.reset();
    pages.reset();
    TsxBindManager::Reset();
  }
  std::vector<TsxMoneyOperationInfo> infos =
    sxBench::MakeOperations(shownYear, 10, AN, static_cast<unsigned>(AN), targets);
  if (AMade == TsxMade::mdPortfolio)
    for (TsxMoneyOperationInfo& info : PortfolioOperations(holdings, shownYear))
      infos.push_back(std::move(info));
  else if (AMade == TsxMade::mdLoansFunds)
    for (TsxMoneyOperationInfo& info : LoansFundsOperations(holdings, targets.Expenses[0], shownYear))
      infos.push_back(std::move(info));
  else if (AMade == TsxMade::mdFundGold) {
    const QUuid rub = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
    for (const auto& [holding, sum, units] : {std::tuple{holdings.Deposits[0], 10000.0, 5.0},
                                              std::tuple{holdings.Deposits[1], 74501.20, 10.0}}) {
      TsxMoneyOperationInfo bought =
        Moved(holding, holdings.MovementInvestments, holdings.Cash, sum, Day(shownYear - 1, 1, 15), false);
      bought.CurrencyID = rub;
      bought.CurrencyRate = bought.AccRate = bought.TransferRate = 1;
      bought.UnitQuantity = units;
      infos.push_back(bought);
    }
  } else if (AMade == TsxMade::mdComments) {
    double sum = 101;
    for (const char* comment : CommentedTexts) {
      TsxMoneyOperationInfo info;
      info.OperationID = QUuid::createUuid();
      info.OperationType = TsxMoneyOperationType::mtpExpenses;
      info.CategoryID = targets.Expenses[0];
      info.AccountID = targets.Accounts[0];
      info.OperationDate = Day(shownYear, QDate::currentDate().month(), QDate::currentDate().day());
      info.Sum = info.AccSum = info.CurrencySum = sum++;
      info.Comment = QString::fromUtf8(comment);
      infos.push_back(info);
    }
  } else if (AMade == TsxMade::mdDollars) {
    for (TsxMoneyOperationInfo& info : DollarOperations(holdings.Loan, holdings.Cash, holdings.Interest, shownYear))
      infos.push_back(std::move(info));
    const QUuid rub = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
    TsxMoneyOperationInfo in = Moved(holdings.Deposits.front(), holdings.MovementInvestments, targets.Accounts[1],
                                     50000, Day(shownYear - 1, 2, 5), false);
    TsxMoneyOperationInfo interest = Moved(holdings.Deposits.front(), holdings.Interest,
                                           sxConstants::CapitalizationAccountID, 4000, Day(shownYear, 1, 5), false);
    interest.OperationType = TsxMoneyOperationType::mtpIncomes;
    for (TsxMoneyOperationInfo* info : {&in, &interest}) {
      info->CurrencyID = rub;
      info->CurrencyRate = info->AccRate = info->TransferRate = 1;
      infos.push_back(*info);
    }
  }
  sxBench::WriteInfos(QDir(AFolder).filePath(cFileName), shownYear, infos);
  TsxFiles::Clear();
}

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QByteArray mode = argc == 4 ? QByteArray(argv[3]) : QByteArray();
  const TsxMade made = mode == "--portfolio"     ? TsxMade::mdPortfolio
                       : mode == "--loans-funds" ? TsxMade::mdLoansFunds
                       : mode == "--dollars"     ? TsxMade::mdDollars
                       : mode == "--fund-gold"   ? TsxMade::mdFundGold
                       : mode == "--comments"    ? TsxMade::mdComments
                                                 : TsxMade::mdOperations;
  const bool known = argc == 3 || (argc == 4 && made != TsxMade::mdOperations);
  bool counted = false;
  const int count = argc >= 3 ? QByteArray(argv[2]).toInt(&counted) : 0;
  if (!known || !counted || count < 0) {
    std::fprintf(stderr, "usage: tallyra_e2e_data_file <folder> <number of operations> [--portfolio | --loans-funds | "
                         "--dollars | --fund-gold | --comments]\n");
    return 2;
  }
  sxModules::InitialiseAll();
  int code = 0;
  try {
    MakeDataFile(QString::fromLocal8Bit(argv[1]) + QLatin1Char('/'), count, made);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "the data file was not made: %s\n", E.what());
    code = 1;
  }
  sxModules::FinaliseAll();
  return code;
}
