#pragma once
// Hints for a user who went wrong on the command line: the nearest known
// option to one that is not, and what a folder given in the wrong place
// looks like (a benchmark root given as one sequence, a category or one
// video given as a benchmark root).

#include <optional>
#include <string>
#include <vector>

namespace scenescore {

// The known name nearest to `unknown` when it is near enough to be a
// typing error: at most two letters added, dropped, changed or swapped with
// their neighbour, and fewer than half the letters of the name after its
// "--". The first of equally near names wins.
std::optional<std::string> nearestName(const std::string& unknown, const std::vector<std::string>& known);

// What a folder holds, as far as the benchmark's layout goes.
enum class FolderShape {
  kOther,      // none of the below (or it cannot be listed)
  kVideo,      // input/ inside: one video, a sequence
  kCategory,   // VIDEO/input/ inside: one category of a benchmark
  kBenchmark,  // CATEGORY/VIDEO/input/ inside: a benchmark's root
};
FolderShape folderShape(const std::string& folder);

// For a folder given as one sequence that has no input/: "; DIR looks like
// ..." and what to give instead, or "" when it looks like nothing known.
std::string sequenceFolderHint(const std::string& dir);

// For a folder given to --dataset that holds no video: the same for a
// category or one video given as the root, or "".
std::string datasetRootHint(const std::string& root);

}  // namespace scenescore
