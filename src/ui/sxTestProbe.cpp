#include "ui/sxTestProbe.h"

#include "app/sxBackupsControl.h"
#include "app/sxOperationsPopupList.h"
#include "core/sxDateRoutines.h"
#include "grid/sxHyperlink.h"
#include "grid/sxPaintedTexts.h"
#include "grid/sxTreeRow.h"
#include "grid/sxVisualNode.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "platform/sxClock.h"
#include "pages/sxMoneyPages.h"
#include "ui/frmMain.h"
#include "charts/sxChartDataRows.h"
#include "charts/sxCustomChart.h"
#include "charts/sxCustomDiagram.h"
#include "charts/sxCustomGraph.h"
#include "charts/sxCustomGraphChart.h"
#include "charts/sxChartAxis.h"
#include "charts/sxTagCloud.h"
#include "charts/sxTagLabel.h"
#include "ui/sxTagCloudToolWindow.h"
#include "charts/sxCustom2DChart.h"
#include "charts/sxDataDiagram.h"
#include "pages/sxAccountListTab.h"
#include "pages/sxInvestReviewGrid.h"
#include "pages/sxMoneyLink.h"
#include "pages/sxSmartTabs.h"
#include "pages/sxToggleView.h"
#include "app/sxCustomAppService.h"
#include "app/sxMoneyAppManager.h"
#include "ui/frmExpensesOneCheck.h"
#include "ui/frmFullScreenTopToolbar.h"
#include "ui/frmMoneyOperation.h"
#include "ui/frmOperation.h"
#include "ui/frmSelectRepoItem.h"
#include "ui/sxChequeRows.h"
#include "ui/sxCustomIDCombo.h"
#include "ui/sxMoneyEdit.h"
#include "ui/sxYearSelection.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <functional>
#include <utility>
#include <algorithm>

namespace sxTestProbe {

namespace {

QString PageName(TsxMoneyPage APage)
{
  switch (APage) {
    case TsxMoneyPage::mpgUnknown: return QStringLiteral("unknown");
    case TsxMoneyPage::mpgMoneyControl: return QStringLiteral("money");
    case TsxMoneyPage::mpgMoneyOperations: return QStringLiteral("operations");
    case TsxMoneyPage::mpgPortfolioControl: return QStringLiteral("portfolio");
    case TsxMoneyPage::mpgAnalytics: return QStringLiteral("analytics");
    case TsxMoneyPage::mpgReview: return QStringLiteral("review");
    case TsxMoneyPage::mpgTags: return QStringLiteral("tags");
    case TsxMoneyPage::mpgBackups: return QStringLiteral("backups");
    case TsxMoneyPage::mpgSettings: return QStringLiteral("settings");
  }
  return QStringLiteral("unknown");
}

// Values are written on one line each.
QString OneLine(QString AText)
{
  AText.replace(QLatin1Char('\n'), QLatin1Char(' '));
  AText.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return AText;
}

QString Line(const QString& AKey, const QString& AValue)
{
  return AKey + QLatin1Char('=') + OneLine(AValue) + QLatin1Char('\n');
}

QRect GlobalRect(const QWidget* AWidget, const QRect& ALocal)
{
  return QRect(AWidget->mapToGlobal(ALocal.topLeft()), ALocal.size());
}

QString RectText(const QRect& ARect)
{
  return QStringLiteral("%1,%2,%3,%4").arg(ARect.x()).arg(ARect.y()).arg(ARect.width()).arg(ARect.height());
}

// The room a line edit paints its text in: inside its frame and text margins, less the inner
// margin it keeps each side and the caret.
int TextRoom(const QLineEdit* AEdit)
{
  QStyleOptionFrame option;
  option.initFrom(AEdit);
  option.lineWidth = AEdit->hasFrame() ? AEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, AEdit) : 0;
  const QRect contents =
    AEdit->style()->subElementRect(QStyle::SE_LineEditContents, &option, AEdit).marginsRemoved(AEdit->textMargins());
  return contents.width() - 2 * 2 - 1;
}

// Per row of a cheque: the sum's text, the room it is painted in and the width of the text,
// and the description's width beside the category's.
QString ChequeRows(const TfrExpensesCheque* ACheque)
{
  QString reply;
  for (int i = 0; ACheque && i < ACheque->RowCount(); ++i) {
    const TfrMoneyCheckRow* row = ACheque->Row(i);
    const QString key = QStringLiteral("cheque.%1.").arg(i);
    const QLineEdit* sum = row->edtSum();
    reply += Line(key + QStringLiteral("sum"), sum->text());
    reply += Line(key + QStringLiteral("sum.room"), QString::number(TextRoom(sum)));
    reply += Line(key + QStringLiteral("sum.textwidth"),
                  QString::number(QFontMetrics(sum->font()).horizontalAdvance(sum->text())));
    reply += Line(key + QStringLiteral("category.width"), QString::number(row->cbCategory()->width()));
    if (row->edtComment()->isVisible())
      reply += Line(key + QStringLiteral("comment.width"), QString::number(row->edtComment()->width()));
  }
  return reply;
}

// A message box's text and buttons (where each stands on the screen); empty for another window.
QString MessageBoxState(QWidget* AModal)
{
  QString reply;
  if (auto* box = qobject_cast<QMessageBox*>(AModal)) {
    reply += Line(QStringLiteral("modal.text"), box->text());
    for (QAbstractButton* button : box->buttons())
      reply += Line(QStringLiteral("button.") + button->text(), RectText(GlobalRect(button, button->rect())));
  }
  return reply;
}

QString State(TfrmMain* AForm)
{
  TsxMoneyPages* pages = AForm->Pages();
  QString reply = Line(QStringLiteral("page"), PageName(pages->ActiveMoneyPage()));
  reply += Line(QStringLiteral("requested"), PageName(AForm->RequestedPage()));
  // The start is over for a walk once the window also stands on the screen: a size the walk
  // gives it before then may be undone by the one it was shown with.
  reply += Line(QStringLiteral("starting"),
                AForm->Starting() || !AForm->HasBeenOnScreen() ? QStringLiteral("1") : QStringLiteral("0"));
  reply += Line(QStringLiteral("window"), QString::number(AForm->winId()));
  // Where the window's inside, the pages and the page shown lie on the screen.
  reply += Line(QStringLiteral("client.rect"), RectText(GlobalRect(AForm, AForm->rect())));
  // The state as the program took it from the window manager (a close saves this one).
  reply += Line(QStringLiteral("maximised"), AForm->isMaximized() ? QStringLiteral("1") : QStringLiteral("0"));
  reply += Line(QStringLiteral("pages.rect"), RectText(GlobalRect(pages, pages->rect())));
  if (pages->ActivePage() >= 0)
    if (const QWidget* page = pages->GetTabInfo(pages->ActivePage()).PageContainer.data(); page && page->isVisible())
      reply += Line(QStringLiteral("page.rect"), RectText(GlobalRect(page, page->rect())));
  // The pages' own controls that show though their page is not the one shown: they stand over it.
  QStringList strays;
  const QWidget* shown =
    pages->ActivePage() >= 0 ? pages->GetTabInfo(pages->ActivePage()).PageContainer.data() : nullptr;
  for (const auto& [name, control] : {std::pair<const char*, QWidget*>{"money", pages->MoneyControl()},
                                      {"operations", pages->Operations()},
                                      {"history", pages->HystOps()},
                                      {"portfolio", pages->Portfolio()},
                                      {"analytics", pages->Analytics()},
                                      {"tags", pages->Tags()}})
    if (control && control != shown && control->isVisible())
      strays << QString::fromLatin1(name);
  reply += Line(QStringLiteral("strays"), strays.join(QLatin1Char(',')));
  QWidget* modal = QApplication::activeModalWidget();
  reply += Line(QStringLiteral("modal"), modal ? modal->windowTitle() : QString());
  if (modal) {
    // The width of the modal window's title in a bold font, as title bars mostly draw it.
    QFont title = QApplication::font();
    title.setBold(true);
    reply += Line(QStringLiteral("modal.titlewidth"),
                  QString::number(QFontMetrics(title).horizontalAdvance(modal->windowTitle())));
  }
  // A question for a value: its prompt and what its box holds.
  if (auto* input = qobject_cast<QInputDialog*>(modal)) {
    reply += Line(QStringLiteral("modal.label"), input->labelText());
    reply += Line(QStringLiteral("modal.input"), input->textValue());
  }
  reply += MessageBoxState(modal);
  if (auto* dialog = dynamic_cast<TfrmOperation*>(modal)) {
    reply += Line(QStringLiteral("dialog.category"), dialog->cbCategory() ? dialog->cbCategory()->currentText() : QString());
    reply += Line(QStringLiteral("dialog.currency"), dialog->cbCurrency() ? dialog->cbCurrency()->currentText() : QString());
    reply += Line(QStringLiteral("dialog.account"), dialog->cbAccount() ? dialog->cbAccount()->currentText() : QString());
    reply += Line(QStringLiteral("dialog.value"),
                  dialog->edtValue() ? QString::number(dialog->edtValue()->Value(), 'f', 2) : QString());
    if (TsxMoneyEdit* value = dialog->edtValue(); value && value->isVisible()) {
      reply += Line(QStringLiteral("dialog.value.text"), value->text());
      reply += Line(QStringLiteral("dialog.value.rect"), RectText(GlobalRect(value, value->rect())));
    }
    if (QDateEdit* date = dialog->edtDate(); date && date->isVisible()) {
      reply += Line(QStringLiteral("dialog.date"), date->date().toString(Qt::ISODate));
      reply += Line(QStringLiteral("dialog.date.text"), date->text());
      reply += Line(QStringLiteral("dialog.date.format"), date->displayFormat());
      reply += Line(QStringLiteral("dialog.date.rect"), RectText(GlobalRect(date, date->rect())));
    }
    if (QCheckBox* plan = dialog->cbIsPlan(); plan && plan->isVisible()) {
      reply += Line(QStringLiteral("dialog.plan"), plan->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
      reply += Line(QStringLiteral("dialog.plan.enabled"), plan->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
      reply += Line(QStringLiteral("dialog.plan.rect"), RectText(GlobalRect(plan, plan->rect())));
    }
    if (auto* money = dynamic_cast<TfrmMoneyOperation*>(dialog)) {
      const bool open = money->AttributePanelVisible(TsxOperationAttribute::atrComment);
      reply += Line(QStringLiteral("dialog.comment"), open ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (auto* cheque = dynamic_cast<TfrmExpensesOneCheck*>(dialog))
      reply += ChequeRows(cheque->frCheque());
  }
  return reply;
}

// The part of a grid where its cells show: left of and above its scroll bars.
QRect ShownArea(TsxVisualGrid* AGrid)
{
  QRect area = AGrid->rect();
  for (const QScrollBar* bar : {AGrid->GetVertScroller(), AGrid->GetHorzScroller()}) {
    if (!bar || !bar->isVisible())
      continue;
    const QRect shown(AGrid->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))), bar->size());
    if (!shown.intersects(area))
      continue;
    if (bar->orientation() == Qt::Vertical)
      area.setRight(std::min(area.right(), shown.left() - 1));
    else
      area.setBottom(std::min(area.bottom(), shown.top() - 1));
  }
  for (const QScrollBar* bar : AGrid->findChildren<QScrollBar*>()) {
    if (!bar->isVisible())
      continue;
    if (bar->orientation() == Qt::Vertical)
      area.setRight(std::min(area.right(), bar->x() - 1));
    else
      area.setBottom(std::min(area.bottom(), bar->y() - 1));
  }
  return area;
}

// The part of a grid where its scrolled cells show: below and right of the fixed rows and
// columns, left of and above its scroll bars.
QRect ScrolledArea(TsxVisualGrid* AGrid)
{
  QRect area = ShownArea(AGrid);
  area.setTop(AGrid->TopFixedHeight());
  area.setLeft(AGrid->LeftFixedWidth());
  return area;
}

// --- what the grids painted -------------------------------------------------------------------

using FP = TsxNodeContainerFixedPos;

// Where a node's text stands on the grid now, in the grid's coordinates.
QRect TextAreaOnGrid(TsxVisualGrid* AGrid, TsxCustomNode* ANode)
{
  const bool colFixed = ANode->Col()->FixedPosition() != FP::nfpNone;
  const bool rowFixed = ANode->Row()->FixedPosition() != FP::nfpNone;
  return AGrid->NodeRectToDisplayRect(ANode->InnerRect(), colFixed, rowFixed);
}

// Whether the node's text area lies whole where the grid shows it now: fixed rows and
// columns in their strips, the others in the scrolled part.
bool WhollyShown(TsxVisualGrid* AGrid, TsxCustomNode* ANode)
{
  if (!AGrid->isVisible() || ANode->Hidden() || ANode->Spanned())
    return false;
  const QRect text = TextAreaOnGrid(AGrid, ANode);
  if (text.isEmpty())
    return false;
  QRect area = ShownArea(AGrid);
  if (ANode->Col()->FixedPosition() == FP::nfpNone)
    area.setLeft(std::max(area.left(), AGrid->LeftFixedWidth() + 1));
  if (ANode->Row()->FixedPosition() == FP::nfpNone)
    area.setTop(std::max(area.top(), AGrid->TopFixedHeight() + 1));
  return area.contains(text);
}

// What the screen shows in the node's text area: the texts drawn there, "|" between them
// when more than one stands there; found is false when nothing was drawn there. AShown, when
// given, takes what was drawn of those texts (cut, or "###", where a text did not fit); ALook
// how: the font's size and how far below the text area's top the letters stand ("9,12").
QString PaintedText(TsxVisualGrid* AGrid, TsxCustomNode* ANode, bool& AFound, QString* AShown = nullptr,
                    QString* ALook = nullptr)
{
  const QRect area = TextAreaOnGrid(AGrid, ANode);
  const std::vector<sxPaintedTexts::TsxPaintedText> texts = sxPaintedTexts::TextsIn(AGrid, area);
  AFound = !texts.empty();
  QStringList parts;
  QStringList shown;
  QStringList looks;
  for (const sxPaintedTexts::TsxPaintedText& text : texts) {
    parts << text.Text;
    shown << text.Shown;
    if (!text.Text.isEmpty())
      looks << QStringLiteral("%1,%2").arg(text.Size).arg(text.Baseline - area.top());
  }
  if (AShown)
    *AShown = shown.join(QLatin1Char('|'));
  if (ALook)
    *ALook = looks.join(QLatin1Char('|'));
  return parts.join(QLatin1Char('|'));
}

// What the renderer would draw for the node now.
QString TextToPaint(TsxCustomNode* ANode)
{
  if (!ANode->Enabled() || ANode->ValueType() == TsxNodeValueType::ndvCheck)
    return QString();
  return ANode->Text();
}

TsxVisualGrid* GridNamed(TfrmMain* AForm, const QString& AName)
{
  TsxMoneyPages* pages = AForm->Pages();
  if (AName == QLatin1String("money"))
    return pages->MoneyControl();
  if (AName == QLatin1String("operations"))
    return pages->Operations();
  if (AName == QLatin1String("portfolio"))
    return pages->Portfolio();
  if (AName == QLatin1String("tags"))
    return pages->Tags();
  // the grid under the analytics chart
  if (AName == QLatin1String("analytics"))
    if (TsxMoneyAnalytics* view = pages->Analytics(); view && view->DataDiagram())
      return view->DataDiagram()->DataGrid();
  // the operations list of the category tab shown
  if (AName == QLatin1String("tab"))
    if (auto* tab = dynamic_cast<TsxCustomCategoryTab*>(pages->GetTabInfo(pages->ActivePage()).PageContainer.data()))
      return tab->Operations();
  // the grid under the chart of the smart tab shown
  if (AName == QLatin1String("tabgrid"))
    if (auto* tab = dynamic_cast<TsxCustomSmartTab*>(pages->GetTabInfo(pages->ActivePage()).PageContainer.data()))
      return tab->DiagramGrid();
  // the list of the select-item dialog on top
  if (AName == QLatin1String("select")) {
    auto* dialog = dynamic_cast<TfrmSelectRepoItem*>(QApplication::activeModalWidget());
    return dialog ? dialog->grdRepositoryValues() : nullptr;
  }
  if (AName == QLatin1String("backups"))
    for (QWidget* child : AForm->findChildren<QWidget*>())
      if (auto* list = dynamic_cast<TsxBackupsControl*>(child))
        return list;
  // the operations behind a figure, in the list a long press on it shows
  if (AName == QLatin1String("list"))
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible())
        for (QWidget* child : window->findChildren<QWidget*>())
          if (auto* list = dynamic_cast<TsxFlatOperationsList*>(child))
            return list;
  return nullptr;
}

// A row as the painted texts name it: its ID, or its title without one.
QString RowKey(TsxCustomRow* ARow)
{
  return ARow->ID().isNull() ? ARow->Title() : ARow->ID().toString(QUuid::WithBraces).toUpper();
}

// Every cell whose text lies whole on the screen: what was painted there and, where that is
// not what the cell shows now, the cell's text now.
QString Painted(TfrmMain* AForm, const QString& AName)
{
  if (!sxPaintedTexts::Recording())
    return Line(QStringLiteral("error"), QStringLiteral("the painted texts are not recorded"));
  TsxVisualGrid* grid = GridNamed(AForm, AName);
  if (!grid)
    return Line(QStringLiteral("error"), QStringLiteral("no grid ") + AName);
  QString reply = Line(QStringLiteral("shown"), grid->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
  reply += Line(QStringLiteral("rect"), RectText(GlobalRect(grid, ShownArea(grid))));
  reply += Line(QStringLiteral("zoom"), QString::number(grid->Zoom(), 'f', 2));
  // How wide the grid's shown columns are together, scrolled into view or not.
  reply += Line(QStringLiteral("gridwidth"), QString::number(grid->GetGridWidth()));
  reply += Line(QStringLiteral("paints"), QString::number(sxPaintedTexts::CopiesTo(grid)));
  int cells = 0;
  int stale = 0;
  int unpainted = 0;
  QString lines;
  if (grid->isVisible()) {
    std::vector<TsxCustomRow*> rows;
    for (int v = 0; v < static_cast<int>(grid->VisualRowIndexes().size()); ++v)
      if (TsxCustomRow* row = grid->GetVisualRow(v); row && !row->IsHidden())
        rows.push_back(row);
    std::vector<TsxCustomCol*> cols;
    for (int v = 0; v < static_cast<int>(grid->VisualColIndexes().size()); ++v)
      if (TsxCustomCol* col = grid->GetVisualCol(v); col && !col->IsHidden())
        cols.push_back(col);
    for (TsxCustomRow* row : rows) {
      bool rowShown = false;
      for (TsxCustomCol* col : cols) {
        TsxCustomNode* node = row->GetNode(col->GetIndex());
        if (!node || !WhollyShown(grid, node))
          continue;
        rowShown = true;
        ++cells;
        bool found = false;
        QString drawn;
        QString look;
        const QString painted = PaintedText(grid, node, found, &drawn, &look);
        const QString now = TextToPaint(node);
        const QString key = QStringLiteral("%1.%2").arg(row->GetIndex()).arg(col->GetIndex());
        lines += Line(QStringLiteral("cell.") + key, painted);
        if (!look.isEmpty())
          lines += Line(QStringLiteral("look.") + key, look);
        if (drawn != painted)
          lines += Line(QStringLiteral("drawn.") + key, drawn);
        if (!found) {
          ++unpainted;
          lines += Line(QStringLiteral("unpainted.") + key, QStringLiteral("1"));
        }
        if (!found || painted != now) {
          ++stale;
          lines += Line(QStringLiteral("now.") + key, now);
        }
      }
      if (rowShown) {
        lines += Line(QStringLiteral("row.%1").arg(row->GetIndex()), RowKey(row));
        lines += Line(QStringLiteral("title.%1").arg(row->GetIndex()), row->Title());
        TsxCustomRow* parent = row->GetParentRow();
        lines += Line(QStringLiteral("parent.%1").arg(row->GetIndex()), parent ? RowKey(parent) : QString());
        if (auto* operation = dynamic_cast<TsxMoneyOperationRow*>(row); operation && !operation->OperationID().isNull())
          lines += Line(QStringLiteral("operation.%1").arg(row->GetIndex()),
                        operation->OperationID().toString(QUuid::WithBraces).toUpper());
      }
    }
    for (TsxCustomCol* col : cols)
      lines += Line(QStringLiteral("col.%1").arg(col->GetIndex()), col->AppointmentText());
    // Each column's width, where it shows across the screen (by its node in the first row
    // shown) and the widest text its shown nodes painted, for the autosize; each shown row's
    // painted rectangle (by its node in the first column), to tell rows that overlap.
    TsxCustomRow* firstRow = rows.empty() ? nullptr : rows.front();
    for (TsxCustomCol* col : cols) {
      const QString key = QString::number(col->GetIndex());
      lines += Line(QStringLiteral("width.") + key, QString::number(col->Width()));
      int widest = 0;
      // Of its shown nodes, how many drew their text smaller than its own size (or as "###"),
      // and how many have a text wider than the room inside their borders: in a column that
      // shows everything whole both are 0.
      int squeezed = 0;
      int cut = 0;
      for (TsxCustomRow* row : rows)
        if (auto* node = dynamic_cast<TsxVisualNode*>(row->GetNode(col->GetIndex()));
            node && !node->Hidden() && !node->Spanned() && WhollyShown(grid, node)) {
          widest = std::max(widest, node->PaintedTextWidth() +
                                      (col->VisualIndex() == 0 ? grid->GetRenderSize(row->RowIndent()) : 0));
          if (node->PaintedTextWidth() < node->WholeTextWidth())
            ++squeezed;
          if (node->ColSpan() == 0 &&
              node->WholeTextWidth() > TextAreaOnGrid(grid, node).width() - 2 * grid->NodeInnerOffsetX())
            ++cut;
        }
      lines += Line(QStringLiteral("widest.") + key, QString::number(widest));
      lines += Line(QStringLiteral("squeezed.") + key, QString::number(squeezed));
      lines += Line(QStringLiteral("cut.") + key, QString::number(cut));
      if (TsxCustomNode* node = firstRow ? firstRow->GetNode(col->GetIndex()) : nullptr)
        lines += Line(QStringLiteral("colrect.") + key, RectText(GlobalRect(grid, grid->NodeRectToDisplayRect(node))));
    }
    if (TsxCustomCol* first = cols.empty() ? nullptr : cols.front())
      for (TsxCustomRow* row : rows)
        if (TsxCustomNode* node = row->GetNode(first->GetIndex()); node && WhollyShown(grid, node))
          lines += Line(QStringLiteral("rowrect.%1").arg(row->GetIndex()),
                        RectText(GlobalRect(grid, grid->NodeRectToDisplayRect(node))));
    reply += Line(QStringLiteral("inneroffset"), QString::number(grid->NodeInnerOffsetX()));
    // The last row in display order, shown or scrolled away.
    if (!rows.empty())
      reply += Line(QStringLiteral("lastrow"), QString::number(rows.back()->GetIndex()));
  }
  reply += Line(QStringLiteral("cells"), QString::number(cells));
  reply += Line(QStringLiteral("stale"), QString::number(stale));
  reply += Line(QStringLiteral("unpainted"), QString::number(unpainted));
  return reply + lines;
}

// Where the program last saw the mouse (screen coordinates), whichever window had it: a walk
// that moved the pointer there knows the events before have been handled.
QPoint LastMousePos(-1, -1);

class TsxMouseWatch : public QObject
{
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override
  {
    const QEvent::Type type = AEvent->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
      if (AWatched->isWidgetType())
        LastMousePos = static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint();
    return false;
  }
};

// A node as its row and column index, "row.col"; empty without one.
QString NodeKey(TsxCustomNode* ANode)
{
  return ANode ? QStringLiteral("%1.%2").arg(ANode->RowIndex()).arg(ANode->ColIndex()) : QString();
}

// What the pointer does over a grid: whether a node is being dragged (and which), the node
// under the pointer as the hover marked it, the focused node, and whether a modal window is up.
QString Pointer(TfrmMain* AForm, const QString& AName)
{
  TsxVisualGrid* grid = GridNamed(AForm, AName);
  if (!grid)
    return Line(QStringLiteral("error"), QStringLiteral("no grid ") + AName);
  QWidget* modal = QApplication::activeModalWidget();
  QString reply = Line(QStringLiteral("dragging"), grid->IsDragging() ? QStringLiteral("1") : QStringLiteral("0"));
  reply += Line(QStringLiteral("dragnode"), NodeKey(grid->DragNode()));
  reply += Line(QStringLiteral("hover"), NodeKey(grid->MouseOverNode()));
  reply += Line(QStringLiteral("focused"), NodeKey(grid->FocusedNode()));
  reply += Line(QStringLiteral("modal"), modal ? modal->windowTitle() : QString());
  reply += Line(QStringLiteral("popup"), QApplication::activePopupWidget() ? QStringLiteral("1") : QStringLiteral("0"));
  reply += Line(QStringLiteral("mouse"), QStringLiteral("%1,%2").arg(LastMousePos.x()).arg(LastMousePos.y()));
  return reply;
}

// Where the cell of row ARow and column ACol (their indexes in the grid) shows on the screen,
// within the grid's shown part; empty when it does not show.
QString At(TfrmMain* AForm, const QString& AName, int ARow, int ACol)
{
  TsxVisualGrid* grid = GridNamed(AForm, AName);
  if (!grid)
    return Line(QStringLiteral("error"), QStringLiteral("no grid ") + AName);
  TsxCustomNode* node = ARow >= 0 && ARow < grid->RowCount() && ACol >= 0 && ACol < grid->ColCount()
                          ? grid->GetGridNode(ACol, ARow)
                          : nullptr;
  QRect shown;
  if (node && grid->isVisible() && !node->Hidden()) {
    QRect area = ShownArea(grid);
    if (node->Col()->FixedPosition() == FP::nfpNone)
      area.setLeft(std::max(area.left(), grid->LeftFixedWidth() + 1));
    if (node->Row()->FixedPosition() == FP::nfpNone)
      area.setTop(std::max(area.top(), grid->TopFixedHeight() + 1));
    shown = grid->NodeRectToDisplayRect(node).intersected(area);
  }
  return Line(QStringLiteral("rect"), RectText(GlobalRect(grid, shown)));
}

TsxCustomRow* FindRow(TsxMoneyControl* AControl, const QString& AName)
{
  if (AName == QLatin1String("#expenses"))
    return AControl->Expenses();
  if (AName == QLatin1String("#incomes"))
    return AControl->Incomes();
  if (AName == QLatin1String("#saldo"))
    return AControl->Saldo();
  const QUuid id = AName.startsWith(QLatin1Char('{')) ? QUuid::fromString(AName) : QUuid();
  for (int i = 0; i < AControl->RowCount(); ++i) {
    TsxCustomRow* row = AControl->GetRow(i);
    if (row && (id.isNull() ? row->Title() == AName : row->ID() == id))
      return row;
  }
  return nullptr;
}

// The index of the column a request names ("year", "yearplan", "allyears", "fact:<date>" or
// "plan:<date>"), or -1.
int FindCol(TsxMoneyControl* AControl, const QString& AName)
{
  TsxMoneyControlGridColumns* columns = AControl->Columns();
  if (!columns)
    return -1;
  auto indexOf = [AControl](const TsxCustomCol* ACol) { return ACol ? AControl->ColIndexOf(ACol) : -1; };
  if (AName == QLatin1String("year"))
    return indexOf(columns->YearTotals());
  if (AName == QLatin1String("yearplan"))
    return indexOf(columns->YearTotalsPlan());
  if (AName == QLatin1String("allyears"))
    return indexOf(columns->AllYearsTotals());
  const bool fact = AName.startsWith(QLatin1String("fact:"));
  if (!fact && !AName.startsWith(QLatin1String("plan:")))
    return -1;
  const QDate day = QDate::fromString(AName.mid(5), Qt::ISODate);
  TDateTime date = 0;
  if (!day.isValid() || !TsxDateRoutines::TryEncodeDate(day.year(), day.month(), day.day(), date))
    return -1;
  return columns->PeriodCol(!fact, date);
}

QString Cell(TfrmMain* AForm, const QString& AColName, const QString& ARowName)
{
  TsxMoneyControl* control = AForm->Pages()->MoneyControl();
  if (!control)
    return Line(QStringLiteral("error"), QStringLiteral("no money control"));
  TsxCustomRow* row = FindRow(control, ARowName);
  const int col = FindCol(control, AColName);
  if (!row || col < 0 || col >= control->ColCount())
    return Line(QStringLiteral("found"), QStringLiteral("0"));
  const int rowIndex = row->GetIndex();
  QString reply = Line(QStringLiteral("found"), QStringLiteral("1"));
  TsxCustomNode* node = control->GetGridNode(col, rowIndex);
  reply += Line(QStringLiteral("value"), node ? QString::number(node->Value(), 'f', 2) : QString());
  reply += Line(QStringLiteral("text"), control->GetNodeText(col, rowIndex));
  // Where the cell is painted now, after scrolling, in the control's coordinates.
  const QRect local = node ? control->NodeRectToDisplayRect(node) : QRect();
  reply += Line(QStringLiteral("rect"), RectText(GlobalRect(control, local)));
  reply += Line(QStringLiteral("area"), RectText(GlobalRect(control, ScrolledArea(control))));
  reply += Line(QStringLiteral("visible"),
                control->isVisible() && !local.isEmpty() && ScrolledArea(control).contains(local) ? QStringLiteral("1")
                                                                                                  : QStringLiteral("0"));
  TsxCustomRow* parent = row->GetParentRow();
  reply += Line(QStringLiteral("parent"), parent ? parent->Title() : QString());
  // Whether the row shows in the tree (not hidden, no folded row above it).
  reply += Line(QStringLiteral("shown"), row->IsHidden() ? QStringLiteral("0") : QStringLiteral("1"));
  if (node && sxPaintedTexts::Recording() && WhollyShown(control, node)) {
    bool found = false;
    const QString painted = PaintedText(control, node, found);
    if (found)
      reply += Line(QStringLiteral("painted"), painted);
  }
  return reply;
}

QString Rows(TfrmMain* AForm, const QString& AGrid)
{
  TsxVisualGrid* control = GridNamed(AForm, AGrid);
  if (!control)
    return Line(QStringLiteral("error"), QStringLiteral("no grid ") + AGrid);
  QString reply;
  for (int i = 0; control && i < control->RowCount(); ++i)
    if (TsxCustomRow* row = control->GetRow(i)) {
      reply += Line(QStringLiteral("row.%1").arg(i), row->Title());
      reply += Line(QStringLiteral("id.%1").arg(i), RowKey(row));
      TsxCustomRow* parent = row->GetParentRow();
      reply += Line(QStringLiteral("parent.%1").arg(i), parent ? RowKey(parent) : QString());
      reply += Line(QStringLiteral("shown.%1").arg(i), row->IsHidden() ? QStringLiteral("0") : QStringLiteral("1"));
    }
  // The row with the focus, and whether the grid itself has the keyboard.
  TsxCustomRow* focused = control->FocusedRow();
  reply += Line(QStringLiteral("focused"), focused ? QString::number(control->RowIndexOf(focused)) : QString());
  reply += Line(QStringLiteral("grid.focus"), control->hasFocus() ? QStringLiteral("1") : QStringLiteral("0"));
  return reply;
}

// The active page when it is a category tab: its class and title, the operations its list
// holds, the view shown, the periods with a fact bar in its diagram (data row 0, the
// category) and where its switches lie.
QString Tab(TfrmMain* AForm)
{
  TsxMoneyPages* pages = AForm->Pages();
  auto* tab = dynamic_cast<TsxCustomCategoryTab*>(pages->GetTabInfo(pages->ActivePage()).PageContainer.data());
  if (!tab)
    return Line(QStringLiteral("tab"), QString());
  QString reply = Line(QStringLiteral("tab"), QString::fromLatin1(tab->className()));
  reply += Line(QStringLiteral("tab.title"), tab->Title());
  reply += Line(QStringLiteral("tab.operations"),
                QString::number(tab->Operations() ? tab->Operations()->OperationCount() : 0));
  if (TsxToggleView* toggles = tab->Toggles()) {
    reply += Line(QStringLiteral("tab.view"), QString::fromLatin1(toggles->ActiveToggle()));
    for (int i = 0; i < toggles->Count(); ++i)
      if (TsxToggleViewItem* item = toggles->GetItemByIndex(i); item && item->MenuItem())
        reply += Line(QStringLiteral("switch.") + QString::fromLatin1(item->Name()),
                      RectText(GlobalRect(item->MenuItem(), item->MenuItem()->rect())));
  }
  if (auto* smart = dynamic_cast<TsxCustomSmartTab*>(tab)) {
    int bars = 0;
    TsxDiagram* diagram = smart->Diagram();
    TsxCustomChart* chart = diagram ? diagram->Chart() : nullptr;
    if (TsxChartDataRows* rows = chart ? chart->DataRows() : nullptr; rows && rows->Count() > 0)
      if (TsxFormulaValuesCollection* facts = rows->GetDataRows(0)->FactValues())
        for (int i = 0; i < facts->Count(); ++i)
          bars += rows->GetDataRowValues(0, i, false) != 0 ? 1 : 0;
    reply += Line(QStringLiteral("tab.bars"), QString::number(bars));
    // Every value the chart holds, plan and fact, of every data row: the points of its lines
    // and the bars of its columns.
    int points = 0;
    if (TsxChartDataRows* rows = chart ? chart->DataRows() : nullptr)
      for (int r = 0; r < rows->Count(); ++r)
        for (const bool plan : {false, true})
          if (TsxFormulaValuesCollection* values = rows->GetDataRows(r)->GetValues(plan))
            for (int i = 0; i < values->Count(); ++i)
              points += rows->GetDataRowValues(r, i, plan) != 0 ? 1 : 0;
    reply += Line(QStringLiteral("tab.points"), QString::number(points));
    reply += Line(QStringLiteral("tab.chart"), chart ? QString::fromLatin1(chart->className()) : QString());
    reply += Line(QStringLiteral("tab.chart.shown"),
                  smart->DataDiagram() && smart->DataDiagram()->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
    reply += Line(QStringLiteral("tab.rebuilds"), QString::number(smart->RebuildCount()));
    // The first data row's fact values as the chart draws them (a burndown chart's running
    // debt) and the header's balance as painted.
    if (TsxChartDataRows* rows = chart ? chart->DataRows() : nullptr; rows && rows->Count() > 0)
      if (TsxFormulaValuesCollection* facts = rows->GetDataRows(0)->FactValues())
        for (int i = 0; i < facts->Count(); ++i)
          reply += Line(QStringLiteral("tab.fact.%1").arg(i),
                        QString::number(rows->GetDataRowValues(0, i, false), 'f', 2));
    // The chart's Y extent, and how many of its bars the last paint drew (partly) outside the
    // chart's own area, where nobody sees them.
    if (auto* graphChart = dynamic_cast<TsxCustomGraphChart*>(chart)) {
      reply += Line(QStringLiteral("tab.axis"), QStringLiteral("%1 %2")
                                                  .arg(graphChart->AxisY()->MinValue(), 0, 'f', 2)
                                                  .arg(graphChart->AxisY()->MaxValue(), 0, 'f', 2));
      int outside = 0;
      const QRect area = graphChart->rect();
      for (int r = 0; r < graphChart->DataRows()->Count(); ++r)
        if (TsxCustomGraph* graph = graphChart->DataRows()->GetDataRows(r)->Graph())
          for (int i = 0; i < graph->DrawnAreasCount(); ++i) {
            const TsxPolygon corners = graph->GetDrawnAreas(i);
            bool drawn = false, inside = true;
            for (const QPoint& corner : corners)
              if (corner != QPoint(-1, -1)) {
                drawn = true;
                inside = inside && area.adjusted(0, 0, 1, 1).contains(corner);
              }
            outside += drawn && !inside ? 1 : 0;
          }
      reply += Line(QStringLiteral("tab.bars.outside"), QString::number(outside));
    }
    if (TsxMoneyLink* balance = smart->BalanceLabel()) {
      reply += Line(QStringLiteral("tab.balance"), balance->LabelText());
      if (balance->isVisible())
        reply += Line(QStringLiteral("tab.balance.rect"), RectText(GlobalRect(balance, balance->rect())));
    }
    // Every money figure the tab's header shows, left to right, with what shows of it: its
    // text, or "cut" when the label is narrower than its text, "over" when it covers the one
    // before, or "hidden".
    QList<TsxMoneyLink*> links = smart->findChildren<TsxMoneyLink*>();
    std::sort(links.begin(), links.end(), [](const TsxMoneyLink* A, const TsxMoneyLink* B) {
      return A->mapToGlobal(QPoint()).x() < B->mapToGlobal(QPoint()).x();
    });
    QStringList figures;
    QRect before;
    for (TsxMoneyLink* link : links) {
      // The text the last paint resolved (asking for it anew would take the values first).
      const QString text = link->text();
      if (text.trimmed().isEmpty())
        continue;
      const bool shown = link->isVisible() && !link->visibleRegion().isEmpty();
      const bool whole = link->width() >= link->fontMetrics().horizontalAdvance(text);
      const QRect rect = GlobalRect(link, link->rect());
      const bool over = shown && before.intersects(rect);
      figures << (!shown  ? QStringLiteral("hidden ")
                  : !whole ? QStringLiteral("cut ")
                  : over   ? QStringLiteral("over ")
                           : QString()) +
                   text;
      if (shown)
        before = rect;
    }
    reply += Line(QStringLiteral("tab.figures"), figures.join(QStringLiteral(" | ")));
  }
  if (auto* list = dynamic_cast<TsxAccountListTab*>(tab)) {
    TsxVisualGrid* review = list->AccGrid();
    reply += Line(QStringLiteral("tab.review.rows"), QString::number(review ? review->RowCount() : 0));
    reply += Line(QStringLiteral("tab.review.shown"),
                  review && review->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
  }
  return reply;
}

// The analytics page: where its view, the chart's container, the chart, the splitter and the
// grid stand on the screen (the part of each that shows), how tall the grid's rows are, and
// every Y-axis label the chart's last paint drew: its text, its rectangle and whether all of it
// shows on the screen.
QString Analytics(TfrmMain* AForm)
{
  TsxMoneyAnalytics* view = AForm->Pages()->Analytics();
  TsxDataDiagram* data = view ? view->DataDiagram() : nullptr;
  if (!data || !view->isVisible())
    return Line(QStringLiteral("analytics"), QStringLiteral("0"));
  QString reply = Line(QStringLiteral("analytics"), QStringLiteral("1"));
  reply += Line(QStringLiteral("diagram"), QString::fromLatin1(view->SelectedDiagram()));
  // A widget's rectangle on the screen, as far as its parents hold it.
  const auto shownRect = [](const QWidget* AWidget) {
    if (!AWidget || !AWidget->isVisible())
      return QString();
    QRect rect = GlobalRect(AWidget, AWidget->rect());
    for (const QWidget* parent = AWidget->parentWidget(); parent; parent = parent->parentWidget())
      rect &= GlobalRect(parent, parent->rect());
    return RectText(rect);
  };
  reply += Line(QStringLiteral("view.rect"), shownRect(view));
  reply += Line(QStringLiteral("data.rect"), shownRect(data));
  reply += Line(QStringLiteral("container.rect"), shownRect(data->DiagramContainer()));
  reply += Line(QStringLiteral("splitter.rect"), shownRect(data->Splitter()));
  if (TsxVisualGrid* grid = data->DataGrid()) {
    reply += Line(QStringLiteral("grid.rect"), shownRect(grid));
    reply += Line(QStringLiteral("grid.rows"), QString::number(grid->GetGridFullHeight()));
    reply += Line(QStringLiteral("zoom"), QString::number(grid->Zoom(), 'f', 2));
  }
  TsxCustomChart* chart = data->Diagram() ? data->Diagram()->Chart() : nullptr;
  if (!chart)
    return reply;
  reply += Line(QStringLiteral("chart"), QString::fromLatin1(chart->className()));
  reply += Line(QStringLiteral("chart.rect"), shownRect(chart));
  reply += Line(QStringLiteral("chart.stale"), chart->NeedRepaint() ? QStringLiteral("1") : QStringLiteral("0"));
  reply += Line(QStringLiteral("chart.width"), QString::number(chart->width()));
  if (auto* chart2D = dynamic_cast<TsxCustom2DChart*>(chart)) {
    const QRegion shown = chart->visibleRegion();
    const std::vector<TsxCustom2DChart::TsxAxisLabel>& labels = chart2D->PaintedAxisLabels();
    reply += Line(QStringLiteral("labels"), QString::number(labels.size()));
    for (size_t i = 0; i < labels.size(); ++i) {
      reply += Line(QStringLiteral("label.%1").arg(i), labels[i].Text);
      reply += Line(QStringLiteral("labelrect.%1").arg(i), RectText(GlobalRect(chart, labels[i].Rect)));
      const bool whole = QRegion(labels[i].Rect).subtracted(shown).isEmpty();
      reply += Line(QStringLiteral("labelwhole.%1").arg(i), whole ? QStringLiteral("1") : QStringLiteral("0"));
    }
  }
  return reply;
}

// The year shown: the year list's item, the year link's caption and the window's caption.
QString Year(TfrmMain* AForm)
{
  QString reply = Line(QStringLiteral("combo"), AForm->YearCombo()->currentText());
  // The list's years from the first to the last, as it drops down.
  QStringList items;
  for (int i = 0; i < AForm->YearCombo()->count(); ++i)
    items.append(AForm->YearCombo()->itemText(i).trimmed());
  reply += Line(QStringLiteral("items"), items.join(QLatin1Char(',')));
  reply += Line(QStringLiteral("link"), AForm->YearLink() ? AForm->YearLink()->text() : QString());
  reply += Line(QStringLiteral("caption"), AForm->windowTitle());
  const QWidget* focus = QApplication::focusWidget();
  reply += Line(QStringLiteral("focus"), focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') +
                                                   focus->objectName()
                                               : QString());
  return reply;
}

// The full-screen toolbar: whether the window is full screen, whether the toolbar shows and
// where, its menu and year links on the screen, the year it shows and whether its year list
// is dropped down.
QString Toolbar(TfrmMain* AForm)
{
  const auto* mainForm = AForm->App()->Supports<IsxAppMainFormService>();
  QString reply = Line(QStringLiteral("fullscreen"),
                       mainForm && mainForm->GetFullScreen() ? QStringLiteral("1") : QStringLiteral("0"));
  reply += Line(QStringLiteral("window.rect"), RectText(AForm->frameGeometry()));
  const TfrmFullScreenTopToolbar* toolbar = AForm->FullScreenToolbar();
  reply += Line(QStringLiteral("shown"), toolbar && toolbar->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
  if (!toolbar)
    return reply;
  reply += Line(QStringLiteral("rect"), RectText(toolbar->frameGeometry()));
  reply += Line(QStringLiteral("hidden"), toolbar->Hidden() ? QStringLiteral("1") : QStringLiteral("0"));
  reply += Line(QStringLiteral("year"), toolbar->YearCaption());
  reply += Line(QStringLiteral("dropped"), toolbar->DroppedDown() ? QStringLiteral("1") : QStringLiteral("0"));
  for (const char* name : {"lnkMainMenu", "lnkSelectYear"})
    if (const auto* link = toolbar->findChild<QLabel*>(QString::fromLatin1(name)); link && link->isVisible())
      reply += Line(QString::fromLatin1(name), RectText(GlobalRect(link, link->rect())));
  return reply;
}

// The items of the context menu that shows now (a window of its own titled "Меню"), from the
// top, with where each lies on the screen.
QString Menu()
{
  QString reply;
  int shown = 0;
  int index = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->windowTitle() != QStringLiteral("Меню"))
      continue;
    ++shown;
    QList<QLabel*> items = window->findChildren<QLabel*>();
    std::sort(items.begin(), items.end(),
              [](const QLabel* A, const QLabel* B) { return A->mapToGlobal(QPoint()).y() < B->mapToGlobal(QPoint()).y(); });
    for (const QLabel* item : items)
      if (item->isVisible()) {
        reply += Line(QStringLiteral("item.%1").arg(index), item->text());
        reply += Line(QStringLiteral("rect.%1").arg(index), RectText(GlobalRect(item, item->rect())));
        // Where it lies in the menu's window: under a window manager Qt may keep an old idea of
        // where the window stands, while the X server knows.
        reply +=
          Line(QStringLiteral("inwindow.%1").arg(index), RectText(QRect(item->mapTo(window, QPoint()), item->size())));
        // whether it can be chosen, and the colour its text is painted in
        reply +=
          Line(QStringLiteral("enabled.%1").arg(index), item->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
        reply += Line(QStringLiteral("color.%1").arg(index),
                      item->palette()
                        .color(item->isEnabled() ? QPalette::Active : QPalette::Disabled, item->foregroundRole())
                        .name());
        ++index;
      }
  }
  // The grids' own pop-up menus (the operations' context menu and its submenus), item by item.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* popup = qobject_cast<QMenu*>(window);
    if (!popup || !popup->isVisible() || popup->windowTitle() == QStringLiteral("Меню"))
      continue;
    ++shown;
    for (QAction* action : popup->actions())
      if (action->isVisible() && !action->isSeparator()) {
        reply += Line(QStringLiteral("item.%1").arg(index), action->text());
        reply += Line(QStringLiteral("rect.%1").arg(index), RectText(GlobalRect(popup, popup->actionGeometry(action))));
        if (action->isCheckable())
          reply += Line(QStringLiteral("checked.%1").arg(index),
                        action->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        if (popup->defaultAction() == action)
          reply += Line(QStringLiteral("default"), action->text());
        ++index;
      }
  }
  return Line(QStringLiteral("menus"), QString::number(shown)) + reply;
}

// The lists that drop down in pop-up windows (the year link's list of years), item by item.
QString PopupLists()
{
  int shown = 0, index = 0;
  QString reply;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->windowType() != Qt::Popup)
      continue;
    for (QListWidget* list : window->findChildren<QListWidget*>()) {
      if (!list->isVisible())
        continue;
      ++shown;
      // Where the pop-up window stands on the screen.
      reply += Line(QStringLiteral("window"), RectText(window->frameGeometry()));
      for (int i = 0; i < list->count(); ++i) {
        const QRect rect = list->visualItemRect(list->item(i)).intersected(list->viewport()->rect());
        if (rect.isEmpty())
          continue;
        reply += Line(QStringLiteral("item.%1").arg(index), list->item(i)->text());
        reply += Line(QStringLiteral("rect.%1").arg(index), RectText(GlobalRect(list->viewport(), rect)));
        // The item's whole rectangle, shown or not, and the width of its text.
        reply += Line(QStringLiteral("full.%1").arg(index),
                      RectText(GlobalRect(list->viewport(), list->visualItemRect(list->item(i)))));
        reply += Line(QStringLiteral("textwidth.%1").arg(index),
                      QString::number(list->fontMetrics().horizontalAdvance(list->item(i)->text())));
        ++index;
      }
    }
  }
  return Line(QStringLiteral("lists"), QString::number(shown)) + reply;
}

// The visible labels of the main window whose text, trimmed, is AText: where each shows, from
// the top.
QString Labels(TfrmMain* AForm, const QString& AText)
{
  QList<QLabel*> labels;
  for (QLabel* label : AForm->findChildren<QLabel*>())
    if (label->isVisible() && !label->visibleRegion().isEmpty() && label->text().trimmed() == AText)
      labels.append(label);
  std::sort(labels.begin(), labels.end(),
            [](const QLabel* A, const QLabel* B) { return A->mapToGlobal(QPoint()).y() < B->mapToGlobal(QPoint()).y(); });
  QString reply = Line(QStringLiteral("labels"), QString::number(labels.size()));
  for (qsizetype i = 0; i < labels.size(); ++i)
    reply += Line(QStringLiteral("rect.%1").arg(i), RectText(GlobalRect(labels[i], labels[i]->visibleRegion().boundingRect())));
  return reply;
}

// The visible buttons, links among them, of the modal window on top (of the main window when
// none shows) whose text, trimmed, is AText: where each shows, from the top.
QString Buttons(TfrmMain* AForm, const QString& AText)
{
  QWidget* top = QApplication::activeModalWidget();
  if (!top)
    top = AForm;
  QList<QWidget*> buttons;
  auto shown = [&AText](const QWidget* AWidget, const QString& AShownText) {
    return AWidget->isVisible() && !AWidget->visibleRegion().isEmpty() && AShownText.trimmed() == AText;
  };
  for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
    if (shown(button, button->text()))
      buttons.append(button);
  for (QLabel* label : top->findChildren<QLabel*>())
    if (auto* link = dynamic_cast<TsxHyperlink*>(label); link && shown(link, link->text()))
      buttons.append(link);
  std::sort(buttons.begin(), buttons.end(), [](const QWidget* A, const QWidget* B) {
    return A->mapToGlobal(QPoint()).y() < B->mapToGlobal(QPoint()).y();
  });
  QString reply = Line(QStringLiteral("buttons"), QString::number(buttons.size()));
  for (qsizetype i = 0; i < buttons.size(); ++i)
    reply += Line(QStringLiteral("rect.%1").arg(i), RectText(GlobalRect(buttons[i], buttons[i]->visibleRegion().boundingRect())));
  return reply;
}

// What the modal window on top shows in words: its title, then the texts of its visible
// buttons and labels, from the top.
QString Texts()
{
  QWidget* top = QApplication::activeModalWidget();
  if (!top)
    return Line(QStringLiteral("texts"), QStringLiteral("0"));
  QList<QWidget*> widgets;
  for (QWidget* widget : top->findChildren<QWidget*>())
    if ((qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)) && widget->isVisible() &&
        !widget->visibleRegion().isEmpty())
      widgets.append(widget);
  std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* A, const QWidget* B) {
    return A->mapToGlobal(QPoint()).y() < B->mapToGlobal(QPoint()).y();
  });
  QStringList texts{top->windowTitle()};
  for (const QWidget* widget : widgets) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    const QString text = button ? button->text() : static_cast<const QLabel*>(widget)->text();
    if (!text.trimmed().isEmpty())
      texts << text.trimmed();
  }
  QString reply = Line(QStringLiteral("texts"), QString::number(texts.size()));
  for (qsizetype i = 0; i < texts.size(); ++i)
    reply += Line(QStringLiteral("text.%1").arg(i), texts[i]);
  return reply;
}

// The tag clouds of the modal window on top, and the tag selector when one is open: where each
// cloud's inside lies on the screen, and for each word it shows its text, its whole rectangle,
// the part of it that shows (a word cut by its cloud shows less than the whole) and the height
// of its font's lines.
QString TagClouds()
{
  QString reply;
  int clouds = 0, words = 0;
  if (QWidget* top = QApplication::activeModalWidget())
    for (QWidget* widget : top->findChildren<QWidget*>()) {
      // The clouds and their words are no QObject classes of their own: told by their C++ type.
      auto* cloud = dynamic_cast<TsxTagCloud*>(widget);
      if (!cloud || !cloud->isVisible() || cloud->window() != top)
        continue;
      reply += Line(QStringLiteral("cloud.%1").arg(clouds),
                    RectText(GlobalRect(cloud, cloud->contentsRect())));
      for (QWidget* child : cloud->findChildren<QWidget*>()) {
        auto* label = dynamic_cast<TsxTagLabel*>(child);
        if (!label || !label->isVisible())
          continue;
        const QString key = QStringLiteral("%1.%2").arg(clouds).arg(words++);
        reply += Line(QStringLiteral("word.") + key, label->text());
        reply += Line(QStringLiteral("wordrect.") + key, RectText(GlobalRect(label, label->rect())));
        reply += Line(QStringLiteral("wordshown.") + key,
                      RectText(GlobalRect(label, label->visibleRegion().boundingRect())));
        reply += Line(QStringLiteral("wordline.") + key, QString::number(QFontMetrics(label->font()).height()));
      }
      ++clouds;
    }
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* selector = dynamic_cast<TsxTagCloudToolWindow*>(window); selector && selector->isVisible())
      reply += Line(QStringLiteral("selector"), RectText(selector->frameGeometry()));
  return Line(QStringLiteral("clouds"), QString::number(clouds)) + reply;
}

// Sets the program's clock to AMoment (ISO 8601), from where it runs on.
QString Clock(const QString& AMoment)
{
  const QDateTime moment = QDateTime::fromString(AMoment, Qt::ISODate);
  if (!moment.isValid())
    return Line(QStringLiteral("error"), QStringLiteral("not a date and time: ") + AMoment);
  const qint64 offset = QDateTime::currentDateTime().msecsTo(moment);
  sxClock::SetSource([offset] { return QDateTime::currentDateTime().addMSecs(offset); });
  return Line(QStringLiteral("clock"), sxClock::Now().toString(Qt::ISODate));
}

void Poll(const QString& AFolder, const std::function<QString(const QString&)>& AAnswer)
{
  QFile request(QDir(AFolder).filePath(QStringLiteral("request")));
  if (!request.exists() || !request.open(QIODevice::ReadOnly))
    return;
  const QString text = QString::fromUtf8(request.readAll()).trimmed();
  request.close();
  request.remove();
  const QString reply = AAnswer(text);
  const QString replyPath = QDir(AFolder).filePath(QStringLiteral("reply"));
  QFile temp(replyPath + QStringLiteral(".tmp"));
  if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return;
  temp.write(reply.toUtf8());
  temp.close();
  QFile::remove(replyPath);
  temp.rename(replyPath);
}

} // namespace

QString Answer(TfrmMain* AForm, const QString& ARequest)
{
  try {
    if (ARequest == QLatin1String("state"))
      return State(AForm);
    if (ARequest == QLatin1String("rows"))
      return Rows(AForm, QStringLiteral("money"));
    if (ARequest.startsWith(QLatin1String("rows ")))
      return Rows(AForm, ARequest.mid(5).trimmed());
    if (ARequest == QLatin1String("tab"))
      return Tab(AForm);
    if (ARequest == QLatin1String("analytics"))
      return Analytics(AForm);
    if (ARequest == QLatin1String("menu"))
      return Menu();
    if (ARequest == QLatin1String("list"))
      return PopupLists();
    if (ARequest.startsWith(QLatin1String("label ")))
      return Labels(AForm, ARequest.mid(6).trimmed());
    if (ARequest == QLatin1String("texts"))
      return Texts();
    if (ARequest == QLatin1String("tags"))
      return TagClouds();
    if (ARequest.startsWith(QLatin1String("button ")))
      return Buttons(AForm, ARequest.mid(7).trimmed());
    if (ARequest == QLatin1String("year"))
      return Year(AForm);
    if (ARequest == QLatin1String("toolbar"))
      return Toolbar(AForm);
    if (ARequest.startsWith(QLatin1String("painted ")))
      return Painted(AForm, ARequest.mid(8).trimmed());
    if (ARequest.startsWith(QLatin1String("pointer ")))
      return Pointer(AForm, ARequest.mid(8).trimmed());
    if (ARequest.startsWith(QLatin1String("at "))) {
      const QStringList parts = ARequest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (parts.size() == 4)
        return At(AForm, parts[1], parts[2].toInt(), parts[3].toInt());
    }
    if (ARequest.startsWith(QLatin1String("clock ")))
      return Clock(ARequest.mid(6).trimmed());
    if (ARequest.startsWith(QLatin1String("cell "))) {
      const QString rest = ARequest.mid(5);
      const qsizetype space = rest.indexOf(QLatin1Char(' '));
      if (space > 0)
        return Cell(AForm, rest.left(space), rest.mid(space + 1));
    }
  } catch (const std::exception& E) {
    return Line(QStringLiteral("error"), QString::fromUtf8(E.what()));
  }
  return Line(QStringLiteral("error"), QStringLiteral("unknown request: ") + ARequest);
}

void InstallFromEnvironment(TfrmMain* AForm)
{
  const QString folder = qEnvironmentVariable("TALLYRA_TEST_PROBE");
  if (folder.isEmpty() || !AForm)
    return;
  sxPaintedTexts::SetRecording(true);
  qApp->installEventFilter(new TsxMouseWatch(AForm));
  auto* timer = new QTimer(AForm);
  QPointer<TfrmMain> form(AForm);
  QObject::connect(timer, &QTimer::timeout, AForm, [form, folder] {
    if (form)
      Poll(folder, [&form](const QString& ARequest) { return Answer(form, ARequest); });
  });
  timer->start(25);
}

std::unique_ptr<QObject> InstallBeforeMainWindow()
{
  const QString folder = qEnvironmentVariable("TALLYRA_TEST_PROBE");
  if (folder.isEmpty())
    return nullptr;
  auto owner = std::make_unique<QObject>();
  auto* timer = new QTimer(owner.get());
  QObject::connect(timer, &QTimer::timeout, owner.get(), [folder] {
    Poll(folder, [](const QString& ARequest) {
      if (ARequest != QLatin1String("state"))
        return Line(QStringLiteral("error"), QStringLiteral("the main window is not there yet"));
      QWidget* modal = QApplication::activeModalWidget();
      return Line(QStringLiteral("modal"), modal ? modal->windowTitle() : QString()) + MessageBoxState(modal);
    });
  });
  timer->start(25);
  return owner;
}

} // namespace sxTestProbe
