#pragma once
// Whether the toolkit will be able to open a window. The toolkit aborts the
// process when it cannot reach its display, so every program asks first and
// ends with a line of its own (each in its own words) instead.

#include <optional>
#include <string>

namespace suite {

// The display a run will use, as the toolkit would choose it.
struct DisplayRequest {
  // QT_QPA_PLATFORM, else the toolkit's default "xcb", with any ":options"
  // and ";fallbacks" cut off; "-platform NAME" on the command line wins.
  std::string platform;
  // DISPLAY; "-display NAME" on the command line wins. nullopt when neither.
  std::optional<std::string> display;
};

// The request of a run. Only a program that hands its command line to the
// toolkit takes the toolkit's options ("-platform", "-display", also with
// two dashes); the others pass no arguments.
DisplayRequest displayRequestOf(int argc = 0, char** argv = nullptr);

enum class DisplayFault {
  None,         // a window can be opened, or the platform is not X (offscreen, ...): the toolkit's own affair
  NotSet,       // X, with no display named (or an empty name)
  Unreachable,  // X, and no server answers on the display named
};
DisplayFault checkDisplay(const DisplayRequest& request);

}  // namespace suite
