#include "clipgen/clipgen.hpp"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>

namespace clipgen {
namespace {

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
    cv::rectangle(scene, cv::Rect(p, size),
                  cv::Scalar(rng.uniform(20, 235), rng.uniform(20, 235), rng.uniform(20, 235)), cv::FILLED);
  }
  for (int i = 0; i < blocks / 2; ++i) {
    cv::line(scene, cv::Point(rng.uniform(0, std::max(1, s.width)), rng.uniform(0, std::max(1, s.height))),
             cv::Point(rng.uniform(0, std::max(1, s.width)), rng.uniform(0, std::max(1, s.height))),
             cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255)), 2);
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
    m.halfSize = cv::Size2d(std::max(3.0, w * rng.uniform(0.05, 0.09)), std::max(3.0, h * rng.uniform(0.07, 0.12)));
    const double restX = w * rng.uniform(0.25, 0.75);
    const double restY = h * rng.uniform(0.3, 0.7);
    // Enter from the left or the right edge, fully outside the picture.
    const bool fromLeft = (i % 2) == 0;
    m.from = cv::Point2d(fromLeft ? -m.halfSize.width : w + m.halfSize.width, restY + h * rng.uniform(-0.1, 0.1));
    m.to = cv::Point2d(restX, restY);
    m.start = settings.firstEntry + i * 25;
    m.duration = 30 + rng.uniform(0, 20);
    m.colour = cv::Scalar(rng.uniform(0, 80), rng.uniform(150, 255), rng.uniform(0, 255));
    movers_.push_back(m);
  }
}

cv::Mat SceneGenerator::frame(int index) const {
  cv::Mat out = background_.clone();
  for (const Mover& m : movers_) {
    if (index < m.start) continue;
    const double t = std::min(1.0, static_cast<double>(index - m.start) / m.duration);
    const cv::Point2d c = m.from + (m.to - m.from) * t;
    cv::ellipse(out, cv::Point(cvRound(c.x), cvRound(c.y)),
                cv::Size(cvRound(m.halfSize.width), cvRound(m.halfSize.height)), 0, 0, 360, m.colour, cv::FILLED);
  }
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

}  // namespace clipgen
