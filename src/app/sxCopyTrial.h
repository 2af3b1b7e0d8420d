#pragma once
// Whether a copy of the data file loads, found out before the copy replaces anything or is
// chosen over another: the program is started once more, out of sight, on a throwaway copy
// in a folder of its own, and loads it as a start loads the data file (header, settings,
// every year). The running program keeps its data, its cache and its unsaved changes whatever
// the copy holds, and nothing the trial writes (settings, migrated data, copies, its log, its
// caches and temporary files) reaches the user's folders. The trial ends with the program that
// started it, and the folder of a trial cut short is removed by the next start.
//
// This is the one verdict on a copy: the restore and the thinning of the backups both ask it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QProcess;
class QTemporaryDir;
class QWidget;

// What the program makes of a copy of its data file.
enum class TsxCopyVerdict
{
  cvLoads,        // the program's own load took every part and year of it
  cvDoesNotLoad,  // the load refused it: the copy is damaged
  cvNewerProgram, // written by a newer program: this one cannot judge it
  cvNoVerdict     // the trial could not start, ended without a word, ran out of time or was cancelled
};

// How a trial ended: a trial without a verdict says why there is none.
enum class TsxTrialEnd
{
  teAnswered,   // it told its verdict
  teNoAnswer,   // it ended without telling one (it crashed or was killed)
  teOutOfTime,  // it ran past its time limit and was stopped
  teCancelled,  // the user cancelled it
  teNotStarted  // it could not start (no folder or copy for it, no program)
};

struct TsxTrialOutcome
{
  TsxCopyVerdict Verdict = TsxCopyVerdict::cvNoVerdict;
  TsxTrialEnd End = TsxTrialEnd::teNotStarted;
};

// The verdict as a function of the copy's path.
using TsxCopyVerdictFunc = std::function<TsxCopyVerdict(const QString& AFile)>;

namespace sxCopyTrial {

// The argument that makes the program the trial of the file that follows it.
inline const QString cArgument = QStringLiteral("--trial-load");
// The name a trial's folder starts with; such a folder is never the user's.
inline const QString cHomePrefix = QStringLiteral(".~tlratrial-");

// The program's arguments name a trial: the file is put into AFile.
bool IsTrial(const QStringList& AArguments, QString& AFile);

// The trial itself, in the started program (after the modules have started): loads the file
// in its folder and tells the verdict on the standard output. Answers the exit code. Nothing
// is written back: the caller ends the process at once.
int Run(const QString& AFile);

// The program that runs the trials (the running program's own file); none is set in a
// program that judges no copy.
void SetProgram(const QString& AProgram);
QString Program();

// How long the trial of a file of this size may take: a 150,000-operation file loads in about
// two seconds; the limit leaves the slowest machine ample room and still ends a hung trial.
int TimeLimitMs(qint64 AFileSize);

// Starts AProgram as the trial of a copy of AFile in a new folder under AHomeParent and waits
// for its verdict, at most ATimeLimitMs (0: the limit that fits the file). With AProgress the
// window stays answering while it waits: a box says what is going on and can cancel the trial.
TsxCopyVerdict Judge(const QString& AProgram, const QString& AFile, const QString& AHomeParent, int ATimeLimitMs = 0,
                     QWidget* AProgress = nullptr);
// The same, with how the trial ended.
TsxTrialOutcome Try(const QString& AProgram, const QString& AFile, const QString& AHomeParent, int ATimeLimitMs = 0,
                    QWidget* AProgress = nullptr);

// The trial of a copy by the program set, in a folder beside the data file, with the progress
// box over AParent. No program set: a trial that could not start.
TsxTrialOutcome TryShowingProgress(const QString& AFile, QWidget* AParent);

// The copy's header names a program of a newer major version than this one: the answer of a
// trial, read from the start of the file alone. False when the header says otherwise or cannot
// be read so (a trial decides then).
bool WrittenByNewerProgram(const QString& AFile);

// Removes the folders trials cut short left in AFolder; the folders of trials running in this
// program stay.
void RemoveLeftoverHomes(const QString& AFolder);

} // namespace sxCopyTrial

// One trial run in the background on the thread that starts it: OnVerdict is called once, from
// the event loop, when the verdict is out (or none came). Freeing the run ends the trial and
// removes its folder.
class TsxCopyTrialRun : public QObject
{
public:
  TsxCopyTrialRun(const QString& AProgram, const QString& AFile, const QString& AHomeParent, int ATimeLimitMs = 0);
  ~TsxCopyTrialRun() override;
  TsxCopyTrialRun(const TsxCopyTrialRun&) = delete;
  TsxCopyTrialRun& operator=(const TsxCopyTrialRun&) = delete;

  const QString& File() const { return FFile; }
  void SetOnVerdict(std::function<void(TsxCopyVerdict)> AEvent) { FOnVerdict = std::move(AEvent); }
  // Starts the trial; false when it could not (no folder, no copy, no program): no verdict then,
  // and OnVerdict is not called.
  bool Start();
  // Waits for the verdict without an event loop (the trial must have started); OnVerdict is
  // not called.
  TsxCopyVerdict Wait();
  // The trial ends now without a verdict (OnVerdict is called with none).
  void Cancel();
  // How the trial ended (teNotStarted until it has).
  TsxTrialEnd End() const { return FEnd; }

private:
  // AFinished: the process ended by itself; else it is stopped, and AWhy says why.
  void Finish(bool AFinished, TsxTrialEnd AWhy = TsxTrialEnd::teNoAnswer);
  // The trial's folder goes (no longer one of a running trial).
  void ReleaseHome();

  QString FProgram;
  QString FFile;
  QString FHomeParent;
  int FTimeLimitMs;
  std::unique_ptr<QTemporaryDir> FHome;
  std::unique_ptr<QProcess> FProcess;
  QTimer FLimit;
  std::function<void(TsxCopyVerdict)> FOnVerdict;
  bool FDone = false;
  TsxCopyVerdict FVerdict = TsxCopyVerdict::cvNoVerdict;
  TsxTrialEnd FEnd = TsxTrialEnd::teNotStarted;
};
