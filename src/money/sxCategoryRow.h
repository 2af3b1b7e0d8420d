#pragma once
// The row every money grid stands on: an income or expense category, a group, an account or
// holding, a tag or an operation. It carries a ":"-joined appointment code that starts with
// its parent's, a cached name path ("Food: Dairy"), links to the rows of other grids that
// stand for the same category, the type of operations it takes, and a counter of the
// operations and rows that refer to it.

#include "core/sxCommonTypes.h"
#include "grid/sxTreeRow.h"
#include "money/sxMoneyRowKind.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <atomic>
#include <cstddef>
#include <memory>

// The kind of any row: mrkNone for a row that is no category row.
TsxMoneyRowKind sxMoneyRowKindOf(const TsxCustomRow* ARow);

class TsxCategoryRow : public TsxVariableRenderRow
{
public:
  TsxCategoryRow();
  ~TsxCategoryRow() override;

  // The exact class name: the kind of category a top-level row stands for, and the name
  // under which the loaders find the row class.
  virtual const char* className() const { return "TsxCategoryRow"; }
  // What the row stands for; the classes that the grids and the entity factory tell apart
  // answer their own kind.
  virtual TsxMoneyRowKind RowKind() const { return TsxMoneyRowKind::mrkCategory; }

  // Second construction step. Under a category row with a code, a code that does not start
  // with the parent's code and ":" (ignoring case) gets it put in front.
  void init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment, TsxCustomRow* AParentRow) override;
  // Second construction step of a top-level row whose code is AParentAppointment's code,
  // ":" and AAppointment's code, titled with AAppointment's title.
  void initUnder(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment,
                 const TsxAppointment* AParentAppointment);

  // --- appointment codes ---
  // The row's code (the appointment's).
  QByteArray ChildAppointmentsCode() const { return Appointment(); }
  // The code before its last ":"; the whole code when it holds no ":".
  QByteArray ParentAppointmentCode() const;

  // --- name paths ---
  // The titles from below the top-most row down to this row, joined by ": "; empty for a
  // top-level row. Cached until a title or a parent on the way changes.
  QString NamePath();
  // The same with the top-most row's title in front.
  QString NamePathTillTopMost();

  // --- linked categories (rows of other grids; not owned) ---
  // Links both rows; a pair already linked stays as it is.
  void LinkedCategory(TsxCategoryRow* ARow);
  // Removes ARow from this row's list only (the half of an unlink that the other row does
  // when this one goes).
  void UnLinkCategory(TsxCategoryRow* ARow);
  TsxCategoryRow* GetLinkedCategoryByIndex(int AIndex) const;
  TsxCategoryRow* GetLinkedCategoryByID(const QUuid& AID) const;
  int LinkedCategoryCount() const;
  // The last linked row with the operations type, else the parent's answer.
  TsxCategoryRow* GetLinkedCategoryByOpType(TsxMoneyOperationType AOpType) const;
  // The same among the linked rows of AOwnerGrid.
  TsxCategoryRow* GetLinkedCategoryByOpTypeAndOwner(TsxMoneyOperationType AOpType,
                                                    const IsxVisualGrid* AOwnerGrid) const;
  // The last direct child that is linked to the row with the ID; null when none.
  TsxCategoryRow* RowByLinkedCategoryID(const QUuid& AID) const;

  // --- operations type and parent ---
  // The own type, or the parent category's when the own one is unknown.
  TsxMoneyOperationType OperationsType() const;
  void SetOperationsType(TsxMoneyOperationType AValue) { FCategoryOperationsType = AValue; }
  TsxCategoryRow* ParentCategory() const;
  void SetParentCategory(TsxCategoryRow* AValue);

  // --- sort key and default child ---
  int InternalIndex() const { return FInternalIndex; }
  void SetInternalIndex(int AValue) { FInternalIndex = AValue; }
  TsxVisualRow* DefaultItem() const { return FExtras ? FExtras->DefaultItem : nullptr; }
  void SetDefaultItem(TsxVisualRow* AValue);

  // --- references to the category (operations, rows); safe from any thread ---
  void InternalLinksInc() { ++FInternalLinks; }
  // Never goes below 0.
  void InternalLinksDec();
  void InternalLinksCounterClear() { FInternalLinks = 0; }
  int InternalLinksCount() const { return FInternalLinks.load(); }

  // Both halves of every link agree and the list holds no row twice.
  bool valid() const;

  void TitleChanged() override;
  void ParentRowChanged(TsxTreeRow* AOldParentRow) override;

protected:
  // Runs on the row that got a new link, with the row it was linked to; empty here.
  virtual void CategoryLinked(TsxCategoryRow* /*ALinkedRow*/) {}

  // Empties the name-path cache of the row and of every row below it that has one.
  void ResetNamePath();

private:
  // What the rows of the category grids use and an operation row hardly ever does: one
  // record, made when the first of them is given (a big operations list holds 150,000 rows,
  // and the pool hands rows out in steps of 16 bytes).
  // From the node block pool, as the operation rows' rare parts.
  struct TsxCategoryExtras : TsxPoolAllocated
  {
    TsxVisualRow* DefaultItem = nullptr;
    // Rows of other grids linked to this one, made on the first link
    std::unique_ptr<TsxListOfRows> LinkedCategories;
    // Name-path cache
    QString HierarchyTitle;
    bool HierarchyTitleValid = false;
  };
  TsxCategoryExtras& Extras();
  bool HierarchyTitleValid() const { return FExtras && FExtras->HierarchyTitleValid; }
  const TsxListOfRows* LinkedCategories() const { return FExtras ? FExtras->LinkedCategories.get() : nullptr; }

  QString InternalPath();
  void AppendLink(TsxCategoryRow* ARow);

  // (The byte first, where the tree row leaves room, then the two counters side by side:
  // the row packs into fewer of the pool's 16-byte steps.)
  TsxMoneyOperationType FCategoryOperationsType = TsxMoneyOperationType::mtpUnknown;
  // Sort key, for descendants and sorters
  int FInternalIndex = 0;
  // References from operations and rows
  std::atomic<int> FInternalLinks{0};
  std::unique_ptr<TsxCategoryExtras> FExtras;
};
