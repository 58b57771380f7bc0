/*
 * Computes expected masks by replaying chosen frame numbers through an averaging model and one
 * codebook per pixel, then segmenting a single frame with both. The small builders produce the
 * clip, the lists of frames to learn and the settings that modelMasks takes. Each modelMasks call
 * starts from new models, so no learning carries over between calls.
 */
#include "model_masks.hpp"

#include "background/avg_background.hpp"
#include "background/mask_cleanup.hpp"
#include "scenelearn/codebook.hpp"
#include "testkit/images.hpp"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace modelcheck {

namespace {

// The channels come out in the order Y, Cr, Cb; learning and classification both convert here, so
// they see the same order.
cv::Mat toYuv(const cv::Mat& frame) {
  cv::Mat yuv;
  cv::cvtColor(frame, yuv, cv::COLOR_BGR2YCrCb);
  return yuv;
}

}  // namespace

clipgen::ClipSettings clipSettings(int frames) {
  clipgen::ClipSettings s;
  s.frames = frames;
  s.width = 80;
  s.height = 60;
  s.seed = 5;
  s.objects = 2;
  s.firstEntry = 4;  // objects move during the learning window
  return s;
}

std::vector<cv::Mat> framesOf(int count) {
  const clipgen::SceneGenerator scene(clipSettings(count));
  std::vector<cv::Mat> frames;
  for (int i = 0; i < count; ++i) frames.push_back(scene.frame(i));
  return frames;
}
// The end is excluded: range(1, 30) gives 1 to 29, and from >= to gives an empty list.
std::vector<int> range(int from, int to) {
  std::vector<int> r;
  for (int i = from; i < to; ++i) r.push_back(i);
  return r;
}

ModelSettings learning(std::vector<int> learned) {
  ModelSettings m;
  m.learned = std::move(learned);
  return m;
}

ModelSettings learning(std::vector<int> learned, float high, float low) {
  ModelSettings m = learning(std::move(learned));
  m.scaleHigh = high;
  m.scaleLow = low;
  return m;
}

// Neither list may hold more values than a side has channels, as the copy checks no bounds; a
// shorter one leaves the later channels unchanged.
ModelSettings withSides(ModelSettings m, std::initializer_list<int> high, std::initializer_list<int> low) {
  std::copy(high.begin(), high.end(), m.highSide.begin());
  std::copy(low.begin(), low.end(), m.lowSide.begin());
  return m;
}

Masks modelMasks(const std::vector<cv::Mat>& frames, const ModelSettings& m, int index) {
  background::AvgBackground average;
  average.allocate(frames[0]);
  const cv::Size size = frames[0].size();
  scenelearn::CodeBookArray books(static_cast<size_t>(size.area()));
  const scenelearn::ChannelValues bounds = scenelearn::WorkbenchSettings{}.learnBounds;
  for (int f : m.learned) {
    average.learnFrame(frames[f]);
    const cv::Mat yuv = toYuv(frames[f]);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        // Books lie row by row: at width 80, pixel x=5, y=2 uses book 2 * 80 + 5 = 165.
        scenelearn::cbUpdate(yuv.ptr<uchar>(y, x), books[static_cast<size_t>(y * size.width + x)], bounds.data(), 3);
      }
    }
  }
  average.finishLearning();
  average.scaleHigh(m.scaleHigh);
  average.scaleLow(m.scaleLow);
  Masks out;
  average.foreground(frames[index], out.avg);
  // Copying a cv::Mat shares its pixels, so without the clone the cleanup would also alter the raw
  // mask.
  out.avgClean = out.avg.clone();
  background::cleanForegroundMask(out.avgClean, background::CleanupOptions{});
  const cv::Mat yuv = toYuv(frames[index]);
  out.codeBook.create(size, CV_8UC1);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // The low side comes first here, while withSides takes the high one first.
      out.codeBook.at<uchar>(y, x) = scenelearn::cbForeground(
          yuv.ptr<uchar>(y, x), books[static_cast<size_t>(y * size.width + x)], 3,
          scenelearn::CodeBookSides{m.lowSide, m.highSide});
    }
  }
  out.codeBookClean = out.codeBook.clone();
  background::cleanForegroundMask(out.codeBookClean, background::CleanupOptions{});
  return out;
}

// Order and duplicates are kept: range(1, 7) and range(8, 20) give 1 to 19 without 7.
std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bool sameMasks(const Masks& a, const Masks& b) {
  return testkit::countDifferent(a.avg, b.avg) + testkit::countDifferent(a.codeBook, b.codeBook) == 0;
}

}  // namespace modelcheck
