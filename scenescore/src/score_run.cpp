#include "scenescore/score_run.hpp"

#include "scenescore/confusion.hpp"
#include "scenescore/model_runs.hpp"
#include "scenescore/report.hpp"
#include "scenescore/scoring.hpp"
#include "scenescore/sequence.hpp"
#include "scenescore/sweep_plot.hpp"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <optional>

namespace scenescore {

const char* const kDefaultPlot = "scenescore.png";

namespace {

constexpr int kBadInput = 2;

const char kUsage[] =
    "usage: scenescore startcapture endcapture DIR [HighAvg LowAvg HighCB_Y LowCB_Y HighCB_U LowCB_U HighCB_V "
    "LowCB_V]\n"
    "                  [--csv] [--sweep [--plot FILE]]\n"
    "Scores the workbench's average and codebook models (raw and cleaned masks) and the\n"
    "library's MOG2 and KNN against the ground truth of DIR: input/in000001.jpg or .png ...,\n"
    "groundtruth/gt000001.png ..., temporalROI.txt (first and last counted frame), optional\n"
    "ROI.bmp. The numbers are those of scenelearn; frame k of the workbench is picture k + 1.\n"
    "  --csv          print CSV instead of the table\n"
    "  --sweep        score the average high factor and every codebook side set to 1 ... 15,\n"
    "                 write a plot of F-measure (PNG) and print the best value of each\n"
    "  --plot FILE    where --sweep writes the plot (default scenescore.png)\n";

struct Options {
  std::vector<std::string> positional;
  bool csv = false;
  bool sweep = false;
  std::optional<std::string> plot;
};

// Why the command line cannot be used, or nothing.
std::optional<std::string> readOptions(const std::vector<std::string>& args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      options.positional.push_back(a);
    } else if (a == "--csv") {
      options.csv = true;
    } else if (a == "--sweep") {
      options.sweep = true;
    } else if (a == "--plot") {
      if (i + 1 >= args.size()) return "--plot needs a file name";
      options.plot = args[++i];
    } else {
      return "unknown option " + a;
    }
  }
  if (options.positional.size() < 3) return "too few arguments";
  if (options.plot && !options.sweep) return "--plot goes with --sweep";
  if (options.plot) {
    const std::string& p = *options.plot;
    if (p.size() < 5 || p.compare(p.size() - 4, 4, ".png") != 0) return *options.plot + ": the plot is a .png file";
  }
  return std::nullopt;
}

// Counted frames before the first segmented one get the masks the workbench
// shows then; worth a word, since they pull the figures down.
void noteEarlyCountedFrames(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings, std::FILE* err) {
  const int firstSegmented = std::max(settings.endCapture, 0) + 1;  // as a picture number
  if (sequence.firstCounted() >= firstSegmented) return;
  std::fprintf(err,
               "scenescore: note: frames %d to %d are counted before the models segment (endcapture = %d); the "
               "workbench's raw masks are all foreground and its cleaned masks empty there\n",
               sequence.firstCounted(), std::min(firstSegmented - 1, sequence.lastCounted()), settings.endCapture);
}

}  // namespace

const char* scoreUsageText() { return kUsage; }

int runScoreScene(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  if (const auto problem = readOptions(args, options)) {
    std::fprintf(err, "scenescore: %s\n%s", problem->c_str(), kUsage);
    return kBadInput;
  }
  // The workbench's own reading of its command line; the folder stands
  // where it takes its file.
  const scenelearn::WorkbenchSettings settings = scenelearn::readWorkbenchArguments(options.positional).settings;
  const std::string& dir = settings.file;
  try {
    const Sequence sequence(dir);
    noteEarlyCountedFrames(sequence, settings, err);
    if (!options.sweep) {
      const std::vector<ModelRow> rows = scoreModels(sequence, settings, err);
      const std::string text = options.csv ? formatCsv(rows) : formatTable(rows);
      std::fputs(text.c_str(), out);
      return 0;
    }
    const SweepRun run = sweepModels(sequence, settings, err);
    const std::string plotPath = options.plot.value_or(kDefaultPlot);
    bool written = false;
    try {
      written = cv::imwrite(plotPath, drawSweepPlot(run.sweep, run.references));
    } catch (const cv::Exception&) {
      written = false;
    }
    if (!written) throw BadInput(plotPath + ": cannot write the plot");
    std::string text = formatSweep(run.sweep, options.csv);
    if (!options.csv) {
      for (const PlotReference& r : run.references) {
        char line[128];
        std::snprintf(line, sizeof line, "%s (library defaults): F-measure %.4f\n", r.model.c_str(), r.fMeasure);
        text += line;
      }
      text += formatSweepBest(run.sweep);
      text += "plot: " + plotPath + "\n";
    }
    std::fputs(text.c_str(), out);
    return 0;
  } catch (const BadInput& e) {
    std::fprintf(err, "scenescore: %s\n", e.what());
    return kBadInput;
  }
}

}  // namespace scenescore
