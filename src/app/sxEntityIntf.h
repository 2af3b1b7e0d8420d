#pragma once
// An entity: the identity behind a category, account, tag or any other thing a row of a
// grid stands for. Actions reach it through their subject (IsxActionSubject::GetEntity).
//
// Only the part that needs no entity classes is declared here. The entity's properties and
// its repository join this interface together with the money library's entity classes; the
// declaration then moves below that library so that its rows can carry entities.

#include <QString>
#include <QUuid>
#include <memory>

class QObject;

class IsxEntity
{
public:
  virtual ~IsxEntity() = default;

  virtual QUuid ID() const = 0;
  virtual QString Title() const = 0;
  // The entity this one belongs to; empty for a top-level entity.
  virtual std::shared_ptr<IsxEntity> ParentEntity() const = 0;
  // Tells the entity that its properties were changed by ASender (a control, may be null).
  virtual void PropertiesChanged(QObject* ASender) = 0;
};
