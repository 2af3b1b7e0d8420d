/*
 * Implements the action repositories for operation cells, backups and period column headers, the
 * adapters that present grid columns, rows and nodes as action subjects, and the pop-up list of
 * the operations behind a summed cell. On SetCell the menu creates its flat grid once and holds it
 * in an update until BeforeShow. It walks the source node's summands recursively with their signs,
 * sorts them by date and loads one row per operation with a note, and ShowParts sizes the note
 * column. ContentSize lays the grid out, Placement fits the window under the cell on its screen,
 * and UpdateLayout shares the window between the grid and its scroll bar. Edits and deletes made
 * in the list first call FOnItemChosen, which marks the menu item and holds its window while the
 * request runs.
 */
#include "app/sxOperationsPopupList.h"

#include "app/sxActionCommands.h"
#include "app/sxActionContext.h"
#include "app/sxActionList.h"
#include "app/sxScreenPlacement.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxColumnAutosize.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxCustomNode.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "grid/sxZoomController.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsGridColumns.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

// Adds the actions to a fresh list in the order they are given.
std::shared_ptr<TsxActionList> NewList(std::initializer_list<std::shared_ptr<TsxAction>> AActions)
{
  auto list = std::make_shared<TsxActionList>();
  for (const auto& action : AActions)
    list->AddAction(action);
  return list;
}

// A subject is a backup only when it implements IsxBackup; any other subject, or none, yields
// null.
IsxBackup* BackupOf(IsxActionSubject* ASubj)
{
  return dynamic_cast<IsxBackup*>(ASubj);
}

// Only a column subject built over a grid column yields that column; any other action column
// yields null.
TsxCustomCol* GridColOf(IsxActionSubject* ASubj)
{
  auto* col = dynamic_cast<TsxActionGridCol*>(TsxActionSubjectColumn::AsCol(ASubj));
  return col ? col->Col() : nullptr;
}

// Ends the grid's update also when a column fails to size itself.
class TsxGridUpdateSection
{
public:
  // The update begins on construction and ends in the destructor, so it also ends when the scope
  // is left by an exception.
  explicit TsxGridUpdateSection(TsxCustomGrid& AGrid) : FGrid(AGrid) { FGrid.BeginUpdate(); }
  ~TsxGridUpdateSection() { FGrid.EndUpdate(); }
  TsxGridUpdateSection(const TsxGridUpdateSection&) = delete;
  TsxGridUpdateSection& operator=(const TsxGridUpdateSection&) = delete;

private:
  TsxCustomGrid& FGrid;
};

// A null column is skipped; a positive width is set as it is, and zero or less fits the column to
// its values.
void SizeColumn(TsxCustomCol* ACol, int AWidth)
{
  if (!ACol)
    return;
  if (AWidth > 0)
    ACol->SetWidth(AWidth);
  else
    sxColumnAutosize::Fit(ACol, true);
}

// What the summand in ACol of an operation row is, when it is not the operation's own sum (in
// whatever currency): the column's title ("Проценты", "Комиссия"); empty for the sum itself.
QString PartOf(TsxMoneyOperationRow& ARow, TsxCustomCol* ACol)
{
  using Col = TsxMoneyOperationsColumn;
  // The column must belong to an operations grid and the row to the same grid; otherwise the
  // summand counts as the operation's own sum.
  TsxCustomGrid* grid = ACol ? dynamic_cast<TsxCustomGrid*>(ACol->OwnerGrid()) : nullptr;
  auto* columns = grid ? dynamic_cast<TsxMoneyOperationsGridColumns*>(grid->GetColumns()) : nullptr;
  if (!columns || ARow.OwnerGrid() != ACol->OwnerGrid())
    return QString();
  // These are the columns that hold an operation's sum in some currency or account; a match means
  // the summand is the whole operation.
  for (const Col own : {Col::PlanSumms, Col::CurPlanSumms, Col::CurPlanSummsMainCur, Col::FactSumms, Col::CurFactSumms,
                        Col::CurFactSummsMainCur, Col::CurrencySums, Col::AccPlanSumms, Col::AccFactSumms,
                        Col::TransferFactSums, Col::TransferPlanSums})
    if (columns->Column(own) == ACol)
      return QString();
  return ACol->Title();
}

// The title of the operation's category: the row that sums it, or the group above that row
// whose own operations it gathers ("Прочее" of a group stands for the group).
QString CategoryOf(const TsxMoneyOperationRow& AOperation, TsxCustomRow* ASumming)
{
  // The first row up the parent chain whose ID is the operation's ID gives the title; without one,
  // the summing row's title is used, and empty when there is no summing row.
  for (TsxCustomRow* row = ASumming; row; row = row->GetParentRow())
    if (row->ID() == AOperation.ID())
      return row->Title();
  return ASumming ? ASumming->Title() : QString();
}

// The operation's comment as its grid holds it; empty without one.
QString CommentOf(const TsxMoneyOperationRow& ARow)
{
  // The comment is read through the node the grid makes for the row's Comments column; a missing
  // grid or node gives an empty text.
  auto* grid = dynamic_cast<TsxCustomMoneyOperationsGrid*>(ARow.OwnerGrid());
  TsxCustomNode* node = grid ? grid->MadeOperationNode(&ARow, TsxMoneyOperationsColumn::Comments) : nullptr;
  return node ? node->Text().trimmed() : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------
// TsxActionGridCol

QString TsxActionGridCol::Title() const
{
  // A column adapter without a column has an empty title.
  return FCol ? FCol->Title() : QString();
}

QObject* TsxActionGridCol::GetOwnerGrid() const
{
  // Null when there is no column or when its owner grid is not a QObject.
  return FCol ? dynamic_cast<QObject*>(FCol->OwnerGrid()) : nullptr;
}

// ---------------------------------------------------------------------------------------
// TsxGridActionRow, TsxGridActionNode

std::unique_ptr<TsxGridActionRow> TsxGridActionRow::For(TsxCustomRow* ARow)
{
  // No row, no adapter.
  if (!ARow)
    return nullptr;
  std::unique_ptr<TsxGridActionRow> result;
  // Rows that are action subjects are wrapped as subject rows, so the actions can still reach
  // their entity.
  if (auto* subject = dynamic_cast<IsxActionSubject*>(ARow))
    result = std::make_unique<TsxGridActionSubjectRow>(ARow, subject);
  else
    result = std::make_unique<TsxGridActionRow>(ARow);
  // Only one level of parent is adapted: the parent's own FParent stays empty.
  if (TsxCustomRow* parent = ARow->GetParentRow()) {
    // Only the parent itself is asked for: a node stands for its row or that row's parent.
    if (auto* subject = dynamic_cast<IsxActionSubject*>(parent))
      result->FParent = std::make_unique<TsxGridActionSubjectRow>(parent, subject);
    else
      result->FParent = std::make_unique<TsxGridActionRow>(parent);
  }
  return result;
}

// A null node gets no row adapter, so Row() then answers null.
TsxGridActionNode::TsxGridActionNode(QObject* AGrid, TsxCustomNode* ANode, int ACol, int ARow)
  : FGrid(AGrid), FNode(ANode), FCol(ACol), FRowIndex(ARow), FRow(TsxGridActionRow::For(ANode ? ANode->Row() : nullptr))
{}

// Null for a subject that is not a node, or whose node is not a grid node.
TsxGridActionNode* TsxGridActionNode::Of(IsxActionSubject* ASubj)
{
  return dynamic_cast<TsxGridActionNode*>(TsxActionSubjectNode::AsNode(ASubj));
}

// ---------------------------------------------------------------------------------------
// TsxOperationsPopupListActions

void TsxOperationsPopupListActions::Creating()
{
  // After the base setup both handlers are cleared; until they are set, the actions do no more
  // than report a subject that is not a node.
  TsxCustomActions::Creating();
  FOnEditOp = nullptr;
  FOnDeleteOp = nullptr;
}

void TsxOperationsPopupListActions::SetupActionList()
{
  // Each action hands its context and subject on to the handler set through SetOnEditOp or
  // SetOnDeleteOp.
  FEditOp = CreateNewAction(cmdProperties, QStringLiteral("Изменить"), nullptr,
                            [this](IsxActionContext* C, IsxAction*, IsxActionSubject* S) { EditOp(C, S); });
  FDeleteOp = CreateNewAction(cmdDelete, QStringLiteral("Удалить"), nullptr,
                              [this](IsxActionContext* C, IsxAction*, IsxActionSubject* S) { DeleteOp(C, S); });
  FDefaultActions = NewList({FEditOp, FDeleteOp});
}

std::shared_ptr<IsxActionList> TsxOperationsPopupListActions::GetActionsFor(IsxActionContext*, IsxActionSubject* ASubj)
{
  // Only node subjects are offered the list.
  return TsxActionSubjectNode::AsNode(ASubj) ? FDefaultActions : nullptr;
}

void TsxOperationsPopupListActions::EditOp(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  if (!TsxActionSubjectNode::AsNode(ASubj))
    sxNotificator::Error(QStringLiteral("Не удалось открыть операцию"));
  // The result starts false and is not read after the handler runs.
  bool result = false;
  if (FOnEditOp)
    FOnEditOp(AContext, ASubj, result);
}

void TsxOperationsPopupListActions::DeleteOp(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  if (!TsxActionSubjectNode::AsNode(ASubj))
    sxNotificator::Error(QStringLiteral("Не удалось удалить операцию"));
  bool result = false;
  if (FOnDeleteOp)
    FOnDeleteOp(AContext, ASubj, result);
}

// ---------------------------------------------------------------------------------------
// TsxBackupActions

void TsxBackupActions::Creating()
{
  // Both handlers start empty until the owner sets them.
  TsxCustomActions::Creating();
  FOnRestoreBackup = nullptr;
  FOnRemoveBackup = nullptr;
}

void TsxBackupActions::SetupActionList()
{
  // The context is ignored; only the subject reaches the handler.
  FRestoreBackup = CreateNewAction(cmdRestoreBackup, QStringLiteral("Восстановить"), nullptr,
                                   [this](IsxActionContext*, IsxAction*, IsxActionSubject* S) { RestoreBackup(S); });
  FRemoveBackup = CreateNewAction(cmdDelete, QStringLiteral("Удалить"), nullptr,
                                  [this](IsxActionContext*, IsxAction*, IsxActionSubject* S) { RemoveBackup(S); });
  FDefaultActions = NewList({FRestoreBackup, FRemoveBackup});
}

std::shared_ptr<IsxActionList> TsxBackupActions::GetActionsFor(IsxActionContext*, IsxActionSubject* ASubj)
{
  // Only subjects that implement IsxBackup get the list.
  return BackupOf(ASubj) ? FDefaultActions : nullptr;
}

void TsxBackupActions::RestoreBackup(IsxActionSubject* ASubj)
{
  const IsxBackup* backup = BackupOf(ASubj);
  if (!backup)
    sxNotificator::Error(QStringLiteral("Не удалось восстановить"));
  // The handler receives the repository's Owner() as the sender and the backup's folder name.
  if (FOnRestoreBackup)
    FOnRestoreBackup(Owner(), backup->BackupName());
}

void TsxBackupActions::RemoveBackup(IsxActionSubject* ASubj)
{
  const IsxBackup* backup = BackupOf(ASubj);
  if (!backup)
    sxNotificator::Error(QStringLiteral("Не удалось удалить"));
  if (FOnRemoveBackup)
    FOnRemoveBackup(Owner(), backup->BackupName());
}

// ---------------------------------------------------------------------------------------
// TsxPeriodColumnsPopupListActions

void TsxPeriodColumnsPopupListActions::SetupActionList()
{
  // Fits only the column that was clicked.
  FAutosizeColumn = CreateNewAction(cmdAutosize, QStringLiteral("Автоширина"), nullptr,
                                    [](IsxActionContext*, IsxAction*, IsxActionSubject* S) {
                                      if (TsxCustomCol* col = GridColOf(S))
                                        sxColumnAutosize::Fit(col, true);
                                    });
  // A width of 0 fits every period column and the totals as well.
  FAutosizeAllColumn = CreateNewAction(cmdAutosizeAll, QStringLiteral("Автоширина для всех"), nullptr,
                                       [](IsxActionContext*, IsxAction*, IsxActionSubject* S) {
                                         if (IsxActionCol* col = TsxActionSubjectColumn::AsCol(S))
                                           SetPeriodColumnsWidth(col->GetOwnerGrid(), 0);
                                       });
  // The clicked column's width goes to every period column; a temporary adapter supplies its grid
  // as a QObject.
  FResizeAllToCurrent = CreateNewAction(cmdSameWidthForAll, QStringLiteral("Такая же ширина для всех"), nullptr,
                                        [](IsxActionContext*, IsxAction*, IsxActionSubject* S) {
                                          if (TsxCustomCol* col = GridColOf(S))
                                            SetPeriodColumnsWidth(TsxActionGridCol(col).GetOwnerGrid(), col->Width());
                                        });
  FDefaultActions = NewList({FAutosizeColumn, FAutosizeAllColumn, FResizeAllToCurrent});
}

std::shared_ptr<IsxActionList> TsxPeriodColumnsPopupListActions::GetActionsFor(IsxActionContext*, IsxActionSubject*)
{
  // The same list is returned whatever the subject is.
  return FDefaultActions;
}

void TsxPeriodColumnsPopupListActions::SetPeriodColumnsWidth(QObject* AGrid, int AWidth)
{
  // The grid must be a TsxCustomGrid whose columns are the money control's and must also be
  // IsxPeriodical, so that it has a period controller.
  auto* grid = dynamic_cast<TsxCustomGrid*>(AGrid);
  auto* periodical = dynamic_cast<IsxPeriodical*>(AGrid);
  auto* columns = grid ? dynamic_cast<IsxMoneyControlGridColumns*>(grid->GetColumns()) : nullptr;
  TsxPeriodController* periods = periodical ? periodical->PeriodController() : nullptr;
  if (!columns || !periods)
    return;
  // Nothing is repainted until every column is sized, and the update ends even when sizing fails.
  TsxGridUpdateSection update(*grid);
  // Periods are numbered from 1.
  for (int period = periods->PeriodValuesCount(); period >= 1; --period)
    for (const int index : {columns->PeriodPlanCol(period), columns->PeriodFactCol(period)})
      if (index >= 0)
        SizeColumn(columns->GetColumn(index), AWidth);
  // Fitted to their figures, the totals sum the months and need more room than any of them:
  // they are fitted too (a width given for all is the months' alone).
  if (AWidth <= 0)
    for (TsxCustomCol* total : {columns->YearTotalsPlan(), columns->YearTotals(), columns->AllYearsTotalsPlan(),
                                columns->AllYearsTotals(), columns->IncomingTotalsPlan(), columns->IncomingTotals()})
      SizeColumn(total, 0);
}

// ---------------------------------------------------------------------------------------
// TsxFlatOperationsList

void TsxFlatOperationsList::SetDefaultStruct()
{
  // The base structure is built first; then every column except the dates and the fact sums is
  // hidden.
  TsxCustomMoneyOperationsGrid::SetDefaultStruct();
  TsxMoneyOperationsGridColumns* columns = Columns();
  if (!columns)
    return;
  // GetColumn answers null past the last column, which ends the loop.
  for (int index = 0;; ++index) {
    TsxCustomCol* col = columns->GetColumn(index);
    if (!col)
      break;
    if (col != columns->Dates() && col != columns->FactSumms())
      col->SetVisible(false);
  }
  if (columns->FactSumms())
    columns->FactSumms()->SetTitle(QStringLiteral("Сумма"));
  // The list loads no configuration: its date column gets a width its dates fit in.
  if (columns->Dates())
    columns->Dates()->SetWidth(cDateWidth);
  // A stop button on a node deletes that row's operation; DeleteOperationAt turns away any button
  // but the left.
  SetOnNodeButtonClick([this](QObject*, int ACol, int ARow, TsxVisualNodeButton AButton, Qt::MouseButton AMouseButton) {
    if (AButton == TsxVisualNodeButton::nbnStop)
      if (GetGridNode(ACol, ARow))
        DeleteOperationAt(ARow, AMouseButton);
  });
}

void TsxFlatOperationsList::AddOperationRow(const TsxMoneyOperationInfo& AInfo)
{
  // A negative index means no row was added, so nothing is filled in.
  const int index = AddNewRow(nullptr, nullptr);
  if (index < 0)
    return;
  SetOperations(index, AInfo);
  // The record holds no category; the row is read back by an ID of its own, the operation's.
  GetRow(index)->SetID(AInfo.OperationID);
}

void TsxFlatOperationsList::ShowParts(const QStringList& ANotes)
{
  // Empty notes are dropped, so a list whose notes are all empty keeps the column hidden.
  QStringList notes = ANotes;
  notes.removeAll(QString());
  TsxMoneyOperationsGridColumns* columns = Columns();
  TsxVisualCol* col = columns ? columns->Comments() : nullptr;
  if (!col)
    return;
  col->SetVisible(!notes.isEmpty());
  if (notes.isEmpty())
    return;
  col->SetTitle(QString());
  // The grid is not painted yet: the width comes from the texts in the font its cells are
  // drawn in (the rows' size at the grid's zoom), with the room borders and offsets take.
  QFont cells = font();
  // The font takes the first row's size, or 8 without rows, at the render scale and at least 1
  // point.
  cells.setPointSize(std::max(1, GetRenderSize(GetRow(0) ? GetRow(0)->FontSize() : 8)));
  const QFontMetrics metrics(cells);
  int widest = 0;
  for (const QString& note : notes)
    widest = std::max(widest, metrics.horizontalAdvance(note));
  // A long comment is cut with an ellipsis rather than stretch the list across the screen.
  widest = std::min(widest, 40 * metrics.averageCharWidth());
  // Adds two inner offsets and 8 render units to the widest text and converts back to grid units.
  // For example, a widest text of 200 with offsets of 4 and a render size of 8 needs 216 render
  // units.
  col->SetWidth(GetRealSize(widest + 2 * NodeInnerOffsetX() + GetRenderSize(8)));
}

// The insert handler is dropped.
void TsxFlatOperationsList::SetOnInsertOperation(TsxOperationEditorEvent)
{
  // The list never makes operations.
}

void TsxFlatOperationsList::SetOnEditOperation(TsxOperationEditorEvent AEvent)
{
  SetOnEditRequest(std::move(AEvent));
}

void TsxFlatOperationsList::SetOnDeleteOperation(TsxOperationEditorEvent AEvent)
{
  // The grid's delete request passes a pointer; without a handler or an operation nothing happens,
  // and otherwise the handler gets the operation itself.
  SetOnDeleteRequest([event = std::move(AEvent)](QObject* ASender, TsxMoneyOperationInfo* AInfo) {
    if (event && AInfo)
      event(ASender, *AInfo);
  });
}

void TsxFlatOperationsList::DoNodeDblClick(int ACol, int ARow)
{
  // Only a double click on an existing node opens an operation.
  if (GetGridNode(ACol, ARow))
    OpenOperationAt(ARow);
}

bool TsxFlatOperationsList::OpenOperationAt(int ARow)
{
  TsxCustomRow* row = GetRow(ARow);
  // Missing rows and header rows answer false and send no request.
  if (!row || row->IsHeader())
    return false;
  // The edit may run a dialog, during which the menu closes: this grid is kept until the
  // request and the handler that made it have returned.
  const std::shared_ptr<void> hold = FOnItemChosen ? FOnItemChosen() : nullptr;
  TsxMoneyOperationInfo info;
  GetOperations(ARow, info);
  bool result = false;
  // The result is not read; true means only that the request was made.
  EditOperation(info.OperationID, result);
  return true;
}

bool TsxFlatOperationsList::DeleteOperationAt(int ARow, Qt::MouseButton AMouseButton)
{
  // Any other mouse button answers false before the row is looked at.
  if (AMouseButton != Qt::LeftButton)
    return false;
  TsxCustomRow* row = GetRow(ARow);
  if (!row || row->IsHeader())
    return false;
  const std::shared_ptr<void> hold = FOnItemChosen ? FOnItemChosen() : nullptr;
  TsxMoneyOperationInfo info;
  GetOperations(ARow, info);
  bool result = false;
  DeleteOperation(info.OperationID, result);
  return true;
}

// ---------------------------------------------------------------------------------------
// TsxOperationsPopupList

TsxOperationsPopupList::~TsxOperationsPopupList() = default;

void TsxOperationsPopupList::CollectOperations(TsxCustomNode* ASource, std::vector<TsxListedOperation>& AOperations)
{
  // The walk starts with a sign of +1, so summands that add stay positive.
  CollectSummands(ASource, 1, AOperations);
  // The summands stand in the order they were linked; the list reads by date.
  std::stable_sort(AOperations.begin(), AOperations.end(),
                   [](const TsxListedOperation& A, const TsxListedOperation& B) {
                     // The stable sort keeps the operations of one date in the order they were
                     // collected.
                     return A.Row->OperationDate() < B.Row->OperationDate();
                   });
}

void TsxOperationsPopupList::CollectSummands(TsxCustomNode* ASource, double ASign,
                                             std::vector<TsxListedOperation>& AOperations)
{
  // Only tree nodes have summands; any other node leaves the vector unchanged.
  auto* source = dynamic_cast<TsxTreeNode*>(ASource);
  if (!source)
    return;
  std::vector<std::pair<TsxTreeNode*, TsxValueAggregation>> summands;
  // The summands are gathered first and then walked in reverse order.
  source->ForEachSummand([&summands](TsxTreeNode* ANode, TsxValueAggregation AKind) { summands.emplace_back(ANode, AKind); });
  for (auto it = summands.rbegin(); it != summands.rend(); ++it) {
    TsxTreeNode* node = it->first;
    // A subtracting summand flips the sign it inherits: with an inherited -1, a subtracted summand
    // counts +1.
    const double sign = it->second == TsxValueAggregation::vaSubstract ? -ASign : ASign;
    auto* row = dynamic_cast<TsxMoneyOperationRow*>(node->Row());
    // Only leaf operation rows with an ID are listed, with a value such as 500 becoming -500 under
    // a minus sign. Rows holding child rows are skipped, and nodes without an operation row that
    // still have summands are walked with their sign.
    if (row && !row->HasChildRows() && !row->OperationID().isNull())
      AOperations.push_back({row, sign * node->Value(), PartOf(*row, node->Col()), CategoryOf(*row, source->Row()),
                             CommentOf(*row)});
    else if (!row && node->HasNodesToSum())
      CollectSummands(node, sign, AOperations);
  }
}

void TsxOperationsPopupList::EnsureOperationsGrid()
{
  // The window is ensured on every call, but the grid is created only once.
  QWidget* window = EnsureWindow();
  if (FOperationsGrid)
    return;
  auto* grid = TsxCustomGrid::Create<TsxFlatOperationsList>(window);
  FOperationsGrid = grid;
  // The update started here stays open, with FGridUpdating set, until BeforeShow ends it;
  // UpdateLayout does nothing meanwhile.
  grid->BeginUpdate();
  FGridUpdating = true;
  // Without a manager facade, the grid gets no zoom or period controller, no pop-up menus and no
  // operations editing.
  if (IsxAppManagerFacade* facade = TsxAppActionContext::AsAppManagerFacade(Context())) {
    grid->SetZoomController(facade->GetZoomController());
    grid->SetPeriodController(facade->GetPeriodController());
    facade->AttachPopupMenusToGrid(grid);
    facade->AttachToOperationsEditing(grid);
  }
  grid->ClearGrid();
  // A list taller than the screen scrolls, by its bar and by the wheel.
  FVertBar = new QScrollBar(Qt::Vertical, window);
  grid->SetVertScroller(FVertBar);
  // A weak pointer keeps the grid's callback from keeping the menu alive; once the menu is gone,
  // the callback answers null.
  const std::weak_ptr<TsxActionsMenu> self = weak_from_this();
  grid->SetOnItemChosen([self]() -> std::shared_ptr<void> {
    const std::shared_ptr<TsxActionsMenu> menu = self.lock();
    if (!menu)
      return nullptr;
    menu->SetMenuItemSelected();
    return menu->HoldWindow();
  });
}

void TsxOperationsPopupList::SetCell(int ACol, int ARow)
{
  // The base class records the cell before the grid is built and filled.
  TsxActionsMenu::SetCell(ACol, ARow);
  EnsureOperationsGrid();
  TsxFlatOperationsList* list = FOperationsGrid.data();
  auto* source = Grid();
  TsxCustomNode* node = source ? source->GetGridNode(ACol, ARow) : nullptr;
  TsxMoneyOperationsGridColumns* columns = list->Columns();
  // The sum column takes the source column's width so the figures line up with the cell; this
  // happens even when the cell has no node.
  if (TsxCustomCol* sourceCol = source ? source->GetCol(ACol) : nullptr; sourceCol && columns && columns->FactSumms())
    columns->FactSumms()->SetWidth(sourceCol->Width());
  if (!node)
    return;
  std::vector<TsxListedOperation> operations;
  CollectOperations(node, operations);
  // True when any category differs from the first; an empty list gives false without touching
  // front().
  const bool manyCategories = std::any_of(operations.begin(), operations.end(), [&](const TsxListedOperation& A) {
    return A.Category != operations.front().Category;
  });
  // The rows are added between BeginLoading and EndLoading.
  list->BeginLoading();
  QStringList notes;
  for (const TsxListedOperation& operation : operations) {
    TsxMoneyOperationInfo info;
    info.OperationID = operation.Row->OperationID();
    info.OperationDate = operation.Row->OperationDate();
    info.OperationType = operation.Row->OperationType();
    // The part that counts in the figure, so that the rows add up to it.
    info.CurrencySum = operation.Sum;
    info.Sum = operation.Sum;
    info.AccSum = operation.Sum;
    info.CurrencyRate = 1;
    info.AccRate = 1;
    info.Comment = RowNote(operation, manyCategories);
    // The notes are gathered in row order and passed to ShowParts, which sizes the note column
    // from them.
    notes.append(info.Comment);
    list->AddOperationRow(info);
  }
  list->EndLoading();
  list->ShowParts(notes);
}

QString TsxOperationsPopupList::RowNote(const TsxListedOperation& AOperation, bool AManyCategories)
{
  QStringList parts;
  // The category appears only when the figure spans several categories. simplified() joins a
  // multi-line comment into one line, so the category "Food", no part and the comment "lunch\n
  // paid" read "Food · lunch paid".
  for (const QString& part : {AManyCategories ? AOperation.Category : QString(), AOperation.Part, AOperation.Comment})
    // A comment typed on several lines reads as one in the row's single line.
    if (!part.trimmed().isEmpty())
      parts << part.simplified();
  return parts.join(QStringLiteral(" · "));
}

QSize TsxOperationsPopupList::ContentSize() const
{
  // Before the grid exists, the size is empty.
  if (!FOperationsGrid)
    return QSize();
  // The grid lays itself out when it paints, and a grid that was never shown never painted:
  // its rows and columns are placed here (at the zoom it has now) before they are measured.
  FOperationsGrid->SetColOrderChanged();
  FOperationsGrid->SetRowOrderChanged();
  FOperationsGrid->UpdateColAndRowPositions();
  // One pixel is added in each direction.
  return QSize(FOperationsGrid->GetGridFullWidth() + 1, FOperationsGrid->GetGridFullHeight() + 1);
}

QRect TsxOperationsPopupList::Placement(const QRect& ACell) const
{
  const QSize content = ContentSize();
  QWidget* window = Window();
  // Without a cell on the screen the window's own place stands for the cell's bottom right.
  const QPoint at = !ACell.isEmpty() ? ACell.center() : window ? window->pos() : QPoint();
  const QRect cell = !ACell.isEmpty() ? ACell : QRect(at.x() + content.width() - 1, at.y() - 1, 1, 1);
  // The screen under the point is used, then the window's own screen, then the primary screen.
  const QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen)
    screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  // The scroll bar's width is passed so the placement can leave room for the bar.
  const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return sxScreenPlacement::ListUnderCell(cell, content, screen ? screen->availableGeometry() : QRect(), bar);
}

void TsxOperationsPopupList::UpdateLayout()
{
  QWidget* window = Window();
  // Nothing is laid out before the window and the grid exist, or while the grid is still in its
  // first update.
  if (!window || !FOperationsGrid || FGridUpdating)
    return;
  const QSize content = ContentSize();
  const QRect place = Placement(BoundNodeScreenRect());
  window->resize(place.size());
  // The grid keeps its content width and takes the placed height. The bar gets the rest of the
  // width: a place 320 wide with content 300 wide leaves the bar 20.
  FOperationsGrid->setGeometry(QRect(0, 0, content.width(), place.height()));
  if (FVertBar)
    FVertBar->setGeometry(content.width(), 0, std::max(0, place.width() - content.width()), place.height());
  FOperationsGrid->UpdateScrollers(true);
}

void TsxOperationsPopupList::BeforeShow()
{
  // The update opened in EnsureOperationsGrid ends once, and the repaint lays the grid out before
  // it is measured.
  if (FOperationsGrid && FGridUpdating) {
    FGridUpdating = false;
    FOperationsGrid->EndUpdate();
    FOperationsGrid->repaint();
  }
  UpdateLayout();
}

void TsxOperationsPopupList::AfterShow()
{
  // When the list has a row 1, the focus goes to that row's sum cell.
  if (FOperationsGrid && FOperationsGrid->GetRow(1))
    if (TsxMoneyOperationsGridColumns* columns = FOperationsGrid->Columns(); columns && columns->FactSumms())
      FOperationsGrid->SetFocusedNode(columns->FactSumms()->GetIndex(), 1);
  UpdateLayout();
  const QRect rect = BoundNodeScreenRect();
  // The window is moved only when the bound node has a rect on the screen.
  if (Window() && !rect.isEmpty())
    sxScreenPlacement::MoveOnScreen(*Window(), PlaceAt(rect));
  FCanDestroyWnd = true;
}

QPoint TsxOperationsPopupList::PlaceAt(const QRect& ARect)
{
  return Placement(ARect).topLeft();
}

QPoint TsxOperationsPopupList::ShowPlace(int X, int Y)
{
  const QWidget* window = Window();
  // The rect starts at (X, Y) and takes the window's current size, which is zero without a window.
  return PlaceAt(QRect(X, Y, window ? window->width() : 0, window ? window->height() : 0));
}
