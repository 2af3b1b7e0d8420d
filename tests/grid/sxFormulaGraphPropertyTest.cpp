// The formula graph under seeded random sequences of edits: rows added under random parents
// and deleted, summands of every kind registered and let go (within a grid and across two
// grids, where a summand without a formula is linked light), calc types changed, value
// handlers set and cleared, stored values written, fast clears, a node's summaries cleared,
// whole grids cleared and full recalculations. After every step each node must show what its summands give when
// recomputed from scratch, and every formula's links and node lists must agree on both sides.
//
// CI runs a few seeds; TALLYRA_FORMULA_SEEDS=<n> runs n seeds for a longer sweep.

#include "grid/sxFormula.h"
#include "grid/sxTreeGrid.h"
#include "grid/sxTreeNode.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using VA = TsxValueAggregation;

constexpr int ValueCols = 3; // columns 1..3; column 0 holds the titles
constexpr int MaxRows = 40;  // per grid
constexpr int Grids = 2;

double Handler(double AValue)
{
  return AValue * 2 + 1;
}

class TsxGraphModel
{
public:
  explicit TsxGraphModel(unsigned ASeed) : FRandom(ASeed)
  {
    FParent = std::make_unique<QWidget>();
    for (TsxTreeGrid*& grid : FGrids) {
      grid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
      AddColumns(grid);
    }
  }

  // One random edit; answers what it did, for the failure message.
  std::string Step()
  {
    FGrid = FGrids[static_cast<std::size_t>(Pick(Grids))];
    if (FGrid->RowCount() < 3)
      return AddRow();
    switch (Pick(18)) {
    case 17: {
      const int pick = Pick(8);
      return pick == 0 ? ClearGrid() : pick == 1 ? ClearValues() : pick == 2 ? ClearSummaries() : Register();
    }
    case 16: return ToggleText();
    case 13: return ListSummands();
    case 14:
    case 15: return MoveRow();
    case 0:
    case 1: return FGrid->RowCount() < MaxRows ? AddRow() : DeleteRow();
    case 2: return DeleteRow();
    case 3:
    case 4: return Register();
    case 5: return UnregisterFromSummary();
    case 6: return UnregisterSummand();
    case 7: return ChangeCalcType();
    case 8: return ToggleHandler();
    case 9:
    case 10: return WriteValue();
    case 11: return FastClear();
    default: FGrid->FullRecalc(); return "full recalculation";
    }
  }

  // Every node against its recomputation from the links; empty when all agree.
  std::string Check()
  {
    if (!FStepFault.empty())
      return std::exchange(FStepFault, std::string());
    // The steps never close a loop; links that do mean the graph went out of step.
    if (const std::string loop = FindLoop(); !loop.empty())
      return loop;
    std::map<const TsxTreeNode*, double> memo;
    for (TsxTreeGrid* grid : FGrids)
      if (std::string fault = Check(grid, memo); !fault.empty())
        return (grid == FGrids[0] ? "first grid: " : "second grid: ") + fault;
    return {};
  }

private:
  std::string Check(TsxTreeGrid* AGrid, std::map<const TsxTreeNode*, double>& memo)
  {
    for (int r = 0; r < AGrid->RowCount(); ++r)
      for (int c = 1; c <= ValueCols; ++c) {
        TsxTreeNode* node = NodeAt(AGrid, r, c);
        if (TsxGridFormula* formula = node->FormulaOrNull(); formula && !formula->valid())
          return "links out of step at row " + std::to_string(r) + " column " + std::to_string(c);
        // A stale formula has stale parents (those that count it and compute from their
        // summands): else a later change of it would reach none of them.
        if (TsxGridFormula* formula = node->FormulaOrNull(); formula && formula->NeedRecalc())
          for (int p = 0; p < formula->ParentCount(); ++p) {
            TsxFormula* parent = formula->GetParent(p)->FormulaObject();
            bool counted = false;
            for (int k = 0; k < parent->ChildCount(); ++k)
              if (parent->GetChild(k) == formula && parent->GetChildKind(k) != VA::vaNone)
                counted = true;
            if (counted && !parent->NeedRecalc() && !parent->HasCalcHandler() && !parent->ForceStoredValue())
              return "stale under a fresh parent at row " + std::to_string(r) + " column " + std::to_string(c);
          }
        // A light summand has no formula, and every summary it names lists it.
        if (node->LightSummand() != !node->LightSummaries().empty() || (node->LightSummand() && node->FormulaOrNull()))
          return "light mark out of step at row " + std::to_string(r) + " column " + std::to_string(c);
        for (TsxTreeNode* summary : node->LightSummaries()) {
          TsxGridFormula* formula = summary->FormulaOrNull();
          if (!formula || formula->LightSummandKind(node) == VA::vaNone || summary->OwnerGrid() == node->OwnerGrid())
            return "light link out of step at row " + std::to_string(r) + " column " + std::to_string(c);
        }
        // A node summed into its parent row by the mark alone has no formula, and its
        // summary has one.
        if (node->GroupLinked()) {
          auto* summary = static_cast<TsxTreeNode*>(node->ParentNode());
          if (node->FormulaOrNull() || !summary || !summary->FormulaOrNull() ||
              summary->CalcType() == NCT::ndcNoSubValues)
            return "group link out of step at row " + std::to_string(r) + " column " + std::to_string(c);
        }
        const double expected = ExpectedValue(node, memo);
        const double shown = node->Value();
        if (std::abs(shown - expected) > 1e-6 * std::max(1.0, std::abs(expected)))
          return "row " + std::to_string(r) + " column " + std::to_string(c) + " shows " + std::to_string(shown) +
                 ", recomputed " + std::to_string(expected) + " " + Describe(node);
      }
    return {};
  }

  static void AddColumns(TsxTreeGrid* AGrid)
  {
    const TsxAppointment title{"title", QStringLiteral("Название")};
    AGrid->AddNewCol(&title);
    for (int c = 1; c <= ValueCols; ++c) {
      AGrid->AddNewCol(nullptr);
      AGrid->GetCol(c)->SetNodesValueType(NVT::ndvNumeric);
    }
  }

  // A loop of summands, as the nodes on it; empty when there is none.
  std::string FindLoop(const std::multimap<const TsxTreeNode*, const TsxTreeNode*>& AExtra = {})
  {
    std::set<const TsxTreeNode*> done, open;
    std::vector<const TsxTreeNode*> stack, loop;
    std::function<bool(const TsxTreeNode*)> loops = [&](const TsxTreeNode* ANode) {
      if (done.count(ANode))
        return false;
      if (!open.insert(ANode).second) {
        loop = stack;
        return true;
      }
      stack.push_back(ANode);
      bool found = false;
      ANode->ForEachSummand([&](TsxTreeNode* ASummand, VA) { found = found || loops(ASummand); });
      for (auto [at, end] = AExtra.equal_range(ANode); at != end && !found; ++at)
        found = loops(at->second);
      stack.pop_back();
      open.erase(ANode);
      done.insert(ANode);
      return found;
    };
    for (TsxTreeGrid* grid : FGrids)
      for (int r = 0; r < grid->RowCount(); ++r)
        for (int c = 1; c <= ValueCols; ++c)
          if (loops(NodeAt(grid, r, c))) {
            std::string path = "a loop of summands:";
            for (const TsxTreeNode* node : loop)
              path += " (" + std::to_string(node->RowIndex()) + "," + std::to_string(node->ColIndex()) + ")";
            return path;
          }
    return {};
  }

  static std::string Describe(TsxTreeNode* ANode)
  {
    std::string text = "(calc type " + std::to_string(static_cast<int>(ANode->CalcType())) + ", stored " +
                       std::to_string(ANode->FormulaStoredNumber()) + (ANode->HasValueHandler() ? ", handler" : "");
    if (TsxGridFormula* formula = ANode->FormulaOrNull())
      text += ", formula with " + std::to_string(formula->ChildCount()) + " children, " +
              std::to_string(formula->ParentCount()) + " parents, stored " + std::to_string(formula->StoredValue()) +
              (formula->NeedRecalc() ? ", stale" : "");
    return text + ")";
  }
  int Pick(int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(FRandom); }
  static TsxTreeNode* NodeAt(TsxTreeGrid* AGrid, int ARow, int ACol)
  {
    return static_cast<TsxTreeNode*>(AGrid->GetGridNode(ACol, ARow));
  }
  TsxTreeNode* NodeAt(int ARow, int ACol) { return NodeAt(FGrid, ARow, ACol); }
  TsxTreeNode* RandomNode() { return NodeAt(Pick(FGrid->RowCount()), 1 + Pick(ValueCols)); }
  // A node of either grid (a grid without rows gives one of the current grid).
  TsxTreeNode* AnyNode()
  {
    TsxTreeGrid* grid = FGrids[static_cast<std::size_t>(Pick(Grids))];
    if (grid->RowCount() == 0)
      grid = FGrid;
    return NodeAt(grid, Pick(grid->RowCount()), 1 + Pick(ValueCols));
  }

  static TsxTreeNode* OwnerOf(IsxFormula* AFormula)
  {
    auto* formula = dynamic_cast<TsxGridFormula*>(AFormula->FormulaObject());
    return formula ? static_cast<TsxTreeNode*>(formula->OwnerNode()) : nullptr;
  }

  // What the node's formula answers, recomputed from its summands and their own values.
  double ExpectedResult(const TsxTreeNode* ANode, std::map<const TsxTreeNode*, double>& AMemo)
  {
    if (auto it = AMemo.find(ANode); it != AMemo.end())
      return it->second;
    TsxGridFormula* formula = ANode->FormulaOrNull();
    double result = ANode->FormulaStoredNumber();
    if (ANode->HasValueHandler())
      result = Handler(result);
    else if (formula && !formula->ForceStoredValue()) {
      double adds = 0, subtracts = 0, product = 1;
      bool counted = false;
      ANode->ForEachSummand([&](TsxTreeNode* ASummand, VA AKind) {
        if (AKind == VA::vaNone)
          return;
        counted = true;
        const double value = ExpectedResult(ASummand, AMemo);
        if (AKind == VA::vaAdd)
          adds += value;
        else if (AKind == VA::vaSubstract)
          subtracts += value;
        else
          product *= value;
      });
      if (counted)
        result = (adds - subtracts) * product;
    }
    AMemo[ANode] = result;
    return result;
  }

  double ExpectedValue(TsxTreeNode* ANode, std::map<const TsxTreeNode*, double>& AMemo)
  {
    if (ANode->ValueType() == NVT::ndvText)
      return 0; // a text node (the header row's) has no number
    if (!ANode->ValueIsCalculated())
      return ANode->FormulaStoredNumber();
    if (!ANode->FormulaOrNull())
      return ANode->HasValueHandler() ? Handler(ANode->FormulaStoredNumber()) : ANode->FormulaStoredNumber();
    return ExpectedResult(ANode, AMemo);
  }

  // Whether AFrom sums ATarget at any depth.
  static bool Sums(const TsxTreeNode* AFrom, const TsxTreeNode* ATarget, std::set<const TsxTreeNode*>& ASeen)
  {
    if (AFrom == ATarget)
      return true;
    if (!ASeen.insert(AFrom).second)
      return false;
    bool found = false;
    AFrom->ForEachSummand([&](TsxTreeNode* ASummand, VA) { found = found || Sums(ASummand, ATarget, ASeen); });
    return found;
  }
  // A link from the summand to the summary that would close a loop (cycles have no single answer).
  static bool WouldLoop(const TsxTreeNode* ASummand, const TsxTreeNode* ASummary)
  {
    std::set<const TsxTreeNode*> seen;
    return Sums(ASummand, ASummary, seen);
  }

  std::string AddRow()
  {
    const TsxAppointment appointment{"row", QStringLiteral("row")};
    TsxTreeRow* parent = nullptr;
    if (FGrid->RowCount() > 0 && Pick(3) != 0)
      parent = FGrid->GetTreeRow(Pick(FGrid->RowCount()));
    // A new row has no summands yet, so summing it into its parent never closes a loop.
    TsxTreeRow* row = FGrid->GetTreeRow(FGrid->AddNewRow(&appointment, parent));
    for (int c = 1; c <= ValueCols; ++c)
      if (Pick(2) == 0)
        row->GetNode(c)->SetValue(Pick(9) - 3);
    return parent ? "row added under a parent" : "top row added";
  }

  std::string DeleteRow()
  {
    if (FGrid->RowCount() == 0)
      return "nothing to delete";
    const int index = Pick(FGrid->RowCount());
    FGrid->DeleteRow(index);
    return "row " + std::to_string(index) + " deleted";
  }

  std::string Register()
  {
    // Across the grids as often as within one.
    TsxTreeNode* summand = AnyNode();
    TsxTreeNode* summary = AnyNode();
    if (summand == summary || WouldLoop(summand, summary) || summary->CalcType() == NCT::ndcNoSubValues)
      return "registration skipped";
    static const VA Kinds[] = {VA::vaAdd, VA::vaAdd, VA::vaSubstract, VA::vaMultiplier, VA::vaNone};
    const VA kind = Kinds[Pick(5)];
    summand->RegisterAtSummaryNode(summary, kind, Pick(2) == 0);
    return "summand registered with kind " + std::to_string(static_cast<int>(kind));
  }

  std::string UnregisterFromSummary()
  {
    TsxTreeNode* summand = RandomNode();
    std::vector<TsxTreeNode*> summaries;
    summand->ForEachSummary([&](TsxTreeNode* ASummary) { summaries.push_back(ASummary); });
    if (summaries.empty())
      return "no summary to leave";
    summand->UnRegisterFromSummaryNode(summaries[static_cast<std::size_t>(Pick(static_cast<int>(summaries.size())))],
                                       false);
    return "summand left a summary";
  }

  std::string UnregisterSummand()
  {
    TsxTreeNode* summary = RandomNode();
    std::vector<TsxTreeNode*> summands;
    summary->ForEachSummand([&](TsxTreeNode* ASummand, VA) { summands.push_back(ASummand); });
    if (summands.empty())
      return "no summand to let go";
    summary->UnRegisterNodeToSum(summands[static_cast<std::size_t>(Pick(static_cast<int>(summands.size())))]);
    return "summary let go of a summand";
  }

  // Asking for the node lists gives every group summand a formula and an ordinary link.
  std::string ListSummands()
  {
    TsxTreeNode* summary = RandomNode();
    const int count = summary->HasNodesToSum() ? summary->NodesToSum()->Count() : 0;
    return "summands listed: " + std::to_string(count);
  }

  // A row moved under another parent (or to the top) takes its links along.
  std::string MoveRow()
  {
    TsxTreeRow* row = FGrid->GetTreeRow(Pick(FGrid->RowCount()));
    TsxTreeRow* parent = Pick(4) == 0 ? nullptr : FGrid->GetTreeRow(Pick(FGrid->RowCount()));
    if (row->IsHeader() || (parent && parent->IsHeader()))
      return "move skipped";
    // A move whose new links (one per column, all together) would close a loop is skipped.
    std::multimap<const TsxTreeNode*, const TsxTreeNode*> extra;
    if (parent)
      for (int c = 1; c <= ValueCols; ++c)
        extra.emplace(static_cast<TsxTreeNode*>(parent->GetNode(c)), static_cast<TsxTreeNode*>(row->GetNode(c)));
    if (!FindLoop(extra).empty())
      return "move skipped";
    row->SetParentRow(parent);
    return parent ? "row moved under another" : "row moved to the top";
  }

  std::string ChangeCalcType()
  {
    TsxTreeNode* node = RandomNode();
    static const NCT Types[] = {NCT::ndcNone, NCT::ndcCustomSummary, NCT::ndcRowSummary, NCT::ndcNoSubValues};
    const NCT type = Types[Pick(4)];
    if (type == NCT::ndcRowSummary)
      for (int c = node->ColIndex() - 1; c >= 1; --c)
        if (WouldLoop(static_cast<TsxTreeNode*>(node->Row()->GetNode(c)), node))
          return "row summary skipped";
    node->SetCalcType(type);
    return "calc type " + std::to_string(static_cast<int>(type));
  }

  std::string ToggleHandler()
  {
    TsxTreeNode* node = RandomNode();
    if (node->HasValueHandler()) {
      node->SetOnGetValue(nullptr);
      return "handler cleared";
    }
    node->SetOnGetValue([](TsxCustomNode*, double& V) { V = Handler(V); });
    return "handler set";
  }

  // A number node turned into a text node has no number left to count, and back.
  std::string ToggleText()
  {
    TsxTreeNode* node = RandomNode();
    if (node->ValueType() == NVT::ndvText) {
      node->SetValueType(NVT::ndvNumeric);
      return "text node made a number node";
    }
    node->SetValueType(NVT::ndvText);
    return "number node made a text node";
  }

  std::string WriteValue()
  {
    RandomNode()->SetValue(Pick(21) - 10);
    return "value written";
  }

  std::string FastClear()
  {
    RandomNode()->FastClearNodesToSumUnSafe();
    return "fast clear";
  }

  // The node is summed nowhere afterwards, however it was linked (by formula, by the group
  // mark, light); the recomputation then shows that its totals let go of it.
  std::string ClearSummaries()
  {
    TsxTreeNode* node = RandomNode();
    node->ClearSummaryNodes();
    bool any = false;
    node->ForEachSummary([&any](TsxTreeNode*) { any = true; });
    if (any || node->HasSummaryNodes())
      FStepFault = "summaries left after clearing them at row " + std::to_string(node->RowIndex()) + " column " +
                   std::to_string(node->ColIndex());
    return "summaries cleared";
  }

  // Every stored number of the grid back to zero, the rows and links staying.
  std::string ClearValues()
  {
    FGrid->ClearGridData();
    return "grid values cleared";
  }

  // The whole grid goes at once (rows and columns), as a reload clears it; the other grid's
  // totals must let go of its nodes and show the rest.
  std::string ClearGrid()
  {
    FGrid->ClearGrid();
    AddColumns(FGrid);
    return "grid cleared";
  }

  std::mt19937 FRandom;
  std::unique_ptr<QWidget> FParent;
  TsxTreeGrid* FGrids[Grids] = {};
  TsxTreeGrid* FGrid = nullptr; // the grid of the current step
  // What the last step saw go wrong at once (checked before the recomputation)
  std::string FStepFault;
};

int SeedCount()
{
  const QByteArray text = qgetenv("TALLYRA_FORMULA_SEEDS");
  const int count = text.isEmpty() ? 0 : text.toInt();
  return count > 0 ? count : 4;
}

TEST(FormulaGraphProperty, EveryNodeShowsItsSummandsRecomputedAfterEveryStep)
{
  constexpr int Steps = 2000;
  for (int seed = 1; seed <= SeedCount(); ++seed) {
    TsxGraphModel model(static_cast<unsigned>(seed));
    std::vector<std::string> recent;
    for (int step = 0; step < Steps; ++step) {
      recent.push_back(model.Step());
      if (recent.size() > 8)
        recent.erase(recent.begin());
      const std::string fault = model.Check();
      if (!fault.empty()) {
        std::string trail;
        for (const std::string& done : recent)
          trail += "\n  " + done;
        FAIL() << "seed " << seed << ", step " << step << ": " << fault << "\nlast steps:" << trail;
      }
    }
  }
}

} // namespace
