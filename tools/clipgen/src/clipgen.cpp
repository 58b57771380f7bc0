#include "clipgen/clipgen.hpp"

#include "suite/output_file.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace clipgen {
namespace {

// Blocks and lines of the scene keep every channel between 50 and 150 (the
// gradient below stays inside too), well apart from the objects' colours.
cv::Scalar sceneColour(cv::RNG& rng) {
  return cv::Scalar(rng.uniform(50, 151), rng.uniform(50, 151), rng.uniform(50, 151));
}

cv::Mat makeBackground(const ClipSettings& s) {
  cv::RNG rng(s.seed * 2654435761u + 17u);
  cv::Mat scene(s.height, s.width, CV_8UC3);
  // Smooth colour gradient, then blocks and lines for texture.
  for (int y = 0; y < s.height; ++y) {
    auto* row = scene.ptr<cv::Vec3b>(y);
    for (int x = 0; x < s.width; ++x) {
      row[x] = cv::Vec3b(static_cast<uchar>(60 + 80 * x / std::max(1, s.width)),
                         static_cast<uchar>(90 + 60 * y / std::max(1, s.height)),
                         static_cast<uchar>(120 - 40 * x / std::max(1, s.width)));
    }
  }
  const int blocks = 12 + s.width * s.height / 20000;
  for (int i = 0; i < blocks; ++i) {
    const cv::Point p(rng.uniform(0, std::max(1, s.width)), rng.uniform(0, std::max(1, s.height)));
    const cv::Size size(rng.uniform(4, std::max(5, s.width / 6)), rng.uniform(4, std::max(5, s.height / 6)));
    cv::rectangle(scene, cv::Rect(p, size), sceneColour(rng), cv::FILLED);
  }
  for (int i = 0; i < blocks / 2; ++i) {
    cv::line(scene, cv::Point(rng.uniform(0, std::max(1, s.width)), rng.uniform(0, std::max(1, s.height))),
             cv::Point(rng.uniform(0, std::max(1, s.width)), rng.uniform(0, std::max(1, s.height))),
             sceneColour(rng), 2);
  }
  return scene;
}

}  // namespace

SceneGenerator::SceneGenerator(const ClipSettings& settings)
    : settings_(settings), background_(makeBackground(settings)) {
  cv::RNG rng(settings.seed * 40503u + 101u);
  const double w = settings.width, h = settings.height;
  for (int i = 0; i < settings.objects; ++i) {
    Mover m;
    // The workbench's cleanup drops every blob whose outline is shorter than
    // (width + height) / 4. An ellipse of half axes r * a and r / a is at
    // least as long round as the circle of radius r, so an r of 1.6 to 2
    // times the cut's radius keeps every object, at any frame size, with
    // room for a ragged raw mask.
    const double cutRadius = (w + h) / 4.0 / (2.0 * CV_PI);
    const double radius = cutRadius * rng.uniform(1.6, 2.0);
    const double aspect = rng.uniform(0.8, 1.25);
    m.halfSize = cv::Size2d(std::max(3.0, radius * aspect), std::max(3.0, radius / aspect));
    const double restX = w * rng.uniform(0.25, 0.75);
    const double restY = h * rng.uniform(0.3, 0.7);
    // Enter from the left or the right edge, fully outside the picture.
    const bool fromLeft = (i % 2) == 0;
    m.from = cv::Point2d(fromLeft ? -m.halfSize.width : w + m.halfSize.width, restY + h * rng.uniform(-0.1, 0.1));
    m.to = cv::Point2d(restX, restY);
    m.start = settings.firstEntry + i * 25;
    m.duration = 30 + rng.uniform(0, 20);
    // A corner of the colour cube (blue, green, red, their mixes or white),
    // away from every colour of the scene on each channel: the average
    // model calls a pixel foreground only when all three channels leave the
    // background's band, so an object must differ on every channel
    // wherever it comes to rest.
    const int corner = rng.uniform(1, 8);
    cv::Scalar colour;
    for (int ch = 0; ch < 3; ++ch) {
      colour[ch] = (corner >> ch) & 1 ? rng.uniform(205, 256) : rng.uniform(0, 16);
    }
    m.colour = colour;
    movers_.push_back(m);
  }
}

void SceneGenerator::drawObjects(cv::Mat& image, int index, const cv::Scalar* single) const {
  for (const Mover& m : movers_) {
    if (index < m.start) continue;
    const double t = std::min(1.0, static_cast<double>(index - m.start) / m.duration);
    const cv::Point2d c = m.from + (m.to - m.from) * t;
    cv::ellipse(image, cv::Point(cvRound(c.x), cvRound(c.y)),
                cv::Size(cvRound(m.halfSize.width), cvRound(m.halfSize.height)), 0, 0, 360,
                single ? *single : m.colour, cv::FILLED);
  }
}

cv::Mat SceneGenerator::objectMask(int index) const {
  cv::Mat mask = cv::Mat::zeros(background_.size(), CV_8UC1);
  const cv::Scalar white(255);
  drawObjects(mask, index, &white);
  return mask;
}

cv::Mat SceneGenerator::frame(int index) const {
  cv::Mat out = background_.clone();
  drawObjects(out, index, nullptr);
  if (settings_.noiseSigma > 0) {
    cv::RNG rng(settings_.seed * 7919u + static_cast<unsigned>(index) * 104729u + 3u);
    cv::Mat noise(out.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(settings_.noiseSigma));
    cv::Mat wide;
    out.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(out, CV_8UC3);
  }
  return out;
}

bool writeFrames(const std::string& path, const std::vector<cv::Mat>& frames, double fps) {
  if (frames.empty()) return false;
  const cv::Size size = frames.front().size();
  if (size.width % 2 != 0 || size.height % 2 != 0) return false;
  cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('F', 'F', 'V', '1'), fps, size, true);
  if (!writer.isOpened()) return false;
  for (const cv::Mat& f : frames) {
    if (f.size() != size || f.type() != CV_8UC3) return false;
    writer.write(f);
  }
  return true;
}

bool writeClip(const std::string& path, const ClipSettings& settings) {
  if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 != 0 || settings.height % 2 != 0 ||
      settings.frames <= 0 || settings.codec.size() != 4) {
    return false;
  }
  const SceneGenerator scene(settings);
  const std::string& c = settings.codec;
  cv::VideoWriter writer(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc(c[0], c[1], c[2], c[3]), settings.fps,
                         cv::Size(settings.width, settings.height), true);
  if (!writer.isOpened()) return false;
  for (int i = 0; i < settings.frames; ++i) writer.write(scene.frame(i));
  return true;
}

const std::vector<std::string>& offeredCodecs() {
  static const std::vector<std::string> codecs = {"FFV1", "MJPG", "XVID", "I420", "IYUV"};
  return codecs;
}

const std::vector<std::string>& clipExtensions() {
  static const std::vector<std::string> extensions = {".avi", ".mkv"};
  return extensions;
}

namespace {

std::string systemReason(int error) { return std::generic_category().message(error); }

// The video writer reports nothing of a failed write (it keeps writing into
// a file the system no longer lets grow), so after each frame the file is
// checked against what the system allows: the file-size limit and the free
// space of its file system. A full disk or a limit stops the run at once,
// where it would otherwise encode every remaining frame for nothing; the
// read-back after the last frame catches whatever this misses.
std::string roomProblem(const std::string& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return systemReason(errno);
  // The writer buffers up to a few tens of KB before it writes; once the
  // file is within that of the limit, its next write fails.
  constexpr off_t kWriterBuffer = 64 * 1024;
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(info.st_size) + kWriterBuffer >= limit.rlim_cur) {
    return systemReason(EFBIG);
  }
  struct statvfs space {};
  if (statvfs(file.c_str(), &space) == 0 && space.f_bavail == 0) return systemReason(ENOSPC);
  return "";
}

// A clip is whole when the library reads it back with every frame: its frame
// count, and its last frame decoded.
std::string readBackProblem(const std::string& file, int frames, cv::Size size) {
  cv::VideoCapture capture(file, cv::CAP_FFMPEG);
  if (!capture.isOpened()) return "the written clip cannot be read back";
  const double count = capture.get(cv::CAP_PROP_FRAME_COUNT);
  if (std::lround(count) != frames) {
    return "the written clip reads back with " + std::to_string(std::lround(std::max(0.0, count))) + " of " +
           std::to_string(frames) + " frames";
  }
  cv::Mat last;
  if (frames > 1) capture.set(cv::CAP_PROP_POS_FRAMES, frames - 1);
  if (!capture.read(last) || last.size() != size) return "the last frame of the written clip cannot be read back";
  return "";
}

}  // namespace

bool writeClipChecked(const std::string& path, const ClipSettings& settings, const Progress& progress,
                      std::string& error, std::uintmax_t& bytes) {
  const std::string& c = settings.codec;
  if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 != 0 || settings.height % 2 != 0 ||
      settings.frames <= 0 || c.size() != 4) {
    error = path + ": sizes must be positive and even, the codec four characters";
    return false;
  }
  suite::PendingFile pending(path);
  if (pending.failure()) {
    error = path + ": " + *pending.failure();
    return false;
  }
  const cv::Size size(settings.width, settings.height);
  const SceneGenerator scene(settings);
  {
    cv::VideoWriter writer(pending.path(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc(c[0], c[1], c[2], c[3]),
                           settings.fps, size, true);
    if (!writer.isOpened()) {
      error = path + ": the video writer cannot write " + c + " into this file";
      return false;
    }
    for (int i = 0; i < settings.frames; ++i) {
      writer.write(scene.frame(i));
      const std::string problem = roomProblem(pending.path());
      if (!problem.empty()) {
        error = path + ": " + problem + " (at frame " + std::to_string(i + 1) + " of " +
                std::to_string(settings.frames) + ")";
        return false;
      }
      if (progress && !progress(i + 1, settings.frames)) {
        error = path + ": stopped";
        return false;
      }
    }
  }
  const std::string problem = readBackProblem(pending.path(), settings.frames, size);
  if (!problem.empty()) {
    error = path + ": " + problem;
    return false;
  }
  std::error_code ec;
  bytes = std::filesystem::file_size(pending.path(), ec);
  if (const auto failure = pending.commit()) {
    error = path + ": " + *failure;
    return false;
  }
  return true;
}

namespace {

std::string numbered(const std::string& folder, const char* prefix, int number, const char* extension = ".png") {
  char name[32];
  std::snprintf(name, sizeof name, "%s%06d%s", prefix, number, extension);
  return folder + "/" + name;
}

// What one writeSequence call has made, taken away again unless kept: the
// files it wrote and the folders it created, so that a failed run leaves
// the folder as it found it.
class MadeFiles {
 public:
  ~MadeFiles() {
    if (kept_) return;
    std::error_code ec;
    for (auto f = files_.rbegin(); f != files_.rend(); ++f) std::filesystem::remove(*f, ec);
    for (auto d = folders_.rbegin(); d != folders_.rend(); ++d) std::filesystem::remove(*d, ec);
  }
  // Creates `folder` and its missing parents, noting each one made.
  bool makeFolders(const std::string& folder, std::string& error) {
    std::vector<std::filesystem::path> missing;
    std::error_code ec;
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    for (auto p = missing.rbegin(); p != missing.rend(); ++p) {
      if (!std::filesystem::create_directory(*p, ec) && ec) {
        error = "cannot make " + p->string() + ": " + ec.message();
        return false;
      }
      folders_.push_back(*p);
    }
    if (!std::filesystem::is_directory(folder, ec)) {
      error = "cannot make " + folder + ": " + systemReason(ENOTDIR);
      return false;
    }
    return true;
  }
  void wrote(const std::string& file) { files_.push_back(file); }
  void keep() { kept_ = true; }

 private:
  std::vector<std::filesystem::path> files_;
  std::vector<std::filesystem::path> folders_;
  bool kept_ = false;
};

}  // namespace

bool writeSequence(const std::string& dir, const ClipSettings& settings, std::string& error,
                   const Progress& progress, std::uintmax_t* bytes) {
  if (settings.width <= 0 || settings.height <= 0) {
    error = "sizes must be positive";
    return false;
  }
  if (settings.frames < kFirstCountedFrame) {
    error = "a sequence needs at least " + std::to_string(kFirstCountedFrame) +
            " frames (the first counted frame follows the 30-frame learning window)";
    return false;
  }
  if (settings.jpegQuality < 0 || settings.jpegQuality > 100) {
    error = "the JPEG quality must be from 1 to 100";
    return false;
  }
  const bool jpeg = settings.jpegQuality > 0;
  const char* const inputExtension = jpeg ? ".jpg" : ".png";
  const std::vector<int> inputParams =
      jpeg ? std::vector<int>{cv::IMWRITE_JPEG_QUALITY, settings.jpegQuality} : std::vector<int>{};
  MadeFiles made;
  const std::string input = dir + "/input";
  const std::string truth = dir + "/groundtruth";
  for (const std::string& folder : {input, truth}) {
    if (!made.makeFolders(folder, error)) return false;
  }
  std::uintmax_t total = 0;
  // Encoded here, written whole or not at all: a failed write names its
  // file, and no picture library writes (or complains) on its own.
  const auto writePicture = [&](const std::string& file, const cv::Mat& picture, const std::vector<int>& params) {
    std::vector<uchar> encoded;
    try {
      if (!cv::imencode(std::filesystem::path(file).extension().string(), picture, encoded, params)) encoded.clear();
    } catch (const cv::Exception&) {
      encoded.clear();
    }
    if (encoded.empty()) {
      error = "cannot encode " + file;
      return false;
    }
    if (const auto failure =
            suite::writeFileAtomically(file, std::string(encoded.begin(), encoded.end()))) {
      error = "cannot write " + file + ": " + *failure;
      return false;
    }
    made.wrote(file);
    total += encoded.size();
    return true;
  };
  const SceneGenerator scene(settings);
  // PNG is lossless, so a PNG sequence holds exactly the frames generated;
  // JPEG gives what a camera's compressed pictures look like.
  for (int i = 0; i < settings.frames; ++i) {
    if (!writePicture(numbered(input, "in", i + 1, inputExtension), scene.frame(i), inputParams)) return false;
    if (!writePicture(numbered(truth, "gt", i + 1), scene.objectMask(i), truthPngParams())) return false;
    if (progress && !progress(i + 1, settings.frames)) {
      error = "stopped";
      return false;
    }
  }
  // Last, so that a sequence is complete once it has its counted range.
  const std::string roiPath = dir + "/temporalROI.txt";
  const std::string range = std::to_string(kFirstCountedFrame) + ' ' + std::to_string(settings.frames) + '\n';
  if (const auto failure = suite::writeFileAtomically(roiPath, range)) {
    error = "cannot write " + roiPath + ": " + *failure;
    return false;
  }
  made.keep();
  if (bytes != nullptr) *bytes = total + range.size();
  return true;
}

std::vector<int> truthPngParams() { return {cv::IMWRITE_PNG_COMPRESSION, 1}; }

}  // namespace clipgen
