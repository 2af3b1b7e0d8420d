#include "money/sxMoneyOperationRow.h"

#include "core/sxCachedCast.h"
#include "core/sxDateRoutines.h"
#include "grid/sxCustomNode.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeBlockPool.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxTags.h"

#include <new>

// The row pool hands rows out in steps of 16 bytes, and a big list holds 150,000 of them:
// a field more that crosses the next step costs 2.4 MB.
static_assert(sizeof(TsxMoneyOperationRow) <= 288, "an operation row must stay within 288 bytes");

TsxMoneyOperationRow::TsxMoneyOperationRow() = default;

TsxMoneyOperationRow::~TsxMoneyOperationRow() = default;

// Out of line: the tag list is an incomplete type in the header.
TsxMoneyOperationRow::TsxRareParts::~TsxRareParts() = default;

void* TsxMoneyOperationRow::TsxRareParts::operator new(std::size_t ABytes)
{
  return TsxNodeBlockPool::New(ABytes);
}

void TsxMoneyOperationRow::TsxRareParts::operator delete(void* AMemory, std::size_t ABytes) noexcept
{
  TsxNodeBlockPool::Delete(AMemory, ABytes);
}

void* TsxMoneyOperationCommissInfo::operator new(std::size_t ABytes)
{
  return TsxNodeBlockPool::New(ABytes);
}

void TsxMoneyOperationCommissInfo::operator delete(void* AMemory, std::size_t ABytes) noexcept
{
  TsxNodeBlockPool::Delete(AMemory, ABytes);
}

TsxMoneyOperationRow::TsxRareParts* TsxMoneyOperationRow::Rare(bool AGiven)
{
  // An empty value needs no record to be read back as empty.
  if (!FRare && AGiven)
    FRare = std::make_unique<TsxRareParts>();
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
  if (TsxRareParts* rare = Rare(!AValue.isEmpty()))
    rare->TagIDs.SetText(AValue);
}

void TsxMoneyOperationRow::InitDefaults()
{
  FRare.reset();
  TsxMoneyCategoryRow::InitDefaults();
  // No category until an operation is written into the row.
  SetID(QUuid());
  FDateCreate = 0;
  FPeriodIndex = -1;
  SetOperationID(QUuid());
  FAccountID = QUuid();
  FYear = FMonth = FDay = 0;
  FIsPlan = false;
  FHasTags = false;
  FOperationDate = 0;
  FOperationType = TsxMoneyOperationType::mtpUnknown;
}

void TsxMoneyOperationRow::SetOperationID(const QUuid& AValue)
{
  if (AValue == FOperationID)
    return;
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
  FIsPlan = AValue;
  if (auto* owner = sxCachedCast<IsxMoneyOperationRowOwner>(OwnerGrid()))
    owner->PlanFlagChanged(this);
}

// --- period and date -----------------------------------------------------------------------

void TsxMoneyOperationRow::SetYear(std::uint16_t AValue)
{
  if (AValue == FYear)
    return;
  FYear = AValue;
  FOperationDate = 0;
}

void TsxMoneyOperationRow::SetMonth(std::uint16_t AValue)
{
  if (AValue == FMonth)
    return;
  FMonth = AValue;
  FOperationDate = 0;
}

void TsxMoneyOperationRow::SetDay(std::uint16_t AValue)
{
  if (AValue == FDay)
    return;
  FDay = AValue;
  FOperationDate = 0;
}

TDateTime TsxMoneyOperationRow::OperationDate() const
{
  if (FOperationDate != 0)
    return FOperationDate;
  if (FYear == 0 && FMonth == 0 && FDay == 0)
    return 0;
  int month = FMonth;
  int day = FDay;
  if (day == 0) {
    if (month == 0) {
      month = 12;
      day = 31;
    } else
      day = 1;
  }
  TDateTime date = 0;
  if (TsxDateRoutines::TryEncodeDate(FYear, month, day, date))
    FOperationDate = date;
  return FOperationDate;
}

// --- amounts -------------------------------------------------------------------------------

namespace {

constexpr int AmountCount = 5;

} // namespace

TsxCustomNode* TsxMoneyOperationRow::AmountNode(TsxOperationAmount AAmount) const
{
  using Col = TsxMoneyOperationsColumn;
  auto* owner = sxCachedCast<IsxMoneyOperationRowOwner>(OwnerGrid());
  if (!owner)
    return nullptr;
  Col column = Col::FactSumms;
  switch (AAmount) {
  case TsxOperationAmount::Sum:
    column = FIsPlan ? Col::PlanSumms : Col::FactSumms;
    break;
  case TsxOperationAmount::ChargeCurrencySum:
    column = Col::ChargeCurrencySums;
    break;
  case TsxOperationAmount::ChargeSum:
    column = Col::ChargeSums;
    break;
  case TsxOperationAmount::CommissCurrencySum:
    column = Col::CommissCurrencySums;
    break;
  case TsxOperationAmount::CommissSum:
    column = Col::CommissSums;
    break;
  }
  return owner->OperationNode(const_cast<TsxMoneyOperationRow*>(this), column);
}

double TsxMoneyOperationRow::Amount(TsxOperationAmount AAmount) const
{
  if (TsxCustomNode* node = AmountNode(AAmount))
    return node->Value();
  return FRare && FRare->DetachedAmounts ? FRare->DetachedAmounts[static_cast<int>(AAmount)] : 0.0;
}

void TsxMoneyOperationRow::SetAmount(TsxOperationAmount AAmount, double AValue)
{
  if (TsxCustomNode* node = AmountNode(AAmount)) {
    if (node->ValueType() == TsxNodeValueType::ndvText || node->Value() != AValue)
      node->SetValue(AValue);
    return;
  }
  TsxRareParts* rare = Rare(AValue != 0);
  if (!rare || (AValue == 0 && !rare->DetachedAmounts))
    return;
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
  if (FRare)
    FRare->TagList.reset();
}

// --- stored tag IDs ------------------------------------------------------------------------

// What the block holds after its header: Count IDs of 16 bytes each (the hexadecimal digits'
// bytes in the order they are written), or, with a Count of 0, the text as given.
struct TsxStoredTagIDs::TsxBlock
{
  std::uint32_t Count = 0;
  bool Capitals = false;
};

namespace {

constexpr std::size_t TagIDBytes = 16;
constexpr qsizetype TagIDTextLength = 38; // {8-4-4-4-12}
constexpr std::size_t TagBlockHeaderBytes = 8;
static_assert(sizeof(TsxStoredTagIDs) == sizeof(void*));

std::size_t TagBlockBytes(std::uint32_t ACount)
{
  return TagBlockHeaderBytes + (ACount == 0 ? sizeof(QByteArray) : ACount * TagIDBytes);
}

bool IsDashPosition(qsizetype AIndex)
{
  return AIndex == 9 || AIndex == 14 || AIndex == 19 || AIndex == 24;
}

// The value of a hexadecimal digit; -1 for another character. A letter sets ALetters to 1
// for a small one, 2 for a capital.
int HexValue(char AChar, int& ALetters)
{
  if (AChar >= '0' && AChar <= '9')
    return AChar - '0';
  if (AChar >= 'a' && AChar <= 'f') {
    ALetters = 1;
    return AChar - 'a' + 10;
  }
  if (AChar >= 'A' && AChar <= 'F') {
    ALetters = 2;
    return AChar - 'A' + 10;
  }
  return -1;
}

// How many IDs the text is made of, with the case of their letters; 0 when the text is
// anything else (then it is kept as text). Writes the IDs' bytes to ABytes when given.
std::uint32_t ParseTagIDs(const QByteArray& AText, bool& ACapitals, unsigned char* ABytes)
{
  const qsizetype size = AText.size();
  if (size < TagIDTextLength || (size + 1) % (TagIDTextLength + 1) != 0)
    return 0;
  const auto count = static_cast<std::uint32_t>((size + 1) / (TagIDTextLength + 1));
  const char* text = AText.constData();
  int letters = 0; // 0: none met yet, 1: small, 2: capitals
  for (std::uint32_t n = 0; n < count; ++n) {
    const char* id = text + n * (TagIDTextLength + 1);
    if (id[0] != '{' || id[TagIDTextLength - 1] != '}' || (n + 1 < count && id[TagIDTextLength] != ';'))
      return 0;
    std::size_t byte = n * TagIDBytes;
    for (qsizetype i = 1; i < TagIDTextLength - 1;) {
      if (IsDashPosition(i)) {
        if (id[i] != '-')
          return 0;
        ++i;
        continue;
      }
      int met = letters;
      const int hi = HexValue(id[i], met);
      if (met != letters && letters != 0)
        return 0;
      letters = met;
      const int lo = HexValue(id[i + 1], met);
      if (met != letters && letters != 0)
        return 0;
      letters = met;
      if (hi < 0 || lo < 0)
        return 0;
      if (ABytes)
        ABytes[byte] = static_cast<unsigned char>(hi * 16 + lo);
      ++byte;
      i += 2;
    }
  }
  ACapitals = letters != 1;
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
  const std::uint32_t count = ParseTagIDs(AValue, capitals, nullptr);
  void* memory = TsxNodeBlockPool::New(TagBlockBytes(count));
  auto* block = new (memory) TsxBlock{count, capitals};
  char* payload = static_cast<char*>(memory) + TagBlockHeaderBytes;
  if (count == 0)
    new (payload) QByteArray(AValue);
  else
    ParseTagIDs(AValue, capitals, reinterpret_cast<unsigned char*>(payload));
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
  const char* digits = FBlock->Capitals ? "0123456789ABCDEF" : "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const unsigned char*>(payload);
  QByteArray text(static_cast<qsizetype>(count) * (TagIDTextLength + 1) - 1, Qt::Uninitialized);
  char* out = text.data();
  for (std::uint32_t n = 0; n < count; ++n) {
    if (n > 0)
      *out++ = ';';
    *out++ = '{';
    for (qsizetype i = 1; i < TagIDTextLength - 1;) {
      if (IsDashPosition(i)) {
        *out++ = '-';
        ++i;
        continue;
      }
      const unsigned char byte = *bytes++;
      *out++ = digits[byte >> 4];
      *out++ = digits[byte & 0x0F];
      i += 2;
    }
    *out++ = '}';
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
