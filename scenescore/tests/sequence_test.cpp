// A sequence's files when they are not what they should be: each problem is
// named as it is (not a regular file, permission denied, a gap, two picture
// types, a link to nothing, a header claiming more than can be decoded), at
// once, without blocking on a named pipe or reading a huge file.

#include "scenescore/sequence.hpp"

#include "clipgen/clipgen.hpp"
#include "testkit/in_child.hpp"
#include "testkit/pictures.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What opening the sequence and reading frame and truth 33 says: the
// BadInput's message with the sequence's folder cut off the front, or "".
std::string problemOf(const std::string& dir) {
  try {
    const scenescore::Sequence sequence(dir);
    sequence.readFrame(33);
    sequence.readTruth(33);
    return "";
  } catch (const scenescore::BadInput& e) {
    const std::string message = e.what();
    return message.compare(0, dir.size(), dir) == 0 ? message.substr(dir.size()) : message;
  }
}

// problemOf in a child that has given up root's power over permissions
// (when the test runs as root), so that a folder or file without read
// permission is as unreadable as it is for a user.
std::string problemAsUser(const std::string& dir) {
  return testkit::inChild([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    return problemOf(dir);
  });
}

void replaceWithFolder(const std::string& path) {
  fs::remove(path);
  fs::create_directory(path);
}

void replaceWithPipe(const std::string& path) {
  fs::remove(path);
  mkfifo(path.c_str(), 0600);
}

struct SequenceCase {
  const char* name;
  std::function<void(const std::string& dir)> damage;
  const char* message;  // after the sequence's folder
  bool asUser = false;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

const SequenceCase kCases[] = {
    {"Intact", [](const std::string&) {}, ""},
    {"TruthIsAFolder", [](const std::string& d) { replaceWithFolder(d + "/groundtruth/gt000033.png"); },
     "/groundtruth/gt000033.png: not a regular file"},
    {"TruthIsAPipe", [](const std::string& d) { replaceWithPipe(d + "/groundtruth/gt000033.png"); },
     "/groundtruth/gt000033.png: not a regular file"},
    {"TruthIsADevice",
     [](const std::string& d) {
       fs::remove(d + "/groundtruth/gt000033.png");
       fs::create_symlink("/dev/zero", d + "/groundtruth/gt000033.png");
     },
     "/groundtruth/gt000033.png: not a regular file"},
    {"RoiIsAFolder", [](const std::string& d) { fs::create_directory(d + "/ROI.bmp"); },
     "/ROI.bmp: not a regular file"},
    {"RoiIsAPipe", [](const std::string& d) { mkfifo((d + "/ROI.bmp").c_str(), 0600); },
     "/ROI.bmp: not a regular file"},
    {"RoiLinkToNothing", [](const std::string& d) { fs::create_symlink("gone.bmp", d + "/ROI.bmp"); },
     "/ROI.bmp: a link to nothing (gone.bmp)"},
    {"RangeFileIsAPipe", [](const std::string& d) { replaceWithPipe(d + "/temporalROI.txt"); },
     "/temporalROI.txt: cannot be read (not a regular file)"},
    {"RangeFileHugeAndSparse",
     [](const std::string& d) { fs::resize_file(d + "/temporalROI.txt", 2ull << 30); },
     "/temporalROI.txt: malformed, expected two frame numbers (first and last counted frame)"},
    {"GapInTheInput", [](const std::string& d) { fs::remove(d + "/input/in000032.png"); },
     "/input/in000032.png: missing, a gap after frame 31 of the sequence"},
    {"StrayJpegBesidePngs",
     [](const std::string& d) { testkit::writePicture(d + "/input/in000001.jpg", cv::Mat::zeros(24, 32, CV_8UC3)); },
     "/input: pictures of two types, in000001.jpg and in000001.png; a sequence is all .jpg or all .png"},
    {"FrameClaimingMore",
     [](const std::string& d) { testkit::writePictureClaiming(d + "/input/in000033.png", cv::Size(30000, 30000)); },
     "/input/in000033.png: cannot be read as a picture (its header claims 30000 x 30000 pixels, more than its "},
    {"TruthClaimingMore",
     [](const std::string& d) {
       testkit::writePictureClaiming(d + "/groundtruth/gt000033.png", cv::Size(30000, 30000));
     },
     "/groundtruth/gt000033.png: cannot be read as a picture (its header claims 30000 x 30000 pixels, more than "},
    {"RoiClaimingMore",
     [](const std::string& d) { testkit::writePictureClaiming(d + "/ROI.bmp", cv::Size(30000, 30000)); },
     "/ROI.bmp: cannot be read as a picture (its header claims 30000 x 30000 pixels, more than its "},
    {"IntactForAUser", [](const std::string&) {}, "", true},
    {"SequenceFolderUnreadable", [](const std::string& d) { chmod(d.c_str(), 0); }, ": permission denied", true},
    {"TruthFolderUnreadable", [](const std::string& d) { chmod((d + "/groundtruth").c_str(), 0); },
     "/groundtruth: permission denied", true},
    {"InputFolderUnreadable", [](const std::string& d) { chmod((d + "/input").c_str(), 0); },
     "/input: permission denied", true},
    {"TruthUnreadable", [](const std::string& d) { chmod((d + "/groundtruth/gt000033.png").c_str(), 0); },
     "/groundtruth/gt000033.png: permission denied", true},
    {"RangeFileUnreadable", [](const std::string& d) { chmod((d + "/temporalROI.txt").c_str(), 0); },
     "/temporalROI.txt: cannot be read (permission denied)", true},
};

class SequenceProblems : public ::testing::TestWithParam<SequenceCase> {
 protected:
  static void SetUpTestSuite() {
    source_ = new testkit::TempDir;
    clipgen::ClipSettings settings;
    settings.width = 32;
    settings.height = 24;
    settings.frames = 34;
    settings.seed = 5;
    std::string error;
    ASSERT_TRUE(clipgen::writeSequence(source_->file("seq"), settings, error)) << error;
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  static testkit::TempDir* source_;
};

testkit::TempDir* SequenceProblems::source_ = nullptr;

TEST_P(SequenceProblems, NamesWhatIsWrong) {
  const testkit::TempDir dir;
  chmod(dir.path().c_str(), 0755);  // the child that is no longer root must reach the copy
  const std::string seq = dir.file("seq");
  fs::copy(source_->file("seq"), seq, fs::copy_options::recursive);
  GetParam().damage(seq);
  const std::string problem = GetParam().asUser ? problemAsUser(seq) : problemOf(seq);
  EXPECT_EQ(problem.substr(0, std::string(GetParam().message).size()), GetParam().message) << problem;
  if (*GetParam().message == '\0') {
    EXPECT_EQ(problem, "");
  }
  chmod(seq.c_str(), 0755);
  for (const char* sub : {"/input", "/groundtruth"}) chmod((seq + sub).c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Files, SequenceProblems, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
