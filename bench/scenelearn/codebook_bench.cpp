// Per-frame cost of the codebook model (learning and classification) and of
// the mask cleanup on 640 x 480 luma/chroma frames of the demo clip, beside
// the library's Gaussian-mixture subtractor (MOG2) applied to the same
// frames. Single-threaded. Prints each of ours as a ratio of MOG2's time.

#include "background/mask_cleanup.hpp"
#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"
#include "scenelearn/codebook.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using scenelearn::CodeBookArray;

constexpr int kLearnFirst = 1;   // the workbench's default learning window
constexpr int kLearnEnd = 30;    // (frames 1 .. 29)
constexpr int kMovingFirst = 60; // objects enter from frame 40 on
constexpr int kMovingEnd = 120;
constexpr int kCleanupFrame = 80;

const int kLearnBounds[3] = {10, 10, 10};
const scenelearn::CodeBookSides kSides{{10, 1, 1}, {3, 1, 1}};

// The demo clip's settings (scripts/demo.sh: 640 x 480, seed 7).
clipgen::ClipSettings demoClip() {
  clipgen::ClipSettings settings;
  settings.frames = 300;
  settings.width = 640;
  settings.height = 480;
  settings.seed = 7;
  return settings;
}

// Frames 0 .. kMovingEnd - 1 of the demo clip, converted to luma/chroma.
const std::vector<cv::Mat>& yuvFrames() {
  static const std::vector<cv::Mat> frames = [] {
    const clipgen::SceneGenerator scene{demoClip()};
    std::vector<cv::Mat> out(kMovingEnd);
    for (int i = 0; i < kMovingEnd; ++i) cv::cvtColor(scene.frame(i), out[i], cv::COLOR_BGR2YCrCb);
    return out;
  }();
  return frames;
}

// The whole-image passes, which run the per-pixel kernels inlined (on the
// one thread the benchmarks allow).
void learnFrame(const cv::Mat& yuv, CodeBookArray& books) { scenelearn::cbLearnImage(yuv, books, kLearnBounds, 3); }

void classifyFrame(const cv::Mat& yuv, const CodeBookArray& books, cv::Mat& mask) {
  scenelearn::cbForegroundImage(yuv, books, 3, kSides, mask);
}

const CodeBookArray& learnedBooks() {
  static const CodeBookArray books = [] {
    const auto& frames = yuvFrames();
    CodeBookArray b(frames[0].total());
    for (int i = kLearnFirst; i < kLearnEnd; ++i) learnFrame(frames[i], b);
    return b;
  }();
  return books;
}

void BM_Mog2Apply(benchmark::State& state) {
  const auto& frames = yuvFrames();
  cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2();
  cv::Mat mask;
  for (int i = kLearnFirst; i < kLearnEnd; ++i) mog2->apply(frames[i], mask);
  int i = kLearnEnd;
  for (auto _ : state) {
    mog2->apply(frames[i], mask);
    benchmark::DoNotOptimize(mask.data);
    if (++i == kMovingEnd) i = kLearnEnd;
  }
}
BENCHMARK(BM_Mog2Apply)->Unit(benchmark::kMicrosecond);

// One learned frame; the books start afresh at every pass over the window,
// so the figure is the mean over a 30-frame learning window.
void BM_CodebookLearnFrame(benchmark::State& state) {
  const auto& frames = yuvFrames();
  CodeBookArray books(frames[0].total());
  int i = kLearnFirst;
  for (auto _ : state) {
    learnFrame(frames[i], books);
    benchmark::ClobberMemory();
    if (++i == kLearnEnd) {
      state.PauseTiming();
      books = CodeBookArray(frames[0].total());
      i = kLearnFirst;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_CodebookLearnFrame)->Unit(benchmark::kMicrosecond);

void BM_CodebookForegroundFrame(benchmark::State& state) {
  const auto& frames = yuvFrames();
  const CodeBookArray& books = learnedBooks();
  cv::Mat mask(frames[0].size(), CV_8UC1);
  int i = kMovingFirst;
  for (auto _ : state) {
    classifyFrame(frames[i], books, mask);
    benchmark::DoNotOptimize(mask.data);
    benchmark::ClobberMemory();
    if (++i == kMovingEnd) i = kMovingFirst;
  }
}
BENCHMARK(BM_CodebookForegroundFrame)->Unit(benchmark::kMicrosecond);

void BM_CleanForegroundMask(benchmark::State& state) {
  const auto& frames = yuvFrames();
  cv::Mat raw(frames[0].size(), CV_8UC1);
  classifyFrame(frames[kCleanupFrame], learnedBooks(), raw);
  cv::Mat mask;
  background::CleanupWorkspace workspace;  // as the workbench keeps one from frame to frame
  for (auto _ : state) {
    state.PauseTiming();
    raw.copyTo(mask);
    state.ResumeTiming();
    background::cleanForegroundMask(mask, background::CleanupOptions{}, workspace);
    benchmark::DoNotOptimize(mask.data);
  }
  state.counters["rawForeground"] = cv::countNonZero(raw);
}
BENCHMARK(BM_CleanForegroundMask)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  yuvFrames();
  learnedBooks();
  benchsupport::RatioReporter reporter;
  if (!benchsupport::runBenchmarks(&argc, argv, reporter)) return 1;
  reporter.printRatio("classification / MOG2 apply", "BM_CodebookForegroundFrame", "BM_Mog2Apply", 0.5);
  reporter.printRatio("learning / MOG2 apply", "BM_CodebookLearnFrame", "BM_Mog2Apply", 1.0);
  reporter.printRatio("cleanup / MOG2 apply", "BM_CleanForegroundMask", "BM_Mog2Apply", 0.5);
  return 0;
}
