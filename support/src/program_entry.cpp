/*
 * Turns the command line into strings without the program name, and runs a driver so that a
 * std::exception becomes a message and exit status 1.
 */
#include "suite/program_entry.hpp"

#include <cstdio>
#include <exception>

namespace suite {

std::vector<std::string> argumentsOf(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

int runGuarded(const std::function<int()>& driver) {
  try {
    return driver();
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
}

}  // namespace suite
