#pragma once
// The folders one video's saved masks go to (--save-masks), written whole
// or not at all: the masks are written into a hidden folder beside each
// target, ".NAME.part-PID", and only when every mask of the video is
// written are those folders renamed onto their targets (an older folder of
// the same name is replaced). A video that fails or is stopped midway
// leaves its targets as they were and its hidden folders are removed, with
// the (empty) folders made above them.

#include <string>
#include <sys/types.h>
#include <vector>

namespace scenescore {

class MaskFolders {
 public:
  // Makes the targets' parent folders and a fresh hidden folder beside
  // each target. Throws BadInput naming the folder that cannot be made.
  explicit MaskFolders(std::vector<std::string> targets);
  // Removes the hidden folders unless committed.
  ~MaskFolders();
  MaskFolders(const MaskFolders&) = delete;
  MaskFolders& operator=(const MaskFolders&) = delete;

  std::size_t size() const { return targets_.size(); }
  // Where the masks of target `i` are written now.
  const std::string& writing(std::size_t i) const { return writing_[i]; }
  // The folder the masks of `i` are named by in messages.
  const std::string& target(std::size_t i) const { return targets_[i]; }
  // Renames every hidden folder onto its target. Throws BadInput.
  void commit();

 private:
  void removeUnfinished();

  std::vector<std::string> targets_;
  std::vector<std::string> writing_;
  // Per target, the outermost of the folders above it that were made for
  // it ("" when all were there): removed again, if empty, without a commit.
  std::vector<std::string> madeAbove_;
  bool committed_ = false;
};

// The folders above many videos' mask folders (DIR/MODEL/CATEGORY), made
// once by the process that starts the workers, so that each is made by one
// process and removed again by it: the ones made here that no complete
// video filled are removed when the object goes.
class MaskParents {
 public:
  explicit MaskParents(const std::vector<std::string>& targets);
  ~MaskParents();
  MaskParents(const MaskParents&) = delete;
  MaskParents& operator=(const MaskParents&) = delete;

 private:
  std::vector<std::string> made_;  // outer folders first
};

// The hidden folder process `pid` writes the masks of `target` in.
std::string partialMaskFolder(const std::string& target, pid_t pid);
// Removes what process `pid` left of the masks of `targets` (a worker that
// was killed before it could clean up itself).
void removePartialMaskFolders(const std::vector<std::string>& targets, pid_t pid);

}  // namespace scenescore
