// The shared file writer: a whole file or none. Failures (a file-size limit,
// a denied or missing folder, a folder in the target's place, a picture type
// no encoder knows) leave the old target as it was and no temporary file
// behind; standard output's failures are seen before a program claims
// success.

#include "suite/output_file.hpp"

#include "testkit/in_child.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the whole-file writers, the pending file and the check on finished output against real
// folders, limits and streams. Most failures are rows of a table: a row prepares a folder or
// stream, performs the write and names the exact reason expected, and one parameterised test runs
// them all. Results travel as text, with an empty string for success. Changes that would harm
// later tests, such as a size limit, a dropped user id or an ignored signal, are made through
// testkit::inChild. The failure test compares the folder's names and the target's content before
// and after the write.
void writePlain(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sorted because a directory iterator gives names in no fixed order, while the tests compare whole
// lists. Folders are listed by name but not entered.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file-size limit of `bytes`, with SIGXFSZ ignored as the programs do.
void limitFileSize(rlim_t bytes) {
  // By default this signal ends the process. Once it is ignored, the write past the limit fails
  // with EFBIG, whose text is "File too large".
  std::signal(SIGXFSZ, SIG_IGN);
  // Soft and hard limit are both lowered, so an unprivileged process cannot raise them again; call
  // this where the process is about to end.
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Takes away root's power over file permissions, so that a folder without
// write permission refuses the writer as it would refuse a user.
void becomeNobody() {
  // The group goes first, since after setuid the process no longer has the right to change it. A
  // process that is not root is left alone, as permissions already bind it.
  if (geteuid() == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
  }
}

// Turns "no reason", which means success, into an empty string, so that one text comparison covers
// success and failure.
std::string reasonOrEmpty(const std::optional<std::string>& reason) { return reason ? *reason : ""; }

// cv::Mat takes rows before columns, hence the swapped order. Random pixels hardly compress: 200 x
// 200 x 3 is 120000 bytes, so even a PNG of them goes well past a limit of 4096.
cv::Mat noise(int width, int height) {
  cv::Mat picture(height, width, CV_8UC3);
  cv::randu(picture, 0, 256);
  return picture;
}

TEST(WriteFileAtomically, WritesAndReplacesLeavingOnlyTheTarget) {
  const testkit::TempDir dir;
  const std::string target = dir.file("out.txt");
  // The writer returns an optional reason, so false means that the write succeeded.
  EXPECT_FALSE(suite::writeFileAtomically(target, "first"));
  EXPECT_EQ(testkit::fileText(target), "first");
  EXPECT_FALSE(suite::writeFileAtomically(target, "second, longer"));
  EXPECT_EQ(testkit::fileText(target), "second, longer");
  EXPECT_FALSE(suite::writeFileAtomically(dir.file("empty"), ""));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"empty", "out.txt"}));
  // The mask can be read through umask only by setting it, so it is put back at once; files made
  // in between would get too wide a mode.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  // The file must have the mode of any newly created file: with a mask of 022, 0666 becomes 0644.
  // A temporary file left with mkstemp's 0600 would fail here.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// One row of the failure table. The test calls setUp first and hands the path it returns to write.
struct FailedWrite {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Prepares the folder; returns the target to write to.
  std::function<std::string(const testkit::TempDir&)> setUp;
  // Runs the write where the fault holds; returns its reason.
  std::function<std::string(const std::string& target)> write;
  // Compared in full, not as a part of the message.
  const char* reason;
};

// 65536 bytes, sixteen times the 4096 that the size-limit row allows. The other rows that use it
// fail whatever the length.
std::string bigWrite(const std::string& target) {
  return reasonOrEmpty(suite::writeFileAtomically(target, std::string(64 * 1024, 'x')));
}

// Built at the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<FailedWrite>& failedWrites() {
  static const std::vector<FailedWrite> cases = {
      {"PastAFileSizeLimit", [](const testkit::TempDir& d) { return d.file("out.txt"); },
       [](const std::string& t) {
         return testkit::inChild([&] {
           limitFileSize(4096);
           return bigWrite(t);
         });
       },
       "File too large"},
      {"PictureBeyondAFileSizeLimit", [](const testkit::TempDir& d) { return d.file("out.png"); },
       [](const std::string& t) {
         return testkit::inChild([&] {
           limitFileSize(4096);
           return reasonOrEmpty(suite::writePictureAtomically(t, noise(200, 200)));
         });
       },
       "File too large"},
      {"InADeniedFolder",
       [](const testkit::TempDir& d) {
         fs::create_directory(d.file("locked"));
         // Written before the folder loses its write permission; afterwards an ordinary user could
         // not create it. It gives the test an old content to compare.
         writePlain(d.file("locked/out.txt"), "old");
         chmod(d.file("locked").c_str(), 0555);
         // The other user must be able to pass through the outer folder. Otherwise the refusal
         // would come from there and not from the locked folder.
         chmod(d.path().c_str(), 0755);
         return d.file("locked/out.txt");
       },
       [](const std::string& t) {
         return testkit::inChild([&] {
           // Dropping root cannot be undone, so it happens in the child; the test itself keeps the
           // rights it needs to look into the folder and restore it.
           becomeNobody();
           return bigWrite(t);
         });
       },
       "Permission denied"},
      {"PictureInADeniedFolder",
       [](const testkit::TempDir& d) {
         fs::create_directory(d.file("locked"));
         chmod(d.file("locked").c_str(), 0555);
         chmod(d.path().c_str(), 0755);
         return d.file("locked/out.png");
       },
       [](const std::string& t) {
         return testkit::inChild([&] {
           becomeNobody();
           return reasonOrEmpty(suite::writePictureAtomically(t, noise(8, 8)));
         });
       },
       "Permission denied"},
      {"InAMissingFolder", [](const testkit::TempDir& d) { return d.file("none/out.txt"); }, bigWrite,
       "No such file or directory"},
      {"OntoAFolder",
       [](const testkit::TempDir& d) {
         // A folder bearing the target's own name: it exists before the write and must still be
         // there afterwards.
         fs::create_directory(d.file("out.txt"));
         return d.file("out.txt");
       },
       bigWrite, "Is a directory"},
      {"PictureOfUnknownType", [](const testkit::TempDir& d) { return d.file("out.xyz"); },
       [](const std::string& t) { return reasonOrEmpty(suite::writePictureAtomically(t, noise(8, 8))); },
       "cannot write a picture of type .xyz"},
      {"PictureWithoutType", [](const testkit::TempDir& d) { return d.file("out"); },
       [](const std::string& t) { return reasonOrEmpty(suite::writePictureAtomically(t, noise(8, 8))); },
       "no picture type in the file name"},
  };
  return cases;
}

// Found by GoogleTest through the argument's type; without it a failing row would be printed as
// raw bytes.
void PrintTo(const FailedWrite& c, std::ostream* os) { *os << c.name; }

class FailedWriteTest : public ::testing::TestWithParam<FailedWrite> {};

TEST_P(FailedWriteTest, NamesTheReasonAndLeavesNothingNew) {
  const FailedWrite& c = GetParam();
  const testkit::TempDir dir;
  const std::string target = c.setUp(dir);
  // Not always the temporary folder itself: it is "locked" in the denied rows and the absent
  // "none" in the missing one.
  const fs::path folder = fs::path(target).parent_path();
  const bool hadTarget = fs::exists(target);
  // The target may be a folder, which has no text to read, so content is compared for regular
  // files alone.
  const std::string before = hadTarget && fs::is_regular_file(target) ? testkit::fileText(target) : "";
  // Listing an absent folder would throw, hence the empty list for that row.
  const std::vector<std::string> namesBefore = fs::exists(folder) ? namesIn(folder) : std::vector<std::string>{};

  EXPECT_EQ(c.write(target), c.reason);

  EXPECT_EQ(fs::exists(target), hadTarget);
  if (hadTarget && fs::is_regular_file(target)) {
    EXPECT_EQ(testkit::fileText(target), before);
  }
  if (fs::exists(folder)) {
    EXPECT_EQ(namesIn(folder), namesBefore);
  }
  // Without write permission on the folder an ordinary user could not delete what is in it. In the
  // missing-folder row this call fails and changes nothing.
  chmod(folder.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWriteTest, ::testing::ValuesIn(failedWrites()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WritePictureAtomically, PicturesReadBackByTheirExtension) {
  const testkit::TempDir dir;
  const cv::Mat picture = noise(33, 17);
  // These three formats are lossless, so the largest difference of any channel must be exactly 0.
  for (const char* name : {"a.png", "a.bmp", "a.ppm"}) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(suite::writePictureAtomically(dir.file(name), picture));
    const cv::Mat back = cv::imread(dir.file(name), cv::IMREAD_COLOR);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(cv::norm(back, picture, cv::NORM_INF), 0);
  }
  // JPEG changes pixel values, so only the size is compared. The parameters are pairs of key and
  // value.
  ASSERT_FALSE(suite::writePictureAtomically(dir.file("a.jpg"), picture, {cv::IMWRITE_JPEG_QUALITY, 90}));
  EXPECT_EQ(cv::imread(dir.file("a.jpg")).size(), picture.size());
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.bmp", "a.jpg", "a.png", "a.ppm"}));
}

TEST(PendingFile, AWriterByNameChoosesTheTargetsContainer) {
  const testkit::TempDir dir;
  // OpenCV can take a percent pattern in a name for a numbered series of pictures, so the
  // temporary name must not carry it over.
  const std::string target = dir.file("clip%d.avi");
  {
    suite::PendingFile pending(target);
    ASSERT_FALSE(pending.failure());
    // Writers that are given a name choose the container by its extension, so the temporary name
    // has to keep it.
    EXPECT_EQ(fs::path(pending.path()).extension(), ".avi");
    // A rename replaces the target in one step only within one file system; staying in the
    // target's folder ensures that.
    EXPECT_EQ(fs::path(pending.path()).parent_path(), fs::path(dir.path()));
    // The search starts behind the folder's part, so a percent sign in the temporary folder's own
    // path does not count.
    EXPECT_EQ(pending.path().find('%', dir.path().size()), std::string::npos);
    cv::VideoWriter writer(pending.path(), cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 25, cv::Size(16, 16));
    ASSERT_TRUE(writer.isOpened());
    for (int i = 0; i < 3; ++i) writer.write(noise(16, 16));
    // Release completes the container on disk, so it must come before the commit.
    writer.release();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(pending.commit());
    EXPECT_TRUE(pending.commit());  // once only
  }
  cv::VideoCapture back(target);
  EXPECT_EQ(back.get(cv::CAP_PROP_FRAME_COUNT), 3);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"clip%d.avi"}));
}

TEST(PendingFile, UncommittedOrFailedLeavesNothing) {
  const testkit::TempDir dir;
  writePlain(dir.file("kept.avi"), "old");
  {
    suite::PendingFile dropped(dir.file("kept.avi"));
    ASSERT_FALSE(dropped.failure());
    writePlain(dropped.path(), "new");
    // Both objects end with this block, yet one temporary file exists: moving must hand it over,
    // not delete it. The missing commit then leaves "old" in the target.
    suite::PendingFile moved(std::move(dropped));
    EXPECT_TRUE(fs::exists(moved.path()));
  }
  {
    fs::create_directory(dir.file("folder.avi"));
    suite::PendingFile ontoFolder(dir.file("folder.avi"));
    // A folder in the target's place is reported by the commit, whereas a missing folder already
    // shows in failure() after construction.
    EXPECT_EQ(reasonOrEmpty(ontoFolder.commit()), "Is a directory");
  }
  const suite::PendingFile missing(dir.file("none/x.avi"));
  EXPECT_EQ(reasonOrEmpty(missing.failure()), "No such file or directory");
  EXPECT_EQ(testkit::fileText(dir.file("kept.avi")), "old");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder.avi", "kept.avi"}));
}

// One way for a stream to fail, run with a small and a large amount of bytes.
struct StreamCase {
  const char* name;
  // Writes `bytes` bytes to a stream that fails in its own way; the
  // reason finishOutput gives.
  std::function<std::string(std::size_t bytes)> run;
  const char* reason;
};

// Takes over the stream and closes it, so callers must not use it again. The result of fwrite is
// not looked at: finishOutput has to notice an error from that earlier write as well as one from
// the flush.
std::string throughFinish(std::FILE* stream, std::size_t bytes) {
  const std::string text(bytes, 'r');
  std::fwrite(text.data(), 1, text.size(), stream);
  const std::string reason = reasonOrEmpty(suite::finishOutput(stream));
  std::fclose(stream);
  return reason;
}

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class FinishOutputTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(FinishOutputTest, SeesEveryLostWrite) {
  // Within the stream's buffer (lost at the flush) and past it (lost at an
  // earlier write).
  for (const std::size_t bytes : {std::size_t{10}, std::size_t{200000}}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(GetParam().run(bytes), GetParam().reason);
  }
}

const StreamCase streamCases[] = {
    {"RegularFile",
     [](std::size_t bytes) {
       // Lives until the lambda returns, so the folder outlasts the stream, which throughFinish
       // closes.
       const testkit::TempDir dir;
       return throughFinish(std::fopen(dir.file("out").c_str(), "w"), bytes);
     },
     ""},
    {"FullDevice", [](std::size_t bytes) { return throughFinish(std::fopen("/dev/full", "w"), bytes); },
     "No space left on device"},
    {"ReaderGone",
     [](std::size_t bytes) {
       return testkit::inChild([&] {
         // The default action would end the child at the first write; ignored, the write fails
         // with EPIPE instead.
         std::signal(SIGPIPE, SIG_IGN);
         int ends[2];
         // Spelled as a std::string because both returns of the lambda must have the same type.
         if (pipe(ends) != 0) return std::string("pipe failed");
         // With the reading end closed before the first write, nothing can be accepted by the
         // pipe.
         close(ends[0]);
         return throughFinish(fdopen(ends[1], "w"), bytes);
       });
     },
     "Broken pipe"},
    {"ClosedDescriptor",
     [](std::size_t bytes) {
       return testkit::inChild([&] {
         // A duplicate is used, so the child's own standard output stays open.
         std::FILE* stream = fdopen(dup(STDOUT_FILENO), "w");
         // Closes the descriptor underneath the stream, which still believes it is open; the
         // failure appears when the buffer is written out.
         close(fileno(stream));
         return throughFinish(stream, bytes);
       });
     },
     "Bad file descriptor"},
};

INSTANTIATE_TEST_SUITE_P(Streams, FinishOutputTest, ::testing::ValuesIn(streamCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
