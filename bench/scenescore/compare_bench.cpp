// The comparison work of the real scenescore binary on a generated tree of
// the benchmark's sizes (16 videos in 2 categories: eight at 320 x 240, four
// at 480 x 360, four at 720 x 480; 30 frames learned, 50 counted each),
// wall clock, every core:
//   --models none --results DIR (only another method's masks scored)
//     against a decode-only pass over the same truth and mask files on every
//     core (each file read and decoded, nothing else): goal >= 0.8 x its
//     speed, that is a time ratio <= 1.25;
//   a 15-value sweep of one workbench number (HighAvg) against a plain run
//     of the models it affects (the average model's two rows): goal <= 2;
//   a 5 x 5 grid of two workbench numbers against the same plain run;
//   a 15-value MOG2.varThreshold sweep against a plain MOG2 run.
// It prints the ratios and what the whole benchmark (160,000 frames) would
// take at each rate.

#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"
#include "testkit/program_run.hpp"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 80;  // pictures per video; 31 to 80 are counted
constexpr int kFirstCounted = 31;
constexpr int kVideos = 16;
constexpr double kBenchmarkFrames = 160000;

struct Tree {
  std::string root;
  std::string masks;  // DIR/CATEGORY/VIDEO/bin%06d.png
  std::string scratch;
  std::vector<std::string> videos;  // CATEGORY/VIDEO
};

void runOrThrow(const std::string& args, const std::string& scratch) {
  const std::string command = testkit::programPath("scenescore") + " " + args + " >/dev/null 2>" + scratch + "/err";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

const Tree& tree() {
  static const Tree t = [] {
    Tree made;
    made.root = (fs::temp_directory_path() / ("scenescore-compare-bench-" + std::to_string(getpid()))).string();
    made.scratch = made.root + "-out";
    fs::create_directories(made.scratch);
    const int sizes[][2] = {{320, 240}, {320, 240}, {480, 360}, {720, 480}, {320, 240}, {320, 240}, {480, 360}, {720, 480}};
    int seed = 1;
    for (const char* category : {"baseline", "shadow"}) {
      for (int i = 0; i < 8; ++i) {
        clipgen::ClipSettings s;
        s.width = sizes[i][0];
        s.height = sizes[i][1];
        s.frames = kFrames;
        s.seed = seed++;
        const std::string video = std::string(category) + "/" + static_cast<char>('a' + i);
        std::string error;
        if (!clipgen::writeSequence(made.root + "/" + video, s, error)) throw std::runtime_error(error);
        made.videos.push_back(video);
      }
    }
    // Another method's masks: KNN's, saved once.
    runOrThrow("--dataset " + made.root + " --models KNN --save-masks " + made.scratch + "/saved", made.scratch);
    made.masks = made.scratch + "/saved/KNN";
    return made;
  }();
  return t;
}

int cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

void runScore(benchmark::State& state, const std::string& args) {
  const std::string command =
      testkit::programPath("scenescore") + " --dataset " + tree().root + " " + args + " >/dev/null 2>" + tree().scratch + "/err";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

// Every counted frame's truth and mask read and decoded, the videos shared
// among a thread per core: what scoring given masks cannot avoid.
void BM_DecodeOnly(benchmark::State& state) {
  const Tree& t = tree();
  const int threads = cores();
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::atomic<long long> pixels{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k) {
      pool.emplace_back([&] {
        for (std::size_t v; (v = next++) < t.videos.size();) {
          char name[32];
          for (int n = kFirstCounted; n <= kFrames; ++n) {
            std::snprintf(name, sizeof name, "/gt%06d.png", n);
            const cv::Mat truth = cv::imread(t.root + "/" + t.videos[v] + "/groundtruth" + name, cv::IMREAD_UNCHANGED);
            std::snprintf(name, sizeof name, "/bin%06d.png", n);
            const cv::Mat mask = cv::imread(t.masks + "/" + t.videos[v] + name, cv::IMREAD_GRAYSCALE);
            pixels += truth.total() + mask.total();
          }
        }
      });
    }
    for (std::thread& th : pool) th.join();
    benchmark::DoNotOptimize(pixels.load());
  }
}

void BM_ResultsOnly(benchmark::State& state) { runScore(state, "--models none --results " + tree().masks); }
void BM_AveragePlain(benchmark::State& state) { runScore(state, "--models average-raw,average-cleaned"); }
void BM_AverageSweep15(benchmark::State& state) {
  runScore(state, "--models average-raw,average-cleaned --sweep HighAvg=1:15 --plot " + tree().scratch + "/s.png");
}
void BM_WorkbenchGrid5x5(benchmark::State& state) {
  runScore(state, "--models average-raw,average-cleaned --sweep HighAvg=1:5 --sweep LowAvg=1:5 --plot " +
                      tree().scratch + "/g.png");
}
void BM_Mog2Plain(benchmark::State& state) { runScore(state, "--models MOG2"); }
void BM_Mog2Sweep15(benchmark::State& state) {
  runScore(state, "--models MOG2 --sweep MOG2.varThreshold=4:60:4 --plot " + tree().scratch + "/m.png");
}

#define SCORE_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)
SCORE_BENCHMARK(BM_DecodeOnly);
SCORE_BENCHMARK(BM_ResultsOnly);
SCORE_BENCHMARK(BM_AveragePlain);
SCORE_BENCHMARK(BM_AverageSweep15);
SCORE_BENCHMARK(BM_WorkbenchGrid5x5);
SCORE_BENCHMARK(BM_Mog2Plain);
SCORE_BENCHMARK(BM_Mog2Sweep15);

}  // namespace

int main(int argc, char** argv) {
  tree();  // made (and the masks saved) before the clock starts
  benchsupport::RatioReporter reporter;
  const bool ran = benchsupport::runBenchmarks(&argc, argv, reporter);
  std::error_code ec;
  fs::remove_all(tree().root, ec);
  fs::remove_all(tree().scratch, ec);
  if (!ran) return 1;
  std::printf("cores: %d\n", cores());
  reporter.printRatio("--models none --results / decode-only pass, every core", "BM_ResultsOnly", "BM_DecodeOnly",
                      1.25);
  reporter.printRatio("15-value HighAvg sweep / plain run of the average model's rows", "BM_AverageSweep15",
                      "BM_AveragePlain", 2.0);
  reporter.printRatio("5 x 5 HighAvg x LowAvg grid / plain run of the average model's rows", "BM_WorkbenchGrid5x5",
                      "BM_AveragePlain", 0);
  reporter.printRatio("15-value MOG2.varThreshold sweep / plain MOG2 run", "BM_Mog2Sweep15", "BM_Mog2Plain", 0);
  const double frames = static_cast<double>(kVideos) * kFrames;
  for (const char* name : {"BM_AveragePlain", "BM_AverageSweep15", "BM_WorkbenchGrid5x5", "BM_Mog2Sweep15"}) {
    const double seconds = reporter.seconds(name);
    if (seconds <= 0) continue;
    std::printf("%s: %.0f frames per second; over the whole benchmark (160,000 frames) %.1f min\n", name,
                frames / seconds, kBenchmarkFrames / (frames / seconds) / 60.0);
  }
  return 0;
}
