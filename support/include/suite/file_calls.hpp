#pragma once
// The system calls the suite's file writer makes, behind a small interface,
// so that a test can make any one of them fail (a write cut short by the
// disk, a close that reports a lost write, a rename the file system
// refuses) and see what the writer does then. Programs use the system's
// own calls; each call behaves as its namesake: -1 and errno on failure.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace suite {

class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int lstat(const char* path, struct stat* info) = 0;
};

// The system's calls (one object for the whole process; it keeps no state).
FileCalls& systemFileCalls();

}  // namespace suite
