/*
 * Turns a command line into a scoring run and prints its report. runScoreScene reads the options,
 * rebuilds the argument list the workbench expects, has the workbench's reader make settings of
 * it, and then scores one folder in scoreOneSequence or a tree of videos in scoreBenchmark. Both
 * return the whole text, which is printed only once the run has succeeded; notes, progress and
 * problems go to the error stream. The command line, standard output and the plot's path are tried
 * first, so that a long run does not fail at its end for a reason known at its start.
 */
#include "scenescore/score_run.hpp"

#include "scenescore/confusion.hpp"
#include "scenescore/dataset.hpp"
#include "scenescore/dataset_report.hpp"
#include "scenescore/model_runs.hpp"
#include "scenescore/report.hpp"
#include "scenescore/scoring.hpp"
#include "scenescore/sequence.hpp"
#include "scenescore/sweep_plot.hpp"
#include "scenescore/workers.hpp"
#include "suite/output_file.hpp"

#include <opencv2/core/utility.hpp>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

namespace scenescore {

const char* const kDefaultPlot = "scenescore.png";

namespace {

namespace fs = std::filesystem;

// The exit status for each problem that runScoreScene reports itself: a bad command line, bad
// input, or output that cannot be written.
constexpr int kFailure = 2;
// Arguments the workbench reads; after them nothing is read.
constexpr std::size_t kWorkbenchArguments = 11;
// A sweep of more values than this is surely a typing error.
constexpr long kMostSweepValues = 1000;
// Bounds all three numbers of --range. It keeps the values within int and the loop in sweepRange
// far from overflow.
constexpr long kLargestSweepValue = 1000000;

// Printed after the reason when readOptions refuses the command line. The defaults and forms named
// here repeat what the code does, so a change to kDefaultPlot, the plan's defaults or the option
// names must be made here too.
const char kUsage[] =
    "usage: scenescore startcapture endcapture DIR [HighAvg LowAvg HighCB_Y LowCB_Y HighCB_U LowCB_U HighCB_V "
    "LowCB_V] [options]\n"
    "       scenescore --dataset ROOT [startcapture endcapture [HighAvg ... LowCB_V]] [options]\n"
    "       scenescore --dataset ROOT --learn N [HighAvg ... LowCB_V] [options]\n"
    "Scores the workbench's average and codebook models (raw and cleaned masks) and the\n"
    "library's MOG2 and KNN against the ground truth of DIR: input/in000001.jpg or .png ...,\n"
    "groundtruth/gt000001.png ..., temporalROI.txt (first and last counted frame), optional\n"
    "ROI.bmp. The numbers are those of scenelearn; frame k of the workbench is picture k + 1.\n"
    "  --csv             print CSV instead of the table\n"
    "  --sweep           score the average high factor and every codebook side set to 1 ... 15,\n"
    "                    write a plot of F-measure (PNG) and print the best value of each\n"
    "  --range A:B[:S]   the values of --sweep: A to B in steps of S (default 1)\n"
    "  --plot FILE       where --sweep writes its plot (default scenescore.png); with --dataset\n"
    "                    alone, a chart of F-measure per category\n"
    "  --dataset ROOT    score every video ROOT/CATEGORY/VIDEO (a folder holding input/)\n"
    "  --learn N         learn the N frames before each video's first counted frame and\n"
    "                    segment from it, instead of startcapture and endcapture\n"
    "  --videos          with --dataset, also a row per video in the table\n"
    "  --jobs N          with --dataset, score N videos at once (default: every core)\n"
    "  --threads N       the library's threads for each video (default: the cores shared)\n"
    "  --skip-bad        with --dataset, leave out a video with bad input instead of stopping\n"
    "  --results DIR     also score another method's masks DIR/bin000001.png ... (with\n"
    "                    --dataset DIR/CATEGORY/VIDEO/bin000001.png ...); may be repeated\n"
    "  --save-masks DIR  write every model's masks, DIR/MODEL/bin000001.png ... (with\n"
    "                    --dataset DIR/MODEL/CATEGORY/VIDEO/bin000001.png ...)\n";

// The optional fields keep "not given" apart from a given value. readOptions needs that to check
// which options go together, and the defaults are filled in later, where the values are used.
struct Options {
  std::vector<std::string> positional;
  bool csv = false;
  bool sweep = false;
  std::optional<std::string> plot;
  std::optional<std::string> dataset;
  std::optional<int> learn;
  std::optional<std::vector<int>> range;
  bool videoRows = false;
  std::optional<int> jobs;
  std::optional<int> threads;
  bool skipBad = false;
  std::vector<std::string> results;
  std::optional<std::string> saveMasks;
};

// A whole number from `low` to `high`, all of the text; nothing otherwise.
std::optional<long> wholeNumber(const std::string& text, long low, long high) {
  // strtol would accept leading blanks and a plus sign, so the first character is checked here. A
  // minus sign passes this test and is left to the range check.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Text left after the number, as in "12x", is refused, and so is a lone "-", where strtol reads
  // nothing and end stays at the start.
  if (errno != 0 || *end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<std::vector<int>> sweepRange(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    // Empty pieces are kept: "1:5:" gives "1", "5" and "", and wholeNumber then refuses the last.
    parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  const auto first = wholeNumber(parts[0], 0, kLargestSweepValue);
  const auto last = wholeNumber(parts[1], 0, kLargestSweepValue);
  const auto step = parts.size() == 3 ? wholeNumber(parts[2], 1, kLargestSweepValue) : std::optional<long>(1);
  if (!first || !last || !step || *last < *first) return std::nullopt;
  // Counted before the list is built: 10:50:20 gives 40 / 20 + 1 = 3 values, namely 10, 30 and 50.
  // When the step does not land on the last value, the list ends below it.
  if ((*last - *first) / *step + 1 > kMostSweepValues) return std::nullopt;
  std::vector<int> values;
  for (long v = *first; v <= *last; v += *step) values.push_back(static_cast<int>(v));
  return values;
}

// Why the command line cannot be used, or nothing.
std::optional<std::string> readOptions(const std::vector<std::string>& args, Options& options) {
  // Reads everything first and checks the combinations afterwards, so the order of options does
  // not matter. The first problem found ends the reading. A repeated option keeps its last value,
  // except --results, which collects.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i past the value so that the loop does not read it again as an argument. The next
    // argument is taken as it is, even when it begins with two hyphens.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    // Only two hyphens make an option. An argument such as "-5" is kept as positional, and
    // noteUnusedArguments speaks of it later.
    if (a.rfind("--", 0) != 0) {
      options.positional.push_back(a);
    } else if (a == "--csv") {
      options.csv = true;
    } else if (a == "--sweep") {
      options.sweep = true;
    } else if (a == "--videos") {
      options.videoRows = true;
    } else if (a == "--skip-bad") {
      options.skipBad = true;
    } else if (a == "--plot" || a == "--dataset" || a == "--learn" || a == "--range" || a == "--jobs" ||
               a == "--threads" || a == "--results" || a == "--save-masks") {
      const auto v = value();
      if (!v) return a + " needs " + (a == "--plot" ? "a file name" : a == "--learn" || a == "--jobs" || a == "--threads" ? "a number" : a == "--range" ? "a range FIRST:LAST[:STEP]" : "a folder");
      if (a == "--plot") {
        options.plot = *v;
      } else if (a == "--dataset") {
        options.dataset = *v;
      } else if (a == "--results") {
        options.results.push_back(*v);
      } else if (a == "--save-masks") {
        options.saveMasks = *v;
      } else if (a == "--range") {
        options.range = sweepRange(*v);
        if (!options.range) {
          return "--range " + *v + ": expected FIRST:LAST or FIRST:LAST:STEP, whole numbers from 0 to " +
                 std::to_string(kLargestSweepValue) + ", FIRST <= LAST, at most " +
                 std::to_string(kMostSweepValues) + " values";
        }
      } else {
        // Both upper limits fit an int, so the cast below loses nothing. The same test serves
        // three options, and the chain of conditions below picks the field to fill.
        const auto n = wholeNumber(*v, 1, a == "--learn" ? 100000000 : 4096);
        if (!n) return a + " " + *v + ": expected a whole number from 1 to " + (a == "--learn" ? "100000000" : "4096");
        (a == "--learn" ? options.learn : a == "--jobs" ? options.jobs : options.threads) = static_cast<int>(*n);
      }
    } else {
      return "unknown option " + a;
    }
  }
  if (!options.dataset) {
    // With --learn only the folder is required, since the capture numbers come from each video;
    // otherwise startcapture, endcapture and the folder are. runScoreScene indexes the positional
    // arguments on the strength of this check.
    const std::size_t least = options.learn ? 1 : 3;
    if (options.positional.size() < least) return "too few arguments";
    if (options.jobs) return "--jobs goes with --dataset";
    if (options.skipBad) return "--skip-bad goes with --dataset";
    if (options.videoRows) return "--videos goes with --dataset";
  } else if (!options.learn && options.positional.size() == 1) {
    return "startcapture without endcapture";
  }
  // With --dataset a plot is also allowed without a sweep, as the chart of F-measure per category.
  if (options.plot && !options.sweep && !options.dataset) return "--plot goes with --sweep";
  if (options.range && !options.sweep) return "--range goes with --sweep";
  if (options.saveMasks && options.sweep) return "--save-masks does not go with --sweep";
  if (options.plot) {
    const std::string& p = *options.plot;
    // At least one character must stand before the ending, so ".png" alone is refused. The
    // comparison is case-sensitive.
    if (p.size() < 5 || p.compare(p.size() - 4, 4, ".png") != 0) return *options.plot + ": the plot is a .png file";
  }
  return std::nullopt;
}

// The workbench's command line, with the folder where it takes its file,
// and which user argument each of its places holds (-1: none).
struct WorkbenchLine {
  // Both lists have the same length; origin[i] is the index in Options::positional of the argument
  // at args[i].
  std::vector<std::string> args;
  std::vector<int> origin;
};

WorkbenchLine workbenchLine(const Options& options, const std::string& folder) {
  WorkbenchLine line;
  // The one place that fills the lists, so that they cannot get out of step.
  auto add = [&](const std::string& a, int from) {
    line.args.push_back(a);
    line.origin.push_back(from);
  };
  const std::vector<std::string>& p = options.positional;
  std::size_t next = 0;
  if (options.learn) {
    // Placeholders that hold the two capture places; learnBefore replaces both numbers for each
    // video.
    add("0", -1);
    add("0", -1);
    if (!options.dataset) next = 1;  // the folder
  } else if (options.dataset && p.empty()) {
    // The capture window of a benchmark run for which the user gave no numbers.
    add("1", -1);
    add("30", -1);
  } else {
    add(p[0], 0);
    add(p[1], 1);
    // Skips what has been placed already: the two capture numbers, and without --dataset the
    // folder as well.
    next = options.dataset ? 2 : 3;
  }
  // The folder always lands in the third place, whatever the user's order. "--learn 200 DIR 1.5"
  // becomes 0 0 DIR 1.5 with origins -1 -1 -1 1.
  add(folder, options.dataset || options.learn ? -1 : 2);
  for (std::size_t i = next; i < p.size(); ++i) add(p[i], static_cast<int>(i));
  return line;
}

// Notes on standard error for the arguments the workbench's rules leave
// unused: past the eleventh, or a number that does not start with a digit.
void noteUnusedArguments(const WorkbenchLine& line, std::FILE* err) {
  for (std::size_t i = 0; i < line.args.size(); ++i) {
    // Places filled in by workbenchLine are not the user's doing, and the third place is the
    // folder, which need not start with a digit.
    if (line.origin[i] < 0 || i == 2) continue;
    const std::string& a = line.args[i];
    std::string why;
    if (i >= kWorkbenchArguments) {
      why = "arguments after the eleventh are not read";
    } else if (a.empty() || !std::isdigit(static_cast<unsigned char>(a[0]))) {
      why = "a number starts with a digit";
      // A typographic dash (en, em, minus sign) pasted from a page.
      if (a.rfind("\xE2\x80\x93", 0) == 0 || a.rfind("\xE2\x80\x94", 0) == 0 || a.rfind("\xE2\x88\x92", 0) == 0) {
        why += "; options begin with two ASCII hyphens (--)";
      }
    } else {
      continue;
    }
    std::fprintf(err, "scenescore: note: argument '%s' not used (%s)\n", a.c_str(), why.c_str());
  }
}

// Counted frames before the first segmented one get the masks the workbench
// shows then; worth a word, since they pull the figures down.
void noteEarlyCountedFrames(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                            const std::string& where, std::FILE* err) {
  // As a picture number; wide, since endcapture may be the largest int.
  const long long firstSegmented = std::max<long long>(settings.endCapture, 0) + 1;
  // With endCapture 30, frame 30 is the first segmented one, which is picture 31. If counting
  // starts at picture 20, the note names 20 to 30, or 20 to 25 when the count ends at 25.
  if (sequence.firstCounted() >= firstSegmented) return;
  std::fprintf(err,
               "scenescore: %snote: frames %d to %lld are counted before the models segment (endcapture = %d); the "
               "workbench's raw masks are all foreground and its cleaned masks empty there\n",
               where.c_str(), sequence.firstCounted(), std::min<long long>(firstSegmented - 1, sequence.lastCounted()),
               settings.endCapture);
}

// The learning window of one video under --learn N: the N frames before
// its first counted one (frame numbers from 0; fewer when the video starts
// sooner), segmentation from the first counted frame.
scenelearn::WorkbenchSettings learnBefore(scenelearn::WorkbenchSettings settings, const Sequence& sequence, int n) {
  // Pictures count from 1 and frames from 0, hence the minus 1. With first counted picture 470 and
  // n = 100, endCapture is 469 and startCapture 369, so frames 369 to 468 are learned, which are
  // pictures 370 to 469. A video whose counting starts at picture 51 gets frames 0 to 49 only.
  settings.endCapture = sequence.firstCounted() - 1;
  settings.startCapture = std::max(settings.endCapture - n, 0);
  return settings;
}

std::string numbersLine(const scenelearn::WorkbenchSettings& s) {
  char line[256];
  std::snprintf(line, sizeof line,
                "numbers: HighAvg %g LowAvg %g; codebook high sides %d %d %d, low sides %d %d %d (Y, U, V)",
                static_cast<double>(s.scaleHigh), static_cast<double>(s.scaleLow), s.highSide[0], s.highSide[1],
                s.highSide[2], s.lowSide[0], s.lowSide[1], s.lowSide[2]);
  return line;
}

std::string learningLine(const scenelearn::WorkbenchSettings& s, const std::optional<int>& learn) {
  if (learn) {
    return "learning: in every video the " + std::to_string(*learn) +
           " frames before its first counted frame (fewer where it starts sooner), segmenting from its first "
           "counted frame";
  }
  // The end is exclusive: captures 1 and 30 read as frames 1 to 29, pictures 2 to 30, segmenting
  // from frame 30. The sums are done in long long because the captures may lie at the limits of
  // int.
  return "learning: the workbench's frames " + std::to_string(s.startCapture) + " to " +
         std::to_string(static_cast<long long>(s.endCapture) - 1) + " (pictures " +
         std::to_string(static_cast<long long>(s.startCapture) + 1) + " to " + std::to_string(s.endCapture) +
         "), segmenting from frame " + std::to_string(s.endCapture) + " (picture " +
         std::to_string(static_cast<long long>(s.endCapture) + 1) + "), in every video";
}

// A results folder's row name: its last part.
std::string resultsName(const std::string& folder) {
  // Normalising turns "a/./b/" into "a/b/", whose last part is empty, so the name then comes from
  // the parent: "b". Where no real name is left, as for "/" or "..", the folder is used as given.
  fs::path p = fs::path(folder).lexically_normal();
  std::string name = p.filename().string();
  if (name.empty()) name = p.parent_path().filename().string();
  return name.empty() || name == "." || name == ".." ? folder : name;
}

std::vector<ResultsSource> resultsSources(const Options& options) {
  std::vector<ResultsSource> sources;
  for (const std::string& folder : options.results) {
    // A name that another row has already is replaced by the folder as given.
    std::string name = resultsName(folder);
    // Rows are told apart by name in the report, so a folder called like one of the models, or
    // like an earlier results folder, is shown by its path instead.
    for (int m = 0; m < kModelCount; ++m) {
      if (name == modelName(m)) name = folder;
    }
    for (const ResultsSource& s : sources) {
      if (s.name == name) name = folder;
    }
    sources.push_back({name, folder});
  }
  return sources;
}

bool isFolder(const std::string& path) {
  // The form with an error code does not throw; a path that cannot be examined counts as no
  // folder.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The stop signals clear the bar and end the workers before the program
// ends the way the signal ends it.
void onStopSignal(int number) {
  ProgressBar::clearFromSignal();
  stopWorkersFromSignal();
  // The signal is blocked while its handler runs, so the raise below takes effect when the handler
  // returns. With the default action restored it then ends the process, and the caller sees a
  // death by that signal rather than an ordinary exit.
  std::signal(number, SIG_DFL);
  raise(number);
}

// The stop signals go to the main thread only: the library's threads are
// started here with them blocked, so that a handler never clears the bar
// while the main thread draws it. Not for a parent of worker processes,
// which must not start the library's threads before it forks.
void keepStopSignalsOnThisThread() {
  sigset_t stops, previous;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  // A new thread inherits the mask of the thread that starts it, so the signals must be blocked
  // before the library's threads exist and the old mask restored only afterwards.
  pthread_sigmask(SIG_BLOCK, &stops, &previous);
  // An empty job with one piece per thread, run only to make the library start its threads. The
  // thread count must be set before this call.
  cv::parallel_for_(cv::Range(0, cv::getNumThreads()), [](const cv::Range&) {});
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    // A signal ignored by whoever started us stays ignored.
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

// Output that cannot be written, as opposed to BadInput for what was read. runScoreScene catches
// both; other exceptions pass on to its caller.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string durationText(double seconds) {
  char text[32];
  // The rounded seconds choose the form, so 59.6 reads "1 min 00 s" and not "59.6 s". 125 gives "2
  // min 05 s", and 3725 gives "1 h 02 min", its seconds dropped.
  const long long s = static_cast<long long>(std::lround(seconds));
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
  } else if (s >= 60) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  }
  return text;
}

void writePlot(const std::string& path, const cv::Mat& picture) {
  // Throws instead of returning the reason, so that the run ends before any of its report is
  // printed.
  if (const auto problem = suite::writePictureAtomically(path, picture)) {
    throw Failure(path + ": cannot write the plot: " + *problem);
  }
}

std::string sweepText(const SweepResult& sweep, const std::string& plotPath, bool csv) {
  std::string text = formatSweep(sweep, csv);
  // The CSV already holds the references as columns, and the lines that follow would break its
  // form.
  if (csv) return text;
  for (std::size_t r = 0; r < sweep.referenceModels.size(); ++r) {
    const double f = sweep.referenceFMeasures[r];
    char line[256];
    if (std::isnan(f)) {
      std::snprintf(line, sizeof line, "%s: F-measure n/a\n", sweep.referenceModels[r].c_str());
    } else {
      // The label goes by position: the first two references are taken to be the library's models,
      // and those after them to be results folders.
      std::snprintf(line, sizeof line, "%s%s: F-measure %.4f\n", sweep.referenceModels[r].c_str(),
                    r < 2 ? " (library defaults)" : "", f);
    }
    text += line;
  }
  text += formatSweepBest(sweep);
  text += "plot: " + plotPath + "\n";
  return text;
}

std::vector<int> sweepValuesOf(const Options& options) {
  // An empty list stands for no sweep; --range replaces the default values altogether.
  if (!options.sweep) return {};
  return options.range ? *options.range : defaultSweepValues();
}

// ------------------------------------------------------------ one sequence

std::string scoreOneSequence(const Options& options, const scenelearn::WorkbenchSettings& given,
                             const std::string& plotPath, std::FILE* err) {
  const Sequence sequence(given.file);
  // The window of --learn depends on the first counted frame, so the sequence has to be opened
  // before the settings are final.
  const scenelearn::WorkbenchSettings settings = options.learn ? learnBefore(given, sequence, *options.learn) : given;
  noteEarlyCountedFrames(sequence, settings, "", err);
  ScoreOptions scoreOptions;
  scoreOptions.results = resultsSources(options);
  scoreOptions.sweepValues = sweepValuesOf(options);
  if (options.saveMasks) {
    for (int m = 0; m < kModelCount; ++m) {
      // One folder per model, in the order of the model numbers.
      scoreOptions.saveFolders.push_back((fs::path(*options.saveMasks) / modelFolderName(m)).string());
    }
  }
  // The total is worked out from the options, so they must be complete by now or the bar would run
  // to a wrong end.
  ProgressBar bar(err, picturesPlayed(sequence, scoreOptions));
  const VideoScore score = scoreVideo(sequence, settings, scoreOptions, [&](int done) { bar.update(done); });
  // Clears the line before anything else is printed.
  bar.finish();
  if (!options.sweep) return options.csv ? formatCsv(score.rows) : formatTable(score.rows);

  // Must be given the same values that scoreVideo was given, since the score is read back by them.
  const SweepResult sweep = sweepOf(score, scoreOptions.sweepValues);
  writePlot(plotPath, drawSweepPlot(sweep));
  return sweepText(sweep, plotPath, options.csv);
}

// --------------------------------------------------------- a whole benchmark

std::string scoreBenchmark(const Options& options, const scenelearn::WorkbenchSettings& given,
                           const std::optional<std::string>& plotPath, std::FILE* err) {
  const std::string& root = *options.dataset;
  const std::vector<VideoEntry> videos = findVideos(root);
  // Only the top folder of each results set is looked at here; the folder per video is put
  // together below.
  for (const std::string& r : options.results) {
    if (!isFolder(r)) throw BadInput(r + ": no such folder");
  }
  const std::vector<ResultsSource> results = resultsSources(options);
  const std::vector<int> sweepValues = sweepValuesOf(options);

  // Every video's layout checked before any work starts.
  std::vector<VideoTask> tasks;
  std::vector<std::string> skipped;
  std::vector<int> counted;  // frames, per task
  for (const VideoEntry& v : videos) {
    try {
      const Sequence sequence(v.path);
      VideoTask task;
      task.entry = v;
      task.settings = options.learn ? learnBefore(given, sequence, *options.learn) : given;
      // Until here the file setting holds the dataset's root, taken from the command line.
      task.settings.file = v.path;
      noteEarlyCountedFrames(sequence, task.settings, v.category + "/" + v.name + ": ", err);
      // Every task gets the same sources in the same order, which lets the sums further down treat
      // row r as the same model in each video.
      for (const ResultsSource& r : results) {
        task.options.results.push_back({r.name, (fs::path(r.folder) / v.category / v.name).string()});
      }
      if (options.saveMasks) {
        for (int m = 0; m < kModelCount; ++m) {
          task.options.saveFolders.push_back(
              (fs::path(*options.saveMasks) / modelFolderName(m) / v.category / v.name).string());
        }
      }
      task.options.sweepValues = sweepValues;
      task.pictures = picturesPlayed(sequence, task.options);
      // Pictures times pixels: 1700 pictures of 320 x 240 give 130,560,000. It is worked out in
      // double, since a long video with large pictures could pass the range of int.
      task.cost = static_cast<double>(task.pictures) * sequence.frameSize().area();
      tasks.push_back(task);
      // Grows together with tasks, so counted[t] belongs to tasks[t] even when videos in between
      // were skipped.
      counted.push_back(sequence.lastCounted() - sequence.firstCounted() + 1);
    } catch (const BadInput& e) {
      // Without --skip-bad the first bad video ends the run here, before any scoring has begun.
      if (!options.skipBad) throw;
      std::fprintf(err, "scenescore: skipped: %s\n", e.what());
      skipped.push_back(v.category + "/" + v.name + ": " + e.what());
    }
  }

  long long totalPictures = 0;
  for (const VideoTask& t : tasks) totalPictures += t.pictures;
  WorkerPlan plan;
  plan.jobs = options.jobs.value_or(usableCores());
  // 0 stands for "not given". The count travels in the plan because the parent does not set up the
  // library's threads itself.
  plan.threads = options.threads.value_or(0);
  plan.stopOnBadInput = !options.skipBad;
  const auto started = std::chrono::steady_clock::now();
  ProgressBar bar(err, totalPictures);
  const int videoTotal = static_cast<int>(tasks.size());
  std::vector<VideoOutcome> outcomes = runVideos(tasks, plan, [&](long long pictures, int videosDone) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string note = std::to_string(videosDone) + "/" + std::to_string(videoTotal) + " videos";
    // Assumes that the rest goes at the speed so far: 1000 of 4000 pictures in 30 s leave 30 *
    // 3000 / 1000 = 90 s, shown as "1 min 30 s left". The test avoids a division by zero at the
    // start and an empty remainder at the end.
    if (pictures > 0 && pictures < totalPictures) {
      note += ", " + durationText(elapsed * static_cast<double>(totalPictures - pictures) /
                                  static_cast<double>(pictures)) + " left";
    }
    bar.update(pictures, note);
  });
  bar.finish();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // The scored videos, and the categories that have one.
  std::vector<std::vector<ModelRow>> rows;
  std::vector<std::vector<Confusion>> sweepCounts;
  DatasetReport report;
  std::vector<int> categoryOf;
  long long countedFrames = 0, played = 0;
  for (std::size_t t = 0; t < tasks.size(); ++t) {
    // The outcomes are matched to the tasks by index, whatever order the videos finished in.
    const VideoOutcome& o = outcomes[t];
    if (!o.scored) {
      if (o.problem.empty()) continue;  // not started after an earlier video stopped the run
      // Without --skip-bad the first problem in the order of the tasks is the one reported, even
      // when a later video failed sooner.
      if (!options.skipBad) throw BadInput(o.problem);
      std::fprintf(err, "scenescore: skipped: %s\n", o.problem.c_str());
      skipped.push_back(tasks[t].entry.category + "/" + tasks[t].entry.name + ": " + o.problem);
      continue;
    }
    const VideoEntry& v = tasks[t].entry;
    // Compares with the last category only, so the videos have to come grouped by category; a
    // category that came back later would be listed twice. One whose videos were all skipped does
    // not appear at all.
    if (report.categories.empty() || report.categories.back() != v.category) report.categories.push_back(v.category);
    categoryOf.push_back(static_cast<int>(report.categories.size()) - 1);
    report.videos.push_back(v);
    rows.push_back(o.score.rows);
    sweepCounts.push_back(o.score.sweepCounts);
    countedFrames += counted[t];
    played += o.score.framesPlayed;
  }
  // Covers the case where every video was skipped. The sweep below also relies on it when it reads
  // rows.front().
  if (rows.empty()) throw BadInput(root + ": no video could be scored");
  // Goes to the error stream, so that timing, which changes from run to run, stays out of the
  // report.
  std::fprintf(err, "scenescore: %lld frames of %zu videos in %s, %.1f frames per second\n", played, rows.size(),
               durationText(seconds).c_str(), seconds > 0 ? static_cast<double>(played) / seconds : 0.0);

  report.header.push_back("scenescore --dataset " + root + ": " + std::to_string(rows.size()) + " videos in " +
                          std::to_string(report.categories.size()) + " categories, " + std::to_string(countedFrames) +
                          " counted frames");
  report.header.push_back(numbersLine(given));
  report.header.push_back(learningLine(given, options.learn));
  report.header.push_back(
      "figures: per video from its summed counts; per category the mean of its videos' figures; overall the mean "
      "of the categories' figures; \"" + std::string(kSummedLabel) + "\" from the counts of every video");
  for (const std::string& s : skipped) report.header.push_back("skipped (left out of the means): " + s);

  if (!options.sweep) {
    report.summaries = summarise(rows, categoryOf, static_cast<int>(report.categories.size()));
    if (plotPath) {
      CategoryChart chart;
      chart.categories = report.categories;
      chart.title = "F-measure per category";
      for (const ModelSummary& s : report.summaries) {
        chart.models.push_back(s.model);
        std::vector<double> perCategory;
        // Index 6 is the F-measure, the seventh figure after recall, specificity, FPR, FNR, PWC
        // and precision.
        for (const FigureRow& c : s.categories) perCategory.push_back(c.figures[6]);
        chart.fMeasures.push_back(perCategory);
        chart.overall.push_back(s.overall.figures[6]);
      }
      writePlot(*plotPath, drawCategoryChart(chart));
    }
    std::string text = options.csv ? formatDatasetCsv(report) : formatDatasetTable(report, options.videoRows);
    if (plotPath && !options.csv) text += "plot: " + *plotPath + "\n";
    return text;
  }

  // The sweep: per value and model the overall F-measure, averaged as the
  // table averages.
  SweepResult sweep = sweepShape(sweepValues);
  const int categoryCount = static_cast<int>(report.categories.size());
  auto overallF = [&](const std::function<Confusion(std::size_t video)>& countsOf) {
    // Averages in two steps so that a category with many videos weighs no more than one with few.
    // With 0.8 and 0.6 in one category and 0.9 in another, the means are 0.7 and 0.9 and the
    // result is 0.8, where a plain mean of the three would give 0.767.
    std::vector<std::vector<double>> perCategory(static_cast<std::size_t>(categoryCount));
    for (std::size_t v = 0; v < rows.size(); ++v) {
      perCategory[static_cast<std::size_t>(categoryOf[v])].push_back(figuresOf(countsOf(v)).fMeasure);
    }
    std::vector<double> means;
    for (const std::vector<double>& c : perCategory) means.push_back(meanOfDefined(c));
    return meanOfDefined(means);
  };
  for (std::size_t step = 0; step < sweep.points.size(); ++step) {
    for (int m = 0; m < kSweptCount; ++m) {
      // The counts of one video lie in a flat list, all swept models of the first value, then all
      // of the second. If kSweptCount were 4, value index 2 and model 1 would be at 2 * 4 + 1 = 9.
      sweep.points[step].fMeasures.push_back(overallF(
          [&](std::size_t v) { return sweepCounts[v][step * kSweptCount + static_cast<std::size_t>(m)]; }));
    }
  }
  // Rows before kSweptCount belong to the swept models, whose figures come from sweepCounts; those
  // from there on do not change with the value and become references.
  for (std::size_t r = kSweptCount; r < rows.front().size(); ++r) {
    sweep.referenceModels.push_back(rows.front()[r].model);
    sweep.referenceFMeasures.push_back(overallF([&](std::size_t v) { return rows[v][r].counts; }));
  }
  sweep.title = "Overall F-measure (mean of categories) against the swept value";
  // plotPath holds a value here, because runScoreScene fills in the default name for a sweep.
  writePlot(*plotPath, drawSweepPlot(sweep));
  std::string text;
  // In CSV the header lines become "# " comments ahead of the column names.
  for (const std::string& line : report.header) text += (options.csv ? "# " : "") + line + "\n";
  if (!options.csv) text += "overall F-measure (mean of categories) per value:\n";
  return text + sweepText(sweep, *plotPath, options.csv);
}

}  // namespace

const char* scoreUsageText() { return kUsage; }

int runScoreScene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  if (const auto problem = readOptions(args, options)) {
    std::fprintf(err, "scenescore: %s\n%s", problem->c_str(), kUsage);
    return kFailure;
  }
  // Results nobody can read are not worth the work.
  if (fcntl(fileno(out), F_GETFL) < 0) {
    std::fprintf(err, "scenescore: standard output: %s\n", std::strerror(errno));
    return kFailure;
  }
  // readOptions has made sure that the index exists: the folder comes first with --learn and third
  // without.
  const std::string folder = options.dataset ? *options.dataset : options.positional[options.learn ? 0 : 2];
  const WorkbenchLine line = workbenchLine(options, folder);
  noteUnusedArguments(line, err);
  // The workbench's own reading of its command line.
  const scenelearn::WorkbenchSettings settings = scenelearn::readWorkbenchArguments(line.args).settings;

  std::optional<std::string> plotPath = options.plot;
  if (options.sweep && !plotPath) plotPath = kDefaultPlot;
  if (plotPath) {
    // A file made beside it, and removed again, says it can be written.
    const suite::PendingFile trial(*plotPath);
    if (trial.failure()) {
      std::fprintf(err, "scenescore: %s: cannot write the plot: %s\n", plotPath->c_str(), trial.failure()->c_str());
      return kFailure;
    }
  }
  if (!options.dataset) {
    // Comes before the call below, which starts as many threads as the library is set to use at
    // that moment. With --dataset neither step is taken, as the process still has to fork.
    if (options.threads) cv::setNumThreads(*options.threads);
    keepStopSignalsOnThisThread();
  }
  // Installed before either kind of run, so that a stop during scoring clears the bar and ends the
  // workers.
  installStopHandlers();
  std::string text;
  try {
    // For one sequence the plot's name is used only by a sweep, so the default given here has no
    // effect otherwise.
    text = options.dataset ? scoreBenchmark(options, settings, plotPath, err)
                           : scoreOneSequence(options, settings, plotPath.value_or(kDefaultPlot), err);
  } catch (const BadInput& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
    return kFailure;
  } catch (const Failure& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
    return kFailure;
  }
  // Reached only after a complete run, so a failed one leaves standard output empty. Success still
  // depends on the output being finished without an error.
  std::fputs(text.c_str(), out);
  if (const auto problem = suite::finishOutput(out)) {
    std::fprintf(err, "scenescore: standard output: %s\n", problem->c_str());
    return kFailure;
  }
  return 0;
}

}  // namespace scenescore
