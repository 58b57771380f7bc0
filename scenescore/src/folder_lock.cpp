#include "scenescore/folder_lock.hpp"

#include "scenescore/sequence.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

// The process id a lock file holds; 0 when it holds none.
pid_t holderOf(const std::string& path) {
  std::ifstream in(path);
  long long pid = 0;
  if (!(in >> pid) || pid <= 0 || pid > 0x7fffffff) return 0;
  return static_cast<pid_t>(pid);
}

bool alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Creates the lock file holding this process's id; false when one exists.
bool createLock(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw BadInput(path + ": cannot be made: " + std::strerror(errno));
  }
  const std::string text = std::to_string(getpid()) + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int error = errno;
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    throw BadInput(path + ": cannot be made: " + std::strerror(written ? errno : error));
  }
  return true;
}

}  // namespace

FolderLock::FolderLock(std::string folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw BadInput(folder + ": cannot be made: " + ec.message());
  const std::string path = (fs::path(folder) / kLockFileName).string();
  // A few rounds: another run may take over the same stale lock at once.
  for (int round = 0; round < 5; ++round) {
    if (createLock(path)) {
      path_ = path;
      return;
    }
    const pid_t holder = holderOf(path);
    if (holder != getpid() && alive(holder)) {
      throw BadInput(folder + ": in use by another scenescore run (process " + std::to_string(holder) + ")");
    }
    unlink(path.c_str());  // its run is gone
  }
  throw BadInput(folder + ": in use by another scenescore run");
}

FolderLock::~FolderLock() {
  if (!path_.empty() && holderOf(path_) == getpid()) unlink(path_.c_str());
}

}  // namespace scenescore
