/*
 * Runs the workbench on a window screen, standard output and capture sources, all built inside the
 * guarded call.
 */
#include "scenelearn/workbench.hpp"
#include "suite/program.hpp"

int main(int argc, char** argv) {
  return suite::runGuarded(
      [&] {
        suite::HighGuiScreen screen;
        suite::StdoutConsole console;
        suite::CaptureOpener sources;
        return scenelearn::runWorkbench(suite::argumentsOf(argc, argv), screen, console, sources);
      },
      {"scenelearn", suite::kFailureStatus});
}
