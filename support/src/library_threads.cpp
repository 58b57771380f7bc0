#include "suite/library_threads.hpp"

#include <opencv2/core/parallel/parallel_backend.hpp>
#include <opencv2/core/utility.hpp>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace suite {
namespace {

// The index of the pool thread running on this thread: 0 for any thread
// that is not one of the pool's workers.
thread_local int tlsWorkerIndex = 0;
// Whether this thread is the caller of a loop that runs now.
thread_local bool tlsRunsLoop = false;

// One loop of stripes: handed out one by one through its own counter to
// the caller and to the workers woken for it. A worker that comes late finds
// no stripe left; one that keeps the loop after it ended touches only it.
struct Loop {
  Loop(cv::parallel::ParallelForAPI::FN_parallel_for_body_cb_t b, void* d, int t) : body(b), data(d), tasks(t) {}
  const cv::parallel::ParallelForAPI::FN_parallel_for_body_cb_t body;
  void* const data;
  const int tasks;
  std::atomic<int> next{0};
  int finished = 0;  // stripes ended, under the pool's lock
  std::exception_ptr failure;  // the first a stripe threw, under the pool's lock
};

// Workers sleep on a condition variable whenever no loop runs; the caller
// of a loop runs stripes too and then sleeps on another until the stripes
// still running elsewhere end. One loop at a time: a loop started on another
// thread meanwhile (or from within a stripe) runs on its caller alone.
class QuietThreadPool final : public cv::parallel::ParallelForAPI {
 public:
  explicit QuietThreadPool(int threads) { setThreads(threads); }
  ~QuietThreadPool() override { stopWorkers(); }

  void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override;
  int getThreadNum() const override { return tlsWorkerIndex; }
  int getNumThreads() const override { return threads_; }
  int setNumThreads(int threads) override {
    const int before = threads_;
    setThreads(threads);
    return before;
  }
  const char* getName() const override { return "suite-quiet"; }

  // Around fork(): the pool's locks are taken before and given back after,
  // so that the child does not inherit one held by a worker. The child has
  // none of the workers: it forgets them (their handles stay unused) and
  // runs loops on the caller alone until cv::setNumThreads starts new ones.
  void beforeFork() {
    sync_->busy.lock();
    sync_->lock.lock();
  }
  void afterForkInParent() {
    sync_->lock.unlock();
    sync_->busy.unlock();
  }
  void afterForkInChild() {
    // Neither joined nor destroyed: the threads are not in this process, and
    // the condition variables count the parent's waiters.
    new std::vector<std::thread>(std::move(workers_));
    workers_.clear();
    (void)sync_.release();
    sync_ = std::make_unique<Sync>();
    current_.reset();
  }

 private:
  void setThreads(int threads);
  void stopWorkers();
  void workerLoop(int index);
  // Runs stripes of `loop` until none is left.
  void runStripes(Loop& loop);

  // The pool's locks and signals, on the heap so that a forked child can
  // leave its copy (whose waiters are threads it does not have) behind.
  struct Sync {
    std::mutex busy;                // held by the thread whose loop runs
    std::mutex lock;                // everything below, and the loops' counts
    std::condition_variable wake;   // workers: a loop started, or stop
    std::condition_variable done;   // caller: the last stripe ended
  };

  int threads_ = 1;
  std::vector<std::thread> workers_;
  std::unique_ptr<Sync> sync_ = std::make_unique<Sync>();
  std::shared_ptr<Loop> current_;
  unsigned generation_ = 0;  // loops started so far
  bool stopping_ = false;
};

void QuietThreadPool::setThreads(int threads) {
  threads = std::max(1, threads);
  if (threads == threads_ && static_cast<int>(workers_.size()) == threads - 1) return;
  const std::lock_guard<std::mutex> loop(sync_->busy);
  stopWorkers();
  threads_ = threads;
  stopping_ = false;
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { workerLoop(i); });
}

void QuietThreadPool::stopWorkers() {
  {
    const std::lock_guard<std::mutex> guard(sync_->lock);
    stopping_ = true;
  }
  sync_->wake.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

void QuietThreadPool::workerLoop(int index) {
  tlsWorkerIndex = index;
  unsigned seen = 0;
  std::unique_lock<std::mutex> guard(sync_->lock);
  for (;;) {
    sync_->wake.wait(guard, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    const std::shared_ptr<Loop> loop = current_;
    guard.unlock();
    if (loop) runStripes(*loop);
    guard.lock();
  }
}

void QuietThreadPool::runStripes(Loop& loop) {
  int ended = 0;
  std::exception_ptr failure;
  for (int i = loop.next.fetch_add(1); i < loop.tasks; i = loop.next.fetch_add(1)) {
    try {
      loop.body(i, i + 1, loop.data);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    ++ended;
  }
  if (ended == 0) return;
  const std::lock_guard<std::mutex> guard(sync_->lock);
  if (failure && !loop.failure) loop.failure = failure;
  loop.finished += ended;
  if (loop.finished == loop.tasks) sync_->done.notify_all();
}

void QuietThreadPool::parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) {
  std::unique_lock<std::mutex> running(sync_->busy, std::defer_lock);
  if (tasks <= 1 || workers_.empty() || tlsRunsLoop || !running.try_lock()) {
    body(0, tasks, data);
    return;
  }
  tlsRunsLoop = true;
  struct Ended {
    ~Ended() { tlsRunsLoop = false; }
  } ended;
  const auto loop = std::make_shared<Loop>(body, data, tasks);
  {
    const std::lock_guard<std::mutex> guard(sync_->lock);
    current_ = loop;
    ++generation_;
  }
  // Only as many workers as there are stripes besides the caller's.
  if (tasks - 1 >= static_cast<int>(workers_.size())) {
    sync_->wake.notify_all();
  } else {
    for (int i = 0; i < tasks - 1; ++i) sync_->wake.notify_one();
  }
  runStripes(*loop);
  std::unique_lock<std::mutex> guard(sync_->lock);
  sync_->done.wait(guard, [&] { return loop->finished == loop->tasks; });
  current_.reset();
  if (loop->failure) std::rethrow_exception(loop->failure);
}

}  // namespace

int defaultLibraryThreads() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  int count = 0;
  if (sched_getaffinity(0, sizeof(cores), &cores) == 0) count = CPU_COUNT(&cores);
  if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(count, 1, kMostLibraryThreads);
}

std::shared_ptr<cv::parallel::ParallelForAPI> makeQuietThreadPool(int threads) {
  return std::make_shared<QuietThreadPool>(threads);
}

void useQuietLibraryThreads() {
  static std::once_flag once;
  std::call_once(once, [] {
    const int threads = defaultLibraryThreads();
    // Kept for the process's life: the fork handlers below use it.
    static const std::shared_ptr<QuietThreadPool> pool = std::make_shared<QuietThreadPool>(threads);
    pthread_atfork([] { pool->beforeFork(); }, [] { pool->afterForkInParent(); },
                   [] { pool->afterForkInChild(); });
    cv::parallel::setParallelForBackend(pool, false);
    cv::setNumThreads(threads);
  });
}

}  // namespace suite
