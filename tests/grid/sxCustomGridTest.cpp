// The grid core: structure, data-changed rules, loading brackets, node values, sizes,
// zoom and keyboard navigation.

#include "grid/sxCustomGrid.h"
#include "grid/sxZoomController.h"
#include "platform/sxMessageEvent.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using DVO = TsxDecimalValueDisplayOption;

// A grid on a parent widget, as on a page.
class GridFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    FGrid = TsxCustomGrid::Create<TsxCustomGrid>(FParent.get());
    FGrid->resize(300, 200);
  }
  void TearDown() override { FParent.reset(); }

  // ACols columns and ARows rows of numeric nodes.
  void Build(int ACols, int ARows)
  {
    for (int c = 0; c < ACols; ++c)
      FGrid->AddNewCol(nullptr);
    while (FGrid->RowCount() < ARows)
      FGrid->AddNewRow(nullptr, nullptr);
    for (int c = 0; c < ACols; ++c)
      FGrid->GetCol(c)->SetNodesValueType(NVT::ndvNumeric);
  }

  std::unique_ptr<QWidget> FParent;
  TsxCustomGrid* FGrid = nullptr;
};

TEST_F(GridFixture, EveryCrossingHoldsOneNodeReachableThreeWays)
{
  Build(3, 4);
  ASSERT_EQ(FGrid->ColCount(), 3);
  ASSERT_EQ(FGrid->RowCount(), 4);
  for (int r = 0; r < 4; ++r) {
    TsxCustomRow* row = FGrid->GetRow(r);
    ASSERT_EQ(row->NodesCount(), 3);
    for (int c = 0; c < 3; ++c) {
      TsxCustomNode* node = FGrid->GetGridNode(c, r);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(row->GetNode(c), node);
      EXPECT_EQ(FGrid->GetCol(c)->GetNode(r), node);
      EXPECT_EQ(node->ColIndex(), c);
      EXPECT_EQ(node->RowIndex(), r);
      EXPECT_EQ(node->Col(), FGrid->GetCol(c));
    }
  }
  EXPECT_EQ(FGrid->GetGridNode(3, 0), nullptr);
  EXPECT_EQ(FGrid->GetGridNode(0, -1), nullptr);
  EXPECT_EQ(FGrid->AddCol(FGrid->GetCol(1)), -1);
  EXPECT_EQ(FGrid->ColCount(), 3);
}

TEST_F(GridFixture, DeletingKeepsRowsAndColumnsInStep)
{
  Build(4, 5);
  TsxCustomNode* kept = FGrid->GetGridNode(3, 4);
  EXPECT_TRUE(FGrid->DeleteCol(1));
  EXPECT_TRUE(FGrid->DeleteRow(2));
  ASSERT_EQ(FGrid->ColCount(), 3);
  ASSERT_EQ(FGrid->RowCount(), 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) {
      TsxCustomNode* node = FGrid->GetGridNode(c, r);
      EXPECT_EQ(FGrid->GetCol(c)->GetNode(r), node);
      EXPECT_EQ(node->ColIndex(), c);
      EXPECT_EQ(node->RowIndex(), r);
    }
  EXPECT_EQ(FGrid->GetGridNode(2, 3), kept);
  // A column added later gives every row one more node.
  FGrid->AddNewCol(nullptr);
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(FGrid->GetRow(r)->NodesCount(), 4);
  FGrid->ClearGrid();
  EXPECT_EQ(FGrid->RowCount(), 0);
  EXPECT_EQ(FGrid->ColCount(), 0);
}

TEST_F(GridFixture, AppointmentLookupsTakeLastRowAndFirstColumn)
{
  const TsxAppointment a{"acc", QStringLiteral("Счета")};
  const TsxAppointment b{"ACC", QStringLiteral("Счета 2")};
  FGrid->AddNewCol(&a); // also makes the first row
  FGrid->AddNewCol(&b);
  const int first = FGrid->AddNewRow(&a, nullptr);
  const int last = FGrid->AddNewRow(&b, nullptr);
  ASSERT_LT(first, last);
  EXPECT_EQ(FGrid->RowByAppointment("Acc"), FGrid->GetRow(last));
  EXPECT_EQ(FGrid->ColByAppointment("aCC"), FGrid->GetCol(0));
  EXPECT_EQ(FGrid->RowByAppointment("none"), nullptr);
  EXPECT_EQ(FGrid->IndexOfCol("acc"), 0);
  EXPECT_EQ(FGrid->GetRow(last)->Title(), QStringLiteral("Счета 2"));
}

struct DataChangedCase
{
  const char* Name;
  void (*Arrange)(TsxCustomGrid*, TsxCustomNode*);
  bool Marks;
};

class DataChangedTest : public GridFixture, public testing::WithParamInterface<DataChangedCase>
{};

TEST_P(DataChangedTest, ValueWriteMarksDataChangedOnlyWhenItShould)
{
  Build(2, 2);
  int fired = 0;
  FGrid->SetOnDataChanged([&](QObject*) { ++fired; });
  TsxCustomNode* node = FGrid->GetGridNode(1, 1);
  GetParam().Arrange(FGrid, node);
  node->SetValue(5);
  node->SetValue(7);
  EXPECT_EQ(FGrid->DataChanged(), GetParam().Marks);
  EXPECT_EQ(fired, GetParam().Marks ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, DataChangedTest,
  testing::Values(
    DataChangedCase{"VisibleIdleGrid", [](TsxCustomGrid*, TsxCustomNode*) {}, true},
    DataChangedCase{"InsideUpdate", [](TsxCustomGrid* G, TsxCustomNode*) { G->BeginUpdate(); }, false},
    DataChangedCase{"Loading", [](TsxCustomGrid* G, TsxCustomNode*) { G->BeginLoading(); }, false},
    DataChangedCase{"HiddenGrid", [](TsxCustomGrid* G, TsxCustomNode*) { G->hide(); }, false},
    DataChangedCase{"ReadonlyNode", [](TsxCustomGrid*, TsxCustomNode* N) { N->SetReadonly(true); }, false},
    DataChangedCase{"GroupSummaryNode", [](TsxCustomGrid*, TsxCustomNode* N) { N->SetCalcType(NCT::ndcGroupSummary); },
                    false},
    DataChangedCase{"NoSubValuesNode", [](TsxCustomGrid*, TsxCustomNode* N) { N->SetCalcType(NCT::ndcNoSubValues); },
                    true}),
  [](const testing::TestParamInfo<DataChangedCase>& I) { return std::string(I.param.Name); });

TEST_F(GridFixture, GridOnHiddenParentStillMarksDataChanged)
{
  Build(2, 2);
  FParent->show();
  FParent->hide();
  FGrid->RefreshGridState();
  FGrid->GetGridNode(1, 1)->SetValue(3);
  EXPECT_TRUE(FGrid->DataChanged());
}

TEST_F(GridFixture, LoadingBracketsNest)
{
  FGrid->BeginLoading();
  FGrid->BeginLoading();
  FGrid->EndLoading();
  EXPECT_TRUE(FGrid->GridState().Contains(TsxGridStates::gsLoading));
  EXPECT_TRUE(FGrid->IsReloaded());
  FGrid->EndLoading();
  EXPECT_FALSE(FGrid->GridState().Contains(TsxGridStates::gsLoading));
  EXPECT_FALSE(FGrid->IsReloaded());
}

// Stray end-of-loading messages once drove the counter below zero, the grid stayed
// "loading" for good and edits stopped marking the data changed.
TEST_F(GridFixture, StrayEndLoadingMessagesLeaveTheGridEditable)
{
  Build(2, 2);
  sxMessages::SendMessage(FGrid, sxGridMessages::WM_SX_LOADING_STARTED);
  sxMessages::SendMessage(FGrid, sxGridMessages::WM_SX_LOADING_STARTED);
  EXPECT_EQ(FGrid->LoadingCount(), 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(sxMessages::SendMessage(FGrid, sxGridMessages::WM_SX_LOADING_FINISHED), 0);
  EXPECT_EQ(FGrid->LoadingCount(), 0);
  EXPECT_EQ(FGrid->UpdateCount(), 0);
  EXPECT_FALSE(FGrid->IsReloaded());
  FGrid->EndLoading();
  EXPECT_EQ(FGrid->LoadingCount(), 0);
  FGrid->GetGridNode(1, 1)->SetValue(4);
  EXPECT_TRUE(FGrid->DataChanged());
}

TEST_F(GridFixture, NodeValuesAndTexts)
{
  Build(2, 1);
  TsxCustomNode* node = FGrid->GetGridNode(1, 0);
  node->SetValueType(NVT::ndvInteger);
  node->SetValue(2.7);
  EXPECT_EQ(node->Value(), 2);
  EXPECT_EQ(node->Text(), QStringLiteral("2"));
  node->SetValue(-2.7);
  EXPECT_EQ(node->Value(), -2);

  TsxCustomNode* text = FGrid->GetGridNode(0, 0);
  text->SetValueType(NVT::ndvText);
  text->SetText(QStringLiteral("Еда"));
  EXPECT_EQ(text->Text(), QStringLiteral("Еда"));
  EXPECT_EQ(text->Value(), 0);
  text->SetValue(12);
  EXPECT_EQ(text->ValueType(), NVT::ndvNumeric);
  EXPECT_EQ(text->Value(), 12);

  node->SetValueType(NVT::ndvNumeric);
  node->SetParentValueDisplayOptions(false);
  node->SetValueDisplayOptions({DVO::ndoHideZero});
  node->SetValue(0);
  EXPECT_EQ(node->Text(), QString());
  EXPECT_EQ(
    TsxCustomNode::FormatNodeValue(5, NVT::ndvNumeric, {DVO::ndoShowPositiveSign, DVO::ndoPercentSign}, nullptr),
    QStringLiteral("+5%"));
  EXPECT_EQ(TsxCustomNode::FormatNodeValue(1, NVT::ndvNumeric, {}, nullptr), QStringLiteral("1"));
}

// Short plain texts are kept inside the node, the rest in a block of their own: each reads
// back as written, through every change of text and kind, whichever form it had before.
TEST_F(GridFixture, TextsReadBackInEitherForm)
{
  Build(1, 1);
  TsxCustomNode* node = FGrid->GetGridNode(0, 0);
  node->SetValueType(NVT::ndvText);
  const QString texts[] = {
    // in the node: ASCII and the basic Cyrillic letters, up to seven
    QStringLiteral("a"), QStringLiteral("15 мар"), QStringLiteral("1234567"), QStringLiteral("Ёё ЀѿЯя"),
    QStringLiteral("~ 7 ch~"), QStringLiteral(" "), QStringLiteral("Еда"),
    // in a block: longer, other letters, a NUL, the characters on either side of the block
    QStringLiteral("12345678"), QStringLiteral("ab\u00e9"), QString(QChar(0)), QString(QChar(0x03FF)),
    QString(QChar(0x0480)), QStringLiteral("x\u20ac"), QStringLiteral("Продукты"),
    // back to the node, and none
    QStringLiteral("x"), QString(),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    node->SetText(text);
    EXPECT_EQ(node->Text(), text);
    EXPECT_EQ(node->StoredText(), text);
    node->SetChangesApplyed();
    node->SetText(text); // the same text again is no change
    EXPECT_FALSE(node->Changed());
  }
  // A number node turned into a text node keeps its value's text; back to a number, the text goes.
  node->SetValueType(NVT::ndvNumeric);
  node->SetValue(42);
  node->SetValueType(NVT::ndvText);
  EXPECT_EQ(node->Text(), QStringLiteral("42"));
  node->SetValueType(NVT::ndvNumeric);
  EXPECT_EQ(node->Value(), 0);
  node->SetValueType(NVT::ndvText);
  EXPECT_EQ(node->Text(), QString());
}

// A code many rows share is kept once; every container still reads its own code, the same
// or another, set, changed and cleared in any order.
TEST_F(GridFixture, SharedCodesReadBackPerContainer)
{
  Build(1, 3);
  TsxCustomRow* rows[] = {FGrid->GetRow(0), FGrid->GetRow(1), FGrid->GetRow(2)};
  rows[0]->SetAppointment("Dummy");
  rows[1]->SetAppointment("Dummy");
  rows[2]->SetAppointment("Plan:Dummy");
  EXPECT_EQ(rows[0]->Appointment(), "Dummy");
  EXPECT_EQ(rows[1]->Appointment(), "Dummy");
  EXPECT_EQ(rows[2]->Appointment(), "Plan:Dummy");
  rows[1]->SetAppointment("Other");
  EXPECT_EQ(rows[0]->Appointment(), "Dummy");
  EXPECT_EQ(rows[1]->Appointment(), "Other");
  rows[0]->SetAppointment(QByteArray());
  EXPECT_EQ(rows[0]->Appointment(), QByteArray());
  EXPECT_EQ(FGrid->RowByAppointment("other"), rows[1]);
  EXPECT_EQ(FGrid->RowByAppointment("dummy"), nullptr);
  // More distinct codes than the shared table holds: the rest are kept per container, and
  // read back the same (this leaves the table full for the rest of this process).
  for (int i = 0; i < 0x10000 + 10; ++i) {
    const QByteArray code = "Code" + QByteArray::number(i);
    rows[2]->SetAppointment(code);
    if (rows[2]->Appointment() != code)
      FAIL() << "code " << i;
  }
  EXPECT_EQ(rows[1]->Appointment(), "Other");
  rows[2]->SetAppointment("Other");
  EXPECT_EQ(rows[2]->Appointment(), "Other");
}

// Writing 2.7 onto an integer node holding 2 once reported a change that stored nothing.
TEST_F(GridFixture, IntegerNodeComparesAfterTruncation)
{
  Build(2, 1);
  TsxCustomNode* node = FGrid->GetGridNode(1, 0);
  node->SetValueType(NVT::ndvInteger);
  node->SetValue(2);
  FGrid->SetChangesApplyed();
  int fired = 0;
  FGrid->SetOnDataChanged([&](QObject*) { ++fired; });
  node->SetValue(2.7);
  EXPECT_FALSE(FGrid->DataChanged());
  EXPECT_EQ(fired, 0);
}

TEST_F(GridFixture, HandlersComeFromTheColumn)
{
  Build(2, 3);
  TsxCustomCol* col = FGrid->GetCol(1);
  col->SetOnGetNodeText(
    [](TsxCustomNode*, QString& AText) { AText = QStringLiteral("<") + AText + QStringLiteral(">"); });
  FGrid->AddNewRow(nullptr, nullptr);
  for (int r = 0; r < FGrid->RowCount(); ++r)
    EXPECT_EQ(FGrid->GetGridNode(1, r)->Text(), QStringLiteral("<0>"));
  col->SetOnGetNodeValue([](TsxCustomNode*, double& AValue) { AValue = 42; });
  EXPECT_EQ(FGrid->GetGridNode(1, 2)->Value(), 42);
  col->SetOnGetNodeValue(nullptr);
  EXPECT_FALSE(FGrid->GetGridNode(1, 2)->HasValueHandler());
}

TEST_F(GridFixture, ColumnWidthsAndRowHeight)
{
  Build(1, 1);
  TsxCustomCol* col = FGrid->GetCol(0);
  struct Case
  {
    int MaxWidth;
    int Request;
    int Expected;
  };
  const Case cases[] = {{0, 10, 16}, {0, 600, 500}, {700, 600, 600}, {0, 120, 120}};
  for (const Case& c : cases) {
    col->SetMaxWidth(c.MaxWidth);
    col->SetWidth(c.Request);
    EXPECT_EQ(col->Width(), c.Expected) << c.Request;
  }
  // A maximum below the minimum refuses every width (it once let 16 through).
  col->SetMaxWidth(10);
  col->SetWidth(10);
  EXPECT_EQ(col->Width(), 120);
  col->SetWidth(300);
  EXPECT_EQ(col->Width(), 120);
  EXPECT_EQ(FGrid->GetRow(0)->Height(), 18);
}

// A handler that refuses deletions once kept SetColCount going round for ever.
TEST_F(GridFixture, SetColCountWithRefusingHandlerEnds)
{
  Build(3, 2);
  int asked = 0;
  FGrid->SetOnCanDeleteCol([&](QObject*, int, bool& ACanDelete) {
    ++asked;
    ACanDelete = false;
  });
  FGrid->SetColCount(0);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(FGrid->ColCount(), 3);
  EXPECT_EQ(FGrid->RowCount(), 2);
  // The handler reads this test's counter: it must not be asked again when the grid goes.
  FGrid->SetOnCanDeleteCol(nullptr);
}

TEST_F(GridFixture, KeyboardNavigationOnThreeByThree)
{
  Build(3, 3);
  FGrid->SetFocusedNode(0, 0);
  EXPECT_TRUE(FGrid->KeyDown(TsxCustomGrid::VK_END, Qt::ControlModifier));
  EXPECT_EQ(FGrid->GetFocusedNode(), QPoint(2, 2));
  EXPECT_TRUE(FGrid->GetGridNode(2, 2)->State().Contains(TsxNodeInteractiveStates::nisFocused));
  EXPECT_FALSE(FGrid->GetGridNode(0, 0)->State().Contains(TsxNodeInteractiveStates::nisFocused));
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
  QApplication::sendEvent(FGrid, &home);
  EXPECT_EQ(FGrid->GetFocusedNode(), QPoint(0, 0));
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(FGrid, &left);
  EXPECT_EQ(FGrid->GetFocusedNode(), QPoint(0, 0));
  FGrid->KeyDown(TsxCustomGrid::VK_RIGHT, Qt::NoModifier);
  FGrid->KeyDown(TsxCustomGrid::VK_DOWN, Qt::NoModifier);
  EXPECT_EQ(FGrid->GetFocusedNode(), QPoint(1, 1));
}

// Tab and Shift+Tab walk the cells of the row and the table keeps the focus, so the arrow keys
// go on working; a grid that is one field of a dialog lets Tab go on to the next field.
TEST_F(GridFixture, TabMovesAlongTheRowAndKeepsTheFocusInTheTable)
{
  Build(3, 3);
  auto* next = new QLineEdit(FParent.get());
  next->move(0, 210);
  FGrid->setFocusPolicy(Qt::StrongFocus);
  FParent->resize(320, 260);
  FParent->show();
  FParent->activateWindow();
  FGrid->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(FGrid->hasFocus());
  FGrid->SetFocusedNode(0, 1);
  const auto press = [this](int AKey, Qt::KeyboardModifiers AModifiers) {
    QKeyEvent key(QEvent::KeyPress, AKey, AModifiers);
    QApplication::sendEvent(QApplication::focusWidget(), &key);
  };
  struct Step
  {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    QPoint Focused;
  };
  const Step steps[] = {
    {"Tab: the next cell", Qt::Key_Tab, Qt::NoModifier, {1, 1}},
    {"Tab again", Qt::Key_Tab, Qt::NoModifier, {2, 1}},
    {"Tab on the last cell stays there", Qt::Key_Tab, Qt::NoModifier, {2, 1}},
    {"Shift+Tab: the cell before", Qt::Key_Backtab, Qt::ShiftModifier, {1, 1}},
    {"an arrow key still moves", Qt::Key_Down, Qt::NoModifier, {1, 2}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    press(step.Key, step.Modifiers);
    EXPECT_EQ(FGrid->GetFocusedNode(), step.Focused);
    EXPECT_EQ(QApplication::focusWidget(), FGrid);
  }

  FGrid->SetWantTabs(false);
  press(Qt::Key_Tab, Qt::NoModifier);
  EXPECT_EQ(QApplication::focusWidget(), next);
  EXPECT_EQ(FGrid->GetFocusedNode(), QPoint(1, 2));
}

TEST_F(GridFixture, FocusWithoutNodeIsOrigin)
{
  EXPECT_EQ(FGrid->GetFocusedNode(), QPoint(0, 0));
  Build(2, 2);
  FGrid->GetRow(1)->SetVisible(false);
  TsxCustomNode* hidden = FGrid->GetGridNode(1, 1);
  hidden->SetState(TsxNodeInteractiveState{TsxNodeInteractiveStates::nisFocused});
  EXPECT_TRUE(hidden->State().IsEmpty());
}

TEST(ZoomController, ControlZoomValueClampsAndSnaps)
{
  struct Case
  {
    double In;
    double Out;
  };
  const Case cases[] = {{0.93, 1.0}, {0.9299, 0.9299}, {1.0699, 1.0}, {1.07, 1.07}, {0.2, 0.5}, {7, 5.0}};
  for (const Case& c : cases) {
    double v = c.In;
    TsxZoomController::ControlZoomValue(v);
    EXPECT_EQ(v, c.Out) << c.In;
  }
}

TEST(ZoomController, ZoomConversionsAndEvent)
{
  TsxZoomController zoom;
  int fired = 0;
  zoom.SetOnZoomChanged([&](QObject* ASender) {
    EXPECT_EQ(ASender, &zoom);
    ++fired;
  });
  zoom.SetZoom(1.0);
  EXPECT_EQ(fired, 0);
  zoom.SetZoom(1.5);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(zoom.ZoomValue(7), 10);
  EXPECT_EQ(zoom.ZoomValue(-7), -10);
  zoom.SetZoom(2.0);
  EXPECT_EQ(zoom.ZoomEasyValue(100), 150);
  EXPECT_EQ(zoom.UnZoomValue(QRect(QPoint(10, 10), QPoint(109, 59))), QRect(10, 10, 50, 25));
}

// A control that zooms with Ctrl and the wheel, as the zoomable layers do.
class TsxWheelZoomControl : public TsxWinGraphicControl
{
public:
  TsxZoomController Zoom;
  void WheelRoll(QObject*, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint, bool& AHandled) override
  {
    AHandled = false;
    if (!AShift.testFlag(Qt::ControlModifier))
      return;
    double value = Zoom.Zoom() + AWheelDelta / 1000.0;
    TsxZoomController::ControlZoomValue(value);
    Zoom.SetZoom(value);
    AHandled = true;
  }
};

TEST(WinGraphicControl, CtrlWheelReachesWheelRoll)
{
  TsxWheelZoomControl control;
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&control, &wheel);
  EXPECT_TRUE(wheel.isAccepted());
  EXPECT_DOUBLE_EQ(control.Zoom.Zoom(), 1.12);
  QWheelEvent plain(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&control, &plain);
  EXPECT_FALSE(plain.isAccepted());
}

TEST(WinGraphicControl, PaintDisablingNests)
{
  QWidget parent;
  TsxWinGraphicControl control(&parent);
  control.EnablePaint();
  EXPECT_FALSE(control.IsPaintDisabled());
  control.DisablePaint();
  control.DisablePaint();
  control.EnablePaint();
  EXPECT_TRUE(control.IsPaintDisabled());
  control.EnablePaint();
  EXPECT_FALSE(control.IsPaintDisabled());
  EXPECT_TRUE(control.OwnVisible());
  control.hide();
  EXPECT_FALSE(control.OwnVisible());
}

} // namespace
