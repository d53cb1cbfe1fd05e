/*
 * Checks the shared pool behind ParallelFor and ParallelBands at several thread counts. Every part
 * runs exactly once, on no more threads than set, and bands tile the range. An exception from a
 * part reaches the caller only after running parts stop, and nested or concurrent submissions all
 * finish. The thread count is global, so each test resets it through a guard.
 */
#include "base/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Restores the default thread count even when an ASSERT leaves the test early.
struct TThreadCountGuard {
  ~TThreadCountGuard() { SetThreadCount(0); }
};

const int kCounts[] = {1, 2, 3, 7};

}  // namespace

TEST(ThreadPool, RunsEveryPartOnceOnSeveralThreads) {
  TThreadCountGuard guard;
  for (const int threads : kCounts) {
    SetThreadCount(threads);
    EXPECT_EQ(ThreadCount(), threads);
    for (const int count : {0, 1, 5, 1000}) {
      // One counter per part, atomic because parts run concurrently; count 0 checks that an empty
      // job calls nothing.
      std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
      std::mutex m;
      std::set<std::thread::id> ids;
      ParallelFor(count, [&](int i) {
        runs[static_cast<size_t>(i)].fetch_add(1);
        // Long enough parts that the workers get to take some.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::lock_guard lock(m);
        ids.insert(std::this_thread::get_id());
      });
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1)
            << threads << " threads, " << count << " parts, part " << i;
      // The pool may use fewer threads than set, but never more.
      EXPECT_LE(ids.size(), static_cast<size_t>(threads)) << threads << " threads, " << count;
      if (threads == 1 && count > 0) {
        EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()})
            << "one thread runs everything on the caller";
      }
    }
  }
  // A count of 0 restores the default of one thread per processor.
  SetThreadCount(0);
  EXPECT_EQ(ThreadCount(), ProcessorCount());
}

TEST(ThreadPool, BandsCoverTheRangeExactly) {
  TThreadCountGuard guard;
  struct Case {
    const char* name;
    int64_t total;
    int parts;
    int64_t minSize;
    size_t wantBands;
  };
  // Worked case: 100 items in 8 parts with a minimum of 30 make only 3 bands, since 4 bands would
  // need 120; 10 items, below the minimum, still make one band, and 0 items make none.
  const Case cases[] = {
      {"even", 100, 4, 1, 4},
      {"uneven", 103, 7, 1, 7},
      {"held by the minimum", 100, 8, 30, 3},
      {"less than the minimum", 10, 8, 30, 1},
      {"empty", 0, 4, 1, 0},
      {"one part", 50, 1, 1, 1},
  };
  SetThreadCount(3);
  for (const auto& c : cases) {
    std::mutex m;
    std::vector<std::pair<int64_t, int64_t>> bands;
    ParallelBands(c.total, c.parts, c.minSize, [&](int64_t begin, int64_t end) {
      std::lock_guard lock(m);
      bands.emplace_back(begin, end);
    });
    std::sort(bands.begin(), bands.end());
    ASSERT_EQ(bands.size(), c.wantBands) << c.name;
    int64_t next = 0;
    for (const auto& [begin, end] : bands) {
      EXPECT_EQ(begin, next) << c.name;
      // A band may fall short of minSize only when the whole range does, hence the min with total.
      EXPECT_GE(end - begin, std::min(c.minSize, c.total)) << c.name;
      next = end;
    }
    if (!bands.empty()) {
      EXPECT_EQ(next, c.total) << c.name;
    }
  }
}

TEST(ThreadPool, AnExceptionReachesTheCallerAfterEveryStartedPart) {
  TThreadCountGuard guard;
  for (const int threads : kCounts) {
    SetThreadCount(threads);
    std::atomic<int> running{0}, started{0};
    const auto call = [&] {
      ParallelFor(64, [&](int i) {
        ++started;
        ++running;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --running;
        // Part 3 throws after its sleep. Parts already running finish, so running is back to 0
        // when the throw reaches the caller, and some of the 64 never start.
        if (i == 3) throw std::runtime_error("part 3");
      });
    };
    EXPECT_THROW(call(), std::runtime_error) << threads << " threads";
    EXPECT_EQ(running.load(), 0) << threads << " threads: nothing left running";
    EXPECT_LT(started.load(), 64) << threads << " threads: parts not yet started are skipped";
    // The pool still works afterwards.
    std::atomic<int> sum{0};
    // A fresh job after the failure shows the pool is still usable: 0 + 1 + ... + 9 = 45.
    ParallelFor(10, [&](int i) { sum += i; });
    EXPECT_EQ(sum.load(), 45) << threads << " threads";
  }
}

TEST(ThreadPool, JobsSubmittedFromInsideTasksAndFromSeveralThreadsFinish) {
  TThreadCountGuard guard;
  for (const int threads : kCounts) {
    SetThreadCount(threads);
    // Three levels of nesting, every part of every level taking the pool's threads.
    std::atomic<int> leaves{0};
    ParallelFor(4, [&](int) {
      ParallelFor(5, [&](int) {
        ParallelFor(6, [&](int) {
          std::this_thread::sleep_for(std::chrono::microseconds(20));
          ++leaves;
        });
      });
    });
    EXPECT_EQ(leaves.load(), 4 * 5 * 6) << threads << " threads, nested";

    // A job submitted from inside a part runs inline: every nested part on the thread of the
    // part that submitted it, the pool's other threads left to their own parts.
    for (const int outer : {1, 3}) {
      std::atomic<int> nested{0}, elsewhere{0};
      ParallelFor(outer, [&](int) {
        const std::thread::id self = std::this_thread::get_id();
        ParallelFor(12, [&](int) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          ++nested;
          if (std::this_thread::get_id() != self) ++elsewhere;
        });
      });
      EXPECT_EQ(nested.load(), outer * 12) << threads << " threads, " << outer << " outer parts";
      EXPECT_EQ(elsewhere.load(), 0)
          << threads << " threads, " << outer << " outer parts: nested parts on other threads";
    }

    // Several submitters at once, each waiting only for its own job.
    std::atomic<int> total{0};
    std::vector<std::thread> submitters;
    // Four plain threads each submit 20 jobs of 8 parts at the same time; the total shows that no
    // part is lost or run twice.
    for (int t = 0; t < 4; ++t)
      submitters.emplace_back([&] {
        for (int round = 0; round < 20; ++round) ParallelFor(8, [&](int) { ++total; });
      });
    for (std::thread& t : submitters) t.join();
    EXPECT_EQ(total.load(), 4 * 20 * 8) << threads << " threads, concurrent submitters";
  }
}
