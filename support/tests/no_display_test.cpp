// The five windowed programs with no display, or one that cannot be
// reached: what they print before their first window, then one line naming
// the program and the reason on standard error, and their failure status;
// never the toolkit's abort (status 134). Offscreen runs still play.

#include "clipgen/clipgen.hpp"
#include "testkit/desktop.hpp"
#include "testkit/images.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct ProgramCase {
  const char* program;
  std::vector<std::string> args;  // file names are in the test's folder
  int status;                     // 0..255
};

// Stands for a display no X server runs on (testkit::unusedDisplay()), in
// a case's display and, as "@", in its reason.
constexpr const char* kNobodyThere = "@";

struct DisplayCase {
  const char* name;
  const char* display;  // nullptr: DISPLAY unset
  const char* reason;
};

std::string withDisplay(std::string text, const std::string& display) {
  const size_t at = text.find(kNobodyThere);
  return at == std::string::npos ? text : text.replace(at, 1, display);
}

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.program; }
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class Fixtures {
 public:
  Fixtures() {
    clipgen::ClipSettings s;
    s.frames = 20;
    s.width = 64;
    s.height = 48;
    clipgen::writeClip(dir_.file("clip.avi"), s);
    testkit::writePicture(dir_.file("a.png"), testkit::colourfulPicture(cv::Size(80, 70), 1));
    testkit::writePicture(dir_.file("b.png"), testkit::colourfulPicture(cv::Size(80, 70), 2));
  }
  std::vector<std::string> args(const std::vector<std::string>& names) const {
    std::vector<std::string> out;
    for (const std::string& n : names) {
      const bool file = n.find('.') != std::string::npos && n.find_first_not_of("0123456789.") != std::string::npos;
      out.push_back(file ? dir_.file(n) : n);
    }
    return out;
  }

 private:
  testkit::TempDir dir_;
};

int lineCount(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

class NoDisplay : public ::testing::TestWithParam<std::tuple<ProgramCase, DisplayCase>> {};

TEST_P(NoDisplay, PrintsOneLineAndEndsWithTheFailureStatus) {
  const ProgramCase& program = std::get<0>(GetParam());
  const DisplayCase& display = std::get<1>(GetParam());
  const Fixtures fixtures;
  const std::string nobodyThere = testkit::unusedDisplay();
  ASSERT_FALSE(nobodyThere.empty()) << "no free display number (SUITE_XVFB_DISPLAYS)";
  std::vector<std::string> env = {"QT_QPA_PLATFORM"};
  env.push_back(display.display == nullptr ? "DISPLAY" : "DISPLAY=" + withDisplay(display.display, nobodyThere));
  testkit::ProgramRun run(testkit::programPath(program.program), fixtures.args(program.args), "", env);
  const testkit::ProgramResult result = run.wait(60);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, program.status) << result.output;
  const std::string line =
      std::string(program.program) + ": cannot open a window: " + withDisplay(display.reason, nobodyThere) + "\n";
  EXPECT_EQ(lineCount(result.output, line), 1) << result.output;
  // Nothing after it: the program stopped before the toolkit said anything.
  const size_t at = result.output.find(line);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(at + line.size(), result.output.size()) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NoDisplay,
    ::testing::Combine(
        ::testing::Values(ProgramCase{"scenelearn", {"1", "5", "clip.avi"}, 255},
                          ProgramCase{"stillmodel", {"clip.avi"}, 0}, ProgramCase{"trailsense", {"clip.avi"}, 0},
                          ProgramCase{"huepatch", {"a.png", "b.png"}, 255},
                          ProgramCase{"overlaymix", {"a.png", "b.png", "0", "0", "10", "10", "0.5", "0.5"}, 0}),
        ::testing::Values(DisplayCase{"Unset", nullptr, "DISPLAY is not set"},
                          DisplayCase{"Empty", "", "DISPLAY is not set"},
                          DisplayCase{"Unreachable", kNobodyThere, "the display @ cannot be reached"})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).program) + "_" + std::get<1>(info.param).name;
    });

// Arguments that fail before any window behave as before without a display.
TEST(NoDisplayBeforeAnyWindow, UsageErrorsKeepTheirOwnOutput) {
  testkit::ProgramRun run(testkit::programPath("huepatch"), {"only-one.png"}, "", {"DISPLAY", "QT_QPA_PLATFORM"});
  const testkit::ProgramResult result = run.wait(30);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output.find("cannot open a window"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("Error: Wrong number of arguments\n"), 0u) << result.output;
}

// The offscreen platform needs no display and keeps working: the video
// programs play a short clip to its end.
class Offscreen : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Offscreen, PlaysToTheEndWithoutADisplay) {
  const Fixtures fixtures;
  testkit::ProgramRun run(testkit::programPath(GetParam().program), fixtures.args(GetParam().args), "",
                          {"DISPLAY", "QT_QPA_PLATFORM=offscreen"});
  const testkit::ProgramResult result = run.wait(60);
  ASSERT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, GetParam().status) << result.output;
  EXPECT_EQ(result.output.find("cannot open a window"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(VideoPrograms, Offscreen,
                         ::testing::Values(ProgramCase{"scenelearn", {"1", "5", "clip.avi"}, 0},
                                           ProgramCase{"stillmodel", {"clip.avi"}, 0},
                                           ProgramCase{"trailsense", {"clip.avi"}, 0}),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
