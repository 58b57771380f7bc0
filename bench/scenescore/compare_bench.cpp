// The comparison work of the real scenescore binary on generated trees of
// the benchmark's sizes (16 videos in 2 categories: eight at 320 x 240, four
// at 480 x 360, four at 720 x 480; 30 frames learned each), wall clock,
// every core:
//   --models none --results DIR (only another method's masks scored)
//     against a decode-only pass over the same truth and mask files on every
//     core (each file read and decoded, nothing else, in this process): goal
//     >= 0.8 x its speed, that is a time ratio <= 1.25, on a tree of
//     benchmark-length videos (1000 frames each, 970 counted). It is also
//     given on the short tree below, where the program's start (about 50 ms
//     of the dynamic loader binding the library's 140 shared objects, timed
//     here on its own) is a large part of a run of a tenth of a second;
// on the short tree (200 frames a video, 170 counted):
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

constexpr int kFrames = 200;  // pictures per video of the short tree; 31 to 200 are counted
constexpr int kLongFrames = 1000;  // and of the long tree
constexpr int kFirstCounted = 31;
constexpr int kVideos = 16;
constexpr double kBenchmarkFrames = 160000;

struct Tree {
  std::string root;
  std::string masks;  // DIR/CATEGORY/VIDEO/bin%06d.png
  std::string scratch;
  int frames = 0;
  std::vector<std::string> videos;  // CATEGORY/VIDEO
};

void runOrThrow(const std::string& args, const std::string& scratch) {
  const std::string command = testkit::programPath("scenescore") + " " + args + " >/dev/null 2>" + scratch + "/err";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// 16 videos of `frames` pictures, written side by side, and KNN's masks of
// them saved once as another method's.
Tree makeTree(const std::string& name, int frames) {
  Tree made;
  made.root = (fs::temp_directory_path() / ("scenescore-compare-bench-" + name + "-" + std::to_string(getpid()))).string();
  made.scratch = made.root + "-out";
  made.frames = frames;
  fs::create_directories(made.scratch);
  const int sizes[][2] = {{320, 240}, {320, 240}, {480, 360}, {720, 480}, {320, 240}, {320, 240}, {480, 360}, {720, 480}};
  std::vector<clipgen::ClipSettings> settings;
  for (const char* category : {"baseline", "shadow"}) {
    for (int i = 0; i < 8; ++i) {
      clipgen::ClipSettings s;
      s.width = sizes[i][0];
      s.height = sizes[i][1];
      s.frames = frames;
      s.seed = static_cast<std::uint32_t>(settings.size() + 1);
      settings.push_back(s);
      made.videos.push_back(std::string(category) + "/" + static_cast<char>('a' + i));
    }
  }
  std::vector<std::string> errors(settings.size());
  std::vector<std::thread> writers;
  for (std::size_t v = 0; v < settings.size(); ++v) {
    writers.emplace_back([&, v] {
      std::string error;
      if (!clipgen::writeSequence(made.root + "/" + made.videos[v], settings[v], error)) errors[v] = error;
    });
  }
  for (std::thread& w : writers) w.join();
  for (const std::string& e : errors) {
    if (!e.empty()) throw std::runtime_error(e);
  }
  runOrThrow("--dataset " + made.root + " --models KNN --save-masks " + made.scratch + "/saved", made.scratch);
  made.masks = made.scratch + "/saved/KNN";
  return made;
}

const Tree& tree() {
  static const Tree t = makeTree("short", kFrames);
  return t;
}

const Tree& longTree() {
  static const Tree t = makeTree("long", kLongFrames);
  return t;
}

int cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

void runScore(benchmark::State& state, const std::string& args, const Tree& t = tree()) {
  const std::string command =
      testkit::programPath("scenescore") + " --dataset " + t.root + " " + args + " >/dev/null 2>" + t.scratch + "/err";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

// Every counted frame's truth and mask read and decoded, the videos shared
// among a thread per core: what scoring given masks cannot avoid.
void decodeOnly(benchmark::State& state, const Tree& t) {
  const int threads = cores();
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::atomic<long long> pixels{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k) {
      pool.emplace_back([&] {
        for (std::size_t v; (v = next++) < t.videos.size();) {
          char name[32];
          for (int n = kFirstCounted; n <= t.frames; ++n) {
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

void BM_DecodeOnly(benchmark::State& state) { decodeOnly(state, tree()); }
void BM_DecodeOnlyLong(benchmark::State& state) { decodeOnly(state, longTree()); }
void BM_ResultsOnlyLong(benchmark::State& state) {
  runScore(state, "--models none --results " + longTree().masks, longTree());
}
// The program's start and end alone: its usage, for no arguments (status 2).
void BM_ProgramStart(benchmark::State& state) {
  const std::string command = testkit::programPath("scenescore") + " >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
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

#define SCORE_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)
SCORE_BENCHMARK(BM_DecodeOnlyLong);
SCORE_BENCHMARK(BM_ResultsOnlyLong);
SCORE_BENCHMARK(BM_ProgramStart);
SCORE_BENCHMARK(BM_DecodeOnly);
SCORE_BENCHMARK(BM_ResultsOnly);
SCORE_BENCHMARK(BM_AveragePlain);
SCORE_BENCHMARK(BM_AverageSweep15);
SCORE_BENCHMARK(BM_WorkbenchGrid5x5);
SCORE_BENCHMARK(BM_Mog2Plain);
SCORE_BENCHMARK(BM_Mog2Sweep15);

}  // namespace

int main(int argc, char** argv) {
  // Made (and the masks saved) before the clock starts.
  tree();
  longTree();
  benchsupport::RatioReporter reporter;
  const bool ran = benchsupport::runBenchmarks(&argc, argv, reporter);
  std::error_code ec;
  for (const Tree* t : {&tree(), &longTree()}) {
    fs::remove_all(t->root, ec);
    fs::remove_all(t->scratch, ec);
  }
  if (!ran) return 1;
  std::printf("cores: %d\n", cores());
  reporter.printRatio("--models none --results / decode-only pass, every core, 1000-frame videos", "BM_ResultsOnlyLong",
                      "BM_DecodeOnlyLong", 1.25);
  reporter.printRatio("--models none --results / decode-only pass, every core, 200-frame videos", "BM_ResultsOnly",
                      "BM_DecodeOnly", 0);
  if (reporter.seconds("BM_ProgramStart") > 0) {
    std::printf("the program's start and end alone: %.1f ms\n", reporter.seconds("BM_ProgramStart") * 1000);
  }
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
