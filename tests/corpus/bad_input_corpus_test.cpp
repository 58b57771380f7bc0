// The suite's real programs on bad input: missing, empty and text files,
// pictures and clips cut short, odd sizes and formats, a header claiming
// 100000 x 100000 pixels, folders, named pipes, a socket, a device, hostile
// numbers, and very many or very long arguments. The corpus is written at
// run time. Every run has a time limit and must end (or settle in its key
// wait) the way its row says, and its standard error may hold no line that
// is not the program's own: no decoder or library chatter, no sanitizer
// report.
//
// The programs run on Qt's offscreen platform, where no key ever arrives:
// a program that shows its result and waits for a key has passed once its
// lines are out, its windows exist (the platform plugin is loaded) and it
// has gone quiet, still alive.
//
// This file runs the rows; each program's rows are in its own table
// (huepatch_rows.cpp and the like), the corpus is written by
// corpus_files.cpp.

#include "corpus_case.hpp"
#include "corpus_files.hpp"

#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corpus {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The corpus, written once for the whole run whichever rows are chosen.
class CorpusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away must not end the test
    folder_ = std::make_unique<testkit::TempDir>();
    writeCorpus(*folder_);
  }
  void TearDown() override { folder_.reset(); }
  static const testkit::TempDir& folder() { return *folder_; }

 private:
  static std::unique_ptr<testkit::TempDir> folder_;
};

std::unique_ptr<testkit::TempDir> CorpusEnvironment::folder_;

::testing::Environment* const kCorpusEnvironment = ::testing::AddGlobalTestEnvironment(new CorpusEnvironment);

// ---------------------------------------------------------------- running

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Writes one file into a named pipe once a reader has opened it, as
// `cat file > pipe` does, without ever blocking the test: the open is
// retried while there is no reader, and the writes wait in short polls.
class PipeWriter {
 public:
  PipeWriter(const std::string& pipePath, std::vector<char> bytes)
      : thread_([this, pipePath, data = std::move(bytes)] { feed(pipePath, data); }) {}
  ~PipeWriter() {
    stop_ = true;
    thread_.join();
  }
  PipeWriter(const PipeWriter&) = delete;
  PipeWriter& operator=(const PipeWriter&) = delete;

 private:
  void feed(const std::string& pipePath, const std::vector<char>& data) {
    int fd = -1;
    while (!stop_ && fd < 0) {
      fd = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 && errno != ENXIO) return;
      if (fd < 0) pause(10);
    }
    size_t done = 0;
    while (!stop_ && fd >= 0 && done < data.size()) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // the reader has gone
      if (n > 0) done += static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Processor time the process has used so far, in clock ticks; -1 when gone.
long cpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields from the third (state) on: user time is the 14th, system the 15th.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// The offscreen platform plugin is loaded when the program's first window
// (or the dialog, or a message box) is made.
bool hasWindows(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("libqoffscreen.so") != std::string::npos) return true;
  }
  return false;
}

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Time allowed for a run to end, or to reach its key wait. Generous, since
// the sanitizer build is slow and the tests share the machine; an input
// that makes a program hang is the only thing that uses it all.
constexpr double kTimeLimitSeconds = 90.0;

// Waits until the program has printed `output`, made its windows and gone
// quiet (little processor time over half a second, as in a key wait that
// polls every few milliseconds). Quiet is a courtesy for slow machines, not
// a condition: after a few seconds of work the check goes on regardless.
// Returns what is wrong, or "" once the program is waiting.
std::string awaitKeyWait(testkit::ProgramRun& run, const std::string& output) {
  const auto start = Clock::now();
  while (!(startsWith(run.standardOutput(), output) && hasWindows(run.pid()))) {
    if (!run.running()) return "ended (" + run.wait(0).ending() + ") instead of waiting for a key";
    if (secondsSince(start) > kTimeLimitSeconds) return "neither printed its lines nor showed a window in time";
    pause(50);
  }
  const auto quietStart = Clock::now();
  long before = cpuTicks(run.pid());
  int quietSamples = 0;
  while (quietSamples < 2 && secondsSince(quietStart) < 15.0) {
    pause(250);
    const long now = cpuTicks(run.pid());
    quietSamples = (now >= 0 && now - before <= 10) ? quietSamples + 1 : 0;
    before = now;
  }
  pause(300);
  if (!run.running()) return "ended (" + run.wait(0).ending() + ") instead of waiting for a key";
  return "";
}

std::vector<std::string> expandedArguments(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& a : args) {
    if (a == kManyArguments) {
      out.insert(out.end(), 1000, "1");
    } else if (a == kLongArgument) {
      out.emplace_back(100 * 1024, 'a');
    } else {
      out.push_back(a);
    }
  }
  return out;
}

// Lines of standard error that are neither empty nor, for VisageFind, the
// lines (beginning with its name) naming where it looked for its cascade.
std::vector<std::string> foreignLines(const std::string& err, const std::string& program) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    const bool known = line.empty() || (program == "VisageFind" && startsWith(line, "VisageFind: "));
    if (!known) lines.push_back(line);
  }
  return lines;
}

std::string shortened(const std::string& text) {
  return text.size() <= 2000 ? text : text.substr(0, 2000) + "... (" + std::to_string(text.size()) + " bytes)";
}

bool isFifo(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// True when some process has the named pipe open for reading (or is
// waiting in its open): only then can a writer open it without blocking.
bool pipeHasReader(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

TEST_P(BadInputCorpus, EndsAsExpectedWithOnlyItsOwnLines) {
  const CorpusCase& c = GetParam();
  ASSERT_NE(c.ending, Ending::Unstated) << "the row states no ending: exits(status) or waitsForKey()";
  if (c.absentCamera >= 0 && fs::exists("/dev/video" + std::to_string(c.absentCamera))) {
    GTEST_SKIP() << "this machine has camera " << c.absentCamera;
  }
  const std::string workdir = CorpusEnvironment::folder().file(c.workdir);
  const std::string stream = CorpusEnvironment::folder().file(kStream);
  std::unique_ptr<PipeWriter> writer;
  if (c.feed != kNoFeed) {
    fs::remove(stream);
    makeFifo(stream);
    const std::string feed = c.feed;
    writer = std::make_unique<PipeWriter>(stream, feed.empty() ? std::vector<char>() : fileBytes(CorpusEnvironment::folder().file(feed)));
  }
  // Named pipes the program is given without a writer: it must never open
  // them (an open would block for ever).
  std::vector<std::string> unwrittenPipes;
  for (const std::string& arg : c.args) {
    const std::string path = CorpusEnvironment::folder().file(arg);
    if (path != stream && isFifo(path)) unwrittenPipes.push_back(path);
  }
  if (isFifo(workdir + "/" + kCascadeName)) unwrittenPipes.push_back(workdir + "/" + kCascadeName);

  // A row that needs a shell (a resource limit set before the program
  // starts) names it by its full path.
  const std::string program = c.program[0] == '/' ? c.program : testkit::programPath(c.program);
  testkit::ProgramOptions options;
  options.workdir = workdir;
  options.env = {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + CorpusEnvironment::folder().file("runtime")};
  options.separateStreams = true;
  testkit::ProgramRun run(program, expandedArguments(c.args), options);

  if (c.ending == Ending::Exits) {
    const testkit::ProgramResult result = run.wait(kTimeLimitSeconds);
    ASSERT_FALSE(result.timedOut) << "still running after " << kTimeLimitSeconds << " s; output:\n"
                                  << shortened(result.standardOutput) << "\nstandard error:\n"
                                  << shortened(result.standardError);
    EXPECT_TRUE(result.exited && result.status == c.status)
        << result.ending() << ", expected exit status " << c.status << "; standard error:\n"
        << shortened(result.standardError);
  } else {
    const std::string problem = awaitKeyWait(run, c.output);
    EXPECT_EQ(problem, "") << "output:\n" << shortened(run.standardOutput()) << "\nstandard error:\n"
                           << shortened(run.standardError());
    for (const std::string& pipePath : unwrittenPipes) {
      EXPECT_FALSE(pipeHasReader(pipePath)) << "the program opened the pipe " << pipePath;
    }
    run.stop();
  }
  writer.reset();

  const std::string out = run.standardOutput();
  if (*c.output == '\0') {
    EXPECT_EQ(shortened(out), "") << "the program should print nothing";
  } else {
    EXPECT_TRUE(startsWith(out, c.output)) << "output begins:\n"
                                           << shortened(out) << "\nexpected it to begin:\n"
                                           << c.output;
  }
  std::vector<std::string> own;
  std::istringstream expected(c.errors);
  for (std::string line; std::getline(expected, line);) own.push_back(line);
  std::vector<std::string> foreign;
  std::vector<bool> seen(own.size(), false);
  for (const std::string& line : foreignLines(run.standardError(), c.program)) {
    bool ours = false;
    for (size_t i = 0; i < own.size() && !ours; ++i) {
      if (startsWith(line, own[i])) ours = seen[i] = true;
    }
    if (!ours) foreign.push_back(line);
  }
  EXPECT_EQ(foreign, std::vector<std::string>()) << "standard error:\n" << shortened(run.standardError());
  for (size_t i = 0; i < own.size(); ++i) {
    EXPECT_TRUE(seen[i]) << "standard error lacks the line beginning: " << own[i] << "\nstandard error:\n"
                         << shortened(run.standardError());
  }
}

}  // namespace
}  // namespace corpus
