#include "suite/picture_file.hpp"

#include "suite/quiet_library_log.hpp"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace suite {
namespace {

// Sends file descriptor 2 to /dev/null for its lifetime. libpng and libjpeg
// write their warnings and errors ("libpng warning: iCCP: ...", "Premature
// end of JPEG file") straight to stderr, past the library's log level, so
// the descriptor itself has to be held. When a descriptor cannot be had,
// stderr stays as it is: chatter is better than a lost stream.
class HeldStderr {
 public:
  HeldStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0) return;
    fcntl(saved_, F_SETFD, FD_CLOEXEC);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0 || dup2(devNull, STDERR_FILENO) < 0) {
      if (devNull >= 0) close(devNull);
      close(saved_);
      saved_ = -1;
      return;
    }
    close(devNull);
  }
  ~HeldStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  HeldStderr(const HeldStderr&) = delete;
  HeldStderr& operator=(const HeldStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

cv::Mat readColourPicture(const std::string& path) {
  if (!isRegularFile(path)) return cv::Mat();
  const QuietLibraryLog quietLog;
  const HeldStderr quietDecoders;
  try {
    return cv::imread(path, cv::IMREAD_COLOR);
  } catch (const std::exception&) {
    return cv::Mat();
  }
}

}  // namespace suite
