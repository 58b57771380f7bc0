// The motion-template tracker: a frame and a time stamp in; the motion
// picture, the global direction and the regions out.

#include "arrays.hpp"
#include "bindings.hpp"

#include "trailsense/motion_frame.hpp"
#include "trailsense/tracker.hpp"

#include <mutex>

namespace visionsuite {
namespace {

// Kept for the life of the process in the same way as the scorer's figuresType(), and created at
// import by bindTracker.
const py::object& motionType() {
  static const py::object* type = new py::object(namedTuple("Motion", "picture direction regions"));
  return *type;
}
const py::object& regionType() {
  static const py::object* type = new py::object(namedTuple("MotionRegion", "rect direction moving_pixels drawn"));
  return *type;
}

// Positional again: rect, direction, moving_pixels, drawn. It serves both the components of
// process() and whole_image, so the two give the same kind of tuple.
py::object regionTuple(const trailsense::MotionRegion& region) {
  return regionType()(rectTuple(region.rect), region.direction, region.movingPixels, region.drawn);
}

// Adds a lock and the conversion to Python objects around trailsense::MotionTracker, which carries
// the history from frame to frame. One object therefore belongs to one stream, with its frames
// passed in order.
class MotionTracker {
 public:
  explicit MotionTracker(int diffThreshold) : diffThreshold_(diffThreshold) {}

  // Everything that needs Python objects (view, time stamp, output array) is prepared before the
  // tracker runs, and the result tuple is built after it. A frame or time stamp that cannot be
  // converted thus fails before the history is changed.
  py::object process(const py::handle& frame, const py::object& timeStamp) {
    const PictureView view = viewPicture(frame, "frame", Channels::kColour);
    const bool clock = timeStamp.is_none();
    // The 0.0 is a mere placeholder, since the clock branch calls the overload without a stamp. An
    // explicit time_stamp of 0.0 is not None and does reach the tracker.
    const double stamp = clock ? 0.0 : timeStamp.cast<double>();
    OutputPicture picture = newPicture(view.mat.size(), 3);
    // The lambda returns by value, so the regions are copied inside the locked call. They then
    // belong to this frame even if another thread processes the next one before the tuple is
    // built.
    const std::vector<trailsense::MotionRegion> regions = unlocked(lock_, [&] {
      if (clock) {
        tracker_.processMotionFrame(view.mat, picture.mat, diffThreshold_);
      } else {
        tracker_.processMotionFrame(view.mat, picture.mat, diffThreshold_, stamp);
      }
      return tracker_.regions();
    });
    py::list components;
    // Entry 0 is the whole image and is left out here; its direction goes into the result
    // separately. Three entries give a list of two components, a single entry gives an empty list.
    for (std::size_t i = 1; i < regions.size(); ++i) components.append(regionTuple(regions[i]));
    return motionType()(finish(picture), regions.front().direction, components);
  }

  // Takes a pointer to one of the tracker's const getters, so the history, mask and orientation
  // properties share the same locking and the same None for an empty image.
  py::object image(const cv::Mat& (trailsense::MotionTracker::*which)() const) {
    const std::lock_guard<std::mutex> guard(lock_);
    // A reference into the tracker, not a copy. The guard must last until toArray has returned, as
    // a process() call on another thread could otherwise write to the image meanwhile.
    const cv::Mat& image = (tracker_.*which)();
    if (image.empty()) return py::none();
    return toArray(image);
  }
  py::object wholeImage() {
    const std::lock_guard<std::mutex> guard(lock_);
    // front() on an empty vector is undefined, so the state before the first frame is answered
    // with None.
    if (tracker_.regions().empty()) return py::none();
    return regionTuple(tracker_.regions().front());
  }
  int diffThreshold() const { return diffThreshold_; }

 private:
  // Guards tracker_, the only member that changes after construction.
  std::mutex lock_;
  trailsense::MotionTracker tracker_;
  // Fixed at construction, which is why diffThreshold() reads it without the lock. Another
  // threshold takes a new tracker, with a new history.
  const int diffThreshold_;
};

}  // namespace

// The two tuple types are published as the same objects process() uses, so callers can test
// results against them.
void bindTracker(py::module_& m) {
  m.attr("Motion") = motionType();
  m.attr("MotionRegion") = regionType();
  py::class_<MotionTracker>(m, "MotionTracker", R"(The motion-template tracker of one video stream.

Each frame (uint8, (H, W, 3), blue-green-red) is turned grey and differenced
against the grey frame of three calls earlier; what moved is stamped into a
motion history of one second, whose gradient gives the direction of the
recent motion, and the motion is segmented into regions. A change of frame
size starts the history afresh.

process() returns Motion(picture, direction, regions):
  picture: uint8 (H, W, 3), what the tracker's window shows: the history in
    blue, a white circle and line for the whole image and a red circle and
    line per large region;
  direction: the whole image's global motion direction, degrees 0 .. 360 in
    image coordinates (0 points right, 90 down);
  regions: the motion components whose width + height reaches 100 pixels,
    each MotionRegion(rect=(x, y, width, height), direction, moving_pixels,
    drawn), drawn being whether enough of it moved for its marks.)")
      .def(py::init<int>(), py::arg("diff_threshold") = trailsense::kDiffThreshold,
           "diff_threshold: a pixel moves when its grey difference (0 .. 255) is strictly greater.")
      .def("process", &MotionTracker::process, py::arg("frame"), py::arg("time_stamp") = py::none(),
           "One frame; time_stamp in seconds, growing from call to call (None: seconds since the\n"
           "process started, as the program stamps its frames).")
      .def_property_readonly("diff_threshold", &MotionTracker::diffThreshold)
      .def_property_readonly("whole_image", &MotionTracker::wholeImage,
                             "The whole image's MotionRegion of the latest call (None before the first).")
      .def_property_readonly(
          "motion_history",
          [](MotionTracker& t) { return t.image(&trailsense::MotionTracker::motionHistory); },
          "float32 (H, W): time stamp of each pixel's latest motion within the last second, else 0.")
      .def_property_readonly(
          "gradient_mask", [](MotionTracker& t) { return t.image(&trailsense::MotionTracker::gradientMask); },
          "uint8 (H, W): 1 where the history's gradient is valid, else 0.")
      .def_property_readonly(
          "gradient_orientation",
          [](MotionTracker& t) { return t.image(&trailsense::MotionTracker::gradientOrientation); },
          "float32 (H, W): the gradient's orientation, degrees 0 .. 360 (0 where not valid).");
}

}  // namespace visionsuite
