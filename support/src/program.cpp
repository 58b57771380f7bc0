#include "suite/program.hpp"

#include "suite/library_threads.hpp"
#include "suite/output_file.hpp"
#include "suite/screen.hpp"

#include <cstdio>
#include <exception>
#include <new>

namespace suite {

int runGuarded(const std::function<int()>& driver, const NoDisplayExit& noDisplay) {
  quietToolkitNotes();
  // The library's parallel loops on the quiet thread pool (library_threads.hpp).
  useQuietLibraryThreads();
  const int status = runGuarded([&] {
    try {
      return driver();
    } catch (const NoDisplayError& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s: cannot open a window: %s\n", noDisplay.program, e.what());
      return noDisplay.status;
    } catch (const std::exception& e) {
      // A driver that knows which input needed the memory says so itself;
      // this is the last word, in the program's name, not the library's.
      if (!isOutOfMemory(e)) throw;
      std::fflush(stdout);
      std::fprintf(stderr, "%s: not enough memory to go on\n", noDisplay.program);
      return noDisplay.status;
    }
  });
  if (const auto problem = finishOutput(stdout)) {
    std::fprintf(stderr, "%s: standard output: %s\n", noDisplay.program, problem->c_str());
    return noDisplay.status;
  }
  return status;
}

bool frameKeepsSize(const cv::Mat& frame, cv::Size firstSize, Console& console) {
  if (frame.size() == firstSize) return true;
  console.print("Frame size changed from %dx%d to %dx%d; stopping\n", firstSize.width, firstSize.height, frame.cols,
                frame.rows);
  return false;
}

}  // namespace suite
