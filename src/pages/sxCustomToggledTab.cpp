/*
 * Builds the header and view switches of toggled tabs, and the own filtered operations grid of
 * virtual category tabs. CreateControls stacks the header panel (a bevel line and a large title)
 * in a vertical box and makes the switch row. BuildControls then runs SetupToggles, which routes
 * OnViewToggled to ViewToggled and lets the descendant add switches. AfterSetup and each
 * activation select the first switch if none is active. An application-wide event filter turns
 * Alt+1 and Alt+2 inside the tab into switch presses, and it moves the switch row when the header
 * resizes. The virtual category tab creates its grid in AfterConstruction and ties it to the
 * source grid in InitControls. It repeats the tab's update brackets on that grid and takes the
 * grid down when the tab goes.
 */
#include "pages/sxCustomToggledTab.h"

#include "core/sxGUIDRoutines.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxGridDrawSamplesHolder.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxZoomController.h"
#include "money/sxMoneyOperations.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>

// --- TsxCustomToggledTab --------------------------------------------------------------------

TsxCustomToggledTab::TsxCustomToggledTab(QWidget* AOwner, const QString& ATitle, const QByteArray& AAppointment,
                                         TColor ABgColor)
  : TsxCustomTab(AOwner, ATitle, AAppointment, ABgColor)
{
  // The Alt+digit keys are claimed wherever the focus is inside the tab, before the
  // application's shortcuts (menu mnemonics) see them.
  qApp->installEventFilter(this);
}

TsxCustomToggledTab::~TsxCustomToggledTab()
{
  // From here on, eventFilter ignores keys and GetTabActiveControl answers with the tab itself,
  // while the base destructors take down the children.
  FDestroying = true;
  qApp->removeEventFilter(this);
}

void TsxCustomToggledTab::CreateControls()
{
  TsxCustomTab::CreateControls();
  QPalette pal = palette();
  // The tab's own background takes the application's Base colour. Only the header keeps BgColor,
  // as both its background and its colour.
  pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
  setPalette(pal);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The views stand one pixel below the header.
  layout->setSpacing(1);

  FHeader = new Tsx3dStylePanel(this);
  FHeader->setFixedHeight(HeaderHeight);
  FHeader->SetBgColor(BgColor());
  FHeader->SetColor(BgColor());
  FHeader->SetPadding(QMargins());
  layout->addWidget(FHeader);

  auto* headerLayout = new QVBoxLayout(FHeader);
  headerLayout->setContentsMargins(0, 0, 0, 0);
  headerLayout->setSpacing(0);
  auto* bevel = new QFrame(FHeader);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setFixedHeight(2);
  headerLayout->addWidget(bevel);

  FHeaderLabel = new QLabel(FHeader);
  FHeaderLabel->setContentsMargins(20, 2, 20, 4);
  QFont font = FHeaderLabel->font();
  font.setPointSize(36);
  FHeaderLabel->setFont(font);
  FHeaderLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FHeaderLabel->setAutoFillBackground(false);
  FHeaderLabel->setText(Title());
  headerLayout->addWidget(FHeaderLabel, 1);

  // The switches belong to the header; their views go into the tab.
  FToggles = new TsxToggleView(FHeader, this);
  // The header is watched so that its Resize events reach eventFilter and move the switch row.
  FHeader->installEventFilter(this);
}

void TsxCustomToggledTab::BuildControls()
{
  TsxCustomTab::BuildControls();
  SetupToggles();
}

void TsxCustomToggledTab::SetupToggles()
{
  if (!FToggles)
    return;
  FToggles->setParent(FHeader);
  FToggles->SetUnderlineColor(ScaleColor(BgColor(), 0.9));
  QFont font = FToggles->font();
  font.setPointSize(12);
  FToggles->setFont(font);
  FToggles->SetOnViewToggled([this](QObject* ASender, const QByteArray& AView, const QByteArray& APriorView) {
    ViewToggled(ASender, AView, APriorView);
  });
  // ArrangeToggles sizes the row after the switches are added, because PlaceToggles reads the
  // row's width to put it at the right.
  AddToggles();
  FToggles->ArrangeToggles();
  PlaceToggles();
  FToggles->show();
  FToggles->repaint();
}

void TsxCustomToggledTab::ActivateFirstToggle()
{
  // Runs only when there is at least one switch and none is active, so a switch the user picked is
  // kept across activations.
  if (FToggles && FToggles->ActiveToggleIndex() < 0 && FToggles->Count() > 0)
    FToggles->SetActiveToggleIndex(0);
}

void TsxCustomToggledTab::AfterSetup()
{
  // The first switch is chosen before the inherited step. In TabActivated this also happens before
  // the inherited EndUpdate.
  ActivateFirstToggle();
  TsxCustomTab::AfterSetup();
}

void TsxCustomToggledTab::TabActivated()
{
  ActivateFirstToggle();
  TsxCustomTab::TabActivated();
}

QWidget* TsxCustomToggledTab::GetTabActiveControl()
{
  if (FDestroying || !FToggles || FToggles->Count() == 0)
    return this;
  // With no active switch the index is -1. A null item or a switch without a view falls back to
  // the tab.
  TsxToggleViewItem* item = FToggles->GetItemByIndex(FToggles->ActiveToggleIndex());
  if (!item || !item->View())
    return this;
  return item->View();
}

void TsxCustomToggledTab::PlaceToggles()
{
  if (!FToggles || !FHeader)
    return;
  // At the header's right, above its bottom edge.
  FToggles->move(std::max(0, FHeader->width() - FToggles->width() - 20),
                 std::max(0, FHeader->height() - FToggles->height() - 8));
  FToggles->raise();
}

TsxToggleViewItem* TsxCustomToggledTab::ToggleOfKey(QObject* AWatched, QEvent* AEvent) const
{
  // The cast holds because eventFilter calls this only for ShortcutOverride and KeyPress, which
  // are both key events. The modifiers must be exactly Alt, so Alt+Shift+1 does not match.
  auto* key = static_cast<QKeyEvent*>(AEvent);
  if (key->modifiers() != Qt::AltModifier || (key->key() != Qt::Key_1 && key->key() != Qt::Key_2))
    return nullptr;
  auto* widget = qobject_cast<QWidget*>(AWatched);
  // The filter sees the whole application, so keys for widgets outside this tab pass on.
  // isAncestorOf also leaves out widgets in another window.
  if (!widget || (widget != this && !isAncestorOf(widget)) || !FToggles)
    return nullptr;
  return FToggles->GetItemByIndex(key->key() == Qt::Key_1 ? 0 : 1);
}

bool TsxCustomToggledTab::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  switch (AEvent->type()) {
  case QEvent::ShortcutOverride:
    // Accepted, the key comes as a key press instead of reaching a shortcut.
    if (!FDestroying && ToggleOfKey(AWatched, AEvent)) {
      AEvent->accept();
      return true;
    }
    break;
  case QEvent::KeyPress:
    if (!FDestroying)
      if (TsxToggleViewItem* item = ToggleOfKey(AWatched, AEvent)) {
        item->SetIsToggled(true);
        AEvent->accept();
        return true;
      }
    break;
  case QEvent::Resize:
    if (AWatched == FHeader)
      PlaceToggles();
    break;
  default:
    break;
  }
  // Every other event goes to the inherited filter and is not consumed here.
  return TsxCustomTab::eventFilter(AWatched, AEvent);
}

// --- TsxVirtualCategoryTab ------------------------------------------------------------------

namespace {

QByteArray AppointmentOrID(const QByteArray& AAppointment, const QUuid& AID)
{
  // A non-empty appointment is kept as it is. The GUID text is ASCII, so the Latin-1 conversion
  // keeps it whole.
  return AAppointment.isEmpty() ? sxGUIDRoutines::GUIDToText(AID).toLatin1() : AAppointment;
}

} // namespace

TsxVirtualCategoryTab::TsxVirtualCategoryTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TColor ABgColor,
                                             const QByteArray& AAppointment, const QString& ATitle, const QUuid& AID)
  : TsxCustomToggledTab(AOwner, ATitle, AppointmentOrID(AAppointment, AID), ABgColor),
    FSrcOperations(ASrcOperations),
    FID(AID)
{}

TsxVirtualCategoryTab::~TsxVirtualCategoryTab()
{
  // The source grid is forgotten first, so the teardown no longer reaches it. Any exception is
  // logged rather than left to escape the destructor.
  FSrcOperations = nullptr;
  try {
    RemoveOperations();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Tab ops remove error: "));
  }
}

void TsxVirtualCategoryTab::AfterConstruction()
{
  // GetID is virtual, so this step runs after construction, where a descendant's override is in
  // effect. The grid stays hidden until InitControls shows it.
  FOperations = TsxFilteredMoneyOperations::Create(GetID(), this);
  FOperations->hide();
}

void TsxVirtualCategoryTab::RemoveOperations()
{
  TsxFilteredMoneyOperations* grid = FOperations;
  if (!grid)
    return;
  // The pointer is cleared before the teardown, so DoBeginUpdate, DoEndUpdate and Operations no
  // longer reach the grid while it goes.
  FOperations = nullptr;
  grid->BeginUpdate();
  grid->SetPeriodController(nullptr);
  grid->SetPlanController(nullptr);
  grid->SetZoomController(nullptr);
  grid->hide();
  grid->setParent(nullptr);
  grid->teardown();
  delete grid;
}

void TsxVirtualCategoryTab::InitControls()
{
  TsxCustomToggledTab::InitControls();
  TsxFilteredMoneyOperations* grid = FOperations;
  if (!grid)
    return;
  grid->hide();
  TsxMoneyOperations* source = FSrcOperations;
  if (source)
    grid->SetPeriodController(source->PeriodController());
  grid->ClearGrid();
  if (source) {
    grid->SetZoomController(source->ZoomController());
    grid->SetPlanController(source->PlanController());
    // Widths are copied by index only for columns that both grids have. Example: 8 own columns
    // against 10 source columns copies indexes 7 down to 0.
    for (int i = std::min(grid->ColCount(), source->ColCount()) - 1; i >= 0; --i)
      if (TsxCustomCol* col = grid->GetCol(i))
        if (TsxCustomCol* sourceCol = source->GetCol(i))
          col->SetWidth(sourceCol->Width());
    grid->SetPopupMenu(source->PopupMenu());
  }
  // The grid joins the tab's box below the header with stretch 1. It is added only once, even if
  // InitControls runs again.
  if (auto* box = qobject_cast<QBoxLayout*>(layout()); box && box->indexOf(grid) < 0)
    box->addWidget(grid, 1);
  QPalette pal = grid->palette();
  pal.setColor(QPalette::Window, Qt::white);
  grid->setPalette(pal);
  grid->SetOnAfterEndLoading([this](QObject* ASender) { OperationsLoaded(ASender); });
  grid->show();
  // This bracket is closed when the tab's own EndUpdate reaches DoEndUpdate.
  grid->BeginUpdate();
}

void TsxVirtualCategoryTab::DoBeginUpdate()
{
  TsxCustomToggledTab::DoBeginUpdate();
  // Each bracket the tab opens or closes is repeated on its grid, so the grid's count follows the
  // tab's.
  if (FOperations)
    FOperations->BeginUpdate();
}

void TsxVirtualCategoryTab::DoEndUpdate()
{
  TsxCustomToggledTab::DoEndUpdate();
  if (FOperations)
    FOperations->EndUpdate();
}
