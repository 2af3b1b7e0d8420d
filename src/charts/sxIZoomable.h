#pragma once
// What the relay of "ZoomChanged" calls on a subscriber that follows a zoom controller.

class QObject;
class TsxZoomController;

class IsxZoomable
{
public:
  virtual ~IsxZoomable() = default;
  virtual void ZoomChanged(QObject* ASender) = 0;
  virtual TsxZoomController* ZoomController() const = 0;
  virtual void SetZoomController(TsxZoomController* AValue) = 0;
};
