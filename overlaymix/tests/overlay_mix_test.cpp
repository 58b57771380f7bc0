// The blend through the driver, with picture files written by the test and
// the screen scripted: what "Alpha_blend" shows is compared with a blend
// computed pixel by pixel here.

#include "overlaymix/overlay_mix.hpp"
#include "overlaymix/region_blend.hpp"

#include "testkit/images.hpp"
#include "testkit/scripted_screen.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Straightforward reference: every pixel of the first picture whose offset
// from the rectangle's corner lies inside the rectangle and inside the
// second picture is blended (in double precision, rounded half to even,
// clamped to 0..255, NaN as 0), the rest is left alone. Offsets in 64 bits, so
// that extreme rectangles neither overflow nor take long.
cv::Mat expectedBlend(const cv::Mat& first, const cv::Mat& second, cv::Rect rect, double alpha, double beta) {
  // Results go into a copy while the sums read `first`, so no blended value is ever used as input.
  cv::Mat out = first.clone();
  for (int y = 0; y < first.rows; ++y) {
    for (int x = 0; x < first.cols; ++x) {
      // Widened before subtracting: with rect.x at the smallest int, x - rect.x is at least 2^31,
      // one more than an int can hold.
      const long long dx = static_cast<long long>(x) - rect.x;
      const long long dy = static_cast<long long>(y) - rect.y;
      // A zero or negative width or height skips every pixel, since an offset of 0 or more is
      // already >= it. The bounds against `second` also make the casts of dx and dy to int below
      // lossless.
      if (dx < 0 || dy < 0 || dx >= rect.width || dy >= rect.height || dx >= second.cols || dy >= second.rows) continue;
      for (int c = 0; c < 3; ++c) {
        const double v = first.at<cv::Vec3b>(y, x)[c] * alpha +
                         second.at<cv::Vec3b>(static_cast<int>(dy), static_cast<int>(dx))[c] * beta;
        uchar& result = out.at<cv::Vec3b>(y, x)[c];
        // NaN has to be tested first, because it fails both comparisons and would reach the cast,
        // which is undefined for it. In the default rounding mode nearbyint takes ties to even:
        // 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2.
        result = std::isnan(v) || v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uchar>(std::nearbyint(v));
      }
    }
  }
  return out;
}

// Fixture that runs the driver on files in its own temporary folder and keeps what it showed and
// printed. GoogleTest builds a new one for each test, so the screen's log, the console and the
// scripted key start afresh. The pictures stay in memory as well, for computing the expected
// blend.
class OverlayMixRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two sizes differ in both directions, so a rectangle can be cut by the border of either
    // picture independently of the other.
    first = testkit::colourfulPicture(cv::Size(64, 48), 3);
    second = testkit::colourfulPicture(cv::Size(40, 30), 8);
    testkit::writePicture(dir.file("first.png"), first);
    testkit::writePicture(dir.file("second.png"), second);
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test reads it. The .png name makes the content, not the extension, the reason for the
    // failure.
    std::ofstream(dir.file("text.png")) << "not a picture\n";
    testkit::writeOversizedPng(dir.file("huge.png"));
  }

  // Runs the driver on the two files with the rectangle and weights given.
  int run(cv::Rect r, const std::string& alpha, const std::string& beta) {
    // The braced list is a single argument and so selects the overload below, which hands the
    // strings to the driver just as a command line would.
    return run({dir.file("first.png"), dir.file("second.png"), std::to_string(r.x), std::to_string(r.y),
                std::to_string(r.width), std::to_string(r.height), alpha, beta});
  }
  int run(const std::vector<std::string>& args) { return overlaymix::runOverlayMix(args, screen, console); }

  // Gives an empty Mat unless exactly one picture was shown, so a run that showed none does not
  // index an empty list, and one that showed several is not judged by its first.
  cv::Mat shownPicture() const {
    const auto& images = screen.shown("Alpha_blend");
    return images.size() == 1 ? images[0] : cv::Mat();
  }

  testkit::TempDir dir;
  cv::Mat first, second;
  // One key is enough: the driver waits once per run.
  testkit::ScriptedScreen screen{{'x'}};
  suite::RecordingConsole console;
};

// The weights are kept as text, so that the driver's own conversion of its arguments is part of
// what is tested.
struct WeightCase {
  const char* name;
  const char* alpha;
  const char* beta;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const WeightCase& c, std::ostream* os) { *os << c.name; }

class OverlayMixWeights : public OverlayMixRun, public ::testing::WithParamInterface<WeightCase> {};

// Checks picture, output and screen calls for each pair of weights. The rectangle lies inside the
// first picture and, at 30 x 20, inside the second's 40 x 30, so nothing is clipped and only the
// weights matter.
TEST_P(OverlayMixWeights, ShowsTheBlendedFirstPicture) {
  const cv::Rect rect(10, 5, 30, 20);
  EXPECT_EQ(run(rect, GetParam().alpha, GetParam().beta), 0);
  // The expected weights go through atof too, so "0.5abc" is 0.5 on both sides and "nan" is NaN.
  EXPECT_TRUE(testkit::sameImage(
      expectedBlend(first, second, rect, std::atof(GetParam().alpha), std::atof(GetParam().beta)), shownPicture()));
  EXPECT_EQ(console.text(), "");
  // The log is compared as a whole, so an extra call, a missing one or a changed order fails as
  // well.
  EXPECT_EQ(screen.log(), (std::vector<std::string>{"create Alpha_blend 1", "show Alpha_blend", "wait 0",
                                                    "destroy Alpha_blend"}));
}

// "Infinite" turns channels of 0 into NaN, hence 0, and all others into 255. In "Huge" a channel
// of 2 or more already overflows to infinity, and where both products do so, infinity minus
// infinity is NaN and gives 0.
INSTANTIATE_TEST_SUITE_P(Weights, OverlayMixWeights,
                         ::testing::Values(WeightCase{"FirstOnly", "1", "0"}, WeightCase{"SecondOnly", "0", "1"},
                                           WeightCase{"BothSaturate", "1", "1"},
                                           WeightCase{"NegativeClamps", "-1", "0.5"},
                                           WeightCase{"Fractions", "0.75", "0.5"},
                                           WeightCase{"TrailingText", "0.5abc", "0.25xyz"},
                                           WeightCase{"NotANumber", "nan", "0.5"},
                                           WeightCase{"Infinite", "inf", "0"}, WeightCase{"Huge", "1e308", "-1e308"},
                                           WeightCase{"TenMillion", "1e7", "0"},
                                           WeightCase{"Billion", "1e9", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares with the loaded picture directly, not with expectedBlend, so an error shared by the
// reference and the code would still show. PNG is lossless, which makes an exact match possible.
TEST_F(OverlayMixRun, FirstOnlyWeightLeavesThePictureAsLoaded) {
  EXPECT_EQ(run(cv::Rect(10, 5, 30, 20), "1", "0"), 0);
  EXPECT_TRUE(testkit::sameImage(first, shownPicture()));
}

// Also independent of expectedBlend. The rectangle ends at (50, 35), inside 64 x 48, and its 30 x
// 25 fit into the second picture, so all of it is copied.
TEST_F(OverlayMixRun, SecondOnlyWeightCopiesTheSecondPicturesCorner) {
  EXPECT_EQ(run(cv::Rect(20, 10, 30, 25), "0", "1"), 0);
  EXPECT_TRUE(testkit::sameImage(second(cv::Rect(0, 0, 30, 25)), shownPicture()(cv::Rect(20, 10, 30, 25))));
}

// The 5 x 5 rectangle is cut to the single pixel. Its channels are 10 * 0.5 + 30 = 35, 100 * 0.5 +
// 60 = 110 and 200 * 0.5 + 90 = 190.
TEST_F(OverlayMixRun, OnePixelPicturesBlendTheirOnePixel) {
  first = cv::Mat(1, 1, CV_8UC3, cv::Scalar(10, 100, 200));
  second = cv::Mat(1, 1, CV_8UC3, cv::Scalar(30, 60, 90));
  // Overwrites the files from SetUp; the driver reads them only when run is called.
  testkit::writePicture(dir.file("first.png"), first);
  testkit::writePicture(dir.file("second.png"), second);
  EXPECT_EQ(run(cv::Rect(0, 0, 5, 5), "0.5", "1"), 0);
  EXPECT_TRUE(testkit::sameImage(cv::Mat(1, 1, CV_8UC3, cv::Scalar(35, 110, 190)), shownPicture()));
}

// The blend walks both pictures with the channel count of the first, so a one-channel file must
// arrive as three equal channels.
TEST_F(OverlayMixRun, GreyFileIsBlendedAsColour) {
  cv::Mat grey;
  cv::cvtColor(second, grey, cv::COLOR_BGR2GRAY);
  testkit::writePicture(dir.file("second.png"), grey);
  EXPECT_EQ(run(cv::Rect(4, 4, 20, 20), "0", "1"), 0);
  cv::Mat greyAsColour;
  cv::cvtColor(grey, greyAsColour, cv::COLOR_GRAY2BGR);
  EXPECT_TRUE(testkit::sameImage(expectedBlend(first, greyAsColour, cv::Rect(4, 4, 20, 20), 0, 1), shownPicture()));
}

// A requested rectangle, placed in the first picture at its x and y and in the second at (0, 0).
struct RectCase {
  const char* name;
  cv::Rect rect;  // first picture 64 x 48, second 40 x 30
};

void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

// std::to_string and atoi carry both limits through the argument text unchanged.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

class OverlayMixRects : public OverlayMixRun, public ::testing::WithParamInterface<RectCase> {};

// Equal weights let both pictures contribute, so a pixel blended with the wrong partner shows up
// as well as a wrong border. Rectangles without any overlap still end with status 0 and show the
// first picture unchanged.
TEST_P(OverlayMixRects, BlendsOnlyThePartInsideBothPictures) {
  EXPECT_EQ(run(GetParam().rect, "0.5", "0.5"), 0);
  EXPECT_TRUE(testkit::sameImage(expectedBlend(first, second, GetParam().rect, 0.5, 0.5), shownPicture()));
  EXPECT_EQ(console.text(), "");
}

// "PastRightOfFirst" keeps 64 - 50 = 14 columns and "WiderThanSecond" keeps 40 of its 55.
// "PastEveryBorder" loses 5 columns and rows at the top left and ends at the second picture's
// border, leaving 35 x 25 at (0, 0). "LeftOfFirst" covers columns -30 to -11 and leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Rects, OverlayMixRects,
    ::testing::Values(RectCase{"Inside", {5, 5, 20, 20}}, RectCase{"WholeSecond", {0, 0, 40, 30}},
                      RectCase{"PastLeft", {-7, 3, 20, 20}}, RectCase{"PastTop", {3, -9, 20, 20}},
                      RectCase{"PastRightOfFirst", {50, 3, 30, 20}}, RectCase{"PastBottomOfFirst", {3, 40, 20, 20}},
                      RectCase{"WiderThanSecond", {2, 2, 55, 10}}, RectCase{"TallerThanSecond", {2, 2, 10, 45}},
                      RectCase{"PastEveryBorder", {-5, -5, 100, 100}}, RectCase{"ZeroWidth", {5, 5, 0, 10}},
                      RectCase{"NegativeHeight", {5, 5, 10, -3}}, RectCase{"BeyondFirst", {70, 10, 10, 10}},
                      RectCase{"LeftOfFirst", {-30, 10, 20, 10}},
                      // Numbers at the ends of int, where x + width overflows.
                      RectCase{"LargestX", {kIntMax, 3, 20, 20}}, RectCase{"LargestSize", {3, 2, kIntMax, kIntMax}},
                      RectCase{"LargestEverything", {kIntMax, kIntMax, kIntMax, kIntMax}},
                      RectCase{"SmallestCornerLargestSize", {kIntMin, kIntMin, kIntMax, kIntMax}},
                      RectCase{"LeftOfFirstLargestSize", {-10, -5, kIntMax, kIntMax}},
                      RectCase{"SmallestSize", {10, 10, kIntMin, kIntMin}}),
    [](const auto& info) { return std::string(info.param.name); });

// One channel value of the first picture and of the second, the weights,
// and the value the blend must give.
struct ChannelCase {
  const char* name;
  uchar first;
  uchar second;
  double alpha;
  double beta;
  // Worked out by hand for each case, so these tests do not depend on expectedBlend.
  uchar expected;
};

void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

// Calls blendRegion directly, without files or a screen, so weights can be exact doubles rather
// than text.
class BlendChannel : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(BlendChannel, IsRoundedHalfToEvenAndClampedWhateverTheWeights) {
  const ChannelCase& c = GetParam();
  cv::Mat first(2, 3, CV_8UC3, cv::Scalar::all(c.first));
  const cv::Mat second(2, 3, CV_8UC3, cv::Scalar::all(c.second));
  // The rectangle leaves out column 0, which must keep its old value; the returned rectangle is
  // the unclipped request, as it fits both pictures.
  EXPECT_EQ(overlaymix::blendRegion(first, second, cv::Rect(1, 0, 2, 2), c.alpha, c.beta), cv::Rect(1, 0, 2, 2));
  cv::Mat expected(2, 3, CV_8UC3, cv::Scalar::all(c.first));
  expected(cv::Rect(1, 0, 2, 2)).setTo(cv::Scalar::all(c.expected));
  EXPECT_TRUE(testkit::sameImage(expected, first));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// "Ordinary" is 100 * 0.75 + 50 * 0.5 = 100. "HalfBelowTheTopRoundsToEven" is 254.5, which goes to
// 254, while "AboveTheTopClamps" is 255.5 and is cut to 255. In "LargestWeights" both products are
// infinite with the same sign, so the sum clamps to 255 instead of becoming NaN.
INSTANTIATE_TEST_SUITE_P(
    Channels, BlendChannel,
    ::testing::Values(ChannelCase{"Ordinary", 100, 50, 0.75, 0.5, 100},
                      ChannelCase{"HalfRoundsDownToZero", 1, 0, 0.5, 0, 0},
                      ChannelCase{"OneAndAHalfRoundsUpToTwo", 3, 0, 0.5, 0, 2},
                      ChannelCase{"TwoAndAHalfRoundsDownToTwo", 5, 0, 0.5, 0, 2},
                      ChannelCase{"HalfBelowTheTopRoundsToEven", 255, 254, 0.5, 0.5, 254},
                      ChannelCase{"AboveTheTopClamps", 255, 1, 1, 0.5, 255},
                      ChannelCase{"BelowZeroClamps", 1, 0, -0.4, 0, 0},
                      // Products far past the range of int still clamp.
                      ChannelCase{"TenMillionTimesWhite", 255, 0, 1e7, 0, 255},
                      ChannelCase{"BillionTimesDim", 1, 0, 1e9, 0, 255},
                      ChannelCase{"LargestWeights", 200, 200, 1.7e308, 1.7e308, 255},
                      ChannelCase{"HugeNegative", 255, 0, -1e9, 0, 0},
                      ChannelCase{"HugeWeightsCancel", 100, 100, 1e300, -1e300, 0},
                      ChannelCase{"HugeWeightOnZero", 0, 10, 1e300, 1, 10},
                      // Not a number gives 0.
                      ChannelCase{"NaNWeight", 128, 128, kNaN, 1, 0},
                      ChannelCase{"InfiniteTimesZero", 0, 0, kInfinity, 0, 0},
                      ChannelCase{"InfiniteTimesBright", 10, 0, kInfinity, 0, 255},
                      ChannelCase{"InfinitiesCancel", 10, 10, kInfinity, -kInfinity, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipBlendRegions, KeepsThePixelCorrespondence) {
  // Columns 3 to 9 and rows 2 to 9 of the request survive, 7 x 8 pixels. They start at (0, 0) in
  // the first picture but at (3, 2) in the second, so the partners stay together.
  const overlaymix::BlendRegions r = overlaymix::clipBlendRegions({-3, -2, 10, 10}, {64, 48}, {40, 30});
  EXPECT_EQ(r.inFirst, cv::Rect(0, 0, 7, 8));
  EXPECT_EQ(r.inSecond, cv::Rect(3, 2, 7, 8));
  // x + width is 2^31 here, one past the largest int.
  EXPECT_TRUE(overlaymix::clipBlendRegions({1 << 30, 0, 1 << 30, 5}, {64, 48}, {40, 30}).inFirst.empty());
  // The second picture sets the end: 40 - 10 = 30 columns and 30 - 5 = 25 rows.
  const overlaymix::BlendRegions huge = overlaymix::clipBlendRegions({-10, -5, kIntMax, kIntMax}, {64, 48}, {40, 30});
  EXPECT_EQ(huge.inFirst, cv::Rect(0, 0, 30, 25));
  EXPECT_EQ(huge.inSecond, cv::Rect(10, 5, 30, 25));
}

// A faulty command line, with the fault the driver must name.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;  // "F" and "S" stand for the two picture files,
                                  // "G" for a text file, "H" for a picture too large to read
  int unreadable = -1;            // the argument naming the picture that cannot be read; -1: a wrong count
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class OverlayMixArguments : public OverlayMixRun, public ::testing::WithParamInterface<ArgumentCase> {};

// Nothing on standard output and no window; one line on standard error
// names the fault, and the status is the suite's failure status (255).
TEST_P(OverlayMixArguments, EndWithTheFailureStatusWithoutAWindow) {
  // Copied because the parameter is const and the letters are replaced by paths, which are known
  // only once the fixture has its folder.
  std::vector<std::string> args = GetParam().args;
  for (std::string& a : args) {
    if (a == "F") a = dir.file("first.png");
    if (a == "S") a = dir.file("second.png");
    if (a == "G") a = dir.file("text.png");
    if (a == "H") a = dir.file("huge.png");
  }
  // A failed run must return before any window is created, hence the empty log.
  EXPECT_EQ(run(args), -1);
  EXPECT_TRUE(screen.log().empty());
  EXPECT_EQ(console.text(), "");
  const int unreadable = GetParam().unreadable;
  // args already holds the full paths here, so the message is checked with the path the driver was
  // given.
  EXPECT_EQ(console.errors(),
            unreadable < 0 ? "overlaymix: takes 8 arguments, not " + std::to_string(args.size()) +
                                 " (usage: overlaymix PICTURE1 PICTURE2 X Y WIDTH HEIGHT ALPHA BETA)\n"
                           : "overlaymix: cannot read the picture " + args[unreadable] + "\n");
}

// In the cases with eight arguments only one picture is unreadable. The two faults in the second
// picture also show that a readable first one does not let the run go on to a window.
INSTANTIATE_TEST_SUITE_P(
    Arguments, OverlayMixArguments,
    ::testing::Values(ArgumentCase{"None", {}}, ArgumentCase{"Seven", {"F", "S", "1", "1", "5", "5", "1"}},
                      ArgumentCase{"Nine", {"F", "S", "1", "1", "5", "5", "1", "0", "extra"}},
                      ArgumentCase{"UnreadableFirst", {"missing.png", "S", "1", "1", "5", "5", "1", "0"}, 0},
                      ArgumentCase{"UnreadableSecond", {"F", "missing.png", "1", "1", "5", "5", "1", "0"}, 1},
                      ArgumentCase{"FirstNotAPicture", {"G", "S", "1", "1", "5", "5", "1", "0"}, 0},
                      ArgumentCase{"SecondTooLargeToRead", {"F", "H", "1", "1", "5", "5", "1", "0"}, 1},
                      ArgumentCase{"FirstTooLargeToRead", {"H", "S", "1", "1", "5", "5", "1", "0"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
