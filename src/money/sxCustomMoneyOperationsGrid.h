#pragma once
// The first layer of an operations grid: one money operation per row, 29 cells per row. It
// reads a row into an operation record and writes a record into a row, finds an operation
// by its GUID (through the grid's index of rows by operation GUID), and answers the
// operations service's insert, edit and delete calls by asking the request handlers.
//
// The routines that keep an operation row's tags and its tag cell: sxMoneyOperationsTags.h.

#include "money/sxIOperationsEditorFacade.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxTemporalGrid.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

class IsxEntityRepository;

// How many of the operations grid's columns, from the first, a row needs to hold what the
// operation gives (the columns in their TsxMoneyOperationsColumn order): the common ones
// (category to account) always; the later ones (units, investment result, commission, charge,
// tags, account rate, transfer, the interest part at the holding's rate) only as far as the
// last that holds something for it. Any commission takes them up to the rates: its amounts
// follow from them.
int sxOperationColumnsNeeded(const TsxMoneyOperationInfo& AInfo);
// The interest part of an operation at its holding's rate: the payment in the holding's
// currency times the interest's share of the payment (at the holding's rate when the payment
// is of interest alone).
double sxTransferChargeSum(const TsxMoneyOperationInfo& AInfo);

class TsxCustomMoneyOperationsGrid : public TsxTemporalGrid,
                                     public IsxOperationsEditorFacade,
                                     public IsxMoneyOperationRowOwner
{
public:
  explicit TsxCustomMoneyOperationsGrid(QWidget* AParent = nullptr);
  ~TsxCustomMoneyOperationsGrid() override;
  // Makes the column set and the index of rows by operation GUID.
  void init() override;
  const char* className() const override { return "TsxCustomMoneyOperationsGrid"; }

  // --- columns ---
  TsxMoneyOperationsGridColumns* Columns() const { return FColumns.get(); }
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }
  // The row's node in a column of the set; null when the column is unbound.
  TsxCustomNode* OperationNode(TsxCustomRow* ARow, TsxMoneyOperationsColumn AColumn) const override;
  // Where OperationNode finds the column's node in a row (-1: nowhere), while the columns
  // stay as they are: a load reads a few columns of every row it adds.
  int OperationNodeIndex(TsxMoneyOperationsColumn AColumn) const;
  // The node if the row has made it; null when it has not (it holds nothing yet) or the
  // column is unbound. For reading without making a row's cells.
  TsxCustomNode* MadeOperationNode(const TsxCustomRow* ARow, TsxMoneyOperationsColumn AColumn) const override;
  bool HasOperationColumn(TsxMoneyOperationsColumn AColumn) const override;
  // Whether every column of the set is bound and stands at its place in the set's order (a
  // row's nodes are then in the order sxOperationColumnsNeeded counts).
  bool OperationColumnsInOrder() const;

  // --- record and row ---
  // The operation of the row at AIndex. Below row 1, past the last row or for a row without
  // an ID (group rows, sub-rows): the empty record with a new GUID and the default date.
  void GetOperations(int AIndex, TsxMoneyOperationInfo& AInfo);
  // The OperationDate of the row's record: 0 without a year, a day past the end of its month
  // read as the month's last, a row of a whole year (Month 0) as 0.
  static TDateTime RecordDate(const TsxMoneyOperationRow& ARow);
  // Writes the record into the row, remembering the record it held (nothing while the grid
  // reloads) for the after-written step.
  void SetOperations(int AIndex, const TsxMoneyOperationInfo& AInfo);
  // The same for a caller that has just read the row's record (AHeld, as GetOperations gave
  // it, the row unchanged since): it is not read again.
  void SetOperations(int AIndex, const TsxMoneyOperationInfo& AInfo, const TsxMoneyOperationInfo& AHeld);
  // The row at AIndex as an operation row; null for another kind of row or none.
  TsxMoneyOperationRow* GetOperationRows(int AIndex) const;
  // The row index of the operation; -1 when absent. Here the last listed row with the GUID
  // (AParentRow is not looked at).
  virtual int OperationByID(const QUuid& AOperationID, TsxCustomRow* AParentRow = nullptr);
  // The date a new operation gets by default: today's day in the active period (limited to
  // the days of its month), today without a period controller.
  TDateTime DefaultOperationDate() const;

  // --- IsxOperationsEditorFacade ---
  void InsertOperation(TsxMoneyOperationInfo& AOperationInfo, bool& AResult) override;
  void EditOperation(const QUuid& AOperationID, bool& AResult) override;
  void DeleteOperation(const QUuid& AOperationID, bool& AResult) override;

  // --- IsxMoneyOperationRowOwner ---
  int OperationIDKeySlot() const override { return FOperationIDSlot; }
  void ReadOperation(TsxMoneyOperationRow* ARow, TsxMoneyOperationInfo& AInfo) override;
  // Here: the grid's data and the row are marked changed.
  void OperationRowChanged(TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo* AOldInfo) override;

  // --- layout ---
  // Header row, 29 columns set up by the column set.
  void SetDefaultStruct() override;
  // The grid emptied, the default widths, every row told it finished loading.
  void SetDefaultConfig() override;
  // The plan and fact columns of the other currencies take the widths of the main ones.
  void DoConfigLoaded(QObject* ASender, const QString& AFileName) override;

  // The colour of the header row and of the period group rows.
  static constexpr TColor HeaderColor = 0xD9FFFF;

protected:
  // Before a record is written over the row's outside a load; a write it refuses raises here,
  // with nothing written. Here: nothing.
  virtual void BeforeOperationWritten(const TsxMoneyOperationRow& /*ARow*/, const TsxMoneyOperationInfo& /*AInfo*/) {}
  // Writes every field of the record into the row and its cells.
  virtual void WriteOperationToRow(int AIndex, TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AInfo);
  // Marks the row's values changed unless the grid reloads.
  virtual void AfterOperationWritten(int AIndex, TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AOldInfo);

  // An operation cell without child rows (or a cheque head, or a plan outside a header
  // column) is edited; anything else falls back to a new operation of the cell's category.
  void DoNodeDblClick(int ACol, int ARow) override;
  // A new row has the empty ID and no period.
  void AfterAddRow(int AIndex) override;
  // The currencies met during the load are forgotten.
  void AfterEndLoading() override;
  // An operation row's values are cleared by writing the empty record into it.
  void ClearRowValues(int AIndex) override;
  // Focus and mouse-over go, the default structure is built again inside a loading bracket
  // with the user's column widths kept.
  void DoClearGridData() override;

private:
  // The facade's edit and delete: the record of the operation handed to AAsk; when the answer
  // is yes, AAct runs on the operation's row wherever the handler left it.
  bool AskAboutOperation(const QUuid& AOperationID, const std::function<void(TsxMoneyOperationInfo&)>& AAsk,
                         const std::function<void(int, const TsxMoneyOperationInfo&)>& AAct);
  // The row's currency. While the grid loads, the code of each currency is looked up in the
  // currency list once (150,000 operations come in a handful of currencies; a look-up scans
  // the list under its locks), and the rows after take it from the currencies met.
  void WriteCurrency(TsxMoneyOperationRow* ARow, const QUuid& ACurrencyID);
  // SetOperations over the row, AOldInfo the record it held.
  void WriteOver(int AIndex, TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AInfo,
                 const TsxMoneyOperationInfo& AOldInfo);
  struct TsxMetCurrency
  {
    const TsxCurrencyList* List = nullptr;
    QUuid ID;
    QByteArray Code;
  };
  std::unique_ptr<TsxMoneyOperationsGridColumns> FColumns;
  int FOperationIDSlot = -1; // the grid's row index by operation GUID
  std::vector<TsxMetCurrency> FMetCurrencies; // only within a loading bracket
};

// Reads operation rows of a grid as its record gives them (GetOperations reads through one),
// for as long as the grid's columns stay as they are: where a column's cell stands in a row is
// looked for once, at its first read, and a cell that keeps its value or text itself is read
// straight; any other (a formula, a handler, a span over it) as its Value() and Text() work it
// out. A save reads every operation of a year through one reader.
class TsxOperationRecordReader
{
public:
  explicit TsxOperationRecordReader(TsxCustomMoneyOperationsGrid& AGrid);
  // The record of the row at AIndex (see TsxCustomMoneyOperationsGrid::GetOperations).
  void Read(int AIndex, TsxMoneyOperationInfo& AInfo) const;
  // The record's fields of an operation row but its category and its date (the row's place,
  // which a save takes from the row itself). Every other field the record reads from a row is
  // written, so a record read over the last row's needs no clearing first.
  void ReadValues(TsxMoneyOperationRow& ARow, TsxMoneyOperationInfo& AInfo) const;
  // The value and the text of the row's cell in the column, as the cell's Value() and Text()
  // give them: 0 and empty where the row has not made the cell or the column is unbound.
  double Value(const TsxCustomRow& ARow, TsxMoneyOperationsColumn AColumn) const
  {
    TsxCustomNode* node = Cell(ARow, AColumn);
    if (!node)
      return 0;
    double value = 0;
    if (node->OwnValue(value))
      return value;
    return node->Value();
  }
  QString Text(const TsxCustomRow& ARow, TsxMoneyOperationsColumn AColumn) const
  {
    TsxCustomNode* node = Cell(ARow, AColumn);
    if (!node)
      return QString();
    QString text;
    if (node->OwnText(text))
      return text;
    return node->Text();
  }

private:
  static constexpr int NotLookedFor = -2;
  TsxCustomNode* Cell(const TsxCustomRow& ARow, TsxMoneyOperationsColumn AColumn) const
  {
    int& index = FIndex[static_cast<int>(AColumn)];
    if (index == NotLookedFor)
      index = FGrid.OperationNodeIndex(AColumn);
    return ARow.MadeNode(index);
  }
  TsxCustomMoneyOperationsGrid& FGrid;
  // Where each column's cell stands in a row; -1 for every column of a cleared grid, whose
  // cells read as empty whatever they keep.
  mutable int FIndex[TsxMoneyOperationsGridColumns::ColumnCount];
  // The grid has the columns of the commission's and the charge's amounts: the row keeps them
  // there, not in fields of its own.
  bool FAmountCells = false;
};
