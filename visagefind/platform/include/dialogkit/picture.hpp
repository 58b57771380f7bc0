#pragma once
// An OpenCV picture drawn into a device context, scaled to a rectangle.

#include "dialogkit/window.hpp"

#include <opencv2/core.hpp>

namespace dialogkit {

class StretchedPicture {
 public:
  // Takes a copy of an 8-bit picture: desiredColour 1 gives 3 channels
  // (BGR), 0 gives 1 channel, a negative value keeps the channels.
  bool CopyOf(const cv::Mat& picture, int desiredColour);
  // Draws the copy over `rect` of `dc`, stretched to it in each direction
  // independently (nearest pixel); nothing when there is no copy.
  void DrawToDC(DeviceContext& dc, const Rect& rect) const;
  void Destroy() { copy_.release(); }
  const cv::Mat& copy() const { return copy_; }

 private:
  cv::Mat copy_;
};

}  // namespace dialogkit
