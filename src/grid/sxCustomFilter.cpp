/*
 * Carries values from a source dispatcher to a destination dispatcher through filters, one
 * message-loop hop per queue. The source's FilterWrite copies a value into each linked filter's
 * writer queue. The writer's message runs Filter, which marks rejected values as deletes and
 * queues them for the reader. The reader's message hands them to the destination's FilterRead. A
 * refresh trades WM_SX_FILTER_BATCH_SENT and WM_SX_FILTER_NEXT_BATCH with the source.
 * FRefreshesRunning counts refreshes in progress: while above 0, queued values wait for the batch
 * messages instead of posting their own.
 */
#include "grid/sxCustomFilter.h"

#include "core/sxNotificatorClass.h"
#include "grid/sxGridTypes.h"
#include "platform/sxMessageEvent.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

using namespace sxFilterMessages;

// A handle travels as an integer message parameter; ParamToHandle turns it back.
std::intptr_t HandleToParam(const QObject* AHandle)
{
  return reinterpret_cast<std::intptr_t>(AHandle);
}

QObject* ParamToHandle(std::intptr_t AParam)
{
  return reinterpret_cast<QObject*>(AParam);
}

// Posts only to a live window; false when the receiver is gone.
bool PostToWindow(QObject* AWnd, quint32 AMsg, std::intptr_t AWParam = 0, std::intptr_t ALParam = 0)
{
  // Nothing is posted to an object that is not a live window.
  return TsxHWND::IsWindow(AWnd) && sxMessages::PostMessage(AWnd, AMsg, AWParam, ALParam);
}

void AddOnce(std::vector<TsxCustomFilter*>& AList, TsxCustomFilter* AFilter)
{
  // Null filters and filters already listed are skipped.
  if (AFilter && std::find(AList.begin(), AList.end(), AFilter) == AList.end())
    AList.push_back(AFilter);
}

void RemoveFrom(std::vector<TsxCustomFilter*>& AList, TsxCustomFilter* AFilter)
{
  // Every occurrence of the filter is removed.
  AList.erase(std::remove(AList.begin(), AList.end(), AFilter), AList.end());
}

bool Holds(const std::vector<TsxCustomFilter*>& AList, TsxCustomFilter* AFilter)
{
  return std::find(AList.begin(), AList.end(), AFilter) != AList.end();
}

} // namespace

// --- TsxCustomFilteredValue ----------------------------------------------------------------

TsxCustomFilteredValue::TsxCustomFilteredValue(std::unique_ptr<TsxPersistent> AValue, TsxDataChangeAction AAction)
  : FValue(std::move(AValue)),
    FAction(AAction)
{}

TsxCustomFilteredValue& TsxCustomFilteredValue::operator=(const TsxCustomFilteredValue& ASource)
{
  if (this != &ASource)
    Assign(ASource);
  return *this;
}

void TsxCustomFilteredValue::Assign(const TsxCustomFilteredValue& ASource)
{
  FAction = ASource.FAction;
  if (!ASource.FValue) {
    FValue.reset();
    return;
  }
  // The copy is built with NewInstance and Assign. If NewInstance gives nothing, the copy holds no
  // value.
  std::unique_ptr<TsxPersistent> copy = ASource.FValue->NewInstance();
  if (copy)
    copy->Assign(*ASource.FValue);
  FValue = std::move(copy);
}

// --- reader --------------------------------------------------------------------------------

TsxCustomFilterReader::TsxCustomFilterReader(TsxCustomFilter* AOwnerFilter, IsxFilterReaderDispatcher* AReader)
  : TsxCustomFilterHelper(AOwnerFilter),
    FReader(AReader)
{
  // The reader registers its filter in the destination's writer list, which that dispatcher's
  // destructor walks.
  if (FReader)
    FReader->RegisterWriterFilter(AOwnerFilter);
}

TsxCustomFilterReader::~TsxCustomFilterReader()
{
  if (FReader)
    FReader->UnRegisterWriterFilter(OwnerFilter());
  FReader = nullptr;
}

void TsxCustomFilterReader::Read(TsxFilteredValuePtr AValue)
{
  // Empty values are dropped before they are queued.
  if (!AValue || !AValue->Value())
    return;
  FReaderQueue.push_back(std::move(AValue));
  // One message per burst: a post wakes the event loop up, and a batch brings 17 values.
  // While a refresh runs, the message that follows each batch delivers the queue (and the
  // refresh's end delivers what is left): no post.
  if (!FQueuePosted && !OwnerFilter()->RefreshesRunning())
    FQueuePosted = PostToWindow(Handle(), WM_SX_FILTER_READER_QUEUE);
}

void TsxCustomFilterReader::Clear()
{
  if (FReader)
    FReader->Clear();
}

void TsxCustomFilterReader::HandleMessage(TsxMessageEvent& AMsg, bool& AHandled)
{
  // The posted flag is cleared on every queue message, so the next Read can post again.
  if (AMsg.Msg() == WM_SX_FILTER_READER_QUEUE)
    FQueuePosted = false;
  // The queue is delivered only when the message's result is 0 or less. The base handler still
  // sees the message either way.
  if (AMsg.Msg() == WM_SX_FILTER_READER_QUEUE && AMsg.Result() <= 0) {
    ProcessQueue();
    AHandled = true;
  }
  TsxCustomFilterHelper::HandleMessage(AMsg, AHandled);
}

void TsxCustomFilterReader::ProcessQueue()
{
  while (!FReaderQueue.empty()) {
    // Values are drained even when the destination has gone; they are then discarded.
    TsxFilteredValuePtr value = std::move(FReaderQueue.front());
    FReaderQueue.pop_front();
    if (FReader)
      FReader->FilterRead(OwnerFilter(), *value);
  }
}

// --- writer --------------------------------------------------------------------------------

TsxCustomFilterWriter::TsxCustomFilterWriter(TsxCustomFilter* AOwnerFilter, IsxFilterWriterDispatcher* AWriter,
                                             TsxCustomFilterMethod AFilterMethod)
  : TsxCustomFilterHelper(AOwnerFilter),
    FWriter(AWriter),
    FFilterMethod(std::move(AFilterMethod))
{
  // The writer registers its filter in the source's reader list, which FilterWrite and
  // FilterRefresh walk.
  if (FWriter)
    FWriter->RegisterFilter(AOwnerFilter);
}

TsxCustomFilterWriter::~TsxCustomFilterWriter()
{
  if (FWriter)
    FWriter->UnRegisterFilter(OwnerFilter());
  FWriter = nullptr;
}

void TsxCustomFilterWriter::Write(TsxFilteredValuePtr AValue)
{
  if (!AValue || !AValue->Value())
    return;
  FWriterQueue.push_back(std::move(AValue));
  // As the reader's: a refresh delivers the queue itself.
  if (!FQueuePosted && !OwnerFilter()->RefreshesRunning())
    FQueuePosted = PostToWindow(Handle(), WM_SX_FILTER_WRITER_QUEUE);
}

void TsxCustomFilterWriter::HandleMessage(TsxMessageEvent& AMsg, bool& AHandled)
{
  if (AMsg.Msg() == WM_SX_FILTER_WRITER_QUEUE)
    FQueuePosted = false;
  if (AMsg.Msg() == WM_SX_FILTER_WRITER_QUEUE && AMsg.Result() <= 0) {
    ProcessQueue();
    AHandled = true;
  }
  TsxCustomFilterHelper::HandleMessage(AMsg, AHandled);
}

void TsxCustomFilterWriter::ProcessQueue()
{
  while (!FWriterQueue.empty()) {
    TsxFilteredValuePtr value = std::move(FWriterQueue.front());
    FWriterQueue.pop_front();
    if (FFilterMethod)
      FFilterMethod(value);
  }
}

// --- filter --------------------------------------------------------------------------------

TsxCustomFilter::TsxCustomFilter(QObject* AGridHandle, IsxFilterWriterDispatcher* ASource,
                                 IsxFilterReaderDispatcher* ADst, const QString& AFilterArgument)
  : FGridHandle(AGridHandle)
{
  // The writer's method is this filter's Filter, so written values pass the test before they reach
  // the reader.
  FWriter =
    std::make_unique<TsxCustomFilterWriter>(this, ASource, [this](TsxFilteredValuePtr& AValue) { Filter(AValue); });
  FReader = std::make_unique<TsxCustomFilterReader>(this, ADst);
  FFilterArgument = AFilterArgument;
}

TsxCustomFilter::~TsxCustomFilter()
{
  // A link that goes away in the middle of a refresh does not leave its destination loading.
  if (FLoadingStarted) {
    FLoadingStarted = false;
    if (TsxHWND::IsWindow(FGridHandle)) {
      try {
        sxMessages::SendMessage(FGridHandle, sxGridMessages::WM_SX_LOADING_FINISHED);
      } catch (const std::exception& E) {
        sxNotificator::LogException(E, QStringLiteral("Filter release: "));
      }
    }
  }
  // The writer goes first, leaving the source's list before the reader is destroyed.
  FWriter.reset();
  FReader.reset();
}

void TsxCustomFilter::HandleMessage(TsxMessageEvent& AMsg, bool& AHandled)
{
  if (AMsg.Msg() == WM_SX_FILTER_BATCH_SENT) {
    AHandled = true;
    // WParam carries the source's handle and LParam the batch counter.
    BatchSent(ParamToHandle(AMsg.WParam()), static_cast<int>(AMsg.LParam()));
  }
  TsxUnknownFilter::HandleMessage(AMsg, AHandled);
}

void TsxCustomFilter::Filter(TsxFilteredValuePtr& AValue)
{
  if (!AValue || !AValue->Value())
    return;
  // A rejected value is not dropped but sent on as a delete, so the destination removes it.
  if (!Accepts(*AValue))
    AValue->SetAction(TsxDataChangeAction::dcaDelete);
  FReader->Read(std::move(AValue));
}

void TsxCustomFilter::Write(TsxFilteredValuePtr AValue)
{
  FWriter->Write(std::move(AValue));
}

void TsxCustomFilter::Clear()
{
  // Pending values reach the destination before it is cleared.
  DeliverPending();
  FReader->Clear();
}

void TsxCustomFilter::DeliverPending()
{
  // The writer queue goes first because draining it fills the reader queue. In the other order,
  // values would wait for another message.
  FWriter->ProcessQueue();
  FReader->ProcessQueue();
}

void TsxCustomFilter::SourceGone()
{
  // With refreshes running, the count is forced to 1 so that one EndRefresh finishes them all. For
  // example, 3 running refreshes become 1, then 0, delivering what is pending and ending the
  // loading.
  FWriter->DispatcherGone();
  if (FRefreshesRunning == 0)
    return;
  FRefreshesRunning = 1;
  EndRefresh();
}

void TsxCustomFilter::StartRefresh(QObject* ASourceHandle, int ACounter)
{
  ++FRefreshesRunning;
  // If the post fails, the count is taken back. When it reaches 0, nothing will deliver the
  // queues, so they are delivered now. For example, a count of 1 goes to 2, the post fails, and it
  // drops back to 1 with no delivery.
  if (!PostToWindow(Handle(), WM_SX_FILTER_BATCH_SENT, HandleToParam(ASourceHandle), ACounter) &&
      --FRefreshesRunning == 0)
    DeliverPending();
}

void TsxCustomFilter::BatchSent(QObject* ASource, int ACounter)
{
  // FRoundsAnswered lets FinishRefresh tell whether a pumping round brought a batch.
  ++FRoundsAnswered;
  FRefreshSource = ASource;
  // The values of the batch that this message follows reach the destination first.
  DeliverPending();
  // A negative counter marks the source's last batch.
  if (ACounter < 0) {
    EndRefresh();
    return;
  }
  if (FRefreshesRunning == 0)
    FRefreshesRunning = 1; // a refresh that someone started by message
  if (!FLoadingStarted) {
    FLoadingStarted = true;
    if (TsxHWND::IsWindow(FGridHandle))
      sxMessages::SendMessage(FGridHandle, sxGridMessages::WM_SX_LOADING_STARTED);
  }
  // The request for the next batch carries this filter's handle and the same counter.
  if (!PostToWindow(ASource, WM_SX_FILTER_NEXT_BATCH, HandleToParam(Handle()), ACounter))
    EndRefresh(); // the source is gone: no reply will come
}

void TsxCustomFilter::FinishRefresh()
{
  // Only the messages of the two ends are delivered; those of other receivers keep their turn.
  const QEvent::Type type = TsxMessageEvent::eventType();
  // Each round delivers the posted messages of the source and of this filter only. The loop stops
  // once the refresh ends or a round brings no batch.
  while (FRefreshesRunning > 0) {
    const int answered = FRoundsAnswered;
    if (QObject* source = FRefreshSource)
      QCoreApplication::sendPostedEvents(source, type);
    if (QObject* handle = Handle())
      QCoreApplication::sendPostedEvents(handle, type);
    // A round that moved nothing: the rest comes as it would have.
    if (FRoundsAnswered == answered)
      break;
  }
}

void TsxCustomFilter::EndRefresh()
{
  // Only a refresh in progress ends, and only the last of them ends the loading.
  if (FRefreshesRunning == 0)
    return;
  // With refreshes nested, only the last EndRefresh goes on.
  if (--FRefreshesRunning > 0)
    return;
  // Values queued while the refresh ran waited for its messages, which come no more.
  DeliverPending();
  // The grid is told the loading finished only if it was told it started.
  if (!FLoadingStarted)
    return;
  FLoadingStarted = false;
  if (TsxHWND::IsWindow(FGridHandle))
    sxMessages::SendMessage(FGridHandle, sxGridMessages::WM_SX_LOADING_FINISHED);
}

// --- dispatcher ----------------------------------------------------------------------------

TsxCustomFilterDispatcher::TsxCustomFilterDispatcher(TsxOnFilterReadEvent AOnFilterAccepted,
                                                     TsxOnFilterReadEvent AOnFilterDeclined,
                                                     TsxOnFilterReadEvent AOnFilterClear)
  : FOnFilterAccepted(std::move(AOnFilterAccepted)),
    FOnFilterDeclined(std::move(AOnFilterDeclined)),
    FOnFilterClear(std::move(AOnFilterClear))
{}

TsxCustomFilterDispatcher::~TsxCustomFilterDispatcher()
{
  // The filters outlive the dispatcher: they must not call it any more.
  for (TsxCustomFilter* filter : FReaderFilters)
    filter->SourceGone();
  for (TsxCustomFilter* filter : FWriterFilters)
    if (filter->Reader())
      filter->Reader()->DispatcherGone();
  FReaderFilters.clear();
  FWriterFilters.clear();
}

void TsxCustomFilterDispatcher::FilterRefresh(QObject* AHWND, QObject* AReaderHandle, int ACounter)
{
  // A copy is walked, newest first, so filters that register or leave during StartRefresh do not
  // disturb the loop. A null reader handle refreshes every filter; otherwise only filters of that
  // grid are refreshed.
  const std::vector<TsxCustomFilter*> filters = FReaderFilters;
  for (auto it = filters.rbegin(); it != filters.rend(); ++it)
    if (!AReaderHandle || (*it)->GridHandle() == AReaderHandle)
      (*it)->StartRefresh(AHWND, ACounter);
}

void TsxCustomFilterDispatcher::FilterClear()
{
  const std::vector<TsxCustomFilter*> filters = FReaderFilters;
  // The Holds check skips filters that left the list during an earlier Clear in this loop.
  for (TsxCustomFilter* filter : filters)
    if (Holds(FReaderFilters, filter))
      filter->Clear();
}

void TsxCustomFilterDispatcher::RegisterWriterFilter(TsxCustomFilter* AFilter)
{
  AddOnce(FWriterFilters, AFilter);
}
void TsxCustomFilterDispatcher::UnRegisterWriterFilter(TsxCustomFilter* AFilter)
{
  RemoveFrom(FWriterFilters, AFilter);
}
void TsxCustomFilterDispatcher::RegisterFilter(TsxCustomFilter* AFilter)
{
  AddOnce(FReaderFilters, AFilter);
}
void TsxCustomFilterDispatcher::UnRegisterFilter(TsxCustomFilter* AFilter)
{
  RemoveFrom(FReaderFilters, AFilter);
}

void TsxCustomFilterDispatcher::FilterRead(TsxCustomFilter*, const TsxCustomFilteredValue& AValue)
{
  // Inserts and updates reach the accepted event and deletes the declined event. Any other action
  // calls neither.
  switch (AValue.Action()) {
  case TsxDataChangeAction::dcaInsert:
  case TsxDataChangeAction::dcaUpdate: DoFilterAccepted(AValue.Value(), AValue); break;
  case TsxDataChangeAction::dcaDelete: DoFilterDeclined(AValue.Value(), AValue); break;
  }
}

void TsxCustomFilterDispatcher::Clear()
{
  // The clear event passes no value.
  if (FOnFilterClear)
    FOnFilterClear(nullptr);
}

void TsxCustomFilterDispatcher::FilterWrite(const TsxCustomFilteredValue* AValue, QObject* AReaderHandle)
{
  if (!AValue || !AValue->Value())
    return;
  for (auto it = FReaderFilters.rbegin(); it != FReaderFilters.rend(); ++it) {
    TsxCustomFilter* filter = *it;
    // Filters sharing this dispatcher's handle are skipped. With a reader handle, only filters
    // with that handle receive the value. Each filter gets its own copy, since Filter may change
    // the copy's action.
    if (filter->Handle() == Handle() || (AReaderHandle && filter->Handle() != AReaderHandle))
      continue;
    filter->Write(std::make_unique<TsxCustomFilteredValue>(*AValue));
  }
}

TsxCustomFilter* TsxCustomFilterDispatcher::GetReader(int AIndex) const
{
  // An index out of range gives nullptr.
  return AIndex >= 0 && AIndex < ReadersCount() ? FReaderFilters[AIndex] : nullptr;
}

TsxCustomFilter* TsxCustomFilterDispatcher::GetWriter(int AIndex) const
{
  return AIndex >= 0 && AIndex < WritersCount() ? FWriterFilters[AIndex] : nullptr;
}

void TsxCustomFilterDispatcher::DoFilterAccepted(const TsxPersistent* AValue, const TsxCustomFilteredValue&)
{
  if (FOnFilterAccepted)
    FOnFilterAccepted(AValue);
}

void TsxCustomFilterDispatcher::DoFilterDeclined(const TsxPersistent* AValue, const TsxCustomFilteredValue&)
{
  if (FOnFilterDeclined)
    FOnFilterDeclined(AValue);
}
