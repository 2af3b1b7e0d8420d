#pragma once
// The about window: the logo, a few words about the program, its version, the link to its
// site and the button that starts the update check. The main window opens it (the about
// action, F1, the window menu) and answers its button with CheckForUpdate below.

#include <QDialog>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class TsxCustomAppManager;

namespace sxAbout {

// The product's site, as the link shows it and as it opens.
inline const QString cSiteCaption = QStringLiteral("tallyra.ru");
inline const QUrl cSiteAddress = QUrl(QStringLiteral("https://tallyra.ru/"));

// What "Обновить" comes to.
enum class TsxUpdateCheck : std::uint8_t
{
  ucAlreadyUpdated,  // this run has updated the program already: only the restart is left to say
  ucNoServer,        // the build names no update server: there is nothing to ask
  ucCheckRunning,    // a check runs: it is not started twice
  ucDownloadRunning, // a new version is on its way: nothing is started
  ucStart            // none of these: a forced check starts
};
TsxUpdateCheck UpdateCheckOf(bool AAppUpdated, bool AHasUpdateServer, bool ACheckingForUpdate,
                             bool AAppUpdateInProgress);

// Tells the user how a check ended (a message box).
using TsxTellResult = std::function<void()>;
// Where a check's result goes when it comes: told at once or held back a while.
using TsxResultRoute = std::function<void(TsxTellResult)>;

// What the update check needs from the program.
struct TsxUpdateCheckTarget
{
  std::function<void()> RefreshShellLinkFile;
  std::function<bool()> AppUpdated;
  std::function<bool()> HasUpdateServer;
  std::function<bool()> CheckingForUpdate;
  std::function<bool()> AppUpdateInProgress;
  std::function<void()> StartForcedUpdate;
  // The result of the running or starting check, when it comes, goes the route given.
  std::function<void(TsxResultRoute)> AwaitResult;
  std::function<void()> NotifyAppUpdated;
  std::function<void()> NotifyNoUpdateServer;
  std::function<void()> NotifyUpdateCheckStarted;
};
// The launcher is written again; then, unless the program was updated in this run (which is
// told instead) or the build names no update server (which is told instead), a forced check
// starts when none runs yet, and the user is told that the check runs and, once that box has
// closed, how it ended (that of a check already running as well).
void CheckForUpdate(const TsxUpdateCheckTarget& ATarget);
// The same over the application manager and the program's message boxes.
TsxUpdateCheckTarget UpdateCheckTarget(TsxCustomAppManager& AApp);

} // namespace sxAbout

class TfrmAbout : public QDialog
{
  Q_OBJECT

public:
  explicit TfrmAbout(QWidget* AParent = nullptr);
  ~TfrmAbout() override;

  void SetVersionText(const QString& AText);
  void SetOnCheckForUpdate(std::function<void()> AEvent) { FOnCheckForUpdate = std::move(AEvent); }

  // Opens the window modally over AMainWindow (centred on it) with the manager's version and
  // its update check; the window goes when it closes.
  static void Execute(QWidget* AMainWindow, TsxCustomAppManager& AApp);
  // How the window is shown modally (exec unless replaced, e.g. by tests); empty restores it.
  static void SetRunner(std::function<void(TfrmAbout&)> ARunner);
  // How the site opens (the default browser unless replaced); empty restores it.
  static void SetUrlOpener(std::function<void(const QUrl&)> AOpener);

  QLabel* Logo() const { return FimgLogo; }
  QLabel* SiteLink() const { return FlblSiteLink; }
  QLabel* AppVersion() const { return FlblAppVersion; }
  QPushButton* CheckForUpdateButton() const { return FbtnCheckforUpdate; }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void OpenSite();

  QLabel* FimgLogo = nullptr;
  QLabel* FlblSiteLink = nullptr;
  QLabel* FlblAppVersion = nullptr;
  QPushButton* FbtnCheckforUpdate = nullptr;
  std::function<void()> FOnCheckForUpdate;
};
