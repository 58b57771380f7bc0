#include "scenescore/shard_run.hpp"

#include "scenescore/json.hpp"
#include "scenescore/options.hpp"
#include "scenescore/run_output.hpp"
#include "scenescore/shard_plan.hpp"
#include "scenescore/unit_run.hpp"
#include "suite/output_file.hpp"

namespace scenescore {

std::string runShard(const Options& options, const scenelearn::WorkbenchSettings& given, std::FILE* err) {
  const ShardInfo shard = *options.shard;
  const auto share = [shard](const std::vector<VideoInfo>& videos, int settings) {
    const ShardPlan plan(videos, settings, shard.count);
    std::vector<std::vector<int>> chosen;
    for (std::size_t v = 0; v < videos.size(); ++v) chosen.push_back(plan.settingsOf(shard.index, static_cast<int>(v)));
    return chosen;
  };
  ResultsFile part = scoreRun(options, given, err, share);
  part.shard = shard;
  part.arguments = reportingArguments(options.arguments);
  if (const auto problem = suite::writeFileAtomically(*options.json, resultsJson(part))) {
    throw Failure(*options.json + ": cannot be written: " + *problem);
  }
  return shardLine(part, *options.json);
}

std::vector<std::string> reportingArguments(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--shard" || arg == "--json" || arg == "--jobs" || arg == "--threads") {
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
  for (std::size_t a = 0; a < run.sweeps.size(); ++a) {
    name += (a == 0 ? " at " : " ") + run.sweeps[a].name + "=" + shortestNumber(values[a]);
  }
  return name;
}

std::string shardLine(const ResultsFile& part, const std::string& path) {
  const long long all = static_cast<long long>(part.run.videos.size()) * settingCount(part.run);
  return "shard " + std::to_string(part.shard->index) + " of " + std::to_string(part.shard->count) + ": " +
         std::to_string(part.units.size()) + " of " + std::to_string(all) + " units, written to " + path + "\n";
}

}  // namespace scenescore
