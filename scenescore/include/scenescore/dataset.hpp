#pragma once
// A whole benchmark: ROOT/CATEGORY/VIDEO, each video a sequence folder (see
// sequence.hpp), and the benchmark's way of averaging the figures.
//
// A folder is a video when it holds input/; categories and videos are taken
// in name order (bytewise). A category is a folder of ROOT holding at least
// one video; other folders and files of ROOT are passed over.
//
// Averaging, as the benchmark's published tables do it: per video the
// figures of its summed counts; per category and overall as
// category_means.hpp says. Beside it, the overall figures of the counts
// summed over every video.

#include "scenescore/category_means.hpp"
#include "scenescore/confusion.hpp"
#include "scenescore/report.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace scenescore {

struct VideoEntry {
  std::string category;  // folder name under the root
  std::string name;      // folder name under the category
  std::string path;      // ROOT/CATEGORY/VIDEO
};

// Whether `path` is a folder (a link to one counts); false on any error.
bool isFolder(const std::filesystem::path& path);

// The videos of `root` in order. Throws BadInput when the root is no
// folder or holds no video at all.
std::vector<VideoEntry> findVideos(const std::string& root);

// Figures as the table prints them: the seven of figures.hpp in a fixed
// order, then the time.
struct FigureRow {
  std::vector<double> figures;  // recall, specificity, FPR, FNR, PWC, precision, F-measure
  double msPerFrame = 0;
  Confusion counts;  // summed over the row's videos
};

// The figures of one model on every scored video, and their means.
struct ModelSummary {
  std::string model;
  std::vector<FigureRow> videos;      // one per scored video, in order
  std::vector<FigureRow> categories;  // one per category, in order
  FigureRow overall;                  // mean of the categories
  FigureRow summed;                   // from the counts summed over every video
};

// `rows[v]` are the rows of scored video v (every video the same models in
// the same order); `categoryOf[v]` the index of its category among
// `categoryCount`.
std::vector<ModelSummary> summarise(const std::vector<std::vector<ModelRow>>& rows,
                                    const std::vector<int>& categoryOf, int categoryCount);

}  // namespace scenescore
