#pragma once
// The parts of the module, each adding its classes and functions to it.

#include <pybind11/pybind11.h>

#include <mutex>
#include <utility>

namespace visionsuite {

namespace py = pybind11;

void bindBackground(py::module_& module);  // the average model, the codebooks, the cleanup
void bindFramePath(py::module_& module);   // the workbench's frame path
void bindTracker(py::module_& module);     // the motion tracker
void bindPictures(py::module_& module);    // histograms, back projection, blend, faces
void bindScoring(py::module_& module);     // the scorer
void bindBenchmark(py::module_& module);   // the whole-benchmark run
void bindTiming(py::module_& module);      // the C++ side of the overhead benchmark

// Runs `work` without the interpreter lock, holding `lock`: the long part
// of a call, during which other Python threads run. The lock is taken only
// once the interpreter lock is given up, so a thread waiting for an object
// busy in another thread never blocks the interpreter. `work` touches no
// Python object.
template <class Work>
auto unlocked(std::mutex& lock, Work&& work) {
  py::gil_scoped_release release;
  const std::lock_guard<std::mutex> guard(lock);
  return work();
}

// Runs `work`, which shares nothing with other calls, without the
// interpreter lock.
template <class Work>
auto withoutGil(Work&& work) {
  py::gil_scoped_release release;
  return work();
}

// A collections.namedtuple type, for results read by field name.
py::object namedTuple(const char* name, const char* fields);

}  // namespace visionsuite
