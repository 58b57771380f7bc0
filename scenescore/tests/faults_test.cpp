// The real scenescore binary when things go wrong around it: every writer
// past a file-size limit, a tree with two bad videos, runs that share or
// stop writing a --save-masks folder, and names that a table must not let
// shift or split its rows.

#include "clipgen/clipgen.hpp"
#include "scenescore_run.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using scenescore_test::Outcome;
using scenescore_test::runScore;

void writeSequence(const std::string& dir, int frames, unsigned seed) {
  clipgen::ClipSettings s;
  s.width = 64;
  s.height = 48;
  s.frames = frames;
  s.seed = seed;
  s.objects = 2;
  s.firstEntry = 20;
  std::string error;
  ASSERT_TRUE(clipgen::writeSequence(dir, s, error)) << error;
}

// Every path under `root` (hidden ones too) with each regular file's
// bytes, so that two listings differ when anything was added, removed or
// changed.
std::string treeListing(const std::string& root) {
  std::vector<std::string> entries;
  if (!fs::exists(root)) return "(none)";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string entry = fs::relative(e.path(), root).string();
    if (e.is_regular_file()) entry += " = " + testkit::fileText(e.path().string());
    entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const std::string& e : entries) text += e + "\n";
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The lines of standard error without the benchmark's closing note on its
// speed ("scenescore: N frames of M videos in ...").
std::vector<std::string> linesWithoutRate(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : linesOf(err)) {
    if (line.find(" frames per second") == std::string::npos) lines.push_back(line);
  }
  return lines;
}

// A sequence "seq" (60 pictures, counted from 31) and a tree "tree" of two
// videos, made once for every test here.
class FaultsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new testkit::TempDir;
    writeSequence(source_->file("seq"), 60, 1);
    writeSequence(source_->file("tree/cat/v1"), 60, 2);
    writeSequence(source_->file("tree/cat/v2"), 60, 3);
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  void SetUp() override {
    fs::copy(source_->file("seq"), file("seq"), fs::copy_options::recursive);
    fs::copy(source_->file("tree"), file("tree"), fs::copy_options::recursive);
    fs::create_directory(file("out"));
  }
  std::string file(const std::string& name) const { return dir_.file(name); }

  testkit::TempDir dir_;
  testkit::TempDir scratch_;

 private:
  static testkit::TempDir* source_;
};

testkit::TempDir* FaultsTest::source_ = nullptr;

// ---------------------------------------------------------------- file-size limit

struct LimitedWriter {
  const char* name;
  // Arguments; "SEQ", "TREE" and "OUT" stand for the test's sequence, tree
  // and output folder.
  std::vector<std::string> args;
  bool stdoutToFile;       // standard output into OUT/stdout (under the limit)
  const char* line;        // the one line expected, with OUT for the folder
};

void PrintTo(const LimitedWriter& c, std::ostream* os) { *os << c.name; }

class FileSizeLimitTest : public FaultsTest, public ::testing::WithParamInterface<LimitedWriter> {};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST_P(FileSizeLimitTest, OneLineTheFailureStatusAndNothingLeft) {
  const LimitedWriter& c = GetParam();
  const std::string out = file("out");
  // Old results the failed run must leave as they were.
  std::ofstream(out + "/plot.png") << "old plot";
  fs::create_directories(out + "/masks/MOG2");
  std::ofstream(out + "/masks/MOG2/bin000001.png") << "old mask";
  const std::string before = treeListing(out);

  std::vector<std::string> args = {"-c", "exec prlimit --fsize=60 -- \"$0\" \"$@\" >\"$OUT\"",
                                   testkit::programPath("scenescore")};
  for (const std::string& a : c.args) {
    args.push_back(replaced(replaced(replaced(a, "SEQ", file("seq")), "TREE", file("tree")), "OUT", out));
  }
  testkit::ProgramOptions options;
  options.env = {"OUT=" + (c.stdoutToFile ? out + "/stdout" : std::string("/dev/null"))};
  options.separateStreams = true;  // standard error into a pipe, past the limit
  testkit::ProgramRun run("/bin/bash", args, options);
  const testkit::ProgramResult result = run.wait(60);
  ASSERT_TRUE(result.exited) << result.ending();
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(linesWithoutRate(result.standardError), std::vector<std::string>{replaced(c.line, "OUT", out)});
  if (c.stdoutToFile) {
    EXPECT_EQ(fs::file_size(out + "/stdout"), 60u);
    fs::remove(out + "/stdout");
  }
  EXPECT_EQ(treeListing(out), before);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FileSizeLimitTest,
    ::testing::Values(
        LimitedWriter{"SequenceCsv", {"1", "30", "SEQ", "--csv"}, true, "scenescore: standard output: File too large"},
        LimitedWriter{"SequenceTable", {"1", "30", "SEQ"}, true, "scenescore: standard output: File too large"},
        LimitedWriter{"SequencePlot",
                      {"1", "30", "SEQ", "--sweep", "--range", "1:2", "--plot", "OUT/plot.png"},
                      false,
                      "scenescore: OUT/plot.png: cannot write the plot: File too large"},
        LimitedWriter{"SequenceMasks",
                      {"1", "30", "SEQ", "--save-masks", "OUT/masks"},
                      false,
                      "scenescore: OUT/masks/average-raw/bin000001.png: cannot be written: File too large"},
        LimitedWriter{"BenchmarkCsv", {"--dataset", "TREE", "1", "30", "--csv"}, true,
                      "scenescore: standard output: File too large"},
        LimitedWriter{"BenchmarkChart",
                      {"--dataset", "TREE", "1", "30", "--plot", "OUT/plot.png"},
                      false,
                      "scenescore: OUT/plot.png: cannot write the plot: File too large"},
        LimitedWriter{"BenchmarkMasksInWorkers",
                      {"--dataset", "TREE", "1", "30", "--jobs", "2", "--save-masks", "OUT/masks"},
                      false,
                      "scenescore: OUT/masks/average-raw/cat/v1/bin000001.png: cannot be written: File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- bad videos in name order

// a/v1 has a truth picture cut short, found only while it is decoded;
// b/v2 has a broken temporalROI.txt, found while the tree is scanned,
// before any video is decoded. The earlier in name order is named.
TEST_F(FaultsTest, TheFirstBadVideoInNameOrderIsNamed) {
  const std::string tree = file("bad");
  writeSequence(tree + "/a/v1", 60, 4);
  writeSequence(tree + "/a/v3", 60, 5);
  writeSequence(tree + "/b/v2", 60, 6);
  const std::string cut = tree + "/a/v1/groundtruth/gt000040.png";
  const std::string png = testkit::fileText(cut);
  std::ofstream(cut, std::ios::binary) << png.substr(0, png.size() / 2);
  std::ofstream(tree + "/b/v2/temporalROI.txt") << "not numbers\n";
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const Outcome o = runScore({"--dataset", tree, "1", "30", "--jobs", jobs}, scratch_.path());
    EXPECT_EQ(o.status, 2);
    const std::vector<std::string> lines = linesOf(o.err);
    ASSERT_EQ(lines.size(), 1u) << o.err;
    EXPECT_EQ(lines[0].rfind("scenescore: " + cut + ": ", 0), 0u) << lines[0];
  }
  // Left out instead, every bad one is listed in name order, the one found
  // while scanning after the one found while decoding.
  const Outcome o = runScore({"--dataset", tree, "1", "30", "--skip-bad"}, scratch_.path());
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = linesWithoutRate(o.err);
  ASSERT_EQ(lines.size(), 2u) << o.err;
  EXPECT_EQ(lines[0].rfind("scenescore: skipped: " + cut + ": ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("scenescore: skipped: " + tree + "/b/v2/temporalROI.txt", 0), 0u) << lines[1];
  const std::size_t first = o.out.find("skipped (left out of the means): a/v1: ");
  const std::size_t second = o.out.find("skipped (left out of the means): b/v2: ");
  EXPECT_NE(first, std::string::npos) << o.out;
  EXPECT_NE(second, std::string::npos) << o.out;
  EXPECT_LT(first, second);
}

// Another method's mask cut short: the program's one line, not the
// decoder's own complaint before it.
TEST_F(FaultsTest, ACutResultsMaskIsToldInOneLine) {
  const std::string results = file("results");
  fs::create_directory(results);
  for (int n = 1; n <= 60; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/bin%06d.png", n);
    fs::copy_file(file("seq/groundtruth") + "/gt" + std::string(name + 4), results + name);
  }
  const std::string cut = results + "/bin000040.png";
  const std::string png = testkit::fileText(cut);
  std::ofstream(cut, std::ios::binary | std::ios::trunc) << png.substr(0, png.size() - 12);
  const Outcome o = runScore({"1", "30", file("seq"), "--results", results}, scratch_.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "scenescore: " + cut + ": cannot be read as a picture\n");
}

// ---------------------------------------------------------------- --save-masks folder

pid_t deadProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(FaultsTest, ASecondRunOnTheSameMasksFolderIsRefused) {
  const std::string masks = file("out/masks");
  fs::create_directories(masks);
  const std::string lock = masks + "/.scenescore.lock";
  // A live holder: this test's own process.
  std::ofstream(lock) << getpid() << "\n";
  Outcome o = runScore({"1", "30", file("seq"), "--save-masks", masks}, scratch_.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "scenescore: " + masks + ": in use by another scenescore run (process " +
                       std::to_string(getpid()) + ")\n");
  EXPECT_EQ(treeListing(masks), ".scenescore.lock = " + std::to_string(getpid()) + "\n\n");
  // A holder that is gone: its lock is taken over, and removed at the end.
  std::ofstream(lock) << deadProcess() << "\n";
  o = runScore({"1", "30", file("seq"), "--save-masks", masks}, scratch_.path());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_EQ(std::distance(fs::directory_iterator(masks + "/MOG2"), fs::directory_iterator()), 60);
}

// The folders under `root` whose names start with a dot: unfinished masks.
std::vector<std::string> hiddenFolders(const std::string& root) {
  std::vector<std::string> hidden;
  if (!fs::exists(root)) return hidden;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_directory() && e.path().filename().string()[0] == '.') hidden.push_back(e.path().string());
  }
  return hidden;
}

bool anyMaskUnder(const std::string& root) {
  if (!fs::exists(root)) return false;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && e.path().extension() == ".png") return true;
  }
  return false;
}

struct StoppedRun {
  const char* name;
  bool benchmark;
  int signal;
};

void PrintTo(const StoppedRun& c, std::ostream* os) { *os << c.name; }

class StoppedRunTest : public FaultsTest, public ::testing::WithParamInterface<StoppedRun> {};

// Stopped while the first video's masks are being written: no video folder
// is left (none was complete), nor any partial one; only the lock of the
// stopped run, which the next run takes over.
TEST_P(StoppedRunTest, LeavesNoPartialVideoFolder) {
  const StoppedRun& c = GetParam();
  const std::string masks = file("out/masks");
  const std::string long1 = file("long/cat/v1");
  writeSequence(long1, 1500, 7);
  std::vector<std::string> args = {"1", "30", long1, "--save-masks", masks};
  if (c.benchmark) args = {"--dataset", file("long"), "1", "30", "--save-masks", masks};
  testkit::ProgramRun run(testkit::programPath("scenescore"), args);
  // Until some masks are written.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!anyMaskUnder(masks) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(anyMaskUnder(masks)) << run.output();
  ASSERT_EQ(kill(run.pid(), c.signal), 0);
  const testkit::ProgramResult result = run.wait(30);
  EXPECT_FALSE(result.exited) << result.output;
  EXPECT_EQ(result.signal, c.signal) << result.ending();
  // A worker removes its own partial folders as it stops.
  const auto cleaned = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (anyMaskUnder(masks) && std::chrono::steady_clock::now() < cleaned) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(anyMaskUnder(masks)) << treeListing(masks);
  EXPECT_EQ(hiddenFolders(masks), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Runs, StoppedRunTest,
                         ::testing::Values(StoppedRun{"SequenceByTerm", false, SIGTERM},
                                           StoppedRun{"SequenceByInterrupt", false, SIGINT},
                                           StoppedRun{"BenchmarkByTerm", true, SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- names in tables

std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

TEST_F(FaultsTest, NamesNeitherShiftNorSplitRows) {
  const std::string tree = file("names");
  fs::create_directories(tree + "/catégorie");
  fs::copy(file("seq"), tree + "/catégorie/vidéo\nzwei", fs::copy_options::recursive);
  const Outcome o = runScore({"--dataset", tree, "1", "30", "--videos"}, scratch_.path());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(": 1 video in 1 category, 30 counted frames\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("catégorie/vidéo?zwei "), std::string::npos) << o.out;
  // The heading and every row: the model and the place padded to their
  // columns, then the figures, so all are as many characters long.
  std::vector<std::string> rows;
  for (const std::string& line : linesOf(o.out)) {
    if (!line.empty() && line.find(": ") == std::string::npos) rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 1u + 6u * 4u) << o.out;  // per model: the video, the category, two overall rows
  EXPECT_EQ(rows[0].rfind("model", 0), 0u) << rows[0];
  for (const std::string& row : rows) EXPECT_EQ(characterCount(row), characterCount(rows[0])) << row;
}

}  // namespace
