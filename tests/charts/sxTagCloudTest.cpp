// Tag clouds: ranks and word sizes, the list's totals, words laid out in lines, removal by
// click, by the deletion message and through the veto, and the empty cloud's text.

#include "charts/sxCloudTagList.h"
#include "charts/sxTagCloud.h"
#include "charts/sxTagLabel.h"
#include "core/sxExceptions.h"
#include "core/sxFloatRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxTestEntity.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The sums a list's totals must equal.
struct Totals
{
  std::uint32_t Count = 0;
  double Value = 0;
  double Abs = 0;
};

// Sums each tag's use count, value and absolute value afresh, independently of the running totals
// the list keeps.
Totals Recount(const TsxCloudTagList& AList)
{
  Totals totals;
  for (int i = 0; i < AList.Count(); ++i) {
    const TsxCloudBasedTag* tag = AList.GetCloudTag(i);
    totals.Count += tag->TotalUseCount();
    totals.Value += tag->TotalValue();
    totals.Abs += tag->TotalAbsValue();
  }
  return totals;
}

bool SameTotals(const TsxCloudTagList& AList)
{
  const Totals totals = Recount(AList);
  // Use counts must match exactly; the doubles may differ by under 1e-6, as totals kept by
  // differences can round differently from a fresh sum.
  return totals.Count == AList.TotalTagUseCount() && std::abs(totals.Value - AList.TotalValue()) < 1e-6 &&
         std::abs(totals.Abs - AList.TotalAbsValue()) < 1e-6;
}

int FontSize(TsxCloudBasedTag* ATag)
{
  // The word size is read back as the label font's point size.
  return ATag->TagLabel()->font().pointSize();
}

// Whether some pixel is near the colour (text is antialiased).
bool HasPixelNear(const QImage& AImage, const QColor& AColor)
{
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) {
      const QColor c = AImage.pixelColor(x, y);
      // Each channel must lie within 11 of the target, so antialiased edges near the text colour
      // still count; the scan stops at the first match.
      if (std::abs(c.red() - AColor.red()) < 12 && std::abs(c.green() - AColor.green()) < 12 &&
          std::abs(c.blue() - AColor.blue()) < 12)
        return true;
    }
  return false;
}

} // namespace

TEST(TagRank, RanksAndWordSizesByUseCountByValueAndFixed)
{
  struct Case
  {
    const char* Name;
    TsxTagRankCalcMode Mode;
    std::uint32_t Count;      // the tag's uses; the other tag has the rest of TotalCount
    std::uint32_t TotalCount; //
    double Abs;               // the tag's absolute value; the other tag has the rest of TotalAbs
    double TotalAbs;
    int StaticSize;
    double Rank;
    int Size;
  };
  // Each expected size is the rank plus 9, rounded and capped at 40: rank 1 gives 10, 10 × 7/3 + 1
  // ≈ 24.33 gives 33, rank 41 gives 40; a non-zero static size replaces the size but leaves the
  // rank.
  const Case cases[] = {
    {"used twice of ten", TsxTagRankCalcMode::rcmByUseCount, 2, 10, 0, 0, 0, 1, 10},
    {"used five times of ten", TsxTagRankCalcMode::rcmByUseCount, 5, 10, 0, 0, 0, 11, 20},
    {"used seven times of ten", TsxTagRankCalcMode::rcmByUseCount, 7, 10, 0, 0, 0, 10.0 * 7 / 3 + 1, 33},
    {"used eight times of ten", TsxTagRankCalcMode::rcmByUseCount, 8, 10, 0, 0, 0, 41, 40},
    {"every use of ten", TsxTagRankCalcMode::rcmByUseCount, 10, 10, 0, 0, 0, 2, 11},
    {"value 2 of 1000", TsxTagRankCalcMode::rcmByValue, 0, 0, 2, 1000, 0, 1, 10},
    {"value 500 of 1000", TsxTagRankCalcMode::rcmByValue, 0, 0, 500, 1000, 0, 11, 20},
    {"value 50 of 99", TsxTagRankCalcMode::rcmByValue, 0, 0, 50, 99, 0, 3, 12},
    {"fixed size whatever the rank", TsxTagRankCalcMode::rcmByUseCount, 8, 10, 0, 0, 12, 41, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxCloudTagList list;
    list.SetRankCalcMode(c.Mode);
    list.SetStaticFontSize(c.StaticSize);
    TsxCloudBasedTag* tag = list.GetCloudTag(list.Add(QStringLiteral("tag"), "SALDO"));
    TsxCloudBasedTag* other = list.GetCloudTag(list.Add(QStringLiteral("other"), "SALDO"));
    tag->SetTotalUseCount(c.Count);
    // The other tag takes the rest, so the list totals equal TotalCount and TotalAbs, which the
    // ASSERTs confirm before any rank is read.
    other->SetTotalUseCount(c.TotalCount - c.Count);
    tag->SetTotalAbsValue(c.Abs);
    other->SetTotalAbsValue(c.TotalAbs - c.Abs);
    ASSERT_EQ(list.TotalTagUseCount(), c.TotalCount);
    ASSERT_DOUBLE_EQ(list.TotalAbsValue(), c.TotalAbs);
    EXPECT_NEAR(tag->TagRankInfo()->Rank(), c.Rank, 1e-9);
    // The integer rank is the exact rank rounded by nearbyint, which under the default rounding
    // mode sends halves to even.
    EXPECT_EQ(tag->Rank(), static_cast<int>(std::nearbyint(c.Rank)));
    EXPECT_EQ(FontSize(tag), c.Size);
  }
}

// Sizing by rank + 9 with the cap tested on the rank would give ranks in (31.5, 40] sizes 41
// to 49 and ranks above 40 the size 40: a higher-ranked tag drawn smaller than a lower one.
TEST(TagRank, AHigherRankNeverGivesASmallerWord)
{
  // Rank 35 + 9 = 44 is capped to 40 like rank 40 itself, and 11.5 + 9 = 20.5 rounds half to even,
  // giving 20.
  EXPECT_EQ(TsxTagRankInfo::FontSizeOfRank(35, 0), 40);
  EXPECT_EQ(TsxTagRankInfo::FontSizeOfRank(40, 0), 40);
  EXPECT_EQ(TsxTagRankInfo::FontSizeOfRank(40.4, 0), 40);
  EXPECT_EQ(TsxTagRankInfo::FontSizeOfRank(11.5, 0), 20); // halves to even
  int last = 0;
  // Ranks from 1 to 100 in steps of 0.25 must give sizes that never fall and never exceed
  // MaxFontSize.
  for (double rank = 1; rank <= 100; rank += 0.25) {
    const int size = TsxTagRankInfo::FontSizeOfRank(rank, 0);
    EXPECT_GE(size, last) << "rank " << rank;
    EXPECT_LE(size, TsxTagRankInfo::MaxFontSize);
    last = size;
  }
}

TEST(TagRank, InsideAnUpdateBracketNoRankIsComputed)
{
  TsxCloudTagList list;
  TsxCloudBasedTag* tag = list.GetCloudTag(list.Add(QStringLiteral("a"), "SALDO"));
  list.GetCloudTag(list.Add(QStringLiteral("b"), "SALDO"))->SetTotalUseCount(5);
  list.BeginUpdate();
  tag->SetTotalUseCount(5);
  // Inside the bracket the rank stays at -1; after EndUpdate, with 5 of 10 uses, it becomes 11 as
  // in the table above.
  EXPECT_EQ(tag->TagRankInfo()->Rank(), -1);
  list.EndUpdate();
  EXPECT_EQ(list.TotalTagUseCount(), 10u);
  EXPECT_DOUBLE_EQ(tag->TagRankInfo()->Rank(), 11);
}

// The totals follow every change by its difference; after any mix of adds, changes, moves,
// removals and update brackets they equal the sums counted afresh.
TEST(CloudTagList, TotalsKeptByDifferencesEqualARecount)
{
  TsxTagCloud cloud;
  TsxCloudTagList pool; // a free-standing list the tags move to and from
  TsxCloudTagList* lists[] = {cloud.TagList(), &pool};
  // A fixed seed keeps the 2000 steps reproducible.
  std::mt19937 random(20240620);
  auto pick = [&](int AMax) { return std::uniform_int_distribution<int>(0, AMax)(random); };
  int openBrackets = 0;
  for (int step = 0; step < 2000; ++step) {
    TsxCloudTagList* list = lists[pick(1)];
    // Ops 0 and 1 add a tag (through Append for the cloud's list), 2 to 4 change a total, 5
    // deletes, 6 moves the tag to the other list, 7 opens a bracket (at most three) and 8 and 9
    // close every open one.
    const int op = pick(9);
    if (op <= 1) {
      // The names come from only 31 choices, so the same name is added repeatedly.
      const QString name = QStringLiteral("tag%1").arg(pick(30));
      if (list == cloud.TagList())
        cloud.Append(name, "SALDO");
      else
        list->Add(name, "SALDO");
    } else if (list->Count() > 0) {
      TsxCloudBasedTag* tag = list->GetCloudTag(pick(list->Count() - 1));
      switch (op) {
      case 2: tag->SetTotalUseCount(static_cast<std::uint32_t>(pick(20))); break;
      // The fractional parts keep the value sums non-integer, which the 1e-6 tolerance covers.
      case 3: tag->SetTotalValue(pick(2000) - 1000 + 0.25); break;
      case 4: tag->SetTotalAbsValue(pick(1000) + 0.5); break;
      case 5: list->Delete(tag->Index()); break;
      // The move takes the tag's totals out of one list and into the other, so both lists' totals
      // must follow.
      case 6: tag->SetCollection(list == &pool ? cloud.TagList() : &pool); break;
      case 7:
        if (openBrackets < 3) {
          list->BeginUpdate();
          ++openBrackets;
        }
        break;
      default:
        // Each pass closes one bracket on the first list still updating; openBrackets counts the
        // brackets of both lists, so the loop closes them all.
        while (openBrackets > 0) {
          // the brackets went to either list: close both evenly
          for (TsxCloudTagList* l : lists)
            if (l->IsUpdated()) {
              l->EndUpdate();
              break;
            }
          --openBrackets;
        }
        break;
      }
    }
    for (TsxCloudTagList* l : lists) {
      // Totals are compared only on lists outside an update bracket.
      if (!l->IsUpdated()) {
        ASSERT_TRUE(SameTotals(*l)) << "step " << step << ": " << l->TotalTagUseCount() << " uses, "
                                    << Recount(*l).Count << " counted";
      }
    }
  }
  // Closes any bracket still open after the last step, then checks both lists once more.
  for (TsxCloudTagList* l : lists)
    while (l->IsUpdated())
      l->EndUpdate();
  for (TsxCloudTagList* l : lists)
    EXPECT_TRUE(SameTotals(*l));
}

TEST(TagCloud, AppendingANewTagCountsTwoUsesAndEachFurtherAppendOneMore)
{
  TsxTagCloud cloud;
  // A new tag starts with two uses; the same name in another case finds index 0 again and adds one
  // use, so name matching ignores case.
  const int index = cloud.Append(QStringLiteral("Отпуск"), "SALDO");
  ASSERT_EQ(index, 0);
  TsxCloudBasedTag* tag = cloud.TagList()->GetCloudTag(index);
  EXPECT_EQ(tag->TotalUseCount(), 2u);
  EXPECT_EQ(cloud.Append(QStringLiteral("отпуск"), "SALDO"), 0);
  EXPECT_EQ(tag->TotalUseCount(), 3u);
  EXPECT_EQ(cloud.TotalTagUseCount(), 3u);
  EXPECT_EQ(tag->GroupName(), QByteArray("SALDO"));
  // The tag comes with 12 detail values, and its label is a child widget of the cloud.
  EXPECT_EQ(tag->DetailValues()->ValuesCount(), 12);
  EXPECT_EQ(tag->TagLabel()->parentWidget(), &cloud);
}

TEST(TagCloud, ThreeEqualWordsInTwiceTheirWidthMakeTwoLines)
{
  QWidget parent;
  parent.resize(800, 600);
  auto* cloud = new TsxTagCloud(&parent);
  // No border and a fixed 12-point size, so three equally long words can measure the same, as the
  // ASSERTs below require.
  cloud->SetBorderStyle(TsxWinGraphicControl::TsxBorderStyle::bsNone);
  cloud->SetStaticFontSize(12);
  cloud->resize(600, 300);
  parent.show();
  for (const char* name : {"w11", "w22", "w33"})
    cloud->Append(QString::fromLatin1(name), "SALDO");
  cloud->RealignTags();
  TsxCloudTagList* list = cloud->TagList();
  const int w = list->GetTagLabelByIndex(0)->width();
  ASSERT_GT(w, 0);
  for (int i = 1; i < 3; ++i)
    ASSERT_EQ(list->GetTagLabelByIndex(i)->width(), w) << "the test needs words of equal width";

  // Width 2w + 40 fits two words with the 16-pixel gap (2w + 16) but not a third, which wraps to a
  // new line at the first line's height h.
  cloud->resize(2 * w + 40, 300);
  cloud->RealignTags();
  // Without a scroll bar the aligned width is the full width of the cloud.
  ASSERT_FALSE(cloud->VertScrollBarShowing());
  EXPECT_EQ(cloud->AlignedWidth(), 2 * w + 40);
  const int h = list->GetTagLabelByIndex(0)->height();
  EXPECT_EQ(list->GetTagLabelByIndex(0)->pos(), QPoint(0, 0));
  EXPECT_EQ(list->GetTagLabelByIndex(1)->pos(), QPoint(w + 16, 0));
  EXPECT_EQ(list->GetTagLabelByIndex(2)->pos(), QPoint(0, h));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(list->GetTagLabelByIndex(i)->isVisible());
}

TEST(TagCloud, AWordWiderThanTheLineStandsAloneOnItsLine)
{
  QWidget parent;
  parent.resize(800, 600);
  auto* cloud = new TsxTagCloud(&parent);
  cloud->SetBorderStyle(TsxWinGraphicControl::TsxBorderStyle::bsNone);
  cloud->SetStaticFontSize(12);
  // A 120-pixel line, narrower than the middle word.
  cloud->resize(120, 400);
  parent.show();
  for (const QString& name : {QStringLiteral("а"), QStringLiteral("очень-очень-длинное-слово"), QStringLiteral("б")})
    cloud->Append(name, "SALDO");
  TsxCloudTagList* list = cloud->TagList();
  ASSERT_GT(list->GetTagLabelByIndex(1)->width(), 120);
  // The long word starts its own line at x 0, and the short word after it goes below it rather
  // than beside it.
  EXPECT_EQ(list->GetTagLabelByIndex(0)->pos(), QPoint(0, 0));
  const int y1 = list->GetTagLabelByIndex(1)->y();
  EXPECT_EQ(list->GetTagLabelByIndex(1)->x(), 0);
  EXPECT_GT(y1, 0);
  EXPECT_EQ(list->GetTagLabelByIndex(2)->x(), 0);
  EXPECT_GT(list->GetTagLabelByIndex(2)->y(), y1);
}

TEST(TagCloud, WordsThatDoNotFitShowTheScrollBar)
{
  QWidget parent;
  parent.resize(800, 600);
  auto* cloud = new TsxTagCloud(&parent);
  // Twelve words cannot fit in 120 × 60, so the vertical scroll bar appears with a positive range;
  // removing every tag hides it again.
  cloud->resize(120, 60);
  parent.show();
  for (int i = 0; i < 12; ++i)
    cloud->Append(QStringLiteral("слово%1").arg(i), "SALDO");
  EXPECT_TRUE(cloud->VertScrollBarShowing());
  EXPECT_GT(cloud->ScrollRange(), 0);
  while (cloud->TagList()->Count() > 0)
    cloud->Remove(0);
  EXPECT_FALSE(cloud->VertScrollBarShowing());
}

TEST(TagCloud, HiddenTagsShowOnlyWithShowHidden)
{
  QWidget parent;
  parent.resize(400, 300);
  auto* cloud = new TsxTagCloud(&parent);
  cloud->resize(300, 200);
  parent.show();
  cloud->Append(QStringLiteral("видна"), "SALDO");
  TsxCloudBasedTag* hidden = cloud->TagList()->GetCloudTag(cloud->Append(QStringLiteral("скрыта"), "SALDO"));
  // The hidden tag's label stays invisible after realignment until ShowHidden is set, which shows
  // it without another RealignTags call.
  hidden->SetHidden(true);
  cloud->RealignTags();
  EXPECT_FALSE(hidden->TagLabel()->isVisible());
  cloud->SetShowHidden(true);
  EXPECT_TRUE(hidden->TagLabel()->isVisible());
}

TEST(TagCloud, RemoveAsksOnDeleteAndKeepsAVetoedOrUnknownTag)
{
  TsxTagCloud cloud;
  cloud.Append(QStringLiteral("a"), "SALDO");
  cloud.Append(QStringLiteral("b"), "SALDO");
  bool allow = false;
  std::vector<int> asked;
  // Records the index OnDelete is asked about and answers with the current allow.
  cloud.OnDelete = [&](int AIndex, bool& ACanDelete) {
    asked.push_back(AIndex);
    ACanDelete = allow;
  };
  // The veto keeps both tags and makes Remove return false.
  EXPECT_FALSE(cloud.Remove(QStringLiteral("b")));
  EXPECT_EQ(cloud.TagList()->Count(), 2);
  allow = true;
  // An unknown name still consults OnDelete, with index -1, and returns false; "B" matches "b"
  // ignoring case and is removed once allowed.
  EXPECT_FALSE(cloud.Remove(QStringLiteral("нет такой")));
  EXPECT_TRUE(cloud.Remove(QStringLiteral("B")));
  EXPECT_EQ(cloud.TagList()->Count(), 1);
  EXPECT_EQ(asked, (std::vector<int>{1, -1, 1}));
  // Only "a" remains, with the two uses it started with.
  EXPECT_EQ(cloud.TotalTagUseCount(), 2u);
}

TEST(TagCloud, AClickReportsTheTagAndDeletesItWhenAsked)
{
  TsxTagCloud cloud;
  cloud.Append(QStringLiteral("a"), "SALDO");
  cloud.Append(QStringLiteral("b"), "SALDO");
  std::vector<int> clicked;
  cloud.OnTagCloudClick = [&](TsxTagCloud*, int AIndex) { clicked.push_back(AIndex); };
  // TagLabelClick reports the tag's index to OnTagCloudClick; without DeleteOnClick the tag stays.
  cloud.TagList()->GetCloudTag(1)->TagLabelClick();
  EXPECT_EQ(cloud.TagList()->Count(), 2);
  cloud.SetDeleteOnClick(true);
  // With DeleteOnClick the clicked tag 0 is reported and then deleted, leaving "b".
  cloud.TagList()->GetCloudTag(0)->TagLabelClick();
  EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
  ASSERT_EQ(cloud.TagList()->Count(), 1);
  EXPECT_EQ(cloud.TagList()->GetCloudTag(0)->TagName(), QStringLiteral("b"));
}

TEST(TagCloud, TheDeletionMessageRemovesTheTagWithThatID)
{
  TsxTagCloud cloud;
  const QUuid id = QUuid::createUuid();
  TsxCloudBasedTag* tag = cloud.TagList()->GetCloudTag(cloud.Append(QStringLiteral("a"), "SALDO"));
  tag->SetTagID(id);
  cloud.Append(QStringLiteral("b"), "SALDO");
  int asked = 0;
  cloud.OnDelete = [&](int, bool&) { ++asked; };

  // Malformed text, the null GUID and a GUID no tag holds: the delivered messages remove nothing
  // and never consult OnDelete.
  for (const QByteArray& text : {QByteArray("not a guid"), sxGUIDRoutines::GUIDToAnsiString(QUuid()),
                                 sxGUIDRoutines::GUIDToAnsiString(QUuid::createUuid())})
    QCoreApplication::postEvent(&cloud, new TsxEntityDeletedMessage(text));
  QCoreApplication::sendPostedEvents(&cloud);
  EXPECT_EQ(cloud.TagList()->Count(), 2);
  EXPECT_EQ(asked, 0);

  // EntityDeleted only posts the message; delivery removes the tag with that ID after asking
  // OnDelete, whose handler leaves ACanDelete as passed.
  cloud.EntityDeleted(id);
  EXPECT_EQ(cloud.TagList()->Count(), 2); // posted, not yet delivered
  QCoreApplication::sendPostedEvents(&cloud);
  ASSERT_EQ(cloud.TagList()->Count(), 1);
  EXPECT_EQ(cloud.TagList()->GetCloudTag(0)->TagName(), QStringLiteral("b"));
  EXPECT_EQ(asked, 1);
}

TEST(TagCloud, AnEmptyCloudPaintsItsTextUnlessUpdating)
{
  TsxTagCloud cloud;
  cloud.resize(240, 80);
  cloud.SetTextOnEmptyCloud(QStringLiteral("Все метки уже выбраны"));
  const QColor textColor(0xAC, 0xA9, 0x99); // $99A9AC
  // The text is painted while the cloud is empty, but not inside an update bracket and not once a
  // tag exists.
  EXPECT_TRUE(HasPixelNear(cloud.grab().toImage(), textColor));
  cloud.BeginUpdate();
  EXPECT_FALSE(HasPixelNear(cloud.grab().toImage(), textColor));
  cloud.EndUpdate();
  cloud.Append(QStringLiteral("a"), "SALDO");
  EXPECT_FALSE(HasPixelNear(cloud.grab().toImage(), textColor));
}

TEST(TagCloud, TagsSortAlphabeticallyIgnoringCase)
{
  TsxTagCloud cloud;
  for (const QString& name : {QStringLiteral("яблоко"), QStringLiteral("Арбуз"), QStringLiteral("банан")})
    cloud.Append(name, "SALDO");
  // Sort compares names ignoring case, so the capitalised name takes its place by letter among the
  // lower-case ones.
  cloud.TagList()->Sort();
  QStringList names;
  for (int i = 0; i < cloud.TagList()->Count(); ++i)
    names << cloud.TagList()->GetCloudTag(i)->TagName();
  EXPECT_EQ(names, (QStringList{QStringLiteral("Арбуз"), QStringLiteral("банан"), QStringLiteral("яблоко")}));
}

TEST(TagDetailValues, InterleavedIntoOneListAndUnequalListsRaise)
{
  TsxTagDetailValues values;
  values.SetValuesCount(2);
  values.PlanValues()->GetValues(1)->SetValue(5);
  values.FactValues()->GetValues(1)->SetValue(7);
  TsxRealValuesCollection flat;
  // AssignTo interleaves plan and fact per index: entry 2k is plan k and 2k + 1 fact k, so plan 1
  // = 5 lands at 2 and fact 1 = 7 at 3.
  values.AssignTo(flat);
  ASSERT_EQ(flat.Count(), 4);
  EXPECT_EQ(flat.GetValues(2)->Value(), 5);
  EXPECT_EQ(flat.GetValues(3)->Value(), 7);

  // With 3 plans and 2 facts AssignTo throws EsxException, whose message is compared exactly.
  values.PlanValues()->SetValuesCount(3);
  try {
    values.AssignTo(flat);
    FAIL() << "no failure";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Illegal plan-fac values count mismatch."));
  }
}

TEST(TagCloud, ADetailValueChangeIsPassedOnByTheList)
{
  TsxTagCloud cloud;
  cloud.Append(QStringLiteral("a"), "SALDO");
  // Sets the detail count of the cloud's tags to 4, which the ASSERT below confirms for tag 0.
  cloud.SetDetailValuesCount(4);
  std::vector<std::tuple<int, int, double>> notices;
  cloud.TagList()->OnTagDetailValueChanged = [&](int ATag, int ADetail, double AOld) {
    notices.emplace_back(ATag, ADetail, AOld);
  };
  TsxCloudBasedTag* tag = cloud.TagList()->GetCloudTag(0);
  ASSERT_EQ(tag->DetailValues()->ValuesCount(), 4);
  tag->DetailValues()->PlanValues()->GetValues(2)->SetValue(3);
  tag->DetailValues()->FactValues()->GetValues(2)->SetValue(4);
  cloud.BeginUpdate();
  tag->DetailValues()->FactValues()->GetValues(1)->SetValue(1);
  cloud.EndUpdate();
  // The plan change and the fact change at detail 2 each notify with tag 0, detail 2 and old value
  // 0; the change made inside the bracket sends nothing.
  EXPECT_EQ(notices, (std::vector<std::tuple<int, int, double>>{{0, 2, 0.0}, {0, 2, 0.0}}));
}

TEST(TagCloud, ATagOfAnEntityFollowsItsTitleAndLeavesWhenTheEntityIsDeleted)
{
  sxTest::TsxTestEntityFactory factory;
  std::shared_ptr<TsxEntityRepository> repository = TsxEntityRepository::Create(&factory);
  const QUuid id = QUuid::createUuid();
  sxTest::AsTestEntity(repository->Add(id))->Title = QStringLiteral("Отпуск");
  TsxTagCloud cloud;
  // Append by ID returns -1 for an ID the repository does not hold.
  EXPECT_EQ(cloud.Append(QUuid::createUuid(), repository.get(), "SALDO"), -1);
  // The tag takes the entity's ID and its title as name and label text; a second Append of the
  // same ID returns the same index and raises the uses from 2 to 3.
  const int index = cloud.Append(id, repository.get(), "SALDO");
  ASSERT_EQ(index, 0);
  TsxCloudBasedTag* tag = cloud.TagList()->GetCloudTag(index);
  EXPECT_EQ(tag->TagID(), id);
  EXPECT_EQ(tag->TagName(), QStringLiteral("Отпуск"));
  EXPECT_EQ(tag->TagLabel()->text(), QStringLiteral("Отпуск"));
  EXPECT_EQ(cloud.Append(id, repository.get(), "SALDO"), 0);
  EXPECT_EQ(tag->TotalUseCount(), 3u);

  // Deleting the entity reaches the cloud as a posted event; its delivery removes the tag and
  // takes its uses out of the totals.
  ASSERT_TRUE(repository->Del(id, nullptr));
  QCoreApplication::sendPostedEvents(&cloud);
  EXPECT_EQ(cloud.TagList()->Count(), 0);
  EXPECT_EQ(cloud.TotalTagUseCount(), 0u);
}

// Ranks by value are measured against the absolute total: a change of it alone must not
// leave stale ranks behind.
TEST(TagRank, ByValueARankFollowsAChangeOfTheAbsoluteTotal)
{
  TsxCloudTagList list;
  list.SetRankCalcMode(TsxTagRankCalcMode::rcmByValue);
  TsxCloudBasedTag* tag = list.GetCloudTag(list.Add(QStringLiteral("a"), "SALDO"));
  TsxCloudBasedTag* other = list.GetCloudTag(list.Add(QStringLiteral("b"), "SALDO"));
  tag->SetTotalAbsValue(500);
  other->SetTotalAbsValue(500);
  EXPECT_DOUBLE_EQ(tag->TagRankInfo()->Rank(), 11);
  other->SetTotalAbsValue(4500);
  // Raising only the other tag moves the absolute total from 1000 to 5000, and the tag's rank
  // follows to 10 × 500/4500 + 1 ≈ 2.11 though its own value is unchanged.
  EXPECT_DOUBLE_EQ(tag->TagRankInfo()->Rank(), 10.0 * 500 / 4500 + 1);
}

// A click handler that moves the clicked tag away must not make the cloud delete the tag
// that took its place.
TEST(TagCloud, DeleteOnClickSparesTheNeighbourOfATagTheHandlerMovedAway)
{
  TsxTagCloud cloud;
  TsxCloudTagList pool;
  cloud.Append(QStringLiteral("a"), "SALDO");
  cloud.Append(QStringLiteral("b"), "SALDO");
  cloud.SetDeleteOnClick(true);
  // The handler moves the clicked tag into pool, so index 0 then holds "b", which the delete that
  // follows must leave in place.
  cloud.OnTagCloudClick = [&](TsxTagCloud* ACloud, int AIndex) {
    ACloud->TagList()->GetCloudTag(AIndex)->SetCollection(&pool);
  };
  cloud.TagList()->GetCloudTag(0)->TagLabelClick();
  ASSERT_EQ(cloud.TagList()->Count(), 1);
  EXPECT_EQ(cloud.TagList()->GetCloudTag(0)->TagName(), QStringLiteral("b"));
  ASSERT_EQ(pool.Count(), 1);
  EXPECT_EQ(pool.GetCloudTag(0)->TagName(), QStringLiteral("a"));
  // After the move both lists keep totals that match a recount.
  EXPECT_TRUE(SameTotals(*cloud.TagList()));
  EXPECT_TRUE(SameTotals(pool));
}
