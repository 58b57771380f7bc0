/*
 * Checks the argument count, reads both pictures, blends the second into the first in memory and
 * shows the result until a key arrives. Each failure returns before a window is created, so a
 * faulty call leaves nothing on the screen. The files themselves are not written to.
 */
#include "overlaymix/overlay_mix.hpp"

#include "overlaymix/region_blend.hpp"
#include "suite/picture_file.hpp"
#include "suite/program.hpp"

#include <cstdlib>

namespace overlaymix {

const char* const kWindowTitle = "Alpha_blend";

namespace {

// The picture in `path`, or an empty one after naming it on standard error.
cv::Mat readPicture(const std::string& path, suite::Console& console) {
  cv::Mat picture = suite::readColourPicture(path);
  if (picture.empty()) console.printError("overlaymix: cannot read the picture %s\n", path.c_str());
  return picture;
}

}  // namespace

int runOverlayMix(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& console) {
  if (args.size() != 8) {
    console.printError(
        "overlaymix: takes 8 arguments, not %zu (usage: overlaymix PICTURE1 PICTURE2 X Y WIDTH HEIGHT ALPHA BETA)\n",
        args.size());
    return suite::kFailureStatus;
  }
  cv::Mat src1 = readPicture(args[0], console);
  if (src1.empty()) return suite::kFailureStatus;
  cv::Mat src2 = readPicture(args[1], console);
  if (src2.empty()) return suite::kFailureStatus;

  // atoi and atof take the leading number and ignore what follows, so "0.5abc" is 0.5 and text
  // without a number is 0.
  const cv::Rect rect(std::atoi(args[2].c_str()), std::atoi(args[3].c_str()), std::atoi(args[4].c_str()),
                      std::atoi(args[5].c_str()));
  const double alpha = std::atof(args[6].c_str());
  const double beta = std::atof(args[7].c_str());
  // The returned rectangle is not needed: with no overlap, src1 is shown as loaded.
  blendRegion(src1, src2, rect, alpha, beta);

  screen.createWindow(kWindowTitle, suite::kWindowAutoSize);
  screen.showImage(kWindowTitle, src1);
  screen.waitKey(0);
  src1.release();
  src2.release();
  screen.destroyWindow(kWindowTitle);
  return 0;
}

}  // namespace overlaymix
