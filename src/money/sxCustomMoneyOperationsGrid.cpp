/*
 * Maps money operation records onto grid rows and back: one operation per row, with values in
 * cells of the column set and the rest in the row's own fields. A record is read through
 * TsxOperationRecordReader, which finds each column's cell position once per reader. It is written
 * through SetOperations, which runs WriteOver: it bumps the change stamp, calls the before-written
 * hook outside a reload, writes with WriteOperationToRow and then calls the after-written step.
 * Edit and delete find the row through the operation-GUID row index that init makes. While the
 * grid reloads, WriteCurrency remembers currency codes in FMetCurrencies, which AfterEndLoading
 * empties.
 */
#include "money/sxCustomMoneyOperationsGrid.h"

#include "core/sxCachedCast.h"
#include "core/sxDataChangeStamp.h"
#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxMoneyOperationRate.h"
#include "grid/sxColConfig.h"
#include "grid/sxVisualNode.h"
#include "money/sxMoneyOperationsTags.h"

#include <QDate>
#include <algorithm>
#include <iterator>

namespace {

using Col = TsxMoneyOperationsColumn;
using NCT = TsxNodeValueCalcType;

// A node that holds text is always set, so it takes the number even when its Value() already
// equals it; any other node is set only when the value differs, which spares a write of an equal
// value.
void SetNodeValue(TsxCustomNode* ANode, double AValue)
{
  if (ANode && (ANode->ValueType() == TsxNodeValueType::ndvText || ANode->Value() != AValue))
    ANode->SetValue(AValue);
}

// Set only when the text differs; a null node is skipped.
void SetNodeText(TsxCustomNode* ANode, const QString& AText)
{
  if (ANode && ANode->Text() != AText)
    ANode->SetText(AText);
}

// A stored value (not a sum of other nodes) that a plan written over a fact, or the other
// way round, may clear.
bool IsPlainValue(TsxCustomNode* ANode)
{
  // Null counts as not plain, so the plan/fact clearing step in WriteOperationToRow is skipped for
  // an unbound column.
  return ANode && (ANode->CalcType() == NCT::ndcNone || ANode->CalcType() == NCT::ndcNoSubValues);
}

} // namespace

// The count is the index of the last needed column plus one; for example, a record with only
// UnitPrice set gives Prices + 1, and a commission of any kind gives TransferRates + 1.
int sxOperationColumnsNeeded(const TsxMoneyOperationInfo& AInfo)
{
  const auto after = [](Col AColumn) { return static_cast<int>(AColumn) + 1; };
  // With nothing later set, the count stops at the columns before Quantities.
  int needed = static_cast<int>(Col::Quantities);
  const auto need = [&needed, &after](bool AHolds, Col ALast) {
    if (AHolds)
      needed = std::max(needed, after(ALast));
  };
  need(AInfo.UnitQuantity != 0, Col::Quantities);
  need(AInfo.UnitPrice != 0, Col::Prices);
  need(AInfo.InvestResult != 0, Col::InvestResults);
  need(AInfo.CommissCalcType != TsxCommissCalcType::cmtNone, Col::TransferRates);
  need(AInfo.ChargeCurrencySum != 0, Col::AccChargeSums);
  need(!AInfo.TagList.trimmed().isEmpty(), Col::Tags);
  need(AInfo.AccRate != 0, Col::AccRates);
  // The transfer sum needs the plan or the fact transfer column, by the record's side, as
  // WriteOperationToRow writes it.
  need(AInfo.TransferSum != 0, AInfo.IsPlan ? Col::TransferPlanSums : Col::TransferFactSums);
  need(AInfo.TransferRate != 0, Col::TransferRates);
  // The interest part at the holding's rate is written only for a record with a portfolio
  // category, so only then does it need its column.
  need(AInfo.ChargeCurrencySum != 0 && !AInfo.PortfolioCategoryID.isNull(), Col::TransferChargeSums);
  return needed;
}

// For example, TransferSum 300, ChargeCurrencySum 20 and CurrencySum 100 give 300 × 0.2 = 60; with
// CurrencySum 0, a charge of 10 at TransferRate 2 gives 20.
double sxTransferChargeSum(const TsxMoneyOperationInfo& AInfo)
{
  // The share of the payment, so the principal and the interest at the holding's rate add up
  // to the payment at that rate; a payment of interest alone takes the rate.
  if (AInfo.CurrencySum != 0)
    return AInfo.TransferSum * (AInfo.ChargeCurrencySum / AInfo.CurrencySum);
  return AInfo.ChargeCurrencySum * AInfo.TransferRate;
}

TsxCustomMoneyOperationsGrid::TsxCustomMoneyOperationsGrid(QWidget* AParent) : TsxTemporalGrid(AParent) {}

TsxCustomMoneyOperationsGrid::~TsxCustomMoneyOperationsGrid() = default;

void TsxCustomMoneyOperationsGrid::init()
{
  // The column set is made before the base init, so any override of this class reached from it
  // already sees FColumns.
  FColumns = std::make_unique<TsxMoneyOperationsGridColumns>(this);
  TsxTemporalGrid::init();
  // The layers below install their own row class while they initialise.
  SetRowClass(&sxNewRow<TsxMoneyOperationRow>);
  // A row that is not an operation row is keyed by the null GUID; OperationByID and
  // OperationIDKeySlot use the slot kept here.
  FOperationIDSlot = AddRowKeyIndex([](const TsxCustomRow* ARow) {
    const auto* row = sxCachedCast<const TsxMoneyOperationRow>(ARow);
    return row ? row->OperationID() : QUuid();
  });
}

TsxCustomNode* TsxCustomMoneyOperationsGrid::OperationNode(TsxCustomRow* ARow, TsxMoneyOperationsColumn AColumn) const
{
  // Before init there is no column set, and a null column is passed on.
  return NodeIn(ARow, FColumns ? FColumns->Column(AColumn) : nullptr);
}

int TsxCustomMoneyOperationsGrid::OperationNodeIndex(TsxMoneyOperationsColumn AColumn) const
{
  return NodeIndexOf(FColumns ? FColumns->Column(AColumn) : nullptr);
}

TsxCustomNode* TsxCustomMoneyOperationsGrid::MadeOperationNode(const TsxCustomRow* ARow,
                                                               TsxMoneyOperationsColumn AColumn) const
{
  // A null row, or a column whose index is not found, gives null.
  return ARow ? ARow->MadeNode(OperationNodeIndex(AColumn)) : nullptr;
}

bool TsxCustomMoneyOperationsGrid::HasOperationColumn(TsxMoneyOperationsColumn AColumn) const
{
  return FColumns && FColumns->Column(AColumn);
}

bool TsxCustomMoneyOperationsGrid::OperationColumnsInOrder() const
{
  // The column count is checked first, so GetCol(c) below covers every index of the set.
  if (!FColumns || ColCount() != TsxMoneyOperationsGridColumns::ColumnCount)
    return false;
  for (int c = 0; c < TsxMoneyOperationsGridColumns::ColumnCount; ++c)
    if (FColumns->Column(static_cast<Col>(c)) != GetCol(c))
      return false;
  return true;
}

// --- record and row ------------------------------------------------------------------------

TsxMoneyOperationRow* TsxCustomMoneyOperationsGrid::GetOperationRows(int AIndex) const
{
  return sxCachedCast<TsxMoneyOperationRow>(GetRow(AIndex));
}

TDateTime TsxCustomMoneyOperationsGrid::DefaultOperationDate() const
{
  const TDateTime today = TsxDateRoutines::Today();
  TsxPeriodController* controller = PeriodController();
  if (!controller)
    return today;
  int todayYear = 0, todayMonth = 0, todayDay = 0;
  TsxDateRoutines::TryDecodeDate(today, todayYear, todayMonth, todayDay);
  int year = 0, month = 0;
  // In all-years mode the active period value is a year and the month is today's; otherwise the
  // grid's year and the active period as a month.
  if (AllYearsMode()) {
    year = ActivePeriodValue();
    month = todayMonth;
  } else {
    year = Year();
    month = ActivePeriodValue();
  }
  TDateTime date = 0;
  // A period value out of the month or year range falls back to today.
  if (month >= 1 && month <= 12 && year >= 1 && year <= 9999) {
    const QDate first(year, month, 1);
    // The day is clamped to the month: with today the 31st and the active period a February of 28
    // days, the day becomes 28.
    const int day = std::min(todayDay, first.daysInMonth());
    if (TsxDateRoutines::TryEncodeDate(year, month, day, date))
      return date;
  }
  return today;
}

void TsxCustomMoneyOperationsGrid::GetOperations(int AIndex, TsxMoneyOperationInfo& AInfo)
{
  // A fresh reader per call, so column positions are looked up again on each read.
  TsxOperationRecordReader(*this).Read(AIndex, AInfo);
}

TsxOperationRecordReader::TsxOperationRecordReader(TsxCustomMoneyOperationsGrid& AGrid)
  : FGrid(AGrid),
    FAmountCells(AGrid.HasOperationColumn(Col::ChargeCurrencySums) && AGrid.HasOperationColumn(Col::CommissCurrencySums))
{
  // A cleared grid gets -1 for every column, so each cell reads as 0 or empty; otherwise a
  // position is looked up at the column's first read.
  std::fill(std::begin(FIndex), std::end(FIndex), AGrid.IsCleared() ? -1 : NotLookedFor);
}

void TsxOperationRecordReader::Read(int AIndex, TsxMoneyOperationInfo& AInfo) const
{
  // The record is reset first, so the early return below leaves only the defaults plus a new GUID
  // and the default date.
  AInfo = EmptyMoneyOperationInfo;
  // Row 0 is the header, so only rows from 1 hold operations.
  TsxMoneyOperationRow* row = AIndex >= 1 && AIndex < FGrid.RowCount() ? FGrid.GetOperationRows(AIndex) : nullptr;
  if (!row || row->HasZeroID()) {
    AInfo.OperationID = QUuid::createUuid();
    AInfo.OperationDate = FGrid.DefaultOperationDate();
    return;
  }
  AInfo.CategoryID = row->ID();
  ReadValues(*row, AInfo);
  // The date comes from the row's day, month and year fields, not from the Dates cell's text.
  AInfo.OperationDate = TsxCustomMoneyOperationsGrid::RecordDate(*row);
}

void TsxOperationRecordReader::ReadValues(TsxMoneyOperationRow& ARow, TsxMoneyOperationInfo& AInfo) const
{
  AInfo.OperationID = ARow.OperationID();
  AInfo.AccountID = ARow.AccountID();
  AInfo.CurrencyID = ARow.CurrencyID();
  AInfo.PortfolioCategoryID = ARow.PortfolioCategoryID();
  AInfo.ExternalIDInfo = ARow.ExternalID();
  AInfo.CommissCalcType = ARow.CommissCalcType();
  // The commission's amount and percent count only with its type. The row keeps the amounts in
  // their cells where the grid has their columns (TsxMoneyOperationRow::Amount).
  const bool commiss = AInfo.CommissCalcType != TsxCommissCalcType::cmtNone;
  if (!commiss)
    AInfo.CommissCurrencySum = 0;
  else
    AInfo.CommissCurrencySum = FAmountCells ? Value(ARow, Col::CommissCurrencySums) : ARow.CommissCurrencySum();
  AInfo.CommissPercent = commiss ? ARow.CommissPercent() : 0.0;
  // The charge is read whether or not the operation has a commission.
  AInfo.ChargeCurrencySum = FAmountCells ? Value(ARow, Col::ChargeCurrencySums) : ARow.ChargeCurrencySum();
  AInfo.ChequeID = ARow.ChequeID();
  AInfo.InternalIndex = ARow.InternalIndex();
  AInfo.OperationType = ARow.OperationType();
  // A plan keeps its sums in the plan columns, a fact in the fact ones.
  AInfo.IsPlan = ARow.IsPlan();
  if (AInfo.IsPlan) {
    AInfo.Sum = Value(ARow, Col::PlanSumms);
    AInfo.AccSum = Value(ARow, Col::AccPlanSumms);
    AInfo.TransferSum = Value(ARow, Col::TransferPlanSums);
  } else {
    AInfo.Sum = Value(ARow, Col::FactSumms);
    AInfo.AccSum = Value(ARow, Col::AccFactSumms);
    AInfo.TransferSum = Value(ARow, Col::TransferFactSums);
  }
  AInfo.Comment = Text(ARow, Col::Comments);
  AInfo.UnitQuantity = Value(ARow, Col::Quantities);
  AInfo.UnitPrice = Value(ARow, Col::Prices);
  AInfo.CurrencySum = Value(ARow, Col::CurrencySums);
  AInfo.CurrencyRate = Value(ARow, Col::CurrencyRates);
  AInfo.InvestResult = Value(ARow, Col::InvestResults);
  AInfo.AccRate = Value(ARow, Col::AccRates);
  AInfo.TransferRate = Value(ARow, Col::TransferRates);
  // Empty without a tag the operation has (as GetOperationRowTagIDs answers then).
  AInfo.TagList = ARow.HasTags() ? GetOperationRowTagIDs(&ARow) : QByteArray();
}

TDateTime TsxCustomMoneyOperationsGrid::RecordDate(const TsxMoneyOperationRow& ARow)
{
  if (ARow.Year() == 0)
    return 0;
  // A day past the end of its month (a row stored as 31 April) reads as the month's last.
  TDateTime date = 0;
  if (TsxDateRoutines::TryEncodeDate(ARow.Year(), ARow.Month(), ARow.Day(), date))
    return date;
  // For example, day 31 of month 4 fails to encode and yields the month's last day; month 0, month
  // 13 or a year past 9999 yields 0.
  if (ARow.Month() >= 1 && ARow.Month() <= 12 && ARow.Year() <= 9999)
    return TsxDateRoutines::LastDateOfAMonth(ARow.Year(), ARow.Month());
  return 0;
}

void TsxCustomMoneyOperationsGrid::SetOperations(int AIndex, const TsxMoneyOperationInfo& AInfo)
{
  TsxMoneyOperationRow* row = GetOperationRows(AIndex);
  if (!row)
    return;
  // During a reload the old record stays empty, and the row is not read before the write.
  TsxMoneyOperationInfo old = EmptyMoneyOperationInfo;
  if (!IsReloaded())
    GetOperations(AIndex, old);
  WriteOver(AIndex, row, AInfo, old);
}

void TsxCustomMoneyOperationsGrid::SetOperations(int AIndex, const TsxMoneyOperationInfo& AInfo,
                                                 const TsxMoneyOperationInfo& AHeld)
{
  if (TsxMoneyOperationRow* row = GetOperationRows(AIndex))
    WriteOver(AIndex, row, AInfo, IsReloaded() ? EmptyMoneyOperationInfo : AHeld);
}

void TsxCustomMoneyOperationsGrid::WriteOver(int AIndex, TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AInfo,
                                             const TsxMoneyOperationInfo& AOldInfo)
{
  // The row's own fields (its account, day, category) change here, not only its cells.
  sxDataChangeStamp::Bump();
  // The hook runs before any write, so a refusal it raises leaves the row's cells and fields as
  // they were.
  if (!IsReloaded())
    BeforeOperationWritten(*ARow, AInfo);
  WriteOperationToRow(AIndex, ARow, AInfo);
  AfterOperationWritten(AIndex, ARow, AOldInfo);
}

void TsxCustomMoneyOperationsGrid::WriteOperationToRow(int /*AIndex*/, TsxMoneyOperationRow* ARow,
                                                       const TsxMoneyOperationInfo& AInfo)
{
  if (!ARow)
    return;
  TsxMoneyOperationRow* row = ARow;
  // A 0 goes only into a cell the row has made: one it has not made reads as 0 already.
  const auto writeValue = [this, row](Col AColumn, double AValue) {
    SetNodeValue(AValue != 0 ? OperationNode(row, AColumn) : MadeOperationNode(row, AColumn), AValue);
  };
  row->SetID(AInfo.CategoryID);
  row->SetOperationID(AInfo.OperationID);
  row->SetAccountID(AInfo.AccountID);
  row->SetPortfolioCategoryID(AInfo.PortfolioCategoryID);
  row->SetChequeID(AInfo.ChequeID);
  row->SetInternalIndex(AInfo.InternalIndex);
  row->SetIsPlan(AInfo.IsPlan);
  row->SetOperationType(AInfo.OperationType);
  WriteCurrency(row, AInfo.CurrencyID);
  row->SetExternalID(AInfo.ExternalIDInfo);
  SetNodeText(OperationNode(row, Col::Comments), AInfo.Comment);

  // A plan written over a fact (or a fact over a plan) clears the other side's stored values;
  // sums of other rows stay.
  const Col clearFirst = AInfo.IsPlan ? Col::FactSumms : Col::PlanSumms;
  // The other side is cleared only when its sum cell is a nonzero stored value; its account and
  // transfer sums then go to 0 as well.
  if (TsxCustomNode* other = OperationNode(row, clearFirst); IsPlainValue(other) && other->Value() != 0) {
    SetNodeValue(other, 0);
    writeValue(AInfo.IsPlan ? Col::AccFactSumms : Col::AccPlanSumms, 0);
    writeValue(AInfo.IsPlan ? Col::TransferFactSums : Col::TransferPlanSums, 0);
  }
  writeValue(AInfo.IsPlan ? Col::PlanSumms : Col::FactSumms, AInfo.Sum);
  writeValue(AInfo.IsPlan ? Col::AccPlanSumms : Col::AccFactSumms, AInfo.AccSum);
  writeValue(AInfo.IsPlan ? Col::TransferPlanSums : Col::TransferFactSums, AInfo.TransferSum);

  // A zero date leaves the Dates cell's text as it was.
  if (AInfo.OperationDate != 0)
    SetNodeText(OperationNode(row, Col::Dates), TsxDateRoutines::MonthDayToStr(AInfo.OperationDate));

  writeValue(Col::Prices, AInfo.UnitPrice);
  writeValue(Col::Quantities, AInfo.UnitQuantity);
  writeValue(Col::CurrencySums, AInfo.CurrencySum);
  writeValue(Col::CurrencyRates, AInfo.CurrencyRate);
  writeValue(Col::InvestResults, AInfo.InvestResult);
  writeValue(Col::AccRates, AInfo.AccRate);
  writeValue(Col::TransferRates, AInfo.TransferRate);
  // A zero date writes 0 into the day, month and year, so RecordDate later reads the row as having
  // no date.
  int year = 0, month = 0, day = 0;
  if (AInfo.OperationDate != 0)
    TsxDateRoutines::TryDecodeDate(AInfo.OperationDate, year, month, day);
  // The parts are cast to 16 bits for the row's fields.
  row->SetDay(static_cast<std::uint16_t>(day));
  row->SetMonth(static_cast<std::uint16_t>(month));
  row->SetYear(static_cast<std::uint16_t>(year));

  // The amounts in the main currency count at the rate the record reads as, one kept without a
  // rate too; the rate cell keeps what the record holds. The main currency is looked up only
  // for such a record.
  const auto mainRate = [row, &AInfo] {
    // A positive rate in the record wins; otherwise the rate comes from sxMainCurrencyRate, passed
    // a null GUID when the row has no currency list.
    if (AInfo.CurrencyRate > 0)
      return AInfo.CurrencyRate;
    const TsxCurrencyList* currencies = row->CurrencyList();
    return sxMainCurrencyRate(AInfo, currencies ? currencies->MainCurrencyID() : QUuid());
  };

  // The commission record exists only while the operation has a commission; its amounts are
  // the commission cells.
  row->SetCommissCalcType(AInfo.CommissCalcType);
  if (AInfo.CommissCalcType != TsxCommissCalcType::cmtNone) {
    writeValue(Col::CommissCurrencySums, AInfo.CommissCurrencySum);
    // The commission in the main currency is its currency amount times the rate: 5 at a rate of 80
    // gives 400.
    writeValue(Col::CommissSums, AInfo.CommissCurrencySum * mainRate());
    row->SetCommissPercent(AInfo.CommissPercent);
    writeValue(Col::AccCommissSums, AInfo.CommissCurrencySum * AInfo.AccRate);
    writeValue(Col::TransferCommissSums, AInfo.CommissCurrencySum * AInfo.TransferRate);
  } else {
    // With no commission all four commission cells are zeroed; writeValue touches only the ones
    // the row has made.
    for (Col col : {Col::CommissSums, Col::CommissCurrencySums, Col::AccCommissSums, Col::TransferCommissSums})
      writeValue(col, 0);
    row->SetCommissPercent(0);
  }

  writeValue(Col::ChargeCurrencySums, AInfo.ChargeCurrencySum);
  const bool charged = AInfo.ChargeCurrencySum != 0;
  // mainRate runs only for a charged record, so an uncharged one never looks up the main currency.
  writeValue(Col::ChargeSums, charged ? AInfo.ChargeCurrencySum * mainRate() : 0);
  writeValue(Col::AccChargeSums, charged ? AInfo.ChargeCurrencySum * AInfo.AccRate : 0);
  // The interest part at the holding's rate is what a loan kept in a currency that is neither
  // the operation's, the account's nor the main one counts as interest; no record field keeps
  // it, so it is worked out here and never stored.
  writeValue(Col::TransferChargeSums, charged && !AInfo.PortfolioCategoryID.isNull() ? sxTransferChargeSum(AInfo) : 0);
}

void TsxCustomMoneyOperationsGrid::WriteCurrency(TsxMoneyOperationRow* ARow, const QUuid& ACurrencyID)
{
  // Outside a reload the remembered currencies are dropped and the currency is set through the
  // plain look-up.
  if (!IsReloaded()) {
    FMetCurrencies.clear();
    ARow->SetCurrencyID(ACurrencyID);
    return;
  }
  // An unchanged currency needs no look-up at all.
  if (ARow->CurrencyID() == ACurrencyID)
    return;
  const TsxCurrencyList* list = ARow->CurrencyList();
  for (const TsxMetCurrency& met : FMetCurrencies)
    if (met.ID == ACurrencyID && met.List == list) {
      ARow->SetCurrencyIDWithCode(ACurrencyID, met.Code);
      return;
    }
  ARow->SetCurrencyID(ACurrencyID);
  // A file of many currencies looks up the rare ones each time rather than searching a long list.
  constexpr std::size_t Remembered = 16;
  if (FMetCurrencies.size() < Remembered)
    FMetCurrencies.push_back({list, ACurrencyID, ARow->CurrencyCode()});
}

void TsxCustomMoneyOperationsGrid::AfterEndLoading()
{
  // The remembered currencies are dropped before the base step runs.
  FMetCurrencies.clear();
  TsxTemporalGrid::AfterEndLoading();
}

void TsxCustomMoneyOperationsGrid::AfterOperationWritten(int /*AIndex*/, TsxMoneyOperationRow* ARow,
                                                         const TsxMoneyOperationInfo& /*AOldInfo*/)
{
  // A reload does not mark rows changed.
  if (ARow && !IsReloaded())
    ARow->SetValuesChanged();
}

void TsxCustomMoneyOperationsGrid::ReadOperation(TsxMoneyOperationRow* ARow, TsxMoneyOperationInfo& AInfo)
{
  // A row that is not in the grid gives index -1, and so the empty record with a new GUID.
  GetOperations(RowIndexOf(ARow), AInfo);
}

void TsxCustomMoneyOperationsGrid::OperationRowChanged(TsxMoneyOperationRow* ARow,
                                                       const TsxMoneyOperationInfo* /*AOldInfo*/)
{
  SetDataChanged();
  SetRowChanged(RowIndexOf(ARow));
}

int TsxCustomMoneyOperationsGrid::OperationByID(const QUuid& AOperationID, TsxCustomRow* /*AParentRow*/)
{
  // Null from the index gives -1.
  TsxCustomRow* row = RowByKey(FOperationIDSlot, AOperationID);
  return row ? RowIndexOf(row) : -1;
}

// --- IsxOperationsEditorFacade -------------------------------------------------------------

void TsxCustomMoneyOperationsGrid::InsertOperation(TsxMoneyOperationInfo& AOperationInfo, bool& AResult)
{
  // Without a handler, AResult gets whatever Result the record carried in.
  if (OnInsertRequest())
    OnInsertRequest()(this, AOperationInfo);
  AResult = AOperationInfo.Result;
}

bool TsxCustomMoneyOperationsGrid::AskAboutOperation(const QUuid& AOperationID,
                                                     const std::function<void(TsxMoneyOperationInfo&)>& AAsk,
                                                     const std::function<void(int, const TsxMoneyOperationInfo&)>& AAct)
{
  const int index = OperationByID(AOperationID);
  if (index < 0)
    return false;
  // The row object is held before the handler runs, so it can be found again afterwards.
  TsxCustomRow* row = GetRow(index);
  TsxMoneyOperationInfo info;
  // GetOperations overwrites every field of the default record.
  GetOperations(index, info);
  AAsk(info);
  // The handler may have moved rows: the row is found again by object.
  if (info.Result)
    if (const int current = RowIndexOf(row); current >= 0)
      AAct(current, info);
  // The answer is returned even when the row has gone and AAct was skipped.
  return info.Result;
}

void TsxCustomMoneyOperationsGrid::EditOperation(const QUuid& AOperationID, bool& AResult)
{
  AResult = AskAboutOperation(
    AOperationID,
    [this](TsxMoneyOperationInfo& AInfo) {
      if (OnEditRequest())
        OnEditRequest()(this, AInfo);
    },
    [this](int ARow, const TsxMoneyOperationInfo& AInfo) { SetOperations(ARow, AInfo); });
}

void TsxCustomMoneyOperationsGrid::DeleteOperation(const QUuid& AOperationID, bool& AResult)
{
  AResult = AskAboutOperation(
    AOperationID,
    [this](TsxMoneyOperationInfo& AInfo) {
      if (OnDeleteRequest())
        OnDeleteRequest()(this, &AInfo);
    },
    [this](int ARow, const TsxMoneyOperationInfo&) { DeleteRow(ARow); });
}

// --- layout --------------------------------------------------------------------------------

void TsxCustomMoneyOperationsGrid::SetDefaultStruct()
{
  // A failure of the base step was logged where it was raised: it travels on as it is.
  TsxTemporalGrid::SetDefaultStruct();
  {
    // Dropping every row and then making one leaves a fresh header row, all inside the cleaning
    // state.
    const TsxGridStateGuard cleaning(*this, TsxGridStates::gsCleaning);
    FColumns->Reset();
    SetRowCount(0);
    SetRowCount(1);
    SetColCount(TsxMoneyOperationsGridColumns::ColumnCount);
  }
  // The header is pinned first, marked as a header and given HeaderColor; its first node loses its
  // buttons.
  if (TsxCustomRow* header = GetRow(0)) {
    header->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
    header->SetIsHeader(true);
    header->SetColor(HeaderColor);
    if (TsxCustomNode* node = header->GetNode(0))
      node->SetButtons(TsxVisualNodeButtons());
  }
  // The columns are set up only after the row and column counts are in place.
  FColumns->SetupColumns();
}

void TsxCustomMoneyOperationsGrid::SetDefaultConfig()
{
  // The update guard spans the clear, the default widths and the Loaded calls.
  TsxUpdateGuard update(*this);
  ClearGrid();
  FColumns->SetDefaultConfig();
  // Every row, the header included, is told it finished loading.
  for (int r = 0; r < RowCount(); ++r)
    if (TsxCustomRow* row = GetRow(r))
      row->Loaded();
}

void TsxCustomMoneyOperationsGrid::DoConfigLoaded(QObject* ASender, const QString& AFileName)
{
  TsxTemporalGrid::DoConfigLoaded(ASender, AFileName);
  // Old widths are widened before they are copied, so the other-currency columns take the widened
  // width.
  FColumns->WidenOldDefaultWidths();
  if (TsxVisualCol* fact = FColumns->FactSumms())
    for (Col col : {Col::AccFactSumms, Col::CurFactSumms, Col::CurFactSummsMainCur})
      if (TsxVisualCol* other = FColumns->Column(col))
        other->SetWidth(fact->Width());
  if (TsxVisualCol* plan = FColumns->PlanSumms())
    for (Col col : {Col::AccPlanSumms, Col::CurPlanSumms, Col::CurPlanSummsMainCur})
      if (TsxVisualCol* other = FColumns->Column(col))
        other->SetWidth(plan->Width());
}

// --- hooks ---------------------------------------------------------------------------------

void TsxCustomMoneyOperationsGrid::DoNodeDblClick(int ACol, int ARow)
{
  const TsxCustomNode* node = GetGridNode(ACol, ARow);
  TsxMoneyOperationRow* row = GetOperationRows(ARow);
  const TsxCustomCol* col = GetCol(ACol);
  if (node && row && node->IsEditable() && !row->OperationID().isNull() &&
      (!row->HasChildRows() || row->IsCheque() || (row->IsPlan() && col && !col->IsHeader()))) {
    bool result = false;
    // The result is not used, and the base handler is not called for an edited operation.
    EditOperation(row->OperationID(), result);
    return;
  }
  TsxTemporalGrid::DoNodeDblClick(ACol, ARow);
}

void TsxCustomMoneyOperationsGrid::AfterAddRow(int AIndex)
{
  // A new row stands for no category and no period until an operation is written into it.
  if (TsxMoneyOperationRow* row = GetOperationRows(AIndex)) {
    // The ID and the period are reset before the base step runs.
    row->SetID(QUuid());
    row->SetPeriodIndex(-1);
  }
  TsxTemporalGrid::AfterAddRow(AIndex);
}

void TsxCustomMoneyOperationsGrid::ClearRowValues(int AIndex)
{
  TsxTemporalGrid::ClearRowValues(AIndex);
  TsxMoneyOperationRow* row = GetOperationRows(AIndex);
  // Header rows and rows with a zero ID get only the base clear.
  if (row && !row->HasZeroID() && !row->IsHeader())
    WriteOperationToRow(AIndex, row, EmptyMoneyOperationInfo);
}

void TsxCustomMoneyOperationsGrid::DoClearGridData()
{
  // Focus and mouse-over are reset before the structure is rebuilt, so neither is left on a node
  // of the old rows.
  SetFocusedNode(-1, -1);
  SetMouseOverNode(-1, -1);
  // Column configs are saved before the rebuild and restored after the loading bracket closes.
  const std::unique_ptr<TsxColConfig> config = TsxColConfigFactory::SaveColConfigs(this);
  {
    TsxLoadingGuard loading(*this);
    SetDefaultStruct();
  }
  config->RestoreColConfigs();
}
