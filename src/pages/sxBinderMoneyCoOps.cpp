#include "pages/sxBinderMoneyCoOps.h"

#include "charts/sxMoneyAnalytics.h"
#include "core/sxNotificatorClass.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxLinkedCategoryTable.h"
#include "pages/sxPortfolioLinker.h"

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
  if (FMoneyOperations)
    FMoneyOperations->ClearGridData();
  if (FHistoryOperations)
    FHistoryOperations->ClearGrid();
}

void TsxBinderMoneyCoOps::BeforeLoadData(QObject*, const QString&)
{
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
}

void TsxBinderMoneyCoOps::DataLoaded(QObject* ASender, const QString&)
{
  OperationsLoaded(ASender);
  if (ASender == FMoneyControl.data())
    CloseAnalyticsUpdates();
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
