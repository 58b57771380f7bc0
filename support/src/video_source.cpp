#include "suite/video_source.hpp"

#include "mjpeg_decoder.hpp"
#include "suite/picture_file.hpp"
#include "suite/quiet_library_log.hpp"

#include <opencv2/videoio.hpp>

#include <sys/stat.h>

namespace suite {
namespace {

bool isNamedPipe(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

CaptureSource::CaptureSource(cv::VideoCapture capture) : capture_(std::move(capture)) {}

// The library logs while it reads, too: the picture-sequence reader's
// "imread_(...): can't open/read file" at the end of every sequence, the
// GStreamer backend's warnings. The end of the input and a bad frame are
// the programs' to tell. The frame readers grab on a thread of their own
// while the loop shows frames; the loop itself changes no log level then,
// and a grab and an open never overlap, so the level each restores is the
// program's own.
bool CaptureSource::grab() {
  const QuietLibraryLog quiet;
  grabbed_ = true;
  return capture_.grab();
}

bool CaptureSource::retrieve(cv::Mat& frame) {
  const QuietLibraryLog quiet;
  if (!capture_.retrieve(frame_) || frame_.empty()) return false;
  frame = frame_;
  return true;
}

// The capture's raw mode hands out each compressed frame as it is stored.
// Only MJPEG (every frame a JPEG picture of its own) read by FFmpeg decodes
// apart: FFmpeg is the backend whose decoder and conversion the decoders
// repeat. The check runs once per source, before the first grab.
FrameDecoderMaker CaptureSource::decodeApart() {
  if (grabbed_ || capture_.getBackendName() != "FFMPEG") return {};
  const QuietLibraryLog quiet;
  if (static_cast<int>(capture_.get(cv::CAP_PROP_FOURCC)) != cv::VideoWriter::fourcc('M', 'J', 'P', 'G')) return {};
  if (!makeMjpegDecoder() || !capture_.set(cv::CAP_PROP_FORMAT, -1)) return {};
  return [] { return makeMjpegDecoder(); };
}

bool CaptureSource::readPacket(std::vector<unsigned char>& packet) {
  const QuietLibraryLog quiet;
  grabbed_ = true;
  if (!capture_.grab() || !capture_.retrieve(frame_) || frame_.empty()) return false;
  const cv::Mat bytes = frame_.reshape(1, 1);
  packet.assign(bytes.data, bytes.data + bytes.total() * bytes.elemSize());
  return true;
}

std::unique_ptr<VideoSource> CaptureOpener::openCamera(int index) {
  cv::VideoCapture capture;
  silenceFfmpegLog();
  const QuietLibraryLog quiet;
  if (!capture.open(index)) return nullptr;
  return std::make_unique<CaptureSource>(std::move(capture));
}

std::unique_ptr<VideoSource> CaptureOpener::openFile(const std::string& path) {
  cv::VideoCapture capture;
  // An empty path would make the library try a camera-like source; treat it
  // as the unopenable file it is.
  if (path.empty()) return nullptr;
  // A named pipe is a stream (`cat clip.avi > pipe`): its open waits for the
  // writer, and its data can be read only once. It goes to the FFmpeg reader
  // alone, since every further reader tried after a failed first one would
  // open the pipe again and wait for a second writer for ever.
  //
  // A name with '%' is a picture-sequence pattern (frame%06d.png). The
  // library's own picture-sequence reader decodes every picture as it is,
  // so a picture of another size reaches the program as one, where FFmpeg
  // would scale it to the first picture's size or repeat the last good
  // frame. A video file whose name merely has a '%' in it still opens as a
  // video when the pattern finds no pictures.
  silenceFfmpegLog();
  const QuietLibraryLog quiet;
  if (path.find('%') != std::string::npos && !isNamedPipe(path)) {
    if (capture.open(path, cv::CAP_IMAGES)) return std::make_unique<CaptureSource>(std::move(capture));
    if (!isRegularFile(path)) return nullptr;
  }
  const int api = isNamedPipe(path) ? cv::CAP_FFMPEG : cv::CAP_ANY;
  if (!capture.open(path, api)) return nullptr;
  return std::make_unique<CaptureSource>(std::move(capture));
}

}  // namespace suite
