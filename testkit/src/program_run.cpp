#include "testkit/program_run.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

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

std::string quoted(const std::string& s) {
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

}  // namespace

std::string programPath(const std::string& name) { return std::string(SUITE_BIN_DIR) + "/" + name; }

bool haveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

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

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args, const std::string& workdir,
                       const std::vector<std::string>& env) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    setpgid(0, 0);
    if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(127);
    for (const std::string& e : env) {
      if (e.find('=') == std::string::npos) {
        unsetenv(e.c_str());
      } else {
        putenv(strdup(e.c_str()));
      }
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  reader_ = std::thread([this, fd = fds[0]] { readLoop(fd); });
}

ProgramRun::~ProgramRun() {
  if (!reaped_ && pid_ > 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    reaped_ = true;
  }
  if (reader_.joinable()) reader_.join();
}

void ProgramRun::readLoop(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    std::lock_guard<std::mutex> lock(mutex_);
    output_.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
}

std::string ProgramRun::output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

bool ProgramRun::running() {
  if (reaped_) return false;
  const int r = waitpid(pid_, &status_, WNOHANG);
  if (r == pid_) reaped_ = true;
  return !reaped_;
}

std::string ProgramRun::waitForWindow(const std::string& title, double seconds) {
  const auto start = Clock::now();
  const std::string command = "xdotool search --onlyvisible --name " + quoted("^" + title + "$") + " 2>/dev/null";
  while (secondsSince(start) < seconds) {
    std::string ids = shellOutput(command);
    if (!ids.empty()) {
      const auto newline = ids.find('\n');
      return newline == std::string::npos ? ids : ids.substr(0, newline);
    }
    if (!running()) return "";
    pause(100);
  }
  return "";
}

bool ProgramRun::sendKey(const std::string& windowId, const std::string& key) {
  const std::string focus = "xdotool windowfocus --sync " + windowId + " >/dev/null 2>&1";
  if (std::system(focus.c_str()) != 0) {
    // Without a window manager a focus that does not confirm still lands.
    const std::string plain = "xdotool windowfocus " + windowId + " >/dev/null 2>&1";
    if (std::system(plain.c_str()) != 0) return false;
  }
  pause(100);
  const std::string send = "xdotool key " + quoted(key) + " >/dev/null 2>&1";
  return std::system(send.c_str()) == 0;
}

bool ProgramRun::waitForOutput(const std::string& text, double seconds) {
  const auto start = Clock::now();
  while (secondsSince(start) < seconds) {
    if (output().find(text) != std::string::npos) return true;
    if (!running()) return output().find(text) != std::string::npos;
    pause(50);
  }
  return false;
}

ProgramResult ProgramRun::wait(double seconds) {
  const auto start = Clock::now();
  while (running() && secondsSince(start) < seconds) pause(50);
  ProgramResult result;
  if (!reaped_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    reaped_ = true;
  } else {
    result.exited = WIFEXITED(status_);
    result.status = result.exited ? WEXITSTATUS(status_) : -1;
  }
  if (reader_.joinable()) reader_.join();
  result.output = output();
  return result;
}

}  // namespace testkit
