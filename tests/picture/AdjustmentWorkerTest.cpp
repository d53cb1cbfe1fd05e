// The adjustment worker: results off the caller's thread, the newest request winning.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include "picture/AdjustmentWorker.h"

namespace {

std::shared_ptr<TFastDIB> RandomPicture(int width, int height) {
  auto picture = std::make_shared<TFastDIB>();
  picture->Allocate(width, height, 24);
  std::mt19937 random(3);
  for (uint32_t i = 0; i < picture->ImageSize(); ++i)
    picture->Pixels[i] = static_cast<uint8_t>(random());
  return picture;
}

bool SameBytes(const TFastDIB& a, const TFastDIB& b) {
  return a.Width() == b.Width() && a.RowCount == b.RowCount && a.ImageSize() == b.ImageSize() &&
         std::memcmp(a.Pixels, b.Pixels, a.ImageSize()) == 0;
}

// Holds the worker in its report of each result until the test lets it go.
struct TGate {
  std::mutex Lock;
  std::condition_variable Changed;
  int Reports = 0;
  bool Open = false;
  void Report() {
    std::unique_lock lock(Lock);
    ++Reports;
    Changed.notify_all();
    Changed.wait(lock, [this] { return Open; });
  }
  void WaitForReports(int count) {
    std::unique_lock lock(Lock);
    Changed.wait(lock, [&] { return Reports >= count; });
  }
  void Release() {
    const std::lock_guard lock(Lock);
    Open = true;
    Changed.notify_all();
  }
};

}  // namespace

TEST(AdjustmentWorker, NewestRequestWinsAndEarlierWaitingOnesAreDropped) {
  const auto source = RandomPicture(64, 48);
  TGate gate;
  TAdjustmentWorker worker([&] { gate.Report(); });
  TAdjustments first;
  first.Invert = true;
  worker.Request(source, first, 1);
  gate.WaitForReports(1);  // the first is done and the worker is held in its report
  TAdjustments last;
  for (int contrast : {300, 350, 400}) {
    last.Contrast = contrast;
    worker.Request(source, last, static_cast<uint64_t>(contrast));
  }
  EXPECT_TRUE(worker.Busy()) << "requests wait while the worker is held";
  std::optional<TAdjustmentWorker::TResult> taken = worker.Take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->Ticket, 1u);
  EXPECT_FALSE(taken->Newest) << "a newer request waits";
  gate.Release();
  worker.WaitUntilFinished();
  taken = worker.Take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->Ticket, 400u) << "only the newest waiting request ran";
  EXPECT_TRUE(taken->Newest);
  // Nothing waits or runs any more: the reports counted now are all there will be.
  gate.WaitForReports(2);
  {
    const std::lock_guard lock(gate.Lock);
    EXPECT_EQ(gate.Reports, 2) << "the replaced requests never ran";
  }
  TFastDIB direct;
  ApplyAdjustments(*source, direct, last);
  ASSERT_NE(taken->Picture, nullptr);
  EXPECT_TRUE(SameBytes(*taken->Picture, direct)) << "the same bytes as applied directly";
  EXPECT_FALSE(worker.Take().has_value()) << "a result is taken once";
}

TEST(AdjustmentWorker, FailureIsReportedWithTheRequest) {
  const auto source = RandomPicture(8, 8);
  TAdjustmentWorker worker([] {});
  TAdjustments wrong;
  wrong.Contrast = 9999;  // out of range: refused before anything is computed
  worker.Request(source, wrong, 7);
  worker.WaitUntilFinished();
  std::optional<TAdjustmentWorker::TResult> taken = worker.Take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->Ticket, 7u);
  EXPECT_EQ(taken->Picture, nullptr);
  EXPECT_TRUE(taken->Error != nullptr);
}

TEST(AdjustmentWorker, EndingWhileBusyFinishesTheRunningRequest) {
  // The source is shared: the worker keeps it alive past its owner's reset.
  auto source = RandomPicture(400, 300);
  auto worker = std::make_unique<TAdjustmentWorker>([] {});
  TAdjustments blur;
  blur.Blur = 5;
  worker->Request(source, blur, 1);
  source.reset();
  worker.reset();  // joins; nothing is left running
  SUCCEED();
}

TEST(AdjustmentWorker, DefaultSettingsLeaveTheSourceAsItIs) {
  // The defaults would give a byte-identical copy: none is made, the caller shows the source.
  const auto source = RandomPicture(8, 8);
  TAdjustmentWorker worker([] {});
  worker.Request(source, TAdjustments{}, 3);
  worker.WaitUntilFinished();
  std::optional<TAdjustmentWorker::TResult> taken = worker.Take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->Ticket, 3u);
  EXPECT_EQ(taken->Picture, nullptr);
  EXPECT_TRUE(taken->Error == nullptr);
}
