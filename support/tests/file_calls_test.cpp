// The file writer over a stand-in for the system calls that fails one of
// them: each failure is reported by its reason, the target keeps its old
// contents and no temporary file is left. A writer that ignored the result
// of close() or rename(), or that took a short write for a whole one, fails
// here.

#include "suite/file_calls.hpp"
#include "suite/output_file.hpp"

#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Call { kNone, kOpen, kWrite, kClose, kRename };

// The system's calls, except that the `nth` call of kind `failing` fails
// with `error` (a failing close still closes, as the system's does), and
// no write takes more than `chunk` bytes at once.
class FailingCalls final : public suite::FileCalls {
 public:
  FailingCalls(Call failing, int error, int nth, std::size_t chunk)
      : failing_(failing), error_(error), nth_(nth), chunk_(chunk) {}

  int open(const char* path, int flags, mode_t mode) override {
    if (fails(Call::kOpen)) return -1;
    return real().open(path, flags, mode);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (fails(Call::kWrite)) return -1;
    return real().write(fd, data, std::min(size, chunk_));
  }
  int close(int fd) override {
    const int closed = real().close(fd);
    if (fails(Call::kClose)) return -1;
    return closed;
  }
  int rename(const char* from, const char* to) override {
    if (fails(Call::kRename)) return -1;
    return real().rename(from, to);
  }
  int unlink(const char* path) override { return real().unlink(path); }
  int lstat(const char* path, struct stat* info) override { return real().lstat(path, info); }

 private:
  static suite::FileCalls& real() { return suite::systemFileCalls(); }
  bool fails(Call call) {
    if (call != failing_ || ++seen_ != nth_) return false;
    errno = error_;
    return true;
  }

  Call failing_;
  int error_;
  int nth_;
  std::size_t chunk_;
  int seen_ = 0;
};

struct CallFault {
  const char* name;
  Call failing;
  int error;
  int nth;            // which call of that kind fails (1: the first)
  std::size_t chunk;  // the most one write takes
  const char* reason; // "" when the write must succeed
};

void PrintTo(const CallFault& c, std::ostream* os) { *os << c.name; }

const CallFault callFaults[] = {
    {"OpenRefused", Call::kOpen, EMFILE, 1, 1 << 20, "Too many open files"},
    {"FirstWriteFails", Call::kWrite, EIO, 1, 1 << 20, "Input/output error"},
    {"WriteFailsAfterAShortOne", Call::kWrite, ENOSPC, 2, 1000, "No space left on device"},
    {"WritePastTheSizeLimit", Call::kWrite, EFBIG, 3, 1000, "File too large"},
    {"CloseReportsALostWrite", Call::kClose, EIO, 1, 1 << 20, "Input/output error"},
    {"CloseOnAFullDisk", Call::kClose, ENOSPC, 1, 1 << 20, "No space left on device"},
    {"RenameRefused", Call::kRename, EROFS, 1, 1 << 20, "Read-only file system"},
    {"ShortWritesAllArrive", Call::kNone, 0, 1, 7, ""},
};

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string reasonOrEmpty(const std::optional<std::string>& reason) { return reason ? *reason : ""; }

class CallFaultTest : public ::testing::TestWithParam<CallFault> {
 protected:
  void SetUp() override { std::ofstream(target(), std::ios::binary) << "old contents"; }
  std::string target() const { return dir_.file("out.txt"); }
  FailingCalls calls() const {
    const CallFault& c = GetParam();
    return FailingCalls(c.failing, c.error, c.nth, c.chunk);
  }
  // The target holds `text` and is the only file in the folder.
  void expectOnly(const std::string& text) const {
    EXPECT_EQ(testkit::fileText(target()), text);
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"out.txt"});
  }

 private:
  testkit::TempDir dir_;
};

TEST_P(CallFaultTest, WholeFileOrOldOneAndTheReason) {
  const std::string bytes(5000, 'n');
  FailingCalls failing = calls();
  EXPECT_EQ(reasonOrEmpty(suite::writeFileAtomically(target(), bytes, failing)), GetParam().reason);
  expectOnly(*GetParam().reason == '\0' ? bytes : "old contents");
}

// A writer by name writes the file itself; only the reservation, the
// rename and the removal go through the calls, so the write faults do not
// apply.
class PendingCallFaultTest : public CallFaultTest {};

std::vector<CallFault> pendingFaults() {
  std::vector<CallFault> faults;
  for (const CallFault& c : callFaults) {
    if (c.failing != Call::kWrite) faults.push_back(c);
  }
  return faults;
}

TEST_P(PendingCallFaultTest, CommitsOrLeavesTheOldOne) {
  const CallFault& c = GetParam();
  FailingCalls failing = calls();
  suite::PendingFile pending(target(), failing);
  if (c.failing == Call::kOpen) {
    EXPECT_EQ(reasonOrEmpty(pending.failure()), c.reason);
    EXPECT_EQ(reasonOrEmpty(pending.commit()), c.reason);
  } else {
    ASSERT_FALSE(pending.failure());
    std::ofstream(pending.path(), std::ios::binary) << "new contents";
    // Closing the empty reserved file can fail only without loss.
    EXPECT_EQ(reasonOrEmpty(pending.commit()), c.failing == Call::kRename ? c.reason : "");
  }
  expectOnly(c.failing == Call::kOpen || c.failing == Call::kRename ? "old contents" : "new contents");
}

INSTANTIATE_TEST_SUITE_P(Calls, CallFaultTest, ::testing::ValuesIn(callFaults),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Calls, PendingCallFaultTest, ::testing::ValuesIn(pendingFaults()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
