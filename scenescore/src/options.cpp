/*
 * Turns a command line into an Options value and checks that the options given go together. A
 * table holds one entry per flag, each with a function that stores the flag's value;
 * readCommandLine looks every argument starting with "--" up there and applies it, and keeps the
 * rest as positionals. validate runs once at the end, when all options are known. Problems travel
 * as text in an optional, empty meaning success, and a CatalogueError thrown while a value is
 * parsed is turned into such a text inside the flag's function.
 */
#include "scenescore/options.hpp"

#include "scenescore/catalogue.hpp"
#include "scenescore/hints.hpp"
#include "scenescore/scoring.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace scenescore {

const char* const kDefaultPlot = "scenescore.png";
const char* const kUsageHint = "scenescore: run scenescore without arguments for its usage\n";

namespace {

// Written by hand, apart from the table in optionFlags, so a new flag needs an entry in both.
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
    "  --sweep [NAME=A:B[:S]]  without NAME: score the average high factor and every\n"
    "                    codebook side set to 1 ... 15, write a plot of F-measure (PNG) and\n"
    "                    print the best value of each; NAME=A:B[:S]: sweep one number (HighAvg,\n"
    "                    LowAvg, HighCB_Y ... LowCB_V, or MODEL.PARAM); twice: a grid of both\n"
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
    "                    --dataset DIR/MODEL/CATEGORY/VIDEO/bin000001.png ...)\n"
    "  --models LIST     the models that run, comma-separated: average-raw, average-cleaned,\n"
    "                    codebook-raw, codebook-cleaned, MOG2, KNN, MOG, GMG, CNT, GSOC, LSBP;\n"
    "                    none for only --results rows (default: the first six)\n"
    "  --set MODEL.PARAM=VALUE  a library model's parameter, e.g. MOG2.varThreshold=25; may be\n"
    "                    repeated\n"
    "  --json FILE       write everything the run computed as JSON\n"
    "  --per-frame FILE  write every counted frame's counts per model as CSV\n"
    "  --rank            print the ranking of the benchmark's tables after the table\n"
    "  --report DIR      write the run as a page, DIR/index.html, with pictures of each\n"
    "                    video's hardest frames\n"
    "  --report-models LIST  with --report: rows whose hardest frames are shown beside the\n"
    "                    best-ranked one's, comma-separated\n"
    "  --compare A.json  with one argument B.json: the differences of B's figures from A's\n"
    "  --shard K/N       with --dataset and --json: score only the K-th of N shares of the\n"
    "                    work units and write them to the --json file, a part of the run\n"
    "  --merge           the arguments are parts (files, or folders of them) of one run split\n"
    "                    with --shard: print what the whole run prints\n"
    "  --partial         with --merge: report the units there are, naming the missing ones\n";

using Problem = std::optional<std::string>;

// A whole number from `low` to `high`, all of the text; nothing otherwise.
std::optional<long> wholeNumber(const std::string& text, long low, long high) {
  // strtol would skip leading spaces and take a '+', so the first character is checked here: " 5"
  // and "+5" are refused.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) return std::nullopt;
  // strtol reports overflow through errno and never clears it, so a value left by an earlier call
  // would look like a failure.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The test of `end` refuses trailing text such as "12x", and also a lone "-", for which strtol
  // converts nothing and leaves `end` at the start.
  if (errno != 0 || *end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

// FIRST:LAST[:STEP] as the values it stands for; nothing when it is not one.
std::optional<std::vector<int>> sweepRange(const std::string& text) {
  // Empty pieces are kept, so "1:" splits into "1" and "", and the second is then refused by
  // wholeNumber.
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
  // A step is at least 1, which keeps the division below from dividing by zero and lets the last
  // loop end.
  const auto step = parts.size() == 3 ? wholeNumber(parts[2], 1, kLargestSweepValue) : std::optional<long>(1);
  if (!first || !last || !step || *last < *first) return std::nullopt;
  // Counted before the list is built: 1:15:2 gives (15 - 1) / 2 + 1 = 8 values. LAST is a limit
  // and need not be reached, as 1:10:4 gives 1, 5 and 9.
  if ((*last - *first) / *step + 1 > kMostSweepValues) return std::nullopt;
  std::vector<int> values;
  for (long v = *first; v <= *last; v += *step) values.push_back(static_cast<int>(v));
  return values;
}

// The kinds of rows: a flag without a value, a text, a repeated text, a
// count from 1 to `most`, and a sweep range.
OptionFlag switchFlag(const char* name, bool Options::*field) {
  // The pointer to member is captured by value, so this one helper serves any bool of Options.
  return {name, "", "", [field](Options& o, const std::string&) -> Problem {
            o.*field = true;
            return std::nullopt;
          }};
}

// Given twice, the later value replaces the earlier one; listFlag is for the options that gather
// theirs.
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
  // A std::string so that the message can be joined with +, and captured by value because the
  // function outlives this call.
  const std::string flag = name;
  return {name, "N", "a number", [field, most, flag](Options& o, const std::string& v) -> Problem {
            // Counts start at 1, so "--jobs 0" is a problem and not a way to ask for the default.
            const auto n = wholeNumber(v, 1, most);
            if (!n) return flag + " " + v + ": expected a whole number from 1 to " + std::to_string(most);
            o.*field = static_cast<int>(*n);
            return std::nullopt;
          }};
}

OptionFlag rangeFlag(const char* name, std::optional<std::vector<int>> Options::*field) {
  const std::string flag = name;
  return {name, "A:B[:S]", "a range FIRST:LAST[:STEP]", [field, flag](Options& o, const std::string& v) -> Problem {
            // A text that is no range leaves the field empty, and that is what the next line
            // tests.
            o.*field = sweepRange(v);
            if (o.*field) return std::nullopt;
            return flag + " " + v + ": expected FIRST:LAST or FIRST:LAST:STEP, whole numbers from 0 to " +
                   std::to_string(kLargestSweepValue) + ", FIRST <= LAST, at most " +
                   std::to_string(kMostSweepValues) + " values";
          }};
}

OptionFlag modelsFlag() {
  return {"--models", "LIST", "a list of models", [](Options& o, const std::string& v) -> Problem {
            try {
              // The exception must not leave this function, since readCommandLine expects a
              // problem as text. A second --models replaces the first list.
              o.models = parseModelList(v);
            } catch (const CatalogueError& e) {
              return std::string(e.what());
            }
            return std::nullopt;
          }};
}

// --report-models LIST: row names, comma-separated, checked against the
// run's rows once they are known.
OptionFlag reportModelsFlag() {
  return {"--report-models", "LIST", "a list of rows", [](Options& o, const std::string& v) -> Problem {
            std::size_t start = 0;
            // `start` may equal the size, so an empty text and the end of "MOG2," are both seen as
            // an empty name and refused. For "MOG2,KNN", `start` goes 0, 5, 9, and 9 is past the
            // size of 8, which ends the loop.
            while (start <= v.size()) {
              const std::size_t comma = std::min(v.find(',', start), v.size());
              const std::string name = v.substr(start, comma - start);
              if (name.empty()) return "--report-models " + v + ": an empty name";
              o.reportModels.push_back(name);
              start = comma + 1;
            }
            return std::nullopt;
          }};
}

OptionFlag setFlag() {
  return {"--set", "MODEL.PARAM=VALUE", "MODEL.PARAM=VALUE", [](Options& o, const std::string& v) -> Problem {
            try {
              // Each use appends, so the settings stay in the order of the command line.
              o.parameters.push_back(parseParameterSetting(v));
            } catch (const CatalogueError& e) {
              return std::string(e.what());
            }
            return std::nullopt;
          }};
}

// NAME=..., NAME a word of letters, digits, '_' and '.': the value of a
// --sweep that names its number.
bool namesASweep(const std::string& next) {
  const std::size_t equals = next.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  for (std::size_t i = 0; i < equals; ++i) {
    // isalnum is undefined for negative values, which a plain char can hold for bytes beyond
    // ASCII.
    const unsigned char c = static_cast<unsigned char>(next[i]);
    if (!std::isalnum(c) && c != '_' && c != '.') return false;
  }
  return true;
}

OptionFlag sweepFlag() {
  OptionFlag flag{"--sweep", "", "", [](Options& o, const std::string& v) -> Problem {
                    // Nothing was taken after the flag, so this is the sweep without a name. It
                    // sets a switch, while named sweeps are gathered in a list of their own.
                    if (v.empty()) {
                      o.sweep = true;
                      return std::nullopt;
                    }
                    try {
                      o.namedSweeps.push_back(parseSweepAxis(v, {}));
                    } catch (const CatalogueError& e) {
                      return std::string(e.what());
                    }
                    return std::nullopt;
                  }};
  // readCommandLine puts the next argument to this test and consumes it only when the answer is
  // true.
  flag.takesOptionalValue = namesASweep;
  return flag;
}

OptionFlag shardFlag() {
  return {"--shard", "K/N", "K/N", [](Options& o, const std::string& v) -> Problem {
            const std::size_t slash = v.find('/');
            // N is read first because it is the upper limit for K: "4/3" fails since 4 is above 3.
            // Without a slash the count is empty, which leaves the index empty too, so one test
            // below covers every failure.
            const auto count = slash == std::string::npos ? std::nullopt : wholeNumber(v.substr(slash + 1), 1, kMostShards);
            const auto index = count ? wholeNumber(v.substr(0, slash), 1, *count) : std::nullopt;
            if (!index) {
              return "--shard " + v + ": expected K/N, whole numbers with 1 <= K <= N <= " + std::to_string(kMostShards);
            }
            o.shard = ShardInfo{static_cast<int>(*index), static_cast<int>(*count)};
            return std::nullopt;
          }};
}

// The pointer stays good after the call, as it points into the static table of optionFlags. Names
// have to match in full; abbreviations are not accepted.
const OptionFlag* findFlag(const std::string& name) {
  for (const OptionFlag& flag : optionFlags()) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

// "unknown option --lern; did you mean --learn?", the question only when a
// known option is near.
std::string unknownOption(const std::string& arg) {
  std::vector<std::string> names;
  for (const OptionFlag& flag : optionFlags()) names.push_back(flag.name);
  const std::optional<std::string> nearest = nearestName(arg, names);
  return "unknown option " + arg + (nearest ? "; did you mean " + *nearest + "?" : "");
}

}  // namespace

// Built on the first call and unchanged after that, which the pointers handed out by findFlag rely
// on.
const std::vector<OptionFlag>& optionFlags() {
  static const std::vector<OptionFlag> flags = {
      switchFlag("--csv", &Options::csv),
      sweepFlag(),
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
      modelsFlag(),
      setFlag(),
      textFlag("--json", "FILE", "a file name", &Options::json),
      textFlag("--per-frame", "FILE", "a file name", &Options::perFrame),
      switchFlag("--rank", &Options::rank),
      textFlag("--report", "DIR", "a folder", &Options::report),
      reportModelsFlag(),
      textFlag("--compare", "A.json", "a results file", &Options::compare),
      shardFlag(),
      switchFlag("--merge", &Options::merge),
      switchFlag("--partial", &Options::partial),
  };
  return flags;
}

// Values for the sweep without a name only; a named sweep carries its range in its own text.
// --range replaces the default values.
std::vector<int> Options::sweepValues() const {
  if (!sweep) return {};
  return range ? *range : defaultSweepValues();
}

// Either kind of sweep gets a plot even when no file is named. Without a sweep there is one only
// if --plot was given.
std::optional<std::string> Options::plotPath() const {
  if (plot) return plot;
  if (sweep || !namedSweeps.empty()) return std::string(kDefaultPlot);
  return std::nullopt;
}

// An optional counts as soon as it is given, so `models` makes this true even when it holds an
// empty list.
bool Options::byUnits() const {
  return models || !parameters.empty() || sweep || !namedSweeps.empty() || json || perFrame || rank || report;
}

std::vector<std::string> Options::chosenModels() const { return models ? *models : defaultModels(); }

// Expects a fresh `options`, because positionals and repeated options are appended to what is
// there. On a problem it returns at once and leaves `options` partly filled.
std::optional<CommandLineProblem> readCommandLine(const std::vector<std::string>& args, Options& options) {
  // Kept as given, before any parsing, because validateSplit looks through the raw arguments for
  // flags.
  options.arguments = args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only a leading "--" makes an option; "-5" or a lone "-" is a positional argument.
    if (arg.rfind("--", 0) != 0) {
      options.positional.push_back(arg);
      continue;
    }
    const OptionFlag* flag = findFlag(arg);
    if (!flag) return CommandLineProblem{unknownOption(arg), false};
    std::string value;
    if (flag->takesValue()) {
      // A required value is the next argument, whatever it looks like. Only an optional one is
      // inspected before it is taken.
      if (i + 1 >= args.size()) return CommandLineProblem{arg + " needs " + flag->needs};
      value = args[++i];
    } else if (flag->takesOptionalValue && i + 1 < args.size() && flag->takesOptionalValue(args[i + 1])) {
      value = args[++i];
    }
    if (const Problem problem = flag->apply(options, value)) return CommandLineProblem{*problem};
  }
  // Checked after the loop, since options may come in any order: --range can stand before the
  // --sweep it needs.
  if (const Problem problem = validate(options)) return CommandLineProblem{*problem};
  return std::nullopt;
}

std::optional<std::string> readOptions(const std::vector<std::string>& args, Options& options) {
  const std::optional<CommandLineProblem> problem = readCommandLine(args, options);
  if (!problem) return std::nullopt;
  return problem->message;
}

// --merge, --partial and --shard.
std::optional<std::string> validateSplit(const Options& options) {
  if (options.merge) {
    if (options.positional.empty()) return "--merge takes the parts: --merge FILE... or a folder of them";
    // Goes through the raw arguments and not the fields, so a flag added to the table later is
    // refused with --merge until it is listed here.
    for (const std::string& arg : options.arguments) {
      if (arg.rfind("--", 0) == 0 && arg != "--merge" && arg != "--partial" && arg != "--json" &&
          arg != "--report" && arg != "--report-models") {
        return "--merge goes with no other option than --partial, --json and --report";
      }
    }
    return std::nullopt;
  }
  // Reached without --merge only, since that branch has returned by now.
  if (options.partial) return "--partial goes with --merge";
  if (options.shard) {
    if (!options.json) return "--shard goes with --json (the part is written there)";
    if (!options.dataset) return "--shard goes with --dataset";
    if (options.compare) return "--compare goes with no other option";
  }
  return std::nullopt;
}

// Returns the first rule broken, so a command line with several problems has them reported one at
// a time. The order also matters because --merge and --compare return early, before the rules for
// a scoring run.
std::optional<std::string> validate(const Options& options) {
  if (options.merge || options.partial || options.shard) {
    if (const auto problem = validateSplit(options)) return problem;
    // The positionals of a merge are parts, so the argument counts below do not apply. A shard is
    // an ordinary scoring run and goes on to those checks.
    if (options.merge) return std::nullopt;
  }
  if (options.compare) {
    // The first file is the value of --compare itself, which leaves exactly one positional for the
    // second.
    if (options.positional.size() != 1) return "--compare takes two results files: --compare A.json B.json";
    if (options.dataset || options.byUnits() || options.sweep || options.csv || options.plot) {
      return "--compare goes with no other option";
    }
    return std::nullopt;
  }
  if (options.namedSweeps.size() > 2) return "--sweep NAME=A:B[:S] at most twice (a grid of two numbers)";
  if (options.sweep && !options.namedSweeps.empty()) return "--sweep without a name does not go with --sweep NAME=...";
  if (!options.namedSweeps.empty() && options.saveMasks) return "--save-masks does not go with --sweep";
  // An empty list of models means that none runs, so the rows have to come from --results.
  if (options.models && options.models->empty() && options.results.empty()) {
    return "--models none goes with --results";
  }
  if (!options.dataset) {
    // startcapture, endcapture and the folder make three; --learn stands in for the first two and
    // leaves the folder.
    const std::size_t least = options.learn ? 1 : 3;
    if (options.positional.size() < least) return "too few arguments";
    if (options.jobs) return "--jobs goes with --dataset";
    if (options.skipBad) return "--skip-bad goes with --dataset";
    if (options.videoRows) return "--videos goes with --dataset";
  } else if (!options.learn && options.positional.size() == 1) {
    // With --dataset the two captures may both be absent, but one alone cannot be used.
    return "startcapture without endcapture";
  }
  // A plot needs something to draw: a sweep of either kind, or the categories of a dataset.
  if (options.plot && !options.sweep && options.namedSweeps.empty() && !options.dataset) {
    return "--plot goes with --sweep";
  }
  // A named sweep does not count here, as its range is part of its own value.
  if (options.range && !options.sweep) return "--range goes with --sweep";
  if (!options.reportModels.empty() && !options.report) return "--report-models goes with --report";
  if (options.saveMasks && options.sweep) return "--save-masks does not go with --sweep";
  if (options.plot) {
    const std::string& p = *options.plot;
    // Five characters at least, so ".png" alone is refused while "a.png" passes. The comparison is
    // exact, so "a.PNG" is refused too.
    if (p.size() < 5 || p.compare(p.size() - 4, 4, ".png") != 0) return *options.plot + ": the plot is a .png file";
  }
  return std::nullopt;
}

const char* scoreUsageText() { return kUsage; }

}  // namespace scenescore
