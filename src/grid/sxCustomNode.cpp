#include "grid/sxCustomNode.h"

#include <cstring>

#include "core/sxDataChangeStamp.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxFloatRoutines.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxNodeBlockPool.h"
#include "grid/sxNodeContainersEnumerator.h"
#include "grid/sxNodeSpanInfo.h"
#include "core/sxIThreadSafe.h"

#include <QDate>
#include <QLocale>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(sizeof(TsxCustomNode) <= 24, "a node must stay within 24 bytes: put rare parts in the side record");

namespace {

using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using NIS = TsxNodeInteractiveStates;
using DVO = TsxDecimalValueDisplayOption;

bool SameFloat(double A, double B)
{
  return sxFloatRoutines::SameFloat(A, B);
}

QDate DateOf(double AValue)
{
  return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(AValue)));
}

constexpr std::uint32_t InteractiveBits =
  TsxNodeInteractiveState{NIS::nisMouseOver, NIS::nisFocused, NIS::nisFocusedNodeIndicator}.ToBits();

} // namespace

TsxCustomNode::TsxCustomNode()
  : FText(nullptr),
    FValueType(static_cast<std::uint32_t>(NVT::ndvText)),
    FCalcType(static_cast<std::uint32_t>(NCT::ndcNone)),
    FState(0),
    FValueDisplayOptions(0),
    FVisible(1),
    FCanPaint(0),
    FReadonly(0),
    FEnabled(1),
    FInPaintArea(1),
    FHidden(0),
    FChanged(1),
    FParentValueDisplayOptions(1),
    FNeedRecalc(0),
    FIsCreated(1),
    FIsDestroyed(0),
    FHasSide(0),
    FInBlock(0),
    FColValueHandler(0),
    FColTextHandler(0),
    FLayerMark(0),
    FGroupLinked(0)
{}

void* TsxCustomNode::operator new(std::size_t ABytes)
{
  // The word naming the row, then the node (aligned as the heap aligns, less one word).
  auto* memory = static_cast<TsxCustomRow**>(::operator new(sizeof(TsxCustomRow*) + ABytes));
  *memory = nullptr;
  return memory + 1;
}

void TsxCustomNode::operator delete(void* AMemory) noexcept
{
  if (AMemory)
    ::operator delete(static_cast<TsxCustomRow**>(AMemory) - 1);
}

bool TsxCustomNode::LinkRow(TsxCustomRow* ARow)
{
  if (!ARow) {
    FHasRow = 0;
    return true;
  }
  auto* link = const_cast<TsxCustomRow**>(RowLink());
  if (FInBlock) {
    // The block's word names its row for every node of the block.
    if (*link != ARow)
      return false;
  } else
    *link = ARow;
  FHasRow = 1;
  return true;
}

TsxCustomNode::~TsxCustomNode()
{
  FIsDestroyed = 1;
  if (FHasSide && FHasRow)
    Row()->FreeNodeSide(this);
  FHasSide = 0;
  if (FHasRow && Row()->FreeingDetachedNodes()) {
    // The whole grid goes: the row empties its list afterwards and the columns let go of
    // every node without looking at them.
    LinkRow(nullptr);
    FColIndex = -1;
  } else {
    SetRow(nullptr);
    SetCol(nullptr);
  }
  DropText();
}

void TsxCustomNode::init(TsxCustomCol* ACol, TsxCustomRow* ARow)
{
  if (!FHasRow && FColIndex < 0 && ACol && ARow && LinkRow(ARow)) {
    // A fresh node has no old placement to undo: place it directly. Grids build millions
    // of nodes this way, so the general setters' look-ups are skipped.
    // Nodes are made in column order, so the node's place in its row names its column;
    // the column's own look-up runs only when the grid disagrees.
    const int place = ARow->AddNode(this);
    IsxVisualGrid* grid = ARow->OwnerGrid();
    FColIndex = grid && !ACol->IsDestroying() && grid->ColByIndex(place) == ACol ? place : ACol->GetIndex();
    FCanPaint = 1;
    return;
  }
  // The row first: the column is found through the row's grid.
  SetRow(ARow);
  SetCol(ACol);
}

void TsxCustomNode::endCreating()
{
  FIsCreated = 0;
}

void TsxCustomNode::Free()
{
  if (FInBlock)
    this->~TsxCustomNode();
  else
    delete this;
}

std::unique_ptr<TsxNodeSideRecord> TsxCustomNode::NewSideRecord() const
{
  return std::make_unique<TsxNodeSideRecord>();
}

TsxNodeSideRecord* TsxCustomNode::FindSide() const
{
  return Row()->FindNodeSide(this);
}

TsxNodeSideRecord& TsxCustomNode::EnsureSide()
{
  if (TsxNodeSideRecord* side = Side())
    return *side;
  if (!FHasRow) {
    // A node outside any row keeps nothing: hand out a scratch record.
    qWarning("TsxCustomNode: side record asked for a node without a row");
    static thread_local std::unique_ptr<TsxNodeSideRecord> scratch;
    scratch = std::make_unique<TsxNodeSideRecord>();
    return *scratch;
  }
  FHasSide = 1;
  return Row()->EnsureNodeSide(this);
}

// --- placement -------------------------------------------------------------------------

IsxVisualGrid* TsxCustomNode::OwnerGrid() const
{
  TsxCustomRow* row = Row();
  return row ? row->OwnerGrid() : nullptr;
}

TsxCustomCol* TsxCustomNode::Col() const
{
  TsxCustomRow* row = Row();
  if (FColIndex < 0 || !row)
    return nullptr;
  IsxVisualGrid* grid = row->OwnerGrid();
  return grid ? grid->ColByIndex(FColIndex) : nullptr;
}

void TsxCustomNode::SetRow(TsxCustomRow* ARow)
{
  TsxCustomRow* oldRow = Row();
  if (ARow == oldRow)
    return;
  if (FInBlock && ARow && (oldRow || *RowLink() != ARow)) {
    qWarning("TsxCustomNode: a node made in its row's block cannot move to another row");
    return;
  }
  if (oldRow && !ARow && !FIsDestroyed)
    LeavingRow();
  if (oldRow) {
    oldRow->RemoveNode(this, FColIndex);
    if (FHasSide) {
      if (ARow) {
        // The whole side record follows the node (a derived record keeps its own parts).
        if (std::unique_ptr<TsxNodeSideRecord> side = oldRow->TakeNodeSide(this))
          ARow->PutNodeSide(this, std::move(side));
      }
      oldRow->FreeNodeSide(this);
      FHasSide = ARow ? 1 : 0;
    }
  }
  if (ARow) {
    LinkRow(ARow);
    ARow->AddNode(this);
    FCanPaint = 1;
  } else {
    // A column reads its nodes from the rows: leaving the row is leaving the column.
    FColIndex = -1;
    LinkRow(nullptr);
  }
  DestroyIfOrphan();
}

void TsxCustomNode::SetCol(TsxCustomCol* ACol)
{
  TsxCustomCol* oldCol = Col();
  if (ACol == oldCol)
    return;
  if (ACol) {
    FColIndex = ACol->GetIndex();
    FCanPaint = 1;
  } else {
    FColIndex = -1;
    if (TsxCustomRow* row = Row()) {
      if (!FIsDestroyed)
        LeavingRow();
      IsxVisualGrid* grid = row->OwnerGrid();
      if (FHasSide) {
        row->FreeNodeSide(this);
        FHasSide = 0;
      }
      if (!(grid && grid->IsCleared()))
        row->RemoveNode(this);
      LinkRow(nullptr);
    }
  }
  DestroyIfOrphan();
}

void TsxCustomNode::DestroyIfOrphan()
{
  if (!FHasRow && FColIndex < 0 && !FIsDestroyed && !FIsCreated)
    Free();
}

int TsxCustomNode::RowIndex() const
{
  return FIsDestroyed || !FHasRow ? -1 : Row()->GetIndex();
}

// --- value and text --------------------------------------------------------------------

bool TsxCustomNode::NeedRecalc() const
{
  if (FIsDestroyed)
    return false;
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && grid->IsCleared())
    return false;
  // A value handler computes the value at every read.
  return FNeedRecalc || HasValueHandler();
}

double TsxCustomNode::RecalcNodesToSum()
{
  // Without a formula only a value handler computes the value.
  if (HasValueHandler()) {
    double value = ValueType() == NVT::ndvText ? 0.0 : FValue;
    if (auto handler = OnGetValue())
      handler(this, value);
    SetCalcValue(value);
    FNeedRecalc = 0;
    return value;
  }
  FNeedRecalc = 0;
  return CalcValue();
}

double TsxCustomNode::Value()
{
  if (FIsDestroyed || Spanned())
    return 0;
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && grid->IsCleared())
    return 0;
  double result;
  if (ValueType() == NVT::ndvText)
    result = 0;
  else if (ValueIsCalculated()) {
    if (NeedRecalc())
      RecalcNodesToSum();
    result = CalcValue();
  } else
    result = FValue;
  FNeedRecalc = 0;
  return result;
}

void TsxCustomNode::SetValue(double AValue)
{
  if (ValueType() == NVT::ndvText)
    SetValueType(NVT::ndvNumeric);
  // An integer node keeps the whole part, so it compares the whole part too.
  const double value = ValueType() == NVT::ndvInteger ? std::trunc(AValue) : AValue;
  if (SameFloat(value, FValue))
    return;
  const double old = FValue;
  FValue = value;
  StoredNumberChanged(old);
  // A number node keeps no text of its own: its text follows the value.
  TextChanged();
  ValueChanged();
}

double TsxCustomNode::CalcValue() const
{
  const TsxNodeSideRecord* side = Side();
  return side ? side->CalcValue : 0.0;
}

void TsxCustomNode::SetCalcValue(double AValue)
{
  if (SameFloat(AValue, CalcValue()))
    return;
  EnsureSide().CalcValue = AValue;
  // Worked out from the summands or a handler as the value is read: no change of the data.
  const sxDataChangeStamp::TsxDerived derived;
  CalcValueChanged();
}

void TsxCustomNode::ResetCalcValue()
{
  if (TsxNodeSideRecord* side = Side())
    side->CalcValue = 0;
  FNeedRecalc = 1;
}

void TsxCustomNode::CalcValueChanged()
{
  TsxCustomNode::ValueChanged();
}

QString TsxCustomNode::FormatOwnValue(double AValue)
{
  IsxVisualGrid* grid = OwnerGrid();
  return FormatNodeValue(AValue, ValueType(), ValueDisplayOptions(), grid ? grid->DisplaySettings() : nullptr);
}

bool TsxCustomNode::OwnText(QString& AText) const
{
  if (FIsDestroyed || FHasSide || FColValueHandler || FColTextHandler || ValueType() != NVT::ndvText)
    return false;
  AText = StoredTextString();
  return true;
}

QString TsxCustomNode::Text()
{
  if (FIsDestroyed || Spanned())
    return QString();
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && grid->IsCleared())
    return QString();
  QString text = ValueType() == NVT::ndvText ? StoredTextString() : FormatOwnValue(Value());
  const bool textHandler = HasTextHandler();
  if (textHandler)
    if (auto handler = OnGetText())
      handler(this, text);
  if (textHandler || HasValueHandler()) {
    TsxNodeSideRecord::TsxHandlers& handlers = EnsureSide().EnsureHandlers();
    if (handlers.DisplayText != text) {
      handlers.DisplayText = text;
      DisplayTextChanged();
    }
  }
  return text;
}

QString TsxCustomNode::StoredText()
{
  if (ValueType() == NVT::ndvText)
    return StoredTextString();
  return FormatOwnValue(FValue);
}

struct TsxNodeText
{
  std::uint32_t Length;
  char16_t Data[1];

  static std::size_t BytesFor(std::uint32_t ALength)
  {
    return offsetof(TsxNodeText, Data) + sizeof(char16_t) * std::max<std::uint32_t>(ALength, 1);
  }
  static TsxNodeText* Make(QStringView AText)
  {
    const auto length = static_cast<std::uint32_t>(AText.size());
    auto* text = static_cast<TsxNodeText*>(TsxNodeBlockPool::New(BytesFor(length)));
    text->Length = length;
    std::memcpy(text->Data, AText.utf16(), sizeof(char16_t) * length);
    return text;
  }
  static void Free(TsxNodeText* AText) { TsxNodeBlockPool::Delete(AText, BytesFor(AText->Length)); }
};

namespace {

// A short text (a day and month such as "15 мар", a small number) lives in the node's own
// eight bytes instead of a block of the pool: a big operations list has one per row. Blocks
// are aligned to 16 bytes, so a pointer's lowest bit is free to mark the short form: the
// first byte holds the mark and the length, the other seven one byte per character, ASCII
// as it is and the basic Cyrillic letters (U+0400 to U+047F) from 0x80 up.
constexpr std::size_t InlineTextMax = 7;
constexpr char16_t CyrillicFirst = 0x0400;

struct TsxInlineText
{
  unsigned char Bytes[8];
  bool IsInline() const { return Bytes[0] & 1u; }
  qsizetype Length() const { return Bytes[0] >> 1; }
  char16_t At(qsizetype AIndex) const
  {
    const unsigned char c = Bytes[AIndex + 1];
    return c < 0x80 ? char16_t(c) : char16_t(CyrillicFirst + (c - 0x80));
  }
};

TsxInlineText InlineOf(const TsxNodeText* AText)
{
  TsxInlineText result;
  std::memcpy(result.Bytes, &AText, sizeof(result.Bytes));
  return result;
}

// The text in the short form, or null when it does not fit.
TsxNodeText* ShortText(QStringView AText)
{
  if (AText.size() > static_cast<qsizetype>(InlineTextMax))
    return nullptr;
  TsxInlineText result{};
  result.Bytes[0] = static_cast<unsigned char>(AText.size() << 1 | 1u);
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i].unicode();
    if (c > 0 && c < 0x80)
      result.Bytes[i + 1] = static_cast<unsigned char>(c);
    else if (c >= CyrillicFirst && c < CyrillicFirst + 0x80)
      result.Bytes[i + 1] = static_cast<unsigned char>(0x80 + (c - CyrillicFirst));
    else
      return nullptr;
  }
  TsxNodeText* text = nullptr;
  std::memcpy(&text, result.Bytes, sizeof(result.Bytes));
  return text;
}

TsxNodeText* MakeText(QStringView AText)
{
  if (AText.isEmpty())
    return nullptr;
  if (TsxNodeText* text = ShortText(AText))
    return text;
  return TsxNodeText::Make(AText);
}

} // namespace

QString TsxCustomNode::StoredTextString() const
{
  if (ValueType() != NVT::ndvText || !FText)
    return QString();
  if (const TsxInlineText inlineText = InlineOf(FText); inlineText.IsInline()) {
    QString text(inlineText.Length(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
      text[i] = QChar(inlineText.At(i));
    return text;
  }
  return QString(reinterpret_cast<const QChar*>(FText->Data), FText->Length);
}

bool TsxCustomNode::StoredTextEquals(QStringView AText) const
{
  if (ValueType() != NVT::ndvText || !FText)
    return AText.isEmpty();
  if (const TsxInlineText inlineText = InlineOf(FText); inlineText.IsInline()) {
    if (AText.size() != inlineText.Length())
      return false;
    for (qsizetype i = 0; i < AText.size(); ++i)
      if (AText[i].unicode() != inlineText.At(i))
        return false;
    return true;
  }
  return AText == QStringView(FText->Data, FText->Length);
}

void TsxCustomNode::SetTextDirect(const QString& AText)
{
  DropText();
  FText = MakeText(AText);
}

void TsxCustomNode::DropText()
{
  if (ValueType() == NVT::ndvText && FText) {
    if (!InlineOf(FText).IsInline())
      TsxNodeText::Free(FText);
    FText = nullptr;
  }
}

void TsxCustomNode::SetText(const QString& AText)
{
  if (ValueType() != NVT::ndvText) {
    // A number node shows its value; a different text only marks it for repainting.
    if (AText != FormatOwnValue(FValue))
      TextChanged();
    return;
  }
  if (StoredTextEquals(AText))
    return;
  SetTextDirect(AText);
  // (An empty text needs no record of handlers: theirs starts empty.)
  if (TsxNodeSideRecord* side = Side(); side && (side->Handlers || !AText.isEmpty()))
    side->EnsureHandlers().DisplayText = AText;
  TextChanged();
}

void TsxCustomNode::SetValueType(TsxNodeValueType AValue)
{
  const NVT old = ValueType();
  if (AValue == old)
    return;
  if (old == NVT::ndvText && !FText && !FHasSide) {
    // A node without text and side record (every new node) has nothing to drop and spans
    // nothing: only the kind and the changed mark move.
    FValue = 0;
    FValueType = static_cast<std::uint32_t>(AValue);
    FChanged = 1;
    if (ValueIsCalculated())
      FNeedRecalc = 1;
    return;
  }
  // A computed value from before the change (a text node computes none) is not kept.
  if (ValueIsCalculated())
    FNeedRecalc = 1;
  if (old == NVT::ndvText) {
    DropText();
    FValue = 0;
  } else if (AValue == NVT::ndvText) {
    // A number node turned into a text node keeps the text of its value (none for 0).
    const double number = FValue;
    const QString text = number != 0 ? FormatOwnValue(number) : QString();
    FText = MakeText(text);
    FValueType = static_cast<std::uint32_t>(AValue);
    // It has no number any more: the totals it takes part in lose it.
    if (number != 0)
      StoredNumberChanged(number);
    SetChanged();
    return;
  }
  FValueType = static_cast<std::uint32_t>(AValue);
  SetChanged();
}

void TsxCustomNode::SetCalcType(TsxNodeValueCalcType AValue)
{
  const NCT old = CalcType();
  if (AValue == old)
    return;
  FCalcType = static_cast<std::uint32_t>(AValue);
  CalcTypeChanged(old, AValue);
  SetChanged();
}

void TsxCustomNode::SetValueDisplayOptions(TsxDecimalValueDisplayOptions AValue)
{
  if (AValue == ValueDisplayOptions())
    return;
  if (FParentValueDisplayOptions) {
    TsxDecimalValueDisplayOptions parent;
    if (Row())
      parent = parent + Row()->NodesValueDisplayOptions();
    if (TsxCustomCol* col = Col())
      parent = parent + col->NodesValueDisplayOptions();
    FValueDisplayOptions = parent.ToBits() & 0x3F;
  } else
    FValueDisplayOptions = AValue.ToBits() & 0x3F;
}

// --- handlers ----------------------------------------------------------------------------

TsxOnGetNodeValueEvent TsxCustomNode::OnGetValue() const
{
  if (FColValueHandler)
    if (TsxCustomCol* col = Col())
      return col->OnGetNodeValue();
  const TsxNodeSideRecord* side = Side();
  return side && side->Handlers ? side->Handlers->OnGetValue : TsxOnGetNodeValueEvent();
}

TsxOnGetNodeTextEvent TsxCustomNode::OnGetText() const
{
  if (FColTextHandler)
    if (TsxCustomCol* col = Col())
      return col->OnGetNodeText();
  const TsxNodeSideRecord* side = Side();
  return side && side->Handlers ? side->Handlers->OnGetText : TsxOnGetNodeTextEvent();
}

bool TsxCustomNode::FindValueHandler() const
{
  if (FColValueHandler)
    if (TsxCustomCol* col = Col())
      return col->HasNodeValueHandler();
  const TsxNodeSideRecord* side = FHasSide ? Side() : nullptr;
  return side && side->Handlers && side->Handlers->OnGetValue;
}

bool TsxCustomNode::FindTextHandler() const
{
  if (FColTextHandler)
    if (TsxCustomCol* col = Col())
      return col->HasNodeTextHandler();
  const TsxNodeSideRecord* side = FHasSide ? Side() : nullptr;
  return side && side->Handlers && side->Handlers->OnGetText;
}

void TsxCustomNode::SetOnGetValue(const TsxOnGetNodeValueEvent& AValue)
{
  const bool old = HasValueHandler();
  if (!old && !AValue)
    return;
  FColValueHandler = 0;
  if (AValue)
    EnsureSide().EnsureHandlers().OnGetValue = AValue;
  else if (TsxNodeSideRecord* side = Side(); side && side->Handlers)
    side->Handlers->OnGetValue = nullptr;
  ValueHandlerChanged();
}

void TsxCustomNode::SetOnGetText(const TsxOnGetNodeTextEvent& AValue)
{
  FColTextHandler = 0;
  if (AValue)
    EnsureSide().EnsureHandlers().OnGetText = AValue;
  else if (TsxNodeSideRecord* side = Side(); side && side->Handlers)
    side->Handlers->OnGetText = nullptr;
}

void TsxCustomNode::FollowColumnValueHandler(bool AValue)
{
  const bool old = HasValueHandler();
  if (TsxNodeSideRecord* side = Side(); side && side->Handlers)
    side->Handlers->OnGetValue = nullptr;
  FColValueHandler = AValue ? 1 : 0;
  if (old || HasValueHandler())
    ValueHandlerChanged();
}

void TsxCustomNode::FollowColumnTextHandler(bool AValue)
{
  if (TsxNodeSideRecord* side = Side(); side && side->Handlers)
    side->Handlers->OnGetText = nullptr;
  FColTextHandler = AValue ? 1 : 0;
}

// --- change hooks -----------------------------------------------------------------------

void TsxCustomNode::TextChanged()
{
  if (FIsDestroyed)
    return;
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->IsReloaded())
    return;
  SetChanged();
  if (ValueType() == NVT::ndvText)
    grid->NodeValueChanged(ColIndex(), RowIndex());
}

void TsxCustomNode::ValueChanged()
{
  if (FIsDestroyed)
    return;
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->IsReloaded())
    return;
  SetChanged();
  if (ValueType() != NVT::ndvText)
    grid->NodeValueChanged(ColIndex(), RowIndex());
}

void TsxCustomNode::DisplayTextChanged()
{
  // A text worked out again is no change of the data: reading a node's text (a save printing
  // it) leaves the stamp where it stands.
  IsxVisualGrid* grid = OwnerGrid();
  if (!(grid && grid->IsCleared()))
    MarkForRepaint();
}

void TsxCustomNode::SetNeedRecalc(bool AValue)
{
  IsxVisualGrid* grid = OwnerGrid();
  // A node already marked stale stays stale whatever the layers above add to NeedRecalc:
  // every summand joining a group asks this of its summary, so the mark answers first.
  if (AValue && FNeedRecalc && !FIsDestroyed && !(grid && grid->IsCleared()))
    return;
  if (AValue == NeedRecalc())
    return;
  FNeedRecalc = AValue ? 1 : 0;
  if (AValue && !(grid && grid->IsReloaded()))
    RecalcRequested();
}

void TsxCustomNode::SetState(TsxNodeInteractiveState AValue)
{
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->IsCleared())
    return;
  std::uint32_t bits = AValue.ToBits();
  // A hidden node is never hovered or focused.
  if (bits != FState && (bits & InteractiveBits) && Hidden())
    bits &= ~InteractiveBits;
  if (bits == FState)
    return;
  const TsxNodeInteractiveState old = State();
  FState = bits;
  const TsxNodeInteractiveState now = State();
  if (now.Contains(NIS::nisFocused) && !old.Contains(NIS::nisFocused))
    grid->SetFocusedNode(ColIndex(), RowIndex());
  if (now.Contains(NIS::nisMouseOver) && !old.Contains(NIS::nisMouseOver))
    grid->SetMouseOverNode(ColIndex(), RowIndex());
  StateChanged();
}

void TsxCustomNode::StateChanged()
{
  SetChanged();
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsNonInteractive())
    grid->NodeStateChanged(ColIndex(), RowIndex());
}

// --- switches ---------------------------------------------------------------------------

bool TsxCustomNode::Visible() const
{
  if (!FVisible || !Row())
    return false;
  TsxCustomCol* col = Col();
  return col && !col->IsHidden() && !Row()->IsHidden();
}

void TsxCustomNode::SetVisible(bool AValue)
{
  if (AValue == bool(FVisible))
    return;
  FVisible = AValue ? 1 : 0;
  Realign();
  SetChanged();
}

bool TsxCustomNode::Hidden()
{
  const bool hidden = !Visible();
  if (hidden != bool(FHidden)) {
    FHidden = hidden ? 1 : 0;
    SetChanged();
  }
  return hidden;
}

bool TsxCustomNode::Enabled() const
{
  if (!FEnabled)
    return false;
  if (Row() && !Row()->Enabled())
    return false;
  TsxCustomCol* col = Col();
  return !(col && !col->Enabled());
}

void TsxCustomNode::SetEnabled(bool AValue)
{
  if (AValue == bool(FEnabled))
    return;
  FEnabled = AValue ? 1 : 0;
  Repaint();
}

bool TsxCustomNode::Readonly() const
{
  if (FReadonly || !Enabled())
    return true;
  if (Row() && Row()->Readonly())
    return true;
  TsxCustomCol* col = Col();
  return col && col->Readonly();
}

bool TsxCustomNode::IsEditable() const
{
  return !NodeType().Contains(TsxNodeTypes::ndtHeader) && !Readonly() && Enabled();
}

TsxNodeType TsxCustomNode::NodeType() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid ? grid->GetNodesType(ColIndex(), RowIndex()) : TsxNodeType();
}

bool TsxCustomNode::IsHeaderNode() const
{
  // Asked for every node of a row joining a group: read from the row and the column, which
  // alone give a node the header mark, without working out the node's whole type.
  IsxVisualGrid* grid = Row() ? Row()->OwnerGrid() : nullptr;
  if (!grid)
    return false;
  if (Row()->IsHeader())
    return true;
  // (What Col() answers, the grid being known.)
  const TsxCustomCol* col = FColIndex >= 0 ? grid->ColByIndex(FColIndex) : nullptr;
  return col && col->IsHeader();
}

void TsxCustomNode::Repaint()
{
  SetChanged();
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsNonInteractive()) {
    Paint();
    SetChangesApplyed();
  }
}

void TsxCustomNode::SetChanged()
{
  sxDataChangeStamp::Bump();
  MarkForRepaint();
}

void TsxCustomNode::MarkForRepaint()
{
  if (!FChanged) {
    FChanged = 1;
    TellGridOfChange();
  }
  // (Only a node with a side record takes part in a span.)
  if (!FIsDestroyed && FHasSide && Spanned()) {
    IsxVisualGrid* grid = OwnerGrid();
    if (!(grid && grid->IsCleared()))
      if (TsxCustomNode* spanning = FocusOnNode(); spanning && spanning != this)
        spanning->SetChangedBySpan();
  }
}

void TsxCustomNode::TellGridOfChange()
{
  if (FIsDestroyed || FIsCreated || !Row())
    return;
  if (IsxVisualGrid* grid = Row()->OwnerGrid(); grid && !grid->IsReloaded())
    grid->NodeNeedsRepaint(this);
}

bool TsxCustomNode::IsInPaintedArea()
{
  if (FIsDestroyed || FIsCreated)
    return false;
  TsxCustomCol* col = Col();
  const bool inArea = col && Row() && col->IsInPaintedArea() && Row()->IsInPaintedArea();
  if (inArea != bool(FInPaintArea)) {
    FInPaintArea = inArea ? 1 : 0;
    FChanged = 1;
  }
  return inArea;
}

bool TsxCustomNode::NeedRepaint()
{
  IsInPaintedArea();
  TsxCustomCol* col = Col();
  return FChanged || (col && col->Changed()) || (Row() && Row()->Changed()) || CacheRect().left() < 0 || NeedRecalc();
}

// --- formatting -------------------------------------------------------------------------

QString TsxCustomNode::FormatNodeValue(double AValue, TsxNodeValueType AValueType,
                                       TsxDecimalValueDisplayOptions AOptions,
                                       TsxDisplaySettingsController* AController)
{
  if ((AOptions.Contains(DVO::ndoHideZero) && SameFloat(AValue, 0)) ||
      (AOptions.Contains(DVO::ndoHideOne) && SameFloat(AValue, 1)))
    return QString();
  const bool plus = AOptions.Contains(DVO::ndoShowPositiveSign) && AValue > 0;
  QString text;
  switch (AValueType) {
  case NVT::ndvNumeric:
    text = AValue == 0   ? QStringLiteral("0")
           : AValue == 1 ? QStringLiteral("1")
                         : TsxDisplaySettingsController::FormatValue(AController, AValue);
    if (plus)
      text.prepend(QLatin1Char('+'));
    break;
  case NVT::ndvInteger:
    text = AValue == 0   ? QStringLiteral("0")
           : AValue == 1 ? QStringLiteral("1")
                         : QString::number(sxFloatRoutines::TruncToInt64(AValue));
    if (plus)
      text.prepend(QLatin1Char('+'));
    break;
  case NVT::ndvDate: text = DateOf(AValue).toString(QStringLiteral("dd.MM.yyyy")); break;
  case NVT::ndvMonthDay: text = DateOf(AValue).toString(QStringLiteral("dd.MM")); break;
  case NVT::ndvQuote:
    text = AValue == 0 ? QStringLiteral("0") : AValue == 1 ? QStringLiteral("1") : sxFloatRoutines::FormatQuote(AValue);
    if (plus)
      text.prepend(QLatin1Char('+'));
    break;
  default: text = QLocale().toString(AValue, 'f', 0); break;
  }
  if (AOptions.Contains(DVO::ndoPercentSign))
    text.append(QLatin1Char('%'));
  return text;
}

// --- spans ------------------------------------------------------------------------------

TsxNodeSideRecord::TsxNodeSideRecord() = default;
TsxNodeSideRecord::~TsxNodeSideRecord() = default;
TsxNodeSideRecord::TsxNodeSideRecord(TsxNodeSideRecord&&) noexcept = default;
TsxNodeSideRecord& TsxNodeSideRecord::operator=(TsxNodeSideRecord&&) noexcept = default;

TsxNodeSideRecord::TsxHandlers& TsxNodeSideRecord::EnsureHandlers()
{
  if (!Handlers)
    Handlers = std::make_unique<TsxHandlers>();
  return *Handlers;
}

namespace {

// The next displayed, not hidden containers after AFrom in display order, at most ACount.
template <typename TContainer, typename TGetter>
std::vector<TContainer*> NextFocusableContainers(const TContainer* AFrom, int ACount, int ATotal, TGetter AGet)
{
  std::vector<std::pair<int, TContainer*>> found;
  const int from = AFrom->VisualIndex();
  for (int i = 0; i < ATotal; ++i) {
    TContainer* c = AGet(i);
    if (c && c != AFrom && c->VisualIndex() > from && !c->Hidden())
      found.emplace_back(c->VisualIndex(), c);
  }
  const auto count = std::min<std::size_t>(found.size(), static_cast<std::size_t>(std::max(0, ACount)));
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count), found.end(),
                    [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<TContainer*> result;
  result.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    result.push_back(found[i].second);
  return result;
}

} // namespace

TsxNodeSpanInfo* TsxCustomNode::NodeSpanInfo() const
{
  if (!FHasSide)
    return nullptr;
  TsxNodeSideRecord* side = Side();
  return side ? side->NodeSpanInfo.get() : nullptr;
}

TsxNodeSpanInfo& TsxCustomNode::EnsureSpanInfo()
{
  TsxNodeSideRecord& side = EnsureSide();
  if (!side.NodeSpanInfo)
    side.NodeSpanInfo = std::make_unique<TsxNodeSpanInfo>(this);
  return *side.NodeSpanInfo;
}

void TsxCustomNode::FreeSpanInfo()
{
  if (!FHasSide)
    return;
  if (TsxNodeSideRecord* side = Side())
    side->NodeSpanInfo.reset();
}

int TsxCustomNode::ColSpan() const
{
  const TsxNodeSpanInfo* info = NodeSpanInfo();
  return info ? info->FColSpan : 0;
}

int TsxCustomNode::RowSpan() const
{
  const TsxNodeSpanInfo* info = NodeSpanInfo();
  return info ? info->FRowSpan : 0;
}

void TsxCustomNode::SetColSpan(int AValue)
{
  WriteSpan(AValue, false);
}
void TsxCustomNode::SetRowSpan(int AValue)
{
  WriteSpan(AValue, true);
}

TsxCustomNode* TsxCustomNode::SpannedByNode() const
{
  TsxCustomNode* self = const_cast<TsxCustomNode*>(this);
  if (!FHasSide)
    return self;
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && grid->IsCleared())
    return self;
  TsxCustomCol* col = Col();
  if (!col || col->VisualIndex() == -1)
    return self;
  const TsxNodeSpanInfo* info = NodeSpanInfo();
  if (Row() && Row()->VisualIndex() != -1 && info && info->SpannedBy() && info->SpannedBy()->Visible())
    return info->SpannedBy();
  return self;
}

void TsxCustomNode::SetSpannedByNode(TsxCustomNode* AValue)
{
  if (AValue == SpannedByNode())
    return;
  if (AValue == this)
    AValue = nullptr;
  TsxNodeSpanInfo* info = NodeSpanInfo();
  if (!info && AValue)
    info = &EnsureSpanInfo();
  if (info)
    info->SetSpannedBy(AValue);
  SetChanged();
}

bool TsxCustomNode::Spanned() const
{
  if (!FHasSide || FIsDestroyed)
    return false;
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && grid->IsCleared())
    return false;
  return SpannedByNode() != this;
}

void TsxCustomNode::SetSpanned(bool AValue)
{
  if (AValue || !Spanned())
    return;
  TsxCustomNode* spanning = SpannedByNode();
  SetSpannedByNode(nullptr);
  spanning->Realign();
}

bool TsxCustomNode::SpannedHorz() const
{
  return Spanned() && SpannedByNode()->ColSpan() != 0;
}
bool TsxCustomNode::SpannedVert() const
{
  return Spanned() && SpannedByNode()->RowSpan() != 0;
}

TsxCustomNode* TsxCustomNode::SpanHorzTillNode() const
{
  const TsxNodeSpanInfo* info = NodeSpanInfo();
  if (info && info->FSpanHorzTillNode && info->FSpanHorzTillNode->Visible())
    return info->FSpanHorzTillNode;
  return const_cast<TsxCustomNode*>(this);
}

TsxCustomNode* TsxCustomNode::SpanVertTillNode() const
{
  const TsxNodeSpanInfo* info = NodeSpanInfo();
  if (info && info->FSpanVertTillNode && info->FSpanVertTillNode->Visible())
    return info->FSpanVertTillNode;
  return const_cast<TsxCustomNode*>(this);
}

bool TsxCustomNode::SpanWriteRefused(bool AForRows) const
{
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || FIsDestroyed)
    return true;
  if (AForRows ? !Row() : !Col())
    return true;
  return !grid->IsCleared() && SpannedByNode() != this;
}

void TsxCustomNode::WriteSpan(int AValue, bool AForRows)
{
  if (SpanWriteRefused(AForRows)) {
    // A refused write lets go of span data that has nothing else to keep: a covered node
    // thereby forgets its coverer until that one realigns.
    if (NodeSpanInfo() && ((AForRows ? ColSpan() : RowSpan()) == 0 || FIsDestroyed))
      FreeSpanInfo();
    return;
  }
  const int value = AValue & 0xFF;
  const int current = AForRows ? RowSpan() : ColSpan();
  if (value == current)
    return;
  const int other = AForRows ? ColSpan() : RowSpan();
  if (value != 0 || other != 0) {
    TsxNodeSpanInfo& info = EnsureSpanInfo();
    if (!OwnerGrid()->IsNonInteractive()) {
      TsxCustomNode* till = WalkSpan(current, value, AForRows);
      (AForRows ? info.FSpanVertTillNode : info.FSpanHorzTillNode) = till;
    } else if (value < current) {
      // No walk while the grid is non-interactive: the covered nodes are let go now and the
      // ones still inside are covered again at the next realignment.
      info.ReleaseCovered();
    }
    (AForRows ? info.FRowSpan : info.FColSpan) = static_cast<std::uint8_t>(value);
  } else {
    FreeSpanInfo(); // the covered nodes forget this one with it
  }
  SetChanged();
}

TsxCustomNode* TsxCustomNode::WalkSpan(int AOld, int ANew, bool AForRows)
{
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->IsCleared())
    return nullptr;
  TsxCustomCol* col = Col();
  if (!col || col->VisualIndex() == -1 || !Row())
    return nullptr;
  if (AForRows && Row()->VisualIndex() == -1)
    return nullptr;
  // The grid's item locks (rows, then columns) hold for the length of the walk.
  IsxThreadSafe* locks = dynamic_cast<IsxThreadSafe*>(grid);
  std::optional<TsxItemsLockGuard<IsxThreadSafe>> lock;
  if (locks)
    lock.emplace(*locks);
  const int steps = std::max(AOld, ANew);
  TsxCustomNode* result = nullptr;
  auto visit = [&](int i, TsxCustomNode* AMember) {
    if (!AMember)
      return;
    if (i < ANew) {
      AMember->SetSpannedByNode(this);
      result = AMember;
    } else {
      AMember->SetSpannedByNode(nullptr);
      result = nullptr;
    }
  };
  // The walk follows the grid's display order: the next container that is not hidden, as
  // far as the last displayed one.
  if (TsxCustomNodeContainersEnumerator* walker = AForRows ? grid->GetRowEnumerator() : grid->GetColEnumerator()) {
    const int colIndex = ColIndex();
    const int rowIndex = RowIndex();
    TsxCustomNodeContainer* c = walker->NextFocusableContainer(AForRows ? static_cast<TsxCustomNodeContainer*>(Row())
                                                                        : static_cast<TsxCustomNodeContainer*>(col));
    for (int i = 0; c && i < steps; ++i) {
      visit(i, AForRows ? c->GetNode(colIndex) : grid->GetGridNode(c->GetIndex(), rowIndex));
      c = walker->NextFocusableContainer(c);
    }
    return result;
  }
  // A grid without walkers (below the navigated layer) orders its containers by their
  // visual indexes.
  if (AForRows) {
    const int colIndex = ColIndex();
    const auto rows = NextFocusableContainers<TsxCustomRow>(Row(), steps, grid->RowCount(),
                                                            [grid](int i) { return grid->RowByIndex(i); });
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
      visit(i, rows[i]->GetNode(colIndex));
  } else {
    const int rowIndex = RowIndex();
    const auto cols = NextFocusableContainers<TsxCustomCol>(col, steps, grid->ColCount(),
                                                            [grid](int i) { return grid->ColByIndex(i); });
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
      visit(i, grid->GetGridNode(cols[i]->GetIndex(), rowIndex));
  }
  return result;
}

void TsxCustomNode::Realign()
{
  if (!FHasSide)
    return;
  TsxNodeSpanInfo* info = NodeSpanInfo();
  if (!info)
    return;
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && grid->IsCleared()) {
    FreeSpanInfo();
    return;
  }
  if (!Visible())
    return;
  if (info->FColSpan != 0)
    info->FSpanHorzTillNode = WalkSpan(info->FColSpan, info->FColSpan, false);
  if (info->FRowSpan != 0)
    info->FSpanVertTillNode = WalkSpan(info->FRowSpan, info->FRowSpan, true);
}
