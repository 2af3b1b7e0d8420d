#include "app/sxBackgroundSave.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxErrorTexts.h"

#include <QScopedValueRollback>
#include <atomic>
#include <system_error>
#include <utility>

namespace {

std::atomic<int>& threadRefusal()
{
  static std::atomic<int> code{0};
  return code;
}

} // namespace

TsxBackgroundSave::TsxBackgroundSave() = default;

TsxBackgroundSave::~TsxBackgroundSave()
{
  // The queued end goes with the receiver.
  if (FThread.joinable())
    FThread.join();
}

void TsxBackgroundSave::SetThreadRefusalForTests(int ACode)
{
  threadRefusal() = ACode;
}

void TsxBackgroundSave::MakeSteps(std::vector<TsxStep>& ASteps)
{
  for (TsxStep& step : ASteps) {
    try {
      step();
    } catch (...) {
      FFailure = std::current_exception();
      break;
    }
    // What the step held goes as soon as it is written.
    step = nullptr;
    ++FDone;
  }
  ASteps.clear();
}

void TsxBackgroundSave::Start(std::vector<TsxStep> ASteps, TsxEnd AEnd)
{
  Finish();
  FEnd = std::move(AEnd);
  FDone = 0;
  FFailure = nullptr;
  const std::uint64_t save = ++FSave;
  // The steps stay the caller's until the thread runs: a thread the system refuses (or no
  // memory even to hand them over) leaves them to be made here.
  std::shared_ptr<std::vector<TsxStep>> steps;
  try {
    steps = std::make_shared<std::vector<TsxStep>>(std::move(ASteps));
    if (const int refusal = threadRefusal())
      throw std::system_error(refusal, std::generic_category());
    FThread = std::thread([this, save, steps]() mutable {
      MakeSteps(*steps);
      steps.reset();
      QMetaObject::invokeMethod(&FReceiver, [this, save] { Ended(save); }, Qt::QueuedConnection);
    });
  } catch (const std::exception& E) {
    // No thread: the save is made where it stands, as a save of the window's thread always
    // was, and nothing counts as in flight.
    const int code = [&E] {
      if (const auto* system = dynamic_cast<const std::system_error*>(&E))
        return system->code().value();
      return static_cast<int>(ENOMEM);
    }();
    sxNotificator::LogEvent(QStringLiteral("Save thread not started (%1: %2), saving on the window's thread")
                              .arg(code)
                              .arg(sxErrorTexts::SystemErrorText(code)));
    MakeSteps(steps ? *steps : ASteps);
    steps.reset();
    ApplyEnd();
    return;
  }
  FWriting = true;
}

void TsxBackgroundSave::Ended(std::uint64_t ASave)
{
  if (ASave == FSave)
    Finish();
}

void TsxBackgroundSave::Finish()
{
  if (!FWriting)
    return;
  FThread.join();
  ApplyEnd();
}

void TsxBackgroundSave::ApplyEnd()
{
  // Idle before the end is applied: whatever the end shows or starts meets no save in flight.
  FWriting = false;
  const std::size_t done = FDone;
  const std::exception_ptr failure = std::exchange(FFailure, nullptr);
  const TsxEnd end = std::exchange(FEnd, nullptr);
  if (end)
    end(done, failure);
}

void TsxSaveTurns::Start(TsxStep AStep, TsxFinish AFinish)
{
  Finish();
  FStep = std::move(AStep);
  FFinish = std::move(AFinish);
  ++FTurns;
  Post();
}

void TsxSaveTurns::Post()
{
  QMetaObject::invokeMethod(&FReceiver, [this, turns = FTurns] { Turn(turns); }, Qt::QueuedConnection);
}

void TsxSaveTurns::Turn(std::uint64_t ATurns)
{
  if (ATurns != FTurns || !Pending())
    return;
  if (FStep) {
    // the next step, or the finish in a turn of its own
    MakeStep();
    Post();
    return;
  }
  RunFinish();
}

bool TsxSaveTurns::MakeStep()
{
  bool done = true;
  {
    const QScopedValueRollback<bool> making(FMaking, true);
    try {
      done = FStep();
    } catch (const EsxException&) {
      // the system's own failures are logged where raised
    } catch (...) {
      sxNotificator::LogCurrentException(QStringLiteral("Save step failed: "));
    }
  }
  // the finish reads again what the steps did not
  if (done)
    FStep = nullptr;
  return !done;
}

void TsxSaveTurns::Finish()
{
  // A step's own work may pass the gate (a past year read before the data are printed): the
  // turns are that step's, and go on from it.
  if (!Pending() || FMaking)
    return;
  while (FStep && MakeStep()) {
  }
  RunFinish();
}

void TsxSaveTurns::RunFinish()
{
  FStep = nullptr;
  const TsxFinish finish = std::exchange(FFinish, nullptr);
  ++FTurns;
  finish();
}

void TsxSaveTurns::Drop()
{
  // Idle before what the turns hold goes: whatever its end runs meets no turns pending.
  const TsxStep step = std::exchange(FStep, nullptr);
  const TsxFinish finish = std::exchange(FFinish, nullptr);
  ++FTurns;
}

TsxCtrlSTurn CtrlSNextTurn(const TsxCtrlSState& AState)
{
  if (!AState.SlicesTaken)
    return TsxCtrlSTurn::ctSlice;
  if (!AState.Confirmed)
    return TsxCtrlSTurn::ctConfirm;
  if (AState.StampMoved)
    return TsxCtrlSTurn::ctPrintAgain;
  if (AState.Made < AState.Pieces)
    return TsxCtrlSTurn::ctPiece;
  return TsxCtrlSTurn::ctWrite;
}
