#pragma once
// The one seam between the programs and the window system: create a window,
// show an image in it, wait for a key, destroy it. Programs use HighGuiScreen;
// tests use testkit's ScriptedScreen.

#include <opencv2/core.hpp>

#include <string>

namespace suite {

// Window flags, with the values HighGUI gives them.
enum WindowFlags : int {
  kWindowResizable = 0,  // picture scaled to the window, user may resize
  kWindowAutoSize = 1,   // window takes the size of the picture shown
};

class Screen {
 public:
  virtual ~Screen() = default;
  virtual void createWindow(const std::string& title, int flags) = 0;
  // The image is copied or drawn before the call returns; the caller may
  // change it afterwards.
  virtual void showImage(const std::string& title, const cv::Mat& image) = 0;
  // Waits up to delayMs milliseconds (0: no limit) for a key and serves the
  // window events meanwhile. Returns the full key code (characters as their
  // code, other keys as X keysyms such as 0xff51 for Left), or -1 when none
  // came.
  virtual int waitKey(int delayMs) = 0;
  virtual void destroyWindow(const std::string& title) = 0;
};

// The character a key code from waitKey stands for (0..255), or -1 when no
// key came or the key is not a character. Keys that are not characters
// (arrows, function keys, Print, Find, Home, ...) arrive as X keysyms above
// 0xFF whose low byte aliases a letter (Left 0xff51 is 'Q'); key tables must
// not see them. Bits 16 and up (modifier state on some backends) are
// ignored.
int characterKey(int code);

// The library's own windows (HighGUI, Qt 5 on this platform).
class HighGuiScreen final : public Screen {
 public:
  void createWindow(const std::string& title, int flags) override;
  void showImage(const std::string& title, const cv::Mat& image) override;
  int waitKey(int delayMs) override;
  void destroyWindow(const std::string& title) override;
};

}  // namespace suite
