#include "scenescore/benchmark_run.hpp"

#include "scenescore/learning_window.hpp"
#include "scenescore/results_sources.hpp"
#include "scenescore/run_parallel.hpp"

#include <exception>
#include <filesystem>
#include <optional>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

VideoTask taskOf(const VideoEntry& v, const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                 const std::vector<ResultsSource>& results, const Options& options) {
  VideoTask task;
  task.entry = v;
  task.sequence = sequence;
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

// A video's layout as opened: the sequence, or what opening it threw.
struct OpenedVideo {
  std::optional<Sequence> sequence;
  std::exception_ptr failure;
};

// Every video's layout checked, side by side on the usable cores: opening a
// sequence lists its folders and decodes its first picture, which on a
// large tree is most of the time before the first unit starts. The results
// are taken in name order afterwards, so what is reported (and where a run
// without --skip-bad stops) is as if they had been opened one by one.
std::vector<OpenedVideo> openVideos(const std::vector<VideoEntry>& videos, Sequence::FirstPicture first) {
  std::vector<OpenedVideo> opened(videos.size());
  runParallel(videos.size(), usableCores(), [&](std::size_t v) {
    try {
      opened[v].sequence.emplace(videos[v].path, first);
    } catch (...) {
      opened[v].failure = std::current_exception();
    }
  });
  return opened;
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
  // A run of other methods' masks alone decodes no input picture.
  const auto first =
      options.chosenModels().empty() ? Sequence::FirstPicture::headerOnly : Sequence::FirstPicture::decoded;
  std::vector<OpenedVideo> opened = openVideos(videos, first);
  WorkUnits units;
  for (std::size_t i = 0; i < videos.size(); ++i) {
    const VideoEntry& v = videos[i];
    try {
      if (opened[i].failure) std::rethrow_exception(opened[i].failure);
      const Sequence& sequence = *opened[i].sequence;
      const scenelearn::WorkbenchSettings settings = settingsFor(given, sequence, options);
      noteEarlyCountedFrames(sequence, settings, v.category + "/" + v.name + ": ", err);
      units.tasks.push_back(taskOf(v, sequence, settings, results, options));
      units.countedFrames.push_back(sequence.lastCounted() - sequence.firstCounted() + 1);
    } catch (const BadInput& e) {
      if (!options.skipBad) {
        units.badLayout = e.what();
        break;
      }
      units.skipped.push_back({units.tasks.size(), e.what(), v.category + "/" + v.name + ": " + e.what()});
    }
  }
  return units;
}

}  // namespace scenescore
