#include "scenescore/benchmark_run.hpp"

#include "scenescore/learning_window.hpp"
#include "scenescore/results_sources.hpp"

#include <filesystem>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

VideoTask taskOf(const VideoEntry& v, const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                 const std::vector<ResultsSource>& results, const Options& options) {
  VideoTask task;
  task.entry = v;
  task.settings = settings;
  task.settings.file = v.path;
  for (const ResultsSource& r : results) {
    task.options.results.push_back({r.name, (fs::path(r.folder) / v.category / v.name).string()});
  }
  if (options.saveMasks) {
    for (int m = 0; m < kModelCount; ++m) {
      task.options.saveFolders.push_back(
          (fs::path(*options.saveMasks) / modelFolderName(m) / v.category / v.name).string());
    }
  }
  task.options.sweepValues = options.sweepValues();
  task.pictures = picturesPlayed(sequence, task.options);
  task.cost = static_cast<double>(task.pictures) * sequence.frameSize().area();
  return task;
}

}  // namespace

long long WorkUnits::pictures() const {
  long long total = 0;
  for (const VideoTask& t : tasks) total += t.pictures;
  return total;
}

WorkUnits buildWorkUnits(const Options& options, const scenelearn::WorkbenchSettings& given, std::FILE* err) {
  const std::vector<VideoEntry> videos = findVideos(*options.dataset);
  const std::vector<ResultsSource> results = resultsSources(options);
  for (const ResultsSource& r : results) {
    if (!isFolder(r.folder)) throw BadInput(r.folder + ": no such folder");
  }
  WorkUnits units;
  for (const VideoEntry& v : videos) {
    try {
      const Sequence sequence(v.path);
      const scenelearn::WorkbenchSettings settings = settingsFor(given, sequence, options);
      noteEarlyCountedFrames(sequence, settings, v.category + "/" + v.name + ": ", err);
      units.tasks.push_back(taskOf(v, sequence, settings, results, options));
      units.countedFrames.push_back(sequence.lastCounted() - sequence.firstCounted() + 1);
    } catch (const BadInput& e) {
      if (!options.skipBad) throw;
      std::fprintf(err, "scenescore: skipped: %s\n", e.what());
      units.skipped.push_back(v.category + "/" + v.name + ": " + e.what());
    }
  }
  return units;
}

}  // namespace scenescore
