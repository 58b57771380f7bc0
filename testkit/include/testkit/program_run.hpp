#pragma once
// Runs one of the suite's real binaries as a child process, for tests of
// real windows under an X server (Xvfb, started by the test command).
// Standard output and standard error are collected as they arrive; keys
// are sent with xdotool to a window found by its exact title.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

// Full path of a program built by this project (in the build folder).
std::string programPath(const std::string& name);

// True when an X display is set; real-window tests skip without one.
bool haveDisplay();

struct ProgramResult {
  bool exited = false;  // false: killed after the time allowed
  int status = -1;      // exit status (0-255) when exited
  std::string output;   // standard output and error, interleaved
};

class ProgramRun {
 public:
  // Starts `program` (a path) with `args`; `workdir` empty keeps the
  // current one. Environment variables in `env` ("NAME=value") are added;
  // a bare "NAME" removes the variable.
  ProgramRun(const std::string& program, const std::vector<std::string>& args, const std::string& workdir = "",
             const std::vector<std::string>& env = {});
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // X window id of the first mapped window titled exactly `title`, or an
  // empty string after `seconds`.
  std::string waitForWindow(const std::string& title, double seconds = 30.0);
  // Focuses the window and sends a key (xdotool key name, e.g. "q",
  // "Escape", "minus"). False when xdotool failed.
  bool sendKey(const std::string& windowId, const std::string& key);
  // Waits until `text` has appeared in the output; false after `seconds`.
  bool waitForOutput(const std::string& text, double seconds = 30.0);
  std::string output() const;
  bool running();
  // Waits for the exit; kills the program after `seconds`.
  ProgramResult wait(double seconds = 60.0);

 private:
  void readLoop(int fd);
  int pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string output_;
};

// Runs a shell command line and returns its standard output (trimmed of the
// final newline); used for xdotool queries.
std::string shellOutput(const std::string& command);

}  // namespace testkit
