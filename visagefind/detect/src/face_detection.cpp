/*
 * Finds faces on a shrunken, contrast-equalised grey copy of a BGR picture and maps the hits back
 * to circles in full-size pixels. The cascade overloads wrap the classifier in a finder and pass
 * it on, so both kinds of caller share one detection path. Only the marking functions draw on the
 * caller's picture.
 */
#include "visagefind/face_detection.hpp"

#include <opencv2/imgproc.hpp>

namespace visagefind {

cv::Size reducedSize(cv::Size picture) {
  return {cvRound(picture.width / kReductionFactor), cvRound(picture.height / kReductionFactor)};
}

cv::Mat reducedEqualisedGrey(const cv::Mat& picture) {
  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  cv::Mat reduced;
  // With both scale factors 0 the size alone decides, so a side that rounds to zero makes
  // cv::resize throw.
  cv::resize(grey, reduced, reducedSize(picture.size()), 0, 0, cv::INTER_LINEAR);
  cv::equalizeHist(reduced, reduced);
  return reduced;
}

FaceCircle circleForFace(const cv::Rect& r) {
  FaceCircle circle;
  // Rounding comes last, so its error is not multiplied by the reduction factor.
  circle.centre.x = cvRound((r.x + r.width * kCentreFactor) * kReductionFactor);
  circle.centre.y = cvRound((r.y + r.height * kCentreFactor) * kReductionFactor);
  // Width and height are summed as integers before the scaling.
  circle.radius = cvRound((r.width + r.height) * kRadiusFactor * kReductionFactor);
  return circle;
}

std::vector<cv::Rect> CascadeFaceFinder::find(const cv::Mat& grey, double scaleStep, int minNeighbours, int flags,
                                               cv::Size minimumWindow, cv::Size maximumWindow) {
  std::vector<cv::Rect> faces;
  cascade_.detectMultiScale(grey, faces, scaleStep, minNeighbours, flags, minimumWindow, maximumWindow);
  return faces;
}

std::vector<FaceCircle> findFaces(const cv::Mat& picture, FaceFinder& finder) {
  const cv::Mat reduced = reducedEqualisedGrey(picture);
  // For the cascade, an empty maximum size means no upper limit on faces.
  const std::vector<cv::Rect> faces =
      finder.find(reduced, kScaleStep, kMinNeighbours, kDetectorFlags, kMinimumWindow, cv::Size());
  std::vector<FaceCircle> circles;
  circles.reserve(faces.size());
  for (const cv::Rect& face : faces) circles.push_back(circleForFace(face));
  return circles;
}

std::vector<FaceCircle> findFaces(const cv::Mat& picture, cv::CascadeClassifier& cascade) {
  CascadeFaceFinder finder(cascade);
  return findFaces(picture, finder);
}

void DetectAndMarkFaces(cv::Mat& picture, cv::CascadeClassifier& cascade) {
  CascadeFaceFinder finder(cascade);
  DetectAndMarkFaces(picture, finder);
}

void DetectAndMarkFaces(cv::Mat& picture, FaceFinder& finder) {
  // The search finishes before the first circle is drawn, so marks never disturb detection.
  for (const FaceCircle& circle : findFaces(picture, finder)) {
    cv::circle(picture, circle.centre, circle.radius, kCircleColour, kCircleThickness, kCircleLineType, kCircleShift);
  }
}

}  // namespace visagefind
