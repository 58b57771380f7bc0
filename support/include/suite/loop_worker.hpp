#pragma once
// The one worker thread of a frame loop, started once for the whole run:
// it does the loop's work ahead (read the next frame, process it, prepare
// its pictures) while the loop's own thread shows and waits for keys.
//
// The hand-over rule is the interface: between start() and the wait that
// sees the job done (wait(), or waitFor() returning true) the job alone
// touches what it works on; the loop must not. At most one job is under
// way at a time. Starting the thread once, rather than one per frame, keeps
// a long run's memory flat (a thread that has run the library's parallel
// functions leaves about 0.8 KB of the library's per-thread state behind
// when it ends) and costs no thread start per frame.

#include "suite/screen.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace suite {

class LoopWorker {
 public:
  // `job` is what every start() runs; it may throw, and what it throws
  // reaches the loop at the wait.
  explicit LoopWorker(std::function<void()> job);
  // Waits for the job under way, if any (what it threw is dropped), and
  // ends the thread.
  ~LoopWorker();
  LoopWorker(const LoopWorker&) = delete;
  LoopWorker& operator=(const LoopWorker&) = delete;

  // Starts the job on the worker. The job must not be under way.
  void start();
  // True from start() until a wait has seen the job done.
  bool busy() const { return busy_; }
  // Waits until the job is done and ends the job's turn; rethrows what it
  // threw. Returns at once when no job is under way.
  void wait();
  // The same, waiting at most `timeout`: false when the job is still under
  // way (it stays the job's turn).
  bool waitFor(std::chrono::milliseconds timeout);

  // Marks, for its lifetime, the part of the job that waits for its source
  // (a read), so that the loop can tell a source that stalls from work
  // that is merely slow. Made by the job, on the worker.
  class SourceWait {
   public:
    explicit SourceWait(LoopWorker& worker);
    ~SourceWait();
    SourceWait(const SourceWait&) = delete;
    SourceWait& operator=(const SourceWait&) = delete;

   private:
    LoopWorker& worker_;
  };
  // How long the job has been waiting for its source so far; zero while it
  // is not. Any thread.
  std::chrono::steady_clock::duration waitingForSource() const;

 private:
  void run();
  // With lock_ held and the job done: ends its turn, rethrows its failure.
  void takeOutcome(std::unique_lock<std::mutex>& guard);

  const std::function<void()> job_;
  bool busy_ = false;  // the loop's own view: touched by the loop's thread only
  // When the job's source wait began (steady clock ticks), kNotWaiting
  // while there is none.
  static constexpr std::chrono::steady_clock::rep kNotWaiting = -1;
  std::atomic<std::chrono::steady_clock::rep> sourceWaitSince_{kNotWaiting};

  std::mutex lock_;
  std::condition_variable changed_;
  bool requested_ = false;  // a start() not yet picked up by the worker
  bool done_ = false;       // the job of the latest start() has returned
  bool stopping_ = false;
  std::exception_ptr failure_;

  std::thread thread_;  // last: starts once everything above is set up
};

// How long a job may wait for its source before the loop stops just
// waiting for the job: a source that stalls must not keep the window
// system or a quit key waiting. Far longer than a frame takes to come from
// a source that delivers, so that a loop on time waits for keys once a
// frame; well under the half second a quit key may take.
constexpr std::chrono::milliseconds kStalledSource(200);

// Waits for the worker's job to be done (rethrowing what it threw). Slow
// work is simply waited for; once the job has waited for its source for
// kStalledSource, the window system is served meanwhile: keys are waited
// for `keyWaitMs` at a time and each key that comes is handed to `onKey`.
// When `onKey` returns false (a quit key) the wait stops and this returns
// false, with the job still under way; else true once the job is done.
bool awaitServingKeys(LoopWorker& worker, Screen& screen, int keyWaitMs, const std::function<bool(int key)>& onKey);

}  // namespace suite
