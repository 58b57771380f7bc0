/*
 * Joins the results files of one run that was split into shards and reports them as a single run.
 * partFiles turns the arguments into file names, readParts loads them and holds each against the
 * first, placeUnits records which part holds each unit, and mergeParts copies the units out in
 * video and setting order. runMerge then reads the command line stored in the first part again and
 * reports with those options. A part that does not fit ends the merge with an exception that names
 * the file or the unit.
 */
#include "scenescore/merge_run.hpp"

#include "scenescore/per_frame.hpp"
#include "scenescore/run_output.hpp"
#include "scenescore/sequence.hpp"
#include "scenescore/shard_plan.hpp"
#include "scenescore/shard_run.hpp"
#include "scenescore/unit_run.hpp"
#include "scenescore/workbench_line.hpp"
#include "suite/output_file.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

struct Part {
  std::string file;
  ResultsFile results;
  // A file that names no shard counts as part 1 of 1, so the results of an unsplit run are treated
  // as one part that is the whole.
  ShardInfo shard() const { return results.shard.value_or(ShardInfo{1, 1}); }
};

std::string shardText(int index, int count) {
  return "shard " + std::to_string(index) + " of " + std::to_string(count);
}

// What makes `b` another run than `a`, or nothing.
std::optional<std::string> runDifference(const RunIdentity& a, const RunIdentity& b) {
  if (a.mode != b.mode || a.root != b.root) return "another tree (" + b.root + ", not " + a.root + ")";
  if (a.rows != b.rows) return std::string("other rows (models and --results)");
  if (a.numbers != b.numbers) return std::string("other numbers");
  if (a.learn != b.learn) return std::string("another learning window");
  if (a.parameters != b.parameters) return std::string("other parameters");
  if (a.sweeps != b.sweeps) return std::string("other sweeps");
  if (a.videos != b.videos) return std::string("other videos");
  if (a.version != b.version) return "another version of the program (" + b.version + ", not " + a.version + ")";
  if (a.perFrame != b.perFrame) return std::string("per-frame counts in one and not the other");
  return std::nullopt;
}

// Throws unless `part` can be merged with `first`. The arguments have to match because the merge
// keeps the first part's alone and makes the report from them.
void checkSameRun(const Part& first, const Part& part) {
  const auto fail = [&](const std::string& why) {
    throw ResultsFileError(part.file + ": not a part of the run of " + first.file + ": " + why);
  };
  if (const auto why = runDifference(first.results.run, part.results.run)) fail(*why);
  if (part.results.arguments != first.results.arguments) fail("other arguments");
  if (part.shard().count != first.shard().count) {
    fail("a part of " + std::to_string(part.shard().count) + " shards, not of " +
         std::to_string(first.shard().count));
  }
}

// Where each unit came from: [video][setting] -> part, or -1.
using Holders = std::vector<std::vector<int>>;

// Builds the table and refuses a unit outside the run, in the wrong part, or given twice. The plan
// has to come from the run of the first part, whose video list also sizes the table.
Holders placeUnits(const std::vector<Part>& parts, const ShardPlan& plan) {
  const RunIdentity& run = parts.front().results.run;
  // Part 0 is a valid holder, so an empty slot is -1 and the tests on a slot look at its sign.
  Holders holder(run.videos.size(), std::vector<int>(static_cast<std::size_t>(plan.settings()), -1));
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (const UnitResult& u : parts[p].results.units) {
      // These numbers come from a file, so they are checked before shardOf and the table are used
      // with them.
      if (u.video < 0 || u.video >= static_cast<int>(run.videos.size()) || u.setting < 0 ||
          u.setting >= plan.settings()) {
        throw ResultsFileError(parts[p].file + ": a unit outside the run");
      }
      // A unit the plan gives to shard 2 is refused in a file marked 1 of 3, even when no other
      // part holds it.
      const int shard = plan.shardOf(u.video, u.setting);
      if (shard != parts[p].shard().index) {
        throw ResultsFileError(parts[p].file + ": holds the unit " + unitName(run, u.video, u.setting) +
                               ", which is " + shardText(shard, plan.count()) + "'s, as " +
                               shardText(parts[p].shard().index, plan.count()));
      }
      // A reference, so the assignment below lands in the table. A slot already filled tells which
      // earlier part holds the unit, and the message names both files.
      int& slot = holder[static_cast<std::size_t>(u.video)][static_cast<std::size_t>(u.setting)];
      if (slot >= 0) {
        throw ResultsFileError("the unit " + unitName(run, u.video, u.setting) + " is given twice: in " +
                               parts[static_cast<std::size_t>(slot)].file + " and in " + parts[p].file);
      }
      slot = static_cast<int>(p);
    }
  }
  return holder;
}

// Every video left out: those no part could set out (the same in every
// part), then those a part skipped while scoring, by video.
std::vector<SkippedVideo> skippedVideos(const std::vector<Part>& parts) {
  std::vector<SkippedVideo> skipped;
  // Entries with a negative index are taken from the first part alone; gathered from three parts,
  // each would be listed three times.
  for (const SkippedVideo& s : parts.front().results.skipped) {
    if (s.video < 0) skipped.push_back(s);
  }
  // emplace keeps the first problem seen for a video, so one skipped in several parts is listed
  // once, in the words of the earliest part. The map's order gives the order by video.
  std::map<int, std::string> scoring;
  for (const Part& p : parts) {
    for (const SkippedVideo& s : p.results.skipped) {
      if (s.video >= 0) scoring.emplace(s.video, s.problem);
    }
  }
  for (const auto& [video, problem] : scoring) skipped.push_back({video, problem});
  return skipped;
}

// The missing units of each video, per shard that should hold them, as
// one text: "shard 2 of 3 should hold a/b, c/d (HighAvg=1, HighAvg=2)".
std::string missingText(const RunIdentity& run, const ShardPlan& plan,
                        const std::map<int, std::map<int, std::vector<int>>>& missing) {
  std::string text;
  for (const auto& [shard, videos] : missing) {
    text += (text.empty() ? "" : "; ") + shardText(shard, plan.count()) + " should hold ";
    bool firstVideo = true;
    for (const auto& [video, settings] : videos) {
      const VideoInfo& info = run.videos[static_cast<std::size_t>(video)];
      text += (firstVideo ? "" : ", ") + info.category + "/" + info.name;
      firstVideo = false;
      if (run.sweeps.empty()) continue;
      std::string list;
      for (int s : settings) {
        const std::string name = unitName(run, video, s);
        // The setting is what follows " at ", which is four characters long: "a/b at HighAvg=1"
        // leaves "HighAvg=1".
        list += (list.empty() ? "" : ", ") + name.substr(name.find(" at ") + 4);
      }
      // `settings` holds what this one shard lacks, so "every setting" appears only where a single
      // shard should have held all units of the video.
      text += " (" + (static_cast<int>(settings.size()) == plan.settings() ? std::string("every setting") : list) + ")";
    }
  }
  return text;
}

// [shard][video] -> the settings missing, for every video not skipped.
std::map<int, std::map<int, std::vector<int>>> missingUnits(const Holders& holder, const ShardPlan& plan,
                                                            const std::vector<SkippedVideo>& skipped) {
  std::set<int> left;
  // Negative indices land in the set too, but match nothing, since the loop below counts videos
  // from 0.
  for (const SkippedVideo& s : skipped) left.insert(s.video);
  std::map<int, std::map<int, std::vector<int>>> missing;
  for (std::size_t v = 0; v < holder.size(); ++v) {
    if (left.count(static_cast<int>(v))) continue;
    for (int s = 0; s < plan.settings(); ++s) {
      if (holder[v][static_cast<std::size_t>(s)] < 0) {
        // Grouped by the shard the plan gives the unit to, so that the message can say which part
        // to look for.
        missing[plan.shardOf(static_cast<int>(v), s)][static_cast<int>(v)].push_back(s);
      }
    }
  }
  return missing;
}

// Keeps the order of the files. The first one matters most: the others are compared with it, and
// the merge takes the run and the arguments from it.
std::vector<Part> readParts(const std::vector<std::string>& files) {
  std::vector<Part> parts;
  for (const std::string& f : files) {
    parts.push_back({f, readResultsFile(f)});
    if (parts.back().results.arguments.empty()) {
      throw ResultsFileError(f + ": holds no command line to report the run with");
    }
    // On the first turn both are the same part, which differs in nothing, so the first file needs
    // no special case.
    checkSameRun(parts.front(), parts.back());
  }
  return parts;
}

}  // namespace

// A folder is replaced by the results files directly inside it. Any other argument, also a path
// that does not exist, is passed on as a file name.
std::vector<std::string> partFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  for (const std::string& a : arguments) {
    std::error_code error;
    if (!fs::is_directory(a, error)) {
      files.push_back(a);
      continue;
    }
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(a, error)) {
      const std::string name = e.path().filename().string();
      // Hidden files are left out: "a.json" is taken, ".a.json" is not.
      if (name.size() > 5 && name[0] != '.' && name.compare(name.size() - 5, 5, ".json") == 0) {
        found.push_back(e.path().string());
      }
    }
    // A folder that cannot be opened gives an empty loop, so this test comes before the one for an
    // empty list, which would report the wrong cause.
    if (error) throw ResultsFileError(a + ": cannot be read: " + error.message());
    if (found.empty()) throw ResultsFileError(a + ": holds no results file (*.json)");
    // Directory order is unspecified; sorting makes the choice of the first part the same every
    // time.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

// `files` must not be empty, as the first part supplies the run. partFiles keeps to this when
// given at least one argument, because it throws for a folder without results. Missing units throw
// too, unless `partial` is set.
ResultsFile mergeParts(const std::vector<std::string>& files, bool partial) {
  const std::vector<Part> parts = readParts(files);
  const RunIdentity& run = parts.front().results.run;
  const ShardPlan plan(run, parts.front().shard().count);
  const Holders holder = placeUnits(parts, plan);
  ResultsFile merged;
  merged.run = run;
  merged.arguments = parts.front().results.arguments;
  merged.skipped = skippedVideos(parts);
  const auto missing = missingUnits(holder, plan, merged.skipped);
  if (!missing.empty() && !partial) {
    throw ResultsFileError("units missing from the parts: " + missingText(run, plan, missing));
  }
  // With `partial`, a video short of any unit is left out whole: if 14 of its 15 settings are
  // there, none of the 14 is merged. It gets one skipped entry for each shard that lacks units of
  // it.
  std::set<int> incomplete;
  for (const auto& [shard, videos] : missing) {
    for (const auto& [video, settings] : videos) {
      incomplete.insert(video);
      // A map of one shard and one video, so that missingText can word this entry alone.
      std::map<int, std::map<int, std::vector<int>>> one{{shard, {{video, settings}}}};
      merged.skipped.push_back({video, "units missing from the parts: " + missingText(run, plan, one)});
    }
  }
  for (std::size_t v = 0; v < holder.size(); ++v) {
    if (incomplete.count(static_cast<int>(v))) continue;
    for (std::size_t s = 0; s < holder[v].size(); ++s) {
      // Incomplete videos were passed over above, so an empty slot here belongs to a skipped
      // video.
      if (holder[v][s] < 0) continue;
      for (const UnitResult& u : parts[static_cast<std::size_t>(holder[v][s])].results.units) {
        if (u.video == static_cast<int>(v) && u.setting == static_cast<int>(s)) merged.units.push_back(u);
      }
    }
  }
  // The sum over the parts, not the time that passed while they ran side by side.
  for (const Part& p : parts) merged.seconds += p.results.seconds;
  return merged;
}

// `report` holds the options the parts were run with, `options` those of the merge itself; the
// steps below choose between the two.
std::string runMerge(const Options& options) {
  const ResultsFile merged = mergeParts(partFiles(options.positional), options.partial);
  if (merged.units.empty()) throw BadInput(merged.run.root + ": no video could be scored");
  Options report;
  if (const auto problem = readOptions(merged.arguments, report)) {
    throw ResultsFileError("the parts' command line cannot be read: " + *problem);
  }
  // workbenchSettings gets a stream that discards what is written to it; stderr stands in when
  // that cannot be opened.
  std::FILE* quiet = std::fopen("/dev/null", "w");
  const scenelearn::WorkbenchSettings given = workbenchSettings(report, quiet ? quiet : stderr);
  if (quiet) std::fclose(quiet);
  const std::string text = reportResults(merged, report, given, report.plotPath());
  const auto write = [](const std::string& path, const std::string& bytes) {
    if (const auto problem = suite::writeFileAtomically(path, bytes)) {
      throw Failure(path + ": cannot be written: " + *problem);
    }
  };
  if (report.perFrame) write(*report.perFrame, formatPerFrameCsv(merged));
  // Taken from the merge's own options: a shard's --json names the file of that part, not of the
  // whole.
  if (options.json) write(*options.json, resultsJson(merged));
  // The page: where the merge's own --report says, or the parts' command line.
  const Options& asked = options.report ? options : report;
  if (asked.report) {
    // Row names can be checked only now that the run's rows are known. They come from the same
    // command line as the --report in use.
    if (const auto problem = checkReportModels(merged.run, asked.reportModels)) throw Failure(*problem);
    writeReportPage(merged, reportRequestOf(asked, *asked.report));
  }
  return text;
}

}  // namespace scenescore
