/*
 * Keeps the program's own settings as name=value lines and stores them as an element inside the
 * user's XML data file. It also turns the program updater's callbacks into results and a restart
 * on the main thread. LoadConfig clears the lines, reads the config element's children into them
 * and may write the desktop launcher. SaveConfig writes the updater's values and every named line
 * into a fresh config element, then splices it into the file on disk in place of older ones. When
 * an update finishes, the leftover files are marked for removal, a save is asked for, and a
 * restart message is posted now or when the timer fires. TsxAppManagerEx writes the main window's
 * bounds, the pages, the currency and the user tabs into the lines before a save, and applies them
 * after a load.
 */
#include "app/sxAppManager.h"

#include "app/sxCustomAppService.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxMainThread.h"
#include "platform/sxMessageEvent.h"
#include "sxVersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// The element under the root that holds the settings; each setting is a child element named after
// its line, with the value in the Value attribute.
const QString cAppConfig = QStringLiteral("AppConfig");
// The root element name; StoreConfigDocument wraps a file whose root has another name (compared
// without case) in a new root of this name.
const QString cRootName = QStringLiteral("TallyraFile");
const char* const cValueAttr = "Value";

// The names of the setting lines; the same names become the element names of the written file.
const QString cLatestUpdateDate = QStringLiteral("LatestUpdateDate");
const QString cAutoUpdateAppInterval = QStringLiteral("AutoUpdateAppInterval");
const QString cCurrentVersion = QStringLiteral("CurrentVersion");
const QString cRemoveBakFileAfterUpdate = QStringLiteral("RemoveBakFileAfterUpdate");
const QString cAppShellLinkCreated = QStringLiteral("AppShellLinkCreated");
const QString cUserFilesFolder = QStringLiteral("UserFilesFolder");
const QString cMainCurrencyID = QStringLiteral("MainCurrencyID");
const QString cMainCurrencyOwner = QStringLiteral("MainCurrencyOwner");
const QString cActivePage = QStringLiteral("ActivePage");
const QString cMainWindowHeight = QStringLiteral("MainWindowHeight");
const QString cMainWindowWidth = QStringLiteral("MainWindowWidth");
const QString cMainWindowLeft = QStringLiteral("MainWindowLeft");
const QString cMainWindowTop = QStringLiteral("MainWindowTop");
const QString cMainWindowMaximized = QStringLiteral("MainWindowMaximized");
const QString cCustomPage = QStringLiteral("CustomPage");

// The subtitle of the product, as the main window's caption shows it.
const QString cProductSubtitle = QStringLiteral("домашняя бухгалтерия");

// Builds the message for a failed file operation: the file name and the error text each stand on a
// line of their own, separated by CR LF.
QString fileErrorText(const QString& AFileName, const QString& AMessage)
{
  return QStringLiteral("Ошибка при выполнении операции с файлом\r\n%1\r\nОшибка: %2").arg(AFileName, AMessage);
}

// Raises the exception being handled with the file error text (logged once, by the
// outermost bracket).
[[noreturn]] void reRaiseFileError(const QString& AFileName)
{
  // A bare throw rethrows the exception in flight, so this may only be called inside a catch
  // block; called elsewhere, std::terminate ends the program.
  try {
    throw;
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E, fileErrorText(AFileName, E.Message()));
  } catch (const std::exception& E) {
    // A standard exception is first turned into the program's own exception type, with its what()
    // text read as UTF-8 for both the message and the file text.
    TsxReRaiseBracket::ReRaise(EsxException(QString::fromUtf8(E.what())),
                               fileErrorText(AFileName, QString::fromUtf8(E.what())));
  } catch (...) {
    // Anything else goes on unchanged, without the file name.
    throw;
  }
}

QString boolText(bool AValue)
{
  return AValue ? QStringLiteral("true") : QStringLiteral("false");
}

// Quotes a path for the launcher's Exec key.
QString execQuoted(const QString& APath)
{
  // Two passes: first each of the four listed characters gets a backslash, then every backslash is
  // doubled. For a"b the first pass gives a\"b, the second a\\"b, and the result is that text
  // inside double quotes.
  QString quoted;
  for (QChar c : APath) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  // the desktop entry's own escaping of the backslash comes on top
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Keeps a value text on one line.
QString oneLine(QString AText)
{
  // The backslash is replaced first, so the backslashes that the next two replacements insert are
  // not doubled again. A real newline becomes the two characters \n, so it cannot end the key's
  // line early.
  AText.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  AText.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  AText.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  return AText;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TsxAppManagerLoader

bool TsxAppManagerLoader::LoadFromFile(TsxXMLDocument& AXMLData, const QString& AFileName)
{
  return TsxFiles::LoadFrom(AXMLData, AFileName);
}

void TsxAppManagerLoader::SaveToFile(const TsxXMLDocument& AXMLData, const QString& AFileName)
{
  TsxFiles::SaveTo(AXMLData, AFileName);
}

// ---------------------------------------------------------------------------------------
// sxAppConfig

QString sxAppConfig::FormatUpdateDate(const QDate& ADate)
{
  // The day and month take two digits and the year four, separated by dots. ParseUpdateDate tries
  // this form first.
  return ADate.toString(QStringLiteral("dd.MM.yyyy"));
}

std::optional<QDate> sxAppConfig::ParseUpdateDate(const QString& AText)
{
  // Three forms are tried in turn: the written one, ISO, and then the locale's short form. A text
  // in either of the last two forms still reads.
  const QString text = AText.trimmed();
  QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
  if (!date.isValid())
    date = QDate::fromString(text, Qt::ISODate);
  if (!date.isValid()) {
    const QLocale locale;
    // Qt reads a two-digit year into the 1900s, so the check below moves 19yy on to 20yy. It does
    // so only when the locale's short format has no four-digit year.
    date = locale.toDate(text, QLocale::ShortFormat);
    // a two-digit year of a program update lies in this century
    if (date.isValid() && date.year() < 2000 && !locale.dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy")))
      date = date.addYears(100);
  }
  // Empty or unreadable text gives nullopt; ReadConfigVariables then logs the text and skips it.
  if (!date.isValid())
    return std::nullopt;
  return date;
}

bool sxAppConfig::IsRemovableUpdateLeftover(const QString& AFileName, const QStringList& AFolders)
{
  // Empty and relative names are refused, because a relative name would resolve against whatever
  // the current folder is.
  if (AFileName.isEmpty())
    return false;
  const QFileInfo file(AFileName);
  if (!file.isAbsolute())
    return false;
  // Only .bak and .update files pass, compared without case: Prog.BAK passes, prog.exe does not.
  const QString suffix = file.suffix();
  if (suffix.compare(QLatin1String("bak"), Qt::CaseInsensitive) != 0 &&
      suffix.compare(QLatin1String("update"), Qt::CaseInsensitive) != 0)
    return false;
  // the folder the file really lies in, links and ".." resolved
  const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
  // canonicalFilePath is empty for a folder that does not exist, so a file in a missing folder is
  // refused.
  if (folder.isEmpty())
    return false;
  // Each allowed folder is resolved the same way and compared in full. An allowed folder that does
  // not exist never matches, and an empty list refuses every file. For example,
  // /data/bk/../bk/x.bak resolves to /data/bk.
  return std::any_of(AFolders.begin(), AFolders.end(), [&folder](const QString& AAllowed) {
    const QString allowed = QFileInfo(AAllowed).canonicalFilePath();
    return !allowed.isEmpty() && allowed == folder;
  });
}

// ---------------------------------------------------------------------------------------
// sxLauncher

QString sxLauncher::InstalledProgram(const QString& APrefix)
{
  // cleanPath folds the prefix's "/..": a prefix of /usr/share/.. gives /usr/bin followed by the
  // program's file name.
  return QDir::cleanPath(APrefix + QStringLiteral("/bin/tallyra"));
}

QString sxLauncher::InstalledIcon(const QString& APrefix)
{
  return QDir::cleanPath(APrefix + QStringLiteral("/share/icons/hicolor/scalable/apps/tallyra.svg"));
}

std::optional<sxLauncher::TsxLauncherTarget> sxLauncher::ChooseTarget(
  const QString& ARunningProgram, const QStringList& ADataFolders, const std::function<bool(const QString&)>& AIsFile)
{
  // A program running from a folder named bin counts as installed when the icon lies under the
  // parent of bin. /opt/x/bin/prog needs the icon below /opt/x/share/icons.
  if (!ARunningProgram.isEmpty()) {
    const QString running = QDir::cleanPath(ARunningProgram);
    // Everything before the last slash, that is, the running program's folder.
    const QString folder = running.section(QLatin1Char('/'), 0, -2);
    if (folder.section(QLatin1Char('/'), -1) == QLatin1String("bin")) {
      const QString icon = InstalledIcon(folder + QStringLiteral("/.."));
      if (AIsFile(icon))
        return TsxLauncherTarget{running, icon};
    }
  }
  // Otherwise the parent of each data folder is tried as a prefix, in the order given, and the
  // first one holding both the program and the icon wins. /usr/local/share leads to
  // /usr/local/bin.
  for (const QString& data : ADataFolders) {
    // An empty entry would give the prefix "/..", which cleans to the root folder.
    if (data.isEmpty())
      continue;
    const QString prefix = data + QStringLiteral("/..");
    const QString program = InstalledProgram(prefix);
    const QString icon = InstalledIcon(prefix);
    if (AIsFile(program) && AIsFile(icon))
      return TsxLauncherTarget{program, icon};
  }
  // No installed copy was found; RefreshShellLinkFile logs this and writes no launcher.
  return std::nullopt;
}

QString sxLauncher::LauncherText(const TsxLauncherTarget& ATarget)
{
  // The program's folder becomes the entry's working folder (the Path key).
  const QString folder = ATarget.Program.section(QLatin1Char('/'), 0, -2);
  // Only Exec gets the shell-style quoting; the name, comment, path and icon are merely kept on
  // one line.
  return QStringLiteral("[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=%1\n"
                        "GenericName=Учёт личных финансов\n"
                        "Comment=%2\n"
                        "Exec=%3\n"
                        "Path=%4\n"
                        "Icon=%5\n"
                        "Terminal=false\n"
                        "Categories=Office;Finance;\n")
    .arg(QStringLiteral(TALLYRA_PRODUCT_NAME),
         oneLine(QStringLiteral(TALLYRA_PRODUCT_NAME ": ") + cProductSubtitle + QLatin1Char('!')),
         execQuoted(ATarget.Program), oneLine(folder), oneLine(ATarget.Icon));
}

// ---------------------------------------------------------------------------------------
// TsxCustomAppManager

const QString TsxCustomAppManager::cLauncherFileName = QStringLiteral("Tallyra.desktop");

TsxCustomAppManager::TsxCustomAppManager(QObject* AOwner) :
  QObject(AOwner), FAppUpdater(std::make_unique<TsxAppUpdater>()), FRestartTimer(std::make_unique<QTimer>())
{
  // The updater reads and writes its settings through the manager; teardown cuts this link again.
  FAppUpdater->SetSettings(this);
  // Not single shot, but RestartTimerElapsed stops it first thing, so each start leads to one
  // restart attempt.
  FRestartTimer->setSingleShot(false);
  FRestartTimer->setInterval(cRestartInterval);
  // An exception from the restart step is logged here, so it never leaves the timer's slot.
  QObject::connect(FRestartTimer.get(), &QTimer::timeout, this, [this] {
    try {
      RestartTimerElapsed();
    } catch (...) {
      sxNotificator::LogCurrentException(QStringLiteral("Ошибка при перезапуске: "));
    }
  });
  // Gives the manager a document before the first load or save.
  NewScratchDocument();
}

// Runs teardown in case the owner did not. FTornDown makes a second call do nothing, and
// exceptions are logged because a destructor must not throw.
TsxCustomAppManager::~TsxCustomAppManager()
{
  try {
    teardown();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("TsxCustomAppManager: "));
  }
}

// Must run after construction and before any update starts, because the updater has no handlers
// until then; teardown clears them again.
void TsxCustomAppManager::init()
{
  FAppUpdater->init();
  // Reported on the worker: the manager's part runs on the main thread.
  FAppUpdater->SetOnUpdateSuccess([this](TsxCustomUpdater*) {
    // With the manager as context object, Qt drops the queued call if the manager is destroyed
    // before the queue runs.
    QMetaObject::invokeMethod(this, [this] { AppUpdaterRefreshed(); }, Qt::QueuedConnection);
  });
  // The other events go through DeliverUpdateCheckResult, which does the queuing itself.
  FAppUpdater->SetOnUpToDate(
    [this](TsxCustomUpdater*) { DeliverUpdateCheckResult(TsxUpdateCheckResult::ucrUpToDate, QString()); });
  FAppUpdater->SetOnNoInternet(
    [this](TsxCustomUpdater*) { DeliverUpdateCheckResult(TsxUpdateCheckResult::ucrNoInternet, QString()); });
  FAppUpdater->SetOnUpdateStarted([this](TsxCustomUpdater* ASender) {
    DeliverUpdateCheckResult(TsxUpdateCheckResult::ucrDownloading, QString::fromUtf8(ASender->NextVersion()));
  });
  // The failure's message rides along as the details; an ending without an outcome also counts as
  // failed, with no details.
  FAppUpdater->SetOnUpdateFailed([this](TsxCustomUpdater*, const EsxException& AError) {
    DeliverUpdateCheckResult(TsxUpdateCheckResult::ucrFailed, AError.Message());
  });
  FAppUpdater->SetOnEndedWithoutOutcome(
    [this](TsxCustomUpdater*) { DeliverUpdateCheckResult(TsxUpdateCheckResult::ucrFailed, QString()); });
}

void TsxCustomAppManager::teardown()
{
  // Runs only once, whether from the owner or from the destructor.
  if (FTornDown)
    return;
  FTornDown = true;
  // The timer is stopped and every handler cleared before the updater's own teardown, so no event
  // reaches a manager that is going away while the worker shuts down.
  FRestartTimer->stop();
  FAppUpdater->SetOnUpdateSuccess(nullptr);
  FAppUpdater->SetOnUpToDate(nullptr);
  FAppUpdater->SetOnNoInternet(nullptr);
  FAppUpdater->SetOnUpdateStarted(nullptr);
  FAppUpdater->SetOnUpdateFailed(nullptr);
  FAppUpdater->SetOnEndedWithoutOutcome(nullptr);
  FOnUpdateCheckResult = nullptr;
  FAppUpdater->teardown();
  // The settings link is cut last, after the updater has been told to stop.
  FAppUpdater->SetSettings(nullptr);
}

void TsxCustomAppManager::NewScratchDocument()
{
  FAppConfigData = sxNewXMLDocument();
}

// nullopt tells a missing name apart from a name set to an empty value.
std::optional<QString> TsxCustomAppManager::ConfigValue(const QString& AName) const
{
  const int index = FConfigVariables.IndexOfName(AName);
  if (index < 0)
    return std::nullopt;
  return FConfigVariables.ValueFromIndex(index);
}

// Replaces the line that IndexOfName finds, keeping its position; a new name goes at the end. Name
// "ActivePage" with value "2" gives the line ActivePage=2.
void TsxCustomAppManager::SetConfigValue(const QString& AName, const QString& AValue)
{
  const QString line = AName + QLatin1Char('=') + AValue;
  const int index = FConfigVariables.IndexOfName(AName);
  if (index < 0)
    FConfigVariables.Add(line);
  else
    FConfigVariables.SetStrings(index, line);
}

void TsxCustomAppManager::DeleteConfigValue(const QString& AName)
{
  const int index = FConfigVariables.IndexOfName(AName);
  if (index >= 0)
    FConfigVariables.Delete(index);
}

void TsxCustomAppManager::LoadConfig(const QString& AFileName)
{
  try {
    // The bracket lives for the whole try, so a raise inside is handled by it before
    // reRaiseFileError adds the file name.
    const TsxReRaiseBracket bracket;
    // The old document and lines are dropped first, so a load that fails leaves empty settings
    // rather than stale ones.
    NewScratchDocument();
    FConfigVariables.Clear();
    LoadConfigDocument(AFileName);
    // A file without the config element leaves the lines empty.
    if (pugi::xml_node node = FindConfigNode())
      ReadConfigVariables(node);
    // The launcher is written unless the loaded lines carry AppShellLinkCreated, with any value.
    CheckShellLink();
  } catch (...) {
    reRaiseFileError(AFileName);
  }
}

void TsxCustomAppManager::SaveConfig(const QString& AFileName)
{
  try {
    const TsxReRaiseBracket bracket;
    // The fresh document holds only the config element; StoreConfigDocument merges it into the
    // file on disk.
    NewScratchDocument();
    WriteConfigVariables(AddConfigNode());
    StoreConfigDocument(AFileName);
  } catch (...) {
    reRaiseFileError(AFileName);
  }
}

pugi::xml_node TsxCustomAppManager::AddConfigNode()
{
  // Appended at document level, so the element becomes the scratch document's root, which
  // StoreConfigDocument copies.
  return FAppConfigData->append_child(cAppConfig.toUtf8().constData());
}

pugi::xml_node TsxCustomAppManager::FindConfigNode()
{
  // A missing document or root gives a null node, which the caller's if reads as false.
  if (!FAppConfigData)
    return {};
  pugi::xml_node root = FAppConfigData->document_element();
  if (!root)
    return {};
  // The config element must be a direct child of the root element.
  return root.child(cAppConfig.toUtf8().constData());
}

void TsxCustomAppManager::LoadConfigDocument(const QString& AFileName)
{
  TsxAppManagerLoader::LoadFromFile(FAppConfigData, AFileName);
}

void TsxCustomAppManager::WriteConfigVariables(pugi::xml_node ANode)
{
  // An invalid date is not written anew, but a line of that name kept from loading stays and is
  // written all the same.
  if (FLatestUpdateDate.isValid())
    SetConfigValue(cLatestUpdateDate, sxAppConfig::FormatUpdateDate(FLatestUpdateDate));
  // These two are rewritten from the updater at each save, over whatever was loaded.
  SetConfigValue(cAutoUpdateAppInterval, QString::number(FAppUpdater->UpdateInterval()));
  SetConfigValue(cCurrentVersion, CurrentVersionText());
  // Every line with a name becomes a child element, in line order; a line without a name is left
  // out of the file.
  for (int i = 0; i < FConfigVariables.Count(); ++i) {
    const QString name = FConfigVariables.Names(i);
    if (name.isEmpty())
      continue;
    pugi::xml_node child = ANode.append_child(name.toUtf8().constData());
    child.append_attribute(cValueAttr).set_value(FConfigVariables.ValueFromIndex(i).toUtf8().constData());
  }
}

void TsxCustomAppManager::ReadConfigVariables(pugi::xml_node ANode)
{
  // An unreadable date or interval is logged and left out; the other settings still read.
  const pugi::xml_node dateNode = ANode.child(cLatestUpdateDate.toUtf8().constData());
  // A missing attribute is null and reads as false here; an empty value is skipped without a log.
  if (const pugi::xml_attribute value = dateNode.attribute(cValueAttr)) {
    const QString text = QString::fromUtf8(value.value());
    if (!text.isEmpty()) {
      // The date is stored at midnight; only the day counts.
      if (const std::optional<QDate> date = sxAppConfig::ParseUpdateDate(text))
        SetLatestUpdateDate(QDateTime(*date, QTime(0, 0)));
      else
        LogEvent(QStringLiteral("Unreadable LatestUpdateDate ignored: %1").arg(text));
    }
  }
  const pugi::xml_node intervalNode = ANode.child(cAutoUpdateAppInterval.toUtf8().constData());
  if (const pugi::xml_attribute value = intervalNode.attribute(cValueAttr)) {
    bool ok = false;
    const int interval = QString::fromUtf8(value.value()).trimmed().toInt(&ok);
    // 0 is accepted, and a negative number is ignored without a log.
    if (!ok)
      LogEvent(QStringLiteral("Unreadable AutoUpdateAppInterval ignored: %1").arg(QString::fromUtf8(value.value())));
    else if (interval >= 0)
      FAppUpdater->SetUpdateInterval(interval);
  }
  // From the last element to the first: of two elements of one name the first wins, and an
  // element without a value takes the variable away.
  for (pugi::xml_node child = ANode.last_child(); child; child = child.previous_sibling()) {
    // Comments and text nodes are skipped.
    if (child.type() != pugi::node_element)
      continue;
    const QString name = QString::fromUtf8(child.name());
    // For <A Value="1"/><A Value="2"/>, A=2 is added first, then deleted when A=1 comes, so the
    // first element wins. The date and interval elements read above land in the lines as well.
    DeleteConfigValue(name);
    if (const pugi::xml_attribute value = child.attribute(cValueAttr))
      FConfigVariables.Add(name + QLatin1Char('=') + QString::fromUtf8(value.value()));
  }
  // Runs after the lines are read, because the file name comes from them.
  RemoveUpdateLeftover();
}

void TsxCustomAppManager::RemoveUpdateLeftover()
{
  const std::optional<QString> fileName = ConfigValue(cRemoveBakFileAfterUpdate);
  if (!fileName)
    return;
  // The line is dropped whatever happens next, so a refused or failed removal is not tried again
  // after the next save.
  DeleteConfigValue(cRemoveBakFileAfterUpdate);
  // Only what the updater leaves behind may go: a file from a data file made elsewhere
  // must not be able to delete the user's files.
  QStringList folders{sxFolders::BackupFolder()};
  // The updater's program folder is allowed as well; an empty program name adds no folder.
  if (const QString program = FAppUpdater->AppFileName(); !program.isEmpty())
    folders.append(QFileInfo(program).absolutePath());
  if (!sxAppConfig::IsRemovableUpdateLeftover(*fileName, folders)) {
    LogEvent(QStringLiteral("RemoveBakFileAfterUpdate ignored: %1").arg(*fileName));
    return;
  }
  // A file that is already gone counts as done; only a failed removal is logged.
  if (QFileInfo::exists(*fileName) && !QFile::remove(*fileName))
    LogEvent(QStringLiteral("RemoveBakFileAfterUpdate failed: %1").arg(*fileName));
}

void TsxCustomAppManager::StoreConfigDocument(const QString& AFileName)
{
  // The file on disk is read back, so everything else in it is kept.
  TsxXMLDocument document = sxNewXMLDocument();
  TsxAppManagerLoader::LoadFromFile(document, AFileName);
  const QByteArray rootName = cRootName.toUtf8();
  pugi::xml_node root = document->document_element();
  // A missing or empty file, or a root of another name, gets a new root with any old root copied
  // under it. A root named DATA ends up as the new root holding DATA, and then the config element.
  if (!root || !document->first_child() ||
      QString::fromUtf8(root.name()).compare(cRootName, Qt::CaseInsensitive) != 0) {
    TsxXMLDocument wrapped = sxNewXMLDocument();
    pugi::xml_node newRoot = wrapped->append_child(rootName.constData());
    if (root)
      newRoot.append_copy(root);
    document = wrapped;
    root = newRoot;
  }
  const QByteArray appConfig = cAppConfig.toUtf8();
  // Every config element of the root is removed, so repeated saves leave exactly one.
  while (pugi::xml_node old = root.child(appConfig.constData()))
    root.remove_child(old);
  // Copies in the element that SaveConfig built in the scratch document.
  root.append_copy(FAppConfigData->document_element());
  // Config elements nested under MoneyControlConfig are removed too, so at the next load only the
  // root's own element is read.
  if (pugi::xml_node moneyConfig = root.child("MoneyControlConfig"))
    while (pugi::xml_node legacy = moneyConfig.child(appConfig.constData()))
      moneyConfig.remove_child(legacy);
  // Only the program's settings changed (a document wrapped in the new root counts as changed
  // throughout).
  TsxFiles::SaveSettingsTo(document, AFileName);
}

void TsxCustomAppManager::ConfigSaveRequired()
{
  if (FOnSaveConfigRequired)
    FOnSaveConfigRequired(this);
}

void TsxCustomAppManager::CheckShellLink()
{
  // Any value of AppShellLinkCreated, even an empty one, stops a rewrite.
  if (!ConfigValue(cAppShellLinkCreated))
    RefreshShellLinkFile();
}

bool TsxCustomAppManager::RegisterService(TsxCustomAppService* AItem)
{
  // Duplicates are not checked: a service registered twice is listed twice, and each
  // UnRegisterService call removes one entry.
  FServices.push_back(AItem);
  return true;
}

bool TsxCustomAppManager::UnRegisterService(TsxCustomAppService* AService)
{
  const auto it = std::find(FServices.begin(), FServices.end(), AService);
  if (it == FServices.end())
    return false;
  FServices.erase(it);
  return true;
}

void TsxCustomAppManager::WriteLauncher(const QString& AFolder, const QString& AText) const
{
  // The target folder is made first, with any missing parent folders.
  sxFileSystemRoutines::ForceDirectories(AFolder);
  const QString path = sxFileSystemRoutines::ConcatPath(AFolder, cLauncherFileName);
  QSaveFile file(path);
  // errno is cleared, so the code read after a failure belongs to this open, write or commit.
  errno = 0;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves the old launcher in place.
  if (!file.open(QIODevice::WriteOnly) || file.write(AText.toUtf8()) < 0 || !file.commit()) {
    const int code = errno;
    sxNotificator::Error<EsxFileOperationError>(
      QStringLiteral("Не удалось записать файл \"%1\": %2").arg(path, sxErrorTexts::FileErrorText(file, code)));
  }
  // Adds the owner's execute bit to whatever permissions the file has.
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

void TsxCustomAppManager::RefreshShellLinkFile()
{
  try {
    // The updater's program path, followed by the data folders in the platform's order, decides
    // where the program and icon lie.
    const auto target = sxLauncher::ChooseTarget(
      FAppUpdater->AppFileName(), QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation),
      [](const QString& AFile) { return QFileInfo(AFile).isFile(); });
    if (!target) {
      LogEvent(QStringLiteral("Ярлык программы не обновлён: программа не установлена (make install)."));
      return;
    }
    const QString text = sxLauncher::LauncherText(*target);
    const QString desktop = sxFolders::DesktopFolder();
    // The desktop copy is written only when that folder exists, whereas ForceDirectories makes the
    // applications folder when it is missing.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
      WriteLauncher(desktop, text);
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (!applications.isEmpty())
      WriteLauncher(applications, text);
    // Marks the launcher as done so CheckShellLink skips it at later loads. The mark is added
    // whichever of the two folders took the file.
    if (!ConfigValue(cAppShellLinkCreated))
      FConfigVariables.Add(cAppShellLinkCreated + QStringLiteral("=true"));
  } catch (const std::exception& E) {
    // Exceptions derived from std::exception are logged here and never reach LoadConfig.
    LogEvent(QStringLiteral("Не удалось обновить ярлык программы.\r\nОшибка: %1")
               .arg(dynamic_cast<const EsxException*>(&E) ? static_cast<const EsxException&>(E).Message()
                                                           : QString::fromUtf8(E.what())));
  }
}

void TsxCustomAppManager::StartUpdate(bool AForceUpdate)
{
  FAppUpdater->StartUpdate(AForceUpdate);
}

void TsxCustomAppManager::AwaitUpdateCheckResult(TsxUpdateCheckResultEvent AOnResult)
{
  // Only one handler waits at a time; a new one replaces the old.
  FOnUpdateCheckResult = std::move(AOnResult);
}

void TsxCustomAppManager::DeliverUpdateCheckResult(TsxUpdateCheckResult AResult, const QString& ADetails)
{
  // Always queued, also from the main thread: the worker may be waiting there for its event
  // to be handled, and the result may well open a message box.
  QMetaObject::invokeMethod(
    this,
    [this, AResult, ADetails] {
      if (!FOnUpdateCheckResult)
        return;
      // The handler is taken out before it runs, so it hears only the first result after it was
      // set, and it may set a new handler from inside.
      const TsxUpdateCheckResultEvent handler = std::exchange(FOnUpdateCheckResult, nullptr);
      handler(AResult, ADetails);
    },
    Qt::QueuedConnection);
}

bool TsxCustomAppManager::WaitForAppUpdateComplete()
{
  // A worker that has ended has also ended its session; a session still open (its ending
  // is on its way to the main thread) is waited for as well.
  return sxMainThread::WaitUntil(
    [this] { return FAppUpdater->WaitForComplete(0) && !AppUpdateInProgress() && !CheckingForUpdate(); },
    FUpdateWaitLimit);
}

bool TsxCustomAppManager::AppUpdateInProgress() const
{
  return FAppUpdater->UpdateInProgress();
}

bool TsxCustomAppManager::CheckingForUpdate() const
{
  return FAppUpdater->CheckingForUpdate();
}

int TsxCustomAppManager::UpdateRetryInterval() const
{
  return FAppUpdater->UpdateInterval();
}

void TsxCustomAppManager::SetUpdateRetryInterval(int AMilliseconds)
{
  FAppUpdater->SetUpdateInterval(AMilliseconds);
}

int TsxCustomAppManager::OneUpdatePerDays() const
{
  return FAppUpdater->OneUpdatePerDays();
}

void TsxCustomAppManager::SetOneUpdatePerDays(int ADays)
{
  FAppUpdater->SetOneUpdatePerDays(ADays);
}

QByteArray TsxCustomAppManager::CurrentVersion() const
{
  return FAppUpdater->CurrentVersion();
}

QString TsxCustomAppManager::CurrentVersionText() const
{
  return FAppUpdater->CurrentVersionText();
}

int TsxCustomAppManager::AppUpdateDays() const
{
  // Gives the same value as OneUpdatePerDays.
  return FAppUpdater->OneUpdatePerDays();
}

QDateTime TsxCustomAppManager::LatestUpdateDate() const
{
  // Only the day is kept; the time of day reads back as midnight.
  return FLatestUpdateDate.isValid() ? QDateTime(FLatestUpdateDate, QTime(0, 0)) : QDateTime();
}

void TsxCustomAppManager::SetLatestUpdateDate(const QDateTime& ADate)
{
  // An invalid input clears the date, and the updater is handed the cleared value too.
  FLatestUpdateDate = ADate.isValid() ? ADate.date() : QDate();
  FAppUpdater->SetLastUpdate(LatestUpdateDate());
}

void TsxCustomAppManager::DeleteFileAfterRestart(const QString& AFileName)
{
  // Empty names and duplicates are skipped.
  if (!AFileName.isEmpty() && !FTmpFilesToRemove.contains(AFileName))
    FTmpFilesToRemove.append(AFileName);
}

void TsxCustomAppManager::AppUpdaterRefreshed()
{
  try {
    // Lets SetImmediateRestartAfterUpdate tell a restart waiting on an update from a timer that
    // merely runs.
    FAppUpdated = true;
    try {
      // Removing the mark makes the next load write the launcher again.
      DeleteConfigValue(cAppShellLinkCreated);
    } catch (const EsxException& E) {
      LogEvent(QStringLiteral("Ошибка при обновлении ярлыка: ") + E.Message());
    }
    try {
      // Each file becomes its own RemoveBakFileAfterUpdate line, and an identical line is not
      // added twice.
      for (const QString& file : std::as_const(FTmpFilesToRemove)) {
        const QString line = cRemoveBakFileAfterUpdate + QLatin1Char('=') + file;
        if (FConfigVariables.Lines().indexOf(line) < 0)
          FConfigVariables.Add(line);
      }
    } catch (const EsxException& E) {
      LogEvent(QStringLiteral("Ошибка пометки файла на удаление: ") + E.Message());
    }
    // The save itself is left to the owner's handler.
    ConfigSaveRequired();
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("AppUpdaterRefreshed: "));
  }
  // Lies outside the try, so the restart is still started when marking or saving failed.
  if (FImmediateRestartAfterUpdate)
    RestartTimerElapsed();
  else
    FRestartTimer->start();
}

void TsxCustomAppManager::RestartTimerElapsed()
{
  try {
    // Stopped first, so a refused restart does not bring another attempt from the timer.
    FRestartTimer->stop();
    bool canRestart = true;
    // The handler may set canRestart to false to keep the program running.
    if (FOnRestartAfterUpdate)
      FOnRestartAfterUpdate(canRestart);
    // The message is posted to the receiver RestartMessageReceiver gives, which is null without a
    // main form.
    if (canRestart)
      sxMessages::PostMessage(RestartMessageReceiver(), cRestartMessage);
  } catch (const EsxException& E) {
    LogEvent(QStringLiteral("Ошибка при перезапуске: ") + E.Message());
  }
}

void TsxCustomAppManager::SetImmediateRestartAfterUpdate(bool AValue)
{
  if (AValue == FImmediateRestartAfterUpdate)
    return;
  FImmediateRestartAfterUpdate = AValue;
  // Switching on while the restart waits on its timer runs it at once.
  if (AValue && FRestartTimer->isActive() && FAppUpdated)
    RestartTimerElapsed();
}

void TsxCustomAppManager::LogEvent(const QString& AText) const
{
  sxNotificator::LogEvent(AText);
}

// ---------------------------------------------------------------------------------------
// TsxAppManagerEx

void TsxAppManagerEx::SetMainForm(IsxAppMainWindow* AValue)
{
  // Each setter calls its hook, so derived managers can react to the new window or pages.
  FMainForm = AValue;
  MainFormChanged();
}

void TsxAppManagerEx::SetMoneyPages(IsxAppMoneyPages* AValue)
{
  FMoneyPages = AValue;
  MoneyPagesChanged();
}

QObject* TsxAppManagerEx::RestartMessageReceiver() const
{
  // Null without a main form.
  return FMainForm ? FMainForm->MessageReceiver() : nullptr;
}

QString TsxAppManagerEx::ConfigFilePath() const
{
  // Without pages the path is empty, and the empty name goes to LoadConfig or SaveConfig as it is.
  if (!FMoneyPages)
    return QString();
  return sxFileSystemRoutines::ConcatPath(FMoneyPages->ConfigFolder(), FMoneyPages->ConfigFileName());
}

void TsxAppManagerEx::LoadAppConfig()
{
  try {
    // Window and page settings are applied only after a load that did not raise; an EsxException
    // becomes a warning and goes no further.
    const TsxReRaiseBracket bracket;
    LoadConfig(ConfigFilePath());
    ApplyWindowConfig();
    AfterAppConfigLoaded();
  } catch (const EsxException& E) {
    sxNotificator::Warn(QStringLiteral("Ошибка при загрузке настроек программы:\r\n") + E.Message());
  }
}

void TsxAppManagerEx::SaveAppConfig()
{
  try {
    const TsxReRaiseBracket bracket;
    // The window state is written into the lines before the save turns them into XML.
    CollectWindowConfig();
    SaveConfig(ConfigFilePath());
  } catch (const EsxException& E) {
    sxNotificator::Warn(QStringLiteral("Ошибка при сохранении настроек программы:\r\n") + E.Message());
  }
}

void TsxAppManagerEx::AfterAppConfigLoaded()
{
  const TsxCurrency* currency = sxConstants::GlobalCurrencyList().MainCurrency();
  LogEvent(QStringLiteral("MainCurrency %1").arg(currency ? QString::fromUtf8(currency->Code()) : QString()));
}

void TsxAppManagerEx::CollectWindowConfig()
{
  // The data file's folder, with a trailing slash.
  SetConfigValue(cUserFilesFolder, QFileInfo(ConfigFilePath()).absolutePath() + QLatin1Char('/'));
  TsxCurrencyList& currencies = sxConstants::GlobalCurrencyList();
  const TsxCurrency* currency = currencies.MainCurrency();
  // An empty value when no main currency is set.
  SetConfigValue(cMainCurrencyID, currency ? sxGUIDRoutines::GUIDToText(currency->ID()) : QString());
  SetConfigValue(cMainCurrencyOwner, QString::fromUtf8(currencies.DefaultOwner()));
  if (FMoneyPages)
    SetConfigValue(cActivePage, FMoneyPages->ActivePageName());
  const QRect bounds = GetLastWindowBounds();
  SetConfigValue(cMainWindowHeight, QString::number(bounds.height()));
  SetConfigValue(cMainWindowWidth, QString::number(bounds.width()));
  SetConfigValue(cMainWindowLeft, QString::number(bounds.left()));
  SetConfigValue(cMainWindowTop, QString::number(bounds.top()));
  // true only when a main form exists and is maximised.
  SetConfigValue(cMainWindowMaximized,
                 boolText(FMainForm && FMainForm->WindowState() == TsxWindowState::wsMaximized));
  // One line per user tab, named CustomPage- followed by the tab's index: tab 3 gives
  // CustomPage-3.
  if (FMoneyPages)
    for (const auto& [index, value] : FMoneyPages->UserTabs())
      SetConfigValue(cCustomPage + QLatin1Char('-') + QString::number(index), value);
}

void TsxAppManagerEx::ApplyWindowConfig()
{
  // Size and place come first, then the tabs are rebuilt and the active page chosen, since a
  // stored index may point at a restored tab.
  ApplyWindowSize();
  RestoreCustomPages();
  ActivatePage();
}

void TsxAppManagerEx::ApplyWindowSize()
{
  if (!FMainForm)
    return;
  const QSize screen = FMainForm->ScreenSize();
  // The stored size, when both parts read and the screen can take it.
  const auto storedSize = [this, &screen]() -> std::optional<QSize> {
    const std::optional<QString> height = ConfigValue(cMainWindowHeight);
    const std::optional<QString> width = ConfigValue(cMainWindowWidth);
    if (!height || !width)
      return std::nullopt;
    bool okH = false;
    bool okW = false;
    const int h = height->trimmed().toInt(&okH);
    const int w = width->trimmed().toInt(&okW);
    // a window of no size would be lost to the user
    if (!okH || !okW || h <= 0 || w <= 0 || screen.height() < h || screen.width() < w)
      return std::nullopt;
    return QSize(w, h);
  };
  const auto resize = [this](const QSize& ASize) {
    QRect bounds = FMainForm->Bounds();
    bounds.setSize(ASize);
    FMainForm->SetBounds(bounds);
  };
  // The window goes back where it was left when it lies wholly on the screen there; a window
  // never placed, or one that would hang off the screen, is centred. A place is written with
  // the window's size: a file written where no window was (its size 0 by 0) holds the corner
  // as its place, which is no place of the user's.
  const auto storedPlace = [this, &storedSize]() -> std::optional<QPoint> {
    if (!storedSize())
      return std::nullopt;
    const std::optional<QString> left = ConfigValue(cMainWindowLeft);
    const std::optional<QString> top = ConfigValue(cMainWindowTop);
    if (!left || !top)
      return std::nullopt;
    bool okL = false;
    bool okT = false;
    const int x = left->trimmed().toInt(&okL);
    const int y = top->trimmed().toInt(&okT);
    if (!okL || !okT)
      return std::nullopt;
    return QPoint(x, y);
  };
  // The normal bounds, also of a window that starts maximised: taken out of that state it
  // comes back to them, not to the screen's corner.
  const auto place = [this, &screen, &storedPlace] {
    QRect bounds = FMainForm->Bounds();
    const std::optional<QPoint> at = storedPlace();
    // A stored place is used only when the whole window at its current size lies within the
    // screen. On a 1920 by 1080 screen, an 800 by 600 window at 1200,100 would reach x 2000, so it
    // is centred at 560,240 instead.
    if (at && QRect(QPoint(0, 0), screen).contains(QRect(*at, bounds.size())))
      bounds.moveTo(*at);
    else
      bounds.moveTo((screen.width() - bounds.width()) / 2, (screen.height() - bounds.height()) / 2);
    FMainForm->SetBounds(bounds);
  };
  const std::optional<QString> maximized = ConfigValue(cMainWindowMaximized);
  // The stored text counts as true in any case, so TRUE passes as well.
  if (maximized && maximized->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    // A window maximised already (the settings read again after a restore) stays as it is:
    // taken out of the state and put back at once, it would keep the stored size inside the
    // maximised frame.
    if (FMainForm->WindowState() == TsxWindowState::wsMaximized)
      return;
    FMainForm->SetWindowState(TsxWindowState::wsNormal);
    if (const std::optional<QSize> size = storedSize())
      resize(*size);
    place();
    FMainForm->SetWindowState(TsxWindowState::wsMaximized);
    return;
  }
  // A borderless window keeps its bounds; only the maximised branch above touches it.
  if (FMainForm->Borderless())
    return;
  if (const std::optional<QSize> size = storedSize()) {
    FMainForm->SetWindowState(TsxWindowState::wsNormal);
    resize(*size);
  }
  place();
  // A window still maximised at this point, with no stored size to take it out of that state, is
  // set normal and then maximised again.
  if (FMainForm->WindowState() == TsxWindowState::wsMaximized) {
    FMainForm->SetWindowState(TsxWindowState::wsNormal);
    FMainForm->SetWindowState(TsxWindowState::wsMaximized);
  }
}

void TsxAppManagerEx::RestoreCustomPages()
{
  if (!FMoneyPages)
    return;
  FMoneyPages->BeginUpdate();
  try {
    // Runs backwards, so deleting line i leaves the indices still to visit unchanged.
    for (int i = ConfigVariables().Count() - 1; i >= 0; --i) {
      const QString name = ConfigVariables().Names(i);
      // The prefix is compared without case, and any line whose name starts with it counts.
      if (!name.startsWith(cCustomPage, Qt::CaseInsensitive))
        continue;
      try {
        RestoreTabPageFromText(ConfigVariables().ValueFromIndex(i));
        // A restored tab's line goes; a failed one stays and is written again at the next save.
        ConfigVariables().Delete(i);
      } catch (const EsxException& E) {
        LogEvent(QStringLiteral("Custom page restore error: ") + E.Message());
      }
    }
  } catch (...) {
    // Any other exception still ends the pages' update before it goes on.
    FMoneyPages->EndUpdate();
    throw;
  }
  FMoneyPages->EndUpdate();
}

void TsxAppManagerEx::ActivatePage()
{
  const std::optional<QString> page = ConfigValue(cActivePage);
  if (!page || !FMoneyPages)
    return;
  bool isNumber = false;
  // A number selects by index, truncated: 2.7 gives tab 2 and -0.5 gives tab 0. Text that is not a
  // number, or a number of -1 or below, selects by name.
  const double number = page->trimmed().toDouble(&isNumber);
  if (isNumber && number > -1) {
    try {
      FMoneyPages->ActivatePageByIndex(static_cast<int>(std::trunc(number)));
    } catch (const EsxException&) {
      // a tab that is not there any more: the pages keep their active tab
    }
    return;
  }
  FMoneyPages->ActivatePageByName(*page);
}
