// What --report DIR adds to a benchmark run of the real scenescore binary, on
// a generated tree of the benchmark's shape (53 videos in 11 categories, the
// benchmark's frame sizes: half 320 x 240, a quarter each 480 x 360 and
// 720 x 480; 30 frames learned, 50 counted each), the six rows, every core:
//   the run alone; the run with --rank (the same scoring path with its
//   ranking); the run with --report (the page, its pictures of each video's
//   three hardest frames for the best-ranked row); and with --report showing
//   all six rows. Goal: the report adds at most 20 % to the run.
// It prints the ratios and the size of each page's folder.

#include "clipgen/clipgen.hpp"
#include "ratio_reporter.hpp"
#include "testkit/program_run.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 80;
constexpr int kVideos = 53;
constexpr int kCategories = 11;

struct Tree {
  std::string root;
  std::string scratch;
};

const Tree& tree() {
  static const Tree t = [] {
    Tree made;
    made.root = (fs::temp_directory_path() / ("scenescore-report-bench-" + std::to_string(getpid()))).string();
    made.scratch = made.root + "-out";
    fs::create_directories(made.scratch);
    const int sizes[][2] = {{320, 240}, {320, 240}, {480, 360}, {720, 480}};
    for (int v = 0; v < kVideos; ++v) {
      clipgen::ClipSettings s;
      s.width = sizes[v % 4][0];
      s.height = sizes[v % 4][1];
      s.frames = kFrames;
      s.seed = static_cast<unsigned>(v + 1);
      s.jpegQuality = clipgen::kDefaultJpegQuality;
      const std::string video = "category" + std::to_string(v % kCategories + 1) + "/video" + std::to_string(v + 1);
      std::string error;
      if (!clipgen::writeSequence(made.root + "/" + video, s, error)) throw std::runtime_error(error);
    }
    return made;
  }();
  return t;
}

std::uintmax_t folderBytes(const std::string& folder) {
  std::uintmax_t bytes = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    if (e.is_regular_file(ec)) bytes += e.file_size(ec);
  }
  return bytes;
}

void runScore(benchmark::State& state, const std::string& args) {
  const std::string command = testkit::programPath("scenescore") + " --dataset " + tree().root + " " + args +
                              " >/dev/null 2>" + tree().scratch + "/err";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
}

void BM_Run(benchmark::State& state) { runScore(state, ""); }
void BM_RunRanked(benchmark::State& state) { runScore(state, "--rank"); }
void BM_RunWithReport(benchmark::State& state) { runScore(state, "--report " + tree().scratch + "/best"); }
void BM_RunWithReportOfAllRows(benchmark::State& state) {
  runScore(state, "--report " + tree().scratch + "/all --report-models "
                  "average-raw,average-cleaned,codebook-raw,codebook-cleaned,MOG2,KNN");
}

#define SCORE_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
SCORE_BENCHMARK(BM_Run);
SCORE_BENCHMARK(BM_RunRanked);
SCORE_BENCHMARK(BM_RunWithReport);
SCORE_BENCHMARK(BM_RunWithReportOfAllRows);

}  // namespace

int main(int argc, char** argv) {
  tree();  // made before the clock starts
  benchsupport::RatioReporter reporter;
  const bool ran = benchsupport::runBenchmarks(&argc, argv, reporter);
  const double best = static_cast<double>(folderBytes(tree().scratch + "/best")) / 1e6;
  const double all = static_cast<double>(folderBytes(tree().scratch + "/all")) / 1e6;
  std::error_code ec;
  fs::remove_all(tree().root, ec);
  fs::remove_all(tree().scratch, ec);
  if (!ran) return 1;
  reporter.printRatio("run with --report / run alone", "BM_RunWithReport", "BM_Run", 1.2);
  reporter.printRatio("run with --report / run with --rank", "BM_RunWithReport", "BM_RunRanked", 1.2);
  reporter.printRatio("run with --report of all six rows / run alone", "BM_RunWithReportOfAllRows", "BM_Run", 0);
  std::printf("page of the best-ranked row: %.1f MB; of all six rows: %.1f MB (%d videos)\n", best, all, kVideos);
  return 0;
}
