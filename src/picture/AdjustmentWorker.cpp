/*
 * Runs picture adjustments on one background thread, with one waiting slot and one finished slot,
 * both guarded by FLock. Request overwrites the waiting slot. Run moves the request out and sets
 * FRunning, computes outside the lock, then stores the result and calls FReady. Take empties the
 * finished slot and marks the result Newest only when nothing waits or runs behind it. FChanged
 * wakes both the worker and WaitUntilFinished.
 */
#include "picture/AdjustmentWorker.h"

TAdjustmentWorker::TAdjustmentWorker(std::function<void()> ready)
    : FReady(std::move(ready)), FThread([this] { Run(); }) {}

TAdjustmentWorker::~TAdjustmentWorker() {
  {
    const std::lock_guard lock(FLock);
    FStopping = true;
    // The waiting request is dropped and a running one finishes; Run then returns at its next
    // check of FStopping, and join waits for that.
    FWaiting.reset();
  }
  FChanged.notify_all();
  FThread.join();
}

void TAdjustmentWorker::Request(std::shared_ptr<const TFastDIB> source,
                                const TAdjustments& settings, uint64_t ticket) {
  {
    const std::lock_guard lock(FLock);
    FWaiting = TRequest{std::move(source), settings, ticket};
  }
  FChanged.notify_all();
}

std::optional<TAdjustmentWorker::TResult> TAdjustmentWorker::Take() {
  const std::lock_guard lock(FLock);
  std::optional<TResult> result = std::move(FFinished);
  FFinished.reset();
  if (result) result->Newest = !FWaiting && !FRunning;
  return result;
}

void TAdjustmentWorker::WaitUntilFinished() {
  std::unique_lock lock(FLock);
  FChanged.wait(lock, [this] { return !FWaiting && !FRunning; });
}

bool TAdjustmentWorker::Busy() const {
  const std::lock_guard lock(FLock);
  return FWaiting || FRunning;
}

void TAdjustmentWorker::Run() {
  for (;;) {
    TRequest request;
    {
      std::unique_lock lock(FLock);
      FChanged.wait(lock, [this] { return FStopping || FWaiting; });
      // Stopping wins over a waiting request.
      if (FStopping) return;
      request = std::move(*FWaiting);
      FWaiting.reset();
      FRunning = true;
    }
    TResult result;
    result.Ticket = request.Ticket;
    // The default settings skip the work and leave Picture null with no Error.
    if (!(request.Settings == TAdjustments{})) {  // the defaults leave the source as it is
      try {
        auto picture = std::make_unique<TFastDIB>();
        ApplyAdjustments(*request.Source, *picture, request.Settings);
        result.Picture = std::move(picture);
      } catch (...) {
        // Any exception is kept for whoever takes the result rather than ending the thread.
        result.Error = std::current_exception();
      }
    }
    request.Source.reset();  // a replaced picture is freed as soon as nothing works on it
    {
      const std::lock_guard lock(FLock);
      // Overwrites any result that was not taken yet.
      FFinished = std::move(result);
      FRunning = false;
    }
    FChanged.notify_all();
    // FReady is called outside the lock, so it may call Take or Busy without deadlocking.
    FReady();
  }
}
