/*
 * Every check that can end the run comes before the window is created. The blend then overwrites
 * the first picture in memory, and that picture is shown whole even when the rectangle meets
 * nothing.
 */
#include "overlaymix/overlay_mix.hpp"

#include "overlaymix/region_blend.hpp"
#include "suite/picture_file.hpp"

#include <cstdlib>

namespace overlaymix {

const char* const kWindowTitle = "Alpha_blend";

int runOverlayMix(const std::vector<std::string>& args, suite::Screen& screen, suite::Console& /*console*/) {
  if (args.size() != 8) return 0;
  cv::Mat src1 = suite::readColourPicture(args[0]);
  if (src1.empty()) return 0;
  cv::Mat src2 = suite::readColourPicture(args[1]);
  if (src2.empty()) return 0;

  // atoi and atof take the leading number and ignore what follows, so "0.5abc" is a weight of 0.5.
  const cv::Rect rect(std::atoi(args[2].c_str()), std::atoi(args[3].c_str()), std::atoi(args[4].c_str()),
                      std::atoi(args[5].c_str()));
  const double alpha = std::atof(args[6].c_str());
  const double beta = std::atof(args[7].c_str());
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
