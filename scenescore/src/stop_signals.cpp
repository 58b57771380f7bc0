#include "scenescore/stop_signals.hpp"

#include "scenescore/report.hpp"
#include "scenescore/workers.hpp"

#include <opencv2/core/utility.hpp>

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdlib>

namespace scenescore {
namespace {

volatile sig_atomic_t gDeferring = 0;
volatile sig_atomic_t gKeptSignal = 0;

void onStopSignal(int number) {
  if (gDeferring != 0) {
    gKeptSignal = number;
    return;
  }
  ProgressBar::clearFromSignal();
  stopWorkersFromSignal();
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
  cv::parallel_for_(cv::Range(0, cv::getNumThreads()), [](const cv::Range&) {});
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

namespace {

void onWorkerStopSignal(int number) {
  if (gDeferring != 0) {
    gKeptSignal = number;
    return;
  }
  std::signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

void installWorkerStopHandlers() {
  for (int s : {SIGINT, SIGTERM}) std::signal(s, onWorkerStopSignal);
}

DeferredStop::DeferredStop() { gDeferring = 1; }

DeferredStop::~DeferredStop() { gDeferring = 0; }

void stopPoint() {
  if (gKeptSignal != 0) throw Stopped{gKeptSignal};
}

void endByStopSignal(int signal) {
  gDeferring = 0;
  ProgressBar::clearFromSignal();
  stopWorkersFromSignal();
  std::signal(signal, SIG_DFL);
  raise(signal);
  std::_Exit(128 + signal);
}

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

}  // namespace scenescore
