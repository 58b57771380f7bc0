#pragma once
// Picture builders and comparisons for tests and benchmarks (no GoogleTest).

#include <opencv2/core.hpp>

#include <string>

namespace testkit {

// Number of elements (pixels times channels) that differ.
int countDifferent(const cv::Mat& a, const cv::Mat& b);

// A colourful picture with smooth gradients and blocks of varied hue and
// saturation; deterministic for a seed.
cv::Mat colourfulPicture(cv::Size size, unsigned seed);

// Writes a picture (PNG unless the name says otherwise); throws on failure.
void writePicture(const std::string& path, const cv::Mat& picture);

// Writes a valid PNG file whose header claims 100000 x 100000 pixels, more
// than the library's reader accepts: cv::imread throws on it rather than
// returning an empty picture.
void writeOversizedPng(const std::string& path);

// Writes a small real picture (8 x 8, typed by the name's extension: .png,
// .jpg or .bmp) whose header is then changed to claim `claimed` pixels:
// a few hundred bytes that a decoder would fill out to the claimed size.
void writePictureClaiming(const std::string& path, cv::Size claimed);

}  // namespace testkit
