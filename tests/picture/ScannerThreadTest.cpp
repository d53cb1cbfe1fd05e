// The scanner thread's jobs, waits, stops and jobs left behind, with plain jobs in place of a
// scanner driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "TestSupport.h"
#include "picture/ScannerThread.h"

namespace {

using namespace std::chrono_literals;

// A gate a job waits at until the test opens it, as a driver call that does not return.
struct TGate {
  // Open and Reached are read and written only while Mutex is held, and Changed wakes both the job
  // waiting in Pass and the test waiting in WaitUntilReached.
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Open = false;
  bool Reached = false;

  // Pass sets Reached and notifies before it blocks. A test waiting in WaitUntilReached can then
  // go on while the job stays held until Release sets Open.
  void Pass() {
    std::unique_lock<std::mutex> lock(Mutex);
    Reached = true;
    Changed.notify_all();
    // The predicate form also returns at once if Release already ran, and it sleeps again after a
    // spurious wakeup.
    Changed.wait(lock, [this] { return Open; });
  }
  void WaitUntilReached() {
    std::unique_lock<std::mutex> lock(Mutex);
    Changed.wait(lock, [this] { return Reached; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(Mutex);
    Open = true;
    Changed.notify_all();
  }
};

// The progress callback defaults to an empty function when a test does not pass one.
TScanWait Wait(std::chrono::milliseconds limit, std::chrono::milliseconds grace,
               TScanProgressFn progress = {}) {
  TScanWait wait;
  wait.Progress = std::move(progress);
  wait.TimeLimit = limit;
  wait.StopGrace = grace;
  return wait;
}

// The loop polls every 5 ms up to 2000 times, about ten seconds, and then returns the last answer,
// so a thread that never recovers fails the assertion instead of hanging the test.
bool WaitUntilResponding(const TScannerThread& thread) {
  for (int i = 0; i < 2000 && !thread.Responding(); ++i) std::this_thread::sleep_for(5ms);
  return thread.Responding();
}

}  // namespace

TEST(ScannerThread, ReportsResultsAndFailuresReachTheCaller) {
  TScannerThread thread;
  std::vector<int64_t> seen;
  const auto record = [&](const TScanProgress& p) {
    // Only positive byte counts that differ from the last one are kept, so the check still holds
    // if the same progress reaches the callback more than once.
    if (p.Bytes > 0 && (seen.empty() || seen.back() != p.Bytes)) seen.push_back(p.Bytes);
    return true;
  };
  const auto reporting = [](TScanJobControl& control) {
    for (int64_t bytes : {10, 20, 30}) control.Report(TScanProgress{0, 1, bytes, 30});
    return true;
  };
  // A job that returns true ends as Done.
  EXPECT_EQ(thread.Run(reporting, Wait(10s, 1s, record)), TScanJobEnd::Done);
  EXPECT_EQ(seen, (std::vector<int64_t>{10, 20, 30})) << "every report, in order";

  // The job's EAppError must come out of Run in the calling thread with its message unchanged.
  const auto failing = [](TScanJobControl&) -> bool { throw EAppError("Scanner error: jammed"); };
  try {
    thread.Run(failing, Wait(10s, 1s));
    ADD_FAILURE() << "the job's failure";
  } catch (const EAppError& e) {
    EXPECT_EQ(e.Message(), u"Scanner error: jammed");
  }
  // A job that returns false ends as Cancelled, even though no caller asked it to stop.
  EXPECT_EQ(thread.Run([](TScanJobControl&) { return false; }, Wait(10s, 1s)),
            TScanJobEnd::Cancelled)
      << "a job that stopped on its own";
}

TEST(ScannerThread, StopsAndTimeLimitsEndJobs) {
  TScannerThread thread;
  // A job that works until it is asked to stop.
  const auto untilStopped = [](TScanJobControl& control) {
    while (!control.StopRequested()) std::this_thread::sleep_for(1ms);
    return false;
  };
  int calls = 0;
  // The job never reports, so every call to this callback comes from Run itself. The second call
  // returns false, which asks the job to stop, and the job's false return then ends the run as
  // Cancelled.
  EXPECT_EQ(
      thread.Run(untilStopped, Wait(10s, 5s, [&](const TScanProgress&) { return ++calls < 2; })),
      TScanJobEnd::Cancelled);
  EXPECT_GE(calls, 2);
  // With a 100 ms limit the job is asked to stop, and it returns well within the 5 s grace, so the
  // run ends as TimedOut.
  EXPECT_EQ(thread.Run(untilStopped, Wait(100ms, 5s)), TScanJobEnd::TimedOut);
  // A failure that follows from the time limit is the time limit.
  const auto failsWhenStopped = [](TScanJobControl& control) -> bool {
    while (!control.StopRequested()) std::this_thread::sleep_for(1ms);
    throw EAppError("Scanned picture is incomplete");
  };
  // The exception thrown after the time-limit stop is reported as TimedOut rather than rethrown.
  EXPECT_EQ(thread.Run(failsWhenStopped, Wait(100ms, 5s)), TScanJobEnd::TimedOut);
  EXPECT_TRUE(thread.Responding());
}

TEST(ScannerThread, AQueuedJobThatIsCancelledNeverRuns) {
  TScannerThread thread;
  auto gate = std::make_shared<TGate>();
  // Post queues the job without waiting for it, and true means it was accepted. The gate then
  // holds the thread busy so the next job has to wait in the queue.
  ASSERT_TRUE(thread.Post(
      [gate](TScanJobControl&) {
        gate->Pass();
        return true;
      },
      10s, 10s));
  // The test waits until the first job is running, so the job passed to Run below is certainly
  // still queued.
  gate->WaitUntilReached();
  std::atomic<bool> ran{false};
  // The callback returns false on its first call, so the caller cancels while this job has not
  // started.
  EXPECT_EQ(thread.Run(
                [&](TScanJobControl&) {
                  ran = true;
                  return true;
                },
                Wait(10s, 1s, [](const TScanProgress&) { return false; })),
            TScanJobEnd::Cancelled);
  // Once the first job is released, the later Done shows the thread has gone on to the jobs queued
  // after it.
  gate->Release();
  EXPECT_EQ(thread.Run([](TScanJobControl&) { return true; }, Wait(10s, 1s)), TScanJobEnd::Done);
  EXPECT_FALSE(ran) << "the cancelled job was dropped from the queue";
}

TEST(ScannerThread, AJobThatDoesNotStopIsLeftBehindUntilItReturns) {
  TScannerThread thread;
  auto gate = std::make_shared<TGate>();
  // The job never checks StopRequested, so only Release can end it.
  const auto hanging = [gate](TScanJobControl&) {
    gate->Pass();
    return true;
  };
  const auto started = std::chrono::steady_clock::now();
  try {
    // The stop is requested at once, and after the 200 ms grace Run gives up and throws instead of
    // waiting for the job.
    thread.Run(hanging, Wait(10s, 200ms, [](const TScanProgress&) { return false; }));
    ADD_FAILURE() << "a job that does not stop";
  } catch (const EScannerNotResponding& e) {
    // The grace appears in the message in seconds: 200 ms is shown as 0.2.
    EXPECT_EQ(e.Message(),
              u"The scanner did not stop within 0.2 seconds and has been left behind. Reconnect "
              u"the scanner (or restart the program) before using it again.");
  }
  // The 5 s bound is far above the 200 ms grace, so it only fails if Run waited for the job
  // itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_FALSE(thread.Responding());
  // While the job is left behind, Run throws at once and Post refuses new work.
  EXPECT_THROW(thread.Run([](TScanJobControl&) { return true; }, Wait(10s, 1s)),
               EScannerNotResponding);
  EXPECT_FALSE(thread.Post([](TScanJobControl&) { return true; }, 10s, 1s));

  // A job past its time limit and grace counts as stuck even without a waiting caller.
  gate->Release();
  // Once the hung job returns, the thread responds again.
  ASSERT_TRUE(WaitUntilResponding(thread));
  auto second = std::make_shared<TGate>();
  // Here the limit is 50 ms and the grace 50 ms, and no caller waits on the job.
  ASSERT_TRUE(thread.Post(
      [second](TScanJobControl&) {
        second->Pass();
        return true;
      },
      50ms, 50ms));
  second->WaitUntilReached();
  // 150 ms is past the 50 + 50 ms, so the running job counts as stuck.
  std::this_thread::sleep_for(150ms);
  EXPECT_FALSE(thread.Responding());
  second->Release();
  ASSERT_TRUE(WaitUntilResponding(thread));
  // After the stuck job returns, the thread takes jobs normally again.
  EXPECT_EQ(thread.Run([](TScanJobControl&) { return true; }, Wait(10s, 1s)), TScanJobEnd::Done);
}

TEST(ScannerThread, EndingDoesNotWaitForAJobThatHangs) {
  auto gate = std::make_shared<TGate>();
  // The thread is held in a unique_ptr so its destructor can be run and timed in the middle of the
  // test.
  auto thread = std::make_unique<TScannerThread>();
  ASSERT_TRUE(thread->Post(
      [gate](TScanJobControl&) {
        gate->Pass();
        return true;
      },
      10s, 10s));
  gate->WaitUntilReached();
  const auto started = std::chrono::steady_clock::now();
  thread.reset();  // the thread is left to its job
  // The job would wait up to its 10 s limit, yet the destructor returns within a second.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  // The job holds its own shared_ptr copy of the gate, so the gate stays alive for the job after
  // this test ends.
  gate->Release();  // the job returns; the thread sees it is to end and ends
}
