/*
 * Runs the whole tracker in-process on prepared cameras and on files written to a temporary
 * folder, and judges it from outside: the status it returns, the text it writes, and the windows,
 * frames and key waits the scripted screen records. The fixture owns that screen, the console and
 * the source opener; a test fills the opener first, then calls run, then reads the records.
 * Parameterized tests cover the choice of source, unusable files and key presses, and single tests
 * cover frame sizes, order of events and drawn marks. Records pile up over runs, so a test that
 * runs the tracker repeatedly has to replace the screen and the opener in between.
 */
#include "trailsense/tracker.hpp"

#include "clipgen/clipgen.hpp"
#include "testkit/fake_sources.hpp"
#include "testkit/scripted_screen.hpp"
#include "testkit/temp_dir.hpp"
#include "trailsense/motion_frame.hpp"

#include <gtest/gtest.h>
#include <opencv2/videoio.hpp>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Compared as a whole, so each space and blank line counts: a change to the tracker's help text
// has to be made here too.
const std::string kHelp =
    "\n\nThis one uses a video camera to demonstrate motion templates in chapter 10.\n  \n"
    " 1 Point the camera away from you\n"
    " 2 Start the program\n"
    " 3 Wait a few seconds until the video window goes black\n"
    " 4 Move in front of the camera and watch the templates being drawn along with\n"
    "   their segmented motion vectors.\n"
    "   \n"
    "Ussage: \n"
    "./trailsense\n\n";
const std::string kFailure = "\nFailed to open camera or file\n";
const cv::Size kSize(320, 240);

// The frames share one pixel buffer, since copying a cv::Mat copies only its header. Replacing an
// element of the result affects that frame alone, but drawing into one would change them all.
std::vector<cv::Mat> stillFrames(int count, cv::Size size = kSize) {
  return std::vector<cv::Mat>(static_cast<size_t>(count), cv::Mat(size, CV_8UC3, cv::Scalar(40, 90, 140)));
}

// Pixels are in BGR order, so index 2 is red and index 1 green; blue is not looked at. A grey of
// 200 is not red: 200 > 200 fails, and so does 200 < 60.
bool isRed(const cv::Vec3b& p) { return p[2] > 200 && p[1] < 60; }

// The area has to lie inside an 8-bit, three-channel image, as at() does not check this in release
// builds. The right and bottom edges from br() are exclusive, so adjoining areas count no pixel
// twice.
int redPixels(const cv::Mat& image, const cv::Rect& area) {
  int n = 0;
  for (int y = area.y; y < area.br().y; ++y)
    for (int x = area.x; x < area.br().x; ++x)
      if (isRed(image.at<cv::Vec3b>(y, x))) ++n;
  return n;
}

// The test framework builds a new fixture for each test and each parameter, so no records carry
// over from one to the next.
class TrackerTest : public ::testing::Test {
 protected:
  int run(const std::vector<std::string>& args) { return trailsense::runTracker(args, screen, console, sources); }

  testkit::ScriptedScreen screen;
  suite::RecordingConsole console;
  testkit::FakeSourceOpener sources;
};

// --- choosing the source -----------------------------------------------------

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  // Attempts count even when they fail: the MissingCamera case expects 7 here although nothing
  // opens.
  std::vector<int> cameras;        // opened, in order
  std::vector<std::string> files;  // opened, in order
  bool opens;
};
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

// Cameras 0 and 3 exist, each with two frames, and so do two-frame clips
// named "12" and "a" in the working folder, which the test moves to a
// temporary one.
class Arguments : public TrackerTest, public ::testing::WithParamInterface<ArgumentCase> {
 protected:
  void SetUp() override {
    TrackerTest::SetUp();
    sources.addCamera(0, stillFrames(2));
    sources.addCamera(3, stillFrames(2));
    for (const char* name : {"12", "a"}) {
      // The writer picks its container by the extension.
      const std::string written = folder.file(std::string(name) + ".avi");
      // A failed assertion leaves SetUp at once, before the working folder is saved or changed;
      // TearDown allows for that.
      ASSERT_TRUE(clipgen::writeFrames(written, stillFrames(2)));
      std::filesystem::rename(written, folder.file(name));
    }
    previous = std::filesystem::current_path();
    // The cases pass the bare names "12" and "a", which are found only relative to the working
    // folder.
    std::filesystem::current_path(folder.path());
  }
  void TearDown() override {
    // An empty path means SetUp stopped early and there is nothing to restore. The move back comes
    // before the folder member is destroyed, so the process does not stay inside a temporary
    // folder that is going away.
    if (!previous.empty()) std::filesystem::current_path(previous);
    TrackerTest::TearDown();
  }
  testkit::TempDir folder;
  std::filesystem::path previous;
};

TEST_P(Arguments, ChooseTheSource) {
  const ArgumentCase& c = GetParam();
  // A source that does not open is a failure: the suite's failure status.
  EXPECT_EQ(run(c.args), c.opens ? 0 : -1);
  EXPECT_EQ(sources.openedCameras(), c.cameras);
  EXPECT_EQ(sources.openedFiles(), c.files);
  if (c.opens) {
    EXPECT_EQ(console.text(), kHelp);
    EXPECT_EQ(screen.created(), std::vector<std::string>{"Motion"});
    EXPECT_EQ(screen.shown("Motion").size(), 2u);
    EXPECT_EQ(screen.destroyed(), std::vector<std::string>{"Motion"}) << "the end of the input closes the window";
  } else {
    // On failure the message precedes the help, and the run ends before any window or key wait.
    EXPECT_EQ(console.text(), kFailure + kHelp);
    EXPECT_TRUE(screen.created().empty());
    EXPECT_EQ(screen.waits(), 0);
  }
}

// A single digit selects a camera: "3" opens camera 3, not the default 0. "12" is longer and "a"
// is no digit, so both go to the file side. Two arguments fail without an attempt to open either,
// though camera 0 and file "a" exist.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Arguments,
    ::testing::Values(ArgumentCase{"NoneIsCameraZero", {}, {0}, {}, true},
                      ArgumentCase{"DigitIsCamera", {"3"}, {3}, {}, true},
                      ArgumentCase{"MissingCamera", {"7"}, {7}, {}, false},
                      ArgumentCase{"TwoDigitsIsFile", {"12"}, {}, {"12"}, true},
                      ArgumentCase{"LetterIsFile", {"a"}, {}, {"a"}, true},
                      ArgumentCase{"TwoArgumentsOpenNothing", {"0", "a"}, {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- files that are no usable video ------------------------------------------

struct BadFileCase {
  const char* name;
  // A plain function pointer, so the lambdas given for it cannot capture anything.
  void (*make)(const std::string& path);  // writes the file at `path`
};
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class BadFiles : public TrackerTest, public ::testing::WithParamInterface<BadFileCase> {
 protected:
  testkit::TempDir folder;
};

// Whether the library opens such a file at all is its own business; either
// way the run ends at once, shows nothing, and closes any window it opened.
// A file that does not open gives the failure message and the failure
// status; one that opens and has no frame is a video that ends at once
// (status 0).
TEST_P(BadFiles, EndTheRunQuietly) {
  const BadFileCase& c = GetParam();
  const std::string path = folder.file("input.avi");
  c.make(path);
  const int status = run({path});
  EXPECT_TRUE(screen.shown("Motion").empty());
  // Covers both outcomes: two empty lists when the file did not open, or the same window in each
  // when it did.
  EXPECT_EQ(screen.destroyed(), screen.created());
  // Whether a window was created tells which outcome the library chose, and so which text and
  // status to expect.
  if (screen.created().empty()) {
    EXPECT_EQ(console.text(), kFailure + kHelp);
    EXPECT_EQ(status, -1);
  } else {
    EXPECT_EQ(console.text(), kHelp);
    EXPECT_EQ(status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadFiles,
    ::testing::Values(BadFileCase{"EmptyFile", [](const std::string& path) { writeText(path, ""); }},
                      BadFileCase{"TextFile", [](const std::string& path) { writeText(path, "not a video\n"); }},
                      BadFileCase{"ClipWithoutFrames",
                                  [](const std::string& path) {
                                    // No frame is written; the writer's destructor closes the file
                                    // when the lambda returns, before the tracker opens it.
                                    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 30.0,
                                                           kSize);
                                    // A failure here returns only from the lambda: it is recorded,
                                    // but the test body still goes on to run the tracker.
                                    ASSERT_TRUE(writer.isOpened());
                                  }},
                      BadFileCase{"Folder", [](const std::string& path) { std::filesystem::create_directory(path); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Degenerate and odd frame sizes through the whole loop.
TEST_F(TrackerTest, TinyAndOddFramesAreShown) {
  const struct {
    cv::Size size;
  } cases[] = {{{1, 1}}, {{2, 1}}, {{1, 3}}, {{5, 7}}};
  for (const auto& source : cases) {
    SCOPED_TRACE(::testing::Message() << source.size);
    // Without a new screen, the second size would find 12 frames shown instead of 6, the first of
    // them in the old size.
    screen = testkit::ScriptedScreen();
    sources = testkit::FakeSourceOpener();
    std::vector<cv::Mat> frames;
    // Grey levels 0, 40, 80 up to 200, so each frame differs from the one before it.
    for (int k = 0; k < 6; ++k) frames.push_back(cv::Mat(source.size, CV_8UC3, cv::Scalar::all(40 * k)));
    sources.addCamera(0, frames);
    EXPECT_EQ(run({}), 0);
    ASSERT_EQ(screen.shown("Motion").size(), frames.size());
    for (const cv::Mat& shown : screen.shown("Motion")) EXPECT_EQ(shown.size(), source.size);
  }
}

// --- the frame loop ------------------------------------------------------------

// Writes record how many windows existed at that moment.
class OrderedConsole final : public suite::Console {
 public:
  // Keeps a reference, so the screen has to outlive this console.
  explicit OrderedConsole(const testkit::ScriptedScreen& screen) : screen_(screen) {}
  void write(const std::string& text) override {
    text_ += text;
    windowsAtWrite_.push_back(screen_.created().size());
  }
  const std::string& text() const { return text_; }
  const std::vector<size_t>& windowsAtWrite() const { return windowsAtWrite_; }

 private:
  const testkit::ScriptedScreen& screen_;
  std::string text_;
  std::vector<size_t> windowsAtWrite_;
};

TEST_F(TrackerTest, HelpComesBeforeTheWindow) {
  sources.addCamera(0, stillFrames(1));
  OrderedConsole ordered(screen);
  // Calls the tracker directly because run() always passes the fixture's own console.
  EXPECT_EQ(trailsense::runTracker({}, screen, ordered, sources), 0);
  EXPECT_EQ(ordered.text(), kHelp);
  // With no writes recorded, the loop below would pass without checking anything.
  ASSERT_FALSE(ordered.windowsAtWrite().empty());
  for (size_t windows : ordered.windowsAtWrite()) EXPECT_EQ(windows, 0u);
  EXPECT_EQ(screen.created().size(), 1u);
}

TEST_F(TrackerTest, EndOfInputClosesTheWindowWithStatusZero) {
  sources.addCamera(0, stillFrames(5));
  EXPECT_EQ(run({}), 0);
  ASSERT_EQ(screen.shown("Motion").size(), 5u);
  // Exactly one key wait per frame, with no extra wait once the input has ended.
  EXPECT_EQ(screen.waitDelays(), std::vector<int>(5, trailsense::kKeyWaitMs));
  ASSERT_FALSE(screen.log().empty());
  EXPECT_EQ(screen.log().front(), "create Motion 1");
  EXPECT_EQ(screen.log().back(), "destroy Motion");
  for (const cv::Mat& shown : screen.shown("Motion")) {
    EXPECT_EQ(shown.size(), kSize);
    EXPECT_EQ(shown.type(), CV_8UC3);
  }
}

struct KeyCase {
  const char* name;
  std::vector<int> keys;  // one per wait, then no key
  size_t shownFrames;     // of 6
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class Keys : public TrackerTest, public ::testing::WithParamInterface<KeyCase> {};

// The wait follows the showing of a frame, so a key given at wait n leaves n frames shown: {-1,
// -1, 'q'} gives 3 of 6.
TEST_P(Keys, AnyKeyEndsAfterTheCurrentFrame) {
  const KeyCase& c = GetParam();
  screen = testkit::ScriptedScreen(c.keys, -1);
  sources.addCamera(0, stillFrames(6));
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(screen.shown("Motion").size(), c.shownFrames);
  EXPECT_EQ(screen.destroyed(), std::vector<std::string>{"Motion"});
}

// Only -1 stands for no key. Code 0 ends the run as well, which a test for a nonzero or positive
// code would miss, and so does a code too large for one byte.
INSTANTIATE_TEST_SUITE_P(Presses, Keys,
                         ::testing::Values(KeyCase{"NoKey", {}, 6}, KeyCase{"QOnThird", {-1, -1, 'q'}, 3},
                                           KeyCase{"EscapeFirst", {27}, 1}, KeyCase{"CodeZero", {-1, 0}, 2},
                                           KeyCase{"WideCode", {-1, -1, -1, 0x10FF50}, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrackerTest, GrabWithoutAFrameEndsTheRun) {
  std::vector<cv::Mat> frames = stillFrames(3);
  // The empty image in the middle ends the run as the end of input does: frame 0 is shown, and the
  // good frame after the gap is not reached.
  frames[1] = cv::Mat();
  sources.addCamera(0, frames);
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(screen.shown("Motion").size(), 1u);
  EXPECT_EQ(screen.destroyed(), std::vector<std::string>{"Motion"});
}

// The size changes between the second and third frames. All four have to be shown, the third
// already in the new size, so the change costs no frame.
TEST_F(TrackerTest, DisplayFollowsAFrameSizeChange) {
  const cv::Size other(160, 120);
  std::vector<cv::Mat> frames = stillFrames(2);
  for (const cv::Mat& f : stillFrames(2, other)) frames.push_back(f);
  sources.addCamera(0, frames);
  EXPECT_EQ(run({}), 0);
  const std::vector<cv::Mat>& shown = screen.shown("Motion");
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1].size(), kSize);
  EXPECT_EQ(shown[2].size(), other);
  EXPECT_EQ(shown[3].size(), other);
}

// The first frame is bright in its upper half: against the zeroed ring it
// moves and becomes one component, marked red in that half and nowhere else.
TEST_F(TrackerTest, MarksAreShownWhereTheMotionIs) {
  cv::Mat frame = cv::Mat::zeros(kSize, CV_8UC3);
  // Rows 0 to 119 become grey 200 and rows 120 to 239 stay black. Neither counts as red, so red
  // pixels in the result come from what the tracker draws.
  frame(cv::Rect(0, 0, kSize.width, kSize.height / 2)).setTo(cv::Scalar::all(200));
  sources.addCamera(0, {frame});
  EXPECT_EQ(run({}), 0);
  ASSERT_EQ(screen.shown("Motion").size(), 1u);
  const cv::Mat& shown = screen.shown("Motion")[0];
  EXPECT_GT(redPixels(shown, cv::Rect(0, 0, kSize.width, kSize.height / 2)), 0);
  EXPECT_EQ(redPixels(shown, cv::Rect(0, kSize.height / 2, kSize.width, kSize.height / 2)), 0);
}

}  // namespace
