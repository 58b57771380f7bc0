// The tracker on a camera that stalls in the middle of a run: any key ends
// the run at once, without waiting for the blocked read; a camera that goes
// on after a while has every frame shown.

#include "trailsense/tracker.hpp"

#include "testkit/scripted_screen.hpp"
#include "testkit/stalling_camera.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 30;
constexpr int kStallAt = 20;  // grab that blocks
// The run is waited for this long before the test lets the camera go and
// fails: a hang check, not a measure of time.
constexpr std::chrono::seconds kBound(20);

struct StallCase {
  const char* name;
  int key;          // given once the camera has stalled (-1: none) ...
  int waitsBefore;  // ... and this many key waits more have passed
  bool release;     // then the camera goes on
  size_t shownFrames;
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class TrackerStall : public ::testing::TestWithParam<StallCase> {};

TEST_P(TrackerStall, KeysAreServedWhileTheCameraStalls) {
  const StallCase& c = GetParam();
  const auto stall = std::make_shared<testkit::Stall>(kStallAt);
  testkit::StallingCameraOpener sources(stall, kFrames, cv::Size(32, 24));
  testkit::ScriptedScreen screen;
  int waitsStalled = 0;
  // The reader may reach the stalled grab while frames it read before are
  // still to be shown: the stall counts from when every one of them is.
  screen.setKeySource([&](int) {
    if (!stall->reached() || screen.shown("Motion").size() < kStallAt - 1) return -1;
    if (waitsStalled++ < c.waitsBefore) return -1;
    if (c.release) stall->release();
    return c.key;
  });
  suite::RecordingConsole console;
  std::future<int> run =
      std::async(std::launch::async, [&] { return trailsense::runTracker({}, screen, console, sources); });
  if (run.wait_for(kBound) != std::future_status::ready) {
    ADD_FAILURE() << "the run waited on the stalled camera";
    stall->release();
  }
  const int status = run.get();
  stall->release();  // an abandoned read may finish now

  EXPECT_EQ(status, 0);
  EXPECT_EQ(screen.shown("Motion").size(), c.shownFrames);
  EXPECT_EQ(screen.destroyed(), std::vector<std::string>{"Motion"});
}

// Three waits after the stall the loop waits for the late frame itself.
INSTANTIATE_TEST_SUITE_P(Keys, TrackerStall,
                         ::testing::Values(StallCase{"KeyRightAfterTheStall", 'x', 0, false, kStallAt - 1},
                                           StallCase{"KeyWhileTheFrameIsLate", 'q', 3, false, kStallAt - 1},
                                           StallCase{"CameraGoesOn", -1, 3, true, kFrames}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
