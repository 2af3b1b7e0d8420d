#include "app/sxCustomActions.h"

#include "app/sxActionCommands.h"
#include "core/sxNotificatorClass.h"

TsxActionMiddlewareAdapter::TsxActionMiddlewareAdapter(TsxActionMethodAdapterType AHandleMethod)
  : FHandleMethod(std::move(AHandleMethod))
{}

void TsxActionMiddlewareAdapter::HandleAction(IsxActionContext* AContext, IsxAction* AAction,
                                              const TsxActionMethodType& ANext, IsxActionSubject* ASubj)
{
  if (FHandleMethod)
    FHandleMethod(AContext, AAction, ANext, ASubj);
  else if (ANext)
    ANext(AContext, AAction, ASubj);
}

TsxCustomActions::TsxCustomActions(QObject* AOwner)
  : FOwner(AOwner),
    FOnGetActionIsEnabled(std::make_shared<TsxActionGetEnabledEvent>())
{}

void TsxCustomActions::init()
{
  Creating();
}

void TsxCustomActions::Creating()
{
  FActionMiddleware.clear();
  // The selection step: marks the chosen item of the context's menu, then runs the body.
  FActionMiddleware.push_back([](const TsxActionMethodType& ABody) -> TsxActionMethodType {
    return [ABody](IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj) {
      if (AContext)
        if (const std::shared_ptr<IsxActionMenu> menu = AContext->GetMenu())
          menu->SetMenuItemSelected();
      if (ABody)
        ABody(AContext, AAction, ASubj);
    };
  });
}

const TsxActionMethodHandleMethod& TsxCustomActions::LastStep()
{
  // a repository made without Make gets its seed on first use
  if (FActionMiddleware.empty())
    Creating();
  return FActionMiddleware.back();
}

TsxCustomActions& TsxCustomActions::UseMiddleware(std::shared_ptr<IsxActionMiddleware> AMiddleware)
{
  if (!AMiddleware)
    return *this;
  // The step captures the one before it rather than the repository, so an action keeps
  // working while anyone holds it. The inner body is built anew on every run.
  TsxActionMethodHandleMethod previous = LastStep();
  FActionMiddleware.push_back([previous, AMiddleware](const TsxActionMethodType& ABody) -> TsxActionMethodType {
    return [previous, AMiddleware, ABody](IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj) {
      const TsxActionMethodType inner = previous(ABody);
      AMiddleware->HandleAction(AContext, AAction, inner, ASubj);
    };
  });
  return *this;
}

std::shared_ptr<TsxAction> TsxCustomActions::CreateNewAction(const QUuid& AID, const QString& ATitle,
                                                             TsxActionGetTitleEvent AOnGetTitle,
                                                             TsxActionMethodType AMethod)
{
  TsxActionMethodType wrapped = LastStep()(AMethod);
  std::shared_ptr<TsxAction> action;
  if (AID == cmdDelete)
    action = std::make_shared<TsxDangerousAction>(AID, std::move(wrapped), ATitle);
  else
    action = std::make_shared<TsxAction>(AID, std::move(wrapped), ATitle);
  action->SetOnGetTitle(std::move(AOnGetTitle));
  action->SetOnGetEnabled([rule = FOnGetActionIsEnabled](IsxActionContext* AContext, IsxAction* AAction,
                                                         IsxActionSubject* ASubj, bool& AEnabled) {
    if (*rule)
      (*rule)(AContext, AAction, ASubj, AEnabled);
  });
  return action;
}

TsxCustomActions::TsxUpdateDataSection::TsxUpdateDataSection(TsxCustomActions& ARepository) : FRepository(ARepository)
{
  if (FRepository.FOnBeginUpdateData)
    FRepository.FOnBeginUpdateData(&FRepository);
}

TsxCustomActions::TsxUpdateDataSection::~TsxUpdateDataSection()
{
  // Destructors never throw: a failing end handler is logged and the section ends anyway.
  try {
    if (FRepository.FOnEndUpdateData)
      FRepository.FOnEndUpdateData(&FRepository);
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("EndUpdateData: "));
  } catch (...) {
  }
}
