// The quiet pool the programs run the library's parallel loops on: every
// stripe exactly once on any thread count, failures reaching the caller,
// loops from several threads at once, and a forked child (scenescore's
// workers) that still runs loops.

#include "suite/library_threads.hpp"

#include "testkit/thread_count.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

class QuietThreads : public ::testing::Test {
 protected:
  void SetUp() override { suite::useQuietLibraryThreads(); }
};

// How often each of `count` indices was visited by one parallel loop split
// into `stripes`.
std::vector<int> visits(int count, double stripes) {
  std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
  cv::parallel_for_(
      cv::Range(0, count),
      [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i) seen[static_cast<size_t>(i)].fetch_add(1);
      },
      stripes);
  std::vector<int> out;
  for (const std::atomic<int>& s : seen) out.push_back(s.load());
  return out;
}

std::vector<int> once(int count) { return std::vector<int>(static_cast<size_t>(count), 1); }

TEST_F(QuietThreads, EveryIndexOnceOnAnyThreadCount) {
  for (int threads : {1, 2, 3, 8}) {
    const testkit::ScopedThreadCount scoped(threads);
    for (int count : {1, 2, 7, 1000}) {
      for (double stripes : {-1.0, 1.0, 3.0, 64.0}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " indices, " << stripes << " stripes");
        EXPECT_EQ(visits(count, stripes), once(count));
      }
    }
  }
}

TEST_F(QuietThreads, AStripesFailureReachesTheCaller) {
  const testkit::ScopedThreadCount scoped(4);
  for (int round = 0; round < 3; ++round) {
    EXPECT_ANY_THROW(cv::parallel_for_(
        cv::Range(0, 64),
        [](const cv::Range& r) {
          if (r.start <= 40 && 40 < r.end) throw std::runtime_error("stripe failed");
        },
        64));
    // The pool is whole afterwards.
    EXPECT_EQ(visits(100, 16), once(100));
  }
}

// Loops started from several threads at once (the frame loop's worker and
// the reader's decoders) all finish, each stripe once.
TEST_F(QuietThreads, LoopsFromSeveralThreadsAtOnce) {
  const testkit::ScopedThreadCount scoped(4);
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        if (visits(257, 32) != once(257)) ++wrong;
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A child forked while the workers wait has none of them; it sets its
// thread count and runs loops as scenescore's workers do. A hang fails the
// test (the child is killed after a bound far above a normal run).
TEST_F(QuietThreads, AForkedChildRunsLoops) {
  const testkit::ScopedThreadCount scoped(4);
  ASSERT_EQ(visits(100, 16), once(100));  // the workers exist and wait now
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool right = visits(100, 16) == once(100);
    cv::setNumThreads(3);
    for (int round = 0; round < 50; ++round) right = right && visits(1000, 64) == once(1000);
    _exit(right ? 0 : 1);
  }
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 1000 && ended == 0; ++i) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the forked child hung";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(visits(100, 16), once(100));
}

TEST(LibraryThreads, DefaultFollowsTheCoresTheProcessMayUse) {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  ASSERT_EQ(sched_getaffinity(0, sizeof(cores), &cores), 0);
  EXPECT_EQ(suite::defaultLibraryThreads(), std::min(CPU_COUNT(&cores), suite::kMostLibraryThreads));
}

}  // namespace
