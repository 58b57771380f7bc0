#include "scenescore/mask_folders.hpp"

#include "scenescore/sequence.hpp"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

// The folder an old target is moved to while the new one takes its name.
std::string replacedFolder(const std::string& target, pid_t pid) {
  const fs::path path(target);
  return (path.parent_path() / ("." + path.filename().string() + ".old-" + std::to_string(pid))).string();
}

void removeAll(const std::string& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// The outermost missing folder above `folder`, or "" when its parent is there.
std::string outermostMissingAbove(const fs::path& folder) {
  std::string missing;
  std::error_code ec;
  for (fs::path p = folder.parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) missing = p.string();
  return missing;
}

// Removes the folders from `folder`'s parent up to `outermost`, each only
// while it is empty (another video may be writing beside it).
void removeEmptyAbove(const fs::path& folder, const std::string& outermost) {
  if (outermost.empty()) return;
  std::error_code ec;
  for (fs::path p = folder.parent_path(); !p.empty(); p = p.parent_path()) {
    if (!fs::remove(p, ec) || p == fs::path(outermost)) return;
  }
}

void makeFolder(const fs::path& folder, const std::string& named) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw BadInput(named + ": cannot be made: " + ec.message());
}

// Moves `from` onto `target`, which may hold an older folder.
void replaceFolder(const std::string& from, const std::string& target) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target, ec);
  const std::string old = replacedFolder(target, getpid());
  const bool hadOne = fs::is_directory(status);
  if (fs::exists(status) && !hadOne) throw BadInput(target + ": cannot be made: not a folder");
  if (hadOne) {
    removeAll(old);
    fs::rename(target, old, ec);
    if (ec) throw BadInput(target + ": cannot be replaced: " + ec.message());
  }
  fs::rename(from, target, ec);
  if (ec) {
    if (hadOne) fs::rename(old, target);
    throw BadInput(target + ": cannot be made: " + ec.message());
  }
  if (hadOne) removeAll(old);
}

}  // namespace

MaskParents::MaskParents(const std::vector<std::string>& targets) {
  for (const std::string& target : targets) {
    std::vector<std::string> missing;
    std::error_code ec;
    for (fs::path p = fs::path(target).parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
      missing.push_back(p.string());
    }
    // A folder that cannot be made is named by the video that needs it.
    if (missing.empty() || !fs::create_directories(missing.front(), ec)) continue;
    made_.insert(made_.end(), missing.rbegin(), missing.rend());
  }
}

MaskParents::~MaskParents() {
  std::error_code ec;
  for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) fs::remove(*folder, ec);  // only when empty
}

std::string partialMaskFolder(const std::string& target, pid_t pid) {
  const fs::path path(target);
  return (path.parent_path() / ("." + path.filename().string() + ".part-" + std::to_string(pid))).string();
}

void removePartialMaskFolders(const std::vector<std::string>& targets, pid_t pid) {
  for (const std::string& target : targets) removeAll(partialMaskFolder(target, pid));
}

MaskFolders::MaskFolders(std::vector<std::string> targets) : targets_(std::move(targets)) {
  try {
    for (const std::string& target : targets_) {
      std::error_code ec;
      const fs::file_status status = fs::symlink_status(target, ec);
      if (fs::exists(status) && !fs::is_directory(status)) throw BadInput(target + ": cannot be made: not a folder");
      const std::string part = partialMaskFolder(target, getpid());
      removeAll(part);
      writing_.push_back(part);
      madeAbove_.push_back(outermostMissingAbove(part));
      makeFolder(part, target);
    }
  } catch (...) {
    removeUnfinished();
    throw;
  }
}

MaskFolders::~MaskFolders() {
  if (!committed_) removeUnfinished();
}

void MaskFolders::removeUnfinished() {
  for (std::size_t i = 0; i < writing_.size(); ++i) {
    removeAll(writing_[i]);
    removeEmptyAbove(writing_[i], madeAbove_[i]);
  }
}

void MaskFolders::commit() {
  for (std::size_t i = 0; i < targets_.size(); ++i) replaceFolder(writing_[i], targets_[i]);
  committed_ = true;
}

}  // namespace scenescore
