#include "suite/picture_file.hpp"

#include "suite/quiet_library_log.hpp"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace suite {
namespace {

// Sends file descriptor 2 to /dev/null for its lifetime. libpng and libjpeg
// write their warnings and errors ("libpng warning: iCCP: ...", "Premature
// end of JPEG file") straight to stderr, past the library's log level, so
// the descriptor itself has to be held. When a descriptor cannot be had,
// stderr stays as it is: chatter is better than a lost stream.
class HeldStderr {
 public:
  HeldStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    if (saved_ < 0) return;
    fcntl(saved_, F_SETFD, FD_CLOEXEC);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0 || dup2(devNull, STDERR_FILENO) < 0) {
      if (devNull >= 0) close(devNull);
      close(saved_);
      saved_ = -1;
      return;
    }
    close(devNull);
  }
  ~HeldStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  HeldStderr(const HeldStderr&) = delete;
  HeldStderr& operator=(const HeldStderr&) = delete;

 private:
  int saved_ = -1;
};

// A regular file opened for reading headers at chosen offsets.
class HeaderFile {
 public:
  explicit HeaderFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
  ~HeaderFile() {
    if (fd_ >= 0) close(fd_);
  }
  HeaderFile(const HeaderFile&) = delete;
  HeaderFile& operator=(const HeaderFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  std::uint64_t size() const { return size_; }
  // `count` bytes at `offset`, or an empty vector when the file is shorter.
  std::vector<unsigned char> bytes(std::uint64_t offset, std::size_t count) const {
    std::vector<unsigned char> out(count);
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = pread(fd_, out.data() + done, count - done, static_cast<off_t>(offset + done));
      if (got <= 0) return {};
      done += static_cast<std::size_t>(got);
    }
    return out;
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

std::uint32_t bigEndian(const unsigned char* p, int count) {
  std::uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | p[i];
  return v;
}

std::uint32_t littleEndian(const unsigned char* p, int count) {
  std::uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// What a header says: the size, and how many pixels one byte of the file
// can describe at the most (0: no bound known); and the file's size.
struct Claim {
  cv::Size size;
  double pixelsPerByte = 0;
  std::uint64_t fileSize = 0;
};

std::optional<Claim> pngClaim(const HeaderFile& file) {
  const auto h = file.bytes(0, 24);
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (h.empty() || !std::equal(signature, signature + 8, h.begin()) || bigEndian(&h[12], 4) != 0x49484452) {
    return std::nullopt;
  }
  // Deflate packs at most 1032 bytes into one, and a pixel takes at least
  // one bit.
  return Claim{{static_cast<int>(std::min<std::uint32_t>(bigEndian(&h[16], 4), INT32_MAX)),
                static_cast<int>(std::min<std::uint32_t>(bigEndian(&h[20], 4), INT32_MAX))},
               1032.0 * 8};
}

std::optional<Claim> jpegClaim(const HeaderFile& file) {
  auto start = file.bytes(0, 2);
  if (start.empty() || start[0] != 0xFF || start[1] != 0xD8) return std::nullopt;
  std::uint64_t at = 2;
  // Segments up to the frame header; each names its own length, so a few
  // hundred reads at most, however large the file.
  for (int segment = 0; segment < 512; ++segment) {
    auto marker = file.bytes(at, 4);
    if (marker.empty() || marker[0] != 0xFF) return std::nullopt;
    if (marker[1] == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const unsigned type = marker[1];
    const std::uint32_t length = bigEndian(&marker[2], 2);
    const bool frame = type >= 0xC0 && type <= 0xCF && type != 0xC4 && type != 0xC8 && type != 0xCC;
    if (frame) {
      auto header = file.bytes(at + 4, 5);
      if (header.empty()) return std::nullopt;
      const int height = static_cast<int>(bigEndian(&header[1], 2));
      const int width = static_cast<int>(bigEndian(&header[3], 2));
      // Huffman coding spends at least one bit on every 8 x 8 block;
      // arithmetic coding (frame types 9 to 11 and 13 to 15) has no such
      // floor.
      const bool arithmetic = type >= 0xC9;
      return Claim{{width, height}, arithmetic ? 0.0 : 64.0 * 8};
    }
    if (length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<Claim> bmpClaim(const HeaderFile& file) {
  const auto h = file.bytes(0, 34);
  if (h.size() < 26 || h[0] != 'B' || h[1] != 'M') return std::nullopt;
  const std::uint32_t headerSize = littleEndian(&h[14], 4);
  if (headerSize == 12) {
    return Claim{{static_cast<int>(littleEndian(&h[18], 2)), static_cast<int>(littleEndian(&h[20], 2))}, 8};
  }
  if (headerSize < 40) return std::nullopt;
  const auto width = static_cast<std::int32_t>(littleEndian(&h[18], 4));
  const auto height = static_cast<std::int32_t>(littleEndian(&h[22], 4));
  const std::uint32_t compression = littleEndian(&h[30], 4);
  const auto magnitude = [](std::int32_t v) {
    return static_cast<int>(std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(v)), INT32_MAX));
  };
  // Uncompressed rows take at least a bit a pixel; run-length coding can
  // skip up to 255 x 255 pixels with one 4-byte escape.
  const bool runLength = compression == 1 || compression == 2;
  return Claim{{magnitude(width), magnitude(height)}, runLength ? 65025.0 / 4 : 8};
}

std::optional<Claim> pnmClaim(const HeaderFile& file) {
  const auto h = file.bytes(0, std::min<std::uint64_t>(file.size(), 1024));
  if (h.size() < 3 || h[0] != 'P' || h[1] < '1' || h[1] > '6') return std::nullopt;
  std::size_t at = 2;
  long long numbers[2] = {0, 0};
  for (long long& number : numbers) {
    while (at < h.size() && (std::isspace(h[at]) || h[at] == '#')) {
      if (h[at] == '#') {
        while (at < h.size() && h[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    if (at >= h.size() || !std::isdigit(h[at])) return std::nullopt;
    while (at < h.size() && std::isdigit(h[at])) {
      number = std::min<long long>(number * 10 + (h[at] - '0'), INT32_MAX);
      ++at;
    }
  }
  // Binary bitmaps hold eight pixels a byte, everything else at least one
  // byte a pixel.
  return Claim{{static_cast<int>(numbers[0]), static_cast<int>(numbers[1])}, h[1] == '4' ? 8.0 : 1.0};
}

std::optional<Claim> claimOf(const std::string& path) {
  const HeaderFile file(path);
  if (!file.isOpen()) return std::nullopt;
  for (auto reader : {pngClaim, jpegClaim, bmpClaim, pnmClaim}) {
    if (auto claim = reader(file)) {
      claim->fileSize = file.size();
      return claim;
    }
  }
  return std::nullopt;
}

// A "Key:   N kB" line of a /proc file, in bytes; nothing when absent.
std::optional<std::uint64_t> procKilobytes(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::istringstream fields(line.substr(key.size()));
    std::uint64_t kilobytes = 0;
    if (fields >> kilobytes) return kilobytes * 1024;
  }
  return std::nullopt;
}

// Why a picture whose header makes `claim` must not be decoded with
// `available` bytes of memory to spare, or nothing.
std::optional<std::string> refusalOf(const Claim& claim, std::uint64_t available) {
  const double pixels = static_cast<double>(claim.size.width) * static_cast<double>(claim.size.height);
  const std::string size = std::to_string(claim.size.width) + " x " + std::to_string(claim.size.height);
  if (claim.pixelsPerByte > 0 && pixels > claim.pixelsPerByte * static_cast<double>(claim.fileSize)) {
    return "its header claims " + size + " pixels, more than its " + std::to_string(claim.fileSize) +
           " bytes can hold";
  }
  if (pixels * 4 > static_cast<double>(available)) {
    return "its " + size + " pixels would not fit in the memory available";
  }
  return std::nullopt;
}

}  // namespace

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

cv::Mat readPictureQuietly(const std::string& path, int flags) {
  const QuietLibraryLog quietLog;
  const HeldStderr quietDecoders;
  try {
    return cv::imread(path, flags);
  } catch (const std::exception&) {
    return cv::Mat();
  }
}

cv::Mat readColourPicture(const std::string& path) {
  if (!isRegularFile(path) || pictureTooLargeToDecode(path)) return cv::Mat();
  return readPictureQuietly(path, cv::IMREAD_COLOR);
}

std::optional<cv::Size> claimedPictureSize(const std::string& path) {
  const std::optional<Claim> claim = claimOf(path);
  if (!claim) return std::nullopt;
  return claim->size;
}

std::uint64_t availableMemory() {
  std::uint64_t available = procKilobytes("/proc/meminfo", "MemAvailable:").value_or(UINT64_MAX);
  const auto underLimit = [&](int resource, const char* usedKey) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    const std::uint64_t used = procKilobytes("/proc/self/status", usedKey).value_or(0);
    const std::uint64_t cap = static_cast<std::uint64_t>(limit.rlim_cur);
    available = std::min(available, cap > used ? cap - used : 0);
  };
  underLimit(RLIMIT_AS, "VmSize:");
  underLimit(RLIMIT_DATA, "VmData:");
  return available;
}

std::optional<std::string> pictureTooLargeToDecode(const std::string& path, std::uint64_t available) {
  const std::optional<Claim> claim = claimOf(path);
  if (!claim) return std::nullopt;
  return refusalOf(*claim, available);
}

PictureClaim pictureClaim(const std::string& path, std::uint64_t available) {
  PictureClaim result;
  const std::optional<Claim> claim = claimOf(path);
  if (!claim) return result;
  result.size = claim->size;
  result.refusal = refusalOf(*claim, available);
  return result;
}

std::optional<std::string> pictureTooLargeToDecode(const std::string& path) {
  // The memory is looked up only for a header that claims a size.
  const std::optional<Claim> claim = claimOf(path);
  if (!claim) return std::nullopt;
  return refusalOf(*claim, availableMemory());
}

}  // namespace suite
