#include "desktop.hpp"

#include <QGuiApplication>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace suite {

std::string displayProblem() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0' && std::strncmp(platform, "xcb", 3) != 0) return "";
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "DISPLAY is not set";
  // The toolkit aborts the process when it cannot connect; a trial
  // connection of our own finds that out first.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  if (failed) return std::string("the display ") + display + " cannot be reached";
  return "";
}

bool placeFrameAt(const std::string& title, cv::Point at, cv::Size size) {
  if (QGuiApplication::instance() == nullptr) return false;
  const QString wanted = QString::fromStdString(title);
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() || window->title() != wanted) continue;
    if (window->frameMargins().isNull()) return false;
    const QPoint corner(at.x, at.y);
    const bool placed = window->framePosition() == corner;
    const bool sized = size.empty() || window->size() == QSize(size.width, size.height);
    if (placed && sized) return true;
    // Straight to the toolkit's window: the library's move does nothing
    // when asked for the position the window already reports.
    if (!sized) window->resize(size.width, size.height);
    if (!placed) window->setFramePosition(corner);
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
