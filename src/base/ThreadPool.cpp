#include "base/ThreadPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Set while this thread runs a part of a job: a ParallelFor called from inside a part runs
// inline there. The job's other threads are busy with its own parts already, and a part
// that waited for a nested job could hold up the job that waits for it.
thread_local bool tInsideTask = false;

struct TInsideTask {
  const bool Was = tInsideTask;
  TInsideTask() { tInsideTask = true; }
  ~TInsideTask() { tInsideTask = Was; }
  TInsideTask(const TInsideTask&) = delete;
  TInsideTask& operator=(const TInsideTask&) = delete;
};

// One ParallelFor call. Parts are claimed through Next; whoever claims a part runs it.
struct TJob {
  const std::function<void(int)>* Task = nullptr;
  int Count = 0;
  std::atomic<int> Next{0};
  std::atomic<int> HelpersLeft{0};  // workers that may still join
  std::atomic<bool> Failed{false};

  std::mutex M;
  std::condition_variable AllDone;
  int Done = 0;    // parts finished or skipped, under M
  int Active = 0;  // workers that took the job: raised under the pool's lock, lowered under M
  std::exception_ptr Error;

  bool HasUnclaimed() const { return Next.load(std::memory_order_relaxed) < Count; }

  // Claims and runs parts until none is left. A worker (not the submitter) leaves the job
  // counted out of Active, under M, as the very last thing it does with it.
  void Work(bool worker) {
    int finished = 0;
    std::exception_ptr error;
    const TInsideTask inside;
    for (int i; (i = Next.fetch_add(1, std::memory_order_relaxed)) < Count;) {
      if (!Failed.load(std::memory_order_relaxed)) {
        try {
          (*Task)(i);
        } catch (...) {
          if (!error) error = std::current_exception();
          Failed.store(true, std::memory_order_relaxed);
        }
      }
      ++finished;
    }
    std::lock_guard lock(M);
    if (error && !Error) Error = error;
    Done += finished;
    if (worker) --Active;
    if (Done == Count && Active == 0) AllDone.notify_all();
  }

  // Every part finished and every worker that took the job gone from it.
  void Wait() {
    std::unique_lock lock(M);
    AllDone.wait(lock, [this] { return Done == Count && Active == 0; });
  }
};

class TPool {
 public:
  ~TPool() {
    {
      std::lock_guard lock(FMutex);
      FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& t : FWorkers) t.join();
  }

  void Run(TJob& job, int helpers) {
    job.HelpersLeft.store(helpers, std::memory_order_relaxed);
    {
      std::lock_guard lock(FMutex);
      while (static_cast<int>(FWorkers.size()) < helpers)
        FWorkers.emplace_back([this] { WorkerLoop(); });
      FQueue.push_back(&job);
    }
    if (helpers == 1)
      FWake.notify_one();
    else
      FWake.notify_all();
    job.Work(false);
    {
      // From here no worker can take the job; Wait() waits for those that did.
      std::lock_guard lock(FMutex);
      const auto it = std::find(FQueue.begin(), FQueue.end(), &job);
      if (it != FQueue.end()) FQueue.erase(it);
    }
    job.Wait();
  }

 private:
  void WorkerLoop() {
    std::unique_lock lock(FMutex);
    for (;;) {
      FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
      if (FStopping) return;
      TJob* job = FQueue.front();
      // A job leaves the queue once it has no part left to claim or no helper place left.
      const bool joins =
          job->HasUnclaimed() && job->HelpersLeft.fetch_sub(1, std::memory_order_relaxed) > 0;
      if (!joins || job->HelpersLeft.load(std::memory_order_relaxed) <= 0) FQueue.pop_front();
      if (!joins) continue;
      {
        std::lock_guard jobLock(job->M);
        ++job->Active;
      }
      lock.unlock();
      job->Work(true);
      lock.lock();
    }
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<TJob*> FQueue;
  std::vector<std::thread> FWorkers;
  bool FStopping = false;
};

TPool& Pool() {
  static TPool pool;
  return pool;
}

std::atomic<int> gThreadCount{0};

}  // namespace

int ProcessorCount() {
  static const int count = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  }();
  return count;
}

int ThreadCount() {
  const int n = gThreadCount.load(std::memory_order_relaxed);
  return n > 0 ? n : ProcessorCount();
}

void SetThreadCount(int count) {
  gThreadCount.store(std::max(0, count), std::memory_order_relaxed);
}

void ParallelFor(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  const int helpers = tInsideTask ? 0 : std::min(ThreadCount(), count) - 1;
  if (helpers <= 0) {
    const TInsideTask inside;
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  TJob job;
  job.Task = &task;
  job.Count = count;
  Pool().Run(job, helpers);
  if (job.Error) std::rethrow_exception(job.Error);
}

void ParallelBands(int64_t total, int parts, int64_t minSize,
                   const std::function<void(int64_t begin, int64_t end)>& band) {
  if (total <= 0) return;
  const int64_t most = std::max<int64_t>(1, total / std::max<int64_t>(1, minSize));
  const int n = static_cast<int>(std::clamp<int64_t>(parts, 1, most));
  ParallelFor(n, [&](int i) { band(total * i / n, total * (i + 1) / n); });
}
