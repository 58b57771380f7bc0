// The real VisageFind binary under an X server (Xvfb, started by the test
// command), driven with xdotool; where placement matters, with a real window
// manager (openbox) whose geometry wmctrl reads.
#include "testkit/desktop.hpp"
#include "testkit/program_run.hpp"
#include "testkit/sample_photo.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every dialog unit is at least one pixel, so the dialog (209 units high)
// is at least that tall; the message box is a few lines high.
constexpr int kDialogHeightAtLeast = 209;

int windowHeight(const std::string& id) {
  const std::string shell = testkit::shellOutput("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
  const auto at = shell.find("HEIGHT=");
  return at == std::string::npos ? -1 : std::stoi(shell.substr(at + 7));
}

std::string binFolder() { return fs::path(testkit::programPath("VisageFind")).parent_path().string(); }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Started in the build's bin folder (a copy of the cascade there) or in an
// empty folder (the library's data folder has it), the program shows its
// dialog and ends on Escape.
class StartFolderTest : public ::testing::TestWithParam<bool> {};

TEST_P(StartFolderTest, FindsTheCascadeAndShowsTheDialog) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb.sh)";
  testkit::TempDir elsewhere;
  const std::string folder = GetParam() ? binFolder() : elsewhere.path();
  ASSERT_EQ(fs::exists(fs::path(folder) / "haarcascade_frontalface_alt2.xml"), GetParam());
  testkit::ProgramRun run(testkit::programPath("VisageFind"), {}, folder);
  const std::string id = run.waitForWindow("VisageFind");
  ASSERT_FALSE(id.empty()) << "no window titled VisageFind; output:\n" << run.output();
  EXPECT_GE(windowHeight(id), kDialogHeightAtLeast) << "the window is not the main dialog";
  pause(500);
  EXPECT_TRUE(run.running()) << run.output();
  ASSERT_TRUE(run.sendKey(id, "Escape"));
  const testkit::ProgramResult result = run.wait(20);
  EXPECT_TRUE(result.exited) << "still running after Escape; output:\n" << result.output;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.find("찾아본 곳"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Folders, StartFolderTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "BinFolder" : "EmptyFolder"); });

// What the program cannot use: a file that is no cascade in the folder it
// starts in, or (where a private mount namespace can hide the library's
// data folder) no cascade anywhere.
struct MissingCase {
  const char* name;
  bool hideDataFolder;
  const char* key;  // dismisses the box
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingCascadeTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingCascadeTest, MessageBoxAppearsAndTheProgramEndsWhenItIsDismissed) {
  if (!testkit::haveDisplay()) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb.sh)";
  const MissingCase& c = GetParam();
  testkit::TempDir elsewhere;
  const std::string place = (fs::path(elsewhere.path()) / "haarcascade_frontalface_alt2.xml").string();
  std::string program = testkit::programPath("VisageFind");
  std::vector<std::string> args;
  if (c.hideDataFolder) {
    const char* data = "/usr/share/opencv4/haarcascades";
    if (!succeeds(std::string("unshare -rm sh -c 'mount -t tmpfs none ") + data + "'")) {
      GTEST_SKIP() << "no private mount namespace here to hide " << data;
    }
    args = {"-rm", "sh", "-c", std::string("mount -t tmpfs none ") + data + " && exec \"$0\"", program};
    program = "/usr/bin/unshare";
  } else {
    std::ofstream(place) << "not a cascade\n";
  }
  testkit::ProgramRun run(program, args, elsewhere.path());
  const std::string id = run.waitForWindow("VisageFind");
  ASSERT_FALSE(id.empty()) << "no message box titled VisageFind; output:\n" << run.output();
  EXPECT_LT(windowHeight(id), kDialogHeightAtLeast) << "the main dialog came up instead of the message box";
  // The box waits for the user.
  pause(1000);
  ASSERT_TRUE(run.running()) << "ended before the box was dismissed; output:\n" << run.output();
  ASSERT_TRUE(run.sendKey(id, c.key));
  const testkit::ProgramResult result = run.wait(20);
  EXPECT_TRUE(result.exited) << "still running after the box was dismissed; output:\n" << result.output;
  EXPECT_EQ(result.status, 0);
  // The places looked, on standard error.
  EXPECT_NE(result.output.find("VisageFind: haarcascade_frontalface_alt2.xml 파일을 로드할 수 없습니다. 찾아본 곳:\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("VisageFind:   " + place + ": "), std::string::npos) << result.output;
  if (c.hideDataFolder) {
    EXPECT_NE(result.output.find("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml: 파일이 없습니다"),
              std::string::npos)
        << result.output;
  }
  EXPECT_EQ(result.output.find("Can't open file"), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingCascadeTest,
                         ::testing::Values(MissingCase{"NotACascadeReturn", false, "Return"},
                                           MissingCase{"NotACascadeSpace", false, "space"},
                                           MissingCase{"NowhereReturn", true, "Return"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- without a display

TEST(NoDisplayTest, OneLineAndTheStartUpFailureStatusInsteadOfAnAbort) {
  struct Case {
    const char* what;
    std::vector<std::string> env;  // run through env(1): "-u NAME" or "NAME=value"
    const char* line;              // null: the program runs
  };
  const std::string nobodyThere = testkit::unusedDisplay();
  ASSERT_FALSE(nobodyThere.empty()) << "no free display number (SUITE_XVFB_DISPLAYS)";
  const std::string nobodyThereLine = "VisageFind: 화면을 열 수 없습니다: 디스플레이 \"" + nobodyThere + "\"에 연결할 수 없습니다\n";
  const Case cases[] = {
      {"DISPLAY unset", {"-u", "DISPLAY"}, "VisageFind: 화면을 열 수 없습니다: DISPLAY가 설정되어 있지 않습니다\n"},
      {"DISPLAY empty", {"DISPLAY="}, "VisageFind: 화면을 열 수 없습니다: DISPLAY가 설정되어 있지 않습니다\n"},
      {"nobody on the display", {"DISPLAY=" + nobodyThere}, nobodyThereLine.c_str()},
      {"offscreen", {"-u", "DISPLAY", "QT_QPA_PLATFORM=offscreen"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.env;
    args.push_back(testkit::programPath("VisageFind"));
    testkit::ProgramRun run("/usr/bin/env", args, binFolder());
    if (c.line == nullptr) {
      // The offscreen dialog waits for keys that never come.
      pause(1500);
      EXPECT_TRUE(run.running()) << run.output();
      EXPECT_EQ(run.output().find("화면을 열 수 없습니다"), std::string::npos) << run.output();
      continue;
    }
    const testkit::ProgramResult result = run.wait(20);
    ASSERT_TRUE(result.exited) << "killed or aborted; output:\n" << result.output;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, c.line);
  }
}

// ---------------------------------------------------------------- on a desktop

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  int centreX() const { return x + width / 2; }
  int centreY() const { return y + height / 2; }
};

// The window manager's geometry of window `id` (decimal, as xdotool gives
// it), from wmctrl's list; nullopt when it does not list the window.
std::optional<Geometry> managedGeometry(const std::string& id) {
  std::istringstream list(testkit::shellOutput("wmctrl -lG 2>/dev/null"));
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string hexId;
    int desktop = 0;
    Geometry g;
    if (!(fields >> hexId >> desktop >> g.x >> g.y >> g.width >> g.height)) continue;
    if (std::stoul(hexId, nullptr, 16) == std::stoul(id)) return g;
  }
  return std::nullopt;
}

// A window titled `title` other than `except`, or an empty string after a while.
std::string waitForAnotherWindow(const std::string& title, const std::string& except) {
  for (int i = 0; i < 100; ++i) {
    for (const std::string& id : testkit::visibleWindowsTitled(title)) {
      if (id != except) return id;
    }
    pause(100);
  }
  return "";
}

// The title the window shows (its UTF-8 _NET_WM_NAME). The search by name
// also matches the legacy WM_NAME, which the toolkit sets without what it
// appends.
std::string shownTitle(const std::string& id) { return testkit::shellOutput("xdotool getwindowname " + id); }

bool waitUntilGone(const std::string& id) {
  for (int i = 0; i < 100; ++i) {
    // Whole ids, one to a line: an id inside a longer one is another window.
    const std::string visible = "\n" + testkit::shellOutput("xdotool search --onlyvisible --name . 2>/dev/null") + "\n";
    if (visible.find("\n" + id + "\n") == std::string::npos) {
      return true;
    }
    pause(100);
  }
  return false;
}

// Moves the pointer to `x`,`y` inside the window and clicks `button` there.
bool clickIn(const std::string& id, int x, int y, int button) {
  return succeeds("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) + " click " +
                  std::to_string(button));
}

// Everything under `folder`, as paths relative to it.
std::vector<std::string> filesUnder(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    found.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Runs Debian's openbox on the test command's X server for one test; its
// own files go to a home of its own.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::haveDisplay()) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb.sh)";
    ASSERT_TRUE(succeeds("command -v openbox") && succeeds("command -v wmctrl")) << "needs openbox and wmctrl";
    manager_ = std::make_unique<testkit::ProgramRun>("/usr/bin/openbox", std::vector<std::string>{"--sm-disable"}, "",
                                                     std::vector<std::string>{"HOME=" + managerHome_.path()});
    for (int i = 0; i < 100 && !succeeds("wmctrl -m"); ++i) pause(100);
    ASSERT_TRUE(succeeds("wmctrl -m")) << "openbox did not start:\n" << manager_->output();
  }
  testkit::TempDir managerHome_;
  std::unique_ptr<testkit::ProgramRun> manager_;
};

// With an empty home and settings folder the program opens its About box
// (centred over the dialog), the file dialog and a message box, each titled
// as the resources and the toolkit's Korean texts give it, and leaves both
// folders empty.
TEST_F(DesktopTest, DialogsCarryTheirOwnTitlesTheAboutBoxIsCentredAndNothingIsWritten) {
  testkit::TempDir user;
  const fs::path home = fs::path(user.path()) / "home";
  const fs::path config = fs::path(user.path()) / "config";
  fs::create_directories(home);
  fs::create_directories(config);
  testkit::TempDir pictures;
  const std::string unreadable = pictures.file("empty.png");
  std::ofstream(unreadable).close();

  testkit::ProgramRun visage(testkit::programPath("VisageFind"), {}, binFolder(),
                             {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string()});
  const std::string dialog = visage.waitForWindow("VisageFind");
  ASSERT_FALSE(dialog.empty()) << "no window titled VisageFind; output:\n" << visage.output();
  EXPECT_EQ(shownTitle(dialog), "VisageFind");
  const std::optional<Geometry> dialogAt = managedGeometry(dialog);
  ASSERT_TRUE(dialogAt.has_value()) << "the window manager does not manage the dialog";
  // A fixed size: the window manager allows no resizing or maximising.
  const std::string actions = testkit::shellOutput("xprop -id " + dialog + " _NET_WM_ALLOWED_ACTIONS");
  EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;

  // The About box: a right click on the dialog's background, then the menu's item.
  ASSERT_TRUE(clickIn(dialog, 4, dialogAt->height - 4, 3));
  pause(300);
  ASSERT_TRUE(succeeds("xdotool key Down Return"));
  const std::string about = visage.waitForWindow("VisageFind 정보", 10);
  ASSERT_FALSE(about.empty()) << "no About box";
  EXPECT_EQ(shownTitle(about), "VisageFind 정보");
  pause(300);  // the window manager places it
  const std::optional<Geometry> aboutAt = managedGeometry(about);
  ASSERT_TRUE(aboutAt.has_value());
  EXPECT_NEAR(aboutAt->centreX(), dialogAt->centreX(), 2) << "the About box is not centred over the dialog";
  EXPECT_NEAR(aboutAt->centreY(), dialogAt->centreY(), 2) << "the About box is not centred over the dialog";
  ASSERT_TRUE(visage.sendKey(about, "Return"));
  ASSERT_TRUE(waitUntilGone(about));

  // The file dialog: a click on Open (dialog units 324,45, 50 x 14), then an
  // unreadable file typed in, which brings the message box.
  const int openX = dialogAt->width * (324 + 25) / 381, openY = dialogAt->height * (45 + 7) / 209;
  ASSERT_TRUE(clickIn(dialog, openX, openY, 1));
  const std::string files = visage.waitForWindow("열기", 10);
  ASSERT_FALSE(files.empty()) << "no file dialog";
  EXPECT_EQ(shownTitle(files), "열기");
  pause(500);
  ASSERT_TRUE(succeeds("xdotool windowfocus --sync " + files + " type --delay 10 '" + unreadable + "'"));
  ASSERT_TRUE(succeeds("xdotool key Return"));
  ASSERT_TRUE(waitUntilGone(files));
  const std::string box = waitForAnotherWindow("VisageFind", dialog);
  ASSERT_FALSE(box.empty()) << "no message box";
  EXPECT_EQ(shownTitle(box), "VisageFind");
  ASSERT_TRUE(visage.sendKey(box, "Return"));
  ASSERT_TRUE(waitUntilGone(box));

  ASSERT_TRUE(visage.sendKey(dialog, "Escape"));
  const testkit::ProgramResult result = visage.wait(20);
  EXPECT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(filesUnder(user.path()), (std::vector<std::string>{"config", "home"}));
}

// The file dialog opens in the folder the program was started in, so a
// picture's bare name there is enough; the photograph then fills the frame
// with a blue ring round its face.
TEST_F(DesktopTest, OpensAPictureByNameFromTheStartFolderAndCirclesItsFace) {
  testkit::TempDir scratch, start;
  const testkit::FetchedPhoto photo = testkit::fetchAstronaut(scratch.path());
  ASSERT_TRUE(photo.error.empty()) << photo.error;
  fs::copy_file(photo.path, fs::path(start.path()) / "astronaut.png");

  testkit::ProgramRun visage(testkit::programPath("VisageFind"), {}, start.path());
  const std::string dialog = visage.waitForWindow("VisageFind");
  ASSERT_FALSE(dialog.empty()) << "no window titled VisageFind; output:\n" << visage.output();
  pause(500);
  const std::optional<Geometry> dialogAt = managedGeometry(dialog);
  ASSERT_TRUE(dialogAt.has_value()) << "the window manager does not manage the dialog";
  const int openX = dialogAt->width * (324 + 25) / 381, openY = dialogAt->height * (45 + 7) / 209;
  ASSERT_TRUE(clickIn(dialog, openX, openY, 1));
  const std::string files = visage.waitForWindow("열기", 10);
  ASSERT_FALSE(files.empty()) << "no file dialog";
  pause(500);
  ASSERT_TRUE(succeeds("xdotool windowfocus --sync " + files + " type --delay 10 astronaut.png"));
  ASSERT_TRUE(succeeds("xdotool key Return"));
  ASSERT_TRUE(waitUntilGone(files)) << "the file dialog did not take the name";
  pause(1500);  // detection, then the repaint

  const std::string shot = start.file("shot.png");
  ASSERT_TRUE(succeeds("import -window " + dialog + " " + shot));
  const cv::Mat window = cv::imread(shot, cv::IMREAD_COLOR);
  ASSERT_FALSE(window.empty());
  // The frame: dialog units 7,7, 310 x 195 of 381 x 209.
  const cv::Rect frame(window.cols * 8 / 381, window.rows * 8 / 209, window.cols * 308 / 381,
                       window.rows * 193 / 209);
  cv::Mat blue;
  cv::inRange(window(frame), cv::Scalar(200, 0, 0), cv::Scalar(255, 60, 60), blue);
  EXPECT_GT(cv::countNonZero(blue), 100) << "no blue ring in the frame (" << shot << ")";
  // The rest of the frame is the photograph, not the empty dialog.
  cv::Mat background;
  cv::inRange(window(frame), cv::Scalar(230, 230, 230), cv::Scalar(245, 245, 245), background);
  EXPECT_LT(cv::countNonZero(background), frame.area() / 4);

  ASSERT_TRUE(visage.sendKey(dialog, "Escape"));
  const testkit::ProgramResult result = visage.wait(20);
  EXPECT_TRUE(result.exited) << result.output;
  EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
