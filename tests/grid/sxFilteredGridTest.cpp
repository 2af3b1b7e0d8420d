// The filtered grid: rows of a source grid reach destination grids through filters, in
// batches inside one loading bracket; deletions, clearing and back-to-back refreshes.

#include "grid/sxFilteredGrid.h"
#include "platform/sxMessageEvent.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sxFilterMessages;

// A record that carries one source row index; NewInstance gives an empty record (Row -1), and
// Assign copies Row after casting the source to this type unchecked, so it expects only
// TsxRowRecord values.
class TsxRowRecord : public TsxPersistent
{
public:
  TsxRowRecord() = default;
  explicit TsxRowRecord(int ARow) : Row(ARow) {}
  std::unique_ptr<TsxPersistent> NewInstance() const override { return std::make_unique<TsxRowRecord>(); }
  void Assign(const TsxPersistent& ASource) override { Row = static_cast<const TsxRowRecord&>(ASource).Row; }
  int Row = -1;
};

// Accepts every value, so each row reaches the destination through FilterValueAccepted.
class TsxAcceptAll : public TsxCustomFilter
{
public:
  using TsxCustomFilter::TsxCustomFilter;
  bool Accepts(const TsxCustomFilteredValue&) override { return true; }
};

// Refuses every value; the refused rows then reach the destination as deletions, 40 of them for a
// 40-row refresh.
class TsxRejectAll : public TsxCustomFilter
{
public:
  using TsxCustomFilter::TsxCustomFilter;
  bool Accepts(const TsxCustomFilteredValue&) override { return false; }
};

// A source whose rows travel as their indexes; it counts the batch requests it answers.
class TsxSourceGrid : public TsxFilteredGrid
{
public:
  using TsxFilteredGrid::TsxFilteredGrid;
  // Counts the batch requests this grid has received so far; destinations read it to learn which
  // batch carried each row.
  int Batches = 0;

protected:
  TsxFilteredValuePtr CreateFilteredValue(int ARow, TsxDataChangeAction AAction) override
  {
    // The record holds only the row index, so destinations identify rows by position in the
    // source.
    return std::make_unique<TsxCustomFilteredValue>(std::make_unique<TsxRowRecord>(ARow), AAction);
  }
  bool event(QEvent* AEvent) override
  {
    // The count rises before the base class answers the request, so rows sent while answering
    // batch n already read Batches == n.
    if (const TsxMessageEvent* msg = sxMessages::AsMessage(AEvent); msg && msg->Msg() == WM_SX_FILTER_NEXT_BATCH)
      ++Batches;
    return TsxFilteredGrid::event(AEvent);
  }
};

// A destination that writes down what reaches it, in order, with the loading state.
class TsxDestGrid : public TsxFilteredGrid
{
public:
  using TsxFilteredGrid::TsxFilteredGrid;
  // Null means BatchOf records 0 for every row.
  TsxSourceGrid* Source = nullptr;
  // "begin" and "end" for the loading messages and "value" for each accepted row, in arrival
  // order: a 40-row refresh gives 40 + 2 = 42 entries.
  std::vector<std::string> Log;
  std::vector<int> Inserted;
  std::vector<int> BatchOf;
  std::vector<int> Deleted;
  // Stays true only if every accepted value arrived while LoadingCount() was above zero.
  bool AllAppliedWhileLoading = true;
  int Clears = 0;

protected:
  // Records the row, the source's current batch number and a log entry, and checks that a loading
  // bracket is open.
  void FilterValueAccepted(const TsxPersistent* AValue) override
  {
    Inserted.push_back(static_cast<const TsxRowRecord*>(AValue)->Row);
    BatchOf.push_back(Source ? Source->Batches : 0);
    Log.push_back("value");
    AllAppliedWhileLoading = AllAppliedWhileLoading && LoadingCount() > 0;
  }
  void FilterValueDeleted(const TsxPersistent* AValue) override
  {
    Deleted.push_back(static_cast<const TsxRowRecord*>(AValue)->Row);
  }
  // Counts the clears, then leaves the rest to the base class.
  void AfterClearGrid() override
  {
    ++Clears;
    TsxFilteredGrid::AfterClearGrid();
  }
  bool event(QEvent* AEvent) override
  {
    // Logs before the base class handles the message, so "begin" comes ahead of the values the
    // bracket holds.
    if (const TsxMessageEvent* msg = sxMessages::AsMessage(AEvent)) {
      if (msg->Msg() == sxGridMessages::WM_SX_LOADING_STARTED)
        Log.push_back("begin");
      if (msg->Msg() == sxGridMessages::WM_SX_LOADING_FINISHED)
        Log.push_back("end");
    }
    return TsxFilteredGrid::event(AEvent);
  }
};

// Runs a fixed 200 passes of the event loop; each pass may post the next batch request, which a
// later pass then handles.
void Pump()
{
  for (int i = 0; i < 200; ++i)
    QCoreApplication::processEvents();
}

class FilteredGrid : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FSource = TsxCustomGrid::Create<TsxSourceGrid>(FParent.get());
    FSource->AddNewCol(nullptr);
    // One column and 40 rows, the count the batch sizes below are checked against.
    FSource->SetRowCount(40);
  }
  TsxDestGrid* NewDest()
  {
    // Each destination knows the source so it can tag rows with their batch number.
    auto* dest = TsxCustomGrid::Create<TsxDestGrid>(FParent.get());
    dest->Source = FSource;
    return dest;
  }
  void TearDown() override { FParent.reset(); }

  std::unique_ptr<QWidget> FParent;
  TsxSourceGrid* FSource = nullptr;
};

TEST_F(FilteredGrid, ARefreshSendsRowsLastFirstInBatchesInsideOneLoadingBracket)
{
  TsxDestGrid* dest = NewDest();
  // The returned filter is kept in scope for the whole test; the link stays usable while it lives.
  auto filter = FSource->WriteToFilter(dest, sxFilterClassOf<TsxAcceptAll>(), dest->FilterReader(), QString());
  ASSERT_NE(filter, nullptr);
  Pump();
  ASSERT_EQ(dest->Inserted.size(), 40u);
  // Rows arrive last first: the first value is row 39, the last is row 0.
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(dest->Inserted[i], 39 - i);
  // Rows 39..23 came with the first batch, 22..6 with the second, 5..0 with the third.
  const std::vector<int> sizes{static_cast<int>(std::count(dest->BatchOf.begin(), dest->BatchOf.end(), 1)),
                               static_cast<int>(std::count(dest->BatchOf.begin(), dest->BatchOf.end(), 2)),
                               static_cast<int>(std::count(dest->BatchOf.begin(), dest->BatchOf.end(), 3))};
  // With batches of 17, 40 rows split as 17 + 17 + 6.
  EXPECT_EQ(sizes, (std::vector<int>{17, 17, 6}));
  EXPECT_EQ(FSource->Batches, 3) << "the third batch ends with the reply that all rows were sent";
  // 40 values plus one "begin" and one "end".
  ASSERT_EQ(dest->Log.size(), 42u);
  EXPECT_EQ(dest->Log.front(), "begin");
  EXPECT_EQ(dest->Log.back(), "end");
  EXPECT_EQ(std::count(dest->Log.begin(), dest->Log.end(), std::string("begin")), 1);
  EXPECT_EQ(std::count(dest->Log.begin(), dest->Log.end(), std::string("end")), 1);
  EXPECT_TRUE(dest->AllAppliedWhileLoading);
  EXPECT_EQ(dest->LoadingCount(), 0);
}

TEST_F(FilteredGrid, ARefusingFilterDeliversDeletionsAndThreeFiltersThreeCopies)
{
  TsxDestGrid* refused = NewDest();
  // f0 is held, though unused, so the refusing link lasts until the test ends.
  auto f0 = FSource->WriteToFilter(refused, sxFilterClassOf<TsxRejectAll>(), refused->FilterReader(), QString());
  std::vector<TsxDestGrid*> dests{NewDest(), NewDest(), NewDest()};
  std::vector<std::unique_ptr<TsxCustomFilter>> filters;
  for (TsxDestGrid* d : dests)
    filters.push_back(FSource->WriteToFilter(d, sxFilterClassOf<TsxAcceptAll>(), d->FilterReader(), QString()));
  Pump();
  EXPECT_TRUE(refused->Inserted.empty());
  EXPECT_EQ(refused->Deleted.size(), 40u);
  for (TsxDestGrid* d : dests)
    EXPECT_EQ(d->Inserted.size(), 40u);

  // A live change reaches every destination; a deleted row travels as a deletion.
  FSource->WriteRowToFilter(3);
  FSource->WriteRowToFilter(-1);
  EXPECT_TRUE(FSource->DeleteRow(5));
  Pump();
  for (TsxDestGrid* d : dests) {
    EXPECT_EQ(d->Inserted.back(), 3);
    // Only the removed row 5 arrives as a deletion; the accepting filters turn none of the other
    // changes into deletions.
    EXPECT_EQ(d->Deleted, std::vector<int>{5});
  }
  // The refresh's 40 refusals plus two more deletions from the live changes.
  EXPECT_EQ(refused->Deleted.size(), 42u);
}

// A destination someone is looking at takes the rest of its refresh at once, in the order and
// the one loading bracket a refresh by turns has; another refresh and other receivers' messages
// keep their turn in the event loop.
TEST_F(FilteredGrid, AFinishedRefreshDeliversEveryRowNowAndLeavesTheOtherMessagesTheirTurn)
{
  TsxDestGrid* shown = NewDest();
  TsxDestGrid* other = NewDest();
  auto filter = FSource->WriteToFilter(shown, sxFilterClassOf<TsxAcceptAll>(), shown->FilterReader(), QString());
  auto otherFilter = FSource->WriteToFilter(other, sxFilterClassOf<TsxAcceptAll>(), other->FilterReader(), QString());
  // WriteToFilter starts the refresh, but its batches wait for the event loop, so it is still
  // running here.
  ASSERT_EQ(filter->RefreshesRunning(), 1);
  int bystanderMessages = 0;
  // Counts message events it receives; a still-pending posted message proves FinishRefresh did not
  // drain the whole queue.
  struct TsxBystander : QObject
  {
    int* Count;
    explicit TsxBystander(int* ACount) : Count(ACount) {}
    bool event(QEvent* AEvent) override
    {
      if (sxMessages::AsMessage(AEvent))
        ++*Count;
      return QObject::event(AEvent);
    }
  } bystander(&bystanderMessages);
  sxMessages::PostMessage(&bystander, 1);

  // Delivers the rest of this one refresh synchronously, without pumping events.
  filter->FinishRefresh();
  ASSERT_EQ(shown->Inserted.size(), 40u);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(shown->Inserted[i], 39 - i);
  EXPECT_EQ(filter->RefreshesRunning(), 0);
  EXPECT_EQ(shown->LoadingCount(), 0);
  EXPECT_EQ(std::count(shown->Log.begin(), shown->Log.end(), std::string("begin")), 1);
  EXPECT_EQ(shown->Log.back(), "end");
  EXPECT_TRUE(shown->AllAppliedWhileLoading);
  EXPECT_LT(other->Inserted.size(), 40u) << "the other refresh goes on by turns";
  EXPECT_EQ(bystanderMessages, 0);

  // A second call with no refresh running delivers nothing more.
  filter->FinishRefresh();
  Pump();
  EXPECT_EQ(shown->Inserted.size(), 40u) << "nothing twice";
  EXPECT_EQ(other->Inserted.size(), 40u);
  EXPECT_EQ(bystanderMessages, 1);
}

TEST_F(FilteredGrid, BackToBackRefreshesLeaveTheDestinationNotLoading)
{
  TsxDestGrid* dest = NewDest();
  // A null filter class and reader give no filter.
  auto filter = FSource->ReadFilter(nullptr, nullptr, QString());
  EXPECT_EQ(filter, nullptr);
  auto link = dest->ReadFilter(sxFilterClassOf<TsxAcceptAll>(), FSource->FilterWriter(), QString());
  // Two refreshes in a row: both deliver their 40 rows (80 in all), yet the destination sees a
  // single begin/end pair.
  FSource->FilterDispatcher()->FilterRefresh(FSource, nullptr, FSource->RowCount());
  FSource->FilterDispatcher()->FilterRefresh(FSource, nullptr, FSource->RowCount());
  Pump();
  EXPECT_EQ(dest->Inserted.size(), 80u);
  EXPECT_EQ(std::count(dest->Log.begin(), dest->Log.end(), std::string("begin")), 1);
  EXPECT_EQ(std::count(dest->Log.begin(), dest->Log.end(), std::string("end")), 1);
  EXPECT_EQ(dest->Log.back(), "end");
  EXPECT_EQ(dest->LoadingCount(), 0);
  EXPECT_FALSE(dest->GridState().Contains(TsxGridStates::gsLoading));
}

TEST_F(FilteredGrid, ClearingTheSourceClearsTheDestinationsAndAGoneSourceEndsTheRefresh)
{
  TsxDestGrid* dest = NewDest();
  auto filter = FSource->WriteToFilter(dest, sxFilterClassOf<TsxAcceptAll>(), dest->FilterReader(), QString());
  Pump();
  const int clears = dest->Clears;
  // Clearing the source clears each destination at once, without waiting for the event loop.
  FSource->ClearGrid();
  EXPECT_EQ(dest->Clears, clears + 1);

  // A source that goes away in the middle of a refresh does not leave the destination loading.
  auto* source = TsxCustomGrid::Create<TsxSourceGrid>(FParent.get());
  source->AddNewCol(nullptr);
  source->SetRowCount(40);
  auto link = source->WriteToFilter(dest, sxFilterClassOf<TsxAcceptAll>(), dest->FilterReader(), QString());
  // Handles only the link's pending events, which starts the refresh and opens the destination's
  // loading bracket before the source is deleted.
  QCoreApplication::sendPostedEvents(link.get()->Handle());
  EXPECT_GT(dest->LoadingCount(), 0);
  // The source goes mid-refresh; after pumping, the destination's bracket is closed.
  delete source;
  Pump();
  EXPECT_EQ(dest->LoadingCount(), 0);
}

} // namespace
