#pragma once
// Helpers shared by the tests.

#include "core/sxCommonTypes.h"
#include "platform/sxMessageBox.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <random>
#include <vector>

namespace sxTest {

// The moment the clock is pinned at before every test: Thursday 2024-06-20 12:00:00.
QDateTime PinnedNow();

// The day AYear-AMonth-ADay as a date-time (0 for a day the calendar lacks).
TDateTime Date(int AYear, int AMonth, int ADay);

// A row as the pickers and the editors put it on the clipboard: each field ends in a tab and a
// backspace.
QString Line(const QStringList& AFields);

// A GUID as the data file writes it: in braces, upper case.
QString Guid(const QUuid& AID);

// The empty home folder of the running test.
QString HomeFolder();

// Reads a whole file as bytes; empty when missing.
QByteArray ReadFile(const QString& APath);
void WriteFile(const QString& APath, const QByteArray& ABytes);

// One round of a kill test: runs this test program again as a child that repeats a step
// (the test AChildTest, told where by the environment variable AVariable = AValue), waits
// until the child prints AMarker, then kills it with SIGKILL: in even rounds once ATempFile
// exists (so that some kills surely land while a file is being put in place), in odd rounds
// after a random delay of up to AMaxDelayMs. False, with the failure added, when the child
// never started or never reached its step.
bool KillChildMidStep(const QString& AChildTest, const char* AVariable, const QString& AValue,
                      const QByteArray& AMarker, const QString& ATempFile, int ARound, std::mt19937& ARandom,
                      int AMaxDelayMs);

// A message-box presenter that records every box and answers from a script.
class TsxRecordingMessageBox : public IsxMessageBoxPresenter
{
public:
  struct Shown
  {
    QString Text;
    QString Caption;
    unsigned Flags;
  };

  int Show(const QString& AText, const QString& ACaption, unsigned AFlags) override;

  // Answers given in turn; when they run out the default button answers.
  std::vector<int> Answers;
  std::vector<Shown> Boxes;
};

// Installs a recording presenter for the current test and returns it.
std::shared_ptr<TsxRecordingMessageBox> InstallRecordingMessageBox();

} // namespace sxTest
