#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "picture/Adjustments.h"

// Adjusts pictures on a thread of its own, so that the window keeps answering while an
// effect is computed. The newest request wins: at most one request waits, and a newer one
// replaces it; a request already running is finished, then the waiting one runs. Each result
// is a new working picture; the source is shared, never written.
class TAdjustmentWorker {
 public:
  struct TResult {
    // The adjusted picture; nullptr with no error for the default settings, which leave the
    // source as it is (the caller shows the source itself, no copy is made).
    std::unique_ptr<TFastDIB> Picture;
    std::exception_ptr Error;  // why it failed
    uint64_t Ticket = 0;       // the request's
    bool Newest = false;       // no request waits or runs behind it
  };

  // ready runs on the worker's thread whenever a result can be taken.
  explicit TAdjustmentWorker(std::function<void()> ready);
  // Finishes the running request; a waiting one is dropped.
  ~TAdjustmentWorker();
  TAdjustmentWorker(const TAdjustmentWorker&) = delete;
  TAdjustmentWorker& operator=(const TAdjustmentWorker&) = delete;

  void Request(std::shared_ptr<const TFastDIB> source, const TAdjustments& settings,
               uint64_t ticket);
  // The latest finished result not taken yet; an older one not taken is dropped with it.
  std::optional<TResult> Take();
  // Blocks until no request waits or runs.
  void WaitUntilFinished();
  // A request waits or runs.
  bool Busy() const;

 private:
  struct TRequest {
    std::shared_ptr<const TFastDIB> Source;
    TAdjustments Settings;
    uint64_t Ticket = 0;
  };
  void Run();

  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::optional<TRequest> FWaiting;
  bool FRunning = false;
  std::optional<TResult> FFinished;
  bool FStopping = false;
  std::function<void()> FReady;
  std::thread FThread;  // last: it starts once the members above exist
};
