/*
 * Shows a list of entities as the rows of a one-column text grid, with a separate vertical scroll
 * bar beside it, and returns the entity of the focused row. SetItems fills the grid so that row r
 * always shows FItems[r], and FocusedItem relies on that to map the focused row back to its
 * entity. Execute loads the rows, runs the dialog modally and reads the choice only after OK. On
 * each show, FormShow stretches the column to the grid, hands the scroll bar to the grid and sets
 * the form's height with FittedHeight. Later grid resizes reach eventFilter, which keeps the
 * column as wide as the grid.
 */
#include "ui/frmSelectRepoItem.h"

#include "grid/sxCustomNode.h"
#include "grid/sxIScrollable.h"
#include "grid/sxVisualGrid.h"
#include "grid/sxNodeContainers.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <functional>

namespace {

// The grid of the dialog: its plain double click is reported too, not only that on a node.
class TsxSelectItemGrid : public TsxVisualGrid
{
public:
  using TsxVisualGrid::TsxVisualGrid;
  // Set by the dialog's constructor; when it is empty, only the base handling runs.
  std::function<void()> OnDblClick;

protected:
  void DoDblClick(QObject* ASender) override
  {
    // The base handling runs first, and the extra callback follows it.
    TsxVisualGrid::DoDblClick(ASender);
    if (OnDblClick)
      OnDblClick();
  }
};

// Width in pixels of the dialog's own vertical scroll bar.
constexpr int cScrollBarWidth = 24;

} // namespace

TfrmSelectRepoItem::TfrmSelectRepoItem(QWidget* AParent) : TfrmCustomEditForm(AParent)
{
  setWindowTitle(QStringLiteral("Выберите элемент из списка"));
  // The window's background takes the palette's Base colour, the one a list is drawn on, and
  // autofill paints it.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  setPalette(pal);
  setAutoFillBackground(true);
  btnOk()->setText(QStringLiteral("Выбрать"));
  // As the default button, OK is what Enter presses when the focused widget does not use the key.
  btnOk()->setDefault(true);
  btnOk()->setAutoDefault(true);

  auto* client = new QWidget(this);
  auto* row = new QHBoxLayout(client);
  // With no margins and no spacing, the scroll bar sits right against the grid's edge.
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The subclass is used so that a double click outside any node is reported too.
  auto* grid = TsxCustomGrid::Create<TsxSelectItemGrid>(client);
  grid->SetBorderStyle(TsxWinGraphicControl::TsxBorderStyle::bsNone);
  grid->SetBorderLinesColor(0x503030); // RGB(48,48,80)
  grid->setFocusPolicy(Qt::StrongFocus);
  // The list is one field of the dialog: Tab goes on to its buttons.
  grid->SetWantTabs(false);
  // Both double-click paths end in accept(), just as OK does.
  grid->OnDblClick = [this] { grdRepositoryValuesDblClick(); };
  grid->SetOnNodeDblClick([this](QObject*, int ACol, int ARow) { grdRepositoryValuesNodeDblClick(ACol, ARow); });
  FGrid = grid;
  // The bar stays hidden here; FormShow hands it to the grid as the grid's vertical scroller.
  FsbVert = new QScrollBar(Qt::Vertical, client);
  FsbVert->setFixedWidth(cScrollBarWidth);
  FsbVert->setPageStep(0);
  FsbVert->hide();
  // Stretch 1 gives the grid all the width the fixed-width bar leaves.
  row->addWidget(FGrid, 1);
  row->addWidget(FsbVert);
  FClientLayout->addWidget(client, 1);
  // The grid fills what the buttons leave: the base form's spacer gives way.
  if (auto* main = qobject_cast<QBoxLayout*>(layout()))
    main->setStretch(0, 1);

  FGrid->BeginUpdate();
  const int col = FGrid->AddNewCol(nullptr);
  FGrid->GetCol(col)->SetNodesValueType(TsxNodeValueType::ndvText);
  FGrid->EndUpdate();
  // Focus given to the dialog passes to the grid, so arrow keys move the row at once.
  setFocusProxy(FGrid);
  // The filter catches the grid's resizes and keeps the single column at the grid's width.
  FGrid->installEventFilter(this);

  // The base form's OK validates; here OK always confirms the focused row.
  QObject::disconnect(btnOk(), &QPushButton::clicked, nullptr, nullptr);
  QObject::connect(btnOk(), &QPushButton::clicked, this, [this] { btnOkClick(); });
}

TfrmSelectRepoItem::~TfrmSelectRepoItem()
{
  // The grid's callbacks capture this dialog, and here it is torn down while the dialog is still
  // whole.
  FGrid->teardown();
}

IsxVisualGrid* TfrmSelectRepoItem::Grid() const
{
  return FGrid;
}

void TfrmSelectRepoItem::SetItems(const std::vector<std::shared_ptr<IsxEntity>>& AItems,
                                  const std::shared_ptr<IsxEntity>& AFocused)
{
  // The copy keeps the entities alive, and its indexes are the grid's row numbers.
  FItems = AItems;
  FGrid->BeginUpdate();
  // The rows the grid already has are taken over: a grid emptied and refilled row by row
  // would lay its first row over the second.
  FGrid->SetRowCount(static_cast<int>(FItems.size()));
  // The first row is the fallback focus; -1 for an empty list, so that no row gets focused.
  int focusRow = FItems.empty() ? -1 : 0;
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const int r = static_cast<int>(i);
    // The node is made as a number unless told otherwise: a name written into it would read 0.
    if (TsxCustomNode* node = FGrid->GetGridNode(0, r)) {
      node->SetValueType(TsxNodeValueType::ndvText);
      node->SetText(ItemText(FItems[i].get()));
    }
    // Entities are matched by ID, not by pointer, and null entries are skipped. With IDs 7, 9 and
    // 12 and AFocused's ID 9, focusRow becomes 1. With no match it stays 0, and with duplicate IDs
    // the last match wins.
    if (AFocused && FItems[i] && FItems[i]->GetID() == AFocused->GetID())
      focusRow = r;
  }
  FGrid->EndUpdate();
  FGrid->RefreshGridState();
  if (focusRow >= 0)
    FGrid->SetFocusedNode(0, focusRow);
}

std::shared_ptr<IsxEntity> TfrmSelectRepoItem::FocusedItem() const
{
  // With no focused row, as for an empty list, the result is null.
  TsxCustomRow* row = FGrid->FocusedRow();
  if (!row)
    return nullptr;
  const int index = row->Index();
  // An index outside FItems gives null instead of reading past the vector.
  if (index < 0 || index >= static_cast<int>(FItems.size()))
    return nullptr;
  return FItems[static_cast<std::size_t>(index)];
}

bool TfrmSelectRepoItem::Execute(const std::vector<std::shared_ptr<IsxEntity>>& AItems,
                                 const std::shared_ptr<IsxEntity>& AFocused, std::shared_ptr<IsxEntity>& AChosen)
{
  SetItems(AItems, AFocused);
  // On Cancel the result is false and AChosen is left untouched.
  if (!ExecuteModal())
    return false;
  // For an empty list this yields null while Execute still returns true.
  AChosen = FocusedItem();
  return true;
}

void TfrmSelectRepoItem::btnOkClick()
{
  accept();
}

void TfrmSelectRepoItem::grdRepositoryValuesDblClick()
{
  accept();
}

void TfrmSelectRepoItem::grdRepositoryValuesNodeDblClick(int /*ACol*/, int /*ARow*/)
{
  accept();
}

QString TfrmSelectRepoItem::ItemText(const IsxEntity* AEntity)
{
  // A null entity gives an empty text.
  if (!AEntity)
    return QString();
  const QString title = AEntity->GetTitle();
  const auto* named = dynamic_cast<const IsxNamedEntityProperties*>(AEntity->GetProperties());
  // Properties that are not named give an empty name, so only the title is shown.
  const QString name = named ? named->Name().trimmed() : QString();
  // For title "USD" and name "USD" the result is "USD". For an empty title and name "X" it is "X".
  // For title "USD" and name "X" it is "USD — X".
  if (name.isEmpty() || name == title)
    return title;
  return title.isEmpty() ? name : title + QStringLiteral(" — ") + name;
}

int TfrmSelectRepoItem::FittedHeight(int AContentHeight, int AChromeHeight, int AScreenHeight, int ACaptionHeight)
{
  // With content 400, chrome 80, screen 1040 and caption 30 the result is min(1040 − 60 − 80 =
  // 900, 480) = 480. A content height of 1200 is capped at 900.
  return std::min(AScreenHeight - 2 * ACaptionHeight - AChromeHeight, AContentHeight + AChromeHeight);
}

void TfrmSelectRepoItem::showEvent(QShowEvent* AEvent)
{
  TfrmCustomEditForm::showEvent(AEvent);
  // FormShow runs on every show, after the base form's handling.
  FormShow();
}

void TfrmSelectRepoItem::FormShow()
{
  // Column resizing is switched off so the single column cannot be dragged away from the grid's
  // width.
  FGrid->SetResizeColumnsEnabled(false);
  if (TsxCustomCol* col = FGrid->GetCol(0))
    col->SetWidth(std::max(1, FGrid->width()));
  FGrid->FullRepaint();
  // When the grid is not scrollable, the bar is never attached and stays hidden.
  if (auto* scrollable = dynamic_cast<IsxScrollable*>(FGrid)) {
    scrollable->SetVertScroller(FsbVert);
    scrollable->UpdateScrollers(true);
  }
  // The chrome is everything but the grid (buttons, margins), measured before the resize.
  const int chrome = height() - FGrid->height();
  const QScreen* scr = screen();
  // 768 serves only when the form has no screen.
  const int screenHeight = scr ? scr->availableGeometry().height() : 768;
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  // Only the height changes; the width stays as it is.
  resize(width(), FittedHeight(FGrid->GetGridFullHeight(), chrome, screenHeight, caption));
  FGrid->setFocus();
}

bool TfrmSelectRepoItem::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // The one column fills the grid's width.
  if (AWatched == FGrid && AEvent->type() == QEvent::Resize)
    if (TsxCustomCol* col = FGrid->GetCol(0))
      col->SetWidth(std::max(1, FGrid->width()));
  // The filter never consumes an event; every event goes on to the base form.
  return TfrmCustomEditForm::eventFilter(AWatched, AEvent);
}
