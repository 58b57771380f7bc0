#pragma once
// What every program's entry point shares, windowed or not: its arguments
// and the guard around its driver. Apart from the seams, so that a program
// without windows links nothing of the window toolkit.

#include <functional>
#include <string>
#include <vector>

namespace suite {

// What a program returns when it could not open what it was asked to (a
// video, a camera, a picture) or its arguments are wrong: -1, which the
// shell sees as 255. The normal ends (a quit key, the end of a video, a
// camera that stops delivering frames) return 0.
constexpr int kFailureStatus = -1;

// argv[1] .. argv[argc - 1].
std::vector<std::string> argumentsOf(int argc, char** argv);

// Runs a program's driver and turns an escaping exception (a failed library
// argument check, memory exhaustion) into a message on standard error and
// exit status 1 instead of an abort. A write past a file-size limit fails
// with "File too large" while it runs (keepRunningPastFileSizeLimit).
int runGuarded(const std::function<int()>& driver);

}  // namespace suite
