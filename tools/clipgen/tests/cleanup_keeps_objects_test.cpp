// The clip's objects against the workbench's cleanup: whatever the frame
// size, the objects are large enough that the cleanup's perimeter cut
// ((width + height) / 4) keeps them, so the cleaned masks score about as
// well as the raw ones. Frames go straight through the workbench's frame
// path and are scored against the generator's own truth.

#include "clipgen/clipgen.hpp"
#include "scenelearn/settings.hpp"
#include "scenescore/confusion.hpp"
#include "scenescore/model_runs.hpp"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

struct SizeCase {
  const char* name;
  cv::Size size;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class CleanupKeepsObjects : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CleanupKeepsObjects, CleanedMasksScoreAsWellAsTheRawOnes) {
  const SizeCase& c = GetParam();
  // Two objects entering right after the workbench's learning window
  // (frames 1 to 29) and coming to rest: every scored frame has objects,
  // some still entering.
  clipgen::ClipSettings clip;
  clip.width = c.size.width;
  clip.height = c.size.height;
  clip.seed = 7;
  clip.objects = 2;
  clip.firstEntry = 31;
  const int lastFrame = 85;
  scenelearn::WorkbenchSettings settings;
  settings.fromCamera = false;

  const clipgen::SceneGenerator scene(clip);
  scenescore::WorkbenchModels models(settings);
  scenescore::TruthLabels labels;
  scenescore::Confusion avgRaw, avgCleaned, cbRaw, cbCleaned;
  for (int n = 0; n <= lastFrame; ++n) {
    models.feed(scene.frame(n), n);
    if (n < clip.firstEntry + 4) continue;
    labels.assign(scene.objectMask(n), cv::Mat());
    labels.score(models.averageRaw(), avgRaw);
    labels.score(models.averageCleaned(), avgCleaned);
    labels.score(models.codeBookRaw(), cbRaw);
    labels.score(models.codeBookCleaned(), cbCleaned);
  }
  const double avgRawF = scenescore::figuresOf(avgRaw).fMeasure;
  const double avgCleanedF = scenescore::figuresOf(avgCleaned).fMeasure;
  const double cbRawF = scenescore::figuresOf(cbRaw).fMeasure;
  const double cbCleanedF = scenescore::figuresOf(cbCleaned).fMeasure;
  std::printf("%s F-measure: average raw %.4f cleaned %.4f; codebook raw %.4f cleaned %.4f\n", c.name, avgRawF,
              avgCleanedF, cbRawF, cbCleanedF);
  EXPECT_GT(avgRawF, 0.9);
  EXPECT_GT(cbRawF, 0.9);
  // The cleanup may remove the raw masks' speckle and score better; it may
  // cost a few points, rounding the outlines and dropping an object for the
  // first frames of its entry, while too little of it is in the frame; it
  // must not drop objects that have come in.
  EXPECT_GE(avgCleanedF, avgRawF - 0.03);
  EXPECT_GE(cbCleanedF, cbRawF - 0.03);
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, CleanupKeepsObjects,
                         ::testing::Values(SizeCase{"Vga", {640, 480}}, SizeCase{"Hd720", {1280, 720}},
                                           SizeCase{"Hd1080", {1920, 1080}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
