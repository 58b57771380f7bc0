#pragma once
// Reading a picture file the way every picture tool of the suite does:
// always as 8-bit, 3-channel colour, and quietly, so that the only text a
// user sees is the program's own.

#include <opencv2/core.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace suite {

// True when `path` names a regular file (a symbolic link counts as what it
// points to). Looks at the file's type only, without opening it: opening a
// named pipe with no writer would block for ever, and opening a device can
// have effects of its own.
bool isRegularFile(const std::string& path);

// The picture in `path` as 8-bit, 3-channel colour (blue-green-red), or an
// empty Mat when it cannot be read. Unreadable are: a path that is not a
// regular file (directory, named pipe, device, socket; never opened), a
// file the library's decoders reject, and one they throw on (such as a
// header that claims more pixels than the reader accepts). The decoders'
// own messages on standard error (libpng, libjpeg) and the library's log
// are held back while the file is read.
cv::Mat readColourPicture(const std::string& path);

// cv::imread(path, flags) without the decoders' messages on standard error
// and the library's log; an empty Mat for a file the decoders reject or
// throw on. No checks of its own: the caller has made them.
cv::Mat readPictureQuietly(const std::string& path, int flags);

// The width and height the header of a PNG, JPEG, BMP or PNM (PBM, PGM,
// PPM) file claims, read without decoding and from a bounded number of
// bytes; nothing for another format or a header that cannot be parsed.
std::optional<cv::Size> claimedPictureSize(const std::string& path);

// Bytes of memory this process can still have: the least of the system's
// available memory (MemAvailable) and what is left under the address-space
// and data limits where they are set.
std::uint64_t availableMemory();

// Why the picture in `path` must not be decoded, or nothing when it may be.
// Decoding it as colour takes 3 bytes a pixel for the picture and about one
// more for the decoder's work; a header whose claim needs more than
// `available` bytes is refused. So is a header that claims far more pixels
// than the file's data can describe at the best compression its format
// allows (a few hundred bytes claiming 30000 x 30000): decoders fill in what
// is missing, so such a file costs the memory of its claim whatever the
// machine, for a picture that is not there. Formats claimedPictureSize does
// not know are left to the decoders' own pixel limit.
std::optional<std::string> pictureTooLargeToDecode(const std::string& path, std::uint64_t available);
// What the header of `path` claims and, against `available` bytes, why it
// must not be decoded: claimedPictureSize and pictureTooLargeToDecode from
// one reading of the header.
struct PictureClaim {
  std::optional<cv::Size> size;
  std::optional<std::string> refusal;
};
PictureClaim pictureClaim(const std::string& path, std::uint64_t available);

// The same against availableMemory().
std::optional<std::string> pictureTooLargeToDecode(const std::string& path);

}  // namespace suite
