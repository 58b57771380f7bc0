// The picture tools' steps: the hue-saturation histogram and its back
// projection, the region blend, and the face finder.

#include "arrays.hpp"
#include "bindings.hpp"

#include "huepatch/hue_histogram.hpp"
#include "huepatch/hue_patch.hpp"
#include "huepatch/patch_projection.hpp"
#include "overlaymix/region_blend.hpp"
#include "visagefind/face_detection.hpp"

#include <pybind11/stl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace visionsuite {
namespace {

// The factor the tool normalises its histograms to in patch mode.
constexpr double kPatchNormFactor = 1.0;

// ---- histograms and back projection

// A histogram argument: float32 of shape (16, 16), used in place when
// compact, else copied.
cv::Mat histogramArgument(const py::handle& object, const char* name) {
  // Only a real numpy array is taken: a nested list is refused, not converted. A wrong kind of
  // object or dtype is a TypeError, a wrong shape a ValueError.
  if (!py::isinstance<py::array>(object)) {
    throw py::type_error(std::string(name) + ": expected a numpy array of dtype float32");
  }
  auto array = py::reinterpret_borrow<py::array>(object);
  // Kind and item size are tested together, so a float64 array (kind f, 8 bytes) is refused, not
  // silently narrowed, and so is a 4-byte integer one.
  if (array.dtype().kind() != 'f' || array.dtype().itemsize() != 4) {
    throw py::type_error(std::string(name) + ": expected dtype float32, got " + std::string(py::str(static_cast<py::object>(array.dtype()))));
  }
  // The number of dimensions is tested first: for a one-dimensional array the test stops there,
  // and shape(1), which it does not have, is never asked for.
  if (array.ndim() != 2 || array.shape(0) != huepatch::kHueBins || array.shape(1) != huepatch::kSatBins) {
    throw py::value_error(std::string(name) + ": expected shape (16, 16): hue bins by saturation bins");
  }
  // Copied into a Mat of its own: a histogram is 1 KB, and the calls keep
  // no view past their return.
  cv::Mat hist(huepatch::kHueBins, huepatch::kSatBins, CV_32F);
  // The view goes through the array's strides, so a transposed or sliced histogram reads
  // correctly. It checks no index; the shape test above is what keeps h and s inside the array.
  auto values = array.unchecked<float, 2>();
  for (int h = 0; h < huepatch::kHueBins; ++h) {
    for (int s = 0; s < huepatch::kSatBins; ++s) hist.at<float>(h, s) = values(h, s);
  }
  return hist;
}

py::array hueSatHistogram(const py::handle& picture, const py::object& factor) {
  const PictureView view = viewPicture(picture, "picture", Channels::kColour);
  // Only None asks for raw counts. A factor of 0 counts as given and goes on to
  // normalizeHistogram.
  const bool normalise = !factor.is_none();
  // Read from the Python object here, while the interpreter lock is still held; the work below may
  // use only the plain double.
  const double by = normalise ? factor.cast<double>() : 0.0;
  const cv::Mat hist = withoutGil([&] {
    cv::Mat counts = huepatch::hueSatHistogram(huepatch::hueSatPlanes(view.mat));
    if (normalise) huepatch::normalizeHistogram(counts, by);
    return counts;
  });
  return toArray(hist);
}

py::array normalizeHistogram(const py::handle& hist, double factor) {
  // The library call scales its argument in place, so it gets this copy and the caller's array
  // keeps its values.
  cv::Mat copy = histogramArgument(hist, "hist");
  huepatch::normalizeHistogram(copy, factor);
  return toArray(copy);
}

py::array histogramPicture(const py::handle& hist) {
  return toArray(huepatch::histogramPicture(histogramArgument(hist, "hist")));
}

py::array backProject(const py::handle& picture, const py::handle& hist) {
  // Both arguments are turned into matrices before the interpreter lock is given up, and the array
  // is made after it is back; only the projection itself runs without it.
  const cv::Mat model = histogramArgument(hist, "hist");
  const PictureView view = viewPicture(picture, "picture", Channels::kColour);
  // The picture goes through the same hueSatPlanes as in hueSatHistogram, so a histogram made
  // there and the pixels looked up here share one hue and saturation scale.
  const cv::Mat result =
      withoutGil([&] { return huepatch::backProjectPixels(huepatch::hueSatPlanes(view.mat), model); });
  return toArray(result);
}

py::array backProjectPatches(const py::handle& picture, const py::handle& hist, int method,
                             const std::pair<int, int>& patch, double factor) {
  const cv::Mat model = histogramArgument(hist, "hist");
  const PictureView view = viewPicture(picture, "picture", Channels::kColour);
  // The method comes from Python as any integer, so it is tested here, before the long part
  // starts.
  if (!huepatch::isCompareMethod(method)) {
    throw py::value_error("method: expected 0 (correlation), 1 (chi-square), 2 (intersection) or 3 (Bhattacharyya), got " +
                          std::to_string(method));
  }
  // The patch is (width, height), the reverse of numpy's shape order. For an array of shape (480,
  // 640, 3), cols is 640 and rows 480: patch (640, 480) just fits, while (480, 640) is refused
  // because its height of 640 exceeds 480.
  const cv::Size size(patch.first, patch.second);
  if (size.width <= 0 || size.height <= 0 || size.width > view.mat.cols || size.height > view.mat.rows) {
    throw py::value_error("patch: (width, height) must be positive and no larger than the picture (" +
                          sizeText(view.mat.size()) + "), got " + sizeText(size));
  }
  // Written as a negation so that NaN is refused too: every comparison with NaN is false, and
  // factor <= 0 would let it through.
  if (!(factor > 0)) throw py::value_error("factor: must be greater than 0");
  const cv::Mat result = withoutGil([&] {
    cv::Mat values;
    huepatch::backProjectPatches(huepatch::hueSatPlanes(view.mat), size, model, method, factor, values);
    return values;
  });
  return toArray(result);
}

// ---- the region blend

py::tuple blendRegion(const py::handle& first, const py::handle& second, const py::handle& rect, double alpha,
                      double beta) {
  const PictureView one = viewPicture(first, "first", Channels::kColour);
  const PictureView two = viewPicture(second, "second", Channels::kColour);
  const cv::Rect region = rectArgument(rect, "rect");
  // The result takes the size of the first picture. The second may have another size, as no check
  // here compares the two.
  OutputPicture out = newPicture(one.mat.size(), 3);
  const cv::Rect changed = withoutGil([&] {
    // The whole first picture is copied before the blend, which works in place on the copy. Pixels
    // outside the region therefore keep the first picture's values, and the caller's array is not
    // written.
    one.mat.copyTo(out.mat);
    return overlaymix::blendRegion(out.mat, two.mat, region, alpha, beta);
  });
  return py::make_tuple(finish(out), rectTuple(changed));
}

// ---- faces

const py::object& circleType() {
  // Made on the first call and deliberately never freed, since a static object's destructor could
  // run after the interpreter has ended. Every later call returns this same type.
  static const py::object* type = new py::object(namedTuple("FaceCircle", "centre radius"));
  return *type;
}

// Holds one loaded detector for its whole life. The constructor either loads it or throws, so find
// and mark use it without a null test, and both take the lock around the detector.
class FaceFinder {
 public:
  explicit FaceFinder(const py::object& folders) {
    std::vector<std::string> places = visagefind::cascadeFolders();
    // A single string is tested for first and becomes a list of one folder, because the cast to a
    // vector of strings does not accept a str. None keeps the default folders; an empty list
    // replaces them with no folder at all.
    if (py::isinstance<py::str>(folders)) {
      places = {folders.cast<std::string>()};
    } else if (!folders.is_none()) {
      places = folders.cast<std::vector<std::string>>();
    }
    std::vector<std::string> looked;
    cascade_ = visagefind::loadFaceCascadeFrom(places, &looked);
    // Throwing from the constructor means Python never gets a finder without a detector. The lines
    // gathered in looked serve only this message.
    if (!cascade_) {
      std::string message = std::string("no sound ") + visagefind::kFaceCascadeFile + " found; looked at:";
      for (const std::string& line : looked) message += "\n  " + line;
      throw py::value_error(message);
    }
  }

  py::list find(const py::handle& picture) {
    const PictureView view = viewPicture(picture, "picture", Channels::kColour);
    // The detector's results are plain C++ values, collected without the interpreter lock; the
    // Python list is built from them once unlocked has returned and the lock is held again.
    const std::vector<visagefind::FaceCircle> circles =
        unlocked(lock_, [&] { return visagefind::findFaces(view.mat, *cascade_); });
    py::list result;
    for (const visagefind::FaceCircle& c : circles) {
      // The centre is packed into a tuple of its own because the type has two fields: a face at x
      // 120, y 80 with radius 40 becomes FaceCircle((120, 80), 40). Three separate numbers would
      // be a TypeError.
      result.append(circleType()(py::make_tuple(c.centre.x, c.centre.y), c.radius));
    }
    return result;
  }

  py::array mark(const py::handle& picture) {
    const PictureView view = viewPicture(picture, "picture", Channels::kColour);
    // The output array is made before the interpreter lock is given up. The circles are drawn on
    // this copy, so the caller's picture stays as it was.
    OutputPicture out = newPicture(view.mat.size(), 3);
    unlocked(lock_, [&] {
      view.mat.copyTo(out.mat);
      visagefind::DetectAndMarkFaces(out.mat, *cascade_);
    });
    return finish(out);
  }

 private:
  std::mutex lock_;  // the library's detector is not to be used by two calls at once
  // Set once in the constructor and never replaced; not null in any finished object.
  std::unique_ptr<cv::CascadeClassifier> cascade_;
};

}  // namespace

void bindPictures(py::module_& m) {
  // Exported as plain integers, the type backProjectPatches takes for its method.
  m.attr("COMPARE_CORRELATION") = static_cast<int>(huepatch::kCorrelation);
  m.attr("COMPARE_CHI_SQUARE") = static_cast<int>(huepatch::kChiSquare);
  m.attr("COMPARE_INTERSECTION") = static_cast<int>(huepatch::kIntersection);
  m.attr("COMPARE_BHATTACHARYYA") = static_cast<int>(huepatch::kBhattacharyya);
  m.def("hue_sat_histogram", &hueSatHistogram, py::arg("picture"), py::arg("factor") = py::none(),
        R"(The 16 x 16 hue-saturation histogram of a picture (uint8, (H, W, 3), blue-green-red), float32.

Row: hue bin (hue 0 .. 179 in bins 11.25 wide); column: saturation bin
(saturation 0 .. 254 in bins 15.9375 wide; 255 is not counted). Raw pixel
counts, or normalised to sum to `factor` when one is given.)");
  m.def("normalize_histogram", &normalizeHistogram, py::arg("hist"), py::arg("factor"),
        "A copy of the histogram scaled to sum to `factor`, as the library normalises (an empty one stays empty).");
  m.def("histogram_picture", &histogramPicture, py::arg("hist"),
        "The histogram drawn as the tool shows it: uint8 (160, 160, 3), a grey 10 x 10 square per bin,\n"
        "hue left to right, saturation top to bottom, the largest bin white.");
  m.def("back_project", &backProject, py::arg("picture"), py::arg("hist"),
        "Per pixel, the histogram value of its (hue, saturation) bin, rounded and limited to 0 .. 255:\n"
        "uint8 (H, W). Pixels outside the ranges get 0.");
  // The default patch is a square of kPatchSide, so a picture smaller than that in either
  // direction is refused unless the caller names a smaller patch.
  m.def("back_project_patches", &backProjectPatches, py::arg("picture"), py::arg("hist"), py::arg("method"),
        py::arg("patch") = std::make_pair(huepatch::kPatchSide, huepatch::kPatchSide),
        py::arg("factor") = kPatchNormFactor,
        R"(Every patch's histogram compared with the model `hist`, float32 (H - ph + 1, W - pw + 1).

Value (y, x) belongs to the patch whose top-left corner is (x, y). Patch and
model histograms are normalised to `factor` (> 0) first; method is one of
COMPARE_CORRELATION (0), COMPARE_CHI_SQUARE (1), COMPARE_INTERSECTION (2),
COMPARE_BHATTACHARYYA (3); patch is (width, height) in pixels.)");
  m.def("blend_region", &blendRegion, py::arg("first"), py::arg("second"), py::arg("rect"), py::arg("alpha"),
        py::arg("beta"),
        R"(Blends rect = (x, y, width, height) of `first` with the same-sized rectangle at the top-left of
`second`: first * alpha + second * beta per channel, rounded to nearest (ties
to even) and limited to 0 .. 255. Parts outside either picture drop out.
Returns (picture, changed): a new picture, `first` with the blend, and the
rectangle of it that changed ((0, 0, 0, 0) when none did).)");
  // The very type that find builds its results from, so isinstance against the module's FaceCircle
  // holds for them.
  m.attr("FaceCircle") = circleType();
  py::class_<FaceFinder>(m, "FaceFinder", R"(Finds frontal faces with the library's Haar cascade.

The cascade haarcascade_frontalface_alt2.xml is looked for as the program
looks for it (the working folder, then the library's data folder), or in the
folder or list of folders given; a missing or unsound cascade is a
ValueError naming every place looked at. Faces are searched on a grey copy
reduced 1.3 times and equalised, and given back in picture pixels.)")
      .def(py::init<const py::object&>(), py::arg("folders") = py::none())
      .def("find", &FaceFinder::find, py::arg("picture"),
           "The faces of a picture (uint8, (H, W, 3), blue-green-red), in the detector's order, as\n"
           "FaceCircle(centre=(x, y), radius) in pixels.")
      .def("mark", &FaceFinder::mark, py::arg("picture"),
           "A copy of the picture with a blue circle, 3 pixels thick, round each face.");
}

}  // namespace visionsuite
