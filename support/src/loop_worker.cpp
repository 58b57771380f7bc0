/*
 * Runs a job on a thread of its own when start asks for it, and hands the outcome back to the
 * caller. A round goes from start, which sets requested_, through run, which clears it and later
 * sets done_, to wait or waitFor, which collect the result through takeOutcome. An exception from
 * the job is kept in failure_ and thrown again in the thread that collects it.
 */
#include "suite/loop_worker.hpp"

#include <utility>

namespace suite {

LoopWorker::LoopWorker(std::function<void()> job) : job_(std::move(job)), thread_([this] { run(); }) {}

LoopWorker::~LoopWorker() {
  {
    std::unique_lock<std::mutex> guard(lock_);
    // A requested round is let finish first: run looks at stopping_ before it takes up work, so
    // setting it earlier could drop the round. If nothing was started, this passes at once.
    changed_.wait(guard, [&] { return !requested_ && (done_ || !busy_); });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void LoopWorker::run() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return stopping_ || requested_; });
    if (stopping_) return;
    requested_ = false;
    guard.unlock();
    std::exception_ptr failure;
    try {
      // Runs without the lock, so that waitFor can time out while the job is still going.
      job_();
    } catch (...) {
      failure = std::current_exception();
    }
    guard.lock();
    failure_ = failure;
    done_ = true;
    changed_.notify_all();
  }
}

void LoopWorker::start() {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    requested_ = true;
    done_ = false;
  }
  busy_ = true;
  changed_.notify_all();
}

void LoopWorker::wait() {
  if (!busy_) return;
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return done_; });
  takeOutcome(guard);
}

bool LoopWorker::waitFor(std::chrono::milliseconds timeout) {
  if (!busy_) return true;
  std::unique_lock<std::mutex> guard(lock_);
  if (!changed_.wait_for(guard, timeout, [&] { return done_; })) return false;
  takeOutcome(guard);
  return true;
}

void LoopWorker::takeOutcome(std::unique_lock<std::mutex>& guard) {
  // Cleared before the rethrow, so a failed round is reported once and a further wait returns at
  // once.
  busy_ = false;
  std::exception_ptr failure = std::move(failure_);
  failure_ = nullptr;
  guard.unlock();
  if (failure) std::rethrow_exception(failure);
}

LoopWorker::SourceWait::SourceWait(LoopWorker& worker) : worker_(worker) {
  worker_.sourceWaitSince_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

LoopWorker::SourceWait::~SourceWait() { worker_.sourceWaitSince_ = kNotWaiting; }

std::chrono::steady_clock::duration LoopWorker::waitingForSource() const {
  const std::chrono::steady_clock::rep since = sourceWaitSince_;
  if (since == kNotWaiting) return std::chrono::steady_clock::duration::zero();
  return std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(since);
}

bool awaitServingKeys(LoopWorker& worker, Screen& screen, int keyWaitMs, const std::function<bool(int key)>& onKey) {
  // Checked in slices of a key wait: the wait ends as soon as the job does.
  const std::chrono::milliseconds slice(keyWaitMs > 0 ? keyWaitMs : 10);
  for (;;) {
    if (worker.waitFor(slice)) return true;
    // Keys are read only once the job has been held up by its source for kStalledSource.
    if (worker.waitingForSource() < kStalledSource) continue;
    const int key = screen.waitKey(keyWaitMs);
    if (key != -1 && !onKey(key)) return false;
  }
}

}  // namespace suite
