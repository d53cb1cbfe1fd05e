/*
 * Runs scanner jobs one at a time on a single worker thread that shares a TShared block (mutex,
 * condition variable, queue, current job) with every caller. Run and Post build a TJob, push it on
 * the queue and notify; the worker pops it, runs its function outside the lock with a TControl for
 * stop checks and progress reports, then records the outcome and notifies again. Run waits in
 * ticks, hands queued reports to the caller's progress function without the lock, turns a false
 * answer into a stop request, and raises EScannerNotResponding when a job outlives its stop
 * deadline plus grace. A job counts as stuck only while Running, so the thread responds again once
 * it returns.
 */
#include "picture/ScannerThread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting caller gets its progress call when no report arrives.
constexpr auto kWaitTick = std::chrono::milliseconds(30);
// Reports kept for a caller that is slow to take them; past this only the latest counts.
constexpr size_t kMostReports = 64;

// Raised when an earlier job is already stuck, before a new job is queued or while a queued one
// waits behind it.
[[noreturn]] void FailStuck() {
  throw EScannerNotResponding(QStringLiteral(
      "The scanner is not responding. Reconnect the scanner (or restart the program) before "
      "using it again."));
}

// Raised when the caller's own job passes its deadline plus grace; the grace is shown in seconds,
// so 5000 ms reads as 5.
[[noreturn]] void FailLeftBehind(std::chrono::milliseconds grace) {
  throw EScannerNotResponding(
      QStringLiteral("The scanner did not stop within %1 seconds and has been left behind. "
                     "Reconnect the scanner (or restart the program) before using it again.")
          .arg(static_cast<double>(grace.count()) / 1000.0));
}

}  // namespace

// One queued or running job, held through shared_ptr by both the worker and the waiting caller so
// either may let go first.
struct TScannerThread::TJob {
  TScanJob Work;
  Clock::duration TimeLimit;
  Clock::duration StopGrace;

  // Written under the shared mutex.
  enum class TState { Queued, Running, Ended } State = TState::Queued;
  Clock::time_point Started;
  Clock::time_point Ended;
  std::optional<Clock::time_point> StopAsked;
  bool Completed = false;
  std::exception_ptr Error;
  std::deque<TScanProgress> Reports;

  // Read by the job without the mutex.
  std::atomic<bool> Stop{false};

  // Measured from Started, which the worker sets only when the job begins running, so time spent
  // queued does not count.
  bool TimeLimitPassed(Clock::time_point now) const { return now - Started >= TimeLimit; }

  // When the job counts as asked to stop: by its caller, or by its time limit.
  Clock::time_point StopDeadline() const {
    // Example: started at 0 s with a 60 s limit and stop asked at 10 s gives a deadline of 10 s;
    // with no request it stays at 60 s.
    const Clock::time_point byLimit = Started + TimeLimit;
    return StopAsked ? std::min(*StopAsked, byLimit) : byLimit;
  }

  // A queued or ended job is never stuck; with a 5 s grace the job above becomes stuck at 15 s.
  bool Stuck(Clock::time_point now) const {
    return State == TState::Running && now >= StopDeadline() + StopGrace;
  }
};

struct TScannerThread::TShared {
  std::mutex Mutex;
  std::condition_variable Changed;  // a job queued, reported or ended; the thread asked to quit
  std::deque<std::shared_ptr<TJob>> Queue;
  // The job the worker is inside, set and cleared under the mutex; later callers check it to fail
  // while a job is stuck.
  std::shared_ptr<TJob> Current;
  bool Quit = false;

  bool CurrentStuck(Clock::time_point now) const { return Current && Current->Stuck(now); }

  // Removes a job that was never started, so a job whose waiter left never runs.
  void Dequeue(const std::shared_ptr<TJob>& job) {
    Queue.erase(std::remove(Queue.begin(), Queue.end(), job), Queue.end());
  }
};

namespace {

// The job's view of the shared state: the stop flag and deadline are read without the lock, while
// reports go into the job's deque under the shared mutex.
class TControl : public TScanJobControl {
 public:
  TControl(std::mutex& mutex, std::condition_variable& changed, std::atomic<bool>& stop,
           Clock::time_point deadline, std::deque<TScanProgress>& reports)
      : FMutex(mutex), FChanged(changed), FStop(stop), FDeadline(deadline), FReports(reports) {}

  // Checks the clock itself, so a job polling this stops at its time limit even when no waiter
  // sets the flag, as for Post jobs.
  bool StopRequested() const override { return FStop.load() || Clock::now() >= FDeadline; }

  void Report(const TScanProgress& progress) override {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      // Once 64 reports wait, each new one overwrites the last, so a caller that falls behind
      // still sees the newest progress.
      if (FReports.size() < kMostReports)
        FReports.push_back(progress);
      else
        FReports.back() = progress;
    }
    FChanged.notify_all();
  }

 private:
  std::mutex& FMutex;
  std::condition_variable& FChanged;
  std::atomic<bool>& FStop;
  Clock::time_point FDeadline;
  std::deque<TScanProgress>& FReports;
};

}  // namespace

TScannerThread::TScannerThread() : FShared(std::make_shared<TShared>()) {
  // The thread holds the shared state itself, so a detached thread never outlives it.
  FThread = std::thread([shared = FShared] {
    std::unique_lock<std::mutex> lock(shared->Mutex);
    for (;;) {
      // Wakes for a new job or for Quit; queued work is taken before Quit is honoured, though the
      // destructor empties the queue first.
      shared->Changed.wait(lock, [&] { return shared->Quit || !shared->Queue.empty(); });
      // Reached only with Quit set and no work left, ending the thread.
      if (shared->Queue.empty()) return;
      const std::shared_ptr<TJob> job = shared->Queue.front();
      shared->Queue.pop_front();
      job->State = TJob::TState::Running;
      job->Started = Clock::now();
      shared->Current = job;
      // The job runs without the lock so callers can post, wait and poll Responding meanwhile.
      lock.unlock();

      // The deadline is fixed at Started plus TimeLimit; an earlier stop request from the caller
      // arrives through the Stop flag instead.
      TControl control(shared->Mutex, shared->Changed, job->Stop, job->Started + job->TimeLimit,
                       job->Reports);
      bool completed = false;
      std::exception_ptr error;
      try {
        completed = job->Work(control);
      } catch (...) {
        error = std::current_exception();
      }
      job->Work = nullptr;  // its captures go on this thread, before anyone is told

      lock.lock();
      job->Completed = completed;
      job->Error = error;
      job->Ended = Clock::now();
      job->State = TJob::TState::Ended;
      // Clearing Current lets the thread count as responding again before waiters wake.
      shared->Current.reset();
      shared->Changed.notify_all();
    }
  });
}

TScannerThread::~TScannerThread() {
  bool idle = false;
  {
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    FShared->Quit = true;
    FShared->Queue.clear();
    // A thread inside a job may never return, so it is joined only when idle; a detached thread
    // keeps TShared alive through its own copy.
    idle = FShared->Current == nullptr;
  }
  FShared->Changed.notify_all();
  if (idle)
    FThread.join();
  else
    FThread.detach();
}

bool TScannerThread::Responding() const {
  std::lock_guard<std::mutex> lock(FShared->Mutex);
  return !FShared->CurrentStuck(Clock::now());
}

bool TScannerThread::Post(TScanJob work, std::chrono::milliseconds timeLimit,
                          std::chrono::milliseconds stopGrace) {
  auto job = std::make_shared<TJob>();
  job->Work = std::move(work);
  job->TimeLimit = timeLimit;
  job->StopGrace = stopGrace;
  {
    std::lock_guard<std::mutex> lock(FShared->Mutex);
    // Refuses work while a job is stuck, since nobody waits on a posted job to hear of the
    // failure.
    if (FShared->Quit || FShared->CurrentStuck(Clock::now())) return false;
    FShared->Queue.push_back(job);
  }
  FShared->Changed.notify_all();
  return true;
}

TScanJobEnd TScannerThread::Run(TScanJob work, const TScanWait& wait) {
  auto job = std::make_shared<TJob>();
  job->Work = std::move(work);
  job->TimeLimit = wait.TimeLimit;
  job->StopGrace = wait.StopGrace;

  TShared& shared = *FShared;
  std::unique_lock<std::mutex> lock(shared.Mutex);
  // Fails before queueing so the job is not left waiting behind a stuck one.
  if (shared.CurrentStuck(Clock::now())) FailStuck();
  shared.Queue.push_back(job);
  shared.Changed.notify_all();

  // However this wait ends, a job nobody waits for any more is dropped or asked to stop (the
  // lock is held whenever the wait ends).
  struct TLeave {
    TShared& shared;
    std::shared_ptr<TJob>& job;
    // Runs on every way out, including exceptions from the progress function or the fail helpers;
    // the lock is held then, so the queue may be touched.
    ~TLeave() {
      if (job->State == TJob::TState::Queued) shared.Dequeue(job);
      job->Stop = true;
    }
  } leave{shared, job};

  bool callerStopped = false;
  TScanProgress latest;
  for (;;) {
    // The tick bounds how long the caller goes without a progress call, even when no report
    // arrives.
    shared.Changed.wait_for(lock, kWaitTick, [&] {
      return job->State == TJob::TState::Ended || !job->Reports.empty();
    });
    std::deque<TScanProgress> reports;
    // Takes all pending reports at once so the worker can keep reporting while the caller handles
    // these.
    reports.swap(job->Reports);
    const bool ended = job->State == TJob::TState::Ended;

    // The caller's own code runs without the lock: it may take its time.
    lock.unlock();
    // With nothing new, the last report is repeated so the caller still gets its periodic call.
    if (reports.empty() && !ended) reports.push_back(latest);
    try {
      for (const TScanProgress& report : reports) {
        latest = report;
        if (wait.Progress && !wait.Progress(report)) callerStopped = true;
      }
    } catch (...) {
      // Relocked before rethrowing because TLeave and the unique_lock expect the mutex held.
      lock.lock();
      throw;
    }
    lock.lock();

    if (callerStopped && !job->StopAsked) {
      // A job still queued is removed by TLeave and never runs.
      if (job->State == TJob::TState::Queued) return TScanJobEnd::Cancelled;
      job->StopAsked = Clock::now();
      job->Stop = true;
    }
    if (job->State == TJob::TState::Ended) break;
    const Clock::time_point now = Clock::now();
    // The caller's own job is past its deadline plus grace: it is left on the worker, and TLeave
    // sets its stop flag.
    if (job->Stuck(now)) FailLeftBehind(wait.StopGrace);
    // A queued job cannot start behind a stuck one, so the wait would never end.
    if (job->State == TJob::TState::Queued && shared.CurrentStuck(now)) FailStuck();
  }

  if (callerStopped) return TScanJobEnd::Cancelled;
  // Timing out is judged at the moment the job ended, not when the caller woke.
  const bool timedOut = job->TimeLimitPassed(job->Ended);
  if (job->Error) {
    // An error raised after the time limit is taken as the job reacting to the stop and reported
    // as a timeout.
    if (timedOut) return TScanJobEnd::TimedOut;
    std::rethrow_exception(job->Error);
  }
  if (job->Completed) return TScanJobEnd::Done;
  // False from the job means a timeout if the limit had passed, else it stopped on its own or on
  // request.
  return timedOut ? TScanJobEnd::TimedOut : TScanJobEnd::Cancelled;
}

// Built on first use and destroyed at program exit.
TScannerThread& ScannerThread() {
  static TScannerThread thread;
  return thread;
}
