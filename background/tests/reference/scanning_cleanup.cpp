#include "reference/scanning_cleanup.hpp"

#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <vector>

namespace background_reference {
namespace {

// The positional form of the scanning interface's cleanup: a null count asks
// for no statistics, else *count is the capacity on entry and the number of
// entries written on return; either array may be null.
void scanningCleanupInto(cv::Mat& mat, int approxPolygon, float perimeterScale, int* count, cv::Rect* boxes,
                         cv::Point* centroids) {
  IplImage ipl = cvIplImage(mat);
  IplImage* mask = &ipl;
  cvMorphologyEx(mask, mask, nullptr, nullptr, CV_MOP_OPEN, 1);
  cvMorphologyEx(mask, mask, nullptr, nullptr, CV_MOP_CLOSE, 1);
  CvMemStorage* storage = cvCreateMemStorage(0);
  CvContourScanner scanner =
      cvStartFindContours(mask, storage, sizeof(CvContour), CV_RETR_EXTERNAL, CV_CHAIN_APPROX_SIMPLE, cvPoint(0, 0));
  CvSeq* c;
  while ((c = cvFindNextContour(scanner)) != nullptr) {
    const double len = cvArcLength(c, CV_WHOLE_SEQ, 1);
    const double q = (mask->height + mask->width) / static_cast<double>(perimeterScale);
    if (q > len) {
      cvSubstituteContour(scanner, nullptr);
    } else {
      CvSeq* outline = approxPolygon != 0 ? cvApproxPoly(c, sizeof(CvContour), storage, CV_POLY_APPROX_DP, 2.0, 0)
                                          : cvConvexHull2(c, storage, CV_CLOCKWISE, 1);
      cvSubstituteContour(scanner, outline);
    }
  }
  CvSeq* list = cvEndFindContours(&scanner);
  cvSetZero(mask);
  const CvScalar white = cvScalar(255, 255, 255, 0);
  if (count == nullptr) {
    for (c = list; c != nullptr; c = c->h_next) cvDrawContours(mask, c, white, white, -1, CV_FILLED, 8);
  } else {
    const int capacity = *count;
    int filled = 0;
    IplImage* temp = cvCloneImage(mask);
    int i = 0;
    for (c = list; c != nullptr; c = c->h_next, ++i) {
      if (i < capacity) {
        cvDrawContours(temp, c, white, white, -1, CV_FILLED, 8);
        if (centroids != nullptr) {
          CvMoments moments;
          cvMoments(temp, &moments, 1);
          const double m00 = cvGetSpatialMoment(&moments, 0, 0);
          const double m10 = cvGetSpatialMoment(&moments, 1, 0);
          const double m01 = cvGetSpatialMoment(&moments, 0, 1);
          centroids[i] = cv::Point(static_cast<int>(m10 / m00), static_cast<int>(m01 / m00));
        }
        if (boxes != nullptr) {
          // A hull made by this interface carries no rectangle in its
          // header, so reading the stored one (update flag 0) gives an empty
          // rectangle; the cleanup reports the hull's real bounding box.
          const CvRect r = cvBoundingRect(c, approxPolygon != 0 ? 0 : 1);
          boxes[i] = cv::Rect(r.x, r.y, r.width, r.height);
        }
        cvSetZero(temp);
        ++filled;
      }
      cvDrawContours(mask, c, white, white, -1, CV_FILLED, 8);
    }
    *count = filled;
    cvReleaseImage(&temp);
  }
  cvReleaseMemStorage(&storage);
}

}  // namespace

background::CleanupStatistics scanningCleanup(cv::Mat& mat, const background::CleanupOptions& o) {
  int count = o.capacity;
  std::vector<cv::Rect> boxes(static_cast<std::size_t>(std::max(o.capacity, 0)));
  std::vector<cv::Point> centroids(boxes.size());
  scanningCleanupInto(mat, o.approxPolygon ? 1 : 0, o.perimeterScale, o.statistics ? &count : nullptr, boxes.data(),
                      centroids.data());
  background::CleanupStatistics s;
  if (o.statistics) {
    s.boxes.assign(boxes.begin(), boxes.begin() + count);
    s.centroids.assign(centroids.begin(), centroids.begin() + count);
  }
  return s;
}

}  // namespace background_reference
