// The operation filters of the tabs: which operations each one takes, as one table, and the
// road of an operation edited out of a tab's scope, which reaches the tab as a deletion.

#include "pages/sxMoneyOperationsFilters.h"

#include "core/sxGUIDRoutines.h"
#include "grid/sxCustomWndMsgObject.h"
#include "money/sxMoneyOperationInfo.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Tests the tab filters of money operations. A table of cases builds each filter from its class
// with a text argument and asks whether it accepts one operation. A second test counts the IDs
// read from a category list. A third writes two operations through a source dispatcher and checks
// which of them reach the destination as accepted and which as declined. Text and Value turn GUIDs
// into filter arguments and filled infos into filtered values, and TsxSink records the operation
// IDs that reach each callback.
const QUuid A = QUuid::createUuid();
const QUuid B = QUuid::createUuid();
const QUuid T = QUuid::createUuid();
const QUuid U = QUuid::createUuid();

QString Text(const QUuid& AID)
{
  return sxGUIDRoutines::GUIDToText(AID);
}

// Moves the filled info into the filtered value, which owns it from then on; the action defaults
// to an update, as for an edited operation.
TsxCustomFilteredValue Value(const std::function<void(TsxMoneyOperationInfo&)>& AFill,
                             TsxDataChangeAction AAction = TsxDataChangeAction::dcaUpdate)
{
  auto info = std::make_unique<TsxMoneyOperationInfoClass>();
  AFill(info->Info);
  return TsxCustomFilteredValue(std::move(info), AAction);
}

// A destination that notes what reached it.
struct TsxSink
{
  std::vector<QUuid> Accepted;
  std::vector<QUuid> Declined;
  static QUuid IDOf(const TsxPersistent* AValue)
  {
    // Casts without a check, so every value that reaches a sink must be a
    // TsxMoneyOperationInfoClass, as Value builds.
    return static_cast<const TsxMoneyOperationInfoClass*>(AValue)->Info.OperationID;
  }
  // The first callback records accepted IDs, the second declined ones, and the third ignores its
  // value; the lambdas capture this, so a copied sink would still write into the original.
  TsxCustomFilterDispatcher Dispatcher{[this](const TsxPersistent* V) { Accepted.push_back(IDOf(V)); },
                                       [this](const TsxPersistent* V) { Declined.push_back(IDOf(V)); },
                                       [](const TsxPersistent*) {}};
};

struct TsxFilterCase
{
  const char* Name;
  TsxCustomFilterClass Class;
  QString Argument;
  std::function<void(TsxMoneyOperationInfo&)> Operation;
  bool Matches;
};

TEST(MoneyOperationsFiltersTest, EachFilterTakesTheOperationsOfItsTab)
{
  // Five lines: A, a blank line, A again and "xyz"; the case below where a null category matches
  // shows that the non-GUID line stands for the null ID.
  const QString categories = Text(A) + QStringLiteral("\r\n\r\n") + Text(A) + QStringLiteral("\r\nxyz");
  const auto byCategory = sxFilterClassOf<TsxMoneyOperationsFilterByCategory>();
  const auto byPFCategory = sxFilterClassOf<TsxMoneyOperationsFilterByPFCategory>();
  const auto byTag = sxFilterClassOf<TsxMoneyOperationsFilterByTagID>();
  const auto byAccount = sxFilterClassOf<TsxMoneyOperationsFilterByAccount>();
  // Tag lists are byte strings, so the GUID texts are turned to Latin-1 before they are joined or
  // lower-cased.
  const QByteArray t = Text(T).toLatin1();
  const QByteArray u = Text(U).toLatin1();

  // Each case starts its operation from a default info and sets only the fields it names, so every
  // other ID stays null.
  const TsxFilterCase cases[] = {
    {"category listed", byCategory, categories, [](auto& I) { I.CategoryID = A; }, true},
    {"category: a line that is no GUID stands for none", byCategory, categories, [](auto& I) { I.CategoryID = {}; },
     true},
    {"category not listed", byCategory, categories, [](auto& I) { I.CategoryID = B; }, false},
    {"category: the account does not count", byCategory, categories,
     [](auto& I) {
       I.CategoryID = B;
       I.AccountID = A;
     },
     false},
    {"portfolio category by holding", byPFCategory, Text(A), [](auto& I) { I.PortfolioCategoryID = A; }, true},
    {"portfolio category by account", byPFCategory, Text(A), [](auto& I) { I.AccountID = A; }, true},
    {"portfolio category: the category does not count", byPFCategory, Text(A),
     [](auto& I) {
       I.CategoryID = A;
       I.AccountID = B;
       I.PortfolioCategoryID = B;
     },
     false},
    {"tag among others", byTag, Text(T), [&](auto& I) { I.TagList = u + ';' + t; }, true},
    {"tag alone", byTag, Text(T), [&](auto& I) { I.TagList = t; }, true},
    {"tag in lower case", byTag, Text(T), [&](auto& I) { I.TagList = t.toLower(); }, true},
    {"another tag", byTag, Text(T), [&](auto& I) { I.TagList = u; }, false},
    {"a tag that merely contains the text", byTag, Text(T).mid(1, 36),
     [&](auto& I) { I.TagList = t; }, false},
    {"no tags", byTag, Text(T), [](auto& I) { I.TagList.clear(); }, false},
    {"account by account", byAccount, Text(B) + QStringLiteral("\r\n"), [](auto& I) { I.AccountID = B; }, true},
    {"account by holding", byAccount, Text(B) + QStringLiteral("\r\n"),
     [](auto& I) { I.PortfolioCategoryID = B; }, true},
    {"account: another", byAccount, Text(B) + QStringLiteral("\r\n"),
     [](auto& I) {
       I.AccountID = A;
       I.CategoryID = B;
     },
     false},
  };

  TsxSink source;
  TsxSink destination;
  QObject window;
  for (const TsxFilterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh filter for each case, on the same window and sinks; Accepts is called directly, so
    // nothing reaches the sinks here.
    std::unique_ptr<TsxCustomFilter> filter =
      c.Class(&window, &source.Dispatcher, &destination.Dispatcher, c.Argument);
    EXPECT_EQ(filter->Accepts(Value(c.Operation)), c.Matches);
  }
}

TEST(MoneyOperationsFiltersTest, TheCategoryListKeepsEachGUIDOnceAndSkipsBlankLines)
{
  TsxSink source;
  TsxSink destination;
  QObject window;
  TsxMoneyOperationsFilterByCategory filter(&window, &source.Dispatcher, &destination.Dispatcher,
                                            Text(A) + QStringLiteral("\r\n\r\n") + Text(A) +
                                              QStringLiteral("\r\nxyz\r\n") + Text(B));
  // Of A, blank, A, "xyz" and B, the blank line is skipped and the repeated A is kept once,
  // leaving A, the null ID from "xyz" and B: three.
  EXPECT_EQ(filter.CategoryIDs().size(), 3U);
}

TEST(MoneyOperationsFiltersTest, AnOperationEditedOutOfTheTabReachesItAsADeletion)
{
  TsxSink source;
  TsxSink destination;
  QObject window;
  // Registered before the writes and unregistered only after the events have run.
  TsxHWND::RegisterWnd(&window);
  TsxMoneyOperationsFilterByCategory filter(&window, &source.Dispatcher, &destination.Dispatcher, Text(A));
  const QUuid first = QUuid::createUuid();
  const QUuid second = QUuid::createUuid();

  const TsxCustomFilteredValue inScope = Value([&](auto& I) {
    I.OperationID = first;
    I.CategoryID = A;
  });
  const TsxCustomFilteredValue movedOut = Value([&](auto& I) {
    I.OperationID = second;
    I.CategoryID = B;
  });
  // Both go in as updates with no old value; the second lies outside category A, so it reaches the
  // destination as declined.
  source.Dispatcher.FilterWrite(&inScope, nullptr);
  source.Dispatcher.FilterWrite(&movedOut, nullptr);
  // The checks come only after twenty rounds of the event loop, so whatever was queued has arrived
  // by then.
  for (int i = 0; i < 20; ++i)
    QCoreApplication::processEvents();
  TsxHWND::UnregisterWnd(&window);

  EXPECT_EQ(destination.Accepted, (std::vector<QUuid>{first}));
  EXPECT_EQ(destination.Declined, (std::vector<QUuid>{second}));
}

} // namespace
