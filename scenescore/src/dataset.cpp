/*
 * Finds the videos of a benchmark folder and condenses their scores per model. Figures are
 * averaged in two steps, videos into categories and categories into an overall row, with undefined
 * figures left out at each step. Beside that mean, a second overall row is computed from the
 * counts of all videos added together.
 */
#include "scenescore/dataset.hpp"

#include "scenescore/sequence.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

// The error_code overload does not throw for a path that cannot be examined; such a path simply
// counts as no folder.
bool isFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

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
  // Directory iteration has no defined order; sorting keeps the order of categories and videos the
  // same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Figures and times are averaged but counts are summed, so the figures of a mean row are generally
// not those its own counts would give. With no parts, every figure is NaN and the counts stay as a
// new FigureRow has them.
FigureRow meanRow(const std::vector<const FigureRow*>& parts) {
  FigureRow mean;
  const std::size_t figureCount = figureValues(Confusion{}).size();
  mean.figures.resize(figureCount);
  std::vector<double> values;
  for (std::size_t f = 0; f < figureCount; ++f) {
    values.clear();
    for (const FigureRow* p : parts) values.push_back(p->figures[f]);
    mean.figures[f] = meanOfDefined(values);
  }
  values.clear();
  for (const FigureRow* p : parts) {
    values.push_back(p->msPerFrame);
    mean.counts += p->counts;
  }
  mean.msPerFrame = meanOfDefined(values);
  return mean;
}

FigureRow rowOf(const Confusion& counts, double msPerFrame) {
  FigureRow row;
  row.figures = figureValues(counts);
  row.msPerFrame = msPerFrame;
  row.counts = counts;
  return row;
}

}  // namespace

// Looks exactly two levels down. A folder without input/ is passed over silently, and only a root
// without a single video is an error.
std::vector<VideoEntry> findVideos(const std::string& root) {
  if (!isFolder(root)) throw BadInput(root + ": no such folder");
  std::vector<VideoEntry> videos;
  for (const std::string& category : subFolders(root)) {
    const fs::path categoryPath = fs::path(root) / category;
    for (const std::string& video : subFolders(categoryPath)) {
      const fs::path videoPath = categoryPath / video;
      if (isFolder(videoPath / "input")) videos.push_back({category, video, videoPath.string()});
    }
  }
  if (videos.empty()) {
    throw BadInput(root + ": no videos (a video is a folder ROOT/CATEGORY/VIDEO holding input/)");
  }
  return videos;
}

// For 0.8, NaN and 0.6 the result is 0.7, the NaN lowering neither the sum nor the divisor.
// Nothing defined gives NaN.
double meanOfDefined(const std::vector<double>& values) {
  double sum = 0;
  int count = 0;
  for (double v : values) {
    if (std::isnan(v)) continue;
    sum += v;
    ++count;
  }
  return count == 0 ? std::numeric_limits<double>::quiet_NaN() : sum / count;
}

// rows is indexed by video, then model. Every video must list the same models in the same order,
// because names and their number come from the first one, and categoryOf must hold one category
// index per video.
std::vector<ModelSummary> summarise(const std::vector<std::vector<ModelRow>>& rows,
                                    const std::vector<int>& categoryOf, int categoryCount) {
  std::vector<ModelSummary> summaries;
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
    std::vector<const FigureRow*> categoryRows;
    for (int c = 0; c < categoryCount; ++c) {
      std::vector<const FigureRow*> members;
      for (std::size_t v = 0; v < rows.size(); ++v) {
        // These pointers stay valid because s.videos has all its elements by now and grows no
        // further.
        if (categoryOf[v] == c) members.push_back(&s.videos[v]);
      }
      s.categories.push_back(meanRow(members));
    }
    // Done in a loop of its own, after the last push_back: pointers taken while s.categories was
    // growing could be left dangling by a reallocation.
    for (const FigureRow& c : s.categories) categoryRows.push_back(&c);
    // Each category weighs the same however many videos it has: F-measures 0.9 and 0.7 in one and
    // 0.4 in another give 0.6, not the 0.667 of a plain mean over videos.
    s.overall = meanRow(categoryRows);
    // Here a video weighs by its counted pixels, whereas the time remains a plain mean over the
    // videos.
    s.summed = rowOf(all, msSum / static_cast<double>(rows.size()));
    summaries.push_back(std::move(s));
  }
  return summaries;
}

}  // namespace scenescore
