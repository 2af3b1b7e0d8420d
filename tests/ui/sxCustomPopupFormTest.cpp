// Pop-up, menu and drop-down windows: what closes them, what a chosen menu item changes, and
// the resize edges of the drop-down.

#include "ui/sxCustomPopupForm.h"

#include "platform/sxMessageEvent.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace {

// Lets deferred deletions run, so that a freed window is gone.
void FlushDeletes()
{
  // Windows that free themselves do so through deleteLater, so this is what makes a QPointer to
  // them turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PressEscape(QObject* AReceiver)
{
  // The key press is sent directly and handled at once, with no event loop needed.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(AReceiver, &press);
}

void ClickOn(QWidget* AWidget)
{
  // The press lands one pixel inside the widget's top-left corner, with the matching global
  // position for checks that use screen coordinates.
  const QPointF local(1, 1);
  QMouseEvent press(QEvent::MouseButtonPress, local, AWidget->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(AWidget, &press);
}

void SendPlain(QObject* AReceiver, QEvent::Type AType)
{
  // Used for events that carry no data, such as WindowDeactivate and WindowBlocked.
  QEvent event(AType);
  QApplication::sendEvent(AReceiver, &event);
}

// A pop-up with two edit boxes, shown; the owner is a window of its own.
struct TsxPopupFixture
{
  // Owner is a separate top-level window holding Outside; FocusEdit sits 30 pixels down so it does
  // not overlap Edit, and it becomes the pop-up's focus control.
  explicit TsxPopupFixture(TsxCustomPopupForm* APopup) : Popup(APopup)
  {
    Owner.resize(200, 100);
    Outside = new QLineEdit(&Owner);
    Owner.show();
    Edit = new QLineEdit(Popup);
    FocusEdit = new QLineEdit(Popup);
    FocusEdit->move(0, 30);
    Popup->SetFocusControl(FocusEdit);
    Popup->resize(120, 80);
    Popup->show();
  }
  // Popup is a QPointer, so if the window already freed itself it reads as null here.
  ~TsxPopupFixture() { delete Popup.data(); }

  QWidget Owner;
  QPointer<TsxCustomPopupForm> Popup;
  QLineEdit* Outside = nullptr;
  QLineEdit* Edit = nullptr;
  QLineEdit* FocusEdit = nullptr;
};

} // namespace

TEST(PopupForm, EscapeInTheWindowOrInItsControlsClosesAndFreesIt)
{
  for (bool inControl : {false, true}) {
    SCOPED_TRACE(inControl ? "in a control" : "in the window");
    TsxPopupFixture f(new TsxCustomPopupForm);
    PressEscape(inControl ? static_cast<QObject*>(f.Edit) : f.Popup.data());
    // Escape only hides the window at once; it is freed later, after deferred deletions run.
    ASSERT_TRUE(f.Popup);
    EXPECT_TRUE(f.Popup->isHidden());
    FlushDeletes();
    EXPECT_FALSE(f.Popup);
  }
}

TEST(PopupForm, OtherKeysInTheWindowGoNoFurther)
{
  TsxPopupFixture f(new TsxCustomPopupForm);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  // Ignoring the event first means a true isAccepted afterwards shows the pop-up took the key.
  press.ignore();
  QApplication::sendEvent(f.Popup, &press);
  EXPECT_TRUE(press.isAccepted());
  EXPECT_TRUE(f.Popup->isVisible());
}

TEST(PopupForm, FocusMayMoveToItsFocusControlButNotElsewhere)
{
  TsxPopupFixture f(new TsxCustomPopupForm);
  // The focus moves inside the pop-up, then to its focus control: it stays.
  emit qApp->focusChanged(f.Edit, f.FocusEdit);
  EXPECT_TRUE(f.Popup->isVisible());
  emit qApp->focusChanged(nullptr, f.Edit);
  EXPECT_TRUE(f.Popup->isVisible());
  // The focus moves from the pop-up to another window: it closes.
  emit qApp->focusChanged(f.Edit, f.Outside);
  EXPECT_TRUE(f.Popup->isHidden());
}

TEST(PopupForm, AClickOutsideOrDeactivationClosesAClickInsideDoesNot)
{
  {
    TsxPopupFixture f(new TsxCustomPopupForm);
    ClickOn(f.Edit);
    EXPECT_TRUE(f.Popup->isVisible());
    ClickOn(f.Outside);
    EXPECT_TRUE(f.Popup->isHidden());
  }
  {
    TsxPopupFixture f(new TsxCustomPopupForm);
    SendPlain(f.Popup, QEvent::WindowDeactivate);
    EXPECT_TRUE(f.Popup->isHidden());
  }
}

TEST(PopupForm, TheCloseHandlerMayKeepTheWindow)
{
  TsxPopupFixture f(new TsxCustomPopupForm);
  std::vector<TsxCloseAction> seen;
  // The handler is offered caFree first and turns it into caHide, which keeps the window alive
  // past the flush.
  f.Popup->SetOnClose([&seen](QObject*, TsxCloseAction& AAction) {
    seen.push_back(AAction);
    AAction = TsxCloseAction::caHide;
  });
  f.Popup->ClosePopup();
  FlushDeletes();
  ASSERT_TRUE(f.Popup);
  EXPECT_TRUE(f.Popup->isHidden());
  EXPECT_EQ(seen, std::vector<TsxCloseAction>{TsxCloseAction::caFree});
}

TEST(PopupMenuForm, AChosenItemMakesClosingHideTheWindowInsteadOfFreeingIt)
{
  // Menu animation is turned off so that closing takes effect at once.
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
  auto* menu = new TsxPopupMenuForm;
  // A new menu form starts 250 pixels high, with an 8-point font and an opacity of 250/255.
  EXPECT_EQ(menu->height(), 250);
  TsxPopupFixture f(menu);
  EXPECT_EQ(menu->font().pointSize(), 8);
  EXPECT_NEAR(menu->windowOpacity(), 250.0 / 255.0, 0.01);

  // Once an item is chosen, deactivation and outside clicks no longer close the menu, and any
  // closing only hides it.
  sxMessages::SendMessage(menu, TsxPopupMenuForm::cMenuItemSelectedMsg);
  EXPECT_TRUE(menu->MenuItemSelected());
  // No longer closed by turning away...
  SendPlain(menu, QEvent::WindowDeactivate);
  ClickOn(f.Outside);
  EXPECT_TRUE(menu->isVisible());
  // ...but Escape still closes it, and closing only hides it.
  TsxCloseAction seen = TsxCloseAction::caNone;
  menu->SetOnClose([&seen](QObject*, TsxCloseAction& AAction) { seen = AAction; });
  PressEscape(f.Edit);
  FlushDeletes();
  ASSERT_TRUE(f.Popup);
  EXPECT_TRUE(menu->isHidden());
  EXPECT_EQ(seen, TsxCloseAction::caHide);

  // Shown again, a modal window opening over it closes it whatever was chosen.
  menu->show();
  // WindowBlocked, sent when a modal window opens, closes the menu even after an item was chosen.
  SendPlain(menu, QEvent::WindowBlocked);
  EXPECT_TRUE(menu->isHidden());
}

TEST(PopupMenuForm, WithoutAChosenItemTurningAwayClosesAndFreesIt)
{
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
  TsxPopupFixture f(new TsxPopupMenuForm);
  SendPlain(f.Popup, QEvent::WindowDeactivate);
  FlushDeletes();
  EXPECT_FALSE(f.Popup);
}

TEST(DropdownForm, TheRightAndBottomEdgesResize)
{
  using H = TsxDropdownForm::TsxHitTest;
  // On a 100 by 50 form, the last two columns (x 98–99) are the right edge and the last two rows
  // (y 48–49) the bottom edge; where both meet is bottom-right.
  const QSize size(100, 50);
  struct Case
  {
    QPoint Point;
    H Expected;
  };
  const Case cases[] = {
    {{50, 20}, H::htClient},      {{97, 20}, H::htClient}, {{98, 20}, H::htRight}, {{99, 0}, H::htRight},
    {{50, 47}, H::htClient},      {{50, 48}, H::htBottom}, {{0, 49}, H::htBottom}, {{98, 48}, H::htBottomRight},
    {{99, 49}, H::htBottomRight}, {{97, 48}, H::htBottom}, {{98, 47}, H::htRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.Point.x()).arg(c.Point.y()).toStdString());
    EXPECT_EQ(TsxDropdownForm::HitTest(c.Point, size), c.Expected);
  }
}

TEST(PopupMenuForm, WithTheMenuAnimationItFadesOutBeforeItCloses)
{
  // Turning on the general effects flag with menu animation makes MenuAnimation report true; the
  // destructor turns menu animation off again even if an assertion fails.
  struct TsxAnimationOn
  {
    TsxAnimationOn()
    {
      QApplication::setEffectEnabled(Qt::UI_General, true);
      QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
    }
    ~TsxAnimationOn() { QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false); }
  } animation;
  ASSERT_TRUE(TsxPopupMenuForm::MenuAnimation());
  TsxPopupFixture f(new TsxPopupMenuForm);
  f.Popup->ClosePopup();
  // While fading out, the menu stays visible after ClosePopup returns.
  EXPECT_TRUE(f.Popup->isVisible());
  QElapsedTimer waited;
  waited.start();
  // Events are pumped in 10 ms slices for at most 2 seconds until the fade ends and the window
  // hides.
  while (f.Popup && f.Popup->isVisible() && waited.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  FlushDeletes();
  EXPECT_FALSE(f.Popup);
}
