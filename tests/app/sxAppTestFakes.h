/*
 * Test doubles for the application core. The main window's setters only store values, counting
 * padding changes and repaints, and its receiver keeps the codes of the private messages sent to
 * it. The money pages log each update, recalc and page activation into Calls, can throw on one
 * chosen recalc part, and answer queries from public fields. The manager subclass only makes the
 * aggregated manager's settings read, write and window-config steps public.
 */
#pragma once
// A main window and money pages that record what the application core does to them, and a
// manager that lets the tests reach its settings steps.

#include "app/sxAppManagerAggregated.h"
#include "app/sxCustomAppService.h"
#include "core/sxExceptions.h"
#include "platform/sxMessageEvent.h"

#include "support/sxTestSupport.h"

#include <QEvent>
#include <QObject>
#include <QStringList>
#include <utility>
#include <vector>

namespace sxAppTest {

class TsxFakeMainWindow : public IsxAppMainWindow
{
public:
  // Keeps the private messages it is sent.
  class TsxReceiver : public QObject
  {
  public:
    // Only events that sxMessages::AsMessage recognises are recorded and reported as handled; any
    // other event goes to QObject's default handling.
    bool event(QEvent* AEvent) override
    {
      if (const auto* message = sxMessages::AsMessage(AEvent)) {
        Messages.push_back(message->Msg());
        return true;
      }
      return QObject::event(AEvent);
    }
    std::vector<quint32> Messages;
  };

  QRect Bounds() const override { return FBounds; }
  void SetBounds(const QRect& ABounds) override { FBounds = ABounds; }
  TsxWindowState WindowState() const override { return FState; }
  void SetWindowState(TsxWindowState AState) override { FState = AState; }
  bool Borderless() const override { return FBorderless; }
  void SetBorderless(bool AValue) override { FBorderless = AValue; }
  QMargins Paddings() const override { return FPaddings; }
  void SetPaddings(const QMargins& AValue) override
  {
    FPaddings = AValue;
    // Every call counts, even one that sets the same margins again.
    ++PaddingChanges;
  }
  QSize ScreenSize() const override { return Screen; }
  void RepaintNow() override { ++Repaints; }
  QObject* MessageReceiver() override { return &Receiver; }

  QSize Screen{1920, 1080};
  int PaddingChanges = 0;
  int Repaints = 0;
  TsxReceiver Receiver;

private:
  // These defaults give the core a normal, bordered window to read before any setter has run.
  QRect FBounds{100, 50, 800, 600};
  TsxWindowState FState = TsxWindowState::wsNormal;
  bool FBorderless = false;
  QMargins FPaddings{4, 4, 4, 4};
};

class TsxFakeMoneyPages : public IsxAppMoneyPages
{
public:
  void BeginUpdate() override { Calls.append(QStringLiteral("BeginUpdate")); }
  void EndUpdate() override { Calls.append(QStringLiteral("EndUpdate")); }
  void RecalcPart(TsxMoneyPagesPart APart) override
  {
    Calls.append(QStringLiteral("Recalc %1").arg(static_cast<int>(APart)));
    // The call is logged before the throw, so Calls also shows the part that failed. FailAt stays
    // set, so every later recalc of that part throws as well.
    if (FailAt && *FailAt == APart)
      throw EsxException(QStringLiteral("recalc failed"));
  }
  // The folder ends with a slash after the test's home folder.
  QString ConfigFolder() const override { return sxTest::HomeFolder() + QLatin1Char('/'); }
  QString ConfigFileName() const override { return QStringLiteral("data.xml"); }
  QString ActivePageName() const override { return ActivePage; }
  void ActivatePageByIndex(int AIndex) override { Calls.append(QStringLiteral("Activate %1").arg(AIndex)); }
  void ActivatePageByName(const QString& AName) override { Calls.append(QStringLiteral("Activate ") + AName); }
  std::vector<std::pair<int, QString>> UserTabs() const override { return Tabs; }
  double MoneyControlZoom() const override { return Zoom; }
  void SetMoneyControlZoom(double AValue) override { Zoom = AValue; }
  int RecalcMoneyControlGridWidth() override { return GridWidth; }
  int MoneyControlRoom() const override { return Room; }

  QStringList Calls;
  // When it is empty, no recalc fails.
  std::optional<TsxMoneyPagesPart> FailAt;
  QString ActivePage = QStringLiteral("tsMoneyControl");
  std::vector<std::pair<int, QString>> Tabs;
  // Zoom 1 and a grid width of 1100 are what the core reads until a test changes them.
  double Zoom = 1;
  int GridWidth = 1100;
  int Room = 0;
};

// The manager with its settings steps in reach.
class TsxTestAppManager : public TsxAppManagerAggregated
{
public:
  using TsxAppManagerAggregated::ApplyWindowConfig;
  using TsxAppManagerAggregated::CollectWindowConfig;
  using TsxAppManagerAggregated::ReadConfigVariables;
  using TsxAppManagerAggregated::WriteConfigVariables;
};

} // namespace sxAppTest
