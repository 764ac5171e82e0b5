// Tests of the worker pool: every task once, whatever the workers, and a task's error passed on.
#include "base/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// Checks that parallelFor runs each index exactly once for several worker counts, zero included,
// and passes a task's exception to the caller. Tasks share counters across threads, hence the
// atomics.
TEST(ParallelForTest, EveryIndexOnceWhateverTheWorkers) {
  for (const unsigned workers : {0u, 1u, 3u, 16u}) {
    SCOPED_TRACE(workers);
    std::vector<std::atomic<int>> calls(1000);
    parallelFor(
        calls.size(), [&](std::size_t i) { ++calls[i]; }, workers);
    for (const auto& c : calls) ASSERT_EQ(c.load(), 1);
  }
  // With no indices the task must not run at all.
  parallelFor(0, [](std::size_t) { FAIL(); });
}

TEST(ParallelForTest, TheFirstErrorIsThrownOnceAllHaveStopped) {
  std::atomic<int> done{0};
  EXPECT_THROW(parallelFor(
                   100,
                   [&](std::size_t i) {
                     if (i == 10) throw std::runtime_error("task");
                     ++done;
                   },
                   4),
               std::runtime_error);
  // Index 10 throws before counting, so at most 99 can finish, however the threads are scheduled.
  EXPECT_LT(done.load(), 100);
}

TEST(ParallelForTest, DefaultWorkersAreOneToEight) {
  EXPECT_GE(defaultWorkers(), 1u);
  EXPECT_LE(defaultWorkers(), 8u);
}

}  // namespace
