/*
 * Makes test pictures and picture files, and counts the elements in which two pictures differ.
 * Some files are deliberately false: a small picture is encoded normally, then the size fields in
 * its header are overwritten in memory before the bytes are written out. For PNG the header's
 * checksum is recomputed as well, so that the false size is the only thing wrong with it. Failed
 * writes throw.
 */
#include "testkit/pictures.hpp"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace testkit {

int countDifferent(const cv::Mat& a, const cv::Mat& b) {
  CV_Assert(a.size() == b.size() && a.type() == b.type());
  cv::Mat diff;
  cv::compare(a.reshape(1), b.reshape(1), diff, cv::CMP_NE);
  return cv::countNonZero(diff);
}

cv::Mat colourfulPicture(cv::Size size, unsigned seed) {
  cv::Mat hsv(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    auto* row = hsv.ptr<cv::Vec3b>(y);
    for (int x = 0; x < size.width; ++x) {
      // OpenCV keeps 8-bit hue in 0 to 179, hence the modulo. With width 80, seed 5 and x = 40 the
      // hue is 90 + 65 = 155. Saturation runs from 40 to at most 239, value from 80 to 229.
      row[x] = cv::Vec3b(static_cast<uchar>((x * 180 / std::max(1, size.width) + seed * 13) % 180),
                         static_cast<uchar>(40 + (y * 200 / std::max(1, size.height))),
                         static_cast<uchar>(80 + ((x + y) % 150)));
    }
  }
  cv::RNG rng(seed * 977u + 5u);
  // An 80 x 64 picture has 5120 pixels and gets 6 + 1 = 7 blocks.
  const int blocks = 6 + size.area() / 4000;
  for (int i = 0; i < blocks; ++i) {
    const cv::Point p(rng.uniform(0, std::max(1, size.width)), rng.uniform(0, std::max(1, size.height)));
    // The upper bound of uniform is exclusive, so max(3, ...) keeps the range from being empty in
    // tiny pictures. Blocks may reach past the edge; drawing clips them.
    const cv::Size s(rng.uniform(2, std::max(3, size.width / 4)), rng.uniform(2, std::max(3, size.height / 4)));
    cv::rectangle(hsv, cv::Rect(p, s), cv::Scalar(rng.uniform(0, 180), rng.uniform(0, 256), rng.uniform(30, 256)),
                  cv::FILLED);
  }
  cv::Mat bgr;
  cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
  return bgr;
}

namespace {

// The CRC-32 that PNG uses, computed bit by bit with the reflected polynomial.
std::uint32_t crc32(const uchar* data, size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes `v` into `count` bytes at `at`, most significant first.
void putBigEndian(std::vector<uchar>& bytes, size_t at, std::uint32_t v, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes.at(at + i) = static_cast<uchar>(v >> (8 * (count - 1 - i)));
}

void writeBytes(const std::string& path, const std::vector<uchar>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("could not write " + path);
}

}  // namespace

void writeOversizedPng(const std::string& path) {
  std::vector<uchar> png;
  cv::imencode(".png", cv::Mat(2, 2, CV_8UC3, cv::Scalar::all(90)), png);
  // After the 8-byte signature: the header chunk's length and type, then
  // width and height (big-endian), ..., and its CRC over type and data.
  putBigEndian(png, 16, 100000, 4);
  putBigEndian(png, 20, 100000, 4);
  // The CRC covers 17 bytes, 4 of type and 13 of data at offsets 12 to 28, and must be computed
  // after both size fields have changed.
  putBigEndian(png, 29, crc32(png.data() + 12, 17), 4);
  writeBytes(path, png);
}

void writePictureClaiming(const std::string& path, cv::Size claimed) {
  // The extension picks both the encoder and the header layout below; a path without a dot makes
  // substr throw.
  const std::string extension = path.substr(path.rfind('.'));
  std::vector<uchar> bytes;
  cv::imencode(extension, colourfulPicture(cv::Size(8, 8), 3), bytes);
  const auto w = static_cast<std::uint32_t>(claimed.width);
  const auto h = static_cast<std::uint32_t>(claimed.height);
  auto putLittle = [&](size_t at, std::uint32_t v) {
    for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uchar>(v >> (8 * i));
  };
  if (extension == ".png") {
    putBigEndian(bytes, 16, w, 4);
    putBigEndian(bytes, 20, h, 4);
    putBigEndian(bytes, 29, crc32(bytes.data() + 12, 17), 4);
  } else if (extension == ".jpg") {
    size_t at = 2;
    while (at + 9 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] >= 0xC0 && bytes[at + 1] <= 0xC2)) {
      // Skips one segment: 2 marker bytes plus the big-endian length, which counts itself. From
      // offset 2, a segment of length 16 leads to offset 20.
      at += 2 + ((static_cast<size_t>(bytes[at + 2]) << 8) | bytes[at + 3]);
    }
    if (at + 9 >= bytes.size()) throw std::runtime_error("no frame header in the encoded JPEG");
    // JPEG stores height before width, in two bytes each, so only the low 16 bits survive: 30000
    // fits, 70000 would become 4464.
    putBigEndian(bytes, at + 5, h, 2);
    putBigEndian(bytes, at + 7, w, 2);
  } else if (extension == ".bmp") {
    putLittle(18, w);
    putLittle(22, h);
  } else {
    throw std::runtime_error("writePictureClaiming: no header to change in " + path);
  }
  writeBytes(path, bytes);
}

void writePicture(const std::string& path, const cv::Mat& picture) {
  if (!cv::imwrite(path, picture)) throw std::runtime_error("could not write " + path);
}

}  // namespace testkit
