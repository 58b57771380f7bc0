#pragma once
// A real window manager under the test's X server (Debian's openbox), and
// where the windows it manages sit, for tests of window placement.

#include "testkit/program_run.hpp"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace testkit {

// Starts openbox unless a window manager is already running, and stops the
// one it started when destroyed.
class WindowManager {
 public:
  WindowManager();
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  // True once a window manager answers.
  bool ready() const { return ready_; }

 private:
  std::unique_ptr<ProgramRun> run_;
  bool ready_ = false;
};

struct ManagedWindow {
  std::string title;
  cv::Rect client;  // the picture area, in screen coordinates
  cv::Rect frame;   // with the window manager's borders and title bar
};

// The windows the window manager manages whose titles are in `titles`, in
// the order of `titles`; a title without a window is left out. Waits until
// the geometry has stopped changing (at most `seconds`).
std::vector<ManagedWindow> managedWindows(const std::vector<std::string>& titles, double seconds = 10.0);

// Size of the X screen.
cv::Size screenSize();

// Empty when every window's frame lies inside `screen`, no two frames
// overlap, and each window (in creation order) sits to the right of the one
// before on the same row or starts a lower row; otherwise what is wrong.
std::string layoutProblems(const std::vector<ManagedWindow>& windows, cv::Size screen);

}  // namespace testkit
