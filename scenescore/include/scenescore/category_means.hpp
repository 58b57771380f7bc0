#pragma once
// The benchmark's way of averaging a figure over a whole benchmark: per
// category the mean of its videos' figures, overall the mean of the
// categories' figures. The table's category and overall rows and the
// sweep's overall F-measures are all averaged by categoryMeans().
//
// A figure that is undefined (NaN) for a video is left out of its
// category's mean, and a category whose figure is undefined for every video
// is left out of the overall mean.

#include <vector>

namespace scenescore {

// The mean of the defined values (NaN when none is).
double meanOfDefined(const std::vector<double>& values);

struct CategoryMeans {
  std::vector<double> categories;  // one per category, in order
  double overall = 0;              // the mean of the categories' means
};

// `perVideo[v]` is video v's figure, `categoryOf[v]` the index of its
// category among `categoryCount`.
CategoryMeans categoryMeans(const std::vector<double>& perVideo, const std::vector<int>& categoryOf,
                            int categoryCount);

}  // namespace scenescore
