#pragma once
// Whether the toolkit will be able to open a window. The toolkit aborts the
// process when it cannot reach its display, so the program asks first and
// can end with a line of its own instead.

#include <optional>
#include <string>

namespace dialogkit {

// The display a run will use, as the toolkit would choose it.
struct DisplayRequest {
  // "-platform NAME" (or "--platform NAME") on the command line, else
  // QT_QPA_PLATFORM, else the toolkit's default "xcb"; any ":options" and
  // ";fallbacks" are cut off.
  std::string platform;
  // "-display NAME" on the command line, else DISPLAY; nullopt when neither.
  std::optional<std::string> display;
};
DisplayRequest displayRequestOf(int argc, char** argv);

// Why no window can be opened for `request`, in Korean; empty when one can.
// Only the X platform is checked (DISPLAY set and the server reachable);
// every other platform, the offscreen one among them, is left to the
// toolkit.
std::string displayProblem(const DisplayRequest& request);

}  // namespace dialogkit
