// scenescore-slurm on a real one-host Slurm cluster that each test starts
// in its own folder (scripts/slurm-local.sh) and stops again: a job array of
// shard tasks and the merge after them print what the one-machine run
// prints; a cancelled task is run again alone by --resume. Skipped, saying
// so, where the Slurm and munge packages are not installed.

#include "clipgen/clipgen.hpp"
#include "scenescore/json.hpp"
#include "scenescore_run.hpp"
#include "testkit/program_run.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using scenescore::Json;
using scenescore_test::Outcome;

const std::string kScripts = SUITE_SCRIPTS_DIR;
constexpr int kSkipped = 3;  // slurm-local.sh: the packages are missing

// A shell command's status and standard output (standard error after it).
Outcome shell(const std::string& command) {
  const std::string all = command + " 2>&1";
  Outcome o;
  std::FILE* pipe = popen(all.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) o.out.append(buffer, n);
  const int raw = pclose(pipe);
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return o;
}

// Waits until `ready` holds, for at most two minutes (a hang check).
bool waitFor(const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return ready();
}

// A copy of `j` without the members that are times ("seconds",
// "msPerFrame"), at every depth.
Json withoutTimes(const Json& j) {
  if (j.type() == Json::Type::Array) {
    Json out = Json::array();
    for (const Json& e : j.asArray("")) out.push(withoutTimes(e));
    return out;
  }
  if (j.type() != Json::Type::Object) return j;
  Json out = Json::object();
  for (const auto& [key, value] : j.asObject("")) {
    if (key != "seconds" && key != "msPerFrame") out.set(key, withoutTimes(value));
  }
  return out;
}

class SlurmCluster : public ::testing::Test {
 protected:
  void SetUp() override {
    const Outcome started = shell(kScripts + "/slurm-local.sh start " + testkit::shellQuoted(dir_.file("cluster")));
    if (started.status == kSkipped) {
      GTEST_SKIP() << "no local Slurm cluster: " << started.out
                   << "(install the Debian packages slurm-wlm and munge: scripts/setup.sh)";
    }
    ASSERT_EQ(started.status, 0) << started.out;
    running_ = true;
    setenv("SLURM_CONF", dir_.file("cluster/slurm.conf").c_str(), 1);
    writeTree();
  }
  void TearDown() override {
    if (running_) shell(kScripts + "/slurm-local.sh stop " + testkit::shellQuoted(dir_.file("cluster")));
  }

  // Three videos in two categories.
  void writeTree() {
    const struct {
      const char* path;
      unsigned seed;
      int frames, width;
    } videos[] = {{"baseline/a", 3, 44, 48}, {"baseline/b", 4, 40, 64}, {"shadow/c", 5, 42, 48}};
    for (const auto& v : videos) {
      clipgen::ClipSettings s;
      s.width = v.width;
      s.height = 36;
      s.frames = v.frames;
      s.seed = v.seed;
      s.objects = 2;
      s.firstEntry = 18;
      std::string error;
      ASSERT_TRUE(clipgen::writeSequence(dir_.file(std::string("tree/") + v.path), s, error)) << error;
    }
  }

  // scenescore-slurm in the test's folder.
  Outcome submit(const std::string& arguments) {
    return shell("cd " + testkit::shellQuoted(dir_.path()) + " && " + kScripts + "/slurm-score.sh " + arguments);
  }
  std::string splitRun(const std::string& extra) {
    return "--tasks 3 --results res --cpus-per-task 2 " + extra + " --scenescore " +
           testkit::shellQuoted(testkit::programPath("scenescore")) + " -- " + kRun;
  }
  // The same run on this machine (its plot over the merge's), its results
  // file in whole.json.
  Outcome oneMachineRun() {
    std::vector<std::string> args = {"--dataset", "tree", "--learn", "20", "--csv", "--sweep", "HighAvg=4:5",
                                     "--plot", "res/sweep.png", "--json", "whole.json"};
    fs::create_directories(dir_.file("scratch"));
    return scenescore_test::runScore(args, dir_.file("scratch"), dir_.path());
  }
  bool reported() const { return fs::exists(dir_.file("res/report.txt")); }

  // What the merge wrote equals the one-machine run: its output byte for
  // byte, the plot, and every count and figure of the results file.
  void expectTheOneMachineRun() {
    const std::string plot = testkit::fileText(dir_.file("res/sweep.png"));
    ASSERT_FALSE(plot.empty());
    const Outcome one = oneMachineRun();
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(testkit::fileText(dir_.file("res/report.txt")), one.out);
    EXPECT_EQ(testkit::fileText(dir_.file("res/sweep.png")), plot);
    const Json merged = Json::parse(testkit::fileText(dir_.file("res/results.json")));
    const Json whole = Json::parse(testkit::fileText(dir_.file("whole.json")));
    EXPECT_TRUE(withoutTimes(merged) == withoutTimes(whole));
  }

  const std::string kRun = "--dataset tree --learn 20 --csv --sweep HighAvg=4:5 --plot res/sweep.png";
  testkit::TempDir dir_;
  bool running_ = false;
};

TEST_F(SlurmCluster, ArrayOfShardsAndMergeGiveTheOneMachineRun) {
  const Outcome submitted = submit(splitRun(""));
  ASSERT_EQ(submitted.status, 0) << submitted.out;
  EXPECT_TRUE(std::regex_search(submitted.out, std::regex("shard tasks: job [0-9]+, array 1-3 of 3\n")))
      << submitted.out;
  EXPECT_TRUE(std::regex_search(submitted.out, std::regex("merge: job [0-9]+, after every shard task succeeds\n")))
      << submitted.out;
  EXPECT_NE(submitted.out.find("report: " + fs::canonical(dir_.path()).string() + "/res/report.txt\n"),
            std::string::npos)
      << submitted.out;
  ASSERT_TRUE(waitFor([&] { return reported(); })) << shell("squeue; cat " + dir_.file("res/logs/*")).out;
  expectTheOneMachineRun();
}

TEST_F(SlurmCluster, ResumeRunsACancelledTaskAloneAndMerges) {
  // Held, so that task 2 is cancelled before it starts.
  const Outcome submitted = submit(splitRun("--sbatch --hold"));
  ASSERT_EQ(submitted.status, 0) << submitted.out;
  std::smatch job;
  ASSERT_TRUE(std::regex_search(submitted.out, job, std::regex("shard tasks: job ([0-9]+)"))) << submitted.out;
  const std::string array = job[1];
  ASSERT_EQ(shell("scancel " + array + "_2").status, 0);
  ASSERT_EQ(shell("scontrol release " + array).status, 0);
  const std::string parts = dir_.file("res/parts/");
  ASSERT_TRUE(waitFor([&] {
    return fs::exists(parts + "part-1-of-3.json") && fs::exists(parts + "part-3-of-3.json") &&
           shell("squeue -h -j " + array).out.empty();
  })) << shell("squeue").out;
  EXPECT_FALSE(fs::exists(parts + "part-2-of-3.json"));
  EXPECT_FALSE(reported());
  const auto first = fs::last_write_time(parts + "part-1-of-3.json");
  const auto third = fs::last_write_time(parts + "part-3-of-3.json");

  const Outcome resumed = submit("--resume --results res");
  ASSERT_EQ(resumed.status, 0) << resumed.out;
  EXPECT_EQ(resumed.out.rfind("shards to run again: 2\n", 0), 0u) << resumed.out;
  EXPECT_TRUE(std::regex_search(resumed.out, std::regex("shard tasks: job [0-9]+, array 2 of 3\n"))) << resumed.out;
  ASSERT_TRUE(waitFor([&] { return reported(); })) << shell("squeue; cat " + dir_.file("res/logs/*")).out;
  EXPECT_EQ(fs::last_write_time(parts + "part-1-of-3.json"), first);
  EXPECT_EQ(fs::last_write_time(parts + "part-3-of-3.json"), third);
  expectTheOneMachineRun();
}

}  // namespace
