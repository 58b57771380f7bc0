/*
 * Runs a shell download and unpack in the caller's folder, then searches the unpacked tree for the
 * picture. Either step's failure comes back as text in the result's error, with path left empty,
 * so callers test error first.
 */
#include "sample_photo.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace visagefind_test {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

FetchedPhoto fetchAstronaut(const std::string& folder) {
  namespace fs = std::filesystem;
  FetchedPhoto result;
  const std::string log = folder + "/fetch.log";
  // The folder must be absolute and free of single quotes: the log path is opened after the cd.
  const std::string command = "cd '" + folder + "' && apt-get download python3-skimage >'" + log +
                              "' 2>&1 && dpkg -x python3-skimage_*.deb unpacked >>'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  if (status != 0) {
    // This is the raw wait status, so exit code 1 shows as 256.
    result.error = "could not fetch the photograph with `apt-get download python3-skimage` and `dpkg -x` (status " +
                   std::to_string(status) + "); the package registry must be reachable:\n" + readAll(log);
    return result;
  }
  // With an error code, a missing folder gives an empty range instead of throwing.
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder + "/unpacked", ignored)) {
    if (entry.path().filename() == "astronaut.png" && entry.path().parent_path().filename() == "data") {
      result.path = entry.path().string();
      return result;
    }
  }
  result.error = "python3-skimage was unpacked but holds no skimage/data/astronaut.png";
  return result;
}

}  // namespace visagefind_test
