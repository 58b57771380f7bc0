// The scorer: the confusion counts and the benchmark's seven figures of a
// mask against a ground-truth picture.

#include "arrays.hpp"
#include "bindings.hpp"

#include "scenescore/confusion.hpp"
#include "scenescore/sequence.hpp"

#include <opencv2/core.hpp>

#include <string>

namespace visionsuite {
namespace {

using scenescore::Confusion;

// Builds the named tuple type on the first call and hands out the same object afterwards. The
// py::object is allocated with new and not deleted, so no static destructor drops a Python
// reference after the interpreter has shut down. The first call creates a Python type and
// therefore needs the GIL.
const py::object& figuresType() {
  static const py::object* type = new py::object(namedTuple(
      "Figures",
      "recall specificity false_positive_rate false_negative_rate percent_wrong precision f_measure"));
  return *type;
}

// The values are passed by position, so their order must stay that of the field names in
// figuresType(). The scenescore:: prefix is needed: an unqualified call would also find this
// function, which takes the same argument.
py::object figuresOf(const Confusion& counts) {
  const scenescore::Figures f = scenescore::figuresOf(counts);
  return figuresType()(f.recall, f.specificity, f.falsePositiveRate, f.falseNegativeRate, f.percentWrong,
                       f.precision, f.fMeasure);
}

// Works in three steps: wrap and size-check the pictures while the GIL is held, scan the truth for
// illegal values, then count. The truth sets the reference size for both the mask and the region.
// The views are locals of this function, so they outlive both stretches that run without the GIL.
Confusion scoreMask(const py::handle& truth, const py::handle& mask, const py::object& roi) {
  const PictureView truthView = viewPicture(truth, "truth", Channels::kGrey);
  const PictureView maskView = viewPicture(mask, "mask", Channels::kGrey);
  requireSize(maskView, "mask", truthView.mat.size(), "the truth is");
  PictureView roiView;
  if (!roi.is_none()) {
    roiView = viewPicture(roi, "roi", Channels::kGrey);
    requireSize(roiView, "roi", truthView.mat.size(), "the truth is");
  }
  // Written by truthValuesValid through references and read only when it returns false.
  int bad = 0;
  cv::Point where;
  // The lambda touches only OpenCV and plain C++ data, which is what allows it to run without the
  // GIL. Any Python object used in here would break that.
  const bool valid = withoutGil([&] { return scenescore::truthValuesValid(truthView.mat, bad, where); });
  if (!valid) {
    // For a pixel of value 7 in column 3 of row 2 the message starts "truth: value 7 at (x 3, y
    // 2)". The check comes before counting, so a truth picture with a bad value yields no counts
    // at all.
    throw py::value_error("truth: value " + std::to_string(bad) + " at (x " + std::to_string(where.x) + ", y " +
                          std::to_string(where.y) + ") is none of 0, 50, 85, 170, 255");
  }
  return withoutGil([&] {
    // The region as the benchmark's ROI.bmp reads: any value but 0 counts.
    cv::Mat region;
    // The comparison gives a new 8-bit mask of 0 and 255: region values 0, 1 and 128 become 0, 255
    // and 255. Without a region the Mat stays empty, and that is how assign is told that no region
    // was given.
    if (!roiView.mat.empty()) region = roiView.mat != 0;
    scenescore::TruthLabels labels;
    labels.assign(truthView.mat, region);
    Confusion counts;
    labels.score(maskView.mat, counts);
    return counts;
  });
}

// A sequence in the benchmark's layout, read as the scorer reads it.
class Sequence {
 public:
  explicit Sequence(const std::string& dir) : sequence_(dir) {}

  // The number is checked before any file is touched. Only the reading runs without the GIL;
  // toArray runs after withoutGil has returned, because it creates a Python object.
  py::array readFrame(int number) const {
    requireNumber(number);
    return toArray(withoutGil([&] { return sequence_.readFrame(number); }));
  }
  py::array readTruth(int number) const {
    requireNumber(number);
    return toArray(withoutGil([&] { return sequence_.readTruth(number); }));
  }
  // The explicit py::object around none gives both branches of the conditional a common type.
  py::object roi() const { return sequence_.roi().empty() ? py::object(py::none()) : toArray(sequence_.roi()); }
  const scenescore::Sequence& sequence() const { return sequence_; }

 private:
  // Both ends are included: with 300 pictures, 1 and 300 pass, while 0 and 301 raise a ValueError.
  void requireNumber(int number) const {
    if (number < 1 || number > sequence_.frameCount()) {
      throw py::value_error("number: pictures are numbered 1 .. " + std::to_string(sequence_.frameCount()) +
                            ", got " + std::to_string(number));
    }
  }

  // Read by readFrame and readTruth without the GIL and without a lock, so two Python threads may
  // be in it at once. Its const methods must therefore not change shared state.
  const scenescore::Sequence sequence_;
};

// The counts are bound through lambdas because they belong to the wrapped scenescore::Sequence,
// while the readers and roi are methods of the wrapper, which adds the range check and the
// conversion to arrays.
void bindSequence(py::module_& m) {
  py::class_<Sequence>(m, "Sequence", R"(A scored sequence in the change-detection benchmark's layout.

DIR/input/in000001.png (or .jpg) ..., DIR/groundtruth/gt000001.png ...,
DIR/temporalROI.txt (the first and last counted picture) and an optional
DIR/ROI.bmp, checked as scenescore checks them; a problem with the files is
a BadInput naming the file. Pictures are numbered from 1; the workbench's
frame k is picture k + 1.)")
      .def(py::init<const std::string&>(), py::arg("dir"))
      .def_property_readonly("frame_count", [](const Sequence& s) { return s.sequence().frameCount(); })
      .def_property_readonly("first_counted", [](const Sequence& s) { return s.sequence().firstCounted(); })
      .def_property_readonly("last_counted", [](const Sequence& s) { return s.sequence().lastCounted(); })
      .def("counted", [](const Sequence& s, int number) { return s.sequence().counted(number); }, py::arg("number"))
      .def_property_readonly("roi", &Sequence::roi,
                             "uint8 (H, W): 255 where a pixel counts, 0 elsewhere; None without ROI.bmp.")
      .def("read_frame", &Sequence::readFrame, py::arg("number"), "Picture `number` as uint8 (H, W, 3), blue-green-red.")
      .def("read_truth", &Sequence::readTruth, py::arg("number"),
           "Truth `number` as uint8 (H, W), its values checked.");
}

}  // namespace

void bindScoring(py::module_& m) {
  // ValueError is the base class, so Python code that catches ValueError also catches BadInput.
  py::register_exception<scenescore::BadInput>(m, "BadInput", PyExc_ValueError);
  bindSequence(m);
  // The very type that figuresOf instantiates, so isinstance(counts.figures(), Figures) holds in
  // Python.
  m.attr("Figures") = figuresType();
  py::class_<Confusion>(m, "Confusion", R"(Pixel counts of masks against their truth, summed over frames.

A positive is a mask pixel of 255 (any other value, MOG2's shadow 127 among
them, is background). Counts add up with + and +=.)")
      .def(py::init([](std::int64_t tp, std::int64_t fp, std::int64_t fn, std::int64_t tn) {
             // Filled by position: the parameters, the py::arg names below and the order in which
             // Confusion takes its values must all agree, or counts would silently change places.
             return Confusion{tp, fp, fn, tn};
           }),
           py::arg("true_positives") = 0, py::arg("false_positives") = 0, py::arg("false_negatives") = 0,
           py::arg("true_negatives") = 0)
      .def_readwrite("true_positives", &Confusion::truePositives, "mask foreground, truth motion")
      .def_readwrite("false_positives", &Confusion::falsePositives, "mask foreground, truth background")
      .def_readwrite("false_negatives", &Confusion::falseNegatives, "mask background, truth motion")
      .def_readwrite("true_negatives", &Confusion::trueNegatives, "mask background, truth background")
      .def("figures", &figuresOf,
           "The seven figures as Figures(recall, specificity, false_positive_rate, false_negative_rate,\n"
           "percent_wrong (0 .. 100), precision, f_measure); a figure whose denominator is 0 is NaN.")
      .def("__iadd__", [](Confusion& a, const Confusion& b) -> Confusion& { return a += b; })
      .def("__add__",
           [](Confusion a, const Confusion& b) {
             // `a` is a by-value parameter, so the sum is built in a copy and the left operand in
             // Python keeps its counts.
             a += b;
             return a;
           })
      .def("__eq__",
           [](const Confusion& a, const Confusion& b) {
             // pybind11 makes a class that defines __eq__ without __hash__ unhashable, so a
             // Confusion, whose fields can be written, cannot serve as a dictionary key.
             return a.truePositives == b.truePositives && a.falsePositives == b.falsePositives &&
                    a.falseNegatives == b.falseNegatives && a.trueNegatives == b.trueNegatives;
           })
      .def("__repr__", [](const Confusion& c) {
        // Uses the constructor's keyword names, so the printed text is also an expression that
        // builds an equal object.
        return "Confusion(true_positives=" + std::to_string(c.truePositives) +
               ", false_positives=" + std::to_string(c.falsePositives) +
               ", false_negatives=" + std::to_string(c.falseNegatives) +
               ", true_negatives=" + std::to_string(c.trueNegatives) + ")";
      });
  // Defined after the Confusion class so that the signature pybind11 generates shows the Python
  // name of the return type.
  m.def("score_mask", &scoreMask, py::arg("truth"), py::arg("mask"), py::arg("roi") = py::none(),
        R"(The Confusion of one mask against its ground truth, both uint8 (H, W).

Truth values as the change-detection benchmark writes them: 0 (static) and 50
(shadow) are background, 255 is motion, 85 (outside the region of interest)
and 170 (unknown) are not counted; any other value is a ValueError. roi:
None (every pixel counts) or uint8 (H, W), 0 where a pixel is not counted.)");
}

}  // namespace visionsuite
