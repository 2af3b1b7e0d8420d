/*
 * Carries out the category and tag routines: each finds its row or tag, changes it, then runs a
 * per-category command over the operations that refer to it. Category routines go through
 * WithCategoryRow, which skips null grids, null IDs and rows that are not money category rows, and
 * puts a routine's own text in front of a failure. Tag routines go through TagOf and RunOnTag,
 * which picks the processor for every year or for the tags control's year. Commands and processors
 * live on the stack, so each is freed when its routine returns or throws.
 */
#include "pages/sxCategoryRoutines.h"

#include "core/sxNotificatorClass.h"
#include "money/sxCategorizedVisualGrid.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyOperationsPerCategoryCmd.h"
#include "money/sxTagRepository.h"
#include "money/sxTagsControl.h"

#include <memory>

namespace {

// Runs AAction on the grid's money category row of the ID, if there is one; a failure is
// reported once and raised again with AFailure in front.
template <typename TAction>
void WithCategoryRow(TsxCategorizedVisualGrid* AGrid, const QUuid& AID, const QString& AFailure, TAction AAction)
{
  if (!AGrid || AID.isNull())
    return;
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    // A row of another type, or no row at all, leaves AAction uncalled, with no failure.
    if (auto* row = dynamic_cast<TsxMoneyCategoryRow*>(AGrid->RowByID(AID)))
      AAction(row);
  } catch (const EsxException& E) {
    // Only EsxException is caught and raised again with the prefix; any other exception passes
    // through unchanged.
    TsxReRaiseBracket::ReRaise(E, AFailure + E.Message());
  }
}

TsxTagsControlCategoryRow* TagOf(TsxTagsControl* ATags, const QUuid& AID)
{
  return ATags && !AID.isNull() ? ATags->TagByID(AID) : nullptr;
}

// Runs the command over the tag's operations: of every year, or of the tags control's year.
void RunOnTag(TsxTagsControl* ATags, TsxTagsControlCategoryRow* ATag, TsxMOCustomCMD& ACmd, bool AAllPeriods)
{
  if (AAllPeriods) {
    TsxTagLinkedOpsProcessor processor(ATag, &ACmd);
    processor.Execute();
  } else {
    TsxTagLinkedOpsCurrentPeriodProcessor processor(ATag, ATags, &ACmd);
    processor.Execute();
  }
}

} // namespace

void TsxCategoryRoutines::DeleteCellOperations(TsxMoneyControl* AMoneyControl, TsxCustomNode* ANode)
{
  ::DeleteCellOperations(AMoneyControl, ANode);
}

void TsxCategoryRoutines::DeleteCategoryWithOperations(TsxCategorizedVisualGrid* AGrid, const QUuid& ACategoryID)
{
  WithCategoryRow(AGrid, ACategoryID, QStringLiteral("Ошибка при удалении всех операций категории: "),
                  [AGrid](TsxMoneyCategoryRow* ARow) {
                    // The operations go first, while the row is still in the grid; its index is
                    // looked up only after that, just before the row is deleted.
                    DeleteCategoryRowOperations(AGrid, ARow);
                    auto* builtIn = dynamic_cast<TsxMoneyControlCategoryRow*>(ARow);
                    // Only a built-in row that was officially added keeps its place; any other
                    // row, built-in or not, is deleted.
                    if (builtIn && builtIn->OfficiallyAdded())
                      return;
                    AGrid->DeleteRow(AGrid->RowIndexOf(ARow));
                  });
}

void TsxCategoryRoutines::RenameCategory(TsxCategorizedVisualGrid* AGrid, const QUuid& ACategoryID,
                                         const QString& ANewTitle)
{
  WithCategoryRow(AGrid, ACategoryID, QStringLiteral("Ошибка переименования категории: "),
                  [&](TsxMoneyCategoryRow* ARow) {
                    ARow->SetTitle(ANewTitle);
                    ARow->SetUserDefinedTitle(ANewTitle);
                    RenameCategoryRowOperations(AGrid, ARow, ANewTitle);
                  });
}

int TsxCategoryRoutines::UserAddedSubcategoriesCount(TsxCategorizedVisualGrid* AGrid, int ARowIndex)
{
  auto* row = AGrid ? dynamic_cast<TsxTreeRow*>(AGrid->GetRow(ARowIndex)) : nullptr;
  if (!row)
    return 0;
  int count = 0;
  // Only direct children are counted, and only money-control category rows; children of any other
  // row type are skipped.
  for (int i = row->ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxMoneyControlCategoryRow*>(row->ChildRow(i)))
      if (child->UserbyAdded() && !child->UserbyRemoved() && !child->OfficiallyRemoved())
        ++count;
  return count;
}

void TsxCategoryRoutines::AppendAllTagsTo(TsxTagsControl* ATags, TsxCustomTagList& ATagList)
{
  if (!ATags)
    return;
  // A repository of another kind adds nothing to the list.
  if (auto* repository = dynamic_cast<IsxTagRepository*>(ATags->EntityRepository().get()))
    repository->AppendTagsTo(ATagList);
}

void TsxCategoryRoutines::RemoveTagFromOperations(TsxTagsControl* ATags, const QUuid& ATagID, bool AAllPeriods)
{
  if (TsxTagsControlCategoryRow* tag = TagOf(ATags, ATagID)) {
    TsxMOCmd_RemoveTagFromTagList cmd(tag->ID());
    RunOnTag(ATags, tag, cmd, AAllPeriods);
  }
}

bool TsxCategoryRoutines::DeleteTagAndUntagOperations(TsxTagsControl* ATags, const QUuid& ATagID)
{
  if (!ATags)
    return false;
  // Operations are untagged across every year before the tag goes. With an unknown ID nothing is
  // untagged, but DeleteTag is still asked and its answer returned.
  RemoveTagFromOperations(ATags, ATagID, true);
  return ATags->DeleteTag(ATagID);
}

void TsxCategoryRoutines::RenameTag(TsxTagsControl* ATags, const QUuid& ATagID, const QString& ANewTitle)
{
  if (TsxTagsControlCategoryRow* tag = TagOf(ATags, ATagID)) {
    tag->SetTitle(ANewTitle);
    tag->SetUserDefinedTitle(ANewTitle);
    TsxMOCmd_RenameTag cmd(tag->ID(), ANewTitle);
    // Renaming always runs over every year, unlike removal and deletion, which can keep to the
    // year shown.
    RunOnTag(ATags, tag, cmd, true);
  }
}

void TsxCategoryRoutines::DeleteTagOperations(TsxTagsControl* ATags, const QUuid& ATagID, bool AAllPeriods)
{
  if (TsxTagsControlCategoryRow* tag = TagOf(ATags, ATagID)) {
    TsxMOCmd_DeleteOps cmd(tag->ID());
    RunOnTag(ATags, tag, cmd, AAllPeriods);
  }
}
