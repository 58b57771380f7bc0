// The shared picture reader on the files a user can hand a picture tool:
// pictures of every depth and channel count come back as 8-bit colour;
// everything else comes back empty, at once, and without a word on
// standard error.

#include "suite/picture_file.hpp"

#include "testkit/captured_stderr.hpp"
#include "testkit/images.hpp"
#include "testkit/temp_dir.hpp"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks that the picture reader turns real pictures into 8-bit colour and gives an empty picture
// for anything it cannot or should not decode. A shared fixture writes a small PNG and JPEG and a
// shortened copy of each into a temporary folder; derived fixtures add a table parameter and, for
// unreadable input, pipes, sockets, folders and false headers. Standard error is captured around
// some reads to prove that the decoders stay quiet. The last tests cover the size a header claims,
// the memory a picture needs and the effect of an address-space limit.
void writeBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first part of a picture file, as one cut off in transfer.
void writeCut(const std::string& from, const std::string& to, double fraction) {
  // Keeps the leading bytes, rounded down: 1001 bytes at 0.5 leave 500. The fraction must lie
  // between 0 and 1, as a larger one would pad the file with zero bytes.
  std::ifstream in(from, std::ios::binary);
  // The extra parentheses keep this from being parsed as the declaration of a function.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * fraction));
  writeBytes(to, bytes);
}

// Each test gets a fresh folder with these four files, so tests may add names freely.
class PictureFile : public ::testing::Test {
 protected:
  void SetUp() override {
    colour = testkit::colourfulPicture(cv::Size(40, 30), 2);
    testkit::writePicture(dir.file("colour.png"), colour);
    testkit::writePicture(dir.file("colour.jpg"), colour);
    writeCut(dir.file("colour.png"), dir.file("cut.png"), 0.5);
    // The cut must fall behind the JPEG's headers, because a later test expects the full size from
    // this file.
    writeCut(dir.file("colour.jpg"), dir.file("cut.jpg"), 0.6);
  }

  testkit::TempDir dir;
  cv::Mat colour;
};

// ---- pictures

struct PictureCase {
  const char* name;
  // An OpenCV type code, which combines depth and channel count; CV_16UC3 is three channels of 16
  // bits.
  int type;  // what the file holds
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// Takes the fixture's files from one base and GetParam from the other; the parameter interface is
// used because PictureFile is already a test class.
class PictureFileKinds : public PictureFile, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureFileKinds, ComesBackAsEightBitColour) {
  const int type = GetParam().type;
  // Shares its pixels with colour at first. Each conversion below changes the type, so OpenCV
  // allocates a new buffer and colour keeps its content.
  cv::Mat stored = colour;
  if (CV_MAT_CN(type) == 1) cv::cvtColor(colour, stored, cv::COLOR_BGR2GRAY);
  if (CV_MAT_CN(type) == 4) cv::cvtColor(colour, stored, cv::COLOR_BGR2BGRA);
  // 257 spreads 0 to 255 over the whole 16-bit range: 255 becomes 65535, and 200 becomes 51400,
  // whose high byte is 200 again.
  if (CV_MAT_DEPTH(type) == CV_16U) stored.convertTo(stored, CV_16U, 257);
  // Guards the table: a row with a depth or channel count that the steps above do not produce
  // stops here.
  ASSERT_EQ(stored.type(), type);
  testkit::writePicture(dir.file("stored.png"), stored);
  const cv::Mat read = suite::readColourPicture(dir.file("stored.png"));
  // Compared with the library's own colour reading, not with colour, because a grey file can no
  // longer give the original colours back.
  EXPECT_TRUE(testkit::sameImage(cv::imread(dir.file("stored.png"), cv::IMREAD_COLOR), read));
  EXPECT_EQ(read.type(), CV_8UC3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureFileKinds,
                         ::testing::Values(PictureCase{"Colour", CV_8UC3}, PictureCase{"Grey", CV_8UC1},
                                           PictureCase{"SixteenBitGrey", CV_16UC1},
                                           PictureCase{"SixteenBitColour", CV_16UC3},
                                           PictureCase{"WithAlpha", CV_8UC4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureFile, ReadsTheSamePictureAsTheLibrary) {
  EXPECT_TRUE(testkit::sameImage(colour, suite::readColourPicture(dir.file("colour.png"))));
  // JPEG is lossy, so the expected picture is the library's decoding of the same file.
  EXPECT_TRUE(testkit::sameImage(cv::imread(dir.file("colour.jpg")), suite::readColourPicture(dir.file("colour.jpg"))));
}

TEST_F(PictureFile, SymbolicLinkToAPictureIsRead) {
  fs::create_symlink(dir.file("colour.png"), dir.file("link.png"));
  // The link itself is not a regular file; the check has to follow it to the picture.
  EXPECT_TRUE(suite::isRegularFile(dir.file("link.png")));
  EXPECT_TRUE(testkit::sameImage(colour, suite::readColourPicture(dir.file("link.png"))));
}

// ---- what is not a picture

// Named pipe, folder, socket, device, and files the decoders give up on or
// throw on.
struct UnreadableCase {
  const char* name;
  const char* file;  // in the test's folder, or an absolute path
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class PictureFileUnreadable : public PictureFile, public ::testing::WithParamInterface<UnreadableCase> {
 protected:
  void SetUp() override {
    // The base must run first, since it writes cut.png, which one of the rows reads.
    PictureFile::SetUp();
    std::ofstream(dir.file("empty.png")).close();
    std::ofstream(dir.file("text.png")) << "not a picture\n";
    testkit::writeOversizedPng(dir.file("huge.png"));
    for (const char* name : {"claims.png", "claims.jpg", "claims.bmp"}) {
      // 30000 x 30000 is 900 million pixels, or 2.7 billion bytes at three per pixel, which a
      // decoder that believed the header would try to allocate.
      testkit::writePictureClaiming(dir.file(name), cv::Size(30000, 30000));
    }
    fs::create_directory(dir.file("folder.png"));
    fs::create_directory_symlink(dir.file("folder.png"), dir.file("folder-link.png"));
    ASSERT_EQ(mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    // Zeroed because std::string::copy adds no terminator; the byte after the path must already be
    // 0.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.file("socket.png");
    // Strictly less, to leave room for that terminating byte; a long temporary path fails here
    // instead of being cut short.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The name made by bind stays in the folder after the close, so the reader still meets a
    // socket.
    close(fd);
  }

  // Leaves an absolute path and the empty path as they are and puts other names into the test's
  // folder: "/dev/zero" is unchanged, "cut.png" is not. Reading file[0] of an empty string is
  // defined and gives a null character.
  std::string path() const {
    const std::string file = GetParam().file;
    return file[0] == '/' || file.empty() ? file : dir.file(file);
  }
};

TEST_P(PictureFileUnreadable, IsEmptyAndStandardErrorStaysQuiet) {
  testkit::CapturedStderr captured(dir.file("stderr.txt"));
  // A pipe with no writer must not be opened: the read would block here.
  const cv::Mat read = suite::readColourPicture(path());
  // Proves that standard error was put back: if the reader left it redirected, this line would be
  // missing from the captured text.
  std::fputs("after the read\n", stderr);
  EXPECT_TRUE(read.empty());
  // Nothing of the decoders', and standard error works again afterwards.
  EXPECT_EQ(captured.text(), "after the read\n");
}

// The device row matters for time as well: /dev/zero has no end, so reading it to the end would
// never finish.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureFileUnreadable,
    ::testing::Values(UnreadableCase{"Missing", "missing.png"}, UnreadableCase{"EmptyPath", ""},
                      UnreadableCase{"Empty", "empty.png"}, UnreadableCase{"Text", "text.png"},
                      UnreadableCase{"CutPng", "cut.png"}, UnreadableCase{"OversizedHeader", "huge.png"},
                      UnreadableCase{"PngClaimingMore", "claims.png"},
                      UnreadableCase{"JpegClaimingMore", "claims.jpg"},
                      UnreadableCase{"BmpClaimingMore", "claims.bmp"},
                      UnreadableCase{"Folder", "folder.png"}, UnreadableCase{"LinkToFolder", "folder-link.png"},
                      UnreadableCase{"PipeWithoutWriter", "pipe.png"}, UnreadableCase{"Socket", "socket.png"},
                      UnreadableCase{"Device", "/dev/zero"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureFile, CutJpegIsReadWithoutTheDecodersWarning) {
  testkit::CapturedStderr captured(dir.file("stderr.txt"));
  const cv::Mat read = suite::readColourPicture(dir.file("cut.jpg"));
  // Read before the size is checked, so the text holds just what the reader let through.
  EXPECT_EQ(captured.text(), "");
  // libjpeg fills in what is missing: a picture of the full size.
  EXPECT_EQ(read.size(), colour.size());
}

TEST_F(PictureFile, IsRegularFileLooksAtTheTypeOnly) {
  // No writer is attached, so a check that opened the pipe for reading would block.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  EXPECT_TRUE(suite::isRegularFile(dir.file("colour.png")));
  EXPECT_FALSE(suite::isRegularFile(dir.file("pipe")));
  EXPECT_FALSE(suite::isRegularFile(dir.path()));
  EXPECT_FALSE(suite::isRegularFile(dir.file("missing")));
  EXPECT_FALSE(suite::isRegularFile("/dev/null"));
  EXPECT_FALSE(suite::isRegularFile(""));
}

// ---- sizes claimed before decoding

TEST_F(PictureFile, HeadersTellTheSizeWithoutDecoding) {
  // Width and height differ, so a header parser that swaps them is caught.
  const cv::Mat picture = testkit::colourfulPicture(cv::Size(37, 21), 4);
  for (const char* name : {"a.png", "a.jpg", "a.bmp", "a.ppm"}) {
    SCOPED_TRACE(name);
    testkit::writePicture(dir.file(name), picture);
    EXPECT_EQ(suite::claimedPictureSize(dir.file(name)), cv::Size(37, 21));
    // The function returns an optional reason for refusing; false means the picture may be
    // decoded.
    EXPECT_FALSE(suite::pictureTooLargeToDecode(dir.file(name)));
  }
  for (const char* name : {"b.png", "b.jpg", "b.bmp"}) {
    SCOPED_TRACE(name);
    testkit::writePictureClaiming(dir.file(name), cv::Size(30000, 20000));
    EXPECT_EQ(suite::claimedPictureSize(dir.file(name)), cv::Size(30000, 20000));
    // value_or turns a missing reason into an empty string, so the search fails as an ordinary
    // expectation. Only this part of the message is fixed by the test.
    EXPECT_NE(suite::pictureTooLargeToDecode(dir.file(name)).value_or("").find("its header claims 30000 x 20000"),
              std::string::npos);
  }
  std::ofstream(dir.file("text.png")) << "not a picture\n";
  // No size is the answer for a file that is not a picture, for a missing one and for a folder.
  EXPECT_FALSE(suite::claimedPictureSize(dir.file("text.png")));
  EXPECT_FALSE(suite::claimedPictureSize(dir.file("missing.png")));
  EXPECT_FALSE(suite::claimedPictureSize(dir.path()));
}

// A real picture is refused only when its decoded size does not fit.
TEST_F(PictureFile, LargePictureIsReadWhenItFitsAndRefusedWhenNot) {
  const cv::Mat large = testkit::colourfulPicture(cv::Size(3000, 2000), 5);
  testkit::writePicture(dir.file("large.png"), large);
  const std::string path = dir.file("large.png");
  // Four bytes are reckoned per pixel: 3000 x 2000 x 4 is 24000000. Exactly that much is enough,
  // and one byte less is refused.
  EXPECT_FALSE(suite::pictureTooLargeToDecode(path, 3000ull * 2000 * 4));
  EXPECT_EQ(suite::pictureTooLargeToDecode(path, 3000ull * 2000 * 4 - 1),
            "its 3000 x 2000 pixels would not fit in the memory available");
  EXPECT_TRUE(testkit::sameImage(large, suite::readColourPicture(path)));
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with its own macro, while Clang answers through __has_feature. That
// query has its own nested #if because a preprocessor without it could not parse the call.
#define SUITE_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

TEST_F(PictureFile, AvailableMemoryHonoursTheAddressSpaceLimit) {
#ifdef SUITE_UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer's shadow memory does not run under an address-space limit";
#else
  const cv::Mat large = testkit::colourfulPicture(cv::Size(3000, 2000), 5);
  testkit::writePicture(dir.file("large.png"), large);
  // Checked before the limit exists, to show that the refusal in the child comes from the limit
  // and not from a machine short of memory.
  EXPECT_GT(suite::availableMemory(), 3000ull * 2000 * 4);
  // The limit is set in a child, so the remaining tests keep their full address space.
  const pid_t child = fork();
  if (child == 0) {
    // Room for 8 MB more than the process has now: the 24 MB picture no
    // longer fits, and reading it is refused rather than attempted.
    std::ifstream status("/proc/self/status");
    std::string line;
    unsigned long long kilobytes = 0;
    // The label has 7 characters; stoull skips the blanks after it and stops before the unit, so
    // "VmSize:   100000 kB" gives 100000.
    while (std::getline(status, line))
      if (line.rfind("VmSize:", 0) == 0) kilobytes = std::stoull(line.substr(7));
    // Kilobytes to bytes: with 100000 in use, the limit is 108192 x 1024, or 110788608 bytes. Only
    // the soft limit is lowered.
    const rlimit limit{(kilobytes + 8192) * 1024, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
    // Both must hold: the reported memory is at most 8388608 bytes, far below the 24000000 needed,
    // and the reader acts on it.
    const bool ok = suite::availableMemory() <= 8192ull * 1024 &&
                    suite::readColourPicture(dir.file("large.png")).empty();
    // Leaves without running destructors or the rest of the test program, so the child does not
    // touch the parent's temporary folder. The exit status carries the result, since an
    // expectation failing here would not reach the parent.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The status is meaningful only after a normal exit, so that is asked first; a child ended by a
  // signal counts as a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

}  // namespace
