#pragma once
// The progress of a whole-benchmark run on standard error: the bar over
// every video's pictures with the videos done and the time left, and the
// closing line with the time taken and the rate.

#include "scenescore/report.hpp"

#include <chrono>
#include <cstdio>
#include <string>

namespace scenescore {

// "4.2 s", "3 min 07 s", "2 h 05 min".
std::string durationText(double seconds);

// The bar of a benchmark run, from its construction (the run's start) on.
class BenchmarkProgress {
 public:
  BenchmarkProgress(std::FILE* err, long long totalPictures, int totalVideos);
  // `pictures` played so far over every video, `videosDone` finished.
  void update(long long pictures, int videosDone);
  // Clears the bar; returns the seconds since the start.
  double finish();

 private:
  double elapsed() const;

  std::chrono::steady_clock::time_point started_;
  ProgressBar bar_;
  long long totalPictures_;
  int totalVideos_;
};

// "scenescore: N frames of V videos in T, R frames per second".
void noteRunRate(std::FILE* err, long long framesPlayed, std::size_t videos, double seconds);

}  // namespace scenescore
