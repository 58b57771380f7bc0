/*
 * Gives window tests an X display of their own and a window manager on it, then reads back where
 * the windows ended up and judges the arrangement. PrivateScreen points DISPLAY at its server, and
 * the tools started later (wmctrl, xwininfo, xprop, openbox) act on the display that variable
 * names, so the screen has to exist before the manager and before a reading. managedWindows()
 * supplies the frames that layoutProblems() and tableProblems() check; both return one line of
 * text per problem, and an empty string when the layout holds.
 */
#include "testkit/desktop.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace testkit {
namespace {

bool windowManagerAnswers() { return std::system("wmctrl -m >/dev/null 2>&1") == 0; }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// "  Absolute upper-left X:  1" and the like from xwininfo.
int fieldOf(const std::string& text, const std::string& name) {
  const size_t at = text.find(name);
  // A missing field gives -1, which geometryOf() rejects as a width or height, so a window that
  // xwininfo cannot describe is dropped.
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + name.size());
}

bool geometryOf(const std::string& id, ManagedWindow& window) {
  const std::string info = shellOutput("xwininfo -id " + id + " 2>/dev/null");
  const cv::Rect client(fieldOf(info, "Absolute upper-left X:"), fieldOf(info, "Absolute upper-left Y:"),
                        fieldOf(info, "Width:"), fieldOf(info, "Height:"));
  if (client.width <= 0 || client.height <= 0) return false;
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const std::string extents = shellOutput("xprop -id " + id + " _NET_FRAME_EXTENTS 2>/dev/null");
  // These stay 0 when the property is absent, and the frame then equals the client area.
  int left = 0, right = 0, top = 0, bottom = 0;
  const size_t eq = extents.find('=');
  if (eq != std::string::npos) std::sscanf(extents.c_str() + eq + 1, "%d, %d, %d, %d", &left, &right, &top, &bottom);
  window.client = client;
  // The client area grows by its borders: a client at 101,125 of 400x300 with extents 1, 1, 24, 1
  // has its frame at 100,101 of 402x325.
  window.frame = cv::Rect(client.x - left, client.y - top, client.width + left + right, client.height + top + bottom);
  return true;
}

// The result follows the order of `titles`, not that of wmctrl, and leaves out titles that are not
// listed or have no readable geometry, so it can be shorter than the request.
std::vector<ManagedWindow> readWindows(const std::vector<std::string>& titles) {
  // wmctrl -l: "0x00400006  0 host Title with blanks"
  std::istringstream list(shellOutput("wmctrl -l 2>/dev/null"));
  std::vector<std::pair<std::string, std::string>> idAndTitle;
  for (std::string line; std::getline(list, line);) {
    std::istringstream fields(line);
    std::string id, desktop, host;
    fields >> id >> desktop >> host;
    std::string title;
    std::getline(fields, title);
    // getline keeps the blank that separates host and title; only that one goes, so blanks that
    // begin the title itself survive.
    if (!title.empty() && title[0] == ' ') title.erase(0, 1);
    idAndTitle.emplace_back(id, title);
  }
  std::vector<ManagedWindow> windows;
  for (const std::string& wanted : titles) {
    for (const auto& [id, title] : idAndTitle) {
      ManagedWindow w;
      w.title = title;
      if (title == wanted && geometryOf(id, w)) {
        windows.push_back(w);
        break;
      }
    }
  }
  return windows;
}

bool sameGeometry(const std::vector<ManagedWindow>& a, const std::vector<ManagedWindow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].title != b[i].title || a[i].frame != b[i].frame || a[i].client != b[i].client) return false;
  }
  return true;
}

std::string describe(const ManagedWindow& w) {
  std::ostringstream out;
  out << '"' << w.title << "\" frame " << w.frame.x << ',' << w.frame.y << ' ' << w.frame.width << 'x'
      << w.frame.height;
  return out.str();
}

}  // namespace

// Each early return comes before DISPLAY is changed, so a failed start leaves the environment as
// it was.
PrivateScreen::PrivateScreen(cv::Size size) {
  const char* display = std::getenv("DISPLAY");
  hadDisplay_ = display != nullptr;
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  if (hadDisplay_) oldDisplay_ = display;
  char fdFile[] = "/tmp/private-screen-XXXXXX";
  const int fd = mkstemp(fdFile);
  if (fd < 0) return;
  close(fd);
  // The suite's one way to a display number and a server: the helper takes
  // the lowest free number of SUITE_XVFB_DISPLAYS, starts Xvfb there and
  // writes the number to fd 3 once the server accepts clients; it stops the
  // server when it gets SIGTERM.
  const std::string screen = std::to_string(size.width) + "x" + std::to_string(size.height);
  pid_ = fork();
  if (pid_ == 0) {
    const int out = open(fdFile, O_WRONLY | O_TRUNC);
    // _exit, unlike exit, skips the exit handlers and buffered output that the child inherited
    // from the test.
    if (out < 0 || dup2(out, 3) < 0) _exit(127);
    // In a process group of its own the helper does not get the Ctrl-C a terminal sends to the
    // test's group; the destructor stops it.
    setpgid(0, 0);
    execl(TESTKIT_XVFB_DISPLAY, TESTKIT_XVFB_DISPLAY, "--size", screen.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string number;
  // At most 300 polls of 100 ms, about 30 seconds; the file is reopened each time to see what the
  // helper has written since.
  for (int i = 0; i < 300 && pid_ > 0; ++i) {
    std::ifstream in(fdFile);
    if (std::getline(in, number) && !number.empty()) break;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // The process is reaped by now, so its id may be reused; -1 keeps the destructor from
      // signalling it.
      pid_ = -1;  // it gave up (no free number, a bad range): told on standard error
      break;
    }
    pause(100);
  }
  std::remove(fdFile);
  // After a timeout pid_ is still set, so the destructor stops the helper even though the screen
  // never became ready.
  if (number.empty()) return;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  ready_ = true;
}

PrivateScreen::~PrivateScreen() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waits until the helper has really ended, which also reaps it.
    waitpid(pid_, nullptr, 0);
  }
  if (hadDisplay_) {
    setenv("DISPLAY", oldDisplay_.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

std::string unusedDisplay() {
  const std::string number = shellOutput(shellQuoted(TESTKIT_XVFB_DISPLAY) + " --unused");
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return "";
  return ":" + number;
}

// A manager that already answers is used as it is and run_ stays empty; otherwise openbox gets
// about 10 seconds to answer.
WindowManager::WindowManager() {
  if (windowManagerAnswers()) {
    ready_ = true;
    return;
  }
  run_ = std::make_unique<ProgramRun>("/usr/bin/openbox", std::vector<std::string>{});
  for (int i = 0; i < 100 && !ready_; ++i) {
    pause(100);
    ready_ = windowManagerAnswers();
  }
}

WindowManager::~WindowManager() = default;

// Windows move while the manager places them, so a reading counts only when all titles are present
// and it equals the one 300 ms earlier. When time runs out the last reading is returned, possibly
// incomplete.
std::vector<ManagedWindow> managedWindows(const std::vector<std::string>& titles, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<ManagedWindow> last = readWindows(titles);
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    pause(300);
    std::vector<ManagedWindow> now = readWindows(titles);
    if (now.size() == titles.size() && sameGeometry(now, last)) return now;
    last = std::move(now);
  }
  return last;
}

cv::Size screenSize() {
  const std::string info = shellOutput("xwininfo -root 2>/dev/null");
  return cv::Size(fieldOf(info, "Width:"), fieldOf(info, "Height:"));
}

namespace {

// Windows that leave the screen, and pairs that overlap.
void screenAndOverlapProblems(const std::vector<ManagedWindow>& windows, cv::Size screen, std::ostream& problems) {
  const cv::Rect whole(cv::Point(0, 0), screen);
  for (size_t i = 0; i < windows.size(); ++i) {
    const ManagedWindow& w = windows[i];
    // The intersection equals the frame only when the frame lies wholly on the screen.
    if ((w.frame & whole) != w.frame) problems << describe(w) << " leaves the screen\n";
    for (size_t j = 0; j < i; ++j) {
      // Rectangles exclude their right and bottom edges, so frames that merely touch, such as x 0
      // to 400 and x 400 to 800, do not overlap.
      if (!(windows[j].frame & w.frame).empty()) problems << describe(windows[j]) << " overlaps " << describe(w) << "\n";
    }
  }
}

}  // namespace

// Expects `windows` in creation order, as each one is judged against its predecessor. After a
// frame at 0,0 of 400x300 the next may start at y 0 with x 400 or more, or at y 300 or lower down
// with x 0.
std::string layoutProblems(const std::vector<ManagedWindow>& windows, cv::Size screen) {
  std::ostringstream problems;
  screenAndOverlapProblems(windows, screen, problems);
  for (size_t i = 1; i < windows.size(); ++i) {
    const ManagedWindow& w = windows[i];
    const ManagedWindow& before = windows[i - 1];
    const bool sameRowToTheRight = w.frame.y == before.frame.y && w.frame.x >= before.frame.br().x;
    const bool lowerRow = w.frame.y >= before.frame.br().y && w.frame.x <= before.frame.x;
    if (!sameRowToTheRight && !lowerRow) problems << describe(w) << " is out of creation order\n";
  }
  return problems.str();
}

// `table` holds the wanted titles by row and column; an empty title is a gap that is skipped.
std::string tableProblems(const std::vector<std::vector<std::string>>& table,
                          const std::vector<ManagedWindow>& windows, cv::Size screen) {
  std::ostringstream problems;
  screenAndOverlapProblems(windows, screen, problems);
  const auto find = [&](const std::string& title) -> const ManagedWindow* {
    for (const ManagedWindow& w : windows) {
      if (w.title == title) return &w;
    }
    return nullptr;
  };
  // Lined up to a pixel or two: frames of one size may differ by a border.
  constexpr int kSlack = 2;
  // Lowest frame edge of the rows so far: frames ending at 300 and 320 make the next row start at
  // 320 or below. A row without windows leaves it unchanged.
  int rowBottom = 0;
  for (size_t r = 0; r < table.size(); ++r) {
    const ManagedWindow* left = nullptr;
    int bottom = rowBottom;
    for (size_t c = 0; c < table[r].size(); ++c) {
      if (table[r][c].empty()) continue;
      const ManagedWindow* w = find(table[r][c]);
      if (w == nullptr) {
        problems << table[r][c] << " is missing\n";
        continue;
      }
      if (w->frame.y < rowBottom) problems << describe(*w) << " is not below the row before\n";
      if (left != nullptr && (std::abs(w->frame.y - left->frame.y) > kSlack || w->frame.x < left->frame.br().x)) {
        problems << describe(*w) << " is not beside " << describe(*left) << " in its row\n";
      }
      // Compared with every earlier row, so a gap or a short row in between does not hide a
      // shifted column.
      for (size_t above = 0; above < r; ++above) {
        if (c >= table[above].size() || table[above][c].empty()) continue;
        const ManagedWindow* top = find(table[above][c]);
        if (top != nullptr && std::abs(top->frame.x - w->frame.x) > kSlack) {
          problems << describe(*w) << " is not lined up under " << describe(*top) << "\n";
        }
      }
      left = w;
      bottom = std::max(bottom, w->frame.br().y);
    }
    rowBottom = bottom;
  }
  return problems.str();
}

}  // namespace testkit
