// The real scenescore binary split with --shard and merged with --merge:
// the merge prints what the one-machine run prints (tables, CSV, sweeps,
// grids, rankings, plots), and refuses parts that are not one run's, units
// given twice or in the wrong shard, and names the units that are missing.

#include "clipgen/clipgen.hpp"
#include "scenescore/results_file.hpp"
#include "scenescore_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using scenescore::ResultsFile;
using scenescore_test::Outcome;

// Four small videos of three sizes in two categories.
void writeTree(const std::string& root) {
  // The seeds, lengths and sizes differ so that no two videos are copies of one another. The two
  // 48x36 clips sit in different categories. All four are longer than the 20 frames that withTree
  // gives to --learn, so counted frames remain in each.
  const struct {
    const char* path;
    unsigned seed;
    int frames, width, height;
  } videos[] = {{"baseline/a", 3, 44, 48, 36}, {"baseline/b", 4, 40, 64, 48},
                {"shadow/c", 5, 42, 48, 36},   {"shadow/d", 6, 38, 80, 60}};
  for (const auto& v : videos) {
    clipgen::ClipSettings s;
    s.width = v.width;
    s.height = v.height;
    s.frames = v.frames;
    s.seed = v.seed;
    s.objects = 2;
    s.firstEntry = 18;
    std::string error;
    // ASSERT_* leaves only the function it stands in, which must return void. After a failure here
    // SetUpTestSuite still goes on to make the scratch folder.
    ASSERT_TRUE(clipgen::writeSequence(root + "/" + v.path, s, error)) << error;
  }
}

// Reads in binary mode so that a PNG compares byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The CSV without its ms_per_frame column (the one figure that is a time).
std::string withoutTimes(const std::string& csv) {
  // Finds the column from the header and then blanks it in that line and the lines after it. With
  // the header "level,video,ms_per_frame,x" two commas come before the name, so column is 2. The
  // row "a,b,1.5,c" then has its field from position 4 to 7 erased and becomes "a,b,,c". The
  // commas around the field stay.
  std::istringstream in(csv);
  std::string out, line;
  std::size_t column = std::string::npos;
  while (std::getline(in, line)) {
    // rfind with position 0 can match only at the start of the line, so this is a "starts with"
    // test. The header then falls through to the erase below and loses its own column name too.
    if (line.rfind("level,", 0) == 0) {
      column = 0;
      for (std::size_t i = 0; i < line.find("ms_per_frame"); ++i) column += line[i] == ',' ? 1 : 0;
    }
    // Lines before the header are copied whole, since column is still npos there. Lines that begin
    // with '#' are notes, where a comma separates no fields.
    if (column != std::string::npos && line[0] != '#') {
      std::size_t start = 0;
      for (std::size_t c = 0; c < column; ++c) start = line.find(',', start) + 1;
      // When the time is the last field, find gives npos. The huge length that results is cut by
      // erase to the end of the line.
      line.erase(start, line.find(',', start) - start);
    }
    out += line + "\n";
  }
  return out;
}

// The shared ground of three suites: this one, MergedRun and TamperedParts. gtest runs
// SetUpTestSuite for each of them, so each has its own tree and folder. The tests within a suite
// share that folder, and therefore parts/ as well, so they keep apart by the name they pass to
// runShards.
class MergeProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made here and deleted in TearDownTestSuite. The static pointer is set anew for the next
    // suite before its tests use it, which works because suites run one after another.
    dir_ = new testkit::TempDir;
    writeTree(dir_->file("tree"));
    fs::create_directories(dir_->file("scratch"));
  }
  static void TearDownTestSuite() { delete dir_; }

  // Takes the list by value, so the caller's arguments stay as they were. "tree" is a relative
  // name and resolves because run starts the program in the test's folder.
  static std::vector<std::string> withTree(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dataset", "tree", "--learn", "20"});
    return args;
  }
  // scenescore in the test's folder.
  static Outcome run(const std::vector<std::string>& args) {
    return scenescore_test::runScore(args, dir_->file("scratch"), dir_->path());
  }
  // The run split into `count` parts, part K written to NAME-K.json.
  static void runShards(const std::vector<std::string>& args, int count, const std::string& name) {
    // Does nothing when the folder is already there, so a test may split several runs one after
    // another.
    fs::create_directories(dir_->file("parts"));
    // Parts count from 1, as --shard K/N does.
    for (int k = 1; k <= count; ++k) {
      std::vector<std::string> shard = withTree(args);
      // The worker count alternates with the part: 1 + k % 2 gives two workers for parts 1 and 3
      // and one for part 2. A merge of several parts thus joins files made with different --jobs.
      // The elements are spelled as std::string because the braced list needs one type.
      for (const std::string& a : {std::string("--shard"), std::to_string(k) + "/" + std::to_string(count),
                                   std::string("--json"), "parts/" + name + "-" + std::to_string(k) + ".json",
                                   std::string("--jobs"), std::to_string(1 + k % 2)}) {
        shard.push_back(a);
      }
      const Outcome o = run(shard);
      ASSERT_EQ(o.status, 0) << o.err;
      // The line must begin, for example, "shard 2 of 3: ". What follows the colon is left open.
      EXPECT_EQ(o.out.rfind("shard " + std::to_string(k) + " of " + std::to_string(count) + ": ", 0), 0u) << o.out;
    }
  }
  // Gives the names runShards writes, in part order, so part K is at index K - 1. The names are
  // relative: a test that opens one itself goes through dir_->file.
  static std::vector<std::string> parts(const std::string& name, int count) {
    std::vector<std::string> files;
    for (int k = 1; k <= count; ++k) files.push_back("parts/" + name + "-" + std::to_string(k) + ".json");
    return files;
  }
  // Builds --merge, then the options, then the files. withTree is left out on purpose: the parts
  // carry the run they came from, down to its output format, and --merge refuses options such as
  // --csv.
  static Outcome merge(std::vector<std::string> files, std::vector<std::string> options = {}) {
    options.insert(options.begin(), "--merge");
    options.insert(options.end(), files.begin(), files.end());
    return run(options);
  }

  static testkit::TempDir* dir_;
};

testkit::TempDir* MergeProgram::dir_ = nullptr;

// One way of running the program. The name serves both as the gtest name and as the file name of
// the parts, so it must be unique and hold only letters, digits and underscores.
struct SplitCase {
  const char* name;
  std::vector<std::string> args;  // after --dataset tree --learn 20
  // May be larger than the number of units, which leaves some parts with none.
  int shards;
  bool timed;        // the output holds ms/frame (compared without it, CSV only)
  const char* plot;  // the plot both write, compared byte for byte; "" for none
};

// A suite of its own to gtest, so its parts and plots never meet those of the plain MergeProgram
// tests.
class MergedRun : public MergeProgram, public ::testing::WithParamInterface<SplitCase> {};

// Runs the program whole, then in shards, then merges and compares. The order matters because both
// ways write the plot under the same name.
TEST_P(MergedRun, PrintsWhatTheOneMachineRunPrints) {
  const SplitCase& c = GetParam();
  std::vector<std::string> whole = withTree(c.args);
  const Outcome one = run(whole);
  ASSERT_EQ(one.status, 0) << one.err;
  // The one-machine plot is read into memory before anything can overwrite it. *c.plot is the
  // first character, which is the terminating zero for "".
  const std::string plot = *c.plot ? fileBytes(dir_->file(c.plot)) : "";
  // Without this the comparison below could read the old plot again and pass even if the merge
  // wrote none.
  if (*c.plot) fs::remove(dir_->file(c.plot));
  runShards(c.args, c.shards, c.name);
  const Outcome merged = merge(parts(c.name, c.shards), {"--json", "merged.json"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  if (c.timed) {
    // Frame times are measured anew in every run, so they cannot match between the whole run and
    // the shards.
    EXPECT_EQ(withoutTimes(merged.out), withoutTimes(one.out));
  } else {
    EXPECT_EQ(merged.out, one.out);
  }
  if (*c.plot) {
    EXPECT_EQ(fileBytes(dir_->file(c.plot)), plot) << c.plot;
  }
  // The merged results file, merged again on its own, prints the same.
  const Outcome again = merge({"merged.json"});
  ASSERT_EQ(again.status, 0) << again.err;
  // Compared in full even for timed cases: merged.json holds the times the parts were given, so
  // nothing is measured again.
  EXPECT_EQ(again.out, merged.out);
}

// The cases cover both output formats, plain and per-video tables, sweeps of one setting, a grid
// of two and the factor sweep. A range FIRST:LAST:STEP such as 8:16:8 gives 8 and 16. The last
// case asks for 11 shards of a small sweep, so the merge must also accept parts without units.
INSTANTIATE_TEST_SUITE_P(
    Runs, MergedRun,
    ::testing::Values(
        SplitCase{"table_csv", {"--csv"}, 3, true, ""},
        SplitCase{"chart_csv_videos", {"--csv", "--videos", "--plot", "chart.png"}, 2, true, "chart.png"},
        SplitCase{"sweep_csv", {"--csv", "--sweep", "HighAvg=4:5", "--plot", "sweep.png"}, 3, false, "sweep.png"},
        SplitCase{"sweep_table_rank", {"--sweep", "HighAvg=4:6", "--rank", "--plot", "s.png"}, 4, false, "s.png"},
        SplitCase{"grid_table", {"--models", "average-raw,MOG2", "--sweep", "LowAvg=5:6", "--sweep",
                                 "MOG2.varThreshold=8:16:8", "--plot", "grid.png"}, 3, false, "grid.png"},
        SplitCase{"factor_sweep_more_shards_than_units", {"--csv", "--sweep", "--range", "2:3"}, 11, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A shard run twice gives the same units, whatever --jobs.
TEST_F(MergeProgram, AShardGivesTheSameUnitsEachTime) {
  // Two names keep the second split from overwriting the first.
  runShards({"--sweep", "HighAvg=4:5"}, 3, "once");
  runShards({"--sweep", "HighAvg=4:5"}, 3, "twice");
  for (int k = 1; k <= 3; ++k) {
    // Reads the part through the library rather than the program, so the units are seen as stored,
    // before a merge arranges them.
    const ResultsFile a = scenescore::readResultsFile(dir_->file(parts("once", 3)[k - 1]));
    const ResultsFile b = scenescore::readResultsFile(dir_->file(parts("twice", 3)[k - 1]));
    // Fatal, because the loop below indexes both lists by the length of the first.
    ASSERT_EQ(a.units.size(), b.units.size());
    for (std::size_t u = 0; u < a.units.size(); ++u) {
      EXPECT_EQ(a.units[u].video, b.units[u].video);
      EXPECT_EQ(a.units[u].setting, b.units[u].setting);
      for (std::size_t r = 0; r < a.units[u].rows.size(); ++r) {
        // Counts must repeat exactly. Times are left out, as they vary from run to run.
        EXPECT_EQ(a.units[u].rows[r].counts.truePositives, b.units[u].rows[r].counts.truePositives);
        EXPECT_EQ(a.units[u].rows[r].counts.falsePositives, b.units[u].rows[r].counts.falsePositives);
      }
    }
  }
}

TEST_F(MergeProgram, MissingUnitsAreNamedWithTheirShard) {
  runShards({"--csv", "--sweep", "HighAvg=4:5"}, 3, "gap");
  std::vector<std::string> two = parts("gap", 3);
  // Part 2 is read before it is dropped from the list, so that the test knows which units the
  // merge has to miss. The file itself stays in parts/, but the merge sees only the names it is
  // given.
  const ResultsFile lost = scenescore::readResultsFile(dir_->file(two[1]));
  // An empty shard would make front() below undefined and would leave nothing to report.
  ASSERT_FALSE(lost.units.empty());
  // Index 1 is part 2, so parts 1 and 3 remain.
  two.erase(two.begin() + 1);
  const Outcome refused = merge(two);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.rfind("scenescore: units missing from the parts: shard 2 of 3 should hold ", 0), 0u)
      << refused.err;
  // One newline in all: the message is a single line however many units are missing.
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  // A unit stores its video as an index into the run's video list. The message shows it as
  // category and name, such as "baseline/a".
  const scenescore::VideoInfo& first = lost.run.videos[static_cast<std::size_t>(lost.units.front().video)];
  EXPECT_NE(refused.err.find(first.category + "/" + first.name), std::string::npos) << refused.err;

  // With --partial the same gap is no longer an error: the status is 0 and the sentence moves from
  // stderr into a '#' line of the CSV.
  const Outcome partial = merge(two, {"--partial"});
  ASSERT_EQ(partial.status, 0) << partial.err;
  EXPECT_NE(partial.out.find("# skipped (left out of the means): units missing from the parts: shard 2 of 3 "
                             "should hold " + first.category + "/" + first.name),
            std::string::npos)
      << partial.out;
}

// A way of spoiling good parts and the message it must lead to. The functions are called with the
// full path of parts/.
struct Tampering {
  const char* name;
  // Changes the parts in parts/ (named tamper-K.json) before the merge.
  void (*tamper)(const std::string& folder);
  const char* message;  // found in the one line on stderr
};

class TamperedParts : public MergeProgram, public ::testing::WithParamInterface<Tampering> {};

// The parts are written afresh for each case under the same names, which undoes what the case
// before did to them. The tampering has to come after the split and before the merge.
TEST_P(TamperedParts, AreRefusedWithOneLine) {
  runShards({"--csv", "--sweep", "HighAvg=4:5"}, 3, "tamper");
  GetParam().tamper(dir_->file("parts"));
  const Outcome o = merge(parts("tamper", 3));
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find(GetParam().message), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
}

// Part 2 replaced by part 2 of a run with other numbers.
void anotherRunsPart(const std::string& folder) {
  // The lone "8" is the difference that makes this another run; dataset, learning length, sweep
  // and shard 2/3 match the part it replaces. The function stands outside the fixture, so it
  // reaches the test's folder as the parent of parts/, where "tree" is found.
  const Outcome o = scenescore_test::runScore({"--dataset", "tree", "--learn", "20", "--csv", "--sweep", "HighAvg=4:5",
                                               "8", "--shard", "2/3", "--json", folder + "/tamper-2.json"},
                                              folder + "/..", folder + "/..");
  ASSERT_EQ(o.status, 0) << o.err;
}
// Part 2 given as part 3 too: its units twice.
void unitTwice(const std::string& folder) {
  // Without overwrite_existing copy_file would throw, as part 3 is already there. Shard 3's units
  // are now missing as well, yet the expected complaint is the duplicate.
  fs::copy_file(folder + "/tamper-2.json", folder + "/tamper-3.json", fs::copy_options::overwrite_existing);
}
// Part 3 of a split into 4 among parts of a split into 3.
void anotherCount(const std::string& folder) {
  // The settings are those of the other parts and only the shard count differs, so the refusal
  // must come from comparing the counts.
  const Outcome o = scenescore_test::runScore({"--dataset", "tree", "--learn", "20", "--csv", "--sweep", "HighAvg=4:5",
                                               "--shard", "3/4", "--json", folder + "/tamper-3.json"},
                                              folder + "/..", folder + "/..");
  ASSERT_EQ(o.status, 0) << o.err;
}
// Part 3's shard index changed to 2: its units are not shard 2's.
void relabelled(const std::string& folder) {
  std::string text = fileBytes(folder + "/tamper-3.json");
  const std::string from = "\"shard\": {\"index\": 3,";
  // The search depends on how the writer spaces its JSON. If that layout changes, the test fails
  // here instead of merging an unchanged file.
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), "\"shard\": {\"index\": 2,");
  // The temporary stream is closed at the end of this statement, so the whole text is on disk
  // before the merge reads it.
  std::ofstream(folder + "/tamper-3.json", std::ios::binary) << text;
}

// Messages are matched as parts of the line. The last one stops before the unit's name, since
// which unit is met first depends on how units are dealt to shards.
INSTANTIATE_TEST_SUITE_P(
    Parts, TamperedParts,
    ::testing::Values(Tampering{"another_run", anotherRunsPart, "tamper-2.json: not a part of the run of parts/tamper-1.json: other numbers"},
                      Tampering{"unit_twice", unitTwice, "is given twice: in parts/tamper-2.json and in parts/tamper-3.json"},
                      Tampering{"another_count", anotherCount, "tamper-3.json: not a part of the run of parts/tamper-1.json: a part of 4 shards, not of 3"},
                      Tampering{"wrong_shard", relabelled, "tamper-3.json: holds the unit "}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
  std::vector<std::string> args;
  const char* problem;
};

TEST_F(MergeProgram, SplitCommandLinesRefused) {
  // Shards 4/3 and 0/3 lie just outside the two ends of 1 <= K <= N. Neither a.json nor the folder
  // seq is made by this suite, so those lines must be refused for their options before a file is
  // looked for.
  const Refused cases[] = {
      {{"--dataset", "tree", "--shard", "1/3"}, "--shard goes with --json (the part is written there)"},
      {{"--dataset", "tree", "--shard", "4/3", "--json", "p.json"}, "--shard 4/3: expected K/N, whole numbers with 1 <= K <= N <= 100000"},
      {{"--dataset", "tree", "--shard", "0/3", "--json", "p.json"}, "--shard 0/3: expected K/N"},
      {{"1", "30", "seq", "--shard", "1/2", "--json", "p.json"}, "--shard goes with --dataset"},
      {{"--merge"}, "--merge takes the parts: --merge FILE... or a folder of them"},
      {{"--merge", "a.json", "--csv"}, "--merge goes with no other option than --partial, --json and --report"},
      {{"--dataset", "tree", "--partial"}, "--partial goes with --merge"},
  };
  for (const Refused& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << c.problem;
    // A prefix match, so a case may give just the beginning of a long message, as the one for 0/3
    // does.
    EXPECT_EQ(o.err.rfind(std::string("scenescore: ") + c.problem, 0), 0u) << o.err;
  }
}

// A folder of parts is read as its *.json files; a writer's temporary file
// (a name beginning with '.') is passed over.
TEST_F(MergeProgram, FolderOfPartsPassesOverTemporaryFiles) {
  // Merging a folder takes every part in it, so parts left there by other tests of the suite would
  // be mixed in.
  fs::remove_all(dir_->file("parts"));
  runShards({"--csv", "--sweep", "HighAvg=4:5"}, 2, "folder");
  // Broken JSON under a name that ends in .json: were it read as a part, the merge could not
  // succeed.
  std::ofstream(dir_->file("parts/.folder-2.json.tmp1-1.json")) << "{\"half";
  const Outcome one = run(withTree({"--csv", "--sweep", "HighAvg=4:5"}));
  const Outcome merged = merge({"parts"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, one.out);
}

}  // namespace
