// visionsuite_reference OUT_DIR: the C++ code's results on a generated clip
// (and on a sample photograph for the faces), written as .npy files for the
// Python module's tests to compare with. Each piece of work below is the
// one a test repeats through the module, with the same numbers.

#include "npy_file.hpp"

#include "background/avg_background.hpp"
#include "background/mask_cleanup.hpp"
#include "clipgen/clipgen.hpp"
#include "huepatch/hue_histogram.hpp"
#include "huepatch/patch_projection.hpp"
#include "overlaymix/region_blend.hpp"
#include "scenelearn/codebook.hpp"
#include "scenelearn/frame_path.hpp"
#include "scenescore/confusion.hpp"
#include "testkit/sample_photo.hpp"
#include "trailsense/motion_frame.hpp"
#include "visagefind/face_detection.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using visionsuite_reference::writeImages;
using visionsuite_reference::writeTable;

// The clip: small, so that the tests run in seconds, with objects large
// enough for the tracker's regions (width + height of 100 pixels or more).
constexpr int kFrames = 48;
constexpr int kLearnEnd = 30;  // frames 0 .. 29 learned, as the workbench's default window ends

clipgen::ClipSettings clipSettings() {
  clipgen::ClipSettings settings;
  settings.frames = kFrames;
  settings.width = 192;
  settings.height = 144;
  settings.seed = 5;
  settings.objects = 2;
  settings.firstEntry = 6;
  return settings;
}

std::vector<cv::Mat> clipFrames() {
  const clipgen::SceneGenerator scene(clipSettings());
  std::vector<cv::Mat> frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(scene.frame(i));
  return frames;
}

std::vector<cv::Mat> segmented(const std::vector<cv::Mat>& all) {
  return {all.begin() + kLearnEnd, all.end()};
}

// The average model: frames 0 .. 29 learned (frame 0 seeds), factors 8 and 5.5.
std::vector<cv::Mat> averageMasks(const std::string& out, const std::vector<cv::Mat>& frames) {
  background::AvgBackground model;
  model.allocate(frames[0]);
  for (int i = 0; i < kLearnEnd; ++i) model.learnFrame(frames[i]);
  model.finishLearning();
  writeImages(out + "/average_mean.npy", {model.meanImage()}, true);
  model.scaleHigh(8.0f);
  model.scaleLow(5.5f);
  std::vector<cv::Mat> masks;
  for (const cv::Mat& frame : segmented(frames)) {
    masks.emplace_back();
    model.foreground(frame, masks.back());
  }
  writeImages(out + "/average.npy", masks);
  return masks;
}

// The codebooks on luma/chroma: frames 0 .. 29 learned with bounds 10,
// stale boxes cleared, then sides low (10, 1, 1) and high (3, 1, 1).
void codebookMasks(const std::string& out, const std::vector<cv::Mat>& frames) {
  std::vector<cv::Mat> yuv;
  for (const cv::Mat& frame : frames) {
    yuv.emplace_back();
    cv::cvtColor(frame, yuv.back(), cv::COLOR_BGR2YCrCb);
  }
  scenelearn::CodeBookArray books(static_cast<std::size_t>(frames[0].total()));
  const int bounds[3] = {10, 10, 10};
  for (int i = 0; i < kLearnEnd; ++i) scenelearn::cbLearnImage(yuv[i], books, bounds, 3);
  double elements = 0;
  for (const scenelearn::CodeBook& book : books) elements += static_cast<double>(book.size());
  double dropped = 0;
  for (scenelearn::CodeBook& book : books) dropped += scenelearn::cbClearStale(book);
  writeTable(out + "/codebook_counts.npy", {{elements, dropped}}, 2);
  scenelearn::CodeBookSides sides;
  sides.low = {10, 1, 1};
  sides.high = {3, 1, 1};
  std::vector<cv::Mat> masks;
  for (const cv::Mat& frame : segmented(yuv)) {
    masks.emplace_back();
    scenelearn::cbForegroundImage(frame, books, 3, sides, masks.back());
  }
  writeImages(out + "/codebook.npy", masks);
  writeImages(out + "/yuv_last.npy", {yuv.back()}, true);
}

// Each average mask cleaned with hulls, perimeter scale 6, at most 5 of
// each statistic: rows (frame, 0, i, x, y, w, h) per box and (frame, 1, i,
// x, y, 0, 0) per centroid.
void cleanedMasks(const std::string& out, const std::vector<cv::Mat>& masks) {
  background::CleanupOptions options;
  options.approxPolygon = false;
  options.perimeterScale = 6.0f;
  options.statistics = true;
  options.capacity = 5;
  std::vector<cv::Mat> cleaned;
  std::vector<std::vector<double>> rows;
  for (std::size_t f = 0; f < masks.size(); ++f) {
    cleaned.push_back(masks[f].clone());
    const background::CleanupStatistics stats = background::cleanForegroundMask(cleaned.back(), options);
    for (std::size_t i = 0; i < stats.boxes.size(); ++i) {
      const cv::Rect& b = stats.boxes[i];
      rows.push_back({double(f), 0, double(i), double(b.x), double(b.y), double(b.width), double(b.height)});
    }
    for (std::size_t i = 0; i < stats.centroids.size(); ++i) {
      const cv::Point& c = stats.centroids[i];
      rows.push_back({double(f), 1, double(i), double(c.x), double(c.y), 0, 0});
    }
  }
  writeImages(out + "/cleaned.npy", cleaned);
  writeTable(out + "/cleaned_stats.npy", rows, 7);
}

// The frame path with the workbench's defaults: every frame learnable but
// frame 10, which is held, and frame 35, which is visited again at once.
void framePathMasks(const std::string& out, const std::vector<cv::Mat>& frames) {
  scenelearn::FramePath path{scenelearn::WorkbenchSettings{}};
  std::vector<cv::Mat> masks;
  const auto keep = [&] {
    const scenelearn::FrameImages& images = path.images();
    for (const cv::Mat* m : {&images.maskAvg, &images.maskAvgClean, &images.maskCodeBook, &images.maskCodeBookClean}) {
      masks.push_back(m->clone());
    }
  };
  for (int i = 0; i < kFrames; ++i) {
    path.process(frames[i], i, i == 10 ? scenelearn::FrameVisit::kHeld : scenelearn::FrameVisit::kLearnable);
    keep();
    if (i == 35) {
      path.process(frames[i], i, scenelearn::FrameVisit::kRepeated);
      keep();
    }
  }
  writeImages(out + "/frame_path.npy", masks);
}

// The tracker, frame i stamped i * 0.05 s, threshold 30: the pictures, and
// rows (frame, index, x, y, w, h, direction, moving pixels, drawn) per
// region, index 0 the whole image.
void trackerOutputs(const std::string& out, const std::vector<cv::Mat>& frames) {
  trailsense::MotionTracker tracker;
  std::vector<cv::Mat> pictures;
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < kFrames; ++i) {
    pictures.emplace_back();
    tracker.processMotionFrame(frames[i], pictures.back(), 30, i * 0.05);
    const std::vector<trailsense::MotionRegion>& regions = tracker.regions();
    for (std::size_t r = 0; r < regions.size(); ++r) {
      const trailsense::MotionRegion& g = regions[r];
      rows.push_back({double(i), double(r), double(g.rect.x), double(g.rect.y), double(g.rect.width),
                      double(g.rect.height), g.direction, double(g.movingPixels), g.drawn ? 1.0 : 0.0});
    }
  }
  writeImages(out + "/tracker.npy", pictures);
  writeTable(out + "/tracker_regions.npy", rows, 9);
}

// Histograms of the first frame, projected onto the last: per pixel with
// the counts normalised to 255, and by 21 x 17 patches with each method.
void histogramOutputs(const std::string& out, const std::vector<cv::Mat>& frames) {
  const cv::Mat raw = huepatch::hueSatHistogram(huepatch::hueSatPlanes(frames.front()));
  cv::Mat scaled = raw.clone();
  huepatch::normalizeHistogram(scaled, 255.0);
  const huepatch::HueSatPlanes test = huepatch::hueSatPlanes(frames.back());
  writeImages(out + "/hist_raw.npy", {raw}, true);
  writeImages(out + "/hist_255.npy", {scaled}, true);
  writeImages(out + "/hist_picture.npy", {huepatch::histogramPicture(raw)}, true);
  writeImages(out + "/back_projection.npy", {huepatch::backProjectPixels(test, scaled)}, true);
  std::vector<cv::Mat> patches;
  for (int method = 0; method < 4; ++method) {
    patches.emplace_back();
    huepatch::backProjectPatches(test, cv::Size(21, 17), raw, method, 1.0, patches.back());
  }
  writeImages(out + "/patches.npy", patches);
}

// The last frame's top-left corner blended into the first frame at (-5, 20).
void blendOutputs(const std::string& out, const std::vector<cv::Mat>& frames) {
  cv::Mat first = frames.front().clone();
  const cv::Rect changed = overlaymix::blendRegion(first, frames.back(), cv::Rect(-5, 20, 100, 60), 0.3, 0.8);
  writeImages(out + "/blend.npy", {first}, true);
  writeTable(out + "/blend_rect.npy", {{double(changed.x), double(changed.y), double(changed.width),
                                        double(changed.height)}}, 4);
}

// Truth for the segmented frames: the objects' mask, with a band of shadow
// (50), unknown (170) and outside (85) values; a region of interest that
// leaves out the left tenth; counts of the average masks, rows (TP, FP, FN, TN).
void scoringOutputs(const std::string& out, const std::vector<cv::Mat>& masks) {
  const clipgen::SceneGenerator scene(clipSettings());
  cv::Mat roi = cv::Mat::ones(masks[0].size(), CV_8U);
  roi.colRange(0, roi.cols / 10).setTo(0);
  std::vector<cv::Mat> truths;
  std::vector<std::vector<double>> rows;
  for (std::size_t f = 0; f < masks.size(); ++f) {
    cv::Mat truth = scene.objectMask(kLearnEnd + static_cast<int>(f));
    truth.rowRange(0, 6).setTo(50);
    truth.rowRange(6, 10).setTo(170);
    truth.rowRange(10, 12).setTo(85);
    truths.push_back(truth);
    scenescore::TruthLabels labels;
    labels.assign(truth, roi * 255);
    scenescore::Confusion counts;
    labels.score(masks[f], counts);
    rows.push_back({double(counts.truePositives), double(counts.falsePositives), double(counts.falseNegatives),
                    double(counts.trueNegatives)});
  }
  writeImages(out + "/truth.npy", truths);
  writeImages(out + "/roi.npy", {roi}, true);
  writeTable(out + "/counts.npy", rows, 4);
}

// The faces of the astronaut photograph (fetched once per build folder):
// rows (x, y, radius), and the marked picture; a note instead when the
// photograph or the cascade cannot be had.
void faceOutputs(const std::string& out) {
  std::filesystem::create_directories(out + "/photo");
  const testkit::FetchedPhoto photo = testkit::fetchAstronaut(out + "/photo");
  auto cascade = visagefind::LoadFaceCascade();
  if (photo.path.empty() || !cascade) {
    std::ofstream(out + "/faces_missing.txt") << (photo.path.empty() ? photo.error : "no cascade") << "\n";
    return;
  }
  cv::Mat picture = cv::imread(photo.path, cv::IMREAD_COLOR);
  writeImages(out + "/astronaut.npy", {picture}, true);
  std::vector<std::vector<double>> rows;
  for (const visagefind::FaceCircle& c : visagefind::findFaces(picture, *cascade)) {
    rows.push_back({double(c.centre.x), double(c.centre.y), double(c.radius)});
  }
  writeTable(out + "/faces.npy", rows, 3);
  visagefind::DetectAndMarkFaces(picture, *cascade);
  writeImages(out + "/faces_marked.npy", {picture}, true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: visionsuite_reference OUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  try {
    std::filesystem::create_directories(out);
    const std::vector<cv::Mat> frames = clipFrames();
    writeImages(out + "/frames.npy", frames);
    const std::vector<cv::Mat> masks = averageMasks(out, frames);
    codebookMasks(out, frames);
    cleanedMasks(out, masks);
    framePathMasks(out, frames);
    trackerOutputs(out, frames);
    histogramOutputs(out, frames);
    blendOutputs(out, frames);
    scoringOutputs(out, masks);
    faceOutputs(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "visionsuite_reference: %s\n", e.what());
    return 1;
  }
  return 0;
}
