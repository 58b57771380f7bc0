#pragma once
// Reading a picture file the way every picture tool of the suite does:
// always as 8-bit, 3-channel colour, and quietly, so that the only text a
// user sees is the program's own.

#include <opencv2/core.hpp>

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

}  // namespace suite
