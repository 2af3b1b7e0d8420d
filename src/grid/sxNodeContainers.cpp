/*
 * Implements the rows' and columns' common base: TsxCustomNodeContainer keeps the nodes, the state
 * flags, an ID made on demand and a rare-parts record (events, accumulation targets, border
 * widths, padding, a code too rare to share) created only when first needed, and
 * TsxVisualNodeContainer adds colours, indents, fixed positions and codes. Setters change a field
 * and then call SetChanged or SetPositionInvalidated; the visual layer passes these on to the
 * owner grid as a row or column index, by the container's axis, except while the grid reloads.
 * Codes are kept once per process in a table of at most 0xFFFF entries, so a container holds a
 * 16-bit place and uses its rare parts only when the table is full. Setup runs in order:
 * InitVisualContainer clears borders and padding, InitContainer joins the grid (which gives the
 * nodes), then the title and code are set, then InitDefaults.
 */
#include "grid/sxNodeContainers.h"

#include <QHash>
#include <climits>
#include <memory>
#include <mutex>

#include "core/sxGUIDRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxGridGeometry.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeSpanInfo.h"

namespace {

using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using NDT = TsxNodeTypes;

} // namespace

// --- TsxBoundsSimpleClass --------------------------------------------------------------

void TsxBoundsSimpleClass::Apply(const QRect& AValue)
{
  // Each edge is narrowed to 16 bits; bottom and right come from the grid's rect helpers rather
  // than from QRect's own bottom() and right().
  Top = static_cast<std::int16_t>(AValue.top());
  Left = static_cast<std::int16_t>(AValue.left());
  Bottom = static_cast<std::int16_t>(sxGridRect::Bottom(AValue));
  Right = static_cast<std::int16_t>(sxGridRect::Right(AValue));
}

// --- TsxCustomNodeContainer ------------------------------------------------------------

TsxCustomNodeContainer::TsxCustomNodeContainer() = default;

// BeginDestroy runs first: once FIsDestroying is set, RemoveNode and DeleteNode return early, so
// owned nodes freed in this backward loop leave FNodes unchanged while it is walked.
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

// Runs its body once even if called again by the destructor. An exception from the OnDestroy
// handler is logged and swallowed, because the destructor calls this. Clearing the accumulation
// lists drops every reference to target containers.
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

// Creates the rare-parts record on first use; readers that must not allocate test FExtras instead.
TsxCustomNodeContainer::TsxContainerExtras& TsxCustomNodeContainer::Extras()
{
  if (!FExtras)
    FExtras = std::make_unique<TsxContainerExtras>();
  return *FExtras;
}

// Resets a container for use: OnDestroy and OnResized are cleared, while the OnGetNodeValue and
// OnGetNodeText handlers are kept. FIsStillCreating makes IsHidden true until creation ends. The
// changes flag is raised after the grid is joined so that the grid can hear of it, and
// FValuesChanged is cleared last.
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
  FID = QUuid();
  FIDPending = true;
  FNodesValueType = NVT::ndvUnknown;
  FNodesCalcType = NCT::ndcNone;
  FNodesValueDisplayOptions = TsxDecimalValueDisplayOptions();
  // Joining the grid gives the container its nodes (the grid's after-add step).
  SetOwnerGrid(AOwnerGrid);
  SetChanged();
  FValuesChanged = false;
}

// A container belongs to at most one grid: passing another grid, or null, while one is set fails
// the soft check and changes nothing, so this call cannot detach a container. OwnerGridSet runs
// only when a grid is actually set.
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

// The pending flag is cleared even when the ID is unchanged; the grid hears only of a real change,
// with the old ID so it can move the entry.
void TsxCustomNodeContainer::SetID(const QUuid& AValue)
{
  FIDPending = false;
  const QUuid old = std::exchange(FID, AValue);
  if (FOwnerGrid && old != AValue)
    FOwnerGrid->ContainerIDChanged(this, old); // the grid's identity index follows
}

// Changes FID and FIDPending from a const method, so both are written from reads as well.
void TsxCustomNodeContainer::MakeID() const
{
  FIDPending = false;
  FID = QUuid::createUuid();
  // The identity index learns the new ID as a change from none.
  if (FOwnerGrid)
    FOwnerGrid->ContainerIDChanged(const_cast<TsxCustomNodeContainer*>(this), QUuid());
}

QString TsxCustomNodeContainer::IDtext() const
{
  return sxGUIDRoutines::GUIDToText(ID());
}

void TsxCustomNodeContainer::DoShow()
{
  SetPositionInvalidated();
}

void TsxCustomNodeContainer::DoHide()
{
  SetPositionInvalidated();
}

// A container counts as hidden while it is created or destroyed, whatever FVisible says.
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

// The title is node 0's text; a container without nodes has an empty title.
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

// Node 0 is switched to text even when the text is already equal. TitleChanging and TitleChanged
// are always paired: if SetText throws, TitleChanged still runs before the exception goes on.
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

// Adds node values, skipping missing or invisible nodes, row summaries, dates and header nodes;
// e.g. nodes 2, a header and 5 sum to 7.
double TsxCustomNodeContainer::GetValuesSum()
{
  double sum = 0;
  for (int i = 0; i < NodesCount(); ++i) {
    TsxCustomNode* node = GetNode(i);
    if (!node || !node->Visible() || node->CalcType() == NCT::ndcRowSummary || node->ValueType() == NVT::ndvDate ||
        node->IsHeaderNode())
      continue;
    sum += node->Value();
  }
  return sum;
}

// R must overlap the band from -C.top() to H - C.top() vertically and from -C.left() to W -
// C.left() horizontally. Note the right edge must exceed the left limit strictly, while the bottom
// may touch the top limit.
bool TsxCustomNodeContainer::IsInPaintedArea()
{
  if (!FOwnerGrid)
    return false;
  const QRect C = FOwnerGrid->GetClientRect();
  const QRect R = FOwnerGrid->GetOuterRectOf(this);
  const int H = FOwnerGrid->GetHeight();
  const int W = FOwnerGrid->GetWidth();
  return R.top() <= H - C.top() && R.left() <= W - C.left() && sxGridRect::Right(R) > -C.left() &&
         sxGridRect::Bottom(R) >= -C.top();
}

// Header nodes take the new type only when it is text, so headers never leave the text type
// through this call.
void TsxCustomNodeContainer::SetNodesValueType(TsxNodeValueType AValue)
{
  FNodesValueType = AValue;
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    if (node && (AValue == NVT::ndvText || !node->IsHeaderNode()))
      node->SetValueType(AValue);
  }
}

void TsxCustomNodeContainer::SetNodesCalcType(TsxNodeValueCalcType AValue)
{
  FNodesCalcType = AValue;
  for (int i = NodesCount() - 1; i >= 0; --i)
    if (TsxCustomNode* node = GetNode(i); node && !node->IsHeaderNode())
      node->SetCalcType(AValue);
}

void TsxCustomNodeContainer::SetNodesValueDisplayOptions(TsxDecimalValueDisplayOptions AValue)
{
  FNodesValueDisplayOptions = AValue;
  for (int i = NodesCount() - 1; i >= 0; --i)
    if (TsxCustomNode* node = GetNode(i); node && !node->IsHeaderNode())
      node->SetValueDisplayOptions(AValue);
}

TsxOnGetNodeValueEvent TsxCustomNodeContainer::OnGetNodeValue() const
{
  return FExtras ? FExtras->OnGetNodeValue : TsxOnGetNodeValueEvent();
}

TsxOnGetNodeTextEvent TsxCustomNodeContainer::OnGetNodeText() const
{
  return FExtras ? FExtras->OnGetNodeText : TsxOnGetNodeTextEvent();
}

// The value handler skips header and group nodes; the text handler below skips only headers.
void TsxCustomNodeContainer::SetOnGetNodeValue(const TsxOnGetNodeValueEvent& AValue)
{
  Extras().OnGetNodeValue = AValue;
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    if (!node)
      continue;
    const TsxNodeType type = node->NodeType();
    if (!type.Contains(NDT::ndtHeader) && !type.Contains(NDT::ndtGroupNode))
      node->SetOnGetValue(AValue);
  }
}

void TsxCustomNodeContainer::SetOnGetNodeText(const TsxOnGetNodeTextEvent& AValue)
{
  Extras().OnGetNodeText = AValue;
  for (int i = NodesCount() - 1; i >= 0; --i)
    if (TsxCustomNode* node = GetNode(i); node && !node->IsHeaderNode())
      node->SetOnGetText(AValue);
}

// A null handler creates no rare-parts record when none exists; it only clears one that does.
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

// A column's nodes are one per grid row, so their count is the grid's row count; zero while
// released, destroying, or without an index.
int TsxCustomNodeContainer::NodesOfRowsCount() const
{
  if (!FOwnerGrid || FNodesReleased || FIsDestroying || GetIndex() < 0)
    return 0;
  return FOwnerGrid->RowCount();
}

// MadeNode only looks up: a node not yet made is returned as null and is not created.
TsxCustomNode* TsxCustomNodeContainer::NodeOfRow(int ARowIndex) const
{
  if (!FOwnerGrid || FNodesReleased || FIsDestroying)
    return nullptr;
  const int index = GetIndex();
  TsxCustomRow* row = index >= 0 ? FOwnerGrid->RowByIndex(ARowIndex) : nullptr;
  // A pass over a column's nodes makes none: a node not made holds nothing.
  return row ? row->MadeNode(index) : nullptr;
}

// Precondition: called on rows only. The grid is asked to make nodes up to a count of AIndex + 1
// (e.g. index 4 asks for 5); the INT_MAX bound keeps that sum from overflowing. Without a grid, or
// while destroying, the node is only looked up.
TsxCustomNode* TsxCustomNodeContainer::MakePendingNodes(int AIndex) const
{
  // Only rows have nodes pending (a column reads its nodes from the rows).
  auto* row = static_cast<TsxCustomRow*>(const_cast<TsxCustomNodeContainer*>(this));
  if (FOwnerGrid && !FIsDestroying && AIndex >= 0 && AIndex < INT_MAX)
    FOwnerGrid->MakePendingNodes(row, AIndex + 1);
  return FNodes.GetNode(AIndex);
}

// Reports success without touching the list while destroying, because the destructor itself frees
// and clears the nodes.
bool TsxCustomNodeContainer::RemoveNode(TsxCustomNode* ANode, int AHint)
{
  if (FIsDestroying || !ANode)
    return true;
  return FNodes.Remove(ANode, AHint);
}

// The node leaves the list before it is freed, so freeing it cannot find it still listed.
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
  for (int i = NodesCount() - 1; i >= 0; --i)
    if (TsxCustomNode* node = GetNode(i))
      node->SetNeedRecalc(true);
}

// A target is recorded once; AggregationKinds stays parallel to AccumulationTargets by index. A
// repeated call keeps the first stored kind but still registers the nodes with the kind given now.
// Nodes are paired by index only when both containers have the same count, skipping headers and
// targets that are group or row summaries. The grid hears only of a new target.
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
      if (!own || !dst || own->IsHeaderNode() || dst->IsHeaderNode() || dst->CalcType() == NCT::ndcGroupSummary ||
          dst->CalcType() == NCT::ndcRowSummary)
        continue;
      own->RegisterAtSummaryNode(dst, AAggregateKind, AImmediateRecalcSummary);
    }
  }
  ATarget->SetChanged();
  return true;
}

// Erasing at the same index keeps the two lists parallel. Unregistering walks the shorter of the
// two node counts, so containers whose counts differ still release their common leading nodes.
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
    if (!own || !dst || own->IsHeaderNode() || dst->IsHeaderNode() || dst->CalcType() == NCT::ndcGroupSummary ||
        dst->CalcType() == NCT::ndcRowSummary)
      continue;
    own->UnRegisterFromSummaryNode(dst, AImmediateRecalcSummary);
  }
  ATarget->SetChanged();
}

// Forgets the targets without unregistering any node from its summary node.
void TsxCustomNodeContainer::PruneAccumulationTargets()
{
  if (FExtras) {
    FExtras->AccumulationTargets.clear();
    FExtras->AggregationKinds.clear();
  }
}

// Out-of-range indices give null; the kind lookup below gives vaNone in the same case.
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

namespace {

// The grid's calls for a row or a column, by the axis it lies on.
int IndexOnAxis(IsxVisualGrid& AGrid, const TsxVisualNodeContainer* AItem)
{
  // The cast follows the axis: a container on the rows axis is taken as a row, any other as a
  // column.
  return AItem->Axis() == TsxGridAxis::Rows ? AGrid.RowIndexOf(static_cast<const TsxCustomRow*>(AItem))
                                            : AGrid.ColIndexOf(static_cast<const TsxCustomCol*>(AItem));
}

} // namespace

// -1 when there is no grid or the container is being destroyed.
int TsxVisualNodeContainer::GetIndex() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid && !IsDestroying() ? IndexOnAxis(*grid, this) : -1;
}

// The grid is told by axis, with GetIndex, which may be -1; nothing is sent while the grid
// reloads.
void TsxVisualNodeContainer::SetChanged()
{
  TsxCustomNodeContainer::SetChanged();
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->IsReloaded())
    return;
  if (Axis() == TsxGridAxis::Rows)
    grid->SetRowChanged(GetIndex());
  else
    grid->SetColChanged(GetIndex());
}

void TsxVisualNodeContainer::SetPositionInvalidated()
{
  TsxCustomNodeContainer::SetPositionInvalidated();
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || grid->IsReloaded())
    return;
  if (Axis() == TsxGridAxis::Rows)
    grid->SetRowPositionInvalidated(GetIndex());
  else
    grid->SetColPositionInvalidated(GetIndex());
}

void TsxVisualNodeContainer::Resized(int AOldSize, int ANewSize)
{
  TsxCustomNodeContainer::Resized(AOldSize, ANewSize);
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid)
    return;
  // A row's new height is reported also while the grid reloads (its layout waits for it);
  // a column's width is not.
  if (Axis() == TsxGridAxis::Rows)
    grid->DoRowResized(GetIndex());
  else if (!grid->IsReloaded())
    grid->DoColResized(GetIndex());
}
// Borders and padding are cleared before InitContainer, and again by InitDefaults afterwards. The
// title is set only after joining the grid, since SetTitle needs node 0, and empty title or code
// values are skipped.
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

// Restores the visual defaults; with FParentColor set the container follows its parent's colour
// rather than FColor.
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

// A header container keeps its nodes as text; SetNodesValueType is called only when the type
// differs.
void TsxVisualNodeContainer::CheckHeaderValueType()
{
  if (FIsHeader && NodesValueType() != NVT::ndvText)
    SetNodesValueType(NVT::ndvText);
}

// The node type is built from the container: header when FIsHeader, fixed-position when any fixed
// position is set.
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

// Not painted while still being created. A fixed-position container is tested by its own outer
// bounds against the grid's size, with no client offset: it must reach past the origin on both
// axes and start within the grid.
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
  if (sxGridRect::Right(R) <= 0 || sxGridRect::Bottom(R) <= 0 || R.top() > grid->GetHeight())
    return false;
  return R.left() <= grid->GetWidth();
}

namespace {

// The codes rows share: every empty sub-row of a plan carries one, and a rare-parts record
// for each (its other parts unused) made a big operations list a tenth larger. A code is
// kept here once, for the life of the process, and a container holds its place; when the
// table is full, codes go into the containers' rare parts as before.
class TsxSharedCodes
{
public:
  static TsxSharedCodes& Instance()
  {
    static TsxSharedCodes* codes = new TsxSharedCodes(); // never destroyed: rows outlive statics
    return *codes;
  }
  // The code's place (from 1), added when new; 0 for the empty code or a full table.
  std::uint16_t PlaceOf(const QByteArray& ACode)
  {
    if (ACode.isEmpty())
      return 0;
    std::lock_guard<std::mutex> lock(FLock);
    if (auto it = FPlaces.constFind(ACode); it != FPlaces.cend())
      return it.value();
    if (FCount >= Capacity)
      return 0;
    std::unique_ptr<QByteArray[]>& block = FBlocks[FCount / BlockSize];
    if (!block)
      block = std::make_unique<QByteArray[]>(BlockSize);
    block[FCount % BlockSize] = ACode;
    const auto place = static_cast<std::uint16_t>(++FCount);
    FPlaces.insert(ACode, place);
    return place;
  }
  // The code at a place PlaceOf handed out. Without the lock: a place is written once, before
  // it is handed out, and whoever reads a container's place reads what its setter wrote.
  const QByteArray& At(std::uint16_t APlace) const
  {
    // Precondition: APlace is not 0, since 0 would wrap the index. Place 257 gives index 256,
    // block 1, slot 0.
    const std::size_t index = APlace - 1u;
    return FBlocks[index / BlockSize][index % BlockSize];
  }

private:
  static constexpr std::size_t BlockSize = 256;
  static constexpr std::size_t Capacity = 0xFFFF;
  std::mutex FLock;
  std::unique_ptr<QByteArray[]> FBlocks[(Capacity + BlockSize - 1) / BlockSize];
  std::size_t FCount = 0;
  QHash<QByteArray, std::uint16_t> FPlaces;
};

} // namespace

QByteArray TsxVisualNodeContainer::Appointment() const
{
  // A shared place wins; otherwise the code, if any, is in the rare parts.
  if (const std::uint16_t place = SharedAppointment())
    return TsxSharedCodes::Instance().At(place);
  const TsxContainerExtras* extras = ExtrasOrNull();
  return extras ? extras->Appointment : QByteArray();
}

void TsxVisualNodeContainer::SetAppointment(const QByteArray& AValue)
{
  // The old code is read before anything changes, so the grid and AppointmentChanged both receive
  // it.
  const QByteArray old = Appointment();
  if (sxSameCode(old, AValue))
    return;
  const std::uint16_t place = TsxSharedCodes::Instance().PlaceOf(AValue);
  SetSharedAppointment(place);
  // A place of 0 with a non-empty code means the table is full, so the code goes to the rare
  // parts; in every other case any copy there is cleared, so the code lives in one place only.
  if (place == 0 && !AValue.isEmpty())
    Extras().Appointment = AValue;
  else if (TsxContainerExtras* extras = ExtrasOrNull())
    extras->Appointment.clear();
  if (IsxVisualGrid* grid = OwnerGrid())
    grid->ContainerCodeChanged(this, old); // the grid's code indexes follow
  AppointmentChanged(old, AValue);
}

// Null is ignored; unlike InitVisualContainer, the title is set even when empty.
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
  // A new record starts with every width 1, the same as BorderWidthsValue's default, so asking for
  // a writable record leaves the look unchanged.
  if (!extras.BorderWidths) {
    extras.BorderWidths = std::make_unique<TsxBoundsSimpleClass>();
    extras.BorderWidths->Top = extras.BorderWidths->Left = extras.BorderWidths->Bottom = extras.BorderWidths->Right = 1;
  }
  return *extras.BorderWidths;
}

// Padding starts at zero, matching PaddingValue's default.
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

// Each side is border plus padding plus 2; with the defaults (border 1, padding 0) every side is
// 3.
QMargins TsxVisualNodeContainer::NodeValueDisplayInnerIndents() const
{
  const TsxBoundsSimpleClass b = BorderWidthsValue();
  const TsxBoundsSimpleClass p = PaddingValue();
  return QMargins(b.Left + p.Left + 2, b.Top + p.Top + 2, b.Right + p.Right + 2, b.Bottom + p.Bottom + 2);
}

void TsxVisualNodeContainer::SetColor(TColor AValue)
{
  // Compared with Color(), the colour in effect, which may come from the parent; setting a colour
  // also stops following the parent.
  if (AValue == Color())
    return;
  FColor = AValue;
  FParentColor = false;
  SetChanged();
}

void TsxVisualNodeContainer::SetParentColor(bool AValue)
{
  if (AValue == FParentColor)
    return;
  // On leaving the parent colour the current effective colour is kept, so the look does not change
  // at that moment.
  if (!AValue)
    FColor = Color();
  FParentColor = AValue;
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
  // Kept in 8 bits, so the setter takes values from 0 to 255.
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
  // Position is invalidated before the grid is told, so the grid sees the new value with the
  // position already marked.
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
  // Without a grid the spans are still released and the nodes realigned; the container is always
  // marked changed.
  if (!grid || grid->SpanInfoCount() > 0) {
    for (int i = NodesCount() - 1; i >= 0; --i)
      if (TsxCustomNode* node = GetNode(i))
        node->SetSpanned(false);
    RealignNodes();
  }
  SetChanged();
}

bool TsxVisualNodeContainer::GetNodeDrawStyle(TsxNodeType ANodeType, TsxNodeInteractiveState,
                                              TsxVisualNodeDrawStyle& ADrawStyle)
{
  // Bold only for nodes that are both header and group nodes. A node with an empty type is filled
  // with a fixed colour, others with the container's effective colour; the font name is empty
  // without a grid.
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
    if (TsxCustomNode* node = GetNode(i))
      node->Realign();
}

// The grid is found through the column; null when there is no column or it has no grid.
TsxCustomNode* sxNodeIn(const TsxCustomRow* ARow, const TsxCustomCol* ACol)
{
  const IsxVisualGrid* grid = ACol ? ACol->OwnerGrid() : nullptr;
  return grid ? grid->NodeIn(ARow, ACol) : nullptr;
}
