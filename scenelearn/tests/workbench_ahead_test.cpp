// The workbench with its frames decoded and segmented ahead: the same
// pictures and lines as with its stages one after the other, and what a
// camera delivers around a pause.

#include "scenelearn/workbench.hpp"

#include "clipgen/clipgen.hpp"
#include "testkit/fake_sources.hpp"
#include "testkit/images.hpp"
#include "testkit/scripted_screen.hpp"
#include "testkit/temp_dir.hpp"
#include "testkit/thread_count.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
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
  suite::RecordingConsole console;
  ASSERT_EQ(scenelearn::runWorkbench({"1", "30"}, screen, console, sources), 0);

  const std::vector<cv::Mat>& raw = screen.shown(scenelearn::kRawWindow);
  ASSERT_GT(raw.size(), static_cast<size_t>(kPauseWait + 1));
  ASSERT_GE(record.grabs.load(), kPauseWait + 2) << "the reader never read ahead";
  for (int k = 0; k <= kPauseWait; ++k) EXPECT_EQ(raw[static_cast<size_t>(k)].at<cv::Vec3b>(0, 0)[0], k + 1);
  const int firstAfter = raw[kPauseWait + 1].at<cv::Vec3b>(0, 0)[0];
  EXPECT_TRUE(record.takenAfterResume[static_cast<size_t>(firstAfter)])
      << "frame " << firstAfter << " was taken before the resume";
}

// --- overlapped against one after the other --------------------------------

const char* const kWindows[] = {"Raw", "AVG_ConnectComp", "ForegroundAVG", "ForegroundCodeBook",
                                "CodeBook_ConnectComp"};

// Keys by the number of the wait they answer. Learning ends at frame 12; the
// session tunes while running (so each key lands while the next frame is
// being segmented ahead), pauses with a frame read ahead, tunes while
// paused and back (the settings of the frame read ahead again, but not its
// masks), resumes, steps, tunes while stepping, runs on through the
// automatic pause at frame 50 and quits.
const std::map<int, int> kSession = {
    {5, 'i'},  {14, 'i'}, {15, '-'}, {16, 'y'}, {17, 'k'}, {18, 'p'}, {19, 'l'}, {20, 'k'}, {21, 'p'},
    {23, 's'}, {24, 's'}, {25, 'o'}, {26, 'p'}, {27, 'r'}, {30, 'b'}, {31, 'i'}, {33, ']'}, {34, '='}, {35, '['},
    {40, 'a'}, {41, 'l'}, {56, 'h'}, {57, 'k'}, {58, 'r'}, {64, 'v'}, {65, 'i'}, {66, 'q'}};

struct SessionRun {
  std::unique_ptr<testkit::ScriptedScreen> screen = std::make_unique<testkit::ScriptedScreen>();
  std::string text;
  int status = 0;
};

SessionRun runSession(const std::string& clip, scenelearn::StageOrder order) {
  SessionRun run;
  run.screen->setKeySource([](int wait) {
    const auto it = kSession.find(wait);
    return it == kSession.end() ? (wait > 400 ? 'q' : -1) : it->second;
  });
  suite::RecordingConsole console;
  testkit::FakeSourceOpener sources;
  run.status = scenelearn::runWorkbench({"1", "12", clip}, *run.screen, console, sources, order);
  run.text = console.text();
  return run;
}

class WorkbenchStageOrder : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testkit::TempDir;
    clip_ = new std::string(dir_->file("clip.avi"));
    clipgen::ClipSettings settings;
    settings.frames = 70;
    settings.width = 160;
    settings.height = 120;
    settings.seed = 9;
    settings.objects = 3;
    settings.firstEntry = 6;
    ASSERT_TRUE(clipgen::writeClip(*clip_, settings));
    reference_ = new SessionRun(runSession(*clip_, scenelearn::StageOrder::kOneAfterAnother));
  }
  static void TearDownTestSuite() {
    delete reference_;
    delete clip_;
    delete dir_;
  }
  static testkit::TempDir* dir_;
  static std::string* clip_;
  static SessionRun* reference_;
};
testkit::TempDir* WorkbenchStageOrder::dir_ = nullptr;
std::string* WorkbenchStageOrder::clip_ = nullptr;
SessionRun* WorkbenchStageOrder::reference_ = nullptr;

// Every window shows, picture by picture, what it shows with the stages one
// after the other, between the same waits, and the console reads the same.
TEST_P(WorkbenchStageOrder, OverlappedShowsAndPrintsWhatOneAfterAnotherDoes) {
  testkit::ScopedThreadCount threads(GetParam() == 0 ? testkit::manyThreads() : GetParam());
  const SessionRun& expected = *reference_;
  ASSERT_NE(expected.text.find("paused for your convienience"), std::string::npos) << "the session missed frame 50";
  const SessionRun actual = runSession(*clip_, scenelearn::StageOrder::kOverlapped);
  EXPECT_EQ(actual.status, expected.status);
  EXPECT_EQ(actual.text, expected.text);
  EXPECT_EQ(actual.screen->log(), expected.screen->log());
  // Overlapped, the worker made pictures ready for showing; one after
  // the other, nothing is made ahead.
  EXPECT_GT(actual.screen->preparedElsewhere(), 0);
  EXPECT_EQ(expected.screen->preparedElsewhere(), 0);
  for (const char* title : kWindows) {
    const std::vector<cv::Mat>& want = expected.screen->shown(title);
    const std::vector<cv::Mat>& got = actual.screen->shown(title);
    ASSERT_EQ(got.size(), want.size()) << title;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_TRUE(testkit::sameImage(want[i], got[i])) << title << ", picture " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkbenchStageOrder, ::testing::Values(1, 2, 0),
                         [](const auto& info) { return info.param == 0 ? std::string("All") : std::to_string(info.param); });

}  // namespace
