// The ground truth of the clip generator and the sequence layout it writes.

#include "clipgen/clipgen.hpp"
#include "testkit/images.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

clipgen::ClipSettings smallClip() {
  clipgen::ClipSettings s;
  s.width = 96;
  s.height = 64;
  s.frames = 40;
  s.seed = 5;
  s.firstEntry = 2;  // objects move from frame 2 on, so most frames have some
  return s;
}

std::string numbered(const std::string& dir, const char* prefix, int number) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%06d.png", prefix, number);
  return dir + "/" + name;
}

// Without noise, a pixel changes from the background only where an object
// was drawn; inside the mask almost every pixel changes (an object's colour
// may equal the scene's by chance, never on many pixels).
TEST(ObjectMask, IsWhereTheObjectsWereDrawn) {
  clipgen::ClipSettings s = smallClip();
  s.noiseSigma = 0;
  const clipgen::SceneGenerator scene(s);
  int covered = 0;
  for (int index : {0, 1, 5, 20, 39}) {
    SCOPED_TRACE("frame " + std::to_string(index));
    const cv::Mat mask = scene.objectMask(index);
    ASSERT_EQ(mask.type(), CV_8UC1);
    ASSERT_EQ(mask.size(), scene.background().size());
    EXPECT_EQ(cv::countNonZero((mask != 0) & (mask != 255)), 0);

    cv::Mat diff;
    cv::absdiff(scene.frame(index), scene.background(), diff);
    cv::Mat changed;
    cv::transform(diff, changed, cv::Matx13f(1, 1, 1));
    changed = changed != 0;
    EXPECT_EQ(cv::countNonZero(changed & ~mask), 0) << "drawn outside the mask";
    const int inMask = cv::countNonZero(mask);
    EXPECT_LE(cv::countNonZero(mask & ~changed), inMask / 100) << "mask where nothing was drawn";
    covered += inMask;
  }
  EXPECT_EQ(cv::countNonZero(scene.objectMask(0)), 0) << "nothing enters before firstEntry";
  EXPECT_GT(covered, 0);
}

TEST(WriteSequence, WritesFramesTruthAndCountedRange) {
  testkit::TempDir dir;
  const clipgen::ClipSettings s = smallClip();
  std::string error;
  ASSERT_TRUE(clipgen::writeSequence(dir.path(), s, error)) << error;

  std::ifstream roi(dir.file("temporalROI.txt"));
  int first = 0, last = 0;
  ASSERT_TRUE(roi >> first >> last);
  EXPECT_EQ(first, clipgen::kFirstCountedFrame);
  EXPECT_EQ(last, s.frames);

  const clipgen::SceneGenerator scene(s);
  for (int index : {0, 29, 30, 39}) {
    SCOPED_TRACE("frame " + std::to_string(index));
    EXPECT_TRUE(testkit::sameImage(scene.frame(index), cv::imread(numbered(dir.file("input"), "in", index + 1))));
    EXPECT_TRUE(testkit::sameImage(scene.objectMask(index),
                                   cv::imread(numbered(dir.file("groundtruth"), "gt", index + 1),
                                              cv::IMREAD_UNCHANGED)));
  }
  EXPECT_FALSE(std::filesystem::exists(numbered(dir.file("input"), "in", s.frames + 1)));
  EXPECT_FALSE(std::filesystem::exists(dir.file("input/in000000.png")));
}

// The workbench reads the folder through the library's image-sequence
// capture: its frame 0 must be in000001.png and every frame arrive unchanged.
TEST(WriteSequence, ImageSequenceCaptureDeliversTheFramesInOrder) {
  testkit::TempDir dir;
  const clipgen::ClipSettings s = smallClip();
  std::string error;
  ASSERT_TRUE(clipgen::writeSequence(dir.path(), s, error)) << error;
  cv::VideoCapture capture(dir.file("input/in%06d.png"));
  ASSERT_TRUE(capture.isOpened());
  const clipgen::SceneGenerator scene(s);
  cv::Mat frame;
  int read = 0;
  while (capture.read(frame)) {
    ASSERT_TRUE(testkit::sameImage(scene.frame(read), frame)) << "frame " << read;
    ++read;
  }
  EXPECT_EQ(read, s.frames);
}

// Input pictures as JPEG, as the benchmark's: in000001.jpg ... at the
// quality asked for (a lower quality gives smaller files and larger
// errors), close to the frames, read in order by the image-sequence
// capture; the truth stays exact PNG.
TEST(WriteSequence, JpegInputPicturesAtTheirQuality) {
  const clipgen::SceneGenerator scene(smallClip());
  std::uintmax_t bytes[2] = {0, 0};
  double error[2] = {0, 0};
  const int qualities[2] = {30, 95};
  for (int q = 0; q < 2; ++q) {
    SCOPED_TRACE("quality " + std::to_string(qualities[q]));
    testkit::TempDir dir;
    clipgen::ClipSettings s = smallClip();
    s.jpegQuality = qualities[q];
    std::string why;
    ASSERT_TRUE(clipgen::writeSequence(dir.path(), s, why, clipgen::Progress(), &bytes[q])) << why;
    EXPECT_FALSE(std::filesystem::exists(dir.file("input/in000001.png")));
    cv::VideoCapture capture(dir.file("input/in%06d.jpg"));
    ASSERT_TRUE(capture.isOpened());
    cv::Mat frame;
    int read = 0;
    while (capture.read(frame)) {
      ASSERT_EQ(frame.size(), scene.frame(read).size());
      cv::Mat diff;
      cv::absdiff(frame, scene.frame(read), diff);
      error[q] = std::max(error[q], cv::mean(diff)[0]);
      ++read;
    }
    EXPECT_EQ(read, s.frames);
    EXPECT_TRUE(testkit::sameImage(scene.objectMask(30), cv::imread(numbered(dir.file("groundtruth"), "gt", 31),
                                                                    cv::IMREAD_UNCHANGED)));
  }
  EXPECT_LT(bytes[0], bytes[1]);
  EXPECT_GT(error[0], error[1]);
  // The scene is fine texture and noise, the hardest for JPEG: about 6 grey
  // levels at quality 95 (12 at 30); pictures of another frame would be
  // tens of levels off.
  EXPECT_LT(error[1], 8.0) << "quality 95 is close to the frames";
}

TEST(WriteSequence, RefusesAJpegQualityOutsideOneToHundred) {
  testkit::TempDir dir;
  clipgen::ClipSettings s = smallClip();
  s.jpegQuality = 101;
  std::string error;
  EXPECT_FALSE(clipgen::writeSequence(dir.path(), s, error));
  EXPECT_NE(error.find("JPEG quality"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is written";
}

TEST(WriteSequence, RefusesTooShortAClip) {
  testkit::TempDir dir;
  clipgen::ClipSettings s = smallClip();
  s.frames = clipgen::kFirstCountedFrame - 1;
  std::string error;
  EXPECT_FALSE(clipgen::writeSequence(dir.path(), s, error));
  EXPECT_NE(error.find("at least 31 frames"), std::string::npos) << error;
  std::ifstream roi(dir.file("temporalROI.txt"));
  EXPECT_FALSE(roi.good()) << "nothing is written";
}

}  // namespace
