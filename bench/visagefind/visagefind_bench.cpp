// Cost of DetectAndMarkFaces on a real photograph against the bare
// detectMultiScale call on the same reduced, equalised image, both
// single-threaded. Prints the ratio of the medians of five repetitions
// (goal: at most 1.05).
//
// The photograph is skimage's astronaut.png: the file named by the
// environment variable VISAGEFIND_BENCH_PHOTO when set, otherwise fetched
// with `apt-get download python3-skimage` into a temporary folder. The
// cascade is read from the working folder (run it from the build's bin/).
#include "ratio_reporter.hpp"
#include "testkit/sample_photo.hpp"
#include "testkit/temp_dir.hpp"
#include "visagefind/face_detection.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

cv::Mat g_photo;
std::unique_ptr<cv::CascadeClassifier> g_cascade;

void BM_DetectAndMarkFaces(benchmark::State& state) {
  cv::Mat picture(g_photo.size(), g_photo.type());
  for (auto _ : state) {
    state.PauseTiming();
    g_photo.copyTo(picture);  // a fresh, unmarked copy each time
    state.ResumeTiming();
    visagefind::DetectAndMarkFaces(picture, *g_cascade);
    benchmark::DoNotOptimize(picture.data);
  }
}
BENCHMARK(BM_DetectAndMarkFaces)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_BareDetectMultiScale(benchmark::State& state) {
  const cv::Mat reduced = visagefind::reducedEqualisedGrey(g_photo);
  std::vector<cv::Rect> faces;
  for (auto _ : state) {
    g_cascade->detectMultiScale(reduced, faces, 1.1, 2, 0, cv::Size(30, 30));
    benchmark::DoNotOptimize(faces.data());
  }
}
BENCHMARK(BM_BareDetectMultiScale)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The part DetectAndMarkFaces adds before detecting: grey, reduce, equalise.
void BM_ReducedEqualisedCopy(benchmark::State& state) {
  for (auto _ : state) {
    cv::Mat reduced = visagefind::reducedEqualisedGrey(g_photo);
    benchmark::DoNotOptimize(reduced.data);
  }
}
BENCHMARK(BM_ReducedEqualisedCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);

  std::unique_ptr<testkit::TempDir> fetchDir;
  std::string photoPath;
  if (const char* given = std::getenv("VISAGEFIND_BENCH_PHOTO"); given != nullptr && *given != '\0') {
    photoPath = given;
  } else {
    fetchDir = std::make_unique<testkit::TempDir>();
    const testkit::FetchedPhoto photo = testkit::fetchAstronaut(fetchDir->path());
    if (!photo.error.empty()) {
      std::fprintf(stderr, "visagefind_bench: %s\nSet VISAGEFIND_BENCH_PHOTO to the photograph's path instead.\n",
                   photo.error.c_str());
      return 1;
    }
    photoPath = photo.path;
  }
  g_photo = cv::imread(photoPath, cv::IMREAD_COLOR);
  if (g_photo.empty()) {
    std::fprintf(stderr, "visagefind_bench: cannot read %s as a picture\n", photoPath.c_str());
    return 1;
  }
  g_cascade = visagefind::LoadFaceCascade();
  if (g_cascade == nullptr) {
    std::fprintf(stderr, "visagefind_bench: no readable %s in the working folder (run from the build's bin/)\n",
                 visagefind::kFaceCascadeFile);
    return 1;
  }

  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printRatio("DetectAndMarkFaces / bare detectMultiScale", "BM_DetectAndMarkFaces", "BM_BareDetectMultiScale",
                      1.05);
  return 0;
}
