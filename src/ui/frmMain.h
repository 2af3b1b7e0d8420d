#pragma once
// The main window.

#include <QMainWindow>

class TfrmMain : public QMainWindow
{
  Q_OBJECT

public:
  explicit TfrmMain(QWidget* AParent = nullptr);
  ~TfrmMain() override;
};
