/*
 * Runs the tracker with a screen, console and source opener that live inside the guarded callable,
 * since runTracker takes them by reference.
 */
#include "suite/program.hpp"
#include "trailsense/tracker.hpp"

int main(int argc, char** argv) {
  return suite::runGuarded(
      [&] {
        suite::HighGuiScreen screen;
        suite::StdoutConsole console;
        suite::CaptureOpener sources;
        return trailsense::runTracker(suite::argumentsOf(argc, argv), screen, console, sources);
      },
      {"trailsense", suite::kFailureStatus});
}
