#pragma once
// Helpers shared by the tests.

#include "platform/sxMessageBox.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace sxTest {

// The moment the clock is pinned at before every test: Thursday 2024-06-20 12:00:00.
QDateTime PinnedNow();

// The empty home folder of the running test.
QString HomeFolder();

// Reads a whole file as bytes; empty when missing.
QByteArray ReadFile(const QString& APath);
void WriteFile(const QString& APath, const QByteArray& ABytes);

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
