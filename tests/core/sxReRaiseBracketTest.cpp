// Failures travel one way: nested re-raise brackets log a failure once, soft checks log
// where a state that cannot happen was met, and owned two-step objects are torn down
// before they are freed.

#include "core/sxErrorLogger.h"
#include "core/sxNotificatorClass.h"
#include "core/sxOwned.h"
#include "support/sxTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts every occurrence of AText in the whole log file rather than lines, so each test builds
// markers that no other test logs.
int LogLinesWith(const QString& AText)
{
  return static_cast<int>(QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName())).count(AText));
}

// A bracket as the grid writes it: the work in the try block, the catch hands on.
template <typename F>
void Bracket(F&& AWork, const QString& AMsg = QString())
{
  // The bracket lives only inside the try block, so stack unwinding destroys it before the catch
  // runs, and ReRaise is always called with this bracket already closed.
  try {
    const TsxReRaiseBracket bracket;
    AWork();
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E, AMsg);
  }
}

// The same bracket for any std::exception: the catch hands a prefixed message to ReRaiseCurrent,
// and the test below expects the original exception object, unrenamed, to reach the caller.
template <typename F>
void BracketAny(F&& AWork, const QString& APrefix)
{
  try {
    const TsxReRaiseBracket bracket;
    AWork();
  } catch (const std::exception& E) {
    TsxReRaiseBracket::ReRaiseCurrent(APrefix + sxExceptionMessage(E));
  }
}

} // namespace

// For depth 3, level(3) brackets level(2), which brackets level(1), which brackets the throw at
// level(0); three brackets see one failure, yet it must reach the log once.
TEST(ReRaiseBracket, NestedBracketsLogAFailureOnceWithTheMessageItCarriesLast)
{
  struct Case
  {
    const char* name;
    int depth;
    // An empty innerMessage makes every bracket pass an empty message, so the thrown text is kept.
    QString innerMessage; // given by every inner bracket
    QString expected;
  };
  const Case cases[] = {
    {"one bracket", 1, QString(), QStringLiteral(" сбой")},
    {"three brackets", 3, QString(), QStringLiteral(" сбой")},
    {"inner brackets rename it", 3, QStringLiteral(" сбой внутри"), QStringLiteral(" сбой внутри")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name goes into the marker so the log counts below see only this case's lines,
    // though all cases share one log file.
    const QString marker = QStringLiteral("метка %1").arg(QString::fromLatin1(c.name));
    // c.depth brackets around the failure; every bracket but the outermost renames it
    std::function<void(int)> level = [&](int ADepth) {
      if (ADepth == 0)
        throw EsxVersionMismatch(marker + QStringLiteral(" сбой"));
      // Only the outermost call, where ADepth equals c.depth, passes an empty message; in the
      // third case levels 2 and 1 rename the failure to marker + " сбой внутри".
      const bool inner = ADepth < c.depth;
      Bracket([&] { level(ADepth - 1); }, inner && !c.innerMessage.isEmpty() ? marker + c.innerMessage : QString());
    };
    try {
      level(c.depth);
      ADD_FAILURE() << "the failure must reach the caller";
    } catch (const EsxVersionMismatch& E) {
      EXPECT_EQ(E.Message(), marker + c.expected);
    }
    // One line for the marker across all depths, and it carries the exception's class name between
    // tabs.
    EXPECT_EQ(LogLinesWith(marker), 1);
    EXPECT_EQ(LogLinesWith(QStringLiteral("\tEsxVersionMismatch\t") + marker), 1);
    // Every bracket has closed by the time the failure reaches the caller.
    EXPECT_EQ(TsxReRaiseBracket::Open(), 0);
  }
}

TEST(ReRaiseBracket, AForeignExceptionTravelsAsItIsAndIsLoggedByTheOutermostPrefix)
{
  try {
    BracketAny([] { BracketAny([] { throw std::runtime_error("кисть"); }, QStringLiteral("внутри: ")); },
               QStringLiteral("снаружи: "));
    ADD_FAILURE() << "the failure must reach the caller";
  } catch (const std::runtime_error& E) {
    EXPECT_STREQ(E.what(), "кисть");
  }
  // Only the outer prefix is logged; the inner bracket's "внутри: " text never reaches the log.
  EXPECT_EQ(LogLinesWith(QStringLiteral("снаружи: кисть")), 1);
  EXPECT_EQ(LogLinesWith(QStringLiteral("внутри: ")), 0);
}

// Two brackets in a row: once the first has closed, the second is outermost again, so each failure
// is logged once.
TEST(ReRaiseBracket, ABracketAfterAnotherClosedIsOutermostAgain)
{
  EXPECT_THROW(Bracket([] { throw EsxException(QStringLiteral("первый")); }), EsxException);
  EXPECT_THROW(Bracket([] { throw EsxException(QStringLiteral("второй")); }), EsxException);
  EXPECT_EQ(LogLinesWith(QStringLiteral("\tEsxException\tпервый")), 1);
  EXPECT_EQ(LogLinesWith(QStringLiteral("\tEsxException\tвторой")), 1);
}

// sxSoftCheck returns its condition; on false it logs the text after a "SoftCheck" tab field and
// leaves returning to the caller.
TEST(SoftCheck, AHeldConditionSaysNothingABrokenOneLogsWhereAndLetsTheCallerReturn)
{
  EXPECT_TRUE(sxSoftCheck(true, "never logged"));
  EXPECT_EQ(LogLinesWith(QStringLiteral("never logged")), 0);
  EXPECT_FALSE(sxSoftCheck(false, "TsxProbe::Step: no row"));
  EXPECT_EQ(LogLinesWith(QStringLiteral("\tSoftCheck\tTsxProbe::Step: no row")), 1);
}

namespace {

// Records the order of its two steps in a vector the test owns, which must outlive the object.
struct TsxTwoStep
{
  std::vector<std::string>* Steps;
  bool FailTeardown = false;
  void teardown()
  {
    Steps->push_back("teardown");
    // A throwing teardown lets the test check that deletion still follows.
    if (FailTeardown)
      throw EsxException(QStringLiteral("разборка сорвалась"));
  }
  ~TsxTwoStep() { Steps->push_back("delete"); }
};

} // namespace

// Runs twice, once with a teardown that succeeds and once with one that throws.
TEST(Owned, TheDeleterTearsDownThenDeletesAndAFailedTeardownStillFrees)
{
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "teardown fails" : "teardown succeeds");
    std::vector<std::string> steps;
    {
      // Leaving this scope runs the owning deleter.
      TsxOwned<TsxTwoStep> owned = sxOwn(new TsxTwoStep{&steps, fail});
    }
    // Both runs expect teardown before delete, so a throwing teardown must neither escape the
    // scope nor skip the delete.
    EXPECT_EQ(steps, (std::vector<std::string>{"teardown", "delete"}));
  }
  // Only the failing run logs, hence exactly one "Teardown error:" line.
  EXPECT_EQ(LogLinesWith(QStringLiteral("Teardown error: разборка сорвалась")), 1);
  // Destroyed at the end of the test while holding nothing, so no teardown or delete may be
  // called.
  TsxOwned<TsxTwoStep> empty; // an empty pointer frees nothing
}
