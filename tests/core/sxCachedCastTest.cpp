// The cached cast must answer exactly what dynamic_cast answers, for every dynamic type,
// whatever it saw before: objects of many types in turn (more than the cache holds), bases
// at a non-zero offset, virtual bases, cross casts and misses.

#include "core/sxCachedCast.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct Base
{
  virtual ~Base() = default;
  int B = 1;
};
struct Side
{
  virtual ~Side() = default;
  int S = 2;
};
struct Row : Base
{
  int R = 3;
};
struct SideRow : Side, Row // Row's Base lies after Side: a non-zero offset
{
  int X = 4;
};
struct DeepRow : SideRow
{
  int D = 5;
};
struct Other : Base
{};
struct VBase : virtual Base
{};
struct VRow : Side, VBase
{};
struct Lone : Side
{};

template <typename T, typename S>
void ExpectLikeDynamicCast(S* AObject)
{
  EXPECT_EQ(sxCachedCast<T>(AObject), dynamic_cast<T*>(AObject)) << typeid(*AObject).name();
}

} // namespace

TEST(CachedCast, AnswersLikeDynamicCastForEveryTypeInAnyOrder)
{
  std::vector<std::unique_ptr<Base>> objects;
  objects.push_back(std::make_unique<Row>());
  objects.push_back(std::make_unique<SideRow>());
  objects.push_back(std::make_unique<DeepRow>());
  objects.push_back(std::make_unique<Other>());
  objects.push_back(std::make_unique<Base>());
  objects.push_back(std::make_unique<SideRow>());
  // Twice over, so that entries are both hit and pushed out.
  for (int round = 0; round < 3; ++round)
    for (const auto& object : objects) {
      ExpectLikeDynamicCast<Row>(object.get());
      ExpectLikeDynamicCast<SideRow>(object.get());
      ExpectLikeDynamicCast<Side>(object.get()); // a cross cast
      ExpectLikeDynamicCast<const DeepRow>(static_cast<const Base*>(object.get()));
    }
  EXPECT_EQ(sxCachedCast<Row>(static_cast<Base*>(nullptr)), nullptr);

  // Through a virtual base, and from the side.
  VRow vrow;
  Base* asVBase = static_cast<VBase*>(&vrow);
  for (int round = 0; round < 2; ++round) {
    ExpectLikeDynamicCast<VRow>(asVBase);
    ExpectLikeDynamicCast<Side>(asVBase);
    ExpectLikeDynamicCast<Row>(asVBase);
  }
  Lone lone;
  SideRow sideRow;
  for (Side* side : {static_cast<Side*>(&lone), static_cast<Side*>(&sideRow), static_cast<Side*>(&lone)}) {
    ExpectLikeDynamicCast<Row>(side);
    ExpectLikeDynamicCast<Base>(side);
  }
}
