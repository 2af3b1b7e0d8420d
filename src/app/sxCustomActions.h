#pragma once
// The base of every action repository. A repository makes its actions through
// CreateNewAction, which wraps each body in the repository's middleware chain:
//
//   enabled test -> middleware added last -> ... -> middleware added first
//                -> the chosen menu item is marked -> the action's own body
//
// Each middleware decides whether the rest of the chain runs. Middleware added after an
// action was made does not reach that action, so repositories make their actions in
// SetupActionList, which their owner calls once the middleware is in place.
//
// Repositories are made with Make<T>(...), which runs the construction hooks.

#include "app/sxAction.h"

#include <QObject>
#include <QPointer>
#include <vector>

// A middleware made from a plain body.
class TsxActionMiddlewareAdapter : public IsxActionMiddleware
{
public:
  explicit TsxActionMiddlewareAdapter(TsxActionMethodAdapterType AHandleMethod);

  // Calls the stored body with the same arguments; without a body, lets ANext run.
  void HandleAction(IsxActionContext* AContext, IsxAction* AAction, const TsxActionMethodType& ANext,
                    IsxActionSubject* ASubj) override;

private:
  TsxActionMethodAdapterType FHandleMethod;
};

class TsxCustomActions : public IsxActionRepository
{
public:
  using TsxUpdateDataEvent = std::function<void(TsxCustomActions* ASender)>;

  template <typename T, typename... TArgs>
  static std::unique_ptr<T> Make(TArgs&&... AArgs)
  {
    auto repository = std::make_unique<T>(std::forward<TArgs>(AArgs)...);
    repository->init();
    return repository;
  }

  // AOwner: the grid the repository works on; may be null.
  explicit TsxCustomActions(QObject* AOwner);
  // Runs the construction hooks (Creating); Make calls it.
  void init();

  // Creates the repository's actions and lists; nothing in the base.
  void SetupActionList() override {}
  std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext* AContext, IsxActionSubject* ASubj) override = 0;

  // Appends a step that hands the body to AMiddleware; a null middleware changes nothing.
  // Answers the repository, so calls chain.
  TsxCustomActions& UseMiddleware(std::shared_ptr<IsxActionMiddleware> AMiddleware);

  QObject* Owner() const { return FOwner.data(); }

  // The enabled rule of every action the repository makes; read at each ask, so it may be
  // set after the actions were made.
  const TsxActionGetEnabledEvent& OnGetActionIsEnabled() const { return *FOnGetActionIsEnabled; }
  void SetOnGetActionIsEnabled(TsxActionGetEnabledEvent AEvent) { *FOnGetActionIsEnabled = std::move(AEvent); }
  // Raised around data changes of actions that touch many operations.
  void SetOnBeginUpdateData(TsxUpdateDataEvent AEvent) { FOnBeginUpdateData = std::move(AEvent); }
  void SetOnEndUpdateData(TsxUpdateDataEvent AEvent) { FOnEndUpdateData = std::move(AEvent); }

protected:
  // Seeds the middleware chain with the step that marks the chosen menu item.
  virtual void Creating();
  // An action (a dangerous one for cmdDelete) whose body is AMethod wrapped in the chain as it
  // is now, with the title event AOnGetTitle (may be empty) and the repository's enabled rule.
  // The caller keeps it.
  virtual std::shared_ptr<TsxAction> CreateNewAction(const QUuid& AID, const QString& ATitle,
                                                     TsxActionGetTitleEvent AOnGetTitle, TsxActionMethodType AMethod);

  // Raises the begin-update event now and the end-update event when it goes out of scope,
  // also when the data change fails.
  class TsxUpdateDataSection
  {
  public:
    explicit TsxUpdateDataSection(TsxCustomActions& ARepository);
    ~TsxUpdateDataSection();
    TsxUpdateDataSection(const TsxUpdateDataSection&) = delete;
    TsxUpdateDataSection& operator=(const TsxUpdateDataSection&) = delete;

  private:
    TsxCustomActions& FRepository;
  };

private:
  const TsxActionMethodHandleMethod& LastStep();

  QPointer<QObject> FOwner;
  // the steps in the order of adding; never empty once made
  std::vector<TsxActionMethodHandleMethod> FActionMiddleware;
  // shared with the enabled rule of every action made here, so actions never outlive it
  std::shared_ptr<TsxActionGetEnabledEvent> FOnGetActionIsEnabled;
  TsxUpdateDataEvent FOnBeginUpdateData;
  TsxUpdateDataEvent FOnEndUpdateData;
};
