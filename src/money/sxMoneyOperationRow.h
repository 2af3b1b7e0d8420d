#pragma once
// One money operation as a row of an operations grid. Its cells hold the amounts, texts and
// rates (see the column set); the row keeps what the cells do not: identities, the date as
// year, month and day, the kind, the sum, the charge, the tags and the commission.
//
// The row's ID is the operation's category, its currency the operation's. Rarely used parts
// (the commission, the tag list) are made only when an operation has them: a grid holds up
// to 150,000 such rows.
//
// An operation's amounts (its sum, charge and commission) are its cells, and only its cells:
// the formula graph sums the cells, the user edits them and a loader writes them, so the
// row's Sum, ChargeSum and commission accessors read and write the cells through one door
// (AmountNode) instead of keeping copies that could drift from them.

#include "money/sxIEntity.h"
#include "money/sxMoneyCategoryRow.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <memory>

class TsxTrivialTagList;
class TsxMoneyOperationRow;
enum class TsxMoneyOperationsColumn : int;

// The commission of an operation besides its amounts (which are the row's commission cells);
// 0 and cmtNone when made.
class TsxMoneyOperationCommissInfo : public TsxPoolAllocated
{
public:
  double FCommissPercent = 0;
  TsxCommissCalcType FCommissCalcType = TsxCommissCalcType::cmtNone;
};

// The grid an operation row lives in, as the row and its tag routines see it.
class IsxMoneyOperationRowOwner
{
public:
  virtual ~IsxMoneyOperationRowOwner() = default;
  // The grid's index by operation GUID: the rows report every change of their GUID to the
  // slot it answers (-1: no index).
  virtual int OperationIDKeySlot() const = 0;
  // The row's node in a column of the operations column set; null when the column is unbound.
  // A node the row has not made yet is made.
  virtual TsxCustomNode* OperationNode(TsxCustomRow* ARow, TsxMoneyOperationsColumn AColumn) const = 0;
  // The same without making it: null also for a node not made yet (it holds nothing).
  virtual TsxCustomNode* MadeOperationNode(const TsxCustomRow* ARow, TsxMoneyOperationsColumn AColumn) const = 0;
  // Whether the grid has the column (its rows keep the column's values in its cells).
  virtual bool HasOperationColumn(TsxMoneyOperationsColumn AColumn) const = 0;
  // The operation the row holds.
  virtual void ReadOperation(TsxMoneyOperationRow* ARow, TsxMoneyOperationInfo& AInfo) = 0;
  // The row's operation changed other than by writing a record into it (a tag removed or
  // renamed); AOldInfo is the record before the change, or null when nobody needs it.
  virtual void OperationRowChanged(TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo* AOldInfo) = 0;
  // The row became a plan or stopped being one.
  virtual void PlanFlagChanged(TsxMoneyOperationRow* /*ARow*/) {}
  // The row is the group row of a period.
  virtual bool IsPeriodGroupRow(const TsxMoneyOperationRow* /*ARow*/) const { return false; }
};

// The ";"-joined tag GUID text of an operation, read back exactly as given. A third of a big
// list has tags: a text that is nothing but IDs in braces, each in capitals or each in small
// letters alike, is kept as the IDs' 16 bytes in one block of the node block pool; any other
// text (names, spaces, other forms) is kept as it is.
class TsxStoredTagIDs
{
public:
  TsxStoredTagIDs() = default;
  ~TsxStoredTagIDs() { Clear(); }
  TsxStoredTagIDs(const TsxStoredTagIDs&) = delete;
  TsxStoredTagIDs& operator=(const TsxStoredTagIDs&) = delete;
  QByteArray Text() const;
  void SetText(const QByteArray& AValue);

private:
  struct TsxBlock;
  void Clear();
  TsxBlock* FBlock = nullptr;
};

// The amounts of an operation, each the value of one cell of its row.
enum class TsxOperationAmount : std::uint8_t
{
  Sum,                // PlanSumms of a plan, FactSumms of a fact
  ChargeCurrencySum,  // ChargeCurrencySums
  ChargeSum,          // ChargeSums
  CommissCurrencySum, // CommissCurrencySums
  CommissSum          // CommissSums
};

class TsxMoneyOperationRow : public TsxMoneyCategoryRow, public IsxActionSubject
{
public:
  TsxMoneyOperationRow();
  ~TsxMoneyOperationRow() override;
  const char* className() const override { return "TsxMoneyOperationRow"; }

  // No commission, no tags, no identities, no date, period -1, unknown kind.
  void InitDefaults() override;

  // IsxActionSubject: an operation row stands for no entity.
  std::shared_ptr<IsxEntity> GetEntity() override { return nullptr; }

  // The summing cells of a period's group row show what their owner registers there (the
  // period's saldo in the operations list, a tab's amounts), not the sum of the operations
  // under the row: an operation that joins or leaves the period never changes them.
  bool TakesGroupSummandsAt(const TsxCustomNode* ASummary) const override;

  // --- kind and identities ---
  TsxMoneyOperationType OperationType() const { return FOperationType; }
  void SetOperationType(TsxMoneyOperationType AValue) { FOperationType = AValue; }
  bool IsPlan() const { return FIsPlan; }
  // The grid is told of a change.
  void SetIsPlan(bool AValue);
  // System time (file-time ticks) at which the operation was added; 0 for loaded rows.
  std::int64_t DateCreate() const { return FDateCreate; }
  void SetDateCreate(std::int64_t AValue) { FDateCreate = AValue; }
  QUuid OperationID() const { return FOperationID; }
  // The grid's index by operation GUID follows.
  void SetOperationID(const QUuid& AValue);
  QUuid ChequeID() const { return FRare ? FRare->ChequeID : QUuid(); }
  void SetChequeID(const QUuid& AValue);
  QUuid AccountID() const { return FAccountID; }
  void SetAccountID(const QUuid& AValue) { FAccountID = AValue; }
  QUuid PortfolioCategoryID() const { return FRare ? FRare->PortfolioCategoryID : QUuid(); }
  void SetPortfolioCategoryID(const QUuid& AValue);
  QString ExternalID() const { return FRare ? FRare->ExternalID : QString(); }
  void SetExternalID(const QString& AValue);
  // The head row of a cheque: ChequeID set and equal to OperationID.
  bool IsCheque() const { return FRare && !FRare->ChequeID.isNull() && FRare->ChequeID == FOperationID; }

  // --- period and date ---
  // 0-based period of the operation; -1 when none.
  int PeriodIndex() const { return FPeriodIndex; }
  // (A grid has far fewer periods than 16 bits hold: a period a day at most.)
  void SetPeriodIndex(int AValue) { FPeriodIndex = static_cast<std::int16_t>(AValue); }
  // A Day of 99 marks the empty sub-row that keeps a plan or cheque expandable; a Month of 0
  // stands for the whole year. Month and day are kept in a byte each: a value above 255 (no
  // month or day, nor the sub-row mark) is kept as 255, which makes no date.
  std::uint16_t Year() const { return FYear; }
  std::uint16_t Month() const { return FMonth; }
  std::uint16_t Day() const { return FDay; }
  void SetYear(std::uint16_t AValue);
  void SetMonth(std::uint16_t AValue);
  void SetDay(std::uint16_t AValue);
  // The date of Year, Month and Day: day 0 of a month is its 1st, day 0 of month 0 is 31
  // December; 0 when all three are 0 or they make no date. (Computed on each call, a few
  // arithmetic steps: a cache would cost every row of a big list a field.)
  TDateTime OperationDate() const;

  // --- amounts (the row's cells, see above) ---
  // The cell that holds the amount; null while the row lives in a grid without the
  // operations columns (test grids of other kinds), which keeps the amounts in the row.
  TsxCustomNode* AmountNode(TsxOperationAmount AAmount) const;
  // The column of the amount's cell.
  TsxMoneyOperationsColumn AmountColumn(TsxOperationAmount AAmount) const;
  double Amount(TsxOperationAmount AAmount) const;
  void SetAmount(TsxOperationAmount AAmount, double AValue);
  double Sum() const { return Amount(TsxOperationAmount::Sum); }
  void SetSum(double AValue) { SetAmount(TsxOperationAmount::Sum, AValue); }
  double ChargeCurrencySum() const { return Amount(TsxOperationAmount::ChargeCurrencySum); }
  void SetChargeCurrencySum(double AValue) { SetAmount(TsxOperationAmount::ChargeCurrencySum, AValue); }
  double ChargeSum() const { return Amount(TsxOperationAmount::ChargeSum); }
  void SetChargeSum(double AValue) { SetAmount(TsxOperationAmount::ChargeSum, AValue); }

  // --- commission (0 and cmtNone without one; writing the current value makes none) ---
  bool HasCommissInfo() const { return FRare && FRare->Commiss; }
  double CommissSum() const { return Amount(TsxOperationAmount::CommissSum); }
  double CommissCurrencySum() const { return Amount(TsxOperationAmount::CommissCurrencySum); }
  double CommissPercent() const { return HasCommissInfo() ? FRare->Commiss->FCommissPercent : 0; }
  TsxCommissCalcType CommissCalcType() const
  {
    return HasCommissInfo() ? FRare->Commiss->FCommissCalcType : TsxCommissCalcType::cmtNone;
  }
  void SetCommissSum(double AValue) { SetAmount(TsxOperationAmount::CommissSum, AValue); }
  void SetCommissCurrencySum(double AValue) { SetAmount(TsxOperationAmount::CommissCurrencySum, AValue); }
  void SetCommissPercent(double AValue);
  void SetCommissCalcType(TsxCommissCalcType AValue);

  // --- tags (kept up by the grid's tag routines) ---
  TsxTrivialTagList* TagList() const { return FRare ? FRare->TagList.get() : nullptr; }
  TsxTrivialTagList& EnsureTagList();
  void FreeTagList();
  // The ";"-joined tag GUID text as stored, or as last exported.
  QByteArray StoredTagIDs() const { return FTagIDs.Text(); }
  void SetStoredTagIDs(const QByteArray& AValue);
  bool HasTags() const { return FHasTags; }
  void SetHasTags(bool AValue) { FHasTags = AValue; }

  // --- the account cell ---
  // The text of the row's AccountNames node; writing changes the node only when the text
  // differs.
  QString AccountName() const;
  void SetAccountName(const QString& AValue);

private:
  // What most operations leave empty (a cheque, a holding, an imported ID, a commission):
  // one record made on the first value given, so that 150,000 rows do not carry them empty.
  // (Tags are on a third of the rows, most of which have nothing else rare: they are kept
  // in the row.)
  // A quarter of the rows of a big list have one: from the node block pool.
  struct TsxRareParts : TsxPoolAllocated
  {
    QUuid ChequeID;
    QUuid PortfolioCategoryID;
    QString ExternalID;
    // The amounts of a row whose grid has no cells for them
    std::unique_ptr<double[]> DetachedAmounts;
    std::unique_ptr<TsxMoneyOperationCommissInfo> Commiss;
    std::unique_ptr<TsxTrivialTagList> TagList;
    ~TsxRareParts();
  };
  TsxRareParts* Rare(bool AGiven);
  TsxMoneyOperationCommissInfo& EnsureCommiss();

  // Rare parts, made on first need
  std::unique_ptr<TsxRareParts> FRare;
  // Identities
  QUuid FOperationID;
  QUuid FAccountID;
  TsxStoredTagIDs FTagIDs;
  // Dates (sized so that an operation row fills sixteen of the row pool's 16-byte steps)
  std::int64_t FDateCreate = 0;
  std::int16_t FPeriodIndex = -1;
  std::uint16_t FYear = 0;
  std::uint8_t FMonth = 0;
  std::uint8_t FDay = 0;
  TsxMoneyOperationType FOperationType = TsxMoneyOperationType::mtpUnknown;
  bool FIsPlan : 1 = false;
  bool FHasTags : 1 = false;
};
