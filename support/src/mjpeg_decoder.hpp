#pragma once
// FFmpeg's MJPEG decoder with the library's conversion to BGR, on its own:
// the same pixels as cv::VideoCapture's FFmpeg backend gives for an MJPEG
// frame (it decodes with this decoder and converts with swscale's bicubic
// filter to BGR24), for one compressed frame at a time, so that several can
// be decoded at once.

#include "suite/video_source.hpp"

#include <memory>

namespace suite {

// Null when FFmpeg has no MJPEG decoder.
std::unique_ptr<FrameDecoder> makeMjpegDecoder();

}  // namespace suite
