#pragma once
// numpy arrays as the library's images, and back.
//
// Pictures come in as numpy uint8 arrays of shape (H, W) (grey, masks) or
// (H, W, 3) (colour, blue-green-red as the library's own Python module
// keeps them). An array whose rows are evenly spaced and whose pixels lie
// side by side in a row is used in place, whatever its row stride (a slice
// of a larger picture, say); any other layout (a step along the columns, a
// reversed axis, channels apart) is copied once into a compact array. The
// checks raise TypeError for what is not a uint8 numpy array and ValueError
// for a shape, a channel count or a size that does not fit, with the
// argument's name in the message. They run with the interpreter lock held,
// before any work starts.
//
// Results go out as new numpy arrays that own their pixels.

#include <opencv2/core.hpp>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

namespace visionsuite {

namespace py = pybind11;

// What a picture argument must be.
enum class Channels { kGrey, kColour, kGreyOrColour };

// A picture argument seen as a cv::Mat. The Mat points into `array` (the
// caller's array, or the compact copy made of it), which the view keeps
// alive: hold the view for as long as the Mat is used, and let it go only
// with the interpreter lock held (declare it before any
// py::gil_scoped_release).
struct PictureView {
  py::array array;
  cv::Mat mat;
};

// Checks `object` (the argument called `name`) and views it.
PictureView viewPicture(const py::handle& object, const char* name, Channels channels);

// Raises ValueError unless `view` has `size`, saying what `what` expects
// (e.g. "the model learned 640 x 480 frames").
void requireSize(const PictureView& view, const char* name, cv::Size size, const std::string& what);

// "W x H".
std::string sizeText(cv::Size size);

// A new numpy array holding a copy of `image` (8-bit or 32-bit float, 1 or
// 3 channels): shape (H, W) for one channel, (H, W, 3) for three.
py::array toArray(const cv::Mat& image);

// A new uint8 numpy array of shape (H, W) or (H, W, channels), and a Mat
// that writes into its pixels, for results a call writes directly.
struct OutputPicture {
  py::array array;
  cv::Mat mat;
};
OutputPicture newPicture(cv::Size size, int channels);

// The array of `out` once the call has written `out.mat`: the same pixels
// when the call wrote in place, else a copy of what it made instead.
py::array finish(OutputPicture& out);

// A rectangle as Python sees it: (x, y, width, height).
py::tuple rectTuple(const cv::Rect& rect);
// A rectangle argument: any sequence of four integers.
cv::Rect rectArgument(const py::handle& object, const char* name);

}  // namespace visionsuite
