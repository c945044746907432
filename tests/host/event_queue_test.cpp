/*
 * Drives an event queue in which one open call waits for events and gets them as a JSON array. The
 * queue hands its work to a main loop through a posting function, which a fake loop here stores
 * until the test runs it. Tests therefore attach the loop first, emit or ask for events, then call
 * run() and look at the recorded answers.
 */
#include "bridge/event_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace quarrow {
namespace {

// Collects what the main loop would run, to run it on this thread when asked.
struct FakeMainLoop {
  std::vector<std::function<void()>> posted;
  std::mutex mutex;
  EventQueue::MainLoopPost post() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex);
      posted.push_back(std::move(work));
    };
  }
  void run() {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex);
      // Swapping the batch out lets the work run without the lock held; work that posts again
      // would otherwise deadlock on the mutex. Such new work waits for the next run().
      batch.swap(posted);
    }
    for (auto& work : batch) work();
  }
};

// The answers one `event:next` call got.
struct Answers {
  std::vector<std::string> received;
  EventQueue::Reply reply() {
    return [this](const CommandOutcome& outcome) {
      EXPECT_TRUE(outcome.ok);
      received.push_back(outcome.json);
    };
  }
};

TEST(EventQueue, AnOpenCallIsAnsweredOnTheMainLoopWhenAnEventIsEmittedFromAnyThread) {
  FakeMainLoop loop;
  EventQueue events;
  events.attach(loop.post());
  Answers call;
  events.next(call.reply());
  EXPECT_TRUE(call.received.empty()) << "nothing to send yet: the call stays open";

  // The join makes sure the emit has finished, so an answer given on the wrong thread would
  // already show in the next check.
  std::thread([&] { events.emit("updater:progress", {{"downloaded", 10}}); }).join();
  EXPECT_TRUE(call.received.empty()) << "answered only on the main loop";
  loop.run();
  EXPECT_EQ(call.received, std::vector<std::string>{R"([{"event":"updater:progress","payload":{"downloaded":10}}])"});
}

TEST(EventQueue, EventsWithoutAnOpenCallWaitInOrderAndTheOldestGoFirstWhenFull) {
  FakeMainLoop loop;
  EventQueue events(2);
  events.attach(loop.post());
  // With a limit of 2, emitting 1, 2 and 3 drops 1 and leaves 2 and 3.
  for (int i = 1; i <= 3; ++i) events.emit("updater:progress", i);
  loop.run();
  Answers call;
  events.next(call.reply());
  EXPECT_EQ(call.received, std::vector<std::string>{
                               R"([{"event":"updater:progress","payload":2},{"event":"updater:progress","payload":3}])"});

  Answers after;
  events.next(after.reply());
  EXPECT_TRUE(after.received.empty()) << "the queue was emptied by the answer";
}

TEST(EventQueue, ANewCallAnswersTheEarlierOpenOneWithNoEvents) {
  FakeMainLoop loop;
  EventQueue events;
  events.attach(loop.post());
  Answers first, second;
  events.next(first.reply());
  events.next(second.reply());
  EXPECT_EQ(first.received, std::vector<std::string>{"[]"});
  events.emit("updater:progress", nullptr);
  loop.run();
  EXPECT_EQ(second.received, std::vector<std::string>{R"([{"event":"updater:progress","payload":null}])"});
  EXPECT_EQ(first.received.size(), 1u);
}

}  // namespace
}  // namespace quarrow
