#include "app/sxBackgroundSave.h"


#include <utility>

TsxBackgroundSave::TsxBackgroundSave() = default;

TsxBackgroundSave::~TsxBackgroundSave()
{
  // The queued end goes with the receiver.
  if (FThread.joinable())
    FThread.join();
}

void TsxBackgroundSave::Start(std::vector<TsxStep> ASteps, TsxEnd AEnd)
{
  Finish();
  FEnd = std::move(AEnd);
  FDone = 0;
  FFailure = nullptr;
  FWriting = true;
  const std::uint64_t save = ++FSave;
  FThread = std::thread([this, save, steps = std::move(ASteps)]() mutable {
    for (TsxStep& step : steps) {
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
    steps.clear();
    QMetaObject::invokeMethod(&FReceiver, [this, save] { Ended(save); }, Qt::QueuedConnection);
  });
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
  // Idle before the end is applied: whatever the end shows or starts meets no save in flight.
  FWriting = false;
  const std::size_t done = FDone;
  const std::exception_ptr failure = std::exchange(FFailure, nullptr);
  const TsxEnd end = std::exchange(FEnd, nullptr);
  if (end)
    end(done, failure);
}
