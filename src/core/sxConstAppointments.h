// The fixed appointment constants: codes and titles of rows, columns, categories and
// grid parts. The same code may stand in several groups with different titles; the title
// belongs to its context.
#pragma once

#include "core/sxAppointments.h"
#include <vector>

namespace sxAppointments {

// Side incomes
extern const TsxAppointment appSideInc_JobOnSide;
// Each of these names one object with external linkage, defined in a single translation unit, so
// every file that includes this header sees the same object. The address that All() returns for a
// constant is therefore the same one any other code gets by taking `&appSideInc_...`.
extern const TsxAppointment appSideInc_FreeLance;
extern const TsxAppointment appSideInc_Cargo;
extern const TsxAppointment appSideInc_Lease;
// appSideInc_Farmland and appExp_Farmland are separate constants. The header allows a code to
// repeat across groups with a different title, so use the constant of the group being shown rather
// than one found by code.
extern const TsxAppointment appSideInc_Farmland;

// Incomes
extern const TsxAppointment appInc_Incomes;
extern const TsxAppointment appInc_Job;
extern const TsxAppointment appInc_OtherIncomes;
// appInc_Accounts, appExp_Accounts and appFlow_Accounts are three distinct objects. If they share
// a code, only the object tells which group, and so which title, is meant.
extern const TsxAppointment appInc_Accounts;

// Expenses
extern const TsxAppointment appExp_Expenses;
extern const TsxAppointment appExp_Food;
extern const TsxAppointment appExp_Flat;
extern const TsxAppointment appExp_Fun;
extern const TsxAppointment appExp_Transfer;
extern const TsxAppointment appExp_Communications;
extern const TsxAppointment appExp_Interests;
extern const TsxAppointment appExp_Pets;
extern const TsxAppointment appExp_Education;
// appExp_Vehicles and appExp_Equipment have namesakes in the assets group (appAsset_Vehicles,
// appAsset_Equipment). Swapping one for the other can keep the code but picks up the other group's
// title.
extern const TsxAppointment appExp_Vehicles;
extern const TsxAppointment appExp_Cosmetics;
extern const TsxAppointment appExp_Clothes;
extern const TsxAppointment appExp_Jewelry;
extern const TsxAppointment appExp_Office;
extern const TsxAppointment appExp_Household;
extern const TsxAppointment appExp_Equipment;
extern const TsxAppointment appExp_Security;
extern const TsxAppointment appExp_Building;
extern const TsxAppointment appExp_Farmland;
extern const TsxAppointment appExp_Computer;
extern const TsxAppointment appExp_Baby;
extern const TsxAppointment appExp_Medicine;
extern const TsxAppointment appExp_Payments;
extern const TsxAppointment appExp_Services;
extern const TsxAppointment appExp_Support;
extern const TsxAppointment appExp_Accounts;
// appExp_Credits is a different object from appLoan_Credits, so an expense row and a loan row stay
// apart even if their codes match.
extern const TsxAppointment appExp_Credits;
extern const TsxAppointment appExp_OtherExpenses;

// Assets
extern const TsxAppointment appAsset_OtherActives;
extern const TsxAppointment appAsset_Welfare;
extern const TsxAppointment appAsset_Vehicles;
extern const TsxAppointment appAsset_Equipment;
extern const TsxAppointment appAsset_MiscAssets;

// Investments
extern const TsxAppointment appInvest_Investments;
extern const TsxAppointment appInvest_UnitTrust;
extern const TsxAppointment appInvest_Deposit;
extern const TsxAppointment appInvest_PreciousMetals;
extern const TsxAppointment appInvest_Securities;
extern const TsxAppointment appInvest_Realty;

// Loans
extern const TsxAppointment appLoan_Credits;
// Another global's dynamic initializer in a different translation unit should not read these
// constants. The order of initialization across units is unspecified unless the definitions are
// constant-initialized.
extern const TsxAppointment appLoan_TargetedCredits;
extern const TsxAppointment appLoan_ConsumerCredit;

// Current accounts
extern const TsxAppointment appCurAcc_AccountCurrent;
extern const TsxAppointment appCurAcc_Cash;
extern const TsxAppointment appCurAcc_BankAccounts;
extern const TsxAppointment appCurAcc_DebitCards;
extern const TsxAppointment appCurAcc_EMoney;
extern const TsxAppointment appCurAcc_Subscriber;

// Money flows
extern const TsxAppointment appFlow_Accounts;
extern const TsxAppointment appFlow_Transfers;
extern const TsxAppointment appFlow_InvestmentsInterest;
extern const TsxAppointment appFlow_InvestmentsFee;
extern const TsxAppointment appFlow_TradeAccount;
// appFlow_CurrentAccount and appCurAcc_AccountCurrent are separate constants in separate groups
// despite the similar names.
extern const TsxAppointment appFlow_CurrentAccount;

// Money-control grid
extern const TsxAppointment appMC_MoneyControl;
extern const TsxAppointment appMC_Overturns;
extern const TsxAppointment appMC_Saldo;
extern const TsxAppointment appMC_Saldo2;
extern const TsxAppointment appMC_YearTotals;
extern const TsxAppointment appMC_AllYearsTotals;
// Every Plan constant here is its own object next to its fact partner: YearTotals/YearTotalsPlan,
// AllYearsTotals/AllYearsTotalsPlan and IncomingTotals/IncomingTotalsPlan. Code that handles plan
// and fact must name both.
extern const TsxAppointment appMC_YearTotalsPlan;
extern const TsxAppointment appMC_AllYearsTotalsPlan;
extern const TsxAppointment appMC_IncomingTotals;
extern const TsxAppointment appMC_IncomingTotalsPlan;
extern const TsxAppointment appMC_Year;
extern const TsxAppointment appMC_Month;
// appMC_PLAN and appMC_FACT are separate constants. The same plan/fact split recurs in the
// portfolio Plan columns and in the operations FactSumms/PlanSumms columns.
extern const TsxAppointment appMC_PLAN;
extern const TsxAppointment appMC_FACT;

// Portfolio columns
extern const TsxAppointment appPf_Portfolio;
extern const TsxAppointment appPf_Yield;
extern const TsxAppointment appPf_Rate;
extern const TsxAppointment appPf_CurrentValue;
extern const TsxAppointment appPf_Currency;
extern const TsxAppointment appPf_CurrencyID;
extern const TsxAppointment appPf_AccumulatedInterest;
extern const TsxAppointment appPf_AccumulatedInterestSum;
extern const TsxAppointment appPf_AccumulatedFee;
extern const TsxAppointment appPf_AccumulatedFeeSum;
// Portfolio columns come in pairs such as BringIn and BringInAmount, or AccumulatedInterest and
// AccumulatedInterestSum. Each member of a pair is its own constant, so handling one does not
// cover the other.
extern const TsxAppointment appPf_BringIn;
extern const TsxAppointment appPf_BringInAmount;
extern const TsxAppointment appPf_BringOut;
extern const TsxAppointment appPf_BringOutAmount;
extern const TsxAppointment appPf_CurrentAmount;
extern const TsxAppointment appPf_CurrentSum;
extern const TsxAppointment appPf_CurrentYield;
extern const TsxAppointment appPf_CurrentPercentage;
extern const TsxAppointment appPf_PotentialYield;
extern const TsxAppointment appPf_PotentialPercentage;
extern const TsxAppointment appPf_StatedProfit;
extern const TsxAppointment appPf_StatedPercentage;
extern const TsxAppointment appPf_CurrentPercentageAnnual;
extern const TsxAppointment appPf_PotentialPercentageAnnual;
extern const TsxAppointment appPf_StatedPercentageAnnual;
extern const TsxAppointment appPf_ClosedBringIn;
extern const TsxAppointment appPf_ClosedBringInAmount;
extern const TsxAppointment appPf_CapitalizedAmount;
extern const TsxAppointment appPf_StatedResultSum;
extern const TsxAppointment appPf_ComputedStatedPercentageAnnual;
// Each of the eleven Plan columns from here has a fact partner above whose name is the same
// without Plan. Yield, rate, currency, percentage and stated columns have no Plan partner.
extern const TsxAppointment appPf_BringInPlan;
extern const TsxAppointment appPf_BringInAmountPlan;
extern const TsxAppointment appPf_BringOutPlan;
extern const TsxAppointment appPf_BringOutAmountPlan;
extern const TsxAppointment appPf_AccumulatedInterestPlan;
extern const TsxAppointment appPf_AccumulatedInterestSumPlan;
extern const TsxAppointment appPf_AccumulatedFeePlan;
extern const TsxAppointment appPf_AccumulatedFeeSumPlan;
extern const TsxAppointment appPf_CurrentAmountPlan;
extern const TsxAppointment appPf_CurrentSumPlan;
extern const TsxAppointment appPf_CapitalizedAmountPlan;

// Portfolio incoming and following values
extern const TsxAppointment appPfIO_Incoming_BringIn;
extern const TsxAppointment appPfIO_Incoming_BringInAmount;
extern const TsxAppointment appPfIO_Incoming_BringOut;
extern const TsxAppointment appPfIO_Incoming_BringOutAmount;
extern const TsxAppointment appPfIO_Incoming_Interest;
extern const TsxAppointment appPfIO_Incoming_Fee;
extern const TsxAppointment appPfIO_Incoming_CapitalizedAmount;
extern const TsxAppointment appPfIO_Incoming_StatedResultSum;
// Rests and RestsSum exist only in the Incoming set. The Following set below has neither, nor
// their Plan forms.
extern const TsxAppointment appPfIO_Incoming_Rests;
extern const TsxAppointment appPfIO_Incoming_RestsSum;
extern const TsxAppointment appPfIO_Incoming_BringInPlan;
extern const TsxAppointment appPfIO_Incoming_BringInAmountPlan;
extern const TsxAppointment appPfIO_Incoming_BringOutPlan;
extern const TsxAppointment appPfIO_Incoming_BringOutAmountPlan;
extern const TsxAppointment appPfIO_Incoming_InterestPlan;
// The order here differs from the Following block: CapitalizedAmountPlan comes before FeePlan,
// while the Following block lists FeePlan first. Pairing the two blocks by position in All() would
// mismatch these entries.
extern const TsxAppointment appPfIO_Incoming_CapitalizedAmountPlan;
extern const TsxAppointment appPfIO_Incoming_FeePlan;
extern const TsxAppointment appPfIO_Incoming_RestsPlan;
extern const TsxAppointment appPfIO_Incoming_RestsSumPlan;
// Following repeats the Incoming names except RestsSum and RestsSumPlan. A mapping from an
// Incoming constant to its Following counterpart needs a separate case for those two.
extern const TsxAppointment appPfIO_Following_BringIn;
extern const TsxAppointment appPfIO_Following_BringInAmount;
extern const TsxAppointment appPfIO_Following_BringOut;
extern const TsxAppointment appPfIO_Following_BringOutAmount;
extern const TsxAppointment appPfIO_Following_Interest;
extern const TsxAppointment appPfIO_Following_Fee;
extern const TsxAppointment appPfIO_Following_CapitalizedAmount;
extern const TsxAppointment appPfIO_Following_StatedResultSum;
extern const TsxAppointment appPfIO_Following_Rests;
extern const TsxAppointment appPfIO_Following_BringInPlan;
extern const TsxAppointment appPfIO_Following_BringInAmountPlan;
extern const TsxAppointment appPfIO_Following_BringOutPlan;
extern const TsxAppointment appPfIO_Following_BringOutAmountPlan;
extern const TsxAppointment appPfIO_Following_InterestPlan;
extern const TsxAppointment appPfIO_Following_FeePlan;
extern const TsxAppointment appPfIO_Following_CapitalizedAmountPlan;
extern const TsxAppointment appPfIO_Following_RestsPlan;

// Analytics
extern const TsxAppointment appAn_Analytics;
extern const TsxAppointment appAn_RestsDinamics;

// Week days
extern const TsxAppointment appWeek_Monday;
// Each day has a plain and a Sum constant, alternating, so in declaration order day k (Monday as
// 0) is 2k after appWeek_Monday and its Sum is 2k+1. For example, Wednesday is k=2, so it sits at
// offset 4 and WednesdaySum at 5. WeekTotal and DayTotal follow Sunday's pair.
extern const TsxAppointment appWeek_MondaySum;
extern const TsxAppointment appWeek_Tuesday;
extern const TsxAppointment appWeek_TuesdaySum;
extern const TsxAppointment appWeek_Wednesday;
extern const TsxAppointment appWeek_WednesdaySum;
extern const TsxAppointment appWeek_Thursday;
extern const TsxAppointment appWeek_ThursdaySum;
extern const TsxAppointment appWeek_Friday;
extern const TsxAppointment appWeek_FridaySum;
extern const TsxAppointment appWeek_Saturday;
extern const TsxAppointment appWeek_SaturdaySum;
extern const TsxAppointment appWeek_Sunday;
extern const TsxAppointment appWeek_SundaySum;
extern const TsxAppointment appWeek_WeekTotal;
extern const TsxAppointment appWeek_DayTotal;

// Operations grid columns
extern const TsxAppointment appOps_Operations;
extern const TsxAppointment appOps_OperationIDs;
extern const TsxAppointment appOps_Years;
extern const TsxAppointment appOps_Months;
extern const TsxAppointment appOps_MonthNames;
extern const TsxAppointment appOps_Days;
extern const TsxAppointment appOps_Dates;
extern const TsxAppointment appOps_CategoryCodes;
extern const TsxAppointment appOps_Comments;
// Fact and plan sums of operations are spelled Summs here, and in the Cur and Acc columns below.
// The Transfer columns spell them Sums, so search for both forms when renaming.
extern const TsxAppointment appOps_FactSumms;
extern const TsxAppointment appOps_PlanSumms;
// Commission and charge columns are not declared in matching order: CommissSums and then
// CommissCurrencySums, but ChargeCurrencySums before ChargeSums.
extern const TsxAppointment appOps_CommissSums;
extern const TsxAppointment appOps_CommissCurrencySums;
extern const TsxAppointment appOps_ChargeCurrencySums;
extern const TsxAppointment appOps_ChargeSums;
extern const TsxAppointment appOps_InvestResults;
extern const TsxAppointment appOps_Tags;
extern const TsxAppointment appOps_IsPlanned;
extern const TsxAppointment appOps_Quantities;
extern const TsxAppointment appOps_Prices;
extern const TsxAppointment appOps_CurrencyNames;
extern const TsxAppointment appOps_CurrencyIDs;
extern const TsxAppointment appOps_CurrencyRates;
extern const TsxAppointment appOps_CurrencySums;
extern const TsxAppointment appOps_CurFactSumms;
extern const TsxAppointment appOps_CurPlanSumms;
// The MainCur columns are separate constants beside CurFactSumms and CurPlanSumms. Filling one of
// a pair leaves its partner untouched.
extern const TsxAppointment appOps_CurFactSummsMainCur;
extern const TsxAppointment appOps_CurPlanSummsMainCur;
// The Acc columns have fact, plan, commission and charge sums plus rates. The Transfer columns
// below have fact, plan and commission sums plus rates but no charge sums.
extern const TsxAppointment appOps_AccFactSumms;
extern const TsxAppointment appOps_AccPlanSumms;
extern const TsxAppointment appOps_AccCommissSums;
extern const TsxAppointment appOps_AccChargeSums;
extern const TsxAppointment appOps_AccRates;
extern const TsxAppointment appOps_TransferFactSums;
extern const TsxAppointment appOps_TransferPlanSums;
extern const TsxAppointment appOps_TransferCommissSums;
extern const TsxAppointment appOps_TransferRates;
extern const TsxAppointment appOps_AccountIDs;
extern const TsxAppointment appOps_AccountNames;
extern const TsxAppointment appOps_PortfolioCategoryIDs;
extern const TsxAppointment appOps_OUTOFPLAN;
extern const TsxAppointment appOps_SourceText;

// Backups grid columns
extern const TsxAppointment appBk_FileNames;
// appBk_Dates, appBk_Comments and appBk_Commands are different objects from appOps_Dates,
// appOps_Comments and appTag_Commands. Each grid's column must use its own group's constant.
extern const TsxAppointment appBk_Dates;
extern const TsxAppointment appBk_Commands;
extern const TsxAppointment appBk_Comments;

// Pages
extern const TsxAppointment appPage_Backups;
extern const TsxAppointment appPage_Settings;
extern const TsxAppointment appPage_Review;
// appPage_Tags names a page and is a different constant from the appTag_ columns that follow.
extern const TsxAppointment appPage_Tags;

// Tags grid columns
extern const TsxAppointment appTag_TagType;
extern const TsxAppointment appTag_TagPrefix;
extern const TsxAppointment appTag_Commands;
extern const TsxAppointment appTag_Stats;
extern const TsxAppointment appTag_NoOps;
extern const TsxAppointment appTag_OpsCount;
extern const TsxAppointment appTag_OpsTotals;
// OpsTotals is the only tag statistic with a Plan partner. Counts and last dates have none.
extern const TsxAppointment appTag_OpsTotalsPlan;
extern const TsxAppointment appTag_LastDate;
extern const TsxAppointment appTag_AllYearsCount;
extern const TsxAppointment appTag_AllYearsTotals;
extern const TsxAppointment appTag_AllYearsLastDate;

// Value kinds
extern const TsxAppointment appValue_Sum;
// appValue_Sum and appValue_Amount are separate constants from the Sum and Amount columns of other
// groups. Those columns carry the same word in their names but are distinct objects.
extern const TsxAppointment appValue_Amount;

// Markers
extern const TsxAppointment appMark_Empty;
extern const TsxAppointment appMark_Dummy;
extern const TsxAppointment appMark_Unknown;
// Markers are appointments like the rest and sit in All() with the others. Any loop over All()
// that builds titled rows or columns meets them as well.
extern const TsxAppointment appMark_UserDefined;

// Header parts of a grid: the header row is GridHeader:Row:0, the header column GridHeader:Col:0.
extern const QByteArray GridHeader;
// GridHeaderRow and GridHeaderCol are QByteArray, not TsxAppointment, so All(), which holds only
// appointment pointers, cannot include them or GridHeader. Code that enumerates constants must
// handle these three on its own.
extern const QByteArray GridHeaderRow;
// GridHeaderCol takes the middle place of the header-column key, just as GridHeaderRow does for
// the header row.
extern const QByteArray GridHeaderCol;

// Every constant above, in declaration order (240 records).
const std::vector<const TsxAppointment*>& All();

} // namespace sxAppointments
