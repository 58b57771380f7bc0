// Patch back projection (61 x 61 patches) of a 640 x 480 test picture with
// the histogram of an 80 x 80 model picture: huepatch's sliding window
// against the library's cvCalcArrBackProjectPatch, single-threaded, for each
// comparison method. Prints library time / sliding time per method.

#include "huepatch/hue_histogram.hpp"
#include "huepatch/patch_projection.hpp"
#include "library_reference.hpp"

#include "testkit/images.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <chrono>
#include <cstdio>

namespace {

const char* const kMethodNames[] = {"Correlation", "ChiSquare", "Intersection", "Bhattacharyya"};
const cv::Size kPatch(61, 61);

struct Input {
  huepatch::HueSatPlanes model = huepatch::hueSatPlanes(testkit::colourfulPicture({80, 80}, 7));
  huepatch::HueSatPlanes test = huepatch::hueSatPlanes(testkit::colourfulPicture({640, 480}, 3));
};

const Input& input() {
  static const Input in;
  return in;
}

// Seconds per call of the latest run of each benchmark.
double slidingSeconds[4];
double librarySeconds[4];

using Clock = std::chrono::steady_clock;

void BM_Sliding(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  cv::Mat model = huepatch::hueSatHistogram(input().model);
  huepatch::normalizeHistogram(model, 1.0);
  cv::Mat result;
  const auto start = Clock::now();
  for (auto _ : state) {
    huepatch::backProjectPatches(input().test, kPatch, model, method, 1.0, result);
    benchmark::DoNotOptimize(result.data);
  }
  slidingSeconds[method] =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.SetLabel(kMethodNames[method]);
}

void BM_Library(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  cv::Mat result;
  const auto start = Clock::now();
  for (auto _ : state) {
    result = huepatch_reference::libraryPatchProjection(input().model, input().test, kPatch, method, 1.0);
    benchmark::DoNotOptimize(result.data);
  }
  librarySeconds[method] =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.SetLabel(kMethodNames[method]);
}

BENCHMARK(BM_Sliding)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// The library routine takes seconds per call.
BENCHMARK(BM_Library)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  input();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nSpeed-up of the sliding window over cvCalcArrBackProjectPatch (library time / sliding time):\n");
  for (int m = 0; m < 4; ++m) {
    if (slidingSeconds[m] > 0 && librarySeconds[m] > 0) {
      std::printf("  %-14s %8.1fx  (%.1f ms against %.0f ms)\n", kMethodNames[m], librarySeconds[m] / slidingSeconds[m],
                  slidingSeconds[m] * 1e3, librarySeconds[m] * 1e3);
    }
  }
  return 0;
}
