#include "pages/sxBinderMoneyCoOps.h"

#include "charts/sxMoneyAnalytics.h"
#include "core/sxNotificatorClass.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxOperationLinks.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "core/sxCachedCast.h"
#include "core/sxConstants.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxStringRoutines.h"
#include "grid/sxTreeNode.h"
#include "pages/sxHistoryOperationLinks.h"
#include "pages/sxLinkedCategoryTable.h"
#include "pages/sxOperationRequests.h"
#include "pages/sxTabOperationAmounts.h"
#include "pages/sxPortfolioLinker.h"

#include <QStringList>
#include <QTimer>
#include <array>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <optional>

namespace {

// Hides a row from view without deleting it: through its configuration when it has one.
void HideRow(TsxCustomRow* ARow)
{
  if (auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow))
    if (TsxCategoryRowConfig* config = row->UserConfig()) {
      config->SetHidden(true);
      return;
    }
  ARow->SetVisible(false);
}

bool IsLeaf(TsxCustomRow* ARow)
{
  auto* row = dynamic_cast<TsxTreeRow*>(ARow);
  return row && !row->HasChildRows();
}

// The text of a failure carried by E; empty for none.
QString MessageOf(std::exception_ptr E)
{
  if (!E)
    return QString();
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& Ex) {
    return QString::fromUtf8(Ex.what());
  } catch (...) {
    return QString();
  }
}

} // namespace

template <typename... Args>
auto TsxBinderMoneyCoOps::Bound(void (TsxBinderMoneyCoOps::*AMethod)(Args...))
{
  return [self = std::weak_ptr<TsxBinderMoneyCoOps*>(FSelf), AMethod](Args... AArgs) {
    if (const auto binder = self.lock(); binder && *binder)
      ((*binder)->*AMethod)(AArgs...);
  };
}

TsxBinderMoneyCoOps::TsxBinderMoneyCoOps(TsxMoneyControl* AMoneyControl, TsxMoneyOperations* AMoneyOperations)
  : FMoneyControl(AMoneyControl), FMoneyOperations(AMoneyOperations),
    FSelf(std::make_shared<TsxBinderMoneyCoOps*>(this))
{
  if (FMoneyControl) {
    FMoneyControl->SetOnBeforeLoadData(Bound(&TsxBinderMoneyCoOps::BeforeLoadData));
    FMoneyControl->SetOnBeforeLoadConfig(Bound(&TsxBinderMoneyCoOps::BeforeLoadConfig));
    FMoneyControl->SetOnDataLoaded(Bound(&TsxBinderMoneyCoOps::DataLoaded));
    FMoneyControl->SetOnLoadAborted(Bound(&TsxBinderMoneyCoOps::LoadAborted));
    FMoneyControl->SetOnConfigLoaded(Bound(&TsxBinderMoneyCoOps::ConfigLoaded));
    FMoneyControl->SetOnBeforeSaveData(Bound(&TsxBinderMoneyCoOps::BeforeSaveData));
  }
  if (FMoneyOperations) {
    const std::weak_ptr<TsxBinderMoneyCoOps*> self = FSelf;
    FMoneyOperations->SetOnLoadAborted(Bound(&TsxBinderMoneyCoOps::LoadAborted));
    FMoneyOperations->SetOnGetCategoryRow([self](const QUuid& AID) -> TsxCustomRow* {
      const auto binder = self.lock();
      return binder && *binder ? (*binder)->CategoryRow(AID) : nullptr;
    });
    FMoneyOperations->SetOnAfterEdit(Bound(&TsxBinderMoneyCoOps::OperationEdited));
    FMoneyOperations->SetOnDataLoaded(Bound(&TsxBinderMoneyCoOps::DataLoaded));
    FMoneyOperations->SetOnAfterDelete(Bound(&TsxBinderMoneyCoOps::OperationDeleted));
  }
  // Typing, Insert and Delete in the money control and the operations list.
  TsxOperationRequestHandlers::Install(*this);
}

TsxBinderMoneyCoOps::~TsxBinderMoneyCoOps()
{
  // The handlers left in grids that outlive the binder find the token empty.
  *FSelf = nullptr;
}

TsxMoneyControl* TsxBinderMoneyCoOps::MoneyControl() const
{
  return FMoneyControl.data();
}
TsxMoneyOperations* TsxBinderMoneyCoOps::MoneyOperations() const
{
  return FMoneyOperations.data();
}
TsxPortfolioControl* TsxBinderMoneyCoOps::PortfolioControl() const
{
  return FPortfolioControl.data();
}
TsxMoneyAnalytics* TsxBinderMoneyCoOps::MoneyAnalytics() const
{
  return FMoneyAnalytics.data();
}
TsxHistoryOperations* TsxBinderMoneyCoOps::HistoryOperations() const
{
  return FHistoryOperations.data();
}
TsxTagsControl* TsxBinderMoneyCoOps::TagsControl() const
{
  return FTagsControl.data();
}

QObject* TsxBinderMoneyCoOps::Parent() const
{
  return FMoneyControl.data();
}

QObject* TsxBinderMoneyCoOps::Child() const
{
  return FMoneyOperations.data();
}

void TsxBinderMoneyCoOps::BindMore(QObject* AParent)
{
  if (auto* portfolio = dynamic_cast<TsxPortfolioControl*>(AParent))
    BindPortfolio(portfolio);
  else if (auto* analytics = dynamic_cast<TsxMoneyAnalytics*>(AParent))
    BindAnalytics(analytics);
  else if (auto* history = dynamic_cast<TsxHistoryOperations*>(AParent))
    BindHistory(history);
  else if (auto* tags = dynamic_cast<TsxTagsControl*>(AParent))
    BindTags(tags);
  else if (auto* operations = dynamic_cast<TsxMoneyOperations*>(AParent))
    BindOperations(operations);
  else if (auto* analyticsGrid = dynamic_cast<TsxMoneyAnalyticsGrid*>(AParent))
    BindAnalyticsGrid(analyticsGrid);
  TsxOperationRequestHandlers::Install(*this, AParent);
}

void TsxBinderMoneyCoOps::BindPortfolio(TsxPortfolioControl* APortfolio)
{
  if (!FPortfolioControl) {
    FPortfolioControl = APortfolio;
    TsxPortfolioLinker::SetPortfolio(APortfolio);
  }
  APortfolio->SetOnLoadAborted(Bound(&TsxBinderMoneyCoOps::LoadAborted));
  APortfolio->SetOnConfigLoaded(Bound(&TsxBinderMoneyCoOps::ConfigLoaded));
  // The keys, the invest result, the insert request, the date and the renewal of an
  // operation row are the typing hooks of the cells, installed with them.
}

void TsxBinderMoneyCoOps::BindAnalytics(TsxMoneyAnalytics* AAnalytics)
{
  if (FMoneyAnalytics)
    return;
  FMoneyAnalytics = AAnalytics;
  if (TsxMoneyAnalyticsGrid* grid = AAnalytics->DataGrid())
    BindAnalyticsGrid(grid);
  HandTagRepository();
}

void TsxBinderMoneyCoOps::BindAnalyticsGrid(TsxMoneyAnalyticsGrid* AGrid)
{
  const std::weak_ptr<TsxBinderMoneyCoOps*> self = FSelf;
  AGrid->SetOnAddCategoryToAnalytics([self](const QByteArray& AAppmt, TsxMoneyCategoryRow*& ACategory) {
    if (const auto binder = self.lock(); binder && *binder)
      ACategory = (*binder)->CategoryByAppointment(AAppmt);
  });
}

void TsxBinderMoneyCoOps::BindHistory(TsxHistoryOperations* AHistory)
{
  if (!FHistoryOperations) {
    FHistoryOperations = AHistory;
    AHistory->SetOnBeforeLoadData(Bound(&TsxBinderMoneyCoOps::BeforeLoadData));
    AHistory->SetOnDataLoaded(Bound(&TsxBinderMoneyCoOps::DataLoaded));
    AHistory->SetOnAfterDelete(Bound(&TsxBinderMoneyCoOps::OperationDeleted));
    HandTagRepository();
  }
  AHistory->SetOnAfterEdit(Bound(&TsxBinderMoneyCoOps::HistoryOperationEdited));
}

void TsxBinderMoneyCoOps::BindTags(TsxTagsControl* ATags)
{
  FTagsControl = ATags;
  HandTagRepository();
}

void TsxBinderMoneyCoOps::BindOperations(TsxMoneyOperations* AOperations)
{
  const std::weak_ptr<TsxBinderMoneyCoOps*> self = FSelf;
  AOperations->SetOnGetCategoryRow([self](const QUuid& AID) -> TsxCustomRow* {
    const auto binder = self.lock();
    return binder && *binder ? (*binder)->CategoryRow(AID) : nullptr;
  });
  AOperations->SetOnGetPFCategoryRow([self](const QUuid& AID) -> TsxCustomRow* {
    const auto binder = self.lock();
    return binder && *binder ? (*binder)->PortfolioRow(AID) : nullptr;
  });
  if (FTagsControl)
    AOperations->SetTagRepository(FTagsControl->EntityRepository());
  // A tab's grid takes its operations from the main grid only.
  AOperations->SetOnInsertRequest([](QObject*, TsxMoneyOperationInfo&) {});
  if (dynamic_cast<TsxFilteredMoneyOperations*>(AOperations))
    AOperations->SetOnAfterEdit(Bound(&TsxBinderMoneyCoOps::TabOperationEdited));
}

void TsxBinderMoneyCoOps::HandTagRepository()
{
  if (!FTagsControl)
    return;
  const std::shared_ptr<TsxTagRepository>& repository = FTagsControl->EntityRepository();
  if (FHistoryOperations)
    FHistoryOperations->SetTagRepository(repository);
  if (FMoneyOperations)
    FMoneyOperations->SetTagRepository(repository);
  if (FMoneyAnalytics)
    FMoneyAnalytics->SetTagRepository(repository.get());
}

// --- look-ups ---

TsxCustomRow* TsxBinderMoneyCoOps::CategoryRow(const QUuid& AID) const
{
  return FMoneyControl && !AID.isNull() ? FMoneyControl->RowByID(AID) : nullptr;
}

TsxCustomRow* TsxBinderMoneyCoOps::PortfolioRow(const QUuid& AID) const
{
  return FPortfolioControl && !AID.isNull() ? FPortfolioControl->RowByID(AID) : nullptr;
}

TsxMoneyCategoryRow* TsxBinderMoneyCoOps::CategoryByAppointment(const QByteArray& AAppointment) const
{
  if (FMoneyControl)
    if (auto* row = dynamic_cast<TsxMoneyCategoryRow*>(FMoneyControl->RowByAppointment(AAppointment)))
      return row;
  if (FPortfolioControl)
    return dynamic_cast<TsxMoneyCategoryRow*>(FPortfolioControl->RowByAppointment(AAppointment));
  return nullptr;
}

// --- the load cycle ---

void TsxBinderMoneyCoOps::BeforeLoadConfig(QObject*, const QString&)
{
  ForgetLoadRows();
  if (FMoneyOperations)
    FMoneyOperations->ClearGridData();
  if (FHistoryOperations)
    FHistoryOperations->ClearGrid();
  FPastFigures.Clear();
  FPastTagsAnew.clear();
}

void TsxBinderMoneyCoOps::BeforeLoadData(QObject* ASender, const QString&)
{
  ForgetLoadRows();
  // The money control's read sets its carried-in totals afresh: nothing worked out stays.
  if (FMoneyControl && ASender == FMoneyControl.data()) {
    FWorkedOut = {};
    FRecomputedYears.clear();
    FMoneyControl->SetReplacedTotals({});
    FCarriedInWorkedOut = false;
    FWorkOutPosted = false;
    ++FDataReads;
  }
  if (FHistoryOperations && ASender == FHistoryOperations.data()) {
    // The past years may load on their own, after the other grids were shown and edited:
    // what those grids hold stays, and so do their unsaved marks.
    FMarksBeforeHistoryLoad = {FMoneyControl && FMoneyControl->DataChanged(),
                               FPortfolioControl && FPortfolioControl->DataChanged()};
    return;
  }
  if (FPortfolioControl) {
    FPortfolioControl->SetDataWasEmptyOnLoad(true);
    FPortfolioControl->ClearGridData();
  }
  if (FMoneyAnalytics) {
    // Two sections: the chart and its data stay still until the data are bound.
    for (int i = 0; i < 2; ++i) {
      FMoneyAnalytics->BeginUpdate();
      ++FAnalyticsUpdates;
    }
    FMoneyAnalytics->SaveLastUsedTags();
    FMoneyAnalytics->ClearChart();
    FMoneyAnalytics->ClearTags();
  }
  if (FHistoryOperations)
    FHistoryOperations->ClearGrid();
  FPastFigures.Clear();
  FPastTagsAnew.clear();
}

void TsxBinderMoneyCoOps::DataLoaded(QObject* ASender, const QString&)
{
  ForgetLoadRows();
  OperationsLoaded(ASender);
  if (ASender == FMoneyControl.data())
    CloseAnalyticsUpdates();
}

void TsxBinderMoneyCoOps::BeforeSaveData(QObject*, const QString&)
{
  // A work-out still waiting for the event loop runs first: the past years' totals the save
  // writes are those their operations make now (a save right after a change of the main
  // currency, before the loop runs again).
  if (FWorkOutPosted && FCarriedInWorkedOut) {
    FWorkOutPosted = false;
    WorkOutCarriedInTotals();
  }
}

void TsxBinderMoneyCoOps::DataSaved(QObject* ASender, const QString&)
{
  if (FMoneyOperations && ASender == FMoneyOperations.data())
    FMoneyOperations->SetChangesApplyed();
  else if (FMoneyControl)
    FMoneyControl->SetChangesApplyed();
}

void TsxBinderMoneyCoOps::ConfigLoaded(QObject* ASender, const QString&)
{
  ForgetLoadRows();
  if (FMoneyControl && ASender == FMoneyControl.data())
    MoneyControlConfigLoaded();
  else if (FPortfolioControl && ASender == FPortfolioControl.data())
    PortfolioConfigLoaded();
}

void TsxBinderMoneyCoOps::MoneyControlConfigLoaded()
{
  TsxMoneyControl* control = FMoneyControl;
  if (FPortfolioControl && FPortfolioControl->Investments())
    TsxLinkedCategoryTable::Build(control, FPortfolioControl);
  const TStringList& deprecated = control->DeprecatedCategories();
  const QHash<QUuid, QByteArray>& removed = control->RemByUserCategories();
  for (int i = control->RowCount() - 1; i >= 0; --i) {
    TsxCustomRow* row = control->GetRow(i);
    if (!row || !IsLeaf(row))
      continue;
    if (deprecated.IndexOf(QString::fromLatin1(row->Appointment())) >= 0)
      HideRow(row);
    if (removed.contains(row->ID()))
      HideRow(row);
    auto* tagRow = dynamic_cast<TsxMoneyControlTagRow*>(row);
    if (!tagRow)
      continue;
    TsxTreeRow* parent = tagRow->ParentRow();
    TsxCategoryRow* tag =
      FTagsControl ? dynamic_cast<TsxCategoryRow*>(FTagsControl->TagByID(tagRow->ExternalID())) : nullptr;
    if (tag && parent && parent->ParentRow())
      tagRow->LinkedCategory(tag);
    else {
      tagRow->SetOfficiallyRemoved(true);
      HideRow(tagRow);
    }
    if (tagRow->OfficiallyRemoved())
      control->DeleteRow(i);
  }
  // A group that switches between listing categories and tags recalculates and repaints.
  const QPointer<TsxMoneyControl> guarded = control;
  for (TsxCustomRow* top : {static_cast<TsxCustomRow*>(control->Incomes()),
                            static_cast<TsxCustomRow*>(control->Expenses())}) {
    auto* group = dynamic_cast<TsxTreeRow*>(top);
    if (!group)
      continue;
    for (int c = 0; c < group->ChildRowsCount(); ++c)
      if (auto* list = dynamic_cast<TsxMoneyCategoryListGroup*>(group->ChildRow(c)))
        list->SetOnListedCategoriesChanged([guarded](TsxMoneyCategoryListGroup*) {
          if (guarded) {
            guarded->BeginUpdate();
            guarded->EndUpdate();
          }
        });
  }
}

void TsxBinderMoneyCoOps::PortfolioConfigLoaded()
{
  TsxPortfolioControl* portfolio = FPortfolioControl;
  if (FMoneyControl && FMoneyControl->Incomes())
    TsxLinkedCategoryTable::Build(FMoneyControl, portfolio);
  const TStringList& deprecated = portfolio->DeprecatedCategories();
  const QHash<QUuid, QByteArray>& removed = portfolio->RemByUserCategories();
  for (int i = portfolio->RowCount() - 1; i >= 0; --i) {
    TsxCustomRow* row = portfolio->GetRow(i);
    if (row && IsLeaf(row) &&
        (deprecated.IndexOf(QString::fromLatin1(row->Appointment())) >= 0 || removed.contains(row->ID())))
      HideRow(row);
  }
}

void TsxBinderMoneyCoOps::CloseAnalyticsUpdates()
{
  for (; FAnalyticsUpdates > 0; --FAnalyticsUpdates)
    if (FMoneyAnalytics)
      FMoneyAnalytics->EndUpdate();
  FAnalyticsUpdates = 0;
}

void TsxBinderMoneyCoOps::LoadAborted(QObject*, const QString& AFileName, std::exception_ptr E)
{
  ForgetLoadRows();
  // Every section the load opened is closed: a view left updating would never paint again.
  CloseAnalyticsUpdates();
  const QString message = QStringLiteral("Не удалось загрузить файл \r\n%1\r\nОшибка: %2").arg(AFileName, MessageOf(E));
  if (E) {
    try {
      std::rethrow_exception(E);
    } catch (const EsxException& Ex) {
      sxNotificator::ReRaise(Ex, message);
    } catch (...) {
    }
  }
  sxNotificator::Error(message);
}

// --- the operation binding ---

namespace {

using Col = TsxMoneyOperationsColumn;
using LC = TsxLinkColumn;
using LR = TsxLinkRow;
using MOT = TsxMoneyOperationType;
using Place = TsxPortfolioPlace;

// Every column of an operation row whose node may be registered somewhere.
constexpr std::array<Col, 17> SourceColumns{
  Col::FactSumms,     Col::PlanSumms,        Col::CurrencySums,      Col::Quantities,
  Col::InvestResults, Col::CommissSums,      Col::ChargeSums,        Col::CommissCurrencySums,
  Col::ChargeCurrencySums, Col::AccFactSumms, Col::AccPlanSumms,     Col::AccCommissSums,
  Col::AccChargeSums, Col::TransferFactSums, Col::TransferPlanSums,  Col::TransferCommissSums,
  Col::TransferChargeSums};

TsxTreeRow* TreeRow(TsxCustomRow* ARow)
{
  return dynamic_cast<TsxTreeRow*>(ARow);
}

// The tree through the row's own answers (a row outside a tree has neither children nor a
// parent): an operation's binding walks up its rows many times, and a cast at every step
// cost more than the binding itself.
bool HasChildren(TsxCustomRow* ARow)
{
  return ARow && ARow->HasChildRows();
}

TsxCustomRow* ParentOf(TsxCustomRow* ARow)
{
  return ARow ? ARow->GetParentRow() : nullptr;
}

// The row is AAncestor or lies under it.
bool IsUnder(TsxCustomRow* ARow, const TsxCustomRow* AAncestor)
{
  if (!AAncestor)
    return false;
  for (TsxCustomRow* row = ARow; row; row = ParentOf(row))
    if (row == AAncestor)
      return true;
  return false;
}

// A group of the movement with kinds under it takes no operation of its own: a group's
// year and all-years totals are those of its children, so a sum counted on the group itself
// would show in its months and be missing from every total (its own, and those of its
// result among the incomes). An operation named on the group counts on the kind its holding
// lies in, the row an operation made from the portfolio names. Null when there is none.
TsxCustomRow* MovementKindOfHolding(TsxCustomRow* AGroup, const TsxCustomRow* AMovement, TsxCustomRow* AHolding)
{
  auto* group = sxCachedCast<TsxCategoryRow>(AGroup);
  if (!group || !AHolding || !HasChildren(AGroup) || AGroup == AMovement || !IsUnder(AGroup, AMovement))
    return nullptr;
  for (TsxCustomRow* up = AHolding; up; up = ParentOf(up))
    if (!up->ID().isNull())
      if (TsxCategoryRow* kind = group->RowByLinkedCategoryID(up->ID()))
        return kind;
  return nullptr;
}

TsxCustomRow* TopOf(TsxCustomRow* ARow)
{
  TsxCustomRow* row = ARow;
  while (TsxCustomRow* parent = ParentOf(row))
    row = parent;
  return row;
}

// Calls AVisit for every GUID of a ";"-joined tag list, in order, each part read in place
// (blanks around it ignored); a part that is no GUID gives the null GUID.
template <typename TVisit>
void ForEachTagText(const QByteArray& ATagList, TVisit AVisit)
{
  const auto blank = [](char AChar) {
    return AChar == ' ' || AChar == '\t' || AChar == '\n' || AChar == '\v' || AChar == '\f' || AChar == '\r';
  };
  const char* text = ATagList.constData();
  const char* const end = text + ATagList.size();
  for (const char* from = text;; ) {
    const char* to = std::find(from, end, ';');
    const char* first = from;
    const char* last = to;
    while (first < last && blank(*first))
      ++first;
    while (last > first && blank(last[-1]))
      --last;
    QUuid id;
    sxGUIDRoutines::TryAnsiTextToGUID(QByteArray::fromRawData(first, static_cast<qsizetype>(last - first)), id);
    AVisit(id);
    if (to == end)
      break;
    from = to + 1;
  }
}

// The GUIDs of a ";"-joined tag list, each once.
std::vector<QUuid> TagIDs(const QByteArray& ATagList)
{
  std::vector<QUuid> result;
  ForEachTagText(ATagList, [&result](const QUuid& AID) {
    if (!AID.isNull() && std::find(result.begin(), result.end(), AID) == result.end())
      result.push_back(AID);
  });
  return result;
}

QString GUIDText(const QUuid& AID)
{
  return QString::fromLatin1(sxGUIDRoutines::GUIDToAnsiString(AID));
}

// The whole record, for the log line of an operation that was dropped.
QString RecordText(const TsxMoneyOperationInfo& AInfo)
{
  return QStringLiteral("OperationID=%1; ChequeID=%2; CategoryID=%3; PortfolioCategoryID=%4; CurrencyID=%5; "
                        "AccountID=%6; OperationType=%7; OperationDate=%8; IsPlan=%9; Sum=%10; UnitQuantity=%11; "
                        "UnitPrice=%12; CurrencySum=%13; CurrencyRate=%14; AccSum=%15; AccRate=%16; "
                        "TransferSum=%17; TransferRate=%18; InvestResult=%19; CommissCurrencySum=%20; ")
           .arg(GUIDText(AInfo.OperationID), GUIDText(AInfo.ChequeID), GUIDText(AInfo.CategoryID),
                GUIDText(AInfo.PortfolioCategoryID), GUIDText(AInfo.CurrencyID), GUIDText(AInfo.AccountID))
           .arg(static_cast<int>(AInfo.OperationType))
           .arg(AInfo.OperationDate, 0, 'f', 6)
           .arg(AInfo.IsPlan ? 1 : 0)
           .arg(AInfo.Sum, 0, 'g', 17)
           .arg(AInfo.UnitQuantity, 0, 'g', 17)
           .arg(AInfo.UnitPrice, 0, 'g', 17)
           .arg(AInfo.CurrencySum, 0, 'g', 17)
           .arg(AInfo.CurrencyRate, 0, 'g', 17)
           .arg(AInfo.AccSum, 0, 'g', 17)
           .arg(AInfo.AccRate, 0, 'g', 17)
           .arg(AInfo.TransferSum, 0, 'g', 17)
           .arg(AInfo.TransferRate, 0, 'g', 17)
           .arg(AInfo.InvestResult, 0, 'g', 17)
           .arg(AInfo.CommissCurrencySum, 0, 'g', 17) +
         QStringLiteral("CommissPercent=%1; CommissCalcType=%2; ChargeCurrencySum=%3; InternalIndex=%4; "
                        "ExternalIDInfo=%5; TagList=%6; CategoryTags=%7; Comment=%8")
           .arg(AInfo.CommissPercent, 0, 'g', 17)
           .arg(static_cast<int>(AInfo.CommissCalcType))
           .arg(AInfo.ChargeCurrencySum, 0, 'g', 17)
           .arg(AInfo.InternalIndex)
           .arg(AInfo.ExternalIDInfo, QString::fromLatin1(AInfo.TagList), QString::fromLatin1(AInfo.CategoryTags),
                AInfo.Comment);
}

// Where the date lies for the controller; APeriodIndex is the controller's period of it.
TsxDatePlace DatePlace(const TsxPeriodController* AController, int APeriodIndex, TDateTime ADate)
{
  if (!AController || APeriodIndex >= 0)
    return TsxDatePlace::dpInside;
  return ADate < AController->MinDate() ? TsxDatePlace::dpBefore : TsxDatePlace::dpAfter;
}

} // namespace

// What one run of the after-edit resolved: the rows by role, and the context of the links.
struct TsxBinderMoneyCoOps::TsxBinding
{
  TsxOperationLinkContext Context;
  TsxCustomRow* Category = nullptr;        // K
  TsxCustomRow* OwnCategory = nullptr;     // the row of the record's CategoryID
  TsxCustomRow* AccountGroupCategory = nullptr;
  TsxCustomRow* Account = nullptr;
  TsxCustomRow* Holding = nullptr;
  TsxCustomRow* ExpensesAccounts = nullptr;
  TsxCustomRow* ExpensesLoans = nullptr;
  TsxCustomRow* InvestResultCategory = nullptr;
  TsxCustomRow* InvestTagParent = nullptr; // P0 of the investment tag row
  TsxCustomRow* TagRowParent = nullptr;    // P0 of the money-control tag rows
  std::vector<TsxTagsControlCategoryRow*> Tags;
};

void TsxBinderMoneyCoOps::ForgetLoadRows()
{
  // What a load deferred is filed before the cycle goes on (the grids' own ends of loading
  // file it too).
  TsxTreeNode::FileDeferredLinks();
  FLoadRows.reset();
  ++FLoadCycle;
}

struct TsxBinderMoneyCoOps::TsxLoadRows
{
  // Looked up once or more for every operation loaded: hashed rather than ordered.
  static std::size_t Mix(std::size_t AHash, const void* APointer)
  {
    return (AHash ^ reinterpret_cast<std::uintptr_t>(APointer)) * 0x9E3779B97F4A7C15ULL;
  }
  struct TsxKey
  {
    const TsxCustomRow* Own;
    const TsxCustomRow* Category;
    const TsxCustomRow* Account;
    const TsxCustomRow* Holding;
    bool Moves;
    bool operator==(const TsxKey& AOther) const
    {
      return std::tie(Own, Category, Account, Holding, Moves) ==
             std::tie(AOther.Own, AOther.Category, AOther.Account, AOther.Holding, AOther.Moves);
    }
  };
  struct TsxKeyHash
  {
    std::size_t operator()(const TsxKey& AKey) const noexcept
    {
      return Mix(Mix(Mix(Mix(AKey.Moves ? 1 : 0, AKey.Own), AKey.Category), AKey.Account), AKey.Holding) >> 16;
    }
  };
  const TsxCustomMoneyOperations* Grid = nullptr;
  std::unordered_map<TsxKey, TsxBinding, TsxKeyHash> Resolved;
  // The category row an operation's category ID names, by that row: the row itself when it
  // counts operations (else null), and the row it counts them in (K).
  struct TsxCategory
  {
    TsxCustomRow* Own;
    TsxCustomRow* Counting;
  };
  std::unordered_map<const TsxCustomRow*, TsxCategory> Categories;
  // The rows of a holding or a tag under a parent (ExternalRow), found or made once.
  using TsxExternalKey = std::tuple<const TsxCustomRow*, const TsxCustomRow*, bool>;
  struct TsxExternalKeyHash
  {
    std::size_t operator()(const TsxExternalKey& AKey) const noexcept
    {
      return Mix(Mix(std::get<2>(AKey) ? 1 : 0, std::get<0>(AKey)), std::get<1>(AKey)) >> 16;
    }
  };
  std::unordered_map<TsxExternalKey, TsxCustomRow*, TsxExternalKeyHash> External;
  // The tag rows of a tag list, by its text (a file repeats a few lists).
  struct TsxTextHash
  {
    std::size_t operator()(const QByteArray& AText) const noexcept { return qHash(AText); }
  };
  std::unordered_map<QByteArray, std::vector<TsxTagsControlCategoryRow*>, TsxTextHash> Tags;
  // The registrations of one operation, lent to each in turn.
  std::vector<TsxTreeNode::TsxSummaryLink> Batch;
  // What a past operation adds to the money control's own rows, by what decides it: the rows
  // resolved (their entry in Resolved), its tags and the fields of its record the links read.
  struct TsxPastKey
  {
    const void* Resolved;
    QByteArray Tags;
    QUuid Account;
    QUuid Currency;
    MOT Type;
    TsxCommissCalcType Commission;
    bool Plan, Cheque, Charge, OtherHoldingAmount;
    // Met once for every past operation loaded: the IDs compared and mixed as words, the tags
    // (mostly none) only when there are any.
    bool operator==(const TsxPastKey& AOther) const
    {
      return Resolved == AOther.Resolved && Type == AOther.Type && Commission == AOther.Commission &&
             Plan == AOther.Plan && Cheque == AOther.Cheque && Charge == AOther.Charge &&
             OtherHoldingAmount == AOther.OtherHoldingAmount && std::memcmp(&Account, &AOther.Account, 16) == 0 &&
             std::memcmp(&Currency, &AOther.Currency, 16) == 0 && Tags.size() == AOther.Tags.size() &&
             (Tags.isEmpty() || std::memcmp(Tags.constData(), AOther.Tags.constData(), static_cast<std::size_t>(Tags.size())) == 0);
    }
  };
  struct TsxPastKeyHash
  {
    std::size_t operator()(const TsxPastKey& AKey) const noexcept
    {
      static_assert(sizeof(QUuid) == 16 && std::is_trivially_copyable_v<QUuid>);
      std::uint64_t ids[4];
      std::memcpy(ids, &AKey.Account, 16);
      std::memcpy(ids + 2, &AKey.Currency, 16);
      std::size_t hash = (ids[0] ^ ids[1] * 0x9E3779B97F4A7C15ULL ^ ids[2] * 0xC2B2AE3D27D4EB4FULL ^
                          ids[3] * 0x165667B19E3779F9ULL);
      if (!AKey.Tags.isEmpty())
        hash ^= qHash(AKey.Tags);
      hash ^= (static_cast<std::size_t>(AKey.Type) << 4) ^ (static_cast<std::size_t>(AKey.Commission) << 8) ^
              (AKey.Plan ? 1u : 0u) ^ (AKey.Cheque ? 2u : 0u) ^ (AKey.Charge ? 4u : 0u) ^
              (AKey.OtherHoldingAmount ? 8u : 0u);
      return Mix(hash, AKey.Resolved) >> 16;
    }
  };
  struct TsxPastStep
  {
    std::uint32_t RowPlace; // the row's place in the past figures
    bool Noted;             // whether the row takes figures (one without an ID does not)
    Col Source;
    bool Plan;
    bool Negative;
  };
  std::unordered_map<TsxPastKey, std::vector<TsxPastStep>, TsxPastKeyHash> PastSteps;
  // The past figures' count of Clears the rows of PastSteps were placed in.
  std::uint64_t PastClears = 0;
  // The entry of PastSteps the last past operation used: a file keeps a category's operations
  // together, and the next one is mostly of the same kind.
  const std::pair<const TsxPastKey, std::vector<TsxPastStep>>* LastPast = nullptr;
  // Whether links of the row may still wait (TsxTreeNode::DeferSummaryLinks): the rows whose
  // links were deferred since everything deferred was last filed.
  bool MayWait(const TsxCustomRow* ARow)
  {
    if (!TsxTreeNode::HasDeferredLinks()) {
      if (!Deferred.IsEmpty())
        Deferred.Clear();
      return false;
    }
    return Deferred.Value(ARow) != nullptr;
  }
  TsxKeySlots<const TsxCustomRow*, const TsxCustomRow> Deferred;
  // The node of a column in a row of the grid, its place in the row found once (the columns
  // stay as they are while the grid loads).
  TsxCustomNode* Node(TsxCustomRow* ARow, Col AColumn) { return ARow->GetNode(NodeIndex(AColumn)); }
  // The same without making a node the row has not made yet.
  TsxCustomNode* MadeNode(TsxCustomRow* ARow, Col AColumn) { return ARow->MadeNode(NodeIndex(AColumn)); }
  int NodeIndex(Col AColumn)
  {
    int& index = NodeIndexes[static_cast<std::size_t>(AColumn)];
    if (index == Unknown)
      index = Grid->OperationNodeIndex(AColumn);
    return index;
  }
  static constexpr int Unknown = -2;
  std::array<int, TsxMoneyOperationsGridColumns::ColumnCount> NodeIndexes = [] {
    std::array<int, TsxMoneyOperationsGridColumns::ColumnCount> indexes{};
    indexes.fill(Unknown);
    return indexes;
  }();
};

TsxBinderMoneyCoOps::TsxLoadRows& TsxBinderMoneyCoOps::LoadRowsOf(const TsxCustomMoneyOperations* AGrid)
{
  if (!FLoadRows || FLoadRows->Grid != AGrid) {
    // The rows of the other grid whose links wait are forgotten with it: their links go first.
    TsxTreeNode::FileDeferredLinks();
    FLoadRows = std::make_unique<TsxLoadRows>();
    FLoadRows->Grid = AGrid;
  }
  return *FLoadRows;
}

void TsxBinderMoneyCoOps::Unbind(TsxCustomMoneyOperations* AGrid, TsxMoneyOperationRow* ARow,
                                 std::vector<const TsxCustomRow*>* APortfolioRows, TsxLoadRows* ALoadRows)
{
  TsxCustomMoneyOperations* operations = AGrid;
  const IsxVisualGrid* grids[] = {FMoneyControl.data(), FPortfolioControl.data(), FTagsControl.data()};
  std::vector<TsxTreeNode*> summaries;
  for (Col column : SourceColumns) {
    // (A node not made yet is linked nowhere.)
    TsxCustomNode* custom =
      ALoadRows ? ALoadRows->MadeNode(ARow, column) : operations->MadeOperationNode(ARow, column);
    TsxTreeNode* node = custom ? custom->AsTreeNode() : nullptr;
    // Only a light link or a formula reaches a total of another grid (a group link stays in
    // the row's own grid): the cells of a row just loaded have neither.
    if (!node || (!node->LightSummand() && !node->HasFormula()))
      continue;
    summaries.clear();
    node->ForEachSummary([&](TsxTreeNode* ASummary) {
      const IsxVisualGrid* grid = ASummary->OwnerGrid();
      if (grid && std::find(std::begin(grids), std::end(grids), grid) != std::end(grids))
        summaries.push_back(ASummary);
    });
    for (TsxTreeNode* summary : summaries) {
      if (APortfolioRows && summary->OwnerGrid() == grids[1])
        APortfolioRows->push_back(summary->Row());
      node->UnRegisterFromSummaryNode(summary, false);
    }
  }
}

void TsxBinderMoneyCoOps::DropOperation(TsxCustomMoneyOperations* AGrid, int ARow, const TsxMoneyOperationInfo& AInfo,
                                        const QString& AMessage)
{
  if (TsxMoneyOperationRow* row = AGrid->GetOperationRows(ARow))
    Unbind(AGrid, row);
  if (AGrid == FHistoryOperations.data())
    FPastFigures.Remove(AInfo.OperationID);
  const bool loading = AGrid->IsReloaded();
  AGrid->DeleteRow(ARow);
  if (AMessage.isEmpty())
    return;
  if (loading) {
    ++FDroppedOperations;
    sxNotificator::LogEvent(QStringLiteral("Операция не загружена: %1\r\n%2").arg(AMessage, RecordText(AInfo)));
  }
  sxNotificator::Error<EsxDataModificationError>(AMessage);
}

void TsxBinderMoneyCoOps::OperationEdited(QObject*, int ARow, const TsxMoneyOperationInfo* AOldInfo)
{
  if (FMoneyOperations)
    BindOperation(FMoneyOperations, ARow, AOldInfo, false);
}

void TsxBinderMoneyCoOps::HistoryOperationEdited(QObject*, int ARow, const TsxMoneyOperationInfo* AOldInfo)
{
  if (!FHistoryOperations)
    return;
  BindOperation(FHistoryOperations, ARow, AOldInfo, true);
  if (!FHistoryOperations->IsReloaded())
    PastOperationsChanged();
}

void TsxBinderMoneyCoOps::PastOperationsChanged()
{
  // Worked out again once the event loop runs: a pass over many past operations (a change of
  // the main currency, a category's operations deleted) costs one work-out, not one each.
  if (!FCarriedInWorkedOut || FWorkOutPosted || !FMoneyControl)
    return;
  FWorkOutPosted = true;
  QTimer::singleShot(0, FMoneyControl.data(), [self = std::weak_ptr(FSelf), reads = FDataReads] {
    const auto binder = self.lock();
    if (!binder || !*binder || (*binder)->FDataReads != reads)
      return;
    (*binder)->FWorkOutPosted = false;
    try {
      if ((*binder)->FCarriedInWorkedOut)
        (*binder)->WorkOutCarriedInTotals();
    } catch (...) {
      sxNotificator::LogCurrentException(QStringLiteral("Carried-in totals error: "));
    }
  });
}

sxCarriedInTotals::TsxWorkedOut TsxBinderMoneyCoOps::ScaleCarriedIn(double AScale)
{
  sxCarriedInTotals::TsxWorkedOut before = FWorkedOut.Added;
  for (auto& [key, value] : FWorkedOut.Added)
    value *= AScale;
  return before;
}

void TsxBinderMoneyCoOps::WorkOutCarriedInTotals()
{
  if (!FMoneyControl || !FHistoryOperations)
    return;
  // The figures were noted as each past operation was bound; a history that holds other
  // operations than those noted (read or cleared without its operations each being told) has
  // them noted anew.
  if (FPastFigures.Count() != static_cast<std::size_t>(FHistoryOperations->OperationCount()))
    NoteAllPastFigures();
  else if (!FPastTagsAnew.empty())
    NotePastFiguresOfTags();
  FPastTagsAnew.clear();
  TsxUpdateGuard update(*FMoneyControl);
  FWorkedOut = sxCarriedInTotals::WorkOut(*FMoneyControl, FPastFigures, FWorkedOut);
  // What the first work-out after the read replaced is what the file holds otherwise than its
  // operations: the user is told of those years once.
  if (!FCarriedInWorkedOut)
    for (const auto& [key, figures] : FWorkedOut.Replaced)
      FRecomputedYears.insert(key.second);
  FMoneyControl->SetReplacedTotals(FWorkedOut.Replaced);
  // As with an operation the read gave an ID of its own, the file no longer holds what is shown:
  // the data count as changed, so the close asks and the next save writes the operations' totals.
  if (!FCarriedInWorkedOut && !FRecomputedYears.empty())
    FMoneyControl->SetDataChanged();
  FCarriedInWorkedOut = true;
}

QString TsxBinderMoneyCoOps::RecomputedTotalsNote() const
{
  if (FRecomputedYears.empty())
    return QString();
  QStringList years;
  for (int year : FRecomputedYears)
    years.append(QString::number(year));
  return QStringLiteral("Итоги категорий за %1 %2 в файле данных не совпадали с операциями и пересчитаны по "
                        "операциям; пересчитанные итоги будут записаны при следующем сохранении.")
    .arg(years.join(QStringLiteral(", ")), years.size() == 1 ? QStringLiteral("год") : QStringLiteral("годы"));
}

void TsxBinderMoneyCoOps::RebindOperation(TsxCustomMoneyOperations* AGrid, int ARow)
{
  if (!AGrid)
    return;
  if (AGrid == FMoneyOperations.data())
    BindOperation(AGrid, ARow, nullptr, false);
  else if (AGrid == FHistoryOperations.data())
    BindOperation(AGrid, ARow, nullptr, true);
}

void TsxBinderMoneyCoOps::BindOperation(TsxCustomMoneyOperations* AGrid, int ARow, const TsxMoneyOperationInfo* AOldInfo,
                                        bool AHistory)
{
  TsxCustomMoneyOperations* operations = AGrid;
  TsxMoneyControl* control = FMoneyControl;
  if (!operations || !control)
    return;
  TsxMoneyOperationRow* row = operations->GetOperationRows(ARow);
  if (!row || row->OperationID().isNull())
    return;
  // A copy of its own: a command run from here may edit another operation and come back.
  TsxMoneyOperationInfo info;
  operations->ReadEditedOperation(ARow, info);
  TsxPortfolioControl* portfolio = FPortfolioControl;
  const bool loading = operations->IsReloaded();
  // A load, or a pass over the grid, meets the same few rows again and again: what follows
  // from them alone is kept.
  TsxLoadRows* cache = loading || operations == FRebindPassGrid ? &LoadRowsOf(operations) : nullptr;
  // A load defers the links of the rows it binds; any other binding may read or change what
  // they join, and a row bound again its own: they are filed first.
  if (!cache) {
    FLoadRows.reset();
    TsxTreeNode::FileDeferredLinks();
  } else if (cache->MayWait(row))
    TsxTreeNode::FileDeferredLinks();

  // A pass over the grid that changed only what no link follows leaves the operation bound as
  // it is: its record names the rows it was bound to, and a known type stays what it is. Its
  // cells carry the new values to the totals they are linked to; its holding shows its
  // figures anew, as after any edit.
  if (operations == FRebindPassGrid && AOldInfo && !AOldInfo->OperationID.isNull() &&
      info.OperationType != MOT::mtpUnknown && TsxOperationLinks::KeepsLinks(*AOldInfo, info)) {
    if (!AHistory)
      if (auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(PortfolioRow(info.PortfolioCategoryID)))
        holding->SetValuesChanged();
    if (FTagsControl)
      UpdateTagRows(info.TagList);
    return;
  }

  // Rows of what the user removed take their operations with them, without a word.
  if (control->RemByUserCategories().contains(info.CategoryID) ||
      (portfolio && (portfolio->RemByUserCategories().contains(info.AccountID) ||
                     portfolio->RemByUserCategories().contains(info.PortfolioCategoryID)))) {
    DropOperation(operations, ARow, info, QString());
    return;
  }

  // --- the rows ---
  TsxBinding b;
  TsxOperationLinkContext& c = b.Context;
  TsxCustomRow* const named = CategoryRow(info.CategoryID);
  const auto resolveCategory = [&]() -> TsxLoadRows::TsxCategory {
    TsxCustomRow* own = named;
    if (own &&
        (!sxCachedCast<TsxCategoryRow>(own) || TsxMoneyControl::IsTagRow(own) || TsxMoneyControl::IsInvestTagRow(own)))
      own = nullptr;
    TsxCustomRow* k = own;
    // The history keeps the categories its operations were written with.
    if (k && !AHistory && control->DeprecatedCategories().IndexOf(QString::fromLatin1(k->Appointment())) >= 0) {
      auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(HasChildren(k) ? k : ParentOf(k));
      if (group && group->Unknown())
        k = group->Unknown();
    }
    if (auto* group = sxCachedCast<TsxMoneyCategoryGroup>(k); group && group->HasChildRows() && group->Unknown())
      k = group->Unknown();
    return {own, k};
  };
  TsxLoadRows::TsxCategory category{};
  if (cache) {
    auto found = cache->Categories.find(named);
    if (found == cache->Categories.end())
      found = cache->Categories.emplace(named, resolveCategory()).first;
    category = found->second;
  } else
    category = resolveCategory();
  TsxCustomRow* const own = category.Own;
  TsxCustomRow* k = category.Counting;
  b.OwnCategory = own;
  if (!k || !operations->OperationNode(row, Col::FactSumms))
    DropOperation(operations, ARow, info, QStringLiteral("Категория не найдена:\r\n%1").arg(GUIDText(info.CategoryID)));
  b.Account = PortfolioRow(info.AccountID);
  b.Holding = PortfolioRow(info.PortfolioCategoryID);
  if (TsxCustomRow* kind = MovementKindOfHolding(k, control->Movement(), b.Holding))
    k = kind;
  b.Category = k;
  const bool moves = info.OperationType == MOT::mtpPortfolioIncPos || info.OperationType == MOT::mtpPortfolioDecPos;
  if (moves && !b.Holding)
    DropOperation(operations, ARow, info,
                  QStringLiteral("Категория не найдена:\r\n%1").arg(GUIDText(info.PortfolioCategoryID)));
  if (portfolio && !info.CurrencyID.isNull()) {
    const TsxCurrencyList* currencies = portfolio->GridCurrencyList();
    if (currencies && !currencies->GetCurrencyByID(info.CurrencyID))
      DropOperation(operations, ARow, info, QStringLiteral("Валюта не найдена:\r\n%1").arg(GUIDText(info.CurrencyID)));
  }
  for (TsxCustomRow* linked : {k, b.Holding, b.Account})
    if (auto* category = sxCachedCast<TsxCategoryRow>(linked))
      category->InternalLinksInc();

  // What follows from the rows alone (with a load's rows, the entry kept for them).
  const void* resolved = nullptr;
  if (cache) {
    const TsxLoadRows::TsxKey key{own, k, b.Account, b.Holding, moves};
    auto found = cache->Resolved.find(key);
    if (found == cache->Resolved.end()) {
      TsxBinding resolved = b;
      ResolveRows(resolved, moves);
      found = cache->Resolved.emplace(key, resolved).first;
    }
    b = found->second;
    resolved = &found->second;
  } else
    ResolveRows(b, moves);

  // The portfolio's stated figures follow its totals once the registrations are made.
  std::optional<TsxUpdateGuard<TsxPortfolioControl>> portfolioUpdate;
  if (portfolio && !loading && !portfolio->IsReloaded() && (b.Account || b.Holding))
    portfolioUpdate.emplace(*portfolio);

  // --- the old registrations go ---
  // The portfolio rows the operation counted in before and after: the only ones whose stated
  // figures the edit can change.
  std::vector<const TsxCustomRow*> portfolioRows;
  // A row its grid is adding has none (a load binds nothing else).
  if (!operations->IsBeingAdded(row))
    Unbind(operations, row, portfolioUpdate ? &portfolioRows : nullptr, cache);
  // A plan made a fact: the fact amount is the operation's sum (the plan row summed its facts).
  if (!AHistory && AOldInfo && !AOldInfo->OperationID.isNull() && AOldInfo->IsPlan && !info.IsPlan)
    if (TsxCustomNode* fact = operations->OperationNode(row, Col::FactSumms); fact && fact->Value() != info.Sum) {
      if (!fact->HasNodesToSum())
        fact->SetCalcType(TsxNodeValueCalcType::ndcNone);
      fact->SetValue(info.Sum);
    }

  // --- the type ---
  const MOT type = TsxOperationLinks::InferType(info, c.CategoryTop, b.Holding != nullptr);
  if (type != info.OperationType) {
    info.OperationType = type;
    row->SetOperationType(type);
  }

  ContextRows(b, k, portfolio != nullptr, c);
  // The period of the operation's date, read once for each period controller (the grids
  // mostly share one).
  struct
  {
    const TsxPeriodController* Controller;
    int Index;
  } periods[2] = {{nullptr, -1}, {nullptr, -1}};
  const auto periodOf = [&](const TsxPeriodController* AController) {
    if (!AController)
      return -1;
    for (auto& period : periods)
      if (period.Controller == AController)
        return period.Index;
    for (auto& period : periods)
      if (!period.Controller) {
        period = {AController, AController->PeriodIndex(info.OperationDate)};
        return period.Index;
      }
    return AController->PeriodIndex(info.OperationDate);
  };
  const auto datePlace = [&](const TsxPeriodController* AController) {
    return DatePlace(AController, periodOf(AController), info.OperationDate);
  };
  c.MoneyDatePlace = datePlace(control->PeriodController());
  c.PortfolioDatePlace = portfolio ? datePlace(portfolio->PeriodController()) : c.MoneyDatePlace;
  const bool allYears = FTagsControl && FTagsControl->AllYearsMode();
  if (AHistory) {
    // Another year: it opens the portfolio's range when it lies before it, else it follows.
    const TsxPeriodController* controller = portfolio ? portfolio->PeriodController() : nullptr;
    c.PortfolioDatePlace = controller && info.OperationDate < controller->MinDate() ? TsxDatePlace::dpBefore
                                                                                      : TsxDatePlace::dpAfter;
    if (portfolio)
      portfolio->SetDataWasEmptyOnLoad(false);
  }
  if (FTagsControl) {
    // Each tag once: one row per GUID.
    const auto tagRows = [&](std::vector<TsxTagsControlCategoryRow*>& ATags) {
      ForEachTagText(info.TagList, [&](const QUuid& AID) {
        if (AID.isNull())
          return;
        if (TsxTagsControlCategoryRow* tag = FTagsControl->TagByID(AID);
            tag && std::find(ATags.begin(), ATags.end(), tag) == ATags.end())
          ATags.push_back(tag);
      });
    };
    if (!cache)
      tagRows(b.Tags);
    else if (!info.TagList.isEmpty()) {
      auto found = cache->Tags.find(info.TagList);
      if (found == cache->Tags.end()) {
        std::vector<TsxTagsControlCategoryRow*> tags;
        tagRows(tags);
        found = cache->Tags.emplace(info.TagList, std::move(tags)).first;
      }
      b.Tags = found->second;
    }
  }
  c.TagCount = static_cast<int>(b.Tags.size());
  // A loan paid back the day it was taken.
  if (c.Holding && info.OperationType == MOT::mtpPortfolioDecPos &&
      (AHistory || c.PortfolioDatePlace == TsxDatePlace::dpInside)) {
    auto* holding = dynamic_cast<TsxPortfolioGridCategoryRow*>(b.Holding);
    TsxCustomNode* bringIn = nullptr;
    if (AHistory) {
      const bool before = c.PortfolioDatePlace == TsxDatePlace::dpBefore;
      const TsxPortfolioControlGridColumns* cols = portfolio->PortfolioColumns();
      TsxVisualCol* col = before ? (info.IsPlan ? cols->Incoming_BringInPlan() : cols->Incoming_BringIn())
                                 : (info.IsPlan ? cols->Following_BringInPlan() : cols->Following_BringIn());
      bringIn = col ? b.Holding->GetNode(col->GetIndex()) : nullptr;
    } else if (holding)
      bringIn = info.IsPlan ? holding->BringInPlan() : holding->BringIn();
    if (TsxTreeNode* node = bringIn ? bringIn->AsTreeNode() : nullptr) {
      const auto sameDay = [&](TsxTreeNode* ASummand, TsxValueAggregation) {
        auto* other = dynamic_cast<TsxMoneyOperationRow*>(ASummand->Row());
        if (other && other != row && ASummand->OwnerGrid() == operations &&
            (other->OperationType() == MOT::mtpExpenses || other->OperationType() == MOT::mtpPortfolioIncPos) &&
            static_cast<int>(other->OperationDate()) == static_cast<int>(info.OperationDate))
          c.SameDayBringIn = true;
      };
      node->ForEachSummand(sameDay);
      // Those of the load so far that still wait count as well.
      TsxTreeNode::ForEachDeferredSummand(node, sameDay);
    }
  }

  // --- the new registrations ---
  TsxOperationLinkList links;
  links.swap(FSpareLinks);
  struct TsxLend
  {
    TsxOperationLinkList& Links;
    TsxOperationLinkList& Spare;
    ~TsxLend() { Spare.swap(Links); }
  } lend{links, FSpareLinks};
  // The row of a holding or a tag under a parent, looked up once per load.
  const auto external = [&](TsxCustomRow* AParent, TsxCustomRow* AOwner, bool AInvest) {
    const auto find = [&] { return AInvest ? InvestTagRow(AParent, AOwner) : TagRow(AParent, AOwner); };
    if (!cache)
      return find();
    const auto key = std::make_tuple(static_cast<const TsxCustomRow*>(AParent), static_cast<const TsxCustomRow*>(AOwner), AInvest);
    auto found = cache->External.find(key);
    if (found == cache->External.end()) {
      // A row made under a total changes it: what waits for it is filed first.
      TsxTreeNode::FileDeferredLinks();
      found = cache->External.emplace(key, find()).first;
    }
    return found->second;
  };
  if (AHistory)
    TsxHistoryOperationLinks::Collect(info, c, allYears, links);
  else
    TsxOperationLinks::Collect(info, c, links);
  const bool now = !operations->IsNonInteractive();
  // A load files each cell's totals at once (the cells are fresh); an edit links one by one.
  std::vector<TsxTreeNode::TsxSummaryLink> batch;
  if (cache)
    batch.swap(cache->Batch);
  // The period columns of the operation's date, each looked up once (most links name one).
  int periodCols[2][2] = {{-2, -2}, {-2, -2}}; // [money control, portfolio][fact, plan]
  const auto periodCol = [&](const TsxTemporalGridColumns* AColumns, int AGrid, bool APlan) {
    int& column = periodCols[AGrid][APlan ? 1 : 0];
    if (column == -2)
      column = AColumns->PeriodCol(periodOf(AColumns->PeriodController()), APlan);
    return column;
  };
  for (const TsxOperationLink& link : links) {
    TsxCustomRow* target = nullptr;
    TsxCustomGrid* grid = nullptr;
    switch (link.Row) {
    case LR::lrCategory: target = b.Category; break;
    case LR::lrAccountGroupCategory: target = b.AccountGroupCategory; break;
    case LR::lrAccount: target = b.Account; break;
    case LR::lrHolding: target = b.Holding; break;
    case LR::lrExpensesAccounts: target = b.ExpensesAccounts; break;
    case LR::lrExpensesLoans: target = b.ExpensesLoans; break;
    case LR::lrInvestResultCategory: target = b.InvestResultCategory; break;
    case LR::lrInvestTagRow: target = external(b.InvestTagParent, b.Holding, true); break;
    case LR::lrMoneyControlTagRow: target = external(b.TagRowParent, b.Tags[link.Tag], false); break;
    case LR::lrTagIncomes: target = b.Tags[link.Tag]->Incomes(); break;
    case LR::lrTagExpenses: target = b.Tags[link.Tag]->Expenses(); break;
    case LR::lrTagLoans: target = b.Tags[link.Tag]->Loans(); break;
    case LR::lrTagTransfers: target = b.Tags[link.Tag]->Transfers(); break;
    case LR::lrTagInvestments: target = b.Tags[link.Tag]->Investments(); break;
    }
    if (!target)
      continue;
    int column = -1;
    switch (link.Grid) {
    case TsxLinkGrid::lgMoneyControl:
      grid = control;
      if (link.Column == LC::lcPeriodPlan || link.Column == LC::lcPeriodFact)
        column = periodCol(control->Columns(), 0, link.Column == LC::lcPeriodPlan);
      else if (TsxVisualCol* col = link.Column == LC::lcIncomingTotals ? control->Columns()->IncomingTotals()
                                                                        : control->Columns()->IncomingTotalsPlan())
        column = col->GetIndex();
      break;
    case TsxLinkGrid::lgPortfolio:
      grid = portfolio;
      if (link.Column == LC::lcPeriodPlan || link.Column == LC::lcPeriodFact)
        column = periodCol(portfolio->PortfolioColumns(), 1, link.Column == LC::lcPeriodPlan);
      else if (TsxOperationLinks::ColGetter getter = TsxOperationLinks::PortfolioColumn(link.Column))
        if (TsxVisualCol* col = (portfolio->PortfolioColumns()->*getter)())
          column = col->GetIndex();
      break;
    case TsxLinkGrid::lgTagsControl:
      grid = FTagsControl;
      // Outside the all-years mode the tags count the other years apart from the shown one.
      if (TsxVisualCol* col = AHistory && !allYears ? FTagsControl->Columns()->AllYearsTotals()
                                                    : FTagsControl->Columns()->OpsTotals())
        column = col->GetIndex();
      break;
    }
    if (!grid || column <= 0 || target->OwnerGrid() != grid)
      continue;
    TsxCustomNode* summary = target->GetNode(column);
    TsxCustomNode* source = cache ? cache->Node(row, link.Source) : operations->OperationNode(row, link.Source);
    if (summary && source) {
      if (loading)
        batch.push_back({source, summary, link.Kind});
      else
        source->RegisterAtSummaryNode(summary, link.Kind, now);
      if (grid == portfolio && portfolioUpdate)
        portfolioRows.push_back(target);
    }
  }
  if (!batch.empty()) {
    TsxTreeNode::DeferSummaryLinks(batch);
    cache->Deferred.Emplace(row, row);
  }
  // Kept for the next operation of the load (the load rows are forgotten when it ends).
  batch.clear();
  if (FLoadRows && FLoadRows->Batch.capacity() < batch.capacity())
    FLoadRows->Batch.swap(batch);
  if (portfolioUpdate)
    portfolio->LimitStatedFiguresTo(std::move(portfolioRows));

  if (AHistory) {
    if (AOldInfo && !AOldInfo->OperationID.isNull() && AOldInfo->OperationID != info.OperationID)
      FPastFigures.Remove(AOldInfo->OperationID);
    NotePastFigures(operations, row, info, b, c, cache, resolved);
    if (!loading && FTagsControl) {
      UpdateTagRows(info.TagList);
      if (AOldInfo && AOldInfo->TagList != info.TagList)
        UpdateTagRows(AOldInfo->TagList);
    }
    return;
  }

  // --- appearance ---
  const TsxOperationFlags flags = TsxOperationLinks::Flags(info, c);
  row->SetColor(k->Color());
  if (flags.Cheque) {
    if (TsxVisualCol* titles = operations->CategoryTitles())
      if (TsxCustomNode* node = row->GetNode(titles->GetIndex()))
        node->SetText(QStringLiteral("Чек"));
    row->SetVisible(!control->ShowPlan());
  }
  if (!loading)
    if (auto* holding = portfolio ? dynamic_cast<TsxPortfolioCategoryRow*>(b.Holding) : nullptr)
      holding->SetValuesChanged();
  if (!loading && FTagsControl) {
    UpdateTagRows(info.TagList);
    if (AOldInfo && AOldInfo->TagList != info.TagList)
      UpdateTagRows(AOldInfo->TagList);
  }
}

void TsxBinderMoneyCoOps::MoneyControlFigures(TsxCustomMoneyOperations* AGrid, int ARow,
                                              std::vector<TsxMoneyFigure>& AOut, bool ATagRows) const
{
  AOut.clear();
  TsxMoneyControl* control = FMoneyControl;
  TsxMoneyOperationRow* row = AGrid ? AGrid->GetOperationRows(ARow) : nullptr;
  if (!control || !row || row->OperationID().isNull())
    return;
  TsxMoneyOperationInfo info;
  AGrid->GetOperations(ARow, info);
  // The rows as the binding resolves them for the past years (their own categories kept).
  TsxBinding b;
  TsxOperationLinkContext& c = b.Context;
  TsxCustomRow* own = CategoryRow(info.CategoryID);
  if (own && (!dynamic_cast<TsxCategoryRow*>(own) || TsxMoneyControl::IsTagRow(own) ||
              TsxMoneyControl::IsInvestTagRow(own)))
    own = nullptr;
  TsxCustomRow* k = own;
  if (auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(k); group && group->HasChildRows() && group->Unknown())
    k = group->Unknown();
  if (!k)
    return;
  b.OwnCategory = own;
  b.Account = PortfolioRow(info.AccountID);
  b.Holding = PortfolioRow(info.PortfolioCategoryID);
  if (TsxCustomRow* kind = MovementKindOfHolding(k, control->Movement(), b.Holding))
    k = kind;
  b.Category = k;
  const bool moves = info.OperationType == MOT::mtpPortfolioIncPos || info.OperationType == MOT::mtpPortfolioDecPos;
  ResolveRows(b, moves);
  info.OperationType = TsxOperationLinks::InferType(info, c.CategoryTop, b.Holding != nullptr);
  ContextRows(b, k, FPortfolioControl != nullptr, c);
  c.MoneyDatePlace = TsxDatePlace::dpInside;
  c.PortfolioDatePlace = TsxDatePlace::dpInside;
  if (ATagRows && FTagsControl)
    ForEachTagText(info.TagList, [&](const QUuid& AID) {
      if (TsxTagsControlCategoryRow* tag = AID.isNull() ? nullptr : FTagsControl->TagByID(AID);
          tag && std::find(b.Tags.begin(), b.Tags.end(), tag) == b.Tags.end())
        b.Tags.push_back(tag);
    });
  c.TagCount = static_cast<int>(b.Tags.size());
  TsxOperationLinkList links;
  TsxOperationLinks::Collect(info, c, links);
  FiguresOfLinks(links, b, AGrid, row, nullptr, ATagRows, AOut);
}

void TsxBinderMoneyCoOps::FiguresOfLinks(const TsxOperationLinkList& ALinks, const TsxBinding& b,
                                         TsxCustomMoneyOperations* AGrid, TsxMoneyOperationRow* ARow,
                                         TsxLoadRows* ALoadRows, bool ATagRows, std::vector<TsxMoneyFigure>& AOut) const
{
  AOut.clear();
  for (const TsxOperationLink& link : ALinks) {
    if (link.Grid != TsxLinkGrid::lgMoneyControl ||
        (link.Column != LC::lcPeriodFact && link.Column != LC::lcPeriodPlan) || link.Kind == TsxValueAggregation::vaNone)
      continue;
    TsxCustomRow* target = nullptr;
    switch (link.Row) {
    case LR::lrCategory: target = b.Category; break;
    case LR::lrAccountGroupCategory: target = b.AccountGroupCategory; break;
    case LR::lrExpensesAccounts: target = b.ExpensesAccounts; break;
    case LR::lrExpensesLoans: target = b.ExpensesLoans; break;
    case LR::lrInvestResultCategory: target = b.InvestResultCategory; break;
    case LR::lrMoneyControlTagRow:
      if (ATagRows && link.Tag < b.Tags.size())
        target = ExistingTagRow(b.TagRowParent, b.Tags[link.Tag]);
      break;
    default: break;
    }
    TsxCustomNode* node = !target ? nullptr
                          : ALoadRows ? ALoadRows->Node(ARow, link.Source)
                                      : AGrid->OperationNode(ARow, link.Source);
    if (!node)
      continue;
    const double value = link.Kind == TsxValueAggregation::vaSubstract ? -node->Value() : node->Value();
    AOut.push_back({target, link.Column == LC::lcPeriodPlan, value});
  }
}

TsxCustomRow* TsxBinderMoneyCoOps::ExistingTagRow(TsxCustomRow* AParent, TsxCustomRow* ATag)
{
  TsxTreeRow* parent = TreeRow(AParent);
  auto* tag = dynamic_cast<TsxCategoryRow*>(ATag);
  if (!parent || !tag)
    return nullptr;
  for (int i = parent->ChildRowsCount() - 1; i >= 0; --i) {
    TsxTreeRow* child = parent->ChildRow(i);
    if (child && typeid(*child) == typeid(TsxMoneyControlTagRow) &&
        static_cast<TsxMoneyControlTagRow*>(child)->ExternalID() == tag->ID())
      return child;
  }
  return nullptr;
}

void TsxBinderMoneyCoOps::NotePastFigures(TsxCustomMoneyOperations* AGrid, TsxMoneyOperationRow* ARow,
                                          const TsxMoneyOperationInfo& AInfo, const TsxBinding& b,
                                          TsxOperationLinkContext c, TsxLoadRows* ALoadRows, const void* AResolved)
{
  // An operation without a date is held, and counts nowhere (year 0).
  const int year = ARow->Year();
  if (year <= 0) {
    FPastFigures.Set(AInfo.OperationID, 0, {}, AGrid->IsReloaded());
    return;
  }
  // As the all-years view counts it: its date among the periods shown.
  c.MoneyDatePlace = TsxDatePlace::dpInside;
  c.PortfolioDatePlace = TsxDatePlace::dpInside;
  c.SameDayBringIn = false;
  const auto collect = [&] {
    TsxOperationLinks::Collect(AInfo, c, FPastLinks);
    FiguresOfLinks(FPastLinks, b, AGrid, ARow, ALoadRows, true, FPastRowFigures);
  };
  FPastNoted.clear();
  const auto note = [&](TsxCustomRow* ARowOf, bool APlan, double AValue) {
    if (AValue != 0 && !ARowOf->HasZeroID())
      FPastNoted.push_back({ARowOf->ID(), APlan, AValue});
  };
  if (ALoadRows && AResolved) {
    // A load meets the same few kinds of operation again and again: which cells go where is
    // worked out once for each.
    const TsxLoadRows::TsxPastKey key{AResolved,
                                      AInfo.TagList,
                                      AInfo.AccountID,
                                      AInfo.CurrencyID,
                                      AInfo.OperationType,
                                      AInfo.CommissCalcType,
                                      AInfo.IsPlan,
                                      !AInfo.ChequeID.isNull() && AInfo.ChequeID == AInfo.OperationID,
                                      AInfo.ChargeCurrencySum != 0,
                                      TsxOperationLinks::KeepsOtherHoldingAmount(AInfo, c.HoldingCurrencyID)};
    // The rows' places hold while the past figures are not cleared.
    if (ALoadRows->PastClears != FPastFigures.Clears()) {
      ALoadRows->PastSteps.clear();
      ALoadRows->LastPast = nullptr;
      ALoadRows->PastClears = FPastFigures.Clears();
    }
    const auto* entry = ALoadRows->LastPast;
    if (!entry || !(entry->first == key)) {
      auto found = ALoadRows->PastSteps.find(key);
      if (found == ALoadRows->PastSteps.end()) {
        TsxOperationLinks::Collect(AInfo, c, FPastLinks);
        std::vector<TsxLoadRows::TsxPastStep> steps;
        for (const TsxOperationLink& link : FPastLinks) {
          if (link.Grid != TsxLinkGrid::lgMoneyControl ||
              (link.Column != LC::lcPeriodFact && link.Column != LC::lcPeriodPlan) ||
              link.Kind == TsxValueAggregation::vaNone)
            continue;
          // The rows as FiguresOfLinks finds them, each link alone.
          FiguresOfLinks(TsxOperationLinkList{link}, b, AGrid, ARow, ALoadRows, true, FPastRowFigures);
          if (!FPastRowFigures.empty()) {
            TsxCustomRow* row = FPastRowFigures.front().Row;
            const bool noted = !row->HasZeroID();
            steps.push_back({noted ? FPastFigures.RowPlace(row->ID()) : 0, noted, link.Source,
                             link.Column == LC::lcPeriodPlan, link.Kind == TsxValueAggregation::vaSubstract});
          }
        }
        found = ALoadRows->PastSteps.emplace(key, std::move(steps)).first;
      }
      entry = &*found;
      ALoadRows->LastPast = entry;
    }
    FPastPlaced.clear();
    for (const TsxLoadRows::TsxPastStep& step : entry->second)
      if (TsxCustomNode* node = step.Noted ? ALoadRows->Node(ARow, step.Source) : nullptr)
        if (const double value = step.Negative ? -node->Value() : node->Value(); value != 0)
          FPastPlaced.push_back({step.RowPlace, step.Plan, value});
    FPastFigures.SetPlaced(AInfo.OperationID, year, FPastPlaced, AGrid->IsReloaded());
    return;
  }
  collect();
  for (const TsxMoneyFigure& figure : FPastRowFigures)
    note(figure.Row, figure.Plan, figure.Value);
  FPastFigures.Set(AInfo.OperationID, year, FPastNoted, AGrid->IsReloaded());
}

void TsxBinderMoneyCoOps::NoteAllPastFigures()
{
  FPastFigures.Clear();
  TsxHistoryOperations* history = FHistoryOperations;
  if (!history)
    return;
  for (int i = 0; i < history->RowListCount(); ++i)
    NotePastFiguresOf(i, true);
}

void TsxBinderMoneyCoOps::NotePastFiguresOfTags()
{
  TsxHistoryOperations* history = FHistoryOperations;
  if (!history)
    return;
  for (int i = 0; i < history->RowListCount(); ++i) {
    const TsxMoneyOperationRow* row = history->GetOperationRows(i);
    if (!row)
      continue;
    const QByteArray tags = row->StoredTagIDs();
    if (tags.isEmpty())
      continue;
    bool tagged = false;
    ForEachTagText(tags, [&](const QUuid& AID) { tagged = tagged || FPastTagsAnew.contains(AID); });
    if (tagged)
      NotePastFiguresOf(i, false);
  }
}

void TsxBinderMoneyCoOps::NotePastFiguresOf(int ARow, bool ALoading)
{
  TsxHistoryOperations* history = FHistoryOperations;
  const TsxMoneyOperationRow* row = history->GetOperationRows(ARow);
  if (!row || row->HasZeroID() || row->OperationID().isNull())
    return;
  const int year = row->Year();
  FPastNoted.clear();
  if (year > 0) {
    MoneyControlFigures(history, ARow, FPastRowFigures, true);
    for (const TsxMoneyFigure& figure : FPastRowFigures)
      if (figure.Value != 0 && !figure.Row->HasZeroID())
        FPastNoted.push_back({figure.Row->ID(), figure.Plan, figure.Value});
  }
  FPastFigures.Set(row->OperationID(), year, FPastNoted, ALoading);
}

void TsxBinderMoneyCoOps::ContextRows(const TsxBinding& b, TsxCustomRow* AKind, bool APortfolio,
                                      TsxOperationLinkContext& c)
{
  c.Category = AKind;
  c.AccountGroupCategory = b.AccountGroupCategory;
  c.Account = APortfolio ? b.Account : nullptr;
  c.Holding = APortfolio ? b.Holding : nullptr;
  c.ExpensesAccounts = b.ExpensesAccounts;
  c.ExpensesLoans = b.ExpensesLoans;
  c.InvestResultCategory = b.InvestResultCategory;
}

void TsxBinderMoneyCoOps::ResolveRows(TsxBinding& b, bool moves) const
{
  TsxMoneyControl* control = FMoneyControl;
  TsxPortfolioControl* portfolio = FPortfolioControl;
  TsxCustomRow* k = b.Category;
  TsxCustomRow* own = b.OwnCategory;
  TsxOperationLinkContext& c = b.Context;
  // Where the account and the holding lie.
  auto place = [portfolio](TsxCustomRow* ARow) {
    if (!portfolio || !ARow)
      return Place::ppOther;
    TsxPortfolioGroupAccounts* currents = portfolio->AccountCurrents();
    TsxPortfolioGroupInvestments* investments = portfolio->Investments();
    if (currents && IsUnder(ARow, currents->Cash()))
      return Place::ppCash;
    if (IsUnder(ARow, currents))
      return Place::ppAccountCurrent;
    if (IsUnder(ARow, portfolio->Credits()))
      return Place::ppLoan;
    if (investments && IsUnder(ARow, investments->Deposits()))
      return Place::ppDeposit;
    if (investments && IsUnder(ARow, investments->Realty()))
      return Place::ppRealty;
    if (IsUnder(ARow, investments))
      return Place::ppInvestment;
    if (IsUnder(ARow, portfolio->Actives()))
      return Place::ppAsset;
    return Place::ppOther;
  };
  c.AccountPlace = place(b.Account);
  c.HoldingPlace = place(b.Holding);
  if (auto* holding = sxCachedCast<TsxPortfolioCategoryRow>(b.Holding)) {
    c.HoldingForcesIncome = holding->ForceIncomeToIncomes();
    c.HoldingCurrencyID = holding->CurrencyID();
    if (TsxCategoryRowConfig* config = holding->UserConfig())
      c.HoldingCountsUnits = config->QuantitativeAccounting() == TsxRequiredAttribute::reqRequired;
  }
  if (auto* account = sxCachedCast<TsxMoneyCategoryRow>(b.Account))
    c.AccountCurrencyID = account->CurrencyID();
  if (portfolio)
    if (const TsxCurrencyList* currencies = portfolio->GridCurrencyList())
      if (const TsxCurrency* main = currencies->MainCurrency())
        c.MainCurrencyID = main->ID();

  // G: the money-control row linked to the account's group.
  if (portfolio && b.Account && ParentOf(b.Account)) {
    TsxCustomRow* group = nullptr;
    if (moves || c.AccountPlace == Place::ppLoan) {
      TsxPortfolioGroupLoans* loans = portfolio->Credits();
      TsxPortfolioGroupAssets* assets = portfolio->Actives();
      if (assets && IsUnder(b.Account, assets->Welfare()))
        group = assets->Welfare();
      else if (loans && IsUnder(b.Account, loans->Targeted()))
        group = loans->Targeted();
      else if (loans && IsUnder(b.Account, loans->Consumer()))
        group = loans->Consumer();
    }
    if (!group)
      group = HasChildren(b.Account) ? b.Account : ParentOf(b.Account);
    if (auto* category = sxCachedCast<TsxCategoryRow>(group))
      b.AccountGroupCategory = category->GetLinkedCategoryByOpTypeAndOwner(MOT::mtpPortfolioUnknown, control);
  }
  if (TsxMoneyGroupExpenses* expenses = control->Expenses()) {
    b.ExpensesAccounts = expenses->Accounts();
    b.ExpensesLoans = expenses->Loans();
  }
  if (auto* category = sxCachedCast<TsxCategoryRow>(k))
    b.InvestResultCategory = category->GetLinkedCategoryByOpTypeAndOwner(MOT::mtpIncomes, control);

  // The category's place.
  TsxCustomRow* top = k ? TopOf(k) : nullptr;
  c.CategoryTop = top && top == control->Incomes()    ? TsxCategoryTop::ctIncomes
                  : top && top == control->Expenses() ? TsxCategoryTop::ctExpenses
                                                      : TsxCategoryTop::ctOther;
  c.CategoryUnderMovement = IsUnder(k, control->Movement());
  auto tagParentAllowed = [control](TsxCustomRow* AParent) -> TsxCustomRow* {
    if (!AParent || !ParentOf(AParent))
      return nullptr;
    if (IsUnder(AParent, control->Movement()) || control->UnderInvestmentGroup(AParent))
      return nullptr;
    return AParent;
  };
  b.InvestTagParent = tagParentAllowed(HasChildren(k) ? k : ParentOf(k));
  b.TagRowParent = tagParentAllowed(HasChildren(own) ? own : ParentOf(own));
  c.InvestTagRowAllowed = b.InvestTagParent && b.Holding;
  c.CategoryTagRowsAllowed = b.TagRowParent != nullptr;
}

void TsxBinderMoneyCoOps::TabOperationEdited(QObject* ASender, int ARow, const TsxMoneyOperationInfo* /*AOldInfo*/)
{
  auto* grid = dynamic_cast<TsxFilteredMoneyOperations*>(ASender);
  TsxMoneyOperationRow* row = grid ? grid->GetOperationRows(ARow) : nullptr;
  if (!row)
    return;
  TsxMoneyOperationInfo info;
  grid->GetOperations(ARow, info);
  if (info.OperationID.isNull())
    return;
  // A cheque's head shows the cheque's sum as its purchases show theirs, but its purchases
  // alone count in the period's total.
  const bool chequeHead = !info.ChequeID.isNull() && info.ChequeID == info.OperationID;
  TsxPortfolioControl* portfolio = FPortfolioControl;
  TsxCustomRow* account = PortfolioRow(info.AccountID);
  TsxCustomRow* holding = PortfolioRow(info.PortfolioCategoryID);
  TsxPortfolioGroupAccounts* currents = portfolio ? portfolio->AccountCurrents() : nullptr;
  const bool pseudo =
    info.AccountID == sxConstants::CapitalizationAccountID || info.AccountID == sxConstants::BudgetAccountID;
  const bool currentIncomeOrExpense =
    holding && IsUnder(holding, currents) &&
    (info.OperationType == MOT::mtpIncomes || info.OperationType == MOT::mtpExpenses);
  if (!account && !currentIncomeOrExpense && !pseudo)
    return;

  TsxTabOperationContext c;
  c.FilterID = grid->FilterID();
  if (auto* row = dynamic_cast<TsxMoneyCategoryRow*>(account)) {
    c.HasAccount = true;
    c.AccountCurrencyID = row->CurrencyID();
  }
  if (auto* row = dynamic_cast<TsxMoneyCategoryRow*>(holding)) {
    c.HasHolding = true;
    c.HoldingCurrencyID = row->CurrencyID();
  }
  if (portfolio)
    if (const TsxCurrencyList* currencies = portfolio->GridCurrencyList())
      if (const TsxCurrency* main = currencies->MainCurrency())
        c.MainCurrencyID = main->ID();
  const bool moves = info.OperationType == MOT::mtpPortfolioIncPos || info.OperationType == MOT::mtpPortfolioDecPos;
  c.Loan = portfolio && (IsUnder(account, portfolio->Credits()) || (moves && IsUnder(holding, portfolio->Credits())));
  if (FMoneyControl)
    c.CategoryKind = static_cast<TsxValueAggregation>(FMoneyControl->GetCategoryAggregationKind(CategoryRow(info.CategoryID)));
  const TsxTabOperationAmounts amounts = TsxTabOperationAmounts::Of(info, c);

  // What the row counted before goes, whatever changed: its kind may have changed too.
  static constexpr Col PlanCols[] = {Col::PlanSumms, Col::CurPlanSumms, Col::CurPlanSummsMainCur};
  static constexpr Col FactCols[] = {Col::FactSumms, Col::CurFactSumms, Col::CurFactSummsMainCur};
  std::vector<TsxTreeNode*> summaries;
  for (const Col* cols : {PlanCols, FactCols})
    for (int i = 0; i < 3; ++i) {
      TsxCustomNode* custom = grid->OperationNode(row, cols[i]);
      TsxTreeNode* node = custom ? custom->AsTreeNode() : nullptr;
      if (!node)
        continue;
      summaries.clear();
      node->ForEachSummary([&](TsxTreeNode* ASummary) {
        const std::vector<TsxMoneyOperationRow*>& periods = grid->PeriodGroupRows();
        if (ASummary->OwnerGrid() == grid && std::find(periods.begin(), periods.end(), ASummary->Row()) != periods.end())
          summaries.push_back(ASummary);
      });
      for (TsxTreeNode* summary : summaries)
        node->UnRegisterFromSummaryNode(summary, true);
    }

  auto set = [&](Col ACol, double AValue) {
    if (TsxCustomNode* node = grid->OperationNode(row, ACol))
      node->SetValue(AValue);
  };
  set(info.IsPlan ? Col::CurPlanSumms : Col::CurFactSumms, amounts.Shown());
  set(info.IsPlan ? Col::CurPlanSummsMainCur : Col::CurFactSummsMainCur, amounts.ShownMainCurrency());
  set(info.IsPlan ? Col::CurFactSumms : Col::CurPlanSumms, 0);
  set(info.IsPlan ? Col::CurFactSummsMainCur : Col::CurPlanSummsMainCur, 0);
  if (chequeHead)
    return;
  const int period = grid->PeriodGroupRow(info.OperationDate);
  TsxMoneyOperationRow* periodRow = period >= 0 ? grid->GetOperationRows(period) : nullptr;
  if (!periodRow)
    return;
  for (Col col : info.IsPlan ? PlanCols : FactCols) {
    TsxCustomNode* source = grid->OperationNode(row, col);
    TsxCustomNode* target = grid->OperationNode(periodRow, col);
    if (source && target)
      source->RegisterAtSummaryNode(target, amounts.Kind, true);
  }
}

template <typename TRow>
TsxCustomRow* TsxBinderMoneyCoOps::ExternalRow(TsxCustomRow* AParent, TsxCustomRow* AOwner)
{
  TsxTreeRow* parent = TreeRow(AParent);
  auto* owner = dynamic_cast<TsxCategoryRow*>(AOwner);
  if (!parent || !owner || !FMoneyControl)
    return nullptr;
  for (int i = parent->ChildRowsCount() - 1; i >= 0; --i) {
    TsxTreeRow* child = parent->ChildRow(i);
    if (child && typeid(*child) == typeid(TRow) && static_cast<TRow*>(child)->ExternalID() == owner->ID())
      return child;
  }
  const TsxAppointment appointment{owner->Appointment(), owner->Title()};
  auto* row = dynamic_cast<TRow*>(
    FMoneyControl->GetRow(FMoneyControl->AddNewCustomRow(&sxNewRow<TRow>, &appointment, parent)));
  if (!row)
    return nullptr;
  row->SetTitle(owner->Title());
  if (TsxCategoryRowConfig* config = row->UserConfig())
    config->SetExternalIDInfo(GUIDText(owner->ID()));
  row->LinkedCategory(owner);
  return row;
}

TsxCustomRow* TsxBinderMoneyCoOps::InvestTagRow(TsxCustomRow* AParent, TsxCustomRow* AHolding)
{
  return ExternalRow<TsxMoneyControlInvestTagRow>(AParent, AHolding);
}

TsxCustomRow* TsxBinderMoneyCoOps::TagRow(TsxCustomRow* AParent, TsxCustomRow* ATag)
{
  const bool existed = ExistingTagRow(AParent, ATag) != nullptr;
  TsxCustomRow* row = ExternalRow<TsxMoneyControlTagRow>(AParent, ATag);
  // The past operations of the tag noted before its row was made count in it too.
  if (row && !existed && FPastFigures.Count() > 0) {
    FPastTagsAnew.insert(ATag->ID());
    PastOperationsChanged();
  }
  return row;
}

void TsxBinderMoneyCoOps::UpdateTagRows(const QByteArray& ATagList)
{
  if (!FTagsControl)
    return;
  for (const QUuid& id : TagIDs(ATagList))
    if (TsxTagsControlCategoryRow* tag = FTagsControl->TagByID(id))
      tag->ShowCounters();
}

void TsxBinderMoneyCoOps::OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperationInfo)
{
  // The row's nodes went with it, and with them every registration they held; the stated
  // figures of the portfolio rows it counted in follow. Those are its account and its holding:
  // no other portfolio row takes an operation's registrations.
  if (FPortfolioControl && AOperationInfo && !FPortfolioControl->IsReloaded() &&
      (!AOperationInfo->AccountID.isNull() || !AOperationInfo->PortfolioCategoryID.isNull())) {
    std::vector<const TsxCustomRow*> rows;
    for (const QUuid& id : {AOperationInfo->AccountID, AOperationInfo->PortfolioCategoryID})
      if (TsxCustomRow* row = PortfolioRow(id))
        rows.push_back(row);
    FPortfolioControl->BeginUpdate();
    FPortfolioControl->LimitStatedFiguresTo(std::move(rows));
    FPortfolioControl->EndUpdate();
  }
  if (AOperationInfo && FTagsControl)
    UpdateTagRows(AOperationInfo->TagList);
  if (FHistoryOperations && ASender == FHistoryOperations.data()) {
    if (AOperationInfo)
      FPastFigures.Remove(AOperationInfo->OperationID);
    PastOperationsChanged();
  }
}

void TsxBinderMoneyCoOps::OperationsLoaded(QObject* ASender)
{
  TsxMoneyOperations* operations = FMoneyOperations;
  TsxMoneyControl* control = FMoneyControl;
  if (!operations || !control)
    return;
  if (ASender == operations) {
    try {
      if (FPortfolioControl)
        FPortfolioControl->SetDataWasEmptyOnLoad(FPortfolioControl->DataWasEmptyOnLoad() &&
                                                 operations->DataWasEmptyOnLoad());
      operations->SetChangesApplyed();
      if (FMoneyAnalytics && FMoneyAnalytics->SelectedDiagram() == "CUSTOM")
        FMoneyAnalytics->RestoreLastUsedTags();
      // The period rows of the operations list show the saldo of their period.
      const std::vector<TsxMoneyOperationRow*>& periods = operations->PeriodGroupRows();
      TsxCategoryRow* saldo = control->Saldo();
      for (int p = static_cast<int>(periods.size()) - 1; p >= 0 && saldo; --p) {
        TsxMoneyOperationRow* period = periods[static_cast<std::size_t>(p)];
        if (!period)
          continue;
        const int index = p + 1; // the columns count periods from 1
        for (const bool plan : {false, true}) {
          TsxCustomNode* target = operations->OperationNode(period, plan ? Col::PlanSumms : Col::FactSumms);
          const int column = control->Columns()->PeriodCol(index, plan);
          TsxCustomNode* source = column > 0 ? saldo->GetNode(column) : nullptr;
          if (!target || !source)
            continue;
          target->SetCalcType(TsxNodeValueCalcType::ndcCustomSummary);
          source->RegisterAtSummaryNode(target, TsxValueAggregation::vaAdd, false);
        }
      }
    } catch (const EsxException& E) {
      sxNotificator::ReRaise(E);
    }
  }
  if (ASender != operations && ASender != FHistoryOperations.data())
    return;
  // A past year read while more are to come: the totals are made once, when the last is in
  // (nothing shows them before).
  if (ASender == FHistoryOperations.data() && FHistoryOperations->MoreYearsToCome()) {
    FHistoryOperations->SetChangesApplyed();
    return;
  }
  try {
    if (FHistoryOperations)
      FHistoryOperations->SetChangesApplyed();
    // The operations list recalculated every total when its outermost loading bracket ended;
    // the saldo just registered on its period rows marked them stale, and they read it when read.
    if (auto* grid = dynamic_cast<TsxCustomGrid*>(ASender); grid && (ASender != operations || grid->LoadingCount() > 0))
      grid->FullRecalc();
    // Inside a joint load the past years bind next and recalculate the same grids from scratch.
    FBoundGridsStale = ASender == operations && FJointLoads > 0;
    if (!FBoundGridsStale)
      RecalcBoundGrids();
    control->SetChangesApplyed();
    if (FPortfolioControl)
      FPortfolioControl->SetChangesApplyed();
    if (ASender == FHistoryOperations.data()) {
      // Binding the past years changes nothing the other grids must save; what they had
      // unsaved before is still to be saved.
      if (std::exchange(FMarksBeforeHistoryLoad.MoneyControl, false))
        control->SetDataChanged();
      if (std::exchange(FMarksBeforeHistoryLoad.Portfolio, false) && FPortfolioControl)
        FPortfolioControl->SetDataChanged();
    }
    if (!FBoundGridsStale && FMoneyAnalytics && FMoneyAnalytics->SelectedDiagram() != "CUSTOM") {
      const QByteArray selected = FMoneyAnalytics->SelectedDiagram();
      if (!selected.isEmpty())
        FMoneyAnalytics->SelectDiagram(selected);
    }
  } catch (const EsxException& E) {
    sxNotificator::ReRaise(E);
  }
}

void TsxBinderMoneyCoOps::RecalcBoundGrids()
{
  FBoundGridsStale = false;
  if (FMoneyControl)
    FMoneyControl->FullRecalc();
  if (FPortfolioControl)
    FPortfolioControl->FullRecalc();
  if (FMoneyAnalytics)
    if (TsxMoneyAnalyticsGrid* grid = FMoneyAnalytics->DataGrid())
      grid->FullRecalc();
  if (FTagsControl) {
    FTagsControl->FullRecalc();
    // The load bound its operations without showing the rows that count them.
    FTagsControl->ShowCountersOfEveryTag();
  }
}

void TsxBinderMoneyCoOps::EndJointLoad()
{
  if (--FJointLoads > 0 || !FBoundGridsStale)
    return;
  RecalcBoundGrids();
  if (FMoneyAnalytics && FMoneyAnalytics->SelectedDiagram() != "CUSTOM") {
    const QByteArray selected = FMoneyAnalytics->SelectedDiagram();
    if (!selected.isEmpty())
      FMoneyAnalytics->SelectDiagram(selected);
  }
}

TsxBinderMoneyCoOps::TsxRebindPassGuard::TsxRebindPassGuard(TsxBinderMoneyCoOps* ABinder,
                                                             const TsxCustomMoneyOperations* AGrid)
{
  if (!ABinder || ABinder->FRebindPassGrid)
    return;
  FBinder = ABinder->FSelf;
  // What an earlier load kept or left waiting is settled first: the pass starts from rows
  // resolved now.
  ABinder->ForgetLoadRows();
  ABinder->FRebindPassGrid = AGrid;
}

TsxBinderMoneyCoOps::TsxRebindPassGuard::~TsxRebindPassGuard()
{
  const std::shared_ptr<TsxBinderMoneyCoOps*> binder = FBinder.lock();
  if (!binder || !*binder)
    return;
  (*binder)->FRebindPassGrid = nullptr;
  (*binder)->FLoadRows.reset();
}

TsxBinderMoneyCoOps::TsxJointLoadGuard::TsxJointLoadGuard(TsxBinderMoneyCoOps* ABinder)
{
  if (!ABinder)
    return;
  FBinder = ABinder->FSelf;
  ++ABinder->FJointLoads;
}

TsxBinderMoneyCoOps::TsxJointLoadGuard::~TsxJointLoadGuard()
{
  const std::shared_ptr<TsxBinderMoneyCoOps*> binder = FBinder.lock();
  if (!binder || !*binder)
    return;
  try {
    (*binder)->EndJointLoad();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Ошибка пересчёта после загрузки: "));
  }
}
