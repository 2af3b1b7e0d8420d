#pragma once
// The message boxes the program asks and tells the user with: each routine has its fixed
// text, caption, buttons, icon and default button, and all of them go through the one
// message-box presenter (platform/sxMessageBox.h), so tests script the answers.

#include <QByteArrayList>
#include <QString>
#include <cstdint>
#include <memory>

class QInputDialog;
class QWidget;

// The text-input dialog, behind a seam so tests script what the user types.
class IsxInputQueryRunner
{
public:
  virtual ~IsxInputQueryRunner() = default;
  // False when cancelled; AValue comes in as the start value and holds the typed text.
  virtual bool Query(const QString& ACaption, const QString& APrompt, QString& AValue) = 0;
};

namespace sxWndDialogs {

// The input runner in use (the Qt dialog unless another was installed); nullptr restores it.
IsxInputQueryRunner& InputRunner();
void SetInputRunner(std::shared_ptr<IsxInputQueryRunner> ARunner);

// The text-input box the program asks with, ready to run: wide enough for its whole title
// beside the buttons of the window's frame, and for its prompt.
std::unique_ptr<QInputDialog> CreateInputBox(QWidget* AParent, const QString& ACaption, const QString& APrompt,
                                             const QString& AValue);
// Runs the input box: false when cancelled, else AValue holds the typed text.
bool QueryText(QWidget* AParent, const QString& ACaption, const QString& APrompt, QString& AValue);
// The least width of a window whose title bar shows ATitle whole: the title's text in the
// title bar's font and the room of the frame's icon and buttons.
int TitleBarWidth(const QString& ATitle);
// The least width at which AWindow's frame shows its title whole, but no wider than the screen
// AWindow stands on (where a title is cut all the same).
int LeastWidthForTitle(const QWidget& AWindow);
// Widens AWindow, when it is narrower, to LeastWidthForTitle: a window of a fixed width keeps
// a fixed width, any other takes it as its least width.
void FitWidthToTitle(QWidget& AWindow);

int ShowMessageBox(const QString& AText, const QString& ACaption, unsigned AFlags);

void NotifyUpdateCheckStarted();
// How an update check the user asked for ended.
void NotifyAppUpToDate();
void NotifyNewVersionDownloading(const QString& AVersion);
void NotifyUpdateNoInternet();
// "Обновить" in a build that names no update server.
void NotifyNoUpdateServer();
// ADetails: why, when known.
void NotifyUpdateCheckFailed(const QString& ADetails);
void NotifyAppUpdated();
// "Нет" to "Сохранить изменения?" could not keep the window's settings (ADetails: why); the
// changes are dropped all the same.
void NotifyWindowSettingsNotSaved(const QString& ADetails);
bool ConfirmNewFile();
bool ConfirmDelete(const QString& ATitle);
// The export is written: where the file went.
void NotifyExportSuccess(const QString& AFileName);
// A backup asked for by the user is made: the folder that holds it (none when not known).
void NotifyBackupMade(const QString& AFolder);
bool ConfirmBackupRestore(const QString& AFileName);
void NotifyNewDataFile();
void NotifyExportImpossible();
void NotifyStartYearImpossible(int AYear, int AEarliestYear);
void NotifyBackupRestored(const QString& AFileName);
void NotifyBackupRestoreFailed(const QString& AFileName, const QString& AReason = QString());
int AskBackupBeforeAction(const QString& ACaption);
// ARatesNotFromTheFile: currencies held whose rates to the new main currency came from the
// program's own table, the file holding none; ARatesUnknown: those neither valued, left without a rate.
void NotifyMainCurrencyChanged(const QString& ACode, const QByteArrayList& ARatesNotFromTheFile = {},
                               const QByteArrayList& ARatesUnknown = {});
bool ConfirmWaitForUpdate();
bool ConfirmDeleteLinkedOperations();
void NotifyAccountingModeChanged(const QString& AModeTitle);
int ConfirmSaveChanges();
// Changes made before the load turned out to have failed (a past year found damaged after the
// first paint): they cannot be written without wiping what was not read. True to go on without them.
bool ConfirmDropUnsavableChanges();
bool ConfirmRestartAfterUpdate();
bool ConfirmDeleteOperation();
bool AskYesNo(const QString& AText);
bool AskOkCancel(const QString& AText);
int ConfirmMainCurrencyChange(const QString& AOld, const QString& ANew);
int AskCurrencyInOperations(const QString& AOld, const QString& ANew);
void NotifyEmptyTitle();
void NotifyLinkedCategoryRequired();
// AYear -1 means every year.
bool ConfirmRemoveTagFromOperations(const QString& ATagTitle, int AYear);
bool ConfirmDeleteTagOperations(const QString& ATagTitle, int AYear);
int ConfirmStartYearChange(int AOld, int ANew);

// Asks for the rate that converts AFrom into ATo until the user gives a positive number
// (a rate of exactly 1 needs a second yes) or cancels. False when cancelled; ARate is 0 then.
// AHeld (units of ATo per unit of AFrom, from the rates the file holds; 0 when unknown) is
// named in the prompt and stands in the box to start with.
bool AskConversionRate(const QString& AFrom, const QString& ATo, double AHeld, double& ARate);

// What of the data file failed to load: the file itself could not be read (damaged, empty,
// not a file), its settings could not be applied, or its data (of any year) could not be read.
enum class TsxLoadFailurePart
{
  lfpFile,
  lfpConfig,
  lfpData
};
// The text of the load-failure report, headed by the part that failed.
QString LoadFailureText(const QString& AErrMsg, TsxLoadFailurePart APart = TsxLoadFailurePart::lfpConfig);
// Raises the load failure as an error (logged, and shown by the error window).
[[noreturn]] void ReportLoadFailure(const QString& AErrMsg, TsxLoadFailurePart APart = TsxLoadFailurePart::lfpConfig);

// The answer to a request to move the start of accounting to AStartYear: 1 asks the user
// (ConfirmStartYearChange's answer), 2 refuses with a warning when an operation lies in an
// earlier year. AEarliestOperationDate is a day count; 0 or below when there are none.
int StartYearChangeRequest(int AStartYear, int ACurrentStartYear, double AEarliestOperationDate);

// The grid an entity is deleted from.
enum class TsxDeleteEntityGrid : std::uint8_t
{
  degPortfolio,
  degMoneyControl,
  degTags,
  degBackups,
  degOther
};
// The questions before an entity is deleted from AGrid, where its row was found or not:
// "Удалить "ATitle"?", and for a portfolio or money-control row with linked operations
// (AInternalLinks above 0) the linked-operations question after a yes. True only when the
// last question asked was confirmed; false without a question for a missing row or another
// grid.
bool ConfirmDeleteEntity(TsxDeleteEntityGrid AGrid, bool ARowFound, const QString& ATitle, int AInternalLinks);

} // namespace sxWndDialogs
