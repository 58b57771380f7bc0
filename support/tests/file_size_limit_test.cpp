// The windowed programs under a file-size limit (ulimit -f) with standard
// output going to a file: the console text is cut at the limit, and the
// program is not ended by SIGXFSZ but says so in one line on standard error
// and ends with its failure status.

#include "clipgen/clipgen.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct LimitedProgram {
  const char* name;
  const char* program;
  std::vector<std::string> args;  // "clip.avi" is the test's clip
  int status;                     // its failure status, 0..255
};

void PrintTo(const LimitedProgram& c, std::ostream* os) { *os << c.name; }

class StandardOutputPastTheLimit : public ::testing::TestWithParam<LimitedProgram> {};

constexpr int kLimitBytes = 8;

TEST_P(StandardOutputPastTheLimit, OneLineAndTheFailureStatus) {
  const LimitedProgram& c = GetParam();
  const testkit::TempDir dir;
  clipgen::ClipSettings clip;
  clip.frames = 20;
  clip.width = 64;
  clip.height = 48;
  clipgen::writeClip(dir.file("clip.avi"), clip);
  std::vector<std::string> args = {"-c",
                                   "exec prlimit --fsize=" + std::to_string(kLimitBytes) + " -- \"$0\" \"$@\" >\"$OUT\"",
                                   testkit::programPath(c.program)};
  for (const std::string& a : c.args) args.push_back(a == "clip.avi" ? dir.file(a) : a);
  testkit::ProgramOptions options;
  options.env = {"DISPLAY", "QT_QPA_PLATFORM=offscreen", "OUT=" + dir.file("out.txt")};
  options.separateStreams = true;
  testkit::ProgramRun run("/bin/bash", args, options);
  const testkit::ProgramResult result = run.wait(60);

  ASSERT_TRUE(result.exited) << result.ending() << "\n" << result.output;
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.standardError, std::string(c.program) + ": standard output: File too large\n");
  EXPECT_EQ(std::filesystem::file_size(dir.file("out.txt")), static_cast<std::uintmax_t>(kLimitBytes));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, StandardOutputPastTheLimit,
    ::testing::Values(LimitedProgram{"ScenelearnPlaying", "scenelearn", {"1", "5", "clip.avi"}, 255},
                      LimitedProgram{"TrailsensePlaying", "trailsense", {"clip.avi"}, 255},
                      LimitedProgram{"HuepatchMissingPicture", "huepatch", {"none.png", "clip.avi"}, 255},
                      LimitedProgram{"HuepatchUsage", "huepatch", {"one"}, 255}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
