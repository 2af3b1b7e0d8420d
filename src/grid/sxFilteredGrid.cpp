/*
 * The grid's part in filters between grids. As a source it writes a value for each inserted or
 * deleted row through its dispatcher, refreshes its readers after a load, clears them after a
 * clear, and answers each next-batch message with up to FilterBatchSize rows, counting down,
 * before posting the new counter back. As a destination, the dispatcher's three callbacks hand the
 * grid the values that were accepted, deleted or cleared. The dispatcher is made on first use and
 * never once teardown has begun.
 */
#include "grid/sxFilteredGrid.h"

#include "core/sxIThreadSafe.h"
#include "grid/sxFilterRowPreview.h"
#include "platform/sxMessageEvent.h"

#include <QCoreApplication>

TsxFilteredGrid::TsxFilteredGrid(QWidget* AParent) : TsxTreeGrid(AParent) {}

TsxFilteredGrid::~TsxFilteredGrid()
{
  // teardown may already have run; FFilterTornDown keeps the window from being unregistered twice.
  teardown();
}

void TsxFilteredGrid::init()
{
  TsxTreeGrid::init();
  // Registered after the base init, so that TsxHWND::IsWindow vouches for this grid before any
  // filter posts to it.
  TsxHWND::RegisterWnd(this);
}

void TsxFilteredGrid::teardown()
{
  if (!FFilterTornDown) {
    FFilterTornDown = true;
    // Filters stop talking to this grid first; the dispatcher goes with the grid.
    TsxHWND::UnregisterWnd(this);
  }
  // The dispatcher outlives the base teardown and is dropped only after it.
  TsxTreeGrid::teardown();
  FFilterDispatcher.reset();
}

TsxCustomFilterDispatcher* TsxFilteredGrid::Dispatcher()
{
  // Once teardown has begun or the grid is being destroyed, no dispatcher is made and callers get
  // null.
  if (!FFilterDispatcher && !FFilterTornDown && !GridState().Contains(TsxGridStates::gsDestroying))
    FFilterDispatcher =
      std::make_unique<TsxCustomFilterDispatcher>([this](const TsxPersistent* AValue) { FilterValueAccepted(AValue); },
                                                  [this](const TsxPersistent* AValue) { FilterValueDeleted(AValue); },
                                                  [this](const TsxPersistent*) { FilterCleared(); });
  return FFilterDispatcher.get();
}

IsxFilterReaderDispatcher* TsxFilteredGrid::FilterReader()
{
  return Dispatcher();
}

IsxFilterWriterDispatcher* TsxFilteredGrid::FilterWriter()
{
  return Dispatcher();
}

std::unique_ptr<TsxCustomFilter> TsxFilteredGrid::WriteToFilter(QObject* AReaderGridHandle,
                                                                TsxCustomFilterClass AFilterClass,
                                                                IsxFilterReaderDispatcher* AFilterReader,
                                                                const QString& AFilterArgument)
{
  if (!AFilterClass)
    return nullptr;
  std::unique_ptr<TsxCustomFilter> filter =
    AFilterClass(AReaderGridHandle, FilterWriter(), AFilterReader, AFilterArgument);
  // The refresh runs only after the filter exists, and only when a dispatcher could be had.
  if (TsxCustomFilterDispatcher* dispatcher = Dispatcher())
    dispatcher->FilterRefresh(this, AReaderGridHandle, RowCount());
  return filter;
}

std::unique_ptr<TsxCustomFilter> TsxFilteredGrid::ReadFilter(TsxCustomFilterClass AFilterClass,
                                                             IsxFilterWriterDispatcher* AFilterWriter,
                                                             const QString& AFilterArgument)
{
  if (!AFilterClass)
    return nullptr;
  return AFilterClass(this, AFilterWriter, FilterReader(), AFilterArgument);
}

void TsxFilteredGrid::RemoveFilter(TsxCustomFilter* AFilter)
{
  if (FFilterDispatcher)
    FFilterDispatcher->UnRegisterFilter(AFilter);
}

bool TsxFilteredGrid::IsFilterSource() const
{
  return FFilterDispatcher && FFilterDispatcher->IsWriter() && !IsCleared();
}

TsxFilteredValuePtr TsxFilteredGrid::CreateFilteredValue(int, TsxDataChangeAction)
{
  return nullptr;
}

void TsxFilteredGrid::WriteRowToFilter(int ARow)
{
  // Nothing is written while the grid reloads or for a negative row.
  if (IsReloaded() || ARow < 0 || !IsFilterSource())
    return;
  if (TsxFilteredValuePtr value = CreateFilteredValue(ARow, TsxDataChangeAction::dcaInsert))
    FFilterDispatcher->FilterWrite(value.get(), nullptr);
}

bool TsxFilteredGrid::DoDeleteRow(int AIndex)
{
  TsxFilteredValuePtr value;
  // The value is made while the row still exists; it is written only if the base deletion
  // succeeds.
  if (!IsCleared() && IsFilterSource())
    value = CreateFilteredValue(AIndex, TsxDataChangeAction::dcaDelete);
  const bool result = TsxTreeGrid::DoDeleteRow(AIndex);
  if (result && value && FFilterDispatcher)
    FFilterDispatcher->FilterWrite(value.get(), nullptr);
  return result;
}

void TsxFilteredGrid::DoDataLoaded(QObject* ASender, const QString& AFileName)
{
  TsxTreeGrid::DoDataLoaded(ASender, AFileName);
  if (IsFilterSource())
    FFilterDispatcher->FilterRefresh(this, nullptr, RowCount());
}

void TsxFilteredGrid::AfterClearGrid()
{
  TsxTreeGrid::AfterClearGrid();
  if (IsFilterSource())
    FFilterDispatcher->FilterClear();
}

void TsxFilteredGrid::FilterCleared()
{
  // A clear from the source is ignored while this grid is already cleared, loading or destroying,
  // or while the application is closing down.
  if (IsCleared() || IsLoadingOrDestroying() || QCoreApplication::closingDown())
    return;
  ClearGridData();
}

bool TsxFilteredGrid::event(QEvent* AEvent)
{
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent);
      message && message->Msg() == sxFilterMessages::WM_SX_FILTER_NEXT_BATCH) {
    // WParam carries the window of the filter that asks, and LParam carries the counter of the
    // previous reply.
    const_cast<TsxMessageEvent*>(message)->SetResult(0);
    SendNextBatch(reinterpret_cast<QObject*>(message->WParam()), static_cast<int>(message->LParam()));
    return true;
  }
  return TsxTreeGrid::event(AEvent);
}

void TsxFilteredGrid::SendNextBatch(QObject* AFilterWnd, int ACounter)
{
  // The counter is one past the next row to send, and -1 means all rows are sent. Example: with
  // counter 40 and 30 rows, the first step clamps it to 29 and sends rows 29 down to 13, leaving
  // 13. The next batch starts at row 12.
  int counter = ACounter;
  if (IsCleared() || !FFilterDispatcher) {
    // A grid that is going away answers "all sent", so the destination's loading ends.
    counter = -1;
  } else if (counter < 0) {
    counter = -1;
  } else {
    TsxItemsLockGuard lock(*this);
    // The filter the batch is for: it takes the values as they are made (no copy), and one
    // that can judge a row before its value is made skips the rows it refuses.
    TsxCustomFilter* target = nullptr;
    // A reader whose handle is the dispatcher's own is never taken as the target.
    for (int i = 0; i < FFilterDispatcher->ReadersCount() && !target; ++i)
      if (TsxCustomFilter* filter = FFilterDispatcher->GetReader(i);
          filter->Handle() == AFilterWnd && filter->Handle() != FFilterDispatcher->Handle())
        target = filter;
    IsxFilterRowPreview* preview = dynamic_cast<IsxFilterRowPreview*>(target);
    // A skipped row costs next to nothing: it takes no step of the batch, and a batch looks
    // at a bounded number of them, so that one message never holds the loop for long.
    int skipsLeft = FilterBatchSize * 64;
    for (int step = 0; step < FilterBatchSize; ++step) {
      --counter;
      if (counter >= RowCount())
        counter = RowCount() - 1;
      if (counter < 0)
        break;
      if (preview && skipsLeft > 0 && preview->SkipsRow(this, counter)) {
        --skipsLeft;
        // Undoing the step means a skipped row does not count towards the batch's FilterBatchSize
        // rows.
        --step;
        continue;
      }
      if (TsxFilteredValuePtr value = CreateFilteredValue(counter, TsxDataChangeAction::dcaInsert)) {
        // A known target takes the value directly; otherwise the dispatcher writes it addressed to
        // AFilterWnd.
        if (target)
          target->Write(std::move(value));
        else
          FFilterDispatcher->FilterWrite(value.get(), AFilterWnd);
      }
    }
  }
  // The filter delivers this batch's values before it acts on the reply.
  if (TsxHWND::IsWindow(AFilterWnd))
    sxMessages::PostMessage(AFilterWnd, sxFilterMessages::WM_SX_FILTER_BATCH_SENT,
                            reinterpret_cast<std::intptr_t>(static_cast<QObject*>(this)), counter);
}
