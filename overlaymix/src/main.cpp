#include "overlaymix/overlay_mix.hpp"
#include "suite/program.hpp"

int main(int argc, char** argv) {
  // The status is 0 in every case, even after an unexpected failure, which
  // runGuarded still reports on standard error.
  suite::runGuarded(
      [&] {
        suite::HighGuiScreen screen;
        suite::StdoutConsole console;
        return overlaymix::runOverlayMix(suite::argumentsOf(argc, argv), screen, console);
      },
      {"overlaymix", 0});
  return 0;
}
