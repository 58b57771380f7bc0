/*
 * Runs the player with the real window, standard output and capture sources, inside a guard given
 * the suite's failure status.
 */
#include "stillmodel/still_model.hpp"
#include "suite/program.hpp"

int main(int argc, char** argv) {
  return suite::runGuarded(
      [&] {
        suite::HighGuiScreen screen;
        suite::StdoutConsole console;
        suite::CaptureOpener sources;
        return stillmodel::runStillModel(suite::argumentsOf(argc, argv), screen, console, sources);
      },
      {"stillmodel", suite::kFailureStatus});
}
