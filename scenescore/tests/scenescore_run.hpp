#pragma once
// The real scenescore binary run through the shell, for the tests of the
// whole program: its exit status and what it wrote to standard output and
// standard error, kept apart.

#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace scenescore_test {

struct Outcome {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string out;
  std::string err;
};

// Runs scenescore with `args`, in `workdir` when one is given. Standard
// output and standard error go to files in `scratch` (beside the working
// folder, so that the folder itself shows what the program wrote).
inline Outcome runScore(const std::vector<std::string>& args, const std::string& scratch,
                        const std::string& workdir = "") {
  std::string command = testkit::shellQuoted(testkit::programPath("scenescore"));
  if (!workdir.empty()) command = "cd " + testkit::shellQuoted(workdir) + " && " + command;
  for (const std::string& a : args) command += " " + testkit::shellQuoted(a);
  command += " >" + testkit::shellQuoted(scratch + "/out") + " 2>" + testkit::shellQuoted(scratch + "/err");
  const int raw = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = testkit::fileText(scratch + "/out");
  o.err = testkit::fileText(scratch + "/err");
  return o;
}

}  // namespace scenescore_test
