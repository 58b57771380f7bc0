#include "scenescore/sequence.hpp"

#include "scenescore/confusion.hpp"

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

std::string numberedName(const char* prefix, int number, const std::string& extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%06d", prefix, number);
  return name + extension;
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string sizeText(cv::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// The library's reader prints its own complaint about a damaged header to
// standard error; the program's one-line message says it instead.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

// The library's reader returns an empty picture for most bad files and
// throws for some (a header claiming an enormous size); both are a BadInput.
cv::Mat readPicture(const std::string& path, int flags) {
  if (!isFile(path)) throw BadInput(path + ": missing");
  cv::Mat picture;
  try {
    const QuietStandardError quiet;
    picture = cv::imread(path, flags);
  } catch (const cv::Exception&) {
    picture.release();
  }
  if (picture.empty()) throw BadInput(path + ": cannot be read as a picture");
  return picture;
}

void readRange(const std::string& path, int frameCount, int& first, int& last) {
  std::ifstream in(path);
  if (!isFile(path) || !in) throw BadInput(path + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  long long a = 0, b = 0;
  std::string rest;
  if (!(text >> a >> b) || (text >> rest)) {
    throw BadInput(path + ": malformed, expected two frame numbers (first and last counted frame)");
  }
  if (a < 1 || b < a) {
    throw BadInput(path + ": malformed range " + std::to_string(a) + " " + std::to_string(b) +
                   " (frame numbers start at 1, the first may not follow the last)");
  }
  if (b > frameCount) {
    throw BadInput(path + ": counted range " + std::to_string(a) + "-" + std::to_string(b) +
                   " is outside the sequence of " + std::to_string(frameCount) + " frames");
  }
  first = static_cast<int>(a);
  last = static_cast<int>(b);
}

}  // namespace

Sequence::Sequence(const std::string& dir) : dir_(dir) {
  if (!isFolder(dir)) throw BadInput(dir + ": no such folder");
  const std::string input = dir + "/input";
  const std::string truth = dir + "/groundtruth";
  if (!isFolder(input)) throw BadInput(input + ": no such folder");
  if (!isFolder(truth)) throw BadInput(truth + ": no such folder");
  for (const char* extension : {".jpg", ".png"}) {
    if (isFile(input + "/" + numberedName("in", 1, extension))) {
      frameExtension_ = extension;
      break;
    }
  }
  if (frameExtension_.empty()) throw BadInput(input + ": no first picture in000001.jpg or in000001.png");
  while (isFile(framePath(frameCount_ + 1))) ++frameCount_;

  readRange(dir + "/temporalROI.txt", frameCount_, firstCounted_, lastCounted_);
  frameSize_ = readFrame(1).size();

  const std::string roiPath = dir + "/ROI.bmp";
  std::error_code ec;
  if (fs::exists(roiPath, ec)) {
    const cv::Mat roi = readPicture(roiPath, cv::IMREAD_GRAYSCALE);
    if (roi.size() != frameSize_) {
      throw BadInput(roiPath + ": size " + sizeText(roi.size()) + " differs from the frames' " + sizeText(frameSize_));
    }
    roi_ = roi != 0;
  }
}

std::string Sequence::framePath(int number) const {
  return dir_ + "/input/" + numberedName("in", number, frameExtension_);
}

std::string Sequence::truthPath(int number) const {
  return dir_ + "/groundtruth/" + numberedName("gt", number, ".png");
}

cv::Mat Sequence::readFrame(int number) const {
  const std::string path = framePath(number);
  cv::Mat frame = readPicture(path, cv::IMREAD_COLOR);
  if (!frameSize_.empty() && frame.size() != frameSize_) {
    throw BadInput(path + ": size " + sizeText(frame.size()) + " differs from the first frame's " +
                   sizeText(frameSize_));
  }
  return frame;
}

cv::Mat Sequence::readTruth(int number) const {
  const std::string path = truthPath(number);
  const cv::Mat truth = readPicture(path, cv::IMREAD_UNCHANGED);
  if (truth.type() != CV_8UC1) throw BadInput(path + ": not an 8-bit grey picture");
  if (truth.size() != frameSize_) {
    throw BadInput(path + ": size " + sizeText(truth.size()) + " differs from its input's " + sizeText(frameSize_));
  }
  int value = 0;
  cv::Point where;
  if (!truthValuesValid(truth, value, where)) {
    throw BadInput(path + ": value " + std::to_string(value) + " at (" + std::to_string(where.x) + ", " +
                   std::to_string(where.y) + ") is none of 0, 50, 85, 170, 255");
  }
  return truth;
}

}  // namespace scenescore
