#pragma once
// A real window manager under the test's X server (Debian's openbox), and
// where the windows it manages sit, for tests of window placement; and a
// private X server of a chosen screen size for such a test.

#include "testkit/program_run.hpp"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace testkit {

// Display numbers and private X servers come from scripts/xvfb-display.sh
// alone, here as in scripts/with-xvfb.sh: numbers of the range
// SUITE_XVFB_DISPLAYS (FIRST-LAST; every number an X server can take when
// unset), servers from the bottom of the range.

// Starts a private X server (Xvfb) with one screen of `size` on the lowest
// free display number and points DISPLAY at it (programs started afterwards
// use it); when destroyed, stops it and gives DISPLAY back its old value.
class PrivateScreen {
 public:
  explicit PrivateScreen(cv::Size size);
  ~PrivateScreen();
  PrivateScreen(const PrivateScreen&) = delete;
  PrivateScreen& operator=(const PrivateScreen&) = delete;
  // True once the server runs and DISPLAY names it.
  bool ready() const { return ready_; }

 private:
  int pid_ = -1;
  bool ready_ = false;
  bool hadDisplay_ = false;
  std::string oldDisplay_;
};

// A display name (":N") on which no X server runs: the highest free number
// of the range, for tests of a display nobody answers on. Empty when none
// is free.
std::string unusedDisplay();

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

// Empty when the windows read as `table` (rows of titles, "" an empty
// cell): every frame inside `screen`, no two overlapping, the windows of a
// row side by side with their tops lined up, those of a column with their
// left edges lined up, each row below the one before; otherwise what is
// wrong. `windows` must hold every title of the table.
std::string tableProblems(const std::vector<std::vector<std::string>>& table,
                          const std::vector<ManagedWindow>& windows, cv::Size screen);

}  // namespace testkit
