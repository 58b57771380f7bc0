#include "scenescore/results_sources.hpp"

#include <filesystem>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

// A results folder's row name: its last part.
std::string resultsName(const std::string& folder) {
  fs::path p = fs::path(folder).lexically_normal();
  std::string name = p.filename().string();
  if (name.empty()) name = p.parent_path().filename().string();
  return name.empty() || name == "." || name == ".." ? folder : name;
}

}  // namespace

std::vector<ResultsSource> resultsSources(const Options& options) {
  std::vector<ResultsSource> sources;
  for (const std::string& folder : options.results) {
    // A name that another row has already is replaced by the folder as given.
    std::string name = resultsName(folder);
    for (int m = 0; m < kModelCount; ++m) {
      if (name == modelName(m)) name = folder;
    }
    for (const ResultsSource& s : sources) {
      if (s.name == name) name = folder;
    }
    sources.push_back({name, folder});
  }
  return sources;
}

}  // namespace scenescore
