// The real scenescore binary on a whole benchmark tree that the test writes
// with makeclip's scenes: its rows against single-sequence runs and against
// means computed here, any number of workers, saved masks scored back,
// another method's masks, and bad trees with and without --skip-bad.

#include "clipgen/clipgen.hpp"
#include "scenescore_run.hpp"
#include "testkit/images.hpp"
#include "testkit/pictures.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using scenescore_test::Outcome;
using scenescore_test::runScore;

// getline yields no field after a final separator, so that empty field is added by hand: "a,b,"
// gives three fields. An empty line gives none.
std::vector<std::string> split(const std::string& line, char by) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, by)) fields.push_back(field);
  if (!line.empty() && line.back() == by) fields.push_back("");
  return fields;
}

// A CSV row of the benchmark's output, by its column names.
using CsvRow = std::map<std::string, std::string>;

// The first line that is neither blank nor a # comment supplies the column names. Quoting is not
// handled, so a comma inside a value would shift the fields after it. A row that is too short
// lacks its last columns, and at() on them throws.
std::vector<CsvRow> csvRows(const std::string& csv) {
  std::vector<CsvRow> rows;
  std::istringstream lines(csv);
  std::string line;
  std::vector<std::string> names;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = split(line, ',');
    if (names.empty()) {
      names = fields;
      continue;
    }
    CsvRow row;
    for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i) row[names[i]] = fields[i];
    rows.push_back(row);
  }
  return rows;
}

// The rows without the timing, which differs from run to run.
std::string withoutTimes(const std::vector<CsvRow>& rows) {
  std::string text;
  // The loop copies each row, so erasing the time leaves the caller's rows whole. A map walks its
  // keys in sorted order, which gives equal rows equal text.
  for (CsvRow row : rows) {
    row.erase("ms_per_frame");
    for (const auto& [name, value] : row) text += name + "=" + value + " ";
    text += "\n";
  }
  return text;
}

// Blank category and video are matched too, not ignored: an overall row is found because both its
// columns are empty. The result points into `rows` and lasts as long as that vector is unchanged;
// it is null when nothing matches.
const CsvRow* findRow(const std::vector<CsvRow>& rows, const std::string& level, const std::string& model,
                      const std::string& category = "", const std::string& video = "") {
  for (const CsvRow& r : rows) {
    if (r.at("level") == level && r.at("model") == model && r.at("category") == category && r.at("video") == video) {
      return &r;
    }
  }
  return nullptr;
}

// The order is that of figuresFromCounts and of the fields after the model's name in a single
// run's CSV, so one index serves all three.
const char* const kFigureColumns[] = {"recall", "specificity", "fpr", "fnr", "pwc", "precision", "f_measure"};
// The mask folders and the sweep's columns below are listed in this order. The first four are the
// swept models, the last two the references.
const char* const kModels[] = {"average raw", "average cleaned", "codebook raw", "codebook cleaned", "MOG2", "KNN"};

// The seven figures of counts, written out as the benchmark defines them.
std::vector<double> figuresFromCounts(double tp, double fp, double fn, double tn) {
  // Counts come in as doubles, so the ratios do not truncate. With tp 2, fp 2, fn 0 and tn 6,
  // recall is 1, precision 0.5, F 1 / 1.5 and the percentage wrong 100 * 2 / 10 = 20.
  const double nan = std::nan("");
  // A zero denominator means that the figure has no value, which NaN carries on through the
  // F-measure and the means.
  auto ratio = [&](double a, double b) { return b == 0 ? nan : a / b; };
  const double recall = ratio(tp, tp + fn), precision = ratio(tp, tp + fp);
  const double f = std::isnan(recall) || std::isnan(precision) ? nan
                   : recall + precision == 0             ? 0.0
                                                         : 2 * precision * recall / (precision + recall);
  return {recall, ratio(tn, tn + fp), ratio(fp, fp + tn), ratio(fn, tp + fn), 100 * ratio(fn + fp, tp + fn + fp + tn),
          precision, f};
}

// Undefined figures lower neither the sum nor the count: 0.4, NaN and 0.8 average to 0.6. If no
// value is defined, the mean is NaN as well.
double meanOfDefined(const std::vector<double>& values) {
  double sum = 0;
  int n = 0;
  for (double v : values) {
    if (!std::isnan(v)) {
      sum += v;
      ++n;
    }
  }
  return n == 0 ? std::nan("") : sum / n;
}

::testing::AssertionResult printedAs(double expected, const std::string& printed) {
  // The tolerance allows for the six printed decimals. A printed "nan" where a number is expected
  // fails, because comparisons with NaN are false.
  if (std::isnan(expected) ? printed == "nan" : std::fabs(std::stod(printed) - expected) <= 1e-6) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected " << expected << ", printed " << printed;
}

// One video of the test tree, from which the expected counts, ranges and paths are worked out.
struct VideoSpec {
  std::string category;
  std::string name;
  int seed;
  int frames;
  std::string range;  // temporalROI.txt, empty: makeclip's
  bool roi;
};

// Two categories, the second with three videos; one video with an ROI.bmp,
// one whose counted frames begin later than makeclip's.
const VideoSpec kTree[] = {
    {"baseline", "highway", 3, 40, "", false},
    {"baseline", "office", 4, 44, "35 44", true},
    {"shadow", "cubicle", 5, 40, "", false},
    {"shadow", "peds", 6, 36, "", false},
    {"shadow", "square", 7, 38, "", false},
};

// Small frames keep the many runs of the binary quick. The size messages expected further down
// spell out 64x48 and must change with these.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The ASSERT macros need a void function, and a failure returns from this helper alone, not from
// its caller.
void writeTree(const std::string& root) {
  for (const VideoSpec& v : kTree) {
    clipgen::ClipSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.frames = v.frames;
    s.seed = v.seed;
    s.objects = 2;
    s.firstEntry = 20;
    const std::string dir = root + "/" + v.category + "/" + v.name;
    std::string error;
    ASSERT_TRUE(clipgen::writeSequence(dir, s, error)) << error;
    // This has to follow writeSequence, so that the range replaces the one in the generated
    // sequence.
    if (!v.range.empty()) std::ofstream(dir + "/temporalROI.txt") << v.range << "\n";
    if (v.roi) {
      cv::Mat roi = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
      // Columns 8 to 47 count, over the full height; the rest stays 0 and is left out of the
      // scores.
      roi(cv::Rect(8, 0, 40, kHeight)).setTo(255);
      ASSERT_TRUE(cv::imwrite(dir + "/ROI.bmp", roi));
    }
  }
}

// The tree is generated once per suite and copied afresh for each test, so a test may damage its
// copy without touching the next one's. The parameterised suites below inherit this set-up and run
// it for themselves.
class DatasetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new testkit::TempDir;
    writeTree(source_->file("tree"));
  }
  static void TearDownTestSuite() {
    // The pointer is cleared because the derived suites share this static member and each fills it
    // again.
    delete source_;
    source_ = nullptr;
  }
  // The temporary folder belongs to the test object, so the copy goes away with it.
  void SetUp() override { fs::copy(source_->file("tree"), tree(), fs::copy_options::recursive); }
  std::string tree() const { return dir_.file("tree"); }
  std::string video(const VideoSpec& v) const { return tree() + "/" + v.category + "/" + v.name; }
  Outcome run(const std::vector<std::string>& args) const { return runScore(args, dir_.path()); }

  static testkit::TempDir* source_;
  testkit::TempDir dir_;
};

testkit::TempDir* DatasetTest::source_ = nullptr;

// Checks the rows from the bottom up: video rows against single runs, then category, overall and
// summed rows against figures recomputed from the printed counts, and last the whole output
// against a run with four workers.
TEST_F(DatasetTest, VideoRowsAreSingleRunsAndTheMeansAreTheBenchmarks) {
  const Outcome o = run({"--dataset", tree(), "--csv", "--jobs", "1"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<CsvRow> rows = csvRows(o.out);
  // Six models, each with 5 video rows, 2 category rows, an overall and a summed row: 6 * 9 = 54.
  ASSERT_EQ(rows.size(), std::size(kModels) * (std::size(kTree) + 2 + 2));
  // The counted frames are 10 for highway, 10 for office (35 to 44), 10 for cubicle, 6 for peds
  // and 8 for square, 44 in all.
  EXPECT_NE(o.out.find("# scenescore --dataset " + tree() + ": 5 videos in 2 categories, 44 counted frames\n"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("# learning: the workbench's frames 1 to 29 (pictures 2 to 30)"), std::string::npos);

  // Every video row as a run on that video alone gives it.
  for (const VideoSpec& v : kTree) {
    // The two numbers are the first learning frame and the one after the last, so 1 and 30 learn
    // frames 1 to 29 as the benchmark run does.
    const Outcome single = run({"1", "30", video(v), "--csv"});
    ASSERT_EQ(single.status, 0) << single.err;
    std::istringstream lines(single.out);
    std::string line;
    // Drops the line of column names.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      const std::vector<std::string> fields = split(line, ',');
      const CsvRow* row = findRow(rows, "video", fields[0], v.category, v.name);
      ASSERT_NE(row, nullptr) << fields[0] << " " << v.name;
      for (std::size_t f = 0; f < std::size(kFigureColumns); ++f) {
        // The texts are compared, not the numbers, so the two runs must agree in every printed
        // digit.
        EXPECT_EQ(row->at(kFigureColumns[f]), fields[f + 1]) << v.name << " " << fields[0] << " " << kFigureColumns[f];
      }
    }
  }

  // Category rows: the mean of the videos' figures; overall: the mean of the
  // categories'; summed: the figures of all the counts.
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    // Per category, one vector of seven figures for each video.
    std::map<std::string, std::vector<std::vector<double>>> perCategory;
    double all[4] = {0, 0, 0, 0};
    for (const VideoSpec& v : kTree) {
      // The figures are recomputed from the counts, which are whole numbers, so no rounding of
      // printed figures enters the means.
      const CsvRow& r = *findRow(rows, "video", model, v.category, v.name);
      const double c[4] = {std::stod(r.at("tp")), std::stod(r.at("fp")), std::stod(r.at("fn")), std::stod(r.at("tn"))};
      perCategory[v.category].push_back(figuresFromCounts(c[0], c[1], c[2], c[3]));
      for (int i = 0; i < 4; ++i) all[i] += c[i];
    }
    std::vector<std::vector<double>> categoryMeans;
    for (const auto& [category, videos] : perCategory) {
      const CsvRow* row = findRow(rows, "category", model, category);
      ASSERT_NE(row, nullptr) << category;
      std::vector<double> means;
      for (std::size_t f = 0; f < std::size(kFigureColumns); ++f) {
        std::vector<double> values;
        for (const std::vector<double>& figures : videos) values.push_back(figures[f]);
        means.push_back(meanOfDefined(values));
        EXPECT_TRUE(printedAs(means.back(), row->at(kFigureColumns[f]))) << category << " " << kFigureColumns[f];
      }
      // The overall row weighs categories equally, whatever their number of videos. With videos at
      // 0.6 and 0.8 against 0.1, 0.2 and 0.3, the category means are 0.7 and 0.2 and the overall
      // figure 0.45, where a mean over the five videos would give 0.4.
      categoryMeans.push_back(means);
    }
    const CsvRow* overall = findRow(rows, "overall", model);
    const CsvRow* summed = findRow(rows, "summed", model);
    ASSERT_NE(overall, nullptr);
    ASSERT_NE(summed, nullptr);
    // Adding the counts first lets videos with more counted pixels weigh more, so this row
    // generally differs from the overall one.
    const std::vector<double> fromSums = figuresFromCounts(all[0], all[1], all[2], all[3]);
    for (std::size_t f = 0; f < std::size(kFigureColumns); ++f) {
      std::vector<double> values;
      for (const std::vector<double>& c : categoryMeans) values.push_back(c[f]);
      EXPECT_TRUE(printedAs(meanOfDefined(values), overall->at(kFigureColumns[f]))) << kFigureColumns[f];
      EXPECT_TRUE(printedAs(fromSums[f], summed->at(kFigureColumns[f]))) << kFigureColumns[f];
    }
  }

  // Four workers give the same rows, bit for bit.
  const Outcome four = run({"--dataset", tree(), "--csv", "--jobs", "4"});
  ASSERT_EQ(four.status, 0) << four.err;
  // The timing has to go before the comparison, as it would differ even between two equal runs.
  EXPECT_EQ(withoutTimes(csvRows(four.out)), withoutTimes(rows));
}

// The table: per model its category rows, the overall and the summed row;
// --videos adds the video rows.
TEST_F(DatasetTest, TableHasTheRowsOfEveryModel) {
  for (bool videos : {false, true}) {
    std::vector<std::string> args = {"--dataset", tree()};
    if (videos) args.push_back("--videos");
    const Outcome o = run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    std::istringstream lines(o.out);
    std::string line;
    // Lines count as header until one starts with "model "; that line and all after it count as
    // rows.
    int header = 0, rows = 0;
    while (std::getline(lines, line)) (line.rfind("model ", 0) == 0 || rows > 0 ? rows : header)++;
    EXPECT_EQ(header, 4) << o.out;
    // The 1 is the line of column names. Each model has 2 category rows, an overall and a summed
    // row, plus 5 video rows on request: 25 lines or 55.
    EXPECT_EQ(rows, 1 + 6 * (4 + (videos ? 5 : 0))) << o.out;
    // The leading line break ties the match to the start of a row.
    EXPECT_NE(o.out.find("\nKNN              overall (mean of categories)"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("shadow/peds") != std::string::npos, videos);
  }
}

// --learn N: in every video the N frames before its own first counted
// frame, as absolute numbers that say the same score it.
TEST_F(DatasetTest, LearningLengthIsRelativeToEachVideosFirstCountedFrame) {
  const Outcome o = run({"--dataset", tree(), "--learn", "12", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<CsvRow> rows = csvRows(o.out);
  // office counts from picture 35 (frame 34): it learns frames 22 to 33.
  for (const auto& [v, numbers] : {std::pair<VideoSpec, std::vector<std::string>>{kTree[0], {"18", "30"}},
                                   {kTree[1], {"22", "34"}}}) {
    // highway counts from frame 30, so 12 frames of learning start at 18; office counts from frame
    // 34 and starts at 22. The second number is the first counted frame itself.
    const Outcome single = run({numbers[0], numbers[1], video(v), "--csv"});
    ASSERT_EQ(single.status, 0) << single.err;
    // Splitting runs on past the end of the row, which does no harm here: field 0 is the model, 1
    // to 7 are the figures, and the F-measure in field 7 still has a comma after it.
    const std::vector<std::string> codebook = split(single.out.substr(single.out.find("\ncodebook raw,") + 1), ',');
    EXPECT_EQ(findRow(rows, "video", "codebook raw", v.category, v.name)->at("f_measure"), codebook[7]) << v.name;
  }
}

// A round trip: the masks written by one run are handed back as six other methods, and each must
// get the row of the model that made it.
TEST_F(DatasetTest, SavedMasksScoreBackToTheirRows) {
  const std::string masks = dir_.file("masks");
  const Outcome saved = run({"--dataset", tree(), "--csv", "--save-masks", masks});
  ASSERT_EQ(saved.status, 0) << saved.err;
  std::vector<std::string> args = {"--dataset", tree(), "--csv"};
  for (const char* folder : {"average-raw", "average-cleaned", "codebook-raw", "codebook-cleaned", "MOG2", "KNN"}) {
    args.push_back("--results");
    args.push_back(masks + "/" + folder);
  }
  for (const VideoSpec& v : kTree) {
    const std::string folder = masks + "/MOG2/" + v.category + "/" + v.name;
    // A mask is expected for every picture of the video, including those before the counted range.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), v.frames) << folder;
  }
  // peds has 36 pictures, so this is its last mask.
  const cv::Mat mog2 = cv::imread(masks + "/MOG2/shadow/peds/bin000036.png", cv::IMREAD_UNCHANGED);
  // countNonZero takes a single channel, so the type is settled first.
  ASSERT_EQ(mog2.type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero((mog2 != 0) & (mog2 != 255)), 0) << "only 0 and 255 are written";

  const Outcome back = run(args);
  ASSERT_EQ(back.status, 0) << back.err;
  const std::vector<CsvRow> rows = csvRows(back.out);
  // A folder named like a model's row gives its row the folder as given.
  const std::string folders[] = {"average-raw", "average-cleaned", "codebook-raw", "codebook-cleaned",
                                 masks + "/MOG2", masks + "/KNN"};
  int compared = 0;
  for (const CsvRow& r : rows) {
    for (std::size_t m = 0; m < std::size(kModels); ++m) {
      // The output also holds the rows of the six folders, which are passed over here and looked
      // up by name below.
      if (r.at("model") != kModels[m]) continue;
      const CsvRow* scoredBack = findRow(rows, r.at("level"), folders[m], r.at("category"), r.at("video"));
      ASSERT_NE(scoredBack, nullptr);
      for (const char* column : {"recall", "specificity", "fpr", "fnr", "pwc", "precision", "f_measure", "tp", "fp",
                                 "fn", "tn"}) {
        EXPECT_EQ(scoredBack->at(column), r.at(column)) << kModels[m] << " " << r.at("video") << " " << column;
      }
      ++compared;
    }
  }
  // Shows that the loop met all 54 model rows; without this, an output with no matching rows would
  // pass.
  EXPECT_EQ(compared, 6 * (5 + 2 + 2));
}

// A method whose masks are 255 exactly on the truth's motion and 254
// elsewhere: 254 is background, so it scores perfectly, its counts those of
// the truth; the same masks for one sequence in DIR/bin%06d.png.
TEST_F(DatasetTest, ResultsFolderScoresItsKnownConfusion) {
  // The last part of this path becomes the model's name in the output, hence the search for
  // "method" below.
  const std::string method = dir_.file("method");
  long long motion = 0, background = 0;
  for (const VideoSpec& v : kTree) {
    const std::string out = method + "/" + v.category + "/" + v.name;
    fs::create_directories(out);
    // The generated videos count from picture 31 to their end; office overrides this with 35 to
    // 44.
    int first = 31, last = v.frames;
    if (!v.range.empty()) std::istringstream(v.range) >> first >> last;
    const cv::Mat roi = v.roi ? cv::imread(video(v) + "/ROI.bmp", cv::IMREAD_GRAYSCALE) : cv::Mat();
    for (int n = 1; n <= v.frames; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "/bin%06d.png", n);
      // Exchanges "bin" for "gt" after the slash: "/bin000031.png" becomes "/gt000031.png".
      const cv::Mat truth = cv::imread(video(v) + "/groundtruth" + std::string(name).replace(1, 3, "gt"),
                                       cv::IMREAD_GRAYSCALE);
      cv::Mat mask(truth.size(), CV_8UC1, cv::Scalar(254));
      mask.setTo(255, truth == 255);
      ASSERT_TRUE(cv::imwrite(out + name, mask));
      // Masks are written for all pictures, but the expected counts take in the counted range
      // alone.
      if (n < first || n > last) continue;
      // Comparisons give masks of 0 and 255, so a region of the same two values can be combined
      // with them bit by bit; without a region, all 255 lets everything through.
      const cv::Mat counted = roi.empty() ? cv::Mat(truth.size(), CV_8UC1, cv::Scalar(255)) : roi;
      motion += cv::countNonZero((truth == 255) & counted);
      // Shadow, 50, belongs to the background. Pixels of any other value than 0, 50 and 255 enter
      // neither sum.
      background += cv::countNonZero(((truth == 0) | (truth == 50)) & counted);
    }
  }
  const Outcome o = run({"--dataset", tree(), "--csv", "--results", method});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<CsvRow> rows = csvRows(o.out);
  const CsvRow* summed = findRow(rows, "summed", "method");
  ASSERT_NE(summed, nullptr) << o.out;
  EXPECT_EQ(summed->at("tp"), std::to_string(motion));
  EXPECT_EQ(summed->at("fp"), "0");
  EXPECT_EQ(summed->at("fn"), "0");
  EXPECT_EQ(summed->at("tn"), std::to_string(background));
  EXPECT_EQ(summed->at("f_measure"), "1.000000");

  const Outcome single = run({"1", "30", video(kTree[2]), "--csv", "--results", method + "/shadow/cubicle"});
  ASSERT_EQ(single.status, 0) << single.err;
  // For one sequence the row is again named after the folder. The seven figures are recall,
  // specificity, both error rates, percentage wrong, precision and F-measure.
  EXPECT_NE(single.out.find("\ncubicle,1.000000,1.000000,0.000000,0.000000,0.000000,1.000000,1.000000,nan\n"),
            std::string::npos)
      << single.out;
}

// Bad input: one line naming the video and the file, status 2, nothing on
// stdout and no plot; with --skip-bad the video is named on stderr and in
// the header and the rest is scored.
struct BadTreeCase {
  std::string name;
  std::function<void(const std::string& tree)> damage;
  // The text is joined straight to the tree's path, so it begins with a slash, or with a colon
  // when it concerns the root itself.
  std::string message;    // after "scenescore: TREE/"
  int videosLeft;         // with --skip-bad; 0: the run fails all the same
};

void PrintTo(const BadTreeCase& c, std::ostream* os) { *os << c.name; }

// DatasetTest is already a gtest fixture, so the parameter comes in through the interface class;
// TestWithParam would bring in a second Test base.
class BadTreeTest : public DatasetTest, public ::testing::WithParamInterface<BadTreeCase> {};

TEST_P(BadTreeTest, StopsOrSkips) {
  GetParam().damage(tree());
  const std::string plot = dir_.file("p.png");
  const Outcome stopped = run({"--dataset", tree(), "--plot", plot});
  EXPECT_EQ(stopped.status, 2);
  EXPECT_EQ(stopped.out, "");
  // Comparing the whole of stderr also shows that no second message follows the first.
  EXPECT_EQ(stopped.err, "scenescore: " + tree() + GetParam().message + "\n");
  EXPECT_FALSE(fs::exists(plot));

  // The plot's path is used again. The first run was seen to leave nothing there, so a file found
  // afterwards comes from this run.
  const Outcome skipped = run({"--dataset", tree(), "--skip-bad", "--csv", "--plot", plot});
  if (GetParam().videosLeft == 0) {
    EXPECT_EQ(skipped.status, 2);
    EXPECT_EQ(skipped.out, "");
    EXPECT_FALSE(fs::exists(plot));
    return;
  }
  ASSERT_EQ(skipped.status, 0) << skipped.err;
  // A search instead of an equality, since stderr may name further videos, as when a whole
  // category is bad.
  EXPECT_NE(skipped.err.find("scenescore: skipped: " + tree() + GetParam().message + "\n"), std::string::npos)
      << skipped.err;
  EXPECT_NE(skipped.out.find("# skipped (left out of the means): "), std::string::npos);
  int videoRows = 0;
  // Each scored video has one KNN row, so counting those counts the videos.
  for (const CsvRow& r : csvRows(skipped.out)) videoRows += r.at("level") == "video" && r.at("model") == "KNN";
  EXPECT_EQ(videoRows, GetParam().videosLeft);
  EXPECT_TRUE(fs::exists(plot));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, BadTreeTest,
    ::testing::Values(
        BadTreeCase{"EmptyRoot",
                    [](const std::string& t) {
                      // The root itself must exist again, so that the case is an empty tree and
                      // not a missing one.
                      fs::remove_all(t);
                      fs::create_directory(t);
                    },
                    ": no videos (a video is a folder ROOT/CATEGORY/VIDEO holding input/)", 0},
        BadTreeCase{"VideoWithoutTruth", [](const std::string& t) { fs::remove_all(t + "/baseline/office/groundtruth"); },
                    "/baseline/office/groundtruth: no such folder", 4},
        BadTreeCase{"BadRangeDeepInTheTree",
                    [](const std::string& t) { std::ofstream(t + "/shadow/square/temporalROI.txt") << "31\n"; },
                    "/shadow/square/temporalROI.txt: malformed, expected two frame numbers (first and last counted "
                    "frame)",
                    4},
        BadTreeCase{"BadTruthFrameFoundWhileScoring",
                    [](const std::string& t) {
                      // Picture 33 lies in cubicle's counted range of 31 to 40, and the folder
                      // looks complete until that picture is read.
                      std::ofstream(t + "/shadow/cubicle/groundtruth/gt000033.png") << "not a picture";
                    },
                    "/shadow/cubicle/groundtruth/gt000033.png: cannot be read as a picture", 4},
        BadTreeCase{"EveryVideoOfACategoryBad",
                    [](const std::string& t) {
                      // office is damaged first, yet the message must name highway: the report
                      // follows the order of the videos. The three shadow videos remain.
                      fs::remove_all(t + "/baseline/office/groundtruth");
                      fs::remove_all(t + "/baseline/highway/groundtruth");
                    },
                    "/baseline/highway/groundtruth: no such folder", 3}),
    [](const ::testing::TestParamInfo<BadTreeCase>& info) { return info.param.name; });

// Another method's masks that are missing or of another size are bad input.
struct BadMaskCase {
  std::string name;
  std::function<void(const std::string& masks)> damage;
  std::string message;  // after "scenescore: MASKS/"
};

void PrintTo(const BadMaskCase& c, std::ostream* os) { *os << c.name; }

class BadMaskTest : public DatasetTest, public ::testing::WithParamInterface<BadMaskCase> {};

TEST_P(BadMaskTest, IsRefused) {
  const std::string masks = dir_.file("masks");
  // An undamaged set from a real run comes first, so that the single change made next is the cause
  // of the refusal.
  ASSERT_EQ(run({"--dataset", tree(), "--save-masks", masks}).status, 0);
  GetParam().damage(masks + "/KNN");
  const Outcome o = run({"--dataset", tree(), "--results", masks + "/KNN"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  // A message that starts with a colon is about the masks' folder itself and takes no slash; the
  // others go on with a path inside it.
  EXPECT_EQ(o.err, "scenescore: " + masks + "/KNN" + (GetParam().message[0] == ':' ? "" : "/") + GetParam().message + "\n");
}

// The damaged pictures lie in counted ranges, 33 in peds's 31 to 36 and 40 in office's 35 to 44,
// so scoring needs them.
INSTANTIATE_TEST_SUITE_P(
    Masks, BadMaskTest,
    ::testing::Values(
        BadMaskCase{"Missing", [](const std::string& m) { fs::remove(m + "/shadow/peds/bin000033.png"); },
                    "shadow/peds/bin000033.png: missing"},
        BadMaskCase{"OtherSize",
                    [](const std::string& m) {
                      // Half of 64 gives the 32x48 of the message; the height is left right so
                      // that the width alone is wrong.
                      cv::imwrite(m + "/baseline/office/bin000040.png", cv::Mat::zeros(kHeight, kWidth / 2, CV_8UC1));
                    },
                    "baseline/office/bin000040.png: size 32x48 differs from the frames' 64x48"},
        // A few hundred bytes whose header claims a huge picture: refused
        // from the header, before a decoder allocates the claim.
        BadMaskCase{"ClaimsAHugeSize",
                    [](const std::string& m) {
                      testkit::writePictureClaiming(m + "/baseline/office/bin000040.png", cv::Size(30000, 30000));
                    },
                    "baseline/office/bin000040.png: size 30000x30000 differs from the frames' 64x48"},
        BadMaskCase{"NoFolder", [](const std::string& m) { fs::remove_all(m); }, ": no such folder"}),
    [](const ::testing::TestParamInfo<BadMaskCase>& info) { return info.param.name; });

// The sweep on a benchmark: its values, the overall figures, the references
// kept in CSV, the plot written.
TEST_F(DatasetTest, SweepOverTheBenchmark) {
  const std::string plot = dir_.file("sweep.png");
  const Outcome o = run({"--dataset", tree(), "--sweep", "--range", "2:8:3", "--plot", plot, "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> data;
  std::istringstream lines(o.out);
  std::string line;
  while (std::getline(lines, line)) {
    // On an empty line line[0] is the terminating null, so a blank line would count as data and
    // upset the size check below.
    if (line[0] != '#') data.push_back(line);
  }
  // The range 2:8:3 gives the values 2, 5 and 8, which with the line of names makes four.
  ASSERT_EQ(data.size(), 4u) << o.out;
  EXPECT_EQ(data[0], "value,average raw,average cleaned,codebook raw,codebook cleaned,MOG2,KNN");
  EXPECT_EQ(data[1].substr(0, 2), "2,");
  EXPECT_EQ(data[3].substr(0, 2), "8,");
  // Field 0 is the value and 1 to 4 are the swept models, so field 5 is MOG2, which must not
  // change between the values 2 and 8.
  EXPECT_EQ(split(data[1], ',')[5], split(data[3], ',')[5]) << "a reference is one figure";
  // imread returns an empty picture for a file that is absent or unreadable, so this covers both.
  EXPECT_FALSE(cv::imread(plot).empty());

  // The value of the table's numbers gives the table's overall figure.
  const Outcome table = run({"--dataset", tree(), "--csv", "1", "30", "5", "6", "5", "5", "5", "5", "5", "5"});
  ASSERT_EQ(table.status, 0) << table.err;
  const std::vector<CsvRow> rows = csvRows(table.out);
  const std::vector<std::string> atFive = split(data[2], ',');
  EXPECT_EQ(atFive[0], "5");
  // Stops at four because the last two models are not swept. Field 0 holds the value, so model m
  // is in field m + 1.
  for (std::size_t m = 0; m < 4; ++m) {
    EXPECT_TRUE(printedAs(std::stod(findRow(rows, "overall", kModels[m])->at("f_measure")), atFive[m + 1]))
        << kModels[m];
  }
}

}  // namespace
