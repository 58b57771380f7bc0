/*
 * Finds a sample photograph by name, first in a cache folder shared between runs, otherwise by
 * downloading and unpacking a Debian package into the caller's folder. The result carries either a
 * path or an error text that includes the download log.
 */
#include "testkit/sample_photo.hpp"

#include "testkit/temp_dir.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace testkit {
FetchedPhoto fetchSamplePhoto(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  FetchedPhoto result;
  const fs::path cache = fs::path(TESTKIT_PHOTO_CACHE_DIR) / name;
  std::error_code ignored;
  if (fs::is_regular_file(cache, ignored)) {
    result.path = cache.string();
    return result;
  }
  const std::string log = folder + "/fetch.log";
  const std::string command = "cd '" + folder + "' && apt-get download python3-skimage >'" + log +
                              "' 2>&1 && dpkg -x python3-skimage_*.deb unpacked >>'" + log + "' 2>&1";
  // system returns a wait status, not the plain exit code: an exit code of 100 appears in the
  // message as 25600.
  const int status = std::system(command.c_str());
  if (status != 0) {
    result.error = "could not fetch the photograph with `apt-get download python3-skimage` and `dpkg -x` (status " +
                   std::to_string(status) + "); the package registry must be reachable:\n" + fileText(log);
    return result;
  }
  // If the folder cannot be opened, the error code makes this an empty range and control reaches
  // the error at the end.
  for (const auto& entry : fs::recursive_directory_iterator(folder + "/unpacked", ignored)) {
    if (entry.path().filename() == name && entry.path().parent_path().filename() == "data") {
      result.path = entry.path().string();
      // Keep a copy for later calls. Copy under a name of this process's own
      // and rename, so that a test running at the same time never reads a
      // half-written file.
      fs::create_directories(cache.parent_path(), ignored);
      const fs::path partial = cache.string() + "." + std::to_string(::getpid());
      // Caching is optional: when the copy or rename fails, the caller still gets the unpacked
      // file, which lasts only as long as its folder.
      if (fs::copy_file(entry.path(), partial, fs::copy_options::overwrite_existing, ignored)) {
        fs::rename(partial, cache, ignored);
      }
      return result;
    }
  }
  result.error = "python3-skimage was unpacked but holds no skimage/data/" + name;
  return result;
}

}  // namespace testkit
