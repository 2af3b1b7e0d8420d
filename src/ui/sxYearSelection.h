#pragma once
// The year choice of the main window: the list it offers ("Все года", then the years newest
// first) and the item that stands for the accounting service's current choice.

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>
#include <functional>

class QListWidget;
class TsxMoneyControl;

namespace sxYearSelection {

// The item that stands for every year at once; it is always item 0.
inline const QString cAllYears = QStringLiteral("Все года");

// What the list's range follows.
struct TsxYearListFacts
{
  int CurrentYear = 0;
  // At window creation, before any settings are read: two years ahead, ten back.
  bool Initial = false;
  // The start of accounting (1900 or less: not set).
  int StartYear = 1900;
  // The year of the earliest operation; 0 when there is none.
  int EarliestOperationYear = 0;
  // The past-years option is "as far as there are data".
  bool PastYearsMax = false;
  int PastYearsValue = 0;
  int FutureYearsValue = 0;
};

// "Все года", then the years from the upper bound down to the lower one (none when the
// lower bound is above the upper one). The lower bound is the start of accounting, else the
// earliest operation's year, else, unless the past years reach as far as there are data, the
// current year less the past years; with none of them ten years back.
QStringList YearListItems(const TsxYearListFacts& AFacts);

// The item to select for the accounting service's choice: 0 in the all-years mode and for a
// year below 1980 or the unset 999; else the year's item, inserted right after "Все года"
// when the list lacks it.
int SyncYearItems(QStringList& AItems, bool AAllYears, int ASelectedYear);

// The year link's caption: one blank before the item's text, two after.
QString YearLinkCaption(const QString& AItemText);
// The drop-down's items: the list's items with two leading blanks, "Все" for "Все года".
QStringList DropDownItems(const QStringList& AItems);

// The drop-down of the year list under AAnchor, as wide as the anchor and ABottomMargin above
// its lower edge: AList moves into it with AIndex current and takes the keys (the arrows,
// Enter, Escape). The caller shows it; it deletes itself once closed.
QFrame* DropYearList(QWidget* AParent, const QWidget* AAnchor, QListWidget* AList, int AIndex, int ABottomMargin);

// What a key does to the year choice.
enum class TsxYearKey : std::uint8_t
{
  ykNone,
  ykFocus,         // Ctrl+U, Ctrl+Y: the year list drops down with the keys in it
  ykSwitchAllYears // Ctrl+Shift+U, Ctrl+Shift+Y: between all years and the current year
};
// AKey is the key's code; U and Y count on a Russian layout too (Г and Н).
TsxYearKey YearKeyOf(int AKey, bool ACtrl, bool AShift, bool AAlt);
// The item Ctrl+Shift+U selects: the current year's from all years, else "Все года"; -1 when
// the list lacks the current year.
int SwitchAllYearsIndex(const QStringList& AItems, int AIndex, int ACurrentYear);

// The year an item chooses: -1 (every year) for item 0 or below, else the item's year.
int SelectedYearOf(const QStringList& AItems, int AIndex);

// The main table's focused cell across a reload for another year: the year's columns are
// made anew and the focus would go with them, so that the next key typed (an amount, Enter)
// would reach no cell. The row that had the focus gets it back, in the column of the period
// the start-up would choose (the current month of the current year, December of last year in
// January and February, the current year among all years), else the first period's column.
class TsxMoneyFocusKeeper
{
public:
  explicit TsxMoneyFocusKeeper(TsxMoneyControl* AControl);
  void Restore(const QDate& AToday) const;

private:
  QPointer<TsxMoneyControl> FControl;
  // the focused row, by its ID, or by its index when it has none; none when no cell had focus
  QUuid FRowID;
  int FRowIndex = -1;
};

} // namespace sxYearSelection

// The year link: the year shown, underlined, that opens the list of years under itself. A
// click in the list, or Enter on its item, closes it and hands over the item's index.
class TsxYearLink : public QLabel
{
public:
  explicit TsxYearLink(QWidget* AParent);

  // The year list's items and the item shown.
  void SetItems(const QStringList& AItems, int AIndex);
  void SetOnSelect(std::function<void(int AIndex)> AEvent) { FOnSelect = std::move(AEvent); }
  // Opens the list under the link.
  void DropDown();
  bool DroppedDown() const { return FDroppedDown; }
  QListWidget* List() const { return FlbYears; }

protected:
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  QListWidget* FlbYears = nullptr; // a child widget, in the drop-down while it is open
  int FIndex = -1;
  bool FDroppedDown = false;
  std::function<void(int AIndex)> FOnSelect;
};
