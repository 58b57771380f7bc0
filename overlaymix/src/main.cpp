/*
 * Runs the blend with a HighGUI window and the standard console inside the suite's guard, passing
 * its status on.
 */
#include "overlaymix/overlay_mix.hpp"
#include "suite/program.hpp"

int main(int argc, char** argv) {
  return suite::runGuarded(
      [&] {
        suite::HighGuiScreen screen;
        suite::StdoutConsole console;
        return overlaymix::runOverlayMix(suite::argumentsOf(argc, argv), screen, console);
      },
      {"overlaymix", suite::kFailureStatus});
}
