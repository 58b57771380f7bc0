// The table of flags against what the user reads (the usage text and the
// manual page's synopsis), and the reading of a command line through it.

#include "scenescore/options.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using scenescore::OptionFlag;
using scenescore::Options;

// A set drops repeated names, so comparing its size with the table's shows whether a name occurs
// twice.
std::set<std::string> tableNames() {
  std::set<std::string> names;
  for (const OptionFlag& flag : scenescore::optionFlags()) names.insert(flag.name);
  return names;
}

// The cast matters because isalnum is undefined for negative values, which a plain char above 127
// can have. The hyphen counts, so a name such as --save-masks is read as one flag.
bool flagCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// The places where a flag ("--word") begins in `text`, with the flag.
std::vector<std::pair<std::size_t, std::string>> flagsAt(const std::string& text) {
  std::vector<std::pair<std::size_t, std::string>> found;
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    // A "--" right after a letter, digit or hyphen is inside a word or a longer row of hyphens and
    // begins no flag.
    if (at > 0 && flagCharacter(text[at - 1])) continue;
    // Passes over "--" on its own or before punctuation, as text about the hyphens themselves
    // would have it.
    if (at + 2 >= text.size() || !std::isalpha(static_cast<unsigned char>(text[at + 2]))) continue;
    std::size_t end = at + 2;
    while (end < text.size() && flagCharacter(text[end])) ++end;
    found.push_back({at, text.substr(at, end - at)});
    // The loop adds 2 before it searches again, so this makes the search go on exactly at end. For
    // "--csv x" the flag ends at 5, at becomes 3 and the next search starts at 5.
    at = end - 2;
  }
  return found;
}

std::set<std::string> flagsIn(const std::string& text) {
  std::set<std::string> names;
  // Keeps the names and drops the places, so a flag mentioned several times counts once.
  for (const auto& flag : flagsAt(text)) names.insert(flag.second);
  return names;
}

// Whether the flag at `at` is followed by a value's name: a space and a
// capital.
bool valueFollows(const std::string& text, std::size_t at, const std::string& flag) {
  const std::size_t next = at + flag.size();
  // In "--jobs N" the flag is 6 long, so position 6 must be the space and 7 the capital. The
  // length check comes first, which makes a flag at the very end of the text count as having no
  // value. A description that followed a flag after one space and began with a capital would be
  // taken for a value.
  return next + 1 < text.size() && text[next] == ' ' && std::isupper(static_cast<unsigned char>(text[next + 1]));
}

// getline drops the line ends, and a final newline adds no empty line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The synopsis of the page the manual page is made from: from its heading
// to the next one.
std::string synopsis() {
  // The path is a macro that has to be defined when the test is compiled.
  std::ifstream in(SCENESCORE_DOCS_PAGE);
  std::stringstream page;
  page << in.rdbuf();
  const std::string text = page.str();
  const std::size_t start = text.find("## Synopsis");
  // An unreadable page has no heading either, so both cases come back empty and the caller's
  // ASSERT reports them.
  if (start == std::string::npos) return "";
  // The blank after the two signs keeps a "###" subheading from ending the section. Searching from
  // start + 1 looks past the synopsis heading itself.
  const std::size_t end = text.find("\n## ", start + 1);
  // Without a later heading the synopsis runs to the end of the page.
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(OptionTable, NamesAreUniqueAndValuesHaveANameAndAMessage) {
  EXPECT_EQ(tableNames().size(), scenescore::optionFlags().size());
  for (const OptionFlag& flag : scenescore::optionFlags()) {
    EXPECT_EQ(flag.name.rfind("--", 0), 0u) << flag.name;
    // The "needs" text is what a user reads when the value is left out, so a flag must have one
    // exactly when it takes a value.
    EXPECT_EQ(flag.takesValue(), !flag.needs.empty()) << flag.name;
    // Each row must carry something to call; an empty entry would convert to false.
    EXPECT_TRUE(flag.apply) << flag.name;
  }
}

// Each option line of the usage text is a row of the table, in its order,
// with the row's value name; and the text names no other flag.
TEST(OptionTable, UsageTextListsEveryFlagInOrderWithItsValue) {
  std::vector<std::string> listed;
  for (const std::string& line : linesOf(scenescore::scoreUsageText())) {
    // Option lines are told from prose by their indent of exactly two blanks. The indent is cut
    // off, so the flag begins at position 0, where the checks below expect it.
    if (line.rfind("  --", 0) == 0) listed.push_back(line.substr(2));
  }
  const std::vector<OptionFlag>& flags = scenescore::optionFlags();
  // Fatal, because the loop indexes both lists together.
  ASSERT_EQ(listed.size(), flags.size());
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const std::string head = flags[i].takesValue() ? flags[i].name + " " + flags[i].value : flags[i].name;
    // The added blank makes the name end there: without it a line for a longer flag with the same
    // beginning would match as well.
    EXPECT_EQ(listed[i].rfind(head + " ", 0), 0u) << listed[i] << " for " << head;
    // The converse check: a flag without a value must not look as if it had one.
    EXPECT_EQ(valueFollows(listed[i], 0, flags[i].name), flags[i].takesValue()) << listed[i];
  }
  // Compares the whole text, so a flag mentioned in the prose but absent from the table is found
  // too.
  EXPECT_EQ(flagsIn(scenescore::scoreUsageText()), tableNames());
}

// The manual page's synopsis names exactly the table's flags, each value
// under the table's name for it.
TEST(OptionTable, ManualPageSynopsisNamesEveryFlagWithItsValue) {
  const std::string text = synopsis();
  // Stops here if the page or its heading is missing, as the comparisons below would then only
  // report every flag as absent.
  ASSERT_FALSE(text.empty()) << "no synopsis in " << SCENESCORE_DOCS_PAGE;
  EXPECT_EQ(flagsIn(text), tableNames());
  for (const OptionFlag& flag : scenescore::optionFlags()) {
    if (flag.takesValue()) {
      // One mention with the value's name is enough here; the loop below then looks at every
      // mention.
      EXPECT_NE(text.find(flag.name + " " + flag.value), std::string::npos) << flag.name;
    }
  }
  // A flag may stand in the synopsis several times, and at each place a value must follow exactly
  // when the table says so.
  for (const auto& [at, name] : flagsAt(text)) {
    for (const OptionFlag& flag : scenescore::optionFlags()) {
      if (flag.name == name) {
        EXPECT_EQ(valueFollows(text, at, name), flag.takesValue()) << name << " at " << at;
      }
    }
  }
}

// A command line and the complete message expected for it.
struct ReadCase {
  std::vector<std::string> args;
  std::string problem;  // empty: read
};

// The first problem in argument order wins, then the whole-set checks.
TEST(ReadOptions, SaysTheFirstProblem) {
  // --bogus and a bad --jobs appear in both orders to show that the earlier one is reported.
  // Limits are tried one step outside, such as 4097 for a maximum of 4096. A lone number after
  // --dataset is a start without an end, unless --learn is given too. In the last case --plot
  // takes "--csv" as its value, although that looks like a flag.
  const ReadCase cases[] = {
      {{"1", "30", "d"}, ""},
      {{"1", "30"}, "too few arguments"},
      {{"--bogus", "--jobs", "0"}, "unknown option --bogus"},
      {{"--jobs", "0", "--bogus"}, "--jobs 0: expected a whole number from 1 to 4096"},
      {{"--learn", "100000001", "d"}, "--learn 100000001: expected a whole number from 1 to 100000000"},
      {{"--threads", "4097", "1", "30", "d"}, "--threads 4097: expected a whole number from 1 to 4096"},
      {{"1", "30", "d", "--plot"}, "--plot needs a file name"},
      {{"--range"}, "--range needs a range FIRST:LAST[:STEP]"},
      {{"--results"}, "--results needs a folder"},
      {{"--jobs"}, "--jobs needs a number"},
      {{"1", "30", "d", "--sweep", "--range", "5:1"},
       "--range 5:1: expected FIRST:LAST or FIRST:LAST:STEP, whole numbers from 0 to 1000000, FIRST <= LAST, at "
       "most 1000 values"},
      {{"--jobs", "2", "1", "30", "d"}, "--jobs goes with --dataset"},
      {{"--dataset", "r", "5"}, "startcapture without endcapture"},
      {{"--dataset", "r", "--learn", "5", "5"}, ""},
      {{"1", "30", "d", "--plot", "a.png"}, "--plot goes with --sweep"},
      {{"1", "30", "d", "--range", "1:3"}, "--range goes with --sweep"},
      {{"1", "30", "d", "--sweep", "--save-masks", "m"}, "--save-masks does not go with --sweep"},
      {{"1", "30", "d", "--sweep", "--plot", "a.jpg"}, "a.jpg: the plot is a .png file"},
      {{"1", "30", "d", "--sweep", "--plot", "--csv"}, "--csv: the plot is a .png file"},
  };
  for (const ReadCase& c : cases) {
    // A new object for each case, so that nothing read earlier can satisfy or upset a later check.
    Options options;
    const auto problem = scenescore::readOptions(c.args, options);
    // No problem comes back as an empty optional, which value_or turns into the empty string used
    // in the table.
    EXPECT_EQ(problem.value_or(""), c.problem) << c.args.front() << " ... (" << c.args.size() << " arguments)";
  }
}

TEST(ReadOptions, FillsTheFieldsOfItsRows) {
  Options options;
  // The result is the problem, so ASSERT_FALSE means that the line was read.
  ASSERT_FALSE(scenescore::readOptions({"--dataset", "r", "--csv", "--results", "a", "2", "--results", "b", "--plot",
                                        "x.png", "--plot", "y.png", "--jobs", "3", "-5", "--sweep", "--range", "2:8:3"},
                                       options));
  // "-5" has a single hyphen and stays a positional argument. Positional arguments keep their
  // order even with flags between them.
  EXPECT_EQ(options.positional, (std::vector<std::string>{"2", "-5"}));
  EXPECT_EQ(options.dataset.value_or(""), "r");
  EXPECT_TRUE(options.csv);
  // Repeated flags differ by row: --results collects its values, while for --plot the last one
  // wins.
  EXPECT_EQ(options.results, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(options.plot.value_or(""), "y.png");
  EXPECT_EQ(options.jobs.value_or(0), 3);
  // 2:8:3 counts 2, 5, 8, with the last value included.
  EXPECT_EQ(options.sweepValues(), (std::vector<int>{2, 5, 8}));
  // Flags that were not given leave their fields unset.
  EXPECT_FALSE(options.videoRows);
  EXPECT_FALSE(options.threads);
}

TEST(ReadOptions, ThePlotGoesToTheDefaultOnlyForASweep) {
  Options plain;
  ASSERT_FALSE(scenescore::readOptions({"1", "30", "d"}, plain));
  // Without --sweep there is no plot path at all, not even the default.
  EXPECT_FALSE(plain.plotPath());
  EXPECT_TRUE(plain.sweepValues().empty());
  Options sweep;
  ASSERT_FALSE(scenescore::readOptions({"1", "30", "d", "--sweep"}, sweep));
  EXPECT_EQ(sweep.plotPath().value_or(""), scenescore::kDefaultPlot);
  // A sweep without --range has 15 values; program_test.cpp counts the same number of rows in the
  // printed table.
  EXPECT_EQ(sweep.sweepValues().size(), 15u);
}

}  // namespace
