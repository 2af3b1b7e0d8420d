/*
 * Checks the wait-cursor counter of sxScreenCursorHelper against Qt's override-cursor stack.
 * Nested BeginWaitCursor and EndWaitCursor calls keep the wait cursor until the count drops to
 * zero. An extra EndWaitCursor at zero changes neither the count, a later begin, nor a cursor
 * someone else set. TsxWaitCursorGuard ends its wait cursor when an exception unwinds it.
 */
#include "core/sxScreenCursorHelper.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// No override cursor reads as the arrow, so the checks need no null test.
Qt::CursorShape overrideShape()
{
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace

TEST(WaitCursor, NestedBracketsKeepTheHourglassUntilTheOutermostEnds)
{
  using namespace sxScreenCursorHelper;
  BeginWaitCursor();
  BeginWaitCursor();
  EndWaitCursor();
  EXPECT_EQ(overrideShape(), Qt::WaitCursor);
  EXPECT_EQ(WaitCursorCount(), 1);

  EndWaitCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(WaitCursorCount(), 0);

  // An end with the count already at zero must leave it at zero rather than go negative.
  EndWaitCursor();
  EXPECT_EQ(WaitCursorCount(), 0);
  BeginWaitCursor();
  EXPECT_EQ(overrideShape(), Qt::WaitCursor) << "an extra end must not swallow the next begin";
  EndWaitCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, UnmatchedEndLeavesAnotherCursorAloneAndGuardSurvivesExceptions)
{
  // A foreign override cursor that the unmatched end and the guard must leave in place; the test
  // pops it itself at the end.
  QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
  sxScreenCursorHelper::EndWaitCursor();
  EXPECT_EQ(overrideShape(), Qt::CrossCursor);

  // The guard's destructor runs during unwinding, restoring the cross cursor before the catch.
  try {
    TsxWaitCursorGuard guard;
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    throw std::runtime_error("long work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(overrideShape(), Qt::CrossCursor);
  EXPECT_EQ(sxScreenCursorHelper::WaitCursorCount(), 0);
  QGuiApplication::restoreOverrideCursor();
}
