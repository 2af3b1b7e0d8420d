#include "grid/sxTreeNode.h"

#include "core/sxNotificatorClass.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxRowKeyIndex.h"
#include "grid/sxTreeRow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <utility>

namespace {
using NCT = TsxNodeValueCalcType;
using NVT = TsxNodeValueType;
using VA = TsxValueAggregation;

// The summaries of every light summand, by node: kept outside the nodes, since only the
// summands of other grids' totals have any. A node's mark says whether it has an entry, so
// the index is consulted only for those. Nodes change on the GUI thread; the lock keeps the
// index whole should a test or a tool do otherwise.
//
// A bound data file has a few entries per operation, so the index is the grids' table of key
// slots (a node and its summaries, 16 bytes, no heap object per entry). A single summary sits
// in the slot itself. Longer lists are shared: the operations of one category,
// month and account are summed into the same totals, so each distinct list is kept once,
// counted by its users, in a second open-addressed table keyed by the list's hash.
class TsxLightSummaryIndex
{
public:
  static TsxLightSummaryIndex& Instance()
  {
    static TsxLightSummaryIndex* index = new TsxLightSummaryIndex(); // outlives every grid
    return *index;
  }
  // Adds the link unless the summand has it already; false then.
  bool AddNew(const TsxTreeNode* ASummand, TsxTreeNode* ASummary)
  {
    std::lock_guard lock(FLock);
    TsxLinks** place = FSlots.Place(ASummand);
    if (!place) {
      FSlots.Emplace(ASummand, ToLinks(Single(ASummary)));
      return true;
    }
    const TsxItems items = Items(Bits(*place));
    if (std::find(items.begin(), items.end(), ASummary) != items.end())
      return false;
    TsxItems grown = items;
    grown.push_back(ASummary);
    const std::uintptr_t old = Bits(*place);
    *place = ToLinks(Shared(grown));
    Release(old);
    return true;
  }
  // Files the whole list of a summand that has no entry yet (ACount >= 1, no duplicates):
  // one look-up instead of one per summary.
  void AddAll(const TsxTreeNode* ASummand, TsxTreeNode* const* ASummaries, std::size_t ACount)
  {
    std::lock_guard lock(FLock);
    FSlots.Emplace(ASummand, ToLinks(ACount == 1 ? Single(ASummaries[0]) : Shared(TsxItems(ASummaries, ACount))));
  }
  // One summand's whole list for AddAllOf.
  struct TsxFiling
  {
    const TsxTreeNode* Summand;
    TsxTreeNode* const* Summaries;
    std::size_t Count;
  };
  // AddAll for many summands at once: the table grows first, as their filing would make it,
  // and each entry's place is asked for ahead of its turn, so that the look-ups at scattered
  // places of a big table wait for memory side by side rather than one after another.
  void AddAllOf(const std::vector<TsxFiling>& AFilings)
  {
    constexpr std::size_t Ahead = 8;
    std::lock_guard lock(FLock);
    FSlots.Reserve(AFilings.size());
    for (std::size_t i = 0; i < AFilings.size(); ++i) {
      if (i + Ahead < AFilings.size())
        FSlots.Prefetch(AFilings[i + Ahead].Summand);
      const TsxFiling& filing = AFilings[i];
      FSlots.Emplace(filing.Summand, ToLinks(filing.Count == 1 ? Single(filing.Summaries[0])
                                                               : Shared(filing.Summaries, filing.Count)));
    }
  }
  // Takes one link out; true when the summand has none left.
  bool Remove(const TsxTreeNode* ASummand, TsxTreeNode* ASummary)
  {
    std::lock_guard lock(FLock);
    TsxLinks** place = FSlots.Place(ASummand);
    if (!place)
      return true;
    TsxItems items = Items(Bits(*place));
    const auto at = std::find(items.begin(), items.end(), ASummary);
    if (at == items.end())
      return false;
    items.erase(at);
    const std::uintptr_t old = Bits(*place);
    if (items.empty()) {
      Release(old);
      FSlots.Remove(ASummand);
      return true;
    }
    *place = ToLinks(items.size() == 1 ? Single(items.front()) : Shared(items));
    Release(old);
    return false;
  }
  bool Contains(const TsxTreeNode* ASummand, const TsxTreeNode* ASummary) const
  {
    std::lock_guard lock(FLock);
    const TsxItems items = Items(Bits(FSlots.Value(ASummand)));
    return std::find(items.begin(), items.end(), ASummary) != items.end();
  }
  // Calls AVisit for every summary of the summand, in order, outside the lock and from a
  // copy: AVisit may change the links.
  template <typename TVisit>
  void ForEachOf(const TsxTreeNode* ASummand, TVisit AVisit) const
  {
    TsxItems items;
    {
      std::lock_guard lock(FLock);
      items = Items(Bits(FSlots.Value(ASummand)));
    }
    for (TsxTreeNode* summary : items)
      AVisit(summary);
  }
  std::vector<TsxTreeNode*> Take(const TsxTreeNode* ASummand)
  {
    std::lock_guard lock(FLock);
    const std::uintptr_t bits = Bits(FSlots.Value(ASummand));
    if (!bits)
      return {};
    const TsxItems items = Items(bits);
    Release(bits);
    FSlots.Remove(ASummand);
    return std::vector<TsxTreeNode*>(items.begin(), items.end());
  }

private:
  // A few summaries in place, more on the heap: a copy of one entry's list.
  class TsxItems
  {
  public:
    TsxItems() = default;
    TsxItems(TsxTreeNode* const* AFirst, std::size_t ACount) { Assign(AFirst, ACount); }
    TsxItems(const TsxItems& AOther) { Assign(AOther.begin(), AOther.size()); }
    TsxItems& operator=(const TsxItems& AOther)
    {
      if (this != &AOther)
        Assign(AOther.begin(), AOther.size());
      return *this;
    }
    TsxTreeNode* const* begin() const { return FMore.empty() ? FFew : FMore.data(); }
    TsxTreeNode* const* end() const { return begin() + FCount; }
    TsxTreeNode** begin() { return FMore.empty() ? FFew : FMore.data(); }
    TsxTreeNode** end() { return begin() + FCount; }
    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    TsxTreeNode* front() const { return *begin(); }
    void push_back(TsxTreeNode* AItem)
    {
      if (FMore.empty() && FCount < Few)
        FFew[FCount] = AItem;
      else {
        if (FMore.empty())
          FMore.assign(FFew, FFew + FCount);
        FMore.push_back(AItem);
      }
      ++FCount;
    }
    void erase(TsxTreeNode** AAt)
    {
      std::copy(AAt + 1, end(), AAt);
      --FCount;
      if (!FMore.empty())
        FMore.pop_back();
    }

  private:
    static constexpr std::size_t Few = 8;
    void Assign(TsxTreeNode* const* AFirst, std::size_t ACount)
    {
      FCount = 0;
      FMore.clear();
      for (std::size_t i = 0; i < ACount; ++i)
        push_back(AFirst[i]);
    }
    TsxTreeNode* FFew[Few] = {};
    std::vector<TsxTreeNode*> FMore;
    std::size_t FCount = 0;
  };

  // A list of two summaries or more, kept once however many summands share it.
  struct TsxShared
  {
    std::uint64_t Hash;
    std::uint32_t Users;
    std::uint32_t Count;
    TsxTreeNode** Items() { return reinterpret_cast<TsxTreeNode**>(this + 1); }
    static std::size_t Bytes(std::size_t ACount) { return sizeof(TsxShared) + ACount * sizeof(TsxTreeNode*); }
  };
  static_assert(sizeof(TsxShared) == 16);

  // The word a summand's entry holds: one summary, or a TsxShared list with the low bit set;
  // filed in the table as an opaque pointer (never null).
  struct TsxLinks;
  static TsxLinks* ToLinks(std::uintptr_t ABits) { return reinterpret_cast<TsxLinks*>(ABits); }
  static std::uintptr_t Bits(const TsxLinks* ALinks) { return reinterpret_cast<std::uintptr_t>(ALinks); }
  static constexpr std::size_t FirstSlots = 64;

  static std::uintptr_t Single(TsxTreeNode* ASummary) { return reinterpret_cast<std::uintptr_t>(ASummary); }
  static TsxShared* SharedOf(std::uintptr_t ABits)
  {
    return (ABits & 1U) != 0 ? reinterpret_cast<TsxShared*>(ABits & ~std::uintptr_t{1}) : nullptr;
  }
  static TsxItems Items(std::uintptr_t ABits)
  {
    if (TsxShared* shared = SharedOf(ABits))
      return TsxItems(shared->Items(), shared->Count);
    TsxTreeNode* single = reinterpret_cast<TsxTreeNode*>(ABits);
    return TsxItems(&single, single ? 1 : 0);
  }
  static std::uint64_t Spread(const void* APointer)
  {
    // Nodes lie at least 16 bytes apart; the multiplication spreads the rest over the bits.
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(APointer) >> 4) * 0x9E3779B97F4A7C15ULL;
  }
  static std::uint64_t HashOf(TsxTreeNode* const* AItems, std::size_t ACount)
  {
    std::uint64_t hash = ACount;
    for (std::size_t i = 0; i < ACount; ++i)
      hash = std::rotl(hash, 21) ^ Spread(AItems[i]);
    return hash * 0x9E3779B97F4A7C15ULL;
  }

  // The shared list of AItems (two or more), found or made; one user more.
  std::uintptr_t Shared(const TsxItems& AItems) { return Shared(AItems.begin(), AItems.size()); }
  std::uintptr_t Shared(TsxTreeNode* const* AItems, std::size_t ACount)
  {
    if ((FSharedCount + 1) * 4 > FShared.size() * 3)
      GrowShared();
    const std::uint64_t hash = HashOf(AItems, ACount);
    const std::size_t mask = FShared.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash >> FSharedShift);
    for (; FShared[i]; i = (i + 1) & mask) {
      TsxShared* shared = FShared[i];
      if (shared->Hash == hash && shared->Count == ACount && std::equal(AItems, AItems + ACount, shared->Items())) {
        ++shared->Users;
        return reinterpret_cast<std::uintptr_t>(shared) | 1U;
      }
    }
    auto* shared = static_cast<TsxShared*>(TsxNodeBlockPool::New(TsxShared::Bytes(ACount)));
    shared->Hash = hash;
    shared->Users = 1;
    shared->Count = static_cast<std::uint32_t>(ACount);
    std::copy(AItems, AItems + ACount, shared->Items());
    FShared[i] = shared;
    ++FSharedCount;
    return reinterpret_cast<std::uintptr_t>(shared) | 1U;
  }
  // One user of the list less; the last takes it out of the table.
  void Release(std::uintptr_t ABits)
  {
    TsxShared* shared = SharedOf(ABits);
    if (!shared || --shared->Users > 0)
      return;
    const std::size_t mask = FShared.size() - 1;
    std::size_t hole = static_cast<std::size_t>(shared->Hash >> FSharedShift);
    while (FShared[hole] != shared)
      hole = (hole + 1) & mask;
    FShared[hole] = nullptr;
    for (std::size_t i = (hole + 1) & mask; FShared[i]; i = (i + 1) & mask) {
      const std::size_t home = static_cast<std::size_t>(FShared[i]->Hash >> FSharedShift);
      if (((i - home) & mask) >= ((i - hole) & mask)) {
        FShared[hole] = FShared[i];
        FShared[i] = nullptr;
        hole = i;
      }
    }
    --FSharedCount;
    TsxNodeBlockPool::Delete(shared, TsxShared::Bytes(shared->Count));
  }
  void GrowShared()
  {
    std::vector<TsxShared*> old(FShared.empty() ? FirstSlots : FShared.size() * 2, nullptr);
    old.swap(FShared);
    FSharedShift = 64 - static_cast<unsigned>(std::countr_zero(FShared.size()));
    const std::size_t mask = FShared.size() - 1;
    for (TsxShared* shared : old)
      if (shared) {
        std::size_t i = static_cast<std::size_t>(shared->Hash >> FSharedShift);
        while (FShared[i])
          i = (i + 1) & mask;
        FShared[i] = shared;
      }
  }

  mutable std::mutex FLock;
  TsxKeySlots<const TsxTreeNode*, TsxLinks> FSlots;
  std::vector<TsxShared*> FShared; // the shared lists, by their hash: open-addressed too
  std::size_t FSharedCount = 0;
  unsigned FSharedShift = 64;
};

using TsxSummaryLink = TsxTreeNode::TsxSummaryLink;

// The summary's grid when a link of ASummand into ASummary can be light, else null: adding or
// subtracting, between live nodes of two grids (a total of the summand's own grid takes an
// ordinary link). Whether the summand has a formula already is for the caller to ask.
IsxVisualGrid* LightLinkGrid(const TsxTreeNode* ASummand, const TsxTreeNode* ASummary, TsxValueAggregation AKind)
{
  if (AKind != VA::vaAdd && AKind != VA::vaSubstract)
    return nullptr;
  IsxVisualGrid* grid = ASummand->OwnerGrid();
  IsxVisualGrid* summaryGrid = ASummary->OwnerGrid();
  if (!grid || !summaryGrid || grid == summaryGrid || ASummand->IsDestroyed() || ASummary->IsDestroyed())
    return nullptr;
  return summaryGrid;
}

// The links RegisterAtSummaryNodes files the fast way (AFast[i] set): those of the summands
// whose links would each be light. Such a summand has no formula nor light summaries yet and
// is summed (adding or subtracting) into totals of another grid that are no summands of the
// links themselves.
void MarkFastLinks(const TsxSummaryLink* ALinks, std::size_t ACount, std::uint8_t* AFast)
{
  // A summary in none of the summands' grids is none of the summands (they mostly share one).
  std::array<IsxVisualGrid*, 2> summandGrids{};
  bool moreGrids = false;
  for (std::size_t i = 0; i < ACount && !moreGrids; ++i) {
    IsxVisualGrid* grid = ALinks[i].Summand ? ALinks[i].Summand->OwnerGrid() : nullptr;
    if (grid == summandGrids[0] || grid == summandGrids[1])
      continue;
    if (!summandGrids[0])
      summandGrids[0] = grid;
    else if (!summandGrids[1])
      summandGrids[1] = grid;
    else
      moreGrids = true;
  }
  const auto light = [&](const TsxSummaryLink& ALink) {
    TsxTreeNode* summand = ALink.Summand ? ALink.Summand->AsTreeNode() : nullptr;
    TsxTreeNode* summary = ALink.Summary ? ALink.Summary->AsTreeNode() : nullptr;
    if (!summand || !summary || summand->FormulaOrNull() || summand->LightSummand())
      return false;
    IsxVisualGrid* summaryGrid = LightLinkGrid(summand, summary, ALink.Kind);
    if (!summaryGrid)
      return false;
    if (!moreGrids && summaryGrid != summandGrids[0] && summaryGrid != summandGrids[1])
      return true;
    return std::none_of(ALinks, ALinks + ACount,
                        [summary](const TsxSummaryLink& AOther) { return AOther.Summand == summary; });
  };
  for (std::size_t i = 0; i < ACount; ++i)
    AFast[i] = light(ALinks[i]) ? 1 : 0;
  // A summand with one link filed one by one takes them all that way.
  for (std::size_t i = 0; i < ACount; ++i)
    if (!AFast[i])
      for (std::size_t j = 0; j < ACount; ++j)
        if (ALinks[j].Summand == ALinks[i].Summand)
          AFast[j] = 0;
}

// Whether RegisterAtSummaryNode of the link gives ASummand (without a formula) one: the link
// cannot be light (LightLinkGrid) and is not let go of.
bool GetsFormula(TsxTreeNode* ASummand, const TsxSummaryLink& ALink)
{
  TsxCustomNode* summary = ALink.Summary;
  if (!summary || summary == ASummand || summary->CalcType() == NCT::ndcNoSubValues)
    return false;
  TsxTreeNode* treeSummary = summary->AsTreeNode();
  return !treeSummary || !LightLinkGrid(ASummand, treeSummary, ALink.Kind);
}

// Pointers with a number each, in one array probed from the pointer's place on, at most
// half full (it doubles as it fills): the nodes of a batch of deferred links. Its storage is
// kept for the next batch, and only the places used are cleared for it.
class TsxNodeNumbers
{
public:
  static constexpr std::uint32_t None = UINT32_MAX;

  void Clear()
  {
    for (const std::size_t at : FUsed)
      FEntries[at] = TsxEntry{};
    FUsed.clear();
  }
  // The number filed under AKey; None when it has none.
  std::uint32_t Find(const void* AKey) const
  {
    if (FEntries.empty())
      return None;
    for (std::size_t at = Home(AKey);; at = (at + 1) & FMask) {
      const TsxEntry& entry = FEntries[at];
      if (!entry.Key)
        return None;
      if (entry.Key == AKey)
        return entry.Number;
    }
  }
  // Room for AMore pointers more, so that filing them cannot fail.
  void Reserve(std::size_t AMore)
  {
    while ((FUsed.size() + AMore) * 2 > FEntries.size())
      Grow();
    FUsed.reserve(FUsed.size() + AMore);
  }
  // Files ANumber under AKey unless it has a number already; the number it has then.
  std::uint32_t Insert(const void* AKey, std::uint32_t ANumber)
  {
    if ((FUsed.size() + 1) * 2 > FEntries.size())
      Grow();
    for (std::size_t at = Home(AKey);; at = (at + 1) & FMask) {
      TsxEntry& entry = FEntries[at];
      if (!entry.Key) {
        entry.Key = AKey;
        entry.Number = ANumber;
        FUsed.push_back(at);
        return ANumber;
      }
      if (entry.Key == AKey)
        return entry.Number;
    }
  }

private:
  struct TsxEntry
  {
    const void* Key = nullptr;
    std::uint32_t Number = None;
  };
  std::size_t Home(const void* AKey) const
  {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(AKey) >> 4) * 0x9E3779B97F4A7C15ULL >> 32) &
           FMask;
  }
  void Grow()
  {
    std::vector<TsxEntry> old(FEntries.empty() ? 1024 : FEntries.size() * 2);
    old.swap(FEntries);
    FMask = FEntries.size() - 1;
    std::vector<std::size_t> used;
    used.swap(FUsed);
    for (const std::size_t at : used)
      Insert(old[at].Key, old[at].Number);
  }
  std::vector<TsxEntry> FEntries;
  std::vector<std::size_t> FUsed;
  std::size_t FMask = 0;
};

// One deferred link: the nodes as tree nodes, so that filing reads neither of them; the call
// that deferred it, and the next link into the same summary.
struct TsxDeferredLink
{
  TsxTreeNode* Summand;
  TsxTreeNode* Summary;
  std::uint32_t Call;
  std::uint32_t Next;
  TsxValueAggregation Kind;
};

// The links deferred by TsxTreeNode::DeferSummaryLinks, in the order given, each summary's
// chained as they come. Nodes change on the GUI thread alone, as the index says.
struct TsxDeferredLinks
{
  // A batch is filed once it holds this many links: some hundreds of operations, a buffer of
  // a hundred kilobytes with its look-up table.
  static constexpr std::size_t Limit = 4096;
  // Marks the summands in Nodes apart from the summaries.
  static constexpr std::uint32_t SummandBit = 0x80000000U;

  static TsxDeferredLinks& Instance()
  {
    static TsxDeferredLinks* links = new TsxDeferredLinks(); // outlives every grid
    return *links;
  }

  // Adds the links of one call (fast ones, see MarkFastLinks).
  void Add(const TsxSummaryLink* ALinks, const std::uint8_t* AFast, std::size_t ACount);
  // Files what waits and starts a new batch.
  void File();
  // Each summary takes its summands in one go, as RegisterAtSummaryNodes would have given them
  // link by link; then the index takes every summand's summaries at once. The summands filed
  // are left in Filed.
  void FileChained(const std::vector<TsxDeferredLink>& ALinks, const std::vector<std::uint32_t>& AFirsts,
                   const std::vector<std::size_t>& AEnds);

  std::vector<TsxDeferredLink> Links;
  std::vector<std::size_t> Ends;        // where each call's links end
  std::vector<std::uint32_t> RunFirst;  // each summary's first link, in the order summaries came
  std::vector<std::uint32_t> RunLast;
  // The summaries by their run, the summands by their call (SummandBit set)
  TsxNodeNumbers Nodes;
  // The links cannot be filed together after all: a summand deferred by two calls (its row
  // bound again without them filed first), or a summary that is a deferred summand.
  bool Tangled = false;
  bool Filing = false;
  std::vector<TsxTreeNode*> Filed; // the summands filed in the index, to be marked light
};

// Whether links wait: read by every tree node that goes, so a plain flag.
bool LinksDeferred = false;

void TsxDeferredLinks::Add(const TsxSummaryLink* ALinks, const std::uint8_t* AFast, std::size_t ACount)
{
  const auto call = static_cast<std::uint32_t>(Ends.size());
  const std::size_t first = Links.size();
  // Room first: a call's links are taken whole or not at all.
  Links.reserve(first + ACount);
  RunFirst.reserve(RunFirst.size() + ACount);
  RunLast.reserve(RunLast.size() + ACount);
  Ends.reserve(Ends.size() + 1);
  Nodes.Reserve(2 * ACount);
  for (std::size_t i = 0; i < ACount; ++i) {
    if (!AFast[i])
      continue;
    const TsxSummaryLink& link = ALinks[i];
    TsxTreeNode* summand = link.Summand->AsTreeNode();
    TsxTreeNode* summary = link.Summary->AsTreeNode();
    const auto at = static_cast<std::uint32_t>(Links.size());
    Links.push_back({summand, summary, call, TsxNodeNumbers::None, link.Kind});
    // The summand once for the call (its links mostly follow one another).
    bool known = false;
    for (std::size_t j = at; j-- > first && !known;)
      known = Links[j].Summand == summand;
    if (!known && Nodes.Insert(summand, call | SummandBit) != (call | SummandBit))
      Tangled = true;
    const auto run = static_cast<std::uint32_t>(RunFirst.size());
    const std::uint32_t found = Nodes.Insert(summary, run);
    if (found == run) {
      RunFirst.push_back(at);
      RunLast.push_back(at);
    } else if ((found & SummandBit) != 0)
      Tangled = true;
    else {
      Links[RunLast[found]].Next = at;
      RunLast[found] = at;
    }
  }
  if (Links.size() != first)
    Ends.push_back(Links.size());
}

void TsxDeferredLinks::FileChained(const std::vector<TsxDeferredLink>& ALinks, const std::vector<std::uint32_t>& AFirsts,
                                   const std::vector<std::size_t>& AEnds)
{
  // Each summary's links in the order given (a link repeated by its call is filed once).
  std::vector<std::uint8_t> filed(ALinks.size(), 0);
  std::vector<std::uint32_t> linked;
  linked.reserve(ALinks.size());
  try {
    for (const std::uint32_t first : AFirsts) {
      TsxTreeNode* summary = ALinks[first].Summary;
      if (summary->CalcType() == NCT::ndcNoSubValues)
        continue;
      if (summary->CalcType() == NCT::ndcNone)
        summary->SetCalcType(NCT::ndcCustomSummary);
      TsxGridFormula* formula = summary->Formula();
      std::uint32_t callFirst = first; // the summary's first link of the current call
      for (std::uint32_t i = first; i != TsxNodeNumbers::None; i = ALinks[i].Next) {
        const TsxDeferredLink& link = ALinks[i];
        if (link.Call != ALinks[callFirst].Call)
          callFirst = i;
        bool again = false;
        for (std::uint32_t j = callFirst; j != i && !again; j = ALinks[j].Next)
          again = ALinks[j].Summand == link.Summand;
        if (again)
          continue;
        formula->AddLightSummand(link.Summand, link.Kind);
        filed[i] = 1;
        linked.push_back(i);
      }
      // Stale once, as after each link (nothing in between reads it).
      summary->SetNeedRecalc(true);
    }
  } catch (...) {
    for (const std::uint32_t i : linked)
      if (TsxGridFormula* formula = ALinks[i].Summary->FormulaOrNull())
        formula->RemoveLightSummand(ALinks[i].Summand);
    throw;
  }
  // Each summand's summaries in the order given, for the index.
  std::vector<TsxTreeNode*> summaries;
  summaries.reserve(linked.size());
  std::vector<TsxLightSummaryIndex::TsxFiling> filings;
  std::size_t from = 0;
  for (const std::size_t end : AEnds) {
    const std::size_t callFilings = filings.size();
    for (std::size_t i = from; i < end; ++i) {
      if (!filed[i])
        continue;
      const TsxTreeNode* summand = ALinks[i].Summand;
      if (std::any_of(filings.begin() + static_cast<std::ptrdiff_t>(callFilings), filings.end(),
                      [summand](const TsxLightSummaryIndex::TsxFiling& AFiling) { return AFiling.Summand == summand; }))
        continue; // filed with its first link
      const std::size_t start = summaries.size();
      for (std::size_t j = i; j < end; ++j)
        if (filed[j] && ALinks[j].Summand == summand)
          summaries.push_back(ALinks[j].Summary);
      filings.push_back({summand, summaries.data() + start, summaries.size() - start});
    }
    from = end;
  }
  TsxLightSummaryIndex::Instance().AddAllOf(filings);
  Filed.clear();
  for (const TsxLightSummaryIndex::TsxFiling& filing : filings)
    Filed.push_back(const_cast<TsxTreeNode*>(filing.Summand));
}

// Files what waits, from where a failure must not leave: it is logged, and what failed to be
// filed is dropped rather than left pointing at a node that goes.
void FileDeferredLinksQuietly()
{
  try {
    TsxTreeNode::FileDeferredLinks();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Deferred summary links filing error: "));
  }
}
} // namespace

TsxTreeNodeSideRecord::~TsxTreeNodeSideRecord() = default;

std::unique_ptr<TsxNodeSideRecord> TsxTreeNode::NewSideRecord() const
{
  return std::make_unique<TsxTreeNodeSideRecord>();
}

TsxTreeNode::~TsxTreeNode()
{
  // No deferred link may name a node that went, nor a total miss a link that was due.
  if (LinksDeferred)
    FileDeferredLinksQuietly();
  // The node leaves the graph while it can still be found: its summaries recalculate
  // without it. While the whole grid is cleared its neighbours go too: nothing to tell.
  MarkDestroying();
  // A light summand leaves the totals of other grids, which live on (even while its own grid
  // is cleared they must not keep its number, nor a link to it).
  if (LightSummand())
    UnlinkLightSummaries();
  // A group summand's summary reads its children again (a column that goes takes the
  // summary with it; a row that goes lets go of its marks itself).
  if (GroupLinked()) {
    IsxVisualGrid* grid = OwnerGrid();
    if (grid && !grid->IsCleared())
      TellGroupSummary();
    SetGroupLinkedMark(false);
  }
  TsxTreeNodeSideRecord* side = TreeSide();
  if (!side || !side->Formula)
    return;
  TsxGridFormula* formula = &*side->Formula;
  IsxVisualGrid* grid = OwnerGrid();
  try {
    if (grid && grid->IsCleared())
      formula->DropLinksUnsafe();
    else
      formula->Clear();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Tree node destroy error: "));
    formula->UnlinkSilently();
  }
  formula->DropLinksUnsafe();
  side->Formula.reset();
}

bool TsxTreeNode::GridReloaded() const
{
  IsxVisualGrid* grid = OwnerGrid();
  return grid && grid->IsReloaded();
}

// --- the formula ---------------------------------------------------------------------------

TsxGridFormula* TsxTreeNode::Formula()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    return formula;
  auto& side = static_cast<TsxTreeNodeSideRecord&>(EnsureSide());
  side.Formula = std::make_unique<TsxGridFormula>(this);
  TsxGridFormula* formula = side.Formula.get();
  if (StoredNumber() != 0)
    formula->SetStoredValue(StoredNumber());
  if (HasValueHandler())
    formula->SetOnCalcFormula(OnGetValue());
  LinkGroupSummaryByFormula();
  if (LightSummand())
    LinkLightSummariesByFormula();
  return formula;
}

// --- group summands without a formula --------------------------------------------------------

namespace {
// The tree row of a node, when it has child rows.
TsxTreeRow* ParentOfSummands(const TsxCustomNode* ANode)
{
  TsxCustomRow* row = ANode->Row();
  // Only a tree row has child rows.
  return row && row->HasChildRows() ? static_cast<TsxTreeRow*>(row) : nullptr;
}
} // namespace

template <typename TVisit>
void TsxTreeNode::ForEachGroupSummand(TVisit AVisit) const
{
  TsxTreeRow* row = IsDestroyed() ? nullptr : ParentOfSummands(this);
  if (!row)
    return;
  const int col = ColIndexHint();
  for (int i = 0, n = row->ChildRowsCount(); i < n; ++i)
    // (A child's node not made yet is summed nowhere.)
    if (auto* node = static_cast<TsxTreeNode*>(row->ChildRow(i)->MadeNode(col)); node && node->GroupLinked())
      AVisit(node);
}

TsxGridFormula* TsxTreeNode::GroupSummaryFormula() const
{
  TsxCustomNode* parent = ParentNode();
  TsxTreeNode* summary = parent ? parent->AsTreeNode() : nullptr;
  return summary ? summary->FormulaOrNull() : nullptr;
}

void TsxTreeNode::RefreshGroupSum(TsxGridFormula* AFormula) const
{
  double sum = 0;
  bool any = false;
  ForEachGroupSummand([&](TsxTreeNode* ANode) {
    sum = sum + ANode->OwnFormulaValue();
    any = true;
  });
  AFormula->SetGroupSum(sum, any);
}

bool TsxTreeNode::HasGroupSummands() const
{
  // Only a node with a formula sums group summands: linking one makes it.
  TsxGridFormula* formula = IsDestroyed() ? nullptr : FormulaOrNull();
  if (!formula || !ParentOfSummands(this))
    return false;
  if (!formula->GroupSumKnown())
    RefreshGroupSum(formula);
  return formula->GroupSumHasSummands();
}

double TsxTreeNode::GroupSummandsSum()
{
  TsxGridFormula* formula = IsDestroyed() ? nullptr : FormulaOrNull();
  if (!formula || !ParentOfSummands(this))
    return 0;
  if (!formula->GroupSumKnown())
    RefreshGroupSum(formula);
  return formula->GroupSum();
}

void TsxTreeNode::UnlinkGroupSummands(bool ASilently)
{
  bool any = false;
  // (Marks only: no value is read here, so no handler can fail.)
  ForEachGroupSummand([&](TsxTreeNode* ANode) {
    ANode->SetGroupLinkedMark(false);
    any = true;
  });
  if (TsxGridFormula* formula = FormulaOrNull()) {
    formula->ForgetGroupSum();
    if (any && !ASilently)
      formula->RequestRecalc();
  }
}

void TsxTreeNode::ForEachSummand(const std::function<void(TsxTreeNode*, TsxValueAggregation)>& AVisit) const
{
  TsxGridFormula* formula = FormulaOrNull();
  if (!formula)
    return;
  for (int i = 0; i < formula->ChildCount(); ++i)
    if (auto* child = dynamic_cast<TsxGridFormula*>(formula->GetChild(i)->FormulaObject()))
      AVisit(static_cast<TsxTreeNode*>(child->OwnerNode()), formula->GetChildKind(i));
  formula->ForEachLightSummand(AVisit);
  ForEachGroupSummand([&](TsxTreeNode* ANode) { AVisit(ANode, VA::vaAdd); });
}

void TsxTreeNode::ForEachSummary(const std::function<void(TsxTreeNode*)>& AVisit) const
{
  if (GroupLinked())
    if (auto* summary = static_cast<TsxTreeNode*>(ParentNode()))
      AVisit(summary);
  if (LightSummand())
    for (TsxTreeNode* summary : LightSummaries())
      AVisit(summary);
  if (TsxGridFormula* formula = FormulaOrNull())
    for (int i = 0; i < formula->SummaryNodes()->Count(); ++i)
      AVisit(static_cast<TsxTreeNode*>((*formula->SummaryNodes())[i]));
}

double TsxTreeNode::OwnFormulaValue() const
{
  double value = StoredNumber();
  if (HasValueHandler())
    if (auto handler = OnGetValue())
      handler(const_cast<TsxTreeNode*>(this), value);
  return value;
}

void TsxTreeNode::LeaveGroupSummary()
{
  if (!GroupLinked())
    return;
  TellGroupSummary();
  SetGroupLinkedMark(false);
}

void TsxTreeNode::TellGroupSummary(bool ACounted)
{
  if (TsxGridFormula* formula = GroupSummaryFormula()) {
    if (!ACounted)
      formula->ForgetGroupSum();
    formula->RequestRecalc();
  }
}

void TsxTreeNode::StoredNumberChanged(double AOld)
{
  if (TsxGridFormula* formula = FormulaOrNull()) {
    formula->SetStoredValue(StoredNumber());
    return;
  }
  if (LightSummand())
    TellLightSummariesOfNumber(AOld);
  if (!GroupLinked())
    return;
  // A handler may answer anything for the new number: the sum is walked again then.
  if (TsxGridFormula* formula = GroupSummaryFormula()) {
    if (HasValueHandler())
      formula->ForgetGroupSum();
    else
      formula->AdjustGroupSum(StoredNumber() - AOld);
    formula->RequestRecalc();
  }
}

void TsxTreeNode::LinkGroupSummaryByFormula()
{
  if (!GroupLinked())
    return;
  TellGroupSummary();
  SetGroupLinkedMark(false);
  if (TsxCustomNode* summary = ParentNode())
    FormulaOrNull()->RegisterAtSummaryNode(summary, VA::vaAdd);
}

bool TsxTreeNode::HasNodesToSum() const
{
  TsxGridFormula* formula = FormulaOrNull();
  return formula && (formula->HasNodesToSum() || HasGroupSummands());
}

bool TsxTreeNode::HasSummaryNodes() const
{
  if (GroupLinked() || LightSummand())
    return true;
  TsxGridFormula* formula = FormulaOrNull();
  return formula && formula->HasSummaryNodes();
}

TsxGridFormula* TsxTreeNode::WithListedSummands()
{
  TsxGridFormula* formula = Formula();
  ForEachGroupSummand([](TsxTreeNode* ANode) { ANode->Formula(); });
  if (formula->HasLightSummands()) {
    std::vector<TsxTreeNode*> light;
    formula->ForEachLightSummand([&light](TsxTreeNode* ANode, VA) { light.push_back(ANode); });
    for (TsxTreeNode* node : light)
      node->Formula();
  }
  return formula;
}

TsxListOfNodes* TsxTreeNode::NodesToSum()
{
  return WithListedSummands()->FormulaNodes()->NodesToSum();
}
TsxListOfNodes* TsxTreeNode::NodesToSum_Add()
{
  return WithListedSummands()->FormulaNodes()->NodesToSum_Add();
}
TsxListOfNodes* TsxTreeNode::NodesToSum_Substract()
{
  return WithListedSummands()->FormulaNodes()->NodesToSum_Substract();
}
TsxListOfNodes* TsxTreeNode::NodesToSum_Multiply()
{
  return WithListedSummands()->FormulaNodes()->NodesToSum_Multiply();
}
TsxListOfNodes* TsxTreeNode::SummaryNodes()
{
  return Formula()->SummaryNodes();
}

TsxCustomNode* TsxTreeNode::ParentNode() const
{
  TsxCustomRow* row = Row();
  TsxCustomRow* parent = row ? row->GetParentRow() : nullptr;
  return parent ? parent->GetNode(ColIndex()) : nullptr;
}

bool TsxTreeNode::HasChildNodes() const
{
  TsxCustomRow* row = Row();
  return row && row->HasChildRows();
}

// --- light summands ---------------------------------------------------------------------------

bool TsxTreeNode::LinkLightSummary(TsxTreeNode* ASummary, TsxValueAggregation AKind)
{
  if (!ASummary || FormulaOrNull() || !LightLinkGrid(this, ASummary, AKind))
    return false;
  // Linked already: a second registration changes nothing, as an ordinary link's does not.
  TsxLightSummaryIndex& index = TsxLightSummaryIndex::Instance();
  if (!index.AddNew(this, ASummary))
    return true;
  try {
    if (ASummary->CalcType() == NCT::ndcNone)
      ASummary->SetCalcType(NCT::ndcCustomSummary);
    ASummary->Formula()->AddLightSummand(this, AKind);
  } catch (...) {
    index.Remove(this, ASummary);
    throw;
  }
  SetLightSummandMark(true);
  return true;
}

bool TsxTreeNode::HasLightSummary(const TsxTreeNode* ASummary) const
{
  return LightSummand() && TsxLightSummaryIndex::Instance().Contains(this, ASummary);
}

std::vector<TsxTreeNode*> TsxTreeNode::LightSummaries() const
{
  std::vector<TsxTreeNode*> result;
  if (LightSummand())
    TsxLightSummaryIndex::Instance().ForEachOf(this, [&result](TsxTreeNode* ASummary) { result.push_back(ASummary); });
  return result;
}

void TsxTreeNode::ForgetLightSummary(TsxTreeNode* ASummary)
{
  if (LightSummand() && TsxLightSummaryIndex::Instance().Remove(this, ASummary))
    SetLightSummandMark(false);
}

void TsxTreeNode::UnlinkLightSummary(TsxTreeNode* ASummary)
{
  ForgetLightSummary(ASummary);
  if (TsxGridFormula* formula = ASummary->FormulaOrNull())
    if (formula->RemoveLightSummand(this))
      formula->RequestRecalc();
}

void TsxTreeNode::UnlinkLightSummaries()
{
  const std::vector<TsxTreeNode*> summaries = TsxLightSummaryIndex::Instance().Take(this);
  SetLightSummandMark(false);
  // While this node's grid is cleared the totals above may lead back into it.
  IsxVisualGrid* grid = OwnerGrid();
  const IsxVisualGrid* going = grid && grid->IsCleared() ? grid : nullptr;
  for (TsxTreeNode* summary : summaries)
    if (TsxGridFormula* formula = summary->FormulaOrNull())
      if (formula->RemoveLightSummand(this))
        formula->RequestRecalcOutside(going);
}

void TsxTreeNode::TellLightSummaries(bool ACounted)
{
  // Every number written tells them (a written number is also a changed text and value):
  // this stays cheap.
  TsxLightSummaryIndex::Instance().ForEachOf(this, [ACounted](TsxTreeNode* ASummary) {
    if (TsxGridFormula* formula = ASummary->FormulaOrNull()) {
      if (!ACounted)
        formula->ForgetLightSum();
      formula->RequestRecalc();
    }
  });
}

void TsxTreeNode::TellLightSummariesOfNumber(double AOld)
{
  const double number = StoredNumber();
  TsxLightSummaryIndex::Instance().ForEachOf(this, [this, AOld, number](TsxTreeNode* ASummary) {
    if (TsxGridFormula* formula = ASummary->FormulaOrNull())
      formula->LightSummandChanged(this, AOld, number);
  });
}

void TsxTreeNode::LinkLightSummariesByFormula()
{
  TsxGridFormula* formula = FormulaOrNull();
  const std::vector<TsxTreeNode*> summaries = TsxLightSummaryIndex::Instance().Take(this);
  SetLightSummandMark(false);
  for (TsxTreeNode* summary : summaries) {
    TsxGridFormula* summaryFormula = summary->FormulaOrNull();
    const VA kind = summaryFormula ? summaryFormula->LightSummandKind(this) : VA::vaNone;
    if (!summaryFormula || !summaryFormula->RemoveLightSummand(this))
      continue;
    formula->RegisterAtSummaryNode(summary, kind);
  }
}

void TsxTreeNode::TellSummariesWithoutFormula(bool AGroupCounted)
{
  if (GroupLinked())
    TellGroupSummary(AGroupCounted);
  if (LightSummand())
    TellLightSummaries(AGroupCounted);
}

void TsxTreeNode::LeavingRow()
{
  // The index names the node, not its place: a node outside any grid is summed nowhere.
  if (LightSummand())
    UnlinkLightSummaries();
}

// --- links ---------------------------------------------------------------------------------

void TsxTreeNode::RegisterAtSummaryNode(bool AImmediateRecalc)
{
  RegisterAtParentNode(ParentNode(), AImmediateRecalc);
}

void TsxTreeNode::RegisterAtParentNode(TsxCustomNode* AParentNode, bool AImmediateRecalc)
{
  // The parent's node first: most columns of a group row take no summands, and that is
  // cheaper to learn than whether this node is a header.
  TsxCustomNode* summary = AParentNode;
  if (!summary || summary->CalcType() == NCT::ndcNoSubValues || IsHeaderNode() ||
      !TsxTreeRow::JoinsGroupSummands(summary))
    return;
  summary->SetCalcType(NCT::ndcGroupSummary);
  TsxTreeNode* treeSummary = summary->AsTreeNode();
  if (FormulaOrNull() || !treeSummary) {
    RegisterAtSummaryNode(summary, VA::vaAdd, AImmediateRecalc);
    return;
  }
  // Summed into the parent row alone: the mark is the link (see GroupLinked).
  TsxGridFormula* formula = treeSummary->Formula();
  if (!GroupLinked()) {
    SetGroupLinkedMark(true);
    // A new row joining a big group must not make the next read walk the whole group
    // again: its number is added to the sum the summary keeps. A handler may answer
    // differently at the next read, so then the sum is walked again.
    if (HasValueHandler())
      formula->ForgetGroupSum();
    else
      formula->JoinGroupSum(StoredNumber());
  }
  summary->SetNeedRecalc(true);
  formula->RequestRecalc();
}

void TsxTreeNode::RegisterAtSummaryNode(TsxCustomNode* ASummaryNode, TsxValueAggregation AAggregateKind,
                                        bool /*AImmediateRecalcSummary*/)
{
  if (!ASummaryNode || ASummaryNode == this || ASummaryNode->CalcType() == NCT::ndcNoSubValues)
    return;
  if (!LinkLightSummary(ASummaryNode->AsTreeNode(), AAggregateKind))
    Formula()->RegisterAtSummaryNode(ASummaryNode, AAggregateKind);
  ASummaryNode->SetNeedRecalc(true);
}

void TsxTreeNode::RegisterAtSummaryNodes(const std::vector<TsxSummaryLink>& ALinks)
{
  // The fast way takes the summands whose links would each be light (MarkFastLinks). Any
  // other summand takes its links one by one, in their place among the rest.
  // (A row's cells have a few dozen links at most: those stay off the heap.)
  using TsxPair = std::pair<TsxTreeNode*, TsxTreeNode*>; // summand, summary
  constexpr std::size_t Few = 32;
  std::array<TsxPair, Few> fewLinked;
  std::array<TsxTreeNode*, Few> fewSummaries;
  std::array<std::uint8_t, Few> fewFast;
  std::vector<TsxPair> moreLinked;
  std::vector<TsxTreeNode*> moreSummaries;
  std::vector<std::uint8_t> moreFast;
  const bool few = ALinks.size() <= Few;
  if (!few) {
    moreLinked.resize(ALinks.size());
    moreSummaries.resize(ALinks.size());
    moreFast.resize(ALinks.size());
  }
  TsxPair* const linkedFirst = few ? fewLinked.data() : moreLinked.data();
  TsxTreeNode** const summaries = few ? fewSummaries.data() : moreSummaries.data();
  std::uint8_t* const fastFirst = few ? fewFast.data() : moreFast.data();
  const auto fast = [fastFirst](std::size_t AIndex) -> std::uint8_t& { return fastFirst[AIndex]; };
  MarkFastLinks(ALinks.data(), ALinks.size(), fastFirst);
  // Each summary lists its summands in the order given; the index files each fast summand's
  // summaries once all are known.
  std::size_t linkedCount = 0;
  try {
    for (std::size_t i = 0; i < ALinks.size(); ++i) {
      const TsxSummaryLink& link = ALinks[i];
      if (!fast(i)) {
        if (link.Summand)
          link.Summand->RegisterAtSummaryNode(link.Summary, link.Kind, false);
        continue;
      }
      TsxTreeNode* summand = link.Summand->AsTreeNode();
      TsxTreeNode* summary = link.Summary->AsTreeNode();
      if (summary->CalcType() == NCT::ndcNoSubValues)
        continue;
      // Linked already: a second registration changes nothing, as an ordinary link's does not.
      const TsxPair pair{summand, summary};
      if (std::find(linkedFirst, linkedFirst + linkedCount, pair) == linkedFirst + linkedCount) {
        if (summary->CalcType() == NCT::ndcNone)
          summary->SetCalcType(NCT::ndcCustomSummary);
        summary->Formula()->AddLightSummand(summand, link.Kind);
        linkedFirst[linkedCount++] = pair;
      }
      summary->SetNeedRecalc(true);
    }
  } catch (...) {
    for (std::size_t i = 0; i < linkedCount; ++i)
      if (TsxGridFormula* formula = linkedFirst[i].second->FormulaOrNull())
        formula->RemoveLightSummand(linkedFirst[i].first);
    throw;
  }
  TsxLightSummaryIndex& index = TsxLightSummaryIndex::Instance();
  for (std::size_t i = 0; i < linkedCount; ++i) {
    TsxTreeNode* summand = linkedFirst[i].first;
    if (summand->LightSummand())
      continue; // filed with its first link
    std::size_t count = 0;
    for (std::size_t j = i; j < linkedCount; ++j)
      if (linkedFirst[j].first == summand)
        summaries[count++] = linkedFirst[j].second;
    index.AddAll(summand, summaries, count);
    summand->SetLightSummandMark(true);
  }
}

void TsxTreeNode::DeferSummaryLinks(const std::vector<TsxSummaryLink>& ALinks)
{
  TsxDeferredLinks& deferred = TsxDeferredLinks::Instance();
  if (deferred.Filing || ALinks.empty()) {
    RegisterAtSummaryNodes(ALinks);
    return;
  }
  constexpr std::size_t Few = 32;
  std::array<std::uint8_t, Few> fewFast;
  std::vector<std::uint8_t> moreFast;
  if (ALinks.size() > Few)
    moreFast.resize(ALinks.size());
  std::uint8_t* const fast = ALinks.size() <= Few ? fewFast.data() : moreFast.data();
  MarkFastLinks(ALinks.data(), ALinks.size(), fast);
  // The others are filed at once, as they would be, when they end as ordinary links (which no
  // deferred link meets): those of summands with a formula, or given one by a link of theirs
  // here (their light links turn ordinary then). Any other summand may stay light itself,
  // among the deferred: everything waiting is filed first then.
  for (std::size_t i = 0; i < ALinks.size(); ++i) {
    if (fast[i] || !ALinks[i].Summand)
      continue;
    TsxTreeNode* summand = ALinks[i].Summand->AsTreeNode();
    if (summand && summand->FormulaOrNull())
      continue;
    const bool formula = summand && std::any_of(ALinks.begin(), ALinks.end(), [summand](const TsxSummaryLink& ALink) {
                           return ALink.Summand == summand && GetsFormula(summand, ALink);
                         });
    if (!formula) {
      FileDeferredLinks();
      RegisterAtSummaryNodes(ALinks);
      return;
    }
  }
  for (std::size_t i = 0; i < ALinks.size(); ++i)
    if (!fast[i] && ALinks[i].Summand)
      ALinks[i].Summand->RegisterAtSummaryNode(ALinks[i].Summary, ALinks[i].Kind, false);
  deferred.Add(ALinks.data(), fast, ALinks.size());
  LinksDeferred = !deferred.Links.empty();
  if (deferred.Links.size() >= TsxDeferredLinks::Limit)
    FileDeferredLinks();
}

void TsxTreeNode::FileDeferredLinks()
{
  TsxDeferredLinks& deferred = TsxDeferredLinks::Instance();
  if (deferred.Filing || deferred.Links.empty())
    return;
  // Taken out first: what the filing sets off may defer more.
  std::vector<TsxDeferredLink> links;
  std::vector<std::size_t> ends;
  std::vector<std::uint32_t> firsts;
  links.swap(deferred.Links);
  ends.swap(deferred.Ends);
  firsts.swap(deferred.RunFirst);
  deferred.RunLast.clear();
  deferred.Nodes.Clear();
  const bool tangled = deferred.Tangled;
  deferred.Tangled = false;
  LinksDeferred = false;
  struct TsxFiling
  {
    TsxDeferredLinks& Deferred;
    std::vector<TsxDeferredLink>& Links;
    std::vector<std::size_t>& Ends;
    std::vector<std::uint32_t>& Firsts;
    ~TsxFiling()
    {
      Deferred.Filing = false;
      // The storage serves the next batch.
      if (Deferred.Links.empty()) {
        Links.clear();
        Ends.clear();
        Firsts.clear();
        Deferred.Links.swap(Links);
        Deferred.Ends.swap(Ends);
        Deferred.RunFirst.swap(Firsts);
      }
    }
  } filing{deferred, links, ends, firsts};
  deferred.Filing = true;
  if (!tangled) {
    deferred.FileChained(links, firsts, ends);
    // Marked as filed (the nodes are far apart: each is asked for ahead).
    constexpr std::size_t Ahead = 8;
    const std::vector<TsxTreeNode*>& filed = deferred.Filed;
    for (std::size_t i = 0; i < filed.size(); ++i) {
      if (i + Ahead < filed.size())
        __builtin_prefetch(filed[i + Ahead]);
      filed[i]->SetLightSummandMark(true);
    }
    return;
  }
  // A row was bound again, or totals were chained, while links waited (whoever deferred them
  // should have filed them first): each call's links are filed as they would have been then.
  std::vector<TsxSummaryLink> call;
  std::size_t from = 0;
  for (const std::size_t end : ends) {
    call.clear();
    for (std::size_t i = from; i < end; ++i)
      call.push_back({links[i].Summand, links[i].Summary, links[i].Kind});
    RegisterAtSummaryNodes(call);
    from = end;
  }
}

bool TsxTreeNode::HasDeferredLinks()
{
  return LinksDeferred;
}

void TsxTreeNode::ForEachDeferredSummand(const TsxTreeNode* ASummary,
                                         const std::function<void(TsxTreeNode*, TsxValueAggregation)>& AVisit)
{
  if (!LinksDeferred || !ASummary)
    return;
  TsxDeferredLinks& deferred = TsxDeferredLinks::Instance();
  const std::uint32_t run = deferred.Nodes.Find(ASummary);
  if (run == TsxNodeNumbers::None || (run & TsxDeferredLinks::SummandBit) != 0)
    return;
  for (std::uint32_t i = deferred.RunFirst[run]; i != TsxNodeNumbers::None; i = deferred.Links[i].Next)
    AVisit(deferred.Links[i].Summand, deferred.Links[i].Kind);
}

void TsxTreeNode::UnRegisterFromSummaryNode(TsxCustomNode* ASummaryNode, bool /*AImmediateRecalcSummary*/)
{
  // A light summary always lies in another grid: a total of the node's own grid is not
  // looked for in the index.
  if (TsxTreeNode* summary = ASummaryNode ? ASummaryNode->AsTreeNode() : nullptr;
      summary && LightSummand() && summary->OwnerGrid() != OwnerGrid() && HasLightSummary(summary)) {
    UnlinkLightSummary(summary);
    summary->SetNeedRecalc(true);
    return;
  }
  if (GroupLinked()) {
    if (ASummaryNode && ASummaryNode == ParentNode()) {
      LeaveGroupSummary();
      ASummaryNode->SetNeedRecalc(true);
    }
    return;
  }
  TsxGridFormula* formula = FormulaOrNull();
  if (formula && formula->HasSummaryNodes() && ASummaryNode)
    formula->UnRegisterFromSummaryNode(ASummaryNode);
}

void TsxTreeNode::UnRegisterFromSummaryNode(bool AImmediateRecalc)
{
  if (IsHeaderNode())
    return;
  UnRegisterFromSummaryNode(ParentNode(), AImmediateRecalc);
}

void TsxTreeNode::UnRegisterNodeToSum(TsxCustomNode* ANode)
{
  if (TsxTreeNode* node = ANode ? ANode->AsTreeNode() : nullptr;
      node && node->GroupLinked() && node->ParentNode() == this) {
    node->LeaveGroupSummary();
  }
  TsxGridFormula* formula = FormulaOrNull();
  if (formula && formula->HasNodesToSum())
    formula->UnRegisterNodeToSum(ANode);
  if (!IsCreated() && !IsDestroyed() && !GridReloaded())
    SetNeedRecalc(true);
}

double TsxTreeNode::RecalcNodesToSum()
{
  if (IsCreated() || IsDestroyed() || !OwnerGrid() || GridReloaded())
    return 0;
  TsxGridFormula* formula = FormulaOrNull();
  if (!formula) {
    if (HasValueHandler())
      return TsxCustomNode::RecalcNodesToSum();
    // No summand and no handler: the node answers what its formula would, once made: its
    // stored number. A value left by a handler that has gone must not stay visible.
    SetCalcValue(StoredNumber());
    MarkNeedRecalc(false);
    return StoredNumber();
  }
  // Whatever the result, the node takes it: a total that fell to 0 must not stay visible.
  const double result = formula->GetCalcFormulaResult();
  SetCalcValue(result);
  MarkNeedRecalc(false);
  return result;
}

void TsxTreeNode::ClearNodesToSum()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->ClearNodesToSum();
}

void TsxTreeNode::ClearSummaryNodes()
{
  // Summed into the parent row by the mark alone, the node has no formula link to clear: it
  // leaves that total too, or it would go on counting there.
  if (GroupLinked()) {
    TsxCustomNode* summary = ParentNode();
    LeaveGroupSummary();
    if (summary)
      summary->SetNeedRecalc(true);
  }
  if (LightSummand())
    UnlinkLightSummaries();
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->ClearSummaryNodes();
}

void TsxTreeNode::FastClearNodesToSumUnSafe()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->FastClearNodesToSumUnSafe();
  ResetCalcValue();
}

// --- hooks ---------------------------------------------------------------------------------

bool TsxTreeNode::NeedRecalc() const
{
  if (TsxCustomNode::NeedRecalc())
    return true;
  if (IsDestroyed())
    return false;
  TsxGridFormula* formula = FormulaOrNull();
  return formula && formula->NeedRecalc();
}

void TsxTreeNode::RecalcRequested()
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->RequestRecalc();
  else
    TellSummariesWithoutFormula(false);
}

void TsxTreeNode::MarkStaleForFullRecalc()
{
  TsxCustomNode::MarkStaleForFullRecalc();
  // A full recalculation walks every group again, so no sum adjusted edit by edit survives.
  if (TsxGridFormula* formula = FormulaOrNull()) {
    formula->MarkStale();
    formula->ForgetGroupSum();
    formula->ForgetLightSum();
  }
  // A handler may answer otherwise now: the totals of other grids that sum the node read it again.
  // Without one the node's number is all they read, and they took every change of it in.
  if (LightSummand() && HasValueHandler())
    TellLightSummaries();
}

void TsxTreeNode::DisplayTextChanged()
{
  TsxCustomNode::DisplayTextChanged();
  IsxVisualGrid* grid = OwnerGrid();
  if (grid && !grid->IsNonInteractive()) {
    if (TsxGridFormula* formula = FormulaOrNull())
      formula->RequestRecalcFormulas();
    else
      TellSummariesWithoutFormula(true);
  }
}

void TsxTreeNode::CalcTypeChanged(TsxNodeValueCalcType /*AOld*/, TsxNodeValueCalcType ANew)
{
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->ClearNodesToSum();
  if (ANew == NCT::ndcRowSummary) {
    // Column 0 holds the titles and is never summed.
    if (TsxCustomRow* row = Row())
      for (int c = ColIndex() - 1; c >= 1; --c)
        if (TsxCustomNode* node = row->GetNode(c))
          node->RegisterAtSummaryNode(this, VA::vaAdd, false);
  }
  if ((ANew == NCT::ndcGroupSummary || ANew == NCT::ndcRowSummary) && HasValueHandler()) {
    FollowColumnValueHandler(false);
    SetOnGetValue(nullptr);
  }
  if ((ANew == NCT::ndcGroupSummary || ANew == NCT::ndcRowSummary || ANew == NCT::ndcCustomSummary) &&
      (ValueType() == NVT::ndvUnknown || ValueType() == NVT::ndvText))
    SetValueType(NVT::ndvNumeric);
  // The node reads its own result again, never the one from before the change.
  MarkNeedRecalc(true);
}

void TsxTreeNode::TextChanged()
{
  TsxCustomNode::TextChanged();
  if (!IsCreated() && !IsDestroyed() && !GridReloaded()) {
    if (TsxGridFormula* formula = FormulaOrNull())
      formula->RequestRecalcFormulas();
    else
      TellSummariesWithoutFormula(true);
  }
}

void TsxTreeNode::ValueChanged()
{
  // (The formula or the group sum took the number in StoredNumberChanged.)
  if (!FormulaOrNull()) {
    if (ValueIsCalculated())
      MarkNeedRecalc(true); // the node computes from its stored number itself
    TellSummariesWithoutFormula(true);
  }
  TsxCustomNode::ValueChanged();
}

void TsxTreeNode::ValueHandlerChanged()
{
  // A node without a formula computes its handler itself; a formula takes the handler over.
  if (TsxGridFormula* formula = FormulaOrNull())
    formula->SetOnCalcFormula(OnGetValue());
  else
    TellSummariesWithoutFormula(false);
  MarkNeedRecalc(true);
}

void TsxTreeNode::CalcValueFromFormula()
{
  if (IsDestroyed())
    return;
  if (TsxGridFormula* formula = FormulaOrNull())
    SetCalcValue(formula->FormulaResultValue());
}

void TsxTreeNode::FormulaStale()
{
  if (IsDestroyed())
    return;
  const bool wasStale = TsxCustomNode::NeedRecalc();
  MarkNeedRecalc(true);
  // A total whose summand changed shows another figure: whatever shows it paints again.
  if (!wasStale)
    TellGridOfChange();
}

// --- buttons -------------------------------------------------------------------------------

const TsxCustomCol* TsxTreeNode::ButtonsColumn() const
{
  const TsxCustomRow* row = Row();
  return row && !row->IsHeader() ? Col() : nullptr;
}

// Every group row shows an expand button in its first cell, and nothing else of its own
// there: a plan of a big operations list would take a side record for it. Such a node keeps
// it in its expand mark instead: the low bit says its own buttons are the expand button
// alone; the two bits above say its own states are those of the expand button alone, the
// others unknown (0: none of its own; else the expand button's state, see ExpandStateCode).
// Anything else goes to the side record, whose own buttons or states then take precedence.
namespace {
constexpr std::uint32_t OwnExpandButton = 1;
constexpr int ExpandStateShift = 1;
std::uint32_t ExpandStateCode(TsxVisualNodeButtonState AState)
{
  switch (AState) {
  case TsxVisualNodeButtonState::nbsOn: return 1;
  case TsxVisualNodeButtonState::nbsOff: return 2;
  default: return 3;
  }
}
TsxVisualNodeButtonState ExpandStateOf(std::uint32_t ACode)
{
  return ACode == 1 ? TsxVisualNodeButtonState::nbsOn
                    : (ACode == 2 ? TsxVisualNodeButtonState::nbsOff : TsxVisualNodeButtonState::nbsUnknown);
}
} // namespace

TsxVisualNodeButtons TsxTreeNode::Buttons() const
{
  TsxTreeNodeSideRecord* side = TreeSide();
  if (side && side->OwnButtons)
    return side->Buttons;
  if (ExpandMark() & OwnExpandButton)
    return TsxVisualNodeButtons{TsxVisualNodeButton::nbnExpand};
  const TsxCustomCol* col = ButtonsColumn();
  return col ? col->NodesButtons() : TsxVisualNodeButtons();
}

void TsxTreeNode::SetButtons(TsxVisualNodeButtons AValue)
{
  AValue.Exclude(TsxVisualNodeButton::nbnUnknown);
  if (AValue == Buttons())
    return;
  TsxTreeNodeSideRecord* own = TreeSide();
  if (!(own && own->OwnButtons) && AValue == TsxVisualNodeButtons{TsxVisualNodeButton::nbnExpand}) {
    SetExpandMark(ExpandMark() | OwnExpandButton);
  } else {
    auto& side = static_cast<TsxTreeNodeSideRecord&>(EnsureSide());
    side.Buttons = AValue;
    side.OwnButtons = true;
    SetExpandMark(ExpandMark() & ~OwnExpandButton);
  }
  SetChanged();
}

TsxVisualNodeButtonState TsxTreeNode::GetButtonStates(TsxVisualNodeButton AButton) const
{
  TsxTreeNodeSideRecord* side = TreeSide();
  if (side && side->OwnButtonStates)
    return static_cast<TsxVisualNodeButtonState>(side->ButtonStates[static_cast<int>(AButton)]);
  if (const std::uint32_t code = ExpandMark() >> ExpandStateShift)
    return AButton == TsxVisualNodeButton::nbnExpand ? ExpandStateOf(code) : TsxVisualNodeButtonState::nbsUnknown;
  const TsxCustomCol* col = ButtonsColumn();
  return col ? col->NodesButtonStates(AButton) : TsxVisualNodeButtonState::nbsUnknown;
}

void TsxTreeNode::SetButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue)
{
  if (AValue == GetButtonStates(AButton))
    return;
  TsxTreeNodeSideRecord* own = TreeSide();
  if (!(own && own->OwnButtonStates) && AButton == TsxVisualNodeButton::nbnExpand) {
    // The node's states stay the expand button's alone when they are so already, or when
    // every other state it shows so far (its column's) is unknown.
    bool alone = (ExpandMark() >> ExpandStateShift) != 0;
    if (!alone) {
      alone = true;
      for (int b = 0; b < 6; ++b)
        if (b != static_cast<int>(AButton) &&
            GetButtonStates(static_cast<TsxVisualNodeButton>(b)) != TsxVisualNodeButtonState::nbsUnknown)
          alone = false;
    }
    if (alone) {
      SetExpandMark((ExpandMark() & OwnExpandButton) | (ExpandStateCode(AValue) << ExpandStateShift));
      SetChanged();
      return;
    }
  }
  auto& side = static_cast<TsxTreeNodeSideRecord&>(EnsureSide());
  if (!side.OwnButtonStates) {
    // The node takes the states it showed so far as its own, then changes one.
    for (int b = 0; b < 6; ++b)
      side.ButtonStates[b] = static_cast<std::uint8_t>(GetButtonStates(static_cast<TsxVisualNodeButton>(b)));
    side.OwnButtonStates = true;
    SetExpandMark(ExpandMark() & OwnExpandButton);
  }
  side.ButtonStates[static_cast<int>(AButton)] = static_cast<std::uint8_t>(AValue);
  SetChanged();
}
