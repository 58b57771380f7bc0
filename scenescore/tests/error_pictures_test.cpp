// The hardest frames of a row, in the order the page shows them, the masks
// kept while scoring (the same frames as found afterwards from the counts),
// and the colours of an error picture, on hand-made counts and pictures.

#include "scenescore/error_pictures.hpp"

#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <random>
#include <vector>

namespace {

using scenescore::Confusion;
using scenescore::FrameCounts;

FrameCounts frame(int number, int tp, int fp, int fn) {
  FrameCounts f;
  f.frame = number;
  f.counts.truePositives = tp;
  f.counts.falsePositives = fp;
  f.counts.falseNegatives = fn;
  f.counts.trueNegatives = 1000;
  return f;
}

std::vector<int> numbers(const std::vector<scenescore::HardFrame>& frames) {
  std::vector<int> out;
  for (const auto& f : frames) out.push_back(f.frame);
  return out;
}

struct HardCase {
  const char* name;
  std::vector<FrameCounts> frames;
  int count;
  std::vector<int> expected;
};

class Hardest : public ::testing::TestWithParam<HardCase> {};

TEST_P(Hardest, LowestFMeasureFirst) {
  EXPECT_EQ(numbers(scenescore::hardestFrames(GetParam().frames, GetParam().count)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Hardest,
    ::testing::Values(
        // F: frame 1 0.8, frame 2 0.5, frame 3 ~0.33, frame 4 1.0.
        HardCase{"ByFMeasure", {frame(1, 8, 2, 2), frame(2, 5, 5, 5), frame(3, 1, 2, 2), frame(4, 9, 0, 0)}, 3, {3, 2, 1}},
        HardCase{"FewerFramesThanAsked", {frame(7, 5, 5, 5)}, 3, {7}},
        // No motion and nothing found: undefined, after every defined one;
        // no motion but false positives: as F-measure 0.
        HardCase{"UndefinedLastUnlessWrong", {frame(1, 0, 0, 0), frame(2, 9, 1, 0), frame(3, 0, 4, 0)}, 3, {3, 2, 1}},
        // Equal F-measure: more wrong pixels first, then the earlier frame.
        HardCase{"Ties", {frame(5, 5, 5, 5), frame(2, 10, 10, 10), frame(3, 5, 5, 5)}, 2, {2, 3}},
        HardCase{"NoneAsked", {frame(1, 1, 1, 1)}, 0, {}}),
    [](const ::testing::TestParamInfo<HardCase>& info) { return std::string(info.param.name); });

// Masks offered frame after frame keep exactly the frames found afterwards,
// each with its own mask.
TEST(HardestMasks, KeepsTheFramesFoundFromTheCounts) {
  testkit::TempDir dir;
  std::mt19937 random(7);
  std::vector<FrameCounts> all;
  scenescore::HardestMasks kept(3);
  for (int n = 1; n <= 60; ++n) {
    const FrameCounts f = frame(n, static_cast<int>(random() % 50), static_cast<int>(random() % 20),
                                static_cast<int>(random() % 20));
    all.push_back(f);
    kept.add(n, f.counts, cv::Mat(4, 4, CV_8UC1, cv::Scalar(n)));
  }
  kept.write(dir.path(), "row1-");
  for (const scenescore::HardFrame& h : scenescore::hardestFrames(all, 3)) {
    const cv::Mat mask = cv::imread(scenescore::keptMaskPath(dir.path(), "row1-", h.frame), cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(mask.empty()) << h.frame;
    EXPECT_EQ(mask.at<std::uint8_t>(0, 0), h.frame);
  }
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3);
}

// One pixel of each kind: truth motion/static/shadow/outside/unknown, mask
// foreground or not, and one outside the region of interest.
TEST(ColourErrors, EachPixelItsColour) {
  const std::vector<scenescore::ErrorColour>& c = scenescore::errorColours();
  const std::uint8_t truth[] = {255, 255, 0, 0, 50, 50, 85, 170, 255};
  const std::uint8_t mask[] = {255, 0, 255, 0, 255, 127, 255, 255, 255};
  const std::uint8_t roi[] = {1, 1, 1, 1, 1, 1, 1, 1, 0};
  const std::vector<int> expected = {0, 3, 2, 1, 4, 1, 5, 5, 5};
  const cv::Mat t(1, 9, CV_8UC1, const_cast<std::uint8_t*>(truth));
  const cv::Mat m(1, 9, CV_8UC1, const_cast<std::uint8_t*>(mask));
  const cv::Mat r(1, 9, CV_8UC1, const_cast<std::uint8_t*>(roi));
  const cv::Mat picture = scenescore::colourErrors(m, t, r);
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(picture.at<cv::Vec3b>(0, x), c[static_cast<std::size_t>(expected[static_cast<std::size_t>(x)])].colour) << x;
  }
  // Without a region of interest the last pixel is a true positive.
  EXPECT_EQ(scenescore::colourErrors(m, t, cv::Mat()).at<cv::Vec3b>(0, 8), c[0].colour);
}

// The legend's colours are told apart by their letters as well.
TEST(ColourErrors, LegendMarksDiffer) {
  const std::vector<scenescore::ErrorColour>& c = scenescore::errorColours();
  for (std::size_t i = 0; i < c.size(); ++i) {
    for (std::size_t j = i + 1; j < c.size(); ++j) {
      EXPECT_NE(std::string(c[i].mark), c[j].mark);
      EXPECT_NE(c[i].colour, c[j].colour);
    }
  }
}

}  // namespace
