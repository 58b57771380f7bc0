// A long run of the tracker: after a warm-up the process's memory stays
// within a fixed bound, so that a camera left on for days does not grow the
// program. A loop that started a thread per frame grew by about 0.7 KB a
// frame (what each ended thread leaves behind in the libraries).

#include "trailsense/tracker.hpp"

#include "testkit/long_run.hpp"
#include "testkit/process_memory.hpp"

#include <gtest/gtest.h>

namespace {

constexpr int kFrames = 4000;
constexpr int kWarmUpWaits = 500;
// Growth allowed after the warm-up: a fraction of what a per-frame leak of
// half a kilobyte would add over the rest of the run.
constexpr long kGrowthBoundKiB = 512;

TEST(TrackerMemory, LongRunStaysWithinABound) {
  if (testkit::underAddressSanitizer()) GTEST_SKIP() << "the address sanitizer grows every process by design";
  testkit::ProcessMemory warm;
  testkit::CountingScreen screen([&](int wait) {
    if (wait == kWarmUpWaits) warm = testkit::processMemory();
    return -1;
  });
  testkit::MovingSquareOpener sources(kFrames, cv::Size(64, 48));
  suite::RecordingConsole console;
  ASSERT_EQ(trailsense::runTracker({}, screen, console, sources), 0);
  const testkit::ProcessMemory end = testkit::processMemory();

  ASSERT_EQ(screen.shown(), kFrames) << "the run did not go to the end of the input";
  ASSERT_GT(warm.residentKiB, 0);
  EXPECT_LT(end.residentKiB - warm.residentKiB, kGrowthBoundKiB)
      << "resident " << warm.residentKiB << " KiB after the warm-up, " << end.residentKiB << " KiB at the end";
  if (warm.anonymousKiB >= 0) {
    EXPECT_LT(end.anonymousKiB - warm.anonymousKiB, kGrowthBoundKiB)
        << "anonymous " << warm.anonymousKiB << " KiB after the warm-up, " << end.anonymousKiB << " KiB at the end";
  }
}

}  // namespace
