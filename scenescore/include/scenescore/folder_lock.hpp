#pragma once
// One run at a time writes a --save-masks folder: the folder holds a lock
// file, ".scenescore.lock", with the process id of the run that writes it.
// A second run is refused while that process lives; a lock left by a run
// that is gone (killed, or stopped by a signal) is taken over.

#include <string>

namespace scenescore {

inline constexpr const char* kLockFileName = ".scenescore.lock";

class FolderLock {
 public:
  // Makes `folder` when it is missing and takes its lock. Throws BadInput
  // "FOLDER: in use by another scenescore run (process PID)", or naming
  // the folder or lock that cannot be made.
  explicit FolderLock(std::string folder);
  // Removes the lock file while it still holds this process's id.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::string path_;
};

}  // namespace scenescore
