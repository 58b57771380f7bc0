/*
 * Sets which frames the models learn from and warns when frames are counted before segmentation
 * starts. settingsFor passes the given settings through unless the learn option is present; then
 * learnBefore places the capture range just ahead of the first counted frame.
 * noteEarlyCountedFrames checks the settings against the sequence and only prints, changing
 * nothing.
 */
#include "scenescore/learning_window.hpp"

#include <algorithm>

namespace scenescore {

scenelearn::WorkbenchSettings learnBefore(scenelearn::WorkbenchSettings settings, const Sequence& sequence, int n) {
  settings.endCapture = sequence.firstCounted() - 1;
  // With first counted frame 31 and n = 10 the range is 20 to 30; n = 50 would start at -20 and is
  // held at 0.
  settings.startCapture = std::max(settings.endCapture - n, 0);
  return settings;
}

scenelearn::WorkbenchSettings settingsFor(const scenelearn::WorkbenchSettings& given, const Sequence& sequence,
                                          const Options& options) {
  // Tests whether the option is present, not its value, so a learn count of 0 still moves the
  // capture range.
  return options.learn ? learnBefore(given, sequence, *options.learn) : given;
}

void noteEarlyCountedFrames(const Sequence& sequence, const scenelearn::WorkbenchSettings& settings,
                            const std::string& where, std::FILE* err) {
  // As a picture number; wide, since endcapture may be the largest int.
  const long long firstSegmented = std::max<long long>(settings.endCapture, 0) + 1;
  if (sequence.firstCounted() >= firstSegmented) return;
  // The range ends at the last counted frame if that comes first: with endCapture 50 and frames 31
  // to 40 counted, the note says 31 to 40, not 31 to 50.
  std::fprintf(err,
               "scenescore: %snote: frames %d to %lld are counted before the models segment (endcapture = %d); the "
               "workbench's raw masks are all foreground and its cleaned masks empty there\n",
               where.c_str(), sequence.firstCounted(), std::min<long long>(firstSegmented - 1, sequence.lastCounted()),
               settings.endCapture);
}

}  // namespace scenescore
