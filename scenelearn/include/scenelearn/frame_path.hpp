#pragma once
// The workbench's per-frame work, usable without windows or a capture: a
// caller feeds frames one by one and reads the four masks after each.
//
// Road of one frame: on frame 0 the average model, the images and one empty
// codebook per pixel are set up; every frame is converted to luma/chroma
// (YCrCb); inside the learning window the colour frame feeds the average
// model and the converted frame the codebooks; on the end frame learning is
// finished and the average model's bounds are set from the factors; from the
// end frame on both models segment the frame and a copy of each raw mask is
// cleaned by connected-component analysis.
//
// A FramePath owns both models and every image, so any number of them can
// run at once, each on its own thread. Its average model is set up once per
// FramePath: like the model itself, a FramePath set up a second time after
// release() counts the first learned frame of that run (a fresh run is a
// fresh FramePath).

#include "background/avg_background.hpp"
#include "background/mask_cleanup.hpp"
#include "scenelearn/codebook.hpp"
#include "scenelearn/seen_ranges.hpp"
#include "scenelearn/settings.hpp"

#include <opencv2/core.hpp>

namespace scenelearn {

struct FrameImages {
  cv::Mat yuvImage;           // 8UC3, the frame in YCrCb
  cv::Mat maskAvg;            // 8UC1, raw mask of the average model
  cv::Mat maskAvgClean;       // 8UC1, cleaned copy of maskAvg
  cv::Mat maskCodeBook;       // 8UC1, raw mask of the codebooks
  cv::Mat maskCodeBookClean;  // 8UC1, cleaned copy of maskCodeBook
};

// How a frame reaches process().
enum class FrameVisit {
  kLearnable,  // just read while running: learned inside the learning window
  kHeld,       // just read, but the display holds it (paused, single step): not learned
  kRepeated,   // the frame of the last visit again: converted and segmented only
};

// Which of the two models a stage works on.
struct PathModels {
  bool average = true;
  bool codebooks = true;
};

class FramePath {
 public:
  // Takes the learning window, factors, sides and learning bounds.
  explicit FramePath(const WorkbenchSettings& settings);
  // Releases what is still set up.
  ~FramePath();
  FramePath(const FramePath&) = delete;
  FramePath& operator=(const FramePath&) = delete;

  // One visit of frame number `frameNumber` (0 for the first frame read):
  // set-up on frame 0 and finishing on the end frame (only when the frame is
  // new), conversion, learning inside the window (kLearnable only), and
  // segmentation from the end frame on. Every frame must have the size of
  // frame 0. `learned` and `segmented` choose the models those stages work
  // on (both, as the workbench runs them, by default); a model in neither
  // is not converted for, and a mask not segmented keeps what it held.
  void process(const cv::Mat& frame, int frameNumber, FrameVisit visit = FrameVisit::kLearnable,
               PathModels learned = {}, PathModels segmented = {});

  // The stages process() is made of, for callers that time or order them
  // themselves.
  //
  // Allocates the average model and every image at the frame's size, sets
  // both raw masks to 255 (the cleaned ones to 0, until the first segmented
  // frame writes them), makes one empty codebook per pixel and takes the
  // learning bounds from the settings.
  void setUp(const cv::Mat& frame);
  // Converts the colour frame into images().yuvImage.
  void convert(const cv::Mat& frame);
  // Learns the colour frame into the average model and every pixel of
  // images().yuvImage into its codebook.
  void learn(const cv::Mat& frame);
  // The same for one of the models or both (images().yuvImage is needed
  // for the codebooks only).
  void learnModels(const cv::Mat& frame, bool average, bool codebooks);
  // Ends the average model's learning and sets its bounds from the current
  // factors. Once per set-up: the model divides its sums in place.
  void finishLearning();
  // Writes both raw masks of the frame (images().yuvImage must hold it
  // converted) and their cleaned copies.
  void segment(const cv::Mat& frame);
  // The same for one of the models or both: only the chosen ones' raw and
  // cleaned masks are written (images().yuvImage is needed for the
  // codebooks only); the others keep what they held.
  void segmentModels(const cv::Mat& frame, bool average, bool codebooks);
  // Frees the average model, the images and the codebooks. Harmless when
  // nothing is set up.
  void release();

  // Changes between frames. A factor goes to the average model at once when
  // the model is set up (and is used by a later finishLearning); sides are
  // used by the next segmentation.
  void setScaleHigh(float scale);
  void setScaleLow(float scale);
  void setHighSide(const ChannelValues& side) { settings_.highSide = side; }
  void setLowSide(const ChannelValues& side) { settings_.lowSide = side; }

  // The settings as they are now (the factors and sides after any change).
  const WorkbenchSettings& settings() const { return settings_; }
  const FrameImages& images() const { return images_; }
  // For a caller that has the masks written straight into pixels of its
  // own: between visits it may point any mask at an 8-bit, 1-channel image
  // of the frame's size (sharing the caller's pixels), which the visits
  // that segment then write in place. A visit before the end frame writes
  // no mask, and set-up makes its masks afresh.
  FrameImages& images() { return images_; }
  bool isSetUp() const { return setUp_; }

 private:
  WorkbenchSettings settings_;
  FrameImages images_;
  background::AvgBackground average_;
  background::CleanupWorkspace cleanup_;  // buffers of the masks' cleanup, reused from frame to frame
  CodeBookArray codebooks_;  // codebook k belongs to pixel k = y * width + x
  // The codebooks' seen ranges packed for segmentation, built by the first
  // segment() after the books last changed.
  SeenRanges seenRanges_;
  bool seenRangesCurrent_ = false;
  ChannelValues learnBounds_{};
  bool setUp_ = false;
};

}  // namespace scenelearn
