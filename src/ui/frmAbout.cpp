/*
 * Builds the about dialog and drives the update check behind its button. UpdateCheckOf turns the
 * program's state into one case. CheckForUpdate acts on that case through the callbacks of a
 * TsxUpdateCheckTarget, and UpdateCheckTarget fills those callbacks from the application manager
 * and the message boxes. Execute builds the dialog on the stack, wires its button to that check
 * and shows it through a replaceable runner. The site opens through a replaceable opener. Both
 * replacements sit in function-local statics shared by every dialog.
 */
#include "ui/frmAbout.h"

#include "app/sxAppManager.h"
#include "online/sxWebDownloader.h"
#include "ui/sxWndDialogs.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

// ---- the update check

sxAbout::TsxUpdateCheck sxAbout::UpdateCheckOf(bool AAppUpdated, bool AHasUpdateServer, bool ACheckingForUpdate,
                                               bool AAppUpdateInProgress)
{
  // The order of the tests sets precedence: (true, false, true, true) gives ucAlreadyUpdated, and
  // (false, true, true, true) gives ucCheckRunning.
  if (AAppUpdated)
    return TsxUpdateCheck::ucAlreadyUpdated;
  if (!AHasUpdateServer)
    return TsxUpdateCheck::ucNoServer;
  if (ACheckingForUpdate)
    return TsxUpdateCheck::ucCheckRunning;
  if (AAppUpdateInProgress)
    return TsxUpdateCheck::ucDownloadRunning;
  return TsxUpdateCheck::ucStart;
}

void sxAbout::CheckForUpdate(const TsxUpdateCheckTarget& ATarget)
{
  // Runs before the case is decided, so the early returns below refresh the launcher as well.
  ATarget.RefreshShellLinkFile();
  const TsxUpdateCheck check =
    UpdateCheckOf(ATarget.AppUpdated(), ATarget.HasUpdateServer(), ATarget.CheckingForUpdate(),
                  ATarget.AppUpdateInProgress());
  if (check == TsxUpdateCheck::ucAlreadyUpdated) {
    ATarget.NotifyAppUpdated();
    return;
  }
  if (check == TsxUpdateCheck::ucNoServer) {
    ATarget.NotifyNoUpdateServer();
    return;
  }
  // A result that comes while the box saying that the check runs is open (a modal box goes on
  // handling events) waits until that box has closed: told over it, it would be read before
  // the news that the check started.
  struct TsxHeldResult
  {
    // Starts true, so a result that arrives before the started notice has closed (even one handed
    // over inside AwaitResult itself) is stored instead of shown.
    bool Holding = true;
    TsxTellResult Tell;
  };
  // Shared, because the route lambda may be called after this function returns; by then Holding is
  // false and the result is told at once.
  const auto held = std::make_shared<TsxHeldResult>();
  // A running check is joined: its result is awaited, but no second check starts. During a
  // download, neither happens; only the started notice is shown.
  if (check != TsxUpdateCheck::ucDownloadRunning) {
    ATarget.AwaitResult([held](TsxTellResult ATell) {
      if (held->Holding)
        held->Tell = std::move(ATell);
      else if (ATell)
        ATell();
    });
    if (check == TsxUpdateCheck::ucStart)
      ATarget.StartForcedUpdate();
  }
  // This box may run its own event loop, and results that arrive meanwhile are held by Holding.
  ATarget.NotifyUpdateCheckStarted();
  // Cleared before the held result is taken, so any later result is told directly; exchange
  // empties Tell, so a held result is told once.
  held->Holding = false;
  if (const TsxTellResult tell = std::exchange(held->Tell, nullptr))
    tell();
}

sxAbout::TsxUpdateCheckTarget sxAbout::UpdateCheckTarget(TsxCustomAppManager& AApp)
{
  TsxUpdateCheckTarget target;
  // Every callback captures AApp by reference, so the target must not outlive the manager.
  target.RefreshShellLinkFile = [&AApp] { AApp.RefreshShellLinkFile(); };
  target.AppUpdated = [&AApp] { return AApp.AppUpdated(); };
  // The server counts as present whenever the downloader's address is non-empty; the manager is
  // not asked.
  target.HasUpdateServer = [] { return !TsxWebDownloader::ServerAddress().isEmpty(); };
  target.CheckingForUpdate = [&AApp] { return AApp.CheckingForUpdate(); };
  target.AppUpdateInProgress = [&AApp] { return AApp.AppUpdateInProgress(); };
  target.StartForcedUpdate = [&AApp] { AApp.StartUpdate(true); };
  // The manager's result becomes a tell closure holding copies of the result and the details; the
  // route decides when that box appears.
  target.AwaitResult = [&AApp](TsxResultRoute ARoute) {
    AApp.AwaitUpdateCheckResult(
      [ARoute](TsxCustomAppManager::TsxUpdateCheckResult AResult, const QString& ADetails) {
        ARoute([AResult, ADetails] {
          using R = TsxCustomAppManager::TsxUpdateCheckResult;
          // Each result kind maps to one message box; ADetails reaches only the downloading and
          // failed boxes.
          switch (AResult) {
          case R::ucrUpToDate:
            sxWndDialogs::NotifyAppUpToDate();
            break;
          case R::ucrDownloading:
            sxWndDialogs::NotifyNewVersionDownloading(ADetails);
            break;
          case R::ucrNoInternet:
            sxWndDialogs::NotifyUpdateNoInternet();
            break;
          case R::ucrFailed:
            sxWndDialogs::NotifyUpdateCheckFailed(ADetails);
            break;
          }
        });
      });
  };
  target.NotifyAppUpdated = [] { sxWndDialogs::NotifyAppUpdated(); };
  target.NotifyNoUpdateServer = [] { sxWndDialogs::NotifyNoUpdateServer(); };
  target.NotifyUpdateCheckStarted = [] { sxWndDialogs::NotifyUpdateCheckStarted(); };
  return target;
}

// ---- the window

namespace {

const QString cProduct = QStringLiteral("«Tallyra — личные финансы»");

// An empty function means default behaviour: exec for the runner, the desktop browser for the
// opener.
std::function<void(TfrmAbout&)>& Runner()
{
  static std::function<void(TfrmAbout&)> runner;
  return runner;
}

std::function<void(const QUrl&)>& UrlOpener()
{
  static std::function<void(const QUrl&)> opener;
  return opener;
}

// The product's mark: the name on a rounded green plate, drawn rather than stored.
QPixmap LogoPicture()
{
  // The picture is fixed at 440 by 120 pixels. The plate is inset by 10 pixels on each side with
  // 18-pixel corners. The name row spans y 14 to 76 and the subtitle row spans y 72 to 102.
  constexpr int width = 440;
  constexpr int height = 120;
  QPixmap picture(width, height);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, height);
  fill.setColorAt(0, QColor(0x4C, 0xAF, 0x50));
  fill.setColorAt(1, QColor(0x2E, 0x7D, 0x32));
  QPainterPath plate;
  plate.addRoundedRect(QRectF(10, 10, width - 20, height - 20), 18, 18);
  painter.fillPath(plate, fill);
  QFont name(QStringLiteral("Arial Black"));
  name.setPixelSize(44);
  name.setBold(true);
  painter.setFont(name);
  painter.setPen(Qt::white);
  painter.drawText(QRect(10, 14, width - 20, 62), Qt::AlignCenter, QStringLiteral("Tallyra"));
  QFont subtitle(QStringLiteral("Tahoma"));
  subtitle.setPixelSize(16);
  painter.setFont(subtitle);
  painter.drawText(QRect(10, 72, width - 20, 30), Qt::AlignCenter, QStringLiteral("личные финансы"));
  return picture;
}

// Every text gets a 13-pixel font and word wrap; the site row turns wrap off again for its
// single-line labels.
QLabel* NewText(const QString& AText, QWidget* AParent)
{
  auto* label = new QLabel(AText, AParent);
  QFont font = label->font();
  font.setPixelSize(13);
  label->setFont(font);
  label->setWordWrap(true);
  return label;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* AParent) : QDialog(AParent)
{
  setWindowTitle(QStringLiteral("О программе"));
  setMinimumSize(470, 468);
  // Auto fill with a white window colour paints the whole dialog white, matching the logo
  // picture's white background.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  FimgLogo = new QLabel(this);
  FimgLogo->setObjectName(QStringLiteral("imgLogo"));
  FimgLogo->setPixmap(LogoPicture());
  FimgLogo->setAlignment(Qt::AlignCenter);
  FimgLogo->setCursor(Qt::PointingHandCursor);
  // The dialog filters the logo's events (and, below, the link's) so that eventFilter can open the
  // site on a click.
  FimgLogo->installEventFilter(this);

  QLabel* besOfBest = NewText(QStringLiteral("Простая и удобная программа для учета личных финансов.\r\n"
                                             "Учет доходов и расходов, инвестиций и кредитов."),
                              this);
  besOfBest->setObjectName(QStringLiteral("lblBesOfBest"));
  QLabel* thanx = NewText(QStringLiteral("Спасибо что выбрали именно эту программу!"), this);
  thanx->setObjectName(QStringLiteral("lblThanx"));
  QLabel* appFuture = NewText(QStringLiteral("Программа %1 будет развиваться и дальше:\r\n"
                                             "в ней появятся новые функции, которые сберегут\r\n"
                                             "ваше время и силы и помогут держать\r\n"
                                             "все ваши финансы под контролем.")
                                .arg(cProduct),
                              this);
  appFuture->setObjectName(QStringLiteral("lblAppFuture"));
  QLabel* tellAboutUs = NewText(QStringLiteral("Если программа %1 вам понравилась,\r\n"
                                               "расскажите о ней в своем блоге, на форуме\r\n"
                                               "или на своем сайте и оставьте добрый отзыв\r\n"
                                               "на сайте программы.")
                                  .arg(cProduct),
                                this);
  tellAboutUs->setObjectName(QStringLiteral("lblTellAboutUs"));

  auto* site = new QWidget(this);
  site->setObjectName(QStringLiteral("pnlSite"));
  QLabel* siteTitle = NewText(QStringLiteral("Сайт программы:"), site);
  siteTitle->setObjectName(QStringLiteral("lblSiteTitle"));
  siteTitle->setWordWrap(false);
  FlblSiteLink = NewText(sxAbout::cSiteCaption, site);
  FlblSiteLink->setObjectName(QStringLiteral("lblSiteLink"));
  FlblSiteLink->setWordWrap(false);
  FlblSiteLink->setCursor(Qt::PointingHandCursor);
  QPalette link = FlblSiteLink->palette();
  link.setColor(QPalette::WindowText, QColor(0x00, 0x66, 0xCC));
  FlblSiteLink->setPalette(link);
  FlblSiteLink->installEventFilter(this);
  FlblAppVersion = NewText(QString(), site);
  FlblAppVersion->setObjectName(QStringLiteral("lblAppVersion"));
  FlblAppVersion->setWordWrap(false);
  FlblAppVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FlblAppVersion->setToolTip(QStringLiteral("Установленная версия программы"));
  QPalette grey = FlblAppVersion->palette();
  grey.setColor(QPalette::WindowText, Qt::gray);
  FlblAppVersion->setPalette(grey);
  FbtnCheckforUpdate = new QPushButton(QStringLiteral("Обновить"), site);
  FbtnCheckforUpdate->setObjectName(QStringLiteral("btnCheckforUpdate"));
  FbtnCheckforUpdate->setToolTip(QStringLiteral("Проверить наличие обновления.\r\n"
                                                "Для этого компьютер должен быть подключен к интернету!"));
  // A push button in a dialog is auto-default unless told otherwise; turned off here, so Enter
  // does not start an update check.
  FbtnCheckforUpdate->setAutoDefault(false);
  // The click goes through FOnCheckForUpdate, which Execute sets; a dialog built without it
  // ignores the button.
  connect(FbtnCheckforUpdate, &QPushButton::clicked, this, [this] {
    if (FOnCheckForUpdate)
      FOnCheckForUpdate();
  });
  auto* siteRow = new QHBoxLayout(site);
  siteRow->setContentsMargins(0, 0, 0, 0);
  siteRow->addWidget(siteTitle);
  siteRow->addWidget(FlblSiteLink);
  siteRow->addStretch();
  siteRow->addWidget(FlblAppVersion);
  siteRow->addWidget(FbtnCheckforUpdate);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(10);
  // Each control is top-aligned and the stretch after them takes the spare height, so a taller
  // window adds space below the site row.
  for (QWidget* control : {static_cast<QWidget*>(FimgLogo), static_cast<QWidget*>(besOfBest),
                           static_cast<QWidget*>(thanx), static_cast<QWidget*>(appFuture),
                           static_cast<QWidget*>(tellAboutUs), site})
    layout->addWidget(control, 0, Qt::AlignTop);
  layout->addStretch();
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::SetVersionText(const QString& AText)
{
  FlblAppVersion->setText(AText);
}

void TfrmAbout::SetRunner(std::function<void(TfrmAbout&)> ARunner)
{
  Runner() = std::move(ARunner);
}

void TfrmAbout::SetUrlOpener(std::function<void(const QUrl&)> AOpener)
{
  UrlOpener() = std::move(AOpener);
}

void TfrmAbout::Execute(QWidget* AMainWindow, TsxCustomAppManager& AApp)
{
  // The dialog lives on the stack only for this call, so a runner must be done with it before
  // returning.
  TfrmAbout form(AMainWindow);
  form.SetVersionText(QStringLiteral("Версия: ") + AApp.CurrentVersionText());
  // AApp is captured by reference; it stays valid because the dialog and its button end with this
  // call.
  form.SetOnCheckForUpdate([&AApp] { sxAbout::CheckForUpdate(sxAbout::UpdateCheckTarget(AApp)); });
  if (Runner())
    Runner()(form);
  else
    form.exec();
}

void TfrmAbout::OpenSite()
{
  if (UrlOpener())
    UrlOpener()(sxAbout::cSiteAddress);
  else
    QDesktopServices::openUrl(sxAbout::cSiteAddress);
}

// Only a left-button release on the logo or the link opens the site and is consumed; every other
// event goes to the dialog's default filtering.
bool TfrmAbout::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  if ((AWatched == FimgLogo || AWatched == FlblSiteLink) && AEvent->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
    OpenSite();
    return true;
  }
  return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmAbout::keyPressEvent(QKeyEvent* AEvent)
{
  // Escape closes the dialog as rejected and is accepted here; other keys get QDialog's own
  // handling, such as Enter for a default button.
  if (AEvent->key() == Qt::Key_Escape) {
    AEvent->accept();
    reject();
    return;
  }
  QDialog::keyPressEvent(AEvent);
}
