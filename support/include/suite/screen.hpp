#pragma once
// The one seam between the programs and the window system: create a window,
// show an image in it, wait for a key, destroy it. Programs use HighGuiScreen;
// tests use testkit's ScriptedScreen.

#include <opencv2/core.hpp>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace suite {

// Window flags, with the values HighGUI gives them.
enum WindowFlags : int {
  kWindowResizable = 0,  // picture scaled to the window, user may resize
  kWindowAutoSize = 1,   // window takes the size of the picture shown
};

// A picture made ready for one window by Screen::preparePicture, for
// Screen::showPrepared to put on the screen.
struct PreparedPicture {
  std::string title;
  cv::Mat image;  // the picture as given (its pixels shared, not copied)
  // What a screen that scales pictures hands to the window system, made
  // from `image` for the window as it was laid out (empty: nothing made
  // ahead; showPrepared then does what showImage does).
  cv::Mat shown;
  cv::Size laidOutAs;       // the window's picture size on the screen it was made for
  int enlargedBy = 1;       // and the factor the window enlarged by
  cv::Mat comparedWith;     // what the window showed when `shown` was made
  bool alreadyShown = false;  // `shown` equals comparedWith: nothing to show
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

  // The showing of a picture in two steps, so that the work of making it
  // ready (scaling it to its window, comparing it with what the window
  // shows) can be done by the worker that made the picture while the
  // thread that shows waits for keys. preparePicture may run on another
  // thread, but only while the thread that owns the screen makes no other
  // call on it than waitKey(); `image` must not change until the picture
  // is shown. showPrepared then shows exactly what showImage(title, image)
  // would show at that moment. By default nothing is made ahead.
  virtual void preparePicture(const std::string& title, const cv::Mat& image, PreparedPicture& out) const {
    out = PreparedPicture();
    out.title = title;
    out.image = image;
  }
  virtual void showPrepared(const PreparedPicture& prepared) { showImage(prepared.title, prepared.image); }

  // How the program's windows read as a table: rows of window titles, ""
  // an empty cell; the cells of a column line up. Windows it does not name
  // follow in creation order. Only a screen that places windows uses it;
  // it may come before the windows are made.
  virtual void setWindowTable(const std::vector<std::vector<std::string>>& rows) { (void)rows; }
};

// The character a key code from waitKey stands for (0..255), or -1 when no
// key came or the key is not a character. Keys that are not characters
// (arrows, function keys, Print, Find, Home, ...) arrive as X keysyms above
// 0xFF whose low byte aliases a letter (Left 0xff51 is 'Q'); key tables must
// not see them. Bits 16 and up (modifier state on some backends) are
// ignored.
int characterKey(int code);

// Thrown by HighGuiScreen::createWindow when no window can be opened (no
// display, or one that cannot be reached); what() gives the reason. The
// programs' entry points turn it into one line and their failure status.
class NoDisplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The library's own windows (HighGUI, Qt 5 on this platform), without
// toolbar and status bar, laid out on the screen by the program's table or
// in creation order (see window_layout.hpp). Pictures too large for all
// windows to fit are shown scaled down here, once per picture, and
// pictures narrower than their titles enlarged by a whole factor (nearest
// neighbour, so that every pixel stays a sharp square); a picture equal to
// the one a window already shows is not shown again. Resizable windows get
// the scaled size and the full picture, which the toolkit scales to the
// window, or the enlarged picture.
class HighGuiScreen final : public Screen {
 public:
  // The first call checks that a window can be opened and throws
  // NoDisplayError if not.
  void createWindow(const std::string& title, int flags) override;
  void showImage(const std::string& title, const cv::Mat& image) override;
  int waitKey(int delayMs) override;
  void destroyWindow(const std::string& title) override;
  void setWindowTable(const std::vector<std::vector<std::string>>& rows) override;
  // Scales (or enlarges) the picture and compares it with what the window
  // shows, as showImage does; left to showImage at show time for a window
  // not yet laid out for the picture's size, and for resizable windows.
  void preparePicture(const std::string& title, const cv::Mat& image, PreparedPicture& out) const override;
  void showPrepared(const PreparedPicture& prepared) override;

 private:
  struct Window {
    std::string title;
    int flags = kWindowAutoSize;
    cv::Size picture;    // full size of the latest picture; empty before the first
    cv::Size shownSize;  // its size on the screen
    int enlarged = 1;    // whole factor the picture is enlarged by (1: none)
    cv::Mat lastShown;   // what the window shows now (auto-size windows)
    cv::Point moveTo;    // position from the latest layout
    // Placed windows are watched until the window manager has framed them
    // and they are seen where the layout puts them, twice in a row.
    int settledChecks = 0;
  };
  Window* find(const std::string& title);
  const Window* find(const std::string& title) const;
  // What an auto-size window shows for `image`: scaled to the window's
  // picture size or enlarged by its factor (or the image itself).
  static cv::Mat shownFor(const Window& w, const cv::Mat& image);
  // Hands `shown` (made from `image`) to the toolkit unless the window
  // shows those pixels already.
  void putOnScreen(Window& w, const cv::Mat& image, const cv::Mat& shown, bool alreadyShown);
  // Lays out every window again and moves (and for resizable windows sizes)
  // them; called when a window's picture size becomes known or changes.
  void arrange();
  // True while a window of the latest layout has not settled where the
  // layout puts it (for some seconds at most: without a window manager no
  // frame ever comes).
  bool awaitingFrames() const;
  // Places again each window not yet settled that the window manager has
  // framed but that is not where (or, resizable, not the size) the layout
  // wants.
  void moveFramedWindows();

  bool checkedDisplay_ = false;
  bool haveScreenArea_ = false;
  cv::Rect screenArea_;
  std::vector<Window> windows_;
  std::vector<std::vector<std::string>> table_;
  std::chrono::steady_clock::time_point arrangedAt_;
};

}  // namespace suite
