// The real VisageFind binary under an X server (Xvfb, started by the test
// command), driven with xdotool.
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Every dialog unit is at least one pixel, so the dialog (209 units high)
// is at least that tall; the message box is a few lines high.
constexpr int kDialogHeightAtLeast = 209;

int windowHeight(const std::string& id) {
  const std::string shell = testkit::shellOutput("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
  const auto at = shell.find("HEIGHT=");
  return at == std::string::npos ? -1 : std::stoi(shell.substr(at + 7));
}

std::string binFolder() { return fs::path(testkit::programPath("VisageFind")).parent_path().string(); }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(VisageFindWindowTest, StartsWithTheCascadeInItsFolderAndShowsTheDialog) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb.sh)";
  ASSERT_TRUE(fs::exists(fs::path(binFolder()) / "haarcascade_frontalface_alt2.xml"));
  testkit::ProgramRun run(testkit::programPath("VisageFind"), {}, binFolder());
  const std::string id = run.waitForWindow("VisageFind");
  ASSERT_FALSE(id.empty()) << "no window titled VisageFind; output:\n" << run.output();
  EXPECT_GE(windowHeight(id), kDialogHeightAtLeast) << "the window is not the main dialog";
  pause(500);
  EXPECT_TRUE(run.running()) << run.output();
  ASSERT_TRUE(run.sendKey(id, "Escape"));
  const testkit::ProgramResult result = run.wait(20);
  EXPECT_TRUE(result.exited) << "still running after Escape; output:\n" << result.output;
  EXPECT_EQ(result.status, 0);
}

class MissingCascadeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingCascadeTest, MessageBoxAppearsAndTheProgramEndsWhenItIsDismissed) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb.sh)";
  testkit::TempDir elsewhere;  // no cascade here
  testkit::ProgramRun run(testkit::programPath("VisageFind"), {}, elsewhere.path());
  const std::string id = run.waitForWindow("VisageFind");
  ASSERT_FALSE(id.empty()) << "no message box titled VisageFind; output:\n" << run.output();
  EXPECT_LT(windowHeight(id), kDialogHeightAtLeast) << "the main dialog came up instead of the message box";
  // The box waits for the user.
  pause(1000);
  ASSERT_TRUE(run.running()) << "ended before the box was dismissed; output:\n" << run.output();
  ASSERT_TRUE(run.sendKey(id, GetParam()));
  const testkit::ProgramResult result = run.wait(20);
  EXPECT_TRUE(result.exited) << "still running after the box was dismissed; output:\n" << result.output;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.find("Can't open file"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Keys, MissingCascadeTest, ::testing::Values("Return", "space"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
