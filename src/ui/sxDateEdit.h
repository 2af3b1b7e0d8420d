#pragma once
// The date box of the operation dialogs. Digits typed into it fill the day, the month and the
// year in turn, as in any date box: a part moves on to the next when it is full (or when no
// further digit could make it a valid part), a typed separator closes the part being typed and is
// skipped over when the part was just left by filling it. The platform's own handling moved
// twice on "13." (once for the full day, once for the separator) and then took no digit at all.
// The box shows every digit as it is typed (a year of "20" reads "20", not the old year) and
// holds no range of its own: the dialog refuses a date outside its range, so that a typed date
// is never moved to the range's end.
//
// The typing rules are plain functions of a small state; the widget only applies their answers.

#include <QChar>
#include <QDate>
#include <QDateEdit>
#include <QString>
#include <optional>
#include <vector>

enum class TsxDatePart
{
  dpDay,
  dpMonth,
  dpYear
};

// What has been typed into a date box.
struct TsxDateTyping
{
  // The parts in the order the box shows them.
  std::vector<TsxDatePart> Order{TsxDatePart::dpDay, TsxDatePart::dpMonth, TsxDatePart::dpYear};
  // The date the user is making: a day may be wanted that the month shown has not (the 31st
  // typed while the month is still November); it takes effect when the month allows it.
  int Day = 1;
  int Month = 1;
  int Year = 2000;
  // The index in Order of the part being typed, and its digits so far.
  int Part = 0;
  QString Digits;
  // The part was reached by filling the one before: a separator typed now is skipped over.
  bool Advanced = false;
};

namespace sxDateEditRoutines {

// The typing state of a box showing ADate, typing into the part APart (an index in AOrder).
TsxDateTyping Start(const QDate& ADate, const std::vector<TsxDatePart>& AOrder, int APart);
// A typed character. True when it is a digit or a separator (the box takes it); a digit that
// no date could have there (a 13th month, a 40th day) is taken and changes nothing.
bool TypeKey(TsxDateTyping& AState, QChar AKey);
// Closes the part being typed (the box is left, Enter): a year of one or two digits is one of
// this century.
void Finish(TsxDateTyping& AState);
// The date the state makes; a wanted day the month has not becomes the month's last.
QDate DateOf(const TsxDateTyping& AState);
// The digits of the year being typed (one to three of them), shown as typed until the year is
// whole; empty when no year is being typed.
QString YearDigitsTyped(const TsxDateTyping& AState);

// Why a dialog refuses ADate outside its range AMin..AMax (a range whose ends are not both
// valid takes every date); empty when the date is taken. The box keeps the date: a typed day is
// never replaced by another.
QString RangeRefusal(const QDate& ADate, const QDate& AMin, const QDate& AMax);

} // namespace sxDateEditRoutines

class TsxDateEdit : public QDateEdit
{
public:
  explicit TsxDateEdit(QWidget* AParent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusInEvent(QFocusEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

private:
  // The parts of the display format in order.
  std::vector<TsxDatePart> Order() const;
  // Starts typing afresh unless the box still shows what the last typed key made (the date,
  // and the part selected: a click into another part types there).
  void Sync();
  // Shows the state's date with the part being typed selected, and the year's digits while
  // it is being typed.
  void Apply();
  // The text of the date shown with the year part replaced by ADigits; empty when the format
  // has no year part.
  QString TextWithYear(const QString& ADigits, int& AYearEnd) const;
  void Reset() { FTyping.reset(); }

  // The typing in progress; none until a date key comes
  struct TsxTyped
  {
    TsxDateTyping State;
    QDate Shown;
    QDateTimeEdit::Section Section = QDateTimeEdit::NoSection;
  };
  std::optional<TsxTyped> FTyping;
};
