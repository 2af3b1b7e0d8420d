#pragma once
// Renaming or deleting a category, a cell's operations or a tag touches every operation that
// refers to it: each routine changes the row, then runs one per-category command over the
// operations registered at the row's cells (or at the one cell). Their edits and deletions
// rebind through the operations grid's own after-edit and after-delete. None keeps state;
// each makes and frees its command and processor, also when the run fails.
//
// A missing row or tag is no failure: the routine does nothing. The three category routines
// report a failure once and raise it again with their own text in front; the tag routines
// let failures pass unchanged.

#include <QString>
#include <QUuid>

class TsxCategorizedVisualGrid;
class TsxCustomNode;
class TsxCustomTagList;
class TsxMoneyControl;
class TsxTagsControl;

class TsxCategoryRoutines
{
public:
  // The operations of the node's category registered at that one cell.
  static void DeleteCellOperations(TsxMoneyControl* AMoneyControl, TsxCustomNode* ANode);
  // Every operation of a money category, then the row itself, unless it is a money-control
  // category that came with the system (its row stays, empty).
  static void DeleteCategoryWithOperations(TsxCategorizedVisualGrid* AGrid, const QUuid& ACategoryID);
  // The category's title and user-defined title, then its operations show the new title.
  static void RenameCategory(TsxCategorizedVisualGrid* AGrid, const QUuid& ACategoryID, const QString& ANewTitle);
  // Children of the category at ARowIndex that the user added and nobody removed.
  static int UserAddedSubcategoriesCount(TsxCategorizedVisualGrid* AGrid, int ARowIndex);

  static void AppendAllTagsTo(TsxTagsControl* ATags, TsxCustomTagList& ATagList);
  // The tag leaves the tag list of its operations: of every year, or of the year shown only.
  static void RemoveTagFromOperations(TsxTagsControl* ATags, const QUuid& ATagID, bool AAllPeriods);
  // The tag leaves every operation, then goes; the tags control's answer.
  static bool DeleteTagAndUntagOperations(TsxTagsControl* ATags, const QUuid& ATagID);
  // The tag row's title and user-defined title, and the tag's name in every operation.
  static void RenameTag(TsxTagsControl* ATags, const QUuid& ATagID, const QString& ANewTitle);
  // The operations that carry the tag go: of every year, or of the year shown only.
  static void DeleteTagOperations(TsxTagsControl* ATags, const QUuid& ATagID, bool AAllPeriods);
};
