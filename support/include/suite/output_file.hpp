#pragma once
// Every file the suite writes goes through here, so that a full disk, a
// file-size limit or a denied folder never leaves a half-written file that
// looks like a result.
//
// The contract, for every function and class below:
// - The bytes go to a temporary file beside the target (same folder, so the
//   final rename stays on one file system; a hidden name ending in the
//   target's own extension), and only a file that was written whole
//   (every write, and the close, checked) is renamed onto the target.
// - On failure nothing partial is left: the temporary file is removed and
//   an existing target keeps its old contents.
// - A failure is returned as its reason, the system's words for it
//   ("No space left on device", "File too large", "Permission denied"),
//   ready for a line "PROGRAM: FILE: REASON"; success returns nothing.
//   Nothing is printed here.
// - Under a file-size limit the process must ignore SIGXFSZ (the default
//   action ends it) for a write past the limit to come back as "File too
//   large"; the programs that write files do so.
// - A new file gets the usual permissions (0666 less the umask); the
//   target's owner and mode, when it existed, are not carried over. A
//   target that is a symbolic link is replaced by the file, not written
//   through.
// - The data is not forced to the disk (no fsync): a write error the file
//   system reports at write or close time is caught, a later failure of the
//   device is not.
// - Every system call goes through `calls` (the system's own unless a test
//   gives a stand-in, see file_calls.hpp).

#include "suite/file_calls.hpp"

#include <opencv2/core.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace suite {

// Writes `bytes` to `path` as described above.
std::optional<std::string> writeFileAtomically(const std::string& path, const std::string& bytes,
                                               FileCalls& calls = systemFileCalls());

// Encodes `picture` in memory by the extension of `path` (".png", ".jpg",
// ".bmp", ... as cv::imencode knows them; `params` as for cv::imwrite) and
// writes the bytes with writeFileAtomically, so that no picture library
// ever writes a file itself. A path without a known picture extension, or a
// picture the encoder refuses, fails with a reason before anything is
// written. The library's log is held back while encoding.
std::optional<std::string> writePictureAtomically(const std::string& path, const cv::Mat& picture,
                                                  const std::vector<int>& params = {},
                                                  FileCalls& calls = systemFileCalls());

// A temporary file reserved beside `target` for a writer that opens files by
// name itself (cv::VideoWriter): it writes to path(), which ends in the
// target's extension so that the writer chooses the same container, and
// commit() renames the result onto the target. Unless committed, the
// temporary file is removed when the object goes (or on discard()).
//
//   suite::PendingFile pending(target);
//   if (pending.failure()) -> report *pending.failure()
//   cv::VideoWriter writer(pending.path(), ...); ... writer.release();
//   check the file at pending.path() (read back its frame count)
//   if (auto why = pending.commit()) -> report *why
class PendingFile {
 public:
  // Reserves the temporary name at once (an empty file, created
  // exclusively); failure() says why when that was not possible.
  explicit PendingFile(std::string target, FileCalls& calls = systemFileCalls());
  ~PendingFile();
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&& other) noexcept;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Why the temporary file could not be made; nothing when it was.
  const std::optional<std::string>& failure() const { return failure_; }
  // The temporary file to write to (empty after a failure).
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }

  // Renames the temporary file onto the target. Fails (and removes the
  // temporary file) when it was never made, is gone, or cannot be renamed;
  // a second commit fails too.
  std::optional<std::string> commit();
  // Removes the temporary file now.
  void discard();

 private:
  FileCalls* calls_;
  std::string target_;
  std::string path_;
  std::optional<std::string> failure_;
  bool pending_ = false;
};

// Makes a write past the process's file-size limit (ulimit -f) fail with
// "File too large" instead of ending the process by SIGXFSZ, so that the
// program can say which file it could not write and leave nothing half
// written. Every program that writes files or standard output calls it
// first; processes it forks inherit it.
void keepRunningPastFileSizeLimit();

// Flushes `stream` (standard output before a successful exit) and tells
// whether everything written to it arrived: the reason when an earlier
// write or this flush failed (a full disk, a closed descriptor, a reader
// that went away: "Broken pipe" when SIGPIPE is ignored), nothing when all
// is well. The stream library keeps only the fact of an earlier failure, so
// its reason is read off the descriptor (closed, a pipe without a reader, a
// device that refuses writes, a full file system, the file-size limit) and
// is "Input/output error" when none of those shows. A program that gets a
// reason prints it on standard error and ends with its failure status.
std::optional<std::string> finishOutput(std::FILE* stream);

}  // namespace suite
