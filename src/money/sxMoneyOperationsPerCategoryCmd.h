#pragma once
// One action run on every operation row that feeds a category, a tag or a single cell: delete
// the operations, show a category's new title in them, rename or remove a tag in them. The
// rows are found by walking the summation links from the category's cells down to the
// operation rows summed there.
//
// The processors collect the rows first and act afterwards: an action changes the very
// links being walked (a deleted operation leaves its category's summands), so acting while
// walking would skip rows or touch rows that are gone. A row that an earlier step of the
// same run took away is passed over.

#include <QString>
#include <QUuid>
#include <unordered_set>
#include <vector>

class IsxVisualGrid;
class TsxCategorizedVisualGrid;
class TsxCustomNode;
class TsxMoneyCategoryRow;
class TsxMoneyOperationRow;
class TsxTagsControlGrid;

// --- commands ------------------------------------------------------------------------------

class TsxMOCustomCMD
{
public:
  // ACategoryID: the category, holding or tag that the command is about.
  explicit TsxMOCustomCMD(const QUuid& ACategoryID) : FCategoryID(ACategoryID) {}
  virtual ~TsxMOCustomCMD() = default;
  TsxMOCustomCMD(const TsxMOCustomCMD&) = delete;
  TsxMOCustomCMD& operator=(const TsxMOCustomCMD&) = delete;

  QUuid CategoryID() const { return FCategoryID; }
  virtual void Execute(TsxMoneyOperationRow* ARow) = 0;

protected:
  QUuid FCategoryID;
};

// Deletes the row from its grid.
class TsxMOCmd_DeleteOps : public TsxMOCustomCMD
{
public:
  using TsxMOCustomCMD::TsxMOCustomCMD;
  void Execute(TsxMoneyOperationRow* ARow) override;
};

// Reports the row changed, so that its display data (the category's title) are read again.
class TsxMOCmd_RenameCat : public TsxMOCustomCMD
{
public:
  TsxMOCmd_RenameCat(const QUuid& ACategoryID, const QString& ANewTitle)
    : TsxMOCustomCMD(ACategoryID),
      FNewTitle(ANewTitle)
  {}
  void Execute(TsxMoneyOperationRow* ARow) override;

protected:
  QString FNewTitle;
};

// Renames the tag (the command's ID) in the row's tag list.
class TsxMOCmd_RenameTag : public TsxMOCmd_RenameCat
{
public:
  using TsxMOCmd_RenameCat::TsxMOCmd_RenameCat;
  void Execute(TsxMoneyOperationRow* ARow) override;
};

// Removes the tag (the command's ID) from the row's tag list.
class TsxMOCmd_RemoveTagFromTagList : public TsxMOCustomCMD
{
public:
  using TsxMOCustomCMD::TsxMOCustomCMD;
  void Execute(TsxMoneyOperationRow* ARow) override;
};

// --- processors ----------------------------------------------------------------------------

// Runs the command on every operation row summed into the category row's nodes (the last
// node first). Neither the command nor the category is owned.
class TsxCustomCategoryLinkedOpsProcessor
{
public:
  TsxCustomCategoryLinkedOpsProcessor(TsxMoneyCategoryRow* ACategory, TsxMOCustomCMD* ACmd)
    : FCmd(ACmd),
      FCategory(ACategory)
  {}
  virtual ~TsxCustomCategoryLinkedOpsProcessor() = default;
  TsxCustomCategoryLinkedOpsProcessor(const TsxCustomCategoryLinkedOpsProcessor&) = delete;
  TsxCustomCategoryLinkedOpsProcessor& operator=(const TsxCustomCategoryLinkedOpsProcessor&) = delete;

  // Collects the rows, then runs the command on each that is still there; the number of
  // rows the command ran on.
  int Execute();

protected:
  // Walks the nodes whose operations the processor is about (through WalkNode).
  virtual void CollectNodes();
  // When ANode has summands: its subtracting summands, then its adding ones (each list last
  // first); a summand of an operation row is collected, a summand in the node's child row is
  // walked in turn, anything else is passed over.
  void WalkNode(TsxCustomNode* ANode);

  TsxMOCustomCMD* FCmd;
  TsxMoneyCategoryRow* FCategory;

private:
  struct TsxCollectedRow
  {
    TsxMoneyOperationRow* Row;
    IsxVisualGrid* Grid;
    QUuid OperationID;
  };
  void Collect(TsxMoneyOperationRow* ARow);
  // Whether the grid still lists the row; the row may be gone, so it is only compared.
  static bool StillListed(const TsxCollectedRow& AItem);

  std::vector<TsxCollectedRow> FRows;
  std::unordered_set<const TsxMoneyOperationRow*> FSeenRows;
  std::unordered_set<const TsxCustomNode*> FWalkedNodes;
};

// The operations of one node.
class TsxCustomNodeLinkedOpsProcessor : public TsxCustomCategoryLinkedOpsProcessor
{
public:
  TsxCustomNodeLinkedOpsProcessor(TsxMoneyCategoryRow* ACategory, TsxMOCustomCMD* ACmd, TsxCustomNode* ANode)
    : TsxCustomCategoryLinkedOpsProcessor(ACategory, ACmd),
      FNode(ANode)
  {}

protected:
  void CollectNodes() override;

private:
  TsxCustomNode* FNode;
};

// The operations counted at the child rows of a tag (the counter rows), every node of each.
class TsxTagLinkedOpsProcessor : public TsxCustomCategoryLinkedOpsProcessor
{
public:
  using TsxCustomCategoryLinkedOpsProcessor::TsxCustomCategoryLinkedOpsProcessor;

protected:
  void CollectNodes() override;
};

// The operations of the shown year counted at the child rows of a tag: the node of each
// child (last first) in the tags grid's OpsTotals column.
class TsxTagLinkedOpsCurrentPeriodProcessor : public TsxCustomCategoryLinkedOpsProcessor
{
public:
  TsxTagLinkedOpsCurrentPeriodProcessor(TsxMoneyCategoryRow* ACategory, TsxTagsControlGrid* ATagsControl,
                                        TsxMOCustomCMD* ACmd)
    : TsxCustomCategoryLinkedOpsProcessor(ACategory, ACmd),
      FTagsControl(ATagsControl)
  {}

protected:
  void CollectNodes() override;

private:
  TsxTagsControlGrid* FTagsControl;
};

// --- routines (each makes and frees its command and processor) -----------------------------

void DeleteCategoryRowOperations(TsxCategorizedVisualGrid* AGrid, TsxMoneyCategoryRow* ACategory);
// The operations of the node's row's category summed into that node.
void DeleteNodeOperations(TsxCategorizedVisualGrid* AGrid, TsxCustomNode* ANode);
// DeleteNodeOperations; a failure is logged and raised again with its prefix.
void DeleteCellOperations(TsxCategorizedVisualGrid* APortfolioGrid, TsxCustomNode* ANode);
void RenameCategoryRowOperations(TsxCategorizedVisualGrid* AGrid, TsxMoneyCategoryRow* ACategory,
                                 const QString& ANewTitle);
// For a holding of the portfolio: its operations, then the row itself. Nothing for any other
// row. A failure is logged and raised again with its prefix.
void DeleteAllCategoryOperations(TsxCategorizedVisualGrid* AGrid, const QUuid& ACategoryID);
// For a holding of the portfolio: the new title (at once as the row's title when the user
// added it), then its operations show it. A failure is logged and raised again with its prefix.
void RenameCategory(TsxCategorizedVisualGrid* AGrid, const QUuid& ACategoryID, const QString& ANewTitle);
