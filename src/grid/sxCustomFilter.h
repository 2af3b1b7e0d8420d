#pragma once
// Filters between grids: a source grid's rows travel as values through filters to the
// destination grids that show a part of them (the operations of one account, one category,
// one tag). Every step is a private message to a hidden window on the main thread:
//
//   source dispatcher --copy--> filter writer --1525--> Accepts --> filter reader --1524-->
//   destination dispatcher --> the destination grid applies the value
//
// A refresh sends all rows of the source in batches (messages 1526 and 1527) inside one
// loading bracket of the destination (1557 and 1558).
//
// Ownership: the creator of a filter owns it; the dispatchers list it without owning it.
// Destroying the filter unregisters it from both dispatchers; destroying a dispatcher lets
// its filters know, so that none of them keeps a dangling dispatcher.

#include "grid/sxCustomWndMsgObject.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TsxCustomFilter;

// Private messages of the filters.
namespace sxFilterMessages {
constexpr quint32 WM_SX_FILTER_READER_QUEUE = 0x05F4; // a reader's queue has values to deliver
constexpr quint32 WM_SX_FILTER_WRITER_QUEUE = 0x05F5; // a writer's queue has values to filter
constexpr quint32 WM_SX_FILTER_NEXT_BATCH = 0x05F6;   // to the source: WParam filter, LParam counter
constexpr quint32 WM_SX_FILTER_BATCH_SENT = 0x05F7;   // to the filter: WParam source, LParam counter or -1
} // namespace sxFilterMessages

// An object that can be copied without knowing its class: a default-initialised object of
// the same class, then assigned.
class TsxPersistent
{
public:
  virtual ~TsxPersistent() = default;
  virtual std::unique_ptr<TsxPersistent> NewInstance() const = 0;
  virtual void Assign(const TsxPersistent& ASource) = 0;
};

enum class TsxDataChangeAction : std::uint8_t
{
  dcaInsert,
  dcaUpdate,
  dcaDelete
};

// One value in transit: a copy of a row's record and what happened to the row.
class TsxCustomFilteredValue
{
public:
  TsxCustomFilteredValue() = default;
  TsxCustomFilteredValue(std::unique_ptr<TsxPersistent> AValue, TsxDataChangeAction AAction);
  // A copy owns a new object of the same class as the source's value.
  TsxCustomFilteredValue(const TsxCustomFilteredValue& ASource) { Assign(ASource); }
  TsxCustomFilteredValue& operator=(const TsxCustomFilteredValue& ASource);
  void Assign(const TsxCustomFilteredValue& ASource);

  TsxPersistent* Value() const { return FValue.get(); }
  void SetValue(std::unique_ptr<TsxPersistent> AValue) { FValue = std::move(AValue); }
  TsxDataChangeAction Action() const { return FAction; }
  void SetAction(TsxDataChangeAction AValue) { FAction = AValue; }

private:
  std::unique_ptr<TsxPersistent> FValue;
  TsxDataChangeAction FAction = TsxDataChangeAction::dcaInsert;
};
using TsxFilteredValuePtr = std::unique_ptr<TsxCustomFilteredValue>;

// --- interfaces ---

class IsxFilter
{
public:
  virtual ~IsxFilter() = default;
  virtual bool Accepts(const TsxCustomFilteredValue& AValue) = 0;
  virtual void Filter(TsxFilteredValuePtr& AValue) = 0;
};

class IsxFilterReader
{
public:
  virtual ~IsxFilterReader() = default;
  virtual void Read(TsxFilteredValuePtr AValue) = 0;
  virtual void Clear() = 0;
};

class IsxFilterWriter
{
public:
  virtual ~IsxFilterWriter() = default;
  virtual void Write(TsxFilteredValuePtr AValue) = 0;
};

// The destination side of a grid's dispatcher.
class IsxFilterReaderDispatcher
{
public:
  virtual ~IsxFilterReaderDispatcher() = default;
  virtual void FilterRefresh(QObject* AHWND, QObject* AReaderHandle, int ACounter) = 0;
  virtual void FilterClear() = 0;
  virtual void RegisterWriterFilter(TsxCustomFilter* AFilter) = 0;
  virtual void UnRegisterWriterFilter(TsxCustomFilter* AFilter) = 0;
  virtual void FilterRead(TsxCustomFilter* ASender, const TsxCustomFilteredValue& AValue) = 0;
  virtual void Clear() = 0;
};

// The source side of a grid's dispatcher.
class IsxFilterWriterDispatcher
{
public:
  virtual ~IsxFilterWriterDispatcher() = default;
  virtual void FilterRefresh(QObject* AHWND, QObject* AReaderHandle, int ACounter) = 0;
  virtual void FilterClear() = 0;
  virtual void RegisterFilter(TsxCustomFilter* AFilter) = 0;
  virtual void UnRegisterFilter(TsxCustomFilter* AFilter) = 0;
  // Sends a copy of the value to every filter reading from this grid (AReaderHandle 0),
  // or only to the filter whose window is AReaderHandle. The caller keeps AValue.
  virtual void FilterWrite(const TsxCustomFilteredValue* AValue, QObject* AReaderHandle) = 0;
};

// --- filters ---

class TsxUnknownFilter : public TsxCustomWndMsgObject, public IsxFilter
{
public:
  bool Accepts(const TsxCustomFilteredValue& AValue) override = 0;
  void Filter(TsxFilteredValuePtr& AValue) override = 0;
};

// The reader and the writer of a filter.
class TsxCustomFilterHelper : public TsxCustomWndMsgObject
{
public:
  explicit TsxCustomFilterHelper(TsxCustomFilter* AOwnerFilter) : FOwnerFilter(AOwnerFilter) {}
  TsxCustomFilter* OwnerFilter() const { return FOwnerFilter; }

private:
  TsxCustomFilter* FOwnerFilter;
};

// Queues the values that passed the filter and delivers them to the destination.
class TsxCustomFilterReader : public TsxCustomFilterHelper, public IsxFilterReader
{
public:
  TsxCustomFilterReader(TsxCustomFilter* AOwnerFilter, IsxFilterReaderDispatcher* AReader);
  ~TsxCustomFilterReader() override;

  void Read(TsxFilteredValuePtr AValue) override;
  void Clear() override;
  void HandleMessage(TsxMessageEvent& AMsg, bool& AHandled) override;
  // Delivers every queued value to the destination, oldest first.
  void ProcessQueue();
  int QueueCount() const { return static_cast<int>(FReaderQueue.size()); }
  // The destination dispatcher went away.
  void DispatcherGone() { FReader = nullptr; }

private:
  IsxFilterReaderDispatcher* FReader;
  std::deque<TsxFilteredValuePtr> FReaderQueue;
  // A queue message is on its way: it drains every value queued before it arrives, so values
  // queued meanwhile need no message of their own.
  bool FQueuePosted = false;
};

using TsxCustomFilterMethod = std::function<void(TsxFilteredValuePtr& AValue)>;

// Queues the values of the source and passes them through the filter.
class TsxCustomFilterWriter : public TsxCustomFilterHelper, public IsxFilterWriter
{
public:
  TsxCustomFilterWriter(TsxCustomFilter* AOwnerFilter, IsxFilterWriterDispatcher* AWriter,
                        TsxCustomFilterMethod AFilterMethod);
  ~TsxCustomFilterWriter() override;

  void Write(TsxFilteredValuePtr AValue) override;
  void HandleMessage(TsxMessageEvent& AMsg, bool& AHandled) override;
  // Filters every queued value, oldest first.
  void ProcessQueue();
  int QueueCount() const { return static_cast<int>(FWriterQueue.size()); }
  // The source dispatcher went away.
  void DispatcherGone() { FWriter = nullptr; }

private:
  IsxFilterWriterDispatcher* FWriter;
  std::deque<TsxFilteredValuePtr> FWriterQueue;
  TsxCustomFilterMethod FFilterMethod;
  // As the reader's: one queue message on its way at a time.
  bool FQueuePosted = false;
};

// A filter connects one source dispatcher to one destination dispatcher. Descendants
// read their condition from FilterArgument() in their constructor and answer Accepts.
class TsxCustomFilter : public TsxUnknownFilter
{
public:
  TsxCustomFilter(QObject* AGridHandle, IsxFilterWriterDispatcher* ASource, IsxFilterReaderDispatcher* ADst,
                  const QString& AFilterArgument);
  ~TsxCustomFilter() override;

  void HandleMessage(TsxMessageEvent& AMsg, bool& AHandled) override;
  // A value that the filter refuses goes on as a deletion.
  void Filter(TsxFilteredValuePtr& AValue) override;

  // Takes a copy of a source value (the dispatcher calls it).
  void Write(TsxFilteredValuePtr AValue);
  // Clears the destination (after delivering what is still on its way).
  void Clear();
  // A refresh of this filter's destination was asked for; the dispatcher calls it and
  // the filter posts itself the first batch message.
  void StartRefresh(QObject* ASourceHandle, int ACounter);
  // Delivers the values still queued in the writer and the reader, in order.
  void DeliverPending();
  // Runs the rest of a refresh under way now, round after round (the source's batch, then this
  // filter's reply), instead of one round a turn of the event loop between whatever else runs
  // there; nothing without a refresh under way.
  void FinishRefresh();
  // The source went away: no refresh of it will finish by itself.
  void SourceGone();

  QObject* GridHandle() const { return FGridHandle; }
  bool LoadingStarted() const { return FLoadingStarted; }
  int RefreshesRunning() const { return FRefreshesRunning; }
  const QString& FilterArgument() const { return FFilterArgument; }
  TsxCustomFilterReader* Reader() const { return FReader.get(); }
  TsxCustomFilterWriter* Writer() const { return FWriter.get(); }

protected:
  void SetFilterArgument(const QString& AValue) { FFilterArgument = AValue; }

private:
  void BatchSent(QObject* ASource, int ACounter);
  void EndRefresh();

  std::unique_ptr<TsxCustomFilterReader> FReader;
  std::unique_ptr<TsxCustomFilterWriter> FWriter;
  QObject* FGridHandle;
  QString FFilterArgument;
  // The destination is in a loading bracket opened by this filter.
  bool FLoadingStarted = false;
  // Refreshes asked for and not yet finished.
  int FRefreshesRunning = 0;
  // The source of the refresh's last round, and the rounds answered so far
  QPointer<QObject> FRefreshSource;
  int FRoundsAnswered = 0;
};

// A filter class reference: makes a filter of the class.
using TsxCustomFilterClass = std::unique_ptr<TsxCustomFilter> (*)(QObject* AGridHandle,
                                                                  IsxFilterWriterDispatcher* ASource,
                                                                  IsxFilterReaderDispatcher* ADst,
                                                                  const QString& AFilterArgument);
template <typename T>
TsxCustomFilterClass sxFilterClassOf()
{
  return [](QObject* AGridHandle, IsxFilterWriterDispatcher* ASource, IsxFilterReaderDispatcher* ADst,
            const QString& AFilterArgument) -> std::unique_ptr<TsxCustomFilter> {
    return std::make_unique<T>(AGridHandle, ASource, ADst, AFilterArgument);
  };
}

// --- dispatcher ---

using TsxOnFilterReadEvent = std::function<void(const TsxPersistent* AValue)>;

// One per grid: fans the grid's values out to the filters that read from it, and hands
// the values that filters deliver to the grid.
class TsxCustomFilterDispatcher : public TsxCustomWndMsgObject,
                                  public IsxFilterReaderDispatcher,
                                  public IsxFilterWriterDispatcher
{
public:
  TsxCustomFilterDispatcher(TsxOnFilterReadEvent AOnFilterAccepted, TsxOnFilterReadEvent AOnFilterDeclined,
                            TsxOnFilterReadEvent AOnFilterClear);
  ~TsxCustomFilterDispatcher() override;

  // Both sides
  void FilterRefresh(QObject* AHWND, QObject* AReaderHandle, int ACounter) override;
  void FilterClear() override;
  // Destination side
  void RegisterWriterFilter(TsxCustomFilter* AFilter) override;
  void UnRegisterWriterFilter(TsxCustomFilter* AFilter) override;
  void FilterRead(TsxCustomFilter* ASender, const TsxCustomFilteredValue& AValue) override;
  void Clear() override;
  // Source side
  void RegisterFilter(TsxCustomFilter* AFilter) override;
  void UnRegisterFilter(TsxCustomFilter* AFilter) override;
  void FilterWrite(const TsxCustomFilteredValue* AValue, QObject* AReaderHandle) override;

  int ReadersCount() const { return static_cast<int>(FReaderFilters.size()); }
  int WritersCount() const { return static_cast<int>(FWriterFilters.size()); }
  TsxCustomFilter* GetReader(int AIndex) const;
  TsxCustomFilter* GetWriter(int AIndex) const;
  // At least one filter reads from this dispatcher's grid.
  bool IsWriter() const { return !FReaderFilters.empty(); }

protected:
  virtual void DoFilterAccepted(const TsxPersistent* AValue, const TsxCustomFilteredValue& AFilteredValue);
  virtual void DoFilterDeclined(const TsxPersistent* AValue, const TsxCustomFilteredValue& AFilteredValue);

private:
  // Filters that deliver into this grid, and filters that read from it (not owned).
  std::vector<TsxCustomFilter*> FWriterFilters;
  std::vector<TsxCustomFilter*> FReaderFilters;
  TsxOnFilterReadEvent FOnFilterAccepted;
  TsxOnFilterReadEvent FOnFilterDeclined;
  TsxOnFilterReadEvent FOnFilterClear;
};
