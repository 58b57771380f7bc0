#pragma once
// Work done in a forked child of the test, so that what it changes about
// the process (resource limits, the user it runs as, signal handling) ends
// with it.

#include <functional>
#include <string>

namespace testkit {

// Runs `work` in a forked child and returns the string it returned;
// "child failed" when the child did not exit with status 0 (work may end
// it with _exit to say so), "pipe failed" when no child could be started.
std::string inChild(const std::function<std::string()>& work);

}  // namespace testkit
