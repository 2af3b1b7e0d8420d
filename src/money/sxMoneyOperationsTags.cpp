/*
 * Keeps an operation row's stored tag-ID text, the tag list the repository fills from it, and the
 * row's has-tags flag in step, and rebuilds the row's tag cell from that list. Each routine that
 * changes tags first updates the stored text and the list, then sets the flag, then refreshes the
 * cell. It reports to the row's owner last, so the owner sees the finished row. The owner is found
 * by a cached cast of the row's grid; without one, removing, renaming and refreshing do nothing.
 */
#include "money/sxMoneyOperationsTags.h"

#include "core/sxCachedCast.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxVisualNode.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxTags.h"

#include <QStringList>

namespace {

// Gives null for a null row, so a caller that gets an owner may use the row.
IsxMoneyOperationRowOwner* OwnerOf(const TsxMoneyOperationRow* ARow)
{
  return ARow ? sxCachedCast<IsxMoneyOperationRowOwner>(ARow->OwnerGrid()) : nullptr;
}

// Whether the stored text names at least one tag by its GUID (old files may hold names).
bool NamesATagID(const QByteArray& ATagIDs)
{
  // Asked for every operation a file loads: the entries are read in place, not split into
  // copies.
  for (qsizetype start = 0; start <= ATagIDs.size();) {
    // The test start <= size also reads the entry after the last ';': for "a;" the empty tail at 2
    // is tried, then start becomes 3 and the loop ends.
    qsizetype end = ATagIDs.indexOf(';', start);
    if (end < 0)
      end = ATagIDs.size();
    QUuid id;
    // A GUID that parses but is null counts as no tag.
    if (sxGUIDRoutines::TryAnsiTextToGUID(QByteArray::fromRawData(ATagIDs.constData() + start, end - start), id) &&
        !id.isNull())
      return true;
    start = end + 1;
  }
  return false;
}

// The stored text without every entry that names the tag.
QByteArray WithoutTagID(const QByteArray& ATagIDs, const QUuid& ATagID)
{
  QByteArray result;
  bool first = true;
  for (const QByteArray& token : ATagIDs.split(';')) {
    QUuid id;
    // Blank entries are dropped, and entries that are not GUIDs (old names) are kept untrimmed:
    // with X the tag's GUID, "A;;B;X" gives "A;B".
    if (token.trimmed().isEmpty() || (sxGUIDRoutines::TryAnsiTextToGUID(token, id) && id == ATagID))
      continue;
    if (!first)
      result += ';';
    result += token;
    first = false;
  }
  return result;
}

void SetNodeText(TsxCustomNode* ANode, const QString& AText)
{
  // Sets the text only when it differs, so an unchanged cell is not touched.
  if (ANode && ANode->Text() != AText)
    ANode->SetText(AText);
}

} // namespace

void SetOperationRowTagIDs(TsxMoneyOperationRow* ARow, const QByteArray& ATagIDs, IsxEntityRepository* ATagRepository)
{
  if (!ARow)
    return;
  // The text is stored first, whatever then happens to the list, so IDs the repository does not
  // know are kept.
  ARow->SetStoredTagIDs(ATagIDs);
  bool known = false;
  if (!ATagIDs.trimmed().isEmpty() && ATagRepository) {
    TsxTrivialTagList& list = ARow->EnsureTagList();
    // Cleared before the import so that no tag from an earlier text stays.
    list.Clear();
    TsxTagFactory::ImportFromIDList(list, ATagIDs, ATagRepository, true);
    known = list.Count() > 0;
  }
  // A list the repository could fill nothing into is not kept: the IDs are.
  if (!known)
    ARow->FreeTagList();
  // A text that holds only names leaves the row without tags.
  ARow->SetHasTags(known || NamesATagID(ATagIDs));
  RefreshOperationRowTagsText(ARow);
}

QByteArray GetOperationRowTagIDs(TsxMoneyOperationRow* ARow)
{
  if (!ARow || !ARow->HasTags())
    return {};
  // A list filled without stored IDs gives them.
  if (ARow->StoredTagIDs().isEmpty() && ARow->TagList())
    ARow->SetStoredTagIDs(TsxTagFactory::ExportIDsToString(*ARow->TagList()));
  return ARow->StoredTagIDs();
}

QByteArray GetOperationRowStoredTagIDs(const TsxMoneyOperationRow* ARow)
{
  return ARow ? ARow->StoredTagIDs() : QByteArray();
}

bool OperationRowHasTags(const TsxMoneyOperationRow* ARow)
{
  return ARow && ARow->HasTags();
}

void RemoveTagFromOperationRow(TsxMoneyOperationRow* ARow, const QUuid& ATagID)
{
  IsxMoneyOperationRowOwner* owner = OwnerOf(ARow);
  if (!owner || !ARow->HasTags())
    return;
  // The old record is read before any change, for the owner's report.
  TsxMoneyOperationInfo old;
  owner->ReadOperation(ARow, old);
  // Read through GetOperationRowTagIDs, so a list filled without stored IDs first gives them.
  const QByteArray stored = GetOperationRowTagIDs(ARow);
  const QByteArray kept = WithoutTagID(stored, ATagID);
  const bool inList = ARow->TagList() && ARow->TagList()->Delete(ATagID);
  // Neither the list nor the text held the tag: nothing is reported.
  if (!inList && kept == stored)
    return;
  ARow->SetStoredTagIDs(kept);
  // An emptied list is freed, so from here a list that is present holds a tag.
  if (ARow->TagList() && ARow->TagList()->Count() == 0)
    ARow->FreeTagList();
  ARow->SetHasTags(ARow->TagList() || NamesATagID(kept));
  RefreshOperationRowTagsText(ARow);
  owner->OperationRowChanged(ARow, &old);
}

void RenameTagInOperationRow(TsxMoneyOperationRow* ARow, const QUuid& ATagID, const QString& ANewName)
{
  IsxMoneyOperationRowOwner* owner = OwnerOf(ARow);
  if (!owner || !ARow->TagList())
    return;
  const int index = ARow->TagList()->IndexOf(ATagID);
  if (index < 0)
    return;
  // The stored IDs stay as they are because the GUID is unchanged.
  ARow->TagList()->GetTagByIndex(index)->SetTagName(ANewName);
  RefreshOperationRowTagsText(ARow);
  owner->OperationRowChanged(ARow, nullptr);
}

void RefreshOperationRowTagsText(TsxMoneyOperationRow* ARow)
{
  IsxMoneyOperationRowOwner* owner = OwnerOf(ARow);
  auto* node = owner ? dynamic_cast<TsxVisualNode*>(owner->OperationNode(ARow, TsxMoneyOperationsColumn::Tags)) : nullptr;
  if (!node)
    return;
  // A row without tags and without links costs nothing here: no link list is made.
  if (node->HasTextLinks())
    node->TextLinks()->ClearTextLinks();
  QStringList names;
  if (const TsxTrivialTagList* list = ARow->TagList())
    for (int i = 0; i < list->Count(); ++i) {
      const TsxCustomTag* tag = list->GetTagByIndex(i);
      const QString name = tag ? tag->TagName() : QString();
      // A blank name gets neither a link nor a place in the text.
      if (name.trimmed().isEmpty())
        continue;
      node->TextLinks()->AddTextLink(name, tag->TagID());
      names.append(name);
    }
  SetNodeText(node, names.join(QStringLiteral("; ")));
}

void OperationRowDataChanged(TsxMoneyOperationRow* ARow, const TsxMoneyOperationInfo& AOldInfo)
{
  if (IsxMoneyOperationRowOwner* owner = OwnerOf(ARow))
    owner->OperationRowChanged(ARow, &AOldInfo);
}

void OperationRowChanged(TsxMoneyOperationRow* ARow)
{
  if (IsxMoneyOperationRowOwner* owner = OwnerOf(ARow))
    owner->OperationRowChanged(ARow, nullptr);
}
