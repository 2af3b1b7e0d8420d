/*
 * Stores one money operation in a grid row compactly. Rarely set values (cheque, holding, external
 * ID, commission, tag list, amounts with no cell) share one record that is made only when a
 * non-empty value arrives. Otherwise the amounts live in the owner grid's cells. The owner,
 * reached through IsxMoneyOperationRowOwner, is told of operation ID and plan flag changes. Stored
 * tag IDs are packed into one pool block: a header followed by the binary IDs, or the raw text
 * when it is not a uniform list of braced IDs.
 */
#include "money/sxMoneyOperationRow.h"

#include "core/sxCachedCast.h"
#include "core/sxDateRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxCustomNode.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeBlockPool.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxTags.h"

#include <algorithm>
#include <memory>
#include <new>

// The row pool hands rows out in steps of 16 bytes, and a big list holds 150,000 of them:
// a field more that crosses the next step costs 2.4 MB.
static_assert(sizeof(TsxMoneyOperationRow) <= 288, "an operation row must stay within 288 bytes");

TsxMoneyOperationRow::TsxMoneyOperationRow() = default;

TsxMoneyOperationRow::~TsxMoneyOperationRow() = default;

// Out of line: the tag list is an incomplete type in the header.
TsxMoneyOperationRow::TsxRareParts::~TsxRareParts() = default;

TsxMoneyOperationRow::TsxRareParts* TsxMoneyOperationRow::Rare(bool AGiven)
{
  // An empty value needs no record to be read back as empty.
  if (!FRare && AGiven)
    FRare = std::make_unique<TsxRareParts>();
  // Null when there is no record and the value is empty, so the setters store nothing. For
  // example, SetChequeID with a null ID on such a row allocates nothing. Once the record exists,
  // an empty value is written into it.
  return FRare.get();
}

void TsxMoneyOperationRow::SetChequeID(const QUuid& AValue)
{
  if (TsxRareParts* rare = Rare(!AValue.isNull()))
    rare->ChequeID = AValue;
}

void TsxMoneyOperationRow::SetPortfolioCategoryID(const QUuid& AValue)
{
  if (TsxRareParts* rare = Rare(!AValue.isNull()))
    rare->PortfolioCategoryID = AValue;
}

void TsxMoneyOperationRow::SetExternalID(const QString& AValue)
{
  if (TsxRareParts* rare = Rare(!AValue.isEmpty()))
    rare->ExternalID = AValue;
}

void TsxMoneyOperationRow::SetStoredTagIDs(const QByteArray& AValue)
{
  FTagIDs.SetText(AValue);
}

void TsxMoneyOperationRow::InitDefaults()
{
  FRare.reset();
  FTagIDs.SetText(QByteArray());
  TsxMoneyCategoryRow::InitDefaults();
  // No category until an operation is written into the row.
  SetID(QUuid());
  FDateCreate = 0;
  FPeriodIndex = -1;
  // Goes through the setter so an owner grid's operation-ID index drops the old key.
  SetOperationID(QUuid());
  FAccountID = QUuid();
  FYear = 0;
  FMonth = FDay = 0;
  FIsPlan = false;
  FHasTags = false;
  FOperationType = TsxMoneyOperationType::mtpUnknown;
}

bool TsxMoneyOperationRow::TakesGroupSummandsAt(const TsxCustomNode* /*ASummary*/) const
{
  // Operation rows have parents; only a top-level row can be a period's group row.
  if (HasParentRow())
    return true;
  const auto* owner = sxCachedCast<IsxMoneyOperationRowOwner>(OwnerGrid());
  return !owner || !owner->IsPeriodGroupRow(this);
}

void TsxMoneyOperationRow::SetOperationID(const QUuid& AValue)
{
  if (AValue == FOperationID)
    return;
  // The old key is kept so the grid can move the row from the old key to the new one in that slot;
  // a negative slot means the grid keeps no such index.
  const QUuid old = FOperationID;
  FOperationID = AValue;
  IsxVisualGrid* grid = OwnerGrid();
  if (auto* owner = sxCachedCast<IsxMoneyOperationRowOwner>(grid))
    if (const int slot = owner->OperationIDKeySlot(); slot >= 0)
      grid->RowKeyChanged(slot, this, old, AValue);
}

void TsxMoneyOperationRow::SetIsPlan(bool AValue)
{
  if (AValue == FIsPlan)
    return;
  // The plan flag also decides whether the Sum amount is read from the plan column or the fact
  // column (see AmountColumn).
  FIsPlan = AValue;
  if (auto* owner = sxCachedCast<IsxMoneyOperationRowOwner>(OwnerGrid()))
    owner->PlanFlagChanged(this);
}

// --- period and date -----------------------------------------------------------------------

void TsxMoneyOperationRow::SetYear(std::uint16_t AValue)
{
  FYear = AValue;
}

namespace {

// A month or day in its byte; a value no byte holds makes no date either way.
std::uint8_t DatePartByte(std::uint16_t AValue)
{
  // Example: 300 is stored as 255, which no month or day accepts, so OperationDate then gives 0.
  return static_cast<std::uint8_t>(std::min<std::uint16_t>(AValue, 255));
}

} // namespace

void TsxMoneyOperationRow::SetMonth(std::uint16_t AValue)
{
  FMonth = DatePartByte(AValue);
}

void TsxMoneyOperationRow::SetDay(std::uint16_t AValue)
{
  FDay = DatePartByte(AValue);
}

TDateTime TsxMoneyOperationRow::OperationDate() const
{
  if (FYear == 0 && FMonth == 0 && FDay == 0)
    return 0;
  int month = FMonth;
  int day = FDay;
  // A missing day is filled in: month 3 with day 0 gives day 1 of month 3. A year with neither
  // month nor day gives month 12, day 31, the year's last day.
  if (day == 0) {
    if (month == 0) {
      month = 12;
      day = 31;
    } else
      day = 1;
  }
  TDateTime date = 0;
  // Parts that make no valid date, such as day 31 of month 2, give 0 rather than failing.
  return TsxDateRoutines::TryEncodeDate(FYear, month, day, date) ? date : 0;
}

// --- amounts -------------------------------------------------------------------------------

namespace {

constexpr int AmountCount = 5;

} // namespace

TsxMoneyOperationsColumn TsxMoneyOperationRow::AmountColumn(TsxOperationAmount AAmount) const
{
  using Col = TsxMoneyOperationsColumn;
  switch (AAmount) {
  case TsxOperationAmount::Sum:
    return FIsPlan ? Col::PlanSumms : Col::FactSumms;
  case TsxOperationAmount::ChargeCurrencySum:
    return Col::ChargeCurrencySums;
  case TsxOperationAmount::ChargeSum:
    return Col::ChargeSums;
  case TsxOperationAmount::CommissCurrencySum:
    return Col::CommissCurrencySums;
  case TsxOperationAmount::CommissSum:
    return Col::CommissSums;
  }
  return Col::FactSumms;
}

TsxCustomNode* TsxMoneyOperationRow::AmountNode(TsxOperationAmount AAmount) const
{
  auto* owner = sxCachedCast<IsxMoneyOperationRowOwner>(OwnerGrid());
  // Unlike Amount, this asks the owner for the cell through OperationNode; null without an owner.
  return owner ? owner->OperationNode(const_cast<TsxMoneyOperationRow*>(this), AmountColumn(AAmount)) : nullptr;
}

double TsxMoneyOperationRow::Amount(TsxOperationAmount AAmount) const
{
  // Read without making the cell: one the row has not made holds 0.
  const TsxMoneyOperationsColumn column = AmountColumn(AAmount);
  // While the owner has the column, only the cell counts. Without an owner or without the column,
  // the detached array is read, and it gives 0 when it is absent.
  if (auto* owner = sxCachedCast<IsxMoneyOperationRowOwner>(OwnerGrid()); owner && owner->HasOperationColumn(column)) {
    TsxCustomNode* node = owner->MadeOperationNode(this, column);
    return node ? node->Value() : 0.0;
  }
  return FRare && FRare->DetachedAmounts ? FRare->DetachedAmounts[static_cast<int>(AAmount)] : 0.0;
}

void TsxMoneyOperationRow::SetAmount(TsxOperationAmount AAmount, double AValue)
{
  if (TsxCustomNode* node = AmountNode(AAmount)) {
    // A text-typed cell is always overwritten, so it ends up holding the number even when its
    // value already compares equal.
    if (node->ValueType() == TsxNodeValueType::ndvText || node->Value() != AValue)
      node->SetValue(AValue);
    return;
  }
  TsxRareParts* rare = Rare(AValue != 0);
  // A zero needs no storage: with no record, or a record without the array, nothing is made,
  // because Amount already reads 0 there. A zero over an existing array is written.
  if (!rare || (AValue == 0 && !rare->DetachedAmounts))
    return;
  // The array holds all five amounts, indexed by the amount's value; std::make_unique<double[]>
  // sets the others to zero.
  if (!rare->DetachedAmounts)
    rare->DetachedAmounts = std::make_unique<double[]>(AmountCount);
  rare->DetachedAmounts[static_cast<int>(AAmount)] = AValue;
}

// --- commission ----------------------------------------------------------------------------

TsxMoneyOperationCommissInfo& TsxMoneyOperationRow::EnsureCommiss()
{
  TsxRareParts* rare = Rare(true);
  if (!rare->Commiss)
    rare->Commiss = std::make_unique<TsxMoneyOperationCommissInfo>();
  return *rare->Commiss;
}

void TsxMoneyOperationRow::SetCommissPercent(double AValue)
{
  // Compared with the current getter, so setting the value already held makes no commission
  // record.
  if (AValue != CommissPercent())
    EnsureCommiss().FCommissPercent = AValue;
}

void TsxMoneyOperationRow::SetCommissCalcType(TsxCommissCalcType AValue)
{
  if (AValue != CommissCalcType())
    EnsureCommiss().FCommissCalcType = AValue;
}

// --- tags ----------------------------------------------------------------------------------

TsxTrivialTagList& TsxMoneyOperationRow::EnsureTagList()
{
  TsxRareParts* rare = Rare(true);
  if (!rare->TagList)
    rare->TagList = std::make_unique<TsxTrivialTagList>();
  return *rare->TagList;
}

void TsxMoneyOperationRow::FreeTagList()
{
  // Only the tag list goes; the rest of the rare record stays.
  if (FRare)
    FRare->TagList.reset();
}

// --- stored tag IDs ------------------------------------------------------------------------

// What the block holds after its header: Count IDs, or, with a Count of 0, the text as given.
struct TsxStoredTagIDs::TsxBlock
{
  // Zero marks a text payload; any other value is the number of binary IDs after the header.
  std::uint32_t Count = 0;
  // True when the text's hex letters were capitals, or when it had none; Text uses it to give the
  // IDs back their case.
  bool Capitals = false;
};

namespace {

constexpr qsizetype TagIDTextLength = 38; // {8-4-4-4-12}
// The payload starts at this offset, so the header must fit within it and the IDs after it stay
// aligned.
constexpr std::size_t TagBlockHeaderBytes = 8;
static_assert(sizeof(TsxStoredTagIDs) == sizeof(void*));
static_assert(sizeof(QUuid) == 16 && alignof(QUuid) <= TagBlockHeaderBytes);

std::size_t TagBlockBytes(std::uint32_t ACount)
{
  // Example: two IDs take 8 + 2 × 16 = 40 bytes, and a text payload takes 8 plus one QByteArray.
  return TagBlockHeaderBytes + (ACount == 0 ? sizeof(QByteArray) : ACount * sizeof(QUuid));
}

// How many IDs the text is made of, each in the braced form, their letters all capitals or
// all small; 0 when the text is anything else (then it is kept as text). Writes the IDs to
// AIDs when given.
std::uint32_t ParseTagIDs(const QByteArray& AText, bool& ACapitals, QUuid* AIDs)
{
  const qsizetype size = AText.size();
  // n IDs with n − 1 separators take 39n − 1 characters, so the length plus one must divide by 39.
  // Example: 77 characters gives 2 IDs.
  if (size < TagIDTextLength || (size + 1) % (TagIDTextLength + 1) != 0)
    return 0;
  const auto count = static_cast<std::uint32_t>((size + 1) / (TagIDTextLength + 1));
  const char* text = AText.constData();
  bool small = false, capitals = false;
  for (std::uint32_t n = 0; n < count; ++n) {
    const char* id = text + n * (TagIDTextLength + 1);
    if (n + 1 < count && id[TagIDTextLength] != ';')
      return 0;
    QUuid guid;
    if (!sxGUIDRoutines::TryAnsiTextToGUID(QByteArray::fromRawData(id, TagIDTextLength), guid))
      return 0;
    // Only the characters between the braces are scanned. The flags carry over from earlier IDs,
    // so every ID must share one case.
    for (qsizetype i = 1; i < TagIDTextLength - 1; ++i) {
      small = small || (id[i] >= 'a' && id[i] <= 'f');
      capitals = capitals || (id[i] >= 'A' && id[i] <= 'F');
    }
    if (small && capitals)
      return 0;
    if (AIDs)
      AIDs[n] = guid;
  }
  // With no letters at all, the IDs count as capitals, since either case gives the same text.
  ACapitals = !small;
  return count;
}

} // namespace

void TsxStoredTagIDs::Clear()
{
  if (!FBlock)
    return;
  const std::uint32_t count = FBlock->Count;
  if (count == 0)
    reinterpret_cast<QByteArray*>(reinterpret_cast<char*>(FBlock) + TagBlockHeaderBytes)->~QByteArray();
  FBlock->~TsxBlock();
  TsxNodeBlockPool::Delete(FBlock, TagBlockBytes(count));
  FBlock = nullptr;
}

void TsxStoredTagIDs::SetText(const QByteArray& AValue)
{
  Clear();
  if (AValue.isEmpty())
    return;
  bool capitals = false;
  // This first pass only counts, because the block's size depends on the count. The IDs are parsed
  // again below, into the block.
  const std::uint32_t count = ParseTagIDs(AValue, capitals, nullptr);
  void* memory = TsxNodeBlockPool::New(TagBlockBytes(count));
  auto* block = new (memory) TsxBlock{count, capitals};
  char* payload = static_cast<char*>(memory) + TagBlockHeaderBytes;
  if (count == 0)
    new (payload) QByteArray(AValue);
  else {
    auto* ids = reinterpret_cast<QUuid*>(payload);
    std::uninitialized_value_construct_n(ids, count);
    ParseTagIDs(AValue, capitals, ids);
  }
  FBlock = block;
}

QByteArray TsxStoredTagIDs::Text() const
{
  if (!FBlock)
    return QByteArray();
  const char* payload = reinterpret_cast<const char*>(FBlock) + TagBlockHeaderBytes;
  const std::uint32_t count = FBlock->Count;
  if (count == 0)
    return *reinterpret_cast<const QByteArray*>(payload);
  const auto* ids = reinterpret_cast<const QUuid*>(payload);
  QByteArray text;
  text.reserve(static_cast<qsizetype>(count) * (TagIDTextLength + 1));
  for (std::uint32_t n = 0; n < count; ++n) {
    if (n > 0)
      text += ';';
    const QByteArray id = sxGUIDRoutines::GUIDToAnsiString(ids[n]);
    // The IDs are lowered when they were stored in small letters, so a uniform list reads back in
    // its own case.
    text += FBlock->Capitals ? id : id.toLower();
  }
  return text;
}

// --- the account cell ----------------------------------------------------------------------

namespace {

TsxCustomNode* AccountNode(const TsxMoneyOperationRow& ARow)
{
  IsxVisualGrid* grid = ARow.OwnerGrid();
  auto* columns = grid ? dynamic_cast<IsxMoneyOperationsGridColumns*>(grid->GetColumns()) : nullptr;
  TsxVisualCol* col = columns ? columns->AccountNames() : nullptr;
  // Null when the grid, its operation columns or the account column is missing; the cell is then
  // neither read nor written.
  return col ? ARow.GetNode(col->GetIndex()) : nullptr;
}

} // namespace

QString TsxMoneyOperationRow::AccountName() const
{
  TsxCustomNode* node = AccountNode(*this);
  return node ? node->Text() : QString();
}

void TsxMoneyOperationRow::SetAccountName(const QString& AValue)
{
  if (TsxCustomNode* node = AccountNode(*this); node && node->Text() != AValue)
    node->SetText(AValue);
}
