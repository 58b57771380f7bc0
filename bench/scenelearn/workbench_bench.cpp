// The workbench's whole per-frame path beside MOG2's apply on the same
// frames, at 640 x 480 and 1920 x 1080, on one thread and on all of them
// (cv::setNumThreads; MOG2 spreads itself over the library's threads too):
//   segmented frame: luma/chroma conversion, average mask, codebook mask over
//     every pixel, both cleanups;
//   learned frame: conversion, average learning, codebook learning.
// Arguments: width, height, threads (0: all). Prints each as a ratio of
// MOG2's time per frame at the same size and thread count.

#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"
#include "scenelearn/frame_path.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLearnFrames = 30;  // frames 0 .. 29 of the clip, the still scene
constexpr int kTimedFrames = 32;  // frames 60 .. 91, objects moving in

struct Clip {
  std::vector<cv::Mat> learn;
  std::vector<cv::Mat> timed;
};

const Clip& clip(int width, int height) {
  static std::map<std::pair<int, int>, Clip> clips;
  Clip& c = clips[{width, height}];
  if (c.learn.empty()) {
    clipgen::ClipSettings s;  // the demo clip's kind of scene
    s.width = width;
    s.height = height;
    s.seed = 7;
    s.firstEntry = 40;
    const clipgen::SceneGenerator scene(s);
    for (int i = 0; i < kLearnFrames; ++i) c.learn.push_back(scene.frame(i));
    for (int i = 0; i < kTimedFrames; ++i) c.timed.push_back(scene.frame(60 + i));
  }
  return c;
}

// The clip and the thread count that a benchmark's arguments name.
const Clip& setUp(const benchmark::State& state) {
  const int threads = static_cast<int>(state.range(2));
  cv::setNumThreads(threads == 0 ? cv::getNumberOfCPUs() : threads);
  return clip(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void sizesAndThreads(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair(640, 480), std::pair(1920, 1080)}) {
    for (int threads : {1, 0}) b->Args({w, h, threads});
  }
  b->Unit(benchmark::kMicrosecond);
}

void BM_Mog2Apply(benchmark::State& state) {
  const Clip& c = setUp(state);
  cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2();
  cv::Mat mask;
  for (const cv::Mat& frame : c.learn) mog2->apply(frame, mask);
  size_t i = 0;
  for (auto _ : state) {
    mog2->apply(c.timed[i++ % c.timed.size()], mask);
    benchmark::DoNotOptimize(mask.data);
  }
}
BENCHMARK(BM_Mog2Apply)->Apply(sizesAndThreads);

// Models learned on the still frames, as the workbench has them from frame
// `endcapture` on.
void learnStillScene(const Clip& c, scenelearn::FramePath& path) {
  path.setUp(c.learn[0]);
  for (size_t f = 1; f < c.learn.size(); ++f) {
    path.convert(c.learn[f]);
    path.learn(c.learn[f]);
  }
}

void BM_WorkbenchSegmentedFrame(benchmark::State& state) {
  const Clip& c = setUp(state);
  scenelearn::FramePath path{scenelearn::WorkbenchSettings{}};
  learnStillScene(c, path);
  path.finishLearning();
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& frame = c.timed[i++ % c.timed.size()];
    path.convert(frame);
    path.segment(frame);
    benchmark::DoNotOptimize(path.images().maskCodeBookClean.data);
  }
}
BENCHMARK(BM_WorkbenchSegmentedFrame)->Apply(sizesAndThreads);

void BM_WorkbenchLearnedFrame(benchmark::State& state) {
  const Clip& c = setUp(state);
  scenelearn::FramePath path{scenelearn::WorkbenchSettings{}};
  learnStillScene(c, path);
  size_t i = 0;
  for (auto _ : state) {
    // Still frames, so that the codebooks keep the size a learning window
    // gives them.
    const cv::Mat& frame = c.learn[i++ % c.learn.size()];
    path.convert(frame);
    path.learn(frame);
    benchmark::DoNotOptimize(path.images().yuvImage.data);
  }
}
BENCHMARK(BM_WorkbenchLearnedFrame)->Apply(sizesAndThreads);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::RatioReporter reporter;
  if (!benchsupport::runBenchmarks(&argc, argv, reporter)) return 1;
  struct Goal {
    const char* args;
    const char* label;
    double segmented;  // goal of the segmented frame's ratio, 0 for none
  };
  const Goal goals[] = {
      {"640/480/1", "640 x 480, one thread", 1.0},
      {"640/480/0", "640 x 480, all threads", 0.0},
      {"1920/1080/1", "1920 x 1080, one thread", 1.0},
      {"1920/1080/0", "1920 x 1080, all threads", 0.5},
  };
  for (const Goal& g : goals) {
    const std::string segmented = std::string("segmented frame / MOG2 apply, ") + g.label;
    const std::string learned = std::string("learned frame / MOG2 apply, ") + g.label;
    const std::string mog2 = std::string("BM_Mog2Apply/") + g.args;
    reporter.printRatio(segmented.c_str(), std::string("BM_WorkbenchSegmentedFrame/") + g.args, mog2, g.segmented);
    reporter.printRatio(learned.c_str(), std::string("BM_WorkbenchLearnedFrame/") + g.args, mog2, 0.0);
  }
  return 0;
}
