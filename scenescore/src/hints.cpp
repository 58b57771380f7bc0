/*
 * Builds the advice added to an error when a name is mistyped or a folder of the wrong level is
 * given. nearestName ranks known names by edit distance. folderShape tells a video, a category and
 * a benchmark apart by how deep the first input/ folder lies, and the two hint functions turn that
 * shape into text. They return an empty string when there is nothing to suggest, so the result can
 * be appended to a message as it is.
 */
#include "scenescore/hints.hpp"

#include "scenescore/dataset.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

// Edits (insert, delete, change, or swap two neighbours) that turn `a`
// into `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the cost of turning the first i letters of `a` into the first j of `b`; row 0 and
  // column 0 are pure inserts and deletes.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // A swap counts as one edit: "form" to "from" costs 1 here, where two changes would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string withoutDashes(const std::string& name) {
  const std::size_t start = name.find_first_not_of('-');
  return start == std::string::npos ? "" : name.substr(start);
}

// Whether some folder inside `folder` holds input/; `depth` 2 looks one
// level further down. Listing stops at the first find, and a folder that
// cannot be listed finds nothing.
bool holdsVideos(const fs::path& folder, int depth) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!isFolder(it->path())) continue;
    // At depth 2 the subfolder is searched by a call with depth 1, which is where input/ itself is
    // looked for.
    if (depth == 1 ? isFolder(it->path() / "input") : holdsVideos(it->path(), depth - 1)) return true;
  }
  return false;
}

// A video folder inside `category`, the first by name, for the example.
std::string firstVideo(const fs::path& category) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(category, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (isFolder(it->path() / "input")) names.push_back(it->path().filename().string());
  }
  if (names.empty()) return "";
  // Directory listings come in no fixed order, so taking the smallest name keeps the hint the same
  // from run to run.
  return (category / *std::min_element(names.begin(), names.end())).string();
}

// The folder holding `folder`, as the user would type it.
std::string parentOf(const std::string& folder) {
  fs::path path = fs::path(folder).lexically_normal();
  // A trailing slash leaves an empty last part: "data/night/" is first cut to "data/night", and
  // only then does its parent become "data".
  if (!path.empty() && path.filename().empty()) path = path.parent_path();
  const fs::path parent = path.parent_path();
  return parent.empty() ? ".." : parent.string();
}

}  // namespace

std::optional<std::string> nearestName(const std::string& unknown, const std::vector<std::string>& known) {
  const std::string typed = withoutDashes(unknown);
  std::optional<std::string> nearest;
  std::size_t best = 3;  // more than two edits is not a typing error
  for (const std::string& name : known) {
    const std::string bare = withoutDashes(name);
    const std::size_t distance = editDistance(typed, bare);
    // The edits must also be fewer than half the name's letters: one edit needs a name of 3
    // letters, two need 5. The strict test against `best` keeps the earlier name on a tie, and the
    // name is returned with its dashes.
    if (distance < best && 2 * distance < bare.size()) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

// Tested from the shallowest level down, so a folder with input/ of its own is a video whatever
// else it holds.
FolderShape folderShape(const std::string& folder) {
  if (!isFolder(folder)) return FolderShape::kOther;
  if (isFolder(fs::path(folder) / "input")) return FolderShape::kVideo;
  if (holdsVideos(folder, 1)) return FolderShape::kCategory;
  if (holdsVideos(folder, 2)) return FolderShape::kBenchmark;
  return FolderShape::kOther;
}

std::string sequenceFolderHint(const std::string& dir) {
  switch (folderShape(dir)) {
    case FolderShape::kBenchmark:
      return "; " + dir + " looks like a benchmark (CATEGORY/VIDEO/input/ inside it): score it with --dataset " + dir;
    case FolderShape::kCategory:
      return "; " + dir + " looks like one category of a benchmark (VIDEO/input/ inside it): score one of its "
             "videos, such as " + firstVideo(dir) + ", or the whole benchmark with --dataset " + parentOf(dir);
    default:
      return "";
  }
}

std::string datasetRootHint(const std::string& root) {
  // A benchmark is the shape wanted here, so it falls to the default and gets no hint.
  switch (folderShape(root)) {
    case FolderShape::kCategory:
      return "; " + root + " looks like one category (VIDEO/input/ inside it), and the root holds the categories: "
             "--dataset " + parentOf(root);
    case FolderShape::kVideo:
      return "; " + root +
             " looks like one video (input/ inside it): score it as one sequence, such as scenescore 1 30 " + root;
    default:
      return "";
  }
}

}  // namespace scenescore
