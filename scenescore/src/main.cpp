/*
 * Runs runScoreScene on the command line inside runGuarded, whose result becomes the exit code.
 */
#include "scenescore/score_run.hpp"
#include "suite/program_entry.hpp"

#include <cstdio>

int main(int argc, char** argv) {
  return suite::runGuarded(
      [&] { return scenescore::runScoreScene(suite::argumentsOf(argc, argv), stdout, stderr); });
}
