#pragma once
// SIGINT and SIGTERM during a run: the progress bar is cleared and the
// worker processes are stopped before the program ends the way the signal
// ends it.

namespace scenescore {

// The stop signals go to the main thread only: the library's threads are
// started here with them blocked, so that a handler never clears the bar
// while the main thread draws it. Not for a parent of worker processes,
// which must not start the library's threads before it forks.
void keepStopSignalsOnThisThread();

// Installs the handler for both signals; a signal ignored by whoever
// started us stays ignored.
void installStopHandlers();

// A worker process's handlers for both signals: the signal's own action,
// except while a DeferredStop lives.
void installWorkerStopHandlers();

// Thrown by stopPoint(): a stop signal came while a DeferredStop lived. Not
// a std::exception, so that no handler of failures takes it for one.
struct Stopped {
  int signal;
};

// While one lives (on the thread that handles the signals, or in a worker
// process), a stop signal does not end the process at once: it is kept,
// and the next stopPoint() throws Stopped, so that what is being written
// can be removed before the process ends by endByStopSignal.
class DeferredStop {
 public:
  DeferredStop();
  ~DeferredStop();
  DeferredStop(const DeferredStop&) = delete;
  DeferredStop& operator=(const DeferredStop&) = delete;
};

// Throws Stopped when a stop signal was kept.
void stopPoint();

// Clears the bar and ends the process the way `signal` ends it.
[[noreturn]] void endByStopSignal(int signal);

}  // namespace scenescore
