#include "grid/sxFormula.h"

#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxNodeBlockPool.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxTreeNode.h"

#include <algorithm>
#include <cmath>

namespace {

using VA = TsxValueAggregation;
using NCT = TsxNodeValueCalcType;

bool SameFloat(double A, double B)
{
  return sxFloatRoutines::SameFloat(A, B);
}

// The grid of the formula while that grid is being cleared; else null.
const IsxVisualGrid* ClearedGridOf(const TsxFormula* AFormula)
{
  const IsxVisualGrid* grid = AFormula ? AFormula->FormulaGrid() : nullptr;
  return grid && grid->IsCleared() ? grid : nullptr;
}

// Clears the guard however DoRecalc leaves.
struct TsxRecalcGuard
{
  bool& Flag;
  ~TsxRecalcGuard() { Flag = false; }
};

} // namespace

// --- TsxFormulaParentList ----------------------------------------------------------------

void TsxFormulaParentList::push_back(IsxFormula* AFormula)
{
  if (!IsBlock() && !FOne) {
    FOne = AFormula;
    return;
  }
  TsxBlock* block = IsBlock() ? Block() : nullptr;
  if (!block || block->Count == block->Capacity) {
    const std::uint32_t capacity = block ? block->Capacity * 2 + 1 : FirstCapacity;
    auto* grown = static_cast<TsxBlock*>(TsxNodeBlockPool::New(BlockBytes(capacity)));
    grown->Count = static_cast<std::uint32_t>(size());
    grown->Capacity = capacity;
    std::copy(begin(), end(), grown->Items());
    Release();
    block = grown;
    FOne = reinterpret_cast<IsxFormula*>(reinterpret_cast<std::uintptr_t>(block) | 1U);
  }
  block->Items()[block->Count++] = AFormula;
}

void TsxFormulaParentList::erase(IsxFormula** AAt)
{
  if (!IsBlock()) {
    FOne = nullptr;
    return;
  }
  std::copy(AAt + 1, end(), AAt);
  --Block()->Count;
}

void TsxFormulaParentList::clear()
{
  if (IsBlock())
    Block()->Count = 0;
  else
    FOne = nullptr;
}

void TsxFormulaParentList::shrink_to_fit()
{
  if (empty())
    Release();
}

void TsxFormulaParentList::Release() noexcept
{
  if (IsBlock())
    TsxNodeBlockPool::Delete(Block(), BlockBytes(Block()->Capacity));
  FOne = nullptr;
}

static_assert(alignof(TsxFormula) >= 2, "the low bit of a formula's address is free");
// Every plan of a big operations list sums its facts through one.
static_assert(sizeof(TsxGridFormula) <= 128, "a node's formula must stay within 128 bytes");

// --- TsxFormula --------------------------------------------------------------------------

TsxFormula::TsxFormula(IsxFormulaOwner* AOwner) : FOwner(AOwner) {}

TsxFormula::~TsxFormula()
{
  // A formula whose links were dropped (its whole grid goes) has nobody to tell.
  if (Forgotten())
    return;
  // Destruction must not throw; Clear only unlinks and marks (a handler told of it may fail).
  try {
    Clear();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Formula destroy error: "));
    TsxFormula::UnlinkSilently();
  }
}

TsxFormula::TsxEvents& TsxFormula::Events()
{
  if (!FEvents)
    FEvents = std::make_unique<TsxEvents>();
  return *FEvents;
}

void TsxFormula::ResetFormula()
{
  FParentFormulas.clear();
  FParentFormulas.shrink_to_fit();
  ClearFormulaUnsafe();
}

void TsxFormula::RequestParentsRecalc()
{
  for (std::size_t i = FParentFormulas.size(); i-- > 0;)
    if (i < FParentFormulas.size())
      FParentFormulas[i]->RequestRecalc();
}

void TsxFormula::ClearFormulaLists()
{
  FFormulas.clear();
  FFormulas.shrink_to_fit();
}

bool TsxFormula::HasParent(const IsxFormula* AFormula) const
{
  return std::find(FParentFormulas.begin(), FParentFormulas.end(), AFormula) != FParentFormulas.end();
}

bool TsxFormula::HasChild(const IsxFormula* AFormula) const
{
  // Searched from the end: a child is usually removed soon after it was added.
  for (std::size_t i = FFormulas.size(); i-- > 0;)
    if (FFormulas[i].Formula == AFormula)
      return true;
  return false;
}

int TsxFormula::ChildCount(TsxValueAggregation AKind) const
{
  return static_cast<int>(
    std::count_if(FFormulas.begin(), FFormulas.end(), [AKind](const TsxChild& C) { return C.Kind == AKind; }));
}

bool TsxFormula::IsEmpty() const
{
  for (const TsxChild& child : FFormulas)
    if (child.Kind != VA::vaNone)
      return false;
  return !HasImplicitSummands();
}

// --- links ---

void TsxFormula::AppendChild(IsxFormula* AChildFormula, TsxValueAggregation ACalcType)
{
  FFormulas.push_back(TsxChild{AChildFormula, ACalcType});
}

void TsxFormula::NoteLink(TsxFormula* AOther)
{
  if (!AOther || GoesWith(AOther))
    return;
  FForeign.push_back(AOther);
}

void TsxFormula::ForgetLink(TsxFormula* AOther)
{
  FForeign.remove(AOther);
}

void TsxFormula::ForgetSilently(TsxFormula* AOther)
{
  bool summand = false;
  for (std::size_t i = FFormulas.size(); i-- > 0;)
    if (FFormulas[i].Formula == AOther) {
      FFormulas.erase(FFormulas.begin() + static_cast<std::ptrdiff_t>(i));
      summand = true;
    }
  if (auto it = std::find(FParentFormulas.begin(), FParentFormulas.end(), AOther); it != FParentFormulas.end())
    FParentFormulas.erase(it);
  ForgetLink(AOther);
  // The result no longer counts the formula that went, nor may the totals above it. A
  // summary that went changes nothing here: marking this formula alone would leave it stale
  // under fresh parents, and a later change of it would then reach none of them.
  if (summand)
    RequestRecalcOutside(ClearedGridOf(AOther));
}

void TsxFormula::DetachForeignSilently()
{
  if (FForeign.empty())
    return;
  const std::vector<TsxFormula*> foreign = FForeign.take();
  for (TsxFormula* other : foreign) {
    // A total in another grid that summed this formula must not keep its old result, nor
    // may the totals above it (they are told before the link goes: forgetting marks the
    // summary stale without telling anyone).
    if (HasParent(other))
      other->RequestRecalcOutside(ClearedGridOf(this));
    ForgetForeign(other);
    other->ForgetSilently(this);
  }
}

void TsxFormula::AppendParent(IsxFormula* ASummaryFormula, TsxValueAggregation ACalcType)
{
  FParentFormulas.push_back(ASummaryFormula);
  if (TsxFormula* summary = ASummaryFormula->FormulaObject()) {
    NoteLink(summary);
    summary->NoteLink(this);
  }
  // The links are kept mirrored: a summary that was not our parent does not hold us as a
  // child, so its side is appended without searching its (possibly long) child list.
  if (TsxFormula* summary = ASummaryFormula->FormulaObject()) {
    summary->AppendChild(this, ACalcType);
    summary->RequestRecalc();
  } else
    ASummaryFormula->RegisterChildFormula(this, ACalcType);
}

void TsxFormula::RegisterChildFormula(IsxFormula* AChildFormula, TsxValueAggregation ACalcType)
{
  if (!AChildFormula || AChildFormula == this || HasChild(AChildFormula))
    return;
  AppendChild(AChildFormula, ACalcType);
  if (TsxFormula* child = AChildFormula->FormulaObject()) {
    if (!child->HasParent(this)) {
      child->FParentFormulas.push_back(this);
      NoteLink(child);
      child->NoteLink(this);
    }
  } else
    AChildFormula->RegisterAtFormula(this, ACalcType);
  RequestRecalc();
}

void TsxFormula::RegisterAtFormula(IsxFormula* ASummaryFormula, TsxValueAggregation ACalcType)
{
  if (!ASummaryFormula || ASummaryFormula == this || HasParent(ASummaryFormula))
    return;
  AppendParent(ASummaryFormula, ACalcType);
}

void TsxFormula::UnRegisterChildFormula(IsxFormula* AChildFormula)
{
  if (!AChildFormula || AChildFormula == this)
    return;
  bool removed = false;
  for (std::size_t i = FFormulas.size(); i-- > 0;)
    if (FFormulas[i].Formula == AChildFormula) {
      FFormulas.erase(FFormulas.begin() + static_cast<std::ptrdiff_t>(i));
      removed = true;
      break;
    }
  if (!removed)
    return;
  if (TsxFormula* child = AChildFormula->FormulaObject()) {
    ForgetLink(child);
    child->ForgetLink(this);
  }
  AChildFormula->UnRegisterFromFormula(this);
  RequestRecalc();
}

void TsxFormula::UnRegisterFromFormula(IsxFormula* ASummaryFormula)
{
  if (!ASummaryFormula || ASummaryFormula == this)
    return;
  auto it = std::find(FParentFormulas.begin(), FParentFormulas.end(), ASummaryFormula);
  if (it == FParentFormulas.end())
    return;
  FParentFormulas.erase(it);
  ASummaryFormula->UnRegisterChildFormula(this);
}

void TsxFormula::ClearChildLinks()
{
  while (!FFormulas.empty())
    UnRegisterChildFormula(FFormulas.back().Formula);
  ClearFormulaUnsafe();
}

void TsxFormula::ClearParentLinks()
{
  while (!FParentFormulas.empty())
    UnRegisterFromFormula(FParentFormulas.back());
  FParentFormulas.clear();
}

void TsxFormula::ClearFormulaUnsafe()
{
  ClearFormulaLists();
  ResetResultUnsafe();
}

void TsxFormula::ResetResultUnsafe()
{
  FFormulaResult = 0;
  FStoredValue = 0;
  FNeedRecalc = true;
  FormulaCleared();
  RequestRecalcFormulas();
  // The owner must not go on showing its old result.
  RecalcRequested();
}

void TsxFormula::MuteChildren()
{
  for (TsxChild& child : FFormulas)
    child.Kind = VA::vaNone;
}

void TsxFormula::SetChildKind(IsxFormula* AChildFormula, TsxValueAggregation AKind)
{
  for (TsxChild& child : FFormulas)
    if (child.Formula == AChildFormula) {
      child.Kind = AKind;
      RequestRecalc();
      return;
    }
}

void TsxFormula::DropLinksUnsafe()
{
  DetachForeignSilently();
  FOwner = nullptr;
  FParentFormulas.clear();
  FParentFormulas.shrink_to_fit();
  FFormulas.clear();
  FFormulas.shrink_to_fit();
}

void TsxFormula::UnlinkSilently()
{
  for (IsxFormula* parent : FParentFormulas)
    if (TsxFormula* summary = parent->FormulaObject())
      summary->ForgetSilently(this);
  for (const TsxChild& child : FFormulas)
    if (TsxFormula* summand = child.Formula->FormulaObject())
      summand->ForgetSilently(this);
  FForeign.clear();
  FParentFormulas.clear();
  FFormulas.clear();
}

void TsxFormula::Clear()
{
  ClearChildLinks();
  ClearParentLinks();
  ResetFormula();
}

// --- computing ---

double TsxFormula::DoRecalc()
{
  if (FIsInRecalc)
    return 0;
  FIsInRecalc = true;
  TsxRecalcGuard guard{FIsInRecalc};
  double result = 0;
  // Copies of the links are not needed: reading a child never changes this list.
  for (std::size_t i = 0; i < FFormulas.size(); ++i)
    if (FFormulas[i].Kind == VA::vaAdd)
      result = result + FFormulas[i].Formula->FormulaResult();
  result = result + ImplicitSum();
  for (std::size_t i = 0; i < FFormulas.size(); ++i)
    if (FFormulas[i].Kind == VA::vaSubstract)
      result = result - FFormulas[i].Formula->FormulaResult();
  result = result - ImplicitDifference();
  for (std::size_t i = 0; i < FFormulas.size(); ++i)
    if (FFormulas[i].Kind == VA::vaMultiplier)
      result = FFormulas[i].Formula->FormulaResult() * result;
  return result;
}

double TsxFormula::Recalc(IsxFormulaOwner* ASender)
{
  double result;
  if (HasCalcHandler()) {
    result = FStoredValue;
    FEvents->OnCalcFormula(ASender ? ASender->FormulaNode() : nullptr, result);
  } else if (FForceStoredValue || IsEmpty())
    result = FStoredValue;
  else
    result = DoRecalc();
  FNeedRecalc = false;
  if (!SameFloat(result, FFormulaResult)) {
    FFormulaResult = result;
    if (FEvents && FEvents->OnFormulaResultChanged)
      FEvents->OnFormulaResultChanged(ASender);
    FormulaResultChanged(ASender);
  }
  return result;
}

double TsxFormula::FormulaResult()
{
  if (FNeedRecalc)
    Recalc(FOwner);
  return FFormulaResult;
}

double TsxFormula::GetCalcFormulaResult()
{
  if (FNeedRecalc || HasCalcHandler())
    Recalc(FOwner);
  return FFormulaResult;
}

void TsxFormula::RequestRecalc()
{
  RequestRecalcOutside(nullptr);
}

void TsxFormula::RequestRecalcOutside(const IsxVisualGrid* AGoing)
{
  if (FNeedRecalc)
    return;
  FNeedRecalc = true;
  if (!AGoing)
    RequestRecalcFormulas();
  else if (FormulaGrid() == AGoing)
    return;
  else
    for (std::size_t i = FParentFormulas.size(); i-- > 0;)
      if (i < FParentFormulas.size()) {
        IsxFormula* parent = FParentFormulas[i];
        if (TsxFormula* formula = parent->FormulaObject())
          formula->RequestRecalcOutside(AGoing);
        else
          parent->RequestRecalc();
      }
  if (FEvents && FEvents->OnRequestRecalc)
    FEvents->OnRequestRecalc(this);
  RecalcRequested();
}

void TsxFormula::RequestRecalcFormulas()
{
  if (!FParentFormulas.empty())
    RequestParentsRecalc();
}

void TsxFormula::SetStoredValue(double AValue)
{
  if (SameFloat(AValue, FStoredValue))
    return;
  FStoredValue = AValue;
  // A handler computes from the stored value: the result is known only once it has run, so
  // the formula goes stale and its parents read the handler's result, not the raw value.
  if (HasCalcHandler())
    FNeedRecalc = true;
  else if (IsEmpty() || FForceStoredValue)
    FFormulaResult = AValue;
  RequestRecalcFormulas();
  if (FEvents && FEvents->OnStoredValueChanged)
    FEvents->OnStoredValueChanged(this);
  StoredValueChanged();
}

void TsxFormula::SetForceStoredValue(bool AValue)
{
  if (AValue == FForceStoredValue)
    return;
  FForceStoredValue = AValue;
  RequestRecalc();
}

void TsxFormula::SetOnCalcFormula(const TsxOnGetNodeValueEvent& AValue)
{
  if (AValue || FEvents)
    Events().OnCalcFormula = AValue;
  RequestRecalc();
}

void TsxFormula::SetOnFormulaResultChanged(const TsxFormulaResultChangedEvent& AValue)
{
  if (AValue || FEvents)
    Events().OnFormulaResultChanged = AValue;
}

void TsxFormula::SetOnStoredValueChanged(const TsxFormulaNotifyEvent& AValue)
{
  if (AValue || FEvents)
    Events().OnStoredValueChanged = AValue;
}

void TsxFormula::SetOnRequestRecalc(const TsxFormulaNotifyEvent& AValue)
{
  if (AValue || FEvents)
    Events().OnRequestRecalc = AValue;
}

void TsxFormula::FormulaResultChanged(IsxFormulaOwner*) {}

void TsxFormula::StoredValueChanged() {}

void TsxFormula::RecalcRequested() {}

bool TsxFormula::valid() const
{
  for (std::size_t i = 0; i < FFormulas.size(); ++i) {
    IsxFormula* child = FFormulas[i].Formula;
    if (child == this || !child)
      return false;
    for (std::size_t j = i + 1; j < FFormulas.size(); ++j)
      if (FFormulas[j].Formula == child)
        return false;
    const TsxFormula* object = child->FormulaObject();
    if (object && !object->HasParent(this))
      return false;
  }
  for (std::size_t i = 0; i < FParentFormulas.size(); ++i) {
    IsxFormula* parent = FParentFormulas[i];
    if (parent == this || !parent)
      return false;
    if (std::count(FParentFormulas.begin(), FParentFormulas.end(), parent) != 1)
      return false;
    const TsxFormula* object = parent->FormulaObject();
    if (object && !object->HasChild(this))
      return false;
  }
  return true;
}

// --- TsxTreeNodeSummaryNodes ---------------------------------------------------------------

TsxTreeNodeSummaryNodes::TsxTreeNodeSummaryNodes() = default;
TsxTreeNodeSummaryNodes::~TsxTreeNodeSummaryNodes() = default;

namespace {
TsxListOfNodes* Made(std::unique_ptr<TsxListOfNodes>& AList)
{
  if (!AList)
    AList = std::make_unique<TsxListOfNodes>();
  return AList.get();
}
} // namespace

TsxListOfNodes* TsxTreeNodeSummaryNodes::NodesToSum()
{
  return Made(FNodesToSum);
}
TsxListOfNodes* TsxTreeNodeSummaryNodes::NodesToSum_Add()
{
  return Made(FAdd);
}
TsxListOfNodes* TsxTreeNodeSummaryNodes::NodesToSum_Substract()
{
  return Made(FSubstract);
}
TsxListOfNodes* TsxTreeNodeSummaryNodes::NodesToSum_Multiply()
{
  return Made(FMultiply);
}

TsxListOfNodes* TsxTreeNodeSummaryNodes::KindList(TsxValueAggregation AKind)
{
  switch (AKind) {
  case VA::vaAdd: return NodesToSum_Add();
  case VA::vaSubstract: return NodesToSum_Substract();
  case VA::vaMultiplier: return NodesToSum_Multiply();
  default: return nullptr;
  }
}

int TsxTreeNodeSummaryNodes::Count() const
{
  return FNodesToSum ? FNodesToSum->Count() : 0;
}

namespace {
void RemoveLast(TsxListOfNodes* AList, const TsxCustomNode* ANode)
{
  if (!AList)
    return;
  for (int i = AList->Count() - 1; i >= 0; --i)
    if ((*AList)[i] == ANode) {
      AList->Delete(i);
      return;
    }
}
} // namespace

void TsxTreeNodeSummaryNodes::Remove(const TsxCustomNode* ANode)
{
  RemoveLast(FNodesToSum.get(), ANode);
  RemoveLast(FAdd.get(), ANode);
  RemoveLast(FSubstract.get(), ANode);
  RemoveLast(FMultiply.get(), ANode);
}

void TsxTreeNodeSummaryNodes::Clear()
{
  FNodesToSum.reset();
  FAdd.reset();
  FSubstract.reset();
  FMultiply.reset();
}

void TsxTreeNodeSummaryNodes::TsxLightSummands::Grow()
{
  const std::size_t capacity = FCapacity + FCapacity / 4 + 2;
  void* items = std::realloc(FItems, capacity * sizeof(TsxLightSummand));
  if (!items)
    throw std::bad_alloc();
  FItems = static_cast<TsxLightSummand*>(items);
  FCapacity = capacity;
}

namespace {
// A list this short is searched from its end, as it always was: no table of places for it.
constexpr std::size_t LightShortList = 32;
} // namespace

void TsxTreeNodeSummaryNodes::TsxLightSummands::push_back(TsxLightSummand AItem)
{
  if (FCount == FCapacity)
    Grow();
  new (FItems + FCount) TsxLightSummand(AItem);
  ++FCount;
  if (FPlaces) {
    if ((FPlaces->Filed + 1) * 2 > FPlaces->Size)
      DropPlaces(); // made again, larger, by the next search
    else
      File(FCount - 1);
  }
}

std::size_t TsxTreeNodeSummaryNodes::TsxLightSummands::Home(const TsxTreeNode* ANode) const
{
  // Nodes lie at least 16 bytes apart; the multiplication spreads the rest over the bits.
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(ANode) >> 4);
  return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 32) & (FPlaces->Size - 1);
}

void TsxTreeNodeSummaryNodes::TsxLightSummands::File(std::size_t AIndex)
{
  std::uint32_t* places = FPlaces->Slots();
  std::size_t at = Home(FItems[AIndex].Node());
  while (places[at] != 0)
    at = (at + 1) & (FPlaces->Size - 1);
  places[at] = static_cast<std::uint32_t>(AIndex + 1);
  ++FPlaces->Filed;
}

void TsxTreeNodeSummaryNodes::TsxLightSummands::MakePlaces(std::size_t ASize)
{
  std::size_t size = 64;
  while (size < ASize * 2)
    size *= 2;
  auto* places = static_cast<TsxPlaces*>(std::calloc(1, sizeof(TsxPlaces) + size * sizeof(std::uint32_t)));
  if (!places)
    throw std::bad_alloc();
  DropPlaces();
  places->Size = size;
  places->Filed = 0;
  FPlaces = places;
  for (std::size_t i = 0; i < FCount; ++i)
    if (FItems[i].Node())
      File(i);
}

void TsxTreeNodeSummaryNodes::TsxLightSummands::DropPlaces()
{
  std::free(FPlaces);
  FPlaces = nullptr;
}

std::size_t TsxTreeNodeSummaryNodes::TsxLightSummands::Find(const TsxTreeNode* ANode)
{
  if (!ANode || FCount == 0)
    return npos;
  // Summands mostly go in the reverse order of their coming (a grid cleared from its last
  // row), or soon after they came: the last one is looked at first.
  if (FItems[FCount - 1].Node() == ANode)
    return FCount - 1;
  if (FCount <= LightShortList && !FPlaces) {
    for (std::size_t i = FCount; i-- > 0;)
      if (FItems[i].Node() == ANode)
        return i;
    return npos;
  }
  if (!FPlaces)
    MakePlaces(size());
  const std::uint32_t* places = FPlaces->Slots();
  for (std::size_t at = Home(ANode); places[at] != 0; at = (at + 1) & (FPlaces->Size - 1))
    if (const std::size_t index = places[at] - 1; index < FCount && FItems[index].Node() == ANode)
      return index;
  return npos;
}

void TsxTreeNodeSummaryNodes::TsxLightSummands::EraseAt(std::size_t AIndex)
{
  if (AIndex + 1 == FCount) {
    --FCount;
    // Holes left at the end go with it.
    while (FCount > 0 && !FItems[FCount - 1].Node()) {
      --FCount;
      --FHoles;
    }
    // The places filed past the end stay: the one that names the place of a summand put there
    // later names it rightly, and a search passes over the others.
    return;
  }
  FItems[AIndex] = TsxLightSummand(nullptr, TsxValueAggregation::vaNone);
  ++FHoles;
  if (FHoles * 2 > FCount)
    Close();
}

void TsxTreeNodeSummaryNodes::TsxLightSummands::Close()
{
  std::size_t kept = 0;
  for (std::size_t i = 0; i < FCount; ++i)
    if (FItems[i].Node())
      FItems[kept++] = FItems[i];
  FCount = kept;
  FHoles = 0;
  DropPlaces();
}

void TsxTreeNodeSummaryNodes::TsxLightSummands::shrink_to_fit()
{
  if (size() != 0)
    return;
  std::free(FItems);
  FItems = nullptr;
  FCount = 0;
  FCapacity = 0;
  FHoles = 0;
  DropPlaces();
}

// --- TsxGridFormula ------------------------------------------------------------------------

TsxGridFormula::TsxGridFormula(TsxCustomNode* AOwner) : TsxFormula(AOwner)
{
  FSummaryNodes.UseStorage(FFirstSummaryNode, 1);
}

TsxGridFormula::~TsxGridFormula()
{
  if (Forgotten() && FSummaryNodes.Count() == 0 && !FFormulaNodes)
    return;
  try {
    Clear();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Grid formula destroy error: "));
    UnlinkSilently();
  }
}

TsxTreeNodeSummaryNodes* TsxGridFormula::FormulaNodes()
{
  if (!FFormulaNodes)
    FFormulaNodes = std::make_unique<TsxTreeNodeSummaryNodes>();
  return FFormulaNodes.get();
}

TsxListOfNodes* TsxGridFormula::SummaryNodes()
{
  return &FSummaryNodes;
}

bool TsxGridFormula::HasSummaryNodes() const
{
  return FSummaryNodes.Count() > 0;
}

bool TsxGridFormula::HasNodesToSum() const
{
  return FFormulaNodes && (FFormulaNodes->Count() > 0 || FFormulaNodes->LightCount() > 0);
}

void TsxGridFormula::ResetFormula()
{
  FSummaryNodes.Clear();
  ReleaseFormulaNodes();
  TsxFormula::ResetFormula();
}

void TsxGridFormula::ClearFormulaLists()
{
  TsxFormula::ClearFormulaLists();
  ReleaseFormulaNodes();
}

void TsxGridFormula::ReleaseFormulaNodes()
{
  if (!FFormulaNodes)
    return;
  // Taken out first: forgetting reaches no code that reads these lists, but nothing can then.
  const std::unique_ptr<TsxTreeNodeSummaryNodes> nodes = std::move(FFormulaNodes);
  auto* owner = static_cast<TsxTreeNode*>(OwnerNode());
  for (const TsxTreeNodeSummaryNodes::TsxLightSummand& light : nodes->Light())
    light.Node()->ForgetLightSummary(owner);
}

// --- light summands ---

namespace {
// After this many adjustments at least (or as many as there are summands) the kept sums are
// walked again: the rounding of the differences cannot pile up, and the walk costs no more
// than one read per adjustment.
constexpr std::size_t LightSumAdjustmentsBeforeWalk = 1024;

// The number a kept sum may take a summand in with: its stored number, while no value
// handler answers for it and it is not being taken apart.
bool CountableNumber(const TsxTreeNode* ANode, double& AValue)
{
  if (!ANode || ANode->IsDestroyed() || ANode->HasValueHandler())
    return false;
  AValue = ANode->FormulaStoredNumber();
  return std::isfinite(AValue);
}
} // namespace

// A light summand keeps its kind in the low bits of its node's address.
static_assert(alignof(TsxTreeNode) >= 8 && static_cast<int>(TsxValueAggregation::vaMultiplier) < 8);

void TsxGridFormula::AddLightSummand(TsxTreeNode* ASummand, TsxValueAggregation AKind)
{
  FormulaNodes()->Light().push_back({ASummand, AKind});
  CountLightSummand(ASummand, AKind, 1);
  RequestRecalc();
}

bool TsxGridFormula::RemoveLightSummand(TsxTreeNode* ASummand)
{
  if (!FFormulaNodes)
    return false;
  auto& light = FFormulaNodes->Light();
  const std::size_t at = light.Find(ASummand);
  if (at == TsxTreeNodeSummaryNodes::TsxLightSummands::npos)
    return false;
  const VA kind = light.Slot(at).Kind();
  light.EraseAt(at);
  if (light.empty()) {
    light.shrink_to_fit();
    ForgetLightSum();
  } else
    CountLightSummand(ASummand, kind, -1);
  return true;
}

TsxValueAggregation TsxGridFormula::LightSummandKind(const TsxTreeNode* ASummand) const
{
  if (!FFormulaNodes)
    return VA::vaNone;
  auto& light = FFormulaNodes->Light();
  const std::size_t at = light.Find(ASummand);
  return at == TsxTreeNodeSummaryNodes::TsxLightSummands::npos ? VA::vaNone : light.Slot(at).Kind();
}

void TsxGridFormula::LightSummandChanged(const TsxTreeNode* ASummand, double AOld, double ANew)
{
  if (FFormulaNodes && FFormulaNodes->LightSums().Known) {
    const VA kind = LightSummandKind(ASummand);
    if (kind == VA::vaNone || !ASummand || ASummand->IsDestroyed() || ASummand->HasValueHandler())
      ForgetLightSum();
    else
      AdjustLightSum(kind, ANew - AOld);
  }
  RequestRecalc();
}

void TsxGridFormula::ForgetLightSum()
{
  if (FFormulaNodes)
    FFormulaNodes->LightSums() = {};
}

void TsxGridFormula::CountLightSummand(const TsxTreeNode* ASummand, TsxValueAggregation AKind, double ASign)
{
  if (!FFormulaNodes || !FFormulaNodes->LightSums().Known)
    return;
  double value = 0;
  if (CountableNumber(ASummand, value))
    AdjustLightSum(AKind, ASign * value);
  else
    ForgetLightSum();
}

void TsxGridFormula::AdjustLightSum(TsxValueAggregation AKind, double ADelta)
{
  TsxTreeNodeSummaryNodes::TsxLightSums& sums = FFormulaNodes->LightSums();
  if (!sums.Known || ADelta == 0)
    return;
  if (AKind != VA::vaAdd && AKind != VA::vaSubstract) {
    ForgetLightSum();
    return;
  }
  double& sum = AKind == VA::vaAdd ? sums.Add : sums.Subtract;
  sum = sum + ADelta;
  ++sums.Adjustments;
  if (!std::isfinite(sum) || sums.Adjustments >= std::max(LightSumAdjustmentsBeforeWalk, FFormulaNodes->Light().size()))
    ForgetLightSum();
}

void TsxGridFormula::ForEachLightSummand(const std::function<void(TsxTreeNode*, TsxValueAggregation)>& AVisit) const
{
  // By place, checked on every turn: a visitor may change the links.
  for (std::size_t i = 0; FFormulaNodes && i < FFormulaNodes->Light().SlotCount(); ++i)
    if (const TsxTreeNodeSummaryNodes::TsxLightSummand summand = FFormulaNodes->Light().Slot(i); summand.Node())
      AVisit(summand.Node(), summand.Kind());
}

double TsxGridFormula::LightSum(TsxValueAggregation AKind)
{
  if (!HasLightSummands())
    return 0;
  TsxTreeNodeSummaryNodes::TsxLightSums& sums = FFormulaNodes->LightSums();
  if (!sums.Known) {
    // Both kinds in one walk, each in the order listed.
    double add = 0;
    double subtract = 0;
    bool countable = true;
    for (const TsxTreeNodeSummaryNodes::TsxLightSummand& light : FFormulaNodes->Light()) {
      const TsxTreeNode* node = light.Node();
      const bool handled = node->HasValueHandler();
      const double value = handled ? node->OwnFormulaValue() : node->FormulaStoredNumber();
      countable = countable && !handled;
      if (light.Kind() == VA::vaAdd)
        add = add + value;
      else if (light.Kind() == VA::vaSubstract)
        subtract = subtract + value;
    }
    // Whatever searched the list before is over: its places go until the next search.
    FFormulaNodes->Light().DropPlaces();
    sums.Add = add;
    sums.Subtract = subtract;
    sums.Adjustments = 0;
    // A handler may answer otherwise without telling: such sums are walked on every read.
    sums.Known = countable && std::isfinite(add) && std::isfinite(subtract);
  }
  return AKind == VA::vaAdd ? sums.Add : AKind == VA::vaSubstract ? sums.Subtract : 0;
}

void TsxGridFormula::RegisterAtSummaryNode(TsxCustomNode* ASummaryNode, TsxValueAggregation AAggregateKind)
{
  auto* summary = dynamic_cast<TsxTreeNode*>(ASummaryNode);
  if (!summary || ASummaryNode == OwnerNode())
    return;
  TsxListOfNodes* summaryNodes = SummaryNodes();
  const bool known = summaryNodes->IndexOf(ASummaryNode) >= 0;
  if (!known)
    summaryNodes->Add(ASummaryNode);
  if (summary->CalcType() == NCT::ndcNone)
    summary->SetCalcType(NCT::ndcCustomSummary);
  TsxGridFormula* summaryFormula = summary->Formula();
  TsxTreeNodeSummaryNodes* nodes = summaryFormula->FormulaNodes();
  // The node lists are kept in step: a summary we did not know yet does not list us, so
  // its (possibly long) list is searched only when we knew it already.
  bool listedNow = false;
  if (!known || nodes->NodesToSum()->IndexOf(OwnerNode()) < 0) {
    nodes->NodesToSum()->Add(OwnerNode());
    if (TsxListOfNodes* kind = nodes->KindList(AAggregateKind); kind && (!known || kind->IndexOf(OwnerNode()) < 0))
      kind->Add(OwnerNode());
    listedNow = true;
  }
  // A link kept muted by a fast clear counts again, with the kind given now.
  if (listedNow && known && HasParent(summaryFormula))
    summaryFormula->SetChildKind(this, AAggregateKind);
  else
    RegisterAtFormula(summaryFormula, AAggregateKind);
}

void TsxGridFormula::UnRegisterFromFormula(IsxFormula* ASummaryFormula)
{
  TsxFormula::UnRegisterFromFormula(ASummaryFormula);
  if (HasSummaryNodes() && ASummaryFormula && !HasParent(ASummaryFormula))
    if (auto* summary = dynamic_cast<TsxGridFormula*>(ASummaryFormula->FormulaObject()))
      FSummaryNodes.Remove(summary->OwnerNode());
}

void TsxGridFormula::UnRegisterFromSummaryNode(TsxCustomNode* ASummaryNode)
{
  auto* summary = dynamic_cast<TsxTreeNode*>(ASummaryNode);
  if (!summary)
    return;
  summary->UnRegisterNodeToSum(OwnerNode());
  if (TsxGridFormula* summaryFormula = summary->FormulaOrNull())
    UnRegisterFromFormula(summaryFormula);
  FSummaryNodes.Remove(ASummaryNode);
}

void TsxGridFormula::UnRegisterNodeToSum(TsxCustomNode* ANode)
{
  if (TsxTreeNode* node = ANode ? ANode->AsTreeNode() : nullptr; node && node->LightSummand())
    if (RemoveLightSummand(node)) {
      node->ForgetLightSummary(static_cast<TsxTreeNode*>(OwnerNode()));
      RequestRecalc();
      return;
    }
  if (FFormulaNodes)
    FFormulaNodes->Remove(ANode);
  if (auto* node = dynamic_cast<TsxTreeNode*>(ANode))
    if (TsxGridFormula* formula = node->FormulaOrNull())
      UnRegisterChildFormula(formula);
}

void TsxGridFormula::ClearChildLinks()
{
  if (HasNodesToSum()) {
    TsxListOfNodes* nodes = FFormulaNodes->NodesToSum();
    for (int i = nodes->Count() - 1; i >= 0; --i) {
      if (i >= nodes->Count())
        continue;
      auto* summand = dynamic_cast<TsxTreeNode*>((*nodes)[i]);
      if (summand && summand->FormulaOrNull())
        summand->FormulaOrNull()->UnRegisterFromSummaryNode(OwnerNode());
    }
  }
  ReleaseFormulaNodes();
  if (auto* owner = static_cast<TsxTreeNode*>(OwnerNode()))
    owner->UnlinkGroupSummands();
  TsxFormula::ClearChildLinks();
}

void TsxGridFormula::ClearParentLinks()
{
  if (HasSummaryNodes()) {
    for (int i = FSummaryNodes.Count() - 1; i >= 0; --i)
      if (i < FSummaryNodes.Count())
        UnRegisterFromSummaryNode(FSummaryNodes[i]);
    FSummaryNodes.Clear();
  }
  TsxFormula::ClearParentLinks();
}

void TsxGridFormula::FastClearNodesToSumUnSafe()
{
  // Light summands, like group summands, hold no link of their own to keep muted: they are
  // let go with the lists.
  ReleaseFormulaNodes();
  // The summands stay linked, so that a change of one still marks this formula stale, but
  // none of them counts: the formula answers its stored value. Links on both sides mean
  // that whichever side goes first unlinks the other.
  MuteChildren();
  // Group summands hold no link of their own to keep muted: they are let go.
  if (auto* owner = static_cast<TsxTreeNode*>(OwnerNode()))
    owner->UnlinkGroupSummands();
  ResetResultUnsafe();
  if (TsxCustomNode* owner = OwnerNode())
    owner->SetChanged();
}

void TsxGridFormula::UnlinkSilently()
{
  TsxCustomNode* owner = OwnerNode();
  for (int i = 0; i < FSummaryNodes.Count(); ++i)
    if (auto* summary = dynamic_cast<TsxTreeNode*>(FSummaryNodes[i]))
      if (TsxGridFormula* formula = summary->FormulaOrNull(); formula && formula->FFormulaNodes)
        formula->FFormulaNodes->Remove(owner);
  if (FFormulaNodes && FFormulaNodes->Count() > 0) {
    TsxListOfNodes* summands = FFormulaNodes->NodesToSum();
    for (int i = 0; i < summands->Count(); ++i)
      if (auto* summand = dynamic_cast<TsxTreeNode*>((*summands)[i]))
        if (TsxGridFormula* formula = summand->FormulaOrNull())
          formula->FSummaryNodes.Remove(owner);
  }
  if (auto* node = static_cast<TsxTreeNode*>(owner))
    node->UnlinkGroupSummands(true);
  FSummaryNodes.Clear();
  ReleaseFormulaNodes();
  TsxFormula::UnlinkSilently();
}

void TsxGridFormula::DropLinksUnsafe()
{
  FSummaryNodes.Clear();
  // Light summands live in other grids, which stay: they must not go on naming this one.
  ReleaseFormulaNodes();
  TsxFormula::DropLinksUnsafe();
}

bool TsxGridFormula::valid() const
{
  if (!TsxFormula::valid())
    return false;
  TsxCustomNode* owner = OwnerNode();
  for (int i = 0; i < FSummaryNodes.Count(); ++i) {
    auto* summary = dynamic_cast<TsxTreeNode*>(FSummaryNodes[i]);
    TsxGridFormula* formula = summary ? summary->FormulaOrNull() : nullptr;
    if (!formula || !formula->HasChild(this))
      return false;
  }
  if (FFormulaNodes && FFormulaNodes->Count() > 0) {
    TsxListOfNodes* summands = FFormulaNodes->NodesToSum();
    for (int i = 0; i < summands->Count(); ++i) {
      auto* summand = dynamic_cast<TsxTreeNode*>((*summands)[i]);
      TsxGridFormula* formula = summand ? summand->FormulaOrNull() : nullptr;
      if (!formula || !HasChild(formula) || formula->FSummaryNodes.IndexOf(owner) < 0)
        return false;
    }
  }
  if (HasLightSummands()) {
    auto& light = FFormulaNodes->Light();
    auto* summary = static_cast<const TsxTreeNode*>(owner);
    std::vector<const TsxTreeNode*> seen;
    for (const TsxTreeNodeSummaryNodes::TsxLightSummand& summand : light) {
      const TsxTreeNode* node = summand.Node();
      if (node->FormulaOrNull() || !node->HasLightSummary(summary) ||
          (summand.Kind() != VA::vaAdd && summand.Kind() != VA::vaSubstract))
        return false;
      seen.push_back(node);
    }
    // Each summand listed once, and found where it is.
    std::vector<const TsxTreeNode*> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() || seen.size() != light.size())
      return false;
    // A table of places, when there is one, finds each (a search without one would make one).
    if (light.HasPlaces())
      for (const TsxTreeNode* node : seen)
        if (const std::size_t at = light.Find(node);
            at == TsxTreeNodeSummaryNodes::TsxLightSummands::npos || light.Slot(at).Node() != node)
          return false;
  }
  return true;
}

void TsxGridFormula::FormulaCleared()
{
  // Without summands the formula answers its stored value: the node's own number, so that
  // the node and the formulas above it agree on it.
  if (auto* owner = static_cast<TsxTreeNode*>(OwnerNode()); owner && !owner->IsDestroyed())
    SetStoredValueSilently(owner->FormulaStoredNumber());
}

const IsxVisualGrid* TsxGridFormula::FormulaGrid() const
{
  TsxCustomNode* owner = OwnerNode();
  return owner ? owner->OwnerGrid() : nullptr;
}

bool TsxGridFormula::GoesWith(const TsxFormula* AOther) const
{
  auto* other = dynamic_cast<const TsxGridFormula*>(AOther);
  TsxCustomNode* owner = OwnerNode();
  TsxCustomNode* otherOwner = other ? other->OwnerNode() : nullptr;
  return owner && otherOwner && owner->OwnerGrid() && owner->OwnerGrid() == otherOwner->OwnerGrid();
}

void TsxGridFormula::ForgetForeign(TsxFormula* AOther)
{
  if (auto* other = dynamic_cast<TsxGridFormula*>(AOther)) {
    if (other->FFormulaNodes)
      other->FFormulaNodes->Remove(OwnerNode());
    other->FSummaryNodes.Remove(OwnerNode());
  }
}

bool TsxGridFormula::HasImplicitSummands() const
{
  if (HasLightSummands())
    return true;
  auto* owner = static_cast<const TsxTreeNode*>(OwnerNode());
  return owner && owner->HasGroupSummands();
}

double TsxGridFormula::ImplicitSum()
{
  auto* owner = static_cast<TsxTreeNode*>(OwnerNode());
  const double group = owner ? owner->GroupSummandsSum() : 0.0;
  return HasLightSummands() ? group + LightSum(VA::vaAdd) : group;
}

double TsxGridFormula::ImplicitDifference()
{
  return LightSum(VA::vaSubstract);
}

void TsxGridFormula::FormulaResultChanged(IsxFormulaOwner*)
{
  if (auto* owner = static_cast<TsxTreeNode*>(OwnerNode()))
    owner->CalcValueFromFormula();
}

void TsxGridFormula::StoredValueChanged()
{
  // The owner reads its own result next time, so it never shows the value it had before.
  if (auto* owner = static_cast<TsxTreeNode*>(OwnerNode()))
    owner->FormulaStale();
}

void TsxGridFormula::RecalcRequested()
{
  if (auto* owner = static_cast<TsxTreeNode*>(OwnerNode()))
    owner->FormulaStale();
}
