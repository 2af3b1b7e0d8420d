/*
 * Wraps grid cells and columns as action subjects. A cell resolves once, at construction, to the
 * action subject of its row or parent row. A column gets a pseudo-entity of its own, and the
 * static helpers recover the wrapped node or column from a subject.
 */
#include "app/sxActionSubject.h"

#include "core/sxNotificatorClass.h"

namespace {

IsxActionSubject* asSubject(IsxActionRow* ARow)
{
  // A cross-cast: the row object must also derive from IsxActionSubject; a null row answers null.
  return dynamic_cast<IsxActionSubject*>(ARow);
}

} // namespace

TsxActionSubjectNode::TsxActionSubjectNode(IsxActionNode* ANode) : FNode(ANode)
{
  if (IsxActionRow* row = FNode ? FNode->Row() : nullptr) {
    FSubject = asSubject(row);
    if (!FSubject)
      FSubject = asSubject(row->GetParentRow());
  }
  if (!FSubject)
    sxNotificator::Error(QStringLiteral("Некорректный источник действия"));
}

IsxActionNode* TsxActionSubjectNode::AsNode(IsxActionSubject* ASubj)
{
  const auto* subject = dynamic_cast<TsxActionSubjectNode*>(ASubj);
  return subject ? subject->Node() : nullptr;
}

std::shared_ptr<TsxEntityColumn> TsxEntityColumn::Create(IsxActionCol* ACol)
{
  // The key type is private, so only Create can construct an instance, and each one is owned by a
  // shared_ptr, as GetEntity's shared_from_this needs.
  return std::make_shared<TsxEntityColumn>(TsxKey(), ACol);
}

QString TsxEntityColumn::GetTitle() const
{
  // A column subject made over a null column has an empty title.
  return FCol ? FCol->Title() : QString();
}

TsxActionSubjectColumn::TsxActionSubjectColumn(IsxActionCol* ACol) : FCol(ACol), FSubject(TsxEntityColumn::Create(ACol))
{}

IsxActionCol* TsxActionSubjectColumn::AsCol(IsxActionSubject* ASubj)
{
  const auto* subject = dynamic_cast<TsxActionSubjectColumn*>(ASubj);
  return subject ? subject->Col() : nullptr;
}
