#pragma once
// The settings page: one scrollable white page of labels and option links on which the user
// chooses the accounting mode, the start year, the main currency, how many past and future
// years the all-years view shows and when the coming year is added, and how fractional parts
// of amounts are displayed.
//
// The tab keeps no settings of its own beyond a copy of the period options: it asks for every
// current value through its "get" events and reports every choice through its "request" and
// "changed" events. Whoever opens the page sets each getter before the matching "switched" or
// "changed" event, so the getter's first answer is shown without being reported back.

#include "core/sxAccountingMode.h"
#include "core/sxCommonTypes.h"
#include "grid/sxPeriodController.h"
#include "pages/sxCustomTab.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class TsxHyperlink;
class TsxHyperlinkMenu;

using TsxOnGetAccountingModeEvent = std::function<void(QObject* Sender, TsxMoneyAccountingMode& AAccountingMode)>;
using TsxOnAccountingModeSwitchedEvent =
  std::function<void(QObject* Sender, TsxMoneyAccountingMode AAccountingMode, bool& AAllow)>;
using TsxOnGetCurrencyDisplayModeEvent = std::function<void(QObject* Sender, TsxCurrencyDisplayMode& ADisplayMode)>;
using TsxOnCurrencyDisplayModeSwitchedEvent = std::function<void(QObject* Sender, TsxCurrencyDisplayMode ADisplayMode)>;
using TsxOnGetMainCurrencyEvent = std::function<void(QObject* Sender, QByteArray& ACurrencyCode)>;
using TsxOnSelectMainCurrencyDialogEvent = std::function<bool(QObject* Sender, QByteArray& ACurrency)>;
using TsxOnMainCurrencyChangeRequestEvent =
  std::function<void(QObject* Sender, const QByteArray& ACurrency, const QByteArray& AOwner, bool& AAllow,
                     double& AConversionRate, bool& AChangeCurrencyInOps)>;
using TsxOnMainCurrencyChangeEvent = std::function<void(QObject* Sender, const QByteArray& ACurrency,
                                                        const QByteArray& AOwner, double AConversionRate,
                                                        bool AChangeCurrencyInOps)>;
using TsxSettingsNotifyEvent = std::function<void(QObject* Sender)>;
using TsxOnGetPeriodControllerOptionsEvent = std::function<void(QObject* Sender, TsxPeriodControllerOptions& AOptions)>;
using TsxOnPeriodControllerOptionsChangeRequest =
  std::function<void(QObject* Sender, const TsxPeriodControllerOptions& AValue, bool& AAllow)>;
using TsxOnPeriodControllerOptionsChangedEvent =
  std::function<void(QObject* Sender, const TsxPeriodControllerOptions& AOptions)>;
using TsxOnSelectStartYearDialogEvent = std::function<bool(QObject* Sender, TsxYear& AStartYear)>;
using TsxOnStartYearChangeRequestEvent = std::function<void(QObject* Sender, TsxYear AStartYear, bool& AAllow)>;

// The rate source of a main currency (the code compared without regard to case); empty for a
// currency without a known source.
QString sxRateSourceOf(const QByteArray& ACurrencyCode);

class TsxAppSettingsTab : public TsxCustomTab
{
public:
  static constexpr int cContentWidth = 1400;
  static constexpr int cContentHeight = 1380;
  // Background of a chosen option link and of any other option link.
  static constexpr TColor cChosenColor = 0x00CFFF;
  static constexpr TColor cPageColor = 0xFFFFFF;

  // The title and appointment given are not used: the page is always "Настройки" for the
  // appointment "SETTINGS".
  TsxAppSettingsTab(QWidget* AOwner, const QString& ATitle, const QByteArray& AAppointment, TColor ABgColor);
  const char* className() const override { return "TsxAppSettingsTab"; }

  // --- the getters: each shows its answer at once ---
  void SetOnGetAccountingMode(const TsxOnGetAccountingModeEvent& AValue);
  void SetOnGetCurrencyDisplayMode(const TsxOnGetCurrencyDisplayModeEvent& AValue);
  void SetOnGetMainCurrency(const TsxOnGetMainCurrencyEvent& AValue);
  void SetOnGetPeriodControllerOptions(const TsxOnGetPeriodControllerOptionsEvent& AValue);

  // --- the choices ---
  TsxOnAccountingModeSwitchedEvent OnAccountingModeSwitched;
  TsxOnCurrencyDisplayModeSwitchedEvent OnCurrencyDisplayModeSwitched;
  TsxOnSelectMainCurrencyDialogEvent OnSelectMainCurrency;
  TsxOnMainCurrencyChangeRequestEvent OnMainCurrencyChangeRequest;
  TsxOnMainCurrencyChangeEvent OnMainCurrencyChange;
  TsxSettingsNotifyEvent OnMainCurrencyChangeComplete;
  TsxOnPeriodControllerOptionsChangeRequest OnPeriodControllerOptionsChangeRequest;
  TsxOnPeriodControllerOptionsChangedEvent OnPeriodControllerOptionsChanged;
  TsxOnSelectStartYearDialogEvent OnSelectStartYear;
  TsxOnStartYearChangeRequestEvent OnStartYearChangeRequest;
  TsxSettingsNotifyEvent OnStartYearChangeComplete;

  const TsxPeriodControllerOptions& PeriodControllerOptions() const { return FPeriodControllerOptions; }
  int TotalHeight() const { return FTotalHeight; }

  // --- the page's controls (null before Setup) ---
  TsxHyperlink* SimpleModeLink() const { return lnkSimpleMode; }
  TsxHyperlink* AdvancedModeLink() const { return lnkAdvancedMode; }
  TsxHyperlink* CurrencyDisplayNoChangeLink() const { return lnkCurrencyDisplayMode_NoChange; }
  TsxHyperlink* CurrencyDisplayFullLink() const { return lnkCurrencyDisplayMode_Full; }
  TsxHyperlink* CurrencyDisplayWhenNeededLink() const { return lnkCurrencyDisplayMode_WhenNeeded; }
  TsxHyperlink* StartYearLabel() const { return lblStartYear; }
  TsxHyperlinkMenu* SetStartYearLink() const { return lnkSetStartYear; }
  TsxHyperlink* AccountingCurrencyLabel() const { return lblAccountingCurrency; }
  // The period link of a group ("ACCOINTING_PERIOD_PAST", "..._FUTURE", "..._FORTHCOMING")
  // that stands for the choice; null when there is none.
  TsxHyperlink* PeriodLink(const QString& AGroup, TsxDisplayAdditionalPeriodsChoice AChoice) const;
  // The option links of a group, in the order they were made.
  std::vector<TsxHyperlink*> GroupLinks(const QString& AGroup) const;
  // The link of a group painted as chosen; null when none is.
  TsxHyperlink* ChosenLink(const QString& AGroup) const;
  // The text of the plain label that names the rate source.
  QString RateSourceText() const;

  // What a click on an option link does (the links' click handlers call it).
  void OptionLinkClicked(TsxHyperlink* ALink);
  // Asks for every value again and shows it, reporting nothing back: after the settings
  // changed under the page (a reload of the data file).
  void ShowSettings();
  // The start year's " задать " / " изменить " link.
  virtual void SelectStartYear();
  // The main currency's " изменить " link.
  virtual void SelectMainCurrency();

  // --- TsxCustomTab ---
  void CreateControls() override;
  TsxScrollControllerClass GetScrollControllerClass() const override;
  void AfterSetup() override;
  // The bars are shared with the other pages: one handed over or taken away changes the
  // position without a move of its own, and a page inside an update moves nothing. The
  // children follow the bars again after a hand-over and when the update ends.
  void SetHorzScroller(QScrollBar* AValue) override;
  void SetVertScroller(QScrollBar* AValue) override;
  void DoAfterEndUpdate() override;

  // The visible part of the content in the tab's own coordinates: the content moved by the
  // scroll position and cut to its size; the whole client area without a scroll controller.
  QRect GetClientRect() const;
  // Moves every child by the scroll since the last move, once at a time.
  void AlignControls();

protected:
  virtual void DoPeriodControllerOptionsChanged();
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  struct TsxOptionLink
  {
    TsxHyperlink* Link;
    int Tag;
  };

  QLabel* AddLabel(const QPoint& APos, const QString& ACaption, int AFontSize, bool ABold = false);
  TsxHyperlink* AddOptionLink(const QPoint& APos, const QString& ACaption, const QString& AGroup, int ATag);
  TsxHyperlinkMenu* AddMenuLink(const QPoint& APos, const QString& ACaption);
  TsxHyperlink* AddValueLabel(const QPoint& APos, const QString& ACaption);
  // A control placed at a content position, moved by the scroll applied so far.
  void Place(QWidget* AControl, const QPoint& APos);

  void HighlightGroup(const QString& AGroup, int AValue);
  void ShowAccountingMode();
  void ShowCurrencyDisplayMode();
  void ShowCurrencyLabels(const QByteArray& ACode);
  void ShowMainCurrency();
  // Stores the options, highlights the period groups, shows the start year and reports.
  void ApplyPeriodControllerOptions(const TsxPeriodControllerOptions& AOptions);
  // The same without the report.
  void ShowPeriodControllerOptions(const TsxPeriodControllerOptions& AOptions);
  // Fetches the options; an unset getter leaves AOptions as it is.
  void FetchPeriodControllerOptions(TsxPeriodControllerOptions& AOptions);
  TsxMoneyAccountingMode AskAccountingMode();
  TsxCurrencyDisplayMode AskCurrencyDisplayMode();
  QByteArray AskMainCurrency();
  void ChangeMainCurrency(const QByteArray& ACurrency, const QByteArray& AOwner);

  // Option links and value labels (owned through the Qt parent)
  TsxHyperlink* lnkSimpleMode = nullptr;
  TsxHyperlink* lnkAdvancedMode = nullptr;
  TsxHyperlink* lnkCurrencyDisplayMode_NoChange = nullptr;
  TsxHyperlink* lnkCurrencyDisplayMode_Full = nullptr;
  TsxHyperlink* lnkCurrencyDisplayMode_WhenNeeded = nullptr;
  TsxHyperlink* lblStartYear = nullptr;
  TsxHyperlinkMenu* lnkSetStartYear = nullptr;
  TsxHyperlink* lnkNextYearsMin = nullptr;
  TsxHyperlink* lnkNextYearsMid = nullptr;
  TsxHyperlink* lnkNextYearsMax = nullptr;
  TsxHyperlink* lnkPriorYearsMin = nullptr;
  TsxHyperlink* lnkPriorYearsMid = nullptr;
  TsxHyperlink* lblAccountingCurrency = nullptr;
  TsxHyperlink* lnkPriorYearsMax = nullptr;
  std::vector<TsxOptionLink> FOptionLinks;
  std::vector<QLabel*> FLabels;
  // Scrolling: the position last applied to the children, the content height, the guard
  QPoint FLeft;
  int FTotalHeight = 0;
  bool FIsAligning = false;
  // The page's copy of the period options
  TsxPeriodControllerOptions FPeriodControllerOptions;
  // The getters
  TsxOnGetAccountingModeEvent FOnGetAccountingMode;
  TsxOnGetCurrencyDisplayModeEvent FOnGetCurrencyDisplayMode;
  TsxOnGetMainCurrencyEvent FOnGetMainCurrency;
  TsxOnGetPeriodControllerOptionsEvent FOnGetPeriodControllerOptions;
};
