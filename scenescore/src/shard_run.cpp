/*
 * Narrows a run's tasks to one shard's share and words what is reported about it. The share comes
 * from a ShardPlan built anew from the run, and the returned indices tie the kept tasks back to
 * the tasks before the cut. The other functions turn arguments, units and the finished part into
 * text for reports.
 */
#include "scenescore/shard_run.hpp"

#include "scenescore/json.hpp"
#include "scenescore/options.hpp"
#include "scenescore/shard_plan.hpp"

namespace scenescore {

// Returns, for each task left in work, its index before the cut. Tasks must stand in the order of
// run.videos, since a task's index is used as the plan's video number.
std::vector<int> keepShardShare(WorkUnits& work, const RunIdentity& run, const std::optional<ShardInfo>& shard) {
  std::vector<int> videoOf;
  if (!shard) {
    for (std::size_t t = 0; t < work.tasks.size(); ++t) videoOf.push_back(static_cast<int>(t));
    return videoOf;
  }
  const ShardPlan plan(run, shard->count);
  WorkUnits kept;
  kept.skipped = work.skipped;
  for (std::size_t t = 0; t < work.tasks.size(); ++t) {
    std::vector<int> settings = plan.settingsOf(shard->index, static_cast<int>(t));
    if (settings.empty()) continue;
    VideoTask task = work.tasks[t];
    // A task holding 3 of 12 settings keeps a quarter of its cost. The share is taken before the
    // settings are moved away.
    const double share = static_cast<double>(settings.size()) / plan.settings();
    task.cost *= share;
    task.plan.settings = std::move(settings);
    kept.tasks.push_back(std::move(task));
    kept.countedFrames.push_back(work.countedFrames[t]);
    videoOf.push_back(static_cast<int>(t));
  }
  work = std::move(kept);
  return videoOf;
}

std::vector<std::string> reportingArguments(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--shard" || arg == "--json" || arg == "--jobs" || arg == "--threads") {
      // The flag's value is dropped with it.
      ++i;
      continue;
    }
    kept.push_back(arg);
    // A flag's value is kept with it, even one that looks like a flag.
    for (const OptionFlag& flag : optionFlags()) {
      if (flag.name == arg && flag.takesValue() && i + 1 < args.size()) kept.push_back(args[++i]);
    }
  }
  return kept;
}

std::string unitName(const RunIdentity& run, int video, int setting) {
  const VideoInfo& v = run.videos[static_cast<std::size_t>(video)];
  std::string name = v.category + "/" + v.name;
  if (run.sweeps.empty()) return name;
  const std::vector<double> values = settingValues(run, setting);
  // Two sweeps give a name like "c/v at a=1 b=2".
  for (std::size_t a = 0; a < run.sweeps.size(); ++a) {
    name += (a == 0 ? " at " : " ") + run.sweeps[a].name + "=" + shortestNumber(values[a]);
  }
  return name;
}

// part.shard must be set: it is read without a check.
std::string shardLine(const ResultsFile& part, const std::string& path) {
  const long long all = static_cast<long long>(part.run.videos.size()) * settingCount(part.run);
  return "shard " + std::to_string(part.shard->index) + " of " + std::to_string(part.shard->count) + ": " +
         std::to_string(part.units.size()) + " of " + std::to_string(all) + " units, written to " + path + "\n";
}

}  // namespace scenescore
