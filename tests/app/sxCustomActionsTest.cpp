/*
 * Tests how a custom action repository wraps each action it creates in the middleware chain it
 * holds at that moment. The fixture adds a confirm step and then a permit step; each writes its
 * name to one log and calls the next step only while its flag allows. The context's menu writes
 * "mark" and the action body writes "body", so the log shows the order of the whole run. The body
 * also checks that it received the same context, action and subject that were passed to Perform.
 * Further tests cover the enabled check, an action outliving its repository, the update-data
 * section, the adapter without a body and the menu builder.
 */
#include "app/sxActionCommands.h"
#include "app/sxActionContext.h"
#include "app/sxActionList.h"
#include "app/sxActionMenuBuilder.h"
#include "app/sxCustomActions.h"
#include "core/sxExceptions.h"

#include <gtest/gtest.h>

namespace {

// A menu that writes "mark" into the run log when its chosen item is marked.
class TsxLoggingMenu : public IsxActionMenu
{
public:
  // Holds a reference to the fixture's log, so the log must outlive the menu. Only
  // SetMenuItemSelected writes to it, and every other override does nothing.
  explicit TsxLoggingMenu(QStringList& ALog) : FLog(ALog) {}
  IsxActionSubject* Subject() const override { return nullptr; }
  void BindToNode(QObject*, int, int) override {}
  void AddMenuItem(const std::shared_ptr<IsxAction>&) override {}
  // The expected logs put "mark" after every middleware and before "body", so this runs only when
  // the whole chain has let the action through.
  void SetMenuItemSelected() override { FLog.append(QStringLiteral("mark")); }
  QRect BoundsRect() const override { return {}; }
  void SetBoundsRect(const QRect&) override {}
  void ShowAt(int, int) override {}

private:
  QStringList& FLog;
};

// A subject with no entity. Only its address matters: the body and the enabled handler compare the
// pointer they receive against it.
class TsxPlainSubject : public IsxActionSubject
{
public:
  std::shared_ptr<IsxEntity> GetEntity() override { return nullptr; }
};

// Opens the protected CreateNewAction and TsxUpdateDataSection to the tests. GetActionsFor answers
// whatever List the test sets, so the builder test can offer a present or a null list.
class TsxTestActions : public TsxCustomActions
{
public:
  using TsxCustomActions::CreateNewAction;
  using TsxCustomActions::TsxCustomActions;
  using TsxCustomActions::TsxUpdateDataSection;

  std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext*, IsxActionSubject*) override { return List; }

  std::shared_ptr<IsxActionList> List;
};

// A repository whose owner put the governor's two checks in place, confirm first and then
// permit, as the command service does; every step writes its name into one run log.
class MiddlewareChainTest : public testing::Test
{
protected:
  // Confirm is added before permit, yet every expected log starts with "permit", so the middleware
  // added last runs outermost. The menu is set before any action runs, so each Perform can mark
  // it.
  void SetUp() override
  {
    repository = TsxCustomActions::Make<TsxTestActions>(nullptr);
    context.SetMenu(std::make_shared<TsxLoggingMenu>(log));
    repository->UseMiddleware(step(QStringLiteral("confirm"), confirmAllows))
      .UseMiddleware(step(QStringLiteral("permit"), permitAllows));
  }

  // AAllows is captured by reference, so a test can flip a fixture flag between runs and the same
  // middleware obeys the new value. When the flag is false, ANext is skipped and nothing later in
  // the chain runs, neither the mark nor the body.
  std::shared_ptr<IsxActionMiddleware> step(const QString& AName, bool& AAllows)
  {
    return std::make_shared<TsxActionMiddlewareAdapter>(
      [this, AName, &AAllows](IsxActionContext* AContext, IsxAction* AAction, const TsxActionMethodType& ANext,
                              IsxActionSubject* ASubj) {
        log.append(AName);
        if (AAllows)
          ANext(AContext, AAction, ASubj);
      });
  }

  // The default ID is a fresh UUID, so each call makes a distinct action; passing cmdDelete gives
  // the dangerous kind. The body compares its arguments with context, lastAction and subject, so
  // lastAction must be set before the action runs.
  std::shared_ptr<TsxAction> makeAction(const QUuid& AID = QUuid::createUuid())
  {
    return repository->CreateNewAction(AID, QStringLiteral("Действие"), nullptr,
                                       [this](IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj) {
                                         log.append(QStringLiteral("body"));
                                         EXPECT_EQ(AContext, &context);
                                         EXPECT_EQ(AAction, lastAction);
                                         EXPECT_EQ(ASubj, subject);
                                       });
  }

  // Records the action before Perform so that the body's pointer check holds. The answer is
  // Perform's own, which the tests read as whether the action was enabled.
  bool perform(const std::shared_ptr<TsxAction>& AAction)
  {
    lastAction = AAction.get();
    return AAction->Perform(&context, subject);
  }

  QStringList log;
  bool confirmAllows = true;
  bool permitAllows = true;
  TsxActionContext context{nullptr};
  TsxPlainSubject plainSubject;
  // Declared after plainSubject, and members are initialised in declaration order, so this pointer
  // gets a valid address.
  IsxActionSubject* subject = &plainSubject;
  IsxAction* lastAction = nullptr;
  // Created in SetUp through Make. One test resets it while an action made by it is still held.
  std::unique_ptr<TsxTestActions> repository;
};

} // namespace

// Running the same action twice with the same log shows that the first run does not use up the
// chain.
TEST_F(MiddlewareChainTest, TheMiddlewareAddedLastRunsFirstAndTheMarkRunsLastBeforeTheBody)
{
  const auto action = makeAction();
  EXPECT_TRUE(perform(action));
  EXPECT_EQ(log, (QStringList{"permit", "confirm", "mark", "body"}));

  // the chain is built anew on every run
  log.clear();
  EXPECT_TRUE(perform(action));
  EXPECT_EQ(log, (QStringList{"permit", "confirm", "mark", "body"}));
}

TEST_F(MiddlewareChainTest, AMiddlewareThatRefusesStopsTheRestOfTheChain)
{
  struct Case
  {
    const char* name;
    bool permit;
    bool confirm;
    QStringList expected;
  };
  // Permit is outermost, so when it refuses only its own name appears. When confirm declines,
  // permit has already run and passed control on.
  const Case cases[] = {
    {"permit refuses", false, true, {"permit"}},
    {"confirmation declined", true, false, {"permit", "confirm"}},
  };
  const auto action = makeAction();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    permitAllows = c.permit;
    confirmAllows = c.confirm;
    // the action was enabled, so Perform answers true although the body did not run
    EXPECT_TRUE(perform(action));
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(MiddlewareChainTest, ADisabledActionRunsNeitherMiddlewareNorBody)
{
  const auto action = makeAction();
  // The handler receives the same context, action and subject that GetEnabled and Perform get.
  // Once it answers false, Perform returns false before any middleware runs.
  repository->SetOnGetActionIsEnabled(
    [&](IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj, bool& AEnabled) {
      EXPECT_EQ(AContext, &context);
      EXPECT_EQ(AAction, action.get());
      EXPECT_EQ(ASubj, subject);
      AEnabled = false;
    });
  EXPECT_FALSE(action->GetEnabled(&context, subject));
  EXPECT_FALSE(perform(action));
  EXPECT_TRUE(log.isEmpty());

  // performing by ID through a list answers the same
  TsxActionList list;
  list.AddAction(action);
  lastAction = action.get();
  EXPECT_FALSE(list.PerformAction(&context, action->ID(), subject));
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(MiddlewareChainTest, MiddlewareReachesOnlyActionsMadeAfterIt)
{
  const auto before = makeAction();
  bool auditAllows = true;
  // Audit joins the chain after "before" was made. So "before" never logs audit, while "after"
  // logs it first as the newest step.
  repository->UseMiddleware(step(QStringLiteral("audit"), auditAllows));
  // The log at the end shows no extra step, so a null middleware is ignored rather than added.
  repository->UseMiddleware(nullptr); // changes nothing
  const auto after = makeAction();

  perform(before);
  EXPECT_EQ(log, (QStringList{"permit", "confirm", "mark", "body"}));
  log.clear();
  perform(after);
  EXPECT_EQ(log, (QStringList{"audit", "permit", "confirm", "mark", "body"}));
}

TEST_F(MiddlewareChainTest, WithoutAMenuNothingIsMarkedAndFailuresTravelUpUnchanged)
{
  // With no menu nothing can be marked, so the log holds only the two middleware names.
  context.SetMenu(nullptr);
  // The body throws after both middleware steps have called on. The catch below proves that the
  // same exception type and message reach the caller of Perform.
  auto failing = repository->CreateNewAction(
    QUuid::createUuid(), QString(), nullptr,
    [](IsxActionContext*, IsxAction*, IsxActionSubject*) { throw EsxDataModificationError(QStringLiteral("отказ")); });
  try {
    failing->Perform(&context, nullptr);
    FAIL() << "the body's failure must reach the caller";
  } catch (const EsxDataModificationError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("отказ"));
  }
  EXPECT_EQ(log, (QStringList{"permit", "confirm"}));
}

TEST_F(MiddlewareChainTest, OnlyTheDeleteCommandMakesADangerousAction)
{
  // Only an action made with the cmdDelete ID implements IsxDangerousAction; a random ID does not.
  // The ID is also pinned to a fixed string, so changing the constant fails this test.
  EXPECT_NE(dynamic_cast<IsxDangerousAction*>(makeAction(cmdDelete).get()), nullptr);
  EXPECT_EQ(dynamic_cast<IsxDangerousAction*>(makeAction().get()), nullptr);
  EXPECT_EQ(cmdDelete, QUuid::fromString(QStringLiteral("{9DD0C59A-E5E1-477F-B913-572F6206CF21}")));
}

TEST_F(MiddlewareChainTest, AnActionKeepsWorkingAfterItsRepositoryIsGone)
{
  const auto action = makeAction();
  repository->SetOnGetActionIsEnabled(
    [](IsxActionContext*, IsxAction*, IsxActionSubject*, bool& AEnabled) { AEnabled = false; });
  // The enabled handler was set before the repository is destroyed. The action still answers false
  // and runs nothing, so its enabled check does not need the repository alive.
  repository.reset();
  EXPECT_FALSE(perform(action));
  EXPECT_TRUE(log.isEmpty());
}

TEST(ActionMiddlewareAdapter, WithoutABodyLetsTheNextStepRun)
{
  bool ran = false;
  // With a null body the adapter still calls the next step, so an empty adapter never blocks the
  // chain.
  TsxActionMiddlewareAdapter(nullptr).HandleAction(
    nullptr, nullptr, [&ran](IsxActionContext*, IsxAction*, IsxActionSubject*) { ran = true; }, nullptr);
  EXPECT_TRUE(ran);
}

TEST(CustomActions, UpdateDataSectionEndsAlsoWhenTheChangeFails)
{
  auto repository = TsxCustomActions::Make<TsxTestActions>(nullptr);
  QStringList log;
  repository->SetOnBeginUpdateData([&](TsxCustomActions* ASender) {
    EXPECT_EQ(ASender, repository.get());
    log.append(QStringLiteral("begin"));
  });
  repository->SetOnEndUpdateData([&](TsxCustomActions*) { log.append(QStringLiteral("end")); });
  try {
    // Building the section calls the begin handler with the repository as sender. Its destructor
    // calls the end handler, here during unwinding from the throw, which is why "end" follows
    // "change".
    TsxTestActions::TsxUpdateDataSection section(*repository);
    log.append(QStringLiteral("change"));
    throw EsxDataModificationError(QStringLiteral("сбой"));
  } catch (const EsxDataModificationError&) {
  }
  EXPECT_EQ(log, (QStringList{"begin", "change", "end"}));
}

namespace {

// Records what CreateMenu was handed.
class TsxRecordingBuilder : public TsxActionMenuBuilder
{
public:
  int Calls = 0;
  std::shared_ptr<IsxActionList> List;
  IsxActionSubject* Subj = nullptr;
  std::shared_ptr<IsxActionMenu> Menu;

protected:
  std::shared_ptr<IsxActionMenu> CreateMenu(IsxActionContext*, IsxActionSubject* ASubj,
                                            const std::shared_ptr<IsxActionList>& AList) override
  {
    ++Calls;
    Subj = ASubj;
    List = AList;
    return Menu;
  }
};

} // namespace

TEST(ActionMenuBuilder, HandsTheRepositorysListToCreateMenuAndMakesNoMenuWithoutOne)
{
  auto repository = TsxCustomActions::Make<TsxTestActions>(nullptr);
  TsxActionContext context(nullptr);
  TsxPlainSubject plainSubject;
  IsxActionSubject* subject = &plainSubject;
  QStringList log;

  // the base builder itself makes no menu
  repository->List = std::make_shared<TsxActionList>();
  // The base builder answers null even when the repository offers a list.
  EXPECT_EQ(TsxActionMenuBuilder().BuildMenu(&context, subject, repository.get()), nullptr);

  TsxRecordingBuilder builder;
  builder.Menu = std::make_shared<TsxLoggingMenu>(log);
  EXPECT_EQ(builder.BuildMenu(&context, subject, repository.get()), builder.Menu);
  EXPECT_EQ(builder.List, repository->List);
  EXPECT_EQ(builder.Subj, subject);

  // a subject without a list, or no repository at all: no menu
  repository->List = nullptr;
  // A null list and a null repository both give null without reaching CreateMenu, so Calls stays
  // at the single call made when the list was present.
  EXPECT_EQ(builder.BuildMenu(&context, subject, repository.get()), nullptr);
  EXPECT_EQ(builder.BuildMenu(&context, subject, nullptr), nullptr);
  EXPECT_EQ(builder.Calls, 1);
}
