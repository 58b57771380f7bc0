/*
 * Finds the videos of a benchmark tree and condenses their scores into one summary per model.
 * Folders are read as root, category, video, and a video is accepted when it holds an input
 * folder. Each model then gets two overall results: the mean of its category means, and figures
 * worked out afresh from the summed counts of all videos. The order of the videos ties the
 * parallel lists together, so rows and categoryOf must share it.
 */
#include "scenescore/dataset.hpp"

#include "scenescore/sequence.hpp"

#include <algorithm>
#include <filesystem>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

// The sub-folders of `folder` by name; a folder that cannot be listed is
// bad input.
std::vector<std::string> subFolders(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) throw BadInput(folder.string() + ": cannot be listed: " + ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) throw BadInput(folder.string() + ": cannot be listed: " + ec.message());
    if (isFolder(it->path())) names.push_back(it->path().filename().string());
  }
  // Directory iteration has no defined order; sorting gives the same video order on each run.
  std::sort(names.begin(), names.end());
  return names;
}

// Per figure and for the time, the category means of the videos' rows and
// their mean; the counts summed.
void averageRows(const std::vector<FigureRow>& videos, const std::vector<int>& categoryOf, int categoryCount,
                 ModelSummary& summary) {
  // The number of figures is taken from figureValues itself, so a figure added there is averaged
  // here too.
  const std::size_t figureCount = figureValues(Confusion{}).size();
  summary.categories.assign(static_cast<std::size_t>(categoryCount), FigureRow{});
  for (FigureRow& c : summary.categories) c.figures.resize(figureCount);
  summary.overall.figures.resize(figureCount);
  std::vector<double> perVideo(videos.size());
  // Figure f; f == figureCount is the time.
  for (std::size_t f = 0; f <= figureCount; ++f) {
    for (std::size_t v = 0; v < videos.size(); ++v) {
      perVideo[v] = f < figureCount ? videos[v].figures[f] : videos[v].msPerFrame;
    }
    // NaN entries are left out, so a video without a defined recall does not spoil its category's
    // recall.
    const CategoryMeans means = categoryMeans(perVideo, categoryOf, categoryCount);
    for (std::size_t c = 0; c < means.categories.size(); ++c) {
      FigureRow& row = summary.categories[c];
      (f < figureCount ? row.figures[f] : row.msPerFrame) = means.categories[c];
    }
    (f < figureCount ? summary.overall.figures[f] : summary.overall.msPerFrame) = means.overall;
  }
  // Counts are added up, not averaged, so a category's figures are not those its own counts would
  // give.
  for (std::size_t v = 0; v < videos.size(); ++v) {
    summary.categories[static_cast<std::size_t>(categoryOf[v])].counts += videos[v].counts;
  }
  for (const FigureRow& c : summary.categories) summary.overall.counts += c.counts;
}

FigureRow rowOf(const Confusion& counts, double msPerFrame) {
  FigureRow row;
  row.figures = figureValues(counts);
  row.msPerFrame = msPerFrame;
  row.counts = counts;
  return row;
}

}  // namespace

bool isFolder(const fs::path& path) {
  // With an error code the test does not throw; a path that is missing or cannot be examined is
  // simply not a folder.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::vector<VideoEntry> findVideos(const std::string& root) {
  if (!isFolder(root)) throw BadInput(root + ": no such folder");
  std::vector<VideoEntry> videos;
  for (const std::string& category : subFolders(root)) {
    const fs::path categoryPath = fs::path(root) / category;
    for (const std::string& video : subFolders(categoryPath)) {
      const fs::path videoPath = categoryPath / video;
      // Other folders beside the videos are passed over without an error.
      if (isFolder(videoPath / "input")) videos.push_back({category, video, videoPath.string()});
    }
  }
  if (videos.empty()) {
    throw BadInput(root + ": no videos (a video is a folder ROOT/CATEGORY/VIDEO holding input/)");
  }
  return videos;
}

// The outer index of rows is the video and the inner one the model. Each video must list the same
// models in the same order, as names are taken from the first.
std::vector<ModelSummary> summarise(const std::vector<std::vector<ModelRow>>& rows,
                                    const std::vector<int>& categoryOf, int categoryCount) {
  std::vector<ModelSummary> summaries;
  // Without this, rows.front() below would be read from an empty vector.
  if (rows.empty()) return summaries;
  for (std::size_t m = 0; m < rows.front().size(); ++m) {
    ModelSummary s;
    s.model = rows.front()[m].model;
    Confusion all;
    double msSum = 0;
    for (const std::vector<ModelRow>& video : rows) {
      s.videos.push_back(rowOf(video[m].counts, video[m].msPerFrame));
      all += video[m].counts;
      msSum += video[m].msPerFrame;
    }
    averageRows(s.videos, categoryOf, categoryCount, s);
    // Large videos weigh more here. Two videos of one category with 1 of 2 and 90 of 100 motion
    // pixels found have a mean recall of 0.7, but a summed recall of 91/102 = 0.892. The time is
    // the plain mean over the videos.
    s.summed = rowOf(all, msSum / static_cast<double>(rows.size()));
    summaries.push_back(std::move(s));
  }
  return summaries;
}

}  // namespace scenescore
