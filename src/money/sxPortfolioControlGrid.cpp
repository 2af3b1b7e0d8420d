/*
 * Builds and maintains the fixed structure of the portfolio grid and keeps its period columns and
 * currency list in step with outside sources. SetDefaultStruct rebuilds everything in order: it
 * adds the header rows and fixed columns, then the four groups coded under appPortfolio, then sets
 * calculation types, read-only cells, blank parent cells and rate value types. A period
 * controller, once set, supplies the year and sends period events. On a width change,
 * PeriodWidthChanged rebuilds the period columns, keeps the user's column widths and relinks every
 * row's rests. The sorter orders category rows by internal index, then by bank prefix, then by
 * main currency, title and ID.
 */
#include "money/sxPortfolioControlGrid.h"

#include "core/sxConstAppointments.h"
#include "core/sxCustomEventSubscriber.h"
#include "core/sxExceptions.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "core/sxStringRoutines.h"
#include "grid/sxColConfig.h"
#include "grid/sxCustomNode.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxPortfolioCategoryRow.h"

namespace {

using Columns = TsxPortfolioControlGridColumns;
using ColGetter = TsxVisualCol* (Columns::*)() const;
using GS = TsxGridStates;
using NVT = TsxNodeValueType;
using NDC = TsxNodeValueCalcType;

// Each appointment pairs a code with a title. appPortfolio is also the grid's own appointment, and
// NewGroup codes every group under it.
const TsxAppointment appPortfolio{"Portfolio", QStringLiteral("Портфель")};
const TsxAppointment appInvestments{"Investments", QStringLiteral("Инвестиции")};
const TsxAppointment appOtherActives{"OtherActives", QStringLiteral("Прочие активы")};
const TsxAppointment appAccountCurrent{"AccountCurrent", QStringLiteral("Текущие счета")};
const TsxAppointment appCredits{"Credits", QStringLiteral("Кредиты")};

constexpr TColor HeaderColor = 0xD9FFFF;
constexpr TColor TitleLinkColor = 0xFFFFFF;
// Rows 0 and 1 are headers, and every per-row loop below starts at HeaderRows so that it skips
// them.
constexpr int HeaderRows = 2;
constexpr int FixedLeftCols = 5;

// Group rows do not sum these from their children: a group's money in and out mixes units.
constexpr ColGetter GroupOwnValueCols[] = {&Columns::BringInAmount, &Columns::BringOutAmount,
                                           &Columns::AccumulatedInterest, &Columns::AccumulatedFee};
using sxPortfolioColumnSets::FeeCols;
using sxPortfolioColumnSets::InterestAndFeeCols;
using sxPortfolioColumnSets::InterestCols;
// Rows with children show no figure in these.
constexpr ColGetter TextInParentCols[] = {&Columns::Yield,
                                          &Columns::Rate,
                                          &Columns::BringInAmount,
                                          &Columns::BringOutAmount,
                                          &Columns::CurrentAmount,
                                          &Columns::BringInAmountPlan,
                                          &Columns::BringOutAmountPlan,
                                          &Columns::CurrentAmountPlan,
                                          &Columns::CurrentPercentage,
                                          &Columns::CurrentPercentageAnnual,
                                          &Columns::PotentialPercentage,
                                          &Columns::PotentialPercentageAnnual,
                                          &Columns::StatedPercentage,
                                          &Columns::StatedPercentageAnnual};

// Makes a group row of the class T, coded under the grid's own appointment.
template <typename T>
T* NewGroup(TsxPortfolioControlGrid* AGrid, const TsxAppointment& AAppointment, int AInternalIndex)
{
  // The internal index set here is the first key the category sorter compares, so groups made with
  // 1 to 4 keep that order among themselves.
  T* group = new T();
  group->initUnder(AGrid, &AAppointment, &appPortfolio);
  group->endCreating();
  group->SetReadonly(true);
  group->SetInternalIndex(AInternalIndex);
  return group;
}

// Text without blanks and control characters at either end.
QString TrimmedControls(const QString& AText)
{
  // Every character with a code of 0x20 or less counts as a blank, so "\tBank \n" gives "Bank".
  // Text made only of such characters gives an empty string, because begin meets end.
  qsizetype begin = 0;
  qsizetype end = AText.size();
  while (begin < end && AText.at(begin).unicode() <= u' ')
    ++begin;
  while (end > begin && AText.at(end - 1).unicode() <= u' ')
    --end;
  return AText.mid(begin, end - begin);
}

// The position of " - " after the first character; -1 when none.
qsizetype BankSeparator(const QString& ATitle)
{
  // A separator at position 0 is rejected, so " - Card" counts as having no bank part. "Alpha -
  // Card" gives 5.
  const qsizetype at = ATitle.indexOf(QStringLiteral(" - "));
  return at >= 1 ? at : -1;
}

} // namespace

// --- TsxPortfolioControlGrid ---------------------------------------------------------------

TsxPortfolioControlGrid::TsxPortfolioControlGrid(QWidget* AParent) : TsxOwnedMoneyDataEditGrid(AParent) {}

TsxPortfolioControlGrid::~TsxPortfolioControlGrid()
{
  // Teardown has already set the controller to null by this point, so this unsubscribes only for a
  // grid destroyed without teardown.
  if (FPeriodController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FPeriodController);
}

void TsxPortfolioControlGrid::init()
{
  // The column set is created before the base initialisation runs.
  FColumns = std::make_unique<Columns>(this);
  TsxOwnedMoneyDataEditGrid::init();
}

void TsxPortfolioControlGrid::teardown()
{
  // Setting a null controller unsubscribes from the period events before the base teardown. The
  // group pointers are cleared afterwards, and every user of them tests them for null.
  SetPeriodController(nullptr);
  TsxOwnedMoneyDataEditGrid::teardown();
  FInvestments = nullptr;
  FCredits = nullptr;
  FAccountCurrents = nullptr;
  FActives = nullptr;
}

// --- period controller, year, currencies ---------------------------------------------------

void TsxPortfolioControlGrid::SetPeriodController(TsxPeriodController* AValue)
{
  // Passing the same controller again returns early, so the grid is never subscribed twice.
  if (AValue == FPeriodController)
    return;
  if (FPeriodController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FPeriodController);
  FPeriodController = AValue;
  if (AValue) {
    // Only a non-null controller supplies the year. A null one just unsubscribes and leaves FYear
    // as it was.
    SetYear(AValue->Year());
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxPeriodEvents::PeriodChanged);
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxPeriodEvents::PeriodWidthChanged);
  }
}

void TsxPortfolioControlGrid::SetYear(int AValue)
{
  if (AValue != FYear)
    FYear = AValue;
}

void TsxPortfolioControlGrid::SetCurrencies(TsxCurrencyList* AValue)
{
  // The same list returns early. A null list is stored but pushes no rates into the rows.
  if (AValue == FCurrencies)
    return;
  FCurrencies = AValue;
  if (!AValue)
    return;
  TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  // A list other than the global one is brought in line with the global list. Both item locks are
  // held for the whole pass, own list first. A currency missing from the list is copied in whole;
  // an existing one takes the global ID and the global rate of owner "RUS".
  if (AValue != &global) {
    TsxItemsLockGuard ownLock(*AValue);
    TsxItemsLockGuard globalLock(global);
    const QByteArray rus = QByteArrayLiteral("RUS");
    for (int i = 0; i < global.Count(); ++i) {
      const TsxCurrency* source = global.GetCurrencies(i);
      if (!source)
        continue;
      TsxCurrency* own = AValue->GetCurrency(source->Code());
      if (!own) {
        // The copy takes every owner's rate too.
        if (const int index = AValue->AddInstrument(*source); index >= 0)
          AValue->SetInstruments(index, *source);
        continue;
      }
      if (own->ID() != source->ID())
        own->SetID(source->ID());
      own->SetRateEx(rus, global.GetRateEx(rus, source->Code()));
    }
  }
  // This also runs when the global list itself was set, so the rows always get the new list's
  // rates.
  SetCurrentInstrumentRateInRows(AValue);
}

const TsxCurrencyList* TsxPortfolioControlGrid::GridCurrencyList() const
{
  // Without its own list, the grid reads the global currency list.
  return FCurrencies ? FCurrencies : &sxConstants::GlobalCurrencyList();
}

void TsxPortfolioControlGrid::DoLinkPeriodRestCalcSums(int ARowIndex)
{
  if (FOnLinkPeriodRestCalcSums)
    FOnLinkPeriodRestCalcSums(this, ARowIndex);
}

// --- IsxPeriodical -------------------------------------------------------------------------

void TsxPortfolioControlGrid::PeriodChanged(QObject* /*Sender*/) {}

void TsxPortfolioControlGrid::SetPeriodColCount()
{
  // First cuts the grid back to the fixed columns, then adds a plan and a fact column per period.
  // With 12 periods that is FixedColCount + 24 columns; with no controller, only the fixed ones.
  const int periods = FPeriodController ? FPeriodController->PeriodValuesCount() : 0;
  SetColCount(Columns::FixedColCount);
  SetColCount(Columns::FixedColCount + 2 * periods);
}

void TsxPortfolioControlGrid::PeriodWidthChanged(QObject* /*Sender*/, int /*APeriodItemsDelta*/)
{
  // Both guards last until the end of the method, covering the column rebuild and every row's
  // relinking.
  TsxUpdateGuard update(*this);
  TsxLoadingGuard loading(*this);
  // Another view of the periods leaves the widths the user gave the columns that stay.
  const std::unique_ptr<TsxColConfig> widths = TsxColConfigFactory::SaveColConfigs(this);
  SetPeriodColCount();
  FColumns->SetupColumns();
  widths->RestoreColConfigs();
  const int periods = FPeriodController ? FPeriodController->PeriodValuesCount() : 0;
  // Rows are walked from the last down to the first non-header. Period numbers run from 1, and
  // each period has a plan column and a fact column.
  for (int r = RowCount() - 1; r >= HeaderRows; --r) {
    TsxCustomRow* row = GetRow(r);
    if (!row)
      continue;
    // Group rows sum their children's period rests through the group handler. Every other row is
    // linked by the virtual LinkPeriodRests.
    if (row->NodesType().Contains(TsxNodeTypes::ndtGroupNode)) {
      const TsxOnGetNodeValueEvent handler = FColumns->CalcPeriodicGroupRestsSum();
      for (int p = 1; p <= periods; ++p)
        for (const int c : {FColumns->PeriodPlanCol(p), FColumns->PeriodFactCol(p)})
          if (TsxCustomNode* node = row->GetNode(c))
            node->SetOnGetValue(handler);
    } else {
      LinkPeriodRests(r);
    }
  }
  SetRowOrderChanged();
  SetColOrderChanged();
}

// --- structure -----------------------------------------------------------------------------

bool TsxPortfolioControlGrid::IsRowUnder(const TsxCustomRow* ARow, const TsxCustomRow* AAncestor)
{
  // The row itself counts as under its own ancestor, since the walk starts at ARow. A null
  // ancestor is never matched.
  if (!AAncestor)
    return false;
  for (const TsxCustomRow* row = ARow; row; row = row->GetParentRow())
    if (row == AAncestor)
      return true;
  return false;
}

bool TsxPortfolioControlGrid::IsGroupOrKind(const TsxCustomRow* ARow)
{
  const auto* row = dynamic_cast<const TsxTreeRow*>(ARow);
  // Only category rows at tree level 1 or 2 qualify; that is, the groups and their kinds.
  return row && (row->Level() == 1 || row->Level() == 2) && dynamic_cast<const TsxCategoryRow*>(ARow);
}

bool TsxPortfolioControlGrid::IsPricedByUser(const TsxCustomRow* ARow) const
{
  // Realty, vehicles and equipment are priced by the user. A group that has not been made yet,
  // being null, matches nothing.
  return (FInvestments && IsRowUnder(ARow, FInvestments->Realty())) ||
         (FActives && (IsRowUnder(ARow, FActives->Vehicles()) || IsRowUnder(ARow, FActives->Equipment())));
}

TsxCustomNode* TsxPortfolioControlGrid::NodeOf(const TsxCustomRow* ARow, TsxVisualCol* ACol) const
{
  return NodeIn(ARow, ACol);
}

void TsxPortfolioControlGrid::SetDefaultStruct()
{
  // 1-5: the rows and columns start afresh; the period columns follow the controller.
  {
    // The cleaning state covers steps 1 to 5 only. It ends before the header rows are set up.
    const TsxGridStateGuard cleaning(*this, GS::gsCleaning);
    // A failure of the base step was logged where it was raised: it travels on as it is.
    TsxOwnedMoneyDataEditGrid::SetDefaultStruct();
    FInvestments = nullptr;
    FCredits = nullptr;
    FAccountCurrents = nullptr;
    FActives = nullptr;
    FColumns->Reset();
    // Setting the row count to 0 first drops every old row. Only then are the two header rows
    // added back.
    SetRowCount(0);
    SetRowCount(HeaderRows);
    SetPeriodColCount();
  }

  // 6: header rows and columns
  for (int r = 0; r < HeaderRows; ++r)
    if (TsxCustomRow* header = GetRow(r)) {
      header->SetIsHeader(true);
      header->SetColor(HeaderColor);
      // The headers are coded "GridHeader:Row:0" and "GridHeader:Row:1". Their first cell is
      // hidden and has no buttons.
      header->SetAppointment(QByteArrayLiteral("GridHeader:Row:") + QByteArray::number(r));
      if (TsxCustomNode* node = header->GetNode(0)) {
        node->SetVisible(false);
        node->SetButtons(TsxVisualNodeButtons());
      }
    }
  // The bound on ColCount keeps this loop safe when there are fewer than five columns.
  for (int c = 0; c < FixedLeftCols && c < ColCount(); ++c)
    if (TsxCustomCol* col = GetCol(c)) {
      col->SetIsHeader(true);
      col->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
    }
  if (TsxCustomCol* titles = GetCol(0)) {
    titles->BorderWidths().Left = 2;
    titles->SetWidth(200);
    titles->SetAppointment(QByteArrayLiteral("GridHeader:Col:0"));
  }
  FColumns->SetupColumns();
  if (TsxCustomCol* titles = GetCol(0))
    titles->SetTextLinkColor(TitleLinkColor);

  // 7: the grid's appointment and the four groups
  SetAppointment(appPortfolio);
  // The indices 1 to 4 put investments, other actives, current accounts and credits in this order
  // under the sorter.
  FInvestments = NewGroup<TsxPortfolioGroupInvestments>(this, appInvestments, 1);
  FActives = NewGroup<TsxPortfolioGroupAssets>(this, appOtherActives, 2);
  FAccountCurrents = NewGroup<TsxPortfolioGroupAccounts>(this, appAccountCurrent, 3);
  FCredits = NewGroup<TsxPortfolioGroupLoans>(this, appCredits, 4);

  SetGroupsLevelsCalcTypes(); // 8
  SetReadOnlyCells();         // 9

  // 10: the header rows stay on top; every other title spans two columns.
  for (int r = 0; r < HeaderRows; ++r)
    if (TsxCustomRow* header = GetRow(r))
      header->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  for (int r = HeaderRows; r < RowCount(); ++r)
    if (TsxCustomNode* title = GetGridNode(0, r))
      title->SetColSpan(1);

  ShowTextInParentRows(); // 11
  // 12
  for (TsxCustomRow* group : {static_cast<TsxCustomRow*>(FInvestments), static_cast<TsxCustomRow*>(FAccountCurrents),
                              static_cast<TsxCustomRow*>(FCredits)})
    if (group)
      group->SetReadonly(true);
  SetRateValueTypes(); // 13
}

void TsxPortfolioControlGrid::SetGroupsLevelsCalcTypes()
{
  // The items lock is held while every group and kind is marked so that its money-in, money-out,
  // interest and fee cells are not summed from its children.
  TsxItemsLockGuard lock(*this);
  for (int r = HeaderRows; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!IsGroupOrKind(row))
      continue;
    for (const ColGetter getter : GroupOwnValueCols)
      if (TsxCustomNode* node = NodeOf(row, (FColumns.get()->*getter)()))
        node->SetCalcType(NDC::ndcNoSubValues);
  }
}

void TsxPortfolioControlGrid::SetReadOnlyCells()
{
  // The lambda is generic over the column arrays, which differ in length. A missing kind row is
  // skipped.
  const auto readOnly = [this](TsxCustomRow* ARow, auto& AColumns) {
    if (!ARow)
      return;
    for (const ColGetter getter : AColumns)
      if (TsxCustomNode* node = NodeOf(ARow, (FColumns.get()->*getter)()))
        node->SetReadonly(true);
  };
  if (FAccountCurrents)
    readOnly(FAccountCurrents->Cash(), InterestAndFeeCols);
  if (FCredits) {
    readOnly(FCredits->Targeted(), InterestCols);
    readOnly(FCredits->Consumer(), InterestCols);
  }
  if (FActives)
    readOnly(FActives->Welfare(), FeeCols);
}

void TsxPortfolioControlGrid::ShowTextInParentRows()
{
  for (int r = HeaderRows; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || !row->HasChildRows())
      continue;
    for (const ColGetter getter : TextInParentCols)
      if (TsxCustomNode* node = NodeOf(row, (FColumns.get()->*getter)())) {
        // The parent's cell becomes empty text that does not sum its children, so the parent shows
        // no figure in these columns.
        node->SetValueType(NVT::ndvText);
        node->SetText(QString());
        node->SetCalcType(NDC::ndcNoSubValues);
      }
  }
}

void TsxPortfolioControlGrid::SetRateValueTypes()
{
  for (int r = HeaderRows; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || row->IsHeader() || row->HasChildRows())
      continue;
    TsxCustomNode* rate = NodeOf(row, FColumns->Rate());
    if (!rate)
      continue;
    const NVT type = rate->ValueType();
    // A leaf whose rate is numeric or quote and non-zero keeps it. Any other leaf gets its type
    // from IsPricedByUser, but its value is left alone. For example, a zero quote rate under
    // realty turns numeric.
    if (type == NVT::ndvNumeric || type == NVT::ndvQuote)
      if (rate->Value() != 0)
        continue;
    rate->SetValueType(IsPricedByUser(row) ? NVT::ndvNumeric : NVT::ndvQuote);
  }
}

void TsxPortfolioControlGrid::InitRates()
{
  for (int r = RowCount() - 1; r >= 0; --r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || row->IsHeader() || row->HasChildRows())
      continue;
    TsxCustomNode* rate = NodeOf(row, FColumns->Rate());
    if (!rate)
      continue;
    // A non-zero rate whose type ranks above text is kept. Otherwise, a user-priced holding gets a
    // numeric 0 and any other holding gets a quote of 1, to be replaced when a rate arrives.
    if (rate->Value() != 0 && rate->ValueType() > NVT::ndvText)
      continue;
    if (IsPricedByUser(row)) {
      rate->SetValueType(NVT::ndvNumeric);
      rate->SetValue(0);
    } else {
      rate->SetValueType(NVT::ndvQuote);
      rate->SetValue(1);
    }
  }
  // Every row, header rows included, is told it is loaded only after all the rates are in place.
  for (int r = 0; r < RowCount(); ++r)
    if (TsxCustomRow* row = GetRow(r))
      row->Loaded();
}

void TsxPortfolioControlGrid::SetDefaultConfig()
{
  {
    // The update bracket closes before the method returns, after the rates have been initialised.
    TsxUpdateGuard update(*this);
    FColumns->Reset();
    ClearGrid();
    FColumns->SetDefaultConfig();
    InitRates();
  }
}

void TsxPortfolioControlGrid::DoConfigLoaded(QObject* ASender, const QString& AFileName)
{
  // The base load runs first. After it, old default widths are widened and the rates left blank by
  // the file are filled in.
  TsxOwnedMoneyDataEditGrid::DoConfigLoaded(ASender, AFileName);
  FColumns->WidenOldDefaultWidths();
  InitRates();
}

// --- TsxPortfolioControlCategorySorter -----------------------------------------------------

int TsxPortfolioControlCategorySorter::Compare(const TsxObject* AObj1, const TsxObject* AObj2) const
{
  if (AObj1 == AObj2)
    return 0;
  auto* a = const_cast<TsxCategoryRow*>(dynamic_cast<const TsxCategoryRow*>(AObj1));
  auto* b = const_cast<TsxCategoryRow*>(dynamic_cast<const TsxCategoryRow*>(AObj2));
  // A pair with only one category row puts AObj1 first when it is a portfolio category row, and
  // last otherwise.
  if (!a || !b) {
    // Two rows that are no category rows keep their order both ways.
    if (!a && !b)
      return 0;
    return dynamic_cast<const TsxPortfolioCategoryRow*>(AObj1) ? -1 : 1;
  }
  if (a->InternalIndex() != b->InternalIndex())
    return a->InternalIndex() < b->InternalIndex() ? -1 : 1;
  const QString titleA = a->UserDefinedTitle();
  const QString titleB = b->UserDefinedTitle();
  // Holdings named "<bank> - <account>" go after the others, grouped by the bank.
  const qsizetype sepA = BankSeparator(titleA);
  const qsizetype sepB = BankSeparator(titleB);
  // Of two titles, the one with a bank part goes last. For example, "Cash" sorts before "Alpha -
  // Card", and "Alpha - Card" sorts before "Beta - Deposit" by the trimmed bank names compared
  // without case.
  if ((sepA >= 0) != (sepB >= 0))
    return sepA >= 0 ? 1 : -1;
  if (sepA >= 0)
    if (const int byBank = sxStringRoutines::CompareTextIgnoreCase(TrimmedControls(titleA.left(sepA)),
                                                                   TrimmedControls(titleB.left(sepB))))
      return byBank;
  // The main currency first.
  if (const TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency()) {
    const auto* moneyA = dynamic_cast<const TsxMoneyCategoryRow*>(a);
    const auto* moneyB = dynamic_cast<const TsxMoneyCategoryRow*>(b);
    const bool mainA = moneyA && moneyA->CurrencyID() == main->ID();
    const bool mainB = moneyB && moneyB->CurrencyID() == main->ID();
    if (mainA != mainB)
      return mainA ? -1 : 1;
  }
  if (const int byTitle = sxStringRoutines::CompareTextIgnoreCase(titleA, titleB))
    return byTitle;
  // Rows whose titles are equal apart from case are ordered by their ID text.
  return sxStringRoutines::CompareTextIgnoreCase(a->IDtext(), b->IDtext());
}
