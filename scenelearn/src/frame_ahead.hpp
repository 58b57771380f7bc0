#pragma once
// The workbench's work ahead, on the run's one worker: the next frame read
// (the reader decodes ahead on a thread of its own) and, once the display
// is past the end frame and runs, converted, segmented and its five
// pictures made ready for showing, while the frame on display waits for
// keys.
//
// Only segmentation is done ahead: it changes no model, so when a key (or a
// segmentation of another frame in between, while paused) makes it wrong,
// the loop simply does it again itself. Learning and the end of learning
// are never done ahead.
//
// The hand-over rule: from start() until the wait on worker() sees the
// work done, the worker alone touches the reader, the frame path and the
// screen's windows; the loop only waits for keys. After it, everything
// below is the loop's again. The loop may leave with the work under way (a
// quit key while the source stalls): see the destructor.

#include "scenelearn/frame_path.hpp"
#include "scenelearn/settings.hpp"
#include "suite/frame_reader.hpp"
#include "suite/loop_worker.hpp"
#include "suite/screen.hpp"

#include <opencv2/core.hpp>

#include <array>
#include <exception>
#include <utility>

namespace scenelearn {

// The windows in the order the loop shows them, each with what it shows.
constexpr int kShownWindows = 5;
using ShowList = std::array<std::pair<const char*, const cv::Mat*>, kShownWindows>;
ShowList showList(const cv::Mat& frame, const FrameImages& images);

class FrameAhead {
 public:
  FrameAhead(suite::FrameReader& reader, FramePath& path, const suite::Screen& screen);
  // The loop is over: work still under way ends at once, even in a read
  // stalled in the source (the reader stops; nothing it reads is used), or
  // after the segmentation under way.
  ~FrameAhead();
  FrameAhead(const FrameAhead&) = delete;
  FrameAhead& operator=(const FrameAhead&) = delete;

  // Starts reading the next frame on the worker. With `segment`, a frame of
  // `firstSize` is then converted and segmented into the frame path's
  // images with the settings of now, and its pictures made ready.
  void start(bool segment, cv::Size firstSize);
  // The worker, for the loop's wait (see suite::awaitServingKeys).
  suite::LoopWorker& worker() { return worker_; }

  // After the hand-over.
  //
  // Whether a read made ahead waits to be taken.
  bool holdsRead() const { return read_; }
  // Takes it: the frame into `frame`, false at the end of the input; what
  // the reader threw is thrown here.
  bool take(cv::Mat& frame);
  // Whether the frame path's images and the pictures made ready are those
  // of the frame taken last, segmented with the factors and sides of `now`.
  bool segmentedWith(const WorkbenchSettings& now) const;
  // Another visit was segmented: the frame path's images are no longer the
  // frame read ahead's, which is segmented again when it comes.
  void forgetSegmentation() { segmented_ = false; }
  // Forgets the read made ahead (a camera's frame taken before a pause is
  // stale after it).
  void drop();
  // Shows the pictures made ready (segmentedWith() must hold).
  void showPrepared(suite::Screen& screen) const;

 private:
  // The factors and sides a segmentation used.
  struct SegmentationSettings {
    float scaleHigh = 0;
    float scaleLow = 0;
    ChannelValues highSide{};
    ChannelValues lowSide{};

    static SegmentationSettings of(const WorkbenchSettings& s) {
      return {s.scaleHigh, s.scaleLow, s.highSide, s.lowSide};
    }
    bool operator==(const SegmentationSettings& o) const {
      return scaleHigh == o.scaleHigh && scaleLow == o.scaleLow && highSide == o.highSide && lowSide == o.lowSide;
    }
  };

  void work();

  suite::FrameReader& reader_;
  FramePath& path_;
  const suite::Screen& screen_;
  // What start() asked for.
  bool segmentWanted_ = false;
  cv::Size firstSize_;
  // The outcome of the read made ahead.
  bool read_ = false;           // a read was made and is not taken yet
  bool got_ = false;            // it gave a frame (else: the end of the input)
  std::exception_ptr failure_;  // or the reader threw
  cv::Mat frame_;
  bool segmented_ = false;          // the frame path's images hold this frame's masks...
  SegmentationSettings settings_;   // ... segmented with these settings
  std::array<suite::PreparedPicture, kShownWindows> pictures_;  // and its pictures are made ready
  suite::LoopWorker worker_;  // last: its thread may run work() once everything above is set up
};

}  // namespace scenelearn
