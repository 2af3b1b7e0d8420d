#pragma once
// The writes of a save made on a thread of their own, so that the window answers while the
// data file is printed, encoded and written. Each step prints a document that nothing changes
// until the save's end is applied (every change of it passes Finish first), and reads nothing
// else the window's thread uses. The end is handed back to the window's thread as
// a queued call, and only there is it applied, in the order the saves began:
//   idle     -> Start, its thread running -> writing
//   idle     -> Start, no thread to be had (the system's limit of threads, no memory for one):
//               the steps made there and then, on the caller's thread, their end applied
//               before Start returns -> idle
//   writing  -> the queued end, or Finish (the gate every other write passes first) -> idle,
//               the end applied once.
// Finish waits for the thread without serving any event: nothing runs in between.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TsxBackgroundSave
{
public:
  // One write; raises on failure.
  using TsxStep = std::function<void()>;
  // The end as the window's thread applies it: how many steps went through, and the failure
  // of the step after them (null when every step did). The steps after a failed one are not
  // made.
  using TsxEnd = std::function<void(std::size_t ADone, std::exception_ptr AFailure)>;

  TsxBackgroundSave();
  // Waits for a thread still writing; its end is no longer applied (the owner finishes first).
  ~TsxBackgroundSave();
  TsxBackgroundSave(const TsxBackgroundSave&) = delete;
  TsxBackgroundSave& operator=(const TsxBackgroundSave&) = delete;

  // A save's thread runs and its end is not applied yet.
  bool Writing() const { return FWriting; }
  // Starts the steps on the thread; a save still writing is finished first. When no thread
  // can be started, the steps are made here and their end applied before this returns.
  void Start(std::vector<TsxStep> ASteps, TsxEnd AEnd);
  // The gate: the save still writing, if any, is waited for (blocking, no event served) and
  // its end applied here; nothing when idle.
  void Finish();

  // Tests: the error code (errno) with which the system refuses the next threads, as it does
  // at its limit of threads (EAGAIN) or without memory for a thread's stack (ENOMEM); 0 starts
  // them again.
  static void SetThreadRefusalForTests(int ACode);

private:
  // The thread's end, queued to the window's thread.
  void Ended(std::uint64_t ASave);
  // Makes the steps on the calling thread, as far as they go.
  void MakeSteps(std::vector<TsxStep>& ASteps);
  // Applies the end of the save made last (its thread, if any, joined).
  void ApplyEnd();

  QObject FReceiver;
  std::thread FThread;
  TsxEnd FEnd;
  bool FWriting = false;
  // the number of the save begun last: a queued end of an earlier one changes nothing
  std::uint64_t FSave = 0;
  // written by the thread, read after it was joined
  std::size_t FDone = 0;
  std::exception_ptr FFailure;
};

// The window's part of a save spread over turns of the event loop, each turn posted behind
// what came meanwhile (a timer, the user's input), so that no turn keeps the window long:
//   idle      -> Start -> stepping (the first step posted)
//   stepping  -> a step a turn until one answers true (or raises: the finish then does what
//                the steps left) -> the finish, in a turn of its own -> idle
//   stepping  -> Finish (the gate every other use of the data passes first): the steps left
//                and the finish made there and then -> idle (nothing when a step's own work
//                calls it)
// The finish runs once and is made idle: whatever it starts meets no turns pending. It must
// not raise (a failure of the save is told from inside it).
class TsxSaveTurns
{
public:
  // One short piece of the work; true once there is none left.
  using TsxStep = std::function<bool()>;
  using TsxFinish = std::function<void()>;

  TsxSaveTurns() = default;
  TsxSaveTurns(const TsxSaveTurns&) = delete;
  TsxSaveTurns& operator=(const TsxSaveTurns&) = delete;

  // Steps or the finish are still to come.
  bool Pending() const { return static_cast<bool>(FFinish); }
  // Pending turns are finished first.
  void Start(TsxStep AStep, TsxFinish AFinish);
  // The gate: the steps left and the finish made now; nothing when idle.
  void Finish();
  // The turns left go without being made (their owner ends).
  void Drop();

private:
  void Post();
  void Turn(std::uint64_t ATurns);
  // Makes one step; false once none is left (the step answered true or raised).
  bool MakeStep();
  void RunFinish();

  QObject FReceiver;
  TsxStep FStep;
  TsxFinish FFinish;
  // the number of the turns started last: a posted turn of earlier ones changes nothing
  std::uint64_t FTurns = 0;
  // a step is being made
  bool FMaking = false;
};

// What the next turn of a Ctrl+S makes, after the key: the operations of the year copied a
// slice a turn; the copy confirmed (the finish's first turn: the data's stamp is read there);
// the save's pieces into the cache, a turn each; then the writes begun, or, when a piece was
// not made (it failed, or the turns were cut short) or the data changed since the first
// turn, everything put into the cache again, at once, before the writes.
enum class TsxCtrlSTurn
{
  ctSlice,
  ctConfirm,
  ctPiece,
  ctWrite,
  ctPrintAgain,
};

struct TsxCtrlSState
{
  bool SlicesTaken = false;
  bool Confirmed = false;
  std::size_t Made = 0;
  std::size_t Pieces = 0;
  bool StampMoved = false;
};

TsxCtrlSTurn CtrlSNextTurn(const TsxCtrlSState& AState);
