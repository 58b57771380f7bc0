// Histograms, histogram pictures and both back projections, checked against
// the library's old C routines and against pictures drawn for the purpose.

#include "huepatch/hue_histogram.hpp"
#include "huepatch/patch_projection.hpp"
#include "reference/library_reference.hpp"

#include "testkit/images.hpp"
#include "testkit/thread_count.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace {

using huepatch::HueSatPlanes;

// Lets a test choose hue and saturation directly. In 8-bit HSV the hue runs from 0 to 179, and
// rounding on the way to BGR and back can shift a value slightly.
cv::Mat bgrOfHsv(const cv::Mat& hsv) {
  cv::Mat bgr;
  cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
  return bgr;
}

// A pure, fully saturated colour (saturation 255 everywhere).
cv::Mat pureColour(cv::Size size, cv::Scalar bgr) { return cv::Mat(size, CV_8UC3, bgr); }

// Random colours: patches spread over many bins.
cv::Mat noisePicture(cv::Size size, unsigned seed) {
  // The upper bound of the fill is exclusive, so 256 gives values from 0 to 255. The fixed seed
  // makes the picture the same on every run.
  cv::Mat picture(size, CV_8UC3);
  cv::RNG rng(seed);
  rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

// Colourful, with bands and blocks of saturation 255 so that some patches
// count fewer pixels and some none at all.
cv::Mat partlySaturated(cv::Size size, unsigned seed) {
  cv::Mat picture = testkit::colourfulPicture(size, seed);
  // The top third is red. Integer division leaves the band empty for heights below 3, as in the 1
  // x 1 thread case.
  picture(cv::Rect(0, 0, size.width, size.height / 3)).setTo(cv::Scalar(0, 0, 255));
  cv::RNG rng(seed);
  for (int i = 0; i < 12; ++i) {
    // The corner is always inside the picture, but the block may reach over the right or lower
    // edge, where cv::rectangle clips it. A plain Rect view of the Mat would throw there.
    const cv::Point p(rng.uniform(0, size.width), rng.uniform(0, size.height));
    cv::rectangle(picture, cv::Rect(p, cv::Size(rng.uniform(3, 30), rng.uniform(3, 30))),
                  rng.uniform(0, 2) ? cv::Scalar(255, 0, 0) : cv::Scalar(0, 255, 0), cv::FILLED);
  }
  return picture;
}

// A few flat colours in large blocks: many patches see exactly the model's
// histogram, where chi-square and Bhattacharyya give exactly 0.
cv::Mat flatBlocks(cv::Size size) {
  // The first colour fills everything, then the right half and the lower left third are painted
  // over it. All three saturations are below 255, so every pixel counts.
  cv::Mat hsv(size, CV_8UC3, cv::Scalar(30, 120, 200));
  hsv(cv::Rect(size.width / 2, 0, size.width / 2, size.height)).setTo(cv::Scalar(100, 60, 180));
  hsv(cv::Rect(0, size.height / 2, size.width / 3, size.height / 2)).setTo(cv::Scalar(150, 250, 90));
  return bgrOfHsv(hsv);
}

// The pictures are held as functions, so they are built when a test runs and not during static
// initialisation. Cases that name no patch or factor get 61 x 61 and 1.0.
struct ProjectionCase {
  const char* name;
  std::function<cv::Mat()> model;
  std::function<cv::Mat()> test;
  cv::Size patch = {61, 61};
  double factor = 1.0;
};

// EmptyModel is all red, so its histogram stays zero even after normalising. The FlatBlocks model
// is cut from the top left quarter and holds one colour; in the 160 x 140 test picture, patches
// starting at x 0 to 19 and y 0 to 9 see that colour alone. The 15 x 9 patch is not square, so
// swapped width and height would show.
const ProjectionCase kProjectionCases[] = {
    {"Colourful", [] { return testkit::colourfulPicture({80, 80}, 1); },
     [] { return testkit::colourfulPicture({200, 150}, 2); }},
    {"ColourfulSameSeed", [] { return testkit::colourfulPicture({90, 70}, 5); },
     [] { return testkit::colourfulPicture({180, 140}, 5); }},
    {"NoiseTest", [] { return testkit::colourfulPicture({80, 80}, 3); }, [] { return noisePicture({130, 110}, 4); }},
    {"NoiseBoth", [] { return noisePicture({80, 80}, 6); }, [] { return noisePicture({120, 100}, 7); }},
    {"PartlySaturatedTest", [] { return testkit::colourfulPicture({80, 80}, 8); },
     [] { return partlySaturated({170, 130}, 9); }},
    {"EmptyModel", [] { return pureColour({50, 50}, cv::Scalar(0, 0, 255)); },
     [] { return partlySaturated({120, 100}, 10); }},
    {"FlatBlocks", [] { return flatBlocks({40, 40})(cv::Rect(0, 0, 20, 20)).clone(); },
     [] { return flatBlocks({160, 140}); }},
    {"SmallestTest", [] { return testkit::colourfulPicture({80, 80}, 11); },
     [] { return testkit::colourfulPicture({61, 61}, 12); }},
    {"OtherPatchAndFactor", [] { return testkit::colourfulPicture({60, 50}, 13); },
     [] { return partlySaturated({90, 70}, 14); }, {15, 9}, 2.5},
};

// The order must match kMethodNames, since one index is used for both arrays.
const int kMethods[] = {huepatch::kCorrelation, huepatch::kChiSquare, huepatch::kIntersection,
                        huepatch::kBhattacharyya};
const char* const kMethodNames[] = {"Correlation", "ChiSquare", "Intersection", "Bhattacharyya"};

// The parameters are indices into kProjectionCases and kMethods, which lets Combine cross every
// picture pair with every method.
class PatchProjection : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(PatchProjection, MatchesTheLibraryRoutine) {
  const ProjectionCase& c = kProjectionCases[std::get<0>(GetParam())];
  const int method = kMethods[std::get<1>(GetParam())];
  const HueSatPlanes model = huepatch::hueSatPlanes(c.model());
  const HueSatPlanes test = huepatch::hueSatPlanes(c.test());

  const cv::Mat expected = huepatch_reference::libraryPatchProjection(model, test, c.patch, method, c.factor);
  cv::Mat modelHist = huepatch::hueSatHistogram(model);
  // The patch projection expects a model histogram already normalised with the same factor that it
  // is given itself. The library reference does this step internally.
  huepatch::normalizeHistogram(modelHist, c.factor);
  cv::Mat actual;
  huepatch::backProjectPatches(test, c.patch, modelHist, method, c.factor, actual);

  // Fatal checks, because the loop below reads both images with the expected size and as floats.
  ASSERT_EQ(actual.size(), expected.size());
  ASSERT_EQ(actual.type(), CV_32FC1);
  double worst = 0;
  cv::Point worstAt;
  for (int y = 0; y < expected.rows; ++y) {
    for (int x = 0; x < expected.cols; ++x) {
      const double e = expected.at<float>(y, x);
      const double a = actual.at<float>(y, x);
      double diff = std::fabs(a - e);
      // Chi-square has no fixed upper limit, so its error is taken relative to the expected value
      // once that exceeds 1. With 200 expected, a difference of 0.001 becomes 0.000005 and passes.
      if (method == huepatch::kChiSquare) diff /= std::max(1.0, std::fabs(e));
      if (diff > worst) {
        worst = diff;
        worstAt = {x, y};
      }
    }
  }
  EXPECT_LE(worst, 1e-5) << "at " << worstAt;
  // The tolerance alone would accept 1e-9 where the library gives exactly 0, yet that would change
  // the non-zero count the tool prints.
  EXPECT_EQ(cv::countNonZero(actual), cv::countNonZero(expected));
}

// Nine picture pairs with four methods give 36 tests.
INSTANTIATE_TEST_SUITE_P(
    AgainstLibrary, PatchProjection,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kProjectionCases))), ::testing::Range(0, 4)),
    [](const auto& info) {
      // Names have to be unique within the suite and made of letters, digits and underscores, as
      // in "NoiseBoth_ChiSquare".
      return std::string(kProjectionCases[std::get<0>(info.param)].name) + "_" +
             kMethodNames[std::get<1>(info.param)];
    });

// ---- The same result on one thread and on many -------------------------

struct ThreadCase {
  const char* name;
  // The result has picture - patch + 1 rows and columns. 641 x 479 with a 61 x 61 patch gives 581
  // x 419, while 97 x 3 with 7 x 3 gives a single row.
  cv::Size picture;
  cv::Size patch;
};

std::ostream& operator<<(std::ostream& out, const ThreadCase& c) { return out << c.name; }

class PatchProjectionThreads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(PatchProjectionThreads, EveryMethodMatchesASingleThread) {
  const ThreadCase& c = GetParam();
  cv::Mat modelHist = huepatch::hueSatHistogram(huepatch::hueSatPlanes(testkit::colourfulPicture({80, 80}, 21)));
  huepatch::normalizeHistogram(modelHist, 1.0);
  const HueSatPlanes test = huepatch::hueSatPlanes(partlySaturated(c.picture, 22));
  for (int m = 0; m < 4; ++m) {
    SCOPED_TRACE(kMethodNames[m]);
    cv::Mat one, many;
    {
      // Each run has its own block, so this object is gone before the other thread count is set.
      testkit::ScopedThreadCount scoped(1);
      huepatch::backProjectPatches(test, c.patch, modelHist, kMethods[m], 1.0, one);
    }
    {
      testkit::ScopedThreadCount scoped(testkit::manyThreads());
      huepatch::backProjectPatches(test, c.patch, modelHist, kMethods[m], 1.0, many);
    }
    // Bitwise: NaN-free results, so equal elements are equal floats.
    ASSERT_TRUE(testkit::sameImage(one, many));
  }
}

// Pictures and patches whose result rows do not divide evenly into bands,
// and results with fewer rows than threads.
INSTANTIATE_TEST_SUITE_P(Sizes, PatchProjectionThreads,
                         ::testing::Values(ThreadCase{"Odd641x479", {641, 479}, {61, 61}},
                                           ThreadCase{"OnePixel", {1, 1}, {1, 1}},
                                           ThreadCase{"Narrow3x97", {3, 97}, {3, 5}},
                                           ThreadCase{"Flat97x3", {97, 3}, {7, 3}},
                                           ThreadCase{"TallPatch", {120, 90}, {9, 61}}),
                         [](const ::testing::TestParamInfo<ThreadCase>& info) { return info.param.name; });

// The planes are 70 x 70 and each call has one wrong argument: a method outside 0 to 3, a factor
// of 0, or a patch that cannot fit.
TEST(PatchProjectionArguments, RefusesWhatTheLibraryRefuses) {
  const HueSatPlanes planes = huepatch::hueSatPlanes(testkit::colourfulPicture({70, 70}, 1));
  const cv::Mat model = huepatch::hueSatHistogram(planes);
  cv::Mat result;
  EXPECT_THROW(huepatch::backProjectPatches(planes, {61, 61}, model, 4, 1.0, result), cv::Exception);
  EXPECT_THROW(huepatch::backProjectPatches(planes, {61, 61}, model, -1, 1.0, result), cv::Exception);
  EXPECT_THROW(huepatch::backProjectPatches(planes, {61, 61}, model, 0, 0.0, result), cv::Exception);
  // One column wider than the picture; 71 is the smallest width that must be refused.
  EXPECT_THROW(huepatch::backProjectPatches(planes, {71, 61}, model, 0, 1.0, result), cv::Exception);
  EXPECT_THROW(huepatch::backProjectPatches(planes, {0, 61}, model, 0, 1.0, result), cv::Exception);
}

struct HistogramCase {
  const char* name;
  std::function<cv::Mat()> picture;
};

void PrintTo(const HistogramCase& c, std::ostream* os) { *os << c.name; }

class HueSatHistogram : public ::testing::TestWithParam<HistogramCase> {};

TEST_P(HueSatHistogram, MatchesTheLibraryRawAndNormalised) {
  const HueSatPlanes planes = huepatch::hueSatPlanes(GetParam().picture());
  cv::Mat hist = huepatch::hueSatHistogram(planes);
  EXPECT_TRUE(testkit::sameImage(huepatch_reference::libraryHistogram(planes, 0), hist));
  // Normalises in place, so the raw comparison has to come first. The all-saturated picture also
  // covers a histogram whose sum is 0.
  huepatch::normalizeHistogram(hist, 1.0);
  EXPECT_TRUE(testkit::sameImage(huepatch_reference::libraryHistogram(planes, 1.0), hist));
}

INSTANTIATE_TEST_SUITE_P(Pictures, HueSatHistogram,
                         ::testing::Values(HistogramCase{"Colourful", [] { return testkit::colourfulPicture({97, 61}, 4); }},
                                           HistogramCase{"Noise", [] { return noisePicture({64, 64}, 2); }},
                                           HistogramCase{"PartlySaturated", [] { return partlySaturated({90, 90}, 3); }},
                                           HistogramCase{"AllSaturated",
                                                         [] { return pureColour({20, 10}, cv::Scalar(255, 0, 0)); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HueSatHistogramBins, FullySaturatedColourCountsNothing) {
  const cv::Mat hist = huepatch::hueSatHistogram(huepatch::hueSatPlanes(pureColour({30, 20}, cv::Scalar(0, 255, 0))));
  EXPECT_EQ(cv::countNonZero(hist), 0);
  // A plain Mat copy would share its data with hist, which is used again below.
  cv::Mat normalised = hist.clone();
  huepatch::normalizeHistogram(normalised, 1.0);
  // A division by the zero sum would leave NaN in the bins, and those would count as non-zero.
  EXPECT_EQ(cv::countNonZero(normalised), 0);
  EXPECT_EQ(cv::countNonZero(huepatch::histogramPicture(hist).reshape(1)), 0);
}

TEST(HueSatHistogramBins, GreyFallsIntoTheFirstBin) {
  cv::Mat grey(25, 40, CV_8UC1);
  cv::randu(grey, 0, 256);
  cv::Mat picture;
  cv::cvtColor(grey, picture, cv::COLOR_GRAY2BGR);
  const cv::Mat hist = huepatch::hueSatHistogram(huepatch::hueSatPlanes(picture));
  // All 25 * 40 = 1000 pixels, whatever their brightness, because only hue and saturation choose
  // the bin.
  EXPECT_EQ(hist.at<float>(0, 0), 1000.0f);
  EXPECT_EQ(cv::countNonZero(hist), 1);
}

TEST(HueSatHistogramBins, BinEdgesFollowTheRanges) {
  // (hue, saturation) -> (hue bin, saturation bin)
  const struct {
    // The values sit at both sides of an edge. Sixteen equal bins over 0 to 180 are 11.25 wide, so
    // hue 11 is in bin 0 and 12 in bin 1. Over 0 to 255 they are 15.9375 wide, so saturation 15 is
    // in bin 0 and 16 in bin 1.
    int hue, sat, hueBin, satBin;
  } cases[] = {{0, 0, 0, 0}, {11, 15, 0, 0}, {12, 16, 1, 1}, {179, 254, 15, 15}, {90, 128, 8, 8}};
  for (const auto& c : cases) {
    // The planes are filled by hand, since a conversion from BGR could round a value across an
    // edge.
    HueSatPlanes planes{cv::Mat(1, 1, CV_8UC1, cv::Scalar(c.hue)), cv::Mat(1, 1, CV_8UC1, cv::Scalar(c.sat))};
    const cv::Mat hist = huepatch::hueSatHistogram(planes);
    EXPECT_EQ(hist.at<float>(c.hueBin, c.satBin), 1.0f) << c.hue << ", " << c.sat;
  }
}

TEST(HistogramPicture, DrawsEachBinRelativeToTheLargest) {
  cv::Mat hist = cv::Mat::zeros(16, 16, CV_32FC1);
  // The row is the hue bin and the column the saturation bin, so (2, 5) is drawn at x = 20, y =
  // 50.
  hist.at<float>(2, 5) = 8;   // largest: white
  hist.at<float>(0, 0) = 4;   // 127.5 rounds to even: 128
  hist.at<float>(15, 1) = 1;  // 31.875: 32
  const cv::Mat picture = huepatch::histogramPicture(hist);
  ASSERT_EQ(picture.size(), cv::Size(160, 160));
  ASSERT_EQ(picture.type(), CV_8UC3);
  cv::Mat expected = cv::Mat::zeros(160, 160, CV_8UC3);
  // Hue runs along x, saturation along y.
  expected(cv::Rect(20, 50, 10, 10)).setTo(cv::Scalar::all(255));
  expected(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar::all(128));
  expected(cv::Rect(150, 10, 10, 10)).setTo(cv::Scalar::all(32));
  EXPECT_TRUE(testkit::sameImage(expected, picture));
  cv::Mat normalised = hist.clone();
  huepatch::normalizeHistogram(normalised, 1.0);
  // Normalising divides every bin by the sum 13, which keeps the ratios to the largest.
  EXPECT_TRUE(testkit::sameImage(picture, huepatch::histogramPicture(normalised)));
}

TEST(PixelProjection, GivesTheModelsCountsLimitedTo255) {
  // Model: 300 pixels of one colour, 7 of another, 10 fully saturated.
  cv::Mat modelHsv(1, 317, CV_8UC3, cv::Scalar(20, 100, 200));
  modelHsv(cv::Rect(300, 0, 7, 1)).setTo(cv::Scalar(120, 40, 200));
  modelHsv(cv::Rect(307, 0, 10, 1)).setTo(cv::Scalar(60, 255, 200));
  // Model and test colours take the same way through BGR, so rounding moves both equally and equal
  // colours still share a bin.
  const HueSatPlanes model = huepatch::hueSatPlanes(bgrOfHsv(modelHsv));
  const cv::Mat hist = huepatch::hueSatHistogram(model);

  cv::Mat testHsv(1, 4, CV_8UC3);
  testHsv.at<cv::Vec3b>(0, 0) = {20, 100, 200};   // frequent colour: 255
  testHsv.at<cv::Vec3b>(0, 1) = {120, 40, 200};   // 7
  testHsv.at<cv::Vec3b>(0, 2) = {60, 255, 200};   // saturation 255: 0
  testHsv.at<cv::Vec3b>(0, 3) = {160, 100, 200};  // absent from the model: 0
  // The histogram is left raw, because the result holds counts. The output is 8-bit, so 300 is cut
  // to 255.
  const cv::Mat back = huepatch::backProjectPixels(huepatch::hueSatPlanes(bgrOfHsv(testHsv)), hist);
  ASSERT_EQ(back.type(), CV_8UC1);
  EXPECT_TRUE(testkit::sameImage(cv::Mat_<uchar>({1, 4}, {255, 7, 0, 0}), back));
}

}  // namespace
