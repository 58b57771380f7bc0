/*
 * Builds the screen and console inside the guarded call, then passes them on with the arguments.
 */
#include "huepatch/hue_patch.hpp"
#include "suite/program.hpp"

int main(int argc, char** argv) {
  return suite::runGuarded(
      [&] {
        suite::HighGuiScreen screen;
        suite::StdoutConsole console;
        return huepatch::runHuePatch(suite::argumentsOf(argc, argv), screen, console);
      },
      {"huepatch", -1});
}
