/*
 * Keeps the operations grid's plan and cheque nesting in step with the show-plan switch. With
 * plans shown, each fact goes under the earliest visible, enabled plan of its category or parent
 * category that covers its day, else under the period's out-of-plan row, else the period itself;
 * with plans hidden, plans release their facts and cheque heads gather the same-day items of their
 * cheque. SetShowPlan, called directly or through the plan controller's event, drives
 * ApplyShowPlan. NestPeriod holds a sorted look-up of one period's plans (FPlans) for a single
 * pass; lone edits use the per-period FPlanIndex, which the plan-moving hooks drop. Edits,
 * deletions and filter callbacks then re-nest the rows they touch.
 */
#include "money/sxMoneyOperations.h"

#include "core/sxCachedCast.h"
#include "core/sxConstAppointments.h"
#include "core/sxCustomEventSubscriber.h"
#include "core/sxDateRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"
#include "core/sxStringRoutines.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "grid/sxPlanController.h"
#include "grid/sxVisualNode.h"
#include "money/sxOperationGroupCells.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

using Col = TsxMoneyOperationsColumn;
using CT = TsxNodeValueCalcType;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;

// The Day mark of the empty sub-row that keeps a plan, cheque head or out-of-plan row expandable.
// AddEmptySubRow stamps it, and the date sorter puts such rows last in their period.
constexpr std::uint16_t EmptySubRowDay = 99;

// The children of a row, taken before any of them moves.
std::vector<TsxTreeRow*> ChildrenOf(TsxTreeRow* ARow)
{
  std::vector<TsxTreeRow*> result;
  if (!ARow)
    return result;
  // The list is a copy, so callers may reparent the children while walking it. A null row gives an
  // empty list, and null children are left out.
  const int count = ARow->ChildRowsCount();
  result.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    if (TsxTreeRow* child = ARow->ChildRow(i))
      result.push_back(child);
  return result;
}

// Before a plan or cheque head takes rows under it: every cell but its fact sum (which sums
// the facts under it) keeps the row's own value or text, for the rows under it would
// otherwise be summed into it and its comment, rates, prices and plan amount lost.
void KeepOwnCells(TsxCustomRow* ARow, const TsxCustomNode* AFactSum)
{
  // Only cells that still hold a plain value (ndcNone) are switched, so cells that already sum or
  // are set up otherwise keep their calc type. The fact-sum cell is passed over so it goes on
  // summing the facts under the head.
  for (int c = 0; c < ARow->NodesCount(); ++c)
    if (TsxCustomNode* node = ARow->GetNode(c);
        node && node != AFactSum && node->CalcType() == CT::ndcNone && !node->IsHeaderNode())
      node->SetCalcType(CT::ndcNoSubValues);
}

bool PlanCoversDate(const TsxMoneyOperationRow* APlan, int AYear, int AMonth, int ADay)
{
  if (APlan->Year() != AYear)
    return false;
  // Month 0 covers the whole year. Otherwise the plan covers days of its own month up to its Day.
  // Example: a plan for March with Day 20 covers facts on 1 to 20 March but not 21 March or April;
  // a plan with Month 0 covers every date in its year.
  return APlan->Month() == 0 || (APlan->Month() == AMonth && APlan->Day() >= ADay);
}

// Any strict order of GUIDs groups the plans of a category together; this one is read
// inline, where QUuid's own compares field by field through a call.
bool GuidLess(const QUuid& A, const QUuid& B)
{
  // The same comparison is used for the sorts and for the lower_bound searches in FindPlanForFact.
  // These must agree, or the searches would miss entries. Fields are compared as unsigned numbers,
  // then the last eight bytes with memcmp.
  if (A.data1 != B.data1)
    return A.data1 < B.data1;
  if (A.data2 != B.data2)
    return A.data2 < B.data2;
  if (A.data3 != B.data3)
    return A.data3 < B.data3;
  return std::memcmp(A.data4, B.data4, sizeof A.data4) < 0;
}

template <typename T, typename U>
int Order(const T& A, const U& B)
{
  // A three-way result (-1, 0, 1) built from operator< alone, so any two types that compare with <
  // can be ordered, such as the int16 period index against itself or two 64-bit creation times.
  return A < B ? -1 : (B < A ? 1 : 0);
}

} // namespace

// --- TsxMoneyOperationsSorterByDate ---------------------------------------------------------

int TsxMoneyOperationsSorterByDate::Compare(const TsxObject* AObj1, const TsxObject* AObj2) const
{
  if (AObj1 == AObj2)
    return 0;
  auto* a = const_cast<TsxMoneyOperationRow*>(sxCachedCast<const TsxMoneyOperationRow>(AObj1));
  auto* b = const_cast<TsxMoneyOperationRow*>(sxCachedCast<const TsxMoneyOperationRow>(AObj2));
  // Rows that are not operation rows sort after operation rows. Example: a null, b not null gives
  // 1 - 0 = 1. Two such rows compare equal.
  if (!a || !b)
    return (a ? 0 : 1) - (b ? 0 : 1);
  // Keys in order: fixed-first rows, period, the empty sub-row last, zero-ID rows before the
  // others, month, day, internal index, kind, case-insensitive title, creation time, then GUID.
  // Two distinct operations therefore tie only when every key, including the GUID, is the same.
  const bool aFirst = a->FixedPosition() == TsxNodeContainerFixedPos::nfpFirst;
  const bool bFirst = b->FixedPosition() == TsxNodeContainerFixedPos::nfpFirst;
  if (aFirst != bFirst)
    return aFirst ? -1 : 1;
  if (const int r = Order(a->PeriodIndex(), b->PeriodIndex()))
    return r;
  const bool aLast = a->Day() == EmptySubRowDay;
  const bool bLast = b->Day() == EmptySubRowDay;
  if (aLast != bLast)
    return aLast ? 1 : -1;
  if (a->HasZeroID() != b->HasZeroID())
    return a->HasZeroID() ? -1 : 1;
  if (const int r = Order(a->Month(), b->Month()))
    return r;
  if (const int r = Order(a->Day(), b->Day()))
    return r;
  if (const int r = Order(a->InternalIndex(), b->InternalIndex()))
    return r;
  if (const int r = Order(static_cast<int>(a->OperationType()), static_cast<int>(b->OperationType())))
    return r;
  if (const int r = sxStringRoutines::CompareTextIgnoreCase(a->Title(), b->Title()))
    return r < 0 ? -1 : 1;
  if (const int r = Order(a->DateCreate(), b->DateCreate()))
    return r;
  const int r = sxGUIDRoutines::CompareGUIDs(a->OperationID(), b->OperationID());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// --- TsxMoneyOperations ---------------------------------------------------------------------

TsxMoneyOperations::TsxMoneyOperations(QWidget* AParent) : TsxCustomMoneyOperations(AParent) {}

TsxMoneyOperations::~TsxMoneyOperations() = default;

void TsxMoneyOperations::init()
{
  TsxCustomMoneyOperations::init();
  // Category children of this grid are sorted by date through TsxMoneyOperationsSorterByDate
  // instead of the base grid's sorter.
  SetCategorySorterClass(&sxNewSorter<TsxMoneyOperationsSorterByDate>);
}

void TsxMoneyOperations::teardown()
{
  // Unsubscribes from the plan controller's events before the base teardown runs.
  SetPlanController(nullptr);
  TsxCustomMoneyOperations::teardown();
}

bool TsxMoneyOperations::IsOutOfPlanRow(const TsxCustomRow* ARow)
{
  if (!ARow)
    return false;
  // Asked for every row that nesting moves: compared in place, without an upper-case copy.
  const QByteArray code = ARow->Appointment();
  const QByteArray& prefix = sxAppointments::appOps_OUTOFPLAN.Name;
  // A code that only begins with the out-of-plan name also counts, in any letter case. A code
  // shorter than the name never does.
  return code.size() >= prefix.size() && qstrnicmp(code.constData(), prefix.constData(), prefix.size()) == 0;
}

int TsxMoneyOperations::GetCategoryAggregationKind(TsxCustomRow* /*ACategory*/)
{
  // Categories always aggregate by addition, whatever row is asked about.
  return static_cast<int>(TsxValueAggregation::vaAdd);
}

// --- plans shown or hidden -----------------------------------------------------------------

void TsxMoneyOperations::SetShowPlan(bool AValue)
{
  if (AValue == FShowPlan)
    return;
  // The flag is stored before the controller is told. When the controller's change event calls
  // back through PlanDisplayChanged, SetShowPlan returns at the equality check instead of looping.
  FShowPlan = AValue;
  // Without a PlanSumms column, only the flag and the controller change: no column is shown or
  // hidden and no rows move.
  if (Columns() && Columns()->PlanSumms()) {
    TsxUpdateGuard update(*this);
    // A plan column is shown only while plans are shown and its fact counterpart exists and is
    // visible, so plan amounts never appear beside a hidden fact column.
    auto follow = [](TsxVisualCol* APlan, TsxVisualCol* AFact, bool AShow) {
      if (APlan)
        APlan->SetVisible(AShow && AFact && AFact->Visible());
    };
    TsxMoneyOperationsGridColumns* cols = Columns();
    follow(cols->PlanSumms(), cols->FactSumms(), FShowPlan);
    follow(cols->CurPlanSumms(), cols->CurFactSumms(), FShowPlan);
    follow(cols->CurPlanSummsMainCur(), cols->CurFactSummsMainCur(), FShowPlan);
    ApplyShowPlan();
  }
  if (FPlanController && FPlanController->ShowPlan() != FShowPlan)
    FPlanController->SetShowPlan(FShowPlan);
}

void TsxMoneyOperations::PlanDisplayChanged(QObject* /*ASender*/)
{
  // Handler for the controller's ShowPlanChanged event: the grid takes the controller's current
  // state.
  if (FPlanController)
    SetShowPlan(FPlanController->ShowPlan());
}

void TsxMoneyOperations::SetPlanController(TsxPlanController* AValue)
{
  if (AValue == FPlanController)
    return;
  if (FPlanController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FPlanController);
  FPlanController = AValue;
  if (!AValue)
    return;
  // The grid adopts the controller's state before subscribing, so that change does not come back
  // to it as an event.
  SetShowPlan(AValue->ShowPlan());
  TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                      sxPlanEvents::ShowPlanChanged);
  SetDataChanged();
}

void TsxMoneyOperations::ApplyShowPlan()
{
  {
    TsxUpdateGuard update(*this);
    // Cheque items leave their heads before plans take facts in, and plans let their facts
    // go before cheques gather their items.
    if (FShowPlan) {
      ApplyChequeVisibility();
      ApplyPlanVisibility();
    } else {
      ApplyPlanVisibility();
      ApplyChequeVisibility();
    }
    UpdateExpandButtons();
  }
  // Recalculation runs after the update guard closes, once every row has moved.
  FullRecalc();
}

void TsxMoneyOperations::ApplyPlanVisibility()
{
  for (TsxMoneyOperationRow* period : PeriodGroupRows()) {
    const std::vector<TsxTreeRow*> children = ChildrenOf(period);
    // Children are walked from last to first. Any moved child is taken from the copied list, so
    // the walk is not disturbed by the moves.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      auto* row = sxCachedCast<TsxMoneyOperationRow>(*it);
      if (!row)
        continue;
      const bool outOfPlan = IsOutOfPlanRow(row);
      // Only plans and out-of-plan rows that hold facts are handled. Plain facts under the period
      // stay as they are.
      if (!row->IsPlan() && !(outOfPlan && row->HasChildRows()))
        continue;
      // "Вне плана" is shown again when a fact lands under it.
      row->SetVisible(FShowPlan && !outOfPlan);
      row->SetChanged();
      if (!FShowPlan)
        for (TsxTreeRow* child : ChildrenOf(row))
          if (!child->HasZeroID())
            child->SetParentRow(period);
    }
  }
  if (FShowPlan)
    for (TsxMoneyOperationRow* period : PeriodGroupRows())
      NestPeriod(period);
  // The category-codes column is marked changed so its cells repaint after rows have moved.
  if (Columns() && Columns()->CategoryCodes())
    Columns()->CategoryCodes()->SetChanged();
}

void TsxMoneyOperations::ApplyChequeVisibility()
{
  {
    TsxUpdateGuard update(*this);
    for (TsxMoneyOperationRow* period : PeriodGroupRows())
      for (TsxTreeRow* child : ChildrenOf(period)) {
        auto* head = sxCachedCast<TsxMoneyOperationRow>(child);
        if (!head || !head->IsCheque())
          continue;
        // Cheque heads are hidden while plans are shown. Their items, which have a non-null
        // operation GUID (unlike the empty sub-row), go back to the period so plans can take them.
        head->SetVisible(!FShowPlan);
        if (FShowPlan)
          for (TsxTreeRow* item : ChildrenOf(head))
            if (auto* op = sxCachedCast<TsxMoneyOperationRow>(item); op && !op->OperationID().isNull())
              op->SetParentRow(period);
      }
    if (!FShowPlan)
      for (TsxMoneyOperationRow* period : PeriodGroupRows())
        ReattachChequeRows(period);
  }
  update();
  if (Columns() && Columns()->CategoryCodes())
    Columns()->CategoryCodes()->SetChanged();
}

void TsxMoneyOperations::UpdateExpandButtons()
{
  // Walks every row from last to first. Header rows and top-level rows (periods) are skipped.
  for (int i = RowCount() - 1; i >= 0; --i) {
    auto* row = sxCachedCast<TsxTreeRow>(GetRow(i));
    if (!row || row->IsHeader() || !row->ParentRow())
      continue;
    TsxCustomNode* node = row->GetNode(0);
    if (!node)
      continue;
    const auto* operation = sxCachedCast<const TsxMoneyOperationRow>(row);
    // A row with visible children gets an expand button whose state follows its collapsed flag. A
    // plan keeps its button even with no visible children. Any other row loses the button.
    if (row->HasAvailableChildren()) {
      if (!node->HasButton(VB::nbnExpand))
        node->SetButtons(node->Buttons() + TsxVisualNodeButtons{VB::nbnExpand});
      node->SetButtonStates(VB::nbnExpand, row->Collapsed() ? VBS::nbsOff : VBS::nbsOn);
    } else if (operation && operation->IsPlan()) {
      if (!node->HasButton(VB::nbnExpand))
        node->SetButtons(node->Buttons() + TsxVisualNodeButtons{VB::nbnExpand});
    } else if (node->HasButton(VB::nbnExpand)) {
      node->SetButtons(node->Buttons() - TsxVisualNodeButtons{VB::nbnExpand});
    }
  }
}

// --- nesting -------------------------------------------------------------------------------

TsxTreeRow* TsxMoneyOperations::PeriodRow(int APeriodIndex) const
{
  const auto& rows = PeriodGroupRows();
  // A negative or too-large index, such as the -1 of a row without a period, gives null.
  return APeriodIndex >= 0 && APeriodIndex < static_cast<int>(rows.size())
           ? rows[static_cast<std::size_t>(APeriodIndex)]
           : nullptr;
}

TsxTreeRow* TsxMoneyOperations::PeriodRowOfDate(TDateTime ADate) const
{
  return PeriodRow(PeriodGroupIndex(ADate));
}

TsxMoneyOperationRow* TsxMoneyOperations::OutOfPlanRow(int APeriodIndex) const
{
  // Slots of periods that never got an out-of-plan row, or whose row was deleted, hold null.
  return APeriodIndex >= 0 && APeriodIndex < static_cast<int>(FOutOfPlanRows.size())
           ? FOutOfPlanRows[static_cast<std::size_t>(APeriodIndex)]
           : nullptr;
}

TsxTreeRow* TsxMoneyOperations::ParentForRow(TsxMoneyOperationRow* ARow)
{
  if (!ARow)
    return nullptr;
  // A plan always hangs directly under the period of its date, whether plans are shown or not.
  if (ARow->IsPlan())
    return PeriodRowOfDate(ARow->OperationDate());
  // With plans hidden, a fact has no nesting parent: null means it stays where it is.
  if (!FShowPlan)
    return nullptr;
  QUuid parentCategory;
  // The fact may also nest under a plan of its category's parent category. The parent is found
  // through the category row's tree parent; it stays null for a top-level category.
  if (auto* category = sxCachedCast<TsxTreeRow>(CategoryRowByID(ARow->ID())))
    if (TsxTreeRow* parent = category->ParentRow())
      parentCategory = parent->ID();
  return FindPlanForFact(ARow->ID(), parentCategory, ARow->OperationDate(), ARow->OperationID());
}

TsxTreeRow* TsxMoneyOperations::FindPlanForFact(const QUuid& ACategoryID, const QUuid& AParentCategoryID,
                                                TDateTime ADate, const QUuid& AOperationID)
{
  // Same rule as FindPlanForFactByScan, answered by a look-up. Outside a NestPeriod pass it uses
  // the lazily built FPlanIndex; inside a pass it uses FPlans, already sorted for that period.
  const int periodIndex = PeriodGroupIndex(ADate);
  TsxTreeRow* period = PeriodRow(periodIndex);
  if (!period)
    return nullptr;
  int year = 0, month = 0, day = 0;
  TsxDateRoutines::TryDecodeDate(ADate, year, month, day);
  // The earliest plan wins; of plans on one date the first met (the later child) stays: in
  // the order of the look-up list, the first plan that covers the fact. A plan dated before
  // the fact's day covers it never (a whole-year plan is dated 31 December), so those are
  // passed over without reading the plan row; a plan whose fields make no date (date 0)
  // is looked at as any other.
  TsxMoneyOperationRow* best = nullptr;
  TDateTime bestDate = 0;
  int bestPosition = 0;
  const TDateTime day0 = std::floor(ADate);
  const auto covers = [&](TsxMoneyOperationRow* APlan) {
    // A plan never takes its own operation. A plan disabled by DoDeleteRow before removal is
    // passed over here, so its facts find another home.
    return APlan->Visible() && APlan->Enabled() && APlan->OperationID() != AOperationID &&
           PlanCoversDate(APlan, year, month, day);
  };
  if (FPlansPeriod != period) {
    // One fact outside the nesting of a whole period (an edit): the period's plans of the
    // fact's two categories, each read as the scan of the period would read it. Of two
    // plans on one date the later child is met first.
    TsxPeriodPlanIndex& index = PlanIndex(periodIndex, period);
    TsxIndexedPlan* bestEntry = nullptr;
    const auto consider = [&](const QUuid& ACategory) {
      auto it = std::lower_bound(
        index.Plans.begin(), index.Plans.end(), ACategory,
        [](const TsxIndexedPlan& AEntry, const QUuid& ACat) { return GuidLess(AEntry.Category, ACat); });
      for (; it != index.Plans.end() && it->Category == ACategory; ++it) {
        TsxMoneyOperationRow* plan = it->Plan;
        const TDateTime date = plan->OperationDate();
        // Example: for a fact on 15 March, a plan dated 10 March is skipped here. A whole-year
        // plan, dated 31 December, is kept and then passes PlanCoversDate through Month 0.
        if (date != 0 && date < day0)
          continue;
        // The index is sorted by category only, so plans on one date come in no fixed order.
        // Comparing child indexes makes the later child win a tie, as in the scan.
        if (best && (date > bestDate ||
                     (date == bestDate && ChildIndexOf(period, *it) < ChildIndexOf(period, *bestEntry))))
          continue;
        if (!covers(plan))
          continue;
        best = plan;
        bestDate = date;
        bestEntry = &*it;
      }
    };
    consider(ACategoryID);
    if (!AParentCategoryID.isNull() && AParentCategoryID != ACategoryID)
      consider(AParentCategoryID);
  } else {
    const TsxPeriodPlans& plans = FPlans;
    const auto consider = [&](const QUuid& ACategory) {
      const auto first = std::lower_bound(
        plans.ByCategory.begin(), plans.ByCategory.end(), ACategory,
        [](const TsxPlanKey& AKey, const QUuid& ACat) { return GuidLess(AKey.Category, ACat); });
      // Entries of a category are sorted by date, then position, so the first covering entry is
      // that category's best and the loop stops at it (the break below).
      for (auto it = first; it != plans.ByCategory.end() && it->Category == ACategory; ++it) {
        if (it->Date != 0 && it->Date < day0)
          continue;
        TsxMoneyOperationRow* plan = plans.Plans[static_cast<std::size_t>(it->Position)];
        if (!covers(plan))
          continue;
        // Across the two categories, the earlier date wins. On a tie, the lower position wins:
        // positions count plans from the last child, so a lower position means a later child.
        if (!best || it->Date < bestDate || (it->Date == bestDate && it->Position < bestPosition)) {
          best = plan;
          bestDate = it->Date;
          bestPosition = it->Position;
        }
        break;
      }
    };
    consider(ACategoryID);
    if (!AParentCategoryID.isNull() && AParentCategoryID != ACategoryID)
      consider(AParentCategoryID);
  }
  if (best)
    return best;
  // With no covering plan, the fact goes under the period's out-of-plan row. Without one, it goes
  // under the period row itself.
  if (TsxMoneyOperationRow* outOfPlan = OutOfPlanRow(periodIndex))
    return outOfPlan;
  return period;
}

TsxTreeRow* TsxMoneyOperations::FindPlanForFactByScan(const QUuid& ACategoryID, const QUuid& AParentCategoryID,
                                                      TDateTime ADate, const QUuid& AOperationID)
{
  const int periodIndex = PeriodGroupIndex(ADate);
  TsxTreeRow* period = PeriodRow(periodIndex);
  if (!period)
    return nullptr;
  int year = 0, month = 0, day = 0;
  TsxDateRoutines::TryDecodeDate(ADate, year, month, day);
  TsxMoneyOperationRow* best = nullptr;
  TDateTime bestDate = 0;
  int bestPosition = 0;
  const TDateTime day0 = std::floor(ADate);
  const bool parentToo = !AParentCategoryID.isNull() && AParentCategoryID != ACategoryID;
  // Positions count only plans that are not out-of-plan rows, walking from the last child, before
  // the category test. This matches the positions CollectPlans gives, so ties resolve the same way
  // in both methods.
  int position = 0;
  for (int i = period->ChildRowsCount() - 1; i >= 0; --i) {
    auto* plan = sxCachedCast<TsxMoneyOperationRow>(period->ChildRow(i));
    if (!plan || !plan->IsPlan() || IsOutOfPlanRow(plan))
      continue;
    const int at = position++;
    const QUuid category = plan->ID();
    if (category != ACategoryID && (!parentToo || category != AParentCategoryID))
      continue;
    const TDateTime date = plan->OperationDate();
    if (date != 0 && date < day0)
      continue;
    // Skips a plan that is later than the best so far, or on the same date but met later in the
    // walk (an earlier child), before reading its visibility and date fields.
    if (best && (date > bestDate || (date == bestDate && at > bestPosition)))
      continue;
    if (!plan->Visible() || !plan->Enabled() || plan->OperationID() == AOperationID ||
        !PlanCoversDate(plan, year, month, day))
      continue;
    best = plan;
    bestDate = date;
    bestPosition = at;
  }
  if (best)
    return best;
  if (TsxMoneyOperationRow* outOfPlan = OutOfPlanRow(periodIndex))
    return outOfPlan;
  return period;
}

TsxMoneyOperations::TsxPeriodPlanIndex& TsxMoneyOperations::PlanIndex(int APeriodIndex, TsxTreeRow* APeriodRow)
{
  // The vector grows to reach the period index. New slots start empty and fail the match below, so
  // they get built.
  if (static_cast<int>(FPlanIndex.size()) <= APeriodIndex)
    FPlanIndex.resize(static_cast<std::size_t>(APeriodIndex) + 1);
  TsxPeriodPlanIndex& index = FPlanIndex[static_cast<std::size_t>(APeriodIndex)];
  // The index is reused while it belongs to the same period row and was built at the current
  // stamp. Otherwise it is rebuilt from the period's children.
  if (index.Period == APeriodRow && index.Stamp == FPlanIndexStamp)
    return index;
  index.Period = APeriodRow;
  index.Stamp = FPlanIndexStamp;
  index.Plans.clear();
  // Each entry records the plan's child index as a position hint for ChildIndexOf. The entries are
  // sorted by category only.
  for (int i = APeriodRow->ChildRowsCount() - 1; i >= 0; --i)
    if (auto* plan = sxCachedCast<TsxMoneyOperationRow>(APeriodRow->ChildRow(i));
        plan && plan->IsPlan() && !IsOutOfPlanRow(plan))
      index.Plans.push_back({plan->ID(), plan, i});
  std::sort(index.Plans.begin(), index.Plans.end(),
            [](const TsxIndexedPlan& A, const TsxIndexedPlan& B) { return GuidLess(A.Category, B.Category); });
  return index;
}

int TsxMoneyOperations::ChildIndexOf(TsxTreeRow* APeriodRow, TsxIndexedPlan& APlan)
{
  // Looked for where it was, then below (rows before it left), then above (the children
  // were sorted): only the list of children is read, not the rows.
  if (!APeriodRow->HasChildRows())
    return -1;
  const TsxListOfRows& children = *APeriodRow->ChildRows();
  const TsxObject* plan = static_cast<const TsxCustomRow*>(APlan.Plan);
  const int count = children.Count();
  // The hint is capped at the last child, because children may have left since the index was
  // built. A match found anywhere updates the hint for the next call. The result is -1 when the
  // plan is no longer a child.
  const int from = std::min(APlan.At, count - 1);
  for (int i = from; i >= 0; --i)
    if (children.GetItem(i) == plan)
      return APlan.At = i;
  for (int i = count - 1; i > from; --i)
    if (children.GetItem(i) == plan)
      return APlan.At = i;
  return -1;
}

void TsxMoneyOperations::RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow,
                                          TsxCustomRow* AChildRow)
{
  // Facts come and go without changing the plans a period offers.
  if (auto* row = sxCachedCast<TsxMoneyOperationRow>(AChildRow); row && row->IsPlan())
    DropPlanIndex();
  TsxCustomMoneyOperations::RowParentChanged(AOldParentRow, AParentRow, AChildRow);
}

void TsxMoneyOperations::ContainerIDChanged(TsxCustomNodeContainer* AContainer, const QUuid& AOldID)
{
  // A plan's ID is its category, so a new ID changes the category key it is indexed under.
  if (auto* row = sxCachedCast<TsxMoneyOperationRow>(AContainer); row && row->IsPlan())
    DropPlanIndex();
  TsxCustomMoneyOperations::ContainerIDChanged(AContainer, AOldID);
}

void TsxMoneyOperations::PlanFlagChanged(TsxMoneyOperationRow* /*ARow*/)
{
  // A row becoming or ceasing to be a plan changes the period's plan set.
  DropPlanIndex();
}

TsxTreeRow* TsxMoneyOperations::NestTarget(TsxMoneyOperationRow* ARow)
{
  // Zero-ID rows, such as the empty sub-row, never nest.
  if (!FShowPlan || !ARow || ARow->HasZeroID())
    return nullptr;
  // A nested fact keeps its own colour: it must not show a plan's or the period's colour
  // once it moves, whichever row it lands under.
  ARow->SetParentColor(false);
  TsxTreeRow* target = ParentForRow(ARow);
  if (!target)
    return nullptr;
  // An out-of-plan row hidden by ApplyPlanVisibility is shown again when it already holds facts
  // and takes another.
  if (IsOutOfPlanRow(target) && target->HasChildRows() && !target->Visible())
    target->SetVisible(true);
  // Null when the row is already under its target, so callers move nothing.
  return ARow->ParentRow() != target ? target : nullptr;
}

void TsxMoneyOperations::NestRow(TsxMoneyOperationRow* ARow)
{
  if (TsxTreeRow* target = NestTarget(ARow))
    ARow->SetParentRow(target);
}

void TsxMoneyOperations::CollectPlans(TsxTreeRow* APeriodRow, TsxPeriodPlans& APlans) const
{
  // Both lists are cleared first, so a null period leaves an empty look-up. FindPlanForFact then
  // finds no plan.
  APlans.Plans.clear();
  APlans.ByCategory.clear();
  if (!APeriodRow)
    return;
  for (int i = APeriodRow->ChildRowsCount() - 1; i >= 0; --i)
    if (auto* plan = sxCachedCast<TsxMoneyOperationRow>(APeriodRow->ChildRow(i));
        plan && plan->IsPlan() && !IsOutOfPlanRow(plan)) {
      // Plans are stored in child order from last to first. Each key's Position is the plan's
      // index in Plans, which FindPlanForFact's tie-break reads.
      APlans.ByCategory.push_back({plan->ID(), plan->OperationDate(), static_cast<int>(APlans.Plans.size())});
      APlans.Plans.push_back(plan);
    }
  // Sorted by category, then date, then position, so each category's entries form one run,
  // earliest first.
  std::sort(APlans.ByCategory.begin(), APlans.ByCategory.end(), [](const TsxPlanKey& A, const TsxPlanKey& B) {
    if (A.Category != B.Category)
      return GuidLess(A.Category, B.Category);
    return A.Date != B.Date ? A.Date < B.Date : A.Position < B.Position;
  });
}

void TsxMoneyOperations::NestPeriod(TsxTreeRow* APeriodRow)
{
  if (!APeriodRow)
    return;
  // Nesting moves facts only: the plans, direct children of the period, stay where they are.
  TsxTreeRow* const outerPeriod = FPlansPeriod;
  TsxPeriodPlans outerPlans;
  // The outer pass's look-up is swapped out and restored by Restore's destructor, even on
  // exception. A NestPeriod entered while another runs therefore leaves the outer look-up as it
  // was.
  outerPlans.Swap(FPlans);
  FPlansPeriod = APeriodRow;
  CollectPlans(APeriodRow, FPlans);
  struct Restore
  {
    TsxMoneyOperations& Grid;
    TsxTreeRow* Period;
    TsxPeriodPlans& Plans;
    ~Restore()
    {
      Grid.FPlansPeriod = Period;
      Grid.FPlans.Swap(Plans);
    }
  } restore{*this, outerPeriod, outerPlans};
  // Every fact's place is decided first (it depends on the plans alone), then the facts move
  // in the order decided, in one pass that tells the rows they leave once per column.
  std::vector<std::pair<TsxTreeRow*, TsxTreeRow*>> moves;
  // "Вне плана" rows that facts are about to join: shown from the second such fact on, as
  // the first fact's move would have shown them had it moved at once.
  std::vector<TsxTreeRow*> filled;
  const auto decide = [&](TsxMoneyOperationRow* ARow) {
    TsxTreeRow* target = NestTarget(ARow);
    if (!target)
      return;
    if (IsOutOfPlanRow(target)) {
      if (std::find(filled.begin(), filled.end(), target) == filled.end())
        filled.push_back(target);
      else if (!target->Visible())
        target->SetVisible(true);
    }
    moves.emplace_back(ARow, target);
  };
  const std::vector<TsxTreeRow*> children = ChildrenOf(APeriodRow);
  // Both the facts already under a plan and the facts directly under the period are decided, in
  // reverse child order. The facts under a plan also include its empty sub-row, which NestTarget
  // rejects.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* row = sxCachedCast<TsxMoneyOperationRow>(*it);
    if (!row)
      continue;
    if (row->IsPlan()) {
      const std::vector<TsxTreeRow*> own = ChildrenOf(row);
      for (auto child = own.rbegin(); child != own.rend(); ++child)
        decide(sxCachedCast<TsxMoneyOperationRow>(*child));
    } else {
      decide(row);
    }
  }
  // All moves are applied in one batch, in the order they were decided.
  TsxTreeRow::SetParentRows(moves);
}

// --- rows of the structure -----------------------------------------------------------------

void TsxMoneyOperations::SetDefaultStruct()
{
  // The out-of-plan rows and plan indexes point at rows about to be rebuilt, so they are cleared
  // before the base builds the structure anew.
  FOutOfPlanRows.clear();
  FPlanIndex.clear();
  DropPlanIndex();
  TsxCustomMoneyOperations::SetDefaultStruct();
  // Only the main plan column is set here. Its currency counterparts follow later, when
  // SetShowPlan changes.
  if (Columns() && Columns()->PlanSumms())
    Columns()->PlanSumms()->SetVisible(FShowPlan);
}

void TsxMoneyOperations::ClearGridStep()
{
  FOutOfPlanRows.clear();
  FPlanIndex.clear();
  DropPlanIndex();
  TsxCustomMoneyOperations::ClearGridStep();
}

void TsxMoneyOperations::GetPeriodDefaultParentRow(int APeriodIndex)
{
  TsxTreeRow* period = PeriodRow(APeriodIndex);
  // Each period gets at most one out-of-plan row. A period index with no period row makes none.
  if (!period || OutOfPlanRow(APeriodIndex))
    return;
  TsxMoneyOperationRow* row = GetOperationRows(AddNewRow(&sxAppointments::appOps_OUTOFPLAN, period));
  if (!row)
    return;
  if (static_cast<int>(FOutOfPlanRows.size()) <= APeriodIndex)
    FOutOfPlanRows.resize(static_cast<std::size_t>(APeriodIndex) + 1, nullptr);
  FOutOfPlanRows[static_cast<std::size_t>(APeriodIndex)] = row;
  row->SetTitle(sxAppointments::appOps_OUTOFPLAN.Title);
  // A fresh GUID and the plan flag make the row take part in plan look-ups. IsOutOfPlanRow keeps
  // it out of the plan lists, and the fallback in FindPlanForFact reaches it.
  row->SetOperationID(QUuid::createUuid());
  row->SetIsPlan(true);
  row->SetPeriodIndex(APeriodIndex);
  // The year comes from the period's start date only in all-years mode; otherwise it is the grid's
  // year. In all-years mode Month is 0 (whole year); otherwise it is the start month. Day is
  // always 1.
  int year = Year(), month = 1, day = 1;
  if (TsxPeriodController* controller = PeriodController()) {
    TsxDateRoutines::TryDecodeDate(controller->PeriodMinDate(APeriodIndex + 1), year, month, day);
    if (!AllYearsMode())
      year = Year();
  }
  row->SetYear(static_cast<std::uint16_t>(year));
  row->SetMonth(static_cast<std::uint16_t>(AllYearsMode() ? 0 : month));
  row->SetDay(1);
  if (TsxCustomNode* node = OperationNode(row, Col::CategoryCodes))
    node->SetColSpan(2);
  for (Col col : {Col::PlanSumms, Col::CurPlanSumms, Col::CurPlanSummsMainCur})
    if (TsxCustomNode* node = OperationNode(row, col)) {
      node->SetColSpan(1);
      node->SetValue(0);
    }
  // Only the fact sum adds up the facts that land under the row. Plan cells show 0, and text and
  // other amount cells keep the row's own values.
  if (TsxCustomNode* node = OperationNode(row, Col::FactSumms))
    node->SetCalcType(CT::ndcGroupSummary);
  sxOperationGroupCells::KeepTextCells(*this, row);
  for (Col col : {Col::PlanSumms, Col::AccPlanSumms, Col::AccFactSumms, Col::CurPlanSumms, Col::CurFactSumms,
                  Col::CurPlanSummsMainCur, Col::CurFactSummsMainCur, Col::CurrencySums})
    if (TsxCustomNode* node = OperationNode(row, col))
      node->SetCalcType(CT::ndcNoSubValues);
  AddEmptySubRow(RowIndexOf(row));
  // The row stays hidden until facts join it.
  row->SetVisible(false);
}

int TsxMoneyOperations::AddEmptySubRow(int AParentRowIndex)
{
  const int index = TsxCustomMoneyOperations::AddEmptySubRow(AParentRowIndex);
  auto* parent = GetOperationRows(AParentRowIndex);
  if (TsxMoneyOperationRow* row = GetOperationRows(index); row && parent) {
    // The sub-row takes the parent's period, year and month, with Day 99, so the date sorter
    // places it last among the parent's period rows.
    row->SetPeriodIndex(parent->PeriodIndex());
    row->SetYear(parent->Year());
    row->SetMonth(parent->Month());
    row->SetDay(EmptySubRowDay);
  }
  return index;
}

void TsxMoneyOperations::AfterEndLoading()
{
  TsxCustomMoneyOperations::AfterEndLoading();
  // Loading skips nesting in DoAfterEdit, so the whole grid is nested once here.
  ApplyShowPlan();
}

// --- edits and deletions -------------------------------------------------------------------

void TsxMoneyOperations::MakePlanRow(int AIndex, TsxMoneyOperationRow* ARow)
{
  // The plan's own cells are kept before it takes rows under it. The empty sub-row is added only
  // when it has no children, so the plan stays expandable.
  KeepOwnCells(ARow, OperationNode(ARow, Col::FactSumms));
  if (!ARow->HasChildRows())
    AddEmptySubRow(AIndex);
  // A plan deeper than the first level, for example one left under another row, is moved directly
  // under the period of its date.
  if (ARow->Level() > 1)
    if (TsxTreeRow* period = PeriodRowOfDate(ARow->OperationDate()); period && ARow->ParentRow() != period)
      ARow->SetParentRow(period);
  ARow->SetVisible(FShowPlan);
}

void TsxMoneyOperations::UnmakeGroupRow(TsxMoneyOperationRow* ARow)
{
  // The empty sub-row goes first, and the remaining children move up to the row's parent.
  DeleteEmptySubRow(RowIndexOf(ARow));
  if (TsxTreeRow* period = ARow->ParentRow())
    for (TsxTreeRow* child : ChildrenOf(ARow))
      child->SetParentRow(period);
  // A plan is hidden while plans are, a cheque's head while they are shown: the row is shown
  // again, and what it becomes hides it anew if it must. A plan made a fact and left hidden
  // would vanish from the list and never reach the tabs, which take no hidden fact.
  ARow->SetVisible(true);
  // As on a row that never held others: the plan cell a stored value, and every cell that
  // summed the sub-rows the row's own value (or text) again.
  if (TsxCustomNode* node = OperationNode(ARow, Col::PlanSumms))
    node->SetCalcType(CT::ndcNone);
  for (int c = 0; c < ARow->NodesCount(); ++c)
    if (TsxCustomNode* node = ARow->GetNode(c); node && node->CalcType() == CT::ndcGroupSummary) {
      node->SetCalcType(CT::ndcNone);
      // A restored plain cell takes its column's value type again, unless the column's type is
      // unknown.
      if (TsxCustomCol* col = node->Col(); col && col->NodesValueType() != TsxNodeValueType::ndvUnknown)
        node->SetValueType(col->NodesValueType());
    }
}

void TsxMoneyOperations::WriteOperationToRow(int AIndex, TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AInfo)
{
  // A plan or a cheque head that becomes something else stops holding rows before the new
  // values are written: written into cells that still sum its sub-rows, they would be lost
  // (a plan made a fact would read the sum of its empty sub-row, 0), and the other side's
  // amounts would stay.
  if (ARow && (ARow->IsPlan() || ARow->IsCheque()) && !ARow->HasZeroID() && !IsOutOfPlanRow(ARow)) {
    // A head is an operation whose cheque GUID equals its own GUID, the same test as IsCheque on
    // the row.
    const bool head = !AInfo.ChequeID.isNull() && AInfo.ChequeID == AInfo.OperationID;
    // The row is unmade only when its plan flag or head status actually changes. Zero-ID and
    // out-of-plan rows were excluded above.
    if (AInfo.IsPlan != ARow->IsPlan() || head != ARow->IsCheque())
      UnmakeGroupRow(ARow);
  }
  TsxCustomMoneyOperations::WriteOperationToRow(AIndex, ARow, AInfo);
}

void TsxMoneyOperations::MakeChequeHead(int AIndex, TsxMoneyOperationRow* ARow)
{
  // A head that already holds rows is left as it is, so repeated edits do not add further empty
  // sub-rows.
  if (ARow->HasChildRows())
    return;
  KeepOwnCells(ARow, OperationNode(ARow, Col::FactSumms));
  TsxMoneyOperationRow* sub = GetOperationRows(AddEmptySubRow(AIndex));
  if (!sub)
    return;
  sub->SetChequeID(ARow->ChequeID());
  // The empty sub-row's amounts are not the head's.
  for (Col col : {Col::FactSumms, Col::AccFactSumms})
    if (TsxCustomNode* node = OperationNode(sub, col))
      node->UnRegisterFromSummaryNode(OperationNode(ARow, col), false);
}

void TsxMoneyOperations::DoAfterEdit(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo)
{
  TsxMoneyOperationRow* row = GetOperationRows(ARow);
  if (!row || row->HasZeroID()) {
    // An out-of-plan row that holds facts gets no base after-edit handling. Other zero-ID rows and
    // null rows only get the base handling.
    if (!(row && IsOutOfPlanRow(row) && row->HasChildRows()))
      TsxCustomMoneyOperations::DoAfterEdit(ASender, ARow, AOldInfo);
    return;
  }
  const bool reloading = IsReloaded();
  // Only these parts of the row's record decide; the amounts are read where they are needed
  // (the whole record is not read for every row a file loads).
  struct
  {
    bool IsPlan;
    QUuid ChequeID;
    TDateTime OperationDate;
  } const info{row->IsPlan(), row->ChequeID(), RecordDate(*row)};
  // Without an old record, the row counts as never having been a plan.
  const bool wasPlan = AOldInfo && AOldInfo->IsPlan;
  // A cheque's head keeps its place through a write (its items hang under it): moved to
  // another month, it goes under that month's row, its items with it.
  if (row->IsCheque() && !reloading)
    if (TsxTreeRow* period = PeriodRowOfDate(info.OperationDate); period && row->ParentRow() != period)
      row->SetParentRow(period);
  // While plans are shown, or for an operation outside any cheque, only plan status matters. While
  // plans are hidden, a head is made and gathers its items, and an item joins its head.
  if (FShowPlan || info.ChequeID.isNull()) {
    if (info.IsPlan) {
      MakePlanRow(ARow, row);
    }
  } else if (row->IsCheque()) {
    MakeChequeHead(RowIndexOf(row), row);
    if (!reloading)
      GatherChequeRows(row, info.ChequeID, PeriodRowOfDate(info.OperationDate));
  } else if (!reloading) {
    AttachToCheque(row, PeriodRowOfDate(info.OperationDate), info.ChequeID);
  }
  if (FShowPlan && !reloading) {
    // A plan that appears, disappears or changes date can take facts from, or give facts to,
    // others. Its period, and its old period when the date crossed periods, are re-nested whole. A
    // plain fact only moves itself.
    if (info.IsPlan || wasPlan) {
      TsxTreeRow* period = PeriodRowOfDate(info.OperationDate);
      NestPeriod(period);
      if (AOldInfo)
        if (TsxTreeRow* oldPeriod = PeriodRowOfDate(AOldInfo->OperationDate); oldPeriod && oldPeriod != period)
          NestPeriod(oldPeriod);
    } else {
      NestRow(row);
    }
  }
  // The row's index is read again because the moves above may have shifted it.
  const int index = RowIndexOf(row);
  TsxCustomMoneyOperations::DoAfterEdit(ASender, index >= 0 ? index : ARow, AOldInfo);
}

bool TsxMoneyOperations::DoDeleteRow(int AIndex)
{
  TsxMoneyOperationRow* row = GetOperationRows(AIndex);
  // A plan or a period that goes leaves no look-up pointing at it.
  const bool dropsPlans = !row || row->IsPlan() || !row->ParentRow();
  if (dropsPlans)
    DropPlanIndex();
  // While reloading, no plan deletion re-nests anything.
  const bool plan = !IsReloaded() && row && row->IsPlan() && !row->HasZeroID();
  TsxTreeRow* period = plan ? PeriodRow(row->PeriodIndex()) : nullptr;
  if (row && IsOutOfPlanRow(row))
    for (auto& outOfPlan : FOutOfPlanRows)
      if (outOfPlan == row)
        outOfPlan = nullptr;
  // The plan is disabled, then its period re-nested, so covers() rejects it and its facts move
  // before it goes. A second pass after deletion settles the rest.
  if (plan) {
    // Disabled first, so that its facts find another home before it goes.
    row->SetEnabled(false);
    if (period)
      NestPeriod(period);
  }
  const int index = row ? RowIndexOf(row) : AIndex;
  const bool deleted = TsxCustomMoneyOperations::DoDeleteRow(index >= 0 ? index : AIndex);
  if (dropsPlans)
    DropPlanIndex();
  if (plan && period)
    NestPeriod(period);
  return deleted;
}

// --- cheques -------------------------------------------------------------------------------

void TsxMoneyOperations::CollectChequeRows(TsxTreeRow* AParent, const QUuid& AChequeID, TDateTime ADay,
                                           std::vector<TsxMoneyOperationRow*>& ARows) const
{
  // Children are walked from last to first. A child's own subtree is searched before the child
  // itself, so items under heads, plans or the period are all found.
  for (int i = AParent->ChildRowsCount() - 1; i >= 0; --i) {
    TsxTreeRow* child = AParent->ChildRow(i);
    if (!child)
      continue;
    if (child->HasChildRows())
      CollectChequeRows(child, AChequeID, ADay, ARows);
    // An item matches the cheque GUID, is not the head, has a GUID (which excludes empty sub-rows)
    // and falls on the head's day.
    if (auto* row = sxCachedCast<TsxMoneyOperationRow>(child); row && row->ChequeID() == AChequeID &&
                                                                !row->IsCheque() && !row->OperationID().isNull() &&
                                                                TsxDateRoutines::IsSameDay(row->OperationDate(), ADay))
      ARows.push_back(row);
  }
}

void TsxMoneyOperations::GetChequeRows(const TsxMoneyOperationInfo& AChequeInfo, TsxChequeRows& ARows)
{
  ARows.clear();
  // A null cheque GUID, or a date with no period, gives an empty list.
  if (AChequeInfo.ChequeID.isNull())
    return;
  TsxTreeRow* period = PeriodRowOfDate(AChequeInfo.OperationDate);
  if (!period)
    return;
  // The items lie in the period of their day, under the head, a plan or the period itself.
  std::vector<TsxMoneyOperationRow*> rows;
  CollectChequeRows(period, AChequeInfo.ChequeID, AChequeInfo.OperationDate, rows);
  for (TsxMoneyOperationRow* row : rows) {
    TsxMoneyOperationInfo info;
    // Each item's full record is read to fill the category, comment, quantity, price and currency
    // sum.
    GetOperations(RowIndexOf(row), info);
    TsxChequeRowData data;
    data.CategoryID = info.CategoryID;
    data.OperationID = row->OperationID();
    data.Comment = info.Comment;
    data.UnitQuantity = info.UnitQuantity;
    data.UnitPrice = info.UnitPrice;
    data.CurrencySum = info.CurrencySum;
    data.RowOrder = row->InternalIndex();
    ARows.push_back(data);
  }
}

void TsxMoneyOperations::SetChequeRows(const TsxMoneyOperationInfo& AChequeInfo, const TsxChequeRows& ARows)
{
  TsxUpdateGuard update(*this);
  TsxMoneyOperationInfo copy = AChequeInfo;
  TsxTreeRow* period = nullptr;
  // When the head exists, its topmost ancestor and its own date locate the current items.
  // Otherwise the given date picks the period. The given date is then restored for writing.
  if (TsxMoneyOperationRow* head = GetOperationRows(GetOperationRow(AChequeInfo.ChequeID))) {
    period = head->TopmostParentRow();
    copy.OperationDate = head->OperationDate();
  } else {
    period = PeriodRowOfDate(AChequeInfo.OperationDate);
  }
  TsxChequeRows current;
  GetChequeRows(copy, current);
  copy.OperationDate = AChequeInfo.OperationDate;

  for (std::size_t i = 0; i < ARows.size(); ++i) {
    const TsxChequeRowData& given = ARows[i];
    copy.OperationID = given.OperationID.isNull() ? QUuid::createUuid() : given.OperationID;
    copy.CategoryID = given.CategoryID;
    copy.UnitQuantity = given.UnitQuantity;
    copy.UnitPrice = given.UnitPrice;
    copy.Comment = given.Comment;
    copy.CurrencySum = given.CurrencySum;
    // The amounts follow from the currency sum and the head's rates. Example: CurrencySum 10 with
    // CurrencyRate 90 and AccRate 1 gives Sum 900 and AccSum 10.
    copy.Sum = given.CurrencySum * copy.CurrencyRate;
    copy.AccSum = given.CurrencySum * copy.AccRate;
    // Items are numbered 1, 2, 3… in the given order.
    copy.InternalIndex = static_cast<std::int32_t>(i) + 1;
    const bool known = std::any_of(current.begin(), current.end(), [&](const TsxChequeRowData& AItem) {
      return AItem.OperationID == copy.OperationID;
    });
    // A known item is rewritten in place when found in the period. A known item that cannot be
    // found is logged and added anew, like an unknown one.
    if (known) {
      if (const int index = GetOperationRow(copy.OperationID, period); index >= 0) {
        SetOperations(index, copy);
        continue;
      }
      sxNotificator::LogEvent(QStringLiteral("Не найдена операция в чеке"));
    }
    AddOperation(copy);
  }
  // Current items missing from the given list are deleted.
  for (const TsxChequeRowData& item : current) {
    const bool kept = std::any_of(ARows.begin(), ARows.end(), [&](const TsxChequeRowData& AGiven) {
      return AGiven.OperationID == item.OperationID;
    });
    if (!kept)
      if (const int index = GetOperationRow(item.OperationID, period); index >= 0)
        DeleteRow(index);
  }
}

void TsxMoneyOperations::AttachToCheque(TsxMoneyOperationRow* ARow, TsxTreeRow* APeriodRow, const QUuid& AChequeID)
{
  if (!ARow || !APeriodRow || AChequeID.isNull())
    return;
  TsxMoneyOperationRow* head = GetOperationRows(GetOperationRow(AChequeID, APeriodRow));
  // An item joins only a head that hangs directly under the period and falls on the same day.
  // Anything else leaves the item where it is.
  if (!head || head == ARow || head->ParentRow() != APeriodRow ||
      !TsxDateRoutines::IsSameDay(head->OperationDate(), ARow->OperationDate()))
    return;
  ARow->SetParentColor(false);
  // A head that takes its first item here (it was written while plans were shown, so it
  // never became a head) keeps its own date, comment, account and tags instead of summing
  // its items' texts into the number 0.
  if (!head->HasChildRows())
    KeepOwnCells(head, OperationNode(head, Col::FactSumms));
  if (ARow->ParentRow() != head)
    ARow->SetParentRow(head);
}

void TsxMoneyOperations::GatherChequeRows(TsxMoneyOperationRow* AHead, const QUuid& AChequeID, TsxTreeRow* APeriodRow)
{
  if (!AHead || !APeriodRow)
    return;
  MakeChequeHead(RowIndexOf(AHead), AHead);
  std::vector<TsxMoneyOperationRow*> items;
  // Only direct children of the period are gathered. They are collected first, then moved, so the
  // copied list is not disturbed.
  for (TsxTreeRow* child : ChildrenOf(APeriodRow))
    if (auto* row = sxCachedCast<TsxMoneyOperationRow>(child);
        row && row != AHead && row->ChequeID() == AChequeID && !row->IsCheque() &&
        TsxDateRoutines::IsSameDay(row->OperationDate(), AHead->OperationDate()))
      items.push_back(row);
  for (TsxMoneyOperationRow* row : items)
    row->SetParentRow(AHead);
}

void TsxMoneyOperations::ReattachChequeRows(TsxTreeRow* APeriodRow)
{
  // Every direct child that carries a cheque GUID but is not a head tries to join its head.
  for (TsxTreeRow* child : ChildrenOf(APeriodRow))
    if (auto* row = sxCachedCast<TsxMoneyOperationRow>(child); row && !row->ChequeID().isNull() && !row->IsCheque())
      AttachToCheque(row, APeriodRow, row->ChequeID());
}

// --- look-up -------------------------------------------------------------------------------

TsxMoneyOperationRow* TsxMoneyOperations::SearchByExternalID(TsxTreeRow* AParent, const QString& AExternalID) const
{
  // Depth first, from the last child: each row is tested before its own subtree. External IDs
  // compare without regard to letter case.
  for (int i = AParent->ChildRowsCount() - 1; i >= 0; --i) {
    TsxTreeRow* child = AParent->ChildRow(i);
    if (!child)
      continue;
    if (auto* row = sxCachedCast<TsxMoneyOperationRow>(child);
        row && row->ExternalID().compare(AExternalID, Qt::CaseInsensitive) == 0)
      return row;
    if (child->HasChildRows())
      if (TsxMoneyOperationRow* found = SearchByExternalID(child, AExternalID))
        return found;
  }
  return nullptr;
}

TsxMoneyOperationRow* TsxMoneyOperations::FindOperationByInfo(const TsxMoneyOperationInfo& AInfo)
{
  TsxTreeRow* period = PeriodRowOfDate(AInfo.OperationDate);
  if (!AInfo.OperationID.isNull()) {
    // The grid's index by operation GUID answers both the period and the whole grid.
    int index = period ? GetOperationRow(AInfo.OperationID, period) : -1;
    if (index < 0)
      index = GetOperationRow(AInfo.OperationID);
    return GetOperationRows(index);
  }
  const QString external = AInfo.ExternalIDInfo.trimmed();
  // A blank or whitespace-only external ID, or a date outside every period, finds nothing.
  if (external.isEmpty() || !period)
    return nullptr;
  return SearchByExternalID(period, AInfo.ExternalIDInfo);
}

// --- filters -------------------------------------------------------------------------------

TsxFilteredValuePtr TsxMoneyOperations::CreateFilteredValue(int ARow, TsxDataChangeAction AAction)
{
  if (ARow < 0)
    return nullptr;
  TsxMoneyOperationRow* row = GetOperationRows(ARow);
  // Only real operations with a GUID and a non-zero ID are offered. Hidden rows are offered only
  // when they are plans, so plans hidden by the show-plan switch still reach the filter.
  if (!row || row->OperationID().isNull() || row->HasZeroID() || !(row->Visible() || row->IsPlan()))
    return nullptr;
  TsxMoneyOperationInfo info;
  GetOperations(ARow, info);
  TsxCustomNode* codes = OperationNode(row, Col::CategoryCodes);
  TsxCustomNode* accounts = OperationNode(row, Col::AccountNames);
  auto value = TsxMoneyOperationInfoClass::GetInfoObject(info, codes ? codes->Text() : QString(),
                                                         accounts ? accounts->Text() : QString(), row->Color());
  return std::make_unique<TsxCustomFilteredValue>(std::move(value), AAction);
}

void TsxMoneyOperations::FilterValueAccepted(const TsxPersistent* AValue)
{
  const auto* value = dynamic_cast<const TsxMoneyOperationInfoClass*>(AValue);
  if (!value || IsCleared())
    return;
  // While reloading, the grid takes no update or lock guards and searches for no existing row:
  // every accepted value is added.
  const bool reloading = IsReloaded();
  std::optional<TsxUpdateGuard<TsxMoneyOperations>> update;
  std::optional<TsxItemsLockGuard<TsxMoneyOperations>> lock;
  if (!reloading) {
    update.emplace(*this);
    lock.emplace(*this);
  }
  TsxMoneyOperationRow* row = reloading ? nullptr : FindOperationByInfo(value->Info);
  if (row)
    SetOperations(RowIndexOf(row), value->Info);
  else
    row = AddOperation(value->Info);
  if (!row)
    return;
  // Without a display-info handler, the category and account texts come from the filtered value.
  // The account cell's links are reset to the new account title.
  if (!OnGetOperationDisplayInfo()) {
    if (TsxCustomNode* node = OperationNode(row, Col::CategoryCodes))
      node->SetText(value->CategoryTitle());
    if (auto* node = dynamic_cast<TsxVisualNode*>(OperationNode(row, Col::AccountNames))) {
      if (node->HasTextLinks())
        node->TextLinks()->ClearTextLinks();
      node->SetText(value->AccountTitle());
      if (!value->AccountTitle().isEmpty())
        node->TextLinks()->AddTextLink(value->AccountTitle());
    }
  }
  row->SetColor(value->Color());
}

void TsxMoneyOperations::FilterValueDeleted(const TsxPersistent* AValue)
{
  const auto* value = dynamic_cast<const TsxMoneyOperationInfoClass*>(AValue);
  // Deletions are ignored while reloading.
  if (!value || IsReloaded())
    return;
  TsxItemsLockGuard lock(*this);
  if (TsxMoneyOperationRow* row = FindOperationByInfo(value->Info))
    DeleteRow(RowIndexOf(row));
}

// --- TsxFilteredMoneyOperations ------------------------------------------------------------

TsxFilteredMoneyOperations::TsxFilteredMoneyOperations(const QUuid& AFilterID, QWidget* AParent)
  : TsxMoneyOperations(AParent),
    FFilterID(AFilterID)
{}

TsxFilteredMoneyOperations* TsxFilteredMoneyOperations::Create(const QUuid& AFilterID, QWidget* AParent)
{
  // The grid is built, initialised and finished in this order before it is returned.
  auto* grid = new TsxFilteredMoneyOperations(AFilterID, AParent);
  grid->init();
  grid->endCreating();
  return grid;
}

bool TsxFilteredMoneyOperations::CanAddOperation(const TsxMoneyOperationInfo& /*AOperationInfo*/)
{
  // The filter has chosen the operations already.
  return true;
}

bool TsxFilteredMoneyOperations::PeriodRowHasRoom(TsxCustomRow* /*ARow*/)
{
  // Always true, for any row.
  return true;
}

void TsxFilteredMoneyOperations::SetDefaultStruct()
{
  TsxMoneyOperations::SetDefaultStruct();
  // The amount cells of every period group row become custom summaries, for plan and fact sums
  // alike.
  for (TsxMoneyOperationRow* period : PeriodGroupRows())
    for (Col col : {Col::FactSumms, Col::PlanSumms, Col::CurFactSumms, Col::CurPlanSumms})
      if (TsxCustomNode* node = OperationNode(period, col))
        node->SetCalcType(CT::ndcCustomSummary);
}
