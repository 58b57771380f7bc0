#include "trailsense/motion_frame.hpp"

#include "testkit/images.hpp"
#include "testkit/thread_count.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreshold = 30;
const cv::Size kSize(240, 240);  // 5 % of it is 2880 pixels
const cv::Point kCentre(120, 120);

cv::Mat uniformFrame(cv::Size size, int grey) { return cv::Mat(size, CV_8UC3, cv::Scalar::all(grey)); }

// Black frame with the pixels of `moving` (8-bit mask) at 255.
cv::Mat frameFromMask(const cv::Mat& moving) {
  cv::Mat frame = uniformFrame(moving.size(), 0);
  frame.setTo(cv::Scalar::all(255), moving);
  return frame;
}

cv::Mat blockFrame(cv::Size size, const cv::Rect& block) {
  cv::Mat frame = uniformFrame(size, 0);
  frame(block).setTo(cv::Scalar::all(255));
  return frame;
}

// Only the white strokes write the green channel, and only strokes write red.
bool isWhite(const cv::Vec3b& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool isRed(const cv::Vec3b& p) { return p[2] > 200 && p[1] < 60; }

int countPixels(const cv::Mat& display, bool (*test)(const cv::Vec3b&)) {
  int n = 0;
  for (int y = 0; y < display.rows; ++y)
    for (int x = 0; x < display.cols; ++x)
      if (test(display.at<cv::Vec3b>(y, x))) ++n;
  return n;
}

// Pixels no stroke touched (red 0; every stroke colour has full red) whose
// blue differs from `blue`. Fails the test when strokes cover most pixels.
int blueMismatches(const cv::Mat& display, int blue) {
  int free = 0, wrong = 0;
  for (int y = 0; y < display.rows; ++y)
    for (int x = 0; x < display.cols; ++x) {
      const cv::Vec3b& p = display.at<cv::Vec3b>(y, x);
      if (p[2] != 0) continue;
      ++free;
      if (p[0] != blue) ++wrong;
    }
  EXPECT_GT(free, display.total() / 2) << "strokes cover most of the picture";
  return wrong;
}

class MotionFrameTest : public ::testing::Test {
 protected:
  void processMotionFrame(const cv::Mat& frame, cv::Mat& out, int threshold, double t) {
    tracker.processMotionFrame(frame, out, threshold, t);
  }
  trailsense::MotionTracker tracker;
  cv::Mat display;
};

// --- direction of the whole-image line -------------------------------------

struct DirectionCase {
  const char* name;
  cv::Rect start;  // the block in the first frame
  cv::Point step;  // block movement per call
  cv::Point unit;  // expected line direction in image coordinates
};
void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class LineDirection : public MotionFrameTest, public ::testing::WithParamInterface<DirectionCase> {};

// A block big enough that its silhouette covers 5 % of the picture moves by
// 8 pixels every 0.1 s; the block stays clear of the centre and its lines.
TEST_P(LineDirection, WholeImageLinePointsAlongTheMotion) {
  const DirectionCase& c = GetParam();
  for (int k = 0; k < 10; ++k) {
    const cv::Rect block = c.start + c.step * k;
    processMotionFrame(blockFrame(kSize, block), display, kThreshold, 10.0 + 0.1 * k);
  }
  ASSERT_EQ(display.size(), kSize);
  for (int k = 40; k <= 90; k += 5) {
    const cv::Point ahead = kCentre + c.unit * k;
    const cv::Point behind = kCentre - c.unit * k;
    EXPECT_TRUE(isWhite(display.at<cv::Vec3b>(ahead))) << "no white line at " << ahead;
    EXPECT_FALSE(isWhite(display.at<cv::Vec3b>(behind))) << "white line behind the centre at " << behind;
  }
  EXPECT_GT(countPixels(display, isRed), 0) << "the moving block is a component and is marked";
}

INSTANTIATE_TEST_SUITE_P(Moves, LineDirection,
                         ::testing::Values(DirectionCase{"Right", {10, 10, 60, 80}, {8, 0}, {1, 0}},
                                           DirectionCase{"Down", {10, 10, 80, 60}, {0, 8}, {0, 1}},
                                           DirectionCase{"Left", {170, 150, 60, 80}, {-8, 0}, {-1, 0}},
                                           DirectionCase{"Up", {150, 170, 80, 60}, {0, -8}, {0, -1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the silhouette threshold ----------------------------------------------

struct ThresholdCase {
  const char* name;
  int grey;  // uniform frame, differenced against the zeroed ring slot
  int threshold;
  bool moves;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.name; }

class SilhouetteThreshold : public MotionFrameTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(SilhouetteThreshold, OnlyDifferencesAboveTheThresholdMove) {
  const ThresholdCase& c = GetParam();
  processMotionFrame(uniformFrame(kSize, c.grey), display, c.threshold, 5.0);
  // Motion stamped now renders at 255; still pixels at 0 once the clock
  // is past one second.
  EXPECT_EQ(display.at<cv::Vec3b>(5, 5)[0], c.moves ? 255 : 0);
  EXPECT_EQ(countPixels(display, isWhite) > 0, c.moves) << "whole-image circle";
}

INSTANTIATE_TEST_SUITE_P(Levels, SilhouetteThreshold,
                         ::testing::Values(ThresholdCase{"EqualIsStill", 30, 30, false},
                                           ThresholdCase{"OneMoreMoves", 31, 30, true},
                                           ThresholdCase{"ZeroThresholdEqual", 0, 0, false},
                                           ThresholdCase{"ZeroThresholdOneMore", 1, 0, true},
                                           ThresholdCase{"TopEqual", 254, 254, false},
                                           ThresholdCase{"TopOneMore", 255, 254, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- which frame is differenced ----------------------------------------------

struct RingCase {
  const char* name;
  std::vector<int> greys;  // uniform frames, 1.5 s apart so old motion has faded
  bool lastMoves;
};
void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class FrameRing : public MotionFrameTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(FrameRing, DifferencesAgainstTheFrameThreeCallsBack) {
  const RingCase& c = GetParam();
  double t = 10.0;
  for (int grey : c.greys) {
    processMotionFrame(uniformFrame(kSize, grey), display, kThreshold, t);
    t += 1.5;
  }
  EXPECT_EQ(display.at<cv::Vec3b>(5, 5)[0], c.lastMoves ? 255 : 0);
}

INSTANTIATE_TEST_SUITE_P(Sequences, FrameRing,
                         ::testing::Values(RingCase{"FourthAgainstFirst", {100, 0, 0, 0}, true},
                                           RingCase{"FourthSameAsFirst", {100, 100, 100, 100}, false},
                                           RingCase{"FifthAgainstSecond", {100, 0, 0, 0, 0}, false},
                                           RingCase{"ThirdAgainstZeroSlot", {0, 0, 100}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the component size floor ------------------------------------------------

struct SizeFloorCase {
  const char* name;
  cv::Size block;  // flashed once; its segment is exactly this rectangle
  bool marked;
};
void PrintTo(const SizeFloorCase& c, std::ostream* os) { *os << c.name; }

class ComponentSizeFloor : public MotionFrameTest, public ::testing::WithParamInterface<SizeFloorCase> {};

TEST_P(ComponentSizeFloor, SmallComponentsAreSkipped) {
  const SizeFloorCase& c = GetParam();
  processMotionFrame(blockFrame(kSize, cv::Rect(cv::Point(60, 60), c.block)), display, kThreshold, 5.0);
  EXPECT_EQ(countPixels(display, isRed) > 0, c.marked);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ComponentSizeFloor,
                         ::testing::Values(SizeFloorCase{"Sum99", {50, 49}, false},
                                           SizeFloorCase{"Sum100", {50, 50}, true},
                                           SizeFloorCase{"ThinSum99", {98, 1}, false},
                                           SizeFloorCase{"ThinSum100", {99, 1}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the 5 % silhouette rule -------------------------------------------------

struct FractionCase {
  const char* name;
  bool wholeImage;  // true: test the whole-image pass, false: a 50 x 50 component
  int movingPixels;
  bool drawn;
};
void PrintTo(const FractionCase& c, std::ostream* os) { *os << c.name; }

// The moving pixels, flashed in one frame. For the whole image: a 48 x 60
// block (2880 pixels = 5 % of 240 x 240) less the missing pixels. For a
// component: an L of 99 pixels spanning 50 x 50 (5 % = 125 pixels), with
// the rest filled in along its second row.
cv::Mat movingMask(const FractionCase& c) {
  cv::Mat mask = cv::Mat::zeros(kSize, CV_8UC1);
  if (c.wholeImage) {
    const cv::Rect block(20, 20, 48, 60);
    mask(block).setTo(255);
    for (int missing = block.area() - c.movingPixels, i = 0; i < missing; ++i) mask.at<uchar>(20, 20 + i) = 0;
  } else {
    const cv::Rect box(100, 100, 50, 50);
    mask(cv::Rect(box.x, box.y, box.width, 1)).setTo(255);
    mask(cv::Rect(box.x, box.y + 1, 1, box.height - 1)).setTo(255);
    mask(cv::Rect(box.x + 1, box.y + 1, c.movingPixels - 99, 1)).setTo(255);
  }
  return mask;
}

class SilhouetteFraction : public MotionFrameTest, public ::testing::WithParamInterface<FractionCase> {};

TEST_P(SilhouetteFraction, EqualityDrawsOneLessSkips) {
  const FractionCase& c = GetParam();
  const cv::Mat mask = movingMask(c);
  ASSERT_EQ(cv::countNonZero(mask), c.movingPixels);
  processMotionFrame(frameFromMask(mask), display, kThreshold, 5.0);
  if (c.wholeImage) {
    EXPECT_EQ(countPixels(display, isWhite) > 0, c.drawn);
  } else {
    EXPECT_EQ(countPixels(display, isWhite), 0) << "far below 5 % of the whole image";
    EXPECT_EQ(countPixels(display, isRed) > 0, c.drawn);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, SilhouetteFraction,
                         ::testing::Values(FractionCase{"WholeImageEqual", true, 2880, true},
                                           FractionCase{"WholeImageOneLess", true, 2879, false},
                                           FractionCase{"ComponentEqual", false, 125, true},
                                           FractionCase{"ComponentOneLess", false, 124, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the blue rendering of the history ---------------------------------------

struct RenderCase {
  const char* name;
  std::vector<std::pair<int, double>> calls;  // uniform grey, time stamp
  int blue;                                   // expected everywhere after the last call
};
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

class HistoryRendering : public MotionFrameTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(HistoryRendering, BlueChannelShowsTheHistory) {
  const RenderCase& c = GetParam();
  for (const auto& [grey, t] : c.calls) processMotionFrame(uniformFrame(kSize, grey), display, kThreshold, t);
  EXPECT_EQ(blueMismatches(display, c.blue), 0) << "blue at a corner " << int(display.at<cv::Vec3b>(0, 0)[0]);
}

// Grey 0 never moves against the zeroed ring; grey 200 moves on the first
// three calls.
INSTANTIATE_TEST_SUITE_P(Times, HistoryRendering,
                         ::testing::Values(RenderCase{"StillAtQuarterSecond", {{0, 0.25}}, 191},
                                           RenderCase{"StillAt0_8s", {{0, 0.8}}, 51},
                                           RenderCase{"StillAtOneSecond", {{0, 1.0}}, 0},
                                           RenderCase{"StillAfterOneSecond", {{0, 1.5}}, 0},
                                           RenderCase{"MovingNowEarly", {{200, 0.25}}, 255},
                                           RenderCase{"MovingNowLate", {{200, 7.0}}, 255},
                                           RenderCase{"Moved0_6sAgo", {{200, 2.0}, {0, 2.6}}, 102},
                                           RenderCase{"Moved1_2sAgo", {{200, 2.0}, {0, 3.2}}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the marks, pixel for pixel ---------------------------------------------

struct PictureCase {
  const char* name;
  cv::Size size;
  cv::Rect flash;       // bright in one frame, against the zeroed ring
  cv::Point centre;     // of the whole image: integer halves
  bool component;       // the flashed rectangle is analysed and marked
  cv::Point partCentre;  // of the flashed rectangle
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class MarkGeometry : public MotionFrameTest, public ::testing::WithParamInterface<PictureCase> {};

// A single flash leaves no valid gradient (the spread is 0 inside the flash
// and far over half a second at its edge), so both orientations are 0 and
// every line points right. The expected picture is the blue history with a
// white circle of radius 120 and line of 100 for the whole image, and over
// it a red circle of 36 and line of 30 for the component.
TEST_P(MarkGeometry, CirclesAndLinesAsExpected) {
  const PictureCase& c = GetParam();
  processMotionFrame(blockFrame(c.size, c.flash), display, kThreshold, 5.0);

  cv::Mat expected = cv::Mat::zeros(c.size, CV_8UC3);
  expected(c.flash).setTo(cv::Scalar(255, 0, 0));
  const auto mark = [&](cv::Point centre, int radius, int length, const cv::Scalar& colour) {
    cv::circle(expected, centre, radius, colour, 3, cv::LINE_AA, 0);
    cv::line(expected, centre, centre + cv::Point(length, 0), colour, 3, cv::LINE_AA, 0);
  };
  mark(c.centre, 120, 100, cv::Scalar(255, 255, 255));
  if (c.component) mark(c.partCentre, 36, 30, cv::Scalar(0, 0, 255));
  EXPECT_TRUE(testkit::sameImage(display, expected));
}

INSTANTIATE_TEST_SUITE_P(
    Flashes, MarkGeometry,
    ::testing::Values(PictureCase{"WholeFrame", {320, 240}, {0, 0, 320, 240}, {160, 120}, true, {160, 120}},
                      PictureCase{"OddFrame", {321, 241}, {0, 0, 321, 241}, {160, 120}, true, {160, 120}},
                      PictureCase{"OddBlock", {320, 240}, {30, 40, 101, 61}, {160, 120}, true, {80, 70}},
                      PictureCase{"FrameBelowTheFloor", {40, 30}, {0, 0, 40, 30}, {20, 15}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- frames of any size ---------------------------------------------------------

// Random frames of degenerate and odd sizes, several calls each so that the
// ring wraps and the gradient, segmentation and drawing all run on them.
TEST_F(MotionFrameTest, TinyAndOddFramesAreProcessed) {
  const cv::Size sizes[] = {{1, 1}, {1, 2}, {2, 1}, {3, 3}, {1, 101}, {101, 1}, {5, 3}, {641, 481}};
  cv::RNG rng(7);
  double t = 0.5;
  for (const cv::Size& size : sizes) {
    for (int k = 0; k < 6; ++k, t += 0.2) {
      cv::Mat frame(size, CV_8UC3);
      rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
      ASSERT_NO_THROW(processMotionFrame(frame, display, kThreshold, t)) << size;
      ASSERT_EQ(display.size(), size);
      ASSERT_EQ(display.type(), CV_8UC3);
    }
  }
}

// --- single cases ------------------------------------------------------------

TEST_F(MotionFrameTest, NoMotionClearsTheDisplayAndDrawsNothing) {
  display = cv::Mat(kSize, CV_8UC3, cv::Scalar::all(77));
  processMotionFrame(uniformFrame(kSize, 0), display, kThreshold, 5.0);
  EXPECT_EQ(cv::countNonZero(display.reshape(1)), 0);
}

TEST_F(MotionFrameTest, DisplayIsMadeAtTheFrameSize) {
  processMotionFrame(uniformFrame(kSize, 0), display, kThreshold, 5.0);
  EXPECT_EQ(display.size(), kSize);
  EXPECT_EQ(display.type(), CV_8UC3);
}

TEST_F(MotionFrameTest, SizeChangeRestartsTheHistoryAndTheRing) {
  const cv::Size other(160, 120);
  for (int k = 0; k < 3; ++k)
    processMotionFrame(blockFrame(kSize, {20 + 8 * k, 20, 60, 80}), display, kThreshold, 10.0 + 0.1 * k);

  // The ring is zero again: a white frame moves everywhere (a slot left with
  // the old block's white pixels would keep those still).
  processMotionFrame(uniformFrame(other, 255), display, kThreshold, 10.3);
  ASSERT_EQ(display.size(), other);
  EXPECT_EQ(blueMismatches(display, 255), 0);

  // Back at the first size the block's history (0.2 s old, which would
  // render at 204) is gone.
  processMotionFrame(uniformFrame(kSize, 0), display, kThreshold, 10.4);
  ASSERT_EQ(display.size(), kSize);
  EXPECT_EQ(cv::countNonZero(display.reshape(1)), 0);
}

TEST_F(MotionFrameTest, ComponentsDoNotPileUpAcrossCalls) {
  const cv::Rect block(60, 60, 60, 60);
  processMotionFrame(blockFrame(kSize, block), display, kThreshold, 5.0);
  ASSERT_GT(countPixels(display, isRed), 0);
  // 1.5 s later the block's history is gone and only four small dots move
  // inside its old rectangle: each is below the size floor, together they
  // are well over 5 % of the block. A component list kept from the first
  // call would mark the old rectangle again.
  cv::Mat dots = uniformFrame(kSize, 0);
  for (const cv::Point& corner : {cv::Point(62, 62), cv::Point(100, 62), cv::Point(62, 100), cv::Point(100, 100)})
    dots(cv::Rect(corner, cv::Size(10, 10))).setTo(cv::Scalar::all(255));
  processMotionFrame(dots, display, kThreshold, 6.5);
  EXPECT_EQ(countPixels(display, isRed), 0);
}

TEST(SecondsSinceStart, CountsElapsedTimeNotProcessorTime) {
  const double before = trailsense::secondsSinceStart();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double after = trailsense::secondsSinceStart();
  EXPECT_GE(before, 0.0);
  // A processor-time clock would barely move while the thread sleeps.
  EXPECT_GE(after - before, 0.045);
}

// --- the same pictures as the whole-image library calls, on any thread count ---

// The routine as the plain sequence of library calls on whole images, one
// thread's worth of work: the reference the routine's split work must match.
class ReferenceMotion {
 public:
  explicit ReferenceMotion(cv::Size size) : history_(cv::Mat::zeros(size, CV_32FC1)) {
    for (cv::Mat& slot : ring_) slot = cv::Mat::zeros(size, CV_8UC1);
  }

  cv::Mat process(const cv::Mat& frame, double t) {
    const int newest = head_;
    head_ = (head_ + 1) % trailsense::kFrameRingLength;
    cv::Mat& silhouette = ring_[static_cast<size_t>(head_)];
    cv::cvtColor(frame, ring_[static_cast<size_t>(newest)], cv::COLOR_BGR2GRAY);
    cv::absdiff(ring_[static_cast<size_t>(newest)], silhouette, silhouette);
    cv::threshold(silhouette, silhouette, kThreshold, 1, cv::THRESH_BINARY);
    cv::motempl::updateMotionHistory(silhouette, history_, t, trailsense::kHistoryDuration);
    cv::Mat mask, orientation, segments, display;
    history_.convertTo(mask, CV_8U, 255.0, (1.0 - t) * 255.0);
    const cv::Mat zero = cv::Mat::zeros(frame.size(), CV_8UC1);
    const cv::Mat planes[] = {mask, zero, zero};
    cv::merge(planes, 3, display);
    cv::motempl::calcMotionGradient(history_, mask, orientation, trailsense::kGradientDeltaMax,
                                    trailsense::kGradientDeltaMin, trailsense::kGradientAperture);
    mask_ = mask;
    orientation_ = orientation;
    std::vector<cv::Rect> rects;
    cv::motempl::segmentMotion(history_, segments, rects, t, trailsense::kGradientDeltaMax);
    auto draw = [&](const cv::Rect& r, const cv::Scalar& colour, double magnitude) {
      const double angle = 360.0 - cv::motempl::calcGlobalOrientation(orientation(r), mask(r), history_(r), t,
                                                                      trailsense::kHistoryDuration);
      if (cv::norm(silhouette(r), cv::NORM_L1) < r.area() * trailsense::kSilhouetteFraction) return;
      const cv::Point c(r.x + r.width / 2, r.y + r.height / 2);
      cv::circle(display, c, cvRound(magnitude * 1.2), colour, 3, cv::LINE_AA);
      const double rad = angle * CV_PI / 180.0;
      cv::line(display, c, cv::Point(cvRound(c.x + magnitude * std::cos(rad)), cvRound(c.y - magnitude * std::sin(rad))),
               colour, 3, cv::LINE_AA);
    };
    draw(cv::Rect(cv::Point(), frame.size()), cv::Scalar(255, 255, 255), trailsense::kWholeImageMagnitude);
    for (const cv::Rect& r : rects) {
      if (r.width + r.height >= trailsense::kComponentSizeFloor)
        draw(r, cv::Scalar(0, 0, 255), trailsense::kComponentMagnitude);
    }
    return display;
  }

  const cv::Mat& history() const { return history_; }
  const cv::Mat& mask() const { return mask_; }
  const cv::Mat& orientation() const { return orientation_; }

 private:
  std::array<cv::Mat, trailsense::kFrameRingLength> ring_;
  cv::Mat history_, mask_, orientation_;
  int head_ = 0;
};

struct ReferenceCase {
  const char* name;
  cv::Size size;
  int threads;  // 0: all (at least 4)
};
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class MotionReference : public MotionFrameTest, public ::testing::WithParamInterface<ReferenceCase> {};

// Blocks that enter, cross, stop and leave over a noisy scene, with a pause
// longer than the history so that parts of it empty again; every display
// must match the reference's bit for bit.
TEST_P(MotionReference, EveryDisplayMatchesTheWholeImageLibraryCalls) {
  const ReferenceCase& c = GetParam();
  testkit::ScopedThreadCount threads(c.threads == 0 ? testkit::manyThreads() : c.threads);
  ReferenceMotion reference(c.size);
  cv::RNG rng(11);
  double t = 0.3;
  for (int k = 0; k < 40; ++k) {
    cv::Mat frame(c.size, CV_8UC3);
    rng.fill(frame, cv::RNG::NORMAL, 100, k % 7 == 0 ? 20 : 4);
    const int step = k < 25 ? k : 25;  // the blocks stop at call 25
    cv::rectangle(frame, cv::Rect(step * c.size.width / 30, c.size.height / 4, c.size.width / 5 + 1, c.size.height / 3 + 1),
                  cv::Scalar(250, 250, 250), cv::FILLED);
    cv::rectangle(frame, cv::Rect(c.size.width - step * c.size.width / 40, c.size.height * 2 / 3, 7, c.size.height / 5 + 1),
                  cv::Scalar(0, 0, 0), cv::FILLED);
    t += k == 30 ? 1.5 : 1.0 / 15;
    const cv::Mat expected = reference.process(frame, t);
    processMotionFrame(frame, display, kThreshold, t);
    ASSERT_TRUE(testkit::sameImage(reference.history(), tracker.motionHistory())) << "call " << k;
    ASSERT_TRUE(testkit::sameImage(reference.mask(), tracker.gradientMask())) << "call " << k;
    ASSERT_TRUE(testkit::sameImage(reference.orientation(), tracker.gradientOrientation()))
        << "call " << k;
    ASSERT_TRUE(testkit::sameImage(expected, display)) << "call " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MotionReference,
                         ::testing::Values(ReferenceCase{"Odd641x479OneThread", {641, 479}, 1},
                                           ReferenceCase{"Odd641x479AllThreads", {641, 479}, 0},
                                           ReferenceCase{"Odd641x479ThreeThreads", {641, 479}, 3},
                                           ReferenceCase{"Hd1280x720AllThreads", {1280, 720}, 0},
                                           ReferenceCase{"Odd999x555TwoThreads", {999, 555}, 2},
                                           ReferenceCase{"Odd999x555OneThread", {999, 555}, 1},
                                           ReferenceCase{"FullHd1920x1080FourThreads", {1920, 1080}, 4},
                                           ReferenceCase{"OnePixel", {1, 1}, 0},
                                           ReferenceCase{"Narrow3x97", {3, 97}, 0},
                                           ReferenceCase{"Flat97x3", {97, 3}, 0},
                                           ReferenceCase{"ThreadsOverRows17x5", {17, 5}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Two trackers fed alternately, on different scenes, each give the pictures
// and history a tracker fed alone gives: nothing is shared between them.
TEST(MotionTrackers, InterleavedTrackersMatchEachAlone) {
  const cv::Size size(160, 120);
  auto scene = [&](int which, int k) {
    cv::Mat frame(size, CV_8UC3, cv::Scalar::all(30 + 20 * which));
    cv::rectangle(frame, cv::Rect(which == 0 ? 4 * k : 150 - 5 * k, 20 + 30 * which, 30, 40), cv::Scalar::all(250),
                  cv::FILLED);
    return frame;
  };
  constexpr int kCalls = 12;
  std::vector<cv::Mat> expected[2];
  cv::Mat expectedHistory[2];
  for (int which = 0; which < 2; ++which) {
    trailsense::MotionTracker alone;
    for (int k = 0; k < kCalls; ++k) {
      cv::Mat out;
      alone.processMotionFrame(scene(which, k), out, kThreshold, 2.0 + 0.1 * k);
      expected[which].push_back(out);
    }
    expectedHistory[which] = alone.motionHistory().clone();
  }
  trailsense::MotionTracker together[2];
  for (int k = 0; k < kCalls; ++k) {
    for (int which = 0; which < 2; ++which) {
      cv::Mat out;
      together[which].processMotionFrame(scene(which, k), out, kThreshold, 2.0 + 0.1 * k);
      ASSERT_TRUE(testkit::sameImage(expected[which][static_cast<size_t>(k)], out)) << "tracker " << which << ", call " << k;
    }
  }
  for (int which = 0; which < 2; ++which) {
    EXPECT_TRUE(testkit::sameImage(expectedHistory[which], together[which].motionHistory()));
  }
}

}  // namespace
