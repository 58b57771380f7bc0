/*
 * Makes SIGINT and SIGTERM clear the progress bar and stop the workers before the program ends,
 * and has OpenCV's pool started with both signals blocked.
 */
#include "scenescore/stop_signals.hpp"

#include "scenescore/report.hpp"
#include "scenescore/workers.hpp"

#include <opencv2/core/utility.hpp>

#include <pthread.h>
#include <signal.h>

#include <csignal>

namespace scenescore {
namespace {

void onStopSignal(int number) {
  ProgressBar::clearFromSignal();
  stopWorkersFromSignal();
  // With the default action back, the raised signal ends the process as if it had never been
  // caught.
  std::signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

void keepStopSignalsOnThisThread() {
  sigset_t stops, previous;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &previous);
  // New threads inherit their creator's mask, so this empty loop has the pool start while both
  // signals are blocked.
  cv::parallel_for_(cv::Range(0, cv::getNumThreads()), [](const cv::Range&) {});
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    // A signal already ignored when the handlers are installed stays ignored.
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

}  // namespace scenescore
