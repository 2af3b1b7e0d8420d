#pragma once
// The formula graph behind every total of the grids. A formula has child formulas, each
// tagged add, subtract or multiply, and the parent formulas that use it. Its result is
// (sum of adds - sum of subtracts) x product of multipliers; without such children it is
// its stored value; a value handler can replace the computation. A change marks every
// formula above it stale at once; a stale formula recalculates when its result is read.
//
// The grid formula adds node-level lists on top of the links (which nodes a node sums,
// into which nodes it is summed) so that grid code can ask for the summands of a cell.
//
// Leaf formulas are the many: every list is made on first use (the summary list is held in
// place, its storage made on first use), the events sit in one record made on first
// assignment, and a formula keeps one child list with the kind of each child instead of
// four. Formulas and their short lists come from the node block pool.
//
// --- Map: the five ways a number reaches a total ---------------------------------------
//
//  way                 held where                              door that picks it
//  1 child formulas    TsxFormula::FFormulas (kind per child)  TsxFormula::RegisterAtFormula /
//                      and the child's FParentFormulas         RegisterChildFormula: a bare formula
//                                                              link (chart values); ways 2 and 5
//                                                              ride on it, 3 and 4 lie beside it
//  2 node lists        TsxGridFormula::FormulaNodes() (all,    TsxTreeNode::RegisterAtSummaryNode
//                      by kind) and the summand's              (summary, kind, ...) when the node has
//                      SummaryNodes(), over a way-1 link       a formula, or the summary is in its own
//                                                              grid, or the kind neither adds nor
//                                                              subtracts; RegisterAtParentNode when
//                                                              the node has a formula
//  3 group summands    the GroupLinked mark on the child row's TsxTreeNode::RegisterAtParentNode /
//                      node, nothing on the parent; the sum    RegisterAtSummaryNode(bool): a node
//                      kept in GroupSum between reads          without a formula summed into its
//                                                              parent row's node of the same column
//  4 light summands    TsxTreeNodeSummaryNodes::Light() of     TsxTreeNode::RegisterAtSummaryNode
//                      the total, the way back in the light    (summary, kind, ...) when the node has
//                      summary index                           no formula, the summary is in another
//                                                              grid and the kind adds or subtracts
//  5 foreign links     TsxFormula::FForeign on both sides of   NoteLink, inside every way-1 link
//                      a way-1 link that leaves the formula's  (AppendParent, RegisterChildFormula):
//                      grid                                    the other side does not GoesWith
//
//  Ways 3 and 4 carry no formula on the summand's side. The summand takes one when it
//  needs one (TsxTreeNode::Formula: summands of its own, a summary by way 2, its lists
//  asked for), and its mark or light links then become way-2 links
//  (LinkGroupSummaryByFormula, LinkLightSummariesByFormula); asking for a total's node
//  lists (TsxTreeNode::NodesToSum...) does the same to all its group and light summands.
//  Way 5 is no number of its own: it records which way-1 links cross grids, so that a grid
//  cleared at once lets go of the formulas that stay (DetachForeignSilently).
//
//  Counting: TsxFormula::DoRecalc reads ways 1/2/5 from the child list and ways 3/4 through
//  ImplicitSum and ImplicitDifference (TsxGridFormula: GroupSummandsSum plus the light adds,
//  minus the light subtracts). The one reader that sees every summand of a node with its
//  kind is TsxTreeNode::ForEachSummand (and ForEachSummary for the other direction), which
//  makes no formula and no list; the node lists alone miss ways 3 and 4.
//
//  Letting go: UnRegisterFromSummaryNode / UnRegisterNodeToSum / ClearSummaryNodes /
//  ClearNodesToSum on the tree node end whichever way links the two. The methods in the
//  sections marked "clearing and teardown only" below leave one side of a link or the
//  neighbours untold: only a grid being cleared, a node or formula going, and the fast
//  clear of a node's summands may call them.

#include "core/sxCommonTypes.h"
#include "grid/sxGridTypes.h"
#include "grid/sxIFormulaOwner.h"
#include "grid/sxNodeBlockPool.h"
#include "grid/sxNodeContainers.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

class TsxCustomNode;
class TsxListOfNodes;
class TsxFormula;
class TsxTreeNode;
class IsxVisualGrid;

// The result changed: told with the sender of the recalculation (the owner unless a caller
// named another).
using TsxFormulaResultChangedEvent = std::function<void(IsxFormulaOwner* ASender)>;
// The stored value changed, or the formula went stale: told with the formula.
using TsxFormulaNotifyEvent = std::function<void(TsxFormula* AFormula)>;

// The formula as its neighbours see it. Interface references never own the formula: its
// node does.
class IsxFormula
{
public:
  virtual ~IsxFormula() = default;
  virtual void RegisterAtFormula(IsxFormula* ASummaryFormula, TsxValueAggregation ACalcType) = 0;
  virtual void UnRegisterFromFormula(IsxFormula* ASummaryFormula) = 0;
  virtual void RegisterChildFormula(IsxFormula* AChildFormula, TsxValueAggregation ACalcType) = 0;
  virtual void UnRegisterChildFormula(IsxFormula* AChildFormula) = 0;
  virtual double Recalc() = 0;
  virtual double Recalc(IsxFormulaOwner* ASender) = 0;
  virtual void RequestRecalc() = 0;
  virtual void RequestRecalcFormulas() = 0;
  virtual double FormulaResult() = 0;
  virtual bool NeedRecalc() const = 0;
  virtual double StoredValue() const = 0;
  virtual void SetStoredValue(double AValue) = 0;
  virtual TsxFormula* FormulaObject() = 0;
  virtual void ClearChildLinks() = 0;
  virtual void ClearParentLinks() = 0;
};

// The parent formulas of one formula in one word: a summand mostly has one summary, held in
// place; more go to a block of the node block pool (their count, the room, then the parents),
// and the low bit of the word tells which (formulas lie at even addresses).
class TsxFormulaParentList
{
public:
  TsxFormulaParentList() = default;
  ~TsxFormulaParentList() { Release(); }
  TsxFormulaParentList(const TsxFormulaParentList&) = delete;
  TsxFormulaParentList& operator=(const TsxFormulaParentList&) = delete;

  std::size_t size() const { return IsBlock() ? Block()->Count : (FOne ? 1 : 0); }
  bool empty() const { return size() == 0; }
  IsxFormula* operator[](std::size_t AIndex) const { return begin()[AIndex]; }
  IsxFormula* back() const { return begin()[size() - 1]; }
  IsxFormula** begin() { return IsBlock() ? Block()->Items() : &FOne; }
  IsxFormula** end() { return begin() + size(); }
  IsxFormula* const* begin() const { return IsBlock() ? Block()->Items() : &FOne; }
  IsxFormula* const* end() const { return begin() + size(); }
  void push_back(IsxFormula* AFormula);
  void erase(IsxFormula** AAt);
  // Empties the list; a block stays for the next parents.
  void clear();
  // Gives back the storage of its own once the list is empty.
  void shrink_to_fit();

private:
  struct TsxBlock
  {
    std::uint32_t Count;
    std::uint32_t Capacity;
    IsxFormula** Items() { return reinterpret_cast<IsxFormula**>(this + 1); }
  };
  static_assert(sizeof(TsxBlock) == 8);
  // Three parents fill the pool's smallest block; a full block grows to twice its room and one.
  static constexpr std::uint32_t FirstCapacity = 3;
  static std::size_t BlockBytes(std::uint32_t ACapacity) { return sizeof(TsxBlock) + ACapacity * sizeof(IsxFormula*); }
  bool IsBlock() const { return (reinterpret_cast<std::uintptr_t>(FOne) & 1U) != 0; }
  TsxBlock* Block() const
  {
    return reinterpret_cast<TsxBlock*>(reinterpret_cast<std::uintptr_t>(FOne) & ~std::uintptr_t{1});
  }
  void Release() noexcept;

  // The one parent (null without any), or the block with its low bit set.
  IsxFormula* FOne = nullptr;
};

// A short list of links that is nearly always one link or none: one is held in the pointer
// itself, more go to a block of their own from the node block pool, a count and the links
// (the low bit of the pointer tells which). Three links fill the pool's smallest block.
template <typename T>
class TsxOneOrMoreLinks
{
public:
  TsxOneOrMoreLinks() = default;
  ~TsxOneOrMoreLinks() { clear(); }
  TsxOneOrMoreLinks(const TsxOneOrMoreLinks& AOther)
  {
    AOther.ForEach([this](T* AItem) { push_back(AItem); });
  }
  TsxOneOrMoreLinks& operator=(const TsxOneOrMoreLinks& AOther)
  {
    if (this != &AOther) {
      clear();
      AOther.ForEach([this](T* AItem) { push_back(AItem); });
    }
    return *this;
  }
  TsxOneOrMoreLinks(TsxOneOrMoreLinks&& AOther) noexcept : FBits(AOther.FBits) { AOther.FBits = 0; }
  TsxOneOrMoreLinks& operator=(TsxOneOrMoreLinks&& AOther) noexcept
  {
    if (this != &AOther) {
      clear();
      FBits = AOther.FBits;
      AOther.FBits = 0;
    }
    return *this;
  }

  bool empty() const { return FBits == 0; }
  void push_back(T* AItem)
  {
    if (FBits == 0) {
      FBits = reinterpret_cast<std::uintptr_t>(AItem);
      return;
    }
    if (!IsList()) {
      TsxList* list = NewList(FirstCapacity);
      list->Items()[list->Count++] = reinterpret_cast<T*>(FBits);
      FBits = reinterpret_cast<std::uintptr_t>(list) | 1U;
    }
    TsxList* list = List();
    if (list->Count == list->Capacity) {
      TsxList* grown = NewList(list->Capacity * 2 + 1);
      std::copy(list->Items(), list->Items() + list->Count, grown->Items());
      grown->Count = list->Count;
      FreeList(list);
      list = grown;
      FBits = reinterpret_cast<std::uintptr_t>(list) | 1U;
    }
    list->Items()[list->Count++] = AItem;
  }
  // Takes the first link to AItem out; nothing when there is none.
  void remove(T* AItem)
  {
    if (!IsList()) {
      if (FBits == reinterpret_cast<std::uintptr_t>(AItem))
        FBits = 0;
      return;
    }
    TsxList* list = List();
    T** items = list->Items();
    for (std::uint32_t i = 0; i < list->Count; ++i)
      if (items[i] == AItem) {
        std::copy(items + i + 1, items + list->Count, items + i);
        --list->Count;
        break;
      }
    if (list->Count == 0)
      clear();
  }
  bool contains(const T* AItem) const
  {
    if (!IsList())
      return FBits != 0 && FBits == reinterpret_cast<std::uintptr_t>(AItem);
    const TsxList* list = List();
    return std::find(list->Items(), list->Items() + list->Count, AItem) != list->Items() + list->Count;
  }
  // Every link, the list left empty.
  std::vector<T*> take()
  {
    std::vector<T*> result = items();
    clear();
    return result;
  }
  // Calls AVisit for every link in order, the list unchanged.
  template <typename TVisit>
  void ForEach(TVisit AVisit) const
  {
    if (!IsList()) {
      if (FBits != 0)
        AVisit(reinterpret_cast<T*>(FBits));
      return;
    }
    const TsxList* list = List();
    for (std::uint32_t i = 0; i < list->Count; ++i)
      AVisit(list->Items()[i]);
  }
  // Every link in order, the list unchanged.
  std::vector<T*> items() const
  {
    if (IsList())
      return std::vector<T*>(List()->Items(), List()->Items() + List()->Count);
    return FBits != 0 ? std::vector<T*>{reinterpret_cast<T*>(FBits)} : std::vector<T*>{};
  }
  void clear()
  {
    if (IsList())
      FreeList(List());
    FBits = 0;
  }

private:
  // A count and room for Capacity links right after it.
  struct TsxList
  {
    std::uint32_t Count;
    std::uint32_t Capacity;
    T** Items() { return reinterpret_cast<T**>(this + 1); }
    T* const* Items() const { return reinterpret_cast<T* const*>(this + 1); }
  };
  static_assert(sizeof(TsxList) == 8 && alignof(T*) <= 8);
  static constexpr std::uint32_t FirstCapacity = 3;
  static std::size_t ListBytes(std::uint32_t ACapacity) { return sizeof(TsxList) + ACapacity * sizeof(T*); }
  static TsxList* NewList(std::uint32_t ACapacity)
  {
    auto* list = static_cast<TsxList*>(TsxNodeBlockPool::New(ListBytes(ACapacity)));
    list->Count = 0;
    list->Capacity = ACapacity;
    return list;
  }
  static void FreeList(TsxList* AList) { TsxNodeBlockPool::Delete(AList, ListBytes(AList->Capacity)); }
  bool IsList() const { return (FBits & 1U) != 0; }
  TsxList* List() const { return reinterpret_cast<TsxList*>(FBits & ~std::uintptr_t{1}); }
  std::uintptr_t FBits = 0;
};

// The formulas outside its grid that one formula is linked to (rare: chart values, other
// grids' nodes).
using TsxForeignLinks = TsxOneOrMoreLinks<TsxFormula>;

// Every summed node of a big tree grid has one: from the node block pool.
class TsxFormula : public IsxFormula, public TsxPoolAllocated
{
public:
  explicit TsxFormula(IsxFormulaOwner* AOwner);
  ~TsxFormula() override;
  TsxFormula(const TsxFormula&) = delete;
  TsxFormula& operator=(const TsxFormula&) = delete;

  // --- virtual operations ---
  // Every parent formula, last to first, RequestRecalc.
  virtual void RequestParentsRecalc();
  void ClearParentLinks() override;
  void ClearChildLinks() override;

  // --- links ---
  void RegisterAtFormula(IsxFormula* ASummaryFormula, TsxValueAggregation ACalcType) override;
  void UnRegisterFromFormula(IsxFormula* ASummaryFormula) override;
  void RegisterChildFormula(IsxFormula* AChildFormula, TsxValueAggregation ACalcType) override;
  void UnRegisterChildFormula(IsxFormula* AChildFormula) override;

  // --- computing ---
  double Recalc() override { return Recalc(FOwner); }
  double Recalc(IsxFormulaOwner* ASender) override;
  double DoRecalc();
  void RequestRecalc() override;
  void RequestRecalcFormulas() override;
  // Recalculates when stale or when a handler computes the result, then the result.
  double GetCalcFormulaResult();
  double FormulaResult() override;
  bool NeedRecalc() const override { return FNeedRecalc; }
  double StoredValue() const override { return FStoredValue; }
  void SetStoredValue(double AValue) override;
  bool ForceStoredValue() const { return FForceStoredValue; }
  void SetForceStoredValue(bool AValue);
  void SetOnCalcFormula(const TsxOnGetNodeValueEvent& AValue);
  bool HasCalcHandler() const { return FEvents && FEvents->OnCalcFormula; }
  void SetOnFormulaResultChanged(const TsxFormulaResultChangedEvent& AValue);
  void SetOnStoredValueChanged(const TsxFormulaNotifyEvent& AValue);
  void SetOnRequestRecalc(const TsxFormulaNotifyEvent& AValue);
  // No adding, subtracting or multiplying child.
  bool IsEmpty() const;
  // Unlinks children and parents and forgets everything (before destruction).
  void Clear();
  // Stale for a full recalculation, which marks every formula of its grid before it reads
  // them: the grid's own formulas are not told, but those outside it are, since nothing else
  // would mark them (a total of another grid must never stay fresh above a stale summand).
  void MarkStale()
  {
    FNeedRecalc = true;
    if (!FForeign.empty())
      RequestRecalcFormulas();
  }
  TsxFormula* FormulaObject() override { return this; }
  IsxFormulaOwner* Owner() const { return FOwner; }
  // The last result, without recalculating.
  double FormulaResultValue() const { return FFormulaResult; }
  // Whether AOther goes with this formula when a whole grid is cleared (a formula of a node of
  // the same grid): such neighbours are dropped without a word, others must be let go.
  virtual bool GoesWith(const TsxFormula* /*AOther*/) const { return false; }
  // The grid of the formula's node; null for a formula of no grid.
  virtual const IsxVisualGrid* FormulaGrid() const { return nullptr; }

  // --- asking ---
  int ParentCount() const { return static_cast<int>(FParentFormulas.size()); }
  IsxFormula* GetParent(int AIndex) const { return FParentFormulas[static_cast<std::size_t>(AIndex)]; }
  int ChildCount() const { return static_cast<int>(FFormulas.size()); }
  IsxFormula* GetChild(int AIndex) const { return FFormulas[static_cast<std::size_t>(AIndex)].Formula; }
  TsxValueAggregation GetChildKind(int AIndex) const { return FFormulas[static_cast<std::size_t>(AIndex)].Kind; }
  // The children of one kind, in order of insertion.
  int ChildCount(TsxValueAggregation AKind) const;
  bool HasParent(const IsxFormula* AFormula) const;
  bool HasChild(const IsxFormula* AFormula) const;

  // The graph's invariants: links mirrored on both sides, no self links, no duplicates.
  bool valid() const;

  // --- clearing and teardown only ---
  // Each leaves a side of a link, or the neighbours, untold (see the map above): only a grid
  // being cleared, a formula or node going, and Clear may call them.
  // Forgets the parent list without unlinking, then ClearFormulaUnsafe.
  virtual void ResetFormula();
  // Empties the child list without unlinking.
  virtual void ClearFormulaLists();
  // RequestRecalc while the grid AGoing is being cleared: a formula of that grid is marked
  // but tells no parent (its grid's formulas drop their links to each other without a word,
  // so its parents there may be gone already; those outside are told when it goes).
  void RequestRecalcOutside(const IsxVisualGrid* AGoing);
  // Result and stored value 0, stale, child lists emptied without unlinking, parents told.
  void ClearFormulaUnsafe();
  // Forgets every link and the owner without telling anyone (the neighbours are going too).
  virtual void DropLinksUnsafe();
  // A grid that is cleared drops its nodes' links without unlinking (every neighbour goes
  // too), except links to formulas outside it (a chart value, another grid's node): those
  // are taken out of the other side here first.
  void DetachForeignSilently();
  // Before a foreign neighbour lets go of this formula silently: what else of it names this
  // formula's owner (a grid formula's node lists).
  virtual void ForgetForeign(TsxFormula* /*AOther*/) {}
  // Takes itself out of every neighbour's lists without telling anyone: what is left to do
  // when a handler failed while the formula was being cleared before it goes, so that no
  // neighbour keeps a link to a formula that is gone.
  virtual void UnlinkSilently();

protected:
  // Hooks of derived formulas: the result changed (after the event), the stored value
  // changed, the formula became stale.
  virtual void FormulaResultChanged(IsxFormulaOwner* ASender);
  virtual void StoredValueChanged();
  virtual void RecalcRequested();
  // After the lists were emptied by ClearFormulaUnsafe.
  virtual void FormulaCleared() {}
  // Adding summands held outside the child list (a grid formula's group summands, which
  // carry no formula of their own): whether there are any, and their sum.
  virtual bool HasImplicitSummands() const { return false; }
  virtual double ImplicitSum() { return 0; }
  // Subtracting summands held outside the child list, taken off after the subtracting children.
  virtual double ImplicitDifference() { return 0; }
  void SetStoredValueSilently(double AValue) { FStoredValue = AValue; }
  // No owner and no links left (after DropLinksUnsafe): clearing would tell nobody.
  bool Forgotten() const { return !FOwner && FParentFormulas.empty() && FFormulas.empty(); }
  // Result and stored value 0, stale, the owner and the parents told (the lists stay).
  void ResetResultUnsafe();
  // Every child stays linked but counts no longer (its kind becomes vaNone).
  void MuteChildren();
  // Gives a linked child a new kind and marks the formula stale.
  void SetChildKind(IsxFormula* AChildFormula, TsxValueAggregation AKind);

private:
  struct TsxChild
  {
    IsxFormula* Formula;
    TsxValueAggregation Kind;
  };
  struct TsxEvents
  {
    TsxFormulaResultChangedEvent OnFormulaResultChanged;
    TsxFormulaNotifyEvent OnStoredValueChanged;
    TsxFormulaNotifyEvent OnRequestRecalc;
    TsxOnGetNodeValueEvent OnCalcFormula;
  };
  TsxEvents& Events();
  // Appends a parent known to be absent and links its child side without searching.
  void AppendParent(IsxFormula* ASummaryFormula, TsxValueAggregation ACalcType);
  // Keeps the list of linked formulas that do not go with this one (see GoesWith).
  void NoteLink(TsxFormula* AOther);
  void ForgetLink(TsxFormula* AOther);
  // Drops every link to AOther on this side without telling anyone (AOther is going).
  void ForgetSilently(TsxFormula* AOther);
  void AppendChild(IsxFormula* AChildFormula, TsxValueAggregation ACalcType);

  // Result and value
  double FFormulaResult = 0;
  double FStoredValue = 0;
  IsxFormulaOwner* FOwner = nullptr;
  // Links
  TsxFormulaParentList FParentFormulas;
  TsxPoolArray<TsxChild> FFormulas;
  // Events, made on first assignment
  std::unique_ptr<TsxEvents> FEvents;
  // Linked formulas outside the grid of this one (rare: chart values, other grids)
  TsxForeignLinks FForeign;
  // State
  bool FIsInRecalc = false;
  bool FForceStoredValue = false;
  bool FNeedRecalc = true;
};

// The nodes summed into one node, all of them and by kind.
class TsxTreeNodeSummaryNodes
{
public:
  TsxTreeNodeSummaryNodes();
  ~TsxTreeNodeSummaryNodes();
  TsxListOfNodes* NodesToSum();
  TsxListOfNodes* NodesToSum_Add();
  TsxListOfNodes* NodesToSum_Substract();
  TsxListOfNodes* NodesToSum_Multiply();
  TsxListOfNodes* KindList(TsxValueAggregation AKind);
  int Count() const;
  void Remove(const TsxCustomNode* ANode);
  void Clear();

  // The light summands (see TsxGridFormula::AddLightSummand), apart from the lists above.
  // The node and its kind in one word: a big total lists tens of thousands of them. Nodes
  // lie at least 8 bytes apart, so the kind fits in the low bits of the node's address.
  class TsxLightSummand
  {
  public:
    TsxLightSummand(TsxTreeNode* ANode, TsxValueAggregation AKind)
        : FBits(reinterpret_cast<std::uintptr_t>(ANode) | static_cast<std::uintptr_t>(AKind))
    {}
    TsxTreeNode* Node() const { return reinterpret_cast<TsxTreeNode*>(FBits & ~KindMask); }
    TsxValueAggregation Kind() const { return static_cast<TsxValueAggregation>(FBits & KindMask); }

  private:
    static constexpr std::uintptr_t KindMask = 7;
    std::uintptr_t FBits;
  };
  // On the heap, not in the node pool: such a list grows through every block size, and the
  // pool keeps each size's freed blocks for that size alone. A long list grows by a quarter
  // (the room left over is memory held for good) and in place where the heap can extend it
  // (realloc: a big block is remapped, not copied).
  //
  // A summand taken out of the middle leaves a hole, which walks skip and the list closes once
  // holes are as many as the summands left: rebinding every operation of a big file takes each
  // summand out and puts it back at the end, and closing the list at each step would move it
  // whole each time. Finding a summand in a long list asks a table of the summands' places
  // (four bytes a place), made at the first search that needs it and dropped when the list is
  // closed or walked whole (a load only appends: no table is made for it).
  class TsxLightSummands
  {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    TsxLightSummands() = default;
    ~TsxLightSummands()
    {
      std::free(FItems);
      DropPlaces();
    }
    TsxLightSummands(const TsxLightSummands&) = delete;
    TsxLightSummands& operator=(const TsxLightSummands&) = delete;

    // Walks the summands in order, past the holes.
    class TsxIterator
    {
    public:
      TsxIterator(const TsxLightSummand* AAt, const TsxLightSummand* AEnd) : FAt(AAt), FEnd(AEnd) { SkipHoles(); }
      const TsxLightSummand& operator*() const { return *FAt; }
      const TsxLightSummand* operator->() const { return FAt; }
      TsxIterator& operator++()
      {
        ++FAt;
        SkipHoles();
        return *this;
      }
      bool operator==(const TsxIterator& AOther) const { return FAt == AOther.FAt; }
      bool operator!=(const TsxIterator& AOther) const { return FAt != AOther.FAt; }

    private:
      void SkipHoles()
      {
        while (FAt != FEnd && !FAt->Node())
          ++FAt;
      }
      const TsxLightSummand* FAt;
      const TsxLightSummand* FEnd;
    };

    // The summands listed (holes do not count).
    std::size_t size() const { return FCount - FHoles; }
    bool empty() const { return size() == 0; }
    // Room held, holes and places included.
    std::size_t capacity() const { return FCapacity; }
    TsxIterator begin() const { return {FItems, FItems + FCount}; }
    TsxIterator end() const { return {FItems + FCount, FItems + FCount}; }
    // The places, holes among them (a hole's node is null): for a walk that may change the
    // list as it goes.
    std::size_t SlotCount() const { return FCount; }
    TsxLightSummand Slot(std::size_t AIndex) const { return FItems[AIndex]; }
    void push_back(TsxLightSummand AItem);
    // The place of ANode (a summand is listed once), npos when it is not listed.
    std::size_t Find(const TsxTreeNode* ANode);
    // Takes the summand at the place out.
    void EraseAt(std::size_t AIndex);
    // Gives the storage back once the list is empty.
    void shrink_to_fit();
    // A walk over the whole list has no use for the places any more.
    void DropPlaces();
    bool HasPlaces() const { return FPlaces != nullptr; }

  private:
    void Grow();
    void Close();
    void MakePlaces(std::size_t ASize);
    void File(std::size_t AIndex);
    std::size_t Home(const TsxTreeNode* ANode) const;

    // The table of places, open-addressed: a summand's place plus one (0: free); a place that
    // became a hole stays filed and is passed over as one that holds another summand.
    struct TsxPlaces
    {
      std::size_t Size; // a power of two
      std::size_t Filed;
      std::uint32_t* Slots() { return reinterpret_cast<std::uint32_t*>(this + 1); }
    };

    TsxLightSummand* FItems = nullptr;
    std::size_t FCount = 0; // places used, holes among them
    std::size_t FCapacity = 0;
    std::size_t FHoles = 0;
    TsxPlaces* FPlaces = nullptr;
  };
  static_assert(std::is_trivially_copyable_v<TsxLightSummand>);
  TsxLightSummands& Light() { return FLight; }
  const TsxLightSummands& Light() const { return FLight; }
  int LightCount() const { return static_cast<int>(FLight.size()); }

  // The sums of the light summands by kind while they are known (see TsxGridFormula::LightSum).
  struct TsxLightSums
  {
    double Add = 0;
    double Subtract = 0;
    // Changes taken in by their difference since the sums were last walked.
    std::size_t Adjustments = 0;
    bool Known = false;
  };
  TsxLightSums& LightSums() { return FLightSums; }

private:
  TsxLightSummands FLight;
  TsxLightSums FLightSums;
  std::unique_ptr<TsxListOfNodes> FNodesToSum;
  std::unique_ptr<TsxListOfNodes> FAdd;
  std::unique_ptr<TsxListOfNodes> FSubstract;
  std::unique_ptr<TsxListOfNodes> FMultiply;
};

// The formula of a node: links between formulas plus the node lists.
class TsxGridFormula : public TsxFormula
{
public:
  explicit TsxGridFormula(TsxCustomNode* AOwner);
  ~TsxGridFormula() override;

  // The owner handed to the constructor: always a node.
  TsxCustomNode* OwnerNode() const { return static_cast<TsxCustomNode*>(Owner()); }

  void ClearParentLinks() override;
  void ClearChildLinks() override;
  // A summary that lets go of this formula also leaves its summary-node list.
  void UnRegisterFromFormula(IsxFormula* ASummaryFormula) override;

  // The sum of the owner's group summands (nodes of its child rows summed by mark alone),
  // kept between reads: a summand's new number adjusts it, any other change of the summands
  // drops it, and the next read walks the children again. One edit of a big group then
  // costs the same as one of a small group.
  bool GroupSumKnown() const { return FGroupSumKnown; }
  double GroupSum() const { return FGroupSum; }
  bool GroupSumHasSummands() const { return FGroupAny; }
  void SetGroupSum(double ASum, bool AAny)
  {
    FGroupSum = ASum;
    FGroupAny = AAny;
    FGroupSumKnown = true;
  }
  void ForgetGroupSum() { FGroupSumKnown = false; }
  void AdjustGroupSum(double ADelta)
  {
    if (FGroupSumKnown)
      FGroupSum = FGroupSum + ADelta;
  }
  // A summand joined the group: its number adds to the sum while the sum is known.
  void JoinGroupSum(double AValue)
  {
    if (!FGroupSumKnown)
      return;
    FGroupSum = FGroupSum + AValue;
    FGroupAny = true;
  }

  void RegisterAtSummaryNode(TsxCustomNode* ASummaryNode, TsxValueAggregation AAggregateKind);
  void UnRegisterFromSummaryNode(TsxCustomNode* ASummaryNode);
  void UnRegisterNodeToSum(TsxCustomNode* ANode);
  bool HasSummaryNodes() const;
  bool HasNodesToSum() const;

  // Light summands: nodes of another grid summed here that carry no formula of their own
  // (the operations summed into the money control's cells are 150,000 of them). Such a
  // summand is kept in a list of its own, neither among the child formulas nor in the node
  // lists (asking for those gives it a formula, see TsxTreeNode::NodesToSum); it keeps only
  // the way back to its summaries (TsxTreeNode::LightSummaries), and the formula reads its
  // number when it recalculates. Only adding and subtracting summands are light.
  void AddLightSummand(TsxTreeNode* ASummand, TsxValueAggregation AKind);
  // Takes a light summand out of the node lists (its own side is the caller's); false when
  // it was not listed.
  bool RemoveLightSummand(TsxTreeNode* ASummand);
  bool HasLightSummands() const { return FFormulaNodes && FFormulaNodes->LightCount() > 0; }
  // The kind a light summand is listed with (vaNone when it is not listed).
  TsxValueAggregation LightSummandKind(const TsxTreeNode* ASummand) const;
  // The sums of the light summands are kept between reads, like the group sum: a summand
  // that joins, leaves or gets a new number adjusts them by its own number or difference, so
  // one edit among thousands of summands reads no other summand. Any other change (a value
  // handler, a summand going with its grid, a full recalculation) drops them, and so does a
  // difference that is not a finite number; the next read walks the summands again, as it
  // does after as many adjustments as there are summands, so that rounding cannot pile up.
  // A light summand's stored number went from AOld to ANew: the sums follow, the formula goes
  // stale.
  void LightSummandChanged(const TsxTreeNode* ASummand, double AOld, double ANew);
  void ForgetLightSum();
  // Calls AVisit for every light summand with its kind, in the order listed.
  void ForEachLightSummand(const std::function<void(TsxTreeNode*, TsxValueAggregation)>& AVisit) const;

  void ClearNodesToSum() { ClearChildLinks(); }
  void ClearSummaryNodes() { ClearParentLinks(); }
  TsxTreeNodeSummaryNodes* FormulaNodes();
  TsxListOfNodes* SummaryNodes();

  // The formula links plus the node lists: every summary node lists this node among its
  // summands through a formula link, and every summand lists this node as its summary.
  bool valid() const;

  // --- clearing and teardown only ---
  // (See the map above.) The node lists go with the links they mirror; light summands, which
  // live in other grids, are always let go.
  void ResetFormula() override;
  void ClearFormulaLists() override;
  void DropLinksUnsafe() override;
  void UnlinkSilently() override;
  // The summands stay linked but count no longer, the group and light summands are let go,
  // and the formula answers its stored value: TsxTreeNode::FastClearNodesToSumUnSafe, the
  // fast clear of a total whose summands are about to be linked again.
  void FastClearNodesToSumUnSafe();

protected:
  void FormulaResultChanged(IsxFormulaOwner* ASender) override;
  void StoredValueChanged() override;
  void RecalcRequested() override;
  void FormulaCleared() override;
  bool HasImplicitSummands() const override;
  double ImplicitSum() override;
  double ImplicitDifference() override;
  bool GoesWith(const TsxFormula* AOther) const override;
  const IsxVisualGrid* FormulaGrid() const override;
  void ForgetForeign(TsxFormula* AOther) override;

private:
  // Every light summand forgets this summary; then the node lists go (each light summand is
  // let go: a formula that no longer lists it must not be named by it).
  void ReleaseFormulaNodes();
  // The sum of the light summands listed with AKind (see LightSummandChanged).
  double LightSum(TsxValueAggregation AKind);
  // Adds ADelta to the kept sum of AKind, or drops the sums when that cannot be trusted.
  void AdjustLightSum(TsxValueAggregation AKind, double ADelta);
  // A summand joins (ASign 1) or leaves (ASign -1) with its number.
  void CountLightSummand(const TsxTreeNode* ASummand, TsxValueAggregation AKind, double ASign);

  // Held in place with room for one node: nearly every formula of a tree grid has exactly
  // one summary (a second one moves the list to storage of its own).
  TsxListOfNodes FSummaryNodes;
  TsxCustomNode* FFirstSummaryNode[1] = {nullptr};
  std::unique_ptr<TsxTreeNodeSummaryNodes> FFormulaNodes;
  // The group summands' sum while it is known (see GroupSum).
  double FGroupSum = 0;
  bool FGroupSumKnown = false;
  bool FGroupAny = false;
};

// A test a tree grid may hold for formula nodes; nothing in the grids consults it yet.
class TsxCustomFormulaFilter
{
public:
  virtual ~TsxCustomFormulaFilter() = default;
  bool Filter(TsxCustomNode* AFormulaNode) { return DoFilter(AFormulaNode); }

protected:
  virtual bool DoFilter(TsxCustomNode* AFormulaNode) = 0;
};
