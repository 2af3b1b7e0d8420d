/*
 * Digit-by-digit date typing for a QDateEdit. Plain routines keep a TsxDateTyping state: the
 * wanted day, month and year, the index of the part being typed and its pending digits. The widget
 * only feeds keys in and shows the result. On each key, keyPressEvent calls Sync to reuse or
 * restart the state, TypeKey to change it, then Apply to set the date, select the part and, while
 * a year is only partly typed, write its digits straight into the line edit. Finish commits a
 * pending part on Enter or focus loss, and Reset drops the state whenever the platform's own
 * handling takes over.
 */
#include "ui/sxDateEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

namespace {

// Each of these five characters closes a part; any other non-digit makes TypeKey answer false.
bool isSeparatorKey(QChar AKey)
{
  return AKey == QLatin1Char('.') || AKey == QLatin1Char(',') || AKey == QLatin1Char('/') ||
         AKey == QLatin1Char('-') || AKey == QLatin1Char(' ');
}

// The most a part can hold, and the digits it has when full.
int maxOf(TsxDatePart APart)
{
  // A four-digit year stays under 9999. The day's 31 ignores the month, which DateOf settles
  // later.
  switch (APart) {
  case TsxDatePart::dpDay: return 31;
  case TsxDatePart::dpMonth: return 12;
  case TsxDatePart::dpYear: return 9999;
  }
  // Reached only for a value outside the enum.
  return 0;
}

int widthOf(TsxDatePart APart)
{
  return APart == TsxDatePart::dpYear ? 4 : 2;
}

// Returns a reference so callers can assign through it; the year is the fallback for any other
// value.
int& valueOf(TsxDateTyping& AState, TsxDatePart APart)
{
  switch (APart) {
  case TsxDatePart::dpDay: return AState.Day;
  case TsxDatePart::dpMonth: return AState.Month;
  case TsxDatePart::dpYear: break;
  }
  return AState.Year;
}

TsxDatePart currentPart(const TsxDateTyping& AState)
{
  // at() throws when Part is not a valid index into Order, so Part must be kept in range, as
  // Start's clamp does.
  return AState.Order.at(static_cast<std::size_t>(AState.Part));
}

void advance(TsxDateTyping& AState)
{
  // Pending digits are dropped. Advanced is set only when a next part exists, so a separator after
  // the last part is never swallowed.
  AState.Digits.clear();
  AState.Advanced = false;
  if (AState.Part + 1 < static_cast<int>(AState.Order.size())) {
    ++AState.Part;
    AState.Advanced = true;
  }
}

} // namespace

TsxDateTyping sxDateEditRoutines::Start(const QDate& ADate, const std::vector<TsxDatePart>& AOrder, int APart)
{
  TsxDateTyping state;
  // An empty order keeps the struct's default day, month, year.
  if (!AOrder.empty())
    state.Order = AOrder;
  // An invalid date starts from 1 January 2000, the same as the struct defaults.
  const QDate date = ADate.isValid() ? ADate : QDate(2000, 1, 1);
  state.Day = date.day();
  state.Month = date.month();
  state.Year = date.year();
  // Keeps Part a valid index for currentPart. Order is never empty here, so the upper bound is at
  // least 0.
  state.Part = std::clamp(APart, 0, static_cast<int>(state.Order.size()) - 1);
  return state;
}

bool sxDateEditRoutines::TypeKey(TsxDateTyping& AState, QChar AKey)
{
  const TsxDatePart part = currentPart(AState);
  if (isSeparatorKey(AKey)) {
    // Pending digits are committed and typing moves on. With the order day, month, year, typing 1
    // then '.' sets the day to 1 and goes to the month.
    if (!AState.Digits.isEmpty()) {
      Finish(AState);
      advance(AState);
    } else if (AState.Advanced) {
      AState.Advanced = false; // the part was left by filling it: the separator was typed ahead
    } else {
      // Nothing typed in this part: the separator skips it and keeps its value.
      advance(AState);
    }
    return true;
  }
  // Only ASCII digits are taken. False hands the key back to the platform in keyPressEvent.
  if (!AKey.isDigit() || AKey.unicode() > 127)
    return false;
  const QString digits = AState.Digits + AKey;
  // Example: the day has "3" pending and 5 is typed; 35 is above 31, so the key is swallowed and
  // Digits stays "3".
  const int value = digits.toInt();
  if (value > maxOf(part))
    return true; // no date has such a part: the digit changes nothing
  AState.Digits = digits;
  AState.Advanced = false;
  // A leading zero leaves the old value until a nonzero digit follows. The year waits for Finish,
  // so a typed "20" never becomes year 20.
  if (part != TsxDatePart::dpYear && value > 0)
    valueOf(AState, part) = value;
  // Full when no further digit could follow: two digits, or a first digit above what a tens
  // digit of the part can be (a 4th of the month, a 2nd month).
  const bool full =
    digits.size() >= widthOf(part) || (part != TsxDatePart::dpYear && value * 10 > maxOf(part));
  // Example: a first day digit 4 gives 40 > 31, so the part is full at once, the day becomes 4 and
  // typing moves to the month. A first month digit 1 gives 10 <= 12 and waits for a second digit.
  if (full) {
    Finish(AState);
    if (part == TsxDatePart::dpYear)
      AState.Digits.clear(); // the last part: the next digit starts another year
    else
      advance(AState);
  }
  return true;
}

// Year: four digits with a nonzero value are taken as they are, and one or two digits are added to
// 2000 ("7" gives 2007, "24" gives 2024). Three digits, or a zero four-digit year, leave the year
// unchanged. Day and month take only nonzero values.
void sxDateEditRoutines::Finish(TsxDateTyping& AState)
{
  const TsxDatePart part = currentPart(AState);
  const int value = AState.Digits.toInt();
  if (part == TsxDatePart::dpYear) {
    if (AState.Digits.size() == 4 && value > 0)
      AState.Year = value;
    else if (!AState.Digits.isEmpty() && AState.Digits.size() <= 2)
      AState.Year = 2000 + value;
  } else if (value > 0) {
    valueOf(AState, part) = value;
  }
  // Digits are cleared in every case, so a second Finish changes nothing.
  AState.Digits.clear();
}

QDate sxDateEditRoutines::DateOf(const TsxDateTyping& AState)
{
  // A wanted day the month lacks is cut to the month's length: day 31 with month 11 gives 30
  // November.
  const int month = std::clamp(AState.Month, 1, 12);
  const int days = QDate(AState.Year, month, 1).daysInMonth();
  // std::max keeps the clamp's upper bound at least 1 when daysInMonth returns 0 for an invalid
  // date. The result is then invalid, and callers check for that.
  return QDate(AState.Year, month, std::clamp(AState.Day, 1, std::max(days, 1)));
}

QString sxDateEditRoutines::YearDigitsTyped(const TsxDateTyping& AState)
{
  // Part is checked before currentPart is called, since at() would throw on a bad index.
  if (AState.Part < 0 || AState.Part >= static_cast<int>(AState.Order.size()) ||
      currentPart(AState) != TsxDatePart::dpYear)
    return {};
  return AState.Digits;
}

QString sxDateEditRoutines::RangeRefusal(const QDate& ADate, const QDate& AMin, const QDate& AMax)
{
  // Either end invalid means no range. A valid date between both ends, inclusive, is taken.
  if (!AMin.isValid() || !AMax.isValid() || (ADate.isValid() && ADate >= AMin && ADate <= AMax))
    return {};
  const QString format = QStringLiteral("dd.MM.yyyy");
  if (!ADate.isValid())
    return QStringLiteral("Дата операции не задана.\r\nУкажите дату с %1 по %2.")
      .arg(AMin.toString(format), AMax.toString(format));
  // The period names one year or a span of years. The message then suggests the date's own year as
  // the one to open.
  const QString period = AMin.year() == AMax.year() ? QStringLiteral("%1 год").arg(AMin.year())
                                                    : QStringLiteral("годы %1–%2").arg(AMin.year()).arg(AMax.year());
  return QStringLiteral("Дата %1 лежит вне открытого периода (%2, с %3 по %4): операция на эту дату "
                        "не войдет ни в один его месяц.\r\nИсправьте дату или откройте %5 год и введите "
                        "операцию там.")
    .arg(ADate.toString(format), period, AMin.toString(format), AMax.toString(format))
    .arg(ADate.year());
}

// ---- TsxDateEdit

TsxDateEdit::TsxDateEdit(QWidget* AParent) : QDateEdit(AParent) {}

std::vector<TsxDatePart> TsxDateEdit::Order() const
{
  std::vector<TsxDatePart> order;
  // Sections other than day, month and year are skipped, so the result can hold fewer than three
  // parts. keyPressEvent types only when it holds all three.
  for (int i = 0; i < sectionCount(); ++i) {
    switch (sectionAt(i)) {
    case QDateTimeEdit::DaySection: order.push_back(TsxDatePart::dpDay); break;
    case QDateTimeEdit::MonthSection: order.push_back(TsxDatePart::dpMonth); break;
    case QDateTimeEdit::YearSection: order.push_back(TsxDatePart::dpYear); break;
    default: break;
    }
  }
  return order;
}

void TsxDateEdit::Sync()
{
  // The state is kept only while the date and selected section are still what Apply left. Any
  // change from outside, such as a click or the platform's own editing, restarts typing from the
  // shown date.
  if (FTyping && FTyping->Shown == date() && FTyping->Section == currentSection())
    return;
  const std::vector<TsxDatePart> order = Order();
  int part = 0;
  // Finds the index of the selected section in the order; an unmatched section leaves part 0.
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    const QDateTimeEdit::Section section = order[static_cast<std::size_t>(i)] == TsxDatePart::dpDay
                                             ? QDateTimeEdit::DaySection
                                             : (order[static_cast<std::size_t>(i)] == TsxDatePart::dpMonth
                                                  ? QDateTimeEdit::MonthSection
                                                  : QDateTimeEdit::YearSection);
    if (section == currentSection())
      part = i;
  }
  FTyping = TsxTyped{sxDateEditRoutines::Start(date(), order, part), date(), currentSection()};
}

QString TsxDateEdit::TextWithYear(const QString& ADigits, int& AYearEnd) const
{
  QString format = displayFormat();
  // Finds the first run of at least two y's and measures it: "dd.MM.yyyy" gives at 6 and length 4.
  const qsizetype at = format.indexOf(QLatin1String("yy"));
  if (at < 0)
    return {};
  qsizetype length = 2;
  while (at + length < format.size() && format.at(at + length) == QLatin1Char('y'))
    ++length;
  // AYearEnd is the caret position just after the typed digits. With "dd.MM.yyyy", "05.03." has 6
  // characters, so the digits "20" give 8.
  const QString before = locale().toString(date(), format.left(at));
  AYearEnd = static_cast<int>(before.size() + ADigits.size());
  // The digits are quoted so the locale prints them literally instead of reading them as a year
  // pattern.
  format.replace(at, length, QLatin1Char('\'') + ADigits + QLatin1Char('\''));
  return locale().toString(date(), format);
}

void TsxDateEdit::Apply()
{
  const QDate wanted = sxDateEditRoutines::DateOf(FTyping->State);
  // An invalid wanted date leaves the box's date as it is.
  if (wanted.isValid() && wanted != date())
    setDate(wanted);
  // Shown and Section are stored after the box changed, so the next Sync recognises its own result
  // and keeps the state.
  FTyping->Shown = date();
  switch (FTyping->State.Order.at(static_cast<std::size_t>(FTyping->State.Part))) {
  case TsxDatePart::dpDay: setSelectedSection(QDateTimeEdit::DaySection); break;
  case TsxDatePart::dpMonth: setSelectedSection(QDateTimeEdit::MonthSection); break;
  case TsxDatePart::dpYear: setSelectedSection(QDateTimeEdit::YearSection); break;
  }
  FTyping->Section = currentSection();
  // The platform's box shows only whole dates: the first digits of a year are shown here, and
  // the whole date again once the year is complete (or the typing ends).
  const QString digits = sxDateEditRoutines::YearDigitsTyped(FTyping->State);
  int yearEnd = 0;
  const QString text = digits.isEmpty() ? textFromDateTime(dateTime()) : TextWithYear(digits, yearEnd);
  if (text.isEmpty() || text == lineEdit()->text())
    return;
  // Keeps the line edit from emitting its change signals while the text is written by hand.
  const QSignalBlocker quiet(lineEdit());
  lineEdit()->setText(text);
  // setText drops the selection, so after a whole date the part is selected again. With a partial
  // year the caret goes after its digits.
  if (digits.isEmpty())
    setSelectedSection(currentSection());
  else
    lineEdit()->setCursorPosition(yearEnd);
}

void TsxDateEdit::keyPressEvent(QKeyEvent* AEvent)
{
  const QString text = AEvent->text();
  // Shortcuts with Ctrl, Alt or Meta, keys without exactly one character, and formats lacking any
  // of the three parts all go to the platform.
  const bool command = (AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
  if (!isReadOnly() && !command && text.size() == 1 && Order().size() == 3) {
    Sync();
    // A false answer, for a key that is neither digit nor separator, falls through to the platform
    // below.
    if (sxDateEditRoutines::TypeKey(FTyping->State, text.at(0))) {
      Apply();
      AEvent->accept();
      return;
    }
  }
  // Enter closes a year being typed before the dialog takes the date.
  if (FTyping && (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) && FTyping->Shown == date()) {
    // Commits a partial year, such as "24" as 2024, before the platform and the dialog see the
    // date. This happens only while the box still shows the typing state's date.
    sxDateEditRoutines::Finish(FTyping->State);
    Apply();
  }
  // Any key the platform handles ends the typing, so the next digit starts afresh through Sync.
  Reset();
  QDateEdit::keyPressEvent(AEvent);
}

void TsxDateEdit::focusInEvent(QFocusEvent* AEvent)
{
  // Entering the box always starts typing afresh.
  Reset();
  QDateEdit::focusInEvent(AEvent);
}

void TsxDateEdit::focusOutEvent(QFocusEvent* AEvent)
{
  // On leaving the box a pending part is committed and its date is set directly, without Apply's
  // selection and text handling.
  if (FTyping && FTyping->Shown == date()) {
    sxDateEditRoutines::Finish(FTyping->State);
    const QDate wanted = sxDateEditRoutines::DateOf(FTyping->State);
    if (wanted.isValid() && wanted != date())
      setDate(wanted);
  }
  Reset();
  QDateEdit::focusOutEvent(AEvent);
}
