// The workbench driver run in-process on clips written to a temporary
// folder, with scripted keys; its masks are compared with the models called
// directly on the same frames.

#include "scenelearn/workbench.hpp"

#include "model_masks.hpp"

#include "background/avg_background.hpp"
#include "background/mask_cleanup.hpp"
#include "clipgen/clipgen.hpp"
#include "scenelearn/codebook.hpp"
#include "testkit/fake_sources.hpp"
#include "testkit/images.hpp"
#include "testkit/scripted_screen.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace modelcheck;

// The character code of the Escape key, as a key wait would return it.
constexpr int kEscape = 27;
// A run that is still going after this many key waits is ended with q, so
// that a fault in the pause logic fails a test instead of hanging it.
constexpr int kSafetyWait = 400;
const char* const kWindows[] = {"Raw", "AVG_ConnectComp", "ForegroundAVG", "ForegroundCodeBook",
                                "CodeBook_ConnectComp"};


// Taken from the program, so the run tests check where the text is printed; its wording is checked
// separately in WorkbenchUsageTest.
std::string usage() { return scenelearn::usageText(); }
// Expected, followed by the usage text, when there are too few arguments or the camera cannot be
// opened. A file that cannot be opened has its own message instead.
const std::string kDarn = "\n\nDarn, Something wrong with the parameters\n\n";
// Expected once per run that gets at least one frame; a source that opens but delivers none must
// not print it.
const std::string kWait = "\n . . . wait for it . . .\n";
// Compared character for character with the console, spelling included, so it has to change
// together with the program's text.
const std::string kPause =
    "\n\nVideo paused for your convienience at frame 50 to work with demo\n"
    "You may adjust parameters, single step or continue running\n\n";

// Keys by the number of the wait that returns them; q after kSafetyWait.
using KeyScript = std::map<int, int>;

// The script is captured by copy, so the returned function does not depend on the caller's map
// staying alive. A scripted key wins over the safety q, and -1 stands for no key pressed.
std::function<int(int)> keySource(KeyScript keys) {
  return [keys](int wait) {
    const auto it = keys.find(wait);
    if (it != keys.end()) return it->second;
    return wait >= kSafetyWait ? 'q' : -1;
  };
}

// What one run leaves behind for the checks.
struct DriverRun {
  // A value that none of the tests expects, so a status that was never assigned cannot pass for 0
  // or -1.
  int status = -99;
  std::string text;
  // Held by pointer so that the record can be returned and moved while the screen itself stays at
  // one address.
  std::unique_ptr<testkit::ScriptedScreen> screen = std::make_unique<testkit::ScriptedScreen>();
};


// Index of the clip frame equal to `image`, or -1.
int frameIndexOf(const cv::Mat& image, const std::vector<cv::Mat>& frames) {
  // The size is compared first, so pixels are compared just between images of the same shape. The
  // first match wins, which means that the index identifies a frame only as long as the clip's
  // frames differ from each other.
  for (size_t i = 0; i < frames.size(); ++i) {
    if (image.size() == frames[i].size() && testkit::countDifferent(image, frames[i]) == 0) return static_cast<int>(i);
  }
  return -1;
}

// Writes the clip once for a whole suite and shares it through static members. The parameterized
// fixtures below inherit these functions, and GoogleTest calls them once for each suite, so each
// suite gets a clip of its own. Tests must treat the shared frames as read-only.
class WorkbenchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testkit::TempDir;
    clip_ = new std::string(dir_->file("clip.avi"));
    // Kept in memory beside the file: the pictures shown are later matched with these frames pixel
    // by pixel.
    frames_ = new std::vector<cv::Mat>(framesOf(kClipFrames));
    ASSERT_TRUE(clipgen::writeFrames(*clip_, *frames_));
  }
  static void TearDownTestSuite() {
    // The pointers are not reset here; the next suite's set-up assigns new objects before any of
    // its tests reads them.
    delete frames_;
    delete clip_;
    delete dir_;
  }
  // Replaces "{clip}" by the clip's path.
  static std::vector<std::string> withClip(std::vector<std::string> args) {
    // The list was passed by value, so the caller's table entry keeps its marks. The call picks
    // the string overload.
    for (std::string& a : args) a = withClip(a);
    return args;
  }
  static std::string withClip(std::string text) {
    // Six is the length of the mark. Each pass replaces one mark and searches again from the
    // start, so the loop relies on the clip's path not containing the mark itself. For example
    // "{clip}.missing" becomes the path followed by ".missing".
    for (size_t at; (at = text.find("{clip}")) != std::string::npos;) text.replace(at, 6, *clip_);
    return text;
  }

  // Runs the workbench to its end in this process. The opener belongs to the caller, who can give
  // it cameras beforehand and ask it afterwards what was opened.
  static DriverRun runDriver(const std::vector<std::string>& args, const KeyScript& keys, suite::SourceOpener& sources) {
    DriverRun r;
    // The keys must be in place before the run starts, because the run returns only when the
    // source ends, an error stops it or a key quits it.
    r.screen->setKeySource(keySource(keys));
    suite::RecordingConsole console;
    r.status = scenelearn::runWorkbench(withClip(args), *r.screen, console, sources);
    // The text is copied out because the console lives no longer than this function.
    r.text = console.text();
    return r;
  }
  static DriverRun runDriver(const std::vector<std::string>& args, const KeyScript& keys = {}) {
    // No camera is registered here, so this form suits runs on the clip.
    testkit::FakeSourceOpener sources;
    return runDriver(args, keys, sources);
  }

  // The clip frame each iteration (each key wait) showed in "Raw", -1 where
  // it showed nothing. An iteration that shows, shows all five windows.
  static std::vector<int> framesByIteration(const DriverRun& r) {
    // Rebuilds the iterations from the screen's log: a wait entry closes an iteration, and the
    // show entries before it belong to it. A log of five shows, a wait and another wait for the
    // first frame gives {0, -1}.
    const std::vector<cv::Mat>& raw = r.screen->shown("Raw");
    std::vector<int> byIteration;
    // The log holds titles but no pictures, so the n-th "show Raw" entry is paired with the n-th
    // picture kept for that window.
    size_t nextRaw = 0;
    int frame = -1;
    int shows = 0;
    for (const std::string& entry : r.screen->log()) {
      if (entry == "show Raw") frame = frameIndexOf(raw[nextRaw++], *frames_);
      if (entry.rfind("show ", 0) == 0) ++shows;
      // Pictures shown after the last wait would not be reported, as there is no wait to close
      // their iteration.
      if (entry.rfind("wait ", 0) == 0) {
        // Either all five windows are refreshed or none. pictureOf relies on this when it uses one
        // index for every window.
        EXPECT_TRUE(shows == 0 || shows == 5) << "iteration " << byIteration.size() << " showed " << shows;
        // A picture that matches no clip frame also yields -1 here, so it makes a comparison with
        // the expected frames fail.
        byIteration.push_back(shows > 0 ? frame : -1);
        // Cleared for the next iteration; otherwise an idle wait would repeat the frame shown
        // before it.
        frame = -1;
        shows = 0;
      }
    }
    return byIteration;
  }

  // Index into shown(title) of the pictures of `iteration`; -1 when that
  // iteration showed nothing.
  static int pictureOf(const DriverRun& r, int iteration) {
    const std::vector<int> byIteration = framesByIteration(r);
    // Covers an iteration past the end of the run as well as one that showed nothing. Callers have
    // to rule out -1 before they use the result as an index.
    if (iteration >= static_cast<int>(byIteration.size()) || byIteration[static_cast<size_t>(iteration)] < 0) {
      return -1;
    }
    // Idle iterations add no picture, so the index is the number of showing iterations before this
    // one. With frames {50, -1, 50}, iteration 2 has picture 1.
    return static_cast<int>(std::count_if(byIteration.begin(), byIteration.begin() + iteration,
                                          [](int frame) { return frame >= 0; }));
  }

  // Owned by the suite, created in SetUpTestSuite and deleted in TearDownTestSuite.
  static testkit::TempDir* dir_;
  static std::string* clip_;
  static std::vector<cv::Mat>* frames_;
};

testkit::TempDir* WorkbenchTest::dir_ = nullptr;
std::string* WorkbenchTest::clip_ = nullptr;
std::vector<cv::Mat>* WorkbenchTest::frames_ = nullptr;

// The other clip tests compare decoded pictures with the frames in memory for equality, which
// makes sense only if writing and reading the clip loses nothing. If this test fails, look here
// before the failures that follow from it.
TEST_F(WorkbenchTest, ClipFramesComeBackExactly) {
  cv::VideoCapture capture(*clip_);
  cv::Mat frame;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(capture.read(frame));
    ASSERT_TRUE(testkit::sameImage((*frames_)[static_cast<size_t>(i)], frame));
  }
}

// ---------------------------------------------------------------------------
// Console text of whole runs.

struct TextCase {
  // Also the suffix of the test name, so it must be unique within the table.
  const char* name;
  std::vector<std::string> args;  // "{clip}" is the test clip
  // Zero registers a camera that opens but has no frames, which differs from -1, where opening
  // camera 0 fails.
  int cameraFrames;               // frames of camera 0; -1: no camera
  KeyScript keys;
  int status;
  // A function rather than a string, so the text is built when the test runs, and marks for the
  // clip path are replaced after that.
  std::function<std::string()> text;  // the whole console text
  // Waits are numbered from 0, so a run that quits at wait 3 has made 4 of them.
  int waits;                          // key waits of the run; -1: not checked
};

// The mark for the clip path stays in the result and is replaced by withClip just before the
// comparison. The given lines end in a newline and the wait text begins with one, which gives the
// blank line between them.
std::string fileStart(const std::string& lines) { return "Capture from file {clip}\n" + lines + kWait; }

// Expected output for eleven presses of l from the default low side {10, 1, 1}. All three channels
// are active at the start, so each press lowers all of them, and none of them stops at zero.
std::string repeatedLowSide() {
  std::string text = fileStart("startcapture = 1\nendcapture = 2\n");
  const int steps[][3] = {{9, 0, 0},  {8, -1, -1}, {7, -2, -2}, {6, -3, -3}, {5, -4, -4}, {4, -5, -5},
                          {3, -6, -6}, {2, -7, -7}, {1, -8, -8}, {0, -9, -9}, {-1, -10, -10}};
  // The longest line here is "-0001,-0010,-0010, CodeBook Low Side" with its newline, 37
  // characters, so nothing is cut off.
  char line[64];
  for (const auto& s : steps) {
    // The precision asks for at least four digits and the sign comes on top, so -1 is printed as
    // -0001 and 10 as 0010.
    std::snprintf(line, sizeof line, "%.4d,%.4d,%.4d, CodeBook Low Side\n", s[0], s[1], s[2]);
    text += line;
  }
  return text;
}

// Puts one key on each wait from firstWait on. For example keysFrom(31, "-[=]", 35) gives '-' at
// 31, '[' at 32, '=' at 33, ']' at 34 and q at 35.
KeyScript keysFrom(int firstWait, const std::string& keys, int quitWait = -1) {
  KeyScript script;
  for (size_t i = 0; i < keys.size(); ++i) script[firstWait + static_cast<int>(i)] = keys[i];
  // Written last, so q wins if a key already sits on that wait. A negative quitWait adds no q, and
  // the run then ends with its source or at the safety wait.
  if (quitWait >= 0) script[quitWait] = 'q';
  return script;
}

// Waits 0 .. lastWait take the keys in turn, then q.
KeyScript everyWaitUpTo(int lastWait, const std::string& keys) {
  KeyScript script;
  // The keys repeat in a cycle, so the string must not be empty. With "-=[]" and lastWait 29, wait
  // 0 gets '-' and wait 29 gets '=', as 29 modulo 4 is 1.
  for (int i = 0; i <= lastWait; ++i) script[i] = keys[static_cast<size_t>(i) % keys.size()];
  script[lastWait + 1] = 'q';
  return script;
}

// The four factor keys on every frame up to 29, then each of them on frame
// 30 held by a pause.
KeyScript factorKeysUpToFrameThirty() {
  KeyScript script = everyWaitUpTo(29, "-=[]");
  // Replaces the q that everyWaitUpTo(29, ...) put on wait 30; without this the run would end
  // before the keys on the held frame.
  script[30] = 'p';
  const std::string keys = "-=[]";
  for (size_t i = 0; i < keys.size(); ++i) script[31 + static_cast<int>(i)] = keys[i];
  // The four keys took waits 31 to 34, so the run makes 36 waits in all.
  script[35] = 'q';
  return script;
}

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class WorkbenchTextTest : public WorkbenchTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(WorkbenchTextTest, PrintsExactly) {
  const TextCase& c = GetParam();
  testkit::FakeSourceOpener sources;
  // Without this, opening camera 0 fails, which is what the cases with -1 are about.
  if (c.cameraFrames >= 0) sources.addCamera(0, framesOf(c.cameraFrames));
  const DriverRun r = runDriver(c.args, c.keys, sources);
  EXPECT_EQ(r.status, c.status);
  // The whole text is compared, so an extra, missing or reordered line fails too. The expected
  // text gets the same path substitution as the arguments did.
  EXPECT_EQ(r.text, withClip(c.text()));
  if (c.waits >= 0) {
    EXPECT_EQ(r.screen->waits(), c.waits);
  }
  // No wait means here that nothing was captured, and such a run must not leave even an empty
  // window behind.
  if (r.screen->waits() == 0) {
    EXPECT_TRUE(r.screen->created().empty()) << "no window without a capture";
  }
}

// With fewer than two arguments the usage text is expected twice: once after this line and once
// more after the text in kDarn.
const std::string kNoCapture = "ERROR: Too few parameters\n";

// Key positions matter in this table: wait n follows frame n as long as nothing pauses, so with an
// end frame of 30 the factor keys first take effect on a wait after frame 30 has been segmented.
INSTANTIATE_TEST_SUITE_P(
    Runs, WorkbenchTextTest,
    ::testing::Values(
        TextCase{"NoArguments", {}, -1, {}, -1, [] { return kNoCapture + usage() + kDarn + usage(); }, 0},
        TextCase{"OneArgumentIsTooFew", {"5"}, 0, {}, -1, [] { return kNoCapture + usage() + kDarn + usage(); }, 0},
        TextCase{"FileThatCannotBeOpenedReadsNoNumbers",
                 {"5", "40", "{clip}.missing"},
                 -1,
                 {},
                 -1,
                 [] { return std::string("Capture from file {clip}.missing\nCouldn't open {clip}.missing\n"); },
                 0},
        TextCase{"CameraThatFailsStillReadsNumbers",
                 {"5", "40"},
                 -1,
                 {},
                 -1,
                 [] { return "Capture from Camera\nstartcapture = 5\nendcapture = 40\n" + kDarn + usage(); },
                 0},
        TextCase{"CameraWithNonNumbers",
                 {"x", "-3"},
                 -1,
                 {},
                 -1,
                 [] { return "Capture from Camera\n" + kDarn + usage(); },
                 0},
        TextCase{"CameraRunsToTheEnd",
                 {"2", "4"},
                 8,
                 {},
                 0,
                 [] { return "Capture from Camera\nstartcapture = 2\nendcapture = 4\n" + kWait; },
                 8},
        TextCase{"LettersLeaveTheStartAlone",
                 {"abc", "40", "{clip}"},
                 -1,
                 {{3, 'q'}},
                 0,
                 [] { return fileStart("endcapture = 40\n"); },
                 4},
        TextCase{"NumbersAreReadWithAtoi",
                 {"4.9", "12abc", "{clip}"},
                 -1,
                 {{0, 'q'}},
                 0,
                 [] { return fileStart("startcapture = 4\nendcapture = 12\n"); },
                 1},
        TextCase{"FactorKeysAfterTheEndFrame",
                 {"1", "30", "{clip}", "8", "7"},
                 -1,
                 keysFrom(31, "-[=]", 35),
                 0,
                 [] {
                   // '-' and '[' raise the factors 8 and 7 by 0.25, then '=' and ']' bring them
                   // back, each key printing its new value with six decimals.
                   return fileStart("startcapture = 1\nendcapture = 30\n") +
                          "AVG scalehigh=8.250000\nAVG scalelow=7.250000\nAVG scalehigh=8.000000\n"
                          "AVG scalelow=7.000000\n";
                 },
                 36},
        TextCase{"FactorKeysUpToTheEndFrameDoNothing",
                 {"1", "30", "{clip}"},
                 -1,
                 factorKeysUpToFrameThirty(),
                 0,
                 [] { return fileStart("startcapture = 1\nendcapture = 30\n"); },
                 36},
        TextCase{"LaterArgumentsSetFactorsAndSides",
                 {"1", "2", "{clip}", "9", "8", "5", "20", "2", "3", "4", "5", "99"},
                 -1,
                 keysFrom(3, "-[ik", 7),
                 0,
                 [] {
                   // The factors start at 9 and 8 and the sides at {5, 2, 4} and {20, 3, 5}. One
                   // press of i and one of k add 1 to each channel, and the twelfth argument, 99,
                   // leaves no trace.
                   return fileStart("startcapture = 1\nendcapture = 2\n") +
                          "AVG scalehigh=9.250000\nAVG scalelow=8.250000\n"
                          "0006,0003,0005, CodeBook High Side\n0021,0004,0006, CodeBook Low Side\n";
                 },
                 8},
        TextCase{"LaterNonNumbersKeepDefaults",
                 {"1", "2", "{clip}", "x", "-6", "+5", "20"},
                 -1,
                 keysFrom(3, "-[ik", 7),
                 0,
                 [] {
                   // "x", "-6" and "+5" are not taken as numbers, so the factors remain 7 and 6
                   // and the first high side remains 3 before the keys add to them. "20" is taken,
                   // hence 21 after k.
                   return fileStart("startcapture = 1\nendcapture = 2\n") +
                          "AVG scalehigh=7.250000\nAVG scalelow=6.250000\n"
                          "0004,0002,0002, CodeBook High Side\n0021,0002,0002, CodeBook Low Side\n";
                 },
                 8},
        TextCase{"YThenI",
                 {"1", "2", "{clip}"},
                 -1,
                 keysFrom(0, "yi", 2),
                 0,
                 [] {
                   // After y just channel 0 is active, so i moves the high side from {3, 1, 1} to
                   // {4, 1, 1}.
                   return fileStart("startcapture = 1\nendcapture = 2\n") +
                          "CodeBook YUV Channels active: 1, 0, 0, \n0004,0001,0001, CodeBook High Side\n";
                 },
                 3},
        TextCase{"LElevenTimes", {"1", "2", "{clip}"}, -1, keysFrom(0, "lllllllllll", 11), 0, repeatedLowSide, 12},
        TextCase{"ChannelKeys",
                 {"1", "2", "{clip}"},
                 -1,
                 keysFrom(0, "0123uvabo1k", 11),
                 0,
                 [] {
                   // The digits 0, 1 and 2 select one channel and 3 selects all, as u, v and a do
                   // for theirs. After b, o lowers channels 1 and 2 to give {3, 0, 0}; after the
                   // second 1, k raises channel 1 alone to give {10, 2, 1}.
                   const char* line = "CodeBook YUV Channels active: ";
                   return fileStart("startcapture = 1\nendcapture = 2\n") + line + "1, 0, 0, \n" + line +
                          "0, 1, 0, \n" + line + "0, 0, 1, \n" + line + "1, 1, 1, \n" + line + "0, 1, 0, \n" +
                          line + "0, 0, 1, \n" + line + "1, 1, 1, \n" + line + "0, 1, 1, \n" +
                          "0003,0000,0000, CodeBook High Side\n" + line + "0, 1, 0, \n" +
                          "0010,0002,0001, CodeBook Low Side\n";
                 },
                 12},
        TextCase{"HelpAndUnknownKeys",
                 {"1", "2", "{clip}"},
                 -1,
                 keysFrom(0, "xh5Y", 4),
                 0,
                 [] { return fileStart("startcapture = 1\nendcapture = 2\n") + usage(); },
                 5},
        // Modifier state above the keysym is dropped; keysyms above the
        // byte range (Left 0xff51, Print 0xff61, ...) are not characters even
        // though their low byte aliases one ('Q', 'a').
        TextCase{"NonCharacterKeysDoNothing",
                 {"1", "2", "{clip}"},
                 -1,
                 {{0, 0x100000 | 'y'}, {1, 'y' << 8}, {2, 0xff51}, {3, 0xff61}, {4, 0x100 | 'q'}, {5, 0x100000 | 'q'}},
                 0,
                 [] {
                   // One line is expected, from wait 0, where the high bits are dropped and y is
                   // left. The q with 0x100 at wait 4 must be ignored, and the q at wait 5 must
                   // quit, which gives the 6 waits.
                   return fileStart("startcapture = 1\nendcapture = 2\n") + "CodeBook YUV Channels active: 1, 0, 0, \n";
                 },
                 6},
        TextCase{"PauseOnFrameZeroSetsUpOnce",
                 {"1", "2", "{clip}"},
                 -1,
                 {{0, 'p'}, {3, 'p'}, {5, 'q'}},
                 0,
                 [] { return fileStart("startcapture = 1\nendcapture = 2\n"); },
                 6},
        // glibc's atoi wraps 2147483648 to INT_MIN; the keys stop at the
        // ends of int.
        TextCase{"SideKeysStopAtTheEndsOfInt",
                 {"1", "2", "{clip}", "7", "6", "2147483647", "2147483648"},
                 -1,
                 keysFrom(3, "il", 5),
                 0,
                 [] {
                   // The first channel is already at the end of its range and stays there, while
                   // the other two still move: 1 to 2 on the high side and 1 to 0 on the low side.
                   return fileStart("startcapture = 1\nendcapture = 2\n") +
                          "2147483647,0002,0002, CodeBook High Side\n-2147483648,0000,0000, CodeBook Low Side\n";
                 },
                 6},
        TextCase{"EscapeQuits", {"1", "2", "{clip}"}, -1, {{4, kEscape}}, 0,
                 [] { return fileStart("startcapture = 1\nendcapture = 2\n"); }, 5},
        TextCase{"CapitalQQuits", {"1", "2", "{clip}"}, -1, {{2, 'Q'}}, 0,
                 [] { return fileStart("startcapture = 1\nendcapture = 2\n"); }, 3}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The usage text written out line by line, so that a slip in the program's
// copy shows here.
TEST(WorkbenchUsageTest, IsTheTwentySixLines) {
  // The list starts with an empty string, so the usage text begins with a blank line.
  const char* const lines[] = {
      "",
      "Learn background and find foreground using simple average and average difference learning method:",
      "",
      "USAGE:",
      "  scenelearn startFrameCollection# endFrameCollection# [movie filename, else from camera]",
      "If from AVI, then optionally add HighAvg, LowAvg, HighCB_Y LowCB_Y HighCB_U LowCB_U HighCB_V LowCB_V",
      "",
      "***Keep the focus on the video windows, NOT the consol***",
      "",
      "INTERACTIVE PARAMETERS:",
      "\tESC,q,Q  - quit the program",
      "\th\t- print this help",
      "\tp\t- pause toggle",
      "\ts\t- single step",
      "\tr\t- run mode (single step off)",
      "=== AVG PARAMS ===",
      "\t-    - bump high threshold UP by 0.25",
      "\t=    - bump high threshold DOWN by 0.25",
      "\t[    - bump low threshold UP by 0.25",
      "\t]    - bump low threshold DOWN by 0.25",
      "=== CODEBOOK PARAMS ===",
      "\ty,u,v- only adjust channel 0(y) or 1(u) or 2(v) respectively",
      "\ta\t- adjust all 3 channels at once",
      "\tb\t- adjust both 2 and 3 at once",
      "\ti,o\t- bump upper threshold up,down by 1",
      "\tk,l\t- bump lower threshold up,down by 1",
  };
  // Stops the build if a line is added or dropped here, or if a missing comma joins two
  // neighbouring literals into one.
  static_assert(sizeof lines / sizeof lines[0] == 26, "26 lines");
  std::string expected;
  // Each line ends in a newline, the last one included.
  for (const char* line : lines) expected += std::string(line) + "\n";
  EXPECT_EQ(scenelearn::usageText(), expected);
}

// ---------------------------------------------------------------------------
// Windows, order of calls and clean-up.

TEST_F(WorkbenchTest, WindowsShowsWaitsAndCleanUpInOrder) {
  testkit::FakeSourceOpener sources;
  sources.addCamera(0, framesOf(3));
  const DriverRun r = runDriver({"1", "1"}, {}, sources);
  EXPECT_EQ(r.status, 0);
  // Exactly one opening, of camera 0; two arguments must not lead to any file being tried.
  EXPECT_EQ(sources.openedCameras(), std::vector<int>{0});
  EXPECT_TRUE(sources.openedFiles().empty());
  // Windows are created, shown and destroyed in three different orders, so the lists below cannot
  // share one array of titles.
  std::vector<std::string> expected = {"create Raw 1", "create AVG_ConnectComp 1", "create ForegroundCodeBook 1",
                                       "create CodeBook_ConnectComp 1", "create ForegroundAVG 1"};
  // Each of the three frames is shown in all five windows before the single wait that follows it,
  // also while the workbench is still learning.
  for (int i = 0; i < 3; ++i) {
    for (const char* title : {"Raw", "AVG_ConnectComp", "ForegroundAVG", "ForegroundCodeBook",
                              "CodeBook_ConnectComp"}) {
      expected.push_back(std::string("show ") + title);
    }
    expected.push_back("wait 10");
  }
  for (const char* title : {"Raw", "ForegroundAVG", "AVG_ConnectComp", "ForegroundCodeBook",
                            "CodeBook_ConnectComp"}) {
    expected.push_back(std::string("destroy ") + title);
  }
  // Comparing the complete log also catches calls that should not be there, such as a second
  // creation of a window.
  EXPECT_EQ(r.screen->log(), expected);
}

// Forwards to a scripted screen and notes, at every window destroyed,
// whether the capture is still open.
class CleanUpWatch final : public suite::Screen, public suite::SourceOpener {
 public:
  // Acts as both the screen and the source opener of one run, so that a single object sees the
  // capture being released and the windows being destroyed.
  explicit CleanUpWatch(std::vector<cv::Mat> frames) : frames_(std::move(frames)) {}

  std::unique_ptr<suite::VideoSource> openCamera(int) override {
    // The source gets its own list of frames and a reference to the flag, so this object has to
    // outlive the source.
    return std::make_unique<WatchedSource>(frames_, captureOpen_);
  }
  // The test that uses this class runs on a camera, so opening a file may simply fail.
  std::unique_ptr<suite::VideoSource> openFile(const std::string&) override { return nullptr; }

  void createWindow(const std::string& title, int flags) override { screen_.createWindow(title, flags); }
  void showImage(const std::string& title, const cv::Mat& image) override { screen_.showImage(title, image); }
  int waitKey(int delayMs) override { return screen_.waitKey(delayMs); }
  void destroyWindow(const std::string& title) override {
    // The prefix marks a window destroyed while the capture was still open. The expected titles
    // have no prefix, so a wrong order shows up as different text.
    atDestroy_.push_back(std::string(captureOpen_ ? "capture " : "") + title);
    screen_.destroyWindow(title);
  }

  const std::vector<std::string>& atDestroy() const { return atDestroy_; }

 private:
  // Ties the flag to its own lifetime: open from construction to destruction, whatever is grabbed
  // in between.
  class WatchedSource final : public suite::VideoSource {
   public:
    WatchedSource(std::vector<cv::Mat> frames, bool& open) : frames_(std::move(frames)), open_(open) { open_ = true; }
    // The capture counts as released only when the driver destroys the source, not when the frames
    // run out.
    ~WatchedSource() override { open_ = false; }
    bool grab() override { return frames_.grab(); }
    bool retrieve(cv::Mat& frame) override { return frames_.retrieve(frame); }

   private:
    testkit::FrameListSource frames_;
    bool& open_;
  };

  std::vector<cv::Mat> frames_;
  bool captureOpen_ = false;
  testkit::ScriptedScreen screen_;
  std::vector<std::string> atDestroy_;
};

TEST_F(WorkbenchTest, CleanUpReleasesTheCaptureBeforeTheWindows) {
  CleanUpWatch watch(framesOf(3));
  suite::RecordingConsole console;
  // The same object is passed as screen and as opener.
  ASSERT_EQ(scenelearn::runWorkbench({"1", "1"}, watch, console, watch), 0);
  const std::vector<std::string> expected = {"Raw", "ForegroundAVG", "AVG_ConnectComp", "ForegroundCodeBook",
                                             "CodeBook_ConnectComp"};
  EXPECT_EQ(watch.atDestroy(), expected);
}

TEST_F(WorkbenchTest, SourceWithoutFramesOnlyOpensAndClosesTheWindows) {
  testkit::FakeSourceOpener sources;
  // The camera opens, but its first grab finds nothing.
  sources.addCamera(0, {});
  const DriverRun r = runDriver({"1", "30"}, {}, sources);
  EXPECT_EQ(r.status, 0);
  // The start lines are printed on opening, while the wait text is missing because no first frame
  // came.
  EXPECT_EQ(r.text, "Capture from Camera\nstartcapture = 1\nendcapture = 30\n");
  // The five windows exist although nothing was shown, and they still have to be destroyed on this
  // path.
  EXPECT_EQ(r.screen->created().size(), 5u);
  EXPECT_EQ(r.screen->destroyed().size(), 5u);
  EXPECT_EQ(r.screen->waits(), 0);
}

TEST_F(WorkbenchTest, BeforeTheEndFrameRawMasksAreAllForeground) {
  // Frames 0 to 4 come before the end frame 5, and q at wait 4 stops the run before the first
  // segmentation.
  const DriverRun r = runDriver({"1", "5", "{clip}"}, {{4, 'q'}});
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    for (const char* title : {"ForegroundAVG", "ForegroundCodeBook"}) {
      const cv::Mat& mask = r.screen->shown(title)[static_cast<size_t>(i)];
      // The comparison yields a mask of the pixels equal to 255, so the count matches the area
      // only if every pixel is foreground.
      EXPECT_EQ(cv::countNonZero(mask == 255), mask.rows * mask.cols) << title;
    }
    for (const char* title : {"AVG_ConnectComp", "CodeBook_ConnectComp"}) {
      // The cleaned masks start out the opposite way, with no foreground at all.
      EXPECT_EQ(cv::countNonZero(r.screen->shown(title)[static_cast<size_t>(i)]), 0) << title;
    }
  }
}

TEST_F(WorkbenchTest, FrameOfAnotherSizeStopsWithTheNormalCleanUp) {
  std::vector<cv::Mat> frames = framesOf(4);
  // The constructor takes rows before columns, so this is a picture 40 wide and 30 high, reported
  // below as 40x30.
  frames[2] = cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(9));
  testkit::FakeSourceOpener sources;
  sources.addCamera(0, frames);
  const DriverRun r = runDriver({"1", "1"}, {}, sources);
  // A change of size ends the run early but is not reported as a failing status.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "Capture from Camera\nstartcapture = 1\nendcapture = 1\n" + kWait +
                        "Frame size changed from 80x60 to 40x30; stopping\n");
  // Just the two frames before the odd one were shown.
  EXPECT_EQ(r.screen->shown("Raw").size(), 2u);
  EXPECT_EQ(r.screen->destroyed().size(), 5u);
}

TEST_F(WorkbenchTest, EndBeforeStartLeavesEveryCodebookEmpty) {
  // With a start after the end no frame falls into the learning window, yet segmentation still
  // begins at frame 5. Waits 0 to 8 give nine masks.
  const DriverRun r = runDriver({"10", "5", "{clip}"}, {{8, 'q'}});
  const auto& masks = r.screen->shown("ForegroundCodeBook");
  ASSERT_EQ(masks.size(), 9u);
  // Frames 0 to 4 show the set-up mask. From frame 5 on the mask comes from codebooks without
  // entries, where no pixel can match, so it is all foreground as well.
  for (const cv::Mat& mask : masks) EXPECT_EQ(cv::countNonZero(mask == 255), mask.rows * mask.cols);
}

// Arguments far outside the usual ranges: the run goes to the end of the
// clip (r ends the pause at frame 50) and the codebook mask of the last
// frame is uniform.
struct HostileCase {
  const char* name;
  std::vector<std::string> args;
  // 255 means everything is foreground and 0 that everything matched the background.
  int lastCodeBookMask;  // every pixel of the last raw codebook mask; -1: not checked
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchHostileTest : public WorkbenchTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(WorkbenchHostileTest, RunsToTheEnd) {
  const HostileCase& c = GetParam();
  // Without a key at this pause the run would idle until the safety q, and the frame count below
  // would be too small.
  const DriverRun r = runDriver(c.args, {{50, 'r'}});
  EXPECT_EQ(r.status, 0);
  // Every frame of the clip must have been shown exactly once, so an early stop fails here.
  ASSERT_EQ(r.screen->shown("Raw").size(), static_cast<size_t>(kClipFrames));
  if (c.lastCodeBookMask >= 0) {
    const cv::Mat& mask = r.screen->shown("ForegroundCodeBook").back();
    EXPECT_EQ(cv::countNonZero(mask == c.lastCodeBookMask), mask.rows * mask.cols);
  }
}

// With glibc and a 64-bit long, 99999999999 is cut to 1215752191, which is still far beyond the
// clip, so the set-up mask stays to the end. 4294967295 is one less than 2 to the 32nd and becomes
// -1.
INSTANTIATE_TEST_SUITE_P(
    Runs, WorkbenchHostileTest,
    ::testing::Values(
        HostileCase{"HugeStartAndEndNeverSegment", {"99999999999", "99999999999", "{clip}"}, 255},
        // atoi wraps this end to -1: segmentation from frame 0, nothing learned.
        HostileCase{"EndWrappedBelowZero", {"1", "4294967295", "{clip}"}, 255},
        HostileCase{"WidestSidesHoldEveryLearnedPixel",
                    {"1", "30", "{clip}", "7", "6", "2147483647", "2147483647", "2147483647", "2147483647",
                     "2147483647", "2147483647"},
                    0},
        // atoi wraps these to INT_MIN.
        HostileCase{"MostNegativeSidesHoldNothing",
                    {"1", "30", "{clip}", "7", "6", "2147483648", "2147483648", "2147483648", "2147483648",
                     "2147483648", "2147483648"},
                    255},
        HostileCase{"HugeFactors", {"1", "30", "{clip}", "2147483647", "2147483647"}, -1}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// Frames of one or a few pixels: learned and segmented like any other.
struct TinyCase {
  const char* name;
  // Width comes first, so {5, 1} is a single row of five pixels.
  cv::Size size;
};

void PrintTo(const TinyCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchTinyFrameTest : public WorkbenchTest, public ::testing::WithParamInterface<TinyCase> {};

TEST_P(WorkbenchTinyFrameTest, MasksAreTheModels) {
  // The fixed seed gives the same frames on each run.
  cv::RNG rng(3);
  std::vector<cv::Mat> frames;
  for (int i = 0; i < 4; ++i) {
    // Declared inside the loop so that each frame has its own pixels; a cv::Mat copy shares its
    // buffer, and one reused frame would make all four entries equal.
    cv::Mat frame(GetParam().size, CV_8UC3);
    // The upper bound is exclusive, so values run from 0 to 255.
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    frames.push_back(frame);
  }
  testkit::FakeSourceOpener sources;
  sources.addCamera(0, frames);
  // Start 0 and end 2 mean that frames 0 and 1 are learned and frames 2 and 3 are segmented. The
  // comparison uses frame 3, the last one shown.
  const DriverRun r = runDriver({"0", "2"}, {}, sources);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.screen->shown("Raw").size(), frames.size());
  const Masks expected = modelMasks(frames, learning({0, 1}), 3);
  EXPECT_TRUE(testkit::sameImage(expected.avg, r.screen->shown("ForegroundAVG").back()));
  EXPECT_TRUE(testkit::sameImage(expected.avgClean, r.screen->shown("AVG_ConnectComp").back()));
  EXPECT_TRUE(testkit::sameImage(expected.codeBook, r.screen->shown("ForegroundCodeBook").back()));
  EXPECT_TRUE(testkit::sameImage(expected.codeBookClean, r.screen->shown("CodeBook_ConnectComp").back()));
}

INSTANTIATE_TEST_SUITE_P(Runs, WorkbenchTinyFrameTest,
                         ::testing::Values(TinyCase{"OnePixel", {1, 1}}, TinyCase{"OneRow", {5, 1}},
                                           TinyCase{"OneColumn", {1, 5}}, TinyCase{"ThreeByThree", {3, 3}}),
                         [](const ::testing::TestParamInfo<TinyCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Pause and single step: which frame each iteration shows.

// A paused display shows nothing new until something changes: -1 marks an
// iteration that only waits for a key.
struct PauseCase {
  const char* name;
  KeyScript keys;
  // Has one entry per wait, so its length also fixes when the run must end.
  std::vector<int> shown;  // clip frame shown by each iteration, -1: nothing shown
  bool printsPause;
};


void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchPauseTest : public WorkbenchTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(WorkbenchPauseTest, ShowsTheExpectedFrames) {
  const PauseCase& c = GetParam();
  const DriverRun r = runDriver({"1", "30", "{clip}"}, c.keys);
  EXPECT_EQ(r.status, 0);
  // Comparing whole sequences catches a frame that is skipped or shown twice as well as a wrong
  // number of idle waits.
  EXPECT_EQ(framesByIteration(r), c.shown);
  std::string expected = withClip(fileStart("startcapture = 1\nendcapture = 30\n"));
  if (c.printsPause) expected += kPause + usage();
  EXPECT_EQ(r.text, expected);
}

// range leaves out its end, so range(0, 51) covers iterations 0 to 50. In the second case s at
// wait 52 makes iteration 53 show frame 51, iterations 54 and 55 idle, and r at wait 55 continues
// with frame 52.
INSTANTIATE_TEST_SUITE_P(
    Runs, WorkbenchPauseTest,
    ::testing::Values(
        PauseCase{"FrameFiftyPausesUntilP", {{53, 'p'}}, concat({range(0, 51), {-1, -1, -1}, range(51, 60)}), true},
        PauseCase{"SingleStepThenRun",
                  {{52, 's'}, {55, 'r'}},
                  concat({range(0, 51), {-1, -1}, {51, -1, -1}, range(52, 60)}),
                  true},
        PauseCase{"PWhileSteppingMakesOneStep",
                  {{52, 's'}, {54, 'p'}, {56, 'r'}},
                  concat({range(0, 51), {-1, -1}, {51, -1}, {52, -1}, range(53, 60)}),
                  true},
        PauseCase{"PauseAndResumeByHand",
                  {{10, 'p'}, {12, 'p'}, {53, 'r'}},
                  concat({range(0, 11), {-1, -1}, range(11, 51), {-1}, range(51, 60)}),
                  true},
        PauseCase{"QuitWhilePaused", {{51, 'q'}}, concat({range(0, 51), {-1}}), true}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

// Paused at frame 50, the workbench does no work until a key changes what
// the masks show: a factor key (after the end frame) or a side key that
// moves a side. Then the next iteration shows the frame re-segmented.
struct RestCase {
  const char* name;
  std::vector<std::string> args;
  KeyScript keys;
  std::vector<int> shown;   // clip frame shown by each iteration, -1: nothing shown
  // Before the end frame no model has been applied, so those cases leave this empty.
  std::optional<ModelSettings> lastMasks;  // the model behind the last pictures shown; none: the set-up masks
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchRestTest : public WorkbenchTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(WorkbenchRestTest, ShowsNothingNewUntilAMaskChanges) {
  const RestCase& c = GetParam();
  const DriverRun r = runDriver(c.args, c.keys);
  ASSERT_EQ(r.status, 0);
  const std::vector<int> byIteration = framesByIteration(r);
  // A redundant redraw would appear as a second 50 in place of -1, so this also checks that idle
  // iterations do no showing.
  EXPECT_EQ(byIteration, c.shown);
  const int frame = r.screen->shown("Raw").empty() ? -1 : frameIndexOf(r.screen->shown("Raw").back(), *frames_);
  // Guards the use of frame below: -1 would mean that nothing was shown or that the picture is not
  // from the clip.
  ASSERT_GE(frame, 0);
  Masks expected;
  if (c.lastMasks) {
    expected = modelMasks(*frames_, *c.lastMasks, frame);
  } else {
    const cv::Size size = (*frames_)[0].size();
    // Both masks share one buffer after this assignment, which is harmless as they are only read.
    expected.avg = expected.codeBook = cv::Mat(size, CV_8UC1, cv::Scalar(255));
    expected.avgClean = expected.codeBookClean = cv::Mat::zeros(size, CV_8UC1);
  }
  // The last picture of each window is compared, which is the re-segmented one if a key caused it.
  EXPECT_TRUE(testkit::sameImage(expected.avg, r.screen->shown("ForegroundAVG").back()));
  EXPECT_TRUE(testkit::sameImage(expected.avgClean, r.screen->shown("AVG_ConnectComp").back()));
  EXPECT_TRUE(testkit::sameImage(expected.codeBook, r.screen->shown("ForegroundCodeBook").back()));
  EXPECT_TRUE(testkit::sameImage(expected.codeBookClean, r.screen->shown("CodeBook_ConnectComp").back()));
}

// The given entries start at iteration 51, the first one after the frame that pauses.
std::vector<int> pausedAtFifty(std::vector<int> afterwards) { return concat({range(0, 51), afterwards}); }

// A key given at wait n shows its effect in iteration n + 1: '-' at wait 52 gives 50 in iteration
// 53. In EveryChangingKeyReSegments o undoes i and '-' undoes '=', so four redraws end at the
// default settings again.
INSTANTIATE_TEST_SUITE_P(
    Runs, WorkbenchRestTest,
    ::testing::Values(
        RestCase{"NothingChanges", {"1", "30", "{clip}"}, {{56, 'q'}}, pausedAtFifty({-1, -1, -1, -1, -1, -1}),
                 learning(range(1, 30))},
        RestCase{"ChannelHelpAndOtherKeysChangeNoMask",
                 {"1", "30", "{clip}"},
                 {{51, 'y'}, {52, 'b'}, {53, '3'}, {54, 'h'}, {55, 'x'}, {56, 0xff51}, {57, 'q'}},
                 pausedAtFifty({-1, -1, -1, -1, -1, -1, -1}),
                 learning(range(1, 30))},
        RestCase{"HighFactorKeyReSegmentsAtOnce",
                 {"1", "30", "{clip}"},
                 {{52, '-'}, {55, 'q'}},
                 pausedAtFifty({-1, -1, 50, -1, -1}),
                 learning(range(1, 30), 7.25f, 6.0f)},
        RestCase{"LowFactorKeyReSegmentsAtOnce",
                 {"1", "30", "{clip}"},
                 {{51, ']'}, {53, 'q'}},
                 pausedAtFifty({-1, 50, -1}),
                 learning(range(1, 30), 7.0f, 5.75f)},
        RestCase{"SideKeyReSegmentsAtOnce",
                 {"1", "30", "{clip}"},
                 {{51, 'u'}, {52, 'k'}, {54, 'q'}},
                 pausedAtFifty({-1, -1, 50, -1}),
                 withSides(learning(range(1, 30)), {3, 1, 1}, {10, 2, 1})},
        RestCase{"EveryChangingKeyReSegments",
                 {"1", "30", "{clip}"},
                 {{51, 'i'}, {52, 'o'}, {53, '='}, {54, '-'}, {56, 'q'}},
                 pausedAtFifty({-1, 50, 50, 50, 50, -1}),
                 learning(range(1, 30))},
        RestCase{"SideKeyAtTheEndOfIntMovesNothing",
                 {"1", "30", "{clip}", "7", "6", "2147483647", "10", "2147483647", "1", "2147483647", "1"},
                 {{52, 'i'}, {54, 'q'}},
                 pausedAtFifty({-1, -1, -1, -1}),
                 withSides(learning(range(1, 30)), {2147483647, 2147483647, 2147483647}, {10, 1, 1})},
        // Before the end frame the masks are the set-up ones whatever the
        // sides, and the factor keys do nothing.
        RestCase{"BeforeTheEndFrameNoKeyReShows",
                 {"1", "30", "{clip}"},
                 {{10, 'p'}, {12, 'i'}, {13, '-'}, {14, 'k'}, {16, 'q'}},
                 concat({range(0, 11), {-1, -1, -1, -1, -1, -1}}),
                 std::nullopt}),
    [](const ::testing::TestParamInfo<RestCase>& info) { return std::string(info.param.name); });

TEST_F(WorkbenchTest, FiftyFramesNeverPause) {
  testkit::FakeSourceOpener sources;
  // Frames count from 0, so the last one is frame 49 and the pause at frame 50 is never reached.
  sources.addCamera(0, framesOf(50));
  const DriverRun r = runDriver({"1", "30"}, {}, sources);
  EXPECT_EQ(r.screen->shown("Raw").size(), 50u);
  EXPECT_EQ(r.text.find("paused"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Masks against the models called directly.

struct MaskCase {
  const char* name;
  std::vector<std::string> args;
  KeyScript keys;
  ModelSettings model;
  // Iteration and frame differ once a pause or step has added idle waits, so both are given.
  std::vector<std::pair<int, int>> checks;  // (iteration, clip frame it shows)
  // Must come with at least one entry in checks, because the first checked frame is used for the
  // comparison.
  std::vector<int> wrongLearned;  // when set: a learning that must give other masks
};


void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class WorkbenchMaskTest : public WorkbenchTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(WorkbenchMaskTest, MasksAreTheModels) {
  const MaskCase& c = GetParam();
  const DriverRun r = runDriver(c.args, c.keys);
  ASSERT_EQ(r.status, 0);
  const std::vector<int> byIteration = framesByIteration(r);
  for (const auto& [iteration, frame] : c.checks) {
    SCOPED_TRACE("iteration " + std::to_string(iteration) + ", frame " + std::to_string(frame));
    ASSERT_LT(static_cast<size_t>(iteration), byIteration.size());
    // Has to stop the test on a mismatch: pictureOf returns -1 for an idle iteration, and the cast
    // below would turn that into a huge index.
    ASSERT_EQ(byIteration[static_cast<size_t>(iteration)], frame);
    const size_t picture = static_cast<size_t>(pictureOf(r, iteration));
    // The expected masks are computed afresh from the clip frames and the settings, with no use of
    // what the driver showed.
    const Masks expected = modelMasks(*frames_, c.model, frame);
    const auto shown = [&](const char* title) { return r.screen->shown(title)[picture]; };
    EXPECT_TRUE(testkit::sameImage(expected.avg, shown("ForegroundAVG")));
    EXPECT_TRUE(testkit::sameImage(expected.avgClean, shown("AVG_ConnectComp")));
    EXPECT_TRUE(testkit::sameImage(expected.codeBook, shown("ForegroundCodeBook")));
    EXPECT_TRUE(testkit::sameImage(expected.codeBookClean, shown("CodeBook_ConnectComp")));
  }
  // Checks the test data rather than the workbench. If both learnings gave the same masks on this
  // frame, the checks above would pass even if the wrong frames had been learned.
  if (!c.wrongLearned.empty()) {
    ModelSettings wrong = c.model;
    wrong.learned = c.wrongLearned;
    const int frame = c.checks.front().second;
    EXPECT_FALSE(sameMasks(modelMasks(*frames_, c.model, frame), modelMasks(*frames_, wrong, frame)))
        << "the clip cannot tell the two learnings apart";
  }
}

// In SingleStepInTheWindowIsNotLearned, s at wait 10 shows frame 11 as a step and iteration 12
// idles, so frame 11 is left out of the learning and frame 20 appears in iteration 21. In
// PausedFramesInTheWindowAreNotLearned two idle waits put frame 50 in iteration 52, and two more
// put frame 51 in iteration 55; the pausing frame 50 is not learned.
INSTANTIATE_TEST_SUITE_P(
    Runs, WorkbenchMaskTest,
    ::testing::Values(
        MaskCase{"LearnsFiveToThirtyNine",
                 {"5", "40", "{clip}"},
                 {{44, 'q'}},
                 learning(range(5, 40)),
                 {{40, 40}, {44, 44}},
                 range(1, 40)},
        MaskCase{"LettersKeepStartOne", {"abc", "30", "{clip}"}, {{30, 'q'}}, learning(range(1, 30)), {{30, 30}}, {}},
        MaskCase{"FactorsFromArgumentsFromTheFirstSegmentedFrame",
                 {"1", "30", "{clip}", "8", "7"},
                 {{31, 'q'}},
                 learning(range(1, 30), 8.0f, 7.0f),
                 {{30, 30}, {31, 31}},
                 {}},
        MaskCase{"MinusRaisesTheHighFactor",
                 {"1", "30", "{clip}", "8", "7"},
                 {{31, '-'}, {32, 'q'}},
                 learning(range(1, 30), 8.25f, 7.0f),
                 {{32, 32}},
                 {}},
        MaskCase{"SideArguments",
                 {"1", "30", "{clip}", "7", "6", "5", "20", "2", "3", "4", "5"},
                 {{30, 'q'}},
                 withSides(learning(range(1, 30)), {5, 2, 4}, {20, 3, 5}),
                 {{30, 30}},
                 {}},
        MaskCase{"SideKeysShowOnTheNextFrame",
                 {"1", "30", "{clip}"},
                 keysFrom(31, "iiibkkk", 38),
                 withSides(learning(range(1, 30)), {6, 4, 4}, {10, 4, 4}),
                 {{38, 38}},
                 {}},
        MaskCase{"SingleStepInTheWindowIsNotLearned",
                 {"1", "20", "{clip}"},
                 {{10, 's'}, {12, 'r'}, {25, 'q'}},
                 learning(concat({range(1, 11), range(12, 20)})),
                 {{21, 20}, {25, 24}},
                 range(1, 20)},
        MaskCase{"PausedFramesInTheWindowAreNotLearned",
                 {"1", "51", "{clip}"},
                 {{10, 'p'}, {12, 'p'}, {54, 'p'}, {56, 'q'}},
                 learning(range(1, 50)),
                 {{55, 51}, {56, 52}},
                 range(1, 51)},
        // i then o re-segment the paused end frame twice, back at the
        // default sides: the average model was finished only once.
        MaskCase{"PauseOnTheEndFrameFinishesOnce",
                 {"1", "30", "{clip}"},
                 {{30, 'p'}, {32, 'i'}, {33, 'o'}, {35, 'p'}, {40, 'q'}},
                 learning(range(1, 30)),
                 {{30, 30}, {34, 30}, {36, 31}},
                 {}},
        MaskCase{"PausedFrameShowsNewFactors",
                 {"1", "30", "{clip}"},
                 {{32, 'p'}, {33, '['}, {34, '['}, {36, 'q'}},
                 learning(range(1, 30), 7.0f, 6.5f),
                 {{35, 32}},
                 {}},
        MaskCase{"EndBeforeStartLearnsNothing",
                 {"10", "5", "{clip}"},
                 {{8, 'q'}},
                 learning({}),
                 {{5, 5}, {8, 8}},
                 {}},
        MaskCase{"EndAtFrameZero", {"0", "0", "{clip}"}, {{2, 'q'}}, learning({}), {{0, 0}, {2, 2}}, {}}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

}  // namespace
