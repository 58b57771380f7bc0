/*
 * Keeps its own 8-bit copy of an OpenCV picture and paints it stretched over a rectangle. CopyOf
 * fixes the channel layout; DrawToDC converts from OpenCV's channel order to Qt's and draws
 * nothing while the copy is empty.
 */
#include "dialogkit/picture.hpp"

#include <opencv2/imgproc.hpp>

#include <QImage>
#include <QPainter>

namespace dialogkit {

// A positive desiredColour gives BGR, zero gives grey and a negative value keeps the channels. The
// old copy is released first, so a rejected picture leaves none behind.
bool StretchedPicture::CopyOf(const cv::Mat& picture, int desiredColour) {
  copy_.release();
  if (picture.empty() || picture.depth() != CV_8U) return false;
  const int channels = picture.channels();
  if (desiredColour > 0) {
    if (channels == 1) {
      cv::cvtColor(picture, copy_, cv::COLOR_GRAY2BGR);
    } else if (channels == 4) {
      cv::cvtColor(picture, copy_, cv::COLOR_BGRA2BGR);
    } else {
      copy_ = picture.clone();
    }
  } else if (desiredColour == 0) {
    if (channels == 3) {
      cv::cvtColor(picture, copy_, cv::COLOR_BGR2GRAY);
    } else if (channels == 4) {
      cv::cvtColor(picture, copy_, cv::COLOR_BGRA2GRAY);
    } else {
      copy_ = picture.clone();
    }
  } else {
    copy_ = picture.clone();
  }
  return !copy_.empty();
}

void StretchedPicture::DrawToDC(DeviceContext& dc, const Rect& rect) const {
  if (copy_.empty() || rect.width() <= 0 || rect.height() <= 0) return;
  cv::Mat rgb;
  QImage::Format format = QImage::Format_RGB888;
  switch (copy_.channels()) {
    case 1:
      rgb = copy_;
      format = QImage::Format_Grayscale8;
      break;
    case 4:
      cv::cvtColor(copy_, rgb, cv::COLOR_BGRA2RGB);
      break;
    default:
      cv::cvtColor(copy_, rgb, cv::COLOR_BGR2RGB);
      break;
  }
  // QImage only borrows these pixels, so rgb must outlive the draw. The row step is passed because
  // Qt would otherwise assume rows aligned to four bytes.
  const QImage image(rgb.data, rgb.cols, rgb.rows, static_cast<int>(rgb.step), format);
  QPainter& painter = dc.painter();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(rect.left, rect.top, rect.width(), rect.height()), image);
  painter.restore();
}

}  // namespace dialogkit
