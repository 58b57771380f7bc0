#pragma once
// The pictures of a report's hardest frames: which counted frames a row
// fails worst on (from the per-frame counts the run kept), the row's masks
// of those frames made again, and each mask drawn with its errors coloured.
//
// The masks are made again after the run rather than kept during it: the
// frames are known only once every video is scored and the rows ranked,
// and a merged run has no masks at all. A model is fed its video from the
// first picture up to the last frame wanted, with the numbers, parameters,
// learning window and swept values it was ranked at, so each mask is the
// one the run scored (the library models' masks do not depend on what runs
// beside them, see catalogue.hpp). A results row's masks are read from its
// folder.

#include "scenescore/results_file.hpp"
#include "scenescore/sequence.hpp"
#include "scenelearn/settings.hpp"

#include <opencv2/core.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace scenescore {

// A counted frame and its counts under one row.
struct HardFrame {
  int frame = 0;
  Confusion counts;
  double fMeasure = 0;  // NaN when undefined
};

// The `count` frames of `frames` with the lowest F-measure, worst first. A
// frame whose F-measure is undefined (no motion in the truth and none
// found) comes after every defined one, unless it has false positives: it
// then counts as F-measure 0. Ties: more wrong pixels first, then the
// earlier frame.
std::vector<HardFrame> hardestFrames(const std::vector<FrameCounts>& frames, int count);
// The order of hardestFrames: whether `a` comes before `b`.
bool harderFrame(const HardFrame& a, const HardFrame& b);

// A row's masks of its hardest frames so far, kept while a video is scored
// (a frame's mask is copied only when the frame is among the hardest seen),
// so that a report need not make them again: the frames kept at the end
// are hardestFrames(every frame, count).
class HardestMasks {
 public:
  explicit HardestMasks(int count = 0) : count_(count) {}
  void add(int frame, const Confusion& counts, const cv::Mat& mask);
  // Writes each kept mask as FOLDER/PREFIX<frame, 6 digits>.png. Throws
  // BadInput naming the file.
  void write(const std::string& folder, const std::string& prefix) const;

 private:
  struct Kept {
    HardFrame frame;
    cv::Mat mask;
  };
  int count_;
  std::vector<Kept> kept_;
};
// The file HardestMasks::write gives frame `frame`.
std::string keptMaskPath(const std::string& folder, const std::string& prefix, int frame);

// The colours of an error picture (BGR), and their names in the legend.
struct ErrorColour {
  const char* name;  // "false positive"
  const char* mark;  // a letter the legend shows beside the swatch: "FP"
  cv::Vec3b colour;
};
// True positive, true negative, false positive, false negative, shadow
// false positive, not counted; in that order.
const std::vector<ErrorColour>& errorColours();

// `mask` (255 foreground; anything else background) against `truth` and
// `roi` (empty: all counted) as a colour picture: true positives white,
// true negatives black, false positives red, false negatives blue, false
// positives in hard shadow (truth 50) orange, pixels not counted (outside
// the region of interest, truth 85 or 170) grey.
cv::Mat colourErrors(const cv::Mat& mask, const cv::Mat& truth, const cv::Mat& roi);

// The settings a row was ranked at: the workbench's numbers, the library
// parameters and the swept values of its setting.
struct RowSetting {
  RowSource row;
  scenelearn::WorkbenchSettings numbers;       // learning window included
  std::vector<ParameterValue> parameters;      // --set, then the swept ones
};
// The setting of `row` (an index into run.rows) at `setting`, for the
// video `video` read as `sequence` (its learning window under --learn, its
// folder of a results row's masks).
RowSetting rowSetting(const RunIdentity& run, std::size_t row, int setting, const VideoInfo& video,
                      const Sequence& sequence);

// The masks of the row at the given frames (picture numbers), made again
// as the run made them. Throws BadInput as the run does.
std::map<int, cv::Mat> replayMasks(const Sequence& sequence, const RowSetting& setting, const std::vector<int>& frames);

}  // namespace scenescore
