#include "background/mask_cleanup.hpp"

namespace background {

// Placeholder until the cleanup lands; keeps the library linkable.
void cleanForegroundMask(cv::Mat& mask, int, float, int* count, cv::Rect*, cv::Point*) {
  CV_Assert(!mask.empty() && mask.type() == CV_8UC1);
  if (count != nullptr) *count = 0;
}

}  // namespace background
