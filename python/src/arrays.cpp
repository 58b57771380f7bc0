/*
 * Turns numpy arrays into cv::Mat views and results back into numpy arrays, with the argument
 * checks the bindings share. An input passes tests of dtype, channel count, emptiness and memory
 * layout before a Mat is laid over its pixels or over a compact copy. For output, newPicture()
 * hands out an array with a Mat on it, the caller writes through the Mat, and finish() gives back
 * the array; toArray() copies a Mat that has no array behind it.
 */
#include "arrays.hpp"

#include <pybind11/stl.h>

#include <cstring>
#include <sstream>

namespace visionsuite {
namespace {

std::string shapeText(const py::array& array) {
  std::ostringstream text;
  text << '(';
  for (py::ssize_t i = 0; i < array.ndim(); ++i) text << (i ? ", " : "") << array.shape(i);
  // A one-dimensional shape gets a trailing comma, as Python prints it: (5,).
  text << (array.ndim() == 1 ? ",)" : ")");
  return text.str();
}

const char* expectedShape(Channels channels) {
  switch (channels) {
    case Channels::kGrey:
      return "(H, W)";
    case Channels::kColour:
      return "(H, W, 3) in blue-green-red order";
    case Channels::kGreyOrColour:
      break;
  }
  return "(H, W) or (H, W, 3)";
}

// The channel count of a picture of this shape, or 0 when it is none.
int channelsOf(const py::array& array, Channels wanted) {
  // Stays 0 for other shapes, such as (H,) or (480, 640, 4).
  int channels = 0;
  if (array.ndim() == 2) channels = 1;
  // (H, W, 1), as some of the library's Python calls return masks, is grey.
  if (array.ndim() == 3 && (array.shape(2) == 1 || array.shape(2) == 3)) channels = static_cast<int>(array.shape(2));
  if (channels == 1 && wanted == Channels::kColour) return 0;
  if (channels == 3 && wanted == Channels::kGrey) return 0;
  return channels;
}

// Whether the Mat can point into the array as it is: pixels of a row side
// by side, channels of a pixel side by side, rows a non-negative step apart.
bool viewable(const py::array& array, int channels) {
  // A 10 x 10 colour crop of a 640 wide picture has strides (1920, 3, 1) and rowBytes 30, so it
  // passes; taking every second column gives a pixel stride of 6, which fails.
  const py::ssize_t rowBytes = array.shape(1) * channels;
  if (array.ndim() == 3 && array.strides(2) != 1 && array.shape(2) > 1) return false;
  if (array.strides(1) != channels && array.shape(1) > 1) return false;
  // A single row has no next row to reach, so its row stride does not matter. With more rows the
  // comparison also turns down zero and negative strides.
  return array.shape(0) == 1 || array.strides(0) >= rowBytes;
}

}  // namespace

std::string sizeText(cv::Size size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

PictureView viewPicture(const py::handle& object, const char* name, Channels wanted) {
  if (!py::isinstance<py::array>(object)) {
    throw py::type_error(std::string(name) + ": expected a numpy array of dtype uint8, got " +
                         std::string(py::str(py::type::handle_of(object).attr("__name__"))));
  }
  py::array array = py::reinterpret_borrow<py::array>(object);
  const py::dtype dtype = array.dtype();
  // Kind and size together mean uint8: a bool array is also one byte per element, but its kind is
  // 'b' and it is refused.
  if (dtype.kind() != 'u' || dtype.itemsize() != 1) {
    throw py::type_error(std::string(name) + ": expected dtype uint8, got " + std::string(py::str(static_cast<const py::handle&>(dtype))));
  }
  const int channels = channelsOf(array, wanted);
  if (channels == 0) {
    throw py::value_error(std::string(name) + ": expected shape " + expectedShape(wanted) + ", got " +
                          shapeText(array));
  }
  if (array.shape(0) == 0 || array.shape(1) == 0) {
    throw py::value_error(std::string(name) + ": the picture is empty, shape " + shapeText(array));
  }
  // From here array may be the compact copy, so shape, strides and data are read for the Mat after
  // this line.
  if (!viewable(array, channels)) array = py::array::ensure(array, py::array::c_style);
  const int rows = static_cast<int>(array.shape(0));
  const int cols = static_cast<int>(array.shape(1));
  // numpy may report any stride for a single row, so the packed width is used there.
  const std::size_t step = rows == 1 ? static_cast<std::size_t>(cols) * channels
                                     : static_cast<std::size_t>(array.strides(0));
  // The library never writes through these views; its Mat has no const form.
  cv::Mat mat(rows, cols, CV_8UC(channels), const_cast<void*>(array.data()), step);
  return {std::move(array), mat};
}

void requireSize(const PictureView& view, const char* name, cv::Size size, const std::string& what) {
  if (view.mat.size() == size) return;
  throw py::value_error(std::string(name) + ": the picture is " + sizeText(view.mat.size()) + " but " + what + " " +
                        sizeText(size));
}

py::array toArray(const cv::Mat& image) {
  CV_Assert(image.depth() == CV_8U || image.depth() == CV_32F);
  std::vector<py::ssize_t> shape{image.rows, image.cols};
  if (image.channels() > 1) shape.push_back(image.channels());
  py::array array = image.depth() == CV_8U ? py::array(py::dtype::of<std::uint8_t>(), shape)
                                           : py::array(py::dtype::of<float>(), shape);
  const std::size_t rowBytes = image.cols * image.elemSize();
  auto* out = static_cast<unsigned char*>(array.mutable_data());
  if (image.isContinuous()) {
    std::memcpy(out, image.data, rowBytes * image.rows);
  } else {
    // Source rows may have padding between them, but the new array is packed: its row y starts at
    // rowBytes * y.
    for (int y = 0; y < image.rows; ++y) std::memcpy(out + rowBytes * y, image.ptr(y), rowBytes);
  }
  return array;
}

// The pixels start uninitialised, so the call has to write all of them.
OutputPicture newPicture(cv::Size size, int channels) {
  std::vector<py::ssize_t> shape{size.height, size.width};
  if (channels > 1) shape.push_back(channels);
  py::array array(py::dtype::of<std::uint8_t>(), shape);
  cv::Mat mat(size, CV_8UC(channels), array.mutable_data());
  return {std::move(array), mat};
}

py::array finish(OutputPicture& out) {
  // OpenCV functions keep an output Mat's buffer when size and type already match and allocate
  // another otherwise; comparing the pointers tells which happened.
  if (out.mat.data == static_cast<const uchar*>(out.array.data())) return out.array;
  return toArray(out.mat);
}

py::tuple rectTuple(const cv::Rect& rect) { return py::make_tuple(rect.x, rect.y, rect.width, rect.height); }

cv::Rect rectArgument(const py::handle& object, const char* name) {
  try {
    const auto values = object.cast<std::vector<int>>();
    // Any other length falls through to the same TypeError as values that do not convert.
    if (values.size() == 4) return {values[0], values[1], values[2], values[3]};
  } catch (const py::cast_error&) {
  }
  throw py::type_error(std::string(name) + ": expected (x, y, width, height), four integers");
}

}  // namespace visionsuite
