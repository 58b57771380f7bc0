// keywait-ceiling: the frame rate a video program's loop can reach at most
// in this X server: a loop that only shows its pictures and waits 10 ms for
// a key, as the programs do per frame, with nothing else to do. scripts/
// fps.sh runs it beside the programs, as the ceiling their rates are
// measured against.
//
//   keywait-ceiling WIDTHxHEIGHT {workbench|tracker} [FRAMES]
//
// workbench: the workbench's five windows in its table (the frame and four
// masks); tracker: the tracker's one window. The pictures are of the size
// the windows show a frame of WIDTHxHEIGHT at (already shrunk to fit the
// screen, as the programs hand them over), two sets in turn so that every
// window is drawn again on every pass. Prints "ceiling: R fps" for the
// FRAMES passes (default 300) after the first 20.

#include "desktop.hpp"
#include "suite/screen.hpp"
#include "suite/window_layout.hpp"

#include <opencv2/core.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kKeyWaitMs = 10;
constexpr int kWarmUp = 20;

struct Program {
  std::vector<std::string> titles;  // in creation order; the first shows the colour frame
  suite::WindowTable table;
  std::vector<std::vector<std::string>> titleTable;
};

// The two programs' windows, as their drivers make them.
Program programNamed(const std::string& name) {
  if (name == "tracker") return {{"Motion"}, {}, {}};
  return {{"Raw", "AVG_ConnectComp", "ForegroundCodeBook", "CodeBook_ConnectComp", "ForegroundAVG"},
          {{0, 4, 1}, {suite::kEmptyCell, 2, 3}},
          {{"Raw", "ForegroundAVG", "AVG_ConnectComp"}, {"", "ForegroundCodeBook", "CodeBook_ConnectComp"}}};
}

// Two pictures per window, of the size the layout shows a frame at.
std::vector<std::vector<cv::Mat>> picturesFor(const Program& program, cv::Size frame) {
  std::vector<suite::LayoutWindow> windows;
  for (const std::string& title : program.titles) windows.push_back({frame, title});
  const suite::WindowLayout layout = program.table.empty()
                                         ? suite::layoutWindows(windows, suite::usableScreenArea())
                                         : suite::layoutTable(windows, program.table, suite::usableScreenArea());
  std::vector<std::vector<cv::Mat>> pictures(2);
  cv::RNG rng(7);
  for (size_t i = 0; i < program.titles.size(); ++i) {
    const cv::Size shown = layout.windows[i].picture;
    for (int set = 0; set < 2; ++set) {
      cv::Mat picture(shown, i == 0 ? CV_8UC3 : CV_8UC1);
      rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
      pictures[static_cast<size_t>(set)].push_back(picture);
    }
  }
  return pictures;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc < 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: keywait-ceiling WIDTHxHEIGHT {workbench|tracker} [FRAMES]\n");
    return 2;
  }
  const int frames = argc > 3 ? std::atoi(argv[3]) : 300;
  const Program program = programNamed(argv[2]);
  suite::HighGuiScreen screen;
  if (!program.titleTable.empty()) screen.setWindowTable(program.titleTable);
  for (const std::string& title : program.titles) screen.createWindow(title, suite::kWindowAutoSize);
  const std::vector<std::vector<cv::Mat>> pictures = picturesFor(program, cv::Size(width, height));
  std::chrono::steady_clock::time_point start;
  for (int pass = 0; pass < kWarmUp + frames; ++pass) {
    if (pass == kWarmUp) start = std::chrono::steady_clock::now();
    const std::vector<cv::Mat>& set = pictures[static_cast<size_t>(pass % 2)];
    for (size_t i = 0; i < program.titles.size(); ++i) screen.showImage(program.titles[i], set[i]);
    screen.waitKey(kKeyWaitMs);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("ceiling: %.1f fps\n", frames / seconds);
  return 0;
}
