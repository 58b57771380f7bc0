#include "scenescore/options.hpp"

#include "scenescore/scoring.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace scenescore {

const char* const kDefaultPlot = "scenescore.png";

namespace {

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

using Problem = std::optional<std::string>;

// A whole number from `low` to `high`, all of the text; nothing otherwise.
std::optional<long> wholeNumber(const std::string& text, long low, long high) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

// FIRST:LAST[:STEP] as the values it stands for; nothing when it is not one.
std::optional<std::vector<int>> sweepRange(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  const auto first = wholeNumber(parts[0], 0, kLargestSweepValue);
  const auto last = wholeNumber(parts[1], 0, kLargestSweepValue);
  const auto step = parts.size() == 3 ? wholeNumber(parts[2], 1, kLargestSweepValue) : std::optional<long>(1);
  if (!first || !last || !step || *last < *first) return std::nullopt;
  if ((*last - *first) / *step + 1 > kMostSweepValues) return std::nullopt;
  std::vector<int> values;
  for (long v = *first; v <= *last; v += *step) values.push_back(static_cast<int>(v));
  return values;
}

// The kinds of rows: a flag without a value, a text, a repeated text, a
// count from 1 to `most`, and a sweep range.
OptionFlag switchFlag(const char* name, bool Options::*field) {
  return {name, "", "", [field](Options& o, const std::string&) -> Problem {
            o.*field = true;
            return std::nullopt;
          }};
}

OptionFlag textFlag(const char* name, const char* value, const char* needs,
                    std::optional<std::string> Options::*field) {
  return {name, value, needs, [field](Options& o, const std::string& v) -> Problem {
            o.*field = v;
            return std::nullopt;
          }};
}

OptionFlag listFlag(const char* name, const char* value, const char* needs, std::vector<std::string> Options::*field) {
  return {name, value, needs, [field](Options& o, const std::string& v) -> Problem {
            (o.*field).push_back(v);
            return std::nullopt;
          }};
}

OptionFlag countFlag(const char* name, std::optional<int> Options::*field, long most) {
  const std::string flag = name;
  return {name, "N", "a number", [field, most, flag](Options& o, const std::string& v) -> Problem {
            const auto n = wholeNumber(v, 1, most);
            if (!n) return flag + " " + v + ": expected a whole number from 1 to " + std::to_string(most);
            o.*field = static_cast<int>(*n);
            return std::nullopt;
          }};
}

OptionFlag rangeFlag(const char* name, std::optional<std::vector<int>> Options::*field) {
  const std::string flag = name;
  return {name, "A:B[:S]", "a range FIRST:LAST[:STEP]", [field, flag](Options& o, const std::string& v) -> Problem {
            o.*field = sweepRange(v);
            if (o.*field) return std::nullopt;
            return flag + " " + v + ": expected FIRST:LAST or FIRST:LAST:STEP, whole numbers from 0 to " +
                   std::to_string(kLargestSweepValue) + ", FIRST <= LAST, at most " +
                   std::to_string(kMostSweepValues) + " values";
          }};
}

const OptionFlag* findFlag(const std::string& name) {
  for (const OptionFlag& flag : optionFlags()) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

}  // namespace

const std::vector<OptionFlag>& optionFlags() {
  static const std::vector<OptionFlag> flags = {
      switchFlag("--csv", &Options::csv),
      switchFlag("--sweep", &Options::sweep),
      rangeFlag("--range", &Options::range),
      textFlag("--plot", "FILE", "a file name", &Options::plot),
      textFlag("--dataset", "ROOT", "a folder", &Options::dataset),
      countFlag("--learn", &Options::learn, kMostLearnFrames),
      switchFlag("--videos", &Options::videoRows),
      countFlag("--jobs", &Options::jobs, kMostJobs),
      countFlag("--threads", &Options::threads, kMostJobs),
      switchFlag("--skip-bad", &Options::skipBad),
      listFlag("--results", "DIR", "a folder", &Options::results),
      textFlag("--save-masks", "DIR", "a folder", &Options::saveMasks),
  };
  return flags;
}

std::vector<int> Options::sweepValues() const {
  if (!sweep) return {};
  return range ? *range : defaultSweepValues();
}

std::optional<std::string> Options::plotPath() const {
  if (plot) return plot;
  if (sweep) return std::string(kDefaultPlot);
  return std::nullopt;
}

std::optional<std::string> readOptions(const std::vector<std::string>& args, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      options.positional.push_back(arg);
      continue;
    }
    const OptionFlag* flag = findFlag(arg);
    if (!flag) return "unknown option " + arg;
    std::string value;
    if (flag->takesValue()) {
      if (i + 1 >= args.size()) return arg + " needs " + flag->needs;
      value = args[++i];
    }
    if (const Problem problem = flag->apply(options, value)) return problem;
  }
  return validate(options);
}

std::optional<std::string> validate(const Options& options) {
  if (!options.dataset) {
    const std::size_t least = options.learn ? 1 : 3;
    if (options.positional.size() < least) return "too few arguments";
    if (options.jobs) return "--jobs goes with --dataset";
    if (options.skipBad) return "--skip-bad goes with --dataset";
    if (options.videoRows) return "--videos goes with --dataset";
  } else if (!options.learn && options.positional.size() == 1) {
    return "startcapture without endcapture";
  }
  if (options.plot && !options.sweep && !options.dataset) return "--plot goes with --sweep";
  if (options.range && !options.sweep) return "--range goes with --sweep";
  if (options.saveMasks && options.sweep) return "--save-masks does not go with --sweep";
  if (options.plot) {
    const std::string& p = *options.plot;
    if (p.size() < 5 || p.compare(p.size() - 4, 4, ".png") != 0) return *options.plot + ": the plot is a .png file";
  }
  return std::nullopt;
}

const char* scoreUsageText() { return kUsage; }

}  // namespace scenescore
