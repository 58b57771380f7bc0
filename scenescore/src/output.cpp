/*
 * Writes whole files so that a reader finds either the old content or the complete new one: the
 * bytes go to a temporary name in the same folder, which is then renamed over the target. Every
 * public function returns nothing on success and the reason as text on failure.
 */
#include "scenescore/output.hpp"

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace scenescore {
namespace {

std::string systemReason(int error) { return std::strerror(error); }

// A name beside `path` that no other writer of this process or another one
// uses at the same time.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  // The process number separates processes and the counter separates calls: "a.png" in process 123
  // first becomes "a.png.tmp.123.0".
  return path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
}

}  // namespace

std::optional<std::string> writeFileAtomically(const std::string& path, const std::vector<uchar>& bytes) {
  const std::string temporary = temporaryName(path);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return systemReason(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before close and unlink, which may change errno. A write of 0 bytes sets no errno
      // and would loop forever, so it counts as EIO.
      const int error = n < 0 ? errno : EIO;
      close(fd);
      unlink(temporary.c_str());
      return systemReason(error);
    }
    done += static_cast<std::size_t>(n);
  }
  // Close can report a write that failed late, so it is checked before the rename replaces the
  // target.
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return systemReason(error);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return systemReason(error);
  }
  return std::nullopt;
}

std::optional<std::string> writePictureAtomically(const std::string& path, const cv::Mat& picture,
                                                  const std::vector<int>& params) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::string("no picture type in the name");
  std::vector<uchar> bytes;
  bool encoded = false;
  try {
    // The encoder picks the format from the ending, ".png" for "out/plot.png".
    encoded = cv::imencode(path.substr(dot), picture, bytes, params);
  } catch (const cv::Exception&) {
    encoded = false;
  }
  if (!encoded) return std::string("cannot be encoded as a picture");
  return writeFileAtomically(path, bytes);
}

std::optional<std::string> checkWritable(const std::string& path) {
  // Tries a new file beside the target, so an existing target stays untouched.
  const std::string temporary = temporaryName(path);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return systemReason(errno);
  close(fd);
  unlink(temporary.c_str());
  return std::nullopt;
}

std::optional<std::string> writeAll(std::FILE* stream, const std::string& text) {
  // Cleared so that an older error is not reported as the reason for this one.
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stream);
  const bool flushed = std::fflush(stream) == 0;
  if (written == text.size() && flushed && !std::ferror(stream)) return std::nullopt;
  return systemReason(errno != 0 ? errno : EIO);
}

}  // namespace scenescore
