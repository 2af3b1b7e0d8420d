#pragma once
// Why a restore of a backup was refused, in the user's words, and what the user can do about
// it. Every refusal leaves the data file as it was; the reason decides the rest of the message.

#include "app/sxCopyTrial.h"

#include <QString>
#include <optional>

enum class TsxRestoreRefusal
{
  rrDoesNotLoad,     // the program's load refuses the copy: it is damaged
  rrNewerProgram,    // a newer program wrote the copy
  rrTrialNoAnswer,   // the trial of the copy ended without a verdict (it crashed or was killed)
  rrTrialOutOfTime,  // the trial ran past its time and was stopped
  rrTrialCancelled,  // the user cancelled the trial
  rrTrialNotStarted, // the trial could not start
  rrKeptNotRemoved   // the restored copy loaded, but the copy of the data kept meanwhile would not go
};

namespace sxRestoreRefusal {

// The refusal a trial's outcome calls for; none when the copy loads.
std::optional<TsxRestoreRefusal> Of(const TsxTrialOutcome& AOutcome);

// Why, and what the user can do: one or two sentences.
QString Reason(TsxRestoreRefusal ARefusal);

// The whole message of a refused restore of the backup folder; AReason may be empty.
QString Message(const QString& ABackupFolder, const QString& AReason);

} // namespace sxRestoreRefusal
