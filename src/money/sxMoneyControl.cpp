#include "money/sxMoneyControl.h"

#include "core/sxCachedCast.h"
#include "core/sxConstAppointments.h"
#include "core/sxIThreadSafe.h"
#include "grid/sxSimpleNodeRenderer.h"
#include "grid/sxTreeNode.h"
#include "grid/sxTreeRowFolds.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyEntity.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using MOT = TsxMoneyOperationType;
using NCT = TsxNodeValueCalcType;
using NVT = TsxNodeValueType;
using VA = TsxValueAggregation;

TsxTreeRow* AsTree(TsxCustomRow* ARow)
{
  return sxCachedCast<TsxTreeRow>(ARow);
}

// ARow is AGroup or lies below it.
bool Within(const TsxCustomRow* ARow, const TsxTreeRow* AGroup)
{
  const auto* row = sxCachedCast<const TsxTreeRow>(ARow);
  return row && AGroup && row->BelongsToRow(AGroup);
}

} // namespace

TsxMoneyControl::TsxMoneyControl(QWidget* AParent) : TsxMoneyControlGrid(AParent) {}

TsxMoneyControl::~TsxMoneyControl() = default;

void TsxMoneyControl::init()
{
  FEntityFactory = NewEntityFactory();
  FEntityRepository = TsxEntityRepository::Create(FEntityFactory.get());
  TsxMoneyControlGrid::init();
}

void TsxMoneyControl::teardown()
{
  ClearEntities();
  TsxMoneyControlGrid::teardown();
}

std::unique_ptr<TsxCustomEntityFactory> TsxMoneyControl::NewEntityFactory()
{
  return std::make_unique<TsxMoneyEntityFactory>(this);
}

std::shared_ptr<IsxEntityRepository> TsxMoneyControl::EntityRepository() const
{
  return FEntityRepository;
}

void TsxMoneyControl::ClearEntities()
{
  if (FEntityRepository)
    FEntityRepository->Clear();
}

// --- tag rows ------------------------------------------------------------------------------

bool TsxMoneyControl::IsTagRow(const TsxCustomRow* ARow)
{
  return sxIsCategoryTagKind(sxMoneyRowKindOf(ARow));
}

bool TsxMoneyControl::IsInvestTagRow(const TsxCustomRow* ARow)
{
  return sxMoneyRowKindOf(ARow) == TsxMoneyRowKind::mrkInvestTag;
}

bool TsxMoneyControl::UnderInvestmentGroup(const TsxCustomRow* ARow) const
{
  return (Incomes() && Within(ARow, Incomes()->Investment())) || (Expenses() && Within(ARow, Expenses()->Investment()));
}

// --- categories ----------------------------------------------------------------------------

int TsxMoneyControl::GetCategoryAggregationKind(TsxCustomRow* ACategory)
{
  if (Within(ACategory, Expenses()))
    return static_cast<int>(VA::vaSubstract);
  if (Within(ACategory, Incomes()))
    return static_cast<int>(VA::vaAdd);
  return static_cast<int>(VA::vaNone);
}

void TsxMoneyControl::GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo)
{
  if (!ANode)
    return;
  TsxCustomRow* row = ANode->Row();
  if (const auto* category = dynamic_cast<const TsxMoneyCategoryRow*>(row);
      category && !category->CurrencyID().isNull())
    AInfo.CurrencyID = category->CurrencyID();
  if (!row)
    return;
  // A tag row stands for the operations of its parent's categories that carry the tag.
  if (const auto* tag = dynamic_cast<const TsxMoneyControlTagRow*>(row))
    tag->GetNewOperationInfo(AInfo);
  else
    AInfo.CategoryID = row->ID();
  if (AInfo.OperationType == MOT::mtpUnknown) {
    if (Within(row, Incomes()))
      AInfo.OperationType = MOT::mtpIncomes;
    else if (Within(row, Expenses()))
      AInfo.OperationType = MOT::mtpExpenses;
    else if (Movement() && Within(row, Movement()->Loans()))
      AInfo.OperationType = MOT::mtpPortfolioDecPos;
    else if (Within(row, Movement()))
      AInfo.OperationType = MOT::mtpPortfolioIncPos;
  }
  const TsxCustomCol* col = ANode->Col();
  AInfo.IsPlan = col && !col->Readonly() && Columns()->IsPlanCol(col->GetIndex());
  AInfo.OperationDate = DateForNewOperation(this, &AInfo);
}

void TsxMoneyControl::DoNodeDblClick(int ACol, int ARow)
{
  const TsxCustomCol* col = GetCol(ACol);
  const auto* category = dynamic_cast<const TsxCategoryRow*>(GetRow(ARow));
  if (OnInsertRequest() && col && !col->Readonly() && category && category->Readonly() && !category->IsHeader() &&
      category->DefaultItem() && !category->DefaultItem()->Readonly()) {
    AddNewOperationByCategoryNode(ACol, RowIndexOf(category->DefaultItem()));
    return;
  }
  TsxMoneyControlGrid::DoNodeDblClick(ACol, ARow);
}

// --- the saldo and the totals --------------------------------------------------------------

void TsxMoneyControl::LinkSaldo(bool AImmediateRecalc)
{
  TsxMoneyGroupSaldo* saldo = Saldo();
  if (!saldo || !Incomes() || !Expenses())
    return;
  for (const TsxVisualCol* col : {Columns()->AllYearsTotals(), Columns()->AllYearsTotalsPlan()})
    if (col)
      if (TsxCustomNode* node = saldo->GetNode(col->GetIndex()))
        node->ClearNodesToSum();
  // A change of the calculation type drops every summand the saldo's nodes had (the links
  // of its own periods into its totals among them): the saldo is incomes less expenses only.
  saldo->SetNodesCalcType(NCT::ndcNoSubValues);
  saldo->SetNodesCalcType(NCT::ndcNone);
  if (TsxCustomNode* first = saldo->GetNode(0))
    first->SetCalcType(NCT::ndcNoSubValues);
  Incomes()->AccumulateNodeValuesAt(saldo, VA::vaAdd, AImmediateRecalc);
  Expenses()->AccumulateNodeValuesAt(saldo, VA::vaSubstract, AImmediateRecalc);
}

void TsxMoneyControl::DoConfigLoaded(QObject* ASender, const QString& AFileName)
{
  {
    TsxUpdateGuard update(*this);
    TsxMoneyControlGridColumns* columns = Columns();
    if (columns->AllYearsTotals()) {
      if (columns->YearTotals())
        columns->YearTotals()->AccumulateNodeValuesAt(columns->AllYearsTotals(), VA::vaAdd);
      if (columns->IncomingTotals())
        columns->IncomingTotals()->AccumulateNodeValuesAt(columns->AllYearsTotals(), VA::vaAdd);
    }
    if (columns->AllYearsTotalsPlan()) {
      if (columns->YearTotalsPlan())
        columns->YearTotalsPlan()->AccumulateNodeValuesAt(columns->AllYearsTotalsPlan(), VA::vaAdd);
      if (columns->IncomingTotalsPlan())
        columns->IncomingTotalsPlan()->AccumulateNodeValuesAt(columns->AllYearsTotalsPlan(), VA::vaAdd);
    }
    if (columns->IncomingTotals())
      columns->IncomingTotals()->SetVisible(false);
    LinkSaldo(false);
    columns->UpdateColTitles();
    columns->WidenOldDefaultWidths();
  }
  TsxMoneyControlGrid::DoConfigLoaded(ASender, AFileName);
}

void TsxMoneyControl::SetDefaultStruct()
{
  ClearEntities();
  TsxMoneyControlGrid::SetDefaultStruct();
}

// --- widths that follow the figures ---------------------------------------------------------

void TsxMoneyControl::DoNodeValueChanged(int ACol, int ARow)
{
  // Values worked out while painting are those the widths were measured on.
  if (!IsPainting())
    FFiguresWidthsStale = true;
  TsxMoneyControlGrid::DoNodeValueChanged(ACol, ARow);
}

void TsxMoneyControl::ZoomChanged(QObject* ASender)
{
  FFiguresWidthsStale = true;
  TsxMoneyControlGrid::ZoomChanged(ASender);
}

void TsxMoneyControl::AfterFullRecalc()
{
  FFiguresWidthsStale = true;
  TsxMoneyControlGrid::AfterFullRecalc();
}

void TsxMoneyControl::AfterFullRepaint()
{
  FFiguresWidthsStale = true;
  TsxMoneyControlGrid::AfterFullRepaint();
}

void TsxMoneyControl::BeforeLayout()
{
  TsxMoneyControlGrid::BeforeLayout();
  // Its columns are as wide as their figures unless the user sized them: a figure that does
  // not fit his width shows "###" in its row's font.
  if (auto* renderer = dynamic_cast<TsxSimpleNodeRenderer*>(Renderer()))
    renderer->SetFiguresKeepRowFont(true);
  if (!FFiguresWidthsStale)
    return;
  FitFiguresColumns();
  // Measuring reads every figure, and setting a width marks what a paint marks: neither is a
  // change to measure again.
  FFiguresWidthsStale = false;
}

void TsxMoneyControl::SetActivePeriodIndex(int AValue)
{
  // Measured here, outside a paint, only on a table that stands whole: not while it loads or
  // changes inside an update bracket.
  if (FFiguresWidthsStale && !IsPainting() && !IsLoadingOrDestroying() && UpdateCount() == 0 && TryLockItems()) {
    struct TsxUnlock
    {
      TsxMoneyControl* Grid;
      ~TsxUnlock() { Grid->UnLockItems(); }
    } unlock{this};
    FitFiguresColumns();
    FFiguresWidthsStale = false;
    // The columns placed now (the rows stay as they are), so that the scroll bar knows the wider
    // table before the scroll asks it.
    UpdateColPositions();
  }
  TsxMoneyControlGrid::SetActivePeriodIndex(AValue);
}

void TsxMoneyControl::FitFiguresColumns()
{
  TsxMoneyControlGridColumns* columns = Columns();
  auto* renderer = dynamic_cast<TsxSimpleNodeRenderer*>(Renderer());
  if (!columns || !renderer)
    return;
  // The columns that keep the table's own width, with that width.
  struct TsxFitted
  {
    TsxCustomCol* Col;
    int Own;
    int Widest = 0;
  };
  std::vector<TsxFitted> fitted;
  for (int i = 1; i <= columns->PeriodCount(); ++i)
    for (const int c : {columns->PeriodPlanCol(i), columns->PeriodFactCol(i)})
      if (TsxCustomCol* col = GetCol(c); col && col->StoredWidth() == TsxMoneyControlGridColumns::PeriodColWidth)
        fitted.push_back({col, TsxMoneyControlGridColumns::PeriodColWidth});
  // A totals column's own width is the table's, or as wide as its headers need.
  for (TsxCustomCol* col : {static_cast<TsxCustomCol*>(columns->YearTotalsPlan()),
                            static_cast<TsxCustomCol*>(columns->YearTotals()),
                            static_cast<TsxCustomCol*>(columns->AllYearsTotalsPlan()),
                            static_cast<TsxCustomCol*>(columns->AllYearsTotals())})
    if (col && (col->StoredWidth() == TsxMoneyControlGridColumns::TotalsColWidth ||
                col->StoredWidth() == WidthToShowHeaders(col)))
      fitted.push_back({col, col->StoredWidth()});
  if (fitted.empty())
    return;
  for (int r = 0; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    // A row under a folded group counts: unfolding it changes no figure, so nothing would
    // measure again before its figures show.
    const auto* tree = dynamic_cast<const TsxTreeRow*>(row);
    if (!row || row->IsHeader() || (tree ? sxIsHiddenWhateverFolds(*tree) : row->IsHidden()))
      continue;
    // The row's font, as the renderer asks it for the row's figures.
    TsxVisualNodeDrawStyle style;
    row->GetNodeDrawStyle(GetNodesType(fitted.front().Col->GetIndex(), r), TsxNodeInteractiveState(), style);
    for (TsxFitted& f : fitted)
      if (TsxCustomNode* node = row->GetNode(f.Col->GetIndex());
          node && node->ValueType() != TsxNodeValueType::ndvText && !node->Spanned())
        if (const QString text = node->Text(); !text.isEmpty())
          f.Widest = std::max(f.Widest, renderer->TextWidth(style, text));
  }
  // A column is never wider than this, whatever it holds.
  constexpr int WidestColumn = 500;
  for (TsxFitted& f : fitted) {
    // The text area of a node: the zoomed column less its borders, padding and inner offsets.
    const TsxBoundsSimpleClass b = f.Col->BorderWidthsValue();
    const TsxBoundsSimpleClass p = f.Col->PaddingValue();
    const int insets =
      GetRenderSize(b.Left + p.Left + 1) + GetRenderSize(b.Right + p.Right + 1) + 2 * NodeInnerOffsetX();
    int width = f.Own;
    while (width < WidestColumn && GetRenderSize(width) - insets < f.Widest)
      ++width;
    f.Widest = width;
  }
  if (std::none_of(fitted.begin(), fitted.end(), [](const TsxFitted& F) { return F.Widest != F.Col->Width(); }))
    return;
  TsxUpdateGuard update(*this);
  for (const TsxFitted& f : fitted)
    if (f.Widest != f.Col->Width())
      f.Col->SetShownWidth(f.Widest);
}

// --- periods -------------------------------------------------------------------------------

void TsxMoneyControl::PeriodChanged(QObject* Sender)
{
  TsxUpdateGuard update(*this);
  if (ColCount() == 0) {
    TsxMoneyControlGrid::PeriodChanged(Sender);
    return;
  }
  TsxMoneyControlGrid::PeriodChanged(Sender);
  Columns()->UpdateColTitles();
  if (TsxVisualCol* plan = Columns()->YearTotalsPlan())
    plan->SetVisible(ShowPlan() && !AllYearsMode());
  if (TsxMoneyGroupSaldo* saldo = Saldo())
    saldo->SetTitle(AllYearsMode() ? sxAppointments::appMC_Saldo2.Title : sxAppointments::appMC_Saldo.Title);
}

void TsxMoneyControl::PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta)
{
  TsxMoneyControlGrid::PeriodWidthChanged(Sender, APeriodItemsDelta);
  if (ColCount() == 0)
    return;
  TsxUpdateGuard update(*this);
  TsxLoadingGuard loading(*this);
  if (TsxMoneyGroupSaldo* saldo = Saldo()) {
    if (Incomes())
      Incomes()->UnAccumulateNodeValuesFrom(saldo, false);
    if (Expenses())
      Expenses()->UnAccumulateNodeValuesFrom(saldo, false);
  }
  RebuildColumns();
  LinkSaldo(true);
}

// --- the invariant -------------------------------------------------------------------------

bool TsxMoneyControl::valid(QString* AFault)
{
  const auto fault = [AFault](const TsxCustomRow* ARow, int ACol, const char* AWhat, double AHas, double AWants) {
    if (AFault)
      *AFault = QStringLiteral("%1 col %2: %3 %4, expected %5")
                  .arg(QString::fromLatin1(ARow ? ARow->Appointment() : QByteArray()))
                  .arg(ACol)
                  .arg(QString::fromLatin1(AWhat))
                  .arg(AHas, 0, 'g', 15)
                  .arg(AWants, 0, 'g', 15);
    return false;
  };
  const auto same = [](double A, double B) { return std::fabs(A - B) <= 1E-6 * std::max(1.0, std::fabs(B)); };
  TsxMoneyControlGridColumns* columns = Columns();
  const int periods = columns->PeriodCount();
  const auto valueAt = [](TsxCustomRow* ARow, const TsxVisualCol* ACol) {
    TsxCustomNode* node = ARow && ACol ? ARow->GetNode(ACol->GetIndex()) : nullptr;
    return node ? node->Value() : 0.0;
  };
  // The numeric columns: the periods and the six totals.
  std::vector<int> numeric;
  for (int i = 1; i <= periods; ++i)
    for (const bool plan : {true, false})
      if (const int col = columns->PeriodCol(i, plan); col > 0)
        numeric.push_back(col);
  for (const TsxVisualCol* col : {columns->YearTotalsPlan(), columns->YearTotals(), columns->AllYearsTotalsPlan(),
                                  columns->AllYearsTotals(), columns->IncomingTotalsPlan(), columns->IncomingTotals()})
    if (col)
      numeric.push_back(col->GetIndex());

  // A total that nothing is linked to (a leaf right under a top row) is no sum to check.
  const auto linked = [](TsxCustomRow* ARow, const TsxVisualCol* ACol) {
    TsxCustomNode* node = ARow && ACol ? ARow->GetNode(ACol->GetIndex()) : nullptr;
    bool any = false;
    if (TsxTreeNode* tree = node ? node->AsTreeNode() : nullptr)
      tree->ForEachSummand([&any](TsxTreeNode*, VA) { any = true; });
    return any;
  };
  // A tag row is another breakdown of its group: none of its cells adds into the group
  // (looked at first: the group's totals would name the fault only by its effect).
  for (int r = 0; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!IsTagRow(row))
      continue;
    for (const int c : numeric) {
      TsxCustomNode* node = row->GetNode(c);
      TsxTreeNode* tree = node ? node->AsTreeNode() : nullptr;
      bool summed = false;
      if (tree)
        tree->ForEachSummary([&](TsxTreeNode* ASummary) { summed = summed || ASummary->Row() == row->GetParentRow(); });
      if (summed)
        return fault(row, c, "tag row cell summed into its group", node->Value(), 0);
    }
  }
  for (int r = 0; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || row->IsHeader() || !dynamic_cast<const TsxCategoryRow*>(row) || row->NodesValueType() == NVT::ndvText)
      continue;
    // Each cell against what is linked to it.
    for (const int c : numeric) {
      TsxCustomNode* node = row->GetNode(c);
      TsxTreeNode* tree = node ? node->AsTreeNode() : nullptr;
      if (!tree || tree->ValueType() == NVT::ndvText)
        continue;
      bool linked = false;
      double sum = 0;
      tree->ForEachSummand([&](TsxTreeNode* ASummand, VA AKind) {
        linked = true;
        if (AKind == VA::vaAdd)
          sum += ASummand->Value();
        else if (AKind == VA::vaSubstract)
          sum -= ASummand->Value();
      });
      if (linked && !same(node->Value(), sum))
        return fault(row, c, "cell", node->Value(), sum);
    }
    // The totals against the periods.
    for (const bool plan : {true, false}) {
      double periodSum = 0;
      for (int i = 1; i <= periods; ++i)
        if (TsxCustomNode* node = row->GetNode(columns->PeriodCol(i, plan)))
          periodSum += node->Value();
      const TsxVisualCol* year = plan ? columns->YearTotalsPlan() : columns->YearTotals();
      const TsxVisualCol* incoming = plan ? columns->IncomingTotalsPlan() : columns->IncomingTotals();
      const TsxVisualCol* all = plan ? columns->AllYearsTotalsPlan() : columns->AllYearsTotals();
      if (year && linked(row, year) && !same(valueAt(row, year), periodSum))
        return fault(row, year->GetIndex(), "year total", valueAt(row, year), periodSum);
      if (year && incoming && all && linked(row, all) &&
          !same(valueAt(row, all), valueAt(row, year) + valueAt(row, incoming)))
        return fault(row, all->GetIndex(), "all-years total", valueAt(row, all),
                     valueAt(row, year) + valueAt(row, incoming));
    }
  }
  // The saldo, column by column.
  if (TsxMoneyGroupSaldo* saldo = Saldo(); saldo && Incomes() && Expenses())
    for (const int c : numeric) {
      TsxCustomNode* node = saldo->GetNode(c);
      if (!node)
        continue;
      const double wants = Incomes()->GetNode(c)->Value() - Expenses()->GetNode(c)->Value();
      if (!same(node->Value(), wants))
        return fault(saldo, c, "saldo", node->Value(), wants);
    }
  return true;
}

// --- focus and dragging --------------------------------------------------------------------

bool TsxMoneyControl::CanFocusNode(TsxCustomNode* ANode)
{
  if (!TsxMoneyControlGrid::CanFocusNode(ANode) || !ANode)
    return false;
  if (ANode->IsEditable())
    return true;
  const TsxCustomCol* col = ANode->Col();
  const TsxCustomRow* row = ANode->Row();
  return col && !col->Readonly() && row && (row == Incomes() || row == Expenses());
}

bool TsxMoneyControl::CanDropNodeAt(int ACol, int ARow)
{
  return TsxMoneyControlGrid::CanDropNodeAt(ACol, ARow) && DropAllowed(DragNode(), ACol, ARow);
}

bool TsxMoneyControl::DropAllowed(TsxCustomNode* ADragged, int ACol, int ARow)
{
  TsxCustomRow* target = GetRow(ARow);
  const TsxCustomCol* col = GetCol(ACol);
  if (!ADragged || !target || !col)
    return false;
  TsxTreeRow* dragged = AsTree(ADragged->Row());
  if (!dragged)
    return false;
  if (dragged == target) {
    if (ACol == ADragged->ColIndex())
      return false;
  } else {
    const auto* targetTree = AsTree(target);
    if (UnderInvestmentGroup(dragged) || Within(dragged, Movement()) || !targetTree ||
        dragged->ParentRow() != targetTree->ParentRow() || IsTagRow(dragged) || dragged->HasChildRows())
      return false;
  }
  const TsxCustomNode* node = GetGridNode(ACol, ARow);
  return (node && node->IsEditable()) || (!col->Readonly() && target == Incomes()) || target == Expenses();
}

// --- rows moved, loaded and removed --------------------------------------------------------

void TsxMoneyControl::RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow)
{
  if (!AParentRow)
    return;
  TsxMoneyControlGrid::RowParentChanged(AOldParentRow, AParentRow, AChildRow);
  if (!AChildRow)
    return;
  // A row that is being made joined its parent's sums as it was built. That is right for a
  // category row; a tag row (a tag or an asset shown under its category group, made by the
  // binder or read from the data file) is another breakdown of the group and leaves them at
  // once, as a moved one does, or its operations would count in the group twice. Only a move
  // goes on.
  if (AChildRow->IsStillCreating()) {
    if (IsTagRow(AChildRow))
      RelinkCategoryRow(AChildRow);
    return;
  }
  if (AChildRow->NodesValueType() == NVT::ndvText)
    return;
  if (IsTagRow(AChildRow) && ((Incomes() && AParentRow == Incomes()->Investment()) ||
                              (Expenses() && AParentRow == Expenses()->Investment()))) {
    DeleteRow(RowIndexOf(AChildRow));
    return;
  }
  AParentRow->SetNodesValueType(NVT::ndvNumeric);
  AParentRow->SetNodesCalcType(NCT::ndcGroupSummary);
  auto* child = dynamic_cast<TsxVisualRow*>(AChildRow);
  if (auto* parent = dynamic_cast<TsxCategoryRow*>(AParentRow); parent && !parent->DefaultItem())
    parent->SetDefaultItem(child);
  if (auto* old = dynamic_cast<TsxCategoryRow*>(AOldParentRow); old && old->DefaultItem() == child)
    old->SetDefaultItem(old->ChildRowsCount() > 0 ? dynamic_cast<TsxVisualRow*>(old->ChildRow(0)) : nullptr);
  if (auto* category = dynamic_cast<TsxCategoryRow*>(AChildRow)) {
    const int index = IsInvestTagRow(AChildRow) ? 1 : IsTagRow(AChildRow) ? 2 : AParentRow->ChildRowsCount();
    category->SetInternalIndex(index);
  }
  RelinkCategoryRow(AChildRow);
}

void TsxMoneyControl::RowLoaded(TsxCustomRow* ARow)
{
  TsxMoneyControlGrid::RowLoaded(ARow);
  if (!FEntityRepository || !IsSummedCategoryRow(ARow))
    return;
  auto* factory = dynamic_cast<IsxEntityInstanceFactory*>(ARow);
  if (!factory)
    return;
  if (std::shared_ptr<IsxEntity> entity = FEntityRepository->Add(ARow->ID()))
    FEntityRepository->CreateInstanceFor(entity, factory);
}

void TsxMoneyControl::RowRemoving(int AIndex)
{
  TsxMoneyControlGrid::RowRemoving(AIndex);
  const auto* row = dynamic_cast<const TsxMoneyControlCategoryRow*>(GetRow(AIndex));
  if (row && FEntityRepository && !IsCleared())
    FEntityRepository->Del(row->ID(), this);
}
