#pragma once
// Frame sources (cameras and video files) behind a seam, so that tests can
// stand in a fake camera while files are read for real.

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace suite {

// Turns one compressed frame of a source into its picture. Each decoder is
// used by one thread at a time; several decoders of one source may run at
// once.
class FrameDecoder {
 public:
  virtual ~FrameDecoder() = default;
  // The picture (8-bit, 3 channels, BGR, its own pixels), exactly as the
  // source's own read would give it; false for a compressed frame that does
  // not decode (the source's own read skips such a frame).
  virtual bool decode(const std::vector<unsigned char>& packet, cv::Mat& frame) = 0;
};
using FrameDecoderMaker = std::function<std::unique_ptr<FrameDecoder>()>;

class VideoSource {
 public:
  virtual ~VideoSource() = default;
  // Advances to the next frame; false at the end of the input.
  virtual bool grab() = 0;
  // Decodes the grabbed frame (8-bit, 3 channels, BGR); false when none.
  // The frame's pixels belong to the source and stay valid until the next
  // grab.
  virtual bool retrieve(cv::Mat& frame) = 0;

  // grab() then retrieve(): the next frame, or false at the end.
  bool read(cv::Mat& frame) { return grab() && retrieve(frame); }

  // A source whose frames are pictures of their own (each decodes without
  // the others, as in MJPEG) may hand them out compressed, so that several
  // are decoded at once. Asked before the first grab: when the source can,
  // it switches to handing out compressed frames through readPacket() (and
  // grab() and retrieve() are not used any more) and returns a maker of
  // decoders; otherwise it returns an empty maker and stays as it is.
  virtual FrameDecoderMaker decodeApart() { return {}; }
  // The next compressed frame, in order; false at the end of the input.
  virtual bool readPacket(std::vector<unsigned char>& packet) {
    (void)packet;
    return false;
  }
};

class SourceOpener {
 public:
  virtual ~SourceOpener() = default;
  // Null when the camera or file cannot be opened.
  virtual std::unique_ptr<VideoSource> openCamera(int index) = 0;
  virtual std::unique_ptr<VideoSource> openFile(const std::string& path) = 0;
};

// cv::VideoCapture on cameras and files. An MJPEG file read by the FFmpeg
// backend decodes apart: its compressed frames come from the capture's raw
// mode and are decoded by FFmpeg's own MJPEG decoder and converted to BGR as
// the capture converts them, to the same pixels.
class CaptureSource final : public VideoSource {
 public:
  explicit CaptureSource(cv::VideoCapture capture);
  bool grab() override;
  bool retrieve(cv::Mat& frame) override;
  FrameDecoderMaker decodeApart() override;
  bool readPacket(std::vector<unsigned char>& packet) override;

 private:
  cv::VideoCapture capture_;
  cv::Mat frame_;
  bool grabbed_ = false;  // a grab was made (too late to decode apart)
};

class CaptureOpener final : public SourceOpener {
 public:
  std::unique_ptr<VideoSource> openCamera(int index) override;
  std::unique_ptr<VideoSource> openFile(const std::string& path) override;
};

}  // namespace suite
