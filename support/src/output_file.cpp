#include "suite/output_file.hpp"

#include "suite/quiet_library_log.hpp"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace suite {
namespace {

std::string reasonOf(int error) { return std::strerror(error); }

// The extension of the last component of `path`, with its dot (".png"), or
// nothing. A leading dot (".profile") is a hidden name, not an extension.
std::string extensionOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) return "";
  return path.substr(dot);
}

// "<folder>/.<name>.tmp<pid>-<n><extension>" beside `target`. A '%' in the
// name becomes '_', since writers read it as the start of a frame-number
// pattern; a long name is cut so that the temporary one still fits.
std::string temporaryNameBeside(const std::string& target, unsigned serial) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::replace(name.begin(), name.end(), '%', '_');
  std::string extension = extensionOf(name);
  if (extension.size() > 32) extension.clear();
  if (name.size() > 160) name.resize(160);
  return folder + "." + name + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(serial) + extension;
}

std::atomic<unsigned> nextSerial{0};

// Creates a fresh temporary file beside `target`; its descriptor (open for
// writing) and name, or the reason it could not be made.
struct Reserved {
  int fd = -1;
  std::string path;
  std::optional<std::string> failure;
};

Reserved reserveBeside(const std::string& target, FileCalls& calls) {
  Reserved reserved;
  if (target.empty()) {
    reserved.failure = reasonOf(ENOENT);
    return reserved;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporaryNameBeside(target, nextSerial++);
    const int fd = calls.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      reserved.fd = fd;
      reserved.path = name;
      return reserved;
    }
    if (errno != EEXIST) {
      reserved.failure = reasonOf(errno);
      return reserved;
    }
  }
  reserved.failure = reasonOf(EEXIST);
  return reserved;
}

// Writes all of `bytes`, retrying short writes and interruptions; the
// reason of the first failure.
std::optional<std::string> writeAll(int fd, const std::string& bytes, FileCalls& calls) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = calls.write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return reasonOf(errno);
    }
    if (written == 0) return reasonOf(EIO);
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return std::nullopt;
}

// A target that is a folder would take a renamed file only if it were an
// empty one, and then the folder would be gone; refuse it outright.
std::optional<std::string> renameOnto(const std::string& from, const std::string& target,
                                      FileCalls& calls) {
  struct stat info {};
  if (calls.lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return reasonOf(EISDIR);
  if (calls.rename(from.c_str(), target.c_str()) != 0) return reasonOf(errno);
  return std::nullopt;
}

// The stream library keeps only the fact that a write failed, not why, and
// drops the data it could not write. Asks the descriptor what is wrong with
// it: gone, a pipe or socket without a reader, a device that refuses even
// an empty write, a file system that is full or a file at the size limit.
std::string reasonOfEarlierFailure(int fd) {
  if (fd < 0 || fcntl(fd, F_GETFL) < 0) return reasonOf(EBADF);
  pollfd probe{fd, POLLOUT, 0};
  if (poll(&probe, 1, 0) == 1 && (probe.revents & POLLERR) != 0) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) return reasonOf(EPIPE);
  }
  if (write(fd, "", 0) < 0) return reasonOf(errno);
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    struct statvfs space {};
    if (fstatvfs(fd, &space) == 0 && space.f_bavail == 0) return reasonOf(ENOSPC);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(info.st_size) >= limit.rlim_cur)
      return reasonOf(EFBIG);
  }
  return reasonOf(EIO);
}

}  // namespace

std::optional<std::string> writeFileAtomically(const std::string& path, const std::string& bytes,
                                               FileCalls& calls) {
  Reserved reserved = reserveBeside(path, calls);
  if (reserved.failure) return reserved.failure;
  std::optional<std::string> failure = writeAll(reserved.fd, bytes, calls);
  if (calls.close(reserved.fd) != 0 && !failure) failure = reasonOf(errno);
  if (!failure) failure = renameOnto(reserved.path, path, calls);
  if (failure) calls.unlink(reserved.path.c_str());
  return failure;
}

std::optional<std::string> writePictureAtomically(const std::string& path, const cv::Mat& picture,
                                                  const std::vector<int>& params, FileCalls& calls) {
  const std::string extension = extensionOf(path);
  if (extension.empty()) return std::string("no picture type in the file name");
  if (picture.empty()) return std::string("no picture to write");
  std::vector<uchar> encoded;
  bool ok = false;
  {
    const QuietLibraryLog quiet;
    try {
      ok = cv::imencode(extension, picture, encoded, params);
    } catch (const std::exception&) {
      ok = false;
    }
  }
  if (!ok) return "cannot write a picture of type " + extension;
  return writeFileAtomically(path, std::string(encoded.begin(), encoded.end()), calls);
}

PendingFile::PendingFile(std::string target, FileCalls& calls) : calls_(&calls), target_(std::move(target)) {
  Reserved reserved = reserveBeside(target_, calls);
  if (reserved.failure) {
    failure_ = reserved.failure;
    return;
  }
  // An empty file: its close has nothing to lose.
  calls.close(reserved.fd);
  path_ = reserved.path;
  pending_ = true;
}

PendingFile::~PendingFile() { discard(); }

PendingFile::PendingFile(PendingFile&& other) noexcept
    : calls_(other.calls_),
      target_(std::move(other.target_)),
      path_(std::move(other.path_)),
      failure_(std::move(other.failure_)),
      pending_(std::exchange(other.pending_, false)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
  if (this != &other) {
    discard();
    calls_ = other.calls_;
    target_ = std::move(other.target_);
    path_ = std::move(other.path_);
    failure_ = std::move(other.failure_);
    pending_ = std::exchange(other.pending_, false);
  }
  return *this;
}

std::optional<std::string> PendingFile::commit() {
  if (!pending_) return failure_ ? failure_ : std::optional<std::string>(reasonOf(ENOENT));
  struct stat info {};
  if (calls_->lstat(path_.c_str(), &info) != 0) {
    const int error = errno;
    pending_ = false;
    return reasonOf(error);
  }
  std::optional<std::string> failure = renameOnto(path_, target_, *calls_);
  if (failure) discard();
  pending_ = false;
  return failure;
}

void PendingFile::discard() {
  if (!pending_) return;
  calls_->unlink(path_.c_str());
  pending_ = false;
}

void keepRunningPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

std::optional<std::string> finishOutput(std::FILE* stream) {
  const bool earlier = std::ferror(stream) != 0;
  errno = 0;
  if (std::fflush(stream) != 0) return reasonOf(errno != 0 ? errno : EIO);
  if (earlier) return reasonOfEarlierFailure(fileno(stream));
  return std::nullopt;
}

}  // namespace suite
