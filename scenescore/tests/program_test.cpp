// The real scenescore binary: its argument rules, its output, and every kind
// of bad input (one line on stderr naming the file, exit status 2, nothing
// on stdout and no file written).

#include "clipgen/clipgen.hpp"
#include "scenescore_run.hpp"
#include "testkit/images.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using scenescore_test::Outcome;
using scenescore_test::runScore;
using testkit::fileText;
using testkit::shellQuoted;

// Counts newlines, so a last line without one is not counted.
int lineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// is_empty throws when the folder does not exist, so a missing folder cannot pass for an empty
// one.
bool folderEmpty(const std::string& path) { return fs::is_empty(path); }

// The messages and figures expected further down rest on these numbers: 96x64 in the size errors,
// "40/40 frames" in the progress bar, and frames 31 to 40 as the counted range, which begins right
// after the 30 learning frames the tests ask for.
clipgen::ClipSettings sequenceSettings() {
  clipgen::ClipSettings s;
  s.width = 96;
  s.height = 64;
  s.frames = 40;  // counted: 31 to 40
  s.seed = 3;
  s.objects = 2;
  s.firstEntry = 20;
  return s;
}

// One sequence for the whole binary; each test works on its own copy.
class ScoreProgramTest : public ::testing::Test {
 protected:
  // Generating the pictures once and copying them saves every test from making its own.
  static void SetUpTestSuite() {
    source_ = new testkit::TempDir;
    std::string error;
    ASSERT_TRUE(clipgen::writeSequence(source_->file("seq"), sequenceSettings(), error)) << error;
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  // Runs before each test. The copy may be damaged freely, as source_ is never written to after
  // its creation. The recursive option is needed for the input and groundtruth folders inside. The
  // work folder starts empty, so anything found there later was written by the program.
  void SetUp() override {
    fs::copy(source_->file("seq"), seq(), fs::copy_options::recursive);
    fs::create_directory(work());
  }
  std::string seq() const { return dir_.file("seq"); }
  std::string work() const { return dir_.file("work"); }
  // Starts the program in work(), where the default plot therefore lands. The sequence is passed
  // by its full path.
  Outcome run(const std::vector<std::string>& args) const { return runScore(args, dir_.path(), work()); }

  // Shared by the tests of a suite, while dir_ below belongs to one test and goes away with it.
  // Suites derived from this class each fill source_ again.
  static testkit::TempDir* source_;
  testkit::TempDir dir_;
};

testkit::TempDir* ScoreProgramTest::source_ = nullptr;

// The CSV rows without the timing column, which differs from run to run.
std::string figuresOnly(const std::string& csv) {
  // Cuts every line at its last comma, which works because ms_per_frame is the last column of this
  // CSV: "MOG2,0.9,1.2" becomes "MOG2,0.9". The header is shortened the same way.
  std::string out;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) out += line.substr(0, line.rfind(',')) + "\n";
  return out;
}

TEST_F(ScoreProgramTest, PrintsOneRowPerModel) {
  const Outcome o = run({"1", "30", seq()});
  ASSERT_EQ(o.status, 0) << o.err;
  // Standard error is captured by the test, so it is no terminal and a clean run leaves it empty.
  EXPECT_EQ(o.err, "") << "no progress bar when stderr is no terminal";
  std::istringstream lines(o.out);
  std::string line;
  // A name ends at the first pair of blanks, because names like "average raw" hold a single blank
  // themselves. The first entry is the header's "model".
  std::vector<std::string> names;
  while (std::getline(lines, line)) names.push_back(line.substr(0, line.find("  ")));
  EXPECT_EQ(names, (std::vector<std::string>{"model", "average raw", "average cleaned", "codebook raw",
                                             "codebook cleaned", "MOG2", "KNN"}));
  EXPECT_NE(o.out.find("F-measure"), std::string::npos);
  // Scoring without --sweep writes no file.
  EXPECT_TRUE(folderEmpty(work()));
}

TEST_F(ScoreProgramTest, CsvHasTheSameRows) {
  const Outcome o = run({"1", "30", seq(), "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')), "model,recall,specificity,fpr,fnr,pwc,precision,f_measure,ms_per_frame");
  // The header and six models.
  EXPECT_EQ(lineCount(o.out), 7);
  // The newline and the comma pin the whole name down to the first field of a row.
  EXPECT_NE(o.out.find("\ncodebook cleaned,"), std::string::npos);
}

// The workbench's rules: a number counts only when it starts with a digit,
// arguments after the eleventh are not read.
struct SameAsDefaultCase {
  // Used as the gtest name, so letters and digits only.
  std::string name;
  std::vector<std::string> args;  // with "SEQ" for the folder
};

// Test output names the case, not its bytes.
void PrintTo(const SameAsDefaultCase& c, std::ostream* os) { *os << c.name; }

// Inherits the private copy of the sequence and adds the case as a parameter.
class ScoreArgumentTest : public ScoreProgramTest, public ::testing::WithParamInterface<SameAsDefaultCase> {};

TEST_P(ScoreArgumentTest, ScoresLikeTheDefaults) {
  std::vector<std::string> args;
  // The folder of a test is not known when the cases are listed, so "SEQ" stands in for it until
  // now.
  for (const std::string& a : GetParam().args) args.push_back(a == "SEQ" ? seq() : a);
  args.push_back("--csv");
  // The reference is run on the same copy within the same test, so the two outputs differ only by
  // the arguments and the timing.
  const Outcome defaults = run({"1", "30", seq(), "--csv"});
  const Outcome o = run(args);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(figuresOnly(o.out), figuresOnly(defaults.out));
}

// A word where a number belongs leaves the default in place: "abc" counts as 1 for the start, and
// "x" and "y" as 7 and 6. "-4" begins with a hyphen, not a digit, and is treated alike. The
// spelled-out case fills all eleven places, and the next one adds a twelfth that must change
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScoreArgumentTest,
    ::testing::Values(SameAsDefaultCase{"LettersKeepTheStart", {"abc", "30", "SEQ"}},
                      SameAsDefaultCase{"MinusIsNoNumber", {"-4", "30", "SEQ", "-9"}},
                      SameAsDefaultCase{"DefaultsSpelledOut", {"1", "30", "SEQ", "7", "6", "3", "10", "1", "1", "1", "1"}},
                      SameAsDefaultCase{"TwelfthArgumentIgnored",
                                        {"1", "30", "SEQ", "7", "6", "3", "10", "1", "1", "1", "1", "99"}},
                      SameAsDefaultCase{"LettersKeepTheFactors", {"1", "30", "SEQ", "x", "y"}}),
    [](const ::testing::TestParamInfo<SameAsDefaultCase>& info) { return info.param.name; });

TEST_F(ScoreProgramTest, OtherNumbersScoreOtherwise) {
  const Outcome defaults = run({"1", "30", seq(), "--csv"});
  // The counterpart of the rules above: numbers that are read must change the scores. The three
  // lines alter the learning end, the two factors, and the six numbers after them. The first list
  // names its type because the type of the bare ones is taken from it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"1", "25", seq(), "--csv"}, {"1", "30", seq(), "0", "0", "--csv"},
        {"1", "30", seq(), "7", "6", "0", "0", "0", "0", "0", "0", "--csv"}}) {
    const Outcome o = run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(figuresOnly(o.out), figuresOnly(defaults.out)) << args[1] << " " << args.size();
  }
}

TEST_F(ScoreProgramTest, SweepWritesThePlotItIsAskedFor) {
  const Outcome o = run({"1", "30", seq(), "--sweep"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // imread gives an empty picture for a missing or broken file, so one check covers both.
  const cv::Mat plot = cv::imread(work() + "/scenescore.png");
  EXPECT_FALSE(plot.empty());
  // The distance between the two iterators is the number of entries: the plot and nothing beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 1);
  for (const char* model : {"average raw", "average cleaned", "codebook raw", "codebook cleaned"}) {
    EXPECT_NE(o.out.find(std::string("best for ") + model + ": "), std::string::npos) << model;
  }
  // Counts the lines before the first mention of MOG2, which is not part of the swept table: 2 +
  // 15 = 17.
  EXPECT_EQ(lineCount(o.out.substr(0, o.out.find("MOG2"))), 2 + 15) << "title, header, 15 values";

  // A full path, so this plot goes outside the work folder.
  const Outcome named = run({"1", "30", seq(), "--sweep", "--plot", dir_.file("f.png")});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_FALSE(cv::imread(dir_.file("f.png")).empty());
}

// The bar goes to stderr only when it is a terminal (here one that script(1)
// makes).
TEST_F(ScoreProgramTest, ProgressBarOnlyOnATerminal) {
  // Skipped rather than failed, since the tool is not installed everywhere.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  // Standard output goes to a file inside the command, so what script(1) sees on its terminal is
  // standard error alone.
  const std::string inner = "cd " + shellQuoted(work()) + " && " + shellQuoted(testkit::programPath("scenescore")) +
                            " 1 30 " + shellQuoted(seq()) + " >" + shellQuoted(dir_.file("out"));
  // With -e script passes on the command's exit status, which the next line checks. Its own record
  // goes to /dev/null, and what it shows goes to the file tty. The inner command is quoted a
  // second time because it passes through two shells.
  const std::string command = "script -qec " + shellQuoted(inner) + " /dev/null >" + shellQuoted(dir_.file("tty"));
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The bar must reach its end, all 40 frames of the sequence.
  EXPECT_NE(fileText(dir_.file("tty")).find("40/40 frames"), std::string::npos);
  EXPECT_EQ(fileText(dir_.file("out")).find("frames"), std::string::npos) << "the bar never goes to stdout";
}

// Bad command lines: the usage, exit 2.
struct UsageCase {
  std::string name;
  std::vector<std::string> args;
  // Without the leading "scenescore: " and without the line end, both of which the test adds.
  std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ScoreUsageTest : public ScoreProgramTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ScoreUsageTest, PrintsTheUsage) {
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) args.push_back(a == "SEQ" ? seq() : a);
  const Outcome o = run(args);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  // The message has to end its line and the usage has to follow directly. The usage text itself is
  // checked in options_test.cpp.
  EXPECT_EQ(o.err.rfind("scenescore: " + GetParam().message + "\nusage: scenescore ", 0), 0u) << o.err;
  EXPECT_TRUE(folderEmpty(work()));
}

// Several lines use SEQ as a dataset or give a good sequence, so the refusal must come from the
// command line and not from the files.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ScoreUsageTest,
    ::testing::Values(UsageCase{"Nothing", {}, "too few arguments"},
                      UsageCase{"TwoNumbers", {"1", "30"}, "too few arguments"},
                      UsageCase{"PlotWithoutSweep", {"1", "30", "SEQ", "--plot", "p.png"}, "--plot goes with --sweep"},
                      UsageCase{"PlotWithoutName", {"1", "30", "SEQ", "--sweep", "--plot"}, "--plot needs a file name"},
                      UsageCase{"PlotNotPng", {"1", "30", "SEQ", "--sweep", "--plot", "p.jpg"},
                                "p.jpg: the plot is a .png file"},
                      UsageCase{"JobsWithoutDataset", {"1", "30", "SEQ", "--jobs", "2"}, "--jobs goes with --dataset"},
                      UsageCase{"NoWorkers", {"--dataset", "SEQ", "--jobs", "0"},
                                "--jobs 0: expected a whole number from 1 to 4096"},
                      UsageCase{"RangeBackwards", {"1", "30", "SEQ", "--sweep", "--range", "9:3"},
                                "--range 9:3: expected FIRST:LAST or FIRST:LAST:STEP, whole numbers from 0 to "
                                "1000000, FIRST <= LAST, at most 1000 values"},
                      UsageCase{"RangeWithoutSweep", {"1", "30", "SEQ", "--range", "1:3"}, "--range goes with --sweep"},
                      UsageCase{"StartWithoutEnd", {"--dataset", "SEQ", "5"}, "startcapture without endcapture"},
                      UsageCase{"MasksOfASweep", {"1", "30", "SEQ", "--sweep", "--save-masks", "m"},
                                "--save-masks does not go with --sweep"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// Bad sequences: one line naming the file, exit 2.
struct BadInputCase {
  // The damage is a function that gets the path of the test's own copy, so cases can delete,
  // replace or add files without touching one another.
  std::string name;
  std::function<void(const std::string& seq)> damage;
  std::string message;  // the line after "scenescore: SEQ/" (after "SEQ" when it starts with ':')
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

// The stream is a temporary and is closed before the function returns, so the program sees the
// full text. An existing file is replaced.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

void writeRange(const std::string& seq, const std::string& text) { writeText(seq + "/temporalROI.txt", text); }

class ScoreBadInputTest : public ScoreProgramTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(ScoreBadInputTest, SaysWhichFileAndStops) {
  // Done once, before both runs: the table and the sweep must meet the same damaged folder and say
  // the same thing.
  GetParam().damage(seq());
  for (bool sweep : {false, true}) {
    // Adds the mode to a failure message, as the checks are the same for both.
    SCOPED_TRACE(sweep ? "--sweep" : "table");
    std::vector<std::string> args = {"1", "30", seq()};
    if (sweep) args.push_back("--sweep");
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    const std::string& message = GetParam().message;
    // The whole of standard error is compared, so a second line would fail. "input: no such
    // folder" gets a slash before it, while ": no such folder" speaks of the sequence folder
    // itself and is joined directly.
    EXPECT_EQ(o.err, "scenescore: " + seq() + (message[0] == ':' ? "" : "/") + message + "\n");
    EXPECT_TRUE(folderEmpty(work())) << "no plot after bad input";
  }
}

// OpenCV takes rows before columns, so the height goes first. The type is 8-bit with one channel,
// the form a truth picture must have, and the value 0 is one of the allowed five.
cv::Mat truthOfSize(int width, int height) { return cv::Mat::zeros(height, width, CV_8UC1); }

// The damaged truth pictures lie between 31 and 36, inside the counted range, while the spoiled
// inputs 7 and 12 lie in the learning part, which is read as well. The range 31 41 ends one frame
// past the 40 there are. Removing input 39 leaves 40 behind it, which makes it a gap and not a
// shorter sequence.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ScoreBadInputTest,
    ::testing::Values(
        BadInputCase{"MissingFolder", [](const std::string& s) { fs::remove_all(s); }, ": no such folder"},
        BadInputCase{"NoInputFolder", [](const std::string& s) { fs::remove_all(s + "/input"); },
                     "input: no such folder"},
        BadInputCase{"NoGroundtruthFolder", [](const std::string& s) { fs::remove_all(s + "/groundtruth"); },
                     "groundtruth: no such folder"},
        BadInputCase{"NoFirstPicture", [](const std::string& s) { fs::remove(s + "/input/in000001.png"); },
                     "input: no first picture in000001.jpg or in000001.png"},
        BadInputCase{"MissingTruthFrame", [](const std::string& s) { fs::remove(s + "/groundtruth/gt000035.png"); },
                     "groundtruth/gt000035.png: missing"},
        BadInputCase{"TruthOfAnotherSize",
                     [](const std::string& s) { testkit::writePicture(s + "/groundtruth/gt000033.png", truthOfSize(48, 32)); },
                     "groundtruth/gt000033.png: size 48x32 differs from its input's 96x64"},
        BadInputCase{"TruthValueOutsideTheFive",
                     [](const std::string& s) {
                       cv::Mat t = truthOfSize(96, 64);
                       // at() takes the row first, so this is x = 7, y = 5, which the message
                       // gives as (7, 5).
                       t.at<uchar>(5, 7) = 100;
                       testkit::writePicture(s + "/groundtruth/gt000032.png", t);
                     },
                     "groundtruth/gt000032.png: value 100 at (7, 5) is none of 0, 50, 85, 170, 255"},
        BadInputCase{"TruthInColour",
                     [](const std::string& s) {
                       // The size is right and only the three channels are wrong, so the size
                       // check cannot be what refuses it.
                       testkit::writePicture(s + "/groundtruth/gt000031.png", cv::Mat::zeros(64, 96, CV_8UC3));
                     },
                     "groundtruth/gt000031.png: not an 8-bit grey picture"},
        BadInputCase{"TruthNotAPicture",
                     [](const std::string& s) { writeText(s + "/groundtruth/gt000034.png", "not a picture"); },
                     "groundtruth/gt000034.png: cannot be read as a picture"},
        BadInputCase{"TruthOversized",
                     [](const std::string& s) { testkit::writeOversizedPng(s + "/groundtruth/gt000036.png"); },
                     "groundtruth/gt000036.png: cannot be read as a picture"},
        BadInputCase{"InputOfAnotherSize",
                     [](const std::string& s) {
                       // Rows and columns are both 64: the height agrees with the other frames and
                       // the width does not.
                       testkit::writePicture(s + "/input/in000012.png", cv::Mat::zeros(64, 64, CV_8UC3));
                     },
                     "input/in000012.png: size 64x64 differs from the first frame's 96x64"},
        BadInputCase{"InputNotAPicture", [](const std::string& s) { writeText(s + "/input/in000007.png", "x"); },
                     "input/in000007.png: cannot be read as a picture"},
        BadInputCase{"NoRangeFile", [](const std::string& s) { fs::remove(s + "/temporalROI.txt"); },
                     "temporalROI.txt: cannot be read"},
        BadInputCase{"RangeFileIsAFolder",
                     [](const std::string& s) {
                       // The file must go first, as a folder cannot be made under a name in use.
                       // On Linux a folder can be opened for reading and fails only when it is
                       // read, so this takes another path than a missing file.
                       fs::remove(s + "/temporalROI.txt");
                       fs::create_directory(s + "/temporalROI.txt");
                     },
                     "temporalROI.txt: cannot be read"},
        BadInputCase{"RangeNotNumbers", [](const std::string& s) { writeRange(s, "first last\n"); },
                     "temporalROI.txt: malformed, expected two frame numbers (first and last counted frame)"},
        BadInputCase{"RangeOneNumber", [](const std::string& s) { writeRange(s, "31\n"); },
                     "temporalROI.txt: malformed, expected two frame numbers (first and last counted frame)"},
        BadInputCase{"RangeThreeNumbers", [](const std::string& s) { writeRange(s, "31 40 50\n"); },
                     "temporalROI.txt: malformed, expected two frame numbers (first and last counted frame)"},
        BadInputCase{"RangeBackwards", [](const std::string& s) { writeRange(s, "40 31\n"); },
                     "temporalROI.txt: malformed range 40 31 (frame numbers start at 1, the first may not follow "
                     "the last)"},
        BadInputCase{"RangeFromZero", [](const std::string& s) { writeRange(s, "0 40\n"); },
                     "temporalROI.txt: malformed range 0 40 (frame numbers start at 1, the first may not follow "
                     "the last)"},
        BadInputCase{"RangePastTheEnd", [](const std::string& s) { writeRange(s, "31 41\n"); },
                     "temporalROI.txt: counted range 31-41 is outside the sequence of 40 frames"},
        BadInputCase{"RangePastAGap",
                     [](const std::string& s) { fs::remove(s + "/input/in000039.png"); },
                     "input/in000039.png: missing, a gap after frame 38 of the sequence"},
        BadInputCase{"RoiPictureOfAnotherSize",
                     [](const std::string& s) { testkit::writePicture(s + "/ROI.bmp", truthOfSize(10, 10)); },
                     "ROI.bmp: size 10x10 differs from the frames' 96x64"},
        BadInputCase{"RoiPictureUnreadable", [](const std::string& s) { writeText(s + "/ROI.bmp", "BM"); },
                     "ROI.bmp: cannot be read as a picture"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// An empty ROI.bmp counts nothing: every figure is undefined, and the
// program still answers.
TEST_F(ScoreProgramTest, EmptyRegionOfInterestCountsNothing) {
  // All pixels are 0, so none lies in the region. The size matches the frames, which keeps the
  // size check out of the way.
  testkit::writePicture(seq() + "/ROI.bmp", truthOfSize(96, 64));
  const Outcome o = run({"1", "30", seq(), "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Each of the seven figures divides by a count of zero and prints as nan. The row goes on after
  // them because the time is still measured.
  EXPECT_NE(o.out.find("\nMOG2,nan,nan,nan,nan,nan,nan,nan,"), std::string::npos) << o.out;
}

// A range that starts inside the learning window is scored with the masks
// the workbench shows there, and said so.
TEST_F(ScoreProgramTest, CountedFramesBeforeSegmentationAreNoted) {
  // The models segment from frame 31 on, so of the counted frames 21 to 40 the first ten come too
  // early.
  writeRange(seq(), "21 40\n");
  const Outcome o = run({"1", "30", seq()});
  // The note is no error: the status is 0 and the table is still printed.
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err,
            "scenescore: note: frames 21 to 30 are counted before the models segment (endcapture = 30); the "
            "workbench's raw masks are all foreground and its cleaned masks empty there\n");
}

// The workbench's number rules stay, but what they leave unused is named.
struct UnusedCase {
  std::string name;
  std::vector<std::string> args;  // "SEQ" the folder, "SEQ2" a second one
  std::string note;               // stderr, with SEQ2 for the second folder
};

void PrintTo(const UnusedCase& c, std::ostream* os) { *os << c.name; }

class ScoreUnusedArgumentTest : public ScoreProgramTest, public ::testing::WithParamInterface<UnusedCase> {};

TEST_P(ScoreUnusedArgumentTest, IsNamedOnStandardError) {
  std::vector<std::string> args;
  // The second folder is never created. It is a plain argument here, which the program must name
  // and not open.
  for (const std::string& a : GetParam().args) args.push_back(a == "SEQ" ? seq() : a == "SEQ2" ? seq() + "2" : a);
  const Outcome o = run(args);
  ASSERT_EQ(o.status, 0) << o.err;
  std::string note = GetParam().note;
  // A note names the second folder at most once, so a single replacement is enough.
  const std::size_t at = note.find("SEQ2");
  if (at != std::string::npos) note.replace(at, 4, seq() + "2");
  EXPECT_EQ(o.err, note);
  // The table's header, not the CSV's "model,": an argument with a pasted dash must not be taken
  // for --csv.
  EXPECT_EQ(o.out.rfind("model ", 0), 0u) << "the plain table";
}

// The dash is written as its UTF-8 bytes, and the literal is split before "csv" because a hex
// escape takes in as many hex digits as follow, and 'c' is one. In the last case all eleven places
// are filled with numbers and nothing may be reported.
INSTANTIATE_TEST_SUITE_P(
    Rules, ScoreUnusedArgumentTest,
    ::testing::Values(
        UnusedCase{"SecondFolder", {"1", "30", "SEQ", "SEQ2"},
                   "scenescore: note: argument 'SEQ2' not used (a number starts with a digit)\n"},
        UnusedCase{"PastedEnDash", {"1", "30", "SEQ", "\xE2\x80\x93" "csv"},
                   "scenescore: note: argument '\xE2\x80\x93" "csv' not used (a number starts with a digit; options "
                   "begin with two ASCII hyphens (--))\n"},
        UnusedCase{"TwelfthArgument", {"1", "30", "SEQ", "7", "6", "3", "10", "1", "1", "1", "1", "99"},
                   "scenescore: note: argument '99' not used (arguments after the eleventh are not read)\n"},
        UnusedCase{"EverythingUsed", {"1", "30", "SEQ", "7", "6", "3", "10", "1", "1", "1", "1"}, ""}),
    [](const ::testing::TestParamInfo<UnusedCase>& info) { return info.param.name; });

// Results that cannot be delivered end with the failure status and a line,
// not a silent success; the plot's folder is checked before the work.
struct LostOutputCase {
  // The shell line is part of the case because the fault lies in how the output is connected, not
  // in the arguments.
  std::string name;
  std::string shellLine;  // runs SCORE (the program with its arguments), its stderr to ERR
  std::string message;
};

void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.name; }

class ScoreLostOutputTest : public ScoreProgramTest, public ::testing::WithParamInterface<LostOutputCase> {};

TEST_P(ScoreLostOutputTest, FailsWithALine) {
  std::string line = GetParam().shellLine;
  const std::string score = shellQuoted(testkit::programPath("scenescore")) + " 1 30 " + shellQuoted(seq());
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"SCORE", score}, {"ERR", shellQuoted(dir_.file("err"))}}) {
    // Replaces until the key is gone, always searching from the front. The inserted text must
    // therefore not contain the key itself, or the loop would not end.
    for (std::size_t at; (at = line.find(key)) != std::string::npos;) line.replace(at, key.size(), value);
  }
  // PIPESTATUS[0] is the status of the first command in a pipeline; after "SCORE | true" the plain
  // status would be that of true. It exists in bash and not in every sh, hence the explicit bash.
  // The quoting keeps the outer shell from expanding it too early.
  const std::string command = "cd " + shellQuoted(work()) + " && bash -c " + shellQuoted(line + "; exit ${PIPESTATUS[0]}");
  const int raw = std::system(command.c_str());
  // system() returns a wait status, not an exit code, so it is checked for a normal exit and then
  // decoded.
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_EQ(fileText(dir_.file("err")), "scenescore: " + GetParam().message + "\n");
  EXPECT_TRUE(folderEmpty(work()));
}

// /dev/full accepts the open and fails on writing, and >&- starts the program with no standard
// output at all. With SIGPIPE ignored, which a child inherits, writing to a closed pipe returns an
// error instead of ending the program. The folder "nowhere" does not exist in the work folder.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ScoreLostOutputTest,
    ::testing::Values(
        LostOutputCase{"FullDisk", "SCORE >/dev/full 2>ERR", "standard output: No space left on device"},
        LostOutputCase{"ClosedStandardOutput", "SCORE >&- 2>ERR", "standard output: Bad file descriptor"},
        LostOutputCase{"ReaderGoneWithSigpipeIgnored", "trap '' PIPE; SCORE 2>ERR | true",
                       "standard output: Broken pipe"},
        LostOutputCase{"PlotInAMissingFolder", "SCORE --sweep --plot nowhere/p.png 2>ERR >/dev/null",
                       "nowhere/p.png: cannot write the plot: No such file or directory"}),
    [](const ::testing::TestParamInfo<LostOutputCase>& info) { return info.param.name; });

// The largest numbers the workbench reads: nothing is ever segmented, and
// that is said.
TEST_F(ScoreProgramTest, LargestEndFrameIsNoted) {
  // 2147483647 is the largest 32-bit int, far beyond the 40 frames, so learning never ends within
  // the sequence. All counted frames, 31 to 40, fall under the note, and the number must be
  // printed back without having overflowed.
  const Outcome o = run({"2147483647", "2147483647", seq(), "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err,
            "scenescore: note: frames 31 to 40 are counted before the models segment (endcapture = 2147483647); the "
            "workbench's raw masks are all foreground and its cleaned masks empty there\n");
}

// On a narrow terminal the bar stays on its line; stopped by SIGTERM, the
// program takes its bar off the screen.
TEST_F(ScoreProgramTest, ProgressBarFitsTheTerminalAndGoesWhenStopped) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::string program = shellQuoted(testkit::programPath("scenescore")) + " 1 30 " + shellQuoted(seq());
  // stty sets the width of the terminal that script(1) made, so it has to run inside the command
  // and before the program.
  const std::string narrow = "stty cols 24; " + program + " >/dev/null";
  ASSERT_EQ(std::system(("script -qec " + shellQuoted(narrow) + " /dev/null >" + shellQuoted(dir_.file("tty"))).c_str()), 0);
  const std::string tty = fileText(dir_.file("tty"));
  ASSERT_NE(tty.find("frames"), std::string::npos) << tty;
  std::size_t start = 0;
  // Walks through the pieces between carriage returns and newlines, since the bar redraws its line
  // after a '\r'. The second half of the condition lets a last piece without an ending be checked
  // too. After it start is past the end and the loop stops.
  for (std::size_t end; (end = tty.find_first_of("\r\n", start)) != std::string::npos || start < tty.size();
       start = end + 1) {
    if (end == std::string::npos) end = tty.size();
    std::string piece = tty.substr(start, end - start);
    const std::size_t escape = piece.find("\033[K");
    // The escape that clears the line is three bytes long and takes no room on the screen, so it
    // is removed before measuring.
    if (escape != std::string::npos) piece.erase(escape, 3);
    // At most 23 characters: one more would fill the last column of a terminal 24 wide.
    EXPECT_LT(piece.size(), 24u) << "[" << piece << "]";
  }

  // A longer sequence, so that the signal comes while the bar is shown.
  clipgen::ClipSettings s = sequenceSettings();
  // Larger pictures and ten times the frames keep the program busy long enough for the signal to
  // arrive in the middle.
  s.width = 320;
  s.height = 240;
  s.frames = 400;
  std::string error;
  ASSERT_TRUE(clipgen::writeSequence(dir_.file("long"), s, error)) << error;
  // The signal is sent once the bar is on the terminal (script(1) copies
  // the terminal into the file as it goes), however slowly the program
  // starts (a sanitizer build takes seconds). Some shells (dash, which
  // script(1) runs when SHELL is unset) report the job's death on their
  // stderr, the terminal here; that line is not the program's.
  const std::string ttyFile = shellQuoted(dir_.file("tty"));
  // Starts the program in the background and looks for the bar up to 600 times, 0.05 seconds
  // apart, which is about 30 seconds besides the time grep takes. Then it sends SIGTERM to that
  // process ($!) and prints what wait returns. The echo comes last, so the command as a whole
  // succeeds although the program was killed.
  const std::string stopped = "stty cols 80; " + shellQuoted(testkit::programPath("scenescore")) + " 1 30 " +
                              shellQuoted(dir_.file("long")) +
                              " >/dev/null & for i in $(seq 1 600); do grep -q frames " + ttyFile +
                              " && break; sleep 0.05; done; kill -TERM $!; wait $! 2>/dev/null; echo \" status $?\"";
  // The redirection empties the file before the command starts, so the loop cannot find the bar of
  // the narrow run that was in it.
  ASSERT_EQ(std::system(("script -qec " + shellQuoted(stopped) + " /dev/null >" + shellQuoted(dir_.file("tty"))).c_str()), 0);
  const std::string text = fileText(dir_.file("tty"));
  // A shell reports death by a signal as 128 plus its number: 128 + 15 for SIGTERM. The program
  // must thus still end by the signal after clearing its line.
  ASSERT_NE(text.find(" status 143"), std::string::npos) << text;
  const std::string beforeStatus = text.substr(0, text.find(" status 143"));
  ASSERT_NE(beforeStatus.find("frames"), std::string::npos) << "the bar was shown";
  // From the last carriage return on there may be nothing but the clearing escape; a bar drawn
  // again after it would show up here.
  EXPECT_EQ(beforeStatus.substr(beforeStatus.rfind('\r')), "\r\033[K") << "the bar is cleared last";
}

}  // namespace
