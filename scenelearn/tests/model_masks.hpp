#pragma once
// The workbench's masks worked out by calling the models directly, frame by
// frame, and the generated clip the workbench's and the frame path's tests
// feed them: what those tests compare the program's pictures with.

#include "clipgen/clipgen.hpp"
#include "scenelearn/settings.hpp"

#include <opencv2/core.hpp>

#include <initializer_list>
#include <vector>

namespace modelcheck {

// Frames of the tests' clip.
constexpr int kClipFrames = 60;
// The clip's settings, for `frames` frames: objects move during the
// learning window.
clipgen::ClipSettings clipSettings(int frames);
// The clip's first `count` frames, made in memory.
std::vector<cv::Mat> framesOf(int count);

// The four masks of one frame.
struct Masks {
  cv::Mat avg, avgClean, codeBook, codeBookClean;
};

// What the models give for one frame, called directly.
// Factors and sides start at the workbench's defaults.
struct ModelSettings {
  std::vector<int> learned;  // frame numbers fed to both models, in order
  float scaleHigh = scenelearn::WorkbenchSettings{}.scaleHigh;
  float scaleLow = scenelearn::WorkbenchSettings{}.scaleLow;
  scenelearn::ChannelValues highSide = scenelearn::WorkbenchSettings{}.highSide;
  scenelearn::ChannelValues lowSide = scenelearn::WorkbenchSettings{}.lowSide;
};

std::vector<int> range(int from, int to);  // from .. to - 1
std::vector<int> concat(std::initializer_list<std::vector<int>> parts);
ModelSettings learning(std::vector<int> learned);
ModelSettings learning(std::vector<int> learned, float high, float low);
ModelSettings withSides(ModelSettings m, std::initializer_list<int> high, std::initializer_list<int> low);

// The masks of frames[index] after learning m.learned with m's factors and
// sides.
Masks modelMasks(const std::vector<cv::Mat>& frames, const ModelSettings& m, int index);
// Both raw masks the same.
bool sameMasks(const Masks& a, const Masks& b);

}  // namespace modelcheck
