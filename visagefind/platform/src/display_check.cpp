/*
 * Takes the platform and X display from the environment, lets command-line options replace them,
 * and probes an xcb display by opening and closing a connection. An empty result from
 * displayProblem reports no problem; otherwise it is the message text.
 */
#include "dialogkit/display_check.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace dialogkit {
namespace {

// "--name" is read as "-name", as the toolkit reads its own options.
bool isOption(const char* arg, const char* name) {
  if (arg[0] == '-' && arg[1] == '-') ++arg;
  return std::strcmp(arg, name) == 0;
}

std::string platformNameOnly(std::string setting) {
  // "xcb:opt;offscreen" is cut at ';' to "xcb:opt" and then at ':' to "xcb"; with no separator,
  // find gives npos and substr keeps the whole text.
  setting = setting.substr(0, setting.find(';'));
  return setting.substr(0, setting.find(':'));
}

}  // namespace

DisplayRequest displayRequestOf(int argc, char** argv) {
  DisplayRequest request;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  request.platform = platform != nullptr && *platform != '\0' ? platform : "xcb";
  if (const char* display = std::getenv("DISPLAY"); display != nullptr) request.display = display;
  // Stopping one short of argc keeps argv[++i] in range, so a trailing option without a value is
  // ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (isOption(argv[i], "-platform")) {
      request.platform = argv[++i];
    } else if (isOption(argv[i], "-display")) {
      request.display = argv[++i];
    }
  }
  request.platform = platformNameOnly(request.platform);
  return request;
}

std::string displayProblem(const DisplayRequest& request) {
  if (request.platform != "xcb") return "";
  if (!request.display.has_value() || request.display->empty()) return "DISPLAY가 설정되어 있지 않습니다";
  xcb_connection_t* connection = xcb_connect(request.display->c_str(), nullptr);
  // xcb_connect returns an object even when it fails, so the error is asked for separately and the
  // disconnect runs in both cases.
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (!reached) return "디스플레이 \"" + *request.display + "\"에 연결할 수 없습니다";
  return "";
}

}  // namespace dialogkit
