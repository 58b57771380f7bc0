// huepatch on a test picture that passes the reader's size check but needs
// more memory for its conversions and projection than the process has left
// under an address-space limit: the program's own line for that picture
// and its failure status, not the library's "Insufficient memory".

#include "huepatch/hue_patch.hpp"

#include "testkit/in_child.hpp"
#include "testkit/scripted_screen.hpp"
#include "testkit/temp_dir.hpp"

#include "suite/console.hpp"

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SUITE_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#ifndef SUITE_UNDER_ADDRESS_SANITIZER
// Address space this process uses now, in bytes.
std::uint64_t addressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}
#endif

TEST(HuePatchUnderAMemoryLimit, TellsTheTestPictureAsUnreadable) {
#ifdef SUITE_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer's shadow memory does not run under an address-space limit";
#else
  const testkit::TempDir dir;
  const std::string model = dir.file("model.png"), test = dir.file("big.png");
  cv::imwrite(model, cv::Mat(64, 64, CV_8UC3, cv::Scalar(10, 200, 30)));
  // 8000 x 8000 of one colour: a small file, 192 MB decoded, and about four
  // times that for the conversions, planes and projection.
  cv::imwrite(test, cv::Mat(8000, 8000, CV_8UC3, cv::Scalar(30, 120, 200)), {cv::IMWRITE_PNG_COMPRESSION, 9});
  const std::string expected = "Patch = 0, type = 0\nError on reading image 2: " + test + "\n";
  // Room for the decoded picture and the reader's check, not for the rest.
  for (const std::uint64_t spare : {300ull << 20, 400ull << 20, 500ull << 20}) {
    SCOPED_TRACE(spare >> 20);
    const std::string outcome = testkit::inChild([&] {
      // The library's threads each reserve address space when they start;
      // on one thread only the pictures' memory runs out.
      cv::setNumThreads(0);
      const rlim_t limit = addressSpaceInUse() + spare;
      const rlimit cap{limit, limit};
      if (setrlimit(RLIMIT_AS, &cap) != 0) return std::string("setrlimit failed");
      testkit::ScriptedScreen screen({'q'});
      suite::RecordingConsole console;
      const int status = huepatch::runHuePatch({model, test}, screen, console);
      return std::to_string(status) + " " + console.text();
    });
    EXPECT_EQ(outcome, "-1 " + expected);
  }
#endif
}

}  // namespace
