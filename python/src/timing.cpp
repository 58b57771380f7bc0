// The C++ side of the module's overhead benchmark (bench/python): the same
// work as the module's calls, run from C++ on the same frames in the same
// process, timed call by call. Not part of the documented interface.

#include "arrays.hpp"
#include "bindings.hpp"

#include "background/avg_background.hpp"
#include "scenelearn/frame_path.hpp"

#include <pybind11/stl.h>

#include <chrono>
#include <vector>

namespace visionsuite {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<cv::Mat> framesOf(const py::list& frames, std::vector<PictureView>& views) {
  std::vector<cv::Mat> mats;
  for (const py::handle& frame : frames) {
    views.push_back(viewPicture(frame, "frames", Channels::kColour));
    mats.push_back(views.back().mat);
  }
  return mats;
}

// Seconds of each FramePath::process call from the end frame on, the
// workbench's defaults otherwise; frames played in order.
std::vector<double> framePathSeconds(const py::list& frames) {
  std::vector<PictureView> views;
  const std::vector<cv::Mat> mats = framesOf(frames, views);
  return withoutGil([&] {
    const scenelearn::WorkbenchSettings settings;
    scenelearn::FramePath path(settings);
    std::vector<double> seconds;
    for (int i = 0; i < static_cast<int>(mats.size()); ++i) {
      const Clock::time_point start = Clock::now();
      path.process(mats[i], i);
      if (i >= settings.endCapture) seconds.push_back(secondsSince(start));
    }
    return seconds;
  });
}

// Seconds of each AvgBackground::foreground call on frames[learn:], after
// learning frames[:learn]; one mask reused, as a C++ caller keeps it.
std::vector<double> averageForegroundSeconds(const py::list& frames, int learn) {
  std::vector<PictureView> views;
  const std::vector<cv::Mat> mats = framesOf(frames, views);
  if (learn < 1 || learn >= static_cast<int>(mats.size())) throw py::value_error("learn: 1 .. len(frames) - 1");
  return withoutGil([&] {
    background::AvgBackground model;
    model.allocate(mats[0]);
    for (int i = 0; i < learn; ++i) model.learnFrame(mats[i]);
    model.finishLearning();
    cv::Mat mask;
    std::vector<double> seconds;
    for (std::size_t i = learn; i < mats.size(); ++i) {
      const Clock::time_point start = Clock::now();
      model.foreground(mats[i], mask);
      seconds.push_back(secondsSince(start));
    }
    return seconds;
  });
}

}  // namespace

void bindTiming(py::module_& m) {
  py::module_ timing = m.def_submodule("_timing", "The C++ calls timed in C++, for the overhead benchmark.");
  timing.def("frame_path_seconds", &framePathSeconds, py::arg("frames"));
  timing.def("average_foreground_seconds", &averageForegroundSeconds, py::arg("frames"), py::arg("learn"));
}

}  // namespace visionsuite
