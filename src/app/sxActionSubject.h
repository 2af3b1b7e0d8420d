#pragma once
// Grid cells and columns as action subjects. A cell stands for the category row it lies in
// (or that row's parent); a column stands for a pseudo-entity of its own.
//
// IsxActionNode, IsxActionRow and IsxActionCol are what the wrappers use of the grid's
// node, row and column interfaces, named as the grid names them. The grid library cannot
// see this one, so at the call sites the grid's objects come in through adapters; the
// grid's own interfaces can replace these three without touching the wrappers' logic.

#include "app/sxActionIntf.h"

class IsxActionRow
{
public:
  virtual ~IsxActionRow() = default;
  // The parent row; null for a top-level row.
  virtual IsxActionRow* GetParentRow() const = 0;
};

class IsxActionNode
{
public:
  virtual ~IsxActionNode() = default;
  // The row the cell lies in.
  virtual IsxActionRow* Row() const = 0;
};

class IsxActionCol
{
public:
  virtual ~IsxActionCol() = default;
  virtual QString Title() const = 0;
  // The grid the column belongs to.
  virtual QObject* GetOwnerGrid() const = 0;
};

// A cell as a subject. The subject is the cell's row when that row is an action subject,
// else the row's parent row, which must be one.
class TsxActionSubjectNode : public IsxActionSubject
{
public:
  // Raises "Некорректный источник действия" when neither row is an action subject.
  explicit TsxActionSubjectNode(IsxActionNode* ANode);

  std::shared_ptr<IsxEntity> GetEntity() override { return FSubject->GetEntity(); }

  IsxActionNode* Node() const { return FNode; }
  // The row (or parent row) the cell stands for.
  IsxActionSubject* Subject() const { return FSubject; }

  // The node a subject answers as: the wrapped node of a cell subject, else null. This is
  // how repositories recognise a cell.
  static IsxActionNode* AsNode(IsxActionSubject* ASubj);

private:
  // both belong to the grid, which outlives the menu
  IsxActionNode* FNode;
  IsxActionSubject* FSubject = nullptr;
};

// A grid column as a pseudo-entity: the all-zero ID, the column's title, no parent; a change
// notice does nothing. It is its own entity. Made only through Create (GetEntity hands out
// a share of it).
class TsxEntityColumn : public IsxEntity, public IsxActionSubject, public std::enable_shared_from_this<TsxEntityColumn>
{
  struct TsxKey
  {
    explicit TsxKey() = default;
  };

public:
  static std::shared_ptr<TsxEntityColumn> Create(IsxActionCol* ACol);
  TsxEntityColumn(TsxKey, IsxActionCol* ACol) : FCol(ACol) {}

  QUuid GetID() const override { return QUuid(); }
  QString GetTitle() const override;
  std::shared_ptr<IsxEntity> GetParentEntity() const override { return nullptr; }
  IsxEntityProperties* GetProperties() const override { return nullptr; }
  std::shared_ptr<IsxEntityRepository> GetRepository() const override { return nullptr; }
  void SetEntityPropertiesChanged(const void*) override {}

  std::shared_ptr<IsxEntity> GetEntity() override { return shared_from_this(); }

  IsxActionCol* Col() const { return FCol; }

private:
  IsxActionCol* FCol;
};

// A column as a subject; its entity is a TsxEntityColumn over the column.
class TsxActionSubjectColumn : public IsxActionSubject
{
public:
  explicit TsxActionSubjectColumn(IsxActionCol* ACol);

  std::shared_ptr<IsxEntity> GetEntity() override { return FSubject->GetEntity(); }

  IsxActionCol* Col() const { return FCol; }

  // The column a subject answers as: the wrapped column of a column subject, else null.
  static IsxActionCol* AsCol(IsxActionSubject* ASubj);

private:
  IsxActionCol* FCol;
  std::shared_ptr<TsxEntityColumn> FSubject;
};
