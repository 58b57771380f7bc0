/*
 * Descriptor 2 itself is redirected with dup2, so C stdio and C++ streams both land in the file;
 * text() restores it before reading.
 */
#include "testkit/captured_stderr.hpp"

#include "testkit/temp_dir.hpp"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace testkit {

CapturedStderr::CapturedStderr(const std::string& path) : path_(path) {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, STDERR_FILENO);
  close(fd);
}

CapturedStderr::~CapturedStderr() { restore(); }

std::string CapturedStderr::text() {
  restore();
  return fileText(path_);
}

void CapturedStderr::restore() {
  // Makes a second call harmless, as when the destructor follows text().
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
}

}  // namespace testkit
