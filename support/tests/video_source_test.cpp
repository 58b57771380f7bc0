// The real frame sources on picture sequences and odd names: a sequence
// whose pictures change size delivers the new size (the programs stop on
// it as on a video), a pattern that finds nothing opens nothing and says
// nothing, and a video whose name has a '%' still opens as a video.

#include "suite/video_source.hpp"

#include "clipgen/clipgen.hpp"
#include "testkit/captured_stderr.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The sizes of every frame the source delivers; "none" when it does not
// open. Standard error meanwhile goes to `errPath`.
std::vector<std::string> frameSizes(const std::string& path, const std::string& errPath) {
  suite::CaptureOpener opener;
  std::unique_ptr<suite::VideoSource> source;  // closed after the capture ends
  std::vector<std::string> sizes;
  testkit::CapturedStderr captured(errPath);
  source = opener.openFile(path);
  cv::Mat frame;
  if (!source) sizes.push_back("none");
  while (source && source->read(frame)) sizes.push_back(std::to_string(frame.cols) + "x" + std::to_string(frame.rows));
  return sizes;
}

TEST(CaptureOpener, PictureSequencesAndOddNames) {
  const testkit::TempDir dir;
  for (int i = 1; i <= 4; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%06d.png", i);
    const cv::Size size = i < 4 ? cv::Size(64, 48) : cv::Size(32, 24);
    cv::imwrite(dir.file(name), cv::Mat(size, CV_8UC3, cv::Scalar(10 * i, 80, 160)));
  }
  clipgen::ClipSettings settings;
  settings.frames = 3;
  settings.width = 32;
  settings.height = 24;
  ASSERT_TRUE(clipgen::writeClip(dir.file("100%.avi"), settings));

  const struct {
    const char* name;
    std::vector<std::string> sizes;
  } cases[] = {
      {"f%06d.png", {"64x48", "64x48", "64x48", "32x24"}},
      {"nofile%06d.png", {"none"}},
      {"100%.avi", {"32x24", "32x24", "32x24"}},
      {"missing%.avi", {"none"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frameSizes(dir.file(c.name), dir.file("err.txt")), c.sizes);
    EXPECT_EQ(testkit::fileText(dir.file("err.txt")), "");
  }
}

}  // namespace
