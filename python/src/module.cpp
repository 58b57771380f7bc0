// The Python module `visionsuite`: the suite's models and tools on numpy
// arrays, with the programs' own code and so their results, bit for bit.

#include "bindings.hpp"

#include <opencv2/core.hpp>

namespace visionsuite {

py::object namedTuple(const char* name, const char* fields) {
  py::object type = py::module_::import("collections").attr("namedtuple")(name, fields);
  type.attr("__module__") = "visionsuite";
  return type;
}

}  // namespace visionsuite

PYBIND11_MODULE(visionsuite, m) {
  namespace vs = visionsuite;
  m.doc() = R"(The vision suite's models and tools on numpy arrays.

Pictures are numpy uint8 arrays of shape (H, W) (grey, masks: 0 background,
255 foreground) or (H, W, 3) in blue-green-red order, as the library's own
Python module keeps them; any strides are accepted (a layout the code cannot
read in place is copied once). Results are new arrays, exactly the programs'
results. A wrong dtype is a TypeError; a wrong shape, channel count, or a
size that changes under a model is a ValueError; a call in the wrong order
(classifying before learning is finished, say) is a RuntimeError. Long calls
release the interpreter lock, so models in several threads use several
cores; one object used from several threads serves one call at a time.)";
  // The library's own exceptions (a precondition the checks here missed)
  // reach Python as RuntimeError with the library's message.
  pybind11::register_exception<cv::Exception>(m, "LibraryError", PyExc_RuntimeError);
  vs::bindBackground(m);
  vs::bindFramePath(m);
  vs::bindTracker(m);
  vs::bindPictures(m);
  vs::bindScoring(m);
  vs::bindBenchmark(m);
  vs::bindTiming(m);
  m.def("set_num_threads", &cv::setNumThreads, pybind11::arg("count"),
        "The library's threads the per-pixel passes run on (cv::setNumThreads): 0 or 1 runs them on the\n"
        "calling thread, a negative count restores the default (every core). Results are the same for any.");
  m.def("get_num_threads", &cv::getNumThreads, "The library's thread count (cv::getNumThreads).");
}
