// Combo boxes of identified items: reading picker item strings, selecting by GUID and moving
// off refused items.

#include "ui/sxCustomIDCombo.h"

#include "core/sxConstants.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>

#include <set>

namespace {

// One picker line: every field followed by TAB BACKSPACE.
using sxTest::Guid;
using sxTest::Line;

// Three fixed, distinct GUIDs; Rub serves as the currency ID in every parsed line below, so each
// case can check that CurrencyID still comes back as Rub.
const QUuid IdA = QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
const QUuid IdB = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));
const QUuid Rub = QUuid::fromString(QStringLiteral("{33333333-3333-3333-3333-333333333333}"));

} // namespace

// The head line holds title, ID, currency ID, currency name and value; colour and level follow as
// further fields and are taken only when each is closed by its TAB BACKSPACE pair. The value
// "12,5" parses as 12.5, so a comma is read as the decimal separator.
TEST(sxCustomIDComboTest, ParseReadsFieldsOnlyWhenTheirPairFollows)
{
  struct Case
  {
    const char* Name;
    QString Text;
    TsxComboItemKind Kind;
    TColor Color;
    int Level;
    double Value;
  };
  const QString head =
    Line({QStringLiteral("Еда"), Guid(IdA), Guid(Rub), QStringLiteral("RUB"), QStringLiteral("12,5")});
  // A kind is expected to change only once the colour field is read: a bare "255" leaves cikBase
  // and white. A level written without its pair stays 0. A cikCurrency item stays white even with
  // "-1" read as colour. The last case gives a non-GUID ID and non-numeric value, colour and
  // level, all of which keep their defaults.
  const Case cases[] = {
    {"category with level", head + Line({QStringLiteral("255"), QStringLiteral("2"), QStringLiteral("0")}),
     TsxComboItemKind::cikCategory, 255, 2, 12.5},
    {"colour without its pair keeps white", head + QStringLiteral("255"), TsxComboItemKind::cikBase, clWhite, 0, 12.5},
    {"level without its pair keeps 0", head + Line({QStringLiteral("255")}) + QStringLiteral("3"),
     TsxComboItemKind::cikCategory, 255, 0, 12.5},
    {"currency is white whatever the text", head + Line({QStringLiteral("-1")}), TsxComboItemKind::cikCurrency, clWhite,
     0, 12.5},
    {"unreadable numbers keep their values",
     Line({QStringLiteral("X"), QStringLiteral("nonsense"), Guid(Rub), QString(), QStringLiteral("abc"),
           QStringLiteral("red"), QStringLiteral("deep")}),
     TsxComboItemKind::cikCategory, clWhite, 0, 0},
  };
  // Each case starts from a fresh default item, so the expected colour, level and value are
  // exactly what parsing wrote or left alone.
  for (const Case& c : cases) {
    TsxCustomIDComboItem item;
    ParseComboItemData(c.Text, c.Kind, item);
    EXPECT_EQ(item.Color, c.Color) << c.Name;
    EXPECT_EQ(item.Level, c.Level) << c.Name;
    EXPECT_DOUBLE_EQ(item.Value, c.Value) << c.Name;
    EXPECT_EQ(item.CurrencyID, Rub) << c.Name;
  }
  // The text fields are checked once on the head alone, since every case shares it.
  TsxCustomIDComboItem item;
  ParseComboItemData(head, TsxComboItemKind::cikBase, item);
  EXPECT_EQ(item.Title, QStringLiteral("Еда"));
  EXPECT_EQ(item.ID, IdA);
  EXPECT_EQ(item.CurrencyName, QStringLiteral("RUB"));
}

// The three lines run title, ID, currency ID, currency name, value, colour, level; the middle line
// has no title, so only two items survive, and both remaining items carry IdA.
TEST(sxCustomIDComboTest, ImportDropsEmptyTitlesAndSelectsTheLastMatch)
{
  TsxCategoryCombo combo;
  combo.ImportComboItems({Line({QStringLiteral("A"), Guid(IdA), QString(), QString(), QStringLiteral("0"),
                                QStringLiteral("100"), QStringLiteral("1")}),
                          Line({QString(), Guid(IdB)}),
                          Line({QStringLiteral("A again"), Guid(IdA), QString(), QString(), QStringLiteral("0"),
                                QStringLiteral("7"), QStringLiteral("2")})});
  // count() is the widget's row count and ItemCount() the item list's; both are 2, so the dropped
  // line made neither.
  ASSERT_EQ(combo.count(), 2);
  ASSERT_EQ(combo.ItemCount(), 2);
  EXPECT_EQ(combo.Color(), TColor(100)); // the first item's colour
  // Both items share IdA and the later one, at index 1, is the one found; IdB belonged to the
  // dropped line, so it is not found at all.
  EXPECT_EQ(combo.ItemIndexByID(IdA), 1);
  EXPECT_EQ(combo.ItemIndexByID(IdB), -1);
  EXPECT_EQ(combo.ItemIndexByID(QUuid()), -1);
  // Index 5 is past the end, so Level answers -1 rather than failing.
  EXPECT_EQ(combo.Level(5), -1);

  // The handler is attached after import, so only the two SetItemID calls below are counted, one
  // change each.
  int changes = 0;
  combo.SetOnChange([&](TsxCustomIDCombo*) { ++changes; });
  combo.SetItemID(IdA);
  // IdA selects index 1, the last match, whose level field was "2".
  EXPECT_EQ(combo.currentIndex(), 1);
  EXPECT_EQ(combo.ItemLevel(), 2);
  // A null GUID clears the selection to -1, and ItemID then reads back as null.
  combo.SetItemID(QUuid());
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(combo.ItemID(), QUuid());
  EXPECT_EQ(changes, 2);
}

TEST(sxCustomIDComboTest, CheckSelectedItemTriesNeighboursInOrder)
{
  // Items 0..4, item 2 selected and refused; each case refuses more items and names the
  // item chosen, so that the sequence of the cases shows the order tried.
  struct Case
  {
    const char* Name;
    int Accepted; // the previous accepted selection
    // FromFirst set means item 0 is never a candidate.
    bool FromFirst;
    std::set<int> Refused;
    int Expected;
  };
  // Accepted 3 then 2 means the selection moved up: items before 2 are tried nearest first down to
  // 0, then items after it. Accepted 1 means it moved down: items after 2 up to the last, then
  // items before it, nearest first.
  const Case cases[] = {
    {"moved up: nearest before", 3, false, {2}, 1},
    {"moved up: then the first", 3, false, {2, 1}, 0},
    {"moved up: then after", 3, false, {2, 1, 0}, 3},
    {"moved up: nothing left", 3, false, {0, 1, 2, 3, 4}, -1},
    {"moved down: nearest after", 1, false, {2}, 3},
    {"moved down: then the last", 1, false, {2, 3}, 4},
    {"moved down: then before", 1, false, {2, 3, 4}, 1},
    {"moved down: then the first", 1, false, {2, 3, 4, 1}, 0},
    {"from the first never picks it", 3, true, {2}, 1},
    {"from the first, only item 0 left", 3, true, {1, 2, 3, 4}, -1},
  };
  // Each case builds a new combo of five items with random GUIDs, so no state carries over between
  // cases.
  for (const Case& c : cases) {
    TsxCustomIDCombo combo;
    QStringList lines;
    for (int i = 0; i < 5; ++i)
      lines << Line({QStringLiteral("Item %1").arg(i), Guid(QUuid::createUuid())});
    combo.ImportComboItems(lines);
    std::set<int> refused;
    // The handler reads refused by reference; it is still empty at the first check, so the
    // accepted selection passes and is recorded.
    combo.SetOnGetItemEnabled([&](TsxCustomIDCombo*, int AIndex, bool& AEnabled) {
      if (refused.count(AIndex))
        AEnabled = false;
    });
    // This records Accepted as the last accepted index, which decides which way the later move
    // counts as going.
    combo.SetSelected(c.Accepted);
    combo.CheckSelectedItem(false);
    ASSERT_EQ(combo.SelectedItemIndex(), c.Accepted) << c.Name;
    // Only now are items refused, so that selecting item 2 is judged against the recorded
    // Accepted.
    refused = c.Refused;
    combo.SetSelected(2);
    combo.CheckSelectedItem(c.FromFirst);
    // The on-screen index and the stored accepted index must agree, including -1 when nothing is
    // left.
    EXPECT_EQ(combo.currentIndex(), c.Expected) << c.Name;
    EXPECT_EQ(combo.SelectedItemIndex(), c.Expected) << c.Name;
  }
}

// UserSelect(1) lands on a refused item: OnChange fires once for the choice, and the check then
// moves the selection back to item 0 without firing a second change.
TEST(sxCustomIDComboTest, UserChoiceFiresChangeOnceThenMovesOffRefusedItem)
{
  TsxCustomIDCombo combo;
  combo.ImportComboItems({Line({QStringLiteral("A"), Guid(IdA)}), Line({QStringLiteral("B"), Guid(IdB)})});
  combo.SetOnGetItemEnabled([](TsxCustomIDCombo*, int AIndex, bool& AEnabled) { AEnabled = AIndex != 1; });
  int changes = 0;
  combo.SetOnChange([&](TsxCustomIDCombo*) { ++changes; });
  combo.UserSelect(1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo.currentIndex(), 0);
}

TEST(sxCustomIDComboTest, CurrencyAndAccountReaders)
{
  TsxCurrencyCombo currencies;
  currencies.ImportComboItems({Line({QStringLiteral("Рубль"), Guid(Rub), Guid(Rub), QStringLiteral("RUB"),
                                     QStringLiteral("1"), QStringLiteral("-1")}),
                               Line({QStringLiteral("Доллар"), Guid(IdA), Guid(IdA), QStringLiteral("USD"),
                                     QStringLiteral("90.5"), QStringLiteral("-1")})});
  // The currency combo shows each item's currency name, not its title.
  EXPECT_EQ(currencies.itemText(1), QStringLiteral("USD"));
  // Nothing is selected yet, so the rate reads 0 even for a valid index.
  EXPECT_EQ(currencies.GetCurrencyRate(1), 0); // without a selection
  currencies.SetSelected(1);
  // The selected item's rate comes from its value field, "90.5" written with a dot.
  EXPECT_DOUBLE_EQ(currencies.ItemRate(), 90.5);
  EXPECT_EQ(currencies.IndexOfCurrency(IdA), 1);
  EXPECT_EQ(currencies.ItemIndexByCurrencyID(Rub), 0);

  TsxAccountCombo accounts;
  // The pseudo-account carries AnyCurrencyID as its currency, which the remaining-balance text
  // leaves empty.
  const QString pseudo = Guid(sxConstants::AnyCurrencyID);
  accounts.ImportComboItems(
    {Line({QStringLiteral("Счета"), Guid(QUuid()), Guid(QUuid()), QString(), QStringLiteral("0"), QStringLiteral("1"),
           QStringLiteral("1")}),
     Line({QStringLiteral("Карта"), Guid(IdB), Guid(Rub), QStringLiteral("RUB"), QStringLiteral("1500"),
           QStringLiteral("1"), QStringLiteral("2")}),
     Line({QStringLiteral("Причислить к сумме депозита"), Guid(sxConstants::CapitalizationAccountID), pseudo, QString(),
           QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2")})});
  // The group line has null IDs and level 1; it gives no text and a value of 0.
  EXPECT_EQ(accounts.RestsText(0, true), QString()); // a group
  EXPECT_EQ(accounts.RestsValue(0), 0);
  EXPECT_EQ(accounts.RestsText(2, true), QString()); // a pseudo-account
  // Index 9 is out of range and gives empty text instead of failing.
  EXPECT_EQ(accounts.RestsText(9, true), QString());
  EXPECT_DOUBLE_EQ(accounts.RestsValue(1), 1500);
  // With the currency flag on, the name follows the amount after a space; with it off, no name
  // appears.
  EXPECT_TRUE(accounts.RestsText(1, true).endsWith(QStringLiteral(" RUB")));
  EXPECT_FALSE(accounts.RestsText(1, false).contains(QStringLiteral("RUB")));
}

TEST(sxCustomIDComboTest, CategoryLevelsDrawAsFontSizes)
{
  // With a base size of 12, level 1 draws one point smaller and bold, level 2 two points smaller
  // and not bold.
  EXPECT_EQ(TsxCategoryCombo::LevelFontSize(12, 1), 11);
  EXPECT_TRUE(TsxCategoryCombo::LevelFontBold(1));
  EXPECT_EQ(TsxCategoryCombo::LevelFontSize(12, 2), 10);
  EXPECT_FALSE(TsxCategoryCombo::LevelFontBold(2));
}

// Items, selection, drop-down height, top-level font size and the OnChange handler pass from a
// category combo to an account combo.
TEST(sxCustomIDComboTest, AssignTakesItemsSettingsAndSelection)
{
  TsxCategoryCombo source;
  source.ImportComboItems({Line({QStringLiteral("A"), Guid(IdA)}), Line({QStringLiteral("B"), Guid(IdB)})});
  source.SetDropDownHeight(400);
  source.SetDropDownHeight(-5); // ignored
  source.SetTopLevelItemsFontSize(14);
  source.SetSelected(1);
  int changes = 0;
  source.SetOnChange([&](TsxCustomIDCombo*) { ++changes; });

  TsxAccountCombo target;
  // The target's own UserSelect below fires the handler copied from source, which is what the
  // change count proves.
  target.Assign(source);
  EXPECT_EQ(target.count(), 2);
  EXPECT_EQ(target.ItemID(), IdB);
  // 400 survives because the later -5 was rejected by SetDropDownHeight.
  EXPECT_EQ(target.DropDownHeight(), 400);
  EXPECT_EQ(target.TopLevelItemsFontSize(), 14);
  target.UserSelect(0);
  EXPECT_EQ(changes, 1);
}

// A drop-down of a few items ends at its last item; a long one takes the height it was given.
TEST(sxCustomIDComboTest, ADropDownEndsAtItsLastItemOrAtItsHeight)
{
  // Three items fit within 25 visible rows, while 40 do not; together they cover both branches
  // below.
  for (const int items : {3, 40}) {
    SCOPED_TRACE(items);
    TsxAccountCombo combo;
    QStringList lines;
    for (int i = 0; i < items; ++i)
      lines << Line({QStringLiteral("Счёт %1").arg(i), Guid(QUuid::createUuid()), Guid(Rub), QStringLiteral("RUB"),
                     QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("2")});
    combo.ImportComboItems(lines);
    combo.setMaxVisibleItems(25);
    combo.SetDropDownHeight(400);
    combo.show();
    combo.showPopup();
    // The view's window is the pop-up container whose height is measured.
    const QWidget* popup = combo.view()->window();
    int rows = 0;
    // Summing each row's size hint gives the height the item list needs with no empty space.
    for (int i = 0; i < combo.count(); ++i)
      rows += combo.view()->sizeHintForRow(i);
    if (items <= combo.maxVisibleItems()) {
      ASSERT_LT(rows, 400);
      EXPECT_GE(popup->height(), rows);
      // The 40-pixel allowance leaves room for frame and margins but not for an empty area under
      // the items.
      EXPECT_LT(popup->height(), rows + 40) << "no empty area under the last item";
    } else
      EXPECT_EQ(popup->height(), 400);
    // Hiding the pop-up before the combo is destroyed keeps each iteration independent.
    combo.hidePopup();
  }
}
