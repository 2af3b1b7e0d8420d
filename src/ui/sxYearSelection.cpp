/*
 * Builds the year list the main window offers and maps between its item indexes, the accounting
 * service's year and the Ctrl+U/Y keys. TsxYearLink shows the chosen item as an underlined
 * caption. A left click moves its own hidden QListWidget into a popup made by DropYearList, a Hide
 * filter gives the list back before the popup is deleted, and a pick reaches the owner as an item
 * index through FOnSelect. TsxMoneyFocusKeeper is made before a reload to remember the focused
 * row, and Restore puts the focus back after it.
 */
#include "ui/sxYearSelection.h"

#include "app/sxScreenPlacement.h"
#include "grid/sxPeriodController.h"
#include "money/sxMoneyControl.h"
#include "ui/sxMainFormSteps.h"

#include <QFrame>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <Qt>
#include <algorithm>

namespace sxYearSelection {

// Worked example, current year 2024, not initial: start year 1900, no operations, past 5 and
// future 1 make start 2019, so the items are the all-years item, then 2025 down to 2019. With
// PastYearsMax set instead, start stays 0 and the ten-year default lower bound 2015 holds.
QStringList YearListItems(const TsxYearListFacts& AFacts)
{
  QStringList items{cAllYears};
  int upper = AFacts.CurrentYear;
  int lower = AFacts.CurrentYear - 9;
  if (AFacts.Initial)
    upper = AFacts.CurrentYear + 2;
  else {
    int start = AFacts.StartYear;
    // Each fallback applies only while the candidate is 1900 or less, so a set start year beats
    // the earliest operation's year, which beats the past-years count.
    if (start <= 1900)
      start = AFacts.EarliestOperationYear;
    if (start <= 1900 && !AFacts.PastYearsMax)
      start = AFacts.CurrentYear - AFacts.PastYearsValue;
    if (start > 1900)
      lower = start;
    upper = AFacts.CurrentYear + AFacts.FutureYearsValue;
  }
  // A lower bound above the upper one, such as a start year after current plus future, adds no
  // year and leaves only item 0.
  for (int year = upper; year >= lower; --year)
    items.append(QString::number(year));
  return items;
}

int SyncYearItems(QStringList& AItems, bool AAllYears, int ASelectedYear)
{
  if (AItems.isEmpty())
    AItems.append(cAllYears);
  if (AAllYears || ASelectedYear < 1980 || ASelectedYear == 999)
    return 0;
  const QString text = QString::number(ASelectedYear);
  // The search starts at 1 so item 0 is never matched. A missing year goes in at 1, ahead of the
  // newest year: with 2025..2019 and 2010 selected, the list becomes all years, 2010, 2025 and so
  // on.
  const qsizetype found = AItems.indexOf(text, 1);
  if (found > 0)
    return static_cast<int>(found);
  AItems.insert(1, text);
  return 1;
}

int SelectedYearOf(const QStringList& AItems, int AIndex)
{
  if (AIndex <= 0 || AIndex >= AItems.size())
    return -1;
  bool ok = false;
  const int year = AItems[AIndex].toInt(&ok);
  return ok ? year : -1;
}

QString YearLinkCaption(const QString& AItemText)
{
  return QStringLiteral(" ") + AItemText + QStringLiteral("  ");
}

QStringList DropDownItems(const QStringList& AItems)
{
  QStringList items;
  for (qsizetype i = 0; i < AItems.size(); ++i)
    items.append(QStringLiteral("  ") + (i == 0 ? QStringLiteral("Все") : AItems[i]));
  return items;
}

TsxYearKey YearKeyOf(int AKey, bool ACtrl, bool AShift, bool AAlt)
{
  // The keys where U and Y sit on a Russian layout.
  constexpr int cCyrillicGhe = 0x0413;
  constexpr int cCyrillicEn = 0x041D;
  const bool yearKey = AKey == Qt::Key_U || AKey == Qt::Key_Y || AKey == cCyrillicGhe || AKey == cCyrillicEn;
  if (!yearKey || !ACtrl || AAlt)
    return TsxYearKey::ykNone;
  return AShift ? TsxYearKey::ykSwitchAllYears : TsxYearKey::ykFocus;
}

int SwitchAllYearsIndex(const QStringList& AItems, int AIndex, int ACurrentYear)
{
  // Any item other than 0 switches to all years; from item 0 the current year is searched from
  // index 1.
  if (AIndex != 0)
    return 0;
  const qsizetype found = AItems.indexOf(QString::number(ACurrentYear), 1);
  return found > 0 ? static_cast<int>(found) : -1;
}

TsxMoneyFocusKeeper::TsxMoneyFocusKeeper(TsxMoneyControl* AControl) : FControl(AControl)
{
  const TsxCustomRow* row = AControl ? AControl->FocusedRow() : nullptr;
  if (!row)
    return;
  FRowID = row->ID();
  FRowIndex = AControl->RowIndexOf(row);
}

void TsxMoneyFocusKeeper::Restore(const QDate& AToday) const
{
  TsxMoneyControl* control = FControl.data();
  if (!control || FRowIndex < 0)
    return;
  const TsxPeriodController* periods = control->PeriodController();
  if (!periods)
    return;
  // The row is looked up again by ID first, so the focus follows it if its index changed. A null
  // ID, or an ID no longer found, falls back to the stored index, which is then range-checked.
  const TsxCustomRow* row = FRowID.isNull() ? nullptr : control->RowByID(FRowID);
  const int index = row ? control->RowIndexOf(row) : FRowIndex;
  if (index < 0 || index >= control->RowCount())
    return;
  // The focused column is kept. The active period set next falls back to the controller's minimum
  // period when SelectStartPeriod gives none.
  control->SetFocusedNode(control->GetFocusedNode().x(), index);
  const std::optional<int> period =
    sxMainFormSteps::SelectStartPeriod(periods->Year(), periods->AllYearsMode(), AToday);
  control->SetActivePeriodValue(period.value_or(periods->MinPeriodValue()));
}

QFrame* DropYearList(QWidget* AParent, const QWidget* AAnchor, QListWidget* AList, int AIndex, int ABottomMargin)
{
  constexpr int cDropDownHeight = 400;
  // WA_DeleteOnClose deletes the popup after it closes, so AList, reparented into it below, has to
  // be taken back before then; TsxYearLink does this on Hide.
  auto* dropDown = new QFrame(AParent, Qt::Popup);
  dropDown->setAttribute(Qt::WA_DeleteOnClose);
  auto* box = new QVBoxLayout(dropDown);
  box->setContentsMargins(0, 0, 0, ABottomMargin);
  AList->setParent(dropDown);
  box->addWidget(AList);
  AList->show();
  AList->setCurrentRow(AIndex);
  AList->setFocus();
  // As large as its items (up to a height that scrolls), each of them whole; inside the screen.
  const int rows = AList->count();
  const int rowHeight = rows > 0 ? std::max(1, AList->sizeHintForRow(0)) : 0;
  // Example: 13 rows of 24 px, no frame and margin 2 give 312 + 0 + 2 + 2 = 316. That is under the
  // 400 cap, so no scroll bar width is added. 31 rows give 748, so the height is capped at 400 and
  // the width grows by the style's scroll bar extent.
  const int height = std::min(cDropDownHeight, rows * rowHeight + 2 * AList->frameWidth() + ABottomMargin + 2);
  const int bar = rows * rowHeight + 2 * AList->frameWidth() + ABottomMargin + 2 > cDropDownHeight
                    ? AList->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                    : 0;
  const int width = std::max(AAnchor->width(), AList->sizeHintForColumn(0) + 2 * AList->frameWidth() + bar + 8);
  const QPoint at = AAnchor->mapToGlobal(QPoint(0, AAnchor->height()));
  dropDown->setMinimumWidth(AAnchor->width());
  dropDown->resize(width, std::max(height, rowHeight));
  sxScreenPlacement::MoveOnScreen(*dropDown, at);
  return dropDown;
}

} // namespace sxYearSelection

namespace {

constexpr int cDropDownBottomMargin = 2;

// Calls back when the watched drop-down hides, however it closes.
class TsxHideWatch : public QObject
{
public:
  TsxHideWatch(QObject* AParent, std::function<void()> ACall) : QObject(AParent), FCall(std::move(ACall)) {}

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override
  {
    if (AEvent->type() == QEvent::Hide)
      FCall();
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  std::function<void()> FCall;
};

} // namespace

TsxYearLink::TsxYearLink(QWidget* AParent) : QLabel(AParent)
{
  setCursor(Qt::PointingHandCursor);
  QFont font = this->font();
  font.setUnderline(true);
  setFont(font);
  // The list stays a hidden child of the link between drop-downs, so it outlives every popup.
  FlbYears = new QListWidget(this);
  FlbYears->hide();
  QFont listFont(QStringLiteral("Tahoma"));
  listFont.setPointSize(18);
  FlbYears->setFont(listFont);
  FlbYears->setFrameShape(QFrame::NoFrame);
}

void TsxYearLink::SetItems(const QStringList& AItems, int AIndex)
{
  FIndex = AIndex;
  // An index outside the items gives an empty caption; adjustSize refits the label to the new
  // text.
  setText(sxYearSelection::YearLinkCaption(AIndex >= 0 && AIndex < AItems.size() ? AItems[AIndex] : QString()));
  adjustSize();
  FlbYears->clear();
  FlbYears->addItems(sxYearSelection::DropDownItems(AItems));
  FlbYears->setCurrentRow(AIndex);
  repaint();
}

void TsxYearLink::mouseReleaseEvent(QMouseEvent* AEvent)
{
  QLabel::mouseReleaseEvent(AEvent);
  if (AEvent->button() == Qt::LeftButton)
    DropDown();
}

void TsxYearLink::DropDown()
{
  if (FDroppedDown)
    return;
  QFrame* dropDown = sxYearSelection::DropYearList(this, this, FlbYears, FIndex, cDropDownBottomMargin);
  FDroppedDown = true;
  // The list comes back to the link before the drop-down is deleted.
  dropDown->installEventFilter(new TsxHideWatch(dropDown, [this] {
    FDroppedDown = false;
    FlbYears->hide();
    FlbYears->setParent(this);
  }));
  const auto choose = [this, dropDown] {
    // One click may emit both itemClicked and itemActivated. close() sends Hide at once, the
    // filter clears FDroppedDown, and the second call stops here.
    if (!FDroppedDown)
      return;
    const int row = FlbYears->currentRow();
    dropDown->close();
    if (row >= 0 && FOnSelect)
      FOnSelect(row);
    // A change the user cancelled leaves the list on the year still shown.
    FlbYears->setCurrentRow(FIndex);
  };
  // With the popup as the connection context, both connections go when the popup is deleted, so
  // repeated drop-downs don't stack handlers on the one list.
  connect(FlbYears, &QListWidget::itemClicked, dropDown, choose);
  connect(FlbYears, &QListWidget::itemActivated, dropDown, choose);
  dropDown->show();
}
