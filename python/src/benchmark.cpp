// The whole-benchmark run: scenescore itself, run on the tree as a child
// process with --json, and its results file read back as Python dicts and
// lists. A child rather than a call: scenescore scores the videos in
// worker processes forked from a parent that has not started the
// library's threads yet, which a Python process that has used the module
// cannot promise; and so the structure is the file's, member for member.

#include "bindings.hpp"

#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

namespace visionsuite {
namespace {

// Where the install puts scenescore (the package: /usr/bin). The `program`
// argument or the environment variable VISIONSUITE_SCENESCORE name another
// one; without either, and with none there, the one on the PATH runs.
constexpr const char* kInstalledProgram = VISIONSUITE_SCENESCORE;

std::string numberText(const py::handle& value) { return std::string(py::str(value)); }

std::string programPath(const std::optional<std::string>& program) {
  if (program) return *program;
  const py::object environ = py::module_::import("os").attr("environ");
  const py::object given = environ.attr("get")("VISIONSUITE_SCENESCORE");
  if (!given.is_none()) return given.cast<std::string>();
  if (py::module_::import("os").attr("access")(kInstalledProgram, 1).cast<bool>()) return kInstalledProgram;
  // Installed elsewhere: the one on the PATH.
  const py::object found = py::module_::import("shutil").attr("which")("scenescore");
  if (found.is_none()) throw std::runtime_error(std::string("no scenescore at ") + kInstalledProgram + " nor on the PATH");
  return found.cast<std::string>();
}

// The command line of the run, the results file last.
std::vector<std::string> commandLine(const std::string& program, const std::string& root,
                                     const std::optional<std::vector<std::string>>& models,
                                     const std::optional<int>& learn,
                                     const std::optional<std::pair<int, int>>& window, const py::list& factors,
                                     const py::dict& parameters, const py::dict& results,
                                     const std::optional<int>& jobs, const std::optional<int>& threads,
                                     bool skipBad, const std::string& json) {
  std::vector<std::string> args{program, "--dataset", root};
  if (learn) {
    args.insert(args.end(), {"--learn", std::to_string(*learn)});
  } else if (window || !factors.empty()) {
    const std::pair<int, int> w = window.value_or(std::make_pair(1, 30));
    args.insert(args.end(), {std::to_string(w.first), std::to_string(w.second)});
  }
  for (const py::handle& f : factors) args.push_back(numberText(f));
  if (models) {
    std::string list;
    for (const std::string& m : *models) list += (list.empty() ? "" : ",") + m;
    args.insert(args.end(), {"--models", models->empty() ? std::string("none") : list});
  }
  for (const auto& item : parameters) {
    args.insert(args.end(), {"--set", std::string(py::str(item.first)) + "=" + numberText(item.second)});
  }
  for (const auto& item : results) {
    args.insert(args.end(), {"--results", std::string(py::str(item.first)) + "=" + std::string(py::str(item.second))});
  }
  if (jobs) args.insert(args.end(), {"--jobs", std::to_string(*jobs)});
  if (threads) args.insert(args.end(), {"--threads", std::to_string(*threads)});
  if (skipBad) args.push_back("--skip-bad");
  args.insert(args.end(), {"--json", json});
  return args;
}

py::object scoreBenchmark(const std::string& root, const std::optional<std::vector<std::string>>& models,
                          const std::optional<int>& learn, const std::optional<std::pair<int, int>>& window,
                          const py::list& factors, const py::dict& parameters, const py::dict& results,
                          const std::optional<int>& jobs, const std::optional<int>& threads, bool skipBad,
                          const std::optional<std::string>& program) {
  if (factors.size() > 8) throw py::value_error("factors: at most eight numbers (HighAvg ... LowCB_V)");
  if (learn && window) throw py::value_error("learn and window exclude each other");
  const py::module_ os = py::module_::import("os");
  const py::object folder = py::module_::import("tempfile").attr("TemporaryDirectory")();
  const std::string json = os.attr("path").attr("join")(folder.attr("name"), "results.json").cast<std::string>();
  const std::vector<std::string> args = commandLine(programPath(program), root, models, learn, window, factors,
                                                    parameters, results, jobs, threads, skipBad, json);
  const py::object run = py::module_::import("subprocess").attr("run");
  const py::object done = run(args, py::arg("stdout") = py::module_::import("subprocess").attr("DEVNULL"),
                              py::arg("stderr") = py::module_::import("subprocess").attr("PIPE"),
                              py::arg("text") = true);
  const int status = done.attr("returncode").cast<int>();
  // scenescore says what is wrong in its first line (a usage text may follow).
  const std::string errors = done.attr("stderr").cast<std::string>();
  const std::string first = errors.substr(0, errors.find('\n'));
  if (status == 2) throw py::value_error(first);
  if (status != 0) throw std::runtime_error("scenescore ended with status " + std::to_string(status) + ": " + first);
  const py::object file = py::module_::import("builtins").attr("open")(json, "r", py::arg("encoding") = "utf-8");
  py::object parsed = py::module_::import("json").attr("load")(file);
  file.attr("close")();
  folder.attr("cleanup")();
  return parsed;
}

}  // namespace

void bindBenchmark(py::module_& m) {
  m.def("score_benchmark", &scoreBenchmark, py::arg("root"), py::kw_only(), py::arg("models") = py::none(),
        py::arg("learn") = py::none(), py::arg("window") = py::none(), py::arg("factors") = py::list(),
        py::arg("parameters") = py::dict(), py::arg("results") = py::dict(), py::arg("jobs") = py::none(),
        py::arg("threads") = py::none(), py::arg("skip_bad") = false, py::arg("program") = py::none(),
        R"(Scores a whole benchmark tree ROOT/CATEGORY/VIDEO as `scenescore --dataset ROOT --json FILE`
does, and returns that results file as dicts and lists (its members are
documented in scenescore(1), "The results file").

models: the rows to run, by name ("average-raw", "average-cleaned",
  "codebook-raw", "codebook-cleaned", "MOG2", "KNN", "MOG", "GMG", "CNT",
  "GSOC", "LSBP"); None: the default six; []: none (with `results`).
learn: each video learns the N frames before its first counted one; or
window: (startcapture, endcapture), the workbench's learning window.
factors: up to eight of HighAvg LowAvg HighCB_Y LowCB_Y HighCB_U LowCB_U
  HighCB_V LowCB_V, as on the workbench's command line.
parameters: {"MOG2.varThreshold": 25, ...}, the library models' settings.
results: {"name": folder, ...}, other methods' masks scored as rows.
jobs, threads, skip_bad: scenescore's --jobs, --threads and --skip-bad.
program: the scenescore to run (default: $VISIONSUITE_SCENESCORE, else the
  installed one).
A refused command line or bad input is a ValueError with scenescore's line.)");
}

}  // namespace visionsuite
