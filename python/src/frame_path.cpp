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

  // The masks of the visit; raw masks 255 and cleaned ones 0 before the
  // end frame, as the workbench shows them.
  py::object process(const py::handle& frame, const std::string& visitName) {
    const FrameVisit visit = visitArgument(visitName);
    const PictureView view = viewPicture(frame, "frame", Channels::kColour);
    // The four masks in one new array, handed out as views of its planes:
    // one allocation per frame instead of four.
    const cv::Size size = view.mat.size();
    py::array planes(py::dtype::of<std::uint8_t>(), std::vector<py::ssize_t>{4, size.height, size.width});
    auto* out = static_cast<uchar*>(planes.mutable_data());
    unlocked(lock_, [&] {
      const bool repeated = visit == FrameVisit::kRepeated;
      if (repeated && frameNumber_ < 0) {
        throw std::runtime_error("visit \"repeated\" needs a frame processed before it");
      }
      if (frameNumber_ >= 0) requireSize(view, "frame", size_, "the path was set up for");
      const int number = repeated ? frameNumber_ : frameNumber_ + 1;
      path_.process(view.mat, number, visit);
      frameNumber_ = number;
      size_ = size;
      // Copied under the object's lock, so that they are this visit's; side
      // by side on the library's threads.
      const scenelearn::FrameImages& images = path_.images();
      const cv::Mat* sources[] = {&images.maskAvg, &images.maskAvgClean, &images.maskCodeBook,
                                  &images.maskCodeBookClean};
      cv::parallel_for_(cv::Range(0, 4), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
          cv::Mat plane(size, CV_8UC1, out + static_cast<std::size_t>(i) * size.area());
          sources[i]->copyTo(plane);
        }
      });
    });
    py::sequence views = planes;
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
  std::mutex lock_;
  scenelearn::FramePath path_;
  int frameNumber_ = -1;  // of the latest visit; -1 before the first
  cv::Size size_;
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
raw masks are 255 and the cleaned ones 0 until the end frame.)")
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
