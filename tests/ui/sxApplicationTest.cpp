// The application events: the wheel turn goes to the custom-drawn control under the cursor,
// not to the widget it was meant for (anything else keeps its receiver); the main window
// takes the activation back when the program is activated, unless something blocks it.

#include "ui/sxApplication.h"

#include "grid/sxWinGraphicControl.h"
#include "ui/frmErrMsg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWheelEvent>
#include <memory>

namespace {

// Counts WheelRoll calls and reports each as handled, so a routed wheel turn shows up as one turn
// on the control that got it.
class TsxWheelCounter : public TsxWinGraphicControl
{
public:
  using TsxWinGraphicControl::TsxWinGraphicControl;
  void WheelRoll(QObject*, Qt::KeyboardModifiers, int AWheelDelta, QPoint, bool& AHandled) override
  {
    ++Turns;
    LastDelta = AWheelDelta;
    AHandled = true;
  }
  int Turns = 0;
  int LastDelta = 0;
};

// Two counting controls and a label sit side by side in a shown window, so each has a real place
// on screen that QApplication::widgetAt can find.
TEST(ApplicationWheel, GoesToTheControlUnderTheCursor)
{
  QWidget window;
  window.setGeometry(100, 100, 600, 200);
  auto* row = new QHBoxLayout(&window);
  auto* focused = new TsxWheelCounter(&window);
  auto* underCursor = new TsxWheelCounter(&window);
  auto* label = new QLabel(QStringLiteral("метка"), &window);
  row->addWidget(focused);
  row->addWidget(underCursor);
  row->addWidget(label);
  window.show();
  // Lets the layout place and show the widgets before their positions are read.
  QApplication::processEvents();

  struct Case
  {
    const char* Name;
    QWidget* Under; // the widget the cursor is over
    bool Routed;
    int FocusedTurns, UnderTurns;
  };
  const Case cases[] = {
    {"over another custom control: sent there", underCursor, true, 0, 1},
    {"over the receiver itself: left alone", focused, false, 0, 0},
    {"over a plain widget: left alone", label, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Counts are reset so each case sees only its own turn.
    focused->Turns = underCursor->Turns = 0;
    // The cursor point is the centre of the case's widget, in global coordinates. The ASSERT
    // guards against another window covering that point, which would make the case test a
    // different widget.
    const QPointF global = c.Under->mapToGlobal(QPointF(c.Under->rect().center()));
    ASSERT_EQ(QApplication::widgetAt(global.toPoint()), c.Under);
    // The event is built as if sent to `focused`: the position is mapped into its coordinates,
    // with one wheel step down of -120 in Qt's angle units.
    QWheelEvent wheel(focused->mapFromGlobal(global), global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // RouteWheel is called directly and the event is never delivered, so `focused` counts no turn
    // in any case. Returning false leaves the event to its receiver.
    EXPECT_EQ(TsxApplication::RouteWheel(focused, &wheel), c.Routed);
    EXPECT_EQ(focused->Turns, c.FocusedTurns);
    EXPECT_EQ(underCursor->Turns, c.UnderTurns);
    if (c.Routed) {
      // The routed control gets the delta unchanged.
      EXPECT_EQ(underCursor->LastDelta, -120);
    }
  }
}

} // namespace

namespace {

// The main window is registered through TfrmErrMsg, together with the shutting-down flag;
// AppActivate is expected to act only when a main window is registered, no shutdown is under way,
// no modal window is open and the main window is enabled.
TEST(ApplicationActivate, MainWindowBecomesActiveUnlessBlocked)
{
  struct Case
  {
    const char* Name;
    bool Registered, ShuttingDown, Modal, Disabled;
    bool MainActive;
  };
  const Case cases[] = {
    {"the main window is activated", true, false, false, false, true},
    {"no main window: nothing", false, false, false, false, false},
    {"while shutting down: nothing", true, true, false, false, false},
    {"a modal window is open: it keeps the activation", true, false, true, false, false},
    {"a disabled main window cannot take the focus", true, false, false, true, false},
  };
  // Each case builds its own windows, so activation left over from a previous case cannot decide
  // this one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QWidget mainForm;
    mainForm.setGeometry(50, 50, 300, 200);
    mainForm.show();
    QWidget other;
    other.setGeometry(400, 50, 200, 200);
    other.show();
    QDialog modal;
    if (c.Modal) {
      modal.setModal(true);
      modal.show();
    }
    // Another window is made active first, so a passing case shows that AppActivate moved the
    // activation to the main window.
    other.activateWindow();
    QApplication::processEvents();
    mainForm.setEnabled(!c.Disabled);
    // A null main form stands for "no main window registered".
    TfrmErrMsg::SetMainForm(c.Registered ? &mainForm : nullptr);
    TfrmErrMsg::SetShuttingDown(c.ShuttingDown);

    TsxApplication::AppActivate();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow() == &mainForm, c.MainActive);

    // Resets the shared registration and the shutdown flag, so later cases and tests start with
    // neither.
    TfrmErrMsg::SetMainForm(nullptr);
    TfrmErrMsg::SetShuttingDown(false);
  }
}

// Qt's own captions (the standard buttons of every dialog and input box) read in Russian once
// the translations are installed; without the translations' file they stay as Qt has them
// and nothing is installed.
TEST(ApplicationTranslations, QtStandardCaptionsReadInRussian)
{
  // Builds a fresh button box on each call, so the caption reflects the translators installed at
  // that moment; removing '&' drops the keyboard-accelerator marker that a translation may place
  // differently.
  const auto cancelText = [] {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
  };
  // An empty directory holds no translation file: nothing is installed, nullptr comes back, and
  // captions stay in English.
  QTemporaryDir empty;
  EXPECT_EQ(TsxApplication::InstallQtTranslations(empty.path()), nullptr);
  EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));

  // Called without a path, it loads from the default location; the failure message names the build
  // step that provides the files.
  QTranslator* translator = TsxApplication::InstallQtTranslations();
  ASSERT_NE(translator, nullptr) << "Qt's Russian translations are not installed (make deps)";
  EXPECT_EQ(cancelText(), QStringLiteral("Отмена"));
  QDialogButtonBox question(QDialogButtonBox::Yes | QDialogButtonBox::No);
  EXPECT_EQ(question.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
  EXPECT_EQ(question.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
  // The test owns the returned translator. Removing it before deleting it brings back the English
  // captions for the last check and for later tests.
  QCoreApplication::removeTranslator(translator);
  delete translator;
  EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

} // namespace
