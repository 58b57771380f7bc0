/*
 * Checks the arguments and both pictures before any histogram is built, then turns each picture
 * into planes, a histogram and a drawing of it. Index 0 is the model and index 1 the test picture
 * throughout. The model's histogram and the test picture's planes feed one of two back
 * projections, while the test histogram is only drawn.
 */
#include "huepatch/hue_patch.hpp"

#include "huepatch/hue_histogram.hpp"
#include "huepatch/patch_projection.hpp"
#include "suite/picture_file.hpp"

#include <cstdlib>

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

  cv::Mat src[2];
  for (int i = 0; i < 2; ++i) {
    src[i] = suite::readColourPicture(args[static_cast<size_t>(i)]);
    if (src[i].empty()) {
      console.print("Error on reading image %d: %s\n", i + 1, args[static_cast<size_t>(i)].c_str());
      return -1;
    }
  }
  const cv::Size testSize = src[1].size();
  // Without this check the dimensions computed for ftmp could drop to 0 or below: a side of 60
  // gives 60 - 60 = 0, while 61 still leaves one placement.
  if (patch && (testSize.width < kPatchSide || testSize.height < kPatchSide)) {
    console.print("Error: test image is %d x %d, smaller than the %d x %d patch\n", testSize.width,
                  testSize.height, kPatchSide, kPatchSide);
    return -1;
  }

  cv::Mat ftmp;
  // One value per patch placement: a 640 x 480 test picture gives 580 x 420.
  if (patch) ftmp = cv::Mat::zeros(testSize.height - (kPatchSide - 1), testSize.width - (kPatchSide - 1), CV_32FC1);
  cv::Mat back_img = cv::Mat::zeros(testSize, CV_8UC1);

  HueSatPlanes planes[2];
  cv::Mat hist[2];
  cv::Mat hist_img[2];
  for (int i = 0; i < 2; ++i) {
    planes[i] = hueSatPlanes(src[i]);
    hist[i] = hueSatHistogram(planes[i]);
    // Pixel mode keeps the raw counts because its back projection is 8-bit: bins that sum to 1
    // would round to 0 or 1 there and show as almost black.
    if (patch) normalizeHistogram(hist[i], kNormFactor);
    hist_img[i] = histogramPicture(hist[i]);
  }

  if (patch) {
    console.print("Doing cvCalcBackProjectPatch() with type =%d\n", type);
    backProjectPatches(planes[1], cv::Size(kPatchSide, kPatchSide), hist[0], type, kNormFactor, ftmp);
    // How to read this count depends on the method: with Bhattacharyya an exact match is 0 and is
    // left out, with correlation it is 1 and is counted.
    console.print("ftmp count = %d\n", cv::countNonZero(ftmp));
  } else {
    console.print("Doing cvCalcBackProject()\n");
    back_img = backProjectPixels(planes[1], hist[0]);
  }

  // The float result goes to the screen as it is: HighGUI shows 32-bit
  // float images scaled by 255, 0 and below black, 1 and above white.
  const std::pair<const char*, const cv::Mat*> windows[] = {
      {kModelWindow, &src[0]},  {kModelHistWindow, &hist_img[0]},         {kTestWindow, &src[1]},
      {kTestHistWindow, &hist_img[1]}, {kBackProjectionWindow, patch ? &ftmp : &back_img}};
  // Read as a table: the pictures in a row (model, test, and the back
  // projection beside the test picture it was made on), each histogram
  // under its picture.
  screen.setWindowTable({{kModelWindow, kTestWindow, kBackProjectionWindow}, {kModelHistWindow, kTestHistWindow}});
  // The table holds pointers to matrices local to this function, so they must outlive the loop.
  for (const auto& [title, image] : windows) {
    screen.createWindow(title, suite::kWindowResizable);
    screen.showImage(title, *image);
  }
  screen.waitKey(0);
  return 0;
}

}  // namespace huepatch
