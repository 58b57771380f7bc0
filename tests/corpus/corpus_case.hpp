// One row of the bad-input corpus: a program run on one bad input and how
// that run must end. Each program's rows sit in a table of their own
// (*_rows.cpp); the runner (bad_input_corpus_test.cpp) writes the corpus
// and plays every row.
//
// A row names its fields as it is written:
//   Row("HuepatchFolder").runs("huepatch", {"folder.png", "colour.png"}).exits(255).prints("Patch = 0, ...")
// Every row states its ending, exits(status) or waitsForKey(); the rest
// is optional.

#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace corpus {

// How a run must end.
enum class Ending {
  Unstated,     // a row that forgot its ending: the case fails and says so
  Exits,        // on its own, with the row's status
  WaitsForKey,  // shows its windows (or message box) and waits for the user
};

// Argument placeholders, expanded when the case runs.
inline const char* const kManyArguments = "<1000 arguments>";  // 1000 times "1"
inline const char* const kLongArgument = "<100 KB argument>";  // 102400 times 'a'

// A named pipe made afresh for each run that uses it; the test is its
// writer and feeds it the corpus file the row names.
inline const char* const kStream = "stream.avi";
// Feeds for kStream.
inline const char* const kNoFeed = nullptr;
inline const char* const kEmptyFeed = "";  // the writer opens the pipe and closes it again

struct CorpusCase {
  std::string name;
  std::string program;
  std::vector<std::string> args;  // file names are relative to the corpus folder
  Ending ending = Ending::Unstated;
  int status = 0;  // exit status (0-255) for Ending::Exits
  // What standard output begins with; empty: the program prints nothing.
  const char* output = "";
  // Folder of the corpus the program starts in ("" the corpus itself): it
  // holds what VisageFind finds under its cascade's name.
  const char* workdir = "";
  const char* feed = kNoFeed;  // what the test writes into kStream
  // A camera the row counts on being absent (-1: none); the row is skipped
  // on a machine that has it.
  int absentCamera = -1;
  // The program's own lines on standard error, one per line of this text,
  // each matched as the start of its line ("" none).
  const char* errors = "";
};

// Builds a CorpusCase field by named field.
class Row {
 public:
  explicit Row(std::string name) { case_.name = std::move(name); }

  // The program (a name in the build's bin folder, or a full path such as
  // /bin/bash for a row that needs a shell) and its arguments.
  Row& runs(std::string program, std::vector<std::string> args) {
    case_.program = std::move(program);
    case_.args = std::move(args);
    return *this;
  }
  Row& exits(int status) {
    case_.ending = Ending::Exits;
    case_.status = status;
    return *this;
  }
  Row& waitsForKey() {
    case_.ending = Ending::WaitsForKey;
    return *this;
  }
  Row& prints(const char* outputStart) {
    case_.output = outputStart;
    return *this;
  }
  Row& startsIn(const char* workdir) {
    case_.workdir = workdir;
    return *this;
  }
  Row& fedFrom(const char* feed) {
    case_.feed = feed;
    return *this;
  }
  Row& needsNoCamera(int index) {
    case_.absentCamera = index;
    return *this;
  }
  Row& reports(const char* errorLines) {
    case_.errors = errorLines;
    return *this;
  }

  operator CorpusCase() const { return case_; }  // NOLINT: rows are written as Row(...) in a CorpusCase table

 private:
  CorpusCase case_;
};

inline void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

// The test every row runs through; the rows' tables instantiate it.
class BadInputCorpus : public ::testing::TestWithParam<CorpusCase> {};

inline std::string rowName(const ::testing::TestParamInfo<CorpusCase>& info) { return info.param.name; }

}  // namespace corpus
