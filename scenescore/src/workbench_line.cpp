/*
 * Turns the options into the workbench's argument list, two numbers, the folder, then the
 * remaining positionals, and reads the settings from it. Each argument keeps its index among the
 * positionals, or -1 where none is recorded, so the notes on unused arguments can pass over
 * filled-in values.
 */
#include "scenescore/workbench_line.hpp"

namespace scenescore {

std::string scoredFolder(const Options& options) {
  // Without a dataset the positional at this index must exist; it is not checked here.
  return options.dataset ? *options.dataset : options.positional[options.learn ? 0 : 2];
}

WorkbenchLine workbenchLine(const Options& options) {
  WorkbenchLine line;
  auto add = [&](const std::string& a, int from) {
    line.args.push_back(a);
    line.origin.push_back(from);
  };
  const std::vector<std::string>& p = options.positional;
  std::size_t next = 0;
  if (options.learn) {
    add("0", -1);
    add("0", -1);
    if (!options.dataset) next = 1;  // the folder
  } else if (options.dataset && p.empty()) {
    add("1", -1);
    add("30", -1);
  } else {
    add(p[0], 0);
    add(p[1], 1);
    // With a dataset, positionals 5 40 7 become 5 40 DATASET 7, with origins 0 1 -1 2.
    next = options.dataset ? 2 : 3;
  }
  add(scoredFolder(options), options.dataset || options.learn ? -1 : 2);
  for (std::size_t i = next; i < p.size(); ++i) add(p[i], static_cast<int>(i));
  return line;
}

void noteUnusedArguments(const WorkbenchLine& line, std::FILE* err) {
  for (std::size_t i = 0; i < line.args.size(); ++i) {
    // Place 2 holds the folder, which the number check below would otherwise report.
    if (line.origin[i] < 0 || i == 2) continue;
    const std::string& a = line.args[i];
    std::string why;
    // Tested first, so even a well-formed number past the limit is reported.
    if (i >= scenelearn::kWorkbenchArgumentCount) {
      why = "arguments after the eleventh are not read";
    } else if (!scenelearn::isWorkbenchNumber(a)) {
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

scenelearn::WorkbenchSettings workbenchSettings(const Options& options, std::FILE* err) {
  const WorkbenchLine line = workbenchLine(options);
  noteUnusedArguments(line, err);
  return scenelearn::readWorkbenchArguments(line.args).settings;
}

}  // namespace scenescore
