#pragma once
// The threads the library's parallel loops (cv::parallel_for_, and every
// library call built on it) run on.
//
// The library as built here runs them on Intel TBB, whose idle workers keep
// polling for work (sched_yield in a loop) for a while after every loop.
// The video programs run many short loops per frame and spend most of each
// frame in the key wait, so those workers burn cores for nothing. The
// library's own thread pool and its OPENCV_THREAD_POOL_ACTIVE_WAIT_*
// settings are not in play with a TBB build. useQuietLibraryThreads()
// installs a pool of our own instead: its workers sleep on a condition
// variable between loops, so a paused or waiting program uses no core, and a
// loop's caller works on the loop too.

#include <memory>

namespace cv {
namespace parallel {
class ParallelForAPI;
}
}  // namespace cv

namespace suite {

// The threads a process gets by default: the cores it may run on (its CPU
// affinity, so `taskset -c 0-3` gives 4), at most kMostLibraryThreads.
// Four keep the programs at the key wait's ceiling at 1080p and above 50
// frames a second at 4K; more only spread the same work over more cores, at
// more CPU time a frame (measured: 0.0245 against 0.0195 s a 1080p frame for
// the workbench with eight).
int defaultLibraryThreads();
constexpr int kMostLibraryThreads = 4;

// A pool for the library's parallel loops with `threads` threads (the
// caller of a loop counts as one); cv::setNumThreads changes the count
// afterwards as usual.
std::shared_ptr<cv::parallel::ParallelForAPI> makeQuietThreadPool(int threads);

// Makes the library run its parallel loops on makeQuietThreadPool(
// defaultLibraryThreads()). Once per process, at start-up, before any other
// thread is started (every program's runGuarded calls it); later calls do
// nothing.
void useQuietLibraryThreads();

}  // namespace suite
