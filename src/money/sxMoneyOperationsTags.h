#pragma once
// The tags of an operation row and its tag cell. The row's stored tag ID text is what the
// operation has: the tag list beside it is what the tag repository could tell about those
// IDs (the names the cell shows). A tag the repository does not know, or a grid without a
// repository, leaves the list short but never the stored IDs, so a save or an edit keeps
// every tag of the operation.
//
// The routines reach the row's grid only through the row's owner interface
// (IsxMoneyOperationRowOwner), so they serve every layer of the operations grids.

#include <QByteArray>
#include <QString>
#include <QUuid>

class IsxEntityRepository;
class TsxMoneyOperationRow;
struct TsxMoneyOperationInfo;

// Stores the text as the row's tag IDs; a blank text frees the tag list, any other fills it
// from the ";"-separated GUIDs that the repository knows. The tag cell follows.
void SetOperationRowTagIDs(TsxMoneyOperationRow* ARow, const QByteArray& ATagIDs, IsxEntityRepository* ATagRepository);
// Empty without tags; otherwise the stored tag IDs (taken from the tag list, and kept, when
// a list was filled without them).
QByteArray GetOperationRowTagIDs(TsxMoneyOperationRow* ARow);
// The stored text unchanged (old files may hold tag names there).
QByteArray GetOperationRowStoredTagIDs(const TsxMoneyOperationRow* ARow);
// Whether the operation has a tag: its list holds one, or its stored text names a GUID.
bool OperationRowHasTags(const TsxMoneyOperationRow* ARow);
// Removes the tag from the row's list and its stored IDs (the row's change is reported with
// its old record).
void RemoveTagFromOperationRow(TsxMoneyOperationRow* ARow, const QUuid& ATagID);
// Renames the tag in the row (the row's change is reported).
void RenameTagInOperationRow(TsxMoneyOperationRow* ARow, const QUuid& ATagID, const QString& ANewName);
// The tag cell: one text link per named tag (the tag's GUID as the link ID), the names
// joined with "; " as the text.
void RefreshOperationRowTagsText(TsxMoneyOperationRow* ARow);
void OperationRowDataChanged(TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AOldInfo);
void OperationRowChanged(TsxMoneyOperationRow* ARow);
