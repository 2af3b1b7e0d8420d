#pragma once
// The one source of "today" and "now". Production code never asks QDateTime for the
// current time directly, so tests can pin the clock.

#include <QDateTime>
#include <functional>

namespace sxClock {

// The current local date and time (the pinned one while a fixed clock is set).
QDateTime Now();
// The current local date.
QDate Today();
// Milliseconds from an arbitrary start, for timeouts; never pinned.
qint64 TickCount();

// Pins the clock at a fixed moment (tests).
void SetFixed(const QDateTime& AMoment);
// Lets the pinned moment move by the given number of milliseconds.
void Advance(qint64 AMilliseconds);
// Uses a custom source of the current moment.
void SetSource(std::function<QDateTime()> ASource);
// Returns to the system clock.
void Reset();

} // namespace sxClock
