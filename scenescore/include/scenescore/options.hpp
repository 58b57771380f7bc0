#pragma once
// scenescore's command line: every option as a field of one struct, the
// table of flags that fills it, and the one check of the options as a whole.
//
// Adding an option: a field in Options (with its default and a comment), a
// row in the table of optionFlags() (options.cpp), a line in the usage text
// there and a mention in the synopsis of docs/scenescore.md (a test holds the
// table, the usage text and the page together), and, when the option needs
// or excludes another, a check in validate().

#include "scenescore/results_file.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace scenescore {

// Where --sweep writes its plot without --plot (the current folder).
extern const char* const kDefaultPlot;

// The limits of the options' values.
constexpr long kMostLearnFrames = 100000000;  // --learn
constexpr long kMostJobs = 4096;              // --jobs and --threads
constexpr long kMostSweepValues = 1000;       // --range: more is surely a typing error
constexpr long kLargestSweepValue = 1000000;  // --range
constexpr long kMostShards = 100000;          // --shard K/N

struct Options {
  // The arguments that do not begin with "--", in order: the workbench's
  // numbers and DIR (see workbench_line.hpp for how they are read).
  std::vector<std::string> positional;
  // --csv: CSV instead of the table.
  bool csv = false;
  // --sweep: the average high factor and every codebook side swept.
  bool sweep = false;
  // --range A:B[:S]: the values of the sweep (default kSweepFirst ... kSweepLast).
  std::optional<std::vector<int>> range;
  // --plot FILE: the sweep's plot, or with --dataset alone the category chart.
  std::optional<std::string> plot;
  // --dataset ROOT: a whole benchmark ROOT/CATEGORY/VIDEO instead of one sequence.
  std::optional<std::string> dataset;
  // --learn N: each video learns the N frames before its first counted one.
  std::optional<int> learn;
  // --videos: with --dataset, a row per video too.
  bool videoRows = false;
  // --jobs N: with --dataset, videos scored at once (default: every core).
  std::optional<int> jobs;
  // --threads N: the library's threads per video (default: the cores shared).
  std::optional<int> threads;
  // --skip-bad: with --dataset, a video with bad input is left out.
  bool skipBad = false;
  // --results DIR, repeatable: other methods' masks scored as rows of their own.
  std::vector<std::string> results;
  // --save-masks DIR: every model's masks written there.
  std::optional<std::string> saveMasks;
  // --models LIST: the models that run, catalogue names (default: the six).
  std::optional<std::vector<std::string>> models;
  // --set MODEL.PARAM=VALUE, repeatable: library parameters, checked.
  std::vector<ParameterValue> parameters;
  // --sweep NAME=A:B[:S], at most twice: single numbers swept (a grid when
  // twice); the models they affect are filled in by validate's caller.
  std::vector<SweepAxis> namedSweeps;
  // --json FILE: the results file.
  std::optional<std::string> json;
  // --per-frame FILE: every counted frame's counts, CSV.
  std::optional<std::string> perFrame;
  // --rank: the ranked table after the table.
  bool rank = false;
  // --report DIR: the run as a page with pictures (report_page.hpp).
  std::optional<std::string> report;
  // --report-models LIST: with --report, rows shown beside the best-ranked one.
  std::vector<std::string> reportModels;
  // --compare A.json: the differences between A and the one positional
  // argument B.json.
  std::optional<std::string> compare;
  // --shard K/N: with --dataset and --json, only the K-th of N shares of
  // the run's work units, written to the --json file (shard_plan.hpp).
  std::optional<ShardInfo> shard;
  // --merge: the positional arguments are the parts of a split run (files,
  // or folders of them) to merge and report as the whole run (merge_run.hpp).
  bool merge = false;
  // --partial: with --merge, report the units there are when some are missing.
  bool partial = false;
  // Every argument as given, for the results file (see ResultsFile::arguments).
  std::vector<std::string> arguments;

  // The values swept: empty without --sweep.
  std::vector<int> sweepValues() const;
  // Whether the run scores its settings as work units (scoreUnits): with
  // any sweep, --models, --set, --json, --per-frame, --rank or --report.
  bool byUnits() const;
  // The models that run: --models, or the six.
  std::vector<std::string> chosenModels() const;
  // Where a picture is written: --plot, or kDefaultPlot for a sweep; nothing
  // when no picture is made.
  std::optional<std::string> plotPath() const;
};

// One row of the table of flags.
struct OptionFlag {
  std::string name;  // "--csv"
  // The value's name in the usage text and the manual page ("FILE"); empty
  // for a flag that takes no value.
  std::string value;
  // What a missing value is called ("a file name" in "--plot needs a file
  // name").
  std::string needs;
  // Checks the value (empty for a flag without one) and stores it in the
  // flag's field; says why the value is refused, or nothing.
  std::function<std::optional<std::string>(Options&, const std::string& value)> apply;
  // For a flag without a value whose value may follow (--sweep): whether
  // the next argument is that value. Empty for every other flag.
  std::function<bool(const std::string& next)> takesOptionalValue = {};

  bool takesValue() const { return !value.empty(); }
};

// Every flag, in the order of the usage text.
const std::vector<OptionFlag>& optionFlags();

// Why a command line cannot be used, and what helps the user on from there.
struct CommandLineProblem {
  std::string message;
  // True: the usage text follows the message. False: one line of hint
  // (kUsageHint) is enough, as after an unknown option, whose message names
  // the nearest known option where one is near.
  bool wantsUsage = true;
};

// Fills `options` from `args` (the arguments after the program name): each
// flag by its row of the table, anything else positional; then validate().
// Says why the command line cannot be used, or nothing. The first problem
// in the order of the arguments is the one said.
std::optional<CommandLineProblem> readCommandLine(const std::vector<std::string>& args, Options& options);

// readCommandLine's message alone.
std::optional<std::string> readOptions(const std::vector<std::string>& args, Options& options);

// The line after a problem that needs no usage text.
extern const char* const kUsageHint;

// The checks of the options as a whole: the positional arguments there
// must be, and the options that go only with others.
std::optional<std::string> validate(const Options& options);

// The usage text, as printed after a command-line problem.
const char* scoreUsageText();

}  // namespace scenescore
