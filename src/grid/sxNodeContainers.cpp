#include "grid/sxNodeContainers.h"

#include "core/sxGUIDRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeBlockPool.h"
#include "grid/sxNodeSpanInfo.h"

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using NDT = TsxNodeTypes;

QRect MakeRect(int ALeft, int ATop, int ARight, int ABottom)
{
  return QRect(QPoint(ALeft, ATop), QSize(ARight - ALeft, ABottom - ATop));
}
int RightOf(const QRect& R)
{
  return R.x() + R.width();
}
int BottomOf(const QRect& R)
{
  return R.y() + R.height();
}

bool IsHeaderNode(TsxCustomNode* ANode)
{
  return ANode->NodeType().Contains(NDT::ndtHeader);
}

} // namespace

// --- TsxListOfNodes -------------------------------------------------------------------

namespace {

constexpr std::size_t MappedListBytes = 64 * 1024;
// Short lists (a summed node's summaries, a summary's first summands) live in the node
// block pool: millions of them, each a few pointers.
constexpr std::size_t PooledListBytes = 512;

std::size_t PageRounded(std::size_t ABytes)
{
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (ABytes + page - 1) / page * page;
}

} // namespace

TsxListOfNodes::~TsxListOfNodes()
{
  FreeStorage();
}

void TsxListOfNodes::FreeStorage()
{
  if (FExternal || !FItems)
    return;
  const std::size_t bytes = FCapacity * sizeof(TsxCustomNode*);
  if (FMapped)
    munmap(FItems, PageRounded(bytes));
  else if (bytes <= PooledListBytes)
    TsxNodeBlockPool::Delete(FItems, bytes);
  else
    std::free(FItems);
}

void TsxListOfNodes::Grow(std::uint32_t AMin)
{
  // Short lists (a row gaining a node for a new column) grow by exactly what is needed;
  // long ones (a column gaining a node per row) by half again.
  const std::uint32_t capacity = FCapacity < 64 ? AMin : std::max<std::uint32_t>(AMin, FCapacity + FCapacity / 2);
  SetCapacity(static_cast<int>(capacity));
}

void TsxListOfNodes::SetCapacity(int ACapacity)
{
  if (ACapacity <= static_cast<int>(FCapacity))
    return;
  const std::size_t oldBytes = FCapacity * sizeof(TsxCustomNode*);
  std::size_t bytes = static_cast<std::size_t>(ACapacity) * sizeof(TsxCustomNode*);
  TsxCustomNode** items = nullptr;
  bool mapped = false;
  if (bytes >= MappedListBytes) {
    bytes = PageRounded(bytes);
    mapped = true;
    void* memory;
    if (FMapped && !FExternal)
      memory = mremap(FItems, PageRounded(oldBytes), bytes, MREMAP_MAYMOVE);
    else {
      memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (memory != MAP_FAILED && FCount)
        std::memcpy(memory, FItems, FCount * sizeof(TsxCustomNode*));
      if (memory != MAP_FAILED)
        FreeStorage();
    }
    if (memory == MAP_FAILED)
      throw std::bad_alloc();
    items = static_cast<TsxCustomNode**>(memory);
#ifdef MADV_POPULATE_WRITE
    // The new part is written to next, one node at a time: fault it in with one call
    // rather than a page at a time (a hint; an older system simply declines).
    const std::size_t page = PageRounded(1);
    const std::size_t filled = FCount * sizeof(TsxCustomNode*) / page * page;
    if (bytes > filled)
      madvise(static_cast<char*>(memory) + filled, bytes - filled, MADV_POPULATE_WRITE);
#endif
  } else if (FExternal || bytes <= PooledListBytes || oldBytes <= PooledListBytes) {
    // New storage, the nodes copied over, the old storage freed (when it was ours).
    items = static_cast<TsxCustomNode**>(bytes <= PooledListBytes ? TsxNodeBlockPool::New(bytes) : std::malloc(bytes));
    if (!items)
      throw std::bad_alloc();
    if (FCount)
      std::memcpy(items, FItems, FCount * sizeof(TsxCustomNode*));
    FreeStorage();
  } else {
    items = static_cast<TsxCustomNode**>(std::realloc(FItems, bytes));
    if (!items)
      throw std::bad_alloc();
  }
  FItems = items;
  FCapacity = static_cast<std::uint32_t>(bytes / sizeof(TsxCustomNode*));
  FExternal = 0;
  FMapped = mapped ? 1 : 0;
}

void TsxListOfNodes::UseStorage(TsxCustomNode** AStorage, int ACapacity)
{
  if (FCount != 0 || !AStorage)
    return;
  FreeStorage();
  FItems = AStorage;
  FCapacity = static_cast<std::uint32_t>(ACapacity);
  FExternal = 1;
}

int TsxListOfNodes::Add(TsxCustomNode* ANode)
{
  if (FCount == FCapacity)
    Grow(FCount + 1);
  FItems[FCount] = ANode;
  return static_cast<int>(FCount++);
}

void TsxListOfNodes::Delete(int AIndex)
{
  if (AIndex < 0 || static_cast<std::uint32_t>(AIndex) >= FCount)
    return;
  std::memmove(FItems + AIndex, FItems + AIndex + 1, (FCount - AIndex - 1) * sizeof(TsxCustomNode*));
  --FCount;
}

int TsxListOfNodes::IndexOf(const TsxCustomNode* ANode, int AHint) const
{
  if (AHint >= 0 && static_cast<std::uint32_t>(AHint) < FCount && FItems[AHint] == ANode)
    return AHint;
  for (std::uint32_t i = 0; i < FCount; ++i)
    if (FItems[i] == ANode)
      return static_cast<int>(i);
  return -1;
}

bool TsxListOfNodes::Remove(const TsxCustomNode* ANode, int AHint)
{
  const int index = IndexOf(ANode, AHint);
  if (index < 0)
    return false;
  Delete(index);
  return true;
}

void TsxListOfNodes::Clear()
{
  FCount = 0;
}

void TsxListOfNodes::AppendItems(const TsxListOfNodes* AList)
{
  if (!AList || AList->FCount == 0)
    return;
  const std::uint32_t both = FCount + AList->FCount;
  if (FCapacity < both)
    SetCapacity(static_cast<int>(both + 16));
  for (std::uint32_t i = AList->FCount; i-- > 0;)
    FItems[FCount++] = AList->FItems[i];
}

// --- TsxBoundsSimpleClass --------------------------------------------------------------

void TsxBoundsSimpleClass::Apply(const QRect& AValue)
{
  Top = static_cast<std::int16_t>(AValue.top());
  Left = static_cast<std::int16_t>(AValue.left());
  Bottom = static_cast<std::int16_t>(BottomOf(AValue));
  Right = static_cast<std::int16_t>(RightOf(AValue));
}

// --- TsxCustomNodeContainer ------------------------------------------------------------

TsxCustomNodeContainer::TsxCustomNodeContainer() = default;

TsxCustomNodeContainer::~TsxCustomNodeContainer()
{
  BeginDestroy();
  if (FOwnsNodes)
    for (int i = FNodes.Count() - 1; i >= 0; --i)
      if (TsxCustomNode* node = FNodes.GetNode(i))
        node->Free();
  FNodes.Clear();
  FOwnerGrid = nullptr;
}

void TsxCustomNodeContainer::BeginDestroy()
{
  if (FIsDestroying)
    return;
  FIsDestroying = true;
  if (FExtras) {
    if (FExtras->OnDestroy) {
      try {
        FExtras->OnDestroy(this);
      } catch (...) {
        sxNotificator::LogCurrentException(QStringLiteral("Container destroy error: "));
      }
    }
    FExtras->AccumulationTargets.clear();
    FExtras->AggregationKinds.clear();
  }
}

TsxCustomNodeContainer::TsxContainerExtras& TsxCustomNodeContainer::Extras()
{
  if (!FExtras)
    FExtras = std::make_unique<TsxContainerExtras>();
  return *FExtras;
}

void TsxCustomNodeContainer::InitContainer(IsxVisualGrid* AOwnerGrid)
{
  FIsStillCreating = true;
  if (FExtras) {
    FExtras->AccumulationTargets.clear();
    FExtras->AggregationKinds.clear();
    FExtras->OnDestroy = nullptr;
    FExtras->OnResized = nullptr;
  }
  FReadonly = false;
  FVisible = true;
  FEnabled = true;
  FID = QUuid::createUuid();
  FNodesValueType = NVT::ndvUnknown;
  FNodesCalcType = NCT::ndcNone;
  FNodesValueDisplayOptions = TsxDecimalValueDisplayOptions();
  // Joining the grid gives the container its nodes (the grid's after-add step).
  SetOwnerGrid(AOwnerGrid);
  SetChanged();
  FValuesChanged = false;
}

void TsxCustomNodeContainer::SetOwnerGrid(IsxVisualGrid* AValue)
{
  if (AValue == FOwnerGrid)
    return;
  if (!sxSoftCheck(!FOwnerGrid, "TsxCustomNodeContainer::SetOwnerGrid: the container belongs to another grid"))
    return;
  FOwnerGrid = AValue;
  if (AValue)
    OwnerGridSet();
}

void TsxCustomNodeContainer::SetID(const QUuid& AValue)
{
  const QUuid old = std::exchange(FID, AValue);
  if (FOwnerGrid && old != AValue)
    FOwnerGrid->ContainerIDChanged(this, old); // the grid's identity index follows
}

QString TsxCustomNodeContainer::IDtext() const
{
  return sxGUIDRoutines::GUIDToText(FID);
}

void TsxCustomNodeContainer::DoShow()
{
  SetPositionInvalidated();
}

void TsxCustomNodeContainer::DoHide()
{
  SetPositionInvalidated();
}

bool TsxCustomNodeContainer::IsHidden() const
{
  return !FVisible || FIsStillCreating || FIsDestroying;
}

void TsxCustomNodeContainer::SetVisible(bool AValue)
{
  if (AValue == FVisible)
    return;
  FVisible = AValue;
  if (AValue)
    DoShow();
  else
    DoHide();
}

void TsxCustomNodeContainer::SetEnabled(bool AValue)
{
  if (AValue == FEnabled)
    return;
  FEnabled = AValue;
  SetChanged();
}

void TsxCustomNodeContainer::SetReadonly(bool AValue)
{
  if (AValue == FReadonly)
    return;
  FReadonly = AValue;
  SetChanged();
}

void TsxCustomNodeContainer::SetValuesChanged()
{
  SetChanged();
  FValuesChanged = true;
}

void TsxCustomNodeContainer::Resized(int AOldSize, int ANewSize)
{
  if (FExtras && FExtras->OnResized)
    FExtras->OnResized(this, AOldSize, ANewSize);
}

QString TsxCustomNodeContainer::GetTitleText()
{
  TsxCustomNode* node = GetNode(0);
  return node ? node->Text() : QString();
}

QString TsxCustomNodeContainer::UserDefinedTitle()
{
  return StoredTitle();
}

QString TsxCustomNodeContainer::StoredTitle()
{
  TsxCustomNode* node = GetNode(0);
  return node ? node->StoredText() : QString();
}

void TsxCustomNodeContainer::SetTitle(const QString& AValue)
{
  TsxCustomNode* node = GetNode(0);
  if (!node)
    return;
  if (node->ValueType() != NVT::ndvText)
    node->SetValueType(NVT::ndvText);
  if (node->StoredText() == AValue)
    return;
  TitleChanging();
  try {
    node->SetText(AValue);
  } catch (...) {
    TitleChanged();
    throw;
  }
  TitleChanged();
}

double TsxCustomNodeContainer::GetValuesSum()
{
  double sum = 0;
  for (int i = 0; i < FNodes.Count(); ++i) {
    TsxCustomNode* node = FNodes[i];
    if (!node->Visible() || node->CalcType() == NCT::ndcRowSummary || node->ValueType() == NVT::ndvDate ||
        IsHeaderNode(node))
      continue;
    sum += node->Value();
  }
  return sum;
}

bool TsxCustomNodeContainer::IsInPaintedArea()
{
  if (!FOwnerGrid)
    return false;
  const QRect C = FOwnerGrid->GetClientRect();
  const QRect R = FOwnerGrid->GetOuterRectOf(this);
  const int H = FOwnerGrid->GetHeight();
  const int W = FOwnerGrid->GetWidth();
  return R.top() <= H - C.top() && R.left() <= W - C.left() && RightOf(R) > -C.left() && BottomOf(R) >= -C.top();
}

void TsxCustomNodeContainer::SetNodesValueType(TsxNodeValueType AValue)
{
  FNodesValueType = AValue;
  for (int i = FNodes.Count() - 1; i >= 0; --i) {
    TsxCustomNode* node = FNodes[i];
    if (AValue == NVT::ndvText || !IsHeaderNode(node))
      node->SetValueType(AValue);
  }
}

void TsxCustomNodeContainer::SetNodesCalcType(TsxNodeValueCalcType AValue)
{
  FNodesCalcType = AValue;
  for (int i = FNodes.Count() - 1; i >= 0; --i)
    if (!IsHeaderNode(FNodes[i]))
      FNodes[i]->SetCalcType(AValue);
}

void TsxCustomNodeContainer::SetNodesValueDisplayOptions(TsxDecimalValueDisplayOptions AValue)
{
  FNodesValueDisplayOptions = AValue;
  for (int i = FNodes.Count() - 1; i >= 0; --i)
    if (!IsHeaderNode(FNodes[i]))
      FNodes[i]->SetValueDisplayOptions(AValue);
}

TsxOnGetNodeValueEvent TsxCustomNodeContainer::OnGetNodeValue() const
{
  return FExtras ? FExtras->OnGetNodeValue : TsxOnGetNodeValueEvent();
}

TsxOnGetNodeTextEvent TsxCustomNodeContainer::OnGetNodeText() const
{
  return FExtras ? FExtras->OnGetNodeText : TsxOnGetNodeTextEvent();
}

bool TsxCustomNodeContainer::HasNodeValueHandler() const
{
  return FExtras && FExtras->OnGetNodeValue;
}

bool TsxCustomNodeContainer::HasNodeTextHandler() const
{
  return FExtras && FExtras->OnGetNodeText;
}

void TsxCustomNodeContainer::SetOnGetNodeValue(const TsxOnGetNodeValueEvent& AValue)
{
  Extras().OnGetNodeValue = AValue;
  for (int i = FNodes.Count() - 1; i >= 0; --i) {
    TsxCustomNode* node = FNodes[i];
    const TsxNodeType type = node->NodeType();
    if (!type.Contains(NDT::ndtHeader) && !type.Contains(NDT::ndtGroupNode))
      node->SetOnGetValue(AValue);
  }
}

void TsxCustomNodeContainer::SetOnGetNodeText(const TsxOnGetNodeTextEvent& AValue)
{
  Extras().OnGetNodeText = AValue;
  for (int i = FNodes.Count() - 1; i >= 0; --i)
    if (!IsHeaderNode(FNodes[i]))
      FNodes[i]->SetOnGetText(AValue);
}

void TsxCustomNodeContainer::SetOnDestroy(const TsxContainerNotifyEvent& AValue)
{
  if (AValue || FExtras)
    Extras().OnDestroy = AValue;
}

void TsxCustomNodeContainer::SetOnResized(const TsxContainerResizedEvent& AValue)
{
  if (AValue || FExtras)
    Extras().OnResized = AValue;
}

bool TsxCustomNodeContainer::RemoveNode(TsxCustomNode* ANode, int AHint)
{
  if (FIsDestroying || !ANode)
    return true;
  return FNodes.Remove(ANode, AHint);
}

void TsxCustomNodeContainer::DeleteNode(int AIndex)
{
  TsxCustomNode* node = FNodes.GetNode(AIndex);
  if (!node || FIsDestroying)
    return;
  FNodes.Delete(AIndex);
  if (FOwnsNodes)
    node->Free();
}

void TsxCustomNodeContainer::FullRecalc()
{
  for (int i = FNodes.Count() - 1; i >= 0; --i)
    FNodes[i]->SetNeedRecalc(true);
}

bool TsxCustomNodeContainer::AccumulateValuesAt(TsxCustomNodeContainer* ATarget, TsxValueAggregation AAggregateKind,
                                                bool AImmediateRecalcSummary)
{
  if (!ATarget)
    return false;
  TsxContainerExtras& extras = Extras();
  if (std::find(extras.AccumulationTargets.begin(), extras.AccumulationTargets.end(), ATarget) ==
      extras.AccumulationTargets.end()) {
    extras.AccumulationTargets.reserve(16);
    extras.AccumulationTargets.push_back(ATarget);
    extras.AggregationKinds.push_back(AAggregateKind);
    if (FOwnerGrid)
      FOwnerGrid->AccumulationTargetAdded(this);
  }
  if (NodesCount() == ATarget->NodesCount()) {
    for (int i = NodesCount() - 1; i >= 0; --i) {
      TsxCustomNode* own = GetNode(i);
      TsxCustomNode* dst = ATarget->GetNode(i);
      if (IsHeaderNode(own) || IsHeaderNode(dst) || dst->CalcType() == NCT::ndcGroupSummary ||
          dst->CalcType() == NCT::ndcRowSummary)
        continue;
      own->RegisterAtSummaryNode(dst, AAggregateKind, AImmediateRecalcSummary);
    }
  }
  ATarget->SetChanged();
  return true;
}

void TsxCustomNodeContainer::UnAccumulateValuesFrom(TsxCustomNodeContainer* ATarget, bool AImmediateRecalcSummary)
{
  if (!ATarget)
    return;
  if (FExtras) {
    auto& targets = FExtras->AccumulationTargets;
    auto it = std::find(targets.begin(), targets.end(), ATarget);
    if (it != targets.end()) {
      const auto index = it - targets.begin();
      targets.erase(it);
      FExtras->AggregationKinds.erase(FExtras->AggregationKinds.begin() + index);
    }
  }
  const int count = std::min(NodesCount(), ATarget->NodesCount());
  for (int i = count - 1; i >= 0; --i) {
    TsxCustomNode* own = GetNode(i);
    TsxCustomNode* dst = ATarget->GetNode(i);
    if (IsHeaderNode(own) || IsHeaderNode(dst) || dst->CalcType() == NCT::ndcGroupSummary ||
        dst->CalcType() == NCT::ndcRowSummary)
      continue;
    own->UnRegisterFromSummaryNode(dst, AImmediateRecalcSummary);
  }
  ATarget->SetChanged();
}

void TsxCustomNodeContainer::PruneAccumulationTargets()
{
  if (FExtras) {
    FExtras->AccumulationTargets.clear();
    FExtras->AggregationKinds.clear();
  }
}

int TsxCustomNodeContainer::ValueAccumulationTargetsCount() const
{
  return FExtras ? static_cast<int>(FExtras->AccumulationTargets.size()) : 0;
}

TsxCustomNodeContainer* TsxCustomNodeContainer::GetValueAccumulationTargets(int AIndex) const
{
  return AIndex >= 0 && AIndex < ValueAccumulationTargetsCount()
           ? FExtras->AccumulationTargets[static_cast<std::size_t>(AIndex)]
           : nullptr;
}

TsxValueAggregation TsxCustomNodeContainer::GetValueAggregationKinds(int AIndex) const
{
  return AIndex >= 0 && AIndex < ValueAccumulationTargetsCount()
           ? FExtras->AggregationKinds[static_cast<std::size_t>(AIndex)]
           : TsxValueAggregation::vaNone;
}

// --- TsxVisualNodeContainer ------------------------------------------------------------

void TsxVisualNodeContainer::InitVisualContainer(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment)
{
  if (TsxContainerExtras* extras = ExtrasOrNull()) {
    extras->BorderWidths.reset();
    extras->Padding.reset();
  }
  FFixedPosition = TsxNodeContainerFixedPos::nfpNone;
  InitContainer(AOwnerGrid);
  if (AAppointment) {
    if (!AAppointment->Title.isEmpty())
      SetTitle(AAppointment->Title);
    if (!AAppointment->Name.isEmpty())
      SetAppointment(AAppointment->Name);
  }
  InitDefaults();
}

void TsxVisualNodeContainer::InitDefaults()
{
  FFontColor = 0;
  FParentColor = true;
  FColor = 0xFFFFFF;
  FTextLinkColor = 0xFF0000;
  FTextLinkInvertOnHover = false;
  FFixedIndentX = 0;
  FFixedIndentY = 0;
  FIsHeader = false;
  if (TsxContainerExtras* extras = ExtrasOrNull()) {
    extras->BorderWidths.reset();
    extras->Padding.reset();
  }
}

void TsxVisualNodeContainer::CheckHeaderValueType()
{
  if (FIsHeader && NodesValueType() != NVT::ndvText)
    SetNodesValueType(NVT::ndvText);
}

TsxNodeType TsxVisualNodeContainer::NodesType() const
{
  TsxNodeType result;
  if (FIsHeader)
    result.Include(NDT::ndtHeader);
  if (FFixedPosition != TsxNodeContainerFixedPos::nfpNone)
    result.Include(NDT::ndtFixedPosition);
  return result;
}

void TsxVisualNodeContainer::DoPaint()
{
  SetChangesApplyed();
  SetValuesChangesApplyed();
}

bool TsxVisualNodeContainer::IsInPaintedArea()
{
  if (IsStillCreating())
    return false;
  if (FFixedPosition == TsxNodeContainerFixedPos::nfpNone)
    return TsxCustomNodeContainer::IsInPaintedArea();
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid)
    return false;
  const QRect R = BoundsRect().Outer;
  if (RightOf(R) <= 0 || BottomOf(R) <= 0 || R.top() > grid->GetHeight())
    return false;
  return R.left() <= grid->GetWidth();
}

QByteArray TsxVisualNodeContainer::Appointment() const
{
  const TsxContainerExtras* extras = ExtrasOrNull();
  return extras ? extras->Appointment : QByteArray();
}

void TsxVisualNodeContainer::SetAppointment(const QByteArray& AValue)
{
  const QByteArray old = Appointment();
  if (sxSameCode(old, AValue))
    return;
  Extras().Appointment = AValue;
  if (IsxVisualGrid* grid = OwnerGrid())
    grid->ContainerCodeChanged(this, old); // the grid's code indexes follow
  AppointmentChanged(old, AValue);
}

void TsxVisualNodeContainer::SetAppointment(const TsxAppointment* AValue)
{
  if (!AValue)
    return;
  SetAppointment(AValue->Name);
  SetTitle(AValue->Title);
}

TsxBoundsSimpleClass& TsxVisualNodeContainer::BorderWidths()
{
  TsxContainerExtras& extras = Extras();
  if (!extras.BorderWidths) {
    extras.BorderWidths = std::make_unique<TsxBoundsSimpleClass>();
    extras.BorderWidths->Top = extras.BorderWidths->Left = extras.BorderWidths->Bottom = extras.BorderWidths->Right = 1;
  }
  return *extras.BorderWidths;
}

TsxBoundsSimpleClass& TsxVisualNodeContainer::Padding()
{
  TsxContainerExtras& extras = Extras();
  if (!extras.Padding)
    extras.Padding = std::make_unique<TsxBoundsSimpleClass>();
  return *extras.Padding;
}

TsxBoundsSimpleClass TsxVisualNodeContainer::BorderWidthsValue() const
{
  const TsxContainerExtras* extras = ExtrasOrNull();
  if (extras && extras->BorderWidths)
    return *extras->BorderWidths;
  TsxBoundsSimpleClass result;
  result.Top = result.Left = result.Bottom = result.Right = 1;
  return result;
}

TsxBoundsSimpleClass TsxVisualNodeContainer::PaddingValue() const
{
  const TsxContainerExtras* extras = ExtrasOrNull();
  return extras && extras->Padding ? *extras->Padding : TsxBoundsSimpleClass();
}

QMargins TsxVisualNodeContainer::PaddingRect() const
{
  const TsxBoundsSimpleClass p = PaddingValue();
  return QMargins(p.Left, p.Top, p.Right, p.Bottom);
}

QMargins TsxVisualNodeContainer::NodeValueDisplayInnerIndents() const
{
  const TsxBoundsSimpleClass b = BorderWidthsValue();
  const TsxBoundsSimpleClass p = PaddingValue();
  return QMargins(b.Left + p.Left + 2, b.Top + p.Top + 2, b.Right + p.Right + 2, b.Bottom + p.Bottom + 2);
}

void TsxVisualNodeContainer::SetColor(TColor AValue)
{
  if (AValue == Color())
    return;
  FColor = AValue;
  FParentColor = false;
  SetChanged();
}

void TsxVisualNodeContainer::SetFontColor(TColor AValue)
{
  if (AValue == FFontColor)
    return;
  FFontColor = AValue;
  SetChanged();
}

void TsxVisualNodeContainer::SetTextLinkColor(TColor AValue)
{
  if (AValue == FTextLinkColor)
    return;
  FTextLinkColor = AValue;
  SetChanged();
}

void TsxVisualNodeContainer::SetFixedIndentX(int AValue)
{
  if (AValue == FFixedIndentX)
    return;
  FFixedIndentX = static_cast<std::uint8_t>(AValue);
  SetPositionInvalidated();
}

void TsxVisualNodeContainer::SetFixedIndentY(int AValue)
{
  if (AValue == FFixedIndentY)
    return;
  FFixedIndentY = static_cast<std::uint8_t>(AValue);
  SetPositionInvalidated();
}

void TsxVisualNodeContainer::SetFixedPosition(TsxNodeContainerFixedPos AValue)
{
  if (AValue == FFixedPosition)
    return;
  FFixedPosition = AValue;
  SetPositionInvalidated();
  if (IsxVisualGrid* grid = OwnerGrid())
    grid->FixedPositionChanged(this, AValue);
}

void TsxVisualNodeContainer::SetIsHeader(bool AValue)
{
  if (AValue == FIsHeader)
    return;
  FIsHeader = AValue;
  CheckHeaderValueType();
}

void TsxVisualNodeContainer::SetVisualIndex(int AValue)
{
  if (AValue == FVisualIndex)
    return;
  FVisualIndex = AValue;
  // Moving, showing or hiding a container releases every span that touches it and marks
  // the spans again from the new places. Only nodes with span data take part in a span:
  // while the grid has none, there is nothing to release or mark.
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->SpanInfoCount() > 0) {
    for (int i = NodesCount() - 1; i >= 0; --i)
      GetNode(i)->SetSpanned(false);
    RealignNodes();
  }
  SetChanged();
}

bool TsxVisualNodeContainer::GetNodeDrawStyle(TsxNodeType ANodeType, TsxNodeInteractiveState,
                                              TsxVisualNodeDrawStyle& ADrawStyle)
{
  ADrawStyle.FontStyle = ANodeType.Contains(NDT::ndtHeader) && ANodeType.Contains(NDT::ndtGroupNode)
                           ? TsxFontStyle{TsxFontStyles::fsBold}
                           : TsxFontStyle();
  ADrawStyle.FontColor = FFontColor;
  ADrawStyle.NodeColor = ANodeType.IsEmpty() ? TColor(0xFFFFFF) : Color();
  ADrawStyle.FontSize = FontSize();
  IsxVisualGrid* grid = OwnerGrid();
  ADrawStyle.FontName = grid ? grid->GetFontName() : QString();
  ADrawStyle.TextLinkUnderline = FTextLinkColor;
  ADrawStyle.TextLinkInvertOnHover = FTextLinkInvertOnHover;
  return true;
}

void TsxVisualNodeContainer::RealignNodes()
{
  for (int i = NodesCount() - 1; i >= 0; --i)
    GetNode(i)->Realign();
}

// --- TsxCustomRow ----------------------------------------------------------------------

// One allocation for the nodes made with the row: the node slots, then the node list's
// pointers.
struct TsxCustomRow::TsxNodeBlock
{
  std::uint32_t Capacity = 0;
  std::uint32_t Used = 0;
  std::uint32_t SlotSize = 0;
  std::uint32_t PoolBytes = 0; // the size taken from the block pool; 0 when from the heap

  static constexpr std::size_t HeaderSize = 16;
  char* Slot(std::uint32_t AIndex) { return reinterpret_cast<char*>(this) + HeaderSize + AIndex * SlotSize; }
  TsxCustomNode** Pointers() { return reinterpret_cast<TsxCustomNode**>(Slot(Capacity)); }
};
static_assert(sizeof(void*) * 2 >= 16, "block header must fit its slot");

TsxCustomRow::TsxCustomRow() = default;

void* TsxCustomRow::operator new(std::size_t ABytes)
{
  const std::size_t bytes = TsxNodeBlockPool::Rounded(ABytes);
  if (bytes <= TsxNodeBlockPool::MaxBlockBytes)
    if (void* memory = TsxNodeBlockPool::Rows().Allocate(bytes))
      return memory;
  throw std::bad_alloc();
}

void TsxCustomRow::operator delete(void* ARow, std::size_t ABytes) noexcept
{
  TsxNodeBlockPool::Rows().Release(ARow, TsxNodeBlockPool::Rounded(ABytes));
}

TsxCustomRow::~TsxCustomRow()
{
  BeginDestroy();
  FreeNodes();
  FNodeSides.reset();
  if (FNodeBlock) {
    if (FNodeBlock->PoolBytes)
      TsxNodeBlockPool::Instance().Release(FNodeBlock, FNodeBlock->PoolBytes);
    else
      std::free(FNodeBlock);
    FNodeBlock = nullptr;
  }
}

void TsxCustomRow::FreeNodes()
{
  TsxListOfNodes& nodes = NodeList();
  IsxVisualGrid* grid = OwnerGrid();
  FFreeingDetachedNodes = !grid || grid->IsCleared();
  if (FOwnsNodes)
    for (int i = nodes.Count() - 1; i >= 0; --i)
      nodes[i]->Free();
  FFreeingDetachedNodes = false;
  nodes.Clear();
}

void TsxCustomRow::init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment, TsxCustomRow* /*AParentRow*/)
{
  InitVisualContainer(AOwnerGrid, AAppointment);
}

void TsxCustomRow::InitDefaults()
{
  TsxVisualNodeContainer::InitDefaults();
  FFixedHeight = 0;
  FOwnsNodes = true;
}

void TsxCustomRow::OwnerGridSet()
{
  OwnerGrid()->AddRow(this);
}

int TsxCustomRow::GetIndex() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid && !IsDestroying() ? grid->RowIndexOf(this) : -1;
}

void TsxCustomRow::SetChanged()
{
  TsxCustomNodeContainer::SetChanged();
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsReloaded())
    grid->SetRowChanged(GetIndex());
}

void TsxCustomRow::SetPositionInvalidated()
{
  TsxCustomNodeContainer::SetPositionInvalidated();
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsReloaded())
    grid->SetRowPositionInvalidated(GetIndex());
}

void TsxCustomRow::Resized(int AOldSize, int ANewSize)
{
  TsxCustomNodeContainer::Resized(AOldSize, ANewSize);
  if (IsxVisualGrid* grid = OwnerGrid())
    grid->DoRowResized(GetIndex());
}

void TsxCustomRow::AppointmentChanged(const QByteArray& AOldCode, const QByteArray& ANewCode)
{
  if (IsxVisualGrid* grid = OwnerGrid())
    grid->RowAppointmentChanged(this, AOldCode, ANewCode);
}

int TsxCustomRow::Height() const
{
  if (IsStillCreating())
    return 0;
  if (FFixedHeight > 0)
    return FFixedHeight;
  const TsxBoundsSimpleClass b = BorderWidthsValue();
  const int natural = b.Top + b.Bottom + 2 * FontSize();
  return natural <= 16 ? 17 : natural;
}

void TsxCustomRow::SetHeight(int AValue)
{
  if (AValue == FFixedHeight)
    return;
  const int old = Height();
  FFixedHeight = AValue;
  SetPositionInvalidated();
  Resized(old, FFixedHeight);
}

TsxContainerBoundsRect TsxCustomRow::BoundsRect()
{
  TsxContainerBoundsRect result;
  if (IsStillCreating()) {
    result.Outer = result.Inner = MakeRect(-1, -1, -1, -1);
    return result;
  }
  IsxVisualGrid* grid = OwnerGrid();
  const int left = RowIndent() + FixedIndentX();
  const int top = FTop + FixedIndentY();
  const int right = grid ? grid->GetGridWidth() : 0;
  const int bottom = top + Height();
  result.Outer = MakeRect(left, top, right, bottom);
  const TsxBoundsSimpleClass b = BorderWidthsValue();
  result.Inner = MakeRect(left + b.Left + 1, top + b.Top + 1, right - b.Right - 1, bottom - b.Bottom - 1);
  return result;
}

void TsxCustomRow::PrepareNodeBlock(int ACount, const TsxNodeClass& AClass)
{
  if (FNodeBlock || ACount <= 0 || NodeList().Count() != 0)
    return;
  const std::size_t align = std::max<std::size_t>(AClass.Align, alignof(void*));
  const std::size_t slot = (AClass.Size + align - 1) / align * align;
  const std::size_t bytes = TsxNodeBlockPool::Rounded(TsxNodeBlock::HeaderSize + static_cast<std::size_t>(ACount) *
                                                                                   (slot + sizeof(TsxCustomNode*)));
  void* memory = bytes <= TsxNodeBlockPool::MaxBlockBytes ? TsxNodeBlockPool::Instance().Allocate(bytes) : nullptr;
  const bool pooled = memory != nullptr;
  if (!memory)
    memory = std::malloc(bytes);
  if (!memory)
    throw std::bad_alloc();
  FNodeBlock = new (memory) TsxNodeBlock();
  FNodeBlock->Capacity = static_cast<std::uint32_t>(ACount);
  FNodeBlock->SlotSize = static_cast<std::uint32_t>(slot);
  FNodeBlock->PoolBytes = pooled ? static_cast<std::uint32_t>(bytes) : 0;
  NodeList().UseStorage(FNodeBlock->Pointers(), ACount);
}

TsxCustomNode* TsxCustomRow::NewNode(const TsxNodeClass& AClass)
{
  if (FNodeBlock && FNodeBlock->Used < FNodeBlock->Capacity && AClass.Size <= FNodeBlock->SlotSize &&
      AClass.Align <= TsxNodeBlock::HeaderSize) {
    TsxCustomNode* node = AClass.Construct(FNodeBlock->Slot(FNodeBlock->Used));
    ++FNodeBlock->Used;
    node->SetInBlock();
    return node;
  }
  void* memory = ::operator new(AClass.Size);
  try {
    return AClass.Construct(memory);
  } catch (...) {
    ::operator delete(memory);
    throw;
  }
}

int TsxCustomRow::NodeSideIndex(const TsxCustomNode* ANode) const
{
  if (!FNodeSides)
    return -1;
  const TsxNodeSides& sides = *FNodeSides;
  const int count = static_cast<int>(sides.size());
  // A row's records are mostly made for all its nodes, column by column from the first or
  // from the last: the record of a node is then where its column says.
  const int column = ANode->ColIndexHint();
  if (column >= 0 && column < count) {
    if (sides[static_cast<std::size_t>(column)].first == ANode)
      return column;
    if (sides[static_cast<std::size_t>(count - 1 - column)].first == ANode)
      return count - 1 - column;
  }
  // Else (some nodes have none) near the record found last: the same node is asked for
  // several times in a row, and its neighbours next.
  for (const int at : {FSideHint, FSideHint + 1, FSideHint - 1})
    if (at >= 0 && at < count && sides[static_cast<std::size_t>(at)].first == ANode)
      return FSideHint = at;
  for (int i = 0; i < count; ++i)
    if (sides[static_cast<std::size_t>(i)].first == ANode)
      return FSideHint = i;
  return -1;
}

TsxNodeSideRecord* TsxCustomRow::FindNodeSide(const TsxCustomNode* ANode) const
{
  const int index = NodeSideIndex(ANode);
  return index < 0 ? nullptr : (*FNodeSides)[static_cast<std::size_t>(index)].second.get();
}

TsxNodeSideRecord& TsxCustomRow::EnsureNodeSide(const TsxCustomNode* ANode)
{
  if (TsxNodeSideRecord* side = FindNodeSide(ANode))
    return *side;
  // The list grows as records come: most rows have one or two (a button, a formula of a
  // group row's node); group summands need none.
  if (!FNodeSides)
    FNodeSides = std::make_unique<TsxNodeSides>();
  return *AppendNodeSide(ANode, ANode->NewSideRecord());
}

void TsxCustomRow::FreeNodeSide(const TsxCustomNode* ANode)
{
  if (!FNodeSides)
    return;
  // The record is destroyed only after the list is whole again: its span data reaches
  // other nodes' records (possibly of this row) on the way out.
  // A record that is not the last leaves a free entry behind, so that the others keep their
  // places (where their columns say) and a row that frees all its nodes moves nothing.
  // Free entries at the end go at once, the others when the list would have to grow.
  std::unique_ptr<TsxNodeSideRecord> record;
  if (const int index = NodeSideIndex(ANode); index >= 0) {
    TsxNodeSides& sides = *FNodeSides;
    record = std::move(sides[static_cast<std::size_t>(index)].second);
    sides[static_cast<std::size_t>(index)].first = nullptr;
    while (!sides.empty() && !sides.back().first)
      sides.pop_back();
  }
  if (FNodeSides->empty())
    FNodeSides.reset();
  record.reset();
}

TsxNodeSideRecord* TsxCustomRow::AppendNodeSide(const TsxCustomNode* ANode, std::unique_ptr<TsxNodeSideRecord> ASide)
{
  TsxNodeSides& sides = *FNodeSides;
  // The free entries left by freed records go before the list grows.
  if (sides.size() == sides.capacity())
    sides.erase(std::remove_if(sides.begin(), sides.end(), [](const TsxNodeSide& E) { return !E.first; }), sides.end());
  sides.emplace_back(ANode, std::move(ASide));
  return sides.back().second.get();
}

std::unique_ptr<TsxNodeSideRecord> TsxCustomRow::TakeNodeSide(const TsxCustomNode* ANode)
{
  const int index = NodeSideIndex(ANode);
  return index < 0 ? nullptr : std::move((*FNodeSides)[static_cast<std::size_t>(index)].second);
}

void TsxCustomRow::PutNodeSide(const TsxCustomNode* ANode, std::unique_ptr<TsxNodeSideRecord> ASide)
{
  FreeNodeSide(ANode);
  if (!FNodeSides)
    FNodeSides = std::make_unique<TsxNodeSides>();
  // Span data is counted by the grid of its node.
  if (ASide && ASide->NodeSpanInfo)
    ASide->NodeSpanInfo->MoveToGrid(OwnerGrid());
  AppendNodeSide(ANode, std::move(ASide));
}

// --- TsxCustomCol ----------------------------------------------------------------------

TsxCustomCol::TsxCustomCol() = default;

TsxCustomCol::~TsxCustomCol()
{
  BeginDestroy();
  // A column that goes while its grid lives takes its nodes with it.
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsCleared()) {
    TsxListOfNodes& nodes = NodeList();
    while (nodes.Count() > 0) {
      TsxCustomNode* node = nodes[nodes.Count() - 1];
      nodes.Delete(nodes.Count() - 1);
      node->DetachColUnsafe();
      if (TsxCustomRow* row = node->Row())
        row->RemoveNode(node);
      node->Free();
    }
  }
  NodeList().Clear();
}

void TsxCustomCol::init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment)
{
  InitVisualContainer(AOwnerGrid, AAppointment);
}

void TsxCustomCol::InitDefaults()
{
  TsxVisualNodeContainer::InitDefaults();
  FMaxWidth = 0;
  FWidth = 40;
  FAutoCalcGroupNodes = true;
  NodeList().SetCapacity(2000);
}

void TsxCustomCol::OwnerGridSet()
{
  OwnerGrid()->AddCol(this);
}

int TsxCustomCol::GetIndex() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid && !IsDestroying() ? grid->ColIndexOf(this) : -1;
}

void TsxCustomCol::SetChanged()
{
  TsxCustomNodeContainer::SetChanged();
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsReloaded())
    grid->SetColChanged(GetIndex());
}

void TsxCustomCol::SetPositionInvalidated()
{
  TsxCustomNodeContainer::SetPositionInvalidated();
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsReloaded())
    grid->SetColPositionInvalidated(GetIndex());
}

void TsxCustomCol::Resized(int AOldSize, int ANewSize)
{
  TsxCustomNodeContainer::Resized(AOldSize, ANewSize);
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsReloaded())
    grid->DoColResized(GetIndex());
}

void TsxCustomCol::AppointmentChanged(const QByteArray& /*AOldCode*/, const QByteArray& /*ANewCode*/)
{
  // The plain column keeps its code to itself; the visual column reports it.
}

TsxNodeType TsxCustomCol::NodesType() const
{
  return TsxVisualNodeContainer::NodesType();
}

TsxContainerBoundsRect TsxCustomCol::BoundsRect()
{
  TsxContainerBoundsRect result;
  IsxVisualGrid* grid = OwnerGrid();
  const int left = FLeft + FixedIndentX();
  const int right = left + Width();
  const int bottom = grid ? grid->GetGridHeight() : 0;
  result.Outer = MakeRect(left, 0, right, bottom);
  const TsxBoundsSimpleClass b = BorderWidthsValue();
  const TsxBoundsSimpleClass p = PaddingValue();
  result.Inner = MakeRect(left + b.Left + p.Left + 1, b.Top + p.Top + 1, right - b.Right - p.Right - 1,
                          bottom - b.Bottom - p.Bottom - 1);
  return result;
}

bool TsxCustomCol::CanResize(int& ANewSize) const
{
  // The minimum first, then the maximum: a maximum below the minimum refuses every width.
  constexpr int MinWidth = 16;
  constexpr int DefaultMaxWidth = 500;
  if (ANewSize < MinWidth)
    ANewSize = MinWidth;
  if (FMaxWidth > 0) {
    if (ANewSize > FMaxWidth)
      ANewSize = FMaxWidth;
  } else if (ANewSize > DefaultMaxWidth)
    ANewSize = DefaultMaxWidth;
  if (ANewSize < MinWidth)
    return false;
  if (ANewSize > DefaultMaxWidth && (FMaxWidth <= 0 || FMaxWidth < ANewSize))
    return false;
  return true;
}

void TsxCustomCol::SetWidth(int AValue)
{
  if (AValue == FWidth)
    return;
  int size = AValue;
  if (!CanResize(size))
    return;
  const int old = FWidth;
  FWidth = size;
  SetPositionInvalidated();
  Resized(old, size);
  SetPositionInvalidated();
  SetChanged();
}

void TsxCustomCol::SetNodesButtons(TsxVisualNodeButtons AValue)
{
  AValue.Exclude(TsxVisualNodeButton::nbnUnknown);
  if (AValue == FNodesButtons)
    return;
  FNodesButtons = AValue;
  SetChanged();
}

void TsxCustomCol::SetNodesButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue)
{
  if (AValue == FNodesButtonStates[static_cast<int>(AButton)])
    return;
  FNodesButtonStates[static_cast<int>(AButton)] = AValue;
  SetChanged();
}

void TsxCustomCol::SetAutoCalcGroups(bool AValue)
{
  if (AValue == FAutoCalcGroupNodes)
    return;
  FAutoCalcGroupNodes = AValue;
  if (!AValue)
    for (int i = NodesCount() - 1; i >= 0; --i) {
      TsxCustomNode* node = GetNode(i);
      if (node->Row() && node->Row()->HasChildRows())
        node->SetCalcType(NCT::ndcNoSubValues);
    }
  SetChanged();
}

void TsxCustomCol::SetOnGetNodeValue(const TsxOnGetNodeValueEvent& AValue)
{
  const TsxOnGetNodeValueEvent old = OnGetNodeValue();
  // Nodes that keep the old handler (headers and group nodes) take their own copy of it.
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    const TsxNodeType type = node->NodeType();
    if ((type.Contains(NDT::ndtHeader) || type.Contains(NDT::ndtGroupNode)) && node->FollowsColumnValueHandler())
      node->SetOnGetValue(old);
  }
  if (AValue || ExtrasOrNull())
    Extras().OnGetNodeValue = AValue;
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    const TsxNodeType type = node->NodeType();
    if (!type.Contains(NDT::ndtHeader) && !type.Contains(NDT::ndtGroupNode))
      node->FollowColumnValueHandler(bool(AValue));
  }
}

void TsxCustomCol::SetOnGetNodeText(const TsxOnGetNodeTextEvent& AValue)
{
  const TsxOnGetNodeTextEvent old = OnGetNodeText();
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    if (IsHeaderNode(node) && node->FollowsColumnTextHandler())
      node->SetOnGetText(old);
  }
  if (AValue || ExtrasOrNull())
    Extras().OnGetNodeText = AValue;
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    if (!IsHeaderNode(node))
      node->FollowColumnTextHandler(bool(AValue));
  }
}

void TsxCustomCol::ReleaseNodeAt(int AIndex)
{
  TsxCustomNode* node = NodeList().GetNode(AIndex);
  if (!node)
    return;
  NodeList().Delete(AIndex);
  node->DetachColUnsafe();
}

// --- TsxTreeCol ------------------------------------------------------------------------

void TsxTreeCol::TitleChanging()
{
  if (TsxCustomNode* node = GetNode(0))
    if (TsxCustomRow* row = node->Row())
      row->SetAsHeader();
}

void TsxTreeCol::TitleChanged()
{
  IsxVisualGrid* grid = OwnerGrid();
  if ((grid && grid->IsCleared()) || NodesCount() <= 1)
    return;
  TsxCustomNode* first = GetNode(0);
  const QString text = first->StoredText();
  const int at = text.indexOf(QStringLiteral("#13"));
  if (at < 0)
    return;
  TsxCustomNode* second = GetNode(1);
  if (second->ValueType() != NVT::ndvText)
    second->SetValueType(NVT::ndvText);
  second->SetText(text.mid(at + 3));
  first->SetText(text.left(at));
}

// --- TsxVisualCol ----------------------------------------------------------------------

TsxVisualCol::~TsxVisualCol() = default;

void TsxVisualCol::InitDefaults()
{
  TsxTreeCol::InitDefaults();
  FCachedImages.reset();
}

void TsxVisualCol::DoHide()
{
  FCachedImages.reset();
  TsxTreeCol::DoHide();
}

QImage* TsxVisualCol::CachedImages()
{
  if (!FCachedImages)
    FCachedImages = std::make_unique<QImage>(std::max(1, Width()), 100, QImage::Format_ARGB32_Premultiplied);
  return FCachedImages.get();
}

void TsxVisualCol::SetCacheHeight(int AHeight)
{
  if (!Visible() || AHeight <= 0)
    return;
  QImage* image = CachedImages();
  if (image->height() != AHeight)
    *image = QImage(image->width(), AHeight, image->format());
}

void TsxVisualCol::SetCacheWidth(int AWidth)
{
  if (!Visible() || AWidth <= 0)
    return;
  QImage* image = CachedImages();
  if (image->width() != AWidth)
    *image = QImage(AWidth, image->height(), image->format());
}

void TsxVisualCol::SetWidth(int AValue)
{
  const int old = Width();
  TsxTreeCol::SetWidth(AValue);
  if (Width() == old || !Visible())
    return;
  if (IsxVisualGrid* grid = OwnerGrid()) {
    SetCacheWidth(grid->GetColOuterRect(this).width());
    if (!grid->IsNonInteractive())
      grid->DoPaint();
  }
}

void TsxVisualCol::AppointmentChanged(const QByteArray& AOldCode, const QByteArray& ANewCode)
{
  if (IsxVisualGrid* grid = OwnerGrid())
    grid->ColAppointmentChanged(this, AOldCode, ANewCode);
}

TsxCustomNode* TsxVisualCol::GetVisualNodes(int AVisualIndex)
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid ? grid->GetVisualNode(VisualIndex(), AVisualIndex) : nullptr;
}

// --- lists -----------------------------------------------------------------------------

TsxCustomRow* TsxListOfRows::GetRow(int AIndex) const
{
  return AIndex >= 0 && AIndex < Count() ? static_cast<TsxCustomRow*>(GetItem(AIndex)) : nullptr;
}

TsxCustomRow* TsxListOfRows::FindByID(const QUuid& AID)
{
  TsxItemsLockGuard lock(*this);
  for (int i = Count() - 1; i >= 0; --i)
    if (TsxCustomRow* row = GetRow(i); row && row->ID() == AID)
      return row;
  return nullptr;
}

int TsxListOfRows::DeepCount() const
{
  int result = Count();
  for (int i = 0; i < Count(); ++i)
    if (TsxCustomRow* row = GetRow(i); row && row->HasChildRows())
      result += row->ChildRowsDeepCount();
  return result;
}

TsxCustomCol* TsxListOfCols::GetCol(int AIndex) const
{
  return AIndex >= 0 && AIndex < Count() ? static_cast<TsxCustomCol*>(GetItem(AIndex)) : nullptr;
}

TsxCustomCol* TsxListOfCols::FindByID(const QUuid& AID)
{
  TsxItemsLockGuard lock(*this);
  for (int i = Count() - 1; i >= 0; --i)
    if (TsxCustomCol* col = GetCol(i); col && col->ID() == AID)
      return col;
  return nullptr;
}

int sxContainerIndexOf(TsxTreadSafeItemsContainer& AList, const TsxAbstractNodeContainer* AItem)
{
  if (!AItem)
    return -1;
  const int count = AList.Count();
  const int hint = AItem->FIndexHint;
  if (hint >= 0 && hint < count && AList.GetItem(hint) == AItem)
    return hint;
  TsxItemsLockGuard lock(AList);
  const int top = std::min(hint, AList.Count()) - 1;
  for (int i = top; i >= 0 && i >= top - 64; --i)
    if (AList.GetItem(i) == AItem)
      return AItem->FIndexHint = i;
  const int index = AList.GetItemIndex(AItem);
  AItem->FIndexHint = index;
  return index;
}
