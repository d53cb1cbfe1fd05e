#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "base/AppError.h"

// One thread that runs scanner work, one job at a time, while the caller's thread stays free:
// a window keeps painting and can ask a job to stop. A scanner driver may never return from a
// call (a network scanner that stopped answering, a driver that deadlocks); a job that does not
// end within a grace after it was asked to stop is left behind on its thread, the caller gets
// an error at once, and the thread counts as not responding until the job returns.

// How far a scan has come.
struct TScanProgress {
  int Frame = 0;               // 0-based; a three-pass colour scan has three
  int Frames = 1;              // frames expected so far
  int64_t Bytes = 0;           // bytes of this frame received
  int64_t ExpectedBytes = -1;  // bytes this frame announced; -1 when unknown (a hand scanner)
};

// Called on the waiting thread with each progress report and about every 30 ms in between (a
// window runs its events here). Returning false asks the job to stop; it is still called while
// the job winds down, and its answer then no longer counts.
using TScanProgressFn = std::function<bool(const TScanProgress&)>;

// How a caller waits for its job.
struct TScanWait {
  TScanProgressFn Progress;
  // A job still running this long after it started is asked to stop.
  std::chrono::milliseconds TimeLimit = std::chrono::minutes(1);
  // A job that has not ended this long after it was asked to stop is left behind.
  std::chrono::milliseconds StopGrace = std::chrono::seconds(5);
};

// What a job sees on the scanner thread.
class TScanJobControl {
 public:
  virtual ~TScanJobControl() = default;
  // True once the caller asked to stop or the time limit passed: the job should end soon.
  virtual bool StopRequested() const = 0;
  // Hands a progress report to the waiting thread.
  virtual void Report(const TScanProgress& progress) = 0;
};

// A job: true when it did its work, false when it stopped early without a result.
using TScanJob = std::function<bool(TScanJobControl&)>;

enum class TScanJobEnd {
  Done,       // the job did its work
  Cancelled,  // the caller asked to stop (a job still queued never runs), or the job stopped
  TimedOut,   // the time limit passed before the job ended
};

// The scanner thread is stuck in a job that was left behind.
class EScannerNotResponding : public EAppError {
 public:
  using EAppError::EAppError;
};

class TScannerThread {
 public:
  TScannerThread();
  // Joins an idle thread. A thread still inside a job is detached, never waited for: the
  // job may never return.
  ~TScannerThread();
  TScannerThread(const TScannerThread&) = delete;
  TScannerThread& operator=(const TScannerThread&) = delete;

  // Runs the job on the thread and waits for it on the calling thread. A job's exception is
  // raised here, unless the caller asked to stop or the time limit passed first. A job that
  // has not ended within the stop grace raises EScannerNotResponding and is left behind, and
  // so does every call while an earlier job is left behind.
  TScanJobEnd Run(TScanJob job, const TScanWait& wait);

  // Queues a job that nobody waits for; its time limit and grace count as for Run, so a job
  // stuck past them makes the thread not responding. False when the thread is not responding
  // (the job is then dropped).
  bool Post(TScanJob job, std::chrono::milliseconds timeLimit, std::chrono::milliseconds stopGrace);

  // False while a job is running past its stop request (or its time limit) by more than its
  // grace; true again once it returns.
  bool Responding() const;

 private:
  struct TJob;
  struct TShared;
  std::shared_ptr<TShared> FShared;
  std::thread FThread;
};

// The thread that owns the scanner interface for the whole run: every call into it, from
// starting it to ending it, is made there.
TScannerThread& ScannerThread();
