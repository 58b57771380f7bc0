// The real scenescore binary comparing methods on a small benchmark tree it
// is given: each model chosen alone gives its row of the full run, a sweep
// and a grid equal the separate runs of their values, the results file holds
// every figure of the table, --compare of a run with itself finds nothing,
// and the per-frame counts add up to the video's.

#include "clipgen/clipgen.hpp"
#include "scenescore/catalogue.hpp"
#include "scenescore/json.hpp"
#include "scenescore/results_file.hpp"
#include "scenescore_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using scenescore::ResultsFile;
using scenescore_test::Outcome;

// Three small videos in two categories.
void writeTree(const std::string& root) {
  // The order matters: the tests address these videos as 0, 1 and 2 and the per-frame test names
  // them a, b and c. Adding a video means changing those loops. Fixed seeds keep the clips the
  // same from run to run.
  const struct {
    const char* path;
    unsigned seed;
    int frames;
  } videos[] = {{"baseline/a", 3, 44}, {"baseline/b", 4, 40}, {"shadow/c", 5, 42}};
  for (const auto& v : videos) {
    clipgen::ClipSettings s;
    s.width = 48;
    s.height = 36;
    s.frames = v.frames;
    s.seed = v.seed;
    s.objects = 2;
    s.firstEntry = 18;
    std::string error;
    // ASSERT_TRUE returns from this helper alone, not from its caller, and it compiles here
    // because the function returns void.
    ASSERT_TRUE(clipgen::writeSequence(root + "/" + v.path, s, error)) << error;
  }
}

std::string allModels() {
  std::string list;
  // The comma goes in front of each name except the first, so the list has no empty entry, which
  // --models would refuse.
  for (const scenescore::ModelEntry& m : scenescore::modelCatalogue()) list += (list.empty() ? "" : ",") + std::string(m.name);
  return list;
}

// The tree and the full run are costly, so they are made once per test suite and shared through
// static members. The suites derived from this class, EachModel and RefusedCommandLine, inherit
// the set-up and each get their own directory. Tests must treat the tree and all.json as
// read-only, since later tests compare with them.
class CompareProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to come first: the tree, the run and the results file are all placed through dir_.
    dir_ = new testkit::TempDir;
    writeTree(dir_->file("tree"));
    // Every model of the catalogue, once, for the tests to compare with.
    const Outcome o = run({"--models", allModels(), "--json", dir_->file("all.json")});
    ASSERT_EQ(o.status, 0) << o.err;
    all_ = new ResultsFile(scenescore::readResultsFile(dir_->file("all.json")));
  }
  static void TearDownTestSuite() {
    delete all_;
    delete dir_;
  }

  // scenescore on the tree, learning the 20 frames before each video's first
  // counted one.
  static Outcome run(std::vector<std::string> args) {
    // The common options go in front, so bare numbers in a test's arguments come after them and
    // are read by position. args is a copy, so the caller's list can be reused for another run.
    args.insert(args.begin(), {"--dataset", dir_->file("tree"), "--learn", "20"});
    return scenescore_test::runScore(args, dir_->path());
  }
  // A run's results file.
  static ResultsFile results(std::vector<std::string> args, const std::string& name = "run.json") {
    // The file is read into memory before returning, so a later call may reuse the same name, as
    // the loops do with "one.json", while earlier results stay valid.
    args.push_back("--json");
    args.push_back(dir_->file(name));
    const Outcome o = run(args);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed run the read below is still attempted.
    EXPECT_EQ(o.status, 0) << o.err;
    return scenescore::readResultsFile(dir_->file(name));
  }

  static testkit::TempDir* dir_;
  static ResultsFile* all_;
};

testkit::TempDir* CompareProgram::dir_ = nullptr;
ResultsFile* CompareProgram::all_ = nullptr;

// Gives the row's position, or -1 when the run has no row of that name.
int rowOf(const ResultsFile& r, const std::string& name) {
  for (std::size_t i = 0; i < r.run.rows.size(); ++i) {
    if (r.run.rows[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

::testing::AssertionResult sameCounts(const scenescore::Confusion& a, const scenescore::Confusion& b) {
  // Counts are whole numbers, so two runs must agree exactly; no tolerance hides a small drift
  // between them.
  if (a.truePositives == b.truePositives && a.falsePositives == b.falsePositives &&
      a.falseNegatives == b.falseNegatives && a.trueNegatives == b.trueNegatives &&
      a.shadowFalsePositives == b.shadowFalsePositives && a.shadowPixels == b.shadowPixels) {
    return ::testing::AssertionSuccess();
  }
  // The message prints four of the six counts. If both sides look equal, the difference is in the
  // two shadow counts.
  return ::testing::AssertionFailure() << "TP FP FN TN " << a.truePositives << " " << a.falsePositives << " "
                                       << a.falseNegatives << " " << a.trueNegatives << " vs " << b.truePositives
                                       << " " << b.falsePositives << " " << b.falseNegatives << " " << b.trueNegatives;
}

// The counts of row `name` in the unit of video v, setting s.
const scenescore::Confusion& countsOf(const ResultsFile& r, const std::string& name, int video, int setting = 0) {
  // The position found in the run's row list indexes the unit's rows, so both lists must share one
  // order, and `name` must be a row of this run. The returned reference points into `r`, which has
  // to outlive it.
  for (const scenescore::UnitResult& u : r.units) {
    if (u.video == video && u.setting == setting) return u.rows[static_cast<std::size_t>(rowOf(r, name))].counts;
  }
  // Ends the test with this error if the video and setting pair was not scored, for example when a
  // sweep has fewer settings than the loop expects.
  throw std::runtime_error("no unit");
}

// CompareProgram is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class EachModel : public CompareProgram, public ::testing::WithParamInterface<std::string> {};

// Guards against models influencing each other within a run, for instance through a shared random
// generator or thread setting: a model's counts must not depend on which others run beside it.
TEST_P(EachModel, AloneGivesItsRowOfTheFullRun) {
  const ResultsFile alone = results({"--models", GetParam()}, "alone.json");
  ASSERT_EQ(alone.run.rows.size(), 1u);
  EXPECT_EQ(alone.run.rows[0].name, GetParam());
  for (int v = 0; v < 3; ++v) EXPECT_TRUE(sameCounts(countsOf(alone, GetParam(), v), countsOf(*all_, GetParam(), v)));
}

// The names are written out, so a model added to the catalogue joins the full run by itself but
// gets its own comparison once it is listed here.
INSTANTIATE_TEST_SUITE_P(Catalogue, EachModel,
                         ::testing::Values("average-raw", "average-cleaned", "codebook-raw", "codebook-cleaned",
                                           "MOG2", "KNN", "MOG", "GMG", "CNT", "GSOC", "LSBP"),
                         [](const auto& info) {
                           std::string n = info.param;
                           // Hyphens are not allowed in test names: "average-raw" becomes
                           // average_raw.
                           for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

TEST_F(CompareProgram, SweepOfOneNumberEqualsRunsWithThatNumber) {
  // MOG2 has no use for HighAvg and serves as a control: its counts must match the separate run at
  // each of the three settings.
  const ResultsFile sweep = results({"--models", "average-raw,average-cleaned,MOG2", "--sweep", "HighAvg=3:5"});
  ASSERT_EQ(scenescore::settingCount(sweep.run), 3);
  for (int s = 0; s < 3; ++s) {
    // HighAvg is the first number after the root with --learn.
    const ResultsFile one = results({"--models", "average-raw,average-cleaned,MOG2", std::to_string(3 + s)}, "one.json");
    for (int v = 0; v < 3; ++v) {
      for (const char* m : {"average-raw", "average-cleaned", "MOG2"}) {
        EXPECT_TRUE(sameCounts(countsOf(sweep, m, v, s), countsOf(one, m, v))) << m << " HighAvg " << 3 + s;
      }
    }
  }
  // 4:12:8 gives the two values 4 and 12, which the loop rebuilds as 4 + 8 * s.
  const ResultsFile library = results({"--models", "MOG2", "--sweep", "MOG2.varThreshold=4:12:8"});
  for (int s = 0; s < 2; ++s) {
    const ResultsFile one = results({"--models", "MOG2", "--set", "MOG2.varThreshold=" + std::to_string(4 + 8 * s)},
                                    "one.json");
    for (int v = 0; v < 3; ++v) EXPECT_TRUE(sameCounts(countsOf(library, "MOG2", v, s), countsOf(one, "MOG2", v)));
  }
}

TEST_F(CompareProgram, TwoByThreeGridEqualsSixRuns) {
  const std::vector<std::string> models = {"--models", "average-raw,codebook-raw,codebook-cleaned,KNN"};
  // A copy of the model choice, so the same base list can start each separate run below.
  std::vector<std::string> args = models;
  for (const char* a : {"--sweep", "LowAvg=5:6", "--sweep", "HighCB_Y=2:4"}) args.push_back(a);
  const ResultsFile grid = results(args);
  ASSERT_EQ(scenescore::settingCount(grid.run), 6);
  for (int s = 0; s < 6; ++s) {
    // Positional: HighAvg LowAvg HighCB_Y, the first sweep varying slowest.
    std::vector<std::string> separate = models;
    // Setting s unpacks as s / 3 for LowAvg and s % 3 for HighCB_Y: s = 4 is LowAvg 6 with
    // HighCB_Y 3. The leading 7 fills HighAvg's position and must equal the value the grid run
    // uses unasked, or the averaging row would differ.
    for (const std::string& n : {std::string("7"), std::to_string(5 + s / 3), std::to_string(2 + s % 3)}) {
      separate.push_back(n);
    }
    const ResultsFile one = results(separate, "one.json");
    for (int v = 0; v < 3; ++v) {
      for (const char* m : {"average-raw", "codebook-raw", "codebook-cleaned", "KNN"}) {
        EXPECT_TRUE(sameCounts(countsOf(grid, m, v, s), countsOf(one, m, v))) << m << " setting " << s;
      }
    }
  }
}

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  // Plain splitting without quoting. An empty field in the middle is kept, but one after a
  // trailing comma is dropped, so the field counts checked by the callers assume a non-empty last
  // column.
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields;
}

TEST_F(CompareProgram, EveryFigureOfTheTableIsInTheResultsFile) {
  const Outcome o = run({"--csv", "--json", dir_->file("table.json")});
  ASSERT_EQ(o.status, 0) << o.err;
  const scenescore::Json j = scenescore::Json::parse(testkit::fileText(dir_->file("table.json")));
  // Without --sweep there is one setting, so its summary is the first element.
  const scenescore::Json& summary = j.at("summary", "").asArray("")[0].at("rows", "");
  const char* const figures[] = {"recall", "specificity", "fpr", "fnr", "pwc", "precision", "fMeasure"};
  std::istringstream lines(o.out);
  int checked = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("level,", 0) == 0) continue;
    const std::vector<std::string> f = split(line);
    // Four leading columns and seven figures, which is why the figures are read from column 4 on.
    ASSERT_GE(f.size(), 11u) << line;
    if (f[0] == "video") continue;  // per video: the units' figures, checked below
    const scenescore::Json* row = nullptr;
    for (const scenescore::Json& r : summary.asArray("")) {
      const std::string& name = r.at("name", "").asString("");
      // The table prints a model's label while the results file stores its name, so the row is
      // matched through the catalogue. The null check skips names the catalogue does not hold.
      if (scenescore::findModel(name) && scenescore::findModel(name)->label == f[1]) row = &r;
    }
    ASSERT_NE(row, nullptr) << f[1];
    // Stays null for a level or category that the file lacks, and the assertion below then reports
    // the line.
    const scenescore::Json* figuresObject = nullptr;
    if (f[0] == "overall") figuresObject = &row->at("overall", "");
    if (f[0] == "summed") figuresObject = &row->at("summed", "");
    for (const scenescore::Json& c : row->at("categories", "").asArray("")) {
      if (f[0] == "category" && c.at("category", "").asString("") == f[2]) figuresObject = &c.at("figures", "");
    }
    ASSERT_NE(figuresObject, nullptr) << line;
    for (int k = 0; k < 7; ++k) {
      const double json = figuresObject->at(figures[k], "").asNumberOrNan("");
      const std::string& printed = f[static_cast<std::size_t>(4 + k)];
      // An undefined figure is printed as "nan" and must be undefined in the file too. It needs
      // its own branch because a nan is not near anything, itself included.
      if (printed == "nan") {
        EXPECT_TRUE(std::isnan(json)) << line;
      } else {
        // 5e-7 is half a unit in the sixth decimal, the most that rounding to six places can move
        // a figure.
        EXPECT_NEAR(std::strtod(printed.c_str(), nullptr), json, 5e-7) << line << " " << figures[k];
      }
      ++checked;
    }
  }
  // 168 figures in all. The count makes the test fail if the loop skipped lines it should have
  // read, or found none.
  EXPECT_EQ(checked, 6 * 4 * 7);  // six rows: two categories, overall, summed
}

TEST_F(CompareProgram, ComparingARunWithItselfFindsNoDifference) {
  // Calls runScore directly because run() would add the dataset options, and a comparison needs
  // just the two files. all.json comes from the suite's set-up.
  const Outcome o = scenescore_test::runScore({"--compare", dir_->file("all.json"), dir_->file("all.json")}, dir_->path());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("no differences in the figures"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("only in"), std::string::npos) << o.out;
}

TEST_F(CompareProgram, PerFrameCountsAddUpToTheVideos) {
  const ResultsFile r = results({"--models", "MOG2,codebook-raw", "--per-frame", dir_->file("frames.csv")});
  const std::string csv = testkit::fileText(dir_->file("frames.csv"));
  std::map<std::string, scenescore::Confusion> sums;  // "model video"
  std::istringstream lines(csv);
  std::string line;
  // The header is read on its own, both to pin the column order that the indices below depend on
  // and to keep it out of the sums.
  std::getline(lines, line);
  EXPECT_EQ(line, "model,category,video,frame,tp,fp,fn,tn,shadow_fp,shadow_pixels,f_measure");
  int frames = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = split(line);
    ASSERT_EQ(f.size(), 11u) << line;
    // The key leaves out the category, which works because the video names a, b and c are unique
    // across categories. A new key starts with zero counts.
    scenescore::Confusion& c = sums[f[0] + " " + f[2]];
    c.truePositives += std::atoll(f[4].c_str());
    c.falsePositives += std::atoll(f[5].c_str());
    c.falseNegatives += std::atoll(f[6].c_str());
    c.trueNegatives += std::atoll(f[7].c_str());
    c.shadowFalsePositives += std::atoll(f[8].c_str());
    c.shadowPixels += std::atoll(f[9].c_str());
    ++frames;
  }
  int counted = 0;
  for (const scenescore::UnitResult& u : r.units) counted += u.framesCounted;
  // Each counted frame has one line for each of the two models. This catches missing or repeated
  // lines apart from the sums.
  EXPECT_EQ(frames, 2 * counted);
  const char* const names[] = {"a", "b", "c"};
  for (int v = 0; v < 3; ++v) {
    for (const char* m : {"MOG2", "codebook-raw"}) {
      EXPECT_TRUE(sameCounts(sums[std::string(m) + " " + names[v]], countsOf(r, m, v))) << m << " " << names[v];
    }
  }
}

TEST_F(CompareProgram, OnlyTheGivenMasksWithModelsNone) {
  // Saves KNN's masks and scores them again as if they came from elsewhere. Equal counts with the
  // full run show that saving and reading back changes no scored pixel.
  const Outcome saved = run({"--models", "KNN", "--save-masks", dir_->file("masks")});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const ResultsFile r = results({"--models", "none", "--results", "theirs=" + dir_->file("masks/KNN")});
  ASSERT_EQ(r.run.rows.size(), 1u);
  EXPECT_EQ(r.run.rows[0].name, "theirs");
  for (int v = 0; v < 3; ++v) EXPECT_TRUE(sameCounts(countsOf(r, "theirs", v), countsOf(*all_, "KNN", v)));
}

// Scoring other masks alone decodes no input picture: on a copy of the tree
// whose input pictures keep only their headers, the masks score as on the
// whole tree, while a model there has nothing to learn from.
TEST_F(CompareProgram, ModelsNoneDecodesNoInputPicture) {
  // Uses its own mask directory, so the test does not depend on whether or when the previous one
  // ran.
  const Outcome saved = run({"--models", "KNN", "--save-masks", dir_->file("headers-masks")});
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string headers = dir_->file("headers");
  // Works on a copy, since cutting files in the shared tree would break the other tests of this
  // suite.
  fs::copy(dir_->file("tree"), headers, fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator(headers)) {
    // 33 bytes are the 8 of the PNG signature plus the 25 of the IHDR chunk (length, type, 13
    // bytes of data, checksum). The picture size can still be read, but there are no pixels. Files
    // outside the input folders stay whole, so there is still truth to score against.
    if (entry.path().parent_path().filename() == "input") fs::resize_file(entry.path(), 33);  // signature and IHDR
  }
  // Spelled out because run() would point to the intact tree.
  const std::vector<std::string> onHeaders = {"--dataset", headers, "--learn", "20"};
  std::vector<std::string> args = onHeaders;
  args.insert(args.end(), {"--models", "none", "--results", "theirs=" + dir_->file("headers-masks/KNN"), "--json",
                           dir_->file("headers.json")});
  const Outcome masksOnly = scenescore_test::runScore(args, dir_->path());
  ASSERT_EQ(masksOnly.status, 0) << masksOnly.err;
  const ResultsFile r = scenescore::readResultsFile(dir_->file("headers.json"));
  for (int v = 0; v < 3; ++v) EXPECT_TRUE(sameCounts(countsOf(r, "theirs", v), countsOf(*all_, "KNN", v)));
  // Starts again from the common options, dropping --models none and --results. This second run is
  // the counter-check: it shows the cut pictures really cannot be decoded, so the success above
  // means they were not tried.
  args = onHeaders;
  args.insert(args.end(), {"--models", "KNN"});
  const Outcome model = scenescore_test::runScore(args, dir_->path());
  EXPECT_NE(model.status, 0);
  EXPECT_NE(model.err.find("in000001.png: cannot be read as a picture"), std::string::npos) << model.err;
}

// The expected line is given without the "scenescore: " prefix and is compared whole, so the
// listed model and parameter names must follow the catalogue when it changes.
struct Refused {
  std::vector<std::string> args;
  std::string line;  // the first line on stderr
};

class RefusedCommandLine : public CompareProgram, public ::testing::WithParamInterface<Refused> {};

// Empty standard output shows that the refusal comes before any result is printed.
TEST_P(RefusedCommandLine, OneLineAndStatusTwoBeforeAnyWork) {
  const Outcome o = run(GetParam().args);
  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(o.out.empty()) << o.out;
  // If the error text has no newline, find() gives npos and substr() returns all of it, so an
  // unterminated single line is compared as well.
  EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "scenescore: " + GetParam().line) << o.err;
}

// Some cases are valid option by option and fail in combination: a sweep of KNN.history when MOG2
// alone runs, "none" with no masks to score, or given masks named like a model that also runs,
// which would make two rows share a name.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedCommandLine,
    ::testing::Values(
        Refused{{"--models", "MOG3"},
                "--models: no model 'MOG3' (models: average-raw, average-cleaned, codebook-raw, codebook-cleaned, "
                "MOG2, KNN, MOG, GMG, CNT, GSOC, LSBP, or none)"},
        Refused{{"--set", "KNN.dist2threshold=3"},
                "--set KNN.dist2threshold=3: KNN has no parameter 'dist2threshold' (its parameters: history, "
                "dist2Threshold, detectShadows, nSamples, kNNSamples, shadowThreshold, learningRate)"},
        Refused{{"--set", "GSOC.hitsThreshold=0"}, "--set GSOC.hitsThreshold=0: 0 is out of the range 1 to 1e+06"},
        Refused{{"--set", "MOG2.detectShadows=maybe"},
                "--set MOG2.detectShadows=maybe: 'maybe' is not 0, 1, true or false"},
        Refused{{"--sweep", "HighAvg=1:3", "--sweep", "LowAvg=1:3", "--sweep", "HighCB_Y=1:2"},
                "--sweep NAME=A:B[:S] at most twice (a grid of two numbers)"},
        Refused{{"--sweep", "HighAvg=5:1"}, "--sweep HighAvg=5:1: A <= B and a step above 0 expected"},
        Refused{{"--models", "MOG2", "--sweep", "KNN.history=10:20:10"},
                "--sweep KNN.history: affects none of the models that run"},
        Refused{{"--models", "none"}, "--models none goes with --results"},
        Refused{{"--models", "KNN", "--results", "KNN=x"}, "--results KNN=x: 'KNN' is the name of another row"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
