/*
 * Checks that work posted to MainThreadMailbox from other threads waits in its queue until
 * deliver() runs it on the calling thread. The wake callback fires for the first post into an
 * empty queue, so 800 posts cause one wake. After close(), posted work is still queued, but
 * deliver() destroys it without running it.
 */
#include "bridge/main_thread_mailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace quarrow {
namespace {

// Records the thread that destroys it.
struct DestructionWitness {
  std::thread::id* destroyed_on;
  ~DestructionWitness() { *destroyed_on = std::this_thread::get_id(); }
};

TEST(MainThreadMailbox, WorkPostedFromAnyThreadRunsOnceOnTheDeliveringThread) {
  std::atomic<int> wakes = 0;
  MainThreadMailbox mailbox([&] { ++wakes; });
  constexpr int kThreads = 8;
  constexpr int kPostsPerThread = 100;
  // Needs no lock although eight threads post: the pushes happen inside deliver(), on one thread.
  std::vector<std::thread::id> ran_on;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < kPostsPerThread; ++i) mailbox.post([&] { ran_on.push_back(std::this_thread::get_id()); });
    });
  }
  for (auto& poster : posters) poster.join();
  EXPECT_EQ(wakes, 1) << "one wake until the queue is delivered";
  mailbox.deliver();
  ASSERT_EQ(ran_on.size(), std::size_t{kThreads * kPostsPerThread});
  for (auto id : ran_on) EXPECT_EQ(id, std::this_thread::get_id());

  mailbox.post([] {});
  EXPECT_EQ(wakes, 2) << "a post after a delivery wakes the loop again";
}

TEST(MainThreadMailbox, OnceClosedWorkIsDestroyedUnrunOnTheDeliveringThread) {
  MainThreadMailbox mailbox([] {});
  std::thread::id destroyed_on;
  bool ran = false;
  mailbox.close();
  std::thread worker([&] {
    auto witness = std::make_shared<DestructionWitness>(&destroyed_on);
    mailbox.post([witness = std::move(witness), &ran] { ran = true; });
  });
  worker.join();
  // A default thread id means the witness is still alive, held by the queued work after its poster
  // has ended.
  EXPECT_EQ(destroyed_on, std::thread::id()) << "posting must not destroy the work";
  mailbox.deliver();
  EXPECT_FALSE(ran);
  EXPECT_EQ(destroyed_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace quarrow
