/*
 * Defines the program's fixed appointments, each a code with its display title, grouped by the
 * part of the program that names them. All() lists their addresses. Each record is a
 * namespace-scope constant built at start-up through the local helper A. All() builds its vector
 * once, on the first call, and returns that same vector afterwards. Codes repeat across groups
 * (Accounts, Farmland, Vehicles, Equipment, Credits, Dates, Comments, Commands, Tags,
 * AllYearsTotals, Saldo), so a code alone does not pick out one record; the variable names and
 * groups keep them apart.
 */
#include "core/sxConstAppointments.h"

namespace sxAppointments {

namespace {
// The code is copied from the C string up to its terminating zero, and the title is decoded as
// UTF-8, so the Cyrillic literals of this file become Unicode text. Both are copies, so nothing
// here refers to the literals afterwards.
TsxAppointment A(const char* AName, const char* ATitle)
{
  return TsxAppointment{QByteArray(AName), QString::fromUtf8(ATitle)};
}
} // namespace

// Side incomes
const TsxAppointment appSideInc_JobOnSide = A("JobOnSide", "Подработка");
// These side-income codes, with JobOnSide above, open the list of All() in this order.
const TsxAppointment appSideInc_FreeLance = A("FreeLance", "Фриланс");
const TsxAppointment appSideInc_Cargo = A("Cargo", "Грузоперевозки");
const TsxAppointment appSideInc_Lease = A("Lease", "Сдача в аренду");
// The code Farmland comes back as appExp_Farmland with another title. A TsxAppointmentsList fed
// both keeps the first one added and drops or refuses the second.
const TsxAppointment appSideInc_Farmland = A("Farmland", "Приусадебное хозяйство");

// Incomes
const TsxAppointment appInc_Incomes = A("Incomes", "Доходы");
// These are flat codes, and no hierarchy is kept here. A nested code can be formed with
// TsxAppointmentsList::Concat: Concat("Incomes", "Job") gives "Incomes:Job", and LastPart of that
// gives "Job" back.
const TsxAppointment appInc_Job = A("Job", "Работа");
const TsxAppointment appInc_OtherIncomes = A("OtherIncomes", "Прочие доходы");
// The code Accounts is used three times in this file (here, appExp_Accounts and appFlow_Accounts),
// each time with its own title.
const TsxAppointment appInc_Accounts = A("Accounts", "За остаток на текущих счетах");

// Expenses
const TsxAppointment appExp_Expenses = A("Expenses", "Расходы");
// The expense codes follow the group head Expenses. Their order here is their order in All().
const TsxAppointment appExp_Food = A("Food", "Питание");
const TsxAppointment appExp_Flat = A("Flat", "Квартира");
const TsxAppointment appExp_Fun = A("Fun", "Развлечения");
const TsxAppointment appExp_Transfer = A("Transfer", "Проезд");
const TsxAppointment appExp_Communications = A("Communications", "Связь");
const TsxAppointment appExp_Interests = A("Interests", "Увлечения");
const TsxAppointment appExp_Pets = A("Pets", "Домашние животные");
const TsxAppointment appExp_Education = A("Education", "Образование");
// This code is the same as appAsset_Vehicles, under a different title; the same holds for
// Equipment with appAsset_Equipment.
const TsxAppointment appExp_Vehicles = A("Vehicles", "Транспорт");
const TsxAppointment appExp_Cosmetics = A("Cosmetics", "Косметика");
const TsxAppointment appExp_Clothes = A("Clothes", "Одежда");
const TsxAppointment appExp_Jewelry = A("Jewelry", "Украшения");
const TsxAppointment appExp_Office = A("Office", "Канцелярские товары");
const TsxAppointment appExp_Household = A("Household", "Хозяйственные товары");
const TsxAppointment appExp_Equipment = A("Equipment", "Бытовая техника");
const TsxAppointment appExp_Security = A("Security", "Безопасность");
const TsxAppointment appExp_Building = A("Building", "Строительство и ремонт");
// This is the second Farmland record. sxSameCode treats it as equal to appSideInc_Farmland, since
// only the code is compared.
const TsxAppointment appExp_Farmland = A("Farmland", "Приусадебный участок");
const TsxAppointment appExp_Computer = A("Computer", "Компьютер");
const TsxAppointment appExp_Baby = A("Baby", "Дети");
const TsxAppointment appExp_Medicine = A("Medicine", "Здоровье");
const TsxAppointment appExp_Payments = A("Payments", "Платежи");
const TsxAppointment appExp_Services = A("Services", "Услуги");
const TsxAppointment appExp_Support = A("Support", "Помощь близким");
// The title differs from appInc_Accounts and appFlow_Accounts, while the code is the same.
const TsxAppointment appExp_Accounts = A("Accounts", "Содержание текущих счетов");
// The code Credits is also the head of the loans group, appLoan_Credits.
const TsxAppointment appExp_Credits = A("Credits", "Обслуживание кредитов");
const TsxAppointment appExp_OtherExpenses = A("OtherExpenses", "Прочие расходы");

// Assets
const TsxAppointment appAsset_OtherActives = A("OtherActives", "Прочие активы");
// The asset group has no head of its own name; OtherActives precedes these items.
const TsxAppointment appAsset_Welfare = A("Welfare", "Имущество");
const TsxAppointment appAsset_Vehicles = A("Vehicles", "Транспортные средства");
const TsxAppointment appAsset_Equipment = A("Equipment", "Оборудование");
const TsxAppointment appAsset_MiscAssets = A("MiscAssets", "Прочее имущество");

// Investments
const TsxAppointment appInvest_Investments = A("Investments", "Инвестиции");
// The investment kinds follow the group head Investments.
const TsxAppointment appInvest_UnitTrust = A("UnitTrust", "Паевые фонды");
const TsxAppointment appInvest_Deposit = A("Deposit", "Депозиты");
const TsxAppointment appInvest_PreciousMetals = A("PreciousMetals", "Драгоценные металлы");
const TsxAppointment appInvest_Securities = A("Securities", "Ценные бумаги");
const TsxAppointment appInvest_Realty = A("Realty", "Недвижимость");

// Loans
const TsxAppointment appLoan_Credits = A("Credits", "Кредиты");
// The loan kinds follow the head Credits, which shares its code with appExp_Credits.
const TsxAppointment appLoan_TargetedCredits = A("TargetedCredits", "Целевые кредиты");
const TsxAppointment appLoan_ConsumerCredit = A("ConsumerCredit", "Потребительские кредиты");

// Current accounts
const TsxAppointment appCurAcc_AccountCurrent = A("AccountCurrent", "Текущие счета");
// The kinds of current accounts follow the group head AccountCurrent.
const TsxAppointment appCurAcc_Cash = A("Cash", "Наличные");
const TsxAppointment appCurAcc_BankAccounts = A("BankAccounts", "Банковские счета");
const TsxAppointment appCurAcc_DebitCards = A("DebitCards", "Дебетовые карты");
const TsxAppointment appCurAcc_EMoney = A("EMoney", "Электронные деньги");
const TsxAppointment appCurAcc_Subscriber = A("Subscriber", "Лицевые счета");

// Money flows
const TsxAppointment appFlow_Accounts = A("Accounts", "Движение по счетам");
// Transfers differs from appExp_Transfer by its final letter, so the two codes never compare
// equal.
const TsxAppointment appFlow_Transfers = A("Transfers", "Переводы");
const TsxAppointment appFlow_InvestmentsInterest = A("InvestmentsInterest", "Инвестиционный доход");
const TsxAppointment appFlow_InvestmentsFee = A("InvestmentsFee", "Финансовые издержки");
const TsxAppointment appFlow_TradeAccount = A("TradeAccount", "Брокерский счет");
const TsxAppointment appFlow_CurrentAccount = A("CurrentAccount", "Текущий счет");

// Money-control grid
const TsxAppointment appMC_MoneyControl = A("MoneyControl", "Сводная");
// These are the parts of the money-control grid: turnover, balance, totals, periods, and the PLAN
// and FACT markers.
const TsxAppointment appMC_Overturns = A("Overturns", "Обороты");
const TsxAppointment appMC_Saldo = A("Saldo", "Сальдо");
// This record is equal to appMC_Saldo under the defaulted operator== of TsxAppointment, since both
// code and title match. Both addresses are in All(), so a search of All() by value or by code
// meets appMC_Saldo first.
const TsxAppointment appMC_Saldo2 = A("Saldo", "Сальдо");
const TsxAppointment appMC_YearTotals = A("YearTotals", "Итого");
// The code AllYearsTotals is also used by appTag_AllYearsTotals, with another title.
const TsxAppointment appMC_AllYearsTotals = A("AllYearsTotals", "По всем годам");
const TsxAppointment appMC_YearTotalsPlan = A("YearTotalsPlan", "Итого, план");
const TsxAppointment appMC_AllYearsTotalsPlan = A("AllYearsTotalsPlan", "По всем годам, план");
const TsxAppointment appMC_IncomingTotals = A("IncomingTotals", "Входящий остаток");
const TsxAppointment appMC_IncomingTotalsPlan = A("IncomingTotalsPlan", "Входящий остаток, план");
const TsxAppointment appMC_Year = A("Year", "Год");
const TsxAppointment appMC_Month = A("Month", "Месяц");
// These codes are upper case, but sxSameCode and the lower-cased keys of TsxAppointmentsList fold
// ASCII case, so "plan" matches PLAN.
const TsxAppointment appMC_PLAN = A("PLAN", "План");
const TsxAppointment appMC_FACT = A("FACT", "Факт");

// Portfolio columns
const TsxAppointment appPf_Portfolio = A("Portfolio", "Портфель");
// Unlike the others, this title is a sign rather than a word.
const TsxAppointment appPf_Yield = A("Yield", "%");
const TsxAppointment appPf_Rate = A("Rate", "Курс");
const TsxAppointment appPf_CurrentValue = A("CurrentValue", "Текущая стоимость");
const TsxAppointment appPf_Currency = A("Currency", "Валюта");
const TsxAppointment appPf_CurrencyID = A("CurrencyID", "Код валюты");
// From here several titles hold two parts joined by the text "#13". The same title text is also
// used by the Plan twin further down (appPf_AccumulatedInterestPlan), so only the code tells the
// two apart.
const TsxAppointment appPf_AccumulatedInterest = A("AccumulatedInterest", "Начисленный доход#13кол-во");
const TsxAppointment appPf_AccumulatedInterestSum = A("AccumulatedInterestSum", "Начисленный доход#13сумма");
const TsxAppointment appPf_AccumulatedFee = A("AccumulatedFee", "Издержки#13кол-во");
const TsxAppointment appPf_AccumulatedFeeSum = A("AccumulatedFeeSum", "Издержки#13сумма");
const TsxAppointment appPf_BringIn = A("BringIn", "Пополнение / покупка#13сумма");
const TsxAppointment appPf_BringInAmount = A("BringInAmount", "Пополнение / покупка#13кол-во");
const TsxAppointment appPf_BringOut = A("BringOut", "Снятие / продажа#13сумма");
const TsxAppointment appPf_BringOutAmount = A("BringOutAmount", "Снятие / продажа#13кол-во");
const TsxAppointment appPf_CurrentAmount = A("CurrentAmount", "Текущий остаток#13кол-во");
const TsxAppointment appPf_CurrentSum = A("CurrentSum", "Текущий остаток#13сумма");
const TsxAppointment appPf_CurrentYield = A("CurrentYield", "Доход текущего остатка#13сумма");
const TsxAppointment appPf_CurrentPercentage = A("CurrentPercentage", "Доходность текущего остатка#13%");
const TsxAppointment appPf_PotentialYield = A("PotentialYield", "Потенциальный доход#13сумма");
const TsxAppointment appPf_PotentialPercentage = A("PotentialPercentage", "Потенциальная доходность#13%");
const TsxAppointment appPf_StatedProfit = A("StatedProfit", "Зафиксированный доход#13сумма");
const TsxAppointment appPf_StatedPercentage = A("StatedPercentage", "Зафиксированная доходность#13%");
const TsxAppointment appPf_CurrentPercentageAnnual =
  A("CurrentPercentageAnnual", "Доходность текущего остатка#13% годовых");
const TsxAppointment appPf_PotentialPercentageAnnual =
  A("PotentialPercentageAnnual", "Потенциальная доходность#13% годовых");
const TsxAppointment appPf_StatedPercentageAnnual =
  A("StatedPercentageAnnual", "Зафиксированная доходность#13% годовых");
const TsxAppointment appPf_ClosedBringIn = A("ClosedBringIn", "Закрытые вложения#13сумма");
const TsxAppointment appPf_ClosedBringInAmount = A("ClosedBringInAmount", "Закрытые вложения#13кол-во");
// CapitalizedAmount and StatedResultSum each have Incoming_ and Following_ counterparts in the
// group below.
const TsxAppointment appPf_CapitalizedAmount = A("CapitalizedAmount", "Капитализация#13сумма");
const TsxAppointment appPf_StatedResultSum = A("StatedResultSum", "Зафиксированный результат#13сумма");
const TsxAppointment appPf_ComputedStatedPercentageAnnual =
  A("ComputedStatedPercentageAnnual", "Расчетная доходность#13% годовых");
// These Plan records repeat the titles of their fact counterparts above, and only the code carries
// the Plan suffix.
const TsxAppointment appPf_BringInPlan = A("BringInPlan", "Пополнение / покупка#13сумма");
const TsxAppointment appPf_BringInAmountPlan = A("BringInAmountPlan", "Пополнение / покупка#13кол-во");
const TsxAppointment appPf_BringOutPlan = A("BringOutPlan", "Снятие / продажа#13сумма");
const TsxAppointment appPf_BringOutAmountPlan = A("BringOutAmountPlan", "Снятие / продажа#13кол-во");
const TsxAppointment appPf_AccumulatedInterestPlan = A("AccumulatedInterestPlan", "Начисленный доход#13кол-во");
const TsxAppointment appPf_AccumulatedInterestSumPlan = A("AccumulatedInterestSumPlan", "Начисленный доход#13сумма");
const TsxAppointment appPf_AccumulatedFeePlan = A("AccumulatedFeePlan", "Издержки#13кол-во");
const TsxAppointment appPf_AccumulatedFeeSumPlan = A("AccumulatedFeeSumPlan", "Издержки#13сумма");
const TsxAppointment appPf_CurrentAmountPlan = A("CurrentAmountPlan", "Текущий остаток#13кол-во");
const TsxAppointment appPf_CurrentSumPlan = A("CurrentSumPlan", "Текущий остаток#13сумма");
const TsxAppointment appPf_CapitalizedAmountPlan = A("CapitalizedAmountPlan", "Капитализация#13сумма");

// Portfolio incoming and following values
const TsxAppointment appPfIO_Incoming_BringIn = A("Incoming_BringIn", "Incoming_BringIn");
// In the incoming values group, every title is the same text as its code.
const TsxAppointment appPfIO_Incoming_BringInAmount = A("Incoming_BringInAmount", "Incoming_BringInAmount");
const TsxAppointment appPfIO_Incoming_BringOut = A("Incoming_BringOut", "Incoming_BringOut");
const TsxAppointment appPfIO_Incoming_BringOutAmount = A("Incoming_BringOutAmount", "Incoming_BringOutAmount");
const TsxAppointment appPfIO_Incoming_Interest = A("Incoming_Interest", "Incoming_Interest");
const TsxAppointment appPfIO_Incoming_Fee = A("Incoming_Fee", "Incoming_Fee");
const TsxAppointment appPfIO_Incoming_CapitalizedAmount = A("Incoming_CapitalizedAmount", "Incoming_CapitalizedAmount");
const TsxAppointment appPfIO_Incoming_StatedResultSum = A("Incoming_StatedResultSum", "Incoming_StatedResultSum");
// Incoming has both Rests and RestsSum, with Plan variants of each. The Following group below has
// RestsSum for neither.
const TsxAppointment appPfIO_Incoming_Rests = A("Incoming_Rests", "Incoming_Rests");
const TsxAppointment appPfIO_Incoming_RestsSum = A("Incoming_RestsSum", "Incoming_RestsSum");
const TsxAppointment appPfIO_Incoming_BringInPlan = A("Incoming_BringInPlan", "Incoming_BringInPlan");
const TsxAppointment appPfIO_Incoming_BringInAmountPlan = A("Incoming_BringInAmountPlan", "Incoming_BringInAmountPlan");
const TsxAppointment appPfIO_Incoming_BringOutPlan = A("Incoming_BringOutPlan", "Incoming_BringOutPlan");
const TsxAppointment appPfIO_Incoming_BringOutAmountPlan =
  A("Incoming_BringOutAmountPlan", "Incoming_BringOutAmountPlan");
const TsxAppointment appPfIO_Incoming_InterestPlan = A("Incoming_InterestPlan", "Incoming_InterestPlan");
const TsxAppointment appPfIO_Incoming_CapitalizedAmountPlan =
  A("Incoming_CapitalizedAmountPlan", "Incoming_CapitalizedAmountPlan");
const TsxAppointment appPfIO_Incoming_FeePlan = A("Incoming_FeePlan", "Incoming_FeePlan");
const TsxAppointment appPfIO_Incoming_RestsPlan = A("Incoming_RestsPlan", "Incoming_RestsPlan");
const TsxAppointment appPfIO_Incoming_RestsSumPlan = A("Incoming_RestsSumPlan", "Incoming_RestsSumPlan");
// The following values mirror the incoming ones with the prefix Following_, and again the title
// equals the code.
const TsxAppointment appPfIO_Following_BringIn = A("Following_BringIn", "Following_BringIn");
const TsxAppointment appPfIO_Following_BringInAmount = A("Following_BringInAmount", "Following_BringInAmount");
const TsxAppointment appPfIO_Following_BringOut = A("Following_BringOut", "Following_BringOut");
const TsxAppointment appPfIO_Following_BringOutAmount = A("Following_BringOutAmount", "Following_BringOutAmount");
const TsxAppointment appPfIO_Following_Interest = A("Following_Interest", "Following_Interest");
const TsxAppointment appPfIO_Following_Fee = A("Following_Fee", "Following_Fee");
const TsxAppointment appPfIO_Following_CapitalizedAmount =
  A("Following_CapitalizedAmount", "Following_CapitalizedAmount");
const TsxAppointment appPfIO_Following_StatedResultSum = A("Following_StatedResultSum", "Following_StatedResultSum");
const TsxAppointment appPfIO_Following_Rests = A("Following_Rests", "Following_Rests");
const TsxAppointment appPfIO_Following_BringInPlan = A("Following_BringInPlan", "Following_BringInPlan");
const TsxAppointment appPfIO_Following_BringInAmountPlan =
  A("Following_BringInAmountPlan", "Following_BringInAmountPlan");
const TsxAppointment appPfIO_Following_BringOutPlan = A("Following_BringOutPlan", "Following_BringOutPlan");
const TsxAppointment appPfIO_Following_BringOutAmountPlan =
  A("Following_BringOutAmountPlan", "Following_BringOutAmountPlan");
// In this group InterestPlan comes before FeePlan, and All() lists them in the same order.
const TsxAppointment appPfIO_Following_InterestPlan = A("Following_InterestPlan", "Following_InterestPlan");
const TsxAppointment appPfIO_Following_FeePlan = A("Following_FeePlan", "Following_FeePlan");
const TsxAppointment appPfIO_Following_CapitalizedAmountPlan =
  A("Following_CapitalizedAmountPlan", "Following_CapitalizedAmountPlan");
const TsxAppointment appPfIO_Following_RestsPlan = A("Following_RestsPlan", "Following_RestsPlan");

// Analytics
const TsxAppointment appAn_Analytics = A("Analytics", "Аналитика");
// RestsDinamics is listed under Analytics; the spelling of the code is kept exactly as it is
// compared.
const TsxAppointment appAn_RestsDinamics = A("RestsDinamics", "Остатки");

// Week days
const TsxAppointment appWeek_Monday = A("Monday", "Понедельник");
// Each weekday has a second record whose code adds Sum and whose title is the short day name.
const TsxAppointment appWeek_MondaySum = A("MondaySum", "пн");
const TsxAppointment appWeek_Tuesday = A("Tuesday", "Вторник");
const TsxAppointment appWeek_TuesdaySum = A("TuesdaySum", "вт");
const TsxAppointment appWeek_Wednesday = A("Wednesday", "Среда");
const TsxAppointment appWeek_WednesdaySum = A("WednesdaySum", "ср");
const TsxAppointment appWeek_Thursday = A("Thursday", "Четверг");
const TsxAppointment appWeek_ThursdaySum = A("ThursdaySum", "чт");
const TsxAppointment appWeek_Friday = A("Friday", "Пятница");
const TsxAppointment appWeek_FridaySum = A("FridaySum", "пт");
const TsxAppointment appWeek_Saturday = A("Saturday", "Суббота");
const TsxAppointment appWeek_SaturdaySum = A("SaturdaySum", "сб");
const TsxAppointment appWeek_Sunday = A("Sunday", "Воскресенье");
const TsxAppointment appWeek_SundaySum = A("SundaySum", "вс");
// WeekTotal and DayTotal have the same title text and differ only by code.
const TsxAppointment appWeek_WeekTotal = A("WeekTotal", "Итого");
const TsxAppointment appWeek_DayTotal = A("DayTotal", "Итого");

// Operations grid columns
const TsxAppointment appOps_Operations = A("Operations", "Операции");
// These are the columns of the operations grid. Dates, Comments and Tags reappear as codes in the
// backups grid and the pages below.
const TsxAppointment appOps_OperationIDs = A("OperationIDs", "Код операции");
const TsxAppointment appOps_Years = A("Years", "Год");
const TsxAppointment appOps_Months = A("Months", "Номер месяца");
const TsxAppointment appOps_MonthNames = A("MonthNames", "Месяц");
const TsxAppointment appOps_Days = A("Days", "День");
const TsxAppointment appOps_Dates = A("Dates", "Дата");
const TsxAppointment appOps_CategoryCodes = A("CategoryCodes", "Категория");
const TsxAppointment appOps_Comments = A("Comments", "Комментарий");
// Fact and plan sums are separate columns; the Cur, Acc and Transfer variants below repeat that
// split in other currencies.
const TsxAppointment appOps_FactSumms = A("FactSumms", "Факт, сумма");
const TsxAppointment appOps_PlanSumms = A("PlanSumms", "План, сумма");
const TsxAppointment appOps_CommissSums = A("CommissSums", "Комиссия");
const TsxAppointment appOps_CommissCurrencySums = A("CommissCurrencySums", "Комиссия в валюте");
const TsxAppointment appOps_ChargeCurrencySums = A("ChargeCurrencySums", "Проценты в валюте");
const TsxAppointment appOps_ChargeSums = A("ChargeSums", "Проценты");
const TsxAppointment appOps_InvestResults = A("InvestResults", "Финансовый результат");
const TsxAppointment appOps_Tags = A("Tags", "Метки");
const TsxAppointment appOps_IsPlanned = A("IsPlanned", "По плану");
const TsxAppointment appOps_Quantities = A("Quantities", "Кол-во");
const TsxAppointment appOps_Prices = A("Prices", "Цена");
const TsxAppointment appOps_CurrencyNames = A("CurrencyNames", "Валюта");
const TsxAppointment appOps_CurrencyIDs = A("CurrencyIDs", "Код валюты");
const TsxAppointment appOps_CurrencyRates = A("CurrencyRates", "Курс");
const TsxAppointment appOps_CurrencySums = A("CurrencySums", "Сумма в валюте");
const TsxAppointment appOps_CurFactSumms = A("CurFactSumms", "Факт, сумма в валюте");
const TsxAppointment appOps_CurPlanSumms = A("CurPlanSumms", "План, сумма в валюте");
const TsxAppointment appOps_CurFactSummsMainCur = A("CurFactSummsMainCur", "Факт, сумма в основной валюте");
const TsxAppointment appOps_CurPlanSummsMainCur = A("CurPlanSummsMainCur", "План, сумма в основной валюте");
const TsxAppointment appOps_AccFactSumms = A("AccFactSumms", "Факт, сумма в валюте счета");
const TsxAppointment appOps_AccPlanSumms = A("AccPlanSumms", "План, сумма в валюте счета");
const TsxAppointment appOps_AccCommissSums = A("AccCommissSums", "Комиссия в валюте счета");
const TsxAppointment appOps_AccChargeSums = A("AccChargeSums", "Проценты в валюте счета");
// The account and transfer columns follow, ending with OUTOFPLAN and SourceText.
const TsxAppointment appOps_AccRates = A("AccRates", "Курс валюты счета");
const TsxAppointment appOps_TransferFactSums = A("TransferFactSums", "Перевод, факт");
const TsxAppointment appOps_TransferPlanSums = A("TransferPlanSums", "Перевод, план");
const TsxAppointment appOps_TransferCommissSums = A("TransferCommissSums", "Комиссия перевода");
const TsxAppointment appOps_TransferRates = A("TransferRates", "Кросскурс");
const TsxAppointment appOps_AccountIDs = A("AccountIDs", "Код счета");
const TsxAppointment appOps_AccountNames = A("AccountNames", "Счет");
const TsxAppointment appOps_PortfolioCategoryIDs = A("PortfolioCategoryIDs", "Код актива");
// This code is all upper case, like PLAN and FACT; lookups fold case.
const TsxAppointment appOps_OUTOFPLAN = A("OUTOFPLAN", "Вне плана");
const TsxAppointment appOps_SourceText = A("SourceText", "Исходный текст");

// Backups grid columns
const TsxAppointment appBk_FileNames = A("FileNames", "Файл");
// These codes are the same as appOps_Dates and appOps_Comments, with other titles for the backups
// grid.
const TsxAppointment appBk_Dates = A("Dates", "Дата");
// Commands is used here and again as appTag_Commands, with the same title.
const TsxAppointment appBk_Commands = A("Commands", "Действие");
const TsxAppointment appBk_Comments = A("Comments", "Описание");

// Pages
const TsxAppointment appPage_Backups = A("Backups", "Резервные копии");
// The page records. Tags equals appOps_Tags by code and by title, so the two records compare
// equal.
const TsxAppointment appPage_Settings = A("Settings", "Настройки");
const TsxAppointment appPage_Review = A("Review", "Итоги");
const TsxAppointment appPage_Tags = A("Tags", "Метки");

// Tags grid columns
const TsxAppointment appTag_TagType = A("TagType", "Тип метки");
// These are the columns of the tags grid, from the tag type to the all-years figures.
const TsxAppointment appTag_TagPrefix = A("TagPrefix", "Префикс");
const TsxAppointment appTag_Commands = A("Commands", "Действие");
const TsxAppointment appTag_Stats = A("Stats", "Метка в операциях");
const TsxAppointment appTag_NoOps = A("NoOps", "Нет операций с меткой");
const TsxAppointment appTag_OpsCount = A("OpsCount", "Операций");
const TsxAppointment appTag_OpsTotals = A("OpsTotals", "На сумму");
const TsxAppointment appTag_OpsTotalsPlan = A("OpsTotalsPlan", "По плану сумма");
const TsxAppointment appTag_LastDate = A("LastDate", "Ближайшая");
const TsxAppointment appTag_AllYearsCount = A("AllYearsCount", "Операций за все годы");
// This is the same code as appMC_AllYearsTotals but with another title; both are in All().
const TsxAppointment appTag_AllYearsTotals = A("AllYearsTotals", "Сумма за все годы");
const TsxAppointment appTag_AllYearsLastDate = A("AllYearsLastDate", "Ближайшая за все годы");

// Value kinds
const TsxAppointment appValue_Sum = A("Sum", "Сумма");
// These two codes name the kind of value, sum or quantity.
const TsxAppointment appValue_Amount = A("Amount", "Кол-во");

// Markers
const TsxAppointment appMark_Empty = A("", "");
// This marker's code and title are both empty, so it compares equal to a default-built
// TsxAppointment, which is what TsxAppointmentsList::GetItem answers for an absent code.
const TsxAppointment appMark_Dummy = A("Dummy", "");
// This is the only marker here whose title is not empty.
const TsxAppointment appMark_Unknown = A("Unknown", "Прочее");
const TsxAppointment appMark_UserDefined = A("UserDefined", "");

// These are plain code texts rather than records, so they are not in All().
const QByteArray GridHeader = "GridHeader";
// Colons stand at both ends of the text. Joined between two texts, "GridHeader" + ":Row:" + "3"
// gives "GridHeader:Row:3", whose Part at 2 is "Row" and whose LastPart is "3". GridHeaderCol
// builds the same shape with Col.
const QByteArray GridHeaderRow = ":Row:";
const QByteArray GridHeaderCol = ":Col:";

// The function returns the pointers to each record of this file, in declaration order, repeats
// included. Only addresses are stored, which is valid at any moment. Reading through them from a
// static initialiser in another file depends on this file's records being constructed first, and
// the language does not order static construction across files.
const std::vector<const TsxAppointment*>& All()
{
  // A function-local static is initialised once, on the first call, and the language guarantees
  // that initialisation is thread-safe. Later calls skip this list.
  static const std::vector<const TsxAppointment*> all = {
    &appSideInc_JobOnSide,
    &appSideInc_FreeLance,
    &appSideInc_Cargo,
    &appSideInc_Lease,
    &appSideInc_Farmland,
    &appInc_Incomes,
    &appInc_Job,
    &appInc_OtherIncomes,
    &appInc_Accounts,
    &appExp_Expenses,
    &appExp_Food,
    &appExp_Flat,
    &appExp_Fun,
    &appExp_Transfer,
    &appExp_Communications,
    &appExp_Interests,
    &appExp_Pets,
    &appExp_Education,
    &appExp_Vehicles,
    &appExp_Cosmetics,
    &appExp_Clothes,
    &appExp_Jewelry,
    &appExp_Office,
    &appExp_Household,
    &appExp_Equipment,
    &appExp_Security,
    &appExp_Building,
    &appExp_Farmland,
    &appExp_Computer,
    &appExp_Baby,
    &appExp_Medicine,
    &appExp_Payments,
    &appExp_Services,
    &appExp_Support,
    &appExp_Accounts,
    &appExp_Credits,
    &appExp_OtherExpenses,
    &appAsset_OtherActives,
    &appAsset_Welfare,
    &appAsset_Vehicles,
    &appAsset_Equipment,
    &appAsset_MiscAssets,
    &appInvest_Investments,
    &appInvest_UnitTrust,
    &appInvest_Deposit,
    &appInvest_PreciousMetals,
    &appInvest_Securities,
    &appInvest_Realty,
    &appLoan_Credits,
    &appLoan_TargetedCredits,
    &appLoan_ConsumerCredit,
    &appCurAcc_AccountCurrent,
    &appCurAcc_Cash,
    &appCurAcc_BankAccounts,
    &appCurAcc_DebitCards,
    &appCurAcc_EMoney,
    &appCurAcc_Subscriber,
    &appFlow_Accounts,
    &appFlow_Transfers,
    &appFlow_InvestmentsInterest,
    &appFlow_InvestmentsFee,
    &appFlow_TradeAccount,
    &appFlow_CurrentAccount,
    &appMC_MoneyControl,
    &appMC_Overturns,
    &appMC_Saldo,
    &appMC_Saldo2,
    &appMC_YearTotals,
    &appMC_AllYearsTotals,
    &appMC_YearTotalsPlan,
    &appMC_AllYearsTotalsPlan,
    &appMC_IncomingTotals,
    &appMC_IncomingTotalsPlan,
    &appMC_Year,
    &appMC_Month,
    &appMC_PLAN,
    &appMC_FACT,
    &appPf_Portfolio,
    &appPf_Yield,
    &appPf_Rate,
    &appPf_CurrentValue,
    &appPf_Currency,
    &appPf_CurrencyID,
    &appPf_AccumulatedInterest,
    &appPf_AccumulatedInterestSum,
    &appPf_AccumulatedFee,
    &appPf_AccumulatedFeeSum,
    &appPf_BringIn,
    &appPf_BringInAmount,
    &appPf_BringOut,
    &appPf_BringOutAmount,
    &appPf_CurrentAmount,
    &appPf_CurrentSum,
    &appPf_CurrentYield,
    &appPf_CurrentPercentage,
    &appPf_PotentialYield,
    &appPf_PotentialPercentage,
    &appPf_StatedProfit,
    &appPf_StatedPercentage,
    &appPf_CurrentPercentageAnnual,
    &appPf_PotentialPercentageAnnual,
    &appPf_StatedPercentageAnnual,
    &appPf_ClosedBringIn,
    &appPf_ClosedBringInAmount,
    &appPf_CapitalizedAmount,
    &appPf_StatedResultSum,
    &appPf_ComputedStatedPercentageAnnual,
    &appPf_BringInPlan,
    &appPf_BringInAmountPlan,
    &appPf_BringOutPlan,
    &appPf_BringOutAmountPlan,
    &appPf_AccumulatedInterestPlan,
    &appPf_AccumulatedInterestSumPlan,
    &appPf_AccumulatedFeePlan,
    &appPf_AccumulatedFeeSumPlan,
    &appPf_CurrentAmountPlan,
    &appPf_CurrentSumPlan,
    &appPf_CapitalizedAmountPlan,
    &appPfIO_Incoming_BringIn,
    &appPfIO_Incoming_BringInAmount,
    &appPfIO_Incoming_BringOut,
    &appPfIO_Incoming_BringOutAmount,
    &appPfIO_Incoming_Interest,
    &appPfIO_Incoming_Fee,
    &appPfIO_Incoming_CapitalizedAmount,
    &appPfIO_Incoming_StatedResultSum,
    &appPfIO_Incoming_Rests,
    &appPfIO_Incoming_RestsSum,
    &appPfIO_Incoming_BringInPlan,
    &appPfIO_Incoming_BringInAmountPlan,
    &appPfIO_Incoming_BringOutPlan,
    &appPfIO_Incoming_BringOutAmountPlan,
    &appPfIO_Incoming_InterestPlan,
    &appPfIO_Incoming_CapitalizedAmountPlan,
    &appPfIO_Incoming_FeePlan,
    &appPfIO_Incoming_RestsPlan,
    &appPfIO_Incoming_RestsSumPlan,
    &appPfIO_Following_BringIn,
    &appPfIO_Following_BringInAmount,
    &appPfIO_Following_BringOut,
    &appPfIO_Following_BringOutAmount,
    &appPfIO_Following_Interest,
    &appPfIO_Following_Fee,
    &appPfIO_Following_CapitalizedAmount,
    &appPfIO_Following_StatedResultSum,
    &appPfIO_Following_Rests,
    &appPfIO_Following_BringInPlan,
    &appPfIO_Following_BringInAmountPlan,
    &appPfIO_Following_BringOutPlan,
    &appPfIO_Following_BringOutAmountPlan,
    &appPfIO_Following_InterestPlan,
    &appPfIO_Following_FeePlan,
    &appPfIO_Following_CapitalizedAmountPlan,
    &appPfIO_Following_RestsPlan,
    &appAn_Analytics,
    &appAn_RestsDinamics,
    &appWeek_Monday,
    &appWeek_MondaySum,
    &appWeek_Tuesday,
    &appWeek_TuesdaySum,
    &appWeek_Wednesday,
    &appWeek_WednesdaySum,
    &appWeek_Thursday,
    &appWeek_ThursdaySum,
    &appWeek_Friday,
    &appWeek_FridaySum,
    &appWeek_Saturday,
    &appWeek_SaturdaySum,
    &appWeek_Sunday,
    &appWeek_SundaySum,
    &appWeek_WeekTotal,
    &appWeek_DayTotal,
    &appOps_Operations,
    &appOps_OperationIDs,
    &appOps_Years,
    &appOps_Months,
    &appOps_MonthNames,
    &appOps_Days,
    &appOps_Dates,
    &appOps_CategoryCodes,
    &appOps_Comments,
    &appOps_FactSumms,
    &appOps_PlanSumms,
    &appOps_CommissSums,
    &appOps_CommissCurrencySums,
    &appOps_ChargeCurrencySums,
    &appOps_ChargeSums,
    &appOps_InvestResults,
    &appOps_Tags,
    &appOps_IsPlanned,
    &appOps_Quantities,
    &appOps_Prices,
    &appOps_CurrencyNames,
    &appOps_CurrencyIDs,
    &appOps_CurrencyRates,
    &appOps_CurrencySums,
    &appOps_CurFactSumms,
    &appOps_CurPlanSumms,
    &appOps_CurFactSummsMainCur,
    &appOps_CurPlanSummsMainCur,
    &appOps_AccFactSumms,
    &appOps_AccPlanSumms,
    &appOps_AccCommissSums,
    &appOps_AccChargeSums,
    &appOps_AccRates,
    &appOps_TransferFactSums,
    &appOps_TransferPlanSums,
    &appOps_TransferCommissSums,
    &appOps_TransferRates,
    &appOps_AccountIDs,
    &appOps_AccountNames,
    &appOps_PortfolioCategoryIDs,
    &appOps_OUTOFPLAN,
    &appOps_SourceText,
    &appBk_FileNames,
    &appBk_Dates,
    &appBk_Commands,
    &appBk_Comments,
    &appPage_Backups,
    &appPage_Settings,
    &appPage_Review,
    &appPage_Tags,
    &appTag_TagType,
    &appTag_TagPrefix,
    &appTag_Commands,
    &appTag_Stats,
    &appTag_NoOps,
    &appTag_OpsCount,
    &appTag_OpsTotals,
    &appTag_OpsTotalsPlan,
    &appTag_LastDate,
    &appTag_AllYearsCount,
    &appTag_AllYearsTotals,
    &appTag_AllYearsLastDate,
    &appValue_Sum,
    &appValue_Amount,
    &appMark_Empty,
    &appMark_Dummy,
    &appMark_Unknown,
    &appMark_UserDefined,
  };
  // Every call returns the same vector by reference. The vector and the records it points to are
  // static, so the reference and the pointers stay valid until static destruction at exit.
  return all;
}

} // namespace sxAppointments
