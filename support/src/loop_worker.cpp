#include "suite/loop_worker.hpp"

#include <utility>

namespace suite {

LoopWorker::LoopWorker(std::function<void()> job) : job_(std::move(job)), thread_([this] { run(); }) {}

LoopWorker::~LoopWorker() {
  {
    std::unique_lock<std::mutex> guard(lock_);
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
  busy_ = false;
  std::exception_ptr failure = std::move(failure_);
  failure_ = nullptr;
  guard.unlock();
  if (failure) std::rethrow_exception(failure);
}

bool awaitServingKeys(LoopWorker& worker, Screen& screen, int keyWaitMs, const std::function<bool(int key)>& onKey) {
  if (worker.waitFor(kLateJob)) return true;
  for (;;) {
    const int key = screen.waitKey(keyWaitMs);
    if (key != -1 && !onKey(key)) return false;
    if (worker.waitFor(std::chrono::milliseconds(0))) return true;
  }
}

}  // namespace suite
