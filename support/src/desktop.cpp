#include "desktop.hpp"

#include <QGuiApplication>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace suite {
namespace {

// A connection of our own to the display, kept for the life of the process:
// it tells whether the display can be reached at all, and where a window
// really is. Null when there is none.
struct ServerConnection {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t moveResize = XCB_ATOM_NONE;  // when the window manager offers it
};

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// Whether the window manager lists `atom` in the root window's
// _NET_SUPPORTED.
bool windowManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
  const xcb_atom_t supported = atomNamed(c, "_NET_SUPPORTED");
  if (supported == XCB_ATOM_NONE || atom == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
  if (reply == nullptr) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
  const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
  const bool found = std::find(atoms, atoms + count, atom) != atoms + count;
  std::free(reply);
  return found;
}

const ServerConnection& serverConnection() {
  static const ServerConnection server = [] {
    ServerConnection s;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
      xcb_disconnect(c);
      return s;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
      xcb_disconnect(c);
      return s;
    }
    s.connection = c;
    s.root = screens.data->root;
    const xcb_atom_t moveResize = atomNamed(c, "_NET_MOVERESIZE_WINDOW");
    if (windowManagerSupports(c, s.root, moveResize)) s.moveResize = moveResize;
    return s;
  }();
  return server;
}

// Asks the window manager to put the window's frame with its top-left
// corner at `corner` (_NET_MOVERESIZE_WINDOW with north-west gravity, whose
// reference point is the frame's corner). A window manager skips a move to
// where it believes the frame already is, and on a loaded machine that
// belief can differ from where the server has the frame; so the frame is
// first sent one pixel aside, then to its corner. False when the window
// manager cannot be asked.
bool askToMoveFrame(const QWindow& window, QPoint corner) {
  const ServerConnection& server = serverConnection();
  if (server.moveResize == XCB_ATOM_NONE) return false;
  for (const QPoint& to : {corner + QPoint(1, 0), corner}) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = server.moveResize;
    constexpr uint32_t kMoveX = 1u << 8, kMoveY = 1u << 9, kFromApplication = 1u << 12;
    message.data.data32[0] = XCB_GRAVITY_NORTH_WEST | kMoveX | kMoveY | kFromApplication;
    message.data.data32[1] = static_cast<uint32_t>(to.x());
    message.data.data32[2] = static_cast<uint32_t>(to.y());
    xcb_send_event(server.connection, 0, server.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }
  xcb_flush(server.connection);
  return true;
}

// The inside of an X window as the server has it: its top-left corner on
// the screen and its size.
struct ServerGeometry {
  QPoint corner;
  QSize size;
};

std::optional<ServerGeometry> serverGeometry(const QWindow& window) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  xcb_connection_t* c = serverConnection().connection;
  if (c == nullptr) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window.winId());
  // Both questions go out before either answer is awaited: one round trip.
  const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(c, id);
  const xcb_translate_coordinates_cookie_t originAsked = xcb_translate_coordinates(c, id, serverConnection().root, 0, 0);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(c, originAsked, nullptr);
  std::optional<ServerGeometry> result;
  if (geometry != nullptr && origin != nullptr) {
    result = ServerGeometry{QPoint(origin->dst_x, origin->dst_y), QSize(geometry->width, geometry->height)};
  }
  std::free(origin);
  std::free(geometry);
  return result;
}

}  // namespace

DisplayRequest displayRequestOf(int argc, char** argv) {
  DisplayRequest request;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  request.platform = platform != nullptr && *platform != '\0' ? platform : "xcb";
  if (const char* display = std::getenv("DISPLAY"); display != nullptr) request.display = display;
  // "--name" is read as "-name", as the toolkit reads its own options.
  const auto isOption = [](const char* arg, const char* name) {
    return std::strcmp(arg[0] == '-' && arg[1] == '-' ? arg + 1 : arg, name) == 0;
  };
  for (int i = 1; i + 1 < argc; ++i) {
    if (isOption(argv[i], "-platform")) {
      request.platform = argv[++i];
    } else if (isOption(argv[i], "-display")) {
      request.display = argv[++i];
    }
  }
  request.platform = request.platform.substr(0, request.platform.find(';'));
  request.platform = request.platform.substr(0, request.platform.find(':'));
  return request;
}

DisplayFault checkDisplay(const DisplayRequest& request) {
  if (request.platform != "xcb") return DisplayFault::None;
  if (!request.display.has_value() || request.display->empty()) return DisplayFault::NotSet;
  // The display of the environment is the one the process-long connection
  // reaches; another one (named with -display) gets a connection of its own
  // for the question.
  const char* environment = std::getenv("DISPLAY");
  if (environment != nullptr && *request.display == environment) {
    return serverConnection().connection != nullptr ? DisplayFault::None : DisplayFault::Unreachable;
  }
  xcb_connection_t* connection = xcb_connect(request.display->c_str(), nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached ? DisplayFault::None : DisplayFault::Unreachable;
}

std::string displayProblem() {
  const DisplayRequest request = displayRequestOf();
  switch (checkDisplay(request)) {
    case DisplayFault::NotSet:
      return "DISPLAY is not set";
    case DisplayFault::Unreachable:
      return "the display " + *request.display + " cannot be reached";
    case DisplayFault::None:
      break;
  }
  return "";
}

bool placeFrameAt(const std::string& title, cv::Point at, cv::Size size) {
  if (QGuiApplication::instance() == nullptr) return false;
  const QString wanted = QString::fromStdString(title);
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() || window->title() != wanted) continue;
    const QMargins margins = window->frameMargins();
    if (margins.isNull()) return false;
    // The toolkit takes a move or resize it asked for as done at once, while
    // the window manager makes it later (seconds later on a loaded machine)
    // and may read the first move's corner as the inside's rather than the
    // frame's; so the server is asked where the window is.
    QPoint frame = window->framePosition();
    QSize inside = window->size();
    if (const std::optional<ServerGeometry> real = serverGeometry(*window)) {
      frame = real->corner - QPoint(margins.left(), margins.top());
      inside = real->size;
    }
    const QPoint corner(at.x, at.y);
    const bool placed = frame == corner;
    const bool sized = size.empty() || inside == QSize(size.width, size.height);
    if (placed && sized) return true;
    // Sized straight through the toolkit's window: the library's resize
    // does nothing when asked for the size the window already reports. The
    // frame is moved through the window manager where it offers that: the
    // toolkit's own frame move depends on which gravity the window manager
    // has on record for the window, and under load lands a title bar off,
    // time and again.
    if (!sized) window->resize(size.width, size.height);
    if (!placed && !askToMoveFrame(*window, corner)) window->setFramePosition(corner);
    return false;
  }
  return false;
}

cv::Rect usableScreenArea() {
  const cv::Rect fallback(0, 0, 1920, 1080);
  // HighGUI creates the application object with its first window; with
  // another toolkit underneath there is none.
  if (QGuiApplication::instance() == nullptr) return fallback;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return fallback;
  const QRect area = screen->availableGeometry();
  if (area.width() <= 0 || area.height() <= 0) return fallback;
  return cv::Rect(area.x(), area.y(), area.width(), area.height());
}

}  // namespace suite
