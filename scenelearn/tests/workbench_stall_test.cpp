// The workbench on a camera that stalls in the middle of a run: a quit key
// ends the run at once, while learning (the read alone is on the worker)
// and while segmenting ahead, without waiting for the blocked read; other
// keys that come meanwhile are applied once the frame arrives.

#include "scenelearn/workbench.hpp"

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
  std::vector<std::string> args;
  int key;               // given once the camera has stalled ...
  int waitsBefore;       // ... and this many key waits more have passed
  bool releaseAfterKey;  // then the camera goes on
  size_t shownFrames;
  const char* printedAfterStart;  // the text after the wait line
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchStall : public ::testing::TestWithParam<StallCase> {};

TEST_P(WorkbenchStall, KeysAreServedWhileTheCameraStalls) {
  const StallCase& c = GetParam();
  const auto stall = std::make_shared<testkit::Stall>(kStallAt);
  testkit::StallingCameraOpener sources(stall, kFrames, cv::Size(32, 24));
  testkit::ScriptedScreen screen;
  bool sent = false;
  int waitsStalled = 0;
  // The reader may reach the stalled grab while frames it read before are
  // still to be shown: the stall counts from when every one of them is.
  const auto stalledOnScreen = [&] {
    return stall->reached() && screen.shown(scenelearn::kRawWindow).size() >= kStallAt - 1;
  };
  screen.setKeySource([&](int) {
    if (!sent && stalledOnScreen() && waitsStalled++ == c.waitsBefore) {
      sent = true;
      return c.key;
    }
    if (sent && c.releaseAfterKey) stall->release();
    return -1;
  });
  suite::RecordingConsole console;
  std::future<int> run = std::async(std::launch::async, [&] {
    return scenelearn::runWorkbench(c.args, screen, console, sources);
  });
  if (run.wait_for(kBound) != std::future_status::ready) {
    ADD_FAILURE() << "the run waited on the stalled camera";
    stall->release();
  }
  const int status = run.get();
  stall->release();  // an abandoned read may finish now

  EXPECT_EQ(status, 0);
  EXPECT_EQ(screen.shown(scenelearn::kRawWindow).size(), c.shownFrames);
  EXPECT_EQ(screen.destroyed().size(), 5u);
  const std::string start = "Capture from Camera\nstartcapture = 1\nendcapture = " + c.args[1] +
                            "\n\n . . . wait for it . . .\n";
  EXPECT_EQ(console.text(), start + c.printedAfterStart);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WorkbenchStall,
    // Three waits after the stall the loop waits for the late read itself.
    ::testing::Values(StallCase{"QuitWhileLearning", {"1", "30"}, 'q', 0, false, kStallAt - 1, ""},
                      StallCase{"QuitWhileTheReadIsLate", {"1", "30"}, 'Q', 3, false, kStallAt - 1, ""},
                      StallCase{"EscapeWhileSegmentingAhead", {"1", "5"}, 27, 0, false, kStallAt - 1, ""},
                      StallCase{"EscapeWhileTheSegmentingIsLate", {"1", "5"}, 27, 3, false, kStallAt - 1, ""},
                      StallCase{"SideKeyAppliesOnceTheFrameComes",
                                {"1", "5"},
                                'i',
                                3,
                                true,
                                kFrames,
                                "0004,0002,0002, CodeBook High Side\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
