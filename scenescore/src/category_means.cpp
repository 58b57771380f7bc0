/*
 * Averages per-video figures in two steps, first within each category and then over the category
 * means, so a category with many videos weighs no more than one with few.
 */
#include "scenescore/category_means.hpp"

#include <cmath>
#include <limits>

namespace scenescore {

double meanOfDefined(const std::vector<double>& values) {
  double sum = 0;
  int count = 0;
  for (double v : values) {
    if (std::isnan(v)) continue;
    sum += v;
    ++count;
  }
  // An empty or all-NaN list gives NaN, which the second step then skips in turn.
  return count == 0 ? std::numeric_limits<double>::quiet_NaN() : sum / count;
}

CategoryMeans categoryMeans(const std::vector<double>& perVideo, const std::vector<int>& categoryOf,
                            int categoryCount) {
  std::vector<std::vector<double>> members(static_cast<std::size_t>(categoryCount));
  for (std::size_t v = 0; v < perVideo.size(); ++v) {
    members[static_cast<std::size_t>(categoryOf[v])].push_back(perVideo[v]);
  }
  CategoryMeans means;
  for (const std::vector<double>& category : members) means.categories.push_back(meanOfDefined(category));
  // Categories {1, 3} and {5} have means 2 and 5, so overall is 3.5, not the plain mean 3.
  means.overall = meanOfDefined(means.categories);
  return means;
}

}  // namespace scenescore
