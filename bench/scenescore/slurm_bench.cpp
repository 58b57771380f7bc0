// scenescore split over a local one-host Slurm cluster (scripts/slurm-local.sh)
// against the same work as one --jobs run on the same cores, on a generated
// tree of the benchmark's frame sizes (16 videos in 2 categories: eight at
// 320 x 240, four at 480 x 360, four at 720 x 480; 240 pictures, 210 counted
// each) with a 5 x 5 grid of two workbench numbers; and the core-seconds of
// one work unit per frame size, from which it prints what a 15 x 15 grid
// over the whole benchmark takes on 1, 4 and 16 nodes of 32 cores.
//
// The array's time runs from the submission to the merged report (Slurm's
// scheduling, every shard, the merge). Every run uses --threads 1, so that
// N tasks of C / N CPUs and one run of --jobs C use the same C cores alike.
// Run it under taskset to choose the cores (the cluster's node takes those
// the benchmark may run on). Needs Slurm and munge (slurm-wlm, munge).

#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"
#include "testkit/program_run.hpp"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 240;
constexpr int kGridSide = 5;
const std::string kScripts = SUITE_SCRIPTS_DIR;
const std::string kGrid = " --sweep HighAvg=4:8 --sweep HighCB_Y=1:5";

struct Sizes {
  const char* name;
  int width, height;
};
const Sizes kSizes[] = {{"320x240", 320, 240}, {"480x360", 480, 360}, {"720x480", 720, 480}};

struct Place {
  std::string root;      // the scratch folder
  std::string tree;      // root/tree: the 16 videos
  std::string cluster;   // root/cluster
};

void writeVideo(const std::string& dir, int width, int height, unsigned seed) {
  clipgen::ClipSettings s;
  s.width = width;
  s.height = height;
  s.frames = kFrames;
  s.seed = seed;
  std::string error;
  if (!clipgen::writeSequence(dir, s, error)) throw std::runtime_error(error);
}

const Place& place() {
  static const Place p = [] {
    Place made;
    made.root = (fs::temp_directory_path() / ("scenescore-slurm-bench-" + std::to_string(getpid()))).string();
    made.tree = made.root + "/tree";
    made.cluster = made.root + "/cluster";
    const char* names = "abcdefgh";
    const int sizeOf[8] = {0, 0, 1, 2, 0, 0, 1, 2};
    unsigned seed = 1;
    for (const char* category : {"baseline", "shadow"}) {
      for (int v = 0; v < 8; ++v) {
        const Sizes& s = kSizes[sizeOf[v]];
        writeVideo(made.tree + "/" + category + "/" + names[v], s.width, s.height, seed++);
      }
    }
    // One video of each size alone, for the cost of a unit.
    for (const Sizes& s : kSizes) writeVideo(made.root + "/one-" + s.name + "/c/v", s.width, s.height, 99);
    return made;
  }();
  return p;
}

int cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string scenescore() { return testkit::programPath("scenescore"); }

void BM_OneRun(benchmark::State& state) {
  const std::string command = scenescore() + " --dataset " + place().tree + " --csv --threads 1 --jobs " +
                              std::to_string(cores()) + kGrid + " --plot " + place().root + "/one.png >" +
                              place().root + "/one.txt 2>/dev/null";
  for (auto _ : state) {
    if (!shell(command)) state.SkipWithError(("failed: " + command).c_str());
  }
}

// state.range(0) tasks of cores / tasks CPUs each.
void BM_Array(benchmark::State& state) {
  const int tasks = static_cast<int>(state.range(0));
  const std::string results = place().root + "/res";
  const std::string command = "cd " + place().root + " && " + kScripts + "/slurm-score.sh --tasks " +
                              std::to_string(tasks) + " --cpus-per-task " + std::to_string(cores() / tasks) +
                              " --results " + results + " --scenescore " + scenescore() + " -- --dataset " +
                              place().tree + " --csv --threads 1" + kGrid + " --plot " + results +
                              "/grid.png >/dev/null";
  for (auto _ : state) {
    fs::remove_all(results);
    if (!shell(command)) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(30);
    while (!fs::exists(results + "/report.txt") && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  state.counters["tasks"] = tasks;
}

// One video alone on one core: a plain unit, and the grid's 25 units.
void BM_Unit(benchmark::State& state) {
  const Sizes& s = kSizes[state.range(0)];
  const bool grid = state.range(1) != 0;
  const std::string command = scenescore() + " --dataset " + place().root + "/one-" + s.name +
                              " --csv --jobs 1 --threads 1" + (grid ? kGrid + " --plot " + place().root + "/u.png" : "") +
                              " >/dev/null 2>&1";
  for (auto _ : state) {
    if (!shell(command)) state.SkipWithError(("failed: " + command).c_str());
  }
  state.SetLabel(std::string(s.name) + (grid ? " grid 5x5" : " plain"));
}

// The cluster, started before the benchmarks and stopped after them.
class Cluster {
 public:
  Cluster() {
    const std::string env = place().root + "/cluster.env";
    up_ = shell(kScripts + "/slurm-local.sh start " + place().cluster + " >" + env);
    if (up_) setenv("SLURM_CONF", (place().cluster + "/slurm.conf").c_str(), 1);
  }
  ~Cluster() {
    if (up_) shell(kScripts + "/slurm-local.sh stop " + place().cluster);
  }
  bool up() const { return up_; }

 private:
  bool up_ = false;
};

}  // namespace

#define WALL(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)
WALL(BM_OneRun);
WALL(BM_Array)->Arg(2)->Arg(4);
BENCHMARK(BM_Unit)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

namespace {

// Core-seconds per picture of a unit at each size, and the 15 x 15 grid
// over the benchmark (160,000 pictures) at the middle size.
void printCosts(const benchsupport::RatioReporter& reporter) {
  std::printf("\ncore-seconds per picture of one unit (one video under one setting; six models, one core):\n");
  std::printf("%-8s %12s %16s\n", "frame", "plain unit", "grid: per setting");
  double base = 0, perSetting = 0;
  for (int s = 0; s < 3; ++s) {
    const double plain = reporter.seconds("BM_Unit/" + std::to_string(s) + "/0") / kFrames;
    const double grid = reporter.seconds("BM_Unit/" + std::to_string(s) + "/1") / kFrames;
    const double extra = (grid - plain) / (kGridSide * kGridSide);
    std::printf("%-8s %12.5f %16.5f\n", kSizes[s].name, plain, extra);
    if (s == 1) {
      base = plain;
      perSetting = extra;
    }
  }
  const double pictures = 160000, settings = 225;
  const double coreSeconds = pictures * (base + settings * perSetting);
  std::printf("15 x 15 workbench grid over the 53-video benchmark (160,000 pictures at 480 x 360): %.1f core-hours\n",
              coreSeconds / 3600);
  for (int nodes : {1, 4, 16}) {
    std::printf("  on %2d nodes of 32 cores: %.1f min\n", nodes, coreSeconds / (nodes * 32.0) / 60);
  }
}

}  // namespace

int main(int argc, char** argv) {
  place();  // made before the clock starts
  int status = 0;
  {
    const Cluster cluster;
    if (!cluster.up()) {
      std::fprintf(stderr, "slurm_bench: the local cluster did not start (slurm-wlm and munge installed?)\n");
      status = 1;
    } else {
      benchsupport::RatioReporter reporter;
      if (!benchsupport::runBenchmarks(&argc, argv, reporter)) status = 1;
      std::printf("cores: %d\n", cores());
      reporter.printRatio("array of 2 shard tasks / one --jobs run, same cores", "BM_Array/2", "BM_OneRun", 1.15);
      reporter.printRatio("array of 4 shard tasks / one --jobs run, same cores", "BM_Array/4", "BM_OneRun", 1.15);
      printCosts(reporter);
    }
  }
  std::error_code ec;
  fs::remove_all(place().root, ec);
  return status;
}
