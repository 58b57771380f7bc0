#pragma once
// Files scenescore writes (the plots, the saved masks) and its standard
// output, written so that nothing partial is ever left and no failure goes
// unreported: a file is written under a temporary name beside its target,
// every write, the flush and the close checked, then renamed into place.

#include <opencv2/core.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace scenescore {

// Writes `bytes` to `path` as described; on failure removes the temporary
// file and returns the reason (the system's words, e.g. "No space left on
// device").
std::optional<std::string> writeFileAtomically(const std::string& path, const std::vector<uchar>& bytes);

// The picture encoded by the extension of `path` with `params`, then written
// as above. Encoding failures are a reason too.
std::optional<std::string> writePictureAtomically(const std::string& path, const cv::Mat& picture,
                                                  const std::vector<int>& params = {});

// Whether a file can be created beside `path` (its folder exists and takes
// new files): tried by creating and removing a temporary file there. The
// reason when it cannot.
std::optional<std::string> checkWritable(const std::string& path);

// Writes `text` to `stream` and flushes it; the reason when any of it failed.
std::optional<std::string> writeAll(std::FILE* stream, const std::string& text);

}  // namespace scenescore
