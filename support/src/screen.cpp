#include "suite/screen.hpp"

#include <opencv2/highgui.hpp>

namespace suite {

void HighGuiScreen::createWindow(const std::string& title, int flags) {
  cv::namedWindow(title, flags);
}

void HighGuiScreen::showImage(const std::string& title, const cv::Mat& image) {
  cv::imshow(title, image);
}

int HighGuiScreen::waitKey(int delayMs) { return cv::waitKey(delayMs); }

void HighGuiScreen::destroyWindow(const std::string& title) {
  cv::destroyWindow(title);
}

}  // namespace suite
