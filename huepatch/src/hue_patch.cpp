#include "huepatch/hue_patch.hpp"

#include "huepatch/hue_histogram.hpp"
#include "huepatch/patch_projection.hpp"
#include "suite/picture_file.hpp"
#include "suite/program.hpp"

#include <cstdlib>
#include <exception>
#include <tuple>

namespace huepatch {

const char* const kModelWindow = "Model Image";
const char* const kModelHistWindow = "Model H-S Histogram";
const char* const kTestWindow = "Test Image";
const char* const kTestHistWindow = "Test H-S Histogram";
const char* const kBackProjectionWindow = "Back Projection";

namespace {

const char* const kUsage =
    "\nCall is:\n  huepatch modelImage testImage patch_type\n"
    "     patch_type takes on the following methods of matching:\n"
    "        0 Correlation, 1 ChiSqr, 2 Intersect, 3 Bhattacharyya\n"
    "     Projection is done using cvCalcBackProject()\n\n";

// Sum of all bins after normalisation, patch mode only.
constexpr double kNormFactor = 1.0;

}  // namespace

namespace {

// Reads both pictures, projects and shows the result, waits for a key.
// `current` follows the picture being read or worked on (0 the model, 1
// the test picture), so that a failure can be told as that picture's.
int projectAndShow(const std::vector<std::string>& args, int patch, int type, suite::Screen& screen,
                   suite::Console& console, int& current) {
  cv::Mat src[2];
  for (current = 0; current < 2; ++current) {
    src[current] = suite::readColourPicture(args[static_cast<size_t>(current)]);
    if (src[current].empty()) {
      console.print("Error on reading image %d: %s\n", current + 1, args[static_cast<size_t>(current)].c_str());
      return -1;
    }
  }
  current = 1;
  const cv::Size testSize = src[1].size();
  if (patch && (testSize.width < kPatchSide || testSize.height < kPatchSide)) {
    console.print("Error: test image is %d x %d, smaller than the %d x %d patch\n", testSize.width,
                  testSize.height, kPatchSide, kPatchSide);
    return -1;
  }

  cv::Mat ftmp;
  if (patch) ftmp = cv::Mat::zeros(testSize.height - (kPatchSide - 1), testSize.width - (kPatchSide - 1), CV_32FC1);
  cv::Mat back_img = cv::Mat::zeros(testSize, CV_8UC1);

  HueSatPlanes planes[2];
  cv::Mat hist[2];
  cv::Mat hist_img[2];
  for (current = 0; current < 2; ++current) {
    planes[current] = hueSatPlanes(src[current]);
    hist[current] = hueSatHistogram(planes[current]);
    if (patch) normalizeHistogram(hist[current], kNormFactor);
    hist_img[current] = histogramPicture(hist[current]);
  }
  current = 1;

  if (patch) {
    console.print("Doing cvCalcBackProjectPatch() with type =%d\n", type);
    backProjectPatches(planes[1], cv::Size(kPatchSide, kPatchSide), hist[0], type, kNormFactor, ftmp);
    console.print("ftmp count = %d\n", cv::countNonZero(ftmp));
  } else {
    console.print("Doing cvCalcBackProject()\n");
    back_img = backProjectPixels(planes[1], hist[0]);
  }

  // The float result goes to the screen as it is: HighGUI shows 32-bit
  // float images scaled by 255, 0 and below black, 1 and above white.
  const std::tuple<const char*, const cv::Mat*, int> windows[] = {
      {kModelWindow, &src[0], 0},     {kModelHistWindow, &hist_img[0], 0}, {kTestWindow, &src[1], 1},
      {kTestHistWindow, &hist_img[1], 1}, {kBackProjectionWindow, patch ? &ftmp : &back_img, 1}};
  // Read as a table: the pictures in a row (model, test, and the back
  // projection beside the test picture it was made on), each histogram
  // under its picture.
  screen.setWindowTable({{kModelWindow, kTestWindow, kBackProjectionWindow}, {kModelHistWindow, kTestHistWindow}});
  for (const auto& [title, image, picture] : windows) {
    current = picture;
    screen.createWindow(title, suite::kWindowResizable);
    screen.showImage(title, *image);
  }
  screen.waitKey(0);
  return 0;
}

}  // namespace

int runHuePatch(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console) {
  if (args.size() < 2) {
    console.print("Error: Wrong number of arguments\n");
    console.print("%s", kUsage);
    return -1;
  }
  const int patch = args.size() >= 3 ? 1 : 0;
  const int type = patch ? std::atoi(args[2].c_str()) : 0;
  console.print("Patch = %d, type = %d\n", patch, type);
  if (patch && !isCompareMethod(type)) {
    console.print("Error: patch_type %d is not a method of matching; use 0, 1, 2 or 3\n", type);
    console.print("%s", kUsage);
    return -1;
  }
  // A picture that passes the reader's size check can still need more
  // memory than there is for its conversions and projection: that picture
  // is told as unreadable, as one the reader refuses.
  int current = 0;
  try {
    return projectAndShow(args, patch, type, screen, console, current);
  } catch (const std::exception& e) {
    if (!suite::isOutOfMemory(e)) throw;
    console.print("Error on reading image %d: %s\n", current + 1, args[static_cast<size_t>(current)].c_str());
    return -1;
  }
}

}  // namespace huepatch
