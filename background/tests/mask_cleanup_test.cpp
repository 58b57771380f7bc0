#include "background/mask_cleanup.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/images.hpp"
#include "testkit/thread_count.hpp"

namespace {

using background::cleanForegroundMask;
using background::cleanForegroundMasks;
using background::CleanupJob;

cv::Mat blank(cv::Size size = cv::Size(320, 240)) { return cv::Mat::zeros(size, CV_8UC1); }

cv::Mat withRects(std::initializer_list<cv::Rect> rects, cv::Size size = cv::Size(320, 240)) {
  cv::Mat m = blank(size);
  for (const cv::Rect& r : rects) m(r).setTo(255);
  return m;
}

// Opening then closing with a 3 x 3 rectangle, as the cleanup starts.
cv::Mat openClose(const cv::Mat& mask) {
  cv::Mat m = mask.clone();
  cv::morphologyEx(m, m, cv::MORPH_OPEN, cv::Mat());
  cv::morphologyEx(m, m, cv::MORPH_CLOSE, cv::Mat());
  return m;
}

// ---- Shapes and what comes back -----------------------------------------

struct ShapeCase {
  std::string name;
  std::function<cv::Mat()> input;
  int approxPolygon;
  float scale;
  std::function<cv::Mat()> expected;
};

std::ostream& operator<<(std::ostream& os, const ShapeCase& c) { return os << c.name; }

class CleanupShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CleanupShapes, GivesTheExpectedMask) {
  const ShapeCase& c = GetParam();
  cv::Mat mask = c.input();
  int count = 8;
  cv::Rect boxes[8];
  cv::Point centroids[8];
  cleanForegroundMask(mask, c.approxPolygon, c.scale, &count, boxes, centroids);
  EXPECT_TRUE(testkit::sameImage(mask, c.expected()));

  // Without statistics the mask is the same.
  cv::Mat plain = c.input();
  cleanForegroundMask(plain, c.approxPolygon, c.scale, nullptr, nullptr, nullptr);
  EXPECT_TRUE(testkit::sameImage(plain, mask));
}

cv::Mat ring() {
  cv::Mat m = withRects({cv::Rect(60, 50, 100, 80)});
  m(cv::Rect(90, 75, 40, 30)).setTo(0);
  return m;
}

cv::Mat cShape() {
  cv::Mat m = withRects({cv::Rect(60, 50, 100, 80)});
  m(cv::Rect(110, 70, 50, 40)).setTo(0);  // notch open to the right
  return m;
}

cv::Mat noisyWithBlob() {
  cv::Mat m = withRects({cv::Rect(100, 80, 60, 50)});
  for (int i = 0; i < 40; ++i) m.at<uchar>((i * 37) % 240, (i * 91) % 320) = 255;  // lone specks
  m(cv::Rect(120, 100, 1, 1)).setTo(0);                                         // a pin hole
  return m;
}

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

TEST_P(PerimeterLimit, KeepsOnlyContoursAtLeastTheLimit) {
  const PerimeterCase& c = GetParam();
  const cv::Mat blob = c.blob();
  // The blob passes the opening and closing unchanged, so its contour is the
  // one measured here.
  ASSERT_TRUE(testkit::sameImage(openClose(blob), blob));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(blob.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  ASSERT_EQ(contours.size(), 1u);
  ASSERT_NEAR(cv::arcLength(contours[0], true), c.perimeter, 1e-4);

  cv::Mat mask = blob.clone();
  cleanForegroundMask(mask, 1, 4.0f, nullptr, nullptr, nullptr);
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
  cv::Mat m = rectBlob(w, h);
  m.at<uchar>(90, 100) = 0;
  return m;
}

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

const cv::Rect kSentinelBox(-7, -7, -7, -7);
const cv::Point kSentinelPoint(-9, -9);

struct Stats {
  int count;
  cv::Rect boxes[4];
  cv::Point centroids[4];
  explicit Stats(int capacity) : count(capacity) {
    for (auto& b : boxes) b = kSentinelBox;
    for (auto& p : centroids) p = kSentinelPoint;
  }
};

TEST(CleanupStatistics, RectangleGivesItsBoxAndTruncatedCentroid) {
  cv::Mat mask = withRects({cv::Rect(50, 60, 41, 32)});
  Stats s(4);
  cleanForegroundMask(mask, 1, 4.0f, &s.count, s.boxes, s.centroids);
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.boxes[0], cv::Rect(50, 60, 41, 32));
  EXPECT_EQ(s.centroids[0], cv::Point(70, 75));  // y: 60 + 15.5 truncated
  EXPECT_EQ(s.boxes[1], kSentinelBox);
  EXPECT_EQ(s.centroids[1], kSentinelPoint);
}

TEST(CleanupStatistics, CentroidIsThatOfTheFilledOutlineNotOfTheMask) {
  // The ring's hole is filled by the redraw; its centroid moves accordingly.
  cv::Mat mask = blank();
  mask(cv::Rect(60, 50, 101, 81)).setTo(255);
  mask(cv::Rect(66, 56, 55, 69)).setTo(0);  // hole off centre, to the left
  Stats s(1);
  cleanForegroundMask(mask, 1, 4.0f, &s.count, s.boxes, s.centroids);
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.centroids[0], cv::Point(110, 90));
}

struct CapacityCase {
  std::string name;
  int capacity;
  bool withBoxes;
  bool withCentroids;
  int expectedCount;
};

std::ostream& operator<<(std::ostream& os, const CapacityCase& c) { return os << c.name; }

class CleanupCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(CleanupCapacity, WritesOnlyUpToTheCapacityAndDrawsAll) {
  const CapacityCase& c = GetParam();
  const cv::Rect a(30, 30, 60, 40), b(200, 150, 70, 50);
  cv::Mat mask = withRects({a, b});
  const cv::Mat expected = mask.clone();

  // Entry 0 belongs to the blob the contour finder lists first.
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  ASSERT_EQ(contours.size(), 2u);
  const cv::Rect first = cv::boundingRect(contours[0]);
  const cv::Rect second = cv::boundingRect(contours[1]);

  Stats s(c.capacity);
  cleanForegroundMask(mask, 1, 4.0f, &s.count, c.withBoxes ? s.boxes : nullptr,
                      c.withCentroids ? s.centroids : nullptr);
  EXPECT_TRUE(testkit::sameImage(mask, expected));
  EXPECT_EQ(s.count, c.expectedCount);
  const cv::Rect rects[2] = {first, second};
  for (int i = 0; i < 4; ++i) {
    const bool written = i < c.expectedCount;
    const cv::Rect& r = rects[i < 2 ? i : 0];
    EXPECT_EQ(s.boxes[i], written && c.withBoxes ? r : kSentinelBox) << "entry " << i;
    EXPECT_EQ(s.centroids[i],
              written && c.withCentroids ? cv::Point(r.x + (r.width - 1) / 2, r.y + (r.height - 1) / 2)
                                         : kSentinelPoint)
        << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CleanupCapacity,
                         ::testing::Values(CapacityCase{"TwoBlobsCapacityOne", 1, true, true, 1},
                                           CapacityCase{"TwoBlobsCapacityFour", 4, true, true, 2},
                                           CapacityCase{"CapacityZero", 0, true, true, 0},
                                           CapacityCase{"CapacityNegative", -3, true, true, 0},
                                           CapacityCase{"BoxesOnly", 4, true, false, 2},
                                           CapacityCase{"CentroidsOnly", 4, false, true, 2}),
                         [](const ::testing::TestParamInfo<CapacityCase>& info) { return info.param.name; });

TEST(CleanupStatistics, NullCountLeavesTheArraysUntouched) {
  cv::Mat mask = withRects({cv::Rect(30, 30, 60, 40), cv::Rect(200, 150, 70, 50)});
  Stats s(4);
  cleanForegroundMask(mask, 1, 4.0f, nullptr, s.boxes, s.centroids);
  EXPECT_EQ(cv::countNonZero(mask), 60 * 40 + 70 * 50);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.boxes[i], kSentinelBox);
    EXPECT_EQ(s.centroids[i], kSentinelPoint);
  }
}

// ---- Bad input ----------------------------------------------------------

TEST(CleanupInput, WrongMasksFailInTheArgumentCheck) {
  cv::Mat empty;
  cv::Mat colour(40, 40, CV_8UC3, cv::Scalar::all(255));
  cv::Mat floats(40, 40, CV_32FC1, cv::Scalar(1.0));
  EXPECT_THROW(cleanForegroundMask(empty, 1, 4.0f, nullptr, nullptr, nullptr), cv::Exception);
  EXPECT_THROW(cleanForegroundMask(colour, 1, 4.0f, nullptr, nullptr, nullptr), cv::Exception);
  EXPECT_THROW(cleanForegroundMask(floats, 1, 4.0f, nullptr, nullptr, nullptr), cv::Exception);
  // The rejected masks are left as they were.
  EXPECT_EQ(cv::countNonZero(floats), 40 * 40);
}

// ---- Against the library's scanning interface ---------------------------

// The cleanup written with the library's scanning interface, step by step,
// with a whole-image temporary per blob for the statistics.
void scanningCleanup(cv::Mat& mat, int approxPolygon, float perimeterScale, int* count, cv::Rect* boxes,
                     cv::Point* centroids) {
  IplImage ipl = cvIplImage(mat);
  IplImage* mask = &ipl;
  cvMorphologyEx(mask, mask, nullptr, nullptr, CV_MOP_OPEN, 1);
  cvMorphologyEx(mask, mask, nullptr, nullptr, CV_MOP_CLOSE, 1);
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvContourScanner scanner =
      cvStartFindContours(mask, storage, sizeof(CvContour), CV_RETR_EXTERNAL, CV_CHAIN_APPROX_SIMPLE, cvPoint(0, 0));
  CvSeq* c;
  while ((c = cvFindNextContour(scanner)) != nullptr) {
    const double len = cvArcLength(c, CV_WHOLE_SEQ, 1);
    const double q = (mask->height + mask->width) / static_cast<double>(perimeterScale);
    if (q > len) {
      cvSubstituteContour(scanner, nullptr);
    } else {
      CvSeq* outline = approxPolygon != 0 ? cvApproxPoly(c, sizeof(CvContour), storage, CV_POLY_APPROX_DP, 2.0, 0)
                                          : cvConvexHull2(c, storage, CV_CLOCKWISE, 1);
      cvSubstituteContour(scanner, outline);
    }
  }
  CvSeq* list = cvEndFindContours(&scanner);
  cvSetZero(mask);
  const CvScalar white = cvScalar(255, 255, 255, 0);
  if (count == nullptr) {
    for (c = list; c != nullptr; c = c->h_next) cvDrawContours(mask, c, white, white, -1, CV_FILLED, 8);
  } else {
    const int capacity = *count;
    int filled = 0;
    IplImage* temp = cvCloneImage(mask);
    int i = 0;
    for (c = list; c != nullptr; c = c->h_next, ++i) {
      if (i < capacity) {
        cvDrawContours(temp, c, white, white, -1, CV_FILLED, 8);
        if (centroids != nullptr) {
          CvMoments moments;
          cvMoments(temp, &moments, 1);
          const double m00 = cvGetSpatialMoment(&moments, 0, 0);
          const double m10 = cvGetSpatialMoment(&moments, 1, 0);
          const double m01 = cvGetSpatialMoment(&moments, 0, 1);
          centroids[i] = cv::Point(static_cast<int>(m10 / m00), static_cast<int>(m01 / m00));
        }
        if (boxes != nullptr) {
          // A hull made by this interface carries no rectangle in its
          // header, so reading the stored one (update flag 0) gives an empty
          // rectangle; the cleanup reports the hull's real bounding box.
          const CvRect r = cvBoundingRect(c, approxPolygon != 0 ? 0 : 1);
          boxes[i] = cv::Rect(r.x, r.y, r.width, r.height);
        }
        cvSetZero(temp);
        ++filled;
      }
      cvDrawContours(mask, c, white, white, -1, CV_FILLED, 8);
    }
    *count = filled;
    cvReleaseImage(&temp);
  }
  cvReleaseMemStorage(&storage);
}

// Blobs of random ellipses and rectangles plus speckle, of assorted sizes.
cv::Mat randomMask(cv::Size size, int seed) {
  cv::RNG rng(seed);
  cv::Mat m = cv::Mat::zeros(size, CV_8UC1);
  const int blobs = 3 + seed % 9;
  for (int i = 0; i < blobs; ++i) {
    const cv::Point centre(rng.uniform(0, size.width), rng.uniform(0, size.height));
    const cv::Size axes(rng.uniform(2, size.width / 5), rng.uniform(2, size.height / 5));
    if (rng.uniform(0, 2) == 0)
      cv::ellipse(m, centre, axes, rng.uniform(0.0, 180.0), 0, 360, cv::Scalar(255), cv::FILLED);
    else
      cv::rectangle(m, cv::Rect(centre, axes), cv::Scalar(255), cv::FILLED);
  }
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
  int capacity;  // -1: no statistics
};

std::ostream& operator<<(std::ostream& os, const ReferenceCase& c) { return os << c.name; }

class AgainstScanning : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(AgainstScanning, SameMaskAndStatistics) {
  const ReferenceCase& c = GetParam();
  // Several masks in a row, so the state kept between calls is exercised too.
  for (int seed = 1; seed <= 12; ++seed) {
    const cv::Mat input = randomMask(c.size, seed);
    cv::Mat ours = input.clone();
    cv::Mat theirs = input.clone();
    Stats mine(c.capacity), ref(c.capacity);
    const bool stats = c.capacity >= 0;
    cleanForegroundMask(ours, c.approxPolygon, c.scale, stats ? &mine.count : nullptr, mine.boxes, mine.centroids);
    scanningCleanup(theirs, c.approxPolygon, c.scale, stats ? &ref.count : nullptr, ref.boxes, ref.centroids);
    ASSERT_TRUE(testkit::sameImage(ours, theirs)) << "seed " << seed;
    ASSERT_EQ(mine.count, ref.count) << "seed " << seed;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(mine.boxes[i], ref.boxes[i]) << "seed " << seed << " entry " << i;
      EXPECT_EQ(mine.centroids[i], ref.centroids[i]) << "seed " << seed << " entry " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, AgainstScanning,
    ::testing::Values(ReferenceCase{"PolygonNoStatistics", {320, 240}, 1, 4.0f, -1},
                      ReferenceCase{"PolygonStatistics", {320, 240}, 1, 4.0f, 4},
                      ReferenceCase{"HullStatistics", {320, 240}, 0, 4.0f, 4},
                      ReferenceCase{"SmallBlobsKept", {160, 120}, 1, 40.0f, 4},
                      ReferenceCase{"HullSmallBlobsKept", {161, 97}, 0, 25.0f, 3},
                      ReferenceCase{"NegativeScaleKeepsAll", {200, 150}, 1, -2.0f, 4},
                      ReferenceCase{"NegativeZeroScaleKeepsAll", {200, 150}, 0, -0.0f, 4},
                      ReferenceCase{"ZeroScaleKeepsNone", {200, 150}, 1, 0.0f, 4}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return info.param.name; });

TEST(AgainstScanningTiny, MasksWithLittleOrNoRoomInsideTheEdge) {
  const cv::Size sizes[] = {{1, 1}, {7, 1}, {1, 7}, {2, 2}, {3, 3}, {4, 3}, {5, 5}};
  for (const cv::Size size : sizes) {
    for (const int approxPolygon : {0, 1}) {
      for (const float scale : {4.0f, -1.0f}) {
        cv::Mat ours(size, CV_8UC1, cv::Scalar(255));
        cv::Mat theirs = ours.clone();
        Stats mine(4), ref(4);
        cleanForegroundMask(ours, approxPolygon, scale, &mine.count, mine.boxes, mine.centroids);
        scanningCleanup(theirs, approxPolygon, scale, &ref.count, ref.boxes, ref.centroids);
        const std::string where = "size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                                  " polygon " + std::to_string(approxPolygon) + " scale " + std::to_string(scale);
        EXPECT_TRUE(testkit::sameImage(ours, theirs)) << where;
        ASSERT_EQ(mine.count, ref.count) << where;
        for (int i = 0; i < 4; ++i) {
          EXPECT_EQ(mine.boxes[i], ref.boxes[i]) << where;
          EXPECT_EQ(mine.centroids[i], ref.centroids[i]) << where;
        }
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
  if (size.width >= 20 && size.height >= 20) return randomMask(size, seed);
  cv::Mat noise(size, CV_8UC1);
  cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0, 100);
  return noise < 70;
}

// Foreground in assorted nonzero values instead of 255 alone.
cv::Mat greyMask(cv::Size size, int seed) {
  const cv::Mat binary = randomMask(size, seed);
  cv::Mat values(size, CV_8UC1);
  cv::RNG(seed + 1000).fill(values, cv::RNG::UNIFORM, 1, 256);
  cv::Mat grey = cv::Mat::zeros(size, CV_8UC1);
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

TEST_P(AgainstScanningAtEdges, SameMaskAndStatistics) {
  const EdgeCase& c = GetParam();
  for (int seed = 1; seed <= 8; ++seed) {
    const cv::Mat input = c.grey ? greyMask(c.size, seed) : anyMask(c.size, seed);
    for (const int approxPolygon : {0, 1}) {
      cv::Mat ours = input.clone();
      cv::Mat theirs = input.clone();
      Stats mine(4), ref(4);
      cleanForegroundMask(ours, approxPolygon, 8.0f, &mine.count, mine.boxes, mine.centroids);
      scanningCleanup(theirs, approxPolygon, 8.0f, &ref.count, ref.boxes, ref.centroids);
      const std::string where = "seed " + std::to_string(seed) + " polygon " + std::to_string(approxPolygon);
      ASSERT_TRUE(testkit::sameImage(ours, theirs)) << where;
      ASSERT_EQ(mine.count, ref.count) << where;
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mine.boxes[i], ref.boxes[i]) << where << " entry " << i;
        EXPECT_EQ(mine.centroids[i], ref.centroids[i]) << where << " entry " << i;
      }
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
      cleanForegroundMask(ours, 1, -1.0f, nullptr, nullptr, nullptr);
      scanningCleanup(theirs, 1, -1.0f, nullptr, nullptr, nullptr);
      EXPECT_TRUE(testkit::sameImage(ours, theirs)) << size << " strips " << width;
      EXPECT_GT(cv::countNonZero(ours), 0) << size << " strips " << width;
    }
  }
}

// ---- Thread counts and overlapping calls ----------------------------------

struct Cleaned {
  cv::Mat mask;
  Stats stats{4};
};

Cleaned cleanOnThreads(const cv::Mat& input, int threads) {
  testkit::ScopedThreadCount scoped(threads);
  Cleaned out;
  out.mask = input.clone();
  cleanForegroundMask(out.mask, 1, 16.0f, &out.stats.count, out.stats.boxes, out.stats.centroids);
  return out;
}

void expectSame(const Cleaned& a, const Cleaned& b, const std::string& where) {
  EXPECT_TRUE(testkit::sameImage(a.mask, b.mask)) << where;
  ASSERT_EQ(a.stats.count, b.stats.count) << where;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.stats.boxes[i], b.stats.boxes[i]) << where << " entry " << i;
    EXPECT_EQ(a.stats.centroids[i], b.stats.centroids[i]) << where << " entry " << i;
  }
}

struct ThreadSizeCase {
  std::string name;
  cv::Size size;
};

std::ostream& operator<<(std::ostream& os, const ThreadSizeCase& c) { return os << c.name; }

class CleanupThreads : public ::testing::TestWithParam<ThreadSizeCase> {};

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
  // under the other call.
  const cv::Mat inputs[2] = {randomMask(cv::Size(640, 480), 3), randomMask(cv::Size(333, 251), 5)};
  const Cleaned expected[2] = {cleanOnThreads(inputs[0], 1), cleanOnThreads(inputs[1], 1)};
  Cleaned results[2][20];
  auto run = [&](int which) {
    for (Cleaned& r : results[which]) {
      r.mask = inputs[which].clone();
      cleanForegroundMask(r.mask, 1, 16.0f, &r.stats.count, r.stats.boxes, r.stats.centroids);
    }
  };
  std::thread other(run, 1);
  run(0);
  other.join();
  for (int which = 0; which < 2; ++which)
    for (const Cleaned& r : results[which]) expectSame(r, expected[which], "mask " + std::to_string(which));
}

// ---- Several masks in one call ------------------------------------------

// Each mask alone, in place.
cv::Mat cleanedAlone(const cv::Mat& input, float scale) {
  cv::Mat m = input.clone();
  cleanForegroundMask(m, 1, scale, nullptr, nullptr, nullptr);
  return m;
}

TEST(CleanupSeveral, EachMaskAsWhenCleanedAloneOnOneThreadOrAll) {
  const cv::Mat inputs[3] = {randomMask(cv::Size(641, 479), 2), randomMask(cv::Size(320, 240), 7),
                             anyMask(cv::Size(5, 40), 3)};
  for (const int threads : {1, testkit::manyThreads()}) {
    testkit::ScopedThreadCount scoped(threads);
    const cv::Mat sources[3] = {inputs[0].clone(), inputs[1].clone(), inputs[2].clone()};
    // Into a fresh image, into one of another size holding something, and
    // in place.
    cv::Mat fresh;
    cv::Mat reused(30, 20, CV_8UC1, cv::Scalar(9));
    cv::Mat inPlace = inputs[2].clone();
    const CleanupJob jobs[3] = {{&sources[0], &fresh}, {&sources[1], &reused}, {&inPlace, &inPlace}};
    cleanForegroundMasks(jobs, 3, 1, 4.0f);
    const std::string where = std::to_string(threads) + " threads";
    EXPECT_TRUE(testkit::sameImage(fresh, cleanedAlone(inputs[0], 4.0f))) << where;
    EXPECT_TRUE(testkit::sameImage(reused, cleanedAlone(inputs[1], 4.0f))) << where;
    EXPECT_TRUE(testkit::sameImage(inPlace, cleanedAlone(inputs[2], 4.0f))) << where;
    EXPECT_TRUE(testkit::sameImage(sources[0], inputs[0])) << where;
    EXPECT_TRUE(testkit::sameImage(sources[1], inputs[1])) << where;
  }
}

TEST(CleanupSeveral, AWrongMaskFailsBeforeAnyImageIsTouched) {
  const cv::Mat good = randomMask(cv::Size(320, 240), 4);
  const cv::Mat colour(40, 40, CV_8UC3, cv::Scalar::all(255));
  cv::Mat inPlace = good.clone();
  cv::Mat cleaned(10, 10, CV_8UC1, cv::Scalar(3));
  cv::Mat other;
  const CleanupJob jobs[3] = {{&inPlace, &inPlace}, {&good, &cleaned}, {&colour, &other}};
  EXPECT_THROW(cleanForegroundMasks(jobs, 3, 1, 4.0f), cv::Exception);
  EXPECT_TRUE(testkit::sameImage(inPlace, good));
  EXPECT_TRUE(testkit::sameImage(cleaned, cv::Mat(10, 10, CV_8UC1, cv::Scalar(3))));
  EXPECT_TRUE(other.empty());
}

}  // namespace
