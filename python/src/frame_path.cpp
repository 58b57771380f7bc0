// The workbench's frame path: a frame in, the four masks out, exactly as
// the workbench computes what it shows.

#include "arrays.hpp"
#include "bindings.hpp"

#include "scenelearn/frame_path.hpp"
#include "scenelearn/settings.hpp"

#include <opencv2/core/utility.hpp>
#include <pybind11/stl.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace visionsuite {
namespace {

using scenelearn::ChannelValues;
using scenelearn::FrameVisit;

FrameVisit visitArgument(const std::string& visit) {
  if (visit == "learnable") return FrameVisit::kLearnable;
  if (visit == "held") return FrameVisit::kHeld;
  if (visit == "repeated") return FrameVisit::kRepeated;
  throw py::value_error("visit: expected \"learnable\", \"held\" or \"repeated\", got \"" + visit + "\"");
}

class FramePath {
 public:
  explicit FramePath(const scenelearn::WorkbenchSettings& settings) : path_(settings) {}
  // Destroyed with the interpreter lock held, as every Python object is.
  ~FramePath() {
    path_.release();
    Py_XDECREF(heldBlock_);
    Py_XDECREF(spareBlock_);
  }
  FramePath(const FramePath&) = delete;
  FramePath& operator=(const FramePath&) = delete;

  // The masks of the visit; raw masks 255 and cleaned ones 0 before the
  // end frame, as the workbench shows them.
  py::object process(const py::handle& frame, const std::string& visitName) {
    const FrameVisit visit = visitArgument(visitName);
    const PictureView view = viewPicture(frame, "frame", Channels::kColour);
    // The four masks in one new array, handed out as views of its planes.
    const cv::Size size = view.mat.size();
    py::array block = newBlock(size);
    auto* pixels = static_cast<uchar*>(block.mutable_data());
    // The path will point into the new array: from the swap below it is
    // kept alive by heldBlock_ (the reference taken here) while the path
    // points into it, and the array of the visit before becomes the spare
    // once the interpreter lock is back.
    PyObject* mine = block.inc_ref().ptr();
    PyObject* previous = nullptr;
    try {
      unlocked(lock_, [&] {
        const bool repeated = visit == FrameVisit::kRepeated;
        if (repeated && frameNumber_ < 0) {
          throw std::runtime_error("visit \"repeated\" needs a frame processed before it");
        }
        if (frameNumber_ >= 0) requireSize(view, "frame", size_, "the path was set up for");
        const int number = repeated ? frameNumber_ : frameNumber_ + 1;
        {
          const std::lock_guard<std::mutex> blocks(blocksLock_);
          previous = heldBlock_;
          heldBlock_ = mine;
          mine = nullptr;
        }
        writeInto(pixels, size, number >= path_.settings().endCapture);
        path_.process(view.mat, number, visit);
        frameNumber_ = number;
        size_ = size;
        // Masks the visit did not write into the new array are copied there.
        for (int i = 0; i < 4; ++i) {
          const cv::Mat plane = planeOf(pixels, size, i);
          if (maskOf(i).data != plane.data) maskOf(i).copyTo(plane);
        }
      });
    } catch (...) {
      // Refused before the swap: the new array is let go. After it (the
      // library failing mid-visit) the array before is kept, leaked rather
      // than freed under a mask that may still point into it.
      Py_XDECREF(mine);
      throw;
    }
    keepSpare(previous);
    py::sequence views = block;
    return masksType()(views[0], views[1], views[2], views[3]);
  }

  int frameNumber() {
    const std::lock_guard<std::mutex> guard(lock_);
    return frameNumber_;
  }
  py::object yuvImage() {
    const std::lock_guard<std::mutex> guard(lock_);
    if (frameNumber_ < 0) return py::none();
    return toArray(path_.images().yuvImage);
  }
  scenelearn::WorkbenchSettings settings() {
    const std::lock_guard<std::mutex> guard(lock_);
    return path_.settings();
  }
  void setScaleHigh(float scale) {
    unlocked(lock_, [&] { path_.setScaleHigh(scale); });
  }
  void setScaleLow(float scale) {
    unlocked(lock_, [&] { path_.setScaleLow(scale); });
  }
  void setHighSide(const ChannelValues& side) {
    unlocked(lock_, [&] { path_.setHighSide(side); });
  }
  void setLowSide(const ChannelValues& side) {
    unlocked(lock_, [&] { path_.setLowSide(side); });
  }

  // Made once, at import, and kept to the end of the process (never
  // destroyed after the interpreter).
  static const py::object& masksType() {
    static const py::object* type =
        new py::object(namedTuple("FrameMasks", "average average_cleaned codebook codebook_cleaned"));
    return *type;
  }

 private:
  // The array for a visit's masks: one this object holds when nothing else
  // holds it any more (the caller has let go of those masks and their
  // views): the latest visit's, else the spare; else a new one. So a loop
  // that drops each frame's masks before the next writes them into the
  // same pixels every time, as the path itself does.
  py::array newBlock(cv::Size size) {
    const std::lock_guard<std::mutex> blocks(blocksLock_);
    const auto fits = [&](PyObject* block) {
      if (block == nullptr || Py_REFCNT(block) != 1) return false;
      const auto array = py::reinterpret_borrow<py::array>(block);
      return array.shape(1) == size.height && array.shape(2) == size.width;
    };
    if (fits(heldBlock_)) return py::reinterpret_borrow<py::array>(heldBlock_);
    if (fits(spareBlock_)) {
      PyObject* spare = spareBlock_;
      spareBlock_ = nullptr;
      return py::reinterpret_steal<py::array>(spare);
    }
    return py::array(py::dtype::of<std::uint8_t>(), std::vector<py::ssize_t>{4, size.height, size.width});
  }

  // The array of the visit before, which the path no longer points into,
  // kept as the next visit's spare (unless it is the latest visit's again).
  void keepSpare(PyObject* block) {
    const std::lock_guard<std::mutex> blocks(blocksLock_);
    if (block == heldBlock_) {
      Py_XDECREF(block);
      return;
    }
    Py_XDECREF(spareBlock_);
    spareBlock_ = block;
  }

  static cv::Mat planeOf(uchar* pixels, cv::Size size, int i) {
    return cv::Mat(size, CV_8UC1, pixels + static_cast<std::size_t>(i) * size.area());
  }

  // For a visit that segments (every mask is then written whole), points
  // the path's masks at the planes of `pixels`, which the visit writes in
  // place. Other visits write no mask: the path keeps its own, and they are
  // copied. So a mask the caller has and changes never reaches a later one.
  void writeInto(uchar* pixels, cv::Size size, bool segments) {
    if (!segments || !path_.isSetUp()) return;
    for (int i = 0; i < 4; ++i) maskOf(i) = planeOf(pixels, size, i);
  }

  cv::Mat& maskOf(int i) {
    scenelearn::FrameImages& images = path_.images();
    cv::Mat* masks[] = {&images.maskAvg, &images.maskAvgClean, &images.maskCodeBook, &images.maskCodeBookClean};
    return *masks[i];
  }

  std::mutex lock_;
  scenelearn::FramePath path_;
  int frameNumber_ = -1;  // of the latest visit; -1 before the first
  cv::Size size_;
  // The array of the latest visit, whose planes the path's masks point
  // into (a reference of its own; null before the first visit).
  PyObject* heldBlock_ = nullptr;
  PyObject* spareBlock_ = nullptr;  // the array of the visit before that, with a reference of its own
  // Guards the two pointers, which a thread starting a visit reads while
  // another runs one; held only for the moment of a look or a swap.
  std::mutex blocksLock_;
};

scenelearn::WorkbenchSettings settingsOf(int startCapture, int endCapture, float scaleHigh, float scaleLow,
                                         const ChannelValues& highSide, const ChannelValues& lowSide,
                                         const ChannelValues& learnBounds) {
  if (startCapture < 0 || endCapture < 0) throw py::value_error("start_capture and end_capture must be 0 or more");
  for (int bound : learnBounds) {
    if (bound < 0 || bound > 255) {
      throw py::value_error("learn_bounds: every bound must lie in 0 .. 255, got " + std::to_string(bound));
    }
  }
  scenelearn::WorkbenchSettings settings;
  settings.startCapture = startCapture;
  settings.endCapture = endCapture;
  settings.fromCamera = false;
  settings.scaleHigh = scaleHigh;
  settings.scaleLow = scaleLow;
  settings.highSide = highSide;
  settings.lowSide = lowSide;
  settings.learnBounds = learnBounds;
  return settings;
}

}  // namespace

void bindFramePath(py::module_& m) {
  m.attr("FrameMasks") = FramePath::masksType();
  const scenelearn::WorkbenchSettings d;
  py::class_<FramePath>(m, "FramePath", R"(The workbench's frame path: a frame in, the four masks out.

Frames come in order, numbered from 0, all of one size (uint8, (H, W, 3),
blue-green-red). Frame 0 sets up both models; every frame is converted to
luma/chroma; frames start_capture <= n < end_capture are learned by the
average model (colour) and the codebooks (luma/chroma); on frame end_capture
learning is finished and the average model's bounds are set from the
factors; from it on both models segment and each raw mask is cleaned.
process() returns FrameMasks(average, average_cleaned, codebook,
codebook_cleaned), uint8 (H, W) each, exactly what the workbench shows: the
raw masks are 255 and the cleaned ones 0 until the end frame. They are the
planes of one (4, H, W) array of their own, which later visits leave alone.)")
      .def(py::init([](int startCapture, int endCapture, float scaleHigh, float scaleLow,
                       const ChannelValues& highSide, const ChannelValues& lowSide, const ChannelValues& learnBounds) {
             return new FramePath(
                 settingsOf(startCapture, endCapture, scaleHigh, scaleLow, highSide, lowSide, learnBounds));
           }),
           py::kw_only(), py::arg("start_capture") = d.startCapture, py::arg("end_capture") = d.endCapture,
           py::arg("scale_high") = d.scaleHigh, py::arg("scale_low") = d.scaleLow, py::arg("high_side") = d.highSide,
           py::arg("low_side") = d.lowSide, py::arg("learn_bounds") = d.learnBounds,
           "The workbench's numbers: the learning window (frame numbers from 0), the average model's\n"
           "factors, the codebooks' sides per channel (grey levels) and their learning bounds (0 .. 255).")
      .def("process", &FramePath::process, py::arg("frame"), py::arg("visit") = "learnable",
           R"(One visit of a frame; returns its FrameMasks.

visit: "learnable" (a new frame, learned inside the window), "held" (a new
frame the workbench holds while paused: numbered, not learned) or
"repeated" (the latest frame again: converted and segmented only).)")
      .def_property_readonly("frame_number", &FramePath::frameNumber,
                             "Number of the latest frame visited (from 0), -1 before the first.")
      .def_property_readonly("yuv_image", &FramePath::yuvImage,
                             "The latest frame in luma/chroma, uint8 (H, W, 3); None before the first.")
      .def_property_readonly("start_capture", [](FramePath& p) { return p.settings().startCapture; })
      .def_property_readonly("end_capture", [](FramePath& p) { return p.settings().endCapture; })
      .def_property("scale_high", [](FramePath& p) { return p.settings().scaleHigh; }, &FramePath::setScaleHigh,
                    "The average model's high factor; a change applies at once once set up.")
      .def_property("scale_low", [](FramePath& p) { return p.settings().scaleLow; }, &FramePath::setScaleLow,
                    "The average model's low factor; a change applies at once once set up.")
      .def_property("high_side", [](FramePath& p) { return p.settings().highSide; }, &FramePath::setHighSide,
                    "The codebooks' high side per channel; used from the next frame on.")
      .def_property("low_side", [](FramePath& p) { return p.settings().lowSide; }, &FramePath::setLowSide,
                    "The codebooks' low side per channel; used from the next frame on.")
      .def_property_readonly("learn_bounds", [](FramePath& p) { return p.settings().learnBounds; });
}

}  // namespace visionsuite
