#pragma once
// The small action repositories of the cell, backup and column menus:
//  - the operations of a summed cell ("Изменить", "Удалить") for operation nodes;
//  - a backup row of the backups tab ("Восстановить", "Удалить");
//  - a period column header of the money control ("Автоширина", "Автоширина для всех",
//    "Такая же ширина для всех").
// Menus list actions in reverse order of adding, so each list adds its first item last.

#include "app/sxActionSubject.h"
#include "app/sxActionsMenu.h"
#include "app/sxAppManagerAggregated.h"
#include "app/sxCustomActions.h"
#include "money/sxCustomMoneyOperationsGrid.h"

#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QStringList>

class TsxActionList;
class TsxCustomCol;
class TsxCustomNode;
class TsxCustomRow;

// A listed backup as a subject: the name of its folder in the backup storage.
class IsxBackup
{
public:
  virtual ~IsxBackup() = default;
  virtual QString BackupName() const = 0;
};

// A backup named by its folder, as the subject of the backup menu.
class TsxBackupSubject : public IsxActionSubject, public IsxBackup
{
public:
  explicit TsxBackupSubject(QString AName) : FName(std::move(AName)) {}
  std::shared_ptr<IsxEntity> GetEntity() override { return nullptr; }
  QString BackupName() const override { return FName; }

private:
  QString FName;
};

// A grid column as an action column: its title, its grid, and the column itself for the
// actions that size it.
class TsxActionGridCol : public IsxActionCol
{
public:
  explicit TsxActionGridCol(TsxCustomCol* ACol) : FCol(ACol) {}
  QString Title() const override;
  QObject* GetOwnerGrid() const override;
  TsxCustomCol* Col() const { return FCol; }

private:
  // belongs to the grid, which outlives the menu
  TsxCustomCol* FCol;
};

// A grid row as an action row; the subject variant forwards to the row it stands for.
class TsxGridActionRow : public IsxActionRow
{
public:
  explicit TsxGridActionRow(TsxCustomRow* ARow) : FRow(ARow) {}
  IsxActionRow* GetParentRow() const override { return FParent.get(); }
  TsxCustomRow* Row() const { return FRow; }
  // The adapter for ARow: a subject when the row is one; null for no row.
  static std::unique_ptr<TsxGridActionRow> For(TsxCustomRow* ARow);

private:
  TsxCustomRow* FRow;
  std::unique_ptr<TsxGridActionRow> FParent;
};

class TsxGridActionSubjectRow : public TsxGridActionRow, public IsxActionSubject
{
public:
  TsxGridActionSubjectRow(TsxCustomRow* ARow, IsxActionSubject* ASubject) : TsxGridActionRow(ARow), FSubject(ASubject) {}
  std::shared_ptr<IsxEntity> GetEntity() override { return FSubject->GetEntity(); }

private:
  IsxActionSubject* FSubject;
};

// A grid node as an action node, with its row (and the row's parent) adapted.
class TsxGridActionNode : public IsxActionNode
{
public:
  TsxGridActionNode(QObject* AGrid, TsxCustomNode* ANode, int ACol, int ARow);
  IsxActionRow* Row() const override { return FRow.get(); }
  TsxCustomNode* Node() const { return FNode; }
  QObject* Grid() const { return FGrid; }
  int ColIndex() const { return FCol; }
  int RowIndex() const { return FRowIndex; }

  // The grid node of a cell subject; null for any other subject.
  static TsxGridActionNode* Of(IsxActionSubject* ASubj);

private:
  QObject* FGrid;
  TsxCustomNode* FNode;
  int FCol;
  int FRowIndex;
  std::unique_ptr<TsxGridActionRow> FRow;
};

class TsxOperationsPopupListActions : public TsxCustomActions
{
public:
  using TsxCustomActions::TsxCustomActions;

  void SetupActionList() override;
  // The default list for a cell (a node subject); none for anything else.
  std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext* AContext, IsxActionSubject* ASubj) override;

  void SetOnEditOp(TsxAppCommandResultMethod AEvent) { FOnEditOp = std::move(AEvent); }
  void SetOnDeleteOp(TsxAppCommandResultMethod AEvent) { FOnDeleteOp = std::move(AEvent); }

protected:
  void Creating() override;

private:
  void EditOp(IsxActionContext* AContext, IsxActionSubject* ASubj);
  void DeleteOp(IsxActionContext* AContext, IsxActionSubject* ASubj);

  std::shared_ptr<TsxActionList> FDefaultActions;
  std::shared_ptr<TsxAction> FEditOp;
  std::shared_ptr<TsxAction> FDeleteOp;
  TsxAppCommandResultMethod FOnEditOp;
  TsxAppCommandResultMethod FOnDeleteOp;
};

class TsxBackupActions : public TsxCustomActions
{
public:
  // The repository that raised it and the backup's folder name.
  using TsxBackupEvent = std::function<void(QObject* ASender, const QString& ABackupName)>;

  using TsxCustomActions::TsxCustomActions;

  void SetupActionList() override;
  // The default list for a backup; none for anything else.
  std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext* AContext, IsxActionSubject* ASubj) override;

  void SetOnRestoreBackup(TsxBackupEvent AEvent) { FOnRestoreBackup = std::move(AEvent); }
  void SetOnRemoveBackup(TsxBackupEvent AEvent) { FOnRemoveBackup = std::move(AEvent); }

protected:
  void Creating() override;

private:
  void RestoreBackup(IsxActionSubject* ASubj);
  void RemoveBackup(IsxActionSubject* ASubj);

  std::shared_ptr<TsxActionList> FDefaultActions;
  std::shared_ptr<TsxAction> FRestoreBackup;
  std::shared_ptr<TsxAction> FRemoveBackup;
  TsxBackupEvent FOnRestoreBackup;
  TsxBackupEvent FOnRemoveBackup;
};

class TsxPeriodColumnsPopupListActions : public TsxCustomActions
{
public:
  using TsxCustomActions::TsxCustomActions;

  void SetupActionList() override;
  // Always the default list.
  std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext* AContext, IsxActionSubject* ASubj) override;

  // Every period column of the grid, plan then fact of each period from the last period
  // down, gets AWidth; a width of 0 or less fits each to its values. Only a grid with the
  // money control's columns and a period controller; anything else is left as it is.
  static void SetPeriodColumnsWidth(QObject* AGrid, int AWidth);

private:
  std::shared_ptr<TsxActionList> FDefaultActions;
  std::shared_ptr<TsxAction> FAutosizeColumn;
  std::shared_ptr<TsxAction> FAutosizeAllColumn;
  std::shared_ptr<TsxAction> FResizeAllToCurrent;
};

// The grid inside the operations pop-up list: one row per operation behind a cell, showing
// its date, its sum and what tells it apart. Double click edits an operation, the stop button deletes it; both go
// through the operations editing the manager attaches.
class TsxFlatOperationsList : public TsxCustomMoneyOperationsGrid, public IsxOperationsEditor
{
public:
  explicit TsxFlatOperationsList(QWidget* AParent = nullptr) : TsxCustomMoneyOperationsGrid(AParent) {}
  const char* className() const override { return "TsxFlatOperationsList"; }

  // Always the first period; it cannot be set.
  int ActivePeriodIndex() const override { return 1; }
  void SetActivePeriodIndex(int) override {}
  // Every category adds.
  int GetCategoryAggregationKind(TsxCustomRow*) override { return static_cast<int>(TsxValueAggregation::vaAdd); }

  // The width of the date column: a day and the month's short name.
  static constexpr int cDateWidth = 56;

  // Only the date and the sum ("Сумма") are shown.
  void SetDefaultStruct() override;

  // Adds a row for the operation.
  void AddOperationRow(const TsxMoneyOperationInfo& AInfo);
  // The rows say what tells them apart (their category, the part of their operation that
  // counts, their comment) in a column of their own (the comment column), shown only while
  // some row does; ANotes are those texts.
  void ShowParts(const QStringList& ANotes);

  void SetOnInsertOperation(TsxOperationEditorEvent AEvent) override;
  void SetOnEditOperation(TsxOperationEditorEvent AEvent) override;
  void SetOnDeleteOperation(TsxOperationEditorEvent AEvent) override;

  // The row's operation is asked for editing (a double click on it). Answers whether it was.
  bool OpenOperationAt(int ARow);
  // The row's operation is asked for deleting (a click on its stop button); only the left
  // button deletes. Answers whether it was.
  bool DeleteOperationAt(int ARow, Qt::MouseButton AMouseButton);

  // Marks the chosen item of the menu before an operation is edited or deleted; what it
  // answers is held until the request returns (the menu keeps this grid meanwhile).
  void SetOnItemChosen(std::function<std::shared_ptr<void>()> AEvent) { FOnItemChosen = std::move(AEvent); }

protected:
  void DoNodeDblClick(int ACol, int ARow) override;

private:
  std::function<std::shared_ptr<void>()> FOnItemChosen;
};

// The menu a long press on a summed cell opens: the operations behind the cell in a flat
// grid, placed under the cell with its right edge on the cell's.
class TsxOperationsPopupList : public TsxActionsMenu
{
public:
  using TsxActionsMenu::TsxActionsMenu;
  ~TsxOperationsPopupList() override;

  TsxFlatOperationsList* OperationsGrid() const { return FOperationsGrid.data(); }

  // One operation behind a figure and the part of it that counts there: a loan repayment
  // counts in the expenses with its interest only.
  struct TsxListedOperation
  {
    TsxMoneyOperationRow* Row = nullptr;
    // The summand's value with the sign it takes in the figure.
    double Sum = 0;
    // What the part is ("Проценты") when it is not the operation's own sum; empty otherwise.
    QString Part;
    // The title of the row whose figure sums the operation (its category), and the
    // operation's comment.
    QString Category;
    QString Comment;
  };
  // What a row of the list says beside its date and sum, so that rows of one day tell apart:
  // the category where the figure sums more than one (AManyCategories), the part, the comment.
  static QString RowNote(const TsxListedOperation& AOperation, bool AManyCategories);
  // The operations that the source node sums, in date order (those of one day as they are
  // summed): nested sums are walked, rows that hold other rows (plans with facts) are passed
  // over.
  static void CollectOperations(TsxCustomNode* ASource, std::vector<TsxListedOperation>& AOperations);

  // The size the grid's content takes: the laid-out grid's content and a pixel.
  QSize ContentSize() const;
  // The list's vertical scroll bar, shown while the list is taller than the room it has.
  QScrollBar* VertScrollBar() const { return FVertBar.data(); }

protected:
  void SetCell(int ACol, int ARow) override;
  void UpdateLayout() override;
  void BeforeShow() override;
  void AfterShow() override;
  QPoint PlaceAt(const QRect& ARect) override;
  // The list hangs under the cell whose bottom right corner is (X, Y).
  QPoint ShowPlace(int X, int Y) override;
  void AddItemControl(const std::shared_ptr<IsxAction>&) override {}

private:
  static void CollectSummands(TsxCustomNode* ASource, double ASign, std::vector<TsxListedOperation>& AOperations);
  void EnsureOperationsGrid();
  // Where the window goes for the cell ACell (in screen pixels): under it, inside the screen.
  QRect Placement(const QRect& ACell) const;
  QPointer<TsxFlatOperationsList> FOperationsGrid;
  QPointer<QScrollBar> FVertBar;
  bool FGridUpdating = false;
};
