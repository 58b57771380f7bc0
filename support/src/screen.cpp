#include "suite/screen.hpp"

#include <opencv2/highgui.hpp>

namespace suite {

void HighGuiScreen::createWindow(const std::string& title, int flags) {
  cv::namedWindow(title, flags);
}

void HighGuiScreen::showImage(const std::string& title, const cv::Mat& image) {
  cv::imshow(title, image);
}

int characterKey(int code) {
  if (code == -1) return -1;
  // Bits 16 and up carry modifier state on some backends; below them a value
  // past the byte range is a keysym of a key that is not a character.
  const int key = code & 0xFFFF;
  return key > 0xFF ? -1 : key;
}

// waitKeyEx, not waitKey: the latter keeps only the low byte, which makes
// Left look like 'Q'.
int HighGuiScreen::waitKey(int delayMs) { return cv::waitKeyEx(delayMs); }

void HighGuiScreen::destroyWindow(const std::string& title) {
  cv::destroyWindow(title);
}

}  // namespace suite
