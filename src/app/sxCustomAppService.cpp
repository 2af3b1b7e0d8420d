/*
 * Holds what every application service shares (its registration with the manager, the window and
 * pages read from there, logging, a full recalculation) and the main window service that switches
 * compact view and full screen. The registered flag makes unregistering happen at most once. The
 * window switches record state before changing it so that leaving full screen can return to it.
 */
#include "app/sxCustomAppService.h"

#include "app/sxAppManager.h"
#include "core/sxNotificatorClass.h"

namespace {

// Ends the pages' update section however the work inside ends.
class TsxPagesUpdateGuard
{
public:
  // BeginUpdate runs in the constructor, so an exception thrown by a RecalcPart call still reaches
  // EndUpdate through the destructor.
  explicit TsxPagesUpdateGuard(IsxAppMoneyPages& APages) : FPages(APages) { FPages.BeginUpdate(); }
  ~TsxPagesUpdateGuard()
  {
    // EndUpdate may run while a recalculation's exception is unwinding, and an exception escaping
    // a destructor then would terminate the program, so it is logged instead.
    try {
      FPages.EndUpdate();
    } catch (...) {
      sxNotificator::LogCurrentException(QStringLiteral("EndUpdate: "));
    }
  }
  TsxPagesUpdateGuard(const TsxPagesUpdateGuard&) = delete;
  TsxPagesUpdateGuard& operator=(const TsxPagesUpdateGuard&) = delete;

private:
  IsxAppMoneyPages& FPages;
};

QString onOff(bool AValue)
{
  return AValue ? QStringLiteral("ON") : QStringLiteral("OFF");
}

} // namespace

// ---------------------------------------------------------------------------------------
// TsxCustomAppService

TsxCustomAppService::TsxCustomAppService(TsxAppManagerEx& AAppManager) : FAppManager(AAppManager) {}

TsxCustomAppService::~TsxCustomAppService()
{
  // Only a service the manager accepted is taken out again.
  if (FRegistered)
    FAppManager.UnRegisterService(this);
}

void TsxCustomAppService::init()
{
  FRegistered = FAppManager.RegisterService(this);
  Creating();
}

void TsxCustomAppService::teardown()
{
  if (!FRegistered)
    return;
  // The flag is cleared first, so the destructor does not unregister a second time.
  FRegistered = false;
  FAppManager.UnRegisterService(this);
}

IsxAppMainWindow* TsxCustomAppService::MainForm() const
{
  return FAppManager.MainForm();
}

IsxAppMoneyPages* TsxCustomAppService::MoneyPages() const
{
  return FAppManager.MoneyPages();
}

void TsxCustomAppService::LogEvent(const QString& AText) const
{
  FAppManager.LogEvent(AText);
}

void TsxCustomAppService::FullRecalc()
{
  IsxAppMoneyPages* pages = MoneyPages();
  // Without money pages there is nothing to recalculate and the call returns at once.
  if (!sxSoftCheck(pages != nullptr, "TsxCustomAppService::FullRecalc: no money pages"))
    return;
  const TsxPagesUpdateGuard guard(*pages);
  for (TsxMoneyPagesPart part :
       {TsxMoneyPagesPart::mppOperations, TsxMoneyPagesPart::mppHistoryOperations, TsxMoneyPagesPart::mppMoneyControl,
        TsxMoneyPagesPart::mppPortfolioControl, TsxMoneyPagesPart::mppTagsControl, TsxMoneyPagesPart::mppAnalyticsView})
    pages->RecalcPart(part);
}

// ---------------------------------------------------------------------------------------
// TsxAppMainFormService

void TsxAppMainFormService::Creating()
{
  FOnFullScreenChanged = nullptr;
  FOnCompactViewChanged = nullptr;
}

void TsxAppMainFormService::SetCompactView(bool AValue)
{
  LogEvent(QStringLiteral("CompactView %1").arg(onOff(AValue)));
  // The request is logged before the comparison, so a repeated value is logged even though nothing
  // changes.
  if (AValue == FCompactView)
    return;
  if (IsxAppMainWindow* window = MainForm()) {
    QMargins paddings = window->Paddings();
    // Compact zeroes every side; leaving compact sets only the bottom to 5 and keeps the other
    // sides as the window reports them.
    if (AValue)
      paddings = QMargins(0, 0, 0, 0);
    else
      paddings.setBottom(5);
    window->SetPaddings(paddings);
  }
  // The flag and the event follow the request also when no main window is set.
  FCompactView = AValue;
  if (FOnCompactViewChanged)
    FOnCompactViewChanged(this);
}

void TsxAppMainFormService::SetFullScreen(bool AValue)
{
  LogEvent(QStringLiteral("FullScreen %1").arg(onOff(AValue)));
  if (AValue == FFullScreen)
    return;
  if (IsxAppMainWindow* window = MainForm()) {
    if (AValue) {
      // The state is saved before wsNormal replaces it below; the bounds are not saved here, so
      // the return lands on whatever SaveLastWindowBounds stored last.
      SaveLastWindowState();
      window->SetPaddings(QMargins(0, 0, 0, 0));
      window->SetBorderless(true);
      window->SetWindowState(TsxWindowState::wsNormal);
      window->SetBounds(QRect(QPoint(0, 0), window->ScreenSize()));
      window->RepaintNow();
    } else {
      if (window->Borderless())
        window->SetBorderless(false);
      window->SetBounds(FLastWindowBounds);
      window->SetWindowState(FLastWindowState);
    }
  }
  FFullScreen = AValue;
  if (FOnFullScreenChanged)
    FOnFullScreenChanged(this);
}

void TsxAppMainFormService::SaveLastWindowBounds()
{
  if (IsxAppMainWindow* window = MainForm())
    FLastWindowBounds = window->Bounds();
}

void TsxAppMainFormService::SaveLastWindowState()
{
  if (IsxAppMainWindow* window = MainForm())
    FLastWindowState = window->WindowState();
}
