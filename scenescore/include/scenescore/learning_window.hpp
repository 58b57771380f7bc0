#pragma once
// The learning window of a scored sequence: the workbench's own, or under
// --learn N the N frames before the sequence's first counted frame.

#include "scenelearn/settings.hpp"
#include "scenescore/options.hpp"
#include "scenescore/sequence.hpp"

#include <cstdio>
#include <string>

namespace scenescore {

// The learning window of one video under --learn N: the N frames before
// its first counted one (frame numbers from 0; fewer when the video starts
// sooner), segmentation from the first counted frame.
scenelearn::WorkbenchSettings learnBefore(scenelearn::WorkbenchSettings settings, const Sequence& sequence, int n);

// The settings `sequence` is scored with: `given`, with the window of
// --learn when the options have it.
scenelearn::WorkbenchSettings settingsFor(const scenelearn::WorkbenchSettings& given, const Sequence& sequence,
                                          const Options& options);

// Counted frames before the first segmented one get the masks the workbench
// shows then; worth a note on `err` (`where` goes before it: "" or
// "CATEGORY/VIDEO: "), since they pull the figures down.
void noteEarlyCountedFrames(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                            const std::string& where, std::FILE* err);

}  // namespace scenescore
