/*
 * Gives an action's title and enabled answer from its stored values, each of which its event may
 * change when that event is set, and runs the body only when the action is enabled.
 */
#include "app/sxAction.h"

TsxAction::TsxAction(const QUuid& AID, TsxActionMethodType AMethod, const QString& ATitle)
  : FID(AID),
    FTitle(ATitle),
    FMethod(std::move(AMethod))
{}

QString TsxAction::GetTitle(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  QString title = FTitle;
  if (FOnGetTitle)
    FOnGetTitle(AContext, this, ASubj, title);
  return title;
}

bool TsxAction::GetEnabled(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  bool enabled = FEnabled;
  if (FOnGetEnabled)
    FOnGetEnabled(AContext, this, ASubj, enabled);
  return enabled;
}

bool TsxAction::Perform(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  // Going through GetEnabled lets OnGetEnabled keep the body from running.
  const bool enabled = GetEnabled(AContext, ASubj);
  // an action made without a body does nothing
  if (enabled && FMethod)
    FMethod(AContext, this, ASubj);
  return enabled;
}
