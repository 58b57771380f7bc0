// What detection asks of the library's detector, seen through a finder that
// records its call: the reduced, equalised copy and the settings of the
// face search, each pinned to its value (a 24 x 24 minimum window, another
// scale step, neighbour count or flag fails here), and the circles drawn
// for exactly the rectangles the finder gives back, in its order.

#include "visagefind/face_detection.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace visagefind {
namespace {

class RecordingFinder final : public FaceFinder {
 public:
  explicit RecordingFinder(std::vector<cv::Rect> answer) : answer_(std::move(answer)) {}
  std::vector<cv::Rect> find(const cv::Mat& grey, double scaleStep, int minNeighbours, int flags,
                             cv::Size minimumWindow, cv::Size maximumWindow) override {
    ++calls;
    this->grey = grey.clone();
    this->scaleStep = scaleStep;
    this->minNeighbours = minNeighbours;
    this->flags = flags;
    this->minimumWindow = minimumWindow;
    this->maximumWindow = maximumWindow;
    return answer_;
  }

  int calls = 0;
  cv::Mat grey;
  double scaleStep = 0;
  int minNeighbours = -1;
  int flags = -1;
  cv::Size minimumWindow, maximumWindow{-1, -1};

 private:
  std::vector<cv::Rect> answer_;
};

cv::Mat gradientPicture(cv::Size size) {
  cv::Mat picture(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) picture.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 256, y % 256, (x + y) % 256);
  }
  return picture;
}

TEST(DetectorCall, PassesTheReducedCopyAndTheSearchSettings) {
  const cv::Mat original = gradientPicture({640, 480});
  cv::Mat picture = original.clone();
  RecordingFinder finder({});
  DetectAndMarkFaces(picture, finder);

  ASSERT_EQ(finder.calls, 1);
  EXPECT_EQ(finder.scaleStep, 1.1);
  EXPECT_EQ(finder.minNeighbours, 2);
  EXPECT_EQ(finder.flags, 0);
  EXPECT_EQ(finder.minimumWindow, cv::Size(30, 30));
  EXPECT_EQ(finder.maximumWindow, cv::Size(0, 0));  // no upper limit
  ASSERT_EQ(finder.grey.size(), cv::Size(492, 369));
  ASSERT_EQ(finder.grey.type(), CV_8UC1);
  EXPECT_EQ(cv::norm(finder.grey, reducedEqualisedGrey(original), cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(picture, original, cv::NORM_INF), 0);  // no face, no mark
}

TEST(DetectorCall, CirclesEachRectangleTheFinderGivesInItsOrder) {
  const cv::Mat original(480, 640, CV_8UC3, cv::Scalar(40, 200, 40));
  const std::vector<cv::Rect> faces = {{50, 60, 40, 40}, {70, 70, 60, 50}};
  cv::Mat picture = original.clone();
  RecordingFinder finder(faces);
  DetectAndMarkFaces(picture, finder);

  cv::Mat expected = original.clone();
  for (const cv::Rect& face : faces) {
    const FaceCircle c = circleForFace(face);
    cv::circle(expected, c.centre, c.radius, cv::Scalar(255, 0, 0, 0), 3, 8, 0);
  }
  EXPECT_EQ(cv::norm(picture, expected, cv::NORM_INF), 0);
}

}  // namespace
}  // namespace visagefind
