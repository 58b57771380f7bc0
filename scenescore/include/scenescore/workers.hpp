#pragma once
// Videos scored side by side, each in a worker process of its own.
//
// Worker processes rather than threads: a worker starts from the state of
// a fresh process, so every video is scored exactly as a single
// `scenescore` run on it scores it (down to the average model's first
// learned frame, which only seeds), whatever ran before it and beside it; a
// crash or a memory exhaustion in one video ends that worker, not the run;
// and the results are the same bit for bit for any number of workers,
// because every worker does the same work on the same video.
//
// Each worker runs the library's threads (cv::setNumThreads) too; the
// models give the same masks for any number of them.

#include "scenescore/dataset.hpp"
#include "scenescore/scoring.hpp"
#include "scenescore/unit_scoring.hpp"

#include <functional>
#include <string>
#include <vector>

namespace scenescore {

struct VideoTask {
  VideoEntry entry;
  scenelearn::WorkbenchSettings settings;
  ScoreOptions options;
  // True: scored by scoreUnits with `plan` (every setting of a run at
  // once); `pictures` is then the work plannedWork counts.
  bool byUnits = false;
  VideoPlan plan;
  int pictures = 0;  // what scoreVideo will play
  // The work's size (pictures times pixels): the largest videos start first,
  // so that no large one is left running alone at the end.
  double cost = 0;
};

struct VideoOutcome {
  bool scored = false;
  std::string problem;  // when not scored: the one line saying why
  VideoScore score;
  std::vector<UnitResult> units;  // byUnits: one per setting, `video` 0
};

struct WorkerPlan {
  int jobs = 1;     // workers at once
  int threads = 0;  // library threads per worker; 0: the cores shared among the workers running
  bool stopOnBadInput = true;
};

// Progress: pictures played so far over every task, and tasks finished.
using WorkProgress = std::function<void(long long pictures, int videosDone)>;

// Scores every task, the costliest first. With plan.stopOnBadInput, a bad
// video stops the run: no video after it (in task order) starts, those
// before it still run, so that the first bad video in task order is always
// found; outcomes of videos not started are unscored with an empty problem. Throws nothing
// for bad input; a worker that cannot be started is a std::runtime_error.
std::vector<VideoOutcome> runVideos(const std::vector<VideoTask>& tasks, const WorkerPlan& plan,
                                    const WorkProgress& progress);

// The cores this process may run on.
int usableCores();

// Stops every running worker (for the program's signal handler): safe to
// call inside a signal handler.
void stopWorkersFromSignal();

}  // namespace scenescore
