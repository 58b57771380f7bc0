#include "suite/screen.hpp"

#include "desktop.hpp"
#include "suite/window_layout.hpp"

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace suite {
namespace {

// How long after a layout windows not yet settled are watched (a loaded
// machine's window manager may take seconds to frame a window), the slices
// the key wait is cut into meanwhile, and how many checks in a row must find
// a window in place: a window manager may place a window of its own accord
// just after framing it.
constexpr std::chrono::milliseconds kFramingTime(10000);
constexpr int kFramingSliceMs = 20;
constexpr int kSettledChecks = 2;

bool samePixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  const size_t rowBytes = a.cols * a.elemSize();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0) return false;
  }
  return true;
}

// Shrinks a picture for showing: area averaging by two as often as the
// picture stays at least twice the size wanted (the library's vectorised
// path, which the library spreads over its threads; an odd last row or
// column is dropped at each step), then bilinear for the rest, which is
// less than 2x. As free of aliasing for masks and frames as area averaging
// by an uneven factor, at a fraction of its cost.
void shrinkForShowing(const cv::Mat& picture, cv::Mat& shown, cv::Size size) {
  cv::Mat averaged = picture;
  while (averaged.cols >= 2 * size.width && averaged.rows >= 2 * size.height) {
    const cv::Mat even = averaged(cv::Rect(0, 0, averaged.cols / 2 * 2, averaged.rows / 2 * 2));
    cv::Mat half;
    cv::resize(even, half, cv::Size(even.cols / 2, even.rows / 2), 0, 0, cv::INTER_AREA);
    averaged = half;
  }
  if (averaged.size() == size) {
    shown = averaged;
  } else {
    cv::resize(averaged, shown, size, 0, 0, cv::INTER_LINEAR);
  }
}

// Enlarges a picture narrower than its window's title by a whole factor,
// each pixel a factor x factor square (nearest neighbour), so that
// histogram bins and mask edges stay sharp.
void enlargeForShowing(const cv::Mat& picture, cv::Mat& shown, int factor) {
  cv::resize(picture, shown, cv::Size(picture.cols * factor, picture.rows * factor), 0, 0, cv::INTER_NEAREST);
}

}  // namespace

int characterKey(int code) {
  if (code == -1) return -1;
  // Bits 16 and up carry modifier state on some backends; below them a value
  // past the byte range is a keysym of a key that is not a character.
  const int key = code & 0xFFFF;
  return key > 0xFF ? -1 : key;
}

HighGuiScreen::Window* HighGuiScreen::find(const std::string& title) {
  for (Window& w : windows_) {
    if (w.title == title) return &w;
  }
  return nullptr;
}

const HighGuiScreen::Window* HighGuiScreen::find(const std::string& title) const {
  for (const Window& w : windows_) {
    if (w.title == title) return &w;
  }
  return nullptr;
}

void HighGuiScreen::createWindow(const std::string& title, int flags) {
  if (!checkedDisplay_) {
    const std::string problem = displayProblem();
    if (!problem.empty()) throw NoDisplayError(problem);
    checkedDisplay_ = true;
  }
  // The normal-GUI flag leaves out the toolbar and status bar, which would
  // widen every window and offer a button that saves pictures.
  cv::namedWindow(title, flags | cv::WINDOW_GUI_NORMAL);
  if (!haveScreenArea_) {
    screenArea_ = usableScreenArea();
    haveScreenArea_ = true;
  }
  if (find(title) == nullptr) {
    Window w;
    w.title = title;
    w.flags = flags;
    windows_.push_back(w);
  }
}

void HighGuiScreen::arrange() {
  // A window that has shown nothing yet is counted at the size of the
  // largest picture so far: the programs show pictures of one size, or fill
  // their windows one after the other.
  cv::Size largest;
  for (const Window& w : windows_) {
    if (w.picture.area() > largest.area()) largest = w.picture;
  }
  std::vector<LayoutWindow> pictures;
  for (const Window& w : windows_) pictures.push_back({w.picture.empty() ? largest : w.picture, w.title});
  WindowTable table;
  for (const std::vector<std::string>& row : table_) {
    std::vector<int>& cells = table.emplace_back();
    for (const std::string& title : row) {
      const Window* w = title.empty() ? nullptr : find(title);
      cells.push_back(w == nullptr ? kEmptyCell : static_cast<int>(w - windows_.data()));
    }
  }
  const WindowLayout layout = layoutTable(pictures, table, screenArea_);
  for (size_t i = 0; i < windows_.size(); ++i) {
    Window& w = windows_[i];
    w.shownSize = layout.windows[i].picture;
    w.enlarged = layout.windows[i].enlarged;
    w.moveTo = layout.windows[i].moveTo;
    cv::moveWindow(w.title, w.moveTo.x, w.moveTo.y);
    if (w.flags == kWindowResizable && !w.picture.empty()) {
      cv::resizeWindow(w.title, w.shownSize.width, w.shownSize.height);
    }
    w.settledChecks = 0;
  }
  arrangedAt_ = std::chrono::steady_clock::now();
}

bool HighGuiScreen::awaitingFrames() const {
  if (std::chrono::steady_clock::now() - arrangedAt_ > kFramingTime) return false;
  return std::any_of(windows_.begin(), windows_.end(), [](const Window& w) { return w.settledChecks < kSettledChecks; });
}

void HighGuiScreen::moveFramedWindows() {
  for (Window& w : windows_) {
    if (w.settledChecks >= kSettledChecks) continue;
    const bool sized = w.flags == kWindowResizable && !w.picture.empty();
    if (placeFrameAt(w.title, w.moveTo, sized ? w.shownSize : cv::Size())) {
      ++w.settledChecks;
    } else {
      w.settledChecks = 0;
    }
  }
}

void HighGuiScreen::showImage(const std::string& title, const cv::Mat& image) {
  Window* w = find(title);
  if (w == nullptr || image.empty()) {
    cv::imshow(title, image);
    return;
  }
  if (w->picture != image.size()) {
    w->picture = image.size();
    arrange();
  }
  if (w->flags == kWindowResizable) {
    // The toolkit scales the picture to the window, which the user may
    // resize; these windows are filled once. An enlarged one gets its
    // enlarged picture, which the toolkit need not scale.
    if (w->enlarged > 1) {
      cv::Mat shown;
      enlargeForShowing(image, shown, w->enlarged);
      cv::imshow(title, shown);
    } else {
      cv::imshow(title, image);
    }
    return;
  }
  // Scaled here once per shown picture, so that the toolkit paints a
  // picture of the window's size.
  const cv::Mat shown = shownFor(*w, image);
  putOnScreen(*w, image, shown, samePixels(shown, w->lastShown));
}

cv::Mat HighGuiScreen::shownFor(const Window& w, const cv::Mat& image) {
  cv::Mat shown;
  if (w.enlarged > 1) {
    enlargeForShowing(image, shown, w.enlarged);
  } else if (w.shownSize != image.size()) {
    shrinkForShowing(image, shown, w.shownSize);
  } else {
    shown = image;
  }
  return shown;
}

void HighGuiScreen::putOnScreen(Window& w, const cv::Mat& image, const cv::Mat& shown, bool alreadyShown) {
  if (alreadyShown) return;
  if (shown.data == image.data) {
    image.copyTo(w.lastShown);
  } else {
    w.lastShown = shown;
  }
  cv::imshow(w.title, w.lastShown);
}

void HighGuiScreen::preparePicture(const std::string& title, const cv::Mat& image, PreparedPicture& out) const {
  Screen::preparePicture(title, image, out);
  const Window* w = find(title);
  // A new picture size lays the windows out again, which only the showing
  // thread may do; resizable windows are filled once.
  if (w == nullptr || image.empty() || w->picture != image.size() || w->flags == kWindowResizable) return;
  out.laidOutAs = w->shownSize;
  out.enlargedBy = w->enlarged;
  out.comparedWith = w->lastShown;
  cv::Mat shown = shownFor(*w, image);
  out.alreadyShown = samePixels(shown, w->lastShown);
  // The window keeps its own copy of what it shows; made here too.
  if (!out.alreadyShown && shown.data == image.data) shown = image.clone();
  out.shown = shown;
}

void HighGuiScreen::showPrepared(const PreparedPicture& prepared) {
  Window* w = find(prepared.title);
  // Made for the window as it is now (its layout and what it shows), or
  // made again the way showImage makes it.
  const bool current = w != nullptr && !prepared.shown.empty() && w->picture == prepared.image.size() &&
                       w->shownSize == prepared.laidOutAs && w->enlarged == prepared.enlargedBy &&
                       w->lastShown.data == prepared.comparedWith.data &&
                       w->lastShown.size() == prepared.comparedWith.size();
  if (!current) {
    showImage(prepared.title, prepared.image);
    return;
  }
  putOnScreen(*w, prepared.image, prepared.shown, prepared.alreadyShown);
}

// waitKeyEx, not waitKey: the latter keeps only the low byte, which makes
// Left look like 'Q'.
int HighGuiScreen::waitKey(int delayMs) {
  // A window moved before the window manager framed it may land otherwise
  // than one moved after, and the window manager may place a new window
  // itself; so once framed, each window is placed again until it is seen
  // where the layout puts it, and the windows of a row line up. The wait is
  // cut into short slices until then (0 or less: no time limit, as the
  // library reads it).
  while (awaitingFrames()) {
    const int slice = delayMs <= 0 ? kFramingSliceMs : std::min(delayMs, kFramingSliceMs);
    const int key = cv::waitKeyEx(slice);
    moveFramedWindows();
    if (key != -1) return key;
    if (delayMs > 0) {
      delayMs -= slice;
      if (delayMs <= 0) return -1;
    }
  }
  return cv::waitKeyEx(delayMs);
}

void HighGuiScreen::setWindowTable(const std::vector<std::vector<std::string>>& rows) {
  table_ = rows;
  const bool anyShown = std::any_of(windows_.begin(), windows_.end(), [](const Window& w) { return !w.picture.empty(); });
  if (anyShown) arrange();
}

void HighGuiScreen::destroyWindow(const std::string& title) {
  cv::destroyWindow(title);
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.title == title; }),
                 windows_.end());
}

}  // namespace suite
