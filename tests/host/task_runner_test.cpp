/*
 * Checks how the task runner starts, reuses and ends worker threads, and when it counts as idle.
 * The tests hold tasks on promises and countdowns, so that the number of busy workers is known
 * before anything is asserted. Thread starting, worker limit and idle timeout are set through the
 * options where a test depends on them. The one-minute waits are upper bounds that end as soon as
 * the runner is idle.
 */
#include "bridge/task_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "support/countdown.h"

namespace quarrow {
namespace {

TEST(TaskRunner, BlockedTasksNeverHoldBackLaterOnesUpToTheWorkerLimit) {
  constexpr std::size_t kTasks = 16;
  TaskRunner runner({.max_workers = kTasks});
  // Every task waits until all of them have started: this only finishes if none is queued
  // behind another.
  test::Countdown all_started(kTasks);
  std::atomic<std::size_t> finished = 0;
  std::promise<void> done;
  for (std::size_t i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(runner.run([&] {
      all_started.arrive_and_wait();
      // The atomic increment lets exactly one task see 16, so the promise is set once; setting it
      // again would throw.
      if (++finished == kTasks) done.set_value();
    }));
  }
  done.get_future().wait();
  EXPECT_EQ(finished, kTasks);
}

TEST(TaskRunner, BeyondTheWorkerLimitTasksWaitForAFreeWorker) {
  constexpr std::size_t kLimit = 3;
  TaskRunner runner({.max_workers = kLimit});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  test::Countdown blocked(kLimit);
  for (std::size_t i = 0; i < kLimit; ++i) {
    // Each task copies the shared future, so one set_value releases all three.
    ASSERT_TRUE(runner.run([&blocked, released] {
      blocked.count_down();
      released.wait();
    }));
  }
  // From here all three workers are known to be occupied, so the next 20 tasks have to queue.
  blocked.wait();
  std::mutex order_mutex;
  std::vector<int> order;
  for (int i = 0; i < 20; ++i) {
    // `i` is copied because the loop changes it before the task runs.
    ASSERT_TRUE(runner.run([&, i] {
      std::lock_guard lock(order_mutex);
      order.push_back(i);
    }));
  }
  EXPECT_EQ(runner.worker_count(), kLimit) << "no thread was started for the queued tasks";
  // A zero timeout just asks for the current state: three tasks are running and 20 are queued.
  EXPECT_FALSE(runner.wait_until_idle(std::chrono::milliseconds(0)));

  release.set_value();
  ASSERT_TRUE(runner.wait_until_idle(std::chrono::minutes(1)));
  // This is an upper bound because workers may already have exited after their work.
  EXPECT_LE(runner.worker_count(), kLimit);
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  std::lock_guard lock(order_mutex);
  // Three workers can append in any order, so sorting leaves the check that each of 0 to 19 ran
  // exactly once.
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, expected);
}

TEST(TaskRunner, AThreadThatCannotStartFailsTheTaskOnlyWhenNoWorkerIsLeftToTakeIt) {
  // The flag is declared before the runner and so outlives it, since the start_thread callback
  // refers to it.
  std::atomic<bool> threads_allowed = false;
  TaskRunner runner({.start_thread = [&](std::function<void()> work) {
    return threads_allowed && TaskRunner::start_detached_thread(std::move(work));
  }});
  bool ran = false;
  // With no worker and no thread allowed, run reports failure and drops the task instead of
  // queueing it.
  const auto refused = runner.run([&] { ran = true; });
  ASSERT_FALSE(refused);
  EXPECT_FALSE(ran);
  EXPECT_EQ(runner.worker_count(), 0u);
  EXPECT_TRUE(runner.wait_until_idle(std::chrono::milliseconds(0))) << "the refused task is not counted";

  // With one worker busy, a task that gets no thread of its own waits for that worker.
  threads_allowed = true;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  ASSERT_TRUE(runner.run([&started, released] {
    started.set_value();
    released.wait();
  }));
  // The first task must be running before threads are forbidden, so that one busy worker surely
  // exists.
  started.get_future().wait();
  threads_allowed = false;
  std::atomic<bool> queued_ran = false;
  // No new thread can start, yet the task is accepted, because the busy worker will reach it after
  // the release.
  ASSERT_TRUE(runner.run([&] { queued_ran = true; }));
  release.set_value();
  ASSERT_TRUE(runner.wait_until_idle(std::chrono::minutes(1)));
  EXPECT_TRUE(queued_ran);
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
  // Fifty tasks ran one after another on a single thread. Without the wait for an idle worker, a
  // new task could arrive too early and start a second one.
  EXPECT_EQ(runner.worker_count(), 1u);
}

TEST(TaskRunner, IdleWorkersExitAfterTheTimeout) {
  // The short timeout lets the worker exit almost at once after its task.
  TaskRunner runner({.idle_timeout = std::chrono::milliseconds(1)});
  std::promise<void> ran;
  runner.run([&] { ran.set_value(); });
  ran.get_future().wait();
  // Polling the observable count is the point of this test; it ends as soon as the worker exits.
  while (runner.worker_count() != 0) std::this_thread::yield();
  SUCCEED();
}

TEST(TaskRunner, WaitUntilIdleCoversQueuedAndRunningTasksAndIsBounded) {
  TaskRunner runner;
  // A runner that has had no task is already idle.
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

  // The release comes from another thread, so the wait below can begin while the task still runs;
  // it also succeeds if the release comes first.
  std::thread releaser([&] { release.set_value(); });
  EXPECT_TRUE(runner.wait_until_idle(std::chrono::minutes(1)));
  releaser.join();
}

TEST(TaskRunner, DestructionWaitsForRunningTasks) {
  std::atomic<bool> finished = false;
  {
    // The inner scope destroys the runner before `finished` is checked.
    TaskRunner runner;
    std::promise<void> started;
    runner.run([&] {
      started.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      finished = true;
    });
    // Waiting for the start makes sure the destructor meets a running task, not a queued one. The
    // task's 20 ms sleep gives destruction time to begin before `finished` is set.
    started.get_future().wait();
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace quarrow
