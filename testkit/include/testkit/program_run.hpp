#pragma once
// Runs one of the suite's real binaries as a child process, for tests of
// real windows under an X server (Xvfb, started by the test command) and for
// runs on Qt's offscreen platform. Standard output and standard error are
// collected as they arrive, as one stream or kept apart; every wait has a
// time limit, after which the program is killed; keys are sent with xdotool
// to a window found by its exact title.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testkit {

// Full path of a program built by this project (in the build folder).
std::string programPath(const std::string& name);

// True when an X display is set; real-window tests skip without one.
bool haveDisplay();

// How the child is started.
struct ProgramOptions {
  std::string workdir;  // folder it starts in; empty keeps the current one
  // Environment changes: "NAME=value" sets (or replaces) a variable, a bare
  // "NAME" removes it; the rest of the test's environment is passed on.
  std::vector<std::string> env;
  // false: standard error goes into the same pipe as standard output, so
  // output() keeps the exact order of the two. true: two pipes, read apart
  // (standardOutput(), standardError()); output() then has both in the order
  // they arrived.
  bool separateStreams = false;
  std::string input = "/dev/null";  // file read as standard input
};

struct ProgramResult {
  bool exited = false;    // false: killed by the runner, or ended by a signal
  int status = -1;        // exit status (0-255) when exited
  int signal = 0;         // the signal that ended it, when it did not exit (0 when timedOut)
  // Killed by the runner while still running: the time allowed ran out, or
  // stop() was called.
  bool timedOut = false;
  std::string output;          // standard output and error, interleaved
  std::string standardOutput;  // with ProgramOptions::separateStreams; else as output
  std::string standardError;   // with ProgramOptions::separateStreams; else empty
  // "exit status N", "killed by signal N" or "still running when the runner killed it".
  std::string ending() const;
};

class ProgramRun {
 public:
  // Starts `program` (a path) with `args`; `workdir` empty keeps the
  // current one. Environment variables in `env` ("NAME=value") are added;
  // a bare "NAME" removes the variable.
  ProgramRun(const std::string& program, const std::vector<std::string>& args, const std::string& workdir = "",
             const std::vector<std::string>& env = {});
  ProgramRun(const std::string& program, const std::vector<std::string>& args, const ProgramOptions& options);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  int pid() const { return pid_; }

  // X window id of the first mapped window titled exactly `title`, or an
  // empty string after `seconds`.
  std::string waitForWindow(const std::string& title, double seconds = 30.0);
  // Focuses the window and sends a key (xdotool key name, e.g. "q",
  // "Escape", "minus"). False when xdotool failed.
  bool sendKey(const std::string& windowId, const std::string& key);
  // Waits until `text` has appeared in the output; false after `seconds`.
  bool waitForOutput(const std::string& text, double seconds = 30.0);
  std::string output() const;
  std::string standardOutput() const;
  std::string standardError() const;
  bool running();
  // Waits for the exit; kills the program after `seconds`. Whatever the
  // program started itself is ended with it, so that no helper left behind
  // keeps the output pipes open.
  ProgramResult wait(double seconds = 60.0);
  // Kills the program (and what it started) now; its result is what
  // wait() then returns.
  void stop();

 private:
  void start(const std::string& program, const std::vector<std::string>& args, const ProgramOptions& options);
  void readLoop(std::vector<int> fds);
  void reap(bool kill);
  int pid_ = -1;
  bool reaped_ = false;
  bool killed_ = false;
  int status_ = 0;
  bool separate_ = false;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string output_;
  std::string out_;
  std::string err_;
};

// `s` as one word of a shell command line: in single quotes, each single
// quote inside written '\''.
std::string shellQuoted(const std::string& s);

// Runs a shell command line and returns its standard output (trimmed of the
// final newline); used for xdotool queries.
std::string shellOutput(const std::string& command);

// The ids (decimal) of the visible windows whose title is exactly `title`,
// in the order xdotool gives them. Titles outside ASCII match whatever the
// locale of the program that set them.
std::vector<std::string> visibleWindowsTitled(const std::string& title);

}  // namespace testkit
