#include "scenescore/sequence.hpp"

#include "scenescore/confusion.hpp"
#include "scenescore/hints.hpp"
#include "suite/picture_file.hpp"

#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>
#include <sstream>

namespace scenescore {
namespace {

namespace fs = std::filesystem;

std::string numberedName(const char* prefix, int number, const std::string& extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%06d", prefix, number);
  return name + extension;
}

// What keeps a path from being read as the folder it should be: "no such
// folder", "permission denied", or nothing.
std::optional<std::string> folderProblem(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno == EACCES ? "permission denied" : "no such folder";
  if (!S_ISDIR(info.st_mode)) return std::string("no such folder");
  if (access(path.c_str(), R_OK | X_OK) != 0) return std::string("permission denied");
  return std::nullopt;
}

// What keeps a path from being read as a file: "missing", "not a regular
// file" (a folder, named pipe, device or socket, which are never opened),
// "permission denied", or nothing.
std::optional<std::string> fileProblem(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno == EACCES ? "permission denied" : "missing";
  if (!S_ISREG(info.st_mode)) return std::string("not a regular file");
  if (access(path.c_str(), R_OK) != 0) return std::string("permission denied");
  return std::nullopt;
}

bool isFile(const std::string& path) { return !fileProblem(path); }

std::string badTruthValue(const std::string& path, int value, cv::Point where) {
  return path + ": value " + std::to_string(value) + " at (" + std::to_string(where.x) + ", " +
         std::to_string(where.y) + ") is none of 0, 50, 85, 170, 255";
}

std::string sizeText(cv::Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// The library's reader prints its own complaint about a damaged header to
// standard error; the program's one-line message says it instead. Standard
// error is the process's: while any thread reads, it goes to /dev/null, and
// the last reader to finish puts it back (threads that each swapped it on
// their own could leave it swapped for good).
class QuietStandardError {
 public:
  QuietStandardError() {
    const std::lock_guard<std::mutex> lock(mutex());
    if (readers()++ > 0) return;
    std::fflush(stderr);
    saved() = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved() >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    const std::lock_guard<std::mutex> lock(mutex());
    if (--readers() > 0) return;
    std::fflush(stderr);
    if (saved() >= 0) {
      dup2(saved(), STDERR_FILENO);
      close(saved());
      saved() = -1;
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static int& readers() {
    static int n = 0;
    return n;
  }
  static int& saved() {
    static int fd = -1;
    return fd;
  }
};

// The library's reader returns an empty picture for most bad files and
// throws for some (a header claiming an enormous size); both are a BadInput.
// `available` is the memory the process had when the sequence was opened:
// the system's figures are read once per video, not once per picture.
cv::Mat readPicture(const std::string& path, int flags, std::uint64_t available) {
  if (const auto problem = fileProblem(path)) throw BadInput(path + ": " + *problem);
  // Past the library's own pixel limit the reader refuses the header
  // itself; below it, a claim the memory cannot hold is refused here,
  // before any of it is allocated.
  const suite::PictureClaim claim = suite::pictureClaim(path, available);
  if (claim.size && static_cast<double>(claim.size->width) * claim.size->height <= static_cast<double>(1 << 30)) {
    if (claim.refusal) throw BadInput(path + ": cannot be read as a picture (" + *claim.refusal + ")");
  }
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

// The size the header of the picture in `path` gives, or an empty size when
// it cannot be had without decoding (a format or header not understood):
// the picture is then decoded, with its messages. A claim too large to
// decode is still the frames' size when nothing decodes them.
cv::Size headerSize(const std::string& path) {
  if (fileProblem(path)) return cv::Size();
  const std::optional<cv::Size> size = suite::claimedPictureSize(path);
  return size && size->width > 0 && size->height > 0 ? *size : cv::Size();
}

// temporalROI.txt holds two numbers; more than this is not one.
constexpr std::size_t kRangeFileLimit = 4096;

void readRange(const std::string& path, int frameCount, int& first, int& last, const std::string& gapAfter) {
  // The file's type is looked at before it is opened: a named pipe would
  // block the open for ever.
  struct stat info {};
  const bool found = stat(path.c_str(), &info) == 0;
  if (!found && errno == EACCES) throw BadInput(path + ": cannot be read (permission denied)");
  if (!found || S_ISDIR(info.st_mode)) throw BadInput(path + ": cannot be read");
  if (!S_ISREG(info.st_mode)) throw BadInput(path + ": cannot be read (not a regular file)");
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw BadInput(path + (errno == EACCES ? ": cannot be read (permission denied)" : ": cannot be read"));
  }
  std::string bytes(kRangeFileLimit + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, &bytes[got], bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  std::istringstream text(got > kRangeFileLimit ? std::string("too long") : bytes);
  long long a = 0, b = 0;
  std::string rest;
  if (!(text >> a >> b) || (text >> rest)) {
    throw BadInput(path + ": malformed, expected two frame numbers (first and last counted frame)");
  }
  if (a < 1 || b < a) {
    throw BadInput(path + ": malformed range " + std::to_string(a) + " " + std::to_string(b) +
                   " (frame numbers start at 1, the first may not follow the last)");
  }
  if (b > frameCount && !gapAfter.empty()) throw BadInput(gapAfter);
  if (b > frameCount) {
    throw BadInput(path + ": counted range " + std::to_string(a) + "-" + std::to_string(b) +
                   " is outside the sequence of " + std::to_string(frameCount) + " frames");
  }
  first = static_cast<int>(a);
  last = static_cast<int>(b);
}

// The input pictures' numbers by type (".jpg", ".png"), from the names
// "in" + at least six digits + type in the folder.
std::map<std::string, std::vector<long long>> inputNumbers(const std::string& input) {
  std::map<std::string, std::vector<long long>> numbers;
  std::error_code ec;
  for (fs::directory_iterator it(input, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() < 12 || name.compare(0, 2, "in") != 0) continue;
    const std::string type = name.substr(name.size() - 4);
    if (type != ".jpg" && type != ".png") continue;
    const std::string digits = name.substr(2, name.size() - 6);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    numbers[type].push_back(std::stoll(digits));
  }
  for (auto& entry : numbers) std::sort(entry.second.begin(), entry.second.end());
  return numbers;
}

}  // namespace

Sequence::Sequence(const std::string& dir, FirstPicture first) : dir_(dir), memory_(suite::availableMemory()) {
  if (const auto problem = folderProblem(dir)) throw BadInput(dir + ": " + *problem);
  const std::string input = dir + "/input";
  const std::string truth = dir + "/groundtruth";
  if (const auto problem = folderProblem(input)) throw BadInput(input + ": " + *problem + sequenceFolderHint(dir));
  if (const auto problem = folderProblem(truth)) throw BadInput(truth + ": " + *problem);
  const auto numbers = inputNumbers(input);
  if (numbers.size() > 1) {
    throw BadInput(input + ": pictures of two types, " + numberedName("in", static_cast<int>(numbers.at(".jpg")[0]), ".jpg") +
                   " and " + numberedName("in", static_cast<int>(numbers.at(".png")[0]), ".png") +
                   "; a sequence is all .jpg or all .png");
  }
  for (const char* extension : {".jpg", ".png"}) {
    if (isFile(input + "/" + numberedName("in", 1, extension))) {
      frameExtension_ = extension;
      break;
    }
  }
  if (frameExtension_.empty()) throw BadInput(input + ": no first picture in000001.jpg or in000001.png");
  while (isFile(framePath(frameCount_ + 1))) ++frameCount_;

  // A picture numbered past the first one missing is a gap, not the end.
  std::string gapAfter;
  const auto ours = numbers.find(frameExtension_);
  if (ours != numbers.end() && !ours->second.empty() && ours->second.back() > frameCount_) {
    const std::string missing = framePath(frameCount_ + 1);
    const auto problem = fileProblem(missing);
    gapAfter = missing + ": " + (problem ? *problem : std::string("missing")) + ", a gap after frame " +
               std::to_string(frameCount_) + " of the sequence";
  }
  readRange(dir + "/temporalROI.txt", frameCount_, firstCounted_, lastCounted_, gapAfter);
  frameSize_ = first == FirstPicture::headerOnly ? headerSize(framePath(1)) : cv::Size();
  if (frameSize_.empty()) frameSize_ = readFrame(1).size();

  // ROI.bmp is optional, but a link to nothing is a mistake, not "none".
  const std::string roiPath = dir + "/ROI.bmp";
  struct stat link {};
  if (lstat(roiPath.c_str(), &link) == 0) {
    struct stat target {};
    if (S_ISLNK(link.st_mode) && stat(roiPath.c_str(), &target) != 0 && errno == ENOENT) {
      std::error_code ec;
      const fs::path to = fs::read_symlink(roiPath, ec);
      throw BadInput(roiPath + ": a link to nothing" + (ec ? std::string() : " (" + to.string() + ")"));
    }
    const cv::Mat roi = readPicture(roiPath, cv::IMREAD_GRAYSCALE, memory_);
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
  cv::Mat frame = readPicture(path, cv::IMREAD_COLOR, memory_);
  if (!frameSize_.empty() && frame.size() != frameSize_) {
    throw BadInput(path + ": size " + sizeText(frame.size()) + " differs from the first frame's " +
                   sizeText(frameSize_));
  }
  return frame;
}

cv::Mat Sequence::readTruth(int number) const {
  const std::string path = truthPath(number);
  const cv::Mat truth = readTruthPicture(path);
  int value = 0;
  cv::Point where;
  if (!truthValuesValid(truth, value, where)) throw BadInput(badTruthValue(path, value, where));
  return truth;
}

cv::Mat Sequence::readTruthLabels(int number, TruthLabels& labels) const {
  const std::string path = truthPath(number);
  const cv::Mat truth = readTruthPicture(path);
  int value = 0;
  cv::Point where;
  if (!labels.assignChecked(truth, roi_, value, where)) throw BadInput(badTruthValue(path, value, where));
  return truth;
}

cv::Mat Sequence::readTruthPicture(const std::string& path) const {
  const cv::Mat truth = readPicture(path, cv::IMREAD_UNCHANGED, memory_);
  if (truth.type() != CV_8UC1) throw BadInput(path + ": not an 8-bit grey picture");
  if (truth.size() != frameSize_) {
    throw BadInput(path + ": size " + sizeText(truth.size()) + " differs from its input's " + sizeText(frameSize_));
  }
  return truth;
}

}  // namespace scenescore
