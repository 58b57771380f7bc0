// The huepatch driver with picture files written by the test and a scripted
// screen: console text, exit status, windows and the images shown.

#include "huepatch/hue_histogram.hpp"
#include "huepatch/hue_patch.hpp"
#include "huepatch/patch_projection.hpp"
#include "reference/library_reference.hpp"

#include "testkit/images.hpp"
#include "testkit/scripted_screen.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The exact usage text, compared character for character with the console. The expected outputs
// add it after a wrong argument count or a bad patch_type, but not after a picture that cannot be
// read.
const std::string kUsage =
    "\nCall is:\n  huepatch modelImage testImage patch_type\n"
    "     patch_type takes on the following methods of matching:\n"
    "        0 Correlation, 1 ChiSqr, 2 Intersect, 3 Bhattacharyya\n"
    "     Projection is done using cvCalcBackProject()\n\n";

// In the order the driver must create them, since the list is compared with screen.created()
// element by element.
const std::vector<std::string> kWindows = {"Model Image", "Model H-S Histogram", "Test Image", "Test H-S Histogram",
                                           "Back Projection"};

// Expected images are computed from the pictures in memory while the driver reads the files. A
// test that changes model or test must therefore also write it before calling run(). PNG is
// lossless, so the two can be compared without a tolerance.
class HuePatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    model = testkit::colourfulPicture({70, 64}, 1);
    test = testkit::colourfulPicture({100, 75}, 2);
    writeModel(model);
    writeTest(test);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the driver runs.
    std::ofstream(dir.file("text.png")) << "not a picture\n";
    testkit::writeOversizedPng(dir.file("huge.png"));
  }
  void writeModel(const cv::Mat& m) { testkit::writePicture(dir.file("model.png"), m); }
  void writeTest(const cv::Mat& t) { testkit::writePicture(dir.file("test.png"), t); }

  // "M" and "T" stand for the model and test files, "G" for a text file
  // named like a picture, "H" for a picture whose header claims a size the
  // library refuses to read.
  std::string path(const std::string& key) const {
    if (key == "M") return dir.file("model.png");
    if (key == "T") return dir.file("test.png");
    if (key == "G") return dir.file("text.png");
    if (key == "H") return dir.file("huge.png");
    // Other arguments pass through as they stand, such as "2" or "missing.png".
    return key;
  }
  // Calls the driver inside the test process. args is a copy, so keys can be replaced by paths in
  // place. A second run in the same test uses the same screen and console objects.
  int run(std::vector<std::string> args) {
    for (std::string& a : args) a = path(a);
    return huepatch::runHuePatch(args, screen, console);
  }

  // Gives an image only if exactly one was shown under the title; none or several come back as an
  // empty Mat. That Mat is static because the caller receives a reference to it.
  const cv::Mat& shown(const std::string& title) const {
    static const cv::Mat kNone;
    const auto& images = screen.shown(title);
    return images.size() == 1 ? images[0] : kNone;
  }

  // The non-zero count the library's routine gives for the files' pictures.
  int libraryCount(int method) const {
    // The 61 x 61 patch and the factor 1.0 have to be those the driver works with, or the count
    // would not match the one it prints.
    const cv::Mat result = huepatch_reference::libraryPatchProjection(
        huepatch::hueSatPlanes(model), huepatch::hueSatPlanes(test), {61, 61}, method, 1.0);
    return cv::countNonZero(result);
  }

  testkit::TempDir dir;
  cv::Mat model, test;
  testkit::ScriptedScreen screen{{'q'}};
  suite::RecordingConsole console;
};

struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string text;  // "COUNT" stands for "ftmp count = N\n" with the library's N
  // Read only when text contains "COUNT". It repeats the number the driver gets from args, such as
  // 3 for "  +3xyz".
  int method = 0;    // the method behind COUNT
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the struct's raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class HuePatchArguments : public HuePatchRun, public ::testing::WithParamInterface<ArgumentCase> {};

// Paths in the temporary directory and the library's count are known only at run time, so the
// expected text is completed here before the comparison.
TEST_P(HuePatchArguments, PrintAndEndAsTheCommandLineAsks) {
  const ArgumentCase& c = GetParam();
  EXPECT_EQ(run(c.args), c.status);
  std::string expected = c.text;
  // "<G>" and the like stand for the path of that file.
  for (const char* key : {"G", "H"}) {
    const std::string token = std::string("<") + key + ">";
    // Repeats until no token is left. This ends only because the inserted path does not contain
    // the token itself.
    for (size_t at; (at = expected.find(token)) != std::string::npos;) expected.replace(at, token.size(), path(key));
  }
  const size_t count = expected.find("COUNT");
  // The library routine runs only for cases that print a count; those that fail earlier need no
  // result. The 5 is the length of "COUNT".
  if (count != std::string::npos) {
    expected.replace(count, 5, "ftmp count = " + std::to_string(libraryCount(c.method)) + "\n");
  }
  EXPECT_EQ(console.text(), expected);
  // There is no partial outcome: success creates all five windows and waits once, failure is
  // reported before the first window exists.
  EXPECT_EQ(screen.created(), c.status == 0 ? kWindows : std::vector<std::string>{});
  EXPECT_EQ(screen.waits(), c.status == 0 ? 1 : 0);
}

// The "Patch = , type = " line comes before the method check and before reading pictures, so it
// appears in those failures too. The method is read as atoi would: "abc" gives 0, "  +3xyz" gives
// 3, and a fourth argument changes nothing. With both pictures missing only image 1 is reported,
// which fixes the reading order.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, HuePatchArguments,
    ::testing::Values(
        ArgumentCase{"None", {}, -1, "Error: Wrong number of arguments\n" + kUsage},
        ArgumentCase{"OnlyModel", {"M"}, -1, "Error: Wrong number of arguments\n" + kUsage},
        ArgumentCase{"TwoPictures", {"M", "T"}, 0, "Patch = 0, type = 0\nDoing cvCalcBackProject()\n"},
        ArgumentCase{"MethodTwo", {"M", "T", "2"}, 0,
                     "Patch = 1, type = 2\nDoing cvCalcBackProjectPatch() with type =2\nCOUNT", 2},
        ArgumentCase{"MethodZero", {"M", "T", "0"}, 0,
                     "Patch = 1, type = 0\nDoing cvCalcBackProjectPatch() with type =0\nCOUNT", 0},
        ArgumentCase{"MethodLetters", {"M", "T", "abc"}, 0,
                     "Patch = 1, type = 0\nDoing cvCalcBackProjectPatch() with type =0\nCOUNT", 0},
        ArgumentCase{"MethodLikeAtoi", {"M", "T", "  +3xyz", "ignored"}, 0,
                     "Patch = 1, type = 3\nDoing cvCalcBackProjectPatch() with type =3\nCOUNT", 3},
        ArgumentCase{"MethodChiSquare", {"M", "T", "1"}, 0,
                     "Patch = 1, type = 1\nDoing cvCalcBackProjectPatch() with type =1\nCOUNT", 1},
        ArgumentCase{"MethodFour", {"M", "T", "4"}, -1,
                     "Patch = 1, type = 4\nError: patch_type 4 is not a method of matching; use 0, 1, 2 or 3\n" +
                         kUsage},
        ArgumentCase{"MethodNegative", {"M", "T", "-1"}, -1,
                     "Patch = 1, type = -1\nError: patch_type -1 is not a method of matching; use 0, 1, 2 or 3\n" +
                         kUsage},
        ArgumentCase{"UnreadableModel", {"missing.png", "missing-too.png"}, -1,
                     "Patch = 0, type = 0\nError on reading image 1: missing.png\n"},
        ArgumentCase{"UnreadableTest", {"M", "missing.png", "1"}, -1,
                     "Patch = 1, type = 1\nError on reading image 2: missing.png\n"},
        ArgumentCase{"ModelNotAPicture", {"G", "T"}, -1, "Patch = 0, type = 0\nError on reading image 1: <G>\n"},
        ArgumentCase{"TestNotAPicture", {"M", "G", "0"}, -1, "Patch = 1, type = 0\nError on reading image 2: <G>\n"},
        ArgumentCase{"ModelClaimsHugeSize", {"H", "T", "1"}, -1,
                     "Patch = 1, type = 1\nError on reading image 1: <H>\n"},
        ArgumentCase{"TestClaimsHugeSize", {"M", "H"}, -1, "Patch = 0, type = 0\nError on reading image 2: <H>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HuePatchRun, PixelModeShowsPicturesHistogramsAndTheCounts) {
  EXPECT_EQ(run({"M", "T"}), 0);
  // Each image is shown right after its window is created, and the single wait comes last, when
  // all five are visible.
  EXPECT_EQ(screen.log(),
            (std::vector<std::string>{"create Model Image 0", "show Model Image", "create Model H-S Histogram 0",
                                      "show Model H-S Histogram", "create Test Image 0", "show Test Image",
                                      "create Test H-S Histogram 0", "show Test H-S Histogram",
                                      "create Back Projection 0", "show Back Projection", "wait 0"}));
  const huepatch::HueSatPlanes modelPlanes = huepatch::hueSatPlanes(model);
  const huepatch::HueSatPlanes testPlanes = huepatch::hueSatPlanes(test);
  // Factor 0 keeps the raw counts. Pixel mode projects counts, so a normalised histogram would
  // give a different back projection below.
  const cv::Mat modelHist = huepatch_reference::libraryHistogram(modelPlanes, 0);
  EXPECT_TRUE(testkit::sameImage(model, shown("Model Image")));
  EXPECT_TRUE(testkit::sameImage(test, shown("Test Image")));
  EXPECT_TRUE(testkit::sameImage(huepatch::histogramPicture(modelHist), shown("Model H-S Histogram")));
  EXPECT_TRUE(testkit::sameImage(huepatch::histogramPicture(huepatch_reference::libraryHistogram(testPlanes, 0)),
                                 shown("Test H-S Histogram")));
  // The expected image comes from the tool's own function, so this checks that the driver passes
  // it the right planes and histogram, not its arithmetic.
  EXPECT_TRUE(testkit::sameImage(huepatch::backProjectPixels(testPlanes, modelHist), shown("Back Projection")));
}

TEST_F(HuePatchRun, PatchModeShowsTheFloatResultOfTheLibraryRoutine) {
  EXPECT_EQ(run({"M", "T", "3"}), 0);
  const cv::Mat expected = huepatch_reference::libraryPatchProjection(
      huepatch::hueSatPlanes(model), huepatch::hueSatPlanes(test), {61, 61}, huepatch::kBhattacharyya, 1.0);
  // One value for each place the patch fits: 100 - 61 + 1 = 40 across and 75 - 61 + 1 = 15 down.
  ASSERT_EQ(expected.size(), cv::Size(40, 15));
  EXPECT_TRUE(testkit::sameImage(expected, shown("Back Projection")));
}

TEST_F(HuePatchRun, HistogramPicturesAreTheSameInBothModes) {
  ASSERT_EQ(run({"M", "T"}), 0);
  testkit::ScriptedScreen pixelScreen = screen;
  // A fresh screen for the second run. Without it each title would hold two images and shown()
  // would return the empty Mat.
  screen = testkit::ScriptedScreen({'q'});
  ASSERT_EQ(run({"M", "T", "0"}), 0);
  for (const char* title : {"Model H-S Histogram", "Test H-S Histogram"}) {
    // Bins are drawn relative to the largest one, so normalising the histogram must leave its
    // picture unchanged.
    EXPECT_TRUE(testkit::sameImage(pixelScreen.shown(title).at(0), shown(title))) << title;
  }
}

TEST_F(HuePatchRun, SmallestTestPictureGivesOneValue) {
  // The patch fits in exactly one place: 61 - 61 + 1 = 1 in both directions.
  test = testkit::colourfulPicture({61, 61}, 5);
  writeTest(test);
  EXPECT_EQ(run({"M", "T", "2"}), 0);
  EXPECT_EQ(shown("Back Projection").size(), cv::Size(1, 1));
}

struct SmallCase {
  const char* name;
  cv::Size size;
};

void PrintTo(const SmallCase& c, std::ostream* os) { *os << c.name; }

class HuePatchSmallTest : public HuePatchRun, public ::testing::WithParamInterface<SmallCase> {};

// Method 1 is valid and both files are readable, so only the size can cause the refusal. One side
// below 61 is enough: 60 x 80 is too narrow, 90 x 60 too low.
TEST_P(HuePatchSmallTest, RefusesPatchModeWithoutAWindow) {
  test = testkit::colourfulPicture(GetParam().size, 5);
  writeTest(test);
  EXPECT_EQ(run({"M", "T", "1"}), -1);
  EXPECT_EQ(console.text(), "Patch = 1, type = 1\nError: test image is " + std::to_string(GetParam().size.width) +
                                " x " + std::to_string(GetParam().size.height) +
                                ", smaller than the 61 x 61 patch\n");
  // An empty log rules out created windows, shown images and waits alike.
  EXPECT_TRUE(screen.log().empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, HuePatchSmallTest,
                         ::testing::Values(SmallCase{"Narrow", {60, 80}}, SmallCase{"Low", {90, 60}},
                                           SmallCase{"Tiny", {1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HuePatchRun, SmallTestPictureIsFineInPixelMode) {
  // Too small for a 61 x 61 patch, but pixel mode looks up single pixels and returns one value for
  // each.
  test = testkit::colourfulPicture({20, 10}, 5);
  writeTest(test);
  EXPECT_EQ(run({"M", "T"}), 0);
  EXPECT_EQ(shown("Back Projection").size(), cv::Size(20, 10));
}

TEST_F(HuePatchRun, OnePixelPicturesInPixelMode) {
  // The saturation is 255 * (200 - 40) / 200 = 204, below 255, so the pixel is counted.
  model = cv::Mat(1, 1, CV_8UC3, cv::Scalar(40, 90, 200));
  test = model.clone();
  writeModel(model);
  writeTest(test);
  EXPECT_EQ(run({"M", "T"}), 0);
  // The model's one pixel is the one count of the test pixel's bin.
  EXPECT_TRUE(testkit::sameImage(cv::Mat_<uchar>(1, 1, uchar{1}), shown("Back Projection")));
  // The only filled bin is also the largest, so it is drawn white as a 10 x 10 square. reshape(1)
  // splits the three channels into separate elements, because countNonZero accepts one channel
  // only.
  EXPECT_EQ(cv::countNonZero(shown("Model H-S Histogram").reshape(1)), 10 * 10 * 3);
}

// The model differs in size from the test picture here, so a mix-up of the two would show. The
// back projection depends on the test picture's size alone, and a histogram picture is 16 bins of
// 10 pixels each way.
TEST_F(HuePatchRun, ImagesFollowTheirOwnPicturesSize) {
  model = testkit::colourfulPicture({130, 90}, 3);
  writeModel(model);
  EXPECT_EQ(run({"M", "T", "1"}), 0);
  EXPECT_EQ(shown("Model Image").size(), cv::Size(130, 90));
  EXPECT_EQ(shown("Test Image").size(), cv::Size(100, 75));
  EXPECT_EQ(shown("Model H-S Histogram").size(), cv::Size(160, 160));
  EXPECT_EQ(shown("Back Projection").size(), cv::Size(40, 15));
  EXPECT_EQ(shown("Back Projection").type(), CV_32FC1);
}

TEST_F(HuePatchRun, FullySaturatedTestPictureProjectsToZero) {
  // Pure red has saturation 255, which lies just outside the last saturation bin. No pixel is
  // counted or finds a bin.
  test = cv::Mat(50, 40, CV_8UC3, cv::Scalar(0, 0, 255));
  writeTest(test);
  EXPECT_EQ(run({"M", "T"}), 0);
  EXPECT_EQ(cv::countNonZero(shown("Back Projection")), 0);
  // The largest bin is 0 here, and the picture has to stay black all the same.
  EXPECT_EQ(cv::countNonZero(shown("Test H-S Histogram").reshape(1)), 0);
}

TEST_F(HuePatchRun, GreyFilesAreReadAsColour) {
  cv::Mat grey;
  cv::cvtColor(model, grey, cv::COLOR_BGR2GRAY);
  // Writes a single-channel file, which the driver has to expand to three equal channels. Hue and
  // saturation are then 0 for every pixel.
  writeModel(grey);
  EXPECT_EQ(run({"M", "T"}), 0);
  ASSERT_EQ(shown("Model Image").type(), CV_8UC3);
  // Every grey pixel falls into bin (0, 0): one white square at the corner.
  cv::Mat expected = cv::Mat::zeros(160, 160, CV_8UC3);
  expected(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar::all(255));
  EXPECT_TRUE(testkit::sameImage(expected, shown("Model H-S Histogram")));
}

}  // namespace
