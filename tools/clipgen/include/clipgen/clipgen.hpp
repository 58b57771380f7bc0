#pragma once
// Synthetic demo and test clips: a still, textured scene with a little
// sensor noise, and objects that enter, move and come to rest. Every frame
// is a pure function of the settings and its index, so tests can rebuild the
// exact frame a program read.

#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace clipgen {

struct ClipSettings {
  int frames = 150;         // number of frames written
  int width = 640;          // pixels; must be even for the AVI writer
  int height = 480;         // pixels; must be even for the AVI writer
  std::uint32_t seed = 1;   // scene texture, object paths and noise
  double noiseSigma = 2.0;  // standard deviation of the per-frame noise, grey levels
  int objects = 3;          // moving objects
  int firstEntry = 40;      // frame at which the first object starts to enter
  double fps = 30.0;        // frame rate stored in the file
  // Four-character code of the writer's codec: FFV1 is lossless, MJPG (what
  // most webcams send) is lossy and exists for frame-rate measurements.
  std::string codec = "FFV1";
  // The input pictures of a sequence (writeSequence): 0 writes lossless
  // PNG (in000001.png ...); 1 to 100 writes JPEG at that quality
  // (in000001.jpg ..., as the change-detection benchmark's input is). The
  // truth is PNG either way.
  int jpegQuality = 0;
};

// The JPEG quality makeclip writes a sequence's input pictures at when
// asked for JPEG without a quality.
constexpr int kDefaultJpegQuality = 95;

class SceneGenerator {
 public:
  explicit SceneGenerator(const ClipSettings& settings);
  // Frame `index` (0-based), 8-bit BGR.
  cv::Mat frame(int index) const;
  // Where the objects of frame `index` were drawn: 8-bit, one channel, 255
  // on every pixel an object covers, 0 elsewhere. Pixel for pixel the same
  // drawing as frame(), so it is the frame's exact ground truth.
  cv::Mat objectMask(int index) const;
  // The scene without objects and without noise.
  const cv::Mat& background() const { return background_; }

 private:
  struct Mover {
    cv::Point2d from, to;  // centre at entry and at rest
    int start = 0;         // first frame of the movement
    int duration = 1;      // frames from entry to rest
    cv::Size2d halfSize;   // half width and height of the ellipse
    cv::Scalar colour;
  };
  // Draws every object present in frame `index` onto `image`, each in its
  // own colour, or all in `single` when given.
  void drawObjects(cv::Mat& image, int index, const cv::Scalar* single) const;

  ClipSettings settings_;
  cv::Mat background_;
  std::vector<Mover> movers_;
};

// Writes frames losslessly (FFV1 in AVI). False when the writer cannot be
// opened, a frame has another size than the first, or a size is odd.
bool writeFrames(const std::string& path, const std::vector<cv::Mat>& frames, double fps = 30.0);

// Writes the clip the settings describe with the settings' codec. Same
// failures as writeFrames, and false for a codec that is not four characters.
bool writeClip(const std::string& path, const ClipSettings& settings);

// Told after each frame written: frames done so far and the total. It
// returns false to stop the run, which then fails with "stopped" and
// leaves nothing of what it wrote.
using Progress = std::function<bool(int done, int total)>;

// What makeclip writes: the clip goes to a temporary file beside `path`
// (same extension, so the same container), is read back (its frame count,
// and its last frame) and only then renamed onto `path`; on failure nothing
// of it is left and `error` names the file and the reason. The settings
// must be inside the limits below; `bytes` receives the file's size.
bool writeClipChecked(const std::string& path, const ClipSettings& settings, const Progress& progress,
                      std::string& error, std::uintmax_t& bytes);

// Limits of what makeclip makes: frames, frame sides and pixels, objects
// and noise. Larger values would take hours or gigabytes, or overflow.
constexpr int kMaxFrames = 1000000;
constexpr int kMaxSide = 8192;
constexpr long long kMaxPixels = 7680LL * 4320LL;  // 8K UHD
constexpr int kMaxObjects = 100;
constexpr double kMaxNoise = 100.0;

// The codecs makeclip offers, and the containers (file extensions, lower
// case) the library's FFmpeg writer writes all of them into.
const std::vector<std::string>& offeredCodecs();
const std::vector<std::string>& clipExtensions();

// The first frame number (from 1) a sequence counts: the frame after the
// workbench's default learning window, whose segmentation starts at the
// 0-based frame 30, i.e. the 31st picture.
constexpr int kFirstCountedFrame = 31;

// Writes the clip as a scored sequence in the layout of the change-detection
// benchmark: DIR/input/in000001.png ... (lossless; in000001.jpg ... when the
// settings ask for JPEG), DIR/groundtruth/
// gt000001.png ... (objectMask of the same frame: 255 object, 0 elsewhere)
// and DIR/temporalROI.txt ("31 N": the first and last counted frame, numbers
// from 1), written last. The folders are made as needed. Every file is
// written whole to a temporary name and renamed into place. False, with
// `error` saying why, when the settings cannot give a sequence (sizes not
// positive, fewer frames than kFirstCountedFrame, a JPEG quality outside
// 0 to 100) or a file cannot be
// written (the error names that file); what this call wrote is then
// removed again. `bytes`, when given, receives the bytes written.
bool writeSequence(const std::string& dir, const ClipSettings& settings, std::string& error,
                   const Progress& progress = Progress(), std::uintmax_t* bytes = nullptr);

// The PNG writer's parameters for truth masks: zlib level 1. A mask is
// mostly one value; at this level it decodes about four times faster than
// at the writer's default, for a file a third larger (a few KB), and a
// scorer decodes one per counted frame.
std::vector<int> truthPngParams();

}  // namespace clipgen
