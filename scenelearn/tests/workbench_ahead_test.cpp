// The workbench with its frames decoded ahead: what a camera delivers
// around a pause.

#include "scenelearn/workbench.hpp"

#include "testkit/scripted_screen.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the test's camera saw: how many frames it delivered, and for each
// whether the loop had been resumed when it was taken.
struct CameraRecord {
  std::atomic<int> grabs{0};
  std::atomic<bool> resumed{false};
  std::vector<bool> takenAfterResume = std::vector<bool>(256, false);  // by frame number
};

// Frame k (1, 2, ...) has every pixel at k.
class StampingCamera final : public suite::VideoSource {
 public:
  explicit StampingCamera(CameraRecord& record) : record_(record) {}
  bool grab() override {
    const int k = record_.grabs.load() + 1;
    if (k >= 250) return false;
    record_.takenAfterResume[static_cast<size_t>(k)] = record_.resumed.load();
    record_.grabs.store(k);
    return true;
  }
  bool retrieve(cv::Mat& frame) override {
    frame = cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(record_.grabs.load()));
    return true;
  }

 private:
  CameraRecord& record_;
};

class StampingCameraOpener final : public suite::SourceOpener {
 public:
  explicit StampingCameraOpener(CameraRecord& record) : record_(record) {}
  std::unique_ptr<suite::VideoSource> openCamera(int) override { return std::make_unique<StampingCamera>(record_); }
  std::unique_ptr<suite::VideoSource> openFile(const std::string&) override { return nullptr; }

 private:
  CameraRecord& record_;
};

class NullConsole final : public suite::Console {
 public:
  void write(const std::string&) override {}
};

// Six frames are shown, the seventh is decoded ahead, then p pauses; after
// a few idle waits p resumes. The first frame shown after it must have been
// taken by the camera after the resume, not the one decoded before the pause.
TEST(WorkbenchCamera, FirstFrameAfterAPauseIsTakenAfterTheResume) {
  CameraRecord record;
  StampingCameraOpener sources(record);
  testkit::ScriptedScreen screen;
  constexpr int kPauseWait = 5, kResumeWait = 10, kQuitWait = 14;
  screen.setKeySource([&](int wait) {
    if (wait == kPauseWait) {
      // Let the reader take the next frame before the pause.
      for (int i = 0; i < 5000 && record.grabs.load() < kPauseWait + 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return static_cast<int>('p');
    }
    if (wait == kResumeWait) {
      record.resumed = true;
      return static_cast<int>('p');
    }
    return wait == kQuitWait ? static_cast<int>('q') : -1;
  });
  NullConsole console;
  ASSERT_EQ(scenelearn::runWorkbench({"1", "30"}, screen, console, sources), 0);

  const std::vector<cv::Mat>& raw = screen.shown(scenelearn::kRawWindow);
  ASSERT_GT(raw.size(), static_cast<size_t>(kPauseWait + 1));
  ASSERT_GE(record.grabs.load(), kPauseWait + 2) << "the reader never read ahead";
  for (int k = 0; k <= kPauseWait; ++k) EXPECT_EQ(raw[static_cast<size_t>(k)].at<cv::Vec3b>(0, 0)[0], k + 1);
  const int firstAfter = raw[kPauseWait + 1].at<cv::Vec3b>(0, 0)[0];
  EXPECT_TRUE(record.takenAfterResume[static_cast<size_t>(firstAfter)])
      << "frame " << firstAfter << " was taken before the resume";
}

}  // namespace
