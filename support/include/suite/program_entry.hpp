#pragma once
// What every program's entry point shares, windowed or not: its arguments
// and the guard around its driver. Apart from the seams, so that a program
// without windows links nothing of the window toolkit.

#include <functional>
#include <string>
#include <vector>

namespace suite {

// argv[1] .. argv[argc - 1].
std::vector<std::string> argumentsOf(int argc, char** argv);

// Runs a program's driver and turns an escaping exception (a failed library
// argument check, memory exhaustion) into a message on standard error and
// exit status 1 instead of an abort.
int runGuarded(const std::function<int()>& driver);

}  // namespace suite
