// The real scenescore binary on a generated benchmark tree of the change-
// detection benchmark's sizes (16 videos in 2 categories: eight at 320 x 240,
// four at 480 x 360, four at 720 x 480; 30 frames learned, 50 counted each),
// timed end to end (wall clock, decoding and writing included):
//   --jobs 1 (one video at a time, the library's threads on every core),
//   --jobs 1 --threads 1 (one core), and the default (every core);
//   the default with --save-masks;
//   a 15-value --sweep against a plain run, on the tree and on one 720 x 480
//   sequence.
// Run it under taskset to see it on fewer cores. It prints the speed-ups
// and the cost ratios against their goals, frames per second, and what the
// whole benchmark (160,000 frames) would take at that rate.

#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"
#include "testkit/program_run.hpp"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 80;        // pictures per video; 31 to 80 are counted
constexpr int kVideos = 16;
constexpr double kBenchmarkFrames = 160000;  // the 53 videos of the benchmark

struct Tree {
  std::string root;
  std::string single;  // one 720 x 480 video of the tree
  std::string scratch;
};

const Tree& tree() {
  static const Tree t = [] {
    Tree made;
    made.root = (fs::temp_directory_path() / ("scenescore-bench-" + std::to_string(getpid()))).string();
    made.scratch = made.root + "-out";
    fs::create_directories(made.scratch);
    const struct {
      const char* category;
      const char* name;
      int width, height;
    } videos[kVideos] = {
        {"baseline", "a", 320, 240}, {"baseline", "b", 320, 240}, {"baseline", "c", 480, 360},
        {"baseline", "d", 720, 480}, {"baseline", "e", 320, 240}, {"baseline", "f", 320, 240},
        {"baseline", "g", 480, 360}, {"baseline", "h", 720, 480}, {"shadow", "a", 320, 240},
        {"shadow", "b", 320, 240},   {"shadow", "c", 480, 360},   {"shadow", "d", 720, 480},
        {"shadow", "e", 320, 240},   {"shadow", "f", 320, 240},   {"shadow", "g", 480, 360},
        {"shadow", "h", 720, 480},
    };
    int seed = 1;
    for (const auto& v : videos) {
      clipgen::ClipSettings s;
      s.width = v.width;
      s.height = v.height;
      s.frames = kFrames;
      s.seed = seed++;
      const std::string dir = made.root + "/" + v.category + "/" + v.name;
      std::string error;
      if (!clipgen::writeSequence(dir, s, error)) throw std::runtime_error(error);
    }
    made.single = made.root + "/shadow/h";
    return made;
  }();
  return t;
}

void removeTree() {
  std::error_code ec;
  fs::remove_all(tree().root, ec);
  fs::remove_all(tree().scratch, ec);
}

int cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

void runScore(benchmark::State& state, const std::string& args) {
  const std::string command = testkit::programPath("scenescore") + " " + args + " >/dev/null 2>" + tree().scratch + "/err";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

void BM_TreeOneJob(benchmark::State& state) { runScore(state, "--dataset " + tree().root + " --jobs 1"); }
void BM_TreeOneCore(benchmark::State& state) {
  runScore(state, "--dataset " + tree().root + " --jobs 1 --threads 1");
}
void BM_TreeAllCores(benchmark::State& state) { runScore(state, "--dataset " + tree().root); }
void BM_TreeAllCoresSavingMasks(benchmark::State& state) {
  runScore(state, "--dataset " + tree().root + " --save-masks " + tree().scratch + "/masks");
}
void BM_TreeSweep(benchmark::State& state) {
  runScore(state, "--dataset " + tree().root + " --sweep --plot " + tree().scratch + "/sweep.png");
}
void BM_SequencePlain(benchmark::State& state) { runScore(state, "1 30 " + tree().single); }
void BM_SequenceSweep(benchmark::State& state) {
  runScore(state, "1 30 " + tree().single + " --sweep --plot " + tree().scratch + "/one.png");
}

#define SCORE_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)
SCORE_BENCHMARK(BM_TreeOneJob);
SCORE_BENCHMARK(BM_TreeOneCore);
SCORE_BENCHMARK(BM_TreeAllCores);
SCORE_BENCHMARK(BM_TreeAllCoresSavingMasks);
SCORE_BENCHMARK(BM_TreeSweep);
SCORE_BENCHMARK(BM_SequencePlain);
SCORE_BENCHMARK(BM_SequenceSweep);

}  // namespace

int main(int argc, char** argv) {
  tree();  // made before the clock starts
  benchsupport::RatioReporter reporter;
  const bool ran = benchsupport::runBenchmarks(&argc, argv, reporter);
  removeTree();
  if (!ran) return 1;
  const int n = cores();
  const double speedGoal = 1.0 / (0.7 * n);
  std::printf("cores: %d\n", n);
  reporter.printRatio("every core / --jobs 1 (library threads on every core)", "BM_TreeAllCores", "BM_TreeOneJob",
                      speedGoal);
  reporter.printRatio("every core / one core (--jobs 1 --threads 1)", "BM_TreeAllCores", "BM_TreeOneCore", speedGoal);
  reporter.printRatio("saving masks / plain run, every core", "BM_TreeAllCoresSavingMasks", "BM_TreeAllCores", 1.25);
  reporter.printRatio("15-value sweep / plain run, one sequence", "BM_SequenceSweep", "BM_SequencePlain", 3.0);
  reporter.printRatio("15-value sweep / plain run, the tree", "BM_TreeSweep", "BM_TreeAllCores", 3.0);
  const double frames = static_cast<double>(kVideos) * kFrames;
  for (const char* name : {"BM_TreeAllCores", "BM_TreeSweep", "BM_TreeOneJob"}) {
    const double seconds = reporter.seconds(name);
    if (seconds <= 0) continue;
    const double fps = frames / seconds;
    std::printf("%s: %.0f frames per second; the whole benchmark (160,000 frames) in %.1f min\n", name, fps,
                kBenchmarkFrames / fps / 60.0);
  }
  return 0;
}
