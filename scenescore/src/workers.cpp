#include "scenescore/workers.hpp"

#include "scenescore/sequence.hpp"

#include <opencv2/core.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace scenescore {
namespace {

// The workers running, for the signal handler: fixed storage, written only
// by the main thread, read by the handler.
constexpr int kMaxWorkers = 1024;
volatile sig_atomic_t gWorkerPids[kMaxWorkers];

// A worker's report, one line each, on its own pipe:
//   p N                 N pictures played so far
//   r TP FP FN TN MS    one per row, in order
//   s TP FP FN TN       one per sweep count, in order
//   f N                 pictures played in all
//   e                   the end of a scored video
//   b MESSAGE           bad input: the line that says why
//   x MESSAGE           any other failure, with the video's folder
void writeLine(int fd, const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);  // the parent is gone
    done += static_cast<std::size_t>(n);
  }
}

std::string countsText(const Confusion& c) {
  return std::to_string(c.truePositives) + " " + std::to_string(c.falsePositives) + " " +
         std::to_string(c.falseNegatives) + " " + std::to_string(c.trueNegatives) + " " +
         std::to_string(c.shadowFalsePositives) + " " + std::to_string(c.shadowPixels);
}

// The report of a unit-scored video: per setting a "u" line, per row a "w"
// line with its counts and time, and per counted frame a "q" line.
std::string unitsReport(const VideoUnits& scored) {
  std::string report;
  char ms[64];
  for (const UnitResult& u : scored.units) {
    report += "u " + std::to_string(u.setting) + " " + std::to_string(u.framesCounted) + " " +
              std::to_string(u.picturesPlayed) + "\n";
    for (const RowCounts& row : u.rows) {
      std::snprintf(ms, sizeof ms, "%.17g", row.msPerFrame);
      report += "w " + countsText(row.counts) + " " + ms + "\n";
      for (const FrameCounts& f : row.frames) report += "q " + std::to_string(f.frame) + " " + countsText(f.counts) + "\n";
    }
  }
  return report;
}

std::string scoreTask(const VideoTask& task, int fd) {
  const Sequence sequence(task.entry.path);
  long long reported = 0;
  auto progress = [&](long long done) {
    // A line for every few pictures keeps the pipe quiet on small frames.
    if (done - reported >= 4 || done == task.pictures) {
      writeLine(fd, "p " + std::to_string(done) + "\n");
      reported = done;
    }
  };
  if (task.byUnits) {
    const VideoUnits scored = scoreUnits(sequence, task.settings, task.plan, progress);
    return unitsReport(scored) + "f " + std::to_string(task.pictures) + "\ne\n";
  }
  const VideoScore score = scoreVideo(sequence, task.settings, task.options, progress);
  std::string report;
  char ms[64];
  for (const ModelRow& row : score.rows) {
    std::snprintf(ms, sizeof ms, "%.17g", row.msPerFrame);
    report += "r " + countsText(row.counts) + " " + ms + "\n";
  }
  for (const Confusion& c : score.sweepCounts) report += "s " + countsText(c) + "\n";
  return report + "f " + std::to_string(score.framesPlayed) + "\ne\n";
}

[[noreturn]] void workerMain(const VideoTask& task, int threads, int fd) {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGPIPE, SIG_DFL);
  cv::setNumThreads(threads);
  try {
    writeLine(fd, scoreTask(task, fd));
  } catch (const BadInput& e) {
    std::string message = e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    writeLine(fd, "b " + message + "\n");
  } catch (const std::exception& e) {
    std::string message = task.entry.path + ": " + e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    writeLine(fd, "x " + message + "\n");
  }
  close(fd);
  _exit(0);
}

struct Running {
  std::size_t task = 0;
  pid_t pid = -1;
  int fd = -1;
  std::string pending;  // bytes after the last whole line
  std::vector<ModelRow> rows;
  std::vector<Confusion> sweepCounts;
  std::vector<UnitResult> units;
  long long played = 0;  // pictures (or work), as last reported
  bool ended = false;   // "e" seen
  std::string problem;  // "b" or "x" seen
};

Confusion readCounts(std::istringstream& in) {
  Confusion c;
  in >> c.truePositives >> c.falsePositives >> c.falseNegatives >> c.trueNegatives >> c.shadowFalsePositives >>
      c.shadowPixels;
  return c;
}

// Takes one line of a worker's report.
void takeLine(Running& w, const std::string& line, const VideoTask& task) {
  if (line.size() < 1) return;
  std::istringstream in(line.substr(1));
  switch (line[0]) {
    case 'p': in >> w.played; break;
    case 'r': {
      ModelRow row;
      row.counts = readCounts(in);
      std::string ms;
      in >> ms;
      row.msPerFrame = std::strtod(ms.c_str(), nullptr);  // also reads "nan"
      const std::size_t index = w.rows.size();
      row.model = index < kModelCount ? modelName(static_cast<int>(index))
                                      : task.options.results[index - kModelCount].name;
      w.rows.push_back(row);
      break;
    }
    case 's': w.sweepCounts.push_back(readCounts(in)); break;
    case 'u': {
      UnitResult u;
      in >> u.setting >> u.framesCounted >> u.picturesPlayed;
      w.units.push_back(u);
      break;
    }
    case 'w': {
      if (w.units.empty()) break;
      RowCounts row;
      row.counts = readCounts(in);
      std::string ms;
      in >> ms;
      row.msPerFrame = std::strtod(ms.c_str(), nullptr);
      w.units.back().rows.push_back(row);
      break;
    }
    case 'q': {
      if (w.units.empty() || w.units.back().rows.empty()) break;
      FrameCounts f;
      in >> f.frame;
      f.counts = readCounts(in);
      w.units.back().rows.back().frames.push_back(f);
      break;
    }
    case 'f': in >> w.played; break;
    case 'e': w.ended = true; break;
    case 'b': w.problem = line.size() > 2 ? line.substr(2) : "bad input"; break;
    case 'x': w.problem = line.size() > 2 ? line.substr(2) : "worker failed"; break;
    default: break;
  }
}

void rememberPid(pid_t pid) {
  for (int i = 0; i < kMaxWorkers; ++i) {
    if (gWorkerPids[i] == 0) {
      gWorkerPids[i] = pid;
      return;
    }
  }
}

void forgetPid(pid_t pid) {
  for (int i = 0; i < kMaxWorkers; ++i) {
    if (gWorkerPids[i] == pid) gWorkerPids[i] = 0;
  }
}

// One call of runVideos: the workers running and what they reported.
class VideoRun {
 public:
  VideoRun(const std::vector<VideoTask>& tasks, const WorkerPlan& plan);
  std::vector<VideoOutcome> run(const WorkProgress& progress);

 private:
  bool mayStart(std::size_t task) const { return !plan_.stopOnBadInput || task < firstBad_; }
  void skipBarred() {
    while (next_ < order_.size() && !mayStart(order_[next_])) ++next_;
  }
  void startWorkers();
  void startWorker();
  // Waits for any worker's report and takes it; false when interrupted.
  bool waitForReports();
  // Reads what worker `w` wrote; true when it has finished.
  bool readReport(Running& w, short events);
  void finishWorker(Running& w);

  const std::vector<VideoTask>& tasks_;
  const WorkerPlan& plan_;
  const int jobs_;
  const int cores_;
  std::vector<VideoOutcome> outcomes_;
  std::vector<Running> running_;
  std::vector<long long> played_;  // per task, as last reported
  // Task indices in the order they start: costliest first, ties in order.
  std::vector<std::size_t> order_;
  std::size_t next_ = 0;  // in order_
  int videosDone_ = 0;
  // With stopOnBadInput: the first bad task found, in task order; only
  // tasks before it still start.
  std::size_t firstBad_;
  long long playedSum_ = 0;
};

VideoRun::VideoRun(const std::vector<VideoTask>& tasks, const WorkerPlan& plan)
    : tasks_(tasks),
      plan_(plan),
      jobs_(std::max(1, std::min(plan.jobs, kMaxWorkers))),
      cores_(usableCores()),
      outcomes_(tasks.size()),
      played_(tasks.size(), 0),
      order_(tasks.size()),
      firstBad_(tasks.size()) {
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(),
                   [&](std::size_t a, std::size_t b) { return tasks_[a].cost > tasks_[b].cost; });
}

std::vector<VideoOutcome> VideoRun::run(const WorkProgress& progress) {
  // Nothing buffered may be written twice by a worker's copy of stdio.
  std::fflush(nullptr);
  skipBarred();
  while (next_ < order_.size() || !running_.empty()) {
    startWorkers();
    if (!waitForReports()) continue;
    if (progress) progress(playedSum_, videosDone_);
  }
  return std::move(outcomes_);
}

void VideoRun::startWorkers() {
  while (next_ < order_.size() && static_cast<int>(running_.size()) < jobs_) startWorker();
}

void VideoRun::startWorker() {
  const std::size_t remaining = order_.size() - next_;
  const int side = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs_), remaining));
  const int threads = plan_.threads > 0 ? plan_.threads : std::max(1, cores_ / side);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    close(pipeFds[0]);
    for (const Running& w : running_) close(w.fd);
    workerMain(tasks_[order_[next_]], threads, pipeFds[1]);
  }
  close(pipeFds[1]);
  rememberPid(pid);
  Running w;
  w.task = order_[next_++];
  skipBarred();
  w.pid = pid;
  w.fd = pipeFds[0];
  running_.push_back(std::move(w));
}

bool VideoRun::waitForReports() {
  std::vector<pollfd> fds;
  for (const Running& w : running_) fds.push_back({w.fd, POLLIN, 0});
  if (poll(fds.data(), fds.size(), -1) < 0) {
    if (errno == EINTR) return false;
    throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
  }
  for (std::size_t i = 0; i < running_.size();) {
    if (!readReport(running_[i], fds[i].revents)) {
      ++i;
      continue;
    }
    finishWorker(running_[i]);
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return true;
}

bool VideoRun::readReport(Running& w, short events) {
  if (!(events & (POLLIN | POLLHUP | POLLERR))) return false;
  char buffer[4096];
  const ssize_t n = read(w.fd, buffer, sizeof buffer);
  if (n <= 0) return n == 0 || errno != EINTR;
  w.pending.append(buffer, static_cast<std::size_t>(n));
  std::size_t end;
  while ((end = w.pending.find('\n')) != std::string::npos) {
    takeLine(w, w.pending.substr(0, end), tasks_[w.task]);
    w.pending.erase(0, end + 1);
  }
  playedSum_ += w.played - played_[w.task];
  played_[w.task] = w.played;
  return false;
}

void VideoRun::finishWorker(Running& w) {
  close(w.fd);
  int status = 0;
  while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
  }
  forgetPid(w.pid);
  VideoOutcome& outcome = outcomes_[w.task];
  if (w.ended && w.problem.empty()) {
    outcome.scored = true;
    outcome.score.rows = std::move(w.rows);
    outcome.score.sweepCounts = std::move(w.sweepCounts);
    outcome.score.framesPlayed = static_cast<int>(w.played);
    outcome.units = std::move(w.units);
  } else {
    const std::string& path = tasks_[w.task].entry.path;
    outcome.problem = !w.problem.empty()     ? w.problem
                      : WIFSIGNALED(status) ? path + ": the worker scoring it ended by signal " +
                                                  std::to_string(WTERMSIG(status))
                                            : path + ": the worker scoring it ended without its results";
    firstBad_ = std::min(firstBad_, w.task);
    skipBarred();
  }
  ++videosDone_;
}

}  // namespace

int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

void stopWorkersFromSignal() {
  for (int i = 0; i < kMaxWorkers; ++i) {
    const pid_t pid = gWorkerPids[i];
    if (pid > 0) kill(pid, SIGTERM);
  }
}

std::vector<VideoOutcome> runVideos(const std::vector<VideoTask>& tasks, const WorkerPlan& plan,
                                    const WorkProgress& progress) {
  return VideoRun(tasks, plan).run(progress);
}

}  // namespace scenescore
