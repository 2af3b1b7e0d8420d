// The shade over a blocked window: its fade on the program's clock, cancelling, and the one
// shade at a time.

#include "ui/sxShadeForm.h"

#include "core/sxExceptions.h"
#include "platform/sxClock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

// A shown host window; the fade is cancelled when the test ends.
struct TsxShadeFixture
{
  // The host is sized and shown first because each test expects the shade to cover exactly the
  // host's rect, as checked right after it is made.
  TsxShadeFixture()
  {
    Host.resize(300, 200);
    Host.show();
  }
  // Cancelling in the destructor means the next test never meets a shade left over from this one.
  // Tests also call CancelShadeForm when no shade exists.
  ~TsxShadeFixture() { TsxFadeIn::CancelShadeForm(); }

  // Lets the clock move on and runs the steps that are due.
  void Advance(qint64 AMilliseconds)
  {
    // Moving the clock alone runs nothing here. The fade steps are driven by calling Poll on the
    // live instance, and when there is none only the clock moves.
    sxClock::Advance(AMilliseconds);
    if (TsxFadeIn* fade = TsxFadeIn::Instance())
      fade->Poll();
  }

  QWidget Host;
};

// A QPointer whose shade was deleted reads as null, so a freed shade counts as not shown.
bool Shows(const TShadeForm* AShade)
{
  return AShade && !AShade->isHidden();
}

} // namespace

TEST(ShadeForm, WithoutAHostNothingHappens)
{
  // With a null host no shade is made and no fade instance is left behind.
  EXPECT_EQ(TsxFadeIn::ShowShadeForm(nullptr, true), nullptr);
  EXPECT_EQ(TsxFadeIn::Instance(), nullptr);
  TsxFadeIn::CancelShadeForm();
}

TEST(ShadeForm, WithoutAnImmediateStartItWaitsThirtySecondsThenDarkensToOneHundredTwenty)
{
  TsxShadeFixture f;
  QPointer<TShadeForm> shade = TsxFadeIn::ShowShadeForm(&f.Host, false);
  ASSERT_TRUE(shade);
  EXPECT_EQ(shade->geometry(), f.Host.rect());
  EXPECT_FALSE(Shows(shade));

  // The delayed start keeps the shade hidden at alpha 0 through the first 30 s.
  f.Advance(30000);
  EXPECT_FALSE(Shows(shade));
  EXPECT_EQ(shade->AlphaBlendValue(), 0);
  // Then it rises by 5 every 50 ms, four more times.
  for (int alpha : {5, 10, 15, 20}) {
    f.Advance(TsxFadeIn::cStepMs);
    EXPECT_TRUE(Shows(shade));
    EXPECT_EQ(shade->AlphaBlendValue(), alpha);
  }
  // It holds for the next 30 seconds.
  f.Advance(30000);
  // A 30 s jump leaves the alpha at 20. One cStepMs afterwards raises it to 25, so the rise pauses
  // there and then goes on.
  EXPECT_EQ(shade->AlphaBlendValue(), 20);
  f.Advance(TsxFadeIn::cStepMs);
  EXPECT_EQ(shade->AlphaBlendValue(), 25);

  // Ten minutes is enough to reach the ceiling of 120. A further ten minutes leaves it at 120, and
  // the finished shade stays shown rather than hiding.
  f.Advance(10 * 60 * 1000);
  EXPECT_EQ(shade->AlphaBlendValue(), 120);
  EXPECT_TRUE(TsxFadeIn::Instance()->Finished());
  f.Advance(10 * 60 * 1000);
  EXPECT_EQ(shade->AlphaBlendValue(), 120);
  EXPECT_TRUE(Shows(shade));
}

TEST(ShadeForm, AnImmediateStartShowsAtFiftyAndEndsAtOneHundredSeventy)
{
  TsxShadeFixture f;
  QPointer<TShadeForm> shade = TsxFadeIn::ShowShadeForm(&f.Host, true);
  ASSERT_TRUE(shade);
  EXPECT_TRUE(Shows(shade));
  // An immediate start shows at once at 50, keeps the same 30 s hold and the same +5 steps, and
  // ends 50 higher (170 against 120).
  EXPECT_EQ(shade->AlphaBlendValue(), 50);
  f.Advance(30000);
  EXPECT_EQ(shade->AlphaBlendValue(), 50);
  f.Advance(TsxFadeIn::cStepMs);
  EXPECT_EQ(shade->AlphaBlendValue(), 55);
  f.Advance(10 * 60 * 1000);
  EXPECT_EQ(shade->AlphaBlendValue(), 170);
}

TEST(ShadeForm, CancellingStopsTheFadeAndFreesTheShade)
{
  TsxShadeFixture f;
  QPointer<TShadeForm> shade = TsxFadeIn::ShowShadeForm(&f.Host, true);
  f.Advance(30000 + 2 * TsxFadeIn::cStepMs);
  // 30000 ms of hold plus two steps gives 50 + 2 × 5 = 60.
  ASSERT_EQ(shade->AlphaBlendValue(), 60);
  TsxFadeIn::CancelShadeForm();
  // The null QPointer shows the shade was deleted, not just hidden, and findChildren confirms
  // nothing is left under the host.
  EXPECT_FALSE(shade);
  EXPECT_EQ(TsxFadeIn::Instance(), nullptr);
  EXPECT_TRUE(f.Host.findChildren<TShadeForm*>().isEmpty());
  f.Advance(TsxFadeIn::cStepMs);

  // A new shade may follow.
  shade = TsxFadeIn::ShowShadeForm(&f.Host, false);
  EXPECT_TRUE(shade);
  TsxFadeIn::CancelShadeForm();
  // A second cancel in a row finds nothing to cancel and must not throw.
  TsxFadeIn::CancelShadeForm();
}

TEST(ShadeForm, OnlyOneShadeExistsAtATime)
{
  TsxShadeFixture f;
  QPointer<TShadeForm> shade = TsxFadeIn::ShowShadeForm(&f.Host, true);
  // Asking for a second shade while one exists throws EsxException and leaves the first shade in
  // place.
  EXPECT_THROW(TsxFadeIn::ShowShadeForm(&f.Host, true), EsxException);
  EXPECT_TRUE(shade);
  EXPECT_EQ(f.Host.findChildren<TShadeForm*>().size(), 1);
}

TEST(ShadeForm, AHostGoneStopsTheFadeAtTheNextStep)
{
  auto host = std::make_unique<QWidget>();
  host->show();
  QPointer<TShadeForm> shade = TsxFadeIn::ShowShadeForm(host.get(), true);
  host.reset();
  // Destroying the host takes its shade and the fade instance with it at once.
  EXPECT_FALSE(shade);
  EXPECT_EQ(TsxFadeIn::Instance(), nullptr);
  sxClock::Advance(60000);
  TsxFadeIn::CancelShadeForm();
}

TEST(ShadeForm, TheShadeFollowsTheBlockingOfItsHost)
{
  TsxShadeFixture f;
  QPointer<TShadeForm> shade = TsxFadeIn::ShowShadeForm(&f.Host, true);
  QEvent unblocked(QEvent::WindowUnblocked);
  // An unblocked host hides its shade, and blocking it again shows the shade again.
  QApplication::sendEvent(&f.Host, &unblocked);
  EXPECT_FALSE(Shows(shade));
  QEvent blocked(QEvent::WindowBlocked);
  QApplication::sendEvent(&f.Host, &blocked);
  EXPECT_TRUE(Shows(shade));
}
