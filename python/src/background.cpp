// The average-difference model, the codebook model and the mask cleanup.

#include "arrays.hpp"
#include "bindings.hpp"

#include "background/avg_background.hpp"
#include "background/mask_cleanup.hpp"
#include "scenelearn/codebook.hpp"
#include "scenelearn/seen_ranges.hpp"
#include "scenelearn/settings.hpp"

#include <opencv2/imgproc.hpp>
#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <stdexcept>

namespace visionsuite {
namespace {

// ---- the average-difference model

class AverageModel {
 public:
  // The frame is viewed before unlocked() is entered, and view is declared outside the lambda so
  // that the pixels outlive the work on them. Errors thrown inside leave the statistics without
  // this frame.
  void learn(const py::handle& frame) {
    const PictureView view = viewPicture(frame, "frame", Channels::kColour);
    unlocked(lock_, [&] {
      if (finished_) throw std::runtime_error("learning is finished: a finished model only classifies");
      // Allocation has to come before the size check, which reads the size from meanImage(). Later
      // frames are held to that size: after 640 x 480, a smaller one gives "frame: the picture is
      // 320 x 240 but the model learns 640 x 480".
      if (!model_.isAllocated()) model_.allocate(view.mat);
      requireSize(view, "frame", model_.meanImage().size(), "the model learns");
      model_.learnFrame(view.mat);
    });
  }

  // Ends the learning phase for good. A second call is refused because the sums have by then
  // become means, and converting them again would spoil them.
  void finishLearning() {
    unlocked(lock_, [&] {
      if (!model_.isAllocated()) throw std::runtime_error("nothing learned yet: learn() at least one frame first");
      if (finished_) throw std::runtime_error("learning is already finished");
      model_.finishLearning();
      // Set last, so that an exception from the model leaves the object still in its learning
      // phase.
      finished_ = true;
    });
  }

  // Allowed only after finishing, since the bound is built from the means and before that the
  // images still hold running sums. With mean 100 and mean_diff 3, a scale of 7 puts the upper
  // bound at 121.
  void scaleHigh(float scale) {
    unlocked(lock_, [&] {
      requireFinished("scale_high()");
      model_.scaleHigh(scale);
    });
  }

  // The counterpart for the lower bound: with mean 100 and mean_diff 3, a scale of 6 gives 82.
  // Together with an upper bound of 121 the band then covers 82 up to but not including 121.
  void scaleLow(float scale) {
    unlocked(lock_, [&] {
      requireFinished("scale_low()");
      model_.scaleLow(scale);
    });
  }

  py::array foreground(const py::handle& frame) {
    const PictureView view = viewPicture(frame, "frame", Channels::kColour);
    // The mask takes its size from the frame, before the frame is compared with the model; if that
    // comparison throws, the mask is simply released. It is created out here because making a
    // numpy array needs the interpreter lock.
    OutputPicture mask = newPicture(view.mat.size(), 1);
    unlocked(lock_, [&] {
      requireFinished("foreground()");
      requireSize(view, "frame", model_.meanImage().size(), "the model learned");
      model_.foreground(view.mat, mask.mat);
    });
    // Also kept outside the lambda, because finish() may have to build a new numpy array.
    return finish(mask);
  }

  py::object shape() {
    const std::lock_guard<std::mutex> guard(lock_);
    if (!model_.isAllocated()) return py::none();
    // Rows come first, as in a numpy shape, whereas the error messages of requireSize() print
    // width first.
    return py::make_tuple(model_.meanImage().rows, model_.meanImage().cols);
  }
  bool finished() {
    const std::lock_guard<std::mutex> guard(lock_);
    return finished_;
  }
  // Needs no test for an allocated model, unlike shape() and image(), because the count is a plain
  // number that exists from the start. As the seed frame is not counted, three learned frames give
  // about 2.
  float learnCount() {
    const std::lock_guard<std::mutex> guard(lock_);
    return model_.learnCount();
  }
  // Serves the four image properties; which is the model's getter to call. The copy is made while
  // lock_ is held, so Python gets a snapshot that later learning or rescaling does not change.
  py::object image(const cv::Mat& (background::AvgBackground::*which)() const) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (!model_.isAllocated()) return py::none();
    return toArray((model_.*which)());
  }

 private:
  // Reads finished_ without locking, so it must be called from inside the caller's unlocked()
  // block. The call text is the Python name with its parentheses, which starts the message.
  void requireFinished(const char* call) const {
    if (!finished_) throw std::runtime_error(std::string(call) + " needs a finished model: call finish_learning() first");
  }

  // Guards model_ and finished_: each public method takes it, the plain getters included, because
  // another Python thread may be learning at the same time. Locking changes the mutex, which is
  // why the getters are not const.
  std::mutex lock_;
  background::AvgBackground model_;
  // Goes from false to true once and is never reset, so learning afresh takes a new object.
  bool finished_ = false;
};

// Registers the class with its Python names. The four image properties go through lambdas because
// image() needs an argument that a property getter cannot pass; they take a non-const reference
// because image() locks the mutex.
void bindAverageModel(py::module_& m) {
  py::class_<AverageModel>(m, "AverageModel", R"(The average-difference background model.

Per pixel and channel it keeps the mean of the learned frames and the mean
absolute change between consecutive learned frames (plus 1 once learning is
finished). A channel's background band is
[mean - low * mean_diff, mean + high * mean_diff), upper bound excluded; a
pixel is foreground (255) only when all three channels lie outside their
bands, else background (0).

Frames are uint8 arrays of shape (H, W, 3), blue-green-red; the first frame
learned fixes the size. The very first frame an object learns only seeds the
previous frame: it enters neither sum. Learn, finish_learning() once, then
classify with foreground(); the factors may be changed at any time after
finishing.)")
      .def(py::init<>())
      .def("learn", &AverageModel::learn, py::arg("frame"),
           "Adds one frame (uint8, (H, W, 3)) to the statistics. Not after finish_learning().")
      .def("finish_learning", &AverageModel::finishLearning,
           "Turns the sums into means, adds 1.0 to every mean difference and sets both bounds with the\n"
           "default factors (high 7.0, low 6.0). Once per model.")
      .def("scale_high", &AverageModel::scaleHigh, py::arg("scale") = background::kDefaultHighScale,
           "Sets the upper bound to mean + scale * mean_diff (scale: a factor, usually 0 .. 15).")
      .def("scale_low", &AverageModel::scaleLow, py::arg("scale") = background::kDefaultLowScale,
           "Sets the lower bound to mean - scale * mean_diff (scale: a factor, usually 0 .. 15).")
      .def("foreground", &AverageModel::foreground, py::arg("frame"),
           "The foreground mask of a frame of the learned size: uint8 (H, W), 255 foreground, 0 background.")
      .def_property_readonly("shape", &AverageModel::shape, "(H, W) of the frames, or None before the first learn().")
      .def_property_readonly("finished", &AverageModel::finished, "True once finish_learning() ran.")
      .def_property_readonly("learn_count", &AverageModel::learnCount,
                             "Frames accumulated into the sums, starting from 0.00001 (the seed frame not counted).")
      .def_property_readonly(
          "mean", [](AverageModel& a) { return a.image(&background::AvgBackground::meanImage); },
          "float32 (H, W, 3): the running sum of the learned frames while learning, their mean after.")
      .def_property_readonly(
          "mean_diff", [](AverageModel& a) { return a.image(&background::AvgBackground::meanDiffImage); },
          "float32 (H, W, 3): the running sum of the learned differences, then their mean plus 1.")
      .def_property_readonly(
          "upper", [](AverageModel& a) { return a.image(&background::AvgBackground::upperImage); },
          "float32 (H, W, 3): the upper bound of the background band (excluded).")
      .def_property_readonly(
          "lower", [](AverageModel& a) { return a.image(&background::AvgBackground::lowerImage); },
          "float32 (H, W, 3): the lower bound of the background band (included).");
}

// ---- the codebook model

using scenelearn::ChannelValues;

// The codebook test is seenLow - low <= p <= seenHigh + high with every byte
// in 0..255, so a side of 255 or more always holds and one of -256 or less
// never does: clamped to that range a side gives the same answers and the
// sums stay inside int, whatever number Python passes.
constexpr int kSideCeiling = 255;
// The floor is -256 and not -255 because -255 can still match: with seenLow 0 and a low side of
// -255 the test becomes 255 <= p, which holds for p = 255.
constexpr int kSideFloor = -256;

// Brings both sides of each channel into the range above: 1000 becomes 255, -1000 becomes -256 and
// 10 stays 10. Channels the model does not use are filled as well, so no element of the result is
// left unset.
scenelearn::CodeBookSides clampedSides(const ChannelValues& low, const ChannelValues& high) {
  scenelearn::CodeBookSides sides;
  for (int c = 0; c < scenelearn::kChannels; ++c) {
    sides.low[c] = std::clamp(low[c], kSideFloor, kSideCeiling);
    sides.high[c] = std::clamp(high[c], kSideFloor, kSideCeiling);
  }
  return sides;
}

// Keeps two forms of the same knowledge: learn() and clearStale() change books_, while
// foreground() reads ranges_, which is packed from the books. Whatever changes the books must
// clear rangesCurrent_, or classification goes on with the old ranges.
class CodebookModel {
 public:
  // Both arguments are fixed for the life of the object, so they are checked once here, and a
  // throw means no object is made. Bounds of unused channels are checked too: with channels = 1, a
  // bound of 256 for channel 2 is still refused.
  CodebookModel(const ChannelValues& learnBounds, int channels) : learnBounds_(learnBounds), channels_(channels) {
    if (channels < 1 || channels > scenelearn::kChannels) {
      throw py::value_error("channels: expected 1, 2 or 3, got " + std::to_string(channels));
    }
    for (int bound : learnBounds) {
      // A box edge moves towards pixel +- bound, clamped to 0..255: beyond
      // that every bound acts alike, and the sums stay inside int.
      if (bound < 0 || bound > 255) {
        throw py::value_error("learn_bounds: every bound must lie in 0 .. 255, got " + std::to_string(bound));
      }
    }
  }

  // An empty books_ stands for "nothing learned yet". That works because viewPicture() refuses
  // pictures without pixels, so the first frame leaves at least one book.
  void learn(const py::handle& frame) {
    const PictureView view = viewPicture(frame, "frame", Channels::kColour);
    unlocked(lock_, [&] {
      if (books_.empty()) {
        size_ = view.mat.size();
        // One empty book per pixel: a 640 x 480 frame makes 307200 of them. The number stays the
        // same afterwards, which keeps the link between a book's index and its pixel.
        books_.assign(static_cast<std::size_t>(size_.area()), scenelearn::CodeBook());
      }
      requireSize(view, "frame", size_, "the model learns");
      scenelearn::cbLearnImage(view.mat, books_, learnBounds_.data(), channels_);
      // The packed ranges no longer match the books; the next foreground() call rebuilds them, so
      // a run of learning calls costs no rebuild in between.
      rangesCurrent_ = false;
    });
  }

  // Adds up what each book dropped. Before the first learn() there are no books, and the result is
  // 0 rather than an error. Books themselves are not removed, only boxes inside them, so pixel
  // indices remain valid.
  long long clearStale() {
    return unlocked(lock_, [&] {
      long long dropped = 0;
      for (scenelearn::CodeBook& book : books_) dropped += scenelearn::cbClearStale(book);
      rangesCurrent_ = false;
      return dropped;
    });
  }

  // The sides are applied at classification time and are not part of the packed ranges, so calls
  // with different sides share one build. For a box that has seen 90 to 110, sides of 10 and 5
  // accept 80 to 115, while a low side of -5 raises the lower limit to 95.
  py::array foreground(const py::handle& frame, const ChannelValues& low, const ChannelValues& high) {
    const PictureView view = viewPicture(frame, "frame", Channels::kColour);
    OutputPicture mask = newPicture(view.mat.size(), 1);
    unlocked(lock_, [&] {
      if (books_.empty()) throw std::runtime_error("nothing learned yet: learn() at least one frame first");
      requireSize(view, "frame", size_, "the model learned");
      // The books do not change between learning calls, so their packed
      // ranges (the same answers, read faster) are built once.
      if (!rangesCurrent_) {
        ranges_.build(books_, size_);
        // Set after the build, so that a build which throws is tried again by the next call.
        rangesCurrent_ = true;
      }
      ranges_.foregroundImage(view.mat, channels_, clampedSides(low, high), mask.mat);
    });
    return finish(mask);
  }

  py::object shape() {
    const std::lock_guard<std::mutex> guard(lock_);
    if (books_.empty()) return py::none();
    return py::make_tuple(size_.height, size_.width);
  }
  // Walks all books under the lock on each read, so the cost grows with the picture's area;
  // callers that need the number often should keep it.
  long long elementCount() {
    const std::lock_guard<std::mutex> guard(lock_);
    long long count = 0;
    for (const scenelearn::CodeBook& book : books_) count += static_cast<long long>(book.size());
    return count;
  }
  // Takes no lock, because the field is const and set by the constructor; the same holds for
  // learnBounds().
  int channels() const { return channels_; }
  ChannelValues learnBounds() const { return learnBounds_; }

 private:
  // Guards size_, books_, ranges_ and rangesCurrent_, the members that change after construction.
  std::mutex lock_;
  const ChannelValues learnBounds_;
  const int channels_;
  // Meaningful only once books_ is filled; the methods test books_.empty() before they rely on it.
  cv::Size size_;
  scenelearn::CodeBookArray books_;  // book k belongs to pixel k = y * width + x
  scenelearn::SeenRanges ranges_;
  bool rangesCurrent_ = false;
};

void bindCodebookModel(py::module_& m) {
  // pybind11 converts default arguments to Python objects while the class is being registered, so
  // this local may go away when the function returns.
  const scenelearn::WorkbenchSettings defaults;
  py::class_<CodebookModel>(m, "CodebookModel", R"(The codebook background model.

Every pixel has a short list of boxes in colour space learned from the values
it takes while the scene is still. A value is background (0) when, on every
channel, it lies inside the range one of its boxes has seen widened by the
sides (seen_low - low_side .. seen_high + high_side), else foreground (255).

Frames are uint8 arrays of shape (H, W, 3); the first frame learned fixes the
size. The workbench gives the model its frames in luma/chroma (see ycrcb()).
Learning and classifying may alternate.)")
      .def(py::init<const ChannelValues&, int>(), py::arg("learn_bounds") = defaults.learnBounds,
           py::arg("channels") = scenelearn::kChannels,
           "learn_bounds: half-width of a new box per channel while learning, grey levels 0 .. 255.\n"
           "channels: how many of the frame's channels the books use, 1 .. 3 (channel 0 first).")
      .def("learn", &CodebookModel::learn, py::arg("frame"), "Learns every pixel of a frame into its book.")
      .def("clear_stale", &CodebookModel::clearStale,
           "Drops every box not matched for more than half of its book's updates, resets the update\n"
           "counters, and returns the number of boxes dropped.")
      .def("foreground", &CodebookModel::foreground, py::arg("frame"), py::arg("low_side") = defaults.lowSide,
           py::arg("high_side") = defaults.highSide,
           "The foreground mask of a frame of the learned size: uint8 (H, W), 255 foreground, 0 background.\n"
           "low_side, high_side: grey levels per channel taken below the lowest and added above the highest\n"
           "value a box has seen (any integers; zero and negative sides narrow the range).")
      .def_property_readonly("shape", &CodebookModel::shape, "(H, W) of the frames, or None before the first learn().")
      .def_property_readonly("element_count", &CodebookModel::elementCount, "Boxes in all the books together.")
      .def_property_readonly("channels", &CodebookModel::channels)
      .def_property_readonly("learn_bounds", &CodebookModel::learnBounds);
}

// ---- the mask cleanup

py::object cleanMask(const py::handle& mask, bool approxPolygon, float perimeterScale, bool statistics,
                     const py::object& capacity) {
  // Accepts (H, W) and (H, W, 1); a three-channel picture raises ValueError here.
  const PictureView view = viewPicture(mask, "mask", Channels::kGrey);
  background::CleanupOptions options;
  options.approxPolygon = approxPolygon;
  // Divides the picture's half perimeter to get the shortest contour kept: for 640 x 480 and a
  // scale of 4 the limit is 1120 / 4 = 280, so an outline of length 279 is dropped.
  options.perimeterScale = perimeterScale;
  options.statistics = statistics;
  // None becomes INT_MAX, which amounts to no limit. The conversion uses a Python object and
  // therefore comes before withoutGil().
  options.capacity = capacity.is_none() ? INT_MAX : capacity.cast<int>();
  OutputPicture cleaned = newPicture(view.mat.size(), 1);
  // Nothing shared: the call has a workspace of its own.
  const background::CleanupStatistics found = withoutGil([&] {
    // The job holds plain pointers to the two Mats, so view and cleaned must outlive the call. One
    // job goes in, hence front() picks its statistics.
    const background::CleanupJob job{&view.mat, &cleaned.mat};
    return background::cleanForegroundMasks({job}, options).front();
  });
  py::array result = finish(cleaned);
  if (!statistics) return result;
  // Python lists are filled only now, back outside withoutGil(), since creating Python objects
  // requires the interpreter lock.
  py::list boxes, centres;
  for (const cv::Rect& box : found.boxes) boxes.append(rectTuple(box));
  for (const cv::Point& centre : found.centroids) centres.append(py::make_tuple(centre.x, centre.y));
  return py::make_tuple(result, boxes, centres);
}

// The result keeps the order Y, Cr, Cb, so a codebook model with channels = 1 fed with it uses
// luma alone. A neutral grey pixel (128, 128, 128) comes out as (128, 128, 128).
py::array ycrcb(const py::handle& frame) {
  const PictureView view = viewPicture(frame, "frame", Channels::kColour);
  // Size and type match what cvtColor() produces for an 8-bit colour frame, so it writes straight
  // into the array and finish() has nothing to copy.
  OutputPicture out = newPicture(view.mat.size(), 3);
  withoutGil([&] { cv::cvtColor(view.mat, out.mat, cv::COLOR_BGR2YCrCb); });
  return finish(out);
}

}  // namespace

// Adds both model classes and the two functions to the module. In clean_mask the arguments after
// mask are keyword-only, so clean_mask(m, True) raises TypeError instead of silently setting
// approx_polygon.
void bindBackground(py::module_& m) {
  bindAverageModel(m);
  bindCodebookModel(m);
  const background::CleanupOptions defaults;
  m.def("clean_mask", &cleanMask, py::arg("mask"), py::kw_only(), py::arg("approx_polygon") = defaults.approxPolygon,
        py::arg("perimeter_scale") = defaults.perimeterScale, py::arg("statistics") = defaults.statistics,
        py::arg("capacity") = py::none(),
        R"(The mask cleaned by connected-component analysis, as a new uint8 (H, W) array.

Opens then closes the mask (3 x 3, once each), drops every outer contour whose
perimeter is below (W + H) / perimeter_scale (0 drops all, a negative scale
keeps all), replaces each survivor by its polygon approximation (2 pixels;
approx_polygon=True) or its convex hull, and draws the survivors filled (255)
on a cleared mask. The input is not changed.

With statistics=True returns (mask, boxes, centres): per surviving outline in
the contour finder's order, its bounding box (x, y, width, height) and the
centroid (x, y) of the outline filled alone, truncated toward zero; at most
`capacity` of each (None: every outline).)");
  m.def("ycrcb", &ycrcb, py::arg("frame"),
        "The frame (uint8, (H, W, 3), blue-green-red) in luma/chroma (Y, Cr, Cb), as the workbench\n"
        "converts it before its codebooks see it.");
}

}  // namespace visionsuite
