#pragma once
// An action: an ID, a stored title, an enabled rule and a body. The title and the enabled
// answer may be refined per call by two events, so one action serves every subject.

#include "app/sxActionIntf.h"

class TsxAction : public IsxAction
{
public:
  // Enabled, with no events.
  TsxAction(const QUuid& AID, TsxActionMethodType AMethod, const QString& ATitle);

  QUuid ID() const override { return FID; }
  // The stored title, then OnGetTitle when set, which may change it.
  QString GetTitle(IsxActionContext* AContext, IsxActionSubject* ASubj) override;
  // The action's own flag, then OnGetEnabled when set, which may change it.
  bool GetEnabled(IsxActionContext* AContext, IsxActionSubject* ASubj) override;
  // Asks GetEnabled; when enabled runs the body with this action. Answers the enabled answer.
  // Whatever the body raises travels on to the caller unchanged.
  bool Perform(IsxActionContext* AContext, IsxActionSubject* ASubj) override;

  const QString& StoredTitle() const { return FTitle; }
  void SetStoredTitle(const QString& ATitle) { FTitle = ATitle; }

  const TsxActionGetTitleEvent& OnGetTitle() const { return FOnGetTitle; }
  void SetOnGetTitle(TsxActionGetTitleEvent AEvent) { FOnGetTitle = std::move(AEvent); }
  const TsxActionGetEnabledEvent& OnGetEnabled() const { return FOnGetEnabled; }
  void SetOnGetEnabled(TsxActionGetEnabledEvent AEvent) { FOnGetEnabled = std::move(AEvent); }

private:
  // identity and what the action shows
  QUuid FID;
  QString FTitle;
  bool FEnabled = true;
  // the body, already wrapped in the middleware chain by the repository that made it
  TsxActionMethodType FMethod;
  // per-call refinements of the title and the enabled answer
  TsxActionGetTitleEvent FOnGetTitle;
  TsxActionGetEnabledEvent FOnGetEnabled;
};

// An action that destroys data (deleting the subject).
class TsxDangerousAction : public TsxAction, public IsxDangerousAction
{
public:
  using TsxAction::TsxAction;
};
