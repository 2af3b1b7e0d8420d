#include "pages/sxDepositGrid.h"

#include "grid/sxTreeNode.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxOperationLinks.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioValueHandlers.h"

#include <vector>

namespace {

using MOT = TsxMoneyOperationType;
using VA = TsxValueAggregation;

constexpr int TotalsIndent = 10;

VA Inverse(VA AKind)
{
  return AKind == VA::vaAdd ? VA::vaSubstract : VA::vaAdd;
}

void LinkInto(TsxCustomNode* ASummand, TsxCustomNode* ASummary)
{
  if (ASummand && ASummary)
    ASummand->RegisterAtSummaryNode(ASummary, VA::vaAdd, false);
}

} // namespace

void TsxDepositGrid::SetDefaultStruct()
{
  FDepositRow = FBalanceRow = FInterestRow = nullptr;
  TsxMoneyAnalyticsGrid::SetDefaultStruct();
  if (TsxVisualCol* col = AvgColPlan())
    col->SetVisible(false);
  if (TsxVisualCol* col = AvgColFact())
    col->SetVisible(false);
  TsxMoneyControlGridColumns* columns = Columns();
  TsxVisualCol* yearFact = columns->YearTotals();
  TsxVisualCol* yearPlan = columns->YearTotalsPlan();
  if (yearFact)
    yearFact->SetVisible(true);
  if (yearPlan) {
    yearPlan->SetVisible(ShowPlan());
    yearPlan->SetFixedIndentX(TotalsIndent);
  }
  if (yearFact) {
    const bool planShown = yearPlan && yearPlan->Visible();
    yearFact->BorderWidths().Left = static_cast<std::int16_t>(planShown ? 1 : 2);
    yearFact->SetFixedIndentX(planShown ? 0 : TotalsIndent);
  }
  SetShowHiddenByUserRows(true);
}

void TsxDepositGrid::LinkSourceRow(TsxConfigurableMoneyCategoryRow* ASource, TsxMoneyCategoryRow* ARow)
{
  if (!ASource || !ARow || IsLoadingOrDestroying() || IsCleared())
    return;
  std::shared_ptr<IsxEntity> entity;
  if (auto* instance = dynamic_cast<IsxEntityInstance*>(ASource))
    entity = instance->Entity();
  if (entity)
    if (auto* factory = dynamic_cast<IsxEntityInstanceFactory*>(ARow))
      factory->CreateEntityInstance(entity);
}

TsxMoneyCategoryRow* TsxDepositGrid::AddOwnRow(TsxMoneyAnalyticsGrid& AGrid, const QByteArray& ACode,
                                               const QString& ATitle, TsxMoneyCategoryRow* AParent, MOT AType,
                                               int AInternalIndex)
{
  const TsxAppointment appointment{ACode, ATitle};
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(AGrid.GetRow(AGrid.AddNewRow(&appointment, AParent)));
  if (!row)
    return nullptr;
  if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row))
    configurable->SetUserDefinedTitle(ATitle);
  row->SetTitle(ATitle);
  row->SetOperationsType(AType);
  row->SetInternalIndex(AInternalIndex);
  return row;
}

void TsxDepositGrid::AttachOperations(const TsxMoneyControlGridColumns* AColumns, TsxCustomNode* ANode,
                                      TsxCustomRow* ARow, VA AKind, MOT AType, bool APaidOutOnly)
{
  // The year's column of a running balance sums its movements, not its periods' cells.
  AttachSummands(AColumns, ANode, ARow, AKind, APaidOutOnly, [&](const TsxMoneyOperationRow& AOperation, VA) {
    if (AOperation.OperationType() != AType)
      return false;
    return !APaidOutOnly || !TsxOperationLinks::IsPseudoAccount(AOperation.AccountID());
  });
}

void TsxDepositGrid::AttachFees(const TsxMoneyControlGridColumns* AColumns, TsxPortfolioGridCategoryRow* ADeposit,
                                TsxCustomRow* ARests)
{
  if (!ADeposit)
    return;
  // An expense booked on the deposit without a real account is paid out of the deposit's own
  // money, as interest kept in it is added to it; one paid from an account leaves it whole.
  for (TsxCustomNode* node : {ADeposit->Fee(), ADeposit->FeePlan()})
    AttachSummands(AColumns, node, ARests, VA::vaSubstract, true, [](const TsxMoneyOperationRow& AOperation, VA) {
      return AOperation.OperationType() == MOT::mtpExpenses && TsxOperationLinks::IsPseudoAccount(AOperation.AccountID());
    });
  // A commission on money brought in or taken out comes off the deposit's capital.
  for (TsxCustomNode* node : {ADeposit->CapitalizedAmount(), ADeposit->CapitalizedAmountPlan()})
    AttachSummands(AColumns, node, ARests, VA::vaAdd, true, [](const TsxMoneyOperationRow& AOperation, VA AKind) {
      return AKind == VA::vaSubstract && AOperation.OperationType() != MOT::mtpExpenses &&
             AOperation.OperationType() != MOT::mtpIncomes;
    });
}

void TsxDepositGrid::AttachSummands(const TsxMoneyControlGridColumns* AColumns, TsxCustomNode* ANode,
                                    TsxCustomRow* ARow, VA AKind, bool AIntoYear, const TsxSummandFilter& ATakes)
{
  TsxTreeNode* tree = ANode ? ANode->AsTreeNode() : nullptr;
  if (!AColumns || !tree || !ARow)
    return;
  struct TsxLink
  {
    TsxCustomNode* Summand;
    TsxCustomNode* Summary;
    VA Kind;
  };
  std::vector<TsxLink> links;
  tree->ForEachSummand([&](TsxTreeNode* ASummand, VA ASummandKind) {
    const auto* operation = dynamic_cast<const TsxMoneyOperationRow*>(ASummand->Row());
    if (!operation || (ASummandKind != VA::vaAdd && ASummandKind != VA::vaSubstract) ||
        !ATakes(*operation, ASummandKind))
      return;
    const bool plan = operation->IsPlan();
    const int col = AColumns->PeriodCol(plan, operation->OperationDate());
    const int period = AColumns->PeriodIndex(operation->OperationDate());
    if (period < 1 || period > AColumns->PeriodCount())
      return;
    const VA kind = ASummandKind == VA::vaAdd ? AKind : Inverse(AKind);
    if (TsxCustomNode* summary = ARow->GetNode(col))
      links.push_back({ASummand, summary, kind});
    if (AIntoYear)
      if (TsxCustomNode* year = sxNodeIn(ARow, plan ? AColumns->YearTotalsPlan() : AColumns->YearTotals()))
        links.push_back({ASummand, year, kind});
  });
  // Registered after the walk: the walk must not see the lists it goes through change.
  for (const TsxLink& link : links)
    link.Summand->RegisterAtSummaryNode(link.Summary, link.Kind, false);
}

TsxMoneyCategoryRow* TsxDepositGrid::Fill(TsxPortfolioGridCategoryRow* ADeposit)
{
  if (!ADeposit)
    return nullptr;
  TsxUpdateGuard update(*this);
  ClearGridData();
  FDepositRow = FBalanceRow = FInterestRow = nullptr;
  const int index = AddCategoryDataRowWithSubs(ADeposit->Appointment());
  auto* depositRow = index >= 0 ? dynamic_cast<TsxMoneyCategoryRow*>(GetRow(index)) : nullptr;
  if (!depositRow)
    return nullptr;
  FDepositRow = depositRow;
  const QString rests = QStringLiteral("Остаток");
  if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(depositRow))
    configurable->SetUserDefinedTitle(rests);
  depositRow->SetTitle(rests);
  depositRow->SetOperationsType(MOT::mtpPortfolioUnknown);
  const TsxFigureRows rows = AddFigureRows(*this, depositRow, {ADeposit}, false);
  FBalanceRow = rows.Balance;
  FInterestRow = rows.Interest;
  FullRecalc();
  return depositRow;
}

double TsxDepositGrid::MainCurrencyFactor(const TsxPortfolioGridCategoryRow* ADeposit)
{
  if (!ADeposit)
    return 1;
  TsxCustomNode* rate = ADeposit->Rate();
  return (rate ? rate->Value() : 1) * sxPortfolioValueHandlers::CurrencyFactor(ADeposit);
}

void TsxDepositGrid::LinkDeposit(const TsxMoneyControlGridColumns* AColumns, TsxPortfolioGridCategoryRow* ADeposit,
                                 const TsxFigureTargets& AInto)
{
  // The deposit's own money, as its amount in the portfolio counts it: money brought in less
  // money taken out. The portfolio keeps plans in the plan twins of its columns: they go into
  // the plan columns of their periods.
  if (TsxMoneyCategoryRow* balance = AInto.Balance) {
    LinkInto(ADeposit->IncomingRests(), sxNodeIn(balance, AColumns->IncomingTotals()));
    LinkInto(ADeposit->IncomingRestsPlan(), sxNodeIn(balance, AColumns->IncomingTotalsPlan()));
    for (TsxCustomNode* node : {ADeposit->BringInAmount(), ADeposit->BringInAmountPlan()})
      AttachOperations(AColumns, node, balance, VA::vaAdd, MOT::mtpPortfolioIncPos);
    for (TsxCustomNode* node : {ADeposit->BringOutAmount(), ADeposit->BringOutAmountPlan()})
      AttachOperations(AColumns, node, balance, VA::vaSubstract, MOT::mtpPortfolioDecPos);
  }
  // The interest earned.
  if (TsxMoneyCategoryRow* interest = AInto.Interest) {
    LinkInto(ADeposit->IncomingInterest(), sxNodeIn(interest, AColumns->IncomingTotals()));
    LinkInto(ADeposit->IncomingInterestPlan(), sxNodeIn(interest, AColumns->IncomingTotalsPlan()));
    for (TsxCustomNode* node : {ADeposit->Interest(), ADeposit->InterestPlan()}) {
      AttachOperations(AColumns, node, interest, VA::vaAdd, MOT::mtpIncomes);
      // Interest paid into an account is shown with the rest, but leaves the deposit: the
      // balance goes without it, as the portfolio's does.
      AttachOperations(AColumns, node, AInto.Rests, VA::vaSubstract, MOT::mtpIncomes, true);
    }
  }
  AttachFees(AColumns, ADeposit, AInto.Rests);
}

TsxDepositGrid::TsxFigureRows TsxDepositGrid::AddFigureRows(TsxMoneyAnalyticsGrid& AGrid, TsxMoneyCategoryRow* AParent,
                                                            const std::vector<TsxPortfolioGridCategoryRow*>& ADeposits,
                                                            bool AInMainCurrency)
{
  TsxFigureRows result;
  const TsxMoneyControlGridColumns* columns = AGrid.Columns();
  if (!AParent || !columns)
    return result;
  TsxMoneyCategoryRow* balance = result.Balance =
    AddOwnRow(AGrid, BalanceAppointment, QStringLiteral("Пополнение"), AParent, MOT::mtpPortfolioIncPos, 1);
  TsxMoneyCategoryRow* interest = result.Interest =
    AddOwnRow(AGrid, InterestAppointment, QStringLiteral("Проценты"), AParent, MOT::mtpIncomes, 2);
  // In the main currency a deposit in another currency goes in through rows of its own at
  // today's rate, as the portfolio sums a group's balances.
  for (TsxPortfolioGridCategoryRow* deposit : ADeposits) {
    if (!deposit)
      continue;
    const double factor = AInMainCurrency ? MainCurrencyFactor(deposit) : 1;
    if (factor == 1) {
      LinkDeposit(columns, deposit, {balance, interest, AParent});
      continue;
    }
    LinkConverted(AGrid, deposit, factor, {balance, interest, AParent});
  }
  // The year totals of the two rows sum their periods.
  for (TsxMoneyCategoryRow* row : {balance, interest}) {
    if (!row)
      continue;
    for (int i = 1; i <= columns->PeriodCount(); ++i) {
      LinkInto(row->GetNode(columns->PeriodFactCol(i)), sxNodeIn(row, columns->YearTotals()));
      LinkInto(row->GetNode(columns->PeriodPlanCol(i)), sxNodeIn(row, columns->YearTotalsPlan()));
    }
  }
  LinkRunningBalance(*columns, AParent, balance);
  return result;
}

void TsxDepositGrid::LinkConverted(TsxMoneyAnalyticsGrid& AGrid, TsxPortfolioGridCategoryRow* ADeposit, double AFactor,
                                   const TsxFigureTargets& AInto)
{
  const TsxMoneyControlGridColumns* columns = AGrid.Columns();
  const QByteArray code = ADeposit->Appointment() + ":MAIN-CURRENCY:";
  const auto hiddenRow = [&](const char* ASuffix, MOT AType) {
    TsxMoneyCategoryRow* row = AddOwnRow(AGrid, code + ASuffix, ADeposit->Title(), nullptr, AType, 0);
    if (row)
      row->SetVisible(false);
    return row;
  };
  // The rate, held in a cell of its own: every cell of the deposit's rows is multiplied by it.
  TsxMoneyCategoryRow* rate = hiddenRow("RATE", MOT::mtpPortfolioUnknown);
  TsxCustomNode* factor = rate ? sxNodeIn(rate, columns->IncomingTotals()) : nullptr;
  if (!factor)
    return;
  factor->SetValue(AFactor);
  const TsxFigureTargets own{hiddenRow("BALANCE", MOT::mtpPortfolioIncPos), hiddenRow("INTEREST", MOT::mtpIncomes),
                             hiddenRow("RESTS", MOT::mtpPortfolioUnknown)};
  if (!own.Balance || !own.Interest || !own.Rests)
    return;
  LinkDeposit(columns, ADeposit, own);
  // The opening figures and the periods go across; the year's columns of the group's rows
  // take them from there (what leaves the balance goes into its year's column as it goes into
  // a period's).
  struct TsxCell
  {
    int Col;
    TsxVisualCol* Year;
  };
  std::vector<TsxCell> opening;
  for (TsxVisualCol* col : {columns->IncomingTotals(), columns->IncomingTotalsPlan()})
    if (col)
      opening.push_back({col->GetIndex(), nullptr});
  std::vector<TsxCell> periods;
  for (int i = 1; i <= columns->PeriodCount(); ++i) {
    periods.push_back({columns->PeriodFactCol(i), columns->YearTotals()});
    periods.push_back({columns->PeriodPlanCol(i), columns->YearTotalsPlan()});
  }
  std::vector<TsxCell> all = opening;
  all.insert(all.end(), periods.begin(), periods.end());
  // Interest earned is income: the year's interest counts at the rates of the days it was
  // booked, as the header's interest total and the main table count it. Its money in the
  // deposit is worth today's rate, as the rest of the balance: the balance takes the interest
  // at today's rate in place of the booked amounts the interest row adds to it.
  const struct
  {
    TsxMoneyCategoryRow* From;
    TsxMoneyCategoryRow* To;
    const std::vector<TsxCell>& Cells;
    bool IntoYear;
  } pairs[] = {{own.Balance, AInto.Balance, all, false},
               {own.Interest, AInto.Interest, opening, false},
               {own.Interest, AInto.Rests, periods, true},
               {own.Rests, AInto.Rests, all, true}};
  for (const auto& pair : pairs) {
    if (!pair.To)
      continue;
    for (const TsxCell& cell : pair.Cells) {
      TsxCustomNode* source = pair.From->GetNode(cell.Col);
      TsxCustomNode* target = pair.To->GetNode(cell.Col);
      if (!source || !target)
        continue;
      factor->RegisterAtSummaryNode(source, VA::vaMultiplier, false);
      LinkInto(source, target);
      if (pair.IntoYear && cell.Year)
        LinkInto(source, sxNodeIn(pair.To, cell.Year));
    }
  }
  for (TsxCustomNode* booked : {ADeposit->InterestSum(), ADeposit->InterestSumPlan()}) {
    if (AInto.Interest)
      AttachOperations(columns, booked, AInto.Interest, VA::vaAdd, MOT::mtpIncomes);
    if (AInto.Interest && AInto.Rests)
      AttachSummands(columns, booked, AInto.Rests, VA::vaSubstract, true,
                     [](const TsxMoneyOperationRow& AOperation, VA) { return AOperation.OperationType() == MOT::mtpIncomes; });
  }
}

void TsxDepositGrid::LinkRunningBalance(const TsxMoneyControlGridColumns& AColumns, TsxMoneyCategoryRow* ARests,
                                        TsxMoneyCategoryRow* ABalance)
{
  if (!ARests || !ABalance)
    return;
  // Each period's cell of "Остаток" sums the period's movements (its two rows) and the cell
  // of the period before it, the first period the balance opening the year: the balance at
  // the period's end. The opening balance is the balance row's own (the interest row's
  // opening figure is interest earned before the year, already inside that balance).
  // The year's column sums the year's movements: with the opening balance it is the balance
  // at the year's end.
  for (const bool plan : {false, true}) {
    TsxCustomNode* opening = sxNodeIn(ABalance, plan ? AColumns.IncomingTotalsPlan() : AColumns.IncomingTotals());
    TsxCustomNode* before = opening;
    for (int i = 1; i <= AColumns.PeriodCount(); ++i) {
      TsxCustomNode* period = ARests->GetNode(plan ? AColumns.PeriodPlanCol(i) : AColumns.PeriodFactCol(i));
      LinkInto(before, period);
      before = period;
    }
    LinkInto(opening, sxNodeIn(ARests, plan ? AColumns.YearTotalsPlan() : AColumns.YearTotals()));
  }
}
