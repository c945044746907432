#include "bridge/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>

namespace quarrow {
namespace {

TEST(TaskRunner, BlockedTasksNeverHoldBackLaterOnes) {
  constexpr int kTasks = 32;
  TaskRunner runner;
  // Every task waits until all of them have started: this only finishes if none is queued
  // behind another.
  std::latch all_started(kTasks);
  std::atomic<int> finished = 0;
  std::promise<void> done;
  for (int i = 0; i < kTasks; ++i) {
    runner.run([&] {
      all_started.arrive_and_wait();
      if (++finished == kTasks) done.set_value();
    });
  }
  done.get_future().wait();
  EXPECT_EQ(finished, kTasks);
}

TEST(TaskRunner, IdleWorkersAreReused) {
  TaskRunner runner;
  for (int i = 0; i < 50; ++i) {
    std::promise<void> ran;
    runner.run([&] { ran.set_value(); });
    ran.get_future().wait();
    // The worker sets the promise before it goes back to waiting; wait until it does.
    while (runner.idle_worker_count() != 1) std::this_thread::yield();
  }
  EXPECT_EQ(runner.worker_count(), 1u);
}

TEST(TaskRunner, IdleWorkersExitAfterTheTimeout) {
  TaskRunner runner(std::chrono::milliseconds(1));
  std::promise<void> ran;
  runner.run([&] { ran.set_value(); });
  ran.get_future().wait();
  // Polling the observable count is the point of this test; it ends as soon as the worker exits.
  while (runner.worker_count() != 0) std::this_thread::yield();
  SUCCEED();
}

TEST(TaskRunner, WaitUntilIdleCoversQueuedAndRunningTasksAndIsBounded) {
  TaskRunner runner;
  EXPECT_TRUE(runner.wait_until_idle(std::chrono::milliseconds(0)));

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  runner.run([&started, released] {
    started.set_value();
    released.wait();
  });
  started.get_future().wait();
  EXPECT_FALSE(runner.wait_until_idle(std::chrono::milliseconds(20))) << "a running task keeps it busy";

  std::thread releaser([&] { release.set_value(); });
  EXPECT_TRUE(runner.wait_until_idle(std::chrono::minutes(1)));
  releaser.join();
}

TEST(TaskRunner, DestructionWaitsForRunningTasks) {
  std::atomic<bool> finished = false;
  {
    TaskRunner runner;
    std::promise<void> started;
    runner.run([&] {
      started.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      finished = true;
    });
    started.get_future().wait();
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace quarrow
