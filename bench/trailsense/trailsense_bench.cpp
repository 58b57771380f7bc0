// Cost of trailsense's motion routine beside the bare sequence of library
// calls it is built on (grey conversion, difference, threshold, history
// update, gradient, segmentation, global orientation), on the same frames
// and time stamps, at 640 x 480 and 1920 x 1080, on one thread and on all
// (cv::setNumThreads). Prints time(routine) / time(bare calls) for each; the
// goal is at most 1.2 (the routine splits its work over the threads and
// narrows the segmentation and orientation to the area that moved, the bare
// calls do not). Also the motion gradient alone on one thread against the
// library's cv::motempl::calcMotionGradient on the same histories (goal: at
// most 0.6 of its time). And the routine at 1920 x 1080 on 4 threads
// against the key wait it must fit under (goal: below 10 ms, so that the
// tracker's worker is done before the loop's wait is). The library's loops
// run on the programs' own quiet pool, as in the programs.

#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"
#include "trailsense/motion_frame.hpp"
#include "trailsense/motion_gradient.hpp"
#include "suite/library_threads.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/optflow/motempl.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFrames = 64;
constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr int kThreshold = 30;

// Three objects entering and crossing a textured scene from the first frame.
const std::vector<cv::Mat>& frames(int width, int height) {
  static std::map<std::pair<int, int>, std::vector<cv::Mat>> lists;
  std::vector<cv::Mat>& list = lists[{width, height}];
  if (list.empty()) {
    clipgen::ClipSettings settings;
    settings.width = width;
    settings.height = height;
    settings.objects = 3;
    settings.firstEntry = 0;
    const clipgen::SceneGenerator scene(settings);
    for (int i = 0; i < kFrames; ++i) list.push_back(scene.frame(i));
  }
  return list;
}

// The frames and the thread count that a benchmark's arguments name
// (width, height, threads; 0 threads: all).
const std::vector<cv::Mat>& setUp(const benchmark::State& state) {
  const int threads = static_cast<int>(state.range(2));
  cv::setNumThreads(threads == 0 ? cv::getNumberOfCPUs() : threads);
  return frames(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void BM_ProcessMotionFrame(benchmark::State& state) {
  const std::vector<cv::Mat>& input = setUp(state);
  trailsense::MotionTracker tracker;
  cv::Mat display;
  int index = 0;
  double t = 1.0;
  for (auto _ : state) {
    tracker.processMotionFrame(input[static_cast<size_t>(index)], display, kThreshold, t);
    benchmark::DoNotOptimize(display.data);
    index = (index + 1) % kFrames;
    t += kFrameSeconds;
  }
}

// The library calls alone, with their own work images made once.
void BM_BareLibraryCalls(benchmark::State& state) {
  const std::vector<cv::Mat>& input = setUp(state);
  const cv::Size size = input[0].size();
  std::array<cv::Mat, 4> ring;
  for (cv::Mat& slot : ring) slot = cv::Mat::zeros(size, CV_8UC1);
  cv::Mat history = cv::Mat::zeros(size, CV_32FC1);
  cv::Mat mask(size, CV_8UC1), orientation(size, CV_32FC1), segments(size, CV_32FC1);
  std::vector<cv::Rect> rects;
  int head = 0;
  int index = 0;
  double t = 1.0;
  long components = 0;
  for (auto _ : state) {
    const int newest = head;
    head = (head + 1) % 4;
    cv::cvtColor(input[static_cast<size_t>(index)], ring[newest], cv::COLOR_BGR2GRAY);
    cv::absdiff(ring[newest], ring[head], ring[head]);
    cv::threshold(ring[head], ring[head], kThreshold, 1, cv::THRESH_BINARY);
    cv::motempl::updateMotionHistory(ring[head], history, t, 1.0);
    cv::motempl::calcMotionGradient(history, mask, orientation, 0.5, 0.05, 3);
    rects.clear();
    cv::motempl::segmentMotion(history, segments, rects, t, 0.5);
    double angles = cv::motempl::calcGlobalOrientation(orientation, mask, history, t, 1.0);
    for (const cv::Rect& r : rects) {
      if (r.width + r.height < 100) continue;
      ++components;
      angles += cv::motempl::calcGlobalOrientation(orientation(r), mask(r), history(r), t, 1.0);
    }
    benchmark::DoNotOptimize(angles);
    index = (index + 1) % kFrames;
    t += kFrameSeconds;
  }
  state.counters["components/frame"] =
      benchmark::Counter(static_cast<double>(components) / static_cast<double>(state.iterations()));
}

// Motion histories as the routine leaves them on the clip, one per frame
// after the first second.
const std::vector<cv::Mat>& histories(int width, int height) {
  static std::map<std::pair<int, int>, std::vector<cv::Mat>> lists;
  std::vector<cv::Mat>& list = lists[{width, height}];
  if (list.empty()) {
    trailsense::MotionTracker tracker;
    cv::Mat display;
    double t = 1.0;
    for (const cv::Mat& frame : frames(width, height)) {
      tracker.processMotionFrame(frame, display, kThreshold, t);
      t += kFrameSeconds;
      if (t > 2.0) list.push_back(tracker.motionHistory().clone());
    }
  }
  return list;
}

// The gradient alone on one thread: the library's whole-image call (the
// anchor) and ours, on the same histories.
void BM_LibraryGradient(benchmark::State& state) {
  cv::setNumThreads(1);
  const std::vector<cv::Mat>& input = histories(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  cv::Mat mask, orientation;
  size_t index = 0;
  for (auto _ : state) {
    cv::motempl::calcMotionGradient(input[index], mask, orientation, trailsense::kGradientDeltaMax,
                                    trailsense::kGradientDeltaMin, trailsense::kGradientAperture);
    benchmark::DoNotOptimize(mask.data);
    index = (index + 1) % input.size();
  }
}

void BM_MotionGradient(benchmark::State& state) {
  cv::setNumThreads(1);
  const std::vector<cv::Mat>& input = histories(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  cv::Mat mask, orientation;
  size_t index = 0;
  for (auto _ : state) {
    trailsense::motionGradient(input[index], mask, orientation, trailsense::kGradientDeltaMin,
                               trailsense::kGradientDeltaMax);
    benchmark::DoNotOptimize(mask.data);
    index = (index + 1) % input.size();
  }
}

// Repeated, and interleaved at random (see main), so that load from other
// processes falls on both sides of the ratio alike.
constexpr int kRepetitions = 9;
void sizesAndThreads(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair(640, 480), std::pair(1920, 1080)}) {
    for (int threads : {1, 4, 0}) b->Args({w, h, threads});
  }
  b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions);
}
BENCHMARK(BM_ProcessMotionFrame)->Apply(sizesAndThreads);
BENCHMARK(BM_BareLibraryCalls)->Apply(sizesAndThreads);
void sizes(benchmark::internal::Benchmark* b) {
  for (const auto& [w, h] : {std::pair(640, 480), std::pair(1920, 1080)}) b->Args({w, h});
  b->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions);
}
BENCHMARK(BM_LibraryGradient)->Apply(sizes);
BENCHMARK(BM_MotionGradient)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  suite::useQuietLibraryThreads();
  frames(640, 480);  // made before timing
  frames(1920, 1080);
  histories(640, 480);
  histories(1920, 1080);
  // Random interleaving unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  bool given = false;
  for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  if (!given) args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchsupport::RatioReporter reporter;
  if (!benchsupport::runBenchmarks(&count, args.data(), reporter)) return 1;
  for (const char* args : {"640/480/1", "640/480/4", "640/480/0", "1920/1080/1", "1920/1080/4", "1920/1080/0"}) {
    const std::string routine = std::string("BM_ProcessMotionFrame/") + args;
    const std::string bare = std::string("BM_BareLibraryCalls/") + args;
    std::printf("%s (width/height/threads, 0 = all): processMotionFrame %.3f ms, bare library calls %.3f ms (medians)\n",
                args, reporter.seconds(routine) * 1e3, reporter.seconds(bare) * 1e3);
    const std::string label = std::string("processMotionFrame / bare library calls, ") + args;
    reporter.printRatio(label.c_str(), routine, bare, 1.2);
  }
  const double fourThreads = reporter.seconds("BM_ProcessMotionFrame/1920/1080/4") * 1e3;
  std::printf("processMotionFrame at 1920 x 1080 on 4 threads: %.3f ms against the 10 ms key wait (goal: below): %s\n",
              fourThreads, fourThreads < 10.0 ? "met" : "NOT MET");
  for (const char* args : {"640/480", "1920/1080"}) {
    const std::string ours = std::string("BM_MotionGradient/") + args;
    const std::string library = std::string("BM_LibraryGradient/") + args;
    std::printf("%s, one thread: motionGradient %.3f ms, cv::motempl::calcMotionGradient %.3f ms (medians)\n", args,
                reporter.seconds(ours) * 1e3, reporter.seconds(library) * 1e3);
    const std::string label = std::string("motionGradient / cv::motempl::calcMotionGradient, ") + args;
    reporter.printRatio(label.c_str(), ours, library, 0.6);
  }
  return 0;
}
