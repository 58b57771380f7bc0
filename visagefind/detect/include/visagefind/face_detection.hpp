#pragma once
// Frontal-face detection and marking for VisageFind. Uses OpenCV only, so
// it builds and runs without any user-interface toolkit.
//
// Faces are searched on a grey copy of the picture reduced by
// kReductionFactor in each direction and histogram-equalised; the
// rectangles found there are scaled back by the same factor to place a
// blue circle round each face on the full-size colour picture.

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include <memory>
#include <string>
#include <vector>

namespace visagefind {

inline constexpr const char* kFaceCascadeFile = "haarcascade_frontalface_alt2.xml";

// Picture size divided by this gives the detection size; centres and
// radii found there are multiplied by it to get back to picture pixels.
inline constexpr double kReductionFactor = 1.3;

// Detector settings.
inline constexpr double kScaleStep = 1.1;    // between successive window sizes
inline constexpr int kMinNeighbours = 2;     // adjacent hits needed for a face
inline constexpr int kDetectorFlags = 0;     // no pruning or other options
inline const cv::Size kMinimumWindow{30, 30};  // in reduced-image pixels

// Circle drawing.
inline constexpr double kCentreFactor = 0.5;   // half the width or height
inline constexpr double kRadiusFactor = 0.25;  // quarter of width + height
inline const cv::Scalar kCircleColour{255, 0, 0, 0};  // blue in B, G, R order
inline constexpr int kCircleThickness = 3;
inline constexpr int kCircleLineType = 8;  // cv::LINE_8, 8-connected
inline constexpr int kCircleShift = 0;

// The folders the cascade is looked for in, in order: the working folder
// (""), then the folder the library's data package installs it in.
std::vector<std::string> cascadeFolders();

// Looks for kFaceCascadeFile in `folders`, in order. The first folder that
// has anything under that name decides: a sound cascade there is loaded;
// anything else (not a regular file, which is never opened; unreadable;
// too large; not a Haar cascade in the library's format; a cascade whose
// structure does not hold, see cascadeStructureProblem) gives null, as
// does a name found nowhere. `looked`, when given, receives one line per
// place looked at: "PATH: what is wrong there" ("" after a sound one).
std::unique_ptr<cv::CascadeClassifier> loadFaceCascadeFrom(const std::vector<std::string>& folders,
                                                           std::vector<std::string>* looked = nullptr);

// loadFaceCascadeFrom(cascadeFolders(), looked).
std::unique_ptr<cv::CascadeClassifier> LoadFaceCascade(std::vector<std::string>* looked = nullptr);

// What is wrong with a cascade in the library's storage format (the root
// node under opencv_storage), or "" when nothing is. The library's loader
// and detector trust the file: a feature index outside the feature list, a
// child or leaf index outside its tree, or a rectangle outside the
// detection window makes them read and write outside their arrays. So
// every such index and rectangle, and the counts the detector relies on,
// are checked here before the library sees the file.
std::string cascadeStructureProblem(const cv::FileNode& cascade);

// Size of the detection copy: each side divided by kReductionFactor in
// double precision and rounded to nearest, ties to even (640 x 480 gives
// 492 x 369; 1 x 1 gives 1 x 1).
cv::Size reducedSize(cv::Size picture);

// The grey (BGR to grey), bilinearly reduced and equalised copy of an
// 8-bit 3-channel BGR picture that detection runs on.
cv::Mat reducedEqualisedGrey(const cv::Mat& picture);

// A circle in picture pixels.
struct FaceCircle {
  cv::Point centre;
  int radius = 0;
};

// The circle for a face rectangle found on the reduced copy: centre
// ((x + w * 0.5) * 1.3, (y + h * 0.5) * 1.3) and radius (w + h) * 0.25 * 1.3,
// each evaluated in double and rounded to nearest, ties to even.
FaceCircle circleForFace(const cv::Rect& reducedRect);

// The library's multi-scale detector as detection calls it, behind a seam
// so that a test can see exactly what is asked of it.
class FaceFinder {
 public:
  virtual ~FaceFinder() = default;
  // The face rectangles found on `grey` (the reduced, equalised copy),
  // searching windows from `minimumWindow` up to `maximumWindow` (empty:
  // no upper limit), each `scaleStep` times the last.
  virtual std::vector<cv::Rect> find(const cv::Mat& grey, double scaleStep, int minNeighbours, int flags,
                                     cv::Size minimumWindow, cv::Size maximumWindow) = 0;
};

// FaceFinder over a loaded cascade (cv::CascadeClassifier::detectMultiScale).
class CascadeFaceFinder final : public FaceFinder {
 public:
  explicit CascadeFaceFinder(cv::CascadeClassifier& cascade) : cascade_(cascade) {}
  std::vector<cv::Rect> find(const cv::Mat& grey, double scaleStep, int minNeighbours, int flags,
                             cv::Size minimumWindow, cv::Size maximumWindow) override;

 private:
  cv::CascadeClassifier& cascade_;
};

// The circles of the frontal faces on `picture` (8-bit, 3 channels, BGR; not
// empty), in the detector's order. Keeps no state between calls. The finder
// gets the reduced, equalised copy and the detector settings above, with no
// upper window limit.
std::vector<FaceCircle> findFaces(const cv::Mat& picture, FaceFinder& finder);
// findFaces with a CascadeFaceFinder over `cascade`.
std::vector<FaceCircle> findFaces(const cv::Mat& picture, cv::CascadeClassifier& cascade);

// Draws a blue circle, 3 pixels thick, round each face findFaces finds, in
// its order. Nothing else in the picture changes.
void DetectAndMarkFaces(cv::Mat& picture, FaceFinder& finder);
// DetectAndMarkFaces with a CascadeFaceFinder over `cascade`.
void DetectAndMarkFaces(cv::Mat& picture, cv::CascadeClassifier& cascade);

}  // namespace visagefind
