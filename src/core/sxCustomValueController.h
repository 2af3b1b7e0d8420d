#pragma once
// A value controller holds one setting shared by several grids and charts and announces
// its changes as a named event through the subscription registry. The class marks a
// publisher as a controller; the registry of util classes maps each controller class to
// the relay that serves its events.

#include <QObject>

class TsxCustomValueController : public QObject
{
public:
  explicit TsxCustomValueController(QObject* AParent = nullptr) : QObject(AParent) {}

  // The exact class name, by which the relay for the class is found.
  virtual const char* className() const { return "TsxCustomValueController"; }
};
