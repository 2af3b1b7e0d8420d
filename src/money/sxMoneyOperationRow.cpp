#include "money/sxMoneyOperationRow.h"

#include "core/sxCachedCast.h"
#include "core/sxDateRoutines.h"
#include "grid/sxCustomNode.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeBlockPool.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxTags.h"

// The row pool hands rows out in steps of 16 bytes, and a big list holds 150,000 of them:
// a field more that crosses the next step costs 2.4 MB.
static_assert(sizeof(TsxMoneyOperationRow) <= 336, "an operation row must stay within 336 bytes");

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
    rare->TagIDs = AValue;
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
