#pragma once
// Sends file descriptor 2 of this process into a file while the object
// lives, so that a test can see what reached standard error, and puts the
// real one back.

#include <string>

namespace testkit {

class CapturedStderr {
 public:
  explicit CapturedStderr(const std::string& path);
  ~CapturedStderr();
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // Everything written to standard error so far; ends the capture.
  std::string text();

 private:
  void restore();
  std::string path_;
  int saved_ = -1;
};

}  // namespace testkit
