/*
 * Runs a program as a child process, collects what it prints and can drive its windows through
 * xdotool. start() forks and execs, then hands the pipe ends to a reader thread, which appends to
 * the output strings under mutex_ while the test polls them. running() notices the program's end
 * without blocking; wait() and stop() go through reap(), which collects the exit status, kills
 * what is left of the process group and joins the reader. After that the output is final. The
 * process state (reaped_, killed_, status_) has no lock, so one thread should make those calls.
 */
#include "testkit/program_run.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef SUITE_BIN_DIR
#error "SUITE_BIN_DIR must name the build folder"
#endif

namespace testkit {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string programPath(const std::string& name) { return std::string(SUITE_BIN_DIR) + "/" + name; }

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// A command that cannot be started and one that prints nothing both give an empty string; the exit
// status is not reported.
std::string shellOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::vector<std::string> visibleWindowsTitled(const std::string& title) {
  // Each visible window's title as xdotool reads it, compared whole.
  // xdotool's own search by name misses a title outside ASCII when the
  // program that set it runs in the C locale (the toolkit then writes the
  // legacy name property in the wrong encoding).
  std::istringstream lines(shellOutput(
      "for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do printf '%s\\t' \"$w\"; "
      "xdotool getwindowname \"$w\" 2>/dev/null || echo; done"));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) {
    // Each line is the window id, a tab, then the title. Only the first tab separates, so a title
    // may itself contain tabs.
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos && line.compare(tab + 1, std::string::npos, title) == 0) {
      out.push_back(line.substr(0, tab));
    }
  }
  return out;
}

std::string ProgramResult::ending() const {
  // Must be tested first: wait() does not fill in exited, status or signal for a program it had to
  // kill.
  if (timedOut) return "still running when the runner killed it";
  if (exited) return "exit status " + std::to_string(status);
  return "killed by signal " + std::to_string(signal);
}

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args, const std::string& workdir,
                       const std::vector<std::string>& env) {
  ProgramOptions options;
  options.workdir = workdir;
  options.env = env;
  start(program, args, options);
}

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args,
                       const ProgramOptions& options) {
  start(program, args, options);
}

void ProgramRun::start(const std::string& program, const std::vector<std::string>& args,
                       const ProgramOptions& options) {
  // Without separate streams both go into one pipe, so out_ holds everything and err_ stays empty.
  separate_ = options.separateStreams;
  // Everything the child needs is built before the fork: between fork and
  // exec a child of a threaded process may not allocate.
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of argStore, which must not change or go away before the exec;
  // envp depends on envStore in the same way.
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    // An entry "NAME=value" replaces the inherited variable. A bare "NAME" also matches here but
    // is not added back below, so it removes the variable.
    for (const std::string& change : options.env) changed = changed || change.substr(0, change.find('=')) == name;
    if (!changed) envStore.push_back(entry);
  }
  for (const std::string& change : options.env) {
    if (change.find('=') != std::string::npos) envStore.push_back(change);
  }
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Opened in the parent, so that a failure can throw and a relative path is resolved against the
  // caller's folder, not options.workdir.
  const int input = open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) throw std::runtime_error("cannot open " + options.input + " as standard input");
  // Close-on-exec, so that a program started at the same time from another
  // thread does not hold these pipes open.
  int out[2], err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || (separate_ && pipe2(err, O_CLOEXEC) != 0)) {
    close(input);
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ < 0) {
    for (int fd : {input, out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) close(fd);
    }
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // The copies dup2 makes are not close-on-exec, so the three standard streams survive the exec
    // while the original descriptors close.
    dup2(out[1], STDOUT_FILENO);
    dup2(separate_ ? err[1] : out[1], STDERR_FILENO);
    dup2(input, STDIN_FILENO);
    // A process group of its own lets reap() reach the program's descendants through kill(-pid_).
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);  // a test that ignores it must not pass that on
    // A bad folder or a failed exec shows up to the caller only as exit status 127. _exit leaves
    // the parent's exit handlers and copied stdio buffers alone.
    if (!options.workdir.empty() && chdir(options.workdir.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(input);
  // The reader sees end of file only when every copy of the write end is closed, this one
  // included.
  close(out[1]);
  std::vector<int> fds{out[0]};
  if (separate_) {
    close(err[1]);
    fds.push_back(err[0]);
  }
  reader_ = std::thread([this, fds] { readLoop(fds); });
}

ProgramRun::~ProgramRun() {
  stop();
  if (reader_.joinable()) reader_.join();
}

// Owns the descriptors it is given and closes them. It returns once every pipe has reached its end
// or failed, or when poll itself fails.
void ProgramRun::readLoop(std::vector<int> fds) {
  std::vector<pollfd> polls;
  for (int fd : fds) polls.push_back({fd, POLLIN, 0});
  size_t open = polls.size();
  char buffer[4096];
  while (open > 0) {
    if (poll(polls.data(), polls.size(), 200) < 0 && errno != EINTR) break;
    for (size_t i = 0; i < polls.size(); ++i) {
      // A closed pipe may report only POLLHUP, so any event leads to a read, which then returns 0.
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      const ssize_t n = read(polls[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        // With two pipes, output_ holds the pieces in the order they were read, which need not be
        // the order in which the program wrote them.
        output_.append(buffer, static_cast<size_t>(n));
        (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(polls[i].fd);
        // poll skips negative descriptors. Keeping the entry preserves the indexes, on which the
        // choice between out_ and err_ rests.
        polls[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : polls) {
    if (p.fd >= 0) close(p.fd);
  }
}

std::string ProgramRun::output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

std::string ProgramRun::standardOutput() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_;
}

std::string ProgramRun::standardError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return err_;
}

bool ProgramRun::running() {
  // A process can be waited for only once, and its pid may be reused afterwards, so later calls
  // must not reach waitpid.
  if (reaped_) return false;
  const int r = waitpid(pid_, &status_, WNOHANG);
  if (r == pid_) reaped_ = true;
  return !reaped_;
}

// Returns the first matching window's id, or "" when time runs out or the program ends first. With
// seconds at 0 it does not look at all.
std::string ProgramRun::waitForWindow(const std::string& title, double seconds) {
  const auto start = Clock::now();
  while (secondsSince(start) < seconds) {
    const std::vector<std::string> ids = visibleWindowsTitled(title);
    if (!ids.empty()) {
      return ids.front();
    }
    if (!running()) return "";
    pause(100);
  }
  return "";
}

// The key goes to whichever window has the focus, so the focus is moved first. True means xdotool
// succeeded, not that the program acted on the key.
bool ProgramRun::sendKey(const std::string& windowId, const std::string& key) {
  const std::string focus = "xdotool windowfocus --sync " + windowId + " >/dev/null 2>&1";
  if (std::system(focus.c_str()) != 0) {
    // Without a window manager a focus that does not confirm still lands.
    const std::string plain = "xdotool windowfocus " + windowId + " >/dev/null 2>&1";
    if (std::system(plain.c_str()) != 0) return false;
  }
  pause(100);
  const std::string send = "xdotool key " + shellQuoted(key) + " >/dev/null 2>&1";
  return std::system(send.c_str()) == 0;
}

bool ProgramRun::waitForOutput(const std::string& text, double seconds) {
  const auto start = Clock::now();
  while (secondsSince(start) < seconds) {
    if (output().find(text) != std::string::npos) return true;
    // The program may print the text and end just after the check above, so the output is searched
    // once more.
    if (!running()) return output().find(text) != std::string::npos;
    pause(50);
  }
  return false;
}

void ProgramRun::reap(bool killIt) {
  if (!reaped_) {
    if (killIt) {
      // The negative pid addresses the whole group; the second call covers a child that has not
      // yet reached setpgid.
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
    }
    waitpid(pid_, &status_, 0);
    reaped_ = true;
    // Set only here, so a program already collected by running() is not reported as killed.
    killed_ = killIt;
  }
  // What the program started itself (the library's plug-in scanner, say)
  // goes with it: it would keep the output pipes open and the reader waiting.
  kill(-pid_, SIGKILL);
  if (reader_.joinable()) reader_.join();
}

void ProgramRun::stop() {
  // With pid_ at 0, kill(-pid_) would signal the test's own process group.
  if (pid_ > 0) reap(true);
}

ProgramResult ProgramRun::wait(double seconds) {
  const auto start = Clock::now();
  while (running() && secondsSince(start) < seconds) pause(20);
  // Asks again, so a program that ended during the last pause is collected normally instead of
  // counting as timed out.
  reap(running());
  ProgramResult result;
  result.timedOut = killed_;
  if (!killed_) {
    result.exited = WIFEXITED(status_);
    result.status = result.exited ? WEXITSTATUS(status_) : -1;
    result.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  result.output = output_;
  result.standardOutput = out_;
  result.standardError = err_;
  return result;
}

}  // namespace testkit
