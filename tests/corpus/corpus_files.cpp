/*
 * Builds the corpus in one pass over a folder: good pictures, clips and a sequence are written
 * first, and the cut, damaged and altered ones are then derived by reading those back or copying
 * them. The order of steps therefore matters, and the good originals stay in place because rows
 * use them too. Small helpers each make one kind of file, and the failures they check for are
 * thrown as std::runtime_error. The folder must start out empty, since named pipes and sockets
 * cannot be made over an existing name.
 */
#include "corpus_files.hpp"

#include "clipgen/clipgen.hpp"
#include "testkit/images.hpp"
#include "testkit/pictures.hpp"
#include "testkit/program_run.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corpus {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an exception. Not for a named pipe:
// opening one for reading blocks until a writer comes.
std::vector<char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// mkfifo refuses a name that exists, so a regular file to be replaced by a pipe has to be removed
// first.
void makeFifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed for " + path);
}

namespace {

void writeBytes(const std::string& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(data, static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("could not write " + path);
}

// The first `fraction` of a file, as a file cut off in transfer.
void writeCut(const std::string& from, const std::string& to, double fraction) {
  const std::vector<char> bytes = fileBytes(from);
  // The product is truncated to whole bytes: 1001 bytes at 0.5 leave 500. A fraction above 1 would
  // read past the vector.
  writeBytes(to, bytes.data(), static_cast<size_t>(static_cast<double>(bytes.size()) * fraction));
}

// A valid PNG with an extra text chunk whose checksum is wrong: libpng
// reads the picture and warns about the chunk on standard error.
void writePngWithWarning(const std::string& path, const cv::Mat& picture) {
  std::vector<uchar> png;
  cv::imencode(".png", picture, png);
  // The length is explicit because a tEXt chunk separates keyword and text by a zero byte, where a
  // plain C string would end: 7 + 1 + 12 = 20 bytes.
  const std::string text("Comment\0bad checksum", 20);
  // A PNG chunk opens with its data length as four big-endian bytes. Only the last is filled in,
  // so the text must stay below 256 bytes.
  std::vector<uchar> chunk = {0, 0, 0, static_cast<uchar>(text.size()), 't', 'E', 'X', 't'};
  chunk.insert(chunk.end(), text.begin(), text.end());
  chunk.insert(chunk.end(), {0, 0, 0, 0});
  // After the signature (8 bytes) and the header chunk (25 bytes).
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  writeBytes(path, reinterpret_cast<const char*>(png.data()), png.size());
}

void makeSocketFile(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The name needs room for its closing zero in the fixed array, so this check has to come before
  // strcpy.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
  std::strcpy(address.sun_path, path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("could not bind " + path);
  }
  // Closing the descriptor does not remove the name bind created: the socket file stays behind
  // with nobody listening.
  close(fd);
}

void writeClip(const std::string& path, int frames, cv::Size size, int objects) {
  clipgen::ClipSettings settings;
  settings.frames = frames;
  settings.width = size.width;
  settings.height = size.height;
  settings.seed = 11;
  settings.objects = objects;
  settings.firstEntry = 2;
  if (!clipgen::writeClip(path, settings)) throw std::runtime_error("could not write " + path);
}

}  // namespace

void writeCorpus(const testkit::TempDir& dir) {
  const cv::Mat colour = testkit::colourfulPicture(cv::Size(80, 64), 5);
  testkit::writePicture(dir.file("colour.png"), colour);
  testkit::writePicture(dir.file("colour.jpg"), colour);
  // Rows count on the different outcomes: the halved PNG is refused as unreadable, while the JPEG
  // cut at 0.6 is still shown.
  writeCut(dir.file("colour.png"), dir.file("cut.png"), 0.5);
  writeCut(dir.file("colour.jpg"), dir.file("cut.jpg"), 0.6);
  writePngWithWarning(dir.file("warned.png"), colour);
  testkit::writePicture(dir.file("one.png"), cv::Mat(1, 1, CV_8UC3, cv::Scalar(20, 140, 230)));
  // Exactly the 61 x 61 of huepatch's patch, so the patch fits in one position only; one.png above
  // is the picture too small for it.
  testkit::writePicture(dir.file("odd.png"), testkit::colourfulPicture(cv::Size(61, 61), 6));
  testkit::writePicture(dir.file("sliver.png"), testkit::colourfulPicture(cv::Size(97, 1), 7));
  cv::Mat grey, grey16, deep, alpha;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  // 257 stretches 8 bits over the full 16-bit range: 255 * 257 = 65535, and 0 stays 0.
  grey.convertTo(grey16, CV_16U, 257);
  colour.convertTo(deep, CV_16U, 257);
  cv::cvtColor(colour, alpha, cv::COLOR_BGR2BGRA);
  testkit::writePicture(dir.file("grey.png"), grey);
  testkit::writePicture(dir.file("grey16.png"), grey16);
  testkit::writePicture(dir.file("deep.png"), deep);
  testkit::writePicture(dir.file("alpha.png"), alpha);
  testkit::writeOversizedPng(dir.file("huge.png"));

  // Long enough for scenelearn's pause at frame 50, which the 12 frames of short.avi never reach.
  writeClip(dir.file("clip.avi"), 104, cv::Size(64, 48), 2);
  writeClip(dir.file("short.avi"), 12, cv::Size(64, 48), 2);
  writeClip(dir.file("tiny.avi"), 5, cv::Size(2, 2), 0);
  writeCut(dir.file("short.avi"), dir.file("cut.avi"), 0.5);

  for (const char* name : {"empty.png", "empty.avi"}) writeBytes(dir.file(name), "", 0);
  for (const char* name : {"text.png", "text.avi"}) std::ofstream(dir.file(name)) << "not a picture\n";
  for (const char* name : {"folder.png", "folder.avi"}) fs::create_directory(dir.file(name));
  // Nothing ever writes to this pipe, so a program that simply opened it for reading would hang.
  makeFifo(dir.file("pipe.png"));
  makeSocketFile(dir.file("socket.png"));

  // VisageFind's start folders, each with something else under the
  // cascade's name.
  const std::string cascade = testkit::programPath(kCascadeName);
  for (const char* folder :
       {"vf-cascade", "vf-none", "vf-empty", "vf-text", "vf-cut", "vf-folder", "vf-pipe", "vf-planted"}) {
    fs::create_directory(dir.file(folder));
  }
  // makeclip's row for a folder that is not empty also relies on this copy.
  fs::copy_file(cascade, dir.file(std::string("vf-cascade/") + kCascadeName));
  writeBytes(dir.file(std::string("vf-empty/") + kCascadeName), "", 0);
  std::ofstream(dir.file(std::string("vf-text/") + kCascadeName)) << "not a cascade\n";
  writeCut(cascade, dir.file(std::string("vf-cut/") + kCascadeName), 0.3);
  fs::create_directory(dir.file(std::string("vf-folder/") + kCascadeName));
  makeFifo(dir.file(std::string("vf-pipe/") + kCascadeName));
  {
    std::string xml = testkit::fileText(cascade);
    const std::string firstNode = "<internalNodes>\n            0 1 0 ";
    const auto at = xml.find(firstNode);
    // The search text includes the line break and indentation, so a cascade laid out differently
    // stops here instead of yielding an unaltered copy.
    if (at == std::string::npos) throw std::runtime_error("the cascade has no first node to plant in");
    xml.replace(at, firstNode.size(), "<internalNodes>\n            0 1 99999999 ");
    writeBytes(dir.file(std::string("vf-planted/") + kCascadeName), xml.data(), xml.size());
  }

  // Pictures whose headers claim 30000 x 30000 pixels in a few hundred
  // bytes, and a large picture that is what it claims.
  for (const char* name : {"claims.png", "claims.jpg", "claims.bmp"}) {
    testkit::writePictureClaiming(dir.file(name), cv::Size(30000, 30000));
  }
  testkit::writePicture(dir.file("large.png"), testkit::colourfulPicture(cv::Size(3000, 2000), 8));

  // A motion-JPEG clip with stretches of its frames overwritten: FFmpeg's
  // decoder complains about every damaged frame ("[mjpeg @ 0x...] error
  // count: 70"), the programs play on.
  {
    clipgen::ClipSettings mjpeg;
    mjpeg.frames = 110;
    mjpeg.width = 64;
    mjpeg.height = 48;
    mjpeg.seed = 13;
    mjpeg.objects = 2;
    mjpeg.codec = "MJPG";
    if (!clipgen::writeClip(dir.file("mjpg.avi"), mjpeg)) throw std::runtime_error("could not write mjpg.avi");
    std::vector<char> bytes = fileBytes(dir.file("mjpg.avi"));
    unsigned state = 7;
    for (size_t k = 2; k < 22; ++k) {
      // Stretches start at 8% to 84% of the file, leaving its beginning and end intact: in 100000
      // bytes the first covers 8000 to 8299, the last 84000 to 84299.
      const size_t start = bytes.size() * k / 25;
      for (size_t i = start; i < start + 300 && i < bytes.size(); ++i) {
        // The fixed starting state makes the overwriting bytes the same on every run; unsigned
        // arithmetic wraps around by definition.
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 16);
      }
    }
    writeBytes(dir.file("damaged-mjpg.avi"), bytes.data(), bytes.size());
  }

  // A picture sequence whose fourth picture is smaller.
  fs::create_directory(dir.file("resized"));
  for (int i = 1; i <= 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "resized/f%06d.png", i);
    testkit::writePicture(dir.file(name), testkit::colourfulPicture(i < 4 ? cv::Size(64, 48) : cv::Size(32, 24), 9));
  }

  // scenescore's sequences, each a copy of one good sequence with one fault.
  clipgen::ClipSettings sequence;
  sequence.width = 32;
  sequence.height = 24;
  sequence.frames = 34;
  sequence.seed = 12;
  std::string error;
  if (!clipgen::writeSequence(dir.file("seq"), sequence, error)) throw std::runtime_error(error);
  // Copies the good sequence before the caller alters it and returns the new folder's path. Call
  // it once per name: a second copy would meet existing files and throw.
  const auto faulty = [&](const std::string& name) {
    fs::copy(dir.file("seq"), dir.file(name), fs::copy_options::recursive);
    return dir.file(name);
  };
  fs::remove(faulty("seq-range-pipe") + "/temporalROI.txt");
  makeFifo(dir.file("seq-range-pipe/temporalROI.txt"));
  // 2ull << 30 is 2147483648 bytes, one more than a 32-bit int holds. The file grows by zero bytes
  // after its original text.
  fs::resize_file(faulty("seq-range-huge") + "/temporalROI.txt", 2ull << 30);
  testkit::writePictureClaiming(faulty("seq-frame-claims") + "/input/in000033.png", cv::Size(30000, 30000));
  testkit::writePictureClaiming(faulty("seq-truth-claims") + "/groundtruth/gt000032.png", cv::Size(30000, 30000));
  fs::remove(faulty("seq-truth-folder") + "/groundtruth/gt000032.png");
  fs::create_directory(dir.file("seq-truth-folder/groundtruth/gt000032.png"));
  makeFifo(faulty("seq-roi-pipe") + "/ROI.bmp");
  // The target is relative to the link's own folder, where no gone.bmp exists.
  fs::create_symlink("gone.bmp", faulty("seq-roi-dangling") + "/ROI.bmp");
  fs::remove(faulty("seq-gap") + "/input/in000032.png");
  testkit::writePicture(faulty("seq-stray-jpeg") + "/input/in000001.jpg", cv::Mat::zeros(24, 32, CV_8UC3));

  // A private runtime folder for Qt, which complains when it has none.
  fs::create_directory(dir.file("runtime"));
  // Qt wants this folder open to its owner alone, and the mode create_directory gives depends on
  // the umask.
  fs::permissions(dir.file("runtime"), fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace corpus
