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

// NAME=DIR: a name of its own (no '/' in it), unless the whole text is a
// folder.
bool namedResults(const std::string& text, std::string& name, std::string& folder) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) return false;
  if (text.find('/') < equals) return false;
  std::error_code ec;
  if (fs::is_directory(text, ec)) return false;
  name = text.substr(0, equals);
  folder = text.substr(equals + 1);
  return true;
}

}  // namespace

std::vector<ResultsSource> resultsSources(const Options& options) {
  std::vector<ResultsSource> sources;
  for (const std::string& given : options.results) {
    std::string name, folder = given;
    if (namedResults(given, name, folder)) {
      sources.push_back({name, folder});
      continue;
    }
    // A name that another row has already is replaced by the folder as given.
    name = resultsName(folder);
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
