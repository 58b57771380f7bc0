/*
 * Times a benchmark from the construction of its progress object, shows the videos done and the
 * time left beside the bar, and words durations and the final frame rate.
 */
#include "scenescore/run_progress.hpp"

#include <cmath>

namespace scenescore {

std::string durationText(double seconds) {
  char text[32];
  // The unit is chosen from the rounded seconds, so 59.7 reads "1 min 00 s" and not "59.7 s"; 3725
  // reads "1 h 02 min".
  const long long s = static_cast<long long>(std::lround(seconds));
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
  } else if (s >= 60) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  }
  return text;
}

BenchmarkProgress::BenchmarkProgress(std::FILE* err, long long totalPictures, int totalVideos)
    : started_(std::chrono::steady_clock::now()),
      bar_(err, totalPictures),
      totalPictures_(totalPictures),
      totalVideos_(totalVideos) {}

double BenchmarkProgress::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

void BenchmarkProgress::update(long long pictures, int videosDone) {
  const double seconds = elapsed();
  std::string note = std::to_string(videosDone) + "/" + std::to_string(totalVideos_) + " videos";
  // The time left assumes the pace so far: 100 of 400 pictures in 30 s leaves 30 * 300 / 100 = 90
  // s, "1 min 30 s left". With no picture done there is no pace to divide by, and at the end
  // nothing is left.
  if (pictures > 0 && pictures < totalPictures_) {
    note += ", " + durationText(seconds * static_cast<double>(totalPictures_ - pictures) /
                                static_cast<double>(pictures)) + " left";
  }
  bar_.update(pictures, note);
}

double BenchmarkProgress::finish() {
  bar_.finish();
  return elapsed();
}

void noteRunRate(std::FILE* err, long long framesPlayed, std::size_t videos, double seconds) {
  std::fprintf(err, "scenescore: %lld frames of %zu videos in %s, %.1f frames per second\n", framesPlayed, videos,
               durationText(seconds).c_str(), seconds > 0 ? static_cast<double>(framesPlayed) / seconds : 0.0);
}

}  // namespace scenescore
