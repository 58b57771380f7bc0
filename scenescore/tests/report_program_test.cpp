// The real scenescore binary writing its page (--report DIR) on a small
// benchmark tree, for runs of every shape: plain, a sweep, a grid, one
// sequence, another method's masks, --learn with a parameter set, and the
// merge of a split run. For each, the page exists, every picture it
// references is in DIR, and every mask picture shown is the mask the run
// scored: its coloured pixels counted give exactly the frame's counts in the
// run's results file, for the row at the setting it is ranked at.

#include "clipgen/clipgen.hpp"
#include "scenescore/error_pictures.hpp"
#include "scenescore/results_file.hpp"
#include "scenescore/run_summary.hpp"
#include "scenescore_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using scenescore::Confusion;
using scenescore::ResultsFile;
using scenescore_test::Outcome;

// Builds three sequences in two categories, a and b in baseline and c in shadow, each with its own
// seed and length. It returns void because ASSERT_TRUE leaves the function with a bare return when
// a clip can't be written.
void writeTree(const std::string& root) {
  const struct {
    const char* path;
    unsigned seed;
    int frames;
  } videos[] = {{"baseline/a", 3, 46}, {"baseline/b", 4, 42}, {"shadow/c", 5, 44}};
  for (const auto& v : videos) {
    clipgen::ClipSettings s;
    s.width = 64;
    s.height = 48;
    s.frames = v.frames;
    s.seed = v.seed;
    s.objects = 2;
    s.firstEntry = 16;
    std::string error;
    ASSERT_TRUE(clipgen::writeSequence(root + "/" + v.path, s, error)) << error;
  }
}

// The counts the coloured picture shows.
Confusion countedColours(const cv::Mat& picture) {
  // The entries are read by position: 0 true positive, 1 true negative, 2 false positive, 3 false
  // negative, 4 shadow false positive. Colours must match exactly, and a pixel of any other colour
  // is counted nowhere.
  const std::vector<scenescore::ErrorColour>& c = scenescore::errorColours();
  Confusion counts;
  for (auto it = picture.begin<cv::Vec3b>(); it != picture.end<cv::Vec3b>(); ++it) {
    if (*it == c[0].colour) ++counts.truePositives;
    if (*it == c[1].colour) ++counts.trueNegatives;
    if (*it == c[2].colour) ++counts.falsePositives;
    if (*it == c[3].colour) ++counts.falseNegatives;
    // A shadow false positive is also a false positive, so it raises both counts: 5 pixels of
    // entry 2 and 3 of entry 4 give 8 false positives, 3 of them shadow.
    if (*it == c[4].colour) {
      ++counts.falsePositives;
      ++counts.shadowFalsePositives;
    }
  }
  return counts;
}

struct ShownMask {
  std::string file;  // relative to the page
  int video = 0;
  std::size_t row = 0;
  int frame = 0;
};

// Every full-size mask picture the page links to.
std::vector<ShownMask> shownMasks(const std::string& html) {
  // The backslash before the last quote keeps the group's closing parenthesis and the quote apart;
  // side by side they would end the raw string early.
  static const std::regex link(R"(href="(frames/(\d{3})-[^/"]+/(\d{6})-row(\d+)-[^"]+\.png)\")");
  std::vector<ShownMask> masks;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
    // Video and row are counted from one in the file name and from zero here, while the frame
    // number is kept as it stands: frames/002-x/000031-row3-y.png gives video 1, row 2, frame 31.
    masks.push_back({(*it)[1], std::stoi((*it)[2]) - 1, std::stoul((*it)[4]) - 1, std::stoi((*it)[3])});
  }
  return masks;
}

// Looks the frame up by its number, not its place in the list, and goes on to later units of the
// same video and setting if one lacks it. The row must exist in the units searched. The pointer
// leads into r, so r must outlive it; null means no unit holds the frame.
const scenescore::FrameCounts* frameOf(const ResultsFile& r, int video, int setting, std::size_t row, int frame) {
  for (const scenescore::UnitResult& u : r.units) {
    if (u.video != video || u.setting != setting) continue;
    for (const scenescore::FrameCounts& f : u.rows[row].frames) {
      if (f.frame == frame) return &f;
    }
  }
  return nullptr;
}

struct ReportCase {
  const char* name;
  // The word SAVED stands for the masks written in the suite's set-up; report() puts in the real
  // path.
  std::vector<std::string> args;  // after the tree (or sequence) and its numbers
  bool sequence = false;          // one sequence instead of --dataset
  int shards = 0;                 // a split run merged
  std::vector<std::string> rowsShown;  // rows that must be shown besides the best-ranked
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

// The tests of a suite share one temporary directory holding the tree and KNN's saved masks, so
// each case must write under names of its own.
class ReportProgram : public ::testing::TestWithParam<ReportCase> {
 protected:
  // GoogleTest counts the TEST_P cases and the TEST_F tests as two suites, so this runs before
  // each of them, and the tree and saved masks are made anew.
  static void SetUpTestSuite() {
    dir_ = new testkit::TempDir;
    writeTree(dir_->file("tree"));
    const Outcome saved = run({"--dataset", dir_->file("tree"), "--models", "KNN", "--save-masks", dir_->file("saved")});
    ASSERT_EQ(saved.status, 0) << saved.err;
  }
  static void TearDownTestSuite() { delete dir_; }
  static Outcome run(const std::vector<std::string>& args) { return scenescore_test::runScore(args, dir_->path()); }

  // The run (or its parts and merge) with --report and --json; the page's folder.
  std::string report(const ReportCase& c) {
    std::vector<std::string> args = c.sequence ? std::vector<std::string>{"1", "30", dir_->file("tree/baseline/a")}
                                               : std::vector<std::string>{"--dataset", dir_->file("tree")};
    // Each argument is copied so that SAVED can be replaced. The path can't be written in the case
    // itself, as the cases are built before the directory exists.
    for (std::string a : c.args) {
      if (a == "SAVED") a = "knn-saved=" + dir_->file("saved/KNN");
      args.push_back(a);
    }
    // The outputs are named after the case, so two cases of the same name would overwrite each
    // other in the shared directory.
    const std::string page = dir_->file(std::string(c.name) + "-page");
    const std::string json = dir_->file(std::string(c.name) + ".json");
    args.insert(args.end(), {"--report", page});
    if (!c.args.empty() && std::find(c.args.begin(), c.args.end(), "--sweep") != c.args.end()) {
      args.insert(args.end(), {"--plot", dir_->file(std::string(c.name) + ".png")});
    }
    if (c.shards == 0) {
      args.insert(args.end(), {"--json", json});
      const Outcome o = run(args);
      // EXPECT is used because ASSERT can't be used in a function that returns a value; after a
      // failed run the path is still returned.
      EXPECT_EQ(o.status, 0) << o.err;
      return page;
    }
    // The merge is given only the results path and the part files; the models, --report and --plot
    // go to the parts alone.
    std::vector<std::string> merge = {"--merge", "--json", json};
    for (int k = 1; k <= c.shards; ++k) {
      std::vector<std::string> part = args;
      const std::string file = dir_->file(std::string(c.name) + "-part" + std::to_string(k) + ".json");
      // Parts are numbered from one, so two shards run as 1/2 and 2/2, each with a results file of
      // its own.
      part.insert(part.end(), {"--shard", std::to_string(k) + "/" + std::to_string(c.shards), "--json", file});
      const Outcome o = run(part);
      EXPECT_EQ(o.status, 0) << o.err;
      merge.push_back(file);
    }
    const Outcome o = run(merge);
    EXPECT_EQ(o.status, 0) << o.err;
    return page;
  }

  static testkit::TempDir* dir_;
};
testkit::TempDir* ReportProgram::dir_ = nullptr;

TEST_P(ReportProgram, ShowsTheMasksTheRunScored) {
  const ReportCase& c = GetParam();
  const std::string page = report(c);
  const ResultsFile results = scenescore::readResultsFile(dir_->file(std::string(c.name) + ".json"));
  const std::vector<scenescore::SettingSummary> summaries = scenescore::summariseResults(results);
  // Gives the ranking and, in rankedAt, the setting at which each row is ranked, which picks the
  // counts to compare below.
  const scenescore::RankedRun ranked =
      scenescore::rankResults(results, summaries, scenescore::bestSettings(results, summaries));
  const std::string html = testkit::fileText(page + "/index.html");
  ASSERT_FALSE(html.empty());
  const std::vector<ShownMask> masks = shownMasks(html);
  // With no links found, the loop below would check nothing.
  ASSERT_FALSE(masks.empty());
  std::set<std::string> rowsShown;
  std::set<int> videosShown;
  for (const ShownMask& m : masks) {
    SCOPED_TRACE(m.file);
    rowsShown.insert(results.run.rows[m.row].name);
    videosShown.insert(m.video);
    // IMREAD_COLOR gives three 8-bit channels, as the Vec3b walk in countedColours needs; an
    // unreadable file gives an empty picture.
    const cv::Mat picture = cv::imread(page + "/" + m.file, cv::IMREAD_COLOR);
    ASSERT_FALSE(picture.empty());
    // In a sweep the same frame has counts at several settings, so the lookup needs the row's
    // ranked setting.
    const scenescore::FrameCounts* kept = frameOf(results, m.video, ranked.rankedAt[m.row], m.row, m.frame);
    ASSERT_NE(kept, nullptr);
    const Confusion shown = countedColours(picture);
    EXPECT_EQ(shown.truePositives, kept->counts.truePositives);
    EXPECT_EQ(shown.falsePositives, kept->counts.falsePositives);
    EXPECT_EQ(shown.falseNegatives, kept->counts.falseNegatives);
    EXPECT_EQ(shown.trueNegatives, kept->counts.trueNegatives);
    EXPECT_EQ(shown.shadowFalsePositives, kept->counts.shadowFalsePositives);
  }
  // The best-ranked row and every row asked for, on every video.
  EXPECT_TRUE(rowsShown.count(ranked.ranking.overall.front().name));
  for (const std::string& r : c.rowsShown) EXPECT_TRUE(rowsShown.count(r)) << r;
  // The set holds a video once however many pictures it has, so its size can be compared with the
  // run's: three for the tree, one for a single sequence.
  EXPECT_EQ(videosShown.size(), results.run.videos.size());
  // Every picture referenced lies in the folder.
  static const std::regex reference(R"re((?:src|href)="([^"]+)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), reference); it != std::sregex_iterator(); ++it) {
    const std::string file = (*it)[1];
    // A colon would mean a scheme such as http: or data:, and a leading slash an absolute path;
    // either would point outside the page's folder.
    EXPECT_EQ(file.find(':'), std::string::npos) << file;
    // Searching backwards from position 0 can match only at the start, so this tests the first
    // character alone.
    EXPECT_NE(file.rfind("/", 0), 0u) << file;
    EXPECT_TRUE(fs::is_regular_file(page + "/" + file)) << file;
  }
}

// The case name also becomes the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, ReportProgram,
    ::testing::Values(
        ReportCase{"plain", {}, false, 0, {}},
        ReportCase{"sweep", {"--models", "average-raw,MOG2", "--sweep", "MOG2.varThreshold=8:24:8", "--report-models", "MOG2"}, false, 0, {"MOG2"}},
        ReportCase{"grid", {"--models", "average-raw,average-cleaned,KNN", "--sweep", "HighAvg=3:5", "--sweep", "LowAvg=4:5",
                            "--report-models", "average-cleaned,KNN"}, false, 0, {"average-cleaned", "KNN"}},
        ReportCase{"factor_sweep", {"--sweep", "--range", "2:4", "--report-models", "codebook-cleaned"}, false, 0, {"codebook-cleaned"}},
        ReportCase{"sequence", {"--report-models", "MOG2,codebook-raw"}, true, 0, {"MOG2", "codebook-raw"}},
        ReportCase{"results_row", {"--models", "MOG2", "--results", "SAVED", "--report-models", "knn-saved"}, false, 0, {"knn-saved"}},
        ReportCase{"learn_and_set", {"--learn", "12", "--set", "MOG2.varThreshold=30", "--set", "KNN.detectShadows=0",
                                     "--report-models", "MOG2,KNN,average-cleaned"}, false, 0, {"MOG2", "KNN", "average-cleaned"}},
        ReportCase{"merged", {"--models", "MOG2,codebook-cleaned", "--sweep", "LowCB_Y=5:7", "--report-models", "MOG2"}, false, 2, {"MOG2"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// The page of a merged run is the page of the run on one machine (but for
// the time taken).
TEST_F(ReportProgram, MergedPageIsTheOneMachinePage) {
  const ReportCase one{"one", {"--models", "KNN,average-raw", "--report-models", "KNN"}, false, 0, {}};
  // Same arguments as the single run, but in three parts; the different name keeps the two pages
  // apart.
  const ReportCase split{"split", one.args, false, 3, {}};
  const auto withoutTime = [](std::string html) {
    // Removes just the row with the time, up to the end of its cell; everything else on the page
    // must match character for character.
    return std::regex_replace(html, std::regex(R"(<th scope="row">time taken</th><td>[^<]*</td>)"), "");
  };
  EXPECT_EQ(withoutTime(testkit::fileText(report(split) + "/index.html")),
            withoutTime(testkit::fileText(report(one) + "/index.html")));
}

TEST_F(ReportProgram, RefusesRowsTheRunDoesNotHave) {
  const Outcome o = run({"--dataset", dir_->file("tree"), "--models", "MOG2", "--report", dir_->file("bad"),
                         "--report-models", "KNN"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "scenescore: --report-models: no row 'KNN' in this run (its rows: MOG2)\n");
  // The refusal has to come before the page's folder is made.
  EXPECT_FALSE(fs::exists(dir_->file("bad")));
  // Here the option is given without --report, which is refused whatever row it names.
  const Outcome alone = run({"--dataset", dir_->file("tree"), "--report-models", "KNN"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("--report-models goes with --report"), std::string::npos) << alone.err;
}

}  // namespace
