#pragma once
// The public-domain astronaut photograph (one frontal face) that Debian ships
// in python3-skimage as skimage/data/astronaut.png. It is fetched at run time
// with `apt-get download` and unpacked with `dpkg -x` into a caller's
// folder; nothing is installed. The first fetch of a build folder keeps a
// copy there (test-data/astronaut.png), which later calls return.

#include <string>

namespace visagefind_test {

struct FetchedPhoto {
  std::string path;   // the PNG, when fetched
  std::string error;  // why not, otherwise (with the tools' output)
};

FetchedPhoto fetchAstronaut(const std::string& folder);

// Rough place of the face in the 512 x 512 photograph, found by eye: the
// eyes and the mouth. A ring that surrounds the face contains all three.
struct PhotoPoint {
  int x;
  int y;
};
inline constexpr PhotoPoint kAstronautFacePoints[] = {{198, 100}, {246, 100}, {222, 146}};

}  // namespace visagefind_test
