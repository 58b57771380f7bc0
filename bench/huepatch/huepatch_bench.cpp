// Patch back projection (61 x 61 patches) of a 640 x 480 piece of a real
// photograph with the histogram of an 80 x 80 piece of the same photograph:
// huepatch's sliding window against the library's cvCalcArrBackProjectPatch,
// for each comparison method. A photograph, not a drawn picture, because the
// cost of a patch depends on how many colours it holds.
//
// The sliding window runs on one thread and on all of them
// (cv::setNumThreads); the library routine, which takes seconds, once on one
// thread. Prints sliding time / library time on one thread (goal <= 0.02,
// i.e. at least 50 times faster) and the time with all threads (goal: under
// 20 ms).
//
// The photograph is skimage's motorcycle_left.png (741 x 500): the file named
// by the environment variable HUEPATCH_BENCH_PHOTO when set, otherwise
// fetched with `apt-get download python3-skimage` (kept in the build folder).

#include "huepatch/hue_histogram.hpp"
#include "huepatch/patch_projection.hpp"
#include "reference/library_reference.hpp"
#include "ratio_reporter.hpp"
#include "testkit/sample_photo.hpp"
#include "testkit/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const kMethodNames[] = {"Correlation", "ChiSquare", "Intersection", "Bhattacharyya"};
const cv::Size kPatch(61, 61);
const cv::Size kTestSize(640, 480);
const cv::Size kModelSize(80, 80);

struct Input {
  huepatch::HueSatPlanes model;
  huepatch::HueSatPlanes test;
};
Input g_input;

void BM_Sliding(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  cv::setNumThreads(threads == 0 ? cv::getNumberOfCPUs() : threads);
  cv::Mat model = huepatch::hueSatHistogram(g_input.model);
  huepatch::normalizeHistogram(model, 1.0);
  cv::Mat result;
  for (auto _ : state) {
    huepatch::backProjectPatches(g_input.test, kPatch, model, method, 1.0, result);
    benchmark::DoNotOptimize(result.data);
  }
  state.SetLabel(kMethodNames[method]);
}

void BM_Library(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  cv::setNumThreads(1);
  cv::Mat result;
  for (auto _ : state) {
    result = huepatch_reference::libraryPatchProjection(g_input.model, g_input.test, kPatch, method, 1.0);
    benchmark::DoNotOptimize(result.data);
  }
  state.SetLabel(kMethodNames[method]);
}

// Arguments: method, threads (0: all).
BENCHMARK(BM_Sliding)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond);
// The library routine takes seconds per call.
BENCHMARK(BM_Library)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The photograph, or an empty picture after printing why not.
cv::Mat loadPhotograph() {
  std::string path;
  testkit::TempDir fetchDir;
  if (const char* given = std::getenv("HUEPATCH_BENCH_PHOTO"); given != nullptr && *given != '\0') {
    path = given;
  } else {
    const testkit::FetchedPhoto photo = testkit::fetchSamplePhoto(fetchDir.path(), "motorcycle_left.png");
    if (!photo.error.empty()) {
      std::fprintf(stderr, "huepatch_bench: %s\nSet HUEPATCH_BENCH_PHOTO to a photograph's path instead.\n",
                   photo.error.c_str());
      return {};
    }
    path = photo.path;
  }
  cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
  if (picture.empty()) std::fprintf(stderr, "huepatch_bench: cannot read %s as a picture\n", path.c_str());
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  const cv::Mat photo = loadPhotograph();
  if (photo.empty()) return 1;
  if (photo.cols < kTestSize.width || photo.rows < kTestSize.height) {
    std::fprintf(stderr, "huepatch_bench: the photograph is smaller than %d x %d\n", kTestSize.width,
                 kTestSize.height);
    return 1;
  }
  // The middle of the photograph, and a model piece from its lower middle
  // (for the motorcycle: the machine itself).
  const cv::Point corner((photo.cols - kTestSize.width) / 2, (photo.rows - kTestSize.height) / 2);
  const cv::Mat test = photo(cv::Rect(corner, kTestSize));
  g_input.test = huepatch::hueSatPlanes(test);
  g_input.model = huepatch::hueSatPlanes(
      test(cv::Rect(cv::Point(kTestSize.width / 2 - kModelSize.width / 2, kTestSize.height * 3 / 5), kModelSize)));

  benchsupport::RatioReporter reporter;
  if (!benchsupport::runBenchmarks(&argc, argv, reporter)) return 1;
  std::printf("\nSliding window against cvCalcArrBackProjectPatch, 640 x 480 photograph, 61 x 61 patches:\n");
  for (int m = 0; m < 4; ++m) {
    const std::string one = "BM_Sliding/" + std::to_string(m) + "/1";
    const std::string all = "BM_Sliding/" + std::to_string(m) + "/0";
    const std::string library = "BM_Library/" + std::to_string(m);
    const std::string label = std::string(kMethodNames[m]) + ", one thread, sliding / library";
    reporter.printRatio(label.c_str(), one, library, 0.02);
    const double allSeconds = reporter.seconds(all);
    if (reporter.seconds(one) > 0 && reporter.seconds(library) > 0) {
      std::printf("  %s: %.1fx faster on one thread (%.1f ms against %.0f ms); all %d threads: %.1f ms (goal < 20)%s\n",
                  kMethodNames[m], reporter.seconds(library) / reporter.seconds(one), reporter.seconds(one) * 1e3,
                  reporter.seconds(library) * 1e3, cv::getNumberOfCPUs(), allSeconds * 1e3,
                  allSeconds < 0.020 ? "" : "  MISSED");
    }
  }
  return 0;
}
