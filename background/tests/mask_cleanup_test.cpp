/*
 * Checks the cleanup of 8-bit foreground masks: opening and closing, dropping outer contours
 * shorter than a limit, redrawing the rest filled, and reporting boxes and centroids on request.
 * Hand-made masks with known answers come first; then random, tiny and odd-sized masks are cleaned
 * by both cleanForegroundMask and scanningCleanup and the results compared. The last tests compare
 * one thread with many, overlapping calls with separate ones, and a batch with its masks cleaned
 * singly. Cleaning works in place and cv::Mat copies share their pixels, so an input that is
 * needed again is cloned first.
 */
#include "background/mask_cleanup.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "reference/scanning_cleanup.hpp"
#include "testkit/images.hpp"
#include "testkit/thread_count.hpp"

namespace {

using background::cleanForegroundMask;
using background::cleanForegroundMasks;
using background::CleanupJob;
using background::CleanupOptions;
using background::CleanupStatistics;
using background_reference::scanningCleanup;

// Options with `approxPolygon` nonzero for the polygon approximation, and
// statistics up to `capacity` entries when `capacity` is not kNoStatistics.
constexpr int kNoStatistics = -1000;
// The sentinel lies far from the capacities under test, so that -3 can still be passed as a real,
// negative capacity with statistics switched on. With the sentinel, statistics is off and capacity
// is set to 0.
CleanupOptions options(int approxPolygon, float scale, int capacity = kNoStatistics) {
  CleanupOptions o;
  o.approxPolygon = approxPolygon != 0;
  o.perimeterScale = scale;
  o.statistics = capacity != kNoStatistics;
  o.capacity = capacity == kNoStatistics ? 0 : capacity;
  return o;
}

::testing::AssertionResult sameStatistics(const CleanupStatistics& a, const CleanupStatistics& b) {
  // Vector equality makes the order of the entries count: the same boxes listed in another order
  // are a failure. The lists are printed only on that path.
  if (a.boxes == b.boxes && a.centroids == b.centroids) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "boxes";
  for (const cv::Rect& r : a.boxes) failure << " " << r;
  failure << " vs";
  for (const cv::Rect& r : b.boxes) failure << " " << r;
  failure << "; centroids";
  for (const cv::Point& p : a.centroids) failure << " " << p;
  failure << " vs";
  for (const cv::Point& p : b.centroids) failure << " " << p;
  return failure;
}

cv::Mat blank(cv::Size size = cv::Size(320, 240)) { return cv::Mat::zeros(size, CV_8UC1); }

// Each rectangle must lie wholly inside the image, since taking a region of a cv::Mat that reaches
// outside it throws.
cv::Mat withRects(std::initializer_list<cv::Rect> rects, cv::Size size = cv::Size(320, 240)) {
  cv::Mat m = blank(size);
  for (const cv::Rect& r : rects) m(r).setTo(255);
  return m;
}

// Opening then closing with a 3 x 3 rectangle, as the cleanup starts.
cv::Mat openClose(const cv::Mat& mask) {
  // The clone keeps the caller's pixels intact, as the const reference does not protect the shared
  // data. An empty kernel makes morphologyEx use its default 3 x 3 rectangle.
  cv::Mat m = mask.clone();
  cv::morphologyEx(m, m, cv::MORPH_OPEN, cv::Mat());
  cv::morphologyEx(m, m, cv::MORPH_CLOSE, cv::Mat());
  return m;
}

// ---- Shapes and what comes back -----------------------------------------

struct ShapeCase {
  std::string name;
  // A function rather than a stored cv::Mat, so that each call builds new pixels. The test calls
  // it twice, and the first mask has been overwritten by the cleaning before the second is needed.
  std::function<cv::Mat()> input;
  int approxPolygon;
  float scale;
  std::function<cv::Mat()> expected;
};

// GoogleTest prints a parameter through this operator when a case is listed or fails; the name
// says more than the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ShapeCase& c) { return os << c.name; }

class CleanupShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CleanupShapes, GivesTheExpectedMask) {
  const ShapeCase& c = GetParam();
  cv::Mat mask = c.input();
  cleanForegroundMask(mask, options(c.approxPolygon, c.scale, 8));
  EXPECT_TRUE(testkit::sameImage(mask, c.expected()));

  // Without statistics the mask is the same.
  cv::Mat plain = c.input();
  cleanForegroundMask(plain, options(c.approxPolygon, c.scale));
  EXPECT_TRUE(testkit::sameImage(plain, mask));
}

// The hole leaves walls of 30 pixels at the sides and 25 above and below, far too thick for a 3 x
// 3 opening or closing to alter. A filled result can therefore come only from redrawing the outer
// contour without its hole.
cv::Mat ring() {
  cv::Mat m = withRects({cv::Rect(60, 50, 100, 80)});
  m(cv::Rect(90, 75, 40, 30)).setTo(0);
  return m;
}

// The notch spans x 110 to 159 and so reaches the right side, which makes it part of the outer
// contour and not a hole. All four outer corners remain, so the convex hull is the full 100 x 80
// rectangle.
cv::Mat cShape() {
  cv::Mat m = withRects({cv::Rect(60, 50, 100, 80)});
  m(cv::Rect(110, 70, 50, 40)).setTo(0);  // notch open to the right
  return m;
}

// The two kinds of noise need different steps: the opening erases the lone specks but leaves the
// pin hole at its one pixel, and the closing then fills it.
cv::Mat noisyWithBlob() {
  cv::Mat m = withRects({cv::Rect(100, 80, 60, 50)});
  for (int i = 0; i < 40; ++i) m.at<uchar>((i * 37) % 240, (i * 91) % 320) = 255;  // lone specks
  m(cv::Rect(120, 100, 1, 1)).setTo(0);                                         // a pin hole
  return m;
}

// With scale 4 the limit is 140, which the blobs expected to survive clear easily: the 60 x 50 one
// measures 2 * 59 + 2 * 49 = 216. The 250 x 180 rectangle measures 856, so its removal is due to
// the zero scale alone.
INSTANTIATE_TEST_SUITE_P(
    Masks, CleanupShapes,
    ::testing::Values(
        ShapeCase{"AllZeroStaysZero", [] { return blank(); }, 1, 4.0f, [] { return blank(); }},
        ShapeCase{"IsolatedPixelVanishes",
                  [] {
                    cv::Mat m = blank();
                    m.at<uchar>(120, 160) = 255;
                    return m;
                  },
                  1, 4.0f, [] { return blank(); }},
        ShapeCase{"ScaleZeroRemovesEverything", [] { return withRects({cv::Rect(20, 20, 250, 180)}); }, 1, 0.0f,
                  [] { return blank(); }},
        ShapeCase{"RingComesBackFilled", ring, 1, 4.0f, [] { return withRects({cv::Rect(60, 50, 100, 80)}); }},
        ShapeCase{"RingAsHullComesBackFilled", ring, 0, 4.0f,
                  [] { return withRects({cv::Rect(60, 50, 100, 80)}); }},
        ShapeCase{"CShapeAsItsHull", cShape, 0, 4.0f, [] { return withRects({cv::Rect(60, 50, 100, 80)}); }},
        ShapeCase{"SpecksAndPinHoleCleaned", noisyWithBlob, 1, 4.0f,
                  [] { return withRects({cv::Rect(100, 80, 60, 50)}); }},
        ShapeCase{"NonBinaryForegroundBecomes255",
                  [] {
                    cv::Mat m = blank();
                    m(cv::Rect(50, 50, 80, 60)).setTo(7);
                    return m;
                  },
                  1, 4.0f, [] { return withRects({cv::Rect(50, 50, 80, 60)}); }},
        // The outermost rows and columns count as background to the contour
        // scan, so a blob on the edge comes back one pixel in from it.
        ShapeCase{"BlobOnTheEdgeLosesTheFrame", [] { return withRects({cv::Rect(0, 0, 80, 60)}); }, 1, 4.0f,
                  [] { return withRects({cv::Rect(1, 1, 79, 59)}); }}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// ---- The perimeter filter at its boundary -------------------------------

// In a 320 x 240 mask with scale 4 the limit is (320 + 240) / 4 = 140.
struct PerimeterCase {
  std::string name;
  std::function<cv::Mat()> blob;
  double perimeter;  // arc length of the blob's outer contour
  bool survives;
};

std::ostream& operator<<(std::ostream& os, const PerimeterCase& c) { return os << c.name; }

class PerimeterLimit : public ::testing::TestWithParam<PerimeterCase> {};

// The asserts before the cleaning check the case itself: a blob changed by the opening, split in
// two or of another length than stated would test a different boundary from the one its name
// gives.
TEST_P(PerimeterLimit, KeepsOnlyContoursAtLeastTheLimit) {
  const PerimeterCase& c = GetParam();
  const cv::Mat blob = c.blob();
  // The blob passes the opening and closing unchanged, so its contour is the
  // one measured here.
  ASSERT_TRUE(testkit::sameImage(openClose(blob), blob));
  std::vector<std::vector<cv::Point>> contours;
  // These are the retrieval and approximation modes under which the stated lengths hold. Dropping
  // the points along straight runs does not change the arc length.
  cv::findContours(blob.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  ASSERT_EQ(contours.size(), 1u);
  ASSERT_NEAR(cv::arcLength(contours[0], true), c.perimeter, 1e-4);

  cv::Mat mask = blob.clone();
  cleanForegroundMask(mask, options(1, 4.0f));
  // Survivors must come back identical to the blob, not merely nonempty, so a redraw that grew or
  // shrank the outline would fail here as well.
  if (c.survives)
    EXPECT_TRUE(testkit::sameImage(mask, blob));
  else
    EXPECT_EQ(cv::countNonZero(mask), 0);
}

// A filled w x h rectangle has the contour length 2 (w - 1) + 2 (h - 1).
cv::Mat rectBlob(int w, int h) { return withRects({cv::Rect(100, 90, w, h)}); }

// The same with its top-left pixel cut off: one corner becomes a diagonal
// step of length sqrt(2) instead of 2.
cv::Mat cutCornerBlob(int w, int h) {
  // at takes the row first, so (90, 100) is the pixel at x 100, y 90, the rectangle's top-left
  // corner. A 3 x 3 opening and closing leave this cut as it is, which the test asserts before
  // relying on it.
  cv::Mat m = rectBlob(w, h);
  m.at<uchar>(90, 100) = 0;
  return m;
}

// A 40 x 32 rectangle gives 2 * 39 + 2 * 31 = 140 and a 12 x 60 one 2 * 11 + 2 * 59 = 140, so a
// contour exactly on the limit must be kept. Cutting a corner gives 140 - 2 + 1.414 = 139.41,
// which is under the limit by less than one and would pass if the length were rounded up.
INSTANTIATE_TEST_SUITE_P(
    Boundary, PerimeterLimit,
    ::testing::Values(PerimeterCase{"Exactly140Survives", [] { return rectBlob(40, 32); }, 140.0, true},
                      PerimeterCase{"Exactly140TallSurvives", [] { return rectBlob(12, 60); }, 140.0, true},
                      PerimeterCase{"Just139Removed", [] { return cutCornerBlob(40, 32); }, 138.0 + std::sqrt(2.0),
                                    false},
                      PerimeterCase{"Only138Removed", [] { return rectBlob(40, 31); }, 138.0, false},
                      PerimeterCase{"Well142Survives", [] { return rectBlob(41, 32); }, 142.0, true}),
    [](const ::testing::TestParamInfo<PerimeterCase>& info) { return info.param.name; });

// ---- Statistics ----------------------------------------------------------

TEST(CleanupStatistics, RectangleGivesItsBoxAndTruncatedCentroid) {
  // The columns run from 50 to 90, so the centre in x is exactly 70, while the rows 60 to 91 put
  // it at 75.5 in y. One coordinate thus checks the exact case and the other the truncation.
  cv::Mat mask = withRects({cv::Rect(50, 60, 41, 32)});
  const CleanupStatistics s = cleanForegroundMask(mask, options(1, 4.0f, 4));
  EXPECT_EQ(s.boxes, std::vector<cv::Rect>{cv::Rect(50, 60, 41, 32)});
  EXPECT_EQ(s.centroids, std::vector<cv::Point>{cv::Point(70, 75)});  // y: 60 + 15.5 truncated
}

// The outer outline spans x 60 to 160 and y 50 to 130, centre (110, 90). Averaging the mask's own
// pixels instead would push x to about 124, because the hole, centred at x 93, takes weight from
// the left. The hole is centred in y, so only x tells the two apart.
TEST(CleanupStatistics, CentroidIsThatOfTheFilledOutlineNotOfTheMask) {
  // The ring's hole is filled by the redraw; its centroid moves accordingly.
  cv::Mat mask = blank();
  mask(cv::Rect(60, 50, 101, 81)).setTo(255);
  mask(cv::Rect(66, 56, 55, 69)).setTo(0);  // hole off centre, to the left
  const CleanupStatistics s = cleanForegroundMask(mask, options(1, 4.0f, 1));
  EXPECT_EQ(s.centroids, std::vector<cv::Point>{cv::Point(110, 90)});
}

struct CapacityCase {
  std::string name;
  int capacity;  // kNoStatistics: none asked for
  int expectedCount;
};

std::ostream& operator<<(std::ostream& os, const CapacityCase& c) { return os << c.name; }

class CleanupCapacity : public ::testing::TestWithParam<CapacityCase> {};

// Capacity limits the reported entries and not the drawing: with capacity 1 both blobs must still
// be in the mask. Their contours measure 196 and 236, above the limit of 140, so the perimeter
// filter drops neither.
TEST_P(CleanupCapacity, GivesOnlyUpToTheCapacityAndDrawsAll) {
  const CapacityCase& c = GetParam();
  const cv::Rect a(30, 30, 60, 40), b(200, 150, 70, 50);
  cv::Mat mask = withRects({a, b});
  const cv::Mat expected = mask.clone();

  // Entry 0 belongs to the blob the contour finder lists first.
  std::vector<std::vector<cv::Point>> contours;
  // The order is taken from findContours at run time instead of being written down, so the test
  // does not depend on which of the two blobs it lists first.
  cv::findContours(mask.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  ASSERT_EQ(contours.size(), 2u);
  const cv::Rect first = cv::boundingRect(contours[0]);
  const cv::Rect second = cv::boundingRect(contours[1]);

  const CleanupStatistics s = cleanForegroundMask(mask, options(1, 4.0f, c.capacity));
  EXPECT_TRUE(testkit::sameImage(mask, expected));
  const cv::Rect rects[2] = {first, second};
  CleanupStatistics want;
  for (int i = 0; i < c.expectedCount; ++i) {
    const cv::Rect& r = rects[i];
    want.boxes.push_back(r);
    // The centre of a filled rectangle is half of (size - 1) from its corner, and integer division
    // truncates it as the statistics do. For the 60 x 40 blob at (30, 30) this gives 30 + 59 / 2 =
    // 59 and 30 + 39 / 2 = 49.
    want.centroids.emplace_back(r.x + (r.width - 1) / 2, r.y + (r.height - 1) / 2);
  }
  EXPECT_TRUE(sameStatistics(s, want));
}

// The expected count is the smaller of the capacity and the two blobs, and 0 for a negative
// capacity. That last case has statistics switched on, unlike the sentinel case, yet both must
// give empty lists.
INSTANTIATE_TEST_SUITE_P(Cases, CleanupCapacity,
                         ::testing::Values(CapacityCase{"TwoBlobsCapacityOne", 1, 1},
                                           CapacityCase{"TwoBlobsCapacityFour", 4, 2},
                                           CapacityCase{"CapacityZero", 0, 0},
                                           CapacityCase{"CapacityNegative", -3, 0},
                                           CapacityCase{"NoStatisticsAskedFor", kNoStatistics, 0}),
                         [](const ::testing::TestParamInfo<CapacityCase>& info) { return info.param.name; });

// ---- Bad input ----------------------------------------------------------

TEST(CleanupInput, WrongMasksFailInTheArgumentCheck) {
  cv::Mat empty;
  cv::Mat colour(40, 40, CV_8UC3, cv::Scalar::all(255));
  cv::Mat floats(40, 40, CV_32FC1, cv::Scalar(1.0));
  EXPECT_THROW(cleanForegroundMask(empty, options(1, 4.0f)), cv::Exception);
  EXPECT_THROW(cleanForegroundMask(colour, options(1, 4.0f)), cv::Exception);
  EXPECT_THROW(cleanForegroundMask(floats, options(1, 4.0f)), cv::Exception);
  // The rejected masks are left as they were.
  EXPECT_EQ(cv::countNonZero(floats), 40 * 40);
}

// ---- Against the library's scanning interface ---------------------------

// Blobs of random ellipses and rectangles plus speckle, of assorted sizes.
cv::Mat randomMask(cv::Size size, int seed) {
  cv::RNG rng(seed);
  cv::Mat m = cv::Mat::zeros(size, CV_8UC1);
  // Between 3 and 11 blobs, depending on the seed: seed 8 gives 3 + 8 = 11 and seed 9 is back at
  // 3.
  const int blobs = 3 + seed % 9;
  for (int i = 0; i < blobs; ++i) {
    const cv::Point centre(rng.uniform(0, size.width), rng.uniform(0, size.height));
    // The upper bound is exclusive, and size / 5 has to exceed 2 for the range to hold more than
    // one value: a width of 20 gives axes of 2 or 3. For a rectangle the centre serves as its
    // top-left corner and the axes as its size; parts beyond the image are clipped by the drawing.
    const cv::Size axes(rng.uniform(2, size.width / 5), rng.uniform(2, size.height / 5));
    if (rng.uniform(0, 2) == 0)
      cv::ellipse(m, centre, axes, rng.uniform(0.0, 180.0), 0, 360, cv::Scalar(255), cv::FILLED);
    else
      cv::rectangle(m, cv::Rect(centre, axes), cv::Scalar(255), cv::FILLED);
  }
  // The noise is uniform from 0 to 99, so below 6 sets about 6 percent of the pixels and above 96
  // clears about 3 percent. The speckle gives the opening and closing work both outside and inside
  // the blobs.
  cv::Mat noise(size, CV_8UC1);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 100);
  m.setTo(255, noise < 6);
  m.setTo(0, noise > 96);
  return m;
}

struct ReferenceCase {
  std::string name;
  cv::Size size;
  int approxPolygon;
  float scale;
  int capacity;  // kNoStatistics: none asked for
};

std::ostream& operator<<(std::ostream& os, const ReferenceCase& c) { return os << c.name; }

class AgainstScanning : public ::testing::TestWithParam<ReferenceCase> {};

// The mask comparison is an ASSERT and ends the test at the first seed that differs, while
// differing statistics are reported and the loop goes on, since they can differ on their own.
TEST_P(AgainstScanning, SameMaskAndStatistics) {
  const ReferenceCase& c = GetParam();
  // Several masks in a row through one workspace, so what it keeps between
  // calls is exercised too.
  background::CleanupWorkspace workspace;
  const CleanupOptions o = options(c.approxPolygon, c.scale, c.capacity);
  for (int seed = 1; seed <= 12; ++seed) {
    const cv::Mat input = randomMask(c.size, seed);
    cv::Mat ours = input.clone();
    cv::Mat theirs = input.clone();
    const CleanupStatistics mine = cleanForegroundMask(ours, o, workspace);
    const CleanupStatistics ref = scanningCleanup(theirs, o);
    ASSERT_TRUE(testkit::sameImage(ours, theirs)) << "seed " << seed;
    EXPECT_TRUE(sameStatistics(mine, ref)) << "seed " << seed;
  }
}

// The limits follow (width + height) / scale: 160 x 120 at scale 40 gives 7, and 161 x 97 at 25
// gives 10.32, so small blobs get through. Scale -2 gives -175, which any contour length reaches.
// The two zeros match floating-point division, where 0.0 leads to plus infinity and -0.0 to minus
// infinity, hence none kept and all kept.
INSTANTIATE_TEST_SUITE_P(
    Masks, AgainstScanning,
    ::testing::Values(ReferenceCase{"PolygonNoStatistics", {320, 240}, 1, 4.0f, kNoStatistics},
                      ReferenceCase{"PolygonStatistics", {320, 240}, 1, 4.0f, 4},
                      ReferenceCase{"HullStatistics", {320, 240}, 0, 4.0f, 4},
                      ReferenceCase{"SmallBlobsKept", {160, 120}, 1, 40.0f, 4},
                      ReferenceCase{"HullSmallBlobsKept", {161, 97}, 0, 25.0f, 3},
                      ReferenceCase{"NegativeScaleKeepsAll", {200, 150}, 1, -2.0f, 4},
                      ReferenceCase{"NegativeZeroScaleKeepsAll", {200, 150}, 0, -0.0f, 4},
                      ReferenceCase{"ZeroScaleKeepsNone", {200, 150}, 1, 0.0f, 4}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

// The negative scale takes the perimeter limit out of play, so what is missing then was lost to
// the cleared edge and not to the filter.
TEST(AgainstScanningTiny, MasksWithLittleOrNoRoomInsideTheEdge) {
  const cv::Size sizes[] = {{1, 1}, {7, 1}, {1, 7}, {2, 2}, {3, 3}, {4, 3}, {5, 5}};
  for (const cv::Size size : sizes) {
    for (const int approxPolygon : {0, 1}) {
      for (const float scale : {4.0f, -1.0f}) {
        cv::Mat ours(size, CV_8UC1, cv::Scalar(255));
        cv::Mat theirs = ours.clone();
        const CleanupStatistics mine = cleanForegroundMask(ours, options(approxPolygon, scale, 4));
        const CleanupStatistics ref = scanningCleanup(theirs, options(approxPolygon, scale, 4));
        const std::string where = "size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                  " polygon " + std::to_string(approxPolygon) + " scale " + std::to_string(scale);
        EXPECT_TRUE(testkit::sameImage(ours, theirs)) << where;
        EXPECT_TRUE(sameStatistics(mine, ref)) << where;
        // Nothing fits inside the cleared edge of masks up to 2 pixels wide;
        // with scale 4 the 3 x 3 mask's single inner pixel is too short.
        if (size.width <= 2 || size.height <= 2 || (size == cv::Size(3, 3) && scale > 0)) {
          EXPECT_EQ(cv::countNonZero(ours), 0) << where;
        }
      }
    }
  }
}

// randomMask where it has room for its blobs; in thinner masks, dense
// speckle of which some survives the opening.
cv::Mat anyMask(cv::Size size, int seed) {
  // Below 20 pixels in either direction the axis ranges in randomMask shrink to little or nothing,
  // or turn upside down, so such sizes get plain speckle.
  if (size.width >= 20 && size.height >= 20) return randomMask(size, seed);
  cv::Mat noise(size, CV_8UC1);
  cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0, 100);
  // About 70 percent of the pixels become foreground. The comparison yields 255 or 0, so the
  // result is already a binary mask.
  return noise < 70;
}

// Foreground in assorted nonzero values instead of 255 alone.
cv::Mat greyMask(cv::Size size, int seed) {
  const cv::Mat binary = randomMask(size, seed);
  cv::Mat values(size, CV_8UC1);
  // The offset on the seed gives the values a random sequence of their own, apart from the one
  // that shaped the blobs. The range 1 to 255 leaves out 0, so no foreground pixel turns into
  // background.
  cv::RNG(seed + 1000).fill(values, cv::RNG::UNIFORM, 1, 256);
  cv::Mat grey = cv::Mat::zeros(size, CV_8UC1);
  // grey already has the right size and type, so copyTo keeps its buffer and the pixels outside
  // the mask stay 0.
  values.copyTo(grey, binary);
  return grey;
}

// Widths around multiples of 64 pixels, heights of many rows and of one,
// and grey foreground, whose opening and closing by minimum and maximum
// must still give the blobs that the pixels' being nonzero gives.
struct EdgeCase {
  std::string name;
  cv::Size size;
  bool grey;
};

std::ostream& operator<<(std::ostream& os, const EdgeCase& c) { return os << c.name; }

class AgainstScanningAtEdges : public ::testing::TestWithParam<EdgeCase> {};

// Scale 8 sets a low limit, 128 / 8 = 16 for the 64 x 64 mask, so that many small contours take
// part, and both the polygon and the hull redraw run on the same input.
TEST_P(AgainstScanningAtEdges, SameMaskAndStatistics) {
  const EdgeCase& c = GetParam();
  for (int seed = 1; seed <= 8; ++seed) {
    const cv::Mat input = c.grey ? greyMask(c.size, seed) : anyMask(c.size, seed);
    for (const int approxPolygon : {0, 1}) {
      cv::Mat ours = input.clone();
      cv::Mat theirs = input.clone();
      const CleanupStatistics mine = cleanForegroundMask(ours, options(approxPolygon, 8.0f, 4));
      const CleanupStatistics ref = scanningCleanup(theirs, options(approxPolygon, 8.0f, 4));
      const std::string where = "seed " + std::to_string(seed) + " polygon " + std::to_string(approxPolygon);
      ASSERT_TRUE(testkit::sameImage(ours, theirs)) << where;
      EXPECT_TRUE(sameStatistics(mine, ref)) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Masks, AgainstScanningAtEdges,
                         ::testing::Values(EdgeCase{"Width63", {63, 90}, false},
                                           EdgeCase{"Width64", {64, 64}, false},
                                           EdgeCase{"Width65", {65, 71}, false},
                                           EdgeCase{"Width129Tall", {129, 1001}, false},
                                           EdgeCase{"Width1", {1, 300}, false},
                                           EdgeCase{"Height1", {300, 1}, false},
                                           EdgeCase{"Grey320x240", {320, 240}, true},
                                           EdgeCase{"Grey191x203", {191, 203}, true}),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// With scale -1 the limit is negative and no strip is dropped for its length. A strip two pixels
// wide loses its outermost line to the cleared edge and comes back one pixel wide.
TEST(AgainstScanningAtEdges, NarrowStripsAlongEveryEdge) {
  // Strips two and three pixels wide along each edge: the opening keeps
  // them only when the pixels beyond the image count as foreground to the
  // erosion; at widths of whole words the right edge is a word's last bit.
  for (const cv::Size size : {cv::Size(64, 40), cv::Size(128, 33), cv::Size(65, 40), cv::Size(127, 50)}) {
    for (const int width : {2, 3}) {
      const int w = size.width, h = size.height;
      const cv::Mat input = withRects({cv::Rect(0, 5, width, 20), cv::Rect(w - width, 8, width, 20),
                                       cv::Rect(10, 0, 20, width), cv::Rect(30, h - width, 25, width)},
                                      size);
      cv::Mat ours = input.clone();
      cv::Mat theirs = input.clone();
      cleanForegroundMask(ours, options(1, -1.0f));
      scanningCleanup(theirs, options(1, -1.0f));
      EXPECT_TRUE(testkit::sameImage(ours, theirs)) << size << " strips " << width;
      // Two empty masks would also be equal, so this makes sure the strips really survived in the
      // result being compared.
      EXPECT_GT(cv::countNonZero(ours), 0) << size << " strips " << width;
    }
  }
}

// ---- Thread counts and overlapping calls ----------------------------------

struct Cleaned {
  cv::Mat mask;
  CleanupStatistics stats;
};

// The scoped object lives until the return, so the cleaning runs inside its scope. The input is
// cloned, which lets the same mask be run again with another thread count.
Cleaned cleanOnThreads(const cv::Mat& input, int threads) {
  testkit::ScopedThreadCount scoped(threads);
  Cleaned out;
  out.mask = input.clone();
  out.stats = cleanForegroundMask(out.mask, options(1, 16.0f, 4));
  return out;
}

void expectSame(const Cleaned& a, const Cleaned& b, const std::string& where) {
  EXPECT_TRUE(testkit::sameImage(a.mask, b.mask)) << where;
  EXPECT_TRUE(sameStatistics(a.stats, b.stats)) << where;
}

struct ThreadSizeCase {
  std::string name;
  cv::Size size;
};

std::ostream& operator<<(std::ostream& os, const ThreadSizeCase& c) { return os << c.name; }

class CleanupThreads : public ::testing::TestWithParam<ThreadSizeCase> {};

// The single-thread run is the reference, so this test shows only that the thread count makes no
// difference; whether the result itself is right is left to the tests above.
TEST_P(CleanupThreads, AllThreadsMatchOne) {
  const cv::Size size = GetParam().size;
  for (int seed = 1; seed <= 4; ++seed) {
    const cv::Mat input = anyMask(size, seed);
    const Cleaned one = cleanOnThreads(input, 1);
    const Cleaned many = cleanOnThreads(input, testkit::manyThreads());
    expectSame(one, many, "seed " + std::to_string(seed));
  }
}

// Sizes that do not divide evenly into stripes or words, and ones with
// fewer rows than threads.
INSTANTIATE_TEST_SUITE_P(Sizes, CleanupThreads,
                         ::testing::Values(ThreadSizeCase{"Odd641x479", {641, 479}},
                                           ThreadSizeCase{"OnePixel", {1, 1}},
                                           ThreadSizeCase{"Narrow3x97", {3, 97}},
                                           ThreadSizeCase{"Flat97x3", {97, 3}},
                                           ThreadSizeCase{"Hd1921x1081", {1921, 1081}}),
                         [](const ::testing::TestParamInfo<ThreadSizeCase>& info) { return info.param.name; });

TEST(CleanupThreads, CallsOnTwoThreadsAtOnceKeepTheirOwnState) {
  // Masks of different sizes, so that a shared buffer would be resized
  // under the other call; each thread reuses its own workspace.
  const cv::Mat inputs[2] = {randomMask(cv::Size(640, 480), 3), randomMask(cv::Size(333, 251), 5)};
  // Worked out before the second thread starts, so the reference results come from calls that do
  // not overlap.
  const Cleaned expected[2] = {cleanOnThreads(inputs[0], 1), cleanOnThreads(inputs[1], 1)};
  Cleaned results[2][20];
  // Each thread writes only to its own row of results and merely reads inputs, so the test needs
  // no lock. Twenty rounds per thread make it likely that the calls really overlap.
  auto run = [&](int which) {
    background::CleanupWorkspace workspace;
    for (Cleaned& r : results[which]) {
      r.mask = inputs[which].clone();
      r.stats = cleanForegroundMask(r.mask, options(1, 16.0f, 4), workspace);
    }
  };
  std::thread other(run, 1);
  run(0);
  // The join has to come before the comparison, which reads the results written by the other
  // thread.
  other.join();
  for (int which = 0; which < 2; ++which)
    for (const Cleaned& r : results[which]) expectSame(r, expected[which], "mask " + std::to_string(which));
}

// ---- Several masks in one call ------------------------------------------

// Each mask alone, in place.
Cleaned cleanedAlone(const cv::Mat& input, const CleanupOptions& o) {
  Cleaned c{input.clone(), {}};
  c.stats = cleanForegroundMask(c.mask, o);
  return c;
}

// The third mask is only 5 pixels wide, so one batch mixes large, medium and very thin masks, and
// state left over from one of them would show in another.
TEST(CleanupSeveral, EachMaskAsWhenCleanedAloneOnOneThreadOrAll) {
  const cv::Mat inputs[3] = {randomMask(cv::Size(641, 479), 2), randomMask(cv::Size(320, 240), 7),
                             anyMask(cv::Size(5, 40), 3)};
  for (const int threads : {1, testkit::manyThreads()}) {
    for (const int capacity : {kNoStatistics, 3}) {
      testkit::ScopedThreadCount scoped(threads);
      const CleanupOptions o = options(1, 4.0f, capacity);
      const cv::Mat sources[3] = {inputs[0].clone(), inputs[1].clone(), inputs[2].clone()};
      // Into a fresh image, into one of another size holding something, and
      // in place.
      cv::Mat fresh;
      // 30 rows by 20 columns filled with 9, where the result needs 240 by 320: neither the old
      // size nor the old contents may show in the output.
      cv::Mat reused(30, 20, CV_8UC1, cv::Scalar(9));
      cv::Mat inPlace = inputs[2].clone();
      const std::vector<CleanupStatistics> stats =
          cleanForegroundMasks({{&sources[0], &fresh}, {&sources[1], &reused}, {&inPlace, &inPlace}}, o);
      const std::string where = std::to_string(threads) + " threads, capacity " + std::to_string(capacity);
      ASSERT_EQ(stats.size(), 3u);
      const cv::Mat* cleaned[3] = {&fresh, &reused, &inPlace};
      for (int j = 0; j < 3; ++j) {
        const Cleaned alone = cleanedAlone(inputs[j], o);
        EXPECT_TRUE(testkit::sameImage(*cleaned[j], alone.mask)) << where << " mask " << j;
        EXPECT_TRUE(sameStatistics(stats[static_cast<std::size_t>(j)], alone.stats)) << where << " mask " << j;
      }
      // Guards against comparing empty lists with empty lists. The sentinel is negative, so the
      // round without statistics skips this check.
      if (capacity > 0) {
        EXPECT_FALSE(stats[0].boxes.empty()) << where;
      }
      // When source and destination are different images, the source must come through the call
      // unchanged.
      EXPECT_TRUE(testkit::sameImage(sources[0], inputs[0])) << where;
      EXPECT_TRUE(testkit::sameImage(sources[1], inputs[1])) << where;
    }
  }
}

// The faulty job stands last on purpose: if masks were checked one at a time as they were cleaned,
// the two good jobs would already have been written when the exception came. The destinations must
// keep their size and contents, and the empty one must not even be allocated.
TEST(CleanupSeveral, AWrongMaskFailsBeforeAnyImageIsTouched) {
  const cv::Mat good = randomMask(cv::Size(320, 240), 4);
  const cv::Mat colour(40, 40, CV_8UC3, cv::Scalar::all(255));
  cv::Mat inPlace = good.clone();
  cv::Mat cleaned(10, 10, CV_8UC1, cv::Scalar(3));
  cv::Mat other;
  const std::vector<CleanupJob> jobs = {{&inPlace, &inPlace}, {&good, &cleaned}, {&colour, &other}};
  EXPECT_THROW(cleanForegroundMasks(jobs, options(1, 4.0f)), cv::Exception);
  EXPECT_TRUE(testkit::sameImage(inPlace, good));
  EXPECT_TRUE(testkit::sameImage(cleaned, cv::Mat(10, 10, CV_8UC1, cv::Scalar(3))));
  EXPECT_TRUE(other.empty());
}

}  // namespace
