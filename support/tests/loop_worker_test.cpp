// The frame loops' one worker: one thread for the whole run, the hand-over
// at the wait, failures carried to the loop, and the wait that serves keys
// while a job's source stalls.

#include "suite/loop_worker.hpp"

#include "testkit/scripted_screen.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A job that blocks until released, for jobs that are late or stall.
class Gate {
 public:
  void pass() {
    std::unique_lock<std::mutex> guard(lock_);
    open_.wait(guard, [&] { return opened_; });
  }
  void open() {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      opened_ = true;
    }
    open_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable open_;
  bool opened_ = false;
};

TEST(LoopWorker, EveryJobRunsOnTheSameThreadOfItsOwn) {
  std::vector<std::thread::id> threads;
  int runs = 0;
  suite::LoopWorker worker([&] {
    threads.push_back(std::this_thread::get_id());
    ++runs;
  });
  for (int i = 0; i < 200; ++i) {
    worker.start();
    EXPECT_TRUE(worker.busy());
    worker.wait();
    EXPECT_FALSE(worker.busy());
    EXPECT_EQ(runs, i + 1) << "the wait returned before the job was done";
  }
  const std::set<std::thread::id> distinct(threads.begin(), threads.end());
  EXPECT_EQ(distinct.size(), 1u) << "a thread was started for a job";
  EXPECT_NE(*distinct.begin(), std::this_thread::get_id());
}

TEST(LoopWorker, AFailureReachesTheWaitAndTheWorkerGoesOn) {
  int run = 0;
  suite::LoopWorker worker([&] {
    if (++run == 2) throw std::runtime_error("source failed");
  });
  worker.start();
  EXPECT_NO_THROW(worker.wait());
  worker.start();
  EXPECT_THROW(worker.wait(), std::runtime_error);
  EXPECT_FALSE(worker.busy());
  worker.start();
  EXPECT_NO_THROW(worker.wait());
  EXPECT_EQ(run, 3);
}

TEST(LoopWorker, WaitForTellsALateJobFromADoneOne) {
  Gate gate;
  suite::LoopWorker worker([&] { gate.pass(); });
  EXPECT_TRUE(worker.waitFor(std::chrono::milliseconds(0))) << "no job under way";
  worker.start();
  EXPECT_FALSE(worker.waitFor(std::chrono::milliseconds(20)));
  EXPECT_TRUE(worker.busy()) << "the job's turn ended while it ran";
  gate.open();
  EXPECT_TRUE(worker.waitFor(std::chrono::seconds(10)));
  EXPECT_FALSE(worker.busy());
}

TEST(LoopWorker, GoingAwayWaitsForTheJobUnderWay) {
  std::atomic<bool> finished{false};
  {
    suite::LoopWorker worker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
    worker.start();
  }
  EXPECT_TRUE(finished);
}

// --- waiting while serving keys ---------------------------------------------------

// A job that waits for its source (marked as the loops' jobs mark their
// reads) at a gate.
struct GatedRead {
  Gate gate;
  suite::LoopWorker* worker = nullptr;
  void operator()() {
    const suite::LoopWorker::SourceWait waiting(*worker);
    gate.pass();
  }
};

TEST(LoopWorker, TellsHowLongTheJobHasWaitedForItsSource) {
  GatedRead read;
  suite::LoopWorker worker([&] { read(); });
  read.worker = &worker;
  EXPECT_EQ(worker.waitingForSource(), std::chrono::steady_clock::duration::zero());
  worker.start();
  while (worker.waitingForSource() < std::chrono::milliseconds(30)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  read.gate.open();
  worker.wait();
  EXPECT_EQ(worker.waitingForSource(), std::chrono::steady_clock::duration::zero());
}

TEST(AwaitServingKeys, AJobOnTimeLeavesTheKeysToTheLoop) {
  suite::LoopWorker worker([] {});
  testkit::ScriptedScreen screen({'x'});
  std::vector<int> keys;
  worker.start();
  EXPECT_TRUE(suite::awaitServingKeys(worker, screen, 10, [&](int key) {
    keys.push_back(key);
    return true;
  }));
  EXPECT_EQ(screen.waits(), 0);
  EXPECT_TRUE(keys.empty());
}

// Work that is slow but waits for no source is simply waited for: the
// keys are the loop's to read after it.
TEST(AwaitServingKeys, SlowWorkServesNoKeys) {
  suite::LoopWorker worker([] { std::this_thread::sleep_for(suite::kStalledSource * 2); });
  testkit::ScriptedScreen screen({'x'});
  worker.start();
  EXPECT_TRUE(suite::awaitServingKeys(worker, screen, 10, [](int) { return true; }));
  EXPECT_FALSE(worker.busy());
  EXPECT_EQ(screen.waits(), 0);
}

// A source that stalls until the fourth key wait: the keys that come
// meanwhile reach the loop in order (no key is not handed on), then the
// job's end ends the wait.
TEST(AwaitServingKeys, AStalledSourceGetsTheKeysServed) {
  GatedRead read;
  suite::LoopWorker worker([&] { read(); });
  read.worker = &worker;
  Gate& gate = read.gate;
  testkit::ScriptedScreen screen;
  screen.setKeySource([&](int wait) {
    if (wait == 3) gate.open();
    return wait == 0 ? 'a' : wait == 2 ? 'b' : -1;
  });
  std::vector<int> keys;
  worker.start();
  EXPECT_TRUE(suite::awaitServingKeys(worker, screen, 10, [&](int key) {
    keys.push_back(key);
    return true;
  }));
  EXPECT_FALSE(worker.busy());
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b'}));
  EXPECT_GE(screen.waits(), 4);
  for (int delay : screen.waitDelays()) EXPECT_EQ(delay, 10);
}

// A quit key while the source stalls ends the wait at once, the job still
// under way.
TEST(AwaitServingKeys, AQuitKeyDoesNotWaitForAStalledSource) {
  GatedRead read;
  suite::LoopWorker worker([&] { read(); });
  read.worker = &worker;
  Gate& gate = read.gate;
  testkit::ScriptedScreen screen({-1, 'q'});
  worker.start();
  EXPECT_FALSE(suite::awaitServingKeys(worker, screen, 10, [](int key) { return key != 'q'; }));
  EXPECT_TRUE(worker.busy());
  EXPECT_EQ(screen.waits(), 2);
  gate.open();
  worker.wait();
}

}  // namespace
