// Hints for a user who went wrong: the nearest known option, and what a
// folder given in the wrong place looks like, in the functions and in the
// real program's lines.

#include "scenescore/hints.hpp"
#include "scenescore/options.hpp"
#include "scenescore_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using scenescore::FolderShape;

// Checks the hints at two levels: first the strings returned by nearestName, folderShape,
// sequenceFolderHint and datasetRootHint, then the exit status and exact output of the program run
// through runScore. The spelling cases compare against the names in optionFlags(), so they follow
// the program's own option table. The folder cases share a fixture whose tree is built before each
// test, and the same hint wording is expected from the functions and in the program's error line.
std::vector<std::string> knownOptions() {
  std::vector<std::string> names;
  for (const scenescore::OptionFlag& flag : scenescore::optionFlags()) names.push_back(flag.name);
  return names;
}

TEST(NearestName, NamesTheOptionATypingErrorMeant) {
  const struct {
    const char* typed;
    const char* nearest;  // nullptr: none is near enough
  } cases[] = {
      {"--lern", "--learn"},           // a letter dropped
      {"--cvs", "--csv"},              // two letters swapped
      {"--plt", "--plot"},             //
      {"--jobz", "--jobs"},            // a letter changed
      {"--skipbad", "--skip-bad"},     // a hyphen dropped
      {"--sweeep", "--sweep"},         // a letter added
      {"--videoes", "--videos"},       //
      {"--savemask", "--save-masks"},  // two edits
      {"--fast", nullptr},             // nothing like it
      {"--s", nullptr},                // too short to tell
      {"--bogus", nullptr},            //
      {"--", nullptr},                 //
  };
  // Because these are the real options, adding one that lies closer to a typed name, or near
  // "--fast", can change the answers expected above.
  const std::vector<std::string> known = knownOptions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::optional<std::string> nearest = scenescore::nearestName(c.typed, known);
    if (c.nearest == nullptr) {
      // The streamed *nearest is evaluated only when the expectation fails, which means a value is
      // present, so an empty optional is not dereferenced.
      EXPECT_FALSE(nearest) << *nearest;
    } else {
      // An empty result becomes "(none)" and shows up as an ordinary mismatch.
      EXPECT_EQ(nearest.value_or("(none)"), c.nearest);
    }
  }
}

TEST(NearestName, TheFirstOfEquallyNearNamesWins) {
  // "--abcx" is one changed letter from both names, so list order decides. In the next line
  // "--abxy" is two changes from "--abcd" and "--abcx" only one, so the later name must win.
  EXPECT_EQ(scenescore::nearestName("--abcx", {"--abcd", "--abce"}).value_or(""), "--abcd");
  EXPECT_EQ(scenescore::nearestName("--abcd", {"--abxy", "--abcx"}).value_or(""), "--abcx") << "the nearer one";
}

// A benchmark ROOT/CATEGORY/VIDEO/input/ of empty folders: the shape is
// told from the folders alone.
class BenchmarkTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* video : {"root/baseline/highway", "root/baseline/office", "root/shadow/cubicle"}) {
      fs::create_directories(dir_.file(video) + "/input");
      fs::create_directories(dir_.file(video) + "/groundtruth");
    }
    // An existing folder without content; the name "missing" used in FolderShapes is deliberately
    // not created here, and both must give kOther.
    fs::create_directories(dir_.file("empty"));
    fs::create_directories(dir_.file("deep/a/b/c/input"));
  }
  std::string path(const char* name) const { return dir_.file(name); }

  testkit::TempDir dir_;
};

TEST_F(BenchmarkTree, FolderShapes) {
  EXPECT_EQ(scenescore::folderShape(path("root")), FolderShape::kBenchmark);
  EXPECT_EQ(scenescore::folderShape(path("root/baseline")), FolderShape::kCategory);
  EXPECT_EQ(scenescore::folderShape(path("root/baseline/office")), FolderShape::kVideo);
  EXPECT_EQ(scenescore::folderShape(path("empty")), FolderShape::kOther);
  EXPECT_EQ(scenescore::folderShape(path("deep")), FolderShape::kOther) << "three levels down is no benchmark";
  EXPECT_EQ(scenescore::folderShape(path("missing")), FolderShape::kOther);
}

// A hint starts with "; " because it is appended to an error line, and is empty when the folder
// has no known shape, leaving that line unchanged.
TEST_F(BenchmarkTree, HintsSayWhatToGiveInstead) {
  const std::string root = path("root");
  EXPECT_EQ(scenescore::sequenceFolderHint(root),
            "; " + root + " looks like a benchmark (CATEGORY/VIDEO/input/ inside it): score it with --dataset " + root);
  // Of the two videos in baseline, highway is expected as the example, the first by name, so the
  // choice must not depend on directory order.
  EXPECT_EQ(scenescore::sequenceFolderHint(root + "/baseline"),
            "; " + root +
                "/baseline looks like one category of a benchmark (VIDEO/input/ inside it): score one of "
                "its videos, such as " +
                root + "/baseline/highway, or the whole benchmark with --dataset " + root);
  EXPECT_EQ(scenescore::sequenceFolderHint(path("empty")), "");
  // The trailing slash is kept where the folder is quoted, but the suggested root must still come
  // out as the parent, without a slash.
  EXPECT_EQ(scenescore::datasetRootHint(root + "/shadow/"),
            "; " + root +
                "/shadow/ looks like one category (VIDEO/input/ inside it), and the root holds the "
                "categories: --dataset " +
                root);
  EXPECT_EQ(scenescore::datasetRootHint(root + "/shadow/cubicle"),
            "; " + root +
                "/shadow/cubicle looks like one video (input/ inside it): score it as one sequence, such "
                "as scenescore 1 30 " +
                root + "/shadow/cubicle");
  EXPECT_EQ(scenescore::datasetRootHint(path("empty")), "");
}

// The program: one line naming the fault and the hint, status 2, nothing on
// standard output.
TEST_F(BenchmarkTree, TheProgramGivesTheHintsInItsLine) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"1", "30", "root"},
       "scenescore: root/input: no such folder; root looks like a benchmark (CATEGORY/VIDEO/input/ inside it): "
       "score it with --dataset root\n"},
      {{"--dataset", "root/baseline", "--learn", "10"},
       "scenescore: root/baseline: no videos (a video is a folder ROOT/CATEGORY/VIDEO holding input/); "
       "root/baseline looks like one category (VIDEO/input/ inside it), and the root holds the categories: "
       "--dataset root\n"},
      {{"--dataset", "empty"},
       "scenescore: empty: no videos (a video is a folder ROOT/CATEGORY/VIDEO holding input/)\n"},
  };
  testkit::TempDir scratch;
  for (const auto& c : cases) {
    // Each case needs at least two arguments; the trace shows the second, which is "30" for the
    // sequence case.
    SCOPED_TRACE(c.args[1]);
    // The cases use relative names such as "root", so the run is given the fixture's folder as its
    // place to work.
    const scenescore_test::Outcome o = scenescore_test::runScore(c.args, scratch.path(), dir_.path());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.line);
  }
}

// An unknown option: its line, with the nearest known option where one is
// near, and one line of hint instead of the whole usage text.
TEST(UnknownOption, GetsTheNearestOptionAndOneLineOfHint) {
  const struct {
    const char* option;
    const char* line;
  } cases[] = {
      {"--lern", "scenescore: unknown option --lern; did you mean --learn?\n"},
      {"--cvs", "scenescore: unknown option --cvs; did you mean --csv?\n"},
      {"--fast", "scenescore: unknown option --fast\n"},
  };
  testkit::TempDir scratch;
  // Kept apart from scratch because it must still be empty after each run; a file left by one case
  // would fail the later ones too.
  testkit::TempDir work;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // No "seq" folder exists in work, yet only the option is reported, so options must be checked
    // before the sequence is looked for.
    const scenescore_test::Outcome o =
        scenescore_test::runScore({"1", "30", "seq", c.option}, scratch.path(), work.path());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string(c.line) + scenescore::kUsageHint);
    EXPECT_TRUE(fs::is_empty(work.path())) << "nothing is written";
  }
}

}  // namespace
