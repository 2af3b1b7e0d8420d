#pragma once
// The main window.

#include "ui/sxMainFormSteps.h"

#include <QMainWindow>

class TfrmMain : public QMainWindow
{
  Q_OBJECT

public:
  explicit TfrmMain(QWidget* AParent = nullptr);
  ~TfrmMain() override;

  // What the restart after a self-update does (the real process start and exit unless
  // replaced, e.g. by tests).
  sxMainFormSteps::TsxRestartSteps& RestartSteps() { return FRestartSteps; }
  // The new executable started on a restart: the updater's name in the program's folder.
  static QString RestartExecutable();

protected:
  bool event(QEvent* AEvent) override;

private:
  sxMainFormSteps::TsxRestartSteps FRestartSteps;
};
