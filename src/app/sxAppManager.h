#pragma once
// The two lower layers of the application manager.
//
// TsxCustomAppManager keeps the application settings as name=value variables and stores
// them as the "AppConfig" element of the data file (the root's last child), owns the
// program updater and the restart timer that follows a self-update, keeps the desktop
// launcher of the program, and holds the service list. TsxAppManagerEx adds the main
// window and the money pages, the window and tab settings, and the manager's event log.
// TsxAppManagerLoader hands the settings' documents to the file registry.

#include "core/sxFile.h"
#include "core/sxStringList.h"
#include "app/sxToolFormType.h"
#include "online/sxAppUpdater.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class TsxCustomAppService;
class IsxAppMainWindow;
class IsxAppMoneyPages;

// Reads and writes the settings' documents through the file registry: saving only puts
// the document into the cache and marks it; the disk is written when the cache is flushed.
class TsxAppManagerLoader
{
public:
  static bool LoadFromFile(TsxXMLDocument& AXMLData, const QString& AFileName);
  static void SaveToFile(const TsxXMLDocument& AXMLData, const QString& AFileName);
};

// How the settings' texts read and are written.
namespace sxAppConfig {

// "LatestUpdateDate" is written as "dd.MM.yyyy" whatever the locale.
QString FormatUpdateDate(const QDate& ADate);
// Reads "dd.MM.yyyy", then ISO, then the locale's short form; nothing when none fits.
std::optional<QDate> ParseUpdateDate(const QString& AText);
// May the file named by "RemoveBakFileAfterUpdate" be deleted? Only a ".bak" or ".update"
// file that lies right inside one of the given folders.
bool IsRemovableUpdateLeftover(const QString& AFileName, const QStringList& AFolders);

} // namespace sxAppConfig

// The desktop launcher: which program it starts and its text.
//
// `make install` leaves under a prefix the program as bin/tallyra, its icon as
// share/icons/hicolor/scalable/apps/tallyra.svg and the launcher in share/applications. A
// launcher must start an installed program, never one in a build folder, which a rebuild or a
// clean takes away: so the running program is the target only when it is an installed one (it
// lies in a prefix's bin/ with the icon installed beside); a program started from anywhere
// else (the build folder) points the launcher at the first program installed under the prefix
// of one of the data folders (~/.local/share, /usr/local/share, ...), and writes no launcher
// while none is installed.
namespace sxLauncher {

struct TsxLauncherTarget
{
  QString Program;
  QString Icon;
  bool operator==(const TsxLauncherTarget&) const = default;
};

// The program and the icon as `make install` leaves them under the prefix.
QString InstalledProgram(const QString& APrefix);
QString InstalledIcon(const QString& APrefix);
// The program the launcher starts, with its icon; nothing when no installed program is found.
// AIsFile tells whether a file exists (the only look at the disk).
std::optional<TsxLauncherTarget> ChooseTarget(const QString& ARunningProgram, const QStringList& ADataFolders,
                                              const std::function<bool(const QString&)>& AIsFile);
// The launcher's text for the target.
QString LauncherText(const TsxLauncherTarget& ATarget);

} // namespace sxLauncher

class TsxCustomAppManager : public QObject, public IsxAppUpdateSettings
{
public:
  // May the program restart now? ACanRestart comes in true.
  using TsxRestartAfterUpdateEvent = std::function<void(bool& ACanRestart)>;
  // How an update check the user asked for ended.
  enum class TsxUpdateCheckResult : std::uint8_t
  {
    ucrUpToDate,    // the running version is the latest
    ucrDownloading, // a newer version was found and is being downloaded (details: its version)
    ucrNoInternet,  // the update server could not be reached
    ucrFailed       // the check failed (details: why, when known)
  };
  using TsxUpdateCheckResultEvent = std::function<void(TsxUpdateCheckResult AResult, const QString& ADetails)>;
  using TsxNotifyEvent = std::function<void(TsxCustomAppManager* ASender)>;

  // The private message that asks the main window to restart the program.
  static constexpr unsigned cRestartMessage = 1575;
  // How long the program waits after a self-update before it restarts.
  static constexpr int cRestartInterval = 1800000;
  // The launcher's file name (the program's name with ".desktop").
  static const QString cLauncherFileName;

  explicit TsxCustomAppManager(QObject* AOwner = nullptr);
  ~TsxCustomAppManager() override;

  // The second construction step: the updater's own.
  virtual void init();
  // Stops the updater and the restart timer; call before deleting. Idempotent.
  virtual void teardown();

  // The settings in memory: "name=value" lines, names compared ignoring case.
  TStringList& ConfigVariables() { return FConfigVariables; }
  const TStringList& ConfigVariables() const { return FConfigVariables; }
  // The value of a variable, nothing when there is no such variable.
  std::optional<QString> ConfigValue(const QString& AName) const;
  // Replaces the variable's value or adds the variable.
  void SetConfigValue(const QString& AName, const QString& AValue);
  void DeleteConfigValue(const QString& AName);

  // Reads the settings from the "AppConfig" element of the file and writes the launcher when
  // it was never written. Failures raise "Ошибка при выполнении операции с файлом ...".
  void LoadConfig(const QString& AFileName);
  // Writes the settings into the file's cached document as its root's last child.
  void SaveConfig(const QString& AFileName);

  // The service list, oldest first.
  bool RegisterService(TsxCustomAppService* AItem);
  // Removes the first entry of the service; false (and the list unchanged) when absent.
  bool UnRegisterService(TsxCustomAppService* AService);
  // The newest registered service that implements the interface.
  template <typename I>
  bool HasServiceFor(I*& AIntf) const
  {
    for (auto it = FServices.rbegin(); it != FServices.rend(); ++it)
      if (auto* found = dynamic_cast<I*>(*it)) {
        AIntf = found;
        return true;
      }
    return false;
  }
  const std::vector<TsxCustomAppService*>& Services() const { return FServices; }

  // Writes the desktop launcher of the installed program (sxLauncher): in the desktop folder
  // when it exists, and in the user's applications folder; then notes "AppShellLinkCreated".
  // With no installed program (started from the build folder, nothing installed) it writes
  // nothing and notes nothing, so the first start after an install writes it. A failure is
  // only logged.
  void RefreshShellLinkFile();

  // The updater.
  TsxAppUpdater& AppUpdater() { return *FAppUpdater; }
  void StartUpdate(bool AForceUpdate);
  // The result of the running or next update check goes to AOnResult, once, on the main
  // thread; a result awaited before is dropped.
  void AwaitUpdateCheckResult(TsxUpdateCheckResultEvent AOnResult);
  // Waits, with the main thread's events delivered (the updater's worker calls into the main
  // thread and reports its success there), until no update runs any more, at most
  // UpdateWaitLimit milliseconds; true when none runs.
  bool WaitForAppUpdateComplete();
  // The longest wait for an update: two minutes unless changed (tests).
  int UpdateWaitLimit() const { return FUpdateWaitLimit; }
  void SetUpdateWaitLimit(int AMilliseconds) { FUpdateWaitLimit = AMilliseconds; }
  bool AppUpdateInProgress() const;
  bool CheckingForUpdate() const;
  int UpdateRetryInterval() const;
  void SetUpdateRetryInterval(int AMilliseconds);
  int OneUpdatePerDays() const;
  void SetOneUpdatePerDays(int ADays);
  QDate LastUpdate() const { return FLatestUpdateDate; }
  QByteArray CurrentVersion() const;
  QString CurrentVersionText() const;

  // A file to delete after the next start (an empty name is ignored).
  void DeleteFileAfterRestart(const QString& AFileName);
  const QStringList& TmpFilesToRemove() const { return FTmpFilesToRemove; }

  // After a completed self-update: marks the launcher and the leftover files for the next
  // start, asks for the settings to be saved and restarts, at once or by the timer.
  void AppUpdaterRefreshed();
  // The restart timer's handler: asks OnRestartAfterUpdate, then posts the restart message.
  void RestartTimerElapsed();
  QTimer& RestartTimer() { return *FRestartTimer; }
  bool AppUpdated() const { return FAppUpdated; }
  bool ImmediateRestartAfterUpdate() const { return FImmediateRestartAfterUpdate; }
  void SetImmediateRestartAfterUpdate(bool AValue);

  void SetOnRestartAfterUpdate(TsxRestartAfterUpdateEvent AEvent) { FOnRestartAfterUpdate = std::move(AEvent); }
  void SetOnSaveConfigRequired(TsxNotifyEvent AEvent) { FOnSaveConfigRequired = std::move(AEvent); }

  // One event line in the application log.
  virtual void LogEvent(const QString& AText) const;
  // Where the restart message goes; the main window in the manager above.
  virtual QObject* RestartMessageReceiver() const { return nullptr; }

  // IsxAppUpdateSettings: the updater takes its settings from here.
  int AppUpdateDays() const override;
  QDateTime LatestUpdateDate() const override;
  void SetLatestUpdateDate(const QDateTime& ADate) override;
  void SetFileToRemove(const QString& AFileName) override { DeleteFileAfterRestart(AFileName); }

protected:
  virtual void WriteConfigVariables(pugi::xml_node ANode);
  virtual void ReadConfigVariables(pugi::xml_node ANode);
  virtual pugi::xml_node AddConfigNode();
  virtual pugi::xml_node FindConfigNode();
  virtual void LoadConfigDocument(const QString& AFileName);
  virtual void StoreConfigDocument(const QString& AFileName);
  // Fires OnSaveConfigRequired.
  virtual void ConfigSaveRequired();
  // Writes the launcher when no "AppShellLinkCreated" variable exists.
  void CheckShellLink();

private:
  void NewScratchDocument();
  // Hands the result to the one who awaits it, on the main thread (from any thread).
  void DeliverUpdateCheckResult(TsxUpdateCheckResult AResult, const QString& ADetails);
  // Deletes the leftover of an update named by "RemoveBakFileAfterUpdate" (one per start).
  void RemoveUpdateLeftover();
  void WriteLauncher(const QString& AFolder, const QString& AText) const;

  // settings
  TsxXMLDocument FAppConfigData;
  TStringList FConfigVariables;
  QStringList FTmpFilesToRemove;
  QDate FLatestUpdateDate;
  // self-update and restart
  std::unique_ptr<TsxAppUpdater> FAppUpdater;
  std::unique_ptr<QTimer> FRestartTimer;
  bool FAppUpdated = false;
  bool FImmediateRestartAfterUpdate = false;
  int FUpdateWaitLimit = 120000;
  bool FTornDown = false;
  // services, oldest first
  std::vector<TsxCustomAppService*> FServices;
  // events
  TsxRestartAfterUpdateEvent FOnRestartAfterUpdate;
  TsxUpdateCheckResultEvent FOnUpdateCheckResult;
  TsxNotifyEvent FOnSaveConfigRequired;
};

class TsxAppManagerEx : public TsxCustomAppManager
{
public:
  explicit TsxAppManagerEx(QObject* AOwner = nullptr) : TsxCustomAppManager(AOwner) {}

  IsxAppMainWindow* MainForm() const { return FMainForm; }
  void SetMainForm(IsxAppMainWindow* AValue);
  IsxAppMoneyPages* MoneyPages() const { return FMoneyPages; }
  void SetMoneyPages(IsxAppMoneyPages* AValue);

  // The data file that holds the settings (the pages' folder and file name).
  QString ConfigFilePath() const;
  // Reads the settings and applies them; a failure is logged and raised as
  // "Ошибка при загрузке настроек программы:".
  void LoadAppConfig();
  // Collects the settings and writes them; a failure is logged and raised as
  // "Ошибка при сохранении настроек программы:".
  void SaveAppConfig();

  virtual QRect GetLastWindowBounds() const = 0;
  // Reopens a user tab from what its "CustomPage-" variable holds.
  virtual void RestoreTabPageFromConfig(const QByteArray& ATabAppmt) = 0;
  void RestoreTabPageFromText(const QString& AText) { RestoreTabPageFromConfig(AText.toUtf8()); }

  QObject* RestartMessageReceiver() const override;

  // The tool windows the services ask for (the main window makes them); AForm stays null
  // when there is none of that kind. The asker owns what it gets.
  using TsxToolFormNeededEvent = std::function<void(TsxToolFormType AFormType, QObject*& AForm)>;
  const TsxToolFormNeededEvent& OnToolFormNeeded() const { return FOnToolFormNeeded; }
  void SetOnToolFormNeeded(TsxToolFormNeededEvent AEvent) { FOnToolFormNeeded = std::move(AEvent); }

protected:
  virtual void MainFormChanged() {}
  virtual void MoneyPagesChanged() {}
  // The window size and state, the user tabs and the active tab.
  virtual void ApplyWindowConfig();
  virtual void CollectWindowConfig();
  // Logs the main currency.
  virtual void AfterAppConfigLoaded();

private:
  void ApplyWindowSize();
  void RestoreCustomPages();
  void ActivatePage();

  IsxAppMainWindow* FMainForm = nullptr;
  IsxAppMoneyPages* FMoneyPages = nullptr;
  TsxToolFormNeededEvent FOnToolFormNeeded;
};
