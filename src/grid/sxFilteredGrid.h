#pragma once
// The grid layer that takes part in filters between grids: as a source it turns its row
// changes into values and answers refresh requests in batches of rows, last row first; as
// a destination it applies the values that its filters deliver.

#include "grid/sxCustomFilter.h"
#include "grid/sxTreeGrid.h"

#include <memory>

class TsxFilteredGrid : public TsxTreeGrid
{
public:
  explicit TsxFilteredGrid(QWidget* AParent = nullptr);
  ~TsxFilteredGrid() override;

  const char* className() const override { return "TsxFilteredGrid"; }
  void init() override;
  void teardown() override;

  // The two sides of the grid's dispatcher, made on first use (none while the grid is
  // being destroyed).
  IsxFilterReaderDispatcher* FilterReader();
  IsxFilterWriterDispatcher* FilterWriter();
  TsxCustomFilterDispatcher* FilterDispatcher() const { return FFilterDispatcher.get(); }

  // Makes this grid the source of a new filter into the grid whose window is
  // AReaderGridHandle, and sends it every row. The caller owns the filter: the link lives
  // as long as it does.
  std::unique_ptr<TsxCustomFilter> WriteToFilter(QObject* AReaderGridHandle, TsxCustomFilterClass AFilterClass,
                                                 IsxFilterReaderDispatcher* AFilterReader,
                                                 const QString& AFilterArgument);
  // Makes this grid the destination of a new filter from AFilterWriter (no refresh).
  std::unique_ptr<TsxCustomFilter> ReadFilter(TsxCustomFilterClass AFilterClass,
                                              IsxFilterWriterDispatcher* AFilterWriter, const QString& AFilterArgument);
  // Stops AFilter reading from this grid.
  void RemoveFilter(TsxCustomFilter* AFilter);

  // Sends the row to every filter reading from this grid.
  virtual void WriteRowToFilter(int ARow);
  // The grid has a dispatcher, some filter reads from it and it is not being cleaned.
  bool IsFilterSource() const;

  void DoDataLoaded(QObject* ASender, const QString& AFileName) override;

  // Rows sent per batch of a refresh.
  static constexpr int FilterBatchSize = 17;

protected:
  // The value of a row for the filters; null for a row that does not travel.
  virtual TsxFilteredValuePtr CreateFilteredValue(int ARow, TsxDataChangeAction AAction);
  // Apply a value that arrived as a deletion, or as an insertion or update.
  virtual void FilterValueDeleted(const TsxPersistent* /*AValue*/) {}
  virtual void FilterValueAccepted(const TsxPersistent* /*AValue*/) {}

  bool DoDeleteRow(int AIndex) override;
  void AfterClearGrid() override;
  bool event(QEvent* AEvent) override;

private:
  TsxCustomFilterDispatcher* Dispatcher();
  void SendNextBatch(QObject* AFilterWnd, int ACounter);
  void FilterCleared();

  // The dispatcher, made on first use
  std::unique_ptr<TsxCustomFilterDispatcher> FFilterDispatcher;
  bool FFilterTornDown = false;
};
