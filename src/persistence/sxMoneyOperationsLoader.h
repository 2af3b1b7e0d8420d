#pragma once
// The loaders of the operations grid and of the history grid. Every operation is stored
// once, under its year: "MoneyControlData" > "OperationsDetails" > "TemporalData" holds one
// "Period" per year, each with one "Category" per category and one "Operation" per
// operation. The operations grid owns the years it shows (one year, or the range of the
// all-years mode); the history grid owns every other year above 0 and writes back only the
// years whose group row changed.
//
// An operation that the grid refuses while loading (no account, a full period, a date
// outside the grid's periods) is logged with its ID, year and reason; its stored element is
// kept and written back when its year is saved, so a refusal never deletes data.

#include "core/sxCommonTypes.h"
#include "grid/sxGridUtilClasses.h"
#include "persistence/sxTreeGridLoader.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TsxCustomMoneyOperations;
class TsxMoneyOperationRow;
struct TsxMoneyOperationInfo;

// What loads did to operations that the file gives no ID of their own (none, or one another
// operation holds too), for the user: the first lines and how many there were in all.
struct TsxOperationIDNotes
{
  static constexpr int ShownLines = 10;
  QStringList Lines;
  int Count = 0;
  // What was not counted in any figure and stays in the file as it was
  QStringList KeptLines;
  int Kept = 0;

  void Add(const QString& ALine);
  void AddKept(const QString& ALine);
  void Add(const TsxOperationIDNotes& ANotes);
  // What the user is told; empty when there is nothing to tell.
  QString Text() const;
};

class TsxMoneyOperationsLoader : public TsxTreeGridLoader
{
public:
  // AOwnerGrid must be an operations grid (TsxCustomMoneyOperations).
  explicit TsxMoneyOperationsLoader(TsxTreeGrid* AOwnerGrid);
  ~TsxMoneyOperationsLoader() override;

  QByteArray GetParserVersion() const override { return QByteArrayLiteral("mo 1.0.2"); }

  // The years the grid shows: the year shown, or the range of the all-years mode.
  virtual bool IsYearOwned(int AYear) const;

  // The refused operations kept for writing back belong to the load that refused them: every
  // load starts without any, also the load of a file without operations.
  void LoadGridData(const QString& AFileName) override;

  static constexpr const char* DetailsName = "OperationsDetails";

  // What the loads of the years the grid holds did to operations without an ID of their own.
  TsxOperationIDNotes IDNotes() const;
  // Whether the load of the year did something to one of its operations' IDs.
  bool HasIDNotes(int AYear) const;

  // Reads one stored "Operation" of a "Period" of year AYear (0 or less: the grid's year)
  // and category ACategoryID into AInfo and its creation stamp (0 when none is stored).
  // A value that cannot be read raises EsxFileCorrupt naming the section.
  static void ReadOperation(const pugi::xml_node& AOperation, const QUuid& ACategoryID, int AYear,
                            TsxMoneyOperationInfo& AInfo, std::int64_t& ADateCreate);

  // A Ctrl+S copies the year it writes a slice of rows at a time, each slice a turn of the
  // window's event loop of its own, before the save itself: BeginSlicedTake begins a copy of
  // the year (false when this save copies at once: the all-years mode, a year not owned);
  // each TakeSlice first looks at a part of the grid's rows to collect those of the year, then
  // copies up to ARows more of them (true once every one is copied). The save then
  // writes that copy when nothing of the grids changed since it began (sxDataChangeStamp) and
  // the year still holds the very same rows; otherwise it reads them all again, as a save on
  // the spot does. A later load or another save's copy drops it.
  bool BeginSlicedTake();
  bool TakeSlice(int ARows);
  // Called as the save begins, in a turn of its own: the copy is kept for it only when nothing
  // changed since the copy began and the year still holds the very same rows (the longer part
  // of the check). The save takes it as long as the stamp then stands where it stood.
  void ConfirmSlicedTake();
  void DropSlicedTake();
  // How many rows the copy under way has copied (0 when none is under way, or while its rows
  // are still being collected).
  std::size_t SlicedRowsCopied() const;

protected:
  TsxCustomMoneyOperations* Operations() const { return FOperations; }
  // The grid whose operations are read before this one's and whose IDs this one's must not
  // take; none for the grid of the years shown.
  virtual TsxCustomMoneyOperations* GridReadBefore() const { return nullptr; }
  bool InShownRange(int AYear) const;

  // --- configuration: top-level rows only; reading touches only the columns ---
  void WriteChildRows(pugi::xml_node AParentElement, TsxCustomRow* ARow) override;
  void WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol) override;
  void ReadConfigBody(const pugi::xml_node& AConfig) override;

  // --- data ---
  pugi::xml_node FindDataNode() override;
  // The stored years as they stand: those released stay with their marks (they were read).
  pugi::xml_node FindDataIn(const pugi::xml_document& ADocument) const override;
  void CheckDataBody(const pugi::xml_node& AData) override;
  void ReadDataBody(const pugi::xml_node& AData) override;
  void WriteDataBody(pugi::xml_node AData) override;
  // The years are written straight into the file's document (a big file's years are not
  // built once and copied again), and replace the stored ones once every one is written.
  void WriteDataInto(const QString& AFileName) override;

  // Adds a "Period" for the year with the grid's operations of that year (and the kept
  // elements of refused ones) under AData; while WriteDataInto gathers the years, the year's
  // values are only taken.
  void WritePeriod(pugi::xml_node AData, int AYear);
  // Whether the years this save writes may be built where the file is written (from values
  // taken now): the shown year alone, not every year at once nor the past years.
  virtual bool BuildsWhereWritten() const;
  // One save's hold on the grid's rows by year: WritePeriod collects them once, and they are
  // forgotten when the save ends, so that no later save writes the indexes of rows that have
  // moved or gone since.
  class TsxSaveRowsScope
  {
  public:
    explicit TsxSaveRowsScope(TsxMoneyOperationsLoader& ALoader) : FLoader(ALoader) { FLoader.ForgetRows(); }
    ~TsxSaveRowsScope() { FLoader.ForgetRows(); }
    TsxSaveRowsScope(const TsxSaveRowsScope&) = delete;
    TsxSaveRowsScope& operator=(const TsxSaveRowsScope&) = delete;

  private:
    TsxMoneyOperationsLoader& FLoader;
  };

private:
  // The values of one year's operations as a save takes them (sxMoneyOperationsLoader.cpp).
  struct TsxYearValues;
  using TsxYearValuesList = std::vector<std::shared_ptr<const TsxYearValues>>;
  std::shared_ptr<const TsxYearValues> TakeYearValues(int AYear);
  // The years gathered while WriteDataInto runs (null: WritePeriod builds at once).
  TsxYearValuesList* FGatheredYears = nullptr;
  // The copy a Ctrl+S made in slices (null when none).
  struct TsxSlicedTake;
  std::unique_ptr<TsxSlicedTake> FSlicedTake;
  // The sliced copy of the year when it is whole and still what the grid holds; taken once.
  std::shared_ptr<TsxYearValues> TakeSlicedCopy(int AYear);
  // The grid's rows of the copy's year are still the very rows it copied, in the same places
  // and the same order: those a save would collect now.
  bool SlicedRowsHold(const TsxSlicedTake& ATake) const;
  // Builds the years (ABuild, under the stored ones), each then replacing its stored one; with
  // ACheck their values are checked first as a load reads them (a refusal leaves the document
  // as it was). Reads nothing but the document and what ABuild reads.
  static void BuildYearsInto(pugi::xml_document& ADocument, const std::function<void(pugi::xml_node AStored)>& ABuild,
                             bool ACheck);

  // The rows of the grid's operations by year, each year's rows grouped by category in the
  // order the categories are first met (built once per save).
  struct TsxYearRows
  {
    std::vector<QUuid> Categories;
    QHash<QUuid, std::size_t> CategoryIndex;
    std::vector<std::vector<int>> Rows; // row indexes per category
  };
  class TsxRowGrouper;
  const TsxYearRows* RowsOfYear(int AYear);
  void CollectRowsByYear();
  // The grid's row ARow when a save writes it (an operation of its own, not a header nor a
  // row of sums); null otherwise.
  const TsxMoneyOperationRow* SavedRow(int ARow) const;
  // Collects up to ARows more grid rows into the sliced copy's rows of its year; once every
  // row is looked at, sets the copy up to be taken (true).
  bool CollectSlice(TsxSlicedTake& ATake, int ARows);
  // how many grid rows a turn looks at for each row it would copy
  static constexpr int CollectedRowsPerCopied = 8;
  void ForgetRows()
  {
    FRowsByYear.clear();
    FRowsCollected = false;
  }
  // ReadOperation; with ACheckOnly only what can fail is read (numbers, integers, the date).
  static void ReadOperationValues(const pugi::xml_node& AOperation, const QUuid& ACategoryID, int AYear,
                                  TsxMoneyOperationInfo& AInfo, std::int64_t& ADateCreate, bool ACheckOnly);
  void ReadCategoryOperations(const pugi::xml_node& ACategory, int AYear);
  // An operation read with the ID of one the grid (or the grid read before it) holds is the
  // same one written twice when its record is the same (false: it is not added again), else
  // another: then, as for an operation without an ID, a new ID is given; a cheque's head
  // without its ID takes its cheque's back. Each case is logged and noted for the user.
  // ACategory: the category being read; ACreated: when the operation was entered.
  bool GiveOperationItsOwnID(TsxMoneyOperationInfo& AInfo, int AYear, const pugi::xml_node& ACategory,
                             std::int64_t ACreated);
  // Whether AInfo, stored under AStored (null: without an ID), is the same record as one read
  // before under the same stored ID that was given another ID: a copy, counted once. Without
  // an ID, a copy was also entered at the same moment (ACreated).
  bool CopyOfRenamed(const TsxMoneyOperationInfo& AInfo, const QUuid& AStored, std::int64_t ACreated) const;
  // Whether an operation of ACategory or of a category after it in its year is stored under AID.
  bool StoredFromHereOn(const pugi::xml_node& ACategory, int AYear, const QUuid& AID);
  void KeepRefused(const pugi::xml_node& AOperation, const QUuid& ACategoryID, int AYear);
  void KeepCategoryWithoutID(const pugi::xml_node& ACategory, int AYear);
  // The creation stamp of an operation stored without one: its day's local midnight as a
  // UTC file time.
  std::int64_t MidnightStamp(TDateTime ADate);

  TsxCustomMoneyOperations* FOperations; // the owner grid, not owned
  // The operations the last check counted in the owned years
  int FCountedOperations = 0;
  // The grid's rows by year while a save builds its section
  std::map<int, TsxYearRows> FRowsByYear;
  bool FRowsCollected = false;
  // Midnight stamps by day while a load runs
  QHash<TDateTime, std::int64_t> FMidnightStamps;
  // While a load runs, once an operation without an ID names a cheque: the IDs stored in its
  // year from its category on (the year, 0 for none yet)
  int FStoredIDsYear = 0;
  QSet<QUuid> FStoredIDs;
  // Refused operations by year: a document holding one "Category" per category
  std::map<int, std::unique_ptr<pugi::xml_document>> FRefused;
  // The IDs the loads gave, each with the ID it was stored under (null for none), keyed by that
  // ID or, for none, by the record's date, sum, category, account and comment
  QMultiHash<size_t, std::pair<QUuid, QUuid>> FGivenIDs;
  // What the loads did to operations without an ID of their own, by year
  std::map<int, TsxOperationIDNotes> FIDNotes;
  void NoteID(int AYear, const QString& ALine);
  void NoteKept(int AYear, const QString& ALine);
};

class TsxHistoryOperationsLoader : public TsxMoneyOperationsLoader
{
public:
  explicit TsxHistoryOperationsLoader(TsxTreeGrid* AOwnerGrid);

  // Every year above 0 that the operations grid does not show (of those the history grid's
  // years to load take, while it names some).
  bool IsYearOwned(int AYear) const override;

protected:
  // While the history grid names the years to load, what it holds stays.
  bool AddsToGridData() const override;
  // The years just read are as the file holds them: none counts as changed.
  void ReadDataBody(const pugi::xml_node& AData) override;
  // The operations grid: its years are read first.
  TsxCustomMoneyOperations* GridReadBefore() const override;
  // Only the years whose group row changed, each logged as "Save hyst " and the year.
  void WriteDataBody(pugi::xml_node AData) override;
  // Past years are built at once.
  bool BuildsWhereWritten() const override { return false; }
};

// The class objects through which the grids find these loaders.
class TsxMoneyOperationsLoaderClass : public TsxGridLoaderClass
{
public:
  const char* className() const override { return "TsxMoneyOperationsLoader"; }
  TsxCustomGridLoader* CreateLoader(TsxTreeGrid* AOwnerGrid) const override;
  static const TsxMoneyOperationsLoaderClass& Instance();
};

class TsxHistoryOperationsLoaderClass : public TsxGridLoaderClass
{
public:
  const char* className() const override { return "TsxHistoryOperationsLoader"; }
  TsxCustomGridLoader* CreateLoader(TsxTreeGrid* AOwnerGrid) const override;
  static const TsxHistoryOperationsLoaderClass& Instance();
};
