// Visual nodes: text links (hit testing, positions, identities) and node buttons.

#include "grid/sxVisualNodeButtons.h"
#include "grid/sxVisualNodeTextLink.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Four pieces come out of the first text: "a", "", "Dummy" and "b". Only a and b become links, and
// AddTextLinks returns the index of the last link it added, here 1.
TEST(TextLinks, PiecesBetweenDelimitersBecomeLinksExceptEmptyAndDummy)
{
  TsxVisualNodeTextLinkList links(nullptr);
  EXPECT_EQ(links.AddTextLinks(QStringLiteral("a;;Dummy;b"), QStringLiteral(";")), 1);
  ASSERT_EQ(links.TextLinksCount(), 2);
  EXPECT_EQ(links.GetTextLink(0)->TextLink, QStringLiteral("a"));
  EXPECT_EQ(links.GetTextLink(1)->TextLink, QStringLiteral("b"));
  // FullTextPos counts only the kept pieces, so b gets 1, not 3: the empty piece and Dummy do not
  // advance it.
  EXPECT_EQ(links.GetTextLink(0)->FullTextPos, 0);
  EXPECT_EQ(links.GetTextLink(1)->FullTextPos, 1);
  // "Dummy" in any case is skipped; positions keep counting the earlier texts.
  EXPECT_EQ(links.AddTextLinks(QStringLiteral("DUMMY|Счёт"), QStringLiteral("|")), 2);
  // The one kept piece, "Счёт", lands at index 2. That is both the returned value and its position
  // after the first call's two links.
  EXPECT_EQ(links.GetTextLink(2)->FullTextPos, 2);
  // An empty text adds no link and returns -1, so the list still holds three links and index 3
  // lies past its end.
  EXPECT_EQ(links.AddTextLink(QString()), -1);
  EXPECT_EQ(links.GetTextLink(3), nullptr);
  EXPECT_EQ(links.GetTextLink(-1), nullptr);
  links.ClearTextLinks();
  EXPECT_EQ(links.GetTextLink(0), nullptr);
  EXPECT_EQ(links.AddTextLinks(QString(), QStringLiteral(";")), -1);
}

TEST(TextLinks, HitTestingTakesTheFirstLinkAndIdentityTheLast)
{
  TsxVisualNodeTextLinkList links(nullptr);
  const QUuid id = QUuid::createUuid();
  links.AddTextLink(QStringLiteral("first"), id);
  links.AddTextLink(QStringLiteral("second"));
  links.AddTextLink(QStringLiteral("third"), id);
  links.SetTextLinkRect(0, QRect(0, 0, 20, 10));
  links.SetTextLinkRect(1, QRect(10, 0, 20, 10)); // overlaps the first
  // The index starts at -2 so the test sees TextLinkAtPos write it both on a hit (0) and on a miss
  // (-1).
  int index = -2;
  // x = 15 lies in both rectangles (0..19 and 10..29), and the earlier link wins.
  EXPECT_EQ(links.TextLinkAtPos(QPoint(15, 5), index), QStringLiteral("first"));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(links.TextLinkAtPos(QPoint(25, 5)), QStringLiteral("second"));
  EXPECT_EQ(links.TextLinkAtPos(QPoint(30, 5), index), QString()); // right edge is outside
  EXPECT_EQ(index, -1);
  // Links 0 and 2 share the identity and the lookup returns 2. SetTextLinkByID then writes to that
  // same link and leaves link 0 alone.
  EXPECT_EQ(links.GetTextIndexLinkByID(id), 2);
  EXPECT_EQ(links.GetTextLinkByID(QUuid::createUuid()), nullptr);
  TsxVisualNodeTextLink changed = *links.GetTextLinkByID(id);
  changed.TextLink = QStringLiteral("renamed");
  links.SetTextLinkByID(id, changed);
  EXPECT_EQ(links.GetTextLink(2)->TextLink, QStringLiteral("renamed"));
  EXPECT_EQ(links.GetTextLink(0)->TextLink, QStringLiteral("first"));
}

} // namespace

namespace {

using NBN = TsxVisualNodeButton;
using NBS = TsxVisualNodeButtonState;

TEST(NodeButtons, TheSetDropsUnknownAndReportsOnlyRealChanges)
{
  TsxVisualNodeButtonsList list;
  int listChanges = 0;
  std::vector<std::pair<NBN, NBS>> stateChanges;
  list.OnButtonsListChanged = [&](TsxVisualNodeButtons) { ++listChanges; };
  list.OnButtonStateChanged = [&](NBN AButton, NBS AState) { stateChanges.emplace_back(AButton, AState); };
  EXPECT_EQ(list.ButtonAtPos(QPoint(0, 0)), NBN::nbnUnknown);
  list.SetButtons(TsxVisualNodeButtons{NBN::nbnUnknown, NBN::nbnCheck});
  // SetButtons drops nbnUnknown. Setting the same set again does not raise OnButtonsListChanged a
  // second time.
  EXPECT_EQ(list.Buttons(), TsxVisualNodeButtons{NBN::nbnCheck});
  list.SetButtons(TsxVisualNodeButtons{NBN::nbnCheck});
  EXPECT_EQ(listChanges, 1);
  EXPECT_EQ(list.GetButtonStates(NBN::nbnExpand), NBS::nbsUnknown);
  list.SetButtonStates(NBN::nbnExpand, NBS::nbsOn);
  // A repeated state raises OnButtonStateChanged only once. The state is kept for nbnExpand even
  // though it is not in the set.
  list.SetButtonStates(NBN::nbnExpand, NBS::nbsOn);
  ASSERT_EQ(stateChanges.size(), 1u);
  EXPECT_EQ(stateChanges[0].second, NBS::nbsOn);
  EXPECT_EQ(list.GetButtonRects(NBN::nbnMenu), QRect());
}

TEST(NodeButtons, APointOnOverlappingButtonsHitsTheCheckBoxFirst)
{
  TsxVisualNodeButtonsList list;
  list.SetButtons(TsxVisualNodeButtons{NBN::nbnExpand, NBN::nbnCheck, NBN::nbnMenu});
  list.SetButtonRects(NBN::nbnExpand, QRect(0, 0, 10, 10));
  list.SetButtonRects(NBN::nbnCheck, QRect(5, 0, 10, 10));
  list.SetButtonRects(NBN::nbnSort, QRect(0, 0, 100, 100)); // not in the set
  list.SetButtonRects(NBN::nbnMenu, QRect(20, 0, 10, 10));
  // Expand spans x 0..9 and Check spans 5..14. At x = 7 both contain the point, and Check is
  // returned even though Expand comes first in the set.
  EXPECT_EQ(list.ButtonAtPos(QPoint(7, 5)), NBN::nbnCheck);
  EXPECT_EQ(list.ButtonAtPos(QPoint(2, 5)), NBN::nbnExpand);
  EXPECT_EQ(list.ButtonAtPos(QPoint(25, 5)), NBN::nbnMenu);
  // The point lies inside nbnSort's rectangle, but nbnSort is not in the set, so nothing is hit.
  EXPECT_EQ(list.ButtonAtPos(QPoint(50, 50)), NBN::nbnUnknown);
}

} // namespace
